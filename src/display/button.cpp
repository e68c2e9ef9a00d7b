/*
 * Drives a picture button through its four looks. Mouse and key handlers move press_state_ (0
 * idle, 1 while a left press on it is held, -1 after an auto-scrapping click with no clicked look)
 * and call SetStateIndex. SetStateIndex switches the look and restarts its frames or motion. Click
 * raises the notify event. It then either plays the clicked look once, ended in Update, or toggles
 * the selection of a group member. Buttons sharing a nonzero group index under one parent form a
 * radio group kept consistent by UpdateGroup. The caption is a single label drawn over the
 * picture.
 */
#include "display/button.h"

#include <vector>

#include "base/paths.h"
#include "display/baselist.h"
#include "display/kmotion.h"

namespace kiso {
namespace {

// The buttons of group g among the parent's children, in child order.
std::vector<TKisoButton*> GroupMembers(const TKisoControl& parent, int32_t g) {
    // Only direct children that are buttons count; other controls fail the cast and are skipped.
    std::vector<TKisoButton*> members;
    for (TKisoControl* child : parent.Children()) {
        auto* button = dynamic_cast<TKisoButton*>(child);
        if (button && button->GroupIndex() == g) members.push_back(button);
    }
    return members;
}

// One member of the group selected: the given button when it is selected, else the first
// selected one, else the first member unless the group may be all up.
void UpdateGroup(const TKisoControl& parent, const TKisoButton& button, int32_t g) {
    // Group 0 means no group, so there is nothing to keep consistent.
    if (g == 0) return;
    const std::vector<TKisoButton*> members = GroupMembers(parent, g);
    if (members.empty()) return;
    // members.size() stands for "none chosen yet".
    size_t chosen = members.size();
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i] == &button && button.Selected()) chosen = i;
    }
    // The loop condition stops at the first selected member. Example: with members A, B, C, B just
    // deselected and C down, the first loop chooses nothing, this one picks C, and the last loop
    // leaves A and B up.
    for (size_t i = 0; i < members.size() && chosen == members.size(); ++i) {
        if (members[i]->Selected()) chosen = i;
    }
    // With every member up and all-up not allowed, the first member in child order is pushed down.
    if (chosen == members.size() && !button.AllowAllUp()) chosen = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        // Only members whose flag disagrees are touched, and through SetDown, which does not call
        // back into this function.
        if (members[i]->Selected() != (i == chosen)) members[i]->SetDown(i == chosen);
    }
}

void SetGroupAllowAllUp(const TKisoControl& parent, int32_t g, bool allow_all_up) {
    if (g == 0) return;
    // The all-up flag is shared: every member of the group gets it through SetGroupLatch.
    for (TKisoButton* member : GroupMembers(parent, g))
        member->SetGroupLatch(allow_all_up);
}

constexpr int32_t kEnter = 13;
constexpr int32_t kSpace = 32;

}  // namespace

// Four image lists are set up, one per look. glyphs_ is declared before caption_, so it already
// exists when caption_ is built from it. The single label added here is label 0, which the caption
// code uses throughout.
TKisoButton::TKisoButton(TKisoBaseList* owner)
    : TKisoImages(owner, 4), glyphs_(owner), caption_(glyphs_.Get()) {
    caption_.AddLabel();
}

TKisoButton::~TKisoButton() = default;

void TKisoButton::SetStateIndex(int32_t state) {
    // A state asked for during the clicked animation is only remembered. It is entered when the
    // animation ends in Update.
    if (state_ == kClicked) {
        after_click_state_ = state;
        return;
    }
    if (state == state_) return;
    // A look other than 0 is refused when it is out of range or has neither pictures nor a motion.
    // The button then keeps its current look.
    if (state > 0 && (state >= GetStateCount() ||
                      (List(state).Count() == 0 && !motions_[static_cast<size_t>(state)])))
        return;
    Invalidate();
    state_ = state;
    // Entering the clicked look resets the follow-up look to normal until something asks for
    // another.
    if (state == kClicked) after_click_state_ = kNormal;
    // Going through -1 makes SetIndex(0) take effect even when the index already was 0, so the new
    // look starts at its first frame.
    SetIndex(-1);
    SetIndex(0);
    if (TKisoMotion* motion = GetMotion()) {
        // The motion's picture shows, not the last frame of the look before.
        DropIndex();
        motion->Restart();
    }
}

