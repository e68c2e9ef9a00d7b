/*
 * Turns a volume and a pan, both in hundredths of a decibel, into one float factor per channel and
 * multiplies interleaved 16-bit stereo frames by them. Set clamps the inputs and caches the two
 * factors. Apply only reads those factors, so it sees whatever the last Set left.
 */
#include "medialib/gain.h"

#include <algorithm>
#include <cmath>

namespace kiso::media {
namespace {

constexpr int32_t kSilent = -10000;

// Hundredths of a decibel as a factor; the silent end is exactly 0.
float GainOf(int32_t hundredths_db) {
    // Everything at or below -10000 maps to exactly 0 rather than 10^-5, so the silent end truly
    // mutes.
    if (hundredths_db <= kSilent) return 0.0f;
    if (hundredths_db >= 0) return 1.0f;
    // For example, -600 gives 10^-0.3, about 0.501, and -2000 gives 0.1.
    return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

int16_t Scale(int16_t sample, float gain) {
    // Rounds to the nearest integer. The clamp then keeps any product within the int16 range.
    const float value = std::nearbyint(static_cast<float>(sample) * gain);
    return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

}  // namespace

void TStereoGain::Set(int32_t volume, int32_t pan) {
    volume_ = std::clamp(volume, kSilent, 0);
    pan_ = std::clamp(pan, -10000, 10000);
    const float gain = GainOf(volume_);
    // A positive pan turns the left channel down by its amount. Pan 3000 with volume 0 gives left
    // 10^-1.5, about 0.032, and right 1.0.
    left_ = gain * GainOf(pan_ > 0 ? -pan_ : 0);
    right_ = gain * GainOf(pan_ < 0 ? pan_ : 0);
}

void TStereoGain::Apply(int16_t* frames, int32_t count) const {
    // Both factors are exactly 1.0 only for volume 0 and pan 0, so any other setting goes through
    // Scale.
    if (left_ == 1.0f && right_ == 1.0f) return;
    for (int32_t i = 0; i < count; ++i) {
        frames[2 * i] = Scale(frames[2 * i], left_);
        frames[2 * i + 1] = Scale(frames[2 * i + 1], right_);
    }
}

}  // namespace kiso::media
