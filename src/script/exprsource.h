#pragma once

// Compiled expressions as listings show them: source text where compiling it gives back the
// very same bytes, else the operation list in a raw form that does.
#include <optional>
#include <string>
#include <string_view>

#include "expr/parser.h"

namespace kiso {

// The byte form of the expression.
std::string ExpressionBytes(const TKisoParser& expr);
// Source text (Shift-JIS) that compiles to exactly the expression's bytes, or nothing.
std::optional<std::string> ExpressionSource(const TKisoParser& expr);

// The raw form (UTF-8): operations separated by ';', each the opcode name, the destination and
// the operands as i:INT, f:HEX (the 10 bytes), b:BYTE, s:"TEXT", v:"NAME", and fn:NO first for a
// function call, as in  ocPlus "____0" i:1 v:"x"; ocTo "a" v:"____0".
std::string RawExpression(const TKisoParser& expr);
// Reads the raw form; raises EKisoError for text that is not one.
void ParseRawExpression(std::string_view text, TKisoParser& expr);

}  // namespace kiso
