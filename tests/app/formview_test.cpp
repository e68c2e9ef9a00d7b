/*
 * Tests TFormView, the main window, on a fake window and a manual clock. The engine comes from a
 * factory passed to FormCreate, and the window shows a 22-row toolbar above the game panel. The
 * tests follow events from window_.events through HandleEvent into the engine's bases, and check
 * the pointer picture chosen each frame. They also cover the full-screen switch and its trace, the
 * exit question, shutdown, and what a failed start reports on stderr and in message boxes. Client
 * coordinates are the window's; panel coordinates are those minus 22 rows while the toolbar is
 * shown.
 */
#include "app/formview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "display/kitems.h"
#include "expr/values.h"
#include "support/fake_window.h"
#include "support/mini_game.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using TKind = platform::TWindowEvent::TKind;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

class FormViewTest : public ::testing::Test {
  protected:
    // One display mode is offered, so a switch to full screen has a mode to pick unless a test
    // empties the list.
    FormViewTest() : window_(&clock_) { window_.modes = {{640, 480, 32, 60}}; }

    void Create() {
        test::WriteMiniGame(dir_, kWidth, kHeight);
        Start(dir_);
        ASSERT_FALSE(form_->Closing());
        // The Activate event gives the form the focus before a test begins; RoutesInputToThePanel
        // later takes it away with Deactivate.
        form_->HandleEvent({TKind::Activate});
    }

    // A new window on the game in the folder, whose message boxes are the window's.
    void Start(const test::TempDir& game) {
        form_ = std::make_unique<TFormView>(
            TFormView::TServices{&window_, &clock_, &dialogs_, nullptr, &trace_, nullptr});
        // The factory takes the game folder by reference; the failed-start test shows it runs
        // inside FormCreate, so a local folder is enough.
        form_->FormCreate([this, &game](IMainWindow& main_window) {
            TEngineEnvironment environment;
            environment.pc_clock = &clock_;
            environment.trace = &trace_;
            environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
            environment.paths = {game.path().string()};
            environment.display = &window_;
            environment.main_window = &main_window;
            // Engine messages go through the form's ShowMessage to dialogs_, so tests read them
            // from dialogs_.texts.
            environment.show_message = [this](std::string_view text, std::string_view caption,
                                              TMsgIcon icon, TMsgButtons buttons) {
                return form_->ShowMessage(text, caption, icon, buttons);
            };
            return std::make_unique<TEngine>(std::move(environment));
        });
    }

    // Runs the queued events through the form, then a frame.
    void Pump() {
        // Stops as soon as the form is closing and leaves any later events unhandled, since the
        // engine is gone by then.
        while (!window_.events.empty() && !form_->Closing()) {
            const platform::TWindowEvent event = window_.events.front();
            window_.events.pop_front();
            form_->HandleEvent(event);
        }
    }

    void ClickButton(TToolbar::TButton button) {
        // Clicks only land on the toolbar while it is visible, which is why the full-screen test
        // brings it back before clicking.
        const TRect r = TToolbar::ButtonRect(button);
        window_.Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Pump();
    }

    test::TempDir dir_;
    platform::TManualClock clock_;
    test::TFakeWindow window_;
    test::TScriptedDialogs dialogs_;
    platform::TMemoryTraceSink trace_;
    std::unique_ptr<TFormView> form_;
};

