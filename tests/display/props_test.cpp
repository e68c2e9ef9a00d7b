/*
 * Checks the property table, the kind table, the apply order and the script constant lookup
 * against values written out in the test itself. A kind mask has bit k set for kind code k, and
 * each spot row's mask must match both the stored kinds field and what KindImplements answers for
 * all 256 kind bytes. Every identifier below kPropCount must carry a unique PR_ constant that
 * FindScriptConstant maps back to the same identifier, and every identifier past the count must be
 * empty. The apply order is rebuilt from ranges, compared element by element, then checked to hold
 * each applicable identifier exactly once.
 */
#include "display/props.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kiso {
namespace {

// Sets bit 1u << code for each listed code, so Kinds({2, 5}) is 0b100100, which is 36; the shift
// needs every code below 32.
constexpr uint32_t Kinds(std::initializer_list<TKindCode> codes) {
    uint32_t mask = 0;
    for (TKindCode code : codes)
        mask |= 1u << code;
    return mask;
}

// Written out here rather than taken from the kind table, so that a wrong visual flag shows.
constexpr uint32_t kControls =
    Kinds({LT_BOX,      LT_BUTTON,   LT_CABINET,   LT_CGLABEL, LT_CINEMA, LT_EDIT,  LT_FIRE,
           LT_GAUGE,    LT_IMAGES,   LT_LABEL,     LT_MAPIMG,  LT_MEMO,   LT_MENU,  LT_MES,
           LT_PARTICLE, LT_PREVMENU, LT_SCROLLBAR, LT_SLIDER,  LT_TILE,   LT_VIDEO, LT_WAVE});
// FlagsAndLabels checks that this equals every kind code below kKindCount except LT_NONE, LT_AUDIO
// and LT_MAP.
constexpr uint32_t kAll = kControls | Kinds({LT_SOUND, LT_TIMER, LT_PROPMOTION, LT_HTTP});

// Expected values for one property identifier, compared field by field with PropInfo; a kinds
// value of 0 means no kind implements the property.
struct Row {
    int id;
    std::string constant;
    TPropType type;
    int32_t fallback;
    uint32_t kinds;
    int32_t other;
};

// The rows are a sample spread over the identifier range, not the whole table.
TEST(PropTable, SpotRows) {
    using T = TPropType;
    const Row rows[] = {
        {0, "PR_NAME", T::Str, 0, kAll, 0},
        {2, "PR_SOURCE", T::Str, 0,
         Kinds({LT_BOX, LT_BUTTON, LT_CGLABEL, LT_CINEMA, LT_GAUGE, LT_HTTP, LT_IMAGES, LT_LABEL,
                LT_MAPIMG, LT_PARTICLE, LT_PREVMENU, LT_SCROLLBAR, LT_SLIDER, LT_SOUND, LT_TILE,
                LT_VIDEO}),
         0},
        {7, "PR_ZOOMX", T::Int, 256,
         Kinds({LT_BUTTON, LT_FIRE, LT_IMAGES, LT_LABEL, LT_TILE, LT_VIDEO}), 256},
        {8, "PR_COLOR", T::Int, -1, kControls, 0xFFFFFF},
        {16, "PR_FONTHEIGHT", T::Int, 16,
         Kinds({LT_BUTTON, LT_EDIT, LT_LABEL, LT_MEMO, LT_MENU, LT_MES}), 0},
        {27, "PR_PAUSED", T::Bool, 0,
         (kControls & ~Kinds({LT_CABINET})) | Kinds({LT_PROPMOTION, LT_SOUND, LT_TIMER}), 0},
        {28, "PR_VOLUME", T::Int, 1000, Kinds({LT_CINEMA, LT_SOUND, LT_VIDEO}), 0},
        {42, "PR_BRIGHTNESS", T::Int, 0, Kinds({LT_BUTTON, LT_IMAGES, LT_MAPIMG, LT_TILE}), 255},
        {44, "PR_INDEX", T::Int, 0,
         Kinds({LT_BUTTON, LT_CINEMA, LT_IMAGES, LT_MENU, LT_MES, LT_PARTICLE, LT_SOUND, LT_TILE,
                LT_VIDEO}),
         -1},
        {47, "PR_VISIBLE", T::Bool, 1, kControls, 0},
        {48, "PR_COLCOUNT", T::Int, 1, 0, 0},
        {62, "PR_BORDERSOURCEBR", T::Str, 0, Kinds({LT_MENU}), 0},
        {68, "PR_BORDERVALIGNR", T::Int, 0, Kinds({LT_MENU}), 0},
        {77, "PR_ONCLOSED", T::Str, 0, Kinds({LT_MENU}), 0},
        {79, "PR_CARETY", T::ReadOnly, 0, Kinds({LT_MES}), 0},
        {82, "PR_TEXTDELAY", T::Int, 256, Kinds({LT_MES}), 256},
        {91, "PR_ORIGHEIGHT", T::Int, 0,
         Kinds({LT_BUTTON, LT_CGLABEL, LT_FIRE, LT_IMAGES, LT_MENU, LT_TILE, LT_VIDEO}), 0},
        {93, "PR_APPEARY", T::Reserved, 0, 0, 0},
        {96, "PR_PARAM2", T::Float, 0, Kinds({LT_PARTICLE}), 0},
        {102, "PR_PARAM3", T::Float, 0, Kinds({LT_PARTICLE}), 0},
        {108, "PR_WAVELEN", T::Int, 100, Kinds({LT_WAVE}), 0},
        {109, "PR_SCROLLX", T::Int, 0, Kinds({LT_TILE}), 0},
        {110, "PR_SCROLLY", T::Int, 0, Kinds({LT_TILE, LT_MES}), 0},
        {113, "PR_ONIDLE", T::Str, 0, kControls & ~Kinds({LT_CABINET, LT_EDIT, LT_MEMO}), 0},
        {119, "PR_CLIPHEIGHT", T::Int, 0, kControls, 0},
        {125, "PR_VALUE", T::Int, 0, Kinds({LT_GAUGE, LT_SCROLLBAR, LT_SLIDER}), 0},
        {128, "PR_LARGECHANGE", T::Int, 1, Kinds({LT_SCROLLBAR}), 1},
        {131, "PR_GLYPHHEIGHT", T::Int, 1, Kinds({LT_CGLABEL}), 0},
        {132, "PR_ZOOMY", T::Int, 256,
         Kinds({LT_BUTTON, LT_FIRE, LT_IMAGES, LT_LABEL, LT_TILE, LT_VIDEO}), 256},
        {134, "PR_ANIPAUSED", T::Bool, 0, kControls | Kinds({LT_SOUND}), 0},
        {136, "PR_ONRELEASE", T::Str, 0, Kinds({LT_SCROLLBAR, LT_SLIDER}), 0},
        {138, "PR_PLAYING", T::ReadOnly, 0, kControls | Kinds({LT_SOUND}), 0},
        {139, "PR_REWINDONLOAD", T::Bool, 0, Kinds({LT_CINEMA, LT_SOUND, LT_VIDEO}), 1},
        {140, "PR_COMPOTYPE", T::ReadOnly, 0, kAll, 0},
        {146, "PR_ONKEYREPEAT", T::Str, 0, kControls, 0},
        {150, "PR_OVERLAY", T::Bool, 1, Kinds({LT_VIDEO}), 1},
        {154, "PR_FONTHOVERBORDERCOLOR", T::Int, 0, Kinds({LT_MENU}), 0},
        {160, "PR_PLUSY", T::Int, 0, kControls, 0},
        {161, "PR_CARETHEIGHT", T::ReadOnly, 0, Kinds({LT_MES}), 0},
        {162, "PR_REPEATPOS", T::Int, 0, Kinds({LT_SOUND}), 0},
    };
    for (const Row& row : rows) {
        const TPropInfo& info = PropInfo(uint8_t(row.id));
        EXPECT_EQ(info.constant, row.constant) << row.id;
        EXPECT_EQ(info.type, row.type) << row.constant;
        EXPECT_EQ(info.fallback, row.fallback) << row.constant;
        EXPECT_EQ(info.kinds, row.kinds) << row.constant;
        EXPECT_EQ(info.other, row.other) << row.constant;
        // Kind bytes of 32 and above must never implement a property, because a mask has only 32
        // bits; the kind < 32 test also keeps the shift in range.
        for (int kind = 0; kind < 256; ++kind) {
            bool expected = kind < 32 && (row.kinds >> kind & 1) != 0;
            EXPECT_EQ(KindImplements(uint8_t(kind), uint8_t(row.id)), expected)
                << row.constant << " kind " << kind;
        }
    }
}

TEST(PropTable, IdentifiersAreDenseWithUniqueConstants) {
    std::set<std::string> seen;
    for (int id = 0; id < kPropCount; ++id) {
        std::string constant = PropInfo(uint8_t(id)).constant;
        // rfind with a start of 0 only matches at position 0, so this is a prefix test.
        EXPECT_EQ(constant.rfind("PR_", 0), 0u) << id;
        // insert reports false in second when the constant was already seen, which catches
        // duplicates.
        EXPECT_TRUE(seen.insert(constant).second) << constant;
        int32_t value = -1;
        EXPECT_TRUE(FindScriptConstant(constant, value)) << constant;
        EXPECT_EQ(value, id) << constant;
        // No property may name a kind outside kAll, so LT_NONE, LT_AUDIO and LT_MAP implement
        // nothing.
        EXPECT_EQ(PropInfo(uint8_t(id)).kinds & ~kAll, 0u) << constant;
    }
    // LT_MES serves as a sample kind for identifiers past the table.
    for (int id = kPropCount; id < 256; ++id) {
        EXPECT_STREQ(PropInfo(uint8_t(id)).constant, "") << id;
        EXPECT_FALSE(KindImplements(LT_MES, uint8_t(id))) << id;
    }
}

TEST(KindTable, FlagsAndLabels) {
    for (int kind = 0; kind < 256; ++kind) {
        bool row = kind < kKindCount;
        // Visual kinds must be exactly kControls and creatable kinds exactly kAll; bytes from
        // kKindCount on are neither.
        EXPECT_EQ(IsVisualKind(uint8_t(kind)), row && (kControls >> kind & 1) != 0) << kind;
        EXPECT_EQ(IsCreatableKind(uint8_t(kind)), row && (kAll >> kind & 1) != 0) << kind;
    }
    // (1u << kKindCount) - 1 has one bit per kind code below the count; a count of 3 would give
    // 0b111.
    EXPECT_EQ(kAll, ((1u << kKindCount) - 1) & ~Kinds({LT_NONE, LT_AUDIO, LT_MAP}));

    EXPECT_EQ(KindLabel(LT_NONE), "\x82\xC8\x82\xB5");  // なし
    EXPECT_EQ(KindLabel(LT_BUTTON), "\x83\x7B\x83\x5E\x83\x93");
    EXPECT_EQ(KindLabel(LT_BOX), "\x8B\xE9\x8C\x60\x83\x54\x81\x5B\x83\x74\x83\x46\x83\x58");
    EXPECT_EQ(KindLabel(LT_HTTP), "HTTP");
    EXPECT_EQ(KindLabel(LT_CABINET), "\x83\x4C\x83\x83\x83\x72\x83\x6C\x83\x62\x83\x67");
    // kKindCount is one past the last kind, so it gets the empty label.
    EXPECT_EQ(KindLabel(kKindCount), "");
}

TEST(ApplyOrder, FollowsTheCreationOrder) {
    // The head of the order lists identifiers one by one because it is not in identifier order.
    std::vector<int> expected = {0, 1, 2, 7, 132, 100, 5, 6, 3, 4, 8, 157, 9, 10, 11, 12, 13, 14};
    // Identifiers inside the ranges below that the order leaves out; 79, 93, 138 and 140 are
    // ReadOnly or Reserved in SpotRows.
    const std::set<int> noEffect = {78, 79, 92, 93, 138, 140};
    // Adds first through last inclusive, skipping the no-effect identifiers.
    auto range = [&](int first, int last) {
        for (int id = first; id <= last; ++id) {
            if (!noEffect.contains(id)) expected.push_back(id);
        }
    };
    range(15, 24);
    range(153, 156);
    range(25, 29);
    // 162 sits between the ranges 25..29 and 30..79.
    expected.push_back(162);
    range(30, 79);
    range(80, 99);
    range(101, 131);
    range(133, 152);
    expected.push_back(158);

    // The span's bytes are copied into ints so the comparison prints readable numbers.
    std::span<const uint8_t> order = ApplyOrder();
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected);

