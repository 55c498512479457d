// Writes that never end the process by SIGPIPE. A write to a pipe whose
// reader has gone raises SIGPIPE, whose default action ends the process:
// the write is to fail with EPIPE instead, as any other failed write. The
// library runs inside host programs whose signal handling is theirs, so the
// process-wide disposition is never changed: while a guard lives, SIGPIPE
// is blocked for the calling thread only, and a SIGPIPE that the guarded
// writes raised is taken from the thread's pending signals before the
// thread's mask is restored.
#pragma once

#include <signal.h>

namespace plat {

class PipeSignalGuard {
public:
    PipeSignalGuard() noexcept;
    ~PipeSignalGuard();
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    sigset_t previousMask_;
    // SIGPIPE was already pending before the guard: it is left for the
    // thread as it was.
    bool wasPending_ = false;
    bool blocked_ = false;
};

}  // namespace plat
