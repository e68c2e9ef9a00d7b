#include "media/midiv.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kiso {
namespace {

constexpr int32_t kDefaultTempo = 500'000;  // microseconds per quarter note
// A variable-length quantity has at most 4 bytes (28 bits).
constexpr int kMaxVlqBytes = 4;

// A bounded big-endian cursor over one chunk.
class TChunkReader {
  public:
    TChunkReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return position_ >= size_; }
    size_t Position() const { return position_; }
    bool Byte(uint8_t& value) {
        if (AtEnd()) return false;
        value = data_[position_++];
        return true;
    }
    bool Peek(uint8_t& value) const {
        if (AtEnd()) return false;
        value = data_[position_];
        return true;
    }
    bool Vlq(uint32_t& value) {
        value = 0;
        for (int i = 0; i < kMaxVlqBytes; ++i) {
            uint8_t byte;
            if (!Byte(byte)) return false;
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
    // The next n bytes, or nullptr when the chunk has fewer.
    const uint8_t* Take(size_t n) {
        if (n > size_ - position_) return nullptr;
        const uint8_t* bytes = data_ + position_;
        position_ += n;
        return bytes;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint8_t ChannelKind(uint8_t status, uint8_t velocity) {
    switch (status & 0xF0) {
        case 0x80:
            return mkNoteOff;
        case 0x90:
            return velocity > 0 ? mkNoteOn : mkNoteOff;
        case 0xA0:
            return mkKeyPressure;
        case 0xB0:
            return mkControl;
        case 0xC0:
            return mkProgram;
        case 0xD0:
            return mkChannelPressure;
        default:
            return mkPitchBend;
    }
}

uint8_t MetaKind(uint8_t type) {
    if (type >= 0x01 && type <= 0x07) return static_cast<uint8_t>(mkText + type - 1);
    switch (type) {
        case 0x00:
            return mkSequenceNumber;
        case 0x2F:
            return mkEndOfTrack;
        case 0x51:
            return mkTempo;
        case 0x52:
            return mkMeta52;
        case 0x58:
            return mkTimeSignature;
        case 0x59:
            return mkKeySignature;
        default:
            return mkOther;
    }
}

// Reads the events of one track chunk.
class TTrackReader {
  public:
    TTrackReader(TChunkReader chunk, int32_t track, std::vector<TMidiMsgEvent>& events,
                 std::vector<uint8_t>& data)
        : chunk_(chunk), track_(track), events_(events), data_(data) {}

    // Returns the track's end tick.
    int32_t Read() {
        while (!chunk_.AtEnd()) {
            uint32_t delta;
            if (!chunk_.Vlq(delta)) break;
            tick_ += delta;
            if (tick_ > std::numeric_limits<int32_t>::max()) break;
            if (!ReadEvent(static_cast<int32_t>(delta))) break;
        }
        return static_cast<int32_t>(std::min<int64_t>(tick_, std::numeric_limits<int32_t>::max()));
    }

  private:
    // False at the end of the track: its end event, or bytes that run out.
    bool ReadEvent(int32_t delta) {
        uint8_t status;
        if (!chunk_.Peek(status)) return false;
        if (status & 0x80) {
            chunk_.Byte(status);
            running_ = status;
        } else if (running_ == 0) {
            // A data byte with no status before it is no message: it is passed over.
            chunk_.Byte(status);
            return true;
        } else {
            status = running_;
        }
        if (status < 0xF0) return ReadChannel(status, delta);
        if (status == 0xFF) return ReadMeta(delta);
        if (status == 0xF0 || status == 0xF7) return ReadSysEx(status, delta);
        // F1-FE carry no length in a file: nothing after them can be read.
        return false;
    }

    bool ReadChannel(uint8_t status, int32_t delta) {
        const size_t length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        const uint8_t* bytes = chunk_.Take(length);
        if (!bytes) return false;
        const uint8_t message[3] = {status, bytes[0], length == 2 ? bytes[1] : uint8_t{0}};
        Add(delta, mcChannel, ChannelKind(status, message[2]), message, length + 1, nullptr, 0);
        return true;
    }

    bool ReadSysEx(uint8_t status, int32_t delta) {
        uint32_t length;
        if (!chunk_.Vlq(length)) return false;
        const uint8_t* bytes = chunk_.Take(length);
        if (!bytes) return false;
        const bool reset = status == 0xF0 && length + 1 == sizeof kMidiSynthReset &&
                           std::memcmp(bytes, kMidiSynthReset + 1, length) == 0;
        Add(delta, mcSysEx, reset ? mkSynthReset : mkOther, &status, 1, bytes, length);
        return true;
    }

    bool ReadMeta(int32_t delta) {
        uint8_t type;
        uint32_t length;
        if (!chunk_.Byte(type) || !chunk_.Vlq(length)) return false;
        const uint8_t* bytes = chunk_.Take(length);
        if (!bytes) return false;
        const uint8_t head[2] = {0xFF, type};
        Add(delta, mcMeta, MetaKind(type), head, 2, bytes, length);
        return type != 0x2F;
    }

    void Add(int32_t delta, uint8_t klass, uint8_t kind, const uint8_t* head, size_t head_size,
             const uint8_t* body, size_t body_size) {
        TMidiMsgEvent event;
        event.tick = static_cast<int32_t>(tick_);
        event.delta = delta;
        event.sequence = static_cast<int32_t>(events_.size());
        event.klass = klass;
        event.kind = kind;
        event.track = track_;
        event.data_offset = static_cast<uint32_t>(data_.size());
        event.data_size = static_cast<uint32_t>(head_size + body_size);
        data_.insert(data_.end(), head, head + head_size);
        if (body_size) data_.insert(data_.end(), body, body + body_size);
        events_.push_back(event);
    }

    TChunkReader chunk_;
    int32_t track_;
    std::vector<TMidiMsgEvent>& events_;
    std::vector<uint8_t>& data_;
    int64_t tick_ = 0;
    uint8_t running_ = 0;
};

// n / d rounded half to even, for n >= 0 and d > 0.
int64_t DivideRounded(int64_t n, int64_t d) {
    const int64_t q = n / d;
    const int64_t r2 = (n % d) * 2;
    if (r2 > d || (r2 == d && (q & 1))) return q + 1;
    return q;
}

// Times in milliseconds, kept exact: the microseconds of every interval are summed (as
// tempo × ticks, over the division) and each event's time is that sum rounded, so rounding
// never accumulates. A tempo change applies to the intervals after its own tick; a tempo of 0
// is ignored.
void ComputeTimes(std::vector<TMidiMsgEvent>& events, const std::vector<uint8_t>& data,
                  int32_t division) {
    int64_t tempo = kDefaultTempo;
    int64_t tempo_ticks = 0;  // sum of tempo × ticks: microseconds × division
    int32_t previous = 0;
    const int64_t per_ms = int64_t{division} * 1000;
    for (TMidiMsgEvent& event : events) {
        tempo_ticks += tempo * (event.tick - previous);
        previous = event.tick;
        event.time = static_cast<int32_t>(std::min<int64_t>(DivideRounded(tempo_ticks, per_ms),
                                                            std::numeric_limits<int32_t>::max()));
        if (event.kind == mkTempo && event.data_size >= 5) {
            const uint8_t* t = data.data() + event.data_offset + 2;
            const int64_t value = int64_t{t[0]} << 16 | t[1] << 8 | t[2];
            if (value > 0) tempo = value;
        }
    }
}

}  // namespace

bool TMidiV::LoadFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
    const uint32_t header_length = Be32(bytes.data() + 4);
    const int32_t division = Be16(bytes.data() + 12);
    if (division == 0) return false;
    std::vector<TMidiMsgEvent> events;
    std::vector<uint8_t> data;
    // Every event takes at least 2 bytes of the file and at most as many in the pool.
    events.reserve(bytes.size() / 3);
    data.reserve(bytes.size());
    const int32_t tracks = Be16(bytes.data() + 10);
    int32_t length_ticks = 0;
    // The header may be longer than its 6 bytes; chunks that are not tracks are passed over.
    size_t at = 8 + std::max<size_t>(6, std::min<size_t>(header_length, bytes.size()));
    int32_t track = 0;
    while (track < tracks && at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t length = std::min<size_t>(Be32(chunk + 4), bytes.size() - at - 8);
        if (std::memcmp(chunk, "MTrk", 4) == 0) {
            TTrackReader reader(TChunkReader(chunk + 8, length), track, events, data);
            length_ticks = std::max(length_ticks, reader.Read());
            ++track;
        }
        at += 8 + length;
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const TMidiMsgEvent& a, const TMidiMsgEvent& b) { return a.tick < b.tick; });
    ComputeTimes(events, data, division);
    format_ = Be16(bytes.data() + 8);
    track_count_ = tracks;
    division_ = division;
    length_ticks_ = length_ticks;
    events_ = std::move(events);
    data_ = std::move(data);
    return true;
}

}  // namespace kiso
