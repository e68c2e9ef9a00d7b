#pragma once

#include <string>

#include "app/cmdline.h"

namespace kiso {

// Exit statuses of the player.
enum TExitStatus : int {
    kExitOk = 0,
    kExitStartFailed = 1,  // the message was shown and printed
    kExitUsage = 2,
    kExitAlreadyRunning = 3,  // another player runs this game: nothing is shown
    kExitOnDisc = 4,          // started from a game disc: nothing is shown
};

// The player with its window, from the process entry to the end: binds the media library,
// refuses to run from a disc or twice, then shows the settings dialog (/config) or the game.
// Returns the exit status.
int RunPlayer(const TPlayerOptions& options, const std::string& executable_path);

}  // namespace kiso
