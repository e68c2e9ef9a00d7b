#pragma once

// Pages as readable listings (UTF-8) and back: one line per command, block depth as
// indentation, expressions as source text. Building a page from the listing of a page gives
// back the page's bytes exactly. The format is described in docs/page-format.md.
#include <string>
#include <string_view>

#include "script/page.h"

namespace kiso {

// The listing of the page; tail holds bytes that followed the page in its file.
std::string PageListing(const TPage& page, std::string_view tail = {});
// Fills an empty page (its name set) from a listing and returns the tail bytes. Raises
// EKisoError "line N: ..." for text that is not a listing.
std::string BuildPageFromListing(std::string_view listing, TPage& page);

}  // namespace kiso
