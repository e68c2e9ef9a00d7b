#include "medialib/soundout.h"

#include "medialib/lifecycle.h"

namespace kiso::media {

TOutputPlayer::TOutputPlayer(std::unique_ptr<TPlayer> player, const KisoSoundDevice* device)
    : player_(std::move(player)), device_(device) {
    if (device_) channel_ = device_->attach(device_->context, &TOutputPlayer::Fill, player_.get());
}

TOutputPlayer::~TOutputPlayer() {
    if (device_ && channel_ != 0) device_->detach(device_->context, channel_);
}

int32_t TOutputPlayer::Fill(void* source, int16_t* frames, int32_t count) {
    return static_cast<TPlayer*>(source)->Fill(frames, count);
}

const KisoSoundDevice* HostSoundDevice() {
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    if (!state.initialised || !state.host.sound_cell) return nullptr;
    return static_cast<const KisoSoundDevice*>(*state.host.sound_cell);
}

}  // namespace kiso::media
