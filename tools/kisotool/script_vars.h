#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/rands.h"
#include "db/dbmanager.h"
#include "display/baselist.h"
#include "expr/paramhost.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "vfs/vrmanager.h"

namespace kiso::tool {

// A variable a command line declares: --var KIND:NAME[=EXPR], KIND int, float, flag or str.
struct TVarOption {
    uint8_t kind;
    std::string name;  // Shift-JIS
    std::optional<std::string> initial;
};

std::optional<TVarOption> ParseVarOption(const std::string& option);

// Prints "error: MESSAGE" (Shift-JIS message, printed in UTF-8) on stderr.
void ReportError(const std::string& sjis_message);

// Compiles and runs text; false (with the error printed) when it did not compile or stopped.
bool Evaluate(const std::string& text, TKisoParser& parser, TParamCollection& params,
              const TSysFuncMan& funcs);

// As the declaration command: an existing global is reused, a new one created; the initial
// value, when the expression yields one, goes through the setter of the declared kind.
void DeclareVar(const TVarOption& var, TParamCollection& params, const TSysFuncMan& funcs);

// A variable store with every system function, for commands that run script expressions: they
// answer as in a game with no components and no screen, whose game files are those of the base
// folder (none without one).
struct TToolScript {
    explicit TToolScript(const std::string& base_folder);
    TToolScript(const TToolScript&) = delete;
    TToolScript& operator=(const TToolScript&) = delete;

    TParamHost host;
    TParamCollection params{host};
    TSysFuncMan funcs;
    TScriptRandom random;
    TKisoBaseList bases;
    TVrFileManager files;
    TDBManager db;
};

}  // namespace kiso::tool
