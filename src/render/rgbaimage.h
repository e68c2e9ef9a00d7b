#pragma once

#include <cstdint>
#include <vector>

namespace kiso {

// A decoded picture on its way into or out of a surface: rows top-down, each pixel the bytes
// blue, green, red, alpha (0xAARRGGBB as a little-endian word).
struct TRgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Whether the file carried an alpha channel (else alpha is 255 everywhere).
    bool has_alpha = false;

    uint32_t& At(int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

}  // namespace kiso
