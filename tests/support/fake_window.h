#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "support/fake_display.h"

namespace kiso::test {

// A window that keeps what it was told, hands out queued events and, when none is queued, lets
// a manual clock run for the time the caller would have waited.
class TFakeWindow : public platform::IWindow, public TRecordingDisplay {
  public:
    explicit TFakeWindow(platform::TManualClock* clock = nullptr) : clock_(clock) {}

    std::string caption;
    platform::TSize client;
    bool bordered = true;
    platform::TSize stored_client;
    TRect panel;
    bool strip_visible = true;
    platform::TSize strip_size;
    std::vector<uint32_t> strip;  // the strip's pixels, rows top-down
    int32_t cursor_x = 0;
    int32_t cursor_y = 0;
    std::deque<platform::TWindowEvent> events;
    // Events that come when the manual clock reaches their time, in time order.
    std::deque<std::pair<uint32_t, platform::TWindowEvent>> later;
    bool shown_window = false;
    // The pointer picture last set (no pixels: the arrow) and how many times one was set.
    struct TPointer {
        int32_t width = 0;
        int32_t height = 0;
        int32_t hot_x = 0;
        int32_t hot_y = 0;
        std::vector<uint32_t> pixels;
    };
    TPointer pointer;
    int32_t pointer_changes = 0;

    void SetCaption(const std::string& text) override { caption = text; }
    void SetClientSize(int32_t width, int32_t height) override { client = {width, height}; }
    platform::TSize ClientSize() override { return client; }
    platform::TSize OuterSize() override { return {client.width + 2, client.height + 24}; }
    TRect WorkArea() override { return {0, 0, 1024, 768}; }
    void MoveTo(int32_t, int32_t) override {}
    void SetBorder(bool single) override { bordered = single; }
    void StorePlacement() override { stored_client = client; }
    void RestorePlacement() override { client = stored_client; }
    void Show() override { shown_window = true; }
    void SetPanelBounds(const TRect& bounds) override { panel = bounds; }
    void SetStrip(const platform::TPixelView& picture) override {
        strip_size = {picture.width, picture.height};
        strip.clear();
        for (int32_t y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(picture.Row(y));
            strip.insert(strip.end(), row, row + picture.width);
        }
    }
    void ShowStrip(bool visible) override { strip_visible = visible; }
    void WarpMouse(int32_t x, int32_t y) override {
        cursor_x = x;
        cursor_y = y;
    }
    void CursorPosition(int32_t& x, int32_t& y) override {
        x = cursor_x;
        y = cursor_y;
    }
    void SetCursorPicture(const platform::TCursorPicture* picture) override {
        ++pointer_changes;
        pointer = {};
        if (!picture) return;
        pointer = {picture->width, picture->height, picture->hot_x, picture->hot_y, {}};
        pointer.pixels.assign(picture->pixels,
                              picture->pixels + static_cast<size_t>(picture->width) *
                                                    static_cast<size_t>(picture->height));
    }
    bool WaitEvent(platform::TWindowEvent& event, uint32_t timeout_ms) override {
        if (!events.empty()) {
            event = events.front();
            events.pop_front();
            return true;
        }
        if (!clock_) return false;
        if (!later.empty() && later.front().first - clock_->NowMs() <= timeout_ms) {
            clock_->Advance(later.front().first - clock_->NowMs());
            event = later.front().second;
            later.pop_front();
            return true;
        }
        clock_->Advance(timeout_ms);
        return false;
    }
    void* NativeHandle() override { return nullptr; }

    void Click(int32_t x, int32_t y, int32_t button = platform::TWindowEvent::kLeft) {
        using TKind = platform::TWindowEvent::TKind;
        events.push_back({TKind::MouseDown, x, y, button});
        events.push_back({TKind::MouseUp, x, y, button});
    }

  private:
    platform::TManualClock* clock_;
};

// Message boxes that answer from a list and keep what they were shown. A std::nullopt in the
// list is a box that could not be shown.
class TScriptedDialogs : public platform::IDialogs {
  public:
    std::deque<std::optional<platform::TDialogAnswer>> answers;
    std::vector<std::string> texts;

    std::optional<platform::TDialogAnswer> Show(std::string_view text, std::string_view,
                                                platform::TDialogIcon, platform::TDialogButtons,
                                                void*) override {
        texts.emplace_back(text);
        if (answers.empty()) return platform::TDialogAnswer::Ok;
        const std::optional<platform::TDialogAnswer> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace kiso::test
