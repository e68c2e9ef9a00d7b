// Running compiled expressions: TKisoParser::Execute and the run-time compile path.
#include <climits>
#include <new>
#include <stdexcept>

#include "base/cp932.h"
#include "base/errors.h"
#include "expr/convert.h"
#include "expr/parser.h"
#include "expr/raise.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

namespace kiso {
namespace {

// Subscripts of one element reference; more dimensions than this are read into the heap.
constexpr size_t kInlineSubscripts = 8;

// One run of a parser's operations: finds names in its own temporaries first, then the store.
class TEvaluation final : public TVariableFinder {
  public:
    TEvaluation(TParamCollection& params, const TSysFuncMan& funcs, TTempFrame& temps)
        : params_(params), funcs_(funcs), temps_(temps) {}

    // Temporaries shadow store entries only for names IsTempName accepts. Any other name goes
    // straight to params_, and a temporary name not yet created also falls back to the store.
    TParamCollectionItem* Find(std::string_view name) override {
        if (IsTempName(name)) {
            if (TParamCollectionItem* temp = temps_.Find(name)) return temp;
        }
        return params_.Find(name);
    }

    void Step(const TOpeData& op);

  private:
    TParamCollectionItem& CreateTemporary(const TOpeData& op);
    uint8_t TemporaryKind(const TOpeData& op) const;
    void AimElementRef(const TOpeData& op, TParamVar& ref);
    void Compute(const TOpeData& op, TParamCollectionItem& dest);

    TParamCollection& params_;
    const TSysFuncMan& funcs_;
    TTempFrame& temps_;
};

// Builds the message from the destination, the opcode name (or its number when OpCodeName has
// none) and each operand's text on its own line, then raises. It never returns.
[[noreturn]] void RaiseBadOperation(const TOpeData& op) {
    std::string text = op.Dest + Utf8ToCp932("演算タイプ:");
    const std::string_view name = OpCodeName(op.Op);
    text += name.empty() ? IntToStr(op.Op) : std::string(name);
    for (const auto& operand : op.Operands)
        text += "\r\n" + operand->GetStr();
    Raise("不正な式\r\n\r\n代入先:", text, "");
}

// Checks the operand index, so an operation with too few operands raises as a bad operation
// instead of reading past the vector.
const TCustomParam& Operand(const TOpeData& op, size_t i) {
    if (i >= op.Operands.size()) RaiseBadOperation(op);
    return *op.Operands[i];
}

// Unlinks the operation's references however the step ends.
class TUnlinkOperands {
  public:
    explicit TUnlinkOperands(const TOpeData& op) : op_(op) {}
    // Runs both on normal return and during unwinding from a raise, so no reference operand stays
    // linked to this evaluation once Step leaves.
    ~TUnlinkOperands() {
        for (const auto& operand : op_.Operands)
            if (operand->IsReference()) static_cast<TParamVar&>(*operand).Unlink();
    }
    TUnlinkOperands(const TUnlinkOperands&) = delete;
    TUnlinkOperands& operator=(const TUnlinkOperands&) = delete;

