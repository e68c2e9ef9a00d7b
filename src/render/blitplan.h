#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "render/dibx.h"
#include "render/spans.h"

namespace kiso {

// a modulo m in 0 .. m - 1 (m > 0): where a pattern or tile phase lands whatever the sign of a.
inline int64_t PositiveMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Where a fixed-size blit lands after clipping: destination pixel (dest_x + i, dest_y + j) takes
// source pixel (src.Left + i, src.Top + j), or, mirrored, (src.Right - 1 - i, src.Bottom - 1 - j).
struct TBlitPlan {
    int dest_x = 0;
    int dest_y = 0;
    TRect src;
    bool flip_h = false;
    bool flip_v = false;

    int Width() const { return src.Right - src.Left; }
    int Height() const { return src.Bottom - src.Top; }
    int SourceRow(int j) const { return flip_v ? src.Bottom - 1 - j : src.Top + j; }
};

// Clips a blit of source rectangle s placed at (x, y): first s to `source_bounds` (the source
// surface and any alpha map; the destination moves with it, mirrored under the flips), then the
// destination to `clip`, cutting the source on the mirrored side under the flips. False when
// nothing remains.
bool PlanBlit(int x, int y, TRect s, bool flip_h, bool flip_v, const TRect& clip,
              const TRect& source_bounds, TBlitPlan& plan);

// The bounds a source and an optional alpha map share.
TRect SourceBounds(const TCustomDIBX& source, const TCustomDIBX* alpha_map);

// Runs span(dest, source, map, n) on each row of a planned blit, with the source pixels and map
// values in destination order (gathered backwards into a scratch row under flip H). Source and
// destination must have the same storage depth of 8 bits or more; the map is 8-bit.
template <class Span>
void ForEachBlitRow(TCustomDIBX& dest, const TCustomDIBX& source, const TCustomDIBX* alpha_map,
                    const TBlitPlan& plan, Span span);

// One row of n pixels gathered from a source row at byte offsets, for the stretching and rotating
// operations; returns the scratch row.
class TScratchRow {
  public:
    uint8_t* Pixels(size_t bytes) {
        if (pixels_.size() < bytes) pixels_.resize(bytes);
        return pixels_.data();
    }
    uint8_t* Map(size_t n) {
        if (map_.size() < n) map_.resize(n);
        return map_.data();
    }

  private:
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> map_;
};

// Copies n pixels of `bytes` bytes each from src, walking backwards from src's last pixel.
void ReversePixels(uint8_t* out, const uint8_t* src, int n, int bytes);

template <class Span>
void ForEachBlitRow(TCustomDIBX& dest, const TCustomDIBX& source, const TCustomDIBX* alpha_map,
                    const TBlitPlan& plan, Span span) {
    const int bytes = source.StorageBitCount() / 8;
    const int w = plan.Width();
    TScratchRow scratch;
    for (int j = 0; j < plan.Height(); ++j) {
        uint8_t* d = dest.LockPixels(plan.dest_x, plan.dest_y + j);
        const int sy = plan.SourceRow(j);
        const uint8_t* s = source.LockPixels(plan.src.Left, sy);
        const uint8_t* k = alpha_map ? alpha_map->LockPixels(plan.src.Left, sy) : nullptr;
        if (!d || !s || (alpha_map && !k)) continue;
        if (plan.flip_h) {
            uint8_t* reversed = scratch.Pixels(static_cast<size_t>(w) * static_cast<size_t>(bytes));
            ReversePixels(reversed, s, w, bytes);
            s = reversed;
            if (k) {
                uint8_t* map = scratch.Map(static_cast<size_t>(w));
                ReversePixels(map, k, w, 1);
                k = map;
            }
        }
        span(d, s, k, w);
    }
}

}  // namespace kiso
