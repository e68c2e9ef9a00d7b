/*
 * Keeps a pool of decoration records shared by reference count. Acquire finds an equal record or
 * appends one, and counts it. Release drops the record when its count reaches zero. Change moves a
 * holder's slot to a record with the new values. Records are owned through unique pointers, so
 * their addresses survive vector growth.
 */
#include "text/decorate.h"

#include <algorithm>

namespace kiso {

TDecorate* TDecorateList::Find(const TDecorateValues& values) const {
    for (const auto& record : records_) {
        // Only the value part is compared, so RefCount never affects matching, and the first equal
        // record wins.
        if (static_cast<const TDecorateValues&>(*record) == values) return record.get();
    }
    return nullptr;
}

TDecorate* TDecorateList::Acquire(const TDecorateValues& values) {
    TDecorate* record = Find(values);
    if (!record) {
        records_.push_back(std::make_unique<TDecorate>());
        record = records_.back().get();
        static_cast<TDecorateValues&>(*record) = values;
    }
    ++record->RefCount;
    return record;
}

void TDecorateList::Release(TDecorate* record) {
    // Null is ignored, and a record with users left stays in the pool.
    if (!record || --record->RefCount > 0) return;
    std::erase_if(records_, [record](const auto& r) { return r.get() == record; });
}

void TDecorateList::Change(TDecorate*& slot, const TDecorateValues& values) {
    if (TDecorate* other = Find(values)) {
        if (other == slot) return;
        // The new record is counted before the old one is released, so the old one cannot take
        // the new one with it.
        ++other->RefCount;
        Release(slot);
        slot = other;
    } else if (slot->RefCount <= 1) {
        static_cast<TDecorateValues&>(*slot) = values;
    } else {
        // The old record keeps its other users. Acquire appends a fresh record here, since Find
        // just found none.
        --slot->RefCount;
        slot = Acquire(values);
    }
}

int32_t TDecorateList::IndexOf(const TDecorate* record) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].get() == record) return static_cast<int32_t>(i);
    }
    return -1;
}

void TDecorateList::RemoveUnused() {
    std::erase_if(records_, [](const auto& r) { return r->RefCount <= 0; });
}

void TDecorateList::ReadDecorations(TByteReader& in, int32_t version) {
    // From version 100 on, Border is an int32 and Shadow and ShadowColor are stored, so the larger
    // least goes with that layout.
    const size_t least = version >= 100 ? 42 : 27;
    const int32_t count = in.ReadCount(least);
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<TDecorate>();
        record->RefCount = in.ReadInt32();
        record->Color = in.ReadInt32();
        record->BackColor = in.ReadInt32();
        record->FontSize = in.ReadInt32();
        record->Style = in.ReadByte();
        record->NoBreak = in.ReadByte();
        // An older Border byte reads as 1 when nonzero: for example, 3 becomes 1.
        record->Border = version >= 100 ? in.ReadInt32() : (in.ReadByte() != 0 ? 1 : 0);
        record->FontName = in.ReadString();
        record->Ruby = in.ReadString();
        record->Shadow = version >= 100 ? in.ReadInt32() : 0;
        record->ShadowColor = version >= 100 ? in.ReadInt32() : 0;
        records_.push_back(std::move(record));
    }
}

void TDecorateList::WriteDecorations(TByteWriter& out) const {
    // Records are always written in the version 100 layout, so they must be read back with a
    // version of at least 100.
    out.WriteCount(records_.size());
    for (const auto& record : records_) {
        out.WriteInt32(record->RefCount);
        out.WriteInt32(record->Color);
        out.WriteInt32(record->BackColor);
        out.WriteInt32(record->FontSize);
        out.WriteByte(record->Style);
        out.WriteByte(record->NoBreak);
        out.WriteInt32(record->Border);
        out.WriteString(record->FontName);
        out.WriteString(record->Ruby);
        out.WriteInt32(record->Shadow);
        out.WriteInt32(record->ShadowColor);
    }
}

}  // namespace kiso
