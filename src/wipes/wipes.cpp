/*
 * Implements the machinery shared by transitions. TCustomWipe holds the three surfaces, two
 * parameters and the timing; it prepares on the first Step if not done before, and it composes the
 * whole frame on each step until the elapsed time reaches the duration. TWipeMask adds an 8-bit
 * mask sized at prepare time, which subclasses redraw in UpdateMask and Compose turns into the
 * frame row by row. The order-mask kinds add only their parameter floors here.
 */
#include "wipes/wipes.h"

#include <algorithm>
#include <cstring>

#include "render/spans.h"
#include "wipes/wiperows.h"

namespace kiso {

// TCustomWipe

TCustomWipe::TCustomWipe(TCustomDIBX& frame, const TCustomDIBX& old_picture,
                         const TCustomDIBX& new_picture, const TWipeEnvironment& environment)
    : frame_(frame), old_(old_picture), new_(new_picture), environment_(environment) {}

int32_t TCustomWipe::GetParam(int index) const {
    // Indices other than 0 and 1 read 0.
    return index == 0 || index == 1 ? params_[static_cast<size_t>(index)] : 0;
}

void TCustomWipe::SetParam(int index, int32_t value) {
    StoreParam(index, value);
}

void TCustomWipe::StoreParam(int index, int32_t value) {
    // Values for other indices are dropped.
    if (index == 0 || index == 1) params_[static_cast<size_t>(index)] = value;
}

void TCustomWipe::Prepare() {
    prepared_ = true;
    // The sizes are recorded before OnPrepare so that later steps can tell when a surface was
    // resized or changed depth.
    prepared_width_ = frame_.Width();
    prepared_height_ = frame_.Height();
    prepared_bits_ = frame_.GetBitCount();
    OnPrepare();
}

bool TCustomWipe::SurfacesAsPrepared() const {
    // The cast gives the initializer list one element type, since frame_ is not const.
    for (const TCustomDIBX* s : {static_cast<const TCustomDIBX*>(&frame_), &old_, &new_}) {
        if (s->Width() != prepared_width_ || s->Height() != prepared_height_ ||
            s->GetBitCount() != prepared_bits_)
            return false;
    }
    return true;
}

bool TCustomWipe::Step() {
    // This comes before preparing, so a duration of 0 or below ends at once and Scaled and
    // Fraction never divide by it.
    if (Time() >= duration_) return true;
    if (!prepared_) Prepare();
    // Surfaces that changed since preparing end the wipe without composing.
    if (!SurfacesAsPrepared()) return true;
    // The frame's clip may still hold the last dirty rectangle from before the transition, and
    // the clipped operations would then compose only that part.
    const TRect whole{0, 0, Width(), Height()};
    frame_.AddClipRect(whole);
    last_rect_ = whole;
    Compose();
    return false;
}

int32_t TCustomWipe::Random(int32_t n) {
    // The environment's generator is used when there is one, so seeded scripts replay the same
    // draws.
    return environment_.random ? environment_.random->Next(n) : own_random_.Next(n);
}

// TWipeMask

void TWipeMask::SetParam(int index, int32_t value) {
    // Parameter 0 has a floor of 2 and parameter 1 a floor of 1: SetParam(0, 0) stores 2.
    StoreParam(index, std::max(value, index == 0 ? 2 : 1));
}

void TWipeMask::OnPrepare() {
    mask_.SetSize(Width(), MaskHeight(), 8);
    // Resetting to -1 makes the first UpdateMask after preparing see a new level.
    last_level_ = -1;
    PrepareMask();
}

void TWipeMask::Compose() {
    // An unchanged level leaves the frame as the last step composed it.
    if (!UpdateMask()) return;
    const TPixelFormat format = frame_.PixelFormat();
    const int mask_height = mask_.Height();
    wiperows::ForEachRow(Height(), [&](int y) {
        // The modulo repeats mask rows down the frame; with a mask height of 1, every row reads
        // mask row 0. A height of 0 runs no rows, so it never divides by 0.
        ComposeMapSpan(format, frame_.LockPixels(0, y), old_.LockPixels(0, y),
                       new_.LockPixels(0, y), mask_.LockPixels(0, y % mask_height), Width());
    });
}

bool TWipeMask::NewLevel(int64_t level) {
    if (level == last_level_) return false;
    last_level_ = level;
    return true;
}

void TWipeMask::FillMask(uint8_t value) {
    FillMaskRect({0, 0, mask_.Width(), mask_.Height()}, value);
}

void TWipeMask::FillMaskRect(const TRect& r, uint8_t value) {
    // Parts of the rectangle outside the mask are cut off before any row is written.
    const TRect cut = Intersect(r, {0, 0, mask_.Width(), mask_.Height()});
    for (int y = cut.Top; y < cut.Bottom; ++y)
        std::memset(MaskRow(y) + cut.Left, value, static_cast<size_t>(cut.Right - cut.Left));
}

// TWipeOrderHMask, TWipeOrderVMask

void TWipeOrderHMask::SetParam(int index, int32_t value) {
    // Both parameters have a floor of 1, so a 0 from a script is stored as 1.
    StoreParam(index, std::max(value, 1));
}

void TWipeOrderVMask::SetParam(int index, int32_t value) {
    StoreParam(index, std::max(value, 1));
}

}  // namespace kiso
