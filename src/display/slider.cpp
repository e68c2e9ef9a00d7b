/*
 * Implements a slider and a scroll bar as controls drawn from three cached picture strips (bar,
 * thumb, buttons), whose cell sizes set the control's size. Property setters and stream loading
 * change the parts or the range, then RecomputeBarSize, Layout and UpdateThumb derive the bar
 * length, the control size and the thumb's pixel position; the rectangles, the drawing and the hit
 * tests all read that position. Mouse input flows through UpdateLooks (hover looks), LButtonDown
 * (choosing a press state), MouseMove (drags) and AfterMouse (timed repeats) until LButtonUp
 * returns to idle. TKisoScrollbar moves its thumb inside the bar and pages by the large change
 * instead of dragging on a bar press.
 */
#include "display/slider.h"

#include <algorithm>

#include "display/baselist.h"
#include "display/controlparts.h"
#include "display/imagecontext.h"
#include "display/images.h"

namespace kiso {
namespace {

constexpr int32_t kLeft = 37;
constexpr int32_t kUp = 38;
constexpr int32_t kRight = 39;
constexpr int32_t kDown = 40;

// Cells per strip; SetPart divides a picture's width by these, so a 90-pixel thumb strip gives
// 30-pixel cells.
constexpr int kBarCells = 2;
constexpr int kThumbCells = 3;
constexpr int kButtonCells = 6;

// Takes a width and height rather than edges, summing in 64 bits and saturating each edge so large
// positions cannot wrap.
TRect MakeRect(int64_t l, int64_t t, int64_t w, int64_t h) {
    return {SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(l + w), SaturateToInt32(t + h)};
}

// Whether the alpha map (when there is one) is solid at the point of cell c of a strip of cells
// w wide, the point given relative to the cell.
bool SolidAt(const TBrimItem* item, int cell, int32_t w, int64_t x, int64_t y) {
    // Frame 0's alpha map decides hits; with no item or no map the whole cell counts as solid.
    const TDIBX* map = item ? item->Frame(0).alpha_map.get() : nullptr;
    if (!map) return true;
    // The x within the whole strip: cell 2 of 30-pixel cells at x = 4 reads map column 64.
    const int64_t mx = int64_t{cell} * w + x;
    if (mx < 0 || y < 0 || mx >= map->Width() || y >= map->Height()) return false;
    return map->GetPixel(static_cast<int>(mx), static_cast<int>(y)) > 127;
}

}  // namespace

TKisoSlider::TKisoSlider(TKisoBaseList* owner) : TKisoControl(owner) {}

TKisoSlider::~TKisoSlider() {
    TImageContext* context = TImageContext::Of(Owner());
    for (TPart* part : {&bar_, &thumb_, &button_}) {
        if (part->item && context && context->cache) context->cache->Release(part->item);
    }
}

// Setting min, max or value stores each unchecked, so value_ may lie outside the range; reads
// clamp it, e.g. value_ 15 with range 0 to 10 reads as 10.
int32_t TKisoSlider::Value() const {
    return ClampToRange(value_, min_, max_);
}

// --- Parts and geometry

void TKisoSlider::SetPart(TPart& part, const std::string& name, int cells) {
    // The old picture is released before a new name is looked up; an empty name or no cache leaves
    // the part without a picture and with zero size.
    TImageContext* context = TImageContext::Of(Owner());
    TBrimMan* cache = context ? context->cache : nullptr;
    if (part.item && cache) cache->Release(part.item);
    part.item = nullptr;
    part.name = name;
    if (!name.empty() && cache) part.item = cache->Acquire(name, false);
    part.width = part.item ? part.item->Width() / cells : 0;
    part.height = part.item ? part.item->Height() : 0;
    RecomputeBarSize();
    Layout();
}

// A positive bar size replaces the bar's length along the orientation.
void TKisoSlider::RecomputeBarSize() {
    // A bar size of 200 on a horizontal slider with a 20-pixel bar cell gives bar_width_ 200, over
    // which DrawBarPart tiles the cell; zero or less keeps the cell's size.
    bar_width_ = bar_.width;
    bar_height_ = bar_.height;
    if (bar_size_ > 0) (Vertical() ? bar_height_ : bar_width_) = bar_size_;
}

int32_t TKisoSlider::Thickness() const {
    return Vertical() ? std::max({bar_width_, thumb_.width, button_.width})
                      : std::max({bar_height_, thumb_.height, button_.height});
}

void TKisoSlider::Layout() {
    if (!bar_.item) {
        SetWidth(0);
        SetHeight(0);
    } else {
        // The slider's length includes the thumb's because the bar is inset by half a thumb at
        // each end so the thumb can centre on either end: bar 100, thumb 10 and two 15-pixel
        // buttons give 140.
        const int64_t length = int64_t{BarLength()} + ThumbLength() + 2 * int64_t{ButtonLength()};
        SetWidth(Vertical() ? Thickness() : SaturateToInt32(length));
        SetHeight(Vertical() ? SaturateToInt32(length) : Thickness());
    }
    UpdateThumb();
}

void TKisoSlider::SetThumbPosition(int32_t position) {
    if (position == thumb_position_) return;
    thumb_position_ = position;
    Invalidate();
}

void TKisoSlider::UpdateThumb() {
    // The range is taken in 64 bits so the widest int32 range does not overflow; an empty or
    // inverted range parks the thumb at 0. UpdateThumb is virtual, so range changes also reach the
    // scroll bar's rule.
    const int64_t range = int64_t{max_} - min_;
    if (range <= 0) return SetThumbPosition(0);
    const double share = static_cast<double>(int64_t{Value()} - min_) / static_cast<double>(range);
    // The position is the value's share of the bar length: range 0 to 50, value 25 and a 100-pixel
    // bar give 50.
    SetThumbPosition(SaturateToInt32(Nearest(share * BarLength())));
}

TRect TKisoSlider::BarRect() const {
    // The bar starts after the first button plus half a thumb and is centred across the control,
    // so the thumb's centre can reach both bar ends.
    const int64_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(x0 + (int64_t{Width()} - bar_width_) / 2,
                        y0 + button_.height + thumb_.height / 2, bar_width_, bar_height_);
    return MakeRect(x0 + button_.width + thumb_.width / 2,
                    y0 + (int64_t{Height()} - bar_height_) / 2, bar_width_, bar_height_);
}

TRect TKisoSlider::ThumbRect() const {
    // The thumb's centre sits at the bar's start plus the position horizontally, and at the bar's
    // bottom minus the position vertically, so position 0 is the left or bottom end.
    const int64_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(x0 + (int64_t{Width()} - thumb_.width) / 2,
                        y0 + button_.height + bar_height_ - thumb_position_, thumb_.width,
                        thumb_.height);
    return MakeRect(x0 + button_.width + thumb_position_,
                    y0 + (int64_t{Height()} - thumb_.height) / 2, thumb_.width, thumb_.height);
}

TRect TKisoSlider::ButtonRect(int button) const {
    const int64_t x0 = GetScreenLeft(), y0 = GetScreenTop();
    if (Vertical())
        return MakeRect(x0 + (int64_t{Width()} - button_.width) / 2,
                        button == 0 ? y0 : y0 + Height() - button_.height, button_.width,
                        button_.height);
    return MakeRect(button == 0 ? x0 : x0 + Width() - button_.width,
                    y0 + (int64_t{Height()} - button_.height) / 2, button_.width, button_.height);
}

// --- Drawing

void TKisoSlider::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    if (Width() == 0 || Height() == 0) return;
    if (IsEmpty(Intersect(TKisoControl::GetScreenRect(), clip))) return;
    DrawParts(surface);
}

