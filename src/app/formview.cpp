/*
 * Hosts the engine in the main window. FormCreate builds the engine through a factory, sizes the
 * client to the screen manager's minimum plus the toolbar strip, centres the window, places panel_
 * and starts a TFrameLoop given this view, whose OnFrame advances the engine. HandleEvent sends
 * pointer events either to the toolbar or, inside panel_, to the engine's input with
 * panel-relative coordinates. Screen switches release the device, reshape the window and set a
 * mode, all under TScreenSwitch. Closing marks the engine terminating and destroys it, and
 * close_requested_ is acted on after each frame and each event.
 */
#include "app/formview.h"

#include <cstdio>
#include <string>

#include "app/kisodll.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "platform/userdirs.h"

namespace kiso {
namespace {

using TKind = platform::TWindowEvent::TKind;

constexpr const char* kCaption = "KisoPlayer";

// "%s" of a Shift-JIS template replaced by a Shift-JIS text.
std::string FormatTitle(std::string_view pattern_utf8, std::string_view title) {
    std::string text = Utf8ToCp932(pattern_utf8);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, title);
    return text;
}

// Set while the screen is switched: no frame runs in between, whichever way the switch ends.
class TScreenSwitch {
  public:
    explicit TScreenSwitch(TEngine& engine) : engine_(engine) { engine_.SetScreenSwitching(true); }
    ~TScreenSwitch() { engine_.SetScreenSwitching(false); }
    // Copying is deleted, so each switch sets the flag once and clears it once.
    TScreenSwitch(const TScreenSwitch&) = delete;
    TScreenSwitch& operator=(const TScreenSwitch&) = delete;

  private:
    TEngine& engine_;
};

}  // namespace

// CRs are dropped and LFs become spaces, so "A\r\nB" prints as "kisoplayer: A B".
void PrintUserMessage(std::string_view text) {
    std::string line;
    for (char c : Cp932ToUtf8(text)) {
        if (c != '\r') line += c == '\n' ? ' ' : c;
    }
    std::fprintf(stderr, "kisoplayer: %s\n", line.c_str());
}

// window, clock and dialogs must not be null; trace and library are tested at each use.
TFormView::TFormView(const TServices& services)
    : window_(*services.window),
      clock_(*services.clock),
      dialogs_(*services.dialogs),
      trace_(services.trace),
      library_(services.library),
      toolbar_(services.font, 1) {
    window_.SetCaption(kCaption);
}

// An engine that is still alive is shut down here, which runs before_shutdown_ on it.
TFormView::~TFormView() {
    if (engine_) FormClose();
}

void TFormView::Trace(const char* label) {
    if (trace_) trace_->Trace(label);
}

void TFormView::FormCreate(const TEngineFactory& make_engine) {
    Trace("FormCreate");
    Trace("TBasePanel.Create");
    InitEngine(make_engine);
    if (closing_) return;
    if (engine_->Terminating()) {
        // The project did not load and has shown its message, if it had one to show; the
        // terminal gets it too, unless it was printed there in place of the box.
        const std::string& why = engine_->StartFailure();
        // ShowMessage puts into unshown_ any text it printed because no box appeared. Comparing
        // with it keeps the same reason from being printed twice.
        if (!why.empty() && why != unshown_) PrintUserMessage(why);
        FormClose();
    }
}

void TFormView::InitEngine(const TEngineFactory& make_engine) {
    // The library reads the handles through its cells from media start on.
    if (library_) library_->StoreHandles(window_.NativeHandle(), window_.NativeHandle());
    try {
        engine_ = make_engine(*this);
    } catch (const EKisoError& e) {
        // A factory failure is printed and shown, and closing_ is set, so FormCreate and Run both
        // stop.
        engine_.reset();
        PrintUserMessage(e.what());
        dialogs_.Show(Cp932ToUtf8(e.what()), kCaption, platform::TDialogIcon::Warning,
                      platform::TDialogButtons::Ok, window_.NativeHandle());
        closing_ = true;
        return;
    }
    // The client size needs the engine's screen manager. CentreWindow then needs the resulting
    // outer size, SetBounds needs the client size, and the loop is made last.
    SetWindowClientSize();
    CentreWindow();
    SetBounds();
    window_.Show();
    loop_ = std::make_unique<TFrameLoop>(clock_, window_, *this);
}

// Nothing runs when the factory threw or the form has already closed.
void TFormView::Run() {
    if (loop_ && !closing_) loop_->Run();
}

// Gives zero without an engine or a screen manager.
int32_t TFormView::BasesWidth() {
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    return screen ? screen->MinWidth() : 0;
}

int32_t TFormView::BasesHeight() {
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    return screen ? screen->MinHeight() : 0;
}

