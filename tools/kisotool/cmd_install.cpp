/*
 * Writes an installation record to the single output path, marked installed unless --not-installed
 * is given, with an optional disc id converted to CP932.
 */
#include <cstdio>

#include "base/cp932.h"
#include "base/installset.h"
#include "platform/files.h"

#include "command.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kInstallBuild{
    "install-build", "[--disc-id TEXT] [--not-installed] OUT",
    "write an installation record install.dat (a game needs one beside its data)", &Run};
KISOTOOL_COMMAND(kInstallBuild);

int Run(const Args& args) {
    TKisoInstallSet record;
    record.installed = 1;
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        // --disc-id with nothing after it falls through to the last branch and is reported as an
        // unexpected argument.
        if (args[i] == "--disc-id" && i + 1 < args.size()) {
            record.disc_id = Utf8ToCp932(args[++i]);
        } else if (args[i] == "--not-installed") {
            record.installed = 0;
        } else if (out.empty() && !args[i].starts_with("--")) {
            out = args[i];
        } else {
            return UsageError(kInstallBuild, "unexpected argument '" + args[i] + "'");
        }
    }
    if (out.empty()) return UsageError(kInstallBuild, "expected the output file");
    platform::WriteFileAtomic(out, record.Save());
    return 0;
}

}  // namespace
}  // namespace kiso::tool
