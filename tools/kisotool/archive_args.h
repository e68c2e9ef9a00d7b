#pragma once

#include <string>

#include "command.h"
#include "vfs/vrfiles.h"

namespace kiso::tool {

// Opens the archive file (a native path) for list and extract; raises EKisoError when there is
// no such file, EReadError when it is damaged.
void OpenArchiveFile(const std::string& path, TVrFileCollection& archive);

// The entries of an opened archive, without its end marker.
inline int EntryCount(const TVrFileCollection& archive) {
    return archive.Count() - 1;
}

}  // namespace kiso::tool
