// A POP that ends the body of DO_FOR or DO_WITH, done together with the
// command's next step (the popped object made the next counter or element
// where it lies), DO_WITH's texts pushed and popped where they lie, and
// CUSTOM's code popped where it lies, against the general run. Every case runs without a debugger and with a
// silent one (tests/engine/PathCompare.h), at several nesting bounds, and
// must leave the same codes, stacks, dictionaries, failed objects and what
// a debugger attached midway is told.
//
// The cases count up and down, to the edges of the 32-bit range, walk
// numbers, texts, names and lists (the last element popped owning nothing,
// a text, or a list), end the pass early (BREAK, EXITDO, GO_END, END), fail
// inside the body, redefine the names the body reads, attach a debugger
// midway, change the body or the walked list between passes, and pop from
// the dictionary stack.
#include <gtest/gtest.h>

#include <climits>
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

// The hooks of AddNameHooks, codes in a row from kRedefine, and more.
constexpr uint32_t kRedefine = 9671;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9672;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9673;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9674;    // the newest entry of "a" taken away at the third call
constexpr uint32_t kShorten = 9675;   // the sequence of the entry "texts" loses its last element
constexpr uint32_t kEditBody = 9676;  // the loop's body (the entry "loop") changed in place
constexpr uint32_t kExit = 9677;      // ends the pass and the loop with EXITDO

// `x := ( copy_any 3 + x )`: the object pushed for the pass added to x.
mivObject AddPassed(const char16_t* name) {
    return Proc(Cmdi(START_OP), Cmd(name), OpPushed(mivOp::ADD), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP), Str(name),
                Cmdi(ASN_DICT_ITEM));
}
mivObject IfThen(mivObject condition, mivObject then) { return Proc(Seq(std::move(condition), std::move(then)), Cmdi(IF_THEN)); }
// CUSTOM over the code given (pushed first).
mivObject CustomOver(mivObject code) { return Proc(std::move(code), Cmdi(CUSTOM)); }

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
    Define(in, u"s", Str(u"s"));
    Define(in, u"zero", Int(0));
    Define(in, u"texts", Seq(Str(u"k1"), Str(u"k22"), Str(u"k333"), Str(u"k4444")));
    Define(in, u"numbers", Seq(Int(4), Int(5), Int(6), Int(7), Int(8)));
    Define(in, u"fail", Proc(Int(1), Cmd(u"none")));
    Define(in, u"exit", Proc(Exe(kExit)));
}

using PopCase = BodyCase;

void RunCases(const std::vector<PopCase>& cases) {
    RunBodyCases(cases, {0, 10, 11, 12, 13, 24},
                 [](HookedInterpreter& in) {
                     AddNameHooks(in, kRedefine);
                     AddShortenHook(in, kShorten);
                     in.hooks[kExit] = [](HookedInterpreter&) { return mivRC::EXITDO; };
                     DefineNames(in);
                 },
                 {u"x", u"y", u"a", u"s", u"texts"});
}

TEST(MivLoopPopEndsPass, CountedPassesAgree) {
    RunCases({
        {"the counter added and popped", [] { return For(1, 1, 6, Join({AddPassed(u"x"), Pop()})); }, ""},
        {"counting down", [] { return For(9, -2, 1, Join({AddPassed(u"x"), Pop()})); }, ""},
        {"one pass", [] { return For(4, 1, 4, Join({AddPassed(u"x"), Pop()})); }, ""},
        {"to the top of the 32-bit range", [] { return For(INT32_MAX - 3, 2, INT32_MAX, Join({AddPassed(u"x"), Pop()})); },
         ""},
        {"to the bottom of the 32-bit range", [] { return For(INT32_MIN + 2, -1, INT32_MIN, Join({AddPassed(u"y"), Pop()})); },
         ""},
        {"the counter kept, another number popped", [] { return For(1, 1, 4, Join({Proc(Int(7)), Pop()})); },
         "1 2 3 4 1 2 3 4 1 2 3 4"},
        {"a text popped last", [] { return For(1, 1, 4, Join({Proc(Str(u"t")), Pop()})); },
         "1 2 3 4 1 2 3 4 1 2 3 4"},
        {"a list popped last", [] { return For(1, 1, 3, Join({Proc(Seq(Int(1))), Pop()})); }, "1 2 3 1 2 3 1 2 3"},
        {"a pop of an empty stack", [] { return For(1, 1, 3, Join({Pop(), Pop()})); }, nullptr},
        {"two statements, then the pop", [] { return For(1, 1, 5, Join({AddPassed(u"x"), Step(u"y", 1), Pop()})); }, ""},
        {"an IF_THEN, then the pop", [] {
             return For(1, 1, 5, Join({IfThen(Compared(Cmd(u"x"), mivOp::LESS, Int(5)), Step(u"y", 2)), Step(u"x", 1), Pop()}));
         },
         ""},
        {"a counted loop in a counted loop", [] {
             return For(1, 1, 3, Join({For(1, 1, 4, Join({AddPassed(u"x"), Pop()})), AddPassed(u"y"), Pop()}));
         },
         ""},
        {"a pop while the dictionary stack is current", [] {
             return For(1, 1, 3, Join({Hook(kToggle), Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK)), Pop(),
                                       Proc(Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK)), Pop()}));
         },
         nullptr},
    });
}

