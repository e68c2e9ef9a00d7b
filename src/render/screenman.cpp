/*
 * Keeps the display modes that full screen may use, and rebuilds the frame surface whenever the
 * mode changes. The constructor acquires the display, notes the desktop depth, filters the modes
 * through ConsiderMode and BetterChoice, and then calls SetMode(kWindowed). SetMode calls Rebuild,
 * which calls RebuildWindowed or RebuildFullScreen; each of those ends in CreateFrame, which fixes
 * pixel_depth_. device_ records whether the display is held, and ReleaseDisplay is the one place
 * that lets go of it. Present turns the source's dirty or full areas into scaled areas and hands
 * the frame to the display.
 */
#include "render/screenman.h"

#include <algorithm>
#include <limits>

namespace kiso {
namespace {

// True only for the 5-5-5 RGB masks, which get depth 15 rather than 16.
bool Is555(const platform::TDisplayFormat& format) {
    return format.RedMask == 0x7C00 && format.GreenMask == 0x03E0 && format.BlueMask == 0x001F;
}

// A coordinate at the zoom, truncated toward zero like every division here.
int32_t Zoomed(int32_t value, int32_t zoom) {
    // The value is widened to 64 bits before the multiply, so value * zoom cannot overflow int32.
    // For example, 15 at a zoom of 150 gives 2250 / 100 = 22.
    return SaturateToInt32(int64_t{value} * zoom / 100);
}

// Each edge is scaled on its own, so neighbouring rectangles stay seamless.
TRect ZoomedRect(const TRect& r, int32_t zoom) {
    // At a zoom of 150, [0,15) and [15,30) become [0,22) and [22,45), so both rectangles share the
    // edge 22.
    return {Zoomed(r.Left, zoom), Zoomed(r.Top, zoom), Zoomed(r.Right, zoom),
            Zoomed(r.Bottom, zoom)};
}

platform::TPixelView ViewOf(const TDIBX& frame) {
    const TDIBSurface& surface = frame.Surface();
    // The view starts at row 0 and uses the negated stride.
    return {surface.Row(0), -surface.Stride(), surface.Width(), surface.Height(),
            surface.Format().bits};
}

}  // namespace

TScreenManager::TScreenManager(platform::IDisplay& display, int32_t min_width, int32_t min_height,
                               int32_t preferred_width, int32_t preferred_height)
    : display_(display),
      min_width_(min_width),
      min_height_(min_height),
      preferred_width_(preferred_width),
      preferred_height_(preferred_height) {
    // If Acquire fails, device_ stays false and modes_ stays empty, so chosen_mode_ remains -1.
    if (display_.Acquire()) {
        device_ = true;
        if (const auto desktop = display_.DesktopFormat()) desktop_depth_ = desktop->BitCount;
        EnumerateModes();
    }
    // This makes SetMode(kWindowed) see a different index and rebuild. Both values are negative,
    // so the display acquired above is not released first.
    mode_index_ = kReleased;
    SetMode(kWindowed);
}

TScreenManager::~TScreenManager() {
    // The frame is dropped before the display it was built for is released.
    frame_surface_.reset();
    ReleaseDisplay();
}

platform::TDisplayMode TScreenManager::GetMode(int32_t index) const {
    // Out of range, the result is a value-initialised mode.
    if (index < 0 || index >= ModeCount()) return {};
    return modes_[static_cast<size_t>(index)];
}

void TScreenManager::SetChosenMode(int32_t index) {
    // The original accepted any number here and then read past the mode list.
    if (index < kWindowed || index >= ModeCount()) return;
    chosen_mode_ = index;
}

void TScreenManager::EnumerateModes() {
    for (const platform::TDisplayMode& mode : display_.Modes())
        ConsiderMode(mode);
}

void TScreenManager::ConsiderMode(const platform::TDisplayMode& mode) {
    // Negative minimums are clamped to 0 before the unsigned compare, so they accept any size
    // instead of wrapping to a huge limit. Modes below 16 bits are never kept.
    if (mode.Width < static_cast<uint32_t>(std::max(min_width_, 0)) ||
        mode.Height < static_cast<uint32_t>(std::max(min_height_, 0)) || mode.BitCount < 16) {
        return;
    }
    modes_.push_back(mode);
    // The first kept mode becomes the chosen one, and a later mode replaces it only if
    // BetterChoice says so. ModeCount() - 1 is the mode just pushed.
    if (chosen_mode_ < 0 || BetterChoice(mode, modes_[static_cast<size_t>(chosen_mode_)])) {
        chosen_mode_ = ModeCount() - 1;
    }
}

// The preferred size first, then the desktop's bit count, then the lowest refresh rate.
bool TScreenManager::BetterChoice(const platform::TDisplayMode& mode,
                                  const platform::TDisplayMode& current) const {
    const auto preferred = [this](const platform::TDisplayMode& m) {
        return static_cast<int64_t>(m.Width) == preferred_width_ &&
               static_cast<int64_t>(m.Height) == preferred_height_;
    };
    const auto desktop = [this](const platform::TDisplayMode& m) {
        return static_cast<int64_t>(m.BitCount) == desktop_depth_;
    };
    // A mode that is not the preferred size never wins, so if no mode matches that size, the first
    // kept mode stays chosen. For example, with a preferred size of 640x480 and a desktop depth of
    // 32: 640x480x16 beats 800x600, then 640x480x32 beats 640x480x16, then the 32-bit mode at 60
    // Hz beats the one at 75 Hz.
    if (!preferred(mode)) return false;
    if (!preferred(current)) return true;
    if (desktop(mode) && !desktop(current)) return true;
    // Equal refresh rates keep the current mode, so the earlier listed mode wins ties. If neither
    // mode has the desktop depth, the current mode also stays.
    return desktop(mode) && desktop(current) && mode.RefreshRate < current.RefreshRate;
}

void TScreenManager::SetMode(int32_t index) {
    if (index == mode_index_) return;
    // The display is released only when moving between a negative index (windowed or released) and
    // a full-screen index. Rebuild then acquires it again.
    const bool crosses = (index < 0) != (mode_index_ < 0);
    mode_index_ = index;
    if (crosses && device_) {
        frame_surface_.reset();
        ReleaseDisplay();
    }
    Rebuild();
    // If a full-screen request leaves no display, either because Acquire failed or because
    // RebuildFullScreen released it, the manager falls back to windowed mode. That second Rebuild
    // is what creates the frame.
    if (index >= 0 && !device_) {
        mode_index_ = kWindowed;
        Rebuild();
    }
}

void TScreenManager::ReleaseDevice() {
    frame_surface_.reset();
    ReleaseDisplay();
    // kReleased makes any later SetMode rebuild, including SetMode(kWindowed).
    mode_index_ = kReleased;
}

void TScreenManager::ReleaseDisplay() {
    // The device_ guard keeps Release to one call per successful Acquire, even though the
    // destructor, ReleaseDevice and the rebuild paths all come here.
    if (!device_) return;
    display_.Release();
    device_ = false;
}

void TScreenManager::Rebuild() {
    // The flags and the frame are cleared first, so a failed rebuild leaves no stale full-screen
    // state.
    full_screen_ = false;
    memory_surfaces_ = false;
    frame_surface_.reset();
    if (!device_) device_ = display_.Acquire();
    // Without a display to drive, and when the display refuses the window, the frame still has
    // to exist: it is made at this platform's depth.
    const bool built = device_ && (mode_index_ < 0 ? RebuildWindowed() : RebuildFullScreen());
    // A failed full-screen attempt creates no frame here; SetMode's fallback does that.
    if (!built && mode_index_ < 0) CreateFrame(32);
}

bool TScreenManager::RebuildWindowed() {
    if (!display_.LeaveFullScreen()) {
        ReleaseDisplay();
        return false;
    }
    const platform::TDisplayFormat format =
        display_.CurrentFormat().value_or(platform::TDisplayFormat{});
    display_depth_ = static_cast<int32_t>(format.BitCount);
    CreateFrame(Is555(format) ? 15 : format.BitCount > 16 ? 32 : 16);
    return true;
}

bool TScreenManager::RebuildFullScreen() {
    // The mode is taken from the enumerated list at mode_index_.
    if (!display_.EnterFullScreen(modes_[static_cast<size_t>(mode_index_)])) {
        // Full screen is left before the display is released.
        display_.LeaveFullScreen();
        ReleaseDisplay();
        return false;
    }
    const platform::TDisplayFormat format =
        display_.CurrentFormat().value_or(platform::TDisplayFormat{});
    display_depth_ = static_cast<int32_t>(format.BitCount);
    // The full-screen rule: below 16 bits, or 5-5-5, gives 15; exactly 16 gives 16; anything else
    // gives 32. A missing format (0 bits) gives 15.
    CreateFrame(format.BitCount < 16 || Is555(format) ? 15 : format.BitCount == 16 ? 16 : 32);
    full_screen_ = true;
    return true;
}

void TScreenManager::CreateFrame(int32_t depth) {
    // The frame is always min_width_ x min_height_; only its depth follows the display.
    frame_surface_ = std::make_unique<TDIBX>(min_width_, min_height_, depth);
    pixel_depth_ = depth;
    memory_surfaces_ = true;
}

void TScreenManager::Present(IPresentSource& source) {
    // Without a frame, nothing is shown and the dirty rectangles are left as they are.
    if (!frame_surface_) return;
    int32_t zoom = source.DisplayZoom();
    if (zoom <= 0) zoom = 100;  // never stored by the engine, but a zero would show nothing
    std::vector<platform::TPresentArea> areas;
    // A zoom that is not a multiple of 100 always presents the whole frame. For example, 640x480
    // at 150 goes to 960x720. Multiples of 100 present the full redraw rectangle if it is
    // non-empty, and otherwise each non-empty dirty rectangle.
    if (zoom % 100 != 0) {
        const TRect whole{0, 0, source.Width(), source.Height()};
        areas.push_back({whole, ZoomedRect(whole, zoom)});
    } else if (const TRect full = source.FullRedrawRect(); IsEmpty(full)) {
        for (const TRect& r : source.DirtyRects().Rects()) {
            if (!IsEmpty(r)) areas.push_back({r, ZoomedRect(r, zoom)});
        }
    } else {
        areas.push_back({full, ZoomedRect(full, zoom)});
    }
    // The dirty rectangles are cleared even when there was no area to present.
    if (!areas.empty()) display_.Present(ViewOf(*frame_surface_), areas, zoom);
    source.ClearDirtyRects();
}

}  // namespace kiso
