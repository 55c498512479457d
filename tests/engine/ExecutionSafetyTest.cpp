// Execution under stress: a fatal error thrown through running procedures
// and loops releases what the execution held and leaves the interpreter
// usable; strings holding zero units survive compile-and-run; and the fast
// paths (empty debug slot) and the general paths (a silent debugger
// installed) leave identical stacks, codes and failed objects.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/FatalError.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

mivObject StrOf(const std::u16string& s) {
    mivObject o;
    o.SetString(mivCreate::STR, plat::String(s.data(), static_cast<int>(s.size())));
    return o;
}
mivObject Opr(const char16_t* s) { return Make(mivCreate::OPR, mivValue(s)); }

// A procedure as data: pushed when executed (the push gives it back its
// run action), as a loop body or condition is given.
template <class... T>
mivObject Body(T&&... items) {
    return WithAction(Build(mivCreate::PROC, std::forward<T>(items)...), mivAction::POBSTK);
}

}  // namespace

// ---------------------------------------------------------------------------
// A fatal error thrown through a running execution
// ---------------------------------------------------------------------------

class MivFatalUnwind : public ::testing::TestWithParam<bool> {};

// Parameterised on the debug slot: false leaves it empty so the fast paths run, and true installs
// a silent debugger so the general paths run. Each run must unwind the same way.
TEST_P(MivFatalUnwind, ReleasesWhatTheExecutionHeldAndKeepsTheInterpreterUsable) {
    SilentDebugger silent;
    mivScopedDebugSlot slot(GetParam() ? &silent : nullptr);
    mivInterpreter in;  // the base: an unknown name is fatal (code 18)
    // inner builds the sequence [1 "two"] and then names "nowhere". That name is not defined, so
    // the base interpreter throws a fatal error with code 18 while the sequence is already on the
    // stack.
    Define(in, u"inner",
           Proc(Cmdi(mivIntrinsic::START_SEQ), Int(1), Str(u"two"), Cmdi(mivIntrinsic::END_SEQ),
                Cmd(u"nowhere")));
    // A loop body that builds sequences and procedures, then runs a named
    // procedure (one dictionary level deeper) that builds one more and
    // fails with an unknown name.
    mivObject body = Body(Cmdi(mivIntrinsic::START_PROC), Int(7), Seq(Int(8)),
                          Cmdi(mivIntrinsic::END_PROC), Cmd(u"inner"));
    // bodyKeep holds its own reference to the body, so bodySequence stays valid after body is
    // moved into program.
    mivObject bodyKeep;
    bodyKeep = body;
    mivSequence* bodySequence = body.GetSequence();
    // The count is taken after bodyKeep is assigned, so it includes our reference. Moving body
    // into program below must not change it.
    const uint32_t refsBefore = bodySequence->GetRefCount();
    // Three loops of body are requested, but the first iteration already throws inside inner. So
    // the body runs once, one dictionary level deeper for inner's call.
    mivObject program = Proc(Int(3), std::move(body), Cmdi(mivIntrinsic::DO_LOOPS));
    const int32_t depthBefore = in.GetDepth();

    int32_t code = 0;
    plat::String text;
    // qelGuardedEntry runs the first callable and hands any qelFatalError to the second. Its
    // result is false when the first did not complete.
    const bool completed = qelGuardedEntry([&] { static_cast<void>(program.Execute(in)); },
                                           [&](qelFatalError& error) {
                                               code = error.code;
                                               text = error.messageText;
                                           });
    EXPECT_FALSE(completed);
    EXPECT_EQ(code, 18);
    // The message text of an unknown-name error is the name itself.
    EXPECT_EQ(text.ToStd(), u"nowhere");

    // Nothing the execution held is still held: the body's sequence has
    // only the references it had before (the program's and ours).
    EXPECT_EQ(bodySequence->GetRefCount(), refsBefore);
    // Depth must come back to its starting value even though the throw left from inside a named
    // call within a loop.
    EXPECT_EQ(in.GetDepth(), depthBefore);
    // The sequences built before the throw are on the stack, owned by it.
    ASSERT_EQ(in.GetObjectStack().GetCount(), 2);
    // At(0) is the top: the SEQ that inner built last. At(1) is the PROC built by the body's
    // START_PROC..END_PROC before it called inner.
    EXPECT_EQ(in.GetObjectStack().At(0)->GetType(), mivType::SEQ);
    EXPECT_EQ(in.GetObjectStack().At(1)->GetType(), mivType::PROC);

    // The interpreter goes on working.
    in.GetObjectStack().Truncate(2);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
    // Two loops each push a sequence [5], then START_OP ADD 2 3 END_OP pushes 5. That gives three
    // objects, with the INT 5 on top.
    mivObject next = Proc(Int(2), Body(Cmdi(mivIntrinsic::START_SEQ), Int(5),
                                       Cmdi(mivIntrinsic::END_SEQ)),
                          Cmdi(mivIntrinsic::DO_LOOPS), Cmdi(mivIntrinsic::START_OP),
                          Opri(mivOp::ADD), Int(2), Int(3), Cmdi(mivIntrinsic::END_OP));
    EXPECT_EQ(next.Execute(in), mivRC::SUCCESS);
    ASSERT_EQ(in.GetObjectStack().GetCount(), 3);
    EXPECT_EQ(in.GetObjectStack().At(0)->GetInt(), 5);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 3);
    // END_OP must have consumed the operator it collected, leaving the operator stack empty.
    EXPECT_EQ(in.GetOperatorStack().GetCount(), 0);
    EXPECT_EQ(in.GetDepth(), depthBefore);
}

