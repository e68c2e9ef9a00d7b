// A table on its own: slots, conversions, navigation, selection and sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "db/dbs.h"
#include "expr/values.h"

namespace kiso {
namespace {

// A field of every type: i int, f float, b bool, s string of 10.
TDBTable EveryType() {
    // The fields are added in this order, so the tests below address them by index: 0 is i, 1 is
    // f, 2 is b and 3 is s.
    TDBTable table("t", tcOrdinary);
    table.AddField("i", ftInteger, 0);
    table.AddField("f", ftFloat, 0);
    table.AddField("b", ftBoolean, 0);
    table.AddField("s", ftString, 10);
    return table;
}

// Builds a one-dimensional string array with one entry per text, each converted from UTF-8 to
// CP932 before it is stored.
std::unique_ptr<TCustomParam> Strings(const std::vector<std::string>& texts) {
    auto value = NewParam(PT_STR);
    const int32_t size[] = {static_cast<int32_t>(texts.size())};
    value->SetDims(size);
    for (size_t i = 0; i < texts.size(); ++i)
        value->SetStrAt(static_cast<int32_t>(i), Utf8ToCp932(texts[i]));
    return value;
}

// Unlike Strings, the text goes in unconverted, so callers pass CP932 bytes directly; SetStr is
// relied on to read the text in the given kind, so "3" becomes the integer 3 for PT_INT.
std::unique_ptr<TCustomParam> Scalar(uint8_t kind, const std::string& text) {
    auto value = NewParam(kind);
    value->SetStr(text);
    return value;
}

TEST(DBTable, SlotsFollowTheTypesAndNewFieldsGrowEveryRecord) {
    TDBTable table = EveryType();
    const TDBFieldList& fields = table.Fields();
    // Slots are 4 bytes for an integer, 10 for a float and 1 for a boolean; a string of 10 takes
    // 11. The string's offset is 4 + 10 + 1 = 15, and IndexOf finds "S" for "s" regardless of
    // case.
    EXPECT_EQ(fields.RecordSize(), 4 + 10 + 1 + 11);
    EXPECT_EQ(fields.Offset(3), 15);
    EXPECT_EQ(fields.IndexOf("S"), 3);

    table.Append();
    table.SetInt(0, 0, 7);
    table.SetStr(0, 3, "abc");
    // Adding a field to a table that already has records keeps the existing values and gives the
    // new slot zero in every record: 26 + 4 = 30.
    ASSERT_TRUE(table.AddField("j", ftInteger, 0));
    EXPECT_EQ(fields.RecordSize(), 30);
    int32_t i = -1, j = -1;
    std::string s;
    EXPECT_TRUE(table.GetInt(0, 0, i) && table.GetInt(0, 4, j) && table.GetStr(0, 3, s));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 0);
    EXPECT_EQ(s, "abc");

