/*
 * Keeps history entries with compressed page names. An entry stores its name only when it differs,
 * ignoring case, from the nearest named entry before it, and NameOf walks back to recover it.
 * TKisoHistData and THistoryOldDataList each keep tail_name_, the last stored name, so Add
 * compares against it without walking; Delete and LoadFromStream recompute it. TKisoHistDataList
 * holds height-mode pages, and Extract turns a pixel window over all of them into one flat
 * TKisoHistData. Each SaveToStream writes fields in the order its LoadFromStream reads them.
 */
#include "history/histdata.h"

#include <algorithm>
#include <limits>

#include "base/rect.h"
#include "base/sjis.h"
#include "base/stringlists.h"

namespace kiso {
namespace {

// The nearest non-empty name at or before i of a list of entries with a PageName.
template <class List>
std::string NearestName(const List& entries, int32_t i) {
    // Walks back from i; a negative i, or a run of empty names down to entry 0, gives an empty
    // string.
    for (; i >= 0; --i) {
        if (!entries[static_cast<size_t>(i)].PageName.empty())
            return entries[static_cast<size_t>(i)].PageName;
    }
    return {};
}

// The nearest non-empty name at the end of a list of entries.
template <class List>
std::string TailName(const List& entries) {
    return NearestName(entries, static_cast<int32_t>(entries.size()) - 1);
}

// A new entry's name as stored: empty when it equals the nearest name before it (the tail).
std::string StoredName(bool first, const std::string& tail, std::string_view name) {
    // The first entry keeps its name as given; later ones drop it when SameText matches the tail,
    // so adding A, a, B stores A, empty, B.
    if (!first && SameText(tail, name)) return {};
    return std::string(name);
}

}  // namespace

// Each line of the snapshot becomes one element, in the order SplitLines yields them.
TArrayString SnapshotLines(std::string_view snapshot) {
    TArrayString lines;
    for (std::string_view line : SplitLines(snapshot))
        lines.emplace_back(line);
    return lines;
}

// TKisoHistData

void TKisoHistData::Clear() {
    // Resetting the tail as well means the next Add stores its name in full.
    entries_.clear();
    tail_name_.clear();
    total_height_ = 0;
}

void TKisoHistData::Add(std::string_view name, int32_t command_index, std::string snapshot,
                        int32_t height, int32_t last_glyph, int32_t first_glyph) {
    TEntry entry;
    // Compared with tail_name_ rather than with the previous entry, whose stored name may itself
    // be empty.
    entry.PageName = StoredName(entries_.empty(), tail_name_, name);
    // Only a stored name moves the tail; an entry left empty already shares the tail's name.
    if (!entry.PageName.empty()) tail_name_ = entry.PageName;
    entry.CommandIndex = command_index;
    entry.FirstGlyph = first_glyph;
    entry.LastGlyph = last_glyph;
    entry.Height = height;
    entry.Snapshot = std::move(snapshot);
    entries_.push_back(std::move(entry));
    // Summed in 64 bits before SaturateToInt32, so a page of many tall entries does not overflow
    // int32 arithmetic.
    total_height_ = SaturateToInt32(int64_t{total_height_} + height);
}

std::string TKisoHistData::NameOf(int32_t i) const {
    // An index past the end reads as the last entry; on an empty list NearestName gets -1 and
    // answers empty.
    return NearestName(entries_, std::min(i, Count() - 1));
}

void TKisoHistData::SetSnapshots(const std::string& snapshot) {
    for (TEntry& entry : entries_)
        entry.Snapshot = snapshot;
}

void TKisoHistData::SaveToStream(TByteWriter& out) const {
    out.WriteCount(entries_.size());
    for (const TEntry& entry : entries_) {
        out.WriteString(entry.PageName);
        out.WriteInt32(entry.CommandIndex);
        out.WriteInt32(entry.FirstGlyph);
        out.WriteInt32(entry.LastGlyph);
        out.WriteInt32(entry.Height);
        out.WriteString(entry.Snapshot);
    }
    out.WriteInt32(total_height_);
}

void TKisoHistData::LoadFromStream(TByteReader& in, int32_t version) {
    // Data of version 123 and below has no snapshot per entry; those entries load with an empty
    // Snapshot.
    const bool snapshots = version > 123;
    // The figure passed to ReadCount grows by 4 when each entry carries the extra snapshot string.
    const int32_t count = in.ReadCount(snapshots ? 24 : 20);
    std::vector<TEntry> entries(static_cast<size_t>(count));
    for (TEntry& entry : entries) {
        entry.PageName = in.ReadString();
        entry.CommandIndex = in.ReadInt32();
        entry.FirstGlyph = in.ReadInt32();
        entry.LastGlyph = in.ReadInt32();
        entry.Height = in.ReadInt32();
        if (snapshots) entry.Snapshot = in.ReadString();
    }
    total_height_ = in.ReadInt32();
    // Loaded names are kept as stored, empty ones included, so the tail is found by walking back
    // from the end.
    tail_name_ = TailName(entries);
    entries_ = std::move(entries);
}

// TKisoHistDataList

TKisoHistData& TKisoHistDataList::Add() {
    // Pages are held by unique_ptr, so the returned reference stays valid while later Adds grow
    // the vector, until that page is deleted.
    pages_.push_back(std::make_unique<TKisoHistData>());
    return *pages_.back();
}

void TKisoHistDataList::Delete(int32_t i) {
    // An index out of range is ignored.
    if (i >= 0 && i < Count()) pages_.erase(pages_.begin() + i);
}

// Each page's height is int32; the sum is kept in int64 so that many pages do not overflow it.
int64_t TKisoHistDataList::TotalHeight() const {
    int64_t total = 0;
    for (const auto& page : pages_)
        total += page->TotalHeight();
    return total;
}

void TKisoHistDataList::Extract(int64_t start, int64_t wanted, int32_t& offset,
                                TKisoHistData& destination) const {
    // destination is emptied first, so a start past the end leaves it empty.
    destination.Clear();
    // before[p]: the height of the pages before page p.
    std::vector<int64_t> before(pages_.size() + 1, 0);
    // Prefix sums: for pages of heights 100 and 50, before is {0, 100, 150}.
    for (size_t p = 0; p < pages_.size(); ++p)
        before[p + 1] = before[p] + pages_[p]->TotalHeight();
    int32_t p0 = 0;
    // p0 is the page holding pixel start: with before {0, 100, 150}, start 120 gives p0 = 1, and a
    // start of 150 or more runs past the last page.
    while (p0 < Count() && start >= before[static_cast<size_t>(p0) + 1])
        ++p0;
    if (p0 == Count()) return;

    // The first entry: the one whose bottom lies below start (the last one when none does).
    const TKisoHistData& first_page = At(p0);
    int64_t top = before[static_cast<size_t>(p0)];
    int32_t e0 = 0;
    // Continuing the example, page 1 with entries of heights 30 and 20: start 120 is below 100 +
    // 30, so e0 = 0 and top stays 100.
    for (; e0 < first_page.Count() - 1; ++e0) {
        if (start < top + first_page.At(e0).Height) break;
        top += first_page.At(e0).Height;
    }
    // top is at or before start, so offset is 0 or negative; in the example it is 100 - 120 = -20,
    // the part of entry e0 above start.
    offset = SaturateToInt32(top - start);

    // The last page p1 is the one before the first later page that begins at or past end, or the
    // last page when no such page exists.
    const int64_t end = start + wanted;
    int32_t p1 = Count() - 1;
    for (int32_t d = p0 + 1; d < Count(); ++d) {
        if (before[static_cast<size_t>(d)] >= end) {
            p1 = d - 1;
            break;
        }
    }
    const TKisoHistData& last_page = At(p1);
    // e1 is the first entry whose bottom reaches end, or the page's last entry when none does.
    int32_t e1 = last_page.Count() - 1;
    int64_t sum = before[static_cast<size_t>(p1)];
    for (int32_t e = 0; e < last_page.Count(); ++e) {
        sum += last_page.At(e).Height;
        if (sum >= end) {
            e1 = e;
            break;
        }
    }

    // Copies from e0 on the first page through e1 on the last, with every entry of the pages
    // between; when end is at or before start, e1 can fall before e0 and nothing is copied.
    for (int32_t p = p0; p <= p1; ++p) {
        const TKisoHistData& page = At(p);
        const int32_t from = p == p0 ? e0 : 0;
        const int32_t to = p == p1 ? e1 : page.Count() - 1;
        for (int32_t e = std::max(from, 0); e <= to; ++e) {
            const TKisoHistData::TEntry& entry = page.At(e);
            // NameOf restores each full name, and destination's Add compresses it again against
            // its own tail, across page boundaries too. The glyph arguments follow Add's order,
            // last before first.
            destination.Add(page.NameOf(e), entry.CommandIndex, entry.Snapshot, entry.Height,
                            entry.LastGlyph, entry.FirstGlyph);
        }
    }
}

void TKisoHistDataList::SaveToStream(TByteWriter& out) const {
    out.WriteCount(pages_.size());
    for (const auto& page : pages_)
        page->SaveToStream(out);
}

void TKisoHistDataList::LoadFromStream(TByteReader& in, int32_t version) {
    // Pages are built in a local list and moved in at the end, so a read that throws part way
    // leaves pages_ as it was.
    const int32_t count = in.ReadCount(8);
    std::vector<std::unique_ptr<TKisoHistData>> pages;
    for (int32_t i = 0; i < count; ++i) {
        pages.push_back(std::make_unique<TKisoHistData>());
        pages.back()->LoadFromStream(in, version);
    }
    pages_ = std::move(pages);
}

// THistoryOldDataList

void THistoryOldDataList::Add(std::string_view name, int32_t command_index, int32_t page_index,
                              int32_t width, int32_t height) {
    // Uses the same name compression as TKisoHistData::Add, against this list's tail.
    entries_.push_back(
        {StoredName(entries_.empty(), tail_name_, name), command_index, page_index, width, height});
    if (!entries_.back().PageName.empty()) tail_name_ = entries_.back().PageName;
}

void THistoryOldDataList::Delete(int32_t i) {
    if (i < 0 || i >= Count()) return;
    const size_t at = static_cast<size_t>(i);
    // A named entry hands its name to a following entry that has an empty name: with A, empty, B,
    // deleting entry 0 gives A, B.
    if (at + 1 < entries_.size() && !entries_[at].PageName.empty() &&
        entries_[at + 1].PageName.empty())
        entries_[at + 1].PageName = entries_[at].PageName;
    entries_.erase(entries_.begin() + i);
    // Names handed on keep the tail; only the last entry's going can change it.
    if (at == entries_.size()) tail_name_ = TailName(entries_);
}

void THistoryOldDataList::Clear() {
    entries_.clear();
    tail_name_.clear();
}

std::string THistoryOldDataList::NameOf(int32_t i) const {
    return NearestName(entries_, std::min(i, Count() - 1));
}

void THistoryOldDataList::SaveToStream(TByteWriter& out) const {
    out.WriteCount(entries_.size());
    for (const THistoryOldData& entry : entries_) {
        out.WriteString(entry.PageName);
        out.WriteInt32(entry.CommandIndex);
        out.WriteInt32(entry.PageIndex);
        out.WriteInt32(entry.WindowWidth);
        out.WriteInt32(entry.WindowHeight);
    }
}

void THistoryOldDataList::LoadFromStream(TByteReader& in, int32_t version) {
    const int32_t count = in.ReadCount(20);
    std::vector<THistoryOldData> entries(static_cast<size_t>(count));
    if (version > 112) {
        for (THistoryOldData& entry : entries) {
            entry.PageName = in.ReadString();
            entry.CommandIndex = in.ReadInt32();
            entry.PageIndex = in.ReadInt32();
            entry.WindowWidth = in.ReadInt32();
            entry.WindowHeight = in.ReadInt32();
        }
    } else {
        // Each column is read in full before the next: all names, then all command indices, then
        // all page indices, then the width and height pairs.
        for (THistoryOldData& entry : entries)
            entry.PageName = in.ReadString();
        for (THistoryOldData& entry : entries)
            entry.CommandIndex = in.ReadInt32();
        for (THistoryOldData& entry : entries)
            entry.PageIndex = in.ReadInt32();
        for (THistoryOldData& entry : entries) {
            entry.WindowWidth = in.ReadInt32();
            entry.WindowHeight = in.ReadInt32();
        }
    }
    // As in TKisoHistData::LoadFromStream, the tail comes from walking back over the loaded names.
    tail_name_ = TailName(entries);
    entries_ = std::move(entries);
}

}  // namespace kiso
