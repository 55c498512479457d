#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/Object.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

mivObject Mem(const char* bytes) {
    mivObject o;
    o.Set(mivCreate::MEM, mivValue(16u));
    o.GetTextBuffer()->AppendBytes(bytes, static_cast<uint32_t>(std::strlen(bytes)));
    return o;
}

int32_t IntAt(const mivObject& seq, int32_t i) { return seq.GetSequence()->At(i)->GetInt(); }

// ---------------------------------------------------------------------------

TEST(MivSequence, NewSequenceIsEmptyWithCountOne) {
    mivSequence* s = new mivSequence(0);
    EXPECT_EQ(s->GetCount(), 0);
    EXPECT_EQ(s->GetRefCount(), 1u);
    EXPECT_EQ(s->GetElementSize(), sizeof(mivObject));
    EXPECT_EQ(s->GetBlockCapacity(), 10u);
    s->Release();
}

TEST(MivSequence, BlockCapacityRequestIsCut) {
    // A script's capacity argument only sizes blocks; a huge one must not
    // ask for gigabytes.
    mivObject o;
    o.Set(mivCreate::SEQ, mivValue(0x7FFFFFFFu));
    EXPECT_EQ(o.GetSequence()->GetBlockCapacity(), mivSequence::kMaxBlockCapacity);
    mivObject e = Int(1);
    o.GetSequence()->MoveIn(e);
    EXPECT_EQ(o.GetSequence()->GetCount(), 1);
}

TEST(MivSequence, ReferenceCountIsThirtyTwoBits) {
    mivObject holder = IntSeq({1});
    mivSequence* s = holder.GetSequence();
    for (int i = 0; i < 70000; ++i) s->AddRef();
    EXPECT_EQ(s->GetRefCount(), 70001u);
    for (int i = 0; i < 70000; ++i) s->Release();
    EXPECT_EQ(s->GetRefCount(), 1u);
    EXPECT_EQ(IntAt(holder, 0), 1);
}

TEST(MivSequence, MoveInAndFrontAndSharedCopies) {
    mivObject seq = IntSeq({2});
    mivSequence* s = seq.GetSequence();
    mivObject one = Int(1);
    s->MoveInFront(one);
    EXPECT_TRUE(one.IsNil());
    EXPECT_EQ(one.GetSourceIndex(), -1);
    mivObject text = Str(u"abc");
    s->AppendShared(text);
    EXPECT_EQ(text.GetType(), mivType::STR);  // the copy shares, the source stays
    EXPECT_EQ(text.GetString().RefCount(), 2u);
    ASSERT_EQ(s->GetCount(), 3);
    EXPECT_EQ(IntAt(seq, 0), 1);
    EXPECT_EQ(IntAt(seq, 1), 2);
    EXPECT_EQ(s->At(2)->GetString().View(), u"abc");
    EXPECT_EQ(s->At(3), nullptr);
    EXPECT_EQ(s->At(-1), nullptr);
}

TEST(MivSequence, MoveInFrontKeepsTheCursorOnItsElement) {
    mivObject seq = IntSeq({10, 11, 12});
    mivSequence* s = seq.GetSequence();
    s->SetCursor(1);
    mivObject zero = Int(0);
    s->MoveInFront(zero);
    EXPECT_EQ(s->GetCursor(), 2);
    EXPECT_EQ(static_cast<mivObject*>(static_cast<qelChunkArray*>(s)->CursorItem(qelChunkArray::kCursor))->GetInt(), 11);
}

TEST(MivSequence, LastReleaseDestroysElementsNestedHeldElsewhereSurvive) {
    mivObject inner = IntSeq({5});
    mivObject outer;
    outer.Set(mivCreate::SEQ, mivValue(0u));
    outer.GetSequence()->AppendShared(inner);
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 2u);
    mivObject text = Str(u"shared");
    outer.GetSequence()->AppendShared(text);
    EXPECT_EQ(text.GetString().RefCount(), 2u);

    outer.Clear();  // the last holder of the outer sequence
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 1u);
    EXPECT_EQ(IntAt(inner, 0), 5);
    EXPECT_EQ(text.GetString().RefCount(), 1u);
}

