/*
 * Provides two TByteSource implementations. One reads a player stream through the host's
 * callbacks, keeping its own size and position. The other owns a copy of the bytes in memory. The
 * factories return either one behind the common interface, and HostStreamSource returns nullptr
 * when the stream or any callback is missing.
 */
#include "medialib/bytesource.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kiso::media {
namespace {

class THostStreamSource final : public TByteSource {
  public:
    THostStreamSource(const TStreamCallbacks& callbacks, void* stream)
        : callbacks_(callbacks), stream_(stream) {
        // The size is found by seeking to INT64_MAX and keeping the position set_pos returns, then
        // seeking back to the starting point. A negative result counts as size 0.
        const int64_t start = callbacks_.get_pos(stream_);
        size_ = std::max<int64_t>(0, callbacks_.set_pos(stream_, INT64_MAX));
        position_ = callbacks_.set_pos(stream_, std::max<int64_t>(0, start));
    }

    int64_t Size() const override { return size_; }
    int64_t Position() const override { return position_; }
    int64_t Seek(int64_t position) override {
        // The position the host returns is kept, not the one requested.
        position_ = callbacks_.set_pos(stream_, std::clamp<int64_t>(position, 0, size_));
        return position_;
    }
    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            const auto chunk = static_cast<int32_t>(
                std::min<size_t>(count - done, std::numeric_limits<int32_t>::max()));
            const int32_t got = callbacks_.read(stream_, static_cast<char*>(buffer) + done, chunk);
            // A zero or negative result ends the read, so a failure reads as the end.
            if (got <= 0) break;
            // A host that reports more than the chunk is counted only up to the chunk.
            done += static_cast<size_t>(std::min(got, chunk));
        }
        position_ += static_cast<int64_t>(done);
        return done;
    }

  private:
    TStreamCallbacks callbacks_;
    void* stream_;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

class TMemorySource final : public TByteSource {
  public:
    explicit TMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}

    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return static_cast<int64_t>(position_); }
    int64_t Seek(int64_t position) override {
        position_ = static_cast<size_t>(std::clamp<int64_t>(position, 0, Size()));
        return Position();
    }
    size_t Read(void* buffer, size_t count) override {
        // Seek clamps and Read stops at the end, so position_ never exceeds the size; at the end n
        // is 0.
        const size_t n = std::min(count, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }

  private:
    std::string bytes_;
    size_t position_ = 0;
};

}  // namespace

std::unique_ptr<TByteSource> HostStreamSource(const TStreamCallbacks& callbacks, void* stream) {
    if (!stream || !callbacks.read || !callbacks.get_pos || !callbacks.set_pos) return nullptr;
    return std::make_unique<THostStreamSource>(callbacks, stream);
}

std::unique_ptr<TByteSource> MemorySource(const void* memory, size_t size) {
    // A null pointer gives an empty source whatever size is passed.
    if (!memory) return MemorySource(std::string());
    return MemorySource(std::string(static_cast<const char*>(memory), size));
}

std::unique_ptr<TByteSource> MemorySource(std::string bytes) {
    return std::make_unique<TMemorySource>(std::move(bytes));
}

}  // namespace kiso::media
