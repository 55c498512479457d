// Operations written with the operator after both operands (START_OP, x, y,
// the operator pushed, END_OP, as a script folds in reverse Polish order),
// which the threaded form runs at once as it runs `( x op y )`, against the
// general run: every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told. The cases cover numbers, names, copies of stack
// objects (the first operand, the second, and a copy of the first operand
// itself), decimals and texts, results pushed, assigned, taken as a
// condition by IF_THEN or by GO_END, failing folds, and names redefined or
// a debugger attached between the runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

constexpr uint32_t kRedefine = 9721;  // a newer entry of x (its number plus 10); then the AddNameHooks codes
constexpr uint32_t kAttach = kRedefine + 2;

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(5));
    Define(in, u"a", Int(3));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"list", Seq(Int(1)));
}

using Case = BodyCase;

void RunCases(const std::vector<Case>& cases) {
    RunBodyCases(cases, {0, 16, 17, 18, 19, 20, 24},
                 [](HookedInterpreter& in) {
                     AddNameHooks(in, kRedefine);
                     DefineNames(in);
                 },
                 {u"x", u"y", u"s", u"d"});
}

}  // namespace

TEST(MivOperatorLast, PushedResultsAgree) {
    RunCases({
        {"numbers", [] { return Proc(Cmdi(START_OP), Int(7), Int(3), OpPushed(mivOp::SUB), Cmdi(END_OP)); }, "-4 -4 -4"},
        {"names", [] { return Proc(Cmdi(START_OP), Cmd(u"x"), Cmd(u"a"), OpPushed(mivOp::MULT), Cmdi(END_OP)); },
         "15 15 15"},
        {"a copy pushed second", [] {
             return Proc(Int(10), Cmdi(START_OP), Int(1), Int(3), Cmdi(COPY_ANY), OpPushed(mivOp::SUB), Cmdi(END_OP),
                         Cmdi(SWAP), Cmdi(POP));
         },
         "9 9 9"},
        {"a copy pushed first", [] {
             return Proc(Int(10), Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), Int(1), OpPushed(mivOp::SUB), Cmdi(END_OP),
                         Cmdi(SWAP), Cmdi(POP));
         },
         "-9 -9 -9"},
        {"both copied", [] {
             return Proc(Int(10), Int(4), Cmdi(START_OP), Int(3), Cmdi(COPY_ANY), Int(3), Cmdi(COPY_ANY),
                         OpPushed(mivOp::GREAT), Cmdi(END_OP));
         },
         nullptr},
        {"a copy of the first operand", [] {
             return Proc(Cmdi(START_OP), Int(6), Int(1), Cmdi(COPY_ANY), OpPushed(mivOp::MULT), Cmdi(END_OP));
         },
         nullptr},
        {"a copy of the MARK's count", [] {
             return Proc(Cmdi(START_OP), Int(1), Cmdi(COPY_ANY), Int(2), OpPushed(mivOp::ADD), Cmdi(END_OP));
         },
         nullptr},
        {"a decimal", [] { return Proc(Cmdi(START_OP), Cmd(u"d"), Dec(0.25), OpPushed(mivOp::ADD), Cmdi(END_OP)); },
         nullptr},
        {"texts", [] { return Proc(Cmdi(START_OP), Cmd(u"s"), Str(u"t"), OpPushed(mivOp::ADD), Cmdi(END_OP)); },
         nullptr},
        {"a division by zero", [] {
             return Proc(Cmdi(START_OP), Cmd(u"x"), Cmd(u"zero"), OpPushed(mivOp::DIV), Cmdi(END_OP));
         },
         nullptr},
        {"a list as an operand", [] {
             return Proc(Cmdi(START_OP), Cmd(u"list"), Int(1), OpPushed(mivOp::ADD), Cmdi(END_OP));
         },
         nullptr},
        {"a copy below the bottom", [] {
             return Proc(Cmdi(START_OP), Int(9), Cmdi(COPY_ANY), Int(1), OpPushed(mivOp::ADD), Cmdi(END_OP));
         },
         nullptr},
    });
}

