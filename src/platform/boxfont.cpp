/*
 * Builds metrics and glyphs for the box font from the size alone. ShapeOf gives each character's
 * left, box width and advance, and both RenderGlyph and CharAbcWidths use it, so the two agree.
 * Until SelectFont has set a size of at least 1, both return false. Gray coverage comes from a
 * pixel's place on the box's edges; mono sets the bits of pixels at 128 or more, most significant
 * bit first.
 */
#include "platform/boxfont.h"

#include <algorithm>

namespace kiso::platform {
namespace {

constexpr char32_t kFailsInGray = 0x25A0;
constexpr char32_t kFailsAlways = 0x25A1;
constexpr char32_t kPastAdvance = U'f';
constexpr char32_t kNoAdvance = 0xFF9E;

struct TBoxShape {
    int32_t left = 0;
    int32_t width = 0;  // 0 for a blank
    int32_t advance = 0;
};

TBoxShape ShapeOf(char32_t code, int32_t s) {
    // Control characters and the space are blanks; at s = 24 they advance 12.
    if (code <= 0x20) return {0, 0, s / 2};
    if (code == 0x3000) return {0, 0, s};
    if (code == kPastAdvance) return {1, s / 2, s / 2};
    // The box sits left of the pen: at 24 it is 6 wide from left -6, so it ends at the pen.
    if (code == kNoAdvance) return {-std::max(1, s / 4), std::max(1, s / 4), 0};
    if (code <= 0xFF || (code >= 0xFF61 && code <= 0xFF9F))
        return {1, std::max(1, s / 2 - 2), s / 2};
    return {1, std::max(1, s - 2), s};
}

uint8_t GrayAt(int32_t x, int32_t y, int32_t width, int32_t rows) {
    const bool edge_x = x == 0 || x == width - 1;
    const bool edge_y = y == 0 || y == rows - 1;
    if (edge_x && edge_y) return 64;
    if (edge_x || edge_y) return 128;
    return 255;
}

}  // namespace

std::string TBoxFont::ResolveFace(std::string_view /*face*/) {
    return "Box";
}

bool TBoxFont::SelectFont(std::string_view /*face*/, int32_t size, uint8_t style) {
    // A size below 1 fails and leaves the earlier size and metrics in place.
    if (size < 1) return false;
    size_ = size;
    TFontMetrics& m = metrics_;
    m = {};
    m.height = size;
    m.descent = size / 4;
    m.ascent = size - m.descent;
    m.em_square = size;
    m.outline_ascent = m.ascent;
    m.outline_descent = -m.descent;
    m.ave_char_width = size / 2;
    m.max_char_width = size;
    m.weight = (style & kFontBold) ? 700 : 400;
    m.italic = (style & kFontItalic) != 0;
    m.underscore_size = std::max(1, size / 12);
    m.underscore_position = -std::max(1, m.descent / 2);
    m.strikeout_size = std::max(1, size / 12);
    m.strikeout_position = size / 3;
    return true;
}

bool TBoxFont::RenderGlyph(char32_t code, TGlyphMode mode, TGlyphImage& out) {
    // Counted even when the glyph cannot be made.
    ++render_count;
    if (size_ < 1 || code == kFailsAlways || (code == kFailsInGray && mode == TGlyphMode::Gray))
        return false;
    const TBoxShape shape = ShapeOf(code, size_);
    out = {};
    out.advance = shape.advance;
    out.left = shape.left;
    // A blank succeeds with an empty image that holds only its advance and left.
    if (shape.width == 0) return true;
    out.width = shape.width;
    // At 24, a full-width box is 22 wide and 20 rows high, with its top at 16.
    out.rows = std::max(1, size_ - 4);
    out.top = metrics_.ascent - 2;
    // Mono rows pack 8 pixels a byte, rounded up: the 10-pixel half-width box at 24 takes 2 bytes.
    out.pitch = mode == TGlyphMode::Gray ? out.width : (out.width + 7) / 8;
    out.pixels.assign(static_cast<size_t>(out.pitch) * static_cast<size_t>(out.rows), 0);
    for (int32_t y = 0; y < out.rows; ++y) {
        uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.pitch);
        for (int32_t x = 0; x < out.width; ++x) {
            const uint8_t gray = GrayAt(x, y, out.width, out.rows);
            if (mode == TGlyphMode::Gray) {
                row[x] = gray;
            } else if (gray >= 128) {
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | 0x80 >> (x % 8));
            }
        }
    }
    return true;
}

bool TBoxFont::CharAbcWidths(char32_t code, TAbcWidths& out) {
    ++abc_count;
    if (size_ < 1) return false;
    const TBoxShape shape = ShapeOf(code, size_);
    // For 'f' at 24: A 1, B 12, C 12 - 1 - 12 = -1.
    out = {shape.left, shape.width, shape.advance - shape.left - shape.width};
    return true;
}

}  // namespace kiso::platform
