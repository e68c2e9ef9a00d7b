#pragma once

#include <cstdint>

namespace kiso {

class TDMediaItem;

// A script volume in per mille (0 silent, 1000 and above full) as the hundredths of a decibel
// media items take (-10000 silent ... 0 full). MIDI items spread it over the whole range; every
// other item, and video always, over the upper half only, so that 1 is already -4995.
int32_t MapVolume(int32_t per_mille, bool midi);

// A volume fade of one media item, driven by the engine clock. The first Step starts it; each
// later Step moves the item's volume along the fade and answers whether it has ended. Outside
// MIDI the fade covers only the louder half of the way: a fade-in starts half-way between
// silence and its target, a fade-out stops half-way down (its owner then removes the item).
class TKisoMixer {
  public:
    // A duration of 0 or less is over at the first step after the start.
    TKisoMixer(TDMediaItem& item, bool midi, int32_t target, int32_t duration)
        : item_(item), target_(target), duration_(duration), midi_(midi) {}
    virtual ~TKisoMixer() = default;
    TKisoMixer(const TKisoMixer&) = delete;
    TKisoMixer& operator=(const TKisoMixer&) = delete;

    virtual bool Step(uint32_t /*now*/) { return false; }
    virtual bool IsFadeOut() const { return false; }

  protected:
    // Remembers where the fade starts from and when.
    void Start(int32_t from, uint32_t now);
    bool Ended(uint32_t now) const;
    // The volume `now`, before the end.
    int32_t ValueAt(uint32_t now) const;

    uint32_t start_time_ = 0;
    int32_t from_ = 0;
    TDMediaItem& item_;
    int32_t target_;
    bool started_ = false;
    int32_t duration_;
    bool midi_;
};

// From silence to the target: starts the item playing, and leaves it at the target.
class TKisoMixerFadein final : public TKisoMixer {
  public:
    using TKisoMixer::TKisoMixer;
    bool Step(uint32_t now) override;
};

// From the item's volume towards silence; the volume is not touched again once the time is up.
class TKisoMixerFadeout final : public TKisoMixer {
  public:
    TKisoMixerFadeout(TDMediaItem& item, bool midi, int32_t duration)
        : TKisoMixer(item, midi, kSilent, duration) {}
    bool Step(uint32_t now) override;
    bool IsFadeOut() const override { return true; }

  private:
    static constexpr int32_t kSilent = -10000;
};

}  // namespace kiso
