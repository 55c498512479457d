// Loops whose IF_THEN takes its other branch after some passes (the
// passes' program, worked out while only one branch had run, is worked out
// again once the other branch can run at once too), against the general
// run: every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told. The cases cover do_for up and down, do_loops
// and do_while, conditions on the counter and on names, branches that
// switch once and back and forth, an error and a break in the branch taken
// later, names redefined between runs and a debugger attached midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;

constexpr uint32_t kRedefine = 9781;  // a newer entry of x (its number plus 10); then the AddNameHooks codes
constexpr uint32_t kAttach = kRedefine + 2;

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(5));
    Define(in, u"a", Int(0));
    Define(in, u"y", Int(0));
    Define(in, u"s", Str(u"s"));
}

void RunCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(cases, {0, 16, 17, 18, 19, 20, 24},
                 [](HookedInterpreter& in) {
                     AddNameHooks(in, kRedefine);
                     DefineNames(in);
                 },
                 {u"x", u"a", u"y"});
}

// `( copy_any 3 op bound )`: the counter of a do_for compared.
mivObject CounterIs(uint32_t op, int32_t bound) {
    return Proc(Cmdi(START_OP), Int(bound), OpPushed(op), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP));
}

// IF_THEN over `condition`, `then` and `otherwise`.
mivObject IfElse(mivObject condition, mivObject then, mivObject otherwise) {
    return Proc(Seq(std::move(condition), std::move(then), std::move(otherwise)), Cmdi(IF_THEN));
}

// A do_for body: the IF_THEN, then the counter popped.
mivObject ForBody(mivObject condition, mivObject then, mivObject otherwise) {
    return Join({IfElse(std::move(condition), std::move(then), std::move(otherwise)), Pop()});
}

}  // namespace

TEST(MivBranchSwitch, LoopsWhoseBranchChangesAgree) {
    RunCases({
        {"do_for down, the else branch from the middle", [] {
             return For(30, -3, 3, ForBody(CounterIs(mivOp::GREAT, 15), Step(u"a", 1), Step(u"y", 1)));
         },
         ""},
        {"do_for up, the then branch to the middle", [] {
             return For(1, 1, 24, ForBody(CounterIs(mivOp::LESS, 9), Step(u"a", 2), Step(u"y", 3)));
         },
         ""},
        {"do_for over a name's bound", [] {
             return For(1, 1, 20, ForBody(Compared(Cmd(u"x"), mivOp::LESS, Int(12)), Step(u"x", 1), Step(u"y", 1)));
         },
         ""},
        {"do_loops back and forth", [] {
             return Loops(40, IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(25)), Step(u"x", 3), Step(u"x", -1)));
         },
         ""},
        {"do_loops, the branches assign two names", [] {
             return Loops(30, Join({IfElse(Compared(Cmd(u"a"), mivOp::LESS, Int(10)), Step(u"a", 1), Step(u"y", 2)),
                                    Step(u"x", 1)}));
         },
         ""},
        {"do_while, the branch changing midway", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(50)),
                          Join({Step(u"x", 1), IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(30)), Step(u"a", 1),
                                                      Step(u"y", 1))}));
         },
         ""},
        {"an error in the branch taken later", [] {
             return For(1, 1, 12, ForBody(CounterIs(mivOp::LESS, 6), Step(u"a", 1),
                                          Assigned(Cmd(u"y"), mivOp::SUB, Cmd(u"s"), u"y")));
         },
         nullptr},
        {"a break in the branch taken later", [] {
             return For(1, 1, 12, ForBody(CounterIs(mivOp::LESS, 6), Step(u"a", 1), Proc(Cmdi(BREAK))));
         },
         nullptr},
        {"x redefined between the runs", [] {
             return Join({For(1, 1, 30, ForBody(Compared(Cmd(u"x"), mivOp::LESS, Int(30)), Step(u"a", 1),
                                                Step(u"y", 1))),
                          Hook(kRedefine)});
         },
         ""},
        {"a debugger attached midway", [] {
             return Join({For(30, -1, 1, ForBody(CounterIs(mivOp::GREAT, 20), Step(u"a", 1), Step(u"y", 1))),
                          Hook(kAttach)});
         },
         ""},
    });
}
