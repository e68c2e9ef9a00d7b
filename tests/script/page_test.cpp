// Page files: the property-set table, the command records of every kind and version, and
// damaged data.
#include <gtest/gtest.h>

#include "all_kinds.h"
#include "base/cp932.h"
#include "expr/paramhost.h"
#include "expr/store.h"
#include "script/actioncoms.h"
#include "script/controlcoms.h"
#include "script/page.h"

namespace kiso::test {
namespace {

// Reports through left how many bytes the loader left unread, so tests can demand that a page be
// read whole.
std::unique_ptr<TPage> Load(const std::string& bytes, size_t* left = nullptr) {
    auto page = std::make_unique<TPage>("t.ksb");
    TByteReader in(bytes, "t.ksb");
    page->Load(in);
    if (left) *left = in.Remaining();
    return page;
}

std::string Save(const TPage& page) {
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    return bytes;
}

TEST(PageTest, EveryKindAtEveryVersionReadsWholeAndWritesBackTheSameBytes) {
    for (int32_t version : {103, 104, 105, 106, 107, 108, 110, 111, 113}) {
        const std::string bytes = AllKindsPage(version);
        // Starts at 1 so that 0 can only come from Load.
        size_t left = 1;
        auto page = Load(bytes, &left);
        EXPECT_EQ(left, 0u) << "version " << version;
        ASSERT_EQ(page->Count(), 61);
        for (int kind = 0; kind <= 60; ++kind) {
            EXPECT_EQ(page->Command(kind).Kind(), kind);
            EXPECT_EQ(page->Command(kind).line_, 1000 + kind);
            EXPECT_EQ(page->Command(kind).depth_, kind % 3);
        }
        EXPECT_EQ(Save(*page), bytes) << "version " << version;
    }
}

TEST(PageTest, PropertySetsSelectTheStoredExpressions) {
    PageEncoder p;
    // Four ids give four expressions in id order: "bg", 10, an empty one and x. IdAt takes a
    // position and Find takes an id, so position 3 holds id 162, and Find(4) is the empty
    // expression.
    p.SetProps(ckImgNew, {0, 3, 4, 162});
    p.Cmd(ckImgNew).E("\"bg\"").E("10").E("").E("x");
    // BoxNew has no set, so the next record follows right after its base record.
    p.Cmd(ckBoxNew);  // an empty set: nothing after the base record
    p.Calc(0, "a = 1");
    auto page = Load(p.Build());
    ASSERT_EQ(page->Count(), 3);
    const auto& image = static_cast<const TComImgNew&>(page->Command(0));
    ASSERT_EQ(image.props_.Count(), 4u);
    EXPECT_EQ(image.props_.IdAt(3), 162);
    EXPECT_NE(image.props_.Find(3), nullptr);
    EXPECT_EQ(image.props_.Find(5), nullptr);
    EXPECT_TRUE(image.props_.Find(4)->Ops().empty());
    EXPECT_EQ(static_cast<const TComBoxNew&>(page->Command(1)).props_.Count(), 0u);
    EXPECT_EQ(page->Command(2).Kind(), ckCalc);
    // The last byte of a set has five bits past identifier 162: they store nothing.
    TPropertySet all;
    // 21 bytes hold 168 bits. Only ids 0 to 162 count, which gives 163 entries.
    all.fill(0xFF);
    TPropList every;
    every.Create(all);
    EXPECT_EQ(every.Count(), 163u);
    EXPECT_EQ(every.IdAt(162), 162);
}

TEST(PageTest, TableLayoutsOtherThan61By21) {
    struct Case {
        int32_t entries, entry_size;
    };
    // The set is stored only when the table has an entry for MesNew. The second expression needs
    // byte 9, so entries of 10 or more bytes keep both.
    for (Case c : {Case{61, 25}, Case{70, 21}, Case{70, 30}, Case{40, 21}, Case{61, 10}}) {
        PageEncoder p;
        p.SetTableLayout(c.entries, c.entry_size);
        p.SetProps(ckMesNew, {1, 79});  // 79 lies in byte 9
        p.SetProps(65, {2});            // past the table: ignored
        const bool stored = c.entries > ckMesNew;
        p.Cmd(ckMesNew);
        if (stored) {
            p.E("1");
            if (c.entry_size > 9) p.E("2");
        }
        p.Calc(0, "a = 1");
        const std::string bytes = p.Build();
        size_t left = 1;
        auto page = Load(bytes, &left);
        EXPECT_EQ(left, 0u) << c.entries << "x" << c.entry_size;
        const auto& mes = static_cast<const TComMesNew&>(page->Command(0));
        EXPECT_EQ(mes.props_.Count(), !stored ? 0u : c.entry_size > 9 ? 2u : 1u);
        EXPECT_EQ(page->Command(1).Kind(), ckCalc);
        EXPECT_EQ(Save(*page), bytes);
    }
}

TEST(PageTest, TheKindByteUsesItsLowSevenBits) {
    PageEncoder p;
    // The Wait reads as kind 7, but saving must keep the high bit, so the byte goes back as 0x87.
    p.Cmd(0x87).E("").E("100").E("");
    const std::string bytes = p.Build();
    auto page = Load(bytes);
    EXPECT_EQ(page->Command(0).Kind(), ckWait);
    EXPECT_EQ(Save(*page), bytes);
}

TEST(PageTest, KindsOutsideTheTableAreRefused) {
    // After masking, these give kinds 61, 127, 61 and 127, all past the table. The error must be
    // the invalid-command error, not a read error.
    for (uint8_t kind : {61, 127, 0xBD, 0xFF}) {
        PageEncoder p;
        p.Cmd(kind);
        try {
            Load(p.Build());
            ADD_FAILURE() << "kind " << int(kind);
        } catch (const EReadError&) {
            ADD_FAILURE() << "kind " << int(kind) << " gave a read error";
        } catch (const EKisoError& e) {
            EXPECT_EQ(e.what(), Utf8ToCp932("不正なコマンド"));
        }
    }
}

TEST(PageTest, VersionsOutsideTheReadRange) {
    PageEncoder newer(114);
    newer.Calc(0, "a = 1");
    // A newer version loads no commands and does not throw; an older one throws EPageRebuild.
    EXPECT_EQ(Load(newer.Build())->Count(), 0);
    PageEncoder older(102);
    EXPECT_THROW(Load(older.Build()), EPageRebuild);
}

TEST(PageTest, BadCountsAndCutPagesFailCleanly) {
    auto with = [](auto edit) {
        PageEncoder p;
        edit(p);
        return p.Build();
    };
    // The cases are a negative entry count, a negative entry size, an oversized table, a huge
    // operation count, a negative string length, a huge argument count and a huge glyph length.
    // Each must end in EReadError.
    std::vector<std::string> bad = {
        with([](PageEncoder& p) { p.SetTableLayout(-1, 21); }),
        with([](PageEncoder& p) { p.SetTableLayout(61, -21); }),
        with([](PageEncoder& p) { p.SetTableLayout(0x7FFFFFFF, 0x7FFFFFFF); }),
        with([](PageEncoder& p) { p.Cmd(ckCalc).I32(0x10000000); }),  // operations
        with([](PageEncoder& p) { p.Cmd(ckLabel).I32(-5); }),         // string length
        with([](PageEncoder& p) { p.Cmd(ckCall).Str("p").I32(0).Str("").E("").I32(1 << 30); }),
        with([](PageEncoder& p) { p.Cmd(ckTextIns).I32(0x7FFFFFF0); }),  // glyph bytes
    };
    // A command count far past the bytes.
    std::string count = with([](PageEncoder&) {});
    count.replace(count.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    bad.push_back(count);
    for (const std::string& bytes : bad)
        EXPECT_THROW(Load(bytes), EReadError);
    const std::string whole = AllKindsPage(113);
    // Every prefix shorter than the whole page must fail with a read error.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_THROW(Load(whole.substr(0, cut)), EReadError) << "cut at " << cut;
}

TEST(PageTest, LabelsAndTheLocalScopeOfThePage) {
    PageEncoder p;
    // Duplicate labels resolve to the first one, and label names are case-sensitive: "b" is not
    // found.
    p.Label(0, "a").Label(0, "B").Label(0, "a");
    TParamHost host;
    TParamCollection params(host);
    bool created = false;
    params.Declare(PageScopeName("t.ksb"), PT_INT, vsGlobal, created);
    {
        TPage page("t.ksb", &params);
        const std::string bytes = p.Build();
        TByteReader in(bytes, "t.ksb");
        page.Load(in);
        EXPECT_EQ(page.FindLabel("a"), 0);
        EXPECT_EQ(page.FindLabel("B"), 1);
        EXPECT_EQ(page.FindLabel("b"), -1);
        EXPECT_EQ(page.IndexOf(page.Command(2)), 2);
    }
    // Leaving the block destroys the page, and the scope entry declared for it is gone afterwards.
    EXPECT_EQ(params.Find(PageScopeName("t.ksb")), nullptr);
}

}  // namespace
}  // namespace kiso::test
