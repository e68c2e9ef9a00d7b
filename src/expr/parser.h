#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "expr/compiler.h"
#include "expr/opcodes.h"
#include "expr/values.h"

namespace kiso {

class TParamCollection;
class TParamCollectionItem;
class TSysFuncMan;

// An operation as the player runs it: literals are ready values, variables unlinked references.
struct TOpeData {
    uint8_t Op = ocNone;
    std::string Dest;
    uint8_t FuncNo = 0;  // ocFunc only
    std::vector<std::unique_ptr<TCustomParam>> Operands;
};

// The temporaries of one evaluation. They are looked up before the store and are invisible to
// everything else, so an evaluation that runs while another is under way (a system function
// compiling and running text) cannot touch the outer one's temporaries. Their storage is kept
// for the next evaluation.
class TTempFrame {
  public:
    TParamCollectionItem* Find(std::string_view name) const;
    TParamCollectionItem& Create(std::string_view name, uint8_t kind);
    // Drops every temporary of the evaluation.
    void Release();

  private:
    std::vector<std::unique_ptr<TParamCollectionItem>> items_;
    size_t used_ = 0;
};

// A compiled expression as a page command owns it: read from the byte form, run against the
// variable store any number of times.
class TKisoParser {
  public:
    TKisoParser();
    ~TKisoParser();
    TKisoParser(const TKisoParser&) = delete;
    TKisoParser& operator=(const TKisoParser&) = delete;

    // Replaces the operations. Raises EReadError for bytes that end early or hold counts or
    // lengths they cannot; unknown operand tags read as variable names.
    void ReadCompiled(TByteReader& in);
    // Each operand as its kind code and element 0, or a reference as kind 0 and its name.
    void WriteCompiled(TByteWriter& out) const;
    void CopyFrom(const TKisoParser& other);

    // Runs the operations once. An error stops the run silently, the operations already done
    // keeping their effects (LastError tells what it was). Afterwards Result holds the value
    // of a value expression, or nullptr.
    void Execute(TParamCollection& params, const TSysFuncMan& funcs);
    const TCustomParam* Result() const { return has_result_ ? result_.get() : nullptr; }
    // The message of the error that stopped the last run; empty when it ran to the end.
    const std::string& LastError() const { return last_error_; }

    const std::vector<TOpeData>& Ops() const { return ops_; }

  private:
    void TakeResult(TCustomParam& value);

    std::vector<TOpeData> ops_;
    std::unique_ptr<TCustomParam> result_;
    bool has_result_ = false;
    std::string last_error_;
    // One frame per evaluation of this parser under way; reused between runs.
    std::vector<std::unique_ptr<TTempFrame>> frames_;
    size_t running_ = 0;
};

// Compiles text and loads its byte form into parser: the path every expression compiled at run
// time takes (without constants), and that of the authoring tools (with them). Raises the
// compiler's errors.
void CompileExpression(std::string_view text, TKisoParser& parser,
                       TConstantLookup constants = nullptr);

// The run-time compile-and-run path: false for empty text or text that does not compile (the
// error is dropped); true once it ran, whatever happened while it ran.
bool EvaluateText(std::string_view text, TParamCollection& params, const TSysFuncMan& funcs);

}  // namespace kiso
