#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/sysfuncs.h"
#include "expr/values.h"

namespace kiso {

// The most bytes of text one array a system function fills may hold (the elements counted with
// their own size): element counts alone do not bound an array of long strings.
inline constexpr size_t kMaxArrayTextBytes = size_t{1} << 27;

// Raises "文字列が長すぎます" for a string longer than kMaxStringLength.
void CheckStringLength(size_t length);

// Counts the text an array is about to hold and raises "配列が大きすぎます" past
// kMaxArrayTextBytes, before the memory is taken.
class TArrayTextBudget {
  public:
    void Add(size_t bytes);
    void AddElement(std::string_view text) { Add(sizeof(std::string) + text.size()); }

  private:
    size_t used_ = 0;
};

// The lines of a text (CR LF, CR or LF; no empty line after a final break) as the elements of a
// string array, each counted against budget before it is copied.
std::vector<std::string> ArrayLines(std::string_view text, TArrayTextBudget& budget);

// The arguments of one call, read with the conversions of the value model. An argument the call
// does not have (the byte form of a page may carry fewer than the table allows) reads as the
// fallback given.
class TCallArgs {
  public:
    explicit TCallArgs(TSysFuncArgs args) : args_(args) {}

    size_t Count() const { return args_.size(); }
    bool Has(size_t i) const { return i < args_.size(); }

    int32_t Int(size_t i, int32_t fallback = 0) const;
    Extended Float(size_t i, Extended fallback = 0) const;
    bool Flag(size_t i, bool fallback = false) const;
    std::string Str(size_t i, std::string_view fallback = {}) const;
    // The argument itself; a missing one is an empty string.
    const TCustomParam& Value(size_t i) const;

    // An argument that must name a variable: the caller's variable through its reference.
    // Raises "FUNCTION:変数が見つかりません" for a literal or a missing argument.
    TCustomParam& Variable(size_t i, std::string_view function) const;
    // Where a function writes back: the caller's variable through its reference. A literal (or a
    // missing argument) gets a private copy that is thrown away with the call, so a function
    // never changes the literals of the compiled expression that called it.
    TCustomParam& Out(size_t i);

  private:
    TSysFuncArgs args_;
    std::vector<std::unique_ptr<TCustomParam>> scratch_;
};

// The body of one system function: it reads its arguments and writes its result into dest with a
// scalar setter, or leaves dest as it was created.
using TFunctionBody = std::function<void(TParamCollectionItem& dest, TCallArgs& args)>;

// Plugs body in as the function of that table name (which must exist).
void RegisterFunction(TSysFuncMan& funcs, std::string_view name, TFunctionBody body);

struct TNamedFunction {
    const char* name;
    TFunctionBody body;
};
void RegisterFunctions(TSysFuncMan& funcs, std::initializer_list<TNamedFunction> functions);

}  // namespace kiso
