/*
 * Tests the path helpers on Shift-JIS paths whose two-byte names may hold a backslash byte. It
 * covers TPathParser's split into upper-cased components, ExpandRelativePath's joining and
 * climbing, TFolderDiskList's disc lookup by folder, and TTabStrings' field splitting.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include "base/stringlists.h"

namespace kiso {
namespace {

// Splits path with TPathParser and also checks that GetPath equals the concatenation of the
// components it reports.
std::vector<std::string> Components(const std::string& path) {
    TPathParser parser;
    parser.SetPath(path);
    std::vector<std::string> out;
    for (int i = 0; i < parser.Count(); ++i)
        out.push_back(parser.Component(i));
    EXPECT_EQ(parser.GetPath(), [&] {
        std::string joined;
        for (const auto& c : out)
            joined += c;
        return joined;
    }());
    return out;
}

using Parts = std::vector<std::string>;

TEST(PathParser, SplitsUpperCasedComponents) {
    // Every component ends in a backslash, the last one too; a UNC prefix stays one component with
    // both leading backslashes, and an empty path yields a single backslash.
    EXPECT_EQ(Components("c:\\games\\abc"), (Parts{"C:\\", "GAMES\\", "ABC\\"}));
    EXPECT_EQ(Components("\\\\server\\share\\x\\"), (Parts{"\\\\SERVER\\", "SHARE\\", "X\\"}));
    EXPECT_EQ(Components("data\\bg"), (Parts{"DATA\\", "BG\\"}));
    // 表 (95 5C) carries a backslash byte that is no separator; ソ's trail byte stays as it is.
    EXPECT_EQ(Components("c:\\\x95\x5C\\\x83\x5Cx"), (Parts{"C:\\", "\x95\x5C\\", "\x83\x5CX\\"}));
    EXPECT_EQ(Components("\x95\x5C"), (Parts{"\x95\x5C\\"}));
    EXPECT_EQ(Components("\\\\"), (Parts{"\\\\"}));
    EXPECT_EQ(Components(""), (Parts{"\\"}));
}

TEST(ExpandRelativePath, ClimbsForEachLeadingDotDot) {
    const struct {
        const char* rel;
        const char* base;
        const char* expected;
    } cases[] = {
        {"bgm\\a.ogg", "c:\\game\\", "c:\\game\\bgm\\a.ogg"},
        {"..\\a.txt", "c:\\game\\data\\", "C:\\GAME\\a.txt"},
        {"..\\..\\a.txt", "c:\\game\\data\\", "C:\\a.txt"},
        {"..\\..\\..\\a.txt", "c:\\game\\", "..\\a.txt"},  // climbing stops when the base runs out
        {"\\abs\\a.txt", "c:\\game\\", "\\abs\\a.txt"},
        {"d:\\a.txt", "c:\\game\\", "d:\\a.txt"},
        {"a", "c:\\game\\", "a"},
        {"\x95\x5C.txt", "c:\\game\\", "c:\\game\\\x95\x5C.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandRelativePath(c.rel, c.base), c.expected) << c.rel;
}

TEST(FolderDiskList, FindsTheNearestListedFolder) {
    TFolderDiskList list;
    list.Add("movie\\", 2);
    list.Add("Movie\\Op", 3);
    list.Add("\x95\x5C", 4);  // 表 as a folder name
    // Lookups ignore case and a missing trailing backslash on the listed folder, and the deepest
    // listed ancestor wins: movie\ed\b.mpg falls back to movie with 2, and an unlisted path gives
    // 0.
    EXPECT_EQ(list.DiscOf("MOVIE\\OP\\a.mpg"), 3);
    EXPECT_EQ(list.DiscOf("movie\\ed\\b.mpg"), 2);
    EXPECT_EQ(list.DiscOf("\x95\x5C\\c.ogg"), 4);
    EXPECT_EQ(list.DiscOf("sound\\c.ogg"), 0);
    EXPECT_EQ(list.DiscOf("noslash"), 0);  // a path without any backslash must end the search
    EXPECT_EQ(list.DiscOf(""), 0);
}

TEST(TabStrings, SplitsAtDelimitersOutsideDoubleByteCharacters) {
    const struct {
        std::string line;
        char delimiter;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\t\tb\t", '\t', {"a", "", "b"}},
        {"\ta", '\t', {"", "a"}},
        {"", '\t', {}},
        {"x|\x83\x7C|y", '|', {"x", "\x83\x7C", "y"}},  // ポ is 83 7C
        {"\x83", '\t', {"\x83"}},
    };
    // A trailing delimiter adds no empty field while a leading one does, and Field answers an
    // empty string for an index past the last field.
    for (const auto& c : cases) {
        TTabStrings tabs(c.delimiter);
        tabs.SetText(c.line);
        ASSERT_EQ(tabs.Count(), static_cast<int>(c.fields.size())) << c.line;
        for (int i = 0; i < tabs.Count(); ++i)
            EXPECT_EQ(tabs.Field(i), c.fields[static_cast<size_t>(i)]);
        EXPECT_EQ(tabs.Field(tabs.Count()), "");
    }
}

}  // namespace
}  // namespace kiso
