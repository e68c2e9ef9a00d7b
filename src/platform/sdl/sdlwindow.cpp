/*
 * Shows the engine's frames in one SDL window with one renderer, and serves it as the player's
 * window. Present copies the changed areas of a frame into a streaming texture, and SetStrip
 * copies a 32-bit strip picture into a second texture. Compose clears where needed, draws the
 * frame zoomed and clipped to the panel, then draws the strip on top. The renderer's logical size
 * always equals the client size, so all drawing uses client pixels whatever the real window size.
 * Every change to size, panel, strip, full screen or exposure calls Render at once, so the window
 * always shows the latest composition. Display queries use the window's display, or display 0 when
 * SDL cannot tell which one that is.
 */
#include "platform/sdl/sdlwindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "base/cp932.h"
#include "base/errors.h"
#include "platform/sdl/sdlevents.h"

namespace kiso::platform {
namespace {

[[noreturn]] void Fail(const char* what) {
    // The SDL error text is converted from UTF-8 to CP932 before it goes into EKisoError.
    throw EKisoError(Utf8ToCp932(std::string(what) + ": " + SDL_GetError()));
}

// Far beyond any pointer a system draws; it keeps the row length in range.
constexpr int32_t kMaxCursorSide = 1024;

// Only the engine's 32, 16 and 15-bit depths have formats; any other depth gives UNKNOWN, and
// EnsureFrameTexture then refuses the frame.
uint32_t TextureFormatOf(int32_t bits) {
    switch (bits) {
        case 32:
            return SDL_PIXELFORMAT_RGB888;
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        case 15:
            return SDL_PIXELFORMAT_RGB555;
        default:
            return SDL_PIXELFORMAT_UNKNOWN;
    }
}

int32_t BytesPerPixel(int32_t bits) {
    // Both 16-bit and 15-bit pixels take two bytes.
    return bits == 32 ? 4 : 2;
}

// SDL counts the 32-bit formats without alpha as 24 bits; the engine counts the stored bits.
uint32_t BitCountOf(uint32_t format) {
    const uint32_t bits = SDL_BITSPERPIXEL(format);
    // For example, RGB888 reports 24 bits in 4 bytes and becomes 32, while RGB565 stays 16.
    return bits == 24 && SDL_BYTESPERPIXEL(format) == 4 ? 32 : bits;
}

TDisplayFormat FormatOf(const SDL_DisplayMode& mode) {
    TDisplayFormat format;
    format.BitCount = BitCountOf(mode.format);
    int bpp;
    Uint32 red, green, blue, alpha;
    // When SDL cannot give masks for the format, they keep TDisplayFormat's defaults.
    if (SDL_PixelFormatEnumToMasks(mode.format, &bpp, &red, &green, &blue, &alpha)) {
        format.RedMask = red;
        format.GreenMask = green;
        format.BlueMask = blue;
    }
    return format;
}

SDL_Rect ToSdl(const TRect& r) {
    // Right and bottom are exclusive, so {2, 3, 10, 7} becomes x 2, y 3, w 8, h 4.
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

// Copies rows of `row_bytes` bytes into a locked texture area.
void CopyRows(SDL_Texture* texture, const SDL_Rect& area, const uint8_t* first_row, int64_t pitch,
              size_t row_bytes) {
    void* pixels;
    int texture_pitch;
    // A failed lock drops the update silently. The texture's pitch can differ from the source's,
    // so rows are copied one at a time.
    if (SDL_LockTexture(texture, &area, &pixels, &texture_pitch) != 0) return;
    auto* out = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < area.h; ++y)
        std::memcpy(out + static_cast<ptrdiff_t>(y) * texture_pitch, first_row + pitch * y,
                    row_bytes);
    SDL_UnlockTexture(texture);
}

}  // namespace

TSdlWindow::TSdlWindow(const std::string& caption, TFullScreenKind full_screen_kind)
    : full_screen_kind_(full_screen_kind) {
    // The window is created hidden at the current client_ size; Show makes it visible.
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               client_.width, client_.height, SDL_WINDOW_HIDDEN);
    if (!window_) Fail("cannot create the window");
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        // The constructor is about to throw and the destructor will not run, so the window must be
        // freed here.
        SDL_DestroyWindow(window_);
        Fail("cannot draw into the window");
    }
    // With a logical size, drawing coordinates stay in client pixels when the output is scaled or
    // letterboxed.
    SDL_RenderSetLogicalSize(renderer_, client_.width, client_.height);
}

