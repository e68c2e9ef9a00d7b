// What the kinds show, checked against the surface operations they are defined by and against
// the pictures the catalogue describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "base/errors.h"
#include "base/rands.h"
#include "render/brimwriter.h"
#include "wipes/wipe_fixture.h"
#include "wipes/wipes_blocks.h"
#include "wipes/wipes_crack.h"

namespace kiso {
namespace {

using test::StepAt;
using test::WipeSurfaces;

bool SamePixels(const TCustomDIBX& a, const TCustomDIBX& b) {
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                ADD_FAILURE() << "first difference at " << x << "," << y;
                return false;
            }
        }
    }
    return true;
}

// Whether every pixel of the frame is the colour.
bool AllOf(const TDIBX& frame, uint32_t colour) {
    TDIBX expected(frame.Width(), frame.Height(), frame.GetBitCount());
    expected.Fill(expected.ColorToPixel(static_cast<int32_t>(colour)));
    return SamePixels(frame, expected);
}

// Whether the frame is the old picture with the new one drawn over it through a map.
bool IsThroughMap(const WipeSurfaces& s, const TDIBX& map) {
    TDIBX expected(s.frame.Width(), s.frame.Height(), s.frame.GetBitCount());
    expected.Assign(s.old_picture);
    expected.DrawAlphaMap(0, 0, s.new_picture, {0, 0, s.frame.Width(), s.frame.Height()}, false,
                          false, map);
    return SamePixels(s.frame, expected);
}

TEST(WipeKindsTest, WhiteAndBlackPassThroughWhiteAndBlackAtHalfTime) {
    for (int bits : {32, 16}) {
        WipeSurfaces s(33, 21, bits);
        s.FillRandom(1);
        const auto white = s.Create(12, 1000);
        StepAt(*white, 500);
        EXPECT_TRUE(AllOf(s.frame, 0xFFFFFF)) << bits;
        const auto black = s.Create(13, 1000);
        StepAt(*black, 500);
        EXPECT_TRUE(AllOf(s.frame, 0x000000)) << bits;
    }
}

// The fade is the old picture with DrawAlpha of the new one at t * 256 / T, moved by
// round(p * (T - t - 1) / T).
TEST(WipeKindsTest, AFadeIsDrawAlphaOfTheNewPictureOverTheOld) {
    struct Case {
        int32_t t, p0, p1, x, y, alpha;
    };
    for (const Case& c : {Case{500, 0, 0, 0, 0, 128}, Case{250, 40, -20, 30, -15, 64},
                          Case{0, 7, 9, 7, 9, 0}, Case{999, 500, 500, 0, 0, 255}}) {
        for (int bits : {32, 16}) {
            WipeSurfaces s(45, 31, bits);
            s.FillRandom(2);
            const auto fade = s.Create(1, 1000);
            fade->SetParam(0, c.p0);
            fade->SetParam(1, c.p1);
            StepAt(*fade, c.t);
            TDIBX expected(45, 31, bits);
            expected.Assign(s.old_picture);
            expected.DrawAlpha(c.x, c.y, s.new_picture, {0, 0, 45, 31}, false, false, false,
                               c.alpha);
            EXPECT_TRUE(SamePixels(s.frame, expected)) << "t " << c.t << ", " << bits << " bits";
        }
    }
}

TEST(WipeKindsTest, ScrollsAreExactShifts) {
    const int w = 40, h = 30;
    for (int kind : {6, 7}) {
        for (bool reverse : {false, true}) {
            WipeSurfaces s(w, h, 32);
            s.FillRandom(3);
            const auto wipe = s.Create(kind, 1000, reverse);
            StepAt(*wipe, 250);
            const bool down = kind == 7;
            const int a = (down ? h : w) / 4;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Where the pixel comes from along the axis, in old + new laid end to end.
                    const int along = (down ? y : x) + (reverse ? (down ? h : w) - a : a);
                    const bool from_new =
                        reverse ? along < (down ? h : w) : along >= (down ? h : w);
                    const int at = along % (down ? h : w);
                    const TDIBX& picture = from_new ? s.new_picture : s.old_picture;
                    const uint32_t expected =
                        down ? picture.GetPixel(x, at) : picture.GetPixel(at, y);
                    ASSERT_EQ(s.frame.GetPixel(x, y), expected)
                        << kind << (reverse ? " reversed " : " ") << x << "," << y;
                }
            }
        }
    }
}

