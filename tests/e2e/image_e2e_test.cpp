// A game that shows pictures: a still image, one with an alpha map, animated sets with and
// without repeat, a tile and a selection image, driven by scripted input. The frames are checked
// pixel by pixel against what the drawing rules give, the handlers through the variables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/bytestream.h"
#include "game_builder.h"
#include "render/brims.h"
#include "render/brimwriter.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

using TPixelFn = std::function<uint32_t(int x, int y)>;

// One frame of w × h pixels (0xRRGGBB) with an optional alpha map.
std::unique_ptr<TBrimFrame> Frame(int w, int h, const TPixelFn& pixel, int32_t delay = 0,
                                  const TPixelFn& alpha = nullptr) {
    auto frame = std::make_unique<TBrimFrame>();
    frame->delay = delay;
    frame->picture = std::make_unique<TDIBX>(w, h, 32);
    if (alpha) frame->alpha = std::make_unique<TDIBX>(w, h, 8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            frame->picture->SetPixel(x, y, pixel(x, y));
            if (alpha) frame->alpha->SetPixel(x, y, alpha(x, y));
        }
    }
    return frame;
}

std::string OneFrame(std::unique_ptr<TBrimFrame> frame) {
    TBrimFrameList list;
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

// Two rectangles side by side, written field by field as the map format lays them out.
std::string AreasMap() {
    std::string bytes;
    TByteWriter out(bytes);
    out.WriteInt32(2);
    for (const auto& [name, left] : {std::pair{"left", 0}, std::pair{"right", 10}}) {
        out.WriteString(name);
        out.WriteByte(0);
        for (const int32_t edge : {left, 0, left + 9, 9})
            out.WriteInt32(edge);
    }
    return bytes;
}

uint32_t Still(int x, int y) {
    return 0x800000u | static_cast<uint32_t>(y * 50 + 20) << 8 | static_cast<uint32_t>(x * 40 + 10);
}
constexpr uint32_t kGround = 0x302010;  // the box colour $102030, red in the low byte
constexpr uint32_t kSoft = 0x00FF00;
constexpr uint32_t kSoftAlpha[] = {0, 64, 200, 255};
constexpr uint32_t kAnim[] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t kMap = 0x404040, kHover = 0xFFFF00;
uint32_t Pattern(int x, int y) {
    return x == 0 ? 0xFFFFFF : y == 0 ? 0x808080 : 0x000080;
}

// A pixel through an alpha map value k: the ends copy, the rest weigh by k / 256.
uint32_t Mix(uint32_t d, uint32_t s, uint32_t k) {
    if (k == 0) return d;
    if (k == 255) return s;
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t dc = d >> shift & 0xFF, sc = s >> shift & 0xFF;
        out |= (((255 - k) * dc + k * sc) >> 8) << shift;
    }
    return out;
}

class ImageGame : public ::testing::Test {
  protected:
    void SetUp() override {
        game_.Write("pic.brm", OneFrame(Frame(4, 3, Still)));
        game_.Write("soft.brm", OneFrame(Frame(
                                    4, 1, [](int, int) { return kSoft; }, 0,
                                    [](int x, int) { return kSoftAlpha[x]; })));
        TBrimFrameList anim;
        for (const uint32_t colour : kAnim)
            anim.AddFrame(Frame(
                2, 2, [colour](int, int) { return colour; }, 100));
        game_.Write("anim.brm", WriteBrim(anim));
        game_.Write("pat.brm", OneFrame(Frame(3, 2, Pattern)));
        game_.Write("map.brm", OneFrame(Frame(20, 10, [](int, int) { return kMap; })));
        game_.Write("hover.brm", OneFrame(Frame(20, 10, [](int, int) { return kHover; })));
        game_.Write("areas.map", AreasMap());
        game_.Page("main.ksb", R"(
props BoxNew name parent left top width height color
props ImgNew name parent left top source repeat onplayend onlbtndown
props TileNew name parent left top width height source scrollx
props MapImgNew name parent left top source hoversource mapsource onselect rclickscrap
VarNew ended int
VarNew clicked str
VarNew chosen str
VarNew chosen_index int
VarNew sel_str str
VarNew sel_index int
VarNew map_left int value=1
BoxNew name="ground" left=0 top=0 width=64 height=48 color=$102030
ImgNew name="pic" left=2 top=2 source="pic.brm" onlbtndown="clicked.ksb"
ImgNew name="soft" left=2 top=8 source="soft.brm"
ImgNew name="once" left=10 top=2 source="anim.brm" onplayend="ended.ksb"
ImgNew name="loop" left=14 top=2 source="anim.brm" repeat=1
TileNew name="tile" left=20 top=2 width=7 height=5 source="pat.brm" scrollx=1
MapImgNew name="map" left=2 top=20 source="map.brm" hoversource="hover.brm" mapsource="areas.map" onselect="chose.ksb" rclickscrap=1
Label idle
Calc sel_index = @SelIndex
Calc map_left = Exists("map")
[nocontinue] Wait 30
Jump main.ksb :idle
)");
        game_.Page("clicked.ksb",
                   "Calc clicked = @Sender ++ \":\" ++ @ParamStr[0] ++ \",\" ++ @ParamStr[1]\n");
        game_.Page("ended.ksb", "Calc ended = ended + 1\n");
        game_.Page("chose.ksb",
                   "Calc chosen = @ParamStr[0]\nCalc chosen_index = StrToIntDef(@ParamStr[1], -5)\n"
                   "Calc sel_str = @SelStr\n");
        game_.Write("input.txt", R"(# over the right area of the map, then choose it
5 move 17 25
8 down left
9 up left
# a click on the still picture
11 move 3 3
12 down left
13 up left
# a right click anywhere closes the map without a choice
30 down right
31 up right
)");
    }

