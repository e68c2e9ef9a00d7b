#pragma once

#include <cstddef>
#include <cstdint>

#include "medialib/kisolib.h"

namespace kiso {

// How many output frames (44,100 Hz stereo) one source frame of `format` makes: 1 or 2; 0 for
// a layout the wave output cannot play (only 8/16-bit, mono/stereo, 22,050/44,100 Hz PCM).
int32_t OutputFramesPerSourceFrame(const KisoWaveFormat& format);

// Converts `frames` source frames to 16-bit stereo at 44,100 Hz: 8-bit samples become
// (v - 128) × 256, mono samples go to both channels, and 22,050 Hz frames are repeated.
// `out` has room for frames × OutputFramesPerSourceFrame(format) stereo frames.
void ConvertToOutput(const KisoWaveFormat& format, const uint8_t* source, size_t frames,
                     int16_t* out);

// sample := (sample × gain) >> 8 for a gain 0 ... 256, when below 255.
void ApplyWaveGain(int16_t* samples, size_t count, int32_t gain);

}  // namespace kiso
