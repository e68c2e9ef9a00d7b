// Reading and writing properties by identifier on every creatable kind, the way scripts do.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/kitems.h"
#include "display_helpers.h"
#include "expr/values.h"

namespace kiso {
namespace {

using testing::GetInt;
using testing::GetStr;
using testing::NewBox;
using testing::SetInt;
using testing::SetStr;

// Codes 0, 1 and 10 have no class; every other code up to 27 does.
std::vector<uint8_t> CreatableKinds() {
    // Starts at 2 and skips LT_MAP, the same rule the factory test checks at 582.
    std::vector<uint8_t> kinds;
    for (uint8_t kind = 2; kind <= 27; ++kind) {
        if (kind != LT_MAP) kinds.push_back(kind);
    }
    return kinds;
}

// Gives the exact message of an EKisoError so tests can compare it; other exceptions propagate,
// and "(no error)" marks a call that returned normally, as at 728.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EKisoError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Factory, KindBytesWithoutAClassYieldNothing) {
    TKisoBaseList list;
    for (int byte = 0; byte < 256; ++byte) {
        // Only the low seven bits pick the kind, so byte 0x85 makes kind 5 just as 0x05 does.
        const int kind = byte & 0x7F;
        const bool creatable = kind >= 2 && kind <= 27 && kind != LT_MAP;
        // CreateComponent gives null for a byte whose kind has no class.
        TKisoObject* object = list.CreateComponent(uint8_t(byte));
        ASSERT_EQ(object != nullptr, creatable) << byte;
        if (!object) continue;
        EXPECT_EQ(object->Kind(), kind) << byte;
        EXPECT_EQ(GetInt(*object, PR_COMPOTYPE), kind) << byte;
        // Each object is released, so the count at 590 must be back to 0.
        list.Release(*object);
    }
    EXPECT_EQ(list.GetObjectCount(), 0);
}

// Every identifier on every kind: kinds without the property read its default and ignore
// writes; kinds with it read back what was written, within the property's own rules.
TEST(PropertyDispatch, EveryIdentifierOnEveryKind) {
    for (uint8_t kind : CreatableKinds()) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // A fresh list per kind keeps objects from one kind out of the next kind's checks.
        TKisoBaseList list;
        // Bases get a size; BasesTakeControlProperties reads the same 64 × 48 back.
        list.SetSize(64, 48);
        TKisoObject& object = *list.CreateComponent(kind);
        // Only controls have a size, and that changes the unzoomed-size defaults below.
        const bool visual = object.AsControl() != nullptr;
        if (visual) {
            // Non-zero sizes make a size fallback distinguishable from the table's default.
            object.AsControl()->SetWidth(11);
            object.AsControl()->SetHeight(7);
        }
        for (int id = 0; id < kPropCount; ++id) {
            const TPropInfo& info = PropInfo(uint8_t(id));
            SCOPED_TRACE(info.constant);
            // On every kind these two read 0 and reject writes with the set error.
            if (id == PR_APPEARX || id == PR_APPEARY) {
                EXPECT_EQ(GetInt(object, id), 0);
                EXPECT_EQ(ErrorOf([&] { SetInt(object, id, 5); }), Utf8ToCp932("SetPropエラー"));
                continue;
            }
            if (id == PR_PARENT) continue;  // by name, below
            // Read before any write, so it is the kind's own default.
            const TPropValue before = GetPropertyById(object, id);
            // A kind without the property reads its default and ignores writes.
            if (!KindImplements(kind, uint8_t(id))) {
                // The unzoomed size of kinds without a source is their size.
                int32_t other = info.other;
                // For example, an 11-wide box reads 11 here instead of the table's default.
                if (id == PR_ORIGWIDTH) other = visual ? GetInt(object, PR_WIDTH) : 0;
                if (id == PR_ORIGHEIGHT) other = visual ? GetInt(object, PR_HEIGHT) : 0;
                switch (info.type) {
                    case TPropType::Str:
                        EXPECT_EQ(before.s, "");
                        SetStr(object, id, "x");
                        EXPECT_EQ(GetStr(object, id), "");
                        break;
                    case TPropType::Float: {
                        EXPECT_EQ(before.f, 0);
                        TParamFloat value;
                        value.SetFloat(3.5);
                        SetPropertyById(object, id, value);
                        EXPECT_EQ(GetPropertyById(object, id).f, 0);
                        break;
                    }
                    default:
                        EXPECT_EQ(before.i, other);
                        // Writes a value different from the default (1 if the default is 0, else
                        // 0), so an ignored write shows.
                        SetInt(object, id, other == 0 ? 1 : 0);
                        EXPECT_EQ(GetInt(object, id), other);
                        break;
                }
                continue;
            }
            switch (info.type) {
                case TPropType::Int: {
                    // 3 + id is non-zero and different for each identifier, so a write landing on
                    // another property would show.
                    const int32_t written = 3 + id;
                    SetInt(object, id, written);
                    int32_t expected = written;
                    // Font styles keep only their low four bits.
                    if (id == PR_FONTSTYLE || id == PR_FONTHOVERSTYLE) expected = written & 15;
                    // The page or item count ignores writes.
                    if (id == PR_COUNT) expected = before.i;
                    // A message window without pages has no page to go to.
                    // ... nor a sound without its item a position.
                    if (id == PR_INDEX && (kind == LT_MES || kind == LT_SOUND)) expected = before.i;
                    // Only a fire stores its unzoomed size; other kinds keep what they read
                    // before.
                    if ((id == PR_ORIGWIDTH || id == PR_ORIGHEIGHT) && kind != LT_FIRE)
                        expected = before.i;
                    // A fire's size follows its buffer and zoom alone.
                    if ((id == PR_WIDTH || id == PR_HEIGHT) && kind == LT_FIRE) expected = before.i;
                    // A menu without items shows them from the first; values read within their
                    // range.
                    if (id == PR_TOPINDEX) expected = 0;
                    // The value is clamped into [min, max] as read back from the object itself.
                    if (id == PR_VALUE)
                        expected = std::max(GetInt(object, PR_MIN),
                                            std::min(written, GetInt(object, PR_MAX)));
                    EXPECT_EQ(GetInt(object, id), expected);
                    break;
                }
                case TPropType::Bool: {
                    // Flips the flag, so a write that is ignored reads back unchanged.
                    SetInt(object, id, before.i ? 0 : 1);
                    // A cabinet is never visible; a tile always repeats its picture, and so
                    // does a button out of its clicked look; a button without a parent has no
                    // group to share allow-all-up with; a sound's animation pause is not read
                    // back.
                    const int32_t expected =
                        id == PR_VISIBLE && kind == LT_CABINET                      ? 0
                        : id == PR_REPEAT && (kind == LT_TILE || kind == LT_BUTTON) ? 1
                        : id == PR_ALLOWALLUP && kind == LT_BUTTON                  ? 0
                        : id == PR_ANIPAUSED && kind == LT_SOUND                    ? 0
                                                                 : (before.i ? 0 : 1);
                    EXPECT_EQ(GetInt(object, id), expected);
                    break;
                }
                case TPropType::Str: {
                    const std::string written = "s" + std::to_string(id);
                    SetStr(object, id, written);
                    // Border sources can be written but always read back empty.
                    const bool write_only = id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR;
                    // What an HTTP request received is only ever read.
                    const bool read_only = id == PR_TEXT && kind == LT_HTTP;
                    EXPECT_EQ(GetStr(object, id), write_only || read_only ? "" : written);
                    break;
                }
                case TPropType::Float: {
                    TParamFloat value;
                    // 0.5 plus an integer is exact in long double, so equality can be tested
                    // directly.
                    value.SetFloat(0.5L + id);
                    SetPropertyById(object, id, value);
                    EXPECT_EQ(GetPropertyById(object, id).f, 0.5L + id);
                    break;
                }
                // Read-only properties read the kind code, 1 for a gauge's playing flag, or 0, and
                // ignore the write of 99.
                case TPropType::ReadOnly:
                    // A gauge whose value was written is filling up to it.
                    EXPECT_EQ(before.i, id == PR_COMPOTYPE                     ? kind
                                        : id == PR_PLAYING && kind == LT_GAUGE ? 1
                                                                               : 0);
                    SetInt(object, id, 99);
                    EXPECT_EQ(GetInt(object, id), before.i);
                    break;
                case TPropType::Reserved:
                    // Only 92 and 93 are reserved, and they are tested separately below.
                    ADD_FAILURE() << "reserved identifier outside 92 and 93";
                    break;
            }
        }
    }
}

