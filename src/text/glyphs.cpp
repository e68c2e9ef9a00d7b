/*
 * Implements the glyphs of a laid-out text. It covers their style getters and setters, geometry
 * relative to their parents, one stream record per glyph kind, and the expansion of a variable
 * glyph into inserted glyphs. Style changes copy the current decoration's values, change them and
 * pass them to the owner's pool through Change; the glyph never writes into the record itself.
 * While a stream is read, decoration indices are taken without counting, and the text recounts
 * records afterwards. A variable glyph's Prepare inserts glyphs after itself and lists them in
 * Inserted, Unprepare deletes them, and SaveState, LoadState and RecordValues all work on that
 * list, so Prepare has to come first.
 */
#include "text/glyphs.h"

#include <algorithm>

#include "base/errors.h"
#include "base/rect.h"
#include "base/sjis.h"
#include "expr/parser.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// Sizes, borders and shadows come from streams and saves too; held within these, every sum of
// them stays far inside 32 bits.
constexpr int32_t kMaxFontSize = 4096;
// With both bounds, Measure's largest cell is 4096 + 4096/5 + 2*256 + 256 = 5683 pixels wide.
constexpr int32_t kMaxBorder = 256;

// A decoration index of a stream, checked against the pool. Nothing is counted or released while
// a stream is read (a record's stored count may be anything): the reader recounts every record
// once the stream is in.
TDecorate* StoredDecoration(TKsWord& owner, TByteReader& in) {
    // The offset is taken before the read, so a failure points at the start of the index.
    const size_t at = in.Position();
    // Stored indices are relative to DecorationBase, and the 64-bit sum cannot overflow: base 10
    // and stored -3 give record 7.
    const int64_t index = int64_t{owner.DecorationBase} + in.ReadInt32();
    if (index < 0 || index >= owner.ReadableRecords())
        in.Fail("decoration index " + std::to_string(index) + " outside the pool", at);
    return owner.Decorations.At(static_cast<int32_t>(index));
}

int32_t WrittenIndex(const TKsWord& owner, const TDecorate* record) {
    // A record the pool does not list (IndexOf below zero, as for nullptr) is written as index 0.
    return std::max(0, owner.Decorations.IndexOf(record));
}

// Text without the blanks and control characters at either end.
std::string TrimBlanks(std::string_view text) {
    size_t first = 0, last = text.size();
    // Bytes are compared unsigned, so Shift-JIS bytes of 0x80 and above are kept; an all-blank
    // text ends with first == last and yields an empty string.
    while (first < last && static_cast<uint8_t>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<uint8_t>(text[last - 1]) <= ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

// Whether a line of recorded values ("expression=value") is the expression's: its name part is
// the expression itself, so an expression holding '=' (a == 1) still finds its line.
bool IsValueLineOf(std::string_view line, std::string_view expression) {
    // For the expression "a==1", the line "a==1=3" has '=' at position 4 and a matching name part.
    // The size test keeps that position inside the line.
    return line.size() > expression.size() && line[expression.size()] == '=' &&
           SameText(line.substr(0, expression.size()), expression);
}

}  // namespace

// TWdGlyph

TWdPage* TWdGlyph::GetPage() {
    // The page is found by walking up the parents; a glyph without a parent has none, and a page
    // answers itself.
    return Parent ? Parent->GetPage() : nullptr;
}

const TDecorateValues* TWdGlyph::DecorationValues() const {
    // The slot is nullptr for kinds without a decoration; the record in it can also be nullptr
    // after ForgetDecoration, and every getter then returns its zero value.
    TDecorate* const* slot = DecorationSlot();
    return slot ? *slot : nullptr;
}

void TWdGlyph::ForgetDecoration() {
    if (TDecorate** slot = MutableDecorationSlot()) *slot = nullptr;
}

std::string TWdGlyph::GetFontName() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->FontName : std::string();
}

int32_t TWdGlyph::GetFontSize() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->FontSize : 0;
}

uint8_t TWdGlyph::GetStyle() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->Style : 0;
}

int32_t TWdGlyph::GetColor() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->Color : 0;
}

int32_t TWdGlyph::GetBackColor() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->BackColor : 0;
}

int32_t TWdGlyph::GetShadowColor() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->ShadowColor : 0;
}

