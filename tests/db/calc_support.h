#pragma once

#include <string>
#include <vector>

#include "support/programs.h"

namespace kiso::test {

// What a kisotool calc run gave: its error lines and the results it recorded.
struct TCalcRun {
    std::string errors;    // the "error: ..." lines, each ending in a line break
    std::string recorded;  // the value of r
};

// Runs kisotool calc with the options and the steps in order. A step "? EXPR" appends EXPR's value
// and ";" to the string variable r (declared here); any other step runs as it is.
using TSteps = std::vector<std::string>;

inline TSteps operator+(TSteps a, const TSteps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Steps that record expr on each of the first `records` records of the active table, in order.
inline TSteps Walk(const std::string& expr, int records) {
    TSteps steps = {"DBFindFirst()", "? " + expr};
    for (int i = 1; i < records; ++i)
        steps = steps + TSteps{"DBFindNext()", "? " + expr};
    return steps;
}

inline TCalcRun RunCalc(const std::string& options, const TSteps& steps) {
    std::string args = "calc --var str:r " + options;
    for (const std::string& step : steps) {
        const std::string statement =
            step.rfind("? ", 0) == 0 ? "r = r ++ (" + step.substr(2) + ") ++ \";\"" : step;
        args += " " + Quote(statement);
    }
    const ProgramResult result = RunProgram("kisotool", args);
    TCalcRun run;
    size_t line = 0;
    while (result.out.compare(line, 7, "error: ") == 0) {
        const size_t end = result.out.find('\n', line);
        run.errors += result.out.substr(line, end + 1 - line);
        line = end + 1;
    }
    const std::string key = "\"r\": {\"kind\": \"str\", \"dims\": [], \"value\": \"";
    const size_t start = result.out.find(key);
    if (start == std::string::npos) return {result.out, "<no r>"};
    for (size_t i = start + key.size(); i < result.out.size() && result.out[i] != '"'; ++i) {
        if (result.out[i] != '\\') {
            run.recorded += result.out[i];
            continue;
        }
        const char escaped = result.out[++i];
        run.recorded += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
    }
    return run;
}

}  // namespace kiso::test
