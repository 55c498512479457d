// Ending the process: one replaceable hook, so tests see an exit without
// the test process ending.
#pragma once

#include <cstdint>

namespace plat {

using ProcessExitHook = void (*)(uint32_t exitCode);

// Ends the process with the exit code: standard streams are flushed and
// std::exit runs (static destructors included). With a hook installed the
// hook is called instead, and ExitProcess returns when the hook does.
void ExitProcess(uint32_t exitCode);

// Installs a hook (null restores the real exit); returns the previous one.
ProcessExitHook SetProcessExitHook(ProcessExitHook hook);

}  // namespace plat
