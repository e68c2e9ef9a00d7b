// Sounds over recording media items: the volume mapping, fades, play states, the end, pausing,
// the length, and the save block.
#include "display/sound.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/baselist.h"
#include "display/fader.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "media/mediaitems.h"
#include "media/mediamanagers.h"
#include "support/fake_media.h"
#include "support/le_bytes.h"

namespace kiso {
namespace {

using test::TFakeItem;
using test::TFakeManager;
using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;

constexpr int32_t kNewest = 138;
constexpr int32_t kFrame = 15;

class SoundTest : public ::testing::Test {
  protected:
    SoundTest() {
        context_.add_media = [this](std::string_view name) -> TDMediaItem* {
            if (RouteMediaName(name) == TMediaRoute::None) return nullptr;
            return manager_.Add(name.find("long") != std::string_view::npos ? 60000 : 2000);
        };
        context_.ensure_file = [this](std::string_view name) {
            return files_.contains(std::string(name));
        };
        TImageContext::Attach(&list_, &context_);
    }

    // A sound as the sound command makes it: the creation list, then the play state.
    TKisoSound& NewSound(const std::string& name, const std::string& source, int32_t fade = 0,
                         int32_t volume = 1000) {
        auto& sound = static_cast<TKisoSound&>(*list_.CreateComponent(LT_SOUND));
        SetStr(sound, PR_NAME, name);
        SetStr(sound, PR_SOURCE, source);
        SetInt(sound, PR_DELAY, fade);
        SetInt(sound, PR_VOLUME, volume);
        sound.SetPlayState(fade != 0 ? 1 : 0);
        return sound;
    }

    TFakeItem* Item(const TKisoSound& sound) { return static_cast<TFakeItem*>(sound.Item()); }

    void Frame() {
        context_.tick_count += kFrame;
        context_.frame_elapsed_ms = kFrame;
        list_.Update();
    }

    // The volumes set since the log was cleared.
    std::vector<int32_t> Volumes() const {
        std::vector<int32_t> volumes;
        for (const std::string& entry : log_) {
            if (entry.starts_with("vol ")) volumes.push_back(std::stoi(entry.substr(4)));
        }
        return volumes;
    }

    std::vector<std::string> log_;
    TFakeManager manager_{log_};
    std::set<std::string> files_{"a.ogg", "long.ogg", "a.mid", "a.wav"};
    TImageContext context_;
    TKisoBaseList list_;
};

TEST(VolumeMapping, PerMilleToHundredthsOfADecibel) {
    struct Case {
        int32_t per_mille;
        bool midi;
        int32_t mapped;
    };
    const Case cases[] = {
        {0, false, -10000}, {1, false, -4995},     {500, false, -2500},       {1000, false, 0},
        {1500, false, 0},   {-7, false, -10000},   {500, true, -5000},        {0, true, -10000},
        {1000, true, 0},    {1500, true, 0},  // clamped: unclamped it would be +5000
        {-3, true, -10000}, {INT32_MAX, false, 0}, {INT32_MIN, true, -10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapVolume(c.per_mille, c.midi), c.mapped) << c.per_mille << " " << c.midi;
}

// Long fades do not overflow, the clock may wrap during one, and a fade without time ends at the
// first step after its start.
TEST(Fader, LongWrappedAndTimelessFades) {
    std::vector<std::string> log;
    TFakeManager manager(log);
    TFakeItem& item = *manager.Add(1000);
    TKisoMixerFadein midi(item, true, 0, 300000);
    const uint32_t start = 0xFFFFFF00u;
    EXPECT_FALSE(midi.Step(start));
    EXPECT_FALSE(midi.Step(start + 250000));
    EXPECT_EQ(item.GetVolume(), -10000 + 250000 / 30);
    EXPECT_TRUE(midi.Step(start + 300000));
    EXPECT_EQ(item.GetVolume(), 0);

    item.SetVolume(-2000);
    TKisoMixerFadeout timeless(item, false, -5);
    EXPECT_FALSE(timeless.Step(7));
    EXPECT_TRUE(timeless.Step(7));
    EXPECT_EQ(item.GetVolume(), -2000);
}

// An Ogg sound fading in to full volume over 1000 ms: silent at its first update, then from
// -5000 up to 0 in proportion to the time, and playing on at 0 in state 1.
TEST_F(SoundTest, AFadeInCoversTheUpperHalfOfTheRange) {
    TKisoSound& sound = NewSound("bgm", "a.ogg", 1000);
    ASSERT_NE(Item(sound), nullptr);
    EXPECT_EQ(sound.GetPlayState(), 1);
    log_.clear();
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"vol -10000", "play"}));
    log_.clear();
    std::vector<int32_t> expected;
    for (int32_t e = kFrame; e < 1000 + 3 * kFrame; e += kFrame) {
        Frame();
        if (e <= 1000 + kFrame) expected.push_back(e >= 1000 ? 0 : -5000 + e * 5);
    }
    EXPECT_EQ(Volumes(), expected);
    EXPECT_EQ(sound.GetPlayState(), 1);
    EXPECT_TRUE(Item(sound)->IsPlaying());
}

