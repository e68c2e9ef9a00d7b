// The glyph cache over the box font: keys, eviction, qualities and what an entry holds.
#include <gtest/gtest.h>

#include "platform/boxfont.h"
#include "render/dibx.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

constexpr const char* kFace =
    "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック

TEST(GlyphCache, OneEntryPerKeyMostRecentFirst) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font, 3);
    const TFontPixel* a = cache.GetGlyph('A', kFace, 0, 24);
    EXPECT_EQ(cache.GetGlyph('A', kFace, 0, 24), a);
    EXPECT_EQ(font.render_count, 1);
    // Every part of the key makes an entry of its own.
    EXPECT_NE(cache.GetGlyph('A', kFace, kStyleBold, 24), a);
    EXPECT_NE(cache.GetGlyph('A', kFace, 0, 12), a);
    EXPECT_EQ(cache.FindGlyph('A', kFace, 3, 0, 24), a);
    // 'A' was used last of the three before 'B': the bold one goes.
    EXPECT_EQ(cache.GetGlyph('A', kFace, 0, 24), a);
    cache.GetGlyph('B', kFace, 0, 24);
    EXPECT_EQ(cache.FindGlyph('A', kFace, 3, kStyleBold, 24), nullptr);
    EXPECT_EQ(cache.FindGlyph('A', kFace, 3, 0, 24), a);
    EXPECT_NE(cache.FindGlyph('A', kFace, 3, 0, 12), nullptr);
}

TEST(GlyphCache, TheFirstOf257KeysIsEvicted) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    // Codes sharing low bytes land in the same buckets.
    for (uint16_t i = 0; i < 257; ++i)
        cache.GetGlyph(static_cast<uint16_t>(0x8240 + i), kFace, 0, 24);
    EXPECT_EQ(cache.FindGlyph(0x8240, kFace, 3, 0, 24), nullptr);
    EXPECT_NE(cache.FindGlyph(0x8241, kFace, 3, 0, 24), nullptr);
    EXPECT_NE(cache.FindGlyph(0x8240 + 256, kFace, 3, 0, 24), nullptr);
    EXPECT_EQ(font.render_count, 257);
    cache.GetGlyph(0x8240, kFace, 0, 24);
    EXPECT_EQ(font.render_count, 258);
    EXPECT_EQ(cache.FindGlyph(0x8241, kFace, 3, 0, 24), nullptr);
}

// Coverage of the box font's pixels at each quality: corner (gray 64), edge (128), inside (255).
TEST(GlyphCache, QualityIsPartOfTheKeyAndPicksTheLevels) {
    struct Case {
        int32_t quality;
        uint8_t corner, edge, inside;
    };
    const Case cases[] = {
        {0, 0, 255, 255}, {1, 79, 127, 255}, {2, 79, 159, 255}, {3, 79, 143, 255}};
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    for (const Case& c : cases) {
        cache.SetQuality(c.quality);
        const TFontPixel* glyph = cache.GetGlyph(0x82A0, kFace, 0, 24);  // あ
        ASSERT_TRUE(glyph->Bitmap) << c.quality;
        EXPECT_EQ(glyph->Quality, c.quality);
        EXPECT_EQ(glyph->Bitmap->GetPixel(0, 0), c.corner) << c.quality;
        EXPECT_EQ(glyph->Bitmap->GetPixel(5, 0), c.edge) << c.quality;
        EXPECT_EQ(glyph->Bitmap->GetPixel(5, 5), c.inside) << c.quality;
    }
    EXPECT_EQ(font.render_count, 4);
}

TEST(GlyphCache, EntriesPlaceTheBoxInTheCell) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    // Half-width A at 24: a 10 x 20 box from x 1, top 16 above the baseline at ascent 18.
    const TFontPixel* a = cache.GetGlyph('A', kFace, kStyleUnderline | kStyleStrikeOut, 24);
    ASSERT_TRUE(a->Bitmap);
    EXPECT_EQ(a->Bitmap->Width(), 10);
    EXPECT_EQ(a->Bitmap->Height(), 20);
    EXPECT_EQ(a->OffsetX, 1);
    EXPECT_EQ(a->OffsetY, 2);
    EXPECT_EQ(a->RightGap, 1);
    EXPECT_EQ(a->UnderlineSize, 2);
    EXPECT_EQ(a->StrikeTop, 10);
    EXPECT_EQ(a->StrikeSize, 2);
    EXPECT_EQ(cache.Ascent(), 18);
    // Bars only for the styles that have them.
    const TFontPixel* plain = cache.GetGlyph('A', kFace, 0, 24);
    EXPECT_EQ(plain->UnderlineSize, 0);
    EXPECT_EQ(plain->StrikeSize, 0);
    // A blank has no bitmap and keeps its width as the gap.
    const TFontPixel* space = cache.GetGlyph(0x8140, kFace, 0, 24);  // ideographic space
    EXPECT_FALSE(space->Bitmap);
    EXPECT_EQ(space->RightGap, 24);
}

TEST(GlyphCache, AFailedGrayRequestFallsBackToOneBitForGood) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    const TFontPixel* black = cache.GetGlyph(0x81A1, kFace, 0, 24);  // ■: no gray form
    ASSERT_TRUE(black->Bitmap);
    EXPECT_EQ(black->Quality, 3);
    EXPECT_EQ(black->Bitmap->GetPixel(0, 0), 0u);  // one bit: the corner is clear
    EXPECT_EQ(cache.Quality(), 0);
    EXPECT_EQ(cache.GetGlyph('A', kFace, 0, 24)->Quality, 0);
    // No form at all: an entry without bitmap, drawn as nothing.
    cache.SetQuality(3);
    const TFontPixel* white = cache.GetGlyph(0x81A0, kFace, 0, 24);  // □
    EXPECT_FALSE(white->Bitmap);
    TDIBX color(32, 32, 32), mask(32, 32, 8);
    TRect area{1, 1, 2, 2};
    white->DrawInto(color, mask, area, 0, 0, 0xFFFFFF, false, false, 2, 2, {0, 0, 24, 24});
    EXPECT_EQ(area, TRect{});
}

TEST(GlyphCache, WithoutAFontOrAUsableSizeGlyphsAreBlank) {
    TFontPixelManager none(nullptr);
    EXPECT_FALSE(none.FontUsable());
    EXPECT_FALSE(none.GetGlyph(0x8ABF, kFace, 0, 24)->Bitmap);  // 漢
    EXPECT_EQ(none.Ascent(), 0);
    EXPECT_EQ(none.FontMetrics(kFace, 0, 24), nullptr);

    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    EXPECT_TRUE(cache.FontUsable());
    for (int32_t size : {0, -5, TFontPixelManager::kMaxFontSize + 1})
        EXPECT_FALSE(cache.GetGlyph('A', kFace, 0, size)->Bitmap) << size;
    EXPECT_EQ(font.render_count, 0);
}

}  // namespace
}  // namespace kiso
