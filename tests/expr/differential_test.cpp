// Random expressions compiled and run by the engine, against a small reference evaluator
// written here straight from the rules: nine precedence levels, left to right within a level;
// a temporary takes the kind of its left operand and the arithmetic follows the kind it is
// stored into; a sign after an operator is 0 - x with an integer 0 on the next operand, and a
// sign leading the whole expression applies to the term after it; integers wrap at 32 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "expr/convert.h"
#include "expr_fixture.h"

namespace kiso {
namespace {

// A reference value: `kind` selects which of the four slots is meant, and the To* helpers below
// read only that slot, converting from it.
struct Value {
    uint8_t kind = PT_INT;
    int32_t i = 0;
    Extended f = 0;
    uint8_t b = 0;
    std::string s;
};

// Strings go through StrToIntDef with a default of 0, so "ab" reads as 0 while "-4" reads as -4.
int32_t ToInt(const Value& v) {
    switch (v.kind) {
        case PT_INT:
            return v.i;
        case PT_FLOAT:
            return FloatToInt(v.f);
        case PT_BOOL:
            return v.b ? 1 : 0;
        default:
            return StrToIntDef(v.s, 0);
    }
}
Extended ToFloat(const Value& v) {
    switch (v.kind) {
        case PT_INT:
            return v.i;
        case PT_FLOAT:
            return v.f;
        case PT_BOOL:
            return v.b ? 1 : 0;
        default:
            return StrToFloatDef(v.s, 0);
    }
}
// A string counts as true only when it is exactly "TRUE"; "12" or "1" read as false.
uint8_t ToFlag(const Value& v) {
    switch (v.kind) {
        case PT_INT:
            return v.i != 0;
        case PT_FLOAT:
            return v.f != 0;
        case PT_BOOL:
            return v.b;
        default:
            return v.s == "TRUE";
    }
}
std::string ToStr(const Value& v) {
    switch (v.kind) {
        case PT_INT:
            return IntToStr(v.i);
        case PT_FLOAT:
            return FloatToStr(v.f);
        case PT_BOOL:
            return v.b ? "TRUE" : "FALSE";
        default:
            return v.s;
    }
}

Value Float(Extended x) {
    Value v;
    v.kind = PT_FLOAT;
    v.f = x;
    return v;
}
Value Flag(uint8_t b) {
    Value v;
    v.kind = PT_BOOL;
    v.b = b;
    return v;
}
Value Str(std::string s) {
    Value v;
    v.kind = PT_STR;
    v.s = std::move(s);
    return v;
}

// Builds the result of integer arithmetic in the kind the temporary takes: with PT_STR the number
// is spelled out, so "12" + 1 gives the string "13".
Value Of(uint8_t kind, int32_t i) {
    Value v;
    v.kind = kind;
    if (kind == PT_FLOAT)
        v.f = i;
    else if (kind == PT_STR)
        v.s = IntToStr(i);
    else
        v.i = i;
    return v;
}

// Thrown where the engine must report an error instead of a value: a zero divisor in either
// arithmetic, or INT32_MIN / -1.
struct Failed {};

// Recursive-descent evaluator over `tokens_` with cursor `pos_`; it reads variables from the
// caller's map, and the caller writes assignments back into that map.
class Reference {
  public:
    explicit Reference(std::map<std::string, Value>& vars) : vars_(vars) {}

    // The variable assigned (empty for a value expression) and the value, or Failed.
    std::pair<std::string, Value> Run(const std::string& text) {
        Tokenize(text);
        std::string target;
        // An assignment is a name, "=" and at least one more token; `at` requires the target to
        // exist in the map already.
        if (tokens_.size() > 2 && tokens_[1] == "=") {
            target = tokens_[0];
            pos_ = 2;
            Value v = Expr(8);
            const Value& old = vars_.at(target);
            Value stored;
            // The stored value keeps the target's old kind; all four slots are filled, so
            // whichever slot that kind selects is valid.
            stored.kind = old.kind;
            stored.i = ToInt(v);
            stored.f = ToFloat(v);
            stored.b = ToFlag(v);
            stored.s = ToStr(v);
            return {target, stored};
        }
        // Only a value expression lets a leading sign cover the whole first term.
        pos_ = 0;
        return {target, Expr(8, true)};
    }