void TKisoSlider::DrawBarPart(TCustomDIBX& surface, int cell, int64_t from, int64_t to,
                              int64_t anchor) {
    if (!bar_.item || from >= to) return;
    const TRect bar = BarRect();
    // The span along the bar with the bar's full thickness across, its source being the chosen
    // cell of the strip.
    const TRect dest = Vertical() ? MakeRect(bar.Left, from, bar.Right - bar.Left, to - from)
                                  : MakeRect(from, bar.Top, to - from, bar.Bottom - bar.Top);
    const TBrimItemFrame& frame = bar_.item->Frame(0);
    const TRect src{cell * bar_.width, 0, (cell + 1) * bar_.width, bar_.height};
    // The anchor fixes where the tile pattern starts along the bar, so two spans drawn with the
    // same anchor join without a seam.
    TileCell(surface, dest, *frame.picture, src, frame.alpha_map.get(),
             Vertical() ? bar.Left : anchor, Vertical() ? anchor : bar.Top, false, false, alpha_);
}

void TKisoSlider::DrawThumbAndButtons(TCustomDIBX& surface) {
    auto draw = [&](const TPart& part, int cell, const TRect& at) {
        if (!part.item) return;
        const TBrimItemFrame& frame = part.item->Frame(0);
        const TRect src{cell * part.width, 0, (cell + 1) * part.width, part.height};
        DrawByAlpha(surface, at.Left, at.Top, *frame.picture, src, frame.alpha_map.get(), false,
                    false, alpha_);
    };
    // The thumb is hidden while the range is empty; the second button reads cells 3 to 5 of the
    // six-cell strip, the first cells 0 to 2.
    if (max_ > min_) draw(thumb_, thumb_look_, ThumbRect());
    draw(button_, button_looks_[0], ButtonRect(0));
    draw(button_, button_looks_[1] + 3, ButtonRect(1));
}

