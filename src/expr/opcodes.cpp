/*
 * Maps opcode numbers to their enumerator names and to the infix symbols that listings print, by
 * indexing directly into two parallel tables. Numbers above kLastOpCode give an empty view. The
 * opcodes with no infix form (ocNone, ocTo, ocDimTo, ocFunc) have an empty symbol.
 */
#include "expr/opcodes.h"

namespace kiso {

std::string_view OpCodeName(uint8_t op) {
    static constexpr std::string_view kNames[] = {
        "ocNone",  "ocTo",   "ocPlus",   "ocMinus",  "ocMul",    "ocDiv",      "ocMod",
        "ocOr",    "ocAnd",  "ocXor",    "ocDimTo",  "ocFunc",   "ocEqual",    "ocBig",
        "ocSmall", "ocEBig", "ocESmall", "ocShiftL", "ocShiftR", "ocComboStr", "ocNEqual",
    };
    return op <= kLastOpCode ? kNames[op] : std::string_view();
}

std::string_view OpCodeText(uint8_t op) {
    static constexpr std::string_view kTexts[] = {
        "", "",   "+", "-", "*",  "/",  "%",  "|",  "&",  "^",  "",
        "", "==", ">", "<", ">=", "<=", "<<", ">>", "++", "<>",
    };
    return op <= kLastOpCode ? kTexts[op] : std::string_view();
}

}  // namespace kiso
