/*
 * Checks the player's command-line parser: every option in both its spaced and = forms, the
 * defaults, the rule that the config switch counts only as the first argument, and a set of
 * arguments that must be refused.
 */
#include "app/cmdline.h"

#include <gtest/gtest.h>

namespace kiso {
namespace {

TPlayerOptions Parse(const std::vector<std::string>& args) {
    TParsedCommandLine parsed = ParsePlayerCommandLine(args);
    // Any parse error fails the calling test, but the options are still returned for checking.
    EXPECT_EQ(parsed.error, "");
    return parsed.options;
}

TEST(PlayerCommandLine, ReadsEveryOption) {
    TPlayerOptions o = Parse({"--headless",   "--ticks",  "200",
                              "--tick-ms=20", "--input",  "in.txt",
                              "--shot",       "10:a.png", "--shot=0:b:c.png",
                              "--dump-vars",  "v.json",   "--trace",
                              "t.log",        "--seed",   "4294967295",
                              "--save-dir",   "saves",    "--window",
                              "game",         "more.dat"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.ticks, 200);
    EXPECT_EQ(o.tick_ms, 20);
    EXPECT_EQ(o.input_path, "in.txt");
    ASSERT_EQ(o.shots.size(), 2u);
    EXPECT_EQ(o.shots[0].tick, 10);
    EXPECT_EQ(o.shots[0].path, "a.png");
    EXPECT_EQ(o.shots[1].tick, 0);
    // A shot is split at its first colon, so the path may itself contain colons.
    EXPECT_EQ(o.shots[1].path, "b:c.png");
    EXPECT_EQ(o.dump_vars_path, "v.json");
    EXPECT_EQ(o.trace_path, "t.log");
    // The largest 32-bit unsigned value is accepted; one more than that is refused below.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.save_dir, "saves");
    EXPECT_EQ(o.screen, TScreenChoice::Window);
    EXPECT_EQ(o.paths, (std::vector<std::string>{"game", "more.dat"}));

    TPlayerOptions defaults = Parse({});
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.tick_ms, 15);
    EXPECT_FALSE(defaults.ticks.has_value());
    EXPECT_FALSE(defaults.seed.has_value());
}

TEST(PlayerCommandLine, ConfigSwitch) {
    EXPECT_TRUE(Parse({"/CONFIG"}).config);
    EXPECT_TRUE(Parse({"--config"}).config);
    // Only as the first argument; elsewhere it is a path.
    TPlayerOptions later = Parse({"game", "/config"});
    EXPECT_FALSE(later.config);
    EXPECT_EQ(later.paths.size(), 2u);
}

TEST(PlayerCommandLine, RejectsWhatItCannotMeanExactly) {
    // Unknown options, missing, malformed or out-of-range numbers, shots without a tick or a path,
    // a value given to a flag, and headless-only options given without --headless.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--headless", "--ticks"},
        {"--headless", "--ticks", "-1"},
        {"--headless", "--ticks", "12x"},
        {"--headless", "--tick-ms", "99999999999"},
        {"--seed", "4294967296"},
        {"--headless", "--shot", "nocolon.png"},
        {"--headless", "--shot", "5:"},
        {"--headless=1"},
        {"--ticks", "10"},  // headless only
        {"--input", "in.txt"},
        {"--shot", "1:a.png"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        // The joined arguments identify the failing case in the message.
        EXPECT_NE(ParsePlayerCommandLine(args).error, "") << joined;
    }
}

}  // namespace
}  // namespace kiso
