/*
 * Exercises TByteWriter and TByteReader, which put fixed-width little-endian values,
 * length-prefixed strings, counts and raw bytes into a std::string and read them back from a view
 * tagged with a file name. A round trip checks the layout and the positions. Table-driven cases
 * then check that each short read, bad string length, impossible count or out-of-range seek throws
 * EReadError. The message must carry the file name, the wanted size or value and the offset, and a
 * failed read must leave the position where it was. ReadErrorOf turns such a throw into a string
 * for the matchers.
 */
#include "base/bytestream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/errors.h"

namespace kiso {
namespace {

using testing::AllOf;
using testing::HasSubstr;

// Runs f, which must fail, and returns the message.
std::string ReadErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EReadError& e) {
        return e.what();
    }
    // Reached only when f returned normally; the empty result then also fails every HasSubstr
    // check in the caller.
    ADD_FAILURE() << "no EReadError";
    return {};
}

TEST(ByteStream, WritesLittleEndianAndReadsBack) {
    std::string bytes;
    TByteWriter out(bytes);
    out.WriteByte(0xAB);
    out.WriteBool(true);
    out.WriteInt16(-2);
    out.WriteUInt16(0xBEEF);
    out.WriteInt32(0x01020304);
    out.WriteUInt32(0xFFFFFFFE);
    out.WriteInt64(-0x0102030405060708);
    out.WriteDouble(-0.5);
    out.WriteExtended(1.0L);
    out.WriteString("\x83\x41\x83\x43");
    out.WriteString("");
    out.WriteCount(3);
    out.WriteBytes("xyz");
    // Low byte first: AB, then 01 for true, FE FF for -2, EF BE for 0xBEEF, 04 03 02 01 for
    // 0x01020304, and the first two bytes FE FF of 0xFFFFFFFE.
    EXPECT_EQ(bytes.substr(0, 12),
              std::string("\xAB\x01\xFE\xFF\xEF\xBE\x04\x03\x02\x01\xFE\xFF", 12));

    TByteReader in(bytes, "test.bin");
    EXPECT_EQ(in.Size(), bytes.size());
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadInt16(), -2);
    EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(in.ReadInt32(), 0x01020304);
    EXPECT_EQ(in.ReadUInt32(), 0xFFFFFFFE);
    EXPECT_EQ(in.ReadInt64(), -0x0102030405060708);
    EXPECT_EQ(in.ReadDouble(), -0.5);
    // 1+1+2+2+4+4+8+8 = 30 bytes so far; the extended value that follows takes 10 more.
    EXPECT_EQ(in.Position(), 30u);
    EXPECT_EQ(in.ReadExtended(), 1.0L);
    EXPECT_EQ(in.ReadString(), "\x83\x41\x83\x43");
    EXPECT_EQ(in.ReadString(), "");
    // ReadCount(1) accepts 3 because exactly three bytes, xyz, remain after the count.
    EXPECT_EQ(in.ReadCount(1), 3);
    EXPECT_EQ(in.ReadBytes(3), "xyz");
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteStream, ShortReadAtEveryWidthFailsWithoutMoving) {
    struct Case {
        const char* name;
        size_t width;
        std::function<void(TByteReader&)> read;
    };
    // Each width is the number of bytes the read consumes; below, the data is cut to one byte
    // fewer than that after a 3-byte lead-in.
    const Case cases[] = {
        {"byte", 1, [](TByteReader& in) { in.ReadByte(); }},
        {"bool", 1, [](TByteReader& in) { in.ReadBool(); }},
        {"int16", 2, [](TByteReader& in) { in.ReadInt16(); }},
        {"uint16", 2, [](TByteReader& in) { in.ReadUInt16(); }},
        {"int32", 4, [](TByteReader& in) { in.ReadInt32(); }},
        {"uint32", 4, [](TByteReader& in) { in.ReadUInt32(); }},
        {"int64", 8, [](TByteReader& in) { in.ReadInt64(); }},
        {"double", 8, [](TByteReader& in) { in.ReadDouble(); }},
        {"extended", 10, [](TByteReader& in) { in.ReadExtended(); }},
        {"bytes", 5, [](TByteReader& in) { in.ReadBytes(5); }},
        {"skip", 5, [](TByteReader& in) { in.Skip(5); }},
    };
    // 13 zero bytes: the 3-byte lead-in plus room for the widest value, the 10-byte extended one.
    const std::string data(3 + 10, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bytes in, one byte short of the value.
        TByteReader in(std::string_view(data).substr(0, 3 + c.width - 1), "pages/start.ksb");
        in.Skip(3);
        EXPECT_THAT(
            ReadErrorOf([&] { c.read(in); }),
            AllOf(HasSubstr("Stream read error"), HasSubstr("pages/start.ksb"),
                  HasSubstr(std::to_string(c.width) + " bytes wanted"), HasSubstr("offset 3")));
        // The failed read must leave the position at 3, not partly advanced.
        EXPECT_EQ(in.Position(), 3u);

        // With exactly enough bytes the same read succeeds and consumes them all, which ties each
        // listed width to what the read really takes.
        TByteReader whole(std::string_view(data).substr(0, 3 + c.width), "pages/start.ksb");
        whole.Skip(3);
        c.read(whole);
        EXPECT_EQ(whole.Remaining(), 0u);
    }
}

