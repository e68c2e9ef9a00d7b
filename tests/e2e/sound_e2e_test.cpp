// Sounds, timers and property motions in games run headless: what the sound output captured,
// and the variables the scripts left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../media/media_fixtures.h"
#include "game_builder.h"

namespace kiso {
namespace {

using test::GameBuilder;
using ::testing::HasSubstr;

constexpr int kTickMs = 15;
constexpr double kFramesPerTick = 44100.0 * kTickMs / 1000;
constexpr size_t kWindow = 2205;  // 50 ms

const char* const kProject = "project\nscreen 64 48\nstart main.ksb\n";

// The idle loop every page ends in.
const char* const kIdle = "Label idle\n[nocontinue] Wait 1000\nJump main.ksb :idle\n";

// The tick (from 1) whose share of the capture holds frame f.
int TickOf(size_t frame) {
    return static_cast<int>(std::floor(static_cast<double>(frame) / kFramesPerTick)) + 1;
}

// The first frame of tick t.
size_t FirstFrameOf(int tick) {
    return static_cast<size_t>(std::floor((tick - 1) * kFramesPerTick));
}

double Db(double ratio) {
    return 20 * std::log10(ratio);
}

// The gain of a volume in hundredths of a decibel.
double Gain(int32_t volume) {
    return std::pow(10.0, volume / 2000.0);
}

// A game with the given main page, run for `ticks` frames; the captured samples, interleaved.
std::vector<int16_t> Capture(GameBuilder& game, const std::string& page, int ticks,
                             const std::string& more = "") {
    game.Page("main.ksb", page);
    const auto result =
        game.Play("--ticks " + std::to_string(ticks) + " --tick-ms " + std::to_string(kTickMs) +
                  " --audio-capture " + test::Quote(game.File("out.wav")) + " " + more);
    EXPECT_EQ(result.status, 0) << result.out;
    return test::WavSamples(game.Read("out.wav"));
}

// The RMS of each 50 ms window of `actual` against the RMS the reference (the same sound at full
// volume) has under the gain each tick should have set: within 1 dB, from `first` up to `last`.
void ExpectEnvelope(const std::vector<int16_t>& actual, const std::vector<int16_t>& reference,
                    const std::function<double(int tick)>& gain, size_t first, size_t last) {
    ASSERT_EQ(actual.size(), reference.size());
    for (size_t start = first; start + kWindow <= last; start += kWindow) {
        double got = 0, want = 0;
        for (size_t f = start; f < start + kWindow; ++f) {
            const double g = gain(TickOf(f));
            for (int c = 0; c < 2; ++c) {
                got += std::pow(actual[2 * f + c], 2);
                want += std::pow(g * reference[2 * f + c], 2);
            }
        }
        EXPECT_NEAR(Db(std::sqrt(got / want)), 0, 1) << "window at frame " << start;
    }
}

// An integer the variables JSON holds.
int VarInt(const std::string& vars, const std::string& name) {
    const size_t at = vars.find("\"value\": ", vars.find("\"" + name + "\": "));
    return at == std::string::npos ? -1 : std::stoi(vars.substr(at + 9));
}

class SoundGameTest : public ::testing::Test {
  protected:
    SoundGameTest() {
        const std::string wav = game_.File("tone.wav");
        test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + wav +
                          " synth 4 sine 440 sine 660 gain -6");
        test::MakeFixture("oggenc -Q -o " + game_.File("tone.ogg") + " " + wav);
    }

    // The tone at full volume from the first tick: what the other runs are held against.
    std::vector<int16_t> Reference(int ticks) {
        return Capture(game_,
                       std::string("props Sound name source\n") +
                           "Sound name=\"bgm\" source=\"tone.ogg\"\n" + kIdle,
                       ticks);
    }

