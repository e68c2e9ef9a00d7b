#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lists.h"
#include "db/dbs.h"

namespace kiso {

class TByteReader;
class TByteWriter;
class TCustomParam;

// The version SaveTables writes.
inline constexpr int32_t kTablesVersion = 100;

// The registry of script database tables (one per engine): tables in creation order, looked up
// by name ignoring case, and the active table most functions work on.
class TDBManager {
  public:
    int TableCount() const { return static_cast<int>(tables_.size()); }
    TDBTable& Table(int i) const { return *tables_[static_cast<size_t>(i)]; }

    // Appends a table and makes it active; its index, or -1 (nothing done) for an empty name or
    // one that is taken.
    int CreateTable(std::string_view name, uint8_t table_class);
    // False when there is no such table. The active table stays active; none when it was the
    // one deleted.
    bool DeleteTable(std::string_view name);
    // The first table of that name, ignoring case; -1 for none.
    int IndexOfTable(std::string_view name) const;
    TDBTable* FindTable(std::string_view name) const;
    // nullptr when there is none.
    TDBTable* ActiveTable() const;
    int32_t Active() const { return active_; }
    // False (the active table unchanged) when there is no such table.
    bool SetActive(std::string_view name);

    // The first record of the named table that the criteria select (see TDBTable::Select) and
    // the field of that name in it.
    struct TFound {
        TDBTable* table = nullptr;  // nullptr: no table, no record or no field
        int32_t record = -1;
        int field = -1;
    };
    TFound Find(std::string_view table_name, const TCustomParam* names, const TCustomParam* values,
                bool ignore_case, bool partial, std::string_view field_name) const;

    // The named table, which must exist and not be the active one, is emptied, takes the active
    // table's fields and gets copies of the selected records of the active table, in order.
    bool CopyTo(std::string_view name, std::span<const int32_t> selection);
    // Copies of the selected records of the named table are appended to the active table when
    // both have the same fields.
    bool InsertFrom(std::string_view name, std::span<const int32_t> selection);

    // The tables of one class as save data: the version, their number, each table's type byte
    // and block, and, for ordinary tables, the active table's name ("" for none).
    void SaveTables(TByteWriter& out, uint8_t table_class) const;
    // Replaces the tables of that class with those of a SaveTables block. The active table is
    // then, for ordinary tables, the one the block names, else the last one read (none when it
    // held none). A damaged block raises EReadError and changes nothing.
    void LoadTables(TByteReader& in, uint8_t table_class);

    // Frees the ordinary tables (the reset command) and deactivates.
    void ClearOrdinaryTables();
    // Frees every table.
    void Clear();

  private:
    // Frees the tables of one class; no table is active afterwards.
    void RemoveClass(uint8_t table_class);

    TObjList<TDBTable> tables_;
    int32_t active_ = -1;
};

}  // namespace kiso
