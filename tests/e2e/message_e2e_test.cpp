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

// Five one-row messages recorded with a template window 100 x 48 (rows of 12 pixels). Then the
// history is shown in a window beside one that shows the same rows directly: rows 2 to 4, and a
// range far past the end, which is cut to the history and shows it from the top.
class HistoryGame : public ::testing::Test {
  protected:
    HistoryGame() {
        game_.Page("main.ksb", R"(
props BoxNew name parent left top width height color
props MesNew name parent left top width height fontheight onplayend
VarNew total int
VarNew count int
VarNew max int
VarNew raised int
BoxNew name="back" left=0 top=0 width=240 height=60 color=$FFFFFF
MesNew name="tmpl" left=0 top=0 width=100 height=48 fontheight=12
MesNew name="mes" left=0 top=0 width=100 height=12 fontheight=12 onplayend="end.ksb"
FormatHist window="tmpl"
ObjDel "tmpl"
TextIns "あああ" window="mes" history=1 wait=1
TextIns "いいい" window="mes" history=1 wait=1
TextIns "ううう" window="mes" history=1 wait=1
TextIns "えええ" window="mes" history=1 wait=1
TextIns "おおお" window="mes" history=1 wait=1
TextClr "mes"
Calc total = @HistoryCount
Calc count = GetHistoryCount("")
Calc max = GetHistoryMaxCount("")
Calc raised = SetHistoryMaxCount("", 3)
Calc max = max * 10 + GetHistoryMaxCount("")
ObjDel "mes"
MesNew name="hist" left=10 top=10 width=100 height=36 fontheight=12
MesNew name="direct" left=130 top=10 width=100 height=36 fontheight=12
CallHist window="hist" start=12 amount=36
TextIns "いいい<BR>ううう<BR>えええ" window="direct"
Wait 3000
CallHist window="hist" start=0 amount=1000
TextIns "あああ<BR>いいい<BR>ううう" window="direct"
Wait 3000
)");
        game_.Page("end.ksb", R"(SetProp "mes" PR_INDEX {GetProp("mes", PR_INDEX) + 1}
)");
    }

    // Whether the two windows of the shot show the same pixels, with ink in them.
    void ExpectSameWindows(const std::string& shot) {
        const std::string png = game_.Read(shot);
        auto image = DecodePng(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        ASSERT_TRUE(image) << shot;
        int inked = 0;
        for (int y = 10; y < 46; ++y) {
            for (int x = 10; x < 110; ++x) {
                ASSERT_EQ(image->At(x, y), image->At(x + 120, y)) << shot << " " << x << "," << y;
                inked += (image->At(x, y) & 0xFFFFFF) != kGround;
            }
        }
        EXPECT_GT(inked, 0) << shot;
    }

    GameBuilder game_{"project\nscreen 240 60\nstart main.ksb\n"};
};

TEST_F(HistoryGame, TheHistoryShowsWhatWasReadAsTheWindowShowedIt) {
    // The messages take about 80 frames; each Wait holds 200.
    const auto result =
        game_.Play("--ticks 500 --dump-vars " + test::Quote(game_.File("vars.json")) +
                   " --shot 200:" + test::Quote(game_.File("rows.png")) +
                   " --shot 450:" + test::Quote(game_.File("all.png")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game_.Read("vars.json");
    // Five rows of 12 pixels; the system variable and the function agree.
    EXPECT_THAT(vars, HasSubstr(R"("total": {"kind": "int", "dims": [], "value": 60})"));
    EXPECT_THAT(vars, HasSubstr(R"("count": {"kind": "int", "dims": [], "value": 60})"));
    EXPECT_THAT(vars, HasSubstr(R"("max": {"kind": "int", "dims": [], "value": 3})"));
    EXPECT_THAT(vars, HasSubstr(R"("raised": {"kind": "int", "dims": [], "value": 1})"));
    ExpectSameWindows("rows.png");
    ExpectSameWindows("all.png");
}

// The history's edge cases, played by one game and read back as a table of its variables. The
// same message of three 50-pixel rows is shown six times; the first time by a command that does
// not record it. A template 400 pixels high keeps at most two history pages; a second format,
// defined from a window that does not exist, keeps the window's pages as they were.
class HistoryEdgeGame : public ::testing::Test {
  protected:
    HistoryEdgeGame() {
        game_.Page("main.ksb", R"(
props BoxNew name parent left top width height color
props MesNew name parent left top width height fontheight onplaystart onplayend
VarNew totals str
VarNew paged int
VarNew starts str
VarNew round int
VarNew max int
VarNew shown str
BoxNew name="back" left=0 top=0 width=120 height=160 color=$FFFFFF
MesNew name="tmpl" left=0 top=0 width=100 height=400 fontheight=50
FormatHist window="tmpl"
FormatHist window="nothere" format="pages"
ObjDel "tmpl"
Calc max = SetHistoryMaxCount("", 2)
MesNew name="mes" left=0 top=0 width=100 height=150 fontheight=50 onplaystart="start.ksb" onplayend="end.ksb"
Label again
TextIns "あ<BR>い<BR>う" window="mes" history={round > 0} wait=1
Calc totals = totals ++ IntToStr(@HistoryCount) ++ ","
Calc round = round + 1
Jump main.ksb :again if={round < 6}
TextClr "mes"
Calc totals = totals ++ IntToStr(@HistoryCount)
Calc paged = GetHistoryCount("pages")
CallHist window="back" start=0 amount=150
CallHist window="mes" start=0 amount=150 format="none"
CallHist window="mes" start=450 amount=150
CallHist window="mes" start=0 amount=0
Calc shown = GetProp("mes", PR_TEXT)
)");
        game_.Page("start.ksb", "Calc starts = starts ++ @ParamStr[0]\n");
        game_.Page("end.ksb", R"(SetProp "mes" PR_INDEX {GetProp("mes", PR_INDEX) + 1}
)");
    }

    GameBuilder game_{"project\nscreen 120 160\nstart main.ksb\n"};
};

TEST_F(HistoryEdgeGame, EdgeCasesAsOneTable) {
    const auto result =
        game_.Play("--ticks 600 --dump-vars " + test::Quote(game_.File("vars.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game_.Read("vars.json");
    struct Case {
        const char* what;
        std::string expected;
    };
    const Case cases[] = {
        {"a page is recorded when the window leaves it, and not at all when the command that "
         "showed it does not record; pages of 150 fill a 400-pixel history page to 300, the next "
         "starts a second page; with two pages at most, a third drops the oldest and the count is "
         "the two pages left",
         R"("totals": {"kind": "str", "dims": [], "value": "0,0,150,300,450,600,450"})"},
        {"the first recorded showing is not yet read, every later one is",
         R"("starts": {"kind": "str", "dims": [], "value": "001111"})"},
        {"a format defined from a window that does not exist keeps entries (page mode), and a "
         "page read again is recorded again",
         R"("paged": {"kind": "int", "dims": [], "value": 5})"},
        {"showing in a component that is no message window, from a format that does not exist, "
         "from beyond the history or nothing at all leaves the window as it was",
         R"("shown": {"kind": "str", "dims": [], "value": ""})"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(vars, HasSubstr(c.expected)) << c.what;
}

}  // namespace
}  // namespace kiso