void TFormView::SetWindowClientSize() {
    window_.SetClientSize(BasesWidth(), BasesHeight() + TToolbar::kDockHeight);
    toolbar_.SetWidth(BasesWidth());
    UpdateToolbar();
}

void TFormView::CentreWindow() {
    const TRect area = window_.WorkArea();
    const platform::TSize size = window_.OuterSize();
    window_.MoveTo(area.Left + (area.Right - area.Left - size.width) / 2,
                   area.Top + (area.Bottom - area.Top - size.height) / 2);
}

// The panel is centred across the client: a client 800 wide with a 640 base gives left 80. In full
// screen the panel is centred vertically too; in a window it starts just below the toolbar strip.
void TFormView::SetBounds() {
    if (library_) library_->StoreHandles(window_.NativeHandle(), window_.NativeHandle());
    const platform::TSize client = window_.ClientSize();
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    const int32_t left = (client.width - BasesWidth()) / 2;
    const int32_t top = screen && screen->FullScreen() ? (client.height - BasesHeight()) / 2
                                                       : TToolbar::kDockHeight;
    panel_ = {left, top, left + BasesWidth(), top + BasesHeight()};
    window_.SetPanelBounds(panel_);
}

void TFormView::ShowToolbar(bool visible) {
    toolbar_visible_ = visible;
    window_.ShowStrip(visible);
}

void TFormView::UpdateToolbar() {
    window_.SetStrip(toolbar_.Picture().View());
}

// Acts only while the library is loaded and the engine's UseWMP setting is off.
void TFormView::SuspendVideo() {
    if (library_ && engine_ && !engine_->Settings().UseWMP) {
        library_->Entries().kisoVidmanSuspend();
    }
}

void TFormView::ResumeVideo() {
    if (library_ && engine_ && !engine_->Settings().UseWMP) {
        library_->Entries().kisoVidmanResume();
    }
}

void TFormView::ToggleFullScreen() {
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    if (screen) SetFullScreen(!screen->FullScreen());
}

// Nothing happens without a screen manager or when the screen is already in the asked state. The
// device is released and the placement stored before the window is reshaped, and both directions
// end with SetBounds and ResumeVideo.
void TFormView::SetFullScreen(bool full) {
    Trace("SetFullScreen");
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    if (!screen || full == screen->FullScreen()) return;
    TScreenSwitch switching(*engine_);
    if (full) {
        Trace("SetFullScreen.Full");
        // Without a chosen mode nothing else happens; video and toolbar are left untouched.
        if (screen->ChosenMode() < 0) return;
        Trace("SetFullScreen.Full.Bases.FreeDX");
        Trace("SetFullScreen.Full.MediaSuspend");
        SuspendVideo();
        ShowToolbar(false);
        Trace("SetFullScreen.Full.ScreenMan.FreeDX");
        screen->ReleaseDevice();
        Trace("SetFullScreen.Full.StoreWindow");
        window_.StorePlacement();
        window_.SetBorder(false);
        window_.MoveTo(0, 0);
        window_.SetClientSize(BasesWidth(), BasesHeight());
        Trace("SetFullScreen.Full.SetScreenManIndex");
        screen->SetMode(screen->ChosenMode());
        // A ModeIndex other than the chosen one after SetMode counts as failure. The stored
        // placement and the border then come back, along with the toolbar's space.
        if (screen->ModeIndex() != screen->ChosenMode()) {
            Trace("SetFullScreen.Full.SetScreenManIndexFail");
            window_.RestorePlacement();
            window_.SetBorder(true);
            window_.SetClientSize(BasesWidth(), BasesHeight() + TToolbar::kDockHeight);
            // Back in a window, the toolbar is the only way to try again.
            ShowToolbar(true);
        }
    } else {
        Trace("SetFullScreen.Normal");
        Trace("SetFullScreen.Normal.Bases.FreeDX");
        Trace("SetFullScreen.Normal.MediaSuspend");
        SuspendVideo();
        ShowToolbar(true);
        Trace("SetFullScreen.Normal.ScreenMan.FreeDX");
        screen->ReleaseDevice();
        Trace("SetFullScreen.Normal.RestoreWindow");
        window_.RestorePlacement();
        window_.SetBorder(true);
        window_.SetClientSize(BasesWidth(), BasesHeight() + TToolbar::kDockHeight);
        screen->SetMode(TScreenManager::kWindowed);
    }
    Trace("SetFullScreen.SetBounds");
    SetBounds();
    Trace("SetFullScreen.Bases.Reload");
    Trace("SetFullScreen.MediaResume");
    ResumeVideo();
}

