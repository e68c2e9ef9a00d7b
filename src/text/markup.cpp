// Message markup: splitting it into tokens, reading tags, and turning the tokens into glyphs with
// the styles the tags set.
#include "text/markup.h"

#include <array>
#include <charconv>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/jconvert.h"
#include "base/sjis.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// SplitMarkup joins the input lines with kCr, so inside the splitter a CR marks a source line
// break; kHardBlank is turned into a blank by Step.
constexpr char kCr = '\r';
constexpr char kHardBlank = '\x14';

// Only the text side is case-folded, so prefix must be written in uppercase; "<script" matches
// "<SCRIPT". Callers pass at no greater than text.size().
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// A backslash before any other character is dropped, and that character is then read normally by
// the next Step.
bool IsEscaped(char c) {
    return c == '%' || c == '<' || c == '>' || c == '\\' || c == '{' || c == '}';
}

// The splitter's scan: one pass over the joined lines.
class TSplitter {
  public:
    explicit TSplitter(std::string text) : text_(std::move(text)) {}

    // Steps until the text is used up, then flushes the last pending token; tokens_ is moved out,
    // so a splitter is run once.
    std::vector<TMarkupToken> Run() {
        while (i_ < text_.size())
            Step();
        Emit();
        return std::move(tokens_);
    }

  private:
    // The checks run in a fixed order: whole double-byte characters, then quoted text, then block
    // markers, then raw block content, then single bytes.
    void Step() {
        const char c = text_[i_];
        // A double-byte character is taken whole: its second byte may be 0x5C (表, ソ, 能),
        // which must not start an escape.
        if (IsLeadByte(c) && i_ + 1 < text_.size()) {
            buffer_.append(text_, i_, 2);
            i_ += 2;
            return;
        }
        // Inside quotes every byte except CR, LF and tab is copied, so '<', '>' and backslashes in
        // a quoted value are not interpreted; the closing quote is kept. A '"' outside a block
        // starts quoting even in plain text.
        if (quoted_) {
            if (c == '"') quoted_ = false;
            if (c != kCr && c != '\n' && c != '\t') buffer_ += c;
            ++i_;
            return;
        }
        // Opening a comment, script or style block flushes pending text only at the outermost
        // level and keeps the marker, so the whole block up to its matching close becomes one
        // token that TTag::TagCode later gives tcUnknown, which Read ignores.
        for (std::string_view marker : {"<!--", "<SCRIPT", "<STYLE"}) {
            if (!StartsWithNoCase(text_, i_, marker)) continue;
            if (comment_depth_ == 0) Emit();
            buffer_.append(text_, i_, marker.size());
            ++comment_depth_;
            i_ += marker.size();
            return;
        }
        // Depth never goes below zero; a stray closing marker outside any block is still appended
        // and then ends the current token.
        for (std::string_view marker : {"-->", "</SCRIPT>", "</STYLE>"}) {
            if (!StartsWithNoCase(text_, i_, marker)) continue;
            if (comment_depth_ > 0) --comment_depth_;
            buffer_.append(text_, i_, marker.size());
            if (comment_depth_ == 0) Emit();
            i_ += marker.size();
            return;
        }
        // Block content is copied byte for byte, with an LF added after each CR.
        if (comment_depth_ > 0) {
            buffer_ += c;
            if (c == kCr) buffer_ += '\n';
            ++i_;
            return;
        }
        // i_ is advanced before the switch, so text_[i_] below is the byte after c.
        ++i_;
        switch (c) {
            // Only the outermost '<' ends the pending text token; inner '<' only deepen the tag,
            // so one token runs to the matching '>'.
            case '<':
                if (tag_depth_ == 0) Emit();
                buffer_ += c;
                ++tag_depth_;
                return;
            // A '>' with no open tag is ordinary text.
            case '>':
                if (tag_depth_ > 0) return CloseTag();
                break;
            // An escaped '<' or '>' outside a tag marks the token literal: "\<B\>" yields the
            // token "<B>" with literal set, which TTag reads as the text "<B>" rather than a bold
            // tag. A backslash at the very end is kept as is.
            case '\\':
                if (i_ < text_.size()) {
                    if (!IsEscaped(text_[i_])) return;
                    if (tag_depth_ == 0 && (text_[i_] == '<' || text_[i_] == '>')) literal_ = true;
                    buffer_ += text_[i_++];
                    return;
                }
                break;
            // In PRE or TEXTAREA a line break ends the token, and PRE also adds a "<BR>" token.
            // Elsewhere it becomes one blank unless the buffer is empty or the byte before the
            // break is a blank: "ab", CR, "cd" gives "ab cd".
            case kCr:
                if ((pre_ || textarea_) && tag_depth_ == 0) {
                    Emit();
                    if (pre_) tokens_.push_back({"<BR>"});
                } else if (!buffer_.empty() && i_ >= 2 && text_[i_ - 2] != ' ') {
                    buffer_ += ' ';
                }
                return;
            case kHardBlank:
                if (pre_ || textarea_ || !EndsWithBlank()) buffer_ += ' ';
                return;
            // Outside PRE and TEXTAREA a tab is dropped, not turned into a blank.
            case '\t':
                if (pre_ || textarea_) buffer_.append(8, ' ');
                return;
            case '"':
                quoted_ = true;
                break;
            // Runs of blanks collapse to one in every mode, PRE included; quoted blanks are
            // handled above and kept.
            case ' ':
                if (EndsWithBlank()) return;
                break;
            default:
                break;
        }
        buffer_ += c;
    }

