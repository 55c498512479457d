/*
 * Implements lists of pointer-sized items stored in a chain of blocks (chain_), with a cursor for
 * inserting, removing and moving runs, and linear-search set operations. Virtual hooks (Compare,
 * KeyOf, Transform, Accept, CopyItem, DestroyItem, CreateNew) let subclasses decide how items are
 * keyed, copied and destroyed. qelBlockList reads each item's key from a field of the record it
 * points to. qelOwnerPtrList frees or releases its items according to ownershipMode and marks
 * freed slots with kEmptySlot instead of removing them. qelFixedPool keeps the blocks it carves
 * into equal cells in such an owner list and threads a free list through the unused cells.
 */
#include "foundation/PtrList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/RefCounted.h"
#include "foundation/Utilities.h"

namespace {

using Item = qelPtrList::Item;
// Capacity used whenever a caller passes 0, and for every list made by CreateNew.
constexpr uint32_t kDefaultCapacity = 10;

// A negative count means everything available, otherwise the count is capped: count 5 with 3
// available gives 3, count -1 gives 3.
uint32_t ClampCount(int32_t count, uint32_t available) {
    if (count < 0) return available;
    return std::min(static_cast<uint32_t>(count), available);
}

}  // namespace

// ---------------------------------------------------------------------------
// qelPtrList

qelPtrList::qelPtrList(uint32_t capacity) : chain_(sizeof(Item), kDefaultCapacity) {
    // A first block is added at once, so an empty list still has storage; capacity 0 gives a block
    // of 10.
    chain_.AddBlock(capacity ? capacity : kDefaultCapacity);
}

qelPtrList::~qelPtrList() = default;

