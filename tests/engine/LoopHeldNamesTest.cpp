// The passes of a loop whose body is one operation over names (`x := ( x
// op y )`), run one after the other without a frame, with the entries of
// the names found once and given again in the next passes (and those of a
// DO_WHILE's or DO_UNTIL's condition over names), against the general run:
// every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told.
//
// Between the passes, conditions that run bodies redefine the names, push
// and take off a dictionary that has its own entry of the name, take a
// name's entry away and attach a debugger; between the runs of the loop
// the names are redefined too.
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

// The hooks of AddNameHooks (kRedefine to kRemove, codes in a row):
constexpr uint32_t kRedefine = 9611;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9612;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9613;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9614;    // the newest entry of "a" taken away at the third call


void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"a", Int(3));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"t", Str(u"ab"));
    Define(in, u"zero", Int(0));
    Define(in, u"list", Seq(Int(1)));
    // Bounds that run a hook before they push their number: a condition
    // over them runs as it stands.
    Define(in, u"redefining", Proc(Exe(kRedefine), Int(160)));
    Define(in, u"toggling", Proc(Exe(kToggle), Int(90)));
    Define(in, u"attaching", Proc(Exe(kAttach), Int(40)));
    Define(in, u"removing", Proc(Exe(kRemove), Int(60)));
}

struct HeldCase {
    const char* name;
    std::function<mivObject()> body;  // run three times
    const char* stack;                 // after the runs at no bound; null: not stated
};

void RunCases(const std::vector<HeldCase>& cases) {
    for (const HeldCase& c : cases) {
        for (const int32_t maxDepth : {0, 10, 12, 14, 16}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                DefineNames(in);
                Define(in, u"body", c.body());
                const std::u16string inner = NestUnderNames(in, u"body", 3, maxDepth);
                for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
                // What the names hold at the end.
                in.probe += "|";
                for (const char16_t* n : {u"x", u"s", u"d"})
                    if (const mivDictEntry* e = in.FindNameEntry(plat::String(n))) in.probe += Short(e->object) + " ";
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

mivObject XPlus(mivObject operand) { return Assigned(Cmd(u"x"), mivOp::ADD, std::move(operand), u"x"); }

TEST(MivLoopHeldNames, PassesOverNamesAgree) {
    RunCases({
        {"a counted loop adding a name", [] { return Loops(6, XPlus(Cmd(u"a"))); }, ""},
        {"a counted loop adding a number", [] { return Loops(6, XPlus(Int(1))); }, ""},
        {"a counter loop whose counters stay", [] { return For(1, 1, 3, XPlus(Cmd(u"a"))); }, "1 2 3 1 2 3 1 2 3"},
        {"a walk adding a name", [] { return With(IntSeq({1, 2, 3, 4}), XPlus(Cmd(u"a"))); }, nullptr},
        {"another name assigned", [] { return Loops(4, Assigned(Cmd(u"a"), mivOp::MULT, Int(2), u"x")); }, ""},
        {"a decimal", [] { return Loops(5, Assigned(Cmd(u"d"), mivOp::ADD, Dec(0.25), u"d")); }, ""},
        {"a text grown in place", [] { return Loops(5, Assigned(Cmd(u"s"), mivOp::ADD, Cmd(u"t"), u"s")); }, ""},
        {"a text with a number", [] { return Loops(3, Assigned(Cmd(u"s"), mivOp::ADD, Cmd(u"a"), u"s")); }, ""},
        {"a while over names", [] { return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(40)), XPlus(Cmd(u"a"))); },
         ""},
        {"an until over two names", [] {
             return While(DO_UNTIL, Compared(Cmd(u"x"), mivOp::GREAT, Cmd(u"a")), Assigned(Cmd(u"x"), mivOp::ADD, Int(1), u"x"));
         },
         ""},
        {"a while that never runs its body", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"zero")), XPlus(Int(1)));
         },
         ""},
    });
}

TEST(MivLoopHeldNamesChanges, NamesChangedBetweenPassesAgree) {
    RunCases({
        {"x redefined by the condition at each pass", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"redefining")), XPlus(Int(7)));
         },
         ""},
        {"a dictionary with its own x pushed and taken off by the condition", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"toggling")), XPlus(Cmd(u"a")));
         },
         nullptr},
        {"the debugger attached by the condition", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"attaching")), XPlus(Cmd(u"a")));
         },
         ""},
        {"a name taken away by the condition", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"removing")), XPlus(Cmd(u"a")));
         },
         nullptr},
        {"x redefined between the loops", [] { return Join({Loops(5, XPlus(Cmd(u"a"))), Proc(Exe(kRedefine))}); }, ""},
        {"a dictionary pushed between the loops", [] {
             return Join({Loops(4, XPlus(Cmd(u"a"))), Proc(Exe(kToggle)), Loops(3, XPlus(Int(2)))});
         },
         nullptr},
        {"a loop in a loop whose outer pass redefines", [] {
             return Loops(3, Join({Loops(4, XPlus(Cmd(u"a"))), Proc(Exe(kRedefine))}));
         },
         ""},
    });
}

TEST(MivLoopHeldNamesErrors, FailingPassesAgree) {
    RunCases({
        {"a division by a name holding zero", [] { return Loops(4, Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"x")); },
         nullptr},
        {"a name that is not defined", [] { return Loops(4, XPlus(Cmd(u"none"))); }, nullptr},
        {"an assignment to a name that is not defined", [] {
             return Loops(4, Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"fresh"));
         },
         nullptr},
        {"a name holding a list", [] { return Loops(2, Assigned(Cmd(u"a"), mivOp::SUB, Cmd(u"list"), u"x")); },
         nullptr},
        {"a condition over a name that is not defined", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Cmd(u"none")), XPlus(Int(1)));
         },
         nullptr},
    });
}

}  // namespace
