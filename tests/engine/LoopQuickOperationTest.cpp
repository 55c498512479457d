// Operations over numbers in loop bodies and conditions (`x := ( x op y )`,
// `( x op y )` as a condition), whose commonest kind (INT operands: numbers,
// copies of stack objects or names kept from the last pass, an operator
// that adds, subtracts, multiplies or compares) is done before anything
// else is looked at, against the general run. Every case runs without a
// debugger and with a silent one (tests/engine/PathCompare.h), at several
// nesting bounds, and must leave the same codes, stacks, dictionaries,
// failed objects and what a debugger attached midway is told.
//
// The cases go through each operator, the edges of the 32-bit range, each
// kind of operand (numbers, names, copies; INT, DEC, texts, lists, an INT
// that is not pushed), assignment targets that are an operand, another
// name, a name holding a text, or no name at all; names redefined, taken
// away or hidden by another dictionary between and inside the passes, a
// debugger attached midway, and failing operations.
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

// The hooks of AddNameHooks, codes in a row from kRedefine.
constexpr uint32_t kRedefine = 9641;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9642;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9643;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9644;    // the newest entry of "a" taken away at the third call

// `label := ( copy_any 3 op x )`: a loop's counter or element (under the
// MARK and the count) folded with x.
mivObject CounterInto(uint32_t op, const char16_t* label) {
    return Proc(Cmdi(START_OP), Cmd(u"x"), OpPushed(op), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP), Str(label),
                Cmdi(ASN_DICT_ITEM));
}
// `( copy_any 3 op name )` pushed: the counter folded with the name.
mivObject CounterWith(uint32_t op, const char16_t* name = u"x") {
    return Proc(Cmdi(START_OP), Cmd(name), OpPushed(op), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP));
}
// IF_THEN over one pair: `then` runs when the condition holds.
mivObject IfThen(mivObject condition, mivObject then) {
    return Proc(Seq(std::move(condition), std::move(then)), Cmdi(IF_THEN));
}
// `label := value` through the stack.
mivObject Stored(mivObject value, const char16_t* label) {
    return Proc(std::move(value), Str(label), Cmdi(ASN_DICT_ITEM));
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"neg", Int(-7));
    Define(in, u"top", Int(INT32_MAX - 5));
    Define(in, u"low", Int(INT32_MIN + 5));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"limit", Int(5000));
    Define(in, u"list", Seq(Int(1)));
    // An INT whose run pushes nothing (not a number pushed).
    Define(in, u"quiet", WithAction(Int(4), mivAction::NOMACT));
}

using QuickCase = BodyCase;

void RunCases(const std::vector<QuickCase>& cases) {
    RunBodyCases(cases, {0, 10, 12, 14, 24},
                 [](HookedInterpreter& in) {
                     AddNameHooks(in, kRedefine);
                     DefineNames(in);
                 },
                 {u"x", u"y", u"a", u"s", u"d", u"fresh"});
}

