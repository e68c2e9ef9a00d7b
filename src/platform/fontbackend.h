#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso::platform {

// Style bits a backend draws: the glyph cache's style with underline and strike-through left out
// (those are bars the cache draws itself).
inline constexpr uint8_t kFontBold = 1;
inline constexpr uint8_t kFontItalic = 2;

// Metrics of the selected font in pixels, as the text code and the label settings record need
// them. Positions are above the baseline (negative: below).
struct TFontMetrics {
    int32_t height = 0;  // the cell: ascent + descent, the requested size
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internal_leading = 0;  // height minus the em
    int32_t external_leading = 0;
    int32_t ave_char_width = 0;
    int32_t max_char_width = 0;
    int32_t weight = 400;  // 700 when bold
    int32_t overhang = 0;  // extra width of synthesised styles; these backends add none
    bool italic = false;
    int32_t em_square = 0;  // font units per em
    int32_t outline_ascent = 0;
    int32_t outline_descent = 0;  // below the baseline, negative
    int32_t line_gap = 0;
    int32_t underscore_size = 0;
    int32_t underscore_position = 0;
    int32_t strikeout_size = 0;
    int32_t strikeout_position = 0;
};

enum class TGlyphMode : uint8_t {
    Mono,  // 1 bit a pixel, the most significant bit of a byte first
    Gray,  // 1 byte a pixel, coverage 0-255
};

// One rendered glyph: its black box and where it sits. A blank (space) has a 0 x 0 box.
struct TGlyphImage {
    int32_t width = 0;
    int32_t rows = 0;
    int32_t left = 0;  // from the pen position to the left edge of the box
    int32_t top = 0;   // from the baseline up to the top edge of the box
    int32_t advance = 0;
    int32_t pitch = 0;  // bytes from one row to the next
    std::vector<uint8_t> pixels;
};

// A character's horizontal extent: space before the box, the box, space after it (C may be
// negative for glyphs that reach past their advance). A + B + C is the advance.
struct TAbcWidths {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// Outline fonts for the glyph cache. Faces are named as games name them (UTF-8 here: the caller
// converts from Shift-JIS); characters are Unicode code points.
class IFontBackend {
  public:
    virtual ~IFontBackend() = default;
    // Whether the fallback face is there: without it no text can be drawn at all.
    virtual bool HasFont() const = 0;
    // The family that stands in for a face name ("" when there is none at all).
    virtual std::string ResolveFace(std::string_view face) = 0;
    // Selects the face, the size (the height of a character cell, in pixels) and the style bits
    // for the calls below; false when nothing can be drawn with them.
    virtual bool SelectFont(std::string_view face, int32_t size, uint8_t style) = 0;
    // Of the selected font.
    virtual const TFontMetrics& Metrics() const = 0;
    // The glyph of a character in the selected font; false when it cannot be made in that mode.
    // A character the font lacks is a blank.
    virtual bool RenderGlyph(char32_t code, TGlyphMode mode, TGlyphImage& out) = 0;
    virtual bool CharAbcWidths(char32_t code, TAbcWidths& out) = 0;
};

}  // namespace kiso::platform
