// Markup written back from a glyph stream, so stored messages read as text in page listings.
#include "text/markupsource.h"

#include "base/errors.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// The wait the writer starts from: no WAIT tag is open while a glyph's wait equals it.
constexpr int32_t kDefaultWait = 50;

// What a FONT tag sets: a glyph's look apart from its style bits, no-break and ruby.
struct TFontLook {
    // A default-built look stands for no open FONT tag. Size 0 and -1 in the other number fields
    // mean the attribute is not set, and Font leaves those out.
    int32_t size = 0, color = -1, back = -1, shadow_color = -1;
    std::string name;
    int32_t border = -1, shadow = -1;

    bool operator==(const TFontLook&) const = default;
};

// The values are in the order of the TFontLook members, so equal decorations give equal looks.
TFontLook FontLookOf(const TDecorateValues& d) {
    return {d.FontSize, d.Color, d.BackColor, d.ShadowColor, d.FontName, d.Border, d.Shadow};
}

// Writes markup glyph by glyph, opening and closing tags as the look changes. Fails (returns
// false) where markup cannot say what the glyph holds; the caller then keeps the stream.
class TMarkupWriter {
  public:
    // Characters and variables go through Styled first, so that the link, wait, font, style,
    // no-break and ruby tags they need are written before them. Images settle only the link and
    // wait. Line breaks, alignments and indents write their tag and change no state. An event
    // value is quoted with escapes, and a nonzero wait adds END. Any other kind fails.
    bool Glyph(const TWdGlyph& g) {
        switch (g.GlyphKind()) {
            case kGlyphChar:
                return Styled(g) && Char(g.GetCharCode());
            case kGlyphVar:
                return Styled(g) && Tag("VAR NAME=", Quoted(g.GetText(), false));
            case kGlyphImg:
                return Image(g);
            case kGlyphReturn:
                return Tag(g.GetClear() ? "BR CLEAR" : "BR");
            case kGlyphAlign:
                return Align(g.GetAlign());
            case kGlyphIndent:
                return Tag("INDENT");
            case kGlyphUndent:
                return Tag("UNDENT");
            case kGlyphEvent: {
                const auto value = Quoted(g.GetText(), true);
                return value && Tag("EVENT VALUE=" + *value + (g.GetWait() ? " END" : ""));
            }
            default:
                return false;
        }
    }

    const std::string& Text() const { return out_; }

  private:
    // An attribute value in double quotes; inside them markup keeps every byte but line breaks,
    // tabs and the quote itself. Values the markup unescapes take \\ and \n.
    static std::optional<std::string> Quoted(std::string_view value, bool unescaped) {
        // Fails on a quote, a tab, or a CR or LF that is not turned into an escape. With unescaped
        // set, a\b becomes "a\\b", and x CR LF y becomes "x\ny". Without it, the same CR LF fails.
        std::string quoted = "\"";
        for (size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (c == '"' || c == '\t') return std::nullopt;
            if (unescaped && c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
                quoted += "\\n";
                ++i;
            } else if (c == '\r' || c == '\n') {
                return std::nullopt;
            } else {
                quoted += unescaped && c == '\\' ? "\\\\" : std::string(1, c);
            }
        }
        return quoted + "\"";
    }

    // Fails while a text quote is open, because inside quotes the markup keeps '<' as written and
    // the tag would read as text. It clears last_blank_, so a blank after a tag is kept.
    bool Tag(std::string_view name, const std::optional<std::string>& value = std::string()) {
        if (!value || quoted_) return false;
        out_ += '<';
        out_ += name;
        out_ += *value;
        out_ += '>';
        last_blank_ = false;
        return true;
    }

    // Codes above 0xFF are written as two bytes, lead byte first, so 0x82A0 gives 0x82 then 0xA0.
    // Control codes fail because markup turns line breaks into blanks.
    bool Char(uint16_t code) {
        if (code < 0x20) return false;
        if (code > 0xFF) {
            out_ += static_cast<char>(code >> 8);
            out_ += static_cast<char>(code & 0xFF);
            last_blank_ = false;
            return true;
        }
        const char c = static_cast<char>(code);
        // A literal '"' opens or closes a quote. Until the quote closes, no escapes are added and
        // blanks are not collapsed.
        if (c == '"') {
            quoted_ = !quoted_;
        } else if (!quoted_ && (c == '<' || c == '>' || c == '\\')) {
            out_ += '\\';
        } else if (!quoted_ && c == ' ') {
            // Outside quotes a run of blanks is one blank.
            if (last_blank_) return false;
        }
        out_ += c;
        last_blank_ = c == ' ' && !quoted_;
        return true;
    }

    // Only left, right and center have a DIV form; any other code fails.
    bool Align(uint8_t align) {
        switch (align) {
            case kAlignLeft:
                return Tag("DIV ALIGN=LEFT");
            case kAlignRight:
                return Tag("DIV ALIGN=RIGHT");
            case kAlignCenter:
                return Tag("DIV ALIGN=CENTER");
            default:
                return false;
        }
    }

    // The alignment picks from the table: 3 writes ALIGN=CENTER, 4 writes ALIGN=TOP and 5 writes
    // no attribute. Below 3 or above 5 fails. The source must hold something between its two
    // quotes.
    bool Image(const TWdGlyph& g) {
        if (!LinkAndWait(g)) return false;
        const uint8_t align = g.GetAlign();
        const char* const aligns[] = {nullptr, nullptr, nullptr, " ALIGN=CENTER", " ALIGN=TOP", ""};
        if (align < 3 || align > 5) return false;
        const auto source = Quoted(g.GetText(), false);
        return source && !source->empty() && source->size() > 2 &&
               Tag("IMG SRC=", *source + aligns[align]);
    }