// The filled part runs from the bar's fixed end (left, or bottom) to the thumb, the empty part
// on from there, both continuing one tile pattern from that end.
void TKisoSlider::DrawParts(TCustomDIBX& surface) {
    const TRect bar = BarRect();
    // Vertical: filled from the split down to the bottom, empty above, both anchored at the
    // bottom; horizontal mirrors this from the left.
    if (Vertical()) {
        const int64_t split = int64_t{bar.Bottom} - thumb_position_;
        DrawBarPart(surface, 1, split, bar.Bottom, bar.Bottom);
        DrawBarPart(surface, 0, bar.Top, split, bar.Bottom);
    } else {
        const int64_t split = int64_t{bar.Left} + thumb_position_;
        DrawBarPart(surface, 1, bar.Left, split, bar.Left);
        DrawBarPart(surface, 0, split, bar.Right, bar.Left);
    }
    DrawThumbAndButtons(surface);
}

// --- Hit parts and looks

bool TKisoSlider::OnThumb(int32_t x, int32_t y) const {
    const TRect r = ThumbRect();
    // Inside the rectangle, the capture mask decides whether transparent pixels of the current
    // thumb look still count as hits; buttons always test their mask.
    if (!Contains(r, x, y)) return false;
    return !capture_mask_ ||
           SolidAt(thumb_.item, thumb_look_, thumb_.width, int64_t{x} - r.Left, int64_t{y} - r.Top);
}

bool TKisoSlider::OnButton(int button, int32_t x, int32_t y) const {
    const TRect r = ButtonRect(button);
    return Contains(r, x, y) &&
           SolidAt(button_.item, button_looks_[static_cast<size_t>(button)] + 3 * button,
                   button_.width, int64_t{x} - r.Left, int64_t{y} - r.Top);
}

bool TKisoSlider::OnBar(int32_t x, int32_t y) const {
    const TRect r = BarRect();
    if (!Contains(r, x, y) || bar_.width <= 0 || bar_.height <= 0) return false;
    // The offset is folded by the cell size because the bar is a tiled cell 0; the zero-size check
    // above keeps the modulo from dividing by zero.
    return SolidAt(bar_.item, 0, bar_.width, (int64_t{x} - r.Left) % bar_.width,
                   (int64_t{y} - r.Top) % bar_.height);
}

