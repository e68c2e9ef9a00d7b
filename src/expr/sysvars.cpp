#include "expr/sysvars.h"

#include <numbers>

#include "expr/convert.h"
#include "expr/raise.h"
#include "expr/store.h"

namespace kiso {
namespace {

// One row per system variable. The table is indexed by TSysVar value, so its order must follow the
// enum.
struct TSysVarInfo {
    const char* name;
    uint8_t kind;  // PT_NONE: @Result and @Temp, whose kind is that of the value they stand for
    // The Set*At methods check this before any Write* call; @Result and @Temp forward before the
    // check is reached.
    bool writable;
};

// Names carry the leading "@", and the kinds decide the conversions in Get*At and Set*At.
constexpr TSysVarInfo kSysVars[kSysVarCount] = {
    {"@Result", PT_NONE, true},
    {"@LClick", PT_BOOL, true},
    {"@RClick", PT_BOOL, true},
    {"@LPush", PT_BOOL, false},
    {"@RPush", PT_BOOL, false},
    {"@MouseX", PT_INT, true},
    {"@MouseY", PT_INT, true},
    {"@TextDelay", PT_INT, true},
    {"@HistoryCount", PT_INT, false},
    {"@ParamCount", PT_INT, false},
    {"@ParamStr", PT_STR, false},
    {"@Sender", PT_STR, false},
    {"@ScrWidth", PT_INT, false},
    {"@ScrHeight", PT_INT, false},
    {"@TickCount", PT_INT, false},
    {"@PCTickCount", PT_INT, false},
    {"@UpdateCount", PT_INT, false},
    {"@Year", PT_INT, false},
    {"@Month", PT_INT, false},
    {"@Day", PT_INT, false},
    {"@Week", PT_INT, false},
    {"@Hour", PT_INT, false},
    {"@Min", PT_INT, false},
    {"@Sec", PT_INT, false},
    {"@Fonts", PT_STR, false},
    {"@FixedFonts", PT_STR, false},
    {"@FullScr", PT_BOOL, true},
    {"@Cursor", PT_STR, true},
    {"@SelStr", PT_STR, true},
    {"@SelIndex", PT_INT, true},
    {"@Pi", PT_FLOAT, false},
    {"@CGDither", PT_BOOL, true},
    {"@1Hour", PT_FLOAT, false},
    {"@1Min", PT_FLOAT, false},
    {"@1Sec", PT_FLOAT, false},
    {"@KeyPush", PT_BOOL, false},
    {"@KeyClick", PT_BOOL, false},
    {"@DisplayModeCount", PT_INT, false},
    {"@DisplayModeIndex", PT_INT, true},
    {"@Title", PT_STR, false},
    {"@SoundON", PT_BOOL, true},
    {"@ActiveCompo", PT_STR, true},
    {"@KeyRepeat", PT_BOOL, false},
    {"@HistoryMaxCount", PT_INT, true},
    {"@Temp", PT_NONE, true},
    {"@MidiPort", PT_STR, true},
    {"@MidiPorts", PT_STR, false},
    {"@WheelDown", PT_BOOL, false},
    {"@WheelUp", PT_BOOL, false},
    {"@IsDebug", PT_BOOL, false},
};

// The key arrays: 256 virtual keys, then the wheel-down and wheel-up latches.
constexpr int32_t kKeyElements = 258;

// These are the three arrays of kKeyElements elements; ReadFlag and GetCount treat them as arrays
// and every other flag as a scalar.
bool IsKeyArray(uint8_t type) {
    return type == svKeyPush || type == svKeyClick || type == svKeyRepeat;
}

}  // namespace

std::string_view SysVarName(uint8_t type) {
    // An out-of-range number gives an empty name instead of indexing past the table.
    return type < kSysVarCount ? kSysVars[type].name : "";
}

TParamSystem::TParamSystem(uint8_t sys_type, TParamCollection& store)
    : sys_type_(sys_type), store_(store) {
    // Rejecting out-of-range types here keeps every later kSysVars[sys_type_] lookup inside the
    // table.
    if (sys_type >= kSysVarCount) Raise("内部エラー");
}

bool TParamSystem::Forwards() const {
    return sys_type_ == svResult || sys_type_ == svTemp;
}

// The element and index outputs are not written. @Result hops to the host's result value. @Temp
// hops to the store variable named by the temp target, or gives nullptr when no name is set or the
// name is not found. AssignTemp only sets names of existing non-system variables.
TCustomParam* TParamSystem::NextHop(bool& /*element*/, int32_t& /*index*/) const {
    if (sys_type_ == svResult) return store_.Host().ResultValue();
    if (sys_type_ != svTemp || store_.TempTarget().empty()) return nullptr;
    TParamCollectionItem* target = store_.Find(store_.TempTarget());
    return target ? target->Value() : nullptr;
}

uint8_t TParamSystem::GetKind() const {
    // Ordinary variables take their kind from the table; a forwarding variable with nothing behind
    // it reports PT_NONE.
    if (!Forwards()) return kSysVars[sys_type_].kind;
    const TResolved r = Forwarded();
    return r.value ? r.value->GetKind() : PT_NONE;
}

int32_t TParamSystem::GetCount() const {
    switch (sys_type_) {
        case svResult:
        case svTemp: {
            const TResolved r = Forwarded();
            // An unresolved @Result or @Temp counts as one scalar.
            return r.value ? r.value->GetCount() : 1;
        }
        // @ParamStr and @MidiPorts take their element counts from the host on each call.
        case svParamStr:
            return store_.Host().ParamCount();
        case svKeyPush:
        case svKeyClick:
        case svKeyRepeat:
            // These are 256 keys plus the two wheel latches at indexes 256 and 257.
            return kKeyElements;
        case svMidiPorts:
            return store_.Host().MidiPortCount();
        default:
            return 1;
    }
}

void TParamSystem::SetCount(int32_t n) {
    // Only forwarding variables have a settable count; for the others the call does nothing.
    if (!Forwards()) return;
    // With no target the count is not stored anywhere.
    if (const TResolved r = Forwarded(); r.value) r.value->SetCount(n);
}

// ---- Reads and writes in the variable's own kind

int32_t TParamSystem::ReadInt() const {
    TParamHost& host = store_.Host();
    switch (sys_type_) {
        case svMouseX:
            return host.MouseX();
        case svMouseY:
            return host.MouseY();
        case svTextDelay:
            // @TextDelay, @SelIndex, @Cursor and @SelStr are kept in the store itself; the rest
            // come from the host.
            return store_.TextDelay();
        case svHistoryCount:
            return host.HistoryCount();
        case svParamCount:
            return host.ParamCount();
        case svScrWidth:
            return host.ScrWidth();
        case svScrHeight:
            return host.ScrHeight();
        case svTickCount:
            return host.TickCount();
        case svPCTickCount:
            return host.PCTickCount();
        case svUpdateCount:
            return host.UpdateCount();
        case svYear:
            return host.LocalTime().year;
        case svMonth:
            return host.LocalTime().month;
        case svDay:
            return host.LocalTime().day;
        case svWeek:
            return host.LocalTime().week;
        case svHour:
            return host.LocalTime().hour;
        case svMin:
            return host.LocalTime().min;
        case svSec:
            return host.LocalTime().sec;
        case svSelIndex:
            return store_.SelIndex();
        case svDisplayModeCount:
            return host.DisplayModeCount();
        case svDisplayModeIndex:
            return host.DisplayModeIndex();
        case svHistoryMaxCount:
            return host.HistoryMaxCount();
        default:
            return 0;
    }
}

Extended TParamSystem::ReadFloat() const {
    switch (sys_type_) {
        case svPi:
            // @Pi gives pi; the other three are fractions of a day: 1/24 for an hour, 1/1440 for a
            // minute and 1/86400 for a second.
            return std::numbers::pi_v<Extended>;
        case sv1Hour:
            return Extended{1} / 24;
        case sv1Min:
            return Extended{1} / 1440;
        case sv1Sec:
            return Extended{1} / 86400;
        default:
            return 0;
    }
}

// The index matters only for the three key arrays; the scalar flags ignore it.
uint8_t TParamSystem::ReadFlag(int32_t index) const {
    TParamHost& host = store_.Host();
    if (IsKeyArray(sys_type_)) {
        // The wheel latches sit after the 256 keys, so element 256 of any of the three key arrays
        // reads the same as @WheelDown.
        if (index == 256) return host.WheelDown();
        if (index == 257) return host.WheelUp();
        if (index < 0 || index > 255) return 0;  // the scalar read too
        if (sys_type_ == svKeyPush) return host.KeyPush(index);
        if (sys_type_ == svKeyClick) return host.KeyClick(index);
        return host.KeyRepeat(index);
    }
    switch (sys_type_) {
        case svLClick:
            return host.LClick();
        case svRClick:
            return host.RClick();
        case svLPush:
            return host.LPush();
        case svRPush:
            return host.RPush();
        case svFullScr:
            return host.FullScr();
        case svCGDither:
            return host.CGDither();
        case svSoundON:
            return host.SoundON();
        case svWheelDown:
            return host.WheelDown();
        case svWheelUp:
            return host.WheelUp();
        default:
            return 0;
    }
}

std::string TParamSystem::ReadStr(int32_t index) const {
    TParamHost& host = store_.Host();
    switch (sys_type_) {
        case svParamStr:
            // @ParamStr has no scalar value: a scalar read, a negative index or an index at or
            // past ParamCount gives "".
            if (index == kScalar || index < 0 || index >= host.ParamCount()) return {};
            return host.ParamStr(index);
        case svMidiPorts:
            // @MidiPorts read as a scalar gives the first port name; an empty port list gives "".
            if (index == kScalar) index = 0;
            if (index < 0 || index >= host.MidiPortCount()) return {};
            return host.MidiPortName(index);
        case svSender:
            return host.Sender();
        case svFonts:
            return host.Fonts();
        case svFixedFonts:
            return host.FixedFonts();
        case svCursor:
            return store_.CursorName();
        case svSelStr:
            return store_.SelStr();
        case svTitle:
            return host.Title();
        case svActiveCompo:
            return host.ActiveCompo();
        case svMidiPort:
            return host.MidiPort();
        default:
            return {};
    }
}

// Only the six int variables marked writable have a case here; any other type is ignored.
void TParamSystem::WriteInt(int32_t v) {
    TParamHost& host = store_.Host();
    switch (sys_type_) {
        case svMouseX:
            host.SetMouseX(v);
            break;
        case svMouseY:
            host.SetMouseY(v);
            break;
        case svTextDelay:
            store_.SetTextDelay(v);
            break;
        case svSelIndex:
            store_.SetSelIndex(v);
            break;
        case svDisplayModeIndex:
            host.SetDisplayModeIndex(v);
            break;
        case svHistoryMaxCount:
            host.SetHistoryMaxCount(v);
            break;
        default:
            break;
    }
}

void TParamSystem::WriteFloat(Extended) {
    // No writable system variable holds a float.
}

// This covers the five writable flags. The key arrays and wheel latches are read-only, so they
// have no case.
void TParamSystem::WriteFlag(bool b) {
    TParamHost& host = store_.Host();
    switch (sys_type_) {
        case svLClick:
            host.SetLClick(b);
            break;
        case svRClick:
            host.SetRClick(b);
            break;
        case svFullScr:
            host.SetFullScr(b);
            break;
        case svCGDither:
            host.SetCGDither(b);
            break;
        case svSoundON:
            host.SetSoundON(b);
            break;
        default:
            break;
    }
}

// This covers the four writable string variables; the host setters receive a std::string built
// from s.
void TParamSystem::WriteStr(std::string_view s) {
    TParamHost& host = store_.Host();
    switch (sys_type_) {
        case svCursor:
            store_.SetCursorName(s);
            break;
        case svSelStr:
            store_.SetSelStr(s);
            break;
        case svActiveCompo:
            host.SetActiveCompo(std::string(s));
            break;
        case svMidiPort:
            host.SetMidiPort(std::string(s));
            break;
        default:
            break;
    }
}

// ---- Conversions

int32_t TParamSystem::GetIntAt(int32_t i) const {
    // A forwarded call with an explicit index goes to that element of the target. A scalar call
    // goes to the resolved element when the resolution names one, and otherwise to the target's
    // scalar value. Unresolved forwarding reads 0.
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return 0;
        if (i != kScalar) return r.value->GetIntAt(i);
        return r.element ? r.value->GetIntAt(r.index) : r.value->GetInt();
    }
    // Ordinary variables read in their table kind and then convert; i reaches only the flag and
    // string readers, which are the kinds of the array variables. A string that is not a number
    // reads 0, so @ParamStr[0] holding "12" gives 12 and "abc" gives 0.
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            return ReadInt();
        case PT_FLOAT:
            return FloatToInt(ReadFloat());
        case PT_BOOL:
            return ReadFlag(i) ? 1 : 0;
        default:
            return StrToIntDef(ReadStr(i), 0);
    }
}

