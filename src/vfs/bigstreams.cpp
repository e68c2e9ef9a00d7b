/*
 * Byte streams over files split into numbered volumes, over memory, and as a read buffer over
 * another stream. The base class turns a short read or write into a thrown error naming the stream
 * and the offset. A file stream in read mode opens the base file and, when split, each next volume
 * until one is missing. It keeps each volume's start offset so a position maps to its volume by
 * binary search. In create mode it deletes old volumes and creates new ones as writes cross each
 * volume size. The memory stream grows as it is written, and the buffered stream reads ahead in
 * blocks and gives unread bytes back to its source when destroyed.
 */
#include "vfs/bigstreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"

namespace kiso {
namespace {

// Copies go through a buffer of at most 1 MiB.
constexpr size_t kCopyBufferSize = 1 << 20;

}  // namespace

void TKsBigStream::CopyFrom(TKsBigStream& source, int64_t count) {
    // A count of 0 or less gives an empty buffer and no pass of the loop.
    std::string buffer(static_cast<size_t>(std::min<int64_t>(count, kCopyBufferSize)), '\0');
    while (count > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, kCopyBufferSize));
        source.ReadExact(buffer.data(), n);
        if (Write(buffer.data(), n) != n) {
            throw EKisoError("Stream write error: " + Name() + " at offset " +
                             std::to_string(Position()));
        }
        count -= static_cast<int64_t>(n);
    }
}

void TKsBigStream::WriteBytes(std::string_view bytes) {
    if (Write(bytes.data(), bytes.size()) != bytes.size()) {
        throw EKisoError("Stream write error: " + Name() + " at offset " +
                         std::to_string(Position()));
    }
}

void TKsBigStream::ReadExact(void* buffer, size_t count) {
    // The offset is taken before reading, so the error names where the short read began.
    const int64_t offset = Position();
    const size_t got = Read(buffer, count);
    if (got < count) {
        Fail(std::to_string(count) + " bytes wanted, " + std::to_string(got) + " left", offset);
    }
}

std::string TKsBigStream::ReadBytes(size_t count) {
    std::string bytes(count, '\0');
    ReadExact(bytes.data(), count);
    return bytes;
}

void TKsBigStream::Fail(std::string_view what, int64_t offset) const {
    throw EReadError("Stream read error: " + name_ + ": " + std::string(what) + " at offset " +
                     std::to_string(offset));
}

TKsBigFileStream::TKsBigFileStream(const std::string& path, TMode mode, int64_t volume_size)
    : TKsBigStream(Utf8ToCp932(path)), path_(path), mode_(mode), volume_size_(volume_size) {
    if (mode == TMode::Read) {
        // The base file is always tried. An unsplit stream stops after it; a split one reads on
        // until a volume is missing. With base, .001 and .002 of sizes s0, s1, s2, starts_ is [0,
        // s0, s0+s1].
        for (int i = 0; i == 0 || volume_size != kUnsplit; ++i) {
            auto volume = platform::NativeFile::OpenRead(VolumeName(path, i));
            if (!volume) break;
            starts_.push_back(size_);
            size_ += volume->Size();
            volumes_.push_back(std::move(volume));
        }
        if (volumes_.empty()) Fail("the file does not exist", 0);
        return;
    }
    // The base file and every numbered volume up to the first gap are removed, so volumes from an
    // earlier, longer write do not stay behind.
    platform::RemoveFile(path);
    for (int i = 1; platform::FileExists(VolumeName(path, i)); ++i)
        platform::RemoveFile(VolumeName(path, i));
    volumes_.push_back(platform::NativeFile::Create(path));
    starts_.push_back(0);
}

// Wraps an open file as one unsplit stream in create mode.
TKsBigFileStream::TKsBigFileStream(std::unique_ptr<platform::NativeFile> file)
    : TKsBigStream(Utf8ToCp932(file->Path())),
      path_(file->Path()),
      mode_(TMode::Create),
      volume_size_(kUnsplit) {
    volumes_.push_back(std::move(file));
    starts_.push_back(0);
}

// Volume 2 of data/save.bin is data/save.002, and of data/save it is also data/save.002. A dot in
// a folder name, as in a.b/save, is not taken for an extension.
std::string TKsBigFileStream::VolumeName(const std::string& path, int index) {
    if (index == 0) return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", index);
    return path.substr(0, has_extension ? dot : path.size()) + suffix;
}

void TKsBigFileStream::SetPosition(int64_t position) {
    position_ = std::clamp<int64_t>(position, 0, size_);
}

// Picks the last volume starting at or before the position. With starts [0, 100, 250], position 99
// gives 0 and position 100 gives 1. The end position falls in the last volume.
size_t TKsBigFileStream::VolumeAt(int64_t position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return after == starts_.begin() ? 0 : static_cast<size_t>(after - starts_.begin() - 1);
}

// A read crosses volume ends and stops early only at the stream's end or on a short volume read.
size_t TKsBigFileStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count && position_ < size_) {
        const size_t v = VolumeAt(position_);
        const int64_t end = v + 1 < starts_.size() ? starts_[v + 1] : size_;
        const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, end - position_));
        const size_t got = volumes_[v]->ReadAt(out + done, n, position_ - starts_[v]);
        done += got;
        position_ += static_cast<int64_t>(got);
        if (got < n) break;  // a volume shorter than its place in the whole
    }
    return done;
}

