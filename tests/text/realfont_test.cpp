// Glyphs of a real font (IPAGothic, standing in for ＭＳ ゴシック) through the cache into cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/cp932.h"
#include "base/sjis.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/dibx.h"
#include "render/pngcodec.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

// The face name is passed to GetGlyph in CP932, the same encoding the character codes come from.
const std::string kGothic = Utf8ToCp932("ＭＳ ゴシック");

// Splits a Shift-JIS string into character codes. A lead byte followed by another byte gives one
// code, (lead << 8) | next, and consumes both bytes. Any other byte, including a lead byte in the
// last position, becomes its own code.
std::vector<uint16_t> Codes(const std::string& sjis) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < sjis.size(); ++i) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        codes.push_back(IsLeadByte(b) && i + 1 < sjis.size()
                            ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[++i]))
                            : b);
    }
    return codes;
}

// The bounding box of the non-zero mask pixels.
TRect InkBox(const TDIBX& mask) {
    // The box starts inverted, with left and top at the far edges and right and bottom at zero, so
    // the first inked pixel sets all four edges. A mask with no ink at all comes back still
    // inverted.
    TRect box{mask.Width(), mask.Height(), 0, 0};
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (mask.GetPixel(x, y) == 0) continue;
            // Right and Bottom are exclusive, which is why a pixel at x widens Right to x + 1.
            box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                   std::max(box.Bottom, y + 1)};
        }
    }
    return box;
}

TEST(RealFont, EveryMaskStaysInItsCellAndNarrowGlyphsAreCentred) {
    auto fonts = platform::OpenFreeTypeFonts();
    // Needs the FreeType backend to find a font; the message names the one the tests expect.
    ASSERT_TRUE(fonts->HasFont()) << "IPAGothic is not installed";
    TFontPixelManager cache(fonts.get());
    // The string holds ten characters: four kanji and kana, three full-width letters and three
    // ASCII letters. The size check shows that Codes paired every double-byte character.
    const std::vector<uint16_t> codes = Codes(Utf8ToCp932("漢字かなＡＢＣabc"));
    ASSERT_EQ(codes.size(), 10u);
    // Every code is checked at quality 3 and at quality 0, set on the cache before any glyph is
    // fetched.
    for (int32_t quality : {3, 0}) {
        cache.SetQuality(quality);
        for (uint16_t code : codes) {
            // Each glyph alone, in a 24-pixel cell with room around it to catch overflow.
            TDIBX color(72, 72, 32), mask(72, 72, 8);
            // The cell is the middle 24×24 square of a 72×72 bitmap. That leaves 24 pixels on
            // every side, so ink drawn outside the cell still lands in the mask and fails
            // Contains.
            const TRect cell{24, 24, 48, 48};
            TRect area;
            cache.GetGlyph(code, kGothic, 0, 24)
                ->DrawInto(color, mask, area, 0, 0, 0xFFFFFF, false, false, 0, 0, cell);
            const TRect ink = InkBox(mask);
            EXPECT_TRUE(Contains(cell, ink)) << std::hex << code << " quality " << quality;
            // Only 'a' is checked for centring. A narrow glyph in a full 24-pixel cell must have
            // left and right margins within 2 pixels of each other.
            if (code == 'a') {
                const int left = ink.Left - cell.Left, right = cell.Right - ink.Right;
                EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
            }
        }
    }
}

// A strip of the glyphs with border, shadow and underline for people to look at:
// <build>/bin/text-glyphs.png.
TEST(RealFont, WritesAPictureOfBorderedGlyphs) {
    auto fonts = platform::OpenFreeTypeFonts();
    ASSERT_TRUE(fonts->HasFont());
    TFontPixelManager cache(fonts.get());
    const std::vector<uint16_t> codes = Codes(Utf8ToCp932("漢字かなＡＢＣabc"));
    // The width is ten 24-pixel cells plus 8 spare pixels. The height of 32 leaves room under each
    // 2–28 cell.
    TDIBX color(24 * 10 + 8, 32, 32), mask(24 * 10 + 8, 32, 8);
    for (size_t i = 0; i < codes.size(); ++i) {
        TRect area;
        const int x = 2 + 24 * static_cast<int>(i);
        // Each glyph gets its own cell at x = 2 + 24 * i, so the third starts at x = 50. The first
        // boolean argument is true only for the last glyph and the second only for the first
        // glyph.
        cache.GetGlyph(codes[i], kGothic, kStyleUnderline, 24)
            ->DrawInto(color, mask, area, 0x404040, 0x802000, 0xFFFFFF, i + 1 == codes.size(),
                       i == 0, 2, 2, {x, 2, x + 24, 28});
        EXPECT_FALSE(IsEmpty(area));
    }
    // Each colour pixel gets the mask value shifted into its top byte, so the mask becomes the
    // alpha of the PNG.
    TRgbaImage image{color.Width(), color.Height(), {}, true};
    for (int y = 0; y < color.Height(); ++y) {
        for (int x = 0; x < color.Width(); ++x)
            image.pixels.push_back(color.GetPixel(x, y) | mask.GetPixel(x, y) << 24);
    }
    // KISO_BIN_DIR picks the output folder; when it is unset, the picture goes to the system temp
    // directory.
    const char* dir = std::getenv("KISO_BIN_DIR");
    const std::filesystem::path out =
        (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
        "text-glyphs.png";
    std::ofstream(out, std::ios::binary) << EncodePng(image);
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace kiso
