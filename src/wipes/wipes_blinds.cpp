#include "wipes/wipes_blinds.h"

#include <algorithm>

namespace kiso {
namespace {

// The mask value of a place that opens at `at` when the level is b, with a soft edge of width
// `edge`.
uint8_t Opening(int64_t b, int64_t at, int64_t edge) {
    return b < at ? 0 : static_cast<uint8_t>(std::min<int64_t>(255, (b - at) * 255 / edge));
}

// The interleaved turn of place i of `count` in blocks of `block`: the block number plus the
// place within the block.
std::vector<int32_t> CurtainOrder(int count, int32_t block, bool reverse) {
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int place = reverse ? count - i - 1 : i;
        order[static_cast<size_t>(i)] = place / block + place % block;
    }
    return order;
}

// The level of a curtain over `count` places: every place has opened fully at its end.
int64_t CurtainLevel(int64_t count, int64_t block, int64_t edge) {
    return (((count + block - 1) / block + block - 2) * 16 + edge);
}

}  // namespace

bool TWipeBlindH::UpdateMask() {
    const int64_t p0 = GetParam(0), p1 = GetParam(1);
    const int64_t b = Scaled(p1 + 2 * p0 - 2);
    if (!NewLevel(b)) return false;
    if (Height() == 0) return true;
    uint8_t* row = MaskRow(0);
    for (int x = 0; x < Width(); ++x) {
        const int64_t m = x % p0;
        row[x] = Opening(b, 2 * (Reverse() ? p0 - m - 1 : m), p1);
    }
    return true;
}

int TWipeBlindV::MaskHeight() const {
    return std::min(GetParam(0), Height());
}

bool TWipeBlindV::UpdateMask() {
    const int64_t p0 = GetParam(0), p1 = GetParam(1);
    const int64_t b = Scaled(p1 + 2 * p0 - 2);
    if (!NewLevel(b)) return false;
    for (int y = 0; y < Mask().Height(); ++y) {
        FillMaskRect({0, y, Width(), y + 1}, Opening(b, 2 * (Reverse() ? p0 - y - 1 : y), p1));
    }
    return true;
}

void TWipeCurtainH::PrepareMask() {
    order_ = CurtainOrder(Width(), GetParam(0), Reverse());
}

bool TWipeCurtainH::UpdateMask() {
    const int64_t b = Scaled(CurtainLevel(Width(), GetParam(0), GetParam(1)));
    if (!NewLevel(b)) return false;
    if (Height() == 0) return true;
    uint8_t* row = MaskRow(0);
    for (int x = 0; x < Width(); ++x)
        row[x] = Opening(b, int64_t{16} * order_[static_cast<size_t>(x)], GetParam(1));
    return true;
}

void TWipeCurtainV::PrepareMask() {
    order_ = CurtainOrder(Height(), GetParam(0), Reverse());
}

bool TWipeCurtainV::UpdateMask() {
    const int64_t b = Scaled(CurtainLevel(Height(), GetParam(0), GetParam(1)));
    if (!NewLevel(b)) return false;
    for (int y = 0; y < Height(); ++y) {
        const int64_t at = int64_t{16} * order_[static_cast<size_t>(y)];
        FillMaskRect({0, y, Width(), y + 1}, Opening(b, at, GetParam(1)));
    }
    return true;
}

}  // namespace kiso