void Put32(std::string& s, uint32_t v) {
    // Appends the four bytes of v in the host's byte order.
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// A cursor file of one 2 x 1 image of 32-bit pixels, hotspot (1, 0).
std::string CursorFile(uint32_t left, uint32_t right) {
    std::string s("\0\0\2\0\1\0\2\1\0\0\1\0\0\0", 14);
    Put32(s, 40 + 8 + 4);
    Put32(s, 22);
    for (uint32_t v : {40u, 2u, 2u, 0x00200001u, 0u, 0u, 0u, 0u, 0u, 0u, left, right, 0u})
        Put32(s, v);
    return s;
}

// The pointer over the panel shows the cursor file of the control under it, else the game's
// default cursor, else the arrow; over the toolbar it is always the arrow.
TEST_F(FormViewTest, ThePanelShowsTheCursorFileOfTheControlUnderThePointer) {
    dir_.Write("hand.cur", CursorFile(0xFF00FF00, 0x00000000));
    dir_.Write("wait.cur", CursorFile(0xFFFF0000, 0x80FF0000));
    dir_.Write("broken.cur", "not a cursor");
    Create();
    TEngine& engine = *form_->Engine();
    // The box covers panel x 100 to 140 and y 50 to 80, which is client y 72 to 102 below the
    // toolbar.
    TKisoControl& box = *engine.Bases()->CreateComponent(LT_BOX)->AsControl();
    box.SetLeft(100);
    box.SetTop(50);
    box.SetWidth(40);
    box.SetHeight(30);
    box.SetParent(&engine.Bases()->ActiveBase());
    const auto set_cursor = [&](const std::string& name) {
        auto value = NewParam(PT_STR);
        value->SetStr(name);
        SetPropertyById(box, PR_CURSOR, *value);
    };
    set_cursor("hand.cur");
    // Where the pointer goes in the client area (the panel starts below the toolbar), then a
    // frame.
    const auto move = [&](int32_t x, int32_t y) {
        window_.events.push_back({TKind::MouseMove, x, y});
        Pump();
        form_->OnFrame(15);
    };
    // An empty picture stands for the arrow.
    const std::vector<uint32_t> arrow, hand{0xFF00FF00, 0}, wait{0xFFFF0000, 0x80FF0000};

    // Client (110, 82) is panel (110, 60), inside the box, so the box's hand.cur shows with its
    // hotspot x of 1.
    move(110, 22 + 60);
    EXPECT_EQ(window_.pointer.pixels, hand);
    EXPECT_EQ(window_.pointer.hot_x, 1);
    // y 5 is on the toolbar, which shows the arrow even though x lies within the box's columns.
    move(110, 5);
    EXPECT_EQ(window_.pointer.pixels, arrow);
    move(110, 22 + 60);
    EXPECT_EQ(window_.pointer.pixels, hand);
    // Panel (5, 5) is outside the box, and with no @Cursor set yet the arrow shows.
    move(5, 22 + 5);
    EXPECT_EQ(window_.pointer.pixels, arrow);
    engine.ParamMan().Find("@Cursor")->SetStr("wait.cur");
    // Setting @Cursor takes effect on the next frame without any pointer movement.
    form_->OnFrame(15);
    EXPECT_EQ(window_.pointer.pixels, wait);
    // A file that cannot be read as a cursor, or is missing, shows the arrow.
    set_cursor("broken.cur");
    // The box's unreadable file gives the arrow, not the @Cursor default.
    move(110, 22 + 60);
    EXPECT_EQ(window_.pointer.pixels, arrow);
    move(5, 22 + 5);
    EXPECT_EQ(window_.pointer.pixels, wait);
    engine.ParamMan().Find("@Cursor")->SetStr("missing.cur");
    form_->OnFrame(15);
    // With both the control's file and the default unreadable, only the arrow is left.
    EXPECT_EQ(window_.pointer.pixels, arrow);
}

TEST_F(FormViewTest, SizesTheWindowToTheScreenWithTheToolbarAbove) {
    Create();
    // The caption starts as "KisoPlayer" and becomes the game's title once the project is read.
    EXPECT_EQ(window_.caption, "mini");
    // The client area is the screen plus 22 toolbar rows; the panel fills the rest from y 22.
    EXPECT_EQ(window_.client, (platform::TSize{kWidth, kHeight + 22}));
    EXPECT_EQ(window_.panel, (TRect{0, 22, kWidth, kHeight + 22}));
    EXPECT_EQ(window_.strip_size, (platform::TSize{kWidth, 22}));
    EXPECT_TRUE(window_.strip_visible);
    EXPECT_TRUE(window_.shown_window);
    EXPECT_EQ(trace_.Lines(), (std::vector<std::string>{
                                  "FormCreate", "TBasePanel.Create", "TDBManager.Create",
                                  "TFontPixelManager.Create", "TProject.Create", "MediaInit"}));
}

TEST_F(FormViewTest, TheSwitchButtonGoesFullScreenAndBack) {
    Create();
    ClickButton(TToolbar::TButton::SwitchScreen);
    // In full screen the strip is hidden and the panel fills the whole client area from y 0.
    EXPECT_TRUE(form_->Engine()->ScreenMan()->FullScreen());
    EXPECT_TRUE(window_.full_screen);
    EXPECT_FALSE(window_.bordered);
    EXPECT_FALSE(window_.strip_visible);
    EXPECT_EQ(window_.client, (platform::TSize{kWidth, kHeight}));
    EXPECT_EQ(window_.panel, (TRect{0, 0, kWidth, kHeight}));
    EXPECT_FALSE(form_->Engine()->ScreenSwitching());

    // The pointer at the top edge brings the toolbar back; lower down it goes again.
    window_.events.push_back({TKind::MouseMove, 100, 100});
    // Only the move to the top row shows the strip again; the move to y 60 below it hides it.
    window_.events.push_back({TKind::MouseMove, 100, 0});
    Pump();
    EXPECT_TRUE(window_.strip_visible);
    window_.events.push_back({TKind::MouseMove, 100, 60});
    Pump();
    EXPECT_FALSE(window_.strip_visible);
    // Back to the top edge so the switch button can be clicked.
    window_.events.push_back({TKind::MouseMove, 100, 0});
    Pump();
    ClickButton(TToolbar::TButton::SwitchScreen);
    EXPECT_FALSE(form_->Engine()->ScreenMan()->FullScreen());
    EXPECT_FALSE(window_.full_screen);
    EXPECT_TRUE(window_.bordered);
    EXPECT_TRUE(window_.strip_visible);
    EXPECT_EQ(window_.client, (platform::TSize{kWidth, kHeight + 22}));
    EXPECT_EQ(window_.panel, (TRect{0, 22, kWidth, kHeight + 22}));
}

TEST_F(FormViewTest, TheScreenSwitchTracesEachStep) {
    Create();
    const size_t started = trace_.Lines().size();
    // Each direction traces its own Full or Normal steps between a shared start and a shared tail
    // of SetBounds, reload and resume.
    form_->SetFullScreen(true);
    form_->SetFullScreen(false);
    const std::vector<std::string> lines(trace_.Lines().begin() + static_cast<ptrdiff_t>(started),
                                         trace_.Lines().end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "SetFullScreen",
                         "SetFullScreen.Full",
                         "SetFullScreen.Full.Bases.FreeDX",
                         "SetFullScreen.Full.MediaSuspend",
                         "SetFullScreen.Full.ScreenMan.FreeDX",
                         "SetFullScreen.Full.StoreWindow",
                         "SetFullScreen.Full.SetScreenManIndex",
                         "SetFullScreen.SetBounds",
                         "SetFullScreen.Bases.Reload",
                         "SetFullScreen.MediaResume",
                         "SetFullScreen",
                         "SetFullScreen.Normal",
                         "SetFullScreen.Normal.Bases.FreeDX",
                         "SetFullScreen.Normal.MediaSuspend",
                         "SetFullScreen.Normal.ScreenMan.FreeDX",
                         "SetFullScreen.Normal.RestoreWindow",
                         "SetFullScreen.SetBounds",
                         "SetFullScreen.Bases.Reload",
                         "SetFullScreen.MediaResume",
                     }));
}

