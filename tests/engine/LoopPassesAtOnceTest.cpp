// Loop bodies made only of operations, IF_THEN over a list of one pair (or
// a pair and the other branch) and POP, whose passes run one after the
// other without the execution loop's dispatch (RunPassesAtOnce), against
// the general paths (a silent debugger attached; tests/engine/PathCompare.h):
// the same codes, stacks, dictionaries, failed objects and what a debugger
// attached midway is told. A procedure p holding the loop is called six
// times through a body (its forms are made at the second call), at several
// nesting bounds. The cases meet every way out of those passes: the loop's
// end (counts, ranges, the 32-bit edge, a BREAK), branches that run as
// frames, fail, push a dictionary with a new entry of a name the loop uses,
// make a name a decimal or a text, switch the current stack or attach a
// debugger, operations that cannot run at once (a division by 0, the
// stack's storage block filled), the counter's POP over a text, and
// changes made between calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9741;  // the midway debugger attached from here on

struct Case {
    std::u16string name;    // (as the name of the case)
    std::u16string setup;   // MIV text compiled first (defines p and its names)
    std::u16string change;  // compiled before the fourth call ("" for none)
};

std::string Narrowed(const std::u16string& text) { return Narrow(text); }

PathOutcome RunCase(const Case& c, int32_t bound = 0) {
    return CompareCompiledRuns(Narrowed(c.name), kAttach,
                               u"defr := { `set_cur_act 4 }; call := { `p }; zero := 0; " + c.setup, u"call", 6, 3,
                               c.change, bound);
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        for (const int32_t bound : {0, 3, 4, 5, 6, 7, 8, 9}) RunCase(c, bound);
}

// `p := { names := 0 ... , loop }`: the names set at each call.
std::u16string P(const std::u16string& names, const std::u16string& loop) {
    return u"p := { " + names + u" " + loop + u" };";
}
const std::u16string kXY = u"`x `:= 0 , `y `:= 0 ,";

}  // namespace

// The shapes of the counted-loop benchmarks and their kin, each loop
// command with such a body.
TEST(MivLoopPassesAtOnce, LoopsOfEveryCommand) {
    RunCases({
        {u"the counter added, then popped",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 1 1 10"), u""},
        {u"two assignments and the counter popped",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `y `:= `( `y `+ 1 `) , `pop } 1 1 10"), u""},
        {u"a step down", P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `- `x `) , `pop } 10 -3 -5"), u""},
        {u"the 32-bit edge",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 2147483640 2 2147483647"), u""},
        {u"one pass", P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 4 1 4"), u""},
        {u"the counter popped first",
         P(kXY, u"`do_for defr { `pop , `x `:= `( `x `+ 1 `) } 1 1 10"), u""},
        {u"a result left on the stack",
         P(kXY, u"`do_for defr { `( `copy_any 3 `* 2 `) , `x `:= `( `x `+ 1 `) , `pop } 1 1 6"), u""},
        {u"a repeat ended by a break",
         P(kXY, u"`do_repeat defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `>= 10 `) } , { `break } ] }"), u""},
        {u"a repeat with the break in the middle",
         P(kXY, u"`do_repeat defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `>= 10 `) } , { `break } ] , "
                u"`y `:= `( `y `+ 2 `) }"),
         u""},
        {u"a branch taken in every pass",
         P(kXY, u"`do_for defr { `if_then [ { `( `copy_any 3 `> 0 `) } , { `y `:= `( `y `+ 1 `) } ] , `pop } 1 1 10"),
         u""},
        {u"a branch taken in some passes",
         P(kXY, u"`do_for defr { `if_then [ { `( `copy_any 3 `> 4 `) } , { `y `:= `( `y `+ `x `) } ] , "
                u"`x `:= `( `x `+ 1 `) , `pop } 1 1 10"),
         u""},
        {u"the other branch",
         P(kXY, u"`do_loops defr { `if_then [ { `( `x `< 5 `) } , { `y `:= `( `y `+ 1 `) } , "
                u"{ `y `:= `( `y `+ 100 `) } ] , `x `:= `( `x `+ 1 `) } 10"),
         u""},
        {u"the running value on the stack",
         u"p := { 0 , `do_repeat defr { `start_op , `swap , 1 , `end_op `&add , "
         u"`if_then [ { `copy_top , `start_op , `swap , 10 , `end_op `&less_eq } , { `break } ] } };",
         u""},
        {u"a while", P(kXY, u"`do_while defr { `x `:= `( `x `+ 1 `) , `y `:= `( `y `+ 2 `) } defr { `( `x `< 10 `) }"), u""},
        {u"an until", P(kXY, u"`do_until defr { `x `:= `( `x `+ 1 `) , `y `:= `( `y `+ 2 `) } defr { `( `x `> 10 `) }"), u""},
        {u"over numbers", P(kXY, u"`do_with defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } [ 1 2 3 4 ]"), u""},
        {u"over texts", P(kXY, u"`do_with defr { `x `:= `( `x `+ 1 `) , `pop } [ \"a\" \"b\" \"c\" ]"), u""},
        {u"over numbers and texts", P(kXY, u"`do_with defr { `x `:= `( `x `+ 1 `) , `pop } [ 1 \"b\" 3 \"d\" 5 ]"), u""},
    });
    // The values themselves (the last call's).
    const PathOutcome sum = RunCase({u"values", P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , "
                                                       u"`y `:= `( `y `+ 1 `) , `pop } 1 1 10 , `x , `y"),
                                     u""});
    EXPECT_EQ(sum.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(sum.shortStack.substr(sum.shortStack.size() - 5), "55 10");
    const PathOutcome mid = RunCase({u"values", P(kXY, u"`do_repeat defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `>= 10 `) } , "
                                                       u"{ `break } ] , `y `:= `( `y `+ 2 `) } , `( `x `+ `y `)"),
                                     u""});
    EXPECT_EQ(mid.shortStack.substr(mid.shortStack.size() - 2), "28");
}

// Passes left for the frame's steps and taken up again: branches that run
// as frames or fail, names redefined inside the loop, the current stack
// switched, a debugger attached, operations that cannot run at once, and
// changes between calls.
TEST(MivLoopPassesAtOnce, WaysOutAndBack) {
    const std::u16string redefine = u"`new_dict \"more\" 4 , `new_dict_item \"x\" 100";
    RunCases({
        {u"a branch of two statements",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 3 `) } , "
                u"{ `y `:= `( `y `+ 1 `) , `y `:= `( `y `+ 10 `) } ] } 8"),
         u""},
        {u"a branch that fails",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 3 `) } , "
                u"{ `y `:= `( 1 `/ `zero `) } ] } 8"),
         u""},
        {u"a division by 0 in a later pass",
         P(u"`x `:= 3 , `y `:= 0 ,", u"`do_loops defr { `x `:= `( `x `- 1 `) , `y `:= `( 6 `/ `x `) } 5"), u""},
        {u"x in a new dictionary from a branch",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 3 `) } , { " + redefine +
                    u" } ] , `y `:= `( `y `+ `x `) } 8"),
         u""},
        {u"the condition's name in a new dictionary",
         P(kXY, u"`do_repeat defr { `y `:= `( `y `+ 1 `) , `if_then [ { `( `x `> 50 `) } , { `break } ] , "
                u"`x `:= `( `x `+ 1 `) , `if_then [ { `( `y `> 4 `) } , { " + redefine + u" } ] }"),
         u""},
        // The first condition's x found before the second branch gives x
        // a newer entry: the pass after it must not read the older one.
        {u"a condition's name given a newer entry after it ran",
         P(u"`x `:= 0 , `y `:= 0 , `w `:= 0 ,",
           u"`do_loops defr { `if_then [ { `( `x `< 3 `) } , { `y `:= `( `y `+ 1000 `) } ] , "
           u"`if_then [ { `( `w `< 1 `) } , { `w `:= 5 , " + redefine + u" } ] , `y `:= `( `y `+ 1 `) } 4 , `y"),
         u""},
        {u"x made a decimal in a branch",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `y `> 2 `) } , { `x `:= 0.5 } ] , "
                u"`y `:= `( `y `+ 1 `) } 6"),
         u""},
        {u"x made a text in a branch",
         P(kXY, u"`do_loops defr { `y `:= `( `y `+ 1 `) , `if_then [ { `( `y `> 2 `) } , { `x `:= \"t\" } ] , "
                u"`x `:= `( `x `+ 1 `) } 6"),
         u""},
        {u"the dictionary stack made current in a branch",
         P(kXY, u"`do_for defr { `if_then [ { `( `copy_any 3 `> 3 `) } , { `set_stack 3 } ] , "
                u"`x `:= `( `x `+ 1 `) , `pop } 1 1 6 , `set_stack 1"),
         u""},
        {u"the dictionary stack current for a while in a branch",
         P(kXY, u"`do_for defr { `if_then [ { `( `copy_any 3 `> 3 `) } , { `new_dict \"t\" 2 , `set_stack 3 , `pop , "
                u"`set_stack 1 } ] , `x `:= `( `x `+ 1 `) , `pop } 1 1 6"),
         u""},
        // From the second pass on the POP works on the dictionary stack.
        {u"a pass begun with the dictionary stack current",
         P(u"`x `:= 5 , 0 , 0 , 0 , `new_dict \"a\" 2 , `new_dict \"b\" 2 , `new_dict \"c\" 2 ,",
           u"`do_loops defr { `pop , `if_then [ { `( `x `> 2 `) } , { `set_stack 3 } ] } 3 , `set_stack 1"),
         u""},
        {u"a pass begun with the dictionary stack current, numbers compared",
         P(u"0 , 0 , 0 , `new_dict \"a\" 2 , `new_dict \"b\" 2 , `new_dict \"c\" 2 ,",
           u"`do_loops defr { `pop , `if_then [ { `( 3 `> 2 `) } , { `set_stack 3 } ] } 3 , `set_stack 1"),
         u""},
        {u"the debugger attached in a branch",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `if_then [ { `( `x `> 10 `) } , { `attach } ] , "
                u"`pop } 1 1 10"),
         u""},
        {u"the stack's block filled",
         P(kXY, u"`do_loops defr { `( `x `+ 1 `) , `x `:= `( `x `+ 1 `) } 150"), u""},
        {u"the counter under a text",
         P(kXY, u"`do_for defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 3 `) } , { `pop , \"t\" } ] , "
                u"`pop } 1 1 6"),
         u""},
        // A body of steps a pass runs at once, run by name and as a branch
        // as well as a loop's body (its first step then stands for the
        // passes).
        {u"the body also run by name and as a branch",
         u"q := { `x `:= `( `x `+ 1 `) , `y `:= `( `y `+ 2 `) }; " +
             P(kXY, u"`q , `do_loops `q 4 , `q , `if_then [ { `( `x `> 2 `) } , `q ] , `q"),
         u""},
        {u"x redefined between calls",
         u"x := 0; " + P(u"`y `:= 0 ,", u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 3 `) } , "
                          u"{ `y `:= `( `y `+ 1 `) } ] } 5"),
         u"x := 0.5;"},
        {u"p redefined between calls",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `y `:= `( `y `+ 2 `) } 5"),
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 2 `) } , { `y `:= `( `y `+ 5 `) } ] } 5")},
        {u"the debugger attached between calls",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 1 1 10"), u"attach;"},
    });
}

