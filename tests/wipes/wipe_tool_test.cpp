// kisotool wipe: one step of a transition from two PNG pictures, as the player composes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "render/brimwriter.h"
#include "render/dibx.h"
#include "render/pngcodec.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using ::testing::HasSubstr;

// The pictures are 130 by 70, so a quarter of the width is 32 after integer division, which the
// scroll test below depends on.
constexpr int kW = 130, kH = 70;

// Builds a picture of seeded random colours with every alpha byte set to 255, so seeds 1 and 2
// always give the same two distinct pictures.
TRgbaImage Image(uint32_t seed) {
    TRgbaImage image{kW, kH, std::vector<uint32_t>(kW * kH), false};
    std::mt19937 rng(seed);
    for (auto& p : image.pixels)
        p = (rng() & 0xFFFFFF) | 0xFF000000u;
    return image;
}

// Each test gets its own temporary folder holding old.png and new.png, written from the two seeded
// pictures before the test body runs.
class WipeToolTest : public ::testing::Test {
  protected:
    WipeToolTest() : old_image_(Image(1)), new_image_(Image(2)) {
        dir_.Write("old.png", EncodePng(old_image_));
        dir_.Write("new.png", EncodePng(new_image_));
    }

    // Runs the tool with the given options followed by the quoted old, new and output paths, so
    // different output names let one test keep several results side by side.
    test::ProgramResult Wipe(const std::string& options, const std::string& out = "out.png") {
        return test::RunProgram(
            "kisotool", "wipe " + options + " " + test::Quote(dir_.File("old.png")) + " " +
                            test::Quote(dir_.File("new.png")) + " " + test::Quote(dir_.File(out)));
    }
    // Gives an empty optional when the written bytes do not decode as a PNG.
    std::optional<TRgbaImage> Out(const std::string& name = "out.png") {
        const std::string bytes = dir_.Read(name);
        return DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    }
    // Drops the alpha byte so that only the red, green and blue channels are compared.
    static uint32_t Colour(const TRgbaImage& image, int x, int y) {
        return image.At(x, y) & 0xFFFFFF;
    }

    test::TempDir dir_;
    TRgbaImage old_image_, new_image_;
};

TEST_F(WipeToolTest, WhiteAndBlackAtHalfTime) {
    // At half time kind 12 must give pure white and kind 13 pure black on every pixel, whatever
    // the two pictures hold.
    for (auto [kind, colour] : {std::pair{12, 0xFFFFFFu}, std::pair{13, 0u}}) {
        const auto result = Wipe("--kind " + std::to_string(kind) + " --duration 1000 --time 500");
        ASSERT_EQ(result.status, 0) << result.out;
        const auto out = Out();
        ASSERT_TRUE(out);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(Colour(*out, x, y), colour) << kind;
        }
    }
}

// The fade at half time is DrawAlpha of the new picture at 128 over the old one.
TEST_F(WipeToolTest, AFadeAtHalfTimeIsDrawAlphaAt128) {
    ASSERT_EQ(Wipe("--kind 1 --duration 1000 --time 500").status, 0);
    TDIBX old_picture(kW, kH, 32), new_picture(kW, kH, 32);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            old_picture.SetPixel(x, y, Colour(old_image_, x, y));
            new_picture.SetPixel(x, y, Colour(new_image_, x, y));
        }
    }
    // Computes the expected frame in the test itself, drawing the new picture over the old one at
    // alpha 128 on 32-bit surfaces.
    old_picture.DrawAlpha(0, 0, new_picture, {0, 0, kW, kH}, false, false, false, 128);
    const auto out = Out();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(Colour(*out, x, y), old_picture.GetPixel(x, y)) << x << "," << y;
    }
}

TEST_F(WipeToolTest, AScrollAtAQuarterIsAnExactShift) {
    ASSERT_EQ(Wipe("--kind 6 --duration 1000 --time 250").status, 0);
    const auto out = Out();
    // With a = 32, output column 97 shows old column 129, while column 100 has run past the edge
    // and shows new column 2.
    const int a = kW / 4;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint32_t expected =
                x + a < kW ? Colour(old_image_, x + a, y) : Colour(new_image_, x + a - kW, y);
            ASSERT_EQ(Colour(*out, x, y), expected) << x << "," << y;
        }
    }
}

