#include "listing_files.h"

#include <algorithm>
#include <filesystem>

#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"

namespace kiso::tool {

std::string ReadInputFile(const std::string& path) {
    std::optional<std::string> bytes = platform::ReadWholeFile(path, kMaxListingInput);
    if (!bytes) throw EKisoError(Utf8ToCp932(path) + ": no such file");
    return std::move(*bytes);
}

std::string GameFileName(const std::string& path) {
    return Utf8ToCp932(std::filesystem::path(path).filename().string());
}

std::string MismatchMessage(const std::string& path, const std::string& original,
                            const std::string& rebuilt) {
    const auto diff =
        std::mismatch(original.begin(), original.end(), rebuilt.begin(), rebuilt.end());
    return path + ": the listing does not build back to the same bytes (first difference at byte " +
           std::to_string(diff.first - original.begin()) + ")";
}

}  // namespace kiso::tool