    // Inner closings only lower the depth. The outermost one completes the tag, which is copied
    // before Emit clears the buffer. PRE and TEXTAREA modes exclude each other: a PRE tag inside a
    // TEXTAREA, or the reverse, changes no mode.
    void CloseTag() {
        if (--tag_depth_ > 0) return;
        buffer_ += '>';
        const std::string tag = buffer_;
        Emit();
        if (StartsWithNoCase(tag, 0, "<PRE") && !textarea_) {
            pre_ = true;
            SkipCr();
        } else if (StartsWithNoCase(tag, 0, "</PRE") && !textarea_) {
            DropBreakBeforeClosing();
            pre_ = false;
        } else if (StartsWithNoCase(tag, 0, "<TEXTAREA") && !pre_) {
            textarea_ = true;
            SkipCr();
        } else if (StartsWithNoCase(tag, 0, "</TEXTAREA") && !pre_) {
            DropBreakBeforeClosing();
            textarea_ = false;
        }
    }

    // A line break right after an opening PRE or TEXTAREA tag is skipped, so it adds no "<BR>" or
    // blank.
    void SkipCr() {
        if (i_ < text_.size() && text_[i_] == kCr) ++i_;
    }

    // The line break before a closing PRE or TEXTAREA tag is not part of the block.
    void DropBreakBeforeClosing() {
        // The last token is the closing tag just emitted, so the break to drop is the one before
        // it: [..., "<BR>", "</PRE>"] loses the "<BR>".
        if (tokens_.size() >= 2 && SameText(tokens_[tokens_.size() - 2].text, "<BR>"))
            tokens_.erase(tokens_.end() - 2);
    }

    bool EndsWithBlank() const { return !buffer_.empty() && buffer_.back() == ' '; }

    // An empty buffer emits nothing; the literal flag is reset with each emitted token, so it
    // covers only the token it was set in.
    void Emit() {
        if (buffer_.empty()) return;
        tokens_.push_back({std::move(buffer_), literal_});
        buffer_.clear();
        literal_ = false;
    }

    std::string text_;
    size_t i_ = 0;
    std::string buffer_;
    bool literal_ = false;
    std::vector<TMarkupToken> tokens_;
    // Count of '<' not yet closed by '>'.
    int tag_depth_ = 0;
    // Nesting of comment, script and style blocks.
    int comment_depth_ = 0;
    bool quoted_ = false;
    bool pre_ = false;
    bool textarea_ = false;
};