int32_t TWdGlyph::GetBorder() const {
    const TDecorateValues* d = DecorationValues();
    if (!d) return 0;
    // Only -1 stands for the owner's default. Other values, including other negatives, are
    // returned as they are, and Measure clamps them.
    return d->Border == -1 ? Owner->DefaultBorder : d->Border;
}

int32_t TWdGlyph::GetShadow() const {
    const TDecorateValues* d = DecorationValues();
    if (!d) return 0;
    return d->Shadow == -1 ? Owner->DefaultShadow : d->Shadow;
}

bool TWdGlyph::GetNoBreak() const {
    const TDecorateValues* d = DecorationValues();
    return d && d->NoBreak != 0;
}

std::string TWdGlyph::GetRuby() const {
    const TDecorateValues* d = DecorationValues();
    return d ? d->Ruby : std::string();
}

template <class Field, class Value>
void TWdGlyph::ChangeField(Field TDecorateValues::*field, Value value) {
    TDecorate** slot = MutableDecorationSlot();
    // A glyph without a slot or without a record ignores the write.
    if (!slot || !*slot) return;
    // An unchanged value keeps the record: markup sets every field of every character.
    if ((*slot)->*field == value) return;
    // The full values are copied, so the pool receives a whole record with only this one field
    // changed.
    TDecorateValues values = **slot;
    values.*field = std::move(value);
    Owner->Decorations.Change(*slot, values);
}

void TWdGlyph::SetFontName(std::string value) {
    ChangeField(&TDecorateValues::FontName, std::move(value));
}
void TWdGlyph::SetFontSize(int32_t value) {
    ChangeField(&TDecorateValues::FontSize, value);
}
void TWdGlyph::SetStyle(uint8_t value) {
    ChangeField(&TDecorateValues::Style, value);
}
void TWdGlyph::SetColor(int32_t value) {
    ChangeField(&TDecorateValues::Color, value);
}
void TWdGlyph::SetBackColor(int32_t value) {
    ChangeField(&TDecorateValues::BackColor, value);
}
void TWdGlyph::SetShadowColor(int32_t value) {
    ChangeField(&TDecorateValues::ShadowColor, value);
}
void TWdGlyph::SetBorder(int32_t value) {
    ChangeField(&TDecorateValues::Border, value);
}
void TWdGlyph::SetShadow(int32_t value) {
    ChangeField(&TDecorateValues::Shadow, value);
}
void TWdGlyph::SetNoBreak(bool value) {
    // The flag is stored as 0 or 1, so the equality test in ChangeField compares like with like.
    ChangeField(&TDecorateValues::NoBreak, static_cast<uint8_t>(value ? 1 : 0));
}
void TWdGlyph::SetRuby(std::string value) {
    ChangeField(&TDecorateValues::Ruby, std::move(value));
}

void TWdGlyph::SetDecorationValues(const TDecorateValues& values) {
    TDecorate** slot = MutableDecorationSlot();
    // Unlike ChangeField, this always hands the values to the pool, even when they are unchanged.
    if (slot && *slot) Owner->Decorations.Change(*slot, values);
}

// Screen positions saturate: a window may stand anywhere a save puts it.
int32_t TWdGlyph::GetScreenX() const {
    // The parents' screen positions are summed recursively in 64 bits and clamped, so a parent at
    // INT32_MAX with X 10 stays at INT32_MAX.
    return Parent ? SaturateToInt32(int64_t{Parent->GetScreenX()} + X) : X;
}

int32_t TWdGlyph::GetScreenY() const {
    return Parent ? SaturateToInt32(int64_t{Parent->GetScreenY()} + Y) : Y;
}

int32_t TWdGlyph::GetPageX() const {
    return Parent ? Parent->GetPageX() + X : X;
}

int32_t TWdGlyph::GetPageY() const {
    return Parent ? Parent->GetPageY() + Y : Y;
}

void TWdGlyph::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    X = x;
    Y = y;
    Width = width;
    Height = height;
}

void TWdGlyph::Invalidate() const {
    const int32_t x = GetScreenX(), y = GetScreenY();
    // Right and bottom saturate like the position. An empty area, such as a picture that did not
    // load, is not added.
    const TRect area{x, y, SaturateToInt32(int64_t{x} + Width),
                     SaturateToInt32(int64_t{y} + Height)};
    if (!IsEmpty(area)) Owner->AddChangedArea(area);
}

