#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_index.h"

namespace kiso {

class THashCollection;

// Bucket of a name: (n * 16 + (n >= 2 ? s[n-2] + s[0] : 0)) mod 256 over the case-folded bytes.
// Kept bit for bit because it is part of each item's stored identity; lookups do not walk it.
int NameHash(std::string_view name);

// An item of a THashCollection: a name, and its position in the collection kept in the item.
//
// Items sharing a name (ignoring case) form a chain, newest first: the item that most recently
// received the name is found first, and when it leaves, the one before it is found again. The
// collection reaches each chain's head through an index of its own, so a lookup costs the same
// however many names fall into one of the 256 buckets of the weak name hash.
class THashCollectionItem {
  public:
    THashCollectionItem() = default;
    virtual ~THashCollectionItem() = default;
    THashCollectionItem(const THashCollectionItem&) = delete;
    THashCollectionItem& operator=(const THashCollectionItem&) = delete;

    const std::string& Name() const { return name_; }
    // Renames when the name differs byte for byte (a change of case too), which makes this item
    // the newest of its name.
    virtual void SetName(std::string_view name);
    // Copies the other item's name only.
    void Assign(const THashCollectionItem& other) { SetName(other.Name()); }

    int Index() const { return index_; }
    // Moves the item to another position of its collection.
    void SetIndex(int index);
    // -1 while the item is in no collection.
    int Bucket() const { return bucket_; }

    THashCollection* Collection() const { return collection_; }
    // The next older item with the same name, ignoring case.
    THashCollectionItem* OlderSameName() const { return older_; }

  private:
    friend class THashCollection;

    int bucket_ = -1;
    int index_ = -1;
    std::string name_;
    THashCollectionItem* newer_ = nullptr;
    THashCollectionItem* older_ = nullptr;
    THashCollection* collection_ = nullptr;
};

// A collection that owns its items and finds them by name, ignoring case (single-byte A-Z only;
// the second byte of a double-byte character is never folded).
class THashCollection {
  public:
    THashCollection() = default;
    virtual ~THashCollection();
    THashCollection(const THashCollection&) = delete;
    THashCollection& operator=(const THashCollection&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    THashCollectionItem& Item(int index) const { return *items_[static_cast<size_t>(index)]; }

    // Appends the item under the empty name.
    template <class T>
    T& Add(std::unique_ptr<T> item) {
        T& added = *item;
        Insert(std::move(item));
        return added;
    }
    // Frees the item; every later item moves down by one.
    void Delete(int index);
    // Frees every item `doomed` picks, in one pass over the collection; the others keep their
    // order and their indexes stay exact.
    template <class Pred>
    void DeleteWhere(Pred doomed) {
        std::vector<bool> marks(items_.size());
        for (size_t i = 0; i < items_.size(); ++i)
            marks[i] = doomed(*items_[i]);
        DeleteMarked(marks);
    }
    void Clear();

    // Index of the item that most recently received the name, or -1.
    virtual int IndexOf(std::string_view name) const;
    // That item itself, or nullptr; OlderSameName() walks the rest of its name's chain.
    THashCollectionItem* FindNewest(std::string_view name) const;

  private:
    friend class THashCollectionItem;

    void Insert(std::unique_ptr<THashCollectionItem> item);
    void HashIn(THashCollectionItem& item);
    void Unlink(THashCollectionItem& item);
    void Move(int from, int to);
    void Renumber(int first, int last);
    void DeleteMarked(const std::vector<bool>& marks);

    std::vector<std::unique_ptr<THashCollectionItem>> items_;
    TNameIndex newest_;  // the newest item of each name
};

}  // namespace kiso
