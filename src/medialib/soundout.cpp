/*
 * Returns the sound device the host stored in its cell, read under the library lock; nullptr
 * before initialisation or without a cell.
 */
#include "medialib/soundout.h"

#include "medialib/lifecycle.h"

namespace kiso::media {

const KisoSoundDevice* HostSoundDevice() {
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    if (!state.initialised || !state.host.sound_cell) return nullptr;
    return static_cast<const KisoSoundDevice*>(*state.host.sound_cell);
}

}  // namespace kiso::media