    // A changed link closes the open A tag before opening the new one. Wait works the same way
    // against the default. For example, a wait going from 50 to 80 writes only <WAIT VALUE=80>,
    // and going back to 50 writes only </WAIT>.
    bool LinkAndWait(const TWdGlyph& g) {
        const std::string link = g.GetLink();
        if (link != link_) {
            if (!link_.empty() && !Tag("/A")) return false;
            if (!link.empty()) {
                const auto href = Quoted(link, true);
                if (!href || !Tag("A HREF=", *href)) return false;
            }
            link_ = link;
        }
        const int32_t wait = g.GetWait();
        if (wait != wait_) {
            if (wait_ != kDefaultWait && !Tag("/WAIT")) return false;
            if (wait != kDefaultWait && !Tag("WAIT VALUE=", std::to_string(wait))) return false;
            wait_ = wait;
        }
        return true;
    }

    // The order is link and wait, then font, then the four style bits one tag each, then no-break,
    // then ruby. A FONT tag sets the whole look at once, so a changed look closes the old one and
    // opens a new one. Style bits beyond the four and no-break values above 1 have no tag, so they
    // fail. Any failure drops the whole result.
    bool Styled(const TWdGlyph& g) {
        const TDecorateValues* d = g.DecorationValues();
        if (!d || !LinkAndWait(g)) return false;
        const TFontLook look = FontLookOf(*d);
        if (look != font_) {
            if (font_ != TFontLook{} && !Tag("/FONT")) return false;
            if (look != TFontLook{} && !Font(look)) return false;
            font_ = look;
        }
        static constexpr struct {
            uint8_t bit;
            const char* name;
        } kBits[] = {
            {kStyleBold, "B"}, {kStyleItalic, "I"}, {kStyleUnderline, "U"}, {kStyleStrikeOut, "S"}};
        for (const auto& b : kBits) {
            if ((d->Style & b.bit) == (style_ & b.bit)) continue;
            if (!Tag(std::string(d->Style & b.bit ? "" : "/") + b.name)) return false;
        }
        if (d->Style > 15) return false;
        style_ = d->Style;
        if ((d->NoBreak != 0) != nobreak_) {
            if (d->NoBreak > 1 || !Tag(d->NoBreak ? "NOBR" : "/NOBR")) return false;
            nobreak_ = d->NoBreak != 0;
        }
        if (d->Ruby != ruby_) {
            if (d->Ruby.empty() ? !Tag("/RUBY") : !Tag("RUBY VALUE=", Quoted(d->Ruby, false)))
                return false;
            ruby_ = d->Ruby;
        }
        return true;
    }

    // Colors are held as 0x00BBGGRR and written as #RRGGBB: 0x0000FF becomes #FF0000. A color
    // above 0xFFFFFF or a negative width fails. A size of 0 and values of -1 are left out.
    bool Font(const TFontLook& look) {
        std::string attributes;
        if (look.size != 0) attributes += " SIZE=" + std::to_string(look.size);
        for (const auto& [name, color] :
             {std::pair{"COLOR", look.color}, std::pair{"BCOLOR", look.back},
              std::pair{"SCOLOR", look.shadow_color}}) {
            if (color == -1) continue;
            if (color < 0 || color > 0xFFFFFF) return false;
            char rgb[8];
            std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", color & 0xFF, color >> 8 & 0xFF,
                          color >> 16 & 0xFF);
            attributes += std::string(" ") + name + "=#" + rgb;
        }
        if (!look.name.empty()) {
            const auto name = Quoted(look.name, false);
            if (!name) return false;
            attributes += " NAME=" + *name;
        }
        for (const auto& [name, width] :
             {std::pair{"BORDER", look.border}, std::pair{"SHADOW", look.shadow}}) {
            if (width == -1) continue;
            if (width < 0) return false;
            attributes += std::string(" ") + name + "=" + std::to_string(width);
        }
        return Tag("FONT", attributes);
    }

    // These fields hold what the markup written so far has open. Each glyph is compared against
    // them, so a tag is written only where the look changes.
    std::string out_;
    bool quoted_ = false;
    bool last_blank_ = false;
    std::string link_;
    int32_t wait_ = kDefaultWait;
    TFontLook font_;
    uint8_t style_ = 0;
    bool nobreak_ = false;
    std::string ruby_;
};

}  // namespace

// Parses the lines into a text, then writes that text's glyphs into a byte string.
std::string CompileMarkup(const TArrayString& lines) {
    TKsWord text;
    text.ParseMarkup(lines);
    std::string stream;
    TByteWriter out(stream);
    text.WriteGlyphs(out);
    return stream;
}

// The whole stream must be read; leftover bytes or a read error give nothing. The markup is
// accepted only when compiling it gives the same bytes again. Anything in the stream that the
// writer cannot express therefore makes this fail rather than be lost.
std::optional<std::string> MarkupOfGlyphStream(std::string_view stream) {
    TKsWord text;
    try {
        TByteReader in(stream, "glyph stream");
        text.ReadGlyphs(in);
        if (in.Remaining() != 0) return std::nullopt;
    } catch (const EKisoError&) {
        return std::nullopt;
    }
    TMarkupWriter writer;
    for (int32_t i = 0; i < text.GlyphCount(); ++i) {
        if (!writer.Glyph(*text.GlyphAt(i))) return std::nullopt;
    }
    try {
        if (CompileMarkup({writer.Text()}) != stream) return std::nullopt;
    } catch (const EKisoError&) {
        return std::nullopt;
    }
    return writer.Text();
}

}  // namespace kiso
