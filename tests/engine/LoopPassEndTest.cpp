// A loop's pass ended where every element of its body ran through its
// threaded step (the next pass taken with no look at the form), ROLL over
// numbers of the body rotated as the form worked out when it was made, and
// the walk of a list read from its storage, against the general run: every
// case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told.
//
// The bodies are of the shapes users write: several statements, names
// holding numbers, texts and bodies, loops in loops of another kind, and
// bodies whose last element runs a name (a frame above the loop's body,
// which may change that body or attach a debugger before the pass ends).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9501;    // the midway debugger attached from here on
constexpr uint32_t kEditLoop = 9502;  // the loop's body (the entry "loop") changed in place
constexpr uint32_t kRedefine = 9503;  // the name "a" given another number, "t" another text

// The top object added to the one under it: START_OP, ROLL 3 1, the
// operator, END_OP.
mivObject AddTopToSum() { return Proc(Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), OpPushed(mivOp::ADD), Cmdi(END_OP)); }

void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"a", Int(h.GetObjectStack().GetCount()));
        Define(h, u"t", Str(u"other"));
        return mivRC::SUCCESS;
    };
    in.hooks[kEditLoop] = [](HookedInterpreter& h) {
        BumpFirstNumber(h, u"loop");  // the first number of the body "loop" becomes the next number
        return mivRC::SUCCESS;
    };
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"a", Int(5));
    Define(in, u"t", Str(u"text"));
    // A body run by name: its own loop, a text and a number.
    Define(in, u"inner", Loops(2, Proc(Str(u"x"), Cmdi(POP), Int(1), Cmdi(POP))));
    Define(in, u"attach", Proc(Exe(kAttach)));
    Define(in, u"edit", Proc(Exe(kEditLoop)));
    Define(in, u"redefine", Proc(Exe(kRedefine)));
    Define(in, u"fail", Proc(Int(1), Cmd(u"none")));
}

// A case: the outer body, made from the loop's body (defined as "loop", so
// that "edit" changes the running body).
struct LoopCase {
    const char* name;
    std::function<mivObject(const mivObject& loop)> outer;
    std::function<mivObject()> loop;
    const char* stack;  // after the three runs at no bound; null: not stated
};

