#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "expr/compiler.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

// The compiler on any text: it compiles or raises a script error, and what it writes loads
// and runs. Texts are kept short: compiling is quadratic in the length by design.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    if (size > 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    try {
        TBuildKisoParser builder;
        builder.Compile(text);
        TByteWriter out(bytes);
        builder.WriteCompiled(out);
    } catch (const EReadError&) {
        std::abort();  // the compiler reads no bytes
    } catch (const EKisoError&) {
        return 0;
    }
    TKisoParser parser;
    TByteReader in(bytes, "compiled");
    parser.ReadCompiled(in);
    if (in.Remaining() != 0) std::abort();

    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    bool created;
    params.Declare("a", PT_INT, vsGlobal, created);
    params.Declare("s", PT_STR, vsGlobal, created);
    parser.Execute(params, funcs);
    EvaluateText(text, params, funcs);
    return 0;
}