// Blanks and control characters.
bool IsBlankOrControl(char c) {
    // The cast keeps bytes from 0x80 up, such as lead bytes, from counting as control characters
    // where char is signed.
    return static_cast<uint8_t>(c) <= ' ';
}

// Position of the first byte at or after from that is one of stops, taking double-byte
// characters whole; npos when there is none.
size_t FindSingleByte(std::string_view text, size_t from, std::string_view stops) {
    // Stepping by CharLength keeps the second byte of a double-byte character from matching a
    // stop.
    for (size_t i = from; i < text.size(); i += CharLength(text, i)) {
        if (stops.find(text[i]) != std::string_view::npos) return i;
    }
    return std::string_view::npos;
}

// Cuts one item (a name, or name CR value) from the front of rest.
std::string CutItem(std::string& rest) {
    // Leading and trailing blanks and control bytes are trimmed; when nothing is left, rest is
    // cleared and an empty item returned.
    size_t first = 0, last = rest.size();
    while (first < last && IsBlankOrControl(rest[first]))
        ++first;
    while (last > first && IsBlankOrControl(rest[last - 1]))
        --last;
    const std::string r = rest.substr(first, last - first);
    if (r.empty()) {
        rest.clear();
        return {};
    }
    // A name has at least its first character, so a lone '=' is an item and is consumed.
    size_t name_end = FindSingleByte(r, CharLength(r, 0), " =");
    if (name_end == std::string::npos) name_end = r.size();
    const std::string name = r.substr(0, name_end);
    const size_t after = name_end;
    // "SIZE=3 COLOR=#FF0000" gives name "SIZE", separator '=', value "3" ending at the blank in
    // position 6, returns "SIZE" CR "3" and leaves "COLOR=#FF0000" in rest.
    if (r.size() - after > 1 && r[after] != ' ') {
        size_t v = after + 1;
        size_t end;
        std::string value;
        // A quoted value runs to the matching quote, or to the first blank when that quote is
        // missing; the opening quote is not part of the value.
        if (r[v] == '"' || r[v] == '\'') {
            const char quote = r[v++];
            end = FindSingleByte(r, v, std::string_view(&quote, 1));
            if (end == std::string::npos) end = FindSingleByte(r, v, " ");
        } else {
            end = FindSingleByte(r, v, " ");
        }
        if (end == std::string::npos) end = r.size();
        value = r.substr(v, end - v);
        // end + 1 skips the closing quote or the blank after the value.
        rest = end < r.size() ? r.substr(end + 1) : std::string();
        return name + kCr + value;
    }
    // A name without a value keeps its following blank in rest, which the next call trims; the
    // item has no kCr, so TTag::AttrValue gives "" for it.
    rest = r.substr(after);
    return name;
}

// The tag names in code order from 2.
constexpr std::array<std::string_view, 27> kTagNames = {
    "A",      "/A",     "B",  "/B",    "FONT",  "/FONT", "I",     "/I",  "S",
    "/S",     "U",      "/U", "NOBR",  "/NOBR", "RUBY",  "/RUBY", "DIV", "/DIV",
    "INDENT", "UNDENT", "BR", "CLEAR", "EVENT", "WAIT",  "/WAIT", "VAR", "IMG"};

// tcText covers plain text, literal tokens and tokens too short to name a tag; tcUnknown covers
// bracketed tokens whose name is not in kTagNames, including comment blocks.
enum TTagCode {
    tcText = 0,
    tcUnknown = 1,
    tcA = 2,
    tcEndA,
    tcB,
    tcEndB,
    tcFont,
    tcEndFont,
    tcI,
    tcEndI,
    tcS,
    tcEndS,
    tcU,
    tcEndU,
    tcNoBr,
    tcEndNoBr,
    tcRuby,
    tcEndRuby,
    tcDiv,
    tcEndDiv,
    tcIndent,
    tcUndent,
    tcBr,
    tcClear,
    tcEvent,
    tcWait,
    tcEndWait,
    tcVar,
    tcImg,
};