    // Types and sizes that give no slot add nothing.
    for (const auto& [type, size] : std::vector<std::pair<uint8_t, int32_t>>{
             {0, 0}, {5, 0}, {ftString, -1}, {ftString, kMaxStringFieldSize + 1}}) {
        // Type 0, type 5, a negative string size and a size past kMaxStringFieldSize are all
        // refused without adding a field.
        EXPECT_FALSE(table.AddField("x", type, size)) << int(type) << " " << size;
    }
    // Five fields: the four from EveryType plus j.
    EXPECT_EQ(fields.Count(), 5);
    EXPECT_TRUE(table.AddField("z", ftString, 0));
    // A string of size 0 is accepted and takes a single byte: 30 + 1 = 31.
    EXPECT_EQ(fields.RecordSize(), 31);
}

TEST(DBTable, FieldsConvertOnEveryGetAndSet) {
    enum TSetter { kInt, kFloat, kBool, kStr };
    // Each case sets one field through one setter, then reads it back through all four getters.
    // Integers round halves to even (2.5 to 2, 3.5 to 4, -2.5 to -2). Text that is not wholly a
    // number of the field's kind reads as 0, and "2.5" in a string field reads as integer 0. Only
    // "TRUE", exactly, reads as true from text, so "true" and "TRUE " do not. A boolean field
    // reads back as "TRUE" or "FALSE".
    const struct {
        int field;
        TSetter setter;
        const char* value;
        int32_t as_int;
        long double as_float;
        bool as_bool;
        const char* as_str;
    } cases[] = {
        {0, kInt, "7", 7, 7, true, "7"},           {0, kFloat, "2.5", 2, 2, true, "2"},
        {0, kFloat, "3.5", 4, 4, true, "4"},       {0, kFloat, "-2.5", -2, -2, true, "-2"},
        {0, kBool, "1", 1, 1, true, "1"},          {0, kStr, "-12", -12, -12, true, "-12"},
        {0, kStr, "12x", 0, 0, false, "0"},        {1, kFloat, "2.5", 2, 2.5L, true, "2.5"},
        {1, kFloat, "0.5", 0, 0.5L, true, "0.5"},  {1, kInt, "-3", -3, -3, true, "-3"},
        {1, kStr, "1.25", 1, 1.25L, true, "1.25"}, {1, kStr, "abc", 0, 0, false, "0"},
        {1, kBool, "1", 1, 1, true, "1"},          {2, kInt, "5", 1, 1, true, "TRUE"},
        {2, kFloat, "0", 0, 0, false, "FALSE"},    {2, kStr, "TRUE", 1, 1, true, "TRUE"},
        {2, kStr, "true", 0, 0, false, "FALSE"},   {3, kInt, "42", 42, 42, false, "42"},
        {3, kFloat, "1.5", 0, 1.5L, false, "1.5"}, {3, kBool, "1", 0, 0, true, "TRUE"},
        {3, kStr, "2.5", 0, 2.5L, false, "2.5"},   {3, kStr, "TRUE ", 0, 0, false, "TRUE "},
    };
    for (const auto& c : cases) {
        TDBTable table = EveryType();
        table.Append();
        const std::string value = c.value;
        bool set = false;
        switch (c.setter) {
            case kInt:
                set = table.SetInt(0, c.field, std::stoi(value));
                break;
            case kFloat:
                set = table.SetFloat(0, c.field, std::stold(value));
                break;
            case kBool:
                // The value text "1" stands for true and anything else for false.
                set = table.SetBool(0, c.field, value == "1");
                break;
            case kStr:
                set = table.SetStr(0, c.field, value);
                break;
        }
        const std::string what = std::to_string(c.field) + " <- " + value;
        int32_t as_int = -99;
        Extended as_float = -99;
        bool as_bool = false;
        std::string as_str;
        // Every getter must succeed on every field type, whichever setter filled it.
        EXPECT_TRUE(set && table.GetInt(0, c.field, as_int) &&
                    table.GetFloat(0, c.field, as_float) && table.GetBool(0, c.field, as_bool) &&
                    table.GetStr(0, c.field, as_str))
            << what;
        EXPECT_EQ(as_int, c.as_int) << what;
        EXPECT_EQ(as_float, c.as_float) << what;
        EXPECT_EQ(as_bool, c.as_bool) << what;
        EXPECT_EQ(as_str, c.as_str) << what;
    }
}

TEST(DBTable, AccessOutsideTheRecordsOrFieldsFails) {
    TDBTable table = EveryType();
    int32_t value = 5;
    // No record exists yet, so record 0 is out of range.
    EXPECT_FALSE(table.GetInt(0, 0, value));
    // The by-name setter acts on the current record, and an empty table has none.
    EXPECT_FALSE(table.SetIntByName("i", 1));
    table.Append();
    EXPECT_FALSE(table.GetInt(1, 0, value));
    // Field 4 is one past the last field, s at index 3.
    EXPECT_FALSE(table.GetInt(0, 4, value));
    EXPECT_FALSE(table.GetInt(0, -1, value));
    EXPECT_FALSE(table.GetIntByName("nope", value));
    // The failed reads left the output untouched.
    EXPECT_EQ(value, 5);
    // A negative number clears the current record, so by-name access fails even though record 0
    // exists.
    table.SetRecNo(-1);
    EXPECT_FALSE(table.GetIntByName("i", value));
}

// Text is cut to the declared length, never between the two bytes of a character.
TEST(DBTable, LongTextIsCutAtACharacterBoundary) {
    // The limit is 10 bytes. A two-byte character at bytes 10 and 11 is dropped whole, leaving 9
    // bytes; one at bytes 9 and 10 fits, and only the z after it is lost. A lone lead byte is
    // kept, and an embedded zero ends the text.
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"abcdefghijklmnopqrst", "abcdefghij"},    {"abcdefghi\x83\x41", "abcdefghi"},
        {"abcdefgh\x83\x41z", "abcdefgh\x83\x41"}, {"\x83", "\x83"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        TDBTable table = EveryType();
        table.Append();
        table.SetStr(0, 3, c.text);
        std::string stored;
        table.GetStr(0, 3, stored);
        EXPECT_EQ(stored, c.stored) << c.text;
        // The rest of the slot is zeros, so equal texts give equal records.
        const uint8_t* slot = table.RecordAt(0) + table.Fields().Offset(3);
        for (size_t i = stored.size(); i < 11; ++i)
            EXPECT_EQ(slot[i], 0) << c.text;
    }
}

