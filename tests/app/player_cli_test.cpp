#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "app/instance.h"
#include "base/cp932.h"
#include "platform/instance_lock.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

namespace fs = std::filesystem;

std::string BinDir() {
    const char* bin = std::getenv("KISO_BIN_DIR");
    return bin ? bin : ".";
}

// Runs a shell command without a display; its exit status and its output.
test::ProgramResult RunWithoutDisplay(const std::string& command) {
    const std::string full =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy " + command + " 2>&1";
    test::ProgramResult result{-1, {}};
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// kisoplayer copied into a folder of its own, beside the given library (or none).
std::string PlayerWith(const test::TempDir& dir, const std::string& library) {
    fs::copy_file(BinDir() + "/kisoplayer", dir.File("kisoplayer"));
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
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    test::TempDir game;
    // The first player holds the lock of the game's instance name.
    const std::string name = Cp932ToUtf8(InstanceName(Utf8ToCp932(game.path().string())));
    const auto first = platform::TInstanceLock::Acquire(name);
    ASSERT_NE(first, nullptr);
    const auto second =
        RunWithoutDisplay(BinDir() + "/kisoplayer " + test::Quote(game.path().string()));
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

}  // namespace
}  // namespace kiso
