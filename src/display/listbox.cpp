/*
 * A scrolling list box control. SetText splits trimmed text into items, each with a plain and a
 * hover label. Layout sizes the control from the labels, the nine frame cells, the scroll and
 * check strips and the row count. Geometry derives the screen rectangles that drawing and
 * hit-testing share. Mouse input runs through press_state_: a press on a scroll part steps and
 * then repeats through RepeatPress, which AfterMouse also calls; dragging the thumb maps the
 * pointer to top_index_; releasing on an item selects it. Layout waits on layout_needed_ until
 * Update, and the properties and stream read and write the same fields.
 */
#include "display/listbox.h"

#include <algorithm>

#include "base/stringlists.h"
#include "display/baselist.h"
#include "display/controlparts.h"
#include "display/imagecontext.h"

namespace kiso {
namespace {

constexpr int32_t kPageUp = 33;
constexpr int32_t kPageDown = 34;
constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;

// The cells of the scroll picture, left to right.
constexpr int kScrollCells = 7;
constexpr int kCheckCells = 2;
// A part's pressed look is the cell after it, because DrawScrollBar adds the pressed flag. So up
// is 0/1, down 2/3 and track 4/5; the thumb has only cell 6.
enum TScrollCell { kUpCell = 0, kDownCell = 2, kTrackCell = 4, kThumbCell = 6 };

// Control characters (below 32) at either end go; a Shift-JIS second byte is never below 64, so
// each such byte is a character of its own.
std::string TrimBelowSpace(std::string_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && static_cast<uint8_t>(s[begin]) < 32)
        ++begin;
    while (end > begin && static_cast<uint8_t>(s[end - 1]) < 32)
        --end;
    return std::string(s.substr(begin, end - begin));
}

// Where tiles of size t start in a span s, relative to its start: at the start, centred, or at
// the end.
int64_t AlignedOffset(uint8_t alignment, int64_t s, int64_t t) {
    if (t <= 0) return 0;
    switch (alignment) {
        // Centred: with s = 100 and t = 30, -(10 / 2) = -5 starts the first tile 5 px early, so
        // equal slivers show at both ends. A tile wider than the span, s = 20 and t = 30, also
        // starts at -5.
        case 1:
            return t < s ? -((s % t) / 2) : (s - t) / 2;
        // End-aligned: s = 100 and t = 30 give -10, so the last tile ends exactly at the span's
        // end.
        case 2:
            return t < s ? -(s % t) : s - t;
        default:
            return 0;
    }
}

// The clock may wrap at 32 bits; the difference does not.
int32_t Elapsed(int32_t now, int32_t since) {
    // With since = INT32_MAX and now = INT32_MIN + 9 this gives 10.
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

TRect MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) {
    return {SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(r), SaturateToInt32(b)};
}

}  // namespace

// The label lists render through glyphs_.Get(), so glyphs_ must be declared before both; members
// initialise in declaration order, whatever this list says. Both lists then take the control's
// alpha.
TKisoCustomListBox::TKisoCustomListBox(TKisoBaseList* owner)
    : TKisoControl(owner),
      glyphs_(owner),
      normal_labels_(glyphs_.Get()),
      hover_labels_(glyphs_.Get()) {
    normal_labels_.Alpha = hover_labels_.Alpha = alpha_;
}

// Gives the scroll and check pictures taken by SetStrip back to the context's cache.
TKisoCustomListBox::~TKisoCustomListBox() {
    TImageContext* context = TImageContext::Of(Owner());
    for (TStrip* strip : {&scroll_, &check_}) {
        if (strip->item && context && context->cache) context->cache->Release(strip->item);
    }
}

// Out-of-range indices, including the -1 that means no hover, give a static empty string, so the
// returned reference stays valid.
const std::string& TKisoCustomListBox::ItemText(int32_t index) const {
    static const std::string none;
    return index >= 0 && index < ItemCount() ? items_[static_cast<size_t>(index)] : none;
}

// The context's tick count narrowed to 32 bits (0 without a context); Elapsed tolerates the wrap.
int32_t TKisoCustomListBox::Now() const {
    const TImageContext* context = TImageContext::Of(Owner());
    return context ? static_cast<int32_t>(context->tick_count) : 0;
}

// --- Text, pictures and layout

void TKisoCustomListBox::SetText(const std::string& text) {
    // Trimmed text equal to the current text returns early, keeping checks and the scroll
    // position. Otherwise items, both label lists and checks_ are rebuilt index-aligned, one entry
    // per line. All checks are cleared, the top index is reset directly, and layout is requested.
    std::string trimmed = TrimBelowSpace(text);
    if (trimmed == text_) return;
    Invalidate();
    normal_labels_.Clear();
    hover_labels_.Clear();
    text_ = std::move(trimmed);
    items_.clear();
    for (std::string_view line : SplitLines(text_)) {
        items_.emplace_back(line);
        normal_labels_.AddLabel().SetText(line);
        hover_labels_.AddLabel().SetText(line);
    }
    checks_.assign(items_.size(), 0);
    top_index_ = 0;
    NeedLayout();
}

void TKisoCustomListBox::NeedLayout() {
    layout_needed_ = true;
    Invalidate();
}

void TKisoCustomListBox::SetTopIndex(int32_t index) {
    // The top index stays in [0, items - rows]: 10 items in 4 rows allow 0 to 6, and when all
    // items fit the only value is 0.
    const int64_t last = std::max<int64_t>(0, int64_t{ItemCount()} - row_count_);
    const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(index, 0, last));
    if (clamped == top_index_) return;
    top_index_ = clamped;
    Invalidate();
}

