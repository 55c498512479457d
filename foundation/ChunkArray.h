// The chunked array: fixed-size elements kept in a chain of blocks, with a
// cursor for sequential work and position codes for stack-like use at the end.
//
// Element rule: elements are plain bytes to these containers. They are moved
// and copied with memcpy/memmove (growth never moves them; compaction,
// insertion, removal, rotation and sorting do), so an element type must be
// safe to move as raw bytes (plat::String and the engine's object are). What
// an element owns is released through DestroyElement.
//
// Blocks stay chained so that appending never moves existing elements (a
// pointer to an element stays good while the array grows), and blocks behind
// the last one are kept as spare blocks for the next growth; a
// directory of block pointers with their first positions makes indexed access
// O(1) when the blocks behind the first share one capacity (the usual case)
// and O(log blocks) otherwise.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Object.h"

class qelPtrList;

// The chain of blocks shared by qelChunkArray and qelPtrList. It knows
// element bytes, blocks, the count and the cursor; no virtual operations.
class qelChunkChain {
public:
    explicit qelChunkChain(uint32_t elementSize, uint32_t blockCapacity) noexcept;
    ~qelChunkChain();
    qelChunkChain(const qelChunkChain&) = delete;
    qelChunkChain& operator=(const qelChunkChain&) = delete;

    static constexpr uint32_t kMaxCount = 0x7FFFFFFFu;

    uint32_t elementSize;
    uint32_t blockCapacity;  // elements per block made without explicit capacity

    bool HasBlocks() const noexcept { return blockCount_ != 0; }
    uint32_t Count() const noexcept { return count_; }
    // Moves on with every change of the count, the blocks or the order of
    // the elements (writes into an element's bytes are not seen). 64 bits:
    // a count once read is never met again, so a form or cache made at it
    // cannot be taken for valid after the array has changed.
    uint64_t changes = 0;

    // Slot of position pos; pos must be below the count.
    [[gnu::always_inline]] uint8_t* Slot(uint32_t pos) const noexcept {
        const Block& first = dir_[0];
        if (pos < first.capacity) return first.data + static_cast<size_t>(pos) * elementSize;
        uint32_t b;
        if (uniform_ != 0)
            b = 1 + (pos - first.capacity) / uniform_;
        else
            b = SearchBlock(pos);
        const Block& blk = dir_[b];
        return blk.data + static_cast<size_t>(pos - blk.start) * elementSize;
    }

    // The data of the block holding position pos (below the count), and
    // the block's first position in `first`.
    uint8_t* BlockHolding(uint32_t pos, uint32_t& first) const noexcept {
        const Block& head = dir_[0];
        uint32_t b = 0;
        if (pos >= head.capacity) b = uniform_ != 0 ? 1 + (pos - head.capacity) / uniform_ : SearchBlock(pos);
        first = dir_[b].start;
        return dir_[b].data;
    }

    // A new slot at the end (not cleared); takes a spare block or makes one.
    uint8_t* AppendSlot();

