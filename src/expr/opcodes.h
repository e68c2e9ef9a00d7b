#pragma once

#include <cstdint>
#include <string_view>

namespace kiso {

// Operation codes of compiled expressions, as stored.
enum TOpCode : uint8_t {
    ocNone,
    ocTo,
    ocPlus,
    ocMinus,
    ocMul,
    ocDiv,
    ocMod,
    ocOr,
    ocAnd,
    ocXor,
    ocDimTo,
    ocFunc,
    ocEqual,
    ocBig,
    ocSmall,
    ocEBig,
    ocESmall,
    ocShiftL,
    ocShiftR,
    ocComboStr,
    ocNEqual,
};
inline constexpr uint8_t kLastOpCode = ocNEqual;

// "ocTo", "ocPlus", ...; empty for a code above ocNEqual.
std::string_view OpCodeName(uint8_t op);
// The operator as scripts write it ("+", "==", "++", "<>", ...); empty for the codes that are no
// binary operator (ocNone, ocTo, ocDimTo, ocFunc, unknown codes).
std::string_view OpCodeText(uint8_t op);

// The names compiled expressions give their temporaries.
inline constexpr std::string_view kTempPrefix = "____";
inline constexpr std::string_view kElementTempPrefix = "____d_";
inline constexpr std::string_view kResultTemp = "____arg";

inline bool IsTempName(std::string_view name) {
    return name.starts_with(kTempPrefix);
}

}  // namespace kiso
