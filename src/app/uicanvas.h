#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/rect.h"
#include "platform/pixelview.h"
#include "platform/uifont.h"
#include "render/dibx.h"

namespace kiso {

// Colours of the player's own controls (0x00BBGGRR).
inline constexpr int32_t kUiFace = 0xF0F0F0;
inline constexpr int32_t kUiText = 0x000000;
inline constexpr int32_t kUiGrayText = 0x6D6D6D;
inline constexpr int32_t kUiLight = 0xFFFFFF;
inline constexpr int32_t kUiShadow = 0xA0A0A0;
inline constexpr int32_t kUiDarkShadow = 0x696969;
inline constexpr int32_t kUiWindow = 0xFFFFFF;

// A 32-bit picture of the player's own controls (toolbar, settings dialog) with the few ways
// they are painted. Text needs a font; without one it is left out.
class TUiCanvas {
  public:
    TUiCanvas(int32_t width, int32_t height, platform::IUiFont* font);

    int32_t Width() const { return surface_->Width(); }
    int32_t Height() const { return surface_->Height(); }
    platform::TPixelView View() const;
    // 0x00RRGGBB.
    uint32_t PixelAt(int32_t x, int32_t y) const { return surface_->GetPixel(x, y); }

    void Fill(const TRect& r, int32_t color);
    // A one-pixel line along the rectangle's edges: light top-left and shadow bottom-right when
    // raised, the other way round when sunken.
    void Edge(const TRect& r, bool raised);
    void Frame(const TRect& r, int32_t color);
    // Text with its top-left corner at x, y. An "&" marks the next character as the control's
    // access key: it is not drawn, and the character is underlined.
    void Text(int32_t x, int32_t y, std::string_view text, int32_t color);
    int32_t TextWidth(std::string_view text) const;
    int32_t LineHeight() const;
    platform::IUiFont* Font() const { return font_; }

  private:
    std::unique_ptr<TDIBX> surface_;
    platform::IUiFont* font_;
};

}  // namespace kiso
