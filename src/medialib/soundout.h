#pragma once

#include <memory>

#include "medialib/kisolib.h"

namespace kiso::media {

// A source of sound (a player, a video) attached to the host's sound output for as long as this
// lives. Without an output the source is kept but never pulled.
template <typename TSource>
class TAttached {
  public:
    TAttached(std::unique_ptr<TSource> source, const KisoSoundDevice* device)
        : source_(std::move(source)), device_(device) {
        if (device_) channel_ = device_->attach(device_->context, &Fill, source_.get());
    }
    // Detaches first: when it returns the output no longer reads the source or its stream.
    ~TAttached() {
        if (device_ && channel_ != 0) device_->detach(device_->context, channel_);
    }
    TAttached(const TAttached&) = delete;
    TAttached& operator=(const TAttached&) = delete;

    TSource& Source() { return *source_; }

  private:
    static int32_t Fill(void* source, int16_t* frames, int32_t count) {
        return static_cast<TSource*>(source)->Fill(frames, count);
    }

    std::unique_ptr<TSource> source_;
    const KisoSoundDevice* device_;
    uint32_t channel_ = 0;
};

// The output the host put in its sound cell, or nullptr.
const KisoSoundDevice* HostSoundDevice();

}  // namespace kiso::media