    // ---- inline fast paths for stack-like use at the end; each answers
    // null (and changes nothing) where the general operation must run ----
    // They read the block of the last element from three cached words
    // (SyncLast keeps them in step with the directory), so none of them
    // touches the directory.
    // AppendSlot when the block of the last element (the first block of an
    // empty chain) has room.
    [[gnu::always_inline]] uint8_t* TryAppendSlot() noexcept {
        CheckLastCache();
        if (count_ >= lastEnd_) return nullptr;  // also: no block at all
        ++changes;
        return SlotInLast(count_++);
    }
    // Slots left in the block of the last element (0 without blocks).
    uint32_t RoomInLast() const noexcept {
        CheckLastCache();
        return count_ < lastEnd_ ? lastEnd_ - count_ : 0;
    }
    // n slots at the end at once (side by side, not cleared) when the block
    // of the last element has room for them all; null otherwise.
    uint8_t* TryAppendSlots(uint32_t n) noexcept {
        CheckLastCache();
        if (n > lastEnd_ - count_ || count_ >= lastEnd_) return nullptr;
        ++changes;
        uint8_t* slot = SlotInLast(count_);
        count_ += n;
        return slot;
    }
    // RemoveLast when there is no cursor (-1) and the chain is not empty;
    // the same result as RemoveLast then.
    uint8_t* TryRemoveLast() noexcept {
        CheckLastCache();
        if (count_ == 0 || cursor != -1) return nullptr;
        uint8_t* slot = SlotInLast(--count_);
        ++changes;
        if (count_ <= lastStart_ && last_ > 0) StepLastBack();
        return slot;
    }
    // n times RemoveLast when there is no cursor (-1) and n is at most the
    // count; false (nothing changed) otherwise.
    bool TryRemoveLastN(uint32_t n) noexcept {
        CheckLastCache();
        if (n > count_ || cursor != -1) return false;
        count_ -= n;
        ++changes;
        if (count_ <= lastStart_ && last_ > 0) StepLastBack();
        return true;
    }
    // TryRemoveLastN for a caller that has made sure that n is at most the
    // count and that there is no cursor.
    [[gnu::always_inline]] void RemoveLastKnown(uint32_t n) noexcept {
        CheckLastCache();
        assert(n <= count_ && cursor == -1);
        count_ -= n;
        ++changes;
        if (count_ <= lastStart_ && last_ > 0) StepLastBack();
    }
    // Slot of the first of the n last elements when all n lie in the block
    // of the last element (so the n slots follow each other); null
    // otherwise, and for n of 0 or above the count.
    [[gnu::always_inline]] uint8_t* LastRun(uint32_t n) const noexcept {
        CheckLastCache();
        // One comparison: the block of the last element starts at or below
        // the count (SyncLast, StepLastBack), so count_ - lastStart_ (the
        // elements in that block) does not wrap, and n of 0 wraps n - 1
        // above it.
        if (n - 1 >= count_ - lastStart_) return nullptr;
        return SlotInLast(count_ - n);
    }
    // How many elements lie side by side in the block of the last element
    // up to the last one, and the address just past the last (LastRun(n)
    // is LastEnd() - n elements for n from 1 to that many).
    [[gnu::always_inline]] uint32_t LastBlockCount() const noexcept {
        CheckLastCache();
        return count_ - lastStart_;
    }
    [[gnu::always_inline]] uint8_t* LastEnd() const noexcept { return SlotInLast(count_); }
    // Slot of the element depth places before the last (0 = the last);
    // depth must be below the count. O(1) without a division inside the
    // block of the last element.
    [[gnu::always_inline]] uint8_t* SlotFromEnd(uint32_t depth) const noexcept {
        CheckLastCache();
        const uint32_t pos = count_ - 1 - depth;
        if (pos >= lastStart_) return SlotInLast(pos);
        return Slot(pos);
    }
    // Removes the last element (count must be above 0) and returns its slot.
    uint8_t* DropLast() noexcept;
    // Cuts the count to n (n <= count); blocks stay as spare blocks.
    void Truncate(uint32_t n) noexcept;
    // Frees every block; count 0, cursor -1.
    void FreeBlocks() noexcept;
    // Adds a new empty block of the given capacity at the end of the chain
    // (used on an empty chain to make the first block).
    void AddBlock(uint32_t capacity);
    // Gathers all elements into one block of count slots plus extraBytes;
    // with force, even when the chain already has a single block.
    void Gather(size_t extraBytes, bool force);
    // Shrinks a single-block chain's block to exactly count slots + extra.
    void ShrinkSingle(size_t extraBytes);
    // Makes the chain one block of at least capacity slots (at least the
    // count) holding the elements in order; spare blocks are freed. Flat
    // storage that the caller grows geometrically.
    void GrowFlat(uint32_t capacity);
    // Copies the elements in order into dest (count * elementSize bytes).
    void CopyOut(uint8_t* dest) const noexcept;
    // Links the blocks of other behind this chain's last block, which must be
    // full (or this chain must have no block); other is left without blocks.
    void TakeBlocks(qelChunkChain& other) noexcept;
    // Links a block (from qelUtilities::Alloc) holding used elements and
    // capacity slots behind this chain's last block, which must be full.
    void LinkBlock(uint8_t* data, uint32_t capacity, uint32_t used);
    // Gives away the last n elements in a block of exactly n slots (from
    // qelUtilities::Alloc; the caller takes it over) by handing over the
    // chain's own block: the elements before them move to a new block of
    // the chain, the n elements to the front of the old block, which is
    // cut to their size. Done only for a single-block chain without a
    // cursor whose last n elements are at least twice as many as the ones
    // before them, so that a large run never exists twice in memory; null,
    // with nothing changed, otherwise.
    uint8_t* HandOverLast(uint32_t n);
    // Data of the single block (after Gather).
    uint8_t* FirstData() const noexcept { return blockCount_ ? dir_[0].data : nullptr; }