TSdlWindow::~TSdlWindow() {
    // This resets SDL to the default cursor and frees the custom one before the window goes away.
    if (cursor_picture_) SetCursorPicture(nullptr);
    if (strip_) SDL_DestroyTexture(strip_);
    if (frame_) SDL_DestroyTexture(frame_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

void TSdlWindow::SetCaption(const std::string& caption) {
    SDL_SetWindowTitle(window_, caption.c_str());
}

void TSdlWindow::SetClientSize(int32_t width, int32_t height) {
    // Sizes are clamped to at least 1, so 0 × 480 becomes 1 × 480.
    client_ = {std::max(width, 1), std::max(height, 1)};
    SDL_SetWindowSize(window_, client_.width, client_.height);
    SDL_RenderSetLogicalSize(renderer_, client_.width, client_.height);
    Render();
}

TSize TSdlWindow::OuterSize() {
    int top = 0, left = 0, bottom = 0, right = 0;
    // When SDL cannot report the borders, they count as zero and the outer size equals the client
    // size.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    int width, height;
    SDL_GetWindowSize(window_, &width, &height);
    return {width + left + right, height + top + bottom};
}

TRect TSdlWindow::WorkArea() {
    SDL_Rect area{0, 0, 0, 0};
    // SDL gives a negative index when it cannot tell the display; 0 is used instead.
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // Usable bounds leave out desktop panels; when they are unavailable, the whole display is
    // used. If both fail, the area is empty at 0,0.
    if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
    return {area.x, area.y, area.x + area.w, area.y + area.h};
}

void TSdlWindow::MoveTo(int32_t left, int32_t top) {
    int border_top = 0, border_left = 0;
    // left and top are for the outer frame, while SDL places the client area, so the border widths
    // are added.
    if (SDL_GetWindowBordersSize(window_, &border_top, &border_left, nullptr, nullptr) != 0) {
        border_top = border_left = 0;
    }
    SDL_SetWindowPosition(window_, left + border_left, top + border_top);
}

void TSdlWindow::SetBorder(bool single) {
    SDL_SetWindowBordered(window_, single ? SDL_TRUE : SDL_FALSE);
}

void TSdlWindow::StorePlacement() {
    SDL_GetWindowPosition(window_, &placement_.x, &placement_.y);
    placement_.client = client_;
}

void TSdlWindow::RestorePlacement() {
    // Size is restored before position, and the size change also re-renders.
    SetClientSize(placement_.client.width, placement_.client.height);
    SDL_SetWindowPosition(window_, placement_.x, placement_.y);
}

void TSdlWindow::Show() {
    SDL_ShowWindow(window_);
    Render();
}

void TSdlWindow::SetPanelBounds(const TRect& bounds) {
    panel_ = bounds;
    Render();
}

void TSdlWindow::SetStrip(const TPixelView& picture) {
    if (picture.bits != 32 || picture.width <= 0 || picture.height <= 0) return;
    // The texture is recreated only when the strip's size changes; a failed creation leaves strip_
    // null, so the strip is not drawn.
    if (!strip_ || strip_size_ != TSize{picture.width, picture.height}) {
        if (strip_) SDL_DestroyTexture(strip_);
        strip_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   picture.width, picture.height);
        strip_size_ = {picture.width, picture.height};
        if (!strip_) return;
    }
    // Each strip row is 4 bytes a pixel, which the 32-bit check above guarantees.
    CopyRows(strip_, {0, 0, picture.width, picture.height}, picture.top_row, picture.pitch,
             static_cast<size_t>(picture.width) * 4);
    Render();
}

void TSdlWindow::ShowStrip(bool visible) {
    // Setting the same visibility again does not redraw.
    if (strip_visible_ == visible) return;
    strip_visible_ = visible;
    Render();
}

void TSdlWindow::WarpMouse(int32_t x, int32_t y) {
    int window_x, window_y;
    // The target is in logical client coordinates and must be mapped through the renderer's
    // scaling to real window pixels.
    SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &window_x,
                              &window_y);
    SDL_WarpMouseInWindow(window_, window_x, window_y);
    // The cursor is remembered in logical coordinates, as CursorPosition reports it.
    cursor_x_ = x;
    cursor_y_ = y;
}

void TSdlWindow::CursorPosition(int32_t& x, int32_t& y) {
    x = cursor_x_;
    y = cursor_y_;
}

