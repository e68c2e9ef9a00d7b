#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/extfloat.h"

namespace kiso {

class TByteReader;
class TByteWriter;
class TCustomParam;

// Field types, as scripts and save data give them.
inline constexpr uint8_t ftInteger = 1;
inline constexpr uint8_t ftFloat = 2;
inline constexpr uint8_t ftBoolean = 3;
inline constexpr uint8_t ftString = 4;

// Table classes: ordinary tables travel with game saves, status tables with the status data.
inline constexpr uint8_t tcOrdinary = 0;
inline constexpr uint8_t tcStatus = 1;

// Bounds that keep a script, a text file or save data from taking all memory: the longest text a
// string field may declare, the most record bytes and the most records one table holds (records
// of a table without fields take no bytes, so their number needs a bound of its own).
inline constexpr int32_t kMaxStringFieldSize = 1 << 20;
inline constexpr int64_t kMaxTableBytes = int64_t{64} << 20;
inline constexpr int32_t kMaxRecordCount = 1 << 24;

// The bytes a field takes in a record: integer 4, float 10, boolean 1, string its declared length
// plus the terminating zero. -1 for any other type, and for a string length outside
// 0 .. kMaxStringFieldSize.
int32_t FieldSlotSize(uint8_t type, int32_t size);

// Whether count records of record_size bytes stay within the bounds of one table.
bool FitsInTable(int64_t count, int64_t record_size);

struct TDBField {
    int32_t Size = 0;  // bytes in a record
    std::string Name;
    uint8_t FieldType = 0;

    bool operator==(const TDBField&) const = default;
};

// The ordered fields of a table. A field's place in a record follows the fields before it.
class TDBFieldList {
  public:
    int Count() const { return static_cast<int>(fields_.size()); }
    const TDBField& operator[](int i) const { return fields_[static_cast<size_t>(i)]; }
    int32_t Offset(int i) const { return offsets_[static_cast<size_t>(i)]; }
    int32_t RecordSize() const { return record_size_; }

    // The first field of that name, ignoring case; -1 when there is none. Names need not be
    // unique.
    int IndexOf(std::string_view name) const;
    void Add(TDBField field);
    void Clear();

    // Same count and, in order, the same name (exactly), type and size.
    bool operator==(const TDBFieldList&) const = default;

  private:
    std::vector<TDBField> fields_;
    std::vector<int32_t> offsets_;
    int32_t record_size_ = 0;
};

// A named table: its fields, its records as one flat block of RecordSize bytes each, and the
// current record RecNo (-1 for none, else below RecordCount).
class TDBTable {
  public:
    TDBTable(std::string name, uint8_t table_class)
        : name_(std::move(name)), table_class_(table_class) {}

    const std::string& Name() const { return name_; }
    uint8_t TableClass() const { return table_class_; }
    // Written before each table in save data.
    uint8_t TableType() const { return 0; }
    const TDBFieldList& Fields() const { return fields_; }
    int32_t RecordCount() const { return record_count_; }
    int32_t RecNo() const { return rec_no_; }
    // The bytes of record i; nullptr outside 0 .. RecordCount - 1 (and possibly for the records
    // of a table without fields, which have no bytes).
    const uint8_t* RecordAt(int32_t i) const;

    // Every record grows by the field's bytes, zeros at its end. False, changing nothing, for a
    // type or size that gives no slot (FieldSlotSize) or records that would outgrow the table.
    bool AddField(std::string_view name, uint8_t type, int32_t size);
    // A zero-filled record at the end becomes current; false when the table is full.
    bool Append();
    // Removes the current record; the one after it becomes current (the last one when it was the
    // last). False without a current record.
    bool Delete();
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    // False (nothing changed) past the last record; any negative number means none.
    bool SetRecNo(int32_t i);

    // A field of a record, by field index, read or written with the conversions between the
    // field's type and the value's kind. False when either index is out of range.
    bool GetInt(int32_t record, int field, int32_t& value) const;
    bool SetInt(int32_t record, int field, int32_t value);
    bool GetFloat(int32_t record, int field, Extended& value) const;
    bool SetFloat(int32_t record, int field, Extended value);
    bool GetBool(int32_t record, int field, bool& value) const;
    bool SetBool(int32_t record, int field, bool value);
    bool GetStr(int32_t record, int field, std::string& value) const;
    bool SetStr(int32_t record, int field, std::string_view value);

    // The same on the current record and the first field of that name.
    bool GetIntByName(std::string_view name, int32_t& value) const;
    bool SetIntByName(std::string_view name, int32_t value);
    bool GetFloatByName(std::string_view name, Extended& value) const;
    bool SetFloatByName(std::string_view name, Extended value);
    bool GetBoolByName(std::string_view name, bool& value) const;
    bool SetBoolByName(std::string_view name, bool value);
    bool GetStrByName(std::string_view name, std::string& value) const;
    bool SetStrByName(std::string_view name, std::string_view value);

    // The indexes of the records that match, in order. names and values are script values (a
    // plain value is one element); without either, every record matches. Criterion i compares
    // the field named by element i of names, read in the kind of values, with element i of
    // values; a name that is no field matches nothing.
    std::vector<int32_t> Select(const TCustomParam* names, const TCustomParam* values,
                                bool ignore_case, bool partial) const;
    // Orders the records by the fields named in names (names that are no field are skipped), each
    // descending where the same element of descending is true. RecNo keeps its number.
    void Sort(const TCustomParam& names, const TCustomParam& descending);

    // Rebuilds the table from the lines of a tab-separated text: the first declares the fields,
    // every later non-empty one is a record. False when the text has no lines or a field without
    // a name. A size that is negative or too large, or records past the table's bounds, raise
    // EKisoError naming source and the line, and leave the table as it was.
    bool LoadFromLines(std::span<const std::string_view> lines, std::string_view source);

    // Fields and records gone, RecNo -1.
    void ClearAll();
    // Records gone, fields kept, RecNo -1.
    void ClearRecords();
    // Makes the table an empty one with these fields.
    void Reset(const TDBFieldList& fields);
    // Appends copies of source's records at the given indexes, which must be valid, to this
    // table, whose fields must be source's; source may be this table. False, changing nothing,
    // when the table would outgrow its bounds.
    bool AppendCopies(const TDBTable& source, std::span<const int32_t> records);

    // The table block of save data.
    void WriteTo(TByteWriter& out) const;
    // Replaces the table with a block; a block that is cut short or does not describe a sound
    // table raises EReadError and changes nothing.
    void ReadFrom(TByteReader& in);

  private:
    // The field's bytes in the record, or nullptr when either index is out of range.
    const uint8_t* Slot(int32_t record, int field) const;
    uint8_t* MutableSlot(int32_t record, int field);
    // A field of a record through one of the slot conversions; false when either index is out of
    // range.
    template <class Value, class Load>
    bool LoadSlot(int32_t record, int field, Value& value, Load load) const;
    template <class Value, class Store>
    bool StoreSlot(int32_t record, int field, const Value& value, Store store);

    std::string name_;
    uint8_t table_class_;
    TDBFieldList fields_;
    std::vector<uint8_t> records_;  // record_count_ records of fields_.RecordSize() bytes
    int32_t record_count_ = 0;
    int32_t rec_no_ = -1;
};

}  // namespace kiso
