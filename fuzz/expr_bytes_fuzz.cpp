#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "expr/listing.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

// Compiled expressions as pages carry them: any bytes either load or raise EReadError; what
// loads runs against a store with variables of every kind (an array, a reference) and a
// function that runs text while the expression is under way, and must come through unharmed;
// the run-time writer's output reads back to itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    TKisoParser parser;
    try {
        TByteReader in({data, size}, "fuzz");
        parser.ReadCompiled(in);
    } catch (const EReadError&) {
        return 0;
    }
    std::string written;
    TByteWriter out(written);
    parser.WriteCompiled(out);
    TKisoParser reread;
    TByteReader in(written, "rewrite");
    reread.ReadCompiled(in);
    std::string rewritten;
    TByteWriter out2(rewritten);
    reread.WriteCompiled(out2);
    if (rewritten != written) std::abort();
    for (const TOpeData& op : parser.Ops())
        DescribeOperation(op);

    // Every string may grow to the engine's limit; a long chain of them is only a memory test.
    if (parser.Ops().size() > 64) return 0;
    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    funcs.Register(136, [&](TParamCollectionItem& dest, TSysFuncArgs args) {
        if (!args.empty() && EvaluateText(args[0]->GetStr(), params, funcs)) dest.SetStr("TRUE");
    });
    bool created;
    params.Declare("a", PT_INT, vsGlobal, created).SetInt(3);
    params.Declare("f", PT_FLOAT, vsGlobal, created).SetFloat(2.5L);
    params.Declare("s", PT_STR, vsGlobal, created).SetStr("x");
    params.Declare("b", PT_BOOL, vsGlobal, created).SetFlag(1);
    const int32_t sizes[] = {2, 3};
    params.Declare("m", PT_INT, vsGlobal, created).Value()->SetDims(sizes);
    auto& ref = params.AddVariable(PT_NONE);
    ref.SetName("r");
    static_cast<TParamVar*>(ref.Value())->SetRefName("m");
    static_cast<TParamVar*>(ref.Value())->Link(params);
    params.SetTempTarget("r");
    for (int run = 0; run < 2; ++run)
        parser.Execute(params, funcs);
    if (params.Count() != 56) std::abort();  // no temporary may stay behind
    return 0;
}
