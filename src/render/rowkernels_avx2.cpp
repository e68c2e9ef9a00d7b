// Compiled with -mavx2; entered only through KernelsFor after the CPU check.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "render/rowkernels.h"

namespace kiso {
namespace {

struct TAvx2 {
    using T = __m256i;
    static constexpr size_t kPixels = 8;

    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<T*>(p), v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set1x32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static T Set1x16(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T CmpEq16(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T CmpEq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mullo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Srli16(T a, int n) { return _mm256_srli_epi16(a, n); }
    static T Srli32(T a, int n) { return _mm256_srli_epi32(a, n); }
    static T Slli32(T a, int n) { return _mm256_slli_epi32(a, n); }
    // The unpacks and the pack work within each 128-bit half, so a widen-compute-pack round trip
    // keeps every pixel in place, and UnpackLo32/Hi32 of the weights pair up with UnpackLo8/Hi8.
    static T UnpackLo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T UnpackLo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T PackUs16(T a, T b) { return _mm256_packus_epi16(a, b); }
    static T AddsU8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm256_subs_epu8(a, b); }
    static T LoadMap(const uint8_t* k) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(k)));
    }
    // One shuffle of the eight bytes, copied to both halves: pixel i of a half takes byte i (or
    // 4 + i in the upper half) into bytes 0 and 2 of its lane.
    static T LoadMap16(const uint8_t* k) {
        uint64_t eight;
        std::memcpy(&eight, k, 8);
        const T spread =
            _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1,  //
                             4, -1, 4, -1, 5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1);
        return _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(eight)), spread);
    }
};

#include "render/rowkernels_simd.h"

}  // namespace

const TRowKernels kAvx2Kernels = TSimdKernels<TAvx2>::kTable;

}  // namespace kiso
