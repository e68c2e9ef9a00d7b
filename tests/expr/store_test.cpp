#include "expr/store.h"

#include <gtest/gtest.h>

#include "base/cp932.h"
#include "base/errors.h"
#include "expr/sysvars.h"
#include "expr/varjson.h"
#include "expr_fixture.h"

namespace kiso {
namespace {

using StoreTest = test::ExprFixture;

TEST_F(StoreTest, BeginsWithTheFiftySystemVariables) {
    ASSERT_EQ(params_.Count(), 50);
    EXPECT_EQ(params_.Item(0).Name(), "@Result");
    EXPECT_EQ(params_.Item(44).Name(), "@Temp");
    EXPECT_EQ(params_.Item(49).Name(), "@IsDebug");
    EXPECT_TRUE(params_.Item(7).IsSystem());
    EXPECT_EQ(params_.Find("@textdelay"), &params_.Item(svTextDelay));
}

TEST_F(StoreTest, NameValidation) {
    for (const char* bad : {"", "a b", "1x", "9"}) {
        EXPECT_THROW(params_.AddVariable(PT_INT).SetName(bad), EKisoError) << bad;
    }
    for (const char* good : {"x1", "_a", "ポイント", "@x"}) {
        EXPECT_NO_THROW(Declare(good, PT_INT)) << good;
    }
    try {
        Declare("1x", PT_INT);
        FAIL();
    } catch (const EKisoError& e) {
        EXPECT_EQ(Cp932ToUtf8(e.what()), "\"1x\"：変数名が不正です");
    }
}

TEST_F(StoreTest, ScopesAndLevels) {
    Declare("v", PT_INT).SetInt(1);  // global
    params_.SetCurrentLevel(1);
    Declare("v", PT_INT, vsLocal).SetInt(2);
    Declare("auto", PT_INT, vsAutoDestroy);
    EXPECT_EQ(Var("v").GetInt(), 2);
    params_.SetCurrentLevel(2);
    EXPECT_EQ(Var("v").GetInt(), 1);  // the level-1 local is invisible here
    params_.SetCurrentLevel(0);
    EXPECT_EQ(Var("V").GetInt(), 1);

    // Two globals of one name: the oldest is found (unlike the collection's own IndexOf).
    params_.AddVariable(PT_INT).SetName("v");
    EXPECT_EQ(Var("v").GetInt(), 1);
    EXPECT_EQ(params_.FindForDeclare("v", false), &params_.Item(params_.Count() - 1));

    params_.FreeLevel(1);
    params_.SetCurrentLevel(1);
    EXPECT_EQ(Var("v").GetInt(), 1);
    EXPECT_EQ(params_.Find("auto"), nullptr);
}

TEST_F(StoreTest, ClearKeepsStatusVariablesAndResetsTheDelay) {
    Declare("g", PT_INT);
    Declare("st", PT_STR, vsStatus).SetStr("kept");
    params_.SetTextDelay(10);
    params_.SetCursorName("hand");
    params_.ClearVariables();
    EXPECT_EQ(params_.Find("g"), nullptr);
    EXPECT_EQ(Var("st").GetStr(), "kept");
    EXPECT_EQ(params_.TextDelay(), 50);
    EXPECT_EQ(params_.CursorName(), "");

    // Declaring a status variable again keeps it.
    bool created = true;
    params_.Declare("st", PT_STR, vsStatus, created);
    EXPECT_FALSE(created);
}

TEST_F(StoreTest, SystemVariableConversions) {
    TCustomParam& delay = Var("@TextDelay");
    delay.SetStr("abc");
    EXPECT_EQ(delay.GetInt(), 50);  // unparsable text leaves it unchanged
    delay.SetStr("7");
    EXPECT_EQ(params_.TextDelay(), 7);
    delay.SetFloat(9.9L);
    EXPECT_EQ(delay.GetStr(), "9");

    TCustomParam& keys = Var("@KeyPush");
    EXPECT_EQ(keys.GetCount(), 258);
    EXPECT_EQ(keys.GetFlagAt(300), 0);
    EXPECT_EQ(keys.GetFlag(), 0);

    // A string written to a flag takes its integer value; a string read as a flag is non-empty.
    struct Host : TParamHost {
        bool full = false;
        bool FullScr() override { return full; }
        void SetFullScr(bool on) override { full = on; }
    } host;
    TParamCollection params(host);
    TCustomParam& full = *params.Find("@FullScr")->Value();
    full.SetStr("1");
    EXPECT_TRUE(host.full);
    full.SetStr("TRUE");
    EXPECT_FALSE(host.full);
    params.Find("@SelStr")->Value()->SetStr("x");
    EXPECT_EQ(params.Find("@SelStr")->Value()->GetFlag(), 1);
    EXPECT_EQ(params.Find("@Pi")->Value()->GetStr(), "3.14159265358979");
    params.Find("@Pi")->Value()->SetInt(3);  // read-only: ignored
    EXPECT_EQ(params.Find("@Pi")->Value()->GetInt(), 3);
    EXPECT_EQ(params.Find("@IsDebug")->Value()->GetFlag(), 0);
}

TEST_F(StoreTest, TempForwardsAndCyclesEnd) {
    TCustomParam& temp = Var("@Temp");
    EXPECT_EQ(temp.GetKind(), PT_NONE);
    EXPECT_EQ(temp.GetCount(), 1);
    Declare("t", PT_STR).SetStr("abc");
    params_.SetTempTarget("t");
    EXPECT_EQ(temp.GetKind(), PT_STR);
    temp.SetStr("def");
    EXPECT_EQ(Var("t").GetStr(), "def");

    // @Temp standing for itself, and a reference aimed at itself, read as nothing.
    params_.SetTempTarget("@Temp");
    EXPECT_EQ(temp.GetKind(), PT_NONE);
    EXPECT_EQ(temp.GetStr(), "");
    auto& self = params_.AddVariable(PT_NONE);
    self.SetName("self");
    auto& ref = static_cast<TParamVar&>(*self.Value());
    ref.SetRefName("self");
    ref.Link(params_);
    EXPECT_EQ(ref.GetInt(), 0);
    ref.SetInt(5);
    EXPECT_EQ(ref.GetKind(), PT_NONE);
}

TEST_F(StoreTest, FreeingATargetUnlinksStoredReferences) {
    Declare("x", PT_INT).SetInt(3);
    auto& item = params_.AddVariable(PT_NONE);
    item.SetName("r");
    auto& ref = static_cast<TParamVar&>(*item.Value());
    ref.SetRefName("x");
    ref.Link(params_);
    EXPECT_EQ(ref.GetInt(), 3);
    params_.Delete(params_.IndexOf("x"));
    EXPECT_EQ(ref.Target(), nullptr);
    EXPECT_EQ(ref.GetInt(), 0);
}

TEST_F(StoreTest, ElementReferences) {
    TCustomParam& x = Declare("x", PT_INT).Value()[0];
    const int32_t sizes[] = {2, 3};
    x.SetDims(sizes);
    TParamVar ref;
    const int32_t at_1_2[] = {1, 2};
    ref.SetElementRef(params_, "x", at_1_2);
    EXPECT_EQ(ref.Index(), 5);
    ref.SetInt(8);  // an element write keeps the array
    EXPECT_EQ(x.GetIntAt(5), 8);
    EXPECT_EQ(x.GetCount(), 6);

    const int32_t at_0_5[] = {0, 5};  // flat offsets: [0,5] on 2x3 is [1,2]
    ref.SetElementRef(params_, "x", at_0_5);
    EXPECT_EQ(ref.GetInt(), 8);

    auto message = [&](std::span<const int32_t> subscripts) {
        try {
            ref.SetElementRef(params_, "x", subscripts);
        } catch (const EKisoError& e) {
            return Cp932ToUtf8(e.what());
        }
        return std::string("(no error)");
    };
    const int32_t one[] = {1};
    const int32_t past[] = {2, 0};
    const int32_t negative[] = {0, -1};
    const int32_t overflow[] = {INT32_MAX, INT32_MAX};
    EXPECT_EQ(message(one), "x[1]\r\n添え字が不正です");
    EXPECT_EQ(message(past), "x[2,0]\r\n要素数を超えています");
    EXPECT_EQ(message(overflow), "x[2147483647,2147483647]\r\n要素数を超えています");
    EXPECT_EQ(message(negative), "(no error)");  // fails only on access
    EXPECT_THROW(ref.GetInt(), EKisoError);
}

// A dump has one key per name, holding what a script reading that name gets at the moment.
TEST_F(StoreTest, VariablesJsonWritesTheVariableALookupFinds) {
    auto json = [](std::initializer_list<std::pair<const char*, int>> vars) {
        std::string out = "{";
        for (const auto& [name, value] : vars) {
            out += out.size() == 1 ? "\n  " : ",\n  ";
            out += "\"" + std::string(name) +
                   "\": {\"kind\": \"int\", \"dims\": [], \"value\": " + std::to_string(value) +
                   "}";
        }
        return out + "\n}\n";
    };
    Declare("v", PT_INT).SetInt(1);
    params_.SetCurrentLevel(1);
    Declare("v", PT_INT, vsLocal).SetInt(2);
    Declare("w", PT_INT).SetInt(3);
    Declare("only", PT_INT, vsLocal).SetInt(4);
    // A second global of the name under another case, as a loaded block can leave: the oldest
    // global is the one found.
    params_.AddVariable(PT_INT).SetName("V");
    params_.Item(params_.Count() - 1).SetInt(9);

    EXPECT_EQ(VariablesJson(params_), json({{"v", 2}, {"w", 3}, {"only", 4}}));
    // Elsewhere the locals of level 1 are hidden; one that hides nothing still shows.
    params_.SetCurrentLevel(0);
    EXPECT_EQ(VariablesJson(params_), json({{"v", 1}, {"w", 3}, {"only", 4}}));
}

}  // namespace
}  // namespace kiso
