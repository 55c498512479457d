// Procedure bodies that change, names that change under them, debuggers
// that come and go, failures at every position and deep nesting: each case
// runs on the fast paths (empty debug slot) and on the general paths (a
// silent debugger attached), the two must leave the same stacks,
// dictionaries, codes, flags and failed objects, and the fast path's result
// is checked against the state the case expects.
//
// A body is run by index up to the count it had when the run began: an
// element is read again at each index, so a change ahead of the running
// element is seen by the same run, a change behind it moves later elements
// under the index, and elements appended while it runs wait for the next
// run. Every later run sees the body as it is then.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <iterator>
#include <tuple>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "commands/Params.h"
#include "engine/CompileContext.h"
#include "engine/Interpreter.h"
#include "engine/StackArgs.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

// An operator run in place (MARK, operands, then the operator).
mivObject Op(uint32_t code) { return WithAction(Opri(code), mivAction::EXINTR); }

// A nested body that pushes the object a name stands for (command 141 pushes
// a copy of the newest entry, sharing its sequence), as a script fetches a
// procedure to work on it.
mivObject Fetch(const char16_t* name) { return Proc(Str(name), Exe(141)); }

// The entry object of a name in the interpreter's dictionaries.
mivObject* EntryOf(mivInterpreter& in, const char16_t* name) {
    mivDictEntry* entry = in.GetDictStack().FindDictEntry(std::u16string_view(name));
    return entry != nullptr ? &entry->object : nullptr;
}

// The elements of a named body in the short form ("?" when there is none).
std::string BodyOf(mivInterpreter& in, const char16_t* name) {
    const mivObject* object = EntryOf(in, name);
    if (object == nullptr || !object->IsSequence()) return "?";
    return ShortElements(*object->GetSequence());
}

// INT elements moved into a procedure whose blocks hold `capacity` elements
// and are left as they are (not gathered), so a body spreads over blocks.
mivObject ChunkedProc(std::initializer_list<int32_t> values, uint32_t capacity = 2) {
    mivObject o = Make(mivCreate::PROC, mivValue(capacity));
    for (int32_t v : values) {
        mivObject e = Int(v);
        o.GetSequence()->MoveIn(e);
    }
    return o;
}

mivResult Execute(mivInterpreter& in, mivObject object) { return object.Execute(in); }

bool AllSucceeded(const Codes& codes) {
    for (mivResult code : codes)
        if (code != mivRC::SUCCESS) return false;
    return true;
}

// ---------------------------------------------------------------------------
// A body changed between runs by what scripts run
// ---------------------------------------------------------------------------

struct ScriptChange {
    const char* name;
    std::function<mivObject()> body;    // defined as "body"
    std::function<mivObject()> change;  // run between the runs of body
    int runsAfter;                      // runs of body after the change
    const char* stack;                  // expected stack, bottom first
    const char* bodyAfter;              // expected elements of body at the end
};

// "body" run, the change run, "body" run again: as one program or as
// separate executions.
PathScenario BetweenRuns(const ScriptChange& c, bool oneProgram) {
    return [c, oneProgram](HookedInterpreter& in, Codes& codes) {
        Define(in, u"five", Int(5));
        Define(in, u"body", c.body());
        if (oneProgram) {
            mivObject program = Proc(Cmd(u"body"), c.change());
            for (int i = 0; i < c.runsAfter; ++i) {
                mivObject call = Cmd(u"body");
                program.GetSequence()->MoveIn(call);
            }
            codes.push_back(program.Execute(in));
        } else {
            codes.push_back(Execute(in, Cmd(u"body")));
            codes.push_back(Execute(in, c.change()));
            for (int i = 0; i < c.runsAfter; ++i) codes.push_back(Execute(in, Cmd(u"body")));
        }
        in.probe = BodyOf(in, u"body");
    };
}

