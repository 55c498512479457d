// Segmented list of pointer-sized items, the item twin of the chunked array:
// same chain of blocks (with the O(1) block directory), cursor and position
// codes, but items are handled by value, an invalid position yields a scratch
// slot holding the default item instead of a null pointer, and the result
// codes are 0x10001 (empty) and 0x10002 (position at or beyond the count).
//
// Derivatives: qelBlockList (key taken from a field of the record an item
// points to), qelOwnerPtrList (owns the records its items point to) and
// qelFixedPool (fixed-size cells carved from blocks an owner list holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ChunkArray.h"

class qelPtrList {
public:
    using Item = uintptr_t;

    static constexpr int32_t kAppend = -1;
    static constexpr int32_t kRemoveLast = -2;
    static constexpr int32_t kLast = -3;
    static constexpr int32_t kAdvance = -4;
    static constexpr int32_t kCursor = -5;
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kEmpty = 0x10001;
    static constexpr int32_t kBeyondEnd = 0x10002;
    // Item value of an empty (released) slot of an owner list.
    static constexpr Item kEmptySlot = ~static_cast<Item>(0);

    // Makes the first block at once (capacity 0 = 10).
    explicit qelPtrList(uint32_t capacity = 0);
    virtual ~qelPtrList();
    qelPtrList(const qelPtrList&) = delete;
    qelPtrList& operator=(const qelPtrList&) = delete;

    // --- virtual item operations ---
    // Three-way comparison of two keys as signed values (never subtracts).
    virtual int32_t Compare(Item a, Item b);
    virtual Item Transform(Item item, bool& skip, bool& again);
    virtual Item KeyOf(Item item);
    // Releases what the item in the slot owns; default nothing.
    virtual void DestroyItem(Item* slot);
    virtual Item CopyItem(Item item);
    // First position from start with Compare(KeyOf(item), key) == 0, or -1.
    virtual int32_t Find(Item key, int32_t start = 0);
    virtual bool Accept(Item key, Item item);
    // Compacts and sorts by Compare(KeyOf(a), KeyOf(b)); a stable merge sort
    // that tolerates comparisons that are not a strict weak ordering.
    virtual void Sort();
    // A new heap list of this kind with capacity 10.
    virtual void CreateNew(qelPtrList*& result);

    // --- settings ---
    void SetBlockCapacity(uint32_t capacity) noexcept {
        chain_.blockCapacity = capacity ? capacity : 10;
    }
    uint32_t GetBlockCapacity() const noexcept { return chain_.blockCapacity; }
    void SetDefaultItem(Item item) noexcept { defaultItem_ = item; }
    Item GetDefaultItem() const noexcept { return defaultItem_; }

    // DestroyItem on every item, frees all blocks, default block capacity 10
    // and default item 0 again, and one new block (capacity 0 = 10).
    void Reset(uint32_t capacity = 0);
    void Compact();
    void CompactExact();

    // --- access ---
    int32_t GetCount() const noexcept { return static_cast<int32_t>(chain_.Count()); }
    // Slot of a position or code; invalid positions (and end/cursor codes on
    // an empty list) give the scratch slot holding the default item.
    Item* At(int32_t position);
    Item* GetItem(int32_t position) { return At(position); }
    Item* GetAt(int32_t position) noexcept {
        uint32_t p = static_cast<uint32_t>(position);
        if (p < chain_.Count()) return reinterpret_cast<Item*>(chain_.Slot(p));
        return Scratch();
    }
    // Value at a position (the default item when invalid).
    Item Get(int32_t position) noexcept { return *GetAt(position); }
    // -1 append (the new slot holds 0), -3 last, other codes remove last.
    Item* EndItem(int32_t code);
    Item* CursorItem(int32_t code) noexcept;
    // Appends one item; returns its position.
    int32_t AppendItem(Item item);

    int32_t SetCursor(int32_t position) noexcept;
    int32_t GetCursor() const noexcept { return chain_.ValidCursor(); }
    int32_t SetCount(int32_t n) noexcept;

    // --- at the cursor (as qelChunkArray) ---
    int32_t InsertAtCursor(int32_t count);
    int32_t RemoveAtCursor(int32_t count);
    int32_t MoveFromCursor(int32_t position, int32_t count);
    int32_t InsertRangeAtCursor(qelPtrList& other, int32_t start, int32_t count);
    int32_t RemoveDuplicates();

