#pragma once

#include <mutex>

#include "medialib/bytesource.h"
#include "medialib/kisolib.h"

namespace kiso::media {

// What the player handed over at initialisation. The cells are the player's: it keeps the
// handles in them current.
struct THostServices {
    void* const* main_window_cell = nullptr;
    void* const* panel_cell = nullptr;
    void* instance = nullptr;
    void** sound_cell = nullptr;
    KisoFreeObject free_object = nullptr;
    KisoReadStream read_stream = nullptr;
    KisoGetStreamPos get_stream_pos = nullptr;
    KisoSetStreamPos set_stream_pos = nullptr;
    bool option = false;
};

// The library's state between kisoInit and kisoFinal. A C library has one per process.
struct TLibraryState {
    std::mutex lock;
    bool initialised = false;
    THostServices host;
    bool use_thread = true;
};

TLibraryState& LibraryState();

// Frees every player and decoder the host left (kisoFinal), so none outlives the host's output.
void DropAllPlayers();
void DropAllVideos();

// The host's stream callbacks; empty before kisoInit.
TStreamCallbacks HostStreamCallbacks();

}  // namespace kiso::media