void TKisoSlider::SetLook(int32_t& look, int32_t value) {
    if (value == look) return;
    look = value;
    Invalidate();
}

void TKisoSlider::SetTrackPressedLook(bool look) {
    if (look == track_pressed_look_) return;
    track_pressed_look_ = look;
    Invalidate();
}

void TKisoSlider::UpdateLooks(int32_t x, int32_t y) {
    // Looks react only with a nonempty range, mouse input not fully ignored and the control not
    // paused; look 1 is the hover look that LButtonDown reads.
    const bool live = max_ > min_ && IgnoreMouse() != IM_ALL && !paused_;
    SetLook(thumb_look_, live && OnThumb(x, y) ? 1 : 0);
    for (int i = 0; i < 2; ++i)
        SetLook(button_looks_[static_cast<size_t>(i)], live && OnButton(i, x, y) ? 1 : 0);
}

// --- Values

void TKisoSlider::SetValueByUser(int32_t value) {
    // Compares against the clamped value and stores the given one unchecked, so callers clamp
    // first; the script gets the new value as decimal text.
    if (value == Value()) return;
    value_ = value;
    UpdateThumb();
    RaiseEvent(PR_ONNOTIFY, {std::to_string(value)});
}

void TKisoSlider::ChangeValueBy(int64_t delta) {
    // Sum in 64 bits, saturate, then clamp: value 3 with delta -5 and min 0 gives 0.
    SetValueByUser(ClampToRange(SaturateToInt32(int64_t{Value()} + delta), min_, max_));
}

int32_t TKisoSlider::ButtonDirection(int button) const {
    // Button 0 lowers and button 1 raises unless reversed; a vertical slider's upper button 0
    // gives +1.
    const int32_t first = IsReversedButtons() ? 1 : -1;
    return button == 0 ? first : -first;
}

// The drag offset makes the pointer's first position keep the value; a vertical slider counts
// upwards from its bottom.
bool TKisoSlider::DragValue(int32_t x, int32_t y, int64_t& value) const {
    const int64_t length = BarLength();
    // A zero bar length would divide by zero below, so no value is given.
    if (length <= 0) return false;
    const TRect bar = BarRect();
    // Vertical distance counts up from the bar's bottom pixel row, horizontal from its left edge,
    // less the drag offset in both; range 0 to 100 on a 200-pixel bar at x 50 gives 50 for x 150
    // with no offset. Callers clamp the result.
    const int64_t distance = Vertical()
                                 ? int64_t{bar.Bottom - bar.Top} + bar.Top + drag_offset_ - y - 1
                                 : int64_t{x} - bar.Left - drag_offset_;
    const double per_pixel =
        static_cast<double>(int64_t{max_} - min_) / static_cast<double>(length);
    value = min_ + Nearest(per_pixel * static_cast<double>(distance));
    return true;
}

void TKisoSlider::CaptureLeft() {
    if (TKisoBase* base = GetBase()) {
        base->captured |= TKisoBase::kCaptureLeft;
        base->left_pressed = false;
    }
}

// The thumb jumps under the pointer and is dragged from there.
void TKisoSlider::PressBar(int32_t x, int32_t y) {
    RaiseEvent(PR_ONHOLD);
    SetLook(thumb_look_, 2);
    press_state_ = kDragging;
    // Offset 0 makes the thumb's centre jump under the pointer, and the dragging state lets
    // MouseMove carry on from there.
    drag_offset_ = 0;
    CaptureLeft();
    int64_t value = 0;
    if (DragValue(x, y, value)) SetValueByUser(ClampToRange(SaturateToInt32(value), min_, max_));
}

// --- Mouse and keys

