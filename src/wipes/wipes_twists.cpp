#include "wipes/wipes_twists.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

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
        const int wd = static_cast<int>(std::nearbyint(w * std::cos(e)));
        if (wd == 0) continue;
        const int width = std::abs(wd);
        const int left = (w - width) / 2;
        frame_.StretchDraw({left, y, left + width, y + 1}, wd > 0 ? old_ : new_, {0, y, w, y + 1},
                           false, false, false, 255);
    }
}

TWipeTwistV::TColumn TWipeTwistV::ColumnState(int x) const {
    const int w = Width();
    const double e = Angle(Reverse() ? w - 1 - x : x, w);
    if (e < 0) return {0, 0, false};
    if (e >= std::numbers::pi) return {2, 0, false};
    const int hd = static_cast<int>(std::nearbyint(Height() * std::cos(e)));
    return {1, std::abs(hd), hd < 0};
}

void TWipeTwistV::DrawRun(const TColumn& state, int from, int to) {
    const int h = Height();
    const TRect run{from, 0, to, h};
    if (state.kind != 1) {
        frame_.Draw(from, 0, state.kind == 0 ? old_ : new_, run, false, false, false);
        return;
    }
    frame_.FillRect(run, 0);
    if (state.height == 0) return;
    const int top = (h - state.height) / 2;
    frame_.StretchDraw({from, top, to, top + state.height}, state.back ? new_ : old_, run, false,
                       false, false, 255);
}

void TWipeTwistV::Compose() {
    int from = 0;
    while (from < Width()) {
        const TColumn state = ColumnState(from);
        int to = from + 1;
        while (to < Width() && ColumnState(to) == state)
            ++to;
        DrawRun(state, from, to);
        from = to;
    }
}

}  // namespace kiso