TEST(DBTable, NavigationFollowsTheRecNoRules) {
    enum TOp { kFirst, kLast, kNext, kPrior, kDelete, kSetRecNo };
    // Each case fills a fieldless table, sets RecNo, runs one operation and checks its result, the
    // RecNo afterwards and the record count. Next at the last record and Prior at the first fail
    // and stay put. SetRecNo past the end fails and keeps the old number, while any negative
    // number gives -1 and succeeds. Deleting the last record moves RecNo back one, and deleting
    // the only record leaves -1.
    const struct {
        int32_t records;
        int32_t rec_no;
        TOp op;
        int32_t argument;
        bool result;
        int32_t rec_no_after;
        int32_t records_after;
    } cases[] = {
        {0, -1, kFirst, 0, false, -1, 0},   {0, -1, kLast, 0, true, -1, 0},
        {0, -1, kNext, 0, false, -1, 0},    {0, -1, kPrior, 0, false, -1, 0},
        {0, -1, kDelete, 0, false, -1, 0},  {0, -1, kSetRecNo, 0, false, -1, 0},
        {3, 1, kFirst, 0, true, 0, 3},      {3, 1, kLast, 0, true, 2, 3},
        {3, 2, kNext, 0, false, 2, 3},      {3, 1, kNext, 0, true, 2, 3},
        {3, -1, kNext, 0, false, -1, 3},    {3, 0, kPrior, 0, false, 0, 3},
        {3, 2, kPrior, 0, true, 1, 3},      {3, 1, kSetRecNo, 3, false, 1, 3},
        {3, 1, kSetRecNo, -9, true, -1, 3}, {3, 1, kSetRecNo, 2, true, 2, 3},
        {3, 0, kDelete, 0, true, 0, 2},     {3, 2, kDelete, 0, true, 1, 2},
        {3, -1, kDelete, 0, false, -1, 3},  {1, 0, kDelete, 0, true, -1, 0},
    };
    for (const auto& c : cases) {
        TDBTable table("t", tcOrdinary);
        for (int32_t i = 0; i < c.records; ++i)
            table.Append();
        // The result of this call is ignored; with no records the setup stays at -1.
        table.SetRecNo(c.rec_no);
        bool result = false;
        switch (c.op) {
            case kFirst:
                result = table.First();
                break;
            case kLast:
                result = table.Last();
                break;
            case kNext:
                result = table.Next();
                break;
            case kPrior:
                result = table.Prior();
                break;
            case kDelete:
                result = table.Delete();
                break;
            case kSetRecNo:
                result = table.SetRecNo(c.argument);
                break;
        }
        const std::string what = "op " + std::to_string(c.op) + " on " + std::to_string(c.records) +
                                 " at " + std::to_string(c.rec_no);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(table.RecNo(), c.rec_no_after) << what;
        EXPECT_EQ(table.RecordCount(), c.records_after) << what;
    }
}

// Records "b", "abcd", "ABC", "", "abc", "A" and "ア" in a string field, numbered in an integer
// field and with a float field of halves.
class DBSelectTest : public ::testing::Test {
  protected:
    // Names go to field 0 (a string of 8), the record's index to n, and i / 2 to x, so x holds 0,
    // 0.5, 1, 1.5, 2, 2.5 and 3.
    DBSelectTest() {
        table_.AddField("name", ftString, 8);
        table_.AddField("n", ftInteger, 0);
        table_.AddField("x", ftFloat, 0);
        const char* names[] = {"b", "abcd", "ABC", "", "abc", "A", "\x83\x41"};
        for (int32_t i = 0; i < 7; ++i) {
            table_.Append();
            table_.SetStr(i, 0, names[i]);
            table_.SetInt(i, 1, i);
            table_.SetFloat(i, 2, i / 2.0L);
        }
    }
    // Returns the indexes of the records that match, in record order.
    std::vector<int32_t> Select(const TCustomParam& names, const TCustomParam& values,
                                bool ignore_case, bool partial) {
        return table_.Select(&names, &values, ignore_case, partial);
    }

