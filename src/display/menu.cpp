/*
 * Drives a list box through opening and closing. SetPlayState turns a requested state into an
 * animation phase, and Update, called each frame, advances that phase, sizes the control between
 * zero and full_height_ over delay_ ms, and queues the opening and closing handlers through the
 * owner's event list. A choice made with PR_AUTOSCRAP, or a right click or Escape with
 * PR_RCLICKSCRAP, leads into a closing phase and sets busy_, which then blocks further choices.
 * Update returns true only in the final waiting phase, once no closing event for this handle is
 * left in the owner's queue.
 */
#include "display/menu.h"

#include "display/baselist.h"

namespace kiso {
namespace {

// Key codes that KeyRepeat checks through the owner's WasKeyPushed: Enter and Space choose, and
// Escape closes.
constexpr int32_t kEnter = 13;
constexpr int32_t kSpace = 32;
constexpr int32_t kEscape = 27;

}  // namespace

// Nothing is queued without an owner, a nonzero handle or a handler text for id; the event carries
// id so the kCloseWait phase can ask whether it is still pending.
void TKisoMenu::Queue(uint8_t id) {
    TKisoBaseList* list = Owner();
    const std::string handler = Handler(id);
    if (list && Handle() != 0 && !handler.empty()) list->Events().Add(Handle(), handler, {}, id);
}

// Only a visible, unpaused control that handles keys takes the focus.
void TKisoMenu::TakeFocusIfAble() {
    TKisoBaseList* list = Owner();
    if (list && Visible() && !IsPaused() && HandleKey()) list->SetFocus(this);
}

// Acts only when this menu holds the focus; the owner then picks the next holder.
void TKisoMenu::GiveUpFocus() {
    TKisoBaseList* list = Owner();
    if (list && list->Focused() == this) list->RequestRefocus();
}

// Opening and closing with animation map to the states they end in; only a state other than the
// one stored starts anything.
void TKisoMenu::SetPlayState(int32_t state) {
    // For example, with kClosed stored, a request for kClosing maps to kClosed and returns at
    // once; the state stored is the unmapped one.
    const int32_t mapped = state == kOpening ? kOpen : state == kClosing ? kClosed : state;
    if (mapped == play_state_) return;
    play_state_ = static_cast<uint8_t>(state);
    switch (state) {
        case kOpen:
            // Opening without animation lays out, records the full height and queues both opening
            // events together.
            Layout();
            // The height a later closing shrinks from.
            full_height_ = Height();
            SetPhase(kStill);
            TakeFocusIfAble();
            Queue(PR_ONOPENING);
            Queue(PR_ONOPENED);
            break;
        case kOpening:
            SetPhase(kOpenStart);
            TakeFocusIfAble();
            break;
        case kClosed:
            // Closing without animation drops to zero height and queues both closing events in
            // order.
            TKisoControl::SetHeight(0);
            SetPhase(kStill);
            GiveUpFocus();
            Queue(PR_ONCLOSING);
            Queue(PR_ONCLOSED);
            break;
        case kClosing:
            SetPhase(kCloseStart);
            GiveUpFocus();
            break;
        default:
            break;
    }
}

// The height is linear in time and computed in 64 bits: with full_height_ 200 and delay_ 400, ms
// 100 gives 50 when growing and 150 when shrinking. Update calls this only with 0 <= ms < delay_,
// so delay_ is never zero here.
int32_t TKisoMenu::AnimatedHeight(int64_t ms, bool growing) const {
    const int64_t part = ms * full_height_ / delay_;
    return SaturateToInt32(growing ? part : full_height_ - part);
}

// StepCells runs on every frame. The elapsed time is the 32-bit difference read as signed: with
// start_tick_ at 0xFFFFFFF0 and Now() at 0x10 it is 32, and a negative value ends a running
// animation.
bool TKisoMenu::Update() {
    StepCells();
    // The clock may wrap at 32 bits; the difference does not.
    const int64_t since =
        static_cast<int32_t>(static_cast<uint32_t>(Now()) - static_cast<uint32_t>(start_tick_));
    switch (Phase()) {
        case kStill:
            LayoutIfNeeded();
            break;
        case kCloseNext:
            LayoutIfNeeded();
            SetPlayState(kClosing);
            break;
        // The layout sets the full height before the height drops to zero; the clock starts one
        // update later, in kOpenClock.
        case kOpenStart:
            Layout();
            Queue(PR_ONOPENING);
            full_height_ = Height();
            TKisoControl::SetHeight(0);
            SetPhase(kOpenClock);
            break;
        case kOpenClock:
            start_tick_ = Now();
            SetPhase(kOpenGrow);
            break;
        // Once delay_ ms have passed, or at once when delay_ is zero or negative, the height snaps
        // to full_height_.
        case kOpenGrow:
            if (since >= 0 && since < delay_) {
                TKisoControl::SetHeight(AnimatedHeight(since, true));
            } else {
                TKisoControl::SetHeight(full_height_);
                SetPhase(kStill);
                Queue(PR_ONOPENED);
            }
            break;
        case kCloseStart:
            busy_ = true;
            start_tick_ = Now();
            SetPhase(kCloseShrink);
            Queue(PR_ONCLOSING);
            break;
        // When time runs out the height keeps its last animated value, PR_ONCLOSED is queued and
        // the menu waits.
        case kCloseShrink:
            busy_ = true;
            if (since >= 0 && since < delay_) {
                TKisoControl::SetHeight(AnimatedHeight(since, false));
            } else {
                Queue(PR_ONCLOSED);
                SetPhase(kCloseWait);
            }
            break;
        case kCloseAtOnce:
            busy_ = true;
            Queue(PR_ONCLOSING);
            Queue(PR_ONCLOSED);
            SetPhase(kCloseAtOnceDone);
            break;
        // One update passes between queuing the closing events and waiting on them.
        case kCloseAtOnceDone:
            SetPhase(kCloseWait);
            break;
        // True when there is no owner or when neither closing event for this handle is still
        // queued.
        case kCloseWait: {
            const TKisoBaseList* list = Owner();
            return !list || (!list->Events().Has(Handle(), PR_ONCLOSING) &&
                             !list->Events().Has(Handle(), PR_ONCLOSED));
        }
        default:
            break;
    }
    return false;
}

// PR_AUTOSCRAP closes without animation after the list box's own selection; busy_ then stops
// Enter, Space and ConsumeRightClick.
void TKisoMenu::Select() {
    TKisoCustomListBox::Select();
    if (!auto_scrap_) return;
    busy_ = true;
    SetPhase(kCloseAtOnce);
}

// A right click cancels: nothing is chosen.
bool TKisoMenu::ConsumeRightClick() {
    // Refused while busy or while mouse input is ignored beyond left clicks; otherwise the select
    // callback gets an empty name and -1, and the next Update starts the animated close.
    if (busy_ || (IgnoreMouse() != IM_NONE && IgnoreMouse() != IM_LCLICK)) return false;
    if (Owner()->select) Owner()->select("", -1);
    busy_ = true;
    SetPhase(kCloseNext);
    return true;
}

void TKisoMenu::RButtonDown(int32_t x, int32_t y) {
    TKisoBase* base = GetBase();
    // Falls back to the list box when paused, without PR_RCLICKSCRAP or without a base.
    if (Paused() || !rclick_scrap_ || !base) {
        TKisoCustomListBox::RButtonDown(x, y);
        return;
    }
    if (Owner()->select) Owner()->select("", -1);
    SetPlayState(kClosing);
    base->right_pressed = false;
}

void TKisoMenu::KeyRepeat(const TArrayString& keys) {
    // Escape is checked only when Enter or Space did not select, and unlike a right click it does
    // not call the select callback.
    if (play_state_ == kClosed || play_state_ == kClosing) return;
    const TKisoBaseList* list = Owner();
    if (list) {
        if ((list->WasKeyPushed(kEnter) || list->WasKeyPushed(kSpace)) && Hovered() >= 0 && !busy_)
            Select();
        else if (rclick_scrap_ && list->WasKeyPushed(kEscape))
            SetPhase(kCloseNext);
    }
    TKisoCustomListBox::KeyRepeat(keys);
}

bool TKisoMenu::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_DELAY:
            value = PropValue(TPropType::Int, delay_);
            return true;
        case PR_HOVERCOLOR:
            value = PropValue(TPropType::Int, highlight_color_);
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Bool, auto_scrap_);
            return true;
        case PR_RCLICKSCRAP:
            value = PropValue(TPropType::Bool, rclick_scrap_);
            return true;
        case PR_ONOPENING:
            value = PropText(on_opening_);
            return true;
        case PR_ONOPENED:
            value = PropText(on_opened_);
            return true;
        case PR_ONCLOSING:
            value = PropText(on_closing_);
            return true;
        case PR_ONCLOSED:
            value = PropText(on_closed_);
            return true;
        // Height() is a passing value during animation, so the height the animation runs to or
        // from is reported instead.
        case PR_ORIGHEIGHT: {
            const bool animating = play_state_ == kOpening || play_state_ == kClosing;
            value = PropValue(TPropType::Int, animating ? full_height_ : Height());
            return true;
        }
        default:
            return TKisoCustomListBox::GetProp(id, value);
    }
}

