#pragma once

#include <cstdint>

namespace kiso::platform {

// A local date and time.
struct TDateTime {
    int32_t year = 2000, month = 1, day = 1;
    int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
    int32_t day_of_week = 7;  // 1 = Sunday ... 7 = Saturday
};

// The calendar clock scripts read the date and time from.
class IWallClock {
  public:
    virtual ~IWallClock() = default;
    virtual TDateTime Now() = 0;
};

// The system's local time.
class TSystemWallClock : public IWallClock {
  public:
    TDateTime Now() override;
};

// Always the same moment (by default Saturday 2000-01-01 00:00:00): headless runs are repeatable.
class TFixedWallClock : public IWallClock {
  public:
    TFixedWallClock() = default;
    explicit TFixedWallClock(TDateTime moment) : moment_(moment) {}
    TDateTime Now() override { return moment_; }

  private:
    TDateTime moment_;
};

}  // namespace kiso::platform
