#include "base/jconvert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/errors.h"
#include "base/sjis.h"

namespace kiso {
namespace {

// Byte offset after skipping `chars` characters from byte offset `from`, stopping at the end.
size_t Advance(std::string_view s, size_t from, int64_t chars) {
    size_t i = from;
    for (; chars > 0 && i < s.size(); --chars)
        i += CharLength(s, i);
    return i;
}

// Byte offset of character n (1-based); s.size() when there is no such character.
size_t OffsetOf(std::string_view s, int64_t n) {
    return Advance(s, 0, n - 1);
}

bool IsSpaceAt(std::string_view s, size_t i) {
    return s[i] == ' ' || s.substr(i, 2) == "\x81\x40";
}

}  // namespace

int JLength(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i))
        ++n;
    return n;
}

int JCharPos(std::string_view s, int n) {
    return static_cast<int>(OffsetOf(s, n)) + 1;
}

int JCharCode(std::string_view s, int n) {
    if (n < 1) return 0;
    const size_t i = OffsetOf(s, n);
    if (i >= s.size()) return 0;
    const int first = static_cast<uint8_t>(s[i]);
    return CharLength(s, i) == 2 ? first * 256 + static_cast<uint8_t>(s[i + 1]) : first;
}

bool JIsTrailByte(std::string_view s, int index) {
    if (index < 1 || static_cast<size_t>(index) > s.size()) throw EKisoError("Illegal Index");
    // Every byte that is not a lead-byte value ends a character, so the lead-byte values right
    // before the index pair up from there.
    int leads = 0;
    for (size_t i = index - 1; i > 0 && IsLeadByte(s[i - 1]); --i)
        ++leads;
    return leads % 2 == 1;
}

int JPos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    int n = 1;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i), ++n) {
        if (s.substr(i).starts_with(sub)) return n;
    }
    return 0;
}

std::string JCopy(std::string_view s, int start, int count) {
    if (s.empty()) return {};
    int64_t first = start;
    int64_t last = int64_t{start} + count - 1;
    if (start <= 1) {
        first = 1;
        last = std::max<int64_t>(last, 1);
    }
    if (last < first) return {};
    const size_t from = OffsetOf(s, first);
    return std::string(s.substr(from, Advance(s, from, last - first + 1) - from));
}

std::string JInsert(std::string_view sub, std::string_view s, int index) {
    const size_t at = OffsetOf(s, std::max(index, 1));
    std::string out;
    out.reserve(s.size() + sub.size());
    out.append(s.substr(0, at)).append(sub).append(s.substr(at));
    return out;
}

std::string JDelete(std::string_view s, int index, int count) {
    const size_t from = OffsetOf(s, std::max(index, 1));
    const size_t to = Advance(s, from, count);
    std::string out(s.substr(0, from));
    out.append(s.substr(to));
    return out;
}

std::string JSplitToken(std::string& s, std::string_view delimiters) {
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (delimiters.find(s[i]) != std::string_view::npos) {
            std::string token = s.substr(0, i);
            s.erase(0, i + 1);
            return token;
        }
    }
    return std::exchange(s, {});
}