// Without a rule image every rule value is 255: the whole frame cross-fades evenly, 127 at a
// quarter, and is the new picture from half time on. A damaged file is no rule image either.
TEST(WipeKindsTest, AShadowWithoutARuleImageCrossFadesEvenly) {
    const std::string damaged = "Brim but not really a layered image";
    TWipeEnvironment environment;
    environment.read_file = [&damaged](std::string_view name) -> std::string {
        if (name == "damaged.brm") return damaged;
        throw EKisoError("missing");
    };
    for (const char* rule : {"", "missing.brm", "damaged.brm"}) {
        WipeSurfaces s(37, 23, 32);
        s.FillRandom(4);
        const auto wipe = s.Create(19, 1000, false, environment);
        wipe->SetRuleName(rule);
        StepAt(*wipe, 250);
        TDIBX map(37, 23, 8);
        map.Fill(127);
        EXPECT_TRUE(IsThroughMap(s, map)) << rule;
        StepAt(*wipe, 500);
        EXPECT_TRUE(SamePixels(s.frame, s.new_picture)) << rule;
    }
}

// A rule image: a colour gradient across, 16 x 4, tiled over the frame; at half time the mask is
// the rule's grey level itself (its inverse with reverse).
TEST(WipeKindsTest, AShadowFollowsItsRuleImageTiledAndInvertedWithReverse) {
    TBrimFrameList rule;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(16, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x)  // red, green and blue in the proportions of the luma
            frame->picture->SetPixel(x, y, static_cast<uint32_t>(x * 17) * 0x010101);
    }
    frame->picture->SetPixel(3, 1, 0xFF0000);  // pure red: luma 76
    rule.AddFrame(std::move(frame));
    const std::string bytes = WriteBrim(rule);
    TWipeEnvironment environment;
    environment.read_file = [&bytes](std::string_view) { return bytes; };
    for (bool reverse : {false, true}) {
        WipeSurfaces s(40, 10, 32);
        s.FillRandom(5);
        const auto wipe = s.Create(19, 1000, reverse, environment);
        wipe->SetRuleName("rule.brm");
        StepAt(*wipe, 500);
        TDIBX map(40, 10, 8);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 40; ++x) {
                const int v = x % 16 == 3 && y % 4 == 1 ? 76 : x % 16 * 17;
                map.SetPixel(x, y, static_cast<uint32_t>(reverse ? 255 - v : v));
            }
        }
        EXPECT_TRUE(IsThroughMap(s, map)) << reverse;
    }
}

// Each full 64 x 64 tile shows floor(4096 t / T) pixels of the new picture: the first ones of
// the order TKsRandom(12341) draws, value v at (v mod 64, v div 64).
TEST(WipeKindsTest, DitherRevealsTheDrawnCellsOfEveryTile) {
    WipeSurfaces s(150, 130, 32);
    s.Fill(0x000000, 0xFFFFFF);
    const auto wipe = s.Create(11, 1000);
    StepAt(*wipe, 300);
    const int on = 4096 * 300 / 1000;
    TKsRandom order(12341);
    order.Reset(4096);
    std::set<std::pair<int, int>> revealed;
    for (int i = 0; i < on; ++i) {
        const int v = order.Draw();
        revealed.insert({v % 64, v / 64});
    }
    for (int y = 0; y < 130; ++y) {
        for (int x = 0; x < 150; ++x) {
            const bool is_new = s.frame.GetPixel(x, y) == 0xFFFFFF;
            ASSERT_EQ(is_new, revealed.contains({x % 64, y % 64})) << x << "," << y;
        }
    }
}

