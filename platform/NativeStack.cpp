#include "platform/NativeStack.h"

#include <pthread.h>

namespace plat {

StackRange CurrentStackRange() noexcept {
    StackRange range;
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
