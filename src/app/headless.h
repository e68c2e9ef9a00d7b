#pragma once

#include <string>

#include "app/cmdline.h"

namespace kiso {

// Runs a game without a window, sound or real time, as the options say: ticks back to back with
// a fixed frame delta, scripted input, a fixed date and random seed. Returns the exit code.
int RunHeadless(const TPlayerOptions& options, const std::string& executable_path);

}  // namespace kiso
