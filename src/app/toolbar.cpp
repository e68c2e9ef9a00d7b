/*
 * Keeps a dock-wide picture of two tool bar buttons in step with the pointer. The mouse handlers
 * track the button under the pointer (hot) and the one a press began on (pressed), then repaint
 * the whole canvas when either changes. Each handler tells the caller whether the picture changed,
 * or on release which button was clicked.
 */
#include "app/toolbar.h"

namespace kiso {
namespace {

// The tool bar sits 2 pixels into the dock.
constexpr int32_t kMargin = 2;

}  // namespace

TToolbar::TToolbar(platform::IUiFont* font, int32_t width)
    : canvas_(width > 0 ? width : 1, kDockHeight, font) {
    Paint();
}

void TToolbar::SetWidth(int32_t width) {
    if (width == canvas_.Width()) return;
    canvas_ = TUiCanvas(width > 0 ? width : 1, kDockHeight, canvas_.Font());
    Paint();
}

TRect TToolbar::ButtonRect(TButton button) {
    // Buttons sit side by side from the margin: Exit spans x 2 to 69 and SwitchScreen 69 to 136,
    // both y 2 to 20.
    const int32_t left = kMargin + (button == TButton::SwitchScreen ? kButtonWidth : 0);
    return {left, kMargin, left + kButtonWidth, kMargin + kButtonHeight};
}

TToolbar::TButton TToolbar::HitTest(int32_t x, int32_t y) const {
    for (TButton button : {TButton::Exit, TButton::SwitchScreen}) {
        if (Contains(ButtonRect(button), x, y)) return button;
    }
    return TButton::None;
}

bool TToolbar::MouseMove(int32_t x, int32_t y) {
    const TButton hot = HitTest(x, y);
    if (hot == hot_) return false;
    hot_ = hot;
    Paint();
    return true;
}

bool TToolbar::MouseDown(int32_t x, int32_t y) {
    hot_ = HitTest(x, y);
    pressed_ = hot_;
    Paint();
    return true;
}

TToolbar::TButton TToolbar::MouseUp(int32_t x, int32_t y) {
    // A click needs the release over the button the press began on, so pressing Exit and releasing
    // over SwitchScreen gives None.
    const TButton clicked =
        pressed_ != TButton::None && HitTest(x, y) == pressed_ ? pressed_ : TButton::None;
    pressed_ = TButton::None;
    hot_ = HitTest(x, y);
    Paint();
    return clicked;
}

bool TToolbar::MouseLeave() {
    if (hot_ == TButton::None) return false;
    hot_ = TButton::None;
    Paint();
    return true;
}

void TToolbar::Paint() {
    canvas_.Fill({0, 0, canvas_.Width(), kDockHeight}, kUiFace);
    // The dock's bottom border line.
    canvas_.Fill({0, kDockHeight - 1, canvas_.Width(), kDockHeight}, kUiShadow);
    PaintButton(TButton::Exit, "終了");
    PaintButton(TButton::SwitchScreen, "画面切替");
}

void TToolbar::PaintButton(TButton button, const char* label) {
    const TRect r = ButtonRect(button);
    // A button is sunken only while the pointer is still over the pressed button. Hovering alone
    // draws a raised edge, and a pressed button the pointer has left is drawn flat.
    const bool sunken = pressed_ == button && hot_ == button;
    if (sunken || hot_ == button) canvas_.Edge(r, !sunken);
    const int32_t offset = sunken ? 1 : 0;
    const int32_t x = r.Left + (kButtonWidth - canvas_.TextWidth(label)) / 2 + offset;
    const int32_t y = r.Top + (kButtonHeight - canvas_.LineHeight()) / 2 + offset;
    canvas_.Text(x, y, label, kUiText);
}

}  // namespace kiso
