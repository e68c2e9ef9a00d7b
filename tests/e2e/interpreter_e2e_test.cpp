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

TEST(HeadlessGame, ResetsRedirectAndDropWhatTheyShould) {
    GameBuilder game("project\nstart main.ksb\n");
    // Reset keeps only status variables and goes on at its target; re-declaring a status
    // variable leaves its value alone, where re-declaring a global assigns it.
    game.Page("main.ksb", R"(
VarNew kept int value=1 scope=status
Calc kept = 7
VarNew doomed int value=1
Reset main.ksb :restarted
Label restarted
VarNew kept int value=1 scope=status
VarNew plain int value=1
Calc plain = 7
VarNew plain int value=2
VarNew seen int
VarNew still int
VarNew back int
VarNew never int
VarNew after_hard int
VarNew main_auto int value=1 scope=auto
Call calls.ksb 0
VarNew t0 int value=@TickCount
DoEvent
VarNew doevent_ms int value={@TickCount - t0}
Call resets.ksb 0
Calc back = 1
VarNew main_auto_kept flag value={VarExists("main_auto")}
Call resets.ksb 6
Calc after_hard = 1
)");
    // An auto variable is seen by the calls its page makes and dies when that page returns.
    game.Page("calls.ksb", R"(
VarNew tmp int value=5 scope=auto
Call calls.ksb :double result=seen
Calc still = tmp
Exit
Label double
Calc @Result = tmp * 2
)");
    game.Page("resets.ksb", R"(
VarNew mine int value=1 scope=auto
PCReset resets.ksb :landed
Calc never = 1
Label landed
VarNew mine_left flag value={VarExists("mine")}
Exit
Label hard
PCReset end.ksb 0 full=1
)");
    game.Page("end.ksb", R"(
VarNew main_auto_left flag value={VarExists("main_auto")}
Terminate
)");
    const auto result = game.Play("--ticks 20 --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("vars.json");
    auto has = [&vars](const std::string& name, const std::string& rest) {
        EXPECT_THAT(vars, HasSubstr("\"" + name + "\": {\"kind\": " + rest + "}")) << vars;
    };
    auto lacks = [&vars](const std::string& name) {
        EXPECT_THAT(vars, ::testing::Not(HasSubstr("\"" + name + "\":"))) << vars;
    };
    has("kept", R"("int", "dims": [], "value": 7)");
    has("plain", R"("int", "dims": [], "value": 2)");
    lacks("doomed");
    has("seen", R"("int", "dims": [1], "value": [10])");
    has("still", R"("int", "dims": [], "value": 5)");
    lacks("tmp");
    // DoEvent ends the frame although its command lets the next one run.
    has("doevent_ms", R"("int", "dims": [], "value": 15)");
    // PCReset, not full, in the main flow: this call's autos go, the caller's frame stays.
    has("never", R"("int", "dims": [], "value": 0)");
    has("mine_left", R"("flag", "dims": [], "value": false)");
    has("back", R"("int", "dims": [], "value": 1)");
    has("main_auto_kept", R"("flag", "dims": [], "value": true)");
    // PCReset, full: the autos of every depth and the whole stack go.
    has("main_auto_left", R"("flag", "dims": [], "value": false)");
    has("after_hard", R"("int", "dims": [], "value": 0)");
    lacks("main_auto");
}

TEST(HeadlessGame, TheVariableDumpShowsWhatTheExitPageLeft) {
    GameBuilder game("project\nstart main.ksb\nexit exit.ksb\n");
    game.Page("main.ksb", "VarNew n int value=1\nTerminate\n");
    game.Page("exit.ksb", "Calc n = 2\n");
    const auto result = game.Play("--ticks 5 --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_THAT(game.Read("vars.json"),
                HasSubstr(R"("n": {"kind": "int", "dims": [], "value": 2})"));
}

// The entry table of docs/page-format.md: other pages reach labels through fixed indices.
TEST(HeadlessGame, AnEntryTableGivesOtherPagesFixedTargets) {
    GameBuilder game("project\nstart main.ksb\n");
    game.Page("util.ksb", R"(
Jump util.ksb :square
Jump util.ksb :finish
Label square
Calc @Result = StrToIntDef(@ParamStr[0], 0) * 2
Exit
Label finish
Terminate
)");
    game.Page("main.ksb", R"(
VarNew n int
VarNew after int
Call util.ksb 0 result=n arg=4
Jump util.ksb 1
Calc after = 1
)");
    const auto result = game.Play("--ticks 5 --dump-vars " + test::Quote(game.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("n": {"kind": "int", "dims": [1], "value": [8]})"));
    EXPECT_THAT(vars, HasSubstr(R"("after": {"kind": "int", "dims": [], "value": 0})"));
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
    { std::ofstream(newer.File("kiso.kpb"), std::ios::binary) << kpb; }
    result = newer.Play("--ticks 5");
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("kisoplayer: kiso.kpb: version 114 is newer than 113"));
}

}  // namespace
}  // namespace kiso
