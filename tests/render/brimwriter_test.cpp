/*
 * Checks WriteBrim by reloading its output through TBrimFrameList::LoadFromBytes and comparing
 * names, delays, layers and pixels, and checks the kisotool png2brm and brm2png commands by
 * running the program on files in a temporary directory. For the tool, exit status 0 means
 * success, 2 a bad command line and 1 an input that could not be read. A png2brm run that fails on
 * an unreadable input leaves no output file.
 */
#include "render/brimwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "brim_fixture.h"
#include "render/pngcodec.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace kiso {
namespace {

std::unique_ptr<TDIBX> RandomSurface(int w, int h, int bits, std::mt19937& rng) {
    auto s = std::make_unique<TDIBX>(w, h, bits);
    test::FillRandom(*s, rng);
    return s;
}

TBrimFrameList Reload(const std::string& bytes, TBrimLoadOptions options = {}) {
    TBrimFrameList list;
    list.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, options,
                       "written.brm");
    return list;
}

TEST(BrimWriterTest, WritesVersion106ThatReadsBackExactly) {
    std::mt19937 rng(11);
    TBrimFrameList list;
    // Three depths in one file; delay equals the bit count so each frame's delay is distinct.
    for (int bits : {32, 16, 24}) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->name = "f" + std::to_string(bits);
        frame->delay = bits;
        frame->picture = RandomSurface(7, 5, bits, rng);
        // Only the 32-bit frame gets an 8-bit alpha picture, and only frame 0's alpha is checked
        // after reloading.
        if (bits == 32) frame->alpha = RandomSurface(7, 5, 8, rng);
        list.AddFrame(std::move(frame));
    }
    const std::string bytes = WriteBrim(list);
    // The writer emits version 106, its header starting with the seven characters Brim106,
    // unscrambled and untiled.
    EXPECT_EQ(bytes.substr(0, 7), "Brim106");
    TBrimFrameList back = Reload(bytes);
    EXPECT_EQ(back.Version(), 106);
    EXPECT_FALSE(back.Scrambled());
    EXPECT_EQ(back.TileWidth(), 0);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Frame(i).name, list.Frame(i).name);
        EXPECT_EQ(back.Frame(i).delay, list.Frame(i).delay);
        // No region list was given, so none comes back.
        EXPECT_FALSE(back.Frame(i).region_list);
        EXPECT_TRUE(test::SamePixels(*back.Frame(i).picture, *list.Frame(i).picture)) << i;
    }
    ASSERT_TRUE(back.Frame(0).alpha);
    EXPECT_TRUE(test::SamePixels(*back.Frame(0).alpha, *list.Frame(0).alpha));
}

TEST(BrimWriterTest, PicturesWithoutColumnsOrRowsSurviveARewrite) {
    TBrimFrameList list;
    // One picture with no columns and one with no rows; each must keep its other dimension of 3.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->picture = std::make_unique<TDIBX>(w, h, 32);
        list.AddFrame(std::move(frame));
    }
    TBrimFrameList back = Reload(WriteBrim(list));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Frame(0).picture->Height(), 3);
    EXPECT_EQ(back.Frame(1).picture->Width(), 3);
}

TEST(BrimWriterTest, KeepsLayers) {
    std::mt19937 rng(12);
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = RandomSurface(4, 4, 32, rng);
    for (int i = 0; i < 2; ++i) {
        auto layer = std::make_unique<TBrimLayer>();
        layer->name = "layer" + std::to_string(i);
        // The second layer's opacity of 100 must round-trip; the first is fully opaque.
        layer->opacity = i == 0 ? 255 : 100;
        layer->picture = RandomSurface(4, 4, 32, rng);
        frame->layers.push_back(std::move(layer));
    }
    list.AddFrame(std::move(frame));
    // keep_layers is needed, otherwise the reader drops the layers.
    TBrimFrameList back = Reload(WriteBrim(list), {.keep_layers = true});
    ASSERT_EQ(back.Frame(0).layers.size(), 2u);
    EXPECT_EQ(back.Frame(0).layers[1]->name, "layer1");
    EXPECT_EQ(back.Frame(0).layers[1]->opacity, 100);
    EXPECT_TRUE(
        test::SamePixels(*back.Frame(0).layers[1]->picture, *list.Frame(0).layers[1]->picture));
}

// The two kisotool commands, run as a user would.
class BrimToolTest : public ::testing::Test {
  protected:
    int Tool(const std::string& args) {
        // kisotool is built beside the test executable.
        const char* dir = std::getenv("KISO_BIN_DIR");
        const std::string exe =
            (dir ? std::filesystem::path(dir)
                 : std::filesystem::read_symlink("/proc/self/exe").parent_path()) /
            "kisotool";
        // stderr is discarded; WEXITSTATUS turns the value from std::system into the tool's exit
        // code.
        return WEXITSTATUS(std::system((exe + " " + args + " 2>/dev/null").c_str()));
    }
    // gtest builds a new fixture for each test, so each test gets its own temporary directory.
    test::TempDir tmp_;
};

