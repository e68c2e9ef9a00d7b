/*
 * A fire effect on an 8-bit heat buffer. Each Update adds the frame time to an accumulator, and
 * once the step interval is reached FireStep refills the bottom rows with source heat. Every inner
 * cell then becomes the decayed sum of its neighbours below, minus a scrolling noise value. Size
 * changes only set restart_, so the buffer, the noise and the wrap tables are rebuilt at the next
 * Update. Power picks the divisor of the decay table, and DrawSelf shows the heat through a grey
 * table, either unzoomed or stretched.
 */
#include "display/fire.h"

#include <algorithm>
#include <cmath>

#include "base/rands.h"
#include "display/controlparts.h"
#include "display/imagecontext.h"

namespace kiso {

TKisoFire::TKisoFire(TKisoBaseList* owner) : TKisoControl(owner) {
    // Made with the divisor of a middling power although the power starts at 1; the first
    // power write that changes it sets the divisor of that power.
    SetDecay(4.5);
    heat_.SetTransparentColor(kCold);
}

// Each entry divides a neighbour sum i by the divisor, less a small amount that is largest at i=0.
// For example, with divisor 4.5 and i=400, a is about 0.609, so the entry is 400/4.4887, about 89.
// Results are capped at 254.
void TKisoFire::SetDecay(double divisor) {
    decay_divisor_ = divisor;
    for (int i = 0; i < kDecayEntries; ++i) {
        const double a = (1023.0 - i) / 1023.0;
        const int64_t t = Nearest(i / (divisor - a * a * a * 0.05));
        decay_[static_cast<size_t>(i)] =
            static_cast<uint8_t>(t >= 255 ? 254 : std::max<int64_t>(t, 0));
    }
}

void TKisoFire::SetPower(int32_t power) {
    // The comparison runs before the clamp, so writing 300 when the power is already 255 rebuilds
    // the same table. A higher power gives a smaller divisor and so hotter cells.
    if (power == power_) return;
    power_ = std::clamp(power, 0, 255);
    // Worked in extended precision, so the ends come out as the divisors 5.5 and 2.94501953125.
    SetDecay(static_cast<double>((128.0L - power_) / 128.0L * 1.2825L + 4.2175L));
}

void TKisoFire::ResetFire() {
    column_offset_ = 0;
    row_offset_ = 0;
    const int32_t w = heat_.Width(), h = heat_.Height();
    noise_.resize(static_cast<size_t>(int64_t{w} * h));
    const TImageContext* context = TImageContext::Of(Owner());
    TScriptRandom* random = context ? context->random : nullptr;
    // Without an image context every noise value is 0.
    for (uint8_t& n : noise_)
        n = static_cast<uint8_t>(random ? random->Next(9) : 0);
    // The wrap tables are twice the buffer's size, so an offset plus an index up to 2n-1 maps back
    // into range without a modulo in the inner loop.
    row_wrap_.resize(static_cast<size_t>(2 * h));
    for (int32_t i = 0; i < 2 * h; ++i)
        row_wrap_[static_cast<size_t>(i)] = i % h;
    column_wrap_.resize(static_cast<size_t>(2 * w));
    for (int32_t i = 0; i < 2 * w; ++i)
        column_wrap_[static_cast<size_t>(i)] = i % w;
    // Values below kCold are lifted to kCold, the transparent colour, so cooled cells vanish.
    for (int i = 0; i < 256; ++i)
        palette_[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max(i, int{kCold}));
}

void TKisoFire::FireStep() {
    const int32_t w = heat_.Width(), h = heat_.Height();
    // At least one inner column and the four source rows are needed.
    if (w < 3 || h < 4) return;
    row_offset_ = (row_offset_ + 1) % h;
    // Rows of noise scroll every step and columns every eighth step, so the pattern does not
    // repeat in place.
    if (row_offset_ % 8 == 0) column_offset_ = (column_offset_ + 1) % w;
    for (int32_t y = h - 4; y < h; ++y)
        std::fill_n(heat_.LockPixels(0, y), w, kSourceHeat);
    // In place: a cell reads itself and the rows below it, which are still the old ones.
    const uint8_t* noise = noise_.data();
    const int32_t* columns = column_wrap_.data() + column_offset_;
    // The rows run only to h-3, so source rows h-4 and h-3 are recomputed at once. Only the last
    // two rows stay pure source heat.
    for (int32_t y = 0; y < h - 2; ++y) {
        uint8_t* row = heat_.LockPixels(0, y);
        const uint8_t* below = heat_.LockPixels(0, y + 1);
        const uint8_t* below2 = heat_.LockPixels(0, y + 2);
        const uint8_t* noise_row =
            noise + static_cast<ptrdiff_t>(row_wrap_[static_cast<size_t>(row_offset_ + y + 1)]) * w;
        for (int32_t x = 1; x < w - 1; ++x) {
            // With four neighbours the sum is at most 1020.
            const int s = below[x - 1] + below[x + 1] + row[x] + below2[x];
            // Columns 0 and w-1 are never written and keep their cold fill.
            const int v = decay_[static_cast<size_t>(s)] - noise_row[columns[x]];
            row[x] = palette_[static_cast<size_t>(std::max(v, 0))];
        }
    }
}

void TKisoFire::MakeBuffer() {
    const int64_t pixels = int64_t{buffer_width_} * buffer_height_;
    // A size that is not positive, or that is too large, gives an empty buffer, which DrawSelf
    // skips.
    const bool usable = buffer_width_ > 0 && buffer_height_ > 0 && pixels <= kMaxBufferPixels;
    const int32_t w = usable ? buffer_width_ : 0, h = usable ? buffer_height_ : 0;
    if (heat_.Width() != w || heat_.Height() != h) heat_.SetSize(w, h, 8);
    // The transparent colour is set again after the buffer is remade.
    heat_.SetTransparentColor(kCold);
    ResetFire();
    for (int32_t y = 0; y < h; ++y)
        std::fill_n(heat_.LockPixels(0, y), w, kCold);
}

bool TKisoFire::Update() {
    // The frame on which the buffer is rebuilt does not step the fire.
    if (restart_) {
        MakeBuffer();
        restart_ = false;
        return false;
    }
    if (AniPaused()) return false;
    const TImageContext* context = TImageContext::Of(Owner());
    accumulator_ += context ? context->frame_elapsed_ms : 0;
    if (accumulator_ > kStepMs - 1) {
        // Only the remainder is kept, so several missed intervals give one step, not a burst.
        accumulator_ %= kStepMs;
        FireStep();
        Invalidate();
    }
    return false;
}

const std::vector<uint32_t>& TKisoFire::GreyTable(const TCustomDIBX& surface) {
    const int bits = surface.GetBitCount();
    // The table is rebuilt only when the surface's bit depth changes.
    if (bits != grey_bits_) {
        grey_.resize(256);
        for (int32_t g = 0; g < 256; ++g)
            grey_[static_cast<size_t>(g)] = surface.ColorToPixel(g | g << 8 | g << 16);
        grey_bits_ = bits;
    }
    return grey_;
}

void TKisoFire::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    const int bits = surface.GetBitCount();
    // Only 15-, 16- and 32-bit targets are drawn.
    if (heat_.IsEmpty() || (bits != 15 && bits != 16 && bits != 32)) return;
    const TRect r = GetScreenRect();
    if (IsEmpty(Intersect(r, clip))) return;
    const std::vector<uint32_t>& grey = GreyTable(surface);
    const TRect all{0, 0, heat_.Width(), heat_.Height()};
    if (zoom_x_ == 256 && zoom_y_ == 256)
        surface.DrawPalettedAdd(r.Left, r.Top, heat_, all, false, false, 256, grey);
    else
        surface.StretchDrawPaletted(r, heat_, all, false, false, 255, grey);
}

