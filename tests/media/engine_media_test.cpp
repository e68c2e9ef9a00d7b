/*
 * Builds a whole engine over a mini game with headless media and checks what the engine passes on
 * to its media managers. Window focus and the sound switch pause and resume a playing item without
 * moving its position. The MIDI port list puts the mapper first, then the recording ports. Frames
 * advance the manual clock, the engine and the media pump, in that order, once per 15 ms.
 */
#include <gtest/gtest.h>

#include "app/engine.h"
#include "base/cp932.h"
#include "media_fixtures.h"
#include "platform/media_roots.h"
#include "platform/midi_recorder.h"
#include "support/mini_game.h"

namespace kiso {
namespace {

// The engine with its media as a headless run has them: the library, pumped timers, a null
// output, recording MIDI ports.
class EngineMediaTest : public ::testing::Test {
  protected:
    std::unique_ptr<TEngine> MakeEngine() {
        test::WriteMiniGame(dir_, 64, 48);
        test::MakeFixture("sox -n -r 44100 -b 16 -c 2 " + dir_.File("a.wav") + " synth 3 sine 440");
        TEngineEnvironment environment;
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.media_library = library_.get();
        environment.audio_output = platform::OpenNullAudio();
        environment.midi_ports = &ports_;
        environment.media_drive = TMediaDrive::Pumped;
        auto engine = std::make_unique<TEngine>(std::move(environment));
        // The engine is made active here, so that the tests can pause it by deactivating and then
        // resume it.
        engine->Activate();
        return engine;
    }

    void Frames(TEngine& engine, int count) {
        for (int i = 0; i < count; ++i) {
            clock_.Advance(15);
            engine.Advance(15);
            engine.PumpMedia(15);
        }
    }

    test::TempDir dir_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
    std::unique_ptr<TKisoLibrary> library_ = TKisoLibrary::Load(test::BinFolder());
    platform::TMidiRecording recording_;
    platform::TRecordingMidiPorts ports_{clock_, recording_, {"synth port"}};
};

TEST_F(EngineMediaTest, FocusAndTheSoundSwitchReachTheManagers) {
    auto engine = MakeEngine();
    TMediaManagers& media = *engine->Media();
    TDMediaItem* item = media.AddSound("a.wav");
    ASSERT_TRUE(item);
    item->Play();
    Frames(*engine, 10);
    const int32_t position = item->GetPosition();
    // 10 frames of 15 ms place the item at about 150 ms.
    EXPECT_NEAR(position, 150, 1);
    // The project pauses while inactive: the sound stops with the focus and comes back with it.
    engine->Deactivate();
    EXPECT_FALSE(item->IsPlaying());
    Frames(*engine, 10);
    EXPECT_EQ(item->GetPosition(), position);
    engine->Activate();
    EXPECT_TRUE(item->IsPlaying());

    // The engine mirrors the sound switch in the @SoundON parameter, as the checks below show.
    EXPECT_TRUE(engine->ParamMan().Find("@SoundON")->GetFlag() != 0);
    engine->SetSoundON(false);
    EXPECT_FALSE(item->IsPlaying());
    EXPECT_FALSE(engine->ParamMan().Find("@SoundON")->GetFlag() != 0);
    engine->SetSoundON(true);
    EXPECT_TRUE(item->IsPlaying());
}

TEST_F(EngineMediaTest, MidiPortsAreTheMapperThenTheOutputs) {
    auto engine = MakeEngine();
    EXPECT_EQ(engine->MidiPortCount(), 2);
    EXPECT_EQ(Cp932ToUtf8(engine->MidiPortName(0)), "MIDIマッパー");
    EXPECT_EQ(engine->MidiPortName(1), "synth port");
    // An index past the last port gives an empty name.
    EXPECT_EQ(engine->MidiPortName(2), "");
    EXPECT_EQ(Cp932ToUtf8(engine->MidiPort()), "MIDIマッパー");
    engine->SetMidiPort("synth port");
    EXPECT_EQ(engine->MidiPort(), "synth port");
    // An unknown name leaves the current port as it was.
    engine->SetMidiPort("no such port");
    EXPECT_EQ(engine->MidiPort(), "synth port");
}

}  // namespace
}  // namespace kiso
