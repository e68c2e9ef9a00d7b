#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiso {

// A list that owns its objects: clearing it or removing an entry frees the object.
template <class T>
using TObjList = std::vector<std::unique_ptr<T>>;

// A growable array of int32.
using TIntArray = std::vector<int32_t>;

// A growable array of strings (its stream form is in stringlists.h).
using TArrayString = std::vector<std::string>;

// A list of integers where storing past the end first appends zeros up to that index.
class TIntList {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    int32_t Get(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Put(int index, int32_t value) {
        if (index < 0) return;
        if (static_cast<size_t>(index) >= items_.size())
            items_.resize(static_cast<size_t>(index) + 1);
        items_[static_cast<size_t>(index)] = value;
    }
    void Add(int32_t value) { items_.push_back(value); }
    void Clear() { items_.clear(); }

  private:
    std::vector<int32_t> items_;
};

}  // namespace kiso