// A MIDI sound fades over the whole range: half-way at half the time, never above full.
TEST_F(SoundTest, AMidiFadeInCoversTheWholeRange) {
    TKisoSound& sound = NewSound("bgm", "a.mid", 1000);
    Frame();
    log_.clear();
    for (int i = 0; i < 80; ++i)
        Frame();
    const std::vector<int32_t> volumes = Volumes();
    ASSERT_GE(volumes.size(), 34u);
    EXPECT_EQ(volumes[32], -10000 + 495 * 10);  // 495 ms
    EXPECT_EQ(volumes[33], -10000 + 510 * 10);
    for (int32_t v : volumes)
        EXPECT_LE(v, 0);
    EXPECT_EQ(volumes.back(), 0);
    EXPECT_EQ(sound.GetPlayState(), 1);
}

// A fade-out goes from the current volume half-way down, then the sound goes away, silencing
// and giving back its item; it gave up its name at once, so a new sound can take it.
TEST_F(SoundTest, AFadeOutStopsHalfWayThenReleasesTheSound) {
    TKisoSound& sound = NewSound("bgm", "a.ogg");
    SetInt(sound, PR_DELAY, 1000);
    sound.SetPlayState(3);
    EXPECT_EQ(sound.Name(), "\x01SCRAP_bgm");
    EXPECT_EQ(list_.FindComponent("bgm"), nullptr);
    TKisoSound& next = NewSound("bgm", "a.ogg");
    EXPECT_EQ(manager_.Count(), 2);
    const int32_t handle = sound.Handle();
    log_.clear();
    Frame();
    EXPECT_TRUE(log_.empty());  // the first step only starts the fade
    std::vector<int32_t> expected;
    for (int32_t e = kFrame; e < 1000; e += kFrame)
        expected.push_back(-5 * e);
    for (int32_t e = kFrame; list_.Resolve(handle); e += kFrame) {
        ASSERT_LE(e, 1000 + kFrame);
        Frame();
    }
    expected.push_back(-10000);  // released
    EXPECT_EQ(Volumes(), expected);
    EXPECT_EQ(manager_.Count(), 1);
    EXPECT_EQ(list_.FindComponent("bgm"), &next);
}

// A second fade-out of the same name takes the first one's system name, which releases it.
TEST_F(SoundTest, ASecondScrapOfANameReleasesTheFirst) {
    TKisoSound& first = NewSound("bgm", "a.ogg");
    SetInt(first, PR_DELAY, 5000);
    first.SetPlayState(3);
    TKisoSound& second = NewSound("bgm", "a.ogg");
    SetInt(second, PR_DELAY, 5000);
    second.SetPlayState(3);
    EXPECT_TRUE(list_.IsReleasePending(first));
    EXPECT_EQ(list_.FindComponent("\x01SCRAP_bgm"), &second);
}

