/*
 * Plays the player's sound through one SDL audio device. Start brings up SDL's audio subsystem and
 * opens a device with the player's rate and channel count, then unpauses it. From then on SDL's
 * audio thread calls Callback, which asks the given IAudioPull for each buffer. Stop closes the
 * device and leaves the subsystem, and is safe to call when nothing is open. The pull object must
 * outlive the device, because the callback holds only a pointer to it.
 */
#include "platform/sdl/sdlaudio.h"

#include <SDL.h>

namespace kiso::platform {
namespace {

// About 23 ms a callback: short enough for sounds to start promptly, long enough not to starve.
constexpr Uint16 kCallbackFrames = 1024;

class TSdlAudio final : public IAudioDevice {
  public:
    ~TSdlAudio() override { Stop(); }

    bool Start(IAudioPull& pull) override {
        // Calling Start again first closes the previous device, so only one device is open at a
        // time.
        Stop();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystem_ = true;
        SDL_AudioSpec wanted{};
        wanted.freq = kAudioRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kAudioChannels;
        wanted.samples = kCallbackFrames;
        wanted.callback = &TSdlAudio::Callback;
        wanted.userdata = &pull;
        SDL_AudioSpec obtained{};
        // With no allowed changes, SDL converts to the wanted format itself, so the callback can
        // always assume 16-bit samples at kAudioRate.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) {
            Stop();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Stop() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }

    // SDL pulls samples on its own thread, so the frame loop has nothing to drive here.
    void Pump(uint32_t) override {}

  private:
    static void Callback(void* userdata, Uint8* stream, int length) {
        // The buffer is zeroed first, so any part that Pull does not write plays as silence.
        SDL_memset(stream, 0, static_cast<size_t>(length));
        // length is in bytes. With 16-bit stereo, 4096 bytes / (2 × 2) = 1024 frames.
        static_cast<IAudioPull*>(userdata)->Pull(reinterpret_cast<int16_t*>(stream),
                                                 length / (kAudioChannels * 2));
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<IAudioDevice> OpenSdlAudio() {
    return std::make_unique<TSdlAudio>();
}

}  // namespace kiso::platform
