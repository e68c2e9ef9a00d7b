// A game that builds, changes and removes components from its script and flips the screen,
// checked through the variables it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_builder.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

TEST(HeadlessGame, ComponentCommandsBuildChangeDeleteAndFlip) {
    GameBuilder game("project\nstart main.ksb\n");
    game.Page("main.ksb", R"(
props BoxNew name parent left top
props ImgNew name parent left top
VarNew x int
VarNew y int
VarNew parent str
VarNew deleted int value=1
VarNew carried int
VarNew stayed int value=1
BoxNew name="panel" left=10 top=20
ImgNew name="pic" parent="panel" left={3 * 4} top=5
BoxNew name="behind"
SetProp "pic" PR_LEFT 40
GetProp "pic" PR_LEFT x
GetProp "panel" PR_TOP y
GetProp "pic" PR_PARENT parent
BoxNew name="gone"
ObjDel "gone"
Calc deleted = Exists("gone")
Flip 0 ms=100 carry=1 names="panel"
Calc carried = InPrimary("pic")
Calc stayed = InPrimary("behind")
Terminate
)");
    const auto result = game.Play("--ticks 20 --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("x": {"kind": "int", "dims": [], "value": 40})"));
    EXPECT_THAT(vars, HasSubstr(R"("y": {"kind": "int", "dims": [], "value": 20})"));
    EXPECT_THAT(vars, HasSubstr(R"("parent": {"kind": "str", "dims": [], "value": "panel"})"));
    EXPECT_THAT(vars, HasSubstr(R"("deleted": {"kind": "int", "dims": [], "value": 0})"));
    // The panel went over with its child; the box left behind is on the base now at the back.
    EXPECT_THAT(vars, HasSubstr(R"("carried": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, HasSubstr(R"("stayed": {"kind": "int", "dims": [], "value": 0})"));
}

// What a script puts on the screen is in the shot of that tick: a box filled opaque, a box
// blended at half opacity over it, and the base's own colour around them. The property set
// names the parent, so an omitted parent is the active base.
TEST(HeadlessGame, ShotsShowTheBoxesAScriptMakes) {
    GameBuilder game("project\nscreen 64 48\nstart main.ksb\n");
    game.Page("main.ksb", R"(
props BoxNew name parent left top width height color alpha
BoxNew name="red" left=10 top=20 width=30 height=10 color=$0000FF
BoxNew name="veil" left=30 top=25 width=20 height=10 color=$FF0000 alpha=128
Label idle
[nocontinue] Wait 1000
Jump main.ksb :idle
)");
    const auto result = game.Play("--ticks 2 --shot 2:" + test::Quote(game.File("frame.png")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string png = game.Read("frame.png");
    const auto image =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 64);
    // Pixels as 0xRRGGBB, alpha left out.
    auto at = [&](int x, int y) { return image->At(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0x000000u);    // the base's colour, black
    EXPECT_EQ(at(15, 22), 0xFF0000u);  // red: the colour 0x0000FF is red in the low byte
    // Half of blue over red: each channel (source * 128 + destination * 127) >> 8.
    const uint32_t red = (0xFF * 127) >> 8, blue = (0xFF * 128) >> 8;
    EXPECT_EQ(at(35, 27), (red << 16) | blue);
    EXPECT_EQ(at(45, 30), blue);       // half of blue over black
    EXPECT_EQ(at(45, 40), 0x000000u);  // below both
}

}  // namespace
}  // namespace kiso
