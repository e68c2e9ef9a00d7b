#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bytestream.h"

namespace kiso {

// How a run of characters looks. Every value decides sharing: two glyphs with equal values share
// one record of the pool.
struct TDecorateValues {
    int32_t Color = -1;        // 0x00BBGGRR; -1: the text object's default
    int32_t BackColor = -1;    // border colour; -1: default
    int32_t ShadowColor = -1;  // -1: default
    int32_t FontSize = 0;      // pixels; 0: the text object's default size
    uint8_t Style = 0;         // bold, italic, underline, strike-through
    std::string FontName;      // Shift-JIS; empty: the default face
    uint8_t NoBreak = 0;
    std::string Ruby;    // reading aid shown above the run; empty: none
    int32_t Border = 0;  // pixels; -1: the text object's default
    int32_t Shadow = 0;  // pixels; -1: the text object's default

    bool operator==(const TDecorateValues&) const = default;
};

struct TDecorate : TDecorateValues {
    int32_t RefCount = 0;
};

// The pool of decoration records a text object shares among its glyphs. Records live at stable
// addresses until their last user releases them.
class TDecorateList {
  public:
    TDecorateList() = default;
    TDecorateList(const TDecorateList&) = delete;
    TDecorateList& operator=(const TDecorateList&) = delete;

    // The first record with these values, counted once more; a new record when there is none.
    TDecorate* Acquire(const TDecorateValues& values);
    // Frees the record with its last user.
    void Release(TDecorate* record);
    // Gives the user holding slot a record with the new values (see TWdGlyph's style setters).
    void Change(TDecorate*& slot, const TDecorateValues& values);

    // Appends the stream's records with their stored counts (a reader recounts them afterwards).
    void ReadDecorations(TByteReader& in, int32_t version);
    // The records in pool order, the form ReadDecorations reads.
    void WriteDecorations(TByteWriter& out) const;

    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    TDecorate* At(int32_t index) const { return records_[static_cast<size_t>(index)].get(); }
    int32_t IndexOf(const TDecorate* record) const;
    void Clear() { records_.clear(); }
    void RemoveLast() { records_.pop_back(); }
    // Records nobody uses any more (after a recount) leave the pool.
    void RemoveUnused();

  private:
    TDecorate* Find(const TDecorateValues& values) const;

    std::vector<std::unique_ptr<TDecorate>> records_;
};

}  // namespace kiso
