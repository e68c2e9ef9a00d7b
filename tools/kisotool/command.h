#pragma once

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

// kisotool's subcommands. Each lives in its own cmd_<name>.cpp and adds itself to the table with
// KISOTOOL_COMMAND, so commands never have to touch each other's files.
namespace kiso::tool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;             // the arguments, as in "ARCHIVE DIR"
    const char* summary;           // one line for --help
    int (*run)(const Args& args);  // the arguments after the command name; returns the exit code
};

bool RegisterCommand(const Command& command);
// Sorted by name.
std::vector<Command> Commands();

// Exit codes: 0 success, 1 the work failed, 2 the command line was wrong.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Prints "kisotool: MESSAGE" (UTF-8) on stderr and returns kExitFailure.
int Fail(const std::string& message);
// Prints the command's usage line on stderr and returns kExitUsage.
int UsageError(const Command& command, const std::string& problem);

// A decimal argument that is a number of type T and nothing else.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace kiso::tool

#define KISOTOOL_CONCAT_INNER(a, b) a##b
#define KISOTOOL_CONCAT(a, b) KISOTOOL_CONCAT_INNER(a, b)
#define KISOTOOL_COMMAND(...)                                                            \
    [[maybe_unused]] static const bool KISOTOOL_CONCAT(kisotool_registered_, __LINE__) = \
        ::kiso::tool::RegisterCommand(::kiso::tool::Command{__VA_ARGS__})
