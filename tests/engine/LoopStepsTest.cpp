// The execution loop's ways with stack commands, folds of the top object,
// GO_END, SWITCH and loop passes, against the general run: every case runs
// without a debugger and with a silent one (tests/engine/PathCompare.h),
// and must leave the same codes, stacks, dictionaries, failed objects and
// what a debugger attached midway is told.
//
// - A table of bodies, each run three times (its threaded form is made at
//   the second run and used at the third), with an element changed in place
//   before the third run, at several nesting bounds.
// - Bodies made at random from those elements and from loops over them
//   (DO_LOOPS, DO_FOR, DO_WHILE, DO_REPEAT with BREAK, DO_WITH, SWITCH and
//   IF_THEN), some of which attach a debugger midway, redefine the names
//   they use between passes or edit their own sequence while they run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

// Keys into HookedInterpreter::hooks: AddHooks binds a lambda to each of them, and the bodies
// reach those lambdas through Exe elements that carry the same number.
constexpr uint32_t kAttach = 9301;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9302;  // the names a, b and p given other values
constexpr uint32_t kEdit = 9303;      // the running body "body" changed in place
constexpr uint32_t kDetach = 9304;    // the debug slot emptied

// The add operator marked with POPSTK; Add and OpPushed make the operator element that sits
// between the operand and END_OP in every fold built here.
mivObject Add() { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); }
mivObject OpPushed(uint32_t op) { return WithAction(Opri(op), mivAction::POPSTK); }

// START_OP, SWAP, operand, operator, END_OP: the top object folded.
mivObject TopFold(mivObject operand, uint32_t op = mivOp::ADD) {
    // The five elements sit at indices 0 to 4, so a fold's operand is element 2 and its operator
    // element 3; OnCopy shifts both up by one. The expected stacks show the answer as
    // operand-operator-old top: with 1 on top, SUB with a (5) leaves 4.
    return Proc(Cmdi(mivIntrinsic::START_OP), Cmdi(mivIntrinsic::SWAP), std::move(operand), OpPushed(op),
                Cmdi(mivIntrinsic::END_OP));
}

// Installs the four hooks on one interpreter, so it must run before any body holding an Exe of
// these numbers. Every hook returns SUCCESS, so a hook never ends a run itself. Attaching and
// detaching write the global mivDebugSlot, not a member of the interpreter.
void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kDetach] = [](HookedInterpreter&) {
        mivDebugSlot = nullptr;
        return mivRC::SUCCESS;
    };
    // Each name changes value or type. a goes from the number 5 to the decimal 2.5, and b from -2
    // to a text. p goes from a body that pushes 1 to one that pushes 8 and swaps. Code that runs
    // after this hook meets other types under the same names.
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"a", Dec(2.5));
        Define(h, u"b", Str(u"b"));
        Define(h, u"p", Proc(Int(8), Cmdi(mivIntrinsic::SWAP)));
        return mivRC::SUCCESS;
    };
    // The running body is found by name in the dictionary on top of the dictionary stack. The edit
    // goes into that sequence directly, not through Define.
    in.hooks[kEdit] = [](HookedInterpreter& h) {
        // The body's first element that is a number becomes another number;
        // a body without one loses its last element.
        const mivDictionary& names = *h.GetDictStack().Top()->GetDictionary();
        mivSequence* body = nullptr;
        // A linear scan with no early exit, so when "body" occurs more than once the last entry is
        // the one edited.
        for (int32_t i = 0; i < names.GetCount(); ++i)
            if (names.EntryAt(i)->name.View() == u"body") body = names.EntryAt(i)->object.GetSequence();
        // When the top dictionary holds no "body", the hook leaves everything as it was.
        if (body == nullptr) return mivRC::SUCCESS;
        mivSequence& s = *body;
        for (int32_t i = 0; i < s.GetCount(); ++i) {
            // Only the first number changes. For example, a body whose first number is Int(3) gets
            // Int(4) at the same index.
            if (s.At(i)->GetType() == mivType::INT) {
                *s.EditAt(i) = Int(s.At(i)->GetInt() + 1);
                return mivRC::SUCCESS;
            }
        }
        // With no number anywhere, the last element goes, so repeated edits shorten the body one
        // element at a time.
        DropLast(body);
        return mivRC::SUCCESS;
    };
}

// These are the names bodies may use. "none" is never defined, so Cmd(u"none") is the lookup that
// finds nothing. down leaves n, the list, EQUAL and 3 on the stack, so COPY_ANY copies n as the
// key. A key of 0 picks the empty body; any other key picks the default, which adds -1 to n and
// calls down again. From 6 that is six nested calls, ending with 0 on top.
void DefineNames(HookedInterpreter& in) {
    Define(in, u"a", Int(5));
    Define(in, u"b", Int(-2));
    Define(in, u"c", Dec(1.5));
    Define(in, u"t", Str(u"t"));
    Define(in, u"p", Proc(Int(1)));
    // n on top counted down to 0 through SWITCH.
    Define(in, u"down",
           Proc(Seq(Int(0), Proc(), Proc(Cmdi(mivIntrinsic::START_OP), Cmdi(mivIntrinsic::SWAP), Int(-1),
                                         WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Cmdi(mivIntrinsic::END_OP),
                                         Cmd(u"down"))),
                AsData(Opri(mivOp::EQUAL)), Int(3), Cmdi(mivIntrinsic::COPY_ANY), Cmdi(mivIntrinsic::SWITCH)));
}

