#pragma once

// kiso.kpb as a readable listing (UTF-8) and back, one setting a line; building the listing of
// a project file gives back its bytes. The format is described in docs/page-format.md.
#include <string>
#include <string_view>

#include "script/projectsetting.h"

namespace kiso {

// The listing of the setting; tail holds bytes that followed it in its file.
std::string ProjectListing(const TProjectSetting& setting, std::string_view tail = {});
// Reads a listing into setting (fields it leaves out take the defaults a new game wants) and
// returns the tail bytes. Raises EKisoError "line N: ..." for text that is not a listing.
std::string BuildProjectFromListing(std::string_view listing, TProjectSetting& setting);

}  // namespace kiso
