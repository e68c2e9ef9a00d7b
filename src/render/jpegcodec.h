#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "render/rgbaimage.h"

namespace kiso {

// A baseline or progressive JPEG (grey or colour) as opaque B,G,R,A. Nothing for damaged data or
// a picture larger than a surface may be.
std::optional<TRgbaImage> DecodeJpeg(std::span<const uint8_t> bytes);
// The same for a picture that must be width x height: one of another size is refused from its
// header, before anything is allocated.
std::optional<TRgbaImage> DecodeJpeg(std::span<const uint8_t> bytes, int width, int height);

}  // namespace kiso
