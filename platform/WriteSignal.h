// Writes that never end the process by a signal. A write to a pipe whose
// reader has gone raises SIGPIPE, and a write or a length change of a file
// past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ; the
// default action of both ends the process. The write is to fail instead
// (EPIPE, EFBIG), as any other failed write, so that it is reported and a
// file half written is cleaned up. The library runs inside host programs
// whose signal handling is theirs, so the process-wide disposition is never
// changed: while a guard lives, both signals are blocked for the calling
// thread only, and those that the guarded writes raised are taken from the
// thread's pending signals before the thread's mask is restored.
#pragma once

#include <signal.h>

namespace plat {

class WriteSignalGuard {
public:
    WriteSignalGuard() noexcept;
    ~WriteSignalGuard();
    WriteSignalGuard(const WriteSignalGuard&) = delete;
    WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

private:
    sigset_t previousMask_;
    // The signals already pending before the guard: they are left for the
    // thread as they were.
    sigset_t wasPending_;
    bool blocked_ = false;
};

}  // namespace plat
