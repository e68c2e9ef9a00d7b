/*
 * Runs kisotool's install-build command as a child program and reads the file it writes with the
 * player's TKisoInstallSet loader. A disc id given in UTF-8 is checked as the stored bytes, and
 * --not-installed turns the installed flag to 0. Running with no path, or with an unknown option,
 * must exit with status 2.
 */
#include <gtest/gtest.h>

#include "base/installset.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

TEST(KisotoolInstallBuild, WritesARecordThePlayerReads) {
    test::TempDir dir;
    const std::string out = dir.File("install.dat");
    auto result =
        test::RunProgram("kisotool", "install-build --disc-id 'デモ' " + test::Quote(out));
    ASSERT_EQ(result.status, 0) << result.out;
    TKisoInstallSet record = TKisoInstallSet::Load(dir.Read("install.dat"), out);
    EXPECT_EQ(record.disc_id, "\x83\x66\x83\x82");  // デモ in Shift-JIS
    EXPECT_EQ(record.installed, 1);

    result = test::RunProgram("kisotool", "install-build --not-installed " + test::Quote(out));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(TKisoInstallSet::Load(dir.Read("install.dat"), out).installed, 0);

    EXPECT_EQ(test::RunProgram("kisotool", "install-build").status, 2);
    EXPECT_EQ(test::RunProgram("kisotool", "install-build --bogus x").status, 2);
}

}  // namespace
}  // namespace kiso
