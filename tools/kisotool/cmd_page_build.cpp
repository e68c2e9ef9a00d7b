// kisotool page-build SRC OUT.ksb: a page from its listing.
#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "listing_files.h"
#include "platform/files.h"
#include "script/pagelisting.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"page-build", "SRC OUT.ksb",
                          "build a page from a listing (UTF-8; see docs/page-format.md)", &Run};
KISOTOOL_COMMAND(kCommand);

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kCommand, "a listing and an output file expected");
    try {
        const std::string listing = ReadInputFile(args[0]);
        // The page's own name lets :label targets of jumps and calls to it resolve.
        TPage page(GameFileName(args[1]));
        const std::string tail = BuildPageFromListing(listing, page);
        std::string bytes;
        TByteWriter out(bytes);
        page.Save(out);
        platform::WriteFileAtomic(args[1], bytes + tail);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(args[0] + ": " + Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