// Without a rule image every pixel takes 127/255 of the new picture at a quarter of the time.
TEST_F(WipeToolTest, AShadowWithoutItsRuleImageFadesEvenly) {
    // The rule file does not exist, yet the tool must still succeed and produce the even fade
    // checked below.
    ASSERT_EQ(Wipe("--kind 19 --duration 1000 --time 250 --rule missing.brm").status, 0);
    const auto out = Out();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint32_t d = Colour(old_image_, x, y), s = Colour(new_image_, x, y);
            uint32_t expected = 0;
            // Each channel is mixed separately; for example, an old value of 0 and a new value of
            // 255 give 127 * 255 >> 8 = 126.
            for (int shift : {0, 8, 16}) {
                const uint32_t dc = d >> shift & 0xFF, sc = s >> shift & 0xFF;
                expected |= ((128 * dc + 127 * sc) >> 8) << shift;
            }
            ASSERT_EQ(Colour(*out, x, y), expected) << x << "," << y;
        }
    }
}

// The rule image is a game file of the --base folder: a black left half and a white right half
// bring the new picture in on the right first.
TEST_F(WipeToolTest, TheRuleImageIsAFileOfTheBaseFolder) {
    TBrimFrameList rule;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(kW, kH, 32);
    // Only the right half, from column 65 onwards, is painted white; the left half keeps the
    // colour the picture was created with.
    frame->picture->FillRect({kW / 2, 0, kW, kH}, 0xFFFFFF);
    rule.AddFrame(std::move(frame));
    std::filesystem::create_directories(dir_.path() / "game" / "rules");
    dir_.Write("game/rules/halves.brm", WriteBrim(rule));
    // The same rule file is named in two ways: relative to --base, and as a full path with no base
    // given.
    for (const std::string& where :
         {std::string("--base ") + test::Quote(dir_.File("game")) + " --rule rules/halves.brm",
          "--rule " + test::Quote(dir_.File("game/rules/halves.brm"))}) {
        const auto result = Wipe("--kind 19 --duration 1000 --time 500 " + where);
        ASSERT_EQ(result.status, 0) << result.out;
        const auto out = Out();
        EXPECT_EQ(Colour(*out, 0, 0), Colour(old_image_, 0, 0)) << where;
        EXPECT_EQ(Colour(*out, kW - 1, 0), Colour(new_image_, kW - 1, 0)) << where;
    }
}

TEST_F(WipeToolTest, FromTheDurationOnItPrintsDoneAndWritesTheNewPicture) {
    // Both a time equal to the duration and a time past it must print "done" and write exactly the
    // new picture.
    for (const char* time : {"1000", "1500"}) {
        const auto result = Wipe(std::string("--kind 29 --duration 1000 --time ") + time);
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(result.out, "done\n");
        const auto out = Out();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(Colour(*out, x, y), Colour(new_image_, x, y));
        }
    }
    // One millisecond before the end the tool prints nothing.
    const auto running = Wipe("--kind 29 --duration 1000 --time 999");
    EXPECT_EQ(running.out, "");
}

// The random kinds draw from the generator --seed sets: a seed gives the same frame every time.
TEST_F(WipeToolTest, TheSeedDecidesTheRandomKinds) {
    // Early in the crack the pieces are still in the frame; the blocks are half shown at 600.
    for (const char* kind_and_time : {"29 --time 50", "38 --time 600"}) {
        const std::string options = std::string("--duration 1000 --kind ") + kind_and_time;
        // Two runs with the same seed must write identical files, and a third run with another
        // seed must write a different file.
        ASSERT_EQ(Wipe(options + " --seed 5", "a.png").status, 0);
        ASSERT_EQ(Wipe(options + " --seed 5", "b.png").status, 0);
        ASSERT_EQ(Wipe(options + " --seed 123456789", "c.png").status, 0);
        EXPECT_TRUE(dir_.Read("a.png") == dir_.Read("b.png")) << kind_and_time;
        EXPECT_FALSE(dir_.Read("a.png") == dir_.Read("c.png")) << kind_and_time;
    }
}

TEST_F(WipeToolTest, BadCommandLinesAndPicturesAreRefused) {
    // Exit status 2 is expected for kind 39, which lies beyond the range 1 to 38 used by the
    // robustness suite, for a missing --duration and for a kind that is not a number.
    EXPECT_EQ(Wipe("--kind 39 --duration 1000 --time 5").status, 2);
    EXPECT_EQ(Wipe("--kind 1 --time 5").status, 2);
    EXPECT_EQ(Wipe("--kind x --duration 1000 --time 5").status, 2);
    TRgbaImage small{3, 3, std::vector<uint32_t>(9, 0xFF000000u), false};
    // Replacing new.png with a 3 by 3 picture must make the tool fail with status 1 and a message
    // about the size.
    dir_.Write("new.png", EncodePng(small));
    const auto result = Wipe("--kind 1 --duration 1000 --time 5");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("not the size of"));
    dir_.Write("new.png", "not a picture");
    EXPECT_THAT(Wipe("--kind 1 --duration 1000 --time 5").out, HasSubstr("not a PNG image"));
}

}  // namespace
}  // namespace kiso
