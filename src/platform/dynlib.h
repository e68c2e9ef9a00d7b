#pragma once

#include <memory>
#include <string>

namespace kiso::platform {

// A shared library loaded at run time.
class TDynamicLibrary {
  public:
    // The library at `path` (native), or nullptr with the loader's reason in `error`.
    static std::unique_ptr<TDynamicLibrary> Open(const std::string& path, std::string& error);
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

  private:
    explicit TDynamicLibrary(void* handle) : handle_(handle) {}

    void* handle_;
};

}  // namespace kiso::platform
