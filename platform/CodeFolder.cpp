#include "platform/CodeFolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

namespace plat {

String CodeFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&CodeFolder), &info) == 0 || info.dli_fname == nullptr ||
        std::strchr(info.dli_fname, '/') == nullptr)
        return String();
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr) return String();
    std::string folder = resolved;
    const size_t slash = folder.rfind('/');
    folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    return String::FromUtf8(folder);
}

}  // namespace plat
