#include "base/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kiso {
namespace {

struct Pair {
    std::string sjis;
    std::string utf8;
};

TEST(Cp932, ValidTextRoundTrips) {
    const Pair cases[] = {
        {"\x95\x5C\x8E\xA6", "表示"},          // trail byte 0x5C is not a backslash
        {"\x83\x5C\x83\x7C", "ソポ"},          // nor 0x7C a bar
        {"a\\b~", "a\\b~"},                    // ASCII stays ASCII: no yen sign, no overline
        {"\xB1\xB2\xDE\xDF", "ｱｲﾞﾟ"},          // half-width katakana are single bytes
        {"\x87\x40\xFA\x40\x81\xCA", "①ⅰ￢"},  // NEC row 13 and IBM extensions
        {std::string("x\0y", 3), std::string("x\0y", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.sjis), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.sjis) << c.utf8;
    }
}

TEST(Cp932, DuplicateCodesEncodeAsWindowsDoes) {
    // 纊 is both ED 40 (NEC-selected IBM extension) and FA 5C (IBM extension); ￢ is 81 CA, EE F9
    // and FA 54. Windows writes FA 5C and 81 CA, so names written there must come back byte for
    // byte.
    EXPECT_EQ(Cp932ToUtf8("\xED\x40"), "纊");
    EXPECT_EQ(Utf8ToCp932("纊"), "\xFA\x5C");
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8("\xEE\xF9\xFA\x54")), "\x81\xCA\x81\xCA");
    EXPECT_EQ(Utf8ToCp932("ⅰ∵≒"), "\xFA\x40\x81\xE6\x81\xE0");
}

TEST(Cp932, BytesWithoutCharacterBecomeReplacement) {
    const Pair cases[] = {
        {"a\x81", "a\uFFFD"},        // lead byte at the end
        {"\x81\x20z", "\uFFFD z"},   // trail byte out of range is read again on its own
        {"\x85\x40", "\uFFFD@"},     // unassigned pair
        {"\x81\x7F", "\uFFFD\x7F"},  // 0x7F is never a trail byte
        {"\x95\x5C\x81", "表\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp932ToUtf8(c.sjis), c.utf8) << c.utf8;
}

TEST(Cp932, CodesToCharacters) {
    // 81 60 is Microsoft's wave dash (U+FF5E); the user-defined codes give the private use area;
    // a lone lead byte, an unassigned pair and bad trail bytes give 0.
    const std::pair<uint16_t, char32_t> cases[] = {
        {0x41, U'A'},   {0xB1, U'ｱ'},     {0x82A0, U'あ'},  {0x8160, 0xFF5E},
        {0x8754, U'Ⅰ'}, {0xF040, 0xE000}, {0xF9FC, 0xE757}, {0x81, 0},
        {0x8540, 0},    {0x817F, 0},      {0x4141, 0},      {0x81FD, 0},
    };
    for (const auto& [code, unicode] : cases)
        EXPECT_EQ(Cp932CodeToUnicode(code), unicode) << std::hex << code;
}

TEST(Cp932, UnmappableAndMalformedUtf8BecomeQuestionMarks) {
    const Pair cases[] = {
        {"?", "é"},               // no code page 932 form
        {"a?b", "a😀b"},           // outside the basic plane
        {"?\x82\xA0", "\xC3あ"},  // truncated two-byte sequence
        {"??z", "\xE3\x81z"},     // truncated three-byte sequence, one mark per byte
        {"??", "\xC0\xAF"},       // overlong form of '/'
        {"???", "\xED\xA0\x80"},  // surrogate
        {"?z", "\x80z"},          // stray continuation byte
        {"?", "\xF5"},            // beyond U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.sjis) << c.sjis;
}

}  // namespace
}  // namespace kiso
