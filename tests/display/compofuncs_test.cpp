#include "display/compofuncs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "display/display_helpers.h"
#include "display/props.h"
#include "expr/parser.h"
#include "expr/store.h"

namespace kiso {
namespace {

using testing::NewBox;
using testing::NewControl;

struct TCase {
    const char* text;
    const char* expected;
};

// Runs expressions written with the script constants (PR_..., LT_...) against a small screen:
//
//   active base ─┬─ frame (5,5) ─┬─ b (10,20), priority 5 ── inner
//                │               └─ lab (label; before b in child order)
//                └─ cab (cabinet) ── kept
//   back base ──── away
//   clock (timer, no parent)
class ComponentFunctions : public ::testing::Test {
  protected:
    ComponentFunctions() {
        RegisterComponentFunctions(funcs_, bases_);
        bool created;
        params_.Declare("names", PT_STR, vsGlobal, created);
        TKisoControl& frame = NewBox(bases_, "frame", &bases_.ActiveBase(), 5, 5, 200, 200);
        TKisoControl& b = NewBox(bases_, "b", &frame, 10, 20, 30, 40);
        b.SetPriority(5);
        NewBox(bases_, "inner", &b);
        NewControl(bases_, LT_LABEL, "lab", &frame);
        TKisoControl& cab = NewControl(bases_, LT_CABINET, "cab", &bases_.ActiveBase());
        NewBox(bases_, "kept", &cab);
        NewBox(bases_, "away", &bases_.BackBase());
        bases_.CreateComponent(LT_TIMER)->SetName("clock");
    }

    // The run's value as UTF-8 text, "<none>" without one, "<error: ...>" when it stopped.
    std::string Eval(const std::string& utf8_text) {
        Run(utf8_text);
        if (!parser_->LastError().empty())
            return "<error: " + Cp932ToUtf8(parser_->LastError()) + ">";
        return parser_->Result() ? Cp932ToUtf8(parser_->Result()->GetStr()) : "<none>";
    }
    uint8_t ResultKind(const std::string& utf8_text) {
        Run(utf8_text);
        EXPECT_EQ(parser_->LastError(), "") << utf8_text;
        return parser_->Result() ? parser_->Result()->GetKind() : PT_NONE;
    }
    void Expect(std::initializer_list<TCase> cases) {
        for (const TCase& c : cases)
            EXPECT_EQ(Eval(c.text), c.expected) << c.text;
    }
    // The elements of names joined by "|", or its plain value when it is not an array.
    std::string Names() {
        const TCustomParam& names = *params_.Find("names")->Value();
        if (names.Dims().empty()) return "scalar:" + names.GetStr();
        std::string text;
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            if (i) text += '|';
            text += names.GetStrAt(i);
        }
        return text;
    }

    TParamHost host_;
    TParamCollection params_{host_};
    TSysFuncMan funcs_;
    TKisoBaseList bases_;

  private:
    void Run(const std::string& utf8_text) {
        parser_ = std::make_unique<TKisoParser>();
        CompileExpression(Utf8ToCp932(utf8_text), *parser_, FindScriptConstant);
        parser_->Execute(params_, funcs_);
    }

