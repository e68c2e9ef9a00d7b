// Message history: entry lists, history pages and Extract, page-mode entries, read marks,
// recording in both modes, showing, and the save blocks at every version.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/cp932.h"
#include "base/errors.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "support/le_bytes.h"
#include "text/markupsource.h"

namespace kiso {
namespace {

using test::Bytes;

// Page names and markup in these tests are compared as CP932 bytes, so every Japanese literal
// passes through here before it reaches a history or a text source.
std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

// Script pages whose text commands hold compiled markup: page "a.ksb" command 3, and so on.
class FakeTexts : public ITextCommands {
  public:
    // Compiles the markup once when it is put, so that TextStream hands out the compiled form.
    void Put(const std::string& page, int32_t command, const std::string& markup) {
        texts[{page, command}] = CompileMarkup({Sjis(markup)});
    }
    // The match is exact and case-sensitive, which lets a test make a page count as gone simply by
    // never putting it.
    bool PageExists(std::string_view page) override {
        for (const auto& [key, text] : texts) {
            if (key.first == page) return true;
        }
        return false;
    }
    // Only hits raise `reads`, so the count shows how many times a commit measured real text.
    std::optional<std::string> TextStream(std::string_view page, int32_t command) override {
        const auto it = texts.find({std::string(page), command});
        if (it == texts.end()) return std::nullopt;
        ++reads;
        return it->second;
    }

    std::map<std::pair<std::string, int32_t>, std::string> texts;
    int reads = 0;
};

// A message window as a history sees it, recording what it is told.
class FakeWindow : public IHistoryWindow {
  public:
    void SetHistoryState(uint8_t s) override { state = s; }
    void ClearOldEntries() override { old.clear(); }
    // Folds each call into one "name:command:WxH:page" string so that a test can compare the whole
    // call list at once.
    void AddOldEntry(std::string name, int32_t command, int32_t width, int32_t height,
                     int32_t page_index) override {
        old.push_back(name + ":" + std::to_string(command) + ":" + std::to_string(width) + "x" +
                      std::to_string(height) + ":" + std::to_string(page_index));
    }
    void SetOffsetY(int32_t offset) override { offset_y = offset; }
    TKisoHistData& Entries() override { return entries; }
    void SetHistoryOffset(int32_t offset) override { history_offset = offset; }
    void ShowRebuilt() override { ++shown; }

