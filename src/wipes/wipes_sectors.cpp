#include "wipes/wipes_sectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiso {
namespace {

constexpr double kPi = std::numbers::pi;

// A span of columns [left, right).
struct TSpan {
    int left = 0, right = 0;
};

// The columns 0..n-1 where a predicate that is monotonic along the row holds: one span.
template <class Pred>
TSpan Where(int n, Pred holds) {
    if (n <= 0) return {};
    const bool first = holds(0), last = holds(n - 1);
    if (first == last) return first ? TSpan{0, n} : TSpan{};
    // The first column where the answer differs from column 0's.
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (holds(mid) == first ? lo : hi) = mid;
    }
    return first ? TSpan{0, hi} : TSpan{hi, n};
}

TSpan Common(const TSpan& a, const TSpan& b) {
    const TSpan c{std::max(a.left, b.left), std::min(a.right, b.right)};
    return c.left < c.right ? c : TSpan{};
}

}  // namespace

// TWipeSector

void TWipeSector::SetParam(int index, int32_t value) {
    if (index == 0) return StoreParam(0, value);
    TWipeMask::SetParam(index, value);
}

double TWipeSector::StartAngle() const {
    return GetParam(0) * (2 * kPi) / 360 - kPi / 2;
}

bool TWipeSector::UpdateMask() {
    if (!NewLevel(Time())) return false;
    const int w = Width();
    const auto cx = static_cast<double>(w / 2), cy = static_cast<double>(Height() / 2);
    FillMask(0);
    for (const TSweep& sweep : Sweeps()) {
        if (sweep.angle <= 0) continue;
        // The directions of the sector's two edges.
        const double ux = std::cos(sweep.start), uy = std::sin(sweep.start);
        const double vx = std::cos(sweep.start + sweep.angle);
        const double vy = std::sin(sweep.start + sweep.angle);
        for (int y = 0; y < Height(); ++y) {
            if (sweep.angle >= 2 * kPi) {
                FillMaskRect({0, y, w, y + 1}, 255);
                continue;
            }
            const double dy = y + 0.5 - cy;
            // cross(u, p) >= 0: p lies at most half a turn clockwise from u; cross(p, v) >= 0: v
            // lies at most half a turn clockwise from p.
            const auto after_start = [&](int x) { return ux * dy - uy * (x + 0.5 - cx) >= 0; };
            const auto before_end = [&](int x) { return (x + 0.5 - cx) * vy - dy * vx >= 0; };
            if (sweep.angle <= kPi) {
                const TSpan s = Common(Where(w, after_start), Where(w, before_end));
                FillMaskRect({s.left, y, s.right, y + 1}, 255);
                continue;
            }
            // More than half a turn: all but the open sector from the end round to the start.
            const TSpan outside = Common(Where(w, [&](int x) { return !before_end(x); }),
                                         Where(w, [&](int x) { return !after_start(x); }));
            FillMaskRect({0, y, outside.left, y + 1}, 255);
            FillMaskRect({outside.right, y, w, y + 1}, 255);
        }
    }
    return true;
}

// The kinds

std::vector<TWipeSector::TSweep> TWipeClockhand::Sweeps() const {
    const double angle = 2 * kPi * Fraction();
    return {{Reverse() ? StartAngle() - angle : StartAngle(), angle}};
}

std::vector<TWipeSector::TSweep> TWipeFan::Sweeps() const {
    const double half = kPi * Fraction();
    return {{StartAngle() - half, 2 * half}};
}

std::vector<TWipeSector::TSweep> TWipeWFan::Sweeps() const {
    const double half = kPi / 2 * Fraction();
    return {{StartAngle() - half, 2 * half}, {StartAngle() + kPi - half, 2 * half}};
}

// TWipeCircle

bool TWipeCircle::UpdateMask() {
    const int w = Width(), h = Height();
    const double reach = std::hypot(w / 2.0, h / 2.0);
    const double part =
        Reverse() ? static_cast<double>(Duration() - Time()) / Duration() : Fraction();
    const auto radius = static_cast<int64_t>(std::nearbyint(reach * part));
    if (!NewLevel(radius)) return false;
    const uint8_t inside = Reverse() ? 0 : 255;
    FillMask(Reverse() ? 255 : 0);
    // In doubled coordinates the centre of pixel x lies at 2x + 1 and the frame centre at w, so
    // everything is an integer: inside when (2x + 1 - w)^2 + (2y + 1 - h)^2 < (2 radius)^2.
    const int64_t limit = 4 * radius * radius;
    for (int y = 0; y < h; ++y) {
        const int64_t dy = 2 * int64_t{y} + 1 - h;
        const int64_t room = limit - dy * dy;
        if (room <= 0) continue;
        const auto holds = [&](int x) {
            const int64_t dx = 2 * int64_t{x} + 1 - w;
            return dx * dx < room;
        };
        // Inside is one span about the centre column: from the left half and the right half.
        const int middle = std::clamp(w / 2, 0, std::max(w - 1, 0));
        if (!holds(middle)) continue;
        const TSpan left = Where(middle + 1, holds);
        const TSpan right = Where(w - middle, [&](int i) { return holds(middle + i); });
        FillMaskRect({left.left, y, middle + right.right, y + 1}, inside);
    }
    return true;
}

}  // namespace kiso