// AlignAttr looks a name up by its align code, so each allowed code must be the index of its name
// here.
constexpr std::array<std::string_view, 6> kAlignNames = {"",       "LEFT", "RIGHT",
                                                         "CENTER", "TOP",  "BOTTOM"};

// Takes an optional '+'; the whole text must be a number that fits int32_t: "+12" gives 12, while
// "12px", "" and out-of-range values fail.
bool ParseDecimal(std::string_view text, int32_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A value stack with a base that stands when it is empty.
template <class T>
class TValStack {
  public:
    // Popping an empty stack does nothing, so an unmatched closing tag leaves the base in force.
    explicit TValStack(T base) : base_(std::move(base)) {}
    const T& Top() const { return items_.empty() ? base_ : items_.back(); }
    void Push(T value) { items_.push_back(std::move(value)); }
    void Pop() {
        if (!items_.empty()) items_.pop_back();
    }

  private:
    T base_;
    std::vector<T> items_;
};

// The style state while markup is read.
struct TTagValList {
    // WaitStack's base is the text's own delay; the other stacks have fixed bases.
    explicit TTagValList(int32_t text_delay) : WaitStack(text_delay) {}

    TValStack<int32_t> SizeStack{0};
    TValStack<int32_t> ColorStack{-1};
    TValStack<int32_t> BackColorStack{-1};
    TValStack<int32_t> ShadowColorStack{-1};
    TValStack<std::string> FontStack{{}};
    // StyleBits and NoBreakOn are flags, not stacks: in "<B><B>x</B>y" the first close already
    // turns bold off for "y". RubyText and LinkText are replaced, not nested.
    uint8_t StyleBits = 0;
    bool NoBreakOn = false;
    std::string RubyText;
    TValStack<uint8_t> AlignStack{kAlignLeft};
    std::string LinkText;
    TValStack<int32_t> WaitStack;
    TValStack<int32_t> BorderStack{-1};
    TValStack<int32_t> ShadowStack{-1};
};

// A BORDER or SHADOW attribute: bare means 1, negative 0, absent keeps the current width.
int32_t WidthAttr(const TTag& tag, std::string_view name, int32_t current) {
    // A bare attribute has no value, so IntAttr falls back to 1; a non-numeric value also gives 1,
    // and "-3" gives 0.
    if (tag.IndexOfAttr(name) < 0) return current;
    return std::max(0, tag.IntAttr(name, 1));
}

// Turns tokens into glyphs of one text.
class TMarkupReader {
  public:
    explicit TMarkupReader(TKsWord& text) : text_(text), state_(text.TextDelay()) {}

    // Tokens must be read in markup order; the style state carries over between calls, so a tag
    // styles every text token after it until it is undone.
    void Read(const TMarkupToken& token) {
        TTag tag;
        tag.Parse(token);
        switch (tag.TagCode()) {
            case tcText:
                return AddText(tag.TagText);
            case tcA: {
                // A missing and an empty HREF both throw, since AttrValue gives "" either way.
                const std::string href = tag.AttrValue("HREF", "");
                if (href.empty()) throw EKisoError(Utf8ToCp932("<A>タグにHREF値がありません"));
                state_.LinkText = UnescapeText(href);
                return;
            }
            case tcEndA:
                state_.LinkText.clear();
                return;
            case tcB:
            case tcEndB:
                return SetStyleBit(kStyleBold, tag.TagCode() == tcB);
            case tcI:
            case tcEndI:
                return SetStyleBit(kStyleItalic, tag.TagCode() == tcI);
            case tcU:
            case tcEndU:
                return SetStyleBit(kStyleUnderline, tag.TagCode() == tcU);
            case tcS:
            case tcEndS:
                return SetStyleBit(kStyleStrikeOut, tag.TagCode() == tcS);
            case tcFont:
                return PushFont(tag);
            case tcEndFont:
                return PopFont();
            case tcNoBr:
            case tcEndNoBr:
                state_.NoBreakOn = tag.TagCode() == tcNoBr;
                return;
            case tcRuby:
                // Unlike HREF and EVENT values, the ruby value is stored without UnescapeText.
                state_.RubyText = tag.AttrValue("VALUE", "");
                return;
            case tcEndRuby:
                state_.RubyText.clear();
                return;
            // The pushed alignment is emitted as a glyph at once, so layout switches alignment at
            // this point; the closing tag pops and emits the outer alignment again.
            case tcDiv:
                state_.AlignStack.Push(
                    tag.AlignAttr({kAlignLeft, kAlignRight, kAlignCenter}, kAlignLeft));
                return AddAlign();
            case tcEndDiv:
                state_.AlignStack.Pop();
                return AddAlign();
            case tcIndent:
                return Append(text_.CreateGlyph(kGlyphIndent));
            case tcUndent:
                return Append(text_.CreateGlyph(kGlyphUndent));
            case tcBr:
            // CLEAR, as a tag or as a BR attribute, flags the return so that TLayout::Run closes
            // the row and starts a new page.
            case tcClear: {
                auto glyph = std::make_unique<TWdOpeReturn>(&text_);
                glyph->Clear = tag.TagCode() == tcClear || tag.IndexOfAttr("CLEAR") >= 0;
                return Append(std::move(glyph));
            }
            case tcEvent: {
                // An END event stops the collecting of events after it, as one read from a glyph
                // stream does, and reaches its handler without its end mark.
                auto glyph = std::make_unique<TWdOpeEvent>(&text_);
                glyph->EventText = UnescapeText(tag.AttrValue("VALUE", ""));
                glyph->IsEnd = tag.IndexOfAttr("END") >= 0;
                return Append(std::move(glyph));
            }
            // Without a parsable VALUE the current top is pushed again, so the matching closing
            // tag still pops only this level.
            case tcWait:
                state_.WaitStack.Push(tag.IntAttr("VALUE", state_.WaitStack.Top()));
                return;
            case tcEndWait:
                state_.WaitStack.Pop();
                return;
            case tcVar:
                return AddVar(tag.AttrValue("NAME", ""));
            case tcImg:
                return AddImage(tag);
            default:
                return;
        }
    }

  private:
    void SetStyleBit(uint8_t bit, bool on) {
        state_.StyleBits =
            static_cast<uint8_t>(on ? state_.StyleBits | bit : state_.StyleBits & ~bit);
    }

    // Every FONT pushes all seven stacks, repeating the current top for absent attributes, so
    // PopFont can pop them together and one closing FONT undoes exactly one FONT.
    void PushFont(const TTag& tag) {
        TTagValList& s = state_;
        s.SizeStack.Push(tag.IntAttr("SIZE", s.SizeStack.Top()));
        s.ColorStack.Push(tag.ColorAttr("COLOR", s.ColorStack.Top()));
        s.BackColorStack.Push(tag.ColorAttr("BCOLOR", s.BackColorStack.Top()));
        s.ShadowColorStack.Push(tag.ColorAttr("SCOLOR", s.ShadowColorStack.Top()));
        s.FontStack.Push(tag.AttrValue("NAME", s.FontStack.Top()));
        s.BorderStack.Push(WidthAttr(tag, "BORDER", s.BorderStack.Top()));
        s.ShadowStack.Push(WidthAttr(tag, "SHADOW", s.ShadowStack.Top()));
    }

    void PopFont() {
        TTagValList& s = state_;
        s.SizeStack.Pop();
        s.ColorStack.Pop();
        s.BackColorStack.Pop();
        s.ShadowColorStack.Pop();
        s.FontStack.Pop();
        s.BorderStack.Pop();
        s.ShadowStack.Pop();
    }

    // The style setters in the order the markup applies them, so the pool holds its records in
    // the order streams of the authoring tools do.
    void ApplyStyle(TWdGlyph& glyph) const {
        const TTagValList& s = state_;
        glyph.SetFontSize(s.SizeStack.Top());
        glyph.SetColor(s.ColorStack.Top());
        glyph.SetBackColor(s.BackColorStack.Top());
        glyph.SetShadowColor(s.ShadowColorStack.Top());
        glyph.SetFontName(s.FontStack.Top());
        glyph.SetStyle(s.StyleBits);
        glyph.SetNoBreak(s.NoBreakOn);
        glyph.SetRuby(s.RubyText);
        glyph.SetLink(s.LinkText);
        glyph.SetWait(s.WaitStack.Top());
        glyph.SetBorder(s.BorderStack.Top());
        glyph.SetShadow(s.ShadowStack.Top());
    }

    // A two-byte character puts its lead byte in the high 8 bits of the code and its second byte
    // in the low 8; a single byte is used as is. Each character becomes its own glyph with the
    // current style.
    void AddText(const std::string& chars) {
        for (size_t i = 0; i < chars.size();) {
            const size_t length = CharLength(chars, i);
            auto glyph = std::make_unique<TWdChar>(&text_);
            glyph->CharCode = length == 2
                                  ? static_cast<uint16_t>(static_cast<uint8_t>(chars[i]) << 8 |
                                                          static_cast<uint8_t>(chars[i + 1]))
                                  : static_cast<uint8_t>(chars[i]);
            i += length;
            ApplyStyle(*glyph);
            Append(std::move(glyph));
        }
    }

    void AddAlign() {
        auto glyph = std::make_unique<TWdOpeAlign>(&text_);
        glyph->Align = state_.AlignStack.Top();
        Append(std::move(glyph));
    }

    // A VAR without NAME adds nothing; a VAR glyph gets the full text style, unlike an image.
    void AddVar(const std::string& expression) {
        if (expression.empty()) return;
        auto glyph = std::make_unique<TWdOpeVar>(&text_);
        glyph->Expression = expression;
        ApplyStyle(*glyph);
        Append(std::move(glyph));
    }

    // An image without SRC adds nothing. It takes only the link and wait from the style state, and
    // its vertical alignment is limited to CENTER, TOP or BOTTOM, bottom by default.
    void AddImage(const TTag& tag) {
        const std::string source = tag.AttrValue("SRC", "");
        if (source.empty()) return;
        auto glyph = std::make_unique<TWdImg>(&text_);
        glyph->Source = source;
        glyph->VAlign = tag.AlignAttr({kAlignCenter, kAlignTop, kAlignBottom}, kAlignBottom);
        glyph->Link = state_.LinkText;
        glyph->Wait = state_.WaitStack.Top();
        Append(std::move(glyph));
    }

    // The text takes ownership of each glyph, in the order they are appended.
    void Append(std::unique_ptr<TWdGlyph> glyph) { text_.AppendGlyph(std::move(glyph)); }

    TKsWord& text_;
    TTagValList state_;
};

}  // namespace

