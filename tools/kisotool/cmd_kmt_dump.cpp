// kisotool kmt-dump FILE.kmt: a motion or cinema file as a listing that kmt-build builds back.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "kmt_listing.h"
#include "listing_files.h"
#include "motion/filmmanager.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "kmt-dump", "FILE.kmt",
    "print a motion or cinema file as a listing (UTF-8) that kmt-build builds back", &Run};
KISOTOOL_COMMAND(kCommand);

// The listing is of the newest layout: it builds back to the file itself when the file is of
// that version, and to the file brought up to it otherwise.
int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kCommand, "one motion file expected");
    try {
        const std::string bytes = ReadInputFile(args[0]);
        if (!bytes.starts_with("KisoCinema") && !bytes.starts_with("KisoMotion"))
            return Fail(args[0] + ": not a motion or cinema file");
        TFilmManager film;
        film.LoadStream(bytes, GameFileName(args[0]));
        const std::string listing = FilmListing(film);
        TFilmManager rebuilt;
        ParseFilmListing(listing, rebuilt);
        const std::string expected = film.Version == kNewestFilmVersion ? bytes : film.WriteTo();
        const std::string written = rebuilt.WriteTo();
        if (written != expected) return Fail(MismatchMessage(args[0], expected, written));
        std::fputs(listing.c_str(), stdout);
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