void TKisoSlider::LButtonDown(int32_t x, int32_t y) {
    TKisoControl::LButtonDown(x, y);
    // A press is ignored while paused, while another press is held or when the range is empty; the
    // base handler still runs first.
    if (paused_ || press_state_ != kIdle || max_ <= min_) return;
    if (IgnoreMouse() != IM_NONE && IgnoreMouse() != IM_RCLICK) return;
    // Hover look 1, set by UpdateLooks on earlier moves, marks the pointer as on the thumb; the
    // thumb is tried before the buttons, and they before the bar.
    if (thumb_look_ == 1) {
        RaiseEvent(PR_ONHOLD);
        CaptureLeft();
        const TRect thumb = ThumbRect();
        const int64_t start = Vertical() ? thumb.Top : thumb.Left;
        // The offset is the pointer's distance from the thumb's centre for a slider, whose
        // position marks that centre, and from its leading edge for a scroll bar, so the first
        // drag step keeps the value.
        drag_offset_ = SaturateToInt32(int64_t{Along(x, y)} - start -
                                       (Kind() == LT_SLIDER ? ThumbLength() / 2 : 0));
        SetLook(thumb_look_, 2);
        press_state_ = kDragging;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (button_looks_[static_cast<size_t>(i)] != 1) continue;
        // One step at once, then repeats from AfterMouse once the initial delay has run out.
        ChangeValueBy(int64_t{ButtonDirection(i)} * small_change_);
        CaptureLeft();
        SetLook(button_looks_[static_cast<size_t>(i)], 2);
        repeat_countdown_ = TKisoBaseList::kRepeatDelay;
        press_state_ = i == 0 ? kFirstButton : kSecondButton;
        return;
    }
    if (OnBar(x, y)) PressBar(x, y);
}

void TKisoSlider::PointerPosition(int32_t& x, int32_t& y) {
    const TKisoBase* base = GetBase();
    x = base ? base->mouse_x : 0;
    y = base ? base->mouse_y : 0;
}

void TKisoSlider::RepeatButton(int button) {
    int32_t x = 0, y = 0;
    PointerPosition(x, y);
    int32_t& look = button_looks_[static_cast<size_t>(button)];
    // The button looks pressed and steps only while the pointer is still on it; moving off pauses
    // the repeat without ending the press.
    SetLook(look, OnButton(button, x, y) ? 2 : 0);
    if (look == 2) ChangeValueBy(int64_t{ButtonDirection(button)} * small_change_);
}

// Paging goes on while the pointer stays on the bar on the side of the thumb it started.
void TKisoSlider::RepeatPaging() {
    int32_t x = 0, y = 0;
    PointerPosition(x, y);
    // The pressed track look is cleared each tick and set again only when a page happened, so it
    // shows only while paging.
    SetTrackPressedLook(false);
    const TRect thumb = ThumbRect();
    const int32_t at = Along(x, y);
    const bool before = press_state_ == kTrackBefore;
    // Paging towards the start stops once the pointer is no longer before the thumb's leading
    // edge, paging towards the end once it is not past the trailing edge.
    const bool paging = before ? at < (Vertical() ? thumb.Top : thumb.Left)
                               : at >= (Vertical() ? thumb.Bottom : thumb.Right);
    if (!OnBar(x, y) || !paging) return;
    ChangeValueBy(before ? -int64_t{LargeChange()} : int64_t{LargeChange()});
    SetTrackPressedLook(true);
}

void TKisoSlider::AfterMouse() {
    if (press_state_ < kFirstButton) return;
    const TImageContext* context = TImageContext::Of(Owner());
    repeat_countdown_ -= context ? context->frame_elapsed_ms : 0;
    if (repeat_countdown_ > 0) return;
    // Adding the interval to the overshoot rather than resetting keeps the cadence even when
    // frames run long.
    repeat_countdown_ += TKisoBaseList::kRepeatInterval;
    if (press_state_ == kFirstButton || press_state_ == kSecondButton)
        RepeatButton(press_state_ == kFirstButton ? 0 : 1);
    else
        RepeatPaging();
}