TKisoMotion* TKisoButton::GetMotion() const {
    // Look 0 uses the inherited motion and the other looks use their own slot. Any other state has
    // no motion.
    if (state_ == kNormal) return TKisoImages::GetMotion();
    return state_ > kNormal && state_ < GetStateCount()
               ? motions_[static_cast<size_t>(state_)].get()
               : nullptr;
}

void TKisoButton::FreeMotions() {
    for (auto& motion : motions_)
        motion.reset();
    TKisoImages::FreeMotions();
}

void TKisoButton::SetStateSource(int32_t state, const std::string& source) {
    // Callers pass the hover, pressed or clicked constant; slot 0 is not used here.
    std::string& stored = sources_[static_cast<size_t>(state)];
    if (source == stored) return;
    stored = source;
    const bool showing = state_ == state;
    // While this look is showing, its frame is dropped before the list is cleared.
    if (showing) {
        Invalidate();
        DropIndex();
    }
    TKisoImageList& list = List(state);
    list.Clear();
    std::unique_ptr<TKisoMotion>& motion = motions_[static_cast<size_t>(state)];
    motion.reset();
    // A ".brm" file fills the look's list through the image cache, or with no cache when there is
    // no context. A ".kmt" file becomes the look's motion. Any other source leaves the look empty,
    // so SetStateIndex will refuse it.
    if (HasExtension(source, ".brm")) {
        TImageContext* context = Context();
        list.Load(context ? context->cache : nullptr, source, false);
    } else if (HasExtension(source, ".kmt")) {
        motion = MakeMotion(source);
    }
    // If the look is showing and now has pictures, its first frame shows at once.
    if (showing && list.Count() > 0) SetIndex(0);
}

void TKisoButton::SetDown(bool down) {
    selected_ = down;
    SetStateIndex(down ? kPressed : kNormal);
}

void TKisoButton::SetSelected(bool selected) {
    // An ungrouped button can't become selected, but deselecting is always taken.
    if (selected == selected_ || (selected && group_index_ == 0)) return;
    selected_ = selected;
    SetStateIndex(selected ? kPressed : kNormal);
    // Example: selecting B in a group where A was down; UpdateGroup keeps B and sets A back up.
    if (Parent()) UpdateGroup(*Parent(), *this, group_index_);
}

void TKisoButton::SetGroupIndex(int32_t group) {
    group_index_ = group;
    // Moving into a group settles that group at once, which may push this or another member down.
    if (Parent()) UpdateGroup(*Parent(), *this, group_index_);
}

void TKisoButton::SetAllowAllUp(bool allow_all_up) {
    if (!Parent()) return;
    // For group 0 nothing is stored. Otherwise every member gets the flag and the group is then
    // settled, so turning all-up off while every member is up pushes the first one down.
    SetGroupAllowAllUp(*Parent(), group_index_, allow_all_up);
    UpdateGroup(*Parent(), *this, group_index_);
}

void TKisoButton::Click() {
    // Raised before any look change, for grouped and ungrouped buttons alike.
    RaiseEvent(PR_ONNOTIFY);
    // An ungrouped button plays its clicked look. A grouped one toggles its selection, except that
    // a selected member of a group without all-up stays down.
    if (group_index_ == 0) {
        SetStateIndex(kClicked);
        // Without clicked pictures there is no animation to wait for.
        if (state_ != kClicked && AutoScrapping()) press_state_ = -1;
    } else if (allow_all_up_ || !selected_) {
        SetSelected(!selected_);
    }
}

