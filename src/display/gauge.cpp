/*
 * Draws a value held to a range as a bar tiled from a two-cell picture, and animates what it shows
 * toward that value. SetValue and SetRange set the shown value, the loss and the phase. Update
 * moves them each tick by the elapsed milliseconds until Finish settles them. DrawSelf turns them
 * into pixel spans with Length and tiles each span with DrawPart. The picture is taken from the
 * image context's cache and given back when it is replaced or the gauge is destroyed, and Resize
 * must follow any change to it or to the bar size.
 */
#include "display/gauge.h"

#include "display/baselist.h"
#include "display/controlparts.h"
#include "display/imagecontext.h"

namespace kiso {

TKisoGauge::~TKisoGauge() {
    TImageContext* context = TImageContext::Of(Owner());
    if (item_ && context && context->cache) context->cache->Release(item_);
}

int32_t TKisoGauge::Value() const {
    return ClampToRange(value_, min_, max_);
}

// The old item is released before the new one is acquired. An empty name or a missing cache leaves
// no item, so Resize makes the gauge 0 x 0 and DrawSelf draws nothing.
void TKisoGauge::SetPicture(const std::string& name) {
    TImageContext* context = TImageContext::Of(Owner());
    TBrimMan* cache = context ? context->cache : nullptr;
    if (item_ && cache) cache->Release(item_);
    item_ = nullptr;
    picture_ = name;
    if (!name.empty() && cache) item_ = cache->Acquire(name, false);
    Resize();
}

// The picture holds two cells side by side, so a cell is half its width. Example: a 200 x 20
// picture gives a horizontal gauge of 100 x 20 with a 100-pixel bar. A bar size of 150 makes it
// 150 x 20 with a 150-pixel bar, the cell then tiled along it.
void TKisoGauge::Resize() {
    int32_t w = item_ ? item_->Width() / 2 : 0;
    int32_t h = item_ ? item_->Height() : 0;
    if (bar_size_ > 0) (Vertical() ? h : w) = bar_size_;
    bar_length_ = Vertical() ? h : w;
    SetWidth(w);
    SetHeight(h);
    Invalidate();
}

// A drop shows the part lost until it drains; a rise fills up from what is shown. A second drop
// while the first drains leaves only the new loss.
void TKisoGauge::SetValue(int32_t value) {
    if (value == value_) return;
    const int32_t old = Value();
    value_ = value;
    const int32_t now = Value();
    // Example: a drop from 80 to 50 sets shown to 50 and both loss and accumulator to 30, then
    // waits out the delay before draining. While draining, the accumulator counts value units of
    // loss.
    if (now < old) {
        shown_ = now;
        loss_ = SaturateToInt32(int64_t{old} - now);
        accumulator_ = loss_;
        delay_countdown_ = delay_;
        phase_ = kDraining;
    } else {
        loss_ = 0;
        accumulator_ = shown_;
        phase_ = kFilling;
    }
    Invalidate();
}

void TKisoGauge::SetRange(int32_t& field, int32_t value) {
    if (value == field) return;
    field = value;
    loss_ = 0;
    shown_ = Value();
    Invalidate();
}

void TKisoGauge::Finish() {
    shown_ = Value();
    loss_ = 0;
    phase_ = kStill;
}

// While animating, each tick invalidates the gauge. The delay counts down first, and the tick that
// uses it up does not move the bar yet.
bool TKisoGauge::Update() {
    if (phase_ == kStill) return false;
    const TImageContext* context = TImageContext::Of(Owner());
    const int32_t elapsed = context ? context->frame_elapsed_ms : 0;
    Invalidate();
    if (phase_ == kDraining && delay_countdown_ > 0) {
        delay_countdown_ -= elapsed;
        return false;
    }
    if (duration_ <= 0 || max_ <= min_) {
        Finish();
        return false;
    }
    // The pace is the whole range per duration. Example: range 0..100, duration 1000 ms and 40 ms
    // per tick give a step of 4. A loss of 30 then reads 26, 22, … 2, then -2, which finishes on
    // the eighth tick.
    const double step = static_cast<double>(int64_t{max_} - min_) / duration_ * elapsed;
    if (phase_ == kDraining) {
        accumulator_ -= step;
        loss_ = SaturateToInt32(Nearest(accumulator_));
        if (loss_ < 1) Finish();
    } else {
        accumulator_ += step;
        shown_ = SaturateToInt32(Nearest(accumulator_));
        if (shown_ >= Value()) Finish();
    }
    return false;
}

int64_t TKisoGauge::Length(int64_t amount) const {
    const int64_t range = int64_t{max_} - min_;
    if (range <= 0) return 0;
    return Nearest(static_cast<double>(bar_length_) * static_cast<double>(amount) /
                   static_cast<double>(range));
}

// The start end is the left, or the bottom of a vertical gauge; reversed, the other end, with
// the tiles mirrored.
void TKisoGauge::DrawPart(TCustomDIBX& surface, int cell, int64_t from, int64_t to) {
    if (to <= from) return;
    const TRect r = TKisoControl::GetScreenRect();
    auto rect = [](int64_t l, int64_t t, int64_t rr, int64_t b) {
        return TRect{SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(rr),
                     SaturateToInt32(b)};
    };
    TRect dest;
    // ax and ay anchor the tiling at the start end, so the tiles stay fixed there while the span
    // grows toward the other end.
    int64_t ax = r.Left, ay = r.Top;
    if (!Vertical() && !reverse_) {
        dest = rect(r.Left + from, r.Top, r.Left + to, r.Bottom);
    } else if (!Vertical()) {
        dest = rect(r.Right - to, r.Top, r.Right - from, r.Bottom);
        ax = r.Right;
    } else if (!reverse_) {
        dest = rect(r.Left, r.Bottom - to, r.Right, r.Bottom - from);
        ay = r.Bottom;
    } else {
        dest = rect(r.Left, r.Top + from, r.Right, r.Top + to);
    }
    // Only the first frame is used. Cell 0 is the left half of the picture and cell 1 the right
    // half; with cells 100 wide, cell 1 reads x 100..200.
    const TBrimItemFrame& frame = item_->Frame(0);
    const int32_t w = item_->Width() / 2;
    const TRect src{cell * w, 0, (cell + 1) * w, item_->Height()};
    TileCell(surface, Intersect(dest, r), *frame.picture, src, frame.alpha_map.get(), ax, ay,
             reverse_ && !Vertical(), reverse_ && Vertical(), alpha_);
}

void TKisoGauge::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    if (!item_ || Width() <= 0 || Height() <= 0) return;
    if (IsEmpty(Intersect(TKisoControl::GetScreenRect(), clip))) return;
    // The loss span starts where the shown span ends. Example: range 0..100, a 100-pixel bar,
    // shown 50 and loss 30 put cell 0 over pixels 0..50 and cell 1 over 50..80 from the start end.
    const int64_t value_length = Length(int64_t{shown_} - min_);
    DrawPart(surface, 0, 0, value_length);
    DrawPart(surface, 1, value_length, value_length + Length(loss_));
}

