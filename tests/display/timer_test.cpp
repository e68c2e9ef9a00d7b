// Timers: the interval, catching up one event at a time, the resets, auto-scrap, the save block.
#include "display/timer.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "support/le_bytes.h"

namespace kiso {
namespace {

using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;

class TimerTest : public ::testing::Test {
  protected:
    TimerTest() { TImageContext::Attach(&list_, &context_); }

    TKisoObject& NewTimer(int32_t interval, bool auto_scrap = false) {
        TKisoObject& timer = *list_.CreateComponent(LT_TIMER);
        SetStr(timer, PR_NAME, "t");
        SetInt(timer, PR_AUTOSCRAP, auto_scrap ? 1 : 0);
        SetStr(timer, PR_ONNOTIFY, "page:tick");
        SetInt(timer, PR_DELAY, interval);
        return timer;
    }

    // An update at the clock's time, after which the interpreter runs whatever the timer queued
    // (its call ends within the frame); answers how many events it ran.
    int UpdateAndRun(uint32_t now) {
        context_.tick_count = now;
        list_.Update();
        int ran = 0;
        while (TTimerData* event = list_.Events().NextWaiting()) {
            list_.Events().Remove(event);
            ++ran;
        }
        return ran;
    }

    TImageContext context_;
    TKisoBaseList list_;
};

// 350 ms after the interval began, a 100 ms timer owes three events: one each in three updates,
// then nothing until the next interval is due.
TEST_F(TimerTest, ALateTimerCatchesUpOneEventPerUpdate) {
    context_.tick_count = 1000;
    NewTimer(100);
    EXPECT_EQ(UpdateAndRun(1350), 1);
    EXPECT_EQ(UpdateAndRun(1350), 1);
    EXPECT_EQ(UpdateAndRun(1350), 1);
    EXPECT_EQ(UpdateAndRun(1350), 0);
    EXPECT_EQ(UpdateAndRun(1399), 0);
    EXPECT_EQ(UpdateAndRun(1400), 1);
}

// While its event waits or runs, a timer queues no other; the interval goes on counting.
TEST_F(TimerTest, OneEventAtATime) {
    NewTimer(100);
    context_.tick_count = 100;
    list_.Update();
    list_.Events().NextWaiting()->claim = 1;  // running
    context_.tick_count = 200;
    list_.Update();
    EXPECT_EQ(list_.Events().Count(), 1u);
    list_.Events().RemoveClaimed(1);
    EXPECT_EQ(UpdateAndRun(250), 0);
    EXPECT_EQ(UpdateAndRun(300), 1);
}

TEST_F(TimerTest, IntervalsOfZeroAndBelow) {
    TKisoObject& timer = NewTimer(0);
    for (uint32_t now : {0u, 0u, 15u})
        EXPECT_EQ(UpdateAndRun(now), 1);
    SetInt(timer, PR_DELAY, -1);
    EXPECT_EQ(UpdateAndRun(100000), 0);
}

// Writing the handler or the interval, or pausing, drops the waiting event and counts the
// interval from now.
TEST_F(TimerTest, WritesResetTheTimer) {
    TKisoObject& timer = NewTimer(100);
    for (const auto& write : std::initializer_list<std::function<void()>>{
             [&] { SetInt(timer, PR_DELAY, 100); },
             [&] { SetStr(timer, PR_ONNOTIFY, "page:tick"); },
             [&] {
                 SetInt(timer, PR_PAUSED, 1);
                 SetInt(timer, PR_PAUSED, 0);
             }}) {
        context_.tick_count += 100;
        list_.Update();
        ASSERT_EQ(list_.Events().Count(), 1u);
        write();
        EXPECT_EQ(list_.Events().Count(), 0u);
        EXPECT_EQ(UpdateAndRun(context_.tick_count + 99), 0);
        context_.tick_count -= 99;
    }
    // Pausing again with the same value is no write.
    context_.tick_count += 100;
    list_.Update();
    SetInt(timer, PR_PAUSED, 0);
    EXPECT_EQ(list_.Events().Count(), 1u);
}

// With auto-scrap a timer fires once and goes when its handler has run.
TEST_F(TimerTest, AnAutoScrapTimerGoesAfterItsHandler) {
    const int32_t handle = NewTimer(50, true).Handle();
    context_.tick_count = 50;
    list_.Update();
    list_.Events().NextWaiting()->claim = 1;
    context_.tick_count = 500;
    list_.Update();
    EXPECT_NE(list_.Resolve(handle), nullptr);
    EXPECT_EQ(list_.Events().Count(), 1u);
    list_.Events().RemoveClaimed(1);
    list_.Update();
    EXPECT_EQ(list_.Resolve(handle), nullptr);
}

TEST_F(TimerTest, TheSaveBlockByVersion) {
    for (int32_t version : {103, 104, 138}) {
        SCOPED_TRACE(version);
        test::Bytes b;
        b.Str("t").I32(0);
        if (version > 103) b.I32(0);
        if (version >= 120) b.Str("");
        b.Str("page:tick").I32(250).U8(0);
        if (version > 103) b.U8(1).U8(1);
        TKisoBaseList list;
        TImageContext::Attach(&list, &context_);
        context_.tick_count = 1000;
        TKisoObject& timer = *list.CreateComponent(LT_TIMER);
        TByteReader in(b.out, "save");
        timer.LoadFromStream(in, version);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(GetStr(timer, PR_ONNOTIFY), "page:tick");
        EXPECT_EQ(GetInt(timer, PR_DELAY), 250);
        EXPECT_EQ(GetInt(timer, PR_AUTOSCRAP), version > 103 ? 1 : 0);
        // The interval counts from the load; an auto-scrap timer that had fired goes at once.
        context_.tick_count = 1249;
        const int32_t handle = timer.Handle();
        list.Update();
        EXPECT_EQ(list.Resolve(handle) == nullptr, version > 103);
        if (version > 103) continue;
        context_.tick_count = 1250;
        list.Update();
        EXPECT_EQ(list.Events().Count(), 1u);
        std::string saved;
        TByteWriter out(saved);
        timer.SaveToStream(out);
        EXPECT_EQ(saved.substr(saved.size() - 3), std::string("\0\0\1", 3));
    }
}

}  // namespace
}  // namespace kiso