    // The defaults of -1 and 99 below are values no call writes in these tests, so a changed field
    // proves its setter ran.
    uint8_t state = 0;
    std::vector<std::string> old;
    int32_t offset_y = -1;
    TKisoHistData entries;
    int32_t history_offset = 99;
    int shown = 0;
};

TEST(HistData, NamesAreStoredOnceAndTheTotalSums) {
    TKisoHistData list;
    // The arguments after the name are the command, the snapshot, the height and a glyph value
    // that At reports as LastGlyph.
    list.Add("a.ksb", 1, "", 10, -1, 0);
    // This name differs from the one before it only in case, so it is stored as "" and NameOf
    // resolves it to the earlier spelling.
    list.Add("A.KSB", 2, "", 20, 5, 1);
    list.Add(Sjis("ア.ksb"), 3, "", 30, -1, 0);
    list.Add(Sjis("ヂ.ksb"), 4, "x=1", 40, -1, 0);  // ア and ヂ differ only in a second byte
    EXPECT_EQ(list.At(1).PageName, "");
    EXPECT_EQ(list.NameOf(1), "a.ksb");
    // The case-insensitive comparison must not merge these two names, so the later one keeps its
    // full spelling.
    EXPECT_EQ(list.At(3).PageName, Sjis("ヂ.ksb"));
    // 10 + 20 + 30 + 40 = 100.
    EXPECT_EQ(list.TotalHeight(), 100);

    std::string bytes;
    TByteWriter out(bytes);
    list.SaveToStream(out);
    TKisoHistData copy;
    TByteReader in(bytes, "list");
    copy.LoadFromStream(in, 138);
    EXPECT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.At(3).Snapshot, "x=1");
    EXPECT_EQ(copy.At(1).LastGlyph, 5);
    // Before version 124 entries hold no snapshot.
    const std::string v123 = Bytes().I32(1).Str("p.ksb").I32(7).I32(0).I32(-1).I32(12).I32(12).out;
    TByteReader old_in(v123, "old");
    // In order, the fields are a count of 1, the name, command 7, then 0, -1, 12 and 12 with no
    // snapshot; Remaining() being zero shows that the version-123 layout is consumed exactly.
    copy.LoadFromStream(old_in, 123);
    EXPECT_EQ(old_in.Remaining(), 0u);
    EXPECT_EQ(copy.NameOf(0), "p.ksb");
    copy.Add("P.KSB", 8, "", 12, -1, 0);  // a loaded list's last name counts too
    EXPECT_EQ(copy.At(1).PageName, "");
    // A count larger than the block is refused and changes nothing.
    const std::string bad = Bytes().I32(1000).I32(0).out;
    TByteReader bad_in(bad, "bad");
    // A count of 1000 with only four bytes behind it must fail before the list is touched, so it
    // still holds the two entries from above.
    EXPECT_THROW(copy.LoadFromStream(bad_in, 138), EReadError);
    EXPECT_EQ(copy.Count(), 2);
}

// History pages of 150 + 150 and 150 pixels (entries of 100, 50, 150 and 150).
TKisoHistDataList ThreePages() {
    TKisoHistDataList pages;
    TKisoHistData& first = pages.Add();
    first.Add("p", 0, "", 100, -1, 0);
    first.Add("p", 1, "", 50, -1, 0);
    first.Add("p", 2, "", 150, -1, 0);
    pages.Add().Add("p", 3, "", 150, -1, 0);
    return pages;
}

// The offset is where the first extracted entry begins minus `start`, so it is zero or negative.
TEST(HistData, ExtractTakesTheEntriesCoveringARange) {
    const TKisoHistDataList pages = ThreePages();
    const struct {
        int64_t start, wanted;
        const char* commands;
        int32_t offset;
    } cases[] = {
        {0, 1000, "0123", 0},  // everything from the top
        {0, 100, "0", 0},
        {120, 10, "1", -20},  // the entry holding the start begins 20 above it
        {120, 100, "12", -20},
        {299, 2, "23", -149},  // across the history pages
        {300, 1, "3", 0},
    };
    for (const auto& c : cases) {
        TKisoHistData out;
        int32_t offset = 99;
        pages.Extract(c.start, c.wanted, offset, out);
        std::string commands;
        for (int32_t i = 0; i < out.Count(); ++i)
            commands += std::to_string(out.At(i).CommandIndex);
        EXPECT_EQ(commands, c.commands) << c.start << "+" << c.wanted;
        EXPECT_EQ(offset, c.offset) << c.start;
    }
    TKisoHistData out;
    int32_t offset = 99;
    // 450 is the total of all three history pages, so a start there covers no entry.
    pages.Extract(450, 10, offset, out);  // past the end: nothing, the offset untouched
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(offset, 99);
}

TEST(HistData, OldEntriesHandTheirNameOnWhenTheFirstGoes) {
    THistoryOldDataList list;
    // Old entries are stored in the same way: a name equal, ignoring case, to the last stored name
    // becomes "".
    list.Add("a.ksb", 1, 0, 640, 120);
    list.Add("A.ksb", 2, 1, 640, 120);
    list.Add("a.KSB", 3, 0, 640, 120);
    EXPECT_EQ(list.At(1).PageName, "");
    EXPECT_EQ(list.At(2).PageName, "");
    // Removing the first entry would leave the next one with an empty name, so the name is moved
    // onto it and NameOf still resolves.
    list.Delete(0);
    EXPECT_EQ(list.At(0).PageName, "a.ksb");
    EXPECT_EQ(list.NameOf(1), "a.ksb");
    list.Add("b.ksb", 4, 0, 640, 120);
    list.Delete(2);  // the last entry, and with it the last name, goes
    // With b.ksb deleted, the last stored name is "a.ksb" again, so "A.KSB" is stored as "".
    list.Add("A.KSB", 5, 0, 640, 120);
    EXPECT_EQ(list.At(2).PageName, "");
    // Data of version 112 and below holds the list in columns.
    const std::string columns = Bytes()
                                    .I32(2)
                                    .Str("x")
                                    .Str("")
                                    .I32(5)
                                    .I32(6)
                                    .I32(0)
                                    .I32(1)
                                    .I32(320)
                                    .I32(100)
                                    .I32(330)
                                    .I32(110)
                                    .out;
    TByteReader in(columns, "columns");
    // Column data gives all names first and then each field for every entry; the second name, "",
    // resolves through "x".
    list.LoadFromStream(in, 112);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.NameOf(1), "x");
    EXPECT_EQ(list.At(1).CommandIndex, 6);
    EXPECT_EQ(list.At(1).PageIndex, 1);
    EXPECT_EQ(list.At(1).WindowHeight, 110);
    list.Add("X", 7, 2, 320, 100);
    EXPECT_EQ(list.At(2).PageName, "");
}

