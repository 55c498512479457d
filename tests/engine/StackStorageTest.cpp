// The object stack's in-place access after every kind of change to its
// storage: the fast paths read a cached description of the block that holds
// the top object, so after each change (growth, blocks taken from another
// array, compacted copies, insertions and removals at a cursor, count cuts,
// gathering, resets, pops across blocks) every way of reaching the top
// objects must agree with the general indexed access, and pushes and pops
// in place must land where the general ones would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ObjectStack.h"
#include "engine/StackArgs.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// INT values stand for themselves; -1 stands for a zero-filled (NIL) slot.
using Model = std::vector<int32_t>;

// Encodes an object the way the model does: an INT gives its integer and any other type gives -1,
// so the zero-filled slots that InsertAtCursor adds are expected to be non-INT.
int32_t ValueOf(const mivObject& o) { return o.GetType() == mivType::INT ? o.GetInt() : -1; }

// Depth d from the top, read with At, must be the same object as position count-1-d from the
// bottom, read with GetAt. For example, with a count of 5, depth 0 is position 4.
void ExpectMatches(mivObjectStack& stack, const Model& model, const std::string& where) {
    const int32_t count = static_cast<int32_t>(model.size());
    ASSERT_EQ(stack.GetCount(), count) << where;
    for (int32_t d = 0; d < count; ++d) {
        const mivObject* byDepth = stack.At(d);
        const auto* byPosition = static_cast<const mivObject*>(stack.GetAt(count - 1 - d));
        ASSERT_NE(byDepth, nullptr) << where;
        EXPECT_EQ(byDepth, byPosition) << where << " depth " << d;
        EXPECT_EQ(ValueOf(*byDepth), model[count - 1 - d]) << where << " depth " << d;
    }
    // One past the deepest object must give null, and so must a run one longer than the count.
    EXPECT_EQ(stack.At(count), nullptr) << where;
    for (int32_t n = 1; n <= count; ++n) {
        // TopRun may decline a run and return null, for example when the top n objects span two
        // blocks, so only a run it does return is checked, object by object, against GetAt.
        if (const mivObject* run = stack.TopRun(static_cast<uint32_t>(n))) {
            for (int32_t i = 0; i < n; ++i)
                EXPECT_EQ(&run[i], stack.GetAt(count - n + i)) << where << " run " << n;
        }
    }
    EXPECT_EQ(stack.TopRun(static_cast<uint32_t>(count) + 1), nullptr) << where;
}

// A push and a pop in place, and a run of two popped in place, leave the
// stack as it was (checked against the model).
void ExpectInPlaceWork(mivObjectStack& stack, const Model& model, const std::string& where) {
    // General push and pop on top of whatever storage the last change left, and the pop must give
    // back the same value.
    ASSERT_EQ(mivPushInt(stack, 4242), mivRC::SUCCESS) << where;
    EXPECT_EQ(ValueOf(*static_cast<mivObject*>(stack.GetAt(stack.GetCount() - 1))), 4242) << where;
    int32_t popped = 0;
    ASSERT_EQ(mivPopInt(stack, popped), mivRC::SUCCESS) << where;
    EXPECT_EQ(popped, 4242) << where;
    ExpectMatches(stack, model, where + " after push and pop");
    // A MARK under an INT makes a two-object run whose types differ, so the order inside the run
    // is checked as well as its place.
    ASSERT_EQ(mivPushMark(stack, 0), mivRC::SUCCESS) << where;
    ASSERT_EQ(mivPushInt(stack, 1), mivRC::SUCCESS) << where;
    // When no run of two is available in place, Truncate(2) removes the same pair, so the model
    // check that follows holds on both branches.
    if (mivObject* run = stack.InPlaceRun(2)) {
        EXPECT_EQ(run[0].GetType(), mivType::MARK) << where;
        EXPECT_EQ(run[1].GetInt(), 1) << where;
        stack.PopInPlace(2);
    } else {
        stack.Truncate(2);
    }
    ExpectMatches(stack, model, where + " after a run popped in place");
}

void PushValues(mivObjectStack& stack, Model& model, int32_t from, int32_t n) {
    for (int32_t v = from; v < from + n; ++v) {
        ASSERT_EQ(mivPushInt(stack, v), mivRC::SUCCESS);
        model.push_back(v);
    }
}

// One named step applied to the stack and its model together. The steps run in list order, and
// each depends on the count the earlier ones left.
struct Change {
    const char* name;
    std::function<void(mivObjectStack&, Model&)> apply;
};

}  // namespace

