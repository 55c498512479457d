#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {
ProcessExitHook g_hook = nullptr;
}

void ExitProcess(uint32_t exitCode) {
    if (g_hook != nullptr) {
        g_hook(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}

ProcessExitHook SetProcessExitHook(ProcessExitHook hook) {
    ProcessExitHook previous = g_hook;
    g_hook = hook;
    return previous;
}

}  // namespace plat
