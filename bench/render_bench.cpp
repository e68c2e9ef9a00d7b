// The hot drawing operations on whole 32-bit frames at 1280 x 720 and 800 x 600, each in a family
// with two comparison points: pixman's nearest equivalent (which divides by 255, so its results
// differ slightly; this is about speed), and a plain read-modify-write loop over the same memory
// (the bandwidth ceiling of the operation). Then decoding a 1280 x 720 two-layer layered image
// against libpng decoding a PNG of the same picture.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "pictures.h"
#include "render/brims.h"
#include "render/brimwriter.h"
#include "render/dibx.h"
#include "render/pngcodec.h"

namespace {

using kiso::TDIBX;
using kiso::TRect;

using kiso::bench::Paint;

// Fills an 8-bit map where rng() % 4 picks each pixel: 0 gives 0, 1 gives 255, and 2 or 3 take the
// low byte of a further draw. About a quarter of the pixels are clear, a quarter are full, and
// half fall in between.
void PaintMap(TDIBX& map, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < map.Height(); ++y) {
        uint8_t* row = map.LockPixels(0, y);
        for (int x = 0; x < map.Width(); ++x) {
            const uint32_t r = rng() % 4;
            row[x] = static_cast<uint8_t>(r == 0 ? 0 : r == 1 ? 255 : rng());
        }
    }
}

// pixman images over buffers of their own, filled like the surfaces.
struct PixmanImage {
    // pixman_image_create_bits draws straight into this buffer rather than copying it, so the
    // vector must outlive image. The destructor body unrefs image before the members are
    // destroyed.
    std::vector<uint32_t> pixels;
    pixman_image_t* image = nullptr;
    PixmanImage(int w, int h, pixman_format_code_t format, uint32_t seed) {
        const int bpp = PIXMAN_FORMAT_BPP(format);
        // Bytes per row rounded up to a multiple of 4, as pixman requires. For example, 1280
        // pixels at 32 bpp give 5120 bytes, and an a8 row of 801 pixels gives (801 + 3) / 4 * 4 =
        // 804.
        const int stride = (w * bpp / 8 + 3) / 4 * 4;
        // The buffer is counted in 32-bit words, so each row takes stride / 4 of them (a 1280-wide
        // a8 row is 320 words).
        pixels.resize(static_cast<size_t>(stride / 4) * static_cast<size_t>(h));
        std::mt19937 rng(seed);
        // Random words fill every byte, including the unused top byte of x8r8g8b8 images, which
        // pixman ignores.
        for (auto& p : pixels)
            p = rng();
        image = pixman_image_create_bits(format, w, h, pixels.data(), stride);
    }
    ~PixmanImage() { pixman_image_unref(image); }
};

// pixman colours use 16-bit channels, so an alpha of 0x8000 is about half, matching the 128 passed
// to the kiso calls. The caller owns the returned image and unrefs it.
pixman_image_t* Solid(uint16_t alpha) {
    const pixman_color_t color{0x4000, 0x8000, 0xC000, alpha};
    return pixman_image_create_solid_fill(&color);
}

struct Frame {
    int w, h;
};