TEST(MivOperatorLast, AssignedConditionsAndChangesAgree) {
    RunCases({
        {"x := x a +, in a loop", [] {
             return Loops(3, Proc(Cmdi(START_OP), Cmd(u"x"), Cmd(u"a"), OpPushed(mivOp::ADD), Cmdi(END_OP), Str(u"x"),
                                  Cmdi(ASN_DICT_ITEM)));
         },
         ""},
        {"x := 2 x -, the target pushed second", [] {
             return Proc(Cmdi(START_OP), Int(2), Cmd(u"x"), OpPushed(mivOp::SUB), Cmdi(END_OP), Str(u"x"),
                         Cmdi(ASN_DICT_ITEM));
         },
         ""},
        {"y := x 4 *, a new name", [] {
             return Proc(Cmdi(START_OP), Cmd(u"x"), Int(4), OpPushed(mivOp::MULT), Cmdi(END_OP), Str(u"y"),
                         Cmdi(ASN_DICT_ITEM));
         },
         ""},
        {"s := s x +, a text grown", [] {
             return Proc(Cmdi(START_OP), Cmd(u"s"), Cmd(u"x"), OpPushed(mivOp::ADD), Cmdi(END_OP), Str(u"s"),
                         Cmdi(ASN_DICT_ITEM));
         },
         ""},
        {"a condition of IF_THEN", [] {
             return Proc(Seq(Proc(Cmdi(START_OP), Cmd(u"x"), Int(6), OpPushed(mivOp::LESS), Cmdi(END_OP)), Proc(Int(1))),
                         Cmdi(IF_THEN));
         },
         ""},
        {"a condition copied from below", [] {
             return Proc(Int(4), Seq(Proc(Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), Int(6), OpPushed(mivOp::GREAT),
                                          Cmdi(END_OP)),
                                     Proc(Int(1))),
                         Cmdi(IF_THEN));
         },
         "4 1 4 1 4 1"},
        {"a condition taken by GO_END", [] {
             return Proc(Cmdi(START_OP), Cmd(u"x"), Int(5), OpPushed(mivOp::EQUAL), Cmdi(END_OP), Cmdi(GO_END), Int(99));
         },
         ""},
        {"a condition not taken by GO_END", [] {
             return Proc(Cmdi(START_OP), Cmd(u"x"), Int(4), OpPushed(mivOp::EQUAL), Cmdi(END_OP), Cmdi(GO_END), Int(99));
         },
         "99 99 99"},
        {"x redefined between the passes", [] {
             return Loops(3, Join({Proc(Cmdi(START_OP), Cmd(u"x"), Int(1), OpPushed(mivOp::ADD), Cmdi(END_OP), Str(u"y"),
                                        Cmdi(ASN_DICT_ITEM)),
                                   Hook(kRedefine)}));
         },
         ""},
        {"a debugger attached midway", [] {
             return Loops(3, Join({Proc(Cmdi(START_OP), Cmd(u"x"), Cmd(u"a"), OpPushed(mivOp::SUB), Cmdi(END_OP)),
                                   Hook(kAttach)}));
         },
         nullptr},
    });
}

namespace {

// START_OP, the operands pushed deepest first, the operator pushed and
// END_OP: the top operand is the first left operand of the fold.
mivObject ManyFold(std::initializer_list<mivObject> operands, uint32_t op) {
    mivObject body = Proc(Cmdi(START_OP));
    for (const mivObject& operand : operands) {
        mivObject copy;
        copy = operand;
        body.GetSequence()->MoveIn(copy);
    }
    Append(*body.GetSequence(), Proc(OpPushed(op), Cmdi(END_OP)));
    return body;
}

// The numbers 1 .. n added by one fold.
mivObject SumOfFirst(int32_t n) {
    mivObject body = Proc(Cmdi(START_OP));
    for (int32_t v = 1; v <= n; ++v) {
        mivObject e = Int(v);
        body.GetSequence()->MoveIn(e);
    }
    Append(*body.GetSequence(), Proc(OpPushed(mivOp::ADD), Cmdi(END_OP)));
    return body;
}

}  // namespace

