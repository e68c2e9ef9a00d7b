/*
 * Exercises the brim frame reader: each test builds a file from the fixture's FileSpec, FrameSpec
 * and LayerSpec, encodes it with Encode, loads it through TBrimFrameList::LoadFromBytes and
 * compares the decoded surfaces with pictures worked out independently here. The first
 * TBrimFrameList constructor argument acts as the scramble key, as the right-key and wrong-key
 * lists show, and in the palette test the second one picks the converted depth. Layer composition
 * is re-derived with Mix and tiling with tile_pixels. Damaged input must throw EReadError and
 * leave the list with no frames.
 */
#include "render/brims.h"

#include <gtest/gtest.h>

#include <random>

#include "base/errors.h"
#include "brim_fixture.h"

namespace kiso {
namespace {

using test::Encode;
using test::FileSpec;
using test::FrameSpec;
using test::LayerSpec;
using test::Picture;
using test::Rows;
using test::Zlib;

Picture RandomPicture(int w, int h, int bits, std::mt19937& rng) {
    Picture p{w, h, bits, {}};
    // Mask per depth: 16 bits gives 0xFFFF, 8 gives 0xFF, 15 gives 0x7FFF, and 24 or 32 give
    // 0xFFFFFF, so 32-bit pictures have a zero top byte, which is what the reader yields after
    // clearing the fourth byte.
    const uint32_t mask = bits >= 24 ? 0xFFFFFF : (1u << (bits == 15 ? 15 : bits)) - 1;
    for (int i = 0; i < w * h; ++i)
        p.pixels.push_back(rng() & mask);
    return p;
}

void Load(TBrimFrameList& list, const std::string& bytes, TBrimLoadOptions options = {}) {
    list.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, options,
                       "test.brm");
}

// ASSERT_* ends only this helper, so a size mismatch stops before the pixel loop could read out of
// range, and the first differing pixel stops the rest; the calling test then carries on.
void ExpectPicture(const TDIBX& s, const Picture& p, const std::string& what) {
    ASSERT_EQ(s.Width(), p.w) << what;
    ASSERT_EQ(s.Height(), p.h) << what;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x)
            ASSERT_EQ(s.GetPixel(x, y), p.At(x, y)) << what << " at " << x << "," << y;
    }
}

// The 32-bit blend of the format: weights a and 255 - a over 256.
uint32_t Mix(uint32_t d, uint32_t s, uint32_t a) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t dc = d >> shift & 0xFF, sc = s >> shift & 0xFF;
        // Only the three colour bytes are blended and the top byte of the result stays zero.
        // Example: dc 0, sc 255, a 128 gives (127 * 0 + 128 * 255) >> 8 = 32640 >> 8 = 127.
        out |= (((255 - a) * dc + a * sc) >> 8) << shift;
    }
    return out;
}

TEST(BrimReaderTest, EveryVersionReadsItsFramesInStorageOrder) {
    std::mt19937 rng(1);
    for (int version : {0, 99, 100, 101, 102, 103, 104, 105, 106}) {
        const Picture a = RandomPicture(5, 3, 24, rng), b = RandomPicture(5, 3, 24, rng);
        FileSpec f;
        f.version = version;
        f.background = 0x00112233;
        for (const Picture* p : {&a, &b}) {
            FrameSpec fr{.w = 5, .h = 3, .bits = 24};
            fr.layers.push_back({.color = Zlib(Rows(*p))});
            f.frames.push_back(fr);
        }
        TBrimFrameList list;
        Load(list, Encode(f));
        EXPECT_EQ(list.Version(), version);
        // Only versions above 101 give back the stored background; older ones report 0.
        EXPECT_EQ(list.BackgroundColor(), version > 101 ? 0x00112233 : 0);
        ASSERT_EQ(list.Count(), 2) << version;
        ExpectPicture(*list.Frame(0).picture, a, "frame 0 v" + std::to_string(version));
        ExpectPicture(*list.Frame(1).picture, b, "frame 1 v" + std::to_string(version));
    }
}

