// The IF_THEN element of a loop body whose list (one pair) was worked out
// at its first run (the condition's operands and comparison read once, the
// list and the condition checked by their change counts at each pass),
// against the general run. Every case runs without a debugger and with a
// silent one (tests/engine/PathCompare.h), at several nesting bounds, and
// must leave the same codes, stacks, dictionaries, failed objects and what
// a debugger attached midway is told.
//
// The cases cover lists of one pair and of a pair and the other branch,
// each comparison with the operands both ways round and
// values on either side of equality and at the 32-bit edges, operands that
// are numbers, names, copies of stack objects and the object on top;
// conditions and lists edited between passes, names redefined (also to a
// decimal), hidden and removed, a debugger attached midway, another
// current stack, operands that are no INT, and failures in the branch.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;

// The hooks of AddNameHooks, codes in a row from kRedefine, and more.
constexpr uint32_t kRedefine = 9681;   // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9682;     // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9683;     // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9684;     // the newest entry of "a" taken away at the third call
constexpr uint32_t kEditNumber = 9685; // at the third call, the first condition's number (element 1): 100, or 0 above 50
constexpr uint32_t kEditList = 9686;   // at the third call, the first list's condition: `( copy_any 3 > 100 )`
constexpr uint32_t kDecimal = 9687;    // x redefined as a decimal at the second call
constexpr uint32_t kEditOperator = 9688;  // the first condition's operator (element 2) made GREAT
constexpr uint32_t kDropOther = 9689;  // at the third call, the first list loses its last element

mivObject IfThen(mivObject condition, mivObject then) {
    return Proc(Seq(std::move(condition), std::move(then)), Cmdi(IF_THEN));
}
// IF_THEN over a pair and the other branch.
mivObject IfElse(mivObject condition, mivObject then, mivObject otherwise) {
    return Proc(Seq(std::move(condition), std::move(then), std::move(otherwise)), Cmdi(IF_THEN));
}
mivObject Break() { return Proc(Cmdi(BREAK)); }
// `( left op copy_any n )` and `( copy_any n op right )`: a copy of the
// n-th object as the operand pushed first or second.
mivObject CopiedFirst(mivObject left, uint32_t op, int32_t n) {
    return Proc(Cmdi(START_OP), Int(n), Cmdi(COPY_ANY), OpPushed(op), std::move(left), Cmdi(END_OP));
}
mivObject CopiedSecond(int32_t n, uint32_t op, mivObject right) {
    return Proc(Cmdi(START_OP), std::move(right), OpPushed(op), Int(n), Cmdi(COPY_ANY), Cmdi(END_OP));
}

// The first IF_THEN list of the loop that the entry "body" runs (the loop's
// body is its element that is a body; the list is the first element of
// that body that is a list).
mivSequence* FirstList(HookedInterpreter& h) {
    mivSequence* command = TopBody(h, u"body");
    for (int32_t i = 0; i < command->GetCount(); ++i) {
        const mivObject& part = *command->At(i);
        if (part.GetType() != mivType::SEQ && part.GetType() != mivType::PROC) continue;
        mivSequence* loop = part.GetSequence();
        for (int32_t k = 0; k < loop->GetCount(); ++k)
            if (loop->At(k)->GetType() == mivType::SEQ) return loop->At(k)->GetSequence();
    }
    return nullptr;
}