// Same parameterisation as above: every loop and conditional intrinsic is run with a body that
// throws midway. Each must release its references and return to depth 0.
TEST_P(MivFatalUnwind, EveryLoopIntrinsicUnwindsCleanly) {
    SilentDebugger silent;
    mivScopedDebugSlot slot(GetParam() ? &silent : nullptr);
    // Each loop's body builds a procedure and then throws.
    const auto failing = [] {
        return Body(Cmdi(mivIntrinsic::START_PROC), Int(1), Cmdi(mivIntrinsic::END_PROC),
                    Cmd(u"nowhere"));
    };
    // The programs are built lazily, one per iteration, so each runs in its own new interpreter
    // with its own objects.
    std::vector<std::function<mivObject()>> programs = {
        [&] { return Proc(Int(5), Int(1), Int(1), failing(), Cmdi(mivIntrinsic::DO_FOR)); },
        [&] { return Proc(failing(), Cmdi(mivIntrinsic::DO_REPEAT)); },
        [&] { return Proc(Seq(Int(1), Int(2)), failing(), Cmdi(mivIntrinsic::DO_WITH)); },
        [&] { return Proc(Body(Int(1)), failing(), Cmdi(mivIntrinsic::DO_WHILE)); },
        [&] { return Proc(Body(Int(0)), failing(), Cmdi(mivIntrinsic::DO_UNTIL)); },
        [&] { return Proc(Seq(Proc(Int(1)), WithAction(failing(), mivAction::EXMEBS)), Cmdi(mivIntrinsic::IF_THEN)); },
        [&] { return Proc(failing(), Cmdi(mivIntrinsic::EXEC)); },
        [&] { return Proc(Cmdi(mivIntrinsic::START_SEQ), WithAction(failing(), mivAction::EXMEBS), Cmdi(mivIntrinsic::END_SEQ)); },
    };
    for (size_t i = 0; i < programs.size(); ++i) {
        // A fresh interpreter per program keeps stacks and depth left by an earlier unwind from
        // leaking into the next case.
        mivInterpreter in;
        mivObject program = programs[i]();
        // References on the program's sequence before the run. Any reference a loop took on its
        // operands must be gone after the unwind.
        const uint32_t refs = program.GetSequence()->GetRefCount();
        int32_t code = 0;
        EXPECT_FALSE(qelGuardedEntry([&] { static_cast<void>(program.Execute(in)); },
                                     [&](qelFatalError& error) { code = error.code; }))
            << i;
        EXPECT_EQ(code, 18) << i;
        EXPECT_EQ(program.GetSequence()->GetRefCount(), refs) << i;
        EXPECT_EQ(in.GetDepth(), 0) << i;
        // The interpreter that just unwound must still run a DO_LOOPS program to success and leave
        // 1 on top.
        mivObject after = Proc(Int(4), Int(1), Cmdi(mivIntrinsic::DO_LOOPS));
        EXPECT_EQ(after.Execute(in), mivRC::SUCCESS) << i;
        EXPECT_EQ(in.GetObjectStack().Top()->GetInt(), 1) << i;
    }
}

// FastAndGeneral runs each test once with the slot empty (false) and once with a silent debugger
// (true).
INSTANTIATE_TEST_SUITE_P(FastAndGeneral, MivFatalUnwind, ::testing::Values(false, true));

// ---------------------------------------------------------------------------
// Strings holding zero units through compile and run
// ---------------------------------------------------------------------------

TEST(MivRunText, ZeroUnitsInAStringSurviveCompileAndRun) {
    // The slot stays empty for this scope, so compile and run take the fast paths.
    mivScopedDebugSlot noDebugger(nullptr);
    mivAppInterpreter in;
    mivCompileContext context;
    context.SetInterpreter(&in);
    // The source text holds the escape backslash-zero inside quotes, which the compiler turns into
    // a zero unit. Compile returns 0 on success.
    ASSERT_EQ(context.Compile(u"\"a\\0b\" \"\\0\" \"x\";"), 0u);
    mivObjectStack& stack = in.GetObjectStack();
    // Three string tokens give three stack entries; the semicolon adds none.
    ASSERT_EQ(stack.GetCount(), 3);
    // Right to left: the last token is pushed first.
    EXPECT_EQ(stack.At(0)->GetString().GetLength(), 3);
    // An explicit-length view is needed: a plain char16_t literal would end at the zero unit and
    // compare only "a".
    EXPECT_EQ(stack.At(0)->GetString().View(), std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(stack.At(1)->GetString().GetLength(), 1);
    // The middle token is a string of exactly one unit, and that unit is zero.
    EXPECT_EQ(stack.At(1)->GetString()[0], u'\0');
    EXPECT_EQ(stack.At(2)->GetString().View(), u"x");
}

TEST(MivRunText, RunTextKeepsTheWholeTextAndThePosition) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivInterpreter in;
    // A position is set before RunText so the run happens with a non-default position in place.
    in.SetPosition(4, 3, 2);
    // Four units with a zero in the middle and one at the end. The length is passed explicitly
    // everywhere so neither zero truncates the text.
    const std::u16string text(u"p\0q\0", 4);
    EXPECT_EQ(in.RunText(mivCreate::STR, plat::String(text.data(), 4)), mivRC::SUCCESS);
    ASSERT_EQ(in.GetObjectStack().GetCount(), 1);
    const mivObject& top = *in.GetObjectStack().Top();
    EXPECT_EQ(top.GetType(), mivType::STR);
    // All four units survive, including the trailing zero.
    EXPECT_EQ(top.GetString().View(), std::u16string_view(text));
    // A non-text code runs as Run would.
    EXPECT_EQ(in.RunText(mivCreate::CMDI_LABEL, plat::String(u"")), mivRC::SUCCESS);
    // The CMDI_LABEL run with empty text still pushes one object, bringing the count to two.
    EXPECT_EQ(in.GetObjectStack().GetCount(), 2);
}

