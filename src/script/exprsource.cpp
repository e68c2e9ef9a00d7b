/*
 * Turns a compiled expression back into source text. Four rendering styles are tried, and a text
 * is accepted only if it survives UTF-8 conversion, fits inside braces without closing them early,
 * and recompiles to exactly the same bytes. For expressions with no such text, RawExpression
 * writes each operation with tagged operands instead. ParseRawExpression reads that form back by
 * rebuilding the byte layout that ReadCompiled expects. The renderer keeps a map of pieces under
 * temporary names, and a later operation consumes each piece when it names that temporary.
 */
#include "script/exprsource.h"

#include <cstdio>
#include <map>
#include <vector>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "display/props.h"
#include "expr/compiler.h"
#include "expr/convert.h"
#include "expr/functable.h"
#include "expr/opcodes.h"
#include "script/listingtext.h"

namespace kiso {
namespace {

// Binding strength of an operator: 0 binds tightest; atoms are -1.
constexpr int kAtom = -1;

// Operators outside this table get -2, which is below kAtom, so Render wraps both of their
// operands in parentheses, plain atoms included.
int Precedence(uint8_t op) {
    switch (op) {
        case ocMul:
        case ocDiv:
        case ocMod:
            return 0;
        case ocPlus:
        case ocMinus:
            return 1;
        case ocShiftL:
        case ocShiftR:
            return 2;
        case ocEqual:
        case ocBig:
        case ocSmall:
        case ocEBig:
        case ocESmall:
        case ocNEqual:
            return 3;
        case ocComboStr:
            return 4;
        case ocAnd:
            return 5;
        case ocXor:
            return 6;
        case ocOr:
            return 7;
        default:
            return -2;
    }
}

// Rendered text together with the precedence of its outermost operator, which tells a parent
// whether to wrap it.
struct TPiece {
    std::string text;
    int precedence = kAtom;
};

struct TStyle {
    bool unary_minus;  // 0 - x as -x
    bool full_parens;  // every compound operand in parentheses
};

// A float literal the compiler reads back to the same value: digits with a point, never an
// exponent (whose sign would be an operator).
std::optional<std::string> FloatText(Extended x) {
    // NaN fails x >= 0, so it is rejected along with negatives and values above 1e30. Precision
    // grows until the text reads back exactly. For example, 0.25 reads back differently at one
    // decimal and succeeds as 0.25 at precision 2.
    if (!(x >= 0) || x > 1e30L) return std::nullopt;
    char text[128];
    for (int precision = 1; precision <= 40; ++precision) {
        std::snprintf(text, sizeof text, "%.*Lf", precision, x);
        Extended back;
        if (TryStrToFloat(text, back) && back == x) return std::string(text);
    }
    return std::nullopt;
}

// A string literal the compiler turns back into the same bytes.
std::optional<std::string> StringText(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        // Multibyte characters are copied whole, so a second byte that equals a quote or a
        // backslash is never escaped.
        const size_t n = CharLength(s, i);
        if (n == 1) {
            const char c = s[i];
            // A CRLF pair becomes the \n escape. A lone CR or LF has no escape here, so the string
            // gets no literal.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                out += "\\n";
                i += 2;
                continue;
            }
            if (c == '\r' || c == '\n') return std::nullopt;
            if (c == '"' || c == '\\') out += '\\';
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out + "\"";
}

class TDecompiler {
  public:
    explicit TDecompiler(TStyle style) : style_(style) {}

