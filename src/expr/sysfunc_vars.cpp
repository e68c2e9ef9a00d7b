// Variable functions: what the store holds, the target of @Temp, and running text as an expression.
#include <memory>

#include "expr/parser.h"
#include "expr/raise.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"

namespace kiso {
namespace {

// Text run by Calc may call Calc again, itself included (s = "Calc(s)"): past this many nested
// runs the innermost stops with an error instead of exhausting the stack.
constexpr int kMaxCalcDepth = 32;

// Counts the Calc runs under way while one is running.
class TDepthGuard {
  public:
    explicit TDepthGuard(int& depth) : depth_(depth) {
        if (depth_ >= kMaxCalcDepth) Raise("Calc:入れ子が深すぎます");
        ++depth_;
    }
    ~TDepthGuard() { --depth_; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

  private:
    int& depth_;
};

void GetVarType(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(a.Value(0).GetKind());
}

}  // namespace

void RegisterVariableFunctions(TSysFuncMan& funcs, TParamCollection& params) {
    auto calc_depth = std::make_shared<int>(0);
    RegisterFunctions(
        funcs,
        {
            {"VarExists", [&params](TParamCollectionItem& dest,
                                    TCallArgs& a) { dest.SetFlag(params.Find(a.Str(0)) ? 1 : 0); }},
            {"AssignTemp",
             [&params](TParamCollectionItem& dest, TCallArgs& a) {
                 const std::string name = a.Str(0);
                 const TParamCollectionItem* target = name.empty() ? nullptr : params.Find(name);
                 // A system variable as the target could be @Temp itself, or @Result standing for
                 // it: every access would then forward in a circle.
                 if (!target || target->IsSystem()) return dest.SetFlag(0);
                 params.SetTempTarget(name);
                 dest.SetFlag(1);
             }},
            {"GetVarType", GetVarType},
            {"Calc",
             [&params, &funcs, calc_depth](TParamCollectionItem& dest, TCallArgs& a) {
                 TDepthGuard guard(*calc_depth);
                 if (EvaluateText(a.Str(0), params, funcs)) dest.SetStr("TRUE");
             }},
        });
}

}  // namespace kiso
