// Operations of three or more operands (`( n + c + d )`: START_OP, the
// operands with an operator pushed between each two, END_OP, maybe the
// assignment of the result), which the threaded form runs at once and in
// a loop's passes, against the general run: every case runs without a
// debugger and with a silent one (tests/engine/PathCompare.h), at several
// nesting bounds, and must leave the same codes, stacks (the operator
// stack keeps the operators END_OP does not take), dictionaries, failed
// objects and what a debugger attached midway is told. The cases cover
// numbers, names, decimals, the order of subtraction and division,
// wrap-around, operands the fast way leaves to the general one (texts,
// lists, names bound to nothing, a divisor 0, more operands than it takes,
// a comparison), results pushed and assigned (to the operand's own name,
// a name bound to nothing, an entry that holds a list), loops of every
// kind with errors and breaks inside, names redefined between passes and
// a debugger attached midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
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

constexpr uint32_t kRedefine = 9761;  // a newer entry of x (its number plus 10); then the AddNameHooks codes
constexpr uint32_t kAttach = kRedefine + 2;

void RunCases(const std::vector<BodyCase>& cases) {
    RunOperandCases(cases, kRedefine, {u"x", u"y", u"z", u"s", u"list"});
}

mivObject Op(uint32_t op) { return OpPushed(op); }
// The numbers 1 .. n added by one operation.
mivObject SumOfFirst(int32_t n) {
    mivObject body = Proc(Cmdi(START_OP));
    for (int32_t v = n; v >= 1; --v) {
        mivObject e = Int(v);
        body.GetSequence()->MoveIn(e);
        if (v > 1) {
            mivObject o = OpPushed(mivOp::ADD);
            body.GetSequence()->MoveIn(o);
        }
    }
    Append(*body.GetSequence(), Proc(Cmdi(END_OP)));
    return body;
}

constexpr uint32_t kAdd = mivOp::ADD;
constexpr uint32_t kSub = mivOp::SUB;
constexpr uint32_t kMult = mivOp::MULT;
constexpr uint32_t kDiv = mivOp::DIV;

}  // namespace

