// Execution of objects: the actions, procedure bodies, operator evaluation,
// error travel and the failed-objects stack, the debug hooks and the
// bounds on recursion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/FatalError.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Builds an EXE object holding the given command code. Its creation action only pushes it, as
// ExeRunsTheCommandCode shows, so the tests that want the code run wrap it in WithAction(...,
// EXINTR).
mivObject Exe(uint32_t code) { return Make(mivCreate::EXE, mivValue(code)); }

// Uses ASSERT_EQ, so a failed push ends only this helper and not the calling test. The helper
// returns void because gtest's fatal assertions need a void function.
void Push(mivObjectStack& stack, mivObject o) { ASSERT_EQ(stack.Push(o), mivRC::SUCCESS); }

// Ints of the stack, bottom first (non-INT objects as their type * 1000).
std::vector<int32_t> Ints(mivObjectStack& stack) {
    // At(d) counts from the top of the stack. Walking d from GetCount()-1 down to 0 therefore
    // lists the stack bottom first: pushes of 1, 2 and 3 give {1, 2, 3}.
    std::vector<int32_t> out;
    // On an empty stack d starts at -1 and the loop never runs, giving an empty vector. This only
    // works because d is a signed int32_t.
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d) {
        const mivObject* o = stack.At(d);
        out.push_back(o->GetType() == mivType::INT ? o->GetInt() : o->GetType() * 1000);
    }
    return out;
}

// An interpreter whose command codes run test code.
class TestInterpreter : public mivAppInterpreter {
public:
    // Counts every call, including those that fall through to the base class.
    // ExeRunsTheCommandCode uses the count to prove that an EXE run as data never got here.
    mivResult ExecuteCustom(uint32_t code) override {
        ++customCalls;
        // With no custom function set, the call goes to mivAppInterpreter's own handling of
        // command codes.
        if (custom) return custom(code);
        return mivAppInterpreter::ExecuteCustom(code);
    }
    std::function<mivResult(uint32_t)> custom;
    int customCalls = 0;
};