TEST_F(FormViewTest, ARefusedModeLeavesABorderedWindowWithItsToolbar) {
    // The fake window refuses the mode change; the form stays windowed with its toolbar and traces
    // the failure.
    window_.refuse_full_screen = true;
    Create();
    form_->SetFullScreen(true);
    EXPECT_FALSE(form_->Engine()->ScreenMan()->FullScreen());
    EXPECT_TRUE(window_.bordered);
    EXPECT_TRUE(window_.strip_visible);
    EXPECT_EQ(window_.client, (platform::TSize{kWidth, kHeight + 22}));
    const auto& lines = trace_.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetFullScreen.Full.SetScreenManIndexFail"),
              lines.end());
}

TEST_F(FormViewTest, NoChosenModeLeavesTheWindowAlone) {
    // With no modes at all there is nothing to switch to, and the window does not change.
    window_.modes = {};
    Create();
    form_->SetFullScreen(true);
    EXPECT_FALSE(form_->Engine()->ScreenMan()->FullScreen());
    EXPECT_TRUE(window_.strip_visible);
    EXPECT_EQ(window_.client, (platform::TSize{kWidth, kHeight + 22}));
}

TEST_F(FormViewTest, TheExitQuestionAnsweredNoKeepsTheGameRunning) {
    Create();
    // Whether or not the engine was already terminating, a No keeps the form open and leaves the
    // flag as it was.
    for (bool terminating : {false, true}) {
        form_->Engine()->SetTerminating(terminating);
        dialogs_.answers.push_back(platform::TDialogAnswer::No);
        ClickButton(TToolbar::TButton::Exit);
        EXPECT_FALSE(form_->Closing());
        EXPECT_EQ(form_->Engine()->Terminating(), terminating);
    }
    // The exit question may be worded in English or Japanese.
    EXPECT_TRUE(dialogs_.texts.back().find("exit") != std::string::npos ||
                dialogs_.texts.back().find("終了しますか") != std::string::npos);
    dialogs_.answers.push_back(platform::TDialogAnswer::Yes);
    ClickButton(TToolbar::TButton::Exit);
    EXPECT_TRUE(form_->Closing());
    // A Yes closes the form and releases its engine.
    EXPECT_EQ(form_->Engine(), nullptr);
}

