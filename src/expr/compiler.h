#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "expr/opcodes.h"

namespace kiso {

// An operation as compiled: operands are still texts. For ocFunc operand 0 is the function name,
// for ocDimTo the array name; the rest are the arguments or subscripts.
struct TBuildOpeData {
    uint8_t Op = ocNone;
    std::string Dest;
    std::vector<std::string> Operands;

    bool operator==(const TBuildOpeData&) const = default;
};

// Named integer constants an authoring tool writes as literals (the component model's PR_ and LT_
// names); the player's own run-time compiling knows none, as a name is a variable there.
using TConstantLookup = bool (*)(std::string_view name, int32_t& value);

// Compiles expression text into a flat list of three-address operations through temporaries,
// and writes the byte form the player loads.
class TBuildKisoParser {
  public:
    // Appends the operations for the text. Raises "構文エラー", "配列の添え字が不正です".
    void Compile(std::string_view text);
    // Raises "\"%s\" 関数名がありません" for an unknown function and "NAME 引数の数が不正です" for
    // a wrong number of arguments.
    void WriteCompiled(TByteWriter& out) const;
    // Operands that are names of constants are written as integer literals.
    void SetConstants(TConstantLookup constants) { constants_ = constants; }

    const std::vector<TBuildOpeData>& Ops() const { return ops_; }
    int32_t TempCounter() const { return temp_counter_; }

  private:
    void CompileText(std::string text, int depth);
    void ExtractStrings(std::string& text);
    void ExtractCalls(std::string& text, int depth);
    void ExtractSubscripts(std::string& text, int depth);
    void ExtractParentheses(std::string& text, int depth);
    void CompileTokens(std::vector<std::string> tokens, const std::string& text);
    void FoldUnarySigns(std::vector<std::string>& tokens);
    // A call argument or subscript as an operand: itself, or a temporary computed first.
    std::string ArgumentOperand(std::string_view argument, int depth);
    void CompileAssignment(const std::string& temp, std::string_view expression, int depth);
    void PropagateCopies(size_t first_op);
    std::string NewTemp();
    std::string NewElementTemp();
    void Append(uint8_t op, std::string dest, std::vector<std::string> operands);

    std::vector<TBuildOpeData> ops_;
    int32_t temp_counter_ = 0;
    TConstantLookup constants_ = nullptr;
};

}  // namespace kiso