TEST(MivLoopPopEndsPass, WalksAgree) {
    RunCases({
        {"numbers added and popped", [] { return With(Cmd(u"numbers"), Join({AddPassed(u"x"), Pop()})); }, ""},
        {"texts popped", [] { return With(Cmd(u"texts"), Join({Step(u"x", 1), Pop()})); }, ""},
        {"texts appended to s, each popped", [] {
             return With(Cmd(u"texts"), Join({Proc(Cmdi(START_OP), Cmd(u"s"), OpPushed(mivOp::ADD), Int(3), Cmdi(COPY_ANY),
                                                   Cmdi(END_OP), Str(u"s"), Cmdi(ASN_DICT_ITEM)),
                                              Pop()}));
         },
         ""},
        {"texts counted, the length and the text popped", [] {
             return With(Cmd(u"texts"), Join({Proc(Cmdi(COPY_TOP)), Pop(), Step(u"y", 3), Pop()}));
         },
         ""},
        {"elements of every kind popped", [] {
             return With(Seq(Int(1), Str(u"t"), Seq(Int(2)), Dec(0.5), NameData(u"x"), Str(u"u"), Int(3)),
                         Join({Step(u"y", 1), Pop()}));
         },
         ""},
        {"a number popped where a text comes next", [] {
             return With(Seq(Str(u"a"), Int(1), Str(u"b"), Int(2)), Join({Proc(Cmdi(POP), Int(5)), Pop()}));
         },
         ""},
        {"a walk over an empty list", [] { return With(Seq(), Join({Step(u"x", 1), Pop()})); }, ""},
        {"a walk that shortens its texts", [] { return With(Cmd(u"texts"), Join({Step(u"x", 1), Hook(kShorten), Pop()})); },
         ""},
        {"a walk in a counted loop", [] {
             return For(1, 1, 3, Join({With(Cmd(u"texts"), Join({Step(u"y", 1), Pop()})), AddPassed(u"x"), Pop()}));
         },
         ""},
    });
}

TEST(MivLoopPopEndsPass, EarlyEndsAndFailuresAgree) {
    RunCases({
        {"a break before the pop", [] {
             return For(1, 1, 9, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(4)), Proc(Cmdi(BREAK))), Pop()}));
         },
         nullptr},
        {"an exit from the pass through a name", [] {
             return With(Cmd(u"texts"), Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::GREAT, Int(2)), Proc(Cmd(u"exit"))),
                                              Pop()}));
         },
         nullptr},
        {"GO_END before the pop", [] {
             return For(1, 1, 4, Join({Step(u"x", 1), Proc(Int(-1), Cmdi(GO_END)), Pop()}));
         },
         nullptr},
        {"END in the body", [] {
             return For(1, 1, 4, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::EQUAL, Int(3)), Proc(Cmdi(END))), Pop()}));
         },
         nullptr},
        {"a failure in the body", [] {
             return For(1, 1, 4, Join({Step(u"x", 1), IfThen(Compared(Cmd(u"x"), mivOp::EQUAL, Int(3)), Proc(Cmd(u"fail"))), Pop()}));
         },
         nullptr},
        {"a division by zero in a walk", [] {
             return With(Cmd(u"numbers"), Join({Assigned(Cmd(u"x"), mivOp::DIV, Cmd(u"zero"), u"y"), Pop()}));
         },
         nullptr},
        {"a name not defined in the body", [] { return For(1, 1, 3, Join({Step(u"none", 1), Pop()})); }, nullptr},
    });
}