TEST(MivThreadedBody, ChangedBetweenRunsByScripts) {
    using namespace mivIntrinsic;
    const auto b123 = [] { return Proc(Int(1), Int(2), Int(3)); };
    const auto fetch = [] { return Fetch(u"body"); };
    const ScriptChange cases[] = {
        // PUT replaces an element of the body in place.
        {"put", b123, [&] { return Proc(fetch(), Int(9), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 9 3", "1 9 3"},
        {"put first", b123, [&] { return Proc(fetch(), Int(9), Int(1), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 9 2 3", "9 2 3"},
        {"put last", b123, [&] { return Proc(fetch(), Int(9), Int(3), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 2 9", "1 2 9"},
        {"put beyond the end", b123, [&] { return Proc(fetch(), Int(9), Int(4), Cmdi(PUT), Int(8), Int(0), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3", "1 2 3"},
        {"put a procedure", b123, [&] { return Proc(fetch(), AsData(Proc(Int(7), Int(8))), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 7 8 3", "1 {7 8} 3"},
        {"put a name", b123, [&] { return Proc(fetch(), WithAction(Cmd(u"five"), mivAction::POBSTK), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 5 3", "1 five 3"},
        {"put an intrinsic", b123, [&] { return Proc(fetch(), WithAction(Cmdi(DUP_TOP), mivAction::POBSTK), Int(3), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 2 2", "1 2 dup_top"},
        {"put an operator", [] { return Proc(Mark(), Int(6), Int(2), Op(mivOp::SUB)); },
         [&] { return Proc(fetch(), WithAction(Opri(mivOp::ADD), mivAction::POBSTK), Int(mivAction::EXINTR), Cmdi(SET_CUR_ACT), Int(4), Cmdi(PUT), Cmdi(POP)); }, 1,
         "-4 8", "mark 6 2 add"},
        {"put then put back", b123, [&] { return Proc(fetch(), Int(9), Int(2), Cmdi(PUT), Int(2), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3", "1 2 3"},
        // GET gives an element that shares the body's nested sequences.
        {"get then put into a nested body", [] { return Proc(Int(1), Proc(Int(2), Int(3)), Int(4)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Int(9), Int(1), Cmdi(PUT), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 2 3 4 1 9 3 4", "1 {9 3} 4"},
        {"get, make data, put back", [] { return Proc(Int(1), Proc(Int(2)), Int(3)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Int(mivAction::POBSTK), Cmdi(SET_CUR_ACT), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 1 {2} 3", "1 {2}/POBSTK 3"},
        {"get a name, make it data, put back", [] { return Proc(Int(1), Cmd(u"five"), Int(3)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Int(mivAction::POBSTK), Cmdi(SET_CUR_ACT), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 5 3 1 five 3", "1 five/POBSTK 3"},
        {"get, make a destroyer, put back", b123,
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Int(mivAction::DESTRY), Cmdi(SET_CUR_ACT), Int(2), Cmdi(PUT), Cmdi(POP)); }, 2,
         "1 2 3 1 3 1 3", "1 nil 3"},
        {"get a copy and change it", b123,
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Int(mivAction::DESTRY), Cmdi(SET_CUR_ACT), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3", "1 2 3"},
        // TRUNC works on the stack's object: the body changes only when it
        // is put back.
        {"trunc of a copy", [] { return Proc(Int(1), Str(u"ab  "), Int(3)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Cmdi(TRUNC), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 \"ab  \" 3 1 \"ab  \" 3", "1 \"ab  \" 3"},
        {"trunc put back", [] { return Proc(Int(1), Str(u"ab  "), Int(3)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Cmdi(TRUNC), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 \"ab  \" 3 1 \"ab\" 3", "1 \"ab\" 3"},
        {"trunc of a decimal put back", [] { return Proc(Int(1), Dec(2.7), Int(3)); },
         [&] { return Proc(fetch(), Int(2), Cmdi(GET), Cmdi(TRUNC), Int(2), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 d:2.7 3 1 2 3", "1 2 3"},
        // The operators change a sequence operand in place.
        {"+ appends", b123, [&] { return Proc(Mark(), Int(9), fetch(), Op(mivOp::ADD), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 9", "1 2 3 9"},
        {"+ prepends", b123, [&] { return Proc(Mark(), fetch(), Int(0), Op(mivOp::ADD), Cmdi(POP)); }, 1,
         "1 2 3 0 1 2 3", "0 1 2 3"},
        {"+ through the operator stack", b123, [&] { return Proc(Cmdi(START_OP), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Int(9), fetch(), Cmdi(END_OP), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 9", "1 2 3 9"},
        {"+ a procedure", b123, [&] { return Proc(Mark(), AsData(Proc(Int(7))), fetch(), Op(mivOp::ADD), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 7", "1 2 3 {7}"},
        {"combine", b123, [&] { return Proc(Mark(), Seq(Int(7), Int(8)), fetch(), Op(mivOp::COMBINE), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 7 8", "1 2 3 7 8"},
        {"combine with itself", b123, [&] { return Proc(Mark(), fetch(), fetch(), Op(mivOp::COMBINE), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 1 2 3", "1 2 3 1 2 3"},
        // The sequence commands of the command library.
        {"insert a sequence (2)", b123, [&] { return Proc(fetch(), Seq(Int(7), Int(8)), Int(2), Exe(2), Cmdi(POP)); }, 1,
         "1 2 3 1 7 8 2 3", "1 7 8 2 3"},
        {"insert a sequence at the end (2)", b123, [&] { return Proc(fetch(), Seq(Int(7), Int(8)), Int(4), Exe(2), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 7 8", "1 2 3 7 8"},
        {"insert itself (2)", b123, [&] { return Proc(fetch(), fetch(), Int(1), Exe(2), Cmdi(POP)); }, 1,
         "1 2 3 1 2 3 1 2 3", "1 2 3 1 2 3"},
        {"cut (3)", b123, [&] { return Proc(fetch(), Int(1), Int(2), Exe(3), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 2 3 1 3", "1 3"},
        {"cut to the end (3)", b123, [&] { return Proc(fetch(), Int(-1), Int(2), Exe(3), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 2 3 1", "1"},
        {"cut everything (3)", b123, [&] { return Proc(fetch(), Int(-1), Int(1), Exe(3), Cmdi(POP), Cmdi(POP)); }, 1,
         "1 2 3", ""},
        {"insert at a path (10286)", b123, [&] { return Proc(Int(9), Seq(Int(2)), fetch(), Exe(10286)); }, 1,
         "1 2 3 1 9 2 3", "1 9 2 3"},
        {"insert at the end of a path (10286)", b123, [&] { return Proc(Int(9), Seq(Int(4)), fetch(), Exe(10286)); }, 1,
         "1 2 3 1 2 3 9", "1 2 3 9"},
        {"insert a sequence at a path (10287)", b123, [&] { return Proc(Seq(Int(7), Int(8)), Seq(Int(1)), fetch(), Exe(10287)); }, 1,
         "1 2 3 7 8 1 2 3", "7 8 1 2 3"},
        {"put at a path (10290)", b123, [&] { return Proc(Int(9), Seq(Int(3)), fetch(), Exe(10290)); }, 1,
         "1 2 3 1 2 9", "1 2 9"},
        {"put past the end of a path (10290)", b123, [&] { return Proc(Int(9), Seq(Int(4)), fetch(), Exe(10290)); }, 1,
         "1 2 3 1 2 3 9", "1 2 3 9"},
        {"put at an empty path (10290)", b123, [&] { return Proc(Int(9), Seq(), fetch(), Exe(10290)); }, 1,
         "1 2 3 1 2 9", "1 2 9"},
        {"put at a nested path (10290)", [] { return Proc(Int(1), Proc(Int(2), Int(3))); },
         [&] { return Proc(Int(9), Seq(Int(2), Int(2)), fetch(), Exe(10290)); }, 1,
         "1 2 3 1 2 9", "1 {2 9}"},
        {"a deep copy (10277)", b123, [&] { return Proc(fetch(), Exe(10277), Int(9), Int(1), Cmdi(PUT), Cmdi(POP)); }, 1,
         "1 2 3 9 2 3", "9 2 3"},
        // Linking binds a body's names to the entries they stand for then.
        {"not linked", [] { return Proc(Cmd(u"five"), Int(3)); },
         [&] { return Proc(Int(50), Str(u"five"), Cmdi(NEW_DICT_ITEM)); }, 1,
         "5 3 50 3", "five 3"},
        {"linked (4)", [] { return Proc(Cmd(u"five"), Int(3)); },
         [&] { return Proc(fetch(), Int(1), Exe(4), Cmdi(POP), Int(50), Str(u"five"), Cmdi(NEW_DICT_ITEM)); }, 1,
         "5 3 5 3", "cmdl 3"},
        {"linked (4) then unlinked (5)", [] { return Proc(Cmd(u"five"), Int(3)); },
         [&] { return Proc(fetch(), Int(1), Exe(4), Cmdi(POP), Int(50), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"body"), fetch(), Int(1), Exe(5), Cmdi(POP)); }, 1,
         "5 3 5 3 50 3", "five 3"},
    };
    for (const ScriptChange& c : cases) {
        for (bool oneProgram : {true, false}) {
            const std::string name = std::string(c.name) + (oneProgram ? " (one program)" : " (separate runs)");
            const PathOutcome out = CompareOnBothPaths(name, BetweenRuns(c, oneProgram));
            EXPECT_TRUE(AllSucceeded(out.codes)) << name;
            EXPECT_EQ(out.shortStack, c.stack) << name;
            EXPECT_EQ(out.probe, c.bodyAfter) << name;
            EXPECT_EQ(out.shortFailed, "") << name;
        }
    }
}

// A body that changes itself by running: a text run as a name turns into
// data, and a destroying element clears itself.
TEST(MivThreadedBody, ChangedByItsOwnRun) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> body;
        int runs;
        const char* stack;
        const char* bodyAfter;
    } cases[] = {
        {"a text run as a name", [] { return Proc(Int(1), WithAction(Str(u"five"), mivAction::EXDICT), Int(3)); }, 3,
         "1 5 3 1 \"five\" 3 1 \"five\" 3", "1 \"five\" 3"},
        {"a destroyer", [] { return Proc(Int(1), WithAction(Int(2), mivAction::DESTRY), Int(3)); }, 2,
         "1 3 1 3", "1 nil 3"},
        {"a destroyed procedure", [] { return Proc(Int(1), WithAction(Proc(Int(2)), mivAction::DESTRY), Int(3)); }, 2,
         "1 3 1 3", "1 nil 3"},
        {"a destroyed name", [] { return Proc(WithAction(Cmd(u"five"), mivAction::DESTRY), Cmd(u"five")); }, 2,
         "5 5", "nil five"},
    };
    for (const auto& c : cases) {
        for (bool oneProgram : {true, false}) {
            const std::string name = std::string(c.name) + (oneProgram ? " (one program)" : " (separate runs)");
            const auto scenario = [&c, oneProgram](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"body", c.body());
                if (oneProgram) {
                    mivObject program = Proc();
                    for (int i = 0; i < c.runs; ++i) {
                        mivObject call = Cmd(u"body");
                        program.GetSequence()->MoveIn(call);
                    }
                    codes.push_back(program.Execute(in));
                } else {
                    for (int i = 0; i < c.runs; ++i) codes.push_back(Execute(in, Cmd(u"body")));
                }
                in.probe = BodyOf(in, u"body");
            };
            const PathOutcome out = CompareOnBothPaths(name, scenario);
            EXPECT_TRUE(AllSucceeded(out.codes)) << name;
            EXPECT_EQ(out.shortStack, c.stack) << name;
            EXPECT_EQ(out.probe, c.bodyAfter) << name;
        }
    }
}

// The hook code that makes a change from inside a run.
constexpr uint32_t kChange = 9101;

// A copy of an object that shares its payload.
mivObject Shared(const mivObject& o) {
    mivObject copy;
    copy = o;
    return copy;
}

// ---------------------------------------------------------------------------
// A body changed between runs through the C++ interface of its sequence
// ---------------------------------------------------------------------------

struct ApiChange {
    const char* name;
    std::function<void(mivSequence&, HookedInterpreter&)> change;
    const char* second;     // what the run after the change pushes
    const char* bodyAfter;  // the body's elements after the change
};

// Another sequence of INT elements for the array-level operations.
mivObject Ints(std::initializer_list<int32_t> values) { return IntSeq(values); }

TEST(MivThreadedBody, ChangedBetweenRunsThroughTheSequenceInterface) {
    using Q = qelChunkArray;
    const auto at = [](mivSequence& s, int32_t i) -> mivObject& { return *s.EditAt(i); };
    const ApiChange cases[] = {
        // Elements added.
        {"MoveIn", [](mivSequence& s, HookedInterpreter&) { mivObject o = Int(9); s.MoveIn(o); }, "1 2 3 9", "1 2 3 9"},
        {"MoveInFront", [](mivSequence& s, HookedInterpreter&) { mivObject o = Int(0); s.MoveInFront(o); }, "0 1 2 3", "0 1 2 3"},
        {"AppendShared", [](mivSequence& s, HookedInterpreter&) { s.AppendShared(Int(9)); }, "1 2 3 9", "1 2 3 9"},
        {"AppendShared of a name", [](mivSequence& s, HookedInterpreter&) { s.AppendShared(Cmd(u"five")); }, "1 2 3 5", "1 2 3 five"},
        {"AppendNil", [](mivSequence& s, HookedInterpreter&) { s.AppendNil(); }, "1 2 3", "1 2 3 nil"},
        {"AppendNil then filled", [](mivSequence& s, HookedInterpreter&) { *s.AppendNil() = Int(9); }, "1 2 3 9", "1 2 3 9"},
        {"AppendNew then filled", [](mivSequence& s, HookedInterpreter&) { *static_cast<mivObject*>(static_cast<Q&>(s).AppendNew()) = Int(9); }, "1 2 3 9", "1 2 3 9"},
        {"AppendBytes", [](mivSequence& s, HookedInterpreter&) { const mivObject nine = Int(9); static_cast<Q&>(s).AppendBytes(&nine); }, "1 2 3 9", "1 2 3 9"},
        {"EndItem append then filled", [](mivSequence& s, HookedInterpreter&) { *static_cast<mivObject*>(static_cast<Q&>(s).EndItem(Q::kAppend)) = Int(9); }, "1 2 3 9", "1 2 3 9"},
        {"InsertAtCursor then filled", [](mivSequence& s, HookedInterpreter&) { s.SetCursor(0); s.InsertAtCursor(1); *s.EditAt(1) = Int(9); s.SetCursor(-1); }, "1 9 2 3", "1 9 2 3"},
        {"InsertAtCursor at the front", [](mivSequence& s, HookedInterpreter&) { s.SetCursor(-1); s.InsertAtCursor(2); *s.EditAt(0) = Int(7); *s.EditAt(1) = Int(8); }, "7 8 1 2 3", "7 8 1 2 3"},
        {"InsertRangeAtCursor", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.SetCursor(0); s.InsertRangeAtCursor(*o.GetSequence(), 0, -1); s.SetCursor(-1); }, "1 7 8 2 3", "1 7 8 2 3"},
        {"AppendArray taking the blocks", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.AppendArray(*o.GetSequence(), true); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"Append", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.Append(*o.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"AppendCopy", [](mivSequence& s, HookedInterpreter&) { mivObject o = Seq(Int(7), Proc(Int(8))); s.AppendCopy(*o.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 {8}"},
        {"AppendFrom", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.AppendFrom(*o.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"AppendTransformed", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.AppendTransformed(*o.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"AppendAccepted", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.AppendAccepted(*o.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"AppendUnion", [](mivSequence& s, HookedInterpreter&) { mivObject a = Ints({2, 7}), b = Ints({7, 8}); s.AppendUnion(*a.GetSequence(), *b.GetSequence()); }, "1 2 3 7 8", "1 2 3 7 8"},
        {"AppendIntersection", [](mivSequence& s, HookedInterpreter&) { mivObject a = Ints({2, 7}), b = Ints({7, 8}); s.AppendIntersection(*a.GetSequence(), *b.GetSequence()); }, "1 2 3 7", "1 2 3 7"},
        {"AppendDifference", [](mivSequence& s, HookedInterpreter&) { mivObject a = Ints({7, 8}), b = Ints({8}); s.AppendDifference(*a.GetSequence(), *b.GetSequence()); }, "1 2 3 7", "1 2 3 7"},
        // Elements removed.
        {"EndItem remove last", [](mivSequence& s, HookedInterpreter&) { static_cast<Q&>(s).EndItem(Q::kRemoveLast); }, "1 2", "1 2"},
        {"GetItem remove last", [](mivSequence& s, HookedInterpreter&) { static_cast<Q&>(s).GetItem(Q::kRemoveLast); }, "1 2", "1 2"},
        {"RemoveAtCursor", [](mivSequence& s, HookedInterpreter&) { s.SetCursor(1); s.RemoveAtCursor(1); s.SetCursor(-1); }, "1 3", "1 3"},
        {"RemoveAtCursor from the front", [](mivSequence& s, HookedInterpreter&) { s.SetCursor(-1); s.RemoveAtCursor(2); }, "3", "3"},
        {"qelRemoveRange", [](mivSequence& s, HookedInterpreter&) { qelRemoveRange(s, 0, 2); }, "3", "3"},
        {"SetCount", [](mivSequence& s, HookedInterpreter&) { s.SetCount(1); }, "1", "1"},
        {"RemoveDuplicates", [](mivSequence& s, HookedInterpreter&) { s.AppendShared(Int(2)); s.AppendShared(Int(1)); s.RemoveDuplicates(); }, "1 2 3", "1 2 3"},
        {"Reset", [](mivSequence& s, HookedInterpreter&) { s.Reset(0); }, "", ""},
        {"Reset with a capacity", [](mivSequence& s, HookedInterpreter&) { s.Reset(4); s.AppendShared(Int(9)); }, "9", "9"},
        // Elements replaced or moved.
        {"CopyRange", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.CopyRange(*o.GetSequence(), 1, 1); }, "8", "8"},
        {"Assign", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 8}); s.Assign(*o.GetSequence()); }, "7 8", "7 8"},
        {"AssignFrom", [](mivSequence& s, HookedInterpreter&) { mivObject o = Seq(Int(7), Cmd(u"five")); s.AssignFrom(*o.GetSequence()); }, "7 5", "7 five"},
        {"CopyDistinctTo", [](mivSequence& s, HookedInterpreter&) { mivObject o = Ints({7, 7, 8}); o.GetSequence()->CopyDistinctTo(s, true); }, "7 8", "7 8"},
        {"MoveFromCursor", [](mivSequence& s, HookedInterpreter&) { s.SetCursor(0); s.MoveFromCursor(2, 1); s.SetCursor(-1); }, "3 2 1", "3 2 1"},
        {"Sort", [](mivSequence& s, HookedInterpreter&) { s.Sort(); }, "3 2 1", "3 2 1"},
        {"Compact", [](mivSequence& s, HookedInterpreter&) { s.Compact(); }, "1 2 3", "1 2 3"},
        {"CompactExact then MoveIn", [](mivSequence& s, HookedInterpreter&) { s.CompactExact(); mivObject o = Int(9); s.MoveIn(o); }, "1 2 3 9", "1 2 3 9"},
        {"SetBlockCapacity then MoveIn", [](mivSequence& s, HookedInterpreter&) { s.SetBlockCapacity(7); mivObject o = Int(9); s.MoveIn(o); }, "1 2 3 9", "1 2 3 9"},
        {"Find and IsEqual change nothing", [](mivSequence& s, HookedInterpreter&) { const mivObject two = Int(2); s.Find(&two); mivObject o = Ints({1, 2, 3}); s.IsEqual(*o.GetSequence()); s.Contains(*o.GetSequence()); }, "1 2 3", "1 2 3"},
        // An element changed through its pointer.
        {"element assigned", [at](mivSequence& s, HookedInterpreter&) { at(s, 1) = Int(9); }, "1 9 3", "1 9 3"},
        {"element assigned a name", [at](mivSequence& s, HookedInterpreter&) { at(s, 1) = Cmd(u"five"); }, "1 5 3", "1 five 3"},
        {"element assigned a procedure", [at](mivSequence& s, HookedInterpreter&) { at(s, 1) = Proc(Int(7), Int(8)); }, "1 7 8 3", "1 {7 8} 3"},
        {"element taken from another", [at](mivSequence& s, HookedInterpreter&) { mivObject o = Str(u"x"); at(s, 1).TakeFrom(o); }, "1 \"x\" 3", "1 \"x\" 3"},
        {"element Set", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).Set(mivCreate::INT, mivValue(9)); }, "1 9 3", "1 9 3"},
        {"element SetInt", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).SetInt(9); }, "1 9 3", "1 9 3"},
        {"element SetValue", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).SetValue(mivValue(9)); }, "1 9 3", "1 9 3"},
        {"element SetDec", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).SetType(mivType::DEC); at(s, 1).StoreDec(2.5); }, "1 d:2.5 3", "1 d:2.5 3"},
        {"element given an action", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).StoreAction(mivAction::DESTRY); }, "1 3", "1 nil 3"},
        {"element cleared", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).Clear(); }, "1 3", "1 nil 3"},
        {"element made NIL", [at](mivSequence& s, HookedInterpreter&) { at(s, 1).SetType(mivType::NIL); }, "1 3", "1 nil 3"},
        {"last element assigned", [](mivSequence& s, HookedInterpreter&) { *s.EditLast() = Int(9); }, "1 2 9", "1 2 9"},
        // Linking through the interface.
        {"LinkAll then shadowed", [](mivSequence& s, HookedInterpreter& in) { s.AppendShared(Cmd(u"five")); static_cast<void>(s.LinkAll(in)); Define(in, u"five", Int(50)); }, "1 2 3 5", "1 2 3 cmdl"},
        {"LinkAll, UnlinkAll, shadowed", [](mivSequence& s, HookedInterpreter& in) { s.AppendShared(Cmd(u"five")); static_cast<void>(s.LinkAll(in)); static_cast<void>(s.UnlinkAll(in)); Define(in, u"five", Int(50)); }, "1 2 3 50", "1 2 3 five"},
        // The library interface's sequence parameter.
        {"library InsertInt", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->InsertInt(p, 9, 1, mivType::INT); mivFreeSeqParam(p); }, "1 9 2 3", "1 9 2 3"},
        {"library SetInt", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->SetInt(p, 9, mivType::INT, 2); mivFreeSeqParam(p); }, "1 2 9", "1 2 9"},
        {"library SetString of a name", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->SetString(p, u"five", mivType::CMD, 0); mivFreeSeqParam(p); }, "5 2 3", "five 2 3"},
        {"library append", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->SetInt(p, 9, mivType::INT, -1); mivFreeSeqParam(p); }, "1 2 3 9", "1 2 3 9"},
        {"library Remove", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->Remove(p, 0, 2); mivFreeSeqParam(p); }, "3", "3"},
        {"library Clear", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivHoldSequence(&p, 1, &s); mivSeqParamOperations()->Clear(p); mivFreeSeqParam(p); }, "", ""},
        {"library Append", [](mivSequence& s, HookedInterpreter&) { mivSeqParam* p = nullptr; mivSeqParam* q = nullptr; mivHoldSequence(&p, 1, &s); mivObject o = Ints({7, 8}); mivHoldSequence(&q, 1, o.GetSequence()); mivSeqParamOperations()->Append(p, q, 1); mivFreeSeqParam(q); mivFreeSeqParam(p); }, "1 2 3 7 8", "1 2 3 7 8"},
    };
    // The change made between two top-level runs, and from a hook inside
    // one program that runs the body before and after it.
    for (const ApiChange& c : cases) {
        for (bool fromHook : {false, true}) {
            const std::string name = std::string(c.name) + (fromHook ? " (hook)" : " (between runs)");
            const auto scenario = [&c, fromHook](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"body", ChunkedProc({1, 2, 3}));
                mivSequence& s = *EntryOf(in, u"body")->GetSequence();
                if (fromHook) {
                    in.hooks[kChange] = [&c, &s](HookedInterpreter& h) {
                        c.change(s, h);
                        return mivRC::SUCCESS;
                    };
                    codes.push_back(Execute(in, Proc(Cmd(u"body"), Exe(kChange), Cmd(u"body"))));
                } else {
                    codes.push_back(Execute(in, Cmd(u"body")));
                    c.change(s, in);
                    codes.push_back(Execute(in, Cmd(u"body")));
                }
                in.probe = BodyOf(in, u"body");
            };
            const PathOutcome out = CompareOnBothPaths(name, scenario);
            EXPECT_TRUE(AllSucceeded(out.codes)) << name;
            EXPECT_EQ(out.shortStack, std::string("1 2 3") + (*c.second ? " " : "") + c.second) << name;
            EXPECT_EQ(out.probe, c.bodyAfter) << name;
        }
    }
}

// A body whose blocks are gathered while it runs (COMBINE gathers its
// source, DO_WITH its list): the elements move in memory, the run goes on
// with the same elements.
constexpr uint32_t kSeqView = 9105;  // pushes "body"'s sequence as a SEQ
constexpr uint32_t kDropList = 9106;  // replaces "body"'s first element

TEST(MivThreadedBody, BlocksGatheredWhileItRuns) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> step;
        const char* leaves;  // what the step leaves on the stack
    } steps[] = {
        {"combined into another", [] { return Proc(Mark(), Fetch(u"body"), Seq(), Exe(10277), Op(mivOp::COMBINE), Cmdi(SIZE), Cmdi(SWAP), Cmdi(POP)); }, "6"},
        {"walked by DO_WITH", [] { return Proc(Exe(kSeqView), AsData(Proc(Cmdi(POP))), Cmdi(DO_WITH)); }, ""},
        {"gathered by the library", [] { return Proc(Exe(kChange)); }, ""},
    };
    for (const auto& step : steps) {
        for (int k : {0, 2, 5}) {
            const std::string name = std::string(step.name) + " at " + std::to_string(k);
            const PathOutcome out = CompareOnBothPaths(name, [&step, k](HookedInterpreter& in, Codes& codes) {
                mivObject body = Make(mivCreate::PROC, mivValue(2u));
                for (int i = 0; i < 6; ++i) {
                    mivObject e = i == k ? step.step() : Int(10 + i);
                    body.GetSequence()->MoveIn(e);
                }
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                in.hooks[kSeqView] = [s](HookedInterpreter& h) {
                    mivObject view;
                    mivMakeSeqObject(view, s, mivType::SEQ);
                    return h.GetObjectStack().Push(view);
                };
                in.hooks[kChange] = [s](HookedInterpreter&) {
                    s->CompactExact();
                    return mivRC::SUCCESS;
                };
                codes.push_back(Execute(in, Proc(Cmd(u"body"), Cmd(u"body"))));
                in.probe = std::to_string(s->GetBlockCount());
            });
            std::string once;
            for (int i = 0; i < 6; ++i) {
                const std::string part = i == k ? std::string(step.leaves) : std::to_string(10 + i);
                if (!part.empty()) once += (once.empty() ? "" : " ") + part;
            }
            EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS})) << name;
            EXPECT_EQ(out.shortStack, once + " " + once) << name;
            EXPECT_EQ(out.probe, "1") << name;
        }
    }
}

// A custom type whose run changes its own action (the custom-type handler's
// action step): a body holding one runs it once, then pushes it.
class ActionStepHandler : public mivCustomTypeHandler {
public:
    mivResult CheckAction(uint8_t, uint8_t) override { return mivRC::SUCCESS; }
    void AdvanceAction(mivObject& object, uint8_t action) override {
        if (action == mivAction::EXCUST) object.StoreAction(mivAction::POBSTK);
    }
    mivResult Execute(mivObject& object, mivInterpreter& interpreter) override {
        return mivPushInt(interpreter.GetObjectStack(), object.GetInt());
    }
};

TEST(MivThreadedBody, ACustomTypeChangedByItsOwnRun) {
    ActionStepHandler handler;
    mivCustomTypeHandler* previous = mivSetCustomTypeHandler(&handler);
    const PathOutcome out = CompareOnBothPaths("custom", [](HookedInterpreter& in, Codes& codes) {
        mivObject custom;
        custom.SetValue(mivValue(42));
        custom.SetType(17);
        custom.StoreAction(mivAction::EXCUST);
        Define(in, u"body", Proc(Int(1), std::move(custom), Int(3)));
        codes.push_back(Execute(in, Proc(Cmd(u"body"), Cmd(u"body"))));
        in.probe = BodyOf(in, u"body");
    });
    mivSetCustomTypeHandler(previous);
    EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS}));
    EXPECT_EQ(out.shortStack, "1 42 3 1 type17/POBSTK 3");
    EXPECT_EQ(out.probe, "1 type17/POBSTK 3");
}

// After an element's action the element is looked up again at its index:
// the steps that follow the action (a text name turning into data, the
// failure report) apply to whatever element is at that index then, or are
// left out when there is none (the error-reported flag is still set).
TEST(MivThreadedBody, StepsAfterTheActionFollowTheIndex) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> running;                  // element 1 of body
        std::function<void(mivSequence&)> change;            // what its run does to body
        mivResult code;
        const char* stack;
        const char* bodyAfter;
        const char* failed;
    } cases[] = {
        {"a text name, nothing moved", [] { return WithAction(Str(u"act"), mivAction::EXDICT); },
         [](mivSequence&) {}, mivRC::SUCCESS, "1 3 1 \"act\" 3", "1 \"act\" 3", ""},
        {"a text name that moves itself on", [] { return WithAction(Str(u"act"), mivAction::EXDICT); },
         [](mivSequence& s) { mivObject o = Int(0); s.MoveInFront(o); }, mivRC::SUCCESS,
         "1 0 0 1", "0 0 0 0 1 \"act\"/EXDICT 3", ""},
        {"a text name that puts another text name in its place", [] { return WithAction(Str(u"act"), mivAction::EXDICT); },
         [](mivSequence& s) { s.SetCursor(0); s.InsertAtCursor(1); *s.EditAt(1) = WithAction(Str(u"five"), mivAction::EXDICT); s.SetCursor(-1); }, mivRC::SUCCESS,
         "1 1 5 \"five\"", "1 \"five\"/EXDICT \"five\"/EXDICT \"five\" \"five\" \"act\"/EXDICT 3", ""},
        {"a failing name that moves itself on", [] { return At(Cmd(u"act"), 40); },
         [](mivSequence& s) { mivObject o = At(Int(7), 41); s.MoveInFront(o); }, mivRC::EMPTY_STACK,
         "", "7 1 act 3", "{body} body {7 1 act 3} 1 {exe:9101/EXINTR pop} pop"},
        {"a failing name that removes itself", [] { return At(Cmd(u"act"), 40); },
         [](mivSequence& s) { s.SetCursor(1); s.RemoveAtCursor(1); s.SetCursor(-1); }, mivRC::EMPTY_STACK,
         "", "1 3", "{body} body {1 3} 3 {exe:9101/EXINTR pop} pop"},
        {"a failing name that removes itself and what follows", [] { return At(Cmd(u"act"), 40); },
         [](mivSequence& s) { s.SetCursor(1); s.RemoveAtCursor(2); s.SetCursor(-1); }, mivRC::EMPTY_STACK,
         "", "1", "{body} body {1} {exe:9101/EXINTR pop} pop"},
    };
    for (const auto& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
            Define(in, u"five", Int(5));
            Define(in, u"body", Proc(Int(1), c.running(), Int(3)));
            mivSequence* s = EntryOf(in, u"body")->GetSequence();
            const bool fails = c.code != mivRC::SUCCESS;
            Define(in, u"act", fails ? Proc(Exe(kChange), At(Cmdi(POP), 42)) : Proc(Exe(kChange)));
            in.hooks[kChange] = [&c, s, fails](HookedInterpreter& h) {
                c.change(*s);
                // A failing run fails on an empty stack.
                if (fails) h.GetObjectStack().Truncate(h.GetObjectStack().GetCount());
                return mivRC::SUCCESS;
            };
            codes.push_back(Execute(in, Proc(Cmd(u"body"))));
            if (!fails) codes.push_back(Execute(in, Proc(Cmd(u"body"))));
            in.probe = ShortElements(*s);
        });
        EXPECT_EQ(out.codes.back(), c.code) << c.name;
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
        EXPECT_EQ(out.probe, c.bodyAfter) << c.name;
        EXPECT_EQ(out.shortFailed, c.failed) << c.name;
        EXPECT_EQ((out.flags & mivInterpreter::kErrorReportedFlag) != 0, c.code != mivRC::SUCCESS) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Shared bodies, names redefined by the body they name, recursion
// ---------------------------------------------------------------------------

// A condition body: n on the stack stays, and n > limit is pushed (an
// operator takes the top object as its left operand).
mivObject Above(int32_t limit) {
    using namespace mivIntrinsic;
    return Proc(Cmdi(DUP_TOP), Mark(), Cmdi(SWAP), Int(limit), Cmdi(SWAP), Op(mivOp::GREAT));
}
mivObject Equals(int32_t value) {
    using namespace mivIntrinsic;
    return Proc(Cmdi(DUP_TOP), Mark(), Cmdi(SWAP), Int(value), Op(mivOp::EQUAL));
}
// n on the stack becomes n - 1.
mivObject Decrement() {
    using namespace mivIntrinsic;
    return Proc(Mark(), Cmdi(SWAP), Int(-1), Op(mivOp::ADD));
}

TEST(MivThreadedBody, SharedBodiesAndRedefinedNames) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        PathScenario scenario;
        const char* stack;
        const char* probe;
    } cases[] = {
        {"one body under two names",
         [](HookedInterpreter& in, Codes& codes) {
             mivObject p = Proc(Int(1), Int(2));
             Define(in, u"a", Shared(p));
             Define(in, u"b", Shared(p));
             codes.push_back(Execute(in, Proc(Cmd(u"a"), Proc(Fetch(u"b"), Int(9), Int(1), Cmdi(PUT), Cmdi(POP)), Cmd(u"a"), Cmd(u"b"))));
             in.probe = BodyOf(in, u"a") + "|" + BodyOf(in, u"b");
         },
         "1 2 9 2 9 2", "9 2|9 2"},
        {"one body in two sequences",
         [](HookedInterpreter& in, Codes& codes) {
             mivObject p = Proc(Int(1), Int(2));
             mivObject shared;
             shared = p;
             Define(in, u"outer1", Proc(Int(10), std::move(p)));
             Define(in, u"outer2", Proc(Int(20), std::move(shared)));
             codes.push_back(Execute(in, Proc(Cmd(u"outer1"), Proc(Fetch(u"outer2"), Int(2), Cmdi(GET), Int(9), Int(1), Cmdi(PUT), Cmdi(POP), Cmdi(POP)), Cmd(u"outer1"), Cmd(u"outer2"))));
             in.probe = BodyOf(in, u"outer1") + "|" + BodyOf(in, u"outer2");
         },
         "10 1 2 10 9 2 20 9 2", "10 {9 2}|20 {9 2}"},
        {"a body changed through its other name while it runs",
         [](HookedInterpreter& in, Codes& codes) {
             mivObject p = Proc(Int(1), Proc(Fetch(u"b"), Int(9), Int(4), Cmdi(PUT), Cmdi(POP)), Int(2), Int(3));
             Define(in, u"a", Shared(p));
             Define(in, u"b", Shared(p));
             codes.push_back(Execute(in, Cmd(u"a")));
             codes.push_back(Execute(in, Cmd(u"b")));
         },
         "1 2 9 1 2 9", ""},
        {"a body that redefines its own name",
         [](HookedInterpreter& in, Codes& codes) {
             Define(in, u"self", Proc(Int(1), AsData(Proc(Int(7))), Str(u"self"), Cmdi(ASN_DICT_ITEM), Int(2), Cmd(u"self"), Int(3)));
             codes.push_back(Execute(in, Proc(Cmd(u"self"), Cmd(u"self"))));
             in.probe = BodyOf(in, u"self");
         },
         "1 2 7 3 7", "7"},
        {"a body that shadows its own name",
         [](HookedInterpreter& in, Codes& codes) {
             Define(in, u"self", Proc(Int(1), AsData(Proc(Int(7))), Str(u"self"), Cmdi(NEW_DICT_ITEM), Int(2), Cmd(u"self"), Int(3)));
             codes.push_back(Execute(in, Proc(Cmd(u"self"), Cmd(u"self"))));
             in.probe = BodyOf(in, u"self");
         },
         "1 2 7 3 7", "7"},
        {"a body that changes itself and runs itself again",
         [](HookedInterpreter& in, Codes& codes) {
             // The second element puts 9 in place of the fourth and turns
             // itself into data, then the body runs itself once more.
             Define(in, u"self", Proc(Int(1), Proc(Fetch(u"self"), Int(9), Int(4), Cmdi(PUT), Int(2), Cmdi(GET), Int(mivAction::POBSTK), Cmdi(SET_CUR_ACT), Int(2), Cmdi(PUT), Cmdi(POP)), Int(2), Int(3), Proc(Fetch(u"self"), WithAction(Int(0), mivAction::POBSTK), Int(5), Cmdi(PUT), Cmdi(POP), Cmd(u"self"))));
             codes.push_back(Execute(in, Cmd(u"self")));
             in.probe = BodyOf(in, u"self");
         },
         "1 2 9 1 {{\"self\" exe:141/EXINTR} 9 4 put 2 get 4 set_cur_act 2 put pop} 2 9 0",
         "1 {{\"self\" exe:141/EXINTR} 9 4 put 2 get 4 set_cur_act 2 put pop}/POBSTK 2 9 0"},
        {"recursion through a name redefined during the recursion",
         [](HookedInterpreter& in, Codes& codes) {
             // down: while n > 0, n - 1; at n = 2 down becomes { 99 }; each
             // returning level pushes 7.
             Define(in, u"down", Proc(Seq(Above(0), Proc(Decrement(), Seq(Equals(2), Proc(AsData(Proc(Int(99))), Str(u"down"), Cmdi(ASN_DICT_ITEM))), Cmdi(IF_THEN), Cmd(u"down"), Int(7))), Cmdi(IF_THEN)));
             codes.push_back(Execute(in, Proc(Int(5), Cmd(u"down"), Cmd(u"down"))));
             in.probe = BodyOf(in, u"down");
         },
         "2 99 7 7 7 99", "99"},
        {"recursion whose deepest level changes the levels above",
         [](HookedInterpreter& in, Codes& codes) {
             // count: while n > 0, n - 1, count, then 7; at n = 0 the 7 of
             // the running branch becomes 8 for the levels that return.
             Define(in, u"count", Proc(Seq(Above(0), Proc(Decrement(), Cmd(u"count"), Int(7)), Proc(Fetch(u"count"), Int(1), Cmdi(GET), Int(2), Cmdi(GET), Int(8), Int(3), Cmdi(PUT), Cmdi(POP), Cmdi(POP), Cmdi(POP))), Cmdi(IF_THEN)));
             codes.push_back(Execute(in, Proc(Int(3), Cmd(u"count"))));
             in.probe = BodyOf(in, u"count");
         },
         "0 8 8 8",
         "[{dup_top mark swap 0 swap great} {{mark swap -1 add} count 8} {{\"count\" exe:141/EXINTR} 1 get 2 get 8 3 put pop pop pop}] if_then"},
        {"a loop body redefined by its own pass",
         [](HookedInterpreter& in, Codes& codes) {
             Define(in, u"pass", Proc(Int(1), AsData(Proc(Int(2))), Str(u"pass"), Cmdi(ASN_DICT_ITEM)));
             codes.push_back(Execute(in, Proc(Int(3), AsData(Proc(Cmd(u"pass"))), Cmdi(DO_LOOPS))));
         },
         "1 2 2", ""},
        {"a loop body changed by its own pass",
         [](HookedInterpreter& in, Codes& codes) {
             // Each pass appends 7 to the body the loop runs.
             Define(in, u"pass", Proc(Int(1), Proc(Mark(), Int(7), Fetch(u"pass"), Op(mivOp::ADD), Cmdi(POP))));
             codes.push_back(Execute(in, Proc(Int(3), AsData(Proc(Cmd(u"pass"))), Cmdi(DO_LOOPS))));
             in.probe = BodyOf(in, u"pass");
         },
         "1 1 7 1 7 7", "1 {mark 7 {\"pass\" exe:141/EXINTR} add pop} 7 7 7"},
    };
    for (const auto& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, c.scenario);
        EXPECT_TRUE(AllSucceeded(out.codes)) << c.name;
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
        if (*c.probe) {
            EXPECT_EQ(out.probe, c.probe) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// A body changed while it runs
// ---------------------------------------------------------------------------

// A change of a body, stated on positions: the model below and every way of
// making it must agree.
struct BodyOp {
    // kStore: replaces the element, or appends at the end.
    enum Kind { kInsert, kRemove, kReplace, kAppend, kStore } kind;
    int offset;  // from the running element (relative) or from the first
    int count;   // elements removed
    std::vector<int32_t> values;
    bool relative;
    // The position the change starts at when element `running` runs.
    int At(int running) const { return relative ? running + offset : offset; }
};

// Whether the change does anything on a body of that many elements (a
// change outside the body does nothing, whichever way it is made).
bool InRange(const BodyOp& op, int at, int size) {
    switch (op.kind) {
    case BodyOp::kInsert:
    case BodyOp::kStore: return at >= 0 && at <= size;
    case BodyOp::kRemove:
    case BodyOp::kReplace: return at >= 0 && at < size;
    case BodyOp::kAppend: return true;
    }
    return false;
}

// The model of a body: INT values, and kStep for the element that makes
// the change.
constexpr int32_t kStep = -1000;
using BodyModel = std::vector<int32_t>;

void ApplyToModel(const BodyOp& op, BodyModel& body, int running) {
    const int at = op.At(running);
    if (!InRange(op, at, static_cast<int>(body.size()))) return;
    switch (op.kind) {
    case BodyOp::kInsert: body.insert(body.begin() + at, op.values.begin(), op.values.end()); break;
    case BodyOp::kRemove: {
        const int n = std::min(op.count, static_cast<int>(body.size()) - at);
        body.erase(body.begin() + at, body.begin() + at + n);
        break;
    }
    case BodyOp::kReplace: body[static_cast<size_t>(at)] = op.values[0]; break;
    case BodyOp::kAppend: body.insert(body.end(), op.values.begin(), op.values.end()); break;
    case BodyOp::kStore:
        if (at == static_cast<int>(body.size()))
            body.push_back(op.values[0]);
        else
            body[static_cast<size_t>(at)] = op.values[0];
        break;
    }
}

// One run of the model: up to the count at the start, each index read
// again, stopping early at the current end.
void RunModel(const BodyOp& op, BodyModel& body, std::vector<int32_t>& pushed) {
    const size_t count = body.size();
    for (size_t i = 0; i < count; ++i) {
        if (i >= body.size()) break;
        const int32_t e = body[i];
        if (e == kStep)
            ApplyToModel(op, body, static_cast<int>(i));
        else
            pushed.push_back(e);
    }
}

std::string Join(const std::vector<int32_t>& values) {
    std::string out;
    for (int32_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// A way of making a change through the sequence interface, or null when
// the way cannot make that change.
using ChangeWay = std::function<bool(mivSequence&, const BodyOp&, int at)>;

mivSeqParam* HoldParam(mivSequence& s) {
    mivSeqParam* p = nullptr;
    mivHoldSequence(&p, 1, &s);
    return p;
}

// Inserts, removes and replaces through the cursor operations and element
// assignment, appends with MoveIn.
bool ChangeByCursor(mivSequence& s, const BodyOp& op, int at) {
    const int n = static_cast<int>(op.values.size());
    switch (op.kind) {
    case BodyOp::kInsert:
        s.SetCursor(at - 1);
        s.InsertAtCursor(n);
        for (int j = 0; j < n; ++j) *s.EditAt(at + j) = Int(op.values[static_cast<size_t>(j)]);
        break;
    case BodyOp::kRemove:
        s.SetCursor(at);
        s.RemoveAtCursor(op.count);
        break;
    case BodyOp::kReplace: *s.EditAt(at) = Int(op.values[0]); break;
    case BodyOp::kAppend:
        for (int32_t v : op.values) {
            mivObject o = Int(v);
            s.MoveIn(o);
        }
        break;
    case BodyOp::kStore: return false;
    }
    s.SetCursor(-1);
    return true;
}

const struct {
    const char* name;
    ChangeWay way;
} kChangeWays[] = {
    {"cursor operations", ChangeByCursor},
    {"cursor operations after gathering the blocks",
     [](mivSequence& s, const BodyOp& op, int at) {
         s.CompactExact();
         return ChangeByCursor(s, op, at);
     }},
    {"copies and ranges",
     [](mivSequence& s, const BodyOp& op, int at) {
         mivObject values = IntSeq({});
         for (int32_t v : op.values) values.GetSequence()->AppendShared(Int(v));
         switch (op.kind) {
         case BodyOp::kInsert:
             if (at == 0 && op.values.size() == 1) {
                 mivObject o = Int(op.values[0]);
                 s.MoveInFront(o);
             } else {
                 s.SetCursor(at - 1);
                 s.InsertRangeAtCursor(*values.GetSequence(), 0, -1);
                 s.SetCursor(-1);
             }
             return true;
         case BodyOp::kRemove: qelRemoveRange(s, at, op.count); return true;
         case BodyOp::kReplace: {
             mivObject o = Int(op.values[0]);
             s.EditAt(at)->TakeFrom(o);
             return true;
         }
         case BodyOp::kAppend: s.AppendCopy(*values.GetSequence()); return true;
         case BodyOp::kStore: return false;
         }
         return false;
     }},
    {"library parameter",
     [](mivSequence& s, const BodyOp& op, int at) {
         mivSeqParam* p = HoldParam(s);
         const mivSeqParamOps& ops = *mivSeqParamOperations();
         switch (op.kind) {
         case BodyOp::kInsert:
             for (size_t j = 0; j < op.values.size(); ++j)
                 ops.InsertInt(p, op.values[j], at + static_cast<int32_t>(j), mivType::INT);
             break;
         case BodyOp::kRemove: ops.Remove(p, at, op.count); break;
         case BodyOp::kReplace: ops.SetInt(p, op.values[0], mivType::INT, at); break;
         case BodyOp::kAppend:
             for (int32_t v : op.values) ops.SetInt(p, v, mivType::INT, -1);
             break;
         case BodyOp::kStore: break;
         }
         mivFreeSeqParam(p);
         return true;
     }},
    {"element fields and end items",
     [](mivSequence& s, const BodyOp& op, int at) {
         switch (op.kind) {
         case BodyOp::kReplace: s.EditAt(at)->SetInt(op.values[0]); return true;
         case BodyOp::kAppend:
             for (int32_t v : op.values) *s.AppendNil() = Int(v);
             return true;
         case BodyOp::kRemove:
             if (at + op.count < s.GetCount()) return false;
             while (s.GetCount() > at) static_cast<qelChunkArray&>(s).EndItem(qelChunkArray::kRemoveLast);
             return true;
         default: return false;
         }
     }},
};

// The changes a hook makes from the position it runs at.
const struct {
    const char* name;
    BodyOp op;
} kRunningChanges[] = {
    {"append", {BodyOp::kAppend, 0, 0, {80, 81}, true}},
    {"cut ahead", {BodyOp::kRemove, 1, 1, {}, true}},
    {"cut two ahead", {BodyOp::kRemove, 1, 2, {}, true}},
    {"cut the running element", {BodyOp::kRemove, 0, 1, {}, true}},
    {"cut the running element and the next", {BodyOp::kRemove, 0, 2, {}, true}},
    {"cut the one before", {BodyOp::kRemove, -1, 1, {}, true}},
    {"replace the running element", {BodyOp::kReplace, 0, 0, {90}, true}},
    {"replace the next", {BodyOp::kReplace, 1, 0, {91}, true}},
    {"replace the one before", {BodyOp::kReplace, -1, 0, {92}, true}},
    {"insert before the running element", {BodyOp::kInsert, 0, 0, {93}, true}},
    {"insert two before the running element", {BodyOp::kInsert, 0, 0, {93, 94}, true}},
    {"insert after the running element", {BodyOp::kInsert, 1, 0, {95}, true}},
    {"insert at the front", {BodyOp::kInsert, 0, 0, {96}, false}},
    {"replace the last", {BodyOp::kReplace, 5, 0, {97}, false}},
};

// A body of six elements, 10 to 15, with the step at position k.
BodyModel ModelBody(int k) {
    BodyModel body;
    for (int i = 0; i < 6; ++i) body.push_back(i == k ? kStep : 10 + i);
    return body;
}

// The stack and body the model gives for two runs.
std::pair<std::string, std::string> Expected(const BodyOp& op, int k) {
    BodyModel body = ModelBody(k);
    std::vector<int32_t> pushed;
    RunModel(op, body, pushed);
    RunModel(op, body, pushed);
    std::string elements;
    for (int32_t e : body)
        elements += (elements.empty() ? "" : " ") + (e == kStep ? std::string("step") : std::to_string(e));
    return {Join(pushed), elements};
}

// How the body runs twice: as a named procedure, as a loop body, and
// nested under two calls.
const char* const kRunForms[] = {"by name", "as a loop body", "nested"};

mivObject TwoRuns(int form) {
    using namespace mivIntrinsic;
    switch (form) {
    case 0: return Proc(Cmd(u"body"), Cmd(u"body"));
    case 1: return Proc(Int(2), Fetch(u"body"), Cmdi(DO_LOOPS));
    default: return Proc(Cmd(u"outer"), Cmd(u"outer"));
    }
}

TEST(MivThreadedBody, ChangedWhileItRunsThroughTheSequenceInterface) {
    for (const auto& change : kRunningChanges) {
        for (const auto& way : kChangeWays) {
            for (int k : {0, 2, 5}) {
                for (int form = 0; form < 3; ++form) {
                    const std::string name = std::string(change.name) + " by " + way.name +
                                             " at " + std::to_string(k) + " " + kRunForms[form];
                    bool refused = false;
                    const auto scenario = [&](HookedInterpreter& in, Codes& codes) {
                        // Blocks of two elements: the body spreads over three.
                        mivObject body = Make(mivCreate::PROC, mivValue(2u));
                        for (int32_t e : ModelBody(k)) {
                            mivObject o = e == kStep ? Exe(kChange) : Int(e);
                            body.GetSequence()->MoveIn(o);
                        }
                        mivSequence* s = body.GetSequence();
                        Define(in, u"body", std::move(body));
                        Define(in, u"outer", Proc(Proc(Cmd(u"body"))));
                        in.hooks[kChange] = [&, s](HookedInterpreter&) {
                            int running = 0;
                            while (running < s->GetCount() &&
                                   !(s->At(running)->GetType() == mivType::EXE &&
                                     s->At(running)->GetUInt() == kChange))
                                ++running;
                            const int at = change.op.At(running);
                            if (InRange(change.op, at, s->GetCount()) && !way.way(*s, change.op, at))
                                refused = true;
                            return mivRC::SUCCESS;
                        };
                        codes.push_back(Execute(in, TwoRuns(form)));
                        std::string elements;
                        for (int32_t i = 0; i < s->GetCount(); ++i) {
                            const mivObject& e = *s->At(i);
                            elements += (i ? " " : "") +
                                        (e.GetType() == mivType::EXE ? std::string("step") : Short(e));
                        }
                        in.probe = elements;
                    };
                    const PathOutcome out = CompareOnBothPaths(name, scenario);
                    if (refused) continue;  // this way cannot make this change
                    const auto expected = Expected(change.op, k);
                    EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS})) << name;
                    EXPECT_EQ(out.shortStack, expected.first) << name;
                    EXPECT_EQ(out.probe, expected.second) << name;
                }
            }
        }
    }
}

// The same kinds of change made by the script itself: a nested body at
// position k of "body" fetches "body" and changes it with an intrinsic,
// an operator or a command, at fixed positions.
TEST(MivThreadedBody, ChangedWhileItRunsByScripts) {
    using namespace mivIntrinsic;
    const auto fetch = [] { return Fetch(u"body"); };
    const struct {
        const char* name;
        // The change at positions from the first element (k: the step's).
        std::function<BodyOp(int k)> op;
        std::function<mivObject(int k)> step;
    } cases[] = {
        {"put the running element", [](int k) { return BodyOp{BodyOp::kReplace, k, 0, {90}, false}; },
         [&](int k) { return Proc(fetch(), Int(90), Int(k + 1), Cmdi(PUT), Cmdi(POP)); }},
        {"put the next", [](int k) { return BodyOp{BodyOp::kReplace, k + 1, 0, {91}, false}; },
         [&](int k) { return Proc(fetch(), Int(91), Int(k + 2), Cmdi(PUT), Cmdi(POP)); }},
        {"put the one before", [](int k) { return BodyOp{BodyOp::kReplace, k - 1, 0, {92}, false}; },
         [&](int k) { return Proc(fetch(), Int(92), Int(k), Cmdi(PUT), Cmdi(POP)); }},
        {"put the running element at a path (10290)", [](int k) { return BodyOp{BodyOp::kStore, k, 0, {90}, false}; },
         [&](int k) { return Proc(Int(90), Seq(Int(k + 1)), fetch(), Exe(10290)); }},
        {"put the next at a path (10290)", [](int k) { return BodyOp{BodyOp::kStore, k + 1, 0, {91}, false}; },
         [&](int k) { return Proc(Int(91), Seq(Int(k + 2)), fetch(), Exe(10290)); }},
        {"insert before the running element (10286)", [](int k) { return BodyOp{BodyOp::kInsert, k, 0, {93}, false}; },
         [&](int k) { return Proc(Int(93), Seq(Int(k + 1)), fetch(), Exe(10286)); }},
        {"insert after the running element (10286)", [](int k) { return BodyOp{BodyOp::kInsert, k + 1, 0, {95}, false}; },
         [&](int k) { return Proc(Int(95), Seq(Int(k + 2)), fetch(), Exe(10286)); }},
        {"insert two before the running element (2)", [](int k) { return BodyOp{BodyOp::kInsert, k, 0, {93, 94}, false}; },
         [&](int k) { return Proc(fetch(), Seq(Int(93), Int(94)), Int(k + 1), Exe(2), Cmdi(POP)); }},
        {"insert two after the running element (10287)", [](int k) { return BodyOp{BodyOp::kInsert, k + 1, 0, {93, 94}, false}; },
         [&](int k) { return Proc(Seq(Int(93), Int(94)), Seq(Int(k + 2)), fetch(), Exe(10287)); }},
        {"cut the running element (3)", [](int k) { return BodyOp{BodyOp::kRemove, k, 1, {}, false}; },
         [&](int k) { return Proc(fetch(), Int(1), Int(k + 1), Exe(3), Cmdi(POP), Cmdi(POP)); }},
        {"cut two ahead (3)", [](int k) { return BodyOp{BodyOp::kRemove, k + 1, 2, {}, false}; },
         [&](int k) { return Proc(fetch(), Int(2), Int(k + 2), Exe(3), Cmdi(POP), Cmdi(POP)); }},
        {"cut the one before (3)", [](int k) { return BodyOp{BodyOp::kRemove, k - 1, 1, {}, false}; },
         [&](int k) { return Proc(fetch(), Int(1), Int(k < 1 ? 100 : k), Exe(3), Cmdi(POP), Cmdi(POP)); }},
        {"append (+)", [](int) { return BodyOp{BodyOp::kAppend, 0, 0, {80}, false}; },
         [&](int) { return Proc(Mark(), Int(80), fetch(), Op(mivOp::ADD), Cmdi(POP)); }},
        {"insert at the front (+)", [](int) { return BodyOp{BodyOp::kInsert, 0, 0, {96}, false}; },
         [&](int) { return Proc(Mark(), fetch(), Int(96), Op(mivOp::ADD), Cmdi(POP)); }},
        {"append (combine)", [](int) { return BodyOp{BodyOp::kAppend, 0, 0, {80, 81}, false}; },
         [&](int) { return Proc(Mark(), Seq(Int(80), Int(81)), fetch(), Op(mivOp::COMBINE), Cmdi(POP)); }},
    };
    for (const auto& c : cases) {
        for (int k : {0, 2, 5}) {
            for (int form = 0; form < 3; ++form) {
                const std::string name = std::string(c.name) + " at " + std::to_string(k) + " " + kRunForms[form];
                const BodyOp op = c.op(k);
                const auto scenario = [&](HookedInterpreter& in, Codes& codes) {
                    mivObject body = Make(mivCreate::PROC, mivValue(0u));
                    for (int32_t e : ModelBody(k)) {
                        mivObject o = e == kStep ? c.step(k) : Int(e);
                        body.GetSequence()->MoveIn(o);
                    }
                    mivSequence* s = body.GetSequence();
                    Define(in, u"body", std::move(body));
                    Define(in, u"outer", Proc(Proc(Cmd(u"body"))));
                    codes.push_back(Execute(in, TwoRuns(form)));
                    std::string elements;
                    for (int32_t i = 0; i < s->GetCount(); ++i) {
                        const mivObject& e = *s->At(i);
                        elements += (i ? " " : "") + (e.GetType() == mivType::PROC ? std::string("step") : Short(e));
                    }
                    in.probe = elements;
                };
                const PathOutcome out = CompareOnBothPaths(name, scenario);
                const auto expected = Expected(op, k);
                EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS})) << name;
                EXPECT_EQ(out.shortStack, expected.first) << name;
                EXPECT_EQ(out.probe, expected.second) << name;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A debugger attached and detached midway
// ---------------------------------------------------------------------------

constexpr uint32_t kAttach = 9102;  // the midway debugger is attached from here on
constexpr uint32_t kDetach = 9103;  // the debug slot is emptied from here on

void AddDebuggerHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kDetach] = [](HookedInterpreter&) {
        mivDebugSlot = nullptr;
        return mivRC::SUCCESS;
    };
}

// Three levels of named bodies; level3's body is given.
void DefineLevels(HookedInterpreter& in, mivObject level3) {
    Define(in, u"five", Int(5));
    Define(in, u"level3", std::move(level3));
    Define(in, u"level2", Proc(Int(20), Cmd(u"level3"), Int(21), Cmd(u"five")));
    Define(in, u"level1", Proc(Int(10), Cmd(u"level2"), Int(11), Cmd(u"five")));
}

TEST(MivThreadedBody, DebuggerAttachedAndDetachedMidway) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        PathScenario scenario;
        const char* stack;
        // What the debugger is told to execute, in order ("" to leave out).
        const char* executions;
    } cases[] = {
        {"attached in the innermost of three levels",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             DefineLevels(in, Proc(Int(30), Exe(kAttach), Int(31), Cmd(u"five")));
             codes.push_back(Execute(in, Proc(Cmd(u"level1"), Int(1))));
         },
         "10 20 30 31 5 21 5 11 5 1",
         "31|five|5|21|five|5|11|five|5|1"},
        {"attached in the innermost, detached in the middle",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             DefineLevels(in, Proc(Int(30), Exe(kAttach), Int(31)));
             Define(in, u"level2", Proc(Int(20), Cmd(u"level3"), Int(21), Exe(kDetach), Cmd(u"five")));
             codes.push_back(Execute(in, Proc(Cmd(u"level1"), Int(1))));
         },
         "10 20 30 31 21 5 11 5 1",
         "31|21|exe:9103/EXINTR"},
        {"attached in the outermost, detached in the innermost",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             DefineLevels(in, Proc(Int(30), Exe(kDetach), Int(31)));
             codes.push_back(Execute(in, Proc(Exe(kAttach), Cmd(u"level1"), Int(1))));
         },
         "10 20 30 31 21 5 11 5 1",
         "level1|{10 level2 11 five}|10|level2|{20 level3 21 five}|20|level3|{30 exe:9103/EXINTR 31}|30|exe:9103/EXINTR"},
        {"attached at every position of a body in turn", nullptr, "", ""},
        {"attached in a loop's second pass",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             Define(in, u"five", Int(5));
             Define(in, u"pass", Proc(Seq(Equals(2), Proc(Exe(kAttach))), Cmdi(IF_THEN), Cmd(u"five"), Cmdi(POP)));
             codes.push_back(Execute(in, Proc(Int(3), Int(1), Int(1), AsData(Proc(Cmd(u"pass"))), Cmdi(DO_FOR))));
         },
         "1 2 3", ""},
        {"attached, detached, attached again",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             DefineLevels(in, Proc(Exe(kAttach), Int(30), Exe(kDetach), Int(31), Exe(kAttach), Int(32)));
             codes.push_back(Execute(in, Cmd(u"level1")));
         },
         "10 20 30 31 32 21 5 11 5", ""},
        {"attached, then a failure three levels down",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             DefineLevels(in, Proc(Int(30), Exe(kAttach), Int(31), At(Cmd(u"nowhere"), 7), Int(32)));
             codes.push_back(Execute(in, Proc(Cmd(u"level1"), Int(1))));
         },
         "10 20 30 31", ""},
        {"attached inside a command, then pairs and an operation",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             // SWITCH runs its default branch, which attaches the debugger;
             // the elements after the command are then reported.
             const auto add = [] { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); };
             Define(in, u"body",
                    Proc(Seq(Proc(Exe(kAttach))), WithAction(Opri(mivOp::EQUAL), mivAction::POBSTK), Int(7),
                         Cmdi(SWITCH), Int(1), Int(2), Cmdi(SWAP), Cmdi(POP), Cmdi(START_OP), Cmdi(SWAP),
                         Int(3), add(), Cmdi(END_OP), Cmdi(START_OP), Int(4), add(), Int(5), Cmdi(END_OP),
                         Exe(kDetach)));
             for (int run = 0; run < 3; ++run) codes.push_back(Execute(in, Cmd(u"body")));
         },
         "5 9 5 9 5 9", ""},
        {"attached by a body that changes itself",
         [](HookedInterpreter& in, Codes& codes) {
             AddDebuggerHooks(in);
             Define(in, u"body", Proc(Int(1), Proc(Fetch(u"body"), Int(9), Int(4), Cmdi(PUT), Cmdi(POP)), Exe(kAttach), Int(3)));
             codes.push_back(Execute(in, Proc(Cmd(u"body"), Cmd(u"body"))));
         },
         "1 9 1 9", ""},
    };
    for (const auto& c : cases) {
        if (c.scenario == nullptr) {
            // The debugger attached before each element of a body of every
            // kind of element in turn, inside a call.
            for (int k = 0; k < 7; ++k) {
                const std::string name = std::string(c.name) + " " + std::to_string(k);
                CompareOnBothPaths(name, [k](HookedInterpreter& in, Codes& codes) {
                    AddDebuggerHooks(in);
                    Define(in, u"five", Int(5));
                    mivObject body = Make(mivCreate::PROC, mivValue(0u));
                    std::vector<mivObject> items;
                    items.push_back(Int(1));
                    items.push_back(Cmd(u"five"));
                    items.push_back(Proc(Int(2), Cmd(u"five")));
                    items.push_back(Mark());
                    items.push_back(Int(3));
                    items.push_back(Op(mivOp::ADD));
                    items.push_back(Cmdi(mivIntrinsic::SWAP));
                    for (int i = 0; i < 7; ++i) {
                        if (i == k) {
                            mivObject attach = Exe(kAttach);
                            body.GetSequence()->MoveIn(attach);
                        }
                        body.GetSequence()->MoveIn(items[static_cast<size_t>(i)]);
                    }
                    Define(in, u"body", std::move(body));
                    codes.push_back(Execute(in, Proc(Cmd(u"body"), Int(4), Cmd(u"body"))));
                });
            }
            continue;
        }
        const PathOutcome out = CompareOnBothPaths(c.name, c.scenario);
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
        EXPECT_FALSE(out.trace.empty()) << c.name;
        if (*c.executions) {
            RecordingDebugger replay;
            replay.trace = out.trace;
            std::string executions;
            for (const std::string& e : replay.Executions()) executions += (executions.empty() ? "" : "|") + e;
            EXPECT_EQ(executions, c.executions) << c.name;
        }
    }
}

// A debugger attached midway that asks to abort at its n-th execution
// report: the element reported is not run, and the abort ends every level.
class AbortingDebugger : public mivDebugHooks {
public:
    explicit AbortingDebugger(int n) : n_(n) {}
    void OnAction(const mivObject&, int32_t action) override {
        if (action == mivDebugAction::EXEC && ++seen_ == n_) SetAbort(true);
    }

private:
    int n_;
    int seen_ = 0;
};

constexpr uint32_t kAttachAborting = 9104;  // an aborting debugger is attached from here on

TEST(MivThreadedBody, DebuggerAttachedMidwayAborts) {
    // After the attachment the executions reported are 31, 32, 21, five,
    // its value 5, 11, ...
    const char* const expected[] = {"10 20 30", "10 20 30 31", "10 20 30 31 32",
                                    "10 20 30 31 32 21", "10 20 30 31 32 21",
                                    "10 20 30 31 32 21 5"};
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "abort at report " + std::to_string(n);
        const PathOutcome out = CompareOnBothPaths(name, [n](HookedInterpreter& in, Codes& codes) {
            auto aborting = std::make_shared<AbortingDebugger>(n);
            in.hooks[kAttachAborting] = [aborting](HookedInterpreter&) {
                mivDebugSlot = aborting.get();
                return mivRC::SUCCESS;
            };
            DefineLevels(in, Proc(Int(30), Exe(kAttachAborting), Int(31), Int(32)));
            codes.push_back(Execute(in, Proc(Cmd(u"level1"), Int(1))));
            // The slot is emptied before the debugger goes.
            mivDebugSlot = nullptr;
        });
        EXPECT_EQ(out.codes, (Codes{mivRC::ABORT})) << name;
        EXPECT_EQ(out.shortStack, expected[n - 1]) << name;
        EXPECT_EQ(out.shortFailed, "") << name;
    }
}

// ---------------------------------------------------------------------------
// A failure at every position of a body, three levels down
// ---------------------------------------------------------------------------

TEST(MivThreadedBody, AFailureAtEveryPositionThreeLevelsDown) {
    using namespace mivIntrinsic;
    const std::function<mivObject()> elements[] = {
        [] { return Int(1); },
        [] { return Str(u"s"); },
        [] { return Cmd(u"five"); },
        [] { return Proc(Int(2), Cmd(u"five")); },
        [] { return Mark(); },
        [] { return Int(2); },
        [] { return Int(3); },
        [] { return Op(mivOp::ADD); },
        [] { return Cmdi(START_OP); },
        [] { return WithAction(Opri(mivOp::MULT), mivAction::POPSTK); },
        [] { return Int(6); },
        [] { return Cmd(u"five"); },
        [] { return Cmdi(END_OP); },
        [] { return Cmdi(SWAP); },
        [] { return Cmdi(POP); },
    };
    const struct {
        const char* name;
        std::function<mivObject(int position)> make;
        mivResult code;
        const char* failed;  // what the failing element leaves on the failed objects
        bool link = false;   // the failing element is linked before the runs
    } failures[] = {
        {"unknown name", [](int p) { return At(Cmd(u"nowhere"), 100 + p); }, mivRC::NO_DICT_ITEM, "nowhere"},
        {"undefined command", [](int p) { return At(Exe(9999), 200 + p); }, mivRC::UNDEFINED_CUST, "exe:9999/EXINTR"},
        {"failing intrinsic in a nested body", [](int p) { return Proc(Str(u"x"), At(Cmdi(NOT), 300 + p)); }, mivRC::BAD_OBJ_TYPE, "{\"x\" not} not"},
        {"failing procedure by name", [](int p) { return At(Cmd(u"bad"), 500 + p); }, mivRC::BAD_OBJ_TYPE, "bad {\"x\" not} not"},
        {"failing procedure by a linked name", [](int p) { return At(Cmd(u"bad"), 600 + p); }, mivRC::BAD_OBJ_TYPE, "cmdl {\"x\" not} not", true},
        {"unknown text run as a name", [](int p) { return At(WithAction(Str(u"nowhere"), mivAction::EXDICT), 700 + p); }, mivRC::NO_DICT_ITEM, "\"nowhere\"/EXDICT"},
        {"unknown operator name", [](int p) { return At(WithAction(Make(mivCreate::OPR, mivValue(u"nowhere")), mivAction::EXDICT), 800 + p); }, mivRC::NO_DICT_ITEM, "opr:nowhere"},
        {"divide by zero", [](int p) { return Proc(Mark(), Int(0), Int(1), At(Op(mivOp::DIV), 400 + p)); }, mivRC::BAD_OBJ_VAL, "{mark 0 1 div} div"},
    };
    const int n = static_cast<int>(std::size(elements));
    for (const auto& failure : failures) {
        for (int position = 0; position <= n; ++position) {
            // level3 = the elements with the failure inserted at position.
            const auto level3 = [&, position] {
                mivObject p = Make(mivCreate::PROC, mivValue(0u));
                for (int i = 0; i <= n; ++i) {
                    mivObject e = i == position ? failure.make(position) : elements[i < position ? i : i - 1]();
                    p.GetSequence()->MoveIn(e);
                }
                return p;
            };
            for (bool ranBefore : {false, true}) {
                const std::string name = std::string(failure.name) + " at " + std::to_string(position) +
                                         (ranBefore ? " after a clean run" : "");
                const PathOutcome out = CompareOnBothPaths(name, [&](HookedInterpreter& in, Codes& codes) {
                    DefineLevels(in, level3());
                    Define(in, u"bad", Proc(Str(u"x"), At(Cmdi(NOT), 9)));
                    if (failure.link)
                        static_cast<void>(EntryOf(in, u"level3")->GetSequence()->EditAt(position)->Link(in));
                    if (ranBefore) {
                        // The body runs cleanly once (the failing element is
                        // data then), and is made to fail by putting the
                        // element back in place.
                        mivSequence& s = *EntryOf(in, u"level3")->GetSequence();
                        mivObject failing;
                        failing.TakeFrom(*s.EditAt(position));
                        *s.EditAt(position) = Int(0);
                        codes.push_back(Execute(in, Cmd(u"level1")));
                        in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
                        in.GetOperatorStack().Truncate(in.GetOperatorStack().GetCount());
                        s.EditAt(position)->TakeFrom(failing);
                    }
                    codes.push_back(Execute(in, Proc(Cmd(u"level1"), Int(1))));
                    in.probe = Short(*EntryOf(in, u"level3"));
                });
                ASSERT_EQ(out.codes.size(), ranBefore ? 2u : 1u) << name;
                EXPECT_EQ(out.codes.back(), failure.code) << name;
                EXPECT_TRUE(out.flags & mivInterpreter::kErrorReportedFlag) << name;
                // Top first: the program, then each level's call and body
                // outward in, then the failing element and what failed in
                // it.
                const std::string expected = std::string("{level1 1} ") +
                                             "level1 {10 level2 11 five} level2 {20 level3 21 five} level3 " +
                                             out.probe + " " + failure.failed;
                EXPECT_EQ(out.shortFailed, expected) << name;
                // Nothing ran after the failure: the caller's later elements
                // (21, 11, 1) are not on the stack.
                EXPECT_EQ(out.shortStack.find("21"), std::string::npos) << name;
                EXPECT_EQ(out.shortStack.substr(0, 5), "10 20") << name;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Names changed under a body between its runs and while it runs
// ---------------------------------------------------------------------------

mivDictionary& TopDictionary(mivInterpreter& in) { return *in.GetDictStack().Top()->GetDictionary(); }

mivDictParam* HoldDictionary(mivDictionary& d) {
    mivDictParam* p = nullptr;
    mivHoldDictionary(&p, 1, &d);
    return p;
}

mivObject NamedDict(const char16_t* name, const char16_t* entry, mivObject value) {
    mivObject d = Make(mivCreate::DICT, mivValue(0u));
    d.GetDictionary()->name = name;
    d.GetDictionary()->Add(entry, value);
    return d;
}

TEST(MivThreadedBody, NamesChangedUnderABody) {
    const struct {
        const char* name;
        std::function<void(HookedInterpreter&)> change;
        const char* second;  // what "five" gives after the change
        mivResult code;      // the code of the run after the change
    } cases[] = {
        {"entry assigned", [](HookedInterpreter& in) { *EntryOf(in, u"five") = Int(6); }, "6 6", mivRC::SUCCESS},
        {"entry assigned a procedure", [](HookedInterpreter& in) { *EntryOf(in, u"five") = Proc(Int(7), Int(8)); }, "7 8 7 8", mivRC::SUCCESS},
        {"entry assigned a text", [](HookedInterpreter& in) { *EntryOf(in, u"five") = Str(u"V"); }, "\"V\" \"V\"", mivRC::SUCCESS},
        {"entry assigned another name", [](HookedInterpreter& in) { *EntryOf(in, u"five") = Cmd(u"six"); }, "6 6", mivRC::SUCCESS},
        {"entry set by a library", [](HookedInterpreter& in) { mivDictParam* p = HoldDictionary(TopDictionary(in)); mivDictParamOperations()->SetInt(p, TopDictionary(in).FindIndex(u"five", 1), 6, mivType::INT); mivFreeDictParam(p); }, "6 6", mivRC::SUCCESS},
        {"shadowed", [](HookedInterpreter& in) { TopDictionary(in).Add(u"five", Int(50)); }, "50 50", mivRC::SUCCESS},
        {"shadowed by a library", [](HookedInterpreter& in) { mivDictParam* p = HoldDictionary(TopDictionary(in)); mivDictParamOperations()->InsertInt(p, u"five", 51, mivType::INT, -1); mivFreeDictParam(p); }, "51 51", mivRC::SUCCESS},
        {"older entry inserted in front", [](HookedInterpreter& in) { TopDictionary(in).InsertAt(u"five", Int(52), 0); }, "5 5", mivRC::SUCCESS},
        {"entry removed", [](HookedInterpreter& in) { TopDictionary(in).RemoveAt(TopDictionary(in).FindIndex(u"five", 1)); }, "", mivRC::NO_DICT_ITEM},
        {"entry removed by a library", [](HookedInterpreter& in) { mivDictParam* p = HoldDictionary(TopDictionary(in)); mivDictParamOperations()->Remove(p, TopDictionary(in).FindIndex(u"five", 1)); mivFreeDictParam(p); }, "", mivRC::NO_DICT_ITEM},
        {"every entry removed", [](HookedInterpreter& in) { TopDictionary(in).RemoveAll(); }, "", mivRC::NO_DICT_ITEM},
        {"entry renamed", [](HookedInterpreter& in) { TopDictionary(in).RenameEntry(TopDictionary(in).FindIndex(u"five", 1), u"seven"); }, "", mivRC::NO_DICT_ITEM},
        {"another entry renamed to it", [](HookedInterpreter& in) { TopDictionary(in).RenameEntry(TopDictionary(in).FindIndex(u"six", 1), u"five"); }, "6 6", mivRC::SUCCESS},
        {"entry renamed by a library", [](HookedInterpreter& in) { mivDictParam* p = HoldDictionary(TopDictionary(in)); mivDictParamOperations()->SetEntryName(p, u"seven", TopDictionary(in).FindIndex(u"five", 1)); mivFreeDictParam(p); }, "", mivRC::NO_DICT_ITEM},
        {"entry name text replaced", [](HookedInterpreter& in) { mivDictionary& d = TopDictionary(in); d.EntryAt(d.FindIndex(u"five", 1))->name = plat::String(u"five"); }, "5 5", mivRC::SUCCESS},
        {"entries reordered", [](HookedInterpreter& in) { mivDictionary& d = TopDictionary(in); d.Add(u"five", Int(50)); d.SetCursor(d.GetCount() - 1); d.MoveFromCursor(0, 1); d.SetCursor(-1); d.InvalidateIndex(); }, "5 5", mivRC::SUCCESS},
        {"dictionary pushed", [](HookedInterpreter& in) { mivObject d = NamedDict(u"d2", u"five", Int(8)); static_cast<void>(in.GetDictStack().Push(d)); }, "8 8", mivRC::SUCCESS},
        {"dictionary pushed without it", [](HookedInterpreter& in) { mivObject d = NamedDict(u"d2", u"other", Int(8)); static_cast<void>(in.GetDictStack().Push(d)); }, "5 5", mivRC::SUCCESS},
        {"dictionary replaced", [](HookedInterpreter& in) { static_cast<void>(in.GetDictStack().Drop()); mivObject d = NamedDict(u"d3", u"five", Int(9)); static_cast<void>(in.GetDictStack().Push(d)); }, "9 9", mivRC::SUCCESS},
        {"dictionary pushed and popped", [](HookedInterpreter& in) { mivObject d = NamedDict(u"d2", u"five", Int(8)); static_cast<void>(in.GetDictStack().Push(d)); static_cast<void>(in.GetDictStack().Drop()); }, "5 5", mivRC::SUCCESS},
        {"dictionaries combined", [](HookedInterpreter& in) { mivObject top = Shared(*in.GetDictStack().Top()); mivObject other = NamedDict(u"d2", u"five", Int(70)); static_cast<void>(top.Combine(top, other)); }, "70 70", mivRC::SUCCESS},
        {"dictionary stack emptied", [](HookedInterpreter& in) { in.GetDictStack().Truncate(in.GetDictStack().GetCount()); }, "", mivRC::NO_DICT_ITEM},
    };
    for (const auto& c : cases) {
        for (bool fromHook : {false, true}) {
            const std::string name = std::string(c.name) + (fromHook ? " (while it runs)" : " (between runs)");
            const PathOutcome out = CompareOnBothPaths(name, [&c, fromHook](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"six", Int(6));
                in.hooks[kChange] = [&c](HookedInterpreter& h) {
                    c.change(h);
                    return mivRC::SUCCESS;
                };
                if (fromHook) {
                    // The body uses the name, changes it, uses it again.
                    Define(in, u"user", Proc(Cmd(u"five"), Cmd(u"five"), Exe(kChange), Cmd(u"five"), Cmd(u"five")));
                    codes.push_back(Execute(in, Cmd(u"user")));
                } else {
                    Define(in, u"user", Proc(Cmd(u"five"), Cmd(u"five")));
                    mivObject user = Shared(*EntryOf(in, u"user"));
                    codes.push_back(Execute(in, Cmd(u"user")));
                    c.change(in);
                    codes.push_back(Execute(in, Proc(Int(1), std::move(user))));
                }
            });
            EXPECT_EQ(out.codes.back(), c.code) << name;
            const std::string before = fromHook ? "5 5" : "5 5 1";
            EXPECT_EQ(out.shortStack, before + (*c.second ? " " : "") + c.second) << name;
        }
    }
}

// ---------------------------------------------------------------------------
// Groups of elements that work together, one of them changed
// ---------------------------------------------------------------------------

namespace {

// Runs a body named "body" twice, with "five" (5) and "six" (6) defined
// and set back to those values before the second run, on both paths. One
// element (`index` in the body built) is changed between the runs, or,
// while it runs, by a hook placed first in the body, ahead of the running
// element. The probe holds what the first run left; the stack holds what
// the second left.
PathOutcome RunChangedBody(const std::string& name, const std::function<mivObject()>& build,
                           int index, const std::function<void(mivObject&)>& change,
                           bool whileRunning) {
    return CompareOnBothPaths(name, [&, index, whileRunning](HookedInterpreter& in, Codes& codes) {
        Define(in, u"five", Int(5));
        Define(in, u"six", Int(6));
        mivObject body = build();
        const int at = whileRunning ? index + 1 : index;
        if (whileRunning) {
            mivObject hook = Exe(kChange);
            body.GetSequence()->MoveInFront(hook);
        }
        mivSequence* s = body.GetSequence();
        Define(in, u"body", std::move(body));
        in.hooks[kChange] = [&change, s, at](HookedInterpreter&) {
            change(*s->EditAt(at));
            return mivRC::SUCCESS;
        };
        codes.push_back(Execute(in, Cmd(u"body")));
        in.probe = ShortStack(in.GetObjectStack());
        in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
        if (!whileRunning) change(*s->EditAt(at));
        *EntryOf(in, u"five") = Int(5);
        *EntryOf(in, u"six") = Int(6);
        codes.push_back(Execute(in, Cmd(u"body")));
    });
}

// A case of a body run three times: the body, what is changed in it before
// the third run, and the stack the runs leave.
struct ChangedBodyCase {
    const char* name;
    std::function<mivObject()> body;
    std::function<void(mivSequence&)> change;
    const char* stack;
};
// The change that changes nothing.
inline void none(mivSequence&) {}

// A body defined as "body" (after `setup`) and run three times, `change`
// applied to it before the third run (its form is made at the second), on
// both paths; `setup` may also leave a probe after the runs (`after`).
PathOutcome RunChangedBeforeThirdRun(const std::string& name, const std::function<mivObject()>& build,
                                     const std::function<void(mivSequence&)>& change,
                                     const std::function<void(HookedInterpreter&)>& setup = {},
                                     const std::function<void(HookedInterpreter&)>& after = {}) {
    return CompareOnBothPaths(name, [&](HookedInterpreter& in, Codes& codes) {
        if (setup) setup(in);
        mivObject body = build();
        mivSequence* s = body.GetSequence();
        Define(in, u"body", std::move(body));
        for (int run = 0; run < 3; ++run) {
            if (run == 2) change(*s);
            codes.push_back(Execute(in, Cmd(u"body")));
        }
        if (after) after(in);
    });
}

}  // namespace


TEST(MivThreadedBody, ElementGroupsWithOneElementChanged) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> body;
        int index;                              // the element changed
        std::function<mivObject()> replacement;
        const char* before;                     // what a run leaves before the change
        const char* after;                      // and after it
    } cases[] = {
        {"assignment value", [] { return Proc(Int(6), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }, 0, [] { return Int(7); }, "6", "7"},
        {"assignment name", [] { return Proc(Int(6), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }, 1, [] { return Str(u"six"); }, "6", "5"},
        {"assignment made a definition", [] { return Proc(Int(6), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }, 2, [] { return Cmdi(NEW_DICT_ITEM); }, "6", "6"},
        {"assignment made a pop", [] { return Proc(Int(6), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }, 2, [] { return Cmdi(POP); }, "6", "6 5"},
        {"operand", [] { return Proc(Mark(), Int(2), Int(3), Op(mivOp::SUB)); }, 1, [] { return Int(5); }, "1", "-2"},
        {"operator", [] { return Proc(Mark(), Int(2), Int(3), Op(mivOp::SUB)); }, 3, [] { return Op(mivOp::MULT); }, "1", "6"},
        {"operator on the operator stack", [] { return Proc(Cmdi(START_OP), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Int(2), Int(3), Cmdi(END_OP)); }, 1, [] { return WithAction(Opri(mivOp::MULT), mivAction::POPSTK); }, "5", "6"},
        {"end of an operation", [] { return Proc(Cmdi(START_OP), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Int(2), Int(3), Cmdi(END_OP)); }, 4, [] { return Int(4); }, "5", "mark 2 3 4"},
        {"name", [] { return Proc(Cmd(u"five"), Int(1)); }, 0, [] { return Cmd(u"six"); }, "5 1", "6 1"},
        {"name made data", [] { return Proc(Cmd(u"five"), Int(1)); }, 0, [] { return WithAction(Cmd(u"five"), mivAction::POBSTK); }, "5 1", "five 1"},
        {"intrinsic", [] { return Proc(Int(1), Int(2), Cmdi(SWAP)); }, 2, [] { return Cmdi(POP); }, "2 1", "1"},
        {"label then EXEC", [] { return Proc(WithAction(Cmd(u"five"), mivAction::POBSTK), Cmdi(EXEC)); }, 0, [] { return WithAction(Cmd(u"six"), mivAction::POBSTK); }, "5", "6"},
        {"condition list", [] { return Proc(Seq(Proc(Int(1)), Proc(Int(7))), Cmdi(IF_THEN)); }, 0, [] { return Seq(Proc(Int(0)), Proc(Int(7)), Proc(Int(8))); }, "7", "8"},
        {"loop count", [] { return Proc(Int(2), AsData(Proc(Int(3))), Cmdi(DO_LOOPS)); }, 0, [] { return Int(3); }, "3 3", "3 3 3"},
        {"loop body", [] { return Proc(Int(2), AsData(Proc(Int(3))), Cmdi(DO_LOOPS)); }, 1, [] { return AsData(Proc(Int(4))); }, "3 3", "4 4"},
        {"nested body", [] { return Proc(Int(1), Proc(Int(2), Int(3))); }, 1, [] { return Proc(Int(4)); }, "1 2 3", "1 4"},
        {"command", [] { return Proc(Seq(Int(1), Int(2)), Exe(10277), Int(1), Int(1), Exe(3), Cmdi(POP)); }, 4, [] { return Cmdi(DUP_TOP); }, "[2]", "[1 2] 1 1"},
    };
    for (const auto& c : cases) {
        for (bool whileRunning : {false, true}) {
            const std::string name = std::string(c.name) + (whileRunning ? " (while it runs)" : " (between runs)");
            const PathOutcome out = RunChangedBody(name, c.body, c.index, [&c](mivObject& o) { o = c.replacement(); }, whileRunning);
            EXPECT_TRUE(AllSucceeded(out.codes)) << name;
            EXPECT_EQ(out.probe, whileRunning ? c.after : c.before) << name;
            EXPECT_EQ(out.shortStack, c.after) << name;
        }
    }
}

// Fields of an element changed in place (its value word, text, type,
// action, position), between runs and ahead of the running element.
TEST(MivThreadedBody, ElementFieldsChangedInPlace) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> body;
        int index;
        std::function<void(mivObject&)> change;
        const char* before;
        const char* after;
    } cases[] = {
        {"intrinsic code", [] { return Proc(Int(1), Int(2), Cmdi(SWAP)); }, 2, [](mivObject& o) { o.SetValue(mivValue(static_cast<uint32_t>(POP))); }, "2 1", "1"},
        {"operator code", [] { return Proc(Mark(), Int(2), Int(3), Op(mivOp::SUB)); }, 3, [](mivObject& o) { o.SetValue(mivValue(static_cast<uint32_t>(mivOp::MULT))); }, "1", "6"},
        {"name text", [] { return Proc(Cmd(u"five"), Int(1)); }, 0, [](mivObject& o) { o.GetString() = plat::String(u"six"); }, "5 1", "6 1"},
        {"data text", [] { return Proc(Str(u"a"), Int(1)); }, 0, [](mivObject& o) { o.GetString() = plat::String(u"b"); }, "\"a\" 1", "\"b\" 1"},
        {"decimal", [] { return Proc(Dec(1.5), Int(1)); }, 0, [](mivObject& o) { o.StoreDec(2.5); }, "d:1.5 1", "d:2.5 1"},
        {"type", [] { return Proc(Int(0), Int(1)); }, 0, [](mivObject& o) { o.SetType(mivType::MARK); }, "0 1", "mark 1"},
        {"action of a name", [] { return Proc(Cmd(u"five"), Int(1)); }, 0, [](mivObject& o) { o.StoreAction(mivAction::POBSTK); }, "5 1", "five 1"},
        {"action of a procedure", [] { return Proc(Proc(Int(7)), Int(1)); }, 0, [](mivObject& o) { o.StoreAction(mivAction::POBSTK); }, "7 1", "{7} 1"},
        {"action of an operator", [] { return Proc(Mark(), Int(2), Int(3), Op(mivOp::SUB)); }, 3, [](mivObject& o) { o.StoreAction(mivAction::POBSTK); }, "1", "mark 2 3 sub/POPSTK"},
        {"command code", [] { return Proc(Int(1), Int(2), Exe(10300)); }, 2, [](mivObject& o) { o.SetValue(mivValue(9999u)); }, "1", "1 2"},
    };
    for (const auto& c : cases) {
        for (bool whileRunning : {false, true}) {
            const std::string name = std::string(c.name) + (whileRunning ? " (while it runs)" : " (between runs)");
            const PathOutcome out = RunChangedBody(name, c.body, c.index, c.change, whileRunning);
            EXPECT_EQ(out.probe, whileRunning ? c.after : c.before) << name;
            EXPECT_EQ(out.shortStack, c.after) << name;
        }
    }
    // A failing element's position, changed in place, is the position of
    // the failed object kept.
    for (bool whileRunning : {false, true}) {
        const PathOutcome out = CompareOnBothPaths("position", [whileRunning](HookedInterpreter& in, Codes& codes) {
            mivObject body = Proc(Str(u"x"), At(Cmdi(mivIntrinsic::NOT), 5));
            if (whileRunning) {
                mivObject hook = Exe(kChange);
                body.GetSequence()->MoveInFront(hook);
            }
            mivSequence* s = body.GetSequence();
            Define(in, u"body", std::move(body));
            in.hooks[kChange] = [s](HookedInterpreter&) {
                s->EditLast()->SetPosition(20, 3, 9);
                return mivRC::SUCCESS;
            };
            if (!whileRunning) s->EditLast()->SetPosition(20, 3, 9);
            codes.push_back(Execute(in, Cmd(u"body")));
            // The oldest failed object: the failing element.
            mivObjectStack& failed = in.GetFailedObjects();
            if (failed.GetCount() > 0) in.probe = Describe(*failed.At(failed.GetCount() - 1));
        });
        EXPECT_EQ(out.codes, (Codes{mivRC::BAD_OBJ_TYPE}));
        EXPECT_EQ(out.probe, "t8a1p0@20,3,9:137");
    }
}

// A name label followed by the assignment command, run after its threaded
// form is made (the third run), with the command changed in place, the
// label changed, the name not bound, and no value to assign.
TEST(MivThreadedBody, AssignmentsAfterTheFormIsMade) {
    using namespace mivIntrinsic;
    const ChangedBodyCase cases[] = {
        {"assigned", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); },
         [](mivSequence&) {}, "7 7 7"},
        {"command changed to POP", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); },
         [](mivSequence& s) { s.EditAt(2)->SetValue(mivValue(static_cast<uint32_t>(POP))); }, "7 7 7 7"},
        {"command changed to a push", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); },
         [](mivSequence& s) { s.EditAt(2)->StoreAction(mivAction::POBSTK); }, "7 7 7 \"five\" asn_dict_item 7"},
        {"label changed", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); },
         [](mivSequence& s) { s.EditAt(1)->GetString() = plat::String(u"six"); }, "7 7 7"},
        {"name not bound", [] { return Proc(Int(7), Str(u"seven"), Cmdi(ASN_DICT_ITEM), Cmd(u"seven")); },
         [](mivSequence&) {}, "7 7 7"},
        {"no value", [] { return Proc(Str(u"five"), Cmdi(ASN_DICT_ITEM)); },
         [](mivSequence&) {}, ""},
        {"command cut off", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM)); },
         [](mivSequence& s) { s.SetCount(2); }, "7 \"five\""},
    };
    for (const auto& c : cases) {
        const PathOutcome out = RunChangedBeforeThirdRun(c.name, c.body, c.change, [](HookedInterpreter& in) {
            Define(in, u"five", Int(5));
            Define(in, u"six", Int(6));
        });
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
    }
}

// Data in a body is pushed sharing its payload: a sequence changed through
// what was pushed is changed in the body, a text is not (text changes make
// new text).
TEST(MivThreadedBody, DataPushedFromABody) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> body;
        std::function<mivObject()> change;  // works on what the first run left
        const char* stack;
        const char* bodyAfter;
    } cases[] = {
        {"a sequence changed through its push", [] { return Proc(Seq(Int(1), Int(2))); },
         [] { return Proc(Int(9), Int(1), Cmdi(PUT)); }, "[9 2] [9 2]", "[9 2]"},
        {"a sequence appended to through its push", [] { return Proc(Mark(), Int(2), Seq(Int(1))); },
         [] { return Proc(Op(mivOp::ADD), Cmdi(POP)); }, "mark 2 [1 2]", "mark 2 [1 2]"},
        {"a text extended through its push", [] { return Proc(Mark(), Str(u"c"), Str(u"ab")); },
         [] { return Proc(Op(mivOp::ADD)); }, "\"abc\" mark \"c\" \"ab\"", "mark \"c\" \"ab\""},
        {"a text cut through its push", [] { return Proc(Str(u"ab  ")); },
         [] { return Proc(Cmdi(TRUNC)); }, "\"ab\" \"ab  \"", "\"ab  \""},
        {"a procedure pushed as data and changed", [] { return Proc(AsData(Proc(Int(1)))); },
         [] { return Proc(Int(9), Int(1), Cmdi(PUT)); }, "{9} {9}", "{9}/POBSTK"},
    };
    for (const auto& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
            Define(in, u"body", c.body());
            codes.push_back(Execute(in, Cmd(u"body")));
            codes.push_back(Execute(in, c.change()));
            codes.push_back(Execute(in, Cmd(u"body")));
            in.probe = BodyOf(in, u"body");
        });
        EXPECT_TRUE(AllSucceeded(out.codes)) << c.name;
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
        EXPECT_EQ(out.probe, c.bodyAfter) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Control codes at every position of a body
// ---------------------------------------------------------------------------

TEST(MivThreadedBody, ControlCodesAtEveryPosition) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<std::vector<mivObject>()> control;  // put in at position k
        bool endsBody;   // the rest of the body does not run
        bool endsLoop;   // a loop around the call ends
        mivResult code;  // what leaves the body (SUCCESS: nothing)
    } controls[] = {
        {"go_end taken", [] { std::vector<mivObject> v; v.push_back(Int(1)); v.push_back(Cmdi(GO_END)); return v; }, true, false, mivRC::SUCCESS},
        {"go_end passed", [] { std::vector<mivObject> v; v.push_back(Int(0)); v.push_back(Cmdi(GO_END)); return v; }, false, false, mivRC::SUCCESS},
        {"go_end without a number", [] { std::vector<mivObject> v; v.push_back(Str(u"x")); v.push_back(Cmdi(GO_END)); return v; }, true, true, mivRC::BAD_OBJ_TYPE},
        {"break", [] { std::vector<mivObject> v; v.push_back(Cmdi(BREAK)); return v; }, true, true, mivRC::BREAK},
        {"end", [] { std::vector<mivObject> v; v.push_back(Cmdi(END)); return v; }, true, true, mivRC::END},
    };
    for (const auto& control : controls) {
        for (int k = 0; k <= 6; ++k) {
            for (bool inLoop : {false, true}) {
                const std::string name = std::string(control.name) + " at " + std::to_string(k) + (inLoop ? " in a loop" : "");
                const PathOutcome out = CompareOnBothPaths(name, [&](HookedInterpreter& in, Codes& codes) {
                    mivObject body = Make(mivCreate::PROC, mivValue(0u));
                    for (int i = 0; i <= 6; ++i) {
                        if (i == k)
                            for (mivObject& o : control.control()) body.GetSequence()->MoveIn(o);
                        if (i < 6) {
                            mivObject value = Int(10 + i);
                            body.GetSequence()->MoveIn(value);
                        }
                    }
                    Define(in, u"body", std::move(body));
                    // Twice, so that the second run is of a body run before.
                    for (int run = 0; run < 2; ++run) {
                        if (inLoop)
                            codes.push_back(Execute(in, Proc(Int(2), AsData(Proc(Cmd(u"body"), Int(1))), Cmdi(DO_LOOPS), Int(2))));
                        else
                            codes.push_back(Execute(in, Proc(Cmd(u"body"), Int(1))));
                    }
                });
                std::string before, after;
                for (int i = 0; i < 6; ++i) {
                    std::string& part = i < k ? before : after;
                    part += (part.empty() ? "" : " ") + std::to_string(10 + i);
                }
                const auto join = [](std::initializer_list<std::string> parts) {
                    std::string out;
                    for (const std::string& part : parts)
                        if (!part.empty()) out += (out.empty() ? "" : " ") + part;
                    return out;
                };
                // What one call of the body leaves, and the call's code.
                const std::string ran = control.endsBody ? before : join({before, after});
                std::string once;
                mivResult code = mivRC::SUCCESS;
                if (control.code == mivRC::SUCCESS) {
                    once = inLoop ? join({ran, "1", ran, "1", "2"}) : join({ran, "1"});
                } else if (inLoop && control.code == mivRC::BREAK) {
                    once = join({ran, "2"});
                } else {
                    once = ran;
                    code = control.code;
                }
                EXPECT_EQ(out.codes, (Codes{code, code})) << name;
                EXPECT_EQ(out.shortStack, join({once, once})) << name;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// One body run through every way of running a body, changed between runs
// ---------------------------------------------------------------------------

TEST(MivThreadedBody, ChangedBetweenRunsThroughEveryWayOfRunningIt) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject(HookedInterpreter&, const mivObject& body)> run;
        const char* extra;  // what the way itself leaves after each run
    } ways[] = {
        {"by name", [](HookedInterpreter&, const mivObject&) { return Proc(Cmd(u"body")); }, ""},
        {"by a linked name", [](HookedInterpreter& in, const mivObject&) { mivObject p = Proc(Cmd(u"body")); static_cast<void>(p.Link(in)); return p; }, ""},
        {"as a nested element", [](HookedInterpreter&, const mivObject& body) { return Proc(Shared(body)); }, ""},
        {"by EXEC", [](HookedInterpreter&, const mivObject&) { return Proc(Fetch(u"body"), Cmdi(EXEC)); }, ""},
        {"as an IF_THEN branch", [](HookedInterpreter&, const mivObject& body) { return Proc(Seq(Proc(Int(1)), Shared(body)), Cmdi(IF_THEN)); }, ""},
        {"as the IF_THEN else branch", [](HookedInterpreter&, const mivObject& body) { return Proc(Seq(Proc(Int(0)), Proc(Int(99)), Shared(body)), Cmdi(IF_THEN)); }, ""},
        {"as a loop body", [](HookedInterpreter&, const mivObject& body) { return Proc(Int(1), AsData(Shared(body)), Cmdi(DO_LOOPS)); }, ""},
        {"as a DO_WITH body", [](HookedInterpreter&, const mivObject& body) { return Proc(Seq(Int(0)), AsData(Shared(body)), Cmdi(DO_WITH)); }, "0"},
        {"as a DO_FOR body", [](HookedInterpreter&, const mivObject& body) { return Proc(Int(4), Int(4), Int(1), AsData(Shared(body)), Cmdi(DO_FOR)); }, "4"},
        {"by command 20", [](HookedInterpreter&, const mivObject& body) { return Proc(AsData(Shared(body)), Exe(20)); }, ""},
        {"by command 21", [](HookedInterpreter&, const mivObject& body) { return Proc(AsData(Shared(body)), Exe(21)); }, ""},
        {"by an entry in another name", [](HookedInterpreter& in, const mivObject& body) { Define(in, u"alias", Shared(body)); return Proc(Cmd(u"alias")); }, ""},
    };
    for (const auto& way : ways) {
        const PathOutcome out = CompareOnBothPaths(way.name, [&way](HookedInterpreter& in, Codes& codes) {
            Define(in, u"body", Proc(Int(1), Int(2), Int(3)));
            const mivObject& body = *EntryOf(in, u"body");
            codes.push_back(Execute(in, way.run(in, body)));
            codes.push_back(Execute(in, Proc(Fetch(u"body"), Int(9), Int(2), Cmdi(PUT), Cmdi(POP))));
            codes.push_back(Execute(in, way.run(in, body)));
            codes.push_back(Execute(in, Proc(Fetch(u"body"), Int(1), Int(3), Exe(3), Cmdi(POP), Cmdi(POP))));
            codes.push_back(Execute(in, way.run(in, body)));
        });
        EXPECT_TRUE(AllSucceeded(out.codes)) << way.name;
        const std::string extra = *way.extra ? std::string(way.extra) + " " : "";
        EXPECT_EQ(out.shortStack, extra + "1 2 3 " + extra + "1 9 3 " + extra + "1 9") << way.name;
    }
}

// ---------------------------------------------------------------------------
// Scripts that change their own bodies, compiled from their text
// ---------------------------------------------------------------------------

TEST(MivThreadedBody, ScriptsThatChangeTheirBodies) {
    const struct {
        const char* name;
        const char16_t* text;
        const char* stack;
    } cases[] = {
        {"put into a body between runs",
         u"body := { 1 , 2 , 3 }; body; pop put 2 9 custom 141 \"body\"; body;", "1 2 3 1 9 3"},
        {"a counter in a loop",
         u"n := 0; step := { `n `:= `( `n `+ 1 `) }; do_loops { `step } 3; n;", "3"},
        {"a body that puts into itself while it runs",
         u"body := { 1 , `pop `put 10 9 `custom 141 \"body\" , 2 , 3 }; body; body;", "1 2 9 1 2 9"},
        {"a body that cuts itself while it runs",
         u"body := { 1 , `pop `pop `custom 3 11 2 `custom 141 \"body\" , 2 , 3 , 4 }; body; body;", "1 4 1"},
        {"a body that redefines its own name",
         u"self := { 1 , `self `:= 7 , 2 }; self; self;", "1 2 7"},
        {"a linked body and a shadowing name",
         u"five := 5; user := { `five }; pop custom 4 1 custom 141 \"user\"; new_dict_item \"five\" 50; user; five;", "5 50"},
        {"recursion",
         u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { `start_op , `swap , `( `copy_any 3 `- 1 `) , `fib , `swap , `( `copy_any 3 `- 2 `) , `fib , `pop `swap , `end_op `&add } ] }; fib 10;",
         "55"},
    };
    for (const auto& c : cases) {
        // The compiler gives objects a source index only while a debugger
        // listens, so the two paths are compared in the short form, which
        // leaves positions out.
        const PathScenario scenario = [&c](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            codes.push_back(static_cast<mivResult>(context.Compile(c.text)));
        };
        const PathOutcome fast = RunOnPath(scenario, false);
        const PathOutcome general = RunOnPath(scenario, true);
        EXPECT_EQ(fast.codes, general.codes) << c.name;
        EXPECT_EQ(fast.shortStack, general.shortStack) << c.name;
        EXPECT_EQ(fast.shortFailed, general.shortFailed) << c.name;
        EXPECT_EQ(fast.flags, general.flags) << c.name;
        EXPECT_EQ(fast.codes, (Codes{mivRC::SUCCESS})) << c.name;
        EXPECT_EQ(fast.shortStack, c.stack) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Deep nesting
// ---------------------------------------------------------------------------

// count: while n > 0, n - 1, then count again (a recursion through a name,
// n levels deep).
void DefineCountdown(mivInterpreter& in) {
    using namespace mivIntrinsic;
    Define(in, u"count", Proc(Seq(Above(0), Proc(Decrement(), Cmd(u"count"))), Cmdi(IF_THEN)));
}

TEST(MivThreadedBody, ARecursionAThousandLevelsDeepCompletes) {
    const PathOutcome out = CompareOnBothPaths("1000 levels", [](HookedInterpreter& in, Codes& codes) {
        DefineCountdown(in);
        codes.push_back(Execute(in, Proc(Int(1000), Cmd(u"count"))));
    });
    EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS}));
    EXPECT_EQ(out.shortStack, "0");
    EXPECT_EQ(out.shortFailed, "");
    EXPECT_FALSE(out.flags & mivInterpreter::kErrorReportedFlag);
}

// Without a debugger, bodies, names and control commands nest as frames of
// one loop: the nesting is bounded by memory (the interpreter's nesting
// bound), not by the native stack. With a debugger attached every
// execution nests in C++ as before, up to the native nesting bound.
TEST(MivThreadedBody, ARecursionAHundredThousandLevelsDeep) {
    const PathScenario scenario = [](HookedInterpreter& in, Codes& codes) {
        DefineCountdown(in);
        codes.push_back(Execute(in, Proc(Int(100000), Cmd(u"count"))));
        // The interpreter goes on working.
        codes.push_back(Execute(in, Proc(Int(3), Cmd(u"count"))));
    };
    const PathOutcome fast = RunOnPath(scenario, false);
    EXPECT_EQ(fast.codes, (Codes{mivRC::SUCCESS, mivRC::SUCCESS}));
    EXPECT_EQ(fast.shortStack, "0 0");
    EXPECT_EQ(fast.shortFailed, "");
    EXPECT_EQ(fast.depth, 0);

    const PathOutcome general = RunOnPath(scenario, true);
    EXPECT_EQ(general.codes, (Codes{mivRC::GENERAL_ERR, mivRC::SUCCESS}));
    EXPECT_TRUE(general.flags & mivInterpreter::kErrorReportedFlag);
    // The counter where the limit was met, what the condition or the
    // decrement that met it had pushed by then (where the native bound falls
    // depends on the build's frame sizes), then the second run's 0.
    const size_t blank = general.shortStack.find(' ');
    ASSERT_NE(blank, std::string::npos) << general.shortStack;
    const int left = std::atoi(general.shortStack.substr(0, blank).c_str());
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 100000);
    const size_t last = general.shortStack.rfind(' ');
    EXPECT_EQ(general.shortStack.substr(last), " 0") << general.shortStack;
    // Every level that failed left its object, up to the bound.
    EXPECT_NE(general.shortFailed, "");
    EXPECT_EQ(general.depth, 0);
}

// Past the interpreter's nesting bound the loop's recursion ends with
// GENERAL_ERR too, and the interpreter goes on working.
TEST(MivThreadedBody, ARecursionPastTheNestingBoundEndsWithAnError) {
    const PathScenario scenario = [](HookedInterpreter& in, Codes& codes) {
        in.SetMaxDepth(5000);
        DefineCountdown(in);
        codes.push_back(Execute(in, Proc(Int(100000), Cmd(u"count"))));
        codes.push_back(Execute(in, Proc(Int(3), Cmd(u"count"))));
    };
    const PathOutcome fast = RunOnPath(scenario, false);
    EXPECT_EQ(fast.codes, (Codes{mivRC::GENERAL_ERR, mivRC::SUCCESS}));
    EXPECT_TRUE(fast.flags & mivInterpreter::kErrorReportedFlag);
    EXPECT_NE(fast.shortFailed, "");
    EXPECT_EQ(fast.depth, 0);
}

// The same countdown recursion through each way a body runs another: a
// name, a linked name, EXEC, a loop body, bodies nested in the branch.
TEST(MivThreadedBody, DeepRecursionThroughEveryControlCommand) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<void(mivInterpreter&)> define;  // defines "count"
    } forms[] = {
        {"by name", [](mivInterpreter& in) { DefineCountdown(in); }},
        {"by a linked name", [](mivInterpreter& in) { DefineCountdown(in); static_cast<void>(EntryOf(in, u"count")->Link(in)); }},
        {"by EXEC", [](mivInterpreter& in) { Define(in, u"count", Proc(Seq(Above(0), Proc(Decrement(), Fetch(u"count"), Cmdi(EXEC))), Cmdi(IF_THEN))); }},
        {"in a loop body", [](mivInterpreter& in) { Define(in, u"count", Proc(Seq(Above(0), Proc(Decrement(), Int(1), AsData(Proc(Cmd(u"count"))), Cmdi(DO_LOOPS))), Cmdi(IF_THEN))); }},
        {"in nested bodies", [](mivInterpreter& in) { Define(in, u"count", Proc(Seq(Above(0), Proc(Proc(Decrement(), Proc(Cmd(u"count"))))), Cmdi(IF_THEN))); }},
    };
    for (const auto& form : forms) {
        for (int32_t levels : {500, 100000}) {
            const std::string name = std::string(form.name) + " " + std::to_string(levels);
            const PathScenario scenario = [&form, levels](HookedInterpreter& in, Codes& codes) {
                form.define(in);
                codes.push_back(Execute(in, Proc(Int(levels), Cmd(u"count"))));
            };
            // Both paths alike within the native bound; beyond it only the
            // loop (no debugger) goes on, bounded by memory.
            const PathOutcome out = levels == 500 ? CompareOnBothPaths(name, scenario) : RunOnPath(scenario, false);
            EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS})) << name;
            EXPECT_EQ(out.shortStack, "0") << name;
            if (levels != 500) {
                const PathOutcome general = RunOnPath(scenario, true);
                EXPECT_EQ(general.codes, (Codes{mivRC::GENERAL_ERR})) << name;
                EXPECT_TRUE(general.flags & mivInterpreter::kErrorReportedFlag) << name;
            }
        }
    }
}

// A debugger attached at one depth of a recursion and detached deeper: the
// levels that return after the attachment report what they run.
TEST(MivThreadedBody, DebuggerAttachedAndDetachedInsideARecursion) {
    using namespace mivIntrinsic;
    const PathOutcome out = CompareOnBothPaths("recursion", [](HookedInterpreter& in, Codes& codes) {
        AddDebuggerHooks(in);
        // count: while n > 0: at 60 attach, at 20 detach, n - 1, count, 7.
        Define(in, u"count", Proc(Seq(Above(0), Proc(Seq(Equals(60), Proc(Exe(kAttach))), Cmdi(IF_THEN), Seq(Equals(20), Proc(Exe(kDetach))), Cmdi(IF_THEN), Decrement(), Cmd(u"count"), Int(7))), Cmdi(IF_THEN)));
        codes.push_back(Execute(in, Proc(Int(100), Cmd(u"count"))));
    });
    EXPECT_EQ(out.codes, (Codes{mivRC::SUCCESS}));
    std::string expected = "0";
    for (int i = 0; i < 100; ++i) expected += " 7";
    EXPECT_EQ(out.shortStack, expected);
    // The levels 60 down to 21 report their call of count while they
    // descend; from level 20 on the slot is empty, so nothing on the way
    // back is reported.
    RecordingDebugger replay;
    replay.trace = out.trace;
    int calls = 0, sevens = 0;
    for (const std::string& e : replay.Executions()) {
        calls += e == "count";
        sevens += e == "7";
    }
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(sevens, 0);
}

// A failure at the bottom of a deep recursion: every level on the way up
// leaves its object, up to the bound of the failed-objects stack.
TEST(MivThreadedBody, AFailureAtTheBottomOfADeepRecursion) {
    using namespace mivIntrinsic;
    const PathOutcome out = CompareOnBothPaths("deep failure", [](HookedInterpreter& in, Codes& codes) {
        // count: while n > 0, n - 1 and count; at 0 an unknown name.
        Define(in, u"count", Proc(Seq(Above(0), Proc(Decrement(), Cmd(u"count")), Proc(At(Cmd(u"nowhere"), 5))), Cmdi(IF_THEN)));
        codes.push_back(Execute(in, Proc(Int(300), Cmd(u"count"), Int(1))));
        in.probe = std::to_string(in.GetFailedObjects().GetCount());
    });
    EXPECT_EQ(out.codes, (Codes{mivRC::NO_DICT_ITEM}));
    EXPECT_EQ(out.shortStack, "0");
    EXPECT_TRUE(out.flags & mivInterpreter::kErrorReportedFlag);
    EXPECT_EQ(out.probe, std::to_string(mivInterpreter::kMaxFailedObjects));
    // The newest is the program; the oldest kept are a level's call.
    EXPECT_EQ(out.shortFailed.substr(0, 16), "{300 count 1} co");
}

// A runaway recursion ends with an error, not with a crash, whichever way
// the body calls itself: run in a child process, which must end normally.
// One case per form and path, so that the test program's parts share these
// long runs (each recurses down to the native stack's bound).
namespace {

struct RunawayForm {
    const char* name;
    void (*define)(mivInterpreter&);  // defines "loop"
};

const RunawayForm kRunawayForms[] = {
    {"by name", [](mivInterpreter& in) { Define(in, u"loop", Proc(Int(1), Cmd(u"loop"))); }},
    {"by a linked name", [](mivInterpreter& in) { Define(in, u"loop", Proc(Int(1), Cmd(u"loop"))); static_cast<void>(EntryOf(in, u"loop")->Link(in)); }},
    {"through two names", [](mivInterpreter& in) { Define(in, u"loop", Proc(Cmd(u"other"))); Define(in, u"other", Proc(Int(2), Cmd(u"loop"))); }},
    {"by EXEC", [](mivInterpreter& in) { Define(in, u"loop", Proc(Fetch(u"loop"), Cmdi(mivIntrinsic::EXEC))); }},
    {"in IF_THEN", [](mivInterpreter& in) { Define(in, u"loop", Proc(Seq(Proc(Int(1)), Proc(Cmd(u"loop"))), Cmdi(mivIntrinsic::IF_THEN))); }},
    {"in a loop body", [](mivInterpreter& in) { Define(in, u"loop", Proc(Int(2), AsData(Proc(Cmd(u"loop"))), Cmdi(mivIntrinsic::DO_LOOPS))); }},
    {"in DO_WITH", [](mivInterpreter& in) { Define(in, u"loop", Proc(Seq(Int(1)), AsData(Proc(Cmdi(mivIntrinsic::POP), Cmd(u"loop"))), Cmdi(mivIntrinsic::DO_WITH))); }},
    {"in command 20", [](mivInterpreter& in) { Define(in, u"loop", Proc(AsData(Proc(Cmd(u"loop"))), Exe(20))); }},
    {"in command 71", [](mivInterpreter& in) { Define(in, u"loop", Proc(Seq(Int(1)), AsData(Proc(Cmdi(mivIntrinsic::POP), Cmd(u"loop"))), Exe(71))); }},
    {"in a nested body", [](mivInterpreter& in) { Define(in, u"loop", Proc(Proc(Proc(Cmd(u"loop"))))); }},
};

// The parameter: the form's index, and whether a debugger is attached (the
// general path).
}  // namespace

class MivRunawayRecursionDeathTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(MivRunawayRecursionDeathTest, EndsWithAnError) {
    const RunawayForm& form = kRunawayForms[std::get<0>(GetParam())];
    const bool debugger = std::get<1>(GetParam());
    EXPECT_EXIT(
        {
            SilentDebugger silent;
            mivScopedDebugSlot slot(debugger ? &silent : nullptr);
            mivAppInterpreter in;
            form.define(in);
            mivObject program = Proc(Cmd(u"loop"));
            const mivResult code = program.Execute(in);
            std::_Exit(code != mivRC::SUCCESS && in.IsErrorReported() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << form.name << (debugger ? " (general path)" : " (fast path)");
}

INSTANTIATE_TEST_SUITE_P(EveryForm, MivRunawayRecursionDeathTest,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kRunawayForms)), ::testing::Bool()));

// The same through the script runner: it reports the error and exits with
// status 1 instead of dying of a signal.
class MivRunawayScript : public xmivtest::TempDirTest {};

TEST_F(MivRunawayScript, RunXMIVReportsTheErrorAndExits) {
    const std::string program = xmivtest::BinDir() + "/RunXMIV";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "RunXMIV is not built";
    for (const char* d : {"home", "state", "run", "config", "work"})
        ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
    const std::map<std::string, std::string> env = {
        {"HOME", Native("home")},         {"XDG_STATE_HOME", Native("state")},
        {"XDG_RUNTIME_DIR", Native("run")}, {"XDG_CONFIG_HOME", Native("config")},
        {"DISPLAY", ""},                   {"WAYLAND_DISPLAY", ""},
        {"XMIV_UI", "batch"}};
    Put("work/runaway.miv", "loop := { `loop 1 };\nloop;\n");
    Put("work/after.miv", "custom 157 \"after\\n\";\n");
    const xmivtest::ProcessResult r =
        xmivtest::RunProgram(program, {"NO_LOADER", "SCRIPTS=runaway.miv"}, Native("work"), env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("XMIV error"), std::string::npos) << r.err;
}

}  // namespace

// ---------------------------------------------------------------------------
// `( x op y )` and `name := ( x op y )` run after the form is made
// ---------------------------------------------------------------------------

namespace {

// START_OP, b, the operator pushed, a, END_OP: the elements a script's
// `( a op b )` runs (the operand pushed last is the first left operand).
mivObject Operation(mivObject b, uint32_t op, mivObject a) {
    return Proc(Cmdi(mivIntrinsic::START_OP), std::move(b), WithAction(Opri(op), mivAction::POPSTK), std::move(a),
                Cmdi(mivIntrinsic::END_OP));
}

// The same with operands of several elements (`copy_any n` is the INT n
// followed by COPY_ANY), after the objects of `before` (each given as
// the elements of a procedure).
mivObject OperationOf(mivObject before, mivObject b, uint32_t op, mivObject a) {
    mivObject body = Proc();
    mivSequence& s = *body.GetSequence();
    const auto moveAll = [&s](mivObject& from) {
        for (int32_t i = 0; i < from.GetSequence()->GetCount(); ++i) s.MoveIn(*from.GetSequence()->EditAt(i));
    };
    const auto add = [&s](mivObject o) { s.MoveIn(o); };
    moveAll(before);
    add(Cmdi(mivIntrinsic::START_OP));
    moveAll(b);
    add(WithAction(Opri(op), mivAction::POPSTK));
    moveAll(a);
    add(Cmdi(mivIntrinsic::END_OP));
    return body;
}

// The same followed by `label :=`.
mivObject AssignedOperation(const char16_t* label, mivObject b, uint32_t op, mivObject a) {
    mivObject body = Operation(std::move(b), op, std::move(a));
    mivObject name = Str(label);
    mivObject assign = Cmdi(mivIntrinsic::ASN_DICT_ITEM);
    body.GetSequence()->MoveIn(name);
    body.GetSequence()->MoveIn(assign);
    return body;
}

}  // namespace

// Each body runs three times (the second run makes its form, the third
// and later runs use it), with names bound to data of every kind, operands
// that do not fold in place, and elements changed in place before the
// third run: every run leaves what the general path leaves.
TEST(MivThreadedBody, OperationsAfterTheFormIsMade) {
    using namespace mivIntrinsic;
    using namespace mivOp;
    const auto none = [](mivSequence&) {};
    const struct {
        const char* name;
        std::function<mivObject()> body;
        std::function<void(mivSequence&)> change;  // before the third run
        const char* stack;
        const char* five;  // the entry of "five" at the end
    } cases[] = {
        {"two integers", [] { return Operation(Int(2), SUB, Int(9)); }, none, "7 7 7", "5"},
        {"names", [] { return Operation(Cmd(u"six"), SUB, Cmd(u"five")); }, none, "-1 -1 -1", "5"},
        {"linked name missing", [] { return Operation(Cmd(u"nothing"), ADD, Int(1)); }, none, "mark mark mark", "5"},
        {"decimals", [] { return Operation(Dec(0.5), MULT, Cmd(u"five")); }, none, "d:2.5 d:2.5 d:2.5", "5"},
        {"division", [] { return Operation(Int(2), DIV, Int(5)); }, none, "d:2.5 d:2.5 d:2.5", "5"},
        {"division by zero", [] { return Operation(Int(0), DIV, Int(5)); }, none, "mark mark mark", "5"},
        {"comparison", [] { return Operation(Int(6), LESS, Cmd(u"five")); }, none, "-1 -1 -1", "5"},
        {"overflow wraps", [] { return Operation(Int(1), ADD, Int(INT32_MAX)); }, none,
         "-2147483648 -2147483648 -2147483648", "5"},
        {"a text operand", [] { return Operation(Str(u"b"), ADD, Str(u"a")); }, none, "\"ab\" \"ab\" \"ab\"", "5"},
        {"a name of text", [] { return Operation(Int(1), ADD, Cmd(u"text")); }, none, "\"t1\" \"t1\" \"t1\"", "5"},
        {"a name of a body", [] { return Operation(Int(1), ADD, Cmd(u"seven")); }, none, "8 8 8", "5"},
        {"power", [] { return Operation(Int(2), POWER, Int(3)); }, none, "d:9 d:9 d:9", "5"},
        {"start changed to a mark push", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(0)->SetValue(mivValue(static_cast<uint32_t>(START_PROC))); }, "5 5 5", "5"},
        {"start changed to a pop", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(0)->SetValue(mivValue(static_cast<uint32_t>(POP))); }, "5 2 3", "5"},
        {"end changed to a swap", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(4)->SetValue(mivValue(static_cast<uint32_t>(SWAP))); }, "5 5 mark 3 2", "5"},
        {"operator changed", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(2)->SetValue(mivValue(static_cast<uint32_t>(MULT))); }, "5 5 6", "5"},
        {"operator made data", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(2)->StoreAction(mivAction::POBSTK); }, "5 5 mark 2 add/POPSTK 3", "5"},
        {"operand made a name", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { *s.EditAt(3) = Cmd(u"six"); }, "5 5 8", "5"},
        {"operand value changed", [] { return Operation(Int(2), ADD, Int(3)); },
         [](mivSequence& s) { s.EditAt(1)->SetValue(mivValue(40u)); }, "5 5 43", "5"},
        {"cut inside", [] { return Operation(Int(2), ADD, Int(3)); }, [](mivSequence& s) { s.SetCount(4); },
         "5 5 mark 2 3", "5"},
        {"second operand copied", [] { return OperationOf(Proc(Int(10)), Proc(Int(2)), SUB, Proc(Int(3), Cmdi(COPY_ANY))); },
         none, "10 8 10 8 10 8", "5"},
        {"second operand copies the first", [] { return OperationOf(Proc(), Proc(Int(2)), MULT, Proc(Int(1), Cmdi(COPY_ANY))); },
         none, "4 4 4", "5"},
        {"second operand copies the mark", [] { return OperationOf(Proc(), Proc(Int(2)), ADD, Proc(Int(2), Cmdi(COPY_ANY))); },
         none, "mark 2 mark mark 2 mark mark 2 mark", "5"},
        {"first operand copied", [] { return OperationOf(Proc(Int(10)), Proc(Int(2), Cmdi(COPY_ANY)), SUB, Proc(Int(5))); },
         none, "10 -5 10 -5 10 -5", "5"},
        {"first operand copies the mark", [] { return OperationOf(Proc(Int(10)), Proc(Int(1), Cmdi(COPY_ANY)), SUB, Proc(Int(5))); },
         none, "10 mark mark 5 10 mark mark 5 10 mark mark 5", "5"},
        {"both operands copied", [] { return OperationOf(Proc(Int(7), Int(3)), Proc(Int(3), Cmdi(COPY_ANY)), LESS, Proc(Int(3), Cmdi(COPY_ANY))); },
         none, "7 3 -1 7 3 -1 7 3 -1", "5"},
        {"copy of text", [] { return OperationOf(Proc(Str(u"x")), Proc(Str(u"y")), ADD, Proc(Int(3), Cmdi(COPY_ANY))); },
         none, "\"x\" \"xy\" \"x\" \"xy\" \"x\" \"xy\"", "5"},
        {"copy from below the stack", [] { return OperationOf(Proc(), Proc(Int(2)), ADD, Proc(Int(9), Cmdi(COPY_ANY))); },
         none, "mark 2 mark 2 mark 2", "5"},
        {"copy of nothing", [] { return OperationOf(Proc(Int(4)), Proc(Int(2)), ADD, Proc(Int(0), Cmdi(COPY_ANY))); },
         none, "4 mark 2 4 mark 2 4 mark 2", "5"},
        {"copy command changed", [] { return OperationOf(Proc(Int(10)), Proc(Int(2)), SUB, Proc(Int(3), Cmdi(COPY_ANY))); },
         [](mivSequence& s) { s.EditAt(5)->SetValue(mivValue(static_cast<uint32_t>(DUP_TOP))); }, "10 8 10 8 10 -2", "5"},
        {"copy count changed", [] { return OperationOf(Proc(Int(10)), Proc(Int(2)), SUB, Proc(Int(3), Cmdi(COPY_ANY))); },
         [](mivSequence& s) { s.EditAt(4)->SetValue(mivValue(1u)); }, "10 8 10 8 10 0", "5"},
        {"assigned", [] { return AssignedOperation(u"five", Cmd(u"five"), ADD, Int(1)); }, none, "", "8"},
        {"assigned over text", [] { return AssignedOperation(u"text", Int(1), ADD, Int(2)); }, none, "", "5"},
        {"assigned to a name not bound", [] { return AssignedOperation(u"nine", Int(1), ADD, Int(2)); }, none,
         "", "5"},
        {"assignment made a definition", [] { return AssignedOperation(u"five", Int(1), ADD, Int(2)); },
         [](mivSequence& s) { s.EditAt(6)->SetValue(mivValue(static_cast<uint32_t>(NEW_DICT_ITEM))); }, "", "3"},
        {"label changed", [] { return AssignedOperation(u"five", Int(1), ADD, Int(2)); },
         [](mivSequence& s) { s.EditAt(5)->GetString() = plat::String(u"six"); }, "", "3"},
        {"label made a name", [] { return AssignedOperation(u"five", Int(1), ADD, Int(2)); },
         [](mivSequence& s) { *s.EditAt(5) = Cmd(u"six"); }, "3", "3"},
        {"assignment cut off", [] { return AssignedOperation(u"five", Int(1), ADD, Int(2)); },
         [](mivSequence& s) { s.SetCount(6); }, "3 \"five\"", "3"},
    };
    for (const auto& c : cases) {
        const PathOutcome out = RunChangedBeforeThirdRun(
            c.name, c.body, c.change,
            [](HookedInterpreter& in) {
                Define(in, u"five", Int(5));
                Define(in, u"six", Int(6));
                Define(in, u"text", Str(u"t"));
                Define(in, u"seven", Proc(Int(7)));
            },
            [](HookedInterpreter& in) {
                in.probe = EntryOf(in, u"five") != nullptr ? Short(*EntryOf(in, u"five")) : "?";
            });
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
        EXPECT_EQ(out.probe, c.five) << c.name;
    }
}

// A body changed by a script after it has run twice (its threaded form is
// made at the second run): an element replaced by one of another type, or
// a command by another command, through each command that changes an
// element in place. The runs after the change see the body as it is then.
TEST(MivThreadedBody, ChangedByScriptsAfterTheFormIsMade) {
    using namespace mivIntrinsic;
    const auto b123 = [] { return Proc(Int(1), Int(2), Int(3)); };
    const auto fetch = [] { return Fetch(u"body"); };
    // An intrinsic as data: the element put runs as the command.
    const auto intrinsic = [](uint32_t code) { return WithAction(Cmdi(code), mivAction::POBSTK); };
    const auto put = [fetch](mivObject value, int32_t at) {
        return Proc(fetch(), std::move(value), Int(at), Cmdi(PUT), Cmdi(POP));
    };
    const auto putAt = [fetch](mivObject value, mivObject path) {
        return Proc(std::move(value), std::move(path), fetch(), Exe(10290));
    };
    const auto ifThen = [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); };
    const struct {
        const char* name;
        std::function<mivObject()> body;
        std::function<mivObject()> change;
    } cases[] = {
        {"a number made a procedure", b123, [&] { return put(AsData(Proc(Int(7), Int(8))), 2); }},
        {"a number made a name", b123, [&] { return put(WithAction(Cmd(u"five"), mivAction::POBSTK), 2); }},
        {"a number made an intrinsic", b123, [&] { return put(intrinsic(DUP_TOP), 3); }},
        {"a number made a procedure at a path (10290)", b123, [&] { return putAt(AsData(Proc(Int(7))), Seq(Int(2))); }},
        {"a number made a name at a path (10290)", b123, [&] { return putAt(WithAction(Cmd(u"five"), mivAction::POBSTK), Seq(Int(3))); }},
        {"the last element made an intrinsic at an empty path (10290)", b123, [&] { return putAt(intrinsic(DUP_TOP), Seq()); }},
        {"SWAP before POP made DUP_TOP", [] { return Proc(Int(1), Int(2), Cmdi(SWAP), Cmdi(POP)); }, [&] { return put(intrinsic(DUP_TOP), 3); }},
        {"START_OP before SWAP made DUP_TOP", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Cmdi(POP)); }, [&] { return put(intrinsic(DUP_TOP), 2); }},
        {"END_OP of an operation made POP", [] { return Operation(Int(3), mivOp::ADD, Int(4)); }, [&] { return put(intrinsic(POP), 5); }},
        {"START_OP of an operation made DUP_TOP", [] { return Proc(Int(1), Cmdi(START_OP), Int(3), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Int(4), Cmdi(END_OP)); },
         [&] { return put(intrinsic(DUP_TOP), 2); }},
        {"an operand of an operation made a name", [] { return Operation(Int(3), mivOp::ADD, Int(4)); },
         [&] { return put(WithAction(Cmd(u"five"), mivAction::POBSTK), 4); }},
        {"the assignment after a label made POP", [] { return Proc(Int(7), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); },
         [&] { return put(intrinsic(POP), 3); }},
        {"IF_THEN made POP", ifThen, [&] { return put(intrinsic(POP), 2); }},
        {"the list of IF_THEN made a number", ifThen, [&] { return put(Int(6), 1); }},
        {"START_OP of a condition made DUP_TOP (10290)", ifThen, [&] { return putAt(intrinsic(DUP_TOP), Seq(Int(1), Int(1), Int(1))); }},
        {"END_OP of a condition made POP (10290)", ifThen, [&] { return putAt(intrinsic(POP), Seq(Int(1), Int(1), Int(5))); }},
        {"an operand of a condition made a name (10290)", ifThen,
         [&] { return putAt(WithAction(Cmd(u"five"), mivAction::POBSTK), Seq(Int(1), Int(1), Int(2))); }},
    };
    for (const auto& c : cases) {
        for (bool oneProgram : {true, false}) {
            const std::string name = std::string(c.name) + (oneProgram ? " (one program)" : " (separate runs)");
            const PathOutcome out = CompareOnBothPaths(name, [&c, oneProgram](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"body", c.body());
                mivObject program = Proc(Cmd(u"body"), Cmd(u"body"), c.change(), Cmd(u"body"), Cmd(u"body"));
                if (oneProgram) {
                    codes.push_back(program.Execute(in));
                } else {
                    for (int32_t i = 0; i < program.GetSequence()->GetCount(); ++i)
                        codes.push_back(Execute(in, Shared(*program.GetSequence()->At(i))));
                }
                in.probe = BodyOf(in, u"body");
            });
            EXPECT_EQ(out.probe.find("?"), std::string::npos) << name;
        }
    }
}

