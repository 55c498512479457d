// The XMIV do loop of a condition block alone, whose passes run in the
// execution loop (the condition a frame before each pass), and bodies run
// through a name without a frame of their own by the execution loop: a body that is one IF_THEN (the run-time library's "@:_If", whose
// list the caller pushes) decided at once with its branch as the one
// frame, and a body that is one fold of the two top objects (the library's
// "@:Add" and its kin, which `+=` and the like call). Each case runs on
// the fast path (empty debug slot) and on the general path (a silent
// debugger attached) and must leave the same codes, stacks, dictionaries,
// failed objects and output; the loops run several passes, so that the
// bodies' threaded forms are made and used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CycleCollector.h"
#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

using Case = TextCase;

void ExpectSame(const std::vector<Case>& cases, int32_t maxDepth = 0) { ExpectSameCases(cases, maxDepth); }

}  // namespace

TEST(MivXmivIf, IfsOfEveryShape) {
    ExpectSame({
        {"if and else",
         {"X:a := 0 ; b := 0 ; do i from 1 to 6 { if (i > 2) then { a += 1 ; } else { b += 1 ; } endif ; } ; a ; b ;"},
         "4 2"},
        {"a second condition",
         {"X:a := 0 ; b := 0 ; c := 0 ; do i from 1 to 9 {"
          " if (i < 3) then { a += 1 ; } (i < 6) then { b += 1 ; } else { c += i ; } endif ; } ; a ; b ; c ;"},
         "2 3 30"},
        {"no branch taken", {"X:a := 0 ; do i from 1 to 5 { if (i > 9) then { a += 1 ; } endif ; } ; a ;"}, "0"},
        {"an empty branch", {"X:a := 0 ; do i from 1 to 5 { if (i > 2) then { } else { a += 1 ; } endif ; } ; a ;"}, "2"},
        {"a condition that is no operation",
         {"X:f := fnt: (x) { (x > 2) ; } ; a := 0 ; do i from 1 to 5 { if f(i) then { a += 1 ; } endif ; } ; a ;"},
         "3"},
        {"a condition on a data field",
         {"X:p := data: { k := 3 ; } ; a := 0 ; do i from 1 to 5 { if (i > p.k) then { a += 1 ; } endif ; } ; a ;"},
         "2"},
        {"nested ifs",
         {"X:a := 0 ; do i from 1 to 8 { if (i > 2) then { if (i < 6) then { a += 10 ; } else { a += 1 ; } endif ; }"
          " endif ; } ; a ;"},
         "33"},
        {"exitdo and donext in a branch",
         {"X:a := 0 ; do i from 1 to 9 { if (i = 3) then { donext ; } endif ; if (i = 6) then { exitdo ; } endif ;"
          " a += i ; } ; a ;"},
         "12"},
        {"an if in a function", {"X:f := fnt: (x) { if (x > 2) then { 1 ; } else { 0 ; } endif ; } ; a := 0 ;"
                                 " do i from 1 to 5 { a += f(i) ; } ; a ;"},
         "3"},
        {"a while-style do",
         {"X:n := 0 ; s := 0 ; do while (n < 7) { n += 1 ; if (n > 4) then { s += n ; } endif ; } ; s ;"},
         "18"},
        {"an MIV body that is one if_then",
         {"pick := { `if_then } ; n := 0 ; m := 0 ;",
          "do_loops { `pick [ { `( `n `< 2 `) } , { `n `:= `( `n `+ 1 `) } , { `m `:= `( `m `+ 1 `) } ] } 4 ; n ; m ;"},
         "2 2"},
    });
}

