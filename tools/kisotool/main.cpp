#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: kisotool COMMAND [ARGS ...]\n"
    "Works on the data files of games.\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kisotool %s\n", kiso::kPlayerVersion);
        return 0;
    }
    std::fprintf(stderr, "kisotool: unknown command '%s'\n", argv[1]);
    return 2;
}