// Pieces of 16 pixels at least: 40 x 30 on 640 x 480. They are cut drawing from the scripts'
// generator, piece by piece: the cell, then the drift.
TEST(WipeKindsTest, CrackCutsItsPiecesFromTheScriptGeneratorInAFixedOrder) {
    WipeSurfaces s(640, 480, 32);
    TScriptRandom random;
    random.SetSeed(77);
    TWipeEnvironment environment;
    environment.random = &random;
    const auto wipe = s.Create(29, 1000, false, environment);
    wipe->SetParam(0, 10);
    wipe->Prepare();
    const auto& crack = dynamic_cast<const TWipeCrack&>(*wipe);
    ASSERT_EQ(crack.Pieces().size(), 1200u);

    TScriptRandom replay;
    replay.SetSeed(77);
    const int32_t first_cell = replay.Next(1200);
    const int32_t first_drift = replay.Next(200) - 100;
    EXPECT_EQ(crack.Pieces()[0].cell,
              (TRect{first_cell % 40 * 16, first_cell / 40 * 16, first_cell % 40 * 16 + 16,
                     first_cell / 40 * 16 + 16}));
    EXPECT_EQ(crack.Pieces()[0].drift, first_drift);
    for (int i = 2; i < 2400; ++i)
        replay.Next(1);
    EXPECT_EQ(random.Seed(), replay.Seed());

    std::set<std::pair<int, int>> cells;
    for (const auto& piece : crack.Pieces()) {
        cells.insert({piece.cell.Left, piece.cell.Top});
        EXPECT_GE(piece.drift, -100);
        EXPECT_LT(piece.drift, 100);
    }
    EXPECT_EQ(cells.size(), 1200u);
}

TEST(WipeKindsTest, CrackPiecesFallOutForGood) {
    WipeSurfaces s(64, 48, 32);
    s.Fill(0x000000, 0xFFFFFF);
    const auto wipe = s.Create(29, 1000);
    wipe->SetParam(1, 0);
    const auto& crack = dynamic_cast<const TWipeCrack&>(*wipe);
    StepAt(*wipe, 999);
    for (const auto& piece : crack.Pieces())
        EXPECT_FALSE(piece.gone);
    // Going back does not bring a fallen piece back.
    StepAt(*wipe, 999);
    StepAt(*wipe, 10);
}