// Appends past the first block: the blocks behind it take at least
// kGrownBlockCapacity elements (one capacity for all of them, so an index
// finds its block at once) where the sequence's own capacity is smaller,
// and the sequence's capacity where it is not; spare blocks left by a
// shortening are taken again first. Every element stays where it was
// appended and is read back by index.
TEST(MivSequence, AppendsPastTheFirstBlockTakeGrownBlocks) {
    struct Case {
        uint32_t capacity;
        uint32_t behind;  // the capacity of every block behind the first
    };
    const Case cases[] = {{0, mivSequence::kGrownBlockCapacity},
                          {3, mivSequence::kGrownBlockCapacity},
                          {mivSequence::kGrownBlockCapacity, mivSequence::kGrownBlockCapacity},
                          {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        mivObject seq;
        seq.Set(mivCreate::SEQ, mivValue(c.capacity));
        mivSequence* s = seq.GetSequence();
        std::vector<const mivObject*> places;
        for (int32_t i = 0; i < 1000; ++i) {
            mivObject e = Int(i);
            places.push_back(s->MoveIn(e));
        }
        ASSERT_EQ(s->GetCount(), 1000);
        const uint32_t first = s->GetBlockCapacityAt(0);
        EXPECT_EQ(first, c.capacity == 0 ? 10u : c.capacity);
        for (uint32_t b = 1; b < s->GetBlockCount(); ++b) EXPECT_EQ(s->GetBlockCapacityAt(b), c.behind);
        for (int32_t i = 0; i < 1000; ++i) {
            ASSERT_EQ(s->At(i), places[static_cast<size_t>(i)]) << i;  // growth never moved an element
            ASSERT_EQ(s->At(i)->GetInt(), i);
        }
        // Shortened and grown again: the spare blocks serve first.
        const uint32_t blocks = s->GetBlockCount();
        s->SetCount(15);
        for (int32_t i = 15; i < 1000; ++i) {
            mivObject e = Int(-i);
            s->MoveIn(e);
        }
        EXPECT_EQ(s->GetBlockCount(), blocks);
        for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(s->At(i)->GetInt(), i < 15 ? i : -i);
    }
}

// The last release of a sequence of many blocks releases what each
// element holds (texts, sequences, dictionaries held elsewhere too), in
// every block, and nothing of what it does not hold; elements that own
// nothing lie between them.
TEST(MivSequence, LastReleaseOfManyBlocksReleasesEveryHeldElement) {
    mivObject inner = IntSeq({5});
    mivObject text = Str(u"shared");
    mivObject outer;
    outer.Set(mivCreate::SEQ, mivValue(0u));
    for (int32_t i = 0; i < 700; ++i) {
        mivObject plain = Int(i);
        if (i % 7 == 0) outer.GetSequence()->AppendShared(inner);
        else if (i % 7 == 3) outer.GetSequence()->AppendShared(text);
        else outer.GetSequence()->MoveIn(plain);
    }
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 101u);
    EXPECT_EQ(text.GetString().RefCount(), 101u);
    mivObject again;
    again = outer;
    outer.Clear();  // another holder is left: nothing released
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 101u);
    again.Clear();  // the last holder
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 1u);
    EXPECT_EQ(text.GetString().RefCount(), 1u);
    EXPECT_EQ(IntAt(inner, 0), 5);
}

