// kisotool project-build SRC OUT.kpb: a project file from its listing.
#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "listing_files.h"
#include "platform/files.h"
#include "script/projectlisting.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"project-build", "SRC OUT.kpb",
                          "build kiso.kpb from a listing (UTF-8; see docs/page-format.md)", &Run};
KISOTOOL_COMMAND(kCommand);

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kCommand, "a listing and an output file expected");
    try {
        TProjectSetting setting;
        // The listing fills the setting's fields and yields a tail of bytes that are placed after
        // the written setting unchanged.
        const std::string tail = BuildProjectFromListing(ReadInputFile(args[0]), setting);
        std::string bytes;
        TByteWriter out(bytes);
        setting.Write(out);
        // The output is the written setting followed by the tail; when the listing raises, the
        // catch returns before any file is written.
        platform::WriteFileAtomic(args[1], bytes + tail);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(args[0] + ": " + Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
