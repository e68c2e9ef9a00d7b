/*
 * Applies one row-wide pixel operation to n pixels: source spans, solid fills, colour masks,
 * two-source compositions and grey maps. 32-bit formats go to the function table from Kernels().
 * Every other depth goes through a per-pixel path that loads each pixel by its byte count, splits
 * it into channels with TChannels, blends with the blend helpers and stores it back.
 * SpanForAlphaRange turns an alpha, an additive amount, a mask flag and a key pixel into the
 * TSpanParams that ApplySpan consumes. SpanOpDefined and FillOpDefined report which operations
 * each depth supports. Every entry point does nothing when n <= 0.
 */
#include "render/spans.h"

#include <algorithm>
#include <cstring>

#include "render/blendmath.h"
#include "render/rowkernels.h"

namespace kiso {
namespace {

// Channel layout of a format for the per-pixel path; 8-bit indices are one channel.
struct TChannels {
    // Paletted formats treat the whole index as one channel with mask 0xFF; the green and blue
    // masks are zero.
    uint32_t rmask, gmask, bmask;
    int rshift, gshift, bshift;
    int bytes;
    uint32_t colour_bits;

    explicit TChannels(const TPixelFormat& f)
        : rmask(f.IsPaletted() ? 0xFF : f.red_mask),
          gmask(f.IsPaletted() ? 0 : f.green_mask),
          bmask(f.IsPaletted() ? 0 : f.blue_mask),
          rshift(MaskShift(rmask)),
          gshift(MaskShift(gmask)),
          bshift(MaskShift(bmask)),
          bytes(f.BytesPerPixel()),
          colour_bits(f.ColorBits()) {}