// The operations of a pass with their names' entries found once for the
// run of passes: every kind of operand (numbers, names, copies of stack
// objects, the first operand copied again), results pushed and assigned to
// a name other than an operand's, the 32-bit wrap, operators folded so and
// not, and what makes the entries found no longer hold (a name redefined,
// made a decimal or a text, a dictionary pushed, a debugger attached).
TEST(MivLoopPassesAtOnce, OperationsOfAPass) {
    const std::u16string redefineY = u"`new_dict \"more\" 4 , `new_dict_item \"y\" 100";
    RunCases({
        {u"kinds of operands",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 3 `- 7 `) , `y `:= `( `x `* `copy_any 4 `) , "
                u"`( `copy_any 1 `+ 5 `) , `x `:= `( `copy_any 1 `+ `x `) , `y `:= `( `copy_any 2 `- `y `) , `pop , "
                u"`y `:= `( `y `- `x `) , `pop } 1 1 8 , `x , `y"),
         u""},
        {u"copies of the count",
         P(kXY, u"`do_for defr { `x `:= `( `copy_any 1 `+ `copy_any 1 `) , `y `:= `( `y `+ `x `) , `pop } 1 1 5 , `y"),
         u""},
        {u"the result assigned to another name",
         P(u"`x `:= 1 , `y `:= 0 , `w `:= 0 ,",
           u"`do_loops defr { `w `:= `( `x `+ `y `) , `y `:= `( `x `* 3 `) , `x `:= `( `w `+ 1 `) } 6 , `w"),
         u""},
        {u"the 32-bit wrap and a comparison",
         P(u"`x `:= 2147483000 , `y `:= 0 ,",
           u"`do_loops defr { `x `:= `( `x `+ 300 `) , `y `:= `( `x `< 0 `) , `( `y `- `x `) , `pop } 5 , `x , `y"),
         u""},
        {u"operators that are not folded so",
         P(u"`x `:= 100 , `y `:= 0 ,",
           u"`do_loops defr { `x `:= `( `x `/ 2 `) , `y `:= `( `y `+ `x `) , `y `:= `( `y `^ 1 `) } 6 , `y"),
         u""},
        {u"the assigned name a text then a number again",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `= 3 `) } , { `y `:= \"t\" } ] , "
                u"`if_then [ { `( `x `= 5 `) } , { `y `:= 1 } ] , `w `:= `( `x `+ 1 `) , "
                u"`y `:= `( `x `+ 2 `) } 7 , `y"),
         u""},
        {u"an operand a decimal as the loop starts",
         P(u"`x `:= 0.5 , `y `:= 0 ,", u"`do_loops defr { `y `:= `( `x `+ 1 `) , `x `:= `( `x `* 2 `) } 4 , `x , `y"),
         u""},
        {u"an operand made a decimal by an operation run at once",
         P(u"`x `:= 0 , `y `:= 0 , `w `:= 0 ,",
           u"`do_loops defr { `if_then [ { `( `y `= 3 `) } , { `x `:= `( `x `+ 0.5 `) } ] , `y `:= `( `y `+ 1 `) , "
           u"`w `:= `( `x `+ 1 `) } 6 , `w"),
         u""},
        {u"the assigned name a text as the loop starts",
         P(u"`x `:= 0 , `y `:= \"t\" ,", u"`do_loops defr { `x `:= `( `x `+ 1 `) , `y `:= `( `x `+ 2 `) } 4 , `y"),
         u""},
        {u"an assigned name bound only by the first pass",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `z `:= `( `x `+ 2 `) } 4 , `z"), u""},
        {u"an operand made a decimal, then an INT again",
         P(kXY, u"`do_loops defr { `y `:= `( `x `+ 1 `) , `if_then [ { `( `y `= 3 `) } , { `x `:= 0.5 } ] , "
                u"`if_then [ { `( `y `= 4 `) } , { `x `:= 10 } ] , `x `:= `( `x `+ 1 `) } 7 , `x , `y"),
         u""},
        {u"the assigned name given a new entry in a branch",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `y `:= `( `x `* 2 `) , `if_then [ { `( `x `= 3 `) } , { " +
                    redefineY + u" } ] , `y `:= `( `x `+ 5 `) } 6 , `y , `end_dict , `y"),
         u""},
        {u"a dictionary pushed in the body",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `new_dict \"d\" 2 , `y `:= `( `y `+ `x `) , "
                u"`new_dict_item \"x\" 7 , `y `:= `( `x `+ `y `) , `end_dict , `end_dict } 4 , `x , `y"),
         u""},
        {u"operations in branches, the debugger attached midway",
         P(kXY, u"`do_for defr { `if_then [ { `( `copy_any 3 `> 2 `) } , { `y `:= `( `y `+ `x `) } , "
                u"{ `x `:= `( `x `+ 2 `) } ] , `if_then [ { `( `copy_any 3 `= 5 `) } , { `attach } ] , "
                u"`x `:= `( `x `- `copy_any 3 `) , `pop } 1 1 8 , `x , `y"),
         u""},
    });
}

