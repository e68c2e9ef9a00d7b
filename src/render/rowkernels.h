#pragma once

#include <cstddef>
#include <cstdint>

namespace kiso {

// The inner loops of the 32-bit drawing operations, one row span at a time. Pixels are B,G,R,X
// words; every kernel writes 0 in the fourth byte, and keys and equality compare the colour bits.
// The SIMD paths give bit for bit the results of the scalar path, which is the reference.
//
// Argument ranges the callers guarantee: `a` of Alpha, Blend and FillAlpha, and `w` of
// ComposeAlpha, is 1..254; of AlphaMasked and ColorMask 1..255; of Add 1..65280 and of
// AddMasked 1..65280 * 256 (larger intensities saturate every channel the same way). Map values are
// 0..255. The packed paths hand intensities above 255 to the scalar path.
struct TRowKernels {
    void (*Fill)(uint32_t* d, size_t n, uint32_t c);
    // Pixels already equal to c are left alone.
    void (*FillAlpha)(uint32_t* d, size_t n, uint32_t c, uint32_t a);
    void (*FillAdd)(uint32_t* d, size_t n, uint32_t c);
    void (*FillSub)(uint32_t* d, size_t n, uint32_t c);
    void (*Copy)(uint32_t* d, const uint32_t* s, size_t n);
    // Source pixels equal to key are not drawn.
    void (*CopyKey)(uint32_t* d, const uint32_t* s, size_t n, uint32_t key);
    // Source pixels equal to the destination are left alone.
    void (*Alpha)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a);
    void (*AlphaKey)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key);
    // Map 0 leaves the destination, 255 copies, others blend with the map value.
    void (*AlphaMap)(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n);
    // Map 0 leaves the destination; others blend with (a * k) >> 8.
    void (*AlphaMasked)(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n, uint32_t a);
    void (*Add)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a);
    void (*AddKey)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key);
    // Map 0 leaves the destination; others add with intensity (a * k) >> 8.
    void (*AddMasked)(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n, uint32_t a);
    // Paints colour c through the map with weight (a * k) >> 8; map 0 leaves the destination.
    void (*ColorMask)(uint32_t* d, const uint8_t* k, size_t n, uint32_t c, uint32_t a);
    // Alpha without the skip: source pixels equal to the destination are blended too.
    void (*Blend)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a);
    void (*BlendKey)(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key);
    // Two pictures composed into a third row in one pass (d may be a): map 0 takes a, 255 takes
    // b, others blend a and b with the map value, as Copy of a followed by AlphaMap of b would.
    void (*ComposeMap)(uint32_t* d, const uint32_t* a, const uint32_t* b, const uint8_t* k,
                       size_t n);
    // The same with a constant alpha, as Copy of a followed by Alpha of b would: where b equals
    // a, a.
    void (*ComposeAlpha)(uint32_t* d, const uint32_t* a, const uint32_t* b, size_t n, uint32_t w);
    // Adds (takes away) the grey (k, k, k) of each pixel's map value on every colour channel,
    // saturating: FillAdd (FillSub) with a colour per pixel.
    void (*LightenMap)(uint32_t* d, const uint8_t* k, size_t n);
    void (*DarkenMap)(uint32_t* d, const uint8_t* k, size_t n);
};

enum class TKernelPath { Scalar, Sse2, Avx2 };

// Whether this processor runs the path (the scalar and SSE2 paths always run on x86-64).
bool KernelPathSupported(TKernelPath path);
// The kernels of one path; a path this processor lacks gives the scalar kernels.
const TRowKernels& KernelsFor(TKernelPath path);
// The fastest path this processor runs, chosen once.
TKernelPath BestKernelPath();
// The kernels every drawing operation uses: those of BestKernelPath().
const TRowKernels& Kernels();

// The three tables, defined by their own translation units.
extern const TRowKernels kScalarKernels;
extern const TRowKernels kSse2Kernels;
extern const TRowKernels kAvx2Kernels;

}  // namespace kiso