// A body that grows while it runs and is entered again from inside: its
// form is made again while the outer frame runs with its steps, so it has
// fewer steps than the body has elements; the inner frame runs the rest
// the general way.
TEST(MivThreadedBody, ABodyGrownAndEnteredAgainWhileItRuns) {
    static constexpr uint32_t kGrowAndEnter = 9220;
    const PathOutcome out = CompareOnBothPaths("grown and entered again", [](HookedInterpreter& in, Codes& codes) {
        auto runs = std::make_shared<int>(0);
        in.hooks[kGrowAndEnter] = [runs](HookedInterpreter& h) {
            // The third run: the form was made at the second.
            if (++*runs != 3) return mivRC::SUCCESS;
            mivSequence& s = *EntryOf(h, u"body")->GetSequence();
            for (int i = 0; i < 20; ++i) {
                mivObject seven = Int(7);
                s.MoveIn(seven);
            }
            return Execute(h, Cmd(u"body"));
        };
        Define(in, u"body", Proc(Exe(kGrowAndEnter), Int(1)));
        for (int run = 0; run < 4; ++run) codes.push_back(Execute(in, Cmd(u"body")));
    });
    EXPECT_EQ(out.shortStack.substr(0, 8), "1 1 1 7 ");
}

// A body changed until its change count has moved on by 2^32 since its
// form was made: the form is not taken for valid again (its elements have
// moved: a called IF_THEN body reads them where the form found them), so
// the new elements run.
struct ChangeCounts : qelChunkArray {
    // The chain of any chunked array, through a pointer to the member.
    static void Advance(qelChunkArray& array, uint64_t n) { (array.*&ChangeCounts::chain_).changes += n; }
};

