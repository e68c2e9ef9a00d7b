// kisotool page-dump FILE.ksb: a page as a listing that page-build turns back into the same bytes.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "listing_files.h"
#include "script/pagelisting.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"page-dump", "FILE.ksb",
                          "print a page as a listing (UTF-8) that page-build builds back", &Run};
KISOTOOL_COMMAND(kCommand);

std::string Rebuild(const std::string& listing, const std::string& name) {
    TPage page(name);
    const std::string tail = BuildPageFromListing(listing, page);
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    return bytes + tail;
}

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kCommand, "one page file expected");
    try {
        const std::string bytes = ReadInputFile(args[0]);
        const std::string name = GameFileName(args[0]);
        TPage page(name);
        TByteReader in(bytes, name);
        page.Load(in);
        const std::string listing =
            PageListing(page, std::string_view(bytes).substr(in.Position()));
        // Made sure here, so a listing that is printed always builds back.
        const std::string rebuilt = Rebuild(listing, name);
        if (rebuilt != bytes) return Fail(MismatchMessage(args[0], bytes, rebuilt));
        std::fputs(listing.c_str(), stdout);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
