#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>

#include "app/formview.h"
#include "app/frameshot.h"
#include "platform/sdl/ftuifont.h"
#include "platform/sdl/sdlvideo.h"
#include "platform/sdl/sdlwindow.h"
#include "render/pngcodec.h"
#include "support/fake_window.h"
#include "support/mini_game.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace kiso {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// The main window on a real X server: what the user sees, and the toolbar under the mouse. Each
// test runs in a child process that ends without the exit-time leak check: SDL unloads the X
// server's OpenGL driver when it quits, and what the driver allocated for the process then looks
// leaked. The player's own allocations are checked by the tests on SDL's dummy driver.
class FormViewOnXTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteMiniGame(dir_, kWidth, kHeight);
        if (!xvfb_.Running()) {
            GTEST_SKIP() << "Xvfb could not be started (install the package xvfb): the window "
                            "test needs an X server";
        }
        setenv("DISPLAY", xvfb_.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    // Runs the check in a child process with the window open; the child's failures fail the test.
    void InChild(const std::function<void()>& check) {
        EXPECT_EXIT(
            {
                OpenWindow();
                check();
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    void OpenWindow() {
        video_ = std::make_unique<platform::TSdlVideo>();
        window_ = std::make_unique<platform::TSdlWindow>(
            "", platform::TSdlWindow::TFullScreenKind::Desktop);
        font_ = platform::OpenUiFont(12);
        form_ = std::make_unique<TFormView>(
            TFormView::TServices{window_.get(), &clock_, &dialogs_, font_.get(), nullptr, nullptr});
        form_->FormCreate([this](IMainWindow& main_window) {
            TEngineEnvironment environment;
            environment.pc_clock = &clock_;
            environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
            environment.paths = {dir_.path().string()};
            environment.display = window_.get();
            environment.main_window = &main_window;
            return std::make_unique<TEngine>(std::move(environment));
        });
        EXPECT_FALSE(form_->Closing());
    }

    // Draws a picture no two rows or columns of which are alike, and shows it as a frame.
    void ShowTestCard() {
        TDIBX& frame = *form_->Engine()->ScreenMan()->FrameSurface();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                frame.SetPixel(
                    x, y, static_cast<uint32_t>((x * 3) << 16 | (y * 5 & 0xFF) << 8 | (x ^ y)));
        }
        form_->Engine()->Advance(15);
    }

    // Hands the window's events to the form for a while (the X server answers asynchronously).
    void Pump(uint32_t ms) {
        const uint64_t until = SDL_GetTicks64() + ms;
        platform::TWindowEvent event;
        while (SDL_GetTicks64() < until) {
            if (window_->WaitEvent(event, 10)) form_->HandleEvent(event);
        }
    }

    // A click at a client position, as X would deliver it.
    void Click(int32_t x, int32_t y) {
        SDL_Window* sdl = static_cast<SDL_Window*>(window_->NativeHandle());
        int wx, wy;
        SDL_RenderLogicalToWindow(SDL_GetRenderer(sdl), static_cast<float>(x),
                                  static_cast<float>(y), &wx, &wy);
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(sdl);
        e.motion.x = wx;
        e.motion.y = wy;
        SDL_PushEvent(&e);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            e = {};
            e.button.type = type;
            e.button.windowID = SDL_GetWindowID(sdl);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = wx;
            e.button.y = wy;
            SDL_PushEvent(&e);
        }
        Pump(300);
    }

    void ClickButton(TToolbar::TButton button) {
        const TRect r = TToolbar::ButtonRect(button);
        Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void ClickSwitch() { ClickButton(TToolbar::TButton::SwitchScreen); }

    // The panel's part of what the window shows now, 0x00RRGGBB, rows top-down.
    std::vector<uint32_t> ShownFrame() {
        platform::TSize size;
        const std::vector<uint32_t> shown = window_->ReadPixels(size);
        EXPECT_EQ(size, (platform::TSize{kWidth, kHeight + 22}));
        if (size != platform::TSize{kWidth, kHeight + 22}) return {};
        return {shown.begin() + kWidth * 22, shown.end()};
    }

    void CheckToolbarAboveTheFrame();
    void CheckFirstFrame(const TRgbaImage& headless_shot);
    void CheckFullScreenSwitch();
    void CheckExitAnsweredNo();

    platform::TSize WindowSize() {
        int w, h;
        SDL_GetWindowSize(static_cast<SDL_Window*>(window_->NativeHandle()), &w, &h);
        return {w, h};
    }

    test::TXvfb xvfb_;
    test::TempDir dir_;
    platform::TSteadyClock clock_;
    test::TScriptedDialogs dialogs_;
    std::unique_ptr<platform::TSdlVideo> video_;
    std::unique_ptr<platform::TSdlWindow> window_;
    std::unique_ptr<platform::IUiFont> font_;
    std::unique_ptr<TFormView> form_;
};

// Pixels in the rectangle dark enough to be text.
int InkIn(const std::vector<uint32_t>& pixels, int32_t width, const TRect& r) {
    int ink = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        for (int32_t x = r.Left; x < r.Right; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
            ink += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 300;
        }
    }
    return ink;
}

TEST_F(FormViewOnXTest, ShowsTheToolbarAboveTheFrame) {
    InChild([this] { CheckToolbarAboveTheFrame(); });
}

// The window shows a game's first frame exactly as a headless run writes it with --shot.
TEST_F(FormViewOnXTest, TheFirstFrameIsTheHeadlessShotOfTheSameTick) {
    const auto run = test::RunProgram(
        "kisoplayer", "--headless --ticks 1 --shot 1:" + test::Quote(dir_.File("shot.png")) + " " +
                          test::Quote(dir_.path().string()));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string png = dir_.Read("shot.png");
    const std::optional<TRgbaImage> shot =
        DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, kWidth);
    ASSERT_EQ(shot->height, kHeight);
    InChild([this, &shot] { CheckFirstFrame(*shot); });
}

