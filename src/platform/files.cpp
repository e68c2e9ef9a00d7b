/*
 * Wraps POSIX file calls: existence checks, a size-bounded whole-file read, replacing a file
 * through a temporary beside it, renaming a file aside without overwriting, and path helpers.
 * Failures raise EReadError or EKisoError carrying the path, the step and strerror(errno),
 * converted by Utf8ToCp932. A TFileReplacement is used in order: construct it, write through
 * File(), then Commit; until Commit has renamed the temporary, the destructor deletes it.
 * RemoveAbandonedReplacements matches the same path + "." + six characters that the constructor's
 * mkostemp template yields.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {
namespace {

// Reads errno when called, so it must come straight after the failing call; at the fchmod failure
// the message is built before RemoveFile for this reason.
std::string Describe(const std::string& path, const char* what) {
    return Utf8ToCp932(path + ": " + what + ": " + std::strerror(errno));
}

// Closes its descriptor when it leaves scope, also when a throw unwinds ReadWholeFile; a negative
// value means no descriptor.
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
        // A missing file, or a path running through something that is not a folder, is the nothing
        // case; any other open error is raised.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw EReadError(Describe(path, "cannot open"));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw EReadError(Describe(path, "cannot read"));
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Checked before allocating: a 20 MiB file with max_bytes of 16 MiB throws without reading a
    // byte.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        throw EReadError(Utf8ToCp932(path + ": file too large (" + std::to_string(st.st_size) +
                                     " bytes, at most " + std::to_string(max_bytes) + ")"));
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    // Loops because read may return fewer bytes than asked, and retries after a signal; at most
    // st_size bytes are read even if the file grew meanwhile.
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

TFileReplacement::TFileReplacement(std::string path) : path_(std::move(path)) {
    std::string temp = path_ + ".XXXXXX";
    // The temporary is in the same folder so the later rename stays on one file system; mkostemp
    // rewrites the X's inside temp itself.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw EKisoError(Describe(path_, "cannot create a temporary file beside it"));
    temp_path_ = temp;
    // Named after the file it replaces, so that errors while writing name that file.
    file_ = NativeFile::Adopt(fd, path_);
    struct stat old;
    // Keeps the old file's permission and special bits (07777), following links; a file that does
    // not exist yet gets 0644.
    const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) {
        const std::string message = Describe(path_, "cannot create a temporary file beside it");
        RemoveFile(temp_path_);
        throw EKisoError(message);
    }
}

TFileReplacement::~TFileReplacement() {
    // If Commit threw before renaming, committed_ is still false and the temporary is deleted.
    if (!committed_) RemoveFile(temp_path_);
}

void TFileReplacement::Commit() {
    // Flushed before the rename so the name never points at data not yet on disk.
    file_->Sync();
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0)
        throw EKisoError(Describe(path_, "cannot write"));
    committed_ = true;
    // The rename itself reaches the disk with the folder. The new file is in place whatever
    // happens here, so a folder that cannot be flushed (some file systems refuse) is no failure.
    const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void WriteFileAtomic(const std::string& path, std::string_view data) {
    TFileReplacement replacement(path);
    replacement.File().WriteAt(data.data(), data.size(), 0);
    replacement.Commit();
}

std::string MoveAside(const std::string& path, const std::string& suffix) {
    for (int attempt = 1;; ++attempt) {
        const std::string target =
            path + suffix + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        // RENAME_NOREPLACE fails with EEXIST instead of overwriting; e.g. save.dat with suffix
        // .bak tries save.dat.bak, then save.dat.bak-2, save.dat.bak-3.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST) continue;
        // File systems without the flag: a new link never replaces a name.
        if (errno == EINVAL && ::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        throw EKisoError(Describe(path, "cannot be moved aside"));
    }
}

int RemoveAbandonedReplacements(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".";
    // The six characters mkostemp puts in place of "XXXXXX".
    constexpr size_t kTempChars = 6;
    std::error_code ec;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // Exactly the prefix plus six letters or digits: for game.dat, game.dat.a1b2c3 matches but
        // game.dat.bak does not.
        if (name.size() != prefix.size() + kTempChars || !name.starts_with(prefix)) continue;
        const std::string_view tail = std::string_view(name).substr(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        if (entry.is_regular_file(ec) && RemoveFile(entry.path().string())) ++removed;
    }
    return removed;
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
    // The DirectoryExists check makes the call fail unless a folder really is at path afterwards.
    if (ec || !DirectoryExists(path)) throw EKisoError(kCannotCreate + Utf8ToCp932(": " + path));
}

}  // namespace kiso::platform
