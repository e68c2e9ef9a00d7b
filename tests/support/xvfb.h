#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace kiso::test {

// An X server of its own for a test (Xvfb on a free display, 1024 x 768 x 24), stopped with the
// test. Running() is false when Xvfb is not installed or does not come up.
class TXvfb {
  public:
    TXvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* const argv[] = {const_cast<char*>("Xvfb"),
                              const_cast<char*>("-displayfd"),
                              const_cast<char*>(fd.c_str()),
                              const_cast<char*>("-screen"),
                              const_cast<char*>("0"),
                              const_cast<char*>("1024x768x24"),
                              const_cast<char*>("-nolisten"),
                              const_cast<char*>("tcp"),
                              nullptr};
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (pid_ > 0) display_ = ReadDisplay(fds[0]);
        ::close(fds[0]);
    }
    ~TXvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    bool Running() const { return !display_.empty(); }
    // ":N".
    const std::string& Display() const { return display_; }

  private:
    // The server writes its display number once it accepts connections.
    static std::string ReadDisplay(int fd) {
        std::string number;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return {};
            char c;
            if (::read(fd, &c, 1) != 1) return {};
            if (c == '\n') return number.empty() ? std::string() : ":" + number;
            number += c;
        }
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace kiso::test