TEST(MivLoopQuickOperation, EachOperatorAndEdgeAgrees) {
    std::vector<QuickCase> cases;
    // Every operator over two names and over a name and a number, assigned
    // to an operand, to another name, and pushed.
    for (const uint32_t op : {mivOp::ADD, mivOp::SUB, mivOp::MULT, mivOp::DIV, mivOp::POWER, mivOp::EQUAL,
                              mivOp::N_EQUAL, mivOp::LESS, mivOp::GREAT, mivOp::LESS_EQ, mivOp::GREAT_EQ,
                              mivOp::AND, mivOp::OR, mivOp::COMBINE}) {
        const std::string of = " (operator " + std::to_string(op) + ")";
        cases.push_back({"x := ( x op a )" + of, [op] { return Loops(3, Assigned(Cmd(u"x"), op, Cmd(u"a"), u"x")); }, nullptr});
        cases.push_back({"y := ( neg op x )" + of, [op] { return Loops(3, Assigned(Cmd(u"neg"), op, Cmd(u"x"), u"y")); },
                         nullptr});
        cases.push_back({"( a op 2 ) pushed" + of, [op] { return Loops(3, Compared(Cmd(u"a"), op, Int(2))); }, nullptr});
        cases.push_back({"a counter folded into y" + of, [op] { return For(-2, 1, 2, CounterInto(op, u"y")); }, nullptr});
        cases.push_back({"a counter folded and pushed" + of, [op] { return For(5, -2, 0, CounterWith(op)); }, nullptr});
    }
    // The edges of the 32-bit range: sums, differences and products wrap.
    cases.push_back({"a sum past the top wraps", [] { return Loops(3, Assigned(Cmd(u"top"), mivOp::ADD, Int(4), u"top")); },
                     ""});
    cases.push_back({"a difference past the bottom wraps", [] {
                         return Loops(3, Assigned(Cmd(u"low"), mivOp::SUB, Int(4), u"low"));
                     },
                     ""});
    cases.push_back({"a product that wraps", [] { return Loops(3, Assigned(Cmd(u"top"), mivOp::MULT, Cmd(u"top"), u"y")); },
                     ""});
    cases.push_back({"comparisons at the edges", [] {
                         return Join({Compared(Cmd(u"top"), mivOp::LESS, Cmd(u"low")),
                                      Compared(Cmd(u"low"), mivOp::LESS_EQ, Cmd(u"top")),
                                      Compared(Cmd(u"neg"), mivOp::GREAT_EQ, Int(-7))});
                     },
                     "0 -1 -1 0 -1 -1 0 -1 -1"});
    RunCases(cases);
}

TEST(MivLoopQuickOperation, OperandsAndTargetsOfEachKindAgree) {
    RunCases({
        {"a target that is the operand pushed first", [] { return Loops(4, Assigned(Int(2), mivOp::ADD, Cmd(u"x"), u"x")); },
         ""},
        {"a target that is the operand pushed second", [] { return Loops(4, Assigned(Cmd(u"x"), mivOp::ADD, Int(2), u"x")); },
         ""},
        {"a target that is both operands", [] { return Loops(4, Assigned(Cmd(u"x"), mivOp::MULT, Cmd(u"x"), u"x")); }, ""},
        {"a target that is another name", [] { return Loops(4, Assigned(Cmd(u"x"), mivOp::SUB, Cmd(u"a"), u"y")); }, ""},
        {"a target holding a text", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"s")); }, ""},
        {"a target holding a list", [] { return Loops(3, Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"list")); }, ""},
        {"a target that is no name yet", [] { return Loops(3, Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"fresh")); }, ""},
        {"a name holding a decimal", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"d"), u"x")); }, ""},
        {"a decimal number", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::SUB, Dec(0.5), u"x")); }, ""},
        {"a name holding a text", [] { return Loops(3, Assigned(Cmd(u"s"), mivOp::ADD, Cmd(u"x"), u"s")); }, ""},
        {"a name holding an INT that is not pushed", [] {
             return Loops(2, Join({Proc(Int(9)), Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"quiet"), u"y")}));
         },
         nullptr},
        {"a walk over decimals folded into y", [] {
             mivObject decimals = Seq(Dec(0.5), Int(2), Dec(-1.25));
             return With(std::move(decimals), Join({CounterInto(mivOp::ADD, u"y"), Proc(Cmdi(POP))}));
         },
         ""},
        {"a walk whose elements are compared", [] {
             return With(IntSeq({4, 1, 6}), Join({CounterWith(mivOp::LESS, u"a"), Proc(Cmdi(SWAP), Cmdi(POP))}));
         },
         "0 -1 0 0 -1 0 0 -1 0"},
        {"a copy of the MARK's count", [] {
             // INT 1 and COPY_ANY copy the count itself, not a stack object.
             return For(1, 1, 3, Join({Proc(Cmdi(START_OP), Int(1), Cmdi(COPY_ANY), OpPushed(mivOp::ADD), Cmd(u"x"),
                                            Cmdi(END_OP), Str(u"y"), Cmdi(ASN_DICT_ITEM)),
                                      Proc(Cmdi(POP))}));
         },
         nullptr},
    });
}

