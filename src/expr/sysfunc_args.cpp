/*
 * Gives every system function body its tools: TCallArgs wraps one call's argument span, reading
 * absent arguments as fallbacks and handing out write-back targets. TArrayTextBudget and
 * CheckStringLength raise before an oversized array or string is built. RegisterFunction looks a
 * name up in the system table and wraps the body in a lambda that builds a fresh TCallArgs on each
 * call. Scratch copies made by Out therefore last only for that one call.
 */
#include "expr/sysfunc_args.h"

#include <stdexcept>

#include "base/stringlists.h"
#include "expr/functable.h"
#include "expr/raise.h"
#include "expr/store.h"

namespace kiso {

void CheckStringLength(size_t length) {
    if (length > kMaxStringLength) Raise("文字列が長すぎます");
}

void TArrayTextBudget::Add(size_t bytes) {
    // Written as bytes > limit - used_ rather than used_ + bytes > limit so a huge count cannot
    // wrap the sum. used_ only grows after this test passes, so it never exceeds the limit and the
    // subtraction cannot underflow.
    if (bytes > kMaxArrayTextBytes - used_) Raise("配列が大きすぎます");
    used_ += bytes;
}

std::vector<std::string> ArrayLines(std::string_view text, TArrayTextBudget& budget) {
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text)) {
        // Counted before the copy, so an over-budget text raises without allocating the line.
        budget.AddElement(line);
        lines.emplace_back(line);
    }
    return lines;
}

int32_t TCallArgs::Int(size_t i, int32_t fallback) const {
    return Has(i) ? args_[i]->GetInt() : fallback;
}

Extended TCallArgs::Float(size_t i, Extended fallback) const {
    return Has(i) ? args_[i]->GetFloat() : fallback;
}

bool TCallArgs::Flag(size_t i, bool fallback) const {
    return Has(i) ? args_[i]->GetFlag() != 0 : fallback;
}

std::string TCallArgs::Str(size_t i, std::string_view fallback) const {
    return Has(i) ? args_[i]->GetStr() : std::string(fallback);
}

const TCustomParam& TCallArgs::Value(size_t i) const {
    // A function-local static, so the reference returned for an absent argument stays valid after
    // the call returns.
    static const TParamStr kMissing;
    if (Has(i)) return *args_[i];
    return kMissing;
}

TCustomParam& TCallArgs::Variable(size_t i, std::string_view function) const {
    if (!Has(i) || !args_[i]->IsReference()) Raise("", function, ":変数が見つかりません");
    return *args_[i];
}

TCustomParam& TCallArgs::Out(size_t i) {
    if (Has(i) && args_[i]->IsReference()) return *args_[i];
    // The copy gives the body the literal's current value, while its writes land in scratch_
    // instead of the compiled expression.
    std::unique_ptr<TCustomParam> copy = Has(i) ? CloneParam(*args_[i]) : nullptr;
    // With no argument, or when CloneParam gives nothing, the target is a fresh empty string
    // parameter.
    if (!copy) copy = std::make_unique<TParamStr>();
    // Each copy is held through a unique_ptr and so keeps a fixed address; references returned by
    // earlier Out calls stay valid when scratch_ grows.
    scratch_.push_back(std::move(copy));
    return *scratch_.back();
}

void RegisterFunction(TSysFuncMan& funcs, std::string_view name, TFunctionBody body) {
    const int no = FindSysFunc(name);
    // An unknown name is an error in the registration code, not in a script, so it throws
    // logic_error instead of raising.
    if (no < 0) throw std::logic_error("no system function " + std::string(name));
    funcs.Register(static_cast<uint8_t>(no),
                   [body = std::move(body)](TParamCollectionItem& dest, TSysFuncArgs args) {
                       // One TCallArgs per call: its scratch copies are freed when the body
                       // returns.
                       TCallArgs call(args);
                       body(dest, call);
                   });
}

void RegisterFunctions(TSysFuncMan& funcs, std::initializer_list<TNamedFunction> functions) {
    for (const TNamedFunction& function : functions)
        RegisterFunction(funcs, function.name, function.body);
}

}  // namespace kiso
