#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kiso {

class THashCollectionItem;

// Hash of a name folded as name comparisons fold it (single-byte A-Z only).
uint64_t FoldedNameHash(std::string_view name);

// Open-addressing table from a folded name to the newest item of that name. Lookups are the hot
// path of every script expression, so the table keeps the hashes inline, probes linearly through
// one array and compares a name only when its full hash matches.
class TNameIndex {
  public:
    THashCollectionItem* Find(std::string_view name) const;
    // Makes item the entry for its own name, replacing whichever item stood there.
    void Put(THashCollectionItem& item);
    // Removes the entry for the item's name.
    void Erase(const THashCollectionItem& item);
    void Clear();

  private:
    struct Slot {
        uint64_t hash = 0;
        THashCollectionItem* item = nullptr;  // nullptr: free
    };

    size_t FindSlot(std::string_view name, uint64_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

}  // namespace kiso
