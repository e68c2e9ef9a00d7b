// kisotool map-build SRC.txt OUT.map: the clickable areas of a selection image from a listing.
#include <limits>
#include <string_view>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "display/mapfile.h"
#include "listing_files.h"
#include "platform/files.h"
#include "script/listingtext.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"map-build", "SRC.txt OUT.map",
                          "build a selection image's map file from a listing (UTF-8; see "
                          "docs/page-format.md)",
                          &Run};
KISOTOOL_COMMAND(kCommand);

// Read as 64 bits and narrowed only after a range check, so 3000000000 is an error rather than a
// wrapped coordinate.
int32_t ReadCoordinate(TListingScanner& scan) {
    const int64_t value = scan.ReadInteger();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EKisoError(std::to_string(value) + " does not fit in 32 bits");
    return static_cast<int32_t>(value);
}

// One line that is neither blank nor a comment.
TMapFileArea ParseArea(std::string_view line) {
    // The first word picks the shape, a name follows, and then come either four edges or the
    // points.
    TListingScanner scan(line);
    const std::string keyword = scan.ReadWord();
    TMapFileArea area;
    if (keyword == "rect" || keyword == "ellipse") {
        area.shape = keyword == "rect" ? kMapShapeRect : kMapShapeEllipse;
    } else if (keyword == "polygon") {
        area.shape = kMapShapePolygon;
    } else if (keyword == "shape") {
        // shape N covers polygon codes from kMapShapePolygon up to 255; the lower codes have
        // keywords of their own.
        const int64_t shape = scan.ReadInteger();
        if (shape < kMapShapePolygon || shape > 255)
            throw EKisoError("shape " + std::to_string(shape) +
                             ": a polygon's shape is 2 to 255 (0 is rect, 1 is ellipse)");
        area.shape = static_cast<uint8_t>(shape);
    } else {
        throw EKisoError("'" + keyword + "': rect, ellipse, polygon or shape expected");
    }
    area.name = scan.ReadString();
    // Shapes with edges, as HasEdges decides, take exactly four numbers; anything after them is an
    // error.
    if (area.HasEdges()) {
        area.left = ReadCoordinate(scan);
        area.top = ReadCoordinate(scan);
        area.right = ReadCoordinate(scan);
        area.bottom = ReadCoordinate(scan);
        if (!scan.AtEnd()) throw EKisoError(keyword + " takes four edges: LEFT TOP RIGHT BOTTOM");
        return area;
    }
    // Every other shape reads X Y pairs until the line ends, e.g. "polygon a 0 0 10 0 10" fails on
    // its last X; no pairs at all is accepted.
    while (!scan.AtEnd()) {
        const int32_t x = ReadCoordinate(scan);
        if (scan.AtEnd()) throw EKisoError("the last point has no Y");
        area.points.emplace_back(x, ReadCoordinate(scan));
    }
    return area;
}

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kCommand, "a listing and an output file expected");
    std::vector<TMapFileArea> areas;
    try {
        const std::string listing = ReadInputFile(args[0]);
        // Counts every line, blank and comment lines included, so the error gives the line's real
        // position in the file.
        size_t number = 0;
        for (std::string_view line : ListingLines(listing)) {
            ++number;
            const size_t first = line.find_first_not_of(" \t");
            // Lines that are blank or whose first non-space character is '#' are skipped.
            if (first == std::string_view::npos || line[first] == '#') continue;
            try {
                areas.push_back(ParseArea(line));
            } catch (const EKisoError& e) {
                // The first bad line stops the build before anything is written, with the file
                // name and line number in front of the message.
                return Fail(args[0] + ":" + std::to_string(number) + ": " + e.what());
            }
        }
        // Areas are written in the order the listing gives them.
        platform::WriteFileAtomic(args[1], WriteMapFile(areas));
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
