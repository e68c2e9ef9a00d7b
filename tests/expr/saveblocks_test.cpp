/*
 * Tests the save blocks of the variable store. SaveVariables writes a record count, one record per
 * global and a trailer, and LoadVariables reads that back under a version number that decides
 * which trailer fields exist. BlockBuilder assembles the expected bytes field by field, so a test
 * can compare them with what the store writes or hand the loader a block no current save would
 * produce. HistoryHost records whether the loader passed history fields to the host. Status
 * variables travel apart from the rest through SaveStatus and LoadStatus.
 */
#include <gtest/gtest.h>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "expr/store.h"
#include "expr/varjson.h"
#include "expr_fixture.h"

namespace kiso {
namespace {

// Records and trailers written field by field, as an older player wrote them.
class BlockBuilder {
  public:
    // Each writer returns *this so that a whole block can be built in one chained expression.
    BlockBuilder& Count(int32_t n) {
        out_.WriteInt32(n);
        return *this;
    }
    // An integer scalar record.
    BlockBuilder& IntRecord(const std::string& name, int32_t value, uint8_t status = 0) {
        // The four-byte count comes first and the kind byte follows it, so in a one-record block
        // the kind sits at offset 4; DamagedBlocksChangeNothing overwrites exactly that byte.
        out_.WriteByte(PT_INT);
        out_.WriteString(name);
        out_.WriteInt32(0);  // no dimensions
        out_.WriteInt32(1);
        out_.WriteInt32(value);
        out_.WriteByte(status);
        out_.WriteByte(0);    // local
        out_.WriteInt32(-1);  // level
        out_.WriteByte(0);    // spare
        return *this;
    }
    BlockBuilder& Int(int32_t v) {
        out_.WriteInt32(v);
        return *this;
    }
    BlockBuilder& Str(const std::string& s) {
        out_.WriteString(s);
        return *this;
    }
    BlockBuilder& Byte(uint8_t b) {
        out_.WriteByte(b);
        return *this;
    }
    // Returns a reference into the builder; callers chaining on a temporary copy it into a
    // std::string before the full expression ends and the builder is destroyed.
    const std::string& Bytes() const { return bytes_; }