// The base order compares items as signed pointer-width integers; answers -1, 0 or 1.
int32_t qelPtrList::Compare(Item a, Item b) {
    auto x = static_cast<intptr_t>(a), y = static_cast<intptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The base passes each item through once. AppendTransformed relies on overrides setting skip to
// drop the result or again to get one more result from the same source.
Item qelPtrList::Transform(Item item, bool& skip, bool& again) {
    skip = false;
    again = false;
    return item;
}

Item qelPtrList::KeyOf(Item item) { return item; }

void qelPtrList::DestroyItem(Item*) {}

Item qelPtrList::CopyItem(Item item) { return item; }

// Linear scan from start (negative counts as 0), comparing KeyOf(item) with key, which must
// already be a key. Answers the first matching index or -1; the set operations below call it for
// each item, so they cost quadratic time.
int32_t qelPtrList::Find(Item key, int32_t start) {
    uint32_t n = chain_.Count();
    for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < n; ++i) {
        Item item;
        std::memcpy(&item, chain_.Slot(i), sizeof item);
        if (Compare(KeyOf(item), key) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// The base accepts every item; AppendAccepted asks the source list, not the target.
bool qelPtrList::Accept(Item, Item) { return true; }

// Compact leaves at most one block, so the comparator can index items directly from FirstData. The
// sort is stable: items with equal keys keep their order.
void qelPtrList::Sort() {
    Compact();
    const Item* items = reinterpret_cast<const Item*>(chain_.FirstData());
    chain_.StableSort([this, items](uint32_t a, uint32_t b) {
        return Compare(KeyOf(items[a]), KeyOf(items[b])) < 0;
    });
}

// Overridden by each subclass so that a new list has the caller's own type.
void qelPtrList::CreateNew(qelPtrList*& result) { result = new qelPtrList(kDefaultCapacity); }

// Every item goes through DestroyItem before the blocks are freed. The block capacity and the
// default item are then restored, and a new block is added (capacity 0 gives 10).
void qelPtrList::Reset(uint32_t capacity) {
    uint32_t n = chain_.Count();
    for (uint32_t i = 0; i < n; ++i) DestroyItem(reinterpret_cast<Item*>(chain_.Slot(i)));
    chain_.FreeBlocks();
    chain_.blockCapacity = kDefaultCapacity;
    defaultItem_ = 0;
    chain_.AddBlock(capacity ? capacity : kDefaultCapacity);
}

// Only a list spread over several blocks is gathered; one block is left as it is.
void qelPtrList::Compact() {
    if (chain_.BlockCount() <= 1) return;
    // The gathered block has one slot more, holding the default item.
    chain_.Gather(sizeof(Item), false);
    std::memcpy(chain_.FirstData() + chain_.Count() * sizeof(Item), &defaultItem_, sizeof(Item));
}

// Runs even on a single block and shrinks it before the default item is written after the last
// item; AppendList uses it before linking a new block behind.
void qelPtrList::CompactExact() {
    if (!chain_.HasBlocks()) return;
    chain_.Gather(sizeof(Item), false);
    chain_.ShrinkSingle(sizeof(Item));
    std::memcpy(chain_.FirstData() + chain_.Count() * sizeof(Item), &defaultItem_, sizeof(Item));
}

// After FreeBlocks a list can have no block at all; appending needs one.
void qelPtrList::EnsureBlock() {
    if (!chain_.HasBlocks()) chain_.AddBlock(chain_.blockCapacity);
}

// The new slot is zeroed, so slots that InsertAtCursor adds hold 0 until callers fill them.
Item* qelPtrList::AppendSlot() {
    EnsureBlock();
    Item* slot = reinterpret_cast<Item*>(chain_.AppendSlot());
    *slot = 0;
    return slot;
}

// Answers the index of the new item.
int32_t qelPtrList::AppendItem(Item item) {
    *AppendSlot() = item;
    return GetCount() - 1;
}

// Cursor codes and end codes get their own handling; any other value is an index for GetAt.
Item* qelPtrList::At(int32_t position) {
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

// On an empty list, kLast and kRemoveLast answer the scratch slot instead of failing; kRemoveLast
// answers what chain_.RemoveLast gives for the removed last slot.
Item* qelPtrList::EndItem(int32_t code) {
    if (code == kAppend) return AppendSlot();
    const uint32_t n = chain_.Count();
    if (n == 0) return Scratch();
    if (code == kLast) return reinterpret_cast<Item*>(chain_.Slot(n - 1));
    return reinterpret_cast<Item*>(chain_.RemoveLast());
}

// An empty list, or no slot at the cursor, answers the scratch slot; kAdvance asks CursorSlot to
// move the cursor.
Item* qelPtrList::CursorItem(int32_t code) noexcept {
    if (chain_.Count() == 0) return Scratch();
    uint8_t* slot = chain_.CursorSlot(code == kAdvance);
    return slot ? reinterpret_cast<Item*>(slot) : Scratch();
}

int32_t qelPtrList::SetCursor(int32_t position) noexcept {
    return chain_.SetCursor(position, kEmpty, kBeyondEnd);
}

int32_t qelPtrList::SetCount(int32_t n) noexcept { return chain_.SetCount(n, kEmpty, kBeyondEnd); }

// Appends count zeroed slots, then rotates them to just after the cursor; InsertRangeAtCursor
// fills them at cursor+1 onward. For [a,b,c] with the cursor at 0 and count 2 the list becomes
// [a,0,0,b,c]. An empty list needs no rotation. A total above kMaxCount is a fatal error. Answers
// the new count.
int32_t qelPtrList::InsertAtCursor(int32_t count) {
    uint32_t old = chain_.Count();
    if (count <= 0) return static_cast<int32_t>(old);
    if (static_cast<uint64_t>(old) + static_cast<uint32_t>(count) > qelChunkChain::kMaxCount)
        qelFatalError::Raise(qelErrMemoryRefused);
    for (int32_t i = 0; i < count; ++i) AppendSlot();
    if (old == 0) return GetCount();
    Compact();
    chain_.RotateInsertedAfterCursor(old, static_cast<uint32_t>(count));
    return GetCount();
}

// The run at the cursor is rotated to the end. Its n items, now at indexes total-n onward, are
// destroyed and cut off, and the cursor goes to c-1. Answers the new count, or 0 for an empty
// list.
int32_t qelPtrList::RemoveAtCursor(int32_t count) {
    uint32_t total = chain_.Count();
    if (total == 0) return 0;
    if (count <= 0) return static_cast<int32_t>(total);
    Compact();
    uint32_t c = 0;
    const uint32_t n = chain_.RotateOutAtCursor(static_cast<uint32_t>(count), c);
    for (uint32_t i = total - n; i < total; ++i)
        DestroyItem(reinterpret_cast<Item*>(chain_.Slot(i)));
    SetCount(static_cast<int32_t>(total - n));
    SetCursor(static_cast<int32_t>(c) - 1);
    return GetCount();
}

// Answers kEmpty for an empty list, otherwise kOk; a count of 0 or less moves nothing.
int32_t qelPtrList::MoveFromCursor(int32_t position, int32_t count) {
    if (chain_.Count() == 0) return kEmpty;
    if (count <= 0) return kOk;
    Compact();
    chain_.MoveRunFromCursor(position, count);
    return kOk;
}

// Copies are made before inserting because other may be this list, whose items the insertion
// shifts. A start past other's end or a count of 0 changes nothing; a negative count takes the
// rest. The cursor ends on the last inserted item: cursor 1 and 3 items fill 2..4 and leave the
// cursor at 4.
int32_t qelPtrList::InsertRangeAtCursor(qelPtrList& other, int32_t start, int32_t count) {
    uint32_t oc = other.chain_.Count();
    if (oc == 0 || count == 0 || static_cast<uint32_t>(start) >= oc) return GetCount();
    uint32_t n = ClampCount(count, oc - static_cast<uint32_t>(start));
    std::vector<Item> copies(n);
    for (uint32_t i = 0; i < n; ++i) copies[i] = CopyItem(other.Get(start + static_cast<int32_t>(i)));
    int32_t c = GetCursor();
    InsertAtCursor(static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) *GetAt(c + 1 + static_cast<int32_t>(i)) = copies[i];
    chain_.cursor = c + static_cast<int32_t>(n);
    return GetCount();
}

// Keeps the first item of each key and removes every later one; i does not advance after a removal
// because the next item slides into place. [x,y,x,y,z] becomes [x,y,z]. The old cursor is kept,
// lowered to the new last index when needed (4 becomes 2), or -1.
int32_t qelPtrList::RemoveDuplicates() {
    int32_t saved = GetCursor();
    uint32_t i = 0;
    while (i < chain_.Count()) {
        int32_t found = Find(KeyOf(Get(static_cast<int32_t>(i))), 0);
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

// With take, other's blocks move into this list and other is left empty. Otherwise its items are
// copied bit for bit (CopyItem is not called) into one new block, with the default item after
// them. An empty target frees its blocks first, so no empty block stays in front.
void qelPtrList::AppendList(qelPtrList& other, bool take) {
    if (&other == this) return;
    uint32_t oc = other.chain_.Count();
    if (oc == 0) {
        if (take) other.chain_.FreeBlocks();
        return;
    }
    if (chain_.Count() == 0)
        chain_.FreeBlocks();
    else
        CompactExact();
    if (take) {
        chain_.TakeBlocks(other.chain_);
    } else {
        uint8_t* copy = chain_.AllocBlock(oc, sizeof(Item));
        other.chain_.CopyOut(copy);
        std::memcpy(copy + oc * sizeof(Item), &defaultItem_, sizeof(Item));
        chain_.LinkBlock(copy, oc, oc);
    }
}

// Replaces this list with other's items from start, count items or the rest when count is
// negative: 5 items, start 1, count -1 copy 4. The kept items are moved as they are, without
// CopyItem. Answers the number copied.
int32_t qelPtrList::CopyRange(qelPtrList& other, int32_t start, int32_t count) {
    uint32_t oc = other.chain_.Count();
    uint32_t first = static_cast<uint32_t>(start);
    uint32_t n = first < oc ? ClampCount(count, oc - first) : 0;
    // Taken before Reset: the other list may be this one.
    std::vector<Item> kept(n);
    for (uint32_t i = 0; i < n; ++i) kept[i] = other.Get(static_cast<int32_t>(first + i));
    if (&other == this) {
        // The kept items live on in the copy: only the others are destroyed.
        for (uint32_t i = 0; i < oc; ++i) {
            if (i < first || i - first >= n) DestroyItem(GetAt(static_cast<int32_t>(i)));
        }
        // The blocks are freed before Reset, so Reset's DestroyItem pass does not reach the kept
        // items.
        chain_.FreeBlocks();
    }
    Reset(0);
    for (Item item : kept) AppendItem(item);
    return static_cast<int32_t>(n);
}

// Every item goes through CopyItem, so owning subclasses can duplicate what they hold.
void qelPtrList::AppendCopies(qelPtrList& other) {
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) AppendItem(CopyItem(other.Get(static_cast<int32_t>(i))));
}

// Assigning a list to itself returns early: Reset would destroy the items it is about to copy.
qelPtrList& qelPtrList::AssignFrom(qelPtrList& other) {
    if (&other == this) return *this;
    Reset(0);
    AppendCopies(other);
    return *this;
}

// Transform is called again on the same source as long as it sets again. Both flags are cleared
// before each call, so one result cannot carry over to the next.
void qelPtrList::AppendTransformed(qelPtrList& other) {
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        Item source = other.Get(static_cast<int32_t>(i));
        bool skip = false, again = false;
        do {
            skip = false;
            again = false;
            Item result = Transform(source, skip, again);
            if (!skip) AppendItem(result);
        } while (again);
    }
}

void qelPtrList::AppendAccepted(qelPtrList& other) {
    uint32_t n = other.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        Item item = other.Get(static_cast<int32_t>(i));
        // Both the key and the test come from the source list's own hooks.
        if (other.Accept(other.KeyOf(item), item)) AppendItem(item);
    }
}

// Items from a, then from b, are appended only when their key is not yet here. This also drops
// repeats within a or b and skips keys this list already held.
void qelPtrList::AppendUnion(qelPtrList& a, qelPtrList& b) {
    qelPtrList* sources[2] = {&a, &b};
    for (qelPtrList* source : sources) {
        uint32_t n = source->chain_.Count();
        for (uint32_t i = 0; i < n; ++i) {
            Item item = source->Get(static_cast<int32_t>(i));
            if (Find(KeyOf(item), 0) < 0) AppendItem(item);
        }
    }
}

// Keeps items of a whose key b holds (by b's Compare), skipping keys already here; a equal to this
// list adds nothing.
void qelPtrList::AppendIntersection(qelPtrList& a, qelPtrList& b) {
    if (&a == this) return;
    uint32_t n = a.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        Item item = a.Get(static_cast<int32_t>(i));
        Item key = KeyOf(item);
        if (b.Find(key, 0) >= 0 && Find(key, 0) < 0) AppendItem(item);
    }
}

// Keeps items of a whose key b lacks and this list lacks too; a equal to this list adds nothing.
void qelPtrList::AppendDifference(qelPtrList& a, qelPtrList& b) {
    if (&a == this) return;
    uint32_t n = a.chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        Item item = a.Get(static_cast<int32_t>(i));
        Item key = KeyOf(item);
        if (b.Find(key, 0) < 0 && Find(key, 0) < 0) AppendItem(item);
    }
}

// Item i is copied only when Find answers i, meaning it is the first of its key. The target is
// reset to capacity n first; copying to itself removes duplicates in place.
void qelPtrList::CopyDistinctTo(qelPtrList& target, bool useCopyItem) {
    if (&target == this) {
        RemoveDuplicates();
        return;
    }
    uint32_t n = chain_.Count();
    target.Reset(n);
    for (uint32_t i = 0; i < n; ++i) {
        Item item = Get(static_cast<int32_t>(i));
        if (Find(KeyOf(item), 0) != static_cast<int32_t>(i)) continue;
        target.AppendItem(useCopyItem ? CopyItem(item) : item);
    }
}

// True when every key of other is found here with this list's Compare. An empty other counts as
// contained only in an empty list.
bool qelPtrList::Contains(qelPtrList& other) {
    if (&other == this) return true;
    uint32_t n = other.chain_.Count();
    if (n == 0) return chain_.Count() == 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (Find(other.KeyOf(other.Get(static_cast<int32_t>(i))), 0) < 0) return false;
    }
    return true;
}