TEST(ReadList, PagesAreMarkedOnceWhenTheirWindowCommits) {
    TKisoReadList reads;
    // The third argument of SetPending is the same value as IsRead's third argument, and the
    // command is the last.
    reads.SetPending("mes", "a.ksb", 0, 4);
    reads.Commit("other");  // another window's commit does nothing
    EXPECT_FALSE(reads.IsRead("a.ksb", 4, 0));
    reads.Commit("mes");
    // Page names in read marks are matched without regard to case.
    EXPECT_TRUE(reads.IsRead("A.KSB", 4, 0));
    EXPECT_FALSE(reads.IsRead("a.ksb", 4, 1));
    reads.SetPending("mes", "a.ksb", 0, 4);
    // The page's mark count stays at 2 in the saved bytes below, which shows that the repeated
    // commit added nothing.
    reads.Commit("mes");  // already marked: the mark is not added again, the pending one stays
    reads.SetPending("mes", "a.ksb", 1, 4);
    reads.Commit("mes");

    std::string bytes;
    TByteWriter out(bytes);
    reads.SaveToStream(out);
    // The block holds one page with its two marks, and then the pending mark that Commit left in
    // place, ending with its window name "mes".
    const std::string expected = Bytes()
                                     .I32(1)
                                     .Str("a.ksb")
                                     .I32(2)
                                     .I32(4)
                                     .I32(4)
                                     .I32(0)
                                     .I32(1)
                                     .Str("")
                                     .I32(4)
                                     .I32(1)
                                     .Str("mes")
                                     .out;
    EXPECT_EQ(bytes, expected);
    TKisoReadList copy;
    TByteReader in(bytes, "reads");
    copy.LoadFromStream(in, 103);
    EXPECT_TRUE(copy.IsRead("a.ksb", 4, 1));
    TByteReader none(bytes, "reads");
    // Loading replaces what `copy` held, so the mark read a moment ago is gone once the same bytes
    // are read as version 99 data.
    copy.LoadFromStream(none, 99);  // status data before version 100 has no read marks
    EXPECT_FALSE(copy.IsRead("a.ksb", 4, 1));
}

class HistoryTest : public ::testing::Test {
  protected:
    HistoryTest() {
        // Three rows of 50 pixels: a page 150 high.
        texts.Put("s.ksb", 2, "<FONT SIZE=50>あ<BR>い<BR>う</FONT>");
        texts.Put("s.ksb", 5, "abc<VAR NAME=v>");
    }
    // Giving the unnamed format a page height switches its history into height mode, and each
    // entry is then measured with a 12-pixel font in a 100-pixel width.
    TKisoNewHistory& Template(int32_t height) {
        TKisoHistoryFormat& format = formats.Get(0);
        format.FontHeight = 12;
        format.Width = 100;
        format.Height = height;
        return format.History;
    }
    // Records one page of "s.ksb" for `window` as a 640x120 window would show it, so a test only
    // names the command and the snapshot.
    void ShowPage(const std::string& window, int32_t command, const std::string& snapshot = "") {
        formats.SetPending(window, 640, 120, "s.ksb", snapshot, 0, 0, -1, command);
        formats.Commit(window, texts);
    }

    FakeTexts texts;
    TKisoHistoryFormatManager formats{nullptr};
};

