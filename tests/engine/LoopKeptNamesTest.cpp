// Names kept across the passes of loops whose bodies run as frames (and
// across calls of bodies run by name): the entries the steps found are
// given again while nothing that could change them has run, against the
// general run. Every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told.
//
// Between and inside the passes, hooks run as other objects redefine a
// name, push and take off a dictionary with its own entry of the name,
// take a name's entry away and attach a debugger; a pass makes the
// dictionary stack the current stack and swaps its dictionaries in place;
// names are redefined between the runs of a loop and inside a recursion.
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
constexpr uint32_t kRedefine = 9621;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9622;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9623;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9624;    // the newest entry of "a" taken away at the third call
constexpr uint32_t kRename = 9625;    // the newest entry of "step" renamed at the second call

mivObject XPlus(mivObject operand) { return Assigned(Cmd(u"x"), mivOp::ADD, std::move(operand), u"x"); }
// `x := ( copy_any 3 + x )`: a loop's counter (under x, the MARK and the
// count) added to x.
mivObject XPlusCounter() {
    return Proc(Cmdi(START_OP), Cmd(u"x"), OpPushed(mivOp::ADD), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP), Str(u"x"),
                Cmdi(ASN_DICT_ITEM));
}
// `label := value` through the stack: the value pushed, the label, ASN_DICT_ITEM.
mivObject Stored(mivObject value, const char16_t* label) {
    return Proc(std::move(value), Str(label), Cmdi(ASN_DICT_ITEM));
}
// IF_THEN over one pair: `then` runs when the condition holds.
mivObject IfThen(mivObject condition, mivObject then) {
    return Proc(Seq(std::move(condition), std::move(then)), Cmdi(IF_THEN));
}

void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    in.hooks[kRename] = [](HookedInterpreter& h) {
        if (Called(h, 'n') == 2) {
            mivDictionary& d = TopDictionary(h);
            const int32_t at = d.FindIndex(std::u16string_view(u"step"), 1);
            if (at >= 0) d.RenameEntry(at, u"gone");
        }
        return mivRC::SUCCESS;
    };
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"d", Dec(1.5));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"list", Seq(Int(1)));
    Define(in, u"step", XPlus(Cmd(u"a")));  // a body run by name
    Define(in, u"twice", Join({Proc(Cmd(u"step")), Proc(Cmd(u"step"))}));
    // A recursion by name: x grows by a until it reaches 40.
    Define(in, u"climb", Join({XPlus(Cmd(u"a")), IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(40)), Proc(Cmd(u"climb")))}));
}

struct KeptCase {
    const char* name;
    std::function<mivObject()> body;  // run three times
    const char* stack;                 // after the runs at no bound; null: not stated
};

