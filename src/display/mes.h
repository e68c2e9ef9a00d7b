#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/imagecontext.h"
#include "display/kitems.h"
#include "display/mesdata.h"
#include "history/histories.h"
#include "text/kswords.h"

namespace kiso {

// The message window: tagged text laid out into pages, one shown at a time with the typing
// effect. It tells scripts through events when a page starts (PR_ONPLAYSTART, "1" for a page
// already read), while characters appear (PR_ONPLAYING), when the page is typed (PR_ONPLAYEND),
// when a link is clicked (PR_ONLINK) and when typing passes an event mark (PR_ONNOTIFY); scripts
// advance it (PR_INDEX) or clear it. Text from a text command is held as a reference to the
// command and laid out again from it, which is what history and save data keep.
class TKisoMes : public TKisoControl, public IHistoryWindow {
  public:
    explicit TKisoMes(TKisoBaseList* owner);
    ~TKisoMes() override;

    uint8_t Kind() const override { return LT_MES; }
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SetWidth(int32_t v) override;
    void SetHeight(int32_t v) override;

    bool Update() override;
    bool HitsPicture(int32_t x, int32_t y) const override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseOut() override;
    void LButtonDown(int32_t x, int32_t y) override;

    // The text of PR_TEXT: parsed and laid out at once; writing the same text starts over.
    void SetText(const std::string& text);
    // Another page; an index outside the pages or the current one does nothing, but one past the
    // last page tells a text command waiting on the window that the reader is done with it.
    void SetIndex(int32_t index);
    // Whether a text command's wait goes on: the window holds pages the reader has not gone past.
    bool HoldsReader() const { return PageCount() > 0 && !past_last_page_; }
    // What a text command does: the window shows the command's text, recording the pages it
    // shows in the history and the read marks when `record`.
    void ShowTextCommand(const std::string& page_name, int32_t command_index, bool record);
    // The text-clear command.
    void ClearText();
    // After a game load, once components, history, variables and tables are back.
    void ReloadAfterLoad();

    int32_t PageIndex() const { return index_; }
    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
    TKsWord& Engine() { return engine_; }
    const TWdPages& Pages() const { return pages_; }
    uint8_t HistoryState() const { return history_state_; }
    void SetStackMode(bool stack) { stack_mode_ = stack; }

    // IHistoryWindow.
    void SetHistoryState(uint8_t state) override { history_state_ = state; }
    void ClearOldEntries() override { data_.ClearOld(); }
    void AddOldEntry(std::string page_name, int32_t command_index, int32_t width, int32_t height,
                     int32_t page_index) override;
    void SetOffsetY(int32_t offset) override;
    TKisoHistData& Entries() override { return data_.Entries; }
    void SetHistoryOffset(int32_t offset) override { history_offset_ = offset; }
    void ShowRebuilt() override;

    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    bool HasPage() const { return index_ >= 0 && index_ < PageCount(); }
    TWdPage& Page() const { return *pages_[static_cast<size_t>(index_)]; }
    // Where the page sits on the screen, for typing's dirty areas, hit tests and drawing.
    void PlaceEngine() const;
    void FreePages();
    void RaisePlayStart();
    void RebuildFromData(bool play_start);
    // Announces the current page to the history and the read list (recording windows only).
    void AnnouncePage();
    void CommitHistory();
    void AddChangedAreasToBase();
    // The current page is rendered again at the next update.
    void Retype();
    void SetEngineInt(int32_t& field, int32_t value, bool retype_when_shown);
    void UpdatePaused();
    const TImageContext* Context() const;

    mutable TKsWord engine_;
    TWdPages pages_;
    int32_t index_ = -1;
    int32_t scroll_y_ = 0;
    std::string on_playing_, on_play_start_, on_play_end_, on_link_, on_notify_;
    bool paused_ = false;
    bool text_paused_ = false;
    int32_t text_delay_ = 0;
    uint8_t history_state_ = 0;
    int32_t command_index_ = 0;
    std::string page_name_;
    TKisoNewMesData data_;
    std::string text_;
    int32_t start_wait_ = 0;
    bool stack_mode_ = false;
    bool retype_ = false;
    bool first_ = false;
    int32_t history_offset_ = 0;
    bool capture_link_ = false;
    bool past_last_page_ = false;
    std::optional<std::string> page_states_;
};

}  // namespace kiso