    // --- whole-list operations ---
    // With take: other's blocks are linked behind this list's (an empty
    // other only has its blocks freed); other is left without blocks.
    void AppendList(qelPtrList& other, bool take);
    void Append(qelPtrList& other) { AppendList(other, false); }
    int32_t CopyRange(qelPtrList& other, int32_t start, int32_t count);
    int32_t Assign(qelPtrList& other) { return CopyRange(other, 0, -1); }
    // Appends CopyItem(item) of every item of other.
    void AppendCopies(qelPtrList& other);
    qelPtrList& AssignFrom(qelPtrList& other);
    qelPtrList& AppendFrom(qelPtrList& other) {
        AppendCopies(other);
        return *this;
    }
    void AppendTransformed(qelPtrList& other);
    void AppendAccepted(qelPtrList& other);
    void AppendUnion(qelPtrList& a, qelPtrList& b);
    void AppendIntersection(qelPtrList& a, qelPtrList& b);
    void AppendDifference(qelPtrList& a, qelPtrList& b);
    void CopyDistinctTo(qelPtrList& target, bool useCopyItem);
    bool Contains(qelPtrList& other);
    bool IsSameSet(qelPtrList& other) { return Contains(other) && other.Contains(*this); }
    // Same count and equal item values at every position.
    bool IsEqual(const qelPtrList& other) const noexcept;
    // For each position below n, whether a key (KeyOf) of this list names
    // it; keys at or beyond n are ignored.
    std::vector<bool> MarkPositions(int32_t n);

    // --- arrays of values ---
    // Appends count 32-bit values (sign-extended), or with count -1 the
    // values before the first one equal to terminator.
    void AppendInts(const int32_t* values, int32_t count, int32_t terminator = 0);
    // The same for 16-bit values, each stored as a qelShortValue.
    void AppendShorts(const uint16_t* values, int32_t count, uint16_t terminator = 0);
    // The same for pointer-sized items.
    void AppendItems(const Item* values, int32_t count, Item terminator = 0);
    void AppendZeroTerminated(const int32_t* values) { AppendInts(values, -1, 0); }
    void SetFromInts(const int32_t* values) {
        Reset(0);
        AppendInts(values, -1, 0);
    }
    // A new block (qelUtilities::Alloc; the caller frees it with free())
    // holding the items then the default item.
    Item* ToArray() const;
    void** ToPointerArray() const { return reinterpret_cast<void**>(ToArray()); }
    // A new block of count + 1 16-bit values: the low halves of the items,
    // then of the default item. With freeBlocks the list's blocks are freed
    // (items not destroyed); only Reset or destruction may follow.
    uint16_t* ToShortArray(bool freeBlocks = false);

    // --- inspection ---
    bool HasBlocks() const noexcept { return chain_.HasBlocks(); }
    uint32_t GetBlockCount() const noexcept { return chain_.BlockCount(); }
    uint32_t GetUsedBlockCount() const noexcept { return chain_.UsedBlockCount(); }
    uint32_t GetBlockCapacityAt(uint32_t index) const noexcept {
        return chain_.BlockCapacity(index);
    }
    int32_t GetLastIndex() const noexcept { return chain_.LastIndex(); }

protected:
    Item* Scratch() noexcept {
        scratch_ = defaultItem_;
        return &scratch_;
    }
    void EnsureBlock();
    Item* AppendSlot();
    // Frees all blocks without destroying items.
    void FreeBlocks() noexcept { chain_.FreeBlocks(); }

    qelChunkChain chain_;
    Item defaultItem_ = 0;
    Item scratch_ = 0;
};

// A 16-bit value stored in the low half of a list item (the rest zero).
struct qelShortValue {
    static qelPtrList::Item Make(uint16_t value) noexcept { return value; }
    static uint16_t Get(qelPtrList::Item item) noexcept { return static_cast<uint16_t>(item); }
    // Writes only the low 16 bits.
    static void Set(qelPtrList::Item& item, uint16_t value) noexcept {
        item = (item & ~static_cast<qelPtrList::Item>(0xFFFF)) | value;
    }
};