// The same body as a loop's body (its first step then stands for the
// passes) and run by name, as a branch and as the body of an element, in
// turn, with the names probed after each run.
TEST(MivLoopPassesAtOnce, ALoopsBodyRunOtherwiseToo) {
    using namespace mivIntrinsic;
    for (const bool withIf : {false, true}) {
        const std::string name = withIf ? "a body with IF_THEN" : "a body of two operations";
        const PathOutcome out = CompareOnBothPaths(name, [withIf](HookedInterpreter& in, Codes& codes) {
            Define(in, u"x", Int(0));
            Define(in, u"y", Int(0));
            const mivObject body =
                withIf ? Join({Step(u"x", 1),
                               Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(3)), Step(u"y", 5)), Cmdi(IF_THEN))})
                       : Join({Step(u"x", 1), Step(u"y", 2)});
            Define(in, u"q", Shared(body));
            mivObject program =
                Join({Loops(4, Shared(body)), Proc(Cmd(u"q")),
                      Proc(Seq(Compared(Cmd(u"x"), mivOp::GREAT, Int(0)), Shared(body)), Cmdi(IF_THEN)),
                      Proc(Shared(body)), For(1, 1, 3, Join({Proc(Cmdi(POP)), Shared(body)}))});
            for (int run = 0; run < 3; ++run) {
                codes.push_back(program.Execute(in));
                in.probe += Short(in.FindNameEntry(plat::String(u"x"))->object) + "," +
                            Short(in.FindNameEntry(plat::String(u"y"))->object) + " ";
            }
        });
        EXPECT_EQ(out.codes, Codes(3, mivRC::SUCCESS)) << name;
        EXPECT_EQ(out.probe, withIf ? "10,35 20,85 30,135 " : "10,20 20,40 30,60 ") << name;
    }
}

// Each step of a pass runs through the function chosen for it when the
// pass is worked out: an operation's by the kinds of its operands (a
// number, a name, a copy of a stack object, the first operand copied
// again), where its result goes (pushed, to an operand's name, to another
// name) and its operator; IF_THEN's by the kinds of its operands; the pass's
// end by the loop command (DO_FOR's last POP by the step's sign, DO_LOOPS's
// count). Every such choice against the general path.
TEST(MivLoopPassesAtOnce, StepsChosenForWhatTheyRead) {
    const std::vector<std::u16string> firsts = {u"7", u"`x", u"`copy_any 3", u"`copy_any 1"};
    const std::vector<std::u16string> seconds = {u"5", u"`y", u"`copy_any 4", u"`copy_any 2", u"`copy_any 1"};
    const std::vector<std::u16string> operators = {u"`+", u"`-", u"`*", u"`<", u"`/"};
    const std::vector<std::u16string> targets = {u"", u"`x `:= ", u"`w `:= "};
    const std::u16string names = u"`x `:= 3 , `y `:= -2 , `w `:= 0 ,";
    for (const auto& first : firsts)
        for (const auto& second : seconds)
            for (const auto& op : operators)
                for (const auto& target : targets) {
                    const std::u16string operation = target + u"`( " + first + u" " + op + u" " + second + u" `)";
                    // (A pushed result stays on the stack: the counter is
                    // popped first.)
                    const std::u16string loop =
                        target.empty() ? u"`do_for defr { `y `:= `( `y `+ 3 `) , `pop , " + operation + u" } 1 1 6"
                                       : u"`do_for defr { " + operation + u" , `y `:= `( `y `+ 3 `) , `pop } 1 1 6";
                    RunCase({u"the operation " + operation, P(names, loop + u" , `x , `y , `w"), u""});
                }
    // Operands and targets that send an operation to its runner in some
    // passes, each kind of operand and target.
    RunCases({
        {u"a name made a decimal midway",
         P(names, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `= 5 `) } , { `y `:= 0.5 } ] , "
                  u"`w `:= `( 1 `- `y `) , `x `:= `( `y `* `x `) , `x `:= `( `x `+ 1 `) } 6 , `x , `y , `w"),
         u""},
        {u"another name's target a text midway",
         P(names, u"`do_loops defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `= 5 `) } , { `w `:= \"t\" } ] , "
                  u"`w `:= `( `x `+ `y `) , `w `:= `( `x `- 1 `) } 6 , `x , `w"),
         u""},
        {u"a copied operand made a decimal midway",
         P(names, u"`do_loops defr { 1 , `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `= 5 `) } , { `pop , 0.5 } ] , "
                  u"`w `:= `( `copy_any 3 `+ `w `) , `w `:= `( `copy_any 3 `+ `copy_any 1 `) , `pop } 6 , `w"),
         u""},
        {u"a result pushed over the stack's block",
         P(names, u"`do_loops defr { `( `x `+ `y `) , `( `copy_any 3 `+ 1 `) , `( 2 `- `copy_any 1 `) } 60"), u""},
    });
    // IF_THEN's operands of each kind, both ways round, with branches of
    // one operation, of stack work, and the other branch.
    const std::vector<std::u16string> operands = {u"4", u"`x", u"`copy_any 3"};
    for (const auto& left : operands)
        for (const auto& right : operands)
            for (const std::u16string compare : {u"`<", u"`>=", u"`="}) {
                const std::u16string condition = u"`( " + left + u" " + compare + u" " + right + u" `)";
                RunCase({u"the condition " + condition,
                         P(names, u"`do_for defr { `if_then [ { " + condition + u" } , { `y `:= `( `y `+ `x `) } , "
                                  u"{ `w `:= `( `w `- 1 `) } ] , `x `:= `( `x `+ 1 `) , `if_then [ { " + condition +
                                  u" } , { 9 , `pop } ] , `pop } 1 1 8 , `x , `y , `w"),
                         u""});
            }
    // The passes' ends: DO_FOR's last POP up and down (to the 32-bit
    // edges, past the end, one pass, none), DO_LOOPS's count, DO_REPEAT,
    // DO_WITH's last POP, a last POP of DO_LOOPS, and each of them with a
    // name redefined in a pass, an error in a pass and a debugger attached
    // in a pass.
    const std::u16string body = u"`x `:= `( `copy_any 3 `+ `x `) , `y `:= `( `y `+ 1 `) , ";
    const std::u16string redefine = u"`if_then [ { `( `y `= 3 `) } , { `new_dict \"more\" 4 , `new_dict_item \"x\" 100 } ] , ";
    const std::u16string fail = u"`if_then [ { `( `y `= 3 `) } , { `w `:= `( 1 `/ `zero `) } ] , ";
    const std::u16string attach = u"`if_then [ { `( `y `= 3 `) } , { `attach } ] , ";
    for (const std::u16string& extra : {std::u16string(), redefine, fail, attach}) {
        RunCases({
            {u"down", P(kXY, u"`do_for defr { " + body + extra + u"`pop } -1 6 1 , `x , `y"), u""},
            {u"down by 3 past the end", P(kXY, u"`do_for defr { " + body + extra + u"`pop } -3 7 -4 , `x , `y"), u""},
            {u"down to the 32-bit edge",
             P(kXY, u"`do_for defr { " + body + extra + u"`pop } -2 -2147483641 -2147483648 , `x , `y"), u""},
            {u"up to the 32-bit edge",
             P(kXY, u"`do_for defr { " + body + extra + u"`pop } 3 2147483637 2147483647 , `x , `y"), u""},
            {u"down, one pass", P(kXY, u"`do_for defr { " + body + extra + u"`pop } -1 4 4 , `x , `y"), u""},
            {u"down, no pass", P(kXY, u"`do_for defr { " + body + extra + u"`pop } -1 4 5 , `x , `y"), u""},
            {u"loops", P(names, u"`do_loops defr { 2 , " + body + extra + u"`pop , `w `:= `( `w `+ 1 `) } 6 , `x , `y , `w"),
             u""},
            {u"loops ended by a POP", P(kXY, u"`do_loops defr { 2 , " + body + extra + u"`pop } 6 , `x , `y"), u""},
            {u"loops of no pass", P(kXY, u"`do_loops defr { 2 , " + body + extra + u"`pop } 0 , `x , `y"), u""},
            {u"repeat",
             P(kXY, u"`do_repeat defr { 2 , " + body + extra + u"`pop , `if_then [ { `( `y `> 5 `) } , { `break } ] } , "
                    u"`x , `y"),
             u""},
            {u"with", P(kXY, u"`do_with defr { " + body + extra + u"`pop } [ 1 2 3 4 5 6 ] , `x , `y"), u""},
            {u"with texts", P(kXY, u"`do_with defr { `y `:= `( `y `+ 1 `) , " + extra + u"`pop } [ \"a\" 2 \"c\" 4 \"e\" ] , `y"),
             u""},
        });
    }
    // A last POP of a list a name keeps (the pass's end after it), of a
    // list nothing else keeps, and of a text.
    RunCases({
        {u"a kept list popped last, counting up",
         P(u"`s `:= [ 1 2 ] , `x `:= 0 ,", u"`do_for defr { `x `:= `( `x `+ 1 `) , `s , `pop } 1 1 6 , `x"), u""},
        {u"a kept list popped last, counting down",
         P(u"`s `:= [ 1 2 ] , `x `:= 0 ,", u"`do_for defr { `x `:= `( `copy_any 3 `- `x `) , `pop , `s } -2 9 1 , `x"),
         u""},
        {u"appends popped last",
         P(u"`s `:= [ ] ,", u"`do_for defr { `start_op , `swap , `s , `end_op `&add , `pop } 1 1 6 , `s"), u""},
        {u"appends popped last, over a list",
         P(u"`s `:= [ ] ,", u"`do_with defr { `start_op , `swap , `s , `end_op `&add , `pop } [ 1 2 3 4 ] , `s"), u""},
        {u"a list of its own popped last",
         P(kXY, u"`do_for defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 2 `) } , { `pop , [ 1 2 ] } ] , `pop } 1 1 6"),
         u""},
    });
    // The changes between calls with the steps chosen anew.
    RunCases({
        {u"x redefined between calls, counting down",
         u"x := 0; " + P(u"`y `:= 0 ,", u"`do_for defr { " + body + u"`pop } -1 6 1 , `x , `y"), u"x := 0.5;"},
        {u"p redefined between calls, counting down",
         P(kXY, u"`do_for defr { " + body + u"`pop } -1 6 1"), P(kXY, u"`do_for defr { " + body + u"`pop } 1 1 6")},
        {u"the debugger attached between calls, loops",
         P(kXY, u"`do_loops defr { `x `:= `( `x `+ 2 `) , `y `:= `( `y `- `x `) } 6 , `x , `y"), u"attach;"},
    });
}