TEST(MivStackStorage, InPlaceAccessAgreesAfterEveryStorageChange) {
    // Builds a separate heap stack holding from..from+n-1 for the AppendArray steps, and each of
    // those steps deletes it.
    const auto other = [](int32_t from, int32_t n) {
        auto* o = new mivObjectStack;
        for (int32_t v = from; v < from + n; ++v) EXPECT_EQ(mivPushInt(*o, v), mivRC::SUCCESS);
        return o;
    };
    const std::vector<Change> changes = {
        {"pushes that grow the block", [](mivObjectStack& s, Model& m) { PushValues(s, m, 0, 37); }},
        {"blocks taken from another stack",
         [&](mivObjectStack& s, Model& m) {
             mivObjectStack* o = other(100, 23);
             s.AppendArray(*o, true);
             for (int32_t v = 100; v < 123; ++v) m.push_back(v);
             // The source is deleted before ExpectMatches, so the check reads the appended objects
             // after their source stack is gone.
             delete o;
         }},
        {"pushes behind the taken blocks", [](mivObjectStack& s, Model& m) { PushValues(s, m, 200, 15); }},
        {"a compacted copy appended",
         [&](mivObjectStack& s, Model& m) {
             mivObjectStack* o = other(300, 7);
             s.AppendArray(*o, false);
             for (int32_t v = 300; v < 307; ++v) m.push_back(v);
             delete o;
         }},
        {"pops across blocks",
         [](mivObjectStack& s, Model& m) {
             // The count is 82 here (37+23+15+7), and 40 pops bring it to 42, back inside the
             // pushes made behind the taken blocks.
             for (int k = 0; k < 40; ++k) {
                 int32_t v = 0;
                 ASSERT_EQ(mivPopInt(s, v), mivRC::SUCCESS);
                 EXPECT_EQ(v, m.back());
                 m.pop_back();
             }
         }},
        {"pushes into the spare blocks", [](mivObjectStack& s, Model& m) { PushValues(s, m, 400, 30); }},
        {"elements inserted at a cursor",
         [](mivObjectStack& s, Model& m) {
             // The count is 72. Four slots inserted at cursor 5 match model indices 6..9, just
             // after the cursor element.
             ASSERT_EQ(s.SetCursor(5), 0);
             s.InsertAtCursor(4);
             m.insert(m.begin() + 6, 4, -1);
             s.SetCursor(-1);
         }},
        {"elements removed at a cursor",
         [](mivObjectStack& s, Model& m) {
             // The count is 76. Removing 12 at cursor 10 matches model indices 10..21, starting at
             // the cursor element itself and just past the four inserted slots. This leaves 64.
             ASSERT_EQ(s.SetCursor(10), 0);
             s.RemoveAtCursor(12);
             m.erase(m.begin() + 10, m.begin() + 22);
             s.SetCursor(-1);
         }},
        {"the count cut", [](mivObjectStack& s, Model& m) {
             // SetCount cuts 64 to 55, and the Truncate below cuts 55 to 52.
             ASSERT_EQ(s.SetCount(static_cast<int32_t>(m.size()) - 9), 0);
             m.resize(m.size() - 9);
         }},
        {"truncated", [](mivObjectStack& s, Model& m) {
             s.Truncate(3);
             m.resize(m.size() - 3);
         }},
        {"gathered", [](mivObjectStack& s, Model&) { s.Compact(); }},
        {"pushes after gathering", [](mivObjectStack& s, Model& m) { PushValues(s, m, 500, 12); }},
        {"emptied by pops",
         [](mivObjectStack& s, Model& m) {
             while (!m.empty()) {
                 mivObject o;
                 ASSERT_EQ(s.Pop(o), mivRC::SUCCESS);
                 m.pop_back();
             }
         }},
        {"pushes into an emptied stack", [](mivObjectStack& s, Model& m) { PushValues(s, m, 600, 25); }},
        {"reset with a small block", [](mivObjectStack& s, Model& m) {
             // Reset empties the stack, and the nine pushes that follow must grow it past the
             // three-object block.
             s.Reset(3);
             m.clear();
         }},
        {"pushes after the reset", [](mivObjectStack& s, Model& m) { PushValues(s, m, 700, 9); }},
    };
    // The stack is checked new and then after each step. ExpectInPlaceWork restores the modelled
    // state, so each following step starts from what the model records.
    mivObjectStack stack;
    Model model;
    ExpectMatches(stack, model, "new");
    for (const Change& change : changes) {
        change.apply(stack, model);
        ExpectMatches(stack, model, change.name);
        ExpectInPlaceWork(stack, model, change.name);
    }
}
