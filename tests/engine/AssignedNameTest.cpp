// Assignments of an operation's result to a name (`x := ( x op y )`) in the
// execution loop, against the general run: the loop stores into the entry
// that the operand's look-up found when the label is the operand's name,
// and looks the label up itself otherwise. Every case runs without a
// debugger and with a silent one (tests/engine/PathCompare.h) and must
// leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told.
//
// - A table of bodies, each run four times (the threaded form is made at
//   the second run), with a change made before the third run: the name
//   redefined, hidden by a newer entry or a pushed dictionary, found in a
//   deeper dictionary, removed, given a value that is no number, the
//   dictionary popped, the label edited, a debugger attached.
// - The same operations inside loops whose passes redefine the name.
// - The label of such an operation shares the operand's text once the form
//   is made, and its text is unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

constexpr uint32_t kRedefine = 9401;  // a given the value 2.5 (a newer entry)

mivObject OpPushed(uint32_t op) { return WithAction(Opri(op), mivAction::POPSTK); }

// START_OP, right, operator, left, END_OP: `( left op right )`, the right
// operand pushed first.
mivObject Operation(mivObject left, uint32_t op, mivObject right) {
    return Proc(Cmdi(mivIntrinsic::START_OP), std::move(right), OpPushed(op), std::move(left),
                Cmdi(mivIntrinsic::END_OP));
}

// Appends an element to a body.
void Append(mivObject& body, mivObject element) { body.GetSequence()->MoveIn(element); }

// `label := ( left op right )` as a body.
mivObject Assigned(mivObject left, uint32_t op, mivObject right, const char16_t* label) {
    mivObject body = Operation(std::move(left), op, std::move(right));
    Append(body, Str(label));
    Append(body, Cmdi(mivIntrinsic::ASN_DICT_ITEM));
    return body;
}

mivDictionary& TopDictionary(mivInterpreter& in) { return *in.GetDictStack().Top()->GetDictionary(); }

// Removes the newest entry of the name from the top dictionary.
void RemoveNewest(mivInterpreter& in, const char16_t* name) {
    mivDictionary& d = TopDictionary(in);
    const int32_t at = d.FindIndex(std::u16string_view(name), 1);
    if (at >= 0) d.RemoveAt(at);
}

void PushDictionary(mivInterpreter& in) {
    mivObject dict = Dict();
    ASSERT_EQ(in.GetDictStack().Push(dict), mivRC::SUCCESS);
}

using Change = std::function<void(HookedInterpreter&, mivSequence& body)>;

struct AssignCase {
    const char* name;
    std::function<mivObject()> body;
    Change change;        // before the third run
    const char* stack;    // after the runs (short form), or null
};

void none(HookedInterpreter&, mivSequence&) {}

void RunCases(const std::vector<AssignCase>& cases) {
    for (const AssignCase& c : cases) {
        for (const int32_t maxDepth : {0, 12, 13}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                in.hooks[kRedefine] = [](HookedInterpreter& h) {
                    Define(h, u"a", Dec(2.5));
                    return mivRC::SUCCESS;
                };
                Define(in, u"a", Int(5));
                Define(in, u"b", Int(-2));
                Define(in, u"t", Str(u"t"));
                Define(in, u"ab", Int(100));
                mivObject body = c.body();
                mivSequence* s = body.GetSequence();
                Define(in, u"body", std::move(body));
                const std::u16string inner = NestUnderNames(in, u"body", 3, maxDepth);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2) c.change(in, *s);
                    codes.push_back(Cmd(inner.c_str()).Execute(in));
                    // What the names stand for after each run.
                    for (const char16_t* n : {u"a", u"b", u"t", u"ab"}) {
                        const mivDictEntry* e = in.GetDictStack().FindDictEntry(mivNameKey(n));
                        in.probe += e != nullptr ? Short(e->object) : std::string("-");
                        in.probe += ' ';
                    }
                    in.probe += "| ";
                }
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

TEST(MivAssignedName, TheNameAsAnOperand) {
    RunCases({
        {"a := ( a + 1 )", [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"); }, none, ""},
        {"a := ( 1 + a )", [] { return Assigned(Int(1), mivOp::ADD, Cmd(u"a"), u"a"); }, none, ""},
        {"a := ( a * a )", [] { return Assigned(Cmd(u"a"), mivOp::MULT, Cmd(u"a"), u"a"); }, none, ""},
        {"a := ( b - a )", [] { return Assigned(Cmd(u"b"), mivOp::SUB, Cmd(u"a"), u"a"); }, none, ""},
        {"a := ( a - b )", [] { return Assigned(Cmd(u"a"), mivOp::SUB, Cmd(u"b"), u"a"); }, none, ""},
        {"b := ( a + 1 ): another name", [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"b"); }, none, ""},
        {"ab := ( a + 1 ): a longer name", [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"ab"); }, none,
         ""},
        {"a := ( ab + 1 ): a shorter name", [] { return Assigned(Cmd(u"ab"), mivOp::ADD, Int(1), u"a"); }, none,
         ""},
        {"c := ( a + 1 ): a new name", [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"c"); }, none, ""},
        {"t := ( t + \"x\" ): text grown", [] { return Assigned(Cmd(u"t"), mivOp::ADD, Str(u"x"), u"t"); }, none,
         ""},
        {"t := ( t + a )", [] { return Assigned(Cmd(u"t"), mivOp::ADD, Cmd(u"a"), u"t"); }, none, ""},
        {"a := ( a / 0 ): an error", [] { return Assigned(Cmd(u"a"), mivOp::DIV, Int(0), u"a"); }, none, nullptr},
    });
}

