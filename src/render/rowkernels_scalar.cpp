// The reference path: each pixel through the per-channel formulas of blendmath.h.
#include <algorithm>

#include "render/blendmath.h"
#include "render/pixelformat.h"
#include "render/rowkernels.h"

namespace kiso {
namespace {

// Compares only the three colour bytes, so a pixel whose fourth byte is set still matches an equal
// key or destination.
bool SameColor(uint32_t a, uint32_t b) {
    return ((a ^ b) & kColorBits32) == 0;
}

uint32_t MixPixel(uint32_t d, uint32_t s, uint32_t a) {
    return blend::PerChannel32(
        d, s, [a](uint32_t dc, uint32_t sc, uint32_t) { return blend::Mix(dc, sc, a); });
}

// Passes each channel's maximum so that AddScaled can cap the sum.
uint32_t AddPixel(uint32_t d, uint32_t s, uint32_t a) {
    return blend::PerChannel32(d, s, [a](uint32_t dc, uint32_t sc, uint32_t max) {
        return blend::AddScaled(dc, sc, a, max);
    });
}

void Fill(uint32_t* d, size_t n, uint32_t c) {
    // The mask clears the fourth byte, which every kernel writes as 0.
    std::fill_n(d, n, c & kColorBits32);
}

void FillAlpha(uint32_t* d, size_t n, uint32_t c, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        if (!SameColor(d[i], c)) d[i] = MixPixel(d[i], c, a);
    }
}

// Each channel sum is capped at its maximum: 200 + 100 in an 8-bit channel gives 255.
void FillAdd(uint32_t* d, size_t n, uint32_t c) {
    for (size_t i = 0; i < n; ++i) {
        d[i] = blend::PerChannel32(
            d[i], c, [](uint32_t dc, uint32_t sc, uint32_t max) { return std::min(max, dc + sc); });
    }
}

// Subtraction stops at 0 instead of wrapping: 30 - 50 gives 0.
void FillSub(uint32_t* d, size_t n, uint32_t c) {
    for (size_t i = 0; i < n; ++i) {
        d[i] = blend::PerChannel32(
            d[i], c, [](uint32_t dc, uint32_t sc, uint32_t) { return dc > sc ? dc - sc : 0; });
    }
}

void Copy(uint32_t* d, const uint32_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i] & kColorBits32;
}

void CopyKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
    for (size_t i = 0; i < n; ++i) {
        // A keyed pixel leaves the destination untouched, its fourth byte included.
        if (!SameColor(s[i], key)) d[i] = s[i] & kColorBits32;
    }
}

void Alpha(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        // When the source already equals the destination, the pixel is skipped, so its fourth byte
        // is kept; the packed paths select the destination in the same case.
        if (!SameColor(s[i], d[i])) d[i] = MixPixel(d[i], s[i], a);
    }
}

void AlphaKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
    for (size_t i = 0; i < n; ++i) {
        if (!SameColor(s[i], key) && !SameColor(s[i], d[i])) d[i] = MixPixel(d[i], s[i], a);
    }
}

void AlphaMap(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // 255 takes the source exactly instead of going through Mix.
        if (k[i] == 255) {
            d[i] = s[i] & kColorBits32;
        } else if (k[i] != 0) {
            d[i] = MixPixel(d[i], s[i], k[i]);
        }
    }
}

void AlphaMasked(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        // A nonzero map can still give weight 0: a 200 with k 1 gives 200 >> 8 = 0, yet the pixel
        // is still passed through MixPixel.
        if (k[i] != 0) d[i] = MixPixel(d[i], s[i], blend::MaskedWeight(a, k[i]));
    }
}

// No skip and no range split here; the packed paths hand intensities above 255 to this loop.
void Add(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
    for (size_t i = 0; i < n; ++i)
        d[i] = AddPixel(d[i], s[i], a);
}

void AddKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
    for (size_t i = 0; i < n; ++i) {
        if (!SameColor(s[i], key)) d[i] = AddPixel(d[i], s[i], a);
    }
}

void AddMasked(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        if (k[i] != 0) d[i] = AddPixel(d[i], s[i], blend::MaskedWeight(a, k[i]));
    }
}

void ColorMask(uint32_t* d, const uint8_t* k, size_t n, uint32_t c, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        if (k[i] != 0) d[i] = MixPixel(d[i], c, blend::MaskedWeight(a, k[i]));
    }
}

void Blend(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
    for (size_t i = 0; i < n; ++i)
        d[i] = MixPixel(d[i], s[i], a);
}

void BlendKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
    for (size_t i = 0; i < n; ++i) {
        if (!SameColor(s[i], key)) d[i] = MixPixel(d[i], s[i], a);
    }
}

// d may equal a, because each pixel reads a[i] and b[i] before d[i] is written.
void ComposeMap(uint32_t* d, const uint32_t* a, const uint32_t* b, const uint8_t* k, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        d[i] = k[i] == 0     ? a[i] & kColorBits32
               : k[i] == 255 ? b[i] & kColorBits32
                             : MixPixel(a[i], b[i], k[i]);
    }
}

void ComposeAlpha(uint32_t* d, const uint32_t* a, const uint32_t* b, size_t n, uint32_t w) {
    for (size_t i = 0; i < n; ++i)
        d[i] = SameColor(a[i], b[i]) ? a[i] & kColorBits32 : MixPixel(a[i], b[i], w);
}

void LightenMap(uint32_t* d, const uint8_t* k, size_t n) {
    // k * 0x010101 puts k in all three colour bytes (0x40 becomes 0x404040) for a one-pixel
    // FillAdd.
    for (size_t i = 0; i < n; ++i)
        FillAdd(d + i, 1, k[i] * 0x010101u);
}

void DarkenMap(uint32_t* d, const uint8_t* k, size_t n) {
    for (size_t i = 0; i < n; ++i)
        FillSub(d + i, 1, k[i] * 0x010101u);
}

}  // namespace

// Positional, so the order must match TRowKernels field for field; the packed tables follow the
// same order.
const TRowKernels kScalarKernels = {
    Fill,     FillAlpha, FillAdd,     FillSub,      Copy,       CopyKey,   Alpha,
    AlphaKey, AlphaMap,  AlphaMasked, Add,          AddKey,     AddMasked, ColorMask,
    Blend,    BlendKey,  ComposeMap,  ComposeAlpha, LightenMap, DarkenMap,
};

}  // namespace kiso