    TDBTable table_{"t", tcOrdinary};
};

TEST_F(DBSelectTest, TextMatchesExactlyIgnoringCaseOrAsAPartOfTheValue) {
    using V = std::vector<int32_t>;
    const struct {
        const char* value;
        bool ignore_case;
        bool partial;
        V selected;
    } cases[] = {
        {"abc", false, false, V{4}},
        {"abc", true, false, V{2, 4}},
        // The field's text inside the value, never the value inside the field.
        {"abc", false, true, V{0, 4}},
        {"xabcdx", true, true, V{0, 1, 2, 4, 5}},
        {"", false, true, V{}},
        // The A in ア (83 41) is a second byte, not a letter.
        {"\x83\x41", false, true, V{6}},
        {"\x83\x41", true, true, V{6}},
    };
    // With "xabcdx" and case ignored, b, abcd, ABC, abc and A all occur inside the value, but the
    // empty name is never selected.
    for (const auto& c : cases) {
        const auto names = Scalar(PT_STR, "name");
        const auto values = Scalar(PT_STR, c.value);
        EXPECT_EQ(Select(*names, *values, c.ignore_case, c.partial), c.selected)
            << c.value << " " << c.ignore_case << c.partial;
    }
}

// Name lookup ignores case, as "N" shows, and the field's contents are read in the kind of the
// value. Read as a boolean, only n = 0 gives FALSE. Read as integers, every name gives 0, so all
// seven records match.
TEST_F(DBSelectTest, FieldsAreReadInTheKindOfTheValues) {
    using V = std::vector<int32_t>;
    const struct {
        const char* name;
        uint8_t kind;
        const char* value;
        V selected;
    } cases[] = {
        {"n", PT_INT, "3", V{3}},
        {"N", PT_STR, "3", V{3}},
        // Halves read as integers round to even: 0, 0, 1, 2, 2, 2, 3.
        {"x", PT_INT, "2", V{3, 4, 5}},
        {"x", PT_FLOAT, "1.5", V{3}},
        {"n", PT_BOOL, "FALSE", V{0}},
        {"name", PT_INT, "0", V{0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        const auto names = Scalar(PT_STR, c.name);
        const auto values = Scalar(c.kind, c.value);
        EXPECT_EQ(Select(*names, *values, false, false), c.selected) << c.name << " " << c.value;
    }
}

TEST_F(DBSelectTest, EveryCriterionMustHoldAndAMissingFieldSelectsNothing) {
    const auto names = Strings({"name", "n"});
    // Ignoring case, "abc" alone matches records 2 and 4; n = 4 narrows this to record 4.
    EXPECT_EQ(Select(*names, *Strings({"abc", "4"}), true, false), std::vector<int32_t>{4});
    // Extra names or values are no criteria.
    EXPECT_EQ(Select(*names, *Strings({"abc"}), true, false), (std::vector<int32_t>{2, 4}));
    // "b" would match record 0, but the unknown field "nope" makes the whole selection empty.
    EXPECT_EQ(Select(*Strings({"name", "nope"}), *Strings({"b", "0"}), false, false),
              std::vector<int32_t>{});
    // A null list of names or values gives no criteria, so every record is selected.
    EXPECT_EQ(table_.Select(nullptr, Strings({"b"}).get(), false, false).size(), 7u);
    EXPECT_EQ(table_.Select(names.get(), nullptr, false, false).size(), 7u);
}

// Records of an integer key k, a string s and a tag that no sort uses.
class DBSortTest : public ::testing::Test {
  protected:
    // The fields are k at index 0, s at 1, tag at 2, x at 3 and b at 4.
    DBSortTest() {
        table_.AddField("k", ftInteger, 0);
        table_.AddField("s", ftString, 4);
        table_.AddField("tag", ftInteger, 0);
        table_.AddField("x", ftFloat, 0);
        table_.AddField("b", ftBoolean, 0);
    }
    void Add(int32_t k, const char* s, Extended x = 0, bool b = false) {
        table_.Append();
        // Append makes the new record current, so its tag is its original position and identifies
        // it after sorting.
        const int32_t i = table_.RecNo();
        table_.SetInt(i, 0, k);
        table_.SetStr(i, 1, s);
        table_.SetInt(i, 2, i);
        table_.SetFloat(i, 3, x);
        table_.SetBool(i, 4, b);
    }
    std::vector<int32_t> Tags() const {
        std::vector<int32_t> tags;
        for (int32_t i = 0; i < table_.RecordCount(); ++i) {
            int32_t tag;
            table_.GetInt(i, 2, tag);
            tags.push_back(tag);
        }
        return tags;
    }
    // Each flag pairs with the name at the same position, and a true flag sorts that key
    // descending.
    void Sort(const std::vector<std::string>& names, const std::vector<bool>& descending) {
        auto flags = NewParam(PT_BOOL);
        const int32_t size[] = {static_cast<int32_t>(descending.size())};
        flags->SetDims(size);
        for (size_t i = 0; i < descending.size(); ++i)
            flags->SetFlagAt(static_cast<int32_t>(i), descending[i] ? 1 : 0);
        table_.Sort(*Strings(names), *flags);
    }

    TDBTable table_{"t", tcOrdinary};
};

TEST_F(DBSortTest, KeysAreComparedInTurnAndTiesKeepTheirOrder) {
    Add(2, "b");
    Add(1, "b");
    Add(2, "a");
    Add(1, "a");
    Add(2, "a");
    table_.SetRecNo(1);
    // Sorting by k ascending, then s descending: under k = 1, b (tag 1) comes before a (tag 3);
    // under k = 2, b (tag 0) comes before a (tags 2 and 4). Tags 2 and 4 tie, so they keep their
    // order.
    Sort({"k", "s"}, {false, true});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 3, 0, 2, 4}));
    // RecNo keeps its number, so it now stands for another record.
    EXPECT_EQ(table_.RecNo(), 1);
    // The unknown name "nope" is skipped along with its flag, so s sorts ascending and k, which
    // has no flag, also sorts ascending. Under a, the tags run 3 (k 1), then 2 and 4 (k 2, tied,
    // so kept in order); under b they run 1 then 0.
    Sort({"nope", "s", "k"}, {true, false});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{3, 2, 4, 1, 0}));
    // No key at all leaves the order alone.
    Sort({"nope"}, {false});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{3, 2, 4, 1, 0}));
}

