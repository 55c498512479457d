// Folds by AND and OR (the bits of two INT) done where the objects lie,
// against the general run: every case runs without a debugger and with a
// silent one (tests/engine/PathCompare.h), at several nesting bounds, and
// must leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told. The cases cover numbers of every sign,
// names, copies, the top folded, the operator after both operands, results
// pushed, assigned and taken as conditions (IF_THEN, GO_END, the conditions
// of do_while joining two comparisons), operands the general fold refuses
// (decimals, texts, lists), three operands, errors and breaks inside loops,
// names redefined between passes and a debugger attached midway.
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

constexpr uint32_t kRedefine = 9741;  // a newer entry of x (its number plus 10); then the AddNameHooks codes
constexpr uint32_t kAttach = kRedefine + 2;

void RunCases(const std::vector<BodyCase>& cases) {
    RunOperandCases(cases, kRedefine, {u"x", u"y", u"z", u"s", u"d"});
}

// `( first op second )` where each operand is itself an operation (or any
// body that pushes one object).
mivObject Joined(mivObject first, uint32_t op, mivObject second) {
    return Join({Proc(Cmdi(START_OP)), std::move(first), Proc(OpPushed(op)), std::move(second), Proc(Cmdi(END_OP))});
}

// x < bound and a = 3 (or the operator given).
mivObject XBelowJoined(int32_t bound, uint32_t op) {
    return Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(bound)), op, Compared(Cmd(u"a"), mivOp::EQUAL, Int(3)));
}

}  // namespace

TEST(MivBitsFold, PushedResultsAgree) {
    RunCases({
        {"numbers anded", [] { return Compared(Int(12), mivOp::AND, Int(10)); }, "8 8 8"},
        {"numbers ored", [] { return Compared(Int(12), mivOp::OR, Int(10)); }, "14 14 14"},
        {"negative numbers anded", [] { return Compared(Int(-8), mivOp::AND, Int(-1)); }, "-8 -8 -8"},
        {"negative numbers ored", [] { return Compared(Int(-8), mivOp::OR, Int(7)); }, "-1 -1 -1"},
        {"the lowest number", [] { return Compared(Int(INT32_MIN), mivOp::OR, Int(1)); },
         "-2147483647 -2147483647 -2147483647"},
        {"names", [] { return Compared(Cmd(u"x"), mivOp::AND, Cmd(u"a")); }, "1 1 1"},
        {"names ored", [] { return Compared(Cmd(u"x"), mivOp::OR, Cmd(u"a")); }, "7 7 7"},
        {"a copy from below", [] {
             return Proc(Int(6), Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), Int(3), OpPushed(mivOp::AND), Cmdi(END_OP),
                         Cmdi(SWAP), Cmdi(POP));
         },
         "2 2 2"},
        {"the top folded", [] { return Proc(Int(6), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"x"), OpPushed(mivOp::AND), Cmdi(END_OP)); },
         "4 4 4"},
        {"the top folded with a number", [] {
             return Proc(Int(6), Cmdi(START_OP), Cmdi(SWAP), Int(9), OpPushed(mivOp::OR), Cmdi(END_OP));
         },
         "15 15 15"},
        {"the operator after both", [] { return Proc(Cmdi(START_OP), Cmd(u"x"), Int(6), OpPushed(mivOp::OR), Cmdi(END_OP)); },
         "7 7 7"},
        {"the operator pushed before END_OP", [] {
             return Proc(Int(6), Int(3), Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), OpPushed(mivOp::AND), Cmdi(END_OP));
         },
         nullptr},
        {"two comparisons anded", [] { return XBelowJoined(6, mivOp::AND); }, "-1 -1 -1"},
        {"two comparisons anded, one false", [] { return XBelowJoined(5, mivOp::AND); }, "0 0 0"},
        {"two comparisons ored, one false", [] { return XBelowJoined(5, mivOp::OR); }, "-1 -1 -1"},
        {"a comparison and a number", [] {
             return Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(6)), mivOp::AND, Proc(Int(2)));
         },
         "2 2 2"},
        {"two comparisons compared", [] {
             return Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(6)), mivOp::EQUAL, Compared(Cmd(u"a"), mivOp::EQUAL, Int(0)));
         },
         "0 0 0"},
        {"three operands", [] {
             return Proc(Cmdi(START_OP), Int(7), Int(6), Int(12), OpPushed(mivOp::AND), Cmdi(END_OP));
         },
         "4 4 4"},
        {"a decimal", [] { return Compared(Cmd(u"d"), mivOp::AND, Int(1)); }, nullptr},
        {"a decimal on top", [] { return Compared(Int(1), mivOp::OR, Cmd(u"d")); }, nullptr},
        {"a text", [] { return Compared(Cmd(u"s"), mivOp::AND, Int(1)); }, nullptr},
        {"a list", [] { return Compared(Cmd(u"list"), mivOp::OR, Int(1)); }, nullptr},
        {"a decimal joined with a comparison", [] {
             return Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(6)), mivOp::AND, Proc(Cmd(u"d")));
         },
         nullptr},
    });
}