// Acts only in full screen, and only with a chosen mode that differs from the current one. On
// failure it falls back to a window, using the placement stored when full screen was entered.
void TFormView::ChangeDisplayMode() {
    TScreenManager* screen = engine_ ? engine_->ScreenMan() : nullptr;
    if (!screen || !screen->FullScreen() || screen->ChosenMode() < 0 ||
        screen->ChosenMode() == screen->ModeIndex()) {
        return;
    }
    TScreenSwitch switching(*engine_);
    SuspendVideo();
    screen->SetMode(screen->ChosenMode());
    if (screen->ModeIndex() != screen->ChosenMode()) {
        window_.RestorePlacement();
        window_.SetBorder(true);
        window_.SetClientSize(BasesWidth(), BasesHeight() + TToolbar::kDockHeight);
        ShowToolbar(true);
    }
    SetBounds();
    ResumeVideo();
}

// x is panel-relative, and the cursor's y is kept: with panel_.Left at 80, an x of 10 warps to 90.
void TFormView::SetCursorX(int32_t x) {
    int32_t cursor_x, cursor_y;
    window_.CursorPosition(cursor_x, cursor_y);
    window_.WarpMouse(x + panel_.Left, cursor_y);
}

void TFormView::SetCursorY(int32_t y) {
    int32_t cursor_x, cursor_y;
    window_.CursorPosition(cursor_x, cursor_y);
    window_.WarpMouse(cursor_x, y + panel_.Top);
}

void TFormView::SetTitle(std::string_view title) {
    window_.SetCaption(Cp932ToUtf8(title));
}

// A null cursor clears the panel cursor. The window's cursor changes at once only while the
// pointer is on the panel.
void TFormView::SetPanelCursor(const TCursorImage* cursor) {
    if (cursor) {
        panel_cursor_ = *cursor;
    } else {
        panel_cursor_.reset();
    }
    if (pointer_on_panel_) ShowPointer();
}

// Without a panel cursor, the window cursor is left alone when the pointer crosses the panel edge.
void TFormView::PointerOnPanel(bool on_panel) {
    if (on_panel == pointer_on_panel_) return;
    pointer_on_panel_ = on_panel;
    if (panel_cursor_) ShowPointer();
}

// Off the panel, or with no panel cursor, the window's cursor picture is set to null.
void TFormView::ShowPointer() {
    if (!pointer_on_panel_ || !panel_cursor_) {
        window_.SetCursorPicture(nullptr);
        return;
    }
    const TRgbaImage& image = panel_cursor_->image;
    const platform::TCursorPicture picture{image.pixels.data(), image.width, image.height,
                                           panel_cursor_->hot_x, panel_cursor_->hot_y};
    window_.SetCursorPicture(&picture);
}

// was_terminating lets No restore the earlier value, so an engine that was already terminating
// stays so. The message template follows the user's language.
void TFormView::ConfirmExit() {
    if (!engine_) return;
    const bool was_terminating = engine_->Terminating();
    // The engine stands still while the question is open.
    engine_->SetTerminating(true);
    const std::string title = engine_->Title();
    const std::string text = platform::UserLanguageIsJapanese()
                                 ? FormatTitle("「%s」を終了しますか？", title)
                                 : FormatTitle("Do you want to exit %s?", title);
    const auto answer =
        dialogs_.Show(Cp932ToUtf8(text), Cp932ToUtf8(title), platform::TDialogIcon::Question,
                      platform::TDialogButtons::YesNo, window_.NativeHandle());
    if (answer == platform::TDialogAnswer::Yes) {
        PostClose();
    } else {
        engine_->SetTerminating(was_terminating);
    }
}

// When Show gives no answer, the text goes to the terminal and into unshown_. Any answer other
// than Ok, a missing one included, returns Cancel.
TMsgAnswer TFormView::ShowMessage(std::string_view text, std::string_view caption, TMsgIcon icon,
                                  TMsgButtons buttons) {
    const auto answer = dialogs_.Show(
        Cp932ToUtf8(text), Cp932ToUtf8(caption),
        icon == TMsgIcon::Warning ? platform::TDialogIcon::Warning
                                  : platform::TDialogIcon::Information,
        buttons == TMsgButtons::Ok ? platform::TDialogButtons::Ok
                                   : platform::TDialogButtons::OkCancel,
        // Boxes of the start come before the window is shown: they stand on their own.
        nullptr);
    if (!answer) {
        PrintUserMessage(text);
        unshown_ = text;
    }
    return answer == platform::TDialogAnswer::Ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
}

void TFormView::FormClose() {
    if (engine_) engine_->SetTerminating(true);
    ShutdownEngine();
}

// closing_ is set before before_shutdown_ runs, and the hook sees the engine while it still
// exists.
void TFormView::ShutdownEngine() {
    // The frame loop stops first (it ends its turn without another frame), then the engine goes.
    closing_ = true;
    if (engine_ && before_shutdown_) before_shutdown_(*engine_);
    engine_.reset();
}

