/*
 * Holds posted component events in a std::list, so the pointer NextWaiting returns stays valid
 * while other entries are added or removed. An entry waits with claim 0. The interpreter sets the
 * claim to the level of the call running it. Removal then goes by claim, so a finished call drops
 * only what it ran, or by component for waiting entries. Saving writes each component by name, and
 * loading maps the names back to handles through the caller's functions.
 */
#include "display/timerlist.h"

#include <utility>

#include "base/stringlists.h"

namespace kiso {

void TTimerList::Add(int32_t component, std::string_view handler, TArrayString arguments,
                     uint8_t id) {
    for (const TTimerData& e : entries_) {
        // Only waiting entries count as duplicates; an equal entry that is already claimed and
        // running does not stop a new post.
        if (e.claim == 0 && e.component == component && e.id == id && e.handler == handler) return;
    }
    entries_.push_back({std::string(handler), component, id, 0, std::move(arguments)});
}

bool TTimerList::Has(int32_t component, uint8_t id) const {
    for (const TTimerData& e : entries_) {
        if (e.component == component && e.id == id) return true;
    }
    return false;
}

TTimerData* TTimerList::NextWaiting() {
    for (TTimerData& e : entries_) {
        if (e.claim == 0) return &e;
    }
    return nullptr;
}

void TTimerList::RemoveClaimed(int32_t claim) {
    RemoveClaimRange(claim, claim);
}

void TTimerList::RemoveClaimRange(int32_t from, int32_t to) {
    entries_.remove_if(
        [&](const TTimerData& e) { return e.claim != 0 && e.claim >= from && e.claim <= to; });
}

void TTimerList::RemoveAllClaimed() {
    entries_.remove_if([](const TTimerData& e) { return e.claim != 0; });
}

void TTimerList::RemoveWaitingOf(int32_t component) {
    entries_.remove_if(
        [&](const TTimerData& e) { return e.claim == 0 && e.component == component; });
}

void TTimerList::Orphan(int32_t component) {
    for (TTimerData& e : entries_) {
        // Handle 0 means no component, so these entries are saved with an empty name and reload
        // without one.
        if (e.component == component) e.component = 0;
    }
}

void TTimerList::Remove(const TTimerData* entry) {
    // Compared by address, so exactly the handed-out entry goes, even when another has the same
    // contents.
    entries_.remove_if([&](const TTimerData& e) { return &e == entry; });
}

void TTimerList::SaveToStream(TByteWriter& out,
                              const std::function<std::string(int32_t)>& name_of) const {
    out.WriteCount(entries_.size());
    for (const TTimerData& e : entries_) {
        out.WriteString(e.handler);
        out.WriteString(e.component ? name_of(e.component) : std::string());
        out.WriteByte(e.id);
        out.WriteInt32(e.claim);
        WriteArrayString(out, e.arguments);
    }
}

void TTimerList::LoadFromStream(TByteReader& in, int32_t version,
                                const std::function<int32_t(std::string_view)>& handle_of) {
    // Handler, name, id, a claim of at least one byte and an argument count.
    const int32_t count = in.ReadCount(4 + 4 + 1 + 1 + 4);
    std::list<TTimerData> loaded;
    for (int32_t i = 0; i < count; ++i) {
        TTimerData e;
        e.handler = in.ReadString();
        const std::string name = in.ReadString();
        e.id = in.ReadByte();
        // Up to version 113 the claim is a flag byte; any nonzero byte becomes claim 1.
        e.claim = version <= 113 ? (in.ReadByte() != 0 ? 1 : 0) : in.ReadInt32();
        e.arguments = ReadArrayString(in);
        e.component = name.empty() ? 0 : handle_of(name);
        loaded.push_back(std::move(e));
    }
    entries_ = std::move(loaded);
}

}  // namespace kiso