// A loop entered in every pass of another (its pass worked out once and
// used again at its next entry while nothing it read has changed), with
// the outer body marking the inner body to be pushed (set_cur_act, which
// leaves the names as they are): names redefined, a name made a decimal
// and a failure between entries, a debugger attached in the outer pass.
TEST(MivLoopPassesAtOnce, LoopsEnteredAgain) {
    const std::u16string inner = u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `y `:= `( `y `+ `z `) , `pop } 1 1 4";
    const std::u16string xyz = u"`x `:= 0 , `y `:= 0 , `z `:= 3 , `w `:= 0 ,";
    RunCases({
        {u"a counted loop in a counted loop", P(xyz, u"`do_loops defr { " + inner + u" } 5 , `x , `y"), u""},
        {u"in a do_for", P(xyz, u"`do_for defr { " + inner + u" , `pop } 1 1 5 , `x , `y"), u""},
        {u"a repeat in a while",
         P(xyz, u"`do_while defr { `w `:= `( `w `+ 1 `) , `do_repeat defr { `x `:= `( `x `+ 1 `) , "
                u"`if_then [ { `( `x `>= `( `w `* 3 `) `) } , { `break } ] } } defr { `( `w `< 4 `) } , `x"),
         u""},
        {u"a name in a new dictionary between entries",
         P(xyz, u"`do_loops defr { " + inner + u" , `w `:= `( `w `+ 1 `) , `if_then [ { `( `w `> 2 `) } , "
                u"{ `new_dict \"more\" 4 , `new_dict_item \"z\" 100 } ] } 5 , `x , `y"),
         u""},
        {u"a name made a decimal between entries",
         P(xyz, u"`do_loops defr { " + inner + u" , `w `:= `( `w `+ 1 `) , `if_then [ { `( `w `> 2 `) } , "
                u"{ `z `:= 0.5 } ] } 5 , `x , `y"),
         u""},
        {u"a division by 0 after an entry",
         P(xyz, u"`do_loops defr { `do_for defr { `x `:= `( 12 `/ `z `) , `pop } 1 1 3 , `z `:= `( `z `- 1 `) } 5"),
         u""},
        {u"the debugger attached between entries",
         P(xyz, u"`do_loops defr { " + inner + u" , `w `:= `( `w `+ 1 `) , `if_then [ { `( `w `> 2 `) } , "
                u"{ `attach } ] } 5 , `x , `y"),
         u""},
        {u"z redefined between calls", P(xyz, u"`do_loops defr { " + inner + u" } 3"), u"z := 0.25;"},
        // The walk's sequence found again at each entry: another list of
        // the same length, then the same list grown.
        {u"a walk over another list at each entry",
         P(xyz, u"`s `:= [ 1 2 3 ] , `t `:= [ 10 20 30 ] , `do_loops defr { `do_with defr { `x `:= `( `copy_any 3 "
                u"`+ `x `) , `pop } `s , `s `:= `t , `t `:= [ 100 200 300 ] } 4 , `x"),
         u""},
    });
    const PathOutcome sum = RunCase({u"values", P(xyz, u"`do_loops defr { " + inner + u" } 5 , `x , `y"), u""});
    EXPECT_EQ(sum.shortStack.substr(sum.shortStack.size() - 5), "50 60");
}

