/*
 * Implements the script value model: typed element arrays for integers, floats, flags and strings,
 * and references that hand every operation to another variable's value. TTypedParam keeps a flat
 * row-major vector of elements while the TCustomParam base keeps the dimension sizes, and every
 * typed read or write passes through the element conversion helpers below, so any kind can be read
 * or written as any other. References go through Resolve, which walks the forwarding chain up to
 * kMaxForwarding hops and turns scalar operations into element operations at the first reference's
 * index. Shapes are checked in 64 bits against kMaxElements and kMaxValueBytes when set and when
 * elements are read from a stream, and references read from a stream stay unlinked until Link or
 * SetTarget gives them a target.
 */
#include "expr/values.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "base/sjis.h"
#include "expr/convert.h"
#include "expr/raise.h"
#include "expr/store.h"

namespace kiso {
namespace {

// One element converted to each requested kind, by the conversion table of the value model.
template <class Elem>
int32_t ElemToInt(const Elem& e) {
    // Floats go through FloatToInt, flags give 0 or 1, and strings go through StrToIntDef with 0
    // as the default.
    if constexpr (std::is_same_v<Elem, int32_t>)
        return e;
    else if constexpr (std::is_same_v<Elem, Extended>)
        return FloatToInt(e);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        return e ? 1 : 0;
    else
        return StrToIntDef(e, 0);
}

template <class Elem>
Extended ElemToFloat(const Elem& e) {
    // Integers and flags widen into Extended; a string goes through StrToFloatDef with 0 as the
    // default.
    if constexpr (std::is_same_v<Elem, int32_t>)
        return e;
    else if constexpr (std::is_same_v<Elem, Extended>)
        return e;
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        return e ? 1 : 0;
    else
        return StrToFloatDef(e, 0);
}

template <class Elem>
uint8_t ElemToFlag(const Elem& e) {
    // Any nonzero integer or float gives 1, a string goes through StrToFlag, and a flag element
    // passes its stored byte through unchanged.
    if constexpr (std::is_same_v<Elem, uint8_t>)
        return e;
    else if constexpr (std::is_same_v<Elem, std::string>)
        return StrToFlag(e);
    else
        return e != 0 ? 1 : 0;
}

template <class Elem>
std::string ElemToStr(const Elem& e) {
    // A string element comes back as a copy of itself; the other kinds go through the formatting
    // helpers.
    if constexpr (std::is_same_v<Elem, int32_t>)
        return IntToStr(e);
    else if constexpr (std::is_same_v<Elem, Extended>)
        return FloatToStr(e);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        return FlagToStr(e);
    else
        return e;
}

// Element := a value of each kind, converted into the element's kind.
template <class Elem>
void StoreInt(Elem& e, int32_t v) {
    // Storing into a flag keeps only zero or nonzero, so StoreInt(e, 5) on a flag element stores
    // 1.
    if constexpr (std::is_same_v<Elem, std::string>)
        e = IntToStr(v);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        e = v != 0 ? 1 : 0;
    else
        e = v;
}

template <class Elem>
void StoreFloat(Elem& e, Extended x) {
    // A float stored into an integer element uses FloatToInt, the same rule ElemToInt applies when
    // reading a float as an integer.
    if constexpr (std::is_same_v<Elem, std::string>)
        e = FloatToStr(x);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        e = x != 0 ? 1 : 0;
    else if constexpr (std::is_same_v<Elem, int32_t>)
        e = FloatToInt(x);
    else
        e = x;
}

template <class Elem>
void StoreFlag(Elem& e, uint8_t b) {
    // A flag stored into a flag keeps its byte; into an integer or float element it becomes 0 or
    // 1.
    if constexpr (std::is_same_v<Elem, std::string>)
        e = FlagToStr(b);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        e = b;
    else
        e = b ? 1 : 0;
}

template <class Elem>
void StoreStr(Elem& e, std::string_view s) {
    // The final branch is the Extended element; text that does not parse stores 0 in integer and
    // float elements.
    if constexpr (std::is_same_v<Elem, std::string>)
        e = s;
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        e = StrToFlag(s);
    else if constexpr (std::is_same_v<Elem, int32_t>)
        e = StrToIntDef(s, 0);
    else
        e = StrToFloatDef(s, 0);
}

template <class Elem>
void WriteElem(TByteWriter& out, const Elem& e) {
    // The per-kind layout must match ReadElem branch for branch, since a stream is read back in
    // exactly this order.
    if constexpr (std::is_same_v<Elem, int32_t>)
        out.WriteInt32(e);
    else if constexpr (std::is_same_v<Elem, Extended>)
        out.WriteExtended(e);
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        out.WriteByte(e);
    else
        out.WriteString(e);
}

template <class Elem>
Elem ReadElem(TByteReader& in) {
    if constexpr (std::is_same_v<Elem, int32_t>)
        return in.ReadInt32();
    else if constexpr (std::is_same_v<Elem, Extended>)
        return in.ReadExtended();
    else if constexpr (std::is_same_v<Elem, uint8_t>)
        return in.ReadByte();
    else
        return in.ReadString();
}

// The fewest bytes one stored element takes, to refuse counts the data cannot hold.
template <class Elem>
constexpr size_t kMinElemBytes = std::is_same_v<Elem, int32_t>    ? 4
                                 : std::is_same_v<Elem, Extended> ? kExtendedSize
                                 : std::is_same_v<Elem, uint8_t>  ? 1
                                                                  : 4;

// The most elements of elem_bytes bytes each one value may hold (0: no storage of its own).
constexpr int64_t MaxCount(size_t elem_bytes) {
    // Worked number: 4-byte elements allow 67,108,864 / 4 = 16,777,216, which equals kMaxElements,
    // while a 32-byte element allows only 2,097,152; elem_bytes 0 leaves only kMaxElements.
    return elem_bytes ? std::min(kMaxElements, kMaxValueBytes / static_cast<int64_t>(elem_bytes))
                      : kMaxElements;
}

// Measured by sizeof, so a string element counts as its object size and not as the text it holds.
template <class Elem>
constexpr int64_t kMaxCount = MaxCount(sizeof(Elem));

// Builds the size list for the error message, e.g. {3,0} gives "3,0"; an empty span gives empty
// text.
std::string JoinSizes(std::span<const int32_t> sizes) {
    std::string text;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i) text += ',';
        text += IntToStr(sizes[i]);
    }
    return text;
}

