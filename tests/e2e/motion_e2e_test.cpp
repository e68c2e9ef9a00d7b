// A game with motion files: a picture whose source is a motion walks as kmt-frames says and
// reports PR_PLAYING while it runs, and a button's hover motion plays while the pointer is on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "game_builder.h"
#include "render/brims.h"
#include "render/brimwriter.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

constexpr uint32_t kGround = 0x302010;  // the box colour $102030, red in the low byte
constexpr uint32_t kDot = 0xFF0000;
constexpr uint32_t kKey = 0x00FF00;

std::string Flat(int w, int h, uint32_t colour) {
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(w, h, 32);
    frame->picture->Fill(colour);
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

// One picture track from (x0, y) to (x1, y) over `length` frames, linear, anchor at the corner.
std::string WalkListing(int x0, int x1, int y, int length, const char* picture) {
    std::ostringstream out;
    out << "kmt motion 108\nscreen-size 64 48\nback-color 0\nrelative 0\norigin 0 0\n"
        << "loop-start 0\ntrack image\nafter -1\nlength " << length
        << "\nreserved 0\nstart 0\nperiod 0\nlayer 0\nflip 0 0\nother-page 0\nanchor 0 0\n"
        << "position " << x0 << " " << y << " " << x1 << " " << y
        << "\nposition-easing 0 0\nangle 0 0\nzoom-x 1 1\nzoom-x-easing 0\nalpha 0 0\n"
        << "angle-easing 0\nclip-start 0 0 0 0\nclip-end 0 0 0 0\nclip-easing 0 0\n"
        << "zoom-y 1 1\nzoom-y-easing 0\nimage \"" << picture << "\"\n";
    return out.str();
}

class MotionGame : public ::testing::Test {
  protected:
    void SetUp() override {
        game_.Write("dot.brm", Flat(4, 4, kDot));
        game_.Write("key.brm", Flat(8, 6, kKey));
        Motion("walk.kmt", WalkListing(0, 40, 10, 20, "dot.brm"));
        Motion("nudge.kmt", WalkListing(20, 26, 30, 4, "key.brm"));
        game_.Page("main.ksb", R"(
props BoxNew name parent left top width height color
props ImgNew name parent source
props Button name parent left top source hoversource
VarNew early int value=-1
VarNew late int value=-1
BoxNew name="ground" left=0 top=0 width=64 height=48 color=$102030
ImgNew name="walker" source="walk.kmt"
Button name="key" left=20 top=30 source="key.brm" hoversource="nudge.kmt"
[nocontinue] Wait 100
Calc early = GetProp("walker", PR_PLAYING)
[nocontinue] Wait 600
Calc late = GetProp("walker", PR_PLAYING)
Label idle
[nocontinue] Wait 30
Jump main.ksb :idle
)");
        game_.Write("input.txt", "45 move 22 32\n");
    }

    void Motion(const std::string& name, const std::string& listing) {
        game_.Write(name + ".txt", listing);
        const auto built =
            test::RunProgram("kisotool", "kmt-build " + test::Quote(game_.File(name + ".txt")) +
                                             " " + test::Quote(game_.File(name)));
        ASSERT_EQ(built.status, 0) << built.out;
    }

    // The first column of row y, from the left, whose pixel is the colour; -1 when none is.
    int FirstColumn(int tick, int y, uint32_t colour) {
        const std::string png = game_.Read("shot" + std::to_string(tick) + ".png");
        auto image = DecodePng(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        EXPECT_TRUE(image) << "tick " << tick;
        for (int x = 0; image && x < 64; ++x) {
            if ((image->At(x, y) & 0xFFFFFF) == colour) return x;
        }
        return -1;
    }

    // PR_LEFT of the walk at frame f, as kmt-frames prints it.
    int FramesLeft(int f) {
        const auto frames = test::RunProgram(
            "kisotool", "kmt-frames " + test::Quote(game_.File("walk.kmt")) + " --from " +
                            std::to_string(f) + " --to " + std::to_string(f));
        EXPECT_EQ(frames.status, 0) << frames.out;
        const size_t at = frames.out.find("\"PR_LEFT\": ");
        return at == std::string::npos ? -1 : std::stoi(frames.out.substr(at + 11));
    }

    GameBuilder game_{"project\nscreen 64 48\nstart main.ksb\n"};
};

TEST_F(MotionGame, APictureWalksAsItsFramesSayAndAButtonNudgesOnHover) {
    std::string options = "--ticks 60 --input " + test::Quote(game_.File("input.txt")) +
                          " --dump-vars " + test::Quote(game_.File("vars.json"));
    for (const int tick : {3, 10, 30, 44, 48})
        options += " --shot " + std::to_string(tick) + ":" +
                   test::Quote(game_.File("shot" + std::to_string(tick) + ".png"));
    const auto result = game_.Play(options);
    ASSERT_EQ(result.status, 0) << result.out;

    // The picture is made in the first tick and shows its first frame for two updates; then each
    // 15 ms tick moves its clock on, 60 film frames a second: tick t shows frame
    // round((t - 2) x 15 / 16.67), and the last frame from then on.
    for (const auto& [tick, frame] : {std::pair{3, 1}, std::pair{10, 7}, std::pair{30, 19}})
        EXPECT_EQ(FirstColumn(tick, 11, kDot), FramesLeft(frame)) << "tick " << tick;
    EXPECT_EQ(FirstColumn(30, 11, kDot), 40);
    EXPECT_EQ(FirstColumn(10, 11, kGround), 0);

    // The button rests at (20, 30) until hovered; then its motion moves it along 20..26.
    EXPECT_EQ(FirstColumn(44, 32, kKey), 20);
    EXPECT_GT(FirstColumn(48, 32, kKey), 20);

    const std::string vars = game_.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("early": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, HasSubstr(R"("late": {"kind": "int", "dims": [], "value": 0})"));
}

}  // namespace
}  // namespace kiso
