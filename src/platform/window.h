#pragma once

#include <cstdint>
#include <string>

#include "base/rect.h"
#include "platform/pixelview.h"

namespace kiso::platform {

// Something that happened to a window. Positions are in client coordinates; in full screen the
// client area is scaled to the screen and positions are mapped back to it.
struct TWindowEvent {
    enum class TKind {
        Close,       // the user asked to close the window
        MouseMove,   // x, y
        MouseDown,   // x, y, button
        MouseUp,     // x, y, button
        Wheel,       // wheel: +1 a step up (away from the user), -1 a step down
        KeyDown,     // key, repeat
        KeyUp,       // key
        Activate,    // the window got the input focus
        Deactivate,  // the window lost it
    };
    enum TButton : int32_t { kLeft = 0, kRight = 1, kMiddle = 2 };

    TKind kind = TKind::Close;
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = kLeft;
    int32_t wheel = 0;
    int32_t key = 0;      // the Windows virtual-key code; 0 for a key that has none
    bool repeat = false;  // a key-down the keyboard's auto-repeat made
    bool alt = false;     // the Alt key is held
};

struct TSize {
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const TSize&) const = default;
};

// A pointer picture: 0xAARRGGBB pixels with straight alpha, rows top-down, and the point of it
// that is the pointer's position.
struct TCursorPicture {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hot_x = 0;
    int32_t hot_y = 0;
};

// A top-level window: its frame, its placement and the pictures it shows. What it shows is drawn
// by the player: the frame on the drawing panel and, above it, a strip of the player's own
// controls (the toolbar).
class IWindow {
  public:
    virtual ~IWindow() = default;

    // UTF-8.
    virtual void SetCaption(const std::string& caption) = 0;
    // The client area, which is also the space of every position the window reports.
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual TSize ClientSize() = 0;
    // The window with its frame.
    virtual TSize OuterSize() = 0;
    // The desktop area windows may use (the screen without panels and task bars).
    virtual TRect WorkArea() = 0;
    // Moves the outer top-left corner.
    virtual void MoveTo(int32_t left, int32_t top) = 0;
    // A single border with a caption, or none.
    virtual void SetBorder(bool single) = 0;
    virtual void StorePlacement() = 0;
    virtual void RestorePlacement() = 0;
    virtual void Show() = 0;

    // Where the frame is shown within the client area; it is clipped to this rectangle.
    virtual void SetPanelBounds(const TRect& bounds) = 0;
    // The strip shown at the top-left corner above the frame (kept by the window).
    virtual void SetStrip(const TPixelView& picture) = 0;
    virtual void ShowStrip(bool visible) = 0;

    // Moves the mouse pointer to a client position.
    virtual void WarpMouse(int32_t x, int32_t y) = 0;
    // The pointer's last known client position.
    virtual void CursorPosition(int32_t& x, int32_t& y) = 0;
    // The pointer over the window shows this picture from now on (the window keeps its own
    // copy); nullptr: the system's arrow. A picture the system cannot make a pointer of shows
    // the arrow too.
    virtual void SetCursorPicture(const TCursorPicture* picture) = 0;

    // The next event, waiting at most timeout_ms for one; false when none came.
    virtual bool WaitEvent(TWindowEvent& event, uint32_t timeout_ms) = 0;

    // The system's handle of the window, for libraries that draw into it.
    virtual void* NativeHandle() = 0;
};

}  // namespace kiso::platform
