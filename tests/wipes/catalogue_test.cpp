// The catalogue and the protocol every kind shares: creation and its defaults, the parameter
// bounds, the end of a transition and the clip of its first step.
#include <gtest/gtest.h>

#include <climits>

#include "wipes/wipe_fixture.h"

namespace kiso {
namespace {

using test::StepAt;
using test::WipeSurfaces;

TEST(WipeCatalogueTest, OnlyKindsOneToThirtyEightExist) {
    WipeSurfaces s(8, 8, 32);
    for (int kind : {INT_MIN, -1, 0, 39, 40, 255})
        EXPECT_EQ(s.Create(kind, 100), nullptr) << kind;
    for (int kind = 1; kind <= 38; ++kind)
        EXPECT_NE(s.Create(kind, 100), nullptr) << kind;
}

TEST(WipeCatalogueTest, SurfacesOfAnotherSizeOrDepthMakeNoWipe) {
    TDIBX frame(8, 8, 32), same(8, 8, 32), wider(9, 8, 32), shallow(8, 8, 16), paletted(8, 8, 8);
    EXPECT_NE(CreateWipe(1, frame, same, same), nullptr);
    EXPECT_EQ(CreateWipe(1, frame, wider, same), nullptr);
    EXPECT_EQ(CreateWipe(1, frame, same, shallow), nullptr);
    EXPECT_EQ(CreateWipe(1, paletted, paletted, paletted), nullptr);
    TDIBX frame15(8, 8, 15), picture15(8, 8, 15);
    EXPECT_NE(CreateWipe(1, frame15, picture15, picture15), nullptr);
}

// The catalogue's defaults as the kinds store them: the mask kinds hold p0 at 2 and p1 at 1 at
// least, the ordered masks both at 1, the crack p0 at 16; the angular kinds keep p0 as it is.
TEST(WipeCatalogueTest, TheDefaultsAreTheCataloguesWithinEachKindsBounds) {
    struct Case {
        int kind;
        int32_t p0, p1;
    };
    const Case cases[] = {{1, 0, 0},  {2, 20, 1},  {3, 20, 1},  {4, 30, 1},   {5, 30, 1},
                          {6, 0, 0},  {8, 80, 30}, {9, 80, 30}, {10, 80, 30}, {11, 2, 1},
                          {12, 0, 0}, {19, 2, 1},  {24, 5, 0},  {29, 64, 3},  {31, 0, 1},
                          {34, 0, 1}, {35, 0, 1},  {36, 2, 1},  {37, 60, 1},  {38, 60, 1}};
    WipeSurfaces s(8, 8, 32);
    for (const Case& c : cases) {
        const auto wipe = s.Create(c.kind, 100);
        EXPECT_EQ(wipe->GetParam(0), c.p0) << c.kind;
        EXPECT_EQ(wipe->GetParam(1), c.p1) << c.kind;
        EXPECT_EQ(wipe->GetParam(2), 0) << c.kind;
    }
}

TEST(WipeCatalogueTest, ParametersAreHeldWithinTheirKindsBounds) {
    struct Case {
        int kind;
        int32_t p0_in, p1_in, p0_out, p1_out;
    };
    const Case cases[] = {
        {2, -5, -5, 2, 1},
        {4, -5, 0, 1, 1},
        {5, 0, -9, 1, 1},
        {29, 10, -3, 16, 0},
        {29, 17, 5, 17, 5},
        {31, -90, 0, -90, 1},
        {1, -7, INT_MIN, -7, INT_MIN},
    };
    WipeSurfaces s(8, 8, 32);
    for (const Case& c : cases) {
        const auto wipe = s.Create(c.kind, 100);
        wipe->SetParam(0, c.p0_in);
        wipe->SetParam(1, c.p1_in);
        EXPECT_EQ(wipe->GetParam(0), c.p0_out) << c.kind;
        EXPECT_EQ(wipe->GetParam(1), c.p1_out) << c.kind;
    }
}

// From the duration on a step reports done and leaves the frame alone, at any point of any kind.
TEST(WipeCatalogueTest, AStepAtOrPastTheDurationIsDoneAndDrawsNothing) {
    for (int kind = 1; kind <= 38; ++kind) {
        WipeSurfaces s(23, 17, 32);
        s.FillRandom(static_cast<uint32_t>(kind));
        const auto wipe = s.Create(kind, 1000);
        wipe->Prepare();
        EXPECT_FALSE(StepAt(*wipe, 400)) << kind;
        TDIBX before(23, 17, 32);
        before.Assign(s.frame);
        for (int32_t t : {1000, 1001, INT_MAX}) {
            EXPECT_TRUE(StepAt(*wipe, t)) << kind;
            for (int y = 0; y < 17; ++y) {
                for (int x = 0; x < 23; ++x)
                    ASSERT_EQ(s.frame.GetPixel(x, y), before.GetPixel(x, y)) << kind;
            }
        }
    }
}

TEST(WipeCatalogueTest, AZeroOrNegativeDurationIsDoneAtOnce) {
    WipeSurfaces s(4, 4, 32);
    for (int32_t duration : {0, -5}) {
        const auto wipe = s.Create(1, duration);
        EXPECT_TRUE(StepAt(*wipe, 0));
        EXPECT_TRUE(IsEmpty(wipe->LastRect()));
    }
}

// The frame's clip still holds the last dirty rectangle of the screen when a transition starts;
// the first step must compose the whole frame all the same (these kinds draw with clipped
// operations), and its rectangle is the frame.
TEST(WipeCatalogueTest, TheFirstStepComposesTheWholeFrameWhateverItsClip) {
    for (int kind : {6, 15, 16, 30}) {
        WipeSurfaces s(20, 10, 32);
        s.Fill(0x000000, 0xFFFFFF);
        s.frame.SetClipRect({2, 2, 4, 4});
        const auto wipe = s.Create(kind, 1000);
        wipe->Prepare();
        StepAt(*wipe, 999);
        EXPECT_EQ(wipe->LastRect(), (TRect{0, 0, 20, 10})) << kind;
        EXPECT_EQ(s.frame.GetPixel(19, 9), 0xFFFFFFu) << kind;
    }
}

// A step prepares a wipe nobody prepared.
TEST(WipeCatalogueTest, AStepPreparesAnUnpreparedWipe) {
    WipeSurfaces s(16, 16, 32);
    s.Fill(0x000000, 0xFFFFFF);
    const auto wipe = s.Create(2, 1000);
    EXPECT_FALSE(StepAt(*wipe, 999));
    EXPECT_EQ(s.frame.GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace kiso