std::string JTrim(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpaceAt(s, i))
        i += CharLength(s, i);
    const size_t begin = i;
    size_t end = i;
    while (i < s.size()) {
        const bool space = IsSpaceAt(s, i);
        i += CharLength(s, i);
        if (!space) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

std::string UnescapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (s[i] == '\\' && (next == '"' || next == '\\')) {
            out += next;
            i += 2;
        } else if (s[i] == '\\' && next == 'n') {
            out += "\r\n";
            i += 2;
        } else {
            const size_t n = CharLength(s, i);
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {

// Full-width forms of the ASCII punctuation. The quotes become the closing ” and ’, the backquote
// the opening ‘, the backslash ￥ and the tilde ～, as Japanese text writes them.
constexpr std::pair<char, uint16_t> kPunctuation[] = {
    {' ', 0x8140},  {'!', 0x8149},  {'"', 0x8168}, {'#', 0x8194}, {'$', 0x8190}, {'%', 0x8193},
    {'&', 0x8195},  {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A}, {'*', 0x8196}, {'+', 0x817B},
    {',', 0x8143},  {'-', 0x817C},  {'.', 0x8144}, {'/', 0x815E}, {':', 0x8146}, {';', 0x8147},
    {'<', 0x8183},  {'=', 0x8181},  {'>', 0x8184}, {'?', 0x8148}, {'@', 0x8197}, {'[', 0x816D},
    {'\\', 0x818F}, {']', 0x816E},  {'^', 0x814F}, {'_', 0x8151}, {'`', 0x8165}, {'{', 0x816F},
    {'|', 0x8162},  {'}', 0x8170},  {'~', 0x8160},
};

// Full-width forms of the half-width katakana and punctuation 0xA1-0xDF, in byte order.
constexpr uint16_t kKatakana[] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145,  // ｡ ｢ ｣ ､ ･
    0x8392,                                  // ｦ
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348,  // ｧ ｨ ｩ ｪ ｫ
    0x8383, 0x8385, 0x8387, 0x8362,          // ｬ ｭ ｮ ｯ
    0x815B,                                  // ｰ
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349,  // ｱ ｲ ｳ ｴ ｵ
    0x834A, 0x834C, 0x834E, 0x8350, 0x8352,  // ｶ ｷ ｸ ｹ ｺ
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C,  // ｻ ｼ ｽ ｾ ｿ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367,  // ﾀ ﾁ ﾂ ﾃ ﾄ
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D,  // ﾅ ﾆ ﾇ ﾈ ﾉ
    0x836E, 0x8371, 0x8374, 0x8377, 0x837A,  // ﾊ ﾋ ﾌ ﾍ ﾎ
    0x837D, 0x837E, 0x8380, 0x8381, 0x8382,  // ﾏ ﾐ ﾑ ﾒ ﾓ
    0x8384, 0x8386, 0x8388,                  // ﾔ ﾕ ﾖ
    0x8389, 0x838A, 0x838B, 0x838C, 0x838D,  // ﾗ ﾘ ﾙ ﾚ ﾛ
    0x838F, 0x8393,                          // ﾜ ﾝ
    0x814A, 0x814B,                          // ﾞ ﾟ
};
static_assert(std::size(kKatakana) == 0xDF - 0xA1 + 1);

constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;

// ﾊ-ﾎ take both marks; ｶ-ｺ, ｻ-ｿ and ﾀ-ﾄ the voiced one only. ｳ with a voiced mark stays two
// characters. JIS X 0208 places each voiced form right after its base and the semi-voiced form
// after that.
constexpr bool TakesSemiVoicedMark(uint8_t b) {
    return b >= 0xCA && b <= 0xCE;
}
constexpr bool TakesVoicedMark(uint8_t b) {
    return (b >= 0xB6 && b <= 0xC4) || TakesSemiVoicedMark(b);
}

constexpr std::array<uint16_t, 256> kWide = [] {
    std::array<uint16_t, 256> t{};
    for (auto [c, wide] : kPunctuation)
        t[static_cast<uint8_t>(c)] = wide;
    for (int i = 0; i < 10; ++i)
        t['0' + i] = 0x824F + i;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = 0x8260 + i;
        t['a' + i] = 0x8281 + i;
    }
    for (size_t i = 0; i < std::size(kKatakana); ++i)
        t[0xA1 + i] = kKatakana[i];
    return t;
}();

// Half-width form of a full-width code, one or two bytes; length 0 when it has none.
struct Narrow {
    uint8_t length = 0;
    char bytes[2] = {};
};

constexpr uint16_t kWideFirst = 0x8140;  // full-width space
constexpr uint16_t kWideLast = 0x8393;   // ン

constexpr std::array<Narrow, kWideLast - kWideFirst + 1> kNarrow = [] {
    std::array<Narrow, kWideLast - kWideFirst + 1> t{};
    for (int b = 0; b < 256; ++b) {
        if (kWide[b] == 0) continue;
        const int wide = kWide[b] - kWideFirst;
        const char c = static_cast<char>(b);
        t[wide] = {1, {c, 0}};
        if (TakesVoicedMark(b)) t[wide + 1] = {2, {c, static_cast<char>(kVoicedMark)}};
        if (TakesSemiVoicedMark(b)) t[wide + 2] = {2, {c, static_cast<char>(kSemiVoicedMark)}};
    }
    t[0x8167 - kWideFirst] = {1, {'"', 0}};  // “, the opening counterpart of ”
    return t;
}();

void AppendWide(std::string& out, uint16_t code) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

}  // namespace

std::string HanToZen(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size();) {
        if (CharLength(s, i) == 2) {
            out.append(s.substr(i, 2));
            i += 2;
            continue;
        }
        const uint8_t b = static_cast<uint8_t>(s[i++]);
        uint16_t wide = kWide[b];
        if (wide == 0) continue;
        const uint8_t mark = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
        if (mark == kVoicedMark && TakesVoicedMark(b)) {
            wide += 1;
            ++i;
        } else if (mark == kSemiVoicedMark && TakesSemiVoicedMark(b)) {
            wide += 2;
            ++i;
        }
        AppendWide(out, wide);
    }
    return out;
}

std::string ZenToHan(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (CharLength(s, i) == 1) {
            out += s[i++];
            continue;
        }
        const int code = static_cast<uint8_t>(s[i]) * 256 + static_cast<uint8_t>(s[i + 1]);
        i += 2;
        if (code < kWideFirst || code > kWideLast) continue;
        const Narrow& narrow = kNarrow[code - kWideFirst];
        out.append(narrow.bytes, narrow.length);
    }
    return out;
}

namespace {

// The Shift-JIS bytes of the JIS X 0208 row and cell bytes j1, j2 (each 0x21-0x7E in valid text;
// any 7-bit values give two bytes).
void AppendJisAsShiftJis(std::string& out, uint8_t j1, uint8_t j2) {
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = j2 + ((j1 & 1) != 0 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
}

}  // namespace

std::string EucJpToShiftJis(std::string_view s) {
    constexpr uint8_t kSingleShift2 = 0x8E;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto a = static_cast<uint8_t>(s[i]);
        if (a == 0) {
            out += ' ';
        } else if (a <= 0x80 || a == 0xFF) {
            out += static_cast<char>(a);
        } else if (i + 1 < s.size()) {
            const auto b = static_cast<uint8_t>(s[++i]);
            if (a == kSingleShift2)
                out += static_cast<char>(b);
            else
                AppendJisAsShiftJis(out, a & 0x7F, b & 0x7F);
        }
    }
    return out;
}

}  // namespace kiso
