#pragma once

// The readable listing of motion and cinema files that kmt-dump prints and kmt-build reads: a
// line "kmt cinema|motion VERSION", the header fields, then per track a line "track KIND" and
// its fields, one line a field: its name and its values (texts quoted, reals in their shortest
// exact form). Blank lines and lines starting with '#' are skipped.
#include <string>
#include <string_view>

namespace kiso {
class TFilmManager;
}

namespace kiso::tool {

std::string FilmListing(const TFilmManager& film);
// Fills an empty film; raises EKisoError naming the line of a fault.
void ParseFilmListing(std::string_view listing, TFilmManager& film);

}  // namespace kiso::tool