// Lines are joined with one CR between them and none after the last, so an empty list gives no
// tokens.
std::vector<TMarkupToken> SplitMarkup(const TArrayString& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += kCr;
        joined += lines[i];
    }
    return TSplitter(std::move(joined)).Run();
}

// A literal token keeps its raw text and no attributes, so TagCode reports tcText for it.
void TTag::Parse(const TMarkupToken& token) {
    Parse(token.text);
    if (!token.literal) return;
    TagText = token.text;
    Attributes.clear();
    Literal = true;
}

// "<FONT SIZE=3 COLOR=#FF0000>" gives TagText "<FONT>" and the attributes "SIZE" CR "3" and
// "COLOR" CR "#FF0000". Tokens that are not bracketed stay text as they are, and so do blocks
// starting with the uppercase comment, script or style markers.
void TTag::Parse(std::string_view token) {
    Literal = false;
    TagText.clear();
    Attributes.clear();
    if (token.size() <= 1 || token.front() != '<' || token.back() != '>') {
        TagText = std::string(token);
        return;
    }
    if (token.starts_with("<!--") || token.starts_with("<SCRIPT") || token.starts_with("<STYLE")) {
        TagText = std::string(token);
        return;
    }
    std::string rest(token.substr(1, token.size() - 2));
    bool first = true;
    while (!rest.empty()) {
        std::string item = CutItem(rest);
        if (first) {
            TagText = "<" + item + ">";
            first = false;
        } else if (!item.empty()) {
            Attributes.push_back(std::move(item));
        }
    }
    // When the brackets hold nothing, TagText stays the raw token, e.g. "<>", which TagCode treats
    // as text.
    if (first) TagText = std::string(token);
}

