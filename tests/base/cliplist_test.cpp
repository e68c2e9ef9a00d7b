/*
 * Checks TClipList, which collects rectangles given as left, top, right, bottom and replaces a
 * stored one with its union with a new rectangle whose gap to it is at most 20. Empty rectangles
 * are dropped, a union can go on to merge with others, and a changed flag tracks whether the list
 * really changed.
 */
#include "base/cliplist.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace kiso {
namespace {

// In unions cascade, 25..90 joins 0..10 across a gap of 15, and the union 0..90 then lies 10 from
// 100..110, so all three end as one.
TEST(ClipList, MergesRectanglesWithinTwentyPixels) {
    const struct {
        const char* what;
        std::vector<TRect> added;
        std::vector<TRect> expected;
    } cases[] = {
        {"gap 15 merges", {{0, 0, 10, 10}, {25, 0, 35, 10}}, {{0, 0, 35, 10}}},
        {"gap 30 keeps two", {{0, 0, 10, 10}, {40, 0, 50, 10}}, {{0, 0, 10, 10}, {40, 0, 50, 10}}},
        {"gap 20 is still near", {{0, 0, 10, 10}, {30, 0, 40, 10}}, {{0, 0, 40, 10}}},
        {"gap 21 is not", {{0, 0, 10, 10}, {31, 0, 40, 10}}, {{0, 0, 10, 10}, {31, 0, 40, 10}}},
        {"vertical gap", {{0, 0, 10, 10}, {0, 30, 10, 40}}, {{0, 0, 10, 40}}},
        {"left of the old one", {{50, 0, 60, 10}, {10, 0, 30, 10}}, {{10, 0, 60, 10}}},
        {"unions cascade", {{0, 0, 10, 10}, {100, 0, 110, 10}, {25, 0, 90, 10}}, {{0, 0, 110, 10}}},
        {"the first near rectangle takes it",
         {{0, 0, 10, 10}, {60, 0, 70, 10}, {200, 0, 210, 10}, {195, 0, 198, 5}},
         {{0, 0, 10, 10}, {60, 0, 70, 10}, {195, 0, 210, 10}}},
        {"empty rectangles are ignored", {{5, 5, 5, 20}, {0, 0, 10, -1}}, {}},
        {"far corners do not overflow",
         {{INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX},
          {INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5}},
         {{INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX},
          {INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5}}},
    };
    for (const auto& c : cases) {
        TClipList list;
        for (const TRect& r : c.added)
            list.Add(r);
        EXPECT_EQ(list.Rects(), c.expected) << c.what;
    }
}

TEST(ClipList, ChangedFlagFollowsRealChanges) {
    TClipList list;
    list.Add({0, 0, 10, 10});
    EXPECT_TRUE(list.Changed());
    list.SetChanged(false);
    list.Add({2, 2, 8, 8});  // inside: nothing changes
    list.Add({3, 3, 3, 3});  // empty
    EXPECT_FALSE(list.Changed());
    // Reaching outside the stored rectangle grows it, which counts as a change.
    list.Add({5, 5, 20, 20});
    EXPECT_TRUE(list.Changed());
    list.SetChanged(false);
    list.Clear();
    // Clear sets the flag although it was reset just before.
    EXPECT_TRUE(list.Changed());
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kiso
