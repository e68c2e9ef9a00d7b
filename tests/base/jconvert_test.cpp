/*
 * Checks the Shift-JIS string routines and code conversions against fixtures written as UTF-8 and
 * converted with Utf8ToCp932, so each case reads as text while the routines see the two-byte form.
 * The JString tests fix how lengths, 1-based character positions, searches, copies, edits,
 * splitting, trimming and unescaping step over two-byte characters whose second byte equals an
 * ASCII delimiter. The HanZen tests fix the half-width to full-width mapping in both directions.
 * The EucJp tests compare EucJpToShiftJis with iconv over the whole JIS X 0208 grid and try it on
 * broken input.
 */
#include "base/jconvert.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <climits>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// Fixtures are written as UTF-8 for reading; the routines see Shift-JIS.
std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

// 表 95 5C, ソ 83 5C, 能 94 5C and ポ 83 7C end in the bytes of '\' and '|'.
const std::string kTrails = Sjis("表ソa能ポ|");

TEST(JString, LengthPositionsAndCodesCountCharacters) {
    EXPECT_EQ(JLength(kTrails), 6);
    // Positions are 1-based byte offsets: index 0 answers 1 like index 1, and indices past the six
    // characters answer size()+1, here 11.
    const std::vector<int> pos = {1, 1, 3, 5, 6, 8, 10, 11, 11};  // characters 0..8
    // A code joins lead and trail byte into one number, so 表 95 5C gives 0x955C; indices 0, 7 and
    // 8 name no character and give 0.
    const std::vector<int> code = {0, 0x955C, 0x835C, 'a', 0x945C, 0x837C, '|', 0, 0};
    for (int n = 0; n <= 8; ++n) {
        EXPECT_EQ(JCharPos(kTrails, n), pos[n]) << n;
        EXPECT_EQ(JCharCode(kTrails, n), code[n]) << n;
    }
    EXPECT_EQ(JCharCode(kTrails, -1), 0);

    // A lead byte at the end is one character and is never paired with the byte past the end.
    EXPECT_EQ(JLength("a\x81"), 2);
    // Index 2 is the lone 0x81, so its code is that single byte and is not combined with anything
    // after it.
    EXPECT_EQ(JCharCode("a\x81", 2), 0x81);
    EXPECT_EQ(JCharPos("a\x81", 3), 3);
    // An empty string has no characters, yet JCharPos still answers 1 for the first one, the byte
    // just past the end.
    EXPECT_EQ(JLength(""), 0);
    EXPECT_EQ(JCharPos("", 1), 1);
}

TEST(JString, IsTrailByteFollowsCharacterBoundaries) {
    std::string trails;
    for (int i = 1; i <= static_cast<int>(kTrails.size()); ++i)
        trails += JIsTrailByte(kTrails, i) ? 'T' : '.';
    // Positions 2, 4, 7 and 9 are the second bytes of 表, ソ, 能 and ポ; position 10 is the real '|'
    // after ポ, which starts a character.
    EXPECT_EQ(trails, ".T.T..T.T.");

    // The scan pairs ャ's 83 83 as one character, so byte 3 starts a new character although byte 2
    // holds a lead-byte value.
    EXPECT_FALSE(JIsTrailByte("\x83\x83\\", 3));     // ャ then a real backslash
    // Because the scan starts at the front, 88 9F is read as one character, so the 83 after it
    // leads and the backslash at byte 4 is its trail.
    EXPECT_TRUE(JIsTrailByte("\x88\x9F\x83\\", 4));  // 亜 88 9F ends in a lead-byte value
    EXPECT_FALSE(JIsTrailByte("\x81", 1));

    // Indices below 1 or past the last byte throw EKisoError with this message instead of
    // answering false.
    for (int bad : {0, -1, 11}) {
        try {
            JIsTrailByte(kTrails, bad);
            ADD_FAILURE() << bad;
        } catch (const EKisoError& e) {
            EXPECT_STREQ(e.what(), "Illegal Index");
        }
    }
    EXPECT_THROW(JIsTrailByte("", 1), EKisoError);
}

TEST(JString, PosNeverMatchesFromATrailByte) {
    struct Case {
        std::string sub, s;
        int pos;
    } cases[] = {
        {"\\", Sjis("表ソ\\"), 3},
        {"|", Sjis("ポ"), 0},
        {Sjis("\\ソ"), Sjis("表ソ"), 0},  // the bytes occur from 表's second byte on
        {Sjis("ソ"), Sjis("表ソ"), 2},
        {"A", Sjis("ア"), 0},  // 83 41
        {"", "abc", 0},
        {"ab", "a", 0},
        {"\x81", "a\x81", 2},
        {"\x81\x40", "a\x81", 0},
    };
    // JPos answers a 1-based character index, not a byte offset, and 0 when nothing matches; a
    // match may only begin where a character begins, so 'A' is not found inside ア's 83 41, and an
    // empty needle finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(JPos(c.sub, c.s), c.pos) << Cp932ToUtf8(c.s);
}

