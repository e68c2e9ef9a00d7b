#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "render/rgbaimage.h"

namespace kiso {

// Any PNG libpng reads (palette, grey, 16-bit channels, transparency), as 8-bit B,G,R,A. Nothing
// for data that is not a PNG, is damaged or is larger than a surface may be.
std::optional<TRgbaImage> DecodePng(std::span<const uint8_t> bytes);
// An 8-bit RGBA PNG, fully opaque when the image has no alpha.
std::string EncodePng(const TRgbaImage& image);

}  // namespace kiso
