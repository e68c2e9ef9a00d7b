#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace kiso::platform {

// One opened MIDI output. Send may be called from the sequencer's timer thread; an output is
// used by one thread at a time.
class IMidiOut {
  public:
    virtual ~IMidiOut() = default;
    // One whole message: a channel message of 1 to 3 bytes, or a system-exclusive message from
    // F0 to F7.
    virtual void Send(const uint8_t* bytes, size_t size) = 0;
    // Silences the output and puts every controller back (the device reset of closing).
    virtual void Reset() = 0;
    // A synthesiser that plays into the player's own sound output: the source to mix in. An
    // outside port answers nullptr.
    virtual IAudioPull* Synth() { return nullptr; }
};

// The MIDI outputs the player can choose from: index -1 is the mapper (the synthesiser mixed into
// the player's output), 0 ... the further ports.
class IMidiPorts {
  public:
    virtual ~IMidiPorts() = default;
    // The further ports' names (UTF-8), in index order.
    virtual std::vector<std::string> Names() = 0;
    // nullptr when the output cannot be opened.
    virtual std::unique_ptr<IMidiOut> Open(int32_t index) = 0;
};

}  // namespace kiso::platform
