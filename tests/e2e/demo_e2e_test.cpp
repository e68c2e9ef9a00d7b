// The demo game that `make demo` plays, built from demo/ by the build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using ::testing::HasSubstr;

TEST(DemoGame, ComputesItsAnswersAndEnds) {
    const char* bin = std::getenv("KISO_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    test::TempDir dir;
    const auto result = test::RunProgram(
        "kisoplayer", "--headless --ticks 600 --dump-vars " + test::Quote(dir.File("vars.json")) +
                          " " + test::Quote(std::string(bin) + "/../demo/game"));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string vars = dir.Read("vars.json");
    EXPECT_THAT(vars, HasSubstr(R"("primes_found": {"kind": "int", "dims": [1], "value": [20]})"));
    EXPECT_THAT(vars,
                HasSubstr(R"("collatz_steps": {"kind": "int", "dims": [1], "value": [111]})"));
    EXPECT_THAT(vars, HasSubstr("13 14 FizzBuzz"));
    EXPECT_THAT(
        vars,
        HasSubstr(R"("message": {"kind": "str", "dims": [], "value": "素数を20個見つけました"})"));
}

}  // namespace
}  // namespace kiso
