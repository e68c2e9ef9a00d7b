#include "app/frameloop.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_window.h"

namespace kiso {
namespace {

TEST(FramePacer, DueFifteenAfterThePreviousFrameAtOnceWhenLate) {
    TFramePacer pacer(1000);
    EXPECT_EQ(pacer.MsUntilDue(1000), 15u);
    EXPECT_EQ(pacer.MsUntilDue(1014), 1u);
    EXPECT_EQ(pacer.MsUntilDue(1015), 0u);
    EXPECT_EQ(pacer.Start(1015), 15u);
    // A slow frame: the next one is due at once and counts the whole gap.
    EXPECT_EQ(pacer.MsUntilDue(1055), 0u);
    EXPECT_EQ(pacer.Start(1055), 40u);
    EXPECT_EQ(pacer.MsUntilDue(1056), 14u);
    // After a pause the time in between is not counted.
    pacer.Restart(5000);
    EXPECT_EQ(pacer.Start(5015), 15u);
    // The millisecond clock wraps.
    TFramePacer wrapping(0xFFFFFFF0u);
    EXPECT_EQ(wrapping.MsUntilDue(0x00000002u), 0u);
    EXPECT_EQ(wrapping.Start(0x00000002u), 18u);
}

// Records frames; a frame can take time of its own, and the loop stops after a number of frames.
class TCountingHandler : public IFrameHandler {
  public:
    TCountingHandler(platform::TManualClock& clock, size_t frames)
        : clock_(clock), frames_(frames) {}

    std::vector<uint32_t> deltas;
    std::vector<uint32_t> frame_cost;  // ms each frame takes, by frame number
    bool paused = false;
    int events = 0;

    void HandleEvent(const platform::TWindowEvent&) override { ++events; }
    bool Closing() override { return deltas.size() >= frames_; }
    bool Paused() override { return paused; }
    void OnFrame(uint32_t delta_ms) override {
        if (deltas.size() < frame_cost.size()) clock_.Advance(frame_cost[deltas.size()]);
        deltas.push_back(delta_ms);
    }

  private:
    platform::TManualClock& clock_;
    size_t frames_;
};

TEST(FrameLoop, TicksEveryFifteenMillisecondsAndAtOnceAfterASlowFrame) {
    platform::TManualClock clock;
    test::TFakeWindow window(&clock);
    TCountingHandler handler(clock, 200);
    TFrameLoop(clock, window, handler).Run();
    ASSERT_EQ(handler.deltas.size(), 200u);
    for (uint32_t delta : handler.deltas)
        EXPECT_EQ(delta, 15u);
    EXPECT_EQ(clock.NowMs(), 3000u);

    platform::TManualClock slow_clock;
    test::TFakeWindow slow_window(&slow_clock);
    TCountingHandler slow(slow_clock, 4);
    slow.frame_cost = {0, 40, 0};
    TFrameLoop(slow_clock, slow_window, slow).Run();
    EXPECT_EQ(slow.deltas, (std::vector<uint32_t>{15, 15, 40, 15}));
}

TEST(FrameLoop, EventsComeBetweenFramesAndAPauseStopsThem) {
    platform::TManualClock clock;
    test::TFakeWindow window(&clock);
    TCountingHandler handler(clock, 3);
    for (int i = 0; i < 5; ++i)
        window.events.push_back({platform::TWindowEvent::TKind::MouseMove, i, i});
    TFrameLoop(clock, window, handler).Run();
    EXPECT_EQ(handler.events, 5);
    EXPECT_EQ(handler.deltas.size(), 3u);
}

// Paused until the window is activated, then timing frames from that moment.
class TActivatedHandler : public TCountingHandler {
  public:
    using TCountingHandler::TCountingHandler;
    TFrameLoop* loop = nullptr;

    void HandleEvent(const platform::TWindowEvent& event) override {
        TCountingHandler::HandleEvent(event);
        paused = false;
        loop->RestartClock();
    }
};

TEST(FrameLoop, NoFramesWhilePausedAndNoJumpAfterwards) {
    platform::TManualClock clock;
    test::TFakeWindow window(&clock);
    window.later.push_back({5000, {platform::TWindowEvent::TKind::Activate}});
    TActivatedHandler handler(clock, 2);
    handler.paused = true;
    TFrameLoop loop(clock, window, handler);
    handler.loop = &loop;
    loop.Run();
    EXPECT_EQ(handler.events, 1);
    EXPECT_EQ(handler.deltas, (std::vector<uint32_t>{15, 15}));
    EXPECT_EQ(clock.NowMs(), 5030u);
}

}  // namespace
}  // namespace kiso