// A whole match uses == or SameText; a partial match searches for text inside elem, lowering both
// sides first when case does not matter. An empty text is found by every partial search, at
// position 0.
bool MatchesText(std::string_view elem, std::string_view text, bool case_sensitive, bool partial) {
    if (!partial) return case_sensitive ? elem == text : SameText(elem, text);
    if (case_sensitive) return elem.find(text) != std::string_view::npos;
    return AnsiLowerCase(elem).find(AnsiLowerCase(text)) != std::string::npos;
}

}  // namespace

// ---- TCustomParam

int32_t TCustomParam::GetDimCount() const {
    // A plain value with no stored dimensions reports one dimension, matching the 1 GetDimSize
    // answers outside the list.
    return dims_.empty() ? 1 : static_cast<int32_t>(dims_.size());
}

int32_t TCustomParam::GetDimSize(int32_t i) const {
    // Any index outside the stored list, negative ones included, answers 1, so a plain value looks
    // like a one-element vector.
    return i >= 0 && static_cast<size_t>(i) < dims_.size() ? dims_[static_cast<size_t>(i)] : 1;
}

void TCustomParam::AssignValue(const TCustomParam& src) {
    // Shape only; the typed override copies its elements after calling this.
    dims_ = src.dims_;
}

// Returns the product of the sizes, so an empty span gives 1, the count of a plain value. Example:
// {100,200} gives 20000, while {4096,4097} passes 2^24 at the second factor and raises.
int32_t TCustomParam::CheckDims(std::span<const int32_t> sizes, size_t elem_bytes) {
    // The count never passes the cap before the next size multiplies it, so 64 bits hold it.
    const int64_t max_count = MaxCount(elem_bytes);
    int64_t count = 1;
    bool valid = true;
    for (int32_t size : sizes) {
        if (size <= 0 || count * size > max_count) {
            valid = false;
            break;
        }
        count *= size;
    }
    // The raise comes before any member changes, which is what lets SetDims leave a value
    // untouched on a bad shape.
    if (!valid) Raise("配列の要素数[" + JoinSizes(sizes) + "]が不正です");
    return static_cast<int32_t>(count);
}

