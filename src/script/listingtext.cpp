/*
 * Converts between Shift-JIS script text and the UTF-8 text of listings, and scans listing lines
 * token by token. On the writing side, QuoteListing, WordOrQuoted and ToHex pick the plainest form
 * that reads back to the same bytes: a bare word, a quoted string with escapes, or \xHH for a byte
 * that does not round-trip through UTF-8. On the reading side, TListingScanner keeps one position
 * in its line. Each Read method skips blanks, consumes its token and advances that position, so
 * the calls must follow the order of the tokens on the line. ReadQuoted undoes the escapes
 * QuoteListing writes, and ClosingBrace skips quoted parts by the same rule so that a '}' inside a
 * string does not end a braced expression.
 */
#include "script/listingtext.h"

#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"

namespace kiso {
namespace {

// An empty conversion counts as a loss, even if converting it back would match.
bool CharSurvives(std::string_view ch) {
    const std::string utf8 = Cp932ToUtf8(ch);
    return !utf8.empty() && Utf8ToCp932(utf8) == ch;
}

// Returns -1 for anything that is not a hex digit; callers check both digits of a pair.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool SurvivesUtf8(std::string_view sjis) {
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = CharLength(sjis, i);
        const auto c = static_cast<uint8_t>(sjis[i]);
        // Double-byte characters and single bytes from 0x80 up must round-trip.
        if ((n == 2 || c >= 0x80) && !CharSurvives(sjis.substr(i, n))) return false;
        // Control characters and DEL also fail. WordOrQuoted therefore quotes text holding them,
        // and QuoteListing escapes them.
        if (n == 1 && (c < 0x20 || c == 0x7F)) return false;
        i += n;
    }
    return true;
}

std::string QuoteListing(std::string_view sjis) {
    std::string out = "\"";
    char hex[8];
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = CharLength(sjis, i);
        const std::string_view ch = sjis.substr(i, n);
        const auto c = static_cast<uint8_t>(sjis[i]);
        i += n;
        // Five ASCII characters get backslash escapes and printable ones go as they are. Other
        // control bytes and 0x7F fall through to the hex loop; for example, byte 0x07 becomes
        // \x07.
        if (n == 1 && c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    continue;
                case '\\':
                    out += "\\\\";
                    continue;
                case '\r':
                    out += "\\r";
                    continue;
                case '\n':
                    out += "\\n";
                    continue;
                case '\t':
                    out += "\\t";
                    continue;
            }
            if (c >= 0x20 && c != 0x7F) {
                out += static_cast<char>(c);
                continue;
            }
        } else if (CharSurvives(ch)) {
            out += Cp932ToUtf8(ch);
            continue;
        }
        // A character that does not round-trip has every one of its bytes escaped, so ReadQuoted
        // rebuilds it byte for byte.
        for (char b : ch) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(b));
            out += hex;
        }
    }
    return out + "\"";
}

std::string WordOrQuoted(std::string_view sjis) {
    // ReadString rejects an empty word, so empty text must be quoted. A leading ':', digit or '-'
    // is quoted as well.
    if (sjis.empty() || sjis.front() == ':' || (sjis.front() >= '0' && sjis.front() <= '9') ||
        sjis.front() == '-' || !SurvivesUtf8(sjis))
        return QuoteListing(sjis);
    // Only single-byte characters are tested, so the second byte of a double-byte character never
    // forces quoting. Because ReadWord stops at '=', a text such as abc=1 gets quoted.
    for (size_t i = 0; i < sjis.size(); i += CharLength(sjis, i)) {
        if (CharLength(sjis, i) == 1 &&
            std::string_view(" \"{}[]=#\\").find(sjis[i]) != std::string_view::npos)
            return QuoteListing(sjis);
    }
    return Cp932ToUtf8(sjis);
}

// Writes two uppercase digits per byte, high nibble first; byte 0x1F becomes "1F". ReadHex reads
// this back.
std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        out += kDigits[static_cast<uint8_t>(b) >> 4];
        out += kDigits[static_cast<uint8_t>(b) & 15];
    }
    return out;
}

// Accepts both CRLF and LF. Traced: "a\r\nb\n" gives {"a","b"}, and "a\n\n" gives {"a",""}.
std::vector<std::string_view> ListingLines(std::string_view listing) {
    std::vector<std::string_view> lines;
    while (!listing.empty()) {
        const size_t eol = listing.find('\n');
        std::string_view line = listing.substr(0, eol);
        listing = eol == std::string_view::npos ? std::string_view() : listing.substr(eol + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

// The search starts after the '{' at open. Braces do not nest: the first unquoted '}' closes.
// Inside quotes, a backslash skips the next character, so \" does not end the string.
size_t ClosingBrace(std::string_view text, size_t open) {
    bool quoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size())
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '}') {
            return i;
        }
    }
    return std::string_view::npos;
}

