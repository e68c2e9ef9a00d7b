/*
 * Compiles an expression by cutting pieces out of its text and putting a fresh temporary name in
 * their place. The pieces are string literals, then function calls, array subscripts and bare
 * parentheses, and each piece's contents compile recursively into operations that assign that
 * temporary. What remains is split at operator characters, unary signs are folded, and the
 * operators are reduced by precedence into three-address operations in ops_. All scanning runs on
 * a mask, so double-byte characters never count as syntax. Compile then drops copies between
 * temporaries, and WriteCompiled checks function names and argument counts as it writes.
 */
#include "expr/compiler.h"

#include <array>

#include "base/sjis.h"
#include "expr/convert.h"
#include "expr/functable.h"
#include "expr/raise.h"

namespace kiso {
namespace {

// Sub-expressions compile recursively; deeper nesting than this is refused.
constexpr int kMaxDepth = 256;

[[noreturn]] void SyntaxError() {
    Raise("構文エラー");
}

bool IsIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The characters that separate tokens.
bool IsOperatorChar(char c) {
    // Parentheses, brackets and commas are not among them: calls, subscripts and parenthesized
    // groups are replaced by temporaries before Tokenize runs.
    return std::string_view("%&*+-/<=>^|").find(c) != std::string_view::npos;
}

// The characters that make an argument an expression, and that end an array name.
bool IsExpressionChar(char c) {
    // It includes "=", so an argument such as a=b is compiled into a temporary too.
    return std::string_view("+-*/%|&^=[](),<>").find(c) != std::string_view::npos;
}

bool BeginsWithAny(std::string_view token, std::string_view chars) {
    return !token.empty() && chars.find(token.front()) != std::string_view::npos;
}

// The text with both bytes of every double-byte character replaced by 0xFF, so that syntax can
// be scanned byte by byte at the same offsets without a second byte ever passing for a quote,
// backslash, bracket or operator.
std::string Mask(std::string_view text) {
    std::string mask(text);
    for (size_t i = 0; i < text.size();) {
        // Each double-byte character keeps its two positions, so the mask has the text's length
        // and every offset found in it applies to the text.
        const size_t n = CharLength(text, i);
        if (n == 2) mask[i] = mask[i + 1] = '\xFF';
        i += n;
    }
    return mask;
}

// Without leading and trailing blanks and control characters.
std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    // Where char is signed, the cast to uint8_t stops bytes 0x80 and above from reading as
    // negative and being trimmed.
    while (begin < end && static_cast<uint8_t>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<uint8_t>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Position of the ")" closing the "(" at open, or npos.
size_t MatchingParen(std::string_view mask, size_t open) {
    int depth = 0;
    // Depth becomes 1 at the opening parenthesis itself; in "(a)(b)" with open 0 the result is 2.
    for (size_t i = open; i < mask.size(); ++i) {
        if (mask[i] == '(')
            ++depth;
        else if (mask[i] == ')' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

void CheckBalanced(std::string_view mask, char open, char close) {
    int depth = 0;
    for (char c : mask) {
        if (c == open)
            ++depth;
        else if (c == close && --depth < 0)
            SyntaxError();
    }
    if (depth != 0) SyntaxError();
}

// The non-blank character before position i is an identifier character.
bool PrecededByIdentifier(std::string_view mask, size_t i) {
    // Blanks between a name and "(" are skipped, so "f (x)" is still a call.
    while (i > 0 && mask[i - 1] == ' ')
        --i;
    return i > 0 && IsIdentChar(mask[i - 1]);
}

// Splits at "," outside square brackets.
std::vector<std::string> SplitArguments(std::string_view text) {
    const std::string mask = Mask(text);
    std::vector<std::string> parts;
    // Only brackets are tracked: a call inside the arguments has already been replaced, because
    // ExtractCalls takes the rightmost call's "(" first.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '[')
            ++depth;
        else if (mask[i] == ']' && --depth < 0)
            SyntaxError();
        else if (mask[i] == ',' && depth == 0) {
            parts.push_back(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (depth != 0) SyntaxError();
    parts.push_back(Trim(text.substr(start)));
    return parts;
}

// Parentheses around the whole argument, as long as the first "(" closes at the end.
std::string StripParentheses(std::string text) {
    // Strips repeatedly, so "((a))" becomes "a", but "(a)+(b)" stays as it is, since its first "("
    // closes at offset 2.
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')' &&
           MatchingParen(Mask(text), 0) == text.size() - 1) {
        text = Trim(std::string_view(text).substr(1, text.size() - 2));
    }
    return text;
}

// Slots a group does not use are value-initialized with an empty text, which FindOperator skips.
struct TOperator {
    std::string_view text;
    uint8_t op;
};

// Precedence groups, tightest first; "=" last.
constexpr std::array<std::array<TOperator, 6>, 9> kPrecedence = {{
    {{{"*", ocMul}, {"/", ocDiv}, {"%", ocMod}}},
    {{{"+", ocPlus}, {"-", ocMinus}}},
    {{{"<<", ocShiftL}, {">>", ocShiftR}}},
    {{{"==", ocEqual},
      {">=", ocEBig},
      {"<=", ocESmall},
      {">", ocBig},
      {"<", ocSmall},
      {"<>", ocNEqual}}},
    {{{"++", ocComboStr}}},
    {{{"&", ocAnd}}},
    {{{"^", ocXor}}},
    {{{"|", ocOr}}},
    {{{"=", ocTo}}},
}};

bool IsOperatorToken(std::string_view token) {
    return !token.empty() && IsOperatorChar(token.front());
}

// The leftmost operator of the tightest group present: its position and opcode, or npos.
size_t FindOperator(const std::vector<std::string>& tokens, uint8_t& op) {
    // Groups are the outer loop and tokens the inner one. An operator of a tighter group wins
    // wherever it stands, and among equals the leftmost wins, so "a - b + c" is (a - b) + c.
    for (const auto& group : kPrecedence) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (!IsOperatorToken(tokens[i])) continue;
            for (const TOperator& candidate : group) {
                if (!candidate.text.empty() && tokens[i] == candidate.text) {
                    op = candidate.op;
                    return i;
                }
            }
        }
    }
    return std::string::npos;
}

std::vector<std::string> Tokenize(std::string_view text) {
    // Only these pairs are read as one token; "=<" becomes "=" then "<".
    static constexpr std::string_view kPairs[] = {"==", ">=", "<=", "++", "<>", "<<", ">>"};
    const std::string mask = Mask(text);
    std::vector<std::string> tokens;
    size_t start = 0;
    auto flush = [&](size_t end) {
        std::string operand = Trim(text.substr(start, end - start));
        if (!operand.empty()) tokens.push_back(std::move(operand));
    };
    for (size_t i = 0; i < mask.size();) {
        if (!IsOperatorChar(mask[i])) {
            ++i;
            continue;
        }
        // The operand before the operator is trimmed and dropped when empty, so adjacent operators
        // give adjacent operator tokens.
        flush(i);
        size_t length = 1;
        for (std::string_view pair : kPairs) {
            if (std::string_view(mask).substr(i, 2) == pair) length = 2;
        }
        // Taken from the mask, which equals the text here because operator characters are single
        // bytes.
        tokens.emplace_back(mask.substr(i, length));
        i += length;
        start = i;
    }
    flush(mask.size());
    return tokens;
}

bool IsPlainTemp(std::string_view name) {
    // Element temporaries and the result temporary are kept out of copy propagation.
    return name.starts_with(kTempPrefix) && !name.starts_with(kElementTempPrefix) &&
           name != kResultTemp;
}

void WriteOperand(TByteWriter& out, const std::string& text, TConstantLookup constants) {
    int32_t constant = 0;
    // Integers are tried before floats, so "3" is written as an integer; only the uppercase TRUE
    // and FALSE are booleans.
    if (int32_t i; TryStrToInt(text, i)) {
        out.WriteByte(1);
        out.WriteInt32(i);
    } else if (Extended x; TryStrToFloat(text, x)) {
        out.WriteByte(2);
        out.WriteExtended(x);
    } else if (text == "TRUE" || text == "FALSE") {
        out.WriteByte(3);
        out.WriteByte(text == "TRUE" ? 1 : 0);
    } else if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
        out.WriteByte(4);
        out.WriteString(std::string_view(text).substr(1, text.size() - 2));
    } else if (constants && constants(text, constant)) {
        out.WriteByte(1);
        out.WriteInt32(constant);
    } else {
        out.WriteByte(0);
        out.WriteString(text);
    }
}

}  // namespace

void TBuildKisoParser::Compile(std::string_view text) {
    // Only the operations from this call go through copy propagation; earlier ones stay as they
    // are.
    const size_t first_op = ops_.size();
    CompileText(std::string(text), 0);
    PropagateCopies(first_op);
}

std::string TBuildKisoParser::NewTemp() {
    // Both kinds of temporary draw on one counter, so names stay distinct across every Compile on
    // this parser.
    return std::string(kTempPrefix) + std::to_string(temp_counter_++);
}

std::string TBuildKisoParser::NewElementTemp() {
    return std::string(kElementTempPrefix) + std::to_string(temp_counter_++);
}

void TBuildKisoParser::Append(uint8_t op, std::string dest, std::vector<std::string> operands) {
    ops_.push_back({op, std::move(dest), std::move(operands)});
}

void TBuildKisoParser::CompileAssignment(const std::string& temp, std::string_view expression,
                                         int depth) {
    // The piece compiles as an assignment to the temporary, one level deeper, so nesting counts
    // against kMaxDepth.
    CompileText(temp + " = " + std::string(expression), depth + 1);
}

void TBuildKisoParser::CompileText(std::string text, int depth) {
    if (depth > kMaxDepth) SyntaxError();
    // Strings go first so their contents are never read as calls or operators. Calls go before
    // bare parentheses, which skip any "(" that follows an identifier.
    ExtractStrings(text);
    ExtractCalls(text, depth);
    ExtractSubscripts(text, depth);
    ExtractParentheses(text, depth);
    std::vector<std::string> tokens = Tokenize(text);
    FoldUnarySigns(tokens);
    CompileTokens(std::move(tokens), text);
}

void TBuildKisoParser::ExtractStrings(std::string& text) {
    for (;;) {
        // The mask is rebuilt on each pass because the previous replacement changed the text.
        const std::string mask = Mask(text);
        const size_t open = mask.find('"');
        if (open == std::string::npos) return;
        std::string literal = "\"";
        size_t i = open + 1;
        bool closed = false;
        while (i < text.size()) {
            const size_t n = CharLength(text, i);
            const char c = mask[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\' && i + 1 < text.size()) {
                const char next = mask[i + 1];
                if (next == '"' || next == '\\') {
                    literal += next;
                    i += 2;
                    continue;
                }
                if (next == 'n') {
                    literal += "\r\n";
                    i += 2;
                    continue;
                }
            }
            // Bytes come from the text, not the mask, so double-byte characters are copied
            // unchanged.
            literal.append(text, i, n);
            i += n;
        }
        // Returning also leaves any later quotes in the text unprocessed.
        if (!closed) return;  // an unclosed quote stays in the text
        literal += '"';
        std::string temp = NewTemp();
        // The span from the opening quote through the closing one is replaced; for "a\"b" the
        // temporary is assigned the operand a"b with the outer quotes kept.
        text.replace(open, i - open + 1, temp);
        Append(ocTo, std::move(temp), {std::move(literal)});
    }
}

std::string TBuildKisoParser::ArgumentOperand(std::string_view argument, int depth) {
    // With the outer parentheses gone, "(x)" is used as x directly. Any expression character, as
    // in "a+1" or "-1", sends the text through a new temporary.
    std::string text = StripParentheses(Trim(argument));
    const std::string mask = Mask(text);
    for (char c : mask) {
        if (IsExpressionChar(c)) {
            std::string temp = NewTemp();
            CompileAssignment(temp, text, depth);
            return temp;
        }
    }
    return text;
}

void TBuildKisoParser::ExtractCalls(std::string& text, int depth) {
    for (;;) {
        const std::string mask = Mask(text);
        CheckBalanced(mask, '(', ')');
        size_t open = std::string::npos;
        // Takes the rightmost "(" that follows a name: a call nested in another's arguments always
        // opens further right, so it is replaced first.
        for (size_t i = mask.size(); i-- > 0;) {
            if (mask[i] == '(' && PrecededByIdentifier(mask, i)) {
                open = i;
                break;
            }
        }
        if (open == std::string::npos) return;
        size_t start = open;
        while (start > 0 && mask[start - 1] == ' ')
            --start;
        while (start > 0 && IsIdentChar(mask[start - 1]))
            --start;
        const size_t close = MatchingParen(mask, open);
        std::string name = Trim(std::string_view(text).substr(start, open - start));
        const std::string arguments =
            Trim(std::string_view(text).substr(open + 1, close - open - 1));
        std::string temp = NewTemp();
        std::vector<std::string> operands{std::move(name)};
        if (!arguments.empty()) {
            for (const std::string& argument : SplitArguments(arguments))
                operands.push_back(ArgumentOperand(argument, depth));
        }
        text.replace(start, close - start + 1, temp);
        // Appended after its arguments' operations, which ArgumentOperand has already emitted.
        Append(ocFunc, std::move(temp), std::move(operands));
    }
}

void TBuildKisoParser::ExtractSubscripts(std::string& text, int depth) {
    for (;;) {
        const std::string mask = Mask(text);
        CheckBalanced(mask, '[', ']');
        // The last "[" has no other "[" after it, so the first "]" that follows closes it and its
        // subscripts hold no brackets.
        const size_t open = mask.rfind('[');
        if (open == std::string::npos) return;
        size_t name_end = open;
        while (name_end > 0 && mask[name_end - 1] == ' ')
            --name_end;
        // A subscript must follow a name, so "(a)[1]" or "+[1]" is refused.
        if (name_end > 0 && IsExpressionChar(mask[name_end - 1])) SyntaxError();
        size_t start = name_end;
        // For "x + arr[i+1]" the name is "arr", and the text becomes "x + " followed by an element
        // temporary.
        while (start > 0 && mask[start - 1] != ' ' && !IsExpressionChar(mask[start - 1]))
            --start;
        const size_t close = mask.find(']', open);
        const std::string_view inner = std::string_view(text).substr(open + 1, close - open - 1);
        if (Trim(inner).empty()) Raise("配列の添え字が不正です");
        std::string temp = NewElementTemp();
        std::vector<std::string> operands{text.substr(start, name_end - start)};
        const std::string inner_mask = Mask(inner);
        size_t part = 0;
        for (size_t i = 0; i <= inner.size(); ++i) {
            if (i == inner.size() || inner_mask[i] == ',') {
                operands.push_back(ArgumentOperand(inner.substr(part, i - part), depth));
                part = i + 1;
            }
        }
        text.replace(start, close - start + 1, temp);
        Append(ocDimTo, std::move(temp), std::move(operands));
    }
}

void TBuildKisoParser::ExtractParentheses(std::string& text, int depth) {
    for (;;) {
        const std::string mask = Mask(text);
        size_t open = std::string::npos;
        for (size_t i = mask.size(); i-- > 0;) {
            // The rightmost bare "(" has no other "(" after it, so it contains no other group.
            if (mask[i] == '(' && !PrecededByIdentifier(mask, i)) {
                open = i;
                break;
            }
        }
        if (open == std::string::npos) return;
        const size_t close = MatchingParen(mask, open);
        if (close == std::string::npos) SyntaxError();
        std::string temp = NewTemp();
        CompileAssignment(temp, std::string_view(text).substr(open + 1, close - open - 1), depth);
        text.replace(open, close - open + 1, temp);
    }
}

void TBuildKisoParser::FoldUnarySigns(std::vector<std::string>& tokens) {
    // Scans right to left from the second-to-last token, so a sign always has an operand after it
    // and a run of signs folds inward. For "a * - - b", #1 = 0 - b, then #2 = 0 - #1, leaving a *
    // #2. A sign at index 0 is left to CompileTokens.
    for (ptrdiff_t i = static_cast<ptrdiff_t>(tokens.size()) - 2; i >= 1; --i) {
        const auto at = static_cast<size_t>(i);
        if (tokens[at] != "+" && tokens[at] != "-") continue;
        // The sign is unary when the token before it is an operator, an opening bracket or a
        // separator; after an operand it stays binary.
        if (!BeginsWithAny(tokens[at - 1], "=+-*/%&^|[(,<>")) continue;
        if (tokens[at] == "+") {
            tokens.erase(tokens.begin() + i);
            continue;
        }
        std::string temp = NewTemp();
        Append(ocMinus, temp, {"0", tokens[at + 1]});
        tokens[at] = std::move(temp);
        tokens.erase(tokens.begin() + i + 1);
    }
}

void TBuildKisoParser::CompileTokens(std::vector<std::string> tokens, const std::string& text) {
    // A blank expression still gives a result operation, with the text as its operand.
    if (tokens.empty()) {
        Append(ocTo, std::string(kResultTemp), {text});
        return;
    }
    bool assigned = false;
    while (!tokens.empty()) {
        uint8_t op = ocNone;
        // Each pass reduces one operator: "a + b * c" gives #0 = b * c, then #1 = a + #0, and the
        // lone #1 is copied into the result temporary.
        const size_t at = FindOperator(tokens, op);
        if (at == std::string::npos) {
            // After an assignment the expression has no result. A leftover operand there is an
            // error, and so are several operands with no operator between them.
            if (assigned || tokens.size() > 1) SyntaxError();
            Append(ocTo, std::string(kResultTemp), {tokens.front()});
            tokens.clear();
            break;
        }
        if (at + 1 >= tokens.size()) SyntaxError();
        const auto pos = static_cast<ptrdiff_t>(at);
        if (op == ocTo) {
            // Assignment is reduced leftmost first, so in "a = b = c" the remaining "= c" has no
            // target and is refused.
            if (at == 0) SyntaxError();
            Append(ocTo, tokens[at - 1], {tokens[at + 1]});
            tokens.erase(tokens.begin() + pos - 1, tokens.begin() + pos + 2);
            assigned = true;
        } else if (at > 0) {
            // Two operators in a row, such as "a * / b", are refused.
            if (BeginsWithAny(tokens[at - 1], "+-*/%|&^=[(<>")) SyntaxError();
            std::string temp = NewTemp();
            Append(op, temp, {tokens[at - 1], tokens[at + 1]});
            tokens.erase(tokens.begin() + pos, tokens.begin() + pos + 2);
            tokens[at - 1] = std::move(temp);
        } else {
            // Only a leading sign may stand without a left operand; "-a" becomes 0 - a.
            if (op != ocPlus && op != ocMinus) SyntaxError();
            std::string temp = NewTemp();
            Append(op, temp, {"0", tokens[1]});
            tokens.erase(tokens.begin());
            tokens[0] = std::move(temp);
        }
    }
}

void TBuildKisoParser::PropagateCopies(size_t first_op) {
    // A copy between two plain temporaries is removed, and its target is renamed to its source in
    // every later operation. For "(a+b)*c", #0 = #1 is erased and #2 = #0 * c becomes #2 = #1 * c.
    for (size_t i = first_op; i < ops_.size();) {
        const TBuildOpeData& op = ops_[i];
        if (op.Op != ocTo || op.Operands.size() != 1 || !IsPlainTemp(op.Dest) ||
            !IsPlainTemp(op.Operands[0])) {
            ++i;
            continue;
        }
        // Copied out because the erase below invalidates op; i is not advanced afterwards, since
        // the next operation moves into its place.
        const std::string from = op.Dest;
        const std::string to = op.Operands[0];
        for (size_t j = i + 1; j < ops_.size(); ++j) {
            if (ops_[j].Dest == from) ops_[j].Dest = to;
            for (std::string& operand : ops_[j].Operands)
                if (operand == from) operand = to;
        }
        ops_.erase(ops_.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TBuildKisoParser::WriteCompiled(TByteWriter& out) const {
    out.WriteCount(ops_.size());
    for (const TBuildOpeData& op : ops_) {
        out.WriteByte(op.Op);
        out.WriteString(op.Dest);
        size_t first_operand = 0;
        if (op.Op == ocFunc) {
            // Operand 0 is always a function name, whatever it looks like.
            const std::string& name = op.Operands.at(0);
            const int no = FindSysFunc(name);
            if (no < 0) Raise("\"", name, "\" 関数名がありません");
            const TSysFuncInfo& info = SysFuncInfo(static_cast<uint8_t>(no));
            // A negative max_args sets no upper bound.
            const auto args = static_cast<int32_t>(op.Operands.size() - 1);
            if (args < info.min_args || (info.max_args >= 0 && args > info.max_args))
                Raise("", name, " 引数の数が不正です");
            // A call writes its argument count and function number in place of an operand count,
            // and the name itself is not written.
            out.WriteInt32(args);
            out.WriteByte(static_cast<uint8_t>(no));
            first_operand = 1;
        } else {
            out.WriteCount(op.Operands.size());
        }
        for (size_t i = first_operand; i < op.Operands.size(); ++i)
            WriteOperand(out, op.Operands[i], constants_);
    }
}

}  // namespace kiso
