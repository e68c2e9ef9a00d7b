#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiso {

// Conversions for the platform edge only (terminal, window titles, file names on disk, JSON): the
// engine itself keeps Shift-JIS bytes throughout.

// Bytes that form no character become U+FFFD.
std::string Cp932ToUtf8(std::string_view sjis);
// Characters code page 932 cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToCp932(std::string_view utf8);
// The character of a code (one byte, or lead byte * 256 + trail byte), for the font backend; 0 for
// a code that is no character. The user-defined codes F040-F9FC give the private use area.
char32_t Cp932CodeToUnicode(uint16_t code);

}  // namespace kiso
