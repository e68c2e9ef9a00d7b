#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// First byte of a double-byte character of code page 932.
constexpr bool IsLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsLeadByte(char c) {
    return IsLeadByte(static_cast<uint8_t>(c));
}

// Bytes the character starting at s[i] occupies: 2 for a lead byte with a byte after it, else 1.
// A lead byte at the very end counts as a character of its own.
constexpr size_t CharLength(std::string_view s, size_t i) {
    return IsLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
}

// The character codes of a text: one byte, or lead byte * 256 + trail byte.
std::vector<uint16_t> CharCodes(std::string_view text);

// Case folding shared by every name comparison: single-byte A-Z only, never the second byte of a
// double-byte character (ア is 83 41, ャ is 83 61; a byte-wise fold would make them equal).
std::string AnsiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

}  // namespace kiso