// Records every debug hook call so tests can count reports by kind and action. A
// mivScopedDebugSlot installs it only for the scope of one test.
class RecordingHooks : public mivDebugHooks {
public:
    struct Entry {
        std::string what;
        int32_t action;
        uint8_t type;
        std::u16string text;
    };
    // Copies the text of text objects, so tests can check the message carried by a BREAK action.
    void OnAction(const mivObject& object, int32_t action) override {
        Entry e{"action", action, object.GetType(), {}};
        if (object.IsText()) e.text = object.GetString().ToStd();
        entries.push_back(e);
        // Setting abort inside the EXEC report makes the abort land during that report.
        // AbortDuringThePauseOfTheExecReport expects this to stop the object's own action before
        // it happens.
        if (abortAfterExec && action == mivDebugAction::EXEC) SetAbort(true);
    }
    void AddDepth(int32_t delta) override { depth += delta; }
    void SetReturnCode(mivResult code) override { codes.push_back(code); }
    void NotifyAction(const mivObject& object, int32_t action) override {
        entries.push_back({"notify", action, object.GetType(), {}});
    }
    // Returns the previous paused flag and also ends silent mode, mirroring what the interface is
    // given to record.
    bool SetPaused(bool p) override {
        const bool was = paused;
        paused = p;
        silent = false;
        return was;
    }
    void SetSilent(bool s) override { silent = s; }
    void SetSkipDepth(int32_t d) override { skip = d; }
    // Matches both the kind ("action" from OnAction, "notify" from NotifyAction) and the action
    // code.
    int Count(const std::string& what, int32_t action) const {
        int n = 0;
        for (const Entry& e : entries) n += (e.what == what && e.action == action);
        return n;
    }
    std::vector<Entry> entries;
    std::vector<mivResult> codes;
    int32_t depth = 0;
    int32_t skip = 0;
    bool paused = false;
    bool silent = false;
    bool abortAfterExec = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The actions
// ---------------------------------------------------------------------------

TEST(MivExecute, NilDoesNothingButTheExecReport) {
    // A NIL object yields exactly one hook entry, the EXEC report, and leaves the object stack
    // empty.
    mivInterpreter in;
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    mivObject nil;
    EXPECT_EQ(nil.Execute(in), mivRC::SUCCESS);
    ASSERT_EQ(hooks.entries.size(), 1u);
    EXPECT_EQ(hooks.entries[0].action, mivDebugAction::EXEC);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

TEST(MivExecute, DataPushesACopyAndKeepsItself) {
    // Running a data object twice pushes two copies. The object keeps both its value and its
    // POBSTK action.
    mivInterpreter in;
    mivObject seven = Int(7);
    EXPECT_EQ(seven.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(seven.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(seven.GetInt(), 7);
    EXPECT_EQ(seven.QueryAction(), mivAction::POBSTK);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{7, 7}));
}

TEST(MivExecute, PushedLabelBecomesExecutable) {
    // Running a CMDI_LABEL pushes a CMDI whose action is EXINTR, so the pushed copy will run the
    // intrinsic. The label itself stays data.
    mivInterpreter in;
    mivObject label = Make(mivCreate::CMDI_LABEL, mivValue(mivIntrinsic::START_SEQ));
    ASSERT_EQ(label.Execute(in), mivRC::SUCCESS);
    const mivObject* top = in.GetObjectStack().Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetType(), mivType::CMDI);
    EXPECT_EQ(top->QueryAction(), mivAction::EXINTR);
    EXPECT_EQ(label.QueryAction(), mivAction::POBSTK);
}

TEST(MivExecute, OperatorGoesToTheOperatorStackAndDictToTheDictStack) {
    // An operator with action POPSTK puts an executable (EXINTR) copy on the operator stack.
    mivInterpreter in;
    mivObject add = Opri(mivOp::ADD);
    ASSERT_EQ(add.Execute(in), mivRC::SUCCESS);
    ASSERT_EQ(in.GetOperatorStack().GetCount(), 1);
    EXPECT_EQ(in.GetOperatorStack().Top()->QueryAction(), mivAction::EXINTR);
    EXPECT_EQ(add.QueryAction(), mivAction::POPSTK);

    mivObject dict = Make(mivCreate::DICT, mivValue(0u));
    ASSERT_EQ(dict.Execute(in), mivRC::SUCCESS);
    ASSERT_EQ(in.GetDictStack().GetCount(), 1);
    EXPECT_EQ(in.GetDictStack().Top()->GetDictionary(), dict.GetDictionary());
    // The dict stack entry shares the object's dictionary rather than copying it. The reference
    // count of 2 is the object plus the stack entry.
    EXPECT_EQ(dict.GetDictionary()->GetRefCount(), 2u);
}

TEST(MivExecute, DestroyClearsTheObjectItself) {
    // The DESTRY action makes the object NIL and pushes nothing.
    mivInterpreter in;
    mivObject s = WithAction(Str(u"gone"), mivAction::DESTRY);
    EXPECT_EQ(s.Execute(in), mivRC::SUCCESS);
    EXPECT_TRUE(s.IsNil());
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

TEST(MivExecute, UnknownActionsDoNothing) {
    // The test treats the action values 9 and 200 as unknown. Both return SUCCESS and leave the
    // object and the stack unchanged.
    mivInterpreter in;
    for (uint8_t action : {uint8_t{9}, uint8_t{200}}) {
        mivObject o = WithAction(Int(1), action);
        EXPECT_EQ(o.Execute(in), mivRC::SUCCESS);
        EXPECT_EQ(o.GetInt(), 1);
    }
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

TEST(MivExecute, CustomActionAsksTheHandler) {
    // The base interpreter answers the EXCUST action with BAD_OBJ_TYPE.
    mivInterpreter in;
    mivObject o = WithAction(Int(1), mivAction::EXCUST);
    EXPECT_EQ(o.Execute(in), mivRC::BAD_OBJ_TYPE);
}

TEST(MivExecute, ExeRunsTheCommandCode) {
    TestInterpreter in;
    uint32_t seen = 0;
    // Captures the code the handler receives; it must be exactly 4711.
    in.custom = [&](uint32_t code) {
        seen = code;
        return mivRC::SUCCESS;
    };
    mivObject exe = WithAction(Exe(4711), mivAction::EXINTR);
    EXPECT_EQ(exe.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(seen, 4711u);
    // As data (its creation action) it only pushes itself.
    mivObject data = Exe(12);
    EXPECT_EQ(data.Execute(in), mivRC::SUCCESS);
    // customCalls stays at 1, so the EXE built with its creation action never reached
    // ExecuteCustom. It pushed an executable copy instead.
    EXPECT_EQ(in.customCalls, 1);
    ASSERT_EQ(in.GetObjectStack().GetCount(), 1);
    EXPECT_EQ(in.GetObjectStack().Top()->QueryAction(), mivAction::EXINTR);
}

TEST(MivExecute, BaseInterpreterHasNoCommands) {
    // A plain mivInterpreter has no command codes, so even a running EXE yields UNDEFINED_CUST.
    mivInterpreter in;
    mivObject exe = WithAction(Exe(5), mivAction::EXINTR);
    EXPECT_EQ(exe.Execute(in), mivRC::UNDEFINED_CUST);
}

TEST(MivExecute, IntrinsicOutsideTheRangeSucceeds) {
    mivInterpreter in;
    // The test treats these codes as outside the intrinsic range. Each must succeed with no effect
    // on the object stack.
    for (uint32_t code : {0u, 99u, 148u, 0xFFFFFFFFu}) {
        mivObject c = Cmdi(code);
        EXPECT_EQ(c.Execute(in), mivRC::SUCCESS) << code;
    }
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

TEST(MivExecute, CommandRunsACopyOfItsEntry) {
    // The PROC entry runs and pushes 7. AddDepth calls must balance back to 0, and the CMD keeps
    // its EXDICT action so it can run again.
    mivInterpreter in;
    Define(in, u"seven", Proc(Int(7)));
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    mivObject cmd = Cmd(u"seven");
    EXPECT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{7}));
    EXPECT_EQ(hooks.depth, 0);  // raised and lowered again
    EXPECT_EQ(cmd.QueryAction(), mivAction::EXDICT);
}

TEST(MivExecute, StringRunAsNameRevertsToData) {
    mivInterpreter in;
    Define(in, u"x", Int(5));
    // A STR with action EXDICT is looked up by its text. After the lookup its action becomes
    // POBSTK, so the second run pushes the string itself.
    mivObject s = WithAction(Str(u"x"), mivAction::EXDICT);
    EXPECT_EQ(s.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(s.QueryAction(), mivAction::POBSTK);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{5}));
    EXPECT_EQ(s.Execute(in), mivRC::SUCCESS);  // now pushes itself
    EXPECT_EQ(in.GetObjectStack().Top()->GetType(), mivType::STR);
}

TEST(MivExecute, NewestDefinitionWinsAndIsFoundAfterRedefinition) {
    mivInterpreter in;
    Define(in, u"v", Int(1));
    mivObject cmd = Cmd(u"v");
    ASSERT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    Define(in, u"v", Int(2));  // the cached name hash must not hide this
    ASSERT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    mivObject other = Cmd(u"v");  // the same name in another text
    ASSERT_EQ(other.Execute(in), mivRC::SUCCESS);
    // The first run finds 1. The same object finds 2 after the redefinition, and a fresh object
    // with the same text also finds 2.
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{1, 2, 2}));
}