// The last release finds every element that owns something however many
// elements that own nothing lie after and between them (runs of them are
// passed over four at a time where eight or more are left): runs of 0 to
// 13 plain elements of several plain types between and after the owners,
// in blocks of several sizes.
// The appends move each element in: the source is left NIL at position
// 0, 0, -1, the element keeps what it was.
TEST(MivSequence, LastReleaseFindsOwnersBetweenRunsOfPlainElements) {
    for (uint32_t capacity : {0u, 3u, 4u, 5u, 8u}) {
        for (int32_t gap = 0; gap <= 13; ++gap) {
            for (int32_t tail = 0; tail <= 13; ++tail) {
                SCOPED_TRACE(testing::Message() << "capacity " << capacity << " gap " << gap << " tail " << tail);
                mivObject inner = IntSeq({5});
                mivObject text = Str(u"shared");
                mivObject outer;
                outer.Set(mivCreate::SEQ, mivValue(capacity));
                mivSequence* s = outer.GetSequence();
                int32_t plain = 0;
                auto appendPlain = [&] {
                    mivObject e = plain % 3 == 0 ? At(Int(plain), 7) : plain % 3 == 1 ? Dec(0.5) : Mark(2);
                    const uint8_t type = e.GetType();
                    const mivObject* in = s->MoveIn(e);
                    EXPECT_EQ(in->GetType(), type);
                    EXPECT_TRUE(e.IsNil());
                    EXPECT_EQ(e.GetSourceIndex(), -1);
                    ++plain;
                };
                for (int32_t owner = 0; owner < 4; ++owner) {
                    for (int32_t i = 0; i < gap; ++i) appendPlain();
                    s->AppendShared(owner % 2 == 0 ? inner : text);
                }
                for (int32_t i = 0; i < tail; ++i) appendPlain();
                ASSERT_EQ(s->GetCount(), 4 + 4 * gap + tail);
                EXPECT_EQ(s->At(4 * gap + 3)->GetType(), mivType::STR);  // the last owner
                EXPECT_EQ(inner.GetSequence()->GetRefCount(), 3u);
                EXPECT_EQ(text.GetString().RefCount(), 3u);
                outer.Clear();  // the last holder
                EXPECT_EQ(inner.GetSequence()->GetRefCount(), 1u);
                EXPECT_EQ(text.GetString().RefCount(), 1u);
                EXPECT_EQ(IntAt(inner, 0), 5);
            }
        }
    }
}

TEST(MivSequence, CompareIsEqualityOfObjects) {
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0u));
    mivObject a = Str(u"x"), b = Str(u"2"), c = Int(2);
    seq.GetSequence()->MoveIn(a);
    seq.GetSequence()->MoveIn(b);
    seq.GetSequence()->MoveIn(c);
    // Find compares with EQUAL: INT 2 finds the STR "2" first.
    mivObject key = Int(2);
    EXPECT_EQ(seq.GetSequence()->Find(&key), 1);
    mivObject missing = Int(3);
    EXPECT_EQ(seq.GetSequence()->Find(&missing), -1);
    EXPECT_EQ(seq.GetSequence()->Compare(seq.GetSequence()->At(2), &key), 0);
    EXPECT_EQ(seq.GetSequence()->Compare(seq.GetSequence()->At(0), &key), -1);
}

TEST(MivSequence, EqualSequencesByOrder) {
    mivObject a = IntSeq({1, 2});
    mivObject b = IntSeq({1, 2});
    mivObject c = IntSeq({2, 1});
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a.GetSequence()->IsEqual(*b.GetSequence()));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.GetSequence()->IsEqual(*c.GetSequence()));
    // SEQ and PROC compare alike.
    mivObject p = IntSeq({1, 2}, mivCreate::PROC);
    EXPECT_TRUE(a.IsEqual(p));
}

TEST(MivSequence, ArrayLevelCopiesAreDeep) {
    mivObject inner = IntSeq({7});
    mivObject source;
    source.Set(mivCreate::SEQ, mivValue(0u));
    source.GetSequence()->AppendShared(inner);
    mivObject target;
    target.Set(mivCreate::SEQ, mivValue(0u));
    target.GetSequence()->AppendCopy(*source.GetSequence());
    target.GetSequence()->AppendCopy(*source.GetSequence());
    ASSERT_EQ(target.GetSequence()->GetCount(), 2);
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 2u);  // copies did not share
    mivSequence* copy0 = target.GetSequence()->At(0)->GetSequence();
    mivSequence* copy1 = target.GetSequence()->At(1)->GetSequence();
    EXPECT_NE(copy0, inner.GetSequence());
    EXPECT_NE(copy0, copy1);
    copy0->EditAt(0)->Set(mivCreate::INT, mivValue(8));
    EXPECT_EQ(IntAt(inner, 0), 7);
    EXPECT_EQ(copy1->At(0)->GetInt(), 7);
}

