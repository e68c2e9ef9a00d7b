/*
 * Tests the MIDI file reader, the sequencer and kisotool's midi-dump. A small Standard MIDI File
 * writer, separate from the reader, builds the cases byte by byte so they can hold longer headers,
 * foreign chunks, lying lengths and cut messages. The sequencer tests pair a manual clock with
 * recording ports and a pumped drive: Load opens device -1, Run pumps one kStepMs at a time, and
 * Sent lists the bytes that reached the port. The last test checks the dump against mido's reading
 * of files mido wrote.
 */
#include <gtest/gtest.h>

#include <map>

#include "media/midiplayv.h"
#include "media/midiv.h"
#include "media_fixtures.h"
#include "platform/midi_recorder.h"
#include "support/programs.h"

namespace kiso {
namespace {

using Bytes = std::vector<uint8_t>;

// An independent writer of Standard MIDI Files for the cases below.
void Put32(std::string& out, uint32_t v) {
    // Writes the four bytes most significant first, the order SMF lengths use.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift);
}

// Seven bits per byte, the most significant group first, with 0x80 set on every byte but the last.
// For example, 480 (0x1E0) gives 0x83 0x60, and 0 gives a single zero byte.
std::string Vlq(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

// The three fields are written big-endian, then the result is padded or cut to 8 + length bytes. A
// length of 10 therefore leaves four zero bytes after the fields.
std::string Header(uint16_t format, uint16_t tracks, uint16_t division, uint32_t length = 6) {
    std::string out = "MThd";
    Put32(out, length);
    for (uint16_t v : {format, tracks, division}) {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
    out.resize(8 + length, '\0');
    return out;
}

// When declared is given, it replaces the body's size in the length field, which lets a chunk
// claim more than it holds. UINT32_MAX means the real size.
std::string Chunk(const char* id, const std::string& body, uint32_t declared = UINT32_MAX) {
    std::string out = id;
    Put32(out, declared == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declared);
    return out + body;
}

// The bytes go in as given, so an event without a status byte relies on the reader's running
// status.
std::string Event(uint32_t delta, Bytes bytes) {
    return Vlq(delta) + std::string(bytes.begin(), bytes.end());
}

const std::string kEnd = Event(0, {0xFF, 0x2F, 0x00});

// Copies the bytes the sequence holds for the event so they compare as a vector.
Bytes DataOf(const TMidiV& midi, const TMidiMsgEvent& event) {
    const auto data = midi.Data(event);
    return Bytes(data.begin(), data.end());
}

// Events from both tracks are merged by time. At 480 ticks a quarter, tick 240 is 250 ms, tick 720
// is 500 + 240 / 480 × 1000 = 1000 ms and tick 1200 is 2000 ms. The running-status events come
// back with their 0x90 status filled in.
TEST(MidiFile, ReadsEventsInTimeOrderAcrossTracks) {
    const std::string file =
        Header(1, 2, 480) +
        Chunk("MTrk", Event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) +
                          Event(480, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}) + kEnd) +
        Chunk("MTrk", Event(0, {0xC0, 0x05}) + Event(240, {0x90, 0x3C, 0x64}) +
                          // running status: three pairs after one status byte
                          Event(240, {0x3E, 0x64}) + Event(240, {0x40, 0x00}) +
                          Event(480, {0x3C, 0x00}) + kEnd);
    TMidiV midi;
    ASSERT_TRUE(midi.LoadFromBytes(file));
    EXPECT_EQ(midi.Format(), 1);
    EXPECT_EQ(midi.Division(), 480);
    std::vector<std::pair<int32_t, Bytes>> seen;
    for (const TMidiMsgEvent& e : midi.Events())
        if (e.klass == mcChannel) seen.push_back({e.time, DataOf(midi, e)});
    // 500 ms a quarter up to tick 480, 1000 ms after it.
    const std::vector<std::pair<int32_t, Bytes>> expected = {{0, {0xC0, 0x05}},
                                                             {250, {0x90, 0x3C, 0x64}},
                                                             {500, {0x90, 0x3E, 0x64}},
                                                             {1000, {0x90, 0x40, 0x00}},
                                                             {2000, {0x90, 0x3C, 0x00}}};
    EXPECT_EQ(seen, expected);
    const auto& events = midi.Events();
    const auto note_off = std::find_if(events.begin(), events.end(), [&](const auto& e) {
        return e.klass == mcChannel && DataOf(midi, e) == Bytes{0x90, 0x40, 0x00};
    });
    // A note on with velocity 0 keeps its 0x90 bytes but is classed as a note off.
    EXPECT_EQ(note_off->kind, mkNoteOff);
    EXPECT_EQ(midi.LengthMs(), 2000);
    // The second track ends at tick 240 + 240 + 240 + 480 = 1200, later than the first track's
    // 480.
    EXPECT_EQ(midi.LengthTicks(), 1200);
}

// Each complete track holds one note pair, so the count shows how much was read. The second case
// reads both tracks (4). The oversized delta, the long chunk length and the cut message each keep
// only the first two channel events.
TEST(MidiFile, StaysInsideItsChunksAndSkipsWhatIsNoTrack) {
    const std::string notes = Event(0, {0x90, 0x3C, 0x64}) + Event(96, {0x80, 0x3C, 0x00});
    const std::string reset =
        Event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    struct Case {
        const char* what;
        std::string file;
        size_t channel_events;
    };
    const Case cases[] = {
        {"a longer header and a foreign chunk before the track",
         Header(0, 1, 96, 10) + Chunk("XFIH", "abcdef") + Chunk("MTrk", notes + kEnd), 2},
        {"a track without its end event stops at its chunk's end",
         Header(0, 2, 96) + Chunk("MTrk", notes) + Chunk("MTrk", notes + kEnd), 4},
        {"a chunk length past the file", Header(0, 1, 96) + Chunk("MTrk", notes, 1 << 30), 2},
        {"a delta of five bytes ends the track",
         Header(0, 1, 96) + Chunk("MTrk", notes + "\x81\x81\x81\x81\x01\x90\x3C\x64" + kEnd), 2},
        {"a message cut short", Header(0, 1, 96) + Chunk("MTrk", notes + "\x00\x90\x3C"), 2},
        {"the synthesiser reset", Header(0, 1, 96) + Chunk("MTrk", reset + notes + kEnd), 2},
    };
    for (const Case& c : cases) {
        TMidiV midi;
        ASSERT_TRUE(midi.LoadFromBytes(c.file)) << c.what;
        const auto count = std::count_if(midi.Events().begin(), midi.Events().end(),
                                         [](const auto& e) { return e.klass == mcChannel; });
        EXPECT_EQ(static_cast<size_t>(count), c.channel_events) << c.what;
    }
    TMidiV midi;
    ASSERT_TRUE(midi.LoadFromBytes(cases[5].file));
    // The system exclusive message is kept, first in the sequence and classed as a synthesiser
    // reset, although it is no channel event.
    EXPECT_EQ(midi.Events().front().kind, mkSynthReset);
}

TEST(MidiFile, RefusesWhatHasNoTime) {
    TMidiV midi;
    const std::string track = Chunk("MTrk", Event(0, {0x90, 0x3C, 0x64}) + kEnd);
    ASSERT_TRUE(midi.LoadFromBytes(Header(0, 1, 96) + track));
    // A load needs an MThd header and a non-zero division.
    EXPECT_FALSE(midi.LoadFromBytes("RIFF...."));
    EXPECT_FALSE(midi.LoadFromBytes(Header(0, 1, 0) + track));
    // A refused file leaves the sequence as it was.
    EXPECT_EQ(midi.Division(), 96);
    // A tempo of 0 is passed over.
    ASSERT_TRUE(midi.LoadFromBytes(Header(0, 1, 96) +
                                   Chunk("MTrk", Event(0, {0xFF, 0x51, 0x03, 0, 0, 0}) +
                                                     Event(96, {0x90, 0x3C, 0x64}) + kEnd)));
    // With the zero tempo passed over, tick 96 at 96 ticks a quarter falls at the default 500 ms.
    EXPECT_EQ(midi.Events()[1].time, 500);
}

class SequencerTest : public ::testing::Test {
  protected:
    // Clearing after OpenDevice keeps whatever the load and open sent out of what the tests count.
    void Load(const std::string& file) {
        ASSERT_TRUE(sequencer_.Load(file));
        ASSERT_TRUE(sequencer_.OpenDevice(-1));
        recording_.Clear();
    }
    void Run(uint32_t ms) {
        // A length that is not a multiple of kStepMs is rounded up to the next whole step.
        for (uint32_t t = 0; t < ms; t += TMidiPlayV::kStepMs) {
            clock_.Advance(TMidiPlayV::kStepMs);
            sequencer_.Pump();
        }
    }
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> sent;
        for (const auto& record : recording_.Records())
            sent.push_back(record.bytes);
        return sent;
    }

