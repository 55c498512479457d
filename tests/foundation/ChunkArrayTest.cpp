/*
 * Tests qelChunkArray, an array whose elements live in a chain of blocks so that appending never
 * moves an element already stored. Subclasses plug into its virtual hooks: IntArray records
 * destroyed values via DestroyElement, DoublingArray changes copied values via CopySource,
 * SplittingArray uses Transform and Accept, and PairArray changes the element size and Compare.
 * The cases cover the position codes of EndItem, GetItem and CursorItem, how removal and SetCount
 * move the cursor, insertion, removal and moving at the cursor, compaction, appending and copying
 * between arrays, set operations and sorting. A randomized model test at the end checks each step
 * against a std::vector that follows the same rules.
 */
#include "foundation/ChunkArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// An array of 32-bit ints that records the values it destroys.
class IntArray : public qelChunkArray {
public:
    // Reset gives the array its first block, of the given capacity; later blocks use the default
    // block capacity.
    explicit IntArray(uint32_t capacity = 0) { Reset(capacity); }
    ~IntArray() override = default;

    // memcpy reads the 4 bytes without assuming the slot is aligned; values are recorded in the
    // order DestroyElement is called.
    void DestroyElement(void* element) override {
        int32_t v;
        std::memcpy(&v, element, sizeof v);
        destroyed.push_back(v);
    }

    // kAppend returns a new zero-filled slot at the end, which is then written.
    void Push(int32_t v) { *static_cast<int32_t*>(EndItem(kAppend)) = v; }
    void PushAll(std::initializer_list<int32_t> values) {
        for (int32_t v : values) Push(v);
    }
    // GetAt returns null outside the range, and At dereferences it without a check, so callers
    // pass only valid indexes.
    int32_t At(int32_t i) const { return *static_cast<int32_t*>(GetAt(i)); }
    std::vector<int32_t> Values() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < GetCount(); ++i) out.push_back(At(i));
        return out;
    }

    std::vector<int32_t> destroyed;
};

using V = std::vector<int32_t>;

// With no elements every lookup is null, and SetCursor and SetCount return the same nonzero code.
// The defaults are a block capacity of 10 and 4-byte elements.
TEST(ChunkArrayTest, NewArrayAfterResetIsEmpty) {
    IntArray a;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetAt(0), nullptr);
    EXPECT_EQ(a.EndItem(qelChunkArray::kLast), nullptr);
    EXPECT_EQ(a.EndItem(qelChunkArray::kRemoveLast), nullptr);
    EXPECT_EQ(a.CursorItem(qelChunkArray::kAdvance), nullptr);
    EXPECT_EQ(a.SetCursor(0), 0x10010);
    EXPECT_EQ(a.SetCount(0), 0x10010);
    EXPECT_EQ(a.GetCursor(), -1);
    EXPECT_EQ(a.GetBlockCapacity(), 10u);
    EXPECT_EQ(a.GetElementSize(), 4u);
    EXPECT_EQ(a.GetLastIndex(), -1);
}

// Without Reset a plain array has no block at all; the first append creates one.
TEST(ChunkArrayTest, ConstructedArrayHasNoBlockAndAppendMakesOne) {
    qelChunkArray a;
    EXPECT_FALSE(a.HasBlocks());
    EXPECT_NE(a.EndItem(qelChunkArray::kAppend), nullptr);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetBlockCount(), 1u);
}

// 25 elements at 10 per block take 3 blocks; GetLastIndex reads 4, the last element's slot in the
// third block (24 − 20). GetItem also takes a plain non-negative index.
TEST(ChunkArrayTest, AppendingFillsBlocksOfDefaultCapacity) {
    IntArray a;
    for (int i = 0; i < 25; ++i) a.Push(i);
    EXPECT_EQ(a.GetCount(), 25);
    ASSERT_EQ(a.GetBlockCount(), 3u);
    for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(a.GetBlockCapacityAt(b), 10u);
    EXPECT_EQ(a.GetLastIndex(), 4);
    EXPECT_EQ(a.At(24), 24);
    EXPECT_EQ(a.GetAt(25), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(a.At(i), i);
    EXPECT_EQ(*static_cast<int32_t*>(a.EndItem(qelChunkArray::kLast)), 24);
    EXPECT_EQ(*static_cast<int32_t*>(a.GetItem(3)), 3);
    EXPECT_EQ(*a.ElementAt<int32_t>(7), 7);
}

// SetCount(1) keeps the blocks that held 101..114, yet each slot handed out again reads 0.
TEST(ChunkArrayTest, NewElementsAreZeroFilledEvenInReusedBlocks) {
    IntArray a;
    for (int i = 0; i < 15; ++i) a.Push(100 + i);
    ASSERT_EQ(a.SetCount(1), 0);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(a.EndItem(qelChunkArray::kAppend)), 0);
}

// The address of element 0 stays the same across 1000 appends because full blocks are never
// reallocated.
TEST(ChunkArrayTest, AppendingNeverMovesElements) {
    IntArray a;
    a.Push(1);
    void* first = a.GetAt(0);
    for (int i = 0; i < 1000; ++i) a.Push(i);
    EXPECT_EQ(a.GetAt(0), first);
}