// Compares the stored bits slot by slot in order, without KeyOf or Compare.
bool qelPtrList::IsEqual(const qelPtrList& other) const noexcept {
    uint32_t n = chain_.Count();
    if (n != other.chain_.Count()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (std::memcmp(chain_.Slot(i), other.chain_.Slot(i), sizeof(Item)) != 0) return false;
    }
    return true;
}

// Answers n flags, setting the flag at every key below n: n 4 and keys 1, 3, 7 give
// [false,true,false,true].
std::vector<bool> qelPtrList::MarkPositions(int32_t n) {
    std::vector<bool> marked(n > 0 ? static_cast<size_t>(n) : 0, false);
    const int32_t m = GetCount();
    for (int32_t i = 0; i < m; ++i) {
        const Item key = KeyOf(Get(i));
        if (key < static_cast<Item>(marked.size())) marked[key] = true;
    }
    return marked;
}

// With a negative count, values are read up to the terminator, which is not appended; otherwise
// exactly count values. Each int becomes a pointer-width item.
void qelPtrList::AppendInts(const int32_t* values, int32_t count, int32_t terminator) {
    if (values == nullptr) return;
    if (count < 0) {
        for (; *values != terminator; ++values)
            AppendItem(static_cast<Item>(static_cast<intptr_t>(*values)));
    } else {
        for (int32_t i = 0; i < count; ++i)
            AppendItem(static_cast<Item>(static_cast<intptr_t>(values[i])));
    }
}