void TCustomParam::SetDims(std::span<const int32_t> sizes) {
    // The check runs before the shape is stored; elem_bytes 0 applies only the element-count cap,
    // since the base holds no elements.
    const int32_t count = CheckDims(sizes, 0);
    SetDimsUnchecked(sizes);
    SetCount(count);
}

void TCustomParam::CopyValues(const TCustomParam& src) {
    // typeid compares the dynamic classes, so an integer array and a float array refuse each other
    // even though both are TCustomParam.
    if (typeid(src) != typeid(*this)) Raise("CopyMem:変数の型があいません");
    // The shape is rebuilt through GetDimCount and GetDimSize, so a plain source yields the
    // one-dimension list {1} here rather than an empty one.
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < src.GetDimCount(); ++i)
        sizes.push_back(src.GetDimSize(i));
    dims_ = std::move(sizes);
}

void TCustomParam::WriteToStream(TByteWriter& out) const {
    // Layout: the number of dimensions, then one 32-bit size each, which ReadFromStream reads back
    // in the same order.
    out.WriteCount(dims_.size());
    for (int32_t size : dims_)
        out.WriteInt32(size);
}

void TCustomParam::ReadFromStream(TByteReader& in) {
    // 4 is the stored width of each size, passed as the fewest bytes per entry the way
    // kMinElemBytes is for elements.
    const int32_t count = in.ReadCount(4);
    std::vector<int32_t> dims(static_cast<size_t>(count));
    for (int32_t& size : dims)
        size = in.ReadInt32();
    dims_ = std::move(dims);
}

int32_t TCustomParam::IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const {
    // GetCount and GetStrAt are virtual, so an integer array is searched by the text of each of
    // its numbers.
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (MatchesText(GetStrAt(i), text, case_sensitive, partial)) return i;
    }
    return -1;
}

void TCustomParam::AssignConverted(const TCustomParam& src) {
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < src.GetDimCount(); ++i)
        sizes.push_back(src.GetDimSize(i));
    // SetDims is the virtual override, so the shape check uses this value's element size and may
    // raise before any element is copied.
    SetDims(sizes);
    // The smaller count covers a target whose SetCount was clamped or a source whose count differs
    // from its shape; elements past it keep what resizing left there.
    const int32_t count = std::min(GetCount(), src.GetCount());
    // The switch is on this value's kind, so each element is read from src already converted into
    // that kind; any other kind copies the shape only.
    switch (GetKind()) {
        case PT_INT:
            for (int32_t i = 0; i < count; ++i)
                SetIntAt(i, src.GetIntAt(i));
            break;
        case PT_FLOAT:
            for (int32_t i = 0; i < count; ++i)
                SetFloatAt(i, src.GetFloatAt(i));
            break;
        case PT_BOOL:
            for (int32_t i = 0; i < count; ++i)
                SetFlagAt(i, src.GetFlagAt(i));
            break;
        case PT_STR:
            for (int32_t i = 0; i < count; ++i)
                SetStrAt(i, src.GetStrAt(i));
            break;
        default:
            break;
    }
}

void TCustomParam::RaiseBadIndex() {
    Raise("配列の添字が不正です");
}

// ---- TTypedParam

template <class Elem, uint8_t Kind>
const Elem& TTypedParam<Elem, Kind>::At(int32_t i) const {
    // Both At overloads check against the element vector rather than the shape, so an index inside
    // the dimensions but past a shorter stream-read vector still raises.
    if (i < 0 || static_cast<size_t>(i) >= elems_.size()) RaiseBadIndex();
    return elems_[static_cast<size_t>(i)];
}

template <class Elem, uint8_t Kind>
Elem& TTypedParam<Elem, Kind>::At(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= elems_.size()) RaiseBadIndex();
    return elems_[static_cast<size_t>(i)];
}

