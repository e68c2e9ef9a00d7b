/*
 * Checks that PCM audio of each supported layout is turned into 16-bit stereo at 44.1 kHz, that
 * gain scales samples, and how a pumped wave output mixes looping and overlapping buffers. An
 * in-memory PCM stream is handed to the output with AddBuffer. Each Pump mixes one block into the
 * mixer, and the test then pulls that block's frames back out. A manual clock is advanced by hand
 * to decide when a buffer counts as finished, so no real time passes. The last test runs a media
 * timer on its own thread and checks that it only steps while enabled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "media/wavconvert.h"
#include "media/wavouts.h"
#include "platform/clock.h"

namespace kiso {
namespace {

// Builds a plain PCM header, format tag 1, whose derived fields follow from the rest. For example,
// 2 channels of 16 bits give a block_align of 4 bytes a frame, and 4 * 44100 = 176400 bytes a
// second.
KisoWaveFormat Format(uint16_t channels, uint32_t rate, uint16_t bits) {
    KisoWaveFormat f{};
    f.format_tag = 1;
    f.channels = channels;
    f.samples_per_second = rate;
    f.bits_per_sample = bits;
    f.block_align = static_cast<uint16_t>(channels * bits / 8);
    f.average_bytes_per_second = f.block_align * rate;
    return f;
}

TEST(WaveConversion, EveryLayoutBecomesSixteenBitStereoAt44kHz) {
    // Two source frames in each layout, and the output frames they must give.
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        std::vector<uint8_t> source;
        std::vector<int16_t> out;
    };
    // 8-bit samples are unsigned. 0x80 is silence and each step above it is 256, so 0xFF gives
    // (255 - 128) * 256 = 32512 and 0x00 gives -32768. Mono is copied to both channels, and 22.05
    // kHz repeats each frame twice.
    const Case cases[] = {
        {2, 44100, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, {1, -1, -32768, 32767}},
        {1, 44100, 16, {0x10, 0x00, 0xF0, 0xFF}, {16, 16, -16, -16}},
        {2, 22050, 16, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}, {1, 2, 1, 2, 3, 4, 3, 4}},
        {1, 22050, 16, {0x05, 0x00, 0x06, 0x00}, {5, 5, 5, 5, 6, 6, 6, 6}},
        {2, 44100, 8, {0x80, 0x00, 0xFF, 0x81}, {0, -32768, 32512, 256}},
        {1, 44100, 8, {0x00, 0xC0}, {-32768, -32768, 16384, 16384}},
        {2, 22050, 8, {0x80, 0x81, 0x7F, 0x80}, {0, 256, 0, 256, -256, 0, -256, 0}},
        {1, 22050, 8, {0x81, 0x7F}, {256, 256, 256, 256, -256, -256, -256, -256}},
    };
    for (const Case& c : cases) {
        const KisoWaveFormat format = Format(c.channels, c.rate, c.bits);
        // This is 1 at 44.1 kHz and 2 at 22.05 kHz, so the buffer below holds 2 source frames * 2
        // channels * copies samples.
        const int32_t copies = OutputFramesPerSourceFrame(format);
        std::vector<int16_t> out(2 * 2 * static_cast<size_t>(copies));
        ConvertToOutput(format, c.source.data(), 2, out.data());
        EXPECT_EQ(out, c.out) << c.channels << " channels " << c.rate << " Hz " << c.bits;
    }
    // Layouts outside the table report 0 copies instead of a frame count.
    EXPECT_EQ(OutputFramesPerSourceFrame(Format(2, 48000, 16)), 0);
    EXPECT_EQ(OutputFramesPerSourceFrame(Format(2, 44100, 24)), 0);
}

TEST(WaveConversion, GainBelow255ScalesWithAnArithmeticShift) {
    std::vector<int16_t> samples = {1000, -1000, 32767, -32768, -1};
    // A gain of 128 halves each sample by an arithmetic shift, which rounds toward negative
    // infinity. So 32767 becomes 16383 and -1 stays -1.
    ApplyWaveGain(samples.data(), samples.size(), 128);
    EXPECT_EQ(samples, (std::vector<int16_t>{500, -500, 16383, -16384, -1}));
    // A gain of 255 leaves the samples as they are.
    ApplyWaveGain(samples.data(), samples.size(), 255);
    EXPECT_EQ(samples[0], 500);
}

// PCM bytes in memory.
class TMemoryPcm final : public IPcmStream {
  public:
    TMemoryPcm(KisoWaveFormat format, std::vector<uint8_t> bytes)
        : format_(format), bytes_(std::move(bytes)) {}
    const KisoWaveFormat& Format() const override { return format_; }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    // The position is clamped into [0, Size()], so Read below never starts past the end.
    void SetPosition(int64_t p) override { position_ = std::clamp<int64_t>(p, 0, Size()); }
    size_t Read(void* buffer, size_t count) override {
        // Reads at most the bytes that remain, so a read at the end copies nothing and returns 0.
        const size_t n = std::min<size_t>(count, bytes_.size() - static_cast<size_t>(position_));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += static_cast<int64_t>(n);
        return n;
    }

  private:
    KisoWaveFormat format_;
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

class WaveOutputTest : public ::testing::Test {
  protected:
    // 100 ms blocks: 4,410 frames.
    static constexpr int32_t kDelay = 100;

    std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        mixer_.Pull(out.data(), static_cast<int32_t>(frames));
        return out;
    }
    // One mixing step and the frames of one block, as the output takes them.
    std::vector<int16_t> NextBlock() {
        output_.Pump();
        return Pull(output_.BlockFrames());
    }

    platform::TManualClock clock_;
    TAudioMixer mixer_;
    // The output is pumped by hand rather than from a thread, and it takes its time from the
    // manual clock.
    TWavOut output_{clock_, mixer_, kDelay, TMediaDrive::Pumped};
};

TEST_F(WaveOutputTest, AShortLoopRepeatsInsideOneBlock) {
    // Start succeeds only once; a second call returns false.
    ASSERT_TRUE(output_.Start());
    EXPECT_FALSE(output_.Start());
    // Three 8-bit mono frames at 22.05 kHz: six output frames a round.
    TWavBuffer* buffer = output_.AddBuffer(
        std::make_unique<TMemoryPcm>(Format(1, 22050, 8), std::vector<uint8_t>{0x81, 0x82, 0x83}));
    buffer->SetLoop(true);
    buffer->Play();
    const std::vector<int16_t> block = NextBlock();
    for (size_t frame = 0; frame < output_.BlockFrames(); ++frame) {
        // The source bytes 0x81, 0x82 and 0x83 become 256, 512 and 768, each held for two output
        // frames. The three-byte loop therefore repeats every six frames. For example, frame 7
        // gives 7 / 2 % 3 = 0, which is 256.
        const int16_t expected = static_cast<int16_t>((1 + frame / 2 % 3) * 256);
        ASSERT_EQ(block[2 * frame], expected) << frame;
        ASSERT_EQ(block[2 * frame + 1], expected) << frame;
    }
    EXPECT_FALSE(buffer->IsFinished());
}

TEST_F(WaveOutputTest, ALoopStartPastTheEndEndsTheSoundInsteadOfSpinning) {
    output_.Start();
    TWavBuffer* buffer = output_.AddBuffer(
        std::make_unique<TMemoryPcm>(Format(2, 44100, 16), std::vector<uint8_t>(400, 0x10)));
    buffer->SetLoop(true);
    // The loop start lies far past the 400 bytes of data.
    buffer->SetLoopStart(1 << 20);
    buffer->Play();
    const std::vector<int16_t> block = NextBlock();
    // Two 0x10 bytes read as one little-endian sample make 0x1010.
    EXPECT_EQ(block[0], 0x1010);
    // 400 bytes are 100 stereo 16-bit frames, so frame 100 is past the data and silent.
    EXPECT_EQ(block[2 * 100], 0);
    // This is one millisecond more than the 2 * kDelay + 10 that the next test shows is not yet
    // enough.
    clock_.Advance(2 * kDelay + 11);
    EXPECT_TRUE(buffer->IsFinished());
}

TEST_F(WaveOutputTest, BuffersMixSaturatedAndReportTheirEndLate) {
    output_.Start();
    // 4 * 4410 bytes are 4410 stereo 16-bit frames, exactly one block.
    std::vector<uint8_t> loud(4 * 4410);
    for (size_t i = 0; i < loud.size(); i += 2) {
        loud[i] = 0x00;
        loud[i + 1] = 0x60;  // 24576
    }
    TWavBuffer* a = output_.AddBuffer(std::make_unique<TMemoryPcm>(Format(2, 44100, 16), loud));
    TWavBuffer* b = output_.AddBuffer(std::make_unique<TMemoryPcm>(Format(2, 44100, 16), loud));
    a->Play();
    b->Play();
    // A gain of 128 halves b's 24576 to 12288.
    b->SetGain(128);
    const std::vector<int16_t> block = NextBlock();
    EXPECT_EQ(block[0], 32767);  // 24576 + 12288, held at the top
    // Ended when the data ran out, but finished only once the queue has played.
    EXPECT_FALSE(a->IsFinished());
    // At 210 ms the queued audio has not yet played out.
    clock_.Advance(2 * kDelay + 10);
    EXPECT_FALSE(a->IsFinished());
    clock_.Advance(1);
    EXPECT_TRUE(a->IsFinished());
    // Once the buffer is finished, its position has reached its full size.
    EXPECT_EQ(a->Position(), a->Size());
}

TEST_F(WaveOutputTest, ThePositionEstimateIsWholeFramesInsideTheSound) {
    output_.Start();
    TWavBuffer* buffer = output_.AddBuffer(
        std::make_unique<TMemoryPcm>(Format(2, 44100, 16), std::vector<uint8_t>(4 * 44100, 0)));
    buffer->Play();
    output_.Pump();  // two blocks queued: 200 ms read, nothing heard yet
    // The position is 4 * 4410 bytes, one 100 ms block of 4-byte frames.
    EXPECT_EQ(buffer->Position(), 4 * 4410);
    clock_.Advance(3);
    EXPECT_EQ(buffer->Position() % 4, 0);
    // A position of 3 falls inside the first 4-byte frame and is rounded down to that frame's
    // start.
    buffer->SetPosition(3);
    EXPECT_EQ(buffer->Position(), 0);
}

}  // namespace
}  // namespace kiso

namespace kiso {
namespace {

// In a window the media's timers are threads: a step runs every period while enabled, never
// while disabled, and the thread ends with the timer.
TEST(MediaTimer, AThreadStepsOnlyWhileEnabled) {
    std::atomic<int> steps{0};
    // The timer is created disabled, with a period of 2, so no steps are counted during the first
    // sleep.
    TMediaTimer timer(TMediaDrive::Threads, 2, [&steps] { ++steps; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(steps.load(), 0);
    {
        // Enabling and disabling happen while holding the timer's own lock.
        std::lock_guard guard(timer.Lock());
        timer.SetEnabled(true);
    }
    // The deadline bounds the wait, so a thread that never steps fails the check below instead of
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (steps.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(steps.load(), 3);
    {
        std::lock_guard guard(timer.Lock());
        timer.SetEnabled(false);
    }
    // Once the timer is disabled under the lock, the count must stay where it is.
    const int stopped_at = steps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(steps.load(), stopped_at);
    timer.Pump();  // pumping is for headless timers only
    EXPECT_EQ(steps.load(), stopped_at);
}

}  // namespace
}  // namespace kiso
