// Shift-JIS routines on arbitrary bytes: nothing may read past the end of its input, and the
// results must keep the relations scripts rely on.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/jconvert.h"
#include "base/sjis.h"

#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                        \
        }                                                                        \
    } while (false)

namespace kiso {
namespace {

// Text in a heap block of exactly its size, so a read one byte past the end is caught (a
// std::string keeps a terminator there, or the bytes inside itself).
class Exact {
  public:
    explicit Exact(std::string_view s) : bytes_(s.begin(), s.end()) {}
    std::string_view View() const { return {bytes_.data(), bytes_.size()}; }

  private:
    std::vector<char> bytes_;
};

int SmallInt(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 15)) {
        case 14:
            return INT_MIN;
        case 15:
            return INT_MAX;
        default:
            return in.ConsumeIntegralInRange(-3, 40);
    }
}

// Whether each byte is the second byte of a double-byte character, by a forward walk.
std::vector<bool> TrailBytes(std::string_view s) {
    std::vector<bool> trail(s.size());
    for (size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (CharLength(s, i) == 2) trail[i + 1] = true;
    return trail;
}

bool EndsInLoneLeadByte(std::string_view s) {
    return !s.empty() && IsLeadByte(s.back()) && !TrailBytes(s).back();
}

void CheckPositions(std::string_view s, FuzzedDataProvider& in) {
    const int length = JLength(s);
    CHECK(length <= static_cast<int>(s.size()));
    CHECK(JCharPos(s, length + 1) == static_cast<int>(s.size()) + 1);
    const int n = SmallInt(in);
    const int pos = JCharPos(s, n);
    CHECK(pos >= 1 && pos <= static_cast<int>(s.size()) + 1);
    CHECK((JCharCode(s, n) != 0) == (n >= 1 && n <= length && s[pos - 1] != '\0'));

    const std::vector<bool> trail = TrailBytes(s);
    const int index = SmallInt(in);
    if (index >= 1 && index <= static_cast<int>(s.size())) {
        CHECK(JIsTrailByte(s, index) == trail[index - 1]);
    } else {
        try {
            JIsTrailByte(s, index);
            CHECK(false);
        } catch (const EKisoError&) {
        }
    }
}

void CheckCopyInsertDelete(std::string_view s, std::string_view sub, FuzzedDataProvider& in) {
    const int start = SmallInt(in);
    const int count = SmallInt(in);
    const std::string copy = JCopy(s, start, count);
    const size_t from = JCharPos(s, std::max(start, 1)) - 1;
    CHECK(s.substr(from, copy.size()) == copy);
    CHECK(from + copy.size() == s.size() || !TrailBytes(s)[from + copy.size()]);
    CHECK(JLength(copy) <= std::max(count, 1));
    CHECK(!(start <= 1 && !s.empty()) || !copy.empty());

    const int index = SmallInt(in);
    const std::string inserted = JInsert(sub, s, index);
    CHECK(inserted.size() == s.size() + sub.size());
    const std::string deleted = JDelete(s, index, count);
    CHECK(deleted.size() <= s.size());
    const size_t cut = JCharPos(s, std::max(index, 1)) - 1;
    CHECK(s.starts_with(deleted.substr(0, cut)) && s.ends_with(deleted.substr(cut)));
    // Inserted whole characters can be taken out again, unless a lone lead byte on either side
    // pairs with the byte after it.
    const int at = std::clamp(index, 1, JLength(s) + 1);
    if (!EndsInLoneLeadByte(sub) && !(at > JLength(s) && EndsInLoneLeadByte(s))) {
        CHECK(JDelete(inserted, at, JLength(sub)) == s);
        CHECK(JCopy(inserted, at, JLength(sub)) == sub || sub.empty());
    }
}

void CheckSearch(std::string_view s, std::string_view sub, std::string_view delimiters) {
    const int found = JPos(sub, s);
    if (found > 0) CHECK(s.substr(JCharPos(s, found) - 1).starts_with(sub));
    if (sub.empty()) CHECK(found == 0);

    std::string rest(s);
    const std::string token = JSplitToken(rest, delimiters);
    if (token.size() == s.size()) {
        CHECK(token == s && rest.empty());
    } else {
        CHECK(token.size() + 1 + rest.size() == s.size());
        CHECK(s.starts_with(token) && s.ends_with(rest));
        CHECK(delimiters.find(s[token.size()]) != std::string_view::npos);
    }
}

void CheckTrimAndEscapes(std::string_view s) {
    const std::string trimmed = JTrim(s);
    CHECK(s.find(trimmed) != std::string_view::npos);
    CHECK(JTrim(trimmed) == trimmed);
    CHECK(!trimmed.starts_with(' ') && !trimmed.starts_with("\x81\x40"));

    const std::string unescaped = UnescapeText(s);
    CHECK(unescaped.size() <= s.size());
    if (s.find('\\') == std::string_view::npos) CHECK(unescaped == s);
}

void CheckHanZen(std::string_view s) {
    const std::string full = HanToZen(s);
    CHECK(full.size() % 2 == 0);
    for (size_t i = 0; i < full.size(); i += 2)
        CHECK(IsLeadByte(full[i]));
    CHECK(ZenToHan(s).size() <= s.size());

    // Text made only of characters with a full-width form comes back unchanged, voiced marks
    // included.
    std::string half;
    for (char c : s) {
        const auto b = static_cast<uint8_t>(c);
        if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) half += c;
    }
    CHECK(ZenToHan(Exact(HanToZen(half)).View()) == half);
}

void CheckCaseAndCodePage(std::string_view s) {
    const std::string lower = AnsiLowerCase(s);
    CHECK(lower.size() == s.size() && JLength(lower) == JLength(s));
    CHECK(SameText(s, lower) && SameText(AnsiUpperCase(s), lower));
    const std::vector<bool> trail = TrailBytes(s);
    for (size_t i = 0; i < s.size(); ++i)
        CHECK(!trail[i] || lower[i] == s[i]);

    // Every character comes back from UTF-8 as itself (as one of its codes); each byte that forms
    // none comes back as '?'.
    const std::string utf8 = Cp932ToUtf8(s);
    std::string expected = utf8;
    for (size_t at; (at = expected.find("\xEF\xBF\xBD")) != std::string::npos;)
        expected.replace(at, 3, "?");
    CHECK(Cp932ToUtf8(Exact(Utf8ToCp932(Exact(utf8).View())).View()) == expected);
}

}  // namespace
}  // namespace kiso

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    FuzzedDataProvider in(data, size);
    const Exact sub(in.ConsumeRandomLengthString(8));
    const Exact delimiters(in.ConsumeRandomLengthString(4));
    const Exact text(in.ConsumeRandomLengthString(size));
    const std::string_view s = text.View();

    CheckPositions(s, in);
    CheckCopyInsertDelete(s, sub.View(), in);
    CheckSearch(s, sub.View(), delimiters.View());
    CheckTrimAndEscapes(s);
    CheckHanZen(s);
    CheckCaseAndCodePage(s);
    CHECK(Utf8ToCp932(s).size() <= s.size());
    return 0;
}
