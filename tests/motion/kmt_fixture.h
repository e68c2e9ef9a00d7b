#pragma once

#include <cstring>
#include <string>

#include "support/le_bytes.h"

namespace kiso::test {

// Motion files written field by field, apart from the writer under test.
inline std::string F64(double v) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

// The 13-byte start and the header of a file of `version`.
inline Bytes FilmHeader(int32_t version, int32_t tracks, bool motion = false,
                        int32_t loop_start = 0) {
    Bytes b;
    b.out = std::string(motion ? "KisoMotion" : "KisoCinema") + std::to_string(version);
    b.I32(640).I32(480).I32(0x102030);
    if (version > 101) b.U8(motion ? 1 : 0);
    if (version > 103) b.I32(100).I32(50);
    if (version > 105) b.I32(loop_start);
    b.I32(tracks);
    return b;
}

// The common part of a track record.
inline void Common(Bytes& b, uint8_t kind, int32_t after, int32_t length, int32_t start,
                   int32_t period = 0, int32_t layer = 0) {
    b.U8(kind).I32(after).I32(length).I32(7).I32(start).I32(period).I32(layer);
    b.U8(0).U8(0).U8(0);
}

// A box from (x0, 10) to (x1, 10), 20 x 10, its alpha from a0 to a1, red to blue, linear.
inline void BoxTrack(Bytes& b, int32_t version, int32_t after, int32_t length, int32_t start,
                     int32_t x0, int32_t x1, int32_t a0 = 255, int32_t a1 = 255) {
    Common(b, 2, after, length, start);
    b.I32(x0).I32(10).I32(x1).I32(10).U8(0).U8(0);
    b.I32(a0).I32(a1);
    b.I32(20).I32(10).I32(20).I32(10);
    b.I32(0x0000FF).I32(0xFF0000).I32(1).I32(1).I32(-1).I32(-1);
    if (version > 100) {
        for (int i = 0; i < 8; ++i)
            b.I32(0);
        b.U8(0).U8(0);
    }
}

// A picture track: anchor (4, 2), position x0 -> x1 (at y) with easing, angle a0 -> a1, zoom
// z0 -> z1 on both axes, alpha 0 -> 0.
inline void ImageTrack(Bytes& b, int32_t version, int32_t after, int32_t length, int32_t start,
                       int32_t x0, int32_t x1, uint8_t ease = 0, int32_t a0 = 0, int32_t a1 = 0,
                       double z0 = 1.0, double z1 = 1.0, const std::string& file = "",
                       int32_t y = 30) {
    Common(b, 0, after, length, start);
    b.I32(4).I32(2).I32(x0).I32(y).I32(x1).I32(y).U8(ease).U8(ease);
    b.I32(a0).I32(a1);
    b.out += F64(z0) + F64(z1);
    b.U8(0).I32(0).I32(0).U8(0);
    if (version > 100) {
        for (int i = 0; i < 8; ++i)
            b.I32(0);
        b.U8(0).U8(0);
    }
    if (version >= 105) {
        b.out += F64(z0) + F64(z1);
        b.U8(0);
    }
    b.Str(file);
}

}  // namespace kiso::test
