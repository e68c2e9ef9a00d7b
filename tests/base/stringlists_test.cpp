#include "base/stringlists.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace kiso {
namespace {

TEST(StringListStreams, RoundTripAndRefuseImpossibleCounts) {
    std::string bytes;
    TByteWriter writer(bytes);
    WriteArrayString(writer, {"a", "", "\x95\x5C"});
    TFolderDiskList discs;
    discs.Add("movie\\", 2);
    discs.Write(writer);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x03\0\0\0\x01\0\0\0a", 9));

    TByteReader reader(bytes, "test");
    EXPECT_EQ(ReadArrayString(reader), (TArrayString{"a", "", "\x95\x5C"}));
    TFolderDiskList read;
    read.Read(reader);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Entry(0), (std::pair<std::string, int32_t>{"movie\\", 2}));
    EXPECT_EQ(reader.Remaining(), 0u);

    // A count that the remaining bytes cannot hold fails before anything is allocated.
    const std::string huge("\xff\xff\xff\x7f", 4);
    TByteReader strings(huge, "huge");
    EXPECT_THROW(ReadArrayString(strings), EReadError);
    TByteReader folders(huge, "huge");
    EXPECT_THROW(read.Read(folders), EReadError);
    EXPECT_EQ(read.Count(), 1);  // a failed read leaves the list as it was
}

}  // namespace
}  // namespace kiso