    // Everything except PLUSX/PLUSY and the read-only and reserved identifiers is applied once.
    std::set<int> applied(order.begin(), order.end());
    // A set smaller than the order would mean an identifier is applied twice.
    EXPECT_EQ(applied.size(), order.size());
    for (int id = 0; id < kPropCount; ++id) {
        TPropType type = PropInfo(uint8_t(id)).type;
        // EXPECT_NE below demands that an identifier is applied exactly when it is not skipped.
        bool skipped = id == PR_PLUSX || id == PR_PLUSY || type == TPropType::ReadOnly ||
                       type == TPropType::Reserved;
        EXPECT_NE(applied.contains(id), skipped) << PropInfo(uint8_t(id)).constant;
    }
}

TEST(ScriptConstants, ExactNamesOnly) {
    const std::pair<const char*, int32_t> hits[] = {
        {"LT_NONE", 0},     {"LT_CABINET", 27}, {"LT_MAPIMG", 18},     {"PR_NAME", 0},
        {"PR_PARAM3", 102}, {"PR_APPEARX", 92}, {"PR_REPEATPOS", 162}, {"IM_NONE", 0},
        {"IM_RCLICK", 4},   {"HA_CENTER", 1},   {"HA_RIGHT", 2},       {"OT_HORIZONTAL", 0},
        {"OT_VERTICAL", 1}, {"FS_ITALIC", 2},   {"FS_STRIKEOUT", 8},   {"PM_NONE", 0},
        {"PM_TWISTER", 4},
    };
    for (const auto& [name, expected] : hits) {
        int32_t value = -1;
        EXPECT_TRUE(FindScriptConstant(name, value)) << name;
        EXPECT_EQ(value, expected) << name;
    }
    // Matching is exact and case sensitive: lower or mixed case, a trailing space, a bare prefix,
    // the empty string and an unknown name all fail.
    for (const char* name : {"pr_left", "PR_Left", "PR_LEFT ", "PR_", "LT_", "", "PR_PARAM4"}) {
        // Preset to 77 so the check below shows that a failed lookup leaves the output untouched.
        int32_t value = 77;
        EXPECT_FALSE(FindScriptConstant(name, value)) << name;
        EXPECT_EQ(value, 77) << name;
    }
}

}  // namespace
}  // namespace kiso
