// kisotool calc [--seed N] [--base DIR] [--var KIND:NAME[=EXPR]]... STATEMENT...: declares global
// variables, runs each statement as a compiled expression, prints the variables as JSON. Every
// system function the engine has is there, answering as in a game that has no components and no
// screen, whose game files are those of DIR (none without it); Random starts from seed N (0).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "app/enginefuncs.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "db/dbfuncs.h"
#include "display/baselist.h"
#include "display/compofuncs.h"
#include "display/props.h"
#include "expr/paramhost.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfuncs.h"
#include "expr/varjson.h"
#include "platform/media_roots.h"
#include "vfs/vrmanager.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "calc", "[--seed N] [--base DIR] [--var KIND:NAME[=EXPR]]... STATEMENT...",
    "declare global variables (KIND int, float, flag, str), run the statements, print the "
    "variables as JSON; Random starts from seed N (default 0), game files are read from DIR",
    &Run};

struct TVarOption {
    uint8_t kind;
    std::string name;  // Shift-JIS
    std::optional<std::string> initial;
};

std::optional<uint8_t> KindOf(const std::string& text) {
    if (text == "int") return PT_INT;
    if (text == "float") return PT_FLOAT;
    if (text == "flag") return PT_BOOL;
    if (text == "str") return PT_STR;
    return std::nullopt;
}

std::optional<TVarOption> ParseVar(const std::string& option) {
    const size_t colon = option.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto kind = KindOf(option.substr(0, colon));
    if (!kind) return std::nullopt;
    TVarOption var{*kind, {}, std::nullopt};
    const std::string rest = option.substr(colon + 1);
    const size_t equals = rest.find('=');
    var.name = Utf8ToCp932(rest.substr(0, equals));
    if (equals != std::string::npos) var.initial = Utf8ToCp932(rest.substr(equals + 1));
    return var;
}

// A seed as the generator holds it: 0 .. 4294967295, or a negative number taken modulo 2^32.
std::optional<uint32_t> ParseSeed(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

void ReportError(const std::string& sjis_message) {
    std::fprintf(stderr, "error: %s\n", Cp932ToUtf8(sjis_message).c_str());
}

// Compiles and runs text; false (with the error printed) when it did not compile or stopped.
bool Evaluate(const std::string& text, TKisoParser& parser, TParamCollection& params,
              const TSysFuncMan& funcs) {
    try {
        CompileExpression(text, parser, FindScriptConstant);
    } catch (const EKisoError& e) {
        ReportError(e.what());
        return false;
    }
    parser.Execute(params, funcs);
    if (parser.LastError().empty()) return true;
    ReportError(parser.LastError());
    return false;
}

// As the declaration command: an existing global is reused, a new one created; the initial
// value, when the expression yields one, goes through the setter of the declared kind.
void Declare(const TVarOption& var, TParamCollection& params, const TSysFuncMan& funcs) {
    bool created = false;
    TParamCollectionItem* item;
    try {
        item = &params.Declare(var.name, var.kind, vsGlobal, created);
    } catch (const EKisoError& e) {
        ReportError(e.what());
        return;
    }
    // A status variable keeps its value when it is declared again.
    if (!var.initial || (!created && item->IsStatus())) return;
    TKisoParser parser;
    Evaluate(*var.initial, parser, params, funcs);
    const TCustomParam* result = parser.Result();
    if (!result) return;
    TCustomParam& value = *item->Value();
    switch (var.kind) {
        case PT_INT:
            value.SetInt(result->GetInt());
            break;
        case PT_FLOAT:
            value.SetFloat(result->GetFloat());
            break;
        case PT_BOOL:
            value.SetFlag(result->GetFlag());
            break;
        default:
            value.SetStr(result->GetStr());
            break;
    }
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
            const auto var = ParseVar(args[i]);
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
    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    TScriptRandom random;
    random.SetSeed(seed);
    RegisterValueFunctions(funcs, params, random);
    TKisoBaseList bases;
    RegisterComponentFunctions(funcs, bases);
    TVrFileManager files(std::make_unique<platform::TFixedMediaRoots>());
    files.SetBaseFolder(base);
    const auto ensure_file = [&files](std::string_view name) { return files.VfmExists(name); };
    RegisterEngineFunctions(funcs, files, ensure_file,
                            []() -> const TScreenManager* { return nullptr; });
    TDBManager db;
    RegisterDatabaseFunctions(
        funcs, db, [&files, ensure_file](std::string_view name) -> std::optional<std::string> {
            if (!ensure_file(name)) return std::nullopt;
            return files.ReadFile(name);
        });
    for (const TVarOption& var : vars)
        Declare(var, params, funcs);
    for (const std::string& statement : statements) {
        TKisoParser parser;
        Evaluate(statement, parser, params, funcs);
    }
    std::fputs(VariablesJson(params).c_str(), stdout);
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
