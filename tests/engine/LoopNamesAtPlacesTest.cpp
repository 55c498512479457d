// Loops whose bodies choose by IF_THEN over names found at their places in
// the dictionary on top (a dictionary NEW_DICT made has a shape, so a name
// found in it keeps its place there: the script's own names, or a call's
// locals). Such a condition may be answered through the place without the
// condition's run; its names must still be kept under the current stamp
// then, or the loop's passes can no longer run at once. Both paths alike
// with names redefined between runs, the debugger attached midway, failures
// and breaks inside; on the fast path the passes run at once and an inner
// loop's kept steps serve its next entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/PassCounts.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9711;  // the midway debugger attached from here on

const std::u16string kDrop = u"`set_stack 3 , `pop , `set_stack 1";

struct LoopCase {
    const char* name;
    std::u16string setup;   // defines f
    std::u16string change;  // compiled before the third run ("": none)
    // On the fast path, for a run of f after a first one: the least runs
    // of passes at once (0: not looked at) and the most work-outs of their
    // steps.
    uint64_t leastRuns;
    uint64_t mostWorkOuts;
    const char* stack;  // the fast path's object stack after two runs ("": not looked at)
};

// The script's own names in a dictionary of its own made by NEW_DICT.
const std::u16string kOwn = u"new_dict \"b\" 10; defr := { `set_cur_act 4 }; ";

const std::vector<LoopCase>& Cases() {
    static const std::vector<LoopCase> cases = {
        // A counted loop comparing a counter with a name (its passes at
        // once, in one run).
        {"a condition over the script's names",
         kOwn + u"i := 0; n := 0; k := 5; f := { `do_loops defr { `i `:= `( `i `+ 1 `) , `if_then [ { `( `i `> `k `) } , "
                u"{ `n `:= `( `n `+ 2 `) } ] } 30 , `( `i `+ `n `) };",
         u"k := 7;", 1, 1, "80 170"},
        // An inner loop left by a break, entered in each of the 12 outer
        // passes: its steps kept from one entry serve the next ones (worked
        // out at each entry, they were worked out 61 times a run).
        {"an inner loop entered again",
         kOwn + u"n := 0; j := 0; f := { `do_loops defr { `j `:= 0 , `do_repeat defr { "
                u"`j `:= `( `j `+ 1 `) , `n `:= `( `n `+ `j `) , `if_then [ { `( `j `>= 4 `) } , { `break } ] } } 12 , "
                u"`n };",
         u"n := 1000;", 1, 6, "120 240"},
        // The same over a local of a call's own dictionary, read in the
        // condition, the call made twice (two dictionaries, one shape).
        {"a condition over a call's local",
         u"defr := { `set_cur_act 4 }; r := { `new_dict \"\" 2 , `k `:- `copy_top , `pop , `s `:- 0 , `do_loops defr { `s `:= `( `s `+ 1 `) , "
         u"`if_then [ { `( `s `> `k `) } , { `s `:= `( `s `+ 1 `) } ] } 10 , `s , " + kDrop +
             u" }; f := { 3 , `r , 5 , `r };",
         u"", 0, 0, "17 15 17 15"},
        // A recursion over a local whose every call runs a loop comparing
        // with the local.
        {"a loop in each call of a recursion",
         u"defr := { `set_cur_act 4 }; r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `s `:- 0 , `do_loops defr { `if_then [ { `( `s `< `n `) } , "
         u"{ `s `:= `( `s `+ 1 `) } ] } 4 , `if_then [ { `( `n `< 2 `) } , { `s } , { `start_op , `( `n `- 1 `) , "
         u"`r , `( `n `- 2 `) , `r , `end_op `&add } ] , " + kDrop + u" }; f := { 6 , `r };",
         u"", 0, 0, "8 8"},
        // The name compared with hidden by a local of one more dictionary
        // on top for a second loop; then redefined between runs too.
        {"the compared name hidden by a local",
         kOwn + u"k := 2; x := 0; f := { `x := 0 , `do_loops defr { `if_then [ { `( `x `< `k `) } , "
                u"{ `x `:= `( `x `+ 1 `) } ] } 5 , `x , `new_dict \"\" 2 , `k `:- 4 , `do_loops defr { "
                u"`if_then [ { `( `x `< `k `) } , { `x `:= `( `x `+ 1 `) } ] } 5 , `x , " + kDrop + u" };",
         u"", 0, 0, "2 4 4 4"},
        {"the compared name hidden by a local, redefined",
         kOwn + u"k := 2; x := 0; f := { `x := 0 , `do_loops defr { `if_then [ { `( `x `< `k `) } , "
                u"{ `x `:= `( `x `+ 1 `) } ] } 5 , `x , `new_dict \"\" 2 , `k `:- 4 , `do_loops defr { "
                u"`if_then [ { `( `x `< `k `) } , { `x `:= `( `x `+ 1 `) } ] } 5 , `x , " + kDrop + u" };",
         u"k := 1;", 0, 0, "2 4 4 4"},
        // A failure in the branch at one pass.
        {"a failure inside",
         kOwn + u"i := 0; k := 5; f := { `do_loops defr { `i `:= `( `i `+ 1 `) , `if_then [ { `( `i `> `k `) } , "
                u"{ `( 1 `/ 0 `) } ] } 30 };",
         u"k := 100;", 0, 0, ""},
        // The debugger attached in a branch at one pass.
        {"debugger attached midway",
         kOwn + u"i := 0; k := 5; n := 0; f := { `do_loops defr { `i `:= `( `i `+ 1 `) , `if_then [ { `( `i `= `k `) } , "
                u"{ `attach } ] , `n `:= `( `n `+ `i `) } 20 , `n };",
         u"k := 30;", 0, 0, ""},
    };
    return cases;
}

TEST(MivLoopNamesAtPlaces, BothPathsAlike) {
    for (const LoopCase& c : Cases()) CompareCompiledRuns(c.name, kAttach, c.setup, u"f", 4, 2, c.change);
}

// On the fast path: the values, the passes run at once, and their steps
// worked out no more often than given (a condition answered through a
// name's place without keeping it under the stamp made every pass run
// step by step, and an inner loop's steps be worked out at every entry).
TEST(MivLoopNamesAtPlaces, PassesRunAtOnce) {
    for (const LoopCase& c : Cases()) {
        mivPassCounts before;
        mivPassCounts after;
        const PathOutcome plain = RunOnPath(
            [&](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, c.setup);
                codes.push_back(Cmd(u"f").Execute(in));
                before = mivPassCountsSoFar();
                codes.push_back(Cmd(u"f").Execute(in));
                after = mivPassCountsSoFar();
            },
            false);
        if (std::string(c.stack).size() != 0) {
            EXPECT_EQ(plain.codes, Codes(2, mivRC::SUCCESS)) << c.name;
            EXPECT_EQ(plain.shortStack, c.stack) << c.name;
        }
        if (c.leastRuns == 0) continue;
        EXPECT_GE(after.runs - before.runs, c.leastRuns) << c.name;
        EXPECT_LE(after.workedOut - before.workedOut, c.mostWorkOuts) << c.name;
    }
}

}  // namespace
