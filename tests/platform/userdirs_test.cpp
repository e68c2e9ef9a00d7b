/*
 * Tests how the user's data folder and the Japanese-language check are derived from environment
 * variables. ScopedEnvironment saves a variable's original value, or its absence, only on the
 * first Set. Because of that, repeated Sets in a loop still let the destructor put back the value
 * from before the test.
 */
#include "platform/userdirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace kiso::platform {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    void Set(const char* name, std::optional<std::string> value) {
        // Only the first Set of a name saves it; saving again would record the test's own value
        // instead of the original.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(UserDirs, DataHomeFromXdgElseHome) {
    ScopedEnvironment env;
    env.Set("XDG_DATA_HOME", "/data/me");
    env.Set("HOME", "/home/me");
    EXPECT_EQ(UserDataHome(), "/data/me/");
    // An empty XDG_DATA_HOME counts as unset, so the folder falls back to HOME plus .local/share.
    // Each result ends in a slash.
    env.Set("XDG_DATA_HOME", "");
    EXPECT_EQ(UserDataHome(), "/home/me/.local/share/");
    env.Set("HOME", std::nullopt);
    // With neither variable usable, the result is the empty string and no relative folder is used.
    EXPECT_EQ(UserDataHome(), "");
}

TEST(UserDirs, JapaneseFromTheFirstLanguageVariableSet) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        bool japanese;
    };
    // The first variable that is set decides. LC_ALL "C" outweighs a Japanese LANG, LC_MESSAGES
    // "ja_JP.eucJP" outweighs LANG "en_GB", and an empty LC_ALL counts as unset, so LANG "ja"
    // gives true.
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {"C", nullptr, "ja_JP.UTF-8", false},
        {nullptr, "ja_JP.eucJP", "en_GB", true},
        {"", nullptr, "ja", true},
        {nullptr, nullptr, nullptr, false},
    };
    ScopedEnvironment env;
    for (const Case& c : cases) {
        env.Set("LC_ALL", c.all ? std::optional<std::string>(c.all) : std::nullopt);
        env.Set("LC_MESSAGES", c.messages ? std::optional<std::string>(c.messages) : std::nullopt);
        env.Set("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(UserLanguageIsJapanese(), c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace kiso::platform