// The body under the name "body", run three times `levels` names deep, with
// `change` applied before the third run.
void RunThreeTimes(HookedInterpreter& in, Codes& codes, mivObject body, int32_t maxDepth,
                   const std::function<void(mivSequence&)>& change) {
    // The sequence pointer is taken before body is moved into the dictionary. change edits through
    // it in place before the third run, with no second Define.
    mivSequence* s = body.GetSequence();
    Define(in, u"body", std::move(body));
    // NestUnderNames gives the name whose command each run executes. The nesting it builds depends
    // on maxDepth, which RunCases and the random test vary.
    const std::u16string inner = NestUnderNames(in, u"body", 4, maxDepth);
    // The stack is not emptied between runs, so what each run leaves piles up. That is why
    // expected stacks repeat: Proc(4, COPY_TOP) leaves "4 4 4 4 4 4".
    for (int run = 0; run < 3; ++run) {
        if (run == 2) change(*s);
        codes.push_back(Cmd(inner.c_str()).Execute(in));
    }
}

// One table row holds a label for messages, a factory for a fresh body, the edit for the third run
// and the stack expected at bound 0. A nullptr stack means only agreement between the paths is
// checked.
struct StepCase {
    const char* name;
    std::function<mivObject()> body;
    std::function<void(mivSequence&)> change;
    const char* stack;  // after the runs at no bound
};
// The change for rows whose third run uses the body unedited.
void none(mivSequence&) {}
// Changes only the value of the element at `at`, keeping its kind. Code(2, POP) turns the COPY_TOP
// of Proc(4, 5, COPY_TOP) into POP, so the third run leaves 4 instead of 4 5 5, and the stack
// reads "4 5 5 4 5 5 4".
std::function<void(mivSequence&)> Code(int at, uint32_t to) {
    return [at, to](mivSequence& s) { s.EditAt(at)->SetValue(mivValue(to)); };
}
// Replaces the whole element by a number, whatever it was. MakeInt(1, 9) on Proc(4, COPY_TOP)
// makes the third run push 4 and then 9.
std::function<void(mivSequence&)> MakeInt(int at, int32_t to) {
    return [at, to](mivSequence& s) { *s.EditAt(at) = Int(to); };
}

// Every row runs at bound 0 and bounds 14 to 17 on both paths. c.body() is called inside the
// lambda so that each interpreter gets its own unedited body, since change edits the body it was
// given in place.
void RunCases(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        for (const int32_t maxDepth : {0, 14, 15, 16, 17}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                DefineNames(in);
                RunThreeTimes(in, codes, c.body(), maxDepth, c.change);
            });
            // Only bound 0 is held to the listed stack; the other bounds are checked only for
            // agreement between the paths.
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

