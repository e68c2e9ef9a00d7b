/*
 * Builds the property and kind tables at compile time from props.def and kinds.def through
 * X-macros, checks that each row sits at the index of its number, and answers lookups by indexing
 * into them. It also fixes the order in which a creation command applies properties and holds the
 * names that scripts may use as constants. The kind masks and KK must be defined before props.def
 * is included, and KK is undefined once kProps is built.
 */
#include "display/props.h"

#include <array>
#include <iterator>

#include "base/cp932.h"

namespace kiso {
namespace {

// The masks the kinds column of props.def is written with.
constexpr uint32_t CONTROLS =
#define KISO_KIND(code, constant, label, creatable, visual) ((visual) ? 1u << (code) : 0u) |
#include "display/kinds.def"
    0u;
// Bit k is set for each creatable kind code k, as CONTROLS above does for the visual kinds.
constexpr uint32_t ALL =
#define KISO_KIND(code, constant, label, creatable, visual) ((creatable) ? 1u << (code) : 0u) |
#include "display/kinds.def"
    0u;
constexpr uint32_t NONE = 0;
// KK(NAME) is the single bit of kind LT_NAME, for rows that only named kinds implement.
#define KK(kind) (1u << LT_##kind)

constexpr TPropInfo kProps[] = {
#define KISO_PROP(id, constant, type, fallback, kinds, other) \
    {#constant, TPropType::type, fallback, kinds, other},
#include "display/props.def"
};

#undef KK

constexpr TPropInfo kNoProp = {"", TPropType::Reserved, 0, 0, 0};

// Used only to check, at compile time, that props.def lists identifiers 0, 1, 2 and so on, without
// gaps or reordering.
constexpr uint8_t kPropIds[] = {
#define KISO_PROP(id, ...) id,
#include "display/props.def"
};

struct TKindRow {
    std::string_view labelUtf8;
    bool creatable;
    bool visual;
};

constexpr TKindRow kKinds[] = {
#define KISO_KIND(code, constant, label, creatable, visual) {label, creatable, visual},
#include "display/kinds.def"
};

constexpr uint8_t kKindCodes[] = {
#define KISO_KIND(code, ...) code,
#include "display/kinds.def"
};

// Rows are found by position, so each row must sit at the position of its number.
template <size_t N>
constexpr bool Dense(const uint8_t (&numbers)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (numbers[i] != i) return false;
    }
    return true;
}

// A missing, extra or misplaced row fails the build rather than making PropInfo read the wrong
// entry.
static_assert(std::size(kProps) == kPropCount && Dense(kPropIds));
static_assert(std::size(kKinds) == kKindCount && Dense(kKindCodes));
// KindImplements shifts a 32-bit mask by the kind code, so a code of 32 or more could have no bit.
static_assert(kKindCount <= 32, "kind masks are 32 bits wide");

struct TApplyOrder {
    std::array<uint8_t, kPropCount> ids{};
    size_t count = 0;

