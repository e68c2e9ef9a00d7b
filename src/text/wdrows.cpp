// Rows and pages: the composites a layout builds, their arrangement, hit testing and saved state.
#include <algorithm>

#include "text/glyphs.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// These are the alignments that widen a row's bands; left and right float instead.
bool IsPictureAlign(uint8_t align) {
    return align == kAlignCenter || align == kAlignTop || align == kAlignBottom;
}

// A picture row band: pictures aligned CENTER, TOP or BOTTOM reach above or below the main band.
// A floating picture takes no part: the text beside it keeps its own row height.
void WidenBands(TWdRow& row, const TWdGlyph& glyph) {
    if (TWdRow::IsFloat(glyph)) return;
    const int32_t h = glyph.GetHeight();
    switch (glyph.GetAlign()) {
        case kAlignCenter: {
            // With Main 20 and a picture height of 30, e = (30-20+1)/2 = 5, added above and below;
            // a height of 31 gives 6. A picture shorter than the main band leaves the bands as
            // they are.
            const int32_t e = (h - row.Main + 1) / 2;
            row.Above = std::max(row.Above, e);
            row.Below = std::max(row.Below, e);
            break;
        }
        // A picture aligned to the top starts at the top of the main band and reaches below it.
        // One aligned to the bottom reaches above it.
        case kAlignTop:
            row.Below = std::max(row.Below, h - row.Main);
            break;
        case kAlignBottom:
            row.Above = std::max(row.Above, h - row.Main);
            break;
        default:
            row.Main = std::max(row.Main, h);
            break;
    }
}

bool Holds(int32_t left, int32_t top, int32_t width, int32_t height, int32_t x, int32_t y) {
    // The sums are done in 64 bits, so a large left or width cannot overflow.
    return x >= left && y >= top && int64_t{x} < int64_t{left} + width &&
           int64_t{y} < int64_t{top} + height;
}

}  // namespace

// TWdGlyph

TWdGlyph::~TWdGlyph() {
    // The page drops this glyph from its reveal, animation and link pointers, unless the glyph is
    // that page itself. The parent composite drops it from its children.
    if (TWdPage* page = GetPage(); page && page != this) page->Forget(this);
    if (auto* parent = dynamic_cast<TWdComposite*>(Parent)) parent->RemoveChild(this);
}

// TWdComposite

TWdComposite::~TWdComposite() {
    // Only children that still name this composite as parent are detached.
    for (TWdGlyph* child : Children) {
        if (child->Parent == this) child->Parent = nullptr;
    }
    Children.clear();
}

TWdGlyph* TWdComposite::GetChild(int i) const {
    return i >= 0 && i < GetChildCount() ? Children[static_cast<size_t>(i)] : nullptr;
}

std::string TWdComposite::GetCharText() const {
    std::string text;
    for (const TWdGlyph* child : Children)
        text += child->GetCharText();
    return text;
}

// The text stops at the first glyph not yet revealed (alpha 0 or less), so it holds only what
// typing has shown.
std::string TWdComposite::GetPlainText() const {
    std::string text;
    for (const TWdGlyph* child : Children) {
        if (child->GetAlpha() <= 0) break;
        text += child->GetPlainText();
    }
    return text;
}

void TWdComposite::SetAlphaAll(int32_t value) {
    for (TWdGlyph* child : Children)
        child->SetAlphaAll(value);
}

void TWdComposite::Draw() {
    for (TWdGlyph* child : Children)
        child->Draw();
}

void TWdComposite::RecordValues(TArrayString& lines) const {
    for (const TWdGlyph* child : Children)
        child->RecordValues(lines);
}

int TWdComposite::IndexOfChild(const TWdGlyph* glyph) const {
    const auto it = std::find(Children.begin(), Children.end(), glyph);
    return it == Children.end() ? -1 : static_cast<int>(it - Children.begin());
}

// Ownership stays with the caller; AddOwned both adds the glyph and keeps it. Adding the same
// glyph twice lists it twice.
void TWdComposite::AddChild(TWdGlyph* glyph) {
    Children.push_back(glyph);
    glyph->Parent = this;
}

void TWdComposite::AddOwned(std::unique_ptr<TWdGlyph> glyph) {
    AddChild(glyph.get());
    OwnedGlyphs.push_back(std::move(glyph));
}

// Parent and ownership are left as they are.
void TWdComposite::RemoveChild(const TWdGlyph* glyph) {
    std::erase(Children, glyph);
}

// Children are detached before the owned glyphs are freed. Those glyphs' destructors then find no
// parent, so they do not edit Children.
void TWdComposite::ClearChildren() {
    for (TWdGlyph* child : Children) {
        if (child->Parent == this) child->Parent = nullptr;
    }
    Children.clear();
    OwnedGlyphs.clear();
}

// TWdRow

