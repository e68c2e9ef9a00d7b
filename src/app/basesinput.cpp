/*
 * Forwards window button state to the base list: held buttons reach both bases, press latches only
 * the active one.
 */
#include "app/basesinput.h"

namespace kiso {

void TBasesInput::SetHeld(bool left, bool right) {
    for (int i = 0; i < 2; ++i) {
        bases_.Base(i).left_down = left;
        bases_.Base(i).right_down = right;
    }
}

void TBasesInput::SetPressed(bool left, bool right) {
    bases_.ActiveBase().left_press_latch = left;
    bases_.ActiveBase().right_press_latch = right;
}

}  // namespace kiso
