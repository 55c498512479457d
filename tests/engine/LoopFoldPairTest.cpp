// The fold of the two top objects at once (START_OP, a ROLL that puts the
// MARK under the two top objects, an operator pushed, END_OP: how a script
// folds the two objects on top) and the next pass of a counted loop taken at
// once (DO_FOR's counter, DO_LOOPS's count, DO_WITH's next element, also for
// a body that is one operation and runs without a frame), against the
// general run: every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h), at several nesting bounds, and must leave
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told. The cases take in operands that cannot be
// folded in place (texts, too few objects, a division by zero), names
// redefined between passes, a body that changes itself while it runs and
// a debugger attached midway.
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

constexpr uint32_t kAttach = 9601;    // the midway debugger attached from here on
constexpr uint32_t kEditLoop = 9602;  // the loop's body (the entry "loop") changed in place
constexpr uint32_t kRedefine = 9603;  // "a" given another number (a newer entry), "t" another text

// START_OP, ROLL 3 1 (the MARK under the two top objects), the operator,
// END_OP: the two top objects folded.
mivObject FoldPair(uint32_t op = mivOp::ADD) {
    return Proc(Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), OpPushed(op), Cmdi(END_OP));
}
// `label := ( left op right )`: START_OP, right, operator, left, END_OP,
// the label, ASN_DICT_ITEM (a body that is one operation).
mivObject Assigned(mivObject left, uint32_t op, mivObject right, const char16_t* label) {
    return Proc(Cmdi(START_OP), std::move(right), OpPushed(op), std::move(left), Cmdi(END_OP), Str(label),
                Cmdi(ASN_DICT_ITEM));
}

void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"a", Int(h.GetObjectStack().GetCount() + 1));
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
    Define(in, u"s", Int(0));
    Define(in, u"z", Int(0));
    Define(in, u"d", Dec(0.5));
    Define(in, u"t", Str(u"text"));
    Define(in, u"attach", Proc(Exe(kAttach)));
    Define(in, u"edit", Proc(Exe(kEditLoop)));
    Define(in, u"redefine", Proc(Exe(kRedefine)));
}

using Outer = std::function<mivObject(const mivObject&)>;

