/*
 * Checks the date-time helpers against fixed days and against the std::chrono calendar, then runs
 * the script date functions through the fixture's Eval and Exec. A date-time is a day serial
 * counted from 1899-12-30, which is serial 0, and its fraction is the time of day. DecodeDate,
 * DayOfWeek and TryEncodeDate must invert each other on every known day. DecodeTime rounds to the
 * millisecond, and that rounding can carry DecodeDate into the next day, so both are checked
 * together.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "expr/datetime.h"
#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;
using DateFunctions = test::SysFuncFixture;

TEST(DateTime, KnownDays) {
    const struct {
        // week runs from 1 for Sunday to 7 for Saturday: 1899-12-30 and 2000-01-01 were Saturdays
        // and carry 7.
        int32_t serial, year, month, day, week;
    } days[] = {
        {0, 1899, 12, 30, 7},       {2, 1900, 1, 1, 2},      {60, 1900, 2, 28, 4},
        {61, 1900, 3, 1, 5},                                  // 1900 has no 29 February
        {36526, 2000, 1, 1, 7},     {36585, 2000, 2, 29, 3},  // 2000 has one
        {36586, 2000, 3, 1, 4},     {73109, 2100, 2, 28, 1}, {73110, 2100, 3, 1, 2},
        {-1, 1899, 12, 29, 6},      {-36522, 1800, 1, 1, 4}, {-693593, 1, 1, 1, 2},
        {2958465, 9999, 12, 31, 6},
    };
    // Each row must round-trip: decoding the serial gives the date, and encoding that date gives
    // the serial back.
    for (const auto& d : days) {
        const TDateParts parts = DecodeDate(d.serial);
        EXPECT_EQ(parts.year, d.year) << d.serial;
        EXPECT_EQ(parts.month, d.month) << d.serial;
        EXPECT_EQ(parts.day, d.day) << d.serial;
        EXPECT_EQ(DayOfWeek(d.serial), d.week) << d.serial;
        Extended encoded = 0;
        EXPECT_TRUE(TryEncodeDate(d.year, d.month, d.day, encoded));
        EXPECT_EQ(encoded, d.serial);
    }
    // Before 0001-01-01 there is no calendar date.
    const TDateParts before = DecodeDate(-693594);
    EXPECT_EQ(before.year + before.month + before.day, 0);
}

TEST(DateTime, AgreesWithTheStandardCalendar) {
    using namespace std::chrono;
    // The chrono epoch is placed on serial 0, so adding serial days gives the reference date.
    const sys_days epoch = 1899y / December / 30;
    // A step of 97 samples about 31,500 serials, from before 1627 up to 9999-12-31.
    for (int32_t serial = -100000; serial <= 2958465; serial += 97) {
        const year_month_day ymd{epoch + days{serial}};
        // A time of day, before or after midnight, does not move a positive date.
        const Extended date_time = serial + (serial < 0 ? -0.75L : 0.75L);
        const TDateParts parts = DecodeDate(date_time);
        ASSERT_EQ(parts.year, static_cast<int>(ymd.year())) << serial;
        ASSERT_EQ(parts.month, static_cast<int>(static_cast<unsigned>(ymd.month()))) << serial;
        ASSERT_EQ(parts.day, static_cast<int>(static_cast<unsigned>(ymd.day()))) << serial;
        // c_encoding numbers Sunday as 0, so adding 1 moves it onto the 1 to 7 scale.
        ASSERT_EQ(DayOfWeek(date_time), static_cast<int>(weekday{sys_days{ymd}}.c_encoding()) + 1)
            << serial;
    }
}

TEST(DateTime, TimesRoundToTheMillisecond) {
    const struct {
        Extended date_time;
        int32_t hour, min, sec, msec;
    } times[] = {
        {0.5L, 12, 0, 0, 0},
        {3.0L / 86400, 0, 0, 3, 0},
        {2.9999999L / 86400, 0, 0, 3, 0},  // 2999.9999 ms is 3 s, not 2
        {1.0L / 86400000 * 1.4L, 0, 0, 0, 1},
        {-1.25L, 6, 0, 0, 0},  // the time of a negative date-time is its absolute fraction
        {-0.5L, 12, 0, 0, 0},
        {36526.999999999L, 0, 0, 0, 0},  // rounds up into the next day
    };
    for (const auto& t : times) {
        const TTimeParts parts = DecodeTime(t.date_time);
        EXPECT_EQ(parts.hour, t.hour) << static_cast<double>(t.date_time);
        EXPECT_EQ(parts.min, t.min) << static_cast<double>(t.date_time);
        EXPECT_EQ(parts.sec, t.sec) << static_cast<double>(t.date_time);
        EXPECT_EQ(parts.msec, t.msec) << static_cast<double>(t.date_time);
    }
    // The same carry moves the date from 2000-01-01 to 2000-01-02.
    EXPECT_EQ(DecodeDate(36526.999999999L).day, 2);
    // -1.25 truncates to day -1, 1899-12-29, while -0.5 truncates to day 0, 1899-12-30.
    EXPECT_EQ(DecodeDate(-1.25L).day, 29);
    EXPECT_EQ(DecodeDate(-0.5L).day, 30);
}

// EncodeDate rejects days that do not exist and years outside 1 to 9999. EncodeTime rejects any
// field outside its range.
TEST_F(DateFunctions, Table) {
    const TEvalCase cases[] = {
        {"EncodeDate(2000, 1, 1)", "36526"},
        {"EncodeDate(2000, 2, 29)", "36585"},
        {"EncodeDate(1900, 2, 29)", "<error: Invalid argument to date encode>"},
        {"EncodeDate(2001, 2, 29)", "<error: Invalid argument to date encode>"},
        {"EncodeDate(2000, 4, 31)", "<error: Invalid argument to date encode>"},
        {"EncodeDate(2000, 13, 1)", "<error: Invalid argument to date encode>"},
        {"EncodeDate(0, 1, 1)", "<error: Invalid argument to date encode>"},
        {"EncodeDate(10000, 1, 1)", "<error: Invalid argument to date encode>"},
        {"EncodeTime(6, 0, 0)", "0.25"},
        {"GetSec(EncodeTime(23, 59, 59))", "59"},
        {"EncodeTime(24, 0, 0)", "<error: Invalid argument to time encode>"},
        {"EncodeTime(0, 60, 0)", "<error: Invalid argument to time encode>"},
        {"EncodeTime(0, 0, -1)", "<error: Invalid argument to time encode>"},
        {"GetYear(36526.5)", "2000"},
        {"GetMonth(36585)", "2"},
        {"GetDay(36585)", "29"},
        {"GetHour(0.0 - 1.25)", "6"},  // a bare -1.25 is 0 - 1.25 in an integer
        {"GetMin(@1Min * 59)", "59"},
        {"GetSec(@1Sec * 3)", "3"},
        {"GetWeek(36526)", "7"},
        {"GetWeekStr(36526)", "Saturday"},
        {"GetWeekJStr(36526)", "土"},
        {"GetWeekStr(36527)", "Sunday"},
        {"GetWeekJStr(36527)", "日"},
        {"GetWeekJStr(-1)", "金"},
        {"GetYear(-693594)", "0"},
        {"GetYear(1e300)", "<error: Invalid floating point operation>"},
    };
    // Eval converts results to UTF-8, so the Japanese weekday names compare as written.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(DateFunctions, DecodeWritesItsVariables) {
    for (const char* name : {"y", "m", "d"})
        Declare(name, PT_INT);
    // 0.0 - 1.25 keeps the value a float, and the date parts go into y, m and d.
    Exec("DecodeDate(0.0 - 1.25, y, m, d)");
    // Packing the three variables into one number compares them at once: 1899-12-29.
    EXPECT_EQ(Var("y").GetInt() * 10000 + Var("m").GetInt() * 100 + Var("d").GetInt(), 18991229);
    // 7.6 s is 7 s 600 ms after millisecond rounding, so the seconds variable gets 7, not 8.
    Exec("DecodeTime(@1Hour * 13 + @1Min * 5 + @1Sec * 7.6, y, m, d)");
    EXPECT_EQ(Var("y").GetInt() * 10000 + Var("m").GetInt() * 100 + Var("d").GetInt(), 130507);
}

}  // namespace
}  // namespace kiso
