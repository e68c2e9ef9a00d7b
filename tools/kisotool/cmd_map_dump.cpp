// kisotool map-dump FILE.map: a map file as a listing that map-build turns back into the same
// bytes.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "display/mapfile.h"
#include "listing_files.h"
#include "script/listingtext.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"map-dump", "FILE.map",
                          "print a map file as a listing (UTF-8) that map-build builds back", &Run};
KISOTOOL_COMMAND(kCommand);

// Produces the line map-build parses back: the keyword or "shape N", the name as WordOrQuoted
// renders it, then the four edges or the X Y pairs in their stored order.
std::string AreaLine(const TMapFileArea& area) {
    std::string line;
    switch (area.shape) {
        case kMapShapeRect:
            line = "rect ";
            break;
        case kMapShapeEllipse:
            line = "ellipse ";
            break;
        case kMapShapePolygon:
            line = "polygon ";
            break;
        // Any code other than the three named ones is written as "shape N", which map-build reads
        // back to the same code.
        default:
            line = "shape " + std::to_string(area.shape) + " ";
    }
    line += WordOrQuoted(area.name);
    auto add = [&](int32_t value) { line += " " + std::to_string(value); };
    if (area.HasEdges()) {
        for (int32_t edge : {area.left, area.top, area.right, area.bottom})
            add(edge);
    } else {
        for (const auto& [x, y] : area.points) {
            add(x);
            add(y);
        }
    }
    return line + "\n";
}

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kCommand, "one map file expected");
    try {
        const std::string bytes = ReadInputFile(args[0]);
        const std::vector<TMapFileArea> areas = ParseMapFile(bytes, GameFileName(args[0]));
        // The player ignores bytes after the last area, but a listing has no room for them.
        const std::string rebuilt = WriteMapFile(areas);
        if (rebuilt != bytes)
            return Fail(args[0] + ": " + std::to_string(bytes.size() - rebuilt.size()) +
                        " bytes after the last area; a listing cannot keep them");
        std::string listing;
        for (const TMapFileArea& area : areas)
            listing += AreaLine(area);
        std::fputs(listing.c_str(), stdout);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
