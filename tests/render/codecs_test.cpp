// Loading bitmaps and PNG images into surfaces, and saving bitmaps.
#include <gtest/gtest.h>

#include <random>

#include "render/bmpcodec.h"
#include "render/dibx.h"
#include "render/pngcodec.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace kiso {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void Put16(std::string& s, uint16_t v) {
    s.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(std::string& s, uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// A bitmap with a 40-byte info header; rows given in file order.
std::string Bitmap(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                   const std::string& extra, const std::string& rows) {
    std::string s = "BM";
    // File size: the 14-byte file header and 40-byte info header make 54, plus extra and the rows.
    Put32(s, static_cast<uint32_t>(54 + extra.size() + rows.size()));
    Put32(s, 0);
    // Pixel data starts after both headers and extra, which holds the palette or the bit masks.
    Put32(s, static_cast<uint32_t>(54 + extra.size()));
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    Put16(s, 1);
    Put16(s, bits);
    Put32(s, compression);
    Put32(s, static_cast<uint32_t>(rows.size()));
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    return s + extra + rows;
}

TEST(BmpTest, PaletteTopDownAndBitFieldBitmapsDecode) {
    // 8-bit, 2 x 2, bottom-up: the first row in the file is the bottom one.
    std::string palette;
    Put32(palette, 0x000000FF);  // index 0: blue
    Put32(palette, 0x00FF0000);  // index 1: red
    // Each row is two index bytes padded to 4; the first file row, the bottom one, is indexes 1
    // then 0, so pixel (0, 1) is red.
    std::string rows8 = std::string("\x01\x00\x00\x00", 4) + std::string("\x00\x01\x00\x00", 4);
    // The 8 bytes of palette plus 1016 zeros give 1024 bytes, 256 four-byte entries, the number an
    // 8-bit bitmap has when its colour count field is 0.
    auto img = DecodeBmp(Bytes(Bitmap(2, 2, 8, 0, palette + std::string(1016, '\0'), rows8)));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->At(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img->At(1, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img->At(0, 1) & 0xFFFFFF, 0xFF0000u);
    // 16-bit 5-6-5 through bit fields, top-down.
    std::string masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    std::string rows16;
    Put16(rows16, 0xF800);
    Put16(rows16, 0x07E0);
    // A negative height makes the rows top-down; compression 3 takes the three masks from extra.
    auto img16 = DecodeBmp(Bytes(Bitmap(2, -1, 16, 3, masks, rows16)));
    ASSERT_TRUE(img16);
    EXPECT_EQ(img16->At(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img16->At(1, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST(BmpTest, SavedBitmapsLoadBackAtAnyDepth) {
    std::mt19937 rng(21);
    test::TempDir tmp;
    TDIBX s(7, 3, 32);
    test::FillRandom(s, rng);
    s.SaveToFile(tmp.File("a.BMP"));
    const std::string saved = tmp.Read("a.BMP");
    EXPECT_EQ(saved.substr(0, 2), "BM");
    // Offset 28 is the bits-per-pixel field (14 + 14); a 32-bit surface is saved with 24 bits.
    EXPECT_EQ(saved[28], 24);  // bits per pixel
    TDIBX back(1, 1, 32);
    ASSERT_TRUE(back.LoadFromFile(tmp.File("a.BMP")));
    EXPECT_TRUE(test::SamePixels(back, s));
    TDIBX sixteen(1, 1, 16);
    // Loading into a 16-bit surface keeps its depth and converts each colour through ColorToPixel,
    // as the next check computes.
    ASSERT_TRUE(sixteen.LoadFromFile(tmp.File("a.BMP")));
    EXPECT_EQ(sixteen.GetBitCount(), 16);
    EXPECT_EQ(sixteen.GetPixel(2, 1), sixteen.ColorToPixel(s.PixelToColor(s.GetPixel(2, 1))));
    s.SaveToFile(tmp.File("a.png"));  // not a bitmap name: nothing written
    EXPECT_FALSE(back.LoadFromFile(tmp.File("a.png")));
    EXPECT_FALSE(back.LoadFromFile(tmp.File("missing.bmp")));
}

TEST(PngTest, PngsLoadWithTheirColours) {
    // Alpha is dropped on load: 0x80405060 becomes 0x405060.
    TRgbaImage image{
        3, 2, {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF, 0xFF000000, 0xFF0000FF}, true};
    const std::string png = EncodePng(image);
    TDIBX s(1, 1, 32);
    ASSERT_TRUE(s.LoadFromBytes(Bytes(png)));
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.GetPixel(0, 0), 0x102030u);
    EXPECT_EQ(s.GetPixel(1, 0), 0x405060u);
    EXPECT_EQ(s.GetPixel(2, 1), 0x0000FFu);
}

TEST(LoadTest, DamagedOrUnknownDataLeavesTheSurfaceUnchanged) {
    TRgbaImage image{4, 4, std::vector<uint32_t>(16, 0xFF00FF00), false};
    const std::string png = EncodePng(image);
    test::TempDir tmp;
    TDIBX sample(4, 4, 32);
    sample.Fill(0x00FF00);
    sample.SaveToFile(tmp.File("s.bmp"));
    const std::string bmp = tmp.Read("s.bmp");
    // A 100000 x 100000 24-bit header with only 16 bytes of rows.
    const std::string bad_sizes = Bitmap(100000, 100000, 24, 0, "", std::string(16, '\0'));
    // Truncated PNG and bitmap, impossible sizes, unknown data, bare signatures and a brim header,
    // none of which this loader accepts.
    for (const std::string& data : {png.substr(0, png.size() / 2), bmp.substr(0, bmp.size() - 5),
                                    bad_sizes, std::string("hello"), std::string("BM"),
                                    std::string("\x89PNG", 4), std::string("Brim106")}) {
        TDIBX s(2, 2, 32);
        // The surface is filled first so any change from a failed load would show in the width or
        // pixel checks.
        s.Fill(0x123456);
        EXPECT_FALSE(s.LoadFromBytes(Bytes(data)));
        EXPECT_EQ(s.Width(), 2);
        EXPECT_EQ(s.GetPixel(1, 1), 0x123456u);
    }
}

}  // namespace
}  // namespace kiso