TEST_F(SoundTest, PlayStatesStartStopAndRecord) {
    // A fade-in without a fade time plays at once.
    TKisoSound& sound = NewSound("bgm", "a.ogg", 0, 500);
    sound.SetPlayState(2);
    EXPECT_TRUE(list_.IsReleasePending(sound));
    EXPECT_EQ(manager_.Count(), 0);

    TKisoSound& quick = NewSound("quick", "a.ogg");
    SetInt(quick, PR_DELAY, 0);
    log_.clear();
    quick.SetPlayState(1);
    EXPECT_EQ(quick.GetPlayState(), 0);
    // A sound with an item is not started again: only the state is recorded.
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(manager_.adds, 2);

    TKisoSound& played = NewSound("played", "a.wav", 0, 500);
    EXPECT_EQ(played.GetPlayState(), 0);
    EXPECT_EQ(log_.back(), "play");
    EXPECT_EQ(Item(played)->GetVolume(), -2500);
    EXPECT_TRUE(GetInt(played, PR_PLAYING));

    // A fade-out without an item has nothing to fade: the sound goes.
    auto& idle = static_cast<TKisoSound&>(*list_.CreateComponent(LT_SOUND));
    idle.SetPlayState(3);
    EXPECT_TRUE(list_.IsReleasePending(idle));
}

TEST_F(SoundTest, MissingFilesAndUnknownNamesStaySilent) {
    TKisoSound& missing = NewSound("m", "gone.ogg");
    EXPECT_EQ(missing.Item(), nullptr);
    EXPECT_FALSE(list_.IsReleasePending(missing));
    auto& scrapped = static_cast<TKisoSound&>(*list_.CreateComponent(LT_SOUND));
    SetStr(scrapped, PR_SOURCE, "gone.ogg");
    SetInt(scrapped, PR_AUTOSCRAP, 1);
    scrapped.SetPlayState(0);
    EXPECT_TRUE(list_.IsReleasePending(scrapped));
    // CD tracks are not files: no check.
    EXPECT_NE(NewSound("cd", "CD_2").Item(), nullptr);
    files_.insert("a.txt");
    EXPECT_EQ(NewSound("t", "a.txt").Item(), nullptr);
    EXPECT_EQ(GetInt(missing, PR_COUNT), 0);
}

// The end raises PR_ONPLAYEND once; repeat set afterwards starts the sound again.
TEST_F(SoundTest, TheEndIsReportedOnce) {
    TKisoSound& sound = NewSound("se", "a.ogg");
    SetStr(sound, PR_ONPLAYEND, "page:end");
    Item(sound)->at_end = true;
    Item(sound)->position = 2000;
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(list_.Events().Count(), 1u);
    EXPECT_EQ(list_.Events().Entries().front().id, PR_ONPLAYEND);
    log_.clear();
    SetInt(sound, PR_REPEAT, 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"pos 0"}));

    // With repeat on, an end goes back to the start; with auto-scrap, the sound goes.
    Item(sound)->at_end = true;
    Frame();
    EXPECT_EQ(Item(sound)->position, 0);
    TKisoSound& once = NewSound("once", "a.ogg");
    SetInt(once, PR_AUTOSCRAP, 1);
    const int32_t handle = once.Handle();
    Item(once)->at_end = true;
    Frame();
    EXPECT_EQ(list_.Resolve(handle), nullptr);
    EXPECT_EQ(list_.Events().Count(), 1u);
}

TEST_F(SoundTest, PausingSilencesAndResumes) {
    TKisoSound& sound = NewSound("bgm", "a.ogg", 0, 800);
    log_.clear();
    SetInt(sound, PR_PAUSED, 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"pause", "vol -10000"}));
    log_.clear();
    SetInt(sound, PR_PAUSED, 1);
    EXPECT_TRUE(log_.empty());
    SetInt(sound, PR_PAUSED, 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"vol -1000", "play"}));
    log_.clear();
    SetInt(sound, PR_ANIPAUSED, 1);
    EXPECT_EQ(GetInt(sound, PR_ANIPAUSED), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"pause", "vol -10000"}));

    // Resumed while fading in, the fade starts over.
    TKisoSound& fading = NewSound("fade", "a.ogg", 300);
    SetInt(fading, PR_PAUSED, 1);
    SetInt(fading, PR_PAUSED, 0);
    log_.clear();
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"vol -10000", "play"}));
}