  private:
    // bytes_ must be declared before out_: members are built in declaration order, and out_ binds
    // to bytes_ when it is constructed.
    std::string bytes_;
    TByteWriter out_{bytes_};
};

// Records the six history fields the loader hands to the host. got_layout tells whether the call
// happened at all, because layout stays zero-filled otherwise.
struct HistoryHost : TParamHost {
    std::array<int32_t, 6> layout{};
    bool got_layout = false;
    void SetHistoryLayout(const std::array<int32_t, 6>& fields) override {
        layout = fields;
        got_layout = true;
    }
};

class SaveBlockTest : public test::ExprFixture {
  protected:
    // Writes only the variable block; status variables are not in it and need SaveStatus.
    std::string SaveGame() const {
        std::string bytes;
        TByteWriter out(bytes);
        params_.SaveVariables(out);
        return bytes;
    }
};

TEST_F(SaveBlockTest, GlobalsAreWrittenNewestFirstAndLoadBack) {
    Declare("a", PT_INT).SetInt(1);
    Declare("b", PT_INT).SetInt(2);
    Declare("c", PT_INT).SetInt(3);
    params_.SetSelStr("sel");
    params_.SetTempTarget("a");
    const std::string saved = SaveGame();

    // Records come newest first: c, b, a. The trailer holds the text delay 50, an empty cursor
    // name, the selection text and index 0, then TempTarget, with no history fields. This is the
    // layout that version 138 reads back below with nothing left over.
    const std::string expected = BlockBuilder()
                                     .Count(3)
                                     .IntRecord("c", 3)
                                     .IntRecord("b", 2)
                                     .IntRecord("a", 1)
                                     .Int(50)
                                     .Str("")
                                     .Str("sel")
                                     .Int(0)
                                     .Str("a")
                                     .Bytes();
    EXPECT_EQ(saved, expected);

    TParamHost host;
    TParamCollection loaded(host);
    TByteReader in(saved, "save");
    loaded.LoadVariables(in, 138);
    EXPECT_EQ(in.Remaining(), 0u);
    // Loading appends in block order, so the store order comes back reversed.
    ASSERT_EQ(loaded.Count(), 53);
    // A fresh store already holds 50 system variables, so the first loaded record lands at index
    // 50 and the total is 53.
    EXPECT_EQ(loaded.Item(50).Name(), "c");
    EXPECT_EQ(loaded.Find("a")->GetInt(), 1);
    EXPECT_EQ(loaded.Find("c")->GetInt(), 3);
    EXPECT_EQ(loaded.SelStr(), "sel");
    EXPECT_EQ(loaded.TempTarget(), "a");
}

TEST_F(SaveBlockTest, ArraysFloatsReferencesAndScopesRoundTrip) {
    Declare("ポイント", PT_INT).SetInt(7);
    TCustomParam& table = *Declare("表", PT_STR).Value();
    const int32_t sizes[] = {2, 3};
    table.SetDims(sizes);
    table.SetStrAt(5, Utf8ToCp932("ソー"));
    Declare("f", PT_FLOAT).SetFloat(0.1L);
    // At level 2 the local declared next is owned by level 2.
    params_.SetCurrentLevel(2);
    Declare("loc", PT_BOOL, vsLocal).SetFlag(1);
    Declare("st", PT_INT, vsStatus).SetInt(5);
    // A reference created before its target: it must still be written after it.
    auto& ref_item = params_.AddVariable(PT_NONE);
    ref_item.SetName("r");
    Declare("x", PT_INT);
    auto& ref = static_cast<TParamVar&>(*ref_item.Value());
    ref.SetRefName("x");
    ref.SetTarget(params_.Find("x"));
    ref.SetIndex(0);
    params_.Find("x")->SetInt(42);

    const std::string saved = SaveGame();
    TParamHost host;
    TParamCollection loaded(host);
    TByteReader in(saved, "save");
    loaded.LoadVariables(in, 138);
    // The loaded store must be at level 2 as well, since locals of other levels are hidden from
    // Find.
    loaded.SetCurrentLevel(2);
    // r is read through its link to x, so it yields the 42 that was set on x after the reference
    // was aimed at it.
    EXPECT_EQ(loaded.Find("r")->GetInt(), 42);
    EXPECT_EQ(loaded.Find("loc")->GetFlag(), 1);
    EXPECT_EQ(loaded.Find("loc")->OwnerLevel(), 2);
    EXPECT_EQ(loaded.Find("st"), nullptr);  // status variables are in the status block
    EXPECT_EQ(loaded.Find("f")->GetFloat(), 0.1L);
    EXPECT_EQ(loaded.Find(Utf8ToCp932("表"))->Value()->GetStrAt(5), Utf8ToCp932("ソー"));

    // The dump shows the string array with its dims and all six elements, and the reference as its
    // target name and flat index.
    const std::string json = VariablesJson(loaded);
    EXPECT_NE(
        json.find("\"表\": {\"kind\": \"str\", \"dims\": [2, 3], \"value\": [\"\", \"\", \"\", "
                  "\"\", \"\", \"ソー\"]}"),
        std::string::npos)
        << json;
    EXPECT_NE(
        json.find("\"r\": {\"kind\": \"ref\", \"dims\": [], \"target\": \"x\", \"index\": 0}"),
        std::string::npos)
        << json;

    // The status block is written from the original store and read into the loaded one, which is
    // the only way st reaches it.
    std::string status;
    TByteWriter status_out(status);
    params_.SaveStatus(status_out);
    TByteReader status_in(status, "status");
    loaded.LoadStatus(status_in, 138);
    EXPECT_EQ(loaded.Find("st")->GetInt(), 5);
    EXPECT_TRUE(loaded.Find("st")->IsStatus());
}

// Older layouts: SelStr/SelIndex from 103, six history fields from 113 to 134, TempTarget
// from 121.
TEST(SaveBlockVersions, TrailerFieldsFollowTheVersionGates) {
    const struct {
        int32_t version;
        bool selection, history, temp;
    } cases[] = {
        {102, false, false, false}, {103, true, false, false}, {113, true, true, false},
        {120, true, true, false},   {121, true, true, true},   {134, true, true, true},
        {135, true, false, true},   {138, true, false, true},
    };
    for (const auto& c : cases) {
        BlockBuilder block;
        // Every version carries the text delay and cursor name. The optional fields below are
        // appended only where a version's gate includes them, so Remaining() == 0 proves the
        // loader read exactly those fields and no others.
        block.Count(1).IntRecord("v", 9).Int(30).Str("arrow");
        if (c.selection) block.Str("chosen").Int(4);
        if (c.history) block.Int(1).Int(2).Int(3).Int(4).Int(5).Int(6);
        if (c.temp) block.Str("v");

        HistoryHost host;
        TParamCollection params(host);
        TByteReader in(block.Bytes(), "save");
        params.LoadVariables(in, c.version);
        EXPECT_EQ(in.Remaining(), 0u) << c.version;
        EXPECT_EQ(params.Find("v")->GetInt(), 9);
        EXPECT_EQ(params.TextDelay(), 30);
        EXPECT_EQ(params.CursorName(), "arrow");
        EXPECT_EQ(params.SelStr(), c.selection ? "chosen" : "") << c.version;
        EXPECT_EQ(host.got_layout, c.history) << c.version;
        // layout[5] becomes 6 only when the history fields were passed; otherwise the zero-filled
        // default stays.
        EXPECT_EQ(host.layout[5], c.history ? 6 : 0) << c.version;
        EXPECT_EQ(params.TempTarget(), c.temp ? "v" : "") << c.version;
    }
}

TEST_F(SaveBlockTest, StatusVariablesSurviveAGameLoad) {
    Declare("st", PT_INT, vsStatus).SetInt(5);
    Declare("old", PT_INT);
    const std::string block = BlockBuilder().Count(1).IntRecord("new", 1).Int(50).Str("").Bytes();
    TByteReader in(block, "save");
    // Version 102 has only the delay and cursor in its trailer. Loading replaces the globals, so
    // old is gone, while the status variable st is kept.
    params_.LoadVariables(in, 102);
    EXPECT_EQ(params_.Find("old"), nullptr);
    EXPECT_EQ(params_.Find("new")->GetInt(), 1);
    EXPECT_EQ(params_.Find("st")->GetInt(), 5);
}

// A damaged block raises the load error and leaves every variable as it was.
TEST_F(SaveBlockTest, DamagedBlocksChangeNothing) {
    Declare("keep", PT_INT).SetInt(3);
    const std::string good = BlockBuilder().Count(1).IntRecord("v", 1).Int(50).Str("").Bytes();
    std::string unknown_kind = good;
    // Offset 4 is the kind byte of the first record, right after the four-byte count.
    unknown_kind[4] = 9;
    // A name starting with a digit is refused, as it is when declaring.
    std::string bad_name = BlockBuilder().Count(1).IntRecord("1x", 1).Int(50).Str("").Bytes();
    // The count promises far more records than the bytes hold.
    const std::string huge_count = BlockBuilder().Count(0x7fffffff).IntRecord("v", 1).Bytes();
    // A string array that claims 0x40000000 elements with none of them present.
    const std::string huge_elements = BlockBuilder()
                                          .Count(1)
                                          .Byte(PT_STR)
                                          .Str("s")
                                          .Int(0)
                                          .Int(0x40000000)  // strings that are not there
                                          .Bytes();
    // The last block is the good one with its final byte cut off.
    for (const std::string& damaged :
         {unknown_kind, bad_name, huge_count, huge_elements, good.substr(0, good.size() - 1)}) {
        TByteReader in(damaged, "save");
        EXPECT_THROW(params_.LoadVariables(in, 138), EReadError);
        // After each failure keep still holds 3 and v never appears, so the loader must not leave
        // partly loaded records behind.
        EXPECT_EQ(Var("keep").GetInt(), 3);
        EXPECT_EQ(params_.Find("v"), nullptr);
    }
}

}  // namespace
}  // namespace kiso