TEST(MivThreadedBody, AFormIsNotTakenForValidAfterTheCountWentRound) {
    using namespace mivIntrinsic;
    const PathOutcome out = CompareOnBothPaths("count round", [](HookedInterpreter& in, Codes& codes) {
        Define(in, u"body", Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)));
        mivSequence& s = *EntryOf(in, u"body")->GetSequence();
        for (int run = 0; run < 2; ++run) codes.push_back(Execute(in, Cmd(u"body")));
        const uint64_t made = s.GetChangeCount();
        // New elements in new storage.
        s.SetCount(0);
        s.Compact();
        mivObject list = Seq(Proc(Int(-1)), Proc(Int(2)));
        mivObject command = Cmdi(IF_THEN);
        s.MoveIn(list);
        s.MoveIn(command);
        for (int i = 0; i < 40; ++i) {
            mivObject seven = Int(7);
            s.MoveIn(seven);
        }
        s.Compact();
        ChangeCounts::Advance(s, made + (uint64_t{1} << 32) - s.GetChangeCount());
        codes.push_back(Execute(in, Cmd(u"body")));
    });
    EXPECT_EQ(out.shortStack.substr(0, 9), "1 1 2 7 7");
}


// An operation whose body is cut or grown in the run that made its form,
// before the operation runs: what is left of it, or what took its place,
// runs as the general run would.
TEST(MivThreadedBody, AnOperationCutWhileItsBodyRuns) {
    using namespace mivIntrinsic;
    static constexpr uint32_t kChangeBody = 9210;
    const auto add = [] { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); };
    const struct {
        const char* name;
        std::function<void(mivSequence&)> change;
        const char* stack;
    } cases[] = {
        {"cut inside the operation", [](mivSequence& s) { s.SetCount(3); }, "5 mark 2 mark 2"},
        {"cut before it", [](mivSequence& s) { s.SetCount(1); }, "5"},
        {"cut and grown again",
         [add](mivSequence& s) {
             s.SetCount(3);
             mivObject grown[] = {Int(7), add(), Int(8), Cmdi(END_OP)};
             for (mivObject& o : grown) s.MoveIn(o);
         },
         "5 mark 2 7 8 17"},
        {"grown past its block",
         [](mivSequence& s) {
             for (int i = 0; i < 40; ++i) {
                 mivObject o = Int(i);
                 s.MoveInFront(o);
             }
         },
         ""},
    };
    for (const auto& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c, add](HookedInterpreter& in, Codes& codes) {
            auto runs = std::make_shared<int>(0);
            in.hooks[kChangeBody] = [runs, &c](HookedInterpreter& h) {
                // The second run is the one that makes the form.
                if (++*runs == 2) c.change(*EntryOf(h, u"body")->GetSequence());
                return mivRC::SUCCESS;
            };
            Define(in, u"body", Proc(Exe(kChangeBody), Cmdi(START_OP), Int(2), add(), Int(3), Cmdi(END_OP)));
            for (int run = 0; run < 3; ++run) codes.push_back(Execute(in, Cmd(u"body")));
        });
        if (*c.stack) {
            EXPECT_EQ(out.shortStack, c.stack) << c.name;
        }
    }
}

