#pragma once

#include <memory>

#include "platform/audio.h"

namespace kiso::platform {

// The sound card through SDL2: 44,100 Hz, 16-bit stereo, pulled from SDL's audio thread. Start
// answers false when no audio device can be opened; the player then runs without sound.
std::unique_ptr<IAudioDevice> OpenSdlAudio();

}  // namespace kiso::platform