bool TKisoButton::PointerOn(int32_t x, int32_t y) {
    TKisoBase* base = GetBase();
    // True only when the base's hit test returns this very button, so a control lying on top of it
    // makes the point miss.
    return base && base->HitTest(x, y, {IM_NONE, IM_RCLICK}) == this;
}

// The look's motion or its picture's animation, except that the clicked look plays once and then
// gives way to the state it was to leave for.
bool TKisoButton::Update() {
    // press_state_ -1 comes from an auto-scrapping click without clicked pictures. true is
    // returned here, as on the finished auto-scrapping path below.
    if (press_state_ < 0) return true;
    UpdateStaleSize();
    const TKisoImageList* list = GetFrameList();
    const int count = list ? list->Count() : 0;
    bool finished = false;
    if (TKisoMotion* motion = GetMotion()) {
        const TImageContext* context = Context();
        // A motion steps by the frame's elapsed milliseconds (0 with no context) and reports when
        // it has ended.
        finished = motion->Step(*this, context ? context->frame_elapsed_ms : 0, Repeating());
    } else if (Index() >= 0 && Index() < count && Visible() && !IsPaused() && !AniPaused()) {
        const TImageContext* context = Context();
        // The subtraction is done in 64 bits and saturated, so a huge elapsed time can't wrap the
        // counter.
        SetTimeLeft(
            SaturateToInt32(int64_t{TimeLeft()} - (context ? context->frame_elapsed_ms : 0)));
        // Steps one frame per pass while the time is used up. On the last frame only the clicked
        // look counts as finished, and repeating looks wrap to frame 0. Example: 3 frames at index
        // 2 in the clicked look finish and stay on frame 2, since that look does not repeat.
        while (TimeLeft() < 1) {
            if (Index() < count - 1) {
                SetIndex(Index() + 1);
                continue;
            }
            finished = state_ == kClicked;
            if (Repeating()) {
                SetTimeLeft(0);
                SetIndex(0);
            }
            break;
        }
    }
    if (!finished) return false;
    // A finished, auto-scrapping button returns true with its look unchanged and raises no
    // play-end event.
    if (AutoScrapping()) return true;
    RaiseEvent(PR_ONPLAYEND);
    // state_ -1 gets past the clicked-state guard in SetStateIndex, so the remembered follow-up
    // look is entered.
    state_ = -1;
    SetStateIndex(after_click_state_);
    return false;
}

void TKisoButton::MouseMove(int32_t x, int32_t y) {
    // With no press in progress the pointer shows the hover look. A paused button shows pressed or
    // normal instead, as does a selected one.
    if (press_state_ == 0) {
        if (IsPaused() || selected_)
            SetStateIndex(selected_ ? kPressed : kNormal);
        else
            SetStateIndex(kHover);
        TKisoControl::MouseMove(x, y);
    } else if (press_state_ == 1) {
        // While a left press on the button is held, it looks pressed over the button and normal
        // off it. A selected button stays pressed either way.
        SetStateIndex(!selected_ && !PointerOn(x, y) ? kNormal : kPressed);
    }
}

void TKisoButton::MouseOut() {
    // A running clicked animation is not cut short by the pointer leaving.
    if (state_ != kClicked) SetStateIndex(selected_ ? kPressed : kNormal);
    TKisoControl::MouseOut();
}

void TKisoButton::LButtonDown(int32_t x, int32_t y) {
    // Under other ignore-mouse modes, the press goes to the base control's handling instead.
    if (IgnoreMouse() != IM_NONE && IgnoreMouse() != IM_RCLICK) {
        TKisoControl::LButtonDown(x, y);
        return;
    }
    TKisoBase* base = GetBase();
    if (!base) return;
    // A paused button, or one playing its clicked look, takes no press, but left_pressed is still
    // cleared below.
    if (!IsPaused() && state_ != kClicked) {
        base->captured |= TKisoBase::kCaptureLeft;
        SetStateIndex(kPressed);
        press_state_ = 1;
    }
    base->left_pressed = false;
}

