// Reclaiming reference cycles: garbage groups are freed, reachable data is
// never touched.
#include <gtest/gtest.h>

#include <utility>

#include "engine/CycleCollector.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Each test counts containers from the number alive right after a collection in SetUp, so Alive
// reports only what the test itself made and left.
class MivCycles : public ::testing::Test {
protected:
    void SetUp() override {
        mivCollectCycles();
        baseline_ = mivLiveContainers();
    }
    // Containers made by the test that are still alive.
    size_t Alive() const { return mivLiveContainers() - baseline_; }
    mivScopedDebugSlot noDebugger_{nullptr};
    size_t baseline_ = 0;
};

TEST_F(MivCycles, ASequenceThatHoldsItselfIsFreedOnceNothingElseDoes) {
    mivObject s = IntSeq({1});
    // The sequence now counts two holders, s and its own second element, so clearing s alone
    // leaves its count at one.
    s.GetSequence()->AppendShared(s);
    EXPECT_EQ(s.GetSequence()->GetRefCount(), 2u);
    // Held by s: reachable, untouched.
    EXPECT_EQ(mivCollectCycles(), 0u);
    EXPECT_EQ(Alive(), 1u);
    ASSERT_EQ(s.GetSequence()->GetCount(), 2);
    EXPECT_EQ(s.GetSequence()->At(1)->GetSequence(), s.GetSequence());
    EXPECT_EQ(s.GetSequence()->GetRefCount(), 2u);
    // The self-reference keeps the count above zero, so only the collector can free it.
    s.Clear();
    EXPECT_EQ(Alive(), 1u);  // counting alone never frees it
    EXPECT_EQ(mivCollectCycles(), 1u);
    EXPECT_EQ(Alive(), 0u);
}

TEST_F(MivCycles, GroupsOfSequencesAndDictionaries) {
    // a -> b -> d -> a, with a dictionary on the way and a long tail.
    mivObject a = IntSeq({1});
    mivObject b = Seq(Str(u"x"));
    mivObject d = Make(mivCreate::DICT, mivValue(0u));
    a.GetSequence()->AppendShared(b);
    b.GetSequence()->AppendShared(d);
    d.GetDictionary()->Add(u"back", a);
    mivObject tail = IntSeq({7});
    // Each round wraps the tail in a new sequence and takes it back into tail, one level deeper:
    // with a, b, d and the first tail that makes 3 + 1 + 100000 = 100004 containers.
    for (int i = 0; i < 100000; ++i) {
        mivObject outer = Seq(tail);
        tail.TakeFrom(outer);
    }
    d.GetDictionary()->Add(u"tail", tail);
    tail.Clear();
    EXPECT_EQ(Alive(), 100004u);
    // Any one holder keeps the whole group.
    b.Clear();
    d.Clear();
    // a still holds the group, so nothing in it is garbage.
    EXPECT_EQ(mivCollectCycles(), 0u);
    EXPECT_EQ(Alive(), 100004u);
    a.Clear();
    // With no outside holder left, the whole group, tail included, is freed in one collection.
    EXPECT_EQ(mivCollectCycles(), 100004u);
    EXPECT_EQ(Alive(), 0u);
}

TEST_F(MivCycles, GarbageLetsGoOfReachableDataWithoutChangingIt) {
    mivObject kept = IntSeq({4, 5});
    mivObject keptDict = Make(mivCreate::DICT, mivValue(0u));
    keptDict.GetDictionary()->Add(u"k", Int(9));
    mivObject cycle = Seq(Int(1));
    cycle.GetSequence()->AppendShared(cycle);
    cycle.GetSequence()->AppendShared(kept);
    cycle.GetSequence()->AppendShared(keptDict);
    EXPECT_EQ(kept.GetSequence()->GetRefCount(), 2u);
    cycle.Clear();
    EXPECT_EQ(mivCollectCycles(), 1u);
    // Freeing the cycle releases its hold on kept and keptDict, and their counts drop back to one.
    EXPECT_EQ(kept.GetSequence()->GetRefCount(), 1u);
    EXPECT_EQ(keptDict.GetDictionary()->GetRefCount(), 1u);
    ASSERT_EQ(kept.GetSequence()->GetCount(), 2);
    EXPECT_EQ(kept.GetSequence()->At(1)->GetInt(), 5);
    EXPECT_EQ(keptDict.GetDictionary()->Find(u"k")->object.GetInt(), 9);
    // Only kept and keptDict remain alive.
    EXPECT_EQ(Alive(), 2u);
}

TEST_F(MivCycles, ACycleHeldThroughAnotherContainerOrAStackIsReachable) {
    mivInterpreter in;
    mivObject s = IntSeq({1});
    s.GetSequence()->AppendShared(s);
    mivObject holder = Seq();  // holder -> s <-> s
    holder.GetSequence()->AppendShared(s);
    mivObject pushed;
    pushed = s;
    // The interpreter's object stack is another root from which the collector finds s.
    ASSERT_EQ(in.GetObjectStack().Push(pushed), mivRC::SUCCESS);
    EXPECT_EQ(mivCollectCycles(), 0u);
    // Clearing the stack entry leaves holder and s as the roots of the cycle.
    in.GetObjectStack().Top()->Clear();
    EXPECT_EQ(mivCollectCycles(), 0u);  // holder still leads to it
    EXPECT_EQ(s.GetSequence()->GetCount(), 2);
    holder.Clear();
    EXPECT_EQ(mivCollectCycles(), 0u);  // and s itself
    s.Clear();
    EXPECT_EQ(mivCollectCycles(), 1u);
}

TEST_F(MivCycles, DestroyingAnInterpreterReclaimsWhatItsScriptsLeft) {
    {
        mivInterpreter in;
        mivObject s = IntSeq({1});
        s.GetSequence()->AppendShared(s);
        mivObject named;
        named = s;
        Define(in, u"s", std::move(named));
        mivObject d = Make(mivCreate::DICT, mivValue(0u));
        d.GetDictionary()->Add(u"self", d);
        ASSERT_EQ(in.GetObjectStack().Push(d), mivRC::SUCCESS);
    }
    // Destroying the interpreter at the end of the scope reclaims the defined self-holding
    // sequence and the pushed self-holding dictionary, with no explicit collection.
    EXPECT_EQ(Alive(), 0u);
}

}  // namespace