template <class Elem, uint8_t Kind>
Elem& TTypedParam<Elem, Kind>::Scalar() {
    // MakeScalar trims an array to its first element; the resize covers the empty vector a stream
    // may leave, which MakeScalar skips when there are no dimensions.
    MakeScalar();
    if (elems_.empty()) elems_.resize(1);
    return elems_.front();
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetCount(int32_t n) {
    // Negative counts become 0 and counts above the per-kind cap are cut to it; growing appends
    // default elements and shrinking drops them from the end.
    elems_.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, kMaxCount<Elem>)));
}

// A value read from a stream may hold no element at all: its scalar reads give the defaults.
template <class Elem, uint8_t Kind>
uint8_t TTypedParam<Elem, Kind>::GetFlag() const {
    return elems_.empty() ? 0 : ElemToFlag(elems_.front());
}
template <class Elem, uint8_t Kind>
Extended TTypedParam<Elem, Kind>::GetFloat() const {
    return elems_.empty() ? 0 : ElemToFloat(elems_.front());
}
template <class Elem, uint8_t Kind>
int32_t TTypedParam<Elem, Kind>::GetInt() const {
    return elems_.empty() ? 0 : ElemToInt(elems_.front());
}
template <class Elem, uint8_t Kind>
std::string TTypedParam<Elem, Kind>::GetStr() const {
    return elems_.empty() ? std::string() : ElemToStr(elems_.front());
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetFlag(uint8_t b) {
    // Scalar setters go through Scalar, so setting an array first turns it into a plain value
    // holding its first element, then converts into that element.
    StoreFlag(Scalar(), b);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetFloat(Extended x) {
    StoreFloat(Scalar(), x);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetInt(int32_t i) {
    StoreInt(Scalar(), i);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetStr(std::string_view s) {
    StoreStr(Scalar(), s);
}

template <class Elem, uint8_t Kind>
int32_t TTypedParam<Elem, Kind>::GetIntAt(int32_t i) const {
    // A bad index raises through At before any conversion happens.
    return ElemToInt(At(i));
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetIntAt(int32_t i, int32_t v) {
    StoreInt(At(i), v);
}
template <class Elem, uint8_t Kind>
Extended TTypedParam<Elem, Kind>::GetFloatAt(int32_t i) const {
    return ElemToFloat(At(i));
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetFloatAt(int32_t i, Extended x) {
    StoreFloat(At(i), x);
}
template <class Elem, uint8_t Kind>
uint8_t TTypedParam<Elem, Kind>::GetFlagAt(int32_t i) const {
    return ElemToFlag(At(i));
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetFlagAt(int32_t i, uint8_t b) {
    StoreFlag(At(i), b);
}
template <class Elem, uint8_t Kind>
std::string TTypedParam<Elem, Kind>::GetStrAt(int32_t i) const {
    return ElemToStr(At(i));
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetStrAt(int32_t i, std::string_view s) {
    StoreStr(At(i), s);
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::AssignValue(const TCustomParam& src) {
    TCustomParam::AssignValue(src);
    // From a source of another class only the shape is taken; the elements here are kept as they
    // are.
    if (auto* same = dynamic_cast<const TTypedParam*>(&src)) elems_ = same->elems_;
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::SetDims(std::span<const int32_t> sizes) {
    // sizeof(Elem) makes the byte cap depend on the kind: larger elements reach kMaxValueBytes at
    // fewer elements, while 1-byte flags are held by kMaxElements instead.
    const int32_t count = CheckDims(sizes, sizeof(Elem));
    SetDimsUnchecked(sizes);
    SetCount(count);
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::FillInt(int32_t v) {
    // A fill of another kind does nothing here: an integer array ignores FillFloat, FillFlag and
    // FillStr, with no conversion.
    if constexpr (Kind == PT_INT) std::fill(elems_.begin(), elems_.end(), v);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::FillFloat(Extended x) {
    if constexpr (Kind == PT_FLOAT) std::fill(elems_.begin(), elems_.end(), x);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::FillFlag(uint8_t b) {
    if constexpr (Kind == PT_BOOL) std::fill(elems_.begin(), elems_.end(), b);
}
template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::FillStr(std::string_view s) {
    if constexpr (Kind == PT_STR) std::fill(elems_.begin(), elems_.end(), std::string(s));
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::CopyValues(const TCustomParam& src) {
    TCustomParam::CopyValues(src);
    // The base call has already raised unless src has exactly this class, which the static_cast
    // relies on.
    elems_ = static_cast<const TTypedParam&>(src).elems_;
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::WriteToStream(TByteWriter& out) const {
    TCustomParam::WriteToStream(out);
    // The elements follow the shape with a count of their own, which ReadFromStream reads back
    // separately.
    out.WriteCount(elems_.size());
    for (const Elem& e : elems_)
        WriteElem(out, e);
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::ReadFromStream(TByteReader& in) {
    TCustomParam::ReadFromStream(in);
    // The position is taken before the count so that the failure message can point at where the
    // count was stored.
    const size_t offset = in.Position();
    const int32_t count = in.ReadCount(kMinElemBytes<Elem>);
    // Short strings would make a block many times its own size in memory.
    if (count > kMaxCount<Elem>)
        in.Fail(std::to_string(count) + " elements are more than one variable may hold", offset);
    std::vector<Elem> elems;
    elems.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        elems.push_back(ReadElem<Elem>(in));
    // Elements are collected in a local vector and moved in at the end, so if a read raises
    // partway the old elements stay in place.
    elems_ = std::move(elems);
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::MakeScalar() {
    // A value without dimensions returns untouched, whatever its element count.
    if (Dims().empty()) return;
    ClearDims();
    // resize(1) keeps the first element's value and drops the rest.
    elems_.resize(1);
}

template <class Elem, uint8_t Kind>
void TTypedParam<Elem, Kind>::Reset() {
    ClearDims();
    elems_.resize(1);
    // resize(1) keeps an existing first element, so it is overwritten with a default-constructed
    // Elem: 0 for integers and flags, the empty string for strings.
    elems_.front() = Elem();
}

// Explicit instantiations matching the extern declarations in the header; a new element kind needs
// one here as well as a branch in each helper above.
template class TTypedParam<int32_t, PT_INT>;
template class TTypedParam<Extended, PT_FLOAT>;
template class TTypedParam<uint8_t, PT_BOOL>;
template class TTypedParam<std::string, PT_STR>;

// ---- Forwarding

TResolved Resolve(const TCustomParam& start) {
    const TCustomParam* value = &start;
    TResolved resolved;
    // Each pass follows one hop; a chain that has not ended after kMaxForwarding hops returns the
    // empty result, the same as a broken link.
    for (int hop = 0; hop < kMaxForwarding; ++hop) {
        if (!value->Forwards()) {
            // The chain is walked through const pointers, but the caller receives a value it may
            // write to.
            resolved.value = const_cast<TCustomParam*>(value);
            return resolved;
        }
        bool element = false;
        int32_t index = 0;
        TCustomParam* next = value->NextHop(element, index);
        // A hop with nothing behind it makes the whole chain read as nothing, dropping element and
        // index. Example: a reference at index 3 to a reference at index 7 to an array resolves to
        // the array at element 3.
        if (!next) return {};
        // The first reference turns a scalar operation into an element one; references further
        // down pass element operations on unchanged.
        if (element && !resolved.element) {
            resolved.element = true;
            resolved.index = index;
        }
        value = next;
    }
    return {};
}

// ---- TParamVar

TCustomParam* TParamVar::NextHop(bool& element, int32_t& index) const {
    // Every reference hop counts as an element hop, so Resolve takes this reference's index for
    // scalar operations; no target ends the chain.
    element = true;
    index = index_;
    return target_ ? target_->Value() : nullptr;
}

int32_t TParamVar::GetCount() const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetCount() : 0;
}
void TParamVar::SetCount(int32_t n) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetCount(n);
}
uint8_t TParamVar::GetKind() const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetKind() : PT_NONE;
}

uint8_t TParamVar::GetFlag() const {
    const TResolved r = Resolve(*this);
    // Scalar reads on a reference become element reads at the resolved index, so an index past the
    // target's count raises instead of reading element 0.
    return r.value ? r.value->GetFlagAt(r.index) : 0;
}
Extended TParamVar::GetFloat() const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetFloatAt(r.index) : 0;
}
int32_t TParamVar::GetInt() const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetIntAt(r.index) : 0;
}
std::string TParamVar::GetStr() const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetStrAt(r.index) : std::string();
}
void TParamVar::SetFlag(uint8_t b) {
    // Scalar writes likewise go to one element, so unlike a plain value's setters they neither
    // make the target plain nor avoid the index check.
    if (const TResolved r = Resolve(*this); r.value) r.value->SetFlagAt(r.index, b);
}
void TParamVar::SetFloat(Extended x) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetFloatAt(r.index, x);
}
void TParamVar::SetInt(int32_t i) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetIntAt(r.index, i);
}
void TParamVar::SetStr(std::string_view s) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetStrAt(r.index, s);
}

int32_t TParamVar::GetIntAt(int32_t i) const {
    const TResolved r = Resolve(*this);
    // Element operations pass the caller's index through unchanged; the reference's own index
    // applies only to scalar operations.
    return r.value ? r.value->GetIntAt(i) : 0;
}
void TParamVar::SetIntAt(int32_t i, int32_t v) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetIntAt(i, v);
}
Extended TParamVar::GetFloatAt(int32_t i) const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetFloatAt(i) : 0;
}
void TParamVar::SetFloatAt(int32_t i, Extended x) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetFloatAt(i, x);
}
uint8_t TParamVar::GetFlagAt(int32_t i) const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetFlagAt(i) : 0;
}
void TParamVar::SetFlagAt(int32_t i, uint8_t b) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetFlagAt(i, b);
}
std::string TParamVar::GetStrAt(int32_t i) const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetStrAt(i) : std::string();
}
void TParamVar::SetStrAt(int32_t i, std::string_view s) {
    if (const TResolved r = Resolve(*this); r.value) r.value->SetStrAt(i, s);
}

int32_t TParamVar::GetDimCount() const {
    const TResolved r = Resolve(*this);
    // An unresolved chain reports 0 dimensions, not the 1 a plain value reports.
    return r.value ? r.value->GetDimCount() : 0;
}
int32_t TParamVar::GetDimSize(int32_t i) const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->GetDimSize(i) : 0;
}
void TParamVar::SetDims(std::span<const int32_t> sizes) {
    // Reshapes the resolved target itself, not this reference.
    if (const TResolved r = Resolve(*this); r.value) r.value->SetDims(sizes);
}
void TParamVar::FillInt(int32_t v) {
    if (const TResolved r = Resolve(*this); r.value) r.value->FillInt(v);
}
void TParamVar::FillFloat(Extended x) {
    if (const TResolved r = Resolve(*this); r.value) r.value->FillFloat(x);
}
void TParamVar::FillFlag(uint8_t b) {
    if (const TResolved r = Resolve(*this); r.value) r.value->FillFlag(b);
}
void TParamVar::FillStr(std::string_view s) {
    if (const TResolved r = Resolve(*this); r.value) r.value->FillStr(s);
}
void TParamVar::CopyValues(const TCustomParam& src) {
    // The target's class check then compares src with the target, not with this reference.
    if (const TResolved r = Resolve(*this); r.value) r.value->CopyValues(src);
}
void TParamVar::MakeScalar() {
    if (const TResolved r = Resolve(*this); r.value) r.value->MakeScalar();
}
int32_t TParamVar::IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const {
    const TResolved r = Resolve(*this);
    return r.value ? r.value->IndexOfStr(text, case_sensitive, partial) : -1;
}

void TParamVar::WriteToStream(TByteWriter& out) const {
    // After the shape come the reference name, the current target name (empty when unlinked), the
    // flag byte and the index; ReadFromStream reads them in this order.
    TCustomParam::WriteToStream(out);
    out.WriteString(ref_name_);
    out.WriteString(target_ ? target_->Name() : std::string());
    out.WriteByte(ref_flag_);
    out.WriteInt32(index_);
}

void TParamVar::ReadFromStream(TByteReader& in) {
    TCustomParam::ReadFromStream(in);
    ref_name_ = in.ReadString();
    // A pointer cannot be stored, so the name is kept aside and target_ cleared: the reference
    // stays unlinked until the store links it.
    stored_target_name_ = in.ReadString();
    ref_flag_ = in.ReadByte();
    index_ = in.ReadInt32();
    target_ = nullptr;
}

void TParamVar::Reset() {
    ClearDims();
    ref_name_.clear();
    target_ = nullptr;
    ref_flag_ = 0;
    index_ = 0;
    stored_target_name_.clear();
}

void TParamVar::Link(TVariableFinder& finder) {
    // A missing name raises before target_ changes, so the old target is kept.
    TParamCollectionItem* found = finder.Find(ref_name_);
    if (!found) Raise("\"", ref_name_, "\" 変数がありません");
    target_ = found;
    const TCustomParam* value = found->Value();
    // A target holding a reference lends its index, so linking to a reference that stands for
    // element 5 also stands for element 5; any other target resets the index to 0.
    index_ = value && value->IsReference() ? static_cast<const TParamVar*>(value)->index_ : 0;
}

void TParamVar::SetElementRef(TVariableFinder& finder, std::string_view name,
                              std::span<const int32_t> subscripts) {
    target_ = finder.Find(name);
    // Builds name[i,j] followed by a line break, as the prefix of both messages.
    auto where = [&] {
        std::string text(name);
        text += '[';
        for (size_t i = 0; i < subscripts.size(); ++i) {
            if (i) text += ',';
            text += IntToStr(subscripts[i]);
        }
        return text + "]\r\n";
    };
    // GetDimCount, GetDimSize and GetCount below resolve through the target just set, so the
    // subscripts are checked against the target's shape.
    if (static_cast<int64_t>(subscripts.size()) != GetDimCount())
        Raise("", where(), "添え字が不正です");
    // 64-bit, and saturating: sizes read from a save may be anything.
    int64_t offset = 0;
    int64_t stride = 1;
    bool overflow = false;
    // Walks from the last subscript to the first so that the last varies fastest. Example: dims
    // {3,4}, subscripts [2,1]: j=1 adds 1, stride 4; j=0 adds 8; offset 9, below the count 12.
    for (size_t j = subscripts.size(); j-- > 0;) {
        int64_t term;
        overflow = overflow || __builtin_mul_overflow(subscripts[j], stride, &term) ||
                   __builtin_add_overflow(offset, term, &offset) ||
                   __builtin_mul_overflow(stride, GetDimSize(static_cast<int32_t>(j)), &stride);
    }
    if (overflow || offset >= GetCount()) Raise("", where(), "要素数を超えています");
    // offset is below GetCount here, so only a negative offset can leave int32 range, and it is
    // clamped to INT32_MIN.
    index_ = static_cast<int32_t>(std::max<int64_t>(offset, INT32_MIN));
}

// ---- Factory

std::unique_ptr<TCustomParam> NewParam(uint8_t kind) {
    // The high bit is masked off, so 0x81 builds the same integer value as 1.
    switch (kind & 0x7F) {
        case PT_NONE:
            return std::make_unique<TParamVar>();
        case PT_INT:
            return std::make_unique<TParamInt>();
        case PT_FLOAT:
            return std::make_unique<TParamFloat>();
        case PT_BOOL:
            return std::make_unique<TParamFlag>();
        case PT_STR:
            return std::make_unique<TParamStr>();
        default:
            return nullptr;
    }
}

std::unique_ptr<TCustomParam> CloneParam(const TCustomParam& src) {
    // Name, flag and index are copied but not the target, so the copy is unlinked until linked
    // again.
    if (src.IsReference()) {
        const auto& ref = static_cast<const TParamVar&>(src);
        auto copy = std::make_unique<TParamVar>();
        copy->SetRefName(ref.RefName());
        copy->SetRefFlag(ref.RefFlag());
        copy->SetIndex(ref.Index());
        return copy;
    }
    std::unique_ptr<TCustomParam> copy;
    // dynamic_cast picks the class; a value of any other class leaves copy null and the result is
    // nullptr.
    if (dynamic_cast<const TParamInt*>(&src))
        copy = NewParam(PT_INT);
    else if (dynamic_cast<const TParamFloat*>(&src))
        copy = NewParam(PT_FLOAT);
    else if (dynamic_cast<const TParamFlag*>(&src))
        copy = NewParam(PT_BOOL);
    else if (dynamic_cast<const TParamStr*>(&src))
        copy = NewParam(PT_STR);
    if (copy) copy->AssignValue(src);
    return copy;
}

}  // namespace kiso
