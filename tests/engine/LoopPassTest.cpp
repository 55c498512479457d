// The next pass of a loop whose body runs as a frame, taken at once at the
// body's end (the frame run again from its start, the command's step done
// there), and DO_WHILE / DO_UNTIL passes over a body that is one operation
// with a condition answered at once, against the general run: every case
// runs without a debugger and with a silent one (tests/engine/PathCompare.h)
// at several nesting bounds, and must leave the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is told.
//
// The loop bodies are not one operation, so that they run as frames: each
// loop command, with passes that break, end the body early, fail, attach a
// debugger, redefine the names the body uses, or change the body or the
// walked sequence while the loop runs; counters at the edges of the 32-bit
// range; loops nested in loops; and many passes, so that the pushes of the
// counters fill storage blocks.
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
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9401;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9402;  // the names a and p given other values
constexpr uint32_t kEditLoop = 9403;  // the loop's body (the entry "loop") changed in place
constexpr uint32_t kDetach = 9404;    // the debug slot emptied
constexpr uint32_t kShorten = 9405;   // the walked sequence (the entry "list") loses its last element

mivObject Add() { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); }

// The top object (a pass's counter or element) added to the one under it:
// START_OP, the three top objects rolled by one, the operator, END_OP.
mivObject AddTopToSum() { return Proc(Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), Add(), Cmdi(END_OP)); }

void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kDetach] = [](HookedInterpreter&) {
        mivDebugSlot = nullptr;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"a", Int(h.GetObjectStack().GetCount()));
        Define(h, u"p", Proc(Int(8), Cmdi(SWAP)));
        return mivRC::SUCCESS;
    };
    in.hooks[kEditLoop] = [](HookedInterpreter& h) {
        // The body's first number becomes the next number; a body without
        // one loses its last element.
        mivSequence* body = TopBody(h, u"loop");
        if (body == nullptr || BumpFirstNumber(h, u"loop")) return mivRC::SUCCESS;
        DropLast(body);
        return mivRC::SUCCESS;
    };
    in.hooks[kShorten] = [](HookedInterpreter& h) {
        mivSequence* list = TopBody(h, u"list");
        DropLast(list);
        return mivRC::SUCCESS;
    };
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"a", Int(5));
    Define(in, u"c", Dec(1.5));
    Define(in, u"p", Proc(Int(1)));
}

// A case: the outer body, built from the loop's body (defined as "loop",
// which the body may change in place through kEditLoop) and the walked
// sequence ("list", which kShorten shortens).
struct PassCase {
    const char* name;
    std::function<mivObject(const mivObject& loop, const mivObject& list)> outer;
    std::function<mivObject()> loop;
    const char* stack;  // after the three runs at no bound; null: not stated
};

