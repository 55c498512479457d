// Steps of loop bodies done at once, against the general run: an IF_THEN
// element over a list of one pair (answered without the walk over pairs),
// a chosen branch that is one operation (run with no frame), POP of a text where it lies (the names kept from the pass stay valid),
// and DO_WITH's next element that owns something pushed without the
// command's step. Every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told.
//
// The cases break from the start, the middle and the end of a pass, end
// the body early, fail inside the branch, meet lists and conditions that
// cannot be answered at once; redefine, hide and remove names inside and
// between the passes, attach a debugger midway, change a branch between
// passes, make the dictionary stack current round a POP, and shorten the
// walked sequence of texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

// The hooks of AddNameHooks, codes in a row from kRedefine, and one more.
constexpr uint32_t kRedefine = 9661;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9662;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9663;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9664;    // the newest entry of "a" taken away at the third call
constexpr uint32_t kShorten = 9665;   // the sequence of the entry "texts" loses its last element
constexpr uint32_t kEditBranch = 9666;  // the loop's first branch loses its last element

// IF_THEN over the elements given (a list of one pair, or any other).
mivObject IfList(mivObject list) { return Proc(std::move(list), Cmdi(IF_THEN)); }
mivObject IfThen(mivObject condition, mivObject then) { return IfList(Seq(std::move(condition), std::move(then))); }
mivObject Break() { return Proc(Cmdi(BREAK)); }

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"texts", Seq(Str(u"k1"), Str(u"k22"), Str(u"k333"), Str(u"k4444")));
}

using StepCase = BodyCase;

void RunCases(const std::vector<StepCase>& cases) {
    RunBodyCases(cases, {0, 10, 11, 12, 13, 14, 24},
                 [](HookedInterpreter& in) {
                     AddNameHooks(in, kRedefine);
                     AddShortenHook(in, kShorten);
                     in.hooks[kEditBranch] = [](HookedInterpreter& h) {
                         // The entry "body" is a loop (its body at element 1)
                         // whose body begins with an IF_THEN's list.
                         mivSequence* loop = TopBody(h, u"body")->At(1)->GetSequence();
                         mivSequence* branch = loop->At(0)->GetSequence()->At(1)->GetSequence();
                         DropLast(branch);
                         return mivRC::SUCCESS;
                     };
                     DefineNames(in);
                 },
                 {u"x", u"y", u"a", u"texts"});
}

TEST(MivLoopIfThenOnePair, BreaksAndEndsFromEachPlaceAgree) {
    RunCases({
        {"a break at the start of the pass", [] {
             return Repeat(Join({IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(5)), Break()), Step(u"x", 1)}));
         },
         ""},
        {"a break in the middle of the pass", [] {
             return Repeat(Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(7)), Break()),
                                 Step(u"y", 2)}));
         },
         ""},
        {"a break at the end of the pass", [] {
             return Repeat(Join({Step(u"x", 2), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(12)), Break())}));
         },
         ""},
        {"a break on the stack's running value", [] {
             return Join({Proc(Int(0)), Repeat(Join({TopFold(Int(1)), IfThen(OnCopy(Int(6), mivOp::LESS_EQ), Break())}))});
         },
         "6 6 6"},
        {"a break out of a counted loop", [] {
             return For(1, 1, 9, Join({IfThen(Compared(Int(3), mivOp::LESS, Cmd(u"x")), Break()), Step(u"x", 1), Pop()}));
         },
         nullptr},
        {"a break in a walk", [] {
             return With(IntSeq({4, 5, 6, 7}),
                         Join({Proc(Cmdi(POP)), Step(u"x", 3), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(6)), Break())}));
         },
         ""},
        {"GO_END in the branch", [] {
             return For(1, 1, 4, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Proc(Int(1), Cmdi(GO_END))),
                                       Step(u"x", 1), Pop()}));
         },
         nullptr},
        {"END in the branch", [] {
             return Loops(4, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::EQUAL, Int(3)), Proc(Cmdi(END))),
                                   Step(u"y", 1)}));
         },
         nullptr},
        {"a branch that runs on", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Step(u"y", 5)), Step(u"x", 1)}));
         },
         ""},
        {"an empty branch", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Proc()), Step(u"x", 1)}));
         },
         ""},
    });
}

