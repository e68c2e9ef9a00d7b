#pragma once

#include <algorithm>
#include <cstdint>

#include "base/rect.h"

namespace kiso {

class TCustomDIBX;

// What the script-built controls (buttons, menus, sliders, gauges) share: their colour fills and
// frames by the alpha rule, the tiling of their picture cells, and their value arithmetic.

// A colour 0x00BBGGRR over r by the alpha rule: 255 a plain fill, above it added with every
// channel scaled by (alpha - 256) / 256 (at most 255), below it blended.
void FillByAlpha(TCustomDIBX& surface, const TRect& r, int32_t color, int32_t alpha);
// The same for a frame of that line width.
void FrameByAlpha(TCustomDIBX& surface, const TRect& r, int32_t line_width, int32_t color,
                  int32_t alpha);

// Cell src of picture repeated over dest, limited to dest and the surface's clip: a tile edge lies
// on the anchor (anchor_x, anchor_y) and tiles repeat from it in every direction, each mirrored by
// the flips, by the alpha rule through the alpha map when there is one.
void TileCell(TCustomDIBX& surface, const TRect& dest, const TCustomDIBX& picture, const TRect& src,
              const TCustomDIBX* alpha_map, int64_t anchor_x, int64_t anchor_y, bool flip_h,
              bool flip_v, int32_t alpha);

// A value held to [low, high]; with low above high the result is low.
inline int32_t ClampToRange(int32_t v, int32_t low, int32_t high) {
    return std::max(low, std::min(v, high));
}

// x rounded to the nearest integer, halves to the even neighbour; what is not a number gives 0 and
// the rest is held far inside int64.
int64_t Nearest(double x);

}  // namespace kiso
