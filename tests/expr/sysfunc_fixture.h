#pragma once

#include <string>

#include "base/cp932.h"
#include "base/rands.h"
#include "expr/sysfunc_groups.h"
#include "expr_fixture.h"

namespace kiso::test {

// A store and a dispatcher with the value functions plugged in, and helpers that run text and
// show what it gave.
class SysFuncFixture : public ExprFixture {
  protected:
    SysFuncFixture() { RegisterValueFunctions(funcs_, params_, random_); }

    // The value of a value expression as Shift-JIS bytes ("<none>" without one, "<error: ...>"
    // when it stopped).
    std::string Sjis(const std::string& utf8_text) {
        TKisoParser& parser = Run(utf8_text);
        if (!parser.LastError().empty()) return "<error: " + parser.LastError() + ">";
        return parser.Result() ? parser.Result()->GetStr() : "<none>";
    }
    // The same in UTF-8, for results that are whole characters.
    std::string Eval(const std::string& utf8_text) { return Cp932ToUtf8(Sjis(utf8_text)); }

    // Runs a statement that is expected to run to its end.
    void Exec(const std::string& utf8_text) {
        Run(utf8_text);
        EXPECT_EQ(Error(), "") << utf8_text;
    }

    // An array variable's elements as text joined by "|".
    std::string Elements(const std::string& utf8_name) {
        TCustomParam& value = Var(utf8_name);
        std::string text;
        for (int32_t i = 0; i < value.GetCount(); ++i) {
            if (i) text += '|';
            text += Cp932ToUtf8(value.GetStrAt(i));
        }
        return text;
    }

    TScriptRandom random_;
};

// One row of a table of value expressions and the text of their results.
struct TEvalCase {
    const char* text;
    const char* expected;
};

}  // namespace kiso::test
