// Deep copies, equality and link walks over deeply nested data: one bound
// for all of them, above what the compiler accepts, walked without native
// recursion (each is run on a thread with a small stack).
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/ParseList.h"
#include "engine/Sequence.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Runs f on a thread whose stack is far too small for a walk that recurses
// once per level (a few hundred bytes a level over a thousand levels).
void OnSmallStack(const std::function<void()>& f) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// "[ [ ... [ <inner> ] ... ] ]" with `levels` brackets.
std::u16string Nested(int levels, const char16_t* inner) {
    std::u16string text;
    for (int i = 0; i < levels; ++i) text += u"[ ";
    text += inner;
    for (int i = 0; i < levels; ++i) text += u" ]";
    return text + u" ;";
}

// A sequence nested `levels` deep around one element (moved in).
mivObject NestedSeq(int levels, mivObject inner) {
    mivObject deep = Seq(inner);
    for (int i = 1; i < levels; ++i) {
        mivObject outer = Seq(deep);
        deep.TakeFrom(outer);
    }
    return deep;
}

TEST(MivNesting, TheBoundCoversWhatTheCompilerAccepts) {
    EXPECT_GE(mivObject::kMaxNesting, mivParseList::kMaxNesting);
}

TEST(MivNesting, ALiteralNestedAsDeepAsTheCompilerAllowsCopiesComparesAndLinks) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivInterpreter in;
    Define(in, u"x", Int(5));
    mivCompileContext context;
    context.SetInterpreter(&in);
    const std::u16string text = Nested(mivParseList::kMaxNesting, u"x");
    ASSERT_EQ(context.Compile(text.c_str()), 0u);
    ASSERT_EQ(context.Compile(text.c_str()), 0u);
    mivObjectStack& stack = in.GetObjectStack();
    ASSERT_EQ(stack.GetCount(), 2);
    OnSmallStack([&] {
        mivObject& a = *stack.At(0);
        mivObject& b = *stack.At(1);
        ASSERT_NE(a.GetSequence(), b.GetSequence());
        EXPECT_TRUE(a.IsEqual(b));
        bool truth = false;
        EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, a, b, truth), mivRC::SUCCESS);
        EXPECT_TRUE(truth);

        mivObject copy;
        ASSERT_EQ(copy.DeepCopy(a), mivRC::SUCCESS);
        EXPECT_NE(copy.GetSequence(), a.GetSequence());
        EXPECT_TRUE(copy.IsEqual(a));
        mivObject dataCopy;
        ASSERT_EQ(dataCopy.DeepCopy(a, mivObject::CopyMode::kData), mivRC::SUCCESS);
        EXPECT_TRUE(dataCopy.IsEqual(a));

        // The innermost element (the value of x, made a name again) links
        // and unlinks.
        mivObject* inner = &copy;
        for (int i = 0; i < mivParseList::kMaxNesting; ++i) inner = inner->GetSequence()->EditAt(0);
        EXPECT_EQ(inner->GetType(), mivType::INT);
        *inner = Cmd(u"x");
        EXPECT_EQ(copy.Link(in), mivRC::SUCCESS);
        EXPECT_EQ(inner->GetType(), mivType::CMDL);
        EXPECT_EQ(copy.Unlink(in), mivRC::SUCCESS);
        EXPECT_EQ(inner->GetType(), mivType::CMD);

        // One element differs at the bottom: unequal.
        mivObject other;
        ASSERT_EQ(other.DeepCopy(a), mivRC::SUCCESS);
        mivObject* bottom = &other;
        for (int i = 0; i < mivParseList::kMaxNesting; ++i) bottom = bottom->GetSequence()->EditAt(0);
        *bottom = Str(u"y");
        EXPECT_FALSE(other.IsEqual(a));
        // A value is found in the innermost sequence ("some element").
        EXPECT_TRUE(other.IsEqual(Str(u"y")));
        EXPECT_FALSE(other.IsEqual(Str(u"z")));
    });
}

