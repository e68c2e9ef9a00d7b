#pragma once

// The packed kernels, written once over a vector type V and instantiated by the SSE2 and AVX2
// translation units with their own V. Included inside an anonymous namespace only: the two
// instantiations are compiled for different instruction sets and must never be merged by the
// linker, and for the same reason nothing here calls a library template.
//
// Channels are widened to 16-bit lanes: ((255 - w) * d + w * s) never exceeds 65025, so 16-bit
// multiplies, a shift by 8 and unsigned saturation give exactly the scalar formulas.
//
// V provides: T, kPixels, Load, Store, Zero, Set1x32, Set1x16, And, AndNot, Or, Xor, CmpEq16,
// CmpEq32, Add16, Sub16, Mullo16, Srli16, Srli32, Slli32, UnpackLo8, UnpackHi8, UnpackLo32,
// UnpackHi32, PackUs16, AddsU8, SubsU8, LoadMap (kPixels map bytes as one 32-bit lane per pixel).

template <class V>
struct TSimdKernels {
    using T = typename V::T;

    static T ColorMask() { return V::Set1x32(0x00FFFFFF); }

    // where(mask) ? a : b
    static T Select(T mask, T a, T b) { return V::Or(V::And(mask, a), V::AndNot(mask, b)); }

    static T SameColor(T a, T b) {
        return V::CmpEq32(V::And(V::Xor(a, b), ColorMask()), V::Zero());
    }

    // Per-channel 16-bit weights of the low and the high half of the pixels from one 32-bit
    // weight per pixel.
    static void SpreadWeights(T w32, T& lo, T& hi) {
        const T both = V::Or(w32, V::Slli32(w32, 16));
        lo = V::UnpackLo32(both, both);
        hi = V::UnpackHi32(both, both);
    }

    static T MixHalf(T d16, T s16, T w16) {
        const T inv = V::Sub16(V::Set1x16(255), w16);
        return V::Srli16(V::Add16(V::Mullo16(d16, inv), V::Mullo16(s16, w16)), 8);
    }

    static T Mix(T d, T s, T wlo, T whi) {
        const T z = V::Zero();
        const T lo = MixHalf(V::UnpackLo8(d, z), V::UnpackLo8(s, z), wlo);
        const T hi = MixHalf(V::UnpackHi8(d, z), V::UnpackHi8(s, z), whi);
        return V::And(V::PackUs16(lo, hi), ColorMask());
    }

    static T Add(T d, T s, T wlo, T whi) {
        const T z = V::Zero();
        const T lo = V::Srli16(V::Mullo16(V::UnpackLo8(s, z), wlo), 8);
        const T hi = V::Srli16(V::Mullo16(V::UnpackHi8(s, z), whi), 8);
        return V::And(V::AddsU8(d, V::PackUs16(lo, hi)), ColorMask());
    }

    // (a * k) >> 8 per pixel, for a and k of at most 255.
    static T MaskedWeight(T k32, uint32_t a) {
        return V::Srli32(V::Mullo16(k32, V::Set1x32(a)), 8);
    }