TEST(MivLoopSteps, StackCommandsWhereTheObjectsLie) {
    using namespace mivIntrinsic;
    // In "copy two down" the stack is 1 2 and the count is 2, so COPY_ANY copies the second object
    // from the top and each run leaves 1 2 1. In "copy with a count from a swap", 7 8 5 2 becomes
    // 7 8 2 5 after SWAP and 7 8 2 after POP, so the copy is again the second from the top, 7. In
    // "roll of one" the count and places are consumed and the single 1 stays.
    RunCases({
        {"copy of the top", [] { return Proc(Int(4), Cmdi(COPY_TOP)); }, none, "4 4 4 4 4 4"},
        {"copy of a text on top", [] { return Proc(Str(u"x"), Cmdi(COPY_TOP)); }, none,
         "\"x\" \"x\" \"x\" \"x\" \"x\" \"x\""},
        {"copy of nothing", [] { return Proc(Cmdi(COPY_TOP)); }, none, ""},
        {"copy of the operator stack's top", [] { return Proc(Add(), Int(2), Cmdi(SET_STACK), Cmdi(COPY_TOP), Int(1), Cmdi(SET_STACK)); },
         none, "add add add"},
        {"COPY_TOP made a pop", [] { return Proc(Int(4), Int(5), Cmdi(COPY_TOP)); }, Code(2, POP), "4 5 5 4 5 5 4"},
        {"COPY_TOP made a number", [] { return Proc(Int(4), Cmdi(COPY_TOP)); }, MakeInt(1, 9), "4 4 4 4 4 9"},
        {"copy two down", [] { return Proc(Int(1), Int(2), Int(2), Cmdi(COPY_ANY)); }, none, "1 2 1 1 2 1 1 2 1"},
        {"copy of the count's own place", [] { return Proc(Int(1), Int(0), Cmdi(COPY_ANY)); }, none,nullptr},
        {"copy from below the stack", [] { return Proc(Int(1), Int(9), Cmdi(COPY_ANY)); }, none,nullptr},
        {"copy of a text", [] { return Proc(Str(u"s"), Int(7), Int(2), Cmdi(COPY_ANY)); }, none, nullptr},
        {"copy of a number that is no count", [] { return Proc(Int(1), Str(u"2"), Cmdi(COPY_ANY)); }, none,nullptr},
        {"copy on the operator stack",
         [] { return Proc(Add(), Add(), Int(2), Cmdi(SET_STACK), Int(1), Cmdi(COPY_ANY), Int(1), Cmdi(SET_STACK)); }, none,
         nullptr},
        {"COPY_ANY made COPY", [] { return Proc(Int(1), Int(2), Int(2), Cmdi(COPY_ANY)); }, Code(3, COPY), nullptr},
        {"roll of three by one", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(1), Cmdi(ROLL)); }, none, nullptr},
        {"roll of three back by one", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(-1), Cmdi(ROLL)); }, none,
         nullptr},
        {"roll by two of three", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(2), Cmdi(ROLL)); }, none, nullptr},
        {"roll of four by two", [] { return Proc(Int(1), Int(2), Int(3), Int(4), Int(4), Int(2), Cmdi(ROLL)); }, none,
         nullptr},
        {"roll of texts", [] { return Proc(Str(u"a"), Str(u"b"), Int(2), Int(1), Cmdi(ROLL)); }, none, nullptr},
        {"roll by nothing", [] { return Proc(Int(1), Int(2), Int(2), Int(0), Cmdi(ROLL)); }, none, nullptr},
        {"roll of one", [] { return Proc(Int(1), Int(1), Int(5), Cmdi(ROLL)); }, none, "1 1 1"},
        {"roll of none", [] { return Proc(Int(0), Int(5), Cmdi(ROLL)); }, none, ""},
        {"roll of more than there are", [] { return Proc(Int(1), Int(5), Int(1), Cmdi(ROLL)); }, none,nullptr},
        {"roll with a negative count", [] { return Proc(Int(1), Int(-2), Int(1), Cmdi(ROLL)); }, none,nullptr},
        {"roll with a text for places", [] { return Proc(Int(1), Int(2), Int(2), Str(u"1"), Cmdi(ROLL)); }, none,nullptr},
        {"roll of a long group", [] {
             // Seventy numbers, 0 to 69, followed by a count of 70 and 1 place, so the roll moves
             // every number the body pushed.
             mivObject body = Proc();
             for (int i = 0; i < 70; ++i) {
                 mivObject e = Int(i);
                 // MoveIn is only ever given named objects, never temporaries, so each element is
                 // held in a local first.
                 body.GetSequence()->MoveIn(e);
             }
             mivObject n = Int(70), k = Int(1), roll = Cmdi(ROLL);
             body.GetSequence()->MoveIn(n);
             body.GetSequence()->MoveIn(k);
             body.GetSequence()->MoveIn(roll);
             return body;
         }, none, nullptr},
        {"roll on the operator stack",
         [] { return Proc(Add(), OpPushed(mivOp::SUB), Int(2), Cmdi(SET_STACK), Int(2), Int(1), Cmdi(ROLL), Int(1), Cmdi(SET_STACK)); },
         none, nullptr},
        {"roll with places from a swap",
         [] { return Proc(Int(1), Int(2), Int(3), Int(1), Int(3), Cmdi(SWAP), Cmdi(ROLL)); }, none, nullptr},
        {"copy with a count from a swap",
         [] { return Proc(Int(7), Int(8), Int(5), Int(2), Cmdi(SWAP), Cmdi(POP), Cmdi(COPY_ANY)); }, none,
         "7 8 7 7 8 7 7 8 7"},
        {"copy of the count made a text", [] { return Proc(Int(1), Int(2), Int(2), Cmdi(COPY_ANY)); },
         [](mivSequence& s) { *s.EditAt(2) = Str(u"2"); }, nullptr},
        {"copy of a mark", [] { return Proc(Mark(), Int(1), Cmdi(COPY_ANY)); }, none, "mark mark mark mark mark mark"},
        {"the count of a roll made a text", [] { return Proc(Int(1), Int(2), Int(2), Int(1), Cmdi(ROLL)); },
         [](mivSequence& s) { *s.EditAt(2) = Str(u"2"); }, nullptr},
        {"ROLL made SWAP", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(1), Cmdi(ROLL)); }, Code(5, SWAP), nullptr},
        {"the places made a text", [] { return Proc(Int(1), Int(2), Int(3), Int(3), Int(1), Cmdi(ROLL)); },
         [](mivSequence& s) { *s.EditAt(4) = Str(u"1"); }, nullptr},
    });
}

TEST(MivLoopSteps, GoEnd) {
    using namespace mivIntrinsic;
    // In "a true flag ends the body", -1 makes GO_END end each run before 2, leaving 1. "GO_END
    // made a pop" pops the -1 in the third run and pushes 2, giving "1 1 1 2". Changing LESS to
    // GREAT lets the third run go on to 9. Inside a DO_LOOPS body, GO_END ends only the pass:
    // three passes push 7 each run, nine 7s in all. In a branch it ends only the branch, and 6
    // still follows.
    RunCases({
        {"a true flag ends the body", [] { return Proc(Int(1), Int(-1), Cmdi(GO_END), Int(2)); }, none, "1 1 1"},
        {"a false flag goes on", [] { return Proc(Int(1), Int(0), Cmdi(GO_END), Int(2)); }, none, "1 2 1 2 1 2"},
        {"a flag that is no number", [] { return Proc(Int(1), Str(u"x"), Cmdi(GO_END), Int(2)); }, none,nullptr},
        {"no flag", [] { return Proc(Cmdi(GO_END), Int(2)); }, none,nullptr},
        {"the flag from an operation",
         [] { return Proc(Int(3), Cmdi(START_OP), Int(2), OpPushed(mivOp::LESS), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP), Cmdi(GO_END), Int(9)); },
         none, "3 9 3 9 3 9"},
        {"a flag from a division",
         [] { return Proc(Int(3), Cmdi(START_OP), Int(2), OpPushed(mivOp::DIV), Int(1), Cmdi(END_OP), Cmdi(GO_END), Int(9)); },
         none, nullptr},
        {"a flag from an operation whose operator is changed",
         [] { return Proc(Int(3), Cmdi(START_OP), Int(2), OpPushed(mivOp::LESS), Int(1), Cmdi(END_OP), Cmdi(GO_END), Int(9)); },
         Code(3, mivOp::GREAT), "3 3 3 9"},
        {"a flag from an operation whose GO_END is changed",
         [] { return Proc(Int(3), Cmdi(START_OP), Int(2), OpPushed(mivOp::GREAT), Int(1), Cmdi(END_OP), Cmdi(GO_END), Int(9)); },
         Code(6, POP), "3 9 3 9 3 9"},
        {"a flag from an operation on a name redefined",
         [] { return Proc(Cmdi(START_OP), Cmd(u"a"), OpPushed(mivOp::GREAT), Int(4), Cmdi(END_OP), Cmdi(GO_END), Exe(kRedefine), Int(9)); },
         none, nullptr},
        {"GO_END made a pop", [] { return Proc(Int(1), Int(-1), Cmdi(GO_END), Int(2)); }, Code(2, POP), "1 1 1 2"},
        {"the flag made false", [] { return Proc(Int(1), Int(-1), Cmdi(GO_END), Int(2)); }, MakeInt(1, 0), "1 1 1 2"},
        {"GO_END in a loop's body ends the pass",
         [] { return Proc(Int(3), AsData(Proc(Int(7), Int(-1), Cmdi(GO_END), Int(8))), Cmdi(DO_LOOPS)); }, none,
         "7 7 7 7 7 7 7 7 7"},
        {"GO_END in a branch",
         [] { return Proc(Seq(Proc(Int(-1)), Proc(Int(4), Int(-1), Cmdi(GO_END), Int(5))), Cmdi(IF_THEN), Int(6)); },
         none, "4 6 4 6 4 6"},
    });
}