    constexpr void Add(uint8_t id) { ids[count++] = id; }
    // Read-only and reserved identifiers inside a range are passed over: writing them on
    // creation has no effect.
    constexpr void AddRange(uint8_t first, uint8_t last) {
        // Ranges are inclusive and run in identifier order, so each writable identifier from first
        // to last is added in ascending order.
        for (int id = first; id <= last; ++id) {
            TPropType type = kProps[id].type;
            if (type != TPropType::ReadOnly && type != TPropType::Reserved) Add(uint8_t(id));
        }
    }
};

// Source and zoom come before the size, and the size before the position, so that a position is
// applied to the final picture. PR_PLUSX and PR_PLUSY are never applied on creation.
constexpr TApplyOrder kApplyOrder = [] {
    TApplyOrder order;
    for (uint8_t id : {PR_NAME, PR_PARENT, PR_SOURCE, PR_ZOOMX, PR_ZOOMY, PR_POSZOOMED, PR_WIDTH,
                       PR_HEIGHT, PR_LEFT, PR_TOP, PR_COLOR, PR_BARSIZE, PR_BORDERWIDTH,
                       PR_BORDERCOLOR, PR_ALPHA, PR_PRIORITY, PR_OFFSETX, PR_OFFSETY}) {
        order.Add(id);
    }
    order.AddRange(PR_FONTNAME, PR_HOVERCOLOR);
    order.AddRange(PR_FONTHOVERBORDER, PR_FONTHOVERSHADOWCOLOR);
    order.AddRange(PR_ANTIALIAS, PR_REPEAT);
    order.Add(PR_REPEATPOS);
    order.AddRange(PR_BALANCE, PR_CARETY);
    order.AddRange(PR_IGNOREMOUSE, PR_CURSOR);
    order.AddRange(PR_ONPLAYSTART, PR_GLYPHHEIGHT);
    order.AddRange(PR_CLICKEDSOURCE, PR_CAPTURELINK);
    order.Add(PR_MUTEONLOAD);
    return order;
}();

struct TScriptConstant {
    std::string_view name;
    int32_t value;
};

constexpr TScriptConstant kScriptConstants[] = {
#define KISO_KIND(code, constant, ...) {#constant, code},
#include "display/kinds.def"
#define KISO_PROP(id, constant, ...) {#constant, id},
#include "display/props.def"
    // PR_IGNOREMOUSE
    {"IM_NONE", 0},
    {"IM_ALL", 1},
    {"IM_CLICK", 2},
    {"IM_LCLICK", 3},
    {"IM_RCLICK", 4},
    // PR_HALIGN
    {"HA_LEFT", 0},
    {"HA_CENTER", 1},
    {"HA_RIGHT", 2},
    // PR_ORIENTATION
    {"OT_HORIZONTAL", 0},
    {"OT_VERTICAL", 1},
    // PR_FONTSTYLE, PR_FONTHOVERSTYLE
    {"FS_BOLD", 1},
    {"FS_ITALIC", 2},
    {"FS_UNDERLINE", 4},
    {"FS_STRIKEOUT", 8},
    // PR_PARTMOTION
    {"PM_NONE", 0},
    {"PM_SNOW", 1},
    {"PM_STAR", 2},
    {"PM_FLUFF", 3},
    {"PM_TWISTER", 4},
    // The property motion command's curve
    {"MT_NORMAL", 0},
    {"MT_INC", 1},
    {"MT_DEC", 2},
};

}  // namespace

const TPropInfo& PropInfo(uint8_t id) {
    return id < kPropCount ? kProps[id] : kNoProp;
}

bool KindImplements(uint8_t kind, uint8_t id) {
    // This reads as (kinds >> kind) & 1: with a kinds mask of 0b101, kind codes 0 and 2 implement
    // the property, and kind 1 reads the row's other value.
    return kind < kKindCount && (PropInfo(id).kinds >> kind & 1) != 0;
}

bool IsVisualKind(uint8_t kind) {
    return kind < kKindCount && kKinds[kind].visual;
}

bool IsCreatableKind(uint8_t kind) {
    return kind < kKindCount && kKinds[kind].creatable;
}

std::string KindLabel(uint8_t kind) {
    // Converted once, on the first call, and kept for the rest of the program.
    static const std::array<std::string, kKindCount> labels = [] {
        std::array<std::string, kKindCount> sjis;
        for (int code = 0; code < kKindCount; ++code)
            sjis[code] = Utf8ToCp932(kKinds[code].labelUtf8);
        return sjis;
    }();
    return kind < kKindCount ? labels[kind] : std::string();
}

std::span<const uint8_t> ApplyOrder() {
    // Only the first count entries were filled; the zeroed rest of the array is not handed out.
    return std::span<const uint8_t>(kApplyOrder.ids.data(), kApplyOrder.count);
}

bool FindScriptConstant(std::string_view name, int32_t& value) {
    // Linear scan in table order: kind constants first, then property names, then value constants;
    // the first exact match wins.
    for (const TScriptConstant& constant : kScriptConstants) {
        if (constant.name == name) {
            value = constant.value;
            return true;
        }
    }
    return false;
}

}  // namespace kiso