int TTag::TagCode() const {
    if (Literal || TagText.size() <= 2 || TagText.front() != '<' || TagText.back() != '>')
        return tcText;
    const std::string_view name = std::string_view(TagText).substr(1, TagText.size() - 2);
    for (size_t i = 0; i < kTagNames.size(); ++i) {
        if (SameText(name, kTagNames[i])) return static_cast<int>(i) + tcA;
    }
    return tcUnknown;
}

// The name is the part before kCr, or the whole item for a bare attribute; with duplicates the
// first match wins.
int TTag::IndexOfAttr(std::string_view name) const {
    for (size_t i = 0; i < Attributes.size(); ++i) {
        const std::string_view item = Attributes[i];
        if (SameText(item.substr(0, item.find(kCr)), name)) return static_cast<int>(i);
    }
    return -1;
}

// A present but bare attribute gives "", not the fallback.
std::string TTag::AttrValue(std::string_view name, std::string_view fallback) const {
    const int index = IndexOfAttr(name);
    if (index < 0) return std::string(fallback);
    const std::string& item = Attributes[static_cast<size_t>(index)];
    const size_t cr = item.find(kCr);
    return cr == std::string::npos ? std::string() : item.substr(cr + 1);
}

// The fallback is used when the attribute is missing, bare or not a whole decimal number.
int32_t TTag::IntAttr(std::string_view name, int32_t fallback) const {
    int32_t value;
    return ParseDecimal(AttrValue(name, ""), value) ? value : fallback;
}

