// Page and project listings: every command kind and layout builds back byte for byte, a listing
// written by hand builds the page it says, and mistakes are reported by line.
#include <gtest/gtest.h>

#include "all_kinds.h"
#include "base/cp932.h"
#include "script/controlcoms.h"
#include "script/pagelisting.h"
#include "script/projectlisting.h"
#include "script_fixture.h"

namespace kiso::test {
namespace {

// Runs the page's own writer into a new string; this is the rebuilt side of every comparison.
std::string SaveBytes(const TPage& page) {
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    return bytes;
}

// Empty when equal, else where the bytes part.
std::string Diff(const std::string& a, const std::string& b) {
    // Equal bytes give an empty string, so the tests can compare the result with "". Otherwise the
    // loop stops at the shorter length: "ab" against "abc" reports byte 2 with sizes 2 and 3.
    if (a == b) return {};
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "differ at byte " + std::to_string(i) + " (sizes " + std::to_string(a.size()) + ", " +
           std::to_string(b.size()) + ")";
}

// bytes -> listing -> bytes.
std::string RoundTrip(const std::string& bytes, std::string* listing_out = nullptr) {
    // Whatever the loader leaves unread, counted from in.Position(), goes into the listing.
    // BuildPageFromListing hands it back as the tail, and the tail goes after the rebuilt page. A
    // match therefore proves that both the commands and any trailing bytes survive the trip.
    TPage page("t.ksb");
    TByteReader in(bytes, "t.ksb");
    page.Load(in);
    const std::string listing = PageListing(page, std::string_view(bytes).substr(in.Position()));
    if (listing_out) *listing_out = listing;
    TPage rebuilt("t.ksb");
    const std::string tail = BuildPageFromListing(listing, rebuilt);
    return SaveBytes(rebuilt) + tail;
}

TEST(PageListingTest, EveryKindAtEveryVersionBuildsBackExactly) {
    for (int32_t version : {103, 104, 105, 106, 107, 108, 110, 111, 113}) {
        const std::string bytes = AllKindsPage(version);
        std::string listing;
        EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "") << listing;
        // Bytes after the last command must go through the listing unchanged as well.
        EXPECT_EQ(Diff(RoundTrip(bytes + "trailing"), bytes + "trailing"), "");
    }
}

TEST(PageListingTest, UnusualLayoutsBuildBackExactly) {
    std::vector<std::string> pages;
    // Entries of 25 bytes carry padding, 70 entries go past the usual count, and 0 by 0 has no
    // table at all. The expression for ImgNew is written only when the table has an entry for that
    // kind, because otherwise Build drops its set.
    for (auto [entries, size] : {std::pair{61, 25}, {70, 21}, {0, 0}}) {
        PageEncoder p;
        p.SetTableLayout(entries, size);
        p.SetProps(ckImgNew, {1});
        p.Cmd(ckImgNew);
        if (entries > ckImgNew) p.E("x");
        pages.push_back(p.Build());
    }
    PageEncoder odd;
    // Only the low seven bits of 0x87 give the kind, which is Wait, and Wait's three expressions
    // follow. The negative depth and line and the flag bytes outside 0 and 1 must come back as
    // stored.
    odd.Cmd(0x87, -3, 7, -12, 9).E("").E("100").E("");  // kind byte, depth, flags, line
    odd.Cmd(ckCalc, 100, 0, 0, 1).E("a = 1");
    odd.While(0, "", 0).Break(1, "TRUE", 0);  // loop targets that cannot be worked out
    odd.SetProps(ckCalc, {5, 166});           // a set on a kind that has no properties
    pages.push_back(odd.Build());
    // The explicit length keeps the bytes after the first zero. A version-114 page loads with no
    // commands, so everything after the header must come back as the tail.
    pages.push_back(std::string("\x72\x00\x00\x00whatever follows", 20));  // version 114
    for (const std::string& bytes : pages) {
        std::string listing;
        EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "") << listing;
    }
}

