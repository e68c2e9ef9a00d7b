#include "app/savedata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cp932.h"
#include "base/errors.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(SaveData, FolderNameReplacesReservedCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"My Game", "My Game"},
        {"a\\b/c:d,e;f*g?h\"i<j>k|l", "a_b_c_d_e_f_g_h_i_j_k_l"},
        // The second bytes of 表 (95 5C) and ポ (83 7C) stay: they are no characters of their own.
        {"表|ポ", "表_ポ"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
    };
    for (const auto& [title, folder] : cases)
        EXPECT_EQ(Cp932ToUtf8(SaveFolderName(Utf8ToCp932(title))), folder) << title;
}

TEST(SaveData, AWritableFolderKeepsTheSave) {
    test::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(SaveDataPath(folder, "Title", dir.File("data") + "/"), folder + "save.dat");
    EXPECT_FALSE(std::filesystem::exists(folder + "save.dat.$$$"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("data")));
}

TEST(SaveData, NoFolderAtAllFails) {
    test::TempDir dir;
    dir.Write("file", "");
    try {
        // Neither a folder inside a file nor a per-user folder inside one can be made.
        SaveDataPath(dir.File("file") + "/", "T", dir.File("file") + "/data/");
        FAIL() << "a path came back";
    } catch (const EKisoError& e) {
        EXPECT_EQ(Cp932ToUtf8(e.what()), "データファイルを作成することができません");
    }
}

// The game folder is read-only. Root writes anywhere, so as root the check runs in a child
// process that has become the unprivileged user "nobody".
void CheckReadOnlyFolder(const std::string& game, const std::string& data) {
    const std::string title = Utf8ToCp932("表|Game");
    const std::string expected = data + "kisoplayer/" + "表_Game/save.dat";
    EXPECT_EQ(SaveDataPath(game, title, data), expected);
    // The old save was copied; a second time it is not copied over the new one.
    EXPECT_EQ(ReadFile(expected), "old save");
    std::ofstream(expected, std::ios::binary) << "new save";
    EXPECT_EQ(SaveDataPath(game, title, data), expected);
    EXPECT_EQ(ReadFile(expected), "new save");
}

TEST(SaveData, AReadOnlyFolderMovesTheSaveToThePerUserFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("game"));
    dir.Write("game/save.dat", "old save");
    std::filesystem::create_directory(dir.File("data"));
    const std::string game = dir.File("game") + "/";
    const std::string data = dir.File("data") + "/";
    ::chmod(dir.File("game").c_str(), 0555);
    if (::geteuid() != 0) {
        CheckReadOnlyFolder(game, data);
    } else {
        ::chmod(dir.path().c_str(), 0755);
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(::chown(dir.File("data").c_str(), kNobody, kNobody), 0);
        EXPECT_EXIT(
            {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
                CheckReadOnlyFolder(game, data);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    ::chmod(dir.File("game").c_str(), 0755);
}

}  // namespace
}  // namespace kiso