    std::unique_ptr<TKisoParser> parser_;
};

TEST_F(ComponentFunctions, GetPropAndSetPropGoThroughTheDispatch) {
    Expect({
        {"GetProp(\"b\", PR_LEFT)", "10"},
        {"GetProp(\"b\", PR_NAME)", "b"},
        {"GetProp(\"b\", PR_PARENT)", "frame"},
        {"GetProp(\"b\", PR_VISIBLE)", "TRUE"},
        {"GetProp(\"b\", 256 + PR_TOP)", "20"},  // the identifier is one byte
        {"GetProp(\"nobody\", PR_LEFT)", "0"},
        {"GetProp(\"nobody\", PR_TEXT)", ""},
        {"SetProp(\"b\", PR_LEFT, 77)", ""},
        {"GetProp(\"b\", PR_LEFT)", "77"},
        {"SetProp(\"b\", PR_TOP, \"12\")", ""},  // converted to the property's type
        {"GetProp(\"b\", PR_TOP)", "12"},
        {"SetProp(\"lab\", PR_TEXT, 3 * 4)", ""},
        {"GetProp(\"lab\", PR_TEXT)", "12"},
        {"SetProp(\"b\", PR_VISIBLE, \"FALSE\")", ""},
        {"GetProp(\"b\", PR_VISIBLE)", "FALSE"},
        {"SetProp(\"nobody\", PR_LEFT, 5)", ""},
        {"SetProp(\"b\", 92, 1)", "<error: SetPropエラー>"},
    });
    EXPECT_EQ(bases_.FindContainer("b")->Left(), 77);
}

TEST_F(ComponentFunctions, GetPropTakesThePropertysKind) {
    NewControl(bases_, LT_PARTICLE, "spark", &bases_.ActiveBase());
    Expect({{"SetProp(\"spark\", PR_PARAM1, 1.5)", ""}});
    const struct {
        const char* text;
        uint8_t kind;
        const char* value;
    } cases[] = {
        {"GetProp(\"b\", PR_WIDTH)", PT_INT, "30"},
        {"GetProp(\"b\", PR_COMPOTYPE)", PT_INT, "2"},  // read-only
        {"GetProp(\"lab\", PR_TEXT)", PT_STR, ""},
        {"GetProp(\"spark\", PR_PARAM1)", PT_FLOAT, "1.5"},
        {"GetProp(\"b\", PR_PARAM1)", PT_FLOAT, "0"},  // not implemented by boxes
        {"GetProp(\"b\", PR_VISIBLE)", PT_BOOL, "TRUE"},
        {"GetProp(\"nobody\", PR_PARAM1)", PT_FLOAT, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultKind(c.text), c.kind) << c.text;
        EXPECT_EQ(Eval(c.text), c.value) << c.text;
    }
}

TEST_F(ComponentFunctions, ExistsAndCoordinates) {
    Expect({
        {"Exists(\"b\")", "TRUE"},
        {"Exists(\"clock\")", "TRUE"},
        {"Exists(\"B\")", "FALSE"},  // names match exactly
        {"Exists(\"\")", "FALSE"},   // although the empty name finds the active base
        {"Exists(\"nobody\")", "FALSE"},
        // b lies at (15, 25) on the screen.
        {"ToClientX(\"b\", 100)", "85"},
        {"ToClientY(\"b\", 100)", "75"},
        {"ToScreenX(\"b\", 1)", "16"},
        {"ToScreenY(\"b\", -1)", "24"},
        {"ToScreenX(\"inner\", 0)", "15"},
        {"ToClientX(\"b\", -2147483647 - 1)", "2147483633"},  // wraps
        {"ToClientX(\"nobody\", 100)", "100"},
        {"ToScreenY(\"nobody\", 7)", "7"},
        {"ToClientX(\"clock\", 100)", "100"},  // not on the screen
        {"ToScreenX(\"\", 3)", "3"},           // the active base is the screen
    });
}

TEST_F(ComponentFunctions, ListCompoFiltersTheRegistryInItsOrder) {
    const struct {
        const char* text;
        const char* count;
        const char* names;
    } cases[] = {
        {"ListCompo(names)", "8", "frame|b|inner|lab|cab|kept|away|clock"},
        {"ListCompo(names, LT_BOX)", "5", "frame|b|inner|kept|away"},
        {"ListCompo(names, 28)", "8", "frame|b|inner|lab|cab|kept|away|clock"},
        {"ListCompo(names, LT_TIMER)", "1", "clock"},
        // Registry order, although lab comes before b among frame's children.
        {"ListCompo(names, 0, \"frame\")", "2", "b|lab"},
        {"ListCompo(names, LT_LABEL, \"frame\")", "1", "lab"},
        {"ListCompo(names, 0, \"\")", "2", "frame|cab"},  // the active base's children
        {"ListCompo(names, 0, \"clock\")", "0", "scalar:"},
        {"ListCompo(names, 0, \"nobody\")", "0", "scalar:"},
        {"ListCompo(names, LT_SOUND)", "0", "scalar:"},
        {"ListCompo(names, -1)", "0", "scalar:"},
    };
    for (const auto& c : cases) {
        Expect({{"ListCompo(names, LT_CABINET)", "1"}});  // leaves an array behind each time
        EXPECT_EQ(Eval(c.text), c.count) << c.text;
        EXPECT_EQ(Names(), c.names) << c.text;
    }
    ASSERT_EQ(bases_.FindContainer("frame")->Children().front()->Name(), "lab");
    Expect({{"ListCompo(\"names\", LT_BOX)", "5"}});  // a literal gets a throw-away copy
    EXPECT_EQ(Names(), "scalar:");
}

TEST_F(ComponentFunctions, InPrimaryAndInCabinet) {
    const struct {
        const char* name;
        const char* in_primary;
        const char* in_cabinet;
    } cases[] = {
        {"b", "TRUE", "FALSE"},       {"inner", "TRUE", "FALSE"}, {"cab", "TRUE", "FALSE"},
        {"kept", "FALSE", "TRUE"},    {"away", "FALSE", "FALSE"}, {"clock", "FALSE", "FALSE"},
        {"nobody", "FALSE", "FALSE"}, {"", "FALSE", "FALSE"},
    };
    for (const auto& c : cases) {
        const std::string arg = std::string("(\"") + c.name + "\")";
        EXPECT_EQ(Eval("InPrimary" + arg), c.in_primary) << c.name;
        EXPECT_EQ(Eval("InCabinet" + arg), c.in_cabinet) << c.name;
    }
    bases_.SetActiveBase(1);
    Expect({
        {"InPrimary(\"away\")", "TRUE"},
        {"InPrimary(\"b\")", "FALSE"},
        {"InPrimary(\"\x01\")", "FALSE"},  // the back base, base 0 now
        {"InPrimary(\"\x01"
         "BASE1\")",
         "TRUE"},  // base 1 by number
        {"InCabinet(\"kept\")", "TRUE"},
    });
}

TEST_F(ComponentFunctions, IndexOfMenuSearchesTheTrimmedLines) {
    TKisoControl& menu = NewControl(bases_, LT_MENU, "menu", &bases_.ActiveBase());
    testing::SetStr(menu, PR_TEXT, "  Start\r\nload\rQuit\n\r\n");
    Expect({
        {"IndexOfMenu(\"menu\", \"start\")", "0"},
        {"IndexOfMenu(\"menu\", \"LOAD\")", "1"},
        {"IndexOfMenu(\"menu\", \"Quit\")", "2"},
        {"IndexOfMenu(\"menu\", \"\")", "-1"},  // the trailing blank lines were trimmed away
        {"IndexOfMenu(\"menu\", \"Sta\")", "-1"},
        {"IndexOfMenu(\"b\", \"\")", "-1"},  // a box has no text
        {"IndexOfMenu(\"nobody\", \"start\")", "-1"},
    });
}

TEST_F(ComponentFunctions, GetCheckAndSetCheckReachTheItemsOfAMenu) {
    TKisoControl& menu = NewControl(bases_, LT_MENU, "menu", &bases_.ActiveBase());
    testing::SetStr(menu, PR_TEXT, "a\r\nb\r\nc");
    Expect({
        {"GetCheck(\"menu\", 1)", "FALSE"},
        {"SetCheck(\"menu\", 1, TRUE)", "0"},
        {"GetCheck(\"menu\", 1)", "TRUE"},
        {"GetCheck(\"menu\", 0)", "FALSE"},
        {"SetCheck(\"menu\", 3, TRUE)", "0"},  // outside the items: ignored
        {"GetCheck(\"menu\", 3)", "FALSE"},
        {"GetCheck(\"menu\", -1)", "FALSE"},
        {"SetCheck(\"b\", 0, TRUE)", "0"},  // a box has no items
        {"GetCheck(\"b\", 0)", "FALSE"},
        {"GetCheck(\"nobody\", 0)", "FALSE"},
        {"SetCheck(\"menu\", 1, FALSE)", "0"},
        {"GetCheck(\"menu\", 1)", "FALSE"},
    });
}

// A property read into a variable of any kind holds what the table's type converts to: a flag
// property read into a string is "TRUE"/"FALSE", never "1"/"0". The read-only identifiers read as
// integers. Both ways a script reads are checked: the function, and the store the command uses.
TEST_F(ComponentFunctions, EveryPropertyReadsAsItsTablesType) {
    const uint8_t var_kinds[] = {PT_INT, PT_FLOAT, PT_BOOL, PT_STR};
    for (const uint8_t kind : var_kinds) {
        bool created;
        params_.Declare("v" + std::to_string(kind), kind, vsGlobal, created);
    }
    for (uint8_t kind = 2; kind <= LT_CABINET; ++kind) {
        if (kind == LT_MAP) continue;
        TKisoObject& object = *bases_.CreateComponent(kind);
        const std::string name = "k" + std::to_string(kind);
        object.SetName(name);
        if (TKisoControl* control = object.AsControl()) control->SetParent(&bases_.ActiveBase());
        for (int id = 0; id < kPropCount; ++id) {
            const TPropInfo& info = PropInfo(uint8_t(id));
            SCOPED_TRACE(std::string(info.constant) + " of kind " + std::to_string(kind));
            const TPropValue value = GetPropertyById(object, id);
            EXPECT_EQ(value.type, info.type);
            // The value as a variable of the table's type holds it.
            const uint8_t table_kind = info.type == TPropType::Bool    ? PT_BOOL
                                       : info.type == TPropType::Float ? PT_FLOAT
                                       : info.type == TPropType::Str   ? PT_STR
                                                                       : PT_INT;
            const std::unique_ptr<TCustomParam> read = NewParam(table_kind);
            if (table_kind == PT_BOOL) read->SetFlag(uint8_t(value.i));
            if (table_kind == PT_FLOAT) read->SetFloat(value.f);
            if (table_kind == PT_STR) read->SetStr(value.s);
            if (table_kind == PT_INT) read->SetInt(value.i);
            for (const uint8_t var_kind : var_kinds) {
                const std::string var = "v" + std::to_string(var_kind);
                const std::unique_ptr<TCustomParam> expected = NewParam(var_kind);
                expected->AssignConverted(*read);
                TParamCollectionItem& item = *params_.Find(var);
                StorePropertyValue(item, value);
                EXPECT_EQ(item.GetStr(), expected->GetStr()) << var << " (command)";
                item.SetStr("-");
                Eval(var + " = GetProp(\"" + name + "\", " + std::to_string(id) + ")");
                EXPECT_EQ(item.GetStr(), expected->GetStr()) << var << " (function)";
            }
        }
    }
    // The flags that once read as "1"/"0", as a string variable sees them.
    const TCase flags[] = {{"GetProp(\"k2\", PR_VISIBLE)", "TRUE"},
                           {"GetProp(\"k8\", PR_POSZOOMED)", "FALSE"},
                           {"GetProp(\"\", PR_HANDLEKEY)", "FALSE"}};
    for (const TCase& c : flags) {
        Eval(std::string("v4 = ") + c.text);
        EXPECT_EQ(params_.Find("v4")->GetStr(), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace kiso
