/*
 * Support for commands that evaluate script expressions. It parses --var options and declares them
 * as globals, optionally setting each from an initial expression, and prints engine errors on
 * stderr in UTF-8. TToolScript gathers a variable store, random source, component list, file
 * manager and database, and registers every system-function group over them into one table.
 * DeclareVar builds on Evaluate, which compiles the text into a parser and then executes it
 * against the same params and funcs.
 */
#include "script_vars.h"

#include <cstdio>

#include "app/enginefuncs.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "db/dbfuncs.h"
#include "display/compofuncs.h"
#include "display/props.h"
#include "expr/sysfunc_groups.h"
#include "platform/media_roots.h"

namespace kiso::tool {
namespace {

// The command-line word "flag" stands for PT_BOOL; any other word is rejected.
std::optional<uint8_t> KindOf(const std::string& text) {
    if (text == "int") return PT_INT;
    if (text == "float") return PT_FLOAT;
    if (text == "flag") return PT_BOOL;
    if (text == "str") return PT_STR;
    return std::nullopt;
}

}  // namespace

std::optional<TVarOption> ParseVarOption(const std::string& option) {
    // The split is at the first colon and then the first '='. So "int:n=1+2" gives kind int, name
    // "n", initial "1+2", and "str:s=a=b" keeps "a=b" as the expression. Text with no colon or an
    // unknown kind yields nullopt.
    const size_t colon = option.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto kind = KindOf(option.substr(0, colon));
    if (!kind) return std::nullopt;
    TVarOption var{*kind, {}, std::nullopt};
    const std::string rest = option.substr(colon + 1);
    const size_t equals = rest.find('=');
    // When there is no '=', substr(0, npos) takes the whole rest as the name and initial stays
    // empty.
    var.name = Utf8ToCp932(rest.substr(0, equals));
    if (equals != std::string::npos) var.initial = Utf8ToCp932(rest.substr(equals + 1));
    return var;
}

void ReportError(const std::string& sjis_message) {
    std::fprintf(stderr, "error: %s\n", Cp932ToUtf8(sjis_message).c_str());
}

bool Evaluate(const std::string& text, TKisoParser& parser, TParamCollection& params,
              const TSysFuncMan& funcs) {
    try {
        // Compile faults arrive as EKisoError exceptions, while faults during execution are read
        // from LastError afterwards, so both paths report and return false.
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

void DeclareVar(const TVarOption& var, TParamCollection& params, const TSysFuncMan& funcs) {
    bool created = false;
    TParamCollectionItem* item;
    // A declaration that throws is reported and nothing further happens: no initial expression is
    // evaluated.
    try {
        item = &params.Declare(var.name, var.kind, vsGlobal, created);
    } catch (const EKisoError& e) {
        ReportError(e.what());
        return;
    }
    // A status variable keeps its value when it is declared again.
    if (!var.initial || (!created && item->IsStatus())) return;
    TKisoParser parser;
    // The return value of Evaluate is not used here. Whether a value is stored depends only on
    // Result() being non-null.
    Evaluate(*var.initial, parser, params, funcs);
    const TCustomParam* result = parser.Result();
    if (!result) return;
    TCustomParam& value = *item->Value();
    // The result is converted through the getter of the declared kind. For example, an int
    // variable given an expression with a float result receives GetInt() of it. PT_STR, and any
    // other kind, take the string path.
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

// The file manager gets its base folder before the engine and database functions are registered
// over it. The database reader first checks that the file exists and yields nullopt for a missing
// one. The screen getter always yields nullptr.
TToolScript::TToolScript(const std::string& base_folder)
    : files(std::make_unique<platform::TFixedMediaRoots>()) {
    files.SetBaseFolder(base_folder);
    RegisterValueFunctions(funcs, params, random);
    RegisterComponentFunctions(funcs, bases);
    const auto ensure_file = [this](std::string_view name) { return files.VfmExists(name); };
    RegisterEngineFunctions(funcs, files, ensure_file,
                            []() -> const TScreenManager* { return nullptr; });
    RegisterDatabaseFunctions(
        funcs, db, [this, ensure_file](std::string_view name) -> std::optional<std::string> {
            if (!ensure_file(name)) return std::nullopt;
            return files.ReadFile(name);
        });
}

}  // namespace kiso::tool