// ---------------------------------------------------------------------------
// Fast paths against general paths
// ---------------------------------------------------------------------------

namespace {

// Everything one run leaves behind, captured so a fast-path run and a general-path run can be
// compared field by field. The stacks are rendered as text by DescribeStack, and codes collects
// the results RunAsBodyOrElements reports.
struct Outcome {
    std::string stack;
    std::string operators;
    std::string failed;
    std::vector<mivResult> codes;
    uint32_t flags = 0;
    int32_t depth = 0;
};

// The hooks that programs call as EXE commands (codes kHook...): they
// change what runs while it runs.
constexpr uint32_t kHookAppend = 9001;     // appends INT 77 and a failing POP to the program
constexpr uint32_t kHookCut = 9002;        // removes the program's last two elements
constexpr uint32_t kHookReplace = 9003;    // the program's last element becomes INT 55
constexpr uint32_t kHookRedefine = 9004;   // "five" becomes the STR "V" in its entry
constexpr uint32_t kHookDebugger = 9005;   // a silent debugger is attached from here on
constexpr uint32_t kHookUndefine = 9006;   // the top dictionary loses its newest "five"

// The EXE object carries the hook code as its value. With the EXINTR action, running it reaches
// ExecuteCustom with that code.
mivObject Hook(uint32_t code) {
    return WithAction(Make(mivCreate::EXE, mivValue(code)), mivAction::EXINTR);
}

// The interpreter whose ExecuteCustom knows the kHook codes. Every hook edits the sequence in
// program, or the dictionary stack, while that sequence is running. The append, cut and replace
// hooks dereference program without a null check, so it must be set before any of them runs.
class HookInterpreter : public mivAppInterpreter {
public:
    mivResult ExecuteCustom(uint32_t code) override {
        switch (code) {
        case kHookAppend: {
            // Both appended objects go after the current last element. The POP at position 31
            // would fail if it ever ran, so its absence from failed objects shows appended
            // elements are not executed.
            mivObject seven = Int(77);
            program->MoveIn(seven);
            mivObject pop = At(Cmdi(mivIntrinsic::POP), 31);
            program->MoveIn(pop);
            return mivRC::SUCCESS;
        }
        case kHookCut:
            // A program of [1 hook 2 3] has count 4. The cursor goes to 2 and the two elements 2
            // and 3 are removed. With fewer than two elements nothing changes.
            if (program->GetCount() >= 2) {
                program->SetCursor(program->GetCount() - 2);
                program->RemoveAtCursor(2);
                // The cursor is put back to -1 after the removal, as the other sequence edits here
                // also do.
                program->SetCursor(-1);
            }
            return mivRC::SUCCESS;
        case kHookReplace:
            // The last element is overwritten in place through EditAt; the count stays the same.
            // An empty program is left alone.
            if (program->GetCount() > 0) *program->EditAt(program->GetCount() - 1) = Int(55);
            return mivRC::SUCCESS;
        case kHookRedefine:
            // FindDictEntry resolves "five" through the dictionary stack. Assigning to
            // entry->object changes that entry's value without adding a new entry.
            if (mivDictEntry* entry = GetDictStack().FindDictEntry(std::u16string_view(u"five")))
                entry->object = Str(u"V");
            return mivRC::SUCCESS;
        case kHookDebugger: {
            // Outlives the interpreter: the run's slot scope empties the
            // slot only after the interpreter is gone.
            static SilentDebugger attached;
            // The global slot is written directly, not through a scope. RunProgram's
            // mivScopedDebugSlot is what sets it back to empty when the run's scope ends.
            mivDebugSlot = &attached;
            return mivRC::SUCCESS;
        }
        case kHookUndefine: {
            mivObject* top = GetDictStack().Top();
            // Only the top of the dictionary stack is touched, and only if it really is a DICT.
            // When "five" is not found there, the hook does nothing and still succeeds.
            if (top != nullptr && top->GetType() == mivType::DICT) {
                mivDictionary& d = *top->GetDictionary();
                const int32_t index = d.FindIndex(mivNameKey(u"five"), 1);
                if (index >= 0) {
                    d.SetCursor(index);
                    d.RemoveAtCursor(1);
                    d.SetCursor(-1);
                }
            }
            return mivRC::SUCCESS;
        }
        // Any code that is not a hook falls back to the application interpreter's own handling.
        default: return mivAppInterpreter::ExecuteCustom(code);
        }
    }
    // Not owned. It points at the sequence of the program object that RunProgram keeps alive for
    // the whole run.
    mivSequence* program = nullptr;
};

// Runs a freshly built program in a fresh interpreter: as one procedure
// body, or element by element (each a standalone execution).
Outcome RunProgram(const std::function<mivObject()>& build, bool debugger, bool asBody) {
    // The debugger lives in this frame and the slot scope is declared first. The interpreter is
    // destroyed before the slot is emptied and before the debugger goes.
    SilentDebugger silent;
    mivScopedDebugSlot slot(debugger ? &silent : nullptr);
    HookInterpreter in;
    Define(in, u"five", Int(5));
    Define(in, u"pair", Proc(Int(1), Int(2)));
    // drain pops three times, the second POP carrying position 3. On a short stack it fails
    // partway, giving a failure reached through a name.
    Define(in, u"drain", Proc(Cmdi(mivIntrinsic::POP), At(Cmdi(mivIntrinsic::POP), 3),
                              Cmdi(mivIntrinsic::POP)));
    // plus names the ADD operator with the EXINTR action, so the "operator name" cases can reach
    // ADD through the dictionary.
    Define(in, u"plus", WithAction(Opri(mivOp::ADD), mivAction::EXINTR));
    Outcome out;
    mivObject program = build();
    // The hooks must edit the very sequence being executed, so its pointer is taken from the built
    // program before the run.
    in.program = program.GetSequence();
    RunAsBodyOrElements(in, program, asBody, out.codes);
    // The results are read while the interpreter is still alive, since DescribeStack walks its
    // live stacks.
    out.stack = DescribeStack(in.GetObjectStack());
    out.operators = DescribeStack(in.GetOperatorStack());
    out.failed = DescribeStack(in.GetFailedObjects());
    out.flags = in.GetFlags();
    out.depth = in.GetDepth();
    return out;
}

void ExpectSameOnBothPaths(const std::string& name, const std::function<mivObject()>& build) {
    // Each shape is checked both as one procedure body and element by element. In each mode the
    // run without a debugger is compared with the run with one.
    for (bool asBody : {true, false}) {
        const Outcome fast = RunProgram(build, false, asBody);
        const Outcome general = RunProgram(build, true, asBody);
        const std::string where = name + (asBody ? " (body)" : " (elements)");
        EXPECT_EQ(fast.codes, general.codes) << where;
        EXPECT_EQ(fast.stack, general.stack) << where;
        EXPECT_EQ(fast.operators, general.operators) << where;
        EXPECT_EQ(fast.failed, general.failed) << where;
        EXPECT_EQ(fast.flags, general.flags) << where;
        // Depth must return to 0 on both paths, not merely agree, so a leak shared by both paths
        // still fails.
        EXPECT_EQ(fast.depth, 0) << where;
        EXPECT_EQ(general.depth, 0) << where;
    }
}

// An operand of a type (0 INT, 1 DEC, 2 STR) from one of two value sets.
mivObject Operand(int type, int position, int set) {
    // Set 0 holds ordinary values. Set 1 holds edge values: zero, the INT32 extremes, ±1e300, the
    // empty string, a string starting with a zero unit, and "0". The position picks a different
    // value for each operand slot.
    static const int32_t ints[2][3] = {{7, 3, 2}, {0, INT32_MIN, INT32_MAX}};
    static const double decs[2][3] = {{2.5, 0.5, -4.0}, {0.0, -1e300, 1e300}};
    static const char16_t* const strs[2][3] = {{u"ab", u"c", u"de"}, {u"", u"\0z", u"0"}};
    switch (type) {
    case 0: return Int(ints[set][position]);
    case 1: return Dec(decs[set][position]);
    default:
        // The table entry for set 1, position 1 cannot carry its length past the leading zero
        // unit, so StrOf builds it with its real length of 2.
        return set == 1 && position == 1 ? StrOf(std::u16string(u"\0z", 2))
                                         : Str(strs[set][position]);
    }
}

}  // namespace