// A little-endian int32 followed by filler 'x' bytes, used as a length or count prefix with the
// data after it.
std::string Int32Then(int32_t value, size_t filler) {
    std::string bytes;
    TByteWriter(bytes).WriteInt32(value);
    return bytes + std::string(filler, 'x');
}

TEST(ByteStream, StringLengthsAreChecked) {
    struct Case {
        int32_t length;
        size_t bytes_after;
        const char* error;  // nullptr when the string reads
    };
    const Case cases[] = {
        {4, 4, nullptr},
        {0, 0, nullptr},
        {5, 4, "string length 5 exceeds the 4 bytes left at offset 2"},
        {-1, 4, "string length -1 at offset 2"},
        {std::numeric_limits<int32_t>::max(), 4, "string length 2147483647"},
        {std::numeric_limits<int32_t>::min(), 4, "string length -2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The two-byte prefix puts the length at offset 2, the offset the expected messages name.
        const std::string data = "--" + Int32Then(c.length, c.bytes_after);
        TByteReader in(data, "kiso.kpb");
        in.Skip(2);
        if (c.error == nullptr) {
            EXPECT_EQ(in.ReadString(), std::string(c.length, 'x'));
        } else {
            EXPECT_THAT(ReadErrorOf([&] { in.ReadString(); }),
                        AllOf(HasSubstr("kiso.kpb"), HasSubstr(c.error)));
        }
    }
}

TEST(ByteStream, CountsMustFitTheBytesLeft) {
    struct Case {
        int32_t count;
        size_t item_bytes;
        size_t bytes_after;
        bool fits;
    };
    // A count fits when count times item size is within the bytes left: 3 x 4 = 12 fits 12 bytes
    // but not 11. Size 0 counts as one byte, so 5 fit in 5 and 6 do not; the largest count times
    // the largest size_t must be rejected, not wrapped.
    const Case cases[] = {
        {3, 4, 12, true},
        {3, 4, 11, false},
        {0, 4, 0, true},
        {5, 0, 5, true},  // every item takes at least a byte
        {6, 0, 5, false},
        {-1, 4, 100, false},
        {std::numeric_limits<int32_t>::max(), 1, 100, false},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<size_t>::max(), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.item_bytes);
        const std::string data = Int32Then(c.count, c.bytes_after);
        TByteReader in(data, "save.dat");
        if (c.fits) {
            EXPECT_EQ(in.ReadCount(c.item_bytes), c.count);
        } else {
            // The count is the first value, so the error names offset 0.
            EXPECT_THAT(ReadErrorOf([&] { in.ReadCount(c.item_bytes); }),
                        AllOf(HasSubstr("save.dat"), HasSubstr("count " + std::to_string(c.count)),
                              HasSubstr("offset 0")));
        }
    }
}

TEST(ByteStream, SeekStaysWithinTheData) {
    const std::string data = "abcdef";
    TByteReader in(data, "game.dat");
    // Seeking to the size itself is allowed and leaves nothing to read.
    in.Seek(6);
    EXPECT_EQ(in.Remaining(), 0u);
    in.Seek(2);
    EXPECT_EQ(in.ReadBytes(2), "cd");
    // After reading cd the position is 4, and the failed seek to 7 must leave it there.
    EXPECT_THAT(ReadErrorOf([&] { in.Seek(7); }), HasSubstr("seek to 7 past the end at 6"));
    EXPECT_EQ(in.Position(), 4u);
}

}  // namespace
}  // namespace kiso
