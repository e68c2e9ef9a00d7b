/*
 * Finds where disc file systems (iso9660 and udf) are mounted by reading /proc/self/mounts whole
 * and parsing it line by line into whitespace-separated fields.
 */
#include "platform/media_roots.h"

#include <fstream>
#include <sstream>

namespace kiso::platform {
namespace {

// Mount tables write a space, tab, newline or backslash inside a field as an octal escape.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, the first 0-3 so the value fits a byte
        // (at most 3*64+7*8+7 = 255); e.g. \040 gives 32, a space.
        const bool octal = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
                           field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
                           field[i + 3] >= '0' && field[i + 3] <= '7';
        if (octal) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        // Splits on spaces or tabs; runs of separators give no empty fields.
        const size_t end = line.find_first_of(" \t", start);
        const size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start) fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
    return fields;
}

}  // namespace

std::vector<std::string> ParseMediaMounts(std::string_view mounts) {
    std::vector<std::string> roots;
    while (!mounts.empty()) {
        const size_t end = mounts.find('\n');
        const std::string_view line = mounts.substr(0, end);
        mounts.remove_prefix(end == std::string_view::npos ? mounts.size() : end + 1);
        const auto fields = Fields(line);
        // Field 1 is the mount point and field 2 the file system type; other lines, short ones
        // included, are skipped.
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf")) continue;
        std::string root = UnescapeMountField(fields[1]);
        // Adds the trailing '/' each root must have; an empty field gives "/".
        if (root.empty() || root.back() != '/') root += '/';
        roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<std::string> MountedMediaRoots::List() const {
    // Files under /proc report no size, so they are read to their end.
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMediaMounts(text.str());
}

}  // namespace kiso::platform