void qelPtrList::AppendShorts(const uint16_t* values, int32_t count, uint16_t terminator) {
    if (values == nullptr) return;
    if (count < 0) {
        for (; *values != terminator; ++values) AppendItem(qelShortValue::Make(*values));
    } else {
        for (int32_t i = 0; i < count; ++i) AppendItem(qelShortValue::Make(values[i]));
    }
}

void qelPtrList::AppendItems(const Item* values, int32_t count, Item terminator) {
    if (values == nullptr) return;
    if (count < 0) {
        for (; *values != terminator; ++values) AppendItem(*values);
    } else {
        for (int32_t i = 0; i < count; ++i) AppendItem(values[i]);
    }
}

// Answers a new block of n+1 items ending with the default item; the caller receives the block.
Item* qelPtrList::ToArray() const {
    uint32_t n = chain_.Count();
    auto* block = static_cast<Item*>(qelUtilities::Alloc((static_cast<size_t>(n) + 1) * sizeof(Item)));
    chain_.CopyOut(reinterpret_cast<uint8_t*>(block));
    block[n] = defaultItem_;
    return block;
}

// Each item is turned back to a short by qelShortValue::Get, the default item giving the
// terminator. freeBlocks frees the list's storage without calling DestroyItem.
uint16_t* qelPtrList::ToShortArray(bool freeBlocks) {
    uint32_t n = chain_.Count();
    auto* block =
        static_cast<uint16_t*>(qelUtilities::Alloc((static_cast<size_t>(n) + 1) * sizeof(uint16_t)));
    for (uint32_t i = 0; i < n; ++i) block[i] = qelShortValue::Get(Get(static_cast<int32_t>(i)));
    block[n] = qelShortValue::Get(defaultItem_);
    if (freeBlocks) chain_.FreeBlocks();
    return block;
}