TEST_F(FormViewOnXTest, TheSwitchButtonTogglesFullScreen) {
    InChild([this] { CheckFullScreenSwitch(); });
}

TEST_F(FormViewOnXTest, TheExitButtonAnsweredNoKeepsTheGameRunning) {
    InChild([this] { CheckExitAnsweredNo(); });
}

// A pointer picture becomes X's pointer; one SDL cannot use (its hotspot off the picture) and
// none give the arrow back.
TEST_F(FormViewOnXTest, PointerPicturesReplaceTheArrow) {
    InChild([this] {
        const std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00);
        const platform::TCursorPicture picture{pixels.data(), 16, 16, 3, 4};
        window_->SetCursorPicture(&picture);
        EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
        const platform::TCursorPicture off{pixels.data(), 16, 16, 16, 0};
        window_->SetCursorPicture(&off);
        EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
        window_->SetCursorPicture(&picture);
        window_->SetCursorPicture(nullptr);
        EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    });
}

void FormViewOnXTest::CheckToolbarAboveTheFrame() {
    ShowTestCard();
    Pump(300);
    EXPECT_EQ(WindowSize(), (platform::TSize{kWidth, kHeight + 22}));
    platform::TSize size;
    const std::vector<uint32_t> shown = window_->ReadPixels(size);
    ASSERT_EQ(size, (platform::TSize{kWidth, kHeight + 22}));
    if (font_) {
        EXPECT_GT(InkIn(shown, size.width, TToolbar::ButtonRect(TToolbar::TButton::Exit)), 20);
        EXPECT_GT(InkIn(shown, size.width, TToolbar::ButtonRect(TToolbar::TButton::SwitchScreen)),
                  40);
    }
    // The panel shows the frame pixel for pixel, right under the toolbar.
    const TRgbaImage frame = FrameImage(*form_->Engine()->ScreenMan()->FrameSurface());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            wrong +=
                shown[static_cast<size_t>((y + 22) * kWidth + x)] != (frame.At(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(wrong, 0);
}

void FormViewOnXTest::CheckFirstFrame(const TRgbaImage& headless_shot) {
    // A picture put on the panel behind the engine's back must give way to the game's frame.
    std::vector<uint32_t> card(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < card.size(); ++i)
        card[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const platform::TPresentArea all{{0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}};
    window_->Present(
        {reinterpret_cast<const uint8_t*>(card.data()), kWidth * 4, kWidth, kHeight, 32}, {&all, 1},
        100);
    const int32_t updates = form_->Engine()->UpdateCount();
    form_->OnFrame(15);
    ASSERT_EQ(form_->Engine()->UpdateCount(), updates + 1);
    Pump(300);
    const std::vector<uint32_t> shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            wrong +=
                shown[static_cast<size_t>(y * kWidth + x)] != (headless_shot.At(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(wrong, 0);
}

void FormViewOnXTest::CheckFullScreenSwitch() {
    ShowTestCard();
    Pump(300);
    ClickSwitch();
    SDL_Window* sdl = static_cast<SDL_Window*>(window_->NativeHandle());
    EXPECT_TRUE(form_->Engine()->ScreenMan()->FullScreen());
    // Without a window manager the X server does not resize a full-screen window, so only the
    // window's state is checked here.
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
    EXPECT_FALSE(form_->ToolbarVisible());

    // The toolbar comes back at the top edge, and its button switches back.
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&e);
    Pump(100);
    EXPECT_TRUE(form_->ToolbarVisible());
    ClickSwitch();
    EXPECT_FALSE(form_->Engine()->ScreenMan()->FullScreen());
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(WindowSize(), (platform::TSize{kWidth, kHeight + 22}));
}

void FormViewOnXTest::CheckExitAnsweredNo() {
    Pump(300);
    dialogs_.answers.push_back(platform::TDialogAnswer::No);
    ClickButton(TToolbar::TButton::Exit);
    ASSERT_EQ(dialogs_.texts.size(), 1u);
    EXPECT_TRUE(dialogs_.texts[0].find("mini") != std::string::npos) << dialogs_.texts[0];
    EXPECT_FALSE(form_->Closing());
    ASSERT_NE(form_->Engine(), nullptr);
    EXPECT_FALSE(form_->Engine()->Terminating());
    // The game goes on with its frames.
    const int32_t updates = form_->Engine()->UpdateCount();
    form_->OnFrame(15);
    EXPECT_EQ(form_->Engine()->UpdateCount(), updates + 1);
}

}  // namespace
}  // namespace kiso