TEST(PropertyDispatch, IdentifiersOutsideTheTableFail) {
    TKisoBaseList list;
    TKisoObject& box = *list.CreateComponent(LT_BOX);
    TKisoObject& timer = *list.CreateComponent(LT_TIMER);
    const std::string get_error = Utf8ToCp932("GetPropエラー");
    const std::string set_error = Utf8ToCp932("SetPropエラー");
    // The cast gives the list one pointer type, so a base is tested beside a box and a timer.
    for (TKisoObject* object : {&box, &timer, static_cast<TKisoObject*>(&list.Base(0))}) {
        // 162 is the last valid identifier (checked at 728); anything above it fails on both get
        // and set.
        for (int id : {163, 200, 255}) {
            EXPECT_EQ(ErrorOf([&] { GetPropertyById(*object, id); }), get_error) << id;
            EXPECT_EQ(ErrorOf([&] { SetInt(*object, id, 1); }), set_error) << id;
        }
        // Reserved identifiers reject writes but read 0.
        for (int id : {92, 93}) {
            EXPECT_EQ(ErrorOf([&] { SetStr(*object, id, "1"); }), set_error) << id;
            EXPECT_EQ(GetInt(*object, id), 0) << id;
        }
        EXPECT_EQ(ErrorOf([&] { GetPropertyById(*object, 162); }), "(no error)");
    }
}

