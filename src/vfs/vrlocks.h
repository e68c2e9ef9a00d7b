#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// An entry extracted to a temporary file for a reader that needs a path, shared by every later
// request for the same name.
struct TVrLockData {
    int32_t id = 0;
    std::string name;  // the game name it was extracted from, compared exactly
    int32_t lock_count = 0;
    std::string path;  // the temporary file

    // "~kv", the id as eight upper-case hexadecimal digits, and the name's extension as written.
    static std::string FileNameFor(int32_t id, std::string_view name);
};

class TVrLockList {
  public:
    TVrLockData* Find(std::string_view name);
    TVrLockData& Add(std::string name, std::string path);
    int32_t NextId() const { return next_id_; }
    // Takes the next id.
    int32_t TakeId() { return next_id_++; }
    const std::vector<TVrLockData>& Items() const { return items_; }

  private:
    std::vector<TVrLockData> items_;
    int32_t next_id_ = 0;
};

}  // namespace kiso