// The nesting bound met inside an operation: START_OP, the names and
// END_OP each enter a level, the operator one more; bodies nested ever
// deeper under the bound reach it at each of those steps in turn.
TEST(MivThreadedBody, OperationsAtTheNestingBound) {
    using namespace mivIntrinsic;
    for (const bool assigned : {false, true}) {
        for (int nesting = 0; nesting < 8; ++nesting) {
            const std::string name =
                std::string(assigned ? "assigned, " : "") + "nested " + std::to_string(nesting);
            CompareOnBothPaths(name, [nesting, assigned](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"body", assigned ? AssignedOperation(u"five", Cmd(u"five"), mivOp::ADD, Int(1))
                                             : Operation(Cmd(u"five"), mivOp::ADD, Int(1)));
                // The body runs 5 to 12 names deep, 11 levels and more.
                const std::u16string inner = NestUnderNames(in, u"body", 5 + nesting, 16);
                // A name enters two levels: run both by a name and from a
                // body, so that every depth is met.
                for (int run = 0; run < 3; ++run) {
                    codes.push_back(Execute(in, Cmd(inner.c_str())));
                    codes.push_back(Execute(in, Proc(Cmd(inner.c_str()))));
                }
            });
        }
    }
}

// A counted loop over an empty body pushes its counter values at once (or
// nothing), as its passes would (DO_FOR's arguments: end, start, step),
// up to the ends of the integer range.
TEST(MivThreadedBody, LoopsOverEmptyBodies) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> program;
        const char* stack;
    } cases[] = {
        {"do_for up", [] { return Proc(Int(3), Int(1), Int(1), AsData(Proc()), Cmdi(DO_FOR)); }, "1 2 3"},
        {"do_for down", [] { return Proc(Int(-2), Int(2), Int(-2), AsData(Proc()), Cmdi(DO_FOR)); }, "2 0 -2"},
        {"do_for none", [] { return Proc(Int(0), Int(1), Int(1), AsData(Proc()), Cmdi(DO_FOR)); }, ""},
        {"do_for to the top", [] { return Proc(Int(INT32_MAX), Int(INT32_MAX - 1), Int(1), AsData(Proc()), Cmdi(DO_FOR)); },
         "2147483646 2147483647"},
        {"do_for down to the bottom", [] { return Proc(Int(INT32_MIN), Int(INT32_MIN + 4), Int(-3), AsData(Proc()), Cmdi(DO_FOR)); },
         "-2147483644 -2147483647"},
        {"do_loops", [] { return Proc(Int(1000), AsData(Proc()), Cmdi(DO_LOOPS), Int(1)); }, "1"},
        {"do_loops none", [] { return Proc(Int(0), AsData(Proc()), Cmdi(DO_LOOPS), Int(1)); }, "1"},
        {"a name of an empty body", [] { return Proc(Int(2), Int(1), Int(1), WithAction(Cmd(u"empty"), mivAction::POBSTK), Cmdi(DO_FOR)); }, "1 2"},
        {"do_for in a sequence", [] { return Proc(Cmdi(START_SEQ), Int(4), Int(1), Int(1), AsData(Proc()), Cmdi(DO_FOR), Cmdi(END_SEQ), Cmdi(SIZE)); }, "[1 2 3 4] 4"},
    };
    for (const auto& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
            Define(in, u"empty", Proc());
            codes.push_back(Execute(in, c.program()));
        });
        EXPECT_TRUE(AllSucceeded(out.codes)) << c.name;
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
    }
    // Many values, gathered into a sequence: the stack's storage grows while
    // they are pushed.
    for (const auto& [start, step, end] : {std::tuple{1, 7, 1000}, std::tuple{2000, -3, -2000}}) {
        std::string expected = "[";
        int count = 0;
        for (int v = start; step > 0 ? v <= end : v >= end; v += step, ++count)
            expected += (count > 0 ? " " : "") + std::to_string(v);
        expected += "] " + std::to_string(count);
        const PathOutcome out = CompareOnBothPaths("many values", [start, step, end](HookedInterpreter& in, Codes& codes) {
            codes.push_back(Execute(in, Proc(Cmdi(START_SEQ), Int(end), Int(start), Int(step), AsData(Proc()),
                                             Cmdi(DO_FOR), Cmdi(END_SEQ), Cmdi(SIZE))));
        });
        EXPECT_EQ(out.shortStack, expected) << start << " " << step;
    }
}

