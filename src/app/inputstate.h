#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiso {

// What the window and scripted input hand to the base list: the input side of both bases.
class IInputTarget {
  public:
    virtual ~IInputTarget() = default;

    // Both bases.
    virtual void SetMousePos(int32_t x, int32_t y) = 0;
    virtual void SetHeld(bool left, bool right) = 0;
    // The current base: a button went down this frame.
    virtual void SetPressed(bool left, bool right) = 0;
    virtual void MarkWheel(bool down) = 0;
    virtual void SetKeyState(int32_t key, bool down) = 0;
    virtual void MarkKeyClick(int32_t key) = 0;
    virtual void ClearKeyState() = 0;
};

// The input as it arrives, kept until the base list takes it over: what the window and scripted
// input fed, with nothing read from it yet.
class TInputState final : public IInputTarget {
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

// The window's input handlers, shared by the real window and scripted input: which input is
// taken and where it goes. Input counts only while the window is active.
class TInputRouter {
  public:
    // Key codes from this one on are not keys of the base list.
    static constexpr int32_t kKeyCount = 256;
    enum class TButton { Left, Right, Other };

    explicit TInputRouter(IInputTarget& target) : target_(&target) {}

    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    void MouseDown(TButton button);
    void MouseUp();
    // Panel coordinates.
    void MouseMove(int32_t x, int32_t y);
    void Wheel(bool down);
    // An auto-repeated key-down is no new press.
    void KeyDown(int32_t key, bool repeat);
    void KeyUp(int32_t key);
    // The window lost the focus: no key stays down.
    void ClearKeyState();

  private:
    IInputTarget* target_;
    bool active_ = false;
};

}  // namespace kiso
