/*
 * Builds the single-instance lock name by upper-casing the source and walking it one Shift-JIS
 * character at a time, so that a delimiter byte inside a double-byte character is left alone.
 */
#include "app/instance.h"

#include "base/sjis.h"

namespace kiso {
namespace {

bool IsDelimiter(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::string InstanceName(std::string_view source) {
    std::string name = AnsiUpperCase(source);
    bool ends_with_delimiter = false;
    for (size_t i = 0; i < name.size();) {
        const size_t length = CharLength(name, i);
        // The flag holds only for the last character, so "C:\GAME\" becomes "C:-GAME-" with no
        // extra '-'.
        ends_with_delimiter = length == 1 && IsDelimiter(name[i]);
        if (ends_with_delimiter) name[i] = '-';
        i += length;
    }
    if (!ends_with_delimiter) name += '-';
    return name;
}

}  // namespace kiso