namespace {

// `outer` with `inner` written where its '@' stands.
std::u16string placed(const std::u16string& outer, const std::u16string& inner) {
    std::u16string text = outer;
    text.replace(text.find(u'@'), 1, inner);
    return text;
}

constexpr uint32_t kEditMarked = 9742;  // the number marked 77 under p's body moved up by 100
constexpr uint32_t kEditAndRun = 9743;  // the same, then the edited body run twice (its form made again)

// The first INT element ending in 77 (77, 177, ...) under `body`, depth
// first through its bodies and lists (null: none).
mivSequence* MarkedHome(mivSequence& body, int32_t& at) {
    for (int32_t i = 0; i < body.GetCount(); ++i) {
        const mivObject& element = *body.At(i);
        if (element.GetType() == mivType::INT && element.GetInt() % 100 == 77) {
            at = i;
            return &body;
        }
        if (element.GetType() == mivType::SEQ || element.GetType() == mivType::PROC)
            if (mivSequence* found = MarkedHome(*element.GetSequence(), at)) return found;
    }
    return nullptr;
}

// A case run by `custom 9742` in the outer body: its hook edits the marked
// number where it lies (its sequence's change count moves on) and notes
// that it left the names alone, so the name stamp stays as it was and the
// kept pass of the inner loop is looked at only through its change counts
// (`custom 9743`: the edited body is run twice too, which makes its form
// again and moves the stamp).
PathOutcome RunEditCase(const std::u16string& name, const std::u16string& setup, int32_t bound) {
    return CompareOnBothPaths(Narrowed(name) + " (bound " + std::to_string(bound) + ")",
                              [&](HookedInterpreter& in, std::vector<mivResult>& codes) {
                                  DefineMidwayAttach(in, kAttach);
                                  const auto edit = [](HookedInterpreter& h, bool run) {
                                      int32_t at = 0;
                                      mivSequence* home = MarkedHome(*TopBody(h, u"p"), at);
                                      if (home == nullptr) return mivResult{mivRC::SUCCESS};
                                      *home->EditAt(at) = Int(home->At(at)->GetInt() + 100);
                                      h.probe += 'e';
                                      mivResult result = mivRC::SUCCESS;
                                      for (int k = 0; run && k < 2 && result == mivRC::SUCCESS; ++k)
                                          result = mivRunSequence(*home, h);
                                      h.NoteNamesLeftAlone(h.NoteCustomRun());
                                      return result;
                                  };
                                  in.hooks[kEditMarked] = [edit](HookedInterpreter& h) { return edit(h, false); };
                                  in.hooks[kEditAndRun] = [edit](HookedInterpreter& h) { return edit(h, true); };
                                  mivCompileContext context;
                                  context.SetInterpreter(&in);
                                  CompileText(context, u"defr := { `set_cur_act 4 }; zero := 0; " + setup);
                                  if (bound > 0) in.SetMaxDepth(bound);
                                  for (int run = 0; run < 4; ++run) codes.push_back(Cmd(u"p").Execute(in));
                              });
}

}  // namespace

// Loops entered in every pass of another, their frames entered at once
// (DO_FOR, DO_LOOPS, DO_WHILE, DO_UNTIL) and left at once after their last
// pass (those and DO_WITH), and passes with an IF_THEN kept from entry to
// entry (a DO_REPEAT ended by a BREAK among them): each loop command inside
// another, with no pass or one, a condition answered at once or not,
// names redefined and a failure between and inside entries, the debugger
// attached in an outer pass, and the inner body, its IF_THEN's condition
// and branches edited between outer passes (the name stamp kept).
TEST(MivLoopPassesAtOnce, LoopsEnteredAtOnce) {
    const std::u16string xyz = u"`x `:= 0 , `y `:= 0 , `z `:= 3 , `w `:= 0 , `j `:= 0 ,";
    // The inner loops, each over `body` (`j` counts its passes, `w` is the
    // outer pass).
    const auto inners = [](const std::u16string& body) {
        const std::u16string counted = u"`j `:= `( `j `+ 1 `) , " + body;
        // (DO_FOR's counter and DO_WITH's element read in the pass.)
        const std::u16string reading = body + u" , `j `:= `( `copy_any 3 `+ `j `)";
        return std::vector<std::pair<std::u16string, std::u16string>>{
            {u"do_for", u"`do_for defr { " + reading + u" , `pop } 1 1 4"},
            {u"do_for down", u"`do_for defr { " + reading + u" , `pop } -2 7 1"},
            {u"do_for of one pass", u"`do_for defr { " + reading + u" , `pop } 1 5 5"},
            {u"do_for of none", u"`do_for defr { " + reading + u" , `pop } 1 6 5"},
            {u"do_loops", u"`do_loops defr { " + body + u" } 4"},
            {u"do_loops of none", u"`do_loops defr { " + body + u" } 0"},
            {u"do_while", u"`j `:= 0 , `do_while defr { " + counted + u" } defr { `( `j `< 4 `) }"},
            {u"do_while of none", u"`j `:= 9 , `do_while defr { " + counted + u" } defr { `( `j `< 4 `) }"},
            {u"do_while over the outer pass", u"`j `:= 0 , `do_while defr { " + counted + u" } defr { `( `j `< `w `) }"},
            {u"do_while, a text compared",
             u"`j `:= 0 , `do_while defr { " + counted + u" , `s `:= `( `s `+ \"a\" `) } defr { `( `s `< \"aaaa\" `) } , "
             u"`s `:= \"\""},
            {u"do_until", u"`j `:= 0 , `do_until defr { " + counted + u" } defr { `( `j `>= 4 `) }"},
            {u"do_until of one pass", u"`j `:= 9 , `do_until defr { " + counted + u" } defr { `( `j `>= 4 `) }"},
            {u"do_repeat", u"`j `:= 0 , `do_repeat defr { " + counted +
                               u" , `if_then [ { `( `j `>= 4 `) } , { `break } ] }"},
            {u"do_with", u"`do_with defr { " + reading + u" , `pop } [ 1 2 3 ]"},
        };
    };
    const std::u16string step = u"`x `:= `( `x `+ `z `) , `if_then [ { `( `x `> 20 `) } , { `y `:= `( `y `+ 1 `) } ] ";
    for (const auto& [kind, inner] : inners(step)) {
        const std::u16string outer = u"`w `:= `( `w `+ 1 `) , ";
        RunCases({
            {kind + u" in do_loops",
             P(xyz + u" `s `:= \"\" ,", u"`do_loops defr { " + outer + inner + u" } 5 , `x , `y , `j , `w"), u""},
            {kind + u" in do_for",
             P(xyz + u" `s `:= \"\" ,", u"`do_for defr { " + outer + inner + u" , `pop } 1 1 5 , `x , `y , `j"), u""},
            {kind + u", a name in a new dictionary between entries",
             P(xyz + u" `s `:= \"\" ,", u"`do_loops defr { " + outer + inner + u" , `if_then [ { `( `w `= 2 `) } , "
                                        u"{ `new_dict \"more\" 4 , `new_dict_item \"z\" 100 } ] } 5 , `x , `y"),
             u""},
            {kind + u", a name made a decimal between entries",
             P(xyz + u" `s `:= \"\" ,",
               u"`do_loops defr { " + outer + inner + u" , `if_then [ { `( `w `= 3 `) } , { `z `:= 0.5 } ] } 5 , `x , `y"),
             u""},
            {kind + u", the debugger attached between entries",
             P(xyz + u" `s `:= \"\" ,",
               u"`do_loops defr { " + outer + inner + u" , `if_then [ { `( `w `= 2 `) } , { `attach } ] } 5 , `x , `y"),
             u""},
            {kind + u", z redefined between calls",
             u"z := 3; " + P(u"`x `:= 0 , `y `:= 0 , `w `:= 0 , `j `:= 0 , `s `:= \"\" ,",
                             u"`do_loops defr { " + outer + inner + u" } 3 , `x"),
             u"z := 0.25;"},
        });
    }
    // A failure inside an entry after the first.
    for (const auto& [kind, inner] : inners(u"`x `:= `( 12 `/ `z `) , `z `:= `( `z `- 1 `)")) {
        RunCases({{kind + u", a division by 0 inside an entry",
                   P(xyz + u" `s `:= \"\" ,", u"`do_loops defr { `w `:= `( `w `+ 1 `) , `z `:= 2 , " + inner + u" } 3"),
                   u""}});
    }
    // The inner loop's body, its IF_THEN's condition and each branch edited
    // between outer passes without the name stamp moving.
    const std::vector<std::pair<std::u16string, std::u16string>> marked = {
        {u"the body's operation", u"`x `:= `( `x `+ 77 `) , `if_then [ { `( `x `> 200 `) } , { `y `:= `( `y `+ 1 `) } ]"},
        {u"the condition", u"`x `:= `( `x `+ 3 `) , `if_then [ { `( `x `> 77 `) } , { `y `:= `( `y `+ 1 `) } ]"},
        {u"the branch", u"`x `:= `( `x `+ 3 `) , `if_then [ { `( `x `> 20 `) } , { `y `:= `( `y `+ 77 `) } ]"},
        {u"the other branch",
         u"`x `:= `( `x `+ 3 `) , `if_then [ { `( `x `> 20 `) } , { `y `:= `( `y `+ 1 `) } , { `y `:= `( `y `- 77 `) } ]"},
    };
    // (The branches also run after the edit: their forms are made again
    // before the next entry.)
    for (const auto& [what, body] : marked)
        for (const auto& [kind, inner] : inners(body))
            for (const int32_t bound : {0, 5, 6, 7}) {
                const std::u16string hook = what.find(u"branch") != std::u16string::npos ? u"9743" : u"9742";
                const PathOutcome edited = RunEditCase(
                    what + u" edited between entries, " + kind,
                    P(xyz + u" `s `:= \"\" ,",
                      u"`do_loops defr { `w `:= `( `w `+ 1 `) , " + inner + u" , `custom " + hook + u" } 4 , `x , `y"),
                    bound);
                // (The marked number was found and edited.)
                EXPECT_NE(edited.probe.find('e'), std::string::npos) << Narrowed(what + u", " + kind);
            }
}