// A target is shown as a label only where it lies in this page: a command that names another
// page (jumps, calls, resets, a save's resume page) keeps its number.
TEST(PageListingTest, TargetsInOtherPagesStayNumbers) {
    // An empty page name is tried as well as a real one, and in both cases the commands before the
    // same-page Jump must keep target 1 as a number.
    for (const char* other : {"other.ksb", ""}) {
        PageEncoder p;
        p.Calc(0, "a = 1").Label(0, "top");
        p.Jump(0, other, 1, "TRUE").Call(0, other, 1, "", "TRUE");
        p.PCReset(0, other, 1, true).Reset(0, other, 1);
        p.Cmd(ckGameSave).E("1").Str(other).I32(1).E("\"c\"");
        // Here the commands name this page, "T.KSB" in another case among them. The checks below
        // expect labels for all of these, so the page-name comparison ignores case.
        p.Jump(0, "t.ksb", 1, "TRUE").PCReset(0, "T.KSB", 1, false);
        p.Cmd(ckGameSave).E("1").Str("t.ksb").I32(1).E("\"c\"");
        const std::string bytes = p.Build();
        std::string listing;
        EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "") << listing;
        // Cuts the listing just before the first same-page command, so only the other-page
        // commands are searched for ":top".
        const std::string others = listing.substr(0, listing.find("Jump t.ksb"));
        EXPECT_EQ(others.find(":top"), std::string::npos) << listing;
        EXPECT_NE(listing.find("PCReset T.KSB :top\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("resume=t.ksb target=:top"), std::string::npos) << listing;
    }
}

// Expressions in byte forms the compiler never writes still build back, in the raw form.
TEST(PageListingTest, ExpressionsBeyondTheCompilerUseTheRawForm) {
    // Writes an operation's code byte, its destination name and an int32; the operand bytes that
    // follow are written by hand.
    auto op = [](TByteWriter& w, uint8_t code, const std::string& dest, int32_t n) {
        w.WriteByte(code);
        w.WriteString(dest);
        w.WriteInt32(n);
    };
    std::vector<std::string> exprs;
    {
        std::string e;
        TByteWriter w(e);
        // The leading int32 is the number of operations, 3 here and 1 below. ExprBytes writes 0
        // for an expression without operations.
        w.WriteInt32(3);
        op(w, 1, "x", 1);  // a float literal with no short decimal form
        w.WriteByte(2);
        w.WriteExtended(0.1L);
        op(w, 11, "", 1);  // a function number past the table, an empty destination
        w.WriteByte(200);
        w.WriteByte(3);
        w.WriteByte(7);  // a flag byte other than 0 and 1
        op(w, 99, "y z", 1);
        w.WriteByte(4);
        // Mixes characters the listing must escape (line break, quotes, backslash) with bytes
        // outside ASCII.
        w.WriteString("line\nbreak \"q\" \\ \x81\x40 \x82");
        exprs.push_back(e);
    }
    {
        std::string e;
        TByteWriter w(e);
        w.WriteInt32(1);
        op(w, 1, "n", 1);
        w.WriteByte(1);
        w.WriteInt32(-5);  // a negative literal: source would compile to 0 - 5
        exprs.push_back(e);
    }
    for (const std::string& e : exprs) {
        PageEncoder p;
        p.Cmd(ckCalc);
        // Cmd(ckCalc) writes only the base record. Because that record is the last in the body,
        // the hand-made bytes appended after Build become its expression.
        std::string bytes = p.Build() + e;
        std::string listing;
        EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "") << listing;
        EXPECT_NE(listing.find("raw{"), std::string::npos);
    }
}