// `setup` runs before the names are defined (a dictionary under the base).
void RunCases(const std::vector<KeptCase>& cases, std::function<void(HookedInterpreter&)> setup = nullptr) {
    for (const KeptCase& c : cases) {
        for (const int32_t maxDepth : {0, 10, 12, 14, 16, 24}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out =
                CompareOnBothPaths(name, [&c, &setup, maxDepth](HookedInterpreter& in, Codes& codes) {
                    AddHooks(in);
                    if (setup) setup(in);
                    DefineNames(in);
                    Define(in, u"body", c.body());
                    const std::u16string inner = NestUnderNames(in, u"body", 3, maxDepth);
                    for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
                    // What the names stand for at the end.
                    in.probe += "|";
                    for (const char16_t* n : {u"x", u"y", u"s", u"d"})
                        if (const mivDictEntry* e = in.FindNameEntry(plat::String(n)))
                            in.probe += Short(e->object) + " ";
                });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// A body of several statements over names: x grows by a, y takes x.
mivObject TwoStatements() { return Join({XPlus(Cmd(u"a")), Stored(Cmd(u"x"), u"y")}); }

TEST(MivLoopKeptNames, FramePassesOverNamesAgree) {
    RunCases({
        {"a counted loop of two statements", [] { return Loops(5, TwoStatements()); }, ""},
        {"a counter loop adding the counter to a name", [] {
             return For(1, 1, 6, Join({XPlusCounter(), Proc(Cmdi(POP)), Stored(Cmd(u"a"), u"y")}));
         },
         ""},
        {"a walk whose elements go into a name", [] {
             return With(IntSeq({4, 5, 6}), Join({Proc(Str(u"y"), Cmdi(ASN_DICT_ITEM)), XPlus(Cmd(u"y")), Proc(Cmd(u"x"), Cmdi(POP))}));
         },
         ""},
        {"a while of two statements", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(30)), TwoStatements());
         },
         ""},
        {"an until of two statements", [] {
             return While(DO_UNTIL, Compared(Cmd(u"x"), mivOp::GREAT, Int(30)), TwoStatements());
         },
         ""},
        {"a repeat that breaks on a name", [] {
             return Repeat(Join({TwoStatements(), IfThen(Compared(Cmd(u"x"), mivOp::GREAT_EQ, Int(25)), Proc(Cmdi(BREAK)))}));
         },
         ""},
        {"a loop calling a body by name", [] { return Loops(4, Join({Proc(Cmd(u"step")), Stored(Cmd(u"x"), u"y")})); },
         ""},
        {"a loop calling a body that calls it twice", [] { return Loops(3, Proc(Cmd(u"twice"), Cmd(u"y"), Cmdi(POP))); },
         ""},
        {"a recursion by name", [] { return Join({Proc(Cmd(u"climb")), Stored(Cmd(u"x"), u"y")}); }, ""},
        {"decimals and texts", [] {
             return Loops(4, Join({Assigned(Cmd(u"d"), mivOp::ADD, Dec(0.25), u"d"),
                                   Assigned(Cmd(u"s"), mivOp::ADD, Cmd(u"a"), u"s")}));
         },
         ""},
        {"loops in loops", [] {
             return Loops(3, Join({For(1, 1, 3, Join({XPlusCounter(), Proc(Cmdi(POP))})),
                                   Stored(Cmd(u"x"), u"y")}));
         },
         ""},
    });
}

TEST(MivLoopKeptNamesChanges, NamesChangedInAndBetweenPassesAgree) {
    RunCases({
        {"x redefined in each pass", [] { return Loops(4, Join({TwoStatements(), Hook(kRedefine)})); }, ""},
        {"x redefined in the middle of a pass", [] {
             return For(1, 1, 4, Join({XPlus(Cmd(u"a")), Hook(kRedefine), Stored(Cmd(u"x"), u"y"), Proc(Cmdi(POP))}));
         },
         ""},
        {"x redefined by a body called by name", [] {
             return Loops(4, Join({Proc(Cmd(u"step")), Proc(Cmd(u"redefining")), Stored(Cmd(u"x"), u"y")}));
         },
         ""},
        {"a dictionary with its own x pushed and taken off in the passes", [] {
             return Loops(5, Join({TwoStatements(), Hook(kToggle)}));
         },
         nullptr},
        {"the debugger attached in a pass", [] { return Loops(5, Join({TwoStatements(), Hook(kAttach)})); }, ""},
        {"a name taken away in a pass", [] { return Loops(5, Join({TwoStatements(), Hook(kRemove)})); }, nullptr},
        {"a called body's name renamed in a pass", [] {
             return Loops(4, Join({Proc(Cmd(u"step")), Hook(kRename), Stored(Cmd(u"x"), u"y")}));
         },
         nullptr},
        {"x redefined by the condition", [] {
             return While(DO_WHILE, Join({Hook(kRedefine), Compared(Cmd(u"x"), mivOp::LESS, Int(60))}), TwoStatements());
         },
         ""},
        {"x redefined between the loops", [] {
             return Join({Loops(4, TwoStatements()), Hook(kRedefine), Loops(3, TwoStatements())});
         },
         ""},
        {"x redefined inside a recursion", [] {
             return Join({Proc(Cmd(u"climbing")), Stored(Cmd(u"x"), u"y")});
         },
         ""},
        {"the dictionary stack current and swapped in place in a pass", [] {
             // x, then the two top dictionaries swapped where they lie while
             // the dictionary stack is current, then x again.
             return Loops(3, Join({Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK), Cmd(u"x"), Cmdi(SWAP), Cmd(u"x")),
                                   Proc(Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK)), Stored(Cmd(u"x"), u"y")}));
         },
         nullptr},
        {"the dictionary stack current through a loop that swaps it", [] {
             // Each pass pushes x and swaps the two top dictionaries where
             // they lie: x stands for the other entry at the next pass.
             return Join({Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK)),
                          Loops(5, Proc(Cmd(u"x"), Cmdi(SWAP))), For(1, 1, 3, Proc(Cmd(u"x"), Cmdi(SWAP))),
                          Proc(Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK))});
         },
         "1 500 1 500 1 1 500 2 1 3 500 1 500 1 500 1 1 500 2 1 3 500 1 500 1 500 1 1 500 2 1 3 500"},
    }, [](HookedInterpreter& in) {
        // Names for the cases above: a body that redefines x, a recursion
        // that does so at each call, and a dictionary under the one the
        // names go into, with an x of its own.
        mivObject under = Dict();
        under.GetDictionary()->name = u"under";
        under.GetDictionary()->Add(u"x", Int(500));
        static_cast<void>(in.GetDictStack().Push(under));
        mivObject names = Dict();
        names.GetDictionary()->name = u"names";
        static_cast<void>(in.GetDictStack().Push(names));
        Define(in, u"redefining", Hook(kRedefine));
        Define(in, u"climbing",
               Join({XPlus(Cmd(u"a")), Hook(kRedefine),
                     IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(90)), Proc(Cmd(u"climbing")))}));
    });
}