void TListingScanner::SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

bool TListingScanner::AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
}

char TListingScanner::Peek() {
    SkipBlanks();
    // Returns '\0' at the end of the line.
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

// Blanks before the token are skipped whether or not it matches. On a mismatch, nothing else is
// consumed.
bool TListingScanner::TryConsume(std::string_view token) {
    SkipBlanks();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
}

// Consumes the whole remaining line, so AtEnd is true afterwards.
std::string_view TListingScanner::Rest() {
    SkipBlanks();
    std::string_view rest = text_.substr(pos_);
    while (!rest.empty() && IsBlank(rest.back()))
        rest.remove_suffix(1);
    pos_ = text_.size();
    return rest;
}

void TListingScanner::Fail(std::string_view what) const {
    // The column is pos_ + 1, counted from 1, at the point where reading stopped.
    throw EKisoError(std::string(what) + " at column " + std::to_string(pos_ + 1));
}

std::string TListingScanner::ReadString() {
    if (Peek() == '"') return ReadQuoted();
    const std::string word = ReadWord();
    // A word is empty at the end of the line or at an '='.
    if (word.empty()) Fail("a string expected");
    return Utf8ToCp932(word);
}

std::string TListingScanner::ReadQuoted() {
    std::string out;  // Shift-JIS
    // run marks the start of the current stretch of plain characters. Each stretch is converted
    // whole, so a multi-byte UTF-8 character is never split.
    size_t run = ++pos_;
    auto flush = [&](size_t end) { out += Utf8ToCp932(text_.substr(run, end - run)); };
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '"') {
            flush(pos_);
            ++pos_;
            return out;
        }
        if (c != '\\') {
            ++pos_;
            continue;
        }
        flush(pos_);
        // A backslash as the last character breaks out of the loop and reports an unclosed string.
        if (pos_ + 1 >= text_.size()) break;
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                const int hi = pos_ < text_.size() ? HexValue(text_[pos_]) : -1;
                const int lo = pos_ + 1 < text_.size() ? HexValue(text_[pos_ + 1]) : -1;
                if (hi < 0 || lo < 0) Fail("two hex digits expected after \\x");
                // An \xHH escape adds the raw byte without conversion; "a\x07" yields 'a' and then
                // byte 7.
                out += static_cast<char>(hi * 16 + lo);
                pos_ += 2;
                break;
            }
            default:
                Fail("unknown escape in a string");
        }
        run = pos_;
    }
    // Reached when the line ends before the closing quote.
    Fail("unclosed string");
}

std::string TListingScanner::ReadWord() {
    SkipBlanks();
    const size_t start = pos_;
    // Words stop only at a blank or '=', not at quotes or braces.
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '=')
        ++pos_;
    return std::string(text_.substr(start, pos_ - start));
}

int64_t TListingScanner::ReadInteger() {
    const std::string word = ReadWord();
    const bool negative = word.starts_with('-');
    std::string_view digits = std::string_view(word).substr(negative ? 1 : 0);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Allowing at most 10 digits keeps the value within int64_t; the largest are 9999999999 and
    // 0xFFFFFFFFFF. HexValue accepts letters, but the base check then rejects them in decimal.
    if (digits.empty() || digits.size() > 10) Fail("a number expected");
    int64_t value = 0;
    for (char c : digits) {
        const int d = HexValue(c);
        if (d < 0 || d >= base) Fail("a number expected");
        value = value * base + d;
    }
    // Traced for "-0x1A": negative, base 16, digits "1A" give 26, and the result is -26.
    return negative ? -value : value;
}

std::string TListingScanner::ReadBraced() {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '{') Fail("'{' expected");
    const size_t close = ClosingBrace(text_, pos_);
    if (close == std::string_view::npos) Fail("unclosed '{'");
    std::string content(text_.substr(pos_ + 1, close - pos_ - 1));
    // The content excludes both braces, and reading continues after the '}'.
    pos_ = close + 1;
    return content;
}

std::string TListingScanner::ReadTag() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z')
        ++pos_;
    if (pos_ == start || pos_ >= text_.size() || text_[pos_] != ':') Fail("an operand expected");
    // For "fn:3" this returns "fn" and leaves the position just after the colon.
    return std::string(text_.substr(start, pos_++ - start));
}

std::string TListingScanner::ReadHex() {
    const std::string word = ReadWord();
    // An empty word gives an empty string. Lowercase digits are accepted, though ToHex writes
    // uppercase.
    if (word.size() % 2) Fail("an even number of hex digits expected");
    std::string out;
    for (size_t i = 0; i < word.size(); i += 2) {
        const int hi = HexValue(word[i]), lo = HexValue(word[i + 1]);
        if (hi < 0 || lo < 0) Fail("hex digits expected");
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

}  // namespace kiso
