// The database functions as scripts reach them, through kisotool calc: each case runs its steps
// in one process and records the results of the "? " steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/calc_support.h"

namespace kiso {
namespace {

using test::operator+;

using test::TSteps;

struct TFunctionCase {
    // Serves as the failure message that tells the cases apart.
    const char* title;
    // Extra kisotool options placed before the steps, used to declare the string arrays k and v
    // and the flag array d that Locate and Sort take.
    const char* options;
    // The statements run in order within one process, so tables and the current record carry over
    // from each step to the next.
    TSteps steps;
    // The values of the "? " steps in order, each followed by ";": booleans read TRUE or FALSE,
    // strings appear bare so an empty one leaves just ";", and floats print without trailing
    // zeros, as 3.5 and 0.5.
    const char* recorded;
};

// A function-local static, so the large table is built once on first use.
const std::vector<TFunctionCase>& Cases() {
    // Worked from the cases: names match ignoring case, so "T" after "t" fails and
    // DBSetActive("T") reports the stored "t". With no active table, getters give -1, 0, FALSE or
    // an empty string and every other function FALSE, except DBClearTable, which gives TRUE.
    // Stored halves go to the even integer: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Only
    // "TRUE" in capitals reads as true, a string slot of 10 keeps "abcdefghij", and a boolean set
    // from 7 reads back as 1.
    static const std::vector<TFunctionCase> cases = {
        {"tables are created once, the new one active, and found ignoring case",
         "",
         {"? DBCreateTable(\"t\", 0)", "? DBCreateTable(\"T\", 1)", "? DBCreateTable(\"\", 0)",
          "? DBCreateTable(\"u\", 1)", "? DBGetActive()", "? DBSetActive(\"T\")", "? DBGetActive()",
          "? DBSetActive(\"none\")", "? DBGetActive()"},
         "TRUE;FALSE;FALSE;TRUE;u;TRUE;t;FALSE;t;"},

        {"without an active table every function gives its default",
         "",
         {"? DBGetActive()",
          "? DBGetRecNo(5)",
          "? DBRecordCount()",
          "? DBRecordCount(\"x\")",
          "? DBInsert(1)",
          "? DBGetInt(\"a\")",
          "? DBGetFloat(\"a\")",
          "? DBGetBool(\"a\")",
          "? DBGetStr(\"a\")",
          "? DBSetInt(\"a\", 1)",
          "? DBAddField(\"a\", 1)",
          "? DBFindFirst()",
          "? DBFindLast()",
          "? DBLocate(\"a\", \"b\")",
          "? DBSort(\"a\", TRUE)",
          "? DBDelete()",
          "? DBDeleteTable()",
          "? DBClearRecord()",
          "? DBCopy(\"x\")",
          "? DBCopyTable(\"x\")",
          "? DBLoadTsvFile(\"x.tsv\")",
          "? DBClearTable()"},
         ";-1;-1;-1;FALSE;0;0;FALSE;;FALSE;FALSE;FALSE;FALSE;FALSE;FALSE;FALSE;FALSE;FALSE;"
         "FALSE;FALSE;FALSE;TRUE;"},

        {"fields of every type convert on get and set",
         "",
         {"DBCreateTable(\"t\", 0)",
          "? DBAddField(\"i\", 1)",
          "? DBAddField(\"f\", 2)",
          "? DBAddField(\"b\", 3)",
          "? DBAddField(\"s\", 4, 10)",
          "? DBAddField(\"x\", 5)",
          "? DBAddField(\"n\", 4, -1)",
          "? DBAddField(\"y\", 257)",
          "? DBInsert(2.5, 3.5, \"TRUE\", \"abcdefghijklmnopqrst\", 99)",
          "? DBGetInt(\"i\")",
          "? DBGetStr(\"f\")",
          "? DBGetInt(\"f\")",
          "? DBGetStr(\"b\")",
          "? DBGetStr(\"s\")",
          "? DBSetStr(\"b\", \"true\")",
          "? DBGetBool(\"b\")",
          "DBSetFloat(\"f\", -2.5)",
          "? DBGetInt(\"f\")",
          "DBSetStr(\"i\", \"12x\")",
          "? DBGetInt(\"i\")",
          "DBSetStr(\"f\", \"1.25\")",
          "? DBGetFloat(\"f\")",
          "DBSetInt(\"s\", 42)",
          "? DBGetFloat(\"s\")",
          "DBSetBool(\"s\", TRUE)",
          "? DBGetBool(\"S\")",
          "DBSetInt(\"b\", 7)",
          "? DBGetInt(\"b\")",
          "DBSetFloat(\"s\", 0.5)",
          "? DBGetStr(\"s\")",
          "? DBSetInt(\"zz\", 1)",
          "? DBGetInt(\"zz\")",
          "? DBRecordCount()",
          "? DBGetRecNo()"},
         "TRUE;TRUE;TRUE;TRUE;FALSE;FALSE;FALSE;TRUE;2;3.5;4;TRUE;abcdefghij;TRUE;FALSE;-2;0;"
         "1.25;42;TRUE;1;0.5;FALSE;0;1;0;"},

        {"DBInsert without arguments appends a record of zeros",
         "",
         {"DBCreateTable(\"t\", 0)", "DBAddField(\"i\", 1)", "DBAddField(\"s\", 4, 3)",
          "? DBInsert()", "? DBGetInt(\"i\")", "? DBGetStr(\"s\")", "? DBRecordCount()"},
         "TRUE;0;;1;"},

        {"navigation on an empty table and at both ends",
         "",
         {"DBCreateTable(\"t\", 0)", "? DBFindFirst()",  "? DBFindLast()",    "? DBFindNext()",
          "? DBFindPrior()",         "? DBDelete()",     "? DBSetRecNo(0)",   "? DBGetRecNo()",
          "DBAddField(\"v\", 1)",    "DBInsert(10)",     "DBInsert(20)",      "DBInsert(30)",
          "? DBGetRecNo()",          "? DBFindNext()",   "? DBFindPrior()",   "? DBGetInt(\"v\")",
          "? DBFindFirst()",         "? DBFindPrior()",  "? DBSetRecNo(3)",   "? DBGetRecNo()",
          "? DBSetRecNo(-7)",        "? DBGetRecNo()",   "? DBFindNext()",    "? DBGetInt(\"v\")",
          "? DBFindLast()",          "? DBDelete()",     "? DBGetRecNo()",    "? DBGetInt(\"v\")",
          "DBFindFirst()",           "? DBDelete()",     "? DBGetInt(\"v\")", "? DBDelete()",
          "? DBGetRecNo()",          "? DBRecordCount()"},
         "FALSE;TRUE;FALSE;FALSE;FALSE;FALSE;-1;2;FALSE;TRUE;20;TRUE;FALSE;FALSE;0;TRUE;-1;FALSE;"
         "0;TRUE;TRUE;1;20;TRUE;20;TRUE;-1;0;"},

        {"Locate matches exactly, ignoring case, or the field inside the value",
         "--var str:k --var str:v",
         {"DBCreateTable(\"t\", 0)",
          "DBAddField(\"name\", 4, 8)",
          "DBAddField(\"n\", 1)",
          "DBInsert(\"b\", 1)",
          "DBInsert(\"abcd\", 2)",
          "DBInsert(\"ABC\", 3)",
          "DBInsert(\"\", 4)",
          "DBInsert(\"abc\", 5)",
          "? DBLocate(\"name\", \"abc\")",
          "? DBGetInt(\"n\")",
          "? DBLocate(\"name\", \"abc\", TRUE)",
          "? DBGetInt(\"n\")",
          "? DBLocate(\"name\", \"ABCD\", FALSE, TRUE)",
          "? DBGetInt(\"n\")",
          "? DBLocate(\"NAME\", \"xabcdx\", TRUE, TRUE)",
          "? DBGetInt(\"n\")",
          "? DBLocate(\"name\", \"zzz\")",
          "? DBGetInt(\"n\")",
          "? DBLocate(\"nope\", \"b\")",
          "? DBLocate(\"n\", 4)",
          "? DBGetStr(\"name\")",
          "? DBLocate(\"name\", \"\", FALSE, TRUE)",
          "SetArray(k, 2)",
          "k[0] = \"name\"",
          "k[1] = \"n\"",
          "SetArray(v, 2)",
          "v[0] = \"abc\"",
          "v[1] = \"5\"",
          "? DBLocate(k, v)",
          "? DBGetInt(\"n\")",
          "v[1] = \"3\"",
          "? DBLocate(k, v, TRUE)",
          "? DBGetInt(\"n\")",
          "k[1] = \"nope\"",
          "? DBLocate(k, v, TRUE)"},
         "TRUE;5;TRUE;3;TRUE;3;TRUE;1;FALSE;1;FALSE;TRUE;;FALSE;TRUE;5;TRUE;3;FALSE;"},

        {"Sort orders by several keys, keeps ties in order and RecNo by number",
         "--var str:k --var flag:d",
         TSteps{"DBCreateTable(\"t\", 0)", "DBAddField(\"k\", 1)", "DBAddField(\"s\", 4, 4)",
                "DBAddField(\"tag\", 1)", "DBInsert(2, \"b\", 1)", "DBInsert(1, \"b\", 2)",
                "DBInsert(2, \"a\", 3)", "DBInsert(1, \"a\", 4)", "DBInsert(2, \"a\", 5)",
                "SetArray(k, 2)", "k[0] = \"zz\"", "k[1] = \"s\"", "SetArray(d, 2)", "d[0] = TRUE",
                "? DBSort(k, d)", "? DBGetInt(\"tag\")"} +
             test::Walk("DBGetInt(\"tag\")", 5) +
             TSteps{"k[0] = \"k\"", "d[0] = FALSE", "d[1] = TRUE", "? DBSort(k, d)"} +
             test::Walk("DBGetInt(\"tag\")", 5) +
             TSteps{"? DBSort(\"s\", TRUE)", "DBFindFirst()", "? DBGetStr(\"s\")"},
         "TRUE;2;3;4;5;1;2;TRUE;2;4;1;3;5;TRUE;b;"},

        {"tables copy into and insert from each other, onto themselves too",
         "",
         {"DBCreateTable(\"src\", 0)",
          "DBAddField(\"a\", 1)",
          "DBAddField(\"b\", 4, 5)",
          "DBInsert(1, \"x\")",
          "DBInsert(2, \"y\")",
          "DBInsert(3, \"x\")",
          "DBCreateTable(\"dst\", 0)",
          "DBAddField(\"q\", 1)",
          "DBInsert(9)",
          "DBSetActive(\"src\")",
          "? DBCopyTable(\"dst\", \"b\", \"x\")",
          "? DBRecordCount(\"dst\")",
          "? DBCopyTable(\"src\")",
          "? DBCopyTable(\"none\")",
          "? DBInsertTable(\"src\")",
          "? DBRecordCount()",
          "? DBGetRecNo()",
          "DBSetActive(\"dst\")",
          "? DBGetRecNo()",
          "? DBInsertTable(\"src\", \"a\", 2)",
          "? DBRecordCount()",
          "DBFindLast()",
          "? DBGetStr(\"b\")",
          "? DBCopy(\"src\")",
          "? DBRecordCount(\"src\")",
          "? DBCopy(\"dst\")",
          "? DBRecordCount()",
          "DBCreateTable(\"other\", 0)",
          "DBSetActive(\"dst\")",
          "? DBCopy(\"other\")",
          "? DBInsertTable(\"other\")",
          "? DBGetActive()"},
         "TRUE;2;FALSE;FALSE;TRUE;6;2;-1;TRUE;4;y;TRUE;7;TRUE;5;FALSE;FALSE;dst;"},

        {"direct reads and writes leave the current record and the active table alone",
         "",
         {"DBCreateTable(\"src\", 0)", "DBAddField(\"a\", 1)", "DBAddField(\"b\", 4, 5)",
          "DBInsert(1, \"x\")", "DBInsert(2, \"y\")", "DBCreateTable(\"other\", 0)",
          "? DBDirectSetInt(\"src\", \"b\", \"y\", FALSE, FALSE, \"a\", 20)",
          "? DBDirectGetInt(\"SRC\", \"b\", \"Y\", TRUE, FALSE, \"a\", -1)",
          "? DBDirectGetStr(\"src\", \"a\", 1, FALSE, FALSE, \"B\", \"none\")",
          "? DBDirectGetFloat(\"src\", \"b\", \"zz\", FALSE, FALSE, \"a\", 0.5)",
          "? DBDirectGetBool(\"nope\", \"b\", \"x\", FALSE, FALSE, \"a\", TRUE)",
          "? DBDirectGetInt(\"src\", \"b\", \"x\", FALSE, FALSE, \"zz\", -1)",
          "? DBDirectSetStr(\"src\", \"b\", \"zz\", FALSE, FALSE, \"b\", \"q\")",
          "? DBDirectSetBool(\"src\", \"a\", 1, FALSE, FALSE, \"b\", TRUE)",
          "? DBDirectGetStr(\"src\", \"a\", 1, FALSE, FALSE, \"b\", \"\")", "? DBGetActive()",
          "DBSetActive(\"src\")", "? DBGetRecNo()"},
         "TRUE;20;x;0.5;TRUE;-1;FALSE;TRUE;TRUE;other;1;"},

        {"tables are deleted by name or as the active one, and cleared",
         "",
         {"DBCreateTable(\"a\", 0)",
          "DBCreateTable(\"b\", 0)",
          "DBCreateTable(\"c\", 1)",
          "? DBDeleteTable(\"B\")",
          "? DBGetActive()",
          "? DBDeleteTable()",
          "? DBGetActive()",
          "? DBDeleteTable()",
          "? DBDeleteTable(\"c\")",
          "DBSetActive(\"a\")",
          "DBAddField(\"v\", 1)",
          "DBInsert(1)",
          "? DBClearRecord(\"a\")",
          "? DBRecordCount()",
          "? DBGetRecNo()",
          "? DBClearRecord(\"zz\")",
          "DBInsert(2)",
          "? DBClearRecord()",
          "? DBRecordCount()",
          "DBCreateTable(\"z\", 1)",
          "DBSetActive(\"a\")",
          "? DBClearTable()",
          "? DBRecordCount(\"a\")",
          "? DBRecordCount(\"z\")",
          "? DBGetActive()"},
         "TRUE;c;TRUE;;FALSE;FALSE;TRUE;0;-1;FALSE;TRUE;0;TRUE;-1;-1;;"},
    };
    // On an empty table only DBFindLast answers TRUE; DBSetRecNo(-7) succeeds and leaves RecNo -1,
    // from which DBFindNext fails; deleting the last of 10, 20, 30 moves to 20 at 1. DBSort takes
    // TRUE as descending, ignores the unknown key zz, keeps ties in insertion order and keeps
    // RecNo at 4, which after sorting holds tag 2. In DBLocate the third argument ignores case and
    // the fourth matches a field contained in the value, so "b" is found inside "xabcdx"; an empty
    // value then finds nothing.
    return cases;
}

TEST(DatabaseFunctions, CasesThroughKisotoolCalc) {
    for (const TFunctionCase& c : Cases()) {
        // Each case runs as its own kisotool process, so no table survives from one case into the
        // next.
        const test::TCalcRun run = test::RunCalc(c.options, c.steps);
        // Any error line fails the case, even one whose effect the recorded values would not show.
        EXPECT_EQ(run.errors, "") << c.title;
        // In the copy case, DBCopyTable("dst", "b", "x") replaces dst with the two matching src
        // records and src's fields, DBInsertTable from src into itself doubles it to 6, and DBCopy
        // appends the current record to the named table, itself included; a table without fields
        // takes nothing and gives FALSE. Direct calls pick a record by field and value and fall
        // back to their last argument when the table, record or field is missing. DBClearTable
        // removes every table, status ones too, so both counts read -1.
        EXPECT_EQ(run.recorded, c.recorded) << c.title;
    }
}

// The compiler checks every call against the function's argument bounds; the statement stops and
// the next one runs.
TEST(DatabaseFunctions, WrongArgumentCountsStopTheStatementWithTheirMessage) {
    // Each call has one argument too many or too few; the compiler rejects that statement alone
    // and the run continues with the next.
    const test::TCalcRun run = test::RunCalc(
        "", {"DBDelete(1)", "DBCreateTable(\"a\")", "DBDirectGetInt(\"a\", 1, 2)",
             "DBLocate(\"a\")", "DBSort(\"a\", TRUE, 1)", "? DBCreateTable(\"a\", 0)"});
    // One error line per bad statement, in order, each naming the function before the message.
    EXPECT_EQ(run.errors,
              "error: DBDelete 引数の数が不正です\n"
              "error: DBCreateTable 引数の数が不正です\n"
              "error: DBDirectGetInt 引数の数が不正です\n"
              "error: DBLocate 引数の数が不正です\n"
              "error: DBSort 引数の数が不正です\n");
    // The single TRUE shows that the rejected DBCreateTable("a") created nothing, so the last step
    // could still create a.
    EXPECT_EQ(run.recorded, "TRUE;");
}

}  // namespace
}  // namespace kiso
