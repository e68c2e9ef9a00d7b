/*
 * Draws a container's children through a TDIBXWave that holds one sideways offset per row and is
 * sized with the control. Update turns elapsed frame time into phase steps. ComputeOffsets turns
 * the phase into row offsets, and the control is invalidated only when one of them changed. Draw
 * points the wave at the real surface while the children draw. Wave length and period are
 * divisors, so SetProp and loading both keep them at least 1.
 */
#include "display/wave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "display/controlparts.h"
#include "display/imagecontext.h"

namespace kiso {

void TKisoWave::SetWidth(int32_t v) {
    TKisoControl::SetWidth(v);
    ResizeWave();
}

void TKisoWave::SetHeight(int32_t v) {
    TKisoControl::SetHeight(v);
    ResizeWave();
}

// One offset per row; of a size no screen has (a damaged save) the rows beyond the limit are not
// drawn rather than taking the memory.
void TKisoWave::ResizeWave() {
    wave_.SetSize(std::clamp(Width(), 0, kMaxSide), std::clamp(Height(), 0, kMaxSide), 32);
}

// A negative amplitude shifts the other way by as much, so it widens by its size too.
void TKisoWave::InvalidateFromChild(TRect& r) const {
    // The magnitude is taken in 64 bits so that an amplitude of INT32_MIN has one; for amplitude
    // -10, a rect spanning 50..100 becomes 40..110.
    const int64_t amp = std::llabs(int64_t{amplitude_});
    r.Left = SaturateToInt32(r.Left - amp);
    r.Right = SaturateToInt32(r.Right + amp);
    TKisoControl::InvalidateFromChild(r);
}

bool TKisoWave::ComputeOffsets() {
    std::vector<int32_t>& offsets = wave_.RowOffsets();
    bool changed = false;
    constexpr double kTurn = 2 * std::numbers::pi;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // Angle = a turn times (phase/256 + row/wave_length); with phase 0, wave length 200 and
        // amplitude 10, row 50 is a quarter turn in, its sine is 1 and its offset 10.
        const double angle = kTurn * phase_ / 256 + kTurn * static_cast<double>(i) / wave_length_;
        const int32_t offset = SaturateToInt32(Nearest(std::sin(angle) * amplitude_));
        changed = changed || offset != offsets[i];
        offsets[i] = offset;
    }
    return changed;
}

bool TKisoWave::Update() {
    if (AniPaused()) return false;
    const TImageContext* context = TImageContext::Of(Owner());
    const int32_t elapsed = context ? context->frame_elapsed_ms : 0;
    // Time is counted in 1/256 ms so that steps come out whole: with period 2000 and 16 ms
    // elapsed, 4096/2000 gives 2 steps and 96 carries over to the next update.
    accumulator_ += int64_t{elapsed} * 256;
    const int64_t k = accumulator_ / period_;
    accumulator_ %= period_;
    if (k <= 0) return false;
    // The phase runs through 255 values although the sine divides a turn by 256.
    phase_ = static_cast<int32_t>(((phase_ - k) % 255 + 255) % 255);
    if (ComputeOffsets()) Invalidate();
    return false;
}

void TKisoWave::Draw(TCustomDIBX& surface) {
    // With no amplitude the children are drawn straight onto the surface.
    if (amplitude_ == 0) {
        TKisoControl::Draw(surface);
        return;
    }
    const TRect r = GetScreenRect();
    // The surface's clip is saved here and put back once drawing through the wave is done.
    const TRect target_clip = surface.ClipRect();
    wave_.SetTarget(&surface);
    wave_.SetPosition(r.Left, r.Top);
    wave_.SetClipRect(surface.EffectiveClip());
    TKisoControl::Draw(wave_);
    wave_.SetTarget(nullptr);
    surface.SetClipRect(target_clip);
}

bool TKisoWave::GetProp(uint8_t id, TPropValue& value) const {
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    switch (id) {
        case PR_AMP:
            number(amplitude_);
            return true;
        case PR_WAVELEN:
            number(wave_length_);
            return true;
        case PR_DELAY:
            number(period_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_PLAYING:
            value = PropValue(TPropType::ReadOnly, !paused_ && !AniPaused());
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoWave::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_AMP:
            if (value.i == amplitude_) return true;
            // Invalidating before and after the change covers the area drawn with the old
            // amplitude and with the new one.
            Invalidate();
            amplitude_ = value.i;
            Invalidate();
            return true;
        case PR_WAVELEN:
            // The offsets are not recomputed here; they follow at the next Update that moves the
            // phase.
            wave_length_ = std::max(value.i, 1);
            return true;
        case PR_DELAY:
            period_ = std::max(value.i, 1);
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoWave::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    out.WriteInt32(amplitude_);
    out.WriteInt32(wave_length_);
    out.WriteInt32(period_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(paused_);
}

void TKisoWave::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    amplitude_ = in.ReadInt32();
    wave_length_ = std::max(in.ReadInt32(), 1);
    period_ = std::max(in.ReadInt32(), 1);
    ResizeWave();
    if (version > 103) {
        // Set through the base class, since this class's SetProp passes PR_ONIDLE on to it; older
        // streams leave the handler and the paused flag as they were.
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        paused_ = in.ReadBool();
    }
}

}  // namespace kiso
