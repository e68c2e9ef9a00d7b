#pragma once

#include <cstddef>
#include <cstdint>

// Code page 932 tables behind the UTF-8 conversion (generated, see scripts/gen-cp932-table.py).
namespace kiso::cp932 {

inline constexpr int kLeadCount = 60;  // 0x81-0x9F, 0xE0-0xFC
inline constexpr int kTrailFirst = 0x40;
inline constexpr int kTrailCount = 189;  // 0x40-0xFC

struct UnicodeToCp932 {
    uint16_t unicode;
    uint16_t code;  // one byte (< 0x100) or lead byte * 256 + trail byte
};

// 0 marks a byte or pair with no character.
extern const uint16_t kSingleToUnicode[256];
extern const uint16_t kDoubleToUnicode[kLeadCount * kTrailCount];
// Sorted by unicode; where several codes decode to one character, the one Windows writes.
extern const UnicodeToCp932 kUnicodeToCp932[];
extern const size_t kUnicodeToCp932Count;

}  // namespace kiso::cp932
