#include "platform/Viewer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/WriteSignal.h"
#include "platform/Process.h"

namespace plat {

bool HasGraphicalSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    return (wayland && *wayland) || (x11 && *x11);
}

bool ShowFileInViewer(const String& path) {
    if (!HasGraphicalSession()) {
        const WriteSignalGuard quiet;
        std::fprintf(stderr, "%s\n", path.ToUtf8().c_str());
        std::fflush(stderr);
        return true;
    }
    // Never through a shell: the path is one argument whatever it holds.
    // xdg-open takes exactly one file or URL and refuses every argument
    // that begins with "-" ("--" too), so a relative path that begins with
    // one is given as "./-...".
    const String argument = !path.IsEmpty() && path[0] == u'-' ? u"./" + path : path;
    Process viewer;
    return viewer.Start(std::vector<String>{u"xdg-open", argument}) == 0;
}

}  // namespace plat
