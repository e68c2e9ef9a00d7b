// A game that builds, changes and removes components from its script and flips the screen,
// checked through the variables it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_builder.h"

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

}  // namespace
}  // namespace kiso