  private:
    // Rows run from tightest to loosest, so Expr(level) uses row level - 1 and Expr(8) parses a
    // whole expression; unused slots in a row are null.
    static constexpr const char* kLevels[8][6] = {
        {"*", "/", "%"}, {"+", "-"}, {"<<", ">>"}, {"==", ">=", "<=", ">", "<", "<>"},
        {"++"},          {"&"},      {"^"},        {"|"},
    };

    // Quoted strings keep their quotes, and two-character operators are matched before single
    // ones. A word runs up to a space, operator, bracket or quote, so "2.5", "1e3" and "$FF" each
    // stay one token.
    void Tokenize(const std::string& text) {
        tokens_.clear();
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == ' ') {
                ++i;
            } else if (c == '"') {
                const size_t end = text.find('"', i + 1);
                tokens_.push_back(text.substr(i, end - i + 1));
                i = end + 1;
            } else if (std::strchr("%&*+-/<=>^|()", c)) {
                const std::string two = text.substr(i, 2);
                const bool pair = two == "==" || two == ">=" || two == "<=" || two == "++" ||
                                  two == "<>" || two == "<<" || two == ">>";
                tokens_.push_back(pair ? two : std::string(1, c));
                i += pair ? 2 : 1;
            } else {
                size_t end = i;
                while (end < text.size() && !std::strchr(" %&*+-/<=>^|()\"", text[end]))
                    ++end;
                tokens_.push_back(text.substr(i, end - i));
                i = end;
            }
        }
    }

    bool At(const char* token) const { return pos_ < tokens_.size() && tokens_[pos_] == token; }

    // Each level parses one operand from the level below, then loops while the current token is
    // one of its operators; the loop gives left-to-right grouping, as in a - b - c = (a - b) - c.
    Value Expr(int level, bool leading_sign_on_term = false) {
        if (level == 0) return Primary();
        Value lhs;
        // The leading-sign flag travels down only the leftmost chain of operands. It acts at level
        // 2, so "-a * b" becomes 0 - (a * b) with an integer 0 on the left.
        if (level == 2 && leading_sign_on_term && (At("-") || At("+"))) {
            const bool minus = At("-");
            ++pos_;
            lhs = Binary(minus ? "-" : "+", Of(PT_INT, 0), Expr(1));
        } else {
            lhs = Expr(level - 1, leading_sign_on_term);
        }
        for (;;) {
            const char* op = nullptr;
            for (const char* candidate : kLevels[level - 1])
                if (candidate && At(candidate)) op = candidate;
            if (!op) return lhs;
            ++pos_;
            lhs = Binary(op, lhs, Expr(level - 1));
        }
    }

    // A sign met here, after an operator, applies only to the next primary: "a * -b" is a * (0 -
    // b), and the integer 0 on the left makes that subtraction integer arithmetic.
    Value Primary() {
        const std::string token = tokens_.at(pos_++);
        if (token == "-") return Binary("-", Of(PT_INT, 0), Primary());
        if (token == "+") return Primary();
        if (token == "(") {
            Value v = Expr(8);
            // The closing bracket is skipped without being checked.
            ++pos_;  // ")"
            return v;
        }
        if (token.front() == '"') return Str(token.substr(1, token.size() - 2));
        if (token == "TRUE" || token == "FALSE") return Flag(token == "TRUE");
        // Integer parsing is tried before float, so "3.0" and "2.5" fall through to the float
        // branch; anything left is a variable name, and `at` throws for an unknown one.
        if (int32_t i; TryStrToInt(token, i)) return Of(PT_INT, i);
        if (Extended x; TryStrToFloat(token, x)) return Float(x);
        return vars_.at(token);
    }

