// A counted loop of one operation inside a procedure (`p := { `do_loops
// defr { `x `:= `( `x `+ 1 `) } 3 }`, and the same with do_for over a
// range whose counter the body takes), compiled from MIV text and called
// by name several times, on the execution loop without a debugger and with
// a silent one (tests/engine/PathCompare.h): the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is told.
// The loop's passes run at once where they can; the cases meet every way
// out of that: counts of 0, below 0 and of other types, empty ranges and
// steps of every sign, operands of other types, bodies that are no
// operation, an operation that fails in its first pass or in a later one,
// names redefined between calls and inside the procedure, the procedure
// redefined inside itself, nesting bounds met at the loop, a recursion
// with the loop inside up to the nesting bound, and a debugger attached
// between calls or inside the procedure.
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

constexpr uint32_t kAttach = 9711;  // the midway debugger attached from here on

struct Case {
    std::string name;
    std::u16string setup;  // MIV text compiled first (defines p and its names)
    std::u16string change; // compiled before the third call ("" for none)
    int32_t bound = 0;     // nesting bound (0: the default)
    int calls = 4;
};

void RunCase(const Case& c) {
    CompareCompiledRuns(c.name, kAttach, u"defr := { `set_cur_act 4 }; " + c.setup, u"p", c.calls, 2, c.change,
                        c.bound);
}

// A procedure of one loop over `x := ( x op y )` with a count.
std::u16string Loop(const std::u16string& count, const std::u16string& body = u"`x `:= `( `x `+ 1 `)") {
    return u"p := { `do_loops defr { " + body + u" } " + count + u" };";
}

}  // namespace

// The loop's passes with counts and bodies of every kind, each on both
// paths: what the loop leaves and the codes it ends with.
TEST(ProcedureLoop, CountsAndBodies) {
    // (The loop's body has run, and so has its threaded form, before the
    // third call, whose count or names are changed first.)
    const std::u16string counted = u"x := 0; k := 3; " + Loop(u"`k");
    const std::vector<Case> cases = {
        {"three passes", u"x := 0; " + Loop(u"3"), u""},
        {"one pass", u"x := 0; " + Loop(u"1"), u""},
        {"no pass", counted, u"k := 0;"},
        {"a count below 0", counted, u"k := -1;"},
        {"a DEC count", counted, u"k := 2.0;"},
        // (Its value word's low half is 1.)
        {"a DEC count just above 2", counted, u"k := 2.0000000000000004;"},
        {"a text count", counted, u"k := \"2\";"},
        {"a count of 1", counted, u"k := 1;"},
        {"a DEC name", counted, u"x := 0.5;"},
        {"a text name", counted, u"x := \"a\";"},
        {"a name not bound", Loop(u"3"), u""},
        {"copies from the stack", u"7; " + Loop(u"3", u"`( `copy_any 3 `+ 1 `)"), u""},
        {"an empty body", u"x := 0; p := { `do_loops defr { } 3 };", u""},
        {"two operations", u"x := 0; " + Loop(u"3", u"`x `:= `( `x `+ 1 `) , `x `:= `( `x `+ 2 `)"), u""},
        {"data as the body", u"x := 0; p := { `do_loops 5 3 };", u""},
        {"the count missing", u"x := 0; p := { `do_loops defr { `x `:= `( `x `+ 1 `) } };", u""},
        // Division by zero in the first pass, and in the second (x is 0.0
        // after the first); p sets x first.
        {"failing in the first pass", u"p := { `x `:= 0 , `do_loops defr { `x `:= `( 1 `/ `x `) } 3 };", u""},
        {"failing in a later pass", u"p := { `x `:= 2 , `do_loops defr { `x `:= `( 0 `/ `x `) } 3 };", u""},
        // x's text shared with y: the first pass cannot append in place.
        {"a shared text", u"x := \"a\"; " + Loop(u"3"), u"x := \"b\"; y := x;"},
    };
    for (const Case& c : cases) RunCase(c);
    // The values themselves: four calls of three passes.
    const PathOutcome plain = RunOnPath(
        [](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            ASSERT_EQ(context.Compile((u"defr := { `set_cur_act 4 }; x := 0; " + Loop(u"3") + u" p; p; p; p; x;").c_str()),
                      0u);
            codes.push_back(mivRC::SUCCESS);
        },
        false);
    EXPECT_EQ(plain.shortStack, "12");
}