// A count above the current one, or a negative one, is refused with a code that differs from the
// empty-array code and changes nothing. Truncating keeps all 3 blocks with only 1 in use and calls
// DestroyElement for nothing; the spare blocks are reused before a fourth is added.
TEST(ChunkArrayTest, SetCountTruncatesAndKeepsSpareBlocks) {
    IntArray a;
    for (int i = 0; i < 25; ++i) a.Push(i);
    EXPECT_EQ(a.SetCount(5), 0);
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a.GetAt(7), nullptr);
    EXPECT_EQ(a.SetCount(8), 0x10011);
    EXPECT_EQ(a.SetCount(-1), 0x10011);
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a.GetBlockCount(), 3u);
    EXPECT_EQ(a.GetUsedBlockCount(), 1u);
    EXPECT_TRUE(a.destroyed.empty());  // SetCount destroys nothing
    for (int i = 5; i < 30; ++i) a.Push(i);
    EXPECT_EQ(a.GetBlockCount(), 3u);  // spare blocks taken again
    EXPECT_EQ(a.GetCount(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(a.At(i), i);
    a.Push(30);
    EXPECT_EQ(a.GetBlockCount(), 4u);
}

// Truncating below the cursor moves it to the new last index, 11. A count of 0 clears it to -1,
// and later appends do not bring it back.
TEST(ChunkArrayTest, SetCountMovesCursorAndZeroClearsIt) {
    IntArray a;
    for (int i = 0; i < 25; ++i) a.Push(i);
    ASSERT_EQ(a.SetCursor(20), 0);
    EXPECT_EQ(a.SetCount(12), 0);
    EXPECT_EQ(a.GetCursor(), 11);
    EXPECT_EQ(a.SetCount(0), 0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCursor(), -1);
    a.Push(1);
    EXPECT_EQ(a.GetCursor(), -1);
}

// The returned slot still holds the removed value, so the caller can read it before a later append
// reuses the slot.
TEST(ChunkArrayTest, RemoveLastReturnsTheRemovedSlot) {
    IntArray a;
    a.Push(42);
    auto* slot = static_cast<int32_t*>(a.EndItem(qelChunkArray::kRemoveLast));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, 42);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.EndItem(qelChunkArray::kRemoveLast), nullptr);
}

// Removing one by one across block boundaries keeps the cursor below the count and destroys
// nothing.
TEST(ChunkArrayTest, RemoveLastAcrossBlocks) {
    IntArray a;
    for (int i = 0; i < 21; ++i) a.Push(i);
    ASSERT_EQ(a.SetCursor(20), 0);
    for (int i = 20; i >= 0; --i) {
        auto* slot = static_cast<int32_t*>(a.GetItem(qelChunkArray::kRemoveLast));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(*slot, i);
        EXPECT_EQ(a.GetCount(), i);
        if (i > 0) {
            EXPECT_EQ(a.At(i - 1), i - 1);
        }
        EXPECT_LT(a.GetCursor(), a.GetCount());
    }
    EXPECT_TRUE(a.destroyed.empty());
}

// Within one block the recorded cursor is only clamped, never cleared: 2 becomes 1, then 0. Once
// the array is empty GetCursor reports -1, but the stored 0 becomes valid again after the next
// append.
TEST(ChunkArrayTest, RemoveLastInSingleBlockKeepsCursorValueOfEmptiedArray) {
    IntArray a;
    a.PushAll({1, 2, 3});
    ASSERT_EQ(a.SetCursor(2), 0);
    a.EndItem(qelChunkArray::kRemoveLast);
    EXPECT_EQ(a.GetCursor(), 1);
    a.EndItem(qelChunkArray::kRemoveLast);
    a.EndItem(qelChunkArray::kRemoveLast);
    EXPECT_EQ(a.GetCursor(), -1);  // reads as -1 while empty
    a.Push(7);
    EXPECT_EQ(a.GetCursor(), 0);  // the kept value is valid again
}

// Advancing from -1 lands on element 0 and wraps from the last element back to the first; the
// seventh call returns 10 at index 0, and kCursor reads without moving.
TEST(ChunkArrayTest, AdvancingCursorWrapsToFirst) {
    IntArray a;
    a.PushAll({10, 11, 12});
    std::vector<int32_t> seen;
    for (int i = 0; i < 7; ++i)
        seen.push_back(*static_cast<int32_t*>(a.GetItem(qelChunkArray::kAdvance)));
    EXPECT_EQ(seen, (V{10, 11, 12, 10, 11, 12, 10}));
    EXPECT_EQ(*static_cast<int32_t*>(a.GetItem(qelChunkArray::kCursor)), 10);
    EXPECT_EQ(a.GetCursor(), 0);
}

// Blocks of 3 spread 8 elements over 3 blocks, so advancing crosses block boundaries before the
// ninth call wraps to 0.
TEST(ChunkArrayTest, AdvancingAcrossBlocks) {
    IntArray a(3);
    for (int i = 0; i < 8; ++i) a.Push(i);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(a.CursorItem(qelChunkArray::kAdvance)), i);
    EXPECT_EQ(*static_cast<int32_t*>(a.CursorItem(qelChunkArray::kAdvance)), 0);
}

// The cursor is still -1, so kCursor has no element to return.
TEST(ChunkArrayTest, CursorItemWithoutCursorIsNull) {
    IntArray a;
    a.Push(1);
    EXPECT_EQ(a.CursorItem(qelChunkArray::kCursor), nullptr);
}

