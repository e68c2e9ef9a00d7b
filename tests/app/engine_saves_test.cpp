// Saving and loading a running game through save.dat: the whole state comes back, the status
// data outlives the game, and a save file that is damaged or cannot be written never costs the
// reader a slot they had.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/engine.h"
#include "base/cp932.h"
#include "expr/varjson.h"
#include "platform/boxfont.h"
#include "support/mini_game.h"
#include "support/no_override.h"
#include "support/temp_dir.h"
#include "vfs/archive_builder.h"

namespace kiso {
namespace {

// save.dat read the way the format is written down, not with the player's reader: the
// directory with its scrambled names and offsets, then each entry inflated when it is stored
// compressed.
std::map<std::string, std::string> DecodeArchive(const std::string& file) {
    size_t at = 0;
    auto u32 = [&] {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(file.at(at++))) << (8 * i);
        return v;
    };
    EXPECT_EQ(file.substr(0, 2), "vf");
    at = 2;
    EXPECT_EQ(u32(), 102u);
    const uint32_t count = u32();
    uint32_t state = 0;
    auto next = [&state] { return state = state * 5 + 1583462804u; };
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name(u32(), '\0');
        for (char& c : name)
            c = static_cast<char>(file.at(at++) ^ (next() & 0xFF));
        names.push_back(name);
    }
    state = 0;
    std::vector<uint64_t> offsets;
    for (uint32_t i = 0; i <= count; ++i) {
        const uint32_t low = u32(), high = u32();
        const uint32_t r = next();
        const uint32_t sign = (r & 0x80000000u) ? 0xFFFFFFFFu : 0;
        offsets.push_back((uint64_t{high ^ sign} << 32) | (low ^ r));
    }
    std::vector<bool> stored;
    for (uint32_t i = 0; i < count; ++i)
        stored.push_back(file.at(at++) != 0);
    std::map<std::string, std::string> entries;
    for (uint32_t i = 0; i < count; ++i) {
        std::string data = file.substr(offsets[i], offsets[i + 1] - offsets[i]);
        if (!stored[i]) {
            std::string inflated(1 << 20, '\0');
            uLongf size = inflated.size();
            EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()), data.size()),
                      Z_OK);
            data = inflated.substr(0, size);
        }
        entries[names[i]] = data;
    }
    return entries;
}

int32_t Int32At(const std::string& bytes, size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A running game of every kind whose save block has landed: a message being typed after one
// that went into the history, a timer whose handler counts frames, a property motion, a slider
// and a gauge (sized by pictures they do not have), a table, a wait; it saves into slot 3
// mid-message and mid-wait.
constexpr const char* kGame = R"(props BoxNew name parent parent left top width height color
props MesNew name parent parent left top width height textdelay onplaying
props Timer name delay onnotify
props SliderNew name parent parent left top width height max value
props GaugeNew name parent parent left top width height max value
props Sound name source
VarNew ticks int
VarNew after int
VarNew typed str
VarNew name str value="before"
VarNew seen int scope=status
Calc seen = seen + 1
Calc DBCreateTable("items", 0)
Calc DBLoadTsvFile("items.tsv")
Calc DBLocate("id", 2)
BoxNew name="ground" parent={Chr(1)} parent={Chr(1)} left=0 top=0 width=64 height=48 color=$FFFFFF
MesNew name="mes" parent={Chr(1)} parent={Chr(1)} left=2 top=2 width=300 height=20 textdelay=256 onplaying="typing.ksb"
Timer name="clock" delay=15 onnotify="tick.ksb"
SliderNew name="speed" parent={Chr(1)} parent={Chr(1)} left=0 top=30 max=10 value=3
GaugeNew name="level" parent={Chr(1)} parent={Chr(1)} left=0 top=40 max=10 value=7
Sound name="bgm" source="tone.ogg"
PropMotion "ground" property=3 end=40 ms=600
TextIns "はじめ" window="mes" history=1 wait=0
[nocontinue] Wait 400
TextIns "<WAIT VALUE=100>あいうえおかきくけこ" window="mes" history=0 wait=0
[nocontinue] Wait 30
Calc name = "saved"
GameSave 3 caption="third"
Wait 400
Calc after = ticks
Wait 1000000
)";

