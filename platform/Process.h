// Starting other programs.
//
// A command line is split into an argument vector by the Windows rules
// (SplitCommandLine) and the program is started with posix_spawnp: never
// through a shell, so no character of the line has a meaning beyond
// quoting. The program is the first argument: a name that holds a "/" (a
// "\" counts as one) is used as that path; a bare name is searched for in
// the absolute folders of PATH only, never in the current folder. The child
// gets the caller's environment and current folder, default signal
// dispositions and an empty signal mask, and none of the caller's open
// files beyond standard input, output and error.
//
// Every started child is reaped: by the wait that sees it end, or, when its
// Process object goes away first, later by ReapAbandoned (called by every
// start), so no child stays a zombie.
//
// Waiting polls the child and sleeps through plat::Clock between polls, so
// tests with a manual clock never wait in real time for a time-out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/String.h"

namespace plat {

// The exit code read while the program still runs.
constexpr uint32_t STILL_ACTIVE = 259;
// A time-out that never passes.
constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// The arguments of a command line by the Windows rules:
//   - arguments are separated by spaces and tabs;
//   - the first argument (the program) runs to the next space or tab, or,
//     when it begins with a double quote, to the next double quote; it has
//     no escapes;
//   - in the other arguments, 2n backslashes before a double quote give n
//     backslashes and the quote opens or closes a quoted part; 2n + 1
//     backslashes before it give n backslashes and a literal quote;
//     backslashes elsewhere are literal; inside a quoted part, two double
//     quotes give one literal quote; spaces and tabs inside a quoted part
//     belong to the argument; "" alone is an empty argument.
std::vector<String> SplitCommandLine(const String& commandLine);

// The file that a program name starts: a name holding "/" or "\" is that
// path; a bare name is looked up in the absolute folders of PATH (the
// system's default path when PATH is not set). Answers 0 with the native
// path, or ERROR_FILE_NOT_FOUND, or ERROR_ACCESS_DENIED when only files
// that may not be run were found.
uint32_t FindProgram(const String& name, std::string& nativePath);

class Process {
public:
    enum WaitResult { kEnded, kTimedOut, kFailed };

    Process() noexcept = default;
    // A child still running (or not yet reaped) is handed to ReapAbandoned.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the program of the command line. Answers 0, or the Windows
    // error number of the failure (also put into the last-error slot).
    uint32_t Start(const String& commandLine);
    // The same with an argument vector (the first element is the program).
    uint32_t Start(const std::vector<String>& arguments);

    // Waits up to timeout milliseconds (INFINITE: without limit) for the
    // child to end, polling it and sleeping through plat::Clock between
    // polls of at most pollStep milliseconds.
    WaitResult Wait(uint32_t timeout, uint32_t pollStep = 1);

    // The exit code: the child's status when it ended normally, 128 + the
    // signal number when a signal ended it, STILL_ACTIVE while it runs.
    // False (error number in the last-error slot) when the state of the
    // child cannot be read or nothing was started.
    bool GetExitCode(uint32_t& code);

    bool IsStarted() const noexcept { return pid_ > 0; }
    bool HasEnded() const noexcept { return ended_; }
    pid_t GetId() const noexcept { return pid_; }

private:
    // Polls the child once; true when it has ended (status kept).
    bool Poll();

    pid_t pid_ = -1;
    bool ended_ = false;
    bool failed_ = false;
    int status_ = 0;
};

// Reaps the children whose Process objects went away before they ended.
// Answers how many are still running.
size_t ReapAbandoned();
// The ids of those children still running (for tests that end their own
// children).
std::vector<pid_t> AbandonedProcessIds();

}  // namespace plat
