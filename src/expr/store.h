#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytestream.h"
#include "base/hash.h"
#include "expr/paramhost.h"
#include "expr/values.h"

namespace kiso {

class TParamCollection;

// Variable scopes as the declaration command numbers them.
enum TVarScope : uint8_t { vsGlobal = 0, vsAutoDestroy = 1, vsLocal = 2, vsStatus = 3 };

// One variable: a name (validated), its value, and its scope fields.
class TParamCollectionItem : public THashCollectionItem {
  public:
    TParamCollectionItem() = default;

    // Raises "\"%s\"：変数名が不正です" for an empty name, a name with a half-width space or one
    // beginning with a digit.
    void SetName(std::string_view name) override;
    static bool IsValidName(std::string_view name);

    TCustomParam* Value() const { return value_.get(); }
    void SetValue(std::unique_ptr<TCustomParam> value) { value_ = std::move(value); }
    // Frees the value and makes a fresh one of that kind; raises for a kind outside 0-4.
    void SetKind(uint8_t kind);
    // Makes this system variable `type`, named from the table.
    void MakeSystem(uint8_t type, TParamCollection& store);
    bool IsSystem() const;

    uint8_t IsLocal() const { return is_local_; }
    void SetIsLocal(uint8_t v) { is_local_ = v; }
    uint8_t IsStatus() const { return is_status_; }
    void SetIsStatus(uint8_t v) { is_status_ = v; }
    int32_t OwnerLevel() const { return owner_level_; }
    void SetOwnerLevel(int32_t v) { owner_level_ = v; }
    uint8_t SpareFlag() const { return spare_flag_; }
    void SetSpareFlag(uint8_t v) { spare_flag_ = v; }

    // Shortcuts to the value's own operations.
    uint8_t GetKind() const { return value_->GetKind(); }
    int32_t GetInt() const { return value_->GetInt(); }
    void SetInt(int32_t v) { value_->SetInt(v); }
    Extended GetFloat() const { return value_->GetFloat(); }
    void SetFloat(Extended x) { value_->SetFloat(x); }
    uint8_t GetFlag() const { return value_->GetFlag(); }
    void SetFlag(uint8_t b) { value_->SetFlag(b); }
    std::string GetStr() const { return value_->GetStr(); }
    void SetStr(std::string_view s) { value_->SetStr(s); }
    void AssignConverted(const TCustomParam& src) { value_->AssignConverted(src); }

  private:
    std::unique_ptr<TCustomParam> value_;
    uint8_t is_local_ = 0;
    uint8_t is_status_ = 0;
    int32_t owner_level_ = -1;
    uint8_t spare_flag_ = 0;
};

// The store of named variables (ParamMan): it begins with the fifty system variables and holds
// every script variable with its scope. Lookup is by name, ignoring case, through the chain of
// items sharing that name, newest first.
class TParamCollection : public THashCollection, public TVariableFinder {
  public:
    // host answers the system variables; it must outlive the store.
    explicit TParamCollection(TParamHost& host);

    TParamHost& Host() const { return host_; }
    TParamCollectionItem& Item(int index) const {
        return static_cast<TParamCollectionItem&>(THashCollection::Item(index));
    }

    // Frees the item; references held in the store that aim at it become unlinked, so no
    // reference is ever left pointing at a freed variable.
    void Delete(int index);
    // A new unnamed item at the end with a fresh value of that kind (0-4; else raises).
    TParamCollectionItem& AddVariable(uint8_t kind);
    // A local at CurrentLevel is found at once; otherwise the oldest visible non-local item
    // with that name; locals of other levels are invisible.
    TParamCollectionItem* Find(std::string_view name) override;
    const TParamCollectionItem* Find(std::string_view name) const;
    // With local: only a local item owned by CurrentLevel; otherwise only non-local items; the
    // newest match.
    TParamCollectionItem* FindForDeclare(std::string_view name, bool local);
    // A standalone copy of a variable's value (nullptr when the name is unknown); raises
    // "%s:不正な変数です" for a variable of kind 0.
    std::unique_ptr<TCustomParam> CopyValue(std::string_view name);
    // Frees every item whose OwnerLevel is level.
    void FreeLevel(int32_t level);
    // Frees every variable but the system and status ones; TextDelay 50, no cursor name.
    void ClearVariables();
    // The declaration command's lookup-or-create: the existing visible variable of the name
    // (for scope 2, a local of CurrentLevel), or a new one of that kind and scope. `created`
    // tells which; a status variable that existed keeps its value.
    TParamCollectionItem& Declare(std::string_view name, uint8_t kind, TVarScope scope,
                                  bool& created);

    // The game-save block (non-system, non-status variables and the trailer) and the status
    // block (status variables only). Loading checks the whole block before it changes anything:
    // a block that is damaged raises EReadError and leaves the store as it was.
    void SaveVariables(TByteWriter& out) const;
    void LoadVariables(TByteReader& in, int32_t version);
    void SaveStatus(TByteWriter& out) const;
    void LoadStatus(TByteReader& in, int32_t version);

    int32_t CurrentLevel() const { return current_level_; }
    void SetCurrentLevel(int32_t level) { current_level_ = level; }
    const std::string& SelStr() const { return sel_str_; }
    void SetSelStr(std::string_view s) { sel_str_ = s; }
    int32_t SelIndex() const { return sel_index_; }
    void SetSelIndex(int32_t i) { sel_index_ = i; }
    int32_t TextDelay() const { return text_delay_; }
    void SetTextDelay(int32_t v) { text_delay_ = v; }
    const std::string& CursorName() const { return cursor_name_; }
    void SetCursorName(std::string_view s) { cursor_name_ = s; }
    // The variable @Temp stands for.
    const std::string& TempTarget() const { return temp_target_; }
    void SetTempTarget(std::string_view s) { temp_target_ = s; }

  private:
    // Frees every item the predicate picks, with one pass over the references.
    template <class Pred>
    void FreeWhere(Pred doomed);
    // Every item that is neither a system nor a status variable.
    void FreeGameVariables();
    void SaveItems(TByteWriter& out, bool status) const;
    void LoadItems(TByteReader& in, bool clear_first, int32_t version);

    TParamHost& host_;
    int32_t current_level_ = 0;
    std::string sel_str_;
    int32_t sel_index_ = 0;
    int32_t text_delay_ = 50;
    std::string cursor_name_;
    std::string temp_target_;
};

}  // namespace kiso