    platform::TManualClock clock_;
    platform::TMidiRecording recording_;
    platform::TRecordingMidiPorts ports_{clock_, recording_, {}};
    TMidiPlayV sequencer_{clock_, ports_, nullptr, TMediaDrive::Pumped};
};

// At 96 ticks a quarter and the default tempo, every 96 ticks is 500 ms. Program 5, volume 100 and
// note 60 come at 0 ms; note 60 off, program 7 and note 62 at 500 ms; note 62 off at 1000 ms; and
// the track's end at 1500 ms.
const std::string kSong =
    Header(0, 1, 96) +
    Chunk("MTrk", Event(0, {0xC0, 0x05}) + Event(0, {0xB0, 0x07, 0x64}) +
                      Event(0, {0x90, 0x3C, 0x64}) + Event(96, {0x80, 0x3C, 0x00}) +
                      Event(0, {0xC0, 0x07}) + Event(0, {0x90, 0x3E, 0x64}) +
                      Event(96, {0x80, 0x3E, 0x00}) + Event(96, {0xFF, 0x2F, 0}));

// Seeking back from 800 ms to 600 ms chases every program and controller before 600 ms, in file
// order, and no note.
TEST_F(SequencerTest, SeekingBackSendsControllersAndProgramsWithoutNotes) {
    Load(kSong);
    sequencer_.PlayFrom(0);
    Run(800);
    recording_.Clear();
    sequencer_.PlayFrom(600);
    std::vector<Bytes> sent = Sent();
    // All notes off on the 16 channels, then the chase: programs and controllers only.
    ASSERT_EQ(sent.size(), 16u + 3u);
    EXPECT_EQ(sent[0], (Bytes{0xB0, 0x7B, 0x00}));
    EXPECT_EQ(sent[15], (Bytes{0xBF, 0x7B, 0x00}));
    EXPECT_EQ(sent[16], (Bytes{0xC0, 0x05}));
    EXPECT_EQ(sent[17], (Bytes{0xB0, 0x07, 0x64}));
    EXPECT_EQ(sent[18], (Bytes{0xC0, 0x07}));
}

TEST_F(SequencerTest, VolumePercentagesScaleTheFilesControllerWithinRange) {
    Load(kSong);
    sequencer_.SetPercent(7, 0);  // the MIDI item's -10000
    sequencer_.PlayFrom(0);
    Run(20);
    const std::vector<Bytes> sent = Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xB0, 0x07, 0x00}), sent.end());
    recording_.Clear();
    // SetPercent sends at once, without a Pump, one controller 7 message per channel.
    sequencer_.SetPercent(7, 1500);
    for (const Bytes& message : Sent()) {
        ASSERT_EQ(message.size(), 3u);
        EXPECT_EQ(message[2], 127);  // 100 × 1500 % is held at 127; channels without: 127
    }
}

