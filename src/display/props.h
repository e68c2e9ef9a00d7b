#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiso {

// Kind codes of the components (PR_COMPOTYPE), from kinds.def.
enum TKindCode : uint8_t {
#define KISO_KIND(code, constant, label, creatable, visual) constant = code,
#include "display/kinds.def"
};

// Property identifiers, from props.def.
enum TPropId : uint8_t {
#define KISO_PROP(id, constant, type, fallback, kinds, other) constant = id,
#include "display/props.def"
};

inline constexpr int kKindCount = 28;
inline constexpr int kPropCount = 163;

enum class TPropType : uint8_t { Int, Float, Bool, Str, ReadOnly, Reserved };

struct TPropInfo {
    const char* constant;  // "PR_LEFT"
    TPropType type;
    int32_t fallback;  // creation value when the expression yields nothing; strings use ""
    uint32_t kinds;    // bit k set: kind code k implements the property
    int32_t other;     // what kinds without the property read
};

// Identifiers from kPropCount on have no entry: they answer one with an empty constant, type
// Reserved and no kinds. Callers check the range first, since reading such an identifier fails
// where reading a reserved one gives 0.
const TPropInfo& PropInfo(uint8_t id);
bool KindImplements(uint8_t kind, uint8_t id);

// Kind codes without a row (28 and up) are neither visual nor creatable and have an empty label.
bool IsVisualKind(uint8_t kind);
bool IsCreatableKind(uint8_t kind);
std::string KindLabel(uint8_t kind);  // Shift-JIS

// The identifiers a creation command applies, in the order it applies them. Identifiers whose
// writes have no effect there (PR_PLUSX/Y, the read-only and the reserved ones) are absent.
std::span<const uint8_t> ApplyOrder();

// The value of a script-visible constant: PR_ and LT_ names and the property value constants
// (IM_, HA_, OT_, FS_, MT_). The name must match exactly, case included.
bool FindScriptConstant(std::string_view name, int32_t& value);

}  // namespace kiso
