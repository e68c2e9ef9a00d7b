#pragma once

#include "platform/fontbackend.h"

namespace kiso::platform {

// A font of boxes, made by code, so that tests can work out every pixel of a glyph. Every face
// name resolves to it ("Box"); style bits change nothing but the weight and italic metrics.
//
// Metrics for a size s (cell height, s >= 1):
//   height s, ascent s - s/4, descent s/4, em square s, outline ascent/descent as ascent and
//   -descent, average width s/2, widest advance s, no leading, overhang 0,
//   underscore size max(1, s/12) at -max(1, descent/2), strike-out size max(1, s/12) at s/3.
//   At 24: ascent 18, descent 6, underscore 2, strike-out 2 at 8 (its top 10 below the cell top).
//
// Characters (all sizes in pixels, "/" truncating):
//   blanks, no box: U+0000-U+001F and U+0020 (advance s/2), U+3000 (advance s);
//   half-width, U+0021-U+00FF and U+FF61-U+FF9F: advance s/2, box max(1, s/2 - 2) wide from
//     left 1;
//   U+0066 'f' reaches past its advance: box s/2 wide from left 1, so C = -1;
//   U+FF9E (half-width voiced mark) has no advance: box max(1, s/4) wide from left -max(1, s/4),
//     so A + B + C = 0;
//   everything else is full-width: advance s, box max(1, s - 2) wide from left 1.
//   Every box is max(1, s - 4) rows high with its top 2 rows below the cell top (top = ascent -
//   2 above the baseline).
// Coverage in gray: the box's four corner pixels 64, the other pixels of its outermost rows and
// columns 128, the inside 255. In mono a pixel is set when its gray coverage is at least 128, so
// corners are clear. Exceptions: U+25A0 (black square) cannot be made in gray, only in mono;
// U+25A1 (white square) cannot be made at all.
// ABC widths: A = left, B = box width, C = advance - A - B; a blank has A = B = 0, C = advance.
class TBoxFont final : public IFontBackend {
  public:
    bool HasFont() const override { return true; }
    std::string ResolveFace(std::string_view face) override;
    bool SelectFont(std::string_view face, int32_t size, uint8_t style) override;
    const TFontMetrics& Metrics() const override { return metrics_; }
    bool RenderGlyph(char32_t code, TGlyphMode mode, TGlyphImage& out) override;
    bool CharAbcWidths(char32_t code, TAbcWidths& out) override;

    // How many glyphs were rendered and ABC widths read, for tests of the caches above.
    int render_count = 0;
    int abc_count = 0;

  private:
    int32_t size_ = 0;
    TFontMetrics metrics_;
};

}  // namespace kiso::platform