TEST(MivExecute, NameCacheSurvivesReusedTextMemory) {
    mivInterpreter in;
    Define(in, u"alpha", Int(1));
    Define(in, u"omega", Int(2));
    // Names made and freed in turn: a new text may land where an old one
    // was; each must still find its own entry.
    for (int i = 0; i < 200; ++i) {
        // Odd i uses "alpha", which must yield 1; even i uses "omega", which must yield 2. Popping
        // each result keeps the stack at most one deep across all 200 rounds.
        mivObject cmd = Cmd(i % 2 ? u"alpha" : u"omega");
        ASSERT_EQ(cmd.Execute(in), mivRC::SUCCESS);
        mivObject top;
        ASSERT_EQ(in.GetObjectStack().Pop(top), mivRC::SUCCESS);
        EXPECT_EQ(top.GetInt(), i % 2 ? 1 : 2);
    }
}

TEST(MivExecute, UnknownNameIsFatalInTheBaseInterpreter) {
    mivInterpreter in;
    mivObject cmd = Cmd(u"nowhere");
    try {
        // The base interpreter throws a qelFatalError pointer carrying the name as its message.
        // The catch block must call Delete on it.
        static_cast<void>(cmd.Execute(in));
        FAIL() << "no fatal error";
    } catch (qelFatalError* error) {
        EXPECT_EQ(error->code, 18);
        EXPECT_EQ(error->messageText.ToStd(), u"nowhere");
        error->Delete();
    }
}

TEST(MivExecute, UnknownNameInTheAppInterpreter) {
    mivAppInterpreter in;
    mivObject cmd = Cmd(u"nowhere");
    // The app interpreter returns NO_DICT_ITEM for an undefined name. The two upper-case marker
    // names succeed without any definition, but the lower-case spelling does not, so the match is
    // case-sensitive.
    EXPECT_EQ(cmd.Execute(in), mivRC::NO_DICT_ITEM);
    mivObject marker = Cmd(u"@@MIV-V1@@");
    EXPECT_EQ(marker.Execute(in), mivRC::SUCCESS);
    mivObject xmarker = Cmd(u"@@XMIV-V1@@");
    EXPECT_EQ(xmarker.Execute(in), mivRC::SUCCESS);
    mivObject lower = Cmd(u"@@miv-v1@@");
    EXPECT_EQ(lower.Execute(in), mivRC::NO_DICT_ITEM);
}

TEST(MivExecute, FoundNameFailingInsideIsNotTakenForUnknown) {
    // A defined marker name whose body fails keeps its error: only a name
    // that no dictionary has goes to UnknownCommand.
    mivAppInterpreter in;
    Define(in, u"@@MIV-V1@@", Proc(Cmd(u"missing")));
    mivObject marker = Cmd(u"@@MIV-V1@@");
    // The marker's body runs Cmd("missing"), and its NO_DICT_ITEM passes out unchanged. The
    // marker's success-on-unknown rule does not hide it.
    EXPECT_EQ(marker.Execute(in), mivRC::NO_DICT_ITEM);
}

