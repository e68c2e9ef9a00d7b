/*
 * Renders one compiled operation as a line of text for listings. DescribeOperation picks the
 * layout from the opcode and the operand count. Every operand goes through DescribeOperand, which
 * prints references by name and literals in a form that shows their kind.
 */
#include "expr/listing.h"

#include "base/sjis.h"
#include "expr/convert.h"
#include "expr/functable.h"
#include "expr/parser.h"

namespace kiso {
namespace {

std::string QuoteString(const std::string& text) {
    std::string out = "\"";
    // The loop steps by whole characters as CharLength measures them. So a byte inside a longer
    // character that equals a backslash or a double quote is copied, not escaped.
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        const char c = text[i];
        // Only the CR LF pair becomes \n and consumes both bytes. A lone CR or LF is copied as is.
        if (n == 1 && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\\n";
            ++i;
        } else if (n == 1 && (c == '"' || c == '\\')) {
            out += '\\';
            out += c;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string DescribeOperand(const TCustomParam& value) {
    if (value.IsReference()) return static_cast<const TParamVar&>(value).RefName();
    switch (value.GetKind()) {
        case PT_INT:
            return IntToStr(value.GetInt());
        case PT_FLOAT: {
            std::string text = FloatToStr(value.GetFloat());
            // A float whose text has no '.', 'E' or 'N' gets ".0" appended, so 3 prints as "3.0".
            // "1E20" stays as it is, and so do "NAN", "INF" and "-INF", since each contains N.
            if (text.find_first_of(".EN") == std::string::npos) text += ".0";
            return text;
        }
        case PT_BOOL:
            return value.GetFlag() ? "TRUE" : "FALSE";
        default:
            return QuoteString(value.GetStr());
    }
}

std::string JoinOperands(const TOpeData& op, size_t first) {
    std::string text;
    for (size_t i = first; i < op.Operands.size(); ++i) {
        if (i > first) text += ", ";
        text += DescribeOperand(*op.Operands[i]);
    }
    return text;
}

}  // namespace

std::string DescribeOperation(const TOpeData& op) {
    std::string text = op.Dest + " := ";
    const std::string symbol(OpCodeText(op.Op));
    if (op.Op == ocFunc) {
        // A function number outside the table prints as '#' followed by its number.
        if (op.FuncNo < kSysFuncCount) {
            text.append(SysFuncInfo(op.FuncNo).name);
        } else {
            text.push_back('#');
            text.append(IntToStr(op.FuncNo));
        }
        text.push_back('(');
        text.append(JoinOperands(op, 0));
        text.push_back(')');
    } else if (op.Op == ocDimTo && !op.Operands.empty()) {
        text += DescribeOperand(*op.Operands[0]) + "[" + JoinOperands(op, 1) + "]";
    } else if (!symbol.empty() && op.Operands.size() == 2) {
        text += DescribeOperand(*op.Operands[0]) + " " + symbol + " " +
                DescribeOperand(*op.Operands[1]);
    } else {
        text += JoinOperands(op, 0);
    }
    const std::string_view name = OpCodeName(op.Op);
    text += "  (" + (name.empty() ? "op " + IntToStr(op.Op) : std::string(name)) + ")";
    return text;
}

}  // namespace kiso
