/*
 * Checks audio capture into a 16-bit stereo WAV file at 44100 Hz, from the capture object driven
 * directly up to a whole headless player run. Each frame of 15 ms pulls 661.5 frames on average,
 * so the fraction has to carry from one pump to the next for the file length to come out exact.
 * The fixture test sends WAV, Ogg and MIDI sounds through the media managers, the mixer and the
 * capture, and then compares the samples with reference decoders or with where notes play. Each
 * media object is destroyed before its file is read, so the file is complete when it is read.
 */
#include <gtest/gtest.h>

#include "media/mediamanagers.h"
#include "media_fixtures.h"
#include "platform/audio.h"
#include "platform/media_roots.h"
#include "platform/sdl/midiports.h"
#include "support/mini_game.h"
#include "support/programs.h"

namespace kiso {
namespace {

// This is the size of a plain RIFF/WAVE header in front of the sample data.
constexpr size_t kHeaderBytes = 44;

// Pulls nothing but counts what it is asked for.
class TCountingPull final : public platform::IAudioPull {
  public:
    void Pull(int16_t* frames, int32_t count) override {
        // The buffer holds two interleaved channels, so `count` frames mean 2 * count samples.
        for (int32_t i = 0; i < 2 * count; ++i)
            frames[i] = 1000;
        pulled.push_back(count);
    }
    std::vector<int32_t> pulled;
};

TEST(AudioCapture, EveryFrameDeltaAddsItsWholeFrames) {
    test::TempDir dir;
    TCountingPull source;
    {
        auto capture = platform::OpenCaptureAudio(dir.File("out.wav"));
        ASSERT_TRUE(capture->Start(source));
        for (int tick = 0; tick < 1000; ++tick)
            capture->Pump(15);
        capture->Stop();
    }
    // 15 ms at 44100 Hz is 661.5 frames, so the first pump gives 661 and carries the half into the
    // second, which gives 662.
    EXPECT_EQ(source.pulled[0], 661);
    EXPECT_EQ(source.pulled[1], 662);
    const std::string wav = dir.Read("out.wav");
    // 1000 frames of 15 ms make 15 s, or 661500 frames of 4 bytes each (two 16-bit channels).
    ASSERT_EQ(wav.size(), kHeaderBytes + 661500u * 4);
    const std::vector<int16_t> samples = test::WavSamples(wav);
    EXPECT_EQ(samples.size(), 661500u * 2);
    EXPECT_EQ(samples.back(), 1000);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    uint32_t rate;
    // In the standard WAV header the sample rate sits at byte 24.
    std::memcpy(&rate, wav.data() + 24, 4);
    EXPECT_EQ(rate, 44100u);
}

TEST(AudioCapture, AGameThatPlaysNothingGivesSilenceOfTheExactLength) {
    test::TempDir dir;
    test::WriteMiniGame(dir, 64, 48);
    const test::ProgramResult run =
        test::RunProgram("kisoplayer", "--headless --ticks 1000 --tick-ms 15 --audio-capture " +
                                           test::Quote(dir.File("sound.wav")) + " " +
                                           test::Quote(dir.path().string()));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string wav = dir.Read("sound.wav");
    ASSERT_EQ(wav.size(), kHeaderBytes + 661500u * 4);
    const std::vector<int16_t> samples = test::WavSamples(wav);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
    // Without a game folder after the capture path, the player must exit with status 2.
    EXPECT_EQ(test::RunProgram("kisoplayer", "--audio-capture x.wav").status, 2);
}

// Sounds through the whole path a headless run takes: the Ogg manager's items, the library's
// players, the mixer and the capture file, one frame of 15 ms at a time.
class CapturedSoundTest : public ::testing::Test {
  protected:
    CapturedSoundTest() {
        files_.SetBaseFolder(dir_.path().string());
        library_->Init();
    }

    // Plays `name` for `ticks` frames (volume in hundredths of a decibel) and answers the capture
    // and how often the item reported its end.
    std::vector<int16_t> Capture(const std::string& name, int ticks, int32_t volume, int* ends) {
        TMediaServices services;
        services.library = &library_->Entries();
        services.files = &files_;
        services.clock = &clock_;
        services.drive = TMediaDrive::Pumped;
        TMediaManagers* created = nullptr;
        // The callback reads `created`, which is only set once the managers are constructed, so it
        // must not run during their construction.
        services.ensure_sound_device = [this, &created] {
            library_->StoreSoundDevice(created->Mixer().Device());
        };
        {
            TMediaManagers media(services, platform::OpenCaptureAudio(dir_.File("capture.wav")));
            created = &media;
            TDMediaItem* item = media.AddSound(name);
            EXPECT_TRUE(item) << name;
            if (!item) return {};
            item->SetVolume(volume);
            item->Play();
            *ends = 0;
            for (int tick = 0; tick < ticks; ++tick) {
                clock_.Advance(15);
                media.Pump(15);
                *ends += item->IsEnd();
            }
        }
        return test::WavSamples(dir_.Read("capture.wav"));
    }