TEST(MivExecute, LinkedCommandRunsThroughTheLinkTable) {
    mivInterpreter in;
    Define(in, u"nine", Int(9));
    mivObject cmd = Cmd(u"nine");
    // Link rewrites the CMD in place as a CMDL that resolves through the link table. Running it
    // afterwards still finds the value 9.
    ASSERT_EQ(cmd.Link(in), mivRC::SUCCESS);
    ASSERT_EQ(cmd.GetType(), mivType::CMDL);
    EXPECT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{9}));
    // A link that does not resolve: NO_DICT_ITEM, no fatal error.
    mivObject bad = Make(mivCreate::CMDL, mivValue(0x05000001u));
    // A CMDL made from a raw value that resolves to nothing returns NO_DICT_ITEM. This differs
    // from the fatal error the base interpreter raises for an unknown CMD.
    EXPECT_EQ(bad.Execute(in), mivRC::NO_DICT_ITEM);
}

// ---------------------------------------------------------------------------
// Procedure bodies
// ---------------------------------------------------------------------------

TEST(MivExecute, ProcedureRunsItsElementsInOrder) {
    // The elements push 1, 2 and 3 in order. Afterwards the sequence's reference count is back to
    // 1, so the run held no lasting extra reference.
    mivInterpreter in;
    mivObject p = Proc(Int(1), Int(2), Int(3));
    EXPECT_EQ(p.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(p.GetSequence()->GetRefCount(), 1u);
}

TEST(MivExecute, ElementsRunInPlace) {
    // A STR run as a name inside a body reverts in the body itself.
    mivInterpreter in;
    Define(in, u"x", Int(5));
    mivObject p = Proc(WithAction(Str(u"x"), mivAction::EXDICT));
    ASSERT_EQ(p.Execute(in), mivRC::SUCCESS);
    // Checking At(0) of the body itself shows that the element ran in place and not on a copy.
    EXPECT_EQ(p.GetSequence()->At(0)->QueryAction(), mivAction::POBSTK);
}

// Describes one GO_END flag value, together with the return code and final stack it should
// produce.
struct GoEndCase {
    const char* name;
    std::function<mivObject()> flag;  // pushed before the body runs; NIL: none
    mivResult expected;
    std::vector<int32_t> stack;
};

class MivGoEnd : public ::testing::TestWithParam<GoEndCase> {};

// The body pushes 10, SWAP brings the flag to the top, and GO_END pops the flag. A nonzero INT
// ends the body, while zero lets it go on to push 20.
TEST_P(MivGoEnd, EndsTheBodyByItsFlag) {
    const GoEndCase& c = GetParam();
    mivInterpreter in;
    mivObject flag = c.flag();
    if (!flag.IsNil()) Push(in.GetObjectStack(), std::move(flag));
    mivObject p = Proc(Int(10), Cmdi(mivIntrinsic::SWAP), Cmdi(mivIntrinsic::GO_END), Int(20));
    EXPECT_EQ(p.Execute(in), c.expected);
    EXPECT_EQ(Ints(in.GetObjectStack()), c.stack);
}

// The cases expect 1 and -1 to give {10} and 0 to give {10, 20}. A STR flag gives BAD_OBJ_TYPE
// with {10}, so GO_END removes the flag even when it is not an INT.
INSTANTIATE_TEST_SUITE_P(
    Flags, MivGoEnd,
    ::testing::Values(GoEndCase{"One", [] { return Int(1); }, mivRC::SUCCESS, {10}},
                      GoEndCase{"MinusOne", [] { return Int(-1); }, mivRC::SUCCESS, {10}},
                      GoEndCase{"Zero", [] { return Int(0); }, mivRC::SUCCESS, {10, 20}},
                      GoEndCase{"NotInt", [] { return Str(u"s"); }, mivRC::BAD_OBJ_TYPE, {10}}),
    [](const auto& info) { return info.param.name; });

TEST(MivExecute, GoEndOnEmptyStackEndsWithEmptyStack) {
    // With nothing to pop, GO_END fails with EMPTY_STACK, and the body returns that code.
    mivInterpreter in;
    mivObject p = Proc(Cmdi(mivIntrinsic::GO_END), Int(1));
    EXPECT_EQ(p.Execute(in), mivRC::EMPTY_STACK);
}

TEST(MivExecute, GoEndStopsAtTheNearestBody) {
    // The inner GO_END pops the 1 and ends only the inner body, so 99 is never pushed. The outer
    // body still pushes 2, leaving {2}.
    mivInterpreter in;
    mivObject inner = Proc(Int(1), Cmdi(mivIntrinsic::GO_END), Int(99));
    mivObject outer = Proc(std::move(inner), Int(2));
    EXPECT_EQ(outer.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{2}));
}

