#include "platform/PipeSignal.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace plat {

namespace {

sigset_t PipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool PipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

PipeSignalGuard::PipeSignalGuard() noexcept {
    const sigset_t set = PipeSet();
    sigemptyset(&previousMask_);
    blocked_ = pthread_sigmask(SIG_BLOCK, &set, &previousMask_) == 0;
    if (blocked_) wasPending_ = PipePending();
}

PipeSignalGuard::~PipeSignalGuard() {
    if (!blocked_) return;
    const int savedErrno = errno;  // the caller may still read the write's
    // The SIGPIPE of a failed write is directed at this thread: taken here,
    // it is never delivered once the mask is restored.
    if (!wasPending_ && PipePending()) {
        const sigset_t set = PipeSet();
        const timespec none{0, 0};
        while (sigtimedwait(&set, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = savedErrno;
}

}  // namespace plat
