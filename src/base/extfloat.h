#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

namespace kiso {

// The float type of script values and of every 10-byte float in the data files. On x86-64 Linux
// this is the x87 80-bit type itself, so values keep all 64 mantissa bits.
using Extended = long double;

// The 10-byte x87 extended layout: 64-bit mantissa with an explicit integer bit, then the 15-bit
// exponent (bias 16383) and the sign, little-endian.
inline constexpr size_t kExtendedSize = 10;
using ExtendedBytes = std::array<uint8_t, kExtendedSize>;

// Both directions are computed from the value's parts rather than copied from memory, so they
// hold for any floating type: exact wherever the type can hold every x87 value (x87 long double,
// IEEE quad), rounded to nearest-even where it cannot (double, or a 64-bit long double).
//
// Decoding follows the 80387: pseudo-denormals are read as the denormals they spell; unnormals,
// pseudo-infinities and pseudo-NaNs are invalid operands and become NaN. NaN payloads are not
// carried, only the sign.
template <std::floating_point Float = Extended>
Float DecodeExtended(std::span<const uint8_t, kExtendedSize> bytes);

// NaN is written as the quiet NaN with the value's sign.
template <std::floating_point Float>
ExtendedBytes EncodeExtended(Float value);

extern template double DecodeExtended<double>(std::span<const uint8_t, kExtendedSize>);
extern template long double DecodeExtended<long double>(std::span<const uint8_t, kExtendedSize>);
extern template ExtendedBytes EncodeExtended<double>(double);
extern template ExtendedBytes EncodeExtended<long double>(long double);

}  // namespace kiso
