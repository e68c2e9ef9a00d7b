/*
 * Names the temporary files that entries are extracted to and keeps the list of those extractions,
 * found by exact game name. The manager names a file with NextId and only then has Add take that
 * id, so the digits in a file name match its entry's id.
 */
#include "vfs/vrlocks.h"

#include <cstdio>

#include "base/paths.h"
#include "platform/loose_files.h"

namespace kiso {

std::string TVrLockData::FileNameFor(int32_t id, std::string_view name) {
    // The extension ends at any separator, so that it can never name another folder.
    const size_t dot = LastDelimiter(name, '.');
    std::string extension;
    if (dot != std::string_view::npos) {
        const std::string_view tail = name.substr(dot);
        if (FindDelimiter(tail, '\\') == std::string_view::npos &&
            tail.find('/') == std::string_view::npos) {
            extension = platform::DiskNameOf(tail);
        }
    }
    char prefix[16];
    // Id 26 gives "~kv0000001A".
    std::snprintf(prefix, sizeof prefix, "~kv%08X", static_cast<uint32_t>(id));
    return prefix + extension;
}

TVrLockData* TVrLockList::Find(std::string_view name) {
    for (TVrLockData& item : items_) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

TVrLockData& TVrLockList::Add(std::string name, std::string path) {
    return items_.emplace_back(TVrLockData{TakeId(), std::move(name), 1, std::move(path)});
}

}  // namespace kiso