void TKisoCustomListBox::SetCell(int cell, const std::string& name) {
    // cell is 0 to 8, row-major over the 3 × 3 frame (CellRect takes the column from cell % 3 and
    // the row from cell / 3). An empty name leaves the list empty, so the cell measures 0 and
    // draws nothing.
    cell_names_[static_cast<size_t>(cell)] = name;
    TKisoImageList& list = cells_[static_cast<size_t>(cell)];
    list.Clear();
    TImageContext* context = TImageContext::Of(Owner());
    if (!name.empty()) list.Load(context ? context->cache : nullptr, name, false);
    if (list.Count() > 0) list.SetIndex(0);
    NeedLayout();
}

// The old picture goes back to the cache before the new one is taken. A strip holds its cells side
// by side, so a 70 px scroll picture of 7 cells gives 10 px cells. With no picture both sizes are
// 0, which hides the scroll bar and the check column.
void TKisoCustomListBox::SetStrip(TStrip& strip, const std::string& name, int cells) {
    TImageContext* context = TImageContext::Of(Owner());
    TBrimMan* cache = context ? context->cache : nullptr;
    if (strip.item && cache) cache->Release(strip.item);
    strip.item = nullptr;
    strip.name = name;
    if (!name.empty() && cache) strip.item = cache->Acquire(name, false);
    strip.cell_width = strip.item ? strip.item->Width() / cells : 0;
    strip.cell_height = strip.item ? strip.item->Height() : 0;
    NeedLayout();
}

int32_t TKisoCustomListBox::CellWidth(int cell) const {
    const TKisoImageData* data = cells_[static_cast<size_t>(cell)].GetData(0);
    return data ? data->GetPicture()->Width() : 0;
}

int32_t TKisoCustomListBox::CellHeight(int cell) const {
    const TKisoImageData* data = cells_[static_cast<size_t>(cell)].GetData(0);
    return data ? data->GetPicture()->Height() : 0;
}

bool TKisoCustomListBox::ScrollShown() const {
    return ItemCount() > row_count_ && scroll_.item;
}

void TKisoCustomListBox::Layout() {
    // Labels are measured first, so MaxWidth below is current.
    normal_labels_.MeasureLabels();
    hover_labels_.MeasureLabels();
    normal_labels_.InvalidateAll();
    hover_labels_.InvalidateAll();
    const int64_t left = std::max({CellWidth(0), CellWidth(3), CellWidth(6)});
    const int64_t right = std::max({CellWidth(2), CellWidth(5), CellWidth(8)});
    const int64_t top = std::max({CellHeight(0), CellHeight(1), CellHeight(2)});
    const int64_t bottom = std::max({CellHeight(6), CellHeight(7), CellHeight(8)});
    const int64_t bw = border_width_;
    // Width is the widest label of either look, plus border, frame columns and margins on both
    // sides, plus the scroll column when items outnumber rows, plus the check column.
    const int64_t width = int64_t{std::max(normal_labels_.MaxWidth(), hover_labels_.MaxWidth())} +
                          2 * bw + left + right + 2 * int64_t{margin_x_} +
                          (ItemCount() > row_count_ ? scroll_.cell_width : 0) + check_.cell_width;
    const int64_t rows = std::max(0, std::min(row_count_, ItemCount()));
    const int64_t size = normal_labels_.FontSize;
    // Each row fits its look's outline on both sides, the font size and the shadow; the taller
    // look wins.
    row_height_ =
        SaturateToInt32(std::max(2 * int64_t{normal_labels_.Border} + size + normal_labels_.Shadow,
                                 2 * int64_t{hover_labels_.Border} + size + hover_labels_.Shadow));
    // Three rows of 20 with line space 4, border 1, no frame and margin 2 give 60 + 8 + 2 + 4 =
    // 74. With no rows, one line space is subtracted.
    const int64_t height = rows * row_height_ + (rows - 1) * line_space_ + 2 * bw + top + bottom +
                           2 * int64_t{margin_y_};
    TKisoControl::SetWidth(SaturateToInt32(width));
    TKisoControl::SetHeight(SaturateToInt32(height));
    layout_needed_ = false;
}

void TKisoCustomListBox::LayoutIfNeeded() {
    if (layout_needed_) Layout();
}

void TKisoCustomListBox::StepCells() {
    if (AniPaused()) return;
    const TImageContext* context = TImageContext::Of(Owner());
    const int32_t elapsed = context ? context->frame_elapsed_ms : 0;
    bool changed = false;
    for (TKisoImageList& cell : cells_)
        changed = cell.Step(elapsed) || changed;
    if (changed) Invalidate();
}

bool TKisoCustomListBox::Update() {
    LayoutIfNeeded();
    StepCells();
    return false;
}

// --- Geometry

TKisoCustomListBox::TGeometry TKisoCustomListBox::Geometry() const {
    TGeometry g;
    g.screen = TKisoControl::GetScreenRect();
    const int64_t bw = border_width_;
    // Frame cells sit inside the border; the frame's thickness on each side is the largest of its
    // three cells.
    g.inner =
        MakeRect(g.screen.Left + bw, g.screen.Top + bw, g.screen.Right - bw, g.screen.Bottom - bw);
    g.left = std::max({CellWidth(0), CellWidth(3), CellWidth(6)});
    g.right = std::max({CellWidth(2), CellWidth(5), CellWidth(8)});
    g.top = std::max({CellHeight(0), CellHeight(1), CellHeight(2)});
    g.bottom = std::max({CellHeight(6), CellHeight(7), CellHeight(8)});
    g.scroll = ScrollShown();
    if (!g.scroll) return g;
    // The scroll column stands just inside the right frame column, between the top and bottom
    // frame rows. The up button is at its top and the down button at its bottom, each one cell
    // tall; the thumb comes from ThumbTop, and the tracks fill the gaps.
    const int64_t sw = scroll_.cell_width, ch = scroll_.cell_height;
    const int64_t x = int64_t{g.inner.Right} - g.right - sw;
    const int64_t top = int64_t{g.inner.Top} + g.top, bottom = int64_t{g.inner.Bottom} - g.bottom;
    g.column = MakeRect(x, top, x + sw, bottom);
    g.up = MakeRect(x, top, x + sw, top + ch);
    g.down = MakeRect(x, bottom - ch, x + sw, bottom);
    const int64_t thumb = ThumbTop(g);
    g.thumb = MakeRect(x, thumb, x + sw, thumb + ch);
    g.upper_track = MakeRect(x, top + ch, x + sw, thumb);
    g.lower_track = MakeRect(x, thumb + ch, x + sw, bottom - ch);
    return g;
}