TEST_F(BrimToolTest, PngToBrmAndBackKeepsPixelsAndAlpha) {
    std::mt19937 rng(13);
    // has_alpha is set and the pixels are random 32-bit values, so alpha must round-trip through
    // the brm file exactly.
    TRgbaImage image{5, 3, {}, true};
    for (int i = 0; i < 15; ++i)
        image.pixels.push_back(static_cast<uint32_t>(rng()));
    tmp_.Write("in.png", EncodePng(image));
    ASSERT_EQ(Tool("png2brm " + tmp_.File("in.png") + " " + tmp_.File("out.brm")), 0);
    ASSERT_EQ(Tool("brm2png " + tmp_.File("out.brm") + " " + tmp_.File("back.png")), 0);
    const std::string png = tmp_.Read("back.png");
    const auto back = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
}

TEST_F(BrimToolTest, PngToBrmMakesAFrameOfEachPngWithTheDelay) {
    std::mt19937 rng(15);
    // Frames keep their own sizes.
    TRgbaImage images[2] = {{4, 2, {}, true}, {3, 5, {}, true}};
    for (int i = 0; i < 2; ++i) {
        for (int p = 0; p < images[i].width * images[i].height; ++p)
            images[i].pixels.push_back(static_cast<uint32_t>(rng()));
        tmp_.Write("f" + std::to_string(i) + ".png", EncodePng(images[i]));
    }
    // --delay 40 stands between the two inputs yet applies to both frames, as the loop checks.
    ASSERT_EQ(Tool("png2brm " + tmp_.File("f0.png") + " --delay 40 " + tmp_.File("f1.png") + " " +
                   tmp_.File("out.brm")),
              0);
    TBrimFrameList back = Reload(tmp_.Read("out.brm"));
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TBrimFrame& frame = back.Frame(i);
        const TRgbaImage& image = images[i];
        EXPECT_EQ(frame.delay, 40);
        ASSERT_EQ(frame.picture->Width(), image.width);
        ASSERT_EQ(frame.picture->Height(), image.height);
        ASSERT_TRUE(frame.alpha);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint32_t p = image.pixels[static_cast<size_t>(y * image.width + x)];
                // The colour is the low 24 bits of the PNG pixel; its top byte lands in the
                // separate alpha picture.
                EXPECT_EQ(frame.picture->GetPixel(x, y) & 0xFFFFFF, p & 0xFFFFFF) << i;
                EXPECT_EQ(frame.alpha->GetPixel(x, y), p >> 24) << i;
            }
        }
    }
    ASSERT_EQ(Tool("png2brm " + tmp_.File("f1.png") + " " + tmp_.File("one.brm")), 0);
    // Without --delay the delay is 0.
    EXPECT_EQ(Reload(tmp_.Read("one.brm")).Frame(0).delay, 0);
    // A missing or negative delay value, or only one path, is a usage error with exit 2.
    EXPECT_EQ(Tool("png2brm " + tmp_.File("f1.png") + " " + tmp_.File("x.brm") + " --delay"), 2);
    EXPECT_EQ(Tool("png2brm " + tmp_.File("f1.png") + " " + tmp_.File("x.brm") + " --delay -1"), 2);
    EXPECT_EQ(Tool("png2brm " + tmp_.File("x.brm") + " --delay 5"), 2);
    tmp_.Write("bad.png", "not a png");
    // One unreadable PNG among the inputs fails the whole run with exit 1.
    EXPECT_EQ(Tool("png2brm " + tmp_.File("f0.png") + " " + tmp_.File("bad.png") + " " +
                   tmp_.File("x.brm")),
              1);
    EXPECT_FALSE(std::filesystem::exists(tmp_.File("x.brm"))) << "nothing is written";
}

TEST_F(BrimToolTest, Brm2PngTakesTheFrameAndTheKey) {
    std::mt19937 rng(14);
    test::Picture pictures[2];
    test::FileSpec f;
    // Frames are scrambled with key 4242, which brm2png takes through --key.
    f.scramble = 1;
    for (auto& p : pictures) {
        p = {4, 6, 32, {}};
        for (int i = 0; i < 24; ++i)
            p.pixels.push_back(rng() & 0xFFFFFF);
        test::FrameSpec fr{.w = 4, .h = 6, .bits = 32};
        fr.layers.push_back({.color = test::Zlib(test::Rows(p, 4242))});
        f.frames.push_back(fr);
    }
    tmp_.Write("s.brm", test::Encode(f));
    // --frame counts from 0, so 1 picks the second frame.
    ASSERT_EQ(
        Tool("brm2png " + tmp_.File("s.brm") + " " + tmp_.File("f1.png") + " --frame 1 --key 4242"),
        0);
    const std::string png = tmp_.Read("f1.png");
    const auto back = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(back);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(back->pixels[static_cast<size_t>(i)],
                  pictures[1].pixels[static_cast<size_t>(i)] | 0xFF000000u);
    // Frame 2 of a two-frame file is a read failure (1); --frame with no value is a usage error
    // (2).
    EXPECT_EQ(Tool("brm2png " + tmp_.File("s.brm") + " " + tmp_.File("x.png") + " --frame 2"), 1);
    EXPECT_EQ(Tool("brm2png " + tmp_.File("s.brm") + " --frame"), 2);
    EXPECT_EQ(Tool("brm2png " + tmp_.File("missing.brm") + " " + tmp_.File("x.png")), 1);
    // A correct header followed by garbage still fails with 1.
    tmp_.Write("bad.brm", "Brim106garbage");
    EXPECT_EQ(Tool("brm2png " + tmp_.File("bad.brm") + " " + tmp_.File("x.png")), 1);
}

}  // namespace
}  // namespace kiso
