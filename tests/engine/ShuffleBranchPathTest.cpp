// Bodies of stack work alone (pushes of numbers, POP, SWAP, SWAP then POP,
// COPY_TOP, COPY_ANY of an object below), which the execution loop runs at
// once without a frame where the objects they reach own nothing: compiled
// from MIV text and run without a debugger and with a silent one
// (tests/engine/PathCompare.h), the same codes, stacks, failed objects and
// what a debugger attached midway is told. Each body runs as the body of a
// name, or as a branch chosen through a name whose body is one IF_THEN (its
// last branch), an IF_THEN element of a longer body, IF_THEN over a list on
// the stack, the body that is IF_THEN alone and a body that is one SWITCH;
// each runs four calls (the forms are made at the second), with the
// function redefined between calls, with a debugger attached between
// calls, with too few objects below and with nesting bounds around what
// the body needs.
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

// A branch and the objects pushed before each call (MIV text, bottom
// first).
struct Branch {
    std::u16string text;
    std::u16string below;
    std::string name;
    std::string expected;  // the stack after four calls on the fast path ("" : not stated)
};

std::vector<Branch> Branches() {
    return {
        {u"{ `pop , `pop , 1 }", u"12; 3;", "pops and a number", "1 1 1 1"},
        {u"{ `pop `swap , `pop `swap }", u"9; 6; 3;", "two swaps and pops", "3 3 3 3"},
        {u"{ `swap }", u"1; 2;", "a swap", "2 1 2 1 2 1 2 1"},
        {u"{ 5 , `copy_any 3 , `swap }", u"4; 8;", "a copy from below", ""},
        {u"{ `copy_top , `copy_top , `pop , 2.5 }", u"7;", "copies of the top and a DEC", ""},
        {u"{ `copy_any 2 , `swap , `pop , `pop }", u"1; 2; 3;", "a copy, then pops", ""},
        {u"{ 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 , 9 , 10 , 11 , 12 }", u"0;", "pushes over storage blocks", ""},
        {u"{ `pop , `pop , `pop }", u"1;", "pops below the bottom", ""},
        {u"{ `pop `swap }", u"\"x\"; 5;", "a text reached", ""},
        {u"{ `swap , `pop , `pop }", u"\"kept\"; 1; 2;", "a text not reached", ""},
        {u"{ `copy_any 4 }", u"\"s\"; 1; 2; 3;", "a copy of a text", ""},
        {u"{ `swap , `swap , `swap }", u"1;", "a swap of one object", ""},
        {u"{ `nop_test }", u"1;", "no stack work (a name)", ""},
    };
}

// How the body runs: the definitions of f (`%` stands for the body).
struct Way {
    std::u16string definitions;
    std::string name;
};

std::vector<Way> Ways() {
    return {
        {u"f := %;", "the body of the name itself"},
        {u"f := { `if_then [ { `( `copy_any 3 `> 1000 `) } , { } , % ] };", "a body that is one IF_THEN"},
        {u"f := { 0 , `pop , `if_then [ { `( `copy_any 3 `< 1000 `) } , % ] };", "an IF_THEN element"},
        {u"lst := [ { `( `copy_any 3 `< 1000 `) } , % ]; f := { `lst , `if_then };",
         "IF_THEN over a list on the stack"},
        {u"lst := [ { `( `copy_any 3 `< 1000 `) } , % ]; k := { `if_then }; f := { `lst , `k };",
         "a body that is IF_THEN alone"},
        {u"defr := { `set_cur_act 4 }; f := { `switch `copy_any 3 defr `&equal [ -5 , { } , % ] };",
         "a body that is one SWITCH"},
    };
}

std::u16string WithBranch(std::u16string definitions, const std::u16string& branch) {
    const size_t at = definitions.find(u'%');
    return definitions.replace(at, 1, branch);
}

// What happens before the third call.
enum class Change { kNone, kRedefined, kAttached };