TEST_F(FormViewTest, RoutesInputToThePanel) {
    Create();
    window_.events.push_back({TKind::MouseMove, 30, 50});
    window_.events.push_back({TKind::MouseDown, 30, 50, platform::TWindowEvent::kLeft});
    // The last field marks an auto-repeat; the 0x42 event carries it and is not counted as a
    // press.
    window_.events.push_back({TKind::KeyDown, 0, 0, 0, 0, 0x41, false});
    window_.events.push_back({TKind::KeyDown, 0, 0, 0, 0, 0x42, true});
    window_.events.push_back({TKind::Wheel, 0, 0, 0, 1});
    Pump();
    TKisoBaseList& bases = *form_->Engine()->Bases();
    EXPECT_EQ(bases.ActiveBase().mouse_x, 30);
    // Client y 50 minus the 22 toolbar rows gives panel y 28.
    EXPECT_EQ(bases.ActiveBase().mouse_y, 50 - 22);
    EXPECT_TRUE(bases.ActiveBase().left_down);
    EXPECT_TRUE(bases.IsKeyDown(0x41));
    // Auto-repeat is no press.
    EXPECT_FALSE(bases.IsKeyDown(0x42));
    EXPECT_TRUE(bases.ActiveBase().wheel_up_latch);
    // A press on the toolbar is the toolbar's.
    window_.events.push_back({TKind::MouseUp, 30, 50, platform::TWindowEvent::kLeft});
    // Client y 10 is inside the toolbar rows, so the right press never reaches the panel.
    window_.events.push_back({TKind::MouseDown, 200, 10, platform::TWindowEvent::kRight});
    Pump();
    EXPECT_FALSE(bases.ActiveBase().right_down);

    // Losing the focus pauses the game and lets go of the keys.
    window_.events.push_back({TKind::Deactivate});
    Pump();
    EXPECT_TRUE(form_->Paused());
    EXPECT_FALSE(bases.IsKeyDown(0x41));

    form_->SetCursorX(12);
    EXPECT_EQ(window_.cursor_x, 12);
    form_->SetCursorY(5);
    // Positions the engine sets are panel coordinates; the window gets y plus 22, with x
    // unchanged.
    EXPECT_EQ(window_.cursor_y, 5 + 22);
}

TEST_F(FormViewTest, ClosingShutsTheEngineDown) {
    Create();
    window_.events.push_back({TKind::Close});
    Pump();
    EXPECT_TRUE(form_->Closing());
    EXPECT_EQ(form_->Engine(), nullptr);
    EXPECT_EQ(trace_.Lines().back(), "MidiMan.Free");
}

TEST_F(FormViewTest, AFailedStartShowsItsMessageAndCloses) {
    form_ = std::make_unique<TFormView>(
        TFormView::TServices{&window_, &clock_, &dialogs_, nullptr, &trace_, nullptr});
    // Stderr is captured around FormCreate because the factory runs inside it and its exception is
    // reported there.
    testing::internal::CaptureStderr();
    form_->FormCreate(
        [](IMainWindow&) -> std::unique_ptr<TEngine> { throw EKisoError("broken game.dat"); });
    // The error text is printed once with the kisoplayer: prefix and shown once as a message box.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kisoplayer: broken game.dat\n");
    EXPECT_TRUE(form_->Closing());
    ASSERT_EQ(dialogs_.texts.size(), 1u);
    EXPECT_EQ(dialogs_.texts[0], "broken game.dat");
}

// A game that does not start says why on the terminal as well, once, whether its message box
// was shown, could not be shown, or the project stopped without one.
TEST_F(FormViewTest, AGameThatDoesNotStartSaysWhyOnStderr) {
    const std::string reinstall = "インストールし直してください";
    // When box_shown is false, the case queues a nullopt answer, the scripted dialogs' reply for a
    // box that could not be shown. broken_project writes a working mini game and then overwrites
    // kiso.kpb with three bytes.
    struct Case {
        const char* what;
        bool box_shown;
        bool broken_project;
        std::vector<std::string> boxes;
        std::string printed;
    } cases[] = {
        {"box shown", true, false, {reinstall}, "kisoplayer: " + reinstall + "\n"},
        {"no display", false, false, {reinstall}, "kisoplayer: " + reinstall + "\n"},
        {"silent stop", true, true, {}, "kiso.kpb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder; without broken_project it holds no game, and the
        // reinstall message is expected.
        test::TempDir game;
        if (c.broken_project) {
            test::WriteMiniGame(game, kWidth, kHeight);
            game.Write("kiso.kpb", "KPB");
        }
        dialogs_.texts.clear();
        if (!c.box_shown) dialogs_.answers.push_back(std::nullopt);
        testing::internal::CaptureStderr();
        Start(game);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(form_->Closing());
        EXPECT_EQ(dialogs_.texts, c.boxes);
        if (c.broken_project) {
            // For the project failure only the name kiso.kpb is required in the output, on exactly
            // one line.
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        } else {
            EXPECT_EQ(printed, c.printed);
        }
    }
}

TEST_F(FormViewTest, RunsFramesUntilClosed) {
    Create();
    window_.later.push_back({3000, {TKind::Close}});
    // Run returns only once the form is closing, so the Close queued for later on the window is
    // what ends it.
    form_->Run();
    EXPECT_TRUE(form_->Closing());
}

}  // namespace
}  // namespace kiso
