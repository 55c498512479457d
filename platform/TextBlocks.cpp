// Short texts' blocks: the slow paths of TextBlocks (platform/TextBlocks.h),
// the common lists, the threads' farewell and the library's unload.
#include "platform/TextBlocks.h"

#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace plat {
namespace {

// A slab: this header, then blocks of one size to its end.
struct Slab {
    Slab* next;
};
constexpr size_t kSlabHeader = 64;

constexpr size_t BlocksPerSlab(int size) {
    return (TextBlocks::kSlabBytes - kSlabHeader) / TextBlocks::BlockBytes(size);
}

// Everything below is under g_lock (std::mutex is constant-initialised
// and has no destructor to run, so the lock works to the image's end).
std::mutex g_lock;
Slab* g_slabs = nullptr;
size_t g_slabCount = 0;
size_t g_blocks = 0;  // the blocks the slabs make
struct Common {
    void* batches = nullptr;  // TextBlocks::Free*, each a batch's first block
    size_t blocks = 0;
};
Common g_common[TextBlocks::kSizes];
pthread_key_t g_key;
bool g_keyMade = false;
bool g_giveBack = false;

// A slab from the C allocator under the rule operator new follows: while
// none can be had, the installed new-handler runs and the request is made
// again; without a handler, std::bad_alloc.
void* AllocateSlab() {
    for (;;) {
        if (void* slab = std::malloc(TextBlocks::kSlabBytes)) return slab;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

constinit thread_local TextBlocks::Thread TextBlocks::tThread = TextBlocks::kNewThread;

void TextBlocks::Register(Thread& t) noexcept {
    t.registered = true;
    for (uint32_t& held : t.held) held = 0;
    const std::lock_guard<std::mutex> lock(g_lock);
    if (!g_keyMade) g_keyMade = pthread_key_create(&g_key, Farewell) == 0;
    // (Where no key can be had, the thread's blocks stay with it when it
    // ends, as they would with no farewell at all.)
    if (g_keyMade) pthread_setspecific(g_key, &t);
}

void* TextBlocks::TakeSlow(int size) {
    Thread& t = tThread;
    if (!t.registered) Register(t);
    const size_t bytes = BlockBytes(size);
    {
        const std::lock_guard<std::mutex> lock(g_lock);
        Common& common = g_common[size];
        if (common.batches != nullptr) {
            Free* const batch = static_cast<Free*>(common.batches);
            common.batches = batch->nextBatch;
            common.blocks -= batch->count;
            t.lists[size] = batch->next;
            t.held[size] = static_cast<uint32_t>(batch->count - 1);
            return batch;
        }
    }
    // A new slab, asked for outside the lock (its new-handler may wait on
    // the user).
    Slab* const slab = static_cast<Slab*>(AllocateSlab());
    {
        const std::lock_guard<std::mutex> lock(g_lock);
        slab->next = g_slabs;
        g_slabs = slab;
        ++g_slabCount;
        g_blocks += BlocksPerSlab(size);
    }
    char* const first = reinterpret_cast<char*>(slab) + kSlabHeader;
    t.rest[size] = first + bytes;
    t.end[size] = first + BlocksPerSlab(size) * bytes;
    return first;
}

void TextBlocks::GiveSlow(int size) noexcept {
    Thread& t = tThread;
    if (!t.registered) {
        // The thread's first block given back: the one on its list.
        Register(t);
        t.held[size] = 1;
        return;
    }
    // The top kBatch blocks of the list to the common list.
    Free* const first = t.lists[size];
    Free* last = first;
    for (uint32_t i = 1; i < kBatch; ++i) last = last->next;
    t.lists[size] = last->next;
    t.held[size] -= kBatch;
    last->next = nullptr;
    first->count = kBatch;
    const std::lock_guard<std::mutex> lock(g_lock);
    Common& common = g_common[size];
    first->nextBatch = static_cast<Free*>(common.batches);
    common.batches = first;
    common.blocks += kBatch;
}

// The thread ends: its lists and the uncut rest of its slabs, cut into
// blocks, go to the common lists in batches of at most kBatch.
void TextBlocks::Farewell(void*) noexcept {
    Thread& t = tThread;
    for (int size = 0; size < kSizes; ++size) {
        const size_t bytes = BlockBytes(size);
        for (char* rest = t.rest[size]; rest != t.end[size]; rest += bytes) {
            Free* const block = reinterpret_cast<Free*>(rest);
            block->next = t.lists[size];
            t.lists[size] = block;
        }
        Free* batches = nullptr;
        size_t blocks = 0;
        for (Free* block = t.lists[size]; block != nullptr;) {
            Free* const first = block;
            size_t count = 1;
            while (count < kBatch && block->next != nullptr) {
                block = block->next;
                ++count;
            }
            Free* const next = block->next;
            block->next = nullptr;
            first->count = count;
            first->nextBatch = batches;
            batches = first;
            blocks += count;
            block = next;
        }
        if (batches == nullptr) continue;
        Free* tail = batches;
        while (tail->nextBatch != nullptr) tail = tail->nextBatch;
        const std::lock_guard<std::mutex> lock(g_lock);
        Common& common = g_common[size];
        tail->nextBatch = static_cast<Free*>(common.batches);
        common.batches = batches;
        common.blocks += blocks;
    }
    // Blocks taken or given after this (by another key's destructor) start
    // the thread anew, registered again.
    t = kNewThread;
}

void TextBlocks::GiveBackAtUnload() noexcept {
    const std::lock_guard<std::mutex> lock(g_lock);
    g_giveBack = true;
}

TextBlocks::Census TextBlocks::Count() {
    Census census;
    const Thread& t = tThread;
    for (int size = 0; size < kSizes; ++size) {
        if (t.registered) census.here += t.held[size];
        census.here += static_cast<size_t>(t.end[size] - t.rest[size]) / BlockBytes(size);
    }
    const std::lock_guard<std::mutex> lock(g_lock);
    census.slabs = g_slabCount;
    census.blocks = g_blocks;
    for (const Common& common : g_common) census.common += common.blocks;
    return census;
}

// The library is unloaded (this runs after every other destructor of its
// image, see the keeper below): where every block is back, on the common
// lists or the unloading thread's, the slabs are freed; else a text still
// held somewhere (by another thread, or a module with its own copy of this
// layer) may lie in them, and they stay.
void TextBlocks::Unload() noexcept {
    const std::lock_guard<std::mutex> lock(g_lock);
    if (!g_giveBack) return;
    if (g_keyMade) pthread_key_delete(g_key);
    g_keyMade = false;
    // With no slab cut, the thread data are left untouched: reading them
    // here would make this thread a block of them while the library goes.
    if (g_slabs == nullptr) return;
    Thread& t = tThread;
    size_t back = 0;
    for (int size = 0; size < kSizes; ++size) {
        back += g_common[size].blocks;
        if (t.registered) back += t.held[size];
        back += static_cast<size_t>(t.end[size] - t.rest[size]) / BlockBytes(size);
    }
    if (back != g_blocks) return;
    while (g_slabs != nullptr) {
        Slab* const next = g_slabs->next;
        std::free(g_slabs);
        g_slabs = next;
    }
    g_slabCount = 0;
    g_blocks = 0;
    for (Common& common : g_common) common = Common{};
    t = kNewThread;
}

// Constructed before the image's other static objects (the highest
// priority), so destroyed after all of them: every text they held is back
// when it runs.
struct TextBlocksKeeper {
    constexpr TextBlocksKeeper() = default;
    ~TextBlocksKeeper() { TextBlocks::Unload(); }
};
namespace {
[[gnu::init_priority(101)]] TextBlocksKeeper g_keeper;
}

}  // namespace plat