TEST(MivBitsFold, AssignedConditionsLoopsAndChangesAgree) {
    RunCases({
        {"y := x | 16", [] { return Assigned(Cmd(u"x"), mivOp::OR, Int(16), u"y"); }, ""},
        {"x := x & a, in a loop", [] { return Loops(3, Assigned(Cmd(u"x"), mivOp::AND, Cmd(u"a"), u"x")); }, ""},
        {"y := y | the counter, in a do_for", [] {
             return For(1, 1, 6, Proc(Cmdi(START_OP), Int(2), Cmdi(COPY_ANY), Cmd(u"y"), OpPushed(mivOp::OR),
                                      Cmdi(END_OP), Str(u"y"), Cmdi(ASN_DICT_ITEM), Cmdi(POP)));
         },
         ""},
        {"a condition of IF_THEN", [] {
             return Proc(Seq(XBelowJoined(6, mivOp::AND), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN));
         },
         "1 1 1"},
        {"a condition of IF_THEN, false", [] {
             return Proc(Seq(XBelowJoined(5, mivOp::AND), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN));
         },
         "2 2 2"},
        {"a condition taken by GO_END", [] {
             return Join({Compared(Cmd(u"x"), mivOp::AND, Int(4)), Proc(Cmdi(GO_END), Int(99))});
         },
         ""},
        {"a condition not taken by GO_END", [] {
             return Join({Compared(Cmd(u"x"), mivOp::AND, Int(2)), Proc(Cmdi(GO_END), Int(99))});
         },
         "99 99 99"},
        {"a while over two comparisons anded", [] { return While(DO_WHILE, XBelowJoined(40, mivOp::AND), Step(u"x", 1)); },
         ""},
        {"a while over two comparisons ored", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(0)), mivOp::OR,
                                           Compared(Cmd(u"x"), mivOp::LESS, Int(30))),
                          Join({Step(u"x", 1), Step(u"y", 2)}));
         },
         ""},
        {"an until over two comparisons ored", [] {
             return While(DO_UNTIL, XBelowJoined(0, mivOp::OR), Join({Step(u"x", -1), Step(u"y", 1)}));
         },
         nullptr},
        {"a while that breaks inside", [] {
             return While(DO_WHILE, XBelowJoined(40, mivOp::AND),
                          Join({Step(u"x", 1), Proc(Seq(Compared(Cmd(u"x"), mivOp::EQUAL, Int(9)), Proc(Cmdi(BREAK))),
                                                    Cmdi(IF_THEN))}));
         },
         nullptr},
        {"an error in a later pass", [] {
             return Loops(3, Join({Assigned(Cmd(u"z"), mivOp::OR, Int(1), u"z"), Assigned(Cmd(u"z"), mivOp::ADD, Cmd(u"d"), u"z")}));
         },
         nullptr},
        {"x redefined between the passes", [] {
             return Loops(3, Join({Assigned(Cmd(u"x"), mivOp::OR, Int(64), u"y"), Hook(kRedefine)}));
         },
         ""},
        {"a while whose x is redefined in its passes", [] {
             return While(DO_WHILE, XBelowJoined(60, mivOp::AND), Join({Step(u"y", 1), Hook(kRedefine)}));
         },
         ""},
        {"a debugger attached midway", [] {
             return Loops(3, Join({XBelowJoined(6, mivOp::AND), Compared(Cmd(u"x"), mivOp::OR, Cmd(u"a")), Hook(kAttach)}));
         },
         nullptr},
        {"a debugger attached midway in a while", [] {
             return While(DO_WHILE, XBelowJoined(12, mivOp::AND), Join({Step(u"x", 1), Hook(kAttach)}));
         },
         ""},
    });
}