TEST(BrimReaderTest, LayersComposeByOpacityKeyAndAlpha) {
    std::mt19937 rng(2);
    const Picture base = RandomPicture(6, 4, 32, rng);
    Picture keyed = RandomPicture(6, 4, 32, rng);
    // The key is the keyed layer's first pixel; pixel 5 is set to it too, so at least two pixels
    // of this layer are skipped.
    const uint32_t key = keyed.pixels[0];
    keyed.pixels[5] = key;
    keyed.pixels[7] = base.pixels[7];  // an equal pixel is left alone
    const Picture top = RandomPicture(6, 4, 32, rng);
    Picture alpha{6, 4, 8, {}};
    // Alpha cycles through 0, 255 and a random value so the expected loop hits each of its
    // branches: keep, replace and blend.
    for (int i = 0; i < 24; ++i)
        alpha.pixels.push_back(i % 3 == 0   ? 0
                               : i % 3 == 1 ? 255
                                            : static_cast<uint32_t>(rng() % 256));
    // A constant alpha on the first layer does not change the expected colours but must come back
    // as the frame's alpha.
    Picture first_alpha{6, 4, 8, std::vector<uint32_t>(24, 77)};

    FileSpec f;
    f.background = 0x00FF0000;
    FrameSpec fr{.w = 6, .h = 4, .bits = 32};
    fr.layers.push_back(
        {.alpha_flag = true, .color = Zlib(Rows(base)), .alpha = Zlib(Rows(first_alpha))});
    fr.layers.push_back(
        {.key = static_cast<int32_t>(key), .opacity = 128, .color = Zlib(Rows(keyed))});
    // An invisible layer: the expected loop ignores it, though it still counts among the four kept
    // layers.
    fr.layers.push_back({.visible = false, .color = Zlib(Rows(RandomPicture(6, 4, 32, rng)))});
    // The top layer has a key of 5 as well as alpha data; the expected loop applies only the
    // alpha.
    fr.layers.push_back(
        {.key = 5, .alpha_flag = true, .color = Zlib(Rows(top)), .alpha = Zlib(Rows(alpha))});
    f.frames.push_back(fr);
    TBrimFrameList list;
    Load(list, Encode(f), {.keep_layers = true});

    // The expected picture starts from the first layer's colours unblended, so the red background
    // never shows despite that layer's alpha.
    Picture want = base;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        uint32_t& d = want.pixels[i];
        const uint32_t s = keyed.pixels[i];
        // Key pixels are skipped as well as equal ones; the rest blend at the layer's opacity of
        // 128.
        if (s != key && s != d) d = Mix(d, s, 128);
        const uint32_t k = alpha.pixels[i];
        // Alpha 0 keeps the pixel below, 255 takes the top pixel, anything else blends with Mix at
        // that alpha.
        d = k == 0 ? d : k == 255 ? top.pixels[i] : Mix(d, top.pixels[i], k);
    }
    ExpectPicture(*list.Frame(0).picture, want, "composed");
    ASSERT_TRUE(list.Frame(0).alpha);
    ExpectPicture(*list.Frame(0).alpha, first_alpha, "frame alpha");
    ASSERT_EQ(list.Frame(0).layers.size(), 4u);
    EXPECT_EQ(list.Frame(0).layers[3]->transparent_color, -1);  // alpha data disables the key
    // Without keep_layers the layers go.
    TBrimFrameList dropped;
    Load(dropped, Encode(f));
    EXPECT_TRUE(dropped.Frame(0).layers.empty());
}

