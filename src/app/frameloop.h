#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/window.h"

namespace kiso {

// When frames are due: the next one 15 ms after the previous one, or at once when that moment
// has passed. A frame never waits for a timer to catch up with an earlier one, and a slow frame
// is followed by the next at once.
class TFramePacer {
  public:
    static constexpr uint32_t kPeriodMs = 15;

    explicit TFramePacer(uint32_t now) : last_(now) {}

    // Milliseconds until the next frame is due; 0 when it is due now.
    uint32_t MsUntilDue(uint32_t now) const {
        const uint32_t elapsed = now - last_;
        return elapsed >= kPeriodMs ? 0 : kPeriodMs - elapsed;
    }
    // Starts the frame that is due: the milliseconds since the previous one.
    uint32_t Start(uint32_t now) {
        const uint32_t delta = now - last_;
        last_ = now;
        return delta;
    }
    // Counts on from now, as if a frame had just run (after a pause, so the clock does not jump).
    void Restart(uint32_t now) { last_ = now; }

  private:
    uint32_t last_;
};

// What the frame loop drives.
class IFrameHandler {
  public:
    virtual ~IFrameHandler() = default;
    virtual void HandleEvent(const platform::TWindowEvent& event) = 0;
    // The loop ends when this turns true.
    virtual bool Closing() = 0;
    // No frame runs while paused (the window is inactive and the game pauses).
    virtual bool Paused() = 0;
    // One frame, delta_ms after the previous one.
    virtual void OnFrame(uint32_t delta_ms) = 0;
};

// The player's main loop on the main thread: the window's events as they come, and a frame
// whenever one is due.
class TFrameLoop {
  public:
    TFrameLoop(platform::IClock& clock, platform::IWindow& window, IFrameHandler& handler);

    void Run();
    // The next frame is timed from now.
    void RestartClock() { pacer_.Restart(clock_.NowMs()); }

  private:
    // While paused the loop only waits for events.
    static constexpr uint32_t kPausedWaitMs = 100;

    platform::IClock& clock_;
    platform::IWindow& window_;
    IFrameHandler& handler_;
    TFramePacer pacer_;
};

}  // namespace kiso
