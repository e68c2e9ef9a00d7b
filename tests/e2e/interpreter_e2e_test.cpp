// Games built from listings and run headless through the player's command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "game_builder.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

TEST(HeadlessGame, RunsControlFlowCallsAndScopesAcrossPages) {
    GameBuilder game("project\nstart main.ksb\nvar int total 0\nvar str who \"名無し\"\n");
    game.Page("main.ksb", R"(
VarNew odd int value=0
VarNew i int
VarNew squares int
Calc SetArray(squares, 4)
WhileInit i = 0
While i < 10
  If i % 2 == 0
    Continue
  Elseif i == 7
    Break
  Calc odd = odd + i
WhileLoop i = i + 1
Call util.ksb 0 result=squares[2] arg=5
Call util.ksb 5 result=total
VarNew kept int value=1 scope=status
Jump util.ksb 9
Calc who = "never"
)");
    game.Page("util.ksb", R"(
Label square
Exit {@ParamCount == 0}
VarNew n int value={StrToIntDef(@ParamStr[0], 0)} scope=local
Calc @Result = n * n
Exit
Label nested
Call util.ksb :square result=total arg=3
Calc @Result = total + 1
Exit
Label finish
Calc who = who ++ "表"
Terminate
)");
    const auto result = game.Play("--ticks 50 --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("odd": {"kind": "int", "dims": [], "value": 9})"));  // 1 + 3 + 5
    EXPECT_THAT(vars,
                HasSubstr(R"("squares": {"kind": "int", "dims": [4], "value": [0, 0, 25, 0]})"));
    // A call's result takes the shape of the page's return value: one dimension of one element.
    EXPECT_THAT(vars, HasSubstr(R"("total": {"kind": "int", "dims": [1], "value": [10]})"));
    EXPECT_THAT(vars, HasSubstr(R"("who": {"kind": "str", "dims": [], "value": "名無し表"})"));
    EXPECT_THAT(vars, HasSubstr(R"("kept": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, ::testing::Not(HasSubstr(R"("n":)")));  // the local died with its call
}

TEST(HeadlessGame, WaitsEndOnTheSeventhFrameAndTracesEachCommand) {
    GameBuilder game("project\nstart main.ksb\n");
    game.Page("main.ksb", R"(
VarNew t0 int value=@TickCount
Wait 100
VarNew t1 int value=@TickCount
Terminate
)");
    const auto result =
        game.Play("--ticks 100 --tick-ms 15 --trace " + test::Quote(game.File("trace.log")) +
                  " --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("vars.json");
    // The frame the wait begins in does not count: 100 ms end in the seventh frame after it.
    EXPECT_THAT(vars, HasSubstr(R"("t0": {"kind": "int", "dims": [], "value": 15})"));
    EXPECT_THAT(vars, HasSubstr(R"("t1": {"kind": "int", "dims": [], "value": 120})"));
    const std::string trace = game.Read("trace.log");
    EXPECT_THAT(trace, HasSubstr("0000000f : main.ksb(1)\n0000000f : main.ksb(2)\n"));
    EXPECT_THAT(trace, HasSubstr("00000078 : main.ksb(3)\n00000078 : main.ksb(4)\n"));
}

TEST(HeadlessGame, StartFailuresExitWithTheirMessage) {
    GameBuilder missing_start("project\nstart nowhere.ksb\n");
    auto result = missing_start.Play("--ticks 5");
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("スタートページがありません"));

    GameBuilder newer("project version=113\nstart main.ksb\n");
    newer.Page("main.ksb", "Calc x = 1\n");
    // A project file from a newer authoring tool: the player stops without a word in the game,
    // and says why on stderr.
    std::string kpb = newer.Read("kiso.kpb");
    kpb[0] = 114;
    test::TempDir unused;
    { std::ofstream(newer.File("kiso.kpb"), std::ios::binary) << kpb; }
    result = newer.Play("--ticks 5");
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("kisoplayer:"));
}

}  // namespace
}  // namespace kiso
