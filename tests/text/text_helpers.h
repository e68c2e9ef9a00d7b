/*
 * Helpers shared by the text tests. Test strings are written in UTF-8 and converted to CP932
 * before they reach the markup parser. Lines builds the line array that ParseMarkup takes. Dump
 * turns a parsed text back into one readable UTF-8 string. Parsed chains Lines, ParseMarkup and
 * Dump so a one-line check needs a single call.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/cp932.h"
#include "base/lists.h"
#include "text/kswords.h"

namespace kiso::testing {

inline std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

inline TArrayString Lines(std::initializer_list<std::string_view> utf8) {
    TArrayString lines;
    for (std::string_view line : utf8)
        lines.push_back(Utf8ToCp932(line));
    return lines;
}

// The glyphs of a text in a compact form: characters as themselves (UTF-8), marks in brackets:
// [BR] [BR!] (clear) [vBR] (from a variable) [L] [R] [C] (alignment) [>] [<] (indent, undent)
// [E:text] [E!text] (end event) [V:expr] [I:source:align].
inline std::string Dump(const TKsWord& text) {
    std::string out;
    for (int32_t i = 0; i < text.GlyphCount(); ++i) {
        const TWdGlyph& g = *text.GlyphAt(i);
        switch (g.GlyphKind()) {
            case kGlyphChar:
                out += Cp932ToUtf8(g.GetCharText());
                break;
            case kGlyphReturn:
                // A line break produced by a variable's value is shown as [vBR], even when it also
                // carries clear.
                out += g.IsExpansion() ? "[vBR]" : g.GetClear() ? "[BR!]" : "[BR]";
                break;
            case kGlyphAlign:
                // The low two bits of the alignment index "?LRC": 1 is left, 2 is right and 3 is
                // centre. A value of 0 shows as '?'.
                out += std::string("[") + "?LRC"[g.GetAlign() & 3] + "]";
                break;
            case kGlyphIndent:
                out += "[>]";
                break;
            case kGlyphUndent:
                out += "[<]";
                break;
            case kGlyphEvent:
                // A glyph with a non-zero wait is an END event, so it is marked with '!' instead
                // of ':'.
                out += (g.GetWait() ? "[E!" : "[E:") + Cp932ToUtf8(g.GetText()) + "]";
                break;
            case kGlyphVar:
                out += "[V:" + Cp932ToUtf8(g.GetText()) + "]";
                break;
            case kGlyphImg:
                out += "[I:" + Cp932ToUtf8(g.GetText()) + ":" + std::to_string(g.GetAlign()) + "]";
                break;
            // Any kind not listed here shows as [?], so an unexpected glyph makes a comparison
            // fail visibly.
            default:
                out += "[?]";
                break;
        }
    }
    return out;
}

inline std::string Parsed(std::initializer_list<std::string_view> utf8) {
    TKsWord text;
    text.ParseMarkup(Lines(utf8));
    return Dump(text);
}

}  // namespace kiso::testing
