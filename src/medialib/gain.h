#pragma once

#include <cstdint>

namespace kiso::media {

// A sound's volume (hundredths of a decibel, -10000 silent ... 0 full: a factor 10^(v/2000)) and
// pan (-10000 ... 10000: the other side is turned down by the amount), applied to stereo frames.
class TStereoGain {
  public:
    // Clamped into their ranges.
    void Set(int32_t volume, int32_t pan);
    int32_t Volume() const { return volume_; }
    int32_t Pan() const { return pan_; }
    // Full volume in the middle changes nothing, so such sound stays bit for bit as decoded.
    void Apply(int16_t* frames, int32_t count) const;

  private:
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    float left_ = 1.0f;
    float right_ = 1.0f;
};

}  // namespace kiso::media