TEST_F(DBSortTest, EachTypeHasItsOwnOrder) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    Add(-1, "\x83\x41", 1.5L, true);
    Add(3, "z", nan, false);
    Add(-2, "Z", -0.5L, true);
    Add(0, "", 1e300L, false);
    Sort({"k"}, {false});
    // k holds -1, 3, -2 and 0, so ascending order gives tags 2, 0, 3, 1.
    EXPECT_EQ(Tags(), (std::vector<int32_t>{2, 0, 3, 1}));
    // Bytes compare unsigned: the lead byte 0x83 comes after every ASCII letter.
    Sort({"s"}, {false});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{3, 2, 1, 0}));
    // Not-a-number after every number.
    Sort({"x"}, {false});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{2, 0, 3, 1}));
    // Descending booleans put true first: tags 0 and 2, ordered by k as -2 then -1, give 2, 0;
    // false follows with k 0 then 3, giving 3, 1.
    Sort({"b", "k"}, {true, false});
    EXPECT_EQ(Tags(), (std::vector<int32_t>{2, 0, 3, 1}));
}

TEST(DBTable, CopiesOfItsOwnRecordsAppendSafely) {
    TDBTable table("t", tcOrdinary);
    table.AddField("s", ftString, 100);
    for (int i = 0; i < 3; ++i) {
        table.Append();
        table.SetStr(i, 0, std::string(50, static_cast<char>('a' + i)));
    }
    // Enough copies that the block has to move while they are appended.
    std::vector<int32_t> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(i % 3);
    // The source is the table itself: records 0, 1 and 2 are copied in turn, 100 times each.
    ASSERT_TRUE(table.AppendCopies(table, records));
    ASSERT_EQ(table.RecordCount(), 303);
    for (int32_t i = 0; i < 303; ++i) {
        std::string text;
        table.GetStr(i, 0, text);
        // Record i for i of 3 or more copies records[i - 3], which is (i - 3) % 3, the same as i %
        // 3.
        EXPECT_EQ(text, std::string(50, static_cast<char>('a' + i % 3))) << i;
    }
    // The last Append left the current record at 2, and appending copies does not move it.
    EXPECT_EQ(table.RecNo(), 2);
}

}  // namespace
}  // namespace kiso