    static bool Compare(const std::string& op, int c) {
        if (op == "==") return c == 0;
        if (op == "<>") return c != 0;
        if (op == ">") return c > 0;
        if (op == "<") return c < 0;
        if (op == ">=") return c >= 0;
        return c <= 0;
    }
    template <class T>
    static int Order(const T& a, const T& b) {
        return a < b ? -1 : (b < a ? 1 : (a == b ? 0 : 2));  // 2: unordered (NaN)
    }

    // Comparisons convert the right operand to the left one's kind and always yield a flag: "12"
    // == 12 compares the strings "12" and "12" and is true. "++" always joins the two string
    // forms.
    static Value Binary(const std::string& op, const Value& a, const Value& b) {
        if (op == "==" || op == "<>" || op == ">" || op == "<" || op == ">=" || op == "<=") {
            int c;
            switch (a.kind) {
                case PT_STR:
                    c = Order(ToStr(a), ToStr(b));
                    break;
                case PT_FLOAT:
                    c = Order(ToFloat(a), ToFloat(b));
                    break;
                case PT_BOOL:
                    c = Order(ToFlag(a), ToFlag(b));
                    break;
                default:
                    c = Order(ToInt(a), ToInt(b));
                    break;
            }
            const bool result = c == 2 ? op == "<>" : Compare(op, c);
            return Flag(result);
        }
        if (op == "++") return Str(ToStr(a) + ToStr(b));
        const bool arithmetic = op == "+" || op == "-" || op == "*" || op == "/";
        uint8_t kind = PT_INT;
        // The result kind follows the left operand: a float on the left gives float arithmetic for
        // + - * /, a string on the left of "+" gives an integer sum spelled as a string, and every
        // other case is an integer.
        if (arithmetic && a.kind == PT_FLOAT) kind = PT_FLOAT;
        if (op == "+" && a.kind == PT_STR) kind = PT_STR;
        if (kind == PT_FLOAT) {
            const Extended x = ToFloat(a), y = ToFloat(b);
            if (op == "/" && y == 0) throw Failed{};
            return Float(op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y);
        }
        const int64_t x = ToInt(a), y = ToInt(b);
        int64_t r;
        if (op == "+")
            r = x + y;
        else if (op == "-")
            r = x - y;
        else if (op == "*")
            r = x * y;
        else if (op == "/" || op == "%") {
            if (y == 0 || (x == INT32_MIN && y == -1)) throw Failed{};
            r = op == "/" ? x / y : x % y;
        } else if (op == "&")
            r = x & y;
        else if (op == "|")
            r = x | y;
        else if (op == "^")
            r = x ^ y;
        else if (op == "<<")
            r = static_cast<int64_t>(static_cast<uint32_t>(x) << (y & 31));
        else
            r = static_cast<int64_t>(static_cast<uint32_t>(x) >> (y & 31));
        return Of(kind, static_cast<int32_t>(static_cast<uint32_t>(r & 0xFFFFFFFF)));
    }

    std::map<std::string, Value>& vars_;
    std::vector<std::string> tokens_;
    size_t pos_ = 0;
};

// Produces random statements from a fixed-seed mt19937, so a given seed always yields the same
// sequence.
class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::string Statement(const std::vector<std::string>& names) {
        // Half the statements assign to a known variable; a value expression gets a leading sign
        // one time in four.
        if (Chance(2)) return names[Pick(names.size())] + " = " + Expr(3);
        return Chance(4) ? Sign() + Expr(3) : Expr(3);
    }

  private:
    // True with probability 1 / one_in.
    bool Chance(int one_in) { return Pick(static_cast<size_t>(one_in)) == 0; }
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    std::string Sign() { return Chance(3) ? "+" : "-"; }

    // An operand followed by zero to three operator-operand pairs, with a sign before an added
    // operand one time in six.
    std::string Expr(int depth) {
        static const char* kOps[] = {"*",  "/", "%", "+",  "-",  "<<", ">>", "==", ">=",
                                     "<=", ">", "<", "<>", "++", "&",  "^",  "|"};
        std::string text = Operand(depth);
        const size_t n = Pick(4);
        for (size_t i = 0; i < n; ++i) {
            text += std::string(" ") + kOps[Pick(std::size(kOps))] + " ";
            if (Chance(6)) text += Sign();
            text += Operand(depth);
        }
        return text;
    }

    std::string Operand(int depth) {
        static const char* kLiterals[] = {
            "0",          "1",    "2",      "3",       "7",    "13",   "31",  "33",
            "2147483647", "$FF",  "2.5",    "0.5",     "1.25", "3.0",  "1e3", "\"12\"",
            "\"ab\"",     "\"\"", "\"-4\"", "\"2.5\"", "TRUE", "FALSE"};
        static const char* kVars[] = {"i1", "i2", "f1", "f2", "s1", "s2", "b1"};
        // While depth allows, one operand in five is a bracketed subexpression, so brackets nest
        // at most three deep.
        if (depth > 0 && Chance(5)) return "(" + Expr(depth - 1) + ")";
        if (Chance(2)) return kVars[Pick(std::size(kVars))];
        return kLiterals[Pick(std::size(kLiterals))];
    }

    std::mt19937 rng_;
};

