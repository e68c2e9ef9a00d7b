/*
 * Routes the window's and the script's input to the IInputTarget given at construction. Button
 * presses and key presses count only while the router is active, while releases, moves and wheel
 * turns are passed on in every state. KeyDown and KeyUp share the same 0..255 key range.
 */
#include "app/inputstate.h"

namespace kiso {

void TInputRouter::MouseDown(TButton button) {
    if (!active_) return;
    const bool left = button == TButton::Left;
    const bool right = button == TButton::Right;
    // A left press sets left held and pressed, and a right press sets right. TButton::Other passes
    // false for both, so a press of any other button clears both held flags.
    target_->SetHeld(left, right);
    target_->SetPressed(left, right);
}

void TInputRouter::MouseUp() {
    target_->SetHeld(false, false);
}

void TInputRouter::MouseMove(int32_t x, int32_t y) {
    target_->SetMousePos(x, y);
}

void TInputRouter::Wheel(bool down) {
    target_->MarkWheel(down);
}

void TInputRouter::KeyDown(int32_t key, bool repeat) {
    // An auto-repeat, an inactive window, or a code outside 0..255 (for example -1 or 256) never
    // reaches the target.
    if (repeat || !active_ || key < 0 || key >= kKeyCount) return;
    target_->SetKeyState(key, true);
    target_->MarkKeyClick(key);
}

void TInputRouter::KeyUp(int32_t key) {
    if (key < 0 || key >= kKeyCount) return;
    target_->SetKeyState(key, false);
}

void TInputRouter::ClearKeyState() {
    target_->ClearKeyState();
}

}  // namespace kiso