bool TKisoGauge::GetProp(uint8_t id, TPropValue& value) const {
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    switch (id) {
        case PR_SOURCE:
            value = PropText(picture_);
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
        case PR_DURATION:
            number(duration_);
            return true;
        case PR_DELAY:
            number(delay_);
            return true;
        case PR_REVERSE:
            value = PropValue(TPropType::Bool, reverse_);
            return true;
        case PR_BARSIZE:
            number(bar_size_);
            return true;
        case PR_PLAYING:
            value = PropValue(TPropType::ReadOnly, phase_ != kStill);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoGauge::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            if (value.s != picture_) SetPicture(value.s);
            return true;
        case PR_MIN:
            SetRange(min_, value.i);
            return true;
        case PR_MAX:
            SetRange(max_, value.i);
            return true;
        case PR_VALUE:
            SetValue(value.i);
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
            orientation_ = static_cast<uint8_t>(value.i);
            Resize();
            return true;
        case PR_DURATION:
            duration_ = value.i;
            return true;
        case PR_DELAY:
            delay_ = value.i;
            return true;
        case PR_REVERSE:
            if ((value.i != 0) == reverse_) return true;
            reverse_ = value.i != 0;
            Invalidate();
            return true;
        case PR_BARSIZE:
            bar_size_ = value.i;
            Resize();
            return true;
        case PR_PLAYING:
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

// The write order is the layout LoadFromStream reads. The raw value is saved, not the clamped one.
void TKisoGauge::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    out.WriteString(picture_);
    for (int32_t v : {min_, max_, value_, alpha_})
        out.WriteInt32(v);
    out.WriteBool(paused_);
    out.WriteByte(orientation_);
    out.WriteInt32(duration_);
    out.WriteInt32(delay_);
    out.WriteBool(reverse_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteInt32(bar_size_);
}

void TKisoGauge::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    // The picture is set before the bar size is read, so the Resize that SetPicture makes uses the
    // old bar size; the Resize at the end settles it.
    SetPicture(in.ReadString());
    for (int32_t* v : {&min_, &max_, &value_, &alpha_})
        *v = in.ReadInt32();
    paused_ = in.ReadBool();
    orientation_ = in.ReadByte();
    duration_ = in.ReadInt32();
    delay_ = in.ReadInt32();
    reverse_ = in.ReadBool();
    // Data of version 124 or older has no idle handler, and data of version 127 or older has no
    // bar size, which then keeps its current value.
    if (version > 124) TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    if (version > 127) bar_size_ = in.ReadInt32();
    Resize();
    shown_ = Value();
}

}  // namespace kiso
