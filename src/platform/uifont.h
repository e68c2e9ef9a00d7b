#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kiso::platform {

// A line of text as coverage: 0 (none) to 255 (full) per pixel, rows top-down, as high as the
// font's line with the baseline at the font's ascent.
struct TTextBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

// The font of the player's own controls (toolbar, settings dialog).
class IUiFont {
  public:
    virtual ~IUiFont() = default;
    virtual int32_t LineHeight() = 0;
    // Text is UTF-8.
    virtual int32_t TextWidth(std::string_view text) = 0;
    virtual TTextBitmap Render(std::string_view text) = 0;
};

}  // namespace kiso::platform
