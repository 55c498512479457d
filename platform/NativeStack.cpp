#include "platform/NativeStack.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace plat {

namespace {

// The main thread's stack without asking the thread library, which would
// read and parse /proc/self/maps (bringing the stdio and scanf code and a
// file buffer into every run). The kernel puts the program's file name last
// on the stack, just below its top, and lets the stack grow down to the
// stack size limit. False when that does not say (no name, no finite limit).
bool MainThreadStack(StackRange& range) noexcept {
    const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (name == nullptr) return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return false;
    const auto page = static_cast<uintptr_t>(pageSize);
    // The name's end and the null pointer after it, rounded up to the page.
    const uintptr_t end = reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1 + sizeof(void*);
    const uintptr_t top = (end + page - 1) & ~(page - 1);
    if (limit.rlim_cur >= top) return false;
    range.low = top - static_cast<uintptr_t>(limit.rlim_cur);
    range.high = top;
    return true;
}

}  // namespace

StackRange CurrentStackRange() noexcept {
    StackRange range;
    if (gettid() == getpid() && MainThreadStack(range)) return range;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return range;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && address != nullptr && size != 0) {
        range.low = reinterpret_cast<uintptr_t>(address);
        range.high = range.low + size;
    }
    pthread_attr_destroy(&attr);
    return range;
}

}  // namespace plat
