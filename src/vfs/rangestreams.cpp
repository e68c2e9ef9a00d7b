/*
 * Serves read-only windows of a file or of memory bytes to the media library. TRangeStream keeps
 * the length and position under its lock and clamps every seek and read into the window. Each read
 * then goes to ReadWindow with a window-relative position: TFileRangeStream adds its start to
 * reach the file, and TMemoryRangeStream copies from its own bytes.
 */
#include "vfs/rangestreams.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace kiso {

int64_t TRangeStream::Position() {
    std::lock_guard guard(lock_);
    return position_;
}

int64_t TRangeStream::Seek(int64_t offset, TSeekOrigin origin) {
    std::lock_guard guard(lock_);
    const int64_t base = origin == TSeekOrigin::Beginning ? 0
                         : origin == TSeekOrigin::Current ? position_
                                                          : length_;
    // Clamp without overflowing on absurd offsets.
    if (offset > length_ - base) {
        // Comparing offset with length_ - base instead of adding them avoids overflow. With length
        // 100 and position 40, a Current offset of 70 exceeds 60 and stops at 100, and -50 is
        // below -40 and stops at 0.
        position_ = length_;
    } else if (offset < -base) {
        position_ = 0;
    } else {
        position_ = base + offset;
    }
    return position_;
}

size_t TRangeStream::Read(void* buffer, size_t count) {
    std::lock_guard guard(lock_);
    // The count is capped at what is left of the window, so ReadWindow never gets a request past
    // its end: 50 bytes asked at position 90 of 100 become 10.
    const size_t n = static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(std::min<size_t>(count, INT64_MAX)), length_ - position_));
    if (n == 0) return 0;
    size_t got = 0;
    try {
        got = ReadWindow(buffer, n, position_);
    } catch (const EKisoError&) {
        // The media library reads through a C callback that has no way to report a failure.
        got = 0;
    }
    // The position moves only by the bytes actually read, so a short or failed read leaves it
    // where the data stopped.
    position_ += static_cast<int64_t>(got);
    return got;
}

TFileRangeStream::TFileRangeStream(const std::string& path, int64_t start, int64_t length)
    : TFileRangeStream(std::make_unique<TKsBigFileStream>(path, TKsBigFileStream::TMode::Read),
                       start, length) {}

TFileRangeStream::TFileRangeStream(std::unique_ptr<TKsBigFileStream> file, int64_t start,
                                   int64_t length)
    : TRangeStream(length), file_(std::move(file)), start_(start) {}

std::unique_ptr<TFileRangeStream> TFileRangeStream::WholeFile(const std::string& path) {
    auto file = std::make_unique<TKsBigFileStream>(path, TKsBigFileStream::TMode::Read,
                                                   TKsBigFileStream::kUnsplit);
    const int64_t size = file->Size();
    return std::unique_ptr<TFileRangeStream>(new TFileRangeStream(std::move(file), 0, size));
}

size_t TFileRangeStream::ReadWindow(void* buffer, size_t count, int64_t position) {
    file_->SetPosition(start_ + position);
    // SetPosition stops at the file's end, so a window reaching past the file reads nothing there
    // instead of reading from the wrong place.
    if (file_->Position() != start_ + position) return 0;
    return file_->Read(buffer, count);
}

TMemoryRangeStream::TMemoryRangeStream(std::string bytes)
    : TRangeStream(static_cast<int64_t>(bytes.size())), bytes_(std::move(bytes)) {}

size_t TMemoryRangeStream::ReadWindow(void* buffer, size_t count, int64_t position) {
    std::memcpy(buffer, bytes_.data() + position, count);
    return count;
}

}  // namespace kiso
