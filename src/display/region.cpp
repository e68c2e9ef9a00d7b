/*
 * Builds pixel sets from a rectangle, an inscribed ellipse or a polygon filled by the nonzero
 * winding rule, then tests, paints or copies them on 8-bit surfaces. Each builder adds half-open
 * runs through AddRun, which clamps coordinates and keeps rows_[i] at row top_ + i. Runs are
 * appended without sorting or merging. Paint and CopyInto share ForEachRunIn, which cuts each run
 * to the surface before any pixel is touched.
 */
#include "display/region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/dibx.h"

namespace kiso {

namespace {

constexpr int32_t kLimit = TRegion::kLimit;

// Clamps to [-kLimit, kLimit]: 20000 becomes 16384 and -20000 becomes -16384.
int32_t Hold(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kLimit, kLimit));
}

}  // namespace

void TRegion::AddRun(int32_t y, int32_t from, int32_t to) {
    from = Hold(from);
    to = Hold(to);
    y = Hold(y);
    // Empty or reversed runs are dropped, as is any row clamped up to kLimit.
    if (from >= to || y >= kLimit) return;
    if (rows_.empty()) top_ = y;
    // A row above the current top inserts empty rows at the front, so every existing row keeps its
    // y.
    if (y < top_) {
        rows_.insert(rows_.begin(), static_cast<size_t>(top_ - y), TRuns{});
        top_ = y;
    }
    const size_t row = static_cast<size_t>(y - top_);
    if (row >= rows_.size()) rows_.resize(row + 1);
    rows_[row].emplace_back(from, to);
}

TRegion TRegion::Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TRegion region;
    for (int32_t y = Hold(top); y < Hold(bottom); ++y)
        region.AddRun(y, left, right);
    return region;
}

TRegion TRegion::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TRegion region;
    const int32_t l = Hold(std::min(left, right)), r = Hold(std::max(left, right));
    const int32_t t = Hold(std::min(top, bottom)), b = Hold(std::max(top, bottom));
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    if (rx <= 0 || ry <= 0) return region;
    for (int32_t y = t; y < b; ++y) {
        // Rows are sampled at pixel centres: for 0, 0, 10, 10, row 0 gives dy -0.9, half 5 *
        // sqrt(0.19) ≈ 2.18 and the run [lround(2.82), lround(7.18)) = [3, 7).
        const double dy = (y + 0.5 - cy) / ry;
        if (std::abs(dy) > 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        region.AddRun(y, static_cast<int32_t>(std::lround(cx - half)),
                      static_cast<int32_t>(std::lround(cx + half)));
    }
    return region;
}

TRegion TRegion::Polygon(const std::vector<std::pair<int32_t, int32_t>>& points) {
    TRegion region;
    if (points.size() < 3) return region;
    int32_t t = kLimit, b = -kLimit;
    for (const auto& [x, y] : points) {
        t = std::min(t, Hold(y));
        b = std::max(b, Hold(y));
    }
    std::vector<std::pair<double, int>> crossings;
    for (int32_t y = t; y < b; ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& [x0, y0] = points[i];
            const auto& [x1, y1] = points[(i + 1) % points.size()];
            const double fx0 = Hold(x0), fx1 = Hold(x1);
            const double fy0 = Hold(y0), fy1 = Hold(y1);
            // An edge counts only when the scanline falls between its ends with the lower end
            // included, so horizontal edges never count.
            if ((fy0 <= sy) == (fy1 <= sy)) continue;
            const double x = fx0 + (sy - fy0) * (fx1 - fx0) / (fy1 - fy0);
            crossings.emplace_back(x, fy1 > fy0 ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        // Crossings are sorted by x, with an edge of growing y adding 1 and the other kind -1; the
        // span to the next crossing is filled while the running sum is nonzero.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            if (winding == 0) continue;
            // Pixels whose centres lie between the crossings.
            const auto from = static_cast<int32_t>(std::ceil(crossings[i].first - 0.5));
            // ceil(x - 0.5) is the first pixel whose centre lies at or right of x: 2.3 gives 2 and
            // 2.7 gives 3.
            const auto to = static_cast<int32_t>(std::ceil(crossings[i + 1].first - 0.5));
            region.AddRun(y, from, to);
        }
    }
    return region;
}

bool TRegion::Contains(int32_t x, int32_t y) const {
    // The 64-bit subtraction keeps a far-off y from overflowing.
    if (y < top_ || y - int64_t{top_} >= static_cast<int64_t>(rows_.size())) return false;
    for (const auto& [from, to] : rows_[static_cast<size_t>(y - top_)]) {
        if (x >= from && x < to) return true;
    }
    return false;
}

template <typename Fn>
void TRegion::ForEachRunIn(int32_t width, int32_t height, Fn fn) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int32_t y = top_ + static_cast<int32_t>(i);
        if (y < 0 || y >= height) continue;
        for (const auto& [from, to] : rows_[i]) {
            const int32_t left = std::max(from, 0), right = std::min(to, width);
            if (left < right) fn(y, left, right);
        }
    }
}

void TRegion::Paint(TCustomDIBX& surface, uint32_t value) const {
    ForEachRunIn(surface.Width(), surface.Height(), [&](int32_t y, int32_t from, int32_t to) {
        for (int32_t x = from; x < to; ++x)
            surface.SetPixel(x, y, value);
    });
}

void TRegion::CopyInto(const TCustomDIBX& from, TCustomDIBX& to) const {
    const int32_t width = std::min(from.Width(), to.Width());
    const int32_t height = std::min(from.Height(), to.Height());
    ForEachRunIn(width, height, [&](int32_t y, int32_t left, int32_t right) {
        const uint8_t* source = from.LockPixels(left, y);
        uint8_t* dest = to.LockPixels(left, y);
        // Copies right - left bytes, one per 8-bit pixel, from each surface's locked address at
        // the run start; when either pointer is null the run is skipped.
        if (source && dest) std::memcpy(dest, source, static_cast<size_t>(right - left));
    });
}

}  // namespace kiso
