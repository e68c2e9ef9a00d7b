#include <gtest/gtest.h>

#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using test::TEvalCase;

// Paths held in variables, so that their backslashes are bytes and not escapes. 表 is 95 5C and
// ポ 83 7C: their second bytes are a backslash and a bar that delimit nothing.
class PathFunctions : public test::SysFuncFixture {
  protected:
    PathFunctions() {
        Declare("p", PT_STR).SetStr(Utf8ToCp932("C:\\dir\\表\\a.b.txt"));
        Declare("q", PT_STR).SetStr(Utf8ToCp932("dir.x\\表"));
        Declare("r", PT_STR).SetStr("C:name");
        Declare("t", PT_STR).SetStr("a\\");
        Declare("d", PT_STR).SetStr("\\:");
    }
};

TEST_F(PathFunctions, Table) {
    const TEvalCase cases[] = {
        {"ExtractFilePath(p)", "C:\\dir\\表\\"},
        {"ExtractFileName(p)", "a.b.txt"},
        {"ExtractFileExt(p)", ".txt"},
        {"ChangeFileExt(p, \".png\")", "C:\\dir\\表\\a.b.png"},
        {"ExtractFilePath(q)", "dir.x\\"},
        {"ExtractFileName(q)", "表"},
        {"ExtractFileExt(q)", ""},  // the dot belongs to a folder
        {"ChangeFileExt(q, \".b\")", "dir.x\\表.b"},
        {"ExtractFilePath(r)", "C:"},
        {"ExtractFileName(r)", "name"},
        {"ExtractFileName(\"plain\")", "plain"},
        {"ExtractFileExt(\"a.\")", "."},
        {"AddBackSlash(q)", "dir.x\\表\\"},
        {"AddBackSlash(t)", "a\\"},
        {"AddBackSlash(\"\")", "\\"},
        {"IsPathDelimiter(q, 6)", "TRUE"},
        {"IsPathDelimiter(q, 8)", "FALSE"},  // the second byte of 表
        {"IsPathDelimiter(q, 0)", "FALSE"},
        {"IsPathDelimiter(q, 9)", "FALSE"},
        {"IsDelimiter(d, q, 6)", "TRUE"},
        {"IsDelimiter(d, q, 8)", "FALSE"},
        {"IsDelimiter(\".\", q, 4)", "TRUE"},
        {"IsDelimiter(\"|\", \"ポ|\", 2)", "FALSE"},
        {"IsDelimiter(\"|\", \"ポ|\", 3)", "TRUE"},
        {"IsDelimiter(\"|\", \"ポ|\", -1)", "FALSE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kiso
