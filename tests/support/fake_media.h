/*
 * A media item and manager that play nothing, for tests of media handling. `TFakeManager::Add`
 * creates an item with a given length, hands it to the base manager and counts it. Every item
 * shares the manager's log, where volume, position, play and pause calls are written as short
 * lines. A test ends playback by setting `at_end`, which `IsEnd` reports through the base class,
 * and setting a position or playing again clears that state.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/mediaitems.h"

namespace kiso::test {

// An item that plays nothing and writes down what it is told.
class TFakeItem final : public TDMediaItem {
  public:
    TFakeItem(TMediaManager& manager, std::vector<std::string>& log, int32_t length)
        : TDMediaItem(manager), log_(log), length_(length) {}

    void SetAutoRepeat(bool repeat) override { repeat_ = repeat; }
    bool GetAutoRepeat() override { return repeat_; }
    void SetRepeatPos(int32_t ms) override { repeat_pos = ms; }
    void SetPan(int32_t pan) override { this->pan = pan; }
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t volume) override {
        volume_ = volume;
        log_.push_back("vol " + std::to_string(volume));
    }
    int32_t GetPosition() override { return position; }
    // Seeking clears the end state and the base's end report, so a later `IsEnd` starts afresh.
    void SetPosition(int32_t ms) override {
        position = ms;
        at_end = false;
        ClearEndReport();
        log_.push_back("pos " + std::to_string(ms));
    }
    int32_t GetLength() override { return length_; }
    bool IsEnd() override { return ReportEnd(at_end); }
    // A paused item is not playing, even though `playing_` stays set.
    bool IsPlaying() override { return playing_ && !paused_; }
    bool IsPaused() override { return paused_; }
    void Play() override {
        playing_ = true;
        paused_ = false;
        ClearEndReport();
        log_.push_back("play");
    }
    // Leaves `playing_` set, so a later `Play` resumes.
    void Pause() override {
        paused_ = true;
        log_.push_back("pause");
    }

    int32_t repeat_pos = 0;
    int32_t pan = 0;
    int32_t position = 0;
    bool at_end = false;

  protected:
    bool AtEnd() override { return at_end; }

  private:
    std::vector<std::string>& log_;
    int32_t length_;
    bool repeat_ = false;
    int32_t volume_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

class TFakeManager final : public TMediaManager {
  public:
    explicit TFakeManager(std::vector<std::string>& log) : log_(log) {}
    // The cast back to `TFakeItem` is to the item created on the line itself.
    TFakeItem* Add(int32_t length) {
        ++adds;
        return static_cast<TFakeItem*>(Adopt(std::make_unique<TFakeItem>(*this, log_, length)));
    }
    int adds = 0;

  private:
    std::vector<std::string>& log_;
};

}  // namespace kiso::test