TEST(MivXmivIf, FoldsOfEveryKind) {
    ExpectSame({
        {"numbers",
         {"X:a := 1 ; b := 100 ; c := 2.5 ; do i from 1 to 5 { a += i ; b -= i ; c += 0.5 ; } ; a ; b ; c ;"},
         "16 85 d:5"},
        {"texts and sequences",
         {"X:t := \"a\" ; s := [ ] ; do i from 1 to 4 { t += \"b\" ; s += i ; } ; t ; s ;"},
         nullptr},
        {"a wrap-around", {"X:a := 2147483645 ; do i from 1 to 5 { a += 1 ; } ; a ;"}, "-2147483646"},
        {"a fold that fails",
         {"X:a := 0 ; do i from 1 to 5 { if (i = 3) then { a := \"t\" ; } endif ; a += data: { } ; } ;"},
         nullptr},
        {"an MIV body that is one fold",
         {"minus := { `start_op , `roll 1 3 , `end_op `&sub } ; a := 100 ; do_loops { `a `:= `minus `a 3 } 4 ; a ;"},
         "88"},
    });
}

TEST(MivXmivIf, NamesRedefinedMidway) {
    ExpectSame({
        {"the library's if",
         {"X:a := 0 ; do i from 1 to 4 { if (i > 1) then { a += 1 ; } endif ; } ;",
          "@:_If := { `pop , 9 } ;", "X:do i from 1 to 3 { if (i > 1) then { a += 1 ; } endif ; } ; a ;"},
         nullptr},
        {"the library's if made a switch-like body of two",
         {"X:a := 0 ; do i from 1 to 4 { if (i > 1) then { a += 1 ; } endif ; } ;",
          "@:_If := { 1 `pop , `if_then } ;", "X:do i from 1 to 3 { if (i > 1) then { a += 1 ; } endif ; } ; a ;"},
         nullptr},
        {"the library's addition",
         {"X:a := 0 ; do i from 1 to 4 { a += i ; } ;",
          "@:Add := { `start_op , `roll 1 3 , `end_op `&mult } ;", "X:do i from 1 to 3 { a += 2 ; } ; a ;"},
         "80"},
        {"the library's addition made longer",
         {"X:a := 0 ; do i from 1 to 4 { a += i ; } ;",
          "@:Add := { `start_op , `roll 1 3 , `end_op `&add , `pop 1 } ;", "X:do i from 1 to 3 { a += 2 ; } ; a ;"},
         "16"},
        {"a name the branch assigns, redefined inside it",
         {"X:a := 0 ; do i from 1 to 6 { if (i = 3) then { a := \"x\" ; } else { a += 1 ; } endif ; } ; a ;"},
         nullptr},
        {"a name of the condition, redefined inside the branch",
         {"X:k := 0 ; n := 0 ; do i from 1 to 6 { if (k < 3) then { k += 2 ; n += 1 ; } endif ; } ; n ; k ;"},
         "2 4"},
    });
}

// A list element followed by a name is decided from the element, never
// pushed, only where the name is a body of one IF_THEN (the library's `if`
// or any other name of such a body); before any other name the list is
// pushed and the name runs as it stands.
TEST(MivXmivIf, ListsBeforeNames) {
    ExpectSame({
        {"a body of one other command",
         {"cnt := { `size } ; t := { `cnt [ { `( 1 `< 2 `) } , { 5 } ] } ; t t t t ;"}, nullptr},
        {"data under the name",
         {"k := [ 7 ] ; t := { `k [ { `( 1 `< 2 `) } , { 5 } ] } ; t t t ;"}, nullptr},
        {"a function under the name, and a name found nowhere",
         {"X:f := fnt: (l) { l ; } ; do i from 1 to 3 { x := f([ i 2 ]) ; } ; x ;",
          "t := { `nowhere [ { 1 } , { 5 } ] } ; t t ;"},
         nullptr},
        {"another name of a body of one IF_THEN, and the library's if redefined between runs",
         {"pick := { `if_then } ; t := { `pick [ { `( 1 `< 2 `) } , { 5 } , { 6 } ] } ; t t t ;",
          "u := { `@:_If [ { `( 2 `< 1 `) } , { 5 } , { 6 } ] } ; u u ;", "@:_If := { `pop , 9 } ;", "u u ;",
          "pick := { `size } ; t t t t ;"},
         nullptr},
        {"a condition that cannot be answered at once, then one that can",
         {"X:t := \"s\" ; n := 0 ; do i from 1 to 4 { if (t = \"s\") then { n += 1 ; } endif ; if (i > 2) then"
          " { t := i ; } endif ; } ; n ;"},
         nullptr},
        {"a branch that ends the body that runs it",
         {"X:f := fnt: (a) { if (a > 2) then { a ; exitdo ; } else { donext ; } endif ; 7 ; } ; s := 0 ;"
          " do i from 1 to 5 { s := (s + f(i)) ; } ; s ;"},
         nullptr},
    });
}

