/*
 * Checks the pointer list and the types built on it. A qelPtrList stores Item words across a chain
 * of blocks and has a cursor and position codes. A bad position gives a slot holding a default
 * item. Subclasses override the virtual hooks DestroyItem, KeyOf and Compare. qelBlockList can key
 * items on a field of the record each item points to. qelOwnerPtrList frees, releases or destroys
 * its items according to ownershipMode, and marks emptied slots with kEmptySlot. qelFixedPool
 * hands out fixed-size cells from blocks through a free list. Tests build lists with Fill and read
 * them back by index through Values.
 */
#include "foundation/PtrList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "foundation/RefCounted.h"
#include "foundation/Utilities.h"

namespace {

using Item = qelPtrList::Item;
using V = std::vector<Item>;
// kEmptySlot equals -1 widened with its sign to Item width, as the SetFromInts case shows; owner
// lists put it in slots they empty.
constexpr Item kMinus1 = qelPtrList::kEmptySlot;

// Reads by index only, so comparisons check Get across block boundaries, whatever the block
// layout.
V Values(qelPtrList& l) {
    V out;
    for (int32_t i = 0; i < l.GetCount(); ++i) out.push_back(l.Get(i));
    return out;
}

void Fill(qelPtrList& l, std::initializer_list<Item> items) {
    for (Item v : items) l.AppendItem(v);
}

// A position outside 0..count-1 yields a pointer to a scratch slot holding the default item, never
// null, so callers can dereference it; writes there never reach the list. SetDefaultItem changes
// what bad positions return.
TEST(PtrListTest, InvalidPositionsYieldScratchSlotWithDefaultItem) {
    qelPtrList l;
    Fill(l, {1, 2, 3});
    Item* s = l.GetAt(5);
    EXPECT_EQ(*s, 0u);
    *s = 77;  // a write to the scratch slot is lost
    EXPECT_EQ(Values(l), (V{1, 2, 3}));
    EXPECT_EQ(*l.GetAt(-1), 0u);
    l.SetDefaultItem(9);
    EXPECT_EQ(*l.At(3), 9u);
    EXPECT_EQ(l.Get(100), 9u);
    EXPECT_EQ(*l.CursorItem(qelPtrList::kCursor), 9u);  // no cursor
}

TEST(PtrListTest, EmptyListCodesAndResults) {
    qelPtrList l;
    l.SetDefaultItem(5);
    EXPECT_EQ(*l.EndItem(qelPtrList::kLast), 5u);
    EXPECT_EQ(*l.EndItem(qelPtrList::kRemoveLast), 5u);
    EXPECT_EQ(*l.At(qelPtrList::kAdvance), 5u);
    // An empty list answers SetCursor and SetCount with 0x10001; with three items, a position past
    // the end gives 0x10002, while shrinking to 2 gives 0 and drops the last item.
    EXPECT_EQ(l.SetCursor(0), 0x10001);
    EXPECT_EQ(l.SetCount(0), 0x10001);
    Fill(l, {1, 2, 3});
    EXPECT_EQ(l.SetCount(4), 0x10002);
    EXPECT_EQ(l.SetCursor(3), 0x10002);
    EXPECT_EQ(l.SetCount(2), 0);
    EXPECT_EQ(Values(l), (V{1, 2}));
}

TEST(PtrListTest, ConstructionMakesFirstBlock) {
    qelPtrList a, b(4);
    EXPECT_EQ(a.GetBlockCount(), 1u);
    // The first block's capacity comes from the constructor (10 when none is given), while
    // GetBlockCapacity, the size of each later block, stays 10.
    EXPECT_EQ(a.GetBlockCapacityAt(0), 10u);
    EXPECT_EQ(b.GetBlockCapacityAt(0), 4u);
    EXPECT_EQ(b.GetBlockCapacity(), 10u);
    for (int i = 0; i < 25; ++i) b.AppendItem(static_cast<Item>(i));
    EXPECT_EQ(b.GetBlockCount(), 4u);  // 4 + 10 + 10 + 10
    EXPECT_EQ(b.GetLastIndex(), 0);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(b.Get(i), static_cast<Item>(i));
}

TEST(PtrListTest, PositionCodesAndCursor) {
    qelPtrList l(2);
    Fill(l, {10, 11, 12});
    EXPECT_EQ(*l.At(qelPtrList::kLast), 12u);
    std::vector<Item> seen;
    // kAdvance steps the cursor and wraps from the last item to the first: 10, 11, 12, 10, 11
    // leaves the cursor on index 1, which kCursor then reads.
    for (int i = 0; i < 5; ++i) seen.push_back(*l.At(qelPtrList::kAdvance));
    EXPECT_EQ(seen, (V{10, 11, 12, 10, 11}));
    EXPECT_EQ(*l.At(qelPtrList::kCursor), 11u);
    // kRemoveLast removes 12 yet returns a slot still holding it; kAppend adds a zeroed slot and
    // returns it for the caller to fill.
    EXPECT_EQ(*l.At(qelPtrList::kRemoveLast), 12u);
    EXPECT_EQ(l.GetCount(), 2);
    Item* slot = l.At(qelPtrList::kAppend);
    EXPECT_EQ(*slot, 0u);
    *slot = 44;
    EXPECT_EQ(Values(l), (V{10, 11, 44}));
}

TEST(PtrListTest, AppendIntsShortsAndItems) {
    const int32_t ints[] = {7, 9, 0, 5};
    qelPtrList l;
    // A negative count means copy until the terminator given last (0 here), giving 7 and 9; a
    // count of 4 copies the 0 as well.
    l.AppendInts(ints, -1, 0);
    EXPECT_EQ(Values(l), (V{7, 9}));
    l.AppendInts(ints, 4, 0);
    EXPECT_EQ(Values(l), (V{7, 9, 7, 9, 0, 5}));
    const int32_t terminated[] = {-1, 3, 0};
    // SetFromInts replaces the contents and widens -1 with its sign, giving kEmptySlot, while
    // AppendShorts widens 0xFFFF without sign.
    l.SetFromInts(terminated);
    EXPECT_EQ(Values(l), (V{kMinus1, 3}));  // sign-extended
    const uint16_t shorts[] = {0xFFFF, 2, 0};
    qelPtrList s;
    s.AppendShorts(shorts, -1, 0);
    EXPECT_EQ(Values(s), (V{0xFFFF, 2}));
    Item item = 0x12340000;
    // Only the low 16 bits change: 0x12340000 with 0xBEEF gives 0x1234BEEF.
    qelShortValue::Set(item, 0xBEEF);
    EXPECT_EQ(item, 0x1234BEEFu);
    EXPECT_EQ(qelShortValue::Get(item), 0xBEEF);
    const Item items[] = {5, 6, 99, 7};
    qelPtrList p;
    // The terminator here is 99, so neither 99 nor the 7 after it is taken.
    p.AppendItems(items, -1, 99);
    EXPECT_EQ(Values(p), (V{5, 6}));
}

TEST(PtrListTest, ToArrayAndToShortArray) {
    qelPtrList l(2);
    Fill(l, {1, 2, 3});
    // ToArray returns a malloc'd copy, released with free, with one extra entry after the items,
    // here 0.
    Item* a = l.ToArray();
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[1], 2u);
    EXPECT_EQ(a[2], 3u);
    EXPECT_EQ(a[3], 0u);
    std::free(a);
    l.SetDefaultItem(0x10007);
    // The extra entry of ToShortArray is the default item cut to 16 bits: 0x10007 gives 7.
    uint16_t* s = l.ToShortArray();
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[2], 3);
    EXPECT_EQ(s[3], 7);
    std::free(s);
    EXPECT_EQ(l.GetCount(), 3);
    // With true the list's blocks are freed after the copy; after Reset(0) the list takes items
    // again.
    s = l.ToShortArray(true);
    std::free(s);
    EXPECT_FALSE(l.HasBlocks());
    l.Reset(0);
    l.AppendItem(4);
    EXPECT_EQ(Values(l), (V{4}));
    // ToPointerArray also ends with one extra entry, a null pointer.
    void** p = l.ToPointerArray();
    EXPECT_EQ(p[0], reinterpret_cast<void*>(4));
    EXPECT_EQ(p[1], nullptr);
    std::free(p);
}

