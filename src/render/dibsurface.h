#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/pixelformat.h"

namespace kiso {

// One palette entry as stored: blue, green, red, 0.
struct TPaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;

    bool operator==(const TPaletteEntry&) const = default;
};

using TPalette = std::array<TPaletteEntry, 256>;

// The index among the first `entries` palette entries whose colour is nearest to a colour
// 0x00BBGGRR (squared distance; the first of equals).
uint32_t NearestPaletteIndex(const TPalette& palette, int entries, int32_t color);

// The largest picture any surface holds: 2^26 pixels (256 MB at 32 bits), and no side longer than
// 32767. Sizes read from files are checked against it before anything is allocated.
inline constexpr int64_t kMaxSurfaceSide = 32767;
inline constexpr int64_t kMaxSurfacePixels = int64_t{1} << 26;
bool IsAllowedSurfaceSize(int64_t width, int64_t height);

// A picture in process memory laid out as a bottom-up device-independent bitmap: rows padded to 4
// bytes, the bottom row first in memory. New pixels are 0, so a fresh surface is reproducible.
class TDIBSurface {
  public:
    TDIBSurface() = default;
    // Raises EKisoError when the size is negative or beyond the limits above, or the format is not
    // one of 1, 4, 8, 15, 16, 24 and 32 bits.
    TDIBSurface(int width, int height, const TPixelFormat& format);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const TPixelFormat& Format() const { return format_; }
    int64_t Stride() const { return stride_; }

    // Row y counted from the top of the picture.
    uint8_t* Row(int y) { return bits_.data() + static_cast<int64_t>(height_ - 1 - y) * stride_; }
    const uint8_t* Row(int y) const {
        return bits_.data() + static_cast<int64_t>(height_ - 1 - y) * stride_;
    }
    // The stored rows, bottom row first.
    uint8_t* Bits() { return bits_.data(); }
    const uint8_t* Bits() const { return bits_.data(); }
    size_t ByteSize() const { return bits_.size(); }

    TPalette& Palette() { return palette_; }
    const TPalette& Palette() const { return palette_; }

  private:
    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_;
    int64_t stride_ = 0;
    std::vector<uint8_t> bits_;
    TPalette palette_{};
};

}  // namespace kiso
