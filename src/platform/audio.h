#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kiso::platform {

// The player's one sound output: 44,100 frames a second, 16-bit, stereo, interleaved.
inline constexpr int32_t kAudioRate = 44100;
inline constexpr int32_t kAudioChannels = 2;

// What an output pulls its frames from. Called on the output's own thread (a window) or inside
// Pump (headless).
class IAudioPull {
  public:
    virtual ~IAudioPull() = default;
    virtual void Pull(int16_t* frames, int32_t count) = 0;
};

class IAudioDevice {
  public:
    virtual ~IAudioDevice() = default;
    // From now on the output pulls from `pull`; false when the output cannot be opened.
    virtual bool Start(IAudioPull& pull) = 0;
    // When it returns, Pull is not running and will not run again.
    virtual void Stop() = 0;
    // A headless output pulls the frames of `ms` more milliseconds, counted in whole frames
    // (15 ms steps give 661, 662, 661, 662 ... frames). A real output plays by itself.
    virtual void Pump(uint32_t ms) = 0;
};

// Headless without a capture: the frames are pulled and dropped, so media still advance by the
// virtual clock.
std::unique_ptr<IAudioDevice> OpenNullAudio();

// Headless with --audio-capture: every pulled frame goes into a WAV file (44,100 Hz, 16-bit,
// stereo), whose header is completed when the output stops. An EKisoError names the file when
// it cannot be created or written.
std::unique_ptr<IAudioDevice> OpenCaptureAudio(const std::string& path);

}  // namespace kiso::platform
