#pragma once

#include <memory>
#include <string>

namespace kiso::platform {

// The single-instance rule: an exclusive lock on a file named after the instance, held for as
// long as this object lives. The system drops the lock when the process ends, a crash included,
// so a stale file never keeps the game from starting.
class TInstanceLock {
  public:
    // The lock of the instance `name` (UTF-8), or nullptr when another process holds it or the
    // lock file cannot be made.
    static std::unique_ptr<TInstanceLock> Acquire(const std::string& name);
    // Where the lock of `name` lives: in $XDG_RUNTIME_DIR, else in /tmp with the user's number in
    // the file name, so that two users never share a lock.
    static std::string LockFilePath(const std::string& name);

    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

  private:
    explicit TInstanceLock(int fd) : fd_(fd) {}

    int fd_;
};

}  // namespace kiso::platform