// `s := ( s + t )` grows the text of s where it lies when nothing else
// holds it; anything else (the text shared, another name assigned, the
// same text on both sides, a number in s) takes the general way. The entry
// ends the same on both paths, position and attached procedures included.
TEST(MivThreadedBody, TextsAppendedInPlace) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> body;
        const char* stack;
        const char* text;   // the entry of "text" at the end
        const char* other;  // the entry of "other" at the end
    } cases[] = {
        {"a text appended", [] { return AssignedOperation(u"text", Str(u"x"), mivOp::ADD, Cmd(u"text")); }, "", "\"txxx\"", "\"o\""},
        {"a number appended", [] { return AssignedOperation(u"text", Int(5), mivOp::ADD, Cmd(u"text")); }, "", "\"t555\"", "\"o\""},
        {"a decimal appended", [] { return AssignedOperation(u"text", Dec(0.5), mivOp::ADD, Cmd(u"text")); }, "", "\"t0.50.50.5\"", "\"o\""},
        {"a name's text appended", [] { return AssignedOperation(u"text", Cmd(u"other"), mivOp::ADD, Cmd(u"text")); }, "", "\"tooo\"", "\"o\""},
        {"appended to itself", [] { return AssignedOperation(u"text", Cmd(u"text"), mivOp::ADD, Cmd(u"text")); }, "", "\"tttttttt\"", "\"o\""},
        {"another name assigned", [] { return AssignedOperation(u"other", Str(u"x"), mivOp::ADD, Cmd(u"text")); }, "", "\"t\"", "\"tx\""},
        {"put in front", [] { return AssignedOperation(u"text", Cmd(u"text"), mivOp::ADD, Str(u"x")); }, "", "\"xxxt\"", "\"o\""},
        {"not an addition", [] { return AssignedOperation(u"text", Str(u"x"), mivOp::SUB, Cmd(u"text")); }, "mark mark mark", "\"t\"", "\"o\""},
        {"the text also on the stack", [] {
             mivObject body = AssignedOperation(u"text", Str(u"x"), mivOp::ADD, Cmd(u"text"));
             mivObject push = Cmd(u"text");
             body.GetSequence()->MoveInFront(push);
             return body;
         }, "\"t\" \"tx\" \"txx\"", "\"txxx\"", "\"o\""},
    };
    for (const auto& c : cases) {
        for (const bool shared : {false, true}) {
            const std::string name = std::string(c.name) + (shared ? " (text shared)" : "");
            const PathOutcome out = CompareOnBothPaths(name, [&c, shared](HookedInterpreter& in, Codes& codes) {
                Define(in, u"text", Str(u"t"));
                Define(in, u"other", Str(u"o"));
                // A text the entry has a position for (given before every
                // run), and one that a second entry shares.
                if (shared) {
                    mivObject copy;
                    copy = *EntryOf(in, u"text");
                    Define(in, u"copy", std::move(copy));
                }
                Define(in, u"body", c.body());
                for (int run = 0; run < 3; ++run) {
                    EntryOf(in, u"text")->SetPosition(3, 4, 5);
                    codes.push_back(Execute(in, Cmd(u"body")));
                }
                const mivObject* copy = EntryOf(in, u"copy");
                in.probe = Describe(*EntryOf(in, u"text")) + " | " + Short(*EntryOf(in, u"text")) + " | " +
                           Short(*EntryOf(in, u"other")) + " | " + (copy != nullptr ? Short(*copy) : "-");
            });
            EXPECT_EQ(out.shortStack, c.stack) << name;
            const std::string expected = std::string(" | ") + c.text + " | " + c.other + " | ";
            EXPECT_NE(out.probe.find(expected), std::string::npos) << name << ": " << out.probe;
            // The second entry keeps the text it shared.
            if (shared) {
                EXPECT_EQ(out.probe.substr(out.probe.size() - 3), "\"t\"") << name;
            }
        }
    }
}