TEST(MivManyOperands, PushedResultsAgree) {
    RunCases({
        {"three numbers added", [] { return Many({Int(1), Op(kAdd), Int(2), Op(kAdd), Int(3)}); }, "6 6 6"},
        {"subtracted in order", [] { return Many({Int(10), Op(kSub), Int(2), Op(kSub), Int(1)}); }, "7 7 7"},
        {"mixed operators, the last pushed folds", [] {
             return Many({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kMult), Int(2), Op(kSub), Int(1)});
         },
         nullptr},
        {"names", [] { return Many({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Cmd(u"z")}); }, "10 10 10"},
        {"wrapping around", [] { return Many({Int(2147483647), Op(kAdd), Int(1), Op(kAdd), Int(5)}); },
         "-2147483643 -2147483643 -2147483643"},
        {"multiplied, wrapping around", [] { return Many({Int(65536), Op(kMult), Int(65536), Op(kMult), Int(3)}); },
         "0 0 0"},
        {"a decimal among them", [] { return Many({Cmd(u"x"), Op(kSub), Cmd(u"d"), Op(kSub), Int(1)}); }, nullptr},
        {"divided", [] { return Many({Int(10), Op(kDiv), Int(2), Op(kDiv), Int(4)}); }, nullptr},
        {"a divisor 0", [] { return Many({Int(10), Op(kDiv), Int(0), Op(kDiv), Int(4)}); }, nullptr},
        {"a dividend 0", [] { return Many({Int(0), Op(kDiv), Int(3), Op(kDiv), Int(4)}); }, nullptr},
        {"a decimal divisor 0", [] { return Many({Int(10), Op(kDiv), Int(2), Op(kDiv), Dec(0.0)}); }, nullptr},
        {"a text among them", [] { return Many({Cmd(u"x"), Op(kAdd), Cmd(u"s"), Op(kAdd), Int(1)}); }, nullptr},
        {"a text first", [] { return Many({Cmd(u"s"), Op(kAdd), Int(2), Op(kAdd), Int(1)}); }, nullptr},
        {"a list among them", [] { return Many({Cmd(u"x"), Op(kAdd), Cmd(u"list"), Op(kAdd), Int(1)}); }, nullptr},
        {"a name bound to nothing", [] { return Many({Cmd(u"x"), Op(kAdd), Cmd(u"nothing"), Op(kAdd), Int(1)}); },
         nullptr},
        {"a comparison chain", [] { return Many({Int(1), Op(mivOp::LESS), Int(2), Op(mivOp::LESS), Int(3)}); }, nullptr},
        {"and folds of bits", [] { return Many({Int(7), Op(mivOp::AND), Int(6), Op(mivOp::AND), Int(12)}); }, nullptr},
        {"eight operands", [] { return SumOfFirst(8); }, "36 36 36"},
        {"nine operands", [] { return SumOfFirst(9); }, "45 45 45"},
        {"copies from below", [] {
             return Join({Proc(Int(10), Int(4)),
                          Many({Proc(Int(4), Cmdi(COPY_ANY)), Op(kSub), Proc(Int(3), Cmdi(COPY_ANY)), Op(kSub), Int(1)}),
                          Proc(Cmdi(SWAP), Cmdi(POP), Cmdi(SWAP), Cmdi(POP))});
         },
         "-1 -1 -1"},
        {"four copies added, as a call's arguments", [] {
             return Join({Proc(Int(1), Int(2), Int(3), Int(4)),
                          Many({Proc(Int(8), Cmdi(COPY_ANY)), Op(kAdd), Proc(Int(6), Cmdi(COPY_ANY)), Op(kAdd),
                                Proc(Int(4), Cmdi(COPY_ANY)), Op(kAdd), Proc(Int(2), Cmdi(COPY_ANY))}),
                          Proc(Cmdi(SWAP), Cmdi(POP), Cmdi(SWAP), Cmdi(POP), Cmdi(SWAP), Cmdi(POP), Cmdi(SWAP),
                               Cmdi(POP))});
         },
         nullptr},
        {"copies of operands pushed before", [] {
             return Many({Proc(Int(1), Cmdi(COPY_ANY)), Op(kSub), Proc(Int(2), Cmdi(COPY_ANY)), Op(kSub), Int(6),
                          Op(kMult), Int(7)});
         },
         nullptr},
        {"a copy of the MARK", [] { return Many({Proc(Int(3), Cmdi(COPY_ANY)), Op(kAdd), Int(2), Op(kAdd), Int(1)}); },
         nullptr},
        {"a copy of a text", [] {
             return Join({Proc(Str(u"t")), Many({Proc(Int(4), Cmdi(COPY_ANY)), Op(kAdd), Int(2), Op(kAdd), Int(1)})});
         },
         nullptr},
        {"a copy below the bottom", [] { return Many({Proc(Int(90), Cmdi(COPY_ANY)), Op(kAdd), Int(2), Op(kAdd), Int(1)}); },
         nullptr},
        {"a copy of a decimal", [] {
             return Join({Proc(Dec(2.5)), Many({Proc(Int(4), Cmdi(COPY_ANY)), Op(kMult), Int(2), Op(kSub), Int(1)}),
                          Proc(Cmdi(SWAP), Cmdi(POP))});
         },
         nullptr},
        {"an operation among them", [] {
             return Join({Proc(Cmdi(START_OP), Int(1), OpPushed(kAdd)), Compared(Cmd(u"x"), kMult, Int(2)),
                          Proc(OpPushed(kAdd), Cmd(u"a"), Cmdi(END_OP))});
         },
         nullptr},
    });
}

