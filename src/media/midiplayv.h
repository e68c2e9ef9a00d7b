#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "media/mediatimer.h"
#include "media/midiv.h"
#include "media/mixer.h"
#include "platform/clock.h"
#include "platform/midiout.h"

namespace kiso {

// The MIDI sequencer: a loaded sequence sent to a MIDI output by a 10 ms timer (a thread, or the
// engine's frames when pumped). Every operation takes the timer's lock, so none overlaps a step.
class TMidiPlayV {
  public:
    static constexpr uint32_t kStepMs = 10;

    // Told each message a timer step sends, with its event's time.
    using TListener = std::function<void(int32_t time_ms, std::span<const uint8_t> bytes)>;

    // `mixer` (may be null) takes the synthesiser's sound while the mapper is open.
    TMidiPlayV(platform::IClock& clock, platform::IMidiPorts& ports, TAudioMixer* mixer,
               TMediaDrive drive);
    ~TMidiPlayV();
    TMidiPlayV(const TMidiPlayV&) = delete;
    TMidiPlayV& operator=(const TMidiPlayV&) = delete;

    // Stops, then loads the file; false (nothing changed) when it is no MIDI file.
    bool Load(std::string_view bytes);
    // -1 the mapper, 0 ... the further ports; false when it cannot be opened.
    bool OpenDevice(int32_t index);
    void CloseDevice();
    bool DeviceOpen();
    void PlayFrom(int32_t ms);
    void Stop();
    // Scales `controller` on every channel to `percent` of the file's value.
    void SetPercent(uint8_t controller, int32_t percent);
    void SendMasterVolume();

    int32_t Position();
    bool IsPlaying();
    bool IsAtEnd();
    void SetRepeat(bool repeat);
    void SetListener(TListener listener);

    // Pumped: one timer step, when playing.
    void Pump() { timer_.Pump(); }

  private:
    using TLock = std::lock_guard<std::mutex>;

    void Step();
    void SendEvent(const TMidiMsgEvent& event, bool report);
    void SendBytes(std::span<const uint8_t> bytes);
    // The controller's message: the file's value scaled by its percentage.
    std::array<uint8_t, 3> ControllerMessage(uint8_t channel, uint8_t controller) const;
    void AllNotesOffLocked();
    void StopLocked();
    void CloseLocked();
    void Chase(size_t target);
    bool AtEndLocked() const;

    platform::IClock& clock_;
    platform::IMidiPorts& ports_;
    TAudioMixer* mixer_;
    TMediaDrive drive_;
    TMidiV sequence_;
    std::unique_ptr<platform::IMidiOut> out_;
    uint32_t synth_channel_ = 0;
    size_t next_ = 0;
    int32_t position_ = 0;
    uint32_t last_step_ = 0;
    bool repeat_ = false;
    std::array<std::array<uint8_t, 128>, 16> controllers_{};
    std::array<std::array<int32_t, 128>, 16> percents_;
    TListener listener_;
    TMediaTimer timer_;
};

}  // namespace kiso