class CountingList : public qelPtrList {
public:
    // Records each item handed to DestroyItem, so tests can see what Reset and RemoveAtCursor
    // release.
    void DestroyItem(Item* slot) override { destroyed.push_back(*slot); }
    V destroyed;
};

TEST(PtrListTest, ResetDestroysItemsAndRestoresDefaults) {
    CountingList l;
    Fill(l, {1, 2});
    l.SetDefaultItem(8);
    l.SetBlockCapacity(50);
    // Reset passes every item to DestroyItem in order, puts the default item back to 0 and the
    // later-block capacity back to 10; its argument sizes the new first block.
    l.Reset(3);
    EXPECT_EQ(l.destroyed, (V{1, 2}));
    EXPECT_EQ(l.GetDefaultItem(), 0u);
    EXPECT_EQ(l.GetBlockCapacity(), 10u);
    EXPECT_EQ(l.GetBlockCapacityAt(0), 3u);
    EXPECT_EQ(l.GetCount(), 0);
}

TEST(PtrListTest, InsertRemoveAndMoveAtCursor) {
    CountingList l;
    l.SetBlockCapacity(2);
    Fill(l, {1, 2, 3, 4, 5});
    l.SetCursor(1);
    // RemoveAtCursor(2) removes the cursor item and the one after it (2 and 3) and returns the new
    // count 3. It leaves the cursor on index 0, the item before the removed run. The destroy order
    // is not fixed, so it is sorted before comparing.
    EXPECT_EQ(l.RemoveAtCursor(2), 3);
    EXPECT_EQ(Values(l), (V{1, 4, 5}));
    EXPECT_EQ(l.GetCursor(), 0);
    V d = l.destroyed;
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (V{2, 3}));
    // InsertAtCursor adds two zero items after the cursor item and returns the new count.
    EXPECT_EQ(l.InsertAtCursor(2), 5);
    EXPECT_EQ(Values(l), (V{1, 0, 0, 4, 5}));
    l.SetCursor(-1);
    EXPECT_EQ(l.MoveFromCursor(3, 2), 0);
    EXPECT_EQ(Values(l), (V{4, 5, 0, 1, 0}));
    qelPtrList other;
    Fill(other, {8, 9});
    l.SetCursor(4);
    // With the cursor on the last index, inserting all of other (count -1) appends 8 and 9. It
    // returns the count 7 and leaves the cursor on the last inserted item.
    EXPECT_EQ(l.InsertRangeAtCursor(other, 0, -1), 7);
    EXPECT_EQ(Values(l), (V{4, 5, 0, 1, 0, 8, 9}));
    EXPECT_EQ(l.GetCursor(), 6);
}