void TWdRow::AddChild(TWdGlyph* glyph) {
    // The bands grow as each glyph is added; Arrange later recomputes them from scratch.
    TWdComposite::AddChild(glyph);
    WidenBands(*this, *glyph);
    Height = Above + Main + Below;
}

bool TWdRow::HasRealGlyph() const {
    return std::any_of(Children.begin(), Children.end(), [](const TWdGlyph* g) {
        return g->GlyphKind() == kGlyphChar || g->GlyphKind() == kGlyphImg;
    });
}

// Floating pictures are left out of the content width and keep their X. With RowLeft 10, RowRight
// 110 and content 60, CENTER starts at 10 + (100-60)/2 = 30, and RIGHT starts at 50. Width is the
// right end of the content.
void TWdRow::Arrange() {
    int64_t content = 0;
    for (const TWdGlyph* child : Children) {
        if (!IsFloat(*child)) content += child->GetWidth();
    }
    int64_t x = RowLeft;
    if (RowAlign == kAlignRight)
        x = int64_t{RowRight} - content;
    else if (RowAlign == kAlignCenter)
        x = RowLeft + (int64_t{RowRight} - RowLeft - content) / 2;
    Width = SaturateToInt32(x + content);
    Main = 0;
    for (TWdGlyph* child : Children) {
        if (IsFloat(*child)) continue;
        child->X = SaturateToInt32(x);
        x += child->GetWidth();
        if (!IsPictureAlign(child->GetAlign())) Main = std::max(Main, child->GetHeight());
    }
    Above = Below = 0;
    for (const TWdGlyph* child : Children) {
        if (IsPictureAlign(child->GetAlign())) WidenBands(*this, *child);
    }
    Height = Above + Main + Below;
    // Floats sit at the row top. Zero-height and TOP glyphs sit at the top of the main band, and
    // CENTER glyphs are centered in it. All others end at its bottom.
    for (TWdGlyph* child : Children) {
        const int32_t h = child->GetHeight();
        if (IsFloat(*child))
            child->Y = 0;
        else if (h == 0 || child->GetAlign() == kAlignTop)
            child->Y = Above;
        else if (child->GetAlign() == kAlignCenter)
            child->Y = Above + (Main - h) / 2;
        else
            child->Y = Height - Below - h;
    }
}

bool TWdRow::IsFloat(const TWdGlyph& glyph) {
    return glyph.GlyphKind() == kGlyphImg &&
           (glyph.GetAlign() == kAlignLeft || glyph.GetAlign() == kAlignRight);
}

// x and y are in page content coordinates. Only fully revealed glyphs (alpha 255) are hit.
TWdGlyph* TWdRow::GlyphAtPoint(int32_t x, int32_t y) {
    if (!Holds(X, Y, Width, Height, x, y)) return nullptr;
    x -= X;
    y -= Y;
    for (TWdGlyph* child : Children) {
        if (child->GetAlpha() == 255 &&
            Holds(child->X, child->Y, child->GetWidth(), child->GetHeight(), x, y))
            return child;
    }
    return nullptr;
}

// TWdPage

TWdPage::TWdPage(TKsWord* owner) : TWdComposite(owner) {}

int32_t TWdPage::GetWidth() const {
    return Owner->PageWidth;
}

int32_t TWdPage::GetScreenX() const {
    return Owner->OriginX;
}

// A scroll offset moves only a page of a text without paging: that is the text drawing shows,
// so typing and hit testing follow it too.
int32_t TWdPage::EffectiveScroll() const {
    return Owner->Paging ? 0 : Scroll;
}

int32_t TWdPage::GetScreenY() const {
    return SaturateToInt32(int64_t{Owner->OriginY} - EffectiveScroll());
}

// The page owns the row; the pointer stays valid until the row is dropped or the children are
// cleared.
TWdRow* TWdPage::AddRow() {
    auto row = std::make_unique<TWdRow>(Owner);
    TWdRow* added = row.get();
    AddOwned(std::move(row));
    return added;
}

// Children must not be empty. The row leaves Children before it is freed, so its destructor finds
// nothing to remove.
void TWdPage::DropLastRow() {
    TWdGlyph* last = Children.back();
    Children.pop_back();
    std::erase_if(OwnedGlyphs, [last](const auto& owned) { return owned.get() == last; });
}

// Ownership moves from the source, which ends up empty. Each row keeps its place in order and is
// shifted by dy.
void TWdPage::TakeRows(TWdPage& source, int32_t dy) {
    for (auto& owned : source.OwnedGlyphs) {
        // Offsets come from save data (a history's window sizes); a row beyond any surface is
        // held where the positions of its glyphs can still be computed.
        owned->Y =
            static_cast<int32_t>(std::clamp(int64_t{owned->Y} + dy, -kMaxRowOffset, kMaxRowOffset));
        owned->Parent = this;
        Children.push_back(owned.get());
        OwnedGlyphs.push_back(std::move(owned));
    }
    source.OwnedGlyphs.clear();
    source.Children.clear();
}

