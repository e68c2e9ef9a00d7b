// The project file and the project start: every version gate, locating the game data, the
// failures with their messages, initial and restored variables, the save file's entries, the
// exit page and disc prompts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/cp932.h"
#include "base/installset.h"
#include "page_encoder.h"
#include "script/project.h"
#include "script_fixture.h"
#include "support/temp_dir.h"
#include "vfs/archive_builder.h"
#include "vfs/fake_roots.h"

namespace kiso::test {
namespace {

// A project file written field by field from the layout table.
struct KpbFields {
    int32_t version = 113;
    std::string title = "Game";
    std::string start = "start.ksb";
    std::string exit_page;
    // Each of these single bytes is written only from a version gate on: store above 103, wait
    // from 106, pause above 112. They default to 1, not the 0 that `EveryVersionGate` expects when
    // the byte is absent, so a field read in the wrong version shows up.
    uint8_t store = 1, wait = 1, pause = 1;
    // Written from version 109 on. Without it the reader falls back to ".wav.wma.ogg.mid".
    std::string media = ".ogg";
    // The records are appended raw after `var_count`, which is kept apart so a test can state a
    // count that does not match them, such as 0x7FFFFFFF.
    std::string vars;  // the encoded records
    int32_t var_count = 0;
    std::string discs;  // the encoded folder-disc entries
    int32_t disc_count = 0;
};

// Appends fields to `s`, and each call returns `*this` so a whole file can be chained. `Str`
// writes a 32-bit length followed by the bytes with no terminator.
class Bytes {
  public:
    Bytes& I32(int32_t v) {
        ArchiveBuilder::Put32(s, static_cast<uint32_t>(v));
        return *this;
    }
    Bytes& Byte(uint8_t b) {
        s += static_cast<char>(b);
        return *this;
    }
    Bytes& Str(const std::string& t) {
        I32(static_cast<int32_t>(t.size()));
        s += t;
        return *this;
    }
    Bytes& Raw(const std::string& t) {
        s += t;
        return *this;
    }
    std::string s;
};

// Writes the fixed layout with the same version gates the reader is expected to use. The fixed
// values are what other tests check: 640 is `ScreenWidth`, 600 is `fullscreen_height`, 77 is
// `image_param`, and "bye" is `exit_prompt`. "disc %d" is the template that becomes the "disc 2"
// prompt in `FilesOnAnotherDiscPromptButMediaFilesDoNot`.
std::string Kpb(const KpbFields& f) {
    Bytes b;
    b.I32(f.version).Str(f.title).I32(640).I32(480).I32(800).I32(600).Str(f.start);
    if (f.version >= 110) b.Str(f.exit_page);
    b.Str("Software\\Key").I32(77);
    if (f.version > 103) b.Byte(f.store);
    if (f.version >= 106) b.Byte(f.wait);
    if (f.version >= 109) b.Str(f.media);
    if (f.version > 112) b.Byte(f.pause);
    b.Str("disc %d").Str("bye");
    b.I32(f.var_count).Raw(f.vars);
    b.I32(f.disc_count).Raw(f.discs);
    return b.s;
}

// Each case lists which gated fields a version carries. For example, 106 adds `wait` to 104's
// `store`, and 109 adds `media`. A byte-for-byte round trip through `Write` shows that the writer
// applies the same gates.
TEST(ProjectSettingTest, EveryVersionGate) {
    struct Case {
        int32_t version;
        bool exit, store, wait, media, pause;
    };
    const Case cases[] = {
        {103, false, false, false, false, false}, {104, false, true, false, false, false},
        {105, false, true, false, false, false},  {106, false, true, true, false, false},
        {108, false, true, true, false, false},   {109, false, true, true, true, false},
        {110, true, true, true, true, false},     {112, true, true, true, true, false},
        {113, true, true, true, true, true},      {114, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        KpbFields f;
        f.version = c.version;
        f.exit_page = "exit.ksb";
        // The folder name ends in a backslash. A path inside it, "cd2\\a.ksb", must map to disc 2.
        f.discs = Bytes().Str("cd2\\").I32(2).s;
        f.disc_count = 1;
        const std::string bytes = Kpb(f);
        TProjectSetting s;
        TByteReader in(bytes, "kiso.kpb");
        s.Read(in);
        // No bytes left over shows the reader took exactly the gated fields, no more and no fewer.
        EXPECT_EQ(in.Remaining(), 0u) << c.version;
        EXPECT_EQ(s.title, "Game");
        EXPECT_EQ(s.fullscreen_height, 600);
        EXPECT_EQ(s.image_param, 77);
        EXPECT_EQ(s.exit_page, c.exit ? "exit.ksb" : "") << c.version;
        EXPECT_EQ(s.store_status, c.store ? 1 : 0) << c.version;
        EXPECT_EQ(s.wait_option, c.wait ? 1 : 0) << c.version;
        EXPECT_EQ(s.media_exts, c.media ? ".ogg" : ".wav.wma.ogg.mid") << c.version;
        EXPECT_EQ(s.pause_inactive, c.pause ? 1 : 0) << c.version;
        EXPECT_EQ(s.exit_prompt, "bye");
        EXPECT_EQ(s.folder_disks.DiscOf("cd2\\a.ksb"), 2);
        std::string written;
        TByteWriter out(written);
        s.Write(out);
        EXPECT_EQ(written, bytes) << c.version;
    }
}

// Covers the four typed records plus one with an unknown type. It then checks that a file cut
// short at any point, or with a count far beyond its data, fails with `EReadError` instead of
// yielding partial settings.
TEST(ProjectSettingTest, InitialVariablesAndBadCounts) {
    KpbFields f;
    Bytes v;
    v.Byte(1).Str("i").I32(-7);
    // The float value is ten raw bytes with no length prefix, unlike a string.
    v.Byte(2).Str("f").Raw(std::string("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 10));  // 1.5
    v.Byte(3).Str("b").Byte(1);
    v.Byte(4).Str("s").Str("text");
    // An unknown type carries only a name. The reader still keeps the record, so the count of 5
    // holds and `variables[4]` is "odd".
    v.Byte(9).Str("odd");  // no value
    f.vars = v.s;
    f.var_count = 5;
    const std::string bytes = Kpb(f);
    TProjectSetting s;
    TByteReader in(bytes, "kiso.kpb");
    s.Read(in);
    ASSERT_EQ(s.variables.size(), 5u);
    EXPECT_EQ(s.variables[0].int_value, -7);
    EXPECT_EQ(s.variables[1].FloatValue(), 1.5L);
    EXPECT_EQ(s.variables[2].flag_value, 1);
    EXPECT_EQ(s.variables[3].str_value, "text");
    EXPECT_EQ(s.variables[4].name, "odd");
    // Every prefix, from the empty string up to one byte short, must throw. This shows that no
    // field, not even the last record's value, is optional.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::string part = bytes.substr(0, cut);
        TByteReader short_in(part, "kiso.kpb");
        EXPECT_THROW(s.Read(short_in), EReadError) << cut;
    }
    // A count far beyond the records must fail as a read error rather than as an attempt to hold
    // that many entries.
    f.var_count = 0x7FFFFFFF;
    const std::string huge = Kpb(f);
    TByteReader huge_in(huge, "kiso.kpb");
    EXPECT_THROW(s.Read(huge_in), EReadError);
}

// A game folder: install.dat, game.dat with the given files, and a save folder.
class ProjectTest : public ::testing::Test {
  protected:
    // `roots` is shared with the `FakeRoots` built in `Open`, so a test can fill it after
    // construction but before `Open`. The save path is placed in the temporary folder because
    // `FakeHost`'s default does not exist.
    ProjectTest() : roots(std::make_shared<std::vector<std::string>>()) {
        host.save_path = dir.File("save.dat");
        params = std::make_unique<TParamCollection>(param_host);
    }

    // With `installed` false, the project has to find the game data under one of the roots,
    // matching by `disc_id`.
    void Install(bool installed = true, const std::string& id = "GAME-1") {
        TKisoInstallSet set;
        set.disc_id = id;
        set.installed = installed ? 1 : 0;
        dir.Write("install.dat", set.Save());
    }
    // `folder` must end in "/" when given, because it is joined directly to "game.dat".
    void Game(const std::map<std::string, std::string>& files, const std::string& folder = "") {
        std::vector<ArchiveEntry> entries;
        for (const auto& [name, data] : files)
            entries.push_back({name, data});
        dir.Write(folder + "game.dat", ArchiveBuilder::Build(102, entries));
    }
    // A page whose only statement is the calculation, at position 0.
    std::string StartPage(const std::string& calc) {
        PageEncoder p;
        p.Calc(0, calc);
        return p.Build();
    }
    // All start work happens inside the `TProject` constructor, so tests read `host` and
    // `StartFailure()` right after this call. The launch folder ends in "/", and `saves` must be
    // set before this call to take part.
    void Open() {
        files = std::make_unique<TVrFileManager>(std::make_unique<FakeRoots>(roots),
                                                 dir.path().string());
        project = std::make_unique<TProject>(
            *files, *params, funcs, host, TProjectLaunch{dir.path().string() + "/", false, saves});
    }
    // Returns -999999 for a missing variable so that "absent" differs from 0.
    int32_t Int(const std::string& name) {
        TParamCollectionItem* v = params->Find(name);
        return v ? v->GetInt() : -999999;
    }

    TempDir dir;
    std::shared_ptr<std::vector<std::string>> roots;
    FakeHost host;
    TParamHost param_host;
    std::unique_ptr<TParamCollection> params;
    TSysFuncMan funcs;
    std::unique_ptr<TVrFileManager> files;
    IProjectSaves* saves = nullptr;
    std::unique_ptr<TProject> project;
};

// Stands for the save file: restores a status variable and notes when it is asked what, with the
// state of the game at that moment.
class RecordingSaves : public IProjectSaves {
  public:
    RecordingSaves(TParamCollection& params, FakeHost& host) : params_(params), host_(host) {}
    // Declares "st" as a status variable holding 5 before the project file's records are applied.
    // The test then sees whether the file's "st = 1" overwrites it.
    void ReadStatusData(TProject&) override {
        Note("read");
        bool created = false;
        params_.Declare("st", PT_INT, vsStatus, created).SetInt(5);
    }
    void RebuildSlotCaptions(TProject& project) override {
        Note("captions");
        // Two entries share slot 3. This lets the test show that lookup and update touch only the
        // first of them.
        project.SetSlotCaptions({{"third", 3}, {"again", 3}});
    }
    void WriteStatusData(TProject&) override { Note("write"); }
    void SaveGame(TProject&, const TSaveRequest& request) override {
        Note("save " + std::to_string(request.slot));
    }
    void LoadGame(TProject&, int32_t slot) override { Note("load " + std::to_string(slot)); }
    std::vector<std::string> calls;

  private:
    // The call, whether the player was stopping, and whether the exit page had run.
    void Note(const std::string& call) {
        // The exit page sets "bye" to 1, so the note shows whether the exit page had already run
        // when the call came.
        TParamCollectionItem* bye = params_.Find("bye");
        calls.push_back(call + (host_.terminating ? " stopping" : " running") +
                        (bye && bye->GetInt() == 1 ? " after exit" : ""));
    }
    TParamCollection& params_;
    FakeHost& host_;
};

// The title is CP932 bytes and reaches `host.title` unchanged. "ran" is declared beforehand as a
// global so the start page's assignment lands somewhere `Int` can read.
TEST_F(ProjectTest, StartsTheStartPage) {
    Install();
    KpbFields f;
    f.title = Utf8ToCp932("テスト");
    Game({{"kiso.kpb", Kpb(f)}, {"start.ksb", StartPage("ran = 1")}});
    bool created = false;
    params->Declare("ran", PT_INT, vsGlobal, created);
    Open();
    EXPECT_FALSE(host.terminating);
    EXPECT_TRUE(project->StartFailure().empty());
    EXPECT_EQ(host.title, Utf8ToCp932("テスト"));
    EXPECT_EQ(project->ScreenWidth(), 640);
    EXPECT_EQ(project->MediaExts(), ".ogg");
    project->Run();
    EXPECT_EQ(Int("ran"), 1);
    EXPECT_TRUE(host.messages.empty());
}

// Every case must set `terminating` and leave a non-empty `StartFailure()`. The cases differ only
// in whether the player also saw exactly one message box, and which one.
TEST_F(ProjectTest, StartFailures) {
    struct Case {
        const char* what;
        bool install;
        std::map<std::string, std::string> files;
        const char* message;  // empty: a silent stop
    };
    KpbFields newer;
    newer.version = 114;
    // "no project" is a `game.dat` with no entries. "damaged project" is two bytes, too few to
    // read a version.
    const Case cases[] = {
        {"no install.dat", false, {{"kiso.kpb", Kpb({})}}, "インストールし直してください"},
        {"no project", true, {}, ""},
        {"empty project", true, {{"kiso.kpb", ""}}, "プロジェクトがありません"},
        {"newer project", true, {{"kiso.kpb", Kpb(newer)}}, ""},
        {"damaged project", true, {{"kiso.kpb", "\x71\x00"}}, ""},
        {"no start page", true, {{"kiso.kpb", Kpb({})}}, "スタートページがありません"},
    };
    for (const Case& c : cases) {
        // `install.dat` is removed on every pass, so a case without `install` really has none left
        // from the previous case.
        std::filesystem::remove(dir.File("install.dat"));
        if (c.install) Install();
        Game(c.files);
        // A fresh host clears earlier messages and the terminating flag. The save path has to be
        // set again because the fresh host has the nonexistent default.
        host = FakeHost();
        host.save_path = dir.File("save.dat");
        Open();
        EXPECT_TRUE(host.terminating) << c.what;
        EXPECT_FALSE(project->StartFailure().empty()) << c.what;
        if (*c.message) {
            ASSERT_EQ(host.messages.size(), 1u) << c.what;
            EXPECT_EQ(host.messages[0], Utf8ToCp932(c.message)) << c.what;
        } else {
            EXPECT_TRUE(host.messages.empty()) << c.what;
        }
        // The project is destroyed before the next case rewrites `game.dat` underneath it.
        project.reset();
    }
}

// The save file is read before the initial variables are declared, so restored status variables
// keep their values; the slot captions come once the game runs, and the status data is written
// after the exit page.
TEST_F(ProjectTest, TheSaveFileIsReadBeforeTheInitialVariablesAndWrittenAfterTheExitPage) {
    Install();
    KpbFields f;
    Bytes v;
    // The file sets "st" to 1, but the value 5 restored from the save file must win. "odd" has
    // type 7, which the project reports to the trace and does not declare.
    v.Byte(1).Str("st").I32(1);
    v.Byte(4).Str("name").Str("new");
    v.Byte(7).Str("odd");
    f.vars = v.s;
    f.var_count = 3;
    f.exit_page = "exit.ksb";
    Game({{"kiso.kpb", Kpb(f)},
          {"start.ksb", StartPage("a = 1")},
          {"exit.ksb", StartPage("bye = 1")}});
    bool created = false;
    params->Declare("bye", PT_INT, vsGlobal, created);
    RecordingSaves recording(*params, host);
    saves = &recording;
    Open();
    EXPECT_FALSE(host.terminating);
    EXPECT_EQ(Int("st"), 5);
    EXPECT_EQ(params->Find("name")->GetStr(), "new");
    // A variable taken from the project file's initial records ends up with `SpareFlag()` equal to
    // 1.
    EXPECT_EQ(params->Find("name")->SpareFlag(), 1);
    EXPECT_EQ(params->Find("odd"), nullptr);
    const std::vector<std::string>& trace = host.trace.Lines();
    EXPECT_NE(std::find(trace.begin(), trace.end(), Utf8ToCp932("\"odd\"：変数の型が不正です")),
              trace.end());
    // Slot 3 gives the first matching entry; a slot with no entry gives an empty string.
    EXPECT_EQ(project->GetSlotCaption(3), "third");
    EXPECT_EQ(project->GetSlotCaption(4), "");
    // Updating slot 3 changes only the first entry with that slot. A slot with no entry is
    // appended at the end.
    project->SetSlotCaption(3, "newer");
    project->SetSlotCaption(4, "fourth");
    EXPECT_EQ(project->SlotCaptions(), (std::vector<std::pair<std::string, int32_t>>{
                                           {"newer", 3}, {"again", 3}, {"fourth", 4}}));
    // The frame's load goes before its save; a negative slot asks for nothing.
    project->RequestSave({3, "c", "", 0});
    project->RequestLoad(1);
    EXPECT_TRUE(project->RunPendingSaveLoad());
    project->RequestSave({-1, "c", "", 0});
    project->RequestLoad(-1);
    EXPECT_FALSE(project->RunPendingSaveLoad());
    // Destroying the project runs the exit page and then writes the status data, both while the
    // host is stopping.
    project.reset();
    // The save file is read while the host's terminating flag is set, even though the flag is
    // clear once `Open` returns. The captions are read only after that, once the game is running.
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"read stopping", "captions running", "load 1 running",
                                        "save 3 running", "write stopping after exit"}));
}

// A game patched after release keeps its original project file beside the new one: the folder
// layout of the discs comes from the original.
TEST_F(ProjectTest, TheOriginalProjectFileGivesTheDiscTable) {
    Install();
    KpbFields f;
    f.discs = Bytes().Str("cd2").I32(2).s;
    f.disc_count = 1;
    KpbFields original;
    original.title = "Original";
    original.discs = Bytes().Str("cd3").I32(3).Str("extra").I32(2).s;
    original.disc_count = 2;
    Game({{"kiso.kpb", Kpb(f)},
          {"/original_kiso.kpb", Kpb(original)},
          {"start.ksb", StartPage("a = 1")}});
    Open();
    ASSERT_FALSE(host.terminating) << Cp932ToUtf8(project->StartFailure());
    EXPECT_EQ(project->Title(), "Game");
    EXPECT_EQ(project->FolderDisks().DiscOf("cd3\\a.ksb"), 3);
    EXPECT_EQ(project->FolderDisks().DiscOf("extra\\a.ksb"), 2);
    EXPECT_EQ(project->FolderDisks().DiscOf("cd2\\a.ksb"), 0);
}

// The exit page runs from the project's destructor. The test marks the host as stopping first, as
// the player would, and checks that "bye" was set afterwards.
TEST_F(ProjectTest, TheExitPageRunsWhenTheProjectGoes) {
    Install();
    KpbFields f;
    f.exit_page = "exit.ksb";
    Game({{"kiso.kpb", Kpb(f)},
          {"start.ksb", StartPage("a = 1")},
          {"exit.ksb", StartPage("bye = 1")}});
    bool created = false;
    params->Declare("bye", PT_INT, vsGlobal, created);
    Open();
    project->Run();
    host.terminating = true;
    project.reset();
    EXPECT_EQ(Int("bye"), 1);
    EXPECT_TRUE(host.terminating);
}

// The install is marked not installed, so the roots are searched in order. "wrong" holds a
// `game.dat` but a different `disc_id`, so it is passed over for "disc", whose identifier matches,
// and no prompt is shown.
TEST_F(ProjectTest, TheGameDiscIsFoundByItsIdentifier) {
    Install(false, "GAME-1");
    std::filesystem::create_directories(dir.path() / "wrong");
    std::filesystem::create_directories(dir.path() / "disc");
    Game({{"kiso.kpb", Kpb({})}, {"start.ksb", StartPage("a = 1")}}, "disc/");
    Game({}, "wrong/");
    TKisoInstallSet other;
    other.disc_id = "OTHER";
    dir.Write("wrong/install.dat", other.Save());
    TKisoInstallSet same;
    same.disc_id = "GAME-1";
    dir.Write("disc/install.dat", same.Save());
    *roots = {dir.File("wrong/"), dir.File("disc/")};
    Open();
    EXPECT_FALSE(host.terminating) << Cp932ToUtf8(project->StartFailure());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectTest, WithoutTheDiscCancellingAndConfirmingStops) {
    Install(false);
    Game({{"kiso.kpb", Kpb({})}});
    // One answer is used per message box, in order. All five are used, and `FakeHost` would answer
    // Ok to any box after the list ran out.
    host.answers = {TMsgAnswer::Ok, TMsgAnswer::Cancel, TMsgAnswer::Cancel, TMsgAnswer::Cancel,
                    TMsgAnswer::Ok};
    Open();
    EXPECT_TRUE(host.terminating);
    // Retry, cancel, keep searching, cancel, confirm the exit prompt.
    ASSERT_EQ(host.messages.size(), 5u);
    EXPECT_EQ(host.messages[0], Utf8ToCp932("ディスクを入れてください"));
    EXPECT_EQ(host.messages[2], Utf8ToCp932("終了します"));
}

// Only "cd2" is on another disc. The media check ignores case: ".OGG" matches ".ogg" in
// ".wav.ogg", and such a file returns false with no prompt. A folder missing from the disc table
// also returns false silently.
TEST_F(ProjectTest, FilesOnAnotherDiscPromptButMediaFilesDoNot) {
    Install();
    KpbFields f;
    f.media = ".wav.ogg";
    f.discs = Bytes().Str("cd2").I32(2).s;
    f.disc_count = 1;
    Game({{"kiso.kpb", Kpb(f)}, {"start.ksb", StartPage("a = 1")}});
    Open();
    ASSERT_FALSE(host.terminating);
    EXPECT_TRUE(project->EnsureFile("start.ksb"));
    EXPECT_FALSE(project->EnsureFile("cd2\\music.OGG"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(project->EnsureFile("other\\page.ksb"));
    EXPECT_TRUE(host.messages.empty());
    // Cancel at the disc prompt leads to the exit prompt, and Ok there stops the player.
    host.answers = {TMsgAnswer::Cancel, TMsgAnswer::Ok};
    EXPECT_FALSE(project->EnsureFile("cd2\\page.ksb"));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0], "disc 2");
    EXPECT_TRUE(host.terminating);
}

}  // namespace
}  // namespace kiso::test
