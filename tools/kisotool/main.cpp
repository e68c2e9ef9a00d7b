/*
 * Entry point of kisotool. Commands add themselves to a table through RegisterCommand, and main
 * runs the one whose name equals the first argument, passing it the remaining arguments. The help
 * text and dispatch both use the list sorted by name. Messages go to stderr with a "kisotool"
 * prefix, and a missing or unknown command returns kExitUsage.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/version.h"
#include "base/cp932.h"
#include "command.h"

namespace kiso::tool {
namespace {

// A function-local static is created on first use, so registrations made while other files'
// statics are initialized still find a constructed table.
std::vector<Command>& Table() {
    static std::vector<Command> table;
    return table;
}

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: kisotool COMMAND [ARGS ...]\n"
        "Works on the data files of games.\n\n",
        out);
    for (const Command& c : Commands()) {
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    }
    std::fputs(
        "\n  --help       show this text and exit\n"
        "  --version    show the version and exit\n",
        out);
}

}  // namespace

bool RegisterCommand(const Command& command) {
    Table().push_back(command);
    return true;
}

std::vector<Command> Commands() {
    // Sorting a copy leaves the table in registration order. Names are compared as strings, not as
    // char pointers, whose comparison would order by address.
    std::vector<Command> sorted = Table();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::string(a.name) < b.name; });
    return sorted;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kisotool: %s\n", message.c_str());
    return kExitFailure;
}

int UsageError(const Command& command, const std::string& problem) {
    std::fprintf(stderr, "kisotool %s: %s\nUsage: kisotool %s %s\n", command.name, problem.c_str(),
                 command.name, command.usage);
    return kExitUsage;
}

}  // namespace kiso::tool

int main(int argc, char** argv) {
    using namespace kiso::tool;
    // With no arguments the usage goes to stderr and the exit code is kExitUsage. Only an explicit
    // --help or -h prints it to stdout and exits 0.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first.empty() || first == "--help" || first == "-h") {
        PrintUsage(first.empty() ? stderr : stdout);
        return first.empty() ? kExitUsage : 0;
    }
    if (first == "--version") {
        std::printf("kisotool %s\n", kiso::kPlayerVersion);
        return 0;
    }
    for (const Command& command : Commands()) {
        if (first != command.name) continue;
        try {
            // argv + 2 skips the program name and the command name, so a command sees only its own
            // arguments.
            return command.run(Args(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            // Engine errors carry Shift-JIS text.
            return Fail(kiso::Cp932ToUtf8(e.what()));
        }
    }
    std::fprintf(stderr, "kisotool: unknown command '%s' (see kisotool --help)\n", first.c_str());
    return kExitUsage;
}