// Only the first visible layer gives the frame its alpha picture; an opaque background under a
// layer with alpha keeps the frame opaque.
TEST(BrimReaderTest, OnlyTheFirstVisibleLayerGivesTheFrameAlpha) {
    std::mt19937 rng(4);
    const Picture hidden_alpha{3, 2, 8, std::vector<uint32_t>(6, 11)};
    const Picture top_alpha{3, 2, 8, std::vector<uint32_t>(6, 99)};
    const auto layer = [&](bool visible, const Picture* alpha) {
        LayerSpec l{.visible = visible, .color = Zlib(Rows(RandomPicture(3, 2, 32, rng)))};
        if (alpha) {
            l.alpha_flag = true;
            l.alpha = Zlib(Rows(*alpha));
        }
        return l;
    };
    // Loads a one-frame file and moves the frame's alpha out before the list is destroyed at the
    // end of the lambda.
    const auto frame_alpha = [](std::vector<LayerSpec> layers) {
        FileSpec f;
        FrameSpec fr{.w = 3, .h = 2, .bits = 32};
        fr.layers = std::move(layers);
        f.frames.push_back(fr);
        TBrimFrameList list;
        Load(list, Encode(f));
        return std::move(list.Frame(0).alpha);
    };
    // The first visible layer has no alpha, so the frame gets none even though the second layer
    // carries some.
    EXPECT_FALSE(frame_alpha({layer(true, nullptr), layer(true, &top_alpha)}));
    // The hidden first layer's alpha is skipped; the frame takes the alpha of the first visible
    // layer.
    const auto alpha = frame_alpha({layer(false, &hidden_alpha), layer(true, &top_alpha)});
    ASSERT_TRUE(alpha);
    ExpectPicture(*alpha, top_alpha, "the first visible layer's alpha");
}

TEST(BrimReaderTest, FirstLayerOpaqueIgnoresTheFirstLayersKey) {
    std::mt19937 rng(3);
    Picture p = RandomPicture(3, 2, 32, rng);
    const uint32_t key = p.pixels[0];
    // With opaque 0 the key hides pixel (0, 0) and the background shows; with 1 the key is ignored
    // and the pixel keeps the key's colour.
    for (int opaque : {0, 1}) {
        FileSpec f;
        f.version = 105;
        f.first_opaque = opaque;
        f.background = 0x000000FF;  // red
        FrameSpec fr{.w = 3, .h = 2, .bits = 32};
        fr.layers.push_back({.key = static_cast<int32_t>(key), .color = Zlib(Rows(p))});
        f.frames.push_back(fr);
        TBrimFrameList list;
        Load(list, Encode(f));
        // The stored background 0x000000FF appears in the picture as 0xFF0000, so background and
        // pixels use opposite byte orders.
        EXPECT_EQ(list.Frame(0).picture->GetPixel(0, 0), opaque ? key : 0xFF0000u);
    }
}

TEST(BrimReaderTest, PaletteFramesConvertWithTheirTransparentIndex) {
    FileSpec f;
    FrameSpec fr{.key = 2, .w = 4, .h = 2, .bits = 8};
    fr.palette.resize(256);
    fr.palette[1] = 0x00010203;
    fr.palette[2] = 0x00A0B0C0;
    fr.palette[3] = 0x00A0B0C0;  // same colour as the key
    const Picture p{4, 2, 8, {1, 1, 3, 1, 1, 2, 1, 1}};
    fr.layers.push_back({.color = Zlib(Rows(p))});
    f.frames.push_back(fr);
    // A second argument of 0 yields 24-bit converted pictures here; 32 below yields 32-bit ones.
    TBrimFrameList list(0, 0);
    Load(list, Encode(f));
    const TBrimFrame& frame = list.Frame(0);
    EXPECT_EQ(frame.picture->GetBitCount(), 24);
    EXPECT_EQ(frame.picture->GetPixel(0, 0), 0x010203u);
    // Pixel (2, 0) holds index 3, whose colour equals the key's, so after conversion it carries
    // the same colour as the frame's transparent_color.
    EXPECT_EQ(frame.picture->GetPixel(2, 0), 0xA0B0C0u);
    EXPECT_EQ(frame.transparent_color, 0xA0B0C0);
    TBrimFrameList raw(0, 0);
    // With convert off the 8-bit indexes stay, so pixel (1, 1) reads back as index 2.
    Load(raw, Encode(f), {.convert = false});
    EXPECT_EQ(raw.Frame(0).picture->GetBitCount(), 8);
    EXPECT_EQ(raw.Frame(0).picture->GetPixel(1, 1), 2u);
    TBrimFrameList four(0, 32);
    // The same indexes all fit in 4 bits, so a 16-entry palette gives the same colours; index 2 at
    // (1, 1) gives 0xA0B0C0.
    fr.bits = 4;
    fr.palette.resize(16);
    f.frames = {fr};
    f.frames[0].layers = {{.color = Zlib(Rows(Picture{4, 2, 4, p.pixels}))}};
    Load(four, Encode(f));
    EXPECT_EQ(four.Frame(0).picture->GetBitCount(), 32);
    EXPECT_EQ(four.Frame(0).picture->GetPixel(1, 1), 0xA0B0C0u);
}

