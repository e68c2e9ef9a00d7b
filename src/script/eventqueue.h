#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "base/lists.h"

namespace kiso {

// A component event waiting for, or being run by, the interpreter.
struct TEventEntry {
    int32_t component = 0;  // handle of the component that posted it; 0 for none
    std::string handler;    // page name, optionally ":label" (Shift-JIS)
    TArrayString arguments;
    int32_t id = 0;     // the event identifier
    int32_t level = 0;  // 0 while pending; the level of the handler that runs it
};

// The part of the base list's event queue the interpreter works on.
class IEventQueue {
  public:
    virtual ~IEventQueue() = default;
    // The first entry that is still pending, or nullptr. The pointer stays valid until the
    // queue changes.
    virtual TEventEntry* FirstPending() = 0;
    // Removes the entries with a level in [from, to].
    virtual void RemoveLevels(int32_t from, int32_t to) = 0;
    // Removes the entries that are running (level other than 0).
    virtual void RemoveRunning() = 0;
    // Removes one entry that FirstPending handed out.
    virtual void Remove(const TEventEntry* entry) = 0;
    virtual void Clear() = 0;
};

// The queue in memory, in posting order.
class TEventQueue : public IEventQueue {
  public:
    void Post(TEventEntry entry) { entries_.push_back(std::move(entry)); }
    size_t Count() const { return entries_.size(); }
    const std::list<TEventEntry>& Entries() const { return entries_; }

    TEventEntry* FirstPending() override;
    void RemoveLevels(int32_t from, int32_t to) override;
    void RemoveRunning() override;
    void Remove(const TEventEntry* entry) override;
    void Clear() override { entries_.clear(); }

  private:
    std::list<TEventEntry> entries_;
};

}  // namespace kiso