TEST(PtrListTest, AppendListTakeAndCopy) {
    qelPtrList a, b(3), empty;
    Fill(a, {1});
    for (Item i = 10; i < 17; ++i) b.AppendItem(i);
    // With true, b's items move into a and b is left with no blocks, so it is Reset before further
    // use.
    a.AppendList(b, true);
    EXPECT_EQ(Values(a), (V{1, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_FALSE(b.HasBlocks());
    b.Reset(0);
    a.AppendList(empty, true);  // an empty list only has its blocks freed
    EXPECT_FALSE(empty.HasBlocks());
    EXPECT_EQ(a.GetCount(), 8);
    qelPtrList c;
    Fill(c, {5, 6});
    // Append copies, so c keeps its items.
    a.Append(c);
    EXPECT_EQ(Values(a), (V{1, 10, 11, 12, 13, 14, 15, 16, 5, 6}));
    EXPECT_EQ(Values(c), (V{5, 6}));
    // Index 10 is the first of these thirty appends and 39 the last, so indexing stays right
    // across the blocks joined from b and c.
    for (Item i = 0; i < 30; ++i) a.AppendItem(100 + i);
    EXPECT_EQ(a.Get(39), 129u);
    EXPECT_EQ(a.Get(10), 100u);
}

TEST(PtrListTest, CopyOperationsAndSets) {
    qelPtrList a, b, c;
    Fill(a, {1, 2, 2, 3});
    Fill(b, {3, 4});
    // CopyRange(src, start, count) takes count items from start and returns the resulting count.
    EXPECT_EQ(c.CopyRange(a, 1, 2), 2);
    EXPECT_EQ(Values(c), (V{2, 2}));
    EXPECT_EQ(c.Assign(a), 4);
    EXPECT_TRUE(c.IsEqual(a));
    c.AppendCopies(b);
    EXPECT_EQ(Values(c), (V{1, 2, 2, 3, 3, 4}));
    // The first of each value stays in place and the remaining count is returned: 1 2 2 3 3 4
    // becomes 1 2 3 4.
    EXPECT_EQ(c.RemoveDuplicates(), 4);
    EXPECT_EQ(Values(c), (V{1, 2, 3, 4}));
    qelPtrList u, i, d;
    // Union keeps a's distinct items in order, then b's items a lacks; intersection and difference
    // keep a's order.
    u.AppendUnion(a, b);
    EXPECT_EQ(Values(u), (V{1, 2, 3, 4}));
    i.AppendIntersection(a, b);
    EXPECT_EQ(Values(i), (V{3}));
    d.AppendDifference(a, b);
    EXPECT_EQ(Values(d), (V{1, 2}));
    EXPECT_TRUE(u.Contains(a));
    EXPECT_FALSE(a.Contains(u));
    EXPECT_TRUE(u.IsSameSet(c));
    qelPtrList distinct;
    a.CopyDistinctTo(distinct, false);
    EXPECT_EQ(Values(distinct), (V{1, 2, 3}));
    qelPtrList e1, e2;
    // Two empty lists contain each other, but a non-empty list does not contain an empty one.
    EXPECT_TRUE(e1.Contains(e2));
    EXPECT_FALSE(a.Contains(e1));
    // Find(value, start) gives the first index at or after start, or -1.
    EXPECT_EQ(a.Find(2, 0), 1);
    EXPECT_EQ(a.Find(2, 2), 2);
    EXPECT_EQ(a.Find(7, 0), -1);
}

TEST(PtrListTest, SortComparesSignedAndIsStable) {
    qelPtrList l(2);
    Fill(l, {5, kMinus1, 3, 0, 9, 1});
    // Items compare as signed, so kEmptySlot (-1) sorts first.
    l.Sort();
    EXPECT_EQ(Values(l), (V{kMinus1, 0, 1, 3, 5, 9}));

    // Keys on the low byte only: equal keys keep their order.
    class LowByteList : public qelPtrList {
    public:
        // Sort compares KeyOf results; the items with equal low bytes keep their insertion order,
        // which shows the sort is stable.
        Item KeyOf(Item item) override { return item & 0xFF; }
    } k;
    Fill(k, {0x102, 0x201, 0x302, 0x401});
    k.Sort();
    EXPECT_EQ(Values(k), (V{0x201, 0x401, 0x102, 0x302}));

    class Inconsistent : public qelPtrList {
    public:
        // A comparator that always answers -1 gives no consistent order; Sort must still end and
        // keep every item exactly once.
        int32_t Compare(Item, Item) override { return -1; }
    } bad;
    for (Item i = 0; i < 50; ++i) bad.AppendItem(i);
    bad.Sort();
    V got = Values(bad);
    std::sort(got.begin(), got.end());
    for (Item i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);
}

TEST(PtrListTest, BlockListKeyFromRecordField) {
    struct Record {
        uint32_t a;
        uint16_t key;
        uint8_t small;
        uint8_t pad;
    };
    Record r1{1, 500, 7, 0}, r2{2, 600, 8, 0}, r3{3, 0xFFFF, 9, 0};
    qelBlockList l;
    // keyOffset -1 with keyWidth 0 means no key field, so Find compares the item itself.
    EXPECT_EQ(l.keyOffset, -1);
    EXPECT_EQ(l.keyWidth, 0u);
    for (Record* r : {&r1, &r2, &r3}) l.AppendItem(reinterpret_cast<Item>(r));
    EXPECT_EQ(l.Find(reinterpret_cast<Item>(&r2), 0), 1);  // width 0: the item itself
    // SetKeyField(offset, width) makes Find compare width bytes read at offset in the record each
    // item points to; offset 4, width 2 is Record::key.
    l.SetKeyField(4, 2);
    EXPECT_EQ(l.Find(600, 0), 1);
    EXPECT_EQ(l.Find(0xFFFF, 0), 2);  // zero-extended
    EXPECT_EQ(l.Find(700, 0), -1);
    // Offset 6 with width 1 reads small; offset 0 with width 4 reads a.
    l.SetKeyField(6, 1);
    EXPECT_EQ(l.Find(9, 0), 2);
    l.SetKeyField(0, 4);
    EXPECT_EQ(l.Find(1, 0), 0);
    // Empty and null slots have no record: their key is the item itself.
    l.AppendItem(kMinus1);
    l.AppendItem(0);
    EXPECT_EQ(l.Find(3, 0), 2);
    l.ClearKeyField();
    EXPECT_EQ(l.keyOffset, -1);
    EXPECT_EQ(l.keyWidth, 0u);
}

TEST(PtrListTest, OwnerListAddReuseFreeAtAndPack) {
    qelOwnerPtrList l;
    // In kNotOwned mode, emptying a slot only marks it, so stack ints can be held.
    l.ownershipMode = qelOwnerPtrList::kNotOwned;
    int a = 0, b = 0, c = 0, d = 0;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    // Add ignores a null pointer and returns it; the count stays 3.
    EXPECT_EQ(l.Add(nullptr), nullptr);
    EXPECT_EQ(l.GetCount(), 3);
    // FreeAt puts kEmptySlot in the slot and keeps it, so the count does not drop.
    l.FreeAt(1);
    EXPECT_EQ(l.Get(1), kMinus1);
    l.FreeAt(1);  // already -1: nothing
    l.FreeAt(17);  // invalid: nothing
    // With true, Add reuses the first kEmptySlot slot (index 1) instead of appending.
    EXPECT_EQ(l.Add(&d, true), &d);
    EXPECT_EQ(l.Get(1), reinterpret_cast<Item>(&d));
    EXPECT_EQ(l.GetCount(), 3);
    // Remove returns the index it emptied, then -1 once the pointer is no longer held.
    EXPECT_EQ(l.Remove(&a), 0);
    EXPECT_EQ(l.Remove(&a), -1);
    EXPECT_EQ(l.Get(0), kMinus1);

    qelOwnerPtrList p;
    p.ownershipMode = qelOwnerPtrList::kNotOwned;
    Fill(p, {7, kMinus1, 9, kMinus1});
    // Pack drops kEmptySlot items and leaves one block sized to the count: two items, capacity 2.
    p.Pack();
    EXPECT_EQ(Values(p), (V{7, 9}));
    EXPECT_EQ(p.GetBlockCount(), 1u);
    EXPECT_EQ(p.GetBlockCapacityAt(0), 2u);
    // These steps build 7 9 -1, cut it to 7, append -1 and empty index 0, so only -1 slots remain;
    // Pack removes them all, and Fill then shows the list still takes items.
    Fill(p, {kMinus1});
    p.SetCursor(0);
    p.SetCount(1);
    p.AppendItem(kMinus1);
    p.FreeAt(0);
    p.Pack();  // only -1 slots left
    EXPECT_EQ(p.GetCount(), 0);
    Fill(p, {1, 2, 3});
    EXPECT_EQ(Values(p), (V{1, 2, 3}));
}

TEST(PtrListTest, OwnerListFreesBlocksInModeOne) {
    // In mode 1 the memory each item points to is freed when its slot is emptied, truncated or the
    // list is destroyed.
    qelOwnerPtrList l;  // mode 1 by default
    EXPECT_EQ(l.ownershipMode, 1);
    void* a = l.AllocAdd(16);
    void* b = l.AllocAdd(32);
    std::memset(a, 1, 16);
    // Realloc resizes a held block and stores the new pointer in the same slot; for a pointer the
    // list does not hold it returns null.
    void* b2 = l.Realloc(b, 4000);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(l.Get(1), reinterpret_cast<Item>(b2));
    int notInList = 0;
    EXPECT_EQ(l.Realloc(&notInList, 10), nullptr);
    l.FreeAt(0);  // freed now; ASan reports a double free if released again
    EXPECT_EQ(l.Get(0), kMinus1);
    // AllocAdd appends even though slot 0 holds kEmptySlot, so c lands at index 2.
    void* c = l.AllocAdd(8);
    EXPECT_EQ(l.Get(2), reinterpret_cast<Item>(c));
    l.Truncate(2);  // frees c
    EXPECT_EQ(l.GetCount(), 2);
    // The destructor frees b2 and skips the -1 slot.
}

class Counted : public qelRefCounted {
public:
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }

private:
    int* deaths_;
};

TEST(PtrListTest, OwnerListReleasesRefCountedOnce) {
    int deaths = 0;
    auto* shared = new Counted(&deaths);
    shared->AddRef();  // held by the test too
    {
        qelOwnerPtrList l;
        // kOwnRefCounted calls Release once per item; shared outlives the list because the test's
        // extra reference keeps it at count 1.
        l.ownershipMode = qelOwnerPtrList::kOwnRefCounted;
        l.Add(shared);
        l.Add(new Counted(&deaths));
        l.Add(new Counted(&deaths));
        // FreeAt releases the third object at once (1 death); ReleaseAll then releases the rest
        // and empties the list, so only the second object dies while shared drops to 1.
        l.FreeAt(2);
        EXPECT_EQ(deaths, 1);
        l.ReleaseAll();
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(shared->GetRefCount(), 1u);
        EXPECT_EQ(l.GetCount(), 0);
        l.Add(new Counted(&deaths));
        // Truncate releases the items it cuts, so the destructor finds nothing left and deaths
        // stays 3 after the block ends.
        l.Truncate(0);
        EXPECT_EQ(deaths, 3);
    }
    EXPECT_EQ(deaths, 3);
    shared->Release();
    EXPECT_EQ(deaths, 4);
}

class DestroyingOwner : public qelOwnerPtrList {
public:
    DestroyingOwner() { ownershipMode = kOwnByDestroyItem; }
    // During the base destructor C++ no longer dispatches to this class's DestroyItem override, so
    // ReleaseAll runs here while the override still applies.
    ~DestroyingOwner() override { ReleaseAll(); }
    void DestroyItem(Item* slot) override { destroyed.push_back(*slot); }
    V destroyed;
};

TEST(PtrListTest, OwnerListModeTwoReleasesThroughDestroyItemOnce) {
    DestroyingOwner l;
    Fill(l, {5, 6, 7});
    l.FreeAt(1);
    EXPECT_EQ(l.destroyed, (V{6}));
    l.ReleaseAll();
    EXPECT_EQ(l.destroyed, (V{6, 5, 7}));  // -1 skipped, nothing twice
}

TEST(PtrListTest, FixedPoolCellsAndBlocks) {
    qelFixedPool pool;
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    // A new pool has no blocks; Init(10, 8) sets 8-byte cells and makes a first block of 10.
    pool.Init(10, 8);
    EXPECT_EQ(pool.GetCellSize(), 8u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    std::set<uintptr_t> cells;
    for (int i = 0; i < 10; ++i) {
        void* c = pool.Alloc();
        std::memset(c, 0xAB, 8);
        cells.insert(reinterpret_cast<uintptr_t>(c));
    }
    EXPECT_EQ(cells.size(), 10u);
    // Ten cells of one block lie 8 bytes apart, so the highest minus the lowest address is 9 * 8 =
    // 72.
    EXPECT_EQ(*std::prev(cells.end()) - *cells.begin(), 9u * 8u);  // one block
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    void* eleventh = pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Free(eleventh);
    // Free pushes the cell onto a free list that Alloc pops first, so the cell just freed comes
    // back.
    EXPECT_EQ(pool.Alloc(), eleventh);  // constant-time reuse
    // The second block takes the eleventh cell and 99 more, so it holds 100; the next Alloc needs
    // a third block.
    for (int i = 0; i < 99; ++i) pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    // Init changes nothing while blocks exist; Init(0, 0) frees them all.
    pool.Init(5, 16);  // has blocks: nothing
    EXPECT_EQ(pool.GetCellSize(), 8u);
    pool.Init(0, 0);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    pool.Init(3, 2);  // cells hold at least a link
    // A cell size of 2 is raised to kMinCellSize.
    EXPECT_EQ(pool.GetCellSize(), qelFixedPool::kMinCellSize);
    pool.Free(nullptr);
}

TEST(PtrListTest, FixedPoolIgnoresFreeWhileDestroying) {
    qelFixedPool pool;
    pool.Init(2, 8);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    // While kDestroying is set Free leaves the free list alone, so a never returns to it; b, freed
    // after the flag is cleared, is handed out first.
    pool.flags |= qelFixedPool::kDestroying;
    pool.Free(a);
    pool.flags = 0;
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_NE(pool.Alloc(), a);  // a never went back to the free list
}

TEST(PtrListTest, CreateNewMakesSameKind) {
    qelOwnerPtrList o;
    qelPtrList* made = nullptr;
    // CreateNew makes a fresh object of the caller's own dynamic class, with the default
    // first-block capacity of 10.
    o.CreateNew(made);
    ASSERT_NE(dynamic_cast<qelOwnerPtrList*>(made), nullptr);
    delete made;
    qelBlockList bl;
    bl.CreateNew(made);
    ASSERT_NE(dynamic_cast<qelBlockList*>(made), nullptr);
    EXPECT_EQ(made->GetBlockCapacityAt(0), 10u);
    delete made;
}

}  // namespace
