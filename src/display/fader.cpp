/*
 * Turns script volumes into the decibel hundredths that media items take, and steps the fade
 * mixers. Start records where a fade begins and the clock at that moment. Ended compares the
 * unsigned elapsed time with the duration, and ValueAt interpolates linearly between the start and
 * the target. Each subclass's Step starts the fade on its first call and then moves the item's
 * volume.
 */
#include "display/fader.h"

#include <algorithm>

#include "media/mediaitems.h"

namespace kiso {
namespace {

constexpr int32_t kSilent = -10000;
constexpr int32_t kFull = 0;

}  // namespace

// For MIDI, 500 gives -5000. Otherwise 500 gives -2500, 0 gives silence, negative values give
// silence, and 1000 and above give 0.
int32_t MapVolume(int32_t per_mille, bool midi) {
    if (midi)
        return static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{per_mille} * 10 - 10000, kSilent, kFull));
    const int64_t d = int64_t{per_mille} * 5 - 5000;
    if (d <= -5000) return kSilent;
    return d > 0 ? kFull : static_cast<int32_t>(d);
}

void TKisoMixer::Start(int32_t from, uint32_t now) {
    from_ = from;
    start_time_ = now;
    started_ = true;
}

// The clock wraps at 32 bits; the time since the start does not.
bool TKisoMixer::Ended(uint32_t now) const {
    // With a start of 0xFFFFFFF0 and now 0x10, the unsigned difference is 32.
    return duration_ <= 0 || now - start_time_ >= static_cast<uint32_t>(duration_);
}

int32_t TKisoMixer::ValueAt(uint32_t now) const {
    if (Ended(now)) return target_;
    const int64_t elapsed = now - start_time_;
    // Outside MIDI only half the distance is covered. A fade-out from -1000 towards -10000 has a
    // span of -4500, so half-way through its time it stands at -3250. A fade-in from -10000 to 0
    // starts at -5000 and climbs to 0.
    const int64_t span = midi_ ? int64_t{target_} - from_ : (int64_t{target_} - from_) / 2;
    const int64_t moved = elapsed * span / duration_;
    if (midi_ || from_ > target_) return static_cast<int32_t>(from_ + moved);
    return static_cast<int32_t>(from_ + span + moved);
}

bool TKisoMixerFadein::Step(uint32_t now) {
    if (!started_) {
        // The item is silenced before it starts playing, so the first audible sound already
        // follows the fade.
        item_.SetVolume(kSilent);
        item_.Play();
        Start(kSilent, now);
        return false;
    }
    // Ended is read before the write, so the last step writes the target itself and reports the
    // end in the same call.
    const bool ended = Ended(now);
    item_.SetVolume(ValueAt(now));
    return ended;
}

bool TKisoMixerFadeout::Step(uint32_t now) {
    if (!started_) {
        Start(item_.GetVolume(), now);
        return false;
    }
    // Once the time is up the volume stays where the previous step left it, about half-way down
    // outside MIDI.
    if (Ended(now)) return true;
    item_.SetVolume(ValueAt(now));
    return false;
}

}  // namespace kiso
