/*
 * Hashes names so that any two names SameText calls equal hash alike, and keeps items in a
 * linear-probing table whose size is a power of two and which is at most half full. Put and
 * FindSlot probe from the hash's home slot onward; Erase closes the gap it leaves by moving later
 * entries back, and Grow doubles the array.
 */
#include "base/name_index.h"

#include <cstring>

#include "base/hash.h"
#include "base/sjis.h"

namespace kiso {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kInitialSlots = 16;

// Lower-cases A-Z in eight bytes that are all below 0x80.
uint64_t FoldAsciiWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    // For a byte b below 0x80, adding 0x3F sets bit 7 only when b >= 'A', and adding 0x25 only
    // when b > 'Z', with no carry out of the byte; 'A' (0x41) gives 0x80 and 0x66, so it gains
    // 0x20.
    const uint64_t at_least_a = word + (0x80 - 'A') * kOnes;
    const uint64_t above_z = word + (0x80 - 'Z' - 1) * kOnes;
    const uint64_t upper = at_least_a & ~above_z & (0x80 * kOnes);
    return word | (upper >> 2);
}

uint64_t Mix(uint64_t x) {
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    return x;
}

}  // namespace

uint64_t FoldedNameHash(std::string_view name) {
    // The folded bytes are hashed eight at a time, little-endian, the last word padded with
    // zeros. Whole words of plain ASCII are folded in one step; the rest byte by byte.
    const size_t n = name.size();
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        // A word with any byte of 0x80 or more may hold double-byte characters, so the byte loop
        // takes over from here.
        if (word & 0x8080808080808080ull) break;
        h = Mix(h ^ FoldAsciiWord(word));
    }
    // Every byte before i was ASCII, so i starts a character.
    uint64_t word = 0;
    unsigned shift = 0;
    bool trail = false;
    for (; i < n; ++i) {
        auto c = static_cast<uint8_t>(name[i]);
        // As in SameText, the byte after a lead byte is never folded.
        if (trail) {
            trail = false;
        } else if (IsLeadByte(c)) {
            trail = true;
        } else if (c >= 'A' && c <= 'Z') {
            c += 32;
        }
        word |= uint64_t{c} << shift;
        shift += 8;
        if (shift == 64) {
            h = Mix(h ^ word);
            word = 0;
            shift = 0;
        }
    }
    if (shift != 0) h = Mix(h ^ word);
    return Mix(h);
}

size_t TNameIndex::FindSlot(std::string_view name, uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    // A table that is at most half full always has a free slot, so the probe ends.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.item) return kNone;
        if (slot.hash == hash && (slot.item->Name() == name || SameText(slot.item->Name(), name))) {
            return i;
        }
    }
}

THashCollectionItem* TNameIndex::Find(std::string_view name) const {
    const size_t i = FindSlot(name, FoldedNameHash(name));
    return i == kNone ? nullptr : slots_[i].item;
}

void TNameIndex::Put(THashCollectionItem& item) {
    const uint64_t hash = FoldedNameHash(item.Name());
    if (size_t i = FindSlot(item.Name(), hash); i != kNone) {
        slots_[i].item = &item;
        return;
    }
    // Starting empty, the first Put makes 16 slots, and the ninth name grows them to 32, since 9 *
    // 2 > 16.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].item)
        i = (i + 1) & mask;
    slots_[i] = {hash, &item};
    ++used_;
}

void TNameIndex::Erase(const THashCollectionItem& item) {
    // The entry under the item's name goes, whichever item it holds.
    size_t hole = FindSlot(item.Name(), FoldedNameHash(item.Name()));
    if (hole == kNone) return;
    // Backward-shift deletion: pull later entries of the probe run into the hole, so lookups
    // never need tombstones.
    const size_t mask = slots_.size() - 1;
    for (size_t i = (hole + 1) & mask; slots_[i].item; i = (i + 1) & mask) {
        const size_t home = slots_[i].hash & mask;
        // An entry moves back only if its home is not cyclically within hole+1 .. i: with hole 3
        // and i 5, home 2 moves, and home 4 stays.
        const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (movable) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

void TNameIndex::Clear() {
    slots_.clear();
    used_ = 0;
}

void TNameIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kInitialSlots : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    // The names are already distinct, so the stored hash alone places each entry and no names are
    // compared.
    for (const Slot& slot : old) {
        if (!slot.item) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].item)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

}  // namespace kiso
