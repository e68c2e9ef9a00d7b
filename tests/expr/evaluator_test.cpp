#include <gtest/gtest.h>

#include <cmath>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "expr/compiler.h"
#include "expr/convert.h"
#include "expr/listing.h"
#include "expr/opcodes.h"
#include "expr/parser.h"
#include "expr_fixture.h"

namespace kiso {
namespace {

using EvaluatorTest = test::ExprFixture;

// The value of a value expression as "kind:text", or "none".
std::string Show(const TCustomParam* value) {
    if (!value) return "none";
    static const char* kinds[] = {"ref", "int", "float", "flag", "str"};
    return std::string(kinds[value->GetKind()]) + ":" + Cp932ToUtf8(value->GetStr());
}

TEST_F(EvaluatorTest, EdgeCases) {
    Declare("s", PT_STR).SetStr("a");
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"1 + 2.5", "int:3"},
        {"2.5 + 1", "float:3.5"},
        {"s ++ 1", "str:a1"},
        {"\"12\" + 3", "str:15"},
        {"\"12\" - 3", "int:9"},
        {"-5", "int:-5"},
        {"-2.5", "int:-2"},           // 0 - 2.5 into an integer temporary
        {"0.5 - -2.5", "float:2.5"},  // the sign's temporary is an integer: 0.5 - (-2)
        {"7 / 2", "int:3"},
        {"-7 / 2", "int:-3"},
        {"-7 % 2", "int:-1"},
        {"7.0 / 2", "float:3.5"},
        {"1 << 33", "int:2"},
        {"-1 >> 28", "int:15"},
        {"2147483647 + 1", "int:-2147483648"},
        {"65536 * 65536", "int:0"},
        {"6 & 3 | 8 ^ 1", "int:11"},
        {"\"abc\" < \"abd\"", "flag:TRUE"},
        {"\"B\" < \"a\"", "flag:TRUE"},
        {"\"1\" == 1", "flag:TRUE"},
        {"1 == \"1.0\"", "flag:FALSE"},
        {"1.0 == \"1.0\"", "flag:TRUE"},
        {"TRUE == 2", "flag:TRUE"},  // 2 read as a flag is 1
        {"2 <> 3", "flag:TRUE"},
        {"1 ++ 2 + 3", "str:15"},
        {"0.1 ++ \"\"", "str:0.1"},
        {"1e20 ++ \"\"", "str:1E20"},
        {"(1 + 2) * 3", "int:9"},
        {"@Pi * 2", "float:6.28318530717959"},
        {"@Result", "none"},  // kind 0: no result
        {"1 / 0", "none"},
        {"(-2147483647 - 1) / -1", "none"},
        {"1.5 / 0", "none"},
        {"-2147483648 % -1", "none"},
        {"nothing + 1", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(Run(c.text).Result()), c.result) << c.text;
}

TEST_F(EvaluatorTest, AssignmentsFollowTheDestinationKind) {
    Declare("i", PT_INT);
    Declare("f", PT_FLOAT);
    Declare("b", PT_BOOL);
    Declare("s", PT_STR);
    Run("i = 2.9");
    Run("f = 7 / 2");
    Run("b = \"TRUE\"");
    Run("s = 1.5 * 2");
    EXPECT_EQ(Var("i").GetInt(), 2);
    EXPECT_EQ(Var("f").GetFloat(), 3);
    EXPECT_EQ(Var("b").GetFlag(), 1);
    EXPECT_EQ(Var("s").GetStr(), "3");
    Run("s = s + 4");  // string destination: integer arithmetic, stored as text
    EXPECT_EQ(Var("s").GetStr(), "7");
    Run("s = \"ソー表ポ\" ++ s");  // second bytes 5C, 5B, 5C, 7C
    EXPECT_EQ(Var("s").GetStr(), Utf8ToCp932("ソー表ポ7"));
    Run("ポイント = 1");
    EXPECT_EQ(Error(), "\"ポイント\" 変数がありません");
    Declare("ポイント", PT_INT);
    Run("ポイント = ポイント + 1");
    EXPECT_EQ(Var("ポイント").GetInt(), 1);
}

TEST_F(EvaluatorTest, ArraysThroughElementReferences) {
    TCustomParam& x = *Declare("x", PT_INT).Value();
    const int32_t sizes[] = {2, 3};
    x.SetDims(sizes);
    Declare("i", PT_INT).SetInt(1);
    Run("x[i, i + 1] = 5");
    EXPECT_EQ(x.GetIntAt(5), 5);
    EXPECT_EQ(x.GetCount(), 6);
    EXPECT_EQ(Show(Run("x[0, 5] * 2").Result()), "int:10");
    Run("x[2, 0] = 1");
    EXPECT_EQ(Error(), "x[2,0]\r\n要素数を超えています");
    Run("x[1] = 1");
    EXPECT_EQ(Error(), "x[1]\r\n添え字が不正です");
    Declare("p", PT_INT);
    Run("p[0] = 4");  // a plain variable takes exactly one subscript: 0
    EXPECT_EQ(Var("p").GetInt(), 4);
    Run("x = 3");  // a plain assignment makes the array plain
    EXPECT_EQ(x.GetCount(), 1);
    EXPECT_EQ(x.GetInt(), 3);

    // @KeyPush is indexed like an array of 258 flags.
    EXPECT_EQ(Show(Run("@KeyPush[13]").Result()), "flag:FALSE");
    EXPECT_EQ(Show(Run("@KeyPush[258]").Result()), "none");
}

TEST_F(EvaluatorTest, AnErrorStopsTheRestAndKeepsWhatRan) {
    Declare("a", PT_INT);
    Declare("b", PT_INT);
    Declare("c", PT_INT);
    TBuildKisoParser builder;
    builder.Compile("a = 1");
    builder.Compile("b = 1 / 0");
    builder.Compile("c = 1");
    std::string bytes;
    TByteWriter out(bytes);
    builder.WriteCompiled(out);
    TKisoParser parser;
    TByteReader in(bytes, "test");
    parser.ReadCompiled(in);
    parser.Execute(params_, funcs_);
    EXPECT_EQ(Var("a").GetInt(), 1);
    EXPECT_EQ(Var("c").GetInt(), 0);
    EXPECT_EQ(Cp932ToUtf8(parser.LastError()), "Division by zero");

    // Nothing of the failed run is left behind: the store has no temporaries and the next
    // run starts clean.
    EXPECT_EQ(params_.Count(), 53);
    Run("a = 2 + 3");
    EXPECT_EQ(Var("a").GetInt(), 5);
    EXPECT_EQ(params_.Count(), 53);
}

// A system function that compiles and runs text while the outer expression is under way must
// not touch the outer expression's temporaries.
TEST_F(EvaluatorTest, NestedEvaluationsKeepTheirOwnTemporaries) {
    funcs_.Register(136, [this](TParamCollectionItem& dest, TSysFuncArgs args) {
        if (EvaluateText(args[0]->GetStr(), params_, funcs_)) dest.SetStr("TRUE");
    });
    Declare("a", PT_STR);
    Declare("x", PT_INT);
    Declare("y", PT_INT);
    Run("a = Calc(\"x=1+1\") ++ Calc(\"y=2*3\")");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("x").GetInt(), 2);
    EXPECT_EQ(Var("y").GetInt(), 6);
    EXPECT_EQ(Var("a").GetStr(), "TRUETRUE");