    GameBuilder game_{kProject};
};

// Created with a 1000 ms fade: silent in its first tick, then from -5000 up to full volume.
TEST_F(SoundGameTest, AFadeInFollowsTheVolumeCurve) {
    const int ticks = 120;
    const std::vector<int16_t> reference = Reference(ticks);
    const std::vector<int16_t> faded =
        Capture(game_,
                std::string("props Sound name source delay\n") +
                    "Sound name=\"bgm\" source=\"tone.ogg\" delay=1000\n" + kIdle,
                ticks);
    const auto gain = [](int tick) {
        if (tick == 1) return 0.0;
        const int e = (tick - 1) * kTickMs;
        return Gain(e >= 1000 ? 0 : -5000 + 5 * e);
    };
    ExpectEnvelope(faded, reference, gain, 0, faded.size() / 2);
}

// A 1000 ms fade-out from full volume goes half-way down, then the sound is released: the
// output is silent from then on, and the waiting stop command moves on.
TEST_F(SoundGameTest, AFadeOutStopsAndReleasesTheSound) {
    const int ticks = 150;
    const std::vector<int16_t> reference = Reference(ticks);
    const std::vector<int16_t> faded = Capture(
        game_,
        std::string("props Sound name source\n") + "VarNew stop_at int\nVarNew released_at int\n" +
            "Sound name=\"bgm\" source=\"tone.ogg\"\n[nocontinue] Wait 300\n" +
            "Calc stop_at = @TickCount\nMovieStop \"bgm\" fade=1000 wait=1\n" +
            "Calc released_at = @TickCount\n" + kIdle,
        ticks, "--dump-vars " + test::Quote(game_.File("vars.json")));
    const std::string vars = game_.Read("vars.json");
    const int stop_tick = VarInt(vars, "stop_at") / kTickMs;
    // The fade's first step in the stop's tick, 1000 ms of fade, the release in the last of them;
    // the stop moves on in the tick after.
    const int release_tick = stop_tick + 1000 / kTickMs + 1;
    EXPECT_EQ(VarInt(vars, "released_at") / kTickMs, release_tick + 1);
    const auto gain = [stop_tick](int tick) {
        return tick <= stop_tick ? 1.0 : Gain(-5 * (tick - stop_tick) * kTickMs);
    };
    ExpectEnvelope(faded, reference, gain, 0, FirstFrameOf(release_tick));
    for (size_t i = 2 * FirstFrameOf(release_tick); i < faded.size(); ++i)
        ASSERT_EQ(faded[i], 0) << "sample " << i;
}

// A looping sound goes back to its repeat position at its end, sample for sample.
TEST_F(SoundGameTest, ARepeatPositionLoopsExactly) {
    test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + game_.File("sweep.wav") +
                      " synth 1 sine 200-2000 gain -6");
    test::MakeFixture("oggenc -Q -o " + game_.File("sweep.ogg") + " " + game_.File("sweep.wav"));
    const std::vector<int16_t> out =
        Capture(game_,
                std::string("props Sound name source repeat repeatpos\n") +
                    "Sound name=\"loop\" source=\"sweep.ogg\" repeat=1 repeatpos=500\n" + kIdle,
                170);
    const size_t length = 44100, repeat = 22050;
    ASSERT_GE(out.size(), 2 * (length + 2 * (length - repeat)));
    for (size_t pass = 0; pass < 2; ++pass) {
        const size_t loop = length + pass * (length - repeat);
        for (size_t i = 0; i < 2 * (length - repeat); ++i)
            ASSERT_EQ(out[2 * loop + i], out[2 * repeat + i]) << "pass " << pass << " sample " << i;
    }
}

