/*
 * Reads and writes the stored list of map areas and turns one area into a region. ParseMapFile
 * reads a count, then for each area a name, a shape byte and either four edges or a counted list
 * of points. WriteMapFile writes the same fields in the same order, so parsing its output gives
 * back equal areas. MapAreaRegion makes the inclusive right and bottom edges exclusive before
 * building a rectangle or ellipse, and builds a polygon for any other shape byte.
 */
#include "display/mapfile.h"

#include <algorithm>
#include <limits>

#include "base/bytestream.h"

namespace kiso {
namespace {

// Name length, shape and a point count at least.
constexpr size_t kMinAreaBytes = 4 + 1 + 4;
// A stored point is an x and then a y, four bytes each.
constexpr size_t kPointBytes = 8;

// The exclusive edge after an inclusive one. Regions are held far inside int32, so an edge at
// the very top of the range loses nothing by staying there instead of overflowing.
int32_t After(int32_t edge) {
    // The sum is done in int64 and capped: After(9) is 10, while After(INT32_MAX) stays INT32_MAX.
    return static_cast<int32_t>(
        std::min<int64_t>(int64_t{edge} + 1, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::vector<TMapFileArea> ParseMapFile(std::string_view bytes, const std::string& source_name) {
    TByteReader in(bytes, source_name);
    const int32_t count = in.ReadCount(kMinAreaBytes);
    std::vector<TMapFileArea> areas;
    areas.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TMapFileArea area;
        area.name = in.ReadString();
        area.shape = in.ReadByte();
        // Only the rectangle and ellipse bytes store edges; every other shape byte is read as a
        // polygon.
        if (area.HasEdges()) {
            area.left = in.ReadInt32();
            area.top = in.ReadInt32();
            area.right = in.ReadInt32();
            area.bottom = in.ReadInt32();
        } else {
            const int32_t n = in.ReadCount(kPointBytes);
            area.points.reserve(static_cast<size_t>(n));
            for (int32_t p = 0; p < n; ++p) {
                // x is read in its own statement because two reads inside one call's arguments
                // would run in no set order.
                const int32_t x = in.ReadInt32();
                area.points.emplace_back(x, in.ReadInt32());
            }
        }
        areas.push_back(std::move(area));
    }
    return areas;
}

std::string WriteMapFile(const std::vector<TMapFileArea>& areas) {
    std::string bytes;
    TByteWriter out(bytes);
    out.WriteCount(areas.size());
    for (const TMapFileArea& area : areas) {
        out.WriteString(area.name);
        out.WriteByte(area.shape);
        if (area.HasEdges()) {
            out.WriteInt32(area.left);
            out.WriteInt32(area.top);
            out.WriteInt32(area.right);
            out.WriteInt32(area.bottom);
        } else {
            out.WriteCount(area.points.size());
            for (const auto& [x, y] : area.points) {
                out.WriteInt32(x);
                out.WriteInt32(y);
            }
        }
    }
    return bytes;
}

TRegion MapAreaRegion(const TMapFileArea& area) {
    switch (area.shape) {
        case kMapShapeRect:
            // A rectangle stored as 0,0,9,9 becomes 0..10 on each axis, ten pixels wide, because
            // both stored edges are inside it.
            return TRegion::Rect(area.left, area.top, After(area.right), After(area.bottom));
        case kMapShapeEllipse:
            return TRegion::Ellipse(area.left, area.top, After(area.right), After(area.bottom));
        default:
            return TRegion::Polygon(area.points);
    }
}

}  // namespace kiso
