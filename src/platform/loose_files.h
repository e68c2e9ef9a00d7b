#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Loose game files on disk. Games name files in Shift-JIS with '\' between components (some
// write '/') and in any case, as Windows allows; on disk here they are named in UTF-8, or in the
// raw Shift-JIS bytes when they were copied byte for byte.
namespace kiso::platform {

// The game name of a file name found on disk: UTF-8 names are converted to Shift-JIS, anything
// else is taken as raw Shift-JIS bytes.
std::string GameNameOf(std::string_view disk_name);
// The UTF-8 disk form of a game name, '\' separators becoming '/'.
std::string DiskNameOf(std::string_view game_name);

// Finds loose files by game name under a folder, case-insensitively. A name spelled exactly as
// on disk costs one system call; other spellings are matched against a listing of each folder on
// the way, kept until that folder changes.
class LooseFiles {
  public:
    // The native path of the regular file `name` under `folder` (a native path ending in '/').
    std::optional<std::string> FindFile(const std::string& folder, std::string_view name);
    // The same for a folder, ending in '/'; the empty name is `folder` itself.
    std::optional<std::string> FindFolder(const std::string& folder, std::string_view name);
    // Game names, relative to `folder`, of every regular file under the subfolder `sub` of it,
    // recursively, in sorted order.
    std::vector<std::string> ListFiles(const std::string& folder, std::string_view sub);

  private:
    struct Listing {
        timespec modified{};
        std::unordered_map<std::string, std::string> by_folded_name;  // folded game name -> disk
    };

    std::optional<std::string> Find(const std::string& folder, std::string_view name,
                                    bool want_folder);
    const Listing* ListingOf(const std::string& folder);

    std::unordered_map<std::string, Listing> listings_;
};

}  // namespace kiso::platform
