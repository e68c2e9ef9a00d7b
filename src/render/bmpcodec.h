#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "render/rgbaimage.h"

namespace kiso {

// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields, bottom-up or
// top-down, with the core (12-byte) or any later info header. Nothing for data that is not such
// a bitmap, is truncated or is larger than a surface may be.
std::optional<TRgbaImage> DecodeBmp(std::span<const uint8_t> bytes);
// A 24-bit bottom-up bitmap; alpha is dropped.
std::string EncodeBmp24(const TRgbaImage& image);

}  // namespace kiso
