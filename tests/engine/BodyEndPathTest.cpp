// The end of a body every element of which ran through its step, which a
// called body, a branch run as the call and the bottom body take straight
// to the frame's leaving (no look for another element), against the
// general paths (a silent debugger attached; tests/engine/PathCompare.h):
// bodies called by name and by other bodies, branches of a called IF_THEN
// and of an IF_THEN element, a loop's body, an empty body, a body that
// grows or edits itself while it runs, the body defined again between
// calls and a debugger attached before the body's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9731;  // the midway debugger attached from here on
constexpr uint32_t kGrow = 9732;    // appends 9 to the body f
constexpr uint32_t kEdit = 9733;    // f's last element made 7

struct BodyEndCase {
    const char* label;
    std::u16string definitions;  // f and g; g is called
    std::u16string again;        // defined after the second call ("" for none)
};

// g called five times with 4 pushed before each call (the threaded forms
// are made at the second run of a body).
PathOutcome RunBodyEnd(const BodyEndCase& c) {
    return CompareOnBothPaths(c.label, [&](HookedInterpreter& in, Codes& codes) {
        DefineMidwayAttach(in, kAttach);
        in.hooks[kGrow] = [](HookedInterpreter& h) {
            if (mivSequence* f = TopBody(h, u"f")) static_cast<void>(f->AppendShared(Int(9)));
            return mivRC::SUCCESS;
        };
        in.hooks[kEdit] = [](HookedInterpreter& h) {
            mivSequence* f = TopBody(h, u"f");
            if (f != nullptr && f->GetCount() > 0) *f->EditLast() = Int(7);
            return mivRC::SUCCESS;
        };
        Define(in, u"grow", Exe(kGrow));
        Define(in, u"edit", Exe(kEdit));
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, c.definitions);
        for (int run = 0; run < 5; ++run) {
            if (run == 2 && !c.again.empty()) CompileText(context, c.again);
            mivObject pushed = Int(4);
            if (in.GetObjectStack().Push(pushed) != mivRC::SUCCESS) return;
            codes.push_back(Cmd(u"g").Execute(in));
        }
    });
}

}  // namespace

TEST(MivBodyEnd, EveryKindOfBodyEnd) {
    const std::u16string caller = u" g := { `f , 3 , `pop };";
    const std::u16string ifBody =
        u"f := { `if_then [ { `( `copy_any 3 `< 5 `) } , { 1 , `swap , `pop } , { 0 , `pop } ] };";
    const BodyEndCase cases[] = {
        {"a called body", u"f := { 1 , 2 , `swap , `pop };" + caller, u""},
        {"a called body at the bottom", u"g := { 1 , 2 , `swap , `pop };", u""},
        {"an empty called body", u"f := { };" + caller, u""},
        {"a called body, its last call nested",
         u"f := { 1 , `pop , `h }; h := { 2 , `pop };" + caller, u""},
        {"a called branch", ifBody + caller, u""},
        {"a called branch, the last element's",
         u"f := { `if_then [ { `( `copy_any 3 `> 5 `) } , { 1 , `swap , `pop } , { 0 , `pop } ] };" + caller,
         u""},
        {"a branch of an IF_THEN element",
         u"f := { 7 , `pop , `if_then [ { `( `copy_any 3 `< 5 `) } , { 1 , `swap , `pop } , { 0 } ] };" + caller,
         u""},
        {"a loop's body", u"defr := { `set_cur_act 4 }; x := 0; f := { `do_loops defr { `x `:= `( `x `+ 1 `) } 3 };" + caller, u""},
        {"a loop's body that calls a name",
         u"defr := { `set_cur_act 4 }; x := 0; h := { 2 , `pop }; f := { `do_loops defr { `h , `x `:= `( `x `+ 1 `) } 3 };" +
             caller,
         u""},
        {"a body that grows itself", u"f := { 1 , `pop , `grow , 2 , `pop };" + caller, u""},
        {"a body that edits its last element", u"f := { 1 , `pop , `edit , 2 , 5 };" + caller, u""},
        {"a branch that grows its body", u"f := { `if_then [ { `( `copy_any 3 `< 5 `) } , { `grow , 1 } ] };" + caller,
         u""},
        {"defined again", u"f := { 1 , 2 , `pop };" + caller, u"f := { 5 , 6 , `swap , `pop };"},
        {"a branch defined again", ifBody + caller,
         u"f := { `if_then [ { `( `copy_any 3 `< 5 `) } , { 8 , 9 , `pop } ] };"},
        {"a debugger attached before the end", u"f := { 1 , `attach , 2 , `pop };" + caller, u""},
        {"a debugger attached in a branch",
         u"f := { `if_then [ { `( `copy_any 3 `< 5 `) } , { 1 , `attach , `swap , `pop } ] };" + caller, u""},
    };
    for (const BodyEndCase& c : cases) RunBodyEnd(c);
    // What the ends leave: after each call of g the 4 pushed, 2 left by f
    // on top of it and g's 3 popped again.
    const PathOutcome called = RunBodyEnd(cases[0]);
    EXPECT_EQ(called.codes, Codes(5, mivRC::SUCCESS));
    EXPECT_EQ(called.shortStack, "4 2 4 2 4 2 4 2 4 2");
    const PathOutcome branch = RunBodyEnd(cases[4]);
    EXPECT_EQ(branch.shortStack, "1 1 1 1 1");
    const PathOutcome nested = RunBodyEnd(cases[3]);
    EXPECT_EQ(nested.shortStack, "4 4 4 4 4");
}
