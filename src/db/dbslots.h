#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/extfloat.h"
#include "db/dbs.h"

namespace kiso {

// One field's bytes in a record, read and written in every value kind with the conversions
// between the field's type and that kind. The slot is field.Size bytes long; a string slot always
// holds a zero byte.

inline int32_t LoadInt32(const uint8_t* slot) {
    int32_t value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

// The text of a string slot, up to its zero byte.
inline std::string_view SlotText(const uint8_t* slot) {
    return reinterpret_cast<const char*>(slot);
}

// The nearest integer, ties to even; taken modulo 2^32 beyond the integer range, 0 for NaN.
int32_t RoundToInt(Extended value);

int32_t SlotInt(const TDBField& field, const uint8_t* slot);
Extended SlotFloat(const TDBField& field, const uint8_t* slot);
bool SlotBool(const TDBField& field, const uint8_t* slot);
std::string SlotStr(const TDBField& field, const uint8_t* slot);

void StoreInt(const TDBField& field, uint8_t* slot, int32_t value);
void StoreFloat(const TDBField& field, uint8_t* slot, Extended value);
void StoreBool(const TDBField& field, uint8_t* slot, bool value);
// Text is cut to the declared length, never inside a double-byte character; the rest of the slot
// is zeros.
void StoreStr(const TDBField& field, uint8_t* slot, std::string_view value);

}  // namespace kiso