TEST(MivLoopSteps, TheTopObjectFolded) {
    using namespace mivIntrinsic;
    // With 1 on top, ADD 2 leaves 3 and LESS 2 leaves 0. MakeInt(3, 10) makes the third run's
    // operand 10, giving 11. Code(4, MULT) makes the third run 1 times 2. "a loop of folds" adds 2
    // five times to 0, leaving 10.
    RunCases({
        {"a number added", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); }, none,
         "3 3 3"},
        {"a decimal added", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Dec(0.5), Add(), Cmdi(END_OP)); }, none,
         "d:1.5 d:1.5 d:1.5"},
        {"a name's number subtracted",
         [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"a"), OpPushed(mivOp::SUB), Cmdi(END_OP)); }, none,
         "4 4 4"},
        {"a comparison", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), OpPushed(mivOp::LESS), Cmdi(END_OP)); },
         none, "0 0 0"},
        {"a division by zero", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(0), OpPushed(mivOp::DIV), Cmdi(END_OP)); },
         none, nullptr},
        {"a text on top", [] { return Proc(Str(u"x"), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); }, none,
         nullptr},
        {"a text operand", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Str(u"y"), Add(), Cmdi(END_OP)); }, none,
         nullptr},
        {"a name of a body", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"p"), Add(), Cmdi(END_OP)); }, none,
         nullptr},
        {"a missing name", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"none"), Add(), Cmdi(END_OP)); }, none,
         nullptr},
        {"nothing on top", [] { return Proc(Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); }, none, nullptr},
        {"a power", [] { return Proc(Int(2), Cmdi(START_OP), Cmdi(SWAP), Int(3), OpPushed(mivOp::POWER), Cmdi(END_OP)); },
         none, nullptr},
        {"on the operator stack",
         [] { return Proc(Int(1), Add(), Int(2), Cmdi(SET_STACK), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP), Int(1), Cmdi(SET_STACK)); },
         none, nullptr},
        {"SWAP made a pop", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); }, Code(2, POP),
         nullptr},
        {"the operand made another number", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); },
         MakeInt(3, 10), "3 3 11"},
        {"the operator changed", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); },
         Code(4, mivOp::MULT), "3 3 2"},
        {"the operator made a number", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); },
         MakeInt(4, 7), nullptr},
        {"END_OP made a number", [] { return Proc(Int(1), Cmdi(START_OP), Cmdi(SWAP), Int(2), Add(), Cmdi(END_OP)); },
         MakeInt(5, 7), nullptr},
        {"a loop of folds", [] { return Proc(Int(0), Int(5), AsData(TopFold(Int(2))), Cmdi(DO_LOOPS)); }, none, "10 10 10"},
        {"a loop of folds whose body is changed",
         [] { return Proc(Int(0), Int(5), AsData(TopFold(Int(2))), Cmdi(DO_LOOPS)); },
         [](mivSequence& s) { *s.EditAt(2) = AsData(TopFold(Int(3), mivOp::SUB)); }, nullptr},
        {"a loop of folds of a redefined name",
         [] { return Proc(Int(0), Int(3), AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"a"), Add(), Cmdi(END_OP), Exe(kRedefine))), Cmdi(DO_LOOPS)); },
         none, nullptr},
    });
}

// A condition of IF_THEN that compares a copy of the top object
// (COPY_TOP, then the copy folded): decided without the copy being made.
mivObject OnCopy(mivObject operand, uint32_t op) {
    // The condition is COPY_TOP followed by a copy of each fold element, so in it the operand is
    // element 3 and the operator element 4.
    mivObject condition = Proc(Cmdi(mivIntrinsic::COPY_TOP));
    mivObject fold = TopFold(std::move(operand), op);
    for (int32_t i = 0; i < fold.GetSequence()->GetCount(); ++i) {
        mivObject copy;
        // Each element is copied by assignment before MoveIn takes it, so fold stays whole while
        // it is walked.
        copy = *fold.GetSequence()->At(i);
        condition.GetSequence()->MoveIn(copy);
    }
    return condition;
}

