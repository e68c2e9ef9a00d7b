#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kiso {

// How the media's timed work runs: on threads of their own in a window, or pumped by the
// engine's frames in a headless run, so that a run follows the virtual clock exactly.
enum class TMediaDrive { Threads, Pumped };

// A step that runs every `period_ms` while enabled: on its own thread, or at each Pump. The step
// and everything else the owner does with its state run under Lock(), so they never overlap.
class TMediaTimer {
  public:
    TMediaTimer(TMediaDrive drive, uint32_t period_ms, std::function<void()> step);
    // Stops the thread; a step in progress finishes first.
    ~TMediaTimer();
    TMediaTimer(const TMediaTimer&) = delete;
    TMediaTimer& operator=(const TMediaTimer&) = delete;

    std::mutex& Lock() { return lock_; }
    // Both under Lock(). A disabled timer's thread sleeps until it is enabled again.
    void SetEnabled(bool enabled) {
        enabled_ = enabled;
        if (enabled) wake_.notify_all();
    }
    bool Enabled() const { return enabled_; }

    // Pumped: runs the step once when enabled. Threads: does nothing.
    void Pump();

  private:
    void Run();

    TMediaDrive drive_;
    uint32_t period_ms_;
    std::function<void()> step_;
    std::mutex lock_;
    bool enabled_ = false;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace kiso
