// Reading Windows cursor and icon files into pointer pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "render/cursorfile.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

void Put16(std::string& s, uint16_t v) {
    s.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(std::string& s, uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// An image of a cursor file: its directory fields and its stored bytes.
struct TImage {
    uint16_t field_a = 0;  // hotspot x of a cursor
    uint16_t field_b = 0;  // hotspot y of a cursor
    std::string data;
};

constexpr uint16_t kCur = 2, kIco = 1;

std::string CursorFile(const std::vector<TImage>& images, uint16_t type = kCur) {
    std::string s;
    Put16(s, 0);
    Put16(s, type);
    Put16(s, static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const TImage& image : images) {
        s += std::string("\x20\x20\x00\x00", 4);  // sizes and colours: the image's header counts
        Put16(s, image.field_a);
        Put16(s, image.field_b);
        Put32(s, static_cast<uint32_t>(image.data.size()));
        Put32(s, offset);
        offset += static_cast<uint32_t>(image.data.size());
    }
    for (const TImage& image : images)
        s += image.data;
    return s;
}

// A bitmap image: info header (height doubled), palette, colour rows and mask rows, both given
// in file order (bottom row first) and padded here to 4 bytes.
std::string BitmapImage(int32_t w, int32_t h, uint16_t bits, const std::vector<uint32_t>& palette,
                        const std::vector<std::string>& rows,
                        const std::vector<std::string>& mask_rows) {
    std::string s;
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h * 2));
    Put16(s, 1);
    Put16(s, bits);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, static_cast<uint32_t>(palette.size()));
    Put32(s, 0);
    for (uint32_t c : palette)
        Put32(s, c);
    const auto padded = [](std::string row) {
        row.resize((row.size() + 3) / 4 * 4, '\0');
        return row;
    };
    for (const std::string& row : rows)
        s += padded(row);
    for (const std::string& row : mask_rows)
        s += padded(row);
    return s;
}

// A solid w x h bitmap of the given depth, every mask bit clear.
std::string SolidBitmap(int32_t w, int32_t h, uint16_t bits) {
    const size_t row_bytes = (static_cast<size_t>(w) * bits + 7) / 8;
    std::vector<uint32_t> palette;
    if (bits <= 8) palette.assign(size_t{1} << bits, 0x123456);
    return BitmapImage(w, h, bits, palette,
                       std::vector<std::string>(h, std::string(row_bytes, '\x11')),
                       std::vector<std::string>(h, std::string((w + 7) / 8, '\0')));
}

std::string Row32(std::initializer_list<uint32_t> pixels) {
    std::string row;
    for (uint32_t p : pixels)
        Put32(row, p);
    return row;
}

TEST(CursorFileTest, ThirtyTwoBitImagesTakeAlphaFromTheirBytesElseFromTheMask) {
    // Alpha bytes: the mask is not needed and may be missing.
    const std::string with_alpha = CursorFile(
        {{1, 0,
          BitmapImage(2, 2, 32, {},
                      {Row32({0x80102030, 0x00000000}), Row32({0xFFFF0000, 0x40000040})}, {})}});
    TCursorImage cursor = ReadCursorFile(Bytes(with_alpha), "hand.cur");
    ASSERT_EQ(cursor.image.width, 2);
    ASSERT_EQ(cursor.image.height, 2);
    EXPECT_TRUE(cursor.image.has_alpha);
    EXPECT_EQ(cursor.image.pixels,
              (std::vector<uint32_t>{0xFFFF0000, 0x40000040, 0x80102030, 0x00000000}));
    EXPECT_EQ(cursor.hot_x, 1);
    EXPECT_EQ(cursor.hot_y, 0);

    // No alpha anywhere: the mask decides; the hotspot is kept on the picture.
    const std::string masked = CursorFile(
        {{5, 9,
          BitmapImage(2, 1, 32, {}, {Row32({0x00ABCDEF, 0x00000000})}, {std::string("\x40", 1)})}});
    cursor = ReadCursorFile(Bytes(masked), "hand.cur");
    EXPECT_EQ(cursor.image.pixels, (std::vector<uint32_t>{0xFFABCDEF, 0x00000000}));
    EXPECT_EQ(cursor.hot_x, 1);
    EXPECT_EQ(cursor.hot_y, 0);
}

