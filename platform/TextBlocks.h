// Blocks for the characters of short texts (plat::String), cut from 16 KB
// slabs and kept on lists per thread, in three sizes (32, 48 and 64 bytes:
// texts of up to 7, 15 and 23 units). A text kept in a sequence or a
// dictionary never meets the C allocator's small caches; here taking and
// giving back a block are a few instructions on the calling thread.
//
// Contract:
//   - Take and Give may be called on any thread; a block taken on one
//     thread may be given back on another (it joins that thread's list);
//   - a thread's list holds at most kMostHeld blocks of a size: beyond, the
//     top kBatch go to a list common to all threads (under a lock), which a
//     thread takes from before it cuts a new slab;
//   - when a thread ends, its lists and the uncut rest of its slabs go to
//     the common lists (a thread-specific key's destructor, which keeps the
//     library unloadable, unlike a C++ thread_local with a destructor);
//   - the slabs thus grow only with the short texts held at once, not with
//     the threads that came and went. They are the process's until it ends,
//     except in a library loaded with dlopen (GiveBackAtUnload): when it is
//     unloaded and every block of every slab is back on the common lists or
//     the unloading thread's, the slabs are freed;
//   - the thread data use the general-dynamic model (the library is loaded
//     by dlopen, and the initial-exec model would take the loader's small
//     reserve for such libraries);
//   - under AddressSanitizer the texts take their blocks from malloc
//     (kServesTexts false), so that a text leaked or used after its release
//     is reported; the blocks here stay testable on their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

class TextBlocks {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kServesTexts = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kServesTexts = false;
#else
    static constexpr bool kServesTexts = true;
#endif
#else
    static constexpr bool kServesTexts = true;
#endif

    static constexpr int kSizes = 3;
    // The most units (besides the terminating zero) a block holds.
    static constexpr uint32_t kLongest = 23;
    static constexpr size_t kSlabBytes = 16 * 1024;
    static constexpr uint32_t kBatch = 256;
    static constexpr uint32_t kMostHeld = 2 * kBatch;

    // The size of blocks for a text of `capacity` units (at most kLongest)
    // after a 16-byte header, and the bytes of a block of that size.
    static constexpr int SizeFor(uint32_t capacity) noexcept { return static_cast<int>(capacity >> 3); }
    static constexpr size_t BlockBytes(int size) noexcept { return 32 + 16 * static_cast<size_t>(size); }

    // A block of `size` (16-byte aligned); throws std::bad_alloc as
    // operator new does where no slab can be had.
    static void* Take(int size) {
        Thread& t = tThread;
        if (Free* const block = t.lists[size]) [[likely]] {
            t.lists[size] = block->next;
            --t.held[size];
            return block;
        }
        // Texts kept (in a sequence, a dictionary) take each a new block
        // from the thread's slab.
        if (char* const rest = t.rest[size]; rest != t.end[size]) {
            t.rest[size] = rest + BlockBytes(size);
            return rest;
        }
        return TakeSlow(size);
    }
    // Gives back a block that Take answered for `size` (on any thread).
    static void Give(void* block, int size) noexcept {
        Thread& t = tThread;
        Free* const free = static_cast<Free*>(block);
        free->next = t.lists[size];
        t.lists[size] = free;
        if (++t.held[size] > kMostHeld) [[unlikely]]
            GiveSlow(size);
    }

    // Called by a library loaded with dlopen when it is loaded: its slabs
    // are freed when it is unloaded, where all their blocks are back.
    static void GiveBackAtUnload() noexcept;

    // What the slabs hold, for tests: the slabs cut, the blocks they make,
    // the blocks on the common lists, and those on the calling thread's.
    struct Census {
        size_t slabs = 0;
        size_t blocks = 0;
        size_t common = 0;
        size_t here = 0;
    };
    static Census Count();

private:
    struct Free {
        Free* next;       // the next block of the list or batch
        Free* nextBatch;  // on the common lists, a batch's first block: the next batch
        size_t count;     // likewise: the blocks of its batch
    };
    static_assert(sizeof(Free) <= 32);
    // A thread's blocks; constant-initialised, no destructor (the thread's
    // end is seen through the key's destructor).
    struct Thread {
        Free* lists[kSizes];
        // The blocks on each list; before the thread is registered, above
        // kMostHeld, so that its first Give takes the slow path.
        uint32_t held[kSizes];
        bool registered;
        // The uncut rest of the thread's slab of each size.
        char* rest[kSizes];
        char* end[kSizes];
    };
    static constexpr uint32_t kUnregistered = 0x40000000u;
    static constexpr Thread kNewThread{{}, {kUnregistered, kUnregistered, kUnregistered}, false, {}, {}};

    [[gnu::tls_model("global-dynamic")]] static constinit thread_local Thread tThread;

    [[gnu::noinline]] static void* TakeSlow(int size);
    [[gnu::noinline]] static void GiveSlow(int size) noexcept;
    static void Register(Thread& t) noexcept;
    static void Farewell(void*) noexcept;
    friend struct TextBlocksKeeper;
    static void Unload() noexcept;
};

}  // namespace plat
