/*
 * Lays out each table's records as one flat byte block: the field list gives every field a slot
 * size and an offset, and record i starts at i times the record size. Slot combines RecordAt with
 * the field offset and gives nullptr for any index out of range; LoadSlot and StoreSlot turn that
 * nullptr into a false answer for every typed getter and setter. FitsInTable guards each operation
 * that grows the block. Append, Delete, SetRecNo and the navigation methods keep RecNo at -1 or a
 * valid record.
 */
#include "db/dbs.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "db/dbslots.h"

namespace kiso {

// Example: a string field declared 20 long takes 21 bytes; a size of -1 or above
// kMaxStringFieldSize gives -1, which AddField refuses.
int32_t FieldSlotSize(uint8_t type, int32_t size) {
    switch (type) {
        case ftInteger:
            return 4;
        case ftFloat:
            return static_cast<int32_t>(kExtendedSize);
        case ftBoolean:
            return 1;
        case ftString:
            return size >= 0 && size <= kMaxStringFieldSize ? size + 1 : -1;
        default:
            return -1;
    }
}

bool FitsInTable(int64_t count, int64_t record_size) {
    // The product is reached only after both factors have passed their bounds, so it is at most
    // 2^24 * 2^26 = 2^50 and fits int64_t.
    return count >= 0 && count <= kMaxRecordCount && record_size >= 0 &&
           record_size <= kMaxTableBytes && count * record_size <= kMaxTableBytes;
}

int TDBFieldList::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText((*this)[i].Name, name)) return i;
    }
    return -1;
}

void TDBFieldList::Add(TDBField field) {
    // A field's offset is the record size before it: sizes 4 and 10 give offsets 0 and 4 and a
    // record size of 14.
    offsets_.push_back(record_size_);
    record_size_ += field.Size;
    fields_.push_back(std::move(field));
}

void TDBFieldList::Clear() {
    fields_.clear();
    offsets_.clear();
    record_size_ = 0;
}

const uint8_t* TDBTable::RecordAt(int32_t i) const {
    if (i < 0 || i >= record_count_) return nullptr;
    return records_.data() + static_cast<size_t>(i) * static_cast<size_t>(fields_.RecordSize());
}

const uint8_t* TDBTable::Slot(int32_t record, int field) const {
    const uint8_t* block = RecordAt(record);
    if (!block || field < 0 || field >= fields_.Count()) return nullptr;
    return block + fields_.Offset(field);
}

uint8_t* TDBTable::MutableSlot(int32_t record, int field) {
    return const_cast<uint8_t*>(Slot(record, field));
}

bool TDBTable::AddField(std::string_view name, uint8_t type, int32_t size) {
    const int32_t slot = FieldSlotSize(type, size);
    const int64_t old_size = fields_.RecordSize();
    // max(record_count_, 1) checks the new record size even for a table without records, so an
    // oversized field is refused before any record exists.
    if (slot < 0 || !FitsInTable(std::max(record_count_, 1), old_size + slot)) return false;
    // Records keep their bytes; the new field's zeros go at the end of each.
    std::vector<uint8_t> grown(static_cast<size_t>(record_count_) *
                               static_cast<size_t>(old_size + slot));
    // Each record moves to the wider stride. With an old size of 14 and a new 4-byte field, record
    // 1 moves from byte 14 to byte 18, and its bytes 32 .. 35 stay zero; the old_size guard skips
    // the copy when records have no bytes.
    for (int32_t i = 0; old_size > 0 && i < record_count_; ++i) {
        std::memcpy(grown.data() + static_cast<size_t>(i) * static_cast<size_t>(old_size + slot),
                    RecordAt(i), static_cast<size_t>(old_size));
    }
    records_ = std::move(grown);
    // The field is added only after the copy, because RecordAt still has to use the old record
    // size.
    fields_.Add({slot, std::string(name), type});
    return true;
}

bool TDBTable::Append() {
    if (!FitsInTable(int64_t{record_count_} + 1, fields_.RecordSize())) return false;
    // resize value-initialises the new bytes, so the appended record is all zeros.
    records_.resize(records_.size() + static_cast<size_t>(fields_.RecordSize()));
    rec_no_ = record_count_++;
    return true;
}

bool TDBTable::Delete() {
    if (rec_no_ < 0) return false;
    const size_t size = static_cast<size_t>(fields_.RecordSize());
    const auto first =
        records_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(rec_no_) * size);
    records_.erase(first, first + static_cast<ptrdiff_t>(size));
    --record_count_;
    // Deleting the only record leaves record_count_ 0 and RecNo -1.
    if (rec_no_ >= record_count_) rec_no_ = record_count_ - 1;
    return true;
}