TEST(MivLoopIfThenOnePair, ListsAndConditionsOfOtherKindsAgree) {
    RunCases({
        {"a branch that fails", [] {
             return Loops(3, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(2)),
                                                         Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"y"))}));
         },
         nullptr},
        {"a condition over a text", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"s"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         nullptr},
        {"a condition over a decimal", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"d"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         ""},
        {"a condition that is a sum", [] {
             return Loops(4, Join({IfThen(Compared(Cmd(u"x"), mivOp::ADD, Int(-2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         ""},
        {"a condition of two statements", [] {
             return Loops(3, Join({IfThen(Join({Step(u"y", 1), Compared(Cmd(u"x"), mivOp::LESS, Int(3))}), Step(u"y", 7)),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a condition that is a number", [] {
             return Loops(2, Join({IfThen(Int(-1), Step(u"y", 1)), Step(u"x", 1)}));
         },
         nullptr},
        {"a branch that is a number", [] {
             return Loops(2, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Int(4)), Step(u"x", 1)}));
         },
         nullptr},
        {"a list of the other branch alone", [] { return Loops(2, Join({IfList(Seq(Step(u"y", 1))), Step(u"x", 1)})); },
         ""},
        {"a list of a pair and the other branch", [] {
             return Loops(4, Join({IfList(Seq(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1), Step(u"y", 10))),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a list of two pairs", [] {
             return Loops(4, Join({IfList(Seq(Compared(Cmd(u"x"), mivOp::LESS, Int(2)), Step(u"y", 1),
                                              Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Step(u"y", 100))),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a condition over a name not defined", [] {
             return Loops(2, Join({IfThen(Compared(Cmd(u"none"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         nullptr},
    });
}

TEST(MivLoopIfThenOnePair, NamesChangedAndDebuggerAttachedAgree) {
    RunCases({
        {"x redefined in the branch", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(30)), Hook(kRedefine)), Step(u"y", 1)}));
         },
         ""},
        {"x redefined before the condition", [] {
             return Loops(4, Join({Hook(kRedefine), IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(25)), Step(u"y", 1))}));
         },
         ""},
        {"x redefined in the condition", [] {
             return Loops(4, Join({IfThen(Join({Hook(kRedefine), Compared(Cmd(u"x"), mivOp::LESS, Int(25))}),
                                          Step(u"y", 1))}));
         },
         ""},
        {"x hidden and shown again between the conditions", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(20)), Step(u"y", 1)), Hook(kToggle)}));
         },
         nullptr},
        {"the operand a taken away", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"a"), mivOp::EQUAL, Int(3)), Step(u"y", 1)), Hook(kRemove)}));
         },
         nullptr},
        {"the debugger attached in the branch", [] {
             return Repeat(Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Hook(kAttach)),
                                 IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(12)), Break())}));
         },
         ""},
        {"the debugger attached before the IF_THEN", [] {
             return Repeat(Join({Step(u"x", 1), Hook(kAttach), IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(9)), Break())}));
         },
         ""},
    });
}

// The chosen branch is one operation: run with no frame where it can be.
TEST(MivLoopIfThenBranchOperation, BranchesOfOneOperationAgree) {
    RunCases({
        {"a branch taken in every pass", [] {
             return For(1, 1, 6, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(100)), Step(u"y", 1)), Pop()}));
         },
         ""},
        {"a branch taken in some passes", [] {
             return Loops(6, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(3)), Step(u"y", 2))}));
         },
         ""},
        {"a branch that pushes its result", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Compared(Cmd(u"x"), mivOp::MULT, Int(7))),
                                   Step(u"x", 1)}));
         },
         "7 14 21 28 35 42 49 56"},
        {"a branch that appends to a text", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Assigned(Cmd(u"s"), mivOp::ADD, Str(u"t"), u"s")),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a branch that stores a decimal", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Assigned(Cmd(u"d"), mivOp::ADD, Int(1), u"y")),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a branch that fails", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"y")),
                                   Step(u"x", 1)}));
         },
         nullptr},
        {"a branch over a name not defined", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Step(u"none", 1)), Step(u"x", 1)}));
         },
         nullptr},
        {"a branch that makes a name", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Assigned(Cmd(u"x"), mivOp::ADD, Int(1), u"fresh")),
                                   Step(u"x", 1)}));
         },
         nullptr},
        {"the other branch of a list of three", [] {
             return Loops(5, Join({IfList(Seq(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1), Step(u"y", 10))),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the second pair's branch", [] {
             return Loops(5, Join({IfList(Seq(Compared(Cmd(u"x"), mivOp::LESS, Int(2)), Step(u"y", 1),
                                              Compared(Cmd(u"x"), mivOp::LESS, Int(5)), Step(u"y", 100))),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the branch cut short between passes", [] {
             // From the second pass the branch leaves its sum and the label.
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Step(u"y", 1)), Hook(kEditBranch)}));
         },
         nullptr},
        {"x redefined between passes", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"y"), mivOp::LESS, Int(9)), Step(u"x", 1)), Hook(kRedefine)}));
         },
         ""},
        {"x hidden and shown again between passes", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"y"), mivOp::LESS, Int(9)), Step(u"x", 2)), Hook(kToggle)}));
         },
         nullptr},
        {"the operand a taken away", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"y"), mivOp::LESS, Int(9)),
                                          Assigned(Cmd(u"a"), mivOp::ADD, Cmd(u"x"), u"y")),
                                   Hook(kRemove)}));
         },
         nullptr},
        {"the debugger attached between passes", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"y"), mivOp::LESS, Int(9)), Step(u"x", 3)), Hook(kAttach)}));
         },
         ""},
    });
}

