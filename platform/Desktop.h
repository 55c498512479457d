// The desktop back end's module: libxmiv_desktop.so, found beside the binary
// that holds this code and loaded with dlopen the first time a window or a
// box must be shown, so a program that shows none never loads Qt.
//
// The choice: XMIV_UI=desktop|terminal|batch decides when set; otherwise the
// desktop serves when a graphical session answers ($WAYLAND_DISPLAY or
// $DISPLAY names a display that accepts a connection within a short time)
// and standard input is not redirected from a file or a pipe. When the
// module or the display is missing, or the display does not answer, the
// terminal or batch back end serves and the run goes on: no display value
// ends the process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/String.h"

namespace plat {

class MessageBoxService;
class WindowService;

// What the module hands out. The services live as long as the process.
struct DesktopModule {
    uint32_t version;
    MessageBoxService* messageBoxes;
    WindowService* windows;
};

constexpr uint32_t kDesktopModuleVersion = 1;
// The module's one export: extern "C" const DesktopModule* xmivDesktopModule(uint32_t version);
// null when it cannot serve (no display).
using DesktopModuleEntry = const DesktopModule* (*)(uint32_t version);
constexpr const char* kDesktopModuleEntry = "xmivDesktopModule";
constexpr const char* kDesktopModuleName = "libxmiv_desktop.so";

enum class UiChoice { Desktop, Terminal, Batch };
// The back end asked for by XMIV_UI, the session and the standard streams.
UiChoice ChooseUi();
// Whether a graphical session answers: the Wayland or the X display does.
// The answer is kept while the display variables stay the same.
bool GraphicalSessionPresent();
// Whether $WAYLAND_DISPLAY (a name in $XDG_RUNTIME_DIR, or a path) names a
// socket that accepts a connection.
bool WaylandDisplayAnswers();
// Whether $DISPLAY names an X display that accepts a connection within a
// short time: the local socket of ":n" (abstract, then
// /tmp/.X11-unix/Xn), or TCP port 6000 + n of "host:n".
bool XDisplayAnswers();

// Where an X display name ("[protocol/][host]:n[.screen]", or a socket
// path) leads; false for a name that is not one.
struct XDisplayAddress {
    bool local = false;        // a local socket, at socketPath
    std::string socketPath;    // local: the socket's path
    std::string host;          // TCP: the host, at port
    int port = 0;
};
bool ParseXDisplay(const std::string& name, XDisplayAddress& address);

// Loads the module once (later calls answer the first result); null when
// it cannot be loaded or cannot serve.
const DesktopModule* Desktop();
// Whether the module has been loaded (tests: nothing loads it before a
// window is needed).
bool DesktopLoaded();
// The path the module is looked for at.
String DesktopModulePath();

}  // namespace plat
