/*
 * Evaluates the numeric and flag functions through the fixture's Eval and compares the text of
 * each result. The table fixes conversions: Int truncates and wraps to 32 bits, Abs, Min and Max
 * give integers even from floats, and floating point faults come back as error text. Not is also
 * called directly through CallFunction with a raw flag byte. Random is checked against its fixed
 * sequence from a fresh generator and for repeating after SetSeed.
 */
#include <gtest/gtest.h>

#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;
using MathFunctions = test::SysFuncFixture;

TEST_F(MathFunctions, Table) {
    const TEvalCase cases[] = {
        {"Not(TRUE)", "FALSE"},
        {"Not(0)", "TRUE"},
        {"Not(\"TRUE\")", "FALSE"},
        {"Not(\"1\")", "TRUE"},  // only the text TRUE is a true flag
        {"Int(-2.7)", "-2"},
        {"Int(3000000000.0)", "-1294967296"},
        {"Int(\"x\")", "0"},
        {"Float(3)", "3"},
        {"Float(\"2.5\")", "2.5"},
        {"Sin(0)", "0"},
        {"Cos(0)", "1"},
        {"Tan(0)", "0"},
        {"ArcSin(1) * 2", "3.14159265358979"},
        {"ArcCos(1)", "0"},
        {"ArcTan(1)", "0.785398163397448"},
        {"ArcTan2(1, 0)", "1.5707963267949"},  // y first: the point (0, 1)
        {"ArcTan2(0, -1)", "3.14159265358979"},
        {"Hypot(3, 4)", "5"},
        {"ArcSin(2)", "<error: Invalid floating point operation>"},
        {"Abs(-5)", "5"},
        {"Abs(-2147483647 - 1)", "-2147483648"},
        {"Abs(2.9)", "2"},
        {"Fabs(0.0 - 2.5)", "2.5"},
        {"Min(3, -2)", "-2"},
        {"Max(3, -2)", "3"},
        {"Min(1.9, 1.2)", "1"},
        {"Fmin(1.5, 2)", "1.5"},
        {"Fmax(1.5, 2)", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(MathFunctions, NotNegatesAnyTrueFlagByte) {
    // A flag keeps the byte it was given; every byte but 0 is true, 2 included.
    TParamCollectionItem& dest = params_.AddVariable(PT_BOOL);
    std::vector<std::unique_ptr<TCustomParam>> args;
    args.push_back(std::make_unique<TParamFlag>());
    args[0]->SetFlag(2);
    funcs_.CallFunction(dest, static_cast<uint8_t>(FindSysFunc("Not")), args);
    EXPECT_EQ(dest.GetFlag(), 0);
}

TEST_F(MathFunctions, RandomFollowsItsSeed) {
    // From seed 0 the seeds run 1, 134775814, 3698175007, 870078620: the high half of seed * n.
    EXPECT_EQ(Eval("Random(100)"), "0");
    EXPECT_EQ(Eval("Random(100)"), "3");
    EXPECT_EQ(Eval("Random(100)"), "86");
    // Ranges of 0 or below give 0.
    EXPECT_EQ(Eval("Random(-1)"), "0");  // an empty range
    EXPECT_EQ(Eval("Random(0)"), "0");

    random_.SetSeed(4242);
    std::string first;
    for (int i = 0; i < 20; ++i)
        first += Eval("Random(6)");
    random_.SetSeed(4242);
    std::string second;
    for (int i = 0; i < 20; ++i)
        second += Eval("Random(6)");
    EXPECT_EQ(first, second);
    // Rules out a generator that returns the same value every time, which would also make the two
    // runs equal.
    EXPECT_NE(first, std::string(20, first[0]));
}

}  // namespace
}  // namespace kiso
