/*
 * Paints the player's controls into a 32-bit TDIBX and measures text through an optional font.
 * SplitAccessKey first splits text into the string to draw and the place of its access-key
 * character. The font renders that string into a coverage bitmap, which is copied into an 8-bit
 * TDIBX and blended as a colour mask, and then the marked character is underlined. TextWidth
 * measures the same stripped string, so layout and drawing agree.
 */
#include "app/uicanvas.h"

#include <string>

namespace kiso {
namespace {

struct TAccessKey {
    std::string text;                   // without the marker
    size_t marked = std::string::npos;  // byte offset of the underlined character
    size_t marked_length = 0;
};

TAccessKey SplitAccessKey(std::string_view text) {
    TAccessKey result;
    const size_t amp = text.find('&');
    // With no '&', or with '&' as the last byte, the text is kept whole and nothing is marked;
    // only the first '&' is removed.
    if (amp == std::string_view::npos || amp + 1 >= text.size()) {
        result.text = text;
        return result;
    }
    result.text = std::string(text.substr(0, amp)) + std::string(text.substr(amp + 1));
    result.marked = amp;
    size_t length = 1;
    // The marked character takes its first byte plus each following byte of the form 10xxxxxx, as
    // in UTF-8 continuation bytes. For "&File" the text becomes "File", marked 0, length 1.
    while (amp + length < result.text.size() &&
           (static_cast<unsigned char>(result.text[amp + length]) & 0xC0) == 0x80) {
        ++length;
    }
    result.marked_length = length;
    return result;
}

}  // namespace

TUiCanvas::TUiCanvas(int32_t width, int32_t height, platform::IUiFont* font)
    : surface_(std::make_unique<TDIBX>(width, height, 32)), font_(font) {}

platform::TPixelView TUiCanvas::View() const {
    const TDIBSurface& s = surface_->Surface();
    return {s.Row(0), -s.Stride(), s.Width(), s.Height(), 32};
}

void TUiCanvas::Fill(const TRect& r, int32_t color) {
    surface_->FillRect(r, surface_->ColorToPixel(color));
}

void TUiCanvas::Edge(const TRect& r, bool raised) {
    const uint32_t light = surface_->ColorToPixel(raised ? kUiLight : kUiShadow);
    const uint32_t dark = surface_->ColorToPixel(raised ? kUiShadow : kUiLight);
    // Top and left are drawn before bottom and right, so the top-right and bottom-left corner
    // pixels end up in the dark colour.
    surface_->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, light);
    surface_->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, light);
    surface_->FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, dark);
    surface_->FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, dark);
}

void TUiCanvas::Frame(const TRect& r, int32_t color) {
    surface_->FrameRect(r, 1, surface_->ColorToPixel(color));
}

void TUiCanvas::Text(int32_t x, int32_t y, std::string_view text, int32_t color) {
    if (!font_) return;
    const TAccessKey key = SplitAccessKey(text);
    const platform::TTextBitmap bitmap = font_->Render(key.text);
    if (bitmap.width <= 0 || bitmap.height <= 0) return;
    TDIBX coverage(bitmap.width, bitmap.height, 8);
    for (int32_t row = 0; row < bitmap.height; ++row) {
        for (int32_t col = 0; col < bitmap.width; ++col) {
            coverage.SetPixel(
                col, row,
                bitmap.coverage[static_cast<size_t>(row) * static_cast<size_t>(bitmap.width) +
                                static_cast<size_t>(col)]);
        }
    }
    const uint32_t pixel = surface_->ColorToPixel(color);
    surface_->DrawColorMask(x, y, coverage, {0, 0, bitmap.width, bitmap.height}, false, false,
                            pixel, 255);
    if (key.marked == std::string::npos) return;
    // The underline starts after the width of the text before the marked character, spans that
    // character's width, and lies two pixels above the bottom of the rendered bitmap.
    const int32_t left = x + font_->TextWidth(std::string_view(key.text).substr(0, key.marked));
    const int32_t width =
        font_->TextWidth(std::string_view(key.text).substr(key.marked, key.marked_length));
    const int32_t underline = y + bitmap.height - 2;
    surface_->FillRect({left, underline, left + width, underline + 1}, pixel);
}

int32_t TUiCanvas::TextWidth(std::string_view text) const {
    return font_ ? font_->TextWidth(SplitAccessKey(text).text) : 0;
}

int32_t TUiCanvas::LineHeight() const {
    // Without a font, layout still gets a fixed line height of 12.
    return font_ ? font_->LineHeight() : 12;
}

}  // namespace kiso
