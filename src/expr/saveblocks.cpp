// The two variable blocks of save data: the game-save block and the status block.
#include <set>
#include <vector>

#include "base/cp932.h"
#include "expr/raise.h"
#include "expr/store.h"
#include "expr/sysvars.h"

namespace kiso {
namespace {

// One record of a block, read in full before the store is touched.
struct TStagedItem {
    std::string name;
    std::unique_ptr<TCustomParam> value;
    uint8_t is_status = 0;
    uint8_t is_local = 0;
    int32_t owner_level = -1;
    uint8_t spare_flag = 0;
};

// kind byte, name string, value (at least its dimension count), status, local, level, spare.
constexpr size_t kMinRecordBytes = 1 + 4 + 4 + 1 + 1 + 4 + 1;

void WriteItem(TByteWriter& out, const TParamCollectionItem& item) {
    // A reference is written as kind 0 whatever it points at, so that it is read back as one.
    out.WriteByte(ClassKind(*item.Value()));
    out.WriteString(item.Name());
    item.Value()->WriteToStream(out);
    out.WriteByte(item.IsStatus());
    out.WriteByte(item.IsLocal());
    out.WriteInt32(item.OwnerLevel());
    out.WriteByte(item.SpareFlag());
}

TStagedItem ReadItem(TByteReader& in) {
    const size_t offset = in.Position();
    const uint8_t kind = in.ReadByte();
    TStagedItem staged;
    staged.value = NewParam(kind);
    if (!staged.value) in.Fail("unknown variable kind " + std::to_string(kind), offset);
    staged.name = in.ReadString();
    if (!staged.name.empty() && !TParamCollectionItem::IsValidName(staged.name)) {
        in.Fail("invalid variable name \"" + Cp932ToUtf8(staged.name) + "\"", offset);
    }
    // An unnamed record is read in its own kind and dropped.
    staged.value->ReadFromStream(in);
    staged.is_status = in.ReadByte();
    staged.is_local = in.ReadByte();
    staged.owner_level = in.ReadInt32();
    staged.spare_flag = in.ReadByte();
    return staged;
}

std::vector<TStagedItem> ReadItems(TByteReader& in) {
    const int32_t count = in.ReadCount(kMinRecordBytes);
    std::vector<TStagedItem> items;
    items.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(ReadItem(in));
    return items;
}

struct TTrailer {
    int32_t text_delay = 50;
    std::string cursor_name;
    bool has_selection = false;
    std::string sel_str;
    int32_t sel_index = 0;
    bool has_history_layout = false;
    std::array<int32_t, 6> history_layout{};
    bool has_temp_target = false;
    std::string temp_target;
};

TTrailer ReadTrailer(TByteReader& in, int32_t version) {
    TTrailer t;
    t.text_delay = in.ReadInt32();
    t.cursor_name = in.ReadString();
    if (version > 102) {
        t.has_selection = true;
        t.sel_str = in.ReadString();
        t.sel_index = in.ReadInt32();
    }
    if (version > 112 && version < 135) {
        t.has_history_layout = true;
        for (int32_t& field : t.history_layout)
            field = in.ReadInt32();
    }
    if (version > 120) {
        t.has_temp_target = true;
        t.temp_target = in.ReadString();
    }
    return t;
}

}  // namespace

void TParamCollection::SaveItems(TByteWriter& out, bool status) const {
    std::vector<const TParamCollectionItem*> pending;
    for (int i = 0; i < Count(); ++i) {
        const TParamCollectionItem& item = Item(i);
        if (!item.IsSystem() && (item.IsStatus() != 0) == status) pending.push_back(&item);
    }
    out.WriteCount(pending.size());
    // Newest first, except that a reference waits for its target when the target is still to
    // be written, so that loading can link it. A pass that writes nothing (references aiming at
    // each other) writes the rest as they come.
    std::set<const TParamCollectionItem*> waiting(pending.begin(), pending.end());
    auto must_wait = [&](const TParamCollectionItem* item) {
        const TCustomParam& value = *item->Value();
        if (!value.IsReference()) return false;
        const TParamCollectionItem* target = static_cast<const TParamVar&>(value).Target();
        return target && target != item && waiting.contains(target);
    };
    while (!pending.empty()) {
        bool wrote = false;
        for (size_t i = pending.size(); i-- > 0;) {
            if (must_wait(pending[i])) continue;
            WriteItem(out, *pending[i]);
            waiting.erase(pending[i]);
            pending.erase(pending.begin() + static_cast<ptrdiff_t>(i));
            wrote = true;
        }
        if (!wrote) {
            for (size_t i = pending.size(); i-- > 0;)
                WriteItem(out, *pending[i]);
            pending.clear();
        }
    }
}

void TParamCollection::SaveVariables(TByteWriter& out) const {
    SaveItems(out, false);
    out.WriteInt32(text_delay_);
    out.WriteString(cursor_name_);
    out.WriteString(sel_str_);
    out.WriteInt32(sel_index_);
    out.WriteString(temp_target_);
}

void TParamCollection::SaveStatus(TByteWriter& out) const {
    SaveItems(out, true);
}

void TParamCollection::LoadItems(TByteReader& in, bool clear_first, int32_t version) {
    std::vector<TStagedItem> staged = ReadItems(in);
    TTrailer trailer;
    if (clear_first) trailer = ReadTrailer(in, version);

    // Everything is read: from here on nothing can fail.
    if (clear_first) FreeGameVariables();
    for (TStagedItem& s : staged) {
        if (s.name.empty()) continue;
        auto& item = Add(std::make_unique<TParamCollectionItem>());
        item.SetName(s.name);
        // A reference links to what its target's name finds at this point of the load, as if
        // the records were read into the store one by one.
        if (s.value->IsReference()) {
            auto& ref = static_cast<TParamVar&>(*s.value);
            if (!ref.StoredTargetName().empty()) ref.SetTarget(Find(ref.StoredTargetName()));
        }
        item.SetValue(std::move(s.value));
        item.SetIsStatus(s.is_status);
        item.SetIsLocal(s.is_local);
        item.SetOwnerLevel(s.owner_level);
        item.SetSpareFlag(s.spare_flag);
    }
    if (!clear_first) return;
    text_delay_ = trailer.text_delay;
    cursor_name_ = trailer.cursor_name;
    if (trailer.has_selection) {
        sel_str_ = trailer.sel_str;
        sel_index_ = trailer.sel_index;
    }
    if (trailer.has_history_layout) host_.SetHistoryLayout(trailer.history_layout);
    if (trailer.has_temp_target) temp_target_ = trailer.temp_target;
}

void TParamCollection::LoadVariables(TByteReader& in, int32_t version) {
    LoadItems(in, true, version);
}

void TParamCollection::LoadStatus(TByteReader& in, int32_t version) {
    LoadItems(in, false, version);
}

}  // namespace kiso
