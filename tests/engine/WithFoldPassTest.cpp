// DO_WITH's next element folded into the running value at once where the
// body begins with a fold of the two top objects (START_OP, ROLL 3 1, an
// operator, END_OP: how a script sums a walk on the stack), the element
// never pushed and popped, against the general run: every case runs
// without a debugger and with a silent one (tests/engine/PathCompare.h) at
// several nesting bounds and must leave the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is told.
// The cases take in each kind of fold (operand order, decimals, a division
// by zero, comparisons), elements and running values that cannot be folded
// (texts, lists, nothing under the element), a body that goes on after the
// fold (the stack filling storage blocks), a walked sequence the body
// shortens, grows or whose elements it changes, names redefined in each
// pass, the body's fold changed while it runs, another current stack, a
// debugger attached midway, walks inside loops, and the same walks as a
// script writes them (compiled text, the body defined again between runs).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9931;    // the midway debugger attached from here on
constexpr uint32_t kShorten = 9932;   // the walked sequence ("list") loses its last element
constexpr uint32_t kGrow = 9933;      // the walked sequence gains an element at its end
constexpr uint32_t kTexts = 9934;     // the walked sequence's numbers above 3 become texts
constexpr uint32_t kRedefine = 9935;  // "a" given another number (a newer entry)
constexpr uint32_t kEditLoop = 9936;  // the loop's body ("loop") changed in place

// START_OP, ROLL 3 1 (the MARK under the two top objects), the operator,
// END_OP: the element folded into the value under it.
mivObject FoldPair(uint32_t op = mivOp::ADD) {
    return Proc(Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL), OpPushed(op), Cmdi(END_OP));
}

void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kShorten] = [](HookedInterpreter& h) {
        mivSequence* list = TopBody(h, u"list");
        DropLast(list);
        return mivRC::SUCCESS;
    };
    in.hooks[kGrow] = [](HookedInterpreter& h) {
        if (mivSequence* list = TopBody(h, u"list")) {
            mivObject e = Int(100);
            list->MoveIn(e);
        }
        return mivRC::SUCCESS;
    };
    in.hooks[kTexts] = [](HookedInterpreter& h) {
        if (mivSequence* list = TopBody(h, u"list"))
            for (int32_t k = 0; k < list->GetCount(); ++k)
                if (list->At(k)->GetType() == mivType::INT && list->At(k)->GetInt() > 3) *list->EditAt(k) = Str(u"t");
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"a", Int(h.GetObjectStack().GetCount() + 1));
        return mivRC::SUCCESS;
    };
    in.hooks[kEditLoop] = [](HookedInterpreter& h) {
        BumpFirstNumber(h, u"loop");  // the ROLL's count: the fold becomes another roll
        return mivRC::SUCCESS;
    };
}

using Outer = std::function<mivObject(const mivObject& loop, const mivObject& list)>;

// A walk over "list" after the objects of `start` are pushed.
Outer WalkAfter(std::function<mivObject()> start) {
    return [start](const mivObject& loop, const mivObject& list) {
        return Join({start(), With(Shared(list), Shared(loop))});
    };
}
Outer Walk() { return WalkAfter([] { return Proc(Int(0)); }); }

struct WithCase {
    const char* name;
    Outer outer;
    std::function<mivObject()> loop;
    std::function<mivObject()> list;
    const char* stack;  // after the three runs at no bound; null: not stated
};