    // Operations are rendered in order, and each result stored under a temporary name waits in
    // temps_ until an operand names it. Only the final operation may write a variable, an element
    // temp or kResultTemp, and it yields the whole text. Example: T = b * c followed by result = a
    // + T gives a + b * c.
    std::optional<std::string> Run(const std::vector<TOpeData>& ops) {
        for (size_t i = 0; i < ops.size(); ++i) {
            const TOpeData& op = ops[i];
            const bool last = i + 1 == ops.size();
            std::optional<TPiece> piece = Render(op);
            if (!piece) return std::nullopt;
            if (op.Op == ocTo && !IsTempName(op.Dest)) {
                // An assignment to a variable ends the expression.
                if (!last) return std::nullopt;
                return op.Dest + " = " + piece->text;
            }
            // An element temp holds a subscript piece built earlier by ocDimTo, such as a[i]. It
            // becomes the left side, and this lookup does not erase it.
            if (op.Op == ocTo && op.Dest.starts_with(kElementTempPrefix)) {
                auto target = temps_.find(op.Dest);
                if (!last || target == temps_.end()) return std::nullopt;
                return target->second.text + " = " + piece->text;
            }
            if (op.Dest == kResultTemp) {
                if (!last) return std::nullopt;
                return piece->text;
            }
            // A non-temp destination in the middle, or a plain temp as the last result, yields no
            // text.
            if (!IsTempName(op.Dest) || last) return std::nullopt;
            temps_[op.Dest] = std::move(*piece);
        }
        // Reached only when ops is empty, since the last operation always returns inside the loop.
        return std::nullopt;
    }

  private:
    std::optional<TPiece> Render(const TOpeData& op) {
        // String literals are accepted only as the direct value of an assignment. In function
        // arguments, subscripts and operator operands they fail.
        if (op.Op == ocTo) {
            if (op.Operands.size() != 1) return std::nullopt;
            return Operand(*op.Operands[0], true);
        }
        if (op.Op == ocFunc) {
            // Only system functions have a name that can be printed.
            if (op.FuncNo >= kSysFuncCount) return std::nullopt;
            std::string text = std::string(SysFuncInfo(op.FuncNo).name) + "(";
            for (size_t i = 0; i < op.Operands.size(); ++i) {
                auto arg = Operand(*op.Operands[i], false);
                if (!arg) return std::nullopt;
                text += (i ? ", " : "") + arg->text;
            }
            return TPiece{text + ")", kAtom};
        }
        if (op.Op == ocDimTo) {
            if (op.Operands.size() < 2) return std::nullopt;
            auto name = Operand(*op.Operands[0], false);
            // The array name must be a plain atom, not a compound piece.
            if (!name || name->precedence != kAtom) return std::nullopt;
            std::string text = name->text + "[";
            for (size_t i = 1; i < op.Operands.size(); ++i) {
                auto sub = Operand(*op.Operands[i], false);
                if (!sub) return std::nullopt;
                text += (i > 1 ? ", " : "") + sub->text;
            }
            return TPiece{text + "]", kAtom};
        }
        const std::string_view symbol = OpCodeText(op.Op);
        if (symbol.empty() || op.Operands.size() != 2) return std::nullopt;
        auto left = Operand(*op.Operands[0], false);
        auto right = Operand(*op.Operands[1], false);
        if (!left || !right) return std::nullopt;
        // In the unary-minus style, 0 - x prints as -x, with x in parentheses if it is compound.
        if (style_.unary_minus && op.Op == ocMinus && IsIntZero(*op.Operands[0]))
            return TPiece{std::string("-") + Wrap(*right, right->precedence != kAtom), kAtom};
        const int p = Precedence(op.Op);
        // Left operands are wrapped only when they bind more loosely. Right operands are also
        // wrapped at equal strength, which keeps left grouping. So (a - b) - c prints as a - b -
        // c, while a - (b - c) keeps its parentheses. The full-parens style wraps every compound
        // operand.
        const bool wrap_left =
            left->precedence > p || (style_.full_parens && left->precedence != kAtom);
        const bool wrap_right =
            right->precedence >= p || (style_.full_parens && right->precedence != kAtom);
        return TPiece{
            Wrap(*left, wrap_left) + " " + std::string(symbol) + " " + Wrap(*right, wrap_right), p};
    }

    static bool IsIntZero(const TCustomParam& value) {
        return !value.IsReference() && value.GetKind() == PT_INT && value.GetInt() == 0;
    }
    static std::string Wrap(const TPiece& piece, bool wrap) {
        return wrap ? std::string("(") + piece.text + ")" : piece.text;
    }