// One family per operation and size: kiso, pixman, and the plain loop.
#define RENDER_BENCH(Family, Kiso, Pixman, Loop)                                       \
    BENCHMARK_CAPTURE(Kiso, kiso, 1280, 720)->Name(#Family "1280x720_kiso");           \
    BENCHMARK_CAPTURE(Pixman, p, 1280, 720)->Name(#Family "1280x720_baseline_pixman"); \
    BENCHMARK_CAPTURE(Loop, l, 1280, 720)->Name(#Family "1280x720_baseline_rmw_loop"); \
    BENCHMARK_CAPTURE(Kiso, kiso, 800, 600)->Name(#Family "800x600_kiso");             \
    BENCHMARK_CAPTURE(Pixman, p, 800, 600)->Name(#Family "800x600_baseline_pixman");   \
    BENCHMARK_CAPTURE(Loop, l, 800, 600)->Name(#Family "800x600_baseline_rmw_loop")

// Counts each pixel of the frame as an item, so results read as pixels per second: 921,600 per
// iteration at 1280 x 720.
void SetPixels(benchmark::State& state, int w, int h) {
    state.SetItemsProcessed(state.iterations() * w * h);
}

// The read-modify-write ceiling: read source and destination, write the destination.
void BlendLoop(benchmark::State& state, int w, int h) {
    // Halving each byte and masking with 0x7F7F7F clears the bit shifted in from the neighbouring
    // byte, so every byte sums to at most 0x7F + 0x7F = 0xFE and never carries into the next. This
    // gives one read of each buffer and one write, with no arithmetic cost worth timing.
    std::vector<uint32_t> d(static_cast<size_t>(w * h), 0x123456), s(d.size(), 0x654321);
    for (auto _ : state) {
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = ((d[i] >> 1) & 0x7F7F7F) + ((s[i] >> 1) & 0x7F7F7F);
        // Without this the compiler could drop stores to a buffer that is never read.
        benchmark::DoNotOptimize(d.data());
    }
    SetPixels(state, w, h);
}

// The same blend plus a third stream of one byte per pixel, matching the 8-bit map DrawAlphaMap
// reads. The XOR only makes that read count.
void MaskLoop(benchmark::State& state, int w, int h) {
    std::vector<uint32_t> d(static_cast<size_t>(w * h), 0x123456), s(d.size(), 0x654321);
    std::vector<uint8_t> k(d.size(), 0x80);
    for (auto _ : state) {
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = (((d[i] >> 1) & 0x7F7F7F) + ((s[i] >> 1) & 0x7F7F7F)) ^ k[i];
        benchmark::DoNotOptimize(d.data());
    }
    SetPixels(state, w, h);
}

// Only the destination is read and written, as in a solid fill. The constant is the colour
// KisoFillRectAlpha uses.
void FillLoop(benchmark::State& state, int w, int h) {
    std::vector<uint32_t> d(static_cast<size_t>(w * h), 0x123456);
    for (auto _ : state) {
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = ((d[i] >> 1) & 0x7F7F7F) + 0x204060;
        benchmark::DoNotOptimize(d.data());
    }
    SetPixels(state, w, h);
}

// Blends the whole source over the whole destination at a constant 128. Different seeds keep the
// two pictures from being identical.
void KisoDrawAlpha(benchmark::State& state, int w, int h) {
    TDIBX d(w, h, 32), s(w, h, 32);
    Paint(d, 1);
    Paint(s, 2);
    for (auto _ : state)
        d.DrawAlpha(0, 0, s, {0, 0, w, h}, false, false, false, 128);
    SetPixels(state, w, h);
}

// With an x8r8g8b8 source, pixman treats every pixel as opaque, so the solid half-alpha mask alone
// sets the blend strength, as the 128 does for kiso.
void PixmanOverSolidMask(benchmark::State& state, int w, int h) {
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1), s(w, h, PIXMAN_x8r8g8b8, 2);
    // Created once outside the loop so its setup is not timed.
    pixman_image_t* mask = Solid(0x8000);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, s.image, mask, d.image, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(mask);
    SetPixels(state, w, h);
}

void KisoDrawAlphaMap(benchmark::State& state, int w, int h) {
    TDIBX d(w, h, 32), s(w, h, 32), map(w, h, 8);
    Paint(d, 1);
    Paint(s, 2);
    PaintMap(map, 3);
    for (auto _ : state)
        d.DrawAlphaMap(0, 0, s, {0, 0, w, h}, false, false, map);
    SetPixels(state, w, h);
}

// This a8 mask is filled with random bytes by PixmanImage, not with PaintMap's mix of 0, 255 and
// partial values.
void PixmanOverA8Mask(benchmark::State& state, int w, int h) {
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1), s(w, h, PIXMAN_x8r8g8b8, 2), m(w, h, PIXMAN_a8, 3);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, s.image, m.image, d.image, 0, 0, 0, 0, 0, 0, w, h);
    SetPixels(state, w, h);
}

void KisoDrawAdd(benchmark::State& state, int w, int h) {
    TDIBX d(w, h, 32), s(w, h, 32);
    Paint(d, 1);
    Paint(s, 2);
    for (auto _ : state)
        d.DrawAdd(0, 0, s, {0, 0, w, h}, false, false, 200);
    SetPixels(state, w, h);
}

// Without a mask, pixman adds the source at full strength, whereas the kiso call passes 200.
void PixmanAdd(benchmark::State& state, int w, int h) {
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1), s(w, h, PIXMAN_x8r8g8b8, 2);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_ADD, s.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, w, h);
    SetPixels(state, w, h);
}

void KisoFillRectAlpha(benchmark::State& state, int w, int h) {
    TDIBX d(w, h, 32);
    Paint(d, 1);
    for (auto _ : state)
        d.FillRectAlpha({0, 0, w, h}, 0x204060, 128);
    SetPixels(state, w, h);
}

// The solid colour is 0x4000/0x8000/0xC000, not 0x204060. Only the speed is compared.
void PixmanOverSolid(benchmark::State& state, int w, int h) {
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1);
    pixman_image_t* color = Solid(0x8000);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, color, nullptr, d.image, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(color);
    SetPixels(state, w, h);
}

