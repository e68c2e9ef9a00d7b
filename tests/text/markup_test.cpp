// Message markup: tokens, tags, styles and the glyphs a text becomes.
#include "text/markup.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/errors.h"
#include "expr/store.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfuncs.h"
#include "text/fontpixels.h"
#include "text/kswords.h"
#include "text_helpers.h"

namespace kiso {
namespace {

using testing::Dump;
using testing::Lines;
using testing::Parsed;
using testing::Sjis;

struct TCase {
    std::vector<std::string_view> lines;
    const char* glyphs;
};

TEST(Markup, TextBecomesGlyphs) {
    const TCase cases[] = {
        // Lines join with one blank; none after a blank or a tag.
        {{"ab", "cd"}, "ab cd"},
        {{"ab ", "cd"}, "ab cd"},
        {{"ab<BR>", "cd"}, "ab[BR]cd"},
        {{"a   b\tc"}, "a bc"},
        // Escapes; an unknown escape drops its backslash; a last backslash stays.
        {{"\\<B\\>\\n\\\\"}, "<B>n\\"},
        {{"\\<B\\>"}, "<B>"},
        {{"x\\"}, "x\\"},
        {{"<!-- a <B> -->x"}, "x"},
        {{"<STYLE>p { }</STYLE>y<script>z</SCRIPT>"}, "y"},
        {{"<!-- open"}, "<!-- open"},
        {{"<>"}, "<>"},
        {{"<XYZ>q</XYZ>"}, "q"},
        // Quoted runs hide tags and line breaks; both quotes show.
        {{"a\"<B>b", "c\"d"}, "a\"<B>bc\"d"},
        // Double-byte characters whose second byte is 0x5C are whole; authors' doubled
        // backslashes still give the character.
        {{"表示ソフト能力"}, "表示ソフト能力"},
        {{"表\\示"}, "表示"},
        {{"ﾊﾝｶｸ"}, "ﾊﾝｶｸ"},
        {{"<DIV ALIGN=RIGHT>x</DIV>"}, "[R]x[L]"},
        {{"<DIV ALIGN=TOP>x</DIV><DIV align=center>y"}, "[L]x[L][C]y"},
        {{"<INDENT>a<UNDENT><BR CLEAR><CLEAR>"}, "[>]a[<][BR!][BR!]"},
        {{"<IMG SRC=a.brm ALIGN=LEFT><IMG SRC=\"b c.brm\" ALIGN=top><IMG>"},
         "[I:a.brm:5][I:b c.brm:4]"},
        {{"<EVENT VALUE=\"go\\nnow\"><EVENT VALUE=stop END><EVENT>"}, "[E:go\r\nnow][E!stop][E:]"},
        {{"<VAR NAME=\"a + b\"><VAR>"}, "[V:a + b]"},
        // A lone '=' is an attribute of its own, so this ends.
        {{"<FONT SIZE=>x</FONT>"}, "x"},
        {{"<FONT = B>y"}, "y"},
    };
    for (const TCase& c : cases) {
        TKsWord text;
        TArrayString lines;
        for (std::string_view line : c.lines)
            lines.push_back(Sjis(line));
        text.ParseMarkup(lines);
        EXPECT_EQ(Dump(text), c.glyphs) << c.lines.front();
    }
}

TArrayString Tokens(std::initializer_list<std::string_view> utf8) {
    TArrayString texts;
    for (const TMarkupToken& token : SplitMarkup(Lines(utf8)))
        texts.push_back(token.text);
    return texts;
}

TEST(Markup, PreKeepsBlanksAndBreaksAsTokens) {
    EXPECT_EQ(Tokens({"<PRE>", "A  B", "</PRE>"}), (TArrayString{"<PRE>", "A B", "</PRE>"}));
    EXPECT_EQ(Tokens({"<PRE>", "A  B", "C\tD", "</PRE>x"}),
              (TArrayString{"<PRE>", "A B", "<BR>", "C        D", "</PRE>", "x"}));
    EXPECT_EQ(Tokens({"<TEXTAREA>", "a", "b", "</TEXTAREA>"}),
              (TArrayString{"<TEXTAREA>", "a", "b", "</TEXTAREA>"}));
    EXPECT_EQ(Parsed({"<PRE>", "A  B", "C", "</PRE>"}), "A B[BR]C");
}

TEST(Markup, TagsReadNamesAndValues) {
    TTag tag;
    tag.Parse("<FONT size=12 COLOR='#00FF00' NAME=\"a b\" BORDER x=\"open>");
    EXPECT_EQ(tag.TagText, "<FONT>");
    EXPECT_EQ(tag.TagCode(), 6);
    EXPECT_EQ(tag.IntAttr("SIZE", 0), 12);
    EXPECT_EQ(tag.ColorAttr("COLOR", -1), 0x00FF00);
    EXPECT_EQ(tag.AttrValue("NAME", "-"), "a b");
    EXPECT_EQ(tag.AttrValue("BORDER", "-"), "");
    EXPECT_EQ(tag.AttrValue("MISSING", "-"), "-");
    EXPECT_EQ(tag.AttrValue("X", "-"), "open");  // an unclosed quote runs to the next blank
    tag.Parse("<FONT COLOR=#FF0000 BCOLOR=red SCOLOR=#FFF>");
    EXPECT_EQ(tag.ColorAttr("COLOR", -1), 0x0000FF);
    EXPECT_EQ(tag.ColorAttr("BCOLOR", 7), 7);
    EXPECT_EQ(tag.ColorAttr("SCOLOR", -1), 0xFF0F00);
    tag.Parse("<A = B>");
    EXPECT_EQ(tag.Attributes, (TArrayString{"=", "B"}));
}

TEST(Markup, StylesAreSwitchesAndStacks) {
    TKsWord text;
    text.ParseMarkup(Lines({"<B><B>x</B>y</B><FONT SIZE=20><FONT>z</FONT>w</FONT>v",
                            "<FONT COLOR=#FF0000 BORDER><FONT COLOR=red BORDER=-3 SHADOW=2>c"
                            "</FONT></FONT><NOBR><RUBY VALUE=かな>n</NOBR></RUBY><U><S><I>s"}));
    ASSERT_EQ(Dump(text), "xyzwv cns");
    const auto at = [&](int i) { return text.GlyphAt(i); };
    EXPECT_EQ(at(0)->GetStyle(), kStyleBold);
    EXPECT_EQ(at(1)->GetStyle(), 0);  // one </B> ends bold however often it was opened
    EXPECT_EQ(at(2)->GetFontSize(), 20);
    EXPECT_EQ(at(3)->GetFontSize(), 20);
    EXPECT_EQ(at(4)->GetFontSize(), 0);
    EXPECT_EQ(at(6)->GetColor(), 0x0000FF);  // a colour word keeps the colour
    EXPECT_EQ(at(6)->GetBorder(), 0);
    EXPECT_EQ(at(6)->GetShadow(), 2);
    EXPECT_TRUE(at(7)->GetNoBreak());
    EXPECT_EQ(at(7)->GetRuby(), Sjis("かな"));
    EXPECT_EQ(at(8)->GetStyle(), kStyleUnderline | kStyleStrikeOut | kStyleItalic);
    EXPECT_FALSE(at(8)->GetNoBreak());
    EXPECT_EQ(at(8)->GetRuby(), "");
    // Glyphs that look alike share one record, which counts its users: six looks (bold, plain,
    // size 20, the red one, the ruby one, the underlined one).
    int32_t users = 0;
    for (int32_t i = 0; i < text.Decorations.Count(); ++i)
        users += text.Decorations.At(i)->RefCount;
    EXPECT_EQ(users, text.GlyphCount());
    EXPECT_EQ(text.Decorations.Count(), 6);
}

TEST(Markup, FontBorderBareMeansOneAndNegativeMeansNone) {
    TKsWord text;
    text.ParseMarkup(Lines({"<FONT BORDER>a</FONT><FONT BORDER=-3>b</FONT>c"}));
    text.DefaultBorder = 5;
    EXPECT_EQ(text.GlyphAt(0)->GetBorder(), 1);
    EXPECT_EQ(text.GlyphAt(1)->GetBorder(), 0);
    EXPECT_EQ(text.GlyphAt(2)->GetBorder(), 5);  // -1 reads as the text's default
}

TEST(Markup, LinksAndWaitsGoToEveryRealGlyph) {
    TKsWord text;
    text.ParseMarkup(Lines({"<A HREF=\"go\\nnow\"><WAIT VALUE=7>a<IMG SRC=p></WAIT>b</A>c"}));
    EXPECT_EQ(text.GlyphAt(0)->GetLink(), "go\r\nnow");
    EXPECT_EQ(text.GlyphAt(0)->GetWait(), 7);
    EXPECT_EQ(text.GlyphAt(1)->GetLink(), "go\r\nnow");
    EXPECT_EQ(text.GlyphAt(1)->GetWait(), 7);
    EXPECT_EQ(text.GlyphAt(2)->GetWait(), 50);  // TextDelay without a variable store
    EXPECT_EQ(text.GlyphAt(3)->GetLink(), "");
}

TEST(Markup, AnchorWithoutHrefFailsKeepingWhatCameBefore) {
    TKsWord text;
    try {
        text.ParseMarkup(Lines({"ab<A>c"}));
        FAIL() << "no error";
    } catch (const EKisoError& e) {
        EXPECT_EQ(std::string(e.what()), Sjis("<A>タグにHREF値がありません"));
    }
    EXPECT_EQ(Dump(text), "ab");
}

// A text with variables x (a value with a line break) and n.
class VarText : public ::testing::Test {
  protected:
    VarText() {
        RegisterValueFunctions(funcs_, params_, random_);
        bool created;
        params_.Declare("x", PT_STR, vsGlobal, created).SetStr("x\r\ny");
        params_.Declare("n", PT_INT, vsGlobal, created).SetInt(42);
        params_.SetTextDelay(30);
        context_.params = &params_;
        context_.funcs = &funcs_;
    }

