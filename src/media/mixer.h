#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "medialib/kisolib.h"
#include "platform/audio.h"

namespace kiso {

// The player's one mixer: every source of sound (the media library's players, the MIDI
// synthesiser, the wave output) is a channel that fills frames when asked; the output pulls the
// sum, saturated to 16 bits. Channels are numbers; attaching, detaching and pulling are under one
// lock, so once Detach returns its source is never read again.
class TAudioMixer final : public platform::IAudioPull {
  public:
    TAudioMixer();

    uint32_t Attach(KisoFillFrames fill, void* source);
    uint32_t Attach(platform::IAudioPull& source);
    void Detach(uint32_t channel);

    void Pull(int16_t* frames, int32_t count) override;

    // The mixer as the media library sees it (the sound cell's contents).
    const KisoSoundDevice* Device() const { return &device_; }

  private:
    struct TChannel {
        uint32_t id;
        KisoFillFrames fill;
        void* source;
        platform::IAudioPull* pull;
    };

    uint32_t Add(TChannel channel);

    std::mutex lock_;
    std::vector<TChannel> channels_;
    uint32_t next_id_ = 1;
    std::vector<int16_t> scratch_;
    KisoSoundDevice device_;
};

// Adds `count` samples of `from` into `into`, saturating at the 16-bit range.
void MixSaturated(int16_t* into, const int16_t* from, size_t count);

}  // namespace kiso