    // Runs fn on each channel of d and s in turn; fn also receives that channel's maximum value.
    template <class Fn>
    uint32_t Each(uint32_t d, uint32_t s, Fn fn) const {
        return blend::PerChannel(d, s, rmask, gmask, bmask, rshift, gshift, bshift, fn);
    }
    // Only colour bits are compared, so bits outside ColorBits() never stop a pixel from matching
    // the key.
    bool Same(uint32_t a, uint32_t b) const { return ((a ^ b) & colour_bits) == 0; }
    uint32_t Mix(uint32_t d, uint32_t s, uint32_t a) const {
        return Each(d, s,
                    [a](uint32_t dc, uint32_t sc, uint32_t) { return blend::Mix(dc, sc, a); });
    }
    uint32_t Add(uint32_t d, uint32_t s, uint32_t a) const {
        return Each(d, s, [a](uint32_t dc, uint32_t sc, uint32_t max) {
            return blend::AddScaled(dc, sc, a, max);
        });
    }
};

void GenericSpan(const TPixelFormat& f, const TSpanParams& p, uint8_t* dst, const uint8_t* src,
                 const uint8_t* map, int n) {
    const TChannels ch(f);
    const int b = ch.bytes;
    // An unkeyed copy is one memcpy of n * b bytes, so dst and src must not overlap.
    if (p.op == TSpanOp::Copy && !p.use_key) {
        std::memcpy(dst, src, static_cast<size_t>(n) * static_cast<size_t>(b));
        return;
    }
    for (int i = 0; i < n; ++i, dst += b, src += b) {
        const uint32_t s = LoadPixel(src, b);
        // Keyed source pixels leave the destination pixel untouched.
        if (p.use_key && ch.Same(s, p.key)) continue;
        const uint32_t d = LoadPixel(dst, b);
        // With no map, k is 0, so the map-driven ops skip every pixel.
        const uint32_t k = map ? map[i] : 0;
        uint32_t r;
        switch (p.op) {
            case TSpanOp::Copy:
                r = s;
                break;
            case TSpanOp::Alpha:
                // Alpha differs from Blend only here: a destination pixel whose colour already
                // equals the source is left alone.
                if (ch.Same(s, d)) continue;
                r = ch.Mix(d, s, p.alpha);
                break;
            case TSpanOp::Blend:
                r = ch.Mix(d, s, p.alpha);
                break;
            case TSpanOp::AlphaMap:
                if (k == 0) continue;
                // A weight of 255 copies the source exactly and 0 skips the pixel; anything
                // between is mixed.
                r = k == 255 ? s : ch.Mix(d, s, k);
                break;
            case TSpanOp::AlphaMasked:
                if (k == 0) continue;
                // MaskedWeight combines the span alpha with the pixel's map byte.
                r = ch.Mix(d, s, blend::MaskedWeight(p.alpha, k));
                break;
            case TSpanOp::Add:
                r = ch.Add(d, s, p.alpha);
                break;
            case TSpanOp::AddMasked:
                if (k == 0) continue;
                r = ch.Add(d, s, blend::MaskedWeight(p.alpha, k));
                break;
            // Unknown ops leave the pixel unchanged.
            default:
                continue;
        }
        StorePixel(dst, b, r);
    }
}

// Keyed kernels are used only when use_key is set; the map-driven ops never take a key.
void KernelSpan(const TSpanParams& p, uint32_t* d, const uint32_t* s, const uint8_t* k, size_t n) {
    const TRowKernels& kern = Kernels();
    switch (p.op) {
        case TSpanOp::Copy:
            return p.use_key ? kern.CopyKey(d, s, n, p.key) : kern.Copy(d, s, n);
        case TSpanOp::Alpha:
            return p.use_key ? kern.AlphaKey(d, s, n, p.alpha, p.key)
                             : kern.Alpha(d, s, n, p.alpha);
        case TSpanOp::Blend:
            return p.use_key ? kern.BlendKey(d, s, n, p.alpha, p.key)
                             : kern.Blend(d, s, n, p.alpha);
        case TSpanOp::AlphaMap:
            return kern.AlphaMap(d, s, k, n);
        case TSpanOp::AlphaMasked:
            return kern.AlphaMasked(d, s, k, n, p.alpha);
        case TSpanOp::Add:
            return p.use_key ? kern.AddKey(d, s, n, p.alpha, p.key) : kern.Add(d, s, n, p.alpha);
        case TSpanOp::AddMasked:
            return kern.AddMasked(d, s, k, n, p.alpha);
    }
}

}  // namespace

bool SpanOpDefined(const TPixelFormat& f, TSpanOp op) {
    // 15 bits and up support every op, 8-bit formats support only Copy and Add, and anything else
    // supports none.
    if (f.bits >= 15) return true;
    return f.bits == 8 && (op == TSpanOp::Copy || op == TSpanOp::Add);
}

bool FillOpDefined(const TPixelFormat& f, TFillOp op) {
    if (f.bits >= 15) return true;
    // 8-bit formats support every fill except Alpha.
    return f.bits == 8 && op != TFillOp::Alpha;
}

// Worked cases: an alpha of 0 returns false. Unmasked, 128 gives Blend 128 and 255 gives Copy. 300
// with an additive of 64 gives Add 64, while an additive of 0 returns false. Masked with 255 gives
// AlphaMasked 255.
bool SpanForAlphaRange(int alpha, uint32_t additive, bool masked, int32_t key_pixel,
                       TSpanParams& p) {
    if (alpha <= 0) return false;
    if (alpha >= 256) {
        if (additive == 0) return false;
        p.op = masked ? TSpanOp::AddMasked : TSpanOp::Add;
        p.alpha = additive;
    } else if (masked) {
        p.op = TSpanOp::AlphaMasked;
        p.alpha = static_cast<uint32_t>(std::min(alpha, 255));
    } else {
        p.op = alpha >= 255 ? TSpanOp::Copy : TSpanOp::Blend;
        p.alpha = static_cast<uint32_t>(alpha);
    }
    // A key_pixel of -1 means no key, and masked spans never use a key. The key is stored in every
    // case, so -1 becomes 0xFFFFFFFF.
    p.use_key = !masked && key_pixel != -1;
    p.key = static_cast<uint32_t>(key_pixel);
    return true;
}

void ApplySpan(const TPixelFormat& f, const TSpanParams& p, uint8_t* dst, const uint8_t* src,
               const uint8_t* map, int n) {
    if (n <= 0) return;
    if (f.bits == 32) {
        // The byte buffers are reinterpreted as uint32_t rows for the kernels.
        KernelSpan(p, reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), map,
                   static_cast<size_t>(n));
    } else {
        GenericSpan(f, p, dst, src, map, n);
    }
}

