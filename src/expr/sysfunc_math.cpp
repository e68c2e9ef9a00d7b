// Conversions and mathematics: integers in 32-bit two's complement, floats as Extended.
#include <cmath>

#include "expr/convert.h"
#include "expr/raise.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"

namespace kiso {
namespace {

// A function of finite arguments that has no value there (ArcSin(2), the square root of a
// negative number) stops the expression, as invalid operations of the float unit do, instead of
// handing a NaN on to the script.
Extended Checked(Extended result, std::initializer_list<Extended> args) {
    // A NaN argument passes its NaN through. A NaN made from non-NaN inputs raises: acosl(2)
    // raises, as does sinl of an infinity, while sinl of a NaN returns NaN.
    if (std::isnan(result)) {
        for (Extended x : args)
            if (std::isnan(x)) return result;
        Raise("Invalid floating point operation");
    }
    return result;
}

void SetUnary(TParamCollectionItem& dest, TCallArgs& a, Extended (*f)(Extended)) {
    // Read once, so the same value reaches both f and Checked.
    const Extended x = a.Float(0);
    dest.SetFloat(Checked(f(x), {x}));
}

namespace fn {

void Not(TParamCollectionItem& dest, TCallArgs& a) {
    // Any argument reading true gives 0; false, or an absent argument, gives 1.
    dest.SetFlag(a.Flag(0) ? 0 : 1);
}

void Int(TParamCollectionItem& dest, TCallArgs& a) {
    // Converted with the value model's FloatToInt, not a C++ cast.
    dest.SetInt(FloatToInt(a.Float(0)));
}

void Float(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetFloat(a.Float(0));
}

void Sin(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, sinl);
}
void Cos(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, cosl);
}
void Tan(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, tanl);
}
void ArcSin(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, asinl);
}
void ArcCos(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, acosl);
}
void ArcTan(TParamCollectionItem& dest, TCallArgs& a) {
    SetUnary(dest, a, atanl);
}

void ArcTan2(TParamCollectionItem& dest, TCallArgs& a) {
    const Extended y = a.Float(0), x = a.Float(1);
    dest.SetFloat(Checked(atan2l(y, x), {y, x}));
}

void Hypot(TParamCollectionItem& dest, TCallArgs& a) {
    const Extended x = a.Float(0), y = a.Float(1);
    dest.SetFloat(Checked(hypotl(x, y), {x, y}));
}

void Abs(TParamCollectionItem& dest, TCallArgs& a) {
    // The most negative integer has no positive counterpart and comes back as it is.
    const auto bits = static_cast<uint32_t>(a.Int(0));
    // Negation in unsigned arithmetic avoids signed overflow: -5 is 0xFFFFFFFB, and 0 minus that
    // is 5, while 0x80000000 negates to itself.
    dest.SetInt(static_cast<int32_t>(static_cast<int32_t>(bits) < 0 ? 0u - bits : bits));
}

void Fabs(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetFloat(fabsl(a.Float(0)));
}

void Min(TParamCollectionItem& dest, TCallArgs& a) {
    const int32_t x = a.Int(0), y = a.Int(1);
    // Both arguments are converted to int32 before comparing, so any fractions are lost.
    dest.SetInt(x < y ? x : y);
}

void Max(TParamCollectionItem& dest, TCallArgs& a) {
    const int32_t x = a.Int(0), y = a.Int(1);
    dest.SetInt(x > y ? x : y);
}

void Fmin(TParamCollectionItem& dest, TCallArgs& a) {
    const Extended x = a.Float(0), y = a.Float(1);
    // With a NaN the comparison is false and y is returned, so Fmin(NaN, 1) is 1 but Fmin(1, NaN)
    // is NaN.
    dest.SetFloat(x < y ? x : y);
}

void Fmax(TParamCollectionItem& dest, TCallArgs& a) {
    const Extended x = a.Float(0), y = a.Float(1);
    // Same NaN rule as Fmin: Fmax(NaN, 1) is 1, while Fmax(1, NaN) is NaN.
    dest.SetFloat(x > y ? x : y);
}

}  // namespace fn
}  // namespace

void RegisterMathFunctions(TSysFuncMan& funcs, TScriptRandom& random) {
    RegisterFunctions(funcs, {
                                 {"Not", fn::Not},
                                 {"Int", fn::Int},
                                 {"Float", fn::Float},
                                 {"Sin", fn::Sin},
                                 {"Cos", fn::Cos},
                                 {"Tan", fn::Tan},
                                 {"ArcSin", fn::ArcSin},
                                 {"ArcCos", fn::ArcCos},
                                 {"ArcTan", fn::ArcTan},
                                 {"ArcTan2", fn::ArcTan2},
                                 {"Hypot", fn::Hypot},
                                 {"Abs", fn::Abs},
                                 {"Fabs", fn::Fabs},
                                 {"Min", fn::Min},
                                 {"Max", fn::Max},
                                 {"Fmin", fn::Fmin},
                                 {"Fmax", fn::Fmax},
                             });
    // Registered apart from the list because its body is a lambda holding random by reference; a0
    // goes to Next unchanged.
    RegisterFunction(funcs, "Random", [&random](TParamCollectionItem& dest, TCallArgs& a) {
        dest.SetInt(random.Next(a.Int(0)));
    });
}

}  // namespace kiso
