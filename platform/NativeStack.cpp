#include "platform/NativeStack.h"

#include <elf.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <type_traits>

namespace plat {

namespace {

// The main thread's stack without asking the thread library, which would
// read and parse /proc/self/maps (bringing stdio, scanf and a file buffer
// into every run). The kernel puts the program's file name (AT_EXECFN of
// the auxiliary vector, read here from /proc/self/auxv with plain reads)
// last on the stack, just below its top, and lets the stack grow down to
// the stack size limit. False when that does not say (no name, infinite
// limit) or when the calling thread is not the main thread (its frame lies
// outside that range).
bool MainThreadStack(StackRange& range) noexcept {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    using AuxEntry = std::conditional_t<sizeof(void*) == 8, Elf64_auxv_t, Elf32_auxv_t>;
    AuxEntry entries[64];
    const int fd = open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t used = 0;
    ssize_t got;
    while (used < sizeof entries &&
           (got = read(fd, reinterpret_cast<char*>(entries) + used, sizeof entries - used)) > 0)
        used += static_cast<size_t>(got);
    close(fd);
    const char* name = nullptr;
    for (size_t i = 0; i < used / sizeof entries[0] && entries[i].a_type != AT_NULL; ++i) {
        if (entries[i].a_type == AT_EXECFN) name = reinterpret_cast<const char*>(entries[i].a_un.a_val);
    }
    const int pageSize = getpagesize();
    if (name == nullptr || pageSize <= 0) return false;
    const auto page = static_cast<uintptr_t>(pageSize);
    // The name's end and the null pointer after it, rounded up to the page.
    const uintptr_t end = reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1 + sizeof(void*);
    const uintptr_t high = (end + page - 1) & ~(page - 1);
    if (limit.rlim_cur >= high) return false;
    const uintptr_t low = high - static_cast<uintptr_t>(limit.rlim_cur);
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here < low || here >= high) return false;
    range.low = low;
    range.high = high;
    return true;
}

}  // namespace

uintptr_t StackReserve(uintptr_t size, uintptr_t least) noexcept {
    const uintptr_t quarter = size / 4 > least ? size / 4 : least;
    return quarter < size / 2 ? quarter : size / 2;
}

uintptr_t StackRoomAboveReserve(uintptr_t least) noexcept {
    const StackRange range = CurrentStackRange();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (range.high == 0 || here < range.low || here >= range.high) return UINTPTR_MAX;
    const uintptr_t reserve = StackReserve(range.high - range.low, least);
    const uintptr_t used = range.high - here;
    const uintptr_t size = range.high - range.low;
    return size - used > reserve ? size - used - reserve : 0;
}

StackRange CurrentStackRange() noexcept {
    StackRange range;
    if (MainThreadStack(range)) return range;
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
