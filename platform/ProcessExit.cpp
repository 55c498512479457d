/*
 * Sends process exit through one replaceable hook. A process-wide exit reason text is kept for the
 * hook to read.
 */
#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {
ProcessExitHook g_hook = nullptr;
String& Reason() {
    static String reason;
    return reason;
}
}

void ExitProcess(uint32_t exitCode) {
    if (g_hook != nullptr) {
        g_hook(exitCode);
        // When a hook returns, ExitProcess returns as well, so callers continue after the call.
        return;
    }
    // Flushes every open output stream before exit runs.
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}

ProcessExitHook SetProcessExitHook(ProcessExitHook hook) {
    ProcessExitHook previous = g_hook;
    g_hook = hook;
    return previous;
}

void SetExitReason(const String& text) { Reason() = text; }
const String& ExitReason() { return Reason(); }

}  // namespace plat