TEST(PropertyDispatch, FieldValuesOfANewControl) {
    TKisoBaseList list;
    TKisoObject& box = *list.CreateComponent(LT_BOX);
    // The first object made in a fresh list gets this generated name.
    EXPECT_EQ(GetStr(box, PR_NAME), "object0");
    EXPECT_EQ(GetStr(box, PR_PARENT), "");
    for (int id : {PR_LEFT, PR_TOP, PR_WIDTH, PR_HEIGHT, PR_OFFSETX, PR_OFFSETY, PR_COLOR,
                   PR_PRIORITY, PR_IGNOREMOUSE, PR_CLIPLEFT, PR_CLIPWIDTH, PR_PLUSX, PR_PLUSY,
                   PR_HANDLEKEY, PR_POSZOOMED, PR_ANIPAUSED})
        EXPECT_EQ(GetInt(box, id), 0) << PropInfo(uint8_t(id)).constant;
    // New controls start visible; every field listed above starts at 0.
    EXPECT_EQ(GetInt(box, PR_VISIBLE), 1);
    EXPECT_EQ(GetInt(box, PR_COMPOTYPE), LT_BOX);
}

TEST(PropertyDispatch, DefaultsOfKindsWithoutTheProperty) {
    TKisoBaseList list;
    TKisoObject& timer = *list.CreateComponent(LT_TIMER);
    TKisoObject& box = *list.CreateComponent(LT_BOX);
    // Values named in the property table for kinds that lack the property.
    EXPECT_EQ(GetInt(timer, PR_COLOR), 0xFFFFFF);
    EXPECT_EQ(GetInt(box, PR_ZOOMX), 256);
    EXPECT_EQ(GetInt(box, PR_ZOOMY), 256);
    EXPECT_EQ(GetInt(timer, PR_ALPHA), 255);
    EXPECT_EQ(GetInt(box, PR_BRIGHTNESS), 255);
    EXPECT_EQ(GetInt(box, PR_INDEX), -1);
    EXPECT_EQ(GetInt(box, PR_TEXTDELAY), 256);
    EXPECT_EQ(GetInt(box, PR_SMALLCHANGE), 1);
    EXPECT_EQ(GetInt(box, PR_LARGECHANGE), 1);
    EXPECT_EQ(GetInt(box, PR_REWINDONLOAD), 1);
    EXPECT_EQ(GetInt(box, PR_OVERLAY), 1);
    EXPECT_EQ(GetInt(box, PR_HOVERCOLOR), -1);
    EXPECT_EQ(GetInt(timer, PR_BORDERCOLOR), -1);
    EXPECT_EQ(GetInt(box, PR_COLCOUNT), 0);
    // A box has no source, so its unzoomed size follows its size.
    box.AsControl()->SetWidth(40);
    box.AsControl()->SetHeight(30);
    EXPECT_EQ(GetInt(box, PR_ORIGWIDTH), 40);
    EXPECT_EQ(GetInt(box, PR_ORIGHEIGHT), 30);
    // A timer has no size, so it reads 0.
    EXPECT_EQ(GetInt(timer, PR_ORIGWIDTH), 0);
}

