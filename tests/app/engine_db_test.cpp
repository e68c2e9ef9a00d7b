// The engine's script database: pages reach it through the DB functions, text tables come from
// the game's files, and the reset command drops the ordinary tables but keeps the status ones.
#include <gtest/gtest.h>

#include "app/engine.h"
#include "support/mini_game.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

// Fixture for the database tests: each test writes its own files into dir_ and then calls Start,
// which builds the engine on that folder.
class EngineDatabaseTest : public ::testing::Test {
  protected:
    // Writes a 64x48 mini game with the given start page, builds an engine on dir_ with a fixed
    // seed, activates it and runs one 15 ms frame, so the page's commands before its long wait
    // have run when the checks begin.
    void Start(const std::string& start_listing) {
        test::WriteMiniGame(dir_, 64, 48, start_listing);
        TEngineEnvironment environment;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.seed = 0;
        engine_ = std::make_unique<TEngine>(std::move(environment));
        engine_->Activate();
        engine_->Advance(15);
    }

    test::TempDir dir_;
    std::unique_ptr<TEngine> engine_;
};

TEST_F(EngineDatabaseTest, APageLoadsATableFromTheGameFiles) {
    // A header row naming the two columns, then two records, with CRLF line ends; the RecordCount
    // check below expects exactly these 2 records.
    dir_.Write("items.tsv", "id int\tname str 8\r\n1\tsword\r\n2\tshield\r\n");
    Start(
        "VarNew loaded flag\nVarNew name str\nCalc DBCreateTable(\"items\", 0)\n"
        "Calc loaded = DBLoadTsvFile(\"items.tsv\")\nCalc DBLocate(\"id\", 2)\n"
        "Calc name = DBGetStr(\"name\")\nWait 1000000\n");
    EXPECT_EQ(engine_->ParamMan().Find("loaded")->GetStr(), "TRUE");
    EXPECT_EQ(engine_->ParamMan().Find("name")->GetStr(), "shield");
    ASSERT_NE(engine_->DBManager()->ActiveTable(), nullptr);
    EXPECT_EQ(engine_->DBManager()->ActiveTable()->RecordCount(), 2);
}

TEST_F(EngineDatabaseTest, ResetDropsTheOrdinaryTablesAndKeepsTheStatusOnes) {
    test::WritePage(dir_, "after.ksb", "Wait 1000000\n");
    Start(
        "Calc DBCreateTable(\"first\", 0)\nCalc DBCreateTable(\"kept\", 1)\n"
        "Calc DBCreateTable(\"last\", 0)\nReset after.ksb 0\n");
    const TDBManager& db = *engine_->DBManager();
    // Of the three tables, only "kept", created with 1 as its second argument, is still there
    // after the reset, and no table is left active.
    ASSERT_EQ(db.TableCount(), 1);
    EXPECT_EQ(db.Table(0).Name(), "kept");
    EXPECT_EQ(db.ActiveTable(), nullptr);
}

}  // namespace
}  // namespace kiso