// Only glyphs the text still lists count, so glyphs freed or left behind by it are skipped.
// LastGlyph scans the same way from the end.
TWdGlyph* TWdPage::FirstGlyph() const {
    for (const TWdGlyph* row : Children) {
        for (TWdGlyph* glyph : static_cast<const TWdRow*>(row)->Children) {
            if (Owner->IndexOfGlyph(glyph) >= 0) return glyph;
        }
    }
    return nullptr;
}

TWdGlyph* TWdPage::LastGlyph() const {
    for (auto row = Children.rbegin(); row != Children.rend(); ++row) {
        const auto& glyphs = static_cast<const TWdRow*>(*row)->Children;
        for (auto glyph = glyphs.rbegin(); glyph != glyphs.rend(); ++glyph) {
            if (Owner->IndexOfGlyph(*glyph) >= 0) return *glyph;
        }
    }
    return nullptr;
}

// The page height is the lowest row bottom, whatever the order of the rows.
void TWdPage::Arrange() {
    int32_t height = 0;
    for (int i = 0; i < RowCount(); ++i) {
        TWdRow& row = *Row(i);
        row.Arrange();
        height = std::max(height, SaturateToInt32(int64_t{row.Y} + row.Height));
    }
    Height = height;
}

std::vector<TWdGlyph*> TWdPage::Glyphs() const {
    std::vector<TWdGlyph*> glyphs;
    for (int i = 0; i < RowCount(); ++i)
        glyphs.insert(glyphs.end(), Row(i)->Children.begin(), Row(i)->Children.end());
    return glyphs;
}

void TWdPage::Forget(const TWdGlyph* glyph) {
    if (LinkStart == glyph) LinkStart = nullptr;
    std::erase(Revealing, glyph);
    std::erase(Animated, glyph);
}

TWdGlyph* TWdPage::GlyphAtPoint(int32_t x, int32_t y) {
    // Screen coordinates become page coordinates. Points outside the page give null, and d adds
    // the scroll.
    x = SaturateToInt32(int64_t{x} - Owner->OriginX);
    y = SaturateToInt32(int64_t{y} - Owner->OriginY);
    if (x < 0 || y < 0 || x >= Owner->PageWidth || y >= Owner->PageHeight) return nullptr;
    const int32_t d = SaturateToInt32(int64_t{y} + EffectiveScroll());
    for (int i = 0; i < RowCount(); ++i) {
        TWdRow& row = *Row(i);
        if (d < row.Y || int64_t{d} >= int64_t{row.Y} + row.Height) continue;
        if (TWdGlyph* hit = row.GlyphAtPoint(x, d)) return hit;
    }
    // Pictures can reach outside their row's band, or float. So they are checked on every row,
    // whatever their alpha, once no row hit.
    for (int i = 0; i < RowCount(); ++i) {
        const TWdRow& row = *Row(i);
        for (TWdGlyph* child : row.Children) {
            if (child->GlyphKind() == kGlyphImg &&
                Holds(child->X, row.Y + child->Y, child->GetWidth(), child->GetHeight(), x, d))
                return child;
        }
    }
    return nullptr;
}

// LoadState reads the same fields in the same order, followed by each glyph's state in page order.
void TWdPage::SaveState(TByteWriter& out) const {
    out.WriteInt32(Scroll);
    out.WriteInt32(RowCursor);
    out.WriteInt32(GlyphCursor);
    out.WriteBool(Finished);
    out.WriteString(PendingEvents);
    for (const TWdGlyph* glyph : Glyphs())
        glyph->SaveState(out);
}

void TWdPage::LoadState(TByteReader& in) {
    Scroll = in.ReadInt32();
    // Saved cursors are clamped to the rows and glyphs the page holds now.
    RowCursor = std::clamp(in.ReadInt32(), 0, RowCount());
    const int32_t glyphs_in_row = RowCursor < RowCount() ? Row(RowCursor)->GetChildCount() : 0;
    GlyphCursor = std::clamp(in.ReadInt32(), 0, std::max(0, glyphs_in_row - 1));
    Finished = in.ReadBool();
    PendingEvents = in.ReadString();
    // Glyphs that were mid-fade keep their loaded alpha without fading on. Only animated glyphs
    // already shown are driven again.
    Revealing.clear();
    Animated.clear();
    for (TWdGlyph* glyph : Glyphs()) {
        glyph->LoadState(in);
        if (glyph->GetAlpha() > 0 && glyph->IsAnimated()) Animated.push_back(glyph);
    }
}

void TWdPage::ClearChildren() {
    TWdComposite::ClearChildren();
    LinkStart = nullptr;
    // The caret goes back to the origin with zero height, and typing state is reset with the rows.
    Owner->CaretX = Owner->CaretY = 0;
    Owner->CaretHeight = 0;
    Finished = false;
    Revealing.clear();
    Animated.clear();
}

}  // namespace kiso
