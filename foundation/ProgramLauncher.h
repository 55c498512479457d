// Starts another program from a command line: without waiting, waiting
// while the caller's windows keep receiving their messages, or waiting up
// to a time-out and reading the exit code. Stateless: make one on the stack
// for each use.
//
// The command line is split into arguments by the Windows rules and the
// program is started directly, never through a shell, and never looked up
// in the current folder (platform/Process.h). Failures to start answer the
// Windows error number (2 for a program that does not exist); nothing is
// thrown. Every started program is reaped once it ends.
#pragma once

#include <cstdint>

#include "platform/String.h"

class qelProgramLauncher {
public:
    // Milliseconds of each wait between two pumped messages.
    static constexpr uint32_t kPumpStep = 10;

    qelProgramLauncher() noexcept = default;
    virtual ~qelProgramLauncher();

    // Starts the program and returns at once: 0, or the error number.
    uint32_t Start(const plat::String& commandLine);

    // Starts the program and waits for it to end, dispatching at most one
    // pending message of the thread's queue after each 10-millisecond wait,
    // so that the caller's windows stay alive. Answers 0 once it was started
    // (whatever its exit code), else the error number at once. A quit
    // message met on the way is posted again when the wait is over.
    uint32_t RunAndPump(const plat::String& commandLine);

    // Starts the program (the show-window value has no meaning here), waits
    // up to timeout milliseconds (plat::INFINITE: without limit) and reads
    // the exit code into *exitCode when it is given: the program's code, or
    // STILL_ACTIVE (259) when the time passed first; the program is not
    // stopped. Answers 0, or the error number (then *exitCode is not
    // written).
    uint32_t RunWithTimeout(const plat::String& commandLine, uint32_t* exitCode,
                            int32_t showWindow, uint32_t timeout);
};
