#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media_roots.h"

namespace kiso::test {

// Disc roots a test can change while the manager holds them.
class FakeRoots : public platform::IMediaRoots {
  public:
    explicit FakeRoots(std::shared_ptr<std::vector<std::string>> roots)
        : roots_(std::move(roots)) {}
    std::vector<std::string> List() const override { return *roots_; }

  private:
    std::shared_ptr<std::vector<std::string>> roots_;
};

}  // namespace kiso::test
