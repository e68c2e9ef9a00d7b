/*
 * Mixes every attached sound source into the output buffer, saturated to 16 bits, under one lock.
 * A source joins either as a callback plus context, which is how the media library reaches it
 * through the device record's attach and detach thunks that cast the context back to this mixer,
 * or as a pull interface. Each source gets an id from a counter starting at 1. Pull zeroes the
 * output, then fills a shared scratch buffer from each source in turn and adds it in.
 */
#include "media/mixer.h"

#include <algorithm>
#include <cstring>

namespace kiso {

// The sum is taken in int, so 30000 + 10000 = 40000 clamps to 32767 instead of wrapping to a
// negative value.
void MixSaturated(int16_t* into, const int16_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i)
        into[i] = static_cast<int16_t>(std::clamp(into[i] + from[i], -32768, 32767));
}

TAudioMixer::TAudioMixer() {
    device_.context = this;
    device_.samples_per_second = platform::kAudioRate;
    device_.attach = [](void* context, KisoFillFrames fill, void* source) {
        return static_cast<TAudioMixer*>(context)->Attach(fill, source);
    };
    device_.detach = [](void* context, uint32_t channel) {
        static_cast<TAudioMixer*>(context)->Detach(channel);
    };
}

uint32_t TAudioMixer::Attach(KisoFillFrames fill, void* source) {
    // A null callback is refused with 0, which Add does not hand out because ids start at 1.
    return fill ? Add({0, fill, source, nullptr}) : 0;
}

uint32_t TAudioMixer::Attach(platform::IAudioPull& source) {
    return Add({0, nullptr, nullptr, &source});
}

uint32_t TAudioMixer::Add(TChannel channel) {
    std::lock_guard guard(lock_);
    channel.id = next_id_++;
    channels_.push_back(channel);
    return channel.id;
}

void TAudioMixer::Detach(uint32_t channel) {
    std::lock_guard guard(lock_);
    std::erase_if(channels_, [channel](const TChannel& c) { return c.id == channel; });
}

void TAudioMixer::Pull(int16_t* frames, int32_t count) {
    if (count <= 0) return;
    const auto samples = static_cast<size_t>(count) * platform::kAudioChannels;
    std::memset(frames, 0, samples * sizeof(int16_t));
    std::lock_guard guard(lock_);
    scratch_.resize(samples);
    for (const TChannel& channel : channels_) {
        int32_t filled = count;
        if (channel.pull) {
            // A pull interface reports no count, so scratch is cleared first and all count frames
            // are mixed.
            std::memset(scratch_.data(), 0, samples * sizeof(int16_t));
            channel.pull->Pull(scratch_.data(), count);
        } else {
            // The callback returns how many frames it wrote; clamped to 0..count, only those are
            // mixed, e.g. 100 of 512 adds 100 * kAudioChannels samples.
            filled = std::clamp(channel.fill(channel.source, scratch_.data(), count), 0, count);
        }
        MixSaturated(frames, scratch_.data(),
                     static_cast<size_t>(filled) * platform::kAudioChannels);
    }
}

}  // namespace kiso
