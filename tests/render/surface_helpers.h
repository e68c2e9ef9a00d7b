/*
 * Pixel-level helpers shared by the surface tests. One fills a surface with random values limited
 * to its format's colour bits. Another compares two surfaces exactly, optionally describing the
 * first differing pixel. The third copies pixels after first resizing the target to the source's
 * size and depth.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "render/dibx.h"

namespace kiso::test {

// A surface of random pixels (colour bits only) of the given depth.
inline void FillRandom(TDIBX& s, std::mt19937& rng) {
    const uint32_t bits = s.PixelFormat().ColorBits();
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x)
            s.SetPixel(x, y, static_cast<uint32_t>(rng()) & bits);
    }
}

// Whether two surfaces hold the same pixels; the first difference goes to `where`.
inline bool SamePixels(const TCustomDIBX& a, const TCustomDIBX& b, std::string* where = nullptr) {
    // Different sizes count as unequal before any pixel is read.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        if (where) *where = "sizes differ";
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                if (where) {
                    *where = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                             std::to_string(a.GetPixel(x, y)) + " vs " +
                             std::to_string(b.GetPixel(x, y));
                }
                return false;
            }
        }
    }
    return true;
}

inline void CopyPixels(const TCustomDIBX& from, TDIBX& to) {
    // Resizing first gives the target the source's depth, so each copied value means the same
    // colour.
    to.SetSize(from.Width(), from.Height(), from.GetBitCount());
    for (int y = 0; y < from.Height(); ++y) {
        for (int x = 0; x < from.Width(); ++x)
            to.SetPixel(x, y, from.GetPixel(x, y));
    }
}

}  // namespace kiso::test
