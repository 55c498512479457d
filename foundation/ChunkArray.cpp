/*
 * Stores fixed-size elements as raw bytes in a chain of heap blocks, and wraps that chain in an
 * array with a cursor, set operations and hook calls. qelChunkChain keeps a directory of blocks
 * (data, capacity, index of its first element), the element count, the index last_ of the block
 * holding the last element, uniform_ for the capacity shared by blocks after the first, a change
 * counter and the cursor. Elements fill the blocks in order, so element i lies in the block
 * SearchBlock finds for i, and blocks after last_ are spare room that AppendSlot takes again.
 * Sorting and the cursor operations of qelChunkArray first Compact the chain into one block,
 * because the chain's run operations address every element from FirstData by index. qelChunkArray
 * starts with 4-byte elements and blocks of 10, and sends comparison, keys, copying and
 * destruction through Compare, KeyOf, CopySource and DestroyElement.
 */
#include "foundation/ChunkArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/Memory.h"
#include "foundation/PtrList.h"
#include "foundation/Utilities.h"

// ---------------------------------------------------------------------------
// qelChunkChain

qelChunkChain::qelChunkChain(uint32_t elementSize_, uint32_t blockCapacity_) noexcept
    : elementSize(elementSize_), blockCapacity(blockCapacity_), dir_(inline_) {}

// Frees the element blocks; the directory is heap storage only once PushBlock has outgrown the
// inline array.
qelChunkChain::~qelChunkChain() {
    FreeBlocks();
    if (dir_ != inline_) delete[] dir_;
}

// Sizes are computed in 64 bits: a request above 2^48 bytes, or one whose extra tail bytes wrap,
// ends with qelErrMemoryRefused before anything is allocated. extraBytes lets Gather leave room
// behind the elements.
uint8_t* qelChunkChain::AllocBlock(uint32_t capacity, size_t extraBytes) const {
    uint64_t bytes = static_cast<uint64_t>(capacity) * elementSize;
    if (bytes > (static_cast<uint64_t>(1) << 48) || bytes + extraBytes < bytes)
        qelFatalError::Raise(qelErrMemoryRefused);
    return static_cast<uint8_t*>(qelUtilities::Alloc(static_cast<size_t>(bytes + extraBytes)));
}

