#pragma once

namespace kiso::platform {

// SDL's video subsystem, set up for the player (nearest-pixel scaling, no vsync, no screen saver)
// while this object lives. One at a time per process.
class TSdlVideo {
  public:
    // Raises EKisoError when there is no display to use.
    TSdlVideo();
    ~TSdlVideo();
    TSdlVideo(const TSdlVideo&) = delete;
    TSdlVideo& operator=(const TSdlVideo&) = delete;
};

}  // namespace kiso::platform
