#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/extfloat.h"

namespace kiso {

// Kind codes: what GetKind returns, what the value factory takes, and what save blocks and
// compiled expressions store.
inline constexpr uint8_t PT_NONE = 0;  // a reference to another variable
inline constexpr uint8_t PT_INT = 1;
inline constexpr uint8_t PT_FLOAT = 2;
inline constexpr uint8_t PT_BOOL = 3;
inline constexpr uint8_t PT_STR = 4;

// The most elements one array may hold. Sizes and offsets are computed in 64 bits and checked
// against it, so no product of sizes can wrap into a small allocation.
inline constexpr int64_t kMaxElements = int64_t{1} << 24;
// The most memory the elements of one variable may take, so that a few huge arrays cannot take
// all of it whatever their kind. A string element counts as its object; the text inside is
// bounded by kMaxStringLength and by the budgets of the functions that fill arrays with text.
inline constexpr int64_t kMaxValueBytes = int64_t{64} << 20;
// The longest string an expression or a system function makes: a script that doubles a string
// in a loop stops with an error instead of taking all memory.
inline constexpr size_t kMaxStringLength = size_t{1} << 24;

class TParamCollectionItem;

// A script value: integers, floats, flags or strings, each a flat row-major array (a plain value
// is an array of one element without dimensions), or a reference to another variable. Every read
// and write converts between the stored kind and the requested one.
//
// The base class is what a value without elements of its own answers.
class TCustomParam {
  public:
    TCustomParam() = default;
    virtual ~TCustomParam() = default;
    TCustomParam(const TCustomParam&) = delete;
    TCustomParam& operator=(const TCustomParam&) = delete;

    virtual int32_t GetCount() const { return 1; }
    virtual void SetCount(int32_t) {}
    virtual uint8_t GetKind() const { return PT_INT; }
    // A flag is a byte: a flag value hands out the byte it stores, any other kind 0 or 1.
    virtual uint8_t GetFlag() const { return 0; }
    virtual Extended GetFloat() const { return 0; }
    virtual int32_t GetInt() const { return 0; }
    virtual std::string GetStr() const { return {}; }
    // Scalar setters make the value plain first; they never raise.
    virtual void SetFlag(uint8_t) {}
    virtual void SetFloat(Extended) {}
    virtual void SetInt(int32_t) {}
    virtual void SetStr(std::string_view) {}
    // Element access; typed values raise "配列の添字が不正です" outside 0 <= i < GetCount.
    virtual int32_t GetIntAt(int32_t) const { return 0; }
    virtual void SetIntAt(int32_t, int32_t) {}
    virtual Extended GetFloatAt(int32_t) const { return 0; }
    virtual void SetFloatAt(int32_t, Extended) {}
    virtual uint8_t GetFlagAt(int32_t) const { return 0; }
    virtual void SetFlagAt(int32_t, uint8_t) {}
    virtual std::string GetStrAt(int32_t) const { return {}; }
    virtual void SetStrAt(int32_t, std::string_view) {}
    // 1 for a plain value.
    virtual int32_t GetDimCount() const;
    // 1 outside the dimensions.
    virtual int32_t GetDimSize(int32_t i) const;
    // Shape and elements from a value of the same class; the base copies the shape only.
    virtual void AssignValue(const TCustomParam& src);
    // Raises "配列の要素数[%s]が不正です" for a size <= 0, too many elements or elements that
    // would take more than kMaxValueBytes, changing nothing.
    virtual void SetDims(std::span<const int32_t> sizes);
    virtual void FillInt(int32_t) {}
    virtual void FillFloat(Extended) {}
    virtual void FillFlag(uint8_t) {}
    virtual void FillStr(std::string_view) {}
    // Count, shape and elements from a value of exactly the same class, else raises
    // "CopyMem:変数の型があいません"; the base copies the shape only.
    virtual void CopyValues(const TCustomParam& src);
    virtual void WriteToStream(TByteWriter& out) const;
    virtual void ReadFromStream(TByteReader& in);
    // Drops the dimensions and every element but the first.
    virtual void MakeScalar() {}
    // The first element equal to text (or containing it, with partial), or -1.
    virtual int32_t IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const;