Extended TParamSystem::GetFloatAt(int32_t i) const {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return 0;
        if (i != kScalar) return r.value->GetFloatAt(i);
        return r.element ? r.value->GetFloatAt(r.index) : r.value->GetFloat();
    }
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            return ReadInt();
        case PT_FLOAT:
            return ReadFloat();
        case PT_BOOL:
            return ReadFlag(i) ? 1 : 0;
        default:
            return StrToFloatDef(ReadStr(i), 0);
    }
}

uint8_t TParamSystem::GetFlagAt(int32_t i) const {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return 0;
        if (i != kScalar) return r.value->GetFlagAt(i);
        return r.element ? r.value->GetFlagAt(r.index) : r.value->GetFlag();
    }
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            return ReadInt() != 0;
        case PT_FLOAT:
            return ReadFloat() != 0;
        case PT_BOOL:
            return ReadFlag(i);
        default:
            // Any non-empty string is true, even "0".
            return !ReadStr(i).empty();
    }
}

std::string TParamSystem::GetStrAt(int32_t i) const {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return {};
        if (i != kScalar) return r.value->GetStrAt(i);
        return r.element ? r.value->GetStrAt(r.index) : r.value->GetStr();
    }
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            return IntToStr(ReadInt());
        case PT_FLOAT:
            return FloatToStr(ReadFloat());
        case PT_BOOL:
            return FlagToStr(ReadFlag(i));
        default:
            return ReadStr(i);
    }
}

