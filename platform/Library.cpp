#include "platform/Library.h"

#include <dlfcn.h>

#include <string>

namespace plat {

void* LoadLibrary(const String& path) noexcept {
    if (path.IsEmpty()) return nullptr;
    try {
        const std::string name = path.ToUtf8();
        return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
        return nullptr;
    }
}

void* FindLibrarySymbol(void* handle, const char* name) noexcept {
    if (handle == nullptr || name == nullptr) return nullptr;
    return dlsym(handle, name);
}

void FreeLibrary(void* handle) noexcept {
    if (handle != nullptr) dlclose(handle);
}

}  // namespace plat