TEST(MivManyOperands, AssignedLoopsAndChangesAgree) {
    RunCases({
        {"x := x + a + 1", [] { return ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"x"); }, ""},
        {"y := x * a - z", [] { return ManyAssigned({Cmd(u"x"), Op(kMult), Cmd(u"a"), Op(kSub), Cmd(u"z")}, u"y"); },
         ""},
        {"a new name assigned", [] { return ManyAssigned({Cmd(u"x"), Op(kAdd), Int(1), Op(kAdd), Int(2)}, u"fresh"); },
         nullptr},
        {"an entry that holds a list assigned", [] {
             return ManyAssigned({Cmd(u"x"), Op(kAdd), Int(1), Op(kAdd), Int(2)}, u"list");
         },
         ""},
        {"in a do_loops", [] {
             return Loops(4, ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Cmd(u"z")}, u"x"));
         },
         ""},
        {"in a do_loops with another step", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kSub), Int(1)}, u"y"), Step(u"x", 2)}));
         },
         ""},
        {"in a do_for, the counter popped", [] {
             return For(1, 1, 5, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kAdd), Int(1)}, u"y"), Pop()}));
         },
         ""},
        {"in a do_while's body", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(40)),
                          ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"x"));
         },
         ""},
        {"a decimal in a later pass", [] {
             return Loops(3, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Int(1), Op(kAdd), Int(2)}, u"x"),
                                   ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"d"), Op(kAdd), Cmd(u"x")}, u"y")}));
         },
         ""},
        {"a division by 0 in a later pass", [] {
             return Loops(3, Join({Step(u"z", -1), ManyAssigned({Int(10), Op(kDiv), Cmd(u"z"), Op(kDiv), Int(1)}, u"y")}));
         },
         nullptr},
        {"a text in a later pass", [] {
             return Loops(3, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kAdd), Int(1)}, u"y"),
                                   Proc(Str(u"t"), Str(u"x"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"in a do_for, the counter copied", [] {
             return For(1, 1, 6, Join({Many({Cmd(u"y"), Op(kAdd), Proc(Int(3), Cmdi(COPY_ANY)), Op(kMult), Int(2)}),
                                       Proc(Str(u"y"), Cmdi(ASN_DICT_ITEM)), Pop()}));
         },
         ""},
        {"a break inside", [] {
             return Repeat(Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"x"),
                                 Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(30)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
        {"x redefined between the passes", [] {
             return Loops(3, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"y"),
                                   Hook(kRedefine)}));
         },
         ""},
        {"a dictionary with its own x pushed and taken off", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"x"),
                                   Hook(kRedefine + 1)}));
         },
         nullptr},
        {"a's entry taken away", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"y"),
                                   Hook(kRedefine + 3)}));
         },
         nullptr},
        {"a debugger attached midway", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kMult), Int(2)}, u"x"),
                                   Many({Cmd(u"x"), Op(kSub), Int(1), Op(kSub), Int(2)}), Hook(kAttach)}));
         },
         nullptr},
    });
}

