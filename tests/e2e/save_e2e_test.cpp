// Saves as the reader makes them: saved by one player process and loaded by another, killed in
// the middle of saving, and read back by kisotool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "base/cp932.h"
#include "game_builder.h"
#include "platform/files.h"
#include "script/gameblock.h"
#include "script/savefile.h"
#include "vfs/bigstreams.h"
#include "vfs/vrfiles.h"

extern char** environ;

namespace kiso {
namespace {

using test::GameBuilder;
using test::Quote;
using ::testing::HasSubstr;

// A message in the history, the next one being typed, a timer counting frames, a table and a
// wait: saved into slot 3 mid-message and mid-wait. With load.txt beside it, the game loads slot
// 3 at the end of its first frame instead.
class SavedGame : public ::testing::Test {
  protected:
    SavedGame() {
        game_.Page("main.ksb", R"(
props MesNew name parent left top width height textdelay onplaying
props Timer name delay onnotify
VarNew typed str
VarNew ticks int
VarNew after int
VarNew history int
If FileExists("load.txt")
  GameLoad 3
  Wait 1000000
MesNew name="mes" parent={Chr(1)} left=0 top=0 width=300 height=40 textdelay=256 onplaying="typing.ksb"
Timer name="clock" delay=15 onnotify="tick.ksb"
Calc DBCreateTable("notes", 0)
TextIns "はじめ" window="mes" history=1 wait=0
[nocontinue] Wait 400
TextIns "<WAIT VALUE=100>あいうえおかきくけこ" window="mes" history=0 wait=0
[nocontinue] Wait 250
GameSave 3 caption="途中"
Wait 300
Calc after = ticks
Wait 1500
Calc history = @HistoryCount
Wait 1000000
)");
        game_.Page("typing.ksb", "Calc typed = typed ++ @ParamStr[0]\n");
        game_.Page("tick.ksb", "Calc ticks = ticks + 1\n");
    }

    std::map<std::string, std::string> Play(const std::string& dump) {
        const auto result = game_.Play("--ticks 200 --dump-vars " + Quote(game_.File(dump)));
        EXPECT_EQ(result.status, 0) << result.out;
        return Values(game_.Read(dump));
    }

    // The variables' lines of the dump by name.
    static std::map<std::string, std::string> Values(const std::string& json) {
        std::map<std::string, std::string> values;
        size_t at = 0;
        while ((at = json.find("\n  \"", at)) != std::string::npos) {
            const size_t end = json.find('\n', at + 1);
            std::string line = json.substr(at + 4, end - at - 4);
            if (line.ends_with(',')) line.pop_back();
            values[line.substr(0, line.find('"'))] = line;
            at = end;
        }
        return values;
    }

    GameBuilder game_{"project\ntitle \"saves\"\nscreen 320 60\nstart main.ksb\n"};
};

TEST_F(SavedGame, AnotherProcessGoesOnFromTheSave) {
    auto saved = Play("saved.json");
    ASSERT_TRUE(platform::FileExists(game_.File("save.dat")));
    game_.Write("load.txt", "");
    auto loaded = Play("loaded.json");
    EXPECT_THAT(saved["typed"], HasSubstr("はじめあいうえおかきくけこ"));
    for (const char* name : {"typed", "after", "history"})
        EXPECT_EQ(loaded[name], saved[name]) << name;
    EXPECT_THAT(saved["history"], HasSubstr("\"value\": 1"));

    // kisotool reads the slots back; a damaged one is reported and the others still listed.
    const auto dump = test::RunProgram("kisotool", "save-dump " + Quote(game_.File("save.dat")));
    EXPECT_EQ(dump.status, 0) << dump.out;
    EXPECT_THAT(dump.out, HasSubstr("3\t途中\nslot 3\nresume  0\n{"));
    EXPECT_THAT(dump.out, HasSubstr("\"typed\": {\"kind\": \"str\""));
    TVrFileCollection archive;
    archive.Open(game_.File("save.dat"));
    const std::string slot = archive.ReadEntry("GAMESAVEDATA3");
    archive.AddMemoryEntry("GAMESAVEDATA7").content = slot.substr(0, slot.size() - 20);
    TKsBigMemoryStream stream;
    archive.WriteArchive(stream);
    game_.Write("damaged.dat", stream.Bytes());
    const auto damaged =
        test::RunProgram("kisotool", "save-dump " + Quote(game_.File("damaged.dat")) + " --base " +
                                         Quote(game_.Folder()));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_THAT(damaged.out, HasSubstr("GAMESAVEDATA7"));
    EXPECT_THAT(damaged.out, HasSubstr("slot 7\ndamaged\n"));
    EXPECT_THAT(damaged.out, HasSubstr("slot 3\nresume  0\n"));
}

// The player killed at random moments while it saves over and over: save.dat always loads, and
// no slot saved before a kill is ever lost or older afterwards.
TEST(SaveDurability, AKilledSaveNeverCostsASlot) {
    GameBuilder game("project\ntitle \"kill\"\nscreen 32 32\nstart main.ksb\n");
    game.Page("main.ksb", R"(
VarNew n int scope=status
Label top
Calc n = n + 1
GameSave {n % 7} caption={"" ++ n}
Jump main.ksb :top
)");
    const char* bin = std::getenv("KISO_BIN_DIR");
    const std::string player = std::string(bin ? bin : ".") + "/kisoplayer";
    const std::string folder = game.Folder();
    std::mt19937 random(22);
    std::map<int32_t, int32_t> slots;  // slot: the counter its caption holds
    int32_t saves = 0;
    for (int run = 0; run < 100 && saves < 200; ++run) {
        std::vector<std::string> words = {player, "--headless", "--ticks", "100000", folder};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 400));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!platform::FileExists(game.File("save.dat"))) continue;
        TVrFileCollection archive;
        ASSERT_NO_THROW(archive.Open(game.File("save.dat"))) << "run " << run;
        std::map<int32_t, int32_t> now;
        for (int i = 0; i < archive.Count(); ++i) {
            const TVrFile& entry = archive.Entry(i);
            const int32_t slot = SlotOfEntryName(entry.Name());
            if (slot < 0) continue;
            std::string block;
            ASSERT_NO_THROW(block = archive.ReadEntryData(entry)) << "run " << run;
            TByteReader in(block, entry.Name());
            TGameBlockHead head;
            ASSERT_NO_THROW(head = ReadGameBlockHead(in));
            now[slot] = std::stoi(head.caption);
        }
        for (const auto& [slot, counter] : slots) {
            ASSERT_TRUE(now.count(slot)) << "slot " << slot << " lost in run " << run;
            EXPECT_GE(now[slot], counter) << "slot " << slot << " went back in run " << run;
        }
        for (const auto& [slot, counter] : now)
            saves = std::max(saves, counter);
        slots = now;
    }
    EXPECT_GE(saves, 200);
    // The next start clears what the killed saves left half-written beside the file.
    EXPECT_EQ(game.Play("--ticks 1").status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("save.dat.")) << entry.path();
}

}  // namespace
}  // namespace kiso
