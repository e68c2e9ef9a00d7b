#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace kiso::platform {
namespace {

// Names longer than this are cut and completed by a hash of the whole name, so the file name
// stays within the 255 bytes file systems allow.
constexpr size_t kMaxNameBytes = 160;

uint64_t Fnv1a64(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The name within kMaxNameBytes, cut at a UTF-8 character boundary.
std::string BoundedName(const std::string& name) {
    if (name.size() <= kMaxNameBytes) return name;
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a64(name)));
    return name.substr(0, cut) + hash;
}

}  // namespace

std::string TInstanceLock::LockFilePath(const std::string& name) {
    const std::string file = BoundedName(name) + ".lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && DirectoryExists(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder + "kisoplayer-" + file;
    }
    return "/tmp/kisoplayer-" + std::to_string(::getuid()) + "-" + file;
}

std::unique_ptr<TInstanceLock> TInstanceLock::Acquire(const std::string& name) {
    // Never through a link: in /tmp another user could plant one pointing at a file of ours.
    const int fd =
        ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TInstanceLock>(new TInstanceLock(fd));
}

TInstanceLock::~TInstanceLock() {
    // The file stays: removing it could separate a process that opened it just now from the
    // lock the next one takes.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace kiso::platform