TEST(BrimReaderTest, TilesWithEdgesAndReferences) {
    std::mt19937 rng(4);
    // 10 x 7 in tiles of 4 x 3: 3 columns (the last 2 wide), 3 rows (the top one 1 high).
    Picture p0 = RandomPicture(10, 7, 32, rng);
    Picture p1 = RandomPicture(10, 7, 32, rng);
    const int cols = 3;
    // Copies tile from_pos of from into tile pos of p, both numbered row by row from the bottom in
    // 3 columns, dropping pixels that fall outside 10 x 7.
    auto tile_pixels = [&](Picture& p, int pos, const Picture& from, int from_pos) {
        const int tx = pos % cols, ty = pos / cols, fx = from_pos % cols, fy = from_pos / cols;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i) {
                // Storage rows count from the bottom, so storage row r is picture row 6 - r.
                // Example: tile 7 has tx 1, ty 2, storage rows 6 to 8, of which only 6 (picture
                // row 0) exists.
                const int sr = fy * 3 + j, dr = ty * 3 + j;  // storage rows
                const int sc = fx * 4 + i, dc = tx * 4 + i;
                if (dr >= 7 || dc >= 10 || sr >= 7 || sc >= 10) continue;
                p.pixels[static_cast<size_t>((6 - dr) * 10 + dc)] =
                    from.pixels[static_cast<size_t>((6 - sr) * 10 + sc)];
            }
        }
    };
    // Frame 1: tile 4 repeats tile 0; tile 7 (top row, cut) comes from frame 0's layer.
    tile_pixels(p1, 4, p1, 0);
    tile_pixels(p1, 7, p0, 7);
    std::vector<std::pair<int32_t, int32_t>> all_data(9, {-1, 0});
    std::vector<std::pair<int32_t, int32_t>> with_refs = all_data;
    // {-2, 0} reuses tile 0 of this layer; pointing at a later tile ({-2, 3} at tile 1) is refused
    // in the malformed test.
    with_refs[4] = {-2, 0};
    // A non-negative first value names a frame, here 0, whose tile at this position is reused;
    // naming a later frame is refused.
    with_refs[7] = {0, 0};
    for (bool scrambled : {false, true}) {
        FileSpec f;
        f.tile_w = 4;
        f.tile_h = 3;
        f.scramble = scrambled;
        const std::optional<int32_t> seed =
            scrambled ? std::optional<int32_t>(12345) : std::nullopt;
        FrameSpec a{.w = 10, .h = 7, .bits = 32};
        a.layers.push_back({.color = Zlib(test::Tiles(p0, 4, 3, all_data, seed))});
        FrameSpec b{.w = 10, .h = 7, .bits = 32};
        b.layers.push_back({.color = Zlib(test::Tiles(p1, 4, 3, with_refs, seed))});
        f.frames = {a, b};
        TBrimFrameList list(12345, 0);
        Load(list, Encode(f));
        ExpectPicture(*list.Frame(0).picture, p0, "tiled frame 0");
        ExpectPicture(*list.Frame(1).picture, p1, "tiled frame 1");
    }
}

