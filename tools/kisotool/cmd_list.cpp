/*
 * Prints one tab-separated line for each archive entry before the end marker: the name converted
 * from CP932 to UTF-8, the size, and a compressed flag.
 */
#include <cinttypes>
#include <cstdio>

#include "archive_args.h"
#include "base/cp932.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kList{"list", "ARCHIVE",
                    "print each entry: name, TAB, bytes stored, TAB, 1 if compressed else 0", &Run};
KISOTOOL_COMMAND(kList);

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kList, "expected one archive");
    TVrFileCollection archive;
    OpenArchiveFile(args[0], archive);
    for (int i = 0; i < EntryCount(archive); ++i) {
        const TVrFile& entry = archive.Entry(i);
        // The flag is the inverse of stored: 1 when stored is false.
        std::printf("%s\t%" PRId64 "\t%d\n", Cp932ToUtf8(entry.Name()).c_str(), entry.size,
                    entry.stored ? 0 : 1);
    }
    return 0;
}

}  // namespace
}  // namespace kiso::tool