void TKisoSlider::LButtonUp(int32_t x, int32_t y) {
    TKisoControl::LButtonUp(x, y);
    if (press_state_ == kIdle) return;
    // Only a drag raises the release event; the looks are refreshed for the release point and the
    // track look cleared.
    const bool dragged = press_state_ == kDragging;
    press_state_ = kIdle;
    if (dragged) RaiseEvent(PR_ONRELEASE);
    UpdateLooks(x, y);
    SetTrackPressedLook(false);
}

void TKisoSlider::MouseMove(int32_t x, int32_t y) {
    if (press_state_ == kIdle) {
        UpdateLooks(x, y);
    } else if (press_state_ == kDragging) {
        int64_t value = 0;
        if (DragValue(x, y, value))
            SetValueByUser(ClampToRange(SaturateToInt32(value), min_, max_));
    }
    TKisoControl::MouseMove(x, y);
}

void TKisoSlider::MouseOut() {
    // Looks stay as they are while a press is held, so leaving the control does not drop a pressed
    // look.
    if (press_state_ == kIdle) {
        SetLook(thumb_look_, 0);
        for (int32_t& look : button_looks_)
            SetLook(look, 0);
    }
    TKisoControl::MouseOut();
}

// Right raises a horizontal value; up raises a vertical slider's, down a vertical scroll bar's.
void TKisoSlider::KeyRepeat(const TArrayString& keys) {
    if (const TKisoBaseList* list = Owner()) {
        // IsReversedButtons picks the key pair, so the raising arrow is the one on the side of the
        // raising button; both keys may act in one call.
        const int32_t raise = !Vertical() ? kRight : IsReversedButtons() ? kUp : kDown;
        const int32_t lower = !Vertical() ? kLeft : IsReversedButtons() ? kDown : kUp;
        if (list->WasKeyRepeated(raise)) ChangeValueBy(small_change_);
        if (list->WasKeyRepeated(lower)) ChangeValueBy(-int64_t{small_change_});
    }
    TKisoControl::KeyRepeat(keys);
}

// --- Properties

