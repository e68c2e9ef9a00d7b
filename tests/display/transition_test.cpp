// The base list runs a transition: started by SetActiveBase from the picture on the screen to the
// back base's, stepped by Draw into the frame, ended by the swap.
#include <gtest/gtest.h>

#include <functional>

#include "display/baselist.h"
#include "render/dibx.h"

namespace kiso {
namespace {

constexpr int kW = 64, kH = 48;
constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;

class BaseListTransitionTest : public ::testing::Test {
  protected:
    BaseListTransitionTest() {
        list_.SetSize(kW, kH);
        list_.SetFrameSurface(&frame_);
        list_.Base(0).SetColor(kRed);
        list_.Base(1).SetColor(kBlue);
        list_.Draw();
        list_.ClearDirty();
    }

    // Whether every pixel of the frame is the colour.
    bool FrameIs(int32_t colour) const {
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (frame_.GetPixel(x, y) != frame_.ColorToPixel(colour)) return false;
            }
        }
        return true;
    }

    TDIBX frame_{kW, kH, 32};
    TKisoBaseList list_;
};

TEST_F(BaseListTransitionTest, ATransitionComposesTheFrameFromTheScreenToTheBackBase) {
    ASSERT_TRUE(FrameIs(kRed));
    TCustomWipe* wipe = list_.SetActiveBase(0, 12, false, true, 0, 1000);
    ASSERT_NE(wipe, nullptr);
    wipe->Prepare();
    EXPECT_EQ(list_.GetTransitionDuration(), 1000);
    EXPECT_EQ(list_.ActiveBase().GetSurface(), &list_.ActiveBase().OwnSurface());

    list_.Draw();
    EXPECT_TRUE(FrameIs(kRed));
    EXPECT_EQ(list_.PresentRect(), (TRect{0, 0, kW, kH}));
    list_.SetTransitionElapsed(500);
    list_.Draw();
    EXPECT_TRUE(FrameIs(0xFFFFFF));
    // Past its time the frame shows the new picture until the swap.
    list_.SetTransitionElapsed(1000);
    list_.Draw();
    EXPECT_TRUE(FrameIs(kBlue));

    EXPECT_EQ(list_.SetActiveBase(1), nullptr);
    EXPECT_EQ(list_.Transition(), nullptr);
    EXPECT_EQ(list_.GetTransitionDuration(), 0);
    list_.Draw();
    EXPECT_TRUE(FrameIs(kBlue));
    EXPECT_TRUE(IsEmpty(list_.PresentRect()));
    EXPECT_EQ(list_.ActiveBase().GetSurface(), &frame_);
}

// A kind while one runs, without reset, keeps it (a film stepping its track): only the elapsed
// time moves; the call returns no new transition to set up.
TEST_F(BaseListTransitionTest, AKindWithoutResetKeepsTheRunningTransition) {
    TCustomWipe* wipe = list_.SetActiveBase(0, 1, false, true, 0, 100);
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(list_.SetActiveBase(0, 5, false, false, 40, 100), nullptr);
    EXPECT_EQ(list_.Transition(), wipe);
    EXPECT_EQ(wipe->Elapsed(), 40);
}

TEST_F(BaseListTransitionTest, NoTransitionStartsWithoutAFrameOrAKind) {
    EXPECT_EQ(list_.SetActiveBase(0, 0, false, true, 0, 100), nullptr);
    EXPECT_EQ(list_.SetActiveBase(0, 39, false, true, 0, 100), nullptr);
    list_.SetFrameSurface(nullptr);
    EXPECT_EQ(list_.SetActiveBase(0, 1, false, true, 0, 100), nullptr);
}

// Its surfaces change under it: the transition ends rather than compose into stale sizes.
TEST_F(BaseListTransitionTest, ANewSizeDepthOrFrameOrAResetEndsTheTransition) {
    TDIBX other(kW, kH, 32);
    const std::function<void()> changes[] = {
        [&] { list_.SetSize(kW + 1, kH); }, [&] { list_.SetBitCount(16); },
        [&] { list_.SetFrameSurface(&other); }, [&] { list_.Reset(); }};
    for (const auto& change : changes) {
        list_.SetSize(kW, kH);
        list_.SetBitCount(32);
        list_.SetFrameSurface(&frame_);
        ASSERT_NE(list_.SetActiveBase(0, 1, false, true, 0, 100), nullptr);
        change();
        EXPECT_EQ(list_.Transition(), nullptr);
        list_.Draw();
    }
}

}  // namespace
}  // namespace kiso
