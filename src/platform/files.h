#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_file.h"

// Files on disk. Paths here are native: UTF-8, '/' separated.
namespace kiso::platform {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The whole file, or nothing when it does not exist. A file larger than max_bytes, or one that
// cannot be read, raises EReadError naming the file.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes);

// A new version of a file, written beside it and put in its place in one step: the data goes to a
// temporary file in the same folder; Commit flushes it to disk, renames it over the file and
// flushes the folder, so that a crash at any moment leaves the old file or the new one, whole.
// Destroyed without a commit, it removes the temporary file and the old file stays as it was.
class TFileReplacement {
  public:
    // Raises EKisoError naming the file when no temporary file can be made beside it.
    explicit TFileReplacement(std::string path);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The temporary file, empty at first, with the old file's permissions (0644 for a new one);
    // its errors name the file it replaces.
    NativeFile& File() { return *file_; }
    // Raises EKisoError naming the file and the reason; the old file is then untouched.
    void Commit();

  private:
    std::string path_;
    std::string temp_path_;
    std::unique_ptr<NativeFile> file_;
    bool committed_ = false;
};

// Replaces the file in one step through a TFileReplacement, so a crash or a full disk never
// leaves a half-written file behind. Raises EKisoError naming the file on failure; the old file
// is then untouched.
void WriteFileAtomic(const std::string& path, std::string_view data);

// Renames the file to path + suffix, or, when that name is taken, to path + suffix + "-2", "-3"
// and so on: an existing file is never replaced. Returns the new path; raises EKisoError naming
// the file when it cannot be renamed.
std::string MoveAside(const std::string& path, const std::string& suffix);

// Removes what replacements of the file left beside it when the process was killed before they
// were put in place (path + "." and six letters or digits); the count removed.
int RemoveAbandonedReplacements(const std::string& path);

// Whether both paths name the same file (following links); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a native path, ending in '/' ("game.dat" gives "./").
std::string FolderOf(const std::string& path);

// Creates the folder and every missing parent.
void ForceDirectories(const std::string& path);

}  // namespace kiso::platform
