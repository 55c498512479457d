#include "foundation/Utilities.h"

#include <cstdlib>
#include <cstring>

// ---- Construction ----

qelUtilities::qelUtilities() noexcept {
    // Every module holds an instance built during static construction; the
    // first one makes sure the standard library's allocations follow the
    // retry rule as well.
    qelMemory::InstallNewHandler();
}

qelUtilities::~qelUtilities() = default;

// ---- Memory ----

void* qelUtilities::Alloc(size_t size) {
    for (;;) {
        if (void* block = qelMemory::TryAlloc(size)) return block;
        qelMemory::RetryOrThrow();
    }
}

void* qelUtilities::AllocZeroed(size_t size) {
    for (;;) {
        if (void* block = qelMemory::TryAllocZeroed(size)) return block;
        qelMemory::RetryOrThrow();
    }
}

void* qelUtilities::Realloc(void* block, size_t size) {
    for (;;) {
        // A failed realloc leaves the old block untouched, so retrying with
        // it is safe.
        if (void* resized = qelMemory::TryRealloc(block, size)) return resized;
        qelMemory::RetryOrThrow();
    }
}

void* qelUtilities::MoveBlock(void* destination, const void* source, size_t count) {
    auto* dst = static_cast<unsigned char*>(destination);
    auto* src = static_cast<unsigned char*>(const_cast<void*>(source));
    if (dst == src || count == 0) return destination;

    // The bytes the move overwrites, and where they go afterwards.
    unsigned char* displaced;
    unsigned char* refill;
    size_t saved;
    if (dst > src) {
        size_t d = static_cast<size_t>(dst - src);
        saved = d < count ? d : count;
        displaced = src + count > dst ? src + count : dst;
        refill = src;
    } else {
        size_t d = static_cast<size_t>(src - dst);
        saved = d < count ? d : count;
        displaced = dst;
        refill = dst + count > src ? dst + count : src;
    }

    // Small moves (the usual element sizes) need no heap block.
    unsigned char local[256];
    unsigned char* temp = saved <= sizeof(local) ? local : static_cast<unsigned char*>(Alloc(saved));
    std::memcpy(temp, displaced, saved);
    std::memmove(dst, src, count);
    std::memcpy(refill, temp, saved);
    if (temp != local) std::free(temp);
    return destination;
}

char16_t* qelStringDuplicate(const plat::String& text) {
    size_t length = static_cast<size_t>(text.GetLength());
    auto* copy = static_cast<char16_t*>(qelUtilities::Alloc((length + 1) * sizeof(char16_t)));
    if (length != 0) std::memcpy(copy, text.c_str(), length * sizeof(char16_t));
    copy[length] = 0;
    return copy;
}

// ---- Settings ----

qelPackSettings::~qelPackSettings() = default;

void qelPackSettings::Set(int32_t kind, int32_t newOption) noexcept {
    headerKind = kind;
    if (kind == 1)
        option = 0;
    else
        option = (newOption == 0 || newOption == 1) ? newOption : 1;
}

qelPackSettings& qelPackSettings::Instance() noexcept {
    static qelPackSettings settings;
    return settings;
}