// The copy must lie within the current volume; otherwise nothing is copied and the result is
// false.
bool TKsBigFileStream::CopyOut(platform::NativeFile& destination, int64_t offset, int64_t count) {
    const size_t v = VolumeAt(position_);
    const int64_t end = v + 1 < starts_.size() ? starts_[v + 1] : size_;
    if (count > end - position_) return false;
    destination.CopyFrom(*volumes_[v], position_ - starts_[v], count, offset);
    position_ += count;
    return true;
}

size_t TKsBigFileStream::Write(const void* data, size_t count) {
    // A stream opened for reading writes nothing, so WriteBytes throws.
    if (mode_ != TMode::Create) return 0;
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        // With a volume size of 100 and position 250, the bytes go to volume 2 at offset 50, at
        // most 50 of them before volume 3 starts. Any volumes that are missing are created in
        // order.
        const auto v = static_cast<size_t>(position_ / volume_size_);
        while (volumes_.size() <= v) {
            starts_.push_back(static_cast<int64_t>(volumes_.size()) * volume_size_);
            volumes_.push_back(
                platform::NativeFile::Create(VolumeName(path_, static_cast<int>(volumes_.size()))));
        }
        const int64_t inside = position_ - starts_[v];
        const size_t n =
            static_cast<size_t>(std::min<int64_t>(count - done, volume_size_ - inside));
        volumes_[v]->WriteAt(in + done, n, inside);
        done += n;
        position_ += static_cast<int64_t>(n);
        size_ = std::max(size_, position_);
    }
    return done;
}

void TKsBigMemoryStream::SetPosition(int64_t position) {
    position_ = static_cast<size_t>(std::clamp<int64_t>(position, 0, Size()));
}

size_t TKsBigMemoryStream::Write(const void* data, size_t count) {
    // The position never passes the size, so growing leaves no gap.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, data, count);
    position_ += count;
    return count;
}

size_t TKsBigMemoryStream::Read(void* buffer, size_t count) {
    // This cannot underflow because the position is kept at or below the size.
    const size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

// Reads straight into the storage. On failure the size and position go back and the error is
// rethrown, so a partial copy leaves nothing behind.
void TKsBigMemoryStream::CopyFrom(TKsBigStream& source, int64_t count) {
    if (count <= 0) return;
    const size_t n = static_cast<size_t>(count);
    const size_t old_size = bytes_.size();
    if (position_ + n > old_size) bytes_.resize(position_ + n);
    try {
        source.ReadExact(bytes_.data() + position_, n);
    } catch (...) {
        bytes_.resize(old_size);
        position_ = std::min(position_, old_size);
        throw;
    }
    position_ += n;
}

void TKsBigMemoryStream::Clear() {
    bytes_.clear();
    position_ = 0;
}

std::string TKsBigMemoryStream::TakeBytes() {
    // The bytes are moved out, leaving the stream empty at position 0.
    position_ = 0;
    return std::move(bytes_);
}

void TKsBigMemoryStream::SetBytes(std::string bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
}

void TKsBigMemoryStream::LoadFromFile(const std::string& path, size_t max_bytes) {
    auto bytes = platform::ReadWholeFile(path, max_bytes);
    if (!bytes) {
        throw EReadError("Stream read error: " + Utf8ToCp932(path) + ": the file does not exist");
    }
    SetBytes(std::move(*bytes));
}

void TKsBigMemoryStream::SaveToFile(const std::string& path) const {
    platform::WriteFileAtomic(path, bytes_);
}

TKsBuffBigStream::TKsBuffBigStream(TKsBigStream& source)
    : TKsBigStream(source.Name()), source_(source) {}

TKsBuffBigStream::~TKsBuffBigStream() {
    // The source is moved back by the buffered bytes not yet handed out, so it continues where the
    // reader stopped.
    const size_t unused = block_.size() - used_;
    if (unused > 0) source_.SetPosition(source_.Position() - static_cast<int64_t>(unused));
}

int64_t TKsBuffBigStream::Position() const {
    // This is the source position minus the buffered bytes not yet handed out.
    return source_.Position() - static_cast<int64_t>(block_.size() - used_);
}

void TKsBuffBigStream::SetPosition(int64_t position) {
    source_.SetPosition(position);
    block_.clear();
    used_ = 0;
}

size_t TKsBuffBigStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (used_ == block_.size()) {
            // Once the buffer is used up, a request of at least a block goes straight to the
            // source.
            if (count - done >= kBlockSize) {
                block_.clear();
                used_ = 0;
                return done + source_.Read(out + done, count - done);
            }
            block_.resize(kBlockSize);
            block_.resize(source_.Read(block_.data(), kBlockSize));
            used_ = 0;
            // An empty block means the source has ended, so the read returns what it has.
            if (block_.empty()) break;
        }
        const size_t n = std::min(count - done, block_.size() - used_);
        std::memcpy(out + done, block_.data() + used_, n);
        used_ += n;
        done += n;
    }
    return done;
}

}  // namespace kiso