// With no engine the view counts as paused.
bool TFormView::Paused() {
    return !engine_ || engine_->Paused();
}

// Advance is skipped while a screen switch runs. A close that has been requested by then is
// carried out after the frame.
void TFormView::OnFrame(uint32_t delta_ms) {
    if (engine_ && !engine_->ScreenSwitching()) engine_->Advance(delta_ms);
    if (close_requested_) FormClose();
}

// Events that arrive after the engine is gone are dropped. A Close returns at once, because
// FormClose has already destroyed the engine.
void TFormView::HandleEvent(const platform::TWindowEvent& event) {
    if (!engine_) return;
    switch (event.kind) {
        case TKind::Close:
            FormClose();
            return;
        case TKind::MouseMove:
            MouseMove(event);
            break;
        case TKind::MouseDown:
            MouseDown(event);
            break;
        case TKind::MouseUp:
            MouseUp(event);
            break;
        case TKind::Wheel:
            // The wheel direction reaches the engine as true for negative wheel values.
            engine_->Input().Wheel(event.wheel < 0);
            break;
        case TKind::KeyDown:
            engine_->Input().KeyDown(event.key, event.repeat);
            break;
        case TKind::KeyUp:
            engine_->Input().KeyUp(event.key);
            break;
        case TKind::Activate:
            engine_->Activate();
            if (loop_) loop_->RestartClock();
            break;
        case TKind::Deactivate:
            engine_->Deactivate();
            break;
    }
    if (close_requested_) FormClose();
}

// The strip covers the client's top kDockHeight rows across the toolbar's width, and counts only
// while it is visible.
bool TFormView::OnToolbar(int32_t x, int32_t y) const {
    return toolbar_visible_ && x >= 0 && x < toolbar_.Width() && y >= 0 &&
           y < TToolbar::kDockHeight;
}

// While the toolbar holds a capture or the pointer is over it, the panel loses the pointer and the
// engine gets no move. A panel capture keeps moves going to the engine outside panel_, so the
// coordinates it gets can be negative.
void TFormView::MouseMove(const platform::TWindowEvent& event) {
    if (toolbar_.Captured() || OnToolbar(event.x, event.y)) {
        PointerOnPanel(false);
        if (toolbar_.MouseMove(event.x, event.y)) UpdateToolbar();
        return;
    }
    if (toolbar_.MouseLeave()) UpdateToolbar();
    const bool on_panel = panel_captured_ || Contains(panel_, event.x, event.y);
    PointerOnPanel(on_panel);
    if (on_panel) engine_->Input().MouseMove(event.x - panel_.Left, event.y - panel_.Top);
    // In full screen the toolbar hides at the top edge of the screen.
    TScreenManager* screen = engine_->ScreenMan();
    if (screen && screen->FullScreen()) {
        // Moves over the shown strip return above, so the strip hides only once the pointer leaves
        // it lower down.
        if (event.y <= 0) {
            ShowToolbar(true);
        } else if (toolbar_visible_) {
            ShowToolbar(false);
        }
    }
}

void TFormView::MouseDown(const platform::TWindowEvent& event) {
    if (OnToolbar(event.x, event.y)) {
        // The toolbar takes only left presses; other buttons on it do nothing. Presses outside
        // both the toolbar and the panel are ignored.
        if (event.button == platform::TWindowEvent::kLeft && toolbar_.MouseDown(event.x, event.y)) {
            UpdateToolbar();
        }
        return;
    }
    if (!Contains(panel_, event.x, event.y)) return;
    // The panel keeps the pointer until the button is released, as controls capture it.
    panel_captured_ = true;
    // Buttons other than left and right map to Other.
    const TInputRouter::TButton button =
        event.button == platform::TWindowEvent::kLeft    ? TInputRouter::TButton::Left
        : event.button == platform::TWindowEvent::kRight ? TInputRouter::TButton::Right
                                                         : TInputRouter::TButton::Other;
    engine_->Input().MouseDown(button);
}

// Without a toolbar capture every release reaches the engine, even one whose press fell outside
// the panel.
void TFormView::MouseUp(const platform::TWindowEvent& event) {
    if (toolbar_.Captured()) {
        const TToolbar::TButton clicked = toolbar_.MouseUp(event.x, event.y);
        UpdateToolbar();
        ToolbarClicked(clicked);
        return;
    }
    panel_captured_ = false;
    engine_->Input().MouseUp();
}

// Exit asks before closing; SwitchScreen toggles full screen.
void TFormView::ToolbarClicked(TToolbar::TButton button) {
    switch (button) {
        case TToolbar::TButton::Exit:
            ConfirmExit();
            break;
        case TToolbar::TButton::SwitchScreen:
            ToggleFullScreen();
            break;
        case TToolbar::TButton::None:
            break;
    }
}

}  // namespace kiso