TEST(MivAssignedName, ChangesBetweenRuns) {
    const auto plus = [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"); };
    const auto first = [] { return Assigned(Int(1), mivOp::ADD, Cmd(u"a"), u"a"); };
    RunCases({
        {"redefined as a decimal", plus, [](HookedInterpreter& in, mivSequence&) { Define(in, u"a", Dec(0.5)); },
         ""},
        {"redefined as a text", first, [](HookedInterpreter& in, mivSequence&) { Define(in, u"a", Str(u"s")); },
         ""},
        {"redefined as a procedure", plus,
         [](HookedInterpreter& in, mivSequence&) { Define(in, u"a", Proc(Int(7))); }, nullptr},
        {"the newest entry removed", plus,
         [](HookedInterpreter& in, mivSequence&) {
             Define(in, u"a", Int(40));
             RemoveNewest(in, u"a");
         },
         ""},
        {"every entry of the name removed", plus,
         [](HookedInterpreter& in, mivSequence&) {
             RemoveNewest(in, u"a");
             RemoveNewest(in, u"a");
         },
         nullptr},
        {"hidden by a pushed dictionary", plus,
         [](HookedInterpreter& in, mivSequence&) {
             PushDictionary(in);
             Define(in, u"a", Int(1000));
         },
         ""},
        {"found in a deeper dictionary", plus, [](HookedInterpreter& in, mivSequence&) { PushDictionary(in); },
         ""},
        {"found deeper, the operand first", first,
         [](HookedInterpreter& in, mivSequence&) {
             PushDictionary(in);
             PushDictionary(in);
         },
         ""},
        {"the dictionary popped", plus,
         [](HookedInterpreter& in, mivSequence&) {
             PushDictionary(in);
             Define(in, u"a", Int(1000));
             mivObject popped;
             ASSERT_EQ(in.GetDictStack().Pop(popped), mivRC::SUCCESS);
         },
         ""},
        {"the dictionary stack emptied", plus,
         [](HookedInterpreter& in, mivSequence&) {
             while (in.GetDictStack().GetCount() > 0) {
                 mivObject popped;
                 ASSERT_EQ(in.GetDictStack().Pop(popped), mivRC::SUCCESS);
             }
         },
         nullptr},
        {"the label edited to another name", plus,
         [](HookedInterpreter&, mivSequence& body) { *body.EditAt(5) = Str(u"b"); }, ""},
        {"the operand edited to another name", plus,
         [](HookedInterpreter&, mivSequence& body) { *body.EditAt(3) = Cmd(u"b"); }, ""},
        {"a debugger attached", plus,
         [](HookedInterpreter& in, mivSequence&) { mivDebugSlot = in.midwayDebugger; }, ""},
    });
}

// DO_LOOPS with the assignment, the name redefined between passes.
TEST(MivAssignedName, InLoops) {
    using namespace mivIntrinsic;
    const auto loop = [](mivObject body, int32_t n) { return Proc(AsData(std::move(body)), Int(n), Cmdi(DO_LOOPS)); };
    RunCases({
        {"five passes", [loop] { return loop(Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"), 5); }, none, ""},
        {"redefined in the second pass",
         [loop] {
             mivObject body = Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a");
             Append(body, Exe(kRedefine));
             return loop(std::move(body), 3);
         },
         none, ""},
        {"two names in turn",
         [loop] {
             mivObject body = Assigned(Cmd(u"a"), mivOp::ADD, Cmd(u"b"), u"a");
             mivObject second = Assigned(Cmd(u"b"), mivOp::SUB, Int(1), u"b");
             for (int32_t i = 0; i < second.GetSequence()->GetCount(); ++i) {
                 mivObject element;
                 element = *second.GetSequence()->At(i);
                 Append(body, std::move(element));
             }
             return loop(std::move(body), 4);
         },
         none, ""},
    });
}

// Once the form is made, the label shares the operand's text: the same
// characters, so that nothing else about the body changes.
TEST(MivAssignedName, LabelSharesTheOperandsText) {
    struct Shared {
        const char* name;
        mivObject body;
        int32_t operand;  // the element whose text the label shares; -1: none
    };
    std::vector<Shared> cases;
    cases.push_back({"operand second", Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"), 3});
    cases.push_back({"operand first", Assigned(Int(1), mivOp::ADD, Cmd(u"a"), u"a"), 1});
    cases.push_back({"another name", Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"b"), -1});
    cases.push_back({"a longer name", Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"ab"), -1});
    cases.push_back({"a text operand of the same characters", Assigned(Str(u"a"), mivOp::ADD, Int(1), u"a"), -1});
    for (Shared& c : cases) {
        HookedInterpreter in;
        Define(in, u"a", Int(5));
        Define(in, u"b", Int(1));
        Define(in, u"ab", Int(1));
        mivSequence* s = c.body.GetSequence();
        const std::string before = ShortElements(*s);
        Define(in, u"body", std::move(c.body));
        for (int run = 0; run < 3; ++run) EXPECT_EQ(Cmd(u"body").Execute(in), mivRC::SUCCESS) << c.name;
        EXPECT_EQ(ShortElements(*s), before) << c.name;
        const char16_t* label = s->At(5)->GetString().c_str();
        if (c.operand >= 0) {
            EXPECT_EQ(label, s->At(c.operand)->GetString().c_str()) << c.name;
        } else {
            for (int32_t i : {1, 3}) EXPECT_NE(label, s->At(i)->GetString().c_str()) << c.name;
        }
    }
}

}  // namespace
