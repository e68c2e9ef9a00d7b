#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/extfloat.h"

namespace kiso {

// The conversions every value applies when it is read as another kind than it stores.

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits; nothing
// may follow. A decimal value outside int32 is not an integer; hexadecimal takes up to 32 bits.
bool TryStrToInt(std::string_view text, int32_t& value);
// Leading and trailing blanks, an optional sign, digits with an optional "." and an optional
// exponent. A value too large for the float type is not a number.
bool TryStrToFloat(std::string_view text, Extended& value);

int32_t StrToIntDef(std::string_view text, int32_t fallback);
Extended StrToFloatDef(std::string_view text, Extended fallback);

// Truncated toward zero, then taken modulo 2^32; NaN and infinities give 0.
int32_t FloatToInt(Extended value);

// Fixed notation up to 15 significant digits ("0.1", "123456789012345", "0.0001"), otherwise an
// exponent with no "+" and no leading zeros ("1E20", "1.5E-5"); "NAN", "INF", "-INF".
std::string FloatToStr(Extended value);

std::string IntToStr(int32_t value);
inline const char* FlagToStr(uint8_t flag) {
    return flag ? "TRUE" : "FALSE";
}
// Only the exact text "TRUE" is true.
inline uint8_t StrToFlag(std::string_view text) {
    return text == "TRUE" ? 1 : 0;
}

}  // namespace kiso
