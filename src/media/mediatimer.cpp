/*
 * Runs a step periodically, either on a thread of its own or once per Pump, always under the one
 * mutex. Other code shares this state only through Lock(). The thread sleeps on the condition
 * variable while disabled and wakes at each due time or on stop. The destructor sets the stop flag
 * under the lock and joins the thread.
 */
#include "media/mediatimer.h"

#include <chrono>

namespace kiso {

TMediaTimer::TMediaTimer(TMediaDrive drive, uint32_t period_ms, std::function<void()> step)
    : drive_(drive), period_ms_(period_ms), step_(std::move(step)) {
    // The thread is started in the body, after every member (thread_ is declared last) is
    // initialised, so Run never sees a half-built object.
    if (drive_ == TMediaDrive::Threads) thread_ = std::thread([this] { Run(); });
}

TMediaTimer::~TMediaTimer() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard guard(lock_);
        // The flag is set under the lock, so the waiting predicate cannot miss it between its
        // check and its sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TMediaTimer::Pump() {
    if (drive_ != TMediaDrive::Pumped) return;
    std::lock_guard guard(lock_);
    if (enabled_) step_();
}

void TMediaTimer::Run() {
    const auto period = std::chrono::milliseconds(period_ms_);
    auto due = std::chrono::steady_clock::now() + period;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        if (!enabled_) {
            wake_.wait(guard, [this] { return stopping_ || enabled_; });
            // After being re-enabled, the first step comes a full period later, not at once.
            due = std::chrono::steady_clock::now() + period;
            continue;
        }
        wake_.wait_until(guard, due, [this] { return stopping_; });
        if (stopping_) break;
        if (enabled_) step_();
        // A late step is followed by the next at once, not by a burst of missed ones.
        due = std::max(due + period, std::chrono::steady_clock::now());
    }
}

}  // namespace kiso