TEST(JString, CopyClipsAndAlwaysKeepsTheFirstCharacterFromStartOne) {
    const std::string s = Sjis("表ソa能");
    struct Case {
        int start, count;
        const char* expected;
    } cases[] = {
        {2, 2, "ソa"},
        {2, 1, "ソ"},
        {1, 0, "表"},
        {0, 0, "表"},
        {-5, -3, "表"},
        {0, 2, "表"},
        {2, 0, ""},
        {3, -1, ""},
        {3, 100, "a能"},
        {5, 1, ""},
        {1, INT_MAX, "表ソa能"},
        {INT_MAX, INT_MAX, ""},
        {INT_MIN, INT_MIN, "表"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JCopy(s, c.start, c.count), Sjis(c.expected)) << c.start << ", " << c.count;
    EXPECT_EQ(JCopy("", 1, 1), "");
    // Copying from the lone final lead byte returns just that byte, clipped at the string's end.
    EXPECT_EQ(JCopy("a\x81", 2, 5), "\x81");
}

TEST(JString, InsertAndDeleteClampTheirIndex) {
    const std::string s = Sjis("表ソa能");
    struct Case {
        int index;
        const char* inserted;
    } inserts[] = {
        {2, "表xソa能"}, {0, "x表ソa能"}, {-3, "x表ソa能"}, {5, "表ソa能x"}, {99, "表ソa能x"}};
    // An index of 1 or less inserts in front, and one past the last character or more appends, so
    // 0, -3, 5 and 99 all land at an end.
    for (const auto& c : inserts)
        EXPECT_EQ(JInsert("x", s, c.index), Sjis(c.inserted)) << c.index;
    EXPECT_EQ(JInsert("x", "", 3), "x");

    struct DeleteCase {
        int index, count;
        const char* left;
    } deletes[] = {
        {2, 2, "表能"},    {0, 1, "ソa能"},      {3, 0, "表ソa能"},     {3, -1, "表ソa能"},
        {5, 1, "表ソa能"}, {3, INT_MAX, "表ソ"}, {INT_MIN, 1, "ソa能"},
    };
    // Delete clamps a low index to the first character, as INT_MIN shows; a count of zero or less,
    // or an index past the end, removes nothing.
    for (const auto& c : deletes)
        EXPECT_EQ(JDelete(s, c.index, c.count), Sjis(c.left)) << c.index << ", " << c.count;
    EXPECT_EQ(JDelete("a\x81", 2, 1), "a");
}

TEST(JString, SplitTokenSkipsTrailBytes) {
    struct Case {
        std::string s, delimiters, token, rest;
    } cases[] = {
        {Sjis("表,ソ"), ",", Sjis("表"), Sjis("ソ")},
        {Sjis("表ソポ|x\\y"), "\\|", Sjis("表ソポ"), "x\\y"},
        {"a,,b", ",", "a", ",b"},
        {",a", ",", "", "a"},
        {"abc", ";", "abc", ""},
        {"abc", "", "abc", ""},
        {"", ",", "", ""},
    };
    // Each case is copied because JSplitToken takes the token off the front of its string argument
    // and leaves the text after the first delimiter there; only that one delimiter is consumed, so
    // "a,,b" leaves ",b".
    for (auto c : cases) {
        EXPECT_EQ(JSplitToken(c.s, c.delimiters), c.token) << c.token;
        EXPECT_EQ(c.s, c.rest) << c.token;
    }
}

TEST(JString, TrimRemovesOnlyHalfAndFullWidthSpaces) {
    struct Case {
        std::string s, trimmed;
    } cases[] = {
        {Sjis("　Ａ　 "), Sjis("Ａ")},
        {Sjis(" 　 a b　ソ 　"), Sjis("a b　ソ")},
        {Sjis("　 　"), ""},
        {"\tx\r\n", "\tx\r\n"},
        {"\x82\x81\x40", "\x82\x81\x40"},  // ａ then '@': the 81 40 at the end is no space
        {" \x81", "\x81"},
    };
    // Only 20 and the two-byte 81 40 count as spaces, and only where they start a character; tab,
    // CR and LF stay, and a lone final lead byte is kept once the space before it is trimmed.
    for (const auto& c : cases)
        EXPECT_EQ(JTrim(c.s), c.trimmed) << Cp932ToUtf8(c.s);
}

TEST(JString, UnescapeTextLeavesDoubleByteCharactersAlone) {
    struct Case {
        std::string s, unescaped;
    } cases[] = {
        {R"(say \"hi\")", R"(say "hi")"},
        {R"(a\\n)", R"(a\n)"},
        {R"(a\nb)", "a\r\nb"},
        {R"(\x\)", R"(\x\)"},
        {Sjis("表n能\"ソ\\"), Sjis("表n能\"ソ\\")},
        {Sjis("表\\nソ"), Sjis("表\r\nソ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeText(c.s), c.unescaped) << Cp932ToUtf8(c.s);
}

TEST(HanZen, EveryHalfWidthCharacterRoundTrips) {
    std::string half;
    for (int b = 0x20; b <= 0x7E; ++b)
        half += static_cast<char>(b);
    for (int b = 0xA1; b <= 0xDF; ++b)
        half += static_cast<char>(b);
    const std::string full = Sjis(
        "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
        "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
        "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～"
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
        "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
    // 95 printable ASCII bytes and 63 half-width kana give 158 characters, so the full string must
    // be 316 bytes for the two lists to line up one to one.
    ASSERT_EQ(full.size(), 2 * half.size());
    EXPECT_EQ(HanToZen(half), full);
    EXPECT_EQ(ZenToHan(full), half);
}

TEST(HanZen, HanToZenComposesVoicedKanaAndDropsControls) {
    struct Case {
        std::string half, full;
    } cases[] = {
        {Sjis("ｶﾞｿﾞﾄﾞﾎﾞ"), Sjis("ガゾドボ")},
        {Sjis("ﾊﾟﾎﾟ"), Sjis("パポ")},
        {Sjis("ｳﾞｶﾟﾏﾞﾟ"), Sjis("ウ゛カ゜マ゛゜")},  // no composed form
        {Sjis("ﾞﾊ"), Sjis("゛ハ")},
        {"a\r\nb\t", Sjis("ａｂ")},
        {"\x7F\x80\xA0\xFD\xFE\xFF", ""},
        {Sjis("表ソ\\"), Sjis("表ソ￥")},
        {"a\x81", Sjis("ａ")},
    };
    // ﾞ and ﾟ join the kana before them only where a combined form exists and otherwise become the
    // separate full-width marks; control and unmapped bytes vanish, double-byte characters pass
    // through, the half-width backslash maps to ￥, and a lone final lead byte is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(HanToZen(c.half), c.full) << Cp932ToUtf8(c.full);
}

TEST(HanZen, ZenToHanSplitsVoicedKanaAndDropsWhatHasNoHalfWidthForm) {
    struct Case {
        std::string full, half;
    } cases[] = {
        {Sjis("ガパヴ"), Sjis("ｶﾞﾊﾟ")},   {Sjis("漢字ひらがなＡ"), "A"},
        {Sjis("“ａ”"), "\"a\""},          {Sjis("表ソ能＼ヮヰヱヵヶ"), Sjis("ｿ")},
        {Sjis("a\r\nｶ"), Sjis("a\r\nｶ")}, {Sjis("ａ") + "\x81", "a\x81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZenToHan(c.full), c.half) << Cp932ToUtf8(c.full);
}

// The arithmetic rule gives glibc's CP932 code for every JIS X 0208 character that EUC-JP and
// CP932 both have.
TEST(EucJp, EveryJisCharacterAsIconvHasIt) {
    iconv_t cd = iconv_open("CP932", "EUC-JP");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int same = 0;
    std::vector<std::string> differ;
    for (int a = 0xA1; a <= 0xFE; ++a) {
        for (int b = 0xA1; b <= 0xFE; ++b) {
            char in[2] = {static_cast<char>(a), static_cast<char>(b)};
            char out[8];
            char* in_at = in;
            char* out_at = out;
            size_t in_left = 2, out_left = sizeof out;
            // Resetting the conversion state before each pair keeps a failed pair from affecting
            // the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Pairs that iconv rejects, or turns into anything other than two bytes, fall outside
            // the compared set and are skipped.
            if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) ||
                out_at - out != 2)
                continue;
            if (EucJpToShiftJis(std::string_view(in, 2)) == std::string(out, 2))
                ++same;
            else
                differ.emplace_back(in, 2);
        }
    }
    iconv_close(cd);
    // The lower bound keeps the test from passing when almost nothing was compared, for instance
    // if iconv rejected every pair.
    EXPECT_GT(same, 6800);
    EXPECT_EQ(differ.size(), 0u);
}

TEST(EucJp, ControlBytesKanaAndBrokenEnds) {
    struct Case {
        std::string euc, sjis;
    };
    const Case cases[] = {
        {std::string("a\0b", 3), "a b"},
        {"\x01\x7F\x80\xFF", "\x01\x7F\x80\xFF"},
        {"\x8E\xB1\x8E\xDF", "\xB1\xDF"},    // ｱﾟ
        {"\xB4\xC1\xBB\xFA", Sjis("漢字")},  // rows of both parities
        {"x\xA4", "x"},                      // a first byte with nothing after it
        {"\x8E", ""},
        {"\x8F\xA2\xAF", "\x78\x41"},  // no rule for JIS X 0212: bytes pair up, the last is dropped
    };
    // The cases show a NUL turned into a space, other single bytes kept, an 8E prefix reduced to
    // the half-width kana byte after it, and an unfinished first byte at the end dropped.
    for (const Case& c : cases)
        EXPECT_EQ(EucJpToShiftJis(c.euc), c.sjis) << c.euc;
}

}  // namespace
}  // namespace kiso
