/*
 * Checks how media names are routed to a player kind and how the Ogg, WMP, MIDI and CD managers
 * drive their items. The fixture points one TMediaServices at a temporary folder, a manual clock,
 * the harness's mixer and recording MIDI ports, with a pumped drive. Nothing advances until a test
 * moves the clock and pumps or pulls the mixer itself, and each test then checks playing, paused
 * and end state or the MIDI bytes that were sent.
 */
#include <gtest/gtest.h>

#include "media/mediamanagers.h"
#include "media_fixtures.h"
#include "platform/media_roots.h"
#include "platform/midi_recorder.h"

namespace kiso {
namespace {

using test::MakeFixture;

// The extension decides first, and its case is ignored. A CD_ prefix counts only when the
// extension has no route of its own: CD_1.ogg stays Ogg, while CD_3.mp3 goes to the CD player and
// music.mp3 gets none.
TEST(MediaRouting, GoesByExtensionBeforeTheCdPrefix) {
    const std::pair<const char*, TMediaRoute> cases[] = {
        {"bgm.MID", TMediaRoute::Midi},  {"x.sgt", TMediaRoute::Midi},
        {"v.wma", TMediaRoute::Wmp},     {"v.Asf", TMediaRoute::Wmp},
        {"v.wmv", TMediaRoute::Wmp},     {"se.ogg", TMediaRoute::Ogg},
        {"se.WAV", TMediaRoute::Ogg},    {"CD_1.ogg", TMediaRoute::Ogg},
        {"CD_02", TMediaRoute::Cdda},    {"CD_3.mp3", TMediaRoute::Cdda},
        {"music.mp3", TMediaRoute::None}};
    for (const auto& [name, route] : cases)
        EXPECT_EQ(RouteMediaName(name), route) << name;
}

class ManagerTest : public ::testing::Test {
  protected:
    // Runs after every member is built, so each pointer stored here refers to a finished member,
    // and the services must not outlive the fixture.
    ManagerTest() {
        files_.SetBaseFolder(dir_.path().string());
        services_.library = &harness_.Entries();
        services_.files = &files_;
        services_.clock = &clock_;
        services_.mixer = &harness_.Mixer();
        services_.drive = TMediaDrive::Pumped;
        services_.midi_ports = &ports_;
        services_.delay_ms = 100;
    }

    void MakeTone(const std::string& name, const char* seconds) {
        MakeFixture("sox -n -r 44100 -b 16 -c 2 " + dir_.File(name) + " synth " + seconds +
                    " sine 440 gain -6");
    }

    // A headless frame: the clock, the wave output's step, then the frame's sound.
    std::vector<int16_t> Frame(TOggManager& ogg, uint32_t ms = 15) {
        // At 44.1 kHz, ms milliseconds are ms × 441 / 10 output frames. The default 15 ms gives
        // 661 frames, and Pull returns twice that many interleaved stereo samples.
        clock_.Advance(ms);
        ogg.PumpWaveOutput();
        return harness_.Pull(ms * 441 / 10);
    }

