#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/cliplist.h"
#include "base/rect.h"
#include "platform/display.h"
#include "render/dibx.h"

namespace kiso {

// What a present shows: the frame the base list composed and which parts of it changed.
class IPresentSource {
  public:
    virtual ~IPresentSource() = default;

    // The size of the frame (the base list's size) and its display zoom in percent (100 = 1:1).
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
    virtual int32_t DisplayZoom() = 0;
    // An area that must be shown whole (a transition redraws the screen); empty when none.
    virtual TRect FullRedrawRect() = 0;
    // The dirty rectangles of the active base.
    virtual const TClipList& DirtyRects() = 0;
    // Clears the dirty rectangles of both bases.
    virtual void ClearDirtyRects() = 0;
};

// The screen manager (ScreenMan): owns the frame surface every frame is composed into, decides
// the pixel depth of every surface, lists the display modes full screen may use and shows
// finished frames on the drawing panel. The display itself is the platform's.
class TScreenManager {
  public:
    // ModeIndex values besides the mode numbers.
    static constexpr int32_t kReleased = -2;
    static constexpr int32_t kWindowed = -1;

    // The manager of the frame min_width x min_height; full screen prefers modes of the preferred
    // size. Starts windowed.
    TScreenManager(platform::IDisplay& display, int32_t min_width, int32_t min_height,
                   int32_t preferred_width, int32_t preferred_height);
    ~TScreenManager();
    TScreenManager(const TScreenManager&) = delete;
    TScreenManager& operator=(const TScreenManager&) = delete;

    int32_t ModeCount() const { return static_cast<int32_t>(modes_.size()); }
    // A copy of the mode; all zero out of range.
    platform::TDisplayMode GetMode(int32_t index) const;
    // Windowed (-1) or full screen in mode `index`.
    void SetMode(int32_t index);
    // Lets go of the frame surface and the display; ModeIndex becomes -2.
    void ReleaseDevice();
    // Shows the frame's changed areas on the panel, then clears the dirty rectangles.
    void Present(IPresentSource& source);

    int32_t ModeIndex() const { return mode_index_; }
    int32_t MinWidth() const { return min_width_; }
    int32_t MinHeight() const { return min_height_; }
    TDIBX* FrameSurface() { return frame_surface_.get(); }
    bool FullScreen() const { return full_screen_; }
    bool MemorySurfaces() const { return memory_surfaces_; }
    int32_t PixelDepth() const { return pixel_depth_; }
    int32_t DisplayDepth() const { return display_depth_; }
    int32_t ChosenMode() const { return chosen_mode_; }
    // Scripts choose the mode full screen uses; an index that names no mode is ignored.
    void SetChosenMode(int32_t index);
    int32_t PreferredWidth() const { return preferred_width_; }
    int32_t PreferredHeight() const { return preferred_height_; }
    int32_t DesktopDepth() const { return desktop_depth_; }

  private:
    void EnumerateModes();
    void ConsiderMode(const platform::TDisplayMode& mode);
    bool BetterChoice(const platform::TDisplayMode& mode,
                      const platform::TDisplayMode& current) const;
    void ReleaseDisplay();
    void Rebuild();
    bool RebuildWindowed();
    bool RebuildFullScreen();
    void CreateFrame(int32_t depth);

    std::vector<platform::TDisplayMode> modes_;
    int32_t mode_index_ = kReleased;
    platform::IDisplay& display_;
    // The display is held (the original's DirectDraw object).
    bool device_ = false;
    int32_t min_width_;
    int32_t min_height_;
    std::unique_ptr<TDIBX> frame_surface_;
    bool full_screen_ = false;
    bool memory_surfaces_ = false;
    int32_t pixel_depth_ = 32;
    int32_t display_depth_ = 0;
    int32_t chosen_mode_ = -1;
    int32_t preferred_width_;
    int32_t preferred_height_;
    int32_t desktop_depth_ = 24;
};

// The present source of a frame that nothing composes: the whole frame, 1:1, on every present.
class TWholeFrameSource final : public IPresentSource {
  public:
    explicit TWholeFrameSource(TScreenManager& screen) : screen_(screen) {}

    int32_t Width() override { return screen_.MinWidth(); }
    int32_t Height() override { return screen_.MinHeight(); }
    int32_t DisplayZoom() override { return 100; }
    TRect FullRedrawRect() override { return {0, 0, Width(), Height()}; }
    const TClipList& DirtyRects() override { return none_; }
    void ClearDirtyRects() override {}

  private:
    TScreenManager& screen_;
    TClipList none_;
};

}  // namespace kiso
