#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/cp932.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

namespace kiso::test {

// A store with its engine stand-ins, and helpers to declare variables and run text.
class ExprFixture : public ::testing::Test {
  protected:
    TParamCollectionItem& Declare(const std::string& utf8_name, uint8_t kind,
                                  TVarScope scope = vsGlobal) {
        bool created;
        return params_.Declare(Utf8ToCp932(utf8_name), kind, scope, created);
    }
    TCustomParam& Var(const std::string& utf8_name) {
        TParamCollectionItem* item = params_.Find(Utf8ToCp932(utf8_name));
        EXPECT_NE(item, nullptr) << utf8_name;
        return *item->Value();
    }
    // Compiles and runs the text once; the parser keeps Result and LastError.
    TKisoParser& Run(const std::string& utf8_text) {
        parser_ = std::make_unique<TKisoParser>();
        CompileExpression(Utf8ToCp932(utf8_text), *parser_);
        parser_->Execute(params_, funcs_);
        return *parser_;
    }
    std::string Error() const { return Cp932ToUtf8(parser_->LastError()); }

    TParamHost host_;
    TParamCollection params_{host_};
    TSysFuncMan funcs_;
    std::unique_ptr<TKisoParser> parser_;
};

}  // namespace kiso::test