    TParamHost host_;
    TParamCollection params_{host_};
    TSysFuncMan funcs_;
    TScriptRandom random_;
    TTextContext context_;
};

TEST_F(VarText, VariablesExpandWithoutTypingSteps) {
    TKsWord text(&context_);
    text.ParseMarkup(Lines({"<FONT SIZE=9>a<VAR NAME=x>b<VAR NAME=\" n * 2 \"><VAR NAME=nope+>"}));
    ASSERT_EQ(Dump(text), "a[V:x]b[V: n * 2 ][V:nope+]");
    const int32_t step_of_b = text.StepOfGlyph(text.GlyphAt(2));
    text.PrepareRange(0, -1);
    ASSERT_EQ(Dump(text), "a[V:x]x[vBR]yb[V: n * 2 ]84[V:nope+]");
    EXPECT_EQ(text.StepOfGlyph(text.GlyphAt(5)), step_of_b);
    EXPECT_EQ(text.GlyphAt(2)->GetFontSize(), 9);
    EXPECT_EQ(text.GlyphAt(2)->GetWait(), 30);
    EXPECT_EQ(text.GlyphAtStep(0), 0);
    EXPECT_EQ(text.GlyphAtStep(2), 2);  // after a and the variable: its first character
    EXPECT_EQ(text.GlyphAtStep(3), 6);
    EXPECT_EQ(text.GlyphAtStep(6), -1);

    TArrayString values;
    for (int32_t i = 0; i < text.GlyphCount(); ++i)
        text.GlyphAt(i)->RecordValues(values);
    EXPECT_EQ(values, (TArrayString{"x=x\x01y", " n * 2 =84", "nope+="}));
    text.UnprepareRange(0, -1);
    EXPECT_EQ(Dump(text), "a[V:x]b[V: n * 2 ][V:nope+]");
}

TEST_F(VarText, RecordedValuesComeFirstMatchedByTheWholeExpression) {
    TKsWord text(&context_);
    text.ParseMarkup(Lines({"<VAR NAME=\"n==42\"><VAR NAME=M>"}));
    text.VarValues = {"n=stale", "n==42=yes", "m=old\x01line"};
    text.PrepareRange(0, -1);
    EXPECT_EQ(Dump(text), "[V:n==42]yes[V:M]old[vBR]line");
}

}  // namespace
}  // namespace kiso
