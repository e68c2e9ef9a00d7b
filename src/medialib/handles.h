#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kiso::media {

// The objects behind one kind of handle. Handles count up from 1 and are never reused while
// the library is loaded, so a stale handle finds nothing instead of another item.
template <typename T>
class THandleTable {
  public:
    uint32_t Add(std::shared_ptr<T> object) {
        std::lock_guard guard(lock_);
        const uint32_t handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    // The object, kept alive by the caller while it works on it; nullptr for an unknown handle.
    std::shared_ptr<T> Find(uint32_t handle) {
        std::lock_guard guard(lock_);
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : found->second;
    }
    // Takes the object out of the table.
    std::shared_ptr<T> Take(uint32_t handle) {
        std::lock_guard guard(lock_);
        const auto found = objects_.find(handle);
        if (found == objects_.end()) return nullptr;
        std::shared_ptr<T> object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

    // Frees every object (each outside the table's lock: freeing may wait for the sound output).
    void Clear() {
        std::map<uint32_t, std::shared_ptr<T>> objects;
        {
            std::lock_guard guard(lock_);
            objects.swap(objects_);
        }
    }

  private:
    std::mutex lock_;
    std::map<uint32_t, std::shared_ptr<T>> objects_;
    uint32_t next_ = 1;
};

}  // namespace kiso::media