class DifferentialTest : public test::ExprFixture {
  protected:
    // The kind must match first; comparing string forms then covers every kind, and a float is
    // also compared exactly unless it is NaN, since NaN never equals itself.
    void Check(const std::string& what, const Value& expected, const TCustomParam& actual) {
        ASSERT_EQ(actual.GetKind(), expected.kind) << what;
        EXPECT_EQ(actual.GetStr(), ToStr(expected)) << what;
        if (expected.kind == PT_FLOAT && !std::isnan(expected.f)) {
            EXPECT_EQ(actual.GetFloat(), expected.f) << what;
        }
    }
};

TEST_F(DifferentialTest, RandomExpressionsAgreeWithTheReference) {
    // The starting values the reference sees; each is declared in the engine below with the same
    // kind and value, so both sides begin in the same state.
    std::map<std::string, Value> vars = {
        {"i1", Of(PT_INT, 7)}, {"i2", Of(PT_INT, -3)}, {"f1", Float(2.5L)}, {"f2", Float(-0.75L)},
        {"s1", Str("12")},     {"s2", Str("ab")},      {"b1", Flag(1)},
    };
    std::vector<std::string> names;
    for (const auto& [name, v] : vars) {
        names.push_back(name);
        TCustomParam& value = *Declare(name, v.kind).Value();
        if (v.kind == PT_INT) value.SetInt(v.i);
        if (v.kind == PT_FLOAT) value.SetFloat(v.f);
        if (v.kind == PT_BOOL) value.SetFlag(v.b);
        if (v.kind == PT_STR) value.SetStr(v.s);
    }
    Generator generate(20240611);
    Reference reference(vars);
    // For each statement the reference runs first; if it throws Failed, the engine must report an
    // error and give no result.
    for (int n = 0; n < 4000; ++n) {
        const std::string text = generate.Statement(names);
        std::optional<std::pair<std::string, Value>> expected;
        try {
            expected = reference.Run(text);
        } catch (const Failed&) {
        }
        TKisoParser& parser = Run(text);
        if (!expected) {
            EXPECT_NE(parser.LastError(), "") << text;
            EXPECT_EQ(parser.Result(), nullptr) << text;
            continue;
        }
        ASSERT_EQ(parser.LastError(), "") << text;
        const auto& [target, value] = *expected;
        if (target.empty()) {
            ASSERT_NE(parser.Result(), nullptr) << text;
            Check(text, value, *parser.Result());
        } else {
            // The reference map takes the assigned value so later statements read the same
            // variables on both sides.
            vars[target] = value;
            Check(text, value, Var(target));
        }
        // Strings that keep doubling would only slow the run down.
        for (auto& [name, v] : vars) {
            // Long strings are reset to "x" in the map and in the engine together, keeping the two
            // sides equal.
            if (v.kind == PT_STR && v.s.size() > 64) {
                v.s = "x";
                Var(name).SetStr("x");
            }
        }
        // Stops after a failed ASSERT, because the two sides' variables may no longer match and
        // every later statement could fail with them.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace kiso