TEST(MivSequence, CreateNewMakesASequence) {
    mivObject seq = IntSeq({1});
    qelChunkArray* made = nullptr;
    seq.GetSequence()->CreateNew(made);
    auto* s = dynamic_cast<mivSequence*>(made);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetElementSize(), sizeof(mivObject));
    s->Release();
}

// ---------------------------------------------------------------------------
// Copy versus deep copy, payload by payload
// ---------------------------------------------------------------------------

TEST(MivCopy, CopySharesContainersDeepCopyDuplicates) {
    struct Case {
        const char* name;
        mivObject (*make)();
        // Identity of the payload (container, buffer or text).
        const void* (*payload)(const mivObject&);
    };
    const Case cases[] = {
        {"SEQ", [] { return IntSeq({1, 2}); },
         [](const mivObject& o) -> const void* { return o.GetSequence(); }},
        {"PROC", [] { return IntSeq({1}, mivCreate::PROC); },
         [](const mivObject& o) -> const void* { return o.GetSequence(); }},
        {"DICT",
         [] {
             mivObject d;
             d.Set(mivCreate::DICT, mivValue(0u));
             d.GetDictionary()->Add(u"k", Int(1));
             return d;
         },
         [](const mivObject& o) -> const void* { return o.GetDictionary(); }},
        {"MEM", [] { return Mem("xyz"); },
         [](const mivObject& o) -> const void* { return o.GetTextBuffer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mivObject source = c.make();
        mivObject shared;
        shared = source;
        EXPECT_EQ(c.payload(shared), c.payload(source));
        mivObject deep;
        ASSERT_EQ(deep.DeepCopy(source), mivRC::SUCCESS);
        EXPECT_NE(c.payload(deep), c.payload(source));
        EXPECT_EQ(deep.GetType(), source.GetType());
        EXPECT_EQ(deep.QueryAction(), source.QueryAction());
        EXPECT_TRUE(deep.IsEqual(source) || source.GetType() == mivType::DICT);
    }
}

TEST(MivCopy, CopyOfASequenceSeesChangesDeepCopyDoesNot) {
    mivObject inner = IntSeq({1});
    mivObject source;
    source.Set(mivCreate::SEQ, mivValue(0u));
    source.GetSequence()->AppendShared(inner);
    mivObject two = Int(2);
    source.GetSequence()->MoveIn(two);

    mivObject shared;
    shared = source;
    EXPECT_EQ(source.GetSequence()->GetRefCount(), 2u);
    mivObject deep;
    ASSERT_EQ(deep.DeepCopy(source), mivRC::SUCCESS);
    EXPECT_EQ(deep.GetSequence()->GetRefCount(), 1u);
    // The deep copy's block capacity is the source's count.
    EXPECT_EQ(deep.GetSequence()->GetBlockCapacity(), 2u);

    source.GetSequence()->EditAt(1)->Set(mivCreate::INT, mivValue(20));
    inner.GetSequence()->EditAt(0)->Set(mivCreate::INT, mivValue(10));
    EXPECT_EQ(IntAt(shared, 1), 20);
    EXPECT_EQ(IntAt(deep, 1), 2);
    // Nested containers are duplicated too.
    EXPECT_EQ(deep.GetSequence()->At(0)->GetSequence()->At(0)->GetInt(), 1);
    EXPECT_EQ(shared.GetSequence()->At(0)->GetSequence()->At(0)->GetInt(), 10);
}

TEST(MivCopy, StringsShareTextDecimalsHaveTheirOwnValue) {
    mivObject s = Str(u"text");
    mivObject copy;
    copy = s;
    EXPECT_EQ(s.GetString().RefCount(), 2u);
    mivObject deep;
    static_cast<void>(deep.DeepCopy(s));
    EXPECT_EQ(deep.GetString().View(), u"text");

    mivObject d = Dec(1.5);
    mivObject dc;
    dc = d;
    dc.StoreDec(2.5);
    EXPECT_EQ(d.GetDec(), 1.5);
}

TEST(MivCopy, DictionaryDeepCopyKeepsNamesAndClearsFlags) {
    mivObject d;
    d.Set(mivCreate::DICT, mivValue(0u));
    mivDictionary* dict = d.GetDictionary();
    dict->name = u"named";
    dict->flags = mivDictionary::kLinkedFlag | 3u;
    mivObject inner = IntSeq({4});
    dict->Add(u"a", inner);
    dict->Add(u"a", Int(5));

    mivObject deep;
    ASSERT_EQ(deep.DeepCopy(d), mivRC::SUCCESS);
    mivDictionary* copy = deep.GetDictionary();
    EXPECT_EQ(copy->name.View(), u"named");
    EXPECT_EQ(copy->flags, 0u);
    EXPECT_EQ(copy->GetRefCount(), 1u);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->EntryAt(0)->GetHash(), dict->EntryAt(0)->GetHash());
    EXPECT_NE(copy->EntryAt(0)->object.GetSequence(), inner.GetSequence());
    EXPECT_EQ(copy->Find(u"a")->object.GetInt(), 5);
    EXPECT_EQ(inner.GetSequence()->GetRefCount(), 2u);
}

// ---------------------------------------------------------------------------
// A sequence that contains itself
// ---------------------------------------------------------------------------

class SelfContaining : public ::testing::Test {
protected:
    void SetUp() override {
        seq = IntSeq({1});
        seq.GetSequence()->AppendShared(seq);  // now it holds itself
    }
    void TearDown() override {
        // Break the cycle so the sequence is freed.
        if (seq.GetType() == mivType::SEQ) seq.GetSequence()->EditAt(1)->Clear();
    }
    mivObject seq;
};

TEST_F(SelfContaining, EqualEndsWithAnError) {
    mivObject other;
    other = seq;
    bool truth = true;
    EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, seq, other, truth), mivRC::BAD_OBJ_VAL);
    EXPECT_FALSE(truth);
    EXPECT_EQ(mivCompareObjects(mivOp::N_EQUAL, seq, other, truth), mivRC::BAD_OBJ_VAL);
    // Membership search of a missing value descends into the cycle as well.
    mivObject missing = Int(9);
    EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, seq, missing, truth), mivRC::BAD_OBJ_VAL);
    // A value found before the cycle is reached is found.
    mivObject one = Int(1);
    EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, seq, one, truth), mivRC::SUCCESS);
    EXPECT_TRUE(truth);
    // The plain member answers false; a later comparison starts afresh.
    EXPECT_FALSE(seq.IsEqual(other));
    EXPECT_TRUE(one.IsEqual(one));
}

