// The table block of save data. Reading checks everything a later access relies on (slot sizes
// against their types, the records against the bytes there are, a zero byte in every string
// slot, RecNo within the records) before the table is replaced.
#include <cstring>
#include <string>

#include "base/bytestream.h"
#include "db/dbs.h"

namespace kiso {
namespace {

// Name, size and type of a field: the least a field takes in a block.
constexpr size_t kMinFieldBytes = 4 + 4 + 1;

void CheckStringSlots(const TDBTable& table, TByteReader& in, size_t records_offset) {
    const TDBFieldList& fields = table.Fields();
    for (int field = 0; field < fields.Count(); ++field) {
        if (fields[field].FieldType != ftString) continue;
        const size_t size = static_cast<size_t>(fields[field].Size);
        for (int32_t record = 0; record < table.RecordCount(); ++record) {
            if (std::memchr(table.RecordAt(record) + fields.Offset(field), 0, size)) continue;
            in.Fail("string field " + std::to_string(field) + " of record " +
                        std::to_string(record) + " has no terminating zero",
                    records_offset);
        }
    }
}

}  // namespace

void TDBTable::WriteTo(TByteWriter& out) const {
    out.WriteString(name_);
    out.WriteByte(table_class_);
    out.WriteInt32(fields_.Count());
    for (int i = 0; i < fields_.Count(); ++i) {
        out.WriteInt32(fields_[i].Size);
        out.WriteString(fields_[i].Name);
        out.WriteByte(fields_[i].FieldType);
    }
    out.WriteInt32(record_count_);
    out.WriteBytes({reinterpret_cast<const char*>(records_.data()), records_.size()});
    out.WriteInt32(rec_no_);
}

void TDBTable::ReadFrom(TByteReader& in) {
    std::string name = in.ReadString();
    const uint8_t table_class = in.ReadByte();
    TDBTable loaded(std::move(name), table_class);
    const int32_t field_count = in.ReadCount(kMinFieldBytes);
    for (int32_t i = 0; i < field_count; ++i) {
        const size_t offset = in.Position();
        const int32_t size = in.ReadInt32();
        const std::string field_name = in.ReadString();
        const uint8_t type = in.ReadByte();
        // A string slot declares one byte less than it takes; the other types ignore the length.
        if (size < 1 || FieldSlotSize(type, size - 1) != size) {
            in.Fail(
                "field of type " + std::to_string(type) + " and " + std::to_string(size) + " bytes",
                offset);
        }
        if (!loaded.AddField(field_name, type, size - 1)) in.Fail("record too large", offset);
    }
    const size_t size = static_cast<size_t>(loaded.fields_.RecordSize());
    const size_t count_offset = in.Position();
    const int32_t count = size > 0 ? in.ReadCount(size) : in.ReadInt32();
    if (!FitsInTable(count, static_cast<int64_t>(size)))
        in.Fail("record count " + std::to_string(count), count_offset);
    const std::string_view bytes = in.ReadBytes(static_cast<size_t>(count) * size);
    loaded.records_.assign(bytes.begin(), bytes.end());
    loaded.record_count_ = count;
    CheckStringSlots(loaded, in, count_offset + 4);
    const size_t rec_no_offset = in.Position();
    loaded.rec_no_ = in.ReadInt32();
    if (loaded.rec_no_ < -1 || loaded.rec_no_ >= count)
        in.Fail("current record " + std::to_string(loaded.rec_no_), rec_no_offset);
    *this = std::move(loaded);
}

}  // namespace kiso
