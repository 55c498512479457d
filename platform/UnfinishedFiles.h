// Files being written under a temporary name that an interrupt must not
// leave behind. A safe save writes its content to a new file of a random
// name beside the target and renames it over the target at the end; a
// program ended by Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM or SIGHUP in
// between would leave that file in the user's folder, a new one each time.
//
// UnfinishedFile names such a file for as long as it lives (or until
// Finished()). A program that calls RemoveUnfinishedFilesOnInterrupt()
// once at its start removes the named files when one of those signals
// ends it; the signal then ends the process as it would have (status
// 128 + signal; SIGQUIT still dumps core where core dumps are on). The
// library leaves the signal handling of its host alone: there the names
// are kept but nothing is installed. The same handlers put back a
// terminal's mode that the program changed for a while
// (RestoreTerminalModeOnInterrupt).
#pragma once

#include <signal.h>

#include "platform/String.h"

struct termios;

namespace plat {

class UnfinishedFile {
public:
    UnfinishedFile() noexcept = default;
    ~UnfinishedFile() { Finished(); }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // Names the file just created (under InterruptsHeld, so that an
    // interrupt that came while it was created finds it named).
    void Name(const String& path) noexcept;
    // The file was renamed to its target or removed: no longer named.
    void Finished() noexcept;

private:
    int slot_ = -1;
};

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT off for the calling thread while it
// lives; one that comes meanwhile is taken when it ends.
class InterruptsHeld {
public:
    InterruptsHeld() noexcept;
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous_;
    bool held_ = false;
};

// A terminal whose mode the program changed for a while (the debugger's
// single-key mode): when one of those signals ends the program meanwhile,
// the handler puts the mode given back, as the program itself would have
// (a shell that does not reset the terminal would be left without echo).
// A null mode forgets it again. The mode is copied.
void RestoreTerminalModeOnInterrupt(int fd, const struct termios* mode) noexcept;

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT, each only where the
// signal has its default action (one that is ignored, as in a background job
// or under nohup, stays ignored).
void RemoveUnfinishedFilesOnInterrupt() noexcept;

}  // namespace plat
