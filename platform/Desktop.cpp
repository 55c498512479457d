// Choosing the user-interface back end and loading the desktop module.
#include "platform/Desktop.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Library.h"
#include "platform/Program.h"

namespace plat {

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool StdinRedirected() {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0) return false;  // closed: nothing redirected
    // A terminal or /dev/null is a character device; a file or a pipe is
    // input somebody prepared.
    return !S_ISCHR(st.st_mode);
}

}  // namespace

bool GraphicalSessionPresent() {
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
        if (w[0] == '/') {
            if (Exists(w)) return true;
        } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
            if (Exists(std::string(run) + "/" + w)) return true;
        }
    }
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        std::string s(d);
        size_t colon = s.rfind(':');
        if (colon == std::string::npos) return false;
        std::string host = s.substr(0, colon);
        if (!host.empty() && host != "unix") return true;  // a remote display: trust it
        std::string number = s.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        if (number.empty()) return false;
        return Exists("/tmp/.X11-unix/X" + number);
    }
    return false;
}

UiChoice ChooseUi() {
    if (const char* ui = std::getenv("XMIV_UI"); ui && *ui) {
        if (std::strcmp(ui, "desktop") == 0) return UiChoice::Desktop;
        if (std::strcmp(ui, "terminal") == 0) return UiChoice::Terminal;
        if (std::strcmp(ui, "batch") == 0) return UiChoice::Batch;
    }
    if (GraphicalSessionPresent() && !StdinRedirected()) return UiChoice::Desktop;
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) return UiChoice::Terminal;
    return UiChoice::Batch;
}

String DesktopModulePath() {
    // Beside the binary that holds this code: the program, or the library
    // a host application loaded.
    std::string folder;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&DesktopModulePath), &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        if (std::strchr(info.dli_fname, '/') && ::realpath(info.dli_fname, resolved)) {
            folder = resolved;
            folder = folder.substr(0, folder.rfind('/'));
        }
    }
    if (folder.empty()) folder = ProgramFolder().ToUtf8();
    if (folder.empty()) return String();
    if (folder.back() != '/') folder += '/';
    return String::FromUtf8(folder + kDesktopModuleName);
}

namespace {
bool g_loaded = false;
}

const DesktopModule* Desktop() {
    static const DesktopModule* module = [] () -> const DesktopModule* {
        String path = DesktopModulePath();
        void* handle = LoadLibrary(path);
        if (!handle) return nullptr;
        auto entry = reinterpret_cast<DesktopModuleEntry>(FindLibrarySymbol(handle, kDesktopModuleEntry));
        const DesktopModule* m = entry ? entry(kDesktopModuleVersion) : nullptr;
        // The module stays loaded for the life of the process even when it
        // cannot serve: Qt does not unload cleanly.
        g_loaded = true;
        if (!m || m->version != kDesktopModuleVersion) return nullptr;
        return m;
    }();
    return module;
}

bool DesktopLoaded() { return g_loaded; }

}  // namespace plat
