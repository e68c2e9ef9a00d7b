/*
 * Reads the system time and breaks it into local calendar fields, shifting struct tm's zero-based
 * year, month and weekday to the ranges TDateTime uses.
 */
#include "platform/wallclock.h"

#include <sys/time.h>

#include <ctime>

namespace kiso::platform {

TDateTime TSystemWallClock::Now() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    ::localtime_r(&seconds, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int32_t>(now.tv_usec / 1000),
            local.tm_wday + 1};
}

}  // namespace kiso::platform
