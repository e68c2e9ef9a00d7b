#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>

#include "base/bytestream.h"
#include "base/lists.h"

namespace kiso {

// A component event waiting for, or being run by, the interpreter.
struct TTimerData {
    std::string handler;    // page name, optionally ":label" (Shift-JIS)
    int32_t component = 0;  // handle of the component that posted it; 0 for none
    uint8_t id = 0;         // the event identifier: the handler's property identifier
    int32_t claim = 0;      // 0 while waiting; the level of the interpreter call that runs it
    TArrayString arguments;
};

// The event queue of a base list, in arrival order. Components post into it; the interpreter
// takes the first waiting entry, claims it with the level of the call that runs the handler and
// removes it when that call ends.
class TTimerList {
  public:
    // Appends a waiting entry. An entry equal in component, handler and identifier to one still
    // waiting is not added again: a component that posts every frame while events are held back
    // cannot grow the queue without bound.
    void Add(int32_t component, std::string_view handler, TArrayString arguments, uint8_t id);
    // Whether an entry of the component with that identifier is queued, claimed or not.
    bool Has(int32_t component, uint8_t id) const;
    TTimerData* NextWaiting();
    void RemoveClaimed(int32_t claim);
    // Removes the claimed entries whose claim lies in [from, to].
    void RemoveClaimRange(int32_t from, int32_t to);
    void RemoveAllClaimed();
    void RemoveWaitingOf(int32_t component);
    // A destroyed component's running entries stay until their calls end, without it.
    void Orphan(int32_t component);
    // Removes one entry that NextWaiting handed out.
    void Remove(const TTimerData* entry);
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    const std::list<TTimerData>& Entries() const { return entries_; }

    // Components are written by name: name_of gives the name of a live handle, "" for none.
    void SaveToStream(TByteWriter& out, const std::function<std::string(int32_t)>& name_of) const;
    // Replaces the queue; handle_of finds the component of a name (0 for none). The whole block
    // is read before anything changes.
    void LoadFromStream(TByteReader& in, int32_t version,
                        const std::function<int32_t(std::string_view)>& handle_of);

  private:
    std::list<TTimerData> entries_;
};

}  // namespace kiso