void TSdlWindow::SetCursorPicture(const TCursorPicture* picture) {
    SDL_Cursor* made = nullptr;
    // Pictures that are null, empty or larger than kMaxCursorSide on a side fall back to the
    // default cursor.
    if (picture && picture->pixels && picture->width > 0 && picture->height > 0 &&
        picture->width <= kMaxCursorSide && picture->height <= kMaxCursorSide) {
        // SDL only reads the pixels: the cursor it makes keeps its own copy.
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
            const_cast<uint32_t*>(picture->pixels), picture->width, picture->height, 32,
            picture->width * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
        if (surface) {
            made = SDL_CreateColorCursor(surface, picture->hot_x, picture->hot_y);
            SDL_FreeSurface(surface);
        }
    }
    // The new cursor is set before the old one is freed, so SDL never holds a freed cursor as
    // current.
    SDL_SetCursor(made ? made : SDL_GetDefaultCursor());
    if (cursor_picture_) SDL_FreeCursor(cursor_picture_);
    cursor_picture_ = made;
}

bool TSdlWindow::WaitEvent(TWindowEvent& event, uint32_t timeout_ms) {
    // For example, a 2500 ms timeout with no events waits 1000, 1000 and then 500 ms. A timeout of
    // 0 polls once.
    const uint64_t deadline = SDL_GetTicks64() + timeout_ms;
    for (;;) {
        const uint64_t now = SDL_GetTicks64();
        const int wait =
            now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1000));
        SDL_Event sdl;
        const int got = wait == 0 ? SDL_PollEvent(&sdl) : SDL_WaitEventTimeout(&sdl, wait);
        // Waking with no event only ends the call once the deadline has passed.
        if (!got) {
            if (SDL_GetTicks64() >= deadline) return false;
            continue;
        }
        // Exposure is handled here by redrawing and never reaches the caller.
        if (sdl.type == SDL_WINDOWEVENT && sdl.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Render();
            continue;
        }
        if (!TranslateEvent(sdl, event)) continue;
        // Moves and button presses update the remembered cursor, so CursorPosition returns the
        // latest pointer spot.
        if (event.kind == TWindowEvent::TKind::MouseMove ||
            event.kind == TWindowEvent::TKind::MouseDown ||
            event.kind == TWindowEvent::TKind::MouseUp) {
            cursor_x_ = event.x;
            cursor_y_ = event.y;
        }
        return true;
    }
}

void TSdlWindow::Release() {
    // Full screen is left only when the window is in it.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) LeaveFullScreen();
}

std::vector<TDisplayMode> TSdlWindow::Modes() {
    std::vector<TDisplayMode> modes;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // A negative count on error skips the loop, and the list comes back empty.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                         BitCountOf(mode.format), static_cast<uint32_t>(mode.refresh_rate)});
    }
    return modes;
}

std::optional<TDisplayFormat> TSdlWindow::DesktopFormat() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) != 0) {
        return std::nullopt;
    }
    return FormatOf(mode);
}

std::optional<TDisplayFormat> TSdlWindow::CurrentFormat() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) != 0) {
        return std::nullopt;
    }
    return FormatOf(mode);
}

bool TSdlWindow::EnterFullScreen(const TDisplayMode& mode) {
    // Desktop full screen keeps the current display mode, so the requested mode is used only for a
    // mode change.
    Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full_screen_kind_ == TFullScreenKind::ModeChange) {
        // An unknown format lets SDL match any pixel format. When no close mode exists or it
        // cannot be set, the call returns false before touching full screen.
        SDL_DisplayMode wanted{SDL_PIXELFORMAT_UNKNOWN, static_cast<int>(mode.Width),
                               static_cast<int>(mode.Height), static_cast<int>(mode.RefreshRate),
                               nullptr};
        SDL_DisplayMode closest;
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        if (!SDL_GetClosestDisplayMode(display, &wanted, &closest) ||
            SDL_SetWindowDisplayMode(window_, &closest) != 0) {
            return false;
        }
        flags = SDL_WINDOW_FULLSCREEN;
    }
    const bool done = SDL_SetWindowFullscreen(window_, flags) == 0;
    // The window is redrawn whether or not the switch succeeded.
    Render();
    return done;
}

bool TSdlWindow::LeaveFullScreen() {
    const bool done = SDL_SetWindowFullscreen(window_, 0) == 0;
    Render();
    return done;
}

