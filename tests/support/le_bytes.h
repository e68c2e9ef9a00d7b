#pragma once

#include <cstdint>
#include <string>

namespace kiso::test {

// Stored values written out byte by byte, apart from the writers under test: a little-endian
// int32, and a string as its int32 byte count followed by the bytes.
inline std::string I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}

inline std::string CountedString(const std::string& bytes) {
    return I32(static_cast<int32_t>(bytes.size())) + bytes;
}

// A block written field by field: Bytes().I32(1).U8(0).Str("name").out.
class Bytes {
  public:
    Bytes& I32(int32_t v) {
        out += test::I32(v);
        return *this;
    }
    Bytes& U8(uint8_t v) {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& Str(const std::string& s) {
        out += CountedString(s);
        return *this;
    }
    std::string out;
};

}  // namespace kiso::test
