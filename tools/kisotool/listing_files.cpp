/*
 * Shared steps for the listing commands: reading an input file with a size bound, turning a path
 * into a game file name, and the round-trip check. DumpListing reads the bytes, makes a listing,
 * builds it back and compares the result with the original bytes. Only a listing that matches
 * reaches stdout, and any EKisoError along the way becomes a failure exit through Fail.
 */
#include "listing_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "platform/files.h"

namespace kiso::tool {

std::string ReadInputFile(const std::string& path) {
    std::optional<std::string> bytes = platform::ReadWholeFile(path, kMaxListingInput);
    // The path goes into the message in Shift-JIS to match engine error text, which DumpListing
    // and main convert back to UTF-8 before printing.
    if (!bytes) throw EKisoError(Utf8ToCp932(path) + ": no such file");
    return std::move(*bytes);
}

std::string GameFileName(const std::string& path) {
    return Utf8ToCp932(std::filesystem::path(path).filename().string());
}

std::string MismatchMessage(const std::string& path, const std::string& original,
                            const std::string& rebuilt) {
    // The offset is the first unequal index: "abc" against "abd" gives 2. When one string is a
    // prefix of the other, as "ab" against "abc", it is the shorter length, 2.
    const auto diff =
        std::mismatch(original.begin(), original.end(), rebuilt.begin(), rebuilt.end());
    return path + ": the listing does not build back to the same bytes (first difference at byte " +
           std::to_string(diff.first - original.begin()) + ")";
}

int DumpListing(const std::string& path,
                const std::function<std::string(const std::string& bytes)>& make_listing,
                const std::function<std::string(const std::string& listing)>& build) {
    try {
        const std::string bytes = ReadInputFile(path);
        const std::string listing = make_listing(bytes);
        const std::string rebuilt = build(listing);
        // On a mismatch the listing is never printed, so stdout carries nothing for that file.
        if (rebuilt != bytes) return Fail(MismatchMessage(path, bytes, rebuilt));
        std::fputs(listing.c_str(), stdout);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace kiso::tool
