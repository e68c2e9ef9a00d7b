#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Listing names of the property identifiers: PR_LEFT is "left"; identifiers without a name are
// "pN".
std::string PropertyListingName(int id);
// The identifier of a listing name ("left", "p163"), or -1.
int FindPropertyListingName(std::string_view name);

}  // namespace kiso
