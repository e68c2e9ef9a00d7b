/*
 * Registers the game's base folder and archives from the command-line paths, or from the
 * executable itself when none are given.
 */
#include "app/datasources.h"

#include "platform/files.h"
#include "platform/loose_files.h"
#include "platform/native_file.h"
#include "vfs/vrmanager.h"

namespace kiso {
namespace {

// True when the file's last two bytes are "kv"; a file that cannot be opened, is under two bytes
// or reads short gives false.
bool EndsWithKv(const std::string& path) {
    const auto file = platform::NativeFile::OpenRead(path);
    if (!file || file->Size() < 2) return false;
    char tail[2];
    return file->ReadAt(tail, 2, file->Size() - 2) == 2 && tail[0] == 'k' && tail[1] == 'v';
}

}  // namespace

void RegisterDataSources(TVrFileManager& files, const std::string& executable_path,
                         const std::vector<std::string>& paths) {
    if (paths.empty()) {
        files.SetBaseFolder(platform::FolderOf(executable_path));
        if (EndsWithKv(executable_path)) files.AddArchive(executable_path);
        return;
    }
    const std::string& first = paths.front();
    // A first path naming an existing file gives that file's folder; anything else, including a
    // path that does not exist, is used as the folder itself.
    files.SetBaseFolder(platform::FileExists(first) ? platform::FolderOf(first) : first);
    platform::LooseFiles loose;
    for (const std::string& path : paths) {
        const std::string folder = path.ends_with('/') ? path : path + '/';
        if (platform::DirectoryExists(path)) {
            if (auto game_dat = loose.FindFile(folder, "game.dat")) files.AddArchive(*game_dat);
        }
        if (platform::FileExists(path) && EndsWithKv(path)) files.AddArchive(path);
    }
}

}  // namespace kiso