TEST(CursorFileTest, PaletteImagesUseTheAndMask) {
    // 1 bit, 3 x 2, palette black and white. Top row: white, masked black (transparent), masked
    // white (inverts the screen: shown black). Bottom row: black, white, black, none masked.
    const std::string file =
        CursorFile({{0, 1,
                     BitmapImage(3, 2, 1, {0x000000, 0xFFFFFF},
                                 {std::string("\x40", 1), std::string("\xA0", 1)},
                                 {std::string("\x00", 1), std::string("\x60", 1)})}});
    const TCursorImage cursor = ReadCursorFile(Bytes(file), "arrow.cur");
    EXPECT_EQ(cursor.image.pixels, (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000, 0xFF000000,
                                                          0xFF000000, 0xFFFFFFFF, 0xFF000000}));
    EXPECT_EQ(cursor.hot_y, 1);

    // 4 and 8 bits with a short palette (entries past it are black), 24 and 16 bits.
    struct TCase {
        uint16_t bits;
        std::vector<uint32_t> palette;
        std::string row;
        uint32_t first, second;
    };
    const std::vector<TCase> cases = {
        {4, {0x0000FF, 0x00FF00}, std::string("\x17", 1), 0xFF00FF00, 0xFF000000},
        {8, {0x0000FF, 0x00FF00}, std::string("\x00\x01", 2), 0xFF0000FF, 0xFF00FF00},
        {24, {}, std::string("\x01\x02\x03\x04\x05\x06", 6), 0xFF030201, 0xFF060504},
        {16, {}, std::string("\x1F\x00\x00\x7C", 4), 0xFF0000FF, 0xFFFF0000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string one_row = CursorFile(
            {{0, 0, BitmapImage(2, 1, c.bits, c.palette, {c.row}, {std::string("\0", 1)})}});
        const TCursorImage decoded = ReadCursorFile(Bytes(one_row), "x.cur");
        EXPECT_EQ(decoded.image.pixels, (std::vector<uint32_t>{c.first, c.second}));
    }
}

TEST(CursorFileTest, PngImagesDecodeWithTheirAlpha) {
    TRgbaImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.has_alpha = true;
    picture.pixels = {0xFF102030, 0x00000000, 0x80FFFFFF, 0x7F010203, 0xFF000000, 0x01FF00FF};
    const std::string file = CursorFile({{2, 1, EncodePng(picture)}});
    const TCursorImage cursor = ReadCursorFile(Bytes(file), "busy.cur");
    EXPECT_EQ(cursor.image.width, 3);
    EXPECT_EQ(cursor.image.pixels, picture.pixels);
    EXPECT_EQ(cursor.hot_x, 2);
    EXPECT_EQ(cursor.hot_y, 1);
}

// The image nearest to 32 x 32 shows; equally near ones give way to the deeper one; an icon's
// hotspot is its centre.
TEST(CursorFileTest, TheImageNearestThePointerSizeAndDeepestIsChosen) {
    const std::string file = CursorFile({{1, 1, SolidBitmap(16, 16, 32)},
                                         {2, 2, SolidBitmap(32, 32, 4)},
                                         {3, 3, SolidBitmap(48, 48, 32)},
                                         {4, 4, SolidBitmap(32, 32, 24)},
                                         {5, 5, SolidBitmap(32, 32, 8)}});
    TCursorImage cursor = ReadCursorFile(Bytes(file), "many.cur");
    EXPECT_EQ(cursor.image.width, 32);
    EXPECT_EQ(cursor.hot_x, 4);
    EXPECT_EQ(cursor.image.pixels[0], 0xFF111111u);

    const std::string icon =
        CursorFile({{1, 32, SolidBitmap(64, 64, 32)}, {1, 8, SolidBitmap(24, 20, 8)}}, kIco);
    cursor = ReadCursorFile(Bytes(icon), "app.ico");
    EXPECT_EQ(cursor.image.width, 24);
    EXPECT_EQ(cursor.hot_x, 12);
    EXPECT_EQ(cursor.hot_y, 10);
    EXPECT_EQ(cursor.image.pixels[0], 0xFF123456u);
}

