/*
 * Byte-positioned string helpers for the script functions. Positions are 1-based and are clipped
 * or clamped rather than rejected. CompareFolded and ReplaceText respect double-byte characters:
 * TFoldCursor folds a capital only when it starts a character, and FindAtCharStart steps by
 * CharLength, so matches begin only at character starts.
 */
#include "expr/sysfunc_text.h"

#include <algorithm>
#include <cstdint>

#include "base/sjis.h"
#include "expr/sysfunc_args.h"

namespace kiso {
namespace {

// Walks one text byte by byte, folding single-byte capitals that start a character.
class TFoldCursor {
  public:
    explicit TFoldCursor(std::string_view s) : s_(s) {}

    // Callers must stop after s.size() calls. A byte counts as a trail byte only when the byte
    // before it started a character, passed IsLeadByte and was not the last byte. A trail byte is
    // returned unfolded, so 0x41 after a lead byte stays 0x41.
    uint8_t Next() {
        const auto c = static_cast<uint8_t>(s_[i_++]);
        const bool starts_char = !in_pair_;
        in_pair_ = starts_char && IsLeadByte(c) && i_ < s_.size();
        return starts_char && c >= 'A' && c <= 'Z' ? c + 32 : c;
    }

  private:
    std::string_view s_;
    size_t i_ = 0;
    bool in_pair_ = false;
};

// Byte offset of the first match of pattern in s at a character start, from byte `from` (itself a
// character start); npos when there is none.
size_t FindAtCharStart(std::string_view s, std::string_view pattern, size_t from) {
    // This reads pattern.front(), so the pattern must not be empty; ReplaceText returns before
    // calling it with an empty one.
    const char first = pattern.front();
    for (size_t i = from; i + pattern.size() <= s.size(); i += CharLength(s, i)) {
        if (s[i] == first && s.compare(i, pattern.size(), pattern) == 0) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string CopyBytes(std::string_view s, int index, int count) {
    // An index of 0 or below starts at byte 0, so CopyBytes("abcdef", 0, 3) gives "abc".
    // CopyBytes("abc", 2, 10) gives "bc" because substr clips the count.
    const int64_t from = std::max(index, 1) - int64_t{1};
    if (from >= static_cast<int64_t>(s.size()) || count <= 0) return {};
    return std::string(s.substr(static_cast<size_t>(from), static_cast<size_t>(count)));
}

std::string DeleteBytes(std::string_view s, int index, int count) {
    std::string out(s);
    if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return out;
    out.erase(static_cast<size_t>(index) - 1, static_cast<size_t>(count));
    return out;
}

std::string InsertBytes(std::string_view sub, std::string_view s, int index) {
    // Out-of-range positions are clamped: for s = "abc", index 9 gives at = 3 and appends at the
    // end, and index -5 inserts at the front.
    const size_t at = static_cast<size_t>(std::clamp<int64_t>(index, 1, s.size() + 1)) - 1;
    std::string out;
    out.reserve(s.size() + sub.size());
    out.append(s.substr(0, at)).append(sub).append(s.substr(at));
    return out;
}

int CompareBytes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareFolded(std::string_view a, std::string_view b) {
    TFoldCursor x(a), y(b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t p = x.Next(), q = y.Next();
        if (p != q) return p - q;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string TrimControls(std::string_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && static_cast<uint8_t>(s[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<uint8_t>(s[end - 1]) <= ' ')
        --end;
    return std::string(s.substr(begin, end - begin));
}

std::string ReplaceText(std::string_view s, std::string_view pattern, std::string_view replacement,
                        bool all, bool ignore_case) {
    if (pattern.empty()) return std::string(s);
    // Folding keeps every byte where it is, so offsets found in the folded text hold in s.
    const std::string folded_s = ignore_case ? AnsiUpperCase(s) : std::string();
    const std::string folded_pattern = ignore_case ? AnsiUpperCase(pattern) : std::string();
    const std::string_view search = ignore_case ? std::string_view(folded_s) : s;
    const std::string_view wanted = ignore_case ? std::string_view(folded_pattern) : pattern;
    std::string out;
    out.reserve(s.size());
    size_t done = 0;
    // Matches never overlap, because the search resumes after the replaced bytes: replacing "aa"
    // by "x" in "aaa" with all gives "xa". Text is copied from s, not from the folded copy, so
    // unmatched text keeps its case.
    for (size_t at; (at = FindAtCharStart(search, wanted, done)) != std::string_view::npos;) {
        // The check covers the output so far plus this gap, the replacement and all of s from the
        // match on, before anything is appended.
        CheckStringLength(out.size() + (at - done) + replacement.size() + (s.size() - at));
        out.append(s.substr(done, at - done)).append(replacement);
        done = at + pattern.size();
        if (!all) break;
    }
    out.append(s.substr(done));
    return out;
}

}  // namespace kiso
