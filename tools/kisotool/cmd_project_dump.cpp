// kisotool project-dump FILE.kpb: a project file as a listing that project-build builds back.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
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
    try {
        const std::string bytes = ReadInputFile(args[0]);
        TProjectSetting setting;
        TByteReader in(bytes, GameFileName(args[0]));
        setting.Read(in);
        const std::string listing =
            ProjectListing(setting, std::string_view(bytes).substr(in.Position()));
        TProjectSetting check;
        const std::string tail = BuildProjectFromListing(listing, check);
        std::string rebuilt;
        TByteWriter out(rebuilt);
        check.Write(out);
        rebuilt += tail;
        if (rebuilt != bytes) return Fail(MismatchMessage(args[0], bytes, rebuilt));
        std::fputs(listing.c_str(), stdout);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
