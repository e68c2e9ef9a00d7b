#pragma once

#include <cstdint>
#include <string_view>

#include "expr/values.h"

namespace kiso {

class TParamCollection;

// The fifty system variables, by type number (their position in the store).
enum TSysVar : uint8_t {
    svResult,
    svLClick,
    svRClick,
    svLPush,
    svRPush,
    svMouseX,
    svMouseY,
    svTextDelay,
    svHistoryCount,
    svParamCount,
    svParamStr,
    svSender,
    svScrWidth,
    svScrHeight,
    svTickCount,
    svPCTickCount,
    svUpdateCount,
    svYear,
    svMonth,
    svDay,
    svWeek,
    svHour,
    svMin,
    svSec,
    svFonts,
    svFixedFonts,
    svFullScr,
    svCursor,
    svSelStr,
    svSelIndex,
    svPi,
    svCGDither,
    sv1Hour,
    sv1Min,
    sv1Sec,
    svKeyPush,
    svKeyClick,
    svDisplayModeCount,
    svDisplayModeIndex,
    svTitle,
    svSoundON,
    svActiveCompo,
    svKeyRepeat,
    svHistoryMaxCount,
    svTemp,
    svMidiPort,
    svMidiPorts,
    svWheelDown,
    svWheelUp,
    svIsDebug,
    kSysVarCount
};

// The name with its leading "@".
std::string_view SysVarName(uint8_t type);

// A system variable: no storage of its own, every access reads or writes engine state (through
// the store's TParamHost, or the store itself). @Result and @Temp hand every operation on to the
// value they stand for. Conversions follow the value model with three differences: a string
// written to a flag takes the text's integer value, text that does not parse leaves an integer
// or float unchanged, and a string read as a flag is true when it is not empty. Writes to a
// read-only variable are ignored.
class TParamSystem : public TCustomParam {
  public:
    TParamSystem(uint8_t sys_type, TParamCollection& store);

    uint8_t SysType() const { return sys_type_; }

    int32_t GetCount() const override;
    void SetCount(int32_t n) override;
    uint8_t GetKind() const override;
    uint8_t GetFlag() const override { return GetFlagAt(kScalar); }
    Extended GetFloat() const override { return GetFloatAt(kScalar); }
    int32_t GetInt() const override { return GetIntAt(kScalar); }
    std::string GetStr() const override { return GetStrAt(kScalar); }
    void SetFlag(uint8_t b) override { SetFlagAt(kScalar, b); }
    void SetFloat(Extended x) override { SetFloatAt(kScalar, x); }
    void SetInt(int32_t i) override { SetIntAt(kScalar, i); }
    void SetStr(std::string_view s) override { SetStrAt(kScalar, s); }
    int32_t GetIntAt(int32_t i) const override;
    void SetIntAt(int32_t i, int32_t v) override;
    Extended GetFloatAt(int32_t i) const override;
    void SetFloatAt(int32_t i, Extended x) override;
    uint8_t GetFlagAt(int32_t i) const override;
    void SetFlagAt(int32_t i, uint8_t b) override;
    std::string GetStrAt(int32_t i) const override;
    void SetStrAt(int32_t i, std::string_view s) override;
    int32_t GetDimCount() const override;
    int32_t GetDimSize(int32_t i) const override;
    void SetDims(std::span<const int32_t> sizes) override;
    void FillInt(int32_t v) override;
    void FillFloat(Extended x) override;
    void FillFlag(uint8_t b) override;
    void FillStr(std::string_view s) override;
    void CopyValues(const TCustomParam& src) override;
    void MakeScalar() override;
    int32_t IndexOfStr(std::string_view text, bool case_sensitive, bool partial) const override;
    bool Forwards() const override;
    TCustomParam* NextHop(bool& element, int32_t& index) const override;

  private:
    // An index meaning "the scalar operation": array system variables answer it specially.
    static constexpr int32_t kScalar = INT32_MIN;

    // The value @Result or @Temp stands for, if any; the flag says whether an operation on
    // element `index` goes there as an element operation (always, for a forwarded At call).
    TResolved Forwarded() const { return Resolve(*this); }

    // The value in the variable's own kind.
    int32_t ReadInt() const;
    Extended ReadFloat() const;
    uint8_t ReadFlag(int32_t index) const;
    std::string ReadStr(int32_t index) const;
    void WriteInt(int32_t v);
    void WriteFloat(Extended x);
    void WriteFlag(bool b);
    void WriteStr(std::string_view s);

    uint8_t sys_type_;
    TParamCollection& store_;
};

}  // namespace kiso
