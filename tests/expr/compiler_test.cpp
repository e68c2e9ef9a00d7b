#include "expr/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/extfloat.h"
#include "expr/opcodes.h"

namespace kiso {
namespace {

// The operations as "DEST=OP(A,B); ..." in UTF-8.
std::string Listing(const std::string& utf8_text) {
    TBuildKisoParser parser;
    parser.Compile(Utf8ToCp932(utf8_text));
    std::string out;
    for (const TBuildOpeData& op : parser.Ops()) {
        if (!out.empty()) out += "; ";
        out += Cp932ToUtf8(op.Dest) + "=" + std::string(OpCodeName(op.Op)) + "(";
        for (size_t i = 0; i < op.Operands.size(); ++i) {
            if (i) out += ",";
            out += Cp932ToUtf8(op.Operands[i]);
        }
        out += ")";
    }
    return out;
}

std::string CompileError(const std::string& utf8_text) {
    try {
        TBuildKisoParser parser;
        parser.Compile(Utf8ToCp932(utf8_text));
        std::string bytes;
        TByteWriter out(bytes);
        parser.WriteCompiled(out);
    } catch (const EKisoError& e) {
        return Cp932ToUtf8(e.what());
    }
    return "(compiled)";
}

TEST(Compiler, WorkedExamples) {
    const struct {
        const char* text;
        const char* ops;
    } cases[] = {
        {"a = b + c * 2", "____0=ocMul(c,2); ____1=ocPlus(b,____0); a=ocTo(____1)"},
        {"(a + b)", "____1=ocPlus(a,b); ____arg=ocTo(____1)"},
        {"x[i + 1] = 5", "____2=ocPlus(i,1); ____d_0=ocDimTo(x,____2); ____d_0=ocTo(5)"},
        {"-5", "____0=ocMinus(0,5); ____arg=ocTo(____0)"},
        {"a * -b", "____0=ocMinus(0,b); ____1=ocMul(a,____0); ____arg=ocTo(____1)"},
        {"a = -1", "____0=ocMinus(0,1); a=ocTo(____0)"},
        {"1e-3", "____0=ocMinus(1e,3); ____arg=ocTo(____0)"},
        // The leading sign applies to the whole term after it; "+" as a sign disappears.
        {"-a * b", "____0=ocMul(a,b); ____1=ocMinus(0,____0); ____arg=ocTo(____1)"},
        {"a - +b", "____0=ocMinus(a,b); ____arg=ocTo(____0)"},
        // Precedence, tightest first, leftmost within a group.
        {"a | b ^ c & d ++ e == f << g - h % i",
         "____0=ocMod(h,i); ____1=ocMinus(g,____0); ____2=ocShiftL(f,____1); "
         "____3=ocEqual(e,____2); ____4=ocComboStr(d,____3); ____5=ocAnd(c,____4); "
         "____6=ocXor(b,____5); ____7=ocOr(a,____6); ____arg=ocTo(____7)"},
        {"a - b - c", "____0=ocMinus(a,b); ____1=ocMinus(____0,c); ____arg=ocTo(____1)"},
        {"a <> b >= c", "____0=ocNEqual(a,b); ____1=ocEBig(____0,c); ____arg=ocTo(____1)"},
        // Calls: innermost first, siblings from the right, the call's temporary numbered
        // before its arguments'.
        {"f(g(1), h(2))",
         "____0=ocFunc(h,2); ____1=ocFunc(g,1); ____2=ocFunc(f,____1,____0); "
         "____arg=ocTo(____2)"},
        {"r = IntToStr(a + 1, 3)",
         "____2=ocPlus(a,1); ____0=ocFunc(IntToStr,____2,3); r=ocTo(____0)"},
        {"f((a), , x[1])",
         "____d_2=ocDimTo(x,1); ____1=ocTo(____d_2); ____0=ocFunc(f,a,,____1); "
         "____arg=ocTo(____0)"},
        {"DBDelete()", "____0=ocFunc(DBDelete); ____arg=ocTo(____0)"},
        {"m[1, j * 2]", "____2=ocMul(j,2); ____d_0=ocDimTo(m,1,____2); ____arg=ocTo(____d_0)"},
        {"a[b[1]]", "____d_0=ocDimTo(b,1); ____d_1=ocDimTo(a,____d_0); ____arg=ocTo(____d_1)"},
        // Strings first, escapes resolved, quotes kept for the writer.
        {"s = \"a\\\"b\\\\c\\nd\\e\"", "____0=ocTo(\"a\"b\\c\r\nd\\e\"); s=ocTo(____0)"},
        {"s = \"x(\" ++ \"]\"",
         "____0=ocTo(\"x(\"); ____1=ocTo(\"]\"); ____2=ocComboStr(____0,____1); s=ocTo(____2)"},
        {"s = \"open", "s=ocTo(\"open)"},
        {"", "____arg=ocTo()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listing(c.text), c.ops) << c.text;
}

// Trail bytes 0x5C, 0x7C and 0x5B never act as a backslash, an operator or a bracket.
TEST(Compiler, ShiftJisTrailBytes) {
    EXPECT_EQ(Listing("ポイント = ポイント + 1"), "____0=ocPlus(ポイント,1); ポイント=ocTo(____0)");
    EXPECT_EQ(Listing("s = \"ソー表\""), "____0=ocTo(\"ソー表\"); s=ocTo(____0)");
    EXPECT_EQ(Listing("ゼ[ポ] = ソ"), "____d_0=ocDimTo(ゼ,ポ); ____d_0=ocTo(ソ)");
}

TEST(Compiler, Errors) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a = b = c", "構文エラー"},
        {"f(1", "構文エラー"},
        {"a)", "構文エラー"},
        {"a[1", "構文エラー"},
        {"a]1[", "構文エラー"},
        {"a = +[1]", "構文エラー"},
        {"a[]", "配列の添え字が不正です"},
        {"a * * b", "構文エラー"},
        {"a =", "構文エラー"},
        {"= a", "構文エラー"},
        {"* a", "構文エラー"},
        {"a b", "(compiled)"},
        {"inttostr(1)", "\"inttostr\" 関数名がありません"},
        {"1(2)", "\"1\" 関数名がありません"},
        {"IntToStr()", "IntToStr 引数の数が不正です"},
        {"IntToStr(1, 2, 3)", "IntToStr 引数の数が不正です"},
        {"SetArray(a, 1, 2, 3, 4, 5)", "(compiled)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.text), c.message) << c.text;
    // Groups are taken innermost first, one after another, so deep nesting needs no deep
    // recursion.
    EXPECT_EQ(CompileError(std::string(500, '(') + "1" + std::string(500, ')')), "(compiled)");
}

// Little-endian bytes spelled out by hand, apart from the program's own writer.
std::string Le32(uint32_t n) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((n >> shift) & 0xFF);
    return bytes;
}
std::string Str(const std::string& text) {
    return Le32(static_cast<uint32_t>(text.size())) + text;
}
std::string Var(const std::string& name) {
    return std::string(1, '\0') + Str(name);
}
std::string Int(int32_t value) {
    return "\x01" + Le32(static_cast<uint32_t>(value));
}

struct TRecord {
    uint8_t op;  // the opcode's number, not the program's constant
    std::string dest;
    std::vector<std::string> operands;
};

std::string Expression(const std::vector<TRecord>& records) {
    std::string bytes = Le32(static_cast<uint32_t>(records.size()));
    for (const TRecord& r : records) {
        bytes += static_cast<char>(r.op);
        bytes += Str(r.dest) + Le32(static_cast<uint32_t>(r.operands.size()));
        for (const std::string& operand : r.operands)
            bytes += operand;
    }
    return bytes;
}

std::string Written(const std::string& text) {
    TBuildKisoParser parser;
    parser.Compile(text);
    std::string bytes;
    TByteWriter out(bytes);
    parser.WriteCompiled(out);
    return bytes;
}

// The worked examples of the compiled form, byte for byte.
TEST(Compiler, WritesTheByteForm) {
    const struct {
        const char* text;
        std::vector<TRecord> records;
    } cases[] = {
        {"a = b + c * 2",
         {{4, "____0", {Var("c"), Int(2)}},
          {2, "____1", {Var("b"), Var("____0")}},
          {1, "a", {Var("____1")}}}},
        {"(a + b)", {{2, "____1", {Var("a"), Var("b")}}, {1, "____arg", {Var("____1")}}}},
        {"x[i + 1] = 5",
         {{2, "____2", {Var("i"), Int(1)}},
          {10, "____d_0", {Var("x"), Var("____2")}},
          {1, "____d_0", {Int(5)}}}},
        {"-5", {{3, "____0", {Int(0), Int(5)}}, {1, "____arg", {Var("____0")}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.text), Expression(c.records)) << c.text;
}

TEST(Compiler, WritesEachOperandClass) {
    // Operand classes: integer, "$" hex, float (also a decimal too big for int32), flag,
    // string, variable; a call's count leaves out the name, which becomes the number byte.
    const std::string lit_bytes =
        Written("r = Max($10, 2147483648) ++ 2.5 ++ TRUE ++ \"\" ++ FALSE1");
    std::string call;
    TByteWriter c(call);
    c.WriteInt32(2);   // Max has 2 arguments
    c.WriteByte(127);  // Max is number 127
    c.WriteByte(1);
    c.WriteInt32(16);
    c.WriteByte(2);
    c.WriteExtended(2147483648.0L);
    EXPECT_NE(lit_bytes.find(call), std::string::npos);
    std::string others;
    TByteWriter o(others);
    o.WriteByte(2);
    o.WriteExtended(2.5L);
    EXPECT_NE(lit_bytes.find(others), std::string::npos);
    others.clear();
    o.WriteByte(3);
    o.WriteByte(1);
    EXPECT_NE(lit_bytes.find(others), std::string::npos);
    others.clear();
    o.WriteByte(4);
    o.WriteString("");
    EXPECT_NE(lit_bytes.find(others), std::string::npos);
    others.clear();
    o.WriteByte(0);
    o.WriteString("FALSE1");
    EXPECT_NE(lit_bytes.find(others), std::string::npos);
}

// The authoring tools write named constants as integers; without a lookup a name stays a
// variable, as in the player's own run-time compiling.
TEST(Compiler, ConstantsBecomeIntegersOnlyWithALookup) {
    const TConstantLookup lookup = [](std::string_view name, int32_t& value) {
        if (name != "PR_LEFT") return false;
        value = 3;
        return true;
    };
    TBuildKisoParser with;
    with.SetConstants(lookup);
    with.Compile("x = PR_LEFT + PR_TOP");
    std::string bytes;
    TByteWriter out(bytes);
    with.WriteCompiled(out);
    std::string constant, variable;
    TByteWriter c(constant), v(variable);
    c.WriteByte(1);
    c.WriteInt32(3);
    v.WriteByte(0);
    v.WriteString("PR_TOP");
    EXPECT_NE(bytes.find(constant), std::string::npos);
    EXPECT_NE(bytes.find(variable), std::string::npos);
    EXPECT_EQ(Written("x = PR_LEFT").find(constant), std::string::npos);
}

}  // namespace
}  // namespace kiso
