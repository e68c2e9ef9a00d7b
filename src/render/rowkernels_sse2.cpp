/*
 * Wraps SSE2 intrinsics in the traits struct TSse2, whose static members supply the vector
 * operations that the generic kernels in rowkernels_simd.h are written against. That header is
 * included inside the anonymous namespace, after TSse2 is defined, so its templates can be
 * instantiated with this struct. kSse2Kernels is then the function table built from
 * TSimdKernels<TSse2>.
 */
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "render/rowkernels.h"

namespace kiso {
namespace {

struct TSse2 {
    using T = __m128i;
    // A 128-bit register holds four 32-bit pixels.
    static constexpr size_t kPixels = 4;

    // Unaligned load and store, so rows need no 16-byte alignment.
    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<T*>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    // The casts keep the bit pattern, because the intrinsics take signed arguments.
    static T Set1x32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static T Set1x16(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T CmpEq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T CmpEq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mullo16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Srli16(T a, int n) { return _mm_srli_epi16(a, n); }
    static T Srli32(T a, int n) { return _mm_srli_epi32(a, n); }
    static T Slli32(T a, int n) { return _mm_slli_epi32(a, n); }
    static T UnpackLo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T UnpackLo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    static T PackUs16(T a, T b) { return _mm_packus_epi16(a, b); }
    static T AddsU8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm_subs_epu8(a, b); }
    // Reads four map bytes through memcpy and zero-extends each one into its own 32-bit lane, one
    // per pixel. For example, the bytes 10, 20, 30, 40 become the lanes 10, 20, 30, 40.
    static T LoadMap(const uint8_t* k) {
        int32_t four;
        std::memcpy(&four, k, 4);
        const T z = Zero();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), z), z);
    }
    // Widens each of four map bytes to 16 bits, then interleaves the words with themselves, so
    // both 16-bit halves of a pixel's lane hold its weight. For example, a byte of 10 becomes the
    // lane 0x000A000A.
    static T LoadMap16(const uint8_t* k) {
        int32_t four;
        std::memcpy(&four, k, 4);
        const T words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), Zero());
        return _mm_unpacklo_epi16(words, words);
    }
};

#include "render/rowkernels_simd.h"

}  // namespace

// The exported table is a copy of the template's static table for TSse2.
const TRowKernels kSse2Kernels = TSimdKernels<TSse2>::kTable;

}  // namespace kiso