TEST(MivExecute, ControlCodesEndTheBodyWithoutReport) {
    // BREAK ends the body with the BREAK code after 1 was pushed. Unlike a real error, it leaves
    // no failed-object copies and no error report.
    mivInterpreter in;
    mivObject p = Proc(Int(1), Cmdi(mivIntrinsic::BREAK), Int(2));
    EXPECT_EQ(p.Execute(in), mivRC::BREAK);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{1}));
    EXPECT_EQ(in.GetFailedObjects().GetCount(), 0);
    EXPECT_FALSE(in.IsErrorReported());
}

// The extra reference held by `running` keeps the sequence alive after p.Clear(). The run must
// stop once the elements are gone, without pushing 7 or 8.
TEST(MivExecute, BodyThatEmptiesItsOwnSequenceStopsSafely) {
    TestInterpreter in;
    mivObject p = Proc(WithAction(Exe(1), mivAction::EXINTR), Int(7), Int(8));
    in.custom = [&](uint32_t) {
        // Removes every element, the running one included, and drops the
        // last reference outside the run.
        mivSequence* s = p.GetSequence();
        s->SetCursor(0);
        s->RemoveAtCursor(s->GetCount());
        p.Clear();
        return mivRC::SUCCESS;
    };
    mivObject running;
    running = p;
    EXPECT_EQ(running.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

// The failing element deletes itself and the rest of the body. The error is still reported, and
// only the body's copy reaches the failed-objects stack.
TEST(MivExecute, FailingElementRemovedByItsOwnRunIsStillReported) {
    TestInterpreter in;
    mivObject p = Proc(WithAction(Exe(1), mivAction::EXINTR), Int(7));
    in.custom = [&](uint32_t) {
        mivSequence* s = p.GetSequence();
        s->SetCursor(0);
        s->RemoveAtCursor(s->GetCount());
        return mivRC::GENERAL_ERR;
    };
    EXPECT_EQ(p.Execute(in), mivRC::GENERAL_ERR);
    EXPECT_TRUE(in.IsErrorReported());
    EXPECT_EQ(in.GetFailedObjects().GetCount(), 1);  // the body (the element is gone)
}

// Replacing EntryAt(0) of the top dictionary assumes p is that dictionary's first entry. Once
// replaced, the running body is held only by the run itself and must still go on to push 3.
TEST(MivExecute, BodyThatDropsTheLastReferenceToItselfFinishes) {
    TestInterpreter in;
    Define(in, u"p", Proc(WithAction(Exe(1), mivAction::EXINTR), Int(3)));
    in.custom = [&](uint32_t) {
        // Redefine p: the dictionary's reference to the running body goes.
        in.GetDictStack().Top()->GetDictionary()->EntryAt(0)->object = Int(0);
        return mivRC::SUCCESS;
    };
    mivObject cmd = Cmd(u"p");
    EXPECT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{3}));
}

TEST(MivExecute, BodyThatGathersItsOwnBlocksKeepsRunning) {
    TestInterpreter in;
    // Forty appended elements force new blocks, and Compact moves the running element. The run
    // must still reach the original second element.
    mivObject p = Proc(WithAction(Exe(1), mivAction::EXINTR), Int(4));
    mivSequence* body = p.GetSequence();
    in.custom = [&](uint32_t) {
        // Grow into new blocks and gather them: the running element moves.
        for (int i = 0; i < 40; ++i) {
            mivObject n = Int(100 + i);
            body->MoveIn(n);
        }
        body->Compact();
        return mivRC::SUCCESS;
    };
    EXPECT_EQ(p.Execute(in), mivRC::SUCCESS);
    // The count is taken once: only the two original elements ran.
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{4}));
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

struct OperatorCase {
    // Describes one operator evaluation: the operator code, the operands pushed above a MARK, and
    // the expected code and final stack.
    const char* name;
    uint32_t op;
    std::vector<int32_t> operands;  // after a MARK 0, the last on top
    mivResult expected;
    std::vector<int32_t> stack;  // MARK shows as 13000
};

class MivOperatorEval : public ::testing::TestWithParam<OperatorCase> {};

// Pushes a MARK and then the operands. The operator, made executable with EXINTR, evaluates the
// operands above the mark and replaces them, mark included, with the result.
TEST_P(MivOperatorEval, FoldsOverTheOperandsAboveTheMark) {
    const OperatorCase& c = GetParam();
    mivInterpreter in;
    Push(in.GetObjectStack(), Mark());
    for (int32_t v : c.operands) Push(in.GetObjectStack(), Int(v));
    mivObject op = WithAction(Opri(c.op), mivAction::EXINTR);
    EXPECT_EQ(op.Execute(in), c.expected);
    EXPECT_EQ(Ints(in.GetObjectStack()), c.stack);
}

