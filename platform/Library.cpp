#include "platform/Library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "platform/Path.h"

namespace plat {

namespace {

// The loader's text of the last failure (UTF-8, as the system gives it).
std::string& LastError() {
    static std::string text;
    return text;
}

// Keeps the loader's text after a failed call, else empties it.
void NoteResult(const void* result) noexcept {
    try {
        const char* reason = result == nullptr ? dlerror() : nullptr;
        LastError() = reason != nullptr ? reason : "";
    } catch (...) {
    }
}

}  // namespace

void* LoadLibrary(const String& path) noexcept {
    void* handle = nullptr;
    try {
        if (path.IsEmpty()) {
            LastError() = "empty library file name";
            return nullptr;
        }
        // A script's "\" separates folders here as in every other path.
        const std::string name = PathToNative(path);
        // The loader would open a pipe or a device and wait for its data
        // (a named pipe without a writer, a terminal) before it found that
        // no library is there: such a file is refused at once. A folder is
        // left to the loader, which refuses it with its own text.
        struct stat info {};
        if (name.find('/') != std::string::npos && ::stat(name.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            LastError() = name + ": not an ordinary file";
            return nullptr;
        }
        dlerror();
        handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (...) {
        return nullptr;
    }
    NoteResult(handle);
    return handle;
}

void* FindLibrarySymbol(void* handle, const char* name) noexcept {
    if (handle == nullptr || name == nullptr) return nullptr;
    dlerror();
    void* symbol = dlsym(handle, name);
    NoteResult(symbol);
    return symbol;
}

String GetLibraryError() { return String::FromUtf8(LastError()); }

void FreeLibrary(void* handle) noexcept {
    if (handle != nullptr) dlclose(handle);
}

}  // namespace plat