// This uses the same routing as GetIntAt; a forwarding write with no target is dropped.
void TParamSystem::SetIntAt(int32_t i, int32_t v) {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return;
        if (i != kScalar)
            r.value->SetIntAt(i, v);
        else if (r.element)
            r.value->SetIntAt(r.index, v);
        else
            r.value->SetInt(v);
        return;
    }
    // The check uses the table, so making a variable writable needs both its row and a case in the
    // matching Write* method.
    if (!kSysVars[sys_type_].writable) return;
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            WriteInt(v);
            break;
        case PT_FLOAT:
            WriteFloat(v);
            break;
        case PT_BOOL:
            WriteFlag(v != 0);
            break;
        default:
            // A string variable receives the number's text, so SetInt(5) on @Cursor writes "5".
            WriteStr(IntToStr(v));
            break;
    }
}

void TParamSystem::SetFloatAt(int32_t i, Extended x) {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return;
        if (i != kScalar)
            r.value->SetFloatAt(i, x);
        else if (r.element)
            r.value->SetFloatAt(r.index, x);
        else
            r.value->SetFloat(x);
        return;
    }
    if (!kSysVars[sys_type_].writable) return;
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            WriteInt(FloatToInt(x));
            break;
        case PT_FLOAT:
            WriteFloat(x);
            break;
        case PT_BOOL:
            WriteFlag(x != 0);
            break;
        default:
            WriteStr(FloatToStr(x));
            break;
    }
}

