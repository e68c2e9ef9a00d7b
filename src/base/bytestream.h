#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/extfloat.h"

namespace kiso {

static_assert(std::endian::native == std::endian::little,
              "the readers and writers copy little-endian values straight from memory");

// Reads the little-endian encoding shared by every file the engine loads. Every read is checked
// against the bytes that remain, and every failure raises EReadError with a message naming the
// source and the offset, so a damaged file can never be read past its end.
//
// The reader only views the bytes: they must outlive it.
class TByteReader {
  public:
    // source_name names the data in messages (Shift-JIS, like every message).
    TByteReader(std::span<const uint8_t> data, std::string source_name)
        : data_(data.data()), size_(data.size()), source_name_(std::move(source_name)) {}
    TByteReader(std::string_view data, std::string source_name)
        : TByteReader(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                      std::move(source_name)) {}
    // The bytes of a temporary string would be gone before the first read.
    TByteReader(std::string&& data, std::string source_name) = delete;

    uint8_t ReadByte() { return *Take(1); }
    bool ReadBool() { return ReadByte() != 0; }
    int16_t ReadInt16() { return ReadFixed<int16_t>(); }
    uint16_t ReadUInt16() { return ReadFixed<uint16_t>(); }
    int32_t ReadInt32() { return ReadFixed<int32_t>(); }
    uint32_t ReadUInt32() { return ReadFixed<uint32_t>(); }
    int64_t ReadInt64() { return ReadFixed<int64_t>(); }
    double ReadDouble() { return ReadFixed<double>(); }
    Extended ReadExtended() {
        return DecodeExtended(
            std::span<const uint8_t, kExtendedSize>(Take(kExtendedSize), kExtendedSize));
    }

    // An int32 byte count followed by that many bytes.
    std::string ReadString();
    // A view of the next n bytes, valid as long as the data.
    std::string_view ReadBytes(size_t n) { return {reinterpret_cast<const char*>(Take(n)), n}; }
    // An int32 number of items that follow, each taking at least min_bytes_per_item bytes (at
    // least 1): a count whose items cannot fit in the bytes left is refused before anyone
    // allocates for it.
    int32_t ReadCount(size_t min_bytes_per_item);

    void Skip(size_t n) { Take(n); }
    // Any position from 0 to Size().
    void Seek(size_t position);
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    size_t Size() const { return size_; }

    // Raises the reader's EReadError for a fault found by the format reader itself, such as an
    // unknown version at `offset`.
    [[noreturn]] void Fail(std::string_view what, size_t offset) const;

  private:
    // The next n bytes, consumed.
    const uint8_t* Take(size_t n) {
        if (n > Remaining()) FailShort(n);
        const uint8_t* bytes = data_ + position_;
        position_ += n;
        return bytes;
    }
    template <typename T>
    T ReadFixed() {
        T value;
        std::memcpy(&value, Take(sizeof(T)), sizeof(T));
        return value;
    }
    [[noreturn]] void FailShort(size_t wanted) const;

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    std::string source_name_;
};

// Appends the same encoding to a string, which must outlive the writer.
class TByteWriter {
  public:
    explicit TByteWriter(std::string& out) : out_(out) {}

    void WriteByte(uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt16(int16_t value) { WriteFixed(value); }
    void WriteUInt16(uint16_t value) { WriteFixed(value); }
    void WriteInt32(int32_t value) { WriteFixed(value); }
    void WriteUInt32(uint32_t value) { WriteFixed(value); }
    void WriteInt64(int64_t value) { WriteFixed(value); }
    void WriteDouble(double value) { WriteFixed(value); }
    void WriteExtended(Extended value) { WriteFixed(EncodeExtended(value)); }

    // The int32 byte count, then the bytes.
    void WriteString(std::string_view value) {
        WriteCount(value.size());
        WriteBytes(value);
    }
    void WriteBytes(std::string_view bytes) { out_.append(bytes); }
    // A count or length as int32; raises EKisoError when it does not fit.
    void WriteCount(size_t count);

  private:
    template <typename T>
    void WriteFixed(const T& value) {
        out_.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }

    std::string& out_;
};

}  // namespace kiso
