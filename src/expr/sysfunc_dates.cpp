// Date and time functions over the script's date-times (days since 1899-12-30).
#include "base/cp932.h"
#include "expr/datetime.h"
#include "expr/raise.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"

namespace kiso {
namespace {
namespace fn {

void EncodeDate(TParamCollectionItem& dest, TCallArgs& a) {
    Extended date;
    // A year, month and day that TryEncodeDate rejects stop the expression with a raise instead of
    // storing a value.
    if (!TryEncodeDate(a.Int(0), a.Int(1), a.Int(2), date))
        Raise("Invalid argument to date encode");
    dest.SetFloat(date);
}

void EncodeTime(TParamCollectionItem& dest, TCallArgs& a) {
    Extended time;
    // Milliseconds are always 0 here; only hour, minute and second come from the script.
    if (!TryEncodeTime(a.Int(0), a.Int(1), a.Int(2), 0, time))
        Raise("Invalid argument to time encode");
    dest.SetFloat(time);
}

void DecodeDate(TParamCollectionItem&, TCallArgs& a) {
    // The parts are written back through Out: a variable receives the year, month or day, while a
    // literal or absent argument gets a copy that is discarded.
    const TDateParts parts = kiso::DecodeDate(a.Float(0));
    a.Out(1).SetInt(parts.year);
    a.Out(2).SetInt(parts.month);
    a.Out(3).SetInt(parts.day);
}

void DecodeTime(TParamCollectionItem&, TCallArgs& a) {
    // As in DecodeDate, only variable arguments keep the hour, minute and second.
    const TTimeParts parts = kiso::DecodeTime(a.Float(0));
    a.Out(1).SetInt(parts.hour);
    a.Out(2).SetInt(parts.min);
    a.Out(3).SetInt(parts.sec);
}

// Each single-part getter decodes the whole date or time and keeps one field.
void GetYear(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeDate(a.Float(0)).year);
}
void GetMonth(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeDate(a.Float(0)).month);
}
void GetDay(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeDate(a.Float(0)).day);
}
void GetHour(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeTime(a.Float(0)).hour);
}
void GetMin(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeTime(a.Float(0)).min);
}
void GetSec(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::DecodeTime(a.Float(0)).sec);
}

void GetWeek(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(DayOfWeek(a.Float(0)));
}

void GetWeekStr(TParamCollectionItem& dest, TCallArgs& a) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    // The Sunday-first table implies DayOfWeek counts from 1, hence the - 1 into this 0-based
    // array.
    dest.SetStr(kNames[DayOfWeek(a.Float(0)) - 1]);
}

void GetWeekJStr(TParamCollectionItem& dest, TCallArgs& a) {
    static constexpr const char* kNames[] = {"日", "月", "火", "水", "木", "金", "土"};
    // The names are held as UTF-8 source text and converted, so the script receives CP932 bytes
    // like its other strings.
    dest.SetStr(Utf8ToCp932(kNames[DayOfWeek(a.Float(0)) - 1]));
}

}  // namespace fn
}  // namespace

void RegisterDateFunctions(TSysFuncMan& funcs) {
    RegisterFunctions(funcs, {
                                 {"EncodeDate", fn::EncodeDate},
                                 {"EncodeTime", fn::EncodeTime},
                                 {"DecodeDate", fn::DecodeDate},
                                 {"DecodeTime", fn::DecodeTime},
                                 {"GetYear", fn::GetYear},
                                 {"GetMonth", fn::GetMonth},
                                 {"GetDay", fn::GetDay},
                                 {"GetHour", fn::GetHour},
                                 {"GetMin", fn::GetMin},
                                 {"GetSec", fn::GetSec},
                                 {"GetWeek", fn::GetWeek},
                                 {"GetWeekStr", fn::GetWeekStr},
                                 {"GetWeekJStr", fn::GetWeekJStr},
                             });
}

}  // namespace kiso
