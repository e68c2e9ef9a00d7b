/*
 * Keeps the script database's tables as owned objects in one list, with active_ as the index of
 * the table most functions use. active_ is kept in step when tables are created, deleted, loaded
 * or removed. Lookups go by name ignoring case through IndexOfTable, on which FindTable, SetActive
 * and the duplicate check of CreateTable rest. Find, CopyTo and InsertFrom combine a table's
 * Select result with copies of records between tables. SaveTables and LoadTables move the tables
 * of one class at a time to and from save data; the active table's name goes only with ordinary
 * tables.
 */
#include "db/dbmanager.h"

#include <algorithm>

#include "base/bytestream.h"
#include "base/sjis.h"

namespace kiso {
namespace {

// The type byte, the name's length, the class, the field and record counts and RecNo: the least
// a table takes in save data.
constexpr size_t kMinTableBytes = 1 + 4 + 1 + 4 + 4 + 4;

}  // namespace

int TDBManager::CreateTable(std::string_view name, uint8_t table_class) {
    // Names are compared ignoring case, so "Items" is refused once "ITEMS" exists.
    if (name.empty() || IndexOfTable(name) >= 0) return -1;
    tables_.push_back(std::make_unique<TDBTable>(std::string(name), table_class));
    active_ = TableCount() - 1;
    return active_;
}

bool TDBManager::DeleteTable(std::string_view name) {
    const int index = IndexOfTable(name);
    if (index < 0) return false;
    tables_.erase(tables_.begin() + index);
    // active_ keeps pointing at the same table: with active 3, deleting index 1 makes it 2, and
    // deleting index 5 leaves it 3.
    if (active_ == index) {
        active_ = -1;
    } else if (active_ > index) {
        --active_;
    }
    return true;
}

int TDBManager::IndexOfTable(std::string_view name) const {
    for (int i = 0; i < TableCount(); ++i) {
        if (SameText(Table(i).Name(), name)) return i;
    }
    return -1;
}

TDBTable* TDBManager::FindTable(std::string_view name) const {
    const int index = IndexOfTable(name);
    return index < 0 ? nullptr : &Table(index);
}

TDBTable* TDBManager::ActiveTable() const {
    return active_ < 0 ? nullptr : &Table(active_);
}

bool TDBManager::SetActive(std::string_view name) {
    const int index = IndexOfTable(name);
    if (index < 0) return false;
    active_ = index;
    return true;
}

TDBManager::TFound TDBManager::Find(std::string_view table_name, const TCustomParam* names,
                                    const TCustomParam* values, bool ignore_case, bool partial,
                                    std::string_view field_name) const {
    TDBTable* table = FindTable(table_name);
    if (!table) return {};
    // Select runs even when the field name is unknown; either failure gives the empty TFound.
    const std::vector<int32_t> selection = table->Select(names, values, ignore_case, partial);
    const int field = table->Fields().IndexOf(field_name);
    if (selection.empty() || field < 0) return {};
    return {table, selection.front(), field};
}

bool TDBManager::CopyTo(std::string_view name, std::span<const int32_t> selection) {
    TDBTable* source = ActiveTable();
    TDBTable* dest = FindTable(name);
    // dest == source is refused because Reset would empty the records before they were copied.
    if (!source || !dest || dest == source) return false;
    dest->Reset(source->Fields());
    return dest->AppendCopies(*source, selection);
}

bool TDBManager::InsertFrom(std::string_view name, std::span<const int32_t> selection) {
    TDBTable* dest = ActiveTable();
    const TDBTable* source = FindTable(name);
    if (!dest || !source || !(source->Fields() == dest->Fields())) return false;
    return dest->AppendCopies(*source, selection);
}

void TDBManager::SaveTables(TByteWriter& out, uint8_t table_class) const {
    out.WriteInt32(kTablesVersion);
    out.WriteInt32(static_cast<int32_t>(std::count_if(
        tables_.begin(), tables_.end(),
        [table_class](const auto& table) { return table->TableClass() == table_class; })));
    for (const auto& table : tables_) {
        if (table->TableClass() != table_class) continue;
        out.WriteByte(table->TableType());
        table->WriteTo(out);
    }
    if (table_class != tcOrdinary) return;
    const TDBTable* active = ActiveTable();
    out.WriteString(active ? active->Name() : std::string());
}

void TDBManager::LoadTables(TByteReader& in, uint8_t table_class) {
    // Every version so far has this layout.
    in.ReadInt32();
    // ReadCount is given kMinTableBytes, the least bytes one table takes.
    const int32_t count = in.ReadCount(kMinTableBytes);
    TObjList<TDBTable> loaded;
    // Tables are read into loaded first, and the old ones are removed only afterwards, so an
    // EReadError part way through leaves the manager as it was.
    for (int32_t i = 0; i < count; ++i) {
        const size_t offset = in.Position();
        in.ReadByte();
        auto table = std::make_unique<TDBTable>(std::string(), table_class);
        table->ReadFrom(in);
        if (table->TableClass() != table_class)
            in.Fail("table of class " + std::to_string(table->TableClass()), offset);
        loaded.push_back(std::move(table));
    }
    const std::string active_name = table_class == tcOrdinary ? in.ReadString() : std::string();
    RemoveClass(table_class);
    for (auto& table : loaded)
        tables_.push_back(std::move(table));
    if (table_class == tcOrdinary) {
        // A name that is empty or matches no table leaves no table active.
        active_ = IndexOfTable(active_name);
    } else if (!loaded.empty()) {
        active_ = TableCount() - 1;
    }
}

void TDBManager::ClearOrdinaryTables() {
    RemoveClass(tcOrdinary);
}

void TDBManager::Clear() {
    tables_.clear();
    active_ = -1;
}

void TDBManager::RemoveClass(uint8_t table_class) {
    std::erase_if(tables_,
                  [table_class](const auto& table) { return table->TableClass() == table_class; });
    // Deactivates even when the active table belonged to another class.
    active_ = -1;
}

}  // namespace kiso