TEST(MivLoopPopOfText, PopsOfTextsAgree) {
    RunCases({
        {"a text pushed and popped, then names", [] {
             return For(1, 1, 4, Join({Proc(Str(u"t"), Cmdi(POP)), Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"x"), Pop()}));
         },
         ""},
        {"a name pushed as data and popped", [] {
             return Loops(3, Join({Proc(NameData(u"x")), Pop(), Step(u"x", 1)}));
         },
         ""},
        {"an operator pushed as data and popped", [] {
             return Loops(3, Join({Proc(WithAction(Make(mivCreate::OPR, mivValue(u"+")), mivAction::POBSTK)), Pop(), Step(u"x", 1)}));
         },
         ""},
        {"a list popped", [] { return Loops(3, Join({Proc(Seq(Str(u"t"))), Pop(), Step(u"x", 1)})); }, ""},
        {"a pop of an empty stack", [] { return For(1, 1, 3, Join({Step(u"x", 1), Pop(), Pop(), Pop()})); }, nullptr},
        {"x redefined after the pop", [] {
             return Loops(4, Join({Proc(Str(u"t")), Pop(), Hook(kRedefine), Step(u"x", 1), Proc(Str(u"u")), Pop(),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the debugger attached after the pop", [] {
             return Loops(5, Join({Proc(Str(u"t")), Pop(), Hook(kAttach), Step(u"x", 1)}));
         },
         ""},
        {"a pop while the dictionary stack is current", [] {
             // The dictionary with its own x pushed, then popped through
             // the dictionary stack, then the text through the object stack.
             return Loops(3, Join({Proc(Str(u"t")), Hook(kToggle),
                                   Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK), Cmdi(POP),
                                        Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK)),
                                   Pop(), Step(u"x", 1)}));
         },
         ""},
    });
}

TEST(MivLoopWithOwnedElements, WalksOfTextsAndListsAgree) {
    RunCases({
        {"a walk over texts, each popped", [] {
             return With(Cmd(u"texts"), Join({Pop(), Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"x")}));
         },
         ""},
        {"a walk over texts, each kept", [] { return With(Cmd(u"texts"), Proc()); },
         "\"k1\" \"k22\" \"k333\" \"k4444\" \"k1\" \"k22\" \"k333\" \"k4444\" \"k1\" \"k22\" \"k333\" \"k4444\""},
        {"a walk over elements of every kind", [] {
             return With(Seq(Int(1), Str(u"t"), Seq(Int(2)), Dec(0.5), NameData(u"x"), Str(u"u")),
                         Join({Proc(Cmdi(COPY_TOP)), Pop(), Step(u"y", 1), Pop()}));
         },
         ""},
        {"a walk whose texts are counted", [] {
             return With(Cmd(u"texts"), Join({Step(u"x", 1), Proc(Cmdi(SWAP)), Pop()}));
         },
         nullptr},
        {"a walk that shortens its texts", [] { return With(Cmd(u"texts"), Join({Pop(), Step(u"x", 1), Hook(kShorten)})); },
         ""},
        {"a walk that breaks", [] {
             return With(Cmd(u"texts"), Join({Pop(), Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(2)), Break())}));
         },
         ""},
        {"x redefined in a walk over texts", [] {
             return With(Cmd(u"texts"), Join({Pop(), Hook(kRedefine), Step(u"y", 1)}));
         },
         ""},
        {"the debugger attached in a walk over texts", [] {
             return With(Cmd(u"texts"), Join({Hook(kAttach), Pop(), Step(u"x", 1)}));
         },
         ""},
        {"a walk over texts that fails", [] {
             return With(Cmd(u"texts"), Join({Assigned(Cmd(u"x"), mivOp::SUB, Cmd(u"s"), u"x")}));
         },
         nullptr},
    });
}

}  // namespace
