/*
 * Draws the box, serves its properties and saves and loads its state. DrawSelf frames the screen
 * rectangle with the border, then fills the inside with PR_COLOR, both by the alpha rule and cut
 * to the clip. SetProp invalidates only when a drawn value changes, and a new .kmt source replaces
 * the box's motion. SaveToStream and LoadFromStream must keep the same field order, and blocks of
 * version 103 or older hold only the border and alpha.
 */
#include "display/box.h"

#include "base/paths.h"
#include "display/controlparts.h"
#include "display/kmotion.h"
#include "render/dibx.h"

namespace kiso {

void TKisoBox::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    // Only alpha 1..511 draws; 0, negatives and 512 or more leave the box unseen.
    if (!Visible() || alpha_ <= 0 || alpha_ >= 512) return;
    const TRect r = GetScreenRect();
    if (IsEmpty(Intersect(r, clip))) return;
    const int32_t w = border_width_;
    // The frame is drawn even when the fill colour is negative.
    if (w > 0 && border_color_ >= 0) FrameByAlpha(surface, r, w, border_color_, alpha_);
    if (Color() < 0) return;
    // The fill sits inside the frame: r = {0,0,100,50} with w = 4 gives {4,4,96,46}.
    const TRect fill = w > 0 ? TRect{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w} : r;
    const TRect area = Intersect(fill, clip);
    if (!IsEmpty(area)) FillByAlpha(surface, area, Color(), alpha_);
}

bool TKisoBox::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_BORDERWIDTH:
            value = PropValue(TPropType::Int, border_width_);
            return true;
        case PR_BORDERCOLOR:
            value = PropValue(TPropType::Int, border_color_);
            return true;
        case PR_ALPHA:
            value = PropValue(TPropType::Int, alpha_);
            return true;
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_REPEAT:
            value = PropValue(TPropType::Bool, repeat_);
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Bool, auto_scrap_);
            return true;
        case PR_ONPLAYEND:
            value = PropText(on_play_end_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoBox::SetProp(uint8_t id, const TPropValue& value) {
    // Repaints only on a real change, so setting the same value costs no redraw.
    auto redraw = [this](int32_t& field, int32_t v) {
        if (v == field) return;
        field = v;
        Invalidate();
    };
    switch (id) {
        case PR_BORDERWIDTH:
            redraw(border_width_, value.i);
            return true;
        case PR_BORDERCOLOR:
            redraw(border_color_, value.i);
            return true;
        case PR_ALPHA:
            redraw(alpha_, value.i);
            return true;
        case PR_SOURCE:
            // An unchanged source keeps the running motion; any other source frees it, and only a
            // .kmt file loads a new one.
            if (value.s == source_) return true;
            source_ = value.s;
            FreeMotion();
            if (HasExtension(source_, ".kmt")) LoadMotion(source_);
            return true;
        case PR_REPEAT: {
            // Only switching repeat from off to on restarts a motion that has finished.
            const bool turned_on = value.i != 0 && !repeat_;
            repeat_ = value.i != 0;
            TKisoMotion* motion = GetMotion();
            if (turned_on && motion && motion->Finished()) motion->Restart();
            return true;
        }
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoBox::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    out.WriteInt32(border_width_);
    out.WriteInt32(border_color_);
    out.WriteInt32(alpha_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteString(source_);
    out.WriteBool(repeat_);
    out.WriteBool(auto_scrap_);
    out.WriteString(on_play_end_);
    out.WriteBool(paused_);
    out.WriteBool(AniPaused());
}

void TKisoBox::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    border_width_ = in.ReadInt32();
    border_color_ = in.ReadInt32();
    alpha_ = in.ReadInt32();
    // Older blocks end after alpha, so the remaining fields keep their defaults.
    if (version <= 103) return;
    TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    // Goes through this class's SetProp so the motion file is loaded too.
    SetProp(PR_SOURCE, PropText(in.ReadString()));
    repeat_ = in.ReadBool();
    auto_scrap_ = in.ReadBool();
    on_play_end_ = in.ReadString();
    paused_ = in.ReadBool();
    TKisoControl::SetProp(PR_ANIPAUSED, PropValue(TPropType::Bool, in.ReadBool()));
}

}  // namespace kiso