TEST(BrimReaderTest, ScrambledRowsNeedTheRightKey) {
    std::mt19937 rng(5);
    const Picture p = RandomPicture(7, 9, 16, rng);
    FileSpec f;
    f.scramble = 1;
    FrameSpec fr{.w = 7, .h = 9, .bits = 16};
    fr.layers.push_back({.color = Zlib(Rows(p, 777))});
    f.frames.push_back(fr);
    TBrimFrameList right(777, 0);
    Load(right, Encode(f));
    ExpectPicture(*right.Frame(0).picture, p, "right key");
    TBrimFrameList wrong(778, 0);
    Load(wrong, Encode(f));
    bool differs = false;
    for (int y = 0; y < 9; ++y)
        differs |= wrong.Frame(0).picture->GetPixel(0, y) != p.At(0, y);
    EXPECT_TRUE(differs);
}

TEST(BrimReaderTest, UncompressedDataAndRegionLists) {
    std::mt19937 rng(6);
    const Picture p = RandomPicture(3, 3, 32, rng);
    FileSpec f;
    // Compression 1 stores the rows as they are, so the layer data below is not passed through
    // Zlib.
    f.compression = 1;
    FrameSpec fr{.name = "cell", .delay = 40, .w = 3, .h = 3, .bits = 32};
    fr.layers.push_back({.color = Rows(p)});
    // list1 comes back as region_list; no second list is written, so second_rect_list stays empty.
    fr.list1 = std::vector<TRect>{{0, 0, 2, 2}, {1, 1, 3, 3}};
    f.frames.push_back(fr);
    TBrimFrameList list;
    Load(list, Encode(f));
    ExpectPicture(*list.Frame(0).picture, p, "stored");
    EXPECT_EQ(list.Frame(0).name, "cell");
    EXPECT_EQ(list.Frame(0).delay, 40);
    ASSERT_TRUE(list.Frame(0).region_list);
    EXPECT_EQ(list.Frame(0).region_list->at(1), (TRect{1, 1, 3, 3}));
    EXPECT_FALSE(list.Frame(0).second_rect_list);
}

TEST(BrimReaderTest, FirstFrameOnly) {
    std::mt19937 rng(7);
    FileSpec f;
    for (int i = 0; i < 3; ++i) {
        FrameSpec fr{.w = 2, .h = 2, .bits = 32};
        fr.layers.push_back({.color = Zlib(Rows(RandomPicture(2, 2, 32, rng)))});
        f.frames.push_back(fr);
    }
    TBrimFrameList list;
    Load(list, Encode(f), {.first_frame_only = true});
    EXPECT_EQ(list.Count(), 1);
}

TEST(BrimReaderTest, TheFourthByteOfStoredPixelsIsCleared) {
    std::mt19937 rng(9);
    Picture dirty = RandomPicture(5, 4, 32, rng);
    for (uint32_t& v : dirty.pixels)
        v |= 0xFF000000;
    Picture clean = dirty;
    for (uint32_t& v : clean.pixels)
        v &= 0xFFFFFF;
    const std::vector<std::pair<int32_t, int32_t>> tiles(4, {-1, 0});
    struct Layout {
        std::string what;
        uint8_t compression;
        uint8_t scramble;
        int tile;
        std::string data;
    };
    // One layout per reader path; the 3 x 3 tiles cover 5 x 4 in 2 x 2 = 4 tiles, matching the
    // four entries of tiles, and the scrambled rows use key 12345 like the list.
    const std::vector<Layout> layouts = {
        {"stored rows", 1, 0, 0, Rows(dirty)},
        {"compressed rows", 0, 0, 0, Zlib(Rows(dirty))},
        {"scrambled rows", 0, 1, 0, Zlib(Rows(dirty, 12345))},
        {"tiles", 0, 0, 3, Zlib(test::Tiles(dirty, 3, 3, tiles))},
    };
    for (const Layout& l : layouts) {
        FileSpec f;
        f.compression = l.compression;
        f.scramble = l.scramble;
        f.tile_w = f.tile_h = l.tile;
        FrameSpec fr{.w = 5, .h = 4, .bits = 32};
        fr.layers.push_back({.color = l.data});
        f.frames.push_back(fr);
        TBrimFrameList list(12345, 0);
        Load(list, Encode(f), {.keep_layers = true});
        const TDIBX& layer = *list.Frame(0).layers[0]->picture;
        ExpectPicture(layer, clean, l.what);
        ExpectPicture(*list.Frame(0).picture, clean, l.what + " composed");
        const TDIBSurface& stored = layer.Surface();
        // Checks the raw stored bytes as well as GetPixel: every fourth byte, from offset 3, must
        // be zero.
        for (size_t i = 3; i < stored.ByteSize(); i += 4)
            ASSERT_EQ(stored.Bits()[i], 0) << l.what << " byte " << i;
    }
}