// A case: the outer body, made from the loop's body (defined as "loop", so
// that "edit" changes the running body).
struct LoopCase {
    const char* name;
    Outer outer;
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

// The loops over the body, each after the objects of `start` (a 0 when
// none is given) are pushed.
using Start = std::function<mivObject()>;
mivObject Zero() { return Proc(Int(0)); }
Outer ForOver(int32_t from, int32_t step, int32_t to, Start start = Zero) {
    return [=](const mivObject& loop) { return Join({start(), For(from, step, to, Shared(loop))}); };
}
Outer LoopsOver(int32_t n, Start start = Zero) {
    return [=](const mivObject& loop) { return Join({start(), Loops(n, Shared(loop))}); };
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
// DO_WHILE (or DO_UNTIL) whose condition is `( name op bound )`, one
// operation that only computes.
Outer WhileName(uint32_t command, const char16_t* name, uint32_t op, int32_t bound) {
    return [=](const mivObject& loop) {
        return While(command, Proc(Cmdi(START_OP), Int(bound), OpPushed(op), Cmd(name), Cmdi(END_OP)), Shared(loop));
    };
}
// Two loops over the body with the names redefined between them.
Outer LoopsRedefinedBetween(int32_t n) {
    return [=](const mivObject& loop) {
        return Join({Proc(Int(0)), Loops(n, Shared(loop)), Proc(Cmd(u"redefine")), Loops(n, Shared(loop))});
    };
}
// Two loops over the body with the debugger attached between them.
Outer LoopsAttachedBetween(int32_t n) {
    return [=](const mivObject& loop) {
        return Join({Proc(Int(0)), Loops(n, Shared(loop)), Proc(Cmd(u"attach")), Loops(n, Shared(loop))});
    };
}

TEST(MivLoopFoldPair, TheTwoTopObjectsFoldedAgree) {
    RunCases({
        {"a counted sum", ForOver(1, 1, 6), [] { return FoldPair(); }, "21 21 21"},
        {"a counted sum downwards", ForOver(6, -2, -3), [] { return FoldPair(); }, "10 10 10"},
        {"a walk's sum", WithOver([] { return Numbers(25); }), [] { return FoldPair(); }, "325 325 325"},
        {"a walk of numbers and texts", WithOver([] { return Seq(Int(1), Str(u"b"), Dec(2.5), Int(4)); }),
         [] { return FoldPair(); }, nullptr},
        {"a product of decimals", ForOver(1, 1, 5, [] { return Proc(Dec(1.5)); }), [] { return FoldPair(mivOp::MULT); }, nullptr},
        {"a difference and a quotient", ForOver(1, 1, 4, [] { return Proc(Int(100)); }),
         [] { return Join({FoldPair(mivOp::SUB), Proc(Int(2)), FoldPair(mivOp::DIV)}); }, nullptr},
        {"a division by zero", ForOver(0, 1, 3, [] { return Proc(Int(7)); }), [] { return FoldPair(mivOp::DIV); }, nullptr},
        {"comparisons", ForOver(1, 1, 5, [] { return Proc(Int(3)); }),
         [] { return Join({Proc(Cmdi(COPY_TOP)), FoldPair(mivOp::LESS), Proc(Cmdi(POP))}); }, nullptr},
        {"texts folded", LoopsOver(3, [] { return Proc(Str(u"x")); }), [] { return Join({Proc(Cmd(u"t")), FoldPair()}); }, nullptr},
        {"too few objects", LoopsOver(3, [] { return Proc(); }), [] { return Join({Proc(Int(1)), FoldPair()}); }, nullptr},
        {"a number and a name in a while pass", WhileBelow(20),
         [] { return Join({Proc(Cmd(u"a")), FoldPair()}); }, "20 20 20"},
        {"a repeat pass", RepeatTo(30), [] { return Join({Proc(Int(4)), FoldPair(), Proc(Int(3)), FoldPair()}); },
         "35 35 35"},
        {"the names redefined in each pass", ForOver(1, 1, 4),
         [] { return Join({Proc(Cmd(u"a")), FoldPair(), Proc(Cmd(u"redefine")), FoldPair()}); }, nullptr},
        {"the debugger attached in a pass", LoopsOver(4),
         [] { return Join({Proc(Int(3)), FoldPair(), Proc(Cmd(u"attach"))}); }, "12 12 12"},
        {"the body changes its fold", LoopsOver(4, [] { return Proc(Int(1), Int(2), Int(3)); }),
         [] { return Join({FoldPair(), Proc(Int(1), Cmd(u"edit"))}); }, nullptr},
        {"the fold on another stack", LoopsOver(3, [] { return Proc(Int(1), Int(2)); }),
         [] { return Join({Proc(Int(2), Cmdi(SET_STACK)), FoldPair(), Proc(Int(1), Cmdi(SET_STACK))}); }, nullptr},
        {"loops in loops", ForOver(1, 1, 3), [] { return Join({For(1, 1, 4, FoldPair()), FoldPair()}); },
         "36 36 36"},
    });
}

TEST(MivLoopFoldPair, CountedPassesOfAnOperationBodyAgree) {
    RunCases({
        {"a count", LoopsOver(7), [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"a counter pushed each pass", ForOver(1, 1, 5), [] { return Assigned(Cmd(u"s"), mivOp::ADD, Cmd(u"a"), u"s"); },
         nullptr},
        {"a counter at the edge of the range", ForOver(INT32_MAX - 3, 2, INT32_MAX),
         [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"a walk", WithOver([] { return Numbers(12); }),
         [] { return Assigned(Cmd(u"s"), mivOp::SUB, Cmd(u"a"), u"s"); }, nullptr},
        {"a walk of elements that own texts", WithOver([] { return Seq(Int(1), Str(u"b"), Int(2), Seq(Int(3))); }),
         [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"decimals", LoopsOver(5), [] { return Assigned(Cmd(u"d"), mivOp::MULT, Dec(1.5), u"d"); }, nullptr},
        {"a division by zero", LoopsOver(3), [] { return Assigned(Cmd(u"a"), mivOp::DIV, Cmd(u"z"), u"a"); },
         nullptr},
        {"a text grown", LoopsOver(4), [] { return Assigned(Cmd(u"t"), mivOp::ADD, Int(7), u"t"); }, nullptr},
        {"an unknown name", LoopsOver(3), [] { return Assigned(Cmd(u"none"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"a while over a name", WhileName(DO_WHILE, u"s", mivOp::LESS, 6),
         [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"an until over a name", WhileName(DO_UNTIL, u"s", mivOp::GREAT_EQ, 9),
         [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(2), u"s"); }, nullptr},
        {"a while over a decimal", WhileName(DO_WHILE, u"d", mivOp::LESS, 40),
         [] { return Assigned(Cmd(u"d"), mivOp::MULT, Int(3), u"d"); }, nullptr},
        {"a while whose condition fails", WhileName(DO_WHILE, u"t", mivOp::LESS, 6),
         [] { return Assigned(Cmd(u"s"), mivOp::ADD, Int(1), u"s"); }, nullptr},
        {"names redefined between the loops", LoopsRedefinedBetween(4),
         [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(1), u"a"); }, nullptr},
        {"the debugger attached between the loops", LoopsAttachedBetween(4),
         [] { return Assigned(Cmd(u"a"), mivOp::ADD, Int(2), u"a"); }, nullptr},
    });
}

}  // namespace
