#include <gtest/gtest.h>

#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;
using VariableFunctions = test::SysFuncFixture;

TEST_F(VariableFunctions, ExistenceAndKinds) {
    Declare("x", PT_INT).SetInt(4);
    const TEvalCase cases[] = {
        {"VarExists(\"x\")", "TRUE"},  {"VarExists(\"X\")", "TRUE"},
        {"VarExists(\"y\")", "FALSE"}, {"VarExists(\"@Pi\")", "TRUE"},
        {"GetVarType(x)", "1"},        {"GetVarType(\"x\")", "4"},  // the literal's kind, not x's
        {"GetVarType(1.5)", "2"},      {"GetVarType(TRUE)", "3"},
        {"GetVarType(@Temp)", "0"},  // @Temp aimed nowhere
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(VariableFunctions, AssignTempAimsAtOrdinaryVariablesOnly) {
    Declare("x", PT_INT).SetInt(4);
    const TEvalCase refused[] = {
        {"AssignTemp(\"nothing\")", "FALSE"},
        {"AssignTemp(\"\")", "FALSE"},
        {"AssignTemp(\"@Temp\")", "FALSE"},  // it would stand for itself
        {"AssignTemp(\"@Result\")", "FALSE"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    EXPECT_EQ(params_.TempTarget(), "");

    EXPECT_EQ(Eval("AssignTemp(\"x\")"), "TRUE");
    EXPECT_EQ(params_.TempTarget(), "x");
    Exec("@Temp = @Temp + 1");
    EXPECT_EQ(Var("x").GetInt(), 5);
    EXPECT_EQ(Eval("AssignTemp(\"nothing\")"), "FALSE");
    EXPECT_EQ(params_.TempTarget(), "x");
}

TEST_F(VariableFunctions, CalcRunsTextOnce) {
    Declare("x", PT_INT).SetInt(7);
    Declare("y", PT_INT);
    Declare("s", PT_STR);
    const TEvalCase cases[] = {
        {"Calc(\"x = 1 + 1\")", "TRUE"},
        {"Calc(\"x = (\")", ""},  // does not compile: nothing runs
        {"Calc(\"   \")", ""},
        {"Calc(\"x = x / 0\")", "TRUE"},  // errors while it runs are dropped
        {"Calc(\"3\")", "TRUE"},          // its own value is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    EXPECT_EQ(Var("x").GetInt(), 2);

    // Each run has its own temporaries: the inner compiles cannot overwrite the outer's.
    Exec("s = Calc(\"x=1+1\") ++ Calc(\"y=2*3\")");
    EXPECT_EQ(Var("x").GetInt(), 2);
    EXPECT_EQ(Var("y").GetInt(), 6);
    EXPECT_EQ(Var("s").GetStr(), "TRUETRUE");

    // Text that runs itself stops at a fixed depth instead of exhausting the stack.
    Exec("s = \"y = y + 1 + Calc(s)\"");
    Exec("y = 0");
    EXPECT_EQ(Eval("Calc(s)"), "TRUE");
    EXPECT_GT(Var("y").GetInt(), 0);
}

}  // namespace
}  // namespace kiso
