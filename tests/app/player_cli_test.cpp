/*
 * Runs the built kisoplayer as a child process with no display and checks its exit status and
 * output. A missing or wrong libkiso.so gives status 1. A second start on a game whose instance
 * lock is already held gives status 3 and no output. A mini game that terminates writes its start
 * and shut-down labels to a trace file. An empty folder reports why it fails on stderr. Each
 * player copy gets a temporary folder of its own, so the library beside it is the one under test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/instance.h"
#include "base/cp932.h"
#include "platform/instance_lock.h"
#include "support/mini_game.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

namespace fs = std::filesystem;

// No trailing slash here: callers append "/kisoplayer" or "/libkiso.so" themselves.
std::string BinDir() {
    const char* bin = std::getenv("KISO_BIN_DIR");
    return bin ? bin : ".";
}

// Runs a shell command without a display; its exit status and its output.
test::ProgramResult RunWithoutDisplay(const std::string& command) {
    // Unsetting DISPLAY and WAYLAND_DISPLAY and choosing SDL's dummy video driver keeps the player
    // off any screen. 2>&1 folds stderr into the captured output.
    const std::string full =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy " + command + " 2>&1";
    // The status stays -1 if popen fails or the child does not exit normally, for example when a
    // signal kills it.
    test::ProgramResult result{-1, {}};
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, so the exit code is taken only after WIFEXITED confirms a
    // normal exit.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// kisoplayer copied into a folder of its own, beside the given library (or none).
std::string PlayerWith(const test::TempDir& dir, const std::string& library) {
    fs::copy_file(BinDir() + "/kisoplayer", dir.File("kisoplayer"));
    // An empty library argument leaves the folder without libkiso.so, which is the case the
    // missing-library test needs.
    if (!library.empty()) fs::copy_file(library, dir.File("libkiso.so"));
    return test::Quote(dir.File("kisoplayer"));
}

TEST(PlayerProcess, AMissingOrWrongMediaLibraryStopsTheStart) {
    test::TempDir missing;
    const auto no_library = RunWithoutDisplay(PlayerWith(missing, ""));
    EXPECT_EQ(no_library.status, 1);
    EXPECT_NE(no_library.out.find("libkiso.so ファイルがありません"), std::string::npos)
        << no_library.out;

    test::TempDir wrong;
    const auto wrong_version =
        RunWithoutDisplay(PlayerWith(wrong, KISO_FAKE_LIBRARY_DIR "/v107/libkiso.so"));
    EXPECT_EQ(wrong_version.status, 1);
    EXPECT_NE(wrong_version.out.find("libkiso.soのバージョンがあいません"), std::string::npos)
        << wrong_version.out;
}

TEST(PlayerProcess, ASecondStartOnTheSameGameExitsAtOnce) {
    test::TempDir runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    // The lock taken below and the child player both see this fresh XDG_RUNTIME_DIR; the old value
    // is put back at the end.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    test::TempDir game;
    // The first player holds the lock of the game's instance name.
    const std::string name = Cp932ToUtf8(InstanceName(Utf8ToCp932(game.path().string())));
    const auto first = platform::TInstanceLock::Acquire(name);
    ASSERT_NE(first, nullptr);
    const auto second =
        RunWithoutDisplay(BinDir() + "/kisoplayer " + test::Quote(game.path().string()));
    // Status 3 with empty output means the second player quits on the held lock without printing
    // anything.
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.out, "");
    // Written another way, the same folder is the same game.
    std::string upper = game.path().string() + "/";
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(platform::TInstanceLock::LockFilePath(name),
              platform::TInstanceLock::LockFilePath(Cp932ToUtf8(InstanceName(Utf8ToCp932(upper)))));
    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// The lines of a trace file that are the player's own labels rather than the interpreter's.
std::vector<std::string> TraceLabels(const std::string& trace) {
    std::vector<std::string> labels;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Interpreter lines contain " : "; every other line counts as a player label.
        if (line.find(" : ") == std::string::npos) labels.push_back(line);
    }
    return labels;
}

TEST(PlayerProcess, TracesTheStartAndTheShutDownOfAGame) {
    test::TempDir player;
    const std::string program = PlayerWith(player, BinDir() + "/libkiso.so");
    test::TempDir game;
    // The script is only Terminate, so the run goes straight from start to shut-down.
    test::WriteMiniGame(game, 64, 48, "Terminate\n");
    const auto run = RunWithoutDisplay(program + " --trace " + test::Quote(player.File("trace")) +
                                       " " + test::Quote(game.path().string()));
    EXPECT_EQ(run.status, 0) << run.out;
    // The whole vector is compared, so a missing, extra or reordered label fails.
    EXPECT_EQ(TraceLabels(player.Read("trace")),
              (std::vector<std::string>{"InitDll",
                                        "FormCreate",
                                        "TBasePanel.Create",
                                        "TDBManager.Create",
                                        "TFontPixelManager.Create",
                                        "TProject.Create",
                                        "MediaInit",
                                        "Project.Free",
                                        "SysFuncMan.Free",
                                        "ParamMan.Free",
                                        "KisoFinalize",
                                        "Bases.Free",
                                        "BrimMan.Free",
                                        "MediaFinal",
                                        "ScreenMan.Free",
                                        "VideoMan.Free",
                                        "WmpMan.Free",
                                        "OggMan.Free",
                                        "CddaMan.Free",
                                        "MidiMan.Free",
                                        "kisoFinal"}));
}

// Without a display the message box cannot be shown; its text reaches stderr once all the same.
TEST(PlayerProcess, AGameThatDoesNotStartSaysWhyOnStderr) {
    test::TempDir player;
    const std::string program = PlayerWith(player, BinDir() + "/libkiso.so");
    test::TempDir empty;
    const auto run = RunWithoutDisplay(program + " " + test::Quote(empty.path().string()));
    // An empty folder holds no game: exit status 1 and one line on stderr, prefixed with the
    // program name.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "kisoplayer: インストールし直してください\n");
}

}  // namespace
}  // namespace kiso