TEST(MivFastAndGeneralPaths, EveryOperatorOverIntDecStr) {
    // Every operator code from ADD through COMBINE inclusive is run with one, two and three
    // operands.
    for (uint32_t op = mivOp::ADD; op <= mivOp::COMBINE; ++op) {
        for (int arity = 1; arity <= 3; ++arity) {
            int combos = 1;
            // 3^arity type combinations: 3, 9 or 27.
            for (int k = 0; k < arity; ++k) combos *= 3;
            for (int combo = 0; combo < combos; ++combo) {
                for (int set = 0; set < 2; ++set) {
                    int types[3] = {0, 0, 0};
                    // Each base-3 digit of combo picks the type of one operand. For combo 5 with
                    // arity 2, 5 % 3 = 2 gives STR and 1 % 3 = 1 gives DEC, so the types are {STR,
                    // DEC}.
                    for (int k = 0, c = combo; k < arity; ++k, c /= 3) types[k] = c % 3;
                    // Through the operator stack (START_OP .. END_OP) and
                    // directly (MARK, operands, the operator run in place).
                    for (bool viaOperatorStack : {true, false}) {
                        // Captures by value so each build call makes a new, identical program.
                        const auto build = [=] {
                            // An empty PROC to which elements are appended one by one with MoveIn.
                            mivObject p = Make(mivCreate::PROC, mivValue(0u));
                            mivSequence& s = *p.GetSequence();
                            mivObject start = viaOperatorStack ? Cmdi(mivIntrinsic::START_OP)
                                                               : Mark();
                            s.MoveIn(start);
                            if (viaOperatorStack) {
                                // On the operator-stack route the operator carries position 1 and
                                // is collected by START_OP before its operands.
                                mivObject o = At(Opri(op), 1);
                                s.MoveIn(o);
                            }
                            for (int k = 0; k < arity; ++k) {
                                mivObject operand = Operand(types[k], k, set);
                                s.MoveIn(operand);
                            }
                            // On the direct route a MARK starts the operands and the operator runs
                            // after them with EXINTR at position 2. On the other route END_OP
                            // closes the expression.
                            mivObject end = viaOperatorStack
                                                ? Cmdi(mivIntrinsic::END_OP)
                                                : At(WithAction(Opri(op), mivAction::EXINTR), 2);
                            s.MoveIn(end);
                            return p;
                        };
                        // The name encodes op, arity, type combination, value set and route, so a
                        // mismatch message identifies the exact case.
                        ExpectSameOnBothPaths("op " + std::to_string(op) + " arity " +
                                                  std::to_string(arity) + " types " +
                                                  std::to_string(combo) + " set " +
                                                  std::to_string(set) +
                                                  (viaOperatorStack ? " opstack" : " direct"),
                                              build);
                    }
                }
            }
        }
    }
}