// The end handler runs once; with auto-scrap the sound goes at its end instead.
TEST_F(SoundGameTest, TheEndHandlerRunsOnce) {
    test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + game_.File("short.wav") +
                      " synth 0.3 sine 880 gain -6");
    game_.Page("main.ksb",
               std::string("props Sound name source onplayend autoscrap\n") +
                   "VarNew ends int\nVarNew scrapped int value=1\n"
                   "Sound name=\"se\" source=\"short.wav\" onplayend=\"main.ksb:ended\"\n"
                   "Sound name=\"once\" source=\"short.wav\" autoscrap=1\n"
                   "[nocontinue] Wait 1000\nCalc scrapped = Exists(\"once\")\n" +
                   kIdle + "Label ended\nCalc ends = ends + 1\nExit\n");
    const auto result = game_.Play("--ticks 200 --dump-vars " + test::Quote(game_.File("v.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game_.Read("v.json");
    EXPECT_THAT(vars, HasSubstr(R"("ends": {"kind": "int", "dims": [], "value": 1})"));
    EXPECT_THAT(vars, HasSubstr(R"("scrapped": {"kind": "int", "dims": [], "value": 0})"));
}

// With the sound off nothing is heard; switched on again, the sound goes on where it stopped,
// and a sound asked to play meanwhile starts.
TEST_F(SoundGameTest, SoundOffThenOnRestartsWhatShouldPlay) {
    const int ticks = 100;
    const std::vector<int16_t> reference = Reference(ticks);
    const std::string dump = "--dump-vars " + test::Quote(game_.File("vars.json"));
    const std::vector<int16_t> out =
        Capture(game_,
                std::string("props Sound name source\n") +
                    "VarNew off_at int\nVarNew on_at int\n"
                    "Sound name=\"bgm\" source=\"tone.ogg\"\n[nocontinue] Wait 300\n"
                    "Calc @SoundON = FALSE\nCalc off_at = @TickCount\n[nocontinue] Wait 300\n"
                    "Calc @SoundON = TRUE\nCalc on_at = @TickCount\n" +
                    kIdle,
                ticks, dump);
    // From the tick the switch goes off to the one before it goes on, nothing; then the sound
    // goes on as if those frames had not been.
    const std::string vars = game_.Read("vars.json");
    const size_t off = FirstFrameOf(VarInt(vars, "off_at") / kTickMs);
    const size_t on = FirstFrameOf(VarInt(vars, "on_at") / kTickMs);
    ASSERT_GT(off, 0u);
    ASSERT_GT(on, off);
    for (size_t i = 0; i < 2 * off; ++i)
        ASSERT_EQ(out[i], reference[i]) << i;
    for (size_t i = 2 * off; i < 2 * on; ++i)
        ASSERT_EQ(out[i], 0) << i;
    for (size_t i = 2 * on; i < out.size(); ++i)
        ASSERT_EQ(out[i], reference[i - 2 * (on - off)]) << i;

    const std::vector<int16_t> late =
        Capture(game_,
                std::string("props Sound name source\n") +
                    "VarNew on_at int\nCalc @SoundON = FALSE\n"
                    "Sound name=\"bgm\" source=\"tone.ogg\"\n[nocontinue] Wait 300\n"
                    "Calc @SoundON = TRUE\nCalc on_at = @TickCount\n" +
                    kIdle,
                ticks, dump);
    const size_t late_on = FirstFrameOf(VarInt(game_.Read("vars.json"), "on_at") / kTickMs);
    ASSERT_GT(late_on, 0u);
    for (size_t i = 0; i < 2 * late_on; ++i)
        ASSERT_EQ(late[i], 0) << i;
    for (size_t i = 2 * late_on; i < late.size(); ++i)
        ASSERT_EQ(late[i], reference[i - 2 * late_on]) << i;
}

// Timers and property motions run on the engine's clock: a 100 ms timer in a run of 1000 ms, an
// auto-scrap timer that is gone after its handler, and a motion that writes its end value at the
// update whose elapsed time reached its duration.
TEST(HeadlessGame, TimersAndMotionsRunOnTheEngineClock) {
    GameBuilder game(kProject);
    game.Page("main.ksb", R"(
props Timer name delay onnotify autoscrap
props BoxNew name left
VarNew ticks int
VarNew once int
VarNew once_exists int value=1
VarNew left_at_990 int
VarNew left_at_1005 int
VarNew motion_exists int value=1
BoxNew name="box" left=0
Timer name="clock" delay=100 onnotify="main.ksb:tick"
Timer name="single" delay=50 onnotify="main.ksb:single" autoscrap=1
PropMotion "slide" target="box" property=PR_LEFT end=300 ms=1000 type=MT_NORMAL
[nocontinue] Wait 990
GetProp "box" PR_LEFT left_at_990
[nocontinue] Wait 15
GetProp "box" PR_LEFT left_at_1005
Calc motion_exists = Exists("slide")
Calc once_exists = Exists("single")
Label idle
[nocontinue] Wait 1000
Jump main.ksb :idle
Label tick
Calc ticks = ticks + 1
Exit
Label single
Calc once = once + 1
Exit
)");
    const auto result = game.Play("--ticks 70 --dump-vars " + test::Quote(game.File("v.json")));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = game.Read("v.json");
    const auto value = [](int v) { return R"(, "dims": [], "value": )" + std::to_string(v) + "}"; };
    EXPECT_THAT(vars, HasSubstr(R"("ticks": {"kind": "int")" + value(10)));
    EXPECT_THAT(vars, HasSubstr(R"("once": {"kind": "int")" + value(1)));
    EXPECT_THAT(vars, HasSubstr(R"("once_exists": {"kind": "int")" + value(0)));
    EXPECT_THAT(vars, HasSubstr(R"("left_at_990": {"kind": "int")" + value(297)));
    EXPECT_THAT(vars, HasSubstr(R"("left_at_1005": {"kind": "int")" + value(300)));
    EXPECT_THAT(vars, HasSubstr(R"("motion_exists": {"kind": "int")" + value(0)));
}

// The demo's music and click are made at build time and packed with the game: plain 16-bit WAV
// files the player reads, the music 32 beats long.
TEST(DemoSounds, TheDemoCarriesItsMusicAndClick) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    test::TempDir out;
    const auto extract = test::RunProgram(
        "kisotool", "extract " + test::Quote(std::string(bin) + "/../demo/game/game.dat") + " " +
                        test::Quote(out.path().string()));
    ASSERT_EQ(extract.status, 0) << extract.out;
    struct Sound {
        const char* name;
        double seconds;
    };
    for (const Sound& sound : {Sound{"title.wav", 32 * 60.0 / 92},
                               Sound{"story.wav", 32 * 60.0 / 116}, Sound{"click.wav", 0.06}}) {
        SCOPED_TRACE(sound.name);
        const std::string wav = out.Read(sound.name);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        const std::vector<int16_t> samples = test::WavSamples(wav);
        EXPECT_NEAR(samples.size() / 22050.0, sound.seconds, 0.01);
        EXPECT_GT(test::Rms(samples.data(), samples.size()), 1000);
    }
}

}  // namespace
}  // namespace kiso