// Up to six hex digits after '#' are read as RRGGBB and returned with red in the low byte:
// "#FF8000" gives 0x0080FF. Fewer digits are read as a plain number, not expanded, and digits past
// six are ignored; any parse failure keeps current.
int32_t TTag::ColorAttr(std::string_view name, int32_t current) const {
    const std::string value = AttrValue(name, "");
    if (value.empty() || value.front() != '#') return current;
    const std::string_view digits = std::string_view(value).substr(1, 6);
    uint32_t rgb = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return current;
    return static_cast<int32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
}

// Only codes in allowed can match; a missing, empty or unlisted value gives fallback.
uint8_t TTag::AlignAttr(std::initializer_list<uint8_t> allowed, uint8_t fallback) const {
    const std::string value = AttrValue("ALIGN", "");
    for (const uint8_t code : allowed) {
        if (!value.empty() && SameText(value, kAlignNames[code])) return code;
    }
    return fallback;
}

// Earlier glyphs are cleared first, so each call replaces the text's glyphs; if Read throws, the
// glyphs appended before the failing token stay.
void TKsWord::ParseMarkup(const TArrayString& lines) {
    ClearGlyphs();
    TMarkupReader reader(*this);
    for (const TMarkupToken& token : SplitMarkup(lines))
        reader.Read(token);
}

}  // namespace kiso
