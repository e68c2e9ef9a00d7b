#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiso {

// The zlib form of entries (a zlib header, deflate data, an Adler-32 trailer), at zlib's default
// compression level.
std::string Compress(std::string_view bytes);

// The bytes of a zlib stream. Raises EReadError naming `what` (Shift-JIS) when the data is
// damaged or cut short, or when it would inflate beyond what deflate can reach from its size
// (1032 to 1) or beyond kMaxInflatedSize, so that no input can make it allocate without bound.
std::string Decompress(std::string_view compressed, const std::string& what);
inline constexpr size_t kMaxInflatedSize = size_t{1} << 30;

// CRC-32 of IEEE 802.3 (reflected, initial value all ones, final inversion), continuing from crc.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace kiso
