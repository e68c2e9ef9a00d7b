/*
 * Tests the array system functions by running script text through the fixture's Exec and Eval,
 * where Eval yields the result as text or "<error: ...>". Results are checked through the Elements
 * and Dims helpers. The constructor gives every test the same starting variables: m as a 2x5
 * integer array, a as 1,2,3, b as 8,9, and plain s, v, f and n. Cases that change a reset it first
 * with SetInts.
 */
#include <gtest/gtest.h>

#include "expr/opcodes.h"
#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;

// Returns the first ocFunc op of the compiled expression so that its operands can be inspected
// after runs. It throws when no call exists, which fails the test instead of returning a dangling
// reference.
const TOpeData& FindCall(const TKisoParser& parser) {
    for (const TOpeData& op : parser.Ops())
        if (op.Op == ocFunc) return op;
    throw std::logic_error("no call");
}

class ArrayFunctions : public test::SysFuncFixture {
  protected:
    ArrayFunctions() {
        Declare("m", PT_INT);
        Declare("a", PT_INT);
        Declare("b", PT_INT);
        Declare("s", PT_STR);
        Declare("v", PT_STR);
        Declare("f", PT_BOOL);
        Declare("n", PT_INT);
        // SetArray(m, 2, 5) gives ten elements; GetArraySize(m, 0) is 5 because dimensions are
        // counted from the last.
        Exec("SetArray(m, 2, 5)");
        SetInts("a", {1, 2, 3});
        SetInts("b", {8, 9});
    }

    // SetDims with a single size makes the variable one-dimensional before its elements are
    // written, whatever shape it had before.
    void SetInts(const char* name, std::vector<int32_t> values) {
        TCustomParam& value = Var(name);
        const int32_t size[] = {static_cast<int32_t>(values.size())};
        value.SetDims(size);
        for (size_t i = 0; i < values.size(); ++i)
            value.SetIntAt(static_cast<int32_t>(i), values[i]);
    }
    // Comma-joined dimension sizes; a plain variable has none and gives "".
    std::string Dims(const char* name) {
        std::string text;
        for (int32_t size : Var(name).Dims()) {
            if (!text.empty()) text += ',';
            text += std::to_string(size);
        }
        return text;
    }
};

