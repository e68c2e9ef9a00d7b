/*
 * Both kinds turn lines of the frame like slats. Each line's angle grows with time, lagging a
 * little more for each later line, and its drawn length is the cosine of that angle. TwistH
 * squeezes each row with StretchDraw. TwistV first works out, for each column, the picture and
 * source rows it shows, caching the row mapping by stretched height, and then writes the pixels in
 * ComposeAs for the frame's pixel type.
 */
#include "wipes/wipes_twists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "wipes/wipepixels.h"
#include "wipes/wiperows.h"

namespace kiso {

double TWipeTwistH::Angle(int k, int count) const {
    const double base = Fraction() * 3 * std::numbers::pi / 2;
    return base - static_cast<double>(k) / count * std::numbers::pi / 2;
}

void TWipeTwistH::Compose() {
    const int w = Width(), h = Height();
    for (int k = 0; k < h; ++k) {
        const int y = Reverse() ? h - 1 - k : k;
        const double e = Angle(k, h);
        if (e < 0 || e >= std::numbers::pi) {
            wiperows::CopyRow(frame_, e < 0 ? old_ : new_, y);
            continue;
        }
        frame_.FillRect({0, y, w, y + 1}, 0);
        // Past a quarter turn the cosine is negative, which selects the new picture on the back.
        // Example w = 640, e = pi/3: wd = 320, drawn over 160..480.
        const int wd = static_cast<int>(std::nearbyint(w * std::cos(e)));
        if (wd == 0) continue;
        const int width = std::abs(wd);
        const int left = (w - width) / 2;
        frame_.StretchDraw({left, y, left + width, y + 1}, wd > 0 ? old_ : new_, {0, y, w, y + 1},
                           false, false, false, 255);
    }
}

void TWipeTwistV::Compose() {
    const int w = Width(), h = Height();
    stretches_.resize(static_cast<size_t>(h) + 1);
    columns_.resize(static_cast<size_t>(w));
    // A column that has not started is the old picture's column stretched over the whole height,
    // which is the column itself; a finished one the new picture's.
    std::vector<int32_t>& whole = stretches_[static_cast<size_t>(h)];
    // Slot h holds the mapping of the full height onto itself. A slot is rebuilt only when its
    // size is wrong, so the vectors are reused from step to step.
    if (whole.size() != static_cast<size_t>(h)) whole = StretchPositions(h, h);
    for (int x = 0; x < w; ++x) {
        const double e = Angle(Reverse() ? w - 1 - x : x, w);
        TColumn& column = columns_[static_cast<size_t>(x)];
        if (e < 0 || e >= std::numbers::pi) {
            // back is true once the column has finished (e >= pi), so that the new picture shows.
            column = {0, h, e >= 0, whole.data()};
            continue;
        }
        const int hd = static_cast<int>(std::nearbyint(h * std::cos(e)));
        const int rows = std::abs(hd);
        std::vector<int32_t>& stretch = stretches_[static_cast<size_t>(rows)];
        if (stretch.size() != static_cast<size_t>(rows)) stretch = StretchPositions(rows, h);
        column = {(h - rows) / 2, rows, hd < 0, stretch.data()};
    }
    wipepixels::ForPixelType(frame_, [&]<class P>() { ComposeAs<P>(); });
}

template <class P>
void TWipeTwistV::ComposeAs() {
    using wipepixels::Row;
    const int w = Width(), h = Height();
    std::vector<const P*> rows[2] = {std::vector<const P*>(static_cast<size_t>(h)),
                                     std::vector<const P*>(static_cast<size_t>(h))};
    for (int y = 0; y < h; ++y) {
        rows[0][static_cast<size_t>(y)] = Row<P>(old_, y);
        rows[1][static_cast<size_t>(y)] = Row<P>(new_, y);
    }
    std::vector<P*> to(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        to[static_cast<size_t>(y)] = Row<P>(frame_, y);
    // Column by column: each column reads one picture's rows in order.
    for (int x = 0; x < w; ++x) {
        const TColumn& c = columns_[static_cast<size_t>(x)];
        // back indexes the pair: 0 gives the old picture's rows and 1 the new one's.
        const std::vector<const P*>& picture = rows[c.back];
        const int end = c.top + c.count;
        for (int y = 0; y < c.top; ++y)
            to[static_cast<size_t>(y)][x] = P{0};
        for (int y = c.top; y < end; ++y)
            to[static_cast<size_t>(y)][x] =
                picture[static_cast<size_t>(c.source_rows[y - c.top])][x];
        for (int y = end; y < h; ++y)
            to[static_cast<size_t>(y)][x] = P{0};
    }
}

}  // namespace kiso
