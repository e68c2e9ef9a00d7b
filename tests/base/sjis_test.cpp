#include "base/sjis.h"

#include <gtest/gtest.h>

namespace kiso {
namespace {

TEST(SjisFold, FoldsSingleByteLettersOnly) {
    // ア (83 41) must not become ャ (83 61); a lone final lead byte is a character of its own.
    EXPECT_EQ(AnsiLowerCase("AbC\x83\x41Z"), "abc\x83\x41z");
    EXPECT_EQ(AnsiUpperCase("ab\x83\x61z\x83"), "AB\x83\x61Z\x83");
    EXPECT_TRUE(SameText("Flag_A", "fLAG_a"));
    EXPECT_FALSE(SameText("\x83\x41", "\x83\x61"));
    EXPECT_FALSE(SameText("ab", "abc"));
}

}  // namespace
}  // namespace kiso
