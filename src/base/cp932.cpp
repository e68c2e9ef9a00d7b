/*
 * Converts between code page 932 bytes and UTF-8 through the generated tables. Decoding looks a
 * lead/trail pair up in kDoubleToUnicode by lead index and trail offset, or a single byte up in
 * kSingleToUnicode, and writes each code point with AppendUtf8. Encoding reads code points with
 * NextUtf8 and binary-searches them in the table sorted by unicode.
 */
#include "base/cp932.h"

#include <algorithm>
#include <cstdint>

#include "base/cp932_table.h"
#include "base/sjis.h"

namespace kiso {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

int LeadIndex(uint8_t lead) {
    // Packs the two lead-byte ranges into consecutive rows: 0x81 gives 0, 0x9F gives 30 and 0xE0
    // gives 31.
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81);
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed sequences give U+FFFD and advance one
// byte.
char32_t NextUtf8(std::string_view s, size_t& i) {
    const uint8_t b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // This is the number of continuation bytes the lead byte announces. C0, C1 and F5 and above
    // are never valid leads and give 0.
    const int extra = b0 >= 0xC2 && b0 < 0xE0   ? 1
                      : b0 >= 0xE0 && b0 < 0xF0 ? 2
                      : b0 >= 0xF0 && b0 < 0xF5 ? 3
                                                : 0;
    // This check also rejects a sequence cut off by the end of the string.
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return kReplacement;
    }
    // Keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation
    // bytes). For example, C2 A9 gives (0x02 << 6) | 0x29 = 0xA9.
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values beyond U+10FFFF and surrogates.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) {
    std::string out;
    // This is only a capacity hint; the string grows as needed.
    out.reserve(sjis.size() * 3 / 2);
    for (size_t i = 0; i < sjis.size();) {
        const uint8_t b = static_cast<uint8_t>(sjis[i]);
        char32_t cp = kReplacement;
        if (IsLeadByte(b)) {
            if (i + 1 < sjis.size()) {
                const int trail = static_cast<uint8_t>(sjis[i + 1]) - cp932::kTrailFirst;
                if (trail >= 0 && trail < cp932::kTrailCount) {
                    uint16_t u = cp932::kDoubleToUnicode[LeadIndex(b) * cp932::kTrailCount + trail];
                    // A zero entry means the pair has no character, and the lead byte alone then
                    // becomes U+FFFD.
                    if (u != 0) {
                        cp = u;
                        ++i;  // the pair is one character; a bad trail byte is read again on its
                              // own
                    }
                }
            }
        } else {
            uint16_t u = cp932::kSingleToUnicode[b];
            // Zero marks a byte with no character, except byte 0 itself, which stands for U+0000.
            if (u != 0 || b == 0) cp = u;
        }
        ++i;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* begin = cp932::kUnicodeToCp932;
    const auto* end = begin + cp932::kUnicodeToCp932Count;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextUtf8(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto* it = std::lower_bound(
            begin, end, cp,
            [](const cp932::UnicodeToCp932& e, char32_t c) { return e.unicode < c; });
        // Code points missing from the table become '?'. That includes any above U+FFFF, since the
        // table's unicode field is 16 bits.
        if (it == end || it->unicode != cp) {
            out += '?';
        } else if (it->code < 0x100) {
            out += static_cast<char>(it->code);
        } else {
            // Two-byte codes are written lead byte first.
            out += static_cast<char>(it->code >> 8);
            out += static_cast<char>(it->code & 0xFF);
        }
    }
    return out;
}

char32_t Cp932CodeToUnicode(uint16_t code) {
    if (code < 0x100) return cp932::kSingleToUnicode[code];
    const auto lead = static_cast<uint8_t>(code >> 8);
    const int trail = (code & 0xFF) - cp932::kTrailFirst;
    // A code whose high byte is not a lead byte, or whose low byte is outside the trail range,
    // gives 0.
    if (!IsLeadByte(lead) || trail < 0 || trail >= cp932::kTrailCount) return 0;
    return cp932::kDoubleToUnicode[LeadIndex(lead) * cp932::kTrailCount + trail];
}

}  // namespace kiso
