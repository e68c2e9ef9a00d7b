#include "wipes/wipes_spot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "wipes/wipepixels.h"

namespace kiso {
namespace {

int64_t RoundedHypot(int64_t a, int64_t b) {
    return static_cast<int64_t>(
        std::nearbyint(std::hypot(static_cast<double>(a), static_cast<double>(b))));
}

}  // namespace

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
    full_ = far + 512;
}

void TWipeSpot::Compose() {
    const int64_t b = Scaled(full_);
    wipepixels::ForPixelType(frame_, [&]<class P>() { ComposeAs<P>(b); });
}

// A pixel at distance n is old before the ring reaches it (b < n), then the old pixel lightened
// up to white over 256 units, the new one coming down from white over the next 256, then new.
template <class P>
void TWipeSpot::ComposeAs(int64_t b) {
    const wipepixels::TGreyLight<P> light(frame_);
    const size_t w = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        P* to = wipepixels::Row<P>(frame_, y);
        const P* from_old = wipepixels::Row<P>(old_, y);
        const P* from_new = wipepixels::Row<P>(new_, y);
        const uint16_t* distance = distance_.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            const int64_t r = b - distance[x];
            to[x] = r < 0     ? from_old[x]
                    : r < 256 ? light.Lighten(from_old[x], static_cast<int>(r))
                    : r < 512 ? light.Lighten(from_new[x], static_cast<int>(511 - r))
                              : from_new[x];
        }
    }
}

}  // namespace kiso
