#pragma once

#include <cstdint>

#include "render/pixelformat.h"

namespace kiso {

// What a drawing operation does to one span of destination pixels, whatever the format: 32-bit
// spans go to the row kernels, the other formats through the per-channel formulas one pixel at a
// time. The operations decide the alpha ranges (nothing at 0, a copy at 255) before they get here.
enum class TSpanOp : uint8_t {
    Copy,         // s
    Alpha,        // blend with alpha, skipping s = d
    Blend,        // blend with alpha, s = d too
    AlphaMap,     // per-pixel map: 0 skips, 255 copies, else blends
    AlphaMasked,  // blend with (alpha * map) >> 8, map 0 skipping
    Add,          // d + ((alpha * s) >> 8), saturating
    AddMasked,    // the same with intensity (alpha * map) >> 8, map 0 skipping
};

struct TSpanParams {
    TSpanOp op = TSpanOp::Copy;
    uint32_t alpha = 255;
    // Source pixels equal to the key (colour bits) are not drawn; only Copy, Alpha, Blend and Add
    // take one.
    bool use_key = false;
    uint32_t key = 0;
};

// The span of the operations that take an alpha with three ranges (rotation, scaled patterns):
// 1..254 a blend (through the map when masked), 255 a copy, 256 and above an addition of strength
// `additive` (each operation computes it from alpha its own way). Their blend has no skip of
// equal pixels: it follows the formula even where that darkens a pixel by one step. Sources of
// unmasked forms skip key_pixel unless it is -1. False: nothing to draw.
bool SpanForAlphaRange(int alpha, uint32_t additive, bool masked, int32_t key_pixel,
                       TSpanParams& p);

enum class TFillOp : uint8_t { Fill, Alpha, Add, Sub };

// n pixels of dst (stored pixels of format f) combined with n contiguous source pixels of the
// same format and, for the map operations, n map values.
void ApplySpan(const TPixelFormat& f, const TSpanParams& p, uint8_t* dst, const uint8_t* src,
               const uint8_t* map, int n);
void ApplyFill(const TPixelFormat& f, TFillOp op, uint32_t color, uint32_t alpha, uint8_t* dst,
               int n);
// Paints color through n map values with weight (alpha * map) >> 8.
void ApplyColorMask(const TPixelFormat& f, uint32_t color, uint32_t alpha, uint8_t* dst,
                    const uint8_t* map, int n);

// n pixels of dst composed from the pictures a and b in one pass (dst may be a), as a copy of a
// with b drawn over it: through n map values (AlphaMap), or with alpha 1..254 (Alpha).
void ComposeMapSpan(const TPixelFormat& f, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                    const uint8_t* map, int n);
void ComposeAlphaSpan(const TPixelFormat& f, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                      uint32_t alpha, int n);

// n pixels of dst lightened (Add) or darkened (Sub) by the grey (k, k, k) of each of n map
// values, saturating on every channel: FillAdd or FillSub with a colour per pixel.
void ApplyGreyMap(const TPixelFormat& f, TFillOp op, uint8_t* dst, const uint8_t* map, int n);

// Whether the span operations are defined for a destination format: every true-colour format;
// 8-bit palette surfaces take only copies, fills and additions of raw indices.
bool SpanOpDefined(const TPixelFormat& f, TSpanOp op);
bool FillOpDefined(const TPixelFormat& f, TFillOp op);

}  // namespace kiso
