#pragma once

#include <cstdint>

#include "app/uicanvas.h"
#include "platform/uifont.h"

namespace kiso {

// The strip at the top of the main window: a dock holding a borderless tool bar with the buttons
// "終了" (exit) and "画面切替" (switch screen). Flat buttons that rise under the pointer and sink
// while pressed, as tool bars draw them.
class TToolbar {
  public:
    static constexpr int32_t kButtonWidth = 67;
    static constexpr int32_t kButtonHeight = 18;
    // The dock is made the button height plus 4 pixels high.
    static constexpr int32_t kDockHeight = kButtonHeight + 4;

    enum class TButton { None, Exit, SwitchScreen };

    // A dock `width` pixels wide; the font may be missing (the labels are then left out).
    TToolbar(platform::IUiFont* font, int32_t width);

    int32_t Width() const { return canvas_.Width(); }
    // The dock spans the window's client width.
    void SetWidth(int32_t width);
    TButton HitTest(int32_t x, int32_t y) const;
    // Each returns whether the picture changed.
    bool MouseMove(int32_t x, int32_t y);
    bool MouseDown(int32_t x, int32_t y);
    // Ends a press: the button that was clicked (pressed and released over it), or None.
    TButton MouseUp(int32_t x, int32_t y);
    // The pointer left the strip.
    bool MouseLeave();
    // A press that started on a button is still held.
    bool Captured() const { return pressed_ != TButton::None; }

    const TUiCanvas& Picture() const { return canvas_; }
    static TRect ButtonRect(TButton button);

  private:
    void Paint();
    void PaintButton(TButton button, const char* label);

    TUiCanvas canvas_;
    TButton hot_ = TButton::None;
    TButton pressed_ = TButton::None;
};

}  // namespace kiso