bool TKisoMenu::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_DELAY:
            delay_ = value.i;
            return true;
        case PR_HOVERCOLOR:
            // Repaints only on an actual change.
            if (value.i != highlight_color_) {
                highlight_color_ = value.i;
                Invalidate();
            }
            return true;
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_RCLICKSCRAP:
            rclick_scrap_ = value.i != 0;
            return true;
        case PR_ONOPENING:
            on_opening_ = value.s;
            return true;
        case PR_ONOPENED:
            on_opened_ = value.s;
            return true;
        case PR_ONCLOSING:
            on_closing_ = value.s;
            return true;
        case PR_ONCLOSED:
            on_closed_ = value.s;
            return true;
        // Read-only: accepted and ignored.
        case PR_ORIGHEIGHT:
            return true;
        default:
            return TKisoCustomListBox::SetProp(id, value);
    }
}

// LoadFromStream must read these fields in this same order.
void TKisoMenu::SaveToStream(TByteWriter& out) const {
    TKisoCustomListBox::SaveToStream(out);
    out.WriteInt32(delay_);
    out.WriteInt32(highlight_color_);
    out.WriteBool(auto_scrap_);
    out.WriteBool(rclick_scrap_);
    out.WriteByte(play_state_);
    for (const std::string* s : {&on_opening_, &on_opened_, &on_closing_, &on_closed_})
        out.WriteString(*s);
}

void TKisoMenu::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoCustomListBox::LoadFromStream(in, version);
    delay_ = in.ReadInt32();
    highlight_color_ = in.ReadInt32();
    auto_scrap_ = in.ReadBool();
    rclick_scrap_ = in.ReadBool();
    play_state_ = in.ReadByte();
    for (std::string* s : {&on_opening_, &on_opened_, &on_closing_, &on_closed_})
        *s = in.ReadString();
    // full_height_ and start_tick_ are not saved: they come from a fresh layout and the current
    // clock.
    Layout();
    full_height_ = Height();
    start_tick_ = Now();
}

}  // namespace kiso