// Stretching a half-size picture to the whole frame.
void KisoStretchDraw(benchmark::State& state, int w, int h) {
    // The source is half size in each direction, so each source pixel covers a 2 x 2 block of the
    // destination.
    TDIBX d(w, h, 32), s(w / 2, h / 2, 32);
    Paint(s, 2);
    for (auto _ : state)
        d.StretchDraw({0, 0, w, h}, s, {0, 0, w / 2, h / 2}, false, false, false, 255);
    SetPixels(state, w, h);
}

void PixmanScaledSrc(benchmark::State& state, int w, int h) {
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1), s(w / 2, h / 2, PIXMAN_x8r8g8b8, 2);
    pixman_transform_t t;
    // A pixman image transform maps destination coordinates to source coordinates, so a scale of
    // 0.5 enlarges the picture twice. The nearest filter keeps it comparable to StretchLoop.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(s.image, &t);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, s.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, w, h);
    SetPixels(state, w, h);
}

void StretchLoop(benchmark::State& state, int w, int h) {
    // w / 2 * h / 2 evaluates as ((w / 2) * h) / 2. At 1280 x 720 that is 640 * 720 / 2 = 230,400,
    // which equals 640 * 360.
    std::vector<uint32_t> d(static_cast<size_t>(w * h)), s(static_cast<size_t>(w / 2 * h / 2), 7);
    for (auto _ : state) {
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = &s[static_cast<size_t>(y / 2 * (w / 2))];
            uint32_t* dst = &d[static_cast<size_t>(y * w)];
            for (int x = 0; x < w; ++x)
                dst[x] = src[(x * 32768) >> 16];
        }
        benchmark::DoNotOptimize(d.data());
    }
    SetPixels(state, w, h);
}

// Angles count 256 to a turn, so 16 * 360 / 256 = 22.5.
constexpr int kAngle = 16;  // 22.5 degrees

void KisoDrawRotate(benchmark::State& state, int w, int h) {
    TDIBX d(w, h, 32), s(w, h, 32);
    Paint(s, 2);
    for (auto _ : state)
        d.DrawRotate(w / 2, h / 2, 256, 256, s, {0, 0, w, h}, w / 2, h / 2, kAngle, false, false,
                     false, 255);
    SetPixels(state, w, h);
}