// Folds of three or more operands (done where the objects lie for INT and
// DEC operands and ADD, SUB, MULT, DIV) against the general fold: wrap-
// around, decimals, divisors of 0, operands the in-place fold leaves to the
// general one, nested operations, the bound of 64 operands, names
// redefined between passes and a debugger attached midway.
TEST(MivOperatorLast, ManyOperandFoldsAgree) {
    RunCases({
        {"three subtracted", [] { return ManyFold({Int(1), Int(2), Int(10)}, mivOp::SUB); }, "7 7 7"},
        {"four added, wrapping around", [] {
             return ManyFold({Int(2147483647), Int(1), Int(5), Int(3)}, mivOp::ADD);
         },
         "-2147483640 -2147483640 -2147483640"},
        {"multiplied, wrapping around", [] { return ManyFold({Int(65536), Int(65536), Int(3)}, mivOp::MULT); }, nullptr},
        {"INT divided into a DEC", [] { return ManyFold({Int(4), Int(2), Int(10)}, mivOp::DIV); }, nullptr},
        {"a DEC among them", [] { return ManyFold({Dec(0.5), Int(2), Dec(1.25)}, mivOp::SUB); }, nullptr},
        {"a divisor 0", [] { return ManyFold({Int(0), Int(2), Int(10)}, mivOp::DIV); }, nullptr},
        {"a DEC divisor -0.0", [] { return ManyFold({Dec(-0.0), Int(2), Int(10)}, mivOp::DIV); }, nullptr},
        {"a dividend 0", [] { return ManyFold({Int(3), Int(2), Int(0)}, mivOp::DIV); }, nullptr},
        {"a text among them", [] { return ManyFold({Int(1), Str(u"t"), Int(2)}, mivOp::ADD); }, nullptr},
        {"a text on top", [] { return ManyFold({Int(1), Int(2), Str(u"t")}, mivOp::ADD); }, nullptr},
        {"a comparison chain", [] { return ManyFold({Int(3), Int(2), Int(1)}, mivOp::LESS); }, nullptr},
        {"raised to powers", [] { return ManyFold({Int(2), Int(3), Int(2)}, mivOp::POWER); }, nullptr},
        {"names", [] { return ManyFold({Cmd(u"a"), Cmd(u"x"), Int(100)}, mivOp::SUB); }, "92 92 92"},
        {"copies from below", [] {
             return Join({Proc(Int(10), Int(20)), ManyFold({Int(3), Cmdi(COPY_ANY), Int(5), Cmdi(COPY_ANY), Int(1)},
                                                           mivOp::SUB),
                          Proc(Cmdi(SWAP), Cmdi(POP), Cmdi(SWAP), Cmdi(POP))});
         },
         nullptr},
        {"nested", [] {
             return Join({Proc(Cmdi(START_OP), Int(1)), ManyFold({Int(2), Int(3), Int(4)}, mivOp::MULT),
                          Proc(Int(100), OpPushed(mivOp::SUB), Cmdi(END_OP))});
         },
         nullptr},
        {"64 operands", [] { return SumOfFirst(64); }, "2080 2080 2080"},
        {"65 operands", [] { return SumOfFirst(65); }, "2145 2145 2145"},
        {"x redefined between the passes", [] {
             return Loops(3, Join({ManyFold({Int(1), Int(2), Cmd(u"x")}, mivOp::SUB), Proc(Str(u"y"), Cmdi(ASN_DICT_ITEM)),
                                   Hook(kRedefine)}));
         },
         ""},
        {"a debugger attached midway", [] {
             return Loops(3, Join({ManyFold({Cmd(u"a"), Int(2), Cmd(u"x")}, mivOp::ADD), Hook(kAttach)}));
         },
         nullptr},
    });
}

namespace {

constexpr uint32_t kTurnX = kRedefine + 10;  // x takes the next of INT, DEC, text, list, INT 0x7FFFFFFF
constexpr uint32_t kFailThird = kRedefine + 11;  // fails at its third call
constexpr uint32_t kBreakThird = kRedefine + 12;  // a BREAK at its third call

void AddThreeFoldHooks(HookedInterpreter& in) {
    in.hooks[kTurnX] = [turn = 0](HookedInterpreter& h) mutable {
        switch (turn++ % 5) {
        case 0: Define(h, u"x", Int(-7)); break;
        case 1: Define(h, u"x", Dec(0.5)); break;
        case 2: Define(h, u"x", Str(u"t")); break;
        case 3: Define(h, u"x", Seq(Int(1))); break;
        default: Define(h, u"x", Int(2147483647)); break;
        }
        return mivRC::SUCCESS;
    };
    in.hooks[kFailThird] = [runs = 0](HookedInterpreter&) mutable {
        return ++runs == 3 ? mivRC::BAD_OBJ_VAL : mivRC::SUCCESS;
    };
    in.hooks[kBreakThird] = [runs = 0](HookedInterpreter&) mutable {
        return ++runs == 3 ? mivRC::BREAK : mivRC::SUCCESS;
    };
}

}  // namespace