// The thumb's travel is the height between the buttons less its own; with no items to scroll
// through (or no travel) it rests at the top.
int32_t TKisoCustomListBox::ThumbTop(const TGeometry& g) const {
    const int64_t ch = scroll_.cell_height;
    // Held far past any screen, so that the product below stays within 64 bits.
    constexpr int64_t kFar = int64_t{1} << 32;
    // Travel leaves out the border, frame rows and three cells: the two buttons and the thumb.
    // Height 200, border 1, frame rows of 10 and 16 px cells give 130. With 20 items in 5 rows the
    // range is 15, so top index 6 puts the thumb 52 px below the up button.
    const int64_t travel = std::clamp<int64_t>(
        int64_t{Height()} - 2 * int64_t{border_width_} - g.top - g.bottom - 3 * ch, -kFar, kFar);
    const int64_t range = int64_t{ItemCount()} - row_count_;
    const int64_t start = int64_t{g.screen.Top} + border_width_ + g.top + ch;
    return SaturateToInt32(range > 0 ? start + travel * top_index_ / range : start);
}

TRect TKisoCustomListBox::CellRect(const TGeometry& g, int cell) const {
    const int64_t w = CellWidth(cell), h = CellHeight(cell);
    const TRect& in = g.inner;
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Left-column cells end at the inside edge of the frame column and extend by their own width,
    // so a narrow cell hugs the content: inner left 10, column 8 and a 5 px cell give 13 to 18.
    // Right-column cells start at that edge, and middle cells span between.
    switch (cell % 3) {
        case 0:
            x1 = int64_t{in.Left} + g.left;
            x0 = x1 - w;
            break;
        case 1:
            x0 = int64_t{in.Left} + g.left;
            x1 = int64_t{in.Right} - g.right;
            break;
        default:
            x0 = int64_t{in.Right} - g.right;
            x1 = x0 + w;
            break;
    }
    switch (cell / 3) {
        case 0:
            y1 = int64_t{in.Top} + g.top;
            y0 = y1 - h;
            break;
        case 1:
            y0 = int64_t{in.Top} + g.top;
            y1 = int64_t{in.Bottom} - g.bottom;
            break;
        default:
            y0 = int64_t{in.Bottom} - g.bottom;
            // When the inner area is shorter than the top frame row, the bottom cells get no
            // height.
            y1 = int64_t{in.Bottom} - in.Top < g.top ? y0 : y0 + h;
            break;
    }
    if (cell == 4 && g.scroll) x1 -= scroll_.cell_width;
    return MakeRect(x0, y0, x1, y1);
}

// --- Drawing

int32_t TKisoCustomListBox::DrawnRowHeight() {
    // Rows are drawn at the first item's measured label height, taking the taller look;
    // row_height_ serves only while there are no items. This needs one label per item, which
    // SetText keeps.
    if (items_.empty()) return row_height_;
    return std::max(normal_labels_.Label(0).LabelHeight, hover_labels_.Label(0).LabelHeight);
}

void TKisoCustomListBox::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    // Nothing draws at zero alpha or size, or when the control lies outside the clip.
    if (alpha_ <= 0 || Width() <= 0 || Height() <= 0) return;
    const TGeometry g = Geometry();
    if (IsEmpty(Intersect(g.screen, clip))) return;
    const int32_t bw = border_width_;
    // The border needs a non-negative colour and a height of at least its width; the fill likewise
    // skips a negative colour.
    if (bw > 0 && border_color_ >= 0 && g.screen.Bottom - g.screen.Top >= bw)
        FrameByAlpha(surface, g.screen, bw, border_color_, alpha_);
    if (Color() >= 0) FillByAlpha(surface, g.inner, Color(), alpha_);
    DrawCells(surface, g);
    // Any non-zero phase stops after the frame, leaving out the scroll bar and rows.
    if (phase_ != 0) return;
    if (g.scroll) DrawScrollBar(surface, g);
    DrawRows(surface, g);
}

void TKisoCustomListBox::DrawCells(TCustomDIBX& surface, const TGeometry& g) {
    for (int cell = 0; cell < 9; ++cell) {
        const TKisoImageList& list = cells_[static_cast<size_t>(cell)];
        const TKisoImageData* data = list.GetData(list.Index());
        if (!data) continue;
        const TCustomDIBX& picture = *data->GetPicture();
        const TRect r = CellRect(g, cell);
        // Each cell's picture tiles from an anchor set by its alignment within the cell's
        // rectangle.
        const int64_t ax =
            int64_t{r.Left} + AlignedOffset(cell_halign_[static_cast<size_t>(cell)],
                                            int64_t{r.Right} - r.Left, picture.Width());
        const int64_t ay =
            int64_t{r.Top} + AlignedOffset(cell_valign_[static_cast<size_t>(cell)],
                                           int64_t{r.Bottom} - r.Top, picture.Height());
        // Clipped vertically to the inner area, so frame rows stay inside the border when the
        // control is shorter than they are.
        const TRect dest{r.Left, std::max(r.Top, g.inner.Top), r.Right,
                         std::min(r.Bottom, g.inner.Bottom)};
        TileCell(surface, dest, picture, {0, 0, picture.Width(), picture.Height()},
                 data->GetAlphaMap(), ax, ay, false, false, alpha_);
    }
}

