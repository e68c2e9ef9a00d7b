#pragma once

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
