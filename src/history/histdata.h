#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/lists.h"

namespace kiso {

// A page's variable snapshot ("name=value" lines joined with CR LF) as the lines a text's
// variables read their recorded values from.
TArrayString SnapshotLines(std::string_view snapshot);

// A list of history entries: references to a page of a text command's text (the script page,
// the command's index, the page's glyph range in the command's text) with the height the page
// takes and the values its variables showed. A history page is one; so is a message window's
// message data. A page name equal, ignoring case, to the one before is stored empty.
class TKisoHistData {
  public:
    struct TEntry {
        std::string PageName;  // empty: the nearest non-empty name before it
        int32_t CommandIndex = 0;
        int32_t FirstGlyph = 0;
        int32_t LastGlyph = -1;  // -1: to the end
        int32_t Height = 0;
        std::string Snapshot;  // "name=value" lines joined with CR LF
    };

    void Clear();
    // The arguments in the order callers pass them.
    void Add(std::string_view name, int32_t command_index, std::string snapshot, int32_t height,
             int32_t last_glyph, int32_t first_glyph);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const TEntry& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    // The nearest non-empty page name at or before entry i.
    std::string NameOf(int32_t i) const;
    int32_t TotalHeight() const { return total_height_; }
    // Every entry gets this snapshot (a window saving the page it shows).
    void SetSnapshots(const std::string& snapshot);

    void SaveToStream(TByteWriter& out) const;
    // The whole block is read before anything changes.
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    std::vector<TEntry> entries_;
    // The nearest name at the end, so that adding to a long list of one page's entries does not
    // walk back through them.
    std::string tail_name_;
    int32_t total_height_ = 0;
};

// The history pages of a history in height mode.
class TKisoHistDataList {
  public:
    int32_t Count() const { return static_cast<int32_t>(pages_.size()); }
    TKisoHistData& At(int32_t i) const { return *pages_[static_cast<size_t>(i)]; }
    TKisoHistData& Add();
    void Delete(int32_t i);
    void Clear() { pages_.clear(); }
    int64_t TotalHeight() const;
    // Copies into destination the entries that cover [start, start + wanted) pixels of the
    // history; offset receives where the first of them begins, relative to start (0 or less).
    // A start at or past the end copies nothing and leaves offset alone.
    void Extract(int64_t start, int64_t wanted, int32_t& offset, TKisoHistData& destination) const;

    void SaveToStream(TByteWriter& out) const;
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    std::vector<std::unique_ptr<TKisoHistData>> pages_;
};

// One entry of a history in page mode: a page of a message window as it was shown, with the
// window's size.
struct THistoryOldData {
    std::string PageName;  // empty: the nearest non-empty name before it
    int32_t CommandIndex = 0;
    int32_t PageIndex = 0;
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
};

class THistoryOldDataList {
  public:
    void Add(std::string_view name, int32_t command_index, int32_t page_index, int32_t width,
             int32_t height);
    // Deleting an entry whose name the next entry leaves empty hands the name on.
    void Delete(int32_t i);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const THistoryOldData& At(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    std::string NameOf(int32_t i) const;

    void SaveToStream(TByteWriter& out) const;
    // Data of version 112 and below holds the list in columns.
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    std::vector<THistoryOldData> entries_;
    std::string tail_name_;  // as in TKisoHistData
};

}  // namespace kiso
