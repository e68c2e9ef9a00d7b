// Pages rendered through the glyph cache and drawn onto a target: ruby placement, opacity, the
// visible area, and a page in a real Japanese font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/cp932.h"
#include "platform/boxfont.h"
#include "platform/files.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/pngcodec.h"
#include "text/fontpixels.h"
#include "text/kswords.h"
#include "text_helpers.h"

namespace kiso {
namespace {

using testing::Lines;

struct TRendered {
    explicit TRendered(platform::IFontBackend& fonts) : glyphs(&fonts) {
        context.glyphs = &glyphs;
        text.PageWidth = 100;
        text.PageHeight = 40;
    }
    TWdPage& Render(std::string_view markup) {
        text.ParseMarkup(Lines({markup}));
        pages.clear();
        text.LayoutPages(pages, 0, -1);
        pages[0]->SetAlphaAll(255);
        pages[0]->Render(false);
        return *pages[0];
    }
    // The columns of the mask with ink in rows [top, bottom).
    std::string InkColumns(int top, int bottom) const {
        std::string columns;
        for (int x = 0; x < text.MaskSurface.Width(); ++x) {
            bool ink = false;
            for (int y = top; y < bottom; ++y)
                ink = ink || text.MaskSurface.GetPixel(x, y) != 0;
            columns += ink ? '#' : '.';
        }
        return columns;
    }

    TFontPixelManager glyphs;
    TTextContext context;
    TKsWord text{&context};
    TWdPages pages;
};

// A ruby of two characters over four 12-pixel characters: 6-pixel cells centred on 12 and 36
// (x 9 and 33); the box font inks a 6-pixel cell from 1 to 5. The characters move down by 6.
TEST(GlyphDraw, RubySitsCentredOverItsRun) {
    platform::TBoxFont box;
    TRendered r(box);
    TWdPage& page = r.Render("<RUBY VALUE=かな>ああああ</RUBY>い");
    EXPECT_EQ(r.InkColumns(0, 6).substr(0, 60),
              std::string(10, '.') + "####" + std::string(20, '.') + "####" + std::string(22, '.'));
    EXPECT_EQ(page.Row(0)->Height, 18);
    // The character cells start below the ruby: the first ink row of あ is 6 + 2.
    EXPECT_EQ(r.text.MaskSurface.GetPixel(5, 7), 0u);
    EXPECT_NE(r.text.MaskSurface.GetPixel(5, 8), 0u);
}

TEST(GlyphDraw, OpacityAndTheVisibleAreaApplyWhenDrawing) {
    platform::TBoxFont box;
    TRendered r(box);
    r.text.TextColor = 0xFFFFFF;
    TWdPage& page = r.Render("あ<BR>い<BR>う<BR>え");
    TDIBX target;
    target.SetSize(100, 60, 32);
    const auto drawn = [&](int32_t opacity, int x, int y) {
        target.Fill(0);
        r.text.Opacity = opacity;
        r.text.DrawTarget = &target;
        r.text.DrawClip = {0, 0, 100, 60};
        page.Draw();
        return target.GetPixel(x, y) & 0xFF;
    };
    // DrawColorMask weighs a full mask at full alpha as 254/256.
    EXPECT_EQ(drawn(255, 6, 6), 253u);
    const uint32_t half = drawn(128, 6, 6);
    EXPECT_GT(half, 100u);
    EXPECT_LT(half, 160u);
    EXPECT_EQ(drawn(0, 6, 6), 0u);
    EXPECT_GT(drawn(300, 6, 6), 0u);  // additive
    // Rows below the page height are laid out on the next page; the origin moves the text.
    EXPECT_EQ(page.RowCount(), 3);
    r.text.OriginX = 20;
    r.text.OriginY = 10;
    EXPECT_EQ(drawn(255, 26, 16), 253u);
    EXPECT_EQ(drawn(255, 6, 6), 0u);
}

// Renders a page in the fallback face at 24 pixels and writes it next to the test programs
// (text-page.png) for people to look at.
TEST(GlyphDraw, ARealFontFitsItsCells) {
    const std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
    ASSERT_TRUE(fonts->HasFont()) << "scripts/install-deps.sh installs the IPA fonts";
    TRendered r(*fonts);
    r.text.DefaultSize = 24;
    r.text.PageWidth = 480;
    r.text.PageHeight = 200;
    TWdPage& page = r.Render(
        "漢字かなＡＢＣabc<BR><FONT COLOR=#C00000 BORDER=2 SHADOW=2 BCOLOR=#FFFFFF>"
        "縁取りと影</FONT> <U>下線</U> <A HREF=x>リンク</A><BR><RUBY VALUE=るび>振仮名</RUBY>");
    const TWdRow& row = *page.Row(0);
    for (int i = 0; i < 10; ++i) {
        const auto& glyph = static_cast<const TWdChar&>(*row.Children[static_cast<size_t>(i)]);
        const TRect cell{glyph.X, row.Y + glyph.Y, glyph.X + glyph.Width,
                         row.Y + glyph.Y + glyph.Height};
        EXPECT_TRUE(Contains(cell, glyph.RenderedRect())) << i;
    }
    // "a" sits in the middle of its 24-pixel cell.
    const auto& a = static_cast<const TWdChar&>(*row.Children[7]);
    int first = -1, last = -1;
    for (int x = a.X; x < a.X + a.Width; ++x) {
        for (int y = 0; y < row.Height; ++y) {
            if (r.text.MaskSurface.GetPixel(x, y) < 128) continue;
            if (first < 0) first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last + 1) / 2.0, a.X + a.Width / 2.0, 1.0);

    TRgbaImage image;
    image.width = r.text.TextSurface.Width();
    image.height = r.text.TextSurface.Height();
    image.has_alpha = true;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = r.text.TextSurface.GetPixel(x, y) & 0xFFFFFF;
            image.pixels.push_back(r.text.MaskSurface.GetPixel(x, y) << 24 | c);
        }
    }
    const char* bin = std::getenv("KISO_BIN_DIR");
    platform::WriteFileAtomic(std::string(bin ? bin : ".") + "/../text-page.png", EncodePng(image));
}

}  // namespace
}  // namespace kiso
