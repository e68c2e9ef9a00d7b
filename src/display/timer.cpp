/*
 * Raises PR_ONNOTIFY each time interval_ ticks of the context clock have passed; Update is polled.
 * Changing the handler, the delay or the pause flag restarts the timer, which drops any waiting
 * events and restarts the count from now. With auto-scrap, a timer that has fired is destroyed
 * once no event of its own is pending.
 */
#include "display/timer.h"

#include "display/baselist.h"
#include "display/imagecontext.h"

namespace kiso {

uint32_t TKisoTimer::Now() const {
    const TImageContext* context = TImageContext::Of(Owner());
    return context ? context->tick_count : 0;
}

void TKisoTimer::Restart() {
    TKisoBaseList* list = Owner();
    // With handle 0 no waiting events are removed.
    if (list && Handle() != 0) list->Events().RemoveWaitingOf(Handle());
    last_time_ = Now();
}

bool TKisoTimer::EventPending() const {
    const TKisoBaseList* list = Owner();
    return list && Handle() != 0 && list->Events().Has(Handle(), PR_ONNOTIFY);
}

bool TKisoTimer::Update() {
    // Returns true, which destroys the timer, once its fired event has been handled.
    if (fired_ && auto_scrap_) return !EventPending();
    // A negative interval disables the timer; an interval of 0 fires on every update.
    if (interval_ < 0 || paused_) return false;
    // The clock wraps at 32 bits; the time since the last event does not.
    const auto since = static_cast<int32_t>(Now() - last_time_);
    if (interval_ != 0 && since < interval_) return false;
    // The time advances by the interval, not to now, so the schedule holds. With interval 100,
    // last 1000 and now 1250, last becomes 1100 and the next Update fires again.
    last_time_ += static_cast<uint32_t>(interval_);
    // No second event is queued while one is pending, though the time still advances.
    if (!EventPending()) {
        RaiseEvent(PR_ONNOTIFY);
        fired_ = true;
    }
    return false;
}

bool TKisoTimer::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_ONNOTIFY:
            value = PropText(handler_);
            return true;
        case PR_DELAY:
            value = PropValue(TPropType::Int, interval_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Int, paused_ ? 1 : 0);
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Int, auto_scrap_ ? 1 : 0);
            return true;
        default:
            return TKisoComponent::GetProp(id, value);
    }
}

bool TKisoTimer::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_ONNOTIFY:
            handler_ = value.s;
            Restart();
            return true;
        case PR_DELAY:
            interval_ = value.i;
            Restart();
            return true;
        case PR_PAUSED:
            if ((value.i != 0) == paused_) return true;
            paused_ = value.i != 0;
            Restart();
            return true;
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        default:
            return TKisoComponent::SetProp(id, value);
    }
}

void TKisoTimer::SaveToStream(TByteWriter& out) const {
    TKisoComponent::SaveToStream(out);
    out.WriteString(handler_);
    out.WriteInt32(interval_);
    out.WriteBool(paused_);
    out.WriteBool(auto_scrap_);
    out.WriteBool(fired_);
}

void TKisoTimer::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoComponent::LoadFromStream(in, version);
    handler_ = in.ReadString();
    interval_ = in.ReadInt32();
    paused_ = in.ReadBool();
    // Streams of version 103 and older lack these fields, which keep their current values.
    if (version > 103) {
        auto_scrap_ = in.ReadBool();
        fired_ = in.ReadBool();
    }
    // The count restarts from the load time; no time is saved.
    last_time_ = Now();
}

}  // namespace kiso
