#pragma once

#include <algorithm>
#include <cstdint>

// The per-channel arithmetic of every blend, on channel values shifted down to bit 0. These are
// the reference: the packed kernels must give exactly the same results.
namespace kiso::blend {

// Weights a and 255 - a, divided by 256: blending a value with itself loses a step, which is why
// the constant-alpha operations skip equal pixels.
inline uint32_t Mix(uint32_t d, uint32_t s, uint32_t a) {
    return ((255 - a) * d + a * s) >> 8;
}

// Intensities above this add the full source whatever the channel, so larger ones are capped
// here to keep the product within 32 bits.
inline constexpr uint32_t kMaxIntensity = 65280;

inline uint32_t AddScaled(uint32_t d, uint32_t s, uint32_t intensity, uint32_t max) {
    const uint64_t add = (uint64_t{std::min(intensity, kMaxIntensity)} * s) >> 8;
    return static_cast<uint32_t>(std::min<uint64_t>(max, d + add));
}

// The weight of a constant alpha (or intensity) times a map value.
inline uint32_t MaskedWeight(uint32_t alpha, uint32_t k) {
    return (alpha * k) >> 8;
}

// Applies fn(d, s, max) to each channel of two pixels of a format with the given masks; bits
// outside the masks come out 0.
template <class Fn>
inline uint32_t PerChannel(uint32_t d, uint32_t s, uint32_t rmask, uint32_t gmask, uint32_t bmask,
                           int rshift, int gshift, int bshift, Fn fn) {
    const uint32_t r = fn((d & rmask) >> rshift, (s & rmask) >> rshift, rmask >> rshift);
    const uint32_t g = fn((d & gmask) >> gshift, (s & gmask) >> gshift, gmask >> gshift);
    const uint32_t b = fn((d & bmask) >> bshift, (s & bmask) >> bshift, bmask >> bshift);
    return (r << rshift & rmask) | (g << gshift & gmask) | (b << bshift & bmask);
}

// The same on 32-bit B,G,R,X pixels; the fourth byte comes out 0.
template <class Fn>
inline uint32_t PerChannel32(uint32_t d, uint32_t s, Fn fn) {
    return PerChannel(d, s, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 0, fn);
}

}  // namespace kiso::blend