void TKisoCustomListBox::DrawStripCell(TCustomDIBX& surface, const TStrip& strip, int cell,
                                       const TRect& dest, int64_t anchor_y) {
    if (!strip.item) return;
    const TBrimItemFrame& frame = strip.item->Frame(0);
    const int32_t w = strip.cell_width;
    // The source is the cell-th slice of the first frame: cell 5 of 10 px cells is x 50 to 60.
    const TRect src{cell * w, 0, (cell + 1) * w, strip.cell_height};
    TileCell(surface, dest, *frame.picture, src, frame.alpha_map.get(), dest.Left, anchor_y, false,
             false, alpha_);
}

void TKisoCustomListBox::DrawScrollBar(TCustomDIBX& surface, const TGeometry& g) {
    // A pressed cell shows only for the part being held, and only while the pointer is still on
    // it, as RepeatPress records.
    const bool button = button_pressed_look_, track = track_pressed_look_;
    DrawStripCell(surface, scroll_, kUpCell + (button && press_state_ == kUpButton), g.up,
                  g.up.Top);
    DrawStripCell(surface, scroll_, kDownCell + (button && press_state_ == kDownButton), g.down,
                  g.down.Top);
    // The lower track continues the upper one's pattern.
    const int64_t anchor = g.upper_track.Top;
    DrawStripCell(surface, scroll_, kTrackCell + (track && press_state_ == kTrackAbove),
                  g.upper_track, anchor);
    DrawStripCell(surface, scroll_, kTrackCell + (track && press_state_ == kTrackBelow),
                  g.lower_track, anchor);
    DrawStripCell(surface, scroll_, kThumbCell, g.thumb, g.thumb.Top);
}

void TKisoCustomListBox::DrawRows(TCustomDIBX& surface, const TGeometry& g) {
    const int64_t check_width = check_.cell_width;
    // Text starts after the left frame column, the margin and the check column; its width stops
    // short of the right frame column, the margin and the scroll column.
    const int64_t x0 = int64_t{margin_x_} + g.left + g.inner.Left + check_width;
    int64_t y = int64_t{margin_y_} + g.top + g.inner.Top;
    const int64_t text_width =
        int64_t{g.inner.Right} - g.right - margin_x_ - x0 - (g.scroll ? scroll_.cell_width : 0);
    const int64_t row_height = DrawnRowHeight();
    // Half the line space, capped by the vertical margin, widens the highlight and the hit area
    // into the gaps between rows.
    const int64_t pad = std::min(line_space_ / 2, margin_y_);
    const int32_t highlight = HighlightColor();
    // The labels draw onto this surface only during the loop; the target is cleared afterwards.
    normal_labels_.Target = hover_labels_.Target = &surface;
    for (int64_t k = 0; k < row_count_; ++k) {
        const int64_t a = int64_t{top_index_} + k;
        if (a < 0 || a >= ItemCount()) break;
        const bool hovered = a == hovered_;
        // A highlight colour of -1 means no highlight. The bar runs from just inside the left
        // frame column across margins, check and text, one pixel in on each side.
        if (hovered && highlight != -1) {
            const int64_t left = int64_t{g.left} + g.inner.Left + 1;
            FillByAlpha(surface,
                        MakeRect(left, y - pad,
                                 left + 2 * int64_t{margin_x_} + text_width + check_width - 2,
                                 y + row_height + pad),
                        highlight, alpha_);
        }
        TKsLabelDIB& label =
            (hovered ? hover_labels_ : normal_labels_).Label(static_cast<size_t>(a));
        const int64_t spare = text_width - label.LabelWidth;
        // Alignment 1 centres and 2 right-aligns: a text width of 100 and a label of 60 put the
        // label 20 or 40 px in.
        const int64_t x = x0 + (alignment_ == 1 ? spare / 2 : alignment_ == 2 ? spare : 0);
        label.DrawLabel(SaturateToInt32(x), SaturateToInt32(y));
        // The check sits left of the text, centred on the row, and uses its hover cell on the
        // hovered row.
        if (checks_[static_cast<size_t>(a)] != 0 && check_.item) {
            const int64_t cy = y + (row_height - check_.cell_height) / 2;
            const TRect r = MakeRect(x0 - check_width, cy, x0, cy + check_.cell_height);
            DrawStripCell(surface, check_, hovered ? 1 : 0, r, r.Top);
        }
        y += row_height + line_space_;
    }
    normal_labels_.Target = hover_labels_.Target = nullptr;
}

// --- Items and the mouse

