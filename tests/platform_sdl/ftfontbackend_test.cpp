// The FreeType backend on the Debian fonts scripts/install-deps.sh installs (IPA, Noto CJK).
#include "platform/sdl/ftfontbackend.h"

#include <gtest/gtest.h>

#include <string>

namespace kiso::platform {
namespace {

class FreeTypeFonts : public ::testing::Test {
  protected:
    // Every test in this fixture needs the IPAGothic fallback; without it, the test stops here
    // with one message instead of failing on each font call.
    void SetUp() override { ASSERT_TRUE(fonts_->HasFont()) << "IPAGothic is not installed"; }
    std::unique_ptr<IFontBackend> fonts_ = OpenFreeTypeFonts();
};

TEST_F(FreeTypeFonts, WindowsFacesComeFromTheAliasTable) {
    // Windows face names map to installed families whether they are written full-width or in
    // ASCII, and in any case. For example, "ms gothic" resolves like "ＭＳ ゴシック".
    const std::pair<const char*, const char*> cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},    {"ms gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},        {"MS PMincho", "IPAPMincho"},
        {"Meiryo", "Noto Sans CJK JP"},    {"游ゴシック", "Noto Sans CJK JP"},
    };
    for (const auto& [face, family] : cases)
        EXPECT_EQ(fonts_->ResolveFace(face), family) << face;
}

TEST_F(FreeTypeFonts, OtherFacesByExactFamilyElseTheFallback) {
    // Blanks count in a family name, so "IPA P Gothic" matches nothing, and neither do unknown or
    // empty names. All three fall back to IPAGothic.
    const std::pair<const char*, const char*> cases[] = {
        {"IPAPMincho", "IPAPMincho"},
        {"ipapgothic", "IPAPGothic"},              // ASCII case does not matter
        {"IPA Pゴシック", "IPAPGothic"},           // a localised family name
        {"Noto Sans CJK JP", "Noto Sans CJK JP"},  // the regular face of a family of weights
        // fontconfig itself would take these for IPAPGothic (it ignores blanks) and for a Latin
        // font without kana: neither is installed by that name.
        {"IPA P Gothic", "IPAGothic"},
        {"Arial", "IPAGothic"},
        {"", "IPAGothic"},
    };
    for (const auto& [face, family] : cases)
        EXPECT_EQ(fonts_->ResolveFace(face), family) << face;
}

TEST_F(FreeTypeFonts, StandInsHaveAnEmOfTheSizeNamedFacesTheWindowsCell) {
    TAbcWidths kan;
    // An aliased face selected at size 24 has a height equal to the size and no internal leading,
    // so the em is the whole cell. A full-width character then spans 24 pixels and a half-width
    // one spans 12.
    ASSERT_TRUE(fonts_->SelectFont("ＭＳ ゴシック", 24, 0));
    EXPECT_EQ(fonts_->Metrics().height, 24);
    EXPECT_EQ(fonts_->Metrics().ascent + fonts_->Metrics().descent, 24);
    EXPECT_EQ(fonts_->Metrics().internal_leading, 0);
    ASSERT_TRUE(fonts_->CharAbcWidths(U'漢', kan));
    EXPECT_EQ(kan.a + kan.b + kan.c, 24);
    TAbcWidths a;
    ASSERT_TRUE(fonts_->CharAbcWidths(U'a', a));
    EXPECT_EQ(a.a + a.b + a.c, 12);

    // Named itself, IPAGothic is sized by its Windows ascent + descent, which exceed its em.
    ASSERT_TRUE(fonts_->SelectFont("IPAGothic", 24, 0));
    EXPECT_EQ(fonts_->Metrics().height, 24);
    EXPECT_GT(fonts_->Metrics().internal_leading, 0);
    ASSERT_TRUE(fonts_->CharAbcWidths(U'漢', kan));
    // Here the height 24 includes internal leading, so the em is smaller and a full-width
    // character is narrower than 24.
    EXPECT_LT(kan.a + kan.b + kan.c, 24);
}

TEST_F(FreeTypeFonts, GlyphsInOneBitAndGray) {
    ASSERT_TRUE(fonts_->SelectFont("ＭＳ ゴシック", 24, 0));
    TGlyphImage mono, gray;
    ASSERT_TRUE(fonts_->RenderGlyph(U'漢', TGlyphMode::Mono, mono));
    ASSERT_TRUE(fonts_->RenderGlyph(U'漢', TGlyphMode::Gray, gray));
    // In both modes, the glyph box fits within the 24-pixel em, its top is no higher than the
    // ascent, and the pixel buffer holds exactly pitch times rows bytes.
    for (const TGlyphImage* g : {&mono, &gray}) {
        EXPECT_GT(g->width, 16);
        EXPECT_LE(g->width, 24);
        EXPECT_GT(g->rows, 16);
        EXPECT_LE(g->top, fonts_->Metrics().ascent);
        EXPECT_EQ(g->advance, 24);
        EXPECT_EQ(g->pixels.size(), static_cast<size_t>(g->pitch) * static_cast<size_t>(g->rows));
    }
    // One-bit rows need at least one byte for every eight pixels; for example, a width of 20 needs
    // a pitch of at least 3.
    EXPECT_GE(mono.pitch, (mono.width + 7) / 8);
    // Values between 0 and 255 show that the gray mode is antialiased, not one-bit scaled up.
    int partial = 0;
    for (uint8_t v : gray.pixels)
        partial += v > 0 && v < 255;
    EXPECT_GT(partial, 0);
    // The ABC widths describe the same box.
    TAbcWidths abc;
    ASSERT_TRUE(fonts_->CharAbcWidths(U'漢', abc));
    EXPECT_EQ(abc.a, gray.left);
    EXPECT_EQ(abc.b, gray.width);

    // Selecting with kFontBold widens the drawn glyph and reports weight 700.
    TGlyphImage bold;
    ASSERT_TRUE(fonts_->SelectFont("ＭＳ ゴシック", 24, kFontBold));
    ASSERT_TRUE(fonts_->RenderGlyph(U'漢', TGlyphMode::Gray, bold));
    EXPECT_GT(bold.width, gray.width);
    EXPECT_EQ(fonts_->Metrics().weight, 700);
}

TEST_F(FreeTypeFonts, BlanksAndCharactersWithoutGlyphsDrawNothing) {
    ASSERT_TRUE(fonts_->SelectFont("ＭＳ ゴシック", 24, 0));
    // A space, an ideographic space, a private-use code point and zero all render without error.
    // Each gives an empty image but a positive advance, so the text still moves on.
    for (char32_t code : {U' ', U'\u3000', char32_t{0xE000}, char32_t{0}}) {
        TGlyphImage g;
        ASSERT_TRUE(fonts_->RenderGlyph(code, TGlyphMode::Gray, g)) << static_cast<uint32_t>(code);
        EXPECT_EQ(g.width * g.rows, 0) << static_cast<uint32_t>(code);
        EXPECT_GT(g.advance, 0) << static_cast<uint32_t>(code);
    }
}

TEST(FreeTypeFontsMissing, WithoutTheFallbackOnlyInstalledNamesWork) {
    // The alias table sends the face to a family that is not installed and leaves no fallback. The
    // alias then resolves to an empty name and an unknown face fails, but a family that is
    // installed still works by its own name.
    auto fonts = OpenFreeTypeFonts({{"ＭＳ ゴシック", "No Such Family"}});
    EXPECT_FALSE(fonts->HasFont());
    EXPECT_EQ(fonts->ResolveFace("ＭＳ ゴシック"), "");
    EXPECT_FALSE(fonts->SelectFont("Arial", 12, 0));
    EXPECT_TRUE(fonts->SelectFont("IPAGothic", 12, 0));
}

}  // namespace
}  // namespace kiso::platform