TEST(MivLoopSteps, ConditionsOnACopyOfTheTop) {
    using namespace mivIntrinsic;
    // The list is element 1; its first condition's operator is element 4 of
    // the condition.
    const auto condition = [](mivSequence& s) { return s.EditAt(1)->GetSequence()->EditAt(0)->GetSequence(); };
    // The condition lambda reaches the first condition: element 0 of the list at element 1 of the
    // body. With 1 on top, 2 GREAT is true and IF_THEN pushes 7. With 3 on top it is false and the
    // default pushes 8. Changing the operator to LESS makes the third run false, with no default,
    // so that run leaves only 1: "1 7 1 7 1". With nothing on top, no branch pushes anything.
    RunCases({
        {"true", [] { return Proc(Int(1), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); }, none,
         "1 7 1 7 1 7"},
        {"false, then the default",
         [] { return Proc(Int(3), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7)), Proc(Int(8))), Cmdi(IF_THEN)); }, none,
         "3 8 3 8 3 8"},
        {"a decimal on top", [] { return Proc(Dec(1.5), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); },
         none, "d:1.5 7 d:1.5 7 d:1.5 7"},
        {"a text on top", [] { return Proc(Str(u"x"), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); },
         none, nullptr},
        {"nothing on top", [] { return Proc(Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); }, none, ""},
        {"an answer that is no truth",
         [] { return Proc(Int(1), Seq(OnCopy(Int(2), mivOp::DIV), Proc(Int(7))), Cmdi(IF_THEN)); }, none, nullptr},
        {"a name redefined between runs",
         [] { return Proc(Int(1), Seq(OnCopy(Cmd(u"a"), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN), Exe(kRedefine)); },
         none, nullptr},
        {"on the operator stack",
         [] { return Proc(Add(), Int(2), Cmdi(SET_STACK), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN), Int(1), Cmdi(SET_STACK)); },
         none, nullptr},
        {"the condition's operator changed",
         [] { return Proc(Int(1), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); },
         [condition](mivSequence& s) { condition(s)->EditAt(4)->SetValue(mivValue(static_cast<uint32_t>(mivOp::LESS))); },
         "1 7 1 7 1"},
        {"the condition's COPY_TOP made a number",
         [] { return Proc(Int(1), Seq(OnCopy(Int(2), mivOp::GREAT), Proc(Int(7))), Cmdi(IF_THEN)); },
         [condition](mivSequence& s) { *condition(s)->EditAt(0) = Int(0); }, nullptr},
        {"the condition attaches the debugger",
         [] { return Proc(Int(1), Seq(Proc(Exe(kAttach), Cmdi(COPY_TOP), Cmdi(START_OP), Cmdi(SWAP), Int(2), OpPushed(mivOp::GREAT), Cmdi(END_OP)), Proc(Int(7))), Cmdi(IF_THEN)); },
         none, "1 7 1 7 1 7"},
        {"a repeat that breaks on a copy of the top",
         [] {
             // The body adds 1 to the top and breaks once 4 <= the copy. From 0 that takes four
             // passes and leaves 4 per run.
             mivObject body = TopFold(Int(1));
             mivObject list = Seq(OnCopy(Int(4), mivOp::LESS_EQ), Proc(Cmdi(BREAK)));
             body.GetSequence()->MoveIn(list);
             mivObject command = Cmdi(IF_THEN);
             body.GetSequence()->MoveIn(command);
             // The start value 0 comes first and the body last, right before DO_REPEAT.
             return Proc(Int(0), AsData(std::move(body)), Cmdi(DO_REPEAT));
         },
         none, "4 4 4"},
    });
}

// DO_WHILE and DO_UNTIL whose condition is answered at once (an operation
// that only computes, or a comparison of a copy of the top).
mivObject WhileLoop(uint32_t command, mivObject condition, mivObject body) {
    // The order is start value 0, condition, body, command. The rows edit the condition through
    // element 1 of this sequence.
    return Proc(Int(0), AsData(std::move(condition)), AsData(std::move(body)), Cmdi(command));
}
mivObject Compare(mivObject left, uint32_t op, mivObject right) {
    // The right operand comes before the operator and the left after it. Compare(Int(1), ADD,
    // Int(2)) answers with the number 3.
    return Proc(Cmdi(mivIntrinsic::START_OP), std::move(right), OpPushed(op), std::move(left), Cmdi(mivIntrinsic::END_OP));
}

TEST(MivLoopSteps, LoopConditionsAnsweredAtOnce) {
    using namespace mivIntrinsic;
    // The copy of the counter is compared against 4 each pass, and the fold adds 1 until the test
    // fails, leaving 4. The last row sets the condition's element 3, its operand, to 6, so the
    // third run counts to 6: "4 4 6". "while a name is below 8" works on a, not on the 0 on the
    // stack, which stays. The answer 3 lets DO_UNTIL run its body once, taking 0 to 1.
    RunCases({
        {"while a copy of the top is below 4",
         [] { return WhileLoop(DO_WHILE, OnCopy(Int(4), mivOp::GREAT), TopFold(Int(1))); }, none, "4 4 4"},
        {"until a copy of the top reaches 4",
         [] { return WhileLoop(DO_UNTIL, OnCopy(Int(4), mivOp::LESS_EQ), TopFold(Int(1))); }, none, "4 4 4"},
        {"while a name is below 8",
         [] {
             return WhileLoop(DO_WHILE, Compare(Cmd(u"a"), mivOp::LESS, Int(8)),
                              Proc(Compare(Cmd(u"a"), mivOp::ADD, Int(1)), Str(u"a"), Cmdi(ASN_DICT_ITEM)));
         },
         none, "0 0 0"},
        {"a condition whose answer is a decimal",
         [] { return WhileLoop(DO_WHILE, Compare(Int(1), mivOp::DIV, Int(2)), TopFold(Int(1))); }, none, nullptr},
        {"a condition whose answer is a number",
         [] { return WhileLoop(DO_UNTIL, Compare(Int(1), mivOp::ADD, Int(2)), TopFold(Int(1))); }, none, "1 1 1"},
        {"a condition on a name redefined by the body",
         [] { return WhileLoop(DO_WHILE, Compare(Cmd(u"a"), mivOp::EQUAL, Int(5)), Proc(Int(9), Exe(kRedefine))); },
         none, nullptr},
        {"a body that attaches the debugger",
         [] { return WhileLoop(DO_WHILE, OnCopy(Int(3), mivOp::GREAT), Proc(Exe(kAttach), Cmdi(START_OP), Cmdi(SWAP), Int(1), Add(), Cmdi(END_OP))); },
         none, "3 3 3"},
        {"the condition changed before the third run",
         [] { return WhileLoop(DO_WHILE, OnCopy(Int(4), mivOp::GREAT), TopFold(Int(1))); },
         [](mivSequence& s) { s.EditAt(1)->GetSequence()->EditAt(3)->SetValue(mivValue(int32_t{6})); }, "4 4 6"},
    });
}