bool TKisoSlider::GetProp(uint8_t id, TPropValue& value) const {
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    switch (id) {
        case PR_SOURCE:
            value = PropText(bar_.name);
            return true;
        case PR_THUMBSOURCE:
            value = PropText(thumb_.name);
            return true;
        case PR_BUTTONSOURCE:
            value = PropText(button_.name);
            return true;
        case PR_MIN:
            number(min_);
            return true;
        case PR_MAX:
            number(max_);
            return true;
        case PR_VALUE:
            number(Value());
            return true;
        case PR_ALPHA:
            number(alpha_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_ORIENTATION:
            number(orientation_);
            return true;
        case PR_SMALLCHANGE:
            number(small_change_);
            return true;
        case PR_CAPTUREMASK:
            value = PropValue(TPropType::Bool, capture_mask_);
            return true;
        case PR_BARSIZE:
            number(bar_size_);
            return true;
        case PR_ONNOTIFY:
            value = PropText(on_notify_);
            return true;
        case PR_ONHOLD:
            value = PropText(on_hold_);
            return true;
        case PR_ONRELEASE:
            value = PropText(on_release_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoSlider::SetProp(uint8_t id, const TPropValue& value) {
    // Min, max and value are stored unchecked and only move the thumb; this path raises no
    // PR_ONNOTIFY, which only SetValueByUser does.
    auto range = [this](int32_t& field, int32_t v) {
        if (v == field) return;
        field = v;
        UpdateThumb();
    };
    switch (id) {
        case PR_SOURCE:
            SetPart(bar_, value.s, kBarCells);
            return true;
        case PR_THUMBSOURCE:
            SetPart(thumb_, value.s, kThumbCells);
            return true;
        case PR_BUTTONSOURCE:
            SetPart(button_, value.s, kButtonCells);
            return true;
        case PR_MIN:
            range(min_, value.i);
            return true;
        case PR_MAX:
            range(max_, value.i);
            return true;
        case PR_VALUE:
            range(value_, value.i);
            return true;
        case PR_ALPHA:
            if (value.i == alpha_) return true;
            alpha_ = value.i;
            Invalidate();
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        case PR_ORIENTATION:
            // Orientation decides which axis the bar size replaces, so it and the bar size both
            // redo the sizes and the layout.
            orientation_ = static_cast<uint8_t>(value.i);
            RecomputeBarSize();
            Layout();
            return true;
        case PR_BARSIZE:
            bar_size_ = value.i;
            RecomputeBarSize();
            Layout();
            return true;
        case PR_SMALLCHANGE:
            small_change_ = value.i;
            return true;
        case PR_CAPTUREMASK:
            capture_mask_ = value.i != 0;
            return true;
        case PR_ONNOTIFY:
            on_notify_ = value.s;
            return true;
        case PR_ONHOLD:
            on_hold_ = value.s;
            return true;
        case PR_ONRELEASE:
            on_release_ = value.s;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoSlider::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    for (const TPart* part : {&bar_, &thumb_, &button_})
        out.WriteString(part->name);
    for (int32_t v : {min_, max_, value_, small_change_, alpha_})
        out.WriteInt32(v);
    out.WriteBool(paused_);
    out.WriteByte(orientation_);
    for (const std::string* s : {&on_notify_, &on_hold_, &on_release_})
        out.WriteString(*s);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(capture_mask_);
    out.WriteInt32(bar_size_);
}

void TKisoSlider::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    // Parts load first and lay out with the previous range; the final RecomputeBarSize and Layout
    // redo it once everything is read.
    SetPart(bar_, in.ReadString(), kBarCells);
    SetPart(thumb_, in.ReadString(), kThumbCells);
    SetPart(button_, in.ReadString(), kButtonCells);
    for (int32_t* v : {&min_, &max_, &value_, &small_change_, &alpha_})
        *v = in.ReadInt32();
    paused_ = in.ReadBool();
    orientation_ = in.ReadByte();
    for (std::string* s : {&on_notify_, &on_hold_, &on_release_})
        *s = in.ReadString();
    TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    // Streams of version 118 or older lack the capture mask, and those of 127 or older the bar
    // size; those fields keep their current values.
    if (version > 118) capture_mask_ = in.ReadBool();
    if (version > 127) bar_size_ = in.ReadInt32();
    RecomputeBarSize();
    Layout();
}

// --- TKisoScrollbar

void TKisoScrollbar::Layout() {
    // The total has no thumb length because the scroll bar's thumb moves inside its bar: bar 120
    // and two 15-pixel buttons give 150.
    if (!Bar().item) {
        SetWidth(0);
        SetHeight(0);
    } else {
        const int64_t length = int64_t{BarLength()} + 2 * int64_t{ButtonLength()};
        SetWidth(Vertical() ? Thickness() : SaturateToInt32(length));
        SetHeight(Vertical() ? SaturateToInt32(length) : Thickness());
    }
    UpdateThumb();
}

// The thumb travels the bar less its own length; without room it rests at the start.
void TKisoScrollbar::UpdateThumb() {
    // Range 0 to 100, value 25, bar 120 and thumb 20 give travel 100 and position 25.
    const int64_t range = int64_t{Max()} - Min();
    const int64_t travel = int64_t{BarLength()} - ThumbLength();
    if (range <= 0 || travel <= 0) return SetThumbPosition(0);
    const double share = static_cast<double>(int64_t{Value()} - Min()) / static_cast<double>(range);
    SetThumbPosition(SaturateToInt32(Nearest(share * static_cast<double>(travel))));
}

TRect TKisoScrollbar::BarRect() const {
    // Keeps the slider bar's size and cross-axis place but starts it right after the first button,
    // with no half-thumb inset.
    const TRect slider_bar = TKisoSlider::BarRect();
    const int32_t w = slider_bar.Right - slider_bar.Left, h = slider_bar.Bottom - slider_bar.Top;
    if (Vertical()) {
        const int64_t top = int64_t{GetScreenTop()} + ButtonLength();
        return MakeRect(slider_bar.Left, top, w, h);
    }
    const int64_t left = int64_t{GetScreenLeft()} + ButtonLength();
    return MakeRect(left, slider_bar.Top, w, h);
}

TRect TKisoScrollbar::ThumbRect() const {
    // The thumb keeps the slider's size and cross-axis place; its leading edge sits at the bar
    // start plus the position, so a vertical scroll bar grows downwards.
    const TRect bar = BarRect();
    const TRect slider_thumb = TKisoSlider::ThumbRect();
    const int32_t w = slider_thumb.Right - slider_thumb.Left;
    const int32_t h = slider_thumb.Bottom - slider_thumb.Top;
    if (Vertical()) return MakeRect(slider_thumb.Left, int64_t{bar.Top} + ThumbPosition(), w, h);
    return MakeRect(int64_t{bar.Left} + ThumbPosition(), slider_thumb.Top, w, h);
}

// The track splits at the thumb's centre; the part on the side being paged looks pressed.
void TKisoScrollbar::DrawParts(TCustomDIBX& surface) {
    const TRect bar = BarRect();
    const int64_t start = Vertical() ? bar.Top : bar.Left;
    const int64_t end = Vertical() ? bar.Bottom : bar.Right;
    // Both halves are anchored at the bar's start, so the tiling runs on unbroken through the
    // split.
    const int64_t centre = start + ThumbPosition() + ThumbLength() / 2;
    const bool pressed = TrackPressedLook();
    DrawBarPart(surface, pressed && PressState() == kTrackBefore ? 1 : 0, start, centre, start);
    DrawBarPart(surface, pressed && PressState() == kTrackAfter ? 1 : 0, centre, end, start);
    DrawThumbAndButtons(surface);
}

bool TKisoScrollbar::DragValue(int32_t x, int32_t y, int64_t& value) const {
    const int64_t travel = int64_t{BarLength()} - ThumbLength();
    if (travel <= 0) return false;
    const TRect bar = BarRect();
    const int64_t distance =
        int64_t{Along(x, y)} - (Vertical() ? bar.Top : bar.Left) - DragOffset();
    const double per_pixel =
        static_cast<double>(int64_t{Max()} - Min()) / static_cast<double>(travel);
    value = Min() + Nearest(per_pixel * static_cast<double>(distance));
    return true;
}

// A press beside the thumb pages towards the pointer at once and then while it is held.
void TKisoScrollbar::PressBar(int32_t x, int32_t y) {
    SetRepeatCountdown(TKisoBaseList::kRepeatDelay);
    const TRect thumb = ThumbRect();
    const bool after = Along(x, y) > (Vertical() ? thumb.Top : thumb.Left);
    SetPressState(after ? kTrackAfter : kTrackBefore);
    ChangeValueBy(after ? int64_t{large_change_} : -int64_t{large_change_});
    SetTrackPressedLook(true);
    CaptureLeft();
}

bool TKisoScrollbar::GetProp(uint8_t id, TPropValue& value) const {
    if (id != PR_LARGECHANGE) return TKisoSlider::GetProp(id, value);
    value = PropValue(TPropType::Int, large_change_);
    return true;
}

bool TKisoScrollbar::SetProp(uint8_t id, const TPropValue& value) {
    if (id != PR_LARGECHANGE) return TKisoSlider::SetProp(id, value);
    large_change_ = value.i;
    return true;
}

void TKisoScrollbar::SaveToStream(TByteWriter& out) const {
    TKisoSlider::SaveToStream(out);
    out.WriteInt32(large_change_);
}

void TKisoScrollbar::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoSlider::LoadFromStream(in, version);
    // The large change follows all slider fields and is read back with no version check.
    large_change_ = in.ReadInt32();
}

}  // namespace kiso