class EngineSavesTest : public ::testing::Test {
  protected:
    void WriteGame(const std::string& start = kGame, uint8_t store_status = 1) {
        test::WriteMiniGame(dir_, 320, 48, start);
        test::WritePage(dir_, "tick.ksb", "Calc ticks = ticks + 1\n");
        test::WritePage(dir_, "typing.ksb", "Calc typed = typed ++ @ParamStr[0]\n");
        dir_.Write("items.tsv", "id int\tname str 8\r\n1\tsword\r\n2\tshield\r\n");
        {
            TProjectSetting project;
            project.title = "mini";
            project.screen_width = project.fullscreen_width = 320;
            project.screen_height = project.fullscreen_height = 48;
            project.start_page = "start.ksb";
            project.store_status = store_status;
            std::string kpb;
            TByteWriter out(kpb);
            project.Write(out);
            dir_.Write("kiso.kpb", kpb);
        }
    }

    std::unique_ptr<TEngine> MakeEngine() {
        TEngineEnvironment environment;
        environment.show_message = [this](std::string_view text, std::string_view, TMsgIcon,
                                          TMsgButtons) {
            messages_.push_back(Cp932ToUtf8(text));
            return TMsgAnswer::Ok;
        };
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.seed = 0;
        environment.fonts = &fonts_;
        environment.save_file_path = [this](std::string_view) { return SavePath(); };
        auto engine = std::make_unique<TEngine>(std::move(environment));
        engine->Activate();
        return engine;
    }

    std::string SavePath() const { return dir_.File("save.dat"); }
    bool SaveExists() const { return std::filesystem::exists(SavePath()); }

    // The game's state: the blocks of a game save but for the variables, which a load puts back
    // in the reverse of their order, and the variables by name.
    static std::string State(TEngine& engine) {
        std::string block;
        TByteWriter out(block);
        engine.Bases()->SaveToStream(out);
        engine.TextHistoryFormats()->SaveToStream(out);
        engine.Project()->CallMan().SaveState(out);
        engine.DBManager()->SaveTables(out, tcOrdinary);
        std::istringstream json(VariablesJson(engine.ParamMan()));
        std::set<std::string> variables;
        for (std::string line; std::getline(json, line);)
            variables.insert(line.substr(0, line.find_last_not_of(',') + 1));
        for (const std::string& line : variables)
            block += line + "\n";
        return block;
    }

    // Runs the game until it has saved; the frames that took.
    int RunUntilSaved(TEngine& engine) {
        int frames = 0;
        while (!SaveExists() && frames < 100) {
            engine.Advance(15);
            ++frames;
        }
        EXPECT_TRUE(SaveExists());
        return frames;
    }

    int32_t Int(TEngine& engine, const char* name) {
        return engine.ParamMan().Find(name)->GetInt();
    }

    test::TempDir dir_;
    std::vector<std::string> messages_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
    platform::TBoxFont fonts_;
};

TEST_F(EngineSavesTest, ALoadedGameGoesOnAsTheSavedOneDid) {
    WriteGame();
    auto saving = MakeEngine();
    RunUntilSaved(*saving);
    // The save file as written: the slot begins with the version and the caption, the status
    // entry with its header.
    const auto entries = DecodeArchive(dir_.Read("save.dat"));
    ASSERT_TRUE(entries.count("GAMESAVEDATA3"));
    const std::string& slot = entries.at("GAMESAVEDATA3");
    EXPECT_EQ(Int32At(slot, 0), 138);
    EXPECT_EQ(Int32At(slot, 4), 5);
    EXPECT_EQ(slot.substr(8, 5), "third");
    ASSERT_TRUE(entries.count("STATUSSAVEDATA"));
    EXPECT_EQ(entries.at("STATUSSAVEDATA").substr(0, 9), "Status103");

    for (int i = 0; i < 80; ++i)
        saving->Advance(15);
    const std::string expected = State(*saving);
    EXPECT_GT(Int(*saving, "after"), 0);
    EXPECT_EQ(saving->ParamMan().Find("typed")->GetStr(),
              Utf8ToCp932("はじめあいうえおかきくけこ"));
    EXPECT_EQ(saving->TextHistoryFormats()->Get(0).History.Total(), 1);

    // Another game, which loads the slot at the end of its first frame.
    auto loading = MakeEngine();
    EXPECT_EQ(loading->Project()->GetSlotCaption(3), "third");
    loading->Project()->RequestLoad(3);
    loading->Advance(15);
    EXPECT_EQ(loading->ParamMan().Find("name")->GetStr(), "saved");
    for (int i = 0; i < 80; ++i)
        loading->Advance(15);
    // Status variables are the reader's, not the game's: the second start counted itself.
    EXPECT_EQ(Int(*loading, "seen"), 2);
    loading->ParamMan().Find("seen")->SetInt(1);
    EXPECT_EQ(State(*loading), expected);
    EXPECT_TRUE(messages_.empty());
}

