#pragma once

#include <memory>

#include "medialib/kisolib.h"
#include "medialib/player.h"

namespace kiso::media {

// A player attached to the host's sound output for as long as this lives. Without an output
// the player is kept but never pulled.
class TOutputPlayer {
  public:
    TOutputPlayer(std::unique_ptr<TPlayer> player, const KisoSoundDevice* device);
    // Detaches first: when it returns the output no longer reads the player or its stream.
    ~TOutputPlayer();
    TOutputPlayer(const TOutputPlayer&) = delete;
    TOutputPlayer& operator=(const TOutputPlayer&) = delete;

    TPlayer& Player() { return *player_; }

  private:
    static int32_t Fill(void* source, int16_t* frames, int32_t count);

    std::unique_ptr<TPlayer> player_;
    const KisoSoundDevice* device_;
    uint32_t channel_ = 0;
};

// The output the host put in its sound cell, or nullptr.
const KisoSoundDevice* HostSoundDevice();

}  // namespace kiso::media
