#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/region.h"

namespace kiso {

// Shape bytes of a map file; any byte other than the first two stores a polygon.
inline constexpr uint8_t kMapShapeRect = 0;
inline constexpr uint8_t kMapShapeEllipse = 1;
inline constexpr uint8_t kMapShapePolygon = 2;

// A map file area as stored, before it becomes a region: the selection image's reader and
// kisotool share it, so a rewritten file is the same bytes.
struct TMapFileArea {
    std::string name;  // Shift-JIS
    uint8_t shape = kMapShapeRect;
    // Rectangles and ellipses; both edges are inside the area.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Every other shape: the corners, relative to the picture's top-left corner.
    std::vector<std::pair<int32_t, int32_t>> points;

    bool HasEdges() const { return shape == kMapShapeRect || shape == kMapShapeEllipse; }
    bool operator==(const TMapFileArea&) const = default;
};

// The areas in file order. Bytes after the last area are ignored, as the player does; raises
// EReadError naming source_name when the data is short or holds impossible counts.
std::vector<TMapFileArea> ParseMapFile(std::string_view bytes, const std::string& source_name);
// Rectangles and ellipses store their edges only and polygons their points only.
std::string WriteMapFile(const std::vector<TMapFileArea>& areas);
// The pixels the area covers, as the selection image hit-tests them: rectangles and ellipses
// span left..right + 1 and top..bottom + 1, polygons are filled by the winding rule.
TRegion MapAreaRegion(const TMapFileArea& area);

}  // namespace kiso
