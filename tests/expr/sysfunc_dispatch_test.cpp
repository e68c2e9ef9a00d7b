#include <gtest/gtest.h>

#include "base/errors.h"
#include "expr/functable.h"
#include "sysfunc_fixture.h"

namespace kiso {
namespace {

using SysFuncDispatch = test::SysFuncFixture;

// The functions that need only values, variables and expressions are all there; every other
// function keeps its table entry and tells the script it cannot be used yet.
TEST_F(SysFuncDispatch, OtherGroupsAreNotAvailableYet) {
    const std::string not_yet = Utf8ToCp932(":この関数はまだ使えません");
    int available = 0;
    std::vector<std::string> missing;
    for (int no = 0; no < kSysFuncCount; ++no) {
        TParamCollectionItem& dest = params_.AddVariable(PT_INT);
        std::string error;
        try {
            funcs_.CallFunction(dest, static_cast<uint8_t>(no), {});
        } catch (const EKisoError& e) {
            error = e.what();
        }
        const std::string name = SysFuncInfo(static_cast<uint8_t>(no)).name;
        if (error == name + not_yet)
            missing.push_back(name);
        else
            ++available;
    }
    EXPECT_EQ(available, 82);
    EXPECT_EQ(missing.size(), 73u);
    for (const char* name : {"GetProp", "Exists", "FileExists", "GetSaveCaption", "DBInsert",
                             "GetDisplayMode", "OpenUrl", "InCabinet"})
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;

    Run("x = GetProp(\"a\", 1)");
    EXPECT_EQ(Error(), "GetProp:この関数はまだ使えません");
}

// A page's bytes may carry fewer arguments than the table allows: the missing ones read as
// defaults, and nothing breaks.
TEST_F(SysFuncDispatch, MissingArgumentsReadAsDefaults) {
    for (int no = 0; no < kSysFuncCount; ++no) {
        TParamCollectionItem& dest = params_.AddVariable(SysFuncInfo(no).result_kind);
        try {
            funcs_.CallFunction(dest, static_cast<uint8_t>(no), {});
        } catch (const EKisoError&) {
        }
    }
    TParamCollectionItem& dest = params_.AddVariable(PT_STR);
    funcs_.CallFunction(dest, static_cast<uint8_t>(FindSysFunc("IntToStr")), {});
    EXPECT_EQ(dest.GetStr(), "0");
}

}  // namespace
}  // namespace kiso
