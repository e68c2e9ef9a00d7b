#include "app/frameloop.h"

namespace kiso {

TFrameLoop::TFrameLoop(platform::IClock& clock, platform::IWindow& window, IFrameHandler& handler)
    : clock_(clock), window_(window), handler_(handler), pacer_(clock.NowMs()) {}

void TFrameLoop::Run() {
    while (!handler_.Closing()) {
        const bool paused = handler_.Paused();
        const uint32_t wait = paused ? kPausedWaitMs : pacer_.MsUntilDue(clock_.NowMs());
        platform::TWindowEvent event;
        // One event at a time, then the frame if it is due, so a stream of events never
        // holds frames back.
        if (window_.WaitEvent(event, wait)) handler_.HandleEvent(event);
        if (paused || handler_.Closing() || handler_.Paused()) continue;
        const uint32_t now = clock_.NowMs();
        if (pacer_.MsUntilDue(now) == 0) handler_.OnFrame(pacer_.Start(now));
    }
}

}  // namespace kiso
