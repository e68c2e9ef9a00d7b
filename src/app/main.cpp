/*
 * Process entry. It parses the arguments after the program name, answers a parse error, --help or
 * --version on the console, and otherwise runs either the headless player or the windowed one with
 * the executable's path.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/headless.h"
#include "app/player.h"
#include "app/version.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    const kiso::TParsedCommandLine parsed =
        kiso::ParsePlayerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // A parse error is checked first, so it wins over --help given on the same line and ends with
    // status 2.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kisoplayer: %s (see kisoplayer --help)\n", parsed.error.c_str());
        return kiso::kExitUsage;
    }
    if (parsed.options.help) {
        std::fputs(kiso::PlayerUsage(), stdout);
        return kiso::kExitOk;
    }
    if (parsed.options.version) {
        std::printf("kisoplayer %s\n", kiso::kPlayerVersion);
        return kiso::kExitOk;
    }
    // Headless mode is checked before the window player, and both get the same executable path.
    if (parsed.options.headless) {
        return kiso::RunHeadless(parsed.options, kiso::platform::ExecutablePath());
    }
    return kiso::RunPlayer(parsed.options, kiso::platform::ExecutablePath());
}
