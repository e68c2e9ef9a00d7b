#include "wipes/wipes_ripple.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wipes/wipemath.h"
#include "wipes/wipepixels.h"

namespace kiso {

using wipemath::Rounded;

void TWipeRipple::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, value);
    if (index == 0 && Prepared()) BuildWave();
}

void TWipeRipple::OnPrepare() {
    half_w_ = Width() / 2;
    half_h_ = Height() / 2;
    quarter_w_ = half_w_ + Width() % 2;
    quarter_h_ = half_h_ + Height() % 2;
    cells_.resize(static_cast<size_t>(quarter_w_) * static_cast<size_t>(quarter_h_));
    for (int y = 0; y < quarter_h_; ++y) {
        for (int x = 0; x < quarter_w_; ++x) {
            const double dx = x - half_w_, dy = y - half_h_;
            const double a = std::atan2(dy, dx);
            cells_[static_cast<size_t>(y) * static_cast<size_t>(quarter_w_) +
                   static_cast<size_t>(x)] = {Rounded(std::hypot(dx, dy)),
                                              Rounded(65536 * std::cos(a)),
                                              Rounded(65536 * std::sin(a))};
        }
    }
    band_ = std::min(half_w_, half_h_) * 2 / 3;
    BuildWave();
}

// A saw-tooth of four teeth p0 high over the band. A band too narrow for four teeth (a frame
// smaller than 12 pixels) is flat rather than a division by zero.
void TWipeRipple::BuildWave() {
    const int32_t tooth = band_ / 4;
    wave_.assign(static_cast<size_t>(band_), 0);
    if (tooth == 0) return;
    for (int32_t i = 0; i < band_; ++i)
        wave_[static_cast<size_t>(i)] =
            static_cast<int32_t>(int64_t{i % tooth} * GetParam(0) / tooth);
}

void TWipeRipple::Compose() {
    const int64_t reach = wipemath::RoundedHypot(half_h_, half_w_) + band_;
    const int64_t f = Scaled(reach);
    wipepixels::ForPixelType(frame_, [&]<class P>() { ComposeAs<P>(f); });
}

template <class P>
void TWipeRipple::ComposeAs(int64_t f) {
    using wipepixels::Row;
    const int w = Width(), h = Height();
    std::vector<const P*> sampled(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        sampled[static_cast<size_t>(y)] = Row<P>(new_, y);
    for (int y = 0; y < quarter_h_; ++y) {
        // The row of the cells and its mirror image; the middle row of an odd frame is its own.
        const int ys[2] = {y, h - 1 - y};
        const int row_count = ys[0] == ys[1] ? 1 : 2;
        P* to[2] = {Row<P>(frame_, ys[0]), Row<P>(frame_, ys[1])};
        const P* old_rows[2] = {Row<P>(old_, ys[0]), Row<P>(old_, ys[1])};
        const P* new_rows[2] = {Row<P>(new_, ys[0]), Row<P>(new_, ys[1])};
        for (int x = 0; x < quarter_w_; ++x) {
            const int xs[2] = {x, w - 1 - x};
            const int column_count = xs[0] == xs[1] ? 1 : 2;
            const TCell& cell = cells_[static_cast<size_t>(y) * static_cast<size_t>(quarter_w_) +
                                       static_cast<size_t>(x)];
            const int64_t j = cell.distance + (band_ - 1) - f;
            // Each of the (up to) four pixels takes the same place of a picture, or the wave
            // moves the new picture's place and the mirrored pixels take the mirrored place.
            const P* const* from = j > band_ - 1 ? old_rows : new_rows;
            int sxs[2] = {xs[0], xs[1]};
            const P* moved[2] = {nullptr, nullptr};
            if (j >= 0 && j <= band_ - 1) {
                const int64_t r = cell.distance + wave_[static_cast<size_t>(j)];
                const int64_t sx = half_w_ + r * cell.cos / 65536;
                const int64_t sy = half_h_ + r * cell.sin / 65536;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                    sxs[0] = static_cast<int>(sx);
                    sxs[1] = w - 1 - sxs[0];
                    moved[0] = sampled[static_cast<size_t>(sy)];
                    moved[1] = sampled[static_cast<size_t>(h - 1 - sy)];
                    from = moved;
                }
            }
            for (int r = 0; r < row_count; ++r) {
                for (int c = 0; c < column_count; ++c)
                    to[r][xs[c]] = from[r][sxs[c]];
            }
        }
    }
}

}  // namespace kiso