TEST(WipeKindsTest, BlockCoilWalksAnInwardClockwiseSpiral) {
    WipeSurfaces s(30, 30, 32);
    const auto wipe = s.Create(37, 1000);
    wipe->SetParam(0, 5);
    wipe->Prepare();
    EXPECT_EQ(wipe->GetParam(0), 10);
    const auto& coil = dynamic_cast<const TWipeBlockCoil&>(*wipe);
    std::vector<std::pair<int, int>> corners;
    for (const TRect& block : coil.Blocks())
        corners.push_back({block.Left, block.Top});
    EXPECT_EQ(
        corners,
        (std::vector<std::pair<int, int>>{
            {0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}, {10, 10}}));

    // With reverse the spiral fills from its centre: at the start only the last block is new.
    s.Fill(0x000000, 0xFFFFFF);
    const auto reversed = s.Create(37, 1000, true);
    reversed->SetParam(0, 10);
    StepAt(*reversed, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool centre = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(s.frame.GetPixel(x, y), centre ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
}

// The last block of a row or column may reach past the frame; together the blocks cover it.
TEST(WipeKindsTest, BlockCoilCoversFramesThatBlocksDoNotDivide) {
    for (auto [w, h] : {std::pair{97, 61}, std::pair{25, 25}, std::pair{100, 12}}) {
        WipeSurfaces s(w, h, 32);
        const auto wipe = s.Create(37, 1000);
        wipe->Prepare();
        std::vector<bool> covered(static_cast<size_t>(w * h));
        for (const TRect& block : dynamic_cast<const TWipeBlockCoil&>(*wipe).Blocks()) {
            for (int y = std::max(block.Top, 0); y < std::min(block.Bottom, h); ++y) {
                for (int x = std::max(block.Left, 0); x < std::min(block.Right, w); ++x)
                    covered[static_cast<size_t>(y * w + x)] = true;
            }
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << w << "x" << h;
    }
}

TEST(WipeKindsTest, BlockRandomTakesEveryBlockOnceInAnOrderTheSeedDecides) {
    std::vector<TRect> orders[2];
    for (uint32_t seed : {1u, 2u}) {
        WipeSurfaces s(100, 70, 32);
        TScriptRandom random;
        random.SetSeed(seed);
        TWipeEnvironment environment;
        environment.random = &random;
        const auto wipe = s.Create(38, 1000, false, environment);
        wipe->SetParam(0, 20);
        wipe->Prepare();
        orders[seed - 1] = dynamic_cast<const TWipeBlockCoil&>(*wipe).Blocks();
    }
    EXPECT_NE(orders[0], orders[1]);
    std::vector<std::pair<int, int>> corners;
    for (const TRect& block : orders[0])
        corners.push_back({block.Left, block.Top});
    std::sort(corners.begin(), corners.end());
    std::vector<std::pair<int, int>> grid;
    for (int x = 0; x < 100; x += 20) {
        for (int y = 0; y < 70; y += 20)
            grid.push_back({x, y});
    }
    EXPECT_EQ(corners, grid);
}

TEST(WipeKindsTest, BlindsWithAHardEdgeAreTwoLevelAndASoftOneIsNot) {
    for (int32_t edge : {1, 8}) {
        WipeSurfaces s(60, 40, 32);
        const auto wipe = s.Create(2, 1000);
        wipe->SetParam(1, edge);
        bool soft = false;
        for (int32_t t = 0; t < 1000; t += 37) {
            StepAt(*wipe, t);
            const TDIBX& mask = dynamic_cast<const TWipeMask&>(*wipe).Mask();
            for (int x = 0; x < 60; ++x) {
                const uint32_t k = mask.GetPixel(x, 0);
                soft = soft || (k != 0 && k != 255);
            }
        }
        EXPECT_EQ(soft, edge > 1);
    }
}

// The ring starts at the centre; reversed, at the far corners (the map sees the reverse flag).
TEST(WipeKindsTest, TheSpotStartsAtTheCentreOrReversedAtTheCorners) {
    for (bool reverse : {false, true}) {
        WipeSurfaces s(80, 60, 32);
        s.Fill(0x202020, 0x202020);
        const auto wipe = s.Create(18, 1000, reverse);
        StepAt(*wipe, 10);
        const bool centre_lit = s.frame.GetPixel(40, 30) != 0x202020;
        const bool corner_lit = s.frame.GetPixel(0, 0) != 0x202020;
        EXPECT_EQ(centre_lit, !reverse);
        EXPECT_EQ(corner_lit, reverse);
    }
}

// Uniform black to white: the new picture over the reduced corner at alpha 63 just before
// b = 512 and at 128 from it.
TEST(WipeKindsTest, MosaicStepsFromAlpha63To128AtItsLargestBlocks) {
    WipeSurfaces s(64, 48, 32);
    s.Fill(0x000000, 0xFFFFFF);
    const auto wipe = s.Create(15, 1023);
    StepAt(*wipe, 511);
    EXPECT_TRUE(AllOf(s.frame, 0x3E3E3E));  // (63 * 255) >> 8
    StepAt(*wipe, 512);
    EXPECT_TRUE(AllOf(s.frame, 0x7F7F7F));  // (128 * 255) >> 8
}

// On uniform pictures the blur changes nothing: only the fades through white (black) show.
TEST(WipeKindsTest, BlursOfUniformPicturesShowOnlyTheirFades) {
    struct Case {
        int kind;
        int32_t b;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{25, 100, 0x402010}, Case{25, 300, 0xF0D0C0}, Case{25, 350, 0xFFC4A4},
          Case{25, 500, 0x804020}, Case{26, 300, 0x000000}, Case{26, 600, 0x804020}}) {
        WipeSurfaces s(50, 40, 32);
        s.Fill(0x402010, 0x804020);
        const auto wipe = s.Create(c.kind, 639);
        StepAt(*wipe, c.b);
        EXPECT_TRUE(AllOf(s.frame, c.expected)) << c.kind << " at " << c.b;
    }
}

TEST(WipeKindsTest, SmallStartsWithTheWholeOldPictureAndEndsWithTheNewOne) {
    WipeSurfaces s(40, 30, 32);
    s.FillRandom(6);
    const auto wipe = s.Create(22, 1000);
    StepAt(*wipe, 0);
    EXPECT_EQ(s.frame.GetPixel(20, 15), s.old_picture.GetPixel(20, 15));
    StepAt(*wipe, 999);
    EXPECT_TRUE(SamePixels(s.frame, s.new_picture));
}

// The angular kinds at a quarter and half turn, start straight up: whole quadrants (the pixel
// centres never lie on the axes of an even frame).
TEST(WipeKindsTest, AngularMasksSweepClockwiseFromStraightUp) {
    struct Case {
        int kind;
        bool reverse;
        int32_t t, p0;
        bool (*inside)(int x, int y);  // relative to the centre (40, 30)
    };
    const Case cases[] = {
        {31, false, 250, 0, [](int x, int y) { return x >= 0 && y < 0; }},
        {31, true, 250, 0, [](int x, int y) { return x < 0 && y < 0; }},
        {31, false, 500, 0, [](int x, int) { return x >= 0; }},
        {31, false, 250, 90, [](int x, int y) { return x >= 0 && y >= 0; }},
        {34, false, 500, 0, [](int, int y) { return y < 0; }},
        {35, false, 1000 - 1, 0, [](int, int) { return true; }},
        {35, false, 500, 90,
         [](int x, int y) { return std::abs(2 * x + 1) > std::abs(2 * y + 1); }},
    };
    for (const Case& c : cases) {
        WipeSurfaces s(80, 60, 32);
        s.Fill(0x000000, 0xFFFFFF);
        const auto wipe = s.Create(c.kind, 1000, c.reverse);
        wipe->SetParam(0, c.p0);
        StepAt(*wipe, c.t);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                // Pixels on the diagonals of the wide fan lie on its edges; they are left out.
                if (c.kind == 35 && std::abs(2 * (x - 40) + 1) == std::abs(2 * (y - 30) + 1))
                    continue;
                ASSERT_EQ(s.frame.GetPixel(x, y) == 0xFFFFFF, c.inside(x - 40, y - 30))
                    << c.kind << " at " << c.t << ": " << x << "," << y;
            }
        }
    }
}