int32_t TKisoCustomListBox::ItemAt(int32_t x, int32_t y) const {
    const TGeometry g = Geometry();
    const int64_t bw = border_width_, pad = std::min(line_space_ / 2, margin_y_);
    // Hits count only inside the rows' area, widened by the pad above and below, between the frame
    // columns and left of the scroll column.
    const TRect rows = MakeRect(
        int64_t{g.screen.Left} + g.left + bw, int64_t{g.screen.Top} + margin_y_ + g.top + bw - pad,
        int64_t{g.screen.Right} - g.right - bw - (g.scroll ? scroll_.cell_width : 0),
        int64_t{g.screen.Bottom} - (int64_t{margin_y_} + g.bottom + bw - pad));
    if (!Contains(rows, x, y)) return -1;
    // Rows start half a line space above the first row. With start 100, pitch 24 and y 150, (50 /
    // 24) + 1 = 3 rows have begun, so the item is top index + 2.
    const int64_t start = int64_t{g.screen.Top} + bw + g.top + margin_y_ - line_space_ / 2;
    const int64_t pitch = int64_t{row_height_} + line_space_;
    if (y < start) return -1;
    // Without a pitch every row starts above the pointer.
    const int64_t passed = pitch > 0 ? (y - start) / pitch + 1 : int64_t{row_count_} + 1;
    const int64_t item =
        std::min(int64_t{top_index_} + passed - 1, int64_t{top_index_} + row_count_);
    return item >= 0 && item < ItemCount() ? static_cast<int32_t>(item) : -1;
}

void TKisoCustomListBox::SetHovered(int32_t index) {
    if (index == hovered_) return;
    // Leaving every item raises the map-out event with the old item's text and index before
    // hovered_ changes. Moving straight from one item to another raises only map-in. Any change
    // also clears index_.
    if (index < 0) RaiseEvent(PR_ONMAPOUT, {ItemText(hovered_), std::to_string(hovered_)}, true);
    hovered_ = index;
    index_ = -1;
    Invalidate();
    if (index >= 0) RaiseEvent(PR_ONMAPIN, {ItemText(index), std::to_string(index)}, true);
}

void TKisoCustomListBox::Select() {
    // Needs a hovered item in range; the owner's select callback, when set, runs before the select
    // event.
    if (hovered_ < 0 || hovered_ >= ItemCount()) return;
    index_ = hovered_;
    const std::string& text = ItemText(hovered_);
    if (Owner() && Owner()->select) Owner()->select(text, hovered_);
    RaiseEvent(PR_ONSELECT, {text, std::to_string(hovered_)}, true);
}

bool TKisoCustomListBox::PointerIn(const TRect& r) const {
    // Tests the base's last pointer position rather than an event's, so RepeatPress can run
    // between mouse events.
    const TKisoBase* base = const_cast<TKisoCustomListBox*>(this)->GetBase();
    return base && Contains(r, base->mouse_x, base->mouse_y);
}

void TKisoCustomListBox::LButtonDown(int32_t x, int32_t y) {
    // A paused list box handles the press as a plain control would.
    if (paused_) {
        TKisoControl::LButtonDown(x, y);
        return;
    }
    TKisoBase* base = GetBase();
    if (!base) return;
    base->left_pressed = false;
    base->captured |= TKisoBase::kCaptureLeft;
    const TGeometry g = Geometry();
    if (g.scroll && Contains(g.thumb, x, y)) {
        press_state_ = kThumbDrag;
        // drag_offset_ is the pointer's distance from the thumb's centre, so dragging keeps that
        // point under the pointer.
        drag_offset_ = SaturateToInt32(int64_t{y} - g.thumb.Top - scroll_.cell_height / 2);
        return;
    }
    press_state_ = !g.scroll                       ? kItemPress
                   : Contains(g.up, x, y)          ? kUpButton
                   : Contains(g.down, x, y)        ? kDownButton
                   : Contains(g.upper_track, x, y) ? kTrackAbove
                   : Contains(g.lower_track, x, y) ? kTrackBelow
                                                   : kItemPress;
    // A press on an item only records itself; selection waits for the release.
    if (press_state_ == kItemPress) return;
    // A scroll part steps at once: with the clock just reset, elapsed is 0, the countdown reaches
    // 0 and RepeatPress steps. The first repeat then waits kRepeatDelay, replacing the interval
    // RepeatPress added.
    last_tick_ = Now();
    repeat_countdown_ = 0;
    RepeatPress();
    repeat_countdown_ = TKisoBaseList::kRepeatDelay;
}

// A scroll button steps a row, a track a page, at once and then at the keyboard's repeat rate
// while the pointer stays on it.
void TKisoCustomListBox::RepeatPress() {
    const int32_t now = Now();
    // Every call drains the countdown by the time since the last call.
    const int32_t elapsed = Elapsed(now, last_tick_);
    last_tick_ = now;
    const bool on_button = press_state_ == kUpButton || press_state_ == kDownButton;
    const bool on_track = press_state_ == kTrackAbove || press_state_ == kTrackBelow;
    if (!on_button && !on_track) return;
    const TGeometry g = Geometry();
    const TRect& part = press_state_ == kUpButton     ? g.up
                        : press_state_ == kDownButton ? g.down
                        : press_state_ == kTrackAbove ? g.upper_track
                                                      : g.lower_track;
    bool& look = on_button ? button_pressed_look_ : track_pressed_look_;
    // The pressed look follows the pointer on every call, so sliding off the part pauses stepping
    // without ending the press.
    const bool pressed = PointerIn(part);
    if (pressed != look) {
        look = pressed;
        Invalidate();
    }
    repeat_countdown_ -= elapsed;
    if (repeat_countdown_ > 0) return;
    // Each call makes at most one step; a late call leaves the countdown low, so the following
    // calls catch up.
    repeat_countdown_ += TKisoBaseList::kRepeatInterval;
    if (!look) return;
    // Page steps: 20 items, 5 rows, top 12 and a press below the thumb give min(17, 15) = 15;
    // above the thumb, top 3 gives max(-2, 0) = 0.
    const int64_t count = ItemCount(), rows = row_count_, top = top_index_;
    switch (press_state_) {
        case kUpButton:
            if (top > 0) SetTopIndex(top_index_ - 1);
            break;
        case kDownButton:
            if (top + rows < count) SetTopIndex(top_index_ + 1);
            break;
        case kTrackAbove:
            if (top > 0) SetTopIndex(SaturateToInt32(std::max<int64_t>(top - rows, 0)));
            break;
        default:
            if (top + rows < count)
                SetTopIndex(SaturateToInt32(std::min(top + rows, count - rows)));
            break;
    }
}