    // Values that hand every operation on to another value answer true, and NextHop gives that
    // value (nullptr for none); a reference also sets element and the index a scalar operation
    // turns into.
    virtual bool Forwards() const { return false; }
    virtual TCustomParam* NextHop(bool& /*element*/, int32_t& /*index*/) const { return nullptr; }
    virtual bool IsReference() const { return false; }
    // Back to the state of a fresh value of its class, keeping the storage it has.
    virtual void Reset() {}

    // Shape of src, then every element converted into this value's own kind.
    void AssignConverted(const TCustomParam& src);

    const std::vector<int32_t>& Dims() const { return dims_; }

  protected:
    // The check and the message of SetDims for elements of elem_bytes bytes each (0 for a value
    // without elements of its own); returns the element count.
    static int32_t CheckDims(std::span<const int32_t> sizes, size_t elem_bytes);
    void SetDimsUnchecked(std::span<const int32_t> sizes) {
        dims_.assign(sizes.begin(), sizes.end());
    }
    void ClearDims() { dims_.clear(); }
    [[noreturn]] static void RaiseBadIndex();

  private:
    std::vector<int32_t> dims_;
};

// Integers, floats, flags and strings: one class each over the shared element storage.
template <class Elem, uint8_t Kind>
class TTypedParam : public TCustomParam {
  public:
    TTypedParam() : elems_(1) {}

    int32_t GetCount() const override { return static_cast<int32_t>(elems_.size()); }
    void SetCount(int32_t n) override;
    uint8_t GetKind() const override { return Kind; }

    uint8_t GetFlag() const override;
    Extended GetFloat() const override;
    int32_t GetInt() const override;
    std::string GetStr() const override;
    void SetFlag(uint8_t b) override;
    void SetFloat(Extended x) override;
    void SetInt(int32_t i) override;
    void SetStr(std::string_view s) override;

    int32_t GetIntAt(int32_t i) const override;
    void SetIntAt(int32_t i, int32_t v) override;
    Extended GetFloatAt(int32_t i) const override;
    void SetFloatAt(int32_t i, Extended x) override;
    uint8_t GetFlagAt(int32_t i) const override;
    void SetFlagAt(int32_t i, uint8_t b) override;
    std::string GetStrAt(int32_t i) const override;
    void SetStrAt(int32_t i, std::string_view s) override;

    void AssignValue(const TCustomParam& src) override;
    void SetDims(std::span<const int32_t> sizes) override;
    void FillInt(int32_t v) override;
    void FillFloat(Extended x) override;
    void FillFlag(uint8_t b) override;
    void FillStr(std::string_view s) override;
    void CopyValues(const TCustomParam& src) override;
    void WriteToStream(TByteWriter& out) const override;
    void ReadFromStream(TByteReader& in) override;
    void MakeScalar() override;

    void Reset() override;
    const std::vector<Elem>& Elems() const { return elems_; }

  private:
    const Elem& At(int32_t i) const;
    Elem& At(int32_t i);
    // Element 0 of a plain value, made to exist: a value read from a stream may have none.
    Elem& Scalar();

    std::vector<Elem> elems_;
};

using TParamInt = TTypedParam<int32_t, PT_INT>;
using TParamFloat = TTypedParam<Extended, PT_FLOAT>;
using TParamFlag = TTypedParam<uint8_t, PT_BOOL>;
using TParamStr = TTypedParam<std::string, PT_STR>;

extern template class TTypedParam<int32_t, PT_INT>;
extern template class TTypedParam<Extended, PT_FLOAT>;
extern template class TTypedParam<uint8_t, PT_BOOL>;
extern template class TTypedParam<std::string, PT_STR>;

// Finds variables for references: the store, or an evaluation that sees its own temporaries
// before the store.
class TVariableFinder {
  public:
    virtual TParamCollectionItem* Find(std::string_view name) = 0;

