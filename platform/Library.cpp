#include "platform/Library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

// True when the loader would read a word of the path as a folder of its
// own choosing: "$ORIGIN" (the program's folder), "$LIB", "$PLATFORM", each
// also in braces ("${LIB}"), not followed by a letter, digit or "_". It
// does so only in a path with a "/"; any other "$" it keeps as it is.
bool LoaderWouldRewrite(const std::string& name) {
    if (name.find('/') == std::string::npos) return false;
    static const char* const kWords[] = {"ORIGIN", "PLATFORM", "LIB"};
    for (size_t at = name.find('$'); at != std::string::npos; at = name.find('$', at + 1)) {
        const bool braced = at + 1 < name.size() && name[at + 1] == '{';
        const size_t start = at + (braced ? 2 : 1);
        for (const char* word : kWords) {
            const size_t length = std::strlen(word);
            if (name.compare(start, length, word) != 0) continue;
            const size_t end = start + length;
            if (braced) {
                if (end < name.size() && name[end] == '}') return true;
            } else if (end >= name.size() ||
                       !(std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '_')) {
                return true;
            }
        }
    }
    return false;
}

// Loads the library at exactly the path given, "$" words and all: the file
// is opened here (without waiting on a pipe or a device) and the loader
// reads it through the process's name for the open descriptor. The loader
// knows a library it holds already by its file, so loading the same file
// again still gives the same handle. The loader's texts name the path given.
void* LoadLiteralPath(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        LastError() = name + ": cannot open shared object file: " + std::strerror(error);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        LastError() = name + (folder ? ": cannot read file data: Is a directory"
                                     : ": not an ordinary file");
        return nullptr;
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    dlerror();
    void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* reason = handle == nullptr ? dlerror() : nullptr;
    std::string text = reason != nullptr ? reason : "";
    ::close(fd);
    for (size_t at = text.find(byDescriptor); at != std::string::npos;
         at = text.find(byDescriptor, at + name.size())) {
        text.replace(at, byDescriptor.size(), name);
    }
    LastError() = text;
    return handle;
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
        // "$ORIGIN/x.so" names a folder "$ORIGIN", as it does for every
        // other file command, not the folder the loader would put there.
        if (LoaderWouldRewrite(name)) return LoadLiteralPath(name);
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