  private:
    const TOpeData& op_;
};

// 32-bit two's complement arithmetic without undefined behaviour: sums and products wrap, and
// the two quotients the processor cannot form raise as the original does.
int32_t IntArithmetic(uint8_t op, int32_t a, int32_t b) {
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    switch (op) {
        case ocPlus:
            // Unsigned arithmetic wraps modulo 2^32 and is cast back, so INT32_MAX + 1 gives
            // INT32_MIN.
            return static_cast<int32_t>(ua + ub);
        case ocMinus:
            return static_cast<int32_t>(ua - ub);
        case ocMul:
            return static_cast<int32_t>(ua * ub);
        default:
            // Reached by ocDiv and by ocMod from Compute's bitwise group. INT32_MIN / -1 and
            // INT32_MIN % -1 both raise, because the quotient 2^31 does not fit in int32.
            if (b == 0) Raise("Division by zero");
            if (a == INT32_MIN && b == -1) Raise("Integer overflow");
            return op == ocDiv ? a / b : a % b;
    }
}

Extended FloatArithmetic(uint8_t op, Extended a, Extended b) {
    switch (op) {
        case ocPlus:
            return a + b;
        case ocMinus:
            return a - b;
        case ocMul:
            return a * b;
        default:
            // Only an exact zero divisor raises. Other results, such as overflow to infinity, pass
            // through.
            if (b == 0) Raise("Floating point division by zero");
            return a / b;
    }
}

template <class T>
bool CompareValues(uint8_t op, const T& a, const T& b) {
    switch (op) {
        case ocEqual:
            return a == b;
        case ocBig:
            return a > b;
        case ocSmall:
            return a < b;
        case ocEBig:
            return a >= b;
        case ocESmall:
            return a <= b;
        default:
            return a != b;  // ocNEqual
    }
}

bool Compare(uint8_t op, const TCustomParam& a, const TCustomParam& b) {
    // The left operand's kind picks the comparison, and the right operand is read through the same
    // getter. With a string on the left, a number on the right is compared as whatever GetStr
    // gives for it.
    switch (a.GetKind()) {
        case PT_STR:
            return CompareValues(op, a.GetStr(), b.GetStr());
        case PT_FLOAT:
            return CompareValues(op, a.GetFloat(), b.GetFloat());
        case PT_BOOL:
            return CompareValues(op, a.GetFlag(), b.GetFlag());
        default:
            return CompareValues(op, a.GetInt(), b.GetInt());
    }
}

void TEvaluation::Step(const TOpeData& op) {
    // Declared before any Link so that its destructor unlinks on every exit, including the raises
    // below.
    TUnlinkOperands unlink(op);
    for (const auto& operand : op.Operands)
        if (operand->IsReference()) static_cast<TParamVar&>(*operand).Link(*this);
    if (op.Op == ocNone || op.Op > kLastOpCode) RaiseBadOperation(op);
    TParamCollectionItem* dest = Find(op.Dest);
    // Only temporary names are created on demand. A missing ordinary variable raises with its
    // name.
    if (!dest && IsTempName(op.Dest)) dest = &CreateTemporary(op);
    if (!dest) Raise("\"", op.Dest, "\" 変数がありません");
    Compute(op, *dest);
}

// Picks a new temporary's kind from its operation. Arithmetic follows the left operand: a string
// under + gives a string, a float gives a float, and anything else, including a string under -, *
// or /, gives an integer.
uint8_t TEvaluation::TemporaryKind(const TOpeData& op) const {
    switch (op.Op) {
        case ocTo:
            return Operand(op, 0).GetKind();
        case ocPlus:
        case ocMinus:
        case ocMul:
        case ocDiv: {
            const uint8_t a = Operand(op, 0).GetKind();
            if (a == PT_STR && op.Op == ocPlus) return PT_STR;
            return a == PT_FLOAT ? PT_FLOAT : PT_INT;
        }
        case ocDimTo:
            return PT_NONE;
        case ocFunc:
            // FuncNo is checked against the table size before the function manager sees it.
            if (op.FuncNo >= kSysFuncCount) RaiseBadOperation(op);
            return funcs_.ResultKind(op.FuncNo, op.Operands);
        case ocEqual:
        case ocBig:
        case ocSmall:
        case ocEBig:
        case ocESmall:
        case ocNEqual:
            return PT_BOOL;
        case ocComboStr:
            return PT_STR;
        default:
            return PT_INT;
    }
}

TParamCollectionItem& TEvaluation::CreateTemporary(const TOpeData& op) {
    const uint8_t kind = TemporaryKind(op);
    TParamCollectionItem& temp = temps_.Create(op.Dest, kind);
    // An ocDimTo temporary is created with kind PT_NONE and then aimed at the array element, so
    // later operations reach the element through it.
    if (op.Op == ocDimTo) AimElementRef(op, static_cast<TParamVar&>(*temp.Value()));
    return temp;
}

void TEvaluation::AimElementRef(const TOpeData& op, TParamVar& ref) {
    const TCustomParam& array = Operand(op, 0);
    // The array arrives either as a reference, whose target name is used, or as a string value
    // holding the name.
    const std::string name =
        array.IsReference() ? static_cast<const TParamVar&>(array).RefName() : array.GetStr();
    const size_t count = op.Operands.size() - 1;
    int32_t inline_subscripts[kInlineSubscripts];
    std::vector<int32_t> heap_subscripts;
    int32_t* subscripts = inline_subscripts;
    // Up to kInlineSubscripts subscripts stay in the stack array. More are read into
    // heap_subscripts, which lives until SetElementRef returns.
    if (count > kInlineSubscripts) {
        heap_subscripts.resize(count);
        subscripts = heap_subscripts.data();
    }
    for (size_t i = 0; i < count; ++i)
        subscripts[i] = op.Operands[i + 1]->GetInt();
    ref.SetElementRef(*this, name, {subscripts, count});
}

void TEvaluation::Compute(const TOpeData& op, TParamCollectionItem& dest_item) {
    TCustomParam& dest = *dest_item.Value();
    switch (op.Op) {
        case ocTo: {
            const TCustomParam& a = Operand(op, 0);
            // Plain assignment converts the value to the destination's existing kind. A
            // destination of kind PT_NONE is left unchanged.
            switch (dest.GetKind()) {
                case PT_INT:
                    dest.SetInt(a.GetInt());
                    break;
                case PT_FLOAT:
                    dest.SetFloat(a.GetFloat());
                    break;
                case PT_BOOL:
                    dest.SetFlag(a.GetFlag());
                    break;
                case PT_STR:
                    dest.SetStr(a.GetStr());
                    break;
                default:
                    break;
            }
            break;
        }
        case ocPlus:
        case ocMinus:
        case ocMul:
        case ocDiv: {
            const TCustomParam& a = Operand(op, 0);
            const TCustomParam& b = Operand(op, 1);
            // The destination's kind, not the operands', picks float or integer arithmetic. For a
            // new temporary that kind came from TemporaryKind.
            if (dest.GetKind() == PT_FLOAT) {
                const Extended x = a.GetFloat();
                dest.SetFloat(FloatArithmetic(op.Op, x, b.GetFloat()));
            } else {
                const int32_t i = a.GetInt();
                dest.SetInt(IntArithmetic(op.Op, i, b.GetInt()));
            }
            break;
        }
        case ocMod:
        case ocOr:
        case ocAnd:
        case ocXor:
        case ocShiftL:
        case ocShiftR: {
            const int32_t a = Operand(op, 0).GetInt();
            // The right operand's bits are used as unsigned for the bitwise forms and for the
            // shift count.
            const auto b = static_cast<uint32_t>(Operand(op, 1).GetInt());
            const auto ua = static_cast<uint32_t>(a);
            switch (op.Op) {
                case ocMod:
                    dest.SetInt(IntArithmetic(ocMod, a, static_cast<int32_t>(b)));
                    break;
                case ocOr:
                    dest.SetInt(static_cast<int32_t>(ua | b));
                    break;
                case ocAnd:
                    dest.SetInt(static_cast<int32_t>(ua & b));
                    break;
                case ocXor:
                    dest.SetInt(static_cast<int32_t>(ua ^ b));
                    break;
                case ocShiftL:
                    // The count is masked to 0-31, so shifting by 33 shifts by 1 and a shift of 32
                    // or more never happens.
                    dest.SetInt(static_cast<int32_t>(ua << (b & 31)));
                    break;
                default:
                    // This is a logical shift on the unsigned bits, so -8 >> 1 gives 0x7FFFFFFC,
                    // not -4.
                    dest.SetInt(static_cast<int32_t>(ua >> (b & 31)));
                    break;
            }
            break;
        }
        case ocComboStr: {
            std::string text = Operand(op, 0).GetStr();
            const std::string tail = Operand(op, 1).GetStr();
            // The combined length is checked before appending, so an over-long string is never
            // built.
            if (text.size() + tail.size() > kMaxStringLength) Raise("文字列が長すぎます");
            text += tail;
            dest.SetStr(text);
            break;
        }
        case ocEqual:
        case ocBig:
        case ocSmall:
        case ocEBig:
        case ocESmall:
        case ocNEqual:
            dest.SetFlag(Compare(op.Op, Operand(op, 0), Operand(op, 1)) ? 1 : 0);
            break;
        case ocDimTo:
            // There is nothing to compute here because CreateTemporary already aimed the
            // reference.
            break;
        case ocFunc:
            // The function receives the whole destination item and writes its result into it
            // itself.
            funcs_.CallFunction(dest_item, op.FuncNo, op.Operands);
            break;
        default:
            RaiseBadOperation(op);
    }
}

// Takes a frame for one evaluation of a parser and gives it back however the evaluation ends.
class TFrameLease {
  public:
    TFrameLease(std::vector<std::unique_ptr<TTempFrame>>& frames, size_t& running)
        : running_(running) {
        // Each nesting depth gets its own frame. An Execute started while another of the same
        // parser is still running takes the next frame, which is created the first time that depth
        // is reached and kept for reuse afterwards.
        if (frames.size() == running) frames.push_back(std::make_unique<TTempFrame>());
        // The frame is owned by a unique_ptr, so this pointer stays valid even if a nested lease
        // grows the vector.
        frame_ = frames[running].get();
        ++running_;
    }
    ~TFrameLease() {
        // Calls Release on the frame before its depth is handed back for the next Execute.
        frame_->Release();
        --running_;
    }
    TFrameLease(const TFrameLease&) = delete;
    TFrameLease& operator=(const TFrameLease&) = delete;