void TKisoButton::LButtonUp(int32_t x, int32_t y) {
    // A click needs both the press and the release on this button. After an auto-scrapping click
    // press_state_ stays -1 and the look is left alone.
    if (press_state_ == 1 && PointerOn(x, y)) {
        Click();
        if (press_state_ == -1) return;
    }
    press_state_ = 0;
    // Ungrouped buttons spring back to normal unless they are playing the clicked look. Grouped
    // buttons keep the look their selection set.
    if (group_index_ == 0 && state_ != kClicked) SetStateIndex(kNormal);
}

// Holding Enter or Space clicks again at the keyboard's repeat rate.
void TKisoButton::KeyRepeat(const TArrayString& keys) {
    const TKisoBaseList* list = Owner();
    if (list && (list->WasKeyRepeated(kEnter) || list->WasKeyRepeated(kSpace))) Click();
    TKisoImages::KeyRepeat(keys);
}

void TKisoButton::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    // The caption is drawn after the picture, so it lies on top.
    TKisoImages::DrawSelf(surface, clip);
    DrawCaption(surface);
}

// Centred on the button, one pixel right and down while it looks pressed or clicked.
void TKisoButton::DrawCaption(TCustomDIBX& surface) {
    TKsLabelDIB& label = caption_.Label(0);
    if (label.Text().empty()) return;
    // Measured lazily, only after a caption property changed or a stream was loaded.
    if (caption_stale_) {
        caption_.MeasureLabels();
        caption_stale_ = false;
    }
    const int64_t shift = state_ == kPressed || state_ == kClicked ? 1 : 0;
    // Example: a 100-pixel-wide button and a 40-pixel label place the text 30 pixels in, or 31
    // while pressed. The sums are 64-bit and saturated back to 32 bits.
    const int64_t x = GetScreenLeft() + (int64_t{Width()} - label.LabelWidth) / 2 + shift;
    const int64_t y = GetScreenTop() + (int64_t{Height()} - label.LabelHeight) / 2 + shift;
    // The label list draws into Target only for this call; it is reset right after.
    caption_.Target = &surface;
    label.DrawLabel(SaturateToInt32(x), SaturateToInt32(y));
    caption_.Target = nullptr;
}

bool TKisoButton::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_HOVERSOURCE:
            value = PropText(sources_[kHover]);
            return true;
        case PR_PRESSEDSOURCE:
            value = PropText(sources_[kPressed]);
            return true;
        case PR_CLICKEDSOURCE:
            value = PropText(sources_[kClicked]);
            return true;
        case PR_GROUPINDEX:
            value = PropValue(TPropType::Int, group_index_);
            return true;
        case PR_SELECTED:
            value = PropValue(TPropType::Bool, selected_);
            return true;
        case PR_ALLOWALLUP:
            value = PropValue(TPropType::Bool, allow_all_up_);
            return true;
        case PR_ONNOTIFY:
            value = PropText(on_notify_);
            return true;
        case PR_REPEAT:
            value = PropValue(TPropType::Bool, Repeating());
            return true;
        case PR_TEXT:
            value = PropText(caption_.Label(0).Text());
            return true;
        case PR_FONTNAME:
            value = PropText(caption_.FontName);
            return true;
        case PR_FONTHEIGHT:
            value = PropValue(TPropType::Int, caption_.FontSize);
            return true;
        case PR_FONTSTYLE:
            value = PropValue(TPropType::Int, caption_.Style);
            return true;
        case PR_FONTCOLOR:
            value = PropValue(TPropType::Int, caption_.Color);
            return true;
        case PR_ANTIALIAS:
            // Only on or off is reported, while CaptionProp stores quality 3 for on.
            value = PropValue(TPropType::Bool, caption_.Quality != 0);
            return true;
        default:
            return TKisoImages::GetProp(id, value);
    }
}