    // A temp reference hands out its stored piece and erases it, so a second use of the same temp
    // fails.
    std::optional<TPiece> Operand(const TCustomParam& value, bool allow_string) {
        if (value.IsReference()) {
            const std::string& name = static_cast<const TParamVar&>(value).RefName();
            if (IsTempName(name)) {
                auto found = temps_.find(name);
                if (found == temps_.end()) return std::nullopt;
                TPiece piece = std::move(found->second);
                temps_.erase(found);
                return piece;
            }
            if (name.empty()) return std::nullopt;
            return TPiece{name, kAtom};
        }
        switch (value.GetKind()) {
            case PT_INT: {
                const int32_t i = value.GetInt();
                // Negative integers give no text, and neither do flags other than 0 or 1.
                if (i < 0) return std::nullopt;
                return TPiece{std::to_string(i), kAtom};
            }
            case PT_FLOAT: {
                auto text = FloatText(value.GetFloat());
                if (!text) return std::nullopt;
                return TPiece{*text, kAtom};
            }
            case PT_BOOL: {
                const uint8_t b = value.GetFlag();
                if (b > 1) return std::nullopt;
                return TPiece{b ? "TRUE" : "FALSE", kAtom};
            }
            case PT_STR: {
                if (!allow_string) return std::nullopt;
                auto text = StringText(value.GetStr());
                if (!text) return std::nullopt;
                return TPiece{*text, kAtom};
            }
        }
        return std::nullopt;
    }

