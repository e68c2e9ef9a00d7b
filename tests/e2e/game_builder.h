#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso::test {

// A game folder built from listings with kisotool, as a game maker would, and run headless.
class GameBuilder {
  public:
    // The project listing; pages are added with Page().
    explicit GameBuilder(const std::string& project_listing) {
        Build("project-build", "kiso.txt", project_listing, "kiso.kpb");
        const auto result =
            RunProgram("kisotool", "install-build " + Quote(dir_.File("install.dat")));
        EXPECT_EQ(result.status, 0) << result.out;
    }

    void Page(const std::string& name, const std::string& listing) {
        Build("page-build", name + ".txt", listing, name);
    }

    // kisoplayer --headless with the given options on this folder.
    ProgramResult Play(const std::string& options) const {
        return RunProgram("kisoplayer", "--headless " + options + " " + Quote(Folder()));
    }

    // A data file of the game (pictures, maps) beside the pages.
    void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }

    std::string Folder() const { return dir_.path().string(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Read(const std::string& name) const { return dir_.Read(name); }

  private:
    void Build(const char* command, const std::string& source, const std::string& text,
               const std::string& out) {
        dir_.Write(source, text);
        const auto result =
            RunProgram("kisotool", std::string(command) + " " + Quote(dir_.File(source)) + " " +
                                       Quote(dir_.File(out)));
        EXPECT_EQ(result.status, 0) << command << " " << source << ": " << result.out;
    }

    TempDir dir_;
};

}  // namespace kiso::test