void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    in.hooks[kEditNumber] = [](HookedInterpreter& h) {
        if (Called(h, 'n') != 3) return mivRC::SUCCESS;
        mivSequence* condition = FirstList(h)->At(0)->GetSequence();
        mivObject* number = condition->EditAt(1);
        if (number->GetType() == mivType::INT) *number = Int(number->GetInt() > 50 ? 0 : 100);
        return mivRC::SUCCESS;
    };
    in.hooks[kEditList] = [](HookedInterpreter& h) {
        if (Called(h, 'l') != 3) return mivRC::SUCCESS;
        // The condition replaced stays alive, as it was, in "kept".
        mivSequence* list = FirstList(h);
        Define(h, u"kept", Shared(*list->At(0)));
        *list->EditAt(0) = CopiedSecond(3, mivOp::GREAT, Int(100));
        return mivRC::SUCCESS;
    };
    in.hooks[kDecimal] = [](HookedInterpreter& h) {
        if (Called(h, 'm') == 2) Define(h, u"x", Dec(2.5));
        return mivRC::SUCCESS;
    };
    in.hooks[kEditOperator] = [](HookedInterpreter& h) {
        mivSequence* condition = FirstList(h)->At(0)->GetSequence();
        *condition->EditAt(2) = OpPushed(mivOp::GREAT);
        return mivRC::SUCCESS;
    };
    in.hooks[kDropOther] = [](HookedInterpreter& h) {
        mivSequence* list = FirstList(h);
        if (Called(h, 'o') == 3) DropLast(list);
        return mivRC::SUCCESS;
    };
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"big", Int(std::numeric_limits<int32_t>::max()));
    Define(in, u"small", Int(std::numeric_limits<int32_t>::min()));
}

void RunCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(cases, {0, 10, 12, 13, 24}, AddHooks, {u"x", u"y", u"a"});
}

constexpr uint32_t kComparisons[] = {mivOp::EQUAL,   mivOp::N_EQUAL, mivOp::LESS,
                                     mivOp::GREAT,   mivOp::LESS_EQ, mivOp::GREAT_EQ};

// Each comparison, the name on either side, over x = 1 .. 6 against 3: the
// branch counts the passes where it holds (y), so a truth taken the wrong
// way round or for the wrong order shows in y.
TEST(MivLoopDecidedIf, EachComparisonBothWaysRoundAgrees) {
    std::vector<BodyCase> cases;
    for (const uint32_t op : kComparisons) {
        const std::string tag = std::to_string(op);
        cases.push_back({"x op 3, op " + tag, [op] {
                             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), op, Int(3)), Step(u"y", 1)),
                                                   Step(u"x", 1)}));
                         },
                         ""});
        cases.push_back({"3 op x, op " + tag, [op] {
                             return Loops(6, Join({IfThen(Compared(Int(3), op, Cmd(u"x")), Step(u"y", 1)),
                                                   Step(u"x", 1)}));
                         },
                         ""});
        cases.push_back({"x op a, op " + tag, [op] {
                             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), op, Cmd(u"a")), Step(u"y", 1)),
                                                   Step(u"x", 1)}));
                         },
                         ""});
        cases.push_back({"the 32-bit edges, op " + tag, [op] {
                             return Loops(2, Join({IfThen(Compared(Cmd(u"big"), op, Cmd(u"small")), Step(u"y", 1)),
                                                   IfThen(Compared(Cmd(u"small"), op, Int(-2147483647 - 1)),
                                                          Step(u"y", 10)),
                                                   Step(u"x", 1)}));
                         },
                         ""});
        cases.push_back({"the counter against a copy, op " + tag, [op] {
                             return For(1, 1, 6, Join({IfThen(CopiedSecond(3, op, Int(3)), Step(u"y", 1)), Pop()}));
                         },
                         ""});
        cases.push_back({"a copy against the counter, op " + tag, [op] {
                             return For(1, 1, 6, Join({IfThen(CopiedFirst(Int(4), op, 2), Step(u"y", 1)), Pop()}));
                         },
                         ""});
        cases.push_back({"x op 3 or else, op " + tag, [op] {
                             return Loops(6, Join({IfElse(Compared(Cmd(u"x"), op, Int(3)), Step(u"y", 1), Step(u"y", 100)),
                                                   Step(u"x", 1)}));
                         },
                         ""});
        cases.push_back({"a copy op 3 or else, op " + tag, [op] {
                             return For(1, 1, 6, Join({IfElse(CopiedSecond(3, op, Int(3)), Step(u"y", 1),
                                                              Proc(Int(7), Cmdi(SWAP))),
                                                       Pop()}));
                         },
                         nullptr});
        cases.push_back({"the top against a number, op " + tag, [op] {
                             return Join({Proc(Int(0)),
                                          Loops(6, Join({TopFold(Int(1)), IfThen(OnCopy(Int(3), op), Step(u"y", 1))}))});
                         },
                         "6 6 6"});
    }
    RunCases(cases);
}

