#include "wipes/wipes_spot.h"

#include <algorithm>
#include <cstdlib>

#include "wipes/wipemath.h"

namespace kiso {

using wipemath::RoundedHypot;

void TWipeSpot::OnPrepare() {
    const int w = Width(), h = Height();
    const int cx = w / 2, cy = h / 2;
    const int64_t far = RoundedHypot(cy, cx);
    distance_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int64_t d = RoundedHypot(std::abs(y - cy), std::abs(x - cx));
            distance_[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                static_cast<uint16_t>(std::clamp<int64_t>(Reverse() ? far - d : d, 0, 65535));
        }
    }
    full_ = static_cast<int32_t>(far + 512);
}

namespace {

// One row's choice and light from the ring's reach b: the light is r = b - distance up to 255 and
// 511 - r from 256 on, never below 0. Separate restrict pointers, so that the loop vectorizes.
void SpotRow(const uint16_t* __restrict distance, int32_t b, uint8_t* __restrict pick,
             uint8_t* __restrict light, size_t w) {
    for (size_t x = 0; x < w; ++x) {
        const int32_t r = b - distance[x];
        const int32_t folded = r < 256 ? r : 511 - r;
        pick[x] = r >= 256 ? 255 : 0;
        light[x] = static_cast<uint8_t>(folded < 0 ? 0 : folded);
    }
}

}  // namespace

// A pixel at distance n is old before the ring reaches it (b < n), then the old pixel lightened
// up to white over 256 units, the new one coming down from white over the next 256, then new.
void TWipeSpot::Compose() {
    const auto b = static_cast<int32_t>(Scaled(full_));
    const size_t w = static_cast<size_t>(Width());
    rows_.Resize(Width());
    wiperows::ForEachRow(Height(), [&](int y) {
        SpotRow(distance_.data() + static_cast<size_t>(y) * w, b, rows_.Pick(), rows_.Light(), w);
        rows_.ComposeRow(frame_, old_, new_, y, TFillOp::Add);
    });
}

}  // namespace kiso