    TTempFrame& Frame() const { return *frame_; }

  private:
    size_t& running_;
    TTempFrame* frame_;
};

}  // namespace

void TKisoParser::Execute(TParamCollection& params, const TSysFuncMan& funcs) {
    // State from the previous run is cleared first, so has_result_ and last_error_ describe only
    // this run.
    has_result_ = false;
    last_error_.clear();
    TFrameLease lease(frames_, running_);
    TEvaluation evaluation(params, funcs, lease.Frame());
    // A raise or running out of memory stops the remaining operations. The message goes to
    // last_error_ and does not propagate out of Execute.
    try {
        for (const TOpeData& op : ops_)
            evaluation.Step(op);
    } catch (const EKisoError& e) {
        last_error_ = e.what();
    } catch (const std::bad_alloc&) {
        last_error_ = Utf8ToCp932("メモリが足りません");
    } catch (const std::length_error&) {
        last_error_ = Utf8ToCp932("メモリが足りません");
    }
    // A result exists only when the last operation is an ocTo into kResultTemp. This check runs
    // while the lease still holds the frame, so the temporary can still be found. It also runs
    // after a caught error, if the temporary had already been created.
    if (ops_.empty() || ops_.back().Op != ocTo || ops_.back().Dest != kResultTemp) return;
    // A result of kind 0 (an unlinked reference, @Result outside a call) is no result.
    if (TParamCollectionItem* arg = evaluation.Find(kResultTemp); arg && arg->GetKind() != PT_NONE)
        TakeResult(*arg->Value());
}

void TKisoParser::TakeResult(TCustomParam& value) {
    const uint8_t kind = value.GetKind();
    // The held result object is kept while its class kind matches and replaced otherwise.
    if (!result_ || ClassKind(*result_) != kind) result_ = NewParam(kind);
    // A value whose own class already has its reported kind is copied directly. Otherwise its
    // contents are converted into that kind.
    if (ClassKind(value) == kind)
        result_->AssignValue(value);
    else
        result_->AssignConverted(value);
    has_result_ = true;
}

bool EvaluateText(std::string_view text, TParamCollection& params, const TSysFuncMan& funcs) {
    size_t begin = 0, end = text.size();
    // Bytes up to ' ' are compared as unsigned, so control characters are trimmed but bytes at
    // 0x80 and above stay.
    while (begin < end && static_cast<uint8_t>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<uint8_t>(text[end - 1]) <= ' ')
        --end;
    if (begin == end) return false;
    TKisoParser parser;
    try {
        // A compile error makes the text unusable and returns false. Errors while running are
        // recorded in the local parser and then dropped, and the function still returns true.
        CompileExpression(text.substr(begin, end - begin), parser);
    } catch (const EKisoError&) {
        return false;
    }
    parser.Execute(params, funcs);
    return true;
}

}  // namespace kiso