// Binary search that keeps dir_[lo].start <= pos, with hi being either blockCount_ or a block
// starting above pos. Example: starts 0, 10, 20 and pos 15: mid 1 (10 <= 15) gives lo 1, mid 2 (20
// > 15) gives hi 2, so the result is 1. With no blocks it returns 0.
uint32_t qelChunkChain::SearchBlock(uint32_t pos) const noexcept {
    // Last block whose start is at or below pos.
    uint32_t lo = 0, hi = blockCount_;
    while (hi - lo > 1) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (dir_[mid].start <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Takes ownership of data: when the chain's element indices would pass 32 bits, the block is freed
// before the fatal error. A new block starts where the previous block's capacity ends, whether or
// not that block is full.
void qelChunkChain::PushBlock(uint8_t* data, uint32_t capacity) {
    ++changes;
    uint64_t start = 0;
    if (blockCount_ != 0) {
        const Block& prev = dir_[blockCount_ - 1];
        start = static_cast<uint64_t>(prev.start) + prev.capacity;
    }
    if (start + capacity > 0xFFFFFFFFu) {
        std::free(data);
        qelFatalError::Raise(qelErrMemoryRefused);
    }
    // The directory doubles and is copied as plain bytes; the inline array is never deleted.
    if (blockCount_ == dirCapacity_) {
        uint32_t newCapacity = dirCapacity_ * 2;
        Block* grown = new Block[newCapacity];
        std::memcpy(grown, dir_, sizeof(Block) * blockCount_);
        if (dir_ != inline_) delete[] dir_;
        dir_ = grown;
        dirCapacity_ = newCapacity;
    }
    // uniform_ ignores block 0: the second block sets it, and any later block with another
    // capacity clears it to 0.
    if (blockCount_ == 1)
        uniform_ = capacity;
    else if (blockCount_ > 1 && uniform_ != capacity)
        uniform_ = 0;
    dir_[blockCount_++] = Block{data, capacity, static_cast<uint32_t>(start)};
    SyncLast();
}

// Rebuilds the starts as running sums of the capacities, takes uniform_ from block 1 on, then
// syncs last_. TakeBlocks needs this because it sets last_ after PushBlock has already synced.
void qelChunkChain::Recompute() noexcept {
    uint32_t start = 0;
    uniform_ = blockCount_ > 1 ? dir_[1].capacity : 0;
    for (uint32_t i = 0; i < blockCount_; ++i) {
        dir_[i].start = start;
        start += dir_[i].capacity;
        if (i > 1 && dir_[i].capacity != uniform_) uniform_ = 0;
    }
    SyncLast();
}

// Picks the last block whose start lies below count_; an empty chain gets block 0.
void qelChunkChain::LastFromCount() noexcept {
    last_ = 0;
    if (count_ != 0 && blockCount_ != 0) {
        uint32_t b = blockCount_ - 1;
        while (b > 0 && dir_[b].start >= count_) --b;
        last_ = b;
    }
    SyncLast();
}

// The test is <=: when count_ equals the start of last_'s block, that block holds nothing, so
// last_ goes back to the full block before it. Example: capacities 10 and 10 with count_ 10 leave
// last_ at 0; the next AppendSlot steps forward again.
void qelChunkChain::StepLastBack() noexcept {
    while (last_ > 0 && count_ <= dir_[last_].start) --last_;
    SyncLast();
}

void qelChunkChain::AddBlock(uint32_t capacity) {
    uint8_t* data = AllocBlock(capacity, 0);
    PushBlock(data, capacity);
}

// Walks from last_ to the first block with room. Example: one full block of 10 and count_ 10: 10 -
// 0 >= 10 and there is no next block, so a block of 10 is added, b becomes 1, the slot is its
// first element, and count_ becomes 11.
uint8_t* qelChunkChain::AppendSlot() {
    ++changes;
    if (count_ >= kMaxCount) qelFatalError::Raise(qelErrMemoryRefused);
    // A blockCapacity of 0 falls back to 10 here.
    if (blockCount_ == 0) AddBlock(blockCapacity ? blockCapacity : 10);
    // last_ moves only once the block is there (a refused block leaves the
    // chain as it was).
    uint32_t b = last_;
    while (count_ - dir_[b].start >= dir_[b].capacity) {
        if (b + 1 < blockCount_)
            ++b;  // a spare block is taken again
        else {
            AddBlock(blockCapacity ? blockCapacity : 10);
            b = blockCount_ - 1;
        }
    }
    last_ = b;
    SyncLast();
    const Block& blk = dir_[last_];
    uint8_t* slot = blk.data + static_cast<size_t>(count_ - blk.start) * elementSize;
    ++count_;
    return slot;
}

// Precondition: count_ > 0. The bytes of the dropped element stay in its block.
uint8_t* qelChunkChain::DropLast() noexcept {
    ++changes;
    uint8_t* slot = Slot(count_ - 1);
    --count_;
    StepLastBack();
    return slot;
}

// There is no bound check: n must not exceed count_, because StepLastBack only moves last_
// backwards. SetCount checks this.
void qelChunkChain::Truncate(uint32_t n) noexcept {
    ++changes;
    count_ = n;
    StepLastBack();
}

// Keeps the directory and its capacity; only the element blocks are freed.
void qelChunkChain::FreeBlocks() noexcept {
    ++changes;
    for (uint32_t i = 0; i < blockCount_; ++i) std::free(dir_[i].data);
    blockCount_ = 0;
    count_ = 0;
    last_ = 0;
    uniform_ = 0;
    cursor = -1;
    SyncLast();
}

// dest needs count_ * elementSize bytes. Blocks before last_ are full, and the min limits last_'s
// block to its used part.
void qelChunkChain::CopyOut(uint8_t* dest) const noexcept {
    if (blockCount_ == 0) return;
    for (uint32_t b = 0; b <= last_; ++b) {
        const Block& blk = dir_[b];
        uint32_t used = std::min(blk.capacity, count_ - blk.start);
        size_t bytes = static_cast<size_t>(used) * elementSize;
        if (bytes) std::memcpy(dest, blk.data, bytes);
        dest += bytes;
    }
}

// Leaves one block of exactly count_ elements (plus extraBytes behind them), so the next append
// needs a new block. force repacks even a single block.
void qelChunkChain::Gather(size_t extraBytes, bool force) {
    if (blockCount_ == 0) return;
    if (blockCount_ == 1 && !force) return;  // nothing moves
    ++changes;
    uint8_t* data = AllocBlock(count_, extraBytes);
    CopyOut(data);
    for (uint32_t i = 0; i < blockCount_; ++i) std::free(dir_[i].data);
    dir_[0] = Block{data, count_, 0};
    blockCount_ = 1;
    last_ = 0;
    uniform_ = 0;
    SyncLast();
}

// Ensures one block of at least capacity elements, and at least count_ and 1.
void qelChunkChain::GrowFlat(uint32_t capacity) {
    ++changes;
    if (capacity < count_) capacity = count_;
    if (capacity == 0) capacity = 1;
    // Storage of this size or more that moves leaves its old pages resident
    // in the heap unless they are given back (a stack that doubles would
    // otherwise keep the room of all its earlier blocks).
    constexpr uint64_t kReturnPagesBytes = 16384;
    const uint64_t oldBytes = static_cast<uint64_t>(count_) * elementSize;
    // A single block grows with Realloc. If it is big enough already, nothing moves and no pages
    // are returned.
    if (blockCount_ == 1) {
        if (dir_[0].capacity >= capacity) return;
        const uint64_t bytes = static_cast<uint64_t>(capacity) * elementSize;
        if (bytes > (static_cast<uint64_t>(1) << 48)) qelFatalError::Raise(qelErrMemoryRefused);
        // Elements are plain bytes: the block may move as a whole.
        dir_[0].data = static_cast<uint8_t*>(qelUtilities::Realloc(dir_[0].data, static_cast<size_t>(bytes)));
        dir_[0].capacity = capacity;
        last_ = 0;
        uniform_ = 0;
        SyncLast();
        if (oldBytes >= kReturnPagesBytes) qelMemory::ReturnFreePages();
        return;
    }
    uint8_t* data = AllocBlock(capacity, 0);
    CopyOut(data);
    for (uint32_t i = 0; i < blockCount_; ++i) std::free(dir_[i].data);
    dir_[0] = Block{data, capacity, 0};
    blockCount_ = 1;
    last_ = 0;
    uniform_ = 0;
    SyncLast();
    if (oldBytes >= kReturnPagesBytes) qelMemory::ReturnFreePages();
}

// Sets the capacity to exactly count_. Apart from counting a change, it does nothing unless there
// is exactly one block.
void qelChunkChain::ShrinkSingle(size_t extraBytes) {
    ++changes;
    if (blockCount_ != 1) return;
    size_t bytes = static_cast<size_t>(count_) * elementSize + extraBytes;
    dir_[0].data = static_cast<uint8_t*>(qelUtilities::Realloc(dir_[0].data, bytes));
    dir_[0].capacity = count_;
    SyncLast();
}

// Precondition: this chain's last used block must be full, since other's first block starts right
// behind its capacity; AppendArray ensures this with CompactExact or FreeBlocks. other's blocks
// change owner without copying, its spare blocks become spare blocks here, and other ends empty
// with no blocks.
void qelChunkChain::TakeBlocks(qelChunkChain& other) noexcept {
    ++changes;
    if (other.blockCount_ == 0) return;
    // Spare blocks of this chain would sit between full blocks: release them.
    if (blockCount_ != 0) {
        for (uint32_t i = last_ + 1; i < blockCount_; ++i) std::free(dir_[i].data);
        blockCount_ = last_ + 1;
    }
    uint32_t base = blockCount_;
    for (uint32_t i = 0; i < other.blockCount_; ++i) {
        // The directory grows with operator new; a failure there ends the
        // operation before anything of other is dropped.
        PushBlock(other.dir_[i].data, other.dir_[i].capacity);
    }
    // last_ is set after the pushes, so the SyncLast inside Recompute sees the final value.
    count_ += other.count_;
    last_ = base + other.last_;
    Recompute();
    // other's blocks now belong to this chain, so only its bookkeeping is cleared and nothing is
    // freed.
    other.blockCount_ = 0;
    other.count_ = 0;
    other.last_ = 0;
    other.uniform_ = 0;
    other.cursor = -1;
    other.SyncLast();
}

// Same precondition as TakeBlocks. data becomes owned by the chain, `used` of its capacity count
// as elements, and it becomes the last used block.
void qelChunkChain::LinkBlock(uint8_t* data, uint32_t capacity, uint32_t used) {
    if (blockCount_ != 0) {
        for (uint32_t i = last_ + 1; i < blockCount_; ++i) std::free(dir_[i].data);
        blockCount_ = last_ + 1;
    }
    PushBlock(data, capacity);
    count_ += used;
    last_ = blockCount_ - 1;
    SyncLast();
}

// Splits off the last n elements as a heap block of exactly n elements, which the caller owns and
// frees with free(); the first count_ - n elements stay in a new block. Returns nullptr unless
// there is one block, no cursor, 1 <= n <= count_, and the kept part is at most n / 2. Example:
// count_ 30, n 24, blockCapacity 10: before is 6 <= 12, a block of 12 keeps elements 0..5, and the
// old block is moved down and shrunk to 24 elements.
uint8_t* qelChunkChain::HandOverLast(uint32_t n) {
    if (blockCount_ != 1 || cursor != -1 || n == 0 || n > count_) return nullptr;
    const uint32_t before = count_ - n;
    if (before > n / 2) return nullptr;
    const size_t es = elementSize;
    // The chain keeps room for twice what stays (at least its usual block).
    uint32_t keepCapacity = before * 2;
    if (keepCapacity < blockCapacity) keepCapacity = blockCapacity;
    if (keepCapacity == 0) keepCapacity = 1;
    uint8_t* keep = AllocBlock(keepCapacity, 0);
    uint8_t* old = dir_[0].data;
    // The kept elements are copied out before memmove overwrites them.
    std::memcpy(keep, old, before * es);
    std::memmove(old, old + before * es, n * es);
    // Shrinking gives the room behind the elements back (it stays in place).
    uint8_t* given = static_cast<uint8_t*>(qelUtilities::Realloc(old, n * es));
    ++changes;
    dir_[0] = Block{keep, keepCapacity, 0};
    count_ = before;
    last_ = 0;
    uniform_ = 0;
    SyncLast();
    return given;
}

// order[i] is the old index of the element that ends up at i, and every index must be below
// count_. The elements are read from FirstData as one run, so callers pack the chain first; a
// temporary copy of all count_ elements is made.
void qelChunkChain::Permute(const uint32_t* order) {
    ++changes;
    const size_t es = elementSize;
    uint8_t* base = FirstData();
    std::vector<uint8_t> sorted(static_cast<size_t>(count_) * es);
    for (uint32_t i = 0; i < count_; ++i) std::memcpy(&sorted[i * es], base + order[i] * es, es);
    std::memcpy(base, sorted.data(), sorted.size());
}

// -1 clears the cursor even on an empty chain. Other positions are compared as unsigned, so any
// other negative value gives beyondCode.
int32_t qelChunkChain::SetCursor(int32_t position, int32_t emptyCode,
                                 int32_t beyondCode) noexcept {
    if (position == -1) {
        cursor = -1;
        return 0;
    }
    if (count_ == 0) return emptyCode;
    if (static_cast<uint32_t>(position) >= count_) return beyondCode;
    cursor = position;
    return 0;
}

// An empty chain gives emptyCode even for n 0; n above count_ (or negative, read as unsigned)
// gives beyondCode. After truncation the cursor is cleared at 0 or pulled back to the new last
// element.
int32_t qelChunkChain::SetCount(int32_t n, int32_t emptyCode, int32_t beyondCode) noexcept {
    if (count_ == 0) return emptyCode;
    if (static_cast<uint32_t>(n) > count_) return beyondCode;
    Truncate(static_cast<uint32_t>(n));
    if (n == 0)
        cursor = -1;
    else if (cursor >= n)
        cursor = n - 1;
    return 0;
}

// Precondition: count_ > 0. The element's bytes come back without DestroyElement. With more than
// one used block, the SetCount path clears or clamps the cursor.
uint8_t* qelChunkChain::RemoveLast() noexcept {
    // The removed bytes stay readable until the next append.
    if (UsedBlockCount() == 1) {
        uint8_t* slot = DropLast();
        if (cursor != -1) {
            // Unsigned minimum: an emptied chain keeps its cursor value,
            // which reads as -1 through ValidCursor.
            const uint32_t lastIndex = count_ - 1;
            cursor = static_cast<int32_t>(std::min(static_cast<uint32_t>(cursor), lastIndex));
        }
        return slot;
    }
    uint8_t* slot = Slot(count_ - 1);
    SetCount(static_cast<int32_t>(count_ - 1), 0, 0);
    return slot;
}

// With advance, the cursor moves to the next element and wraps. Example: count 3 and cursor 2 give
// next 3 >= 3, which wraps to 0; with no cursor it starts at 0. Callers check for an empty chain.
// Without advance it returns the cursor's element, or nullptr when there is no cursor.
uint8_t* qelChunkChain::CursorSlot(bool advance) noexcept {
    if (advance) {
        uint32_t next = cursor < 0 ? 0 : static_cast<uint32_t>(cursor) + 1;
        if (next >= count_) next = 0;  // past the last element: the first again
        cursor = static_cast<int32_t>(next);
        return Slot(next);
    }
    const int32_t c = ValidCursor();
    return c < 0 ? nullptr : Slot(static_cast<uint32_t>(c));
}

// Called after `added` elements were appended behind oldCount elements in a packed chain. The
// elements after the cursor go up by added places (MoveBlock takes the destination first, as in
// RotateOutAtCursor). Example: oldCount 5, cursor 1, added 2: elements 2..4 go to 4..6, and
// InsertRangeAtCursor fills positions 2 and 3.
void qelChunkChain::RotateInsertedAfterCursor(uint32_t oldCount, uint32_t added) noexcept {
    ++changes;
    const size_t es = elementSize;
    const uint32_t from = static_cast<uint32_t>(ValidCursor() + 1);
    const uint32_t moving = oldCount - from;
    if (moving == 0) return;
    uint8_t* base = FirstData();
    qelUtilities::MoveBlock(base + (from + static_cast<size_t>(added)) * es, base + from * es,
                            moving * es);
}

// Removes from the cursor, or from 0 when there is none: n = min(count, elements from the cursor
// to the end). Example: 10 elements, cursor 7, count 5: d is 3, n is 3, nothing moves, and first
// is 7. The caller drops the last n slots.
uint32_t qelChunkChain::RotateOutAtCursor(uint32_t count, uint32_t& first) noexcept {
    ++changes;
    const size_t es = elementSize;
    const int32_t c0 = ValidCursor();
    const uint32_t c = c0 < 0 ? 0 : static_cast<uint32_t>(c0);
    const uint32_t d = count_ - c;
    const uint32_t n = std::min(count, d);
    uint8_t* base = FirstData();
    // The later elements move down; the removed ones travel to the end.
    if (d - n != 0) qelUtilities::MoveBlock(base + c * es, base + (c + n) * es, (d - n) * es);
    first = c;
    return n;
}

// Moves the run of n elements that starts at the cursor (0 when none) so that it starts at p,
// clamped so the run still fits. Example: 10 elements, cursor 2, count 3, position 9: n is 3 and p
// is min(9, 7) = 7. Requires a packed chain.
void qelChunkChain::MoveRunFromCursor(int32_t position, int32_t count) noexcept {
    ++changes;
    const int32_t c0 = ValidCursor();
    const uint32_t c = c0 < 0 ? 0 : static_cast<uint32_t>(c0);
    const uint32_t n = std::min(static_cast<uint32_t>(count), count_ - c);
    const uint32_t p = position < 0 ? 0 : std::min(static_cast<uint32_t>(position), count_ - n);
    if (p == c || n == 0) return;
    const size_t es = elementSize;
    uint8_t* base = FirstData();
    qelUtilities::MoveBlock(base + p * es, base + c * es, n * es);
}

// ---------------------------------------------------------------------------
// qelChunkArray

namespace {

// A negative count means all available elements; otherwise the smaller of the two.
uint32_t ClampCount(int32_t count, uint32_t available) {
    if (count < 0) return available;
    return std::min(static_cast<uint32_t>(count), available);
}

}  // namespace

// Elements of 4 bytes, blocks of 10 elements.
qelChunkArray::qelChunkArray() noexcept : chain_(4, 10) {}

qelChunkArray::~qelChunkArray() = default;

// Reads the first four bytes of each key as int32_t through memcpy, so keys need no alignment;
// returns -1, 0 or 1.
int32_t qelChunkArray::Compare(const void* a, const void* b) {
    int32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Returns the element itself, neither skipped nor repeated; AppendTransformed shows how the flags
// drive its loop.
const void* qelChunkArray::Transform(const void* element, bool& skip, bool& again) {
    skip = false;
    again = false;
    return element;
}

const void* qelChunkArray::KeyOf(const void* element) { return element; }

void qelChunkArray::DestroyElement(void*) {}

const void* qelChunkArray::CopySource(const void* element) { return element; }

// Linear scan from start (a negative start means 0) that compares KeyOf of each element with key
// through Compare; returns the first match or -1. The set operations and RemoveDuplicates call
// this once per element, so they take quadratic time.
int32_t qelChunkArray::Find(const void* key, int32_t start) {
    uint32_t n = chain_.Count();
    for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < n; ++i) {
        if (Compare(KeyOf(chain_.Slot(i)), key) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool qelChunkArray::Accept(const void*, const void*) { return true; }

// Compacts first so that base addresses all elements; the comparator gets indices and turns them
// into elements through KeyOf and Compare.
void qelChunkArray::Sort() {
    Compact();
    uint8_t* base = chain_.FirstData();
    const size_t es = chain_.elementSize;
    chain_.StableSort([this, base, es](uint32_t a, uint32_t b) {
        return Compare(KeyOf(base + a * es), KeyOf(base + b * es)) < 0;
    });
}

// The caller owns the new array; Reset(0) gives it a first block of 10 elements.
void qelChunkArray::CreateNew(qelChunkArray*& result) {
    auto* array = new qelChunkArray();
    array->Reset(0);
    result = array;
}

// A new size destroys and frees all existing elements, and no block is made until something adds
// one. A size of 0 becomes 1.
void qelChunkArray::SetElementSize(uint32_t size) {
    if (size == 0) size = 1;
    if (size == chain_.elementSize) return;
    if (chain_.HasBlocks()) {
        uint32_t n = chain_.Count();
        for (uint32_t i = 0; i < n; ++i) DestroyElement(chain_.Slot(i));
        chain_.FreeBlocks();
    }
    chain_.elementSize = size;
}

// Unlike DestroyElements, frees every block and starts again with one block of capacity elements
// (0 means blockCapacity).
void qelChunkArray::Reset(uint32_t capacity) {
    uint32_t n = chain_.Count();
    for (uint32_t i = 0; i < n; ++i) DestroyElement(chain_.Slot(i));
    chain_.FreeBlocks();
    chain_.AddBlock(capacity ? capacity : chain_.blockCapacity);
}

void qelChunkArray::Compact() { chain_.Gather(0, false); }

// After Gather, a multi-block chain already has a capacity of exactly count_; ShrinkSingle covers
// a single block with spare room. The capacity then equals the count, as TakeBlocks and LinkBlock
// need.
void qelChunkArray::CompactExact() {
    if (!chain_.HasBlocks()) return;
    chain_.Gather(0, false);
    chain_.ShrinkSingle(0);
}

void qelChunkArray::EnsureBlock() {
    if (!chain_.HasBlocks()) chain_.AddBlock(chain_.blockCapacity);
}

// Null bytes append an all-zero element.
uint8_t* qelChunkArray::AppendRaw(const void* bytes) {
    EnsureBlock();
    uint8_t* slot = chain_.AppendSlot();
    if (bytes)
        std::memcpy(slot, bytes, chain_.elementSize);
    else
        std::memset(slot, 0, chain_.elementSize);
    return slot;
}

// Copies min(elementSize, size) bytes and zeroes the rest. Example: elementSize 8 and size 4 copy
// 4 bytes and zero 4; null bytes zero all 8.
uint8_t* qelChunkArray::AppendSized(const void* bytes, uint32_t size) {
    EnsureBlock();
    uint8_t* slot = chain_.AppendSlot();
    uint32_t es = chain_.elementSize;
    uint32_t n = std::min(es, size);
    if (bytes && n) std::memcpy(slot, bytes, n);
    if (!bytes) n = 0;
    if (n < es) std::memset(slot + n, 0, es - n);
    return slot;
}

// Destroys every element but keeps the blocks; on an already empty array SetCount returns kEmpty,
// which is ignored.
void qelChunkArray::DestroyElements() {
    const uint32_t n = chain_.Count();
    for (uint32_t i = 0; i < n; ++i) DestroyElement(chain_.Slot(i));
    SetCount(0);
}

// n 0 resets the array to a fresh first block; a negative n, or n at or above the count, changes
// nothing.
void qelChunkArray::TruncateElements(int32_t n) {
    if (n == 0) {
        Reset(0);
        return;
    }
    const int32_t count = GetCount();
    if (n < 0 || n >= count) return;
    for (int32_t i = n; i < count; ++i) DestroyElement(GetAt(i));
    SetCount(n);
}

// positions becomes one flag per index through MarkPositions. Kept elements slide down in order
// and dropped ones are destroyed. Example: 5 elements with 1 and 3 dropped: 0, 2 and 4 land at 0,
// 1 and 2, and 3 is returned.
int32_t qelChunkArray::RemoveElementsAt(qelPtrList& positions) {
    const int32_t n = GetCount();
    if (n == 0) return 0;
    const std::vector<bool> drop = positions.MarkPositions(n);
    const uint32_t size = chain_.elementSize;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        void* slot = GetAt(i);
        if (drop[static_cast<size_t>(i)]) {
            DestroyElement(slot);
        } else {
            if (kept != i) std::memcpy(GetAt(kept), slot, size);  // elements move as bytes
            ++kept;
        }
    }
    SetCount(kept);
    return kept;
}

void* qelChunkArray::AppendBytes(const void* element) { return AppendRaw(element); }

// kAppend appends a zeroed element. On an empty array the other codes give nullptr. kLast peeks at
// the last element, and any other code removes it and hands back its bytes without DestroyElement.
void* qelChunkArray::EndItem(int32_t code) {
    if (code == kAppend) return AppendRaw(nullptr);
    const uint32_t n = chain_.Count();
    if (n == 0) return nullptr;
    if (code == kLast) return chain_.Slot(n - 1);
    return chain_.RemoveLast();
}

void* qelChunkArray::CursorItem(int32_t code) noexcept {
    if (chain_.Count() == 0) return nullptr;
    return chain_.CursorSlot(code == kAdvance);
}

// The cursor and end codes are special positions; any other value is an index passed to GetAt.
void* qelChunkArray::GetItem(int32_t position) {
    switch (position) {
    case kCursor:
    case kAdvance:
        return CursorItem(position);
    case kLast:
    case kRemoveLast:
    case kAppend:
        return EndItem(position);
    default:
        return GetAt(position);
    }
}

int32_t qelChunkArray::SetCursor(int32_t position) noexcept {
    return chain_.SetCursor(position, kEmpty, kBeyondEnd);
}

int32_t qelChunkArray::SetCount(int32_t n) noexcept {
    return chain_.SetCount(n, kEmpty, kBeyondEnd);
}

// Appends count zeroed elements, packs the chain and moves them behind the cursor, or to the front
// when there is none. The 64-bit check refuses before any append. Returns the new count; a count
// of 0 or less changes nothing.
int32_t qelChunkArray::InsertAtCursor(int32_t count) {
    uint32_t old = chain_.Count();
    if (count <= 0) return static_cast<int32_t>(old);
    if (static_cast<uint64_t>(old) + static_cast<uint32_t>(count) > qelChunkChain::kMaxCount)
        qelFatalError::Raise(qelErrMemoryRefused);
    for (int32_t i = 0; i < count; ++i) AppendRaw(nullptr);
    // An array that was empty has nothing to move around.
    if (old == 0) return GetCount();
    Compact();
    chain_.RotateInsertedAfterCursor(old, static_cast<uint32_t>(count));
    return GetCount();
}

// Removes up to count elements from the cursor on, destroys the n slots at the end where
// RotateOutAtCursor leaves them, and puts the cursor on the element before the removed run; the
// cursor is cleared when the run began at 0. Example: 8 elements, cursor 3, count 2: 6 remain and
// the cursor is 2.
int32_t qelChunkArray::RemoveAtCursor(int32_t count) {
    uint32_t total = chain_.Count();
    if (total == 0) return 0;
    if (count <= 0) return static_cast<int32_t>(total);
    Compact();
    uint32_t c = 0;
    const uint32_t n = chain_.RotateOutAtCursor(static_cast<uint32_t>(count), c);
    for (uint32_t i = total - n; i < total; ++i) DestroyElement(chain_.Slot(i));
    SetCount(static_cast<int32_t>(total - n));
    SetCursor(static_cast<int32_t>(c) - 1);
    return GetCount();
}

// Returns kEmpty on an empty array and kOk otherwise, also when nothing moves.
int32_t qelChunkArray::MoveFromCursor(int32_t position, int32_t count) {
    if (chain_.Count() == 0) return kEmpty;
    if (count <= 0) return kOk;
    Compact();
    chain_.MoveRunFromCursor(position, count);
    return kOk;
}

// Inserts copies of other's [start, start + count) behind the cursor (count -1 means to the end)
// and leaves the cursor on the last inserted element. A negative start reads as unsigned and
// inserts nothing. Elements go through CopySource and are cut or zero-padded to this array's
// element size.
int32_t qelChunkArray::InsertRangeAtCursor(qelChunkArray& other, int32_t start, int32_t count) {
    uint32_t oc = other.chain_.Count();
    if (oc == 0 || count == 0 || static_cast<uint32_t>(start) >= oc) return GetCount();
    uint32_t n = ClampCount(count, oc - static_cast<uint32_t>(start));
    const size_t es = chain_.elementSize;
    const size_t copied = std::min<size_t>(es, other.chain_.elementSize);
    // Copies first: the other array may be this one.
    std::vector<uint8_t> copies(n * es, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const void* source = CopySource(other.chain_.Slot(static_cast<uint32_t>(start) + i));
        std::memcpy(&copies[i * es], source, copied);
    }
    // Example: cursor 1 and n 2: the copies land at 2 and 3, and the cursor becomes 3.
    int32_t c = GetCursor();
    InsertAtCursor(static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(chain_.Slot(static_cast<uint32_t>(c + 1) + i), &copies[i * es], es);
    chain_.cursor = c + static_cast<int32_t>(n);
    return GetCount();
}

// Keeps the first element of each key and removes later ones at the cursor. The saved cursor index
// is restored and clamped to the new last element, but not shifted for removals before it.
// Example: keys 5, 3, 5, 3 with cursor 3 leave 5, 3 and cursor 1.
int32_t qelChunkArray::RemoveDuplicates() {
    int32_t saved = GetCursor();
    uint32_t i = 0;
    while (i < chain_.Count()) {
        int32_t found = Find(KeyOf(chain_.Slot(i)), 0);
        if (found >= 0 && static_cast<uint32_t>(found) < i) {
            chain_.cursor = static_cast<int32_t>(i);
            RemoveAtCursor(1);
        } else {
            ++i;
        }
    }
    if (saved < 0 || chain_.Count() == 0)
        chain_.cursor = -1;
    else
        chain_.cursor = std::min(saved, GetCount() - 1);
    return GetCount();
}

// Does nothing for this array itself or for a different element size. take moves other's blocks
// without copying; otherwise other's elements are copied as bytes into one new block. Neither path
// calls CopySource.
void qelChunkArray::AppendArray(qelChunkArray& other, bool take) {
    if (&other == this || other.chain_.elementSize != chain_.elementSize) return;
    uint32_t oc = other.chain_.Count();
    if (oc == 0) {
        if (take) other.chain_.FreeBlocks();
        return;
    }
    // Make this array's last block full.
    if (chain_.Count() == 0)
        chain_.FreeBlocks();
    else
        CompactExact();
    // An empty array has dropped its spare blocks and any other has been shrunk to exactly its
    // count, so its last block is full before blocks are linked behind it.
    if (take) {
        chain_.TakeBlocks(other.chain_);
    } else {
        uint8_t* copy = chain_.AllocBlock(oc, 0);
        other.chain_.CopyOut(copy);
        chain_.LinkBlock(copy, oc, oc);
    }
}

// Replaces the contents with other's [start, start + count); count -1 means to the end, and a
// start at or past the end leaves the array empty. Example: 10 elements, start 8, count 5 keep 2.
// With this array as the source, the range is saved, the rest destroyed and the blocks rebuilt.
int32_t qelChunkArray::CopyRange(qelChunkArray& other, int32_t start, int32_t count) {
    if (&other == this) {
        uint32_t total = chain_.Count();
        std::vector<uint8_t> kept;
        uint32_t n = 0;
        if (static_cast<uint32_t>(start) < total) {
            n = ClampCount(count, total - static_cast<uint32_t>(start));
            const size_t es = chain_.elementSize;
            kept.resize(n * es);
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(&kept[i * es], chain_.Slot(static_cast<uint32_t>(start) + i), es);
            // The kept elements live on in the copies; only the others go.
            for (uint32_t i = 0; i < total; ++i) {
                if (i < static_cast<uint32_t>(start) || i >= static_cast<uint32_t>(start) + n)
                    DestroyElement(chain_.Slot(i));
            }
        } else {
            for (uint32_t i = 0; i < total; ++i) DestroyElement(chain_.Slot(i));
        }
        chain_.FreeBlocks();
        chain_.AddBlock(chain_.blockCapacity);
        for (uint32_t i = 0; i < n; ++i) AppendRaw(&kept[i * chain_.elementSize]);
        return static_cast<int32_t>(n);
    }
    // Elements from another array are copied without CopySource, and AppendSized cuts or zero-pads
    // them.
    Reset(0);
    uint32_t oc = other.chain_.Count();
    if (static_cast<uint32_t>(start) >= oc) return 0;
    uint32_t n = ClampCount(count, oc - static_cast<uint32_t>(start));
    for (uint32_t i = 0; i < n; ++i)
        AppendSized(other.chain_.Slot(static_cast<uint32_t>(start) + i), other.chain_.elementSize);
    return static_cast<int32_t>(n);
}

// An array with no blocks takes other's block capacity for its first block. Each element goes
// through CopySource and is sized by other's element size.
void qelChunkArray::AppendCopy(qelChunkArray& other) {
    if (!chain_.HasBlocks()) chain_.AddBlock(other.chain_.blockCapacity);
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i)
        AppendSized(CopySource(other.chain_.Slot(i)), other.chain_.elementSize);
}

qelChunkArray& qelChunkArray::AssignFrom(qelChunkArray& other) {
    if (&other == this) return *this;
    Reset(0);
    AppendCopy(other);
    return *this;
}

// For each element, Transform is called again as long as it sets again, and each call appends its
// result unless it sets skip, so one source element can yield zero, one or several. Results are
// taken at this array's element size.
void qelChunkArray::AppendTransformed(qelChunkArray& other) {
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const void* source = other.chain_.Slot(i);
        bool skip = false, again = false;
        do {
            skip = false;
            again = false;
            const void* result = Transform(source, skip, again);
            if (!skip) AppendSized(result, chain_.elementSize);
        } while (again);
    }
}

// The filter belongs to other: its Accept decides using its own KeyOf of each element.
void qelChunkArray::AppendAccepted(qelChunkArray& other) {
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const void* element = other.chain_.Slot(i);
        if (other.Accept(other.KeyOf(element), element))
            AppendSized(element, other.chain_.elementSize);
    }
}

// An element is appended only when its key is not here yet. The check runs against the growing
// array, so duplicates within a or b are dropped too. When a or b is this array, all its elements
// are found and none are added.
void qelChunkArray::AppendUnion(qelChunkArray& a, qelChunkArray& b) {
    qelChunkArray* sources[2] = {&a, &b};
    for (qelChunkArray* source : sources) {
        uint32_t n = source->chain_.Count();
        for (uint32_t i = 0; i < n; ++i) {
            const void* element = source->chain_.Slot(i);
            if (Find(KeyOf(element), 0) < 0) AppendSized(element, source->chain_.elementSize);
        }
    }
}

// Appends a's elements whose key b holds and this array does not hold yet; b's lookup uses b's
// Compare and KeyOf on its own elements.
void qelChunkArray::AppendIntersection(qelChunkArray& a, qelChunkArray& b) {
    if (&a == this) return;
    uint32_t n = a.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const void* element = a.chain_.Slot(i);
        const void* key = KeyOf(element);
        if (b.Find(key, 0) >= 0 && Find(key, 0) < 0) AppendSized(element, a.chain_.elementSize);
    }
}

// Appends a's elements whose key neither b nor this array holds yet.
void qelChunkArray::AppendDifference(qelChunkArray& a, qelChunkArray& b) {
    if (&a == this) return;
    uint32_t n = a.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        const void* element = a.chain_.Slot(i);
        const void* key = KeyOf(element);
        if (b.Find(key, 0) < 0 && Find(key, 0) < 0) AppendSized(element, a.chain_.elementSize);
    }
}