TEST(MivLoopDecidedIf, OperandsOfEveryKindAgree) {
    RunCases({
        {"two copies", [] {
             return For(1, 1, 5, Join({Proc(Int(3)), IfThen(Proc(Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), OpPushed(mivOp::LESS),
                                                                 Int(4), Cmdi(COPY_ANY), Cmdi(END_OP)),
                                                            Step(u"y", 1)),
                                       Pop(), Pop()}));
         },
         ""},
        {"a copy of the first operand", [] {
             return For(1, 1, 4, Join({IfThen(Proc(Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), OpPushed(mivOp::EQUAL), Int(1),
                                                   Cmdi(COPY_ANY), Cmdi(END_OP)),
                                              Step(u"y", 1)),
                                       Pop()}));
         },
         ""},
        {"a copy of a text", [] {
             return For(1, 1, 3, Join({Proc(Str(u"t")), IfThen(CopiedSecond(3, mivOp::EQUAL, Int(2)), Step(u"y", 1)),
                                       Pop(), Pop()}));
         },
         nullptr},
        {"a copy of a decimal", [] {
             return For(1, 1, 3, Join({Proc(Dec(2.5)), IfThen(CopiedSecond(3, mivOp::LESS, Int(3)), Step(u"y", 1)),
                                       Pop(), Pop()}));
         },
         ""},
        {"a copy deeper than the stack", [] {
             return For(1, 1, 3, Join({IfThen(CopiedSecond(40, mivOp::LESS, Int(3)), Step(u"y", 1)), Pop()}));
         },
         nullptr},
        {"a copy of the MARK", [] {
             return For(1, 1, 3, Join({IfThen(CopiedSecond(2, mivOp::LESS, Int(3)), Step(u"y", 1)), Pop()}));
         },
         nullptr},
        {"the top a text", [] {
             return Join({Proc(Str(u"t")), Loops(3, Join({IfThen(OnCopy(Int(3), mivOp::LESS), Step(u"y", 1))}))});
         },
         nullptr},
        {"the top against a name", [] {
             return Join({Proc(Int(0)), Loops(6, Join({TopFold(Int(1)), IfThen(OnCopy(Cmd(u"a"), mivOp::LESS), Step(u"y", 1))}))});
         },
         "6 6 6"},
        {"a name holding a decimal", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"d"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         ""},
        {"a name holding a text", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"s"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         nullptr},
        {"a number that is a decimal", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Dec(2.5)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         ""},
        {"a condition that is a sum", [] {
             return Loops(4, Join({IfThen(Compared(Cmd(u"x"), mivOp::SUB, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         ""},
        {"a name not defined", [] {
             return Loops(2, Join({IfThen(Compared(Cmd(u"none"), mivOp::LESS, Int(2)), Step(u"y", 1)), Step(u"x", 1)}));
         },
         nullptr},
        {"a branch that is a number", [] {
             return Loops(2, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Int(4)), Step(u"x", 1)}));
         },
         nullptr},
        {"an empty branch", [] {
             return Loops(3, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Proc()), Step(u"x", 1)}));
         },
         ""},
        {"a branch that fails", [] {
             return Loops(3, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(2)),
                                                         Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"y"))}));
         },
         nullptr},
        {"a branch that breaks", [] {
             return Repeat(Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(5)), Break())}));
         },
         ""},
        {"the other branch a number", [] {
             return Loops(4, Join({IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1), Int(9)), Step(u"x", 1)}));
         },
         nullptr},
        {"the other branch empty", [] {
             return Loops(4, Join({IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1), Proc()), Step(u"x", 1)}));
         },
         ""},
        {"the other branch fails", [] {
             return Loops(4, Join({IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1),
                                          Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"y")),
                                   Step(u"x", 1)}));
         },
         nullptr},
        {"the other branch breaks", [] {
             return Repeat(Join({Step(u"x", 1), IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(5)), Step(u"y", 1), Break())}));
         },
         ""},
        {"the other branch of several statements", [] {
             return Loops(5, Join({IfElse(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1),
                                          Join({Step(u"y", 10), Step(u"a", 1)})),
                                   Step(u"x", 1)}));
         },
         ""},
        {"a list of two pairs", [] {
             return Loops(5, Join({Proc(Seq(Compared(Cmd(u"x"), mivOp::LESS, Int(2)), Step(u"y", 1),
                                            Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Step(u"y", 100)),
                                        Cmdi(IF_THEN)),
                                   Step(u"x", 1)}));
         },
         ""},
        {"two lists in one body", [] {
             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1)),
                                   IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(4)), Step(u"y", 100)), Step(u"x", 1)}));
         },
         ""},
    });
}

