#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/lists.h"

namespace kiso {

// A token of message markup. A literal token is text that holds an escaped '<' or '>': it shows
// as written even when it looks like a tag.
struct TMarkupToken {
    std::string text;
    bool literal = false;

    bool operator==(const TMarkupToken&) const = default;
};

// The tokens of message markup (Shift-JIS lines): text runs, tags from '<' to '>' and comment
// blocks, with escapes resolved, blanks collapsed and line breaks turned into blanks (or into
// <BR> tokens inside PRE).
std::vector<TMarkupToken> SplitMarkup(const TArrayString& lines);

// One token read as a tag: its name in angle brackets (or the whole token for text) and its
// attributes, each "NAME" or "NAME" CR "VALUE".
class TTag {
  public:
    void Parse(std::string_view token);
    // A literal token reads as text.
    void Parse(const TMarkupToken& token);

    // 0 text, 1 a tag nobody knows, 2-28 the tags of the markup.
    int TagCode() const;
    int IndexOfAttr(std::string_view name) const;
    std::string AttrValue(std::string_view name, std::string_view fallback) const;
    // "#RRGGBB" as 0x00BBGGRR; current when the attribute is missing or not such a value.
    int32_t ColorAttr(std::string_view name, int32_t current) const;
    // The ALIGN value among the allowed alignment codes, else fallback.
    uint8_t AlignAttr(std::initializer_list<uint8_t> allowed, uint8_t fallback) const;
    // A decimal attribute value, fallback when it is missing or not a number.
    int32_t IntAttr(std::string_view name, int32_t fallback) const;

    std::string TagText;
    TArrayString Attributes;
    bool Literal = false;
};

}  // namespace kiso
