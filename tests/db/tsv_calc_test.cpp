// A Shift-JIS tab-separated file in a game folder, loaded, searched and sorted by scripts through
// kisotool calc --base.
#include <gtest/gtest.h>

#include <string>

#include "base/cp932.h"
#include "db/calc_support.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using test::operator+;

// 表 (95 5C) and ソ (83 5C) end in the byte of the backslash: neither may start an escape or
// swallow one. The second record ends in an empty field; kana are half-width.
const char kItems[] =
    "id int\tname str 10\tkana str 8\tscore float\tok bool\r\n"
    "1\t表示\tｱｲｳ\t2.5\tTRUE\r\n"
    "2\tソフト\tｶﾞｷﾞ\t-1\t\r\n"
    "3\t\\\"表\\\" \\\\ x\tﾃｽﾄ\t7.5\tTRUE\r\n"
    "4\tソ\\nラ\tﾊﾟ\t2.5\tTRUE\r\n";

class TsvThroughCalc : public ::testing::Test {
  protected:
    TsvThroughCalc() {
        dir_.Write("items.tsv", Utf8ToCp932(kItems));
        dir_.Write("bad.tsv", "name str -5\r\nx\r\n");
    }
    test::TCalcRun Run(const test::TSteps& steps) {
        const test::TSteps all =
            test::TSteps{"DBCreateTable(\"items\", 0)", "? DBLoadTsvFile(\"items.tsv\")"} + steps;
        return test::RunCalc(
            "--base " + test::Quote(dir_.path().string()) + " --var str:k --var flag:d", all);
    }

    test::TempDir dir_;
};

TEST_F(TsvThroughCalc, TheTableIsLoadedAndLocated) {
    const test::TCalcRun run =
        Run({"? DBRecordCount()", "? DBLocate(\"name\", \"ソフト\")", "? DBGetInt(\"id\")",
             "? DBGetBool(\"ok\")", "? DBGetStr(\"kana\")",
             "? DBLocate(\"NAME\", \"表示です\", FALSE, TRUE)", "? DBGetInt(\"id\")",
             "? DBLocate(\"kana\", \"ﾊﾟ\")", "? DBGetStr(\"name\")", "? DBLocate(\"id\", 3)",
             "? DBGetStr(\"name\")", "? DBGetFloat(\"score\")"});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.recorded, "TRUE;4;TRUE;2;FALSE;ｶﾞｷﾞ;TRUE;1;TRUE;ソ\r\nラ;TRUE;\"表\" \\ x;7.5;");
}

TEST_F(TsvThroughCalc, TheTableIsSortedByItsKeys) {
    const test::TCalcRun run =
        Run(test::TSteps{"SetArray(k, 2)", "k[0] = \"score\"", "k[1] = \"id\"", "SetArray(d, 2)",
                         "d[0] = TRUE", "? DBSort(k, d)"} +
            test::Walk("DBGetInt(\"id\")", 4) +
            test::TSteps{"? DBSort(\"kana\", TRUE)", "DBFindFirst()", "? DBGetStr(\"kana\")",
                         "DBFindLast()", "? DBGetStr(\"kana\")"});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.recorded, "TRUE;TRUE;3;1;4;2;TRUE;ﾊﾟ;ｱｲｳ;");
}

TEST_F(TsvThroughCalc, AFileThatCannotBeLoadedLeavesTheTableAsItWas) {
    const test::TCalcRun run =
        Run({"? DBLoadTsvFile(\"bad.tsv\")", "? DBLoadTsvFile(\"none.tsv\")", "? DBRecordCount()"});
    EXPECT_EQ(run.errors, "error: bad.tsv:1行目:フィールドのサイズが不正です\n");
    EXPECT_EQ(run.recorded, "TRUE;FALSE;4;");
}

}  // namespace
}  // namespace kiso
