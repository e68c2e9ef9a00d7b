/*
 * Exercises the library's player entry points directly. Each test writes a fixture with sox,
 * oggenc, oggdec or ffmpeg, adds a player over the file through the harness, starts it and pulls
 * the mixer. The pulled samples are then compared with a reference decode or a measured level. The
 * cases cover exact WAV output, Ogg decoding, 8-bit rate expansion, volume, repeat, length, WMA,
 * refusal of data that is no sound, and the decoder-stream entries that return the file's own PCM.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media_fixtures.h"

namespace kiso::test {
namespace {

// Output frames per second, so kRate / 2 frames are half a second.
constexpr size_t kRate = 44100;

class MediaLibraryTest : public ::testing::Test {
  protected:
    std::string File(const std::string& name) const { return dir_.File(name); }

    TempDir dir_;
    TLibraryHarness harness_;
};

TEST_F(MediaLibraryTest, SixteenBitStereoWavPlaysBitExact) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("sweep.wav") +
                " synth 1.5 sine 100-8000 sine 300-3000 gain -3");
    const std::vector<int16_t> expected = WavSamples(dir_.Read("sweep.wav"));
    const KisoHandle handle = harness_.AddPlayer(File("sweep.wav"));
    ASSERT_NE(handle, 0u);
    harness_.Entries().kisoOggPlay(handle);
    // expected holds interleaved stereo samples, so its size / 2 is the frame count. The 1000
    // extra frames add 2000 samples, which must all be silence.
    const std::vector<int16_t> pulled = harness_.Pull(expected.size() / 2 + 1000);
    ASSERT_EQ(pulled.size(), expected.size() + 2000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pulled.begin()));
    // After the end: silence, and the end is reported.
    EXPECT_TRUE(std::all_of(pulled.begin() + static_cast<ptrdiff_t>(expected.size()), pulled.end(),
                            [](int16_t s) { return s == 0; }));
    EXPECT_NE(harness_.Entries().kisoOggIsEnd(handle), 0);
    EXPECT_EQ(harness_.Entries().kisoOggIsPlaying(handle), 0);
}

TEST_F(MediaLibraryTest, OggPlaysWithinOneStepOfOggdec) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("tone.wav") + " synth 2 sine 440 sine 660");
    MakeFixture("oggenc -Q -q 4 -o " + File("tone.ogg") + " " + File("tone.wav"));
    MakeFixture("oggdec -Q -o " + File("decoded.wav") + " " + File("tone.ogg"));
    const std::vector<int16_t> expected = WavSamples(dir_.Read("decoded.wav"));
    const KisoHandle handle = harness_.AddPlayer(File("tone.ogg"));
    ASSERT_NE(handle, 0u);
    // Two seconds of sound must report 2000 ms, within one.
    EXPECT_NEAR(harness_.Entries().kisoOggGetLen(handle), 2000, 1);
    harness_.Entries().kisoOggPlay(handle);
    const std::vector<int16_t> pulled = harness_.Pull(expected.size() / 2);
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(expected[i] - pulled[i]));
    EXPECT_LE(worst, 1);
}

// sox writes one unsigned byte per frame. The 22,050 Hz mono stream comes out at 44.1 kHz stereo
// by repeating each value, so byte i fills samples 4i to 4i+3. For example, a byte of 192 must
// give (192 − 128) × 256 = 16384.
TEST_F(MediaLibraryTest, EightBitMonoAt22kHzIsTheExactExpansion) {
    MakeFixture("sox -n -r 22050 -b 8 -c 1 " + File("low.wav") + " synth 0.5 sine 300");
    const std::string data = WavData(dir_.Read("low.wav"));
    const KisoHandle handle = harness_.AddPlayer(File("low.wav"));
    ASSERT_NE(handle, 0u);
    harness_.Entries().kisoOggPlay(handle);
    const size_t frames = data.size();
    const std::vector<int16_t> pulled = harness_.Pull(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>((static_cast<uint8_t>(data[i]) - 128) * 256);
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(pulled[4 * i + k], sample) << "frame " << i;
    }
}

// Volume is in hundredths of a decibel: -2000 must lower the RMS of the same noise by 20 dB,
// measured as 20 × log10 of the level ratio. The loud player is deleted first so the two never
// mix.
TEST_F(MediaLibraryTest, VolumeMinus2000LowersTheLevelBy20Decibels) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("noise.wav") + " synth 1 pinknoise gain -6");
    const KisoHandle loud = harness_.AddPlayer(File("noise.wav"));
    harness_.Entries().kisoOggPlay(loud);
    const std::vector<int16_t> full = harness_.Pull(kRate / 2);
    harness_.Entries().kisoOggmanDel(loud);
    const KisoHandle quiet = harness_.AddPlayer(File("noise.wav"));
    harness_.Entries().kisoOggSetVol(quiet, -2000);
    EXPECT_EQ(harness_.Entries().kisoOggGetVol(quiet), -2000);
    harness_.Entries().kisoOggPlay(quiet);
    const std::vector<int16_t> lowered = harness_.Pull(kRate / 2);
    const double drop =
        20 * std::log10(Rms(lowered.data(), lowered.size()) / Rms(full.data(), full.size()));
    EXPECT_NEAR(drop, -20.0, 0.1);
}

// With repeat on and the repeat position at 1000 ms, the end must jump to frame 44,100 of the
// decode.
TEST_F(MediaLibraryTest, RepeatContinuesExactlyAtTheRepeatPosition) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("loop.wav") +
                " synth 2 sine 200-2000 gain -3");
    MakeFixture("oggenc -Q -q 5 -o " + File("loop.ogg") + " " + File("loop.wav"));
    MakeFixture("oggdec -Q -o " + File("loop-decoded.wav") + " " + File("loop.ogg"));
    const std::vector<int16_t> decoded = WavSamples(dir_.Read("loop-decoded.wav"));
    const KisoHandle handle = harness_.AddPlayer(File("loop.ogg"));
    harness_.Entries().kisoOggSetAutoRepeat(handle, -1);
    harness_.Entries().kisoOggSetRepeatPos(handle, 1000);
    EXPECT_EQ(harness_.Entries().kisoOggGetRepeatPos(handle), 1000);
    harness_.Entries().kisoOggPlay(handle);
    const size_t length = decoded.size() / 2;
    const std::vector<int16_t> pulled = harness_.Pull(length + kRate / 2);
    // The frames after the end are the decode from frame 44,100 on, sample for sample (within
    // the one step two decodes may differ by).
    int worst = 0;
    // pulled[2 × length] is the first sample after the end, and decoded[2 × kRate] is the first
    // sample of frame 44,100. kRate samples cover half a second of stereo frames.
    for (size_t i = 0; i < kRate; ++i)
        worst = std::max(worst, std::abs(pulled[2 * length + i] - decoded[2 * kRate + i]));
    EXPECT_LE(worst, 1);
    EXPECT_EQ(harness_.Entries().kisoOggIsEnd(handle), 0);
    // The pull ran half a second past the end, so the position is 1000 + 500 ms.
    EXPECT_NEAR(harness_.Entries().kisoOggGetPosition(handle), 1500, 1);
}

// 12.345 s of sound must report 12345 ms, within one, for the WAV and for its Ogg encoding.
TEST_F(MediaLibraryTest, ReportsTheLengthToTheMillisecond) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("long.wav") + " synth 12.345 sine 500");
    MakeFixture("oggenc -Q -o " + File("long.ogg") + " " + File("long.wav"));
    for (const char* name : {"long.wav", "long.ogg"}) {
        const KisoHandle handle = harness_.AddPlayer(File(name));
        EXPECT_NEAR(harness_.Entries().kisoOggGetLen(handle), 12345, 1) << name;
    }
}

// The WMA entry takes the file's bytes in memory rather than a stream. Its length is checked
// against ffprobe's duration.
TEST_F(MediaLibraryTest, WindowsMediaAudioDecodesThroughFfmpeg) {
    MakeFixture("sox -n -r 44100 -b 16 -c 2 " + File("w.wav") + " synth 1.5 sine 440");
    MakeFixture("ffmpeg -loglevel quiet -y -i " + File("w.wav") + " -c:a wmav2 -b:a 128k " +
                File("w.wma"));
    const std::string bytes = dir_.Read("w.wma");
    const KisoHandle handle =
        harness_.Entries().kisoWmpmanAdd(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_NE(handle, 0u);
    const double probed = std::stod(CommandOutput(
        "ffprobe -v error -show_entries format=duration -of csv=p=0 " + File("w.wma")));
    EXPECT_NEAR(harness_.Entries().kisoWmpGetLen(handle), probed * 1000, 1);
    harness_.Entries().kisoWmpPlay(handle);
    const std::vector<int16_t> pulled = harness_.Pull(kRate);
    // The level is measured over 44,100 samples starting a quarter second in, past any start-up
    // delay of the decoder.
    EXPECT_GT(Rms(pulled.data() + kRate / 2, kRate), 1000.0);
    harness_.Entries().kisoWmpmanDel(handle);
}

// None of these may make a player: an Ogg page mark with nothing after it, a RIFF header without
// chunks, an empty file, a WAV whose rate field is 4,000,000, and three bytes given to the WMA
// entry.
TEST_F(MediaLibraryTest, DataThatIsNoSoundMakesNoPlayer) {
    dir_.Write("junk.ogg", "OggS but nothing after it");
    dir_.Write("junk.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
    dir_.Write("empty.wav", "");
    // A rate no sound has would make every output frame pass over thousands of samples.
    std::string fast = std::string("RIFF\x2C\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24);
    const uint32_t rate = 4'000'000;
    fast.append(reinterpret_cast<const char*>(&rate), 4);
    fast += std::string("\0\x09\x3D\0\x04\0\x10\0data\x08\0\0\0", 16) + std::string(8, 'x');
    dir_.Write("fast.wav", fast);
    for (const char* name : {"junk.ogg", "junk.wav", "empty.wav", "fast.wav"})
        EXPECT_EQ(harness_.AddPlayer(File(name)), 0u) << name;
    EXPECT_EQ(harness_.Entries().kisoWmpmanAdd("xyz", 3), 0u);
}

// The decoder-stream entries must report the format sox wrote (8-bit, mono, 22,050 Hz) and a size
// equal to the data chunk, and must read back exactly those bytes.
TEST_F(MediaLibraryTest, DecoderStreamsGiveTheFilesOwnPcm) {
    MakeFixture("sox -n -r 22050 -b 8 -c 1 " + File("d.wav") + " synth 0.25 sine 300");
    const std::string data = WavData(dir_.Read("d.wav"));
    auto stream = TFileRangeStream::WholeFile(File("d.wav"));
    const TKisoEntries& e = harness_.Entries();
    const KisoHandle handle = e.kisoOggStrmanAdd(stream.get(), 0);
    ASSERT_NE(handle, 0u);
    KisoWaveFormat format{};
    ASSERT_NE(e.kisoOggStrGetFormat(handle, &format), 0);
    EXPECT_EQ(format.bits_per_sample, 8);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samples_per_second, 22050u);
    EXPECT_EQ(e.kisoOggStrGetSize(handle), static_cast<int64_t>(data.size()));
    std::string read(data.size(), '\0');
    EXPECT_EQ(e.kisoOggStrRead(handle, read.data(), static_cast<int32_t>(read.size())),
              static_cast<int32_t>(data.size()));
    EXPECT_EQ(read, data);
    // Seeking past the end stops at the decoded size.
    EXPECT_EQ(e.kisoOggStrSetPos(handle, 1 << 30), static_cast<int64_t>(data.size()));
    // Deleted here because the harness only deletes players it added itself, and before stream
    // leaves scope.
    e.kisoOggStrmanDel(handle);
}

}  // namespace
}  // namespace kiso::test
