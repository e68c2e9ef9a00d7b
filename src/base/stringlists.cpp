/*
 * Reads and writes string arrays and folder-to-disc lists in their byte-stream form. Also splits a
 * line into delimited fields and a text into lines, and finds the disc of a path by trying the
 * path and then each parent folder.
 */
#include "base/stringlists.h"

#include <algorithm>

#include "base/paths.h"
#include "base/sjis.h"

namespace kiso {

TArrayString ReadArrayString(TByteReader& reader) {
    const int32_t count = reader.ReadCount(4);
    TArrayString strings;
    strings.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        strings.push_back(reader.ReadString());
    return strings;
}

void WriteArrayString(TByteWriter& writer, const TArrayString& strings) {
    writer.WriteCount(strings.size());
    for (const std::string& s : strings)
        writer.WriteString(s);
}

void TTabStrings::SetText(std::string_view line) {
    fields_.clear();
    size_t start = 0;
    for (size_t i = 0; i < line.size(); i += CharLength(line, i)) {
        if (line[i] == delimiter_) {
            fields_.emplace_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // Trailing empty text is dropped: "a\t\tb\t" gives "a", "", "b".
    if (start < line.size()) fields_.emplace_back(line.substr(start));
}

void TTabStrings::Clear() {
    fields_.clear();
}

std::string TTabStrings::Field(int index) const {
    if (index < 0 || index >= Count()) return {};
    return fields_[static_cast<size_t>(index)];
}

int32_t TFolderDiskList::DiscOf(std::string_view path) const {
    std::string rest = AnsiUpperCase(path);
    while (!rest.empty()) {
        const std::string key = IncludeTrailingBackslash(rest);
        // Keys and listed folders both get a trailing backslash, so "C:\GAMES" in the list matches
        // "C:\GAMES\". The first listed match at the deepest level wins.
        for (const auto& [folder, disc] : entries_) {
            if (SameText(IncludeTrailingBackslash(folder), key)) return disc;
        }
        const size_t cut = LastDelimiter(rest, '\\');
        // Cutting at the last '\' moves to the parent: "C:\GAMES\X" gives "C:\GAMES", then "C:",
        // then empty, which ends the search.
        rest.resize(cut == std::string::npos ? 0 : cut);
    }
    return 0;
}

void TFolderDiskList::Read(TByteReader& reader) {
    const int32_t count = reader.ReadCount(8);
    std::vector<std::pair<std::string, int32_t>> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The folder is read in its own statement because the order in which emplace_back's
        // arguments are evaluated is unspecified; entries_ is replaced only after every entry has
        // been read.
        std::string folder = reader.ReadString();
        entries.emplace_back(std::move(folder), reader.ReadInt32());
    }
    entries_ = std::move(entries);
}

void TFolderDiskList::Write(TByteWriter& writer) const {
    writer.WriteCount(entries_.size());
    for (const auto& [folder, disc] : entries_) {
        writer.WriteString(folder);
        writer.WriteInt32(disc);
    }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        lines.push_back(text.substr(i, end - i));
        i = end;
        // A CR followed by an LF ends just one line: "a\r\nb\rc\n" gives "a", "b", "c".
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    return lines;
}

}  // namespace kiso
