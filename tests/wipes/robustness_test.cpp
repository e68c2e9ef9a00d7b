// Every kind at both depths on odd, tiny and empty frames, with its default parameters and with
// extreme ones, forwards and reversed: no fault (the suite runs under AddressSanitizer), no hang,
// and every step redraws every pixel of the frame.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "wipes/wipe_fixture.h"

namespace kiso {
namespace {

using test::StepAt;
using test::WipeSurfaces;

struct Size {
    int w, h;
};

// A colour no kind can make from the two pictures below: blends stay between them, grey light
// moves all three channels together, black fills are 0.
constexpr uint32_t kMarker = 0x00FF00;
constexpr uint32_t kOld = 0x305070, kNew = 0x604020;

// Whether a pixel of the frame still holds the marker; the first one found goes to `where`.
bool Stale(const TDIBX& frame, std::string& where) {
    const uint32_t marker = frame.ColorToPixel(kMarker);
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            if (frame.GetPixel(x, y) == marker) {
                where = std::to_string(x) + "," + std::to_string(y);
                return true;
            }
        }
    }
    return false;
}

class WipeRobustnessTest : public ::testing::TestWithParam<int> {};

TEST_P(WipeRobustnessTest, EveryStepOfEveryShapeRedrawsTheWholeFrame) {
    const int kind = GetParam();
    for (int bits : {32, 16}) {
        for (Size size : {Size{97, 61}, Size{61, 97}, Size{1, 1}, Size{0, 0}, Size{13, 2}}) {
            for (bool reverse : {false, true}) {
                for (int32_t t : {0, 1, 333, 500, 667, 999}) {
                    WipeSurfaces s(size.w, size.h, bits);
                    s.Fill(kOld, kNew);
                    const auto wipe = s.Create(kind, 1000, reverse);
                    ASSERT_NE(wipe, nullptr);
                    wipe->Prepare();
                    s.frame.Fill(s.frame.ColorToPixel(kMarker));
                    ASSERT_FALSE(StepAt(*wipe, t));
                    std::string where;
                    EXPECT_FALSE(Stale(s.frame, where))
                        << "kind " << kind << " at " << bits << " bits, " << size.w << "x" << size.h
                        << (reverse ? " reversed" : "") << ", t " << t << ": " << where;
                }
            }
        }
    }
}

// Parameters from scripts can be anything; the kinds keep their arithmetic in range.
TEST_P(WipeRobustnessTest, ExtremeParametersAndTimesStayInBounds) {
    const int kind = GetParam();
    const int32_t values[] = {INT_MIN, -1000, -1, 0, 1, 2, 3, 7, 100000, INT_MAX};
    for (int32_t p0 : values) {
        for (int32_t p1 : {INT_MIN, 0, 1, INT_MAX}) {
            WipeSurfaces s(31, 19, 32);
            s.Fill(kOld, kNew);
            const auto wipe = s.Create(kind, INT_MAX, p0 < 0);
            wipe->SetParam(0, p0);
            wipe->SetParam(1, p1);
            wipe->SetRuleName("no such rule.brm");
            wipe->Prepare();
            for (int32_t t : {INT_MIN, 0, 15, INT_MAX / 2, INT_MAX - 1})
                EXPECT_FALSE(StepAt(*wipe, t)) << kind;
            EXPECT_TRUE(StepAt(*wipe, INT_MAX)) << kind;
        }
    }
}

// The steps of a whole transition of 1 ms steps, the way a film steps one: the random and
// stateful kinds keep working as time goes by, and also when it goes back.
TEST_P(WipeRobustnessTest, AWholeTransitionStepByStepAndBackwards) {
    const int kind = GetParam();
    WipeSurfaces s(40, 30, 16);
    s.FillRandom(3);
    const auto wipe = s.Create(kind, 60);
    wipe->Prepare();
    for (int32_t t = 0; t < 60; ++t)
        EXPECT_FALSE(StepAt(*wipe, t));
    for (int32_t t = 59; t >= 0; t -= 7)
        EXPECT_FALSE(StepAt(*wipe, t));
    EXPECT_TRUE(StepAt(*wipe, 60));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, WipeRobustnessTest, ::testing::Range(1, 39),
                         [](const auto& info) { return "Kind" + std::to_string(info.param); });

}  // namespace
}  // namespace kiso