void TWdGlyph::Assign(const TWdGlyph& source) {
    // Only the bounds are copied; Owner, Parent and ListIndex stay those of this glyph.
    SetBounds(source.X, source.Y, source.Width, source.Height);
}

// TWdReal

void TWdReal::SetAlpha(int32_t value) {
    // Values outside 0..255 are clamped: 300 gives 255 and -5 gives 0.
    Alpha = std::clamp(value, 0, 255);
}

void TWdReal::SaveState(TByteWriter& out) const {
    // The cast is needed because GetPage is not const.
    const TWdPage* page = const_cast<TWdReal*>(this)->GetPage();
    const bool revealing = page && std::find(page->Revealing.begin(), page->Revealing.end(),
                                             this) != page->Revealing.end();
    // A glyph still in its page's Revealing list is saved as 255, so loading shows it whole rather
    // than part-way through its fade.
    out.WriteInt32(revealing ? 255 : Alpha);
}

void TWdReal::LoadState(TByteReader& in) {
    SetAlpha(in.ReadInt32());
}

void TWdReal::Assign(const TWdGlyph& source) {
    TWdGlyph::Assign(source);
    // Reading goes through the virtual getters, so a source without these fields contributes the
    // base defaults (empty link, alpha 255, wait 0).
    Link = source.GetLink();
    LinkState = source.GetLinkState();
    Alpha = source.GetAlpha();
    Wait = source.GetWait();
}

// TWdChar

TWdChar::TWdChar(TKsWord* owner) : TWdReal(owner), Decoration(owner->AcquireDefaultDecoration()) {}

TWdChar::~TWdChar() {
    // Gives back the record held since the constructor or taken from a stream.
    Owner->Decorations.Release(Decoration);
}

std::string TWdChar::GetCharText() const {
    // Codes below 0x100 are one byte; others are lead then trail byte, so 0x82A0 becomes 0x82,
    // 0xA0.
    if (CharCode < 0x100) return std::string(1, static_cast<char>(CharCode));
    return {static_cast<char>(CharCode >> 8), static_cast<char>(CharCode & 0xFF)};
}

void TWdChar::Measure() {
    const int32_t size = FontSizeOrDefault();
    const int32_t border = std::clamp(GetBorder(), 0, kMaxBorder);
    const int32_t shadow = std::clamp(GetShadow(), 0, kMaxBorder);
    int32_t width = size, height = size;
    // Size 20, italic and ruby with border 2 and shadow 3 give width 20+4+4+3 = 31 and height
    // 20+10+4+3 = 37.
    if (Decoration && (Decoration->Style & kStyleItalic)) width += size / 5;
    if (Decoration && !Decoration->Ruby.empty()) height += std::max(1, size / 2);
    Width = width + 2 * border + shadow;
    Height = height + 2 * border + shadow;
}

int32_t TWdChar::FontSizeOrDefault() const {
    // A font size of 0 means the text's default, and the result is held to 1..4096, so a default
    // of 0 still gives 1.
    const int32_t size = GetFontSize() != 0 ? GetFontSize() : Owner->DefaultSize;
    return std::clamp(size, 1, kMaxFontSize);
}

void TWdChar::WriteTo(TByteWriter& out) const {
    // The field order must match ReadFrom: link, wait, code, decoration index.
    out.WriteString(Link);
    out.WriteInt32(Wait);
    out.WriteUInt16(CharCode);
    out.WriteInt32(WrittenIndex(*Owner, Decoration));
}

void TWdChar::ReadFrom(TByteReader& in, int32_t) {
    Link = in.ReadString();
    Wait = in.ReadInt32();
    CharCode = in.ReadUInt16();
    // The record acquired in the constructor is overwritten without release; the recount after
    // reading settles all counts.
    Decoration = StoredDecoration(*Owner, in);
}

void TWdChar::Assign(const TWdGlyph& source) {
    TWdReal::Assign(source);
    CharCode = source.GetCharCode();
    // The values are applied through this glyph's own pool rather than sharing the source's
    // record, which may belong to another text.
    if (const TDecorateValues* values = source.DecorationValues()) SetDecorationValues(*values);
}

