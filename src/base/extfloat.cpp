/*
 * Converts between the 10-byte extended format and double or long double. Bytes 0 to 7 hold a
 * little-endian 64-bit mantissa with an explicit integer bit at bit 63, followed by a 15-bit
 * exponent biased by 16383, with the sign in the top bit of byte 9. Decoding rounds the mantissa
 * once to the target's precision before scaling. Encoding splits the value with frexp and rounds
 * the scaled fraction to 64 bits. Both round ties to even.
 */
#include "base/extfloat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kiso {
namespace {

constexpr int kBias = 16383;
constexpr int kInfOrNanExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;

// value / 2^drop rounded to nearest, ties to even; drop >= 1.
uint64_t ShiftRightRounded(uint64_t value, int drop) {
    // Beyond 64 dropped bits the value is below half a unit, so it rounds to 0. A drop of exactly
    // 64 is handled by hand because shifting a 64-bit value by 64 is undefined.
    if (drop > 64) return 0;
    const uint64_t kept = drop == 64 ? 0 : value >> drop;
    const uint64_t rest = drop == 64 ? value : value & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    return kept + (rest > half || (rest == half && (kept & 1)));
}

template <std::floating_point Float>
Float WithSign(Float magnitude, bool negative) {
    return std::copysign(magnitude, negative ? Float{-1} : Float{1});
}

ExtendedBytes Pack(bool negative, int exponent, uint64_t mantissa) {
    ExtendedBytes bytes;
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    bytes[8] = static_cast<uint8_t>(exponent);
    bytes[9] = static_cast<uint8_t>((exponent >> 8) | (negative ? 0x80 : 0));
    return bytes;
}

}  // namespace

template <std::floating_point Float>
Float DecodeExtended(std::span<const uint8_t, kExtendedSize> bytes) {
    using Limits = std::numeric_limits<Float>;
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = mantissa << 8 | bytes[i];
    const int exponent = (bytes[9] & 0x7F) << 8 | bytes[8];
    const bool negative = bytes[9] & 0x80;

    if (exponent == kInfOrNanExponent)
        return WithSign(mantissa == kIntegerBit ? Limits::infinity() : Limits::quiet_NaN(),
                        negative);
    // A nonzero exponent without the integer bit decodes as NaN.
    if (exponent != 0 && !(mantissa & kIntegerBit)) return WithSign(Limits::quiet_NaN(), negative);
    if (mantissa == 0) return WithSign(Float{0}, negative);

    // value = mantissa * 2^scale; a zero exponent field scales like exponent 1.
    int scale = std::max(exponent, 1) - kBias - 63;
    // Drop the bits Float cannot hold at this magnitude first, so that the value is rounded once
    // and the conversion and scaling below are exact.
    const int top = 63 - std::countl_zero(mantissa);
    // The lowest bit kept is the target's last mantissa bit at this magnitude, or its smallest
    // subnormal bit. For double, 1.0 (exponent 16383, mantissa 2^63) has scale -63 and top 63, so
    // lowest is -52. Rounding off 11 bits then leaves 2^52 * 2^-52.
    const int lowest =
        std::max(scale + top - (Limits::digits - 1), Limits::min_exponent - Limits::digits);
    if (lowest > scale) {
        mantissa = ShiftRightRounded(mantissa, lowest - scale);
        scale = lowest;
    }
    return WithSign(std::ldexp(static_cast<Float>(mantissa), scale), negative);
}

template <std::floating_point Float>
ExtendedBytes EncodeExtended(Float value) {
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return Pack(negative, kInfOrNanExponent, kIntegerBit | kQuietBit);
    if (std::isinf(value)) return Pack(negative, kInfOrNanExponent, kIntegerBit);
    if (value == 0) return Pack(negative, 0, 0);

    int power;  // |value| = fraction * 2^power, fraction in [0.5, 1)
    const Float fraction = std::frexp(std::fabs(value), &power);
    // For 1.0, frexp gives 0.5 and power 1, so the exponent is 16383 and 0.5 * 2^64 puts the
    // mantissa's top bit at bit 63.
    int exponent = power - 1 + kBias;
    // Below the smallest normal the scale stays that of exponent 1, so fewer bits fit.
    const int bits = exponent >= 1 ? 64 : 63 + exponent;
    const Float scaled = std::ldexp(fraction, bits);
    const Float whole = std::floor(scaled);
    const Float rest = scaled - whole;
    uint64_t mantissa = static_cast<uint64_t>(whole);
    if (rest > Float{0.5} || (rest == Float{0.5} && (mantissa & 1))) ++mantissa;

    // A subnormal that rounded up into the integer bit is stored with exponent 1, which has the
    // same scale.
    if (exponent < 1) return Pack(negative, mantissa & kIntegerBit ? 1 : 0, mantissa);
    if (mantissa == 0) {  // rounding carried out of the top bit
        mantissa = kIntegerBit;
        ++exponent;
    }
    // A value too large for the exponent field is stored as infinity.
    if (exponent >= kInfOrNanExponent) return Pack(negative, kInfOrNanExponent, kIntegerBit);
    return Pack(negative, exponent, mantissa);
}

template double DecodeExtended<double>(std::span<const uint8_t, kExtendedSize>);
template long double DecodeExtended<long double>(std::span<const uint8_t, kExtendedSize>);
template ExtendedBytes EncodeExtended<double>(double);
template ExtendedBytes EncodeExtended<long double>(long double);

}  // namespace kiso