// An out-of-range position is refused and leaves the old cursor in place; -1 is accepted and
// clears it.
TEST(ChunkArrayTest, SetCursorResults) {
    IntArray a;
    a.PushAll({1, 2, 3});
    EXPECT_EQ(a.SetCursor(3), 0x10011);
    EXPECT_EQ(a.SetCursor(-7), 0x10011);
    EXPECT_EQ(a.SetCursor(2), 0);
    EXPECT_EQ(a.GetCursor(), 2);
    EXPECT_EQ(a.SetCursor(5), 0x10011);
    EXPECT_EQ(a.GetCursor(), 2);
    EXPECT_EQ(a.SetCursor(-1), 0);
    EXPECT_EQ(a.GetCursor(), -1);
}

TEST(ChunkArrayTest, RemoveAtCursorDestroysAndMovesCursorBack) {
    IntArray a(2);  // several blocks: removal compacts first
    a.PushAll({'A', 'B', 'C', 'D'});
    ASSERT_EQ(a.SetCursor(1), 0);
    EXPECT_EQ(a.RemoveAtCursor(2), 2);
    EXPECT_EQ(a.Values(), (V{'A', 'D'}));
    EXPECT_EQ(a.GetCursor(), 0);
    V d = a.destroyed;
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (V{'B', 'C'}));
}

// RemoveAtCursor removes up to count elements starting at the cursor (at 0 when it is -1) and
// returns the new count. The cursor then points to the element before the removed run, or -1 when
// the run started at 0. Example: cursor 3, count 9 removes only 4 and 5, leaving cursor 2. Removal
// order is not checked, so destroyed values are sorted.
TEST(ChunkArrayTest, RemoveAtCursorCases) {
    struct Case {
        int cursor;
        int count;
        V expected;
        int expectedCursor;
        V destroyed;
    };
    const Case cases[] = {
        {-1, 1, {2, 3, 4, 5}, -1, {1}},
        {-1, 9, {}, -1, {1, 2, 3, 4, 5}},
        {3, 9, {1, 2, 3}, 2, {4, 5}},
        {4, 1, {1, 2, 3, 4}, 3, {5}},
        {0, 2, {3, 4, 5}, -1, {1, 2}},
        {1, 3, {1, 5}, 0, {2, 3, 4}},
        {2, 0, {1, 2, 3, 4, 5}, 2, {}},
    };
    for (const Case& c : cases) {
        IntArray a(3);
        a.PushAll({1, 2, 3, 4, 5});
        a.SetCursor(c.cursor);
        a.RemoveAtCursor(c.count);
        EXPECT_EQ(a.Values(), c.expected) << c.cursor << "," << c.count;
        EXPECT_EQ(a.GetCursor(), c.expectedCursor) << c.cursor << "," << c.count;
        V d = a.destroyed;
        std::sort(d.begin(), d.end());
        EXPECT_EQ(d, c.destroyed) << c.cursor << "," << c.count;
    }
    IntArray empty;
    EXPECT_EQ(empty.RemoveAtCursor(3), 0);
}

// InsertAtCursor(n) inserts n zero elements after the cursor, or at the front when the cursor is
// -1, leaves the cursor where it was and returns the new count. Zero or negative n inserts
// nothing.
TEST(ChunkArrayTest, InsertAtCursor) {
    IntArray a(1);
    a.PushAll({'A', 'B'});
    ASSERT_EQ(a.SetCursor(0), 0);
    EXPECT_EQ(a.InsertAtCursor(2), 4);
    EXPECT_EQ(a.Values(), (V{'A', 0, 0, 'B'}));
    EXPECT_EQ(a.GetCursor(), 0);

    a.SetCursor(-1);
    EXPECT_EQ(a.InsertAtCursor(1), 5);
    EXPECT_EQ(a.Values(), (V{0, 'A', 0, 0, 'B'}));

    a.SetCursor(4);
    EXPECT_EQ(a.InsertAtCursor(1), 6);
    EXPECT_EQ(a.Values(), (V{0, 'A', 0, 0, 'B', 0}));

    IntArray e;
    EXPECT_EQ(e.InsertAtCursor(3), 3);
    EXPECT_EQ(e.Values(), (V{0, 0, 0}));
    EXPECT_EQ(e.InsertAtCursor(0), 3);
    EXPECT_EQ(e.InsertAtCursor(-2), 3);
}

// The run of count elements from the cursor (from 0 when it is -1) moves to position, which is
// clamped so the run fits. Overlapping runs are rotated, and runs that touch or are disjoint are
// exchanged element by element. Example: from 0, 3 elements to position 2 overlap, so 1, 2, 3 move
// behind 4, 5. Success returns 0 and nothing is destroyed.
TEST(ChunkArrayTest, MoveFromCursorRotatesOrExchanges) {
    struct Case {
        int cursor;
        int position;
        int count;
        V expected;
    };
    const Case cases[] = {
        {-1, 2, 3, {4, 5, 1, 2, 3}},  // overlapping move right: rotation
        {-1, 2, 2, {3, 4, 1, 2, 5}},  // adjacent: exchange of the halves
        {-1, 3, 2, {4, 5, 3, 1, 2}},  // disjoint: the two runs are exchanged
        {3, 0, 2, {4, 5, 3, 1, 2}},   // disjoint move left: exchange
        {3, 1, 2, {1, 4, 5, 2, 3}},
        {0, 9, 2, {4, 5, 3, 1, 2}},   // position clamped to the end
        {2, 0, 9, {3, 4, 5, 1, 2}},   // count clamped to the rest
        {1, 1, 3, {1, 2, 3, 4, 5}},   // no move
    };
    for (const Case& c : cases) {
        IntArray a(2);
        a.PushAll({1, 2, 3, 4, 5});
        a.SetCursor(c.cursor);
        EXPECT_EQ(a.MoveFromCursor(c.position, c.count), 0);
        EXPECT_EQ(a.Values(), c.expected) << c.cursor << "," << c.position << "," << c.count;
        EXPECT_TRUE(a.destroyed.empty());
    }
    IntArray e;
    EXPECT_EQ(e.MoveFromCursor(0, 1), 0x10010);
}

