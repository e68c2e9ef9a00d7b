#pragma once

#include "platform/display.h"

namespace kiso::platform {

// The display of a run without a window: a 32-bit desktop with no full-screen mode, on which
// nothing is shown. Frames are read from the frame surface instead.
class THeadlessDisplay final : public IDisplay {
  public:
    bool Acquire() override { return true; }
    void Release() override {}
    std::vector<TDisplayMode> Modes() override { return {}; }
    std::optional<TDisplayFormat> DesktopFormat() override { return TDisplayFormat{}; }
    std::optional<TDisplayFormat> CurrentFormat() override { return TDisplayFormat{}; }
    bool EnterFullScreen(const TDisplayMode&) override { return false; }
    bool LeaveFullScreen() override { return true; }
    void Present(const TPixelView&, std::span<const TPresentArea>, int32_t) override {}
};

}  // namespace kiso::platform
