/*
 * A display that does nothing on screen but records what it is asked, for tests of the code that
 * drives it. Public fields set beforehand decide whether acquiring succeeds, which modes and
 * formats it reports, and whether entering or leaving full screen is refused. The rest record the
 * outcome: `full_screen` and `acquired` follow the calls, and `Present` counts frames and keeps
 * the last areas and zoom. For 32-bit frames, `Present` also copies the covered pixels into
 * `shown`.
 */
#pragma once

#include <vector>

#include "platform/display.h"

namespace kiso::test {

// A display with the modes, formats and failures a test sets, which keeps what it was asked to
// do and the last frame it showed.
class TRecordingDisplay : public platform::IDisplay {
  public:
    bool available = true;
    std::vector<platform::TDisplayMode> modes;
    platform::TDisplayFormat desktop;
    platform::TDisplayFormat full_screen_format;
    bool refuse_full_screen = false;
    bool refuse_window = false;

    bool full_screen = false;
    int acquired = 0;  // held now (0 or 1)
    int presents = 0;
    std::vector<platform::TPresentArea> last_areas;
    int32_t last_zoom = 0;
    // Only the low 24 bits of each pixel are kept, so the top byte never affects a comparison.
    std::vector<uint32_t> shown;  // the last frame's pixels as uploaded, rows top-down (32 bits)
    int32_t shown_width = 0;

    bool Acquire() override {
        if (!available) return false;
        acquired = 1;
        return true;
    }
    // Releasing also leaves full screen.
    void Release() override {
        full_screen = false;
        acquired = 0;
    }
    std::vector<platform::TDisplayMode> Modes() override { return modes; }
    std::optional<platform::TDisplayFormat> DesktopFormat() override { return desktop; }
    std::optional<platform::TDisplayFormat> CurrentFormat() override {
        // Reports the full-screen format only while in full screen.
        return full_screen ? full_screen_format : desktop;
    }
    bool EnterFullScreen(const platform::TDisplayMode&) override {
        if (refuse_full_screen) return false;
        full_screen = true;
        return true;
    }
    bool LeaveFullScreen() override {
        full_screen = false;
        // Leaves full screen even when refusing; only the return value reports the refusal.
        return !refuse_window;
    }
    void Present(const platform::TPixelView& frame, std::span<const platform::TPresentArea> areas,
                 int32_t zoom) override {
        ++presents;
        last_areas.assign(areas.begin(), areas.end());
        last_zoom = zoom;
        // A frame that is not 32-bit is still counted and its areas kept, but `shown` is left as
        // it was.
        if (frame.bits != 32) return;
        shown_width = frame.width;
        // Pixels outside the presented areas keep their earlier values rather than being cleared.
        shown.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
        for (const auto& area : areas) {
            for (int32_t y = area.source.Top; y < area.source.Bottom; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(frame.Row(y));
                for (int32_t x = area.source.Left; x < area.source.Right; ++x)
                    shown[static_cast<size_t>(y * frame.width + x)] = row[x] & 0xFFFFFF;
            }
        }
    }
};

}  // namespace kiso::test
