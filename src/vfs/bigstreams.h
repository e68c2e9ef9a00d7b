#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_file.h"

namespace kiso {

// A stream with 64-bit sizes and positions: archives and their volumes pass 4 GiB.
class TKsBigStream {
  public:
    virtual ~TKsBigStream() = default;

    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Positions beyond the end stop at the end.
    virtual void SetPosition(int64_t position) = 0;
    // Writes at the position and moves past the bytes; returns the bytes written.
    virtual size_t Write(const void* data, size_t count) = 0;
    // Reads up to count bytes; fewer only at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;

    // Copies count bytes from source's position to this stream's position; raises EReadError
    // when source ends first.
    virtual void CopyFrom(TKsBigStream& source, int64_t count);
    void WriteBytes(std::string_view bytes);
    // Exactly count bytes, or EReadError naming the stream.
    void ReadExact(void* buffer, size_t count);
    std::string ReadBytes(size_t count);

    // Names the stream in messages (Shift-JIS).
    const std::string& Name() const { return name_; }
    // Raises the read error of this stream: "Stream read error: NAME: WHAT at offset N".
    [[noreturn]] void Fail(std::string_view what, int64_t offset) const;

  protected:
    explicit TKsBigStream(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

// A file split into volumes: the file itself, then the same name with the extension ".001",
// ".002", ... ("game.dat", "game.001", ...). Writing starts a new volume at every multiple of
// the volume size. Reading opens every volume that exists, in order, and joins them end to end,
// which for volumes written at the standard size puts position p in volume p div 2^30. With
// kUnsplit the file is only ever the one volume.
class TKsBigFileStream : public TKsBigStream {
  public:
    static constexpr int64_t kVolumeSize = int64_t{1} << 30;
    // One volume, however large: for files that must never be split.
    static constexpr int64_t kUnsplit = INT64_MAX;

    enum class TMode { Read, Create };

    // Read: EReadError when the first volume does not exist or cannot be read. Create: removes
    // the file and its later volumes first; EKisoError when it cannot be created.
    TKsBigFileStream(const std::string& path, TMode mode, int64_t volume_size = kVolumeSize);
    // Writes into a file opened already, never split.
    explicit TKsBigFileStream(std::unique_ptr<platform::NativeFile> file);

    // Volume index of path: 0 is path itself.
    static std::string VolumeName(const std::string& path, int index);

    int64_t Size() const override { return size_; }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override;
    size_t Write(const void* data, size_t count) override;
    size_t Read(void* buffer, size_t count) override;

    const std::string& Path() const { return path_; }
    int VolumeCount() const { return static_cast<int>(volumes_.size()); }
    // Copies count bytes from the position into the file at offset, without passing them
    // through memory, and moves past them. False (nothing done) when they span two volumes.
    bool CopyOut(platform::NativeFile& destination, int64_t offset, int64_t count);

  private:
    // The volume holding position (the last one at the end), by the volume starts.
    size_t VolumeAt(int64_t position) const;

    std::string path_;
    TMode mode_;
    int64_t volume_size_;
    std::vector<std::unique_ptr<platform::NativeFile>> volumes_;
    std::vector<int64_t> starts_;  // the position where each volume begins
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// Bytes in memory seen as a big stream.
class TKsBigMemoryStream : public TKsBigStream {
  public:
    explicit TKsBigMemoryStream(std::string name = "memory", std::string bytes = {})
        : TKsBigStream(std::move(name)), bytes_(std::move(bytes)) {}

    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return static_cast<int64_t>(position_); }
    void SetPosition(int64_t position) override;
    size_t Write(const void* data, size_t count) override;
    size_t Read(void* buffer, size_t count) override;
    // Reads straight into the memory, without a buffer in between.
    void CopyFrom(TKsBigStream& source, int64_t count) override;

    void Clear();
    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes();
    // Replaces the content and rewinds.
    void SetBytes(std::string bytes);

    // The whole file (at most max_bytes), rewound; EReadError when it is missing or larger.
    void LoadFromFile(const std::string& path, size_t max_bytes);
    // Replaces the file in one step (a temporary file renamed over it).
    void SaveToFile(const std::string& path) const;

  private:
    std::string bytes_;
    size_t position_ = 0;
};

// Reads ahead of another stream in blocks, for parsers that read a few bytes at a time. When it
// goes, the other stream is put back to just after the bytes actually consumed.
class TKsBuffBigStream : public TKsBigStream {
  public:
    static constexpr size_t kBlockSize = 102400;

    explicit TKsBuffBigStream(TKsBigStream& source);
    ~TKsBuffBigStream() override;

    int64_t Size() const override { return source_.Size(); }
    int64_t Position() const override;
    void SetPosition(int64_t position) override;
    // Read-only: writes nothing.
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* buffer, size_t count) override;

  private:
    TKsBigStream& source_;
    std::string block_;
    size_t used_ = 0;  // bytes of block_ consumed
};

}  // namespace kiso
