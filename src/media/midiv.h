#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// The kind of a MIDI event, by its first byte (and the meta type for FF).
enum TMidiKind : uint8_t {
    mkOther = 0,
    mkNoteOn = 1,
    mkNoteOff = 2,
    mkKeyPressure = 3,
    mkControl = 4,
    mkProgram = 5,
    mkChannelPressure = 6,
    mkPitchBend = 7,
    mkSynthReset = 8,  // the 11-byte reset message F0 41 10 42 12 40 00 7F 00 41 F7
    mkTempo = 9,
    mkSequenceNumber = 10,
    mkText = 11,  // 11-17: meta 01-07, text ... cue point
    mkEndOfTrack = 18,
    mkMeta52 = 19,
    mkTimeSignature = 20,
    mkKeySignature = 21,
};

enum TMidiClass : uint8_t { mcChannel = 0, mcSysEx = 1, mcMeta = 2 };

// One event of the file (TMidiMsgEvent). Its bytes are the raw message, status byte first (for
// a meta event: FF, the type, then the data without the length), kept in the sequence's pool.
struct TMidiMsgEvent {
    int32_t tick = 0;
    int32_t time = 0;  // milliseconds from the start
    int32_t delta = 0;
    int32_t sequence = 0;  // reading order over the whole file
    uint8_t klass = mcChannel;
    uint8_t kind = mkOther;
    int32_t track = 0;
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
};

// A Standard MIDI File (formats 0 and 1) read into one list of events sorted by (tick, reading
// order), each with its time in milliseconds. Reading is bounded by every chunk and by the file:
// a damaged file gives the events found before the damage, never a read past its end.
class TMidiV {
  public:
    // Replaces the sequence with the file; false (nothing changed) when it is no MIDI file: no
    // "MThd", or a division of 0 ticks per quarter note, which has no time at all.
    bool LoadFromBytes(std::span<const uint8_t> bytes);
    bool LoadFromBytes(std::string_view bytes) {
        return LoadFromBytes(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }

    int32_t Format() const { return format_; }
    int32_t TrackCount() const { return track_count_; }
    int32_t Division() const { return division_; }
    const std::vector<TMidiMsgEvent>& Events() const { return events_; }
    std::span<const uint8_t> Data(const TMidiMsgEvent& event) const {
        return {data_.data() + event.data_offset, event.data_size};
    }
    // The largest end tick of any track.
    int32_t LengthTicks() const { return length_ticks_; }
    // The time of the last event, ms.
    int32_t LengthMs() const { return events_.empty() ? 0 : events_.back().time; }

  private:
    int32_t format_ = 0;
    int32_t track_count_ = 0;
    int32_t division_ = 0;
    int32_t length_ticks_ = 0;
    std::vector<TMidiMsgEvent> events_;
    std::vector<uint8_t> data_;
};

// The synthesiser reset message (kind 8).
inline constexpr uint8_t kMidiSynthReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                              0x00, 0x7F, 0x00, 0x41, 0xF7};

}  // namespace kiso