  protected:
    ~TVariableFinder() = default;
};

// A reference (kind code 0): every operation goes to the value of the target item. Scalar
// operations become element operations at Index, so a reference can stand for one element of
// an array. Unlinked, it reads as nothing and ignores writes.
class TParamVar : public TCustomParam {
  public:
    int32_t GetCount() const override;
    void SetCount(int32_t n) override;
    uint8_t GetKind() const override;
    uint8_t GetFlag() const override;
    Extended GetFloat() const override;
    int32_t GetInt() const override;
    std::string GetStr() const override;
    void SetFlag(uint8_t b) override;
    void SetFloat(Extended x) override;
    void SetInt(int32_t i) override;
    void SetStr(std::string_view s) override;
    int32_t GetIntAt(int32_t i) const override;
    void SetIntAt(int32_t i, int32_t v) override;
    Extended GetFloatAt(int32_t i) const override;
    void SetFloatAt(int32_t i, Extended x) override;
    uint8_t GetFlagAt(int32_t i) const override;
    void SetFlagAt(int32_t i, uint8_t b) override;
    std::string GetStrAt(int32_t i) const override;
    void SetStrAt(int32_t i, std::string_view s) override;
    int32_t GetDimCount() const override;
    int32_t GetDimSize(int32_t i) const override;
    void SetDims(std::span<const int32_t> sizes) override;
    void FillInt(int32_t v) override;
    void FillFloat(Extended x) override;
    void FillFlag(uint8_t b) override;
    void FillStr(std::string_view s) override;
    void CopyValues(const TCustomParam& src) override;
    void WriteToStream(TByteWriter& out) const override;
    void ReadFromStream(TByteReader& in) override;
    void MakeScalar() override;
    int32_t IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const override;
    bool Forwards() const override { return true; }
    TCustomParam* NextHop(bool& element, int32_t& index) const override;
    bool IsReference() const override { return true; }
    void Reset() override;

    // Target := the variable RefName names; raises "\"%s\" 変数がありません" when there is none.
    // A target that is itself a reference lends its Index, so the element position carries over.
    void Link(TVariableFinder& finder);
    void Unlink() { target_ = nullptr; }
    // Aims at one element: Target := finder.Find(name), Index := the flat offset of the
    // subscripts. Raises when their number differs from the dimension count or the offset is past
    // the last element; a negative offset fails only on access.
    void SetElementRef(TVariableFinder& finder, std::string_view name,
                       std::span<const int32_t> subscripts);

    const std::string& RefName() const { return ref_name_; }
    void SetRefName(std::string_view name) { ref_name_ = name; }
    TParamCollectionItem* Target() const { return target_; }
    void SetTarget(TParamCollectionItem* target) { target_ = target; }
    uint8_t RefFlag() const { return ref_flag_; }
    void SetRefFlag(uint8_t flag) { ref_flag_ = flag; }
    int32_t Index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }
    // The target name read from a stream, kept until the store links it (see TParamCollection).
    const std::string& StoredTargetName() const { return stored_target_name_; }

  private:
    std::string ref_name_;
    TParamCollectionItem* target_ = nullptr;
    uint8_t ref_flag_ = 0;
    int32_t index_ = 0;
    std::string stored_target_name_;
};

// The kind code of the value's class: 0 for a reference whatever it points at.
inline uint8_t ClassKind(const TCustomParam& value) {
    return value.IsReference() ? PT_NONE : value.GetKind();
}

// The value factory: a fresh value of the kind (masked with 0x7F), or nullptr for any other code.
std::unique_ptr<TCustomParam> NewParam(uint8_t kind);
// A fresh value of the same class holding a copy of src's shape and elements (kinds 1-4), or a
// reference with the same name, flag and index; nullptr for anything else.
std::unique_ptr<TCustomParam> CloneParam(const TCustomParam& src);

// The end of a chain of values that hand their operations on (references, @Result, @Temp),
// and the element a scalar operation lands on there.
struct TResolved {
    TCustomParam* value = nullptr;  // nullptr: the chain ends in nothing (or is too long)
    bool element = false;           // a scalar operation becomes one on element `index`
    int32_t index = 0;
};

// The longest chain followed; anything longer reads as unlinked, so reference cycles from damaged
// save data cannot recurse without bound.
inline constexpr int kMaxForwarding = 64;

// Follows forwarding values from start until a value that holds or answers for itself.
TResolved Resolve(const TCustomParam& start);

}  // namespace kiso
