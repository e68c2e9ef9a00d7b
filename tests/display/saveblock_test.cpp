// The base list's save block: written and read back byte for byte, older layouts, damage.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/kitems.h"
#include "display_helpers.h"
#include "support/le_bytes.h"

namespace kiso {
namespace {

using test::Bytes;
using testing::GetInt;
using testing::GetStr;
using testing::NewBox;
using testing::SetInt;
using testing::SetStr;

// The newest layout version; blocks are built for it and for older versions.
constexpr int32_t kNewest = 138;

// Cabinets stand for every visual kind here: they add no fields of their own to the block.
struct Control {
    // Written as a byte before a child's record; a base has none.
    uint8_t kind = LT_CABINET;
    std::string name;
    int32_t priority = 0, bump = 0;
    std::string tag;
    int32_t left = 0, top = 0, width = 0, height = 0, offset_x = 0, offset_y = 0;
    bool pos_zoomed = false;
    int32_t motion_x = 0, motion_y = 0, plus_x = 0, plus_y = 0;
    // Written from version 104 on, together with ani_paused.
    int32_t clip[4] = {0, 0, 0, 0};
    bool ani_paused = false;
    bool visible = true;
    int32_t color = 0;
    int32_t update_rect[4] = {0, 0, 1, 1};
    uint8_t ignore_mouse = 0;
    std::string cursor;
    // move, in, out, left down, left up, right down, right up, wheel down, wheel up
    std::string mouse[9];
    bool handle_key = false;
    // down, up, repeat, focus in, focus out
    std::string keys[5];
    // Written after the record as a count followed by each child's kind byte and record.
    std::vector<Control> children;
};

// HTTP requests stand for every non-visual kind here: they add no fields of their own.
struct Component {
    uint8_t kind = LT_HTTP;
    std::string name;
    int32_t priority = 0, bump = 0;
    std::string tag;
};

// A waiting or running event: component is a name that loading resolves to a handle, and claim is
// one byte up to version 113 and an int32 after.
struct Event {
    std::string handler, component;
    uint8_t id = 0;
    int32_t claim = 0;
    std::vector<std::string> arguments;
};

// The whole block: size, active base, the two bases with their trees, the non-visual components,
// the events, and the focused control's name from version 119 on.
struct List {
    int32_t width = 64, height = 48, active = 0;
    Control bases[2];
    std::vector<Component> components;
    std::vector<Event> events;
    std::string focus;
};

// The header every object shares: bump is written from version 104 on, the tag from 120.
void PutObject(Bytes& b, const std::string& name, int32_t priority, int32_t bump,
               const std::string& tag, int32_t version) {
    b.Str(name).I32(priority);
    if (version > 103) b.I32(bump);
    if (version >= 120) b.Str(tag);
}

// Writes a control in block order; motion and plus offsets come from version 130, clipping from
// 104, the second mouse handler from 102 and key handling from 118.
void PutControl(Bytes& b, const Control& c, int32_t version) {
    PutObject(b, c.name, c.priority, c.bump, c.tag, version);
    b.I32(c.left).I32(c.top).I32(c.width).I32(c.height).I32(c.offset_x).I32(c.offset_y);
    b.U8(c.pos_zoomed);
    if (version >= 130) b.I32(c.motion_x).I32(c.motion_y).I32(c.plus_x).I32(c.plus_y);
    if (version > 103) {
        for (int32_t v : c.clip)
            b.I32(v);
        b.U8(c.ani_paused);
    }
    b.U8(c.visible).I32(c.color);
    for (int32_t v : c.update_rect)
        b.I32(v);
    b.U8(c.ignore_mouse).Str(c.cursor).Str(c.mouse[0]);
    if (version > 101) b.Str(c.mouse[1]);
    for (int i = 2; i < 9; ++i)
        b.Str(c.mouse[i]);
    if (version > 117) {
        b.U8(c.handle_key);
        for (const std::string& s : c.keys)
            b.Str(s);
    }
    // Children are written recursively, each as a kind byte followed by its record.
    b.I32(static_cast<int32_t>(c.children.size()));
    for (const Control& child : c.children) {
        b.U8(child.kind);
        PutControl(b, child, version);
    }
}

// The two bases are written without kind bytes, while each component carries one.
std::string Build(const List& l, int32_t version) {
    Bytes b;
    b.I32(l.width).I32(l.height).I32(l.active);
    PutControl(b, l.bases[0], version);
    PutControl(b, l.bases[1], version);
    b.I32(static_cast<int32_t>(l.components.size()));
    for (const Component& c : l.components) {
        b.U8(c.kind);
        PutObject(b, c.name, c.priority, c.bump, c.tag, version);
    }
    b.I32(static_cast<int32_t>(l.events.size()));
    for (const Event& e : l.events) {
        b.Str(e.handler).Str(e.component).U8(e.id);
        if (version <= 113)
            b.U8(static_cast<uint8_t>(e.claim));
        else
            b.I32(e.claim);
        b.I32(static_cast<int32_t>(e.arguments.size()));
        for (const std::string& a : e.arguments)
            b.Str(a);
    }
    if (version > 118) b.Str(l.focus);
    return b.out;
}

std::string Save(const TKisoBaseList& list) {
    std::string out;
    TByteWriter writer(out);
    list.SaveToStream(writer);
    return out;
}

// Where two blocks part, or "" when they are the same.
std::string Mismatch(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "blocks of " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           " bytes differ from offset " + std::to_string(at);
}

void Load(TKisoBaseList& list, const std::string& bytes, int32_t version) {
    TByteReader reader(bytes, "save.dat");
    list.LoadFromStream(reader, version);
}

// A control with a different value in every field.
Control Distinct(const std::string& name, int32_t seed) {
    Control c;
    c.name = name;
    c.priority = seed + 1;
    c.bump = seed + 2;
    c.tag = name + "-tag";
    c.left = seed + 3;
    c.top = seed + 4;
    c.width = seed + 5;
    c.height = seed + 6;
    c.offset_x = seed + 7;
    c.offset_y = seed + 8;
    c.pos_zoomed = true;
    c.motion_x = seed + 9;
    c.motion_y = seed + 10;
    c.plus_x = seed + 11;
    c.plus_y = seed + 12;
    for (int i = 0; i < 4; ++i)
        c.clip[i] = seed + 13 + i;
    c.ani_paused = true;
    c.visible = false;
    c.color = 0x10203 + seed;
    for (int i = 0; i < 4; ++i)
        c.update_rect[i] = seed + 17 + i;
    c.ignore_mouse = 3;
    c.cursor = name + ".cur";
    for (int i = 0; i < 9; ++i)
        c.mouse[i] = name + "-mouse" + std::to_string(i);
    c.handle_key = true;
    for (int i = 0; i < 5; ++i)
        c.keys[i] = name + "-key" + std::to_string(i);
    return c;
}

// Base 1 is active, base 0 holds a two-level tree, and the events name a control, a component and
// nothing at all.
List Scenario() {
    List l;
    l.width = 320;
    l.height = 240;
    l.active = 1;
    l.bases[0] = Distinct(
        "\x01"
        "BASE0",
        100);
    l.bases[0].children = {Distinct("outer", 200)};
    l.bases[0].children[0].children = {Distinct("inner", 300), Distinct("inner2", 400)};
    l.bases[0].children[0].children[1].kind = LT_CABINET;
    l.bases[0].children[0].children[1].priority = 1000;  // sorted last either way
    l.bases[1] = Distinct(
        "\x01"
        "BASE1",
        500);
    l.bases[1].children = {Distinct("front", 600)};
    l.bases[1].children[0].kind = LT_CABINET;
    l.components = {{LT_HTTP, "tick", 5, 6, "t"}, {LT_HTTP, "bgm", -1, 0, ""}};
    // Event fields in order: handler, component name, id, claim, arguments.
    l.events = {{"page:a", "inner", PR_ONLBTNDOWN, 0, {"1", "2"}},
                {"page:b", "tick", PR_ONNOTIFY, 7, {}},
                {"page:c", "", PR_ONIDLE, 0, {"x"}}};
    l.focus = "inner";
    return l;
}

// What the newest layout holds after reading a block of an older version: the fields the
// version lacks take their initial values.
List AsRead(List l, int32_t version) {
    auto control = [&](auto& self, Control& c) -> void {
        if (version <= 103) {
            c.bump = 0;
            std::fill(std::begin(c.clip), std::end(c.clip), 0);
            c.ani_paused = false;
        }
        if (version < 120) c.tag = "";
        if (version < 130) c.motion_x = c.motion_y = c.plus_x = c.plus_y = 0;
        if (version <= 101) c.mouse[1] = "";
        if (version <= 117) {
            c.handle_key = false;
            for (std::string& s : c.keys)
                s = "";
        }
        for (Control& child : c.children)
            self(self, child);
    };
    control(control, l.bases[0]);
    control(control, l.bases[1]);
    for (Component& c : l.components) {
        if (version <= 103) c.bump = 0;
        if (version < 120) c.tag = "";
    }
    for (Event& e : l.events) {
        // A one-byte claim is expected back as 0 or 1: 0x37 becomes 1.
        if (version <= 113) e.claim = e.claim != 0 ? 1 : 0;
    }
    if (version <= 118) l.focus = "";
    return l;
}

// Each version's block must load and then save in the newest layout as the scenario with that
// version's missing fields cleared.
TEST(SaveBlock, EveryVersionReadsItsOwnLayout) {
    // The versions sit on both sides of each layout change.
    for (int32_t version : {101, 102, 103, 104, 113, 114, 117, 118, 119, 120, 129, 130, kNewest}) {
        SCOPED_TRACE(version);
        TKisoBaseList list;
        List scenario = Scenario();
        // 0x37 fits the one-byte claim of these versions; it is expected back as 1 further down.
        if (version <= 113) scenario.events[1].claim = 0x37;  // one byte then
        ASSERT_NO_THROW(Load(list, Build(scenario, version), version));
        EXPECT_EQ(Mismatch(Save(list), Build(AsRead(scenario, version), kNewest)), "");

        TKisoControl* inner = list.FindContainer("inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->Parent(), list.FindContainer("outer"));
        EXPECT_EQ(inner->GetBase(), &list.Base(0));
        // 303 is inner's seed of 300 plus 3; the clip top of 314 is clip[1] (300 + 13 + 1) and
        // plus y 312 is 300 + 12.
        EXPECT_EQ(GetInt(*inner, PR_LEFT), 303);
        EXPECT_EQ(GetStr(*inner, PR_ONMOUSEOUT), "inner-mouse2");
        EXPECT_EQ(GetStr(*inner, PR_ONMOUSEIN), version > 101 ? "inner-mouse1" : "");
        EXPECT_EQ(GetStr(*inner, PR_ONKEYUP), version > 117 ? "inner-key1" : "");
        EXPECT_EQ(GetInt(*inner, PR_CLIPTOP), version > 103 ? 314 : 0);
        EXPECT_EQ(GetInt(*inner, PR_PLUSY), version >= 130 ? 312 : 0);
        EXPECT_EQ(GetStr(*inner, PR_TAG), version >= 120 ? "inner-tag" : "");
        EXPECT_EQ(list.FindContainer("inner2")->Kind(), LT_CABINET);
        EXPECT_EQ(list.Active(), 1);
        EXPECT_EQ(list.Width(), 320);
        EXPECT_EQ(GetInt(list.Base(1), PR_COLOR), 0x10203 + 500);
        EXPECT_EQ(list.FindComponent("tick")->Kind(), LT_HTTP);
        EXPECT_EQ(list.Focused(), version > 118 ? inner : nullptr);
        ASSERT_EQ(list.Events().Count(), 3u);
        // A component name resolves to that object's handle; the empty name gives 0.
        EXPECT_EQ(list.Events().Entries().front().component, inner->Handle());
        EXPECT_EQ(list.Events().Entries().back().component, 0);
        EXPECT_EQ(std::next(list.Events().Entries().begin())->claim, version > 113 ? 7 : 1);
    }
}

// A live list: nested children, names the save leaves out, non-visual components, events
// waiting and running, a focused control.
void Populate(TKisoBaseList& list) {
    list.SetSize(64, 48);
    SetInt(list.Base(0), PR_COLOR, 0x123456);
    TKisoControl& panel = NewBox(list, "panel", &list.Base(0), 1, 2, 30, 20);
    TKisoControl& button = NewBox(list, "button", &panel, 3, 4, 5, 6);
    SetInt(button, PR_HANDLEKEY, 1);
    SetStr(button, PR_ONLBTNDOWN, "page:down");
    SetStr(button, PR_TAG, "tagged");
    SetInt(button, PR_PLUSX, -3);
    SetInt(button, PR_CLIPWIDTH, 9);
    NewBox(list, "deep", &button, 1, 1, 1, 1);
    NewBox(list, "\x01snapshot", &panel);
    NewBox(list, "\x01\x01", &button);
    TKisoControl& leaving = NewBox(list, "leaving", &panel);
    NewBox(list, "back", &list.Base(1), 7, 7, 7, 7);
    NewBox(list, "loose", nullptr);  // inside no base: not saved
    SetStr(*list.CreateComponent(LT_TIMER), PR_NAME, "clock");
    SetStr(*list.CreateComponent(LT_HTTP), PR_NAME, "\x01net");
    TKisoObject* gone = list.CreateComponent(LT_SOUND);
    SetStr(*gone, PR_NAME, "gone");

    list.ProcessInput(15);  // focus
    // The raised event's claim is set to 2; the sound's entry gets 9 and stays in the save after
    // the sound is released, with component 0.
    button.RaiseEvent(PR_ONLBTNDOWN, {"3", "4"});
    list.Events().NextWaiting()->claim = 2;
    list.Events().Add(gone->Handle(), "page:gone", {"a", "b"}, PR_ONPLAYEND);
    list.Events().NextWaiting()->claim = 9;
    list.Events().Add(list.FindComponent("clock")->Handle(), "page:tick", {"c"}, PR_ONNOTIFY);
    list.ScheduleRelease(leaving);
    list.ScheduleRelease(*gone);
}

TEST(SaveBlock, SaveLoadSaveGivesTheSameBytes) {
    TKisoBaseList list;
    Populate(list);
    ASSERT_EQ(list.Focused(), list.FindContainer("button"));
    const std::string saved = Save(list);

    TKisoBaseList loaded;
    // A different size first, to show that the size comes from the block.
    loaded.SetSize(8, 8);
    ASSERT_NO_THROW(Load(loaded, saved, kNewest));
    EXPECT_EQ(Mismatch(Save(loaded), saved), "");

    EXPECT_EQ(loaded.Width(), 64);
    EXPECT_EQ(loaded.FindComponent("\x01snapshot"), nullptr);
    EXPECT_EQ(loaded.FindComponent("\x01\x01"), nullptr);
    EXPECT_EQ(loaded.FindComponent("\x01net"), nullptr);
    EXPECT_EQ(loaded.FindComponent("leaving"), nullptr);
    EXPECT_EQ(loaded.FindComponent("loose"), nullptr);
    EXPECT_EQ(loaded.FindComponent("gone"), nullptr);
    // panel, button, deep, back and clock
    EXPECT_EQ(loaded.GetObjectCount(), 5);
    TKisoControl* button = loaded.FindContainer("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent(), loaded.FindContainer("panel"));
    EXPECT_EQ(GetStr(*button, PR_TAG), "tagged");
    EXPECT_EQ(GetInt(*button, PR_PLUSX), -3);
    EXPECT_EQ(loaded.FindContainer("back")->GetBase(), &loaded.Base(1));

    // The running entry of the released sound keeps its claim without a component.
    const std::list<TTimerData>& events = loaded.Events().Entries();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.front().component, button->Handle());
    EXPECT_EQ(events.front().claim, 2);
    EXPECT_EQ(std::next(events.begin())->component, 0);
    EXPECT_EQ(std::next(events.begin())->claim, 9);
    EXPECT_EQ(events.back().component, loaded.FindComponent("clock")->Handle());

    // The focus comes back without events.
    EXPECT_EQ(loaded.Focused(), button);
    // The restored focus requests no refocus, so the next input pass adds no events and the count
    // stays 3.
    EXPECT_FALSE(loaded.RefocusRequested());
    loaded.ProcessInput(15);
    EXPECT_EQ(loaded.Events().Count(), 3u);

    // Loading again into a list in use replaces everything.
    ASSERT_NO_THROW(Load(loaded, saved, kNewest));
    EXPECT_EQ(Mismatch(Save(loaded), saved), "");
}

void ExpectReset(const TKisoBaseList& list) {
    EXPECT_EQ(list.GetObjectCount(), 0);
    EXPECT_EQ(list.Events().Count(), 0u);
    EXPECT_EQ(list.Focused(), nullptr);
    EXPECT_TRUE(list.Base(0).Children().empty());
    EXPECT_TRUE(list.Base(1).Children().empty());
    EXPECT_EQ(list.FindComponent("panel"), nullptr);
}

// A base's event stays with that base across a save, whichever base is the active one.
TEST(SaveBlock, EventsOfABaseStayWithIt) {
    TKisoBaseList list;
    list.SetSize(32, 32);
    list.SetActiveBase(1);
    list.Events().Add(list.Base(1).Handle(), "h.ksb", {}, PR_ONMOUSEIN);
    list.Events().Add(list.Base(0).Handle(), "g.ksb", {}, PR_ONMOUSEIN);
    TKisoBaseList loaded;
    Load(loaded, Save(list), kNewest);
    ASSERT_EQ(loaded.Events().Count(), 2u);
    EXPECT_EQ(loaded.Events().Entries().front().component, loaded.Base(1).Handle());
    EXPECT_EQ(loaded.Events().Entries().back().component, loaded.Base(0).Handle());
}

// Every prefix shorter than the full block must throw EReadError and leave the list empty,
// although the list is full before each load.
TEST(SaveBlock, EveryTruncationFailsAndLeavesAnEmptyList) {
    TKisoBaseList source;
    Populate(source);
    const std::string saved = Save(source);
    TKisoBaseList list;
    for (size_t length = 0; length < saved.size(); ++length) {
        // Filled again each time because the failed load before it emptied the list.
        Populate(list);
        EXPECT_THROW(Load(list, saved.substr(0, length), kNewest), EReadError) << length;
        ExpectReset(list);
    }
    // Still usable afterwards.
    ASSERT_NO_THROW(Load(list, saved, kNewest));
    EXPECT_EQ(Mismatch(Save(list), saved), "");
}

// The low seven bits of a kind byte give the kind: a child must be a visual kind and a component a
// creatable non-visual kind, or the load fails and the list is emptied.
TEST(SaveBlock, KindBytesThatCannotStandThere) {
    struct Case {
        uint8_t child;
        uint8_t component;
        bool loads;
    };
    const Case cases[] = {
        {LT_CABINET, LT_HTTP, true},
        {0x80 | LT_CABINET, 0x80 | LT_HTTP, true},  // the high bit is not part of the kind
        {LT_NONE, LT_TIMER, false},
        {LT_AUDIO, LT_TIMER, false},
        {LT_MAP, LT_TIMER, false},
        {28, LT_TIMER, false},
        {0x7F, LT_TIMER, false},
        {LT_TIMER, LT_TIMER, false},  // non-visual kinds have no place in the tree
        {LT_HTTP, LT_TIMER, false},
        {LT_CABINET, LT_CABINET, false},  // visual kinds are saved inside their base
        {LT_CABINET, LT_MAP, false},
        {LT_CABINET, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.child) + " " + std::to_string(c.component));
        List l;
        l.bases[0].children = {Distinct("a", 0)};
        l.bases[0].children[0].kind = c.child;
        l.components = {{c.component, "n", 0, 0, ""}};
        TKisoBaseList list;
        Populate(list);
        if (c.loads) {
            ASSERT_NO_THROW(Load(list, Build(l, kNewest), kNewest));
            // The loaded kind drops the high bit.
            EXPECT_EQ(list.FindContainer("a")->Kind(), c.child & 0x7F);
            EXPECT_EQ(list.FindComponent("n")->Kind(), c.component & 0x7F);
        } else {
            EXPECT_THROW(Load(list, Build(l, kNewest), kNewest), EReadError);
            ExpectReset(list);
        }
    }
}

// Width, height and active base take the first 12 bytes, so base 0's name length follows at offset
// 12; negative or oversized sizes and lengths must be refused.
TEST(SaveBlock, CountsSizesAndLengthsAreChecked) {
    const std::string good = Build(Scenario(), kNewest);
    // Offsets in the scenario block: width at 0, the first string length (base 0's name) at 12.
    struct Patch {
        size_t at;
        int32_t value;
    };
    const Patch patches[] = {
        {0, -1}, {4, -5}, {0, 1 << 20}, {12, -1}, {12, 0x7FFFFFFF},
    };
    for (const Patch& p : patches) {
        std::string bad = good;
        std::memcpy(bad.data() + p.at, &p.value, 4);
        TKisoBaseList list;
        EXPECT_THROW(Load(list, bad, kNewest), EReadError) << p.at << " " << p.value;
        ExpectReset(list);
    }
    // A count of children far beyond the bytes left: base 0's count ends its block here.
    List l;
    Bytes base0;
    PutControl(base0, l.bases[0], kNewest);
    std::string bad = Build(l, kNewest);
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + 12 + base0.out.size() - 4, &huge, 4);
    TKisoBaseList list;
    EXPECT_THROW(Load(list, bad, kNewest), EReadError);
    ExpectReset(list);
}

// Boxes inside boxes, depth levels below base 0.
std::string NestedBlock(int depth) {
    const Control empty;
    Control base;
    base.name =
        "\x01"
        "BASE0";
    Bytes leaf;
    PutControl(leaf, empty, kNewest);  // ends with a child count of 0
    std::string parent = leaf.out;
    // The four bytes are the count 1 in little-endian order.
    parent.replace(parent.size() - 4, 4, std::string("\x01\x00\x00\x00", 4));
    Bytes head;
    head.I32(64).I32(48).I32(0);
    PutControl(head, base, kNewest);
    head.out.replace(head.out.size() - 4, 4, std::string("\x01\x00\x00\x00", 4));
    std::string block = head.out;
    // Reserves room in advance, since a depth of a million adds a million records.
    block.reserve(block.size() + (parent.size() + 1) * static_cast<size_t>(depth) + 1024);
    for (int i = 1; i < depth; ++i) {
        block.push_back(static_cast<char>(LT_CABINET));
        block += parent;
    }
    block.push_back(static_cast<char>(LT_CABINET));
    block += leaf.out;
    Bytes tail;
    base.name =
        "\x01"
        "BASE1";
    PutControl(tail, base, kNewest);
    tail.I32(0).I32(0).Str("");
    return block + tail.out;
}

// 256 levels load, count 256 objects and save back unchanged; 257 and a million levels throw
// EReadError and leave the list empty.
TEST(SaveBlock, NestingIsBounded) {
    TKisoBaseList list;
    ASSERT_NO_THROW(Load(list, NestedBlock(256), kNewest));
    EXPECT_EQ(list.GetObjectCount(), 256);
    EXPECT_EQ(Mismatch(Save(list), NestedBlock(256)), "");
    for (int depth : {257, 1000000}) {
        EXPECT_THROW(Load(list, NestedBlock(depth), kNewest), EReadError) << depth;
        ExpectReset(list);
    }
}

}  // namespace
}  // namespace kiso
