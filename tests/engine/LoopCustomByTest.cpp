// A number followed by CUSTOM in a body (`custom 116`): the dispatcher run
// with the number as its code, the number never pushed and popped, against
// the general run (tests/engine/PathCompare.h), at several nesting bounds
// (the command's own level among them): commands that succeed, fail on
// their operands or are not known; hooks run through CUSTOM that redefine
// names, attach a debugger midway, edit the running body or fail; the
// command first, last and alone in a pass, in bodies run by name and in
// loops of each kind.
#include <gtest/gtest.h>

#include <cstdint>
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
constexpr uint32_t kRedefine = 9701;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9702;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9703;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9704;    // the newest entry of "a" taken away at the third call
constexpr uint32_t kCutBody = 9705;   // at the second call, the running loop body loses its last element
constexpr uint32_t kFail = 9706;      // fails (BAD_OBJ_TYPE) at the third call
constexpr uint32_t kPushes = 9707;    // pushes its count of calls
// The dispatcher's text length (116), absolute value (30), and a code it
// does not know.
constexpr uint32_t kLength = 116;
constexpr uint32_t kAbs = 30;
constexpr uint32_t kUnknown = 987654;

mivObject Custom(uint32_t code) { return Proc(Int(static_cast<int32_t>(code)), Cmdi(CUSTOM)); }

// The body of the loop that the entry "body" runs (its element that is a
// body).
mivSequence* LoopBody(HookedInterpreter& h) {
    mivSequence* command = TopBody(h, u"body");
    for (int32_t i = 0; i < command->GetCount(); ++i) {
        const mivObject& part = *command->At(i);
        if (part.GetType() == mivType::SEQ || part.GetType() == mivType::PROC) return part.GetSequence();
    }
    return nullptr;
}

void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    in.hooks[kCutBody] = [](HookedInterpreter& h) {
        mivSequence* body = LoopBody(h);
        if (Called(h, 'c') == 2) DropLast(body);
        return mivRC::SUCCESS;
    };
    in.hooks[kFail] = [](HookedInterpreter& h) {
        return Called(h, 'f') == 3 ? mivResult{mivRC::BAD_OBJ_TYPE} : mivResult{mivRC::SUCCESS};
    };
    in.hooks[kPushes] = [](HookedInterpreter& h) {
        mivObject n = Int(Called(h, 'p'));
        return h.GetObjectStack().Push(n);
    };
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"texts", Seq(Str(u"k1"), Str(u"k22"), Str(u"k333")));
}

void RunCases(const std::vector<BodyCase>& cases) {
    RunBodyCases(cases, {0, 10, 11, 12, 13, 24}, AddHooks, {u"x", u"y", u"a"});
}

TEST(MivLoopCustomBy, CommandsOfTheDispatcherAgree) {
    RunCases({
        {"lengths of the texts walked, summed", [] {
             // `y := ( copy_any 3 + y )`, then the length and the text dropped.
             return With(Cmd(u"texts"),
                         Join({Custom(kLength),
                               Proc(Cmdi(START_OP), Cmd(u"y"), OpPushed(mivOp::ADD), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP),
                                    Str(u"y"), Cmdi(ASN_DICT_ITEM)),
                               Pop(), Pop()}));
         },
         nullptr},
        {"lengths kept on the stack", [] { return With(Cmd(u"texts"), Join({Custom(kLength), Proc(Cmdi(SWAP)), Pop()})); },
         "2 3 4 2 3 4 2 3 4"},
        {"absolute values of the counter", [] { return For(-2, 1, 2, Custom(kAbs)); }, "2 1 0 1 2 2 1 0 1 2 2 1 0 1 2"},
        {"the command alone in a pass", [] { return Join({Proc(Int(-5)), Loops(3, Custom(kAbs))}); }, "5 5 5"},
        {"a length of a number", [] { return Loops(2, Join({Proc(Int(4)), Custom(kLength), Step(u"x", 1)})); }, nullptr},
        {"a length of an empty stack", [] { return Loops(2, Join({Step(u"x", 1), Custom(kLength)})); }, nullptr},
        {"a code not known", [] { return Loops(3, Join({Step(u"x", 1), Custom(kUnknown), Step(u"y", 1)})); }, nullptr},
        {"a negative code", [] { return Loops(2, Join({Step(u"x", 1), Proc(Int(-116), Cmdi(CUSTOM))})); }, nullptr},
        {"a code pushed by a name", [] {
             return Loops(2, Join({Proc(Cmd(u"a"), Cmdi(CUSTOM)), Step(u"x", 1)}));
         },
         nullptr},
        {"the command in a body run by name", [] {
             return Loops(3, Join({Proc(Int(-7)), Custom(kAbs), Pop(), Step(u"x", 1)}));
         },
         ""},
        {"the command in a repeat that breaks", [] {
             return Repeat(Join({Custom(kPushes), Pop(), Step(u"x", 1),
                                 Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(4)), Proc(Cmdi(BREAK))), Cmdi(IF_THEN))}));
         },
         ""},
        {"the command in a while loop", [] {
             return While(DO_WHILE, Compared(Cmd(u"x"), mivOp::LESS, Int(5)), Join({Custom(kPushes), Step(u"x", 1)}));
         },
         nullptr},
    });
}

TEST(MivLoopCustomBy, HooksThroughTheCommandAgree) {
    RunCases({
        {"x redefined by the command", [] {
             return Loops(4, Join({Step(u"y", 1), Custom(kRedefine), Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"y"), u"y")}));
         },
         ""},
        {"x hidden and shown again by the command", [] {
             return Loops(5, Join({Step(u"x", 2), Custom(kToggle), Step(u"y", 1)}));
         },
         nullptr},
        {"the operand a taken away by the command", [] {
             return Loops(5, Join({Assigned(Cmd(u"a"), mivOp::ADD, Cmd(u"y"), u"y"), Custom(kRemove)}));
         },
         nullptr},
        {"the debugger attached by the command", [] {
             return Loops(5, Join({Step(u"x", 1), Custom(kAttach), Step(u"y", 1)}));
         },
         ""},
        {"the running body cut short by the command", [] {
             return Loops(4, Join({Custom(kCutBody), Step(u"x", 1), Step(u"y", 1)}));
         },
         nullptr},
        {"the command fails in a pass", [] { return Loops(5, Join({Step(u"x", 1), Custom(kFail), Step(u"y", 1)})); },
         nullptr},
        {"the command fails as the pass's last", [] { return For(1, 1, 5, Join({Pop(), Step(u"x", 1), Custom(kFail)})); },
         nullptr},
        {"counts pushed and dropped", [] { return For(1, 1, 4, Join({Custom(kPushes), Proc(Cmdi(SWAP)), Pop(), Pop()})); },
         ""},
    });
}

}  // namespace
