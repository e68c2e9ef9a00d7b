/*
 * Shared drawing and arithmetic helpers for the script-built controls. Fills and frames pick
 * between an additive, a plain or a blended surface call by the alpha value. TileCell clips to the
 * destination and steps a grid of picture cells locked to an anchor. Nearest turns any double into
 * a bounded int64.
 */
#include "display/controlparts.h"

#include <cmath>

#include "display/images.h"
#include "render/blitplan.h"
#include "render/dibx.h"

namespace kiso {
namespace {

// A colour 0x00BBGGRR with every channel scaled by strength / 256, each held at 255.
int32_t ScaleColor(int32_t color, int32_t strength) {
    // Each of the three channels is scaled in 64 bits and held at 255 on its own. For example,
    // 0x000080FF at strength 128 gives R 255*128/256=127, G 128*128/256=64 and B 0, so the result
    // is 0x0000407F.
    int32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int64_t c = (color >> shift) & 0xFF;
        out |= static_cast<int32_t>(std::min<int64_t>(c * strength / 256, 255)) << shift;
    }
    return out;
}

}  // namespace

void FillByAlpha(TCustomDIBX& surface, const TRect& r, int32_t color, int32_t alpha) {
    // The additive branch is tested first, so alpha 256 adds a colour scaled to 0 in every
    // channel; the clamp to 255 only bites from 512 up.
    if (alpha >= 256)
        surface.FillRectAdd(r, surface.ColorToPixel(ScaleColor(color, alpha - 256)));
    else if (alpha == 255)
        surface.FillRect(r, surface.ColorToPixel(color));
    else
        surface.FillRectAlpha(r, surface.ColorToPixel(color), alpha);
}

void FrameByAlpha(TCustomDIBX& surface, const TRect& r, int32_t line_width, int32_t color,
                  int32_t alpha) {
    // Uses the same three-way alpha split as FillByAlpha.
    if (alpha >= 256)
        surface.FrameRectAdd(r, line_width, surface.ColorToPixel(ScaleColor(color, alpha - 256)));
    else if (alpha == 255)
        surface.FrameRect(r, line_width, surface.ColorToPixel(color));
    else
        surface.FrameRectAlpha(r, line_width, surface.ColorToPixel(color), alpha);
}

void TileCell(TCustomDIBX& surface, const TRect& dest, const TCustomDIBX& picture, const TRect& src,
              const TCustomDIBX* alpha_map, int64_t anchor_x, int64_t anchor_y, bool flip_h,
              bool flip_v, int32_t alpha) {
    // The cell size is taken in 64 bits, so extreme rectangle edges cannot overflow the
    // subtraction.
    const int64_t w = int64_t{src.Right} - src.Left, h = int64_t{src.Bottom} - src.Top;
    if (w <= 0 || h <= 0) return;
    // The caller's clip is saved here and put back at the end, so the narrowing to dest is only in
    // force while the tiles are drawn.
    const TRect saved = surface.ClipRect();
    const TRect area = Intersect(dest, surface.EffectiveClip());
    if (IsEmpty(area)) return;
    surface.SetClipRect(area);
    // Steps back from the area's edge to the nearest tile start on the anchor's grid, taking the
    // remainder as non-negative. With anchor_x 10, w 16 and area.Left 0, the remainder of -10 by
    // 16 is 6, so tiles start at -6, 10 and 26.
    const int64_t first_x = area.Left - PositiveMod(area.Left - anchor_x, w);
    const int64_t first_y = area.Top - PositiveMod(area.Top - anchor_y, h);
    // The positions stay in int64 until the draw call, so stepping past the area's far edge cannot
    // wrap.
    for (int64_t y = first_y; y < area.Bottom; y += h) {
        for (int64_t x = first_x; x < area.Right; x += w)
            DrawByAlpha(surface, static_cast<int>(x), static_cast<int>(y), picture, src, alpha_map,
                        flip_h, flip_v, alpha);
    }
    surface.SetClipRect(saved);
}

int64_t Nearest(double x) {
    // NaN and both infinities give 0.
    if (!std::isfinite(x)) return 0;
    // 4e18 lies below the int64 limit of about 9.22e18, so the cast after rounding is always
    // defined.
    constexpr double kLimit = 4.0e18;
    return static_cast<int64_t>(std::nearbyint(std::clamp(x, -kLimit, kLimit)));
}

}  // namespace kiso