// TWdImg

void TWdImg::Measure() {
    // The picture is loaded again on every Measure; a failed load leaves a zero size.
    Images = Owner->LoadPicture(Source);
    Width = Images ? Images->Width() : 0;
    Height = Images ? Images->Height() : 0;
}

void TWdImg::Animate(int32_t elapsed) {
    // The area is invalidated only when the picture reports a new frame.
    if (Images && Images->Animate(elapsed)) Invalidate();
}

void TWdImg::WriteTo(TByteWriter& out) const {
    out.WriteString(Link);
    out.WriteInt32(Wait);
    out.WriteString(Source);
    out.WriteByte(VAlign);
}

void TWdImg::ReadFrom(TByteReader& in, int32_t) {
    Link = in.ReadString();
    Wait = in.ReadInt32();
    Source = in.ReadString();
    VAlign = in.ReadByte();
}

void TWdImg::Assign(const TWdGlyph& source) {
    TWdReal::Assign(source);
    Source = source.GetText();
    VAlign = source.GetAlign();
    // Dropping the loaded picture makes the next Measure load the new Source.
    Images.reset();
}

// TWdOpeReturn

int32_t TWdOpeReturn::GetHeight() const {
    // Beside other glyphs a break adds no height to its row.
    return Parent && Parent->GetChildCount() == 1 ? Owner->DefaultSize : 0;
}

void TWdOpeReturn::WriteTo(TByteWriter& out) const {
    // The value goes through GetClear, so a variable's line break is always written as 0.
    out.WriteByte(GetClear() ? 1 : 0);
}

void TWdOpeReturn::ReadFrom(TByteReader& in, int32_t) {
    Clear = in.ReadByte() != 0;
}

void TWdOpeReturn::Assign(const TWdGlyph& source) {
    TWdGlyph::Assign(source);
    Clear = source.GetClear();
}

void TWdOpeAlign::Assign(const TWdGlyph& source) {
    TWdGlyph::Assign(source);
    Align = source.GetAlign();
}

// TWdOpeEvent

void TWdOpeEvent::WriteTo(TByteWriter& out) const {
    // An end event is marked by a leading 0x01 byte, which ReadFrom strips off again.
    out.WriteString(IsEnd ? "\x01" + EventText : EventText);
}

void TWdOpeEvent::ReadFrom(TByteReader& in, int32_t) {
    EventText = in.ReadString();
    IsEnd = !EventText.empty() && EventText.front() == '\x01';
    if (IsEnd) EventText.erase(0, 1);
}

void TWdOpeEvent::Assign(const TWdGlyph& source) {
    TWdGlyph::Assign(source);
    EventText = source.GetText();
    // An event source answers 1 from GetWait when it is an end event.
    IsEnd = source.GetWait() != 0;
}

// TWdOpeVar

TWdOpeVar::TWdOpeVar(TKsWord* owner)
    : TWdGlyph(owner), Decoration(owner->AcquireDefaultDecoration()) {}

TWdOpeVar::~TWdOpeVar() {
    Owner->Decorations.Release(Decoration);
}

void TWdOpeVar::WriteTo(TByteWriter& out) const {
    // The field order differs from a character's: decoration index, wait, link, then the trimmed
    // expression.
    out.WriteInt32(WrittenIndex(*Owner, Decoration));
    out.WriteInt32(Wait);
    out.WriteString(Link);
    out.WriteString(TrimBlanks(Expression));
}

void TWdOpeVar::ReadFrom(TByteReader& in, int32_t version) {
    Decoration = StoredDecoration(*Owner, in);
    // Version 101, for example, carries wait and link followed by a compiled expression; from 102
    // on, the expression is text.
    if (version > 100) {
        Wait = in.ReadInt32();
        Link = in.ReadString();
    }
    if (version < 102) {
        Compiled = std::make_unique<TKisoParser>();
        Compiled->ReadCompiled(in);
    } else {
        Expression = in.ReadString();
    }
}