// Names changed from outside between runs of the same loop (by the host,
// with nothing of the loop running meanwhile).
TEST(MivLoopKeptNamesChanges, NamesChangedBetweenRunsAgree) {
    for (const int32_t maxDepth : {0, 12}) {
        CompareOnBothPaths("changed between runs (bound " + std::to_string(maxDepth) + ")",
                           [maxDepth](HookedInterpreter& in, Codes& codes) {
                               DefineNames(in);
                               Define(in, u"body", Loops(3, Join({TwoStatements(), Proc(Cmd(u"step"))})));
                               const std::u16string inner = NestUnderNames(in, u"body", 2, maxDepth);
                               codes.push_back(Cmd(inner.c_str()).Execute(in));
                               Define(in, u"x", Int(100));
                               codes.push_back(Cmd(inner.c_str()).Execute(in));
                               Define(in, u"a", Dec(0.5));
                               Define(in, u"step", Proc(Int(7), Cmdi(POP)));
                               codes.push_back(Cmd(inner.c_str()).Execute(in));
                               in.probe += Short(in.FindNameEntry(plat::String(u"x"))->object);
                               in.probe += Short(in.FindNameEntry(plat::String(u"y"))->object);
                           });
    }
}

TEST(MivLoopKeptNamesErrors, FailingPassesAgree) {
    RunCases({
        {"a division by a name holding zero", [] {
             return Loops(4, Join({TwoStatements(), Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"x")}));
         },
         nullptr},
        {"a name that is not defined", [] { return Loops(4, Join({TwoStatements(), XPlus(Cmd(u"none"))})); }, nullptr},
        {"an assignment to a name that is not defined", [] {
             return Loops(4, Join({TwoStatements(), Stored(Cmd(u"a"), u"fresh"), Stored(Cmd(u"fresh"), u"y")}));
         },
         nullptr},
        {"a name holding a list", [] {
             return Loops(2, Join({TwoStatements(), Assigned(Cmd(u"a"), mivOp::SUB, Cmd(u"list"), u"x")}));
         },
         nullptr},
        {"a called name that is not defined", [] { return Loops(3, Join({TwoStatements(), Proc(Cmd(u"none"))})); },
         nullptr},
        {"a recursion past the bound", [] {
             return Join({Stored(Int(-300), u"x"), Proc(Cmd(u"climb"))});
         },
         nullptr},
    });
}

}  // namespace
