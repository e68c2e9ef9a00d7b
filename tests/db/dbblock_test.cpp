// The tables in save data: SaveTables checked against blocks written out here byte by byte, read
// back, and damaged blocks refused without a change.
#include <gtest/gtest.h>

#include <string>

#include "base/bytestream.h"
#include "base/errors.h"
#include "db/dbmanager.h"
#include "support/le_bytes.h"

namespace kiso {
namespace {

using test::CountedString;
using test::I32;

// One byte as a string, used for the class and type bytes of the hand-built blocks.
std::string Byte(uint8_t b) {
    return std::string(1, static_cast<char>(b));
}
// 10-byte extended reals: 64-bit mantissa with its integer bit, then sign and exponent (bias
// 16383).
const std::string kX80TwoAndAHalf("\0\0\0\0\0\0\0\xA0\x00\x40", 10);
// Worked from that layout: 2.5 has mantissa A0 00.. (binary 1.01) with exponent 0x4000, one above
// the bias; -1 has mantissa 80 00.. with the sign bit set on exponent 0x3FFF.
const std::string kX80MinusOne("\0\0\0\0\0\0\0\x80\xFF\xBF", 10);

// The knobs of the ordinary-tables block below, so that a test can damage one thing at a time.
struct TItemsBlock {
    // The defaults give exactly the bytes SaveTables writes for the registry Build makes.
    int32_t table_count = 2;
    uint8_t table_class = 0;
    int32_t id_size = 4;
    int32_t name_size = 6;
    uint8_t name_type = 4;
    // At 21 bytes per record (4 + 6 + 10 + 1), a count of 1000 promises far more data than
    // follows.
    int32_t records = 2;
    // The name slot is six bytes for a field declared with size 5, so "ab" is padded with zeros.
    std::string first_name{"ab\0\0\0\0", 6};
    // The current record is 0-based; 1 is the second record, the last one Build appends.
    int32_t rec_no = 1;

