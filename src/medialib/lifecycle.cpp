/*
 * Implements the life-cycle entry points. There is a version query, kisoInit records the host's
 * cells and callbacks in the shared state, and a switch sets use_thread. kisoFinal frees every
 * player and video before clearing the recorded host services. Each change to the shared state is
 * made under its lock.
 */
#include "medialib/lifecycle.h"

#include "medialib/exports.h"

using kiso::media::LibraryState;
using kiso::media::TLibraryState;

int32_t kisoVersion(void) {
    return kKisoLibraryVersion;
}

// The floating-point callbacks are not kept: each thread has its own control word here, so the
// library's threads cannot change the player's.
void kisoInit(void* const* main_window_cell, void* const* panel_cell, void* instance,
              void** sound_cell, KisoFreeObject free_object, KisoReadStream read_stream,
              KisoGetStreamPos get_stream_pos, KisoSetStreamPos set_stream_pos,
              KisoFpuState /*save_fpu_state*/, KisoFpuState /*restore_fpu_state*/,
              KisoBool option) {
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    state.host = {main_window_cell, panel_cell,     instance,       sound_cell, free_object,
                  read_stream,      get_stream_pos, set_stream_pos, option != 0};
    // Re-initialising resets use_thread, so an earlier kisoOggmanSetUseThread(false) does not
    // carry over.
    state.use_thread = true;
    state.initialised = true;
}

void kisoOggmanSetUseThread(KisoBool use_thread) {
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    state.use_thread = use_thread != 0;
}

void kisoFinal(void) {
    // Players and videos are freed first, while the host's services are still recorded and without
    // the state lock held.
    kiso::media::DropAllPlayers();
    kiso::media::DropAllVideos();
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    state.host = {};
    state.initialised = false;
}