// ---------------------------------------------------------------------------
// qelBlockList

Item qelBlockList::KeyOf(Item item) {
    // Null and released (-1) items have no record to read a key from.
    if (item == 0 || item == kEmptySlot) return item;
    // The key is an unsigned 1-, 2- or 4-byte field at keyOffset of the record the item points to,
    // read with memcpy so that it may be unaligned; any other width makes the item its own key.
    const uint8_t* field = reinterpret_cast<const uint8_t*>(item) + keyOffset;
    switch (keyWidth) {
    case 1:
        return *field;
    case 2: {
        uint16_t v;
        std::memcpy(&v, field, sizeof v);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, field, sizeof v);
        return v;
    }
    default:
        return item;
    }
}

void qelBlockList::CreateNew(qelPtrList*& result) { result = new qelBlockList(kDefaultCapacity); }

// ---------------------------------------------------------------------------
// qelOwnerPtrList

qelOwnerPtrList::~qelOwnerPtrList() { ReleaseAll(); }

void qelOwnerPtrList::CreateNew(qelPtrList*& result) {
    result = new qelOwnerPtrList(kDefaultCapacity);
}

// Null and kEmptySlot items are skipped, and modes other than these three release nothing. The
// slot keeps its value; FreeAt marks it afterwards.
void qelOwnerPtrList::ReleaseItem(Item* slot) {
    Item item = *slot;
    if (item == 0 || item == kEmptySlot) return;
    switch (ownershipMode) {
    case kOwnBlocks:
        std::free(reinterpret_cast<void*>(item));
        break;
    case kOwnByDestroyItem:
        DestroyItem(slot);
        break;
    case kOwnRefCounted:
        reinterpret_cast<qelRefCounted*>(item)->Release();
        break;
    default:
        break;
    }
}

