#pragma once

#include <cstdint>

namespace kiso::platform {

// Milliseconds from an arbitrary start, wrapping at 32 bits like the engine clock it feeds.
class IClock {
  public:
    virtual ~IClock() = default;
    virtual uint32_t NowMs() = 0;
};

// The system's monotonic clock.
class TSteadyClock : public IClock {
  public:
    uint32_t NowMs() override;
};

// A clock that moves only when told to: headless runs and tests.
class TManualClock : public IClock {
  public:
    uint32_t NowMs() override { return now_; }
    void Advance(uint32_t ms) { now_ += ms; }

  private:
    uint32_t now_ = 0;
};

}  // namespace kiso::platform