TEST(PageListingTest, SourceTextIsShownWhereItCompilesBack) {
    PageEncoder p;
    // Covers precedence, unary minus, string joining with escapes, indexing, comparison and bit
    // operators. None of them may fall back to raw{, and the first must appear exactly as written.
    for (const char* e : {"a = b + c * 2", "x = (a - b) - c", "y = -x * 2", "-x * 2 + 1",
                          "s = \"ソー表\\\" \\\\n\" ++ Copy(t, 1, 2)", "arr[i + 1, 2] = f >= 1.5",
                          "z = TRUE <> (a | b & c ^ d)"})
        p.Calc(0, e);
    std::string listing;
    const std::string bytes = p.Build();
    EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "");
    EXPECT_EQ(listing.find("raw{"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Calc a = b + c * 2\n"), std::string::npos) << listing;
    // The listing holds UTF-8 while the page holds CP932, so the converted text is searched for.
    EXPECT_NE(listing.find(Cp932ToUtf8("ソー表")), std::string::npos) << listing;
}

// Listings are written like the authoring tool's sources: PR_ and LT_ names are numbers. A
// stored variable that happens to carry such a name still comes back exactly.
TEST(PageListingTest, ComponentConstantsAreNumbers) {
    TPage page("t.ksb");
    // The expected fragment is two integer operands in a row, 3 and 27. Each has the byte 1 in
    // front, the same byte the raw-form test writes before an int32 literal.
    BuildPageFromListing("Calc x = PR_LEFT + LT_CABINET\n", page);
    std::string expected;
    TByteWriter out(expected);
    out.WriteByte(1);
    out.WriteInt32(3);
    out.WriteByte(1);
    out.WriteInt32(27);
    EXPECT_NE(SaveBytes(page).find(expected), std::string::npos);

    PageEncoder stored;
    stored.Calc(0, "x = PR_LEFT");
    const std::string bytes = stored.Build();
    EXPECT_EQ(Diff(RoundTrip(bytes), bytes), "");
}

// A message is listed as the markup it compiles from; a stored stream that markup cannot make
// stays in hex. Both build back exactly.
TEST(PageListingTest, MessagesAreListedAsMarkup) {
    TPage page("t.ksb");
    // Covers font attributes, escaped angle brackets, bold, BR CLEAR, an anchor with escapes in
    // its quoted value, an event and a variable, followed by a window field.
    BuildPageFromListing(
        R"(TextIns "<FONT SIZE=20 COLOR=#FF0000>赤</FONT>い \\<B\\> <B>b</B><BR CLEAR>)"
        R"(<A HREF=\"go\\nnow\">x</A><EVENT VALUE=\"e\" END><VAR NAME=\"n\">" window=mes)"
        "\n",
        page);
    std::string bytes = SaveBytes(page);
    std::string listing;
    EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "");
    EXPECT_NE(listing.find(R"(TextIns "<FONT SIZE=20 COLOR=#FF0000>赤</FONT>い \\<B\\> <B>b)"),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("hex:"), std::string::npos) << listing;

    PageEncoder stored;
    stored.Cmd(ckTextIns);
    const std::string v0 = std::string("\0\0\0\0\1\0\0\0\3\1", 10);  // no styles, one BR CLEAR
    // A TextIns is its stored stream followed by four expressions.
    stored.Str(v0).E("").E("").E("").E("");
    bytes = stored.Build();
    EXPECT_EQ(Diff(RoundTrip(bytes, &listing), bytes), "");
    // The ten stream bytes appear as hex because markup cannot produce them.
    EXPECT_NE(listing.find("TextIns hex:0000000001000000"), std::string::npos) << listing;
}

class HandWrittenTest : public ScriptTest {};

TEST_F(HandWrittenTest, AListingBuildsTheBlocksLoopsAndTargetsItSays) {
    const std::string listing = R"(# sums the odd numbers below 10, stopping at 7
page version=113

Label top
WhileInit i = 0
While i < 10
  If i % 2 == 0
    Continue TRUE
  Elseif i == 7
    Break TRUE
  Calc sum = sum + i
WhileLoop i = i + 1
Call sub.ksb result=r arg=sum arg={"x y"}
Jump main.ksb :top if={r < 0}
[nocontinue line=40] Calc done = 1
Calc after = 1
ImgNew name={"bg"} left=10
)";
    TPage page("main.ksb");
    BuildPageFromListing(listing, page);
    // Expected records are Label 0, WhileInit 1, While 2, If 3, Continue 4, Elseif 5, Break 6,
    // Calc 7, WhileLoop 8, Call 9, Jump 10, the two Calcs 11 and 12, and ImgNew 13.
    ASSERT_EQ(page.Count(), 14);
    const auto& loop = static_cast<const TComWhile&>(page.Command(2));
    // The loop exit is the record after WhileLoop. Continue goes to WhileLoop (8), and Break goes
    // to the exit (9).
    EXPECT_EQ(loop.exit_target_, 9);
    EXPECT_EQ(static_cast<const TComWhileLoop&>(page.Command(8)).head_target_, 2);
    EXPECT_EQ(static_cast<const TComContinue&>(page.Command(4)).target_, 8);
    EXPECT_EQ(static_cast<const TComBreak&>(page.Command(6)).target_, 9);
    // main.ksb is this page, so :top resolves to the Label at position 0.
    EXPECT_EQ(static_cast<const TComJump&>(page.Command(10)).target_, 0);
    EXPECT_EQ(page.Command(7).depth_, 1);
    EXPECT_EQ(page.Command(4).depth_, 2);
    EXPECT_EQ(page.Command(11).line_, 40);
    EXPECT_EQ(page.Command(11).continue_, 0);
    EXPECT_EQ(page.Command(12).line_, 13);
    EXPECT_EQ(page.Command(12).continue_, 1);
    EXPECT_EQ(page.PropertySet(ckImgNew)[0], 0x09);  // name (0) and left (3)

    pages.files["main.ksb"] = SaveBytes(page);
    TPage sub("sub.ksb");
    BuildPageFromListing("Calc @Result = @ParamStr[0] ++ \"/\" ++ @ParamStr[1]\n", sub);
    sub.SetResultType(4);
    pages.files["sub.ksb"] = SaveBytes(sub);
    // The page's variables are made global, and r is declared as a string, so the run can read
    // them back.
    for (const char* v : {"i", "sum", "done", "after"})
        Global(v);
    bool created = false;
    params.Declare("r", PT_STR, vsGlobal, created);
    StartAt("main.ksb");
    Tick();
    // The loop adds i = 1, 3 and 5 and skips even values, then breaks at 7 before adding it: 9.
    // Call passes 9 and "x y", so the sub page returns "9/x y".
    EXPECT_EQ(Int("sum"), 1 + 3 + 5);
    EXPECT_EQ(Str("r"), "9/x y");
    EXPECT_EQ(Int("done"), 1);
    // The nocontinue prefix stops the run after "done", so "after" is set only on the next Tick.
    EXPECT_EQ(Int("after"), 0);
    Tick();
    EXPECT_EQ(Int("after"), 1);
}

