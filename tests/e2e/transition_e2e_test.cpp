// A game that flips to a new screen through a transition, run headless: the frames inside the
// transition are those kisotool wipe makes from the two screens at the same elapsed times, and
// the command after the flip runs only once the transition is over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "game_builder.h"
#include "render/brimwriter.h"

namespace kiso {
namespace {

using test::GameBuilder;

constexpr int kW = 96, kH = 64;
constexpr int32_t kDuration = 300;

std::string Picture(uint32_t (*pixel)(int x, int y)) {
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(kW, kH, 32);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            frame->picture->SetPixel(x, y, pixel(x, y));
    }
    TBrimFrameList list;
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

int32_t IntVariable(const std::string& json, const std::string& name) {
    std::smatch m;
    const std::regex pattern("\"" + name +
                             R"(": \{"kind": "int", "dims": \[\], "value": (-?\d+)\})");
    return std::regex_search(json, m, pattern) ? std::stoi(m[1]) : -1;
}

struct FlipCase {
    const char* flip;     // the transition's part of the flip command
    const char* options;  // the same for kisotool wipe
};

class TransitionGame : public ::testing::TestWithParam<FlipCase> {};

// The first screen shows picture a; after a wait, picture b is put on the back base and the flip
// brings it in. The shots cover every tick; `begun` tells at which tick the flip began.
TEST_P(TransitionGame, FramesInsideAFlipAreTheToolsStepsAndTheNextCommandWaits) {
    GameBuilder game("project\nscreen 96 64\nstart main.ksb\n");
    game.Write("a.brm", Picture([](int x, int y) {
                   return static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 3) << 8 |
                          0x40;
               }));
    game.Write("b.brm",
               Picture([](int x, int y) { return (x / 8 + y / 8) % 2 ? 0xF0E020u : 0x2040A0u; }));
    game.Page("main.ksb", std::string(R"(
props ImgNew name parent source left top
VarNew begun int
VarNew finished int
ImgNew name="a" parent={Chr(1)} source="a.brm" left=0 top=0
Flip 0 discard=1
[nocontinue] Wait 60
ImgNew name="b" parent={Chr(1)} source="b.brm" left=0 top=0
Calc begun = @TickCount
Flip )") + GetParam().flip + R"( ms=300 discard=1
Calc finished = @TickCount
[nocontinue] Wait 100000
)");
    constexpr int kTicks = 45;
    std::string options = "--ticks " + std::to_string(kTicks) + " --seed 5 --dump-vars " +
                          test::Quote(game.File("vars.json"));
    for (int tick = 1; tick <= kTicks; ++tick)
        options += " --shot " + std::to_string(tick) + ":" +
                   test::Quote(game.File("shot" + std::to_string(tick) + ".png"));
    const auto result = game.Play(options);
    ASSERT_EQ(result.status, 0) << result.out;

    // Tick k ends at 15 k ms. The flip begins at tick S, takes its clock at S + 1 and steps the
    // transition at 15 ms per tick from there; it ends when 300 ms have passed.
    const std::string vars = game.Read("vars.json");
    const int32_t begun = IntVariable(vars, "begun");
    const int32_t finished = IntVariable(vars, "finished");
    ASSERT_GT(begun, 0) << vars;
    EXPECT_EQ(finished, begun + 15 + kDuration);
    const int start = begun / 15;
    ASSERT_LT(start + 1 + kDuration / 15, kTicks);

    const std::string old_png = game.File("shot" + std::to_string(start - 1) + ".png");
    const std::string new_png = game.File("shot" + std::to_string(kTicks) + ".png");
    for (const int steps : {1, 9, 19}) {
        const int32_t elapsed = steps * 15;
        const auto tool = test::RunProgram(
            "kisotool", std::string("wipe ") + GetParam().options + " --duration 300 --seed 5 " +
                            "--time " + std::to_string(elapsed) + " " + test::Quote(old_png) + " " +
                            test::Quote(new_png) + " " + test::Quote(game.File("tool.png")));
        ASSERT_EQ(tool.status, 0) << tool.out;
        const std::string shot = game.Read("shot" + std::to_string(start + 1 + steps) + ".png");
        EXPECT_TRUE(shot == game.Read("tool.png")) << GetParam().flip << " at " << elapsed;
        // Under way the frame is neither screen (later the crack's pieces have left it).
        if (steps == 1) {
            EXPECT_FALSE(shot == game.Read("shot" + std::to_string(start - 1) + ".png"));
            EXPECT_FALSE(shot == game.Read("shot" + std::to_string(kTicks) + ".png"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    MaskAndDirectKinds, TransitionGame,
    ::testing::Values(FlipCase{"37 param0=10", "--kind 37 --p0 10"},
                      FlipCase{"1 param0=30 param1=-20", "--kind 1 --p0 30 --p1 -20"},
                      FlipCase{"29 param0=16 param1=1", "--kind 29 --p0 16 --p1 1"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace kiso