TEST(PropertyDispatch, ValueRules) {
    TKisoBaseList list;
    TKisoObject& images = *list.CreateComponent(LT_IMAGES);
    for (int id : {PR_ZOOMX, PR_ZOOMY}) {
        // Zoom clamps zero and every negative value, down to INT32_MIN, to 1.
        for (int32_t written : {0, -1, -256, std::numeric_limits<int32_t>::min()}) {
            SetInt(images, id, written);
            EXPECT_EQ(GetInt(images, id), 1) << id << " " << written;
        }
        SetInt(images, id, 512);
        EXPECT_EQ(GetInt(images, id), 512);
    }

    TKisoObject& menu = *list.CreateComponent(LT_MENU);
    for (int id : {PR_FONTSTYLE, PR_FONTHOVERSTYLE}) {
        // Only the low four bits are kept: 0x1F gives 15, 0x12 gives 2, -1 gives 15.
        const std::pair<int32_t, int32_t> cases[] = {{0x1F, 15}, {0x12, 2}, {-1, 15}, {8, 8}};
        for (const auto& [written, read] : cases) {
            SetInt(menu, id, written);
            EXPECT_EQ(GetInt(menu, id), read) << id << " " << written;
        }
    }

    // The script value is converted by its own conversion.
    TKisoObject& box = *list.CreateComponent(LT_BOX);
    // A string is converted to int for an int property, and an int is read back as a string for a
    // string property.
    SetStr(box, PR_LEFT, "42");
    EXPECT_EQ(GetInt(box, PR_LEFT), 42);
    SetInt(box, PR_TAG, 7);
    EXPECT_EQ(GetStr(box, PR_TAG), "7");
    // Hidden first, so the write of 5 must make it visible again; it reads back as 1.
    SetInt(box, PR_VISIBLE, 0);
    SetInt(box, PR_VISIBLE, 5);
    EXPECT_EQ(GetInt(box, PR_VISIBLE), 1);
    TKisoObject& particle = *list.CreateComponent(LT_PARTICLE);
    // An integer written to a float parameter reads back as 3.0.
    SetInt(particle, PR_PARAM2, 3);
    EXPECT_EQ(GetPropertyById(particle, PR_PARAM2).f, 3.0L);
}

