#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Files read and written at explicit 64-bit offsets, so that several readers of one file never
// share a file position.
namespace kiso::platform {

class NativeFile {
  public:
    // nullptr when the file does not exist (or is no regular file); other failures raise
    // EReadError naming the file.
    static std::unique_ptr<NativeFile> OpenRead(const std::string& path);
    // Creates the file, or empties an existing one; EKisoError naming the file on failure.
    static std::unique_ptr<NativeFile> Create(const std::string& path);
    // Creates a file that must not exist yet, owner-only, never through a symbolic link;
    // nullptr when it cannot be made.
    static std::unique_ptr<NativeFile> CreateExclusive(const std::string& path);
    // Takes over an open descriptor of the file at path; it is closed with the object.
    static std::unique_ptr<NativeFile> Adopt(int fd, std::string path);

    ~NativeFile();
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    const std::string& Path() const { return path_; }
    int64_t Size() const;
    // Reads up to count bytes at offset; fewer only at the end of the file. EReadError on an
    // I/O error.
    size_t ReadAt(void* buffer, size_t count, int64_t offset) const;
    // Writes all count bytes at offset; EKisoError naming the file on failure.
    void WriteAt(const void* data, size_t count, int64_t offset);
    // Flushes what was written to the disk; EKisoError naming the file on failure.
    void Sync();
    // Copies count bytes of source from source_offset to offset in this file, inside the kernel
    // where the file systems allow it. EReadError naming the source when it ends first,
    // EKisoError naming this file when the write fails.
    void CopyFrom(const NativeFile& source, int64_t source_offset, int64_t count, int64_t offset);

  private:
    NativeFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

// Removes a file; true when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::string& path);

// The file's modification time as a local MS-DOS date and time (the form archives store), or 0
// when the file does not exist.
int32_t FileDosTime(const std::string& path);

}  // namespace kiso::platform
