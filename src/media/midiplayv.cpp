/*
 * Plays a parsed sequence through a MIDI output. A cursor, next_, points into the time-sorted
 * events, alongside a position in milliseconds. Each timer step advances the position by the
 * clock's elapsed time and sends every event before it. Volume-type controllers keep the file's
 * values per channel and are scaled by per-controller percentages when sent. Public methods take
 * the timer's lock; Step runs under it from the timer, and the Locked helpers, Chase and the send
 * helpers expect it to be held. PlayFrom seeks by replaying everything except notes up to the
 * target.
 */
#include "media/midiplayv.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kiso {
namespace {

constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kAllNotesOff = 123;
constexpr int32_t kMaxElapsed = 1000;
constexpr uint8_t kMasterVolume[] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7};

}  // namespace

TMidiPlayV::TMidiPlayV(platform::IClock& clock, platform::IMidiPorts& ports, TAudioMixer* mixer,
                       TMediaDrive drive)
    : clock_(clock), ports_(ports), mixer_(mixer), timer_(drive, kStepMs, [this] { Step(); }) {
    // Every percentage starts at 100, so file values go out unchanged until SetPercent.
    for (auto& channel : percents_)
        channel.fill(100);
}

TMidiPlayV::~TMidiPlayV() {
    CloseDevice();
}

bool TMidiPlayV::Load(std::string_view bytes) {
    TLock lock(timer_.Lock());
    StopLocked();
    TMidiV loaded;
    if (!loaded.LoadFromBytes(bytes)) return false;
    // The sequence is replaced only after a successful parse, but playback has already been
    // stopped above.
    sequence_ = std::move(loaded);
    next_ = 0;
    position_ = 0;
    for (auto& channel : controllers_)
        channel[kVolumeController] = 127;
    return true;
}

bool TMidiPlayV::OpenDevice(int32_t index) {
    TLock lock(timer_.Lock());
    CloseLocked();
    out_ = ports_.Open(index);
    if (!out_) return false;
    // Only an output with a synthesiser is attached to the mixer. Its channel id is kept so that
    // closing can detach it.
    if (mixer_ && out_->Synth()) synth_channel_ = mixer_->Attach(*out_->Synth());
    return true;
}

void TMidiPlayV::CloseDevice() {
    TLock lock(timer_.Lock());
    CloseLocked();
}

void TMidiPlayV::CloseLocked() {
    if (!out_) return;
    // Closing also stops playback, so IsPlaying turns false.
    timer_.SetEnabled(false);
    out_->Reset();
    if (synth_channel_ != 0) mixer_->Detach(synth_channel_);
    synth_channel_ = 0;
    out_.reset();
}

bool TMidiPlayV::DeviceOpen() {
    TLock lock(timer_.Lock());
    return out_ != nullptr;
}

void TMidiPlayV::PlayFrom(int32_t ms) {
    TLock lock(timer_.Lock());
    timer_.SetEnabled(false);
    const std::vector<TMidiMsgEvent>& events = sequence_.Events();
    // An empty sequence leaves the sequencer stopped.
    if (events.empty()) return;
    // The first event at ms, else the one before the first later event (never before the first).
    const auto later = std::upper_bound(
        events.begin(), events.end(), ms,
        [](int32_t time, const TMidiMsgEvent& event) { return time < event.time; });
    const auto at = std::lower_bound(
        events.begin(), later, ms,
        [](const TMidiMsgEvent& event, int32_t time) { return event.time < time; });
    // Worked example, with events at 0, 100, 100 and 250. For ms 100, later is index 3 and at is
    // index 1, whose time matches, so the target is 1. For ms 180, at equals later, so the target
    // is 2, the last event at 100. For ms -5, later is 0 and the target is max(0, -1) = 0.
    size_t target = at != later && at->time == ms
                        ? static_cast<size_t>(at - events.begin())
                        : static_cast<size_t>(std::max<ptrdiff_t>(0, later - events.begin() - 1));
    if (target != next_) {
        AllNotesOffLocked();
        // A backward seek replays from the start, so the controllers and programs match their
        // state at the target.
        if (target < next_) {
            next_ = 0;
            position_ = 0;
        }
        Chase(target);
    }
    // The elapsed time of the first step is measured from here, not from before the seek.
    last_step_ = clock_.NowMs();
    timer_.SetEnabled(true);
}