// SWITCH: a key, a comparison (an operator or a command) and a list of
// value and body pairs with an optional default.
mivObject SwitchOn(mivObject key, mivObject compare, mivObject list) {
    // The indices are list 0, comparison 1, key 2 and SWITCH 3. MakeInt(2, 1), Code(1, N_EQUAL),
    // Code(3, POP) and EditAt(0) in the rows rely on them.
    return Proc(std::move(list), AsData(std::move(compare)), std::move(key), Cmdi(mivIntrinsic::SWITCH));
}
mivObject Pairs() {
    // The value-and-body pairs are 0 with 10, 1 with 11, and 2 with 12, which breaks before 99. A
    // last unpaired body pushing 13 is the default.
    return Seq(Int(0), Proc(Int(10)), Int(1), Proc(Int(11)), Int(2), Proc(Int(12), Cmdi(mivIntrinsic::BREAK), Int(99)),
               Proc(Int(13)));
}

TEST(MivLoopSteps, Switch) {
    using namespace mivIntrinsic;
    // Under EQUAL, key 0 picks 10, and key 7 matches nothing and gets the default 13. The decimal
    // 1.0 matches 1 and gets 11. Under N_EQUAL, key 0 fails against value 0 and first holds
    // against 1, so the third run gives 11. BREAK in the chosen body keeps 99 off the stack. With
    // no default, or an empty list, an unmatched key leaves nothing.
    RunCases({
        {"the first value", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Pairs()); }, none, "10 10 10"},
        {"the second value", [] { return SwitchOn(Int(1), Opri(mivOp::EQUAL), Pairs()); }, none, "11 11 11"},
        {"a break in the chosen body", [] { return SwitchOn(Int(2), Opri(mivOp::EQUAL), Pairs()); }, none, "12 12 12"},
        {"the default", [] { return SwitchOn(Int(7), Opri(mivOp::EQUAL), Pairs()); }, none, "13 13 13"},
        {"a decimal key", [] { return SwitchOn(Dec(1.0), Opri(mivOp::EQUAL), Pairs()); }, none, "11 11 11"},
        {"a text key", [] { return SwitchOn(Str(u"k"), Opri(mivOp::EQUAL), Pairs()); }, none, nullptr},
        {"a name key", [] { return SwitchOn(Cmd(u"a"), Opri(mivOp::LESS), Pairs()); }, none, nullptr},
        {"text values", [] { return SwitchOn(Str(u"b"), Opri(mivOp::EQUAL), Seq(Str(u"a"), Proc(Int(1)), Str(u"b"), Proc(Int(2)))); },
         none, nullptr},
        {"no default, nothing chosen", [] { return SwitchOn(Int(5), Opri(mivOp::EQUAL), Seq(Int(0), Proc(Int(1)))); }, none, ""},
        {"an empty list", [] { return SwitchOn(Int(5), Opri(mivOp::EQUAL), Seq()); }, none, ""},
        {"a comparison that is no truth", [] { return SwitchOn(Int(1), Opri(mivOp::DIV), Pairs()); }, none, nullptr},
        {"a comparison by a command", [] { return SwitchOn(Int(1), Cmd(u"p"), Pairs()); }, none, nullptr},
        {"a comparison of another type", [] { return SwitchOn(Int(1), Int(3), Pairs()); }, none, nullptr},
        {"a body that fails", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Seq(Int(0), Proc(Cmd(u"none")))); }, none, nullptr},
        {"a value that fails", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Seq(Cmd(u"none"), Proc(Int(1)))); }, none, nullptr},
        {"bodies given as names", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Seq(Int(0), Cmd(u"p"))); }, none, "1 1 1"},
        {"the key changed", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Pairs()); }, MakeInt(2, 1), "10 10 11"},
        {"the comparison changed", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Pairs()); }, Code(1, mivOp::N_EQUAL),
         "10 10 11"},
        {"the list changed", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Pairs()); },
         [](mivSequence& s) { *s.EditAt(0) = Seq(Int(0), Proc(Int(40))); }, "10 10 40"},
        {"SWITCH made a pop", [] { return SwitchOn(Int(0), Opri(mivOp::EQUAL), Pairs()); }, Code(3, POP), nullptr},
        {"a value that attaches the debugger",
         [] { return SwitchOn(Int(1), Opri(mivOp::EQUAL), Seq(Proc(Exe(kAttach), Int(0)), Proc(Int(1)), Int(1), Proc(Int(2)))); },
         none, "2 2 2"},
        {"a list that its body shortens",
         [] { return SwitchOn(Int(1), Opri(mivOp::EQUAL), Seq(Int(0), Proc(Int(1)), Int(1), Proc(Exe(kEdit)), Int(2), Proc(Int(3)))); },
         none, nullptr},
        {"a recursion through SWITCH", [] { return Proc(Int(6), Cmd(u"down")); }, none, "0 0 0"},
    });
}

