#include "platform/CodeFolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace plat {

namespace {

// The file of the binary that holds this code, as an absolute path without
// links; empty when the system does not tell. The system may know a
// library only by the (relative) name it was found under, and the program
// only by its argv[0]: such a name is resolved while the current folder is
// still the one it was found from, when the program starts or the library
// is loaded, never later, so a script or host that changes the current
// folder cannot move this code's folder into one that someone else filled.
std::string ResolveCodeFile() {
    Dl_info info;
    void* extra = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&CodeFolder), &info, &extra, RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    const auto* map = static_cast<const link_map*>(extra);
    char resolved[PATH_MAX];
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0') {
        // The program itself: the system's own record of its file.
        if (::realpath("/proc/self/exe", resolved) != nullptr) return resolved;
    }
    if (std::strchr(info.dli_fname, '/') == nullptr) return std::string();
    if (::realpath(info.dli_fname, resolved) == nullptr) return std::string();
    return resolved;
}

const std::string& CodeFile() {
    static const std::string file = ResolveCodeFile();
    return file;
}

// Resolved at load (see above).
[[maybe_unused]] const bool g_codeFileResolved = !CodeFile().empty();

}  // namespace

String CodeFolder() {
    std::string folder = CodeFile();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return String();
    folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    return String::FromUtf8(folder);
}

}  // namespace plat
