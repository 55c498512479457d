// Linux: madvise(MADV_HUGEPAGE) on the whole pages of the block; released
// pages by madvise(MADV_DONTNEED).
#include "platform/LargeBlocks.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace plat {

namespace {

uintptr_t PageSize() noexcept {
    static const uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<uintptr_t>(size) : uintptr_t{4096};
    }();
    return page;
}

// Advises the kernel of the pages wholly inside [block, block + bytes): a
// neighbour's bytes on a shared page stay as they are. The advice may be
// refused (large pages switched off): nothing changes then.
void AdviseWholePages(const void* block, size_t bytes, int advice) noexcept {
    const uintptr_t page = PageSize();
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, advice));
}

}  // namespace

void AdviseLargeBlock(void* block, size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    if (block == nullptr || bytes < kLargeBlockBytes) return;
    AdviseWholePages(block, bytes, MADV_HUGEPAGE);
#else
    static_cast<void>(block);
    static_cast<void>(bytes);
#endif
}

void ReleasePages(const void* block, size_t bytes) noexcept {
#if defined(MADV_DONTNEED)
    if (block == nullptr) return;
    AdviseWholePages(block, bytes, MADV_DONTNEED);
#else
    static_cast<void>(block);
    static_cast<void>(bytes);
#endif
}

}  // namespace plat
