#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/midiout.h"

namespace kiso::platform {

// What a recording output received: the clock's time and the bytes of each message, and each
// reset as an empty message.
struct TMidiRecord {
    uint32_t time_ms;
    std::vector<uint8_t> bytes;
};

class TMidiRecording {
  public:
    void Add(uint32_t time_ms, std::vector<uint8_t> bytes) {
        std::lock_guard guard(lock_);
        records_.push_back({time_ms, std::move(bytes)});
    }
    std::vector<TMidiRecord> Records() const {
        std::lock_guard guard(lock_);
        return records_;
    }
    void Clear() {
        std::lock_guard guard(lock_);
        records_.clear();
    }

  private:
    mutable std::mutex lock_;
    std::vector<TMidiRecord> records_;
};

// An output that writes down what it is sent, for tests and for kisotool midi-dump.
class TMidiRecorder final : public IMidiOut {
  public:
    TMidiRecorder(IClock& clock, TMidiRecording& recording)
        : clock_(clock), recording_(recording) {}
    void Send(const uint8_t* bytes, size_t size) override {
        recording_.Add(clock_.NowMs(), std::vector<uint8_t>(bytes, bytes + size));
    }
    void Reset() override { recording_.Add(clock_.NowMs(), {}); }

  private:
    IClock& clock_;
    TMidiRecording& recording_;
};

// Ports that all record into one recording: the mapper and `ports` further ones.
class TRecordingMidiPorts final : public IMidiPorts {
  public:
    TRecordingMidiPorts(IClock& clock, TMidiRecording& recording, std::vector<std::string> names)
        : clock_(clock), recording_(recording), names_(std::move(names)) {}
    std::vector<std::string> Names() override { return names_; }
    std::unique_ptr<IMidiOut> Open(int32_t index) override {
        if (index < -1 || index >= static_cast<int32_t>(names_.size())) return nullptr;
        opened_.push_back(index);
        return std::make_unique<TMidiRecorder>(clock_, recording_);
    }
    // The indexes opened, in order.
    const std::vector<int32_t>& Opened() const { return opened_; }

  private:
    IClock& clock_;
    TMidiRecording& recording_;
    std::vector<std::string> names_;
    std::vector<int32_t> opened_;
};

}  // namespace kiso::platform
