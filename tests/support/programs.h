#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kiso::test {

struct ProgramResult {
    int status;       // the exit status, -1 when the program did not exit normally
    std::string out;  // standard output and standard error together
};

// Runs one of the build's programs (kisotool, kisoplayer) through the shell; `arguments` is shell
// text, so quote paths with Quote().
inline ProgramResult RunProgram(const std::string& program, const std::string& arguments) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    const std::string command =
        std::string(bin ? bin : ".") + "/" + program + " " + arguments + " 2>&1";
    ProgramResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace kiso::test
