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
    // Never through a shell: the path is one argument whatever it holds,
    // and "--" keeps a path beginning with "-" from reading as an option.
    Process viewer;
    return viewer.Start(std::vector<String>{u"xdg-open", u"--", path}) == 0;
}

}  // namespace plat
