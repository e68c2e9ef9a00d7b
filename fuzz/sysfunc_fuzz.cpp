// Random calls of the system functions with random arguments: literals of every kind (counts,
// sizes and positions far out of range among them) and variables of every shape, @Temp and a
// reference included. No call may crash, hang or take memory without bound; an error is a
// script error; nothing may be left in the store.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/rands.h"
#include "expr/functable.h"
#include "expr/store.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfuncs.h"
#include "expr/sysvars.h"

namespace kiso {
namespace {

// Literals at and beyond the edges of common ranges. Argument picks from this table half of the
// time and otherwise takes any int32 from the input.
constexpr int32_t kInts[] = {0,       1,         -1,        2,       3,       7,
                             255,     256,       36526,     -693594, 1 << 20, 1 << 24,
                             1 << 25, INT32_MAX, INT32_MIN, 65536,   -5,      100};
// Float literals, including huge magnitudes and a negative zero, picked half of the time;
// otherwise any double the input gives.
constexpr long double kFloats[] = {
    0.0L, 0.5L, -1.25L, 36526.999999999L, 2958465.0L, 1e300L, -1e300L, 3.0L / 86400, 2.0L, -0.0L};
// The seven plain names are the ones the entry point declares, and r refers to t. The names with @
// are looked up as they stand.
constexpr const char* kVariables[] = {"i", "s",     "f",       "b",        "t",  "m",
                                      "r", "@Temp", "@Result", "@KeyPush", "@Pi"};

// Each name is declared once, with global scope, so the created flag is not needed.
void Declare(TParamCollection& params, const char* name, uint8_t kind) {
    bool created;
    params.Declare(name, kind, vsGlobal, created);
}

// One value byte picks among five kinds: int, float, bool, a string of at most 48 bytes, or a
// reference to one of the variables. The caller owns the result.
std::unique_ptr<TCustomParam> Argument(FuzzedDataProvider& in, TParamCollection& params) {
    std::unique_ptr<TCustomParam> value;
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            value = NewParam(PT_INT);
            value->SetInt(in.ConsumeBool() ? in.PickValueInArray(kInts)
                                           : in.ConsumeIntegral<int32_t>());
            break;
        case 1:
            value = NewParam(PT_FLOAT);
            value->SetFloat(in.ConsumeBool() ? in.PickValueInArray(kFloats)
                                             : in.ConsumeFloatingPoint<double>());
            break;
        case 2:
            value = NewParam(PT_BOOL);
            value->SetFlag(in.ConsumeIntegral<uint8_t>());
            break;
        case 3:
            value = NewParam(PT_STR);
            value->SetStr(in.ConsumeRandomLengthString(48));
            break;
        default: {
            auto ref = std::make_unique<TParamVar>();
            ref->SetRefName(in.PickValueInArray(kVariables));
            // Linking ties the reference to the variable in params, so a function that writes
            // through it changes the store itself.
            ref->Link(params);
            value = std::move(ref);
            break;
        }
    }
    return value;
}

}  // namespace
}  // namespace kiso

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    FuzzedDataProvider in(data, size);
    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    TScriptRandom random;
    // The seed comes from the input, so random functions give the same results each time an input
    // is replayed.
    random.SetSeed(in.ConsumeIntegral<uint32_t>());
    RegisterValueFunctions(funcs, params, random);
    Declare(params, "i", PT_INT);
    Declare(params, "s", PT_STR);
    Declare(params, "f", PT_FLOAT);
    Declare(params, "b", PT_BOOL);
    Declare(params, "t", PT_STR);
    Declare(params, "m", PT_INT);
    // t becomes an array of three strings and m a two-by-three int array, so calls meet variables
    // of more than one shape.
    const int32_t three[] = {3};
    params.Find("t")->Value()->SetDims(three);
    const int32_t two_by_three[] = {2, 3};
    params.Find("m")->Value()->SetDims(two_by_three);
    // r holds no value of its own. It names t and is linked like the references that Argument
    // builds.
    TParamCollectionItem& ref = params.AddVariable(PT_NONE);
    ref.SetName("r");
    static_cast<TParamVar*>(ref.Value())->SetRefName("t");
    static_cast<TParamVar*>(ref.Value())->Link(params);
    params.SetTempTarget(in.ConsumeBool() ? "i" : "t");
    // The count is taken after setup. Each call's destination is deleted again, so any other
    // change to the count means a call left something in the store.
    const int count = params.Count();

    // There are at most twelve calls per input, and the loop stops early once the input runs out.
    for (int call = 0; call < 12 && in.remaining_bytes() > 0; ++call) {
        const auto no = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, kSysFuncCount - 1));
        std::vector<std::unique_ptr<TCustomParam>> args;
        const int n = in.ConsumeIntegralInRange(0, 6);
        for (int k = 0; k < n; ++k)
            args.push_back(Argument(in, params));
        const uint8_t kind = SysFuncInfo(no).result_kind;
        // Functions with no result kind still get a destination, an int one.
        TParamCollectionItem& dest = params.AddVariable(kind == PT_NONE ? PT_INT : kind);
        // Script errors are expected and ignored. Any other exception escapes and ends the run as
        // a failure.
        try {
            funcs.CallFunction(dest, no, args);
        } catch (const EKisoError&) {
        }
        params.Delete(dest.Index());
        const TParamCollectionItem* temp = params.Find(params.TempTarget());
        if (temp && temp->IsSystem()) std::abort();  // @Temp may never stand for itself
    }
    if (params.Count() != count) std::abort();
    return 0;
}