// Any change of the caption's text or font renders it again.
bool TKisoButton::CaptionProp(uint8_t id, const TPropValue& value) {
    // Returns true for every caption property, changed or not, so SetProp stops there. It returns
    // false for all other ids.
    TKsLabelDIB& label = caption_.Label(0);
    switch (id) {
        case PR_TEXT:
            if (value.s == label.Text()) return true;
            label.SetText(value.s);
            break;
        case PR_FONTNAME:
            if (value.s == caption_.FontName) return true;
            caption_.FontName = value.s;
            break;
        case PR_FONTHEIGHT:
            if (value.i == caption_.FontSize) return true;
            caption_.SetFontSize(value.i);
            break;
        case PR_FONTSTYLE:
            // Only the low four style bits are kept: 0x13 is stored as 3. Comparing the masked
            // value avoids a needless re-render.
            if ((value.i & 15) == caption_.Style) return true;
            caption_.Style = static_cast<uint8_t>(value.i & 15);
            break;
        case PR_FONTCOLOR:
            if (value.i == caption_.Color) return true;
            caption_.Color = value.i;
            break;
        case PR_ANTIALIAS: {
            const int32_t quality = value.i != 0 ? 3 : 0;
            if (quality == caption_.Quality) return true;
            caption_.Quality = quality;
            break;
        }
        default:
            return false;
    }
    // Any real change drops the rendered glyphs, marks the width for measuring and repaints the
    // button.
    caption_.InvalidateAll();
    caption_stale_ = true;
    Invalidate();
    return true;
}

bool TKisoButton::SetProp(uint8_t id, const TPropValue& value) {
    // Caption properties are handled first; PR_TEXT and the font ids never reach the base class.
    if (CaptionProp(id, value)) return true;
    switch (id) {
        case PR_HOVERSOURCE:
            SetStateSource(kHover, value.s);
            return true;
        case PR_PRESSEDSOURCE:
            SetStateSource(kPressed, value.s);
            return true;
        case PR_CLICKEDSOURCE:
            SetStateSource(kClicked, value.s);
            return true;
        case PR_GROUPINDEX:
            SetGroupIndex(value.i);
            return true;
        case PR_SELECTED:
            SetSelected(value.i != 0);
            return true;
        case PR_ALLOWALLUP:
            SetAllowAllUp(value.i != 0);
            return true;
        case PR_ONNOTIFY:
            on_notify_ = value.s;
            return true;
        case PR_PAUSED:
            TKisoImages::SetProp(id, value);
            // Unpausing returns the button to its normal look; pausing keeps the current one.
            if (value.i == 0) SetStateIndex(kNormal);
            return true;
        default:
            return TKisoImages::SetProp(id, value);
    }
}

void TKisoButton::SaveToStream(TByteWriter& out) const {
    // The order must match LoadFromStream. The on-idle handler and clicked source follow the group
    // fields, and the caption settings come last, matching the version gates there.
    TKisoImages::SaveToStream(out);
    out.WriteString(sources_[kHover]);
    out.WriteString(sources_[kPressed]);
    out.WriteInt32(group_index_);
    out.WriteBool(selected_);
    out.WriteBool(allow_all_up_);
    out.WriteString(on_notify_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteString(sources_[kClicked]);
    caption_.WriteSettings(out);
}

void TKisoButton::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoImages::LoadFromStream(in, version);
    SetStateSource(kHover, in.ReadString());
    SetStateSource(kPressed, in.ReadString());
    // The group index is stored directly, so the group isn't settled mid-load. The selection read
    // here is applied through SetSelected at the end.
    group_index_ = in.ReadInt32();
    const bool selected = in.ReadBool();
    allow_all_up_ = in.ReadBool();
    on_notify_ = in.ReadString();
    // Streams of version 103 or lower lack the handler and clicked source; those of 136 or lower
    // lack the caption settings.
    if (version > 103) {
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        SetStateSource(kClicked, in.ReadString());
    }
    if (version > 136) {
        caption_.ReadSettings(in, version);
        caption_stale_ = true;
    }
    SetSelected(selected);
    // Any press that was in progress is forgotten.
    press_state_ = 0;
    RestoreLoadedFrame();
}

}  // namespace kiso
