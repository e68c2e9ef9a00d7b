// Rotated, stretched, tiled, pattern, glyph and colour-table drawing.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "render/dibx.h"
#include "render/dibxwave.h"
#include "surface_helpers.h"

namespace kiso {
namespace {

using test::FillRandom;
using test::SamePixels;

// A 32-bit surface whose pixel (x, y) is x + 16 * y + 1 (so 0 means "not drawn").
std::unique_ptr<TDIBX> Numbered(int w, int h) {
    // Values are unique only while w is at most 16, since the next row starts at 16.
    auto s = std::make_unique<TDIBX>(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            s->SetPixel(x, y, static_cast<uint32_t>(x + 16 * y + 1));
    }
    return s;
}

TEST(RotateTest, AngleZeroAtFullScaleIsAPlainDraw) {
    const auto src = Numbered(7, 5);
    TDIBX rotated(20, 16, 32), drawn(20, 16, 32);
    for (bool flip : {false, true}) {
        rotated.Fill(0);
        drawn.Fill(0);
        // Scale 256 is 1:1 (512 doubles below). The pivot (3, 2) lands on (9, 8), so the plain
        // draw starts at (6, 6).
        rotated.DrawRotate(9, 8, 256, 256, *src, {0, 0, 7, 5}, 3, 2, 0, false, flip, flip, 255);
        drawn.Draw(9 - 3, 8 - 2, *src, {0, 0, 7, 5}, false, flip, flip);
        std::string where;
        EXPECT_TRUE(SamePixels(rotated, drawn, &where)) << flip << " " << where;
    }
}

TEST(RotateTest, MaskedFormsAtIdentityMatchTheMaskedBlits) {
    std::mt19937 rng(31);
    TDIBX src(6, 5, 32), map(6, 5, 8), base(16, 12, 32);
    FillRandom(src, rng);
    FillRandom(map, rng);
    FillRandom(base, rng);
    // Alphas up to 255 match DrawAlphaMasked. 300 matches DrawAddMasked with 300 & 255 = 44, so
    // StretchDrawMasked gets the value clamped to 255 and is compared only below 256.
    for (int alpha : {1, 128, 255, 300}) {
        TDIBX rotated, stretched, blitted;
        test::CopyPixels(base, rotated);
        test::CopyPixels(base, stretched);
        test::CopyPixels(base, blitted);
        rotated.DrawRotateMasked(7, 6, 256, 256, src, {0, 0, 6, 5}, 2, 1, 0, false, true, map,
                                 alpha);
        stretched.StretchDrawMasked({5, 5, 11, 10}, src, {0, 0, 6, 5}, false, true, map,
                                    std::min(alpha, 255));
        if (alpha < 256) {
            blitted.DrawAlphaMasked(5, 5, src, {0, 0, 6, 5}, false, true, map, alpha);
            EXPECT_TRUE(SamePixels(stretched, blitted)) << alpha;
        } else {
            blitted.DrawAddMasked(5, 5, src, {0, 0, 6, 5}, false, true, map, alpha & 255);
        }
        std::string where;
        EXPECT_TRUE(SamePixels(rotated, blitted, &where)) << alpha << " " << where;
    }
}

TEST(RotateTest, QuarterTurnsAreExact) {
    const auto src = Numbered(5, 3);
    for (int quarter = 1; quarter <= 3; ++quarter) {
        TDIBX d(20, 20, 32);
        // Angle 64 is a quarter turn, so 256 would be a full turn.
        d.DrawRotate(10, 10, 256, 256, *src, {0, 0, 5, 3}, 0, 0, 64 * quarter, false, false, false,
                     255);
        // Source (u, v) lands at (10, 10) + R(u, v), turning clockwise on screen.
        for (int v = 0; v < 3; ++v) {
            for (int u = 0; u < 5; ++u) {
                const int x = quarter == 1 ? 10 - v : quarter == 2 ? 10 - u : 10 + v;
                const int y = quarter == 1 ? 10 + u : quarter == 2 ? 10 - v : 10 - u;
                EXPECT_EQ(d.GetPixel(x, y), src->GetPixel(u, v))
                    << "quarter " << quarter << " u " << u << " v " << v;
            }
        }
    }
}

TEST(RotateTest, AlphaRangesBlendCopyAndAdd) {
    TDIBX src(2, 2, 32), d(4, 4, 32);
    src.Fill(0x102030);
    d.Fill(0x808080);
    // Above 255 the low byte is added: 300 & 255 = 44, so channels 0x10, 0x20 and 0x30 gain
    // (44*16)>>8 = 2, 5 and 8, giving 0x828588.
    d.DrawRotate(1, 1, 256, 256, src, {0, 0, 2, 2}, 0, 0, 0, false, false, false, 300);
    const uint32_t add = 0x80 + ((44 * 0x10) >> 8);
    EXPECT_EQ(d.GetPixel(1, 1), (0x80u + ((44 * 0x10) >> 8)) << 16 |
                                    (0x80u + ((44 * 0x20) >> 8)) << 8 |
                                    (0x80u + ((44 * 0x30) >> 8)));
    (void)add;
    d.Fill(0x808080);
    d.DrawRotate(1, 1, 256, 256, src, {0, 0, 2, 2}, 0, 0, 0, false, false, false, 512);
    EXPECT_EQ(d.GetPixel(1, 1), 0x808080u);  // 512 & 255 adds nothing
    // A zero horizontal scale must leave the destination unchanged.
    d.DrawRotate(1, 1, 0, 256, src, {0, 0, 2, 2}, 0, 0, 0, false, false, false, 255);
    EXPECT_EQ(d.GetPixel(1, 1), 0x808080u);  // scale 0 draws nothing
}

TEST(RotateTest, KeyedPixelsAndDoubleScale) {
    auto src = Numbered(3, 3);
    src->SetTransparentColor(static_cast<int32_t>(src->GetPixel(1, 1)));
    TDIBX d(10, 10, 32);
    // At scale 512 each source pixel covers 2 x 2. Destination (2, 2) maps to the keyed centre and
    // stays 0, and (6, 6) lies past the 6 x 6 result.
    d.DrawRotate(0, 0, 512, 512, *src, {0, 0, 3, 3}, 0, 0, 0, true, false, false, 255);
    EXPECT_EQ(d.GetPixel(0, 0), src->GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(1, 1), src->GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(5, 0), src->GetPixel(2, 0));
    EXPECT_EQ(d.GetPixel(2, 2), 0u);  // the key
    EXPECT_EQ(d.GetPixel(6, 6), 0u);  // outside the picture
}

TEST(StretchTest, DoublingRepeatsEveryColumnAndRow) {
    const auto src = Numbered(10, 4);
    TDIBX d(20, 8, 32);
    d.StretchDraw({0, 0, 20, 8}, *src, {0, 0, 10, 4}, false, false, false, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(d.GetPixel(x, y), src->GetPixel(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(StretchTest, OtherRatiosStepInTruncatedFixedPoint) {
    const auto src = Numbered(7, 1);
    TDIBX d(11, 1, 32);
    d.StretchDraw({0, 0, 11, 1}, *src, {0, 0, 7, 1}, false, false, false, 255);
    // The step is 7/11 in 16.16 fixed point, truncated to 41704, so column 10 samples (10 * 41704)
    // >> 16 = 6.
    const auto step = static_cast<int64_t>(7.0 / 11 * 65536);
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ(d.GetPixel(x, 0), src->GetPixel(static_cast<int>((x * step) >> 16), 0)) << x;
}

// What others need to sample as StretchDraw does: its positions, for shrinking and growing.
TEST(StretchTest, StretchPositionsAreTheColumnsStretchDrawSamples) {
    const auto src = Numbered(13, 1);
    for (int width : {1, 5, 13, 23, 40}) {
        TDIBX d(width, 1, 32);
        d.StretchDraw({0, 0, width, 1}, *src, {0, 0, 13, 1}, false, false, false, 255);
        // With one row, each pixel value is its source column plus 1, so the destination row
        // spells out the columns StretchDraw sampled.
        const std::vector<int32_t> positions = StretchPositions(width, 13);
        ASSERT_EQ(positions.size(), static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(d.GetPixel(x, 0), static_cast<uint32_t>(positions[x] + 1)) << width;
    }
    EXPECT_TRUE(StretchPositions(0, 13).empty());
}

TEST(StretchTest, FlippedIsTheMirrorAndClippingKeepsThePhase) {
    const auto src = Numbered(7, 3);
    TDIBX plain(30, 9, 32), flipped(30, 9, 32);
    plain.StretchDraw({2, 0, 25, 9}, *src, {0, 0, 7, 3}, false, false, false, 255);
    flipped.StretchDraw({2, 0, 25, 9}, *src, {0, 0, 7, 3}, false, true, false, 255);
    // Within columns 2..24 the flipped draw mirrors the plain one, column x against 26 - x.
    for (int x = 2; x < 25; ++x)
        EXPECT_EQ(flipped.GetPixel(x, 4), plain.GetPixel(2 + 24 - x, 4)) << x;
    TDIBX clipped(30, 9, 32);
    clipped.SetClipRect({9, 2, 17, 7});
    clipped.StretchDraw({2, 0, 25, 9}, *src, {0, 0, 7, 3}, false, false, false, 255);
    // Inside the clip the pixels equal the unclipped draw, so sampling follows the destination
    // rectangle, not the clip's left edge.
    for (int x = 9; x < 17; ++x)
        EXPECT_EQ(clipped.GetPixel(x, 4), plain.GetPixel(x, 4)) << x;
    EXPECT_EQ(clipped.GetPixel(8, 4), 0u);
}

TEST(StretchTest, SpansWiderThanAnyFixedTable) {
    const auto src = Numbered(3, 1);
    TDIBX d(3000, 1, 32);
    d.StretchDraw({0, 0, 3000, 1}, *src, {0, 0, 3, 1}, false, false, false, 128);
    EXPECT_NE(d.GetPixel(2999, 0), 0u);
    // The first source pixel is 1, and at alpha 128 over black it blends to (1 * 128) >> 8 = 0.
    // The last column samples 3, which gives 1, so it is non-zero.
    EXPECT_EQ(d.GetPixel(0, 0), (src->GetPixel(0, 0) & 0xFF) * 128 >> 8);
}

TEST(StretchTest, SourceRectanglesOutsideTheSourceDrawOnlyWhatExists) {
    const auto src = Numbered(4, 4);
    TDIBX d(8, 8, 32);
    // Eight source columns map 1:1 onto eight destination columns; the four columns left of the
    // source have no pixels, so destination 0..3 stay blank.
    d.StretchDraw({0, 0, 8, 8}, *src, {-4, 0, 4, 4}, false, false, false, 255);
    EXPECT_EQ(d.GetPixel(0, 0), 0u);
    EXPECT_EQ(d.GetPixel(4, 0), src->GetPixel(0, 0));
}

TEST(TileTest, NegativeOffsetStartsInsideTheLastTile) {
    const auto src = Numbered(10, 1);
    TDIBX d(25, 1, 32);
    // Offset -3 starts three columns before a tile: destination 0 shows column 7, destination 3
    // restarts at column 0, and destination 24 is (24 - 3) mod 10 = 1.
    d.TileDraw({0, 0, 25, 1}, 0, 0, *src, {0, 0, 10, 1}, false, -3, 0);
    EXPECT_EQ(d.GetPixel(0, 0), src->GetPixel(7, 0));
    EXPECT_EQ(d.GetPixel(3, 0), src->GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(24, 0), src->GetPixel(1, 0));
}

TEST(TileTest, OffsetsOfWholeTilesLeaveNoEmptyFirstTileAndGapsSkipPixels) {
    const auto src = Numbered(4, 2);
    TDIBX a(12, 2, 32), b(12, 2, 32);
    // An offset of -8, two tile widths, must draw exactly what offset 0 draws. With a gap of 2,
    // columns 4 and 5 stay empty and column 6 restarts the tile.
    a.TileDraw({0, 0, 12, 2}, 2, 0, *src, {0, 0, 4, 2}, false, -8, 0);
    b.TileDraw({0, 0, 12, 2}, 2, 0, *src, {0, 0, 4, 2}, false, 0, 0);
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_EQ(b.GetPixel(4, 0), 0u);  // the gap
    EXPECT_EQ(b.GetPixel(6, 0), src->GetPixel(0, 0));
}

TEST(TileTest, TheClipIsRestoredEvenWhenThereWasNone) {
    const auto src = Numbered(4, 4);
    TDIBX d(16, 16, 32);
    // The draw is limited to {2,2,10,10}, and afterwards the clip is empty again, as it was
    // before.
    d.TileDraw({2, 2, 10, 10}, 0, 0, *src, {0, 0, 4, 4}, false, 0, 0);
    EXPECT_EQ(d.ClipRect().Right, 0);
    EXPECT_EQ(d.GetPixel(1, 1), 0u);
    EXPECT_EQ(d.GetPixel(2, 2), src->GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(9, 9), src->GetPixel(3, 3));
    EXPECT_EQ(d.GetPixel(10, 10), 0u);
    d.SetClipRect({0, 0, 5, 5});
    // An existing clip is restored as it was.
    d.TileDrawAlpha({0, 0, 16, 16}, 0, 0, *src, {0, 0, 4, 4}, false, 128, 0, 0);
    EXPECT_EQ(d.ClipRect(), (TRect{0, 0, 5, 5}));
}

TEST(TileTest, FarAwayOriginsGiveTheSamePixelsAsNearOnes) {
    const auto src = Numbered(7, 5);
    // Moving the destination rectangle's origin by whole steps of the tile grid keeps the phase;
    // origins far outside the clip must cost nothing either.
    struct Grid {
        std::string what;
        int step_x, step_y;
        std::function<void(TDIBX&, const TRect&)> draw;
    };
    const std::vector<Grid> grids = {
        {"tiles", 7 + 2, 5 + 1,
         [&](TDIBX& d, const TRect& r) {
             d.TileDraw(r, 2, 1, *src, {1, 0, 7, 5}, false, 3, -2);
         }},
        {"stretched tiles", 16, 12,
         [&](TDIBX& d, const TRect& r) {
             d.TileStretchDraw(r, 8, 6, 512, 512, *src, {0, 0, 7, 5}, false, true, false, 255, 5,
                               -7);
         }},
    };
    for (const Grid& g : grids) {
        TDIBX near(32, 24, 32), far(32, 24, 32);
        near.SetClipRect({2, 3, 30, 22});
        far.SetClipRect({2, 3, 30, 22});
        const TRect r{-5, -4, 40, 30};
        g.draw(near, r);
        // 1e8 steps keep the moved origin inside int32: 1e8 * 16 is 1.6e9, below 2^31. The count
        // of more than 200 drawn pixels guards against both calls drawing nothing.
        const int64_t m = 100000000;
        g.draw(far, TRect{static_cast<int32_t>(r.Left - m * g.step_x),
                          static_cast<int32_t>(r.Top - m * g.step_y), r.Right, r.Bottom});
        std::string where;
        EXPECT_TRUE(SamePixels(near, far, &where)) << g.what << ": " << where;
        int drawn = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x)
                drawn += near.GetPixel(x, y) != 0 ? 1 : 0;
        }
        EXPECT_GT(drawn, 200) << g.what;
    }
}

TEST(TileTest, StretchedTilesAreLaidOnTheScaledGrid) {
    const auto src = Numbered(2, 2);
    TDIBX d(12, 4, 32);
    d.TileStretchDraw({0, 0, 12, 4}, 3, 2, 512, 512, *src, {0, 0, 2, 2}, false, false, false, 255,
                      0, 0);
    // Tiles of 4 x 4 every 6 pixels.
    EXPECT_EQ(d.GetPixel(0, 0), src->GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(3, 3), src->GetPixel(1, 1));
    // Column 4 lies in the gap, and column 6 starts the next tile.
    EXPECT_EQ(d.GetPixel(4, 0), 0u);
    EXPECT_EQ(d.GetPixel(6, 0), src->GetPixel(0, 0));
}

TEST(PatternTest, NegativeOffsetsWrapWithoutASeam) {
    const auto pattern = Numbered(4, 3);
    TDIBX d(9, 7, 32);
    d.FillPattern({0, 0, 9, 7}, *pattern, -5, -1, false, false);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(d.GetPixel(x, y),
                      pattern->GetPixel(((x - 5) % 4 + 4) % 4, ((y - 1) % 3 + 3) % 3));
    }
    d.Fill(0);
    // The flip turns column 0 into pattern column 3.
    d.FillPattern({0, 0, 9, 7}, *pattern, 0, 0, true, false);
    EXPECT_EQ(d.GetPixel(0, 0), pattern->GetPixel(3, 0));
    TDIBX clipped(9, 7, 32);
    clipped.SetClipRect({3, 2, 9, 7});
    // With offset 1, clipped pixel (3, 2) shows column (3 + 1) % 4 = 0, so the pattern keeps its
    // phase from the rectangle, not from the clip.
    clipped.FillPattern({0, 0, 9, 7}, *pattern, 1, 0, false, false);
    EXPECT_EQ(clipped.GetPixel(3, 2), pattern->GetPixel(0, 2));
}

TEST(PatternTest, ScaledPatternsStepByTheInverseScale) {
    const auto pattern = Numbered(4, 1);
    TDIBX d(16, 1, 32);
    // A horizontal scale of 512 halves the step, so each pattern column covers two pixels; 256
    // keeps rows 1:1.
    d.FillPatternScaled({0, 0, 16, 1}, 512, 256, *pattern, 0, 0, false, false, false, 255);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(d.GetPixel(x, 0), pattern->GetPixel((x / 2) % 4, 0)) << x;
}

TEST(GlyphTest, MonoSmoothCountsInkPerBox) {
    TDIBX glyph(8, 4, 1);  // two boxes: left fully inked (0 bits), right half inked
    glyph.Fill(0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 6; x < 8; ++x)
            glyph.SetPixel(x, y, 1);
    }
    TDIBX d(2, 1, 32);
    d.Fill(0x000000);
    // The last argument is the 4 x 4 box each destination pixel averages. The right box has 8 of
    // 16 pixels inked, giving (255 * 8) >> 4 = 0x7F per channel.
    d.DrawMonoSmooth(0, 0, glyph, {0, 0, 8, 4}, 0xFFFFFF, false, false, 255, 4);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d.GetPixel(1, 0), 0x7F7F7Fu);  // (255 * 8 + 0 * 8) >> 4
    d.Fill(0);
    // With this flag set, the first pixel takes the half-inked value the right box gave before.
    d.DrawMonoSmooth(0, 0, glyph, {0, 0, 8, 4}, 0xFFFFFF, true, false, 255, 4);
    EXPECT_EQ(d.GetPixel(0, 0), 0x7F7F7Fu);
}

TEST(PalettedTest, ColourTablesAreBoundedAndKeysSkipped) {
    TDIBX src(4, 1, 4);
    for (int x = 0; x < 4; ++x)
        src.SetPixel(x, 0, static_cast<uint32_t>(x * 5));  // 0, 5, 10, 15
    src.SetTransparentColor(0);
    const uint32_t colors[11] = {1, 2, 3, 4, 5, 0xABCDEF, 7, 8, 9, 10, 0x123456};
    TDIBX d(4, 1, 32);
    // Source values 0, 5, 10 and 15 index the colour table. 0 is the key and is skipped, and 15
    // lies past the 11 entries, so only 5 and 10 draw.
    d.DrawPaletted(0, 0, src, {0, 0, 4, 1}, false, false, 255, colors);
    EXPECT_EQ(d.GetPixel(0, 0), 0u);  // the key
    EXPECT_EQ(d.GetPixel(1, 0), 0xABCDEFu);
    EXPECT_EQ(d.GetPixel(2, 0), 0x123456u);
    EXPECT_EQ(d.GetPixel(3, 0), 0u);  // index 15 lies past the table
}

TEST(WaveTest, RowsAreShiftedByTheirOffsetsBandByBand) {
    TDIBX target(12, 4, 32);
    TDIBXWave wave(&target);
    // The wave covers target columns 2..7, and each row is moved by its offset.
    wave.SetPosition(2, 0);
    wave.SetSize(6, 4, 32);
    wave.RowOffsets() = {0, 0, 1, -2};
    EXPECT_EQ(wave.GetBitCount(), 32);
    // Row 2 moves right by 1 to columns 3..8, and row 3 moves left by 2 to columns 0..5.
    wave.FillRect({2, 0, 8, 4}, 0xFF);
    EXPECT_EQ(target.GetPixel(2, 0), 0xFFu);
    EXPECT_EQ(target.GetPixel(8, 0), 0u);
    EXPECT_EQ(target.GetPixel(2, 2), 0u);
    EXPECT_EQ(target.GetPixel(8, 2), 0xFFu);
    EXPECT_EQ(target.GetPixel(0, 3), 0xFFu);
    EXPECT_EQ(target.GetPixel(6, 3), 0u);
    // Filling through the wave leaves the target's clip empty.
    EXPECT_EQ(target.ClipRect().Right, 0);
    wave.AddClipRect({0, 0, 20, 2});
    // The added clip is cut to the wave's columns 2..7 and passed on to the target.
    EXPECT_EQ(wave.ClipRect(), (TRect{2, 0, 8, 2}));
    EXPECT_EQ(target.ClipRect(), (TRect{2, 0, 8, 2}));
    // Rotated and stretched drawing reach the target too.
    TDIBX t2(12, 4, 32);
    TDIBXWave w2(&t2);
    w2.SetPosition(0, 0);
    w2.SetSize(12, 4, 32);
    w2.RowOffsets() = {1, 1, 1, 1};
    const auto src = Numbered(2, 2);
    // Offsets of 1 move the stretched pixels one column right, so target column 0 stays empty.
    w2.StretchDraw({0, 0, 4, 4}, *src, {0, 0, 2, 2}, false, false, false, 255);
    EXPECT_EQ(t2.GetPixel(1, 0), src->GetPixel(0, 0));
    EXPECT_EQ(t2.GetPixel(0, 0), 0u);
}

}  // namespace
}  // namespace kiso