bool TWdOpeVar::FindValue(std::string& value) const {
    if (!Expression.empty()) {
        // Recorded values come first; 0x01 marks a line break there (RecordValues writes it) and
        // becomes CR again.
        for (const std::string& line : Owner->VarValues) {
            if (!IsValueLineOf(line, Expression)) continue;
            value = line.substr(Expression.size() + 1);
            std::replace(value.begin(), value.end(), '\x01', '\r');
            return true;
        }
        const std::string text = TrimBlanks(Expression);
        if (text.empty()) return false;
        TKisoParser parser;
        try {
            // An expression that fails to compile gives no value instead of an error.
            CompileExpression(text, parser);
        } catch (const EKisoError&) {
            return false;
        }
        return Owner->Evaluate(parser, value);
    }
    // The compiled form from an old stream is used only when there is no expression text.
    return Compiled && Owner->Evaluate(*Compiled, value);
}

void TWdOpeVar::Prepare() {
    std::string value;
    if (!FindValue(value)) return;
    TDecorateValues style = Decoration ? *Decoration : TDecorateValues{};
    // Border and shadow are resolved now, so the inserted characters carry this text's actual
    // values instead of -1.
    style.Border = GetBorder();
    style.Shadow = GetShadow();
    // Each new glyph goes right after the one before it, so the value keeps its order after this
    // glyph.
    int32_t at = Owner->IndexOfGlyph(this);
    for (size_t i = 0; i < value.size();) {
        const size_t length = CharLength(value, i);
        const auto lead = static_cast<uint8_t>(value[i]);
        const uint16_t code =
            length == 2 ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(value[i + 1]))
                        : lead;
        i += length;
        std::unique_ptr<TWdGlyph> glyph;
        // CR becomes a line break; other codes below 0x20 are skipped.
        if (code == '\r') {
            glyph = std::make_unique<TWdVarReturn>(Owner);
        } else if (code >= 0x20) {
            auto c = std::make_unique<TWdVarChar>(Owner);
            c->CharCode = code;
            c->SetDecorationValues(style);
            c->Link = Link;
            c->Wait = Wait;
            glyph = std::move(c);
        } else {
            continue;
        }
        // Inserted is only appended to, so a second Prepare without Unprepare inserts the value
        // twice.
        Inserted.push_back(glyph.get());
        Owner->InsertGlyph(++at, std::move(glyph));
    }
}

void TWdOpeVar::Unprepare() {
    for (TWdGlyph* glyph : Inserted) {
        // The index is looked up for every glyph because each deletion shifts the ones after it; a
        // glyph no longer in the list is skipped.
        const int32_t index = Owner->IndexOfGlyph(glyph);
        if (index >= 0) Owner->DeleteGlyph(index);
    }
    Inserted.clear();
}

void TWdOpeVar::SaveState(TByteWriter& out) const {
    // The first inserted glyph's alpha stands for the whole expansion; it is 0 when nothing was
    // inserted.
    out.WriteInt32(Inserted.empty() ? 0 : Inserted.front()->GetAlpha());
}

void TWdOpeVar::LoadState(TByteReader& in) {
    const int32_t alpha = in.ReadInt32();
    // Applies only to glyphs inserted so far, so Prepare must come before LoadState.
    for (TWdGlyph* glyph : Inserted)
        glyph->SetAlpha(alpha);
}

void TWdOpeVar::Assign(const TWdGlyph& source) {
    TWdGlyph::Assign(source);
    if (const TDecorateValues* values = source.DecorationValues()) SetDecorationValues(*values);
    Expression = source.GetText();
    Wait = source.GetWait();
    Link = source.GetLink();
    const auto* var = dynamic_cast<const TWdOpeVar*>(&source);
    // The compiled form is copied only from a variable source that has no expression text.
    if (Expression.empty() && var && var->Compiled) {
        Compiled = std::make_unique<TKisoParser>();
        Compiled->CopyFrom(*var->Compiled);
    }
}

void TWdOpeVar::RecordValues(TArrayString& lines) const {
    for (const std::string& line : lines) {
        // An expression already in the list keeps its first line.
        if (IsValueLineOf(line, Expression)) return;
    }
    std::string line = Expression + "=";
    for (const TWdGlyph* glyph : Inserted)
        line += glyph->GlyphKind() == kGlyphReturn ? std::string("\x01") : glyph->GetCharText();
    lines.push_back(std::move(line));
}

}  // namespace kiso