void RunCases(const std::vector<WithCase>& cases) {
    for (const WithCase& c : cases) {
        for (const int32_t maxDepth : {0, 12, 13, 14, 15, 16}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                Define(in, u"a", Int(5));
                const mivObject loop = c.loop();
                const mivObject list = c.list();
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

TEST(MivWithFoldPasses, FoldsOfEachKindAgree) {
    RunCases({
        {"a sum", Walk(), [] { return FoldPair(); }, [] { return Numbers(40); }, "820 820 820"},
        {"differences (the element first)", WalkAfter([] { return Proc(Int(100)); }), [] { return FoldPair(mivOp::SUB); },
         [] { return Numbers(9); }, nullptr},
        {"products of decimals", WalkAfter([] { return Proc(Dec(2.0)); }), [] { return FoldPair(mivOp::MULT); },
         [] { return Seq(Dec(1.5), Int(2), Dec(0.5), Int(-3)); }, nullptr},
        {"quotients with a zero", WalkAfter([] { return Proc(Int(8)); }), [] { return FoldPair(mivOp::DIV); },
         [] { return Seq(Int(2), Int(0), Int(4)); }, nullptr},
        {"comparisons", WalkAfter([] { return Proc(Int(3)); }), [] { return FoldPair(mivOp::LESS); }, [] { return Numbers(5); },
         nullptr},
        {"sums at the 32-bit edge", WalkAfter([] { return Proc(Int(INT32_MAX - 2)); }), [] { return FoldPair(); },
         [] { return Numbers(4); }, nullptr},
        {"texts and lists among the elements", Walk(), [] { return FoldPair(); },
         [] { return Seq(Int(1), Str(u"b"), Int(2), Seq(Int(3)), Int(4)); }, nullptr},
        {"a text as the running value", WalkAfter([] { return Proc(Str(u"x")); }), [] { return FoldPair(); },
         [] { return Numbers(3); }, nullptr},
        {"nothing under the element", WalkAfter([] { return Proc(); }), [] { return FoldPair(); }, [] { return Numbers(3); },
         nullptr},
        {"an empty list", Walk(), [] { return FoldPair(); }, [] { return Seq(); }, "0 0 0"},
        {"one element", Walk(), [] { return FoldPair(); }, [] { return Seq(Int(7)); }, "7 7 7"},
    });
}

TEST(MivWithFoldPasses, BodiesThatGoOnAfterTheFoldAgree) {
    RunCases({
        {"a number left each pass (storage blocks filled)", Walk(), [] { return Join({FoldPair(), Proc(Int(1))}); },
         [] { return Numbers(700); }, nullptr},
        {"a copy left each pass", Walk(), [] { return Join({FoldPair(), Proc(Cmdi(COPY_TOP))}); },
         [] { return Numbers(300); }, nullptr},
        {"two folds", WalkAfter([] { return Proc(Int(0), Int(0)); }), [] { return Join({FoldPair(), Proc(Int(2)), FoldPair(mivOp::MULT)}); },
         [] { return Numbers(6); }, nullptr},
        {"the list shortened by the body", Walk(), [] { return Join({FoldPair(), Proc(Exe(kShorten))}); },
         [] { return Numbers(10); }, nullptr},
        {"the list grown by the body", Walk(), [] { return Join({FoldPair(), Proc(Exe(kGrow))}); },
         [] { return Numbers(10); }, nullptr},
        {"the next elements made texts by the body", Walk(), [] { return Join({FoldPair(), Proc(Exe(kTexts))}); },
         [] { return Numbers(8); }, nullptr},
        {"the names redefined in each pass", Walk(),
         [] { return Join({FoldPair(), TopFold(Cmd(u"a")), Proc(Exe(kRedefine))}); }, [] { return Numbers(6); }, nullptr},
        {"the body changes its fold", Walk(), [] { return Join({FoldPair(), Proc(Exe(kEditLoop))}); },
         [] { return Numbers(6); }, nullptr},
        {"the debugger attached at an element", Walk(),
         [] { return Join({FoldPair(), When(10, mivOp::LESS_EQ, Proc(Exe(kAttach)))}); }, [] { return Numbers(8); },
         "36 36 36"},
        {"another current stack at the pass's end", Walk(),
         [] {
             return Join({FoldPair(), When(10, mivOp::EQUAL, Proc(Int(2), Cmdi(SET_STACK)))});
         },
         [] { return Numbers(5); }, nullptr},
        {"a break after a fold", Walk(),
         [] { return Join({FoldPair(), When(15, mivOp::LESS_EQ, Proc(Cmdi(BREAK)))}); }, [] { return Numbers(9); },
         "15 15 15"},
        {"walks in a loop",
         [](const mivObject& loop, const mivObject& list) {
             return Join({Proc(Int(0)), Loops(3, Proc(AsData(Shared(list)), AsData(Shared(loop)), Cmdi(DO_WITH)))});
         },
         [] { return FoldPair(); }, [] { return Numbers(4); }, "30 30 30"},
        {"a walk in each pass of a walk",
         [](const mivObject& loop, const mivObject& list) {
             return Join({Proc(Int(0)), With(Shared(list), Join({Proc(Cmdi(POP)), With(Shared(list), Shared(loop))}))});
         },
         [] { return FoldPair(); }, [] { return Numbers(5); }, nullptr},
    });
}

// The walks as a script writes them (the bench shapes with_stack and
// seq_sum): `walk` run several times (the body's threaded form made at its
// second run), the fold defined again between runs with another operator,
// and the debugger attached by the body in the fourth run.
TEST(MivWithFoldPasses, ScriptWalksAgree) {
    const std::u16string kDefine =
        u"defr := { `set_cur_act 4 };"
        u"s := [ do_for { } 1 1 50 ];"
        u"walk := { 0 , `do_with defr { `start_op , `roll 1 3 , `end_op `&add } `s };";
    const std::u16string kAgain = u"walk := { 1 , `do_with defr { `start_op , `roll 1 3 , `end_op `&mult } `s };";
    const std::u16string kAttachAt = u"walk := { 0 , `do_with defr { `start_op , `roll 1 3 , `end_op `&add , "
                                     u"`copy_top , `pop , `attach } `s };";
    for (const std::u16string& later : {kAgain, kAttachAt, std::u16string(u"s := [ 1 , 2.5 , \"t\" , 4 ];")}) {
        const PathOutcome out = CompareOnBothPaths(Narrow(later), [&](HookedInterpreter& in, Codes& codes) {
            DefineMidwayAttach(in, kAttach);
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, kDefine);
            for (int run = 0; run < 6; ++run) {
                if (run == 3) CompileText(context, later);
                codes.push_back(Cmd(u"walk").Execute(in));
            }
        });
        EXPECT_EQ(out.shortStack.substr(0, 15), "1275 1275 1275 ") << Narrow(later);
    }
}

}  // namespace