// 2000 ms of pumping over the 1500 ms song passes the repeat once, so program 5 goes out twice.
// The end-of-track meta event is never sent as a message.
TEST_F(SequencerTest, RepeatsFromTheFirstEventAndNeverSendsTheLast) {
    Load(kSong);
    sequencer_.SetRepeat(true);
    sequencer_.PlayFrom(0);
    Run(2000);
    int programs = 0;
    for (const Bytes& message : Sent()) {
        programs += message == Bytes{0xC0, 0x05};
        EXPECT_NE(message[0], 0xFF);
    }
    EXPECT_EQ(programs, 2);
    EXPECT_FALSE(sequencer_.IsAtEnd());
}

// A zero-length track with repeat on sends nothing, and a negative start still plays the song to
// its end.
TEST_F(SequencerTest, EmptySequencesAndEarlyStartsAreHarmless) {
    Load(Header(0, 1, 96) + Chunk("MTrk", ""));
    sequencer_.SetRepeat(true);
    sequencer_.PlayFrom(-50);
    Run(100);
    EXPECT_TRUE(Sent().empty());
    Load(kSong);
    sequencer_.SetRepeat(false);
    sequencer_.PlayFrom(-50);
    Run(2000);
    EXPECT_TRUE(sequencer_.IsAtEnd());
}

