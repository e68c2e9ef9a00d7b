/*
 * Implements lookups and removals over the posting-order list. Pending entries have level 0, so
 * FirstPending returns the oldest one, and the removals filter by level range, by non-zero level
 * or by address.
 */
#include "script/eventqueue.h"

namespace kiso {

TEventEntry* TEventQueue::FirstPending() {
    for (TEventEntry& entry : entries_) {
        if (entry.level == 0) return &entry;
    }
    return nullptr;
}

void TEventQueue::RemoveLevels(int32_t from, int32_t to) {
    entries_.remove_if([&](const TEventEntry& e) { return e.level >= from && e.level <= to; });
}

void TEventQueue::RemoveRunning() {
    entries_.remove_if([](const TEventEntry& e) { return e.level != 0; });
}

void TEventQueue::Remove(const TEventEntry* entry) {
    entries_.remove_if([&](const TEventEntry& e) { return &e == entry; });
}

}  // namespace kiso
