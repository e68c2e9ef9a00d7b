#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "vfs/bigstreams.h"

namespace kiso {

enum class TSeekOrigin { Beginning, Current, End };

// A read-only window [start, start + length) of other data, read by the media library from its
// own threads: every call is serialised by the stream's own lock, and each stream has its own
// source, so no two streams share a position.
class TRangeStream {
  public:
    virtual ~TRangeStream() = default;
    TRangeStream(const TRangeStream&) = delete;
    TRangeStream& operator=(const TRangeStream&) = delete;

    int64_t Size() const { return length_; }
    int64_t Position();
    // Moves relative to the window's start, the current position or the window's end; the result
    // is clamped into the window and returned relative to its start.
    int64_t Seek(int64_t offset, TSeekOrigin origin);
    // Never passes the window's end. A source that fails or ends early reads as the end.
    size_t Read(void* buffer, size_t count);
    // Writes nothing.
    size_t Write(const void*, size_t) { return 0; }

  protected:
    explicit TRangeStream(int64_t length) : length_(length) {}
    // Reads count bytes (already inside the window) at position (relative to the window).
    virtual size_t ReadWindow(void* buffer, size_t count, int64_t position) = 0;

  private:
    std::mutex lock_;
    const int64_t length_;
    int64_t position_ = 0;
};

// A window of a (possibly multi-volume) file, through a file stream of its own.
class TFileRangeStream : public TRangeStream {
  public:
    // EReadError when the file cannot be opened.
    TFileRangeStream(const std::string& path, int64_t start, int64_t length);
    // The whole of one plain file (no volumes).
    static std::unique_ptr<TFileRangeStream> WholeFile(const std::string& path);

  protected:
    size_t ReadWindow(void* buffer, size_t count, int64_t position) override;

  private:
    TFileRangeStream(std::unique_ptr<TKsBigFileStream> file, int64_t start, int64_t length);

    std::unique_ptr<TKsBigFileStream> file_;
    int64_t start_;
};

// Bytes in memory: an inflated entry, or one added in memory.
class TMemoryRangeStream : public TRangeStream {
  public:
    explicit TMemoryRangeStream(std::string bytes);

  protected:
    size_t ReadWindow(void* buffer, size_t count, int64_t position) override;

  private:
    std::string bytes_;
};

}  // namespace kiso
