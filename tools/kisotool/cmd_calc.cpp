// kisotool calc [--seed N] [--base DIR] [--var KIND:NAME[=EXPR]]... STATEMENT...: declares global
// variables, runs each statement as a compiled expression, prints the variables as JSON. Every
// system function the engine has is there, answering as in a game that has no components and no
// screen, whose game files are those of DIR (none without it); Random starts from seed N (0).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/cp932.h"
#include "command.h"
#include "expr/varjson.h"
#include "script_vars.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "calc", "[--seed N] [--base DIR] [--var KIND:NAME[=EXPR]]... STATEMENT...",
    "declare global variables (KIND int, float, flag, str), run the statements, print the "
    "variables as JSON; Random starts from seed N (default 0), game files are read from DIR",
    &Run};

// A seed as the generator holds it: 0 .. 4294967295, or a negative number taken modulo 2^32.
std::optional<uint32_t> ParseSeed(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

int Run(const Args& args) {
    std::vector<TVarOption> vars;
    std::vector<std::string> statements;
    uint32_t seed = 0;
    std::string base;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        if (options && args[i] == "--") {
            options = false;
        } else if (options && args[i] == "--var") {
            if (++i == args.size()) return UsageError(kCommand, "--var needs KIND:NAME[=EXPR]");
            const auto var = ParseVarOption(args[i]);
            if (!var) return UsageError(kCommand, "bad --var '" + args[i] + "'");
            vars.push_back(*var);
        } else if (options && args[i] == "--seed") {
            if (++i == args.size()) return UsageError(kCommand, "--seed needs a number");
            const auto value = ParseSeed(args[i]);
            if (!value) return UsageError(kCommand, "bad --seed '" + args[i] + "'");
            seed = *value;
        } else if (options && args[i] == "--base") {
            if (++i == args.size()) return UsageError(kCommand, "--base needs a folder");
            base = args[i];
        } else {
            statements.push_back(Utf8ToCp932(args[i]));
        }
    }
    TToolScript script(base);
    script.random.SetSeed(seed);
    for (const TVarOption& var : vars)
        DeclareVar(var, script.params, script.funcs);
    for (const std::string& statement : statements) {
        TKisoParser parser;
        Evaluate(statement, parser, script.params, script.funcs);
    }
    std::fputs(VariablesJson(script.params).c_str(), stdout);
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