TEST_F(SelfContaining, DeepCopyEndsWithAnError) {
    mivObject copy = Int(3);
    EXPECT_EQ(copy.DeepCopy(seq), mivObject::kCopyTooDeep);
    EXPECT_EQ(copy.GetInt(), 3);
}

TEST_F(SelfContaining, CombineWithItselfTakesTheCountOnce) {
    mivObject same;
    same = seq;
    ASSERT_EQ(seq.Combine(seq, same), mivRC::SUCCESS);
    ASSERT_EQ(seq.GetSequence()->GetCount(), 4);
    EXPECT_EQ(IntAt(seq, 2), 1);
    EXPECT_EQ(seq.GetSequence()->At(3)->GetSequence(), seq.GetSequence());
    seq.GetSequence()->EditAt(3)->Clear();
}

TEST(MivSequenceNesting, DeepButFiniteNestingComparesUpToTheBound) {
    // Nesting within the bound compares; beyond it the comparison fails.
    auto nest = [](int depth) {
        mivObject o = IntSeq({1});
        for (int i = 0; i < depth; ++i) {
            mivObject outer;
            outer.Set(mivCreate::SEQ, mivValue(0u));
            outer.GetSequence()->MoveIn(o);
            o.TakeFrom(outer);
        }
        return o;
    };
    mivObject a = nest(100), b = nest(100);
    bool truth = false;
    EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, a, b, truth), mivRC::SUCCESS);
    EXPECT_TRUE(truth);
    mivObject c = nest(mivObject::kMaxNesting + 5), d = nest(mivObject::kMaxNesting + 5);
    EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, c, d, truth), mivRC::BAD_OBJ_VAL);
}

}  // namespace
