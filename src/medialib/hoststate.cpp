/*
 * Keeps the one process-wide library state, built on first use, and copies the host's stream
 * callbacks out of it under its lock.
 */
#include "medialib/lifecycle.h"

namespace kiso::media {

TLibraryState& LibraryState() {
    static TLibraryState state;
    return state;
}

TStreamCallbacks HostStreamCallbacks() {
    TLibraryState& state = LibraryState();
    std::lock_guard guard(state.lock);
    return {state.host.read_stream, state.host.get_stream_pos, state.host.set_stream_pos};
}

}  // namespace kiso::media
