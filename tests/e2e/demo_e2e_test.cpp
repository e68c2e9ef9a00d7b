// The demo game that `make demo` plays, built from demo/ by the build, walked through with the
// scripted input `make demo` uses; the frames are compared with the demo's own pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "../media/media_fixtures.h"
#include "render/pngcodec.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using ::testing::HasSubstr;

std::optional<TRgbaImage> LoadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

class DemoGameTest : public ::testing::Test {
  protected:
    // Loads a shot of the run or a picture of demo/art/; fails the test when it is missing.
    TRgbaImage Shot(int tick) { return Load(dir.File("shot-" + std::to_string(tick) + ".png")); }
    static TRgbaImage Art(const std::string& name) {
        return Load(std::string(KISO_DEMO_DIR) + "/art/" + name);
    }
    static TRgbaImage Load(const std::string& path) {
        auto image = LoadPng(path);
        EXPECT_TRUE(image) << path;
        return image ? std::move(*image) : TRgbaImage{};
    }
    // The colour of a pixel without its alpha, or 0xFF000000 outside the picture.
    static uint32_t At(const TRgbaImage& image, int x, int y) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFF000000u;
        return image.At(x, y) & 0xFFFFFF;
    }
    // How many pixels of [x0, x1) x [y0, y1) have a colour that red, green and blue satisfy.
    template <typename Colour>
    static int Count(const TRgbaImage& image, int x0, int y0, int x1, int y1, Colour colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = At(image, x, y);
                n += colour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            }
        }
        return n;
    }

    test::TempDir dir;
};