// Resets target with room for all n elements (0 gives its blockCapacity), then copies each element
// whose first occurrence is at its own index. When target is this array, duplicates are removed in
// place.
void qelChunkArray::CopyDistinctTo(qelChunkArray& target, bool useCopySource) {
    if (&target == this) {
        RemoveDuplicates();
        return;
    }
    uint32_t n = chain_.Count();
    target.Reset(n);
    for (uint32_t i = 0; i < n; ++i) {
        const void* element = chain_.Slot(i);
        if (Find(KeyOf(element), 0) != static_cast<int32_t>(i)) continue;
        target.AppendSized(useCopySource ? CopySource(element) : element, chain_.elementSize);
    }
}

// True when every key of other is found here. An empty other counts as contained only in an empty
// array.
bool qelChunkArray::Contains(qelChunkArray& other) {
    if (&other == this) return true;
    uint32_t n = other.chain_.Count();
    if (n == 0) return chain_.Count() == 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (Find(other.KeyOf(other.chain_.Slot(i)), 0) < 0) return false;
    }
    return true;
}

// Order matters: both arrays need the same count and Compare 0 position by position, using this
// array's Compare on both sides' keys.
bool qelChunkArray::IsEqual(qelChunkArray& other) {
    uint32_t n = chain_.Count();
    if (n != other.chain_.Count()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (Compare(KeyOf(chain_.Slot(i)), other.KeyOf(other.chain_.Slot(i))) != 0) return false;
    }
    return true;
}