// Bodies that are one operation, run by control commands (a condition, a
// loop's body) without a frame of their own: the same stacks, entries,
// codes and failure reports as their general runs, failures inside them
// and the nesting bound included.
TEST(MivThreadedBody, OperationBodiesRunByControlCommands) {
    using namespace mivIntrinsic;
    using namespace mivOp;
    const struct {
        const char* name;
        std::function<mivObject()> program;  // run four times
    } cases[] = {
        {"a condition", [] { return Proc(Seq(Operation(Int(6), LESS, Cmd(u"five")), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }},
        {"a condition that is false", [] { return Proc(Seq(Operation(Int(4), LESS, Cmd(u"five")), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }},
        {"a condition on a copy", [] { return Proc(Int(3), Seq(OperationOf(Proc(), Proc(Int(2)), LESS, Proc(Int(2), Cmdi(COPY_ANY))), Proc(Int(1))), Cmdi(IF_THEN)); }},
        {"a condition that fails", [] { return Proc(Seq(Operation(Int(0), DIV, Int(1)), Proc(Int(1))), Cmdi(IF_THEN)); }},
        {"a condition on a name not bound", [] { return Proc(Seq(Operation(Cmd(u"none"), LESS, Int(1)), Proc(Int(1))), Cmdi(IF_THEN)); }},
        {"a loop's assignment", [] { return Proc(Int(5), AsData(AssignedOperation(u"five", Cmd(u"five"), ADD, Int(2))), Cmdi(DO_LOOPS)); }},
        {"a loop's push", [] { return Proc(Int(3), AsData(Operation(Cmd(u"five"), MULT, Int(2))), Cmdi(DO_LOOPS)); }},
        {"a loop's text", [] { return Proc(Int(3), AsData(AssignedOperation(u"text", Str(u"x"), ADD, Cmd(u"text"))), Cmdi(DO_LOOPS)); }},
        {"a loop's assignment that fails", [] { return Proc(Int(3), AsData(AssignedOperation(u"none", Int(1), ADD, Int(2))), Cmdi(DO_LOOPS)); }},
        {"a while loop", [] { return Proc(AsData(Operation(Int(9), LESS, Cmd(u"five"))),
                                         AsData(AssignedOperation(u"five", Cmd(u"five"), ADD, Int(1))), Cmdi(DO_WHILE)); }},
        {"a named body", [] { return Proc(Int(2), WithAction(Cmd(u"step"), mivAction::POBSTK), Cmdi(DO_LOOPS)); }},
    };
    for (const auto& c : cases) {
        for (int32_t maxDepth : {0, 16, 17, 18}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                Define(in, u"five", Int(5));
                Define(in, u"text", Str(u"t"));
                Define(in, u"step", AssignedOperation(u"five", Cmd(u"five"), SUB, Int(1)));
                Define(in, u"program", c.program());
                // The program runs nested so that its control command
                // meets the bound at each of its steps.
                const std::u16string inner = NestUnderNames(in, u"program", 6, maxDepth);
                for (int run = 0; run < 4; ++run) {
                    codes.push_back(Execute(in, Cmd(inner.c_str())));
                    codes.push_back(Execute(in, Proc(Cmd(inner.c_str()))));
                }
                in.probe = Short(*EntryOf(in, u"five")) + " " + Short(*EntryOf(in, u"text"));
            });
        }
    }
}

// SWAP and POP done by the loop where the objects lie, and their general
// runs (too few objects, a payload to release, another current stack, the
// command changed in place), each run three times.
TEST(MivThreadedBody, SwapAndPopInTheLoop) {
    using namespace mivIntrinsic;
    const ChangedBodyCase cases[] = {
        {"swap", [] { return Proc(Int(1), Int(2), Cmdi(SWAP)); }, none, "2 1 2 1 2 1"},
        {"swap of a text", [] { return Proc(Str(u"a"), Int(2), Cmdi(SWAP)); }, none, "2 \"a\" 2 \"a\" 2 \"a\""},
        {"swap of one object", [] { return Proc(Int(1), Cmdi(SWAP), Cmdi(POP), Cmdi(POP)); }, none, "1"},
        {"pop", [] { return Proc(Int(1), Int(2), Cmdi(POP)); }, none, "1 1 1"},
        {"pop of a text", [] { return Proc(Int(1), Str(u"a"), Cmdi(POP)); }, none, "1 1 1"},
        {"pop of nothing", [] { return Proc(Cmdi(POP)); }, none, ""},
        {"swap made a pop", [] { return Proc(Int(1), Int(2), Cmdi(SWAP)); },
         [](mivSequence& s) { s.EditAt(2)->SetValue(mivValue(static_cast<uint32_t>(POP))); }, "2 1 2 1 1"},
        {"pop made a swap", [] { return Proc(Int(1), Int(2), Cmdi(POP)); },
         [](mivSequence& s) { s.EditAt(2)->SetValue(mivValue(static_cast<uint32_t>(SWAP))); }, "1 1 2 1"},
        {"on the operator stack", [] { return Proc(Int(2), Cmdi(SET_STACK), WithAction(Opri(mivOp::ADD), mivAction::POPSTK),
                                                   WithAction(Opri(mivOp::SUB), mivAction::POPSTK), Cmdi(SWAP), Cmdi(POP), Int(1), Cmdi(SET_STACK)); },
         none, ""},
    };
    for (const auto& c : cases) {
        const PathOutcome out = RunChangedBeforeThirdRun(c.name, c.body, c.change);
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
    }
}

// Defines "drop", which replaces the first element of the body `s` (its
// list) by a number at its third call (the forms of the body and of the
// condition are made by then): the list's other holders keep it alive.
void DefineDropList(HookedInterpreter& in, mivSequence* s) {
    Define(in, u"drop", Proc(Exe(kDropList)));
    auto calls = std::make_shared<int>(0);
    in.hooks[kDropList] = [s, calls](HookedInterpreter&) {
        if (++*calls == 3 && s->GetCount() > 0) *s->EditAt(0) = Int(0);
        return mivRC::SUCCESS;
    };
}

// Runs the body defined as "body" (its sequence `s`) three times, `levels`
// names deep under the nesting bound (NestUnderNames), with `change`
// applied to it before the third run.
void RunNestedThreeTimes(HookedInterpreter& in, Codes& codes, mivSequence& s, int levels, int32_t maxDepth,
                         const std::function<void(mivSequence&)>& change) {
    const std::u16string inner = NestUnderNames(in, u"body", levels, maxDepth);
    for (int run = 0; run < 3; ++run) {
        if (run == 2) change(s);
        codes.push_back(Execute(in, Cmd(inner.c_str())));
    }
}

// A list followed by IF_THEN: the command takes the list from the body
// (its copy shares the sequence), with the list or the command changed in
// place before the third run, the list changed by the running condition,
// and failures reported as the IF_THEN element's.
TEST(MivThreadedBody, IfThenOverAListInTheBody) {
    using namespace mivIntrinsic;
    const ChangedBodyCase cases[] = {
        {"true", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }, none, "1 1 1"},
        {"false", [] { return Proc(Seq(Proc(Int(0)), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }, none, "2 2 2"},
        {"no pair holds", [] { return Proc(Seq(Proc(Int(0)), Proc(Int(1))), Cmdi(IF_THEN), Int(7)); }, none, "7 7 7"},
        {"a condition that is not a number", [] { return Proc(Seq(Proc(Str(u"x")), Proc(Int(1))), Cmdi(IF_THEN), Int(7)); }, none, ""},
        {"a branch that fails", [] { return Proc(Seq(Proc(Int(-1)), Proc(Cmd(u"none"))), Cmdi(IF_THEN), Int(7)); }, none, ""},
        {"an empty list", [] { return Proc(Seq(), Cmdi(IF_THEN), Int(7)); }, none, "7 7 7"},
        {"the list changed", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); },
         [](mivSequence& s) { *s.EditAt(0) = Seq(Proc(Int(-1)), Proc(Int(5))); }, "1 1 5"},
        {"IF_THEN made a number with its code", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); },
         [](mivSequence& s) { *s.EditAt(1) = Int(IF_THEN); }, "1 1 [{-1} {1}] 126"},
        {"the list made a procedure", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); },
         [](mivSequence& s) { *s.EditAt(0) = AsData(Proc(Int(-1), Proc(Int(1)))); }, "1 1"},
        {"the command made a pop", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); },
         [](mivSequence& s) { s.EditAt(1)->SetValue(mivValue(static_cast<uint32_t>(POP))); }, "1 1"},
        {"the command cut off", [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); },
         [](mivSequence& s) { s.SetCount(1); }, "1 1 [{-1} {1}]"},
        {"the list emptied by its condition", [] { return Proc(Seq(Proc(Cmd(u"cut"), Int(-1)), Proc(Int(1)), Proc(Int(0)), Proc(Int(2))), Cmdi(IF_THEN)); },
         none, "1 1 1"},
        // Conditions that are operations: the command runs without a frame
        // of its own where its branch is a body.
        {"an operation that holds", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }, none, "1 1 1"},
        {"an operation that does not hold", [] { return Proc(Seq(Operation(Int(1), mivOp::LESS, Int(2)), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }, none, "2 2 2"},
        {"the second pair", [] { return Proc(Seq(Operation(Int(1), mivOp::LESS, Int(2)), Proc(Int(1)), Operation(Int(2), mivOp::LESS, Int(1)), Proc(Int(3))), Cmdi(IF_THEN)); }, none, "3 3 3"},
        {"no operation holds", [] { return Proc(Seq(Operation(Int(1), mivOp::LESS, Int(2)), Proc(Int(1))), Cmdi(IF_THEN), Int(7)); }, none, "7 7 7"},
        {"an operation's decimal answer", [] { return Proc(Seq(Operation(Int(2), mivOp::DIV, Int(1)), Proc(Int(1))), Cmdi(IF_THEN), Int(7)); }, none, ""},
        {"an operation whose answer is text", [] { return Proc(Seq(Operation(Str(u"b"), mivOp::ADD, Str(u"a")), Proc(Int(1))), Cmdi(IF_THEN), Int(7)); }, none, ""},
        {"an operation then a condition of data", [] { return Proc(Seq(Operation(Int(1), mivOp::LESS, Int(2)), Proc(Int(1)), Proc(Int(-1)), Proc(Int(3))), Cmdi(IF_THEN)); }, none, "3 3 3"},
        {"a branch that is a number", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Int(5)), Cmdi(IF_THEN)); }, none, "5 5 5"},
        {"an empty branch", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc()), Cmdi(IF_THEN), Int(7)); }, none, "7 7 7"},
        {"an empty last branch", [] { return Proc(Seq(Operation(Int(1), mivOp::LESS, Int(2)), Proc(Int(1)), Proc()), Cmdi(IF_THEN), Int(7)); }, none, "7 7 7"},
        {"a branch that fails", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc(Int(1), Cmd(u"none"))), Cmdi(IF_THEN), Int(7)); }, none, "1 1 1"},
        {"a branch that drops the list and fails", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc(Cmd(u"drop"), Cmd(u"none"))), Cmdi(IF_THEN), Int(7)); }, none, ""},
        {"a branch that breaks", [] { return Proc(Seq(Operation(Int(2), mivOp::LESS, Int(1)), Proc(Int(1), Cmdi(BREAK), Int(2))), Cmdi(IF_THEN), Int(7)); }, none, "1 1 1"},
    };
    for (const auto& c : cases) {
        for (int32_t maxDepth : {0, 16, 17}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                mivObject body = c.body();
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                // Cuts the list of the body's first element to two pairs' worth.
                Define(in, u"cut", Proc(Exe(kChange)));
                DefineDropList(in, s);
                in.hooks[kChange] = [s](HookedInterpreter&) {
                    mivObject* list = s->EditAt(0);
                    if (list != nullptr && list->GetType() == mivType::SEQ && list->GetSequence()->GetCount() > 2) {
                        mivSequence& elements = *list->GetSequence();
                        for (int32_t i = 2; i < elements.GetCount(); ++i) elements.EditAt(i)->Clear();
                        elements.SetCount(2);
                    }
                    return mivRC::SUCCESS;
                };
                RunNestedThreeTimes(in, codes, *s, 6, maxDepth, c.change);
            });
            if (maxDepth == 0) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// A name whose body is a list and IF_THEN, nothing else: the call runs the