    // Inspection (tests and diagnostics).
    uint32_t BlockCount() const noexcept { return blockCount_; }
    uint32_t UsedBlockCount() const noexcept { return blockCount_ ? last_ + 1 : 0; }
    uint32_t BlockCapacity(uint32_t i) const noexcept {
        return i < blockCount_ ? dir_[i].capacity : 0;
    }
    int32_t LastIndex() const noexcept {
        return blockCount_ ? static_cast<int32_t>(count_ - dir_[last_].start) - 1 : -1;
    }

    // Allocates a raw block of capacity slots plus extraBytes.
    uint8_t* AllocBlock(uint32_t capacity, size_t extraBytes) const;

    // ---- cursor, count and position-code rules shared by the containers;
    // emptyCode and beyondCode are the container's own result codes ----
    // Cursor position, -1 when there is none or the chain is empty.
    int32_t ValidCursor() const noexcept {
        return (cursor >= 0 && static_cast<uint32_t>(cursor) < count_) ? cursor : -1;
    }
    // -1 clears the cursor; emptyCode / beyondCode leave it unchanged.
    int32_t SetCursor(int32_t position, int32_t emptyCode, int32_t beyondCode) noexcept;
    // Truncates to n; 0 clears the cursor, a cursor beyond the new end moves
    // to the new last element.
    int32_t SetCount(int32_t n, int32_t emptyCode, int32_t beyondCode) noexcept;
    // Removes the last element (count above 0) and returns its slot. With one
    // block in use the cursor becomes min(cursor, last) compared unsigned, so
    // an emptied chain keeps its cursor value; otherwise as SetCount.
    uint8_t* RemoveLast() noexcept;
    // Slot of the cursor element (count above 0), null when there is no
    // cursor; with advance the cursor first moves on, wrapping to position 0
    // after the last element.
    uint8_t* CursorSlot(bool advance) noexcept;
    // The rotations below work on a gathered chain (one block).
    // After `added` elements were appended to oldCount (above 0), rotates
    // them to just after the cursor element (to the front without cursor).
    void RotateInsertedAfterCursor(uint32_t oldCount, uint32_t added) noexcept;
    // Rotates up to count elements from the cursor element (the first
    // without cursor) to the end; returns how many, and their first
    // position in `first`.
    uint32_t RotateOutAtCursor(uint32_t count, uint32_t& first) noexcept;
    // Moves the count elements from the cursor element (the first without
    // cursor) to begin at position, both clamped into the chain.
    void MoveRunFromCursor(int32_t position, int32_t count) noexcept;
    // Stable merge sort of the elements of a gathered chain; less(a, b) says
    // whether the element at a must go before the one at b. Tolerates
    // orderings that are not strict weak orderings.
    template <class Less>
    void StableSort(Less less);

private:
    struct Block {
        uint8_t* data;
        uint32_t capacity;
        uint32_t start;  // position of the block's first slot
    };

    uint32_t SearchBlock(uint32_t pos) const noexcept;
    void PushBlock(uint8_t* data, uint32_t capacity);
    void Recompute() noexcept;
    void LastFromCount() noexcept;