// The schedule kisotool prints against the Python library mido's own reading of files it wrote:
// format 0 and 1, running status, the tempo halved half-way.
TEST(MidiDump, MatchesMidoWithinAMillisecond) {
    // The script writes a format 0 and a format 1 file at 480 ticks a quarter, with a tempo change
    // at tick 1440, one program change and 40 notes on channel 1. It lists each non-meta message
    // as milliseconds and hex, giving 1 + 40 × 2 = 81 lines per file.
    test::TempDir dir;
    const std::string script = R"(
import mido, sys
for fmt in (0, 1):
    mid = mido.MidiFile(type=fmt, ticks_per_beat=480)
    tracks = [mido.MidiTrack() for _ in range(1 if fmt == 0 else 2)]
    mid.tracks.extend(tracks)
    tracks[0].append(mido.MetaMessage('set_tempo', tempo=400000, time=0))
    tracks[0].append(mido.MetaMessage('set_tempo', tempo=800000, time=1440))
    notes = tracks[-1]
    notes.append(mido.Message('program_change', channel=1, program=9, time=0))
    for i in range(40):
        notes.append(mido.Message('note_on', channel=1, note=50 + i % 20, velocity=90, time=0 if i == 0 else 7))
        notes.append(mido.Message('note_on', channel=1, note=50 + i % 20, velocity=0, time=61))
    mid.save(sys.argv[1] + '/f%d.mid' % fmt)
    t = 0.0
    with open(sys.argv[1] + '/f%d.txt' % fmt, 'w') as out:
        for m in mid:
            t += m.time
            if not m.is_meta:
                out.write('%.3f\t%s\n' % (t * 1000, m.hex()))
)";
    dir.Write("make.py", script);
    test::MakeFixture("/usr/bin/python3 " + dir.File("make.py") + " " + dir.path().string());
    for (const char* name : {"f0", "f1"}) {
        const test::ProgramResult dump =
            test::RunProgram("kisotool", "midi-dump " + dir.File(std::string(name) + ".mid"));
        ASSERT_EQ(dump.status, 0) << dump.out;
        std::istringstream ours(dump.out);
        std::istringstream theirs(dir.Read(std::string(name) + ".txt"));
        std::string our_line;
        std::string their_line;
        int lines = 0;
        // Every line of mido's listing needs a matching line from kisotool, with times within 1 ms
        // and identical hex text after the tab.
        while (std::getline(theirs, their_line)) {
            ASSERT_TRUE(std::getline(ours, our_line)) << name << " ends early";
            const size_t our_tab = our_line.find('\t');
            const size_t their_tab = their_line.find('\t');
            EXPECT_NEAR(std::stod(our_line.substr(0, our_tab)),
                        std::stod(their_line.substr(0, their_tab)), 1.0)
                << name << ": " << their_line;
            EXPECT_EQ(our_line.substr(our_tab + 1), their_line.substr(their_tab + 1)) << name;
            ++lines;
        }
        EXPECT_EQ(lines, 81) << name;
    }
}

}  // namespace
}  // namespace kiso