// Builds one random body from a seed.
class BodyMaker {
public:
    // The same seed draws the same numbers in the same order, so each path builds the same body.
    explicit BodyMaker(uint32_t seed) : random_(seed) {}

    // elements counts pieces, and one piece may add several elements or a whole loop.
    mivObject Body(int elements) {
        mivObject body = Proc();
        for (int i = 0; i < elements; ++i) AddPiece(*body.GetSequence(), 0);
        return body;
    }

private:
    // Gives 0 to n-1 by remainder; n must be positive, since 0 would divide by zero.
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    static void Add(mivSequence& s, mivObject o) { s.MoveIn(o); }
    // The elements of a body added one by one (copies).
    static void AddAll(mivSequence& s, const mivObject& body) {
        for (int32_t i = 0; i < body.GetSequence()->GetCount(); ++i) {
            mivObject copy;
            copy = *body.GetSequence()->At(i);
            s.MoveIn(copy);
        }
    }

    mivObject Operand() {
        // Two chances in six of a number from -2 to 4, and one of a decimal 0, 0.5, 1 or 1.5. One
        // chance is the text "x" and two are a name, "none" among them, which has no definition.
        switch (Below(6)) {
        case 0:
        case 1: return Int(Below(7) - 2);
        case 2: return Dec(0.5 * Below(4));
        case 3: return Str(u"x");
        default: {
            static const char16_t* const names[] = {u"a", u"b", u"c", u"t", u"p", u"none"};
            return Cmd(names[Below(6)]);
        }
        }
    }
    uint32_t Op() {
        // Eight operators, each drawn with the same chance.
        static const uint32_t ops[] = {mivOp::ADD, mivOp::SUB, mivOp::MULT, mivOp::DIV, mivOp::LESS, mivOp::EQUAL,
                                       mivOp::GREAT_EQ, mivOp::POWER};
        return ops[Below(8)];
    }

    mivObject SmallBody(int depth) {
        mivObject body = Proc();
        // One to three pieces one level deeper, so AddPiece's limit on nesting applies to them.
        for (int i = 1 + Below(3); i > 0; --i) AddPiece(*body.GetSequence(), depth + 1);
        return body;
    }

