#include "platform/dynlib.h"

#include <dlfcn.h>

namespace kiso::platform {

std::unique_ptr<TDynamicLibrary> TDynamicLibrary::Open(const std::string& path,
                                                       std::string& error) {
    // Every symbol is resolved now, so a broken library fails here rather than at a first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot be loaded";
        return nullptr;
    }
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(handle));
}

TDynamicLibrary::~TDynamicLibrary() {
    ::dlclose(handle_);
}

void* TDynamicLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

}  // namespace kiso::platform