    // "items" (id int, name str 5, price float, ok bool; two records, the second current), then
    // "empty" (no fields), and "items" as the active table.
    std::string Bytes() const {
        // Per table: a zero byte, the name, the class, the field count, then each field's size,
        // name and type, the record count, each record's slots in field order, and the current
        // record. The block ends with the active table's name as a counted string, the final 9
        // bytes (4 + 5 for "items").
        return I32(100) + I32(table_count) +
               // items
               Byte(0) + CountedString("items") + Byte(table_class) + I32(4) + I32(id_size) +
               CountedString("id") + Byte(1) + I32(name_size) + CountedString("name") +
               Byte(name_type) + I32(10) + CountedString("price") + Byte(2) + I32(1) +
               CountedString("ok") + Byte(3) + I32(records) +
               (I32(1) + first_name + kX80TwoAndAHalf + Byte(1)) +
               (I32(-2) + std::string("xyz\0\0\0", 6) + kX80MinusOne + Byte(0)) + I32(rec_no) +
               // empty
               Byte(0) + CountedString("empty") + Byte(0) + I32(0) + I32(0) + I32(-1) +
               // the active table
               CountedString("items");
    }
};

// "cfg", one status table of one integer field holding 7.
const std::string kStatusBlock = I32(100) + I32(1) + Byte(0) + CountedString("cfg") + Byte(1) +
                                 I32(1) + I32(4) + CountedString("v") + Byte(1) + I32(1) + I32(7) +
                                 I32(0);

// The registry the two blocks above describe, built through the table operations.
void Build(TDBManager& db) {
    // Tables are created as items, cfg, empty, so the status table sits between the two ordinary
    // tables that the ordinary block lists back to back.
    db.CreateTable("items", tcOrdinary);
    TDBTable& items = *db.ActiveTable();
    items.AddField("id", ftInteger, 0);
    items.AddField("name", ftString, 5);
    items.AddField("price", ftFloat, 0);
    items.AddField("ok", ftBoolean, 0);
    items.Append();
    items.SetInt(0, 0, 1);
    items.SetStr(0, 1, "ab");
    items.SetFloat(0, 2, 2.5L);
    items.SetBool(0, 3, true);
    // The second record's ok is never set and saves as the zero byte the block expects.
    items.Append();
    items.SetInt(1, 0, -2);
    items.SetStr(1, 1, "xyz");
    items.SetFloat(1, 2, -1);
    db.CreateTable("cfg", tcStatus);
    db.ActiveTable()->AddField("v", ftInteger, 0);
    db.ActiveTable()->Append();
    db.ActiveTable()->SetInt(0, 0, 7);
    db.CreateTable("empty", tcOrdinary);
    // CreateTable makes each new table active, so items must be made active again to match the
    // block's final name.
    db.SetActive("items");
}

std::string Save(const TDBManager& db, uint8_t table_class) {
    std::string bytes;
    TByteWriter out(bytes);
    db.SaveTables(out, table_class);
    return bytes;
}

void Load(TDBManager& db, const std::string& bytes, uint8_t table_class) {
    TByteReader in(bytes, "save");
    db.LoadTables(in, table_class);
    // Every load must consume the whole block; leftover bytes would mean the reader and the block
    // disagree.
    EXPECT_EQ(in.Remaining(), 0u);
}

// Everything a load could change.
std::string Snapshot(const TDBManager& db) {
    std::string names;
    for (int i = 0; i < db.TableCount(); ++i)
        names += db.Table(i).Name() + ",";
    // Table names, the active index and both saved blocks together cover what a load may change,
    // so equal snapshots mean a refused load left nothing behind.
    return names + std::to_string(db.Active()) + "|" + Save(db, tcOrdinary) + "|" +
           Save(db, tcStatus);
}

TEST(DBSaveData, GameSavesHoldTheOrdinaryTablesAndTheActiveName) {
    TDBManager db;
    Build(db);
    EXPECT_EQ(Save(db, tcOrdinary), TItemsBlock().Bytes());
    db.SetActive("cfg");
    // The active name is the last field, so with the status table cfg active only those bytes
    // change; once cfg is deleted no table is active and an empty name is written.
    EXPECT_EQ(Save(db, tcOrdinary).substr(TItemsBlock().Bytes().size() - 9), CountedString("cfg"));
    db.DeleteTable("cfg");
    EXPECT_EQ(Save(db, tcOrdinary).substr(TItemsBlock().Bytes().size() - 9), CountedString(""));
}

TEST(DBSaveData, StatusDataHoldsTheStatusTablesWithoutAName) {
    TDBManager db;
    Build(db);
    EXPECT_EQ(Save(db, tcStatus), kStatusBlock);
}

TEST(DBSaveData, LoadingAGameSaveReplacesTheOrdinaryTablesOnly) {
    TDBManager db;
    db.CreateTable("old", tcOrdinary);
    db.CreateTable("kept", tcStatus);
    db.CreateTable("also old", tcOrdinary);
    // The status table kept stays first and the two loaded tables follow it; both old ordinary
    // tables are gone.
    Load(db, TItemsBlock().Bytes(), tcOrdinary);
    ASSERT_EQ(db.TableCount(), 3);
    EXPECT_EQ(db.Table(0).Name(), "kept");
    ASSERT_NE(db.ActiveTable(), nullptr);
    EXPECT_EQ(db.ActiveTable()->Name(), "items");
    EXPECT_EQ(db.ActiveTable()->RecNo(), 1);
    Extended price = 0;
    EXPECT_TRUE(db.ActiveTable()->GetFloat(1, 2, price));
    EXPECT_EQ(price, -1);
    EXPECT_EQ(Save(db, tcOrdinary), TItemsBlock().Bytes());

    // An active name that matches nothing leaves no table active.
    std::string unknown = TItemsBlock().Bytes();
    // The last 9 bytes are CountedString("items"); replacing them names an active table that is
    // not in the block.
    unknown.replace(unknown.size() - 9, 9, CountedString("gone"));
    Load(db, unknown, tcOrdinary);
    EXPECT_EQ(db.ActiveTable(), nullptr);
}

TEST(DBSaveData, LoadingStatusDataLeavesTheLastStatusTableActive) {
    TDBManager db;
    db.CreateTable("game", tcOrdinary);
    db.CreateTable("old status", tcStatus);
    // The ordinary table game is untouched, while old status is replaced by cfg, which ends up
    // active.
    Load(db, kStatusBlock, tcStatus);
    ASSERT_EQ(db.TableCount(), 2);
    EXPECT_EQ(db.ActiveTable(), &db.Table(1));
    EXPECT_EQ(db.Table(1).Name(), "cfg");
    EXPECT_EQ(Save(db, tcStatus), kStatusBlock);
    // An empty status block removes every status table and leaves none active.
    Load(db, I32(100) + I32(0), tcStatus);
    EXPECT_EQ(db.TableCount(), 1);
    EXPECT_EQ(db.ActiveTable(), nullptr);
}

TEST(DBSaveData, DamagedBlocksAreRefusedAndChangeNothing) {
    std::vector<std::pair<const char*, TItemsBlock>> cases;
    // Each case starts from the good block and changes one knob, so its failure can only come from
    // that field.
    const auto add = [&cases](const char* what, auto change) {
        TItemsBlock block;
        change(block);
        cases.emplace_back(what, block);
    };
    add("an integer of 5 bytes", [](TItemsBlock& b) { b.id_size = 5; });
    add("a string slot of no bytes", [](TItemsBlock& b) { b.name_size = 0; });
    add("a negative slot", [](TItemsBlock& b) { b.name_size = -6; });
    add("a float of 6 bytes", [](TItemsBlock& b) { b.name_type = 2; });
    add("an unknown type", [](TItemsBlock& b) { b.name_type = 5; });
    add("a status table among the ordinary ones", [](TItemsBlock& b) { b.table_class = 1; });
    add("more records than bytes", [](TItemsBlock& b) { b.records = 1000; });
    add("a negative record count", [](TItemsBlock& b) { b.records = -1; });
    add("a string without its zero", [](TItemsBlock& b) { b.first_name = "abcdef"; });
    add("a current record past the end", [](TItemsBlock& b) { b.rec_no = 2; });
    add("a current record below -1", [](TItemsBlock& b) { b.rec_no = -2; });
    add("more tables than bytes", [](TItemsBlock& b) { b.table_count = 1000000; });

    TDBManager db;
    Build(db);
    const std::string before = Snapshot(db);
    for (const auto& [what, block] : cases) {
        // Each damaged block must throw EReadError and leave names, the active table and both
        // saved blocks exactly as before.
        EXPECT_THROW(Load(db, block.Bytes(), tcOrdinary), EReadError) << what;
        EXPECT_EQ(Snapshot(db), before) << what;
    }
    const std::string good = TItemsBlock().Bytes();
    // Every proper prefix of the good block, down to the empty string, is refused in the same way.
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_THROW(Load(db, good.substr(0, size), tcOrdinary), EReadError) << size;
        EXPECT_EQ(Snapshot(db), before) << size;
    }
}

// Records of a table without fields have no bytes; their number is still bounded.
TEST(DBSaveData, TablesWithoutFieldsKeepTheirRecords) {
    TDBManager db;
    db.CreateTable("bare", tcOrdinary);
    for (int i = 0; i < 3; ++i)
        db.ActiveTable()->Append();
    const std::string bytes = Save(db, tcOrdinary);
    TDBManager loaded;
    Load(loaded, bytes, tcOrdinary);
    EXPECT_EQ(loaded.ActiveTable()->RecordCount(), 3);
    // The last appended record stays current and survives the save and load as 2.
    EXPECT_EQ(loaded.ActiveTable()->RecNo(), 2);

    std::string absurd = bytes;
    // Offset 22 is the record count: 4 and 4 for the leading integer and the table count, 1 zero
    // byte, 4 + 4 for "bare", 1 class byte and 4 for the field count.
    absurd.replace(4 + 4 + 1 + 4 + 4 + 1 + 4, 4, I32(kMaxRecordCount + 1));
    EXPECT_THROW(Load(loaded, absurd, tcOrdinary), EReadError);
}

}  // namespace
}  // namespace kiso