TEST(PageListingTest, MistakesAreReportedByLine) {
    struct Case {
        const char* listing;
        const char* message;
    };
    // Messages are matched by prefix, so the unbalanced-parenthesis case checks only the line
    // number.
    const Case cases[] = {
        {"Calc a = 1\nFrobnicate\n", "line 2: unknown command Frobnicate"},
        {"page version=106\nWait 100 uninterruptible=TRUE\n", "line 2: no field uninterruptible"},
        {"Jump main.ksb :nowhere\n", "line 1: no label nowhere"},
        {"Jump other.ksb :x\n", "line 1: a :label names a command of this page"},
        {"Calc a = 1\n   Calc b = 1\n", "line 2: indentation is two blanks a level"},
        {"Calc a = (1\n", "line 1: "},
        {"Break TRUE target=x\n", "line 1: a number expected"},
        {"While TRUE\n", "line 1: this loop command has no matching While/WhileLoop"},
        {"props ImgNew left\nImgNew top=1\n", "line 2: the property top is not in"},
        {"Jump a 1 2\n", "line 1: too many values"},
        {"VarNew x int value={1\n", "line 1: unclosed '{'"},
        {"page version=102\nCalc a = 1\n", "line 1: the player reads no page older than"},
    };
    for (const Case& c : cases) {
        TPage page("main.ksb");
        try {
            BuildPageFromListing(c.listing, page);
            ADD_FAILURE() << c.listing;
        } catch (const EKisoError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message))
                << c.listing << " gave: " << e.what();
        }
    }
}

