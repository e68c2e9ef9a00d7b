#include "app/instance.h"

#include <gtest/gtest.h>

#include "base/cp932.h"

namespace kiso {
namespace {

TEST(InstanceName, UpperCasedWithEveryDelimiterADash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\GAMES\\ABC\\", "C:-GAMES-ABC-"},
        {"c:\\games\\abc", "C:-GAMES-ABC-"},
        {"/config", "-CONFIG-"},
        {"/home/me/Abc/", "-HOME-ME-ABC-"},
        {"/home/me/abc", "-HOME-ME-ABC-"},
        {"", "-"},
        // The second byte of 表 is '\' and the one of ソ is '\\' too: part of the character.
        {"/games/表", "-GAMES-表-"},
        {"/games/ソ\\", "-GAMES-ソ-"},
        // Only single-byte letters are upper-cased: ａ stays.
        {"/ａb", "-ａB-"},
    };
    for (const auto& [source, name] : cases)
        EXPECT_EQ(Cp932ToUtf8(InstanceName(Utf8ToCp932(source))), name) << source;
}

}  // namespace
}  // namespace kiso
