/*
 * Runs the string functions through the fixture, comparing UTF-8 text from Eval, or raw Shift-JIS
 * bytes from Sjis where a result may end inside a character. Plain functions count bytes and J
 * functions count characters. A double-byte character's second byte can equal an ASCII byte, so
 * the tests check that character-aware searches, folds and replaces never act on it. Further
 * groups cover number text, comparison, replacement with its size limit, FixStr, and Delete and
 * Insert, which write their variable argument.
 */
#include <gtest/gtest.h>

#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;
using StringFunctions = test::SysFuncFixture;

// Characters whose second byte is an ASCII byte: ソ 83 5C and 表 95 5C ('\'), ポ 83 7C ('|'),
// ア 83 41 ('A'), ャ 83 61 ('a'). Half-width kana are single bytes: ｶ B6, ﾞ DE.
TEST_F(StringFunctions, ByteAndCharacterPositions) {
    // 表 and ソ take two bytes each, so Length gives 5 and JLength gives 3. Half-width kana count
    // one byte and one character each.
    const TEvalCase cases[] = {
        {"Length(\"表ソa\")", "5"},
        {"JLength(\"表ソa\")", "3"},
        {"JLength(\"ｶﾞｱ\")", "3"},
        {"Copy(\"abcdef\", 3)", "cdef"},
        {"Copy(\"abcdef\", 2, 3)", "bcd"},
        {"Copy(\"abcdef\", 0, 2)", "ab"},  // a position below 1 counts as 1
        {"Copy(\"abcdef\", 7, 1)", ""},
        {"Copy(\"abcdef\", 2, -1)", ""},
        {"JCopy(\"アイウ\", 2, 1)", "イ"},
        {"JCopy(\"表ソポ\", 2)", "ソポ"},
        {"JCopy(\"表ソポ\", 1, 0)", "表"},  // the first character comes before the count
        {"JCopy(\"ｶﾞ表\", 2, 2)", "ﾞ表"},
        {"Pos(\"cd\", \"abcdef\")", "3"},
        {"Pos(\"\", \"abc\")", "0"},
        {"Pos(Chr(92), \"表\")", "2"},  // byte-wise, the second byte of 表 is found
        {"JPos(Chr(92), \"表\")", "0"},
        {"JPos(Chr(92), \"表ソ\" ++ Chr(92))", "3"},
        {"JPos(\"|\", \"ポ|\")", "2"},
        {"JPos(\"イ\", \"アイ\")", "2"},
        {"Trim(Chr(9) ++ \" a b \" ++ Chr(13) ++ Chr(10))", "a b"},
        {"JTrim(\"　Ａ　 \")", "Ａ"},
        {"Length(JTrim(Chr(9) ++ \" a \"))", "3"},  // only half- and full-width spaces go
        {"LowerCase(\"ABCアャ\")", "abcアャ"},
        {"UpperCase(\"abcアャ\")", "ABCアャ"},
        {"StringOfChar(\"ab\", 3)", "ababab"},
        {"StringOfChar(\"x\", 0)", ""},
        {"StringOfChar(\"x\", -5)", ""},
        {"HanToZen(\"ｶﾞﾊﾟa1 \")", "ガパａ１　"},
        {"HanToZen(\"a\" ++ Chr(13) ++ Chr(10) ++ \"b\")", "ａｂ"},
        {"ZenToHan(\"ガＡ漢１\")", "ｶﾞA1"},
        {"AddDelimiter(\",\", \"a\")", "a,"},
        {"AddDelimiter(\",\", \"\")", ""},
        {"Chr(65) ++ Chr(321) ++ Chr(-191)", "AAA"},
        {"Ord(\"A\")", "65"},
        {"Ord(\"\")", "0"},
        {"Ord(\"表\")", "149"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

// IntToStr pads with zeros after the sign. A negative width is an error, and so is a width too
// long to build. IntToHex shows negatives as 32-bit unsigned and ignores a negative width.
// StrToIntDef falls back to the default on a trailing space or on a value above 2147483647.
TEST_F(StringFunctions, NumbersToTextAndBack) {
    const TEvalCase cases[] = {
        {"IntToStr(-5)", "-5"},
        {"IntToStr(7, 3)", "007"},
        {"IntToStr(-7, 3)", "-007"},
        {"IntToStr(123, 2)", "123"},
        {"IntToStr(0, 0)", "0"},
        {"IntToStr(-2147483647 - 1, 12)", "-002147483648"},
        {"IntToStr(1, -1)", "<error: IntToStr:桁数が不正です>"},
        {"IntToStr(1, 2000000000)", "<error: 文字列が長すぎます>"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToHex(-1, 2)", "FFFFFFFF"},
        {"IntToHex(0, 0)", "0"},
        {"IntToHex(171, -3)", "AB"},
        {"StrToIntDef(\" 12\", 5)", "12"},
        {"StrToIntDef(\"12 \", 5)", "5"},
        {"StrToIntDef(\"$ff\", 0)", "255"},
        {"StrToIntDef(\"2147483648\", 1)", "1"},
        {"StrToFloatDef(\"1.5e2\", 0)", "150"},
        {"StrToFloatDef(\"x\", 2.5)", "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

// CompareStr gives the difference of the first differing bytes: 'B' (66) - 'a' (97) = -31, and
// 0x95 - 0x61 = 52. In these rows CompareText gives only -1, 0 or 1: '_' (95) against 'a' (97) is
// -1, not -2.
TEST_F(StringFunctions, Comparisons) {
    const TEvalCase cases[] = {
        {"CompareStr(\"a\", \"a\")", "0"},
        {"CompareStr(\"a\", \"c\")", "-2"},  // the difference of the bytes that differ
        {"CompareStr(\"ab\", \"a\")", "1"},
        {"CompareStr(\"B\", \"a\")", "-31"},
        {"CompareStr(\"表\", \"a\")", "52"},  // bytes compare unsigned: 95 > 61
        {"CompareText(\"ABC\", \"abc\")", "0"},
        {"CompareText(\"ABC\", \"abd\")", "-1"},
        {"CompareText(\"b\", \"A\")", "1"},
        {"CompareText(\"_\", \"a\")", "-1"},    // letters fold to lower case
        {"CompareText(\"ア\", \"ャ\")", "-1"},  // second bytes never fold
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

// The arguments are text, pattern, replacement, replace all, and ignore case. With replace all
// off, only the first match changes.
TEST_F(StringFunctions, ReplaceNeverStartsInsideACharacter) {
    const TEvalCase cases[] = {
        {"StringReplace(\"aAa\", \"a\", \"b\")", "bAa"},
        {"StringReplace(\"aAa\", \"a\", \"b\", TRUE)", "bAb"},
        {"StringReplace(\"aAa\", \"a\", \"b\", TRUE, TRUE)", "bbb"},
        {"StringReplace(\"aAa\", \"A\", \"xy\", FALSE, TRUE)", "xyAa"},
        {"StringReplace(\"アAア\", \"A\", \"x\", TRUE)", "アxア"},
        {"StringReplace(\"アaア\", \"A\", \"x\", TRUE, TRUE)", "アxア"},
        {"StringReplace(\"表\" ++ Chr(92), Chr(92), \"/\", TRUE)", "表/"},
        {"StringReplace(\"aaa\", \"aa\", \"a\", TRUE)",
         "aa"},  // no match reaches into a replacement
        {"StringReplace(\"abc\", \"\", \"x\", TRUE)", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    // Replacing every byte of 1 MiB with 20 bytes would make 20,971,520 bytes, which fails with
    // the too-long error.
    Declare("s", PT_STR).SetStr(std::string(1 << 20, 'a'));
    EXPECT_EQ(Eval("StringReplace(s, \"a\", \"0123456789abcdefghij\", TRUE)"),
              "<error: 文字列が長すぎます>");
}

// Sjis is used because a half character cannot become UTF-8 text.
TEST_F(StringFunctions, FixStrDropsOnlyAHalfCharacterAtTheEnd) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"FixStr(\"a\" ++ Chr(130))", "a"},
        {"FixStr(\"ア\" ++ Chr(130))", "\x83\x41"},
        {"FixStr(Chr(130))", "\x82"},                  // shorter than 2 bytes
        {"FixStr(Chr(130) ++ Chr(130))", "\x82\x82"},  // the second byte completes the first
        {"FixStr(\"表\")", "\x95\x5C"},
        {"FixStr(\"ｶ\" ++ Chr(130))", "\xB6"},
    };
    // A trailing 0x82 with no second byte is dropped after a, ア or the single-byte ｶ. A string of
    // one byte is kept as it is.
    for (const auto& c : cases)
        EXPECT_EQ(Sjis(c.text), c.expected) << c.text;
}

// Delete ignores a start outside 1 to length. JDelete and Insert clamp their position into range.
TEST_F(StringFunctions, DeleteAndInsertWriteTheirVariable) {
    TParamCollectionItem& s = Declare("s", PT_STR);
    const struct {
        const char* before;
        const char* statement;
        const char* after;
    } cases[] = {
        {"abcdef", "Delete(s, 2, 2)", "adef"},     {"abcdef", "Delete(s, 3)", "ab"},
        {"abcdef", "Delete(s, 0, 2)", "abcdef"},  // outside 1 .. length: nothing
        {"abcdef", "Delete(s, 7, 1)", "abcdef"},   {"表ソポ", "JDelete(s, 2, 1)", "表ポ"},
        {"表ソポ", "JDelete(s, 0, 1)", "ソポ"},  // a position <= 0 counts as 1
        {"表ソポ", "JDelete(s, 2)", "表"},         {"abc", "Insert(\"X\", s, 2)", "aXbc"},
        {"abc", "Insert(\"X\", s, -4)", "Xabc"},   {"abc", "Insert(\"X\", s, 100)", "abcX"},
        {"表ソ", "JInsert(\"X\", s, 2)", "表Xソ"}, {"表ソ", "JInsert(\"X\", s, 9)", "表ソX"},
    };
    for (const auto& c : cases) {
        // The variable holds Shift-JIS bytes, so each starting text is converted before it is
        // stored.
        s.SetStr(Utf8ToCp932(c.before));
        Exec(c.statement);
        EXPECT_EQ(Cp932ToUtf8(s.GetStr()), c.after) << c.statement;
    }
    // Delete writes its first argument and leaves its own result empty.
    Declare("r", PT_STR).SetStr("unchanged");
    // The assignment replaces "unchanged" with Delete's empty result.
    Exec("r = Delete(s, 1, 1)");
    EXPECT_EQ(Var("r").GetStr(), "");
}

}  // namespace
}  // namespace kiso