void ExpectReadError(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    try {
        ReadCursorFile(Bytes(bytes), "broken.cur");
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.cur"), std::string::npos) << e.what();
    }
}

TEST(CursorFileTest, DamagedFilesRaiseReadErrors) {
    const std::string good = CursorFile({{0, 0, SolidBitmap(4, 3, 8)}});
    const std::string png_good = CursorFile({{0, 0, EncodePng({2, 2, {1, 2, 3, 4}, false})}});
    ASSERT_NO_THROW(ReadCursorFile(Bytes(good), "good.cur"));
    ASSERT_NO_THROW(ReadCursorFile(Bytes(png_good), "good.cur"));
    // A PNG whose pixels are all there reads without its end chunk (the last 12 bytes).
    for (const auto& [file, tail] : {std::pair{&good, 0}, std::pair{&png_good, 12}}) {
        for (size_t n = 0; n < file->size() - tail; ++n) {
            // The file cut short, and the image's own bytes cut short within an intact file.
            ExpectReadError(file->substr(0, n), "file cut at " + std::to_string(n));
            if (n < 22) continue;
            std::string short_image = *file;
            const uint32_t size = static_cast<uint32_t>(n - 22);
            std::memcpy(short_image.data() + 14, &size, 4);
            ExpectReadError(short_image, "image cut at " + std::to_string(size));
        }
    }

    const auto patched = [&](size_t at, const std::string& bytes) {
        std::string file = good;
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    const auto u32 = [](uint32_t v) {
        std::string s;
        Put32(s, v);
        return s;
    };
    ExpectReadError(patched(4, "\xFF\xFF"), "directory count past the end");
    ExpectReadError(patched(4, std::string("\0\0", 2)), "no images");
    ExpectReadError(patched(2, "\x03"), "neither cursor nor icon");
    ExpectReadError(patched(18, u32(static_cast<uint32_t>(good.size()))), "offset past the end");
    ExpectReadError(patched(18, u32(0xFFFFFFF0)), "offset far past the end");
    ExpectReadError(patched(14, u32(0xFFFFFFFF)), "size past the end");
    ExpectReadError(patched(22 + 4, u32(300)), "width past the cap");
    ExpectReadError(patched(22 + 4, u32(0)), "zero width");
    ExpectReadError(patched(22 + 8, u32(0x80000000)), "negative height");
    ExpectReadError(patched(22 + 8, u32(1)), "no rows");
    ExpectReadError(patched(22 + 14, "\x02"), "bit count 2");
    ExpectReadError(patched(22 + 16, "\x01"), "compressed");
    ExpectReadError(patched(22, u32(12)), "core header");
    ExpectReadError(patched(22, u32(0x10000)), "header past the image");
    ExpectReadError(
        "RIFF\x10\x00\x00\x00"
        "ACONanih",
        "animated");

    // A PNG that claims a huge size is refused before it is decoded; one that is damaged after
    // its header is refused by the decoder.
    std::string huge = png_good;
    huge.replace(22 + 16, 8, std::string("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    ExpectReadError(huge, "huge PNG");
    std::string damaged = png_good;
    damaged[damaged.size() - 20] ^= 0x55;
    ExpectReadError(damaged, "damaged PNG");
}

}  // namespace
}  // namespace kiso