    TStyle style_;
    std::map<std::string, TPiece> temps_;
};

// Recompiles with the script constants and compares byte for byte. Any EKisoError counts as a
// mismatch.
bool CompilesTo(const std::string& text, const std::string& bytes) {
    try {
        TBuildKisoParser builder;
        builder.SetConstants(FindScriptConstant);
        builder.Compile(text);
        std::string compiled;
        TByteWriter out(compiled);
        builder.WriteCompiled(out);
        return compiled == bytes;
    } catch (const EKisoError&) {
        return false;
    }
}

// Raw form: writing.

std::string FloatHex(Extended x) {
    // Writes the raw extended bytes as hex, so the value comes back bit for bit.
    std::string bytes;
    TByteWriter out(bytes);
    out.WriteExtended(x);
    return ToHex(bytes);
}

std::string RawOperand(const TCustomParam& value) {
    // v: marks a variable reference by name. The other tags give the kind of the literal.
    if (value.IsReference())
        return std::string("v:") + QuoteListing(static_cast<const TParamVar&>(value).RefName());
    switch (value.GetKind()) {
        case PT_INT:
            return std::string("i:") + std::to_string(value.GetInt());
        case PT_FLOAT:
            return std::string("f:") + FloatHex(value.GetFloat());
        case PT_BOOL:
            return std::string("b:") + std::to_string(value.GetFlag());
        default:
            return std::string("s:") + QuoteListing(value.GetStr());
    }
}

std::string OpName(uint8_t op) {
    const std::string_view name = OpCodeName(op);
    // Codes without a name print as op followed by the number, which ParseOpName reads back.
    return name.empty() ? std::string("op") + std::to_string(op) : std::string(name);
}

uint8_t ParseOpName(const std::string& word) {
    // Names are matched first. The opN form is accepted only for 0 to 255, and anything else
    // throws.
    for (int op = 0; op <= kLastOpCode; ++op) {
        if (OpCodeName(static_cast<uint8_t>(op)) == word) return static_cast<uint8_t>(op);
    }
    if (word.starts_with("op")) {
        try {
            const int op = std::stoi(word.substr(2));
            if (op >= 0 && op <= 255) return static_cast<uint8_t>(op);
        } catch (const std::exception&) {
        }
    }
    throw EKisoError("unknown operation \"" + word + "\"");
}

}  // namespace

std::string ExpressionBytes(const TKisoParser& expr) {
    std::string bytes;
    TByteWriter out(bytes);
    expr.WriteCompiled(out);
    return bytes;
}

std::optional<std::string> ExpressionSource(const TKisoParser& expr) {
    if (expr.Ops().empty()) return std::nullopt;
    const std::string bytes = ExpressionBytes(expr);
    // The styles are tried in this order and the first text that passes every check wins, so unary
    // minus and fewer parentheses are preferred.
    for (TStyle style :
         {TStyle{true, false}, TStyle{false, false}, TStyle{true, true}, TStyle{false, true}}) {
        std::optional<std::string> text = TDecompiler(style).Run(expr.Ops());
        if (!text || !SurvivesUtf8(*text)) continue;
        // The listing holds the text in UTF-8, where no second byte can pass for a quote.
        const std::string braced = Concat("{", Cp932ToUtf8(*text), "}");
        // The brace match must end at the final brace, so the text may not close the braced block
        // before its end.
        if (ClosingBrace(braced, 0) != braced.size() - 1) continue;
        if (CompilesTo(*text, bytes)) return text;
    }
    return std::nullopt;
}

// Each operation prints as its name, its destination quoted by QuoteListing, fn:N for function
// calls, and then its tagged operands. Operations are joined by "; ".
std::string RawExpression(const TKisoParser& expr) {
    std::string out;
    for (const TOpeData& op : expr.Ops()) {
        if (!out.empty()) out += "; ";
        out.append(OpName(op.Op)).append(" ").append(QuoteListing(op.Dest));
        if (op.Op == ocFunc) out.append(" fn:").append(std::to_string(op.FuncNo));
        for (const auto& operand : op.Operands)
            out.append(" ").append(RawOperand(*operand));
    }
    return out;
}

void ParseRawExpression(std::string_view text, TKisoParser& expr) {
    std::vector<std::string> ops;
    std::string current;
    // Split at ';' outside quoted strings.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a backslash copies the next character as well, so an escaped quote does
        // not end the string.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            ops.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // Empty input yields zero operations. Otherwise the final piece is kept even when it is empty.
    if (!current.empty() || !ops.empty()) ops.push_back(std::move(current));

    std::string bytes;
    TByteWriter out(bytes);
    // Builds the count, then for each operation the code byte, the destination, the operand count,
    // the function number for ocFunc, and finally the operands.
    out.WriteCount(ops.size());
    for (const std::string& op_text : ops) {
        TListingScanner scan(op_text);
        const uint8_t op = ParseOpName(scan.ReadWord());
        out.WriteByte(op);
        out.WriteString(scan.ReadString());
        std::string operands;
        TByteWriter operand_out(operands);
        // Operands go into a separate buffer because their count must be written before them.
        int32_t count = 0;
        int32_t func_no = -1;
        while (!scan.AtEnd()) {
            const std::string tag = scan.ReadTag();
            if (tag == "fn") {
                // fn: is allowed once, before any operand, and only on ocFunc.
                if (op != ocFunc || count > 0 || func_no >= 0)
                    throw EKisoError("fn: comes first, in function calls only");
                func_no = static_cast<int32_t>(scan.ReadInteger());
                continue;
            }
            if (tag == "i") {
                operand_out.WriteByte(PT_INT);
                operand_out.WriteInt32(static_cast<int32_t>(scan.ReadInteger()));
            } else if (tag == "b") {
                operand_out.WriteByte(PT_BOOL);
                operand_out.WriteByte(static_cast<uint8_t>(scan.ReadInteger()));
            } else if (tag == "f") {
                const std::string raw = scan.ReadHex();
                if (raw.size() != kExtendedSize) throw EKisoError("f: takes 10 bytes");
                operand_out.WriteByte(PT_FLOAT);
                operand_out.WriteBytes(raw);
            } else if (tag == "s" || tag == "v") {
                // A v: reference is stored as a PT_NONE operand that carries the name.
                operand_out.WriteByte(tag == "s" ? PT_STR : PT_NONE);
                operand_out.WriteString(scan.ReadString());
            } else {
                throw EKisoError("unknown operand \"" + tag + ":\"");
            }
            ++count;
        }
        out.WriteInt32(count);
        if (op == ocFunc) {
            if (func_no < 0 || func_no > 255) throw EKisoError("a function call needs fn:NO");
            out.WriteByte(static_cast<uint8_t>(func_no));
        }
        out.WriteBytes(operands);
    }
    TByteReader in(bytes, "raw expression");
    // The built bytes fill expr through the same reader that loads compiled expressions.
    expr.ReadCompiled(in);
}

}  // namespace kiso
