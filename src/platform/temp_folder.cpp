/*
 * Makes a private folder on the first file request, via mkdtemp under the parent, and removes it
 * with its contents on destruction.
 */
#include "platform/temp_folder.h"

#include <stdlib.h>

#include <filesystem>

namespace kiso::platform {

PrivateTempFolder::PrivateTempFolder(std::string parent) : parent_(std::move(parent)) {
    if (parent_.empty()) {
        const char* tmpdir = ::getenv("TMPDIR");
        parent_ = tmpdir && *tmpdir ? tmpdir : "/tmp";
    }
    // The name pattern is appended directly to the parent, so the parent must end in '/'.
    if (parent_.back() != '/') parent_ += '/';
}

PrivateTempFolder::~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool PrivateTempFolder::MakeFolder() {
    std::string pattern = parent_ + "kisoplayer-XXXXXX";
    // mkdtemp rewrites the X's in place; on failure path_ stays empty, so a later CreateFile tries
    // again.
    if (!::mkdtemp(pattern.data())) return false;
    path_ = pattern + '/';
    return true;
}

std::unique_ptr<NativeFile> PrivateTempFolder::CreateFile(const std::string& name) {
    if (path_.empty() && !MakeFolder()) return nullptr;
    return NativeFile::CreateExclusive(path_ + name);
}

}  // namespace kiso::platform