void RunCases(const std::vector<PassCase>& cases) {
    for (const PassCase& c : cases) {
        for (const int32_t maxDepth : {0, 12, 13, 14, 15, 16, 17}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                DefineNames(in);
                const mivObject loop = c.loop();
                const mivObject list = IntSeq({4, 5, 6, 7});
                Define(in, u"loop", Shared(loop));
                Define(in, u"list", Shared(list));
                Define(in, u"body", c.outer(loop, list));
                const std::u16string inner = NestUnderNames(in, u"body", 4, maxDepth);
                for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// The outer body of a loop over `loop` whose running value starts at 0.
using Outer = std::function<mivObject(const mivObject&, const mivObject&)>;
Outer ForOver(int32_t start, int32_t step, int32_t end) {
    return [=](const mivObject& loop, const mivObject&) { return Join({Proc(Int(0)), For(start, step, end, Shared(loop))}); };
}
Outer LoopsOver(int32_t n) {
    return [=](const mivObject& loop, const mivObject&) { return Join({Proc(Int(0)), Loops(n, Shared(loop))}); };
}
Outer RepeatOver() {
    return [](const mivObject& loop, const mivObject&) { return Join({Proc(Int(0)), Repeat(Shared(loop))}); };
}
Outer WithOver() {
    return [](const mivObject& loop, const mivObject& list) {
        return Join({Proc(Int(0)), With(Shared(list), Shared(loop))});
    };
}
Outer WhileOver(uint32_t command, int32_t bound) {
    return [=](const mivObject& loop, const mivObject&) {
        return Join({Proc(Int(0)), While(command, OnCopy(Int(bound), command == DO_WHILE ? mivOp::GREAT : mivOp::LESS_EQ),
                                         Shared(loop))});
    };
}

TEST(MivLoopPasses, ForPassesAgree) {
    RunCases({
        {"a sum of the counters", ForOver(1, 1, 6), [] { return AddTopToSum(); }, "21 21 21"},
        {"counting down", ForOver(6, -2, 1), [] { return AddTopToSum(); }, "12 12 12"},
        {"no pass", ForOver(3, 1, 2), [] { return AddTopToSum(); }, "0 0 0"},
        {"one pass", ForOver(3, 1, 3), [] { return AddTopToSum(); }, "3 3 3"},
        {"up to the largest counter", ForOver(INT32_MAX - 2, 1, INT32_MAX), [] { return Proc(Cmdi(POP), Int(1), Cmdi(POP)); },
         "0 0 0"},
        {"down to the smallest counter", ForOver(INT32_MIN + 2, -1, INT32_MIN),
         [] { return Proc(Cmdi(SWAP), Cmdi(POP), Int(1), Cmdi(POP)); }, nullptr},
        {"a step past the largest counter", ForOver(INT32_MAX - 3, 2, INT32_MAX),
         [] { return Proc(Cmdi(SWAP), Cmdi(POP), Int(1), Cmdi(POP)); }, nullptr},
        {"a step of 0 with a break", ForOver(5, 0, 9), [] { return Join({AddTopToSum(), When(20, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); },
         "20 20 20"},
        {"a break in the third pass", ForOver(1, 1, 9), [] { return Join({When(3, mivOp::EQUAL, Proc(Cmdi(BREAK))), AddTopToSum()}); },
         nullptr},
        {"the body ended early by GO_END", ForOver(1, 1, 5),
         [] { return Join({AddTopToSum(), Proc(Int(-1), Cmdi(GO_END), Int(99))}); }, "15 15 15"},
        {"the body ended by END", ForOver(1, 1, 5), [] { return Join({AddTopToSum(), Proc(Cmdi(END), Int(99))}); }, nullptr},
        {"a name that fails in the fourth pass", ForOver(1, 1, 9),
         [] { return Join({When(4, mivOp::EQUAL, Proc(Cmd(u"none"))), AddTopToSum()}); }, nullptr},
        {"a division by zero in a pass", ForOver(-2, 1, 3),
         [] { return Join({OnCopy(Int(6), mivOp::DIV), Proc(Cmdi(POP)), AddTopToSum()}); }, nullptr},
        {"the debugger attached in the third pass", ForOver(1, 1, 6),
         [] { return Join({When(3, mivOp::EQUAL, Proc(Exe(kAttach))), AddTopToSum()}); }, "21 21 21"},
        {"the debugger attached and gone in a pass", ForOver(1, 1, 6),
         [] { return Join({When(2, mivOp::EQUAL, Proc(Exe(kAttach), Int(0), Cmdi(POP), Exe(kDetach))), AddTopToSum()}); },
         "21 21 21"},
        {"a name redefined between passes", ForOver(1, 1, 5),
         [] { return Join({TopFold(Cmd(u"a")), Proc(Exe(kRedefine)), AddTopToSum()}); }, nullptr},
        {"a body named between passes", ForOver(1, 1, 4),
         [] { return Join({AddTopToSum(), Proc(Cmd(u"p"), Cmdi(POP), Exe(kRedefine))}); }, nullptr},
        {"the body changed in place by itself", ForOver(1, 1, 5),
         [] { return Join({Proc(Exe(kEditLoop)), AddTopToSum(), TopFold(Int(10))}); }, nullptr},
        {"the body cut by itself", ForOver(1, 1, 5),
         [] { return Join({AddTopToSum(), Proc(Exe(kEditLoop))}); }, nullptr},
        {"a loop in the loop", ForOver(1, 1, 3),
         [] { return Join({For(1, 1, 3, AddTopToSum()), AddTopToSum()}); }, "24 24 24"},
        {"many passes", ForOver(1, 1, 700), [] { return Proc(Cmdi(COPY_TOP), Cmdi(POP)); }, nullptr},
        {"a text in a pass", ForOver(1, 1, 4), [] { return Proc(Str(u"x"), Cmdi(SWAP), Cmdi(POP)); }, nullptr},
        {"the counters left on the stack", ForOver(1, 1, 300), [] { return Proc(Int(0), Cmdi(POP)); }, nullptr},
    });
}

TEST(MivLoopPasses, LoopsAndRepeatPassesAgree) {
    RunCases({
        {"passes counted", LoopsOver(5), [] { return Join({Proc(Int(2)), AddTopToSum()}); }, "10 10 10"},
        {"no pass", LoopsOver(0), [] { return Join({Proc(Int(2)), AddTopToSum()}); }, "0 0 0"},
        {"one pass", LoopsOver(1), [] { return Join({Proc(Int(2)), AddTopToSum()}); }, "2 2 2"},
        {"a break in a pass", LoopsOver(9), [] { return Join({Proc(Int(2)), AddTopToSum(), When(6, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); },
         "6 6 6"},
        {"an error in a pass", LoopsOver(9), [] { return Join({Proc(Int(2)), AddTopToSum(), When(6, mivOp::LESS_EQ, Proc(Cmd(u"none")))}); },
         nullptr},
        {"the debugger attached in a pass", LoopsOver(6),
         [] { return Join({Proc(Int(2)), AddTopToSum(), When(4, mivOp::EQUAL, Proc(Exe(kAttach)))}); }, "12 12 12"},
        {"the body changed in place by itself", LoopsOver(4),
         [] { return Join({Proc(Int(2)), AddTopToSum(), Proc(Exe(kEditLoop))}); }, nullptr},
        {"a repeat that breaks", RepeatOver(),
         [] { return Join({TopFold(Int(1)), When(5, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); }, "5 5 5"},
        {"a repeat ended by an error", RepeatOver(),
         [] { return Join({TopFold(Int(1)), When(5, mivOp::LESS_EQ, Proc(Cmd(u"none")))}); }, nullptr},
        {"a repeat ended by END", RepeatOver(),
         [] { return Join({TopFold(Int(1)), When(4, mivOp::LESS_EQ, Proc(Cmdi(END)))}); }, nullptr},
        {"a repeat whose names are redefined", RepeatOver(),
         [] { return Join({TopFold(Cmd(u"a")), Proc(Exe(kRedefine)), When(40, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); }, nullptr},
        {"a repeat that attaches the debugger", RepeatOver(),
         [] { return Join({TopFold(Int(1)), When(2, mivOp::EQUAL, Proc(Exe(kAttach))), When(5, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); },
         "5 5 5"},
        {"a repeat that changes itself", RepeatOver(),
         [] { return Join({TopFold(Int(1)), Proc(Exe(kEditLoop)), When(30, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); }, nullptr},
    });
}

TEST(MivLoopPasses, WithPassesAgree) {
    RunCases({
        {"a sum of the elements", WithOver(), [] { return AddTopToSum(); }, "22 22 22"},
        {"a break at an element", WithOver(), [] { return Join({When(6, mivOp::EQUAL, Proc(Cmdi(POP), Cmdi(BREAK))), AddTopToSum()}); },
         "9 9 9"},
        {"an error at an element", WithOver(), [] { return Join({When(6, mivOp::EQUAL, Proc(Cmd(u"none"))), AddTopToSum()}); },
         nullptr},
        {"the list shortened by the body", WithOver(), [] { return Join({Proc(Exe(kShorten)), AddTopToSum()}); }, nullptr},
        {"the body changed in place by itself", WithOver(), [] { return Join({Proc(Exe(kEditLoop)), AddTopToSum(), Proc(Int(1), Cmdi(POP))}); },
         nullptr},
        {"the debugger attached at an element", WithOver(),
         [] { return Join({When(5, mivOp::EQUAL, Proc(Exe(kAttach))), AddTopToSum()}); }, "22 22 22"},
        {"elements that own something",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), With(Seq(Str(u"a"), Int(1), Seq(Int(2)), Str(u"b")), Shared(loop))});
         },
         [] { return Proc(Cmdi(SWAP), Cmdi(POP), Int(1), Cmdi(POP)); }, nullptr},
        {"an empty list",
         [](const mivObject& loop, const mivObject&) { return Join({Proc(Int(0)), With(Seq(), Shared(loop))}); },
         [] { return AddTopToSum(); }, "0 0 0"},
        {"a loop in the loop",
         [](const mivObject& loop, const mivObject& list) {
             return Join({Proc(Int(0)), Loops(3, Proc(AsData(Shared(list)), AsData(Shared(loop)), Cmdi(DO_WITH)))});
         },
         [] { return AddTopToSum(); }, "66 66 66"},
    });
}

TEST(MivLoopPasses, WhilePassesAgree) {
    RunCases({
        {"while below a bound", WhileOver(DO_WHILE, 5), [] { return Join({TopFold(Int(1)), Proc(Int(3), Cmdi(POP))}); }, "5 5 5"},
        {"until a bound", WhileOver(DO_UNTIL, 5), [] { return Join({TopFold(Int(1)), Proc(Int(3), Cmdi(POP))}); }, "5 5 5"},
        {"no pass of while", WhileOver(DO_WHILE, 0), [] { return Join({TopFold(Int(1)), Proc(Int(3), Cmdi(POP))}); }, "0 0 0"},
        {"a break in a pass", WhileOver(DO_WHILE, 9),
         [] { return Join({TopFold(Int(1)), When(4, mivOp::EQUAL, Proc(Cmdi(BREAK)))}); }, "4 4 4"},
        {"an error in a pass", WhileOver(DO_WHILE, 9),
         [] { return Join({TopFold(Int(1)), When(4, mivOp::EQUAL, Proc(Cmd(u"none")))}); }, nullptr},
        {"the debugger attached in a pass", WhileOver(DO_UNTIL, 6),
         [] { return Join({TopFold(Int(1)), When(3, mivOp::EQUAL, Proc(Exe(kAttach)))}); }, "6 6 6"},
        {"the body changed in place by itself", WhileOver(DO_WHILE, 30),
         [] { return Join({TopFold(Int(1)), Proc(Exe(kEditLoop))}); }, nullptr},
        {"a condition on a name the body redefines",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), While(DO_WHILE, Proc(Cmdi(START_OP), Int(3), OpPushed(mivOp::LESS), Cmd(u"a"), Cmdi(END_OP)),
                                              Shared(loop))});
         },
         [] { return Join({TopFold(Int(1)), Proc(Exe(kRedefine))}); }, nullptr},
        {"a condition whose answer is no truth",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), While(DO_WHILE, OnCopy(Int(2), mivOp::DIV), Shared(loop))});
         },
         [] { return Join({TopFold(Int(1)), Proc(Int(3), Cmdi(POP))}); }, nullptr},
        {"a condition that is a name",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), While(DO_WHILE, Cmd(u"p"), Shared(loop))});
         },
         [] { return Join({TopFold(Int(1)), Proc(Int(0), Cmdi(POP)), When(3, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); }, nullptr},
        // A body that is one operation runs without a frame; the condition
        // between its passes is answered at once.
        {"while, over one operation", WhileOver(DO_WHILE, 7), [] { return TopFold(Int(1)); }, "7 7 7"},
        {"until, over one operation", WhileOver(DO_UNTIL, 7), [] { return TopFold(Int(2)); }, "8 8 8"},
        {"a decimal count over one operation",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Dec(0.5)), While(DO_WHILE, OnCopy(Int(3), mivOp::GREAT), Shared(loop))});
         },
         [] { return TopFold(Int(1)); }, "d:3.5 d:3.5 d:3.5"},
        {"a condition over one operation whose answer is no truth",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(1)), While(DO_UNTIL, OnCopy(Int(2), mivOp::DIV), Shared(loop))});
         },
         [] { return TopFold(Int(1)); }, nullptr},
        {"an operation over a missing name",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), While(DO_WHILE, OnCopy(Int(9), mivOp::GREAT), Shared(loop))});
         },
         [] { return TopFold(Cmd(u"none")); }, nullptr},
        {"a condition on a name, over one operation",
         [](const mivObject& loop, const mivObject&) {
             return Join({Proc(Int(0)), While(DO_WHILE, Proc(Cmdi(COPY_TOP), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"a"),
                                                              OpPushed(mivOp::GREAT), Cmdi(END_OP)),
                                              Shared(loop))});
         },
         [] { return TopFold(Int(1)); }, "5 5 5"},
    });
}

}  // namespace
