#pragma once

#include <string>
#include <vector>

namespace kiso {

class TVrFileManager;

// Registers where the game's files come from, as the player does at start-up (native paths).
// Without PATHs: the executable's folder is the base folder, and the executable itself is an
// archive when it ends with the "kv" trailer. With PATHs: the first is the base folder (the
// folder of an archive file given first); each PATH's game.dat, and each PATH that is itself a
// file with the "kv" trailer, is registered as an archive, in order. A damaged archive raises
// EReadError naming the file.
void RegisterDataSources(TVrFileManager& files, const std::string& executable_path,
                         const std::vector<std::string>& paths);

}  // namespace kiso