TEST_F(HistoryTest, HeightModeGroupsEntriesIntoPagesOfTheTemplatesHeight) {
    TKisoNewHistory& history = Template(400);
    for (int i = 0; i < 3; ++i)
        ShowPage("mes", 2);
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Pages().At(0).TotalHeight(), 300);
    EXPECT_EQ(history.Pages().At(1).TotalHeight(), 150);
    EXPECT_EQ(history.Total(), 450);
    // Each of the three commits reads its text once.
    EXPECT_EQ(texts.reads, 3);
    // With room for two history pages, a third pushes the oldest out.
    history.MaxCount = 2;
    // The first show fills the second history page to 300, and the next opens a third, which
    // pushes out the oldest; this leaves 300 + 150 = 450.
    for (int i = 0; i < 2; ++i)
        ShowPage("mes", 2);
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Total(), 450);
}

TEST_F(HistoryTest, ACommitRecordsOnlyThePendingPageOfItsWindow) {
    TKisoNewHistory& history = Template(400);
    formats.SetPending("mes", 640, 120, "s.ksb", "", 0, 0, -1, 2);
    // A commit from any other window leaves the "mes" pending page in place.
    formats.Commit("other", texts);
    EXPECT_EQ(history.Total(), 0);
    formats.Commit("mes", texts);
    EXPECT_EQ(history.Total(), 150);
    formats.Commit("mes", texts);  // nothing pending any more
    EXPECT_EQ(history.Total(), 150);
    // A command that holds no text stays pending; a page that is gone is dropped.
    formats.SetPending("mes", 640, 120, "s.ksb", "", 0, 0, -1, 9);
    formats.Commit("mes", texts);
    EXPECT_EQ(history.PendingPageName(), "s.ksb");
    formats.SetPending("mes", 640, 120, "gone.ksb", "", 0, 0, -1, 2);
    formats.Commit("mes", texts);
    EXPECT_EQ(history.PendingPageName(), "");
    EXPECT_EQ(history.Total(), 150);
}

TEST_F(HistoryTest, EntriesAreMeasuredWithTheValuesTheirPageShowed) {
    TKisoNewHistory& history = Template(400);
    history.MaxCount = 0;
    ShowPage("mes", 5, Sjis("v=あいうえおかきくけこ"));
    // 3 + 10 characters of 12 pixels in 100: two rows.
    EXPECT_EQ(history.Total(), 24);
    const TKisoHistData::TEntry& entry = history.Pages().At(0).At(0);
    EXPECT_EQ(entry.Snapshot, Sjis("v=あいうえおかきくけこ"));
    EXPECT_EQ(entry.FirstGlyph, 0);
    EXPECT_EQ(entry.LastGlyph, 3);
}

TEST_F(HistoryTest, PageModeKeepsTheWindowsPagesAndShowsThem) {
    // No page height is set on this format, so entries are kept as window pages rather than
    // measured.
    TKisoNewHistory& history = formats.Get(0).History;  // no template: page mode
    for (int command : {2, 2, 5}) {
        formats.SetPending("mes", 640, 120, "s.ksb", "", 1, 0, -1, command);
        formats.Commit("mes", texts);
    }
    EXPECT_FALSE(history.HeightMode());
    // In page mode the total counts pages, not pixels.
    EXPECT_EQ(history.Total(), 3);
    FakeWindow window;
    // A start of 1 skips the first page; asking for 5 pages only yields the two that remain.
    history.Show(1, 5, window);
    EXPECT_EQ(window.state, 2);
    EXPECT_EQ(window.old, (std::vector<std::string>{"s.ksb:2:640x120:1", "s.ksb:5:640x120:1"}));
    EXPECT_EQ(window.offset_y, 0);
    EXPECT_EQ(window.shown, 1);
}

TEST_F(HistoryTest, HeightModeShowsTheEntriesOfARange) {
    TKisoNewHistory& history = Template(400);
    for (int i = 0; i < 3; ++i)
        ShowPage("mes", 2);
    FakeWindow window;
    // The range from 200 to 350 covers the entries starting at 150 and at 300, and the first of
    // them begins at 150 - 200 = -50.
    history.Show(200, 150, window);
    EXPECT_EQ(window.entries.Count(), 2);
    EXPECT_EQ(window.history_offset, -50);
    EXPECT_EQ(window.shown, 1);
}

