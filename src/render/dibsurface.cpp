/*
 * Validates surface sizes and formats, finds the nearest palette colour, and allocates the
 * zero-filled pixel buffer of a TDIBSurface.
 */
#include "render/dibsurface.h"

#include <string>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {

bool IsAllowedSurfaceSize(int64_t width, int64_t height) {
    // The operands are 64-bit, so width * height cannot overflow; with both sides at 32767 the
    // product exceeds 2^26, so the pixel limit rejects it.
    return width >= 0 && height >= 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           width * height <= kMaxSurfacePixels;
}

uint32_t NearestPaletteIndex(const TPalette& palette, int entries, int32_t color) {
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    uint32_t best = 0;
    int best_distance = 1 << 30;
    // Entry counts above 256 are capped; with no entries the result stays 0.
    for (int i = 0; i < entries && i < 256; ++i) {
        const TPaletteEntry& e = palette[static_cast<size_t>(i)];
        const int d =
            (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) + (e.blue - b) * (e.blue - b);
        // The strict comparison keeps the first of equally near entries.
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

TDIBSurface::TDIBSurface(int width, int height, const TPixelFormat& format)
    : width_(width), height_(height), format_(format) {
    const int bits = format.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        throw EKisoError(
            Utf8ToCp932("bit count " + std::to_string(bits) + " is not a pixel format"));
    if (!IsAllowedSurfaceSize(width, height)) {
        throw EKisoError(Utf8ToCp932("picture size " + std::to_string(width) + " x " +
                                     std::to_string(height) + " is out of range"));
    }
    // Row length comes from the format, and the buffer holds height rows of it.
    stride_ = format.RowBytes(width);
    bits_.assign(static_cast<size_t>(stride_ * height), 0);
}

}  // namespace kiso