void TKisoCustomListBox::AfterMouse() {
    // Keeps a held scroll part repeating even when the pointer does not move.
    RepeatPress();
}

void TKisoCustomListBox::MouseMove(int32_t x, int32_t y) {
    // Dragging maps the thumb's centre back to a top index: travel 130, range 15 and the pointer
    // 65 px below the topmost centre give 7.5, rounded by Nearest, and SetTopIndex clamps the
    // result. Travel that is not positive is ignored before it can divide.
    if (press_state_ == kThumbDrag) {
        const TGeometry g = Geometry();
        const int64_t ch = scroll_.cell_height;
        const int64_t travel =
            int64_t{Height()} - 2 * int64_t{border_width_} - g.top - g.bottom - 3 * ch;
        if (travel <= 0) return;
        const int64_t centre = int64_t{g.screen.Top} + border_width_ + g.top + ch + ch / 2;
        const double range = static_cast<double>(int64_t{ItemCount()} - row_count_);
        const int64_t top =
            Nearest(range * static_cast<double>(int64_t{y} - drag_offset_ - centre) /
                    static_cast<double>(travel));
        SetTopIndex(SaturateToInt32(top));
        return;
    }
    // While a scroll part is held, moves neither change the hover nor reach the base control.
    if (press_state_ != kItemPress && press_state_ != kNoPress) return;
    if (!paused_) SetHovered(ItemAt(x, y));
    TKisoControl::MouseMove(x, y);
}

void TKisoCustomListBox::MouseOut() {
    // The hover clears unless the list is paused or ignores all mouse input.
    if (!paused_ && IgnoreMouse() != IM_ALL) SetHovered(-1);
    TKisoControl::MouseOut();
}

void TKisoCustomListBox::LButtonUp(int32_t, int32_t) {
    // Selection needs a press that began on an item and an item hovered at release, which may
    // differ from the pressed one. The press and both pressed looks end either way.
    if (!IsBusy() && press_state_ == kItemPress && hovered_ >= 0) Select();
    press_state_ = kNoPress;
    button_pressed_look_ = track_pressed_look_ = false;
    Invalidate();
}

// --- Keys

void TKisoCustomListBox::ScrollIntoView() {
    // With top 4, 5 rows and hovered 10, the top becomes 6, putting the item on the last row.
    if (hovered_ < top_index_)
        SetTopIndex(hovered_);
    else if (int64_t{hovered_} >= int64_t{top_index_} + row_count_)
        SetTopIndex(SaturateToInt32(int64_t{hovered_} - row_count_ + 1));
}

void TKisoCustomListBox::MoveByKeys() {
    const TKisoBaseList* list = Owner();
    if (!list || items_.empty()) return;
    const int64_t last = ItemCount() - 1, rows = row_count_;
    int64_t h = hovered_;
    // Each held key applies in this order. Up from no hover goes to the last item and stops at 0;
    // down from no hover goes to 0 and stops at the last item.
    if (list->WasKeyRepeated(kUp)) h = h > 0 ? h - 1 : h < 0 ? last : h;
    if (list->WasKeyRepeated(kDown)) h = h < 0 ? 0 : h < last ? h + 1 : h;
    // Page keys move by the row count, clamped: hovered 7 with 5 rows and last 9 pages down to 9.
    if (list->WasKeyRepeated(kPageUp))
        h = h > 0 ? std::max<int64_t>(0, h - rows) : h < 0 ? last : h;
    if (list->WasKeyRepeated(kPageDown)) h = h < 0 ? 0 : std::min(last, h + rows);
    // An unchanged hover raises no events and leaves the scroll alone.
    if (h == hovered_) return;
    SetHovered(static_cast<int32_t>(h));
    ScrollIntoView();
}

void TKisoCustomListBox::KeyRepeat(const TArrayString& keys) {
    MoveByKeys();
    TKisoControl::KeyRepeat(keys);
}

// --- Checks and pausing

bool TKisoCustomListBox::GetItemChecked(int32_t index) const {
    // Indices out of range read as unchecked; SetItemChecked ignores them, as it does an unchanged
    // flag.
    return index >= 0 && index < ItemCount() && checks_[static_cast<size_t>(index)] != 0;
}

void TKisoCustomListBox::SetItemChecked(int32_t index, bool checked) {
    if (index < 0 || index >= ItemCount()) return;
    uint8_t& flag = checks_[static_cast<size_t>(index)];
    if ((flag != 0) == checked) return;
    flag = checked ? 1 : 0;
    Invalidate();
}

// A paused list box gives up the focus it holds; one that resumes while nothing has the focus
// may take it.
void TKisoCustomListBox::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    TKisoBaseList* list = Owner();
    if (!list) return;
    TKisoControl* focused = list->Focused();
    if ((paused && focused && IsAncestorOf(focused)) || (!paused && !focused)) {
        list->ClearFocus();
        list->RequestRefocus();
    }
}

// --- Properties

