#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: kisoplayer [OPTIONS] [PATH ...]\n"
    "Plays a game. PATHs are game folders or archives; the first one is the base folder.\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kisoplayer %s\n", kiso::kPlayerVersion);
            return 0;
        }
    }
    std::fputs("kisoplayer: playing games is not available in this build yet\n", stderr);
    return 1;
}
