// Tables loaded from tab-separated text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "db/dbs.h"

namespace kiso {
namespace {

// The name "items.tsv" is the file name that load errors report.
bool Load(TDBTable& table, const std::string& text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    return table.LoadFromLines(lines, "items.tsv");
}

std::string Str(const TDBTable& table, int32_t record, int field) {
    std::string value;
    // Checked here so that a failed read fails the test instead of quietly returning an empty
    // string.
    EXPECT_TRUE(table.GetStr(record, field, value));
    return value;
}

// The message of the error a load raises, in UTF-8.
std::string Refusal(TDBTable& table, const std::string& text) {
    // The error text is CP932, so it is converted to UTF-8 to compare with the expected messages;
    // "<loaded>" means nothing was thrown, whatever Load returned.
    try {
        Load(table, text);
    } catch (const EKisoError& e) {
        return Cp932ToUtf8(e.what());
    }
    return "<loaded>";
}

TEST(DBTsv, TheFirstLineDeclaresTheFields) {
    TDBTable table("t", tcOrdinary);
    ASSERT_TRUE(
        Load(table, "id int\tname\tscore float\tok bool 7\tcode str 5\tx  float\tlong str abc\n"));
    const TDBFieldList& fields = table.Fields();
    // A name without a type is a string of 80, taking 81 bytes. A size after bool is ignored, a
    // doubled space still parses, and a size that is not a number falls back to 80.
    const std::vector<TDBField> expected = {
        {4, "id", ftInteger},  {81, "name", ftString}, {10, "score", ftFloat}, {1, "ok", ftBoolean},
        {6, "code", ftString}, {10, "x", ftFloat},     {81, "long", ftString}};
    ASSERT_EQ(fields.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < fields.Count(); ++i)
        EXPECT_EQ(fields[i], expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST(DBTsv, LaterLinesAreRecordsWithEscapesResolved) {
    TDBTable table("t", tcOrdinary);
    ASSERT_TRUE(Load(table,
                     "id int\tname str 12\tscore float\r\n"
                     "1\ta \\\"b\\\" \\\\c\t2.5\r\n"
                     "\r\n"
                     "2\tline\\nbreak\t\r\n"
                     "3\n"
                     "4\tx\t1\textra\n"));
    // The blank line is skipped, so five data lines give four records.
    ASSERT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(Str(table, 0, 1), "a \"b\" \\c");
    EXPECT_EQ(Str(table, 0, 2), "2.5");
    // An escaped n becomes a CR LF pair.
    EXPECT_EQ(Str(table, 1, 1), "line\r\nbreak");
    // A trailing empty field, or fields left out, stay zero.
    EXPECT_EQ(Str(table, 1, 2), "0");
    EXPECT_EQ(Str(table, 2, 0), "3");
    EXPECT_EQ(Str(table, 2, 1), "");
    // The extra fourth value has no declared field and is dropped.
    EXPECT_EQ(Str(table, 3, 2), "1");
    EXPECT_EQ(table.RecNo(), 3);
}

TEST(DBTsv, NoLinesOrAFieldWithoutANameLeaveTheTableEmpty) {
    for (const char* text : {"", "id int\t\tx\n1\t2\t3\n", " id int\n"}) {
        TDBTable table("t", tcOrdinary);
        // A table loaded beforehand shows that these failed loads also clear its earlier fields
        // and records.
        Load(table, "a int\n1\n");
        EXPECT_FALSE(Load(table, text)) << text;
        EXPECT_EQ(table.Fields().Count(), 0) << text;
        EXPECT_EQ(table.RecordCount(), 0) << text;
        EXPECT_EQ(table.RecNo(), -1) << text;
    }
}

TEST(DBTsv, AbsurdSizesAreRefusedWithTheFileAndLineAndChangeNothing) {
    const std::string big = std::to_string(kMaxStringFieldSize);
    std::string too_many = "s str " + big + "\n";
    // One header line and 65 one-field records at the maximum string size.
    for (int i = 0; i < 65; ++i)
        too_many += "x\n";
    std::string too_wide;
    for (int i = 0; i < 64; ++i)
        too_wide += "s str " + big + "\t";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"a int\ts str -5\n1\n", "items.tsv:1行目:フィールドのサイズが不正です"},
        {"s str 99999999999\n", "items.tsv:1行目:フィールドのサイズが不正です"},
        {"s str " + std::to_string(kMaxStringFieldSize + 1) + "\n",
         "items.tsv:1行目:フィールドのサイズが不正です"},
        {"i int -1\n", "items.tsv:1行目:フィールドのサイズが不正です"},
        {"a str " + big + "\tb str " + big + "\n" + std::string(64, 'a') + "\n", "<loaded>"},
        {too_many, "items.tsv:65行目:テーブルが大きすぎます"},
        {too_wide, "items.tsv:1行目:レコードが大きすぎます"},
    };
    for (const auto& c : cases) {
        TDBTable table("t", tcOrdinary);
        // A loaded table is kept, so each refusal can be shown to leave its field and record
        // untouched.
        Load(table, "kept int\n5\n");
        EXPECT_EQ(Refusal(table, c.text), c.message) << c.text.substr(0, 40);
        // The accepted case replaced the kept table, so there is nothing of it left to check.
        if (std::string(c.message) == "<loaded>") continue;
        ASSERT_EQ(table.Fields().Count(), 1);
        EXPECT_EQ(table.Fields()[0].Name, "kept");
        EXPECT_EQ(Str(table, 0, 0), "5");
    }
}

}  // namespace
}  // namespace kiso