namespace {

// IF_THEN over `condition`: 1 where it holds, else 2.
mivObject Choose(mivObject condition) { return Proc(Seq(std::move(condition), Proc(Int(1)), Proc(Int(2))), Cmdi(IF_THEN)); }

// `( x op1 p ) join ( a op2 q )`.
mivObject XAJoined(uint32_t op1, mivObject p, uint32_t join, uint32_t op2, mivObject q) {
    return Joined(Compared(Cmd(u"x"), op1, std::move(p)), join, Compared(Cmd(u"a"), op2, std::move(q)));
}

}  // namespace

// Conditions that join two comparisons (answered without their pushes
// where both read numbers and names) against the general run: every
// joining operator, either comparison false, operands of other kinds
// (decimals, texts, a list, a name bound to nothing), joins the answer
// leaves to the run (copies, an operation that is no comparison, a
// division), conditions of IF_THEN, do_while and do_until, names
// redefined and a debugger attached midway.
TEST(MivBitsFold, JoinedConditionsAgree) {
    std::vector<BodyCase> cases;
    const struct {
        uint32_t op;
        const char* name;
    } joins[] = {{mivOp::AND, "and"},  {mivOp::OR, "or"},        {mivOp::EQUAL, "equal"},
                 {mivOp::N_EQUAL, "not equal"}, {mivOp::LESS, "less"}, {mivOp::GREAT_EQ, "greater or equal"},
                 {mivOp::ADD, "add"},  {mivOp::SUB, "subtract"}, {mivOp::MULT, "multiply"},
                 {mivOp::DIV, "divide"}, {mivOp::POWER, "power"}};
    // (x is 5, a is 3.)
    const struct {
        int32_t first;
        int32_t second;
        const char* name;
    } truths[] = {{6, 3, "both hold"}, {5, 3, "the first fails"}, {6, 4, "the second fails"}, {5, 4, "both fail"}};
    for (const auto& j : joins)
        for (const auto& t : truths) {
            const uint32_t op = j.op;
            const int32_t p = t.first;
            const int32_t q = t.second;
            cases.push_back({CaseName(j.name, t.name),
                             [op, p, q] { return Choose(XAJoined(mivOp::LESS, Int(p), op, mivOp::EQUAL, Int(q))); },
                             nullptr});
        }
    const std::vector<BodyCase> others = {
        {"a decimal compared", [] { return Choose(XAJoined(mivOp::LESS, Cmd(u"d"), mivOp::AND, mivOp::GREAT, Dec(2.5))); },
         "2 2 2"},
        {"texts compared", [] {
             return Choose(Joined(Compared(Cmd(u"s"), mivOp::EQUAL, Str(u"s")), mivOp::AND,
                                  Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))));
         },
         "1 1 1"},
        {"a text compared with a number", [] {
             return Choose(Joined(Compared(Cmd(u"s"), mivOp::LESS, Int(1)), mivOp::OR,
                                  Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))));
         },
         nullptr},
        {"a list compared", [] {
             return Choose(Joined(Compared(Cmd(u"list"), mivOp::LESS, Int(1)), mivOp::OR,
                                  Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))));
         },
         nullptr},
        {"a name bound to nothing", [] { return Choose(XAJoined(mivOp::LESS, Cmd(u"nothing"), mivOp::AND, mivOp::EQUAL, Int(3))); },
         nullptr},
        {"a copy compared", [] {
             return Proc(Int(4), Seq(Joined(Compared(Proc(Int(3), Cmdi(COPY_ANY)), mivOp::LESS, Int(6)), mivOp::AND,
                                            Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))),
                                     Proc(Int(1)), Proc(Int(2))),
                         Cmdi(IF_THEN), Cmdi(SWAP), Cmdi(POP));
         },
         nullptr},
        {"a sum joined", [] {
             return Choose(Joined(Compared(Cmd(u"x"), mivOp::ADD, Int(-5)), mivOp::OR, Compared(Cmd(u"a"), mivOp::EQUAL, Int(4))));
         },
         "2 2 2"},
        {"pushed", [] { return XAJoined(mivOp::LESS, Int(6), mivOp::SUB, mivOp::EQUAL, Int(4)); }, "1 1 1"},
        {"a while over x and a", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(30), mivOp::AND, mivOp::LESS, Int(4)), Step(u"x", 2));
         },
         ""},
        {"a while whose a goes", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(30), mivOp::AND, mivOp::LESS, Int(4)),
                          Join({Step(u"x", 1), Hook(kRedefine + 3)}));
         },
         nullptr},
        {"an until over x and a", [] {
             return While(DO_UNTIL, XAJoined(mivOp::GREAT, Int(20), mivOp::OR, mivOp::GREAT, Int(9)),
                          Join({Step(u"x", 1), Step(u"y", 3)}));
         },
         ""},
        {"a while whose x is redefined", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(80), mivOp::N_EQUAL, mivOp::GREAT, Int(4)),
                          Join({Step(u"y", 1), Hook(kRedefine)}));
         },
         ""},
        {"a while with a dictionary pushed and taken off", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(60), mivOp::AND, mivOp::EQUAL, Int(3)),
                          Join({Step(u"y", 1), Hook(kRedefine + 1), Step(u"x", 4)}));
         },
         nullptr},
        {"a debugger attached midway in a while", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(20), mivOp::OR, mivOp::GREAT, Int(9)),
                          Join({Step(u"x", 1), Hook(kAttach)}));
         },
         ""},
        {"an if_then in a loop, x redefined", [] {
             return Loops(4, Join({Choose(XAJoined(mivOp::LESS, Int(20), mivOp::AND, mivOp::EQUAL, Int(3))), Pop(),
                                   Hook(kRedefine)}));
         },
         ""},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    RunCases(cases);
}

