/*
 * Turns PCM frames in the few layouts the wave output accepts into 16-bit stereo at 44,100 Hz, and
 * scales them by a gain. OutputFramesPerSourceFrame checks the layout and gives the repeat factor.
 * ConvertToOutput picks one of eight template instances of Convert, so the per-frame loop has no
 * format branches at run time. ApplyWaveGain then works in place on the converted samples.
 */
#include "media/wavconvert.h"

namespace kiso {
namespace {

int16_t Sample(const uint8_t* at, bool eight_bits) {
    // 8-bit PCM is unsigned with 128 as silence, so it is recentred and shifted up a byte: 255
    // gives 32512 and 0 gives -32768. 16-bit samples are read little-endian, low byte first.
    return eight_bits ? static_cast<int16_t>((at[0] - 128) * 256)
                      : static_cast<int16_t>(at[0] | at[1] << 8);
}

template <bool kEightBits, int kChannels, int kCopies>
void Convert(const uint8_t* source, size_t frames, int16_t* out) {
    constexpr size_t kSampleBytes = kEightBits ? 1 : 2;
    for (size_t i = 0; i < frames; ++i) {
        // Source frames are interleaved, so frame i starts at i × sample bytes × channels; for
        // 16-bit stereo, frame 3 starts at byte 12.
        const uint8_t* frame = source + i * kSampleBytes * kChannels;
        const int16_t left = Sample(frame, kEightBits);
        // Mono repeats its one sample so that both output channels carry it.
        const int16_t right = kChannels == 2 ? Sample(frame + kSampleBytes, kEightBits) : left;
        // With kCopies 2 each frame is written twice, which doubles 22,050 Hz to the output rate
        // without interpolation.
        for (int c = 0; c < kCopies; ++c) {
            *out++ = left;
            *out++ = right;
        }
    }
}

}  // namespace

int32_t OutputFramesPerSourceFrame(const KisoWaveFormat& format) {
    const bool bits = format.bits_per_sample == 8 || format.bits_per_sample == 16;
    const bool channels = format.channels == 1 || format.channels == 2;
    const bool rate = format.samples_per_second == 22050 || format.samples_per_second == 44100;
    // Only format tag 1 (uncompressed PCM) passes. Any other layout returns 0, and callers then
    // skip the sound.
    if (format.format_tag != 1 || !bits || !channels || !rate) return 0;
    // Each 22,050 Hz source frame fills two output frames, and each 44,100 Hz frame fills one.
    return format.samples_per_second == 22050 ? 2 : 1;
}

void ConvertToOutput(const KisoWaveFormat& format, const uint8_t* source, size_t frames,
                     int16_t* out) {
    const bool eight = format.bits_per_sample == 8;
    const bool mono = format.channels == 1;
    const bool half_rate = format.samples_per_second == 22050;
    if (eight) {
        if (mono) {
            half_rate ? Convert<true, 1, 2>(source, frames, out)
                      : Convert<true, 1, 1>(source, frames, out);
        } else {
            half_rate ? Convert<true, 2, 2>(source, frames, out)
                      : Convert<true, 2, 1>(source, frames, out);
        }
    } else if (mono) {
        half_rate ? Convert<false, 1, 2>(source, frames, out)
                  : Convert<false, 1, 1>(source, frames, out);
    } else {
        half_rate ? Convert<false, 2, 2>(source, frames, out)
                  : Convert<false, 2, 1>(source, frames, out);
    }
}

void ApplyWaveGain(int16_t* samples, size_t count, int32_t gain) {
    // Gains of 255 and 256 leave the samples as they are and skip the pass.
    if (gain >= 255) return;
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>((samples[i] * gain) >> 8);
}

}  // namespace kiso
