#include "app/enginefuncs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "expr/sysfunc_fixture.h"
#include "platform/media_roots.h"
#include "support/fake_display.h"
#include "support/temp_dir.h"
#include "vfs/archive_builder.h"

namespace kiso {
namespace {

// A game folder with a loose file and a game.dat holding packed.txt and an entry without a name
// (archives may hold one); a file check that answers like the project's when no disc is missing,
// or refuses everything; and a screen manager with two modes that a test may take away.
class EngineFunctions : public test::SysFuncFixture {
  protected:
    EngineFunctions() {
        dir_.Write("loose.txt", "x");
        dir_.Write("game.dat", test::ArchiveBuilder::Build(
                                   102, {{"packed.txt", "p\r\nq", true}, {"", "", true}}));
        files_.SetBaseFolder(dir_.path().string());
        files_.AddArchive(dir_.File("game.dat"));
        display_.modes = {{640, 480, 32, 60}, {800, 600, 16, 75}};
        screen_ = std::make_unique<TScreenManager>(display_, 320, 240, 640, 480);
        RegisterEngineFunctions(
            funcs_, files_,
            [this](std::string_view name) {
                checked_.emplace_back(name);
                return !refuse_ && files_.VfmExists(name);
            },
            [this] { return screen_.get(); });
        Declare("lines", PT_STR);
        for (const char* name : {"w", "h", "b", "r"})
            Declare(name, PT_INT);
    }

    void ResetLines() {
        Var("lines").MakeScalar();
        Var("lines").SetStr("old");
    }
    std::string Modes() {
        std::string text;
        for (const char* name : {"w", "h", "b", "r"})
            text += std::to_string(Var(name).GetInt()) + " ";
        return text;
    }

    test::TempDir dir_;
    TVrFileManager files_{std::make_unique<platform::TFixedMediaRoots>()};
    test::TRecordingDisplay display_;
    std::unique_ptr<TScreenManager> screen_;
    bool refuse_ = false;
    std::vector<std::string> checked_;
};

TEST_F(EngineFunctions, FileExistsAsksTheVirtualFileSystem) {
    const test::TEvalCase cases[] = {
        {"FileExists(\"loose.txt\")", "TRUE"},
        {"FileExists(\"packed.txt\")", "TRUE"},
        {"FileExists(\"missing.txt\")", "FALSE"},
        {"FileExists(\"\")", "FALSE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(EngineFunctions, LoadTextFileStoresOneElementPerLine) {
    const struct {
        const char* file;
        std::string bytes;
        int32_t count;
        const char* elements;
    } cases[] = {
        {"crlf.txt", "a\r\nb\r\n", 2, "a|b"},
        {"lf.txt", "a\nb", 2, "a|b"},
        {"cr.txt", "a\rb\r", 2, "a|b"},
        {"blank.txt", "a\r\n\r\nb\n\n", 4, "a||b|"},
        {"mixed.txt", "\r\r\n", 2, "|"},
        // 表 and ソ end in the byte 0x5C: the text stays Shift-JIS bytes.
        {"sjis.txt", Utf8ToCp932("表示\r\nソ"), 2, "表示|ソ"},
        {"packed.txt", "", 2, "p|q"},
    };
    for (const auto& c : cases) {
        if (!c.bytes.empty()) dir_.Write(c.file, c.bytes);
        ResetLines();
        const std::string call = std::string("LoadTextFile(lines, \"") + c.file + "\")";
        EXPECT_EQ(Eval(call), "TRUE") << c.file;
        EXPECT_EQ(Var("lines").Dims().size(), 1u) << c.file;
        EXPECT_EQ(Var("lines").GetCount(), c.count) << c.file;
        EXPECT_EQ(Elements("lines"), c.elements) << c.file;
    }
}

TEST_F(EngineFunctions, LoadTextFileWithoutLinesLeavesTheVariable) {
    dir_.Write("empty.txt", "");
    for (const char* file : {"empty.txt", "missing.txt"}) {
        ResetLines();
        EXPECT_EQ(Eval(std::string("LoadTextFile(lines, \"") + file + "\")"), "FALSE") << file;
        EXPECT_TRUE(Var("lines").Dims().empty()) << file;
        EXPECT_EQ(Var("lines").GetStr(), "old") << file;
    }
    // A file the project's check refuses (its disc was not inserted) is not read, even when it
    // could be.
    refuse_ = true;
    checked_.clear();
    EXPECT_EQ(Eval("LoadTextFile(lines, \"loose.txt\")"), "FALSE");
    EXPECT_EQ(checked_, std::vector<std::string>{"loose.txt"});
    EXPECT_EQ(Var("lines").GetStr(), "old");
}

TEST_F(EngineFunctions, GetDisplayModeWritesTheModeInRange) {
    EXPECT_EQ(Eval("GetDisplayMode(1, w, h, b, r)"), "TRUE");
    EXPECT_EQ(Modes(), "800 600 16 75 ");
    EXPECT_EQ(Eval("GetDisplayMode(0, w, h, b, r)"), "TRUE");
    EXPECT_EQ(Modes(), "640 480 32 60 ");
    for (const char* call :
         {"GetDisplayMode(2, w, h, b, r)", "GetDisplayMode(0 - 1, w, h, b, r)"}) {
        EXPECT_EQ(Eval(call), "FALSE") << call;
        EXPECT_EQ(Modes(), "640 480 32 60 ") << call;
    }
    // The screen manager is asked for at the call: once it is gone there is no mode.
    screen_.reset();
    EXPECT_EQ(Eval("GetDisplayMode(1, w, h, b, r)"), "FALSE");
    EXPECT_EQ(Modes(), "640 480 32 60 ");
}

}  // namespace
}  // namespace kiso
