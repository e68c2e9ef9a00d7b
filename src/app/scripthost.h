#pragma once

#include <functional>
#include <string>

#include "script/scripthost.h"

namespace kiso {

class TEngine;

// Shows a message box and returns the answer; texts are Shift-JIS.
using TShowMessage = std::function<TMsgAnswer(std::string_view text, std::string_view caption,
                                              TMsgIcon icon, TMsgButtons buttons)>;

// The engine as the script engine sees it.
class TEngineScriptHost final : public IScriptHost {
  public:
    TEngineScriptHost(TEngine& engine, TShowMessage show_message)
        : engine_(engine), show_message_(std::move(show_message)) {}

    int32_t TickCount() override;
    int32_t FrameDelta() override;
    bool Terminating() override;
    void SetTerminating(bool terminating) override;
    void PostClose() override;
    void SetTitle(std::string_view title) override;
    platform::ITraceSink* TraceSink() override;
    TMsgAnswer ShowMessage(std::string_view text, std::string_view caption, TMsgIcon icon,
                           TMsgButtons buttons) override;
    TTimerList& Events() override;
    // For the game's title, so the per-user folder can be named after it.
    std::string SaveFilePath() override;
    std::string ComponentName(int32_t handle) override;
    int32_t FindComponent(std::string_view name) override;
    void ResetWorld() override;
    TKisoBaseList* Bases() override;
    TKisoHistoryFormatManager* HistoryFormats() override;
    TKisoReadList* ReadMarks() override;

    // The window was asked to close (the game ended, or the player is to stop).
    bool CloseRequested() const { return close_requested_; }
    const std::string& Title() const { return title_; }

  private:
    TEngine& engine_;
    TShowMessage show_message_;
    std::string title_;
    bool close_requested_ = false;
};

}  // namespace kiso