void PixmanRotate(benchmark::State& state, int w, int h) {
    // The source alpha is forced to 0xFF so the rotated picture fully covers the destination
    // wherever it lands under OVER.
    PixmanImage d(w, h, PIXMAN_x8r8g8b8, 1), s(w, h, PIXMAN_a8r8g8b8, 2);
    for (auto& p : s.pixels)
        p |= 0xFF000000u;
    // 16 * 2π / 256 = π / 8 radians.
    const double theta = kAngle * 2 * std::numbers::pi / 256;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // Each pixman_transform_translate or _rotate call is applied after the transform built so far.
    // The chain moves the frame centre to the origin, turns it, and moves it back, so the picture
    // turns about its centre. The angle is negated because the transform maps destination pixels
    // back to the source.
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-w / 2),
                               pixman_int_to_fixed(-h / 2));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(-theta)),
                            pixman_double_to_fixed(std::sin(-theta)));
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(w / 2), pixman_int_to_fixed(h / 2));
    pixman_image_set_transform(s.image, &t);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, s.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, w, h);
    SetPixels(state, w, h);
}

void RotateLoop(benchmark::State& state, int w, int h) {
    std::vector<uint32_t> d(static_cast<size_t>(w * h)), s(d.size(), 7);
    const double theta = kAngle * 2 * std::numbers::pi / 256;
    // Cosine and sine in 16.16 fixed point: cos(π/8) ≈ 0.924 gives 60547, and sin(π/8) ≈ 0.383
    // gives 25080.
    const auto c = static_cast<int64_t>(std::cos(theta) * 65536),
               sn = static_cast<int64_t>(std::sin(theta) * 65536);
    for (auto _ : state) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Each destination pixel finds its source by the inverse rotation about the
                // centre. At x = w / 2 and y = h / 2 the offsets vanish, so su = w / 2 and sv = h
                // / 2.
                const int64_t u = (int64_t{w / 2} << 16) + (x - w / 2) * c + (y - h / 2) * sn;
                const int64_t v = (int64_t{h / 2} << 16) - (x - w / 2) * sn + (y - h / 2) * c;
                const int64_t su = u >> 16, sv = v >> 16;
                // Destination pixels that map outside the source are left unchanged.
                if (su >= 0 && sv >= 0 && su < w && sv < h)
                    d[static_cast<size_t>(y * w + x)] = s[static_cast<size_t>(sv * w + su)];
            }
        }
        benchmark::DoNotOptimize(d.data());
    }
    SetPixels(state, w, h);
}

// Each line registers six benchmarks: kiso, pixman and the plain loop at each of the two sizes.
// DrawAdd reuses BlendLoop as its ceiling.
RENDER_BENCH(DrawAlpha, KisoDrawAlpha, PixmanOverSolidMask, BlendLoop);
RENDER_BENCH(DrawAlphaMap, KisoDrawAlphaMap, PixmanOverA8Mask, MaskLoop);
RENDER_BENCH(DrawAdd, KisoDrawAdd, PixmanAdd, BlendLoop);
RENDER_BENCH(FillRectAlpha, KisoFillRectAlpha, PixmanOverSolid, FillLoop);
RENDER_BENCH(StretchDraw, KisoStretchDraw, PixmanScaledSrc, StretchLoop);
RENDER_BENCH(DrawRotate, KisoDrawRotate, PixmanRotate, RotateLoop);