    test::TempDir dir_;
    TVrFileManager files_{std::make_unique<platform::TFixedMediaRoots>()};
    platform::TManualClock clock_;
    std::unique_ptr<TKisoLibrary> library_ = TKisoLibrary::Load(test::BinFolder());
};

TEST_F(CapturedSoundTest, AWavComesOutBitExactAndEndsOnce) {
    test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + dir_.File("sweep.wav") +
                      " synth 1 sine 50-10000 gain -2");
    const std::vector<int16_t> sweep = test::WavSamples(dir_.Read("sweep.wav"));
    int ends = 0;
    const std::vector<int16_t> captured = Capture("sweep.wav", 100, 0, &ends);
    // 100 frames of 15 ms make 1.5 s, or 66150 frames; the sweep fills the first second and
    // silence fills the rest.
    ASSERT_EQ(captured.size(), 66150u * 2);
    EXPECT_TRUE(std::equal(sweep.begin(), sweep.end(), captured.begin()));
    EXPECT_TRUE(std::all_of(captured.begin() + static_cast<ptrdiff_t>(sweep.size()), captured.end(),
                            [](int16_t s) { return s == 0; }));
    EXPECT_EQ(ends, 1);
}

TEST_F(CapturedSoundTest, AnOggComesOutWithinOneStepOfOggdecAndVolumeIsInDecibels) {
    test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + dir_.File("tone.wav") +
                      " synth 1 sine 300 sine 500 gain -3");
    test::MakeFixture("oggenc -Q -o " + dir_.File("tone.ogg") + " " + dir_.File("tone.wav"));
    test::MakeFixture("oggdec -Q -o " + dir_.File("ref.wav") + " " + dir_.File("tone.ogg"));
    const std::vector<int16_t> reference = test::WavSamples(dir_.Read("ref.wav"));
    int ends = 0;
    // 60 frames of 15 ms make 0.9 s, shorter than the 1-second tone, so every captured sample has
    // a reference sample to compare with.
    const std::vector<int16_t> full = Capture("tone.ogg", 60, 0, &ends);
    int worst = 0;
    for (size_t i = 0; i < full.size(); ++i)
        worst = std::max(worst, std::abs(full[i] - reference[i]));
    EXPECT_LE(worst, 1);
    // -2000 hundredths of a decibel is -20 dB, which the RMS ratio below must match to within 0.1
    // dB.
    const std::vector<int16_t> lowered = Capture("tone.ogg", 60, -2000, &ends);
    EXPECT_NEAR(20 * std::log10(test::Rms(lowered.data(), lowered.size()) /
                                test::Rms(full.data(), full.size())),
                -20.0, 0.1);
}

// A MIDI file through the synthesiser, captured as a headless run does it: sound where notes
// play, silence where none do.
TEST(AudioCapture, MidiThroughTheSynthesiserSoundsOnlyWhereNotesPlay) {
    test::TempDir dir;
    test::MakeFixture(
        "/usr/bin/python3 -c \"import mido; m = mido.MidiFile(); t = mido.MidiTrack(); "
        "m.tracks.append(t); t.append(mido.Message('program_change', program=0)); "
        "t.append(mido.Message('note_on', note=60, velocity=110)); "
        "t.append(mido.Message('note_off', note=60, time=960)); "
        "t.append(mido.Message('note_on', note=64, velocity=110, time=2880)); "
        "t.append(mido.Message('note_off', note=64, time=960)); m.save('" +
        dir.File("song.mid") + "')\"");
    // Notes during 0-1 s and 4-5 s; the 2-4 s between them (after the release) is silent.
    platform::TManualClock clock;
    TVrFileManager files(std::make_unique<platform::TFixedMediaRoots>());
    files.SetBaseFolder(dir.path().string());
    const auto ports = platform::OpenMidiPorts(platform::kGeneralMidiSoundFont, false);
    TMediaServices services;
    services.files = &files;
    services.clock = &clock;
    services.midi_ports = ports.get();
    services.drive = TMediaDrive::Pumped;
    {
        TMediaManagers media(services, platform::OpenCaptureAudio(dir.File("midi.wav")));
        TDMediaItem* song = media.AddSound("song.mid");
        ASSERT_TRUE(song);
        song->Play();
        for (int tick = 0; tick < 400; ++tick) {
            clock.Advance(15);
            media.Pump(15);
        }
    }
    const std::vector<int16_t> samples = test::WavSamples(dir.Read("midi.wav"));
    // 400 frames of 15 ms make 6 s, or 264600 frames.
    ASSERT_EQ(samples.size(), 264600u * 2);
    const auto rms = [&](double from, double to) {
        // Seconds become sample indices by multiplying by the rate and then by 2 for the
        // interleaved channels.
        const auto start = static_cast<size_t>(from * 44100) * 2;
        const auto end = static_cast<size_t>(to * 44100) * 2;
        return test::Rms(samples.data() + start, end - start);
    };
    // Each window stays clear of the note edges and the release, so attack and decay do not blur
    // the loud and silent checks.
    EXPECT_GT(rms(0.1, 0.9), 300.0);
    EXPECT_LT(rms(2.5, 3.9), 2.0);
    EXPECT_GT(rms(4.1, 4.9), 300.0);
}

}  // namespace
}  // namespace kiso