// Per the cases, the top operand is the left one, so SUB over {3, 5} gives 5 - 3 = 2. LESS over
// {3, 2, 1} checks 1 < 2 < 3 and yields true as -1, and AND over 12 and 10 gives 8. A single
// operand fails with FEW_STACK_ARGS and leaves the mark and the 5 in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, MivOperatorEval,
    ::testing::Values(
        OperatorCase{"AddThree", mivOp::ADD, {1, 2, 3}, mivRC::SUCCESS, {6}},
        OperatorCase{"AddOneOperand", mivOp::ADD, {5}, mivRC::FEW_STACK_ARGS, {13000, 5}},
        OperatorCase{"SubTopIsLeft", mivOp::SUB, {3, 5}, mivRC::SUCCESS, {2}},
        OperatorCase{"LessFalse", mivOp::LESS, {1, 2, 3}, mivRC::SUCCESS, {0}},
        OperatorCase{"LessTrue", mivOp::LESS, {3, 2, 1}, mivRC::SUCCESS, {-1}},
        OperatorCase{"EqualChain", mivOp::EQUAL, {2, 2, 2}, mivRC::SUCCESS, {-1}},
        OperatorCase{"NotEqual", mivOp::N_EQUAL, {1, 2}, mivRC::SUCCESS, {-1}},
        OperatorCase{"AndBits", mivOp::AND, {12, 10}, mivRC::SUCCESS, {8}}),
    [](const auto& info) { return info.param.name; });

TEST(MivExecute, OperatorWithoutMarkIsFewStackArgs) {
    // Without a MARK the operator fails with FEW_STACK_ARGS and leaves 1 and 2 untouched.
    mivInterpreter in;
    Push(in.GetObjectStack(), Int(1));
    Push(in.GetObjectStack(), Int(2));
    mivObject op = WithAction(Opri(mivOp::ADD), mivAction::EXINTR);
    EXPECT_EQ(op.Execute(in), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{1, 2}));
}

TEST(MivExecute, StartOpOperatorEndOpEvaluates) {
    // (5 - 3) as a compiler emits it: START_OP, the operator (to the
    // operator stack), the operands right to left, END_OP.
    mivInterpreter in;
    // 3 is pushed before 5, so 5 is on top and is the left operand: 5 - 3 = 2. END_OP also empties
    // the operator stack.
    mivObject p = Proc(Cmdi(mivIntrinsic::START_OP), Opri(mivOp::SUB), Int(3), Int(5),
                       Cmdi(mivIntrinsic::END_OP));
    EXPECT_EQ(p.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{2}));
    EXPECT_EQ(in.GetOperatorStack().GetCount(), 0);
}

TEST(MivExecute, EndOpWithoutOperatorIsEmptyStack) {
    // END_OP with an empty operator stack fails with EMPTY_STACK.
    mivInterpreter in;
    mivObject end = Cmdi(mivIntrinsic::END_OP);
    EXPECT_EQ(end.Execute(in), mivRC::EMPTY_STACK);
}

// ---------------------------------------------------------------------------
// Error travel
// ---------------------------------------------------------------------------

TEST(MivExecute, ErrorLeavesOneCopyPerLevelInnermostFirst) {
    // The failure passes through three levels: the END_OP element, the inner body and the outer
    // body. Each level adds one copy to the failed-objects stack.
    mivInterpreter in;
    mivObject inner = Proc(Int(1), Cmdi(mivIntrinsic::END_OP));  // no operator: fails
    mivObject outer = Proc(Int(0), std::move(inner), Int(2));
    EXPECT_EQ(outer.Execute(in), mivRC::EMPTY_STACK);
    EXPECT_TRUE(in.IsErrorReported());
    mivObjectStack& failed = in.GetFailedObjects();
    ASSERT_EQ(failed.GetCount(), 3);
    EXPECT_EQ(failed.At(2)->GetType(), mivType::CMDI);  // the element first
    EXPECT_EQ(failed.At(1)->GetType(), mivType::PROC);
    EXPECT_EQ(failed.At(1)->GetSequence()->GetCount(), 2);
    EXPECT_EQ(failed.At(0)->GetType(), mivType::PROC);  // the outer on top
    EXPECT_EQ(failed.At(0)->GetSequence()->GetCount(), 3);
    // Deep copies: not the running sequences themselves.
    EXPECT_NE(failed.At(0)->GetSequence(), outer.GetSequence());
    // The failing step left the stack as it was: 0 and 1 pushed, 2 never.
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{0, 1}));
}

TEST(MivExecute, ErrorThroughANamedEntryIsKeptAtEachLevel) {
    mivAppInterpreter in;
    Define(in, u"f", Proc(Cmd(u"undefined")));
    mivObject p = Proc(Cmd(u"f"));
    // At(0), on top, is the outer PROC. At(2) is f's body copy.
    EXPECT_EQ(p.Execute(in), mivRC::NO_DICT_ITEM);
    // undefined (CMD), f's body (PROC), f (CMD), the outer PROC.
    ASSERT_EQ(in.GetFailedObjects().GetCount(), 4);
    EXPECT_EQ(in.GetFailedObjects().At(3)->GetString().ToStd(), u"undefined");
    EXPECT_EQ(in.GetFailedObjects().At(1)->GetString().ToStd(), u"f");
}

