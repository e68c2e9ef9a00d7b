/*
 * Converts between text, integers, floats and flags using its own fixed grammars. The Try parsers
 * check every character themselves and return false on failure rather than throwing. The Def forms
 * wrap them with a fallback value. TryStrToFloat validates the grammar and only then passes the
 * exact span to strtold. FloatToStr reshapes the output of a %Le print into fixed or exponent
 * notation.
 */
#include "expr/convert.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kiso {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// TryStrToInt treats as a failed parse.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the space character counts as a blank here, so tabs or other whitespace make both parsers
// fail.
size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// Digits from i on; returns the position after them.
size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
    size_t i = SkipBlanks(text, 0);
    bool negative = false;
    // The sign is consumed once. A second sign, or a sign with nothing after it, reaches the
    // checks below and fails.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    // In hexadecimal the 32-bit pattern is taken as is, so "$FFFFFFFF" gives -1. A minus sign
    // negates modulo 2^32, so "-$1" also gives -1.
    if (text[i] == '$') {
        if (++i == text.size()) return false;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) return false;
            magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
            // The check runs after every digit, so the 64-bit magnitude never grows past one digit
            // beyond the limit. Leading zeros are accepted because they keep it at 0.
            if (magnitude > 0xFFFFFFFFull) return false;
        }
        const auto bits = static_cast<uint32_t>(magnitude);
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // The cap is 2^31, not 2^31-1, so that "-2147483648" parses. The positive side is cut back
        // to 2^31-1 just below.
        if (magnitude > 0x80000000ull) return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return false;
    // Negating in 64 bits keeps -2^31 representable before the narrowing cast.
    value = negative ? static_cast<int32_t>(0 - static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

bool TryStrToFloat(std::string_view text, Extended& value) {
    // The grammar is checked here so that strtold's wider syntax (hexadecimal, "inf", "nan")
    // never gets through.
    const size_t begin = SkipBlanks(text, 0);
    size_t i = begin;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t int_end = SkipDigits(text, i);
    size_t frac_end = int_end;
    if (frac_end < text.size() && text[frac_end] == '.') frac_end = SkipDigits(text, frac_end + 1);
    // Counts the digits before and after the point; the term (frac_end > int_end) is 1 only when a
    // "." was consumed and removes it from the count. For "1." this gives 1 + 0, for ".5" it gives
    // 0 + 1, and for "." it gives 0, so the text is rejected.
    const size_t mantissa_digits = (int_end - i) + (frac_end - int_end - (frac_end > int_end));
    if (mantissa_digits == 0) return false;
    i = frac_end;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exp_end = SkipDigits(text, j);
        // An "e" must be followed by at least one digit after its optional sign, so "1e" and "1e+"
        // fail.
        if (exp_end == j) return false;
        i = exp_end;
    }
    const size_t end = i;
    if (SkipBlanks(text, end) != text.size()) return false;
    // Only the validated span, without the surrounding blanks, is copied, because strtold needs a
    // terminated string.
    const std::string number(text.substr(begin, end - begin));
    errno = 0;
    const Extended parsed = std::strtold(number.c_str(), nullptr);
    // Overflow to infinity counts as failure. An underflow that also sets ERANGE keeps whatever
    // small or zero result strtold returned.
    if (errno == ERANGE && std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
    int32_t value;
    return TryStrToInt(text, value) ? value : fallback;
}

Extended StrToFloatDef(std::string_view text, Extended fallback) {
    Extended value;
    return TryStrToFloat(text, value) ? value : fallback;
}

int32_t FloatToInt(Extended value) {
    if (!std::isfinite(value)) return 0;
    // fmodl is exact, so this is the true remainder of the truncated value.
    const Extended wrapped = std::fmod(std::trunc(value), 4294967296.0L);
    // Example: 4294967297.9 truncates to 4294967297 and wraps to 1. Example: -1.7 truncates to -1,
    // stays -1 through the int64 step and becomes the bits 0xFFFFFFFF, which read back as -1.
    const auto bits = static_cast<uint32_t>(static_cast<int64_t>(wrapped));
    return static_cast<int32_t>(bits);
}

std::string FloatToStr(Extended value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // 15 significant digits, d.dddddddddddddde±x; the exponent is the one after rounding.
    char buffer[64];
    // %.14Le prints one digit, a point and 14 more digits, giving 15 significant digits rounded by
    // printf. The exponent has an explicit sign, and atoi reads it below.
    std::snprintf(buffer, sizeof buffer, "%.14Le", value);
    std::string_view text(buffer);
    std::string out;
    if (text.front() == '-') {
        out = "-";
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    // Trailing zeros of the mantissa are dropped, but one digit always stays:
    // "1.50000000000000e+02" leaves "15".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // Exponents from -4 to 14 print in fixed notation. Otherwise 1e20 gives "1E20" and 1.5e-5
    // gives "1.5E-5".
    if (exponent >= 15 || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
    } else if (exponent < 0) {
        out.append("0.");
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits);
    } else {
        // The point goes after exponent + 1 digits, and zeros pad when fewer digits remain. So
        // 123.5 (digits "1235", exponent 2) gives "123.5", and 1e14 (digits "1", exponent 14)
        // gives 1 followed by 14 zeros.
        const auto point = static_cast<size_t>(exponent) + 1;
        out.append(digits, 0, point);
        if (digits.size() < point) out.append(point - digits.size(), '0');
        if (digits.size() > point) {
            out.push_back('.');
            out.append(digits, point);
        }
    }
    return out;
}

std::string IntToStr(int32_t value) {
    return std::to_string(value);
}

}  // namespace kiso