// Status variables and read marks come back at the next start; a project that keeps no status
// data never writes the entry, though its game saves are written.
TEST_F(EngineSavesTest, StatusDataOutlivesTheGameUnlessTheProjectKeepsNone) {
    for (const uint8_t store_status : {1, 0}) {
        SCOPED_TRACE(store_status);
        std::filesystem::remove(SavePath());
        WriteGame(kGame, store_status);
        {
            auto engine = MakeEngine();
            RunUntilSaved(*engine);
        }
        const auto entries = DecodeArchive(dir_.Read("save.dat"));
        EXPECT_TRUE(entries.count("GAMESAVEDATA3"));
        EXPECT_EQ(entries.count("STATUSSAVEDATA"), store_status);
        auto again = MakeEngine();
        again->Advance(15);
        EXPECT_EQ(Int(*again, "seen"), store_status ? 2 : 1);
        // The first message was read to its end before the save.
        EXPECT_EQ(again->TextRead()->Count() > 0, store_status == 1);
    }
}

// A slot that cannot be read whole stops the load where it is found, and the game goes on as it
// was before the load was asked for; the reader is told why.
TEST_F(EngineSavesTest, ADamagedSlotLeavesTheGameAsItWas) {
    WriteGame();
    std::string slot;
    {
        auto engine = MakeEngine();
        RunUntilSaved(*engine);
        slot = DecodeArchive(dir_.Read("save.dat")).at("GAMESAVEDATA3");
    }
    // The same game, but one that does not save over the slot.
    std::string game = kGame;
    game.erase(game.find("GameSave"), game.find("Wait 400") - game.find("GameSave"));
    WriteGame(game);
    std::string unknown_kind = slot;
    const size_t clock = unknown_kind.find(std::string("\x05\0\0\0clock", 9));
    ASSERT_NE(clock, std::string::npos);
    ASSERT_EQ(unknown_kind[clock - 1], LT_TIMER);
    unknown_kind[clock - 1] = 99;
    std::string old = slot;
    old[0] = 106;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", slot.substr(0, slot.size() / 2)},
        {"unknown kind", unknown_kind},
        {"version 106", old},
    };
    for (const auto& [what, damaged] : cases) {
        SCOPED_TRACE(what);
        dir_.Write("save.dat", test::ArchiveBuilder::Build(102, {{"GAMESAVEDATA3", damaged}}));
        // Two runs of the game, one of which asks for the load.
        auto engine = MakeEngine();
        auto twin = MakeEngine();
        for (int i = 0; i < 5; ++i) {
            engine->Advance(15);
            twin->Advance(15);
        }
        messages_.clear();
        engine->Project()->RequestLoad(3);
        engine->Advance(15);
        twin->Advance(15);
        EXPECT_FALSE(engine->Terminating());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("このセーブデータは使用できません"), std::string::npos);
        EXPECT_EQ(State(*engine), State(*twin));
    }
}

// The slot captions come from every "GAMESAVEDATA" entry with a number, scripts read them, and
// the scripts' "save:" files are there to read from the start; a loaded game runs its resume
// page first and goes on after the save command when that page ends.
TEST_F(EngineSavesTest, CaptionsScriptFilesAndTheResumePage) {
    WriteGame(R"(VarNew resumed int
VarNew after int
VarNew count int
VarNew captions str
VarNew slots int
VarNew third str
Calc count = ListSaveCaption(captions, slots)
Calc third = GetSaveCaption(3)
GameSave 3 resume="resume.ksb" target=1 caption="third"
[nocontinue] Wait 1
Calc after = resumed
Wait 1000000
)");
    test::WritePage(dir_, "resume.ksb",
                    "Calc resumed = resumed + 100\nCalc resumed = resumed + 1\n");
    {
        auto engine = MakeEngine();
        RunUntilSaved(*engine);
    }
    const std::string slot = DecodeArchive(dir_.Read("save.dat")).at("GAMESAVEDATA3");
    dir_.Write("save.dat", test::ArchiveBuilder::Build(102, {{"SAVE:notes.txt", "hello"},
                                                             {"GAMESAVEDATA3", slot},
                                                             {"GAMESAVEDATAx", slot},
                                                             {"GAMESAVEDATA", slot},
                                                             {"GAMESAVEDATA-1", slot},
                                                             {"gamesavedata4", slot}}));
    auto engine = MakeEngine();
    EXPECT_EQ(engine->Project()->SlotCaptions(),
              (std::vector<std::pair<std::string, int32_t>>{{"third", 3}}));
    EXPECT_EQ(engine->Files().ReadFile("save:NOTES.txt"), "hello");
    // The scripts see the list; the page saves into slot 3 again in its first frame.
    engine->Advance(15);
    EXPECT_EQ(Int(*engine, "count"), 1);
    EXPECT_EQ(engine->ParamMan().Find("captions")->Value()->GetStrAt(0), "third");
    EXPECT_EQ(engine->ParamMan().Find("slots")->Value()->GetIntAt(0), 3);
    EXPECT_EQ(engine->ParamMan().Find("third")->GetStr(), "third");
    engine->Project()->RequestLoad(3);
    engine->Advance(15);
    engine->Advance(15);
    EXPECT_EQ(Int(*engine, "resumed"), 1);
    for (int i = 0; i < 5; ++i)
        engine->Advance(15);
    EXPECT_EQ(Int(*engine, "after"), 1);
}