TEST(MivXmivIf, ErrorsInsideBranches) {
    ExpectSame({
        {"an unknown name in a branch", {"X:do i from 1 to 5 { if (i > 2) then { x := nowhere ; } endif ; } ;"}, nullptr},
        {"a failed fold in an else branch",
         {"X:a := 0 ; do i from 1 to 5 { if (i < 3) then { a += 1 ; } else { a += \"t\" ; a -= 1 ; } endif ; } ; a ;"},
         nullptr},
        {"a failure deep in nested branches",
         {"X:do i from 1 to 5 { if (i > 1) then { if (i > 3) then { custom 17 196612 ; } endif ; } endif ; } ;"},
         nullptr},
        {"a condition that fails", {"X:t := \"s\" ; do i from 1 to 5 { if ((t - i) > 2) then { a := 1 ; } endif ; } ;"},
         nullptr},
    });
}

// The nesting bound met at every depth with ifs and folds in a recursion.
TEST(MivXmivIf, TheNestingBoundAtEveryDepth) {
    for (int32_t depth = 10; depth <= 50; depth += 1)
        ExpectSame({{"recursion through ifs",
                     {"X:s := 0 ; f := fnt: (n) { if (n = 0) then { s += 1 ; } else { s += n ; x := f((n - 1)) ; } endif ; } ;"
                      " do i from 1 to 2 { r := f(2) ; } ; r := f(7) ; s ;"},
                     nullptr}},
                   depth);
}

// A debugger attached midway: between passes, and inside a branch whose
// frame stands for the library's "if".
TEST(MivXmivIf, DebuggerAttachedMidway) {
    const char* const kTexts[] = {
        "X:main := fnt: () { a := 0 ; do i from 1 to 6 { if (i > 2) then { a += 1 ; } else { a -= 1 ; } endif ;"
        " if (i = 3) then { custom 9105 ; } endif ; } ; a ; } ;",
        "X:main := fnt: () { a := 0 ; do i from 1 to 6 { if (i > 2) then { a += 1 ; if (i = 4) then { custom 9105 ; }"
        " endif ; a += 2 ; } endif ; } ; a ; } ;",
        "X:main := fnt: () { a := 0 ; do i from 1 to 6 { if (i > 2) then { if (i = 4) then { custom 9105 ; } endif ;"
        " a += \"t\" ; } endif ; } ; a ; } ;",
    };
    for (const char* text : kTexts) ExpectSameScenarioOnBothPaths(text, DefinedThenCalled({text}));
}

