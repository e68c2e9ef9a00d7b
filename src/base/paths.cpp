/*
 * Finds '\' separators by walking whole characters, so a second byte of 0x5C is never taken for
 * one. Builds path operations on that: trailing-backslash checks, splitting a path into components
 * with TPathParser, and resolving relative paths by dropping one component for each leading "..\".
 */
#include "base/paths.h"

#include "base/sjis.h"

namespace kiso {

size_t LastDelimiter(std::string_view s, char c) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (s[i] == c) found = i;
    }
    return found;
}

size_t FindDelimiter(std::string_view s, char c, size_t from) {
    // The scan starts at 0 rather than at from, since from may fall on a second byte.
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (i >= from && s[i] == c) return i;
    }
    return std::string_view::npos;
}

bool HasExtension(std::string_view path, std::string_view extension) {
    return path.size() >= extension.size() &&
           SameText(path.substr(path.size() - extension.size()), extension);
}

bool HasTrailingBackslash(std::string_view path) {
    return !path.empty() && LastDelimiter(path, '\\') == path.size() - 1;
}

std::string IncludeTrailingBackslash(std::string_view path) {
    std::string out(path);
    if (!HasTrailingBackslash(path)) out += '\\';
    return out;
}

void TPathParser::SetPath(std::string_view path) {
    components_.clear();
    // The appended backslash makes every component, the last included, end with a real delimiter,
    // so the loop below always finds one.
    const std::string p = IncludeTrailingBackslash(AnsiUpperCase(path));
    size_t start = 0;
    if (p.starts_with("\\\\")) {
        // The server part: up to and including the first backslash after the two in front.
        const size_t server_end = FindDelimiter(p, '\\', 3);
        start = server_end == std::string::npos ? p.size() : server_end + 1;
    } else if (p.size() >= 2 && p[1] == ':' && !IsLeadByte(p[0])) {
        start = std::min<size_t>(3, p.size());
    }
    if (start > 0) components_.push_back(p.substr(0, start));
    while (start < p.size()) {
        const size_t end = FindDelimiter(p, '\\', start) + 1;
        components_.push_back(p.substr(start, end - start));
        start = end;
    }
}

std::string TPathParser::GetPath() const {
    std::string out;
    for (const std::string& c : components_)
        out += c;
    return out;
}

std::string ExpandRelativePath(std::string_view rel, std::string_view base) {
    const bool relative =
        rel.size() > 1 && rel[0] != '\\' && !(rel[1] == ':' && !IsLeadByte(rel[0]));
    if (!relative) return std::string(rel);
    if (!rel.starts_with("..\\")) return std::string(base) + std::string(rel);
    TPathParser parser;
    parser.SetPath(base);
    while (parser.Count() > 0 && rel.starts_with("..\\")) {
        parser.DeleteLast();
        rel.remove_prefix(3);
    }
    return parser.GetPath() + std::string(rel);
}

}  // namespace kiso
