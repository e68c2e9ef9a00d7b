#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kiso {

class TMediaManager;

// One playable sound, piece of music or video (TDMediaItem). The base answers 0 or false to
// every query and does nothing on every command; each kind overrides what it has. Volumes are
// hundredths of a decibel (-10000 ... 0), pan -10000 ... 10000, positions milliseconds.
class TDMediaItem {
  public:
    explicit TDMediaItem(TMediaManager& manager) : manager_(manager) {}
    virtual ~TDMediaItem() = default;
    TDMediaItem(const TDMediaItem&) = delete;
    TDMediaItem& operator=(const TDMediaItem&) = delete;

    virtual bool GetAutoRepeat() { return false; }
    virtual void SetAutoRepeat(bool) {}
    virtual int32_t GetRepeatPos() { return 0; }
    virtual void SetRepeatPos(int32_t) {}
    virtual int32_t GetPan() { return 0; }
    virtual int32_t GetVolume() { return 0; }
    virtual void SetPan(int32_t) {}
    virtual void SetVolume(int32_t) {}
    virtual int32_t GetPosition() { return 0; }
    virtual void SetPosition(int32_t) {}
    virtual int32_t GetLength() { return 0; }
    // The end, reported once: true at the first call after the item reached its end, false
    // after that until Play or SetPosition starts it again.
    virtual bool IsEnd() { return false; }
    virtual bool IsPlaying() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void Play() {}
    virtual void Pause() {}

    TMediaManager& Manager() const { return manager_; }
    // Set when a suspension paused the item, or when Play came while sound was off.
    bool resume_mark = false;

  protected:
    // Whether the item is at its end, asked without using up the report (the suspension asks).
    virtual bool AtEnd() { return false; }
    // The once rule: the first true of `at_end` is reported, later ones are not.
    bool ReportEnd(bool at_end);
    void ClearEndReport() { end_reported_ = false; }

  private:
    friend class TMediaManager;
    TMediaManager& manager_;
    bool end_reported_ = false;
};

// The owner of one kind of items: creates and frees them, pauses and resumes them together when
// the window loses and regains the focus, and silences them together while the game's sound is
// off (Active false).
class TMediaManager {
  public:
    virtual ~TMediaManager() = default;
    TMediaManager(const TMediaManager&) = delete;
    TMediaManager& operator=(const TMediaManager&) = delete;

    // Frees the item if it is one of this manager's.
    void Remove(TDMediaItem* item);
    void Suspend();
    void Resume();
    void SetActive(bool active);
    bool Active() const { return active_; }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  protected:
    TMediaManager() = default;
    // Takes the new item into the list; nullptr stays nullptr.
    TDMediaItem* Adopt(std::unique_ptr<TDMediaItem> item);
    // Play of an item: while sound is off it only marks the item; true when it may play.
    bool MayPlay(TDMediaItem& item);
    // Frees every item: managers whose items use the manager's own parts do it first.
    void Clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<TDMediaItem>> items_;
    bool active_ = true;
    bool suspended_ = false;
};

}  // namespace kiso
