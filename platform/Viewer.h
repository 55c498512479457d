// Showing a file to the user (where a desktop program would open it in a
// text editor): in a graphical session ($WAYLAND_DISPLAY or $DISPLAY set)
// "xdg-open <path>" is started with an argument vector, without waiting;
// otherwise the file's path is printed on standard error.
#pragma once

#include "platform/String.h"

namespace plat {

// True when the viewer was started or the path printed; false (last error
// set) when the viewer cannot be started.
bool ShowFileInViewer(const String& path);

// True when a graphical session is present.
bool HasGraphicalSession();

}  // namespace plat