    // The block of the last element, cached for the fast paths: the
    // address position 0 would have if that block began the storage (so a
    // position p in the block lies at lastBase_ + p * elementSize), the
    // block's first position and the position just past it. All 0 while
    // there is no block. Every member that changes the directory, a block
    // or last_ calls SyncLast.
    uintptr_t lastBase_ = 0;
    uint32_t lastStart_ = 0;
    uint32_t lastEnd_ = 0;
    void SyncLast() noexcept {
        if (blockCount_ == 0) {
            lastBase_ = 0;
            lastStart_ = 0;
            lastEnd_ = 0;
            return;
        }
        const Block& blk = dir_[last_];
        lastStart_ = blk.start;
        lastEnd_ = blk.start + blk.capacity;
        lastBase_ = reinterpret_cast<uintptr_t>(blk.data) - static_cast<uintptr_t>(blk.start) * elementSize;
    }
    uint8_t* SlotInLast(uint32_t pos) const noexcept {
        return reinterpret_cast<uint8_t*>(lastBase_ + static_cast<uintptr_t>(pos) * elementSize);
    }
    // last_ steps back to the block that holds the last element (after
    // removals emptied the blocks behind it).
    void StepLastBack() noexcept;
    // Debug builds check the cache against the directory at every fast path.
    void CheckLastCache() const noexcept {
#ifndef NDEBUG
        if (blockCount_ == 0) {
            assert(lastBase_ == 0 && lastStart_ == 0 && lastEnd_ == 0);
        } else {
            const Block& blk = dir_[last_];
            assert(lastStart_ == blk.start && lastEnd_ == blk.start + blk.capacity);
            assert(SlotInLast(blk.start) == blk.data);
            assert(lastStart_ <= count_);
        }
#endif
    }

    Block* dir_;
    uint32_t blockCount_ = 0;
    uint32_t dirCapacity_ = 1;
    uint32_t count_ = 0;
    uint32_t last_ = 0;     // index of the block holding the last element
    uint32_t uniform_ = 0;  // common capacity of blocks 1.., 0 when mixed
public:
    // (Declared here, where it fills the room beside uniform_, so that the
    // 64-bit change count adds nothing to the chain's size.)
    int32_t cursor = -1;  // position of the cursor, -1 none
private:
    Block inline_[1];

    // Puts the element at order[i] at position i, for every i (one block).
    void Permute(const uint32_t* order);
};

template <class Less>
void qelChunkChain::StableSort(Less less) {
    const uint32_t n = count_;
    if (n < 2) return;
    // Bottom-up merge sort of positions; the elements move once at the end.
    std::vector<uint32_t> order(static_cast<size_t>(n) * 2);
    uint32_t* from = order.data();
    uint32_t* to = from + n;
    for (uint32_t i = 0; i < n; ++i) from[i] = i;
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t lo = 0; lo < n; lo += 2 * width) {
            const uint32_t mid = static_cast<uint32_t>(lo + width < n ? lo + width : n);
            const uint32_t hi = static_cast<uint32_t>(lo + 2 * width < n ? lo + 2 * width : n);
            uint32_t i = static_cast<uint32_t>(lo), j = mid, k = static_cast<uint32_t>(lo);
            while (i < mid && j < hi) {
                // Only a strictly smaller right element goes first: stable.
                if (less(from[j], from[i]))
                    to[k++] = from[j++];
                else
                    to[k++] = from[i++];
            }
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        uint32_t* t = from;
        from = to;
        to = t;
    }
    Permute(from);
}

class qelChunkArray : public qelObject {
public:
    // Position codes.
    static constexpr int32_t kAppend = -1;
    static constexpr int32_t kRemoveLast = -2;
    static constexpr int32_t kLast = -3;
    static constexpr int32_t kAdvance = -4;
    static constexpr int32_t kCursor = -5;
    // Result codes.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kEmpty = 0x10010;
    static constexpr int32_t kBeyondEnd = 0x10011;

    // No block yet; default block capacity 10, element size 4.
    qelChunkArray() noexcept;
    // Frees the blocks; elements are not destroyed (derived arrays remove
    // their elements in their own destructors).
    ~qelChunkArray() override;
    qelChunkArray(const qelChunkArray&) = delete;
    qelChunkArray& operator=(const qelChunkArray&) = delete;

    // --- virtual element operations ---
    // Three-way comparison of two keys; the default compares the 32-bit
    // signed values the keys point to.
    virtual int32_t Compare(const void* a, const void* b);
    // Element to append in AppendTransformed; default: unchanged, no flags.
    virtual const void* Transform(const void* element, bool& skip, bool& again);
    // Key of an element; default: the element itself.
    virtual const void* KeyOf(const void* element);
    // Releases what an element owns before it leaves the array.
    virtual void DestroyElement(void* element);
    // Element whose bytes are copied when copying between arrays.
    virtual const void* CopySource(const void* element);
    // First position from start whose key compares equal to key, or -1.
    virtual int32_t Find(const void* key, int32_t start = 0);
    // Filter of AppendAccepted; default true.
    virtual bool Accept(const void* key, const void* element);
    // Compacts and sorts in ascending Compare order of the keys. A stable
    // merge sort: tolerates comparisons that are not a strict weak ordering.
    virtual void Sort();
    // A new plain array on the heap with its first block.
    virtual void CreateNew(qelChunkArray*& result);

