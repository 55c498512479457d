#include "platform/UserFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Path.h"

namespace plat {

String PrivateStateFolder(const String& name) {
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        // A home that does not exist (such as /nonexistent, the home of
        // service accounts) is never made here.
        struct stat homeInfo {};
        if (stat(home, &homeInfo) != 0 || !S_ISDIR(homeInfo.st_mode)) return String();
        base = std::string(home) + "/.local/state";
    } else {
        return String();
    }
    const std::string folder = base + "/" + PathToNative(name);
    // Every missing level, from the root down, made private.
    for (size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return String();
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return String();
    return PathFromNative(folder);
}

}  // namespace plat
