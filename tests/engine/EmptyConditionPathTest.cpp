// IF_THEN whose condition is an empty block: the truth is the INT left on
// the object stack before the command (the run-time part of `exitdo_if c`
// and `donext_if c`, `{ } , { ... }`), popped at once where the command is
// decided without its frame. Each case runs on the fast path (empty debug
// slot) and on the general path (a silent debugger attached): the same
// codes, stacks, dictionaries, failed objects and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

using namespace enginetest;

// exitdo_if and donext_if in loops of every kind and in functions: truths
// of 0, positive and negative, conditions that are no comparison, a top that
// is no INT (the command's error), the routine redefined between loops
// (its condition no longer empty, then empty again), recursion up to the
// nesting bound.
TEST(MivEmptyCondition, ExitsAndNextsAgainstTheGeneralRun) {
    const std::string exitDoIf = "@:~ExitDoIf := { `if_then [ { } , { `custom 17 0x8003000B } ] };";
    ExpectSameCases({
        {"exitdo_if in a repeat loop", {"X:n := 0 ; do repeat { n += 2 ; exitdo_if (n >= 20) ; } ; n ;"}, "20"},
        {"donext_if in a range", {"X:s := 0 ; do i from 1 to 10 { donext_if (i < 4) ; s := (s + i) ; } ; s ; i ;"},
         "49 11"},
        {"exitdo_if in a walk",
         {"X:q := [ 1 , 5 , 2 , 9 , 3 ] ; s := 0 ; do with v of q { exitdo_if (v > 8) ; s := (s + v) ; } ; s ; v ;"},
         "8 9"},
        {"both in a while loop",
         {"X:n := 0 ; t := 0 ; do while (n < 30) { n += 1 ; donext_if (n < 10) ; exitdo_if (n = 20) ; t += n ; } ;"
          " n ; t ;"},
         "20 145"},
        {"a truth that is no comparison, negative",
         {"X:n := 10 ; do repeat 5 { exitdo_if (10 - n) ; n += 1 ; } ; n ;"}, "11"},
        {"a text as the truth", {"X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (\"a\" + n) ; } ; n ;"}, nullptr},
        {"a decimal as the truth", {"X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (n * 0.5) ; } ; n ;"}, nullptr},
        {"a list as the truth", {"X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if [ n ] ; } ; n ;"}, nullptr},
        {"in a function, the loop's and the call's",
         {"X:g := fnt: (a) { exitdo_if (a > 2) ; (a * 10) ; } ; f := fnt: (k) { t := 0 ;"
          " do repeat { t += 1 ; exitdo_if (t >= k) ; } ; t ; } ; s := 0 ;"
          " do i from 1 to 5 { s := (s + f(i)) ; x := g(i) ; } ; s ; x ;"},
         nullptr},
        {"the routine redefined between loops",
         {"X:n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 5) ; } ;",
          "@:~ExitDoIf := { `if_then [ { `pop , 1 } , { `custom 17 0x8003000B } ] };",
          "X:do repeat { n += 1 ; exitdo_if (n >= 50) ; } ;", exitDoIf,
          "X:do repeat { n += 1 ; exitdo_if (n >= 9) ; } ; n ;"},
         "9"},
        {"an else branch and a branch that is no body",
         {"@:~ExitDoIf := { `if_then [ { } , { `custom 17 0x8003000B } , { `n , 100 , `+ , `n , `:= } ] };",
          "X:n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 500) ; } ; n ;",
          "@:~ExitDoIf := { `if_then [ { } , 7 ] };", "X:do repeat 2 { n += 1 ; exitdo_if (n >= 5) ; } ; n ;",
          exitDoIf, "X:do repeat 2 { n += 1 ; exitdo_if (n >= 5) ; } ; n ;"},
         nullptr},
        {"an empty stack under the condition",
         {"@:~ExitDoIf := { `pop , `if_then [ { } , { `custom 17 0x8003000B } ] };",
          "X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (n >= 2) ; } ; n ;"},
         nullptr},
    });
    ExpectSameCases(
        {
            {"recursion through exitdo_if",
             {"X:p := fnt: (n) { do repeat 2 { exitdo_if (n < 0) ; x := p((n + 1)) ; } ; } ; r := p(0) ;"}, nullptr},
        },
        90);
    ExpectSameCases(
        {
            {"recursion through exitdo_if",
             {"X:p := fnt: (n) { do repeat 2 { exitdo_if (n < 0) ; x := p((n + 1)) ; } ; } ; r := p(0) ;"}, nullptr},
        },
        131);
    ExpectSameCases(
        {
            {"a debugger attached in a later pass",
             {"X:main := fnt: () { n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 6) ; if (n = 3) then { custom 9105 ; }"
              " endif ; } ; n ; } ;"},
             nullptr},
        },
        0, true);
}

