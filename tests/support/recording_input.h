/*
 * Stands in for the input target that the handlers write to. Each IInputTarget call stores its
 * arguments in plain fields, and the getters read them back, so a test can check what the routing
 * fed it. The position and button calls overwrite their fields on every call. Wheel marks and key
 * clicks only ever turn on, and ClearKeyState empties the held keys alone, leaving clicks and
 * wheel marks set.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/inputstate.h"

namespace kiso::test {

// Records what the input handlers fed, for tests of the routing.
class TRecordingInput final : public IInputTarget {
  public:
    void SetMousePos(int32_t x, int32_t y) override {
        mouse_x_ = x;
        mouse_y_ = y;
    }
    void SetHeld(bool left, bool right) override {
        left_held_ = left;
        right_held_ = right;
    }
    void SetPressed(bool left, bool right) override {
        left_pressed_ = left;
        right_pressed_ = right;
    }
    void MarkWheel(bool down) override { (down ? wheel_down_ : wheel_up_) = true; }
    // Index keeps only the low byte, so keys 0x141 and 0x41 share one slot in both arrays.
    void SetKeyState(int32_t key, bool down) override { keys_[Index(key)] = down; }
    void MarkKeyClick(int32_t key) override { clicks_[Index(key)] = true; }
    void ClearKeyState() override { keys_.fill(false); }

    int32_t MouseX() const { return mouse_x_; }
    int32_t MouseY() const { return mouse_y_; }
    bool LeftHeld() const { return left_held_; }
    bool RightHeld() const { return right_held_; }
    bool LeftPressed() const { return left_pressed_; }
    bool RightPressed() const { return right_pressed_; }
    bool WheelUp() const { return wheel_up_; }
    bool WheelDown() const { return wheel_down_; }
    bool KeyDown(int32_t key) const { return keys_[Index(key)]; }
    bool KeyClicked(int32_t key) const { return clicks_[Index(key)]; }

  private:
    // Callers pass key codes below 256 only.
    static size_t Index(int32_t key) { return static_cast<size_t>(key) & 0xFF; }

    int32_t mouse_x_ = 0;
    int32_t mouse_y_ = 0;
    bool left_held_ = false;
    bool right_held_ = false;
    bool left_pressed_ = false;
    bool right_pressed_ = false;
    bool wheel_up_ = false;
    bool wheel_down_ = false;
    std::array<bool, 256> keys_{};
    std::array<bool, 256> clicks_{};
};

}  // namespace kiso::test
