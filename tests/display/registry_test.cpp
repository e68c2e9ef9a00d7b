// Names, lookup and the order of children.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/baselist.h"
#include "display/kitems.h"
#include "display_helpers.h"

namespace kiso {
namespace {

using testing::GetStr;
using testing::NewBox;
using testing::SetInt;
using testing::SetStr;

// Built by concatenation because "\x01BASE0" would be read as one longer hex escape, B and A being
// hex digits.
const std::string kBase0 = std::string("\x01") + "BASE0";
const std::string kBase1 = std::string("\x01") + "BASE1";

// Automatic names are object followed by the smallest free number: releasing object0 frees 0 for
// the sound, and the next box gets 2 since 1 is still held.
TEST(Naming, AutomaticNamesTakeTheSmallestFreeNumber) {
    TKisoBaseList list;
    TKisoObject* a = list.CreateComponent(LT_BOX);
    TKisoObject* b = list.CreateComponent(LT_TIMER);
    EXPECT_EQ(a->Name(), "object0");
    EXPECT_EQ(b->Name(), "object1");
    list.Release(*a);
    EXPECT_EQ(list.CreateComponent(LT_SOUND)->Name(), "object0");
    EXPECT_EQ(list.CreateComponent(LT_BOX)->Name(), "object2");

    // A scheduled release gives the name up at once.
    list.ScheduleRelease(*b);
    // The object still exists until the release runs, but with an empty name neither lookup nor
    // automatic naming sees it, so object1 is free again.
    EXPECT_EQ(b->Name(), "");
    EXPECT_EQ(list.CreateComponent(LT_BOX)->Name(), "object1");
    // A name taken by a script counts as taken.
    SetStr(*list.FindComponent("object2"), PR_NAME, "object3");
    EXPECT_EQ(list.CreateComponent(LT_BOX)->Name(), "object2");
    EXPECT_EQ(list.CreateComponent(LT_BOX)->Name(), "object4");
}

// Giving a box a name another component holds keeps the name for the newcomer and renames the
// holder with a numeric suffix: the first "a" becomes a_2, then the second becomes a_3 because a_2
// is taken.
TEST(Naming, AVisualNewcomerRenamesTheHolder) {
    TKisoBaseList list;
    auto named = [&](const std::string& name) {
        TKisoObject* object = list.CreateComponent(LT_BOX);
        SetStr(*object, PR_NAME, name);
        return object;
    };
    TKisoObject* first = named("a");
    TKisoObject* second = named("a");
    EXPECT_EQ(first->Name(), "a_2");
    EXPECT_EQ(second->Name(), "a");
    TKisoObject* third = named("a");
    EXPECT_EQ(second->Name(), "a_3");
    EXPECT_EQ(third->Name(), "a");

    // A holder whose name already ends in a number has the number raised instead: a_7 becomes a_8.
    TKisoObject* seven = named("a_7");
    named("a_7");
    EXPECT_EQ(seven->Name(), "a_8");
    named("a_9");
    // Same object as seven, which now holds a_8; taking a_8 again raises it to a_9, taken, so
    // a_10.
    TKisoObject* eight = seven;
    named("a_8");
    EXPECT_EQ(eight->Name(), "a_10");  // a_9 is taken

    // The holder may be non-visual; it is renamed all the same.
    TKisoObject* timer = list.CreateComponent(LT_TIMER);
    SetStr(*timer, PR_NAME, "t");
    named("t");
    EXPECT_EQ(timer->Name(), "t_2");
    // Only renamed: a visual newcomer never schedules the holder's release.
    EXPECT_FALSE(list.IsReleasePending(*timer));

    // Assigning the current name changes nothing.
    SetStr(*third, PR_NAME, "a");
    EXPECT_EQ(third->Name(), "a");
    EXPECT_EQ(list.FindComponent("a_4"), nullptr);
}

// The suffix counts only when the bytes after the last underscore are at most nine decimal digits
// with a value above 1; otherwise _2 is appended. A nine-digit number is raised by one, ten digits
// are not a number.
TEST(Naming, OnlyADecimalNumberAboveOneAfterTheLastUnderscoreCounts) {
    const std::pair<std::string, std::string> cases[] = {
        {"x_1", "x_1_2"},
        {"x_0", "x_0_2"},
        {"x_", "x__2"},
        {"x_3a", "x_3a_2"},
        {"x_2_5", "x_2_6"},
        {"_5", "_5_2"},  // the first character is not looked at
        {"x_123456789", "x_123456790"},
        {"x_1234567890", "x_1234567890_2"},  // too long to be a number
        {"x_2147483648", "x_2147483648_2"},
        // The second byte of a double-byte character is not an underscore: ダ is 83 5F.
        {"\x83\x5F"
         "5",
         "\x83\x5F"
         "5_2"},
        {"\x83\x5F_4", "\x83\x5F_5"},
    };
    // A fresh list for each case: a box takes the name, then a label, which is visual, takes the
    // same name and so renames the box.
    for (const auto& [held, renamed] : cases) {
        TKisoBaseList list;
        TKisoObject* holder = list.CreateComponent(LT_BOX);
        SetStr(*holder, PR_NAME, held);
        SetStr(*list.CreateComponent(LT_LABEL), PR_NAME, held);
        EXPECT_EQ(holder->Name(), renamed) << held;
    }
}

// When a non-visual component takes a held name, the holder loses the name and is scheduled for
// release, and the newcomer is found under it.
TEST(Naming, ANonVisualNewcomerReleasesTheHolder) {
    TKisoBaseList list;
    TKisoObject* old_timer = list.CreateComponent(LT_TIMER);
    TKisoObject* box = list.CreateComponent(LT_BOX);
    SetStr(*old_timer, PR_NAME, "t");
    SetStr(*box, PR_NAME, "b");
    // Handles are kept because the objects are freed by the update further down and the pointers
    // then dangle.
    const int32_t old_handle = old_timer->Handle();
    const int32_t box_handle = box->Handle();

    TKisoObject* new_timer = list.CreateComponent(LT_TIMER);
    SetStr(*new_timer, PR_NAME, "t");
    EXPECT_TRUE(list.IsReleasePending(*old_timer));
    EXPECT_EQ(old_timer->Name(), "");
    EXPECT_EQ(list.FindComponent("t"), new_timer);

    // A visual holder goes the same way.
    TKisoObject* sound = list.CreateComponent(LT_SOUND);
    SetStr(*sound, PR_NAME, "b");
    EXPECT_TRUE(list.IsReleasePending(*box));
    EXPECT_EQ(list.FindComponent("b"), sound);

    // Not saved while pending, released at the end of the update.
    std::string saved;
    TByteWriter writer(saved);
    list.SaveToStream(writer);
    TKisoBaseList reloaded;
    TByteReader reader(saved, "save");
    reloaded.LoadFromStream(reader, 138);
    EXPECT_EQ(reloaded.GetObjectCount(), 2);

    // The update carries out the pending releases, after which their handles no longer resolve.
    list.Update();
    EXPECT_EQ(list.Resolve(old_handle), nullptr);
    EXPECT_EQ(list.Resolve(box_handle), nullptr);
    EXPECT_EQ(list.GetObjectCount(), 2);
    EXPECT_EQ(new_timer->Name(), "t");
}

// FindComponent reads "", BASE0 and "\x01" relative to the active base: the first two give the
// active base, the other two the other base. FindContainer does the same for "" and "\x01" but
// maps BASE0 and BASE1 to base 0 and base 1 whichever is active.
TEST(Lookup, BaseNamesAndTheActiveBase) {
    TKisoBaseList list;
    TKisoBase& b0 = list.Base(0);
    TKisoBase& b1 = list.Base(1);
    for (int active : {0, 1}) {
        list.SetActiveBase(active);
        TKisoBase& front = list.Base(active);
        // active ^ 1 swaps 0 and 1.
        TKisoBase& back = list.Base(active ^ 1);
        SCOPED_TRACE(active);
        EXPECT_EQ(list.FindComponent(""), &front);
        EXPECT_EQ(list.FindComponent(kBase0), &front);
        EXPECT_EQ(list.FindComponent("\x01"), &back);
        EXPECT_EQ(list.FindComponent(kBase1), &back);
        EXPECT_EQ(list.FindContainer(""), &front);
        EXPECT_EQ(list.FindContainer("\x01"), &back);
        EXPECT_EQ(list.FindContainer(kBase0), &b0);
        EXPECT_EQ(list.FindContainer(kBase1), &b1);
        EXPECT_EQ(list.FindComponent("\x01"
                                     "BASE2"),
                  nullptr);
        EXPECT_EQ(list.FindContainer("\x01\x01"), nullptr);
    }
}

// AssignName stores a name without renaming the holder, so duplicates can exist; FindComponent
// then gives the first created of any kind, the timer, and FindContainer the first created
// control, the box. Names must match exactly: no case folding, no prefixes.
TEST(Lookup, FirstInCreationOrderCaseSensitive) {
    TKisoBaseList list;
    TKisoObject* timer = list.CreateComponent(LT_TIMER);
    TKisoObject* box = list.CreateComponent(LT_BOX);
    TKisoObject* later = list.CreateComponent(LT_BOX);
    // Only loading stores one name twice.
    list.AssignName(*timer, "dup");
    list.AssignName(*later, "dup");
    list.AssignName(*box, "dup");
    EXPECT_EQ(list.FindComponent("dup"), timer);
    EXPECT_EQ(list.FindContainer("dup"), box);
    EXPECT_EQ(list.FindComponent("DUP"), nullptr);
    EXPECT_EQ(list.FindContainer("Dup"), nullptr);
    EXPECT_EQ(list.FindComponent("du"), nullptr);

    // With box gone, the next control by creation order carries the name.
    list.Release(*box);
    EXPECT_EQ(list.FindContainer("dup"), later);
    list.Release(*later);
    EXPECT_EQ(list.FindContainer("dup"), nullptr);
    EXPECT_EQ(list.FindComponent("dup"), timer);
}

// Names of a control's children in the order Children keeps them.
std::vector<std::string> ChildNames(const TKisoControl& parent) {
    std::vector<std::string> names;
    for (const TKisoControl* child : parent.Children())
        names.push_back(child->Name());
    return names;
}

// The expected order puts names of one 0x01 byte and more first, then the rest by ascending
// priority, then by name bytes compared unsigned, so Z (0x5A) precedes a (0x61) and the 0x82 lead
// byte comes after both; the two-byte 0x01 0x01 name sorts last despite its priority of -100.
TEST(ChildOrder, SystemNamesThenPriorityThenNameBytes) {
    TKisoBaseList list;
    TKisoControl& parent = NewBox(list, "P", &list.Base(0));
    const std::pair<std::string, int32_t> children[] = {
        {"b", 0},        {"a", 0},       {std::string("\x01\x01", 2), -100},
        {"c", -1},       {"\x01z", 100}, {"\x01y", -5},
        {"\x82\xA0", 0},  // あ: a lead byte above every ASCII byte
        {"Z", 0},
    };
    for (const auto& [name, priority] : children) {
        TKisoControl& child = NewBox(list, name, &parent);
        SetInt(child, PR_PRIORITY, priority);
    }
    const std::vector<std::string> expected = {
        "\x01y", "\x01z", "c", "Z", "a", "b", "\x82\xA0", std::string("\x01\x01", 2)};
    EXPECT_EQ(ChildNames(parent), expected);

    // The bump adds to the priority until the priority is set again.
    TKisoControl& a = *list.FindContainer("a");
    // A bump of 5 moves a past b and the double-byte name, still ahead of the last name; a bump of
    // -2 puts it below c at -1, at index 2.
    a.SetPriorityBump(5);
    EXPECT_EQ(ChildNames(parent),
              (std::vector<std::string>{"\x01y", "\x01z", "c", "Z", "b", "\x82\xA0", "a",
                                        std::string("\x01\x01", 2)}));
    a.SetPriorityBump(-2);
    EXPECT_EQ(ChildNames(parent)[2], "a");
    // Setting the priority clears the bump, so a returns to its place at priority 0.
    SetInt(a, PR_PRIORITY, 1);
    EXPECT_EQ(a.PriorityBump(), 0);
    SetInt(a, PR_PRIORITY, 0);
    EXPECT_EQ(ChildNames(parent), expected);

    // A priority far below everything still stays above the system names.
    SetInt(a, PR_PRIORITY, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ChildNames(parent)[2], "a");
    // Overflowing the sum does not wrap round.
    SetInt(a, PR_PRIORITY, std::numeric_limits<int32_t>::max());
    a.SetPriorityBump(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ChildNames(parent)[6], "a");

    // A newcomer is sorted in.
    TKisoControl& late = NewBox(list, "0", nullptr);
    late.SetParent(&parent);
    EXPECT_EQ(ChildNames(parent)[3], "0");
}

// SetParent refuses a parent that would make a cycle, the control itself included, and leaves the
// parent as it was; setting PR_PARENT by name follows the same rule.
TEST(Tree, ParentingRules) {
    TKisoBaseList list;
    TKisoControl& a = NewBox(list, "A", &list.Base(0));
    TKisoControl& b = NewBox(list, "B", &a);
    TKisoControl& c = NewBox(list, "C", &b);

    for (TKisoControl* refused : {&a, &b, &c}) {
        a.SetParent(refused);
        EXPECT_EQ(a.Parent(), &list.Base(0));
    }
    SetStr(a, PR_PARENT, "C");
    EXPECT_EQ(a.Parent(), &list.Base(0));
    SetStr(b, PR_PARENT, "C");
    EXPECT_EQ(b.Parent(), &a);
    EXPECT_EQ(ChildNames(b), std::vector<std::string>{"C"});
    EXPECT_TRUE(a.IsAncestorOf(&c));
    // A control counts as its own ancestor.
    EXPECT_TRUE(a.IsAncestorOf(&a));
    EXPECT_FALSE(c.IsAncestorOf(&a));

    // Moving a subtree to the other base.
    SetStr(b, PR_PARENT, "\x01");
    EXPECT_EQ(b.GetBase(), &list.Base(1));
    EXPECT_EQ(c.GetBase(), &list.Base(1));
    EXPECT_TRUE(a.Children().empty());
    // A control is shown only while its base is active and every ancestor up to it is visible.
    EXPECT_FALSE(c.IsShown());
    list.SetActiveBase(1);
    EXPECT_TRUE(c.IsShown());
    SetInt(b, PR_VISIBLE, 0);
    EXPECT_FALSE(c.IsShown());

    // Releasing a parent releases the subtree.
    const int32_t c_handle = c.Handle();
    // Releasing b also releases c; only a is left, the bases not being counted.
    list.Release(b);
    EXPECT_EQ(list.Resolve(c_handle), nullptr);
    EXPECT_TRUE(list.Base(1).Children().empty());
    EXPECT_EQ(list.GetObjectCount(), 1);
}

// There are no expectations: the test passes if destroying the list finishes when parents were
// created after their children.
TEST(Tree, AListGoesAwayWithControlsUnderNewerOnes) {
    // Creation order says nothing about the tree once scripts move controls.
    auto list = std::make_unique<TKisoBaseList>();
    TKisoControl& older = NewBox(*list, "older", &list->Base(0));
    TKisoControl& newer = NewBox(*list, "newer", &list->Base(0));
    TKisoControl& newest = NewBox(*list, "newest", nullptr);
    older.SetParent(&newer);
    newer.SetParent(&newest);
    list.reset();
}

}  // namespace
}  // namespace kiso
