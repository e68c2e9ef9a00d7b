#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {
namespace {

std::string Describe(const std::string& path, const char* what) {
    return Utf8ToCp932(path + ": " + what + ": " + std::strerror(errno));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw EReadError(Describe(path, "cannot open"));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw EReadError(Describe(path, "cannot read"));
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        throw EReadError(Utf8ToCp932(path + ": file too large (" + std::to_string(st.st_size) +
                                     " bytes, at most " + std::to_string(max_bytes) + ")"));
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError(Describe(path, "cannot read"));
        if (n == 0) break;  // the file shrank while we read it
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
}

void WriteFileAtomic(const std::string& path, std::string_view data) {
    std::string temp = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) throw EKisoError(Describe(path, "cannot create a temporary file beside it"));
    struct stat old;
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), data) &&
                         ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string message = Describe(path, "cannot write");
        ::unlink(temp.c_str());
        throw EKisoError(message);
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

std::string FolderOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return (parent.empty() ? "." : parent) + '/';
}

void ForceDirectories(const std::string& path) {
    // The message is the one the player shows for a folder it cannot make.
    static const std::string kCannotCreate = Utf8ToCp932("ディレクトリを作成することができません");
    if (path.empty()) throw EKisoError(kCannotCreate);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !DirectoryExists(path)) throw EKisoError(kCannotCreate + Utf8ToCp932(": " + path));
}

}  // namespace kiso::platform