    // The same parser running inside itself gets a frame of its own too.
    TKisoParser outer;
    CompileExpression("y = x + Calc(\"\") * 0 + 5", outer);
    int depth = 0;
    funcs_.Register(136, [&](TParamCollectionItem&, TSysFuncArgs) {
        if (++depth < 3) outer.Execute(params_, funcs_);
    });
    outer.Execute(params_, funcs_);
    EXPECT_EQ(Cp932ToUtf8(outer.LastError()), "");
    EXPECT_EQ(Var("y").GetInt(), 7);
}

TEST_F(EvaluatorTest, FunctionsWithoutAnImplementationRaise) {
    Run("a = IntToStr(1)");
    EXPECT_EQ(Error(), "IntToStr:この関数はまだ使えません");
    // A result temporary takes the function's result kind.
    funcs_.Register(0, [](TParamCollectionItem& dest, TSysFuncArgs args) {
        dest.SetInt(args[0]->GetInt() * 2);
    });
    EXPECT_EQ(Show(Run("IntToStr(21)").Result()), "str:42");
    EXPECT_EQ(Show(Run("GetProp(\"\", 163)").Result()), "none");
    EXPECT_EQ(Error(), "GetPropの引数が違います");
}

// Hand-made byte forms: what a page may carry that the compiler never writes.
TEST_F(EvaluatorTest, ReadsAndRunsForeignByteForms) {
    auto load = [](const std::string& bytes) {
        auto parser = std::make_unique<TKisoParser>();
        TByteReader in(bytes, "page");
        parser->ReadCompiled(in);
        return parser;
    };
    std::string bytes;
    TByteWriter w(bytes);
    w.WriteInt32(1);
    w.WriteByte(25);  // no such opcode
    w.WriteString("____0");
    w.WriteInt32(1);
    w.WriteByte(9);  // an unknown tag is a variable name
    w.WriteString("@Pi");
    auto bad_op = load(bytes);
    bad_op->Execute(params_, funcs_);
    EXPECT_EQ(Cp932ToUtf8(bad_op->LastError()),
              "不正な式\r\n\r\n代入先:____0演算タイプ:25\r\n3.14159265358979");

    bytes.clear();
    w.WriteInt32(1);
    w.WriteByte(ocFunc);
    w.WriteString("____0");
    w.WriteInt32(0);
    w.WriteByte(200);  // no such function
    auto bad_func = load(bytes);
    bad_func->Execute(params_, funcs_);
    EXPECT_NE(bad_func->LastError(), "");

    bytes.clear();
    w.WriteInt32(1);
    w.WriteByte(ocPlus);  // missing operands
    w.WriteString("____arg");
    w.WriteInt32(0);
    auto short_op = load(bytes);
    short_op->Execute(params_, funcs_);
    EXPECT_NE(short_op->LastError(), "");

    // The run-time writer gives back the compiler's bytes; a copy runs the same.
    TBuildKisoParser builder;
    builder.Compile(Utf8ToCp932("r = \"ソ\" ++ 2.5 ++ TRUE ++ $10 ++ v"));
    std::string compiled;
    TByteWriter cw(compiled);
    builder.WriteCompiled(cw);
    auto parser = load(compiled);
    std::string rewritten;
    TByteWriter rw(rewritten);
    parser->WriteCompiled(rw);
    EXPECT_EQ(rewritten, compiled);
    TKisoParser copy;
    copy.CopyFrom(*parser);
    Declare("r", PT_STR);
    Declare("v", PT_INT).SetInt(7);
    copy.Execute(params_, funcs_);
    EXPECT_EQ(Var("r").GetStr(), Utf8ToCp932("ソ2.5TRUE167"));

    // Truncated bytes and impossible counts raise the read error.
    for (size_t cut = 0; cut < compiled.size(); ++cut) {
        TKisoParser p;
        TByteReader in(std::string_view(compiled).substr(0, cut), "page");
        EXPECT_THROW(p.ReadCompiled(in), EReadError) << cut;
    }
}

TEST_F(EvaluatorTest, EvaluateTextSwallowsCompileErrors) {
    Declare("x", PT_INT);
    EXPECT_FALSE(EvaluateText("   ", params_, funcs_));
    EXPECT_FALSE(EvaluateText("x = (", params_, funcs_));
    EXPECT_TRUE(EvaluateText(" x = 1 / 0 ", params_, funcs_));
    EXPECT_TRUE(EvaluateText("x = 4", params_, funcs_));
    EXPECT_EQ(Var("x").GetInt(), 4);
}

}  // namespace
}  // namespace kiso