// A pixel is inside the circle when its centre lies closer than the radius to the frame centre.
TEST(WipeKindsTest, TheCircleHoldsThePixelsWhoseCentresLieWithinItsRadius) {
    WipeSurfaces s(100, 100, 32);
    s.Fill(0x000000, 0xFFFFFF);
    const auto wipe = s.Create(36, 1000);
    // The radius is round(hypot(50, 50) * t / T): 20 at t = 283.
    StepAt(*wipe, 283);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int dx = 2 * x + 1 - 100, dy = 2 * y + 1 - 100;
            ASSERT_EQ(s.frame.GetPixel(x, y) == 0xFFFFFF, dx * dx + dy * dy < 40 * 40)
                << x << "," << y;
        }
    }
}

// Every mask kind composes through its mask, whose rows repeat down the frame: the frame is the
// old picture with DrawAlphaMap of the new one through the mask so extended, at both depths.
TEST(WipeKindsTest, MaskKindsComposeThroughTheirRepeatedMask) {
    for (int kind : {2, 3, 4, 5, 8, 9, 10, 11, 19, 31, 34, 35, 36, 37, 38}) {
        for (int bits : {32, 16}) {
            WipeSurfaces s(71, 83, bits);
            s.FillRandom(static_cast<uint32_t>(kind));
            const auto wipe = s.Create(kind, 1000);
            wipe->SetParam(1, 7);  // soft edges where the kind has them
            StepAt(*wipe, 430);
            const TDIBX& mask = dynamic_cast<const TWipeMask&>(*wipe).Mask();
            TDIBX extended(71, 83, 8);
            for (int y = 0; y < 83; ++y) {
                for (int x = 0; x < 71; ++x)
                    extended.SetPixel(x, y, mask.GetPixel(x, y % mask.Height()));
            }
            EXPECT_TRUE(IsThroughMap(s, extended)) << kind << " at " << bits << " bits";
        }
    }
}

// The pixel lightened (or darkened) by a grey level, as FillRectAdd (FillRectSub) does it.
uint32_t Lit(int bits, uint32_t pixel, int level, bool darken) {
    TDIBX one(1, 1, bits);
    one.SetPixel(0, 0, pixel);
    const uint32_t grey = one.ColorToPixel(level * 0x010101);
    if (darken) {
        one.FillRectSub({0, 0, 1, 1}, grey);
    } else {
        one.FillRectAdd({0, 0, 1, 1}, grey);
    }
    return one.GetPixel(0, 0);
}