TEST(MivFastAndGeneralPaths, ProgramsOfEveryKind) {
    using namespace mivIntrinsic;
    // EQUAL with the POBSTK action is pushed as an object rather than run. The switch cases place
    // it just before the selector value.
    const auto pushedOp = [] { return WithAction(Opri(mivOp::EQUAL), mivAction::POBSTK); };
    const struct {
        const char* name;
        std::function<mivObject()> build;
    } cases[] = {
        // A missing mark and operator errors.
        {"no mark", [] { return Proc(Int(1), Int(2), At(WithAction(Opri(mivOp::ADD), mivAction::EXINTR), 1)); }},
        {"mark 1 only", [] { return Proc(Mark(1), Int(1), Int(2), WithAction(Opri(mivOp::ADD), mivAction::EXINTR)); }},
        {"empty operands", [] { return Proc(Mark(), At(WithAction(Opri(mivOp::SUB), mivAction::EXINTR), 4)); }},
        {"divide by zero", [] { return Proc(Mark(), Int(1), Int(0), WithAction(Opri(mivOp::DIV), mivAction::EXINTR)); }},
        {"end op empty", [] { return Proc(At(Cmdi(END_OP), 2)); }},
        // Errors of intrinsics, with and without positions.
        {"swap empty", [] { return Proc(At(Cmdi(SWAP), 1)); }},
        {"pop empty", [] { return Proc(Cmdi(POP)); }},
        {"end seq no mark", [] { return Proc(Int(1), At(Cmdi(END_SEQ), 5)); }},
        {"end proc no mark", [] { return Proc(At(Cmdi(END_PROC), 5)); }},
        {"bad type", [] { return Proc(Str(u"x"), Cmdi(NOT)); }},
        {"neg kinds", [] { return Proc(Int(INT32_MIN), Cmdi(NEG), Dec(2.5), Cmdi(NEG), Str(u"s"), Cmdi(NEG)); }},
        {"size trunc", [] { return Proc(Str(u"ab  "), Cmdi(TRUNC), Cmdi(SIZE), Dec(1e12), Cmdi(TRUNC), Dec(-2.7), Cmdi(TRUNC)); }},
        {"sequences", [] { return Proc(Cmdi(START_SEQ), Int(1), Str(u"a"), Cmdi(START_PROC), Int(2), Cmdi(END_PROC), Cmdi(END_SEQ), Int(2), Cmdi(GET), Int(9), Int(1), Cmdi(PUT)); }},
        {"nested failure", [] { return Proc(Int(1), Proc(At(Cmdi(POP), 7), At(Cmdi(POP), 8))); }},
        // Names.
        {"names", [] { return Proc(Cmd(u"five"), Cmd(u"pair"), WithAction(Str(u"five"), mivAction::EXDICT), Cmd(u"five")); }},
        {"unknown name", [] { return Proc(Int(1), At(Cmd(u"nowhere"), 3), Int(2)); }},
        {"failing name", [] { return Proc(Int(1), At(Cmd(u"drain"), 6)); }},
        {"operator name", [] { return Proc(Cmdi(START_OP), Opr(u"plus"), Int(2), Int(3), Cmdi(END_OP)); }},
        {"operator name direct", [] { return Proc(Mark(), Int(4), Int(5), WithAction(Opr(u"plus"), mivAction::EXDICT)); }},
        {"labels", [] { return Proc(WithAction(Cmd(u"five"), mivAction::POBSTK), WithAction(Cmdi(DUP_TOP), mivAction::POBSTK), Cmdi(EXEC), Cmdi(EXEC)); }},
        // Loops and conditions.
        {"do loops", [] { return Proc(Int(3), Body(Int(1)), Cmdi(DO_LOOPS)); }},
        {"do loops break", [] { return Proc(Int(5), Body(Int(1), Cmdi(BREAK), Int(2)), Cmdi(DO_LOOPS)); }},
        {"do loops error", [] { return Proc(Int(2), Body(Cmdi(POP), At(Cmdi(POP), 9)), Cmdi(DO_LOOPS)); }},
        {"do loops negative", [] { return Proc(Int(-1), Body(Int(1)), Cmdi(DO_LOOPS)); }},
        {"do for", [] { return Proc(Int(5), Int(1), Int(2), Body(Cmdi(DUP_TOP)), Cmdi(DO_FOR)); }},
        {"do for down", [] { return Proc(Int(INT32_MIN), Int(INT32_MIN + 2), Int(-1), WithAction(Cmd(u"five"), mivAction::POBSTK), Cmdi(DO_FOR)); }},
        {"do with", [] { return Proc(Seq(Int(1), Str(u"b"), Dec(3.5)), Body(Cmdi(DUP_TOP)), Cmdi(DO_WITH)); }},
        {"do while", [] { return Proc(Int(3), Body(Cmdi(DUP_TOP)), Body(Mark(), Cmdi(SWAP), Int(-1), WithAction(Opri(mivOp::ADD), mivAction::EXINTR)), Cmdi(DO_WHILE)); }},
        {"do until", [] { return Proc(Int(0), Body(Cmdi(DUP_TOP)), Body(Int(1)), Cmdi(DO_UNTIL)); }},
        {"do repeat", [] { return Proc(Body(Int(1), Cmdi(BREAK)), Cmdi(DO_REPEAT)); }},
        {"go end", [] { return Proc(Proc(Int(1), Int(-1), Cmdi(GO_END), Int(2)), Proc(Int(3), Int(0), Cmdi(GO_END), Int(4)), Proc(Str(u"x"), Cmdi(GO_END))); }},
        {"end code", [] { return Proc(Int(1), Cmdi(END), Int(2)); }},
        {"if then", [] { return Proc(Seq(Proc(Int(0)), Proc(Int(10)), Proc(Int(-1)), Proc(Int(20)), Proc(Int(30))), Cmdi(IF_THEN)); }},
        {"if then else", [] { return Proc(Seq(Proc(Int(0)), Proc(Int(10)), Proc(Int(30))), Cmdi(IF_THEN)); }},
        {"switch", [pushedOp] { return Proc(Seq(Int(1), Proc(Int(100)), Int(2), Proc(Int(200)), Proc(Int(300))), pushedOp(), Int(2), Cmdi(SWITCH)); }},
        {"switch default", [pushedOp] { return Proc(Seq(Int(1), Proc(Int(100)), Proc(Int(300))), pushedOp(), Int(7), Cmdi(SWITCH)); }},
        // Rolls, copies and the stack commands.
        {"roll", [] { return Proc(Int(1), Int(2), Int(3), Int(4), Int(5), Int(4), Int(1), Cmdi(ROLL)); }},
        {"roll back", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(-2), Cmdi(ROLL)); }},
        {"roll too far", [] { return Proc(Int(1), Int(5), Int(1), At(Cmdi(ROLL), 2)); }},
        {"roll negative", [] { return Proc(Int(1), Int(-1), Int(1), Cmdi(ROLL)); }},
        {"copies", [] { return Proc(Int(1), Str(u"s"), Seq(Int(3)), Int(2), Cmdi(COPY), Int(3), Cmdi(COPY_ANY), Cmdi(DUP_TOP), Cmdi(COPY_TOP)); }},
        {"copy too many", [] { return Proc(Int(1), Int(5), At(Cmdi(COPY), 3)); }},
        {"copy rel", [] { return Proc(Mark(), Int(1), Int(2), Int(-1), Int(0), Cmdi(COPY_REL), Int(-1), Int(-1), Cmdi(COPY_REL)); }},
        {"clear count", [] { return Proc(Mark(2), Int(1), Int(2), Int(3), Int(2), Cmdi(CNT_TO_MARK), Cmdi(COUNT), Int(2), Cmdi(CLEAR), Cmdi(COUNT)); }},
        {"other stack", [] { return Proc(Cmdi(START_OP), Int(2), Cmdi(SET_STACK), Cmdi(COUNT), Cmdi(DUP_TOP), Cmdi(ASK_STACK), Int(1), Cmdi(SET_STACK)); }},
        {"actions", [] { return Proc(Str(u"five"), Int(mivAction::EXDICT), Cmdi(SET_CUR_ACT), Cmdi(GET_CUR_ACT), Cmdi(POP), Cmdi(EXEC), Int(99), Cmdi(SET_CUR_ACT)); }},
        {"dictionary items", [] { return Proc(Int(6), Str(u"six"), Cmdi(NEW_DICT_ITEM), Cmd(u"six"), Int(8), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }},
        {"attached procs", [] { return Proc(Body(Int(1)), Cmdi(NEW_APROC_A), Int(1), Cmdi(SET_APROC_A), Cmdi(GET_CUR_ACT)); }},
    };
    // Every case must give the same codes, stacks, failed objects and flags with and without a
    // debugger, in both run modes.
    for (const auto& c : cases) ExpectSameOnBothPaths(c.name, c.build);
}