namespace {

// Loops of joined conditions whose entries are parted by a change: names
// redefined, a dictionary pushed and taken off, an entry taken away, a
// debugger attached (the hooks run between the entries of a loop written
// in a loop's body, whose program is kept).
std::vector<BodyCase> BetweenEntriesCases() {
    return {
        {"x redefined between the entries", [] {
             return Loops(3, Join({While(DO_WHILE, XAJoined(mivOp::LESS, Int(40), mivOp::AND, mivOp::LESS, Int(9)),
                                         Step(u"x", 1)),
                                   Hook(kRedefine), Step(u"x", -12)}));
         },
         ""},
        {"a dictionary pushed and taken off between the entries", [] {
             return Loops(4, Join({While(DO_WHILE, XAJoined(mivOp::LESS, Int(60), mivOp::AND, mivOp::EQUAL, Int(3)),
                                         Step(u"x", 1)),
                                   Hook(kRedefine + 1), Step(u"x", -3)}));
         },
         nullptr},
        {"a's entry taken away between the entries", [] {
             return Loops(5, Join({While(DO_WHILE, XAJoined(mivOp::LESS, Int(30), mivOp::OR, mivOp::GREAT, Int(5)),
                                         Step(u"x", 1)),
                                   Hook(kRedefine + 3), Step(u"x", -4)}));
         },
         nullptr},
        {"a debugger attached between the entries", [] {
             return Loops(5, Join({While(DO_UNTIL, XAJoined(mivOp::GREAT, Int(30), mivOp::AND, mivOp::EQUAL, Int(3)),
                                         Step(u"x", 1)),
                                   Hook(kAttach), Step(u"x", -4)}));
         },
         nullptr},
    };
}

// A loop over `( x < bx ) join ( y op2 q )` (DO_WHILE or DO_UNTIL) whose
// body counts x and y up, and breaks once x passes 50 (a join that holds
// whatever the truths are ends so).
mivObject CountedJoin(uint32_t code, uint32_t join, int32_t bx, uint32_t op2, mivObject q) {
    return While(code, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(bx)), join, Compared(Cmd(u"y"), op2, std::move(q))),
                 Join({Step(u"x", 1), Step(u"y", 1),
                       Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(50)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
}

}  // namespace

// Joined conditions answered as a loop's pass's end (each comparison's
// operands found once for the run of passes, the join's answer for each
// pair of truths worked out) against the general run: every joining
// operator as the truths change from pass to pass, do_while and do_until,
// operands that come to be decimals or texts in a later pass, a name in
// both comparisons, errors and breaks in later passes, loops written in a
// loop's body, and names redefined, a dictionary pushed, an entry taken
// away and a debugger attached between the entries of such a loop.
TEST(MivBitsFold, JoinedConditionsInPassesAgree) {
    std::vector<BodyCase> cases;
    const struct {
        uint32_t op;
        const char* name;
    } joins[] = {{mivOp::AND, "and"},     {mivOp::OR, "or"},       {mivOp::EQUAL, "equal"},
                 {mivOp::N_EQUAL, "not equal"}, {mivOp::LESS, "less"}, {mivOp::GREAT_EQ, "greater or equal"},
                 {mivOp::ADD, "add"},     {mivOp::SUB, "subtract"}, {mivOp::MULT, "multiply"},
                 {mivOp::DIV, "divide"}};
    for (const auto& j : joins)
        for (const uint32_t code : {DO_WHILE, DO_UNTIL}) {
            const uint32_t op = j.op;
            cases.push_back({CaseName(j.name, code == DO_WHILE ? "while" : "until"),
                             [op, code] { return CountedJoin(code, op, 14, mivOp::LESS_EQ, Int(7)); }, ""});
        }
    const std::vector<BodyCase> others = {
        {"the second's order compared", [] { return CountedJoin(DO_WHILE, mivOp::OR, 9, mivOp::N_EQUAL, Int(12)); }, ""},
        {"x in both", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(30)), mivOp::AND,
                                           Compared(Int(2), mivOp::LESS, Cmd(u"x"))),
                          Step(u"x", 1));
         },
         ""},
        {"y made a decimal in a later pass", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(20)), mivOp::AND,
                                           Compared(Cmd(u"y"), mivOp::LESS, Int(40))),
                          Join({Step(u"x", 1), Proc(Seq(Compared(Cmd(u"x"), mivOp::EQUAL, Int(9)),
                                                        Proc(Dec(2.5), Str(u"y"), Cmdi(ASN_DICT_ITEM))),
                                                    Cmdi(IF_THEN))}));
         },
         ""},
        {"y made a text in a later pass", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(20)), mivOp::AND,
                                           Compared(Cmd(u"y"), mivOp::LESS, Int(40))),
                          Join({Step(u"x", 1), Proc(Seq(Compared(Cmd(u"x"), mivOp::EQUAL, Int(9)),
                                                        Proc(Str(u"t"), Str(u"y"), Cmdi(ASN_DICT_ITEM))),
                                                    Cmdi(IF_THEN))}));
         },
         nullptr},
        {"an error in a later pass", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"x"), mivOp::LESS, Int(40)), mivOp::AND,
                                           Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))),
                          Join({Step(u"x", 1), Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(11)),
                                                        Proc(Cmd(u"nothing"))),
                                                    Cmdi(IF_THEN))}));
         },
         nullptr},
        {"a break in a later pass, until", [] {
             return While(DO_UNTIL, Joined(Compared(Cmd(u"x"), mivOp::GREAT, Int(90)), mivOp::OR,
                                           Compared(Cmd(u"a"), mivOp::EQUAL, Int(0))),
                          Join({Step(u"x", 2), Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(16)), Proc(Cmdi(BREAK))),
                                                    Cmdi(IF_THEN))}));
         },
         ""},
        {"in a loop written in a loop's body", [] {
             return Loops(3, Join({Proc(Int(0), Str(u"y"), Cmdi(ASN_DICT_ITEM)),
                                   CountedJoin(DO_WHILE, mivOp::AND, 60, mivOp::LESS, Int(4))}));
         },
         ""},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    const std::vector<BodyCase> between = BetweenEntriesCases();
    cases.insert(cases.end(), between.begin(), between.end());
    RunCases(cases);
}