TEST_F(HistoryTest, TheManagerBlockKeepsEveryFormat) {
    Template(400);
    ShowPage("mes", 2);
    TKisoHistoryFormat& named = formats.FindOrAdd("log");
    named.Width = 200;
    EXPECT_EQ(formats.Find("log"), &named);
    // The empty name finds the unnamed format at index 0.
    EXPECT_EQ(formats.Find(""), &formats.Get(0));
    EXPECT_EQ(formats.Find("LOG"), nullptr);  // format names are exact
    // The pending page is saved as well; the copy must report it after loading.
    formats.SetPending("mes", 640, 120, "s.ksb", "", 0, 0, -1, 2);

    std::string bytes;
    TByteWriter out(bytes);
    formats.SaveToStream(out);
    TKisoHistoryFormatManager copy(nullptr);
    TByteReader in(bytes, "history");
    copy.LoadFromStream(in, 138);
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(0).History.Total(), 150);
    EXPECT_EQ(copy.Get(1).Name, "log");
    EXPECT_EQ(copy.Get(1).Width, 200);
    EXPECT_EQ(copy.Get(0).History.PendingPageName(), "s.ksb");
    std::string again;
    TByteWriter out2(again);
    copy.SaveToStream(out2);
    // Saving what was loaded must give the same bytes back, so no field is dropped or changed on
    // the way through.
    EXPECT_EQ(again, bytes);
}

// History blocks as saves of each version hold them, written field by field.
TEST_F(HistoryTest, OlderHistoryBlocksRead) {
    // A page block has one entry of 150 pixels followed by the history page's total of 150; only
    // version 124 and later data carries the snapshot string.
    const auto page_block = [](bool snapshots) {
        Bytes b;
        b.I32(1).Str("s.ksb").I32(2).I32(0).I32(-1).I32(150);
        if (snapshots) b.Str("v=1");
        return b.I32(150).out;
    };
    const auto history = [&](int version) {
        Bytes b;
        // Version 112 and older data starts with a string that the reader skips.
        if (version < 113) b.Str("ignored");
        // One entry reads the same in rows and in columns.
        b.I32(1).Str("s.ksb").I32(2).I32(0).I32(640).I32(120);
        b.Str("").I32(0).I32(0).I32(640).I32(120).Str("mes");
        std::string block = b.out;
        if (version > 112) {
            // The first value, 7, is the MaxCount the loop below checks for; the history pages
            // follow this header.
            block +=
                Bytes().I32(7).I32(12).I32(0).I32(0).I32(100).I32(400).I32(0).I32(0).I32(-1).out;
            block += Bytes().I32(1).out + page_block(version > 123);
        }
        if (version > 123) block += Bytes().Str("").out;
        return block;
    };
    for (int version : {112, 123, 134}) {
        SCOPED_TRACE(version);
        TKisoHistoryFormatManager manager(nullptr);
        // An extra format exists before the load, and the load must replace it rather than add to
        // it.
        manager.FindOrAdd("gone");
        const std::string bytes = history(version);
        TByteReader in(bytes, "history");
        manager.LoadFromStream(in, version);
        EXPECT_EQ(in.Remaining(), 0u);
        ASSERT_EQ(manager.Count(), 1);  // an old save holds the unnamed format alone
        const TKisoNewHistory& h = manager.Get(0).History;
        EXPECT_EQ(h.OldEntries().Count(), 1);
        EXPECT_EQ(h.MaxCount, version > 112 ? 7 : 0);
        EXPECT_EQ(h.Pages().Count(), version > 112 ? 1 : 0);
        if (version > 112) {
            EXPECT_EQ(h.Pages().At(0).At(0).Snapshot, version > 123 ? "v=1" : "");
        }
    }
    // From version 135 the block opens with a list of formats: one unnamed format, whose Height of
    // 400 is checked below.
    const std::string v135 =
        Bytes().I32(1).Str("").I32(12).I32(0).I32(0).I32(100).I32(400).I32(0).out + history(135);
    TKisoHistoryFormatManager manager(nullptr);
    TByteReader in(v135, "history");
    manager.LoadFromStream(in, 135);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(manager.Get(0).Height, 400);
    EXPECT_EQ(manager.Get(0).History.Total(), 150);
    // A damaged block changes nothing.
    const std::string cut = v135.substr(0, v135.size() - 6);
    TByteReader cut_in(cut, "history");
    EXPECT_THROW(manager.LoadFromStream(cut_in, 135), EReadError);
    EXPECT_EQ(manager.Get(0).History.Total(), 150);
}

}  // namespace
}  // namespace kiso