bool TSdlWindow::EnsureFrameTexture(const TPixelView& frame) {
    const uint32_t format = TextureFormatOf(frame.bits);
    if (format == SDL_PIXELFORMAT_UNKNOWN || frame.width <= 0 || frame.height <= 0) return false;
    // The texture is kept while size and depth are unchanged.
    if (frame_ && frame_size_ == TSize{frame.width, frame.height} && frame_bits_ == frame.bits) {
        return true;
    }
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, frame.width,
                               frame.height);
    // The size and depth are recorded even if creation fails, but frame_ is then null and nothing
    // is drawn.
    frame_size_ = {frame.width, frame.height};
    frame_bits_ = frame.bits;
    return frame_ != nullptr;
}

void TSdlWindow::Present(const TPixelView& frame, std::span<const TPresentArea> areas,
                         int32_t zoom) {
    if (!EnsureFrameTexture(frame)) return;
    const TRect bounds{0, 0, frame.width, frame.height};
    const int32_t bytes = BytesPerPixel(frame.bits);
    for (const TPresentArea& area : areas) {
        // Areas are clipped to the frame, and those left empty are skipped.
        const TRect r = Intersect(area.source, bounds);
        if (IsEmpty(r)) continue;
        // The source starts at the area's left pixel in its top row, and each row copies only the
        // area's width.
        CopyRows(frame_, ToSdl(r), frame.Row(r.Top) + static_cast<int64_t>(r.Left) * bytes,
                 frame.pitch, static_cast<size_t>(r.Right - r.Left) * static_cast<size_t>(bytes));
    }
    // zoom is a percentage: 200 draws the frame at twice its size.
    zoom_ = zoom;
    Render();
}

bool TSdlWindow::CoversClient() const {
    // In full screen the picture is letterboxed: the bars around it need the clear.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return false;
    // For example, a 320 × 240 frame at zoom 200 is 640 × 480 and fills a 640 × 480 panel.
    const bool frame_fills_panel = frame_ &&
                                   frame_size_.width * zoom_ / 100 >= panel_.Right - panel_.Left &&
                                   frame_size_.height * zoom_ / 100 >= panel_.Bottom - panel_.Top;
    // The strip counts only when it is visible and spans the whole client width; the panel must
    // then start right below it.
    const int32_t top =
        strip_ && strip_visible_ && strip_size_.width >= client_.width ? strip_size_.height : 0;
    return frame_fills_panel && panel_ == TRect{0, top, client_.width, client_.height};
}

void TSdlWindow::Compose() {
    // Clearing costs a pass over the whole picture; it is needed only where nothing is drawn
    // (letterbox bars, a panel smaller than the client area).
    if (!CoversClient()) {
        // Uncovered parts are cleared to opaque black.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (frame_ && !IsEmpty(panel_)) {
        // Clipping to the panel keeps a zoomed frame larger than the panel from spilling outside
        // it.
        const SDL_Rect clip = ToSdl(panel_);
        const SDL_Rect dest{panel_.Left, panel_.Top, frame_size_.width * zoom_ / 100,
                            frame_size_.height * zoom_ / 100};
        SDL_RenderSetClipRect(renderer_, &clip);
        SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    // The strip is drawn last, at the top left, so it covers the frame where they overlap.
    if (strip_ && strip_visible_) {
        const SDL_Rect dest{0, 0, strip_size_.width, strip_size_.height};
        SDL_RenderCopy(renderer_, strip_, nullptr, &dest);
    }
}

void TSdlWindow::Render() {
    Compose();
    SDL_RenderPresent(renderer_);
}

std::vector<uint32_t> TSdlWindow::ReadPixels(TSize& size) {
    // The back buffer is undefined after a present, so the picture is composed once more.
    Compose();
    int width, height;
    // The output size is in real pixels, which can differ from the client size when the window is
    // scaled.
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    SDL_Rect all{0, 0, width, height};
    // Logical scaling would map the rectangle; the whole output is read at its real size.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
    // Pixels come back in RGB888 with no row padding, at a pitch of width × 4.
    SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4);
    // Restoring the logical size brings back client-pixel coordinates for later drawing.
    SDL_RenderSetLogicalSize(renderer_, client_.width, client_.height);
    // Presenting here puts the recomposed picture on screen.
    SDL_RenderPresent(renderer_);
    size = {width, height};
    return pixels;
}

}  // namespace kiso::platform