// IF_THEN with an empty condition and the other branch as a step of a body
// with other steps before it (not a body of one IF_THEN, whose run is the
// called one): the truth popped at once, then the pair's branch or the
// other one; a branch or the other element that is no body, a top that is
// no INT, an empty stack, the routine redefined between loops, a debugger
// attached in a later pass.
TEST(MivEmptyCondition, StepsWithTheOtherBranchAgainstTheGeneralRun) {
    const std::string exitDoIf = "@:~ExitDoIf := { `if_then [ { } , { `custom 17 0x8003000B } ] };";
    const std::string withElse =
        "@:~ExitDoIf := { 0 , `pop , `if_then [ { } , { `custom 17 0x8003000B } , { `n `:= `( `n `+ 100 `) } ] };";
    ExpectSameCases({
        {"the other branch when the truth is 0",
         {withElse, "X:n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 500) ; } ; n ;"}, "506"},
        {"a positive truth after the other branch",
         {withElse, "X:n := -1 ; k := 0 ; do repeat 6 { k += 1 ; exitdo_if (n + k) ; } ; n ; k ;"}, "99 2"},
        {"a negative truth", {withElse, "X:n := -5 ; k := 0 ; do repeat 6 { k += 1 ; exitdo_if (n + k) ; } ; n ; k ;"},
         "-5 1"},
        {"the other element no body",
         {"@:~ExitDoIf := { 0 , `pop , `if_then [ { } , { `custom 17 0x8003000B } , 7 ] };",
          "X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (n >= 2) ; } ; n ;"},
         nullptr},
        {"the pair's branch no body",
         {"@:~ExitDoIf := { 0 , `pop , `if_then [ { } , 7 , { } ] };",
          "X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (n >= 2) ; } ; n ;"},
         nullptr},
        {"an empty other branch",
         {"@:~ExitDoIf := { 0 , `pop , `if_then [ { } , { `custom 17 0x8003000B } , { } ] };",
          "X:n := 0 ; do repeat 9 { n += 1 ; exitdo_if (n >= 4) ; } ; n ;"},
         "4"},
        {"a text as the truth", {withElse, "X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (\"a\" + n) ; } ; n ;"},
         nullptr},
        {"an empty stack under the condition",
         {"@:~ExitDoIf := { `pop , `pop , `if_then [ { } , { `custom 17 0x8003000B } , { } ] };",
          "X:n := 0 ; do repeat 3 { n += 1 ; exitdo_if (n >= 2) ; } ; n ;"},
         nullptr},
        {"the routine redefined between loops",
         {withElse, "X:n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 300) ; } ;", exitDoIf,
          "X:do repeat { n += 1 ; exitdo_if (n >= 310) ; } ;", withElse,
          "X:do repeat { n += 1 ; exitdo_if (n >= 600) ; } ; n ;"},
         nullptr},
    });
    ExpectSameCases(
        {
            {"a debugger attached in a later pass",
             {withElse, "X:main := fnt: () { n := 0 ; do repeat { n += 1 ; exitdo_if (n >= 300) ; if (n = 204) then {"
                        " custom 9105 ; } endif ; } ; n ; } ;"},
             nullptr},
        },
        0, true);
}