// ---------------------------------------------------------------------------
// Names, bodies that change while they run, a debugger attached midway, and
// an error at every position of a body: the fast paths and the general
// paths agree.
// ---------------------------------------------------------------------------

TEST(MivFastAndGeneralPaths, NamesRedefinedBetweenCalls) {
    using namespace mivIntrinsic;
    // Wraps value, the name "five" and ASN_DICT_ITEM into an inner procedure, so one element of a
    // case rebinds "five".
    const auto assign = [](mivObject value) {
        return Proc(std::move(value), Str(u"five"), Cmdi(ASN_DICT_ITEM));
    };
    const struct {
        const char* name;
        std::function<mivObject()> build;
    } cases[] = {
        {"int then int", [&] { return Proc(Cmd(u"five"), assign(Int(6)), Cmd(u"five")); }},
        {"int then text", [&] { return Proc(Cmd(u"five"), assign(Str(u"t")), Cmd(u"five"), Cmd(u"five")); }},
        {"text then body", [&] { return Proc(assign(Str(u"t")), Cmd(u"five"), assign(Body(Int(1), Int(2))), Cmd(u"five"), Cmdi(EXEC), Cmd(u"five")); }},
        {"to a procedure", [&] { return Proc(Cmd(u"five"), assign(Proc(Int(8), Int(9))), Cmd(u"five"), Cmd(u"five")); }},
        {"to an operator", [&] { return Proc(assign(WithAction(Opri(mivOp::ADD), mivAction::POPSTK)), Cmdi(START_OP), Cmd(u"five"), Int(2), Int(3), Cmdi(END_OP)); }},
        {"to a name", [&] { return Proc(assign(WithAction(Cmd(u"pair"), mivAction::EXDICT)), Cmd(u"five"), Cmd(u"five")); }},
        {"to a failing body", [&] { return Proc(assign(Proc(At(Cmdi(POP), 12))), Int(1), At(Cmd(u"five"), 13), Int(2)); }},
        {"shadowed", [&] { return Proc(Cmd(u"five"), Int(50), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five"), Int(8), Str(u"ten"), Cmdi(NEW_DICT), Cmd(u"five"), Int(60), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five")); }},
        // The dictionary stack changes under a name: a dictionary pushed,
        // popped, swapped, or popped and another pushed in its place.
        {"dictionary pushed and popped", [&] { return Proc(Cmd(u"five"), Int(4), Str(u"d2"), Cmdi(NEW_DICT), Int(70), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(POP), Int(1), Cmdi(SET_STACK), Cmd(u"five")); }},
        {"dictionaries swapped", [&] { return Proc(Int(4), Str(u"d2"), Cmdi(NEW_DICT), Int(70), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(SWAP), Int(1), Cmdi(SET_STACK), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(SWAP), Int(1), Cmdi(SET_STACK), Cmd(u"five")); }},
        {"dictionary replaced", [&] { return Proc(Int(4), Str(u"d2"), Cmdi(NEW_DICT), Int(70), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(POP), Int(1), Cmdi(SET_STACK), Int(4), Str(u"d3"), Cmdi(NEW_DICT), Cmd(u"five"), Int(80), Str(u"five"), Cmdi(NEW_DICT_ITEM), Cmd(u"five")); }},
        {"assigned through a shadow", [&] { return Proc(Cmd(u"five"), Int(4), Str(u"d2"), Cmdi(NEW_DICT), Int(70), Str(u"five"), Cmdi(NEW_DICT_ITEM), Int(71), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(POP), Int(1), Cmdi(SET_STACK), Int(72), Str(u"five"), Cmdi(ASN_DICT_ITEM), Cmd(u"five")); }},
        {"entry changed by a hook", [] { return Proc(Cmd(u"five"), Hook(kHookRedefine), Cmd(u"five"), Cmd(u"five")); }},
        {"entry removed by a hook", [] { return Proc(Cmd(u"five"), Hook(kHookUndefine), Int(1), At(Cmd(u"five"), 14), Int(2)); }},
        {"repeated in a loop", [&] { return Proc(Int(4), Body(Cmd(u"five"), Mark(), Cmd(u"five"), Int(1), WithAction(Opri(mivOp::ADD), mivAction::EXINTR), Str(u"five"), Cmdi(ASN_DICT_ITEM)), Cmdi(DO_LOOPS), Cmd(u"five")); }},
    };
    // Each name case is compared on both paths and in both run modes.
    for (const auto& c : cases) ExpectSameOnBothPaths(c.name, c.build);
}

