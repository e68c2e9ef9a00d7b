// kisotool page-dump FILE.ksb: a page as a listing that page-build turns back into the same bytes.
#include "command.h"
#include "listing_files.h"
#include "script/pagelisting.h"

namespace kiso::tool {
namespace {

// Rebuild below gives the inverse of the loader, so DumpListing gets both directions of the same
// page format.
int Run(const Args& args);

const Command kCommand = {"page-dump", "FILE.ksb",
                          "print a page as a listing (UTF-8) that page-build builds back", &Run};
KISOTOOL_COMMAND(kCommand);

// Builds the listing back into bytes the way page-build does, under the dumped file's own name, so
// :label targets resolve as they did in the original; DumpListing receives it as the rebuild step.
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
    // The name is taken once from the input path and shared by the loading and the rebuilding
    // lambdas, so both pages carry the same name.
    const std::string name = GameFileName(args[0]);
    return DumpListing(
        args[0],
        [&](const std::string& bytes) {
            TPage page(name);
            TByteReader in(bytes, name);
            page.Load(in);
            // The bytes after what Load consumed, from the reader's position to the end, become
            // the listing's tail; Rebuild appends that tail after the saved page again.
            return PageListing(page, std::string_view(bytes).substr(in.Position()));
        },
        [&](const std::string& listing) { return Rebuild(listing, name); });
}

}  // namespace
}  // namespace kiso::tool