    test::TempDir dir_;
    test::TLibraryHarness harness_;
    TVrFileManager files_{std::make_unique<platform::TFixedMediaRoots>()};
    platform::TManualClock clock_;
    platform::TMidiRecording recording_;
    platform::TRecordingMidiPorts ports_{clock_, recording_, {"port A"}};
    TMediaServices services_;
};

// Suspend pauses and marks what was playing. Resume restarts only those marks, so an item paused
// beforehand stays paused.
TEST_F(ManagerTest, RegainingTheFocusResumesOnlyWhatWasPlaying) {
    MakeTone("a.wav", "2");
    MakeTone("b.wav", "2");
    TOggManager ogg(services_);
    TDMediaItem* playing = ogg.Add("a.wav");
    TDMediaItem* paused = ogg.Add("b.wav");
    ASSERT_TRUE(playing && paused);
    playing->Play();
    paused->Play();
    paused->Pause();
    ogg.Suspend();
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_TRUE(playing->IsPaused());
    ogg.Resume();
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(paused->IsPlaying());
    EXPECT_TRUE(paused->IsPaused());
}

TEST_F(ManagerTest, PlayWhileTheSoundIsOffStartsWhenItComesOn) {
    MakeTone("a.wav", "1");
    TOggManager ogg(services_);
    TDMediaItem* item = ogg.Add("a.wav");
    ogg.SetActive(false);
    // While the manager is inactive, Play only sets resume_mark, and the item starts when
    // SetActive(true) comes.
    item->Play();
    EXPECT_FALSE(item->IsPlaying());
    EXPECT_TRUE(item->resume_mark);
    // Focus changes while the sound is off change nothing.
    ogg.Suspend();
    ogg.Resume();
    EXPECT_FALSE(item->IsPlaying());
    ogg.SetActive(true);
    EXPECT_TRUE(item->IsPlaying());
}

// Runs the same checks on both output paths. The 0.1 s tone ends well inside 100 frames of 15 ms
// (1.5 s), and IsEnd must be true on exactly one of them.
TEST_F(ManagerTest, EveryOggItemReportsItsEndOnce) {
    MakeTone("short.wav", "0.1");
    for (bool direct_sound : {true, false}) {
        services_.direct_sound = direct_sound;
        TOggManager ogg(services_);
        TDMediaItem* item = ogg.Add("short.wav");
        ASSERT_TRUE(item);
        for (int round = 0; round < 2; ++round) {
            item->Play();
            int ends = 0;
            for (int frame = 0; frame < 100; ++frame) {
                Frame(ogg);
                ends += item->IsEnd();
            }
            EXPECT_EQ(ends, 1) << "direct sound " << direct_sound << ", round " << round;
            // Sought back to the start, it plays and ends again.
            item->SetPosition(0);
        }
    }
}

// On the wave output the stored volume stays -6000 while every pulled sample is zero.
TEST_F(ManagerTest, TheWaveOutputSilencesVolumesBelowMinus5000) {
    MakeTone("a.wav", "1");
    services_.direct_sound = false;
    TOggManager ogg(services_);
    TDMediaItem* item = ogg.Add("a.wav");
    item->SetVolume(-6000);
    EXPECT_EQ(item->GetVolume(), -6000);
    item->Play();
    for (int frame = 0; frame < 20; ++frame) {
        const std::vector<int16_t> sound = Frame(ogg);
        ASSERT_TRUE(std::all_of(sound.begin(), sound.end(), [](int16_t s) { return s == 0; }));
    }
    item->SetVolume(0);
    // Raising the volume to 0 does not touch blocks already mixed, so the level is only measured
    // after they drain.
    Frame(ogg, 400);  // the blocks mixed at the old volume play out
    const std::vector<int16_t> sound = Frame(ogg);
    EXPECT_GT(test::Rms(sound.data(), sound.size()), 1000.0);
}

// A failed Add returns nullptr and adds nothing, so Count is still 0 afterwards.
TEST_F(ManagerTest, FilesThatCannotBePlayedMakeNoItem) {
    dir_.Write("junk.ogg", "not a sound at all");
    TOggManager ogg(services_);
    EXPECT_EQ(ogg.Add("junk.ogg"), nullptr);
    EXPECT_EQ(ogg.Add("missing.wav"), nullptr);
    TWmpManager wmp(services_);
    EXPECT_EQ(wmp.Add("junk.ogg"), nullptr);
    EXPECT_EQ(ogg.Count(), 0);
}

TEST_F(ManagerTest, MidiItemsShareTheSequencer) {
    // The file holds a controller 7 at 100, a note on after 480 ticks and its off 480 ticks later.
    // At mido's 480 ticks a quarter and the default 500 ms a quarter, 960 ticks give the 1000 ms
    // length checked below.
    MakeFixture(
        "/usr/bin/python3 -c \"import mido; m = mido.MidiFile(); t = mido.MidiTrack(); "
        "m.tracks.append(t); t.append(mido.Message('control_change', control=7, "
        "value=100)); t.append(mido.Message('note_on', note=60, time=480)); "
        "t.append(mido.Message('note_off', note=60, time=480)); m.save('" +
        dir_.File("song.mid") + "')\"");
    TMidiManager midi(services_);
    EXPECT_EQ(midi.DeviceNames().size(), 2u);
    TDMediaItem* song = midi.Add("song.mid");
    TDMediaItem* missing = midi.Add("missing.mid");
    // -10000 scales the file's controller 7 to 0, which appears as B0 07 00 among the recorded
    // messages.
    song->SetVolume(-10000);
    song->Play();
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_EQ(song->GetLength(), 1000);
    for (int i = 0; i < 10; ++i) {
        clock_.Advance(10);
        midi.Pump();
    }
    bool volume_zero = false;
    for (const auto& record : recording_.Records())
        volume_zero = volume_zero || record.bytes == std::vector<uint8_t>{0xB0, 0x07, 0x00};
    EXPECT_TRUE(volume_zero);
    // A file that is not there leaves the sequencer with the song.
    missing->Play();
    EXPECT_TRUE(song->IsPlaying());
    // Only device -1 was ever opened, so the missing file's Play neither reopened the device nor
    // stopped the song.
    EXPECT_EQ(ports_.Opened(), std::vector<int32_t>{-1});
    int ends = 0;
    // 200 steps of 10 ms run 2000 ms, well past the 1000 ms song.
    for (int i = 0; i < 200; ++i) {
        clock_.Advance(10);
        midi.Pump();
        ends += song->IsEnd();
    }
    EXPECT_EQ(ends, 1);
}

// CD_2 plays CD/track02.wav from the media folder. CD_3 has no ripped file, so its Play leaves it
// stopped.
TEST_F(ManagerTest, CdTracksPlayFromTheFolderOfRippedTracks) {
    std::filesystem::create_directory(dir_.path() / "CD");
    MakeTone("CD/track02.wav", "1.5");
    TCddaManager cdda(services_);
    TDMediaItem* track = cdda.Add("CD_2");
    TDMediaItem* beyond = cdda.Add("CD_3");
    beyond->Play();
    EXPECT_FALSE(beyond->IsPlaying());
    track->Play();
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_EQ(track->GetLength(), 1000);  // whole seconds, as a drive reports them
    EXPECT_EQ(cdda.Player().Mode(), TCDP::kModePlaying);
    // Two seconds of frames drain the 1.5 s track and stop the player. The end is then reported
    // once, and that read clears it.
    harness_.Pull(44100 * 2);
    EXPECT_EQ(cdda.Player().Mode(), TCDP::kModeStopped);
    EXPECT_TRUE(track->IsEnd());
    EXPECT_FALSE(track->IsEnd());
}

}  // namespace
}  // namespace kiso
