#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/lists.h"

namespace kiso {

// The glyph stream the authoring tools store for a message (Shift-JIS markup lines): parsed with
// the default typing wait, variables left unexpanded, written at the newest version.
std::string CompileMarkup(const TArrayString& lines);

// One line of markup that compiles back to exactly this glyph stream; nothing when no markup
// does (a stream of another tool, or glyphs markup cannot make).
std::optional<std::string> MarkupOfGlyphStream(std::string_view stream);

}  // namespace kiso