// command without frames for the body and the command, and its branch, if
// any, is the one frame. Its ends that are not SUCCESS (failures, BREAK,
// conditional returns whose flags decide either way or are no numbers) are
// handed on as the body's IF_THEN element would hand them; the branch may
// redefine the name, change the called body or drop the list, and a
// debugger may be attached in it. Every bound around the levels the call
// needs is tried.
TEST(MivThreadedBody, NamesWhoseBodyIsOneIfThen) {
    using namespace mivIntrinsic;
    static constexpr uint32_t kRedefine = 9107;  // "body" defined anew as {8}
    static constexpr uint32_t kCutBody = 9108;   // "body"'s sequence cut to its list
    static constexpr uint32_t kGrowBody = 9109;  // 9 appended to "body"'s sequence
    const auto holds = [] { return Operation(Int(2), mivOp::LESS, Int(1)); };
    const auto fails = [] { return Operation(Int(1), mivOp::LESS, Int(2)); };
    const auto called = [holds](mivObject branch) { return Proc(Seq(holds(), std::move(branch)), Cmdi(IF_THEN)); };
    const struct {
        const char* name;
        std::function<mivObject()> body;
        const char* stack;  // after three calls on the fast path, no bound
    } cases[] = {
        {"a branch that pushes", [&] { return called(Proc(Int(1))); }, "1 1 1"},
        {"no condition holds", [&] { return Proc(Seq(fails(), Proc(Int(1))), Cmdi(IF_THEN)); }, ""},
        {"the last branch", [&] { return Proc(Seq(fails(), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }, "2 2 2"},
        {"an empty branch", [&] { return called(Proc()); }, ""},
        {"a condition of data", [&] { return Proc(Seq(Proc(Int(-1)), Proc(Int(1))), Cmdi(IF_THEN)); }, "1 1 1"},
        {"a branch that fails", [&] { return called(Proc(Int(1), Cmd(u"none"), Int(2))); }, "1 1 1"},
        {"a branch that drops the list and fails", [&] { return called(Proc(Cmd(u"drop"), Cmd(u"none"))); }, ""},
        {"a branch that breaks", [&] { return called(Proc(Int(1), Cmdi(BREAK), Int(2))); }, "1 1 1"},
        {"a return whose flag is set", [&] { return called(Proc(Int(0), Int(1), Int(-1), Cmdi(GO_END), Int(2))); }, "0 1 0 1 0 1"},
        {"a return whose flag is not", [&] { return called(Proc(Int(1), Int(0), Cmdi(GO_END), Int(2))); }, "1 2 1 2 1 2"},
        {"a return whose flag is text", [&] { return called(Proc(Int(1), Str(u"x"), Cmdi(GO_END), Int(2))); }, "1 1 1"},
        {"a branch that redefines the name", [&] { return called(Proc(Int(1), Exe(kRedefine), Int(2))); }, "1 2 8 8"},
        {"a branch that redefines the name and fails", [&] { return called(Proc(Exe(kRedefine), Cmd(u"none"))); }, "8 8"},
        {"a branch that cuts the called body", [&] { return called(Proc(Int(1), Exe(kCutBody), Int(2))); },
         // (then the list is pushed: it has no IF_THEN after it)
         "1 2 [{start_op 2 less/POPSTK 1 end_op} {1 exe:9108/EXINTR 2}] [{start_op 2 less/POPSTK 1 end_op} {1 exe:9108/EXINTR 2}]"},
        {"a branch that grows the called body", [&] { return called(Proc(Int(1), Exe(kGrowBody))); }, "1 1 9 1 9 9"},
        {"a debugger attached in the branch", [&] { return called(Proc(Int(1), Exe(kAttach), Int(2))); }, "1 2 1 2 1 2"},
        {"a debugger detached in the branch", [&] { return called(Proc(Int(1), Exe(kDetach), Int(2))); }, "1 2 1 2 1 2"},
    };
    for (const auto& c : cases) {
        for (int32_t maxDepth : {0, 16, 17, 18, 19, 20, 21, 22}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddDebuggerHooks(in);
                mivObject body = c.body();
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                DefineDropList(in, s);
                in.hooks[kRedefine] = [](HookedInterpreter& h) {
                    Define(h, u"body", Proc(Int(8)));
                    return mivRC::SUCCESS;
                };
                in.hooks[kCutBody] = [s](HookedInterpreter&) {
                    if (s->GetCount() > 1) {
                        s->EditAt(1)->Clear();
                        s->SetCount(1);
                    }
                    return mivRC::SUCCESS;
                };
                in.hooks[kGrowBody] = [s](HookedInterpreter&) {
                    mivObject nine = Int(9);
                    s->MoveIn(nine);
                    return mivRC::SUCCESS;
                };
                RunNestedThreeTimes(in, codes, *s, 6, maxDepth, none);
            });
            if (maxDepth == 0) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// Pairs of elements done together where they can be: START_OP then SWAP,
// SWAP then POP, an intrinsic operator pushed then END_OP. Each pair is
// tried where it can be done, where it cannot (objects that own a payload,
// too few objects, another current stack, folds that are not numbers) and
// with one of its elements changed in place before the third run, under
// bounds around the levels the pair enters.
TEST(MivThreadedBody, PairsDoneTogether) {
    using namespace mivIntrinsic;
    const auto add = [] { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); };
    const auto fold = [add](mivObject a, mivObject b) {
        return Proc(Cmdi(START_OP), std::move(a), std::move(b), add(), Cmdi(END_OP));
    };
    const auto code = [](int at, uint32_t to) {
        return [at, to](mivSequence& s) { s.EditAt(at)->SetValue(mivValue(to)); };
    };
    const ChangedBodyCase cases[] = {
        {"a MARK under the top", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP)); }, none, "mark 1 mark 1 mark 1"},
        {"a MARK under nothing", [] { return Proc(Cmdi(START_OP), Cmdi(SWAP)); }, none, "mark mark mark"},
        {"a MARK under a text", [] { return Proc(Str(u"a"), Cmdi(START_OP), Cmdi(SWAP)); }, none,
         "mark \"a\" mark \"a\" mark \"a\""},
        {"a MARK, the swap on the operator stack",
         [add] { return Proc(Int(5), Int(2), Cmdi(SET_STACK), add(), add(), Cmdi(START_OP), Cmdi(SWAP), Int(1), Cmdi(SET_STACK)); },
         none, "5 mark 5 mark 5 mark"},
        {"a MARK, START_OP made a swap", [] { return Proc(Int(1), Int(2), Cmdi(START_OP), Cmdi(SWAP)); }, code(2, SWAP),
         "1 mark 2 1 mark 2 1 2"},
        {"a MARK, SWAP made a pop", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP)); }, code(2, POP),
         "mark 1 mark 1 1"},
        {"the object under the top dropped", [] { return Proc(Int(1), Int(2), Cmdi(SWAP), Cmdi(POP)); }, none, "2 2 2"},
        {"a text under the top dropped", [] { return Proc(Str(u"a"), Int(2), Cmdi(SWAP), Cmdi(POP)); }, none, "2 2 2"},
        {"a text on top kept", [] { return Proc(Int(1), Str(u"a"), Cmdi(SWAP), Cmdi(POP)); }, none,
         "\"a\" \"a\" \"a\""},
        {"nothing under the top", [] { return Proc(Int(1), Cmdi(SWAP), Cmdi(POP)); }, none, "1"},
        {"SWAP made a pop", [] { return Proc(Int(1), Int(2), Cmdi(SWAP), Cmdi(POP)); }, code(2, POP), "2 2"},
        {"POP made a swap", [] { return Proc(Int(1), Int(2), Cmdi(SWAP), Cmdi(POP)); }, code(3, SWAP), "2 2 1 2"},
        {"a fold", [fold] { return fold(Int(2), Int(3)); }, none, "5 5 5"},
        {"a fold of decimals", [fold] { return fold(Dec(0.5), Int(3)); }, none, "d:3.5 d:3.5 d:3.5"},
        {"a fold of texts", [fold] { return fold(Str(u"a"), Str(u"b")); }, none, "\"ba\" \"ba\" \"ba\""},
        {"a fold of three objects", [add] { return Proc(Cmdi(START_OP), Int(1), Int(2), Int(3), add(), Cmdi(END_OP)); }, none,
         "6 6 6"},
        {"a fold without a MARK", [add] { return Proc(Int(1), Int(2), add(), Cmdi(END_OP)); }, none, "1 2 1 2 1 2"},
        {"the operator changed", [fold] { return fold(Int(2), Int(3)); }, code(3, mivOp::SUB), "5 5 1"},
        {"the operator made a number", [fold] { return fold(Int(2), Int(3)); }, [](mivSequence& s) { *s.EditAt(3) = Int(7); },
         "5 5 mark 2 3 7"},
        {"END_OP made a pop", [fold] { return fold(Int(2), Int(3)); }, code(4, POP), "5 5 mark 2"},
        // The second element of each pair made a number with the command's
        // code as its value.
        {"SWAP after START_OP made a number", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP)); },
         [](mivSequence& s) { *s.EditAt(2) = Int(SWAP); }, "mark 1 mark 1 1 mark 111"},
        {"POP after SWAP made a number", [] { return Proc(Int(1), Int(2), Cmdi(SWAP), Cmdi(POP)); },
         [](mivSequence& s) { *s.EditAt(3) = Int(POP); }, "2 2 2 1 110"},
        {"END_OP made a number", [fold] { return fold(Int(2), Int(3)); }, [](mivSequence& s) { *s.EditAt(4) = Int(END_OP); },
         "5 5 mark 2 3 105"},
        {"a fold on another current stack",
         [add] { return Proc(Cmdi(START_OP), Int(2), Int(3), Int(2), Cmdi(SET_STACK), add(), Cmdi(END_OP), Int(1), Cmdi(SET_STACK)); },
         none, "5 5 5"},
    };
    for (const auto& c : cases) {
        for (int32_t maxDepth : {0, 16, 17, 18, 19}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                mivObject body = c.body();
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                RunNestedThreeTimes(in, codes, *s, 7, maxDepth, c.change);
            });
            if (maxDepth == 0) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// START_OP then SWAP with the top object at every place of the stack's
// storage (up past its second growth): where the storage is full the MARK
// cannot go under the top where it lies, and the two commands run as they
// stand.
TEST(MivThreadedBody, AMarkUnderTheTopAtEveryPlaceOfTheStorage) {
    using namespace mivIntrinsic;
    for (int below = 0; below < 410; ++below) {
        const std::string name = "a MARK under the top over " + std::to_string(below) + " objects";
        const PathOutcome out = CompareOnBothPaths(name, [below](HookedInterpreter& in, Codes& codes) {
            mivObject body = Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP));
            mivSequence* s = body.GetSequence();
            Define(in, u"body", std::move(body));
            for (int k = 0; k < below; ++k) codes.push_back(Execute(in, Int(k)));
            RunNestedThreeTimes(in, codes, *s, 1, 0, [](mivSequence&) {});
        });
        EXPECT_EQ(out.shortStack.substr(out.shortStack.size() - 20), "mark 1 mark 1 mark 1") << name;
    }
}