TEST(MivExecute, ExitAppIsReportedLikeAnError) {
    // EXIT_APP from the handler travels like an error: the EXE element and its body each leave a
    // copy, giving 2.
    TestInterpreter in;
    in.custom = [](uint32_t) { return mivRC::EXIT_APP; };
    mivObject p = Proc(WithAction(Exe(1), mivAction::EXINTR));
    EXPECT_EQ(p.Execute(in), mivRC::EXIT_APP);
    EXPECT_EQ(in.GetFailedObjects().GetCount(), 2);
}

TEST(MivExecute, FailedObjectsStackIsBounded) {
    mivInterpreter in;
    mivObject swap = Cmdi(mivIntrinsic::SWAP);
    // Each SWAP on an empty stack fails and records itself. Fifty failures past kMaxFailedObjects
    // must leave the count at the cap.
    for (int i = 0; i < mivInterpreter::kMaxFailedObjects + 50; ++i)
        ASSERT_EQ(swap.Execute(in), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(in.GetFailedObjects().GetCount(), mivInterpreter::kMaxFailedObjects);
    // The newest failure is still on top.
    mivObject pop = Cmdi(mivIntrinsic::POP);
    EXPECT_EQ(pop.Execute(in), mivRC::EMPTY_STACK);
    // The POP that fails after the cap is reached still appears on top. Reaching the bound does
    // not turn new failures away.
    EXPECT_EQ(in.GetFailedObjects().Top()->GetUInt(), mivIntrinsic::POP);
}

TEST(MivExecute, DebugReportOncePerLevelWithPosition) {
    // Two ERROR_REPORT notices and two BREAK actions are expected: one for the positioned element
    // and one for the positioned outer body. The middle body has no position and adds none. The
    // hooks end paused with skip depth -1, and the source index is restored to -1.
    mivInterpreter in;
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    // Inner element and the outer body have positions; the middle has none.
    mivObject inner = Proc(At(Cmdi(mivIntrinsic::SWAP), 0));
    mivObject outer = At(Proc(std::move(inner)), 0);
    EXPECT_EQ(outer.Execute(in), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(hooks.Count("notify", mivDebugAction::ERROR_REPORT), 2);
    EXPECT_EQ(hooks.Count("action", mivDebugAction::BREAK), 2);
    ASSERT_EQ(hooks.codes.size(), 2u);
    EXPECT_EQ(hooks.codes[0], mivRC::FEW_STACK_ARGS);
    EXPECT_TRUE(hooks.paused);
    EXPECT_EQ(hooks.skip, -1);
    bool sawMessage = false;
    for (const auto& e : hooks.entries)
        if (e.action == mivDebugAction::BREAK) sawMessage = e.text == u"*** ERROR ***";
    EXPECT_TRUE(sawMessage);
    EXPECT_EQ(in.GetSourceIndex(), -1);  // restored
    EXPECT_EQ(in.GetFailedObjects().GetCount(), 3);
}

TEST(MivExecute, FirstErrorWithoutPositionIsReportedOnce) {
    // No object has a position, yet the first error is still reported exactly once.
    mivInterpreter in;
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    mivObject p = Proc(Proc(Cmdi(mivIntrinsic::SWAP)));
    EXPECT_EQ(p.Execute(in), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(hooks.Count("notify", mivDebugAction::ERROR_REPORT), 1);
}

TEST(MivExecute, AbortStopsBeforeTheAction) {
    // With abort set before the run, the body returns ABORT before SWAP acts. Nothing is recorded
    // as failed and nothing is pushed.
    mivInterpreter in;
    RecordingHooks hooks;
    hooks.SetAbort(true);
    mivScopedDebugSlot slot(&hooks);
    mivObject p = Proc(Cmdi(mivIntrinsic::SWAP));
    EXPECT_EQ(p.Execute(in), mivRC::ABORT);
    EXPECT_EQ(in.GetFailedObjects().GetCount(), 0);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

TEST(MivExecute, AbortDuringThePauseOfTheExecReport) {
    // The abort raised inside the EXEC report of a data object stops its push, so the object
    // returns ABORT with the stack still empty.
    mivInterpreter in;
    RecordingHooks hooks;
    hooks.abortAfterExec = true;
    mivScopedDebugSlot slot(&hooks);
    mivObject one = Int(1);
    EXPECT_EQ(one.Execute(in), mivRC::ABORT);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Recursion bound
// ---------------------------------------------------------------------------

TEST(MivExecute, RunawayRecursionEndsWithAnError) {
    // r pushes 1 and calls itself with no end. The run must stop with kTooDeep, with depth back at
    // 0 and the failed-objects stack within its cap.
    mivAppInterpreter in;
    Define(in, u"r", Proc(Int(1), Cmd(u"r")));
    mivObject cmd = Cmd(u"r");
    EXPECT_EQ(cmd.Execute(in), mivInterpreter::kTooDeep);
    EXPECT_EQ(in.GetDepth(), 0);
    EXPECT_LE(in.GetFailedObjects().GetCount(), mivInterpreter::kMaxFailedObjects);
    // The interpreter is usable afterwards.
    in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
    mivObject two = Int(2);
    EXPECT_EQ(two.Execute(in), mivRC::SUCCESS);
}

TEST(MivExecute, NameThatNamesItselfEndsWithAnError) {
    // A name defined as a CMD of itself has no body to pass through, yet the depth bound still
    // stops it.
    mivAppInterpreter in;
    Define(in, u"loop", Cmd(u"loop"));
    mivObject cmd = Cmd(u"loop");
    EXPECT_EQ(cmd.Execute(in), mivInterpreter::kTooDeep);
}

// Each level keeps n and pushes n - 1 before calling down, as the final stack 10, 9, ..., 0 shows.
// The first START_OP ... END_OP pair compares n with 0 to give GO_END its flag. The second
// computes n - 1, where the top operand is the left one, as in SubTopIsLeft.
mivObject CountDown() {
    // n -> n n-1 ... 0: ends when n is 0, else pushes n-1 and recurses.
    return Proc(Cmdi(mivIntrinsic::START_OP), Opri(mivOp::EQUAL), Int(0), Int(3),
                Cmdi(mivIntrinsic::COPY_ANY), Cmdi(mivIntrinsic::END_OP),
                Cmdi(mivIntrinsic::GO_END), Cmdi(mivIntrinsic::START_OP), Opri(mivOp::SUB),
                Int(1), Int(3), Cmdi(mivIntrinsic::COPY_ANY), Cmdi(mivIntrinsic::END_OP),
                Cmd(u"down"));
}

TEST(MivExecute, RecursionWithinTheBoundWorks) {
    // Starting from 10 takes eleven levels, well under the bound of 100. Depth returns to 0 after
    // the run.
    mivAppInterpreter in;
    in.SetMaxDepth(100);
    Define(in, u"down", CountDown());
    Push(in.GetObjectStack(), Int(10));
    mivObject cmd = Cmd(u"down");
    EXPECT_EQ(cmd.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Ints(in.GetObjectStack()), (std::vector<int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(in.GetDepth(), 0);
}

TEST(MivExecute, RecursionPastALowBoundFails) {
    mivAppInterpreter in;
    // Forty calls against a bound of 16 must fail with kTooDeep. Depth is still reset to 0
    // afterwards.
    in.SetMaxDepth(16);
    Define(in, u"down", CountDown());
    // Forty calls deep: each call is at least one level.
    Push(in.GetObjectStack(), Int(40));
    mivObject cmd = Cmd(u"down");
    EXPECT_EQ(cmd.Execute(in), mivInterpreter::kTooDeep);
    EXPECT_EQ(in.GetDepth(), 0);
}

TEST(MivExecute, RunawayRecursionThroughLoopsAndConditionsEndsWithAnError) {
    // The deepest native nesting per script level: through DO_LOOPS,
    // IF_THEN and EXEC.
    struct Case {
        const char* name;
        std::function<mivObject()> body;
    };
    // DoLoops pushes the count 1 and a body kept as data, IfThen pairs a condition body with an
    // action body, and Exec pushes a CMD_LABEL for EXEC to run. Each path ends with r calling
    // itself through that intrinsic.
    const Case cases[] = {
        {"DoLoops",
         [] {
             return Proc(Int(1), WithAction(Proc(Cmd(u"r")), mivAction::POBSTK),
                         Cmdi(mivIntrinsic::DO_LOOPS));
         }},
        {"IfThen",
         [] {
             return Proc(Seq(Proc(Int(1)), Proc(Cmd(u"r"))), Cmdi(mivIntrinsic::IF_THEN));
         }},
        {"Exec", [] { return Proc(Make(mivCreate::CMD_LABEL, mivValue(u"r")), Cmdi(mivIntrinsic::EXEC)); }},
    };
    // Each case gets a fresh interpreter, so the dictionary and depth left by one case cannot
    // affect the next.
    for (const Case& c : cases) {
        mivAppInterpreter in;
        Define(in, u"r", c.body());
        mivObject cmd = Cmd(u"r");
        EXPECT_EQ(cmd.Execute(in), mivInterpreter::kTooDeep) << c.name;
        EXPECT_EQ(in.GetDepth(), 0) << c.name;
    }
}
