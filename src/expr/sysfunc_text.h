#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Byte-positioned text operations of the string functions (1-based positions, as scripts count).

// Bytes index .. index + count - 1, clipped; an index below 1 counts as 1, a count <= 0 or an
// index past the end gives the empty string.
std::string CopyBytes(std::string_view s, int index, int count);
// s without those bytes; an index outside 1 .. length or a count <= 0 leaves s as it is.
std::string DeleteBytes(std::string_view s, int index, int count);
// sub inserted before byte index, which is clamped to 1 .. length + 1.
std::string InsertBytes(std::string_view sub, std::string_view s, int index);
// The difference of the first bytes that differ (as unsigned), else of the lengths.
int CompareBytes(std::string_view a, std::string_view b);
// The same on the texts case-folded as AnsiLowerCase folds them (single-byte letters only),
// without making the folded copies.
int CompareFolded(std::string_view a, std::string_view b);
// s without leading and trailing bytes <= 0x20.
std::string TrimControls(std::string_view s);
// s with the first (or every) occurrence of pattern replaced by replacement. A match only ever
// starts at the first byte of a character, so replacing "A" leaves ア (83 41) whole; with
// ignore_case single-byte letters match either case. An empty pattern matches nothing. Raises
// "文字列が長すぎます" when the result would grow past the string limit.
std::string ReplaceText(std::string_view s, std::string_view pattern, std::string_view replacement,
                        bool all, bool ignore_case);

}  // namespace kiso
