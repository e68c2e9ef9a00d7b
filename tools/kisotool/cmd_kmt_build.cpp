// kisotool kmt-build SRC OUT.kmt: a listing of kmt-dump as a motion or cinema file of the newest
// version.
#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "kmt_listing.h"
#include "listing_files.h"
#include "motion/filmmanager.h"
#include "platform/files.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"kmt-build", "SRC OUT.kmt",
                          "build a motion or cinema file from a kmt-dump listing", &Run};
KISOTOOL_COMMAND(kCommand);

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kCommand, "a listing and an output file expected");
    try {
        TFilmManager film;
        try {
            ParseFilmListing(ReadInputFile(args[0]), film);
        } catch (const EKisoError& e) {
            return Fail(args[0] + ":" + Cp932ToUtf8(e.what()));
        }
        platform::WriteFileAtomic(args[1], film.WriteTo());
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
