#pragma once

#include <cstdint>
#include <string_view>

#include "render/cursorfile.h"

namespace kiso {

// What the engine asks of the main window (system variables, the game's title, the end).
class IMainWindow {
  public:
    virtual ~IMainWindow() = default;

    virtual void SetFullScreen(bool full) = 0;
    // Full screen again in the mode scripts chose.
    virtual void ChangeDisplayMode() = 0;
    // Moves the pointer to a panel position on one axis, the other staying.
    virtual void SetCursorX(int32_t x) = 0;
    virtual void SetCursorY(int32_t y) = 0;
    // The pointer shows this picture while it is over the drawing panel; nullptr: the arrow.
    virtual void SetPanelCursor(const TCursorImage* cursor) = 0;
    // The game's title (Shift-JIS) becomes the caption.
    virtual void SetTitle(std::string_view title) = 0;
    // Closes the window at its next chance.
    virtual void PostClose() = 0;
};

}  // namespace kiso