// The operation worked out for a loop's passes (its operands and target
// found once for the run of passes): operands of every kind it reads
// (numbers, names, copies of objects below and of operands before), every
// operator and target, what it leaves to the step's own run (a decimal or
// a text met in a later pass, a target that comes to hold a list, the
// operator stack's block filled), loops written in a loop's body, and
// names redefined, dictionaries pushed, entries taken away and a debugger
// attached between the passes.
TEST(MivManyOperands, WorkedOutPassesAgree) {
    RunCases({
        {"four operands, mixed, to another name", [] {
             return Loops(5, ManyAssigned({Cmd(u"x"), Op(kSub), Cmd(u"a"), Op(kAdd), Int(3), Op(kMult), Cmd(u"z")},
                                          u"y"));
         },
         ""},
        {"three operands pushed, then popped", [] {
             return Loops(4, Join({Many({Cmd(u"x"), Op(kSub), Int(7), Op(kSub), Cmd(u"a")}), Pop()}));
         },
         ""},
        {"three operands pushed and kept", [] {
             return Loops(3, Many({Cmd(u"x"), Op(kSub), Int(7), Op(kSub), Cmd(u"a")}));
         },
         nullptr},
        {"the operand's own name assigned, subtracted", [] {
             return Loops(6, ManyAssigned({Cmd(u"x"), Op(kSub), Cmd(u"a"), Op(kSub), Int(2)}, u"x"));
         },
         ""},
        {"multiplied, wrapping around", [] {
             return Loops(9, ManyAssigned({Cmd(u"y"), Op(kMult), Int(65537), Op(kMult), Cmd(u"x")}, u"y"));
         },
         ""},
        {"eight operands", [] {
             return Loops(3, Join({SumOfFirst(8), Proc(Str(u"y"), Cmdi(ASN_DICT_ITEM))}));
         },
         ""},
        {"a copy of the object below", [] {
             return Join({Proc(Int(5)),
                          Loops(4, ManyAssigned({Proc(Int(2), Cmdi(COPY_ANY)), Op(kSub), Cmd(u"y"), Op(kSub), Int(1)},
                                                u"y")),
                          Pop()});
         },
         ""},
        {"a copy of an operand before", [] {
             return Loops(4, ManyAssigned({Cmd(u"x"), Op(kAdd), Proc(Int(1), Cmdi(COPY_ANY)), Op(kMult), Cmd(u"y")},
                                          u"y"));
         },
         ""},
        {"a copy of the MARK", [] {
             return Loops(3, Join({Many({Proc(Int(1), Cmdi(COPY_ANY)), Op(kAdd), Int(2), Op(kAdd), Int(1)}), Pop()}));
         },
         nullptr},
        {"a copy of a text below", [] {
             return Join({Proc(Str(u"t")),
                          Loops(3, Join({Many({Proc(Int(2), Cmdi(COPY_ANY)), Op(kAdd), Int(2), Op(kAdd), Int(1)}),
                                         Pop()})),
                          Pop()});
         },
         nullptr},
        {"x made a decimal in a later pass", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kAdd), Int(1)}, u"y"),
                                   Proc(Dec(0.5), Str(u"x"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"the target made a list in a later pass", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"y"),
                                   Proc(Cmd(u"list"), Str(u"y"), Cmdi(ASN_DICT_ITEM))}));
         },
         nullptr},
        {"the operator stack's block filled", [] {
             return Loops(700, ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1), Op(kAdd), Int(1)},
                                            u"x"));
         },
         nullptr},
        {"in a loop written in a loop's body", [] {
             return Loops(3, Join({Loops(4, ManyAssigned({Cmd(u"y"), Op(kSub), Cmd(u"a"), Op(kSub), Int(1)}, u"y")),
                                   Step(u"x", 1)}));
         },
         ""},
        {"an error in a later pass", [] {
             return Loops(4, Join({ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kAdd), Int(1)}, u"x"),
                                   Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(12)), Proc(Cmd(u"nothing"))),
                                        Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a break in a later pass", [] {
             return Repeat(Join({ManyAssigned({Cmd(u"y"), Op(kSub), Cmd(u"a"), Op(kSub), Int(1)}, u"y"),
                                 Proc(Seq(Compared(Cmd(u"y"), mivOp::LESS, Int(-20)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
        // (A hook in a loop's body keeps its passes from running at once:
        // the hooks run between the entries of a loop written in a loop's
        // body, whose program is kept, and between the runs.)
        {"names redefined between the entries", [] {
             return Loops(3, Join({Loops(4, ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kSub), Cmd(u"a")}, u"y")),
                                   Hook(kRedefine)}));
         },
         ""},
        {"names redefined between the runs", [] {
             return Join({Loops(3, ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"x"), Op(kAdd), Int(1)}, u"x")),
                          Hook(kRedefine)});
         },
         ""},
        {"a dictionary pushed and taken off between the entries", [] {
             return Loops(4, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kAdd), Cmd(u"x"), Op(kAdd), Int(1)}, u"x")),
                                   Hook(kRedefine + 1)}));
         },
         nullptr},
        {"an operand's entry taken away between the entries", [] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"x"), Op(kAdd), Cmd(u"a"), Op(kMult), Cmd(u"y")}, u"y")),
                                   Hook(kRedefine + 3)}));
         },
         nullptr},
        {"a debugger attached between the entries", [] {
             return Loops(5, Join({Loops(3, ManyAssigned({Cmd(u"y"), Op(kSub), Cmd(u"a"), Op(kSub), Int(2)}, u"y")),
                                   Hook(kAttach)}));
         },
         nullptr},
    });
}

namespace {

// `copy_any n`.
mivObject Copy(int32_t n) { return Proc(Int(n), Cmdi(COPY_ANY)); }
// `pop swap` n times: the n objects under the top dropped.
mivObject Drops(int32_t n) {
    mivObject body = Proc();
    for (int32_t k = 0; k < n; ++k) Append(*body.GetSequence(), Proc(Cmdi(SWAP), Cmdi(POP)));
    return body;
}
// The numbers 1 .. n pushed.
mivObject Pushed(int32_t n) {
    mivObject body = Proc();
    for (int32_t v = 1; v <= n; ++v) Append(*body.GetSequence(), Proc(Int(v)));
    return body;
}
// A called body's operation over its arguments, `count` times in a row,
// each result dropped: eight copies, six operators left on the operator
// stack each time.
mivObject EightCopiesRepeated(int32_t count) {
    mivObject body = Proc(Int(2), Int(3), Int(5));
    for (int32_t k = 0; k < count; ++k)
        Append(*body.GetSequence(),
               Join({Many({Copy(4), Op(kAdd), Copy(4), Op(kAdd), Copy(4), Op(kAdd), Copy(2), Op(kSub), Copy(7),
                           Op(kAdd), Int(1), Op(kAdd), Copy(2), Op(kAdd), Copy(9)}),
                     Pop()}));
    Append(*body.GetSequence(), Drops(2));
    return body;
}

}  // namespace

