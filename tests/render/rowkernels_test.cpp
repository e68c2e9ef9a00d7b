// The packed kernels against the scalar reference on random rows of every length up to a few
// vectors, at every alignment, with parameters over their whole ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "render/rowkernels.h"

namespace kiso {
namespace {

// d is the row each kernel writes and the only row the tests compare; s is the source row and also
// supplies the fill colour s[0]; k is the 8-bit map or mask row.
struct Rows {
    std::vector<uint32_t> d, s;
    std::vector<uint8_t> k;
    // The second source of the compositions.
    std::vector<uint32_t> a;
};

// Colours keep only 24 bits, so the top byte is always zero; key 0x00FF00FF also has a zero top
// byte.
Rows RandomRows(std::mt19937& rng, size_t n) {
    Rows r{std::vector<uint32_t>(n), std::vector<uint32_t>(n), std::vector<uint8_t>(n),
           std::vector<uint32_t>(n)};
    for (size_t i = 0; i < n; ++i) {
        r.d[i] = rng() & 0xFFFFFF;
        // Equal pixels, keys, black and white turn up often.
        const uint32_t pick = rng() % 8;
        r.s[i] = pick == 0   ? r.d[i]
                 : pick == 1 ? 0x00FF00FF
                 : pick == 2 ? 0xFFFFFF
                             : rng() & 0xFFFFFF;
        // About a quarter of the second sources equal the first, so the compositions also meet two
        // identical sources.
        r.a[i] = rng() % 4 == 0 ? r.s[i] : rng() & 0xFFFFFF;
        const uint32_t kp = rng() % 4;
        // A quarter of the map entries are 0 and a quarter are 255; the rest are a random byte,
        // which can also be 0 or 255.
        r.k[i] = static_cast<uint8_t>(kp == 0 ? 0 : kp == 1 ? 255 : rng());
    }
    // Whole vectors of 0 or of 255 in the map, which the compositions copy.
    if (n > 0 && rng() % 2 == 0) {
        // The run starts anywhere and is 4 to 19 entries long, but is cut at n, so with n = 10 and
        // start = 8 it covers only entries 8 and 9.
        const size_t start = rng() % n;
        const size_t end = std::min(n, start + 4 + rng() % 16);
        std::fill(r.k.begin() + static_cast<long>(start), r.k.begin() + static_cast<long>(end),
                  rng() % 2 == 0 ? 0 : 255);
    }
    return r;
}

// Runs one kernel call on a copy of the rows through a table.
using Call = void (*)(const TRowKernels&, Rows&, size_t offset, size_t n, uint32_t a);

// max_alpha is the modulus for the drawn parameter, a = 1 + rng() % max_alpha: 254 gives 1..254,
// 255 gives 1..255 and 600 gives 1..600, while 1 always gives a = 1 for kernels that take no such
// value.
struct KernelCase {
    const char* name;
    Call call;
    uint32_t max_alpha;
};

// Every case points its rows at index o, so each kernel sees start addresses shifted by 0 to 3
// pixels; the fill cases take their colour from s[0], outside the shifted range.
const KernelCase kCases[] = {
    {"Fill",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.Fill(&r.d[o], n, r.s[0]);
     },
     1},
    {"FillAlpha",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.FillAlpha(&r.d[o], n, r.s[0], a);
     },
     254},
    {"FillAdd",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.FillAdd(&r.d[o], n, r.s[0]);
     },
     1},
    {"FillSub",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.FillSub(&r.d[o], n, r.s[0]);
     },
     1},
    {"Copy",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.Copy(&r.d[o], &r.s[o], n);
     },
     1},
    {"CopyKey",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         // This key is the one RandomRows plants in an eighth of the sources.
         t.CopyKey(&r.d[o], &r.s[o], n, 0x00FF00FF);
     },
     1},
    {"Alpha",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.Alpha(&r.d[o], &r.s[o], n, a);
     },
     254},
    {"AlphaKey",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         // White is the other value RandomRows plants, so this key is hit often.
         t.AlphaKey(&r.d[o], &r.s[o], n, a, 0xFFFFFF);
     },
     254},
    {"AlphaMap",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.AlphaMap(&r.d[o], &r.s[o], &r.k[o], n);
     },
     1},
    {"AlphaMasked",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.AlphaMasked(&r.d[o], &r.s[o], &r.k[o], n, a);
     },
     255},
    {"Add",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.Add(&r.d[o], &r.s[o], n, a);
     },
     600},
    {"AddKey",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.AddKey(&r.d[o], &r.s[o], n, a, 0x00FF00FF);
     },
     600},
    {"AddMasked",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.AddMasked(&r.d[o], &r.s[o], &r.k[o], n, a);
     },
     600},
    {"Blend",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.Blend(&r.d[o], &r.s[o], n, a);
     },
     254},
    {"BlendKey",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.BlendKey(&r.d[o], &r.s[o], n, a, 0xFFFFFF);
     },
     254},
    {"ComposeMap",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.ComposeMap(&r.d[o], &r.a[o], &r.s[o], &r.k[o], n);
     },
     1},
    {"ComposeAlpha",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.ComposeAlpha(&r.d[o], &r.a[o], &r.s[o], n, a);
     },
     254},
    {"LightenMap",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.LightenMap(&r.d[o], &r.k[o], n);
     },
     1},
    {"DarkenMap",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t) {
         t.DarkenMap(&r.d[o], &r.k[o], n);
     },
     1},
    {"ColorMask",
     [](const TRowKernels& t, Rows& r, size_t o, size_t n, uint32_t a) {
         t.ColorMask(&r.d[o], &r.k[o], n, r.s[0], a);
     },
     255},
};

