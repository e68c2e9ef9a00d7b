/*
 * Implements the variable items and the store's lookup, declaration and freeing. Items sharing a
 * name form a chain, newest first, and Find and FindForDeclare walk it, choosing by IsLocal and
 * OwnerLevel against current_level_. Every kind of freeing goes through FreeWhere, which collects
 * the doomed items, unlinks each reference in the store aiming at one of them, and only then
 * deletes them. The constructor puts the system variables first, each backed by a TParamSystem
 * bound to this store.
 */
#include "expr/store.h"

#include <unordered_set>
#include <utility>

#include "expr/raise.h"
#include "expr/sysvars.h"

namespace kiso {

// ---- TParamCollectionItem

bool TParamCollectionItem::IsValidName(std::string_view name) {
    // Only the half-width space is refused inside a name: "a1" passes, while "", "a b" and "1a"
    // fail.
    return !name.empty() && name.find(' ') == std::string_view::npos &&
           !(name.front() >= '0' && name.front() <= '9');
}

void TParamCollectionItem::SetName(std::string_view name) {
    if (!IsValidName(name)) Raise("\"", name, "\"：変数名が不正です");
    THashCollectionItem::SetName(name);
}

// The old value is replaced only after NewParam succeeds, so a call that raises keeps it.
void TParamCollectionItem::SetKind(uint8_t kind) {
    std::unique_ptr<TCustomParam> value = NewParam(kind);
    if (!value) Raise("内部エラー");
    value_ = std::move(value);
}

void TParamCollectionItem::MakeSystem(uint8_t type, TParamCollection& store) {
    value_ = std::make_unique<TParamSystem>(type, store);
    SetName(SysVarName(type));
}

bool TParamCollectionItem::IsSystem() const {
    return dynamic_cast<const TParamSystem*>(value_.get()) != nullptr;
}

// ---- TParamCollection

TParamCollection::TParamCollection(TParamHost& host) : host_(host) {
    // The system variables take indexes 0 to kSysVarCount-1, ahead of every script variable.
    for (uint8_t type = 0; type < kSysVarCount; ++type)
        Add(std::make_unique<TParamCollectionItem>()).MakeSystem(type, *this);
}

TParamCollectionItem& TParamCollection::AddVariable(uint8_t kind) {
    std::unique_ptr<TCustomParam> value = NewParam(kind);
    if (!value) Raise("内部エラー");
    auto& item = Add(std::make_unique<TParamCollectionItem>());
    item.SetValue(std::move(value));
    return item;
}

TParamCollectionItem* TParamCollection::Find(std::string_view name) {
    // The non-const lookup reuses the const one, so both keep the same scope rules.
    return const_cast<TParamCollectionItem*>(std::as_const(*this).Find(name));
}

const TParamCollectionItem* TParamCollection::Find(std::string_view name) const {
    TParamCollectionItem* oldest_global = nullptr;
    // A local of the current level returns at once; each global seen overwrites oldest_global, so
    // the last one wins. With the chain [local x of level 2, global B, global A], level 2 gives
    // the local and level 1 gives A.
    for (THashCollectionItem* it = FindNewest(name); it; it = it->OlderSameName()) {
        auto* item = static_cast<TParamCollectionItem*>(it);
        if (!item->IsLocal())
            oldest_global = item;
        else if (item->OwnerLevel() == current_level_)
            return item;
    }
    return oldest_global;
}

TParamCollectionItem* TParamCollection::FindForDeclare(std::string_view name, bool local) {
    for (THashCollectionItem* it = FindNewest(name); it; it = it->OlderSameName()) {
        auto* item = static_cast<TParamCollectionItem*>(it);
        // Unlike Find, the newest match wins here, and a global is never returned for a local
        // declaration.
        if (local ? item->IsLocal() && item->OwnerLevel() == current_level_ : !item->IsLocal())
            return item;
    }
    return nullptr;
}

std::unique_ptr<TCustomParam> TParamCollection::CopyValue(std::string_view name) {
    TParamCollectionItem* found = Find(name);
    if (!found) return nullptr;
    std::unique_ptr<TCustomParam> copy = NewParam(found->GetKind());
    // A kind that NewParam cannot build and kind PT_NONE both raise, with the name in the message.
    if (!copy || found->GetKind() == PT_NONE) Raise("", name, ":不正な変数です");
    copy->AssignValue(*found->Value());
    return copy;
}

template <class Pred>
void TParamCollection::FreeWhere(Pred doomed) {
    // Picking every item first lets one pass over the references handle any number of doomed
    // items.
    std::unordered_set<const TParamCollectionItem*> freed;
    for (int i = 0; i < Count(); ++i) {
        if (doomed(Item(i))) freed.insert(&Item(i));
    }
    if (freed.empty()) return;
    // Unlinking comes before deletion so that no reference is left aiming at freed memory,
    // including references that are doomed themselves.
    for (int i = 0; i < Count(); ++i) {
        TCustomParam* value = Item(i).Value();
        if (!value || !value->IsReference()) continue;
        auto& ref = static_cast<TParamVar&>(*value);
        if (freed.contains(ref.Target())) ref.Unlink();
    }
    DeleteWhere([&freed](const THashCollectionItem& item) {
        return freed.contains(static_cast<const TParamCollectionItem*>(&item));
    });
}

void TParamCollection::Delete(int index) {
    const TParamCollectionItem* doomed = &Item(index);
    FreeWhere([doomed](const TParamCollectionItem& item) { return &item == doomed; });
}

void TParamCollection::FreeLevel(int32_t level) {
    FreeWhere([level](const TParamCollectionItem& item) { return item.OwnerLevel() == level; });
}

void TParamCollection::FreeGameVariables() {
    // System and status variables survive; every other variable goes, whatever its level or scope.
    FreeWhere(
        [](const TParamCollectionItem& item) { return !item.IsSystem() && !item.IsStatus(); });
}

void TParamCollection::ClearVariables() {
    FreeGameVariables();
    // Only the text delay and cursor name are reset; sel_str_, sel_index_ and temp_target_ keep
    // their values.
    text_delay_ = 50;
    cursor_name_.clear();
}

TParamCollectionItem& TParamCollection::Declare(std::string_view name, uint8_t kind,
                                                TVarScope scope, bool& created) {
    // An existing variable is returned as it is: the requested kind and scope are ignored, even
    // when they differ.
    if (TParamCollectionItem* found = FindForDeclare(name, scope == vsLocal)) {
        created = false;
        return *found;
    }
    // Checked before anything is added, so a refused declaration leaves no unnamed item behind.
    if (!TParamCollectionItem::IsValidName(name)) Raise("\"", name, "\"：変数名が不正です");
    // Both checks come before AddVariable, so the SetName call below cannot raise.
    if (kind < PT_INT || kind > PT_STR) Raise("\"", name, "\"：変数の型が不正です");
    TParamCollectionItem& item = AddVariable(kind);
    item.SetName(name);
    // Auto-destroy and local variables take the current level so that FreeLevel removes them; only
    // locals are also hidden from other levels by Find.
    if (scope == vsAutoDestroy || scope == vsLocal) item.SetOwnerLevel(current_level_);
    if (scope == vsLocal) item.SetIsLocal(1);
    // The status flag puts the variable in the status block and keeps it through
    // FreeGameVariables.
    if (scope == vsStatus) item.SetIsStatus(1);
    created = true;
    return item;
}

}  // namespace kiso
