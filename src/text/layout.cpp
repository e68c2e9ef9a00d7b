// Line layout: glyphs into rows with the Japanese line-breaking rules, rows into pages.
#include <algorithm>
#include <array>
#include <span>

#include "text/kswords.h"

namespace kiso {
namespace {

// Characters that may not begin a row: 。、｣」』)）､｡!?！？】
constexpr std::array<uint16_t, 14> kNoBegin = {0x8142, 0x8141, 0xA3,   0x8176, 0x8178,
                                               0x29,   0x816A, 0xA4,   0xA1,   0x21,
                                               0x3F,   0x8149, 0x8148, 0x817A};
// Characters that may not end a row: ｢「『（([<【
constexpr std::array<uint16_t, 8> kNoEnd = {0xA2, 0x8175, 0x8177, 0x8169, 0x28, 0x5B, 0x3C, 0x8179};

bool OneOf(uint16_t code, std::span<const uint16_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsSingleByteWordChar(uint16_t code) {
    return code >= 33 && code <= 255;
}

// Whether a row may end between p (nullptr at the start) and the glyph g after it.
bool CanBreakBefore(const TWdGlyph& g, const TWdGlyph* p) {
    if (p) {
        // Glyphs without a decoration have neither no-break nor ruby.
        const TDecorateValues* gd = g.DecorationValues();
        const TDecorateValues* pd = p->DecorationValues();
        if (gd && pd) {
            if (pd->NoBreak && gd->NoBreak) return false;
            if (!gd->Ruby.empty() && gd->Ruby == pd->Ruby) return false;
        }
        if (IsSingleByteWordChar(p->GetCharCode()) && IsSingleByteWordChar(g.GetCharCode()))
            return false;
    }
    if (!p || p->GetCharCode() == 32 || g.GetCharCode() != 32)
        return !OneOf(g.GetCharCode(), kNoBegin);
    return false;
}

bool MayEndRow(const TWdGlyph& g) {
    return !OneOf(g.GetCharCode(), kNoEnd);
}

// A floating picture's side of the page and the exclusion rectangles of the floats placed so far.
class TWdClipList {
  public:
    explicit TWdClipList(int32_t limit) : Limit(limit) {}

    void Add(const TRect& rect, uint8_t side) { rects_.push_back({rect, side}); }
    void Clear() { rects_.clear(); }
    // The usable extent of a row at y: beside the floats whose vertical span holds y.
    int32_t RowLeft(int32_t y) const {
        int32_t left = 0;
        for (const auto& [rect, side] : rects_) {
            if (side == 0 && y >= rect.Top && y < rect.Bottom) left = std::max(left, rect.Right);
        }
        return left;
    }
    int32_t RowRight(int32_t y) const {
        int32_t right = Limit;
        for (const auto& [rect, side] : rects_) {
            if (side == 1 && y >= rect.Top && y < rect.Bottom) right = std::min(right, rect.Left);
        }
        return right;
    }

    int32_t Limit;

  private:
    std::vector<std::pair<TRect, uint8_t>> rects_;
};

// The state of one layout pass.
class TLayout {
  public:
    TLayout(TKsWord& text, TWdPages& pages, int32_t last)
        : text_(text), pages_(pages), last_(last), clips_(text.PageWidth) {}

    void Run(int32_t first) {
        for (int32_t i = first; i <= last_;) {
            TWdGlyph& g = *text_.GlyphAt(i);
            switch (g.GlyphKind()) {
                case kGlyphAlign:
                    align_ = g.GetAlign();
                    if (row_ && !row_->HasRealGlyph()) row_->RowAlign = align_;
                    ++i;
                    continue;
                case kGlyphIndent:
                    if (row_) indent_ = row_->Width;
                    ++i;
                    continue;
                case kGlyphUndent:
                    indent_ = 0;
                    ++i;
                    continue;
                default:
                    break;
            }
            if (TWdRow::IsFloat(g)) {
                PlaceFloat(g);
                ++i;
                continue;
            }
            if (!row_) OpenRow(i);
            const auto [width, count] = MeasureRun(i);
            if (text_.PageWidth != 0 && row_->Width > row_indent_ &&
                int64_t{row_->RowRight} - row_->RowLeft < int64_t{row_->Width} + width) {
                CloseRow();
                continue;
            }
            if (!AddRun(i, count)) {
                i = row_first_;
                RestartOnNewPage();
                continue;
            }
            row_->Width = SaturateToInt32(int64_t{row_->Width} + width);
            if (g.GlyphKind() == kGlyphReturn) {
                const bool clear = g.GetClear();
                CloseRow();
                if (clear) page_ = nullptr;
            }
            i += count;
        }
    }

  private:
    struct TRun {
        int32_t width;
        int32_t count;
    };

    // Glyphs past the range a run reaches into are measured as the run takes them.
    int32_t MeasuredWidth(int32_t i) {
        TWdGlyph& g = *text_.GlyphAt(i);
        if (i > last_ && i > measured_to_) {
            g.Measure();
            measured_to_ = i;
        }
        return g.GetWidth();
    }

    // Extends a run by the glyphs after end that may not be separated from it.
    void Extend(int32_t& end, int64_t& width) {
        while (end < text_.GlyphCount() &&
               !CanBreakBefore(*text_.GlyphAt(end), text_.GlyphAt(end - 1))) {
            width += MeasuredWidth(end);
            ++end;
        }
    }

    TRun MeasureRun(int32_t i) {
        const TWdGlyph& g = *text_.GlyphAt(i);
        int64_t width = g.GetWidth();
        int32_t end = i + 1;
        if (g.GlyphKind() != kGlyphReturn) {
            Extend(end, width);
            if (end == i + 1 && !MayEndRow(g) && end < text_.GlyphCount() &&
                text_.GlyphAt(end)->GlyphKind() != kGlyphReturn) {
                width += MeasuredWidth(end);
                ++end;
                Extend(end, width);
            }
        }
        return {SaturateToInt32(width), end - i};
    }

    void OpenRow(int32_t first_glyph) {
        if (!page_) {
            pages_.push_back(std::make_unique<TWdPage>(&text_));
            page_ = pages_.back().get();
            y_ = 0;
            clips_.Clear();
        }
        row_ = page_->AddRow();
        row_->Y = y_;
        row_->RowAlign = align_;
        row_->Width = indent_;
        row_->RowLeft = clips_.RowLeft(y_);
        row_->RowRight = clips_.RowRight(y_);
        if (indent_ > 0) {
            auto space = std::make_unique<TWdSpace>(&text_);
            space->Width = indent_;
            row_->AddOwned(std::move(space));
        }
        row_first_ = first_glyph;
        row_indent_ = indent_;
        row_align_ = align_;
    }

    void CloseRow() {
        y_ = SaturateToInt32(int64_t{y_} + row_->Height + text_.LineSpacing);
        row_ = nullptr;
    }

    // Adds the run's glyphs one by one; false when the row outgrew a page that already holds
    // rows (the row is gone then).
    bool AddRun(int32_t i, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            row_->AddChild(text_.GlyphAt(i + k));
            if (text_.Paging && page_->RowCount() > 1 &&
                text_.PageHeight < int64_t{y_} + row_->Height) {
                page_->DropLastRow();
                return false;
            }
        }
        return true;
    }

    // The row that did not fit starts the next page, as it began.
    void RestartOnNewPage() {
        page_ = nullptr;
        row_ = nullptr;
        indent_ = row_indent_;
        align_ = row_align_;
    }

    // A picture aligned LEFT or RIGHT: on a row of its own at the side, the text of the rows it
    // spans flowing beside it. A picture taller than the page stays on the page it starts, so it
    // cannot make pages without end.
    void PlaceFloat(TWdGlyph& g) {
        if (row_ && row_->GetChildCount() > 0) {
            y_ = SaturateToInt32(int64_t{y_} + row_->Height);
            row_ = nullptr;
        }
        const int32_t height = g.GetHeight();
        if (text_.Paging && page_ && y_ > 0 && int64_t{y_} + height > text_.PageHeight)
            page_ = nullptr;
        if (!row_) OpenRow(text_.IndexOfGlyph(&g));
        const bool left = g.GetAlign() == kAlignLeft;
        const int32_t x = left ? row_->RowLeft : row_->RowRight - g.GetWidth();
        clips_.Add({x, y_, SaturateToInt32(int64_t{x} + g.GetWidth()),
                    SaturateToInt32(int64_t{y_} + height)},
                   left ? 0 : 1);
        row_->AddChild(&g);
        g.X = x;
        g.Y = 0;
        row_->RowLeft = clips_.RowLeft(y_);
        row_->RowRight = clips_.RowRight(y_);
    }

    TKsWord& text_;
    TWdPages& pages_;
    const int32_t last_;
    int32_t measured_to_ = -1;
    TWdClipList clips_;
    TWdPage* page_ = nullptr;
    TWdRow* row_ = nullptr;
    int32_t y_ = 0;
    uint8_t align_ = kAlignLeft;
    int32_t indent_ = 0;
    // The current row's first glyph (after its indent blank) and the state it opened with.
    int32_t row_first_ = 0;
    int32_t row_indent_ = 0;
    uint8_t row_align_ = kAlignLeft;
};

}  // namespace

void TKsWord::LayoutPages(TWdPages& pages, int32_t first, int32_t last_step) {
    if (glyphs_.empty()) return;
    int32_t last = GlyphCount() - 1;
    if (last_step >= 0 && last_step < GlyphCount()) {
        const int32_t at = GlyphAtStep(last_step);
        if (at >= 0) last = at;
    }
    first = std::max(first, 0);
    for (int32_t i = first; i <= last; ++i)
        glyphs_[static_cast<size_t>(i)]->Measure();
    const size_t before = pages.size();
    TLayout(*this, pages, last).Run(first);
    int32_t widest = 0;
    for (size_t p = before; p < pages.size(); ++p) {
        pages[p]->Arrange();
        for (int r = 0; r < pages[p]->RowCount(); ++r)
            widest = std::max(widest, pages[p]->Row(r)->Width);
    }
    if (PageWidth == 0) PageWidth = widest;
}

}  // namespace kiso
