#pragma once

#include <cstdint>

namespace kiso::platform {

// A picture in memory as the platform shows it: `top_row` is the first byte of the top row and
// each next row lies `pitch` bytes further (negative for pictures stored bottom-up). 32 bits are
// the bytes blue, green, red and an unused fourth; 16 bits are 5-6-5 and 15 bits 5-5-5 words.
struct TPixelView {
    const uint8_t* top_row = nullptr;
    int64_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 32;

    const uint8_t* Row(int32_t y) const { return top_row + pitch * y; }
};

}  // namespace kiso::platform