// The fixed seed makes each failure repeat, and the case name, n, offset and a are printed. Rows
// hold n + offset + 1 pixels, so &r.d[o] stays inside the vector even when n is 0.
void ExpectSameAsScalar(TKernelPath path) {
    const TRowKernels& packed = KernelsFor(path);
    std::mt19937 rng(7);
    for (const KernelCase& c : kCases) {
        for (int trial = 0; trial < 300; ++trial) {
            const size_t n = rng() % 40;
            const size_t offset = rng() % 4;
            const uint32_t a = 1 + rng() % c.max_alpha;
            Rows ref = RandomRows(rng, n + offset + 1);
            // Both tables start from identical copies, and only the destination row is compared
            // afterwards.
            Rows got = ref;
            c.call(kScalarKernels, ref, offset, n, a);
            c.call(packed, got, offset, n, a);
            ASSERT_EQ(ref.d, got.d) << c.name << " n=" << n << " offset=" << offset << " a=" << a;
        }
    }
}

TEST(RowKernelsTest, Sse2MatchesTheScalarReference) {
    ExpectSameAsScalar(TKernelPath::Sse2);
}

TEST(RowKernelsTest, Avx2MatchesTheScalarReference) {
    // SSE2 runs without a check, but the AVX2 table is tried only when the processor reports
    // support.
    if (!KernelPathSupported(TKernelPath::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
    ExpectSameAsScalar(TKernelPath::Avx2);
}

// The compositions are defined as a copy of the first picture with the second drawn over it.
TEST(RowKernelsTest, TheCompositionsAreACopyWithABlendOver) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 50; ++trial) {
        const size_t n = 1 + rng() % 40;
        const uint32_t alpha = 1 + rng() % 254;
        Rows r = RandomRows(rng, n);
        // expected starts as a copy of the second source, so AlphaMap over it yields what
        // ComposeMap must write into composed.
        std::vector<uint32_t> composed(n), expected = r.a;
        kScalarKernels.ComposeMap(composed.data(), r.a.data(), r.s.data(), r.k.data(), n);
        kScalarKernels.AlphaMap(expected.data(), r.s.data(), r.k.data(), n);
        EXPECT_EQ(composed, expected);
        // AlphaMap changed expected, so it is reset to a before the ComposeAlpha check.
        expected = r.a;
        kScalarKernels.ComposeAlpha(composed.data(), r.a.data(), r.s.data(), n, alpha);
        kScalarKernels.Alpha(expected.data(), r.s.data(), n, alpha);
        EXPECT_EQ(composed, expected);
    }
}

// Kernels() must return the very table for BestKernelPath(), compared by address. The best path is
// AVX2 when the processor supports it and SSE2 otherwise.
TEST(RowKernelsTest, TheDrawingOperationsUseTheFastestPath) {
    const TKernelPath best = BestKernelPath();
    EXPECT_EQ(&Kernels(), &KernelsFor(best));
    EXPECT_EQ(best, KernelPathSupported(TKernelPath::Avx2) ? TKernelPath::Avx2 : TKernelPath::Sse2);
}

}  // namespace
}  // namespace kiso