TEST(MivFastAndGeneralPaths, BodiesThatChangeWhileTheyRun) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> build;
    } cases[] = {
        // The count is taken once: appended elements do not run.
        {"append", [] { return Proc(Int(1), Hook(kHookAppend), Int(2)); }},
        {"cut ahead", [] { return Proc(Int(1), Hook(kHookCut), Int(2), Int(3)); }},
        {"cut itself", [] { return Proc(Int(1), Hook(kHookCut)); }},
        {"replace ahead", [] { return Proc(Int(1), Hook(kHookReplace), Int(2), At(Cmdi(POP), 21)); }},
        {"replace then fail", [] { return Proc(Int(1), Hook(kHookReplace), Cmdi(POP), Cmdi(POP), At(Cmdi(POP), 22)); }},
        {"in a loop", [] { return Proc(Int(3), Body(Int(1), Hook(kHookAppend)), Cmdi(DO_LOOPS), Hook(kHookCut), Int(4)); }},
        {"nested body", [] { return Proc(Proc(Int(1), Hook(kHookCut), Int(2)), Int(3), Int(4)); }},
    };
    // Each case mutates the running sequence; both paths must react to the changes in the same
    // way.
    for (const auto& c : cases) ExpectSameOnBothPaths(c.name, c.build);
}

TEST(MivFastAndGeneralPaths, DebuggerAttachedMidway) {
    using namespace mivIntrinsic;
    const struct {
        const char* name;
        std::function<mivObject()> build;
    } cases[] = {
        {"flat", [] { return Proc(Int(1), Cmd(u"five"), Hook(kHookDebugger), Cmd(u"five"), Int(2), Cmdi(SWAP)); }},
        {"in a loop", [] { return Proc(Int(3), Body(Cmd(u"five"), Hook(kHookDebugger), Cmd(u"pair")), Cmdi(DO_LOOPS)); }},
        {"in a called body", [] { return Proc(Proc(Int(1), Hook(kHookDebugger), Int(2)), Cmd(u"pair"), Mark(), Int(3), Int(4), WithAction(Opri(mivOp::ADD), mivAction::EXINTR)); }},
        {"then an error", [] { return Proc(Int(1), Hook(kHookDebugger), Int(2), At(Cmd(u"drain"), 23)); }},
    };
    // The fast path starts with an empty slot that becomes filled midway. It must still match a
    // run that had a debugger from the start.
    for (const auto& c : cases) ExpectSameOnBothPaths(c.name, c.build);
}