void TParamSystem::SetFlagAt(int32_t i, uint8_t b) {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return;
        if (i != kScalar)
            r.value->SetFlagAt(i, b);
        else if (r.element)
            r.value->SetFlagAt(r.index, b);
        else
            r.value->SetFlag(b);
        return;
    }
    if (!kSysVars[sys_type_].writable) return;
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            WriteInt(b ? 1 : 0);
            break;
        case PT_FLOAT:
            WriteFloat(b ? 1 : 0);
            break;
        case PT_BOOL:
            WriteFlag(b != 0);
            break;
        default:
            WriteStr(FlagToStr(b));
            break;
    }
}

void TParamSystem::SetStrAt(int32_t i, std::string_view s) {
    if (Forwards()) {
        const TResolved r = Forwarded();
        if (!r.value) return;
        if (i != kScalar)
            r.value->SetStrAt(i, s);
        else if (r.element)
            r.value->SetStrAt(r.index, s);
        else
            r.value->SetStr(s);
        return;
    }
    if (!kSysVars[sys_type_].writable) return;
    switch (kSysVars[sys_type_].kind) {
        case PT_INT:
            // Text that does not parse leaves the variable unchanged, so SetStr("abc") on @MouseX
            // keeps the mouse position.
            if (int32_t v; TryStrToInt(s, v)) WriteInt(v);
            break;
        case PT_FLOAT:
            if (Extended x; TryStrToFloat(s, x)) WriteFloat(x);
            break;
        case PT_BOOL:
            // A flag takes the text's integer value, so "2" sets true and "abc" or "" sets false.
            WriteFlag(StrToIntDef(s, 0) != 0);
            break;
        default:
            WriteStr(s);
            break;
    }
}

