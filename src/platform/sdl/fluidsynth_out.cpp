/*
 * Runs FluidSynth as a MIDI output whose sound is pulled into the player's own mix rather than
 * played by a device. Send maps raw MIDI bytes onto FluidSynth calls. Pull renders the requested
 * frames on the caller's thread and converts them to interleaved 16-bit stereo, and IAudioPull is
 * reached through Synth.
 */
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sdl/midiports.h"

namespace kiso::platform {
namespace {

// FluidSynth renders floats; converting them here (rounded, saturated) keeps a headless capture
// free of the library's own dither noise.
int16_t ToSample(float value) {
    // Full scale 1.0 becomes 32768, one past the 16-bit range, and the clamp turns it into 32767;
    // 0.5 gives 16384.
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

class TFluidSynth final : public IMidiOut, public IAudioPull {
  public:
    static std::unique_ptr<TFluidSynth> Open(const std::string& sound_font) {
        auto synth = std::unique_ptr<TFluidSynth>(new TFluidSynth());
        // Covers a failed settings or synth creation in the constructor as well as a sound font
        // that will not load; the destructor frees whatever was made.
        if (!synth->synth_ || fluid_synth_sfload(synth->synth_, sound_font.c_str(), 1) < 0) {
            return nullptr;
        }
        return synth;
    }

    ~TFluidSynth() override {
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    void Send(const uint8_t* bytes, size_t size) override {
        if (size == 0) return;
        if (bytes[0] == 0xF0) {
            if (size < 2) return;
            // FluidSynth takes the body without F0 and F7: F0 41 10 F7 (size 4) passes the two
            // bytes 41 10. A message without a closing F7 passes everything after F0.
            const size_t body = size - (bytes[size - 1] == 0xF7 ? 2 : 1);
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes + 1),
                              static_cast<int>(body), nullptr, nullptr, nullptr, 0);
            return;
        }
        const int channel = bytes[0] & 0x0F;
        // Missing data bytes read as 0 and the top bit is masked off, so a short message is still
        // played, with zeros.
        const int d1 = size > 1 ? bytes[1] & 0x7F : 0;
        const int d2 = size > 2 ? bytes[2] & 0x7F : 0;
        switch (bytes[0] & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, channel, d1);
                break;
            case 0x90:
                fluid_synth_noteon(synth_, channel, d1, d2);
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, channel, d1, d2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, channel, d1, d2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, channel, d1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, channel, d1);
                break;
            case 0xE0:
                // The 14-bit bend takes d1 as its low seven bits: E0 00 40 gives 0x40 << 7 = 8192,
                // the centre.
                fluid_synth_pitch_bend(synth_, channel, d1 | (d2 << 7));
                break;
            default:
                break;
        }
    }

    void Reset() override { fluid_synth_system_reset(synth_); }

    IAudioPull* Synth() override { return this; }

    void Pull(int16_t* frames, int32_t count) override {
        // Kept as members, so memory is only reallocated when count exceeds the capacity reached
        // so far.
        left_.resize(static_cast<size_t>(count));
        right_.resize(static_cast<size_t>(count));
        fluid_synth_write_float(synth_, count, left_.data(), 0, 1, right_.data(), 0, 1);
        // frames must hold 2 * count samples: left and then right for each frame.
        for (int32_t i = 0; i < count; ++i) {
            frames[2 * i] = ToSample(left_[static_cast<size_t>(i)]);
            frames[2 * i + 1] = ToSample(right_[static_cast<size_t>(i)]);
        }
    }

  private:
    TFluidSynth() {
        settings_ = new_fluid_settings();
        if (!settings_) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", kAudioRate);
        // Rendering happens in Pull; no thread of FluidSynth's own.
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::vector<float> left_;
    std::vector<float> right_;
};

}  // namespace

std::unique_ptr<IMidiOut> OpenFluidSynth(const std::string& sound_font) {
    return TFluidSynth::Open(sound_font);
}

}  // namespace kiso::platform
