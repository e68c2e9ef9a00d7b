/*
 * Drives one property motion an update at a time. The first update finds the target by name and,
 * if the motion has not yet run, reads its start value. Each update writes ValueNow's value
 * through holder_ and then adds the frame's milliseconds to elapsed_. Update returns true, so the
 * motion is removed, once the end value is written or when the target or property is missing.
 */
#include "display/propmotion.h"

#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "display/baselist.h"
#include "display/compofuncs.h"
#include "display/imagecontext.h"

namespace kiso {

bool TKisoPropMotion::FindTarget() {
    TKisoBaseList* list = Owner();
    const TKisoObject* target = list ? list->FindComponent(target_name_) : nullptr;
    // kNoProperty (255) is at or above kPropCount, so a motion whose property was never set also
    // reports nothing to move.
    if (!target || property_ >= kPropCount) return false;
    target_ = target->Handle();
    // Loaded part of the way through, the motion keeps the start it had: reading it again from
    // the moved property would make the value jump.
    if (elapsed_ == 0) {
        StorePropertyValue(holder_, GetPropertyById(*target, property_));
        start_value_ = holder_.GetFloat();
    }
    return true;
}

Extended TKisoPropMotion::ValueNow(bool& last) const {
    last = false;
    const int64_t e = elapsed_, l = duration_;
    if (e == 0) return start_value_;
    // An elapsed time one short of the duration already counts as the end, so with a duration of
    // 100 the end value is written at 99; a duration of 0 or less jumps straight to the end value.
    if (e >= l - 1 || l <= 0) {
        last = true;
        return end_value_;
    }
    const Extended quarter_turn = std::numbers::pi_v<Extended> / 2;
    const Extended span = end_value_ - start_value_;
    switch (motion_type_) {
        case MT_INC:
            // Slow start: at 50 of 100 ms, sin(49·π/200) ≈ 0.70, so the value stands only about
            // 30% of the way from start to end.
            return end_value_ -
                   std::sin(static_cast<Extended>(l - e - 1) * quarter_turn / l) * span;
        case MT_DEC:
            // Slow end: at 50 of 100 ms, sin(π/4) ≈ 0.71 puts the value about 71% of the way
            // there.
            return start_value_ + std::sin(static_cast<Extended>(e) * quarter_turn / l) * span;
        default:
            return start_value_ + span * e / l;
    }
}

bool TKisoPropMotion::Update() {
    if (paused_) return false;
    TKisoBaseList* list = Owner();
    if (target_ == 0) {
        if (!FindTarget()) return true;
    }
    TKisoObject* target = list ? list->Resolve(target_) : nullptr;
    if (!target) return true;
    bool last = false;
    holder_.SetFloat(ValueNow(last));
    try {
        SetPropertyById(*target, property_, holder_);
    } catch (const EKisoError&) {
        // A reserved identifier cannot be written: there is nothing to move.
        return true;
    }
    const TImageContext* context = TImageContext::Of(list);
    // Time is added only after the write, so the first update writes the start value; without an
    // image context elapsed_ does not grow.
    elapsed_ = SaturateToInt32(int64_t{elapsed_} + (context ? context->frame_elapsed_ms : 0));
    return last;
}

bool TKisoPropMotion::GetProp(uint8_t id, TPropValue& value) const {
    if (id != PR_PAUSED) return TKisoComponent::GetProp(id, value);
    value = PropValue(TPropType::Int, paused_ ? 1 : 0);
    return true;
}

bool TKisoPropMotion::SetProp(uint8_t id, const TPropValue& value) {
    if (id != PR_PAUSED) return TKisoComponent::SetProp(id, value);
    paused_ = value.i != 0;
    return true;
}

void TKisoPropMotion::SaveToStream(TByteWriter& out) const {
    TKisoComponent::SaveToStream(out);
    // Before its first update the motion has only the name it was given; that name is kept.
    const TKisoBaseList* list = Owner();
    const TKisoObject* target = list && target_ != 0 ? list->Resolve(target_) : nullptr;
    out.WriteString(target_ == 0 ? target_name_ : target ? target->Name() : std::string());
    out.WriteInt32(property_);
    out.WriteExtended(end_value_);
    out.WriteInt32(duration_);
    out.WriteInt32(motion_type_);
    out.WriteExtended(start_value_);
    out.WriteInt32(elapsed_);
    out.WriteBool(paused_);
}

void TKisoPropMotion::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoComponent::LoadFromStream(in, version);
    target_name_ = in.ReadString();
    // Handles are not kept across a load, so the next update finds the target again by the saved
    // name.
    target_ = 0;
    property_ = static_cast<uint8_t>(in.ReadInt32());
    end_value_ = in.ReadExtended();
    duration_ = in.ReadInt32();
    motion_type_ = static_cast<uint8_t>(in.ReadInt32());
    start_value_ = in.ReadExtended();
    elapsed_ = in.ReadInt32();
    if (version > 125) paused_ = in.ReadBool();
}

}  // namespace kiso
