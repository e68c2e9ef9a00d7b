/*
 * Implements the checked operations of TByteReader and TByteWriter that are not inline:
 * length-prefixed strings, item counts, seeking and the error messages that name the source and
 * offset.
 */
#include "base/bytestream.h"

#include <algorithm>
#include <limits>

#include "base/errors.h"

namespace kiso {

std::string TByteReader::ReadString() {
    const size_t offset = position_;
    const int32_t length = ReadInt32();
    // The offset reported is that of the length field, taken before ReadInt32 moved past it. The
    // length is checked before any string is allocated.
    if (length < 0) Fail("string length " + std::to_string(length), offset);
    if (static_cast<size_t>(length) > Remaining()) {
        Fail("string length " + std::to_string(length) + " exceeds the " +
                 std::to_string(Remaining()) + " bytes left",
             offset);
    }
    return std::string(ReadBytes(static_cast<size_t>(length)));
}

int32_t TByteReader::ReadCount(size_t min_bytes_per_item) {
    const size_t offset = position_;
    const int32_t count = ReadInt32();
    if (count < 0) Fail("count " + std::to_string(count), offset);
    const size_t item_bytes = std::max<size_t>(min_bytes_per_item, 1);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. For example, 100
    // items of 8 bytes with 500 bytes left fail, since 500 / 8 = 62.
    if (static_cast<size_t>(count) > Remaining() / item_bytes) {
        Fail("count " + std::to_string(count) + " of items of at least " +
                 std::to_string(item_bytes) + " bytes exceeds the " + std::to_string(Remaining()) +
                 " bytes left",
             offset);
    }
    return count;
}

void TByteReader::Seek(size_t position) {
    // A position equal to the size is allowed and leaves nothing to read.
    if (position > size_) {
        Fail("seek to " + std::to_string(position) + " past the end at " + std::to_string(size_),
             position_);
    }
    position_ = position;
}

void TByteReader::Fail(std::string_view what, size_t offset) const {
    throw EReadError("Stream read error: " + source_name_ + ": " + std::string(what) +
                     " at offset " + std::to_string(offset));
}

void TByteReader::FailShort(size_t wanted) const {
    Fail(std::to_string(wanted) + " bytes wanted, " + std::to_string(Remaining()) + " left",
         position_);
}

void TByteWriter::WriteCount(size_t count) {
    // Sizes above the int32 maximum cannot be written as the signed field that the reader expects.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EKisoError("Stream write error: " + std::to_string(count) + " exceeds int32");
    WriteInt32(static_cast<int32_t>(count));
}

}  // namespace kiso
