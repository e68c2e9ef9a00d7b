#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytestream.h"
#include "base/lists.h"

namespace kiso {

// Stream form of a string array: int32 count, then each string as int32 length and bytes.
TArrayString ReadArrayString(TByteReader& reader);
void WriteArrayString(TByteWriter& writer, const TArrayString& strings);

// The lines of a text as string lists take them: CR LF, CR or LF end a line, and a line break at
// the very end adds no empty line. No Shift-JIS second byte is a CR or an LF, so no character
// scan is needed. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// The fields of one line of delimited text (tab-separated unless told otherwise).
class TTabStrings {
  public:
    explicit TTabStrings(char delimiter = '\t') : delimiter_(delimiter) {}

    // Splits at every delimiter byte that is not the second byte of a double-byte character.
    // Every field before a delimiter counts, empty ones too; the text after the last delimiter
    // only when it is not empty.
    void SetText(std::string_view line);
    void Clear();

    int Count() const { return static_cast<int>(fields_.size()); }
    // The field, or the empty string past the end.
    std::string Field(int index) const;

    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }

  private:
    char delimiter_;
    std::vector<std::string> fields_;
};

// Which disc of a multi-disc game holds each folder.
class TFolderDiskList {
  public:
    void Add(std::string folder, int32_t disc) { entries_.emplace_back(std::move(folder), disc); }
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::pair<std::string, int32_t>& Entry(int index) const {
        return entries_[static_cast<size_t>(index)];
    }

    // The disc of the path's nearest listed folder: the path itself, then each parent in turn,
    // compared ignoring case; 0 when none is listed.
    int32_t DiscOf(std::string_view path) const;

    // Stream form: int32 count, then per entry the folder (int32 length and bytes) and the disc.
    void Read(TByteReader& reader);
    void Write(TByteWriter& writer) const;

  private:
    std::vector<std::pair<std::string, int32_t>> entries_;
};

}  // namespace kiso
