#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "history/histdata.h"
#include "text/kswords.h"

namespace kiso {

class TKisoHistoryFormat;

// Where histories and message windows read the compiled text of a text command.
class ITextCommands {
  public:
    virtual ~ITextCommands() = default;
    // Whether the game has a file of that script page.
    virtual bool PageExists(std::string_view page_name) = 0;
    // The glyph stream the command holds; nothing when the page cannot be loaded, the index is
    // outside its commands or the command is not a text command.
    virtual std::optional<std::string> TextStream(std::string_view page_name,
                                                  int32_t command_index) = 0;
};

// The message window a history is shown in.
class IHistoryWindow {
  public:
    virtual ~IHistoryWindow() = default;
    virtual void SetHistoryState(uint8_t state) = 0;
    // Page mode: the old-style entries of the window's message data.
    virtual void ClearOldEntries() = 0;
    virtual void AddOldEntry(std::string page_name, int32_t command_index, int32_t width,
                             int32_t height, int32_t page_index) = 0;
    virtual void SetOffsetY(int32_t offset) = 0;
    // Height mode: the entry list of the window's message data, and where the first entry goes.
    virtual TKisoHistData& Entries() = 0;
    virtual void SetHistoryOffset(int32_t offset) = 0;
    // Builds the pages from the message data and shows the first.
    virtual void ShowRebuilt() = 0;
};

// The history of one format: the pages message windows left, recorded as references. With a
// template (a layout width) it records in height mode, entries measured and grouped into history
// pages of at most the template's height; without one in page mode, an entry per page shown.
class TKisoNewHistory {
  public:
    TKisoNewHistory(const TKisoHistoryFormat& format, const TTextContext* context);

    // A recording window shows a page: it is recorded when the window leaves it.
    void SetPending(std::string_view window_name, int32_t window_width, int32_t window_height,
                    std::string_view page_name, std::string snapshot, int32_t page_index,
                    int32_t first_glyph, int32_t last_glyph, int32_t command_index);
    // Records the pending page when window_name announced it.
    void Commit(std::string_view window_name, ITextCommands& texts);
    void Clear();
    // History pages (height mode) or entries (page mode).
    int32_t Count() const;
    // Pixels (height mode) or entries (page mode).
    int32_t Total() const;
    bool HeightMode() const { return engine_.PageWidth != 0; }
    // Shows [start, start + count) of the history (pixels or entries) in the window.
    void Show(int32_t start, int32_t count, IHistoryWindow& window);

    void SaveToStream(TByteWriter& out) const;
    // The whole block is read before anything changes.
    void LoadFromStream(TByteReader& in, int32_t version);

    // Capacity: history pages or entries kept; 0 keeps all.
    int32_t MaxCount = 0;

    const TKisoHistDataList& Pages() const { return pages_; }
    const THistoryOldDataList& OldEntries() const { return old_; }
    const std::string& PendingPageName() const { return pending_page_; }

  private:
    void CopySettingsIntoEngine();
    void CommitMeasured(ITextCommands& texts);
    bool LoadText(const std::string& stream);
    void AddMeasured(const TWdPage& page);
    void CommitPage();

    const TKisoHistoryFormat& format_;
    TKsWord engine_;
    TKisoHistDataList pages_;
    int32_t window_width_ = 0;
    int32_t window_height_ = 0;
    int32_t page_index_ = 0;
    THistoryOldDataList old_;
    std::string pending_window_;
    std::string pending_page_;
    int32_t pending_command_ = 0;
    int32_t pending_first_ = 0;
    int32_t pending_last_ = -1;
    std::string pending_snapshot_;
    // The text the engine holds: the command it came from and its bytes, so that the same text
    // loaded again (or another text at the same place) is told apart.
    std::string cached_page_;
    int32_t cached_command_ = -1;
    std::string cached_stream_;
};

// A named history format: the template's settings (all 0: no template) and its history.
class TKisoHistoryFormat {
  public:
    TKisoHistoryFormat(std::string name, const TTextContext* context)
        : Name(std::move(name)), History(*this, context) {}

    std::string Name;
    int32_t FontHeight = 0;
    int32_t FontBorder = 0;
    int32_t FontShadow = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LineSpace = 0;
    TKisoNewHistory History;
};

// Every history format of the game (TextHistoryFormats); the first, unnamed one always exists.
class TKisoHistoryFormatManager {
  public:
    explicit TKisoHistoryFormatManager(const TTextContext* context);

    // Leaves the unnamed format alone, empty.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(formats_.size()); }
    TKisoHistoryFormat& Get(int32_t i) const { return *formats_[static_cast<size_t>(i)]; }
    // The first format of exactly that name; "" finds the unnamed one.
    TKisoHistoryFormat* Find(std::string_view name) const;
    TKisoHistoryFormat& FindOrAdd(std::string_view name);

    void SetPending(std::string_view window_name, int32_t window_width, int32_t window_height,
                    std::string_view page_name, const std::string& snapshot, int32_t page_index,
                    int32_t first_glyph, int32_t last_glyph, int32_t command_index);
    void Commit(std::string_view window_name, ITextCommands& texts);
    void ClearAll();

    void SaveToStream(TByteWriter& out) const;
    // Saves before version 135 hold one history, the unnamed format's.
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    const TTextContext* context_;
    std::vector<std::unique_ptr<TKisoHistoryFormat>> formats_;
};

}  // namespace kiso