// A save that cannot be written is reported and changes nothing: the old file, its slots and
// the captions stay as they were.
TEST_F(EngineSavesTest, AFailedSaveKeepsTheOldFile) {
    WriteGame(R"(VarNew round int scope=status
Calc round = round + 1
GameSave 3 caption={"round " ++ round}
Wait 1000000
)");
    {
        auto engine = MakeEngine();
        RunUntilSaved(*engine);
    }
    size_t limit_bytes = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> faults = {
        {"read-only folder", [this] { ::chmod(dir_.path().c_str(), 0555); }},
        {"full disk",
         [&limit_bytes] {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{limit_bytes, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    auto files = [this] {
        return std::distance(std::filesystem::directory_iterator(dir_.path()),
                             std::filesystem::directory_iterator());
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        const std::string old = dir_.Read("save.dat");
        limit_bytes = old.size() / 2;
        const auto count = files();
        auto engine = MakeEngine();
        const std::string caption = engine->Project()->GetSlotCaption(3);
        EXPECT_FALSE(caption.empty());
        messages_.clear();
        {
            test::NoPermissionOverride as_plain_user;
            rlimit saved;
            ::getrlimit(RLIMIT_FSIZE, &saved);
            fault();
            engine->Advance(15);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, SIG_DFL);
            ::chmod(dir_.path().c_str(), 0755);
        }
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("save.dat"), std::string::npos) << messages_[0];
        EXPECT_EQ(dir_.Read("save.dat"), old);
        EXPECT_EQ(engine->Project()->GetSlotCaption(3), caption);
        EXPECT_EQ(files(), count);
    }
}

// A save whose caption expression yields nothing saves nothing, not even the status data.
TEST_F(EngineSavesTest, ASaveWithoutACaptionSavesNothing) {
    WriteGame(R"(GameSave 3 caption={}
Wait 1000000
)");
    auto engine = MakeEngine();
    for (int i = 0; i < 3; ++i)
        engine->Advance(15);
    EXPECT_FALSE(SaveExists());
    EXPECT_TRUE(engine->Project()->SlotCaptions().empty());
}

// A save.dat that is not an archive is moved aside with a message, never written over; the
// next save starts a new file. Where it cannot be moved it is left alone.
TEST_F(EngineSavesTest, AnUnreadableSaveFileIsMovedAside) {
    WriteGame(R"(GameSave 3 caption="third"
Wait 1000000
)");
    dir_.Write("save.dat", "not an archive");
    auto engine = MakeEngine();
    ASSERT_FALSE(messages_.empty());
    engine->Advance(15);
    engine.reset();
    EXPECT_EQ(dir_.Read("save.dat.broken-20000101-000000"), "not an archive");
    EXPECT_TRUE(DecodeArchive(dir_.Read("save.dat")).count("GAMESAVEDATA3"));

    // In a folder that cannot be written it stays where it is, untouched, and the game runs.
    dir_.Write("save.dat", "not an archive");
    ::chmod(dir_.path().c_str(), 0555);
    {
        test::NoPermissionOverride as_plain_user;
        messages_.clear();
        engine = MakeEngine();
        engine->Advance(15);
        engine.reset();
    }
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_FALSE(messages_.empty());
    EXPECT_EQ(dir_.Read("save.dat"), "not an archive");
}

}  // namespace
}  // namespace kiso
