/*
 * Converts between a floating day count and calendar parts in the proleptic Gregorian calendar.
 * Encoding computes day numbers directly from the year, month and day. Every decoding path first
 * goes through DateTimeToTimeStamp, which checks the range and rounds to a whole millisecond. The
 * decoders then split either its day number counted from 0001-01-01 or its milliseconds into the
 * day.
 */
#include "expr/datetime.h"

#include <cmath>

#include "expr/raise.h"

namespace kiso {
namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// These are the days in 400, 100, 4 and 1 Gregorian years, which DecodeDate uses to peel whole
// cycles off a day number.
constexpr int32_t kDays400 = 146097, kDays100 = 36524, kDays4 = 1461, kDays1 = 365;

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DaysInMonth(int64_t year, int32_t month) {
    static constexpr int32_t kDays[2][12] = {
        {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
        {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    };
    // month must already be 1-12. TryEncodeDate checks this first, and DecodeDate's remainder
    // keeps it in that range.
    return kDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

}  // namespace

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, Extended& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    for (int32_t m = 1; m < month; ++m)
        day += DaysInMonth(year, m);
    const int32_t y = year - 1;
    // Adds the days before the year to the day of the year, shifted so that 1899-12-30 is 0. For
    // 2000-01-01, y = 1999 gives 729635 + 499 - 19 + 4 + 1 = 730120, and subtracting 693594 gives
    // 36526.
    date = y * 365 + y / 4 - y / 100 + y / 400 + day - kDateDelta;
    return true;
}

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, Extended& time) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    const int64_t ms = ((hour * 60 + min) * 60 + sec) * int64_t{1000} + msec;
    // A date-time is a double where it is passed around.
    time = static_cast<double>(static_cast<Extended>(ms) / kMSecsPerDay);
    return true;
}

TTimeStamp DateTimeToTimeStamp(Extended date_time) {
    // Date-times are doubles where the calendar routines take them; the milliseconds are the
    // product rounded to the nearest (even) integer.
    constexpr Extended kMaxDays = INT32_MAX - kDateDelta;
    // The test is written as a negated less-than so that NaN, for which every comparison is false,
    // also raises. The bound keeps the day count plus kDateDelta inside int32.
    if (!(std::fabs(date_time) < kMaxDays)) Raise("Invalid floating point operation");
    const Extended ms = std::nearbyint(static_cast<Extended>(static_cast<double>(date_time)) *
                                       static_cast<Extended>(kMSecsPerDay));
    const auto whole = static_cast<int64_t>(ms);
    // Days and time of day come from the absolute value, and the sign goes back on the days alone.
    // So -1.25 gives 108000000 ms, which is 1 day and 21600000 ms (06:00), with date -1 +
    // kDateDelta.
    const int64_t magnitude = whole < 0 ? -whole : whole;
    const int64_t days = magnitude / kMSecsPerDay;
    TTimeStamp stamp;
    stamp.time = static_cast<int32_t>(magnitude % kMSecsPerDay);
    stamp.date = static_cast<int32_t>((whole < 0 ? -days : days) + kDateDelta);
    return stamp;
}

TDateParts DecodeDate(Extended date_time) {
    int64_t t = DateTimeToTimeStamp(date_time).date;
    TDateParts parts;
    // Day 0 and earlier have no calendar date, so all parts stay 0.
    if (t <= 0) return parts;
    // Shifting to a 0-based count lets each cycle division start at 0001-01-01.
    --t;
    int64_t year = 1 + t / kDays400 * 400;
    t %= kDays400;
    // Example of the overflow case: 400-12-31 leaves t = 146096, and 146096 / 36524 is 4. So n
    // drops back to 3 and 36524 days return to t, which the four-year and one-year steps then
    // place in year 400.
    int64_t n = t / kDays100;
    t %= kDays100;
    if (n == 4) {  // the last day of a 400-year cycle
        --n;
        t += kDays100;
    }
    year += n * 100;
    year += t / kDays4 * 4;
    t %= kDays4;
    n = t / kDays1;
    t %= kDays1;
    if (n == 4) {  // the last day of a leap cycle
        --n;
        t += kDays1;
    }
    year += n;
    int32_t month = 1;
    // t is now the 0-based day of the year. Whole months are subtracted until t falls inside one.
    for (int32_t days; t >= (days = DaysInMonth(year, month)); ++month)
        t -= days;
    parts.year = static_cast<int32_t>(year);
    parts.month = month;
    parts.day = static_cast<int32_t>(t) + 1;
    return parts;
}

TTimeParts DecodeTime(Extended date_time) {
    const int32_t ms = DateTimeToTimeStamp(date_time).time;
    TTimeParts parts;
    parts.hour = ms / 3600000;
    // Example: 0.75 gives 64800000 ms, which is 18:00:00.000.
    parts.min = ms / 60000 % 60;
    parts.sec = ms / 1000 % 60;
    parts.msec = ms % 1000;
    return parts;
}

int32_t DayOfWeek(Extended date_time) {
    // Day 1 (0001-01-01) was a Monday. Days before it keep the weekly rhythm.
    const int32_t date = DateTimeToTimeStamp(date_time).date;
    // The remainder is lifted into 0-6 for negative dates too. Day 1 gives 2 (Monday), and day 0
    // gives 1 (Sunday).
    return (date % 7 + 7) % 7 + 1;
}

}  // namespace kiso
