/*
 * Tests of the object stack and the dictionary stack: pushes and pops move objects without
 * touching reference counts, calls on too few objects fail and leave the stack as it was, and
 * SWAP, the copies, ROLL, truncation, the mark search and the flat block's growth keep every
 * object in its place. Then come what a debugger set in the debug slot is told and the abort it
 * can order, and name look-ups over a stack of dictionaries. PushInts and Ints build and read
 * stacks of INT values. Each test builds its own stacks, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using enginetest::Int;
using enginetest::Mark;
using enginetest::Str;

// A stack holding INT values, the last one on top.
void PushInts(mivObjectStack& stack, std::initializer_list<int32_t> values) {
    // The values are pushed in order, so the last one ends at depth 0. A failed ASSERT here
    // returns only from this helper.
    for (int32_t v : values) {
        mivObject o = Int(v);
        ASSERT_EQ(stack.Push(o), mivRC::SUCCESS);
    }
}

// The stack's INT values from the bottom up.
std::vector<int32_t> Ints(const mivObjectStack& stack) {
    // Depth counts from the top (At(0) is the top), so walking from GetCount() - 1 down to 0 reads
    // bottom up, the order PushInts takes: after pushes of 1 then 2, At(1) is 1 and At(0) is 2,
    // giving {1, 2}.
    std::vector<int32_t> out;
    for (int32_t depth = stack.GetCount() - 1; depth >= 0; --depth)
        out.push_back(stack.At(depth)->GetInt());
    return out;
}

// Records each reported action with the type of its object, in order, and sums the depth changes
// it is told of.
class RecordingHooks : public mivDebugHooks {
public:
    void OnAction(const mivObject& object, int32_t action) override {
        actions.push_back(action);
        types.push_back(object.GetType());
    }
    void AddDepth(int32_t delta) override { depth += delta; }
    std::vector<int32_t> actions;
    std::vector<uint8_t> types;
    int32_t depth = 0;
};

// ---------------------------------------------------------------------------

TEST(MivObjectStack, PushAndPopMoveWithoutCounting) {
    mivObjectStack stack;
    mivObject s = Str(u"abc");
    s.SetPosition(1, 2, 3);
    // The second reference lets the counts show whether push and pop copied the text (the count
    // would pass 2) or moved it.
    const plat::String keep = s.GetString();  // 2 references now
    ASSERT_EQ(stack.Push(s), mivRC::SUCCESS);
    // The pushed object is left nil with a cleared position (source index -1, offset 0), while the
    // stacked object keeps source index 3.
    EXPECT_TRUE(s.IsNil());
    EXPECT_EQ(s.GetSourceIndex(), -1);
    EXPECT_EQ(s.GetTextOffset(), 0);
    EXPECT_EQ(keep.RefCount(), 2u);
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.Top()->GetSourceIndex(), 3);

    mivObject target = Str(u"old");
    const plat::String old = target.GetString();
    // Pop moves the top into the target, the position with it (offset 1 from SetPosition(1, 2,
    // 3)), and drops the target's old text, so only `old` still holds it.
    ASSERT_EQ(stack.Pop(target), mivRC::SUCCESS);
    EXPECT_EQ(target.GetString().View(), u"abc");
    EXPECT_EQ(target.GetTextOffset(), 1);
    EXPECT_EQ(keep.RefCount(), 2u);
    EXPECT_EQ(old.RefCount(), 1u);  // the target's old payload was released
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.Top(), nullptr);
}

TEST(MivObjectStack, ErrorsOnTooFewObjects) {
    mivObjectStack stack;
    mivObject target = Int(5);
    // A failed pop leaves the target untouched, so the caller still owns its old value.
    EXPECT_EQ(stack.Pop(target), mivRC::EMPTY_STACK);
    EXPECT_EQ(target.GetInt(), 5);
    EXPECT_EQ(stack.Drop(), mivRC::EMPTY_STACK);
    EXPECT_EQ(stack.DupTop(), mivRC::EMPTY_STACK);
    // With one object on the stack, a count above it fails with FEW_STACK_ARGS, a negative count
    // with BAD_OBJ_VAL, and a count of 0, a roll of one object or a negative truncation do nothing
    // and succeed.
    PushInts(stack, {1});
    struct Case {
        const char* name;
        mivResult (*op)(mivObjectStack&);
        mivResult expected;
    };
    const Case cases[] = {
        {"Swap 1", [](mivObjectStack& s) { return s.Swap(); }, mivRC::FEW_STACK_ARGS},
        {"CopyTop 2", [](mivObjectStack& s) { return s.CopyTop(2); }, mivRC::FEW_STACK_ARGS},
        {"CopyTop -1", [](mivObjectStack& s) { return s.CopyTop(-1); }, mivRC::BAD_OBJ_VAL},
        {"CopyAt 2", [](mivObjectStack& s) { return s.CopyAt(2); }, mivRC::FEW_STACK_ARGS},
        {"CopyAt -1", [](mivObjectStack& s) { return s.CopyAt(-1); }, mivRC::BAD_OBJ_VAL},
        {"Roll 2 1", [](mivObjectStack& s) { return s.Roll(2, 1); }, mivRC::FEW_STACK_ARGS},
        {"Roll -1 1", [](mivObjectStack& s) { return s.Roll(-1, 1); }, mivRC::BAD_OBJ_VAL},
        {"CopyTop 0", [](mivObjectStack& s) { return s.CopyTop(0); }, mivRC::SUCCESS},
        {"CopyAt 0", [](mivObjectStack& s) { return s.CopyAt(0); }, mivRC::SUCCESS},
        {"Roll 0 3", [](mivObjectStack& s) { return s.Roll(0, 3); }, mivRC::SUCCESS},
        {"Roll 1 5", [](mivObjectStack& s) { return s.Roll(1, 5); }, mivRC::SUCCESS},
        {"Truncate -3", [](mivObjectStack& s) { s.Truncate(-3); return mivRC::SUCCESS; }, mivRC::SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(stack), c.expected);
        // All cases share one stack, so each must leave it as {1} for the next to start from the
        // same state.
        EXPECT_EQ(Ints(stack), std::vector<int32_t>{1});
    }
}

TEST(MivObjectStack, SwapCopyTopCopyAt) {
    mivObjectStack stack;
    PushInts(stack, {1, 2});
    EXPECT_EQ(stack.Swap(), mivRC::SUCCESS);
    EXPECT_EQ(Ints(stack), (std::vector<int32_t>{2, 1}));
    // CopyTop(2) pushes copies of the top two in their order, so {2, 1} becomes {2, 1, 2, 1}.
    EXPECT_EQ(stack.CopyTop(2), mivRC::SUCCESS);
    EXPECT_EQ(Ints(stack), (std::vector<int32_t>{2, 1, 2, 1}));
    // CopyAt counts from the top starting at 1: in {2, 1, 2, 1} the third from the top is 1, which
    // is pushed. CopyAt(1) then copies the top.
    EXPECT_EQ(stack.CopyAt(3), mivRC::SUCCESS);
    EXPECT_EQ(Ints(stack), (std::vector<int32_t>{2, 1, 2, 1, 1}));
    EXPECT_EQ(stack.CopyAt(1), mivRC::SUCCESS);
    EXPECT_EQ(Ints(stack), (std::vector<int32_t>{2, 1, 2, 1, 1, 1}));
}

// SWAP moves whole objects, in place and the general way alike: every byte
// of each (value, type, action, attached procedures, source position)
// ends where the other was, a text's hold with it.
TEST(MivObjectStack, SwapMovesEveryByte) {
    const auto made = [](mivObject o, uint16_t procs, int32_t offset, int32_t length, int32_t source) {
        o.SetAttachedProcs(procs);
        o.SetPosition(offset, length, source);
        return o;
    };
    // The object's raw bytes, so the comparison covers every field at once, the text's pointer
    // included.
    const auto bytes = [](const mivObject& o) {
        std::string out(sizeof(mivObject), '\0');
        std::memcpy(out.data(), static_cast<const void*>(&o), sizeof(mivObject));
        return out;
    };
    for (const bool inPlace : {true, false}) {
        mivObjectStack stack;
        mivObject low = made(Int(7), 0x0102, 11, 3, 5);
        mivObject high = made(Str(u"text"), 0x0304, 40, 6, -1);
        const std::string lowBytes = bytes(low);
        const std::string highBytes = bytes(high);
        ASSERT_EQ(stack.Push(low), mivRC::SUCCESS);
        ASSERT_EQ(stack.Push(high), mivRC::SUCCESS);
        if (inPlace)
            ASSERT_TRUE(stack.TrySwapInPlace());
        else
            ASSERT_EQ(stack.Swap(), mivRC::SUCCESS);
        // At(0) is the top: after the swap the object pushed first lies there with all its bytes,
        // the other one below it.
        EXPECT_EQ(bytes(*stack.At(0)), lowBytes) << inPlace;
        EXPECT_EQ(bytes(*stack.At(1)), highBytes) << inPlace;
        // The text is still readable from its new place, so its hold moved with the object rather
        // than being released.
        EXPECT_EQ(stack.At(1)->GetString().View(), u"text");
    }
}

TEST(MivObjectStack, DupTopIsDeepCopyAtIsShared) {
    mivObjectStack stack;
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0u));
    mivObject one = Int(1);
    seq.GetSequence()->MoveIn(one);
    ASSERT_EQ(stack.Push(seq), mivRC::SUCCESS);
    // After DupTop the stack is the original under its copy. CopyAt(2) then pushes the second from
    // the top, the original, sharing its sequence.
    ASSERT_EQ(stack.DupTop(), mivRC::SUCCESS);
    ASSERT_EQ(stack.CopyAt(2), mivRC::SUCCESS);
    mivSequence* original = stack.At(2)->GetSequence();
    EXPECT_NE(stack.At(1)->GetSequence(), original);  // duplicated
    EXPECT_EQ(stack.At(0)->GetSequence(), original);  // shared
    // The original and the object CopyAt pushed hold the sequence: two references.
    EXPECT_EQ(original->GetRefCount(), 2u);
    // An edit through the shared sequence shows at depth 0 but not in the duplicate at depth 1,
    // which has its own elements.
    original->EditAt(0)->Set(mivCreate::INT, mivValue(9));
    EXPECT_EQ(stack.At(1)->GetSequence()->At(0)->GetInt(), 1);
    EXPECT_EQ(stack.At(0)->GetSequence()->At(0)->GetInt(), 9);
}

TEST(MivObjectStack, DupTopOfSelfContainingDataFails) {
    mivObjectStack stack;
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0u));
    seq.GetSequence()->AppendShared(seq);
    ASSERT_EQ(stack.Push(seq), mivRC::SUCCESS);
    // A sequence that holds itself cannot be copied in depth: DupTop fails and pushes nothing.
    EXPECT_EQ(stack.DupTop(), mivObject::kCopyTooDeep);
    EXPECT_EQ(stack.GetCount(), 1);
    // Without this the sequence keeps a reference to itself and its count never reaches zero.
    stack.Top()->GetSequence()->EditAt(0)->Clear();  // break the cycle
}

TEST(MivObjectStack, Roll) {
    struct Case {
        int32_t n, k;
        // Roll(n, k) turns the top n objects k places toward the top, the top ones going under the
        // rest of the group (n 3, k 1: {0, 1, 2, 3} becomes {0, 3, 1, 2}). Negative k turns the
        // other way, and k is taken modulo n: for n 3, k 4 acts as 1 and k -4 as -1, which matches
        // k 2.
        std::vector<int32_t> expected;  // bottom to top; the stack is 0 1 2 3 (3 on top)
    };
    const Case cases[] = {
        {3, 1, {0, 3, 1, 2}},   {3, -1, {0, 2, 3, 1}},  {3, 4, {0, 3, 1, 2}},
        {3, 2, {0, 2, 3, 1}},   {3, 3, {0, 1, 2, 3}},   {3, -4, {0, 2, 3, 1}},
        {1, 5, {0, 1, 2, 3}},   {4, 1, {3, 0, 1, 2}},   {4, -3, {3, 0, 1, 2}},
        {2, 1, {0, 1, 3, 2}},   {4, 0, {0, 1, 2, 3}},
        // |INT_MIN| = 2^31 = 2 (mod 3), taken with its sign.
        {3, INT32_MIN, {0, 3, 1, 2}},
        {3, INT32_MAX, {0, 3, 1, 2}},  // 2^31 - 1 = 1 (mod 3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Roll " << c.n << " " << c.k);
        mivObjectStack stack;
        PushInts(stack, {0, 1, 2, 3});
        EXPECT_EQ(stack.Roll(c.n, c.k), mivRC::SUCCESS);
        EXPECT_EQ(Ints(stack), c.expected);
    }
}

TEST(MivObjectStack, RollKeepsTheCursor) {
    mivObjectStack stack;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 35; ++i) {
        PushInts(stack, {i});
        expected.push_back(i);
    }
    // The objects lie in one flat block that grew as the pushes needed.
    EXPECT_EQ(stack.GetUsedBlockCount(), 1u);
    EXPECT_GE(stack.GetBlockCapacityAt(0), 35u);
    // The cursor is set below the rolled group, and it must keep its value after the roll.
    stack.SetCursor(3);
    ASSERT_EQ(stack.Roll(30, 7), mivRC::SUCCESS);
    // The 7 top objects go to the bottom of the group of 30.
    std::vector<int32_t> rolled(expected.begin(), expected.begin() + 5);
    rolled.insert(rolled.end(), expected.end() - 7, expected.end());
    rolled.insert(rolled.end(), expected.begin() + 5, expected.end() - 7);
    EXPECT_EQ(Ints(stack), rolled);
    EXPECT_EQ(stack.GetCursor(), 3);
}

// The flat block grows as pushes need it, keeps every object in its place
// and keeps its room when objects are removed.
TEST(MivObjectStack, FlatStorageGrowsAndKeepsItsRoom) {
    mivObjectStack stack;
    PushInts(stack, {0, 1, 2});
    std::vector<int32_t> expected = {0, 1, 2};
    for (int32_t i = 3; i < 200; ++i) {
        PushInts(stack, {i});
        expected.push_back(i);
    }
    EXPECT_EQ(stack.GetUsedBlockCount(), 1u);
    EXPECT_EQ(Ints(stack), expected);
    // Truncate's argument is the number of objects removed from the top, not the count kept: 200 -
    // 150 leaves the bottom 50.
    stack.Truncate(150);
    expected.resize(50);
    EXPECT_EQ(Ints(stack), expected);
    // The block keeps its room: pushes up to it do not grow it again.
    const uint32_t room = stack.GetBlockCapacityAt(0);
    // Refilling to 150 objects, fewer than the 200 held before, must fit in the room already
    // there.
    for (int32_t i = 50; i < 150; ++i) {
        PushInts(stack, {i});
        expected.push_back(i);
    }
    EXPECT_EQ(stack.GetBlockCapacityAt(0), room);
    EXPECT_EQ(Ints(stack), expected);
}

TEST(MivObjectStack, TruncateAndFindMark) {
    mivObjectStack stack;
    PushInts(stack, {1, 2, 3});
    stack.SetCursor(2);
    // With the cursor at 2, removing one of three objects leaves the cursor at 1.
    stack.Truncate(1);
    EXPECT_EQ(Ints(stack), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(stack.GetCursor(), 1);
    // Removing more objects than there are empties the stack without error, and truncating an
    // empty stack is harmless.
    stack.Truncate(5);
    EXPECT_EQ(stack.GetCount(), 0);
    stack.Truncate(1);

    // FindMark gives the depth of the nearest mark of the value, counted from the top, and 0 when
    // there is none. An empty stack gives 0.
    EXPECT_EQ(stack.FindMark(0), 0);
    mivObject m0 = Mark(0), m3 = Mark(3), m0b = Mark(0);
    EXPECT_EQ(stack.Push(m0), mivRC::SUCCESS);
    PushInts(stack, {7});
    EXPECT_EQ(stack.Push(m3), mivRC::SUCCESS);
    PushInts(stack, {8, 9});
    // Bottom up the stack is MARK 0, 7, MARK 3, 8, 9: MARK 3 lies at depth 2 and MARK 0 at depth
    // 4, and no mark has the value 5.
    EXPECT_EQ(stack.FindMark(3), 2);
    EXPECT_EQ(stack.FindMark(0), 4);
    EXPECT_EQ(stack.FindMark(5), 0);
    EXPECT_EQ(stack.Push(m0b), mivRC::SUCCESS);
    EXPECT_EQ(stack.FindMark(0), 0);  // a mark on top gives the same as none

    uint8_t type = 99;
    mivValue value(5);
    // With MARK 0 now on top, depth 2 holds 8. A depth equal to the count, just past the bottom,
    // gives NIL and a raw value of 0, overwriting both outputs.
    stack.PeekTypeValue(type, value, 2);
    EXPECT_EQ(type, mivType::INT);
    EXPECT_EQ(value.AsInt(), 8);
    stack.PeekTypeValue(type, value, stack.GetCount());
    EXPECT_EQ(type, mivType::NIL);
    EXPECT_EQ(value.raw, 0u);
}

// FindMark (which passes over the stack four objects at a time while none
// of them is a mark) answers as a walk one object at a time: stacks of 0
// to 13 objects with a mark of value 0 and one of value 3 at every pair of
// places, asked for 0, 3 and a value no mark has.
TEST(MivObjectStack, FindMarkAgreesWithAWalkOneByOne) {
    for (int32_t n = 0; n <= 13; ++n) {
        // A place of -1 means that mark is left out. The mark 0 and the mark 3 are never given the
        // same place, and place i is pushed i-th, so it ends at depth n - 1 - i.
        for (int32_t at0 = -1; at0 < n; ++at0) {
            for (int32_t at3 = -1; at3 < n; ++at3) {
                if (at3 == at0 && at0 >= 0) continue;
                mivObjectStack stack;
                for (int32_t i = 0; i < n; ++i) {
                    mivObject o = i == at0 ? Mark(0) : i == at3 ? Mark(3) : Int(i);
                    ASSERT_EQ(stack.Push(o), mivRC::SUCCESS);
                }
                if (n > 0) {
                    ASSERT_NE(stack.TopRun(static_cast<uint32_t>(n)), nullptr);  // one block
                }
                for (uint32_t value : {0u, 3u, 5u}) {
                    // The walk keeps FindMark's convention: the first match from the top, and 0
                    // when nothing matches.
                    int32_t expected = 0;
                    for (int32_t depth = 0; depth < n; ++depth) {
                        const mivObject* o = stack.At(depth);
                        if (o->GetType() == mivType::MARK && o->GetUInt() == value) {
                            expected = depth;
                            break;
                        }
                    }
                    EXPECT_EQ(stack.FindMark(value), expected)
                        << "n " << n << " mark 0 at " << at0 << " mark 3 at " << at3 << " value " << value;
                }
            }
        }
    }
}

TEST(MivObjectStack, TruncateReleasesPayloads) {
    mivObjectStack stack;
    mivObject s = Str(u"payload");
    const plat::String keep = s.GetString();
    EXPECT_EQ(stack.Push(s), mivRC::SUCCESS);
    EXPECT_EQ(keep.RefCount(), 2u);
    // Truncation drops the stack's reference, leaving `keep` the only holder.
    stack.Truncate(1);
    EXPECT_EQ(keep.RefCount(), 1u);
}

TEST(MivObjectStack, ArrayLevelCopyIsDeep) {
    mivObjectStack a, b;
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0u));
    EXPECT_EQ(a.Push(seq), mivRC::SUCCESS);
    // AppendCopy copies in depth: b's sequence is a new one, and a's sequence keeps a count of 1.
    b.AppendCopy(a);
    ASSERT_EQ(b.GetCount(), 1);
    EXPECT_NE(b.Top()->GetSequence(), a.Top()->GetSequence());
    EXPECT_EQ(a.Top()->GetSequence()->GetRefCount(), 1u);
}

// ---------------------------------------------------------------------------
// Debugger reports and abort
// ---------------------------------------------------------------------------

TEST(MivObjectStack, PushAndPopAreReported) {
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    mivObjectStack stack;
    mivObject o = Int(1);
    // The object is made after the slot is set. The record must be CREA, PUSH, PULL in that order,
    // so the swap between the push and the pop reports nothing.
    EXPECT_EQ(stack.Push(o), mivRC::SUCCESS);
    static_cast<void>(stack.Swap());  // not reported
    mivObject target;
    static_cast<void>(stack.Pop(target));
    EXPECT_EQ(hooks.actions, (std::vector<int32_t>{mivDebugAction::CREA, mivDebugAction::PUSH,
                                                   mivDebugAction::PULL}));
}

TEST(MivObjectStack, AbortStopsPushAndPop) {
    RecordingHooks hooks;
    mivObjectStack stack;
    PushInts(stack, {1});
    // The slot is set after the first push, so that push is neither reported nor stopped and the
    // stack starts as {1}.
    mivScopedDebugSlot slot(&hooks);
    hooks.SetAbort(true);
    mivObject o = Str(u"kept");
    // Under abort each call fails before moving anything: the object keeps its text, the target
    // keeps 5, and the stack stays {1}.
    EXPECT_EQ(stack.Push(o), mivRC::ABORT);
    EXPECT_EQ(o.GetString().View(), u"kept");
    mivObject target = Int(5);
    EXPECT_EQ(stack.Pop(target), mivRC::ABORT);
    EXPECT_EQ(target.GetInt(), 5);
    EXPECT_EQ(stack.Drop(), mivRC::ABORT);
    EXPECT_EQ(stack.DupTop(), mivRC::ABORT);
    EXPECT_EQ(stack.CopyTop(1), mivRC::ABORT);
    EXPECT_EQ(Ints(stack), std::vector<int32_t>{1});
}

// ---------------------------------------------------------------------------
// Dictionary look-ups over the stack
// ---------------------------------------------------------------------------

class MivDictStackLookup : public ::testing::Test {
protected:
    // Pushes a dictionary with the given entries (name, value), oldest first.
    mivDictionary* Push(const char16_t* dictName,
                        std::initializer_list<std::pair<const char16_t*, int32_t>> entries) {
        mivObject d;
        d.Set(mivCreate::DICT, mivValue(0u));
        d.GetDictionary()->name = dictName;
        for (const auto& e : entries) d.GetDictionary()->Add(e.first, Int(e.second));
        // Taken before the push, because Push moves `d` and leaves it nil.
        mivDictionary* dictionary = d.GetDictionary();
        EXPECT_EQ(stack.Push(d), mivRC::SUCCESS);
        return dictionary;
    }
    // Gives -999 for a missing entry, so the tables can write "none" as a number.
    int32_t Value(const mivDictEntry* e) { return e ? e->object.GetInt() : -999; }
    mivDictStack stack;
};

TEST_F(MivDictStackLookup, TopDictionaryAndNewestEntryFirst) {
    Push(u"bottom", {{u"x", 1}, {u"x", 2}, {u"y", 3}});
    Push(u"middle", {{u"z", 4}});
    Push(u"top", {{u"x", 5}, {u"x", 6}});
    // The top dictionary is searched first and its newest entry wins. A name found only lower (y)
    // comes from the first dictionary that has it.
    EXPECT_EQ(Value(stack.FindDictEntry(u"x")), 6);
    EXPECT_EQ(Value(stack.FindDictEntry(u"y")), 3);
    EXPECT_EQ(stack.FindDictEntry(u"none"), nullptr);

    struct Case {
        int32_t n;
        int32_t value;
        int32_t depth;  // 0: none
    };
    // Positive n counts the definitions of x from the newest (6, 5 in the top dictionary, then 2,
    // 1 at the bottom) and negative n from the oldest. 0 or a count past the four finds none.
    // FindNthDictWith also gives the dictionary's depth, the top being 1, and the entry's index in
    // it.
    const Case cases[] = {
        {1, 6, 1}, {2, 5, 1}, {3, 2, 3}, {4, 1, 3}, {5, -999, 0},
        {-1, 1, 3}, {-2, 2, 3}, {-3, 5, 1}, {-4, 6, 1}, {-5, -999, 0}, {0, -999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Value(stack.FindNthDictEntry(u"x", c.n)), c.value);
        int32_t depth = -1, index = -1;
        mivDictionary* d = stack.FindNthDictWith(u"x", c.n, &depth, &index);
        if (c.depth == 0) {
            EXPECT_EQ(d, nullptr);
        } else {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(depth, c.depth);
            EXPECT_EQ(d->EntryAt(index)->object.GetInt(), c.value);
        }
    }
}

TEST_F(MivDictStackLookup, SecondDefinitionInTopOrNextDictionary) {
    // The top dictionary defines the name twice: n = 2 is its older one.
    Push(u"", {{u"f", 1}});
    Push(u"", {{u"f", 2}, {u"f", 3}});
    EXPECT_EQ(Value(stack.FindNthDictEntry(u"f", 2)), 2);
    // Defined once on top: n = 2 is the newest of the next dictionary.
    stack.Truncate(2);
    Push(u"", {{u"f", 1}, {u"f", 2}});
    Push(u"", {{u"f", 3}});
    EXPECT_EQ(Value(stack.FindNthDictEntry(u"f", 2)), 2);
}

TEST_F(MivDictStackLookup, NamedDictionaries) {
    Push(u"a", {});
    Push(u"", {});
    Push(u"b", {});
    Push(u"a", {});
    // The depth from the top, starting at 1, of the n-th dictionary with the name: bottom up the
    // stack is a, unnamed, b, a, so the named ones lie at depths 1 and 4. n 0 acts as 1, negative
    // n counts from the bottom, and none gives 0.
    EXPECT_EQ(stack.FindNthNamedDict(u"a", 1), 1);
    EXPECT_EQ(stack.FindNthNamedDict(u"a", 0), 1);
    EXPECT_EQ(stack.FindNthNamedDict(u"a", 2), 4);
    EXPECT_EQ(stack.FindNthNamedDict(u"a", 3), 0);
    EXPECT_EQ(stack.FindNthNamedDict(u"a", -1), 4);
    EXPECT_EQ(stack.FindNthNamedDict(u"a", -2), 1);
    EXPECT_EQ(stack.FindNthNamedDict(u"", 1), 3);  // unnamed
    EXPECT_EQ(stack.FindNthNamedDict(u"b", -1), 2);
    EXPECT_EQ(stack.FindNthNamedDict(u"c", 1), 0);
    // The chunked array's Find compares dictionary names.
    const plat::String b(u"b");
    EXPECT_EQ(stack.Find(&b), 2);
}

TEST_F(MivDictStackLookup, AddToTopDict) {
    mivObject value = Int(7);
    // An empty dictionary stack gives EMPTY_STACK. An object stack whose top is no dictionary
    // gives BAD_OBJ_TYPE.
    EXPECT_EQ(stack.AddToTopDict(u"k", value), mivRC::EMPTY_STACK);
    mivObjectStack plain;
    PushInts(plain, {1});
    EXPECT_EQ(plain.AddToTopDict(u"k", value), mivRC::BAD_OBJ_TYPE);
    mivDictionary* lower = Push(u"", {});
    mivDictionary* top = Push(u"", {});
    // Only the top dictionary takes the entry. The one below is never tried.
    EXPECT_EQ(stack.AddToTopDict(u"k", value), mivRC::SUCCESS);
    EXPECT_EQ(value.GetInt(), 7);  // a copy went in
    EXPECT_EQ(top->GetCount(), 1);
    EXPECT_EQ(lower->GetCount(), 0);
    EXPECT_EQ(Value(stack.FindDictEntry(u"k")), 7);
}

TEST_F(MivDictStackLookup, NonDictionaryObjectsArePassedOver) {
    Push(u"", {{u"x", 1}});
    mivObject stray = Int(3);
    EXPECT_EQ(stack.Push(stray), mivRC::SUCCESS);
    EXPECT_EQ(Value(stack.FindDictEntry(u"x")), 1);
    int32_t depth = 0;
    EXPECT_NE(stack.FindNthDictWith(u"x", 1, &depth), nullptr);
    // The INT on top is passed over in the search but still counted in the depth: the dictionary
    // under it lies at depth 2.
    EXPECT_EQ(depth, 2);
}

}  // namespace