namespace {

// `( x op1 p ) join ( x op2 q )`: both comparisons over x, which a body
// counting x up moves from one pair of truths to the next.
mivObject XTwiceJoined(uint32_t op1, int32_t p, uint32_t join, uint32_t op2, int32_t q) {
    return Joined(Compared(Cmd(u"x"), op1, Int(p)), join, Compared(Cmd(u"x"), op2, Int(q)));
}

// The pairs of truths (first, second) x goes through as it counts up from
// 5 (T: holds, F: fails), each for nine passes or more:
enum XTruths : uint8_t {
    kTTThenFTThenFF,  // ( x < 20 ), ( x < 30 )
    kFTThenTTThenTF,  // ( x > 20 ), ( x < 30 )
    kFFThenTFThenTT,  // ( x > 20 ), ( x > 30 )
};
mivObject CountedOver(uint32_t code, uint32_t join, XTruths truths) {
    const uint32_t op1 = truths == kTTThenFTThenFF ? mivOp::LESS : mivOp::GREAT;
    const uint32_t op2 = truths == kFFThenTFThenTT ? mivOp::GREAT : mivOp::LESS;
    return While(code, XTwiceJoined(op1, 20, join, op2, 30), Step(u"x", 1));
}

}  // namespace

// Joined conditions of a loop whose body is one operation (its passes run
// without a frame, the operation worked out for them with the condition:
// RunHeldJoinedPasses) against the general run: every joining operator,
// do_while and do_until, each over pairs of truths that go on for some
// passes and then end the loop; operations other than a count up, a
// result assigned to another name, decimals, an error, and names
// redefined, a dictionary pushed, an entry taken away and a debugger
// attached between the entries of such a loop.
TEST(MivBitsFold, JoinedConditionsOverOneOperationAgree) {
    std::vector<BodyCase> cases;
    const struct {
        uint32_t op;
        const char* name;
        XTruths whileTruths;  // those that hold first and fail later
        XTruths untilTruths;  // those that fail first and hold later
    } joins[] = {
        {mivOp::AND, "and", kTTThenFTThenFF, kFTThenTTThenTF},
        {mivOp::OR, "or", kTTThenFTThenFF, kFFThenTFThenTT},
        {mivOp::EQUAL, "equal", kTTThenFTThenFF, kFTThenTTThenTF},
        {mivOp::N_EQUAL, "not equal", kFTThenTTThenTF, kTTThenFTThenFF},
        {mivOp::LESS, "less", kFTThenTTThenTF, kFTThenTTThenTF},
        {mivOp::GREAT_EQ, "greater or equal", kFTThenTTThenTF, kFTThenTTThenTF},
        {mivOp::ADD, "add", kTTThenFTThenFF, kFFThenTFThenTT},
        {mivOp::SUB, "subtract", kFTThenTTThenTF, kTTThenFTThenFF},
        {mivOp::MULT, "multiply", kTTThenFTThenFF, kFTThenTTThenTF},
        {mivOp::DIV, "divide", kTTThenFTThenFF, kFTThenTTThenTF},
    };
    for (const auto& j : joins) {
        const uint32_t op = j.op;
        const XTruths w = j.whileTruths;
        const XTruths u = j.untilTruths;
        cases.push_back({CaseName(j.name, "while"), [op, w] { return CountedOver(DO_WHILE, op, w); }, nullptr});
        cases.push_back({CaseName(j.name, "until"), [op, u] { return CountedOver(DO_UNTIL, op, u); }, nullptr});
    }
    const std::vector<BodyCase> others = {
        {"a number first in each comparison", [] {
             return While(DO_WHILE, Joined(Compared(Int(25), mivOp::GREAT, Cmd(u"x")), mivOp::OR,
                                           Compared(Int(3), mivOp::N_EQUAL, Cmd(u"a"))),
                          Step(u"x", 1));
         },
         ""},
        {"doubled", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(1000), mivOp::AND, mivOp::EQUAL, Int(3)),
                          Assigned(Cmd(u"x"), mivOp::MULT, Int(2), u"x"));
         },
         ""},
        {"counted down, until", [] {
             return While(DO_UNTIL, XAJoined(mivOp::LESS, Int(-20), mivOp::OR, mivOp::GREAT, Int(7)),
                          Assigned(Cmd(u"x"), mivOp::SUB, Int(3), u"x"));
         },
         ""},
        {"assigned to another name", [] {
             return While(DO_WHILE, Joined(Compared(Cmd(u"y"), mivOp::LESS, Int(200)), mivOp::AND,
                                           Compared(Cmd(u"a"), mivOp::EQUAL, Int(3))),
                          Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"y"), u"y"));
         },
         ""},
        {"a decimal added", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(20), mivOp::AND, mivOp::EQUAL, Int(3)),
                          Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"d"), u"x"));
         },
         ""},
        {"halved (decimals from the first pass)", [] {
             return While(DO_WHILE, XAJoined(mivOp::GREAT, Int(1), mivOp::AND, mivOp::EQUAL, Int(3)),
                          Assigned(Cmd(u"x"), mivOp::DIV, Int(2), u"x"));
         },
         ""},
        {"an error in the first pass", [] {
             return While(DO_WHILE, XAJoined(mivOp::LESS, Int(20), mivOp::AND, mivOp::EQUAL, Int(3)),
                          Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"s"), u"x"));
         },
         nullptr},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    const std::vector<BodyCase> between = BetweenEntriesCases();
    cases.insert(cases.end(), between.begin(), between.end());
    RunCases(cases);
}