TEST(MivLoopQuickOperation, ConditionsAgree) {
    RunCases({
        {"a while over names", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"limit")),
                          Join({Assigned(Cmd(u"x"), mivOp::MULT, Int(3), u"x"), Hook(kRedefine)}));
         },
         ""},
        {"an until over a number", [] {
             return While(DO_UNTIL, Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(20)),
                          Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"x"));
         },
         ""},
        {"a while whose condition is a sum", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::ADD, Int(-9)), Assigned(Cmd(u"x"), mivOp::ADD, Int(1), u"x"));
         },
         ""},
        {"a while whose condition holds a decimal", [] {
             return While(DO_WHILE, Compared(Cmd(u"d"), mivOp::LESS, Int(6)), Assigned(Cmd(u"d"), mivOp::ADD, Cmd(u"a"), u"d"));
         },
         ""},
        {"a repeat that breaks on a comparison", [] {
             return Repeat(Join({Assigned(Cmd(u"x"), mivOp::ADD, Int(2), u"x"),
                                 IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(12)), Proc(Cmdi(BREAK)))}));
         },
         ""},
        {"a repeat whose condition compares a copy", [] {
             return Join({Proc(Int(0)), Repeat(Join({TopFold(Int(1)), When(6, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))})),
                          Stored(Cmd(u"x"), u"y")});
         },
         "6 6 6"},
    });
}

TEST(MivLoopQuickOperation, NamesChangedInAndBetweenPassesAgree) {
    RunCases({
        {"x redefined in each pass", [] {
             return Loops(4, Join({Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"x"), Hook(kRedefine)}));
         },
         ""},
        {"x redefined between operation and condition", [] {
             return While(DO_WHILE, Join({Hook(kRedefine), Compared(Cmd(u"x"), mivOp::LESS, Int(60))}),
                          Assigned(Cmd(u"x"), mivOp::ADD, Int(1), u"x"));
         },
         ""},
        {"x hidden and shown again by a dictionary", [] {
             return For(1, 1, 5, Join({CounterInto(mivOp::ADD, u"x"), Proc(Cmdi(POP)), Hook(kToggle)}));
         },
         nullptr},
        {"the operand a taken away", [] {
             return Loops(5, Join({Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"y"), Hook(kRemove)}));
         },
         nullptr},
        {"the target y taken away by being assigned a text", [] {
             return Loops(3, Join({Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"y"), Stored(Str(u"t"), u"y")}));
         },
         ""},
        {"the debugger attached in a pass", [] {
             return For(1, 1, 5, Join({CounterInto(mivOp::SUB, u"x"), Proc(Cmdi(POP)), Hook(kAttach),
                                       IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(0)), Proc(Cmd(u"a"), Cmdi(POP)))}));
         },
         ""},
        {"the debugger attached in a while's body", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(30)),
                          Join({Assigned(Cmd(u"x"), mivOp::ADD, Int(4), u"x"), Hook(kAttach)}));
         },
         ""},
    });
}

TEST(MivLoopQuickOperation, FailingOperationsAgree) {
    RunCases({
        {"a division by zero", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"x")); }, nullptr},
        {"a name that is not defined", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"none"), u"x")); },
         nullptr},
        {"a name holding a list", [] { return Loops(3, Assigned(Cmd(u"list"), mivOp::SUB, Cmd(u"x"), u"x")); }, nullptr},
        {"a condition over a list", [] {
             return While(DO_WHILE, Compared(Cmd(u"list"), mivOp::LESS, Int(3)), Assigned(Cmd(u"x"), mivOp::ADD, Int(1), u"x"));
         },
         nullptr},
        {"a copy past the bottom of the stack", [] {
             return Loops(2, Proc(Cmdi(START_OP), Cmd(u"x"), OpPushed(mivOp::ADD), Int(40), Cmdi(COPY_ANY), Cmdi(END_OP)));
         },
         nullptr},
    });
}

}  // namespace