void ApplyFill(const TPixelFormat& f, TFillOp op, uint32_t color, uint32_t alpha, uint8_t* dst,
               int n) {
    if (n <= 0) return;
    // Every listed fill op returns from inside the switch, so only an op outside those cases
    // reaches the per-pixel loop below.
    if (f.bits == 32) {
        auto* d = reinterpret_cast<uint32_t*>(dst);
        const auto count = static_cast<size_t>(n);
        const TRowKernels& kern = Kernels();
        switch (op) {
            case TFillOp::Fill:
                return kern.Fill(d, count, color);
            case TFillOp::Alpha:
                return kern.FillAlpha(d, count, color, alpha);
            case TFillOp::Add:
                return kern.FillAdd(d, count, color);
            case TFillOp::Sub:
                return kern.FillSub(d, count, color);
        }
    }
    const TChannels ch(f);
    const int b = ch.bytes;
    // The fill colour is cut to the format's colour bits before use.
    const uint32_t c = color & ch.colour_bits;
    for (int i = 0; i < n; ++i, dst += b) {
        const uint32_t d = LoadPixel(dst, b);
        uint32_t r;
        switch (op) {
            case TFillOp::Fill:
                r = c;
                break;
            case TFillOp::Alpha:
                if (ch.Same(d, c)) continue;
                r = ch.Mix(d, c, alpha);
                break;
            case TFillOp::Add:
                r = ch.Each(d, c, [](uint32_t dc, uint32_t sc, uint32_t max) {
                    // Each channel saturates at its maximum; for example, 5-bit channels of 20 +
                    // 20 give 31.
                    return std::min(max, dc + sc);
                });
                break;
            // Sub, and any other op, subtracts per channel with a floor of 0.
            default:
                r = ch.Each(
                    d, c, [](uint32_t dc, uint32_t sc, uint32_t) { return dc > sc ? dc - sc : 0; });
                break;
        }
        StorePixel(dst, b, r);
    }
}

void ApplyColorMask(const TPixelFormat& f, uint32_t color, uint32_t alpha, uint8_t* dst,
                    const uint8_t* map, int n) {
    if (n <= 0) return;
    if (f.bits == 32) {
        Kernels().ColorMask(reinterpret_cast<uint32_t*>(dst), map, static_cast<size_t>(n), color,
                            alpha);
        return;
    }
    const TChannels ch(f);
    const int b = ch.bytes;
    for (int i = 0; i < n; ++i, dst += b) {
        if (map[i] == 0) continue;
        // Map bytes of 0 skip the pixel; any other byte mixes color in with the weight
        // MaskedWeight(alpha, map byte).
        StorePixel(dst, b, ch.Mix(LoadPixel(dst, b), color, blend::MaskedWeight(alpha, map[i])));
    }
}

void ComposeMapSpan(const TPixelFormat& f, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                    const uint8_t* map, int n) {
    if (n <= 0) return;
    if (f.bits == 32) {
        Kernels().ComposeMap(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(a),
                             reinterpret_cast<const uint32_t*>(b), map, static_cast<size_t>(n));
        return;
    }
    // a is first copied into dst unless they are the same buffer, then b is laid over it with map
    // as the per-pixel weight.
    if (dst != a) GenericSpan(f, {TSpanOp::Copy}, dst, a, nullptr, n);
    GenericSpan(f, {TSpanOp::AlphaMap}, dst, b, map, n);
}

void ComposeAlphaSpan(const TPixelFormat& f, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                      uint32_t alpha, int n) {
    if (n <= 0) return;
    if (f.bits == 32) {
        Kernels().ComposeAlpha(reinterpret_cast<uint32_t*>(dst),
                               reinterpret_cast<const uint32_t*>(a),
                               reinterpret_cast<const uint32_t*>(b), static_cast<size_t>(n), alpha);
        return;
    }
    if (dst != a) GenericSpan(f, {TSpanOp::Copy}, dst, a, nullptr, n);
    // This uses Alpha, so pixels of a that already equal b are not remixed.
    GenericSpan(f, {TSpanOp::Alpha, alpha}, dst, b, nullptr, n);
}

void ApplyGreyMap(const TPixelFormat& f, TFillOp op, uint8_t* dst, const uint8_t* map, int n) {
    if (n <= 0) return;
    if (f.bits == 32) {
        const TRowKernels& kern = Kernels();
        (op == TFillOp::Sub ? kern.DarkenMap : kern.LightenMap)(reinterpret_cast<uint32_t*>(dst),
                                                                map, static_cast<size_t>(n));
        return;
    }
    const int b = f.BytesPerPixel();
    // Each map byte becomes a grey colour before conversion: for example, 0x40 * 0x010101 =
    // 0x404040. That grey is then applied as a one-pixel fill with op.
    for (int i = 0; i < n; ++i)
        ApplyFill(f, op, ColorToPixelIn(f, map[i] * 0x010101), 0, dst + i * b, 1);
}

}  // namespace kiso