// Operations whose operands are INT numbers and copies of the arguments
// below them or of operands before them, as called bodies use them
// (`( 6 - copy_any 3 - copy_any 5 )`), which the threaded form runs straight
// from the top block: each case against the general run, with the objects
// copied made other kinds, copies that reach past the top block, the
// operator stack's block filled, the arguments redefined between the runs,
// errors and a break after the operation and a debugger attached midway.
TEST(MivManyOperands, CopiedOperandsAgree) {
    RunCases({
        {"the spare peg, 6 - from - to", [] {
             return Join({Proc(Int(1), Int(3)), Many({Int(6), Op(kSub), Copy(3), Op(kSub), Copy(5)}), Drops(2)});
         },
         nullptr},
        {"copies multiplied, wrapping around", [] {
             return Join({Proc(Int(65536), Int(65536), Int(3)),
                          Many({Copy(4), Op(kMult), Copy(4), Op(kMult), Copy(4)}), Drops(3)});
         },
         nullptr},
        {"mixed operators, a copy of an operand before", [] {
             return Join({Proc(Int(9), Int(4)),
                          Many({Copy(3), Op(kSub), Copy(1), Op(kAdd), Copy(5), Op(kMult), Int(2)}), Drops(2)});
         },
         nullptr},
        {"copies subtracted, wrapping around", [] {
             return Join({Proc(Int(-2147483647), Int(7)), Many({Copy(3), Op(kSub), Copy(3), Op(kSub), Int(5)}),
                          Drops(2)});
         },
         nullptr},
        {"a copy of a decimal argument", [] {
             return Join({Proc(Dec(2.5), Int(4)), Many({Copy(3), Op(kAdd), Copy(3), Op(kAdd), Int(1)}), Drops(2)});
         },
         nullptr},
        {"a copy of a text argument", [] {
             return Join({Proc(Int(4), Cmd(u"s")), Many({Copy(3), Op(kAdd), Copy(3), Op(kAdd), Int(1)}), Drops(2)});
         },
         nullptr},
        {"a copy of a list argument", [] {
             return Join({Proc(Cmd(u"list"), Int(4)), Many({Copy(3), Op(kAdd), Copy(3), Op(kAdd), Int(1)}),
                          Drops(2)});
         },
         nullptr},
        {"a decimal number among copies", [] {
             return Join({Proc(Int(3), Int(4)), Many({Copy(3), Op(kAdd), Dec(0.5), Op(kAdd), Copy(4)}), Drops(2)});
         },
         nullptr},
        {"a name among copies", [] {
             return Join({Proc(Int(3), Int(4)), Many({Copy(3), Op(kSub), Cmd(u"x"), Op(kSub), Copy(4)}), Drops(2)});
         },
         nullptr},
        {"copies divided", [] {
             return Join({Proc(Int(30), Int(4)), Many({Copy(3), Op(kDiv), Copy(3), Op(kDiv), Int(2)}), Drops(2)});
         },
         nullptr},
        {"copies divided by 0", [] {
             return Join({Proc(Int(30), Int(0)), Many({Copy(3), Op(kDiv), Copy(3), Op(kDiv), Int(2)}), Drops(2)});
         },
         nullptr},
        {"copies compared", [] {
             return Join({Proc(Int(3), Int(4)), Many({Copy(3), Op(mivOp::LESS), Copy(3), Op(mivOp::LESS), Int(9)}),
                          Drops(2)});
         },
         nullptr},
        {"a copy of the MARK among copies", [] {
             return Join({Proc(Int(3), Int(4)), Many({Copy(3), Op(kAdd), Copy(2), Op(kAdd), Int(1)}), Drops(2)});
         },
         nullptr},
        {"a copy below the bottom", [] {
             return Join({Proc(Int(3)), Many({Copy(2), Op(kAdd), Copy(400), Op(kAdd), Int(1)}), Drops(1)});
         },
         nullptr},
        {"copies reaching past the top block", [] {
             return Join({Pushed(700), Many({Copy(700), Op(kAdd), Copy(350), Op(kSub), Copy(4), Op(kAdd), Copy(703)})});
         },
         nullptr},
        {"the operator stack's block filled", [] { return EightCopiesRepeated(150); }, nullptr},
        {"an argument redefined between the runs", [] {
             return Join({Proc(Cmd(u"x"), Int(2)), Many({Copy(3), Op(kAdd), Copy(3), Op(kMult), Int(3)}), Drops(2),
                          Hook(kRedefine)});
         },
         nullptr},
        {"a dictionary pushed between the runs", [] {
             return Join({Proc(Cmd(u"x"), Int(2)), Many({Copy(3), Op(kSub), Copy(3), Op(kSub), Int(3)}), Drops(2),
                          Hook(kRedefine + 1)});
         },
         nullptr},
        {"an error after it", [] {
             return Join({Proc(Int(1), Int(3)), Many({Int(6), Op(kSub), Copy(3), Op(kSub), Copy(5)}), Drops(2),
                          Proc(Seq(Compared(Copy(2), mivOp::GREAT, Int(0)), Proc(Cmd(u"nothing"))), Cmdi(IF_THEN))});
         },
         nullptr},
        {"a break after it in a loop", [] {
             return Repeat(Join({Proc(Int(1), Int(3)), Many({Int(6), Op(kSub), Copy(3), Op(kSub), Copy(5)}),
                                 Drops(2), Proc(Seq(Compared(Int(1), mivOp::LESS, Int(2)), Proc(Cmdi(BREAK))),
                                                Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a debugger attached midway", [] {
             return Join({Proc(Int(5), Int(8)), Many({Copy(3), Op(kAdd), Copy(3), Op(kSub), Copy(2)}), Drops(2),
                          Hook(kAttach)});
         },
         nullptr},
    });
}

namespace {

// Hooks that change the running body "body" (the next run makes its form
// again, and works its operations out again), each counting its calls:
constexpr uint32_t kPlaceMoved = kRedefine + 8;       // the first copy's place one further down
constexpr uint32_t kOperatorTurned = kRedefine + 9;   // the first operation's last operator: MULT, then DIV
constexpr uint32_t kNumberMadeDecimal = kRedefine + 10;  // the first number not counting a copy: a decimal
constexpr uint32_t kXMadeText = kRedefine + 11;       // x becomes a text at the second call

// The element of "body" at which `found` first holds (-1: none).
int32_t FindInBody(mivSequence* body, const std::function<bool(const mivSequence&, int32_t)>& found) {
    for (int32_t k = 0; body != nullptr && k < body->GetCount(); ++k)
        if (found(*body, k)) return k;
    return -1;
}
bool IsCopyCount(const mivSequence& body, int32_t k) {
    return body.At(k)->GetType() == mivType::INT && k + 1 < body.GetCount() &&
           body.At(k + 1)->GetType() == mivType::CMDI && body.At(k + 1)->GetUInt() == COPY_ANY;
}

void RunWorkedCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(
        cases, {0, 16, 17, 18, 19, 20, 24},
        [](HookedInterpreter& in) {
            AddNameHooks(in, kRedefine);
            DefineOperandNames(in);
            in.hooks[kPlaceMoved] = [](HookedInterpreter& h) {
                mivSequence* body = TopBody(h, u"body");
                if (const int32_t k = FindInBody(body, IsCopyCount); k >= 0)
                    *body->EditAt(k) = Int(body->At(k)->GetInt() + 1);
                return mivRC::SUCCESS;
            };
            in.hooks[kOperatorTurned] = [](HookedInterpreter& h) {
                mivSequence* body = TopBody(h, u"body");
                const int32_t end = FindInBody(body, [](const mivSequence& b, int32_t k) {
                    return b.At(k)->GetType() == mivType::CMDI && b.At(k)->GetUInt() == END_OP;
                });
                if (end >= 1)
                    *body->EditAt(end - 1) = OpPushed(Called(h, 'o') == 1 ? kMult : kDiv);
                return mivRC::SUCCESS;
            };
            in.hooks[kNumberMadeDecimal] = [](HookedInterpreter& h) {
                mivSequence* body = TopBody(h, u"body");
                const int32_t k = FindInBody(body, [](const mivSequence& b, int32_t at) {
                    return at > 0 && b.At(at - 1)->GetType() == mivType::OPRI && b.At(at)->GetType() == mivType::INT &&
                           !IsCopyCount(b, at);
                });
                if (k >= 0) *body->EditAt(k) = Dec(body->At(k)->GetInt() + 0.5);
                return mivRC::SUCCESS;
            };
            in.hooks[kXMadeText] = [](HookedInterpreter& h) {
                if (Called(h, 't') == 2) Define(h, u"x", Str(u"t"));
                return mivRC::SUCCESS;
            };
        },
        {u"x", u"y", u"z", u"s", u"list"});
}

}  // namespace

// The same operations as worked out with the called body's form (each
// operand's place, the operators, the fold's operator), against the general
// run: two of them in one body, copies of operands before among eight, the
// body's copies, operator and numbers changed between the runs (the form
// and its operations worked out again), an argument made a text, copies
// past the top block, a failing operation after one, a break and a
// debugger attached midway.
TEST(MivManyOperands, WorkedOutOperationsAgree) {
    const auto hanoi = [] {
        return Join({Many({Int(6), Op(kSub), Copy(3), Op(kSub), Copy(5)}),
                     Many({Int(6), Op(kSub), Copy(6), Op(kSub), Copy(5)})});
    };
    RunWorkedCases({
        {"two operations in one body", [&] { return Join({Proc(Int(2), Int(1), Int(3)), hanoi(), Drops(4)}); },
         nullptr},
        {"eight operands, copies of operands before", [] {
             return Join({Proc(Int(5), Int(6)),
                          Many({Copy(3), Op(kAdd), Copy(1), Op(kMult), Copy(2), Op(kAdd), Int(4), Op(kAdd), Copy(4),
                                Op(kAdd), Copy(7), Op(kAdd), Copy(1), Op(kSub), Copy(9)}),
                          Drops(2)});
         },
         nullptr},
        {"a copy's place moved between the runs", [] {
             return Join({Proc(Int(1), Int(3), Int(7)), Many({Int(6), Op(kSub), Copy(3), Op(kSub), Copy(5)}), Drops(3),
                          Hook(kPlaceMoved)});
         },
         nullptr},
        {"the fold's operator turned between the runs", [] {
             return Join({Proc(Int(9), Int(3)), Many({Copy(3), Op(kAdd), Copy(3), Op(kSub), Int(2)}), Drops(2),
                          Hook(kOperatorTurned)});
         },
         nullptr},
        {"a number made a decimal between the runs", [] {
             return Join({Proc(Int(9), Int(3)), Many({Copy(3), Op(kAdd), Int(4), Op(kAdd), Copy(4)}), Drops(2),
                          Hook(kNumberMadeDecimal)});
         },
         nullptr},
        {"a copied argument made a text", [] {
             return Join({Proc(Cmd(u"x"), Int(3)), Many({Copy(3), Op(kMult), Copy(3), Op(kSub), Int(1)}), Drops(2),
                          Hook(kXMadeText)});
         },
         nullptr},
        {"copies past the top block", [] {
             return Join({Pushed(600), Many({Copy(2), Op(kAdd), Copy(600), Op(kAdd), Int(1)}), Drops(1)});
         },
         nullptr},
        {"a failing operation after one", [&] {
             return Join({Proc(Int(2), Int(1), Int(3)), hanoi(),
                          Many({Copy(2), Op(kDiv), Int(0), Op(kDiv), Copy(3)})});
         },
         nullptr},
        {"a break after them in a loop", [&] {
             return Repeat(Join({Proc(Int(2), Int(1), Int(3)), hanoi(), Drops(4), Pop(),
                                 Proc(Seq(Compared(Int(1), mivOp::LESS, Int(2)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a debugger attached midway", [&] {
             return Join({Proc(Int(2), Int(1), Int(3)), hanoi(), Drops(4), Hook(kAttach)});
         },
         nullptr},
    });
}
