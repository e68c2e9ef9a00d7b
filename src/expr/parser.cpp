/*
 * Loads, saves and deep-copies the operation list of a compiled expression, and keeps the
 * temporaries of each evaluation. ReadOperand and WriteOperand turn each operand into or out of
 * its tagged byte form: the four literal kinds carry their payload, and every other tag carries a
 * variable name. TTempFrame keeps its items between evaluations and only moves a used count, so
 * Create reuses earlier storage and Release forgets it. CompileExpression hands the builder's
 * output to the parser through this same byte form, the one saved expressions are read from.
 */
#include "expr/parser.h"

#include "base/sjis.h"
#include "expr/compiler.h"
#include "expr/store.h"

namespace kiso {
namespace {

// op, dest length, operand count.
constexpr size_t kMinOpBytes = 1 + 4 + 4;
// tag and the smallest payload (a flag byte).
constexpr size_t kMinOperandBytes = 1 + 1;

// Any tag other than PT_INT, PT_FLOAT, PT_BOOL or PT_STR, known or not, is followed by a name
// string and becomes an unlinked reference.
std::unique_ptr<TCustomParam> ReadOperand(TByteReader& in) {
    const uint8_t tag = in.ReadByte();
    std::unique_ptr<TCustomParam> value;
    switch (tag) {
        case PT_INT:
            value = NewParam(PT_INT);
            value->SetInt(in.ReadInt32());
            break;
        case PT_FLOAT:
            value = NewParam(PT_FLOAT);
            value->SetFloat(in.ReadExtended());
            break;
        case PT_BOOL:
            value = NewParam(PT_BOOL);
            value->SetFlag(in.ReadByte());
            break;
        case PT_STR:
            value = NewParam(PT_STR);
            value->SetStr(in.ReadString());
            break;
        default: {
            auto ref = std::make_unique<TParamVar>();
            ref->SetRefName(in.ReadString());
            value = std::move(ref);
        }
    }
    return value;
}

// The default branch writes the reference's name after its kind byte, which ReadOperand's own
// default branch reads back as a reference.
void WriteOperand(TByteWriter& out, const TCustomParam& value) {
    const uint8_t kind = ClassKind(value);
    out.WriteByte(kind);
    switch (kind) {
        case PT_INT:
            out.WriteInt32(value.GetInt());
            break;
        case PT_FLOAT:
            out.WriteExtended(value.GetFloat());
            break;
        case PT_BOOL:
            out.WriteByte(value.GetFlag());
            break;
        case PT_STR:
            out.WriteString(value.GetStr());
            break;
        default:
            out.WriteString(static_cast<const TParamVar&>(value).RefName());
            break;
    }
}

}  // namespace

// ---- TTempFrame

TParamCollectionItem* TTempFrame::Find(std::string_view name) const {
    // Only the first used_ items belong to the running evaluation; items past them are storage
    // kept from earlier runs and are never matched.
    for (size_t i = 0; i < used_; ++i) {
        const std::string& temp = items_[i]->Name();
        // The exact comparison is tried first, with SameText as the fallback.
        if (temp == name || SameText(temp, name)) return items_[i].get();
    }
    return nullptr;
}

TParamCollectionItem& TTempFrame::Create(std::string_view name, uint8_t kind) {
    // Storage grows only when every kept item is in use; otherwise the next spare item is reused.
    if (used_ == items_.size()) items_.push_back(std::make_unique<TParamCollectionItem>());
    TParamCollectionItem& item = *items_[used_];
    item.SetName(name);
    // A reused item whose value already has the wanted kind is reset in place; otherwise SetKind
    // makes a fresh value and raises for an unknown kind.
    if (item.Value() && ClassKind(*item.Value()) == kind)
        item.Value()->Reset();
    else
        item.SetKind(kind);
    ++used_;
    return item;
}

// References are unlinked here so that no kept item still points at a store variable once the
// evaluation is over.
void TTempFrame::Release() {
    for (size_t i = 0; i < used_; ++i) {
        if (TCustomParam* value = items_[i]->Value(); value && value->IsReference())
            static_cast<TParamVar*>(value)->Unlink();
    }
    used_ = 0;
}

// ---- TKisoParser

TKisoParser::TKisoParser() = default;
TKisoParser::~TKisoParser() = default;

void TKisoParser::ReadCompiled(TByteReader& in) {
    std::vector<TOpeData> ops;
    // Passing the smallest op size lets ReadCount refuse a count the remaining bytes cannot hold
    // before reserve allocates for it.
    const int32_t count = in.ReadCount(kMinOpBytes);
    ops.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TOpeData& op = ops.emplace_back();
        op.Op = in.ReadByte();
        op.Dest = in.ReadString();
        const int32_t n = in.ReadCount(kMinOperandBytes);
        // The function number sits between the operand count and the operands, and only for
        // ocFunc; WriteCompiled keeps the same order.
        if (op.Op == ocFunc) op.FuncNo = in.ReadByte();
        op.Operands.reserve(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j)
            op.Operands.push_back(ReadOperand(in));
    }
    // The list is built in a local and moved in last, so a read that raises leaves the previous
    // operations and result untouched.
    ops_ = std::move(ops);
    has_result_ = false;
}

void TKisoParser::WriteCompiled(TByteWriter& out) const {
    out.WriteCount(ops_.size());
    for (const TOpeData& op : ops_) {
        out.WriteByte(op.Op);
        out.WriteString(op.Dest);
        out.WriteCount(op.Operands.size());
        if (op.Op == ocFunc) out.WriteByte(op.FuncNo);
        for (const auto& operand : op.Operands)
            WriteOperand(out, *operand);
    }
}

// Each operand is cloned, so the two parsers share no values; the result, the error and the frames
// are not copied.
void TKisoParser::CopyFrom(const TKisoParser& other) {
    std::vector<TOpeData> ops;
    ops.reserve(other.ops_.size());
    for (const TOpeData& source : other.ops_) {
        TOpeData& op = ops.emplace_back();
        op.Op = source.Op;
        op.Dest = source.Dest;
        op.FuncNo = source.FuncNo;
        for (const auto& operand : source.Operands)
            op.Operands.push_back(CloneParam(*operand));
    }
    ops_ = std::move(ops);
    has_result_ = false;
}

// Compiling through bytes means a run-time expression and a loaded one reach ReadCompiled in the
// same form.
void CompileExpression(std::string_view text, TKisoParser& parser, TConstantLookup constants) {
    TBuildKisoParser builder;
    builder.SetConstants(constants);
    builder.Compile(text);
    std::string bytes;
    TByteWriter writer(bytes);
    builder.WriteCompiled(writer);
    TByteReader reader(bytes, "expression");
    parser.ReadCompiled(reader);
}

}  // namespace kiso