TEST(PropertyDispatch, ParentByName) {
    TKisoBaseList list;
    TKisoControl& p = NewBox(list, "P", nullptr);
    TKisoControl& c = NewBox(list, "C", nullptr);
    TKisoObject& timer = *list.CreateComponent(LT_TIMER);
    SetStr(timer, PR_NAME, "T");

    SetStr(c, PR_PARENT, "P");
    EXPECT_EQ(c.Parent(), &p);
    EXPECT_EQ(GetStr(c, PR_PARENT), "P");
    // Unknown names, a non-visual object, a name with the wrong case, and the control itself are
    // all ignored; the parent stays P.
    for (const char* ignored : {"nosuch", "T", "p", "C"}) {
        SetStr(c, PR_PARENT, ignored);
        EXPECT_EQ(c.Parent(), &p) << ignored;
    }
    // An empty name moves the control to base 0, and the parent then reads back as that base's
    // name.
    SetStr(c, PR_PARENT, "");
    EXPECT_EQ(c.Parent(), &list.Base(0));
    EXPECT_EQ(GetStr(c, PR_PARENT),
              "\x01"
              "BASE0");
    // The one-character name selects base 1.
    SetStr(c, PR_PARENT, "\x01");
    EXPECT_EQ(c.Parent(), &list.Base(1));
    SetStr(c, PR_PARENT,
           "\x01"
           "BASE0");
    EXPECT_EQ(c.Parent(), &list.Base(0));

    // A base never takes a parent; a non-visual kind has none.
    SetStr(list.Base(0), PR_PARENT, "P");
    EXPECT_EQ(list.Base(0).Parent(), nullptr);
    SetStr(list.Base(1), PR_PARENT, "");
    EXPECT_EQ(list.Base(1).Parent(), nullptr);
    // A non-visual kind has no parent and reads it back empty.
    SetStr(timer, PR_PARENT, "P");
    EXPECT_EQ(GetStr(timer, PR_PARENT), "");
}

TEST(PropertyDispatch, BasesTakeControlProperties) {
    TKisoBaseList list;
    list.SetSize(64, 48);
    TKisoBase& base = list.Base(1);
    SetInt(base, PR_COLOR, 0x123456);
    EXPECT_EQ(GetInt(base, PR_COLOR), 0x123456);
    SetStr(base, PR_ONLBTNUP, "page:up");
    EXPECT_EQ(GetStr(base, PR_ONLBTNUP), "page:up");
    SetInt(base, PR_HANDLEKEY, 1);
    EXPECT_EQ(GetInt(base, PR_HANDLEKEY), 1);
    SetInt(base, PR_VISIBLE, 0);
    EXPECT_EQ(GetInt(base, PR_VISIBLE), 0);
    SetStr(base, PR_TAG, "t");
    EXPECT_EQ(GetStr(base, PR_TAG), "t");
    EXPECT_EQ(GetInt(base, PR_WIDTH), 64);
    EXPECT_EQ(GetInt(base, PR_HEIGHT), 48);
    // A base reads kind 0.
    EXPECT_EQ(GetInt(base, PR_COMPOTYPE), 0);
    // Kind-specific properties read the defaults of kinds without them.
    EXPECT_EQ(GetInt(base, PR_ZOOMX), 256);
    EXPECT_EQ(GetInt(base, PR_ALPHA), 255);
    // Kind-specific writes are ignored on a base.
    SetInt(base, PR_ALPHA, 3);
    EXPECT_EQ(GetInt(base, PR_ALPHA), 255);
    // The two layer names stay.
    SetStr(base, PR_NAME, "renamed");
    EXPECT_EQ(GetStr(base, PR_NAME),
              "\x01"
              "BASE1");
    EXPECT_EQ(list.FindComponent("renamed"), nullptr);
}

TEST(PropertyDispatch, SystemNamedControlsTakeTheirParentsAnimationPause) {
    TKisoBaseList list;
    TKisoControl& parent = NewBox(list, "P", &list.Base(0));
    // A name prefixed with "\x01" reads the parent's pause; the plain "s" keeps its own.
    TKisoControl& system = NewBox(list, "\x01s", &parent);
    TKisoControl& plain = NewBox(list, "s", &parent);
    SetInt(parent, PR_ANIPAUSED, 1);
    EXPECT_EQ(GetInt(system, PR_ANIPAUSED), 1);
    EXPECT_EQ(GetInt(plain, PR_ANIPAUSED), 0);
    // The control's own write is overridden: once the parent resumes, it reads 0.
    SetInt(system, PR_ANIPAUSED, 1);
    SetInt(parent, PR_ANIPAUSED, 0);
    EXPECT_EQ(GetInt(system, PR_ANIPAUSED), 0);
}

}  // namespace
}  // namespace kiso