TEST(ProjectListingTest, EveryVersionAndVariableKindBuildsBackExactly) {
    // Exit page, store status and media extensions change with the version, so each version is
    // checked with values that depend on it. -7 is included as well.
    for (int32_t version : {-7, 103, 104, 106, 109, 110, 112, 113, 114}) {
        TProjectSetting s;
        s.version = version;
        // Converted text, quotes and bytes outside valid text together.
        s.title = Utf8ToCp932("題名 \"q\"") + "\x80\xFF\x81";
        s.screen_width = 800;
        s.start_page = "start.ksb";
        s.exit_page = version >= 110 ? "exit.ksb" : "";
        s.store_status = version > 103 ? 1 : 0;
        s.media_exts = version >= 109 ? ".ogg" : ".wav.wma.ogg.mid";
        s.variables.resize(7);
        s.variables[0] = {1, "i", -4, {}, 0, ""};
        s.variables[1].type = 2;
        s.variables[1].name = "f";
        s.variables[1].SetFloatValue(0.1L);
        s.variables[2].type = 2;
        s.variables[2].name = "g";
        s.variables[2].SetFloatValue(2.5L);
        s.variables[3] = {3, "b", 0, {}, 9, ""};
        s.variables[4] = {4, "s", 0, {}, 0, "a\r\nb"};
        s.variables[5] = {7, "odd", 0, {}, 0, ""};
        // A NaN with a payload, which no arithmetic would keep.
        s.variables[6] = {2, "nan", 0, {1, 2, 3, 4, 5, 6, 7, 0xC0, 0xFF, 0x7F}, 0, ""};
        s.folder_disks.Add("cd2", 2);
        std::string bytes;
        TByteWriter out(bytes);
        s.Write(out);
        // As in the page round trip, bytes after the setting must pass through the listing as its
        // tail.
        bytes += "tail";
        TProjectSetting read;
        TByteReader in(bytes, "kiso.kpb");
        read.Read(in);
        const std::string listing =
            ProjectListing(read, std::string_view(bytes).substr(in.Position()));
        TProjectSetting built;
        const std::string tail = BuildProjectFromListing(listing, built);
        std::string rebuilt;
        TByteWriter out2(rebuilt);
        built.Write(out2);
        EXPECT_EQ(Diff(rebuilt + tail, bytes), "") << listing;
    }
}

TEST(ProjectListingTest, DefaultsAndMistakes) {
    TProjectSetting s;
    // Fields the listing leaves out take defaults: start page start.ksb, screen width 640.
    BuildProjectFromListing("project version=113\ntitle Demo\nvar int score 3\n", s);
    EXPECT_EQ(s.title, "Demo");
    EXPECT_EQ(s.start_page, "start.ksb");
    EXPECT_EQ(s.screen_width, 640);
    EXPECT_EQ(s.variables.size(), 1u);
    // These are a listing without a project line, an exit page at version 109, a screen line with
    // a single value, and an unknown keyword.
    for (const char* bad : {"title x\n", "project version=109\nexit e.ksb\n",
                            "project version=113\nscreen 1\n", "project version=113\nfoo 1\n"})
        EXPECT_THROW(BuildProjectFromListing(bad, s), EKisoError) << bad;
}

}  // namespace
}  // namespace kiso::test