namespace {

// Names changed from outside between runs of loops whose bodies and
// conditions are one operation each (the condition's form found once per
// run of the passes).
TEST(MivLoopQuickOperation, NamesChangedBetweenRunsOfHeldPassesAgree) {
    for (const uint32_t command : {DO_WHILE, DO_UNTIL}) {
        for (const int32_t maxDepth : {0, 12}) {
            const std::string name = "changed between runs of command " + std::to_string(command) + " (bound " +
                                     std::to_string(maxDepth) + ")";
            CompareOnBothPaths(name, [command, maxDepth](HookedInterpreter& in, Codes& codes) {
                DefineNames(in);
                const uint32_t op = command == DO_WHILE ? mivOp::LESS : mivOp::GREAT_EQ;
                Define(in, u"body", While(command, Compared(Cmd(u"x"), op, Cmd(u"limit")),
                                          Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"x")));
                const std::u16string inner = NestUnderNames(in, u"body", 2, maxDepth);
                codes.push_back(Cmd(inner.c_str()).Execute(in));
                Define(in, u"limit", Int(5100));
                codes.push_back(Cmd(inner.c_str()).Execute(in));
                Define(in, u"limit", Dec(5200.5));
                codes.push_back(Cmd(inner.c_str()).Execute(in));
                Define(in, u"a", Int(7));
                Define(in, u"limit", Int(5150));
                codes.push_back(Cmd(inner.c_str()).Execute(in));
                // The limit's entries taken away: the condition fails.
                for (int32_t at; (at = TopDictionary(in).FindIndex(std::u16string_view(u"limit"), 1)) >= 0;)
                    TopDictionary(in).RemoveAt(at);
                codes.push_back(Cmd(inner.c_str()).Execute(in));
                in.probe += Short(in.FindNameEntry(plat::String(u"x"))->object);
            });
        }
    }
}

}  // namespace

namespace {

// The top object folded where it lies (START_OP, SWAP, operand, operator,
// END_OP) with numbers and names of each kind.
TEST(MivLoopQuickOperation, TopFoldsAgree) {
    RunCases({
        {"an INT top folded with a name", [] { return Join({Proc(Int(2)), Loops(4, TopFold(Cmd(u"a"), mivOp::MULT))}); },
         "162 162 162"},
        {"an INT top folded with a decimal name", [] { return Join({Proc(Int(2)), Loops(3, TopFold(Cmd(u"d")))}); },
         nullptr},
        {"a decimal top folded with a number", [] { return Join({Proc(Dec(0.5)), Loops(3, TopFold(Int(2), mivOp::SUB))}); },
         nullptr},
        {"a text top folded with a number", [] { return Join({Proc(Str(u"t")), Loops(2, TopFold(Int(2)))}); }, nullptr},
        {"a top folded with a name redefined in each pass", [] {
             return Join({Proc(Int(0)), Loops(4, Join({TopFold(Cmd(u"x")), Hook(kRedefine)}))});
         },
         nullptr},
        {"a top folded with a name taken away", [] {
             return Join({Proc(Int(0)), Loops(5, Join({TopFold(Cmd(u"a"), mivOp::SUB), Hook(kRemove)}))});
         },
         nullptr},
        {"a top folded with the debugger attached in a pass", [] {
             return Join({Proc(Int(1)), Loops(5, Join({TopFold(Cmd(u"a")), Hook(kAttach)}))});
         },
         nullptr},
    });
}

}  // namespace
