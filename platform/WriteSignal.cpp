#include "platform/WriteSignal.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace plat {

namespace {

constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

sigset_t WriteSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kWriteSignals) sigaddset(&set, s);
    return set;
}

sigset_t Pending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return pending;
}

}  // namespace

WriteSignalGuard::WriteSignalGuard() noexcept {
    const sigset_t set = WriteSet();
    sigemptyset(&previousMask_);
    sigemptyset(&wasPending_);
    blocked_ = pthread_sigmask(SIG_BLOCK, &set, &previousMask_) == 0;
    if (blocked_) wasPending_ = Pending();
}

WriteSignalGuard::~WriteSignalGuard() {
    if (!blocked_) return;
    const int savedErrno = errno;  // the caller may still read the write's
    // The signal of a failed write is directed at this thread: taken here,
    // it is never delivered once the mask is restored.
    const sigset_t pending = Pending();
    for (const int s : kWriteSignals) {
        if (sigismember(&wasPending_, s) == 1 || sigismember(&pending, s) != 1) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, s);
        const timespec none{0, 0};
        while (sigtimedwait(&one, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = savedErrno;
}

}  // namespace plat
