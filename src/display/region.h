#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kiso {

class TCustomDIBX;

// A set of pixels kept as runs per row, right and bottom edges exclusive. Coordinates are held
// to +-16384 so that a hostile file cannot ask for unbounded rows.
class TRegion {
  public:
    static constexpr int32_t kLimit = 16384;

    static TRegion Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The ellipse inscribed in the rectangle.
    static TRegion Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Filled by the winding rule.
    static TRegion Polygon(const std::vector<std::pair<int32_t, int32_t>>& points);

    bool Contains(int32_t x, int32_t y) const;
    // Sets the region's pixels of an 8-bit surface, the region's origin at (0, 0).
    void Paint(TCustomDIBX& surface, uint32_t value) const;
    // Copies the region's pixels of one 8-bit surface into another of the same size.
    void CopyInto(const TCustomDIBX& from, TCustomDIBX& to) const;

  private:
    using TRuns = std::vector<std::pair<int32_t, int32_t>>;
    void AddRun(int32_t y, int32_t from, int32_t to);
    // Calls fn(y, from, to) for every run cut to a width x height area at (0, 0).
    template <typename Fn>
    void ForEachRunIn(int32_t width, int32_t height, Fn fn) const;

    int32_t top_ = 0;
    std::vector<TRuns> rows_;
};

}  // namespace kiso
