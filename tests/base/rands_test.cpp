#include "base/rands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace kiso {
namespace {

TEST(KsRandom, NextFollowsTheRecurrence) {
    TKsRandom one(1);
    for (int32_t expected : {1, 6, 31, 156, 781})
        EXPECT_EQ(one.Next(), expected);

    // The state wraps at 32 bits: from 1583462804 (the archive key) the first values are the
    // increment itself and then 6 times it, modulo 2^32.
    TKsRandom key(1583462804);
    EXPECT_EQ(key.Next(), 1583462804);
    EXPECT_EQ(key.Next(), static_cast<int32_t>(uint32_t{1583462804} * 6u));
}

TEST(KsRandom, DrawGivesAPermutationFixedByTheIncrement) {
    // Increment 0 keeps the state at 0, so every draw takes the first entry left.
    TKsRandom identity(0);
    identity.Reset(5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(identity.Draw(), i);
    EXPECT_EQ(identity.Draw(), -1);

    // Increment 1, pool of 4: states 1, 6, 31, 156 pick entries 1 of {0,1,2,3}, 0 of {0,2,3},
    // 1 of {2,3}, 0 of {2}.
    TKsRandom one(1);
    one.Reset(4);
    std::vector<int32_t> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(one.Draw());
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 0, 3, 2}));

    TKsRandom big(12345);
    big.Reset(1000);
    std::vector<int32_t> all;
    for (int i = 0; i < 1000; ++i)
        all.push_back(big.Draw());
    std::sort(all.begin(), all.end());
    std::vector<int32_t> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(all, expected);
}

TEST(ScriptRandom, DrawsTheHighHalfOfSeedTimesN) {
    // From seed 0 the seeds run 1, 134775814, 3698175007, 870078620, 1172187917, ...; a range
    // n <= 0 gives 0 but still takes its turn.
    TScriptRandom random;
    const struct {
        int32_t n, expected;
    } draws[] = {{100, 0}, {100, 3}, {100, 86}, {-1, 0}, {0, 0}};
    for (const auto& draw : draws)
        EXPECT_EQ(random.Next(draw.n), draw.expected);
    EXPECT_EQ(random.Seed(), 1172187917u);
    // The real draw is the next seed over 2^32.
    EXPECT_EQ(random.NextReal(), ((1172187917u * 134775813u) + 1u) / 4294967296.0);

    // The same seed gives the same sequence.
    TScriptRandom a, b;
    a.SetSeed(12345);
    b.SetSeed(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.Next(6), b.Next(6));
    EXPECT_EQ(a.Seed(), b.Seed());
}

}  // namespace
}  // namespace kiso