void RunCases(const std::vector<LoopCase>& cases) {
    for (const LoopCase& c : cases) {
        for (const int32_t maxDepth : {0, 12, 14, 16, 18}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                DefineNames(in);
                const mivObject loop = c.loop();
                Define(in, u"loop", Shared(loop));
                Define(in, u"body", c.outer(loop));
                const std::u16string inner = NestUnderNames(in, u"body", 4, maxDepth);
                for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

using Outer = std::function<mivObject(const mivObject&)>;
Outer ForOver(int32_t start, int32_t step, int32_t end) {
    return [=](const mivObject& loop) { return Join({Proc(Int(0)), For(start, step, end, Shared(loop))}); };
}
Outer LoopsOver(int32_t n) {
    return [=](const mivObject& loop) { return Join({Proc(Int(0)), Loops(n, Shared(loop))}); };
}
Outer WithOver(std::function<mivObject()> list) {
    return [list](const mivObject& loop) { return Join({Proc(Int(0)), With(list(), Shared(loop))}); };
}
Outer WhileBelow(int32_t bound) {
    return [=](const mivObject& loop) {
        return Join({Proc(Int(0)), While(DO_WHILE, Join({Proc(Cmdi(COPY_TOP)), TopFold(Int(bound), mivOp::GREAT)}),
                                         Shared(loop))});
    };
}
Outer RepeatTo(int32_t bound) {
    return [=](const mivObject& loop) {
        return Join({Proc(Int(0)), Repeat(Join({Shared(loop), When(bound, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}))});
    };
}

TEST(MivLoopPassEnd, BodiesOfSeveralStatementsAgree) {
    RunCases({
        {"names and texts in a counted pass", ForOver(1, 1, 6),
         [] { return Join({AddTopToSum(), Proc(Cmd(u"t"), Cmdi(POP), Cmd(u"a"), Cmdi(POP), Str(u"s"), Cmdi(POP))}); },
         "21 21 21"},
        {"a pass ending in a name's body", ForOver(1, 1, 5), [] { return Join({AddTopToSum(), Proc(Cmd(u"inner"))}); },
         "15 15 15"},
        {"a pass whose last name changes the loop's body", ForOver(1, 1, 5),
         [] { return Join({AddTopToSum(), TopFold(Int(10)), Proc(Cmd(u"edit"))}); }, nullptr},
        {"a pass whose last name attaches the debugger", LoopsOver(4),
         [] { return Join({TopFold(Int(3)), Proc(Cmd(u"attach"))}); }, "12 12 12"},
        {"a pass whose last name redefines the names", ForOver(1, 1, 4),
         [] { return Join({TopFold(Cmd(u"a")), Proc(Cmd(u"t"), Cmdi(POP), Cmd(u"redefine"))}); }, nullptr},
        {"a pass whose last name fails", ForOver(1, 1, 4),
         [] { return Join({AddTopToSum(), When(3, mivOp::EQUAL, Proc(Cmd(u"fail")))}); }, nullptr},
        {"a walk of a list in several blocks", WithOver([] { return Numbers(25); }),
         [] { return Join({AddTopToSum(), Proc(Cmd(u"t"), Cmdi(POP))}); }, "325 325 325"},
        {"a walk of texts and numbers", WithOver([] { return Seq(Int(1), Str(u"b"), Int(2), Seq(Int(3)), Int(4)); }),
         [] { return Proc(Cmdi(SWAP), Cmdi(POP)); }, nullptr},
        {"a while pass of several statements", WhileBelow(7),
         [] { return Join({TopFold(Int(1)), Proc(Cmd(u"a"), Cmdi(POP), Str(u"w"), Cmdi(POP))}); }, "7 7 7"},
        {"a repeat pass with a name and a text", RepeatTo(9),
         [] { return Join({TopFold(Cmd(u"a")), Proc(Cmd(u"t"), Cmdi(POP))}); }, "10 10 10"},
    });
}

TEST(MivLoopPassEnd, LoopsInLoopsAgree) {
    RunCases({
        {"a counted loop in a counted loop", ForOver(1, 1, 3),
         [] { return Join({For(1, 1, 4, AddTopToSum()), AddTopToSum()}); }, "36 36 36"},
        {"a walk in a repeat", RepeatTo(30), [] { return With(Numbers(4), AddTopToSum()); }, "30 30 30"},
        {"a while in a walk", WithOver([] { return Numbers(3); }),
         [] {
             return Join({AddTopToSum(), While(DO_WHILE, Join({Proc(Cmdi(COPY_TOP)), TopFold(Int(10), mivOp::GREAT)}),
                                               TopFold(Int(2)))});
         },
         "16 16 16"},
        {"a loop in a loop whose inner body changes the outer body", LoopsOver(3),
         [] { return Join({Loops(2, Proc(Cmd(u"edit"))), TopFold(Int(1))}); }, nullptr},
        {"three levels, each a frame", LoopsOver(2),
         [] { return Join({Loops(2, Join({Loops(3, Join({TopFold(Int(1)), Proc(Str(u"z"), Cmdi(POP))})),
                                              Proc(Int(0), Cmdi(POP))})),
                           Proc(Cmd(u"t"), Cmdi(POP))}); },
         "12 12 12"},
    });
}

// ROLL over a count and places that are numbers of the body, in a loop's
// pass and in a body run once, over numbers and objects that own texts,
// with enough objects and with too few.
TEST(MivLoopPassEnd, RollsWorkedOutByTheFormAgree) {
    const std::vector<std::pair<int32_t, int32_t>> rolls = {
        {0, 1},  {1, 5},  {2, 1},  {2, -1}, {2, 2},  {3, 1},  {3, -1}, {3, 2},  {3, -2},  {3, 4},
        {3, -4}, {3, 3},  {3, 0},  {4, 1},  {4, -1}, {4, 3},  {4, 2},  {5, -6}, {5, 7},   {-1, 1},
        {65, 1}, {64, 1}, {3, INT32_MIN}, {2, INT32_MIN}, {3, INT32_MAX}, {6, 1},
    };
    for (const auto& [n, k] : rolls) {
        for (const int shape : {0, 1, 2, 3}) {
            const bool inLoop = (shape & 1) != 0;
            // START_OP first: a MARK pushed, then rolled (under the objects
            // below it, where the ROLL moves the top one place down).
            const bool mark = (shape & 2) != 0;
            const std::string name = std::string(mark ? "START_OP, " : "") + "ROLL " + std::to_string(n) + " " +
                                     std::to_string(k) + (inLoop ? " in a loop" : " once");
            CompareOnBothPaths(name, [n, k, inLoop, mark](HookedInterpreter& in, Codes& codes) {
                // Five objects, two of which own texts.
                mivObject start = Proc(Int(1), Str(u"two"), Int(3), Str(u"four"), Int(5));
                mivObject roll = mark ? Proc(Cmdi(START_OP), Int(n), Int(k), Cmdi(ROLL)) : Proc(Int(n), Int(k), Cmdi(ROLL));
                Define(in, u"roll", Shared(roll));
                mivObject body = inLoop ? Join({Shared(start), Loops(3, Shared(roll))}) : Join({Shared(start), Shared(roll)});
                for (int run = 0; run < 3; ++run) {
                    in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
                    codes.push_back(body.Execute(in));
                }
            });
        }
    }
    // Too few objects for the count: the command's own error.
    CompareOnBothPaths("ROLL over too few objects", [](HookedInterpreter& in, Codes& codes) {
        mivObject body = Join({Proc(Int(1)), Loops(2, Proc(Int(3), Int(1), Cmdi(ROLL)))});
        for (int run = 0; run < 2; ++run) codes.push_back(body.Execute(in));
    });
    CompareOnBothPaths("START_OP and ROLL over too few objects", [](HookedInterpreter& in, Codes& codes) {
        mivObject body = Join({Proc(Int(1)), Loops(2, Proc(Cmdi(START_OP), Int(4), Int(1), Cmdi(ROLL)))});
        for (int run = 0; run < 2; ++run) codes.push_back(body.Execute(in));
    });
    // Many objects pushed under a MARK in a pass: the stack's storage grows
    // while the MARK goes under them (the slot above the top may lie in no
    // block).
    CompareOnBothPaths("START_OP and ROLL as the stack grows", [](HookedInterpreter& in, Codes& codes) {
        mivObject body = Join({Proc(Int(0), Int(0)),
                               For(1, 1, 200, Proc(Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), Cmdi(POP), Int(7)))});
        for (int run = 0; run < 3; ++run) codes.push_back(body.Execute(in));
    });
}

}  // namespace

// A loop entered in every pass of another, whose pass is worked out once
// and used again at its next entry (RunPassesAtOnce's kept program): its
// body changed in place, its names redefined, a debugger attached and a
// failure between two entries, and the loop command, its frame or its
// step's sign another at the next entry.
TEST(MivLoopPassEnd, LoopsEnteredAgainAgree) {
    using Between = std::function<mivObject()>;
    const auto outer = [](Between between, std::function<mivObject(const mivObject&)> inner) {
        return [=](const mivObject& loop) {
            return Join({Proc(Int(0)), Loops(3, Join({inner(loop), between()}))});
        };
    };
    const auto forUp = [](const mivObject& loop) { return For(1, 1, 4, Shared(loop)); };
    const auto forDown = [](const mivObject& loop) { return For(4, -1, 1, Shared(loop)); };
    const auto name = [](const char16_t* n) { return [n] { return Proc(Cmd(n)); }; };
    const auto nothing = [] { return Proc(Int(0), Cmdi(POP)); };
    // `a := ( a + 1 ) , pop`: a name's entry read and assigned, a number
    // the edit changes, the counter popped last (a pass run at once).
    const auto body = [] { return Join({Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"), Proc(Cmdi(POP))}); };
    // `a := ( a / b ) , pop` with b made 0 after the second entry.
    const auto divided = [] { return Join({Assigned(Cmd(u"a"), mivOp::DIV, Cmd(u"b"), u"a"), Proc(Cmdi(POP))}); };
    RunCases({
        {"entered again unchanged", outer(nothing, forUp), body, nullptr},
        {"the body changed in place between entries", outer(name(u"edit"), forUp), body, nullptr},
        {"the names redefined between entries", outer(name(u"redefine"), forUp), body, nullptr},
        {"the debugger attached between entries", outer(name(u"attach"), forUp), body, nullptr},
        {"a failure in the body at the third entry",
         [](const mivObject& loop) {
             return Join({Proc(Int(0), Int(2), Str(u"b"), Cmdi(NEW_DICT_ITEM)),
                          Loops(3, Join({For(1, 1, 2, Shared(loop)), Assigned(Cmd(u"b"), mivOp::SUB, Int(1), u"b")}))});
         },
         divided, nullptr},
        // Each entry's last POP ends the loop (its step goes on at the
        // body's end) until the fourth's finds the stack empty.
        {"a last POP of an empty stack at the fourth entry",
         [](const mivObject& loop) {
             return Join({Proc(Int(0), Int(0), Int(0)), Loops(5, For(1, 1, 1, Shared(loop)))});
         },
         [] { return Proc(Cmdi(POP), Cmdi(POP)); }, nullptr},
        {"a failure between entries", outer([] { return When(2, mivOp::EQUAL, Proc(Cmd(u"fail"))); }, forUp), body,
         nullptr},
        {"a step down, then up", outer(nothing, [=](const mivObject& loop) {
             return Join({forDown(loop), forUp(loop)});
         }), body, nullptr},
        {"the same body under two loop commands",
         outer(nothing, [](const mivObject& loop) { return Join({For(1, 1, 3, Shared(loop)), Loops(2, Shared(loop))}); }),
         [] { return Join({Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"), Proc(Int(7), Cmdi(POP))}); }, nullptr},
        {"a name given a new entry in a new dictionary between entries",
         outer([] { return Proc(Int(4), Str(u"d"), Cmdi(NEW_DICT), Int(100), Str(u"a"), Cmdi(NEW_DICT_ITEM)); },
               forUp),
         body, nullptr},
    });
}
