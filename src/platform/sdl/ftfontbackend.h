#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fontbackend.h"

namespace kiso::platform {

// A face name games use and the installed family drawn in its place.
struct TFontAlias {
    std::string name;  // UTF-8; compared without regard to the case of ASCII letters
    std::string family;
};

// The faces of Japanese Windows and the Debian fonts that stand in for them. The first row's
// family is the fallback for every face that is not installed.
const std::vector<TFontAlias>& DefaultFontAliases();

// Fonts through fontconfig and FreeType. A face name is looked up in the alias table, then among
// the installed families by exact name (any of a font's localised names, ASCII case ignored;
// never fontconfig's own substitution, which picks fonts without kana), else the fallback is
// used: the first row's family, or failing that the first installed family of the table.
//
// Sizes: a face drawn through the alias table (or as the fallback) has an em of the requested
// size and an ascent in the proportion of its horizontal header, as the Windows faces it stands
// for have; a face the game names itself is sized as Windows sizes a cell height, its em scaled
// by the size over its Windows ascent + descent. Bold and italic are synthesised. Characters of
// the private use area and characters a face lacks are blanks.
//
// Never null; HasFont() is false when not even the fallback can be found.
std::unique_ptr<IFontBackend> OpenFreeTypeFonts(
    std::vector<TFontAlias> aliases = DefaultFontAliases());

}  // namespace kiso::platform
