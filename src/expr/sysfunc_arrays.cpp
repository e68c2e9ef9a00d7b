// Array functions. Element indexes are 0-based; shapes and conversions are the value model's.
#include <algorithm>
#include <array>

#include "base/jconvert.h"
#include "expr/convert.h"
#include "expr/elementcopy.h"
#include "expr/raise.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfunc_text.h"

namespace kiso {
namespace {

// The default separator of ArrayToString and StringToArray; StringToArray splits into lines (CR
// LF, CR or LF) only when its separator argument is exactly this text.
constexpr std::string_view kLineBreak = "\r\n";

// One dimension of `count` elements; raises the value model's size error when there are too many.
void MakeOneDimension(TCustomParam& value, int64_t count) {
    // The clamp only keeps the 64-bit count from wrapping when narrowed, e.g. 3,000,000,000
    // becomes INT32_MAX and still fails the size check instead of turning negative.
    const std::array<int32_t, 1> sizes = {
        static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX))};
    value.SetDims(sizes);
}

// The size error of an array that would grow past the element limit, raised before the elements
// that would go into it are gathered.
void CheckGrownCount(int64_t count) {
    // Tested on the 64-bit sum, so two large arrays cannot wrap around to a small, accepted count.
    if (count > kMaxElements)
        Raise("配列の要素数[" + IntToStr(static_cast<int32_t>(count)) + "]が不正です");
}

// Pieces between the bytes of `separators` (at character starts); a separator at the very end
// adds no empty piece.
std::vector<std::string> SplitAtBytes(std::string text, std::string_view separators,
                                      TArrayTextBudget& budget) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        // JSplitToken is given the function's own copy of text, and the loop runs until that copy
        // is empty; each piece is counted against the budget once it exists.
        pieces.push_back(JSplitToken(text, separators));
        budget.AddElement(pieces.back());
    }
    return pieces;
}

namespace fn {

void GetArraySize(TParamCollectionItem& dest, TCallArgs& a) {
    const TCustomParam& array = a.Variable(0, "GetArraySize");
    // Without a dimension argument the result is the array's GetCount.
    if (!a.Has(1)) return dest.SetInt(array.GetCount());
    // Dimension a1 counts from the last one.
    const int64_t dim = int64_t{array.GetDimCount()} - 1 - a.Int(1);
    // For a 3-dimensional array, a1 = 0 gives dim 2 and a1 = 2 gives dim 0; an out-of-range a1 is
    // clamped to -1 or INT32_MAX before narrowing, and GetDimSize answers for that nonexistent
    // dimension.
    dest.SetInt(array.GetDimSize(static_cast<int32_t>(std::clamp<int64_t>(dim, -1, INT32_MAX))));
}

void SetArray(TParamCollectionItem&, TCallArgs& a) {
    TCustomParam& array = a.Variable(0, "SetArray");
    std::vector<int32_t> sizes;
    // Every argument after the variable is one dimension's size, in call order.
    for (size_t i = 1; i < a.Count(); ++i)
        sizes.push_back(a.Int(i));
    array.SetDims(sizes);
}

void FillMem(TParamCollectionItem&, TCallArgs& a) {
    TCustomParam& array = a.Variable(0, "FillMem");
    switch (array.GetKind()) {
        case PT_INT:
            return array.FillInt(a.Int(1));
        case PT_FLOAT:
            return array.FillFloat(a.Float(1));
        case PT_BOOL:
            return array.FillFlag(a.Value(1).GetFlag());
        case PT_STR: {
            const std::string text = a.Str(1);
            TArrayTextBudget budget;
            // The whole fill is counted before FillStr allocates, e.g. 1,000,000 elements of a
            // 1,000-byte string need over 10^9 bytes, past 2^27, and raise.
            budget.Add(static_cast<size_t>(array.GetCount()) * (sizeof(std::string) + text.size()));
            return array.FillStr(text);
        }
        default:
            // Values of any other kind are left unchanged.
            return;
    }
}

void CopyMem(TParamCollectionItem&, TCallArgs& a) {
    TCustomParam& target = a.Variable(0, "CopyMem");
    const TResolved source = Resolve(a.Variable(1, "CopyMem"));
    // Both arguments must be variables, and the second must also resolve to a value before
    // CopyValues runs.
    if (!source.value) Raise("CopyMem:変数が見つかりません");
    target.CopyValues(*source.value);
}

void CopyArray(TParamCollectionItem& dest, TCallArgs& a) {
    // A literal target receives a scratch copy, so the copy is discarded yet the call still
    // returns 1.
    TCustomParam& target = a.Out(0);
    const TCustomParam& source = a.Value(1);
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < source.GetDimCount(); ++i)
        sizes.push_back(source.GetDimSize(i));
    // All source elements are buffered in the target's kind before SetDims reshapes the target, so
    // copying a variable onto itself still reads its old contents.
    TArrayTextBudget budget;
    TElementCopy elements(target.GetKind());
    elements.Read(source, 0, source.GetCount(), budget);
    target.SetDims(sizes);
    elements.Write(target, 0);
    dest.SetFlag(1);
}

void AddArray(TParamCollectionItem& dest, TCallArgs& a) {
    TCustomParam& target = a.Out(0);
    const TCustomParam& source = a.Value(1);
    const int32_t count = target.GetCount();
    // Arrays of more than one dimension are left unchanged, and the call returns the old count.
    if (target.GetDimCount() > 1 || source.GetDimCount() > 1) return dest.SetInt(count);
    const int64_t total = int64_t{count} + source.GetCount();
    CheckGrownCount(total);
    TArrayTextBudget budget;
    TElementCopy added(target.GetKind());
    // Read before MakeOneDimension resizes the target, so AddArray(a, a) on 3 elements appends the
    // original 3 and gives 6.
    added.Read(source, 0, source.GetCount(), budget);
    MakeOneDimension(target, total);
    // Writing starts at the old count, filling the grown tail.
    added.Write(target, count);
    dest.SetInt(target.GetCount());
}