void TKisoFire::Resize() {
    // Invalidating both before and after the resize repaints both the old area and the new one.
    Invalidate();
    // For example, a buffer 160 wide at zoom 384 makes the control 240 wide.
    TKisoControl::SetWidth(SaturateToInt32(int64_t{buffer_width_} * zoom_x_ / 256));
    TKisoControl::SetHeight(SaturateToInt32(int64_t{buffer_height_} * zoom_y_ / 256));
    Invalidate();
}

void TKisoFire::SetBufferSize(int32_t& field, int32_t value) {
    if (value == field) return;
    field = value;
    Resize();
    // The control's size follows at once, but the buffer is rebuilt only at the next Update.
    restart_ = true;
}

void TKisoFire::SetZoom(int32_t& field, int32_t value) {
    // A zoom is held at 1 or more and does not restart the buffer.
    value = std::max(value, 1);
    if (value == field) return;
    field = value;
    Resize();
}

bool TKisoFire::GetProp(uint8_t id, TPropValue& value) const {
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    switch (id) {
        case PR_POWER:
            number(power_);
            return true;
        case PR_ORIGWIDTH:
            number(buffer_width_);
            return true;
        case PR_ORIGHEIGHT:
            number(buffer_height_);
            return true;
        case PR_ZOOMX:
            number(zoom_x_);
            return true;
        case PR_ZOOMY:
            number(zoom_y_);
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

bool TKisoFire::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_POWER:
            SetPower(value.i);
            return true;
        case PR_ORIGWIDTH:
            SetBufferSize(buffer_width_, value.i);
            return true;
        case PR_ORIGHEIGHT:
            SetBufferSize(buffer_height_, value.i);
            return true;
        case PR_ZOOMX:
            SetZoom(zoom_x_, value.i);
            return true;
        case PR_ZOOMY:
            SetZoom(zoom_y_, value.i);
            return true;
        case PR_WIDTH:
        case PR_HEIGHT:
            // Writes to these properties are accepted but change nothing.
            return true;  // the buffer size and the zoom decide
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoFire::SaveToStream(TByteWriter& out) const {
    // This field order must match LoadFromStream exactly.
    TKisoControl::SaveToStream(out);
    out.WriteInt32(power_);
    out.WriteInt32(buffer_width_);
    out.WriteInt32(buffer_height_);
    out.WriteInt32(zoom_x_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(paused_);
    out.WriteInt32(zoom_y_);
}

// The sizes are taken as they are, so the buffer is made again at the next update.
void TKisoFire::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    SetPower(in.ReadInt32());
    buffer_width_ = in.ReadInt32();
    buffer_height_ = in.ReadInt32();
    SetZoom(zoom_x_, in.ReadInt32());
    // Data older than version 104 ends after the horizontal zoom, so paused_ and zoom_y_ keep
    // their current values.
    if (version >= 104) {
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        paused_ = in.ReadBool();
        SetZoom(zoom_y_, in.ReadInt32());
    }
    restart_ = true;
}

}  // namespace kiso
