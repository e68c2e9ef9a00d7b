/*
 * Writes each named entry of an archive as a file under a destination folder, turning game names
 * into disk names with DiskNameOf. Run walks the entries before the end marker and skips nameless
 * ones with a warning. It hands the rest to ExtractEntry, which checks the name with IsSafe,
 * creates the parent folders and streams the entry's data into a new file. An EKisoError fails
 * only that entry: it is reported, the status takes Fail's result, and the loop goes on to the
 * next entry.
 */
#include <cstdio>
#include <filesystem>

#include "archive_args.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"
#include "platform/loose_files.h"
#include "platform/native_file.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kExtract{"extract", "ARCHIVE DIR",
                       "write every entry under DIR ('\\' becomes '/', names in UTF-8)", &Run};
KISOTOOL_COMMAND(kExtract);

// Entry names come from outside: none may climb out of DIR or name DIR itself.
bool IsSafe(const std::filesystem::path& relative) {
    // Set once any part other than a root, '.' or an empty part is seen, so a name like "./" alone
    // is refused.
    bool named = false;
    for (const auto& part : relative) {
        if (part == "..") return false;
        named = named || (part != "/" && part != "." && !part.empty());
    }
    return named;
}

void ExtractEntry(TVrFileCollection& archive, const TVrFile& entry, const std::string& dir) {
    const std::string relative = platform::DiskNameOf(entry.Name());
    // A trailing '/' names a folder rather than a file, so it is refused as well.
    if (!IsSafe(relative) || relative.back() == '/')
        throw EKisoError(entry.Name() + ": not a file name under the folder");
    const std::filesystem::path target =
        std::filesystem::path(dir) / relative.substr(relative.find_first_not_of('/'));
    platform::ForceDirectories(target.parent_path().string());
    TKsBigFileStream out(platform::NativeFile::Create(target.string()));
    archive.ReadEntryData(entry, out);
}

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kExtract, "expected an archive and a folder");
    TVrFileCollection archive;
    OpenArchiveFile(args[0], archive);
    int status = 0;
    for (int i = 0; i < EntryCount(archive); ++i) {
        // A directory may legally hold a nameless entry; there is no file to make of it.
        if (archive.Entry(i).Name().empty()) {
            std::fprintf(stderr,
                         "kisotool: warning: %s: the entry at index %d has no name; skipped\n",
                         args[0].c_str(), i);
            continue;
        }
        try {
            ExtractEntry(archive, archive.Entry(i), args[1]);
        } catch (const EKisoError& e) {
            status = Fail(Cp932ToUtf8(e.what()));
        }
    }
    return status;
}

}  // namespace
}  // namespace kiso::tool
