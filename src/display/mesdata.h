#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "history/histdata.h"
#include "history/histories.h"
#include "text/kswords.h"

namespace kiso {

// The parsed texts of text commands a message window showed lately: the 4 script pages used
// last, each with the 16 commands used last, so history and reloading re-use parsed text.
class TMesDataCacheList {
  public:
    static constexpr size_t kPages = 4;
    static constexpr size_t kWords = 16;

    // The command's text, parsed; nullptr when the command has none.
    TKsWord* GetWord(ITextCommands& texts, const TTextContext* context, std::string_view page_name,
                     int32_t command_index);
    void Clear() { pages_.clear(); }

  private:
    struct TWord {
        int32_t command_index;
        std::unique_ptr<TKsWord> text;
    };
    struct TPageTexts {
        std::string page_name;
        std::list<TWord> words;
    };

    std::list<TPageTexts> pages_;
};

// What a message window's pages are built from: references to text commands (an entry list),
// or the pages of windows a history in page mode recorded (the old-style entries).
class TKisoNewMesData {
  public:
    TMesDataCacheList Cache;
    TKisoHistData Entries;
    std::vector<THistoryOldData> OldEntries;

    bool IsEmpty() const { return Entries.Count() == 0 && OldEntries.empty(); }
    void AddOldEntry(std::string page_name, int32_t command_index, int32_t width, int32_t height,
                     int32_t page_index);
    void ClearOld() { OldEntries.clear(); }

    // Lays the referenced texts out into pages through engine: one entry of height 0 (a text
    // command) may give several pages; several entries (a history) one tall page, the first
    // beginning at offset.
    void BuildPages(TKsWord& engine, TWdPages& pages, bool stack_mode, int32_t offset,
                    ITextCommands& texts);

    // With snapshot, every entry is written with it.
    void SaveToStream(TByteWriter& out, const std::string* snapshot = nullptr) const;
    // The whole block is read before anything changes.
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    enum class TLookUp { Found, Skip, Stop };
    TLookUp LookUp(ITextCommands& texts, const TTextContext* context, const std::string& name,
                   int32_t command_index, TKsWord*& word);
    void BuildFromEntries(TKsWord& engine, TWdPages& pages, int32_t offset, ITextCommands& texts);
    void BuildFromOldEntries(TKsWord& engine, TWdPages& pages, bool stack_mode,
                             ITextCommands& texts);
};

}  // namespace kiso
