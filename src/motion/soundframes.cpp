/*
 * Drives a sound component from a sound track. Prepare sets its source, scaled start volume,
 * balance and repeat. Compute eases volume and balance over the track's steps, and Show pauses or
 * runs the sound and resets a drifting position. A track whose After is also a sound continues it:
 * its values start from that track's end values, and its play position counts from the chain's
 * first frame. Volumes are scaled by the manager's volume out of 1000, or left at full when there
 * is no manager.
 */
#include "motion/soundframes.h"

#include <cstdlib>

#include "base/rect.h"
#include "display/props.h"
#include "display/sound.h"
#include "media/mediaitems.h"
#include "motion/filmmanager.h"
#include "motion/interpolate.h"

namespace kiso {
namespace {

// A drift of the sound from the film smaller than this is left alone.
constexpr int64_t kResyncMs = 3000;

int32_t FrameMs(int64_t frames) {
    // At 60 frames a second, 90 frames give 1500 ms; the product is taken in 64 bits before
    // saturating.
    return SaturateToInt32(frames * 1000 / 60);
}

void SetInt(TKisoObject& component, uint8_t id, int32_t value) {
    component.SetProp(id, PropValue(PropInfo(id).type, value));
}

}  // namespace

uint8_t TSoundFrameList::ComponentKind() const {
    return LT_SOUND;
}

void TSoundFrameList::VisitRecord(TFieldVisitor& fields) {
    fields.Text("sound", SoundFile);
    fields.Ints("volume", {&StartVolume, &EndVolume});
    // Older files kept the volume in hundredths of a decibel below full.
    if (!fields.Has(108)) {
        // Converted only when field 108 is missing: a stored -2000 becomes 800.
        StartVolume = SaturateToInt32(int64_t{StartVolume} / 10 + 1000);
        EndVolume = SaturateToInt32(int64_t{EndVolume} / 10 + 1000);
    }
    fields.Ints("balance", {&StartBalance, &EndBalance});
    fields.Bytes("easing", {&VolumeEase, &BalanceEase});
}

void TSoundFrameList::Compute(int32_t k, TFrameProps& out) const {
    // After is the track before this one; when it is a sound, both values start from its end
    // values, so they do not jump between tracks.
    const auto* previous = dynamic_cast<const TSoundFrameList*>(After);
    const int32_t n = Steps();
    const int64_t scale = Manager ? Manager->Volume : 1000;
    const int32_t volume =
        Interpolate(VolumeEase, previous ? previous->EndVolume : StartVolume, n, k, EndVolume);
    out.Int(PR_VOLUME, SaturateToInt32(volume * scale / 1000));
    out.Int(PR_BALANCE, Interpolate(BalanceEase, previous ? previous->EndBalance : StartBalance, n,
                                    k, EndBalance));
}

int32_t TSoundFrameList::ChainStart() const {
    const TCustomFrameList* first = this;
    while (dynamic_cast<const TSoundFrameList*>(first->After))
        first = first->After;
    return first->AbsoluteStart();
}

// A sound shorter than its track loops, and so does one that runs to the film's end while a
// looping film returns into it.
bool TSoundFrameList::ShouldRepeat(int32_t sound_ms) const {
    if (FrameMs(Length) > sound_ms) return true;
    if (!Manager) return false;
    const int64_t end = int64_t{AbsoluteStart()} + Length;
    const int32_t loop = Manager->LoopStart;
    return end >= Manager->Duration() && Contains(loop) && loop > 0 &&
           loop < Manager->Duration() - 1;
}

void TSoundFrameList::Prepare(TKisoObject& component) {
    auto* sound = dynamic_cast<TKisoSound*>(&component);
    if (!sound || sound->Item()) return;
    TPropValue source = PropText(Resolve(SoundFile));
    sound->SetProp(PR_SOURCE, source);
    const int64_t scale = Manager ? Manager->Volume : 1000;
    SetInt(*sound, PR_VOLUME, SaturateToInt32(int64_t{StartVolume} * scale / 1000));
    SetInt(*sound, PR_BALANCE, StartBalance);
    // Item is read again after the source is set; with none, a length of 0 is passed, and the
    // first test then holds for any track of one frame or more.
    SetInt(*sound, PR_REPEAT, ShouldRepeat(sound->Item() ? sound->Item()->GetLength() : 0));
    if (!Manager || Manager->SoundOn) sound->SetPlayState(0);
}

void TSoundFrameList::Show(TKisoObject& component, int32_t elapsed) {
    auto* sound = dynamic_cast<TKisoSound*>(&component);
    if (!sound) return;
    const bool on = !Manager || (Manager->SoundOn && !Manager->Paused);
    SetInt(*sound, PR_PAUSED, on ? 0 : 1);
    TDMediaItem* item = sound->Item();
    if (!on || !item) return;
    // With a chain start of 120, this start at 240 and elapsed 30, due is 150 frames, or 2500 ms;
    // a position of 6000 is 3500 off and is reset.
    const int64_t due = FrameMs(int64_t{AbsoluteStart()} + elapsed - ChainStart());
    if (std::llabs(item->GetPosition() - due) >= kResyncMs) item->SetPosition(SaturateToInt32(due));
}

void TSoundFrameList::Hide(TKisoObject& component) {
    SetInt(component, PR_PAUSED, 1);
}

}  // namespace kiso