// do_for over ranges of every kind: the counter pushed at every pass and
// taken by the body, steps up and down and 0, empty ranges, operands of
// other types and missing ones, and the range's ends near the ends of the
// 32-bit numbers.
TEST(ProcedureLoop, ForRanges) {
    // p := { `do_for defr { x := ( x + counter ) } step start end }, its
    // operands from names s, a and e (changed before the third call); each
    // pass leaves its counter on the stack.
    const auto loop = [](const std::u16string& body) {
        return u"p := { `do_for defr { " + body + u" } `s `a `e };";
    };
    const std::u16string names = u"x := 0; a := 1; s := 1; e := 5; ";
    const std::u16string base = names + loop(u"`x `:= `( `x `+ `copy_any 2 `)");
    const std::vector<Case> cases = {
        {"a range up", base, u""},
        {"a range down", base, u"a := 5; s := -2; e := -3;"},
        {"one pass", base, u"a := 4; e := 4;"},
        {"an empty range", base, u"a := 6;"},
        {"an empty range down", base, u"s := -1;"},
        {"a step of 0 over an empty range", base, u"s := 0; a := 4; e := 3;"},
        {"a DEC start", base, u"a := 1.0;"},
        {"a text end", base, u"e := \"5\";"},
        {"a DEC step", base, u"s := 1.0;"},
        {"up to the largest number", base, u"a := 2147483645; e := 2147483647;"},
        {"down to the smallest number", base, u"a := -2147483646; s := -1; e := -2147483648;"},
        {"a body that is a list", names + u"p := { `do_for [ `x `:= `( `x `+ `copy_any 2 `) ] `s `a `e };", u""},
        {"a body that leaves the counter alone", names + loop(u"`x `:= `( `x `+ 1 `)"), u""},
        {"a body that pushes", names + loop(u"`( `copy_any 2 `* 2 `)"), u""},
        {"the end missing", names + u"p := { `do_for defr { `x `:= `( `x `+ 1 `) } `s `a };", u""},
        // Division by 0 at the second pass (counters 1, 0, -1).
        {"failing in a later pass",
         names + u"p := { `x `:= 1 , `do_for defr { `x `:= `( `x `/ `copy_any 2 `) } `s `a `e };", u"s := -1; e := -3;"},
    };
    for (const Case& c : cases) RunCase(c);
    // The values themselves: four calls of 1 .. 5 (the counters stay), x
    // the sum of them all.
    const PathOutcome plain = RunOnPath(
        [&base](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            ASSERT_EQ(context.Compile((u"defr := { `set_cur_act 4 }; " + base + u" p; p; p; p; x;").c_str()), 0u);
            codes.push_back(mivRC::SUCCESS);
        },
        false);
    EXPECT_EQ(plain.shortStack, "1 2 3 4 5 1 2 3 4 5 1 2 3 4 5 1 2 3 4 5 60");
}

// Names and the procedure redefined between calls and inside the
// procedure, the debugger attached between calls and inside it.
TEST(ProcedureLoop, RedefinedAndDebugger) {
    const std::u16string base = u"x := 0; " + Loop(u"3");
    const std::vector<Case> cases = {
        {"x redefined between calls", base, u"x := 100;"},
        {"x redefined as a text", base, u"x := \"t\";"},
        {"x in a dictionary pushed", base, u"new_dict \"more\" 4; x := 50;"},
        {"p redefined between calls", base, u"p := { `do_loops defr { `x `:= `( `x `- 1 `) } 2 };"},
        {"the body replaced by two operations", base,
         u"p := { `do_loops defr { `x `:= `( `x `+ 1 `) , `x `:= `( `x `+ 1 `) } 2 };"},
        // p redefines itself after its loop: the next call runs the new body.
        {"p redefined inside itself",
         u"x := 0; p := { `do_loops defr { `x `:= `( `x `+ 1 `) } 3 , "
         u"`p `:= defr { `do_loops defr { `x `:= `( `x `+ 10 `) } 2 } };",
         u""},
        // x redefined inside p, between two loops.
        {"x redefined inside",
         u"x := 0; p := { `do_loops defr { `x `:= `( `x `+ 1 `) } 3 , `x `:= 0.5 , "
         u"`do_loops defr { `x `:= `( `x `+ 1 `) } 2 };",
         u""},
        {"the debugger attached between calls", base, u"attach;"},
        {"the debugger attached inside",
         u"x := 0; p := { `do_loops defr { `x `:= `( `x `+ 1 `) } 3 , `attach , "
         u"`do_loops defr { `x `:= `( `x `+ 1 `) } 2 };",
         u""},
    };
    for (const Case& c : cases) RunCase(c);
}

// The nesting bound met at the loop, in its body, and by a recursion with
// the loop inside (each level runs the loop, then calls itself until its
// counter is 0, or until the bound ends it).
TEST(ProcedureLoop, NestingBounds) {
    const std::u16string base = u"x := 0; " + Loop(u"3");
    for (const int32_t bound : {2, 3, 4, 5, 6, 8}) RunCase({"one loop", base, u"", bound});
    const std::u16string recursion =
        u"x := 0; n := 0; p := { `do_loops defr { `x `:= `( `x `+ 1 `) } 3 , `n `:= `( `n `+ 1 `) , "
        u"`if_then [ { `( `n `< 40 `) } , { `p } ] };";
    for (const int32_t bound : {7, 12, 30, 200}) RunCase({"a recursion with the loop inside", recursion, u"", bound, 1});
    RunCase({"a recursion with the loop inside", recursion, u"", 0, 1});
}
