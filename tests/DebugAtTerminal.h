// RunXMIV started (in a pseudo-terminal's child) with the terminal user
// interface and no desktop session, its settings and state kept in the
// test's folder; the prompt its debugger shows at a pause.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "PtyChild.h"

namespace xmivtest {

inline constexpr const char* kDebugPrompt = "PAUSED [s c k i a d o t ?]> ";

inline int ExecRunXmivAtTerminal(const std::string& folder, const std::vector<std::string>& args) {
    setenv("XMIV_UI", "terminal", 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return ExecBuiltProgram("RunXMIV", folder, args);
}

}  // namespace xmivtest