// A 1280 x 720 frame of two 32-bit layers, the second blended through its alpha picture; as PNG
// files: each layer (the second with its alpha), which hold the same pixels as the layered file,
// and the composed frame.
struct TwoLayerImage {
    // The layered file as WriteBrim writes it. layer_pngs hold each layer as a PNG, and png holds
    // the frame that decoding the layered file yields.
    std::string brm;
    std::string layer_pngs[2];
    std::string png;
    TwoLayerImage() {
        constexpr int w = 1280, h = 720;
        kiso::TBrimFrameList list;
        auto frame = std::make_unique<kiso::TBrimFrame>();
        frame->picture = std::make_unique<TDIBX>(w, h, 32);
        for (int i = 0; i < 2; ++i) {
            auto layer = std::make_unique<kiso::TBrimLayer>();
            layer->picture = std::make_unique<TDIBX>(w, h, 32);
            Paint(*layer->picture, static_cast<uint32_t>(i + 5));
            // Only the second layer gets an alpha picture. At w = 1280, columns below 426 are 0,
            // columns from 426 to 852 take the low byte of x (a ramp that wraps every 256 pixels),
            // and the rest are 255.
            if (i == 1) {
                layer->alpha_channel = true;
                layer->alpha = std::make_unique<TDIBX>(w, h, 8);
                for (int y = 0; y < h; ++y) {
                    uint8_t* row = layer->alpha->LockPixels(0, y);
                    for (int x = 0; x < w; ++x)
                        row[x] = static_cast<uint8_t>(x < w / 3       ? 0
                                                      : x < 2 * w / 3 ? x & 0xFF
                                                                      : 255);
                }
            }
            // The first layer has no alpha picture, so Rgba gives every pixel an alpha of 255.
            layer_pngs[i] = kiso::EncodePng(Rgba(*layer->picture, layer->alpha.get()));
            frame->layers.push_back(std::move(layer));
        }
        list.AddFrame(std::move(frame));
        brm = kiso::WriteBrim(list);
        // Decodes the file just written, so the composed PNG holds the pixels the loader produces
        // from the same bytes DecodeBrim times.
        kiso::TBrimFrameList decoded;
        decoded.LoadFromBytes({reinterpret_cast<const uint8_t*>(brm.data()), brm.size()}, {},
                              "bench.brm");
        png = kiso::EncodePng(Rgba(*decoded.Frame(0).picture, nullptr));
    }

    // Packs each pixel with its alpha in the top byte. Since << binds tighter than |, the alpha
    // (or 255 when there is no alpha picture) is shifted by 24 before the OR. The has-alpha flag
    // is set only when an alpha picture is given.
    static kiso::TRgbaImage Rgba(const TDIBX& picture, const TDIBX* alpha) {
        kiso::TRgbaImage image{picture.Width(), picture.Height(), {}, alpha != nullptr};
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x)
                image.pixels.push_back(picture.GetPixel(x, y) |
                                       (alpha ? alpha->GetPixel(x, y) : 255) << 24);
        }
        return image;
    }
};

const TwoLayerImage& Image() {
    // The function-local static is built once, on the first call, and shared by all three decode
    // benchmarks.
    static const TwoLayerImage image;
    return image;
}

void DecodeBrim(benchmark::State& state) {
    const std::string& brm = Image().brm;
    for (auto _ : state) {
        // A fresh list on each pass means every iteration decodes from scratch.
        kiso::TBrimFrameList list(0, 32);
        list.LoadFromBytes({reinterpret_cast<const uint8_t*>(brm.data()), brm.size()}, {},
                           "bench.brm");
        benchmark::DoNotOptimize(list.Count());
    }
    // The file size, for comparison with the PNG sizes.
    state.counters["bytes"] = static_cast<double>(brm.size());
}

void DecodePngLayers(benchmark::State& state) {
    for (auto _ : state) {
        // Both layer PNGs are decoded on each pass, matching the two layers held in the layered
        // file.
        for (const std::string& png : Image().layer_pngs) {
            auto image =
                kiso::DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
            benchmark::DoNotOptimize(image->pixels.data());
        }
    }
}

void DecodePngSamePixels(benchmark::State& state) {
    const std::string& png = Image().png;
    for (auto _ : state) {
        auto image = kiso::DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}

// The names put the three decoders in one family, with the libpng runs marked as baselines, as
// RENDER_BENCH does.
BENCHMARK(DecodeBrim)->Name("BrimDecode1280x720_two_layers")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePngLayers)
    ->Name("BrimDecode1280x720_baseline_libpng_layers")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePngSamePixels)
    ->Name("BrimDecode1280x720_baseline_libpng_composed")
    ->Unit(benchmark::kMillisecond);

}  // namespace