void InsertArray(TParamCollectionItem& dest, TCallArgs& a) {
    TCustomParam& target = a.Out(0);
    const TCustomParam& source = a.Value(2);
    const int32_t count = target.GetCount();
    if (target.GetDimCount() > 1 || source.GetDimCount() > 1) return dest.SetInt(count);
    // The insertion point is clamped to 0..count, so an index past the end appends: with count 4,
    // a1 = 9 gives at = 4.
    const int32_t at = std::clamp(a.Int(1), 0, count);
    const int64_t total = int64_t{count} + source.GetCount();
    CheckGrownCount(total);
    TArrayTextBudget budget;
    TElementCopy moved(target.GetKind());
    moved.Read(source, 0, source.GetCount(), budget);
    // The target's own tail is buffered after the source, so one Write from `at` lays down source
    // then shifted tail: [a,b,c] with [x] at 1 buffers x,b,c and gives [a,x,b,c].
    moved.Read(target, at, count - at, budget);
    MakeOneDimension(target, total);
    moved.Write(target, at);
    dest.SetInt(target.GetCount());
}

void DeleteArray(TParamCollectionItem& dest, TCallArgs& a) {
    TCustomParam& target = a.Out(0);
    const int32_t count = target.GetCount();
    if (target.GetDimCount() > 1) return dest.SetInt(count);
    // The start is clamped to the last element, or to 0 for an empty array.
    const int32_t at = std::clamp(a.Int(1), 0, std::max(count - 1, 0));
    // A negative number deletes nothing rather than growing the array.
    const int32_t n = std::clamp(a.Int(2), 0, count - at);
    TArrayTextBudget budget;
    TElementCopy following(target.GetKind());
    // The elements after the deleted run move down to `at`, then the array is cut to count - n:
    // [a,b,c,d,e] at 1 with n 2 buffers d,e and leaves [a,d,e].
    following.Read(target, at + n, count - at - n, budget);
    following.Write(target, at);
    MakeOneDimension(target, count - n);
    dest.SetInt(target.GetCount());
}

void ArrayToString(TParamCollectionItem& dest, TCallArgs& a) {
    const TCustomParam& array = a.Value(0);
    const std::string separator = a.Str(1, kLineBreak);
    std::string text;
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        const std::string element = array.GetStrAt(i);
        // Checked before each append, with the separator counted only from the second element on,
        // so the result can never grow past kMaxStringLength.
        CheckStringLength(text.size() + element.size() + (i ? separator.size() : 0));
        if (i) text += separator;
        text += element;
    }
    dest.SetStr(text);
}

void StringToArray(TParamCollectionItem&, TCallArgs& a) {
    const std::string text = a.Str(0);
    const std::string separators = a.Str(2, kLineBreak);
    TArrayTextBudget budget;
    // Any separator text other than the exact default splits at each of its bytes, so ",;" splits
    // at either character.
    const std::vector<std::string> parts = separators == kLineBreak
                                               ? ArrayLines(text, budget)
                                               : SplitAtBytes(text, separators, budget);
    TCustomParam& target = a.Out(1);
    // An empty text gives no pieces and leaves the target as a scalar empty string, not an array
    // of zero elements.
    if (parts.empty()) {
        target.MakeScalar();
        return target.SetStr("");
    }
    MakeOneDimension(target, static_cast<int64_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        target.SetStrAt(static_cast<int32_t>(i), parts[i]);
}

void IndexOfStr(TParamCollectionItem& dest, TCallArgs& a) {
    // Argument 2 defaults to true and argument 3 to false.
    dest.SetInt(a.Value(0).IndexOfStr(a.Str(1), a.Flag(2, true), a.Flag(3, false)));
}

void SortStr(TParamCollectionItem&, TCallArgs& a) {
    TCustomParam& array = a.Out(0);
    TArrayTextBudget budget;
    // Elements are read as strings whatever the array's kind; stable_sort keeps elements that
    // CompareFolded finds equal in their original order.
    TElementCopy elements(PT_STR);
    elements.Read(array, 0, array.GetCount(), budget);
    std::stable_sort(
        elements.Strings().begin(), elements.Strings().end(),
        [](const std::string& x, const std::string& y) { return CompareFolded(x, y) < 0; });
    elements.Write(array, 0);
}

}  // namespace fn
}  // namespace

// Every name goes through RegisterFunction, so a name missing from the system table throws at
// registration.
void RegisterArrayFunctions(TSysFuncMan& funcs) {
    RegisterFunctions(funcs, {
                                 {"GetArraySize", fn::GetArraySize},
                                 {"SetArray", fn::SetArray},
                                 {"FillMem", fn::FillMem},
                                 {"CopyMem", fn::CopyMem},
                                 {"CopyArray", fn::CopyArray},
                                 {"AddArray", fn::AddArray},
                                 {"InsertArray", fn::InsertArray},
                                 {"DeleteArray", fn::DeleteArray},
                                 {"ArrayToString", fn::ArrayToString},
                                 {"StringToArray", fn::StringToArray},
                                 {"IndexOfStr", fn::IndexOfStr},
                                 {"SortStr", fn::SortStr},
                             });
}

}  // namespace kiso
