/*
 * Replays scripted input into the engine: each call to Apply carries on from where the last one
 * stopped and sends every event whose tick has come either to the engine's input router or to
 * Activate and Deactivate.
 */
#include "app/inputreplay.h"

#include "app/engine.h"

namespace kiso {
namespace {

// Every code other than kLeft maps to the right button.
TInputRouter::TButton ButtonOf(int32_t button) {
    return button == TInputEvent::kLeft ? TInputRouter::TButton::Left
                                        : TInputRouter::TButton::Right;
}

void ApplyEvent(const TInputEvent& event, TEngine& engine) {
    TInputRouter& input = engine.Input();
    switch (event.kind) {
        case TInputEvent::Kind::Move:
            input.MouseMove(event.a, event.b);
            break;
        case TInputEvent::Kind::Down:
            input.MouseDown(ButtonOf(event.a));
            break;
        case TInputEvent::Kind::Up:
            // Releasing either button lets go of both, as a panel does.
            input.MouseUp();
            break;
        case TInputEvent::Kind::Wheel:
            input.Wheel(event.a == TInputEvent::kWheelDown);
            break;
        case TInputEvent::Kind::Key:
            // b holds the parser's index in the choice list up and down, so a nonzero b is a key
            // press and zero a release.
            if (event.b) {
                input.KeyDown(event.a, false);
            } else {
                input.KeyUp(event.a);
            }
            break;
        case TInputEvent::Kind::Activate:
            if (event.a) {
                engine.Activate();
            } else {
                engine.Deactivate();
            }
            break;
    }
}

}  // namespace

void TInputReplay::Apply(int32_t tick, TEngine& engine) {
    // This relies on the events being sorted by tick. next_ only grows, so each event is applied
    // once, and events of earlier ticks, tick 0 among them, go out with the first later call.
    while (next_ < events_.size() && events_[next_].tick <= tick)
        ApplyEvent(events_[next_++], engine);
}

}  // namespace kiso
