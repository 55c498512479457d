// A procedure whose body is one counted loop of one operation (`p := {
// `do_loops defr { `x `:= `( `x `+ 1 `) } 3 }`), called by name from a
// running body, which runs its passes at once without the procedure's
// frame, against the general paths (a silent debugger attached;
// tests/engine/PathCompare.h): the same codes, stacks, dictionaries,
// failed objects and what a debugger attached midway is told. The cases
// meet every way out of the passes at once: counts of 0, below 0 and of
// other types, a loop's body that is no operation, a first pass that
// cannot run at once, a later pass that cannot (a division by 0, the
// stack's storage block filled by the passes), names and the procedure
// redefined between calls and by the loop itself, nesting bounds met at
// the loop and a debugger attached between calls.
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

struct Case {
    std::string name;
    std::u16string setup;   // MIV text compiled first (defines p and its names)
    std::u16string change;  // compiled before the fourth call ("" for none)
    int32_t bound = 0;      // nesting bound (0: the default)
};

// p called by `call`'s body six times (its threaded form is made at the
// second call: the third and the sixth take the fast path).
PathOutcome RunCase(const Case& c) {
    return CompareCompiledRuns(c.name, kAttach, u"defr := { `set_cur_act 4 }; call := { `p }; " + c.setup, u"call", 6,
                               3, c.change, c.bound);
}

// A procedure of one loop over `body` with a count.
std::u16string Loop(const std::u16string& count, const std::u16string& body = u"`x `:= `( `x `+ 1 `)") {
    return u"p := { `do_loops defr { " + body + u" } " + count + u" };";
}

}  // namespace

// Counts and loop bodies of every kind, and passes that cannot run at once
// first or later.
TEST(MivCalledLoop, CountsBodiesAndPasses) {
    const std::vector<Case> cases = {
        {"three passes", u"x := 0; " + Loop(u"3"), u""},
        {"one pass", u"x := 0; " + Loop(u"1"), u""},
        {"no pass", u"x := 0; " + Loop(u"0"), u""},
        {"a count below 0", u"x := 0; " + Loop(u"-2"), u""},
        {"a DEC count", u"x := 0; " + Loop(u"2.0"), u""},
        {"a text count", u"x := 0; " + Loop(u"\"2\""), u""},
        {"a DEC name", u"x := 0.5; " + Loop(u"3"), u""},
        {"a text name", u"x := \"a\"; " + Loop(u"3"), u""},
        {"a name not bound", Loop(u"3"), u""},
        {"x bound between calls", Loop(u"3"), u"x := 4;"},
        {"a shared text", u"x := \"a\"; " + Loop(u"3"), u"x := \"b\"; y := x;"},
        {"copies from the stack", u"7; " + Loop(u"3", u"`( `copy_any 3 `+ 1 `)"), u""},
        // The passes fill the stack's storage block: a later pass cannot
        // push at once, and the rest runs as the frames run it.
        {"the stack's block filled", u"7; " + Loop(u"150", u"`( `copy_any 3 `+ 1 `)"), u""},
        {"an empty loop body", u"x := 0; p := { `do_loops defr { } 3 };", u""},
        {"two operations", u"x := 0; " + Loop(u"3", u"`x `:= `( `x `+ 1 `) , `x `:= `( `x `+ 2 `)"), u""},
        {"a list as the loop body", u"x := 0; p := { `do_loops [ `x `:= `( `x `+ 1 `) ] 3 };", u""},
        // Division by 0 in the second pass (x is 0 after the first), and
        // then in the first.
        {"failing in a later pass", u"x := 2; " + Loop(u"3", u"`x `:= `( 0 `/ `x `)"), u"x := 2;"},
        {"failing in the first pass", u"x := 0; " + Loop(u"3", u"`x `:= `( 1 `/ `x `)"), u""},
    };
    for (const Case& c : cases) RunCase(c);
    // The values themselves: six calls of three passes; the stack's block
    // filled: 7 and 6 * 150 numbers counted on from it.
    const PathOutcome three = RunCase({"values", u"x := 0; " + Loop(u"3") + u" call := { `p , `x };", u""});
    EXPECT_EQ(three.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(three.shortStack, "3 6 9 12 15 18");
    const PathOutcome filled = RunCase({"filled", u"7; " + Loop(u"150", u"`( `copy_any 3 `+ 1 `)"), u""});
    EXPECT_EQ(filled.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(filled.shortStack.substr(filled.shortStack.rfind(' ') + 1), "907");
}

// The procedure and its names redefined between calls and by the loop
// itself, nesting bounds met at the loop, a debugger attached between
// calls, and the procedure called at every level of a recursion.
TEST(MivCalledLoop, RedefinedBoundsAndDebugger) {
    const std::u16string base = u"x := 0; " + Loop(u"3");
    const std::vector<Case> cases = {
        {"p redefined between calls", base, u"p := { `do_loops defr { `x `:= `( `x `- 1 `) } 2 };"},
        {"p redefined as another body", base, u"p := { `x `:= `( `x `+ 5 `) };"},
        {"x in a dictionary pushed", base, u"new_dict \"more\" 4; x := 50;"},
        // The loop's body lets go of the procedure (and so of itself) at its
        // first pass: the loop's hold keeps it.
        {"p let go by its loop", u"x := 0; " + Loop(u"3", u"`p `:= `( `x `+ 1 `)"), u""},
        {"the debugger attached between calls", base, u"attach;"},
        // p called at every level of a recursion: the frame stack grows
        // (and moves) at some of its calls.
        {"p called at every level of a recursion",
         base + u" r := { `p , `n `:= `( `n `+ 1 `) , `if_then [ { `( `n `< 60 `) } , { `r } ] }; "
                u"call := { `n `:= 0 , `r };",
         u""},
    };
    for (const Case& c : cases) RunCase(c);
    for (const int32_t bound : {2, 3, 4, 5, 6, 7, 8}) RunCase({"one loop", base, u"", bound});
}