    // --- storage settings ---
    // Element size in bytes (at least 1). Blocks already made for another
    // size are freed (their elements destroyed first).
    void SetElementSize(uint32_t size);
    uint32_t GetElementSize() const noexcept { return chain_.elementSize; }
    // Elements per block made without explicit capacity (0 = 10).
    void SetBlockCapacity(uint32_t capacity) noexcept {
        chain_.blockCapacity = capacity ? capacity : 10;
    }
    uint32_t GetBlockCapacity() const noexcept { return chain_.blockCapacity; }

    // Destroys every element, frees all blocks and makes one new block of
    // the given capacity (0 = the default block capacity). Empty, no cursor.
    void Reset(uint32_t capacity = 0);
    // Gathers all elements into one block of count slots (no-op with one
    // block); the cursor keeps its position.
    void Compact();
    // Compact, then shrinks the single block to exactly the count.
    void CompactExact();

    // --- access ---
    int32_t GetCount() const noexcept { return static_cast<int32_t>(chain_.Count()); }
    // Moves on with every change of the count, the storage or the order of
    // the elements made through the array, and with NoteElementChange (not
    // by itself with writes into elements through their addresses).
    uint64_t GetChangeCount() const noexcept { return chain_.changes; }
    // Element at position, or null at or beyond the count (negative too).
    void* GetAt(int32_t position) const noexcept {
        uint32_t p = static_cast<uint32_t>(position);
        return p < chain_.Count() ? chain_.Slot(p) : nullptr;
    }
    // -1 append (zero-filled), -3 last (null when empty), any other code
    // removes the last element and returns its slot (null when empty).
    void* EndItem(int32_t code);
    // Null when empty; -4 advances (wrapping to the first element after the
    // last) and returns the new cursor element; other codes the cursor
    // element (null when there is no cursor).
    void* CursorItem(int32_t code) noexcept;
    // -5/-4 as CursorItem, -3..-1 as EndItem, otherwise GetAt.
    void* GetItem(int32_t position);
    // GetItem typed for arrays of a given element type.
    template <class T>
    T* ElementAt(int32_t position) {
        return static_cast<T*>(GetItem(position));
    }
    // Appends a zero-filled element (EndItem(-1)).
    void* AppendNew() { return EndItem(kAppend); }
    // Appends a byte copy of an element of this array's element size.
    void* AppendBytes(const void* element);

    // -1 clears the cursor; kEmpty / kBeyondEnd leave it unchanged.
    int32_t SetCursor(int32_t position) noexcept;
    // Cursor position, -1 when there is none or the array is empty.
    int32_t GetCursor() const noexcept { return chain_.ValidCursor(); }
    // Truncates to n elements (no DestroyElement); 0 empties and clears the
    // cursor; a cursor beyond the new end moves to the new last element.
    int32_t SetCount(int32_t n) noexcept;

    // --- insertion, removal and rotation at the cursor ---
    // Inserts count zero-filled elements after the cursor element (at the
    // front with no cursor); the cursor stays. Returns the new count.
    int32_t InsertAtCursor(int32_t count);
    // Removes up to count elements from the cursor element (the first with
    // no cursor), destroying each; the cursor goes to the element before.
    int32_t RemoveAtCursor(int32_t count);
    // Moves the count elements from the cursor element (the first with no
    // cursor) to begin at position; the passed-over elements move to the
    // other side. Count and position are clamped into the array. Returns 0,
    // or kEmpty.
    int32_t MoveFromCursor(int32_t position, int32_t count);
    // Inserts copies (CopySource) of up to count elements of other from
    // start (count -1 = to its end) after the cursor element; the cursor
    // ends on the last inserted element. Returns the new count.
    int32_t InsertRangeAtCursor(qelChunkArray& other, int32_t start, int32_t count);
    // Removes every element whose key is found at an earlier position.
    int32_t RemoveDuplicates();

