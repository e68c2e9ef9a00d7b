/*
 * Tests that a trace sink writes each traced line to its file as UTF-8 followed by a newline. With
 * an empty path, the sink goes to the file named by KISO_TRACE, and when that variable is unset no
 * sink is given.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace kiso::platform {
namespace {

TEST(TraceSink, WritesUtf8LinesToTheChosenFile) {
    test::TempDir dir;
    {
        auto sink = OpenTraceSink(dir.File("trace.log"));
        ASSERT_NE(sink, nullptr);
        sink->Trace("0000000f : \x95\x5C.ksb(3)");  // 表.ksb
        sink->Trace("0000001e : <Event>click.ksb(1)");
    }
    EXPECT_EQ(dir.Read("trace.log"), "0000000f : 表.ksb(3)\n0000001e : <Event>click.ksb(1)\n");

    ::setenv("KISO_TRACE", dir.File("env.log").c_str(), 1);
    { OpenTraceSink("")->Trace("x"); }
    ::unsetenv("KISO_TRACE");
    EXPECT_EQ(dir.Read("env.log"), "x\n");
    EXPECT_EQ(OpenTraceSink(""), nullptr);
}

}  // namespace
}  // namespace kiso::platform