// Runs f four times through `call`: "f" itself (its body the bottom frame
// of the execution loop), "g", a body that calls f by name, or "g2" to
// "g7", each a body that calls the one before it (two levels more each).
PathOutcome RunCase(const Way& way, const Branch& branch, Change change, int32_t maxDepth,
                    const char16_t* call = u"g") {
    const std::string name = way.name + ", " + branch.name + ", called as " + Narrow(call) +
                             (change == Change::kRedefined  ? ", redefined"
                              : change == Change::kAttached ? ", debugger attached"
                                                            : "") +
                             (maxDepth > 0 ? " (bound " + std::to_string(maxDepth) + ")" : "");
    return CompareOnBothPaths(name, [&](HookedInterpreter& in, Codes& codes) {
        DefineMidwayAttach(in, kAttach);
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, u"nop_test := 0; g := { `f }; g2 := { `g }; g3 := { `g2 }; g4 := { `g3 }; "
                             u"g5 := { `g4 }; g6 := { `g5 }; g7 := { `g6 };" +
                                 WithBranch(way.definitions, branch.text));
        if (maxDepth > 0) in.SetMaxDepth(maxDepth);
        for (int run = 0; run < 4; ++run) {
            if (run == 2 && change == Change::kRedefined)
                // The same way, another branch of stack work.
                CompileText(context, WithBranch(way.definitions, u"{ `pop , 42 , `copy_top }"));
            if (run == 2 && change == Change::kAttached) codes.push_back(Cmd(u"attach").Execute(in));
            CompileText(context, branch.below);
            codes.push_back(Cmd(call).Execute(in));
        }
    });
}

}  // namespace

// Every branch through every way of choosing it: the same as the general
// run, and the stated results.
TEST(ShuffleBranches, SameAsTheGeneralRun) {
    for (const Way& way : Ways()) {
        for (const Branch& branch : Branches()) {
            for (const char16_t* call : {u"f", u"g"}) {
                const PathOutcome fast = RunCase(way, branch, Change::kNone, 0, call);
                if (!branch.expected.empty()) {
                    EXPECT_EQ(fast.shortStack, branch.expected) << way.name << ", " << branch.name;
                }
            }
        }
    }
}

// The function redefined between calls, a debugger attached between calls,
// and the nesting bound met around the levels of the call and its body.
TEST(ShuffleBranches, RedefinedAttachedAndBounded) {
    for (const Way& way : Ways()) {
        for (const Branch& branch : Branches()) {
            RunCase(way, branch, Change::kRedefined, 0);
            RunCase(way, branch, Change::kAttached, 0);
            // (16 is the lowest bound: the calls from deeper down meet it.)
            for (const int32_t bound : {16, 17})
                for (const char16_t* call : {u"g4", u"g5", u"g6", u"g7"}) RunCase(way, branch, Change::kNone, bound, call);
        }
    }
}

// A recursion whose leaves are branches of stack work (C (n, k) as
// C (n - 1, k - 1) + C (n - 1, k)), bounded so that the bound is met at
// the leaves and above them.
TEST(ShuffleBranches, RecursionWithLeavesOfStackWork) {
    const std::u16string binom =
        u"f := { `if_then [ { `( `copy_any 3 `= 0 `) } , { `pop , `pop , 1 } , "
        u"{ `( `copy_any 3 `= `copy_any 3 `) } , { `pop , `pop , 1 } , "
        u"{ `start_op , `( `copy_any 5 `- 1 `) , `( `copy_any 5 `- 1 `) , `f , `( `copy_any 6 `- 1 `) , "
        u"`copy_any 4 , `f , `end_op `&add , `pop `swap , `pop `swap } ] };";
    for (const int32_t bound : {0, 16, 17, 18, 19, 20, 21, 24, 28}) {
        const PathOutcome fast = CompareOnBothPaths(
            "binom (bound " + std::to_string(bound) + ")", [&](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, binom);
                if (bound > 0) in.SetMaxDepth(bound);
                for (int run = 0; run < 4; ++run) {
                    mivObject n = Int(8);
                    mivObject k = Int(3);
                    if (in.GetObjectStack().Push(n) != mivRC::SUCCESS ||
                        in.GetObjectStack().Push(k) != mivRC::SUCCESS)
                        return;
                    codes.push_back(Cmd(u"f").Execute(in));
                }
            });
        if (bound == 0) {
            EXPECT_EQ(fast.shortStack, "56 56 56 56");
        }
    }
}
