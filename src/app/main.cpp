#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/headless.h"
#include "app/version.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    const kiso::TParsedCommandLine parsed =
        kiso::ParsePlayerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kisoplayer: %s (see kisoplayer --help)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(kiso::PlayerUsage(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("kisoplayer %s\n", kiso::kPlayerVersion);
        return 0;
    }
    if (parsed.options.headless) {
        return kiso::RunHeadless(parsed.options, kiso::platform::ExecutablePath());
    }
    std::fputs("kisoplayer: this build has no window yet; run games with --headless\n", stderr);
    return 1;
}
