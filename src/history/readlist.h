#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/hash.h"

namespace kiso {

// The pages of one script page's text commands read to the end: pairs of command index and page
// index.
class TKisoRead : public THashCollectionItem {
  public:
    std::vector<int32_t> CommandIndexes;
    std::vector<int32_t> PageIndexes;

    bool Has(int32_t command_index, int32_t page_index) const;
};

// The read marks of the whole play, by script page name (ignoring case), and the mark a message
// window announced for the page it shows, stored when that page finishes typing.
class TKisoReadList : public THashCollection {
  public:
    bool IsRead(std::string_view page_name, int32_t command_index, int32_t page_index) const;
    void SetPending(std::string_view window_name, std::string_view page_name, int32_t page_index,
                    int32_t command_index);
    void Commit(std::string_view window_name);
    void ClearAll();

    // The status data's block; loading replaces the list once the whole block is read (data
    // older than version 100 holds none: the list is left empty).
    void SaveToStream(TByteWriter& out) const;
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    TKisoRead* Find(std::string_view page_name) const;

    std::string pending_page_;
    int32_t pending_command_ = 0;
    int32_t pending_page_index_ = 0;
    std::string pending_window_;
};

}  // namespace kiso
