/*
 * Keeps a vector of owned items whose positions are mirrored in each item's index_, and links
 * items sharing a case-folded name into a chain whose head is recorded in newest_. Every name
 * change passes through Unlink and then HashIn. Every change of position ends in Renumber over the
 * slots it touched. Together these keep lookups by name and each item's Index() exact after every
 * call.
 */
#include "base/hash.h"

#include <algorithm>

#include "base/sjis.h"

namespace kiso {

// Example: "Ab" folds to "ab", so n = 2 and s[n-2] is s[0], giving 32 + 97 + 97 = 226. A one-byte
// name hashes to 16.
int NameHash(std::string_view name) {
    const std::string s = AnsiLowerCase(name);
    const size_t n = s.size();
    size_t hash = n * 16;
    if (n >= 2) hash += static_cast<uint8_t>(s[n - 2]) + static_cast<uint8_t>(s[0]);
    return static_cast<int>(hash % 256);
}

void THashCollectionItem::SetName(std::string_view name) {
    if (name == name_) return;
    // Unlinking runs while name_ still holds the old name, so the old chain is repaired before the
    // item joins the chain of the new name.
    if (collection_) collection_->Unlink(*this);
    name_ = name;
    if (collection_) collection_->HashIn(*this);
}

void THashCollectionItem::SetIndex(int index) {
    if (collection_) collection_->Move(index_, index);
}

THashCollection::~THashCollection() {
    Clear();
}

void THashCollection::Insert(std::unique_ptr<THashCollectionItem> item) {
    item->collection_ = this;
    // The index is taken before the push, so it equals the slot the item lands in. Because the
    // name is cleared first, every new item joins the chain of the empty name.
    item->index_ = Count();
    item->name_.clear();
    items_.push_back(std::move(item));
    HashIn(*items_.back());
}

void THashCollection::Delete(int index) {
    THashCollectionItem& item = Item(index);
    Unlink(item);
    item.collection_ = nullptr;
    items_.erase(items_.begin() + index);
    // Items after the removed slot have shifted down by one. When the last item was removed, the
    // range is empty.
    Renumber(index, Count() - 1);
}

void THashCollection::DeleteMarked(const std::vector<bool>& marks) {
    // Compacts in place, sliding survivors down to kept. Items before the first deletion keep
    // their slots, so indexes are rewritten only from there. Example: five items with 1 and 3
    // marked leave three, and slots 1-2 are renumbered. With no marks the range starts at Count()
    // and is empty. marks must hold one entry per item.
    size_t kept = 0;
    size_t first_moved = items_.size();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (marks[i]) {
            Unlink(*items_[i]);
            items_[i]->collection_ = nullptr;
            items_[i].reset();
            first_moved = std::min(first_moved, i);
        } else {
            items_[kept++] = std::move(items_[i]);
        }
    }
    items_.resize(kept);
    Renumber(static_cast<int>(std::min(first_moved, kept)), Count() - 1);
}

void THashCollection::Clear() {
    // The name index is emptied before the items are freed; the items are not unlinked one by one.
    newest_.Clear();
    items_.clear();
}

int THashCollection::IndexOf(std::string_view name) const {
    const THashCollectionItem* item = FindNewest(name);
    return item ? item->index_ : -1;
}

THashCollectionItem* THashCollection::FindNewest(std::string_view name) const {
    return newest_.Find(name);
}

void THashCollection::HashIn(THashCollectionItem& item) {
    item.bucket_ = NameHash(item.name_);
    // The new item becomes the head: it points back to the old head, which points forward to it.
    // Its own links are null here, because it is either new or was just unlinked.
    if (THashCollectionItem* newest = newest_.Find(item.name_)) {
        item.older_ = newest;
        newest->newer_ = &item;
    }
    newest_.Put(item);
}

void THashCollection::Unlink(THashCollectionItem& item) {
    // There are three cases. An item with a newer neighbour is spliced out and the head stays. A
    // head with an older item hands headship to it. The only item of its name takes the name out
    // of the index.
    if (item.bucket_ < 0) return;
    if (item.newer_) {
        item.newer_->older_ = item.older_;
    } else if (item.older_) {
        newest_.Put(*item.older_);
    } else {
        newest_.Erase(item);
    }
    if (item.older_) item.older_->newer_ = item.newer_;
    item.newer_ = nullptr;
    item.older_ = nullptr;
    item.bucket_ = -1;
}

void THashCollection::Move(int from, int to) {
    // A target outside the collection moves the item to the nearest end. Example: Move(1, 9) with
    // five items ends at slot 4 and renumbers slots 1-4.
    to = std::clamp(to, 0, Count() - 1);
    if (from == to) return;
    auto item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    Renumber(std::min(from, to), std::max(from, to));
}

void THashCollection::Renumber(int first, int last) {
    for (int i = first; i <= last; ++i)
        items_[static_cast<size_t>(i)]->index_ = i;
}

}  // namespace kiso