TEST(MivFastAndGeneralPaths, AnErrorAtEveryPositionOfABody) {
    using namespace mivIntrinsic;
    // A body of every kind of element; each position in turn is replaced
    // by a failing element, in the body itself and in a loop body.
    const std::function<mivObject()> elements[] = {
        [] { return Int(1); },
        [] { return Str(u"s"); },
        [] { return Cmd(u"five"); },
        [] { return Cmd(u"pair"); },
        [] { return Mark(); },
        [] { return Int(2); },
        [] { return Int(3); },
        [] { return WithAction(Opri(mivOp::ADD), mivAction::EXINTR); },
        [] { return Cmdi(START_OP); },
        [] { return At(Opri(mivOp::MULT), 4); },
        [] { return Int(6); },
        [] { return Cmd(u"five"); },
        [] { return Cmdi(END_OP); },
        [] { return Proc(Int(7), Cmdi(DUP_TOP)); },
        [] { return Cmdi(SWAP); },
        [] { return Cmdi(POP); },
    };
    // Three kinds of failure: an unknown name, END_SEQ with no mark, and a nested procedure that
    // clears the stack and then pops. The position tag 100, 200, 300 or 400 plus p makes each
    // failed object unique.
    const std::function<mivObject(int)> failures[] = {
        [](int p) { return At(Cmd(u"nowhere"), 100 + p); },
        [](int p) { return At(Cmdi(END_SEQ), 200 + p); },
        [](int p) { return Proc(Int(1), At(Cmdi(CLEAR), 300 + p), At(Cmdi(POP), 400 + p)); },
    };
    // n is 16, so each of the three failures is tried at 16 positions, once as a body and once
    // inside a loop.
    const int n = static_cast<int>(std::size(elements));
    for (int failure = 0; failure < static_cast<int>(std::size(failures)); ++failure) {
        for (int position = 0; position < n; ++position) {
            // position and failure are captured by value so each build sees its own pair. The
            // arrays are captured by reference and outlive every call.
            const auto body = [&, position, failure] {
                mivObject p = Make(mivCreate::PROC, mivValue(0u));
                for (int i = 0; i < n; ++i) {
                    mivObject e = i == position ? failures[failure](position) : elements[i]();
                    p.GetSequence()->MoveIn(e);
                }
                return p;
            };
            const std::string where =
                "failure " + std::to_string(failure) + " at " + std::to_string(position);
            ExpectSameOnBothPaths(where, body);
            // The same body given POBSTK so DO_LOOPS takes it as data and runs it twice. The error
            // is then thrown from inside a loop iteration.
            ExpectSameOnBothPaths(where + " in a loop", [&] {
                mivObject loopBody = body();
                loopBody.StoreAction(mivAction::POBSTK);
                return Proc(Int(2), std::move(loopBody), Cmdi(DO_LOOPS));
            });
        }
    }
}

// The hooks do what the cases above rely on.
TEST(MivFastAndGeneralPaths, TheHooksChangeTheRun) {
    const Outcome redefined = RunProgram(
        [] { return Proc(Cmd(u"five"), Hook(kHookRedefine), Cmd(u"five")); }, false, true);
    // The redefining hook succeeds, and the run reports a single code because it runs as one body.
    EXPECT_EQ(redefined.codes, (std::vector<mivResult>{mivRC::SUCCESS}));
    EXPECT_NE(redefined.stack.find("\"86 \""), std::string::npos) << redefined.stack;  // "V"
    const Outcome appended =
        RunProgram([] { return Proc(Int(1), Hook(kHookAppend), Int(2)); }, false, true);
    // No INT 77 appears: the appended elements were not run because the element count was taken
    // before the hook.
    EXPECT_EQ(appended.stack.find(":77"), std::string::npos) << appended.stack;
    const Outcome replaced = RunProgram(
        [] { return Proc(Int(1), Hook(kHookReplace), Int(2), Cmdi(mivIntrinsic::POP)); }, false,
        true);
    // [1 hook 2 POP]: the hook turns the POP into INT 55. The 55 is then run and pushed, so the
    // replacement is seen before that element runs.
    EXPECT_NE(replaced.stack.find(":55"), std::string::npos) << replaced.stack;
    EXPECT_EQ(mivDebugSlot, nullptr);  // the attached debugger went with the run
    const Outcome swapped = RunProgram(
        [] {
            using namespace mivIntrinsic;
            // SET_STACK 3 aims the stack commands at the dictionary stack, so SWAP moves d2 below
            // the base dictionary, and SET_STACK 1 aims them back. "five" resolves first to 70 and
            // then, after the swap, to 5.
            return Proc(Int(4), Str(u"d2"), Cmdi(NEW_DICT), Int(70), Str(u"five"),
                        Cmdi(NEW_DICT_ITEM), Cmd(u"five"), Int(3), Cmdi(SET_STACK), Cmdi(SWAP),
                        Int(1), Cmdi(SET_STACK), Cmd(u"five"));
        },
        false, true);
    EXPECT_EQ(swapped.codes, (std::vector<mivResult>{mivRC::SUCCESS}));
    EXPECT_NE(swapped.stack.find(":70\n"), std::string::npos) << swapped.stack;
    EXPECT_NE(swapped.stack.find(":5\n"), std::string::npos) << swapped.stack;
    // The debugger is attached by the hook although the run started with an empty slot.
    const Outcome attached = RunProgram(
        [] { return Proc(Hook(kHookDebugger), Cmd(u"five")); }, false, true);
    EXPECT_EQ(attached.codes, (std::vector<mivResult>{mivRC::SUCCESS}));
    // The run's slot scope emptied the slot even though the hook filled it directly.
    EXPECT_EQ(mivDebugSlot, nullptr);
}
