// Ending the process: one replaceable hook, so tests see an exit without
// the test process ending.
#pragma once

#include <cstdint>

#include "platform/String.h"

namespace plat {

using ProcessExitHook = void (*)(uint32_t exitCode);

// Ends the process with the exit code: standard streams are flushed and
// std::exit runs (static destructors included). With a hook installed the
// hook is called instead, and ExitProcess returns when the hook does.
void ExitProcess(uint32_t exitCode);

// Installs a hook (null restores the real exit); returns the previous one.
ProcessExitHook SetProcessExitHook(ProcessExitHook hook);

// The reason given by code that is about to end the process for an error
// (a failed script dialog handler): a shell's exit hook puts it into its
// log before the process ends. Empty when none was given.
void SetExitReason(const String& text);
const String& ExitReason();

}  // namespace plat
