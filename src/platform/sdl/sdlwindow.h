#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

namespace kiso::platform {

// A window of SDL2 with one renderer. The frame goes to one streaming texture of the frame's own
// format (32 bits are SDL_PIXELFORMAT_RGB888, whose bytes are the frame's B, G, R, X), so an
// upload is a plain row copy; every present draws the whole texture, scaled to the zoom with
// nearest pixels, and the strip above it. The renderer's logical size is the client size, so in
// full screen the picture is letterboxed and pointer positions come back in client coordinates.
class TSdlWindow final : public IWindow, public IDisplay {
  public:
    // How full screen is made: by scaling the picture over the desktop as it is, or by switching
    // the display to the chosen mode.
    enum class TFullScreenKind { Desktop, ModeChange };

    // A hidden window; raises EKisoError when it cannot be made.
    TSdlWindow(const std::string& caption, TFullScreenKind full_screen_kind);
    ~TSdlWindow() override;
    TSdlWindow(const TSdlWindow&) = delete;
    TSdlWindow& operator=(const TSdlWindow&) = delete;

    // IWindow.
    void SetCaption(const std::string& caption) override;
    void SetClientSize(int32_t width, int32_t height) override;
    TSize ClientSize() override { return client_; }
    TSize OuterSize() override;
    TRect WorkArea() override;
    void MoveTo(int32_t left, int32_t top) override;
    void SetBorder(bool single) override;
    void StorePlacement() override;
    void RestorePlacement() override;
    void Show() override;
    void SetPanelBounds(const TRect& bounds) override;
    void SetStrip(const TPixelView& picture) override;
    void ShowStrip(bool visible) override;
    void WarpMouse(int32_t x, int32_t y) override;
    void CursorPosition(int32_t& x, int32_t& y) override;
    void SetCursorPicture(const TCursorPicture* picture) override;
    bool WaitEvent(TWindowEvent& event, uint32_t timeout_ms) override;
    void* NativeHandle() override { return window_; }

    // IDisplay.
    bool Acquire() override { return true; }
    void Release() override;
    std::vector<TDisplayMode> Modes() override;
    std::optional<TDisplayFormat> DesktopFormat() override;
    std::optional<TDisplayFormat> CurrentFormat() override;
    bool EnterFullScreen(const TDisplayMode& mode) override;
    bool LeaveFullScreen() override;
    void Present(const TPixelView& frame, std::span<const TPresentArea> areas,
                 int32_t zoom) override;

    // The window's picture as it is shown now, at its real size (in full screen the screen's):
    // 0x00RRGGBB pixels, rows top-down.
    std::vector<uint32_t> ReadPixels(TSize& size);

  private:
    struct TPlacement {
        int32_t x = 0, y = 0;
        TSize client;
    };

    bool EnsureFrameTexture(const TPixelView& frame);
    // The frame and the strip together cover the whole client area.
    bool CoversClient() const;
    // Draws the frame and the strip into the back buffer.
    void Compose();
    void Render();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TFullScreenKind full_screen_kind_;
    TSize client_{1, 1};
    TRect panel_;
    TPlacement placement_;
    int32_t cursor_x_ = 0;
    int32_t cursor_y_ = 0;
    // The pointer made of the last picture, or nullptr while the arrow shows.
    SDL_Cursor* cursor_picture_ = nullptr;

    SDL_Texture* frame_ = nullptr;
    TSize frame_size_;
    int32_t frame_bits_ = 0;
    int32_t zoom_ = 100;

    SDL_Texture* strip_ = nullptr;
    TSize strip_size_;
    bool strip_visible_ = true;
};

}  // namespace kiso::platform