TEST(BrimReaderTest, MalformedFilesFailCleanly) {
    std::mt19937 rng(8);
    const Picture p = RandomPicture(4, 4, 32, rng);
    FileSpec good;
    good.tile_w = 2;
    good.tile_h = 2;
    FrameSpec fr{.w = 4, .h = 4, .bits = 32};
    fr.layers.push_back({.color = Zlib(test::Tiles(
                             p, 2, 2, std::vector<std::pair<int32_t, int32_t>>(4, {-1, 0})))});
    good.frames.push_back(fr);
    const std::string bytes = Encode(good);
    {
        TBrimFrameList list;
        Load(list, bytes);
        ExpectPicture(*list.Frame(0).picture, p, "good");
    }
    // A failed load must throw EReadError and keep no partly read frames.
    auto expect_failure = [](const std::string& data, const std::string& what) {
        TBrimFrameList list;
        EXPECT_THROW(Load(list, data), EReadError) << what;
        EXPECT_EQ(list.Count(), 0) << what;
    };
    // Cuts at 3 and 20 bytes, at half the file and one byte short of its end.
    for (size_t cut : {size_t{3}, size_t{20}, bytes.size() / 2, bytes.size() - 1})
        expect_failure(bytes.substr(0, cut), "cut at " + std::to_string(cut));
    struct Bad {
        std::vector<std::pair<int32_t, int32_t>> entries;
        std::string what;
    };
    // Tile 1 referring to tile 3 of its own layer, to frame 5 of a one-frame file, and an entry
    // kind of -7; each must be refused.
    for (const Bad& bad : {Bad{{{-1, 0}, {-2, 3}, {-1, 0}, {-1, 0}}, "forward reference"},
                           Bad{{{-1, 0}, {5, 0}, {-1, 0}, {-1, 0}}, "later frame"},
                           Bad{{{-1, 0}, {-7, 0}, {-1, 0}, {-1, 0}}, "unknown kind"}}) {
        FileSpec f = good;
        f.frames[0].layers[0].color = Zlib(test::Tiles(p, 2, 2, bad.entries));
        expect_failure(Encode(f), bad.what);
    }
    FileSpec huge = good;
    huge.frames[0].w = 30000;
    huge.frames[0].h = 30000;
    expect_failure(Encode(huge), "huge picture");
    // A few compressed bytes declaring a big picture of 1 x 1 tiles: refused without inflating
    // into a buffer of the declared size.
    FileSpec declared = good;
    declared.tile_w = declared.tile_h = 1;
    // 4096 x 4096 tiles of one pixel each is 16,777,216 tiles described by only 64 zero bytes
    // before compression.
    declared.frames[0].w = declared.frames[0].h = 4096;
    declared.frames[0].layers[0].color = Zlib(std::string(64, '\0'));
    expect_failure(Encode(declared), "declared huge");
    FileSpec bits = good;
    bits.frames[0].bits = 7;
    expect_failure(Encode(bits), "bit count");
    FileSpec frames = good;
    frames.frame_count = 1000000;
    expect_failure(Encode(frames), "frame count");
    FileSpec short_rows;
    short_rows.frames = {FrameSpec{.w = 4, .h = 4, .bits = 32}};
    // Only the first 40 bytes of the rows, fewer than the 4 x 4 x 4 = 64 bytes the pixels take.
    short_rows.frames[0].layers.push_back({.color = Zlib(Rows(p).substr(0, 40))});
    expect_failure(Encode(short_rows), "short rows");
}

}  // namespace
}  // namespace kiso