// InsertRangeAtCursor(src, from, count) inserts src's elements from index from (-1 count means the
// rest) after the cursor, returns the new count and moves the cursor onto the last inserted
// element: with cursor 0, inserting 8, 9 leaves it at 2.
TEST(ChunkArrayTest, InsertRangeAtCursor) {
    IntArray a, b;
    a.PushAll({1, 2, 3});
    b.PushAll({7, 8, 9});
    a.SetCursor(0);
    EXPECT_EQ(a.InsertRangeAtCursor(b, 1, -1), 5);
    EXPECT_EQ(a.Values(), (V{1, 8, 9, 2, 3}));
    EXPECT_EQ(a.GetCursor(), 2);
    EXPECT_EQ(a.InsertRangeAtCursor(b, 0, 1), 6);
    EXPECT_EQ(a.Values(), (V{1, 8, 9, 7, 2, 3}));
    EXPECT_EQ(a.GetCursor(), 3);
    // Nothing when the range is empty.
    EXPECT_EQ(a.InsertRangeAtCursor(b, 3, 1), 6);
    EXPECT_EQ(a.InsertRangeAtCursor(b, 0, 0), 6);
    IntArray e;
    EXPECT_EQ(a.InsertRangeAtCursor(e, 0, -1), 6);
    // From itself.
    IntArray s;
    s.PushAll({1, 2, 3});
    s.SetCursor(-1);
    // With cursor -1 the copy of itself goes to the front and the cursor ends on index 2.
    EXPECT_EQ(s.InsertRangeAtCursor(s, 0, -1), 6);
    EXPECT_EQ(s.Values(), (V{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(s.GetCursor(), 2);
    // Into an empty array.
    IntArray t;
    EXPECT_EQ(t.InsertRangeAtCursor(b, 0, 2), 2);
    EXPECT_EQ(t.Values(), (V{7, 8}));
    EXPECT_EQ(t.GetCursor(), 1);
}

// Compact merges the used blocks into one block sized exactly to the count, 6, and keeps the
// cursor; the next append adds a block of the default 10 slots.
TEST(ChunkArrayTest, CompactGathersBlocksAndKeepsCursor) {
    IntArray a(4);
    for (int i = 0; i < 10; ++i) a.Push(i);
    a.SetCount(6);
    a.SetCursor(5);
    a.Compact();
    EXPECT_EQ(a.GetBlockCount(), 1u);
    EXPECT_EQ(a.GetBlockCapacityAt(0), 6u);
    EXPECT_EQ(a.GetCursor(), 5);
    EXPECT_EQ(a.Values(), (V{0, 1, 2, 3, 4, 5}));
    a.Push(6);  // the full block is followed by a block of default capacity
    EXPECT_EQ(a.GetBlockCount(), 2u);
    EXPECT_EQ(a.GetBlockCapacityAt(1), 10u);
    EXPECT_EQ(a.At(6), 6);

    IntArray b(20);
    b.PushAll({1, 2, 3});
    // A single block is left as is by Compact, while CompactExact shrinks it to the count.
    b.Compact();  // one block: nothing happens
    EXPECT_EQ(b.GetBlockCapacityAt(0), 20u);
    b.CompactExact();
    EXPECT_EQ(b.GetBlockCapacityAt(0), 3u);
    EXPECT_EQ(b.Values(), (V{1, 2, 3}));

    // An exact block of zero slots is followed by ordinary blocks.
    IntArray z;
    z.CompactExact();
    EXPECT_EQ(z.GetBlockCapacityAt(0), 0u);
    for (int i = 0; i < 15; ++i) z.Push(i);
    EXPECT_EQ(z.Values(), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

// Reset destroys the elements in order, leaves one block of the requested capacity, and does not
// change the default block capacity.
TEST(ChunkArrayTest, ResetDestroysElementsAndMakesBlockOfCapacity) {
    IntArray a;
    a.PushAll({1, 2, 3});
    a.Reset(4);
    EXPECT_EQ(a.destroyed, (V{1, 2, 3}));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetBlockCount(), 1u);
    EXPECT_EQ(a.GetBlockCapacityAt(0), 4u);
    EXPECT_EQ(a.GetBlockCapacity(), 10u);
}

// Taking moves b's blocks into a: b ends with no blocks, so GetAt returns null until Reset gives
// it one again.
TEST(ChunkArrayTest, AppendArrayTakingLeavesSourceWithoutBlocks) {
    IntArray a, b(3);
    a.PushAll({1, 2});
    for (int i = 10; i < 17; ++i) b.Push(i);
    a.AppendArray(b, true);
    EXPECT_EQ(a.Values(), (V{1, 2, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_FALSE(b.HasBlocks());
    EXPECT_EQ(b.GetAt(0), nullptr);
    b.Reset(0);  // safe afterwards
    b.Push(5);
    EXPECT_EQ(b.Values(), (V{5}));
    // The mixed chain (2, 3, 3, 3 slots) still finds every position.
    a.Push(17);
    for (int i = 0; i < 8; ++i) a.Push(20 + i);
    EXPECT_EQ(a.GetCount(), 18);
    // a holds 2 + 7 = 9 elements before 17 is appended, so 17 sits at index 9.
    EXPECT_EQ(a.At(9), 17);
    EXPECT_EQ(a.At(17), 27);
    EXPECT_TRUE(a.destroyed.empty());
}

// a's count is 0 but it still records cursor 0 from the single-block rule; appending into the
// empty array adopts b's elements and clears that cursor. With false, d keeps its elements.
TEST(ChunkArrayTest, AppendArrayIntoEmptyAdoptsAndClearsCursor) {
    IntArray a, b;
    a.Push(1);
    a.SetCursor(0);
    a.EndItem(qelChunkArray::kRemoveLast);
    b.PushAll({4, 5});
    a.AppendArray(b, true);
    EXPECT_EQ(a.Values(), (V{4, 5}));
    EXPECT_EQ(a.GetCursor(), -1);
    IntArray c, d;
    d.PushAll({6});
    c.AppendArray(d, false);
    EXPECT_EQ(c.Values(), (V{6}));
    EXPECT_EQ(d.Values(), (V{6}));
}

// Copying compacts the destination to one block of 12 and adds a single block sized to the source
// count, 25.
TEST(ChunkArrayTest, AppendArrayCopyAppendsOneBlock) {
    IntArray a, b;
    for (int i = 0; i < 12; ++i) a.Push(i);
    for (int i = 0; i < 25; ++i) b.Push(100 + i);
    a.Append(b);
    EXPECT_EQ(a.GetCount(), 37);
    EXPECT_EQ(a.GetBlockCount(), 2u);
    EXPECT_EQ(a.GetBlockCapacityAt(0), 12u);
    EXPECT_EQ(a.GetBlockCapacityAt(1), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(a.At(12 + i), 100 + i);
    EXPECT_EQ(b.GetCount(), 25);
    // Taking from itself is ignored.
    a.AppendArray(a, true);  // itself: nothing
    EXPECT_EQ(a.GetCount(), 37);
}

// CopyRange(src, from, count) replaces the content with that range, destroying the old elements,
// and returns the new count; the source cursor is untouched and a start past the end leaves the
// array empty. From itself only the elements not kept, 1, 4 and 5, are destroyed.
TEST(ChunkArrayTest, CopyRangeAndAssign) {
    IntArray a, b;
    b.PushAll({1, 2, 3, 4, 5});
    b.SetCursor(3);
    a.PushAll({9, 9});
    EXPECT_EQ(a.CopyRange(b, 1, 3), 3);
    EXPECT_EQ(a.Values(), (V{2, 3, 4}));
    EXPECT_EQ(a.destroyed, (V{9, 9}));
    EXPECT_EQ(b.GetCursor(), 3);
    EXPECT_EQ(a.CopyRange(b, 3, -1), 2);
    EXPECT_EQ(a.Values(), (V{4, 5}));
    EXPECT_EQ(a.CopyRange(b, 7, -1), 0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.Assign(b), 5);
    EXPECT_EQ(a.Values(), (V{1, 2, 3, 4, 5}));
    a.destroyed.clear();
    EXPECT_EQ(a.CopyRange(a, 1, 2), 2);  // from itself
    EXPECT_EQ(a.Values(), (V{2, 3}));
    EXPECT_EQ(a.destroyed, (V{1, 4, 5}));
}

class DoublingArray : public IntArray {
public:
    // Each call overwrites the same scratch value, so the caller has to use the returned pointer
    // before asking for the next element.
    const void* CopySource(const void* element) override {
        std::memcpy(&scratch, element, sizeof scratch);
        scratch *= 2;
        return &scratch;
    }
    int32_t scratch = 0;
};

// AppendFrom and AssignFrom pass each source element through this array's CopySource, so values
// arrive doubled; a plain array copies them unchanged.
TEST(ChunkArrayTest, AppendCopyAndAssignFromUseCopySource) {
    DoublingArray a;
    IntArray b;
    b.PushAll({1, 2, 3});
    a.Push(5);
    a.AppendFrom(b);
    EXPECT_EQ(a.Values(), (V{5, 2, 4, 6}));
    a.AssignFrom(b);
    EXPECT_EQ(a.Values(), (V{2, 4, 6}));
    qelChunkArray fresh;
    fresh.AppendCopy(b);
    EXPECT_EQ(fresh.GetCount(), 3);
}

class SplittingArray : public IntArray {
public:
    // Skips odd values; emits even values twice (again on the first call).
    const void* Transform(const void* element, bool& skip, bool& again) override {
        int32_t v;
        std::memcpy(&v, element, sizeof v);
        skip = (v % 2) != 0;
        again = !skip && !second;
        second = again;
        out = v * 10 + (again ? 1 : 2);
        return &out;
    }
    // Accepts keys above 2; the key is read as an int32_t.
    bool Accept(const void* key, const void*) override {
        return *static_cast<const int32_t*>(key) > 2;
    }
    bool second = false;
    int32_t out = 0;
};

// The transform reads from src without moving its cursor.
TEST(ChunkArrayTest, AppendTransformedAndAccepted) {
    SplittingArray s;
    IntArray src;
    src.PushAll({1, 2, 3, 4});
    src.SetCursor(2);
    s.AppendTransformed(src);
    EXPECT_EQ(s.Values(), (V{21, 22, 41, 42}));
    EXPECT_EQ(src.GetCursor(), 2);

    SplittingArray filter;
    filter.PushAll({1, 5, 2, 7});
    IntArray t;
    // Only 5 and 7 are kept, so the source's Accept, keys above 2, decides which elements pass.
    t.AppendAccepted(filter);
    EXPECT_EQ(t.Values(), (V{5, 7}));
}

// Find(key, start) searches from start and returns the index, or -1. RemoveDuplicates keeps the
// first occurrence of each value, destroys the rest, returns the new count and cuts cursor 3 down
// to the new last index 2.
TEST(ChunkArrayTest, FindAndRemoveDuplicates) {
    IntArray a(2);
    a.PushAll({3, 1, 3, 2, 1, 3});
    EXPECT_EQ(a.Find(&a.Values()[0], 0), 0);
    int32_t key = 1;
    EXPECT_EQ(a.Find(&key, 0), 1);
    EXPECT_EQ(a.Find(&key, 2), 4);
    EXPECT_EQ(a.Find(&key, 5), -1);
    key = 9;
    EXPECT_EQ(a.Find(&key, 0), -1);
    a.SetCursor(3);
    EXPECT_EQ(a.RemoveDuplicates(), 3);
    EXPECT_EQ(a.Values(), (V{3, 1, 2}));
    EXPECT_EQ(a.GetCursor(), 2);  // the old position, cut to the new end
    V d = a.destroyed;
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (V{1, 3, 3}));
}

// Union keeps distinct values in order of first appearance in a and then b; intersection and
// difference also yield distinct values.
TEST(ChunkArrayTest, SetOperations) {
    IntArray a, b;
    a.PushAll({1, 2, 2, 3});
    b.PushAll({3, 4, 4, 1});
    IntArray u, i, d;
    u.AppendUnion(a, b);
    EXPECT_EQ(u.Values(), (V{1, 2, 3, 4}));
    i.AppendIntersection(a, b);
    EXPECT_EQ(i.Values(), (V{1, 3}));
    d.AppendDifference(a, b);
    EXPECT_EQ(d.Values(), (V{2}));
    // Nothing when this array is a.
    a.AppendIntersection(a, b);
    a.AppendDifference(a, b);
    EXPECT_EQ(a.Values(), (V{1, 2, 2, 3}));
    // Union into a itself adds b's new keys only.
    a.AppendUnion(a, b);
    EXPECT_EQ(a.Values(), (V{1, 2, 2, 3, 4}));
}

// Contains holds when every element of the argument occurs here, but a non-empty array does not
// contain an empty one. IsSameSet ignores order and repeats; IsEqual needs the same elements in
// the same order.
TEST(ChunkArrayTest, ContainsSameSetAndEqual) {
    IntArray a, b, empty1, empty2;
    a.PushAll({1, 2, 3});
    b.PushAll({3, 1});
    EXPECT_TRUE(a.Contains(b));
    EXPECT_FALSE(b.Contains(a));
    EXPECT_TRUE(a.Contains(a));
    EXPECT_FALSE(a.Contains(empty1));
    EXPECT_TRUE(empty1.Contains(empty2));
    EXPECT_FALSE(a.IsSameSet(b));
    b.Push(2);
    b.Push(2);
    EXPECT_TRUE(a.IsSameSet(b));
    EXPECT_FALSE(a.IsEqual(b));
    IntArray c;
    c.PushAll({1, 2, 3});
    EXPECT_TRUE(a.IsEqual(c));
    *static_cast<int32_t*>(c.GetAt(2)) = 4;
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_TRUE(empty1.IsEqual(empty2));
}

// CopyDistinctTo replaces t's content, destroying 99, and makes one block sized to a's 6 elements,
// not the 3 distinct ones; with true the values pass through a's CopySource and arrive doubled.
TEST(ChunkArrayTest, CopyDistinctTo) {
    DoublingArray a;
    a.PushAll({4, 4, 1, 4, 1, 2});
    IntArray t;
    t.Push(99);
    a.CopyDistinctTo(t, false);
    EXPECT_EQ(t.Values(), (V{4, 1, 2}));
    EXPECT_EQ(t.destroyed, (V{99}));
    EXPECT_EQ(t.GetBlockCapacityAt(0), 6u);
    a.CopyDistinctTo(t, true);
    EXPECT_EQ(t.Values(), (V{8, 2, 4}));
}

// Sorting across 3 blocks leaves all elements in a single block.
TEST(ChunkArrayTest, SortAscendingAcrossBlocks) {
    IntArray a(3);
    const int32_t values[] = {5, -3, 9, 0, 2147483647, -2147483647 - 1, 7, 7, 1};
    for (int32_t v : values) a.Push(v);
    a.Sort();
    EXPECT_EQ(a.GetBlockCount(), 1u);
    // Extreme values order correctly: the comparison never subtracts.
    EXPECT_EQ(a.Values(), (V{-2147483647 - 1, -3, 0, 1, 5, 7, 7, 9, 2147483647}));
}

// tag records each element's insertion order, so the sort result shows how equal keys were
// ordered.
struct Pair {
    int32_t key;
    int32_t tag;
};

class PairArray : public qelChunkArray {
public:
    // The element size is set before Reset, so the first block is sized for Pair elements.
    PairArray() {
        SetElementSize(sizeof(Pair));
        Reset(0);
    }
    // alwaysLess makes the comparison inconsistent, answering -1 for any pair.
    int32_t Compare(const void* a, const void* b) override {
        if (alwaysLess) return -1;
        return qelChunkArray::Compare(a, b);
    }
    void Push(int32_t key, int32_t tag) { *static_cast<Pair*>(EndItem(kAppend)) = Pair{key, tag}; }
    bool alwaysLess = false;
};

// Equal keys keep their insertion order, seen in the ascending tags within each key.
TEST(ChunkArrayTest, SortIsStableAndToleratesInconsistentComparison) {
    PairArray a;
    const int keys[] = {2, 1, 2, 1, 0, 2, 1};
    for (int i = 0; i < 7; ++i) a.Push(keys[i], i);
    a.Sort();
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < a.GetCount(); ++i) {
        auto* p = static_cast<Pair*>(a.GetAt(i));
        got.emplace_back(p->key, p->tag);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                       {0, 4}, {1, 1}, {1, 3}, {1, 6}, {2, 0}, {2, 2}, {2, 5}}));

    PairArray b;
    b.alwaysLess = true;
    for (int i = 0; i < 100; ++i) b.Push(i % 7, i);
    b.Sort();  // answers -1 both ways: still ends, with every element kept
    std::vector<int> tags;
    for (int i = 0; i < b.GetCount(); ++i) tags.push_back(static_cast<Pair*>(b.GetAt(i))->tag);
    std::sort(tags.begin(), tags.end());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(tags[i], i);
}

// Blocks of 7 slots spread 1000 elements over 143 blocks; every 37th element is checked.
TEST(ChunkArrayTest, LargeElementsAndManyBlocks) {
    PairArray a;
    a.SetBlockCapacity(7);
    for (int i = 0; i < 1000; ++i) a.Push(i, -i);
    for (int i = 0; i < 1000; i += 37) {
        auto* p = static_cast<Pair*>(a.GetAt(i));
        EXPECT_EQ(p->key, i);
        EXPECT_EQ(p->tag, -i);
    }
    EXPECT_EQ(a.GetElementSize(), sizeof(Pair));
}

// CreateNew sets the reference to a new plain array that already has a block; the caller owns it
// and deletes it.
TEST(ChunkArrayTest, CreateNewMakesPlainArrayWithBlock) {
    IntArray a;
    qelChunkArray* made = nullptr;
    a.CreateNew(made);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->HasBlocks());
    EXPECT_EQ(made->GetCount(), 0);
    delete made;
}

// Random sequences of position codes, cursor and count operations, checked
// step by step against a plain vector that follows the array's rules. Small
// blocks make the chain long, so spare blocks, compaction and both rules of
// removing the last element are exercised.
TEST(ChunkArrayModel, PositionCodesAndCursorFollowTheRules) {
    auto val = [](const void* p) {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        IntArray a(3);
        a.SetBlockCapacity(3);
        std::vector<int32_t> m;
        int32_t cur = -1;  // the cursor as recorded, which may outlive the elements
        int32_t next = 1;
        // Reports the recorded cursor only while it names an element, otherwise -1, matching what
        // GetCursor returns.
        auto validCursor = [&] {
            return cur >= 0 && static_cast<size_t>(cur) < m.size() ? cur : -1;
        };
        for (int step = 0; step < 300; ++step) {
            const int32_t n = static_cast<int32_t>(m.size());
            // Eleven choices: appending takes two of them so the array tends to grow, and 9 and 10
            // both compact.
            const int op = static_cast<int>(rng() % 11);
            SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op);
            switch (op) {
            case 0:
            case 1: {  // append
                void* p = a.GetItem(qelChunkArray::kAppend);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(val(p), 0);
                std::memcpy(p, &next, sizeof next);
                m.push_back(next++);
                break;
            }
            case 2: {  // remove last
                // Which cursor rule applies depends on the used block count before the removal.
                const bool oneBlock = a.GetUsedBlockCount() == 1;
                void* p = a.GetItem(qelChunkArray::kRemoveLast);
                if (n == 0) {
                    EXPECT_EQ(p, nullptr);
                    break;
                }
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(val(p), m.back());
                m.pop_back();
                // Single block: clamp only. The unsigned minimum keeps the recorded value when n −
                // 2 is -1: with n 1 and cur 0, min(0, 0xFFFFFFFF) stays 0.
                if (oneBlock) {
                    if (cur != -1)
                        cur = static_cast<int32_t>(
                            std::min(static_cast<uint32_t>(cur), static_cast<uint32_t>(n - 2)));
                } else if (n == 1) {
                    cur = -1;
                } else if (cur >= n - 1) {
                    cur = n - 2;
                }
                break;
            }
            case 3: {  // advance
                void* p = a.GetItem(qelChunkArray::kAdvance);
                if (n == 0) {
                    EXPECT_EQ(p, nullptr);
                    break;
                }
                // Advancing from -1 or from the last element wraps to 0.
                cur = cur < 0 || cur + 1 >= n ? 0 : cur + 1;
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(val(p), m[static_cast<size_t>(cur)]);
                break;
            }
            case 4: {  // cursor and last element
                void* c = a.GetItem(qelChunkArray::kCursor);
                if (validCursor() < 0) {
                    EXPECT_EQ(c, nullptr);
                } else {
                    ASSERT_NE(c, nullptr);
                    EXPECT_EQ(val(c), m[static_cast<size_t>(validCursor())]);
                }
                void* last = a.GetItem(qelChunkArray::kLast);
                if (n == 0) {
                    EXPECT_EQ(last, nullptr);
                } else {
                    ASSERT_NE(last, nullptr);
                    EXPECT_EQ(val(last), m.back());
                }
                break;
            }
            case 5: {  // set the cursor
                // Positions from -1 to n + 1, so both ends and out-of-range values occur.
                const int32_t pos = static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 3)) - 1;
                int32_t expected = qelChunkArray::kOk;
                if (pos == -1)
                    cur = -1;
                else if (n == 0)
                    expected = qelChunkArray::kEmpty;
                else if (pos >= n)
                    expected = qelChunkArray::kBeyondEnd;
                else
                    cur = pos;
                EXPECT_EQ(a.SetCursor(pos), expected);
                break;
            }
            case 6: {  // set the count
                // Counts from 0 to n + 1, and now and then 3 less, so negative counts are tried
                // too.
                const int32_t k = static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 2)) -
                                  (rng() % 8 == 0 ? 3 : 0);
                int32_t expected = qelChunkArray::kOk;
                if (n == 0) {
                    expected = qelChunkArray::kEmpty;
                } else if (k < 0 || k > n) {
                    expected = qelChunkArray::kBeyondEnd;
                } else {
                    m.resize(static_cast<size_t>(k));
                    if (k == 0)
                        cur = -1;
                    else if (cur >= k)
                        cur = k - 1;
                }
                EXPECT_EQ(a.SetCount(k), expected);
                break;
            }
            case 7: {  // insert after the cursor
                const int32_t c = static_cast<int32_t>(rng() % 4) - 1;
                // Zeros go in after the valid cursor, or at the front when it is -1.
                if (c > 0) m.insert(m.begin() + (n == 0 ? 0 : validCursor() + 1), c, 0);
                EXPECT_EQ(a.InsertAtCursor(c), static_cast<int32_t>(m.size()));
                break;
            }
            case 8: {  // remove from the cursor
                const int32_t c = static_cast<int32_t>(rng() % 4) - 1;
                if (n != 0 && c > 0) {
                    // The run starts at the cursor or at 0 and is cut to the elements that remain.
                    const int32_t first = std::max(validCursor(), 0);
                    const int32_t k = std::min(c, n - first);
                    m.erase(m.begin() + first, m.begin() + first + k);
                    const int32_t left = static_cast<int32_t>(m.size());
                    if (left == 0)
                        cur = -1;
                    else if (cur >= left)
                        cur = left - 1;
                    // After the removal the cursor moves to the element before the run, or -1 when
                    // the run began at 0.
                    if (first == 0)
                        cur = -1;
                    else if (left != 0 && first - 1 < left)
                        cur = first - 1;
                }
                EXPECT_EQ(a.RemoveAtCursor(c), static_cast<int32_t>(m.size()));
                break;
            }
            case 9: {  // move a run from the cursor: overlapping runs rotate, others swap
                const int32_t p = static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 2)) - 1;
                const int32_t c = static_cast<int32_t>(rng() % 4) - 1;
                if (n == 0) {
                    EXPECT_EQ(a.MoveFromCursor(p, c), qelChunkArray::kEmpty);
                    break;
                }
                EXPECT_EQ(a.MoveFromCursor(p, c), qelChunkArray::kOk);
                if (c <= 0) break;
                const int32_t from = std::max(validCursor(), 0);
                const int32_t k = std::min(c, n - from);
                // The target is clamped so a run of k elements still fits before the end.
                const int32_t to = p < 0 ? 0 : std::min(p, n - k);
                // Runs that touch or are disjoint are swapped element by element; overlapping runs
                // are cut out and reinserted, which rotates them.
                if (to + k <= from || from + k <= to) {
                    for (int32_t i = 0; i < k; ++i) std::swap(m[from + i], m[to + i]);
                } else {
                    std::vector<int32_t> run(m.begin() + from, m.begin() + from + k);
                    m.erase(m.begin() + from, m.begin() + from + k);
                    m.insert(m.begin() + to, run.begin(), run.end());
                }
                break;
            }
            default:
                a.Compact();
                break;
            }
            // After every step the count, the reported cursor and every element must match the
            // model, and the slot just past the end must be null.
            ASSERT_EQ(a.GetCount(), static_cast<int32_t>(m.size()));
            EXPECT_EQ(a.GetCursor(), validCursor());
            for (size_t i = 0; i < m.size(); ++i)
                ASSERT_EQ(val(a.GetAt(static_cast<int32_t>(i))), m[i]) << "position " << i;
            EXPECT_EQ(a.GetAt(static_cast<int32_t>(m.size())), nullptr);
        }
    }
}

}  // namespace