bool TKisoCustomListBox::GetLabelProp(uint8_t id, TPropValue& value) const {
    // Face, size and smoothing come from the plain labels, because LabelProp writes both lists
    // alike.
    const TKsLabelList& n = normal_labels_;
    const TKsLabelList& h = hover_labels_;
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    switch (id) {
        case PR_FONTNAME:
            value = PropText(n.FontName);
            return true;
        case PR_FONTHEIGHT:
            number(n.FontSize);
            return true;
        case PR_ANTIALIAS:
            value = PropValue(TPropType::Bool, n.Quality != 0);
            return true;
        case PR_FONTSTYLE:
            number(n.Style);
            return true;
        case PR_FONTHOVERSTYLE:
            number(h.Style);
            return true;
        case PR_FONTCOLOR:
            number(n.Color);
            return true;
        case PR_FONTHOVERCOLOR:
            number(h.Color);
            return true;
        case PR_FONTBORDERCOLOR:
            number(n.BorderColor);
            return true;
        case PR_FONTHOVERBORDERCOLOR:
            number(h.BorderColor);
            return true;
        case PR_FONTBORDER:
            number(n.Border);
            return true;
        case PR_FONTHOVERBORDER:
            number(h.Border);
            return true;
        case PR_FONTSHADOW:
            number(n.Shadow);
            return true;
        case PR_FONTHOVERSHADOW:
            number(h.Shadow);
            return true;
        case PR_FONTSHADOWCOLOR:
            number(n.ShadowColor);
            return true;
        case PR_FONTHOVERSHADOWCOLOR:
            number(h.ShadowColor);
            return true;
        default:
            return false;
    }
}

// The face, size and smoothing are the items' in both looks; each style, colour, outline and
// shadow property has a plain and a hover form, each for its own labels.
bool TKisoCustomListBox::LabelProp(uint8_t id, const TPropValue& value) {
    TKsLabelList& n = normal_labels_;
    TKsLabelList& h = hover_labels_;
    bool changed = false;
    auto set = [&changed](auto& field, auto v) {
        if (field == v) return;
        field = v;
        changed = true;
    };
    // Only the low four bits count: 19 stores style 3.
    const auto style = static_cast<uint8_t>(value.i & 15);
    switch (id) {
        case PR_FONTNAME:
            set(n.FontName, value.s);
            set(h.FontName, value.s);
            break;
        case PR_FONTHEIGHT:
            set(n.FontSize, value.i);
            set(h.FontSize, value.i);
            break;
        case PR_ANTIALIAS:
            set(n.Quality, value.i != 0 ? 3 : 0);
            set(h.Quality, value.i != 0 ? 3 : 0);
            break;
        case PR_FONTSTYLE:
            set(n.Style, style);
            break;
        case PR_FONTHOVERSTYLE:
            set(h.Style, style);
            break;
        case PR_FONTCOLOR:
            set(n.Color, value.i);
            break;
        case PR_FONTHOVERCOLOR:
            set(h.Color, value.i);
            break;
        case PR_FONTBORDERCOLOR:
            set(n.BorderColor, value.i);
            break;
        case PR_FONTHOVERBORDERCOLOR:
            set(h.BorderColor, value.i);
            break;
        case PR_FONTBORDER:
            set(n.Border, value.i);
            break;
        case PR_FONTHOVERBORDER:
            set(h.Border, value.i);
            break;
        case PR_FONTSHADOW:
            set(n.Shadow, value.i);
            break;
        case PR_FONTHOVERSHADOW:
            set(h.Shadow, value.i);
            break;
        case PR_FONTSHADOWCOLOR:
            set(n.ShadowColor, value.i);
            break;
        case PR_FONTHOVERSHADOWCOLOR:
            set(h.ShadowColor, value.i);
            break;
        default:
            return false;
    }
    // Any change, colours included, requests layout, which re-measures and redraws every label.
    // Ids that are not label properties return false so the caller goes on.
    if (changed) NeedLayout();
    return true;
}