TEST(MivXmivIf, LoopsOfAConditionBlock) {
    ExpectSame({
        {"a while-style do with an if",
         {"X:n := 0 ; t := 0 ; c := 0 ; do while (n < 9) { n += 1 ; if (t = 0) then { t := 1 ; c += 1 ; } else"
          " { t := 0 ; } endif ; } ; n ; c ;"},
         "9 5"},
        {"a condition false at once", {"X:n := 5 ; do while (n < 2) { n += 1 ; } ; n ;"}, "5"},
        {"a condition that calls a function",
         {"X:lt := fnt: (a b) { (a < b) ; } ; n := 0 ; do while lt(n 6) { n += 2 ; } ; n ;"},
         "6"},
        {"a condition block of several statements",
         {"X:n := 0 ; k := 0 ; do while { k += 1 ; (n < 4) ; } { n += 1 ; } ; n ; k ;"},
         "4 5"},
        {"exitdo, donext and exitdo_if",
         {"X:n := 0 ; s := 0 ; do while (n < 20) { n += 1 ; if (n = 3) then { donext ; } endif ;"
          " exitdo_if (n > 7) ; s += n ; } ; n ; s ;"},
         "8 25"},
        {"nested while-style loops",
         {"X:i := 0 ; s := 0 ; do while (i < 4) { i += 1 ; j := 0 ; do while (j < i) { j += 1 ; s += j ; } ; } ; s ;"},
         "20"},
        {"a condition that gives no number",
         {"X:n := 0 ; do while { n += 1 ; if (n > 3) then { \"t\" ; } else { 1 ; } endif ; } { } ; n ;"},
         nullptr},
        {"a condition that leaves nothing", {"X:n := 0 ; do while { n += 1 ; } { } ;"}, nullptr},
        {"a condition that fails", {"X:n := 0 ; do while ((n + \"t\") < 3) { n += 1 ; } ; n ;"}, nullptr},
        {"a body that fails", {"X:n := 0 ; do while (n < 5) { n += 1 ; if (n = 3) then { x := nowhere ; } endif ; } ;"},
         nullptr},
        {"names of the condition redefined in the body",
         {"X:n := 0 ; m := 3 ; do while (n < m) { n += 1 ; if (n = 2) then { m := 6 ; } endif ; } ; n ;"},
         "6"},
    });
    for (int32_t depth = 6; depth <= 30; depth += 1)
        ExpectSame({{"the nesting bound",
                     {"X:f := fnt: (k) { n := 0 ; do while (n < k) { n += 1 ; if (n = 2) then { x := f((k - 1)) ; } endif ;"
                      " } ; n ; } ; do while (0 > 1) { } ; r := f(4) ;"},
                     nullptr}},
                   depth);
    const char* const kMidway =
        "X:main := fnt: () { n := 0 ; s := 0 ; do while (n < 8) { n += 1 ; s += n ;"
        " if (n = 3) then { custom 9105 ; } endif ; } ; s ; } ;";
    ExpectSameScenarioOnBothPaths(kMidway, DefinedThenCalled({kMidway}));
}

// The list an IF_THEN or SWITCH decided at once takes off the stack is let
// go with one count down where another holder keeps it (the body that
// pushed it, the chosen branch's frame) and by the general release
// otherwise (a list made while the body runs). Whatever path runs, every
// container the scripts made is gone once the interpreter is, and the two
// paths leave the same codes, stacks and output.
TEST(MivXmivIf, DecidedListsLetGo) {
    const std::vector<Case> cases = {
        {"a branch, an else and no branch taken",
         {"X:a := 0 ; b := 0 ; do i from 1 to 6 { if (i > 2) then { a += 1 ; } else { b += 1 ; } endif ;"
          " if (i > 9) then { a += 100 ; } endif ; } ; a ; b ;"},
         "4 2"},
        {"an empty branch and a branch of stack work alone",
         {"X:a := 0 ; do i from 1 to 5 { if (i > 2) then { } else { a += 1 ; } endif ; } ; a ;",
          "do_loops { `if_then [ { `( 1 `> 0 `) } , { `pop } ] 1 } 3 ; 7 ;"},
         "2 7"},
        {"a list copied while the body runs (no other holder)",
         {"pick := { `if_then } ; n := 0 ;",
          "do_loops { `pick `custom 10277 [ { `( `n `< 2 `) } , { `n `:= `( `n `+ 1 `) } ] } 4 ; n ;",
          "do_loops { `if_then `custom 10277 [ { `( `n `< 9 `) } , { `n `:= `( `n `+ 1 `) } ] } 3 ; n ;"},
         "2 5"},
        {"names redefined midway and errors in the condition",
         {"X:a := 0 ; k := 2 ; do i from 1 to 6 { if (i > k) then { a += 1 ; k := 4 ; } endif ; } ; a ;",
          "X:do i from 1 to 3 { if ((i + \"t\") > 1) then { a += 1 ; } endif ; } ;"},
         nullptr},
        {"a SWITCH over a number",
         {"X:a := 0 ; do i from 1 to 5 { when i is 2 then { a += 10 ; } 4 then { a += 1 ; } else { }"
          " endwhen ; } ; a ;"},
         "11"},
    };
    ExpectSame(cases);
    ExpectNoContainersLeft(cases);
}
