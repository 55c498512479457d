#include "platform/UnfinishedFiles.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Path.h"

namespace plat {

namespace {

// The signal handler reads the names, so they live in fixed slots: a slot
// is taken (kFilling), its name copied, then made visible (kNamed). A save
// nests at most a few deep; when every slot is taken, a file is written
// without a name kept (an interrupt may leave it, as before).
enum : int { kFree = 0, kFilling = 1, kNamed = 2 };
constexpr int kSlots = 16;

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[kSlots];

// The terminal mode to put back (RestoreTerminalModeOnInterrupt): the
// descriptor is -1 while none is kept, and set only once the mode is
// copied, so the handler never reads a mode half written.
std::atomic<int> g_terminalFd{-1};
struct termios g_terminalMode;

extern "C" void RemoveOnSignal(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kNamed) ::unlink(slot.path);
    // Only while the program is the terminal's foreground: a stopped or
    // background job would write its mode over the shell's (SIGTTOU, which
    // would stop it, is held off here).
    if (const int fd = g_terminalFd.load(std::memory_order_acquire); fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp())
        ::tcsetattr(fd, TCSANOW, &g_terminalMode);
    // The signal's own action ends the process (SIGQUIT's with its core
    // dump): it is pending (blocked while this handler runs) and taken when
    // the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

// The signals that end a program while it may have a file unfinished.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t InterruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) sigaddset(&set, signal);
    return set;
}

}  // namespace

InterruptsHeld::InterruptsHeld() noexcept {
    const sigset_t set = InterruptSet();
    sigemptyset(&previous_);
    held_ = pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
}

InterruptsHeld::~InterruptsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void UnfinishedFile::Name(const String& path) noexcept {
    Finished();
    std::string native;
    try {
        native = PathToNative(path);
    } catch (...) {
        return;
    }
    if (native.empty() || native.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            continue;
        std::memcpy(g_slots[i].path, native.c_str(), native.size() + 1);
        g_slots[i].state.store(kNamed, std::memory_order_release);
        slot_ = i;
        return;
    }
}

void UnfinishedFile::Finished() noexcept {
    if (slot_ < 0) return;
    g_slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

void RestoreTerminalModeOnInterrupt(int fd, const struct termios* mode) noexcept {
    g_terminalFd.store(-1, std::memory_order_release);
    if (mode == nullptr || fd < 0) return;
    g_terminalMode = *mode;
    g_terminalFd.store(fd, std::memory_order_release);
}

void RemoveUnfinishedFilesOnInterrupt() noexcept {
    for (const int signal : kInterrupts) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveOnSignal;
        // Every one of them is held off while one runs; so is SIGTTOU, so
        // that a program sent to the background between the handler's look
        // at the terminal and its write ends instead of stopping.
        action.sa_mask = InterruptSet();
        sigaddset(&action.sa_mask, SIGTTOU);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace plat
