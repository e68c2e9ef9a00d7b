/*
 * Parses text into a vector of lines, each keeping its raw text together with its section and, for
 * Key=Value lines, the trimmed key and value. Reads and writes find a key by a linear,
 * case-insensitive scan that stops at the first match, so with duplicate keys only the first is
 * ever seen. A write either rewrites one raw line or inserts one. Text() joins the raw lines
 * again.
 */
#include "base/inifile.h"

#include <charconv>
#include <limits>

#include "base/sjis.h"

namespace kiso {
namespace {

// Strips only spaces and tabs.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool ParseInteger(std::string_view text, int32_t& out) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before the prefix, so "-$10" is -16. from_chars takes no sign for an unsigned
    // type, so a second sign fails.
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole remainder must be digits of the base. A value beyond 64 bits makes from_chars
    // report out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Hexadecimal values may spell a negative number in two's complement (FFFFFFFF is -1).
    const uint64_t limit = base == 16 ? std::numeric_limits<uint32_t>::max()
                                      : uint64_t{std::numeric_limits<int32_t>::max()} + negative;
    // Decimal allows one more when negative, so -2147483648 parses. Hex allows any 32-bit pattern,
    // and a minus sign then negates it: "-$1" gives 0xFFFFFFFF, which is -1.
    if (magnitude > limit) return false;
    const auto bits = static_cast<uint32_t>(magnitude);
    out = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

}  // namespace

TIniFile::TIniFile(std::string_view text) {
    std::string section;
    while (!text.empty()) {
        // A line ends at CR, LF or CR LF, with the pair counting as one break. A final line
        // without a break is kept, and a trailing break adds no empty line.
        size_t eol = text.find_first_of("\r\n");
        std::string_view raw = text.substr(0, eol);
        if (eol == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(eol + (text.substr(eol, 2) == "\r\n" ? 2 : 1));
        }
        Line line{std::string(raw), {}, {}, {}};
        std::string_view body = Trim(raw);
        // The header line itself records the new section, because section is updated before the
        // line is stored. Lines before any header belong to the empty section.
        if (body.starts_with('[') && body.ends_with(']')) {
            section = std::string(Trim(body.substr(1, body.size() - 2)));
        } else if (!body.starts_with(';')) {
            size_t eq = body.find('=');
            // A line needs a non-empty key before '='. The value keeps any later '=' signs.
            // Comments and all other lines keep only their raw text.
            if (eq != std::string_view::npos && !Trim(body.substr(0, eq)).empty()) {
                line.key = std::string(Trim(body.substr(0, eq)));
                line.value = std::string(Trim(body.substr(eq + 1)));
            }
        }
        line.section = section;
        lines_.push_back(std::move(line));
    }
}

size_t TIniFile::Find(std::string_view section, std::string_view key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (!line.key.empty() && SameText(line.section, section) && SameText(line.key, key)) {
            return i;
        }
    }
    return kNotFound;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key) != kNotFound;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    const size_t i = Find(section, key);
    return std::string(i != kNotFound ? std::string_view(lines_[i].value) : fallback);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t fallback) const {
    const size_t i = Find(section, key);
    int32_t value;
    // An existing key whose value is empty or not an integer also gives the fallback.
    return i != kNotFound && ParseInteger(lines_[i].value, value) ? value : fallback;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // The value goes through ReadInteger, so text such as "true" yields the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // An existing line is replaced whole by key=value with no spaces, spelled with the caller's
    // key. Its old spacing is lost, while the stored key keeps its old spelling.
    std::string raw = std::string(key) + "=" + std::string(value);
    if (const size_t i = Find(section, key); i != kNotFound) {
        lines_[i].raw = std::move(raw);
        lines_[i].value = std::string(value);
        return;
    }
    // A new key goes after the last line of its section that is not blank; a new section at the
    // end.
    size_t insert_at = lines_.size();
    bool section_found = false;
    // The insertion point moves past the section's first header, then past each later non-blank
    // line of the section, comments included. Trailing blank lines therefore stay after the new
    // key. Example: "[A]", "x=1", "" gives index 2.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!SameText(lines_[i].section, section)) continue;
        std::string_view body = Trim(lines_[i].raw);
        const bool is_header = body.starts_with('[') && body.ends_with(']');
        if (is_header && !section_found) {
            section_found = true;
            insert_at = i + 1;
        } else if (section_found && !body.empty() && !is_header) {
            insert_at = i + 1;
        }
    }
    std::string section_name(section);
    if (!section_found) {
        // The blank separator is tagged with the previous last line's section, so it still belongs
        // to that section.
        if (!lines_.empty() && !Trim(lines_.back().raw).empty()) {
            lines_.push_back(Line{"", lines_.back().section, {}, {}});
        }
        lines_.push_back(Line{"[" + section_name + "]", section_name, {}, {}});
        // The new key goes right after the freshly appended header.
        insert_at = lines_.size();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                  Line{std::move(raw), section_name, std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    // to_string gives plain decimal, which ParseInteger reads back.
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::Text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        // Every line gets CR LF, the last one included, so text read without a final break gains
        // one. An empty file gives the empty string.
        out += "\r\n";
    }
    return out;
}

}  // namespace kiso