    // --- whole-array operations (plain byte copies of the element size) ---
    // With take, other's blocks are linked behind this array's and other is
    // left empty without blocks; without take a compacted copy is appended.
    void AppendArray(qelChunkArray& other, bool take);
    void Append(qelChunkArray& other) { AppendArray(other, false); }
    // Reset(0), then copies up to count (-1 = to the end) elements of other
    // from start. Returns the number copied.
    int32_t CopyRange(qelChunkArray& other, int32_t start, int32_t count);
    int32_t Assign(qelChunkArray& other) { return CopyRange(other, 0, -1); }
    // Appends CopySource(element) of every element of other.
    void AppendCopy(qelChunkArray& other);
    qelChunkArray& AssignFrom(qelChunkArray& other);
    qelChunkArray& AppendFrom(qelChunkArray& other) {
        AppendCopy(other);
        return *this;
    }
    // Appends Transform(element) for each element of other, unless skipped;
    // calls Transform again on the same element while `again` is set.
    void AppendTransformed(qelChunkArray& other);
    // Appends every element of other for which other.Accept(key, element).
    void AppendAccepted(qelChunkArray& other);
    // Set operations over keys; an element is appended only when this array
    // does not yet hold its key.
    void AppendUnion(qelChunkArray& a, qelChunkArray& b);
    void AppendIntersection(qelChunkArray& a, qelChunkArray& b);
    void AppendDifference(qelChunkArray& a, qelChunkArray& b);
    // Resets target (block capacity = this count) and appends every element
    // that is the first with its key (optionally through CopySource).
    void CopyDistinctTo(qelChunkArray& target, bool useCopySource);
    bool Contains(qelChunkArray& other);
    bool IsSameSet(qelChunkArray& other) { return Contains(other) && other.Contains(*this); }
    bool IsEqual(qelChunkArray& other);

    // --- inspection of the block chain (tests, diagnostics) ---
    bool HasBlocks() const noexcept { return chain_.HasBlocks(); }
    uint32_t GetBlockCount() const noexcept { return chain_.BlockCount(); }
    uint32_t GetUsedBlockCount() const noexcept { return chain_.UsedBlockCount(); }
    uint32_t GetBlockCapacityAt(uint32_t index) const noexcept {
        return chain_.BlockCapacity(index);
    }
    // Index of the last element inside the last block, -1 when empty.
    int32_t GetLastIndex() const noexcept { return chain_.LastIndex(); }

protected:
    // Moves the change count on for a write into an element through its
    // address (for arrays whose users rely on the count for that too).
    void NoteElementChange() noexcept { ++chain_.changes; }
    // Appends a slot filled from element (element size bytes of `bytes`
    // copied, or zero-filled when bytes is null).
    uint8_t* AppendRaw(const void* bytes);
    // Appends a slot filled from size bytes (cut to the element size, the
    // rest zero-filled).
    uint8_t* AppendSized(const void* bytes, uint32_t size);
    void EnsureBlock();

    // Helpers for arrays that own their elements (each leaves through
    // DestroyElement):
    // destroys every element and empties the array (for destructors);
    void DestroyElements();
    // keeps the first n elements (n = 0: Reset(0); nothing when n is negative
    // or not below the count);
    void TruncateElements(int32_t n);
    // keeps the elements whose position is not a key of the list, in order
    // (elements move as bytes); returns the new count.
    int32_t RemoveElementsAt(qelPtrList& positions);

    qelChunkChain chain_;
};

// Removes count elements (negative: to the end) from start of a chunked
// array or pointer list through its cursor operations; the cursor position is
// kept where it still exists. Nothing when start is at or beyond the count.
// Returns the new count.
template <class Container>
int32_t qelRemoveRange(Container& container, int32_t start, int32_t count) {
    const int32_t n = container.GetCount();
    if (start < 0 || start >= n || count == 0) return n;
    const int32_t saved = container.GetCursor();
    container.SetCursor(start);
    const int32_t left = container.RemoveAtCursor(count < 0 ? n - start : count);
    container.SetCursor(saved < left ? saved : left - 1);
    return left;
}
