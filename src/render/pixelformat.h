#pragma once

#include <cstdint>
#include <cstring>

namespace kiso {

// How the pixels of a surface are stored: bits per pixel and, for true-colour formats, the channel
// masks. The 15-bit format is stored as a 16-bit word with a 5-bit green channel.
struct TPixelFormat {
    int bits = 32;  // 1, 4, 8, 15, 16, 24 or 32
    uint32_t red_mask = 0xFF0000;
    uint32_t green_mask = 0x00FF00;
    uint32_t blue_mask = 0x0000FF;

    static TPixelFormat ForBitCount(int bits);

    bool IsPaletted() const { return bits <= 8; }
    // Bits of one stored pixel (15 is stored in 16).
    int StorageBits() const { return bits == 15 ? 16 : bits; }
    int BytesPerPixel() const { return StorageBits() / 8; }
    // Bytes of one stored row of `width` pixels, padded to a multiple of 4.
    int64_t RowBytes(int64_t width) const { return (width * StorageBits() + 31) / 32 * 4; }
    // Every colour bit of a pixel: what keys and pixel equality compare.
    uint32_t ColorBits() const { return IsPaletted() ? 0xFFu : red_mask | green_mask | blue_mask; }
};

inline constexpr uint32_t kColorBits32 = 0x00FFFFFF;

// Whether a bit count is one of the formats: 1, 4, 8, 15, 16, 24 or 32.
inline bool IsPixelFormatBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 ||
           bits == 32;
}

// Position of the lowest bit and number of bits of a channel mask.
int MaskShift(uint32_t mask);
int MaskBits(uint32_t mask);

// A colour in the Windows order (red in the low byte) as a pixel of a true-colour format: each
// channel keeps its top bits. Palette formats take the value as an index.
uint32_t ColorToPixelIn(const TPixelFormat& format, int32_t color);
// The colour of a true-colour pixel, each channel widened to 8 bits by repeating its top bits,
// so that white stays white.
int32_t PixelToColorIn(const TPixelFormat& format, uint32_t pixel);

// A channel value of `bits` bits (1..8) widened to 8 by repeating its bits downwards.
uint32_t WidenTo8(uint32_t value, int bits);

// One stored pixel of a format of 8 bits and more, from or to memory.
inline uint32_t LoadPixel(const uint8_t* p, int bytes_per_pixel) {
    switch (bytes_per_pixel) {
        case 1:
            return p[0];
        case 2:
            return static_cast<uint32_t>(p[0] | p[1] << 8);
        case 3:
            return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

inline void StorePixel(uint8_t* p, int bytes_per_pixel, uint32_t v) {
    switch (bytes_per_pixel) {
        case 1:
            p[0] = static_cast<uint8_t>(v);
            break;
        case 2:
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            break;
        case 3:
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            break;
        default:
            v &= kColorBits32;
            std::memcpy(p, &v, 4);
            break;
    }
}

// Pixel x of a stored row of a palette format (1, 4 or 8 bits, most significant bits first).
inline uint32_t LoadIndex(const uint8_t* row, int bits, int64_t x) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        default:
            return row[x];
    }
}

inline void StoreIndex(uint8_t* row, int bits, int64_t x, uint32_t v) {
    switch (bits) {
        case 1: {
            const int shift = 7 - static_cast<int>(x & 7);
            row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | ((v & 1) << shift));
            break;
        }
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] =
                static_cast<uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
            break;
        }
        default:
            row[x] = static_cast<uint8_t>(v);
            break;
    }
}

}  // namespace kiso