// ---- Shape operations: forwarded by @Result and @Temp, the base behaviour for the others

int32_t TParamSystem::GetDimCount() const {
    // Dimension queries use the base behaviour for ordinary variables; a forwarding variable with
    // no target also reports the base values.
    if (!Forwards()) return TCustomParam::GetDimCount();
    const TResolved r = Forwarded();
    return r.value ? r.value->GetDimCount() : TCustomParam::GetDimCount();
}

int32_t TParamSystem::GetDimSize(int32_t i) const {
    if (!Forwards()) return TCustomParam::GetDimSize(i);
    const TResolved r = Forwarded();
    return r.value ? r.value->GetDimSize(i) : TCustomParam::GetDimSize(i);
}

void TParamSystem::SetDims(std::span<const int32_t> sizes) {
    if (!Forwards()) return TCustomParam::SetDims(sizes);
    // For a forwarding variable without a target, SetDims is dropped rather than reaching the
    // base.
    if (const TResolved r = Forwarded(); r.value) r.value->SetDims(sizes);
}

// Fills pass only to a forwarding variable's target; on any other system variable they do nothing.
void TParamSystem::FillInt(int32_t v) {
    if (const TResolved r = Forwarded(); Forwards() && r.value) r.value->FillInt(v);
}

void TParamSystem::FillFloat(Extended x) {
    if (const TResolved r = Forwarded(); Forwards() && r.value) r.value->FillFloat(x);
}

void TParamSystem::FillFlag(uint8_t b) {
    if (const TResolved r = Forwarded(); Forwards() && r.value) r.value->FillFlag(b);
}

void TParamSystem::FillStr(std::string_view s) {
    if (const TResolved r = Forwarded(); Forwards() && r.value) r.value->FillStr(s);
}

void TParamSystem::CopyValues(const TCustomParam& src) {
    if (!Forwards()) return TCustomParam::CopyValues(src);
    // CopyValues into a forwarding variable lands in its target; with no target the copy is
    // dropped.
    if (const TResolved r = Forwarded(); r.value) r.value->CopyValues(src);
}

// MakeScalar likewise does nothing unless it is forwarded to a target.
void TParamSystem::MakeScalar() {
    if (const TResolved r = Forwarded(); Forwards() && r.value) r.value->MakeScalar();
}

int32_t TParamSystem::IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const {
    if (!Forwards()) return TCustomParam::IndexOfStr(text, case_sensitive, partial);
    const TResolved r = Forwarded();
    // The result is -1 when @Result or @Temp has nothing to search.
    return r.value ? r.value->IndexOfStr(text, case_sensitive, partial) : -1;
}

}  // namespace kiso