// A loop written in a loop's body, run as one step of the outer body's
// passes (its operands and body never pushed, its frames made only where
// its passes stop before its end): every loop command outside, DO_LOOPS,
// DO_FOR, DO_WHILE, DO_UNTIL and DO_REPEAT inside with numbers and names as
// operands, counts of one, few and many passes and of none, bodies with
// IF_THEN and a BREAK (DO_REPEAT's end), failures inside, the names it reads changed between outer
// passes, a debugger attached inside and between calls, three loops deep.
TEST(MivLoopPassesAtOnce, InnerLoopsRunAsStepsOfPasses) {
    const std::u16string names = u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `k `:= 3 , `s `:= 1 ,";
    const std::u16string body = u"`x `:= `( `x `+ `s `)";
    // A DO_REPEAT of `pass` counting its passes in j, left by a BREAK once
    // `ends` holds.
    const auto repeat = [](const std::u16string& pass, const std::u16string& ends) {
        return u"`j `:= 0 , `do_repeat defr { `j `:= `( `j `+ 1 `) , " + pass + u" , `if_then [ { `( " + ends +
               u" `) } , { `break } ] }";
    };
    const std::vector<std::pair<std::u16string, std::u16string>> inners = {
        {u"do_loops of three", u"`do_loops defr { " + body + u" } 3"},
        {u"do_loops of one", u"`do_loops defr { " + body + u" } 1"},
        {u"do_loops of a hundred", u"`do_loops defr { " + body + u" } 100"},
        {u"do_loops of none", u"`do_loops defr { " + body + u" } 0"},
        {u"do_loops by a name", u"`do_loops defr { " + body + u" } `k"},
        {u"do_for", u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 1 1 4"},
        {u"do_for down by names", u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } `k -1 `w"},
        {u"do_for of none", u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } 5 1 4"},
        {u"do_for, the counter over a text",
         u"`do_for defr { `x `:= `( `x `+ 1 `) , `if_then [ { `( `x `> 7 `) } , { `pop , \"t\" } ] , `pop } 1 1 3"},
        {u"do_while", u"`j `:= 0 , `do_while defr { `j `:= `( `j `+ 1 `) , " + body + u" } defr { `( `j `< 4 `) }"},
        {u"do_while of none", u"`j `:= 9 , `do_while defr { `j `:= `( `j `+ 1 `) } defr { `( `j `< 4 `) }"},
        {u"do_until", u"`j `:= 0 , `do_until defr { `j `:= `( `j `+ 1 `) , " + body + u" } defr { `( `j `>= `k `) }"},
        // (DO_REPEAT's rows after the rows the changes below pick by place.)
        {u"do_repeat of three", repeat(body, u"`j `>= 3")},
        {u"do_repeat of one", repeat(body, u"`j `>= 1")},
        {u"do_repeat of a hundred", repeat(body, u"`j `>= 100")},
        {u"do_repeat of none", u"`do_repeat defr { `if_then [ { `( `j `>= 0 `) } , { `break } ] , " + body + u" }"},
        {u"do_repeat by a name", repeat(body, u"`j `>= `k")},
        {u"do_repeat, the break the other branch",
         u"`j `:= 0 , `do_repeat defr { `j `:= `( `j `+ 1 `) , " + body +
             u" , `if_then [ { `( `j `< 3 `) } , { `y `:= `( `y `+ 1 `) } , { `break } ] }"},
        {u"do_repeat, a break after a statement",
         u"`j `:= 0 , `do_repeat defr { `j `:= `( `j `+ 1 `) , `if_then [ { `( `j `>= 3 `) } , { `y `:= 5 , `break } ] , " +
             body + u" }"},
        // (x is 9 in the second outer pass.)
        {u"do_repeat, a division by 0 inside", repeat(body + u" , `y `:= `( 12 `/ `( 9 `- `x `) `)", u"`j `>= 5")},
        {u"do_repeat adding a decimal", repeat(u"`y `:= `( `y `+ 0.5 `)", u"`j `>= 2")},
        {u"do_repeat, s made a text inside",
         repeat(body + u" , `if_then [ { `( `x `> 7 `) } , { `s `:= \"t\" } ]", u"`j `>= 3")},
        {u"do_while over a condition that does more",
         u"`j `:= 0 , `do_while defr { `j `:= `( `j `+ 1 `) } defr { `y `:= `( `y `+ 1 `) , `( `j `< 3 `) }"},
        {u"an if_then inside",
         u"`do_loops defr { " + body + u" , `if_then [ { `( `x `> 10 `) } , { `y `:= `( `y `+ 1 `) } ] } 4"},
        {u"a break inside",
         u"`do_loops defr { " + body + u" , `if_then [ { `( `x `> 10 `) } , { `break } ] , `y `:= `( `y `+ 1 `) } 5"},
        {u"a branch of two statements inside",
         u"`do_for defr { `if_then [ { `( `copy_any 3 `= 2 `) } , { `y `:= 1 , `y `:= `( `y `+ 2 `) } ] , `pop } 1 1 3"},
        {u"a division by 0 inside",
         u"`do_loops defr { " + body + u" , `y `:= `( 12 `/ `( 5 `- `x `) `) } 3"},
        {u"a custom inside (an absolute value)", u"`do_loops defr { " + body + u" , `y , `custom 30 , `pop } 2"},
        {u"a loop inside", u"`do_loops defr { `do_loops defr { " + body + u" } 2 } 2"},
        {u"j made a text after the loop",
         u"`j `:= 0 , `do_until defr { `j `:= `( `j `+ 1 `) } defr { `( `j `>= 2 `) } , "
         u"`if_then [ { `( `x `= 0 `) } , { `j `:= \"t\" } ]"},
        {u"one operation dividing by s", u"`do_loops defr { `y `:= `( 12 `/ `s `) } 3"},
    };
    const std::vector<std::pair<std::u16string, std::u16string>> outers = {
        {u"in do_loops", u"`do_loops defr { `w `:= `( `w `+ 1 `) , @ } 5"},
        {u"in do_for", u"`do_for defr { @ , `pop } 1 1 5"},
        {u"in do_for, the counter read", u"`do_for defr { `w `:= `( `copy_any 3 `+ 0 `) , @ , `pop } 4 -1 1"},
        {u"in do_while", u"`do_while defr { `w `:= `( `w `+ 1 `) , @ } defr { `( `w `< 4 `) }"},
        {u"in do_until", u"`do_until defr { `w `:= `( `w `+ 1 `) , @ } defr { `( `w `>= 4 `) }"},
        {u"in do_repeat",
         u"`do_repeat defr { `w `:= `( `w `+ 1 `) , @ , `if_then [ { `( `w `>= 4 `) } , { `break } ] }"},
        {u"in do_with", u"`do_with defr { `pop , @ } [ 1 2 3 ]"},
        {u"in do_loops in do_loops", u"`do_loops defr { `do_loops defr { `w `:= `( `w `+ 1 `) , @ } 3 } 2"},
    };
    for (const auto& [outerKind, outer] : outers) {
        std::vector<Case> cases;
        for (const auto& [innerKind, inner] : inners)
            cases.push_back({innerKind + u" " + outerKind, P(names, placed(outer, inner) + u" , `x , `y , `j , `w"), u""});
        // The names the inner loop reads changed between outer passes: its
        // count's given a new entry or made a decimal or a text, the one its
        // body adds made a decimal or 0, a debugger attached.
        const std::vector<std::pair<std::u16string, std::u16string>> changes = {
            {u"k in a new dictionary", u"`new_dict \"more\" 4 , `new_dict_item \"k\" 5"},
            // (A decimal whose low 32 bits, read as an INT, are 3.)
            {u"k a decimal", u"`k `:= 4.0000000000000027"},
            {u"k a text", u"`k `:= \"t\""},
            {u"s a decimal", u"`s `:= 0.5"},
            {u"s zero", u"`s `:= 0"},
            {u"the debugger attached", u"`attach"},
        };
        for (const auto& [what, change] : changes)
            for (const auto& [innerKind, inner] :
                 std::vector<std::pair<std::u16string, std::u16string>>{inners[4], inners[6], inners[11], inners[16],
                                                                        inners.back()}) {
                // (A DO_UNTIL or DO_REPEAT comparing j with a text would not
                // end.)
                if (what == u"k a text" && (inner == inners[11].second || inner == inners[16].second)) continue;
                cases.push_back({innerKind + u" " + outerKind + u", " + what + u" midway",
                                 P(names, placed(outer, inner + u" , `if_then [ { `( `x `> 6 `) } , { " + change +
                                                            u" } ]") +
                                              u" , `x , `y , `w"),
                                 u""});
            }
        // Between calls (a loop counted by k, and one the debugger's attach
        // finds run; then the same of DO_REPEAT).
        const std::vector<std::tuple<std::u16string, size_t, size_t>> calls = {{u"", 4, 9}, {u", do_repeat", 16, 12}};
        for (const auto& [which, byName, attached] : calls) {
            cases.push_back({u"k redefined between calls" + which + u" " + outerKind,
                             u"k := 3; " + P(u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `s `:= 1 ,",
                                             placed(outer, inners[byName].second) + u" , `x"),
                             u"k := 0.5;"});
            cases.push_back({u"the debugger attached between calls" + which + u" " + outerKind,
                             P(names, placed(outer, inners[attached].second) + u" , `x"), u"attach;"});
        }
        RunCases(cases);
    }
    // The values themselves.
    const PathOutcome sum = RunCase(
        {u"values", P(names, u"`do_loops defr { `w `:= `( `w `+ 1 `) , `do_for defr { `x `:= `( `copy_any 3 `+ `x `) , "
                             u"`pop } 1 1 `w , `j `:= 0 , `do_while defr { `j `:= `( `j `+ 1 `) , `y `:= `( `y `+ `j `) } "
                             u"defr { `( `j `< `k `) } } 4 , `x , `y"),
         u""});
    EXPECT_EQ(sum.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(sum.shortStack.substr(sum.shortStack.size() - 5), "20 24");
}

// DO_WHILE's and DO_UNTIL's condition answered as the pass's end of their
// body's passes (its operands read as a pass's operation reads them: a
// number, a name, a copy of a stack object, the first operand again;
// decimals and other operands as the condition answers them at once), the first answer of a DO_WHILE written in a body, the loop ended
// where the answer ends it, and a loop written in a body entered again in
// the same run of the outer passes without its checks (DO_FOR's step
// changing its sign, two loops in one body): each against the general
// path, as a loop written in another's body and as the loop itself, with
// names redefined, a debugger attached, a BREAK and a failure inside, and
// the condition edited between outer passes.
TEST(MivLoopPassesAtOnce, ConditionsAnsweredAtPassEnds) {
    const std::u16string names =
        u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `k `:= 3 , `s `:= 1 , `e `:= 3 , `t `:= 1 ,";
    const std::u16string body = u"`j `:= `( `j `+ 1 `) , `x `:= `( `x `+ `j `)";
    // (do_while, do_until) over `body` with the condition `c` (DO_UNTIL's:
    // `until` where given) and j set to `from` first.
    const auto loops = [&body](const std::u16string& c, const std::u16string& from, const std::u16string& more = u"",
                               const std::u16string& until = u"") {
        const std::u16string pass = body + more;
        return std::vector<std::u16string>{
            u"`j `:= " + from + u" , `do_while defr { " + pass + u" } defr { " + c + u" }",
            u"`j `:= " + from + u" , `do_until defr { " + pass + u" } defr { " + (until.empty() ? c : until) + u" }"};
    };
    std::vector<std::pair<std::u16string, std::u16string>> inners;
    const auto add = [&inners](const std::u16string& what, const std::vector<std::u16string>& both) {
        inners.push_back({u"do_while, " + what, both[0]});
        inners.push_back({u"do_until, " + what, both[1]});
    };
    add(u"a name and a number", loops(u"`( `j `< 4 `)", u"0"));
    add(u"a number and a name", loops(u"`( 4 `> `j `)", u"0"));
    add(u"two names", loops(u"`( `j `< `k `)", u"0"));
    add(u"two names, of none", loops(u"`( `j `< `k `)", u"7", u"", u"`( `j `>= `k `)"));
    add(u"two names, equal", loops(u"`( `j `= `k `)", u"2"));
    // (The top's INT, if any, is small: each loop ends.)
    add(u"a copy of the top", loops(u"`( `copy_any 3 `>= `j `)", u"0", u"", u"`( `copy_any 3 `< `j `)"));
    add(u"a name and a copy of the top", loops(u"`( `j `< `copy_any 4 `)", u"0", u"", u"`( `j `>= `copy_any 4 `)"));
    add(u"the first operand again", loops(u"`( `j `< `copy_any 1 `)", u"0", u"", u"`( `j `= `copy_any 1 `)"));
    add(u"decimals", loops(u"`( `j `< 3.5 `)", u"0.5"));
    add(u"j made a decimal inside", loops(u"`( `j `< 4 `)", u"0", u" , `if_then [ { `( `j `= 2 `) } , { `j `:= 2.5 } ]"));
    add(u"k made a decimal inside", loops(u"`( `j `< `k `)", u"0", u" , `if_then [ { `( `j `= 2 `) } , { `k `:= 3.5 } ]"));
    add(u"a break inside", loops(u"`( `j `< 9 `)", u"0", u" , `if_then [ { `( `j `>= 2 `) } , { `break } ]"));
    add(u"a division by 0 inside", loops(u"`( `j `< 9 `)", u"0", u" , `y `:= `( 12 `/ `( 3 `- `j `) `)"));
    add(u"the debugger attached inside", loops(u"`( `j `< 4 `)", u"0", u" , `if_then [ { `( `x `> 9 `) } , { `attach } ]"));
    add(u"no comparison", loops(u"`( `j `- 3 `)", u"0"));
    // A loop entered again in the same run: DO_FOR's step's sign changing
    // with each outer pass, two loops in one body.
    inners.push_back({u"do_for, the step's sign changing",
                      u"`e `:= `( 0 `- `e `) , `t `:= `( 0 `- `t `) , "
                      u"`do_for defr { `x `:= `( `copy_any 3 `+ `x `) , `pop } `e 0 `t"});
    inners.push_back({u"two loops in one body",
                      u"`j `:= 0 , `do_while defr { " + body + u" } defr { `( `j `< `k `) } , "
                      u"`do_loops defr { `y `:= `( `y `+ `x `) } `k , `j `:= 0 , "
                      u"`do_until defr { " + body + u" } defr { `( `j `>= 2 `) }"});
    const std::vector<std::pair<std::u16string, std::u16string>> outers = {
        {u"alone", u"@"},
        {u"in do_loops", u"`do_loops defr { `w `:= `( `w `+ 1 `) , @ } 5"},
        {u"in do_for", u"`do_for defr { @ , `pop } 1 1 4"},
        {u"in do_while", u"`do_while defr { `w `:= `( `w `+ 1 `) , @ } defr { `( `w `< 4 `) }"},
        {u"in do_repeat", u"`do_repeat defr { `w `:= `( `w `+ 1 `) , @ , `if_then [ { `( `w `>= 4 `) } , { `break } ] }"},
        {u"in do_loops in do_loops", u"`do_loops defr { `do_loops defr { `w `:= `( `w `+ 1 `) , @ } 3 } 2"},
    };
    for (const auto& [outerKind, outer] : outers) {
        std::vector<Case> cases;
        for (const auto& [innerKind, inner] : inners)
            cases.push_back({innerKind + u" " + outerKind, P(names, placed(outer, inner) + u" , `x , `y , `j , `w"), u""});
        // The names the condition reads changed between outer passes: k
        // given a new entry, made a decimal; a debugger attached.
        const std::vector<std::pair<std::u16string, std::u16string>> changes = {
            {u"k in a new dictionary", u"`new_dict \"more\" 4 , `new_dict_item \"k\" 5"},
            {u"k a decimal", u"`k `:= 4.5"},
            {u"the debugger attached", u"`attach"},
        };
        for (const auto& [what, change] : changes)
            for (const size_t at : {size_t{4}, size_t{5}, inners.size() - 1})
                cases.push_back({inners[at].first + u" " + outerKind + u", " + what + u" midway",
                                 P(names, placed(outer, inners[at].second + u" , `if_then [ { `( `x `> 6 `) } , { " +
                                                            change + u" } ]") +
                                              u" , `x , `y , `w"),
                                 u""});
        // Between calls.
        cases.push_back({u"k redefined between calls " + outerKind,
                         u"k := 3; " + P(u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `s `:= 1 , `e `:= 3 , `t `:= 1 ,",
                                         placed(outer, inners[4].second) + u" , `x"),
                         u"k := 2.5;"});
        cases.push_back({u"the debugger attached between calls " + outerKind,
                         P(names, placed(outer, inners[5].second) + u" , `x"), u"attach;"});
        RunCases(cases);
    }
    // The condition's number edited between outer passes (the name stamp
    // kept: the loop's kept pass is looked at through the condition's
    // change count).
    for (const auto& inner : loops(u"`( `j `< 77 `)", u"0"))
        for (const int32_t bound : {0, 5, 6}) {
            const PathOutcome edited = RunEditCase(
                u"the condition edited between entries, " + inner,
                P(names, u"`do_loops defr { `w `:= `( `w `+ 1 `) , " + inner + u" , `custom 9742 } 3 , `x , `j"), bound);
            EXPECT_NE(edited.probe.find('e'), std::string::npos) << Narrowed(inner);
        }
    // The values themselves.
    const PathOutcome sum = RunCase({u"values", P(names, u"`do_loops defr { " + inners[0].second + u" , " +
                                                         inners[1].second + u" , " + inners.back().second +
                                                         u" } 2 , `x , `y"),
                                     u""});
    EXPECT_EQ(sum.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(sum.shortStack.substr(sum.shortStack.size() - 6), "40 162");
}

// Loops written in the bodies of loops written in bodies, each run as a
// step of its outer body's passes (up to four levels of such steps, the
// loops deeper in frames): from two to six loops deep, every level's
// command, a stop at the innermost level and at a middle one (a branch of
// two statements, a BREAK, a division by 0, a CUSTOM, the stack's top made
// a text), so that the frames of each level go onto the frame stack in
// turn, against the general path; with names redefined and the debugger
// attached midway and between calls.
TEST(MivLoopPassesAtOnce, LoopsSeveralDeep) {
    const std::u16string names = u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `k `:= 2 , `s `:= 1 , `r `:= 0 ,";
    // The level around `inner` (@) by its command.
    const std::vector<std::pair<std::u16string, std::u16string>> levels = {
        {u"do_loops", u"`do_loops defr { `w `:= `( `w `+ 1 `) , @ } `k"},
        {u"do_for", u"`do_for defr { @ , `x `:= `( `copy_any 3 `+ `x `) , `pop } 1 1 2"},
        {u"do_while", u"`j `:= 0 , `do_while defr { `j `:= `( `j `+ 1 `) , @ } defr { `( `j `< 2 `) }"},
        {u"do_until", u"`do_until defr { `w `:= `( `w `+ 1 `) , @ } defr { `( `w `>= 9 `) }"},
        {u"do_repeat", u"`do_repeat defr { `r `:= `( `r `+ 1 `) , @ , `if_then [ { `( `r `>= 3 `) } , { `break } ] }"},
    };
    const std::u16string step = u"`x `:= `( `x `+ `s `)";
    // The innermost body's ways out, and (at the level given) a middle
    // body's.
    const std::vector<std::pair<std::u16string, std::u16string>> stops = {
        {u"none", u""},
        {u"a branch of two statements", u" , `if_then [ { `( `x `= 5 `) } , { `y `:= 1 , `y `:= `( `y `+ 2 `) } ]"},
        {u"a break", u" , `if_then [ { `( `x `> 3 `) } , { `break } ]"},
        {u"a division by 0", u" , `y `:= `( 12 `/ `( 6 `- `x `) `)"},
        {u"a custom", u" , `if_then [ { `( `x `= 4 `) } , { `y , `custom 30 , `pop } ]"},
        {u"s made a decimal", u" , `if_then [ { `( `x `= 4 `) } , { `s `:= 0.5 } ]"},
        {u"k in a new dictionary", u" , `if_then [ { `( `x `= 4 `) } , { `new_dict \"more\" 4 , `new_dict_item \"k\" 1 } ]"},
        {u"the debugger attached", u" , `if_then [ { `( `x `= 4 `) } , { `attach } ]"},
    };
    std::vector<Case> cases;
    for (int32_t deep = 2; deep <= 6; ++deep)
        for (size_t first = 0; first < levels.size(); ++first)
            for (size_t stop = 0; stop < stops.size(); ++stop) {
                // The levels from the outermost: `first`, then the others in
                // turn; the stop in the innermost body (even stops) or in the
                // one around it (odd).
                std::u16string loop = u"`do_loops defr { " + step + (stop % 2 == 0 ? stops[stop].second : u"") + u" } 2";
                std::u16string kinds;
                for (int32_t level = deep - 2; level >= 0; --level) {
                    const auto& [kind, around] = levels[(first + static_cast<size_t>(level)) % levels.size()];
                    if (level == deep - 2 && stop % 2 != 0) loop += stops[stop].second;
                    loop = placed(around, loop);
                    kinds = kind + u" " + kinds;
                }
                cases.push_back({std::u16string(1, char16_t(u'0' + deep)) + u" deep, " + kinds + u", " + stops[stop].first,
                                 P(names, loop + u" , `x , `y , `j , `w"), u""});
            }
    cases.push_back({u"k redefined between calls, four deep",
                     u"k := 2; " + P(u"`x `:= 0 , `y `:= 0 , `j `:= 0 , `w `:= 0 , `s `:= 1 , `r `:= 0 ,",
                                     placed(levels[0].second, placed(levels[1].second, placed(levels[0].second,
                                             u"`do_loops defr { " + step + u" } `k"))) + u" , `x"),
                     u"k := 0.5;"});
    cases.push_back({u"the debugger attached between calls, four deep",
                     P(names, placed(levels[0].second, placed(levels[2].second, placed(levels[1].second,
                                     u"`do_loops defr { " + step + u" } 3"))) + u" , `x"),
                     u"attach;"});
    for (const Case& c : cases)
        for (const int32_t bound : {0, 7, 13}) RunCase(c, bound);
}