    // The frame after the given tick, as 0xRRGGBB pixels.
    std::function<uint32_t(int, int)> Shot(int tick) {
        const std::string png = game_.Read("shot" + std::to_string(tick) + ".png");
        auto image = DecodePng(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        EXPECT_TRUE(image) << "tick " << tick;
        if (!image) return [](int, int) { return 0xDEADu; };
        return [image = std::move(*image)](int x, int y) { return image.At(x, y) & 0xFFFFFF; };
    }

    GameBuilder game_{"project\nscreen 64 48\nstart main.ksb\n"};
};

TEST_F(ImageGame, PicturesAnimateAndAnswerClicks) {
    std::string options = "--ticks 40 --input " + test::Quote(game_.File("input.txt")) +
                          " --dump-vars " + test::Quote(game_.File("vars.json"));
    for (const int tick : {3, 6, 23})
        options += " --shot " + std::to_string(tick) + ":" +
                   test::Quote(game_.File("shot" + std::to_string(tick) + ".png"));
    const auto result = game_.Play(options);
    ASSERT_EQ(result.status, 0) << result.out;

    const auto first = Shot(3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(first(2 + x, 2 + y), Still(x, y)) << "still " << x << "," << y;
    }
    EXPECT_EQ(first(6, 2), kGround) << "right of the picture";
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(first(2 + x, 8), Mix(kGround, kSoft, kSoftAlpha[x])) << "alpha map at " << x;
    EXPECT_EQ(first(10, 2), kAnim[0]);
    EXPECT_EQ(first(14, 3), kAnim[0]);
    // The tile's copies start one column into the pattern: the scroll moves them left.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(first(20 + x, 2 + y), Pattern((x + 1) % 3, y % 2))
                << "tile " << x << "," << y;
    }
    EXPECT_EQ(first(27, 2), kGround);
    EXPECT_EQ(first(2, 20), kMap);
    EXPECT_EQ(first(21, 29), kMap);

    // The pointer over the right area: the hover picture shows there and only there.
    const auto hovered = Shot(6);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(hovered(2 + x, 25), x >= 10 ? kHover : kMap) << "map column " << x;

    // The set without repeat rests on its last frame; the other one went round to the first.
    const auto later = Shot(23);
    EXPECT_EQ(later(10, 2), kAnim[2]);
    EXPECT_EQ(later(14, 2), kAnim[0]);

    const std::string vars = game_.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("chosen": {"kind": "str", "dims": [], "value": "right"})"));
    EXPECT_THAT(vars, HasSubstr(R"("chosen_index": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, HasSubstr(R"("sel_str": {"kind": "str", "dims": [], "value": "right"})"));
    EXPECT_THAT(vars, HasSubstr(R"("clicked": {"kind": "str", "dims": [], "value": "pic:1,1"})"));
    // Resting on its last frame, the set without repeat reports the end at every update.
    EXPECT_THAT(vars, ::testing::ContainsRegex(
                          R"("ended": \{"kind": "int", "dims": \[\], "value": [1-9][0-9]*\})"));
    // The right click cleared the choice and took the map away.
    EXPECT_THAT(vars, HasSubstr(R"("sel_index": {"kind": "int", "dims": [], "value": -1})"));
    EXPECT_THAT(vars, HasSubstr(R"("map_left": {"kind": "int", "dims": [], "value": 0})"));
}

}  // namespace
}  // namespace kiso
