/*
 * Clips blits to the source and the destination, and reverses pixel rows for horizontal flips;
 * PlanBlit yields the plan that ForEachBlitRow walks, using bounds from SourceBounds.
 */
#include "render/blitplan.h"

#include <algorithm>
#include <cstring>

namespace kiso {

bool PlanBlit(int x, int y, TRect s, bool flip_h, bool flip_v, const TRect& clip,
              const TRect& source_bounds, TBlitPlan& plan) {
    // Work in 64 bits: positions and rectangles come from scripts.
    int64_t dx = x, dy = y;
    int64_t sl = s.Left, st = s.Top, sr = s.Right, sb = s.Bottom;
    // The part of the source rectangle outside the source is not drawn; the destination column
    // that showed it moves along (from the other side under a flip).
    if (sl < source_bounds.Left) {
        // Example: s.Left = -3, bounds left 0, x = 10, unflipped: dx becomes 13 and sl 0. Flipped,
        // the dropped columns are the rightmost on screen, so dx stays.
        if (!flip_h) dx += source_bounds.Left - sl;
        sl = source_bounds.Left;
    }
    if (sr > source_bounds.Right) {
        if (flip_h) dx += sr - source_bounds.Right;
        sr = source_bounds.Right;
    }
    if (st < source_bounds.Top) {
        if (!flip_v) dy += source_bounds.Top - st;
        st = source_bounds.Top;
    }
    if (sb > source_bounds.Bottom) {
        if (flip_v) dy += sb - source_bounds.Bottom;
        sb = source_bounds.Bottom;
    }
    if (sl >= sr || st >= sb) return false;
    if (dx < clip.Left) {
        const int64_t cut = clip.Left - dx;
        (flip_h ? sr : sl) += flip_h ? -cut : cut;
        dx = clip.Left;
    }
    if (dy < clip.Top) {
        const int64_t cut = clip.Top - dy;
        (flip_v ? sb : st) += flip_v ? -cut : cut;
        dy = clip.Top;
    }
    // The right-hand cut uses the width already narrowed by the left cut.
    if (dx + (sr - sl) > clip.Right) {
        const int64_t cut = dx + (sr - sl) - clip.Right;
        (flip_h ? sl : sr) += flip_h ? cut : -cut;
    }
    if (dy + (sb - st) > clip.Bottom) {
        const int64_t cut = dy + (sb - st) - clip.Bottom;
        (flip_v ? st : sb) += flip_v ? cut : -cut;
    }
    // Clipping can empty a rectangle that passed the first check, for example a blit placed wholly
    // right of the clip.
    if (sl >= sr || st >= sb) return false;
    plan.dest_x = static_cast<int>(dx);
    plan.dest_y = static_cast<int>(dy);
    plan.src = {static_cast<int32_t>(sl), static_cast<int32_t>(st), static_cast<int32_t>(sr),
                static_cast<int32_t>(sb)};
    plan.flip_h = flip_h;
    plan.flip_v = flip_v;
    return true;
}

TRect SourceBounds(const TCustomDIBX& source, const TCustomDIBX* alpha_map) {
    TRect bounds{0, 0, source.Width(), source.Height()};
    // An alpha map smaller than the source narrows the drawable area to the top-left region they
    // share.
    if (alpha_map) {
        bounds.Right = std::min(bounds.Right, alpha_map->Width());
        bounds.Bottom = std::min(bounds.Bottom, alpha_map->Height());
    }
    return bounds;
}

void ReversePixels(uint8_t* out, const uint8_t* src, int n, int bytes) {
    // Four-byte pixels are moved as whole words; other depths copy byte groups.
    if (bytes == 4) {
        const auto* s = reinterpret_cast<const uint32_t*>(src);
        auto* o = reinterpret_cast<uint32_t*>(out);
        for (int i = 0; i < n; ++i)
            o[i] = s[n - 1 - i];
        return;
    }
    for (int i = 0; i < n; ++i)
        std::memcpy(out + static_cast<ptrdiff_t>(i) * bytes,
                    src + static_cast<ptrdiff_t>(n - 1 - i) * bytes, static_cast<size_t>(bytes));
}

}  // namespace kiso