// Pointer list whose item keys may come from a field of the record an item
// points to: width 1, 2 or 4 takes the zero-extended 8-, 16- or 32-bit field
// at the key offset; any other width takes the item itself.
class qelBlockList : public qelPtrList {
public:
    explicit qelBlockList(uint32_t capacity = 0) : qelPtrList(capacity) {}

    Item KeyOf(Item item) override;
    void CreateNew(qelPtrList*& result) override;

    void SetKeyField(int32_t offset, uint32_t width) noexcept {
        keyOffset = offset;
        keyWidth = width;
    }
    void ClearKeyField() noexcept { SetKeyField(-1, 0); }

    int32_t keyOffset = -1;
    uint32_t keyWidth = 0;
};

// Pointer list that owns what its items point to. Ownership modes:
// 0 not owned; 1 blocks freed with free(); 2 released through DestroyItem
// (a derived list overriding it must call ReleaseAll in its own destructor,
// since a base destructor cannot reach the override); 3 qelRefCounted
// objects, released once. The item value kEmptySlot (-1) marks a released
// slot; releases skip it.
class qelOwnerPtrList : public qelBlockList {
public:
    explicit qelOwnerPtrList(uint32_t capacity = 0) : qelBlockList(capacity) {}
    ~qelOwnerPtrList() override;

    static constexpr int16_t kNotOwned = 0;
    static constexpr int16_t kOwnBlocks = 1;
    static constexpr int16_t kOwnByDestroyItem = 2;
    static constexpr int16_t kOwnRefCounted = 3;

    void CreateNew(qelPtrList*& result) override;
    // Releases the item at position (unless -1 or the default item) and
    // stores -1 in its slot.
    virtual void FreeAt(int32_t position);
    // FreeAt at Find(KeyOf(pointer)); returns the position or -1.
    virtual int32_t Remove(void* pointer);

    // Releases every item that is not -1, frees all blocks, Reset(0).
    void ReleaseAll();
    // n = 0: ReleaseAll; otherwise FreeAt from n to the end, SetCount(n).
    void Truncate(int32_t n);
    // Adds a non-null pointer (into the first -1 slot with reuseEmpty, else
    // appended); returns the pointer.
    void* Add(void* pointer, bool reuseEmpty = false);
    // A new block of size bytes (qelUtilities::Alloc) appended as an item.
    void* AllocAdd(size_t size);
    // Resizes a block of the list and stores it in its slot; null, with
    // nothing changed, when the pointer is not in the list.
    void* Realloc(void* pointer, size_t size);
    // Removes the -1 slots keeping the order; one exact block.
    void Pack();

    int16_t ownershipMode = kOwnBlocks;

protected:
    // Releases the item in the slot by the ownership mode (0 and -1 skipped).
    void ReleaseItem(Item* slot);
};

// Fixed-size cells carved from blocks that an owner list holds; constant-time
// Alloc and Free. Each free cell's first pointer-sized word links the next
// free cell, so a cell is at least pointer-sized (8 bytes here).
class qelFixedPool {
public:
    qelFixedPool();
    virtual ~qelFixedPool();
    qelFixedPool(const qelFixedPool&) = delete;
    qelFixedPool& operator=(const qelFixedPool&) = delete;

    static constexpr uint32_t kMinCellSize = sizeof(void*);

    // Links the cells of a block of `size` bytes in address order, the last
    // to null; returns the block.
    virtual void* Carve(void* block, size_t size);

    // count 0: releases all blocks and empties the free list. Otherwise, when
    // the pool has no block yet: cell size max(size, kMinCellSize) and one
    // block of count cells; with blocks already, nothing.
    void Init(uint32_t count, uint32_t size);
    // A cell (not cleared); a further block of cellsPerBlock cells is made
    // when the free list is empty.
    void* Alloc();
    // Returns a cell to the free list; ignored while the pool is destroyed
    // and for null.
    void Free(void* cell) noexcept;

    uint32_t GetCellSize() const noexcept { return cellSize_; }
    uint32_t GetBlockCount() const noexcept {
        return static_cast<uint32_t>(blocks_.GetCount());
    }

    static constexpr uint32_t kDestroying = 1;
    uint32_t flags = 0;
    uint32_t cellsPerBlock = 100;

private:
    void AddBlock(uint32_t cells);

    uint32_t cellSize_ = kMinCellSize;
    void* freeHead_ = nullptr;
    qelOwnerPtrList blocks_;
};