TEST_F(SoundTest, RestartPlaysFromTheStart) {
    TKisoSound& sound = NewSound("bgm", "a.ogg", 0, 1000);
    Item(sound)->position = 700;
    log_.clear();
    sound.RestartMedia();
    EXPECT_EQ(log_, (std::vector<std::string>{"vol 0", "pos 0"}));  // still playing: no Play
    SetInt(sound, PR_DELAY, 400);
    log_.clear();
    sound.RestartMedia();
    EXPECT_EQ(sound.GetPlayState(), 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"pause", "vol -10000", "pos 0"}));
    log_.clear();
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"vol -10000", "play"}));
}

TEST_F(SoundTest, PropertiesReachTheItem) {
    TKisoSound& sound = NewSound("bgm", "a.ogg");
    SetInt(sound, PR_BALANCE, 20000);
    EXPECT_EQ(GetInt(sound, PR_BALANCE), 10000);
    EXPECT_EQ(Item(sound)->pan, 10000);
    SetInt(sound, PR_REPEATPOS, 1234);
    EXPECT_EQ(Item(sound)->repeat_pos, 1234);
    SetInt(sound, PR_INDEX, 600);
    EXPECT_EQ(GetInt(sound, PR_INDEX), 600);
    EXPECT_EQ(GetInt(sound, PR_COUNT), 2000);
    SetInt(sound, PR_VOLUME, 0);
    EXPECT_EQ(Item(sound)->GetVolume(), -10000);

    // A new source drops the item; nothing plays until the play state is set again.
    SetStr(sound, PR_SOURCE, "long.ogg");
    EXPECT_EQ(sound.Item(), nullptr);
    EXPECT_EQ(sound.GetPlayState(), 2);
    EXPECT_EQ(manager_.Count(), 0);
    // A position written before the item exists is where it starts.
    SetInt(sound, PR_INDEX, 900);
    sound.SetPlayState(0);
    EXPECT_EQ(Item(sound)->position, 900);
    EXPECT_EQ(Item(sound)->repeat_pos, 1234);
}

// Without an item the length comes from a stand-in item made once for the source.
TEST_F(SoundTest, TheLengthOpensTheFileOnce) {
    auto& sound = static_cast<TKisoSound&>(*list_.CreateComponent(LT_SOUND));
    SetStr(sound, PR_SOURCE, "long.ogg");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(GetInt(sound, PR_COUNT), 60000);
    EXPECT_EQ(manager_.adds, 1);
    EXPECT_EQ(manager_.Count(), 0);
    SetStr(sound, PR_SOURCE, "a.ogg");
    EXPECT_EQ(GetInt(sound, PR_COUNT), 2000);
    EXPECT_EQ(manager_.adds, 2);
}

TEST_F(SoundTest, DestroyingASoundSilencesAndReturnsItsItem) {
    TKisoSound& sound = NewSound("bgm", "a.ogg", 500);
    log_.clear();
    list_.Release(sound);
    EXPECT_EQ(log_, (std::vector<std::string>{"vol -10000"}));
    EXPECT_EQ(manager_.Count(), 0);
}

// The sound's own fields after the object block, by version.
std::string Block(int32_t version, const std::string& source, uint8_t state, int32_t position,
                  bool finished = false, bool rewind = false, bool mute = false) {
    test::Bytes b;
    b.Str("bgm").I32(0);
    if (version > 103) b.I32(0);
    if (version >= 120) b.Str("");
    b.Str(source).U8(1).U8(0).U8(0).U8(0).U8(finished ? 1 : 0);
    b.I32(800).I32(-300).I32(250).I32(position).U8(state).Str("page:end");
    if (version > 107) b.U8(rewind ? 1 : 0);
    if (version > 128) b.U8(mute ? 1 : 0);
    if (version > 137) b.I32(1500);
    return b.out;
}

