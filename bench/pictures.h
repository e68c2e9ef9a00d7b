#pragma once

#include <cstdint>
#include <random>

#include "render/dibx.h"

namespace kiso::bench {

// A 32-bit picture with smooth areas and noise, like a game's backgrounds.
inline void Paint(TDIBX& s, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < s.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s.LockPixels(0, y));
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t noise = rng() & 0x0F0F0F;
            row[x] = ((static_cast<uint32_t>(x * 255 / s.Width()) << 16) |
                      (static_cast<uint32_t>(y * 255 / s.Height()) << 8) | (seed & 0xFF)) ^
                     noise;
        }
    }
}

}  // namespace kiso::bench
