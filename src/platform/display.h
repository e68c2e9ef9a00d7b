#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/rect.h"
#include "platform/pixelview.h"

namespace kiso::platform {

// A full-screen display mode as the driver reports it.
struct TDisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t BitCount = 0;
    uint32_t RefreshRate = 0;

    bool operator==(const TDisplayMode&) const = default;
};

// The pixel layout of the display: its bit count and channel masks.
struct TDisplayFormat {
    uint32_t BitCount = 32;
    uint32_t RedMask = 0xFF0000;
    uint32_t GreenMask = 0x00FF00;
    uint32_t BlueMask = 0x0000FF;
};

// One changed area of the frame: where it lies in the frame, and where it lands on the drawing
// panel at the display zoom.
struct TPresentArea {
    TRect source;
    TRect dest;
};

// The display a frame is shown on and whose modes full screen uses: the screen manager's view of
// the platform.
class IDisplay {
  public:
    virtual ~IDisplay() = default;

    // Takes hold of the display device; false when there is none to drive (modes, full screen).
    virtual bool Acquire() = 0;
    // Lets go of it; in full screen the desktop comes back.
    virtual void Release() = 0;
    // Every mode the driver offers, in its order.
    virtual std::vector<TDisplayMode> Modes() = 0;
    // The desktop's format, as it was before any mode change.
    virtual std::optional<TDisplayFormat> DesktopFormat() = 0;
    // The format in force now.
    virtual std::optional<TDisplayFormat> CurrentFormat() = 0;
    // Full screen in the mode; false when it cannot be set (the display stays as it was).
    virtual bool EnterFullScreen(const TDisplayMode& mode) = 0;
    // Back to the window; false when the display refuses.
    virtual bool LeaveFullScreen() = 0;
    // Shows the changed areas of the frame, the whole frame drawn at `zoom` percent.
    virtual void Present(const TPixelView& frame, std::span<const TPresentArea> areas,
                         int32_t zoom) = 0;
};

}  // namespace kiso::platform
