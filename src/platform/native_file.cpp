/*
 * Wraps a POSIX file descriptor in NativeFile and reads and writes with pread and pwrite at
 * explicit offsets, so no call moves or depends on a shared file position. The factory functions
 * split "absent" (nullptr) from errors, which throw with a CP932 message made of the path, the
 * action and the system error text. Once made, the object owns the descriptor and closes it on
 * destruction. CopyFrom prefers a copy inside the kernel and goes on through a memory buffer from
 * the offsets where the kernel stopped.
 */
#include "platform/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {
namespace {

// Must be called right after the failing call, because errno is read here.
std::string Describe(const std::string& path, const char* what) {
    return Utf8ToCp932(path + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

std::unique_ptr<NativeFile> NativeFile::OpenRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or a path component that is no directory means "no such file" and gives
        // nullptr rather than an error.
        if (errno == ENOENT || errno == ENOTDIR) return nullptr;
        throw EReadError(Describe(path, "cannot open"));
    }
    // Wrapped before fstat, so the descriptor is closed both when fstat throws and when the file
    // is no regular file.
    std::unique_ptr<NativeFile> file(new NativeFile(fd, path));
    struct stat st;
    if (::fstat(fd, &st) != 0) throw EReadError(Describe(path, "cannot read"));
    if (!S_ISREG(st.st_mode)) return nullptr;
    return file;
}

std::unique_ptr<NativeFile> NativeFile::Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EKisoError(Describe(path, "cannot create"));
    return std::unique_ptr<NativeFile>(new NativeFile(fd, path));
}

std::unique_ptr<NativeFile> NativeFile::CreateExclusive(const std::string& path) {
    // O_EXCL fails when the path exists, and O_NOFOLLOW refuses a final symbolic link; every
    // failure, whatever errno says, gives nullptr.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    return std::unique_ptr<NativeFile>(new NativeFile(fd, path));
}

std::unique_ptr<NativeFile> NativeFile::Adopt(int fd, std::string path) {
    return std::unique_ptr<NativeFile>(new NativeFile(fd, std::move(path)));
}

NativeFile::~NativeFile() {
    ::close(fd_);
}

int64_t NativeFile::Size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw EReadError(Describe(path_, "cannot read"));
    return st.st_size;
}

size_t NativeFile::ReadAt(void* buffer, size_t count, int64_t offset) const {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    // pread may return fewer bytes than asked, so it loops. An interrupted call is retried, and a
    // return of 0 marks the end of the file, leaving done below count.
    while (done < count) {
        const ssize_t n =
            ::pread(fd_, out + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError(Describe(path_, "cannot read"));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void NativeFile::WriteAt(const void* data, size_t count, int64_t offset) {
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(fd_, in + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EKisoError(Describe(path_, "cannot write"));
        done += static_cast<size_t>(n);
    }
}

void NativeFile::CopyFrom(const NativeFile& source, int64_t source_offset, int64_t count,
                          int64_t offset) {
    // copy_file_range advances in and out itself, so after a fallback break the memory loop below
    // resumes exactly where the kernel copy stopped.
    loff_t in = source_offset, out = offset;
    while (count > 0) {
        const ssize_t n =
            ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<size_t>(count), 0);
        if (n < 0 && errno == EINTR) continue;
        // These errors mean the kernel cannot copy between these two files, for example across
        // file systems. They end the fast path without throwing and leave count to the loop below.
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n < 0) throw EKisoError(Describe(path_, "cannot write"));
        if (n == 0) throw EReadError(Utf8ToCp932(source.path_ + ": ends early"));
        count -= n;
    }
    // File systems that cannot copy between these two files: through memory.
    constexpr size_t kChunk = 1 << 20;
    std::string buffer;
    while (count > 0) {
        buffer.resize(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
        if (source.ReadAt(buffer.data(), buffer.size(), in) != buffer.size())
            throw EReadError(Utf8ToCp932(source.path_ + ": ends early"));
        WriteAt(buffer.data(), buffer.size(), out);
        in += static_cast<int64_t>(buffer.size());
        out += static_cast<int64_t>(buffer.size());
        count -= static_cast<int64_t>(buffer.size());
    }
}

void NativeFile::Sync() {
    if (::fsync(fd_) != 0) throw EKisoError(Describe(path_, "cannot write"));
}

bool RemoveFile(const std::string& path) {
    // ENOENT counts as success because the file is gone either way; any other unlink failure gives
    // false.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

int32_t FileDosTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    struct tm t;
    if (!::localtime_r(&st.st_mtime, &t) || t.tm_year < 80) return 0;
    // tm_year counts from 1900 and the DOS year field from 80 years later, so earlier years give
    // 0. The date word holds that year offset in bits 9 to 15, the month 1 to 12 in bits 5 to 8
    // and the day in bits 0 to 4.
    const uint32_t date =
        static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // Seconds are stored in two-second steps: 13:45:31 packs 13 << 11, 45 << 5 and 31 / 2 = 15, so
    // odd seconds round down.
    const uint32_t time =
        static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return static_cast<int32_t>(date << 16 | time);
}

}  // namespace kiso::platform