TEST(MivNesting, PastTheBoundEveryWalkAnswersBadObjVal) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivInterpreter in;
    Define(in, u"x", Int(5));
    mivObject atBound = NestedSeq(mivObject::kMaxNesting, Cmd(u"x"));
    mivObject past = NestedSeq(mivObject::kMaxNesting + 1, Cmd(u"x"));
    mivObject past2 = NestedSeq(mivObject::kMaxNesting + 1, Cmd(u"x"));
    OnSmallStack([&] {
        mivObject copy = Int(7);
        EXPECT_EQ(copy.DeepCopy(atBound), mivRC::SUCCESS);
        EXPECT_EQ(copy.DeepCopy(past), mivObject::kCopyTooDeep);
        EXPECT_TRUE(copy.IsEqual(atBound));  // unchanged by the refused copy
        EXPECT_EQ(copy.DeepCopy(past, mivObject::CopyMode::kData), mivObject::kCopyTooDeep);
        bool truth = true;
        EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, atBound, copy, truth), mivRC::SUCCESS);
        EXPECT_TRUE(truth);
        EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, past, past2, truth), mivRC::BAD_OBJ_VAL);
        EXPECT_FALSE(truth);
        EXPECT_EQ(atBound.Link(in), mivRC::SUCCESS);
        EXPECT_EQ(past.Link(in), mivRC::BAD_OBJ_VAL);
        EXPECT_EQ(past.Unlink(in), mivRC::BAD_OBJ_VAL);
    });
}

TEST(MivNesting, SelfContainingSequencesEndEveryWalk) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivInterpreter in;
    Define(in, u"x", Int(5));
    mivObject s = Seq(Cmd(u"x"));
    s.GetSequence()->AppendShared(s);  // holds itself
    OnSmallStack([&] {
        mivObject copy = Int(7);
        EXPECT_EQ(copy.DeepCopy(s), mivObject::kCopyTooDeep);
        EXPECT_EQ(copy.GetType(), mivType::INT);
        bool truth = true;
        EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, s, s, truth), mivRC::BAD_OBJ_VAL);
        EXPECT_EQ(mivCompareObjects(mivOp::EQUAL, s, Int(3), truth), mivRC::BAD_OBJ_VAL);
        // Linking passes over the container met again on its own path.
        EXPECT_EQ(s.Link(in), mivRC::SUCCESS);
        EXPECT_EQ(s.GetSequence()->At(0)->GetType(), mivType::CMDL);
        EXPECT_EQ(s.Unlink(in), mivRC::SUCCESS);
    });
    s.GetSequence()->EditAt(1)->Clear();  // break the cycle
}

TEST(MivNesting, DictionariesNestInTheSameWalks) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivObject deep = Make(mivCreate::DICT, mivValue(0u));
    deep.GetDictionary()->Add(u"leaf", Int(1));
    deep.GetDictionary()->name = u"d0";
    for (int i = 1; i < 1000; ++i) {
        mivObject outer = Make(mivCreate::DICT, mivValue(0u));
        outer.GetDictionary()->Add(u"inner", deep);
        outer.GetDictionary()->Add(u"n", Int(i));
        deep.TakeFrom(outer);
    }
    OnSmallStack([&] {
        mivObject copy;
        ASSERT_EQ(copy.DeepCopy(deep), mivRC::SUCCESS);
        const mivObject* at = &copy;
        const mivObject* from = &deep;
        for (int i = 1; i < 1000; ++i) {
            ASSERT_NE(at->GetDictionary(), from->GetDictionary());
            ASSERT_EQ(at->GetDictionary()->GetCount(), 2);
            EXPECT_EQ(at->GetDictionary()->EntryAt(1)->name.View(), u"n");
            at = &at->GetDictionary()->EntryAt(0)->object;
            from = &from->GetDictionary()->EntryAt(0)->object;
        }
        EXPECT_EQ(at->GetDictionary()->name.View(), u"d0");
        ASSERT_NE(at->GetDictionary()->Find(u"leaf"), nullptr);
    });
}

}  // namespace