    void AddPiece(mivSequence& s, int depth) {
        using namespace mivIntrinsic;
        // Below depth 2 all 22 choices are open; from depth 2 only the first 14, none of which
        // holds a loop, SWITCH or IF_THEN. Small bodies therefore nest at most two levels below
        // the top body.
        switch (Below(depth < 2 ? 22 : 14)) {
        case 0:
        case 1: {
            // A whole fold spliced in element by element, with a random operand and operator.
            mivObject fold = TopFold(Operand(), Op());
            AddAll(s, fold);
            break;
        }
        // A plain number from -1 to 4.
        case 2: Add(s, Int(Below(6) - 1)); break;
        case 3: Add(s, Operand()); break;
        case 4: Add(s, Cmdi(COPY_TOP)); break;
        case 5:
            // A count from 0 to 4, so a copy of the count's own place or from below the stack can
            // come up.
            Add(s, Int(Below(5)));
            Add(s, Cmdi(COPY_ANY));
            break;
        case 6:
            // A count of 0 to 4 and places from -2 to 2, so rolls of nothing, by nothing and
            // backwards are included.
            Add(s, Int(Below(5)));
            Add(s, Int(Below(5) - 2));
            Add(s, Cmdi(ROLL));
            break;
        case 7: Add(s, Cmdi(Below(2) == 0 ? SWAP : POP)); break;
        case 8:
            // A flag of 0 goes on and -1 ends, as in the GoEnd table.
            Add(s, Int(Below(2) == 0 ? 0 : -1));
            Add(s, Cmdi(GO_END));
            break;
        // GO_END takes whatever is on top as its flag, a number or not.
        case 9: Add(s, Cmdi(GO_END)); break;
        case 10:
            // Rarely: a debugger attached, names redefined, the body edited.
            switch (Below(6)) {
            // Each hook gets one draw in six; the other three draws give the number 3.
            case 0: Add(s, Exe(kAttach)); break;
            case 1: Add(s, Exe(kRedefine)); break;
            case 2: Add(s, Exe(kEdit)); break;
            default: Add(s, Int(3)); break;
            }
            break;
        // START_OP, an operator and END_OP also come alone, so unbalanced operations reach the
        // loop.
        case 11: Add(s, Cmdi(START_OP)); break;
        case 12: Add(s, OpPushed(Op())); break;
        case 13: Add(s, Cmdi(END_OP)); break;
        case 14:
        case 15: {
            // SWITCH over numbers, mostly with an operator.
            mivObject list = Seq();
            // Zero to four pairs, each value a random operand one time in four, and a default half
            // the time. The comparison is the name p one time in five, else EQUAL or LESS. The key
            // is drawn like a value, and the order list, comparison, key matches SwitchOn.
            for (int i = Below(5); i > 0; --i) {
                Add(*list.GetSequence(), Below(4) == 0 ? Operand() : Int(Below(4)));
                Add(*list.GetSequence(), SmallBody(depth));
            }
            if (Below(2) == 0) Add(*list.GetSequence(), SmallBody(depth));
            Add(s, std::move(list));
            Add(s, AsData(Below(5) == 0 ? Cmd(u"p") : Opri(Below(2) == 0 ? mivOp::EQUAL : mivOp::LESS)));
            Add(s, Below(4) == 0 ? Operand() : Int(Below(4)));
            Add(s, Cmdi(SWITCH));
            break;
        }
        case 16:
            // A count of 0 to 3, so a loop that never runs its body can occur.
            Add(s, Int(Below(4)));
            Add(s, AsData(SmallBody(depth)));
            Add(s, Cmdi(DO_LOOPS));
            break;
        case 17:
            // Three numbers, 0 to 4, 0 to 2 and 1 to 2, then the body.
            Add(s, Int(Below(5)));
            Add(s, Int(Below(3)));
            Add(s, Int(1 + Below(2)));
            Add(s, AsData(SmallBody(depth)));
            Add(s, Cmdi(DO_FOR));
            break;
        case 18: {
            // A loop that counts a number on top up to a bound: the body
            // adds, the condition compares a copy (while the bound is
            // greater, until it is not).
            // (The body is pushed last: the command pops it first.)
            Add(s, Int(Below(3)));
            // The operator sets both the loop kind and its test: LESS_EQ for DO_UNTIL, GREAT for
            // DO_WHILE. Both stop once the top reaches the bound, for example from 0 with bound 3
            // after three additions.
            const bool until = Below(2) == 0;
            mivObject condition = Proc(Cmdi(COPY_TOP));
            mivObject fold = TopFold(Int(2 + Below(3)), until ? mivOp::LESS_EQ : mivOp::GREAT);
            AddAll(*condition.GetSequence(), fold);
            Add(s, AsData(std::move(condition)));
            Add(s, AsData(TopFold(Int(1))));
            Add(s, Cmdi(until ? DO_UNTIL : DO_WHILE));
            break;
        }
        case 19: {
            // DO_REPEAT that breaks from an IF_THEN after a few passes.
            Add(s, Int(0));
            // From 0 the body adds 1 and breaks when 3 <= the copy, which takes three passes. One
            // time in three, a hook element is appended after the IF_THEN.
            mivObject body = TopFold(Int(1));
            mivObject condition = Proc(Cmdi(COPY_TOP));
            mivObject fold = TopFold(Int(3), mivOp::LESS_EQ);
            AddAll(*condition.GetSequence(), fold);
            Add(*body.GetSequence(), Seq(std::move(condition), Proc(Cmdi(BREAK))));
            Add(*body.GetSequence(), Cmdi(IF_THEN));
            if (Below(3) == 0) Add(*body.GetSequence(), Exe(Below(2) == 0 ? kRedefine : kAttach));
            Add(s, AsData(std::move(body)));
            Add(s, Cmdi(DO_REPEAT));
            break;
        }
        case 20:
            // The sequence 1, 2, 3 for DO_WITH, followed by a small body.
            Add(s, IntSeq({1, 2, 3}));
            Add(s, AsData(SmallBody(depth)));
            Add(s, Cmdi(DO_WITH));
            break;
        default:
            // A condition body pushing 0 or -1, then a body for when it holds and another as the
            // default.
            Add(s, Seq(Proc(Int(Below(2) == 0 ? 0 : -1)), SmallBody(depth), SmallBody(depth)));
            Add(s, Cmdi(IF_THEN));
            break;
        }
    }

    // The only state. Each Below call draws from it, so the order of the calls above fixes the
    // body a seed gives.
    std::mt19937 random_;
};

// What happens to the body before its third run.
void ChangeBody(mivSequence& s, uint32_t seed) {
    // One element drawn at random is changed, or the body is cut in half. For example, a body of 7
    // elements keeps elements 0 to 2, the other four being cleared, and a body of one element
    // becomes empty.
    std::mt19937 random(seed);
    const int32_t count = s.GetCount();
    // An empty body has nothing to pick, and the remainder below would divide by zero.
    if (count == 0) return;
    mivObject& e = *s.EditAt(static_cast<int32_t>(random() % static_cast<uint32_t>(count)));
    switch (random() % 4) {
    case 0:
        // Only an element with no payload takes the SWAP value; any other stays as it was.
        if (!e.HasPayload()) e.SetValue(mivValue(static_cast<uint32_t>(mivIntrinsic::SWAP)));
        break;
    case 1: e = Int(1); break;
    case 2:
        // Elements past the new count are cleared first, then SetCount shortens the sequence.
        for (int32_t i = count / 2; i < count; ++i) s.EditAt(i)->Clear();
        s.SetCount(count / 2);
        break;
    default: break;
    }
}

TEST(MivLoopSteps, RandomBodiesOnBothPathsAgree) {
    // 600 seeds, each run at bounds 0, 15, 17 and 19.
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        for (const int32_t maxDepth : {0, 15, 17, 19}) {
            const std::string name = "seed " + std::to_string(seed) + " bound " + std::to_string(maxDepth);
            CompareOnBothPaths(name, [seed, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                DefineNames(in);
                // A fresh maker inside the lambda, so each path draws its body from the start of
                // the seed's sequence.
                BodyMaker maker(seed);
                // The body has 2 + seed % 6 pieces, 2 to 7. The change is seeded from seed * 7919,
                // so for one seed both paths get the same edit.
                RunThreeTimes(in, codes, maker.Body(2 + static_cast<int>(seed % 6)), maxDepth,
                              [seed](mivSequence& s) { ChangeBody(s, seed * 7919u); });
            });
            if (::testing::Test::HasFailure()) return;  // the first seed that differs is enough
        }
    }
}

}  // namespace
