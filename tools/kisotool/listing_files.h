#pragma once

// What the listing commands share: reading and writing their files, and the check that a
// listing builds back to the bytes it was made from.
#include <cstddef>
#include <functional>
#include <string>

namespace kiso::tool {

// Compiled game files are small; this bounds what a command reads.
inline constexpr size_t kMaxListingInput = size_t{256} << 20;

// The whole file; raises EKisoError naming it when it is missing or unreadable.
std::string ReadInputFile(const std::string& path);
// The file name without its folders, as a game name (Shift-JIS).
std::string GameFileName(const std::string& path);
// "PATH: the listing does not build back to the same bytes (first difference at byte N)".
std::string MismatchMessage(const std::string& path, const std::string& original,
                            const std::string& rebuilt);

// What every dump command does: reads the file at path, turns its bytes into a listing and
// prints it, but only after building the listing back gave the same bytes, so a printed listing
// always builds back. A fault prints its message; returns the exit code.
int DumpListing(const std::string& path,
                const std::function<std::string(const std::string& bytes)>& make_listing,
                const std::function<std::string(const std::string& listing)>& build);

}  // namespace kiso::tool