// Brings the controllers and programs up to `target` without sounding notes.
void TMidiPlayV::Chase(size_t target) {
    const std::vector<TMidiMsgEvent>& events = sequence_.Events();
    for (; next_ < target; ++next_) {
        const TMidiMsgEvent& event = events[next_];
        position_ = event.time;
        // Notes are skipped, so the seek sounds nothing, while the position follows each replayed
        // event.
        if (event.kind == mkNoteOn || event.kind == mkNoteOff) continue;
        SendEvent(event, false);
        // A synthesiser that was just reset needs a moment before the controllers that follow.
        if (event.kind == mkSynthReset && drive_ == TMediaDrive::Threads) {
            // The sleep holds the timer lock, so everything else waits too; pumped runs skip it to
            // stay on the virtual clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        }
    }
}

void TMidiPlayV::Stop() {
    TLock lock(timer_.Lock());
    StopLocked();
}

void TMidiPlayV::StopLocked() {
    // Stopping a sequencer that is already stopped sends no note-offs.
    if (!timer_.Enabled()) return;
    timer_.SetEnabled(false);
    AllNotesOffLocked();
}

void TMidiPlayV::AllNotesOffLocked() {
    if (!out_) return;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), kAllNotesOff, 0};
        out_->Send(message, sizeof message);
    }
}

void TMidiPlayV::SetPercent(uint8_t controller, int32_t percent) {
    TLock lock(timer_.Lock());
    // Masking keeps the index inside the 128-entry tables.
    controller &= 0x7F;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        percents_[channel][controller] = percent;
        // While stopped the percentage is only stored, and it takes effect on the next controller
        // sent.
        if (timer_.Enabled()) SendBytes(ControllerMessage(channel, controller));
    }
}

void TMidiPlayV::SendMasterVolume() {
    TLock lock(timer_.Lock());
    SendBytes(kMasterVolume);
}

std::array<uint8_t, 3> TMidiPlayV::ControllerMessage(uint8_t channel, uint8_t controller) const {
    // A percentage outside 0 ... 100 would make a value outside 0 ... 127.
    const int32_t value = std::clamp(
        controllers_[channel][controller] * percents_[channel][controller] / 100, 0, 127);
    return {static_cast<uint8_t>(0xB0 | channel), controller, static_cast<uint8_t>(value)};
}

void TMidiPlayV::SendBytes(std::span<const uint8_t> bytes) {
    if (out_) out_->Send(bytes.data(), bytes.size());
}

void TMidiPlayV::SendEvent(const TMidiMsgEvent& event, bool report) {
    std::span<const uint8_t> data = sequence_.Data(event);
    switch (event.klass) {
        case mcChannel:
            if (event.kind == mkControl) {
                const uint8_t channel = data[0] & 0x0F;
                const uint8_t controller = data[1] & 0x7F;
                // The unscaled file value is stored, so a later SetPercent rescales from the
                // file's value and not from a scaled one.
                controllers_[channel][controller] = data[2] & 0x7F;
                const std::array<uint8_t, 3> sent = ControllerMessage(channel, controller);
                SendBytes(sent);
                if (report && listener_) listener_(event.time, sent);
                return;
            }
            break;
        case mcSysEx:
            // An escape (F7) carries raw bytes to send as they are.
            if (data[0] == 0xF7) data = data.subspan(1);
            break;
        default:
            // Meta events send nothing; the tempo is in the events' times already.
            return;
    }
    SendBytes(data);
    if (report && listener_) listener_(event.time, data);
}

void TMidiPlayV::Step() {
    const std::vector<TMidiMsgEvent>& events = sequence_.Events();
    if (events.empty() || AtEndLocked()) return;
    const uint32_t now = clock_.NowMs();
    // Unsigned subtraction also handles a clock that wraps. A gap of 5000 ms advances the position
    // by only 1000.
    position_ += static_cast<int32_t>(std::min<uint32_t>(kMaxElapsed, now - last_step_));
    last_step_ = now;
    while (next_ < events.size()) {
        const TMidiMsgEvent& event = events[next_];
        // Only events strictly before the position are sent; an event at exactly the position
        // waits for the next step.
        if (event.time >= position_) return;
        // The last event is never sent. Reaching it either ends playback, with next_ left on it,
        // or loops.
        if (next_ + 1 < events.size()) {
            SendEvent(event, true);
            ++next_;
            continue;
        }
        if (!repeat_) return;
        AllNotesOffLocked();
        next_ = 0;
        // The position is set to the first event's time, so the loop returns at once and the
        // restarted sequence begins sounding at the next step.
        position_ = events.front().time;
    }
}

bool TMidiPlayV::AtEndLocked() const {
    // An empty sequence also counts as at its end. While repeating, the sequence is never at its
    // end.
    return !repeat_ && next_ + 1 >= sequence_.Events().size();
}

int32_t TMidiPlayV::Position() {
    TLock lock(timer_.Lock());
    return position_;
}

bool TMidiPlayV::IsPlaying() {
    TLock lock(timer_.Lock());
    // The timer stays enabled after the end is reached, so this stays true then; IsAtEnd tells the
    // two apart.
    return timer_.Enabled();
}

bool TMidiPlayV::IsAtEnd() {
    TLock lock(timer_.Lock());
    return AtEndLocked();
}

void TMidiPlayV::SetRepeat(bool repeat) {
    TLock lock(timer_.Lock());
    repeat_ = repeat;
}

void TMidiPlayV::SetListener(TListener listener) {
    TLock lock(timer_.Lock());
    listener_ = std::move(listener);
}

}  // namespace kiso