bool TKisoCustomListBox::GetProp(uint8_t id, TPropValue& value) const {
    if (GetLabelProp(id, value)) return true;
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    // The nine border-source ids read back as empty text.
    if (id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR) {
        value = PropText({});
        return true;
    }
    switch (id) {
        case PR_TEXT:
            value = PropText(text_);
            return true;
        case PR_LINESPACE:
            number(line_space_);
            return true;
        case PR_ALPHA:
            number(alpha_);
            return true;
        case PR_MARGINX:
            number(margin_x_);
            return true;
        case PR_MARGINY:
            number(margin_y_);
            return true;
        case PR_BORDERWIDTH:
            number(border_width_);
            return true;
        case PR_BORDERCOLOR:
            number(border_color_);
            return true;
        case PR_ROWCOUNT:
            number(row_count_);
            return true;
        case PR_BORDERHALIGNT:
        case PR_BORDERHALIGNC:
        case PR_BORDERHALIGNB:
            // Horizontal alignments map to the middle column, cells 1, 4 and 7; vertical ones map
            // to the middle row, cells 3, 4 and 5. The arithmetic needs each group of three ids to
            // be consecutive.
            number(cell_halign_[static_cast<size_t>(1 + 3 * (id - PR_BORDERHALIGNT))]);
            return true;
        case PR_BORDERVALIGNL:
        case PR_BORDERVALIGNC:
        case PR_BORDERVALIGNR:
            number(cell_valign_[static_cast<size_t>(3 + (id - PR_BORDERVALIGNL))]);
            return true;
        case PR_SCROLLSOURCE:
            value = PropText(scroll_.name);
            return true;
        case PR_CHECKSOURCE:
            value = PropText(check_.name);
            return true;
        case PR_TOPINDEX:
            number(top_index_);
            return true;
        case PR_HALIGN:
            number(alignment_);
            return true;
        case PR_INDEX:
            number(index_);
            return true;
        case PR_COUNT:
            // The item count is read-only; SetProp accepts and ignores it.
            value = PropValue(TPropType::ReadOnly, ItemCount());
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_ONSELECT:
            value = PropText(on_select_);
            return true;
        case PR_ONMAPIN:
            value = PropText(on_map_in_);
            return true;
        case PR_ONMAPOUT:
            value = PropText(on_map_out_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoCustomListBox::SetProp(uint8_t id, const TPropValue& value) {
    if (LabelProp(id, value)) return true;
    auto layout = [this](int32_t& field, int32_t v) {
        if (v == field) return;
        field = v;
        NeedLayout();
    };
    if (id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR) {
        // Source ids TL to BR map to cells 0 to 8 and must be consecutive.
        SetCell(id - PR_BORDERSOURCETL, value.s);
        return true;
    }
    switch (id) {
        case PR_TEXT:
            SetText(value.s);
            return true;
        case PR_LINESPACE:
            layout(line_space_, value.i);
            return true;
        case PR_MARGINX:
            layout(margin_x_, value.i);
            return true;
        case PR_MARGINY:
            layout(margin_y_, value.i);
            return true;
        case PR_BORDERWIDTH:
            layout(border_width_, value.i);
            return true;
        case PR_ROWCOUNT:
            layout(row_count_, value.i);
            return true;
        case PR_ALPHA:
            if (value.i == alpha_) return true;
            alpha_ = value.i;
            normal_labels_.Alpha = hover_labels_.Alpha = alpha_;
            Invalidate();
            return true;
        case PR_BORDERCOLOR:
            if (value.i == border_color_) return true;
            border_color_ = value.i;
            Invalidate();
            return true;
        case PR_BORDERHALIGNT:
        case PR_BORDERHALIGNC:
        case PR_BORDERHALIGNB:
            cell_halign_[static_cast<size_t>(1 + 3 * (id - PR_BORDERHALIGNT))] =
                static_cast<uint8_t>(value.i);
            Invalidate();
            return true;
        case PR_BORDERVALIGNL:
        case PR_BORDERVALIGNC:
        case PR_BORDERVALIGNR:
            cell_valign_[static_cast<size_t>(3 + (id - PR_BORDERVALIGNL))] =
                static_cast<uint8_t>(value.i);
            Invalidate();
            return true;
        case PR_SCROLLSOURCE:
            SetStrip(scroll_, value.s, kScrollCells);
            return true;
        case PR_CHECKSOURCE:
            SetStrip(check_, value.s, kCheckCells);
            return true;
        case PR_TOPINDEX:
            SetTopIndex(value.i);
            return true;
        case PR_HALIGN:
            if (static_cast<uint8_t>(value.i) == alignment_) return true;
            alignment_ = static_cast<uint8_t>(value.i);
            Invalidate();
            return true;
        case PR_INDEX:
            index_ = value.i;
            return true;
        case PR_COUNT:
            return true;
        case PR_PAUSED:
            SetPaused(value.i != 0);
            return true;
        case PR_ONSELECT:
            on_select_ = value.s;
            return true;
        case PR_ONMAPIN:
            on_map_in_ = value.s;
            return true;
        case PR_ONMAPOUT:
            on_map_out_ = value.s;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

// --- Save data

void TKisoCustomListBox::SaveToStream(TByteWriter& out) const {
    // The field order must match LoadFromStream exactly. Checks are written one byte per item,
    // with their count implied by the text's items.
    TKisoControl::SaveToStream(out);
    normal_labels_.WriteSettings(out);
    hover_labels_.WriteSettings(out);
    out.WriteString(text_);
    for (int32_t v :
         {line_space_, alpha_, margin_x_, margin_y_, border_width_, border_color_, row_count_})
        out.WriteInt32(v);
    for (size_t cell = 0; cell < 9; ++cell) {
        out.WriteString(cell_names_[cell]);
        out.WriteByte(cell_halign_[cell]);
        out.WriteByte(cell_valign_[cell]);
    }
    out.WriteString(scroll_.name);
    out.WriteString(check_.name);
    out.WriteInt32(top_index_);
    out.WriteByte(alignment_);
    for (uint8_t flag : checks_)
        out.WriteByte(flag);
    out.WriteString(on_select_);
    out.WriteBool(paused_);
    out.WriteInt32(index_);
    out.WriteInt32(phase_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteString(on_map_in_);
    out.WriteString(on_map_out_);
}

void TKisoCustomListBox::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    normal_labels_.ReadSettings(in, version);
    hover_labels_.ReadSettings(in, version);
    // The text goes in first, so checks_ is sized to the items before their bytes are read.
    SetText(in.ReadString());
    for (int32_t* v : {&line_space_, &alpha_, &margin_x_, &margin_y_, &border_width_,
                       &border_color_, &row_count_})
        *v = in.ReadInt32();
    for (int cell = 0; cell < 9; ++cell) {
        SetCell(cell, in.ReadString());
        cell_halign_[static_cast<size_t>(cell)] = in.ReadByte();
        cell_valign_[static_cast<size_t>(cell)] = in.ReadByte();
    }
    SetStrip(scroll_, in.ReadString(), kScrollCells);
    SetStrip(check_, in.ReadString(), kCheckCells);
    const int32_t top = in.ReadInt32();
    // Streams before version 104 hold one more byte here, which is skipped.
    if (version < 104) in.Skip(1);
    alignment_ = in.ReadByte();
    for (uint8_t& flag : checks_)
        flag = in.ReadByte();
    on_select_ = in.ReadString();
    paused_ = in.ReadBool();
    index_ = in.ReadInt32();
    phase_ = in.ReadInt32();
    // Streams up to 130 lack the idle handler, and those up to 133 lack the map events.
    if (version > 130) TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    if (version > 133) {
        on_map_in_ = in.ReadString();
        on_map_out_ = in.ReadString();
    }
    // The top index is applied last, once row count and items are known, because SetText reset it
    // and SetTopIndex clamps it.
    SetTopIndex(top);
    NeedLayout();
}

}  // namespace kiso
