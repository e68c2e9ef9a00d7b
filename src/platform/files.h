#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Files on disk. Paths here are native: UTF-8, '/' separated.
namespace kiso::platform {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The whole file, or nothing when it does not exist. A file larger than max_bytes, or one that
// cannot be read, raises EReadError naming the file.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes);

// Replaces the file in one step: the data goes to a temporary file in the same folder, is flushed
// to disk and renamed over the old file, so a crash or a full disk never leaves a half-written
// file behind. Raises EKisoError naming the file on failure; the old file is then untouched.
void WriteFileAtomic(const std::string& path, std::string_view data);

// Whether both paths name the same file (following links); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a native path, ending in '/' ("game.dat" gives "./").
std::string FolderOf(const std::string& path);

// Creates the folder and every missing parent.
void ForceDirectories(const std::string& path);

}  // namespace kiso::platform