TEST_F(ArrayFunctions, SizesAndVariableArguments) {
    // Arguments that must be variables fail when given literals. SetArray refuses a zero size, and
    // refuses 65536 x 65536, whose product 4294967296 does not fit in 32 bits.
    const TEvalCase cases[] = {
        {"GetArraySize(m)", "10"},
        {"GetArraySize(m, 0)", "5"},  // counted from the last dimension
        {"GetArraySize(m, 1)", "2"},
        {"GetArraySize(m, 7)", "1"},
        {"GetArraySize(n)", "1"},
        {"GetArraySize(5)", "<error: GetArraySize:変数が見つかりません>"},
        {"SetArray(1, 2)", "<error: SetArray:変数が見つかりません>"},
        {"FillMem(3, 2)", "<error: FillMem:変数が見つかりません>"},
        {"CopyMem(m, 3)", "<error: CopyMem:変数が見つかりません>"},
        {"CopyMem(s, m)", "<error: CopyMem:変数の型があいません>"},
        {"SetArray(n, 3, 0)", "<error: 配列の要素数[3,0]が不正です>"},
        {"SetArray(n, 65536, 65536)", "<error: 配列の要素数[65536,65536]が不正です>"},
        // Within the element cap, but half a gigabyte of string objects.
        {"SetArray(v, 16777216)", "<error: 配列の要素数[16777216]が不正です>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    EXPECT_EQ(Dims("n"), "");  // refused sizes change nothing
}

TEST_F(ArrayFunctions, FillCopyAndConvert) {
    // FillMem converts the text into each element's kind: 7 for integers, TRUE for flags.
    Exec("FillMem(m, \"7\")");
    EXPECT_EQ(Elements("m"), "7|7|7|7|7|7|7|7|7|7");
    Exec("SetArray(f, 3)");
    Exec("FillMem(f, \"TRUE\")");
    EXPECT_EQ(Elements("f"), "TRUE|TRUE|TRUE");

    // CopyMem reshapes n to the three elements of a.
    Exec("CopyMem(n, a)");
    EXPECT_EQ(Dims("n"), "3");
    EXPECT_EQ(Elements("n"), "1|2|3");

    // CopyArray takes m's 2x5 shape but keeps s a string array, converting every element.
    EXPECT_EQ(Eval("CopyArray(s, m)"), "TRUE");
    EXPECT_EQ(Dims("s"), "2,5");
    EXPECT_EQ(Var("s").GetKind(), PT_STR);
    EXPECT_EQ(Elements("s"), "7|7|7|7|7|7|7|7|7|7");
}

TEST_F(ArrayFunctions, AddInsertAndDelete) {
    const struct {
        const char* statement;
        const char* result;
        const char* elements;  // of a afterwards
    } cases[] = {
        {"AddArray(a, b)", "5", "1|2|3|8|9"},
        {"AddArray(a, a)", "6", "1|2|3|1|2|3"},  // the source is read before a grows
        {"AddArray(a, m)", "3", "1|2|3"},        // more than one dimension: nothing
        {"AddArray(a, \"x\")", "4", "1|2|3|0"},
        {"InsertArray(a, 1, b)", "5", "1|8|9|2|3"},
        {"InsertArray(a, -5, b)", "5", "8|9|1|2|3"},
        {"InsertArray(a, 99, b)", "5", "1|2|3|8|9"},
        {"InsertArray(a, 1, a)", "6", "1|1|2|3|2|3"},
        {"DeleteArray(a, 1, 1)", "2", "1|3"},
        {"DeleteArray(a, 5, 10)", "2", "1|2"},  // index clamped to the last, count to what exists
        {"DeleteArray(a, -1, 2)", "1", "3"},
        {"DeleteArray(a, 0, -3)", "3", "1|2|3"},  // a negative count deletes nothing
        {"DeleteArray(a, 0, 3)", "<error: 配列の要素数[0]が不正です>", "1|2|3"},
    };
    // a is reset before each case; the result is the element count afterwards. InsertArray clamps
    // its index, so -5 inserts at the front and 99 at the end. Deleting every element would leave
    // a zero-size array, which is refused.
    for (const auto& c : cases) {
        SetInts("a", {1, 2, 3});
        EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
        EXPECT_EQ(Elements("a"), c.elements) << c.statement;
    }
    // On the two-dimensional m the call returns 10, m's element count.
    EXPECT_EQ(Eval("DeleteArray(m, 0, 1)"), "10");
}

TEST_F(ArrayFunctions, TextAndArrays) {
    // Without a separator the elements are joined with CR LF.
    EXPECT_EQ(Sjis("ArrayToString(a)"), "1\r\n2\r\n3");
    EXPECT_EQ(Eval("ArrayToString(a, \", \")"), "1, 2, 3");
    EXPECT_EQ(Eval("ArrayToString(7)"), "7");

    const struct {
        const char* statement;
        const char* dims;
        const char* elements;
    } cases[] = {
        {"StringToArray(\"a,b;c\", v, \",;\")", "3", "a|b|c"},
        {"StringToArray(\"a,b,\", v, \",\")", "2", "a|b"},  // no empty piece after the last
        {"StringToArray(\",a,,b\", v, \",\")", "4", "|a||b"},
        {"StringToArray(\"表|ポ|x\", v, \"|\")", "3", "表|ポ|x"},  // ポ ends in the byte '|'
        {"StringToArray(\"ソ\" ++ Chr(92) ++ \"a\", v, Chr(92))", "2", "ソ|a"},
        {"StringToArray(\"l1\\nl2\" ++ Chr(13) ++ \"l3\" ++ Chr(10) ++ \"l4\\n\", v)", "4",
         "l1|l2|l3|l4"},
        {"StringToArray(\"\\n\", v)", "1", ""},
        {"StringToArray(\"\", v)", "", ""},  // a plain empty string
        {"StringToArray(\"1,2\", n, \",\")", "2", "1|2"},
    };
    // v is set to "old" first so each case shows StringToArray replacing it; the last case fills n
    // instead, chosen by ", n," in its text.
    for (const auto& c : cases) {
        Exec("v = \"old\"");
        Exec(c.statement);
        const char* name =
            std::string_view(c.statement).find(", n,") != std::string_view::npos ? "n" : "v";
        EXPECT_EQ(Dims(name), c.dims) << c.statement;
        EXPECT_EQ(Elements(name), c.elements) << c.statement;
    }
}

TEST_F(ArrayFunctions, SearchAndSort) {
    Exec("StringToArray(\"Apple,banana,ア\", v, \",\")");
    // A third argument FALSE compares ignoring case; a fourth TRUE also matches part of an
    // element, as NAN inside banana at index 1. A plain value is searched as a single element.
    const TEvalCase cases[] = {
        {"IndexOfStr(v, \"apple\")", "-1"},
        {"IndexOfStr(v, \"apple\", FALSE)", "0"},
        {"IndexOfStr(v, \"NAN\", FALSE, TRUE)", "1"},
        {"IndexOfStr(v, \"ャ\", FALSE)", "-1"},  // ア 83 41, ャ 83 61: second bytes never fold
        {"IndexOfStr(v, \"ア\")", "2"},
        {"IndexOfStr(\"x\", \"x\")", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;

    Exec("StringToArray(\"b,A,ア,c,a\", v, \",\")");
    Exec("SortStr(v)");
    EXPECT_EQ(Elements("v"), "A|a|b|c|ア");  // equal ignoring case: kept in their order
    SetInts("a", {10, 9, 100});
    Exec("SortStr(a)");
    EXPECT_EQ(Elements("a"), "10|100|9");  // as strings, written back converted
}

TEST_F(ArrayFunctions, LiteralsGivenForVariablesStayAsCompiled) {
    // The 5 is an operand of the call itself; a function that fills it must not change the
    // compiled expression, which runs again next time.
    TKisoParser& parser = Run("StringToArray(\"a,b\", 5, \",\")");
    // Runs twice so that a write into the literal during the first run would show in the second.
    for (int run = 0; run < 2; ++run)
        parser.Execute(params_, funcs_);
    const TOpeData& call = FindCall(parser);
    EXPECT_EQ(call.Operands[1]->GetCount(), 1);
    EXPECT_TRUE(call.Operands[1]->Dims().empty());
    EXPECT_EQ(call.Operands[1]->GetInt(), 5);

    // DecodeDate writes into its last three operands; here they are literals, and each must still
    // hold 1, 2 and 3 afterwards.
    TKisoParser& decode = Run("DecodeDate(36526, 1, 2, 3)");
    decode.Execute(params_, funcs_);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(FindCall(decode).Operands[i]->GetInt(), static_cast<int32_t>(i));
}

TEST_F(ArrayFunctions, HugeArraysOfTextAreRefused) {
    // A million elements of 1000 characters each is refused before it is filled.
    Exec("SetArray(v, 1000000)");
    Exec("s = StringOfChar(\"x\", 1000)");
    EXPECT_EQ(Eval("FillMem(v, s)"), "<error: 配列が大きすぎます>");
    // Sixteen million integers may exist, but sorting them as strings is refused, doubling them to
    // 32000000 elements exceeds the element cap, and joining them exceeds the text limit.
    Exec("SetArray(n, 16000000)");
    EXPECT_EQ(Eval("SortStr(n)"), "<error: 配列が大きすぎます>");
    EXPECT_EQ(Eval("AddArray(n, n)"), "<error: 配列の要素数[32000000]が不正です>");
    EXPECT_EQ(Eval("ArrayToString(n)"), "<error: 文字列が長すぎます>");
}

}  // namespace
}  // namespace kiso
