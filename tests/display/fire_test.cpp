/*
 * Checks the fire effect on the controls fixture, whose scripts' generator is seeded with 1234.
 * Each test builds a fire with Make, sizes it through PR_ORIGWIDTH and PR_ORIGHEIGHT, and moves
 * time on with Frame. It then reads back the heat buffer, noise field, decay divisor or decay
 * table. The step test recomputes the rule itself and compares every pixel, so it replaces the
 * noise field after Frame(0) has made the buffer and before the first step.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "display/fire.h"
#include "effects_fixture.h"

namespace kiso {
namespace {

using testing::EffectsTest;
using testing::GetInt;
using testing::SetInt;

class FireTest : public EffectsTest {
  protected:
    // The buffer's size comes from the original-size properties; Width and Height are derived from
    // these and the zoom.
    TKisoFire& Fire(int32_t w, int32_t h) {
        auto& fire = Make<TKisoFire>(LT_FIRE, "fire");
        SetInt(fire, PR_ORIGWIDTH, w);
        SetInt(fire, PR_ORIGHEIGHT, h);
        return fire;
    }
};

// Example for power 0, entry 100: (923 / 1023)^3 * 0.05 is about 0.0367, 5.5 - 0.0367 = 5.4633,
// and 100 / 5.4633 = 18.3, which rounds to 18.
TEST_F(FireTest, PowerSetsTheDecayDivisorAndTable) {
    // Entries worked out by hand from i / (d - ((1023 - i) / 1023)^3 * 0.05), rounded half to
    // even, 254 from 255 up.
    const struct {
        int32_t power;
        double divisor;
        // Pairs of table index and the entry expected there for that power.
        std::vector<std::pair<int, int>> entries;
    } cases[] = {
        {0, 5.5, {{0, 0}, {16, 3}, {100, 18}, {255, 47}, {511, 93}, {749, 136}, {1023, 186}}},
        {255,
         2.94501953125,
         {{16, 6}, {100, 34}, {255, 87}, {511, 174}, {700, 238}, {748, 254}, {1016, 254}}},
        {300, 2.94501953125, {{700, 238}}},  // held to 255
    };
    // A new fire is made for each case, so no earlier power can leak into the divisor or table.
    for (const auto& c : cases) {
        auto& fire = Make<TKisoFire>(LT_FIRE, "fire");
        SetInt(fire, PR_POWER, c.power);
        EXPECT_EQ(fire.DecayDivisor(), c.divisor) << c.power;
        // The largest index used is 1023, the last slot of the 1024-entry table.
        for (const auto& [i, expected] : c.entries)
            EXPECT_EQ(fire.DecayTable()[static_cast<size_t>(i)], expected) << c.power << " " << i;
    }
    // A new fire has power 1 but the divisor 4.5.
    auto& fresh = Make<TKisoFire>(LT_FIRE, "fresh");
    // Power reads back as 1 here, yet the divisor is 4.5 rather than a value on the power-0-to-255
    // scale above.
    EXPECT_EQ(GetInt(fresh, PR_POWER), 1);
    EXPECT_EQ(fresh.DecayDivisor(), 4.5);
    // Traced: (273 / 1023)^3 * 0.05 is about 0.00095, 4.5 - 0.00095 = 4.49905, and 750 / 4.49905 =
    // 166.7, which rounds to 167.
    EXPECT_EQ(fresh.DecayTable()[750], 167);
}

// The rules computed here with a second buffer for the new rows, against the fire's in-place step.
TEST_F(FireTest, TwentyFiveStepsFollowTheRules) {
    constexpr int W = 64, H = 48;
    TKisoFire& fire = Fire(W, H);
    SetInt(fire, PR_POWER, 40);
    // Frame(0) makes the buffer without stepping, so every cell starts at the cold level 16, as
    // buf assumes below.
    Frame(0);  // the buffer is made, cold
    ASSERT_FALSE(fire.RestartPending());
    std::vector<uint8_t>& noise = fire.Noise();
    ASSERT_EQ(noise.size(), size_t{W * H});
    // The noise is drawn from the scripts' generator, pixel by pixel along the rows.
    TScriptRandom expected;
    // The same seed as the fixture's, so the noise must be the generator's first W * H draws after
    // construction.
    expected.SetSeed(1234);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(noise[static_cast<size_t>(i)], expected.Next(9)) << i;
    // From here on the test's own field.
    for (int i = 0; i < W * H; ++i)
        noise[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / W * 5) % 9);

    // Matches the cold buffer that Frame(0) leaves.
    std::vector<int> buf(W * H, 16);
    const std::array<uint8_t, 1024>& decay = fire.DecayTable();
    // The fire scrolls its noise: one row per step, and one column every eighth row move. After 25
    // steps the row offset is 25 and the column offset is 3, having moved at 8, 16 and 24.
    int row_off = 0, col_off = 0;
    for (int step = 0; step < 25; ++step) {
        // Exactly 40 ms, so each call is one step.
        Frame(40);
        row_off = (row_off + 1) % H;
        if (row_off % 8 == 0) col_off = (col_off + 1) % W;
        // The bottom four rows are reset to 254 before each step; they are the heat source.
        for (int y = H - 4; y < H; ++y)
            for (int x = 0; x < W; ++x)
                buf[y * W + x] = 254;
        // Each cell reads only its own old value and rows below it. Working from a copy therefore
        // gives what an in-place top-down pass gives.
        std::vector<int> next = buf;
        // y stops at H - 3 so that y + 2 stays inside the buffer. The edge columns are never
        // computed, and the last two rows keep 254.
        for (int y = 0; y <= H - 3; ++y) {
            for (int x = 1; x <= W - 2; ++x) {
                // Four cells of at most 254 sum to at most 1016, which stays inside the 1024-entry
                // decay table.
                const int s = buf[(y + 1) * W + x - 1] + buf[(y + 1) * W + x + 1] + buf[y * W + x] +
                              buf[(y + 2) * W + x];
                // Both offsets wrap with modulo, and the noise row is taken one below the cell.
                const int v = decay[s] - noise[(col_off + x) % W + ((row_off + y + 1) % H) * W];
                // A cell never falls below 16, the cold level.
                next[y * W + x] = std::max(std::max(v, 0), 16);
            }
        }
        buf = next;
    }
    int hot = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The heat buffer holds one value per pixel, and that value is compared directly with
            // the recomputed cell.
            ASSERT_EQ(int(fire.HeatBuffer().GetPixel(x, y)), buf[y * W + x]) << x << "," << y;
            // Only cells above the four source rows count as risen heat.
            hot += buf[y * W + x] > 16 && y < H - 4;
        }
    }
    EXPECT_GT(hot, 100);  // the heat has risen well above the source rows
}

// Steps happen only once 40 ms have gathered, at most once per Frame, and not while the animation
// is paused.
TEST_F(FireTest, StepsEveryFortyMillisecondsAtMostOnceAnUpdate) {
    TKisoFire& fire = Fire(16, 16);
    Frame(0);
    // Heat climbs at most two rows a step: one row by its own cell, one by the cell two below.
    const auto top_of_heat = [&fire] {
        for (int y = 0; y < 16; ++y)
            if (fire.HeatBuffer().GetPixel(8, y) > 16) return y;
        return 16;
    };
    const auto buffer = [&fire] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels.push_back(fire.HeatBuffer().GetPixel(x, y));
        return pixels;
    };
    // 39 ms is short of one step, so nothing has risen yet.
    Frame(39);
    EXPECT_EQ(top_of_heat(), 16);  // not yet
    Frame(1);
    EXPECT_EQ(top_of_heat(), 10);  // the source rows 12..15 and two above
    // 200 ms buys only one step. If the surplus were carried over, the 39 ms below would step
    // again and change the buffer.
    Frame(200);                    // one step, the rest of the time dropped
    EXPECT_GE(top_of_heat(), 8);
    const std::vector<uint32_t> after = buffer();
    Frame(39);
    EXPECT_EQ(buffer(), after);
    // Even with a full 40 ms, a paused fire does not step.
    SetInt(fire, PR_ANIPAUSED, 1);
    Frame(40);
    EXPECT_EQ(buffer(), after);
}

// For widths or heights too small to hold a computed cell, including zero and negative sizes, the
// heat buffer stays cold at whatever size it has.
TEST_F(FireTest, TooSmallBuffersNeverStep) {
    for (auto [w, h] : {std::pair{2, 10}, {10, 3}, {0, 0}, {-5, 8}}) {
        TKisoFire& fire = Fire(w, h);
        for (int i = 0; i < 3; ++i)
            Frame(40);
        const TDIBX& heat = fire.HeatBuffer();
        for (int y = 0; y < heat.Height(); ++y)
            for (int x = 0; x < heat.Width(); ++x)
                EXPECT_EQ(heat.GetPixel(x, y), 16u) << w << "x" << h;
        // Each fire is released before the next size is tried.
        list_->Release(fire);
    }
}

// Width is the original width times the X zoom over 256: 80 * 512 / 256 = 160. A Y zoom of 0 is
// stored as 1, so the height is 60 * 1 / 256 = 0.
TEST_F(FireTest, SizeFollowsBufferAndZoomAndIgnoresWidthWrites) {
    TKisoFire& fire = Fire(80, 60);
    EXPECT_EQ(fire.Width(), 80);
    SetInt(fire, PR_ZOOMX, 512);
    SetInt(fire, PR_ZOOMY, 0);  // becomes 1
    EXPECT_EQ(fire.Width(), 160);
    EXPECT_EQ(fire.Height(), 0);
    EXPECT_EQ(GetInt(fire, PR_ZOOMY), 1);
    SetInt(fire, PR_WIDTH, 5);
    EXPECT_EQ(fire.Width(), 160);
}

// Draw is tested against the fixture's background, first unzoomed and then with X zoom 512.
TEST_F(FireTest, DrawsAddedAboveTheColdLevelAtFullSizeElseStretched) {
    TKisoFire& fire = Fire(20, 20);
    Frame(0);
    Redraw(fire);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Pixel(x, y), kBackground) << "cold is never drawn";
    Frame(40);
    Redraw(fire);
    // The source rows hold 254: grey 254 added to the background saturates every channel.
    EXPECT_EQ(Pixel(5, 19), 0xFFFFFFu);
    EXPECT_EQ(Pixel(5, 0), kBackground);

    SetInt(fire, PR_ZOOMX, 512);
    Redraw(fire);
    // 20 * 512 / 256 = 40.
    EXPECT_EQ(fire.Width(), 40);
    EXPECT_EQ(Pixel(30, 0), 0x101010u) << "stretched opaquely, cold as grey 16";
    EXPECT_EQ(Pixel(30, 19), 0xFEFEFEu);
}

// A full save compared byte for byte, then hand-built blocks in the layouts of versions 103 and
// 104.
TEST_F(FireTest, SaveLoadSaveAndEveryGate) {
    TKisoFire& fire = Fire(40, 30);
    SetInt(fire, PR_POWER, 200);
    SetInt(fire, PR_ZOOMY, 384);
    SetInt(fire, PR_PAUSED, 1);
    testing::SetStr(fire, PR_ONIDLE, "idle");
    const std::string bytes = Save(fire);
    // 138 is the version passed to the loader for the current layout.
    TKisoControl& loaded = Load(LT_FIRE, bytes, 138);
    auto& copy = dynamic_cast<TKisoFire&>(loaded);
    EXPECT_EQ(Save(copy), bytes);
    EXPECT_TRUE(copy.RestartPending()) << "a loaded fire makes its buffer again";
    EXPECT_EQ(copy.DecayDivisor(), fire.DecayDivisor());
    EXPECT_EQ(GetInt(copy, PR_PLAYING), 0);

    for (int32_t version : {103, 104}) {
        test::Bytes b;
        testing::PutControlBlock(b, "old", 40, 30, version);
        // After the control block come 0, the width 40, the height 30 and the X zoom 512. The
        // leading 0 gives the divisor 5.5, the same as power 0 above.
        b.I32(0).I32(40).I32(30).I32(512);
        // Only version 104 and later carry a string, a byte and the Y zoom 128.
        if (version >= 104) b.Str("idle").U8(1).I32(128);
        auto& old = dynamic_cast<TKisoFire&>(Load(LT_FIRE, b.out, version));
        EXPECT_EQ(GetInt(old, PR_ORIGWIDTH), 40);
        EXPECT_EQ(GetInt(old, PR_ZOOMX), 512);
        // Version 103 has no Y zoom field, and the loaded fire reads back 256.
        EXPECT_EQ(GetInt(old, PR_ZOOMY), version >= 104 ? 128 : 256);
        EXPECT_EQ(old.DecayDivisor(), 5.5);
    }
}

}  // namespace
}  // namespace kiso
