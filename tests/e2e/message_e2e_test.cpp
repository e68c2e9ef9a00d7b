// A game that shows a message from a text command in a message window: the typing in the shots
// follows the waits, the handlers see the events, and the second run of the same command reports
// its pages as read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "game_builder.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

constexpr uint32_t kGround = 0xFFFFFF;

class MessageGame : public ::testing::Test {
  protected:
    MessageGame() {
        // Two pages of two rows; every character waits 100 ms (a speed of 256 is 1:1).
        game_.Page("main.ksb", R"(
props BoxNew name parent left top width height color
props MesNew name parent left top width height textdelay onplaystart onplaying onplayend
VarNew starts str
VarNew typed str
VarNew ends int
VarNew round int
BoxNew name="ground" left=0 top=0 width=120 height=60 color=$FFFFFF
MesNew name="mes" left=10 top=10 width=100 height=24 textdelay=256 onplaystart="start.ksb" onplaying="typing.ksb" onplayend="end.ksb"
Label again
TextIns "<WAIT VALUE=100>あいう<BR>えお<BR>かき" window="mes" history=1 wait=1
Calc round = round + 1
Jump main.ksb :again if={round < 2}
Terminate
)");
        game_.Page("start.ksb", "Calc starts = starts ++ @ParamStr[0]\n");
        game_.Page("typing.ksb", "Calc typed = typed ++ @ParamStr[0]\n");
        game_.Page("end.ksb", R"(
Calc ends = ends + 1
SetProp "mes" PR_INDEX {GetProp("mes", PR_INDEX) + 1}
)");
    }

    // Whether the shot after the tick has ink in the character cell k of the first row.
    bool Inked(int tick, int k) {
        const std::string png = game_.Read("shot" + std::to_string(tick) + ".png");
        auto image = DecodePng(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        EXPECT_TRUE(image) << "tick " << tick;
        if (!image) return false;
        for (int y = 10; y < 22; ++y) {
            for (int x = 10 + 12 * k; x < 22 + 12 * k; ++x) {
                if ((image->At(x, y) & 0xFFFFFF) != kGround) return true;
            }
        }
        return false;
    }

    GameBuilder game_{"project\nscreen 120 60\nstart main.ksb\n"};
};

TEST_F(MessageGame, TypingFollowsTheWaitsAndReadPagesAreKnownAgain) {
    std::string options = "--ticks 400 --dump-vars " + test::Quote(game_.File("vars.json"));
    // The play-start handler runs in frame 2; the page renders and waits a frame; あ is shown
    // in frame 3 and fades in during frame 4 (a fade of 1 ms). Each later character comes once
    // its 100 ms are used up, 15 ms a frame: い in frame 10, う in frame 17.
    const int ticks[] = {3, 4, 9, 10, 16, 17};
    for (int tick : ticks)
        options += " --shot " + std::to_string(tick) + ":" +
                   test::Quote(game_.File("shot" + std::to_string(tick) + ".png"));
    const auto result = game_.Play(options);
    ASSERT_EQ(result.status, 0) << result.out;

    EXPECT_FALSE(Inked(3, 0));
    EXPECT_TRUE(Inked(4, 0));
    EXPECT_FALSE(Inked(9, 1));
    EXPECT_TRUE(Inked(10, 1));
    EXPECT_FALSE(Inked(16, 2));
    EXPECT_TRUE(Inked(17, 2));

    const std::string vars = game_.Read("vars.json");
    // Two runs of two pages; the second run's pages had been read.
    EXPECT_THAT(vars, HasSubstr(R"("starts": {"kind": "str", "dims": [], "value": "0011"})"));
    EXPECT_THAT(vars, HasSubstr(R"("ends": {"kind": "int", "dims": [], "value": 4})"));
    EXPECT_THAT(vars, HasSubstr(R"("round": {"kind": "int", "dims": [], "value": 2})"));
    EXPECT_THAT(vars, HasSubstr("あいうえおかきあいうえおかき"));
}

}  // namespace
}  // namespace kiso
