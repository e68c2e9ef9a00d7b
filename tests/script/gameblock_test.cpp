// Game blocks of every layout a player has written, built field by field: each reads whole, and
// its parts land where they belong.
#include "script/gameblock.h"

#include <gtest/gtest.h>

#include "db/dbmanager.h"
#include "display/baselist.h"
#include "history/histories.h"
#include "page_encoder.h"
#include "script_fixture.h"
#include "support/le_bytes.h"
#include "text/kswords.h"

namespace kiso {
namespace {

using test::Bytes;

// A base as the block holds it, with no children.
void PutBase(Bytes& b, int32_t version) {
    b.Str("").I32(0);
    if (version > 103) b.I32(0);
    if (version >= 120) b.Str("");
    for (int i = 0; i < 6; ++i)
        b.I32(0);
    b.U8(0);
    if (version >= 130) b.I32(0).I32(0).I32(0).I32(0);
    if (version > 103) b.I32(0).I32(0).I32(0).I32(0).U8(0);
    b.U8(1).I32(0).I32(0).I32(0).I32(0).I32(0);
    b.U8(0).Str("").Str("");
    if (version > 101) b.Str("");
    for (int i = 2; i < 9; ++i)
        b.Str("");
    if (version > 117) {
        b.U8(0);
        for (int i = 0; i < 5; ++i)
            b.Str("");
    }
    b.I32(0);
}

// An empty history of one format, keeping at most 77 pages (stored from 113 on).
void PutHistory(Bytes& b, int32_t version) {
    if (version < 113) b.Str("");
    b.I32(0).Str("").I32(0).I32(0).I32(0).I32(0).Str("");
    if (version > 112) {
        b.I32(77);
        for (int i = 0; i < 6; ++i)
            b.I32(10 + i);
        b.I32(0).I32(-1).I32(0);
    }
    if (version > 123) b.Str("");
}

// A frame record with nothing in it.
void PutEmptyFrame(Bytes& b) {
    b.Str("").I32(0).U8(0).U8(0).Str("").I32(0).Str("").I32(0).U8(0);
}

std::string Block(int32_t version) {
    Bytes b;
    b.I32(version).Str("caption").Str("").I32(0);
    // The base list: base 1 active, one HTTP request (a kind with no fields of its own) and an
    // event of it waiting.
    b.I32(64).I32(48).I32(1);
    PutBase(b, version);
    PutBase(b, version);
    b.I32(1).U8(LT_HTTP).Str("net").I32(0);
    if (version > 103) b.I32(0);
    if (version >= 120) b.Str("");
    b.I32(1).Str("main.ksb").Str("net").U8(PR_ONNOTIFY);
    if (version <= 113)
        b.U8(0);
    else
        b.I32(0);
    b.I32(1).Str("arg");
    if (version > 118) b.Str("");
    // The history: before 135 the unnamed format's alone.
    if (version >= 135) b.I32(1).Str("").I32(20).I32(1).I32(0).I32(400).I32(300).I32(4);
    PutHistory(b, version);
    // The interpreter, at command 1 of main.ksb, not begun.
    b.Str("main.ksb").I32(1).U8(1).U8(0).I32(0).Str("").I32(0);
    PutEmptyFrame(b);
    b.I32(0);
    if (version >= 116) b.I32(3);
    // The variables: score = 42, then the trailer.
    b.I32(1).U8(1).Str("score").I32(0).I32(1).I32(42).U8(0).U8(0).I32(-1).U8(0);
    b.I32(33).Str("");
    if (version > 102) b.Str("picked").I32(2);
    if (version > 112 && version < 135)
        for (int i = 0; i < 6; ++i)
            b.I32(20 + i);
    if (version > 120) b.Str("");
    // The ordinary tables: none.
    if (version > 122) b.I32(kTablesVersion).I32(0).Str("");
    return b.out;
}

class GameBlockTest : public test::ScriptTest {};

TEST_F(GameBlockTest, EveryLayoutReadsWhole) {
    test::PageEncoder main;
    main.Calc(0, "a = 1").Calc(0, "a = 2");
    pages.files["main.ksb"] = main.Build();
    for (const int32_t version : {107, 115, 122, 134, 138}) {
        SCOPED_TRACE(version);
        TKisoBaseList bases;
        const TTextContext text;
        TKisoHistoryFormatManager histories(&text);
        TDBManager db;
        NewInterpreter();
        const std::string block = Block(version);
        TByteReader in(block, "GAMESAVEDATA1");
        const TGameBlockHead head = ReadGameBlockHead(in);
        EXPECT_EQ(head.version, version);
        EXPECT_EQ(head.caption, "caption");
        ReadGameBlockBody(in, head.version, {bases, histories, *cm, params, db});
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(bases.Active(), 1);
        ASSERT_NE(bases.FindComponent("net"), nullptr);
        ASSERT_EQ(bases.Events().Count(), 1u);
        EXPECT_EQ(bases.Events().Entries().front().arguments, TArrayString{"arg"});
        EXPECT_EQ(histories.Count(), 1);
        EXPECT_EQ(histories.Get(0).History.MaxCount == 77, version > 112);
        ASSERT_NE(cm->CurrentPage(), nullptr);
        EXPECT_EQ(cm->CurrentPage()->Name(), "main.ksb");
        EXPECT_EQ(cm->Pc(), 1);
        EXPECT_EQ(cm->Level(), version >= 116 ? 3 : 2);
        EXPECT_EQ(Int("score"), 42);
        EXPECT_EQ(params.TextDelay(), 33);
        EXPECT_EQ(params.SelStr(), version > 102 ? "picked" : "");
    }
}

TEST_F(GameBlockTest, ABlockOlderThan107IsRefused) {
    std::string block = Block(107);
    block[0] = 106;
    TByteReader in(block, "GAMESAVEDATA1");
    EXPECT_THROW(ReadGameBlockHead(in), EReadError);
}

}  // namespace
}  // namespace kiso
