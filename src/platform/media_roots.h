#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiso::platform {

// The folders where game discs can be found: what a CD-ROM drive letter stood for.
class IMediaRoots {
  public:
    virtual ~IMediaRoots() = default;
    // Each root as a native path ending in '/', in a stable order.
    virtual std::vector<std::string> List() const = 0;
};

// The mount points of the ISO 9660 and UDF file systems that are mounted now.
class MountedMediaRoots : public IMediaRoots {
  public:
    std::vector<std::string> List() const override;
};

// A fixed list of roots (none by default): headless runs and tests.
class TFixedMediaRoots : public IMediaRoots {
  public:
    TFixedMediaRoots() = default;
    explicit TFixedMediaRoots(std::vector<std::string> roots) : roots_(std::move(roots)) {}
    std::vector<std::string> List() const override { return roots_; }

  private:
    std::vector<std::string> roots_;
};

// The ISO 9660 and UDF mount points listed in the text of /proc/self/mounts, each ending in '/'.
std::vector<std::string> ParseMediaMounts(std::string_view mounts);

}  // namespace kiso::platform
