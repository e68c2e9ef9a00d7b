// kisotool project-dump FILE.kpb: a project file as a listing that project-build builds back.
#include "command.h"
#include "listing_files.h"
#include "script/projectlisting.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "project-dump", "FILE.kpb",
    "print a project file as a listing (UTF-8) that project-build builds back", &Run};
KISOTOOL_COMMAND(kCommand);

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kCommand, "one project file expected");
    return DumpListing(
        args[0],
        [&](const std::string& bytes) {
            TProjectSetting setting;
            // The reader is named after the file's game name, taken from the input path.
            TByteReader in(bytes, GameFileName(args[0]));
            setting.Read(in);
            // Whatever Read left unconsumed, from the reader's position on, is handed to the
            // listing as its tail.
            return ProjectListing(setting, std::string_view(bytes).substr(in.Position()));
        },
        [](const std::string& listing) {
            // The rebuild step mirrors project-build: a fresh setting is filled from the listing,
            // written, and the tail appended, so DumpListing can compare it against the original
            // bytes.
            TProjectSetting check;
            const std::string tail = BuildProjectFromListing(listing, check);
            std::string rebuilt;
            TByteWriter out(rebuilt);
            check.Write(out);
            return rebuilt + tail;
        });
}

}  // namespace
}  // namespace kiso::tool
