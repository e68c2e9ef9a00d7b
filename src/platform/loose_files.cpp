/*
 * Maps game file names (Shift-JIS, '\' or '/' separated, any case) onto files named in UTF-8 or
 * raw Shift-JIS bytes. Find tries the name converted to UTF-8, then the raw bytes, one stat each,
 * and only then walks component by component through case-folded listings from ListingOf. Listings
 * are cached per folder in listings_ and rebuilt when the folder's modification time changes.
 * ListFiles goes the other way, turning disk names back into game names with GameNameOf.
 */
#include "platform/loose_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/cp932.h"
#include "base/sjis.h"

namespace kiso::platform {
namespace {

// A byte string counts as UTF-8 only if every sequence is well formed: no stray continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF. E.g. E3 81 82 gives code 3,
// then 0xC1, then 0x3042, which passes.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        size_t extra;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte, at i + extra, must lie inside the string.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = code << 6 | (t & 0x3F);
        }
        const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The components of a game name: separated by '/' or by a '\' that is not the second byte of a
// double-byte character; empty components are dropped.
std::vector<std::string_view> Components(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running to i == size treats the end as a final separator; e.g. a\\b/ (a, two backslashes, b,
    // slash) gives a and b.
    for (size_t i = 0; i <= name.size();) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (i > start) parts.push_back(name.substr(start, i - start));
            start = ++i;
        } else {
            i += CharLength(name, i);
        }
    }
    return parts;
}

bool IsKind(const std::string& path, bool folder) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

std::string Joined(const std::string& folder, const std::vector<std::string_view>& parts,
                   bool convert) {
    std::string path = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        path += convert ? Cp932ToUtf8(parts[i]) : std::string(parts[i]);
    }
    return path;
}

}  // namespace

std::string GameNameOf(std::string_view disk_name) {
    return IsValidUtf8(disk_name) ? Utf8ToCp932(disk_name) : std::string(disk_name);
}

std::string DiskNameOf(std::string_view game_name) {
    std::string out = Cp932ToUtf8(game_name);
    // Replaced after conversion: in UTF-8 every byte of a multi-byte character is 0x80 or above,
    // so each '\' left is a real separator.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::optional<std::string> LooseFiles::FindFile(const std::string& folder, std::string_view name) {
    return Find(folder, name, false);
}

std::optional<std::string> LooseFiles::FindFolder(const std::string& folder,
                                                  std::string_view name) {
    auto path = Find(folder, name, true);
    if (path && path->back() != '/') *path += '/';
    return path;
}

std::optional<std::string> LooseFiles::Find(const std::string& folder, std::string_view name,
                                            bool want_folder) {
    const auto parts = Components(name);
    if (parts.empty()) {
        // An empty or all-separator name means folder itself, and only for FindFolder.
        if (want_folder && IsKind(folder, true)) return folder;
        return std::nullopt;
    }
    // Joined adds no '/' before the first part, relying on folder ending in '/' as required.
    const std::string exact = Joined(folder, parts, true);
    if (IsKind(exact, want_folder)) return exact;
    const std::string raw = Joined(folder, parts, false);
    // Skipped when conversion changed nothing, sparing a second stat of the same path.
    if (raw != exact && IsKind(raw, want_folder)) return raw;

    std::string path = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        if (parts[i] == "." || parts[i] == "..") {
            path += parts[i];
            continue;
        }
        const Listing* listing = ListingOf(path);
        if (!listing) return std::nullopt;
        const auto found = listing->by_folded_name.find(AnsiLowerCase(parts[i]));
        if (found == listing->by_folded_name.end()) return std::nullopt;
        path += found->second;
    }
    // The final stat rejects a match of the wrong kind, such as a file where a folder was wanted.
    if (IsKind(path, want_folder)) return path;
    return std::nullopt;
}

const LooseFiles::Listing* LooseFiles::ListingOf(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    Listing& listing = listings_[folder];
    // An empty listing is never reused, so an empty folder is read again on each call.
    if (listing.modified.tv_sec == st.st_mtim.tv_sec &&
        listing.modified.tv_nsec == st.st_mtim.tv_nsec && !listing.by_folded_name.empty()) {
        return &listing;
    }
    listing = Listing{st.st_mtim, {}};
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view n = entry->d_name;
            if (n != "." && n != "..") names.emplace_back(n);
        }
        ::closedir(dir);
    }
    // Sorted, so that of two files whose names fold alike the same one is always found.
    std::sort(names.begin(), names.end());
    // emplace keeps the first entry for a key, so with names sorted the smallest disk name wins;
    // each name is entered under both its game-name fold and its raw fold.
    for (const std::string& n : names) {
        listing.by_folded_name.emplace(AnsiLowerCase(GameNameOf(n)), n);
        listing.by_folded_name.emplace(AnsiLowerCase(n), n);
    }
    return &listing;
}

std::vector<std::string> LooseFiles::ListFiles(const std::string& folder, std::string_view sub) {
    std::vector<std::string> names;
    const auto start = FindFolder(folder, sub);
    if (!start) return names;
    std::error_code ec;
    namespace fs = std::filesystem;
    // An error from the iterator ends the walk, returning what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(*start, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_error;
        if (!it->is_regular_file(type_error)) continue;
        // Relative to folder, not to the start, so names keep the sub path: data/a.txt on disk
        // gives data\a.txt.
        const std::string relative = it->path().lexically_relative(folder).string();
        std::string game;
        for (const auto& part : fs::path(relative)) {
            if (!game.empty()) game += '\\';
            game += GameNameOf(part.string());
        }
        names.push_back(std::move(game));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kiso::platform
