#pragma once

// What the listing commands share: reading and writing their files, and the check that a
// listing builds back to the bytes it was made from.
#include <cstddef>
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

}  // namespace kiso::tool
