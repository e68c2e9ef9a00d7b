/*
 * Tests the engine's screen side against a recording display and a recording main window. The
 * tests cover frames drawn at a divisor, no screen manager when the game's width is zero, and
 * screen system variables turned into window calls. They also cover pausing and key release on
 * deactivation, the shutdown order through trace labels, and replayed input with PNG frame shots
 * in a headless run. The fixture hands every engine manual clocks, a memory trace sink and both
 * recorders, so each test reads afterwards what the engine asked of them.
 */
#include <gtest/gtest.h>

#include "app/engine.h"
#include "app/frameshot.h"
#include "app/inputreplay.h"
#include "support/fake_window.h"
#include "support/mini_game.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

// What the engine asked of the window.
class TRecordingMainWindow : public IMainWindow {
  public:
    // Each request in the order made: "full" or "window", "mode", or an axis letter followed by
    // the value, so SetCursorX(7) adds "x7".
    std::vector<std::string> calls;

    void SetFullScreen(bool full) override { calls.push_back(full ? "full" : "window"); }
    void ChangeDisplayMode() override { calls.push_back("mode"); }
    void SetCursorX(int32_t x) override { Call('x', x); }
    void SetCursorY(int32_t y) override { Call('y', y); }
    // Cursor image, title and close requests are not recorded, so calls holds only mode, screen
    // and cursor position requests.
    void SetPanelCursor(const TCursorImage*) override {}
    void SetTitle(std::string_view) override {}
    void PostClose() override {}

  private:
    void Call(char axis, int32_t value) {
        std::string call(1, axis);
        call += std::to_string(value);
        calls.push_back(call);
    }
};

class EngineScreenTest : public ::testing::Test {
  protected:
    // An engine on the mini game in dir_, written first unless the test wrote its own.
    std::unique_ptr<TEngine> MakeEngine(bool write_game = true) {
        TEngineEnvironment environment;
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.trace = &trace_;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.display = &display_;
        environment.main_window = &window_;
        // Passing false keeps a mini game the test already wrote, such as one with its own pause
        // setting.
        if (write_game) test::WriteMiniGame(dir_, 320, 240);
        return std::make_unique<TEngine>(std::move(environment));
    }

    test::TempDir dir_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
    platform::TMemoryTraceSink trace_;
    test::TRecordingDisplay display_;
    TRecordingMainWindow window_;
};

TEST_F(EngineScreenTest, DrawsEveryDrawDivisorthFrame) {
    // A single 640x480 mode; the frame surface still takes the game's 320 width, not the mode's.
    display_.modes = {{640, 480, 32, 60}};
    auto engine = MakeEngine();
    ASSERT_NE(engine->ScreenMan(), nullptr);
    EXPECT_EQ(engine->ScreenMan()->FrameSurface()->Width(), 320);
    // With divisor 3, nine 15 ms frames give three presents, each covering the whole 320x240
    // source, while UpdateCount counts all nine.
    engine->SetDrawDivisor(3);
    // Every frame changes the whole screen; only every third one is drawn and shown.
    auto frame = [&](uint32_t ms) {
        engine->Bases()->ActiveBase().InvalidateAll();
        engine->Advance(ms);
    };
    for (int i = 0; i < 9; ++i)
        frame(15);
    EXPECT_EQ(display_.presents, 3);
    EXPECT_EQ(display_.last_areas[0].source, (TRect{0, 0, 320, 240}));
    EXPECT_EQ(engine->UpdateCount(), 9);
    // A stall is no frame: nothing is drawn either.
    frame(300);
    frame(15);
    frame(15);
    EXPECT_EQ(display_.presents, 3);
    frame(15);
    EXPECT_EQ(display_.presents, 4);
    // Nothing changed: nothing is shown.
    for (int i = 0; i < 3; ++i)
        engine->Advance(15);
    EXPECT_EQ(display_.presents, 4);
}

TEST_F(EngineScreenTest, NoScreenWithoutASize) {
    TEngineEnvironment environment;
    environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
    environment.paths = {dir_.path().string()};
    environment.display = &display_;
    // A zero width means the engine creates no screen manager, and Advance presents nothing.
    test::WriteMiniGame(dir_, 0, 480);
    TEngine engine(std::move(environment));
    EXPECT_EQ(engine.ScreenMan(), nullptr);
    engine.Advance(15);
    EXPECT_EQ(display_.presents, 0);
}