// END_OP over exactly three INT operands above the MARK 0 by ADD, SUB or
// MULT (folded at once, the partial results never written) against the
// general fold: each operator with wrap-around at both ends, the operands
// made by operations and copies, x turned into a decimal, a text and a list
// between the passes, DIV and a comparison (left to the other folds), three
// numbers over a fourth or over a MARK of another kind, folds nested, a
// failure and a BREAK after the fold inside loops, and a debugger attached
// midway.
TEST(MivOperatorLast, ThreeIntFoldsAgree) {
    RunBodyCases(
        {
            {"added", [] { return ManyFold({Int(1), Int(20), Int(300)}, mivOp::ADD); }, "321 321 321"},
            {"subtracted from the top", [] { return ManyFold({Int(1), Int(2), Int(10)}, mivOp::SUB); }, "7 7 7"},
            {"multiplied", [] { return ManyFold({Int(-3), Int(5), Int(7)}, mivOp::MULT); }, "-105 -105 -105"},
            {"added past the top", [] { return ManyFold({Int(1), Int(1), Int(2147483647)}, mivOp::ADD); },
             "-2147483647 -2147483647 -2147483647"},
            {"subtracted past the bottom", [] { return ManyFold({Int(1), Int(1), Int(-2147483647 - 1)}, mivOp::SUB); },
             "2147483646 2147483646 2147483646"},
            {"multiplied past the top", [] { return ManyFold({Int(3), Int(65536), Int(65536)}, mivOp::MULT); },
             "0 0 0"},
            {"operations and copies", [] {
                 return Join({Proc(Int(4)), ManyFold({Int(1), Cmdi(COPY_ANY), Cmd(u"x"), Int(2), Cmdi(COPY_ANY)},
                                                      mivOp::SUB),
                              Proc(Cmdi(SWAP), Cmdi(POP))});
             },
             nullptr},
            {"x turned between the passes", [] {
                 return Join({Hook(kTurnX), ManyFold({Cmd(u"a"), Int(2), Cmd(u"x")}, mivOp::SUB)});
             },
             nullptr},
            {"x turned inside a loop", [] {
                 return Loops(6, Join({ManyFold({Cmd(u"x"), Int(2), Cmd(u"a")}, mivOp::MULT), Hook(kTurnX)}));
             },
             nullptr},
            {"divided", [] { return ManyFold({Int(4), Int(2), Int(10)}, mivOp::DIV); }, nullptr},
            {"compared", [] { return ManyFold({Int(3), Int(2), Int(1)}, mivOp::GREAT); }, nullptr},
            {"over a fourth number", [] { return ManyFold({Int(1), Int(2), Int(3), Int(4)}, mivOp::SUB); }, nullptr},
            {"over a MARK of another kind", [] {
                 return Join({Proc(Cmdi(START_OP), Int(1)), Proc(Int(1), Int(2), Int(3), OpPushed(mivOp::ADD),
                                                                  Cmdi(END_OP))});
             },
             nullptr},
            {"nested", [] {
                 return Join({Proc(Cmdi(START_OP), Int(1)), ManyFold({Int(2), Int(3), Int(4)}, mivOp::SUB),
                              Proc(Int(100), OpPushed(mivOp::ADD), Cmdi(END_OP))});
             },
             nullptr},
            {"a failure after the fold", [] {
                 return Loops(4, Join({ManyFold({Int(1), Cmd(u"a"), Int(5)}, mivOp::ADD), Hook(kFailThird)}));
             },
             nullptr},
            {"a BREAK after the fold", [] {
                 return Loops(4, Join({ManyFold({Cmd(u"a"), Int(2), Int(5)}, mivOp::SUB), Hook(kBreakThird)}));
             },
             nullptr},
            {"a debugger attached midway", [] {
                 return Loops(3, Join({ManyFold({Int(9), Cmd(u"a"), Cmd(u"x")}, mivOp::ADD), Hook(kAttach)}));
             },
             nullptr},
        },
        {0, 16, 17, 18, 19, 20, 24},
        [](HookedInterpreter& in) {
            AddNameHooks(in, kRedefine);
            AddThreeFoldHooks(in);
            DefineNames(in);
        },
        {u"x", u"y", u"s", u"d"});
}
