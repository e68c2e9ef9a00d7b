#pragma once

#include <string>

namespace kiso::platform {

// Whether the file lies on an ISO 9660 or UDF file system: a game disc rather than an installed
// copy. False when the system cannot tell.
bool IsOnOpticalDisc(const std::string& path);

}  // namespace kiso::platform