TEST_F(EngineScreenTest, ScreenSystemVariablesReachTheWindow) {
    display_.modes = {{640, 480, 32, 60}, {800, 600, 32, 60}};
    auto engine = MakeEngine();
    TParamCollection& vars = engine->ParamMan();
    EXPECT_EQ(vars.Find("@DisplayModeCount")->GetInt(), 2);
    EXPECT_EQ(vars.Find("@DisplayModeIndex")->GetInt(), 0);
    EXPECT_FALSE(vars.Find("@FullScr")->GetInt());
    // Index 1 picks the second mode; 99 is past the two modes and leaves the choice at 1, though
    // both writes still ask the window for "mode".
    vars.Find("@DisplayModeIndex")->SetInt(1);
    EXPECT_EQ(engine->ScreenMan()->ChosenMode(), 1);
    vars.Find("@DisplayModeIndex")->SetInt(99);
    EXPECT_EQ(engine->ScreenMan()->ChosenMode(), 1);
    vars.Find("@FullScr")->SetInt(1);
    vars.Find("@MouseX")->SetInt(7);
    vars.Find("@MouseY")->SetInt(9);
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"mode", "mode", "full", "x7", "y9"}));
}

// Losing the focus lets go of held keys either way; a game that pauses while inactive also
// stops and takes no input, one that does not runs on and keeps taking keys.
TEST_F(EngineScreenTest, DeactivationPausesAndDropsHeldKeys) {
    for (const bool pause_inactive : {true, false}) {
        SCOPED_TRACE(pause_inactive);
        // The last argument sets whether the game pauses while inactive; the loop runs the test
        // once for each setting.
        test::WriteMiniGame(dir_, 320, 240, "Wait\n", pause_inactive);
        auto engine = MakeEngine(false);
        engine->Activate();
        engine->Input().KeyDown(0x41, false);
        EXPECT_TRUE(engine->Bases()->IsKeyDown(0x41));
        engine->Deactivate();
        EXPECT_EQ(engine->Paused(), pause_inactive);
        EXPECT_FALSE(engine->Bases()->IsKeyDown(0x41));
        engine->Input().KeyDown(0x42, false);
        // A paused game ignores a key pressed after deactivation, while one that runs on takes it.
        EXPECT_EQ(engine->Bases()->IsKeyDown(0x42), !pause_inactive);
        engine->Activate();
        EXPECT_FALSE(engine->Paused());
    }
}

TEST_F(EngineScreenTest, ShutsDownInOrderWithTraceLabels) {
    auto engine = MakeEngine();
    engine.reset();
    // Creation labels come first, then the frees in a fixed order; any change to the teardown
    // order shows up here.
    EXPECT_EQ(trace_.Lines(),
              (std::vector<std::string>{
                  "TDBManager.Create", "TFontPixelManager.Create", "TProject.Create", "MediaInit",
                  "Project.Free", "SysFuncMan.Free", "ParamMan.Free", "KisoFinalize", "Bases.Free",
                  "BrimMan.Free", "MediaFinal", "ScreenMan.Free", "VideoMan.Free", "WmpMan.Free",
                  "OggMan.Free", "CddaMan.Free", "MidiMan.Free"}));
}

TEST_F(EngineScreenTest, ScriptedInputAndShotsOfAHeadlessRun) {
    auto engine = MakeEngine();
    engine->Activate();
    TInputReplay replay({{0, TInputEvent::Kind::Move, 10, 20},
                         {2, TInputEvent::Kind::Key, 13, 1},
                         {3, TInputEvent::Kind::Down, TInputEvent::kRight, 0},
                         {4, TInputEvent::Kind::Activate, 0, 0}});
    // Apply runs the events whose tick is at or before the one given, so tick 1 takes the move at
    // 0 but not the key at 2.
    replay.Apply(1, *engine);
    EXPECT_EQ(engine->Bases()->ActiveBase().mouse_x, 10);
    EXPECT_FALSE(engine->Bases()->IsKeyDown(13));
    replay.Apply(3, *engine);
    EXPECT_TRUE(engine->Bases()->IsKeyDown(13));
    EXPECT_TRUE(engine->Bases()->ActiveBase().right_down);
    // The Activate event with zero arguments leaves the engine paused, like Deactivate in the test
    // above.
    replay.Apply(4, *engine);
    EXPECT_TRUE(engine->Paused());

    TDIBX& frame = *engine->ScreenMan()->FrameSurface();
    frame.FillRect({0, 0, 320, 240}, frame.ColorToPixel(0x0000FF));
    frame.SetPixel(5, 6, frame.ColorToPixel(0x123456));
    // Only shots listed for frame 1 are written, so two.png, listed for frame 2, does not exist
    // yet.
    TFrameShots({{1, dir_.File("one.png")}, {2, dir_.File("two.png")}}).Write(1, *engine);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("one.png")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("two.png")));
    const TRgbaImage image = FrameImage(frame);
    EXPECT_EQ(image.At(0, 0), 0xFFFF0000u);  // red, as B, G, R, A bytes
    EXPECT_EQ(image.At(5, 6), 0xFF563412u);
}

}  // namespace
}  // namespace kiso
