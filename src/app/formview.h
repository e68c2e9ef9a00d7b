#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/engine.h"
#include "app/frameloop.h"
#include "app/mainwindow.h"
#include "app/toolbar.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/trace.h"
#include "platform/uifont.h"
#include "platform/window.h"

namespace kiso {

class TKisoLibrary;

// The main window (TFormView): hosts the drawing panel the frame is shown on and the toolbar
// above it, creates and frees the engine, routes input to it, runs its frames and switches
// between window and full screen.
class TFormView final : public IMainWindow, public IFrameHandler {
  public:
    // Makes the engine once the window can host it; the engine calls back through the window.
    using TEngineFactory = std::function<std::unique_ptr<TEngine>(IMainWindow& window)>;

    struct TServices {
        platform::IWindow* window = nullptr;
        platform::IClock* clock = nullptr;
        platform::IDialogs* dialogs = nullptr;
        platform::IUiFont* font = nullptr;      // null: the toolbar has no labels
        platform::ITraceSink* trace = nullptr;  // null: nothing is traced
        TKisoLibrary* library = nullptr;        // null: no media library
    };

    explicit TFormView(const TServices& services);
    ~TFormView() override;
    TFormView(const TFormView&) = delete;
    TFormView& operator=(const TFormView&) = delete;

    // Start-up: the toolbar, the drawing panel, then the engine. When the engine cannot start,
    // its message is shown and the window closes.
    void FormCreate(const TEngineFactory& make_engine);
    // The message loop: events and frames until the window is closed.
    void Run();
    // Runs with the engine just before it is freed (the variables dump at exit).
    void SetBeforeShutdown(std::function<void(TEngine&)> hook) {
        before_shutdown_ = std::move(hook);
    }

    TEngine* Engine() { return engine_.get(); }
    bool Closing() override { return closing_; }
    // The drawing panel's place in the client area.
    const TRect& PanelBounds() const { return panel_; }
    bool ToolbarVisible() const { return toolbar_visible_; }

    void ToggleFullScreen();
    // The exit question of the toolbar's exit button.
    void ConfirmExit();
    // A message box of the game (texts Shift-JIS). When no box can be shown the text goes to
    // stderr and the box counts as cancelled.
    TMsgAnswer ShowMessage(std::string_view text, std::string_view caption, TMsgIcon icon,
                           TMsgButtons buttons);

    // IMainWindow.
    void SetFullScreen(bool full) override;
    void ChangeDisplayMode() override;
    void SetCursorX(int32_t x) override;
    void SetCursorY(int32_t y) override;
    void SetTitle(std::string_view title) override;
    void SetPanelCursor(const TCursorImage* cursor) override;
    void PostClose() override { close_requested_ = true; }

    // IFrameHandler.
    void HandleEvent(const platform::TWindowEvent& event) override;
    bool Paused() override;
    void OnFrame(uint32_t delta_ms) override;

  private:
    void InitEngine(const TEngineFactory& make_engine);
    void ShutdownEngine();
    void FormClose();
    void Trace(const char* label);
    int32_t BasesWidth();
    int32_t BasesHeight();
    void CentreWindow();
    // Places the panel in the client area and hands the window's handles to the media library.
    void SetBounds();
    void SetWindowClientSize();
    void ShowToolbar(bool visible);
    void UpdateToolbar();
    void SuspendVideo();
    void ResumeVideo();

    void MouseMove(const platform::TWindowEvent& event);
    void MouseDown(const platform::TWindowEvent& event);
    void MouseUp(const platform::TWindowEvent& event);
    bool OnToolbar(int32_t x, int32_t y) const;
    // The pointer is over the panel, or not: the panel's cursor shows only there.
    void PointerOnPanel(bool on_panel);
    void ShowPointer();
    void ToolbarClicked(TToolbar::TButton button);

    platform::IWindow& window_;
    platform::IClock& clock_;
    platform::IDialogs& dialogs_;
    platform::ITraceSink* trace_;
    TKisoLibrary* library_;

    std::unique_ptr<TFrameLoop> loop_;
    TRect panel_;
    bool panel_captured_ = false;
    std::optional<TCursorImage> panel_cursor_;
    bool pointer_on_panel_ = false;
    TToolbar toolbar_;
    bool toolbar_visible_ = true;
    std::unique_ptr<TEngine> engine_;
    std::function<void(TEngine&)> before_shutdown_;
    bool close_requested_ = false;
    bool closing_ = false;
    // The last message that could not be shown and went to stderr instead (Shift-JIS).
    std::string unshown_;
};

// A message for the user on stderr as one line: "kisoplayer: " and the Shift-JIS text in UTF-8,
// its line breaks as spaces.
void PrintUserMessage(std::string_view text);

}  // namespace kiso