TEST_F(DemoGameTest, TheScriptedWalkReadsTheStoryChoosesAndEnds) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string shots;
    for (int tick : {70, 90, 122, 650, 690, 768, 800, 832})
        shots += " --shot " + std::to_string(tick) + ":" +
                 test::Quote(dir.File("shot-" + std::to_string(tick) + ".png"));
    // The walk ends the game with the power button long before the tick limit.
    const auto result = test::RunProgram(
        "kisoplayer", "--headless --ticks 2000 --input " +
                          test::Quote(std::string(KISO_DEMO_DIR) + "/play-input.txt") +
                          " --dump-vars " + test::Quote(dir.File("vars.json")) + shots + " " +
                          test::Quote(std::string(bin) + "/../demo/game"));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = dir.Read("vars.json");

    // The story was read through: three pages were left by a click or Enter, and the link of the
    // last page ended it.
    EXPECT_THAT(vars, HasSubstr(R"("pages": {"kind": "int", "dims": [], "value": 3})"));
    EXPECT_THAT(vars, HasSubstr(R"("linked": {"kind": "str", "dims": [], "value": "map"})"));
    EXPECT_THAT(vars, HasSubstr(R"("reading": {"kind": "int", "dims": [], "value": 0})"));
    // The menu's second item was chosen; the slider made the text as fast as it goes.
    EXPECT_THAT(vars, HasSubstr(R"("wish": {"kind": "str", "dims": [], "value": "小さな宿"})"));
    EXPECT_THAT(vars, HasSubstr(R"("speed": {"kind": "int", "dims": [], "value": 4})"));
    // The pond and then the inn were chosen; the sign post was the last place entered and led
    // back to the title, which the power button left.
    EXPECT_THAT(vars, HasSubstr(R"("chosen": {"kind": "str", "dims": [], "value": "宿屋"})"));
    EXPECT_THAT(vars, HasSubstr(R"("choices": {"kind": "int", "dims": [], "value": 2})"));
    EXPECT_THAT(vars, HasSubstr(R"("looked": {"kind": "str", "dims": [], "value": "戻る"})"));
    EXPECT_THAT(vars, HasSubstr(R"("visits": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, HasSubstr(R"("scene": {"kind": "int", "dims": [], "value": 0})"));

    const TRgbaImage title = Art("title-bg.png"), village = Art("village.png"),
                     lit = Art("village-lit.png");
    // The title, on a spot of the hills no component covers; the same after the way back.
    EXPECT_EQ(At(Shot(70), 40, 300), At(title, 40, 300));
    EXPECT_EQ(At(Shot(800), 40, 300), At(title, 40, 300));
    // The play button (at 230, 238) shows its lit picture while the pointer is on it.
    EXPECT_EQ(At(Shot(90), 320, 290), At(Art("start-lit.png"), 90, 52));
    EXPECT_NE(At(Shot(90), 320, 290), At(Art("start.png"), 90, 52));
    // Halfway through the circle that opens the village: the village inside, the title outside.
    const TRgbaImage circle = Shot(122);
    EXPECT_EQ(At(circle, 320, 240), At(village, 320, 240));
    EXPECT_EQ(At(circle, 5, 5), At(title, 5, 5));
    // Halfway through the fade back to the title: neither picture.
    const uint32_t faded = At(Shot(768), 40, 300);
    EXPECT_NE(faded, At(title, 40, 300));
    EXPECT_NE(faded, At(village, 40, 300));
    // The village with the red house under the pointer: the lit map inside that area only.
    const TRgbaImage hover = Shot(650);
    EXPECT_EQ(At(hover, 100, 200), At(lit, 100, 200));
    EXPECT_NE(At(hover, 100, 200), At(village, 100, 200));
    EXPECT_EQ(At(hover, 480, 180), At(village, 480, 180));  // the blue house
    EXPECT_EQ(At(hover, 60, 150), At(village, 60, 150));    // just left of the red house
    // After the pond was clicked at 520, 360: the pin stands there and the pond stays lit
    // around it, as the pin lets the pointer through.
    const TRgbaImage pond = Shot(690);
    EXPECT_EQ(At(pond, 520, 335), At(Art("marker.png"), 14, 13));
    EXPECT_EQ(At(pond, 460, 385), At(lit, 460, 385));
    EXPECT_EQ(At(pond, 300, 340), At(village, 300, 340));  // the inn, not hovered
    // The text speed gauge (from x 54, 160 long, for speeds 0 to 4) reaches past its middle
    // only once the slider's right arrow was clicked twice.
    const auto meter = [](uint32_t r, uint32_t g, uint32_t b) {
        return b >= 0xC0 && g >= 0x80 && r < 0xA0;
    };
    EXPECT_EQ(Count(Shot(800), 140, 402, 214, 410, meter), 0);
    EXPECT_GT(Count(Shot(832), 140, 402, 214, 410, meter), 200);
}

// The story's pages as the walk shows them, told apart by the colours of their text in the
// message window (white on a dark pane, a red phrase, a blue phrase bordered in white, a link).
TEST_F(DemoGameTest, TheStoryTypesItsPagesAndShowsTheHistory) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::string shots;
    for (int tick : {190, 206, 290, 390, 405, 460, 597})
        shots += " --shot " + std::to_string(tick) + ":" +
                 test::Quote(dir.File("shot-" + std::to_string(tick) + ".png"));
    const auto result = test::RunProgram(
        "kisoplayer", "--headless --ticks 610 --input " +
                          test::Quote(std::string(KISO_DEMO_DIR) + "/play-input.txt") +
                          " --audio-capture " + test::Quote(dir.File("sound.wav")) + shots + " " +
                          test::Quote(std::string(bin) + "/../demo/game"));
    ASSERT_EQ(result.status, 0) << result.out;
    // The story's music plays under it: the last second of the run (stereo, 44,100 Hz).
    const std::vector<int16_t> sound = test::WavSamples(dir.Read("sound.wav"));
    ASSERT_GT(sound.size(), 2u * 44100);
    EXPECT_GT(test::Rms(sound.data() + sound.size() - 2 * 44100, 2 * 44100), 500);

    const auto white = [](uint32_t r, uint32_t g, uint32_t b) {
        return r >= 0xE0 && g >= 0xE0 && b >= 0xE0;
    };
    const auto red = [](uint32_t r, uint32_t g, uint32_t b) {
        return r >= 0xC0 && g < 0x80 && b < 0x80;
    };
    const auto blue = [](uint32_t r, uint32_t, uint32_t b) { return b >= 0x90 && r < 0x60; };
    const auto pure_white = [](uint32_t r, uint32_t g, uint32_t b) {
        return r == 0xFF && g == 0xFF && b == 0xFF;
    };
    // The window's text rows: the first from y 366, the second from y 398.
    // The first page is still typing its first row; the click finishes it, second row and all.
    EXPECT_EQ(Count(Shot(190), 32, 398, 300, 424, white), 0);
    EXPECT_GT(Count(Shot(206), 32, 398, 300, 424, white), 50);
    EXPECT_EQ(Count(Shot(206), 32, 366, 608, 424, red), 0);
    // The second page has its red phrase; the third its blue one in a white border.
    EXPECT_GT(Count(Shot(290), 32, 366, 608, 424, red), 100);
    EXPECT_EQ(Count(Shot(290), 32, 366, 608, 424, blue), 0);
    EXPECT_GT(Count(Shot(390), 32, 366, 608, 424, blue), 100);
    EXPECT_GT(Count(Shot(390), 240, 366, 330, 398, pure_white), 50);
    // Mina has walked in by her motion and stands beside the window: her blue dress over the
    // grass, where the village alone has none.
    const auto dress = [](uint32_t r, uint32_t g, uint32_t b) {
        return r < 0x60 && b >= 0x70 && b >= g + 0x30;
    };
    EXPECT_EQ(Count(Art("village.png"), 480, 200, 600, 295, dress), 0);
    EXPECT_GT(Count(Shot(290), 480, 200, 600, 295, dress), 1000);
    // The history over the darkened village: the blue house's wall is dark, and the only light
    // pixels there are those of the text of the first two pages, red phrase included.
    const TRgbaImage history = Shot(405);
    EXPECT_NE(At(history, 480, 160), At(Art("village.png"), 480, 160));
    EXPECT_GT(Count(history, 40, 60, 616, 180,
                    [](uint32_t r, uint32_t g, uint32_t b) {
                        return r >= 0xC0 && g >= 0xC0 && b >= 0xC0;
                    }),
              500);
    EXPECT_GT(Count(history, 40, 60, 616, 180, red), 50);
    // The choice menu over the village: its fill (0x402818 is a dark blue) and white items.
    const TRgbaImage menu = Shot(460);
    EXPECT_GT(Count(menu, 232, 150, 380, 246,
                    [](uint32_t r, uint32_t g, uint32_t b) {
                        return r == 0x18 && g == 0x28 && b == 0x40;
                    }),
              2000);
    EXPECT_GT(Count(menu, 232, 150, 380, 246, white), 100);
    // The link under the pointer takes the hover colour (0x80FFFF is light yellow).
    EXPECT_GT(Count(Shot(597), 352, 366, 392, 398,
                    [](uint32_t r, uint32_t g, uint32_t b) {
                        return r >= 0xF0 && g >= 0xF0 && b >= 0x60 && b <= 0xA0;
                    }),
              50);
}

// The title's snow draws from the scripts' generator, so a seed replays a run pixel for pixel
// and another seed lets it fall elsewhere.
TEST_F(DemoGameTest, SnowFallsAsTheSeedSays) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const auto run = [&](int seed, const std::string& name) {
        const auto result =
            test::RunProgram("kisoplayer", "--headless --ticks 75 --seed " + std::to_string(seed) +
                                               " --shot 70:" + test::Quote(dir.File(name)) + " " +
                                               test::Quote(std::string(bin) + "/../demo/game"));
        EXPECT_EQ(result.status, 0) << result.out;
        return dir.Read(name);
    };
    const std::string first = run(5, "a.png"), again = run(5, "b.png"), other = run(6, "c.png");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    // Flakes over the night sky: light pixels where the sky picture has none.
    const TRgbaImage shot = Load(dir.File("a.png")), sky = Art("title-bg.png");
    const auto flake = [](uint32_t r, uint32_t g, uint32_t b) {
        return r >= 0x90 && g >= 0x90 && b >= 0xA0;
    };
    EXPECT_GT(Count(shot, 0, 300, 640, 420, flake), Count(sky, 0, 300, 640, 420, flake) + 50);
}

}  // namespace
}  // namespace kiso
