/*
 * Case folding and comparison step through text one character at a time with CharLength, so only
 * single-byte A-Z changes and second bytes stay as they are. CharCodes uses the same steps to give
 * each character's code.
 */
#include "base/sjis.h"

namespace kiso {
namespace {

template <char From, char To>
std::string FoldRange(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); i += CharLength(out, i)) {
        char& c = out[i];
        if (c >= From && c <= From + 25) c = static_cast<char>(c - From + To);
    }
    return out;
}

char LowerAt(std::string_view s, size_t i) {
    char c = s[i];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::vector<uint16_t> CharCodes(std::string_view text) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        const auto first = static_cast<uint8_t>(text[i]);
        // "A表" gives 0x41 and 0x955C; a lead byte at the end gives its own one-byte code.
        codes.push_back(length == 2
                            ? static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(text[i + 1]))
                            : first);
        i += length;
    }
    return codes;
}

std::string AnsiLowerCase(std::string_view s) {
    return FoldRange<'A', 'a'>(s);
}
std::string AnsiUpperCase(std::string_view s) {
    return FoldRange<'a', 'A'>(s);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        // Only a's boundaries are used: where a has a lead byte, b must match it byte for byte. A
        // single byte of a can never fold equal to a lead byte, so both texts stay in step.
        size_t n = CharLength(a, i);
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (LowerAt(a, i) != LowerAt(b, i)) {
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace kiso
