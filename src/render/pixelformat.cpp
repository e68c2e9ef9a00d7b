/*
 * Converts colours between the Windows order (red in the low byte) and the pixels of a
 * TPixelFormat, using the lowest bit and the width of each channel mask. ColorToPixelIn narrows
 * each byte to its mask by dropping low bits. PixelToColorIn widens each field back to 8 bits
 * through WidenTo8, which repeats the field's bits so that a full field gives 255. Palette formats
 * skip both conversions, and the value is used as the index.
 */
#include "render/pixelformat.h"

#include <bit>

namespace kiso {

// 15 and 16 bits give the 5-5-5 and 5-6-5 masks, and 24 and 32 give one byte per channel; the
// palette counts 1, 4 and 8 fall through to zero masks.
TPixelFormat TPixelFormat::ForBitCount(int bits) {
    switch (bits) {
        case 15:
            return {15, 0x7C00, 0x03E0, 0x001F};
        case 16:
            return {16, 0xF800, 0x07E0, 0x001F};
        case 24:
        case 32:
            return {bits, 0xFF0000, 0x00FF00, 0x0000FF};
        default:
            return {bits, 0, 0, 0};
    }
}

int MaskShift(uint32_t mask) {
    // countr_zero(0) is 32, so an empty mask returns 0 and no caller shifts by 32.
    return mask == 0 ? 0 : std::countr_zero(mask);
}

int MaskBits(uint32_t mask) {
    return std::popcount(mask);
}

namespace {

// Keeps the top `bits` of the byte and moves them into the mask, e.g. 0xC8 into red 0x7C00: 0xC8
// >> 3 = 0x19, and 0x19 << 10 = 0x6400.
uint32_t PlaceChannel(uint32_t byte, uint32_t mask) {
    const int bits = MaskBits(mask);
    return ((byte >> (8 - bits)) << MaskShift(mask)) & mask;
}

uint32_t WidenChannel(uint32_t pixel, uint32_t mask) {
    const int bits = MaskBits(mask);
    if (bits == 0) return 0;
    return WidenTo8((pixel & mask) >> MaskShift(mask), bits);
}

}  // namespace

// For example, 0b10110 with 5 bits: the first pass gives 0xB0, the second adds 0b10110 >> 2 =
// 0b101, giving 0xB5; a value of 1 with 1 bit gives 0xFF.
uint32_t WidenTo8(uint32_t value, int bits) {
    if (bits >= 8) return value >> (bits - 8) & 0xFF;
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits)
        wide |= filled + bits <= 8 ? value << (8 - bits - filled) : value >> (filled + bits - 8);
    return wide & 0xFF;
}

uint32_t ColorToPixelIn(const TPixelFormat& format, int32_t color) {
    // A negative colour gives 0xFFFFFFFF in every format.
    if (color < 0) return 0xFFFFFFFF;
    if (format.IsPaletted()) return static_cast<uint32_t>(color);
    const auto c = static_cast<uint32_t>(color);
    return PlaceChannel(c & 0xFF, format.red_mask) |
           PlaceChannel((c >> 8) & 0xFF, format.green_mask) |
           PlaceChannel((c >> 16) & 0xFF, format.blue_mask);
}

int32_t PixelToColorIn(const TPixelFormat& format, uint32_t pixel) {
    if (format.IsPaletted()) return static_cast<int32_t>(pixel);
    return static_cast<int32_t>(WidenChannel(pixel, format.red_mask) |
                                WidenChannel(pixel, format.green_mask) << 8 |
                                WidenChannel(pixel, format.blue_mask) << 16);
}

}  // namespace kiso