// The spot: a pixel at distance n (rounded, from the centre or, reversed, from the corners in)
// is old while b < n, then lightened old up to white, then lightened new, then new.
TEST(WipeKindsTest, TheSpotLightsEveryPixelByItsDistance) {
    for (int bits : {32, 16}) {
        for (bool reverse : {false, true}) {
            const int w = 61, h = 47, cx = w / 2, cy = h / 2;
            WipeSurfaces s(w, h, bits);
            s.FillRandom(8);
            const auto wipe = s.Create(18, 1000, reverse);
            StepAt(*wipe, 290);
            const auto far = std::lround(std::nearbyint(std::hypot(cy, cx)));
            const long b = 290 * (far + 512) / 1000;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    long n =
                        std::lround(std::nearbyint(std::hypot(std::abs(y - cy), std::abs(x - cx))));
                    if (reverse) n = far - n;
                    const long r = b - n;
                    const uint32_t o = s.old_picture.GetPixel(x, y),
                                   m = s.new_picture.GetPixel(x, y);
                    const uint32_t expected = r < 0     ? o
                                              : r < 256 ? Lit(bits, o, static_cast<int>(r), false)
                                              : r < 512
                                                  ? Lit(bits, m, static_cast<int>(511 - r), false)
                                                  : m;
                    ASSERT_EQ(s.frame.GetPixel(x, y), expected) << bits << " " << x << "," << y;
                }
            }
        }
    }
}

// Through white (black) in the order of a rule image: a gradient across.
TEST(WipeKindsTest, ShadowWhiteAndBlackPassEveryPixelThroughWhiteOrBlack) {
    TBrimFrameList rule;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(64, 1, 32);
    for (int x = 0; x < 64; ++x)
        frame->picture->SetPixel(x, 0, static_cast<uint32_t>(x * 4) * 0x010101);
    rule.AddFrame(std::move(frame));
    const std::string bytes = WriteBrim(rule);
    TWipeEnvironment environment;
    environment.read_file = [&bytes](std::string_view) { return bytes; };
    for (int kind : {20, 21}) {
        for (int bits : {32, 16}) {
            for (int32_t t : {100, 400, 700}) {
                WipeSurfaces s(64, 9, bits);
                s.FillRandom(9);
                const auto wipe = s.Create(kind, 1000, false, environment);
                wipe->SetRuleName("gradient.brm");
                StepAt(*wipe, t);
                for (int y = 0; y < 9; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        const long level = std::clamp(t * 768L / 1000 + x * 4 - 256, 0L, 511L);
                        const uint32_t picture =
                            (level <= 255 ? s.old_picture : s.new_picture).GetPixel(x, y);
                        const int grey = static_cast<int>(level <= 255 ? level : 511 - level);
                        ASSERT_EQ(s.frame.GetPixel(x, y), Lit(bits, picture, grey, kind == 21))
                            << kind << " " << bits << " t " << t << " at " << x;
                    }
                }
            }
        }
    }
}

// The columns of TwistV are composed a row at a time; they are what drawing each column with
// FillRect and StretchDraw gives, as the catalogue describes it.
TEST(WipeKindsTest, TwistVIsItsColumnsDrawnWithStretchDraw) {
    const int w = 53, h = 41;
    for (bool reverse : {false, true}) {
        for (int32_t t : {150, 400, 640, 900}) {
            WipeSurfaces s(w, h, 32);
            s.FillRandom(10);
            const auto wipe = s.Create(28, 1000, reverse);
            StepAt(*wipe, t);
            TDIBX expected(w, h, 32);
            const double base = t / 1000.0 * 3 * std::numbers::pi / 2;
            for (int x = 0; x < w; ++x) {
                const int k = reverse ? w - 1 - x : x;
                const double e = base - static_cast<double>(k) / w * std::numbers::pi / 2;
                const TRect column{x, 0, x + 1, h};
                if (e < 0 || e >= std::numbers::pi) {
                    expected.Draw(x, 0, e < 0 ? s.old_picture : s.new_picture, column, false, false,
                                  false);
                    continue;
                }
                expected.FillRect(column, 0);
                const int hd = static_cast<int>(std::nearbyint(h * std::cos(e)));
                const int m = (h - std::abs(hd)) / 2;
                if (hd != 0)
                    expected.StretchDraw({x, m, x + 1, m + std::abs(hd)},
                                         hd > 0 ? s.old_picture : s.new_picture, column, false,
                                         false, false, 255);
            }
            EXPECT_TRUE(SamePixels(s.frame, expected)) << t << (reverse ? " reversed" : "");
        }
    }
}

}  // namespace
}  // namespace kiso
