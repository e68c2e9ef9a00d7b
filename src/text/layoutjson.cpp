/*
 * Serializes laid-out pages to JSON text: LayoutJson walks each page's rows, AppendRow writes a
 * row's y, height and bands followed by its child glyphs through AppendGlyph, and AppendField adds
 * each numeric member as `, "name": value`. Each object opens with one field written without a
 * comma, so the helpers can put a separator before every later field. Character glyphs also get
 * their code and their text, escaped by AppendJsonString. Pages and rows start on new indented
 * lines, while a row's glyphs stay on that row's line.
 */
#include "text/layoutjson.h"

#include "base/jsontext.h"

namespace kiso {
namespace {

void AppendField(std::string& out, const char* name, int64_t value) {
    out += ", \"";
    out += name;
    out += "\": ";
    out += std::to_string(value);
}

void AppendGlyph(std::string& out, const TWdGlyph& glyph) {
    out += "{\"kind\": " + std::to_string(glyph.GlyphKind());
    AppendField(out, "x", glyph.GetScreenX());
    AppendField(out, "y", glyph.GetScreenY());
    AppendField(out, "w", glyph.GetWidth());
    AppendField(out, "h", glyph.GetHeight());
    if (glyph.GlyphKind() == kGlyphChar) {
        AppendField(out, "code", glyph.GetCharCode());
        out += ", \"text\": ";
        AppendJsonString(out, glyph.GetCharText());
    }
    out += '}';
}

void AppendRow(std::string& out, const TWdRow& row) {
    out += "{\"y\": " + std::to_string(row.Y);
    AppendField(out, "height", row.Height);
    AppendField(out, "above", row.Above);
    AppendField(out, "main", row.Main);
    AppendField(out, "below", row.Below);
    out += ", \"glyphs\": [";
    for (int i = 0; i < row.GetChildCount(); ++i) {
        if (i) out += ", ";
        AppendGlyph(out, *row.GetChild(i));
    }
    out += "]}";
}

}  // namespace

// With no pages the result is `{"pages": []}` and a newline, and a page without rows gives
// `{"rows": []}`.
std::string LayoutJson(const TWdPages& pages) {
    std::string out = "{\"pages\": [";
    for (size_t p = 0; p < pages.size(); ++p) {
        out += p ? ",\n  " : "\n  ";
        out += "{\"rows\": [";
        for (int r = 0; r < pages[p]->RowCount(); ++r) {
            out += r ? ",\n    " : "\n    ";
            AppendRow(out, *pages[p]->Row(r));
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

}  // namespace kiso
