/*
 * Keeps, per script page name, the pairs of command index and page index whose text was read, in
 * parallel vectors that Commit always extends together. A window first announces a mark with
 * SetPending, and Commit from that same window stores it, so a mark reaches the list only when the
 * announcing window reports its page done. IsRead looks the page up by name and then scans its
 * pairs. The pending mark is saved and loaded along with the list.
 */
#include "history/readlist.h"

#include <memory>

namespace kiso {

// A linear scan over the parallel vectors; a command index matches only together with the page
// index at the same position.
bool TKisoRead::Has(int32_t command_index, int32_t page_index) const {
    for (size_t i = 0; i < CommandIndexes.size(); ++i) {
        if (CommandIndexes[i] == command_index && PageIndexes[i] == page_index) return true;
    }
    return false;
}

TKisoRead* TKisoReadList::Find(std::string_view page_name) const {
    const int index = IndexOf(page_name);
    return index < 0 ? nullptr : static_cast<TKisoRead*>(&Item(index));
}

bool TKisoReadList::IsRead(std::string_view page_name, int32_t command_index,
                           int32_t page_index) const {
    const TKisoRead* read = Find(page_name);
    return read && read->Has(command_index, page_index);
}

void TKisoReadList::SetPending(std::string_view window_name, std::string_view page_name,
                               int32_t page_index, int32_t command_index) {
    pending_window_ = std::string(window_name);
    pending_page_ = std::string(page_name);
    pending_page_index_ = page_index;
    pending_command_ = command_index;
}

void TKisoReadList::Commit(std::string_view window_name) {
    // With nothing pending, or a commit from a window other than the one that announced, nothing
    // changes: window B cannot store window A's mark.
    if (pending_page_.empty() || pending_window_ != window_name) return;
    TKisoRead* read = Find(pending_page_);
    if (!read) {
        // A page's first mark creates its entry under the pending page name.
        read = &Add(std::make_unique<TKisoRead>());
        read->SetName(pending_page_);
    }
    // An already marked page keeps the pending mark.
    if (read->Has(pending_command_, pending_page_index_)) return;
    read->CommandIndexes.push_back(pending_command_);
    read->PageIndexes.push_back(pending_page_index_);
    // Clearing the page name makes a second Commit do nothing until the next SetPending.
    pending_page_.clear();
}

void TKisoReadList::ClearAll() {
    Clear();
    pending_page_.clear();
}

void TKisoReadList::SaveToStream(TByteWriter& out) const {
    // One count serves both vectors, so all command indexes are written and then the same number
    // of page indexes.
    out.WriteCount(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
        const auto& read = static_cast<const TKisoRead&>(Item(i));
        out.WriteString(read.Name());
        out.WriteCount(read.CommandIndexes.size());
        for (int32_t command : read.CommandIndexes)
            out.WriteInt32(command);
        for (int32_t page : read.PageIndexes)
            out.WriteInt32(page);
    }
    out.WriteString(pending_page_);
    out.WriteInt32(pending_command_);
    out.WriteInt32(pending_page_index_);
    out.WriteString(pending_window_);
}

void TKisoReadList::LoadFromStream(TByteReader& in, int32_t version) {
    if (version < 100) return ClearAll();
    struct TItem {
        std::string name;
        std::vector<int32_t> commands, pages;
    };
    std::vector<TItem> items(static_cast<size_t>(in.ReadCount(8)));
    for (TItem& item : items) {
        item.name = in.ReadString();
        const int32_t n = in.ReadCount(8);
        item.commands.resize(static_cast<size_t>(n));
        item.pages.resize(static_cast<size_t>(n));
        for (int32_t& command : item.commands)
            command = in.ReadInt32();
        for (int32_t& page : item.pages)
            page = in.ReadInt32();
    }
    std::string pending_page = in.ReadString();
    const int32_t pending_command = in.ReadInt32();
    const int32_t pending_page_index = in.ReadInt32();
    std::string pending_window = in.ReadString();
    // Everything is read into locals first, so the list and the pending mark are replaced only
    // after the whole block was read.
    ClearAll();
    for (TItem& item : items) {
        TKisoRead& read = Add(std::make_unique<TKisoRead>());
        read.SetName(item.name);
        read.CommandIndexes = std::move(item.commands);
        read.PageIndexes = std::move(item.pages);
    }
    // SetPending takes window, page, page index, command, which differs from the order the fields
    // were saved in.
    SetPending(pending_window, pending_page, pending_page_index, pending_command);
}

}  // namespace kiso