TEST(MivLoopDecidedIf, ChangesBetweenAndInsidePassesAgree) {
    RunCases({
        {"the condition's number edited each pass", [] {
             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(2)), Step(u"y", 1)), Hook(kEditNumber),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the condition's number edited in the branch", [] {
             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(0)), Hook(kEditNumber)),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the condition's operator edited", [] {
             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Step(u"y", 1)), Hook(kEditOperator),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the condition's number edited, a copy compared", [] {
             return For(1, 1, 6, Join({IfThen(CopiedSecond(3, mivOp::LESS, Int(2)), Step(u"y", 1)), Hook(kEditNumber),
                                       Pop()}));
         },
         ""},
        {"the list's condition replaced", [] {
             return For(1, 1, 6, Join({IfThen(CopiedSecond(3, mivOp::LESS, Int(9)), Step(u"y", 1)), Hook(kEditList),
                                       Pop()}));
         },
         ""},
        {"the other branch dropped between passes", [] {
             return For(1, 1, 6, Join({IfElse(CopiedSecond(3, mivOp::LESS, Int(2)), Step(u"y", 1), Step(u"y", 100)),
                                       Hook(kDropOther), Pop()}));
         },
         ""},
        {"x redefined between passes", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(30)), Step(u"y", 1)), Hook(kRedefine)}));
         },
         ""},
        {"x redefined as a decimal", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(3)), Step(u"y", 1)), Hook(kDecimal),
                                   Step(u"x", 1)}));
         },
         nullptr},
        {"x hidden and shown again", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(20)), Step(u"y", 1)), Hook(kToggle)}));
         },
         nullptr},
        {"the operand a taken away", [] {
             return Loops(5, Join({IfThen(Compared(Cmd(u"a"), mivOp::EQUAL, Int(3)), Step(u"y", 1)), Hook(kRemove)}));
         },
         nullptr},
        {"the debugger attached between passes", [] {
             return Loops(6, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(4)), Step(u"y", 1)), Hook(kAttach),
                                   Step(u"x", 1)}));
         },
         ""},
        {"the debugger attached in the branch", [] {
             return Repeat(Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(9)), Hook(kAttach)),
                                 IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(12)), Break())}));
         },
         ""},
        {"a copy while the dictionary stack is current", [] {
             return For(1, 1, 3, Join({Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK)),
                                       IfThen(CopiedFirst(Int(3), mivOp::LESS, 2), Step(u"y", 1)),
                                       Proc(Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK)), Pop()}));
         },
         nullptr},
    });
}

}  // namespace
