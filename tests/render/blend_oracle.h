#pragma once

// The blend formulas computed channel by channel on the masks of a destination format, written
// from the formulas themselves so that the drawing operations are checked independently.
#include <algorithm>
#include <cstdint>

#include "render/pixelformat.h"

namespace kiso::test {

struct Channels {
    TPixelFormat f;
    template <class Fn>
    uint32_t Each(uint32_t d, uint32_t s, Fn fn) const {
        uint32_t out = 0;
        for (uint32_t m : {f.red_mask, f.green_mask, f.blue_mask}) {
            const int shift = __builtin_ctz(m);
            out |= (fn((d & m) >> shift, (s & m) >> shift, m >> shift) << shift) & m;
        }
        return out;
    }
    uint32_t Mix(uint32_t d, uint32_t s, uint32_t a) const {
        return Each(d, s, [a](uint32_t dc, uint32_t sc, uint32_t) {
            return ((255 - a) * dc + a * sc) >> 8;
        });
    }
    uint32_t Add(uint32_t d, uint32_t s, uint32_t a) const {
        return Each(d, s, [a](uint32_t dc, uint32_t sc, uint32_t m) {
            return std::min(m, dc + ((a * sc) >> 8));
        });
    }
    bool Same(uint32_t a, uint32_t b) const { return ((a ^ b) & f.ColorBits()) == 0; }
};

}  // namespace kiso::test
