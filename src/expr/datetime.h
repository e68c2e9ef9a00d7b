#pragma once

#include <cstdint>

#include "base/extfloat.h"

namespace kiso {

// Dates as scripts hold them: a float counting days since 1899-12-30, the time of day as the
// fraction. Calendar arithmetic is proleptic Gregorian.

struct TDateParts {
    int32_t year = 0, month = 0, day = 0;
};

struct TTimeParts {
    int32_t hour = 0, min = 0, sec = 0, msec = 0;
};

// A date-time split into whole days and milliseconds, rounded to the nearest millisecond: `date`
// counts days from 0001-01-01 (day 1); `time` is the milliseconds into that day. A negative
// date-time takes its time of day from the absolute fraction, so -1.25 is 1899-12-29 06:00.
struct TTimeStamp {
    int32_t date = 0;
    int32_t time = 0;
};

// Days from 0001-01-01 (day 1) to 1899-12-30 (day 0 of the script's count).
inline constexpr int32_t kDateDelta = 693594;

// The date of that day, or false for a day that does not exist (years 1-9999).
bool TryEncodeDate(int32_t year, int32_t month, int32_t day, Extended& date);
// The fraction of a day of that time, or false for a time that does not exist.
bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, Extended& time);

// Raises "Invalid floating point operation" for NaN or a date-time too far out for its days to
// be counted in 32 bits.
TTimeStamp DateTimeToTimeStamp(Extended date_time);
// Year, month and day; all 0 before 0001-01-01.
TDateParts DecodeDate(Extended date_time);
TTimeParts DecodeTime(Extended date_time);
// 1 = Sunday ... 7 = Saturday.
int32_t DayOfWeek(Extended date_time);

}  // namespace kiso
