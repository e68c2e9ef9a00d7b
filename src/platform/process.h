#pragma once

#include <string>

namespace kiso::platform {

// The full path of the running program's own file; empty when the system cannot tell.
std::string ExecutablePath();

}  // namespace kiso::platform