void qelOwnerPtrList::ReleaseAll() {
    if (ownershipMode != kNotOwned) {
        uint32_t n = chain_.Count();
        for (uint32_t i = 0; i < n; ++i) ReleaseItem(reinterpret_cast<Item*>(chain_.Slot(i)));
    }
    chain_.FreeBlocks();
    Reset(0);
}

// 0 releases everything; a negative n or one above the count changes nothing. With 5 items and n
// 2, items 2..4 are released and 2 remain.
void qelOwnerPtrList::Truncate(int32_t n) {
    if (n == 0) {
        ReleaseAll();
        return;
    }
    if (n < 0 || static_cast<uint32_t>(n) > chain_.Count()) return;
    for (int32_t i = n; i < GetCount(); ++i) FreeAt(i);
    SetCount(n);
}

// The slot becomes kEmptySlot instead of being removed, so later positions stay put; Add with
// reuseEmpty and Pack look for these marks. Positions out of range, slots already empty and slots
// equal to the default item are left alone.
void qelOwnerPtrList::FreeAt(int32_t position) {
    if (static_cast<uint32_t>(position) >= chain_.Count()) return;
    Item* slot = reinterpret_cast<Item*>(chain_.Slot(static_cast<uint32_t>(position)));
    Item item = *slot;
    if (item == kEmptySlot || item == defaultItem_) return;
    if (ownershipMode != kNotOwned) ReleaseItem(slot);
    *slot = kEmptySlot;
}

// Searches by the pointer's key and answers the position or -1; the count does not change.
int32_t qelOwnerPtrList::Remove(void* pointer) {
    int32_t position = Find(KeyOf(reinterpret_cast<Item>(pointer)), 0);
    if (position >= 0) FreeAt(position);
    return position;
}

// A null pointer is ignored. With reuseEmpty the first kEmptySlot slot is filled before anything
// is appended.
void* qelOwnerPtrList::Add(void* pointer, bool reuseEmpty) {
    if (pointer == nullptr) return nullptr;
    Item item = reinterpret_cast<Item>(pointer);
    if (reuseEmpty) {
        uint32_t n = chain_.Count();
        for (uint32_t i = 0; i < n; ++i) {
            Item* slot = reinterpret_cast<Item*>(chain_.Slot(i));
            if (*slot == kEmptySlot) {
                *slot = item;
                return pointer;
            }
        }
    }
    AppendItem(item);
    return pointer;
}

// If appending throws, the new block is freed before the exception goes on, so it cannot be lost.
void* qelOwnerPtrList::AllocAdd(size_t size) {
    void* block = qelUtilities::Alloc(size);
    try {
        AppendItem(reinterpret_cast<Item>(block));
    } catch (...) {
        std::free(block);
        throw;
    }
    return block;
}