TEST(MivLoopPopEndsPass, NamesChangedAndDebuggerAttachedAgree) {
    RunCases({
        {"x redefined in the pass", [] { return For(1, 1, 5, Join({AddPassed(u"x"), Hook(kRedefine), Pop()})); }, ""},
        {"x hidden and shown again in the pass", [] { return For(1, 1, 5, Join({Hook(kToggle), AddPassed(u"x"), Pop()})); },
         nullptr},
        {"the operand a taken away", [] {
             return With(Cmd(u"numbers"), Join({Assigned(Cmd(u"a"), mivOp::ADD, Cmd(u"x"), u"y"), Hook(kRemove), Pop()}));
         },
         nullptr},
        {"the debugger attached in a counted pass", [] { return For(1, 1, 6, Join({Hook(kAttach), AddPassed(u"x"), Pop()})); },
         ""},
        {"the debugger attached in a walk over texts", [] {
             return With(Cmd(u"texts"), Join({Step(u"x", 1), Hook(kAttach), Pop()}));
         },
         ""},
    });
    // The loop's own body changed by a name it runs: the first number of
    // the body (the count pushed for COPY_ANY) moves on after each pass.
    CompareOnBothPaths("the loop's body changed in place", [](HookedInterpreter& in, Codes& codes) {
        in.hooks[kEditBody] = [](HookedInterpreter& h) {
            BumpFirstNumber(h, u"loop");
            return mivRC::SUCCESS;
        };
        DefineNames(in);
        const mivObject loop = Join({Proc(Int(2), Cmdi(COPY_ANY), Cmdi(POP)), Hook(kEditBody), AddPassed(u"x"), Pop()});
        Define(in, u"loop", Shared(loop));
        mivObject body = Join({Proc(Int(0), Int(0), Int(0)), For(1, 1, 5, Shared(loop))});
        for (int run = 0; run < 2; ++run) codes.push_back(body.Execute(in));
    });
}

// CUSTOM in a pass: the code popped where it lies when it is an INT on
// top, anything else as the handler meets it.
TEST(MivLoopCustomCode, CodesOfEveryKindAgree) {
    RunCases({
        {"the text length of each text walked", [] {
             return With(Cmd(u"texts"), Join({CustomOver(Int(116)), AddPassed(u"x"), Pop(), Pop()}));
         },
         ""},
        {"the absolute value of each counter", [] {
             return For(-3, 1, 2, Join({CustomOver(Int(30)), AddPassed(u"y"), Pop()}));
         },
         ""},
        {"a code that no command has", [] { return For(1, 1, 3, Join({CustomOver(Int(99999)), Pop()})); }, nullptr},
        {"a library command's code with no library", [] {
             return For(1, 1, 3, Join({CustomOver(Int(INT32_MIN + 5)), Pop()}));
         },
         nullptr},
        {"a decimal code", [] { return For(1, 1, 3, Join({CustomOver(Dec(116.0)), Pop()})); }, nullptr},
        {"a text code", [] { return With(Cmd(u"texts"), Join({CustomOver(Str(u"116")), Pop()})); }, nullptr},
        {"a code taken from the stack", [] {
             return For(1, 1, 3, Join({Proc(Int(116), Cmdi(SWAP)), Proc(Str(u"abc"), Cmdi(SWAP), Cmdi(CUSTOM)), Pop(), Pop()}));
         },
         nullptr},
        {"no code at all", [] { return Loops(2, Join({Proc(Cmdi(POP)), Proc(Cmdi(CUSTOM))})); }, nullptr},
        {"a length while the dictionary stack is current", [] {
             return With(Cmd(u"texts"), Join({Proc(Int(mivInterpreter::kDictStackId), Cmdi(SET_STACK)), CustomOver(Int(116)),
                                              Proc(Int(mivInterpreter::kObjectStackId), Cmdi(SET_STACK)), Pop(), Pop()}));
         },
         ""},
        {"the debugger attached between lengths", [] {
             return With(Cmd(u"texts"), Join({CustomOver(Int(116)), Hook(kAttach), AddPassed(u"x"), Pop(), Pop()}));
         },
         ""},
        {"x redefined between lengths", [] {
             return With(Cmd(u"texts"), Join({CustomOver(Int(116)), Hook(kRedefine), AddPassed(u"x"), Pop(), Pop()}));
         },
         ""},
    });
}

}  // namespace