    static void Fill(uint32_t* d, size_t n, uint32_t c) {
        const T cv = V::Set1x32(c & 0x00FFFFFF);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, cv);
        kScalarKernels.Fill(d + i, n - i, c);
    }

    static void FillAlpha(uint32_t* d, size_t n, uint32_t c, uint32_t a) {
        const T cv = V::Set1x32(c & 0x00FFFFFF);
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(SameColor(dv, cv), dv, Mix(dv, cv, w, w)));
        }
        kScalarKernels.FillAlpha(d + i, n - i, c, a);
    }

    static void FillAdd(uint32_t* d, size_t n, uint32_t c) {
        const T cv = V::Set1x32(c & 0x00FFFFFF);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::And(V::AddsU8(V::Load(d + i), cv), ColorMask()));
        kScalarKernels.FillAdd(d + i, n - i, c);
    }

    static void FillSub(uint32_t* d, size_t n, uint32_t c) {
        const T cv = V::Set1x32(c & 0x00FFFFFF);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::And(V::SubsU8(V::Load(d + i), cv), ColorMask()));
        kScalarKernels.FillSub(d + i, n - i, c);
    }

    static void Copy(uint32_t* d, const uint32_t* s, size_t n) {
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::And(V::Load(s + i), ColorMask()));
        kScalarKernels.Copy(d + i, s + i, n - i);
    }

    static void CopyKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t key) {
        const T kv = V::Set1x32(key);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(SameColor(sv, kv), dv, V::And(sv, ColorMask())));
        }
        kScalarKernels.CopyKey(d + i, s + i, n - i, key);
    }

    static void Alpha(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(SameColor(sv, dv), dv, Mix(dv, sv, w, w)));
        }
        kScalarKernels.Alpha(d + i, s + i, n - i, a);
    }

    static void AlphaKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        const T kv = V::Set1x32(key);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            const T skip = V::Or(SameColor(sv, dv), SameColor(sv, kv));
            V::Store(d + i, Select(skip, dv, Mix(dv, sv, w, w)));
        }
        kScalarKernels.AlphaKey(d + i, s + i, n - i, a, key);
    }

    static void AlphaMap(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n) {
        const T full = V::Set1x32(255);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T k32 = V::LoadMap(k + i);
            T wlo, whi;
            SpreadWeights(k32, wlo, whi);
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            T r = Select(V::CmpEq32(k32, full), V::And(sv, ColorMask()), Mix(dv, sv, wlo, whi));
            V::Store(d + i, Select(V::CmpEq32(k32, V::Zero()), dv, r));
        }
        kScalarKernels.AlphaMap(d + i, s + i, k + i, n - i);
    }

    static void AlphaMasked(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n,
                            uint32_t a) {
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T k32 = V::LoadMap(k + i);
            T wlo, whi;
            SpreadWeights(MaskedWeight(k32, a), wlo, whi);
            const T dv = V::Load(d + i);
            const T r = Mix(dv, V::Load(s + i), wlo, whi);
            V::Store(d + i, Select(V::CmpEq32(k32, V::Zero()), dv, r));
        }
        kScalarKernels.AlphaMasked(d + i, s + i, k + i, n - i, a);
    }

    static void Add(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
        if (a > 255) return kScalarKernels.Add(d, s, n, a);
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, Add(V::Load(d + i), V::Load(s + i), w, w));
        kScalarKernels.Add(d + i, s + i, n - i, a);
    }

    static void AddKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
        if (a > 255) return kScalarKernels.AddKey(d, s, n, a, key);
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        const T kv = V::Set1x32(key);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(SameColor(sv, kv), dv, Add(dv, sv, w, w)));
        }
        kScalarKernels.AddKey(d + i, s + i, n - i, a, key);
    }

    static void AddMasked(uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n, uint32_t a) {
        if (a > 255) return kScalarKernels.AddMasked(d, s, k, n, a);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T k32 = V::LoadMap(k + i);
            T wlo, whi;
            SpreadWeights(MaskedWeight(k32, a), wlo, whi);
            const T dv = V::Load(d + i);
            const T r = Add(dv, V::Load(s + i), wlo, whi);
            V::Store(d + i, Select(V::CmpEq32(k32, V::Zero()), dv, r));
        }
        kScalarKernels.AddMasked(d + i, s + i, k + i, n - i, a);
    }

    static void ColorMaskRow(uint32_t* d, const uint8_t* k, size_t n, uint32_t c, uint32_t a) {
        const T cv = V::Set1x32(c & 0x00FFFFFF);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T k32 = V::LoadMap(k + i);
            T wlo, whi;
            SpreadWeights(MaskedWeight(k32, a), wlo, whi);
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(V::CmpEq32(k32, V::Zero()), dv, Mix(dv, cv, wlo, whi)));
        }
        kScalarKernels.ColorMask(d + i, k + i, n - i, c, a);
    }

    static void Blend(uint32_t* d, const uint32_t* s, size_t n, uint32_t a) {
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, Mix(V::Load(d + i), V::Load(s + i), w, w));
        kScalarKernels.Blend(d + i, s + i, n - i, a);
    }

    static void BlendKey(uint32_t* d, const uint32_t* s, size_t n, uint32_t a, uint32_t key) {
        const T w = V::Set1x16(static_cast<uint16_t>(a));
        const T kv = V::Set1x32(key);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::Load(s + i);
            const T dv = V::Load(d + i);
            V::Store(d + i, Select(SameColor(sv, kv), dv, Mix(dv, sv, w, w)));
        }
        kScalarKernels.BlendKey(d + i, s + i, n - i, a, key);
    }

    // The compositions work on the even bytes (blue, red) and the odd bytes (green, X) of the
    // pixels as two sets of 16-bit lanes, which needs no unpacking: the odd sum is masked in place
    // instead of shifted down and back. `inv` and `w` are the weights of a and b in every lane.
    static T ComposeLanes(T av, T bv, T inv, T w) {
        const T even = V::Set1x32(0x00FF00FF);
        const T e = V::Srli16(
            V::Add16(V::Mullo16(V::And(av, even), inv), V::Mullo16(V::And(bv, even), w)), 8);
        const T o = V::Add16(V::Mullo16(V::Srli16(av, 8), inv), V::Mullo16(V::Srli16(bv, 8), w));
        return V::And(V::Or(e, V::AndNot(even, o)), ColorMask());
    }

    // Map 0 and 255 must give a and b exactly, which the weights 256 and 0 do: they are folded
    // into the weights instead of selected afterwards. A group of pixels whose map is all 0 or all
    // 255 is a plain copy, and one whose map is only 0 and 255 a choice between the two.
    static void ComposeMap(uint32_t* d, const uint32_t* a, const uint32_t* b, const uint8_t* k,
                           size_t n) {
        constexpr uint64_t kAllFull = ~uint64_t{0} >> (64 - 8 * V::kPixels);
        const T c255 = V::Set1x16(255);
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            uint64_t group = 0;
            std::memcpy(&group, k + i, V::kPixels);
            if (group == 0 || group == kAllFull) {
                V::Store(d + i, V::And(V::Load(group == 0 ? a + i : b + i), ColorMask()));
                continue;
            }
            // Every byte 0 or 255: each is its top bit times 255.
            if (((group >> 7) & (kAllFull / 255)) * 255 == group) {
                const T pick = V::CmpEq32(V::LoadMap(k + i), V::Set1x32(255));
                V::Store(d + i, V::And(Select(pick, V::Load(b + i), V::Load(a + i)), ColorMask()));
                continue;
            }
            const T w = V::LoadMap16(k + i);
            const T inv = V::Sub16(V::Sub16(c255, w), V::CmpEq16(w, V::Zero()));
            const T wb = V::Sub16(w, V::CmpEq16(w, c255));
            V::Store(d + i, ComposeLanes(V::Load(a + i), V::Load(b + i), inv, wb));
        }
        kScalarKernels.ComposeMap(d + i, a + i, b + i, k + i, n - i);
    }

    static void ComposeAlpha(uint32_t* d, const uint32_t* a, const uint32_t* b, size_t n,
                             uint32_t w) {
        const T wv = V::Set1x16(static_cast<uint16_t>(w));
        const T inv = V::Set1x16(static_cast<uint16_t>(255 - w));
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T av = V::Load(a + i);
            const T bv = V::Load(b + i);
            const T r = ComposeLanes(av, bv, inv, wv);
            V::Store(d + i, Select(SameColor(av, bv), V::And(av, ColorMask()), r));
        }
        kScalarKernels.ComposeAlpha(d + i, a + i, b + i, n - i, w);
    }

    // The map value in the three colour bytes of each pixel.
    static T GreyOfMap(const uint8_t* k) {
        const T k32 = V::LoadMap(k);
        return V::Or(k32, V::Or(V::Slli32(k32, 8), V::Slli32(k32, 16)));
    }

    static void LightenMap(uint32_t* d, const uint8_t* k, size_t n) {
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::And(V::AddsU8(V::Load(d + i), GreyOfMap(k + i)), ColorMask()));
        kScalarKernels.LightenMap(d + i, k + i, n - i);
    }

    static void DarkenMap(uint32_t* d, const uint8_t* k, size_t n) {
        size_t i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::And(V::SubsU8(V::Load(d + i), GreyOfMap(k + i)), ColorMask()));
        kScalarKernels.DarkenMap(d + i, k + i, n - i);
    }

    static constexpr TRowKernels kTable = {
        Fill,     FillAlpha, FillAdd,     FillSub,      Copy,       CopyKey,   Alpha,
        AlphaKey, AlphaMap,  AlphaMasked, Add,          AddKey,     AddMasked, ColorMaskRow,
        Blend,    BlendKey,  ComposeMap,  ComposeAlpha, LightenMap, DarkenMap,
    };
};