TEST_F(SoundTest, EveryVersionOfTheBlockLoads) {
    for (int32_t version : {107, 108, 128, 129, 137, kNewest}) {
        SCOPED_TRACE(version);
        TKisoBaseList list;
        TImageContext::Attach(&list, &context_);
        auto& sound = static_cast<TKisoSound&>(*list.CreateComponent(LT_SOUND));
        const std::string block = Block(version, "a.ogg", 0, 400);
        TByteReader in(block, "save");
        sound.LoadFromStream(in, version);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(GetStr(sound, PR_ONPLAYEND), "page:end");
        EXPECT_EQ(GetInt(sound, PR_REPEATPOS), version > 137 ? 1500 : 0);
        EXPECT_EQ(GetInt(sound, PR_DELAY), 250);
        ASSERT_NE(Item(sound), nullptr);
        EXPECT_EQ(Item(sound)->position, 400);
        EXPECT_EQ(Item(sound)->GetVolume(), -1000);
        EXPECT_EQ(Item(sound)->pan, -300);
        EXPECT_TRUE(Item(sound)->GetAutoRepeat());
    }
}

TEST_F(SoundTest, LoadingRewindsMutesAndKeepsFinishedSoundsQuiet) {
    struct Case {
        bool rewind, mute, finished;
        uint8_t state;
        int32_t position, volume;
        bool item;
    };
    const Case cases[] = {
        {false, false, false, 0, 400, -1000, true},  {true, false, false, 0, 0, -1000, true},
        {false, true, false, 0, 400, -10000, true},  {false, false, true, 0, 0, 0, false},
        {false, false, false, 1, 400, -10000, true},  // fading in again from silence
        {false, false, false, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.rewind ? " rewind" : "") +
                     (c.mute ? " mute" : "") + (c.finished ? " finished" : ""));
        TKisoBaseList list;
        TImageContext::Attach(&list, &context_);
        auto& sound = static_cast<TKisoSound&>(*list.CreateComponent(LT_SOUND));
        const std::string block =
            Block(kNewest, "a.ogg", c.state, 400, c.finished, c.rewind, c.mute);
        TByteReader in(block, "save");
        sound.LoadFromStream(in, kNewest);
        EXPECT_EQ(sound.GetPlayState(), c.state);
        ASSERT_EQ(sound.Item() != nullptr, c.item);
        if (!c.item) continue;
        if (c.state == 1) {
            context_.tick_count += kFrame;
            list.Update();
        }
        EXPECT_EQ(Item(sound)->position, c.position);
        EXPECT_EQ(Item(sound)->GetVolume(), c.volume);
    }
}

TEST_F(SoundTest, SaveLoadSaveGivesTheSameBytes) {
    TKisoSound& sound = NewSound("bgm", "long.ogg", 0, 640);
    SetInt(sound, PR_BALANCE, 250);
    SetInt(sound, PR_REPEATPOS, 77);
    SetInt(sound, PR_REWINDONLOAD, 0);
    SetInt(sound, PR_PAUSED, 1);
    SetStr(sound, PR_ONPLAYEND, "p:e");
    Item(sound)->position = 1234;
    std::string saved;
    TByteWriter out(saved);
    sound.SaveToStream(out);

    auto& loaded = static_cast<TKisoSound&>(*list_.CreateComponent(LT_SOUND));
    TByteReader in(saved, "save");
    loaded.LoadFromStream(in, kNewest);
    EXPECT_TRUE(Item(loaded)->IsPaused());
    std::string again;
    TByteWriter out2(again);
    loaded.SaveToStream(out2);
    EXPECT_EQ(again, saved);
}

// A short sound that plays once is saved stopped; a long one, a repeating one or one fading out
// keeps its state.
TEST_F(SoundTest, ShortSoundsThatPlayOnceAreSavedStopped) {
    auto saved_state = [](const TKisoSound& sound) {
        std::string bytes;
        TByteWriter out(bytes);
        sound.SaveToStream(out);
        // Before the end handler "p:e" and the three fields after it.
        return static_cast<uint8_t>(bytes[bytes.size() - 4 - 1 - 1 - (4 + 3) - 1]);
    };
    TKisoSound& short_once = NewSound("s", "a.ogg");
    SetStr(short_once, PR_ONPLAYEND, "p:e");
    EXPECT_EQ(saved_state(short_once), 2);
    SetInt(short_once, PR_REPEAT, 1);
    EXPECT_EQ(saved_state(short_once), 0);
    TKisoSound& long_once = NewSound("l", "long.ogg");
    SetStr(long_once, PR_ONPLAYEND, "p:e");
    EXPECT_EQ(saved_state(long_once), 0);
}

}  // namespace
}  // namespace kiso
