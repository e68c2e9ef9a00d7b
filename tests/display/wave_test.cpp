/*
 * Tests the wave component, which shifts each row of its area sideways by a sine offset and draws
 * its children shifted that way. The fixture writes a 64 x 40 striped picture into a brim file,
 * and a wave at (100, 50) shows it through an images child. The tests check the row offsets and
 * pixels for a given phase, how frame times step the phase, how far a child's dirty area widens,
 * and the save block at several versions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "display/images.h"
#include "display/wave.h"
#include "effects_fixture.h"

namespace kiso {
namespace {

using testing::EffectsTest;
using testing::GetInt;
using testing::SetInt;
using testing::SetStr;

constexpr int kStripes = 64;

// Each column gets its own colour (column 0 is 0x200000, column 1 is 0x200301), so a row shifted
// by any amount differs from an unshifted one.
uint32_t StripeColor(int column) {
    return 0x200000u + static_cast<uint32_t>(column) * 0x000301u;
}

class WaveTest : public EffectsTest {
  protected:
    WaveTest() {
        std::vector<uint32_t> cells;
        TBrimFrameList list;
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = 100;
        frame->picture = std::make_unique<TDIBX>(kStripes, 40, 32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < kStripes; ++x)
                frame->picture->SetPixel(x, y, StripeColor(x));
        list.AddFrame(std::move(frame));
        // The brim bytes are stored under the name that StripedWave's child reads through
        // PR_SOURCE.
        files_["stripes.brm"] = WriteBrim(list);
    }

    // A 64 x 40 wave at (100, 50) holding the stripes at its corner.
    TKisoWave& StripedWave() {
        auto& wave = Make<TKisoWave>(LT_WAVE, "wave");
        wave.SetLeft(100);
        wave.SetTop(50);
        wave.SetWidth(kStripes);
        wave.SetHeight(40);
        auto& child = Make<TKisoImages>(LT_IMAGES, "stripes", &wave);
        SetStr(child, PR_SOURCE, "stripes.brm");
        return wave;
    }

    // Row y of the wave's area shows the stripes shifted by offset; what is shifted in from
    // outside the stripes stays background.
    void ExpectShifted(const std::vector<int32_t>& offsets) {
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < kStripes; ++x) {
                // With an offset of 3, pixel x = 0 maps to column -3 and must be background, and x
                // = 3 must show column 0.
                const int column = x - offsets[static_cast<size_t>(y)];
                const uint32_t expected =
                    column >= 0 && column < kStripes ? StripeColor(column) : kBackground;
                ASSERT_EQ(Pixel(100 + x, 50 + y), expected) << x << "," << y;
            }
        }
    }
};

TEST_F(WaveTest, RowOffsetsFollowTheSineAndShiftTheChildren) {
    TKisoWave& wave = StripedWave();
    EXPECT_EQ(GetInt(wave, PR_AMP), 10);
    EXPECT_EQ(GetInt(wave, PR_WAVELEN), 200);
    EXPECT_EQ(GetInt(wave, PR_DELAY), 2000);
    Frame(15);  // 15 * 256 / 2000: one phase step back, to 254
    ASSERT_EQ(wave.Phase(), 254);
    std::vector<int32_t> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(static_cast<int32_t>(std::nearbyint(
            std::sin(2 * std::numbers::pi * 254 / 256 + 2 * std::numbers::pi * i / 200) * 10)));
    EXPECT_EQ(wave.RowOffsets(), expected);
    // Differing first and last offsets mean the rows really bend, so a single uniform shift could
    // not pass the check.
    EXPECT_NE(expected.front(), expected.back());
    Redraw(wave);
    ExpectShifted(expected);

    // Without amplitude the children are drawn straight into the base.
    SetInt(wave, PR_AMP, 0);
    Redraw(wave);
    ExpectShifted(std::vector<int32_t>(40, 0));
}

TEST_F(WaveTest, PhaseRunsThroughTwoHundredFiftyFiveValues) {
    const struct {
        std::vector<int32_t> frames;
        int32_t phase;
    } cases[] = {
        {{15}, 254},       {{7}, 0},  // 1792 / 2000: no step yet
        {{7, 1}, 254},                // the remainder carried
        {{1992}, 1},                  // 254 steps
        {{2000}, 254},                // 256 steps: a turn of 255 and one more
        {{4000, 15}, 252},            // 512 + 1
    };
    // Each case starts from a fresh wave at phase 0, as the {7} case shows, and releases it
    // afterwards so later cases start clean.
    for (const auto& c : cases) {
        auto& wave = Make<TKisoWave>(LT_WAVE, "w");
        wave.SetHeight(4);
        for (int32_t ms : c.frames)
            Frame(ms);
        EXPECT_EQ(wave.Phase(), c.phase) << c.frames.front();
        list_->Release(wave);
    }
}

TEST_F(WaveTest, ChildDirtyAreaWidensByTheAmplitudeEitherWay) {
    for (int32_t amp : {10, -10}) {
        auto& wave = Make<TKisoWave>(LT_WAVE, "wave");
        wave.SetLeft(50);
        wave.SetTop(50);
        wave.SetWidth(200);
        wave.SetHeight(100);
        SetInt(wave, PR_AMP, amp);
        TKisoControl& child = testing::NewBox(*list_, "box", &wave, 40, 40, 20, 20);
        list_->ActiveBase().Dirty().Clear();
        child.Invalidate();
        ASSERT_EQ(list_->ActiveBase().Dirty().Rects().size(), 1u);
        // The child covers 90..110 both ways inside the wave, and the width grows by |amp| = 10 on
        // each side to 80..120, whatever the sign.
        EXPECT_EQ(list_->ActiveBase().Dirty().Rects()[0], (TRect{80, 90, 120, 110})) << amp;
        list_->Release(wave);
    }
}

TEST_F(WaveTest, SaveLoadSaveAndEveryGate) {
    TKisoWave& wave = StripedWave();
    SetInt(wave, PR_AMP, -7);
    SetInt(wave, PR_WAVELEN, 0);  // becomes 1
    SetInt(wave, PR_DELAY, 900);
    SetInt(wave, PR_PAUSED, 1);
    SetStr(wave, PR_ONIDLE, "idle");
    EXPECT_EQ(GetInt(wave, PR_WAVELEN), 1);
    const std::string bytes = Save(wave);
    // Loading at version 138 and saving again must give the same bytes back.
    auto& copy = dynamic_cast<TKisoWave&>(Load(LT_WAVE, bytes, 138));
    EXPECT_EQ(Save(copy), bytes);
    EXPECT_EQ(copy.RowOffsets().size(), 40u);
    // The paused flag survives the load, so the copy reports that it is not playing.
    EXPECT_EQ(GetInt(copy, PR_PLAYING), 0);

    for (int32_t version : {103, 104}) {
        test::Bytes b;
        testing::PutControlBlock(b, "old", 30, 20, version);
        // Amplitude, wavelength and delay follow the control block, and from version 104 on an
        // idle handler and a paused byte of 1 follow them.
        b.I32(5).I32(50).I32(1000);
        if (version > 103) b.Str("idle").U8(1);
        auto& old = dynamic_cast<TKisoWave&>(Load(LT_WAVE, b.out, version));
        // The offsets take their count, 20, from the height written into the control block.
        EXPECT_EQ(old.RowOffsets().size(), 20u);
        EXPECT_EQ(GetInt(old, PR_PAUSED), version > 103 ? 1 : 0);
        EXPECT_EQ(GetInt(old, PR_DELAY), 1000);
    }
}

}  // namespace
}  // namespace kiso
