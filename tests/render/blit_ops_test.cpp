// The fills and fixed-size blits against the blend formulas, computed here independently: each
// destination pixel is mapped back to its source pixel and combined channel by channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "blend_oracle.h"
#include "render/dibx.h"
#include "surface_helpers.h"

namespace kiso {
namespace {

using test::Channels;
using test::FillRandom;
using test::SamePixels;

// What one destination pixel becomes: d, the source pixel s and the map value k.
using PixelRule = std::function<uint32_t(const Channels&, uint32_t d, uint32_t s, uint32_t k)>;

// Describes where a blit goes: the destination corner (x, y), the source rectangle, and whether to
// mirror it horizontally and vertically.
struct Placement {
    int x, y;
    TRect src;
    bool flip_h, flip_v;
};

// The expected picture: every pixel inside the destination clip whose source point lies in the
// source rectangle, the source and the map takes rule(d, s, k).
std::unique_ptr<TDIBX> Expected(const TDIBX& dest, const TDIBX& src, const TDIBX& map,
                                const Placement& p, const PixelRule& rule) {
    auto out = std::make_unique<TDIBX>();
    // The expected picture starts as a copy of dest, so every pixel the rule never reaches keeps
    // its original value.
    test::CopyPixels(dest, *out);
    const Channels ch{dest.PixelFormat()};
    // Only pixels inside the destination's effective clip can change.
    const TRect clip = dest.EffectiveClip();
    const int w = p.src.Right - p.src.Left, h = p.src.Bottom - p.src.Top;
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        for (int x = clip.Left; x < clip.Right; ++x) {
            // (i, j) is the offset inside the placed w x h block; pixels outside the block are
            // skipped.
            const int i = x - p.x, j = y - p.y;
            if (i < 0 || j < 0 || i >= w || j >= h) continue;
            // Mirroring reads the source rectangle from its far edge. For src {1, 1, 8, 6} with
            // flip_h, i = 0 reads column 7 and i = 6 reads column 1.
            const int sx = p.flip_h ? p.src.Right - 1 - i : p.src.Left + i;
            const int sy = p.flip_v ? p.src.Bottom - 1 - j : p.src.Top + j;
            // Source points outside the smaller of the source and map surfaces are skipped, so a
            // rectangle reaching past the 9 x 7 source draws only the overlap.
            if (sx < 0 || sy < 0 || sx >= std::min(src.Width(), map.Width()) ||
                sy >= std::min(src.Height(), map.Height()))
                continue;
            out->SetPixel(
                x, y, rule(ch, dest.GetPixel(x, y), src.GetPixel(sx, sy), map.GetPixel(sx, sy)));
        }
    }
    return out;
}

// Pairs an operation to run with the pixel rule the expected picture is built from; name labels
// failures.
struct OpCase {
    std::string name;
    std::function<void(TDIBX& dest, const TDIBX& src, const TDIBX& map, const Placement& p)> run;
    PixelRule rule;
    // Draws nothing at all when the source rectangle reaches outside the map.
    bool whole_map_only = false;
};

// key is the source's transparent colour, and color is a destination pixel value drawn by
// DrawColorMask.
std::vector<OpCase> OpCases(uint32_t key, uint32_t color) {
    std::vector<OpCase> cases;
    const auto copy = [](const Channels&, uint32_t, uint32_t s, uint32_t) { return s; };
    cases.push_back({"Draw",
                     [](TDIBX& d, const TDIBX& s, const TDIBX&, const Placement& p) {
                         d.Draw(p.x, p.y, s, p.src, false, p.flip_h, p.flip_v);
                     },
                     copy});
    cases.push_back({"Draw transparent",
                     [](TDIBX& d, const TDIBX& s, const TDIBX&, const Placement& p) {
                         d.Draw(p.x, p.y, s, p.src, true, p.flip_h, p.flip_v);
                     },
                     [key](const Channels& c, uint32_t d, uint32_t s, uint32_t) {
                         // A source pixel matching the key on colour bits leaves the destination
                         // as it was. Same ignores any bits outside the colour masks.
                         return c.Same(s, key) ? d : s;
                     }});
    // The intensities probe both edges of the 0 to 255 range and one value past it.
    for (int a : {0, 1, 128, 254, 255, 300}) {
        const auto n = std::to_string(a);
        cases.push_back({"DrawAlpha " + n,
                         [a](TDIBX& d, const TDIBX& s, const TDIBX&, const Placement& p) {
                             d.DrawAlpha(p.x, p.y, s, p.src, true, p.flip_h, p.flip_v, a);
                         },
                         [a, key](const Channels& c, uint32_t d, uint32_t s, uint32_t) {
                             // Zero intensity or a keyed pixel keeps d. From 255 up, s is copied.
                             // A source already equal to the destination is kept rather than
                             // blended.
                             if (a <= 0 || c.Same(s, key)) return d;
                             if (a >= 255) return s;
                             // For example, d = 0, s = 255 and a = 128 give (127 * 0 + 128 * 255)
                             // >> 8 = 127 per channel.
                             return c.Same(s, d) ? d : c.Mix(d, s, static_cast<uint32_t>(a));
                         }});
        cases.push_back({"DrawAlphaMasked " + n,
                         [a](TDIBX& d, const TDIBX& s, const TDIBX& m, const Placement& p) {
                             d.DrawAlphaMasked(p.x, p.y, s, p.src, p.flip_h, p.flip_v, m, a);
                         },
                         [a](const Channels& c, uint32_t d, uint32_t s, uint32_t k) {
                             // The map value k scales the intensity, which is first capped at 255.
                             // With a = 300 and k = 128, the weight is (255 * 128) >> 8 = 127.
                             // There is no key test here; only k = 0 leaves d.
                             if (a <= 0 || k == 0) return d;
                             const uint32_t aa = static_cast<uint32_t>(std::min(a, 255));
                             return c.Mix(d, s, (aa * k) >> 8);
                         }});
        cases.push_back({"DrawAdd " + n,
                         [a](TDIBX& d, const TDIBX& s, const TDIBX&, const Placement& p) {
                             d.DrawAdd(p.x, p.y, s, p.src, p.flip_h, p.flip_v, a);
                         },
                         [a, key](const Channels& c, uint32_t d, uint32_t s, uint32_t) {
                             // Each channel adds (a * s) >> 8 and is then clamped to its maximum.
                             // The intensity is not capped, so a = 300 on a 255 channel adds 298
                             // before clamping.
                             if (a <= 0 || c.Same(s, key)) return d;
                             return c.Add(d, s, static_cast<uint32_t>(a));
                         }});
        cases.push_back({"DrawAddMasked " + n,
                         [a](TDIBX& d, const TDIBX& s, const TDIBX& m, const Placement& p) {
                             d.DrawAddMasked(p.x, p.y, s, p.src, p.flip_h, p.flip_v, m, a);
                         },
                         [a](const Channels& c, uint32_t d, uint32_t s, uint32_t k) {
                             if (a <= 0 || k == 0) return d;
                             // The masked add scales a by k without a cap: a = 300 and k = 255
                             // give (300 * 255) >> 8 = 298 as the add intensity.
                             return c.Add(d, s, (static_cast<uint32_t>(a) * k) >> 8);
                         }});
        // Draws the fixed colour through the map, so src is unused. Marked whole_map_only: when
        // p.src leaves the 9 x 7 map, the destination must stay untouched.
        cases.push_back({"DrawColorMask " + n,
                         [a, color](TDIBX& d, const TDIBX&, const TDIBX& m, const Placement& p) {
                             d.DrawColorMask(p.x, p.y, m, p.src, p.flip_h, p.flip_v, color, a);
                         },
                         [a, color](const Channels& c, uint32_t d, uint32_t, uint32_t k) {
                             if (a <= 0 || k == 0) return d;
                             const uint32_t aa = static_cast<uint32_t>(std::min(a, 255));
                             return c.Mix(d, color, (aa * k) >> 8);
                         },
                         true});
    }
    cases.push_back({"DrawAlphaMap",
                     [](TDIBX& d, const TDIBX& s, const TDIBX& m, const Placement& p) {
                         d.DrawAlphaMap(p.x, p.y, s, p.src, p.flip_h, p.flip_v, m);
                     },
                     [](const Channels& c, uint32_t d, uint32_t s, uint32_t k) {
                         if (k == 0) return d;
                         // k = 255 copies s exactly, because Mix would give (0 * d + 255 * 255) >>
                         // 8 = 254. Values between 0 and 255 mix with weight k.
                         return k == 255 ? s : c.Mix(d, s, k);
                     }});
    return cases;
}

// The parameter is the bit depth of the source and destination.
class BlitOpsTest : public ::testing::TestWithParam<int> {};

TEST_P(BlitOpsTest, MatchTheFormulasWithClippingAndFlips) {
    const int bits = GetParam();
    // Seeding with the depth makes each depth's random pictures reproducible.
    std::mt19937 rng(bits);
    // Source and map share one 9 x 7 size, and the map is 8-bit, so k ranges from 0 to 255. The 13
    // x 10 destination lets some placements fit whole while others cross its edges.
    TDIBX src(9, 7, bits), map(9, 7, 8), dest(13, 10, bits);
    FillRandom(src, rng);
    FillRandom(dest, rng);
    for (int y = 0; y < map.Height(); ++y) {
        for (int x = 0; x < map.Width(); ++x) {
            const uint32_t r = rng() % 4;
            // One value in four is 0, one in four is 255, and half are random. This hits the hole,
            // full and blended paths.
            map.SetPixel(x, y, r == 0 ? 0 : r == 1 ? 255 : rng() % 256);
        }
    }
    // Some source pixels equal the destination below them and some are the key.
    const uint32_t key = src.GetPixel(1, 1);
    // The key comes from (1, 1) and is repeated at (4, 2), so keyed pixels lie inside every source
    // rectangle used below.
    src.SetTransparentColor(static_cast<int32_t>(key));
    src.SetPixel(4, 2, key);
    // Column 3's top rows copy the destination's pixels at the same points. Under the (0, 0)
    // unflipped placement they land on identical pixels, which exercises the Same(s, d) branch.
    for (int y = 0; y < 3; ++y)
        src.SetPixel(3, y, dest.GetPixel(3, y));
    const uint32_t color = dest.ColorToPixel(0x00336699);

    // The placements are: plain; negative corners clipped at the top or left, with a flip;
    // placements running off the right and bottom with both flips; and a source rectangle from
    // -2..11 by -1..9, larger than the source.
    const std::vector<Placement> placements = {
        {0, 0, {0, 0, 9, 7}, false, false},   {-3, -2, {1, 1, 8, 6}, true, false},
        {-3, 4, {0, 0, 9, 7}, false, true},   {8, 6, {2, 1, 9, 7}, true, true},
        {2, 1, {-2, -1, 11, 9}, true, false},  // reaches outside the source
    };
    const std::vector<TRect> clips = {{}, {1, 2, 9, 8}};
    for (const OpCase& op : OpCases(key, color)) {
        for (const Placement& p : placements) {
            for (const TRect& clip : clips) {
                TDIBX d;
                // Each run draws on a fresh copy, so no case sees another case's drawing.
                test::CopyPixels(dest, d);
                d.SetClipRect(clip);
                // For whole_map_only operations, a source rectangle not inside {0, 0, 9, 7} must
                // change nothing. The expected picture then uses a rule that returns d.
                const bool nothing = op.whole_map_only && !Contains(TRect{0, 0, 9, 7}, p.src);
                const auto expected =
                    Expected(d, src, map, p,
                             nothing ? PixelRule([](const Channels&, uint32_t d, uint32_t,
                                                    uint32_t) { return d; })
                                     : op.rule);
                op.run(d, src, map, p);
                std::string where;
                // SamePixels writes the first mismatch into where, and the message names the case
                // that produced it.
                EXPECT_TRUE(SamePixels(d, *expected, &where))
                    << op.name << " at " << p.x << "," << p.y << " flips " << p.flip_h << p.flip_v
                    << " clip " << clip.Right << ": " << where;
            }
        }
    }
}

// Each blit case runs at 32, 16, 15 and 24 bits; Channels reads every channel from the format's
// masks.
INSTANTIATE_TEST_SUITE_P(Depths, BlitOpsTest, ::testing::Values(32, 16, 15, 24));

// Fills are checked at 32 and 16 bits with a rectangle that sticks out of both the surface and the
// clip.
TEST(FillOpsTest, MatchTheFormulas) {
    for (int bits : {32, 16}) {
        std::mt19937 rng(bits);
        TDIBX base(8, 6, bits);
        FillRandom(base, rng);
        const uint32_t c = base.ColorToPixel(0x00804020);
        // (3, 3) lies inside the filled area {1, 1, 6, 5}, so FillRectAlpha's keep-if-same branch
        // is reached.
        base.SetPixel(3, 3, c);  // already the fill colour
        const Channels ch{base.PixelFormat()};
        struct Case {
            std::string name;
            std::function<void(TDIBX&, const TRect&)> run;
            std::function<uint32_t(uint32_t)> rule;
        };
        const std::vector<Case> cases = {
            {"FillRect", [&](TDIBX& s, const TRect& r) { s.FillRect(r, c); },
             [&](uint32_t) { return c; }},
            {"FillRectAlpha 128", [&](TDIBX& s, const TRect& r) { s.FillRectAlpha(r, c, 128); },
             [&](uint32_t d) { return ch.Same(d, c) ? d : ch.Mix(d, c, 128); }},
            {"FillRectAlpha 255", [&](TDIBX& s, const TRect& r) { s.FillRectAlpha(r, c, 255); },
             [&](uint32_t) { return c; }},
            {"FillRectAlpha 0", [&](TDIBX& s, const TRect& r) { s.FillRectAlpha(r, c, 0); },
             [&](uint32_t d) { return d; }},
            {"FillRectAdd", [&](TDIBX& s, const TRect& r) { s.FillRectAdd(r, c); },
             [&](uint32_t d) {
                 // Adds the whole colour per channel with saturation, with no intensity scaling.
                 return ch.Each(
                     d, c, [](uint32_t a, uint32_t b, uint32_t m) { return std::min(m, a + b); });
             }},
            {"FillRectSub", [&](TDIBX& s, const TRect& r) { s.FillRectSub(r, c); },
             [&](uint32_t d) {
                 // Subtracts per channel and stops at 0 instead of wrapping.
                 return ch.Each(d, c,
                                [](uint32_t a, uint32_t b, uint32_t) { return a > b ? a - b : 0; });
             }},
        };
        // r runs past the left and bottom edges of the 8 x 6 surface. Intersected with clip, it
        // leaves {1, 1, 6, 5}: x from 1 to 5 and y from 1 to 4.
        const TRect r{-2, 1, 6, 9};
        const TRect clip{1, 0, 8, 5};
        for (const Case& cs : cases) {
            TDIBX s;
            test::CopyPixels(base, s);
            s.SetClipRect(clip);
            cs.run(s, r);
            for (int y = 0; y < s.Height(); ++y) {
                for (int x = 0; x < s.Width(); ++x) {
                    // The intersection already lies inside the surface, so every pixel outside it
                    // must equal base.
                    const bool inside = Contains(Intersect(r, clip), x, y);
                    const uint32_t want =
                        inside ? cs.rule(base.GetPixel(x, y)) : base.GetPixel(x, y);
                    // ASSERT stops at the first wrong pixel, so one fault does not report dozens.
                    ASSERT_EQ(s.GetPixel(x, y), want)
                        << cs.name << " " << bits << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(FillOpsTest, FramesDrawFourStripsWithoutOverlap) {
    TDIBX s(10, 10, 32);
    s.FrameRect({1, 1, 9, 9}, 2, 0xFF);
    // (1, 1) and (2, 5) lie in the left and top bands of width 2, (7, 5) lies in the right band
    // (columns 7 and 8), (3, 3) is inside the frame and (0, 0) is outside it.
    EXPECT_EQ(s.GetPixel(1, 1), 0xFFu);
    EXPECT_EQ(s.GetPixel(2, 5), 0xFFu);
    EXPECT_EQ(s.GetPixel(7, 5), 0xFFu);
    EXPECT_EQ(s.GetPixel(3, 3), 0u);
    EXPECT_EQ(s.GetPixel(0, 0), 0u);
    // Half the height or more: only top and bottom strips, kept inside the rectangle, and an alpha
    // frame blends each pixel once.
    TDIBX t(10, 10, 32);
    t.Fill(0x808080);
    // Width 4 is at least half of height 6, so only the top and bottom strips are drawn, kept
    // inside rows 0 to 5 and covering each row once.
    t.FrameRectAlpha({0, 0, 10, 6}, 4, 0, 128);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(t.GetPixel(5, y), y < 6 ? 0x3F3F3Fu : 0x808080u) << y;
}

// At intensity 255, white adds (255 * 255) >> 8 = 254 per channel. Over black this gives 0xFEFEFE;
// over 0x010203 every channel saturates at 0xFF.
TEST(BlitOpsTest, DrawAddOfWhiteAtFullIntensityAdds254) {
    TDIBX d(1, 1, 32), s(1, 1, 32);
    d.SetPixel(0, 0, 0x010203);
    s.SetPixel(0, 0, 0xFFFFFF);
    d.DrawAdd(0, 0, s, {0, 0, 1, 1}, false, false, 255);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFFFFFFu);
    d.SetPixel(0, 0, 0);
    d.DrawAdd(0, 0, s, {0, 0, 1, 1}, false, false, 255);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFEFEFEu);
}

TEST(BlitOpsTest, EightBitSurfacesCopyAndAddIndexes) {
    TDIBX d(2, 1, 8), s(2, 1, 8);
    d.SetPixel(0, 0, 200);
    d.SetPixel(1, 0, 10);
    s.SetPixel(0, 0, 100);
    s.SetPixel(1, 0, 20);
    // At 8 bits, values are added as plain integers. (256 * 20) >> 8 = 20, so 10 + 20 = 30, while
    // 200 + 100 clamps at 255.
    d.DrawAdd(0, 0, s, {0, 0, 2, 1}, false, false, 256);
    EXPECT_EQ(d.GetPixel(0, 0), 255u);
    EXPECT_EQ(d.GetPixel(1, 0), 30u);
    // An alpha draw at 128 must leave the 8-bit value 30 unchanged.
    d.DrawAlpha(0, 0, s, {0, 0, 2, 1}, false, false, false, 128);  // no blends of indexes
    EXPECT_EQ(d.GetPixel(1, 0), 30u);
}

}  // namespace
}  // namespace kiso