bool TDBTable::SetRecNo(int32_t i) {
    if (i >= record_count_) return false;
    rec_no_ = i < 0 ? -1 : i;
    return true;
}

bool TDBTable::First() {
    return record_count_ > 0 && SetRecNo(0);
}

bool TDBTable::Last() {
    // On an empty table this is SetRecNo(-1), which answers true and leaves no current record.
    return SetRecNo(record_count_ - 1);
}

bool TDBTable::Next() {
    // At the last record, or with none current, RecNo stays and the answer is false.
    if (rec_no_ < 0 || rec_no_ >= record_count_ - 1) return false;
    ++rec_no_;
    return true;
}

bool TDBTable::Prior() {
    if (rec_no_ <= 0) return false;
    --rec_no_;
    return true;
}

template <class Value, class Load>
bool TDBTable::LoadSlot(int32_t record, int field, Value& value, Load load) const {
    const uint8_t* slot = Slot(record, field);
    // value is written only when the slot exists, so a caller's preset default survives a failed
    // read.
    if (slot) value = load(fields_[field], slot);
    return slot != nullptr;
}

template <class Value, class Store>
bool TDBTable::StoreSlot(int32_t record, int field, const Value& value, Store store) {
    uint8_t* slot = MutableSlot(record, field);
    if (slot) store(fields_[field], slot, value);
    return slot != nullptr;
}

bool TDBTable::GetInt(int32_t record, int field, int32_t& value) const {
    return LoadSlot(record, field, value, SlotInt);
}

bool TDBTable::SetInt(int32_t record, int field, int32_t value) {
    return StoreSlot(record, field, value, StoreInt);
}

bool TDBTable::GetFloat(int32_t record, int field, Extended& value) const {
    return LoadSlot(record, field, value, SlotFloat);
}

bool TDBTable::SetFloat(int32_t record, int field, Extended value) {
    return StoreSlot(record, field, value, StoreFloat);
}

bool TDBTable::GetBool(int32_t record, int field, bool& value) const {
    return LoadSlot(record, field, value, SlotBool);
}

bool TDBTable::SetBool(int32_t record, int field, bool value) {
    return StoreSlot(record, field, value, StoreBool);
}

bool TDBTable::GetStr(int32_t record, int field, std::string& value) const {
    return LoadSlot(record, field, value, SlotStr);
}

bool TDBTable::SetStr(int32_t record, int field, std::string_view value) {
    return StoreSlot(record, field, value, StoreStr);
}

bool TDBTable::GetIntByName(std::string_view name, int32_t& value) const {
    // An unknown name gives -1 from IndexOf, and a missing current record gives rec_no_ -1; Slot
    // rejects either, so the call answers false.
    return GetInt(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::SetIntByName(std::string_view name, int32_t value) {
    return SetInt(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::GetFloatByName(std::string_view name, Extended& value) const {
    return GetFloat(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::SetFloatByName(std::string_view name, Extended value) {
    return SetFloat(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::GetBoolByName(std::string_view name, bool& value) const {
    return GetBool(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::SetBoolByName(std::string_view name, bool value) {
    return SetBool(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::GetStrByName(std::string_view name, std::string& value) const {
    return GetStr(rec_no_, fields_.IndexOf(name), value);
}

bool TDBTable::SetStrByName(std::string_view name, std::string_view value) {
    return SetStr(rec_no_, fields_.IndexOf(name), value);
}

void TDBTable::ClearAll() {
    Reset(TDBFieldList());
}

void TDBTable::ClearRecords() {
    records_.clear();
    record_count_ = 0;
    rec_no_ = -1;
}

void TDBTable::Reset(const TDBFieldList& fields) {
    ClearRecords();
    fields_ = fields;
}

bool TDBTable::AppendCopies(const TDBTable& source, std::span<const int32_t> records) {
    const size_t size = static_cast<size_t>(fields_.RecordSize());
    // The sum is formed in int64_t before FitsInTable, so a huge selection cannot wrap the count.
    if (!FitsInTable(int64_t{record_count_} + static_cast<int64_t>(records.size()), size))
        return false;
    // Gathered first: when source is this table, growing the block would move the records read.
    std::vector<uint8_t> copies(records.size() * size);
    for (size_t i = 0; size > 0 && i < records.size(); ++i)
        std::memcpy(copies.data() + i * size, source.RecordAt(records[i]), size);
    records_.insert(records_.end(), copies.begin(), copies.end());
    // RecNo is not moved; the copies follow the existing records in the order given by records.
    record_count_ += static_cast<int32_t>(records.size());
    return true;
}

}  // namespace kiso