// Only a pointer held in this list (matched by value, not by key) is resized, and its slot takes
// the new address; an unknown pointer answers null and is not resized.
void* qelOwnerPtrList::Realloc(void* pointer, size_t size) {
    if (pointer == nullptr) return nullptr;
    Item item = reinterpret_cast<Item>(pointer);
    uint32_t n = chain_.Count();
    for (uint32_t i = 0; i < n; ++i) {
        Item* slot = reinterpret_cast<Item*>(chain_.Slot(i));
        if (*slot == item) {
            void* resized = qelUtilities::Realloc(pointer, size);
            *slot = reinterpret_cast<Item>(resized);
            return resized;
        }
    }
    return nullptr;
}

// Non-empty items slide forward in order and the count drops: [a,E,b,E] becomes [a,b]. When
// nothing is left, the chain is cut to 0 and the cursor set to -1.
void qelOwnerPtrList::Pack() {
    Compact();
    uint32_t n = chain_.Count();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Item item = Get(static_cast<int32_t>(i));
        if (item != kEmptySlot) *GetAt(static_cast<int32_t>(kept++)) = item;
    }
    if (kept < n) {
        if (kept == 0) {
            chain_.Truncate(0);
            chain_.cursor = -1;
        } else {
            SetCount(static_cast<int32_t>(kept));
        }
    }
    CompactExact();
}

// ---------------------------------------------------------------------------
// qelFixedPool

qelFixedPool::qelFixedPool() { blocks_.ownershipMode = qelOwnerPtrList::kOwnBlocks; }

// kDestroying is set first, so Free calls made during teardown return without writing into blocks
// being freed.
qelFixedPool::~qelFixedPool() {
    flags |= kDestroying;
    blocks_.ReleaseAll();
    freeHead_ = nullptr;
}

// Each cell's first bytes hold the address of the next cell and the last one holds null: cell size
// 16 and 64 bytes give 4 cells linked 0, 16, 32, 48.
void* qelFixedPool::Carve(void* block, size_t size) {
    auto* bytes = static_cast<uint8_t*>(block);
    size_t cells = size / cellSize_;
    for (size_t i = 0; i < cells; ++i) {
        void* next = i + 1 < cells ? bytes + (i + 1) * cellSize_ : nullptr;
        std::memcpy(bytes + i * cellSize_, &next, sizeof next);
    }
    return block;
}

// The new block's list replaces freeHead_; Alloc calls this only when the free list is empty.
void qelFixedPool::AddBlock(uint32_t cells) {
    if (cells == 0) cells = 1;
    size_t bytes = static_cast<size_t>(cells) * cellSize_;
    void* block = blocks_.AllocAdd(bytes);
    Carve(block, bytes);
    freeHead_ = block;
}

// Count 0 empties the pool. Once the pool has blocks, further calls are ignored and the cell size
// stays fixed; the size is raised to at least kMinCellSize.
void qelFixedPool::Init(uint32_t count, uint32_t size) {
    if (count == 0) {
        blocks_.ReleaseAll();
        freeHead_ = nullptr;
        return;
    }
    if (blocks_.GetCount() != 0) return;
    cellSize_ = std::max(size, kMinCellSize);
    AddBlock(count);
}

// Takes the head of the free list, growing by cellsPerBlock cells first (100 when that is 0) when
// the list is empty.
void* qelFixedPool::Alloc() {
    if (freeHead_ == nullptr) AddBlock(cellsPerBlock ? cellsPerBlock : 100);
    void* cell = freeHead_;
    std::memcpy(&freeHead_, cell, sizeof freeHead_);
    return cell;
}

// The cell goes back to the head, so the next Alloc hands out this cell again.
void qelFixedPool::Free(void* cell) noexcept {
    if ((flags & kDestroying) != 0 || cell == nullptr) return;
    std::memcpy(cell, &freeHead_, sizeof freeHead_);
    freeHead_ = cell;
}
