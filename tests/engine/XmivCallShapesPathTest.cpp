// XMIV calls of many shapes, and the names a loop of calls looks up, on the
// fast path (empty debug slot) and on the general path (a silent debugger
// attached): the same codes, stacks, dictionaries, failed objects and
// output. The call routine checks the function and takes its dictionary
// off in its own elements, so a helper redefined under its name changes no
// call; names of the run-time library found below the script's variables,
// and names that share a set of the interpreter's name cache, are found
// again after every change that could hide or replace them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CycleCollector.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Translator.h"
#include "platform/Console.h"
#include "platform/String.h"
#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

using Case = TextCase;

// Hands the cases to ExpectSameCases with 0 in the place the nesting-bound loops below fill with a
// depth; calledMain is passed on unchanged, and the cases whose texts define main set it to true.
void ExpectSame(const std::vector<Case>& cases, bool calledMain = false) { ExpectSameCases(cases, 0, calledMain); }

}  // namespace

// Each case puts its calls inside a do loop, so a function is called several times in one run; the
// third field, where it is not nullptr, holds the values the traces below work out.
TEST(MivXmivCallShapes, CallsOfManyShapes) {
    // Worked values: f(s 2 1) is s + 2 − 1, so six passes from 0 give 6; h(x) = x² − (x − 1)² = 2x
    // − 1 and 1 + 3 + 5 + 7 + 9 = 25; p(b e) multiplies b into 1 e times, so p(3 5) = 243; each
    // pass of the last case adds v1 to v9, 45, and five passes give 225.
    ExpectSame({
        {"three parameters and a local",
         {"X:f := fnt: (a b c) { t := (a + b) ; (t - c) ; } ; s := 0 ; do i from 1 to 6 { s := f(s 2 1) ; } ; s ;"},
         "6"},
        {"nested calls inside an expression",
         {"X:sq := fnt: (x) { (x * x) ; } ; h := fnt: (x) { (sq(x) - sq((x - 1))) ; } ; n := 0 ;"
          " do i from 1 to 5 { n := (n + h(i)) ; } ; n ;"},
         "25"},
        {"a call as an argument of a call",
         {"X:inc := fnt: (a) { (a + 1) ; } ; add := fnt: (a b) { (a + b) ; } ; r := 0 ;"
          " do i from 1 to 4 { r := add(inc(r) inc(i)) ; } ; r ;"},
         nullptr},
        {"a call in a condition",
         {"X:odd := fnt: (a) { (a - ((a / 2) * 2)) ; } ; n := 0 ;"
          " do i from 1 to 7 { if (odd(i) = 1) then { n += i ; } else { n -= 1 ; } endif ; } ; n ;"},
         nullptr},
        {"recursion with a local and two parameters",
         {"X:p := fnt: (b e) { if (e = 0) then { 1 ; exitdo ; } endif ; h := p(b (e - 1)) ; (h * b) ; } ;"
          " do i from 1 to 3 { r := p(2 i) ; } ; r := p(3 5) ; r ;"},
         "243"},
        {"mutual recursion",
         {"X:ev := fnt: (n) { if (n = 0) then { 1 ; exitdo ; } endif ; od((n - 1)) ; } ;"
          " od := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; ev((n - 1)) ; } ;"
          " do i from 1 to 6 { r := ev(i) ; } ; r ;"},
         nullptr},
        {"a local that hides a global, the global changed between calls",
         {"X:t := 5 ; f := fnt: (a) { t := (a * 2) ; (t + 1) ; } ; do i from 1 to 3 { x := f(i) ; t := i ; } ; x ; t ;"},
         nullptr},
        {"many names in one loop",
         {"X:f := fnt: (a b) { (a + b) ; } ; v1 := 1 ; v2 := 2 ; v3 := 3 ; v4 := 4 ; v5 := 5 ; v6 := 6 ;"
          " v7 := 7 ; v8 := 8 ; v9 := 9 ; s := 0 ;"
          " do i from 1 to 5 { s := f(s v1) ; s := f(s v2) ; s := f(s v3) ; s := f(s v4) ; s := f(s v5) ;"
          " s := f(s v6) ; s := f(s v7) ; s := f(s v8) ; s := f(s v9) ; } ; s ;"},
         "225"},
    });
}

// In the third case the checking helper is emptied and g is the number 5, so calling a number must
// still come out the same on both paths; the given 4 in the first two is f(3) = 3 + 1.
TEST(MivXmivCallShapes, TheHelpersRedefinedChangeNoCall) {
    // The call routine names neither helper: a call after either is
    // redefined gives what it gave before, on both paths.
    ExpectSame({
        {"the helper that takes the dictionary off",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:~Leave := { `set_stack 3 , `pop , `set_stack 1 , 7 } ;",
          "X:do i from 1 to 3 { x := f(i) ; } ; x ;"},
         "4"},
        {"the helper that checks the function",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;", "@:~NeedFunction := { 5 } ;",
          "X:do i from 1 to 3 { x := f(i) ; } ; x ;"},
         "4"},
        {"not a function, the checking helper redefined",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;", "@:~NeedFunction := { } ;",
          "X:g := 5 ; y := g(1) ;"},
         nullptr},
    });
}

// Each case changes a library name between texts, after calls have already used it, so the next
// text runs against the changed dictionary.
TEST(MivXmivCallShapes, LibraryNamesChangedBetweenPasses) {
    // Worked values: with @:Add replaced by a body that pops two objects and pushes 40, every n +=
    // 1 of the last loop leaves 40; with @:Call so replaced, inc(n) leaves 9. In the next three
    // cases g defines @:Dupl or @:Call with new_dict_item inside its own call, so f(n) after g
    // returns must find the library's entry again; the fifth calls f through @:Call both before
    // and after that definition.
    ExpectSame({
        {"a routine of the library redefined between loops",
         {"X:n := 0 ; do i from 1 to 3 { n += 1 ; } ;", "@:Add := { `pop , `pop , 40 } ;",
          "X:do i from 1 to 3 { n += 1 ; } ; n ;"},
         "40"},
        {"a routine hidden by a variable of the same name above it",
         {"X:inc := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { n := inc(n) ; } ;",
          "@:Call := { `pop , `pop , 9 } ;", "X:do i from 1 to 3 { n := inc(n) ; } ; n ;"},
         "9"},
        {"a routine hidden inside a call",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { n := f(n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `@:Dupl `new_dict_item \"@:Dupl\" { `pop , 8 } , `a , `@:Dupl } ;",
          "X:do i from 1 to 3 { x := g(i) ; n := f(n) ; } ; x ; n ;"},
         nullptr},
        {"the call routine hidden inside a call, then that call's end",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { n := f(n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `@:Call `new_dict_item \"@:Call\" { `pop , `pop , 9 } , `@:Call `f `a , 5 } ;",
          "X:do i from 1 to 3 { x := g(i) ; n := f(n) ; } ; x ; n ;"},
         nullptr},
        {"the call routine redefined inside a call, errors after it",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { n := f(n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `@:Call `f `a , `new_dict_item \"@:Call\" { `pop , `pop , 9 } , `set_stack 3 ,"
          " `pop , `set_stack 1 , `@:Call `f `a } ;",
          "X:do i from 1 to 2 { x := g(i) ; } ; x ; n := f(n) ; n ;"},
         nullptr},
        {"an if and a call with the library dictionary replaced in place",
         {"X:f := fnt: (a) { if (a > 1) then { (a * 2) ; } else { a ; } endif ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "set_stack 3 ; copy 2 ; set_stack 1 ;", "X:do i from 1 to 3 { x := f(i) ; } ; x ;"},
         nullptr},
    });
}

TEST(MivXmivCallShapes, DebuggerAttachedMidway) {
    // Both cases run through main (true) and put the custom step in a function called from the
    // loop: f at a = 3, with a local and three parameters, and sq at x = 2, reached from h(2) and
    // from h(3).
    ExpectSame(
        {
            {"inside a function with a local and three parameters",
             {"X:f := fnt: (a b c) { t := (a + b) ; if (a = 3) then { custom 9105 ; } endif ; (t - c) ; } ;"
              " main := fnt: () { s := 0 ; do i from 1 to 5 { s := f(i s 1) ; } ; s ; } ;"},
             nullptr},
            {"inside a nested call in an expression",
             {"X:sq := fnt: (x) { if (x = 2) then { custom 9105 ; } endif ; (x * x) ; } ;"
              " h := fnt: (x) { (sq(x) - sq((x - 1))) ; } ;"
              " main := fnt: () { n := 0 ; do i from 1 to 4 { n := (n + h(i)) ; } ; n ; } ;"},
             nullptr},
        },
        true);
}

// Functions whose body is one operation, called with no frame at all where
// the operation can be done at once (and with their frames where it
// cannot): functions and globals redefined between calls, operations that
// fail or cannot be done at once, bodies that assign, calls nested in
// calls and in a recursion near the nesting bound, and a debugger attached
// between calls.
TEST(MivXmivCallShapes, BodiesOfOneOperation) {
    // Worked values: inc runs 4000 times from 0, so n = 4000, and r(m) adds 1 per level, so r(900)
    // = 900; after the three loops of the fifth case x = f(3) = 3 + 1, y = 3 − 1 and z = 3 × 3,
    // giving 4 2 9; in the sixth f(3) = 3 + 3 = 6, and a is raised three times from 100 to 103.
    const std::vector<Case> cases = {
        {"one parameter, in a loop",
         {"X:inc := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 9 { n := inc(n) ; } ; n ;"}, "9"},
        {"more calls than the levels that nest in C++, then a deep recursion",
         {"X:inc := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 4000 { n := inc(n) ; } ;"
          " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (r((m - 1)) + 1) ; } ; x := r(900) ; n ; x ;"},
         "4000 900"},
        {"no parameter, and three",
         {"X:k := fnt: () { (2 * 3) ; } ; f := fnt: (a b c) { (b - c) ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + k()) ; s := (s + f(i s 1)) ; } ; s ;"},
         nullptr},
        {"a global read by the operation, changed between calls",
         {"X:g := 5 ; f := fnt: (a) { (a * g) ; } ; s := 0 ; do i from 1 to 4 { s := (s + f(i)) ; g := (g + 1) ; } ; s ; g ;"},
         nullptr},
        {"the function redefined between calls, also as a body of two elements",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "X:f := fnt: (a) { (a - 1) ; } ; do i from 1 to 3 { y := f(i) ; } ;",
          "X:f := fnt: (a) { t := 3 ; (a * t) ; } ; do i from 1 to 3 { z := f(i) ; } ; x ; y ; z ;"},
         "4 2 9"},
        {"a parameter's name also a global",
         {"X:a := 100 ; f := fnt: (a) { (a + a) ; } ; do i from 1 to 3 { x := f(i) ; a := (a + 1) ; } ; x ; a ;"},
         "6 103"},
        {"operations that fail or cannot be done at once",
         {"X:f := fnt: (a) { (12 / (a - 3)) ; } ; do i from 1 to 5 { x := f(i) ; } ;",
          "X:g := fnt: (a) { (a + \"x\") ; } ; y := g(\"a\") ; z := g(1) ;",
          "X:h := fnt: (a) { (a + 1) ; } ; w := h(1.5) ; v := h(\"s\") ;"},
         nullptr},
        {"a body that assigns a global, and one that assigns a new name",
         {"X:g := 0 ; f := fnt: (a) { g := (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ; g ;",
          "X:h := fnt: (a) { q := (a * 2) ; } ; do i from 1 to 3 { y := h(i) ; } ;"},
         nullptr},
        {"too few arguments",
         {"X:f := fnt: (a b) { (a + b) ; } ; x := f(1 2) ;", "f 1 @:Call ;"}, nullptr},
        {"calls in the arguments of calls",
         {"X:sq := fnt: (x) { (x * x) ; } ; add := fnt: (a b) { (a + b) ; } ; r := 0 ;"
          " do i from 1 to 4 { r := add(sq(add(i r)) sq(i)) ; } ; r ;"},
         nullptr},
    };
    // The failing cases take, in order, a division whose divisor reaches 0 at i = 3, text plus
    // text and number plus text, then a decimal and a text where an addition meets them; the
    // too-few case pushes f and a single argument before @:Call.
    ExpectSame(cases);
    // Run at each bound below: the recursion calls inc on r's result at every level, up to thirty
    // levels for r(30), and the second case nests inc sixteen deep in its own arguments, so x = 16
    // when every level completes.
    const std::vector<Case> bounded = {
        {"nested in a recursion",
         {"X:inc := fnt: (a) { (a + 1) ; } ; r := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; inc(r((n - 1))) ; } ;"
          " do i from 1 to 3 { x := r(i) ; } ; x := r(30) ;"},
         nullptr},
        {"nested in its own arguments",
         {"X:inc := fnt: (a) { (a + 1) ; } ;"
          " x := inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(0)))))))))))))))) ;"},
         nullptr},
    };
    // The dense run from 12 to 20 brackets the sixteen nested inc calls, and 30, 45 and 70 let
    // r(30) go further; each depth compares both cases once.
    for (int32_t depth : {12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 45, 70}) ExpectSameCases(bounded, depth);
    // Operations over the arguments themselves, done with no dictionary:
    // which argument a name stands for, arguments that are no numbers,
    // parameters named as the function's own entry, operands that name
    // no parameter, and the function and its arguments let go (every
    // container the scripts made is gone once the interpreter is).
    const std::vector<Case> overArguments = {
        {"two parameters of the same name: the last one is found",
         {"X:f := fnt: (a a) { (a - 1) ; } ; s := 0 ; do i from 1 to 4 { s := (s + f(i 10)) ; } ; s ;"}, "36"},
        {"the order of the arguments, each operand a parameter",
         {"X:f := fnt: (a b c) { (c - a) ; } ; s := 0 ; do i from 1 to 4 { s := (s + f(i 100 (i * 3))) ; } ; s ;"},
         "20"},
        {"decimal arguments and a decimal result",
         {"X:f := fnt: (a b) { (a / b) ; } ; g := fnt: (a) { (a * 0.5) ; } ; x := f(7 2) ; y := g(3) ; z := f(1.5 0.5) ;"
          " x ; y ; z ;"},
         nullptr},
        {"unused arguments that own texts, lists and functions",
         {"X:f := fnt: (a b c) { (a + 1) ; } ; l := [ 1 2 ] ; do i from 1 to 3 { x := f(i \"text\" l) ; y := f(i f l) ; } ;"
          " x ; y ; l ;"},
         nullptr},
        {"an argument that is no number for the operand",
         {"X:f := fnt: (a b) { (b + 1) ; } ; x := f(1 2) ; y := f(1 \"t\") ; z := f(1 [ 3 ]) ;"}, nullptr},
        {"a parameter named as the function's entry",
         {"g := @:FntDef [ \"@:~f\" ] { `( `@:~f `+ 1 `) } ;", "X:x := g(4) ; y := g(5) ;"}, nullptr},
        {"a parameter made no text in place after calls",
         {"g := @:FntDef [ \"a\" ] { `( 2 `* 3 `) } ;",
          "X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; w := g(i) ; } ;",
          "f ; 1 ; get ; 5 ; 1 ; put ; pop ; pop ; g ; 1 ; get ; 5 ; 1 ; put ; pop ; pop ;",
          "X:y := f(2) ; do i from 1 to 2 { z := f(i) ; } ;", "X:v := g(2) ; do i from 1 to 2 { u := g(i) ; } ;"},
         nullptr},
        {"the operand names the function's entry",
         {"g := @:FntDef [ \"a\" ] { `( `@:~f `+ `a `) } ;", "X:x := g(4) ;"}, nullptr},
        {"the operator after both operands",
         {"g := @:FntDef [ \"a\" \"b\" ] { `( `a `b `- `) } ;", "X:s := 0 ; do i from 1 to 3 { s := (s + g(10 i)) ; } ; s ;"},
         "-24"},
        {"an argument pushed with another action",
         {"X:f := fnt: (a) { (a + 1) ; } ; x := f(1) ;", "5 set_cur_act 3 f @:Call ;"}, nullptr},
        {"the function let go by its own call: defined in place and called once",
         {"X:x := 0 ; do i from 1 to 3 { x := (x + fnt: (a) { (a * 2) ; }(i)) ; } ; x ;"}, nullptr},
        {"a parameter that hides a global of the same name read by another function",
         {"X:a := 7 ; f := fnt: (a) { (a + 1) ; } ; g := fnt: (b) { (a + b) ; } ; s := 0 ;"
          " do i from 1 to 3 { s := (s + f(i)) ; s := (s + g(i)) ; a := (a + 1) ; } ; s ; a ;"},
         nullptr},
    };
    // Worked values: f(a a) reads the second a, so f(i 10) = 9 and four passes give 36; f(i 100
    // 3i) is 3i − i = 2i, summing to 20; g(10 i) in postfix gives i − 10 on each pass, −9 − 8 − 7
    // = −24. The put steps in the seventh case replace a parameter name of f and of g with the
    // number 5, after the calls that worked out their places.
    ExpectSame(overArguments);
    // Given the same list, so the texts, lists and functions passed as unused arguments and the
    // function made and called once are counted as well.
    ExpectNoContainersLeft(overArguments);
    // Both run through main: the custom step falls between calls at i = 3, or inside g at a = 2
    // just before g calls f.
    ExpectSame({{"a debugger attached between calls",
                 {"X:f := fnt: (a) { (a * 3) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { s := (s + f(i)) ; if (i = 3) then { custom 9105 ; } endif ; } ; s ; } ;"},
                 nullptr},
                {"a debugger attached inside a call of a function that calls one",
                 {"X:f := fnt: (a) { (a * 3) ; } ; g := fnt: (a) { if (a = 2) then { custom 9105 ; } endif ; f(a) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 4 { s := (s + g(i)) ; s := (s + f(i)) ; } ; s ; } ;"},
                 nullptr}},
               true);
}

// A body of one operation has the places of its operands worked out once
// for its form and parameter names: the names changed in place (swapped,
// renamed, the same characters in new texts), the body changed in place,
// one body under two parameter lists called in turn, a global of a
// parameter's name changed, errors inside, and a debugger attached between
// calls, each compared with the general path.
TEST(MivXmivCallShapes, OneOperationPlacesWorkedOutAgain) {
    // Worked values: before the swap f(i 10) = i − 10 adds −9 − 8 − 7 = −24; with the names
    // swapped the same call gives 10 − i, adding 24, for 0. Renaming the parameter to z leaves a
    // to the global: 2 + 3 + 4 = 9 first, then 101 + 102 + 103 = 306 as a rises, 315 with a at
    // 103. New texts of the same names keep b × a = 2i: 12 twice, 24.
    const std::vector<Case> cases = {
        {"the parameters swapped in place between calls",
         {"X:f := fnt: (a b) { (a - b) ; } ; s := 0 ; do i from 1 to 3 { s := (s + f(i 10)) ; } ;",
          "f ; 1 ; get ; \"b\" ; 1 ; put ; \"a\" ; 2 ; put ; pop ; pop ;",
          "X:do i from 1 to 3 { s := (s + f(i 10)) ; } ; s ;"},
         "0"},
        {"a parameter renamed in place: its operand is then a global",
         {"X:a := 100 ; f := fnt: (a) { (a + 1) ; } ; s := 0 ; do i from 1 to 3 { s := (s + f(i)) ; } ;",
          "f ; 1 ; get ; \"z\" ; 1 ; put ; pop ; pop ;",
          "X:do i from 1 to 3 { s := (s + f(i)) ; a := (a + 1) ; } ; s ; a ;"},
         "315 103"},
        {"the same names in new texts put in place",
         {"X:f := fnt: (a b) { (b * a) ; } ; s := 0 ; do i from 1 to 3 { s := (s + f(i 2)) ; } ;",
          "f ; 1 ; get ; \"a\" ; 1 ; put ; \"b\" ; 2 ; put ; pop ; pop ;",
          "X:do i from 1 to 3 { s := (s + f(i 2)) ; } ; s ;"},
         "24"},
        {"the body changed in place between calls",
         {"X:f := fnt: (a b) { (a + b) ; } ; s := 0 ; do i from 1 to 3 { s := (s + f(i 10)) ; } ;",
          "f ; 2 ; get ; 7 ; 4 ; put ; pop ; pop ;", "X:do i from 1 to 3 { s := (s + f(i 10)) ; } ; s ;"},
         "87"},
        {"one body under two parameter lists, called in turn",
         {"X:f := fnt: (a b) { (a - b) ; } ;", "g := f 2 get [ \"b\" \"a\" ] @:FntDef ;",
          "X:s := 0 ; do i from 1 to 4 { s := (s + f(i 10)) ; s := ((s * 2) + g(i 10)) ; } ; s ;"},
         nullptr},
        {"the function redefined with the parameters in the other order in each pass",
         {"X:s := 0 ; do i from 1 to 4 { if ((i % 2) = 0) then { f := fnt: (a b) { (a - b) ; } ; } else {"
          " f := fnt: (b a) { (a - b) ; } ; } endif ; s := ((s * 3) + f(i 10)) ; } ; s ;"},
         nullptr},
        {"a global of a parameter's name changed between calls, and a second function over it",
         {"X:b := 1 ; f := fnt: (a) { (a - b) ; } ; g := fnt: (b) { (b - b) ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + f(i)) ; s := (s + g(i)) ; b := (b + i) ; } ; s ; b ;"},
         "-4 11"},
        {"an error inside after calls worked out",
         {"X:f := fnt: (a) { (12 / (a - 3)) ; } ; g := fnt: (a) { (12 / a) ; } ; s := 0 ;"
          " do i from 1 to 5 { s := (s + g((3 - i))) ; } ;"},
         nullptr},
    };
    // More values: the first loop of the body case gives 11 + 12 + 13 = 36, and after the put each
    // call gives 17, 51 more, 87; in the global case g is b − b = 0, while f(i) = i − b with b at
    // 1, 2, 4, 7 gives 0, 0, −1, −3, so s = −4 and b ends at 11.
    ExpectSame(cases);
    // The same list again, so the functions made by the redefinitions and by @:FntDef from f's
    // body are counted too.
    ExpectNoContainersLeft(cases);
    // f and g take their parameters in opposite orders over the same (b − a), so their places
    // differ; the custom step comes at i = 3, between calls.
    ExpectSame({{"a debugger attached between calls whose places are worked out",
                 {"X:f := fnt: (a b) { (b - a) ; } ; g := fnt: (b a) { (b - a) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { s := (s + f(i 1)) ; s := (s + g(i 1)) ;"
                  " if (i = 3) then { custom 9105 ; } endif ; } ; s ; } ;"},
                 nullptr}},
               true);
}

// Functions whose body begins with an `if` whose branch returns a value at
// once (a recursion's base case), answered with no dictionary and no frame
// where the condition holds (and through their frames where it does not or
// where anything else is met): a parameter or a number returned, each
// comparison, operands of both orders, parameters of the same name, values
// that are no INT, names of the call's own entries, the library's `if` and
// exitdo redefined or hidden between calls, a recursion near the nesting
// bound, a debugger attached midway.
TEST(MivXmivCallShapes, BodiesThatReturnAtOnce) {
    // Worked values: with 1 < 2 always true f gives 3, so 333, and g·10 + h gives 33 a pass,
    // 333333; once g's parameter is named @:~ExitDo and h's @:_If, both give 5, 555555. With
    // @:~ExitDo := { 3 } the branch no longer ends f, which gives 5 for i 0 to 3: 5555. The branch
    // set to 7 turns 0, 1, 5, 5 (155) into 7, 7, 5, 5 (7755); the changed condition keeps f(0) = 0
    // but sends f(1) to 5, so 0, 5, 55, 555.
    ExpectSame({
        {"fib, a parameter returned",
         {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
          " r := fib(12) ; r ;"},
         "144"},
        {"a number returned, each comparison, the number first",
         {"X:a := fnt: (n) { if (n = 0) then { 7 ; exitdo ; } endif ; (a((n - 1)) + 1) ; } ;"
          " b := fnt: (n) { if (3 >= n) then { -1 ; exitdo ; } endif ; (b((n - 1)) * 2) ; } ;"
          " c := fnt: (n) { if (n <> 9) then { n ; exitdo ; } endif ; 99 ; } ;"
          " d := fnt: (n) { if (n > 5) then { n ; exitdo ; } endif ; d((n + 2)) ; } ;"
          " e := fnt: (n) { if (n <= 1) then { 1 ; exitdo ; } endif ; (n * e((n - 1))) ; } ;"
          " s := 0 ; do i from 0 to 6 { s := (s + a(i) + b(i) + c(i) + d(i) + e(i)) ; } ; s ; c(9) ;"},
         nullptr},
        {"two parameters compared, the second returned; the same name twice",
         {"X:g := fnt: (x y) { if (x < y) then { y ; exitdo ; } endif ; g(y (x + 1)) ; } ;"
          " h := fnt: (n n) { if (n = 1) then { n ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 2 { a := g(5 2) ; b := g(1 9) ; c := h(1 2) ; d := h(2 1) ; } ; a ; b ; c ; d ;"},
         nullptr},
        {"values that are no INT, a global in the condition",
         {"X:f := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; 5 ; } ; k := 3 ;"
          " q := fnt: (n) { if (n < k) then { n ; exitdo ; } endif ; 6 ; } ;"
          " k := fnt: (a b) { if (a < 2) then { b ; exitdo ; } endif ; 5 ; } ;"
          " do i from 1 to 2 { a := f(1.5) ; b := f(\"a\") ; c := f(1) ; d := q(1) ; e := q(4) ; g := f(2.5) ;"
          " h := k(1 \"t\") ; l := k(1 [ 3 ]) ; m := k(1 2.5) ; o := k(1 k) ; } ; a ; b ; c ; d ; e ; g ; h ; l ; m ;"},
         nullptr},
        {"a branch of more than the value, an else branch",
         {"X:f := fnt: (n) { if (n < 2) then { t := n ; t ; exitdo ; } endif ; 5 ; } ;"
          " g := fnt: (n) { if (n < 2) then { n ; exitdo ; } else { 8 ; } endif ; 5 ; } ;"
          " do i from 0 to 3 { x := f(i) ; y := g(i) ; } ; x ; y ; f(1) ; g(1) ;"},
         nullptr},
        {"parameters renamed as the library's exitdo and if between calls",
         {"X:f := fnt: (p) { if (1 < 2) then { 3 ; exitdo ; } endif ; 5 ; } ; s := 0 ;"
          " do i from 0 to 2 { s := ((s * 10) + f(i)) ; } ; s ;",
          "X:g := fnt: (p) { if (1 < 2) then { 3 ; exitdo ; } endif ; 5 ; } ; h := fnt: (p) { if (1 < 2) then { 3 ;"
          " exitdo ; } endif ; 5 ; } ;",
          "X:s := 0 ; do i from 0 to 2 { s := ((s * 100) + ((g(i) * 10) + h(i))) ; } ; s ;",
          "g ; 1 ; get ; \"@:~ExitDo\" ; 1 ; put ; pop ; pop ; h ; 1 ; get ; \"@:_If\" ; 1 ; put ; pop ; pop ;",
          "X:s := 0 ; do i from 0 to 2 { s := ((s * 100) + ((g(i) * 10) + h(i))) ; } ; s ;"},
         "333 333333 555555"},
        {"exitdo redefined between calls",
         {"X:f := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; 5 ; } ; do i from 0 to 3 { x := f(i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:s := 0 ; do i from 0 to 3 { s := ((s * 10) + f(i)) ; } ; s ;"},
         "5555"},
        {"if hidden by a global between calls",
         {"X:f := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; 5 ; } ;"
          " g := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; } ;"
          " do i from 0 to 3 { x := f(i) ; y := g(i) ; } ;",
          "@:_If := { `pop , 2 } ;",
          "X:s := 0 ; do i from 0 to 3 { s := ((s * 10) + f(i)) ; y := g(i) ; } ; s ; y ;"},
         nullptr},
        {"the branch changed in place between calls",
         {"X:f := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; 5 ; } ; s := 0 ;"
          " do i from 0 to 3 { s := ((s * 10) + f(i)) ; } ; s ;",
          "f ; 2 ; get ; 1 ; get ; 2 ; get ; 7 ; 1 ; put ; pop ; pop ; pop ; pop ;",
          "X:s := 0 ; do i from 0 to 3 { s := ((s * 10) + f(i)) ; } ; s ;"},
         "155 7755"},
        {"the condition changed in place between calls",
         {"X:f := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; 5 ; } ; s := 0 ;"
          " do i from 0 to 3 { s := ((s * 10) + f(i)) ; } ;",
          "f ; 2 ; get ; 1 ; get ; 1 ; get ; 1 ; 2 ; put ; pop ; pop ; pop ; pop ;",
          "X:s := 0 ; do i from 0 to 3 { s := ((s * 10) + f(i)) ; } ; s ;"},
         "555"},
    });
    // At a nesting bound set (the native bound meets the general path at
    // fewer calls): every depth near a leaf's room.
    for (int32_t depth = 20; depth <= 60; ++depth)
        ExpectSameCases({{"recursions at the bound",
                          {"X:r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (r((m - 1)) + 1) ; } ;"
                           " fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
                           " x := r(2) ; y := fib(6) ; z := r(40) ;"},
                          nullptr}},
                        depth);
}

TEST(MivXmivCallShapes, ReturnAtOnceDebuggerAttachedMidway) {
    // fib meets the custom step after its base case at n = 4, first in fib(4) and then in every
    // larger call; main sums fib(1) to fib(7).
    ExpectSame(
        {
            {"in a recursion whose base case returns at once",
             {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ;"
              " if (n = 4) then { custom 9105 ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
              " main := fnt: () { s := 0 ; do i from 1 to 7 { s := (s + fib(i)) ; } ; s ; } ;"},
             nullptr},
        },
        true);
}

// Bodies whose first `if` compares texts or decimals, or whose branch
// gives an operation over the arguments (`if (op = "add") then { (v + 1) ;
// exitdo ; } endif`, `if (n < 2) then { (n * k) ; exitdo ; } endif`): every
// comparison of texts, texts against numbers, decimals, texts that are
// globals, operations whose fold fails or gives a decimal, operands that
// are globals or no numbers, names redefined between calls, errors and a
// debugger attached midway.
TEST(MivXmivCallShapes, BodiesThatReturnTextsComparedAndOperations) {
    // Worked values: f(12 3) adds base cases n·k with k = 3, so it gives 3 × 144 = 432; apply adds
    // 1 for "add" and subtracts 1 otherwise, so each pass nets +1 and six passes give 6. In the
    // sixth case w := f(0 7) divides by 0 in the branch after three good passes of the others.
    ExpectSame({
        {"fib with a second argument passed on",
         {"X:f := fnt: (n k) { if (n < 2) then { (n * k) ; exitdo ; } endif ; (f((n - 1) k) + f((n - 2) k)) ; } ;"
          " r := f(12 3) ; r ;"},
         "432"},
        {"a text argument compared",
         {"X:apply := fnt: (op v) { if (op = \"add\") then { (v + 1) ; exitdo ; } endif ; (v - 1) ; } ;"
          " s := 0 ; do i from 1 to 6 { s := apply(\"add\" s) ; s := apply(\"sub\" s) ; s := apply(\"add\" s) ; } ; s ;"},
         "6"},
        {"every comparison of texts, the text first, texts and numbers",
         {"X:a := fnt: (t n) { if (t != \"x\") then { (n + 1) ; exitdo ; } endif ; n ; } ;"
          " b := fnt: (t n) { if (\"m\" < t) then { (n * 2) ; exitdo ; } endif ; n ; } ;"
          " c := fnt: (t n) { if (t >= \"k\") then { (n - 3) ; exitdo ; } endif ; n ; } ;"
          " d := fnt: (t n) { if (t = 5) then { (n / 2) ; exitdo ; } endif ; n ; } ;"
          " e := fnt: (t n) { if (t <= 2.5) then { (n + t) ; exitdo ; } endif ; n ; } ;"
          " s := 0 ; do i from 1 to 3 { s := (s + a(\"x\" i) + a(\"y\" i) + b(\"a\" i) + b(\"z\" i) + c(\"k\" i)"
          " + c(\"j\" i) + d(5 i) + d(\"5\" i) + d(5.0 i) + e(2.5 i) + e(2 i) + e(\"2\" i) + e(3 i)) ; } ; s ;"},
         nullptr},
        {"text and number operands that cannot be compared, texts in the branch",
         {"X:f := fnt: (t n) { if (t < 3) then { (n + 1) ; exitdo ; } endif ; n ; } ;"
          " g := fnt: (t n) { if (t = \"a\") then { (t + n) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 3 { x := g(\"a\" i) ; y := g(\"b\" i) ; z := f(2 i) ; } ; x ; y ; z ;"
          " do i from 1 to 3 { w := f(\"a\" i) ; } ; w ;"},
         nullptr},
        {"a list or a function as the argument compared",
         {"X:f := fnt: (t n) { if (t = \"a\") then { (n + 1) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 3 { x := f(\"a\" i) ; y := f([ 1 ] i) ; z := f(f i) ; } ; x ; y ; z ;"},
         nullptr},
        {"branches whose operation fails or gives a decimal",
         {"X:f := fnt: (n k) { if (n < 2) then { (k / n) ; exitdo ; } endif ; 5 ; } ;"
          " do i from 1 to 3 { x := f(1 7) ; y := f(1 7.5) ; z := f(1 2147483647) ; } ; x ; y ; z ;"
          " do i from 1 to 3 { w := f(0 7) ; } ; w ;"},
         nullptr},
        {"branch operands that are globals, no numbers, the function, a number",
         {"X:g := 4 ; f := fnt: (n k) { if (n < 2) then { (k + g) ; exitdo ; } endif ; 5 ; } ;"
          " h := fnt: (n k) { if (n < 2) then { (k + 1) ; exitdo ; } endif ; 5 ; } ;"
          " m := fnt: (n k) { if (n < 2) then { (2 * 3) ; exitdo ; } endif ; 5 ; } ;"
          " do i from 1 to 3 { x := f(1 i) ; y := h(1 \"t\") ; z := h(1 [ 2 ]) ; v := m(0 0) ; } ; x ; y ; z ; v ;"},
         nullptr},
        {"a global compared, redefined between calls",
         {"X:w := \"a\" ; f := fnt: (t n) { if (t = w) then { (n + 1) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 3 { x := f(\"a\" i) ; } ; w := \"b\" ; do i from 1 to 3 { y := f(\"a\" i) ; } ; x ; y ;"},
         nullptr},
        {"the function redefined between calls, exitdo redefined",
         {"X:f := fnt: (t n) { if (t = \"a\") then { (n + 1) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 3 { x := f(\"a\" i) ; } ;"
          " f := fnt: (t n) { if (t = \"a\") then { (n * 10) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 3 { y := f(\"a\" i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:do i from 1 to 3 { z := f(\"a\" i) ; } ; x ; y ; z ;"},
         nullptr},
        {"the branch's operation changed in place between calls",
         {"X:f := fnt: (n k) { if (n < 2) then { (n * k) ; exitdo ; } endif ; 5 ; } ;"
          " do i from 0 to 3 { x := f(i 3) ; } ; x ;",
          "f ; 2 ; get ; 1 ; get ; 2 ; get ; 7 ; 2 ; put ; pop ; pop ; pop ; pop ;",
          "X:do i from 0 to 3 { x := f(i 3) ; y := f(1 3) ; } ; x ; y ;"},
         nullptr},
        {"an error after calls",
         {"X:f := fnt: (t n) { if (t = \"a\") then { (n + 1) ; exitdo ; } endif ; (n / 0) ; } ;"
          " do i from 1 to 3 { x := f(\"a\" i) ; } ; y := f(\"b\" 1) ;"},
         nullptr},
    });
    // f("a" n) returns at its branch before the custom step, so only f("b" 3) meets it, on the
    // third pass through main; g(i 2) recurses alongside.
    ExpectSame(
        {
            {"a debugger attached midway",
             {"X:f := fnt: (t n) { if (t = \"a\") then { (n + 1) ; exitdo ; } endif ;"
              " if (n = 3) then { custom 9105 ; } endif ; n ; } ;"
              " g := fnt: (n k) { if (n < 2) then { (n * k) ; exitdo ; } endif ; (g((n - 1) k) + g((n - 2) k)) ; } ;"
              " main := fnt: () { s := 0 ; do i from 1 to 5 { s := (s + f(\"a\" i) + f(\"b\" i) + g(i 2)) ; } ; s ; } ;"},
             nullptr},
        },
        true);
    // Depths 20 to 50, each its own scenario: g(n k) is k times the Fibonacci number of n, so g(2
    // 1) = 1 and g(6 3) = 3 × 8 = 24 when it runs to the end.
    for (int32_t depth = 20; depth <= 50; ++depth)
        ExpectSameCases({{"at the bound",
                          {"X:g := fnt: (n k) { if (n < 2) then { (n * k) ; exitdo ; } endif ;"
                           " (g((n - 1) k) + g((n - 2) k)) ; } ; x := g(2 1) ; y := g(6 3) ;"},
                          nullptr}},
                        depth);
}

// Functions whose body is a few operations over numbers, parameters and
// locals, the last giving the result, called with no dictionary where the
// whole body can be worked out at once (and through their frames where it
// cannot): locals and parameters assigned, a name as the result, locals
// whose names are globals (made between calls and inside the loop of
// calls), parameters renamed and bodies changed in place between calls,
// operations that fail, operands that are globals or no numbers, more
// locals than are kept aside, nesting bounds and a debugger attached
// midway.
TEST(MivXmivCallShapes, BodiesOfOperationsOverLocals) {
    // Worked values: f(s 2 1) is s + 1, six passes give 6; in the third case f(i 2) = 2(i + 1)
    // adds 4 + 6 + 8 + 10 = 28 and g(i 10), reading the second a = 10, assigns 9 and gives 27 four
    // times, 108, for 136; in the fifth f(3 1) = 2 × 4 = 8 and its assignment reaches the global
    // t, left at 4.
    const std::vector<Case> cases = {
        {"three parameters and a local",
         {"X:f := fnt: (a b c) { t := (a + b) ; (t - c) ; } ; s := 0 ; do i from 1 to 6 { s := f(s 2 1) ; } ; s ;"},
         "6"},
        {"two locals, one assigned twice, the operator after both operands",
         {"X:g := fnt: (a b) { u := (a * 2) ; v := (u + b) ; u := (v - u) ; (u * a) ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + g(i 3)) ; } ; s ;",
          "h := @:FntDef [ \"a\" \"b\" ] { `( `a `b `- `) \"t\" `asn_dict_item `( `t `b `* `) } ;",
          "X:do i from 1 to 3 { x := h(10 i) ; } ; x ;"},
         nullptr},
        {"a parameter assigned, parameters of the same name",
         {"X:f := fnt: (a b) { a := (a + 1) ; (a * b) ; } ; g := fnt: (a a) { a := (a - 1) ; (a * 3) ; } ;"
          " s := 0 ; do i from 1 to 4 { s := (s + f(i 2) + g(i 10)) ; } ; s ;"},
         "136"},
        {"a name as the result: a local and a parameter",
         {"X:k := fnt: (a b) { t := (a - b) ; t ; } ; m := fnt: (x) { k((x + 3) (x - (x - 2))) ; } ;"
          " p := fnt: (a) { a := (a * 2) ; a ; } ; s := 0 ; do i from 1 to 5 { s := m(s) ; s := (s + p(i)) ; } ; s ;"},
         nullptr},
        {"a local whose name is a global: the global assigned",
         {"X:t := 5 ; f := fnt: (a b) { t := (a + b) ; (t * 2) ; } ; do i from 1 to 3 { x := f(i 1) ; } ; x ; t ;"},
         "8 4"},
        {"a global of the local's name made between loops of calls",
         {"X:f := fnt: (a b) { t := (a + b) ; (t * 2) ; } ; do i from 1 to 3 { x := f(i 1) ; } ;",
          "X:t := 0 ; do i from 1 to 3 { x := f((i + 5) 1) ; } ; x ; t ;"},
         "18 9"},
        {"a global of the local's name made inside the loop of calls",
         {"X:f := fnt: (a b) { t := (a + b) ; (t * 2) ; } ; s := 0 ;"
          " do i from 1 to 6 { s := (s + f(i 1)) ; if (i = 4) then { t := 0 ; } endif ; } ; s ; t ;"},
         "54 7"},
        {"parameters renamed in place between calls",
         {"X:f := fnt: (a b) { t := (a - b) ; (t * 2) ; } ; do i from 1 to 3 { x := f(i 10) ; } ;",
          "f ; 1 ; get ; \"b\" ; 1 ; put ; \"a\" ; 2 ; put ; pop ; pop ;",
          "X:do i from 1 to 3 { y := f(i 10) ; } ; x ; y ;"},
         "-14 14"},
        {"a parameter renamed as the local, then made no text",
         {"X:f := fnt: (a b) { t := (a - b) ; (t * 2) ; } ; do i from 1 to 3 { x := f(i 10) ; } ;",
          "f ; 1 ; get ; \"t\" ; 2 ; put ; pop ; pop ;", "X:do i from 1 to 3 { z := f(i 10) ; } ; x ;",
          "f ; 1 ; get ; 5 ; 2 ; put ; pop ; pop ;", "X:w := f(1 2) ;"},
         nullptr},
        {"the body changed in place between calls",
         {"X:f := fnt: (a b c) { t := (a + b) ; (t - c) ; } ; do i from 1 to 3 { x := f(i 2 1) ; } ;",
          "f ; 2 ; get ; 7 ; 4 ; put ; pop ; pop ;", "X:do i from 1 to 3 { y := f(i 2 1) ; } ; x ; y ;"},
         nullptr},
        {"operations that fail or cannot be done at once",
         {"X:f := fnt: (a b) { t := (a - b) ; (12 / t) ; } ; do i from 1 to 5 { x := f(i 3) ; } ;",
          "X:g := fnt: (a b) { t := (a + b) ; (t * 2) ; } ; y := g(\"a\" \"b\") ; z := g(1 [ 2 ]) ; v := g(1.5 2) ;",
          "X:h := fnt: (a b) { t := (a + b) ; (t + \"x\") ; } ; w := h(1 2) ;"},
         nullptr},
        {"operands that are globals, and unused arguments that own things",
         {"X:g := 4 ; f := fnt: (a b) { t := (a + g) ; (t * b) ; } ; l := [ 1 ] ;"
          " k := fnt: (a b c) { t := (a * 3) ; (t + 1) ; } ;"
          " do i from 1 to 3 { x := f(i 2) ; g := (g + 1) ; y := k(i \"s\" l) ; } ; x ; y ; l ;"},
         nullptr},
        {"more locals than are kept aside, and more parameters",
         {"X:f := fnt: (a) { b := (a + 1) ; c := (b + 1) ; d := (c + 1) ; e := (d + 1) ; g := (e + 1) ; h := (g + 1) ;"
          " j := (h + 1) ; k := (j + 1) ; m := (k + 1) ; (m + 1) ; } ;"
          " p := fnt: (a b c d e g h j k) { t := (a + k) ; (t * 2) ; } ;"
          " do i from 1 to 3 { x := f(i) ; y := p(i 0 0 0 0 0 0 0 1) ; } ; x ; y ;"},
         "13 8"},
        {"steps after the result, and a body that ends with an assignment",
         {"X:f := fnt: (a) { (a + 1) ; (a * 2) ; } ; g := fnt: (a) { t := (a + 1) ; u := (t * 2) ; } ;"
          " do i from 1 to 3 { x := f(i) ; y := g(i) ; } ; x ;"},
         nullptr},
        {"the function let go by its own call",
         {"X:x := 0 ; do i from 1 to 3 { x := (x + fnt: (a b) { t := (a * b) ; (t + 1) ; }(i 2)) ; } ; x ;"}, nullptr},
    };
    // More values: f((i + 5) 1) at i = 3 has t = 9, result 18, t left 9; 2 × (2 + … + 7) = 54
    // while t, made 0 at i = 4, is set to 6 and then 7 by the two later calls; 2 × (3 − 10) = −14
    // before the names swap and 2 × (10 − 3) = 14 after; ten steps of +1 from 3 give 13, and p
    // gives (3 + 1) × 2 = 8.
    ExpectSame(cases);
    // The same list, so the list l passed as an unused argument, the texts and the function made
    // in place are counted too.
    ExpectNoContainersLeft(cases);
    // f(a b) is a + b − 1, so the twelve nested calls give f(1 1) = 1 and then 1 more per level, x
    // = 12; the recursion feeds r's result into f at each of up to thirty levels.
    const std::vector<Case> bounded = {
        {"nested in its own arguments",
         {"X:f := fnt: (a b) { t := (a + b) ; (t - 1) ; } ;"
          " x := f(f(f(f(f(f(f(f(f(f(f(f(1 1) 2) 2) 2) 2) 2) 2) 2) 2) 2) 2) 2) ;"},
         nullptr},
        {"called in a recursion",
         {"X:f := fnt: (a b) { t := (a + b) ; (t - 1) ; } ;"
          " r := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; f(r((n - 1)) 2) ; } ; x := r(3) ; x := r(30) ;"},
         nullptr},
    };
    // The same depths as the one-operation cases, so both kinds of call meet the bound at the same
    // settings.
    for (int32_t depth : {12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 45, 70}) ExpectSameCases(bounded, depth);
    // The first places the custom step between calls at i = 3; the second inside m at x = 2, just
    // before m calls k.
    ExpectSame({{"a debugger attached between calls",
                 {"X:f := fnt: (a b c) { t := (a + b) ; (t - c) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { s := f(s 2 1) ; if (i = 3) then { custom 9105 ; } endif ; } ; s ; } ;"},
                 nullptr},
                {"a debugger attached inside a call of a function that calls one",
                 {"X:k := fnt: (a b) { t := (a - b) ; t ; } ;"
                  " m := fnt: (x) { if (x = 2) then { custom 9105 ; } endif ; k((x + 3) 2) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 4 { s := (s + m(i)) ; s := (s + k(i 1)) ; } ; s ; } ;"},
                 nullptr}},
               true);
}

// Functions whose first `if` has a branch not taken in the first calls (it
// has no form yet; its condition is answered at once, and the body runs
// after the `if` while it does not hold) and then taken, so that its form
// is made midway and the branch is worked out from then on: conditions
// over numbers and texts, branches of a value and of an operation, the
// branch changed in place and the function redefined between calls,
// exitdo redefined, errors in the branch and after the `if`, a condition
// whose form is made later than the body's, a debugger attached midway
// and every nesting bound of a recursion.
TEST(MivXmivCallShapes, BranchesFirstTakenMidway) {
    // Worked values: w is "ab" for i 1 to 3, so f gives i + 2, 12 in all, and "" for i 4 to 8,
    // where the branch gives i, 30, for 42; the never-taken branch leaves 3 × (1 + … + 6) = 63;
    // the redefined f gives 2, 50, 6, 8, 10 = 76; f(3) = 3 + 2 + 1 = 6 and f(5) = 15.
    const std::vector<Case> cases = {
        {"a text condition, the branch a value, taken from the fourth call",
         {"X:f := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ; s := 0 ;"
          " do i from 1 to 8 { w := \"ab\" ; if (i > 3) then { w := \"\" ; } endif ; s := (s + f(w i)) ; } ; s ;"},
         "42"},
        {"a number condition, the branch an operation, taken now and then",
         {"X:f := fnt: (n k) { if (n > 5) then { (n * k) ; exitdo ; } endif ; (n - k) ; } ; s := 0 ;"
          " do i from 1 to 9 { s := (s + f(i 2)) ; } ; s ;"},
         nullptr},
        {"never taken", {"X:f := fnt: (n) { if (n < 0) then { 7 ; exitdo ; } endif ; (n * 3) ; } ; s := 0 ;"
                         " do i from 1 to 6 { s := (s + f(i)) ; } ; s ;"},
         "63"},
        {"the branch changed in place before it is first taken",
         {"X:f := fnt: (n) { if (n = 9) then { n ; exitdo ; } endif ; (n + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "f ; 2 ; get ; 1 ; get ; 2 ; get ; 40 ; 1 ; put ; pop ; pop ; pop ; pop ;",
          "X:do i from 7 to 10 { y := f(i) ; z := f(9) ; } ; x ; y ; z ;"},
         nullptr},
        {"the condition changed in place while the branch waits",
         {"X:f := fnt: (n) { if (n = 9) then { 1 ; exitdo ; } endif ; (n + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "f ; 2 ; get ; 1 ; get ; 1 ; get ; 2 ; 2 ; put ; pop ; pop ; pop ; pop ;",
          "X:do i from 1 to 4 { y := f(i) ; } ; x ; y ;"},
         nullptr},
        {"the function redefined between calls",
         {"X:f := fnt: (n) { if (n = 4) then { 0 ; exitdo ; } endif ; n ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "X:f := fnt: (n) { if (n = 2) then { 50 ; exitdo ; } endif ; (n * 2) ; } ;"
          " s := 0 ; do i from 1 to 5 { s := (s + f(i)) ; } ; s ;"},
         "76"},
        {"exitdo redefined before the branch is first taken",
         {"X:f := fnt: (n) { if (n = 4) then { n ; exitdo ; } endif ; (n + 100) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:do i from 3 to 5 { y := f(i) ; } ; x ; y ;"},
         nullptr},
        {"an error in the branch first taken",
         {"X:f := fnt: (n) { if (n = 3) then { (n / 0) ; exitdo ; } endif ; n ; } ;"
          " do i from 1 to 5 { x := f(i) ; } ;"},
         nullptr},
        {"an error after the if while the branch waits",
         {"X:f := fnt: (n) { if (n = 0) then { 1 ; exitdo ; } endif ; (6 / (n - 2)) ; } ;"
          " do i from 5 to -1 step -1 { x := f(i) ; } ;"},
         nullptr},
        {"a condition whose operand is no comparable object",
         {"X:f := fnt: (t n) { if (t = \"x\") then { 1 ; exitdo ; } endif ; n ; } ; do i from 1 to 3 { x := f(\"a\" i) ; } ;"
          " y := f([ 1 ] 2) ; z := f(\"x\" 3) ; x ; y ; z ;"},
         nullptr},
        {"a recursion whose base case comes late",
         {"X:f := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (f((n - 1)) + n) ; } ;"
          " x := f(3) ; y := f(5) ; x ; y ;"},
         "6 15"},
    };
    // In the put cases the branch value and the condition are replaced in place after three calls
    // in which n was never 9, so both are changed before the branch has run even once.
    ExpectSame(cases);
    // Given the same list, so the list passed as a compared argument is counted too.
    ExpectNoContainersLeft(cases);
    // Under main the custom step comes at i = 3 while w is still "ab"; the branch is first taken
    // at i = 5, after it.
    ExpectSame({{"a debugger attached before the branch is first taken",
                 {"X:f := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { w := \"ab\" ; if (i > 4) then { w := \"\" ; } endif ;"
                  " if (i = 3) then { custom 9105 ; } endif ; s := (s + f(w i)) ; } ; s ; } ;"},
                 nullptr}},
               true);
    // Depths 12 to 40; f(2) runs the branch only at its bottom level, and f(9) sums 9 + … + 1 = 45
    // through nine levels.
    for (int32_t depth = 12; depth <= 40; ++depth)
        ExpectSameCases({{"at the bound",
                          {"X:f := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (f((n - 1)) + n) ; } ;"
                           " x := f(2) ; y := f(9) ;"},
                          nullptr}},
                        depth);
}

// Base cases whose branch is one operation over the arguments, each
// operand's parameter found once for the function: operands of the second
// and third parameters in either order (subtraction and division tell them
// apart), parameters of the same name, numbers on either side, arguments
// that are decimals, texts or lists, the function redefined with its
// parameters renamed or reordered between calls, recursions of three
// arguments.
TEST(MivXmivCallShapes, BranchOperationsOverArgumentsAtTheirPlaces) {
    // Worked values after twelve passes: f(1 12 10) = 12 − 10 = 2, g(0 2 84) = 84 − 2 = 82, and
    // h(12 5 40) divides 40 by n = 12; with two parameters named k the second is read, so f(1 12
    // 20) = 20 − 1 = 19, while g(1 12 15) = 9 − 15 = −6 and h(1 48 0) = 48 − 9 = 39.
    ExpectSame({
        {"the second and third parameters, in both orders",
         {"X:f := fnt: (n k m) { if (n < 2) then { (k - m) ; exitdo ; } endif ; 0 ; } ;"
          " g := fnt: (n k m) { if (n < 2) then { (m - k) ; exitdo ; } endif ; 0 ; } ;"
          " h := fnt: (n k m) { if (n > 0) then { (m / n) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 12 { x := f(1 i 10) ; y := g(0 2 (i * 7)) ; z := h(i 5 40) ; } ; x ; y ; z ;"},
         nullptr},
        {"parameters of the same name, numbers on either side",
         {"X:f := fnt: (a k k) { if (a = 1) then { (k - a) ; exitdo ; } endif ; 0 ; } ;"
          " g := fnt: (a b c) { if (a = 1) then { (9 - c) ; exitdo ; } endif ; 0 ; } ;"
          " h := fnt: (a b c) { if (a = 1) then { (b - 9) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 12 { x := f(1 i 20) ; y := g(1 i (i + 3)) ; z := h(1 (i * 4) 0) ; } ; x ; y ; z ;"},
         nullptr},
        {"decimals, texts and lists as the arguments the branch reads",
         {"X:f := fnt: (n k m) { if (n < 2) then { (m - k) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 12 { a := f(1 2 7.5) ; b := f(1 2.5 7) ; c := f(0 \"x\" 4) ; d := f(1 [ 1 ] 4) ; } ;"
          " a ; b ; c ; d ;"},
         nullptr},
        {"the function redefined with its parameters renamed and reordered",
         {"X:f := fnt: (n k m) { if (n < 2) then { (k - m) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 3 { x := f(1 i 10) ; } ;"
          " f := fnt: (n m k) { if (n < 2) then { (k - m) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 3 { y := f(1 i 10) ; } ;"
          " f := fnt: (k n m) { if (n < 2) then { (k - m) ; exitdo ; } endif ; 0 ; } ;"
          " do i from 1 to 3 { z := f(1 i 10) ; } ; x ; y ; z ;"},
         nullptr},
        {"recursions of three arguments whose base case reads two of them",
         {"X:f := fnt: (n k m) { if (n < 2) then { (m - (n * k)) ; exitdo ; } endif ;"
          " (f((n - 1) k m) + f((n - 2) k m)) ; } ;"
          " g := fnt: (n k m) { if (n < 2) then { (m - k) ; exitdo ; } endif ; (g((n - 1) m k) - g((n - 2) k m)) ; } ;"
          " x := f(9 2 5) ; y := g(9 3 11) ; x ; y ;"},
         nullptr},
    });
}

// Bodies whose first `if` returns at once and whose elements after it are a
// few operations over the parameters and locals: a call whose `if` chooses
// nothing runs those operations at once with no dictionary. Conditions that
// hold now and then, branches first taken midway, locals that are globals
// too, operations that fail or take texts, a name pushed as the result, the
// function and the library's names redefined between calls, recursions, a
// debugger attached midway and the nesting bounds.
TEST(MivXmivCallShapes, OperationsAfterTheFirstIf) {
    // Worked values: f(s i 1) is s + i − 1 until s passes 20, so s goes 0, 1, 3, 6, 10, 15, 21,
    // falls to 0 at i = 8, then 8, 17, 27 and 0 again at i = 12; in the second case f(i 2) is i −
    // 2 except 20 at i = 5, summing 17 + 20 = 37.
    const std::vector<Case> cases = {
        {"three parameters and a local, the branch taken now and then",
         {"X:f := fnt: (a b c) { if (a > 20) then { 0 ; exitdo ; } endif ; t := (a + b) ; (t - c) ; } ;"
          " s := 0 ; do i from 1 to 12 { s := f(s i 1) ; } ; s ;"},
         nullptr},
        {"a parameter pushed as the result, a branch first taken midway",
         {"X:f := fnt: (n k) { if (n = 5) then { (k * 10) ; exitdo ; } endif ; m := (n - k) ; m ; } ;"
          " s := 0 ; do i from 1 to 8 { s := (s + f(i 2)) ; } ; s ;"},
         nullptr},
        {"a local that is a global too, and one made after the first calls",
         {"X:t := 7 ; f := fnt: (a) { if (a = 0) then { 1 ; exitdo ; } endif ; t := (a * 2) ; (t + 1) ; } ;"
          " do i from 1 to 3 { x := f(i) ; } ; t ;",
          "X:g := fnt: (a) { if (a = 0) then { 1 ; exitdo ; } endif ; u := (a * 3) ; (u + 1) ; } ;"
          " do i from 1 to 3 { y := g(i) ; } ; u := 100 ; do i from 1 to 3 { z := g(i) ; } ; u ; x ; y ; z ;"},
         nullptr},
        {"operations that fail or cannot be done at once",
         {"X:f := fnt: (a) { if (a = 0) then { 0 ; exitdo ; } endif ; (12 / (a - 3)) ; } ;"
          " do i from 1 to 5 { x := f(i) ; } ;",
          "X:g := fnt: (t n) { if (n = 0) then { 0 ; exitdo ; } endif ; (t + n) ; } ; y := g(\"a\" 1) ; z := g(1.5 2) ;",
          "X:h := fnt: (a) { if (a = \"\") then { 0 ; exitdo ; } endif ; (a * 2) ; } ; w := h(\"s\") ; v := h([ 1 ]) ;"},
         nullptr},
        {"the function redefined with its parameters renamed and reordered",
         {"X:f := fnt: (a b) { if (a < 0) then { 0 ; exitdo ; } endif ; (a - b) ; } ; do i from 1 to 3 { x := f(i 10) ; } ;",
          "X:f := fnt: (b a) { if (a < 0) then { 0 ; exitdo ; } endif ; (a - b) ; } ; do i from 1 to 3 { y := f(i 10) ; } ;",
          "X:f := fnt: (a b) { if (a < 0) then { 0 ; exitdo ; } endif ; q := (b * a) ; } ;"
          " do i from 1 to 3 { z := f(i 10) ; } ; x ; y ; z ;"},
         nullptr},
        {"the library's if and exitdo redefined between calls",
         {"X:f := fnt: (a) { if (a = 2) then { 5 ; exitdo ; } endif ; (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:do i from 1 to 3 { y := f(i) ; } ;", "@:_If := { `pop , 8 } ;",
          "X:do i from 1 to 3 { z := f(i) ; } ; x ; y ; z ;"},
         nullptr},
        {"in a while loop with an else, and in a recursion's arguments",
         {"X:f := fnt: (a) { if (a = 1) then { 0 ; exitdo ; } endif ; (a - 1) ; } ; n := 0 ; i := 0 ;"
          " do while (i < 9) { i += 1 ; if (f(i) > 3) then { n += 1 ; } else { n -= 1 ; } endif ; } ;"
          " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (r(f(m)) + m) ; } ; x := r(7) ; n ; x ;"},
         nullptr},
    };
    // The fourth case's h gets a text and a list for a, which (a * 2) then meets; the fifth's
    // third definition ends in an assignment, q := (b * a), with no value after it.
    ExpectSame(cases);
    // The same list, so the globals t and u the cases make and the list passed to h are counted
    // too.
    ExpectNoContainersLeft(cases);
    // Under main the custom step comes at the top of the loop at i = 3, before that pass's call
    // f(3 2).
    ExpectSame({{"a debugger attached between calls",
                 {"X:f := fnt: (a b) { if (a = 0) then { b ; exitdo ; } endif ; t := (a * b) ; (t + a) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { if (i = 3) then { custom 9105 ; } endif ;"
                  " s := (s + f(i 2)) ; } ; s ; } ;"},
                 nullptr}},
               true);
    // r(m) recurses on f(m), which is m − 1 (its branch at 1 gives 0 as well), so r(3) = 3 and
    // r(12) = 12, each level calling f.
    for (int32_t depth : {12, 13, 14, 15, 16, 17, 18, 20, 30})
        ExpectSameCases({{"in a recursion near the bound",
                          {"X:f := fnt: (a) { if (a = 1) then { 0 ; exitdo ; } endif ; (a - 1) ; } ;"
                           " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (r(f(m)) + 1) ; } ;"
                           " x := r(3) ; y := r(12) ;"},
                          nullptr}},
                        depth);
}

// Bodies whose first if may return at once and that otherwise push one fixed value, a text, a
// number or a decimal; the texts returned are joined, kept in globals and gathered in a list.
TEST(MivXmivCallShapes, ValuesPushedAfterTheFirstIf) {
    // Worked values: f(i) gives "three" at i = 3 and "many" elsewhere, so the sizes sum 4 × 6 + 5
    // = 29, t is "many" and u is "three"; in the second case f(i 3) gives 7, 7, 7, 4, 5, 6 = 36
    // and g(i − 3) gives 0 twice then 2.5 four times, 10 more.
    const std::vector<Case> cases = {
        {"a text returned, the branch first taken midway and now and then",
         {"X:f := fnt: (k) { if (k = 3) then { \"three\" ; exitdo ; } endif ; \"many\" ; } ; c := 0 ;"
          " do i from 1 to 7 { t := f(i) ; c := (c + |t|) ; } ; c ; t ; u := f(3) ; u ;"},
         nullptr},
        {"numbers and decimals returned, the condition over two arguments",
         {"X:f := fnt: (a b) { if (a > b) then { a ; exitdo ; } endif ; 7 ; } ;"
          " g := fnt: (a) { if (a < 0) then { 0 ; exitdo ; } endif ; 2.5 ; } ; s := 0 ;"
          " do i from 1 to 6 { s := (s + f(i 3) + g((i - 3))) ; } ; s ;"},
         nullptr},
        {"the text returned joined, kept and returned again",
         {"X:f := fnt: (s) { if (s = \"\") then { \"empty\" ; exitdo ; } endif ; \"full\" ; } ;"
          " a := f(\"x\") ; b := (a + \"!\") ; c := f(\"\") ; d := f(\"y\") ; e := [ f(\"z\") , f(\"w\") ] ;"
          " a ; b ; c ; d ; e ;"},
         nullptr},
        {"arguments the condition cannot compare, too few arguments",
         {"X:f := fnt: (k) { if (k = 0) then { \"zero\" ; exitdo ; } endif ; \"many\" ; } ;"
          " a := f(\"a\") ; b := f(1.5) ; c := f([ 1 ]) ;",
          "X:d := f() ;"},
         nullptr},
        {"the function redefined: another value, a number, an operation, parameters renamed",
         {"X:f := fnt: (k) { if (k = 0) then { \"zero\" ; exitdo ; } endif ; \"many\" ; } ;"
          " do i from 1 to 3 { a := f(i) ; } ;",
          "X:f := fnt: (k) { if (k = 0) then { \"zero\" ; exitdo ; } endif ; \"lots\" ; } ;"
          " do i from 1 to 3 { b := f(i) ; } ;",
          "X:f := fnt: (k) { if (k = 0) then { \"zero\" ; exitdo ; } endif ; 4 ; } ;"
          " do i from 1 to 3 { c := f(i) ; } ;",
          "X:f := fnt: (k) { if (k = 0) then { \"zero\" ; exitdo ; } endif ; (k + 1) ; } ;"
          " do i from 1 to 3 { d := f(i) ; } ;",
          "X:f := fnt: (j k) { if (j = 0) then { \"zero\" ; exitdo ; } endif ; \"two\" ; } ;"
          " do i from 1 to 3 { e := f(i 1) ; } ; a ; b ; c ; d ; e ;"},
         nullptr},
        {"the library's if and exitdo redefined between calls",
         {"X:f := fnt: (a) { if (a = 2) then { \"two\" ; exitdo ; } endif ; \"other\" ; } ;"
          " do i from 1 to 3 { x := f(i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:do i from 1 to 3 { y := f(i) ; } ;", "@:_If := { `pop , 8 } ;",
          "X:do i from 1 to 3 { z := f(i) ; } ; x ; y ; z ;"},
         nullptr},
        {"in a while loop with an else, an error after the call, and in a recursion",
         {"X:f := fnt: (a) { if (a = 1) then { \"one\" ; exitdo ; } endif ; \"more\" ; } ; n := 0 ; i := 0 ;"
          " do while (i < 6) { i += 1 ; if (f(i) = \"more\") then { n += 1 ; } else { n -= 1 ; } endif ; } ;"
          " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; t := f(m) ; (r((m - 1)) + |t|) ; } ;"
          " x := r(6) ; n ; x ;",
          "X:y := (f(2) - 1) ;"},
         nullptr},
    };
    // The fourth case calls f with no argument in a text of its own, so the too-few failure is
    // compared apart from the earlier calls.
    ExpectSame(cases);
    // The same list, so the texts and the list holding f's results are counted too.
    ExpectNoContainersLeft(cases);
    // The custom step is met at i = 3, before f(3); every pass adds 4, the size of "some".
    ExpectSame({{"a debugger attached between calls",
                 {"X:f := fnt: (a) { if (a = 0) then { \"none\" ; exitdo ; } endif ; \"some\" ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { if (i = 3) then { custom 9105 ; } endif ;"
                  " t := f(i) ; s := (s + |t|) ; } ; s ; } ;"},
                 nullptr}},
               true);
    // f(m) is "nz" for every m from 1 up, so r adds 2 per level: r(3) = 6 and r(12) = 24.
    for (int32_t depth : {12, 13, 14, 15, 16, 17, 18, 20, 30})
        ExpectSameCases({{"in a recursion near the bound",
                          {"X:f := fnt: (a) { if (a = 0) then { \"z\" ; exitdo ; } endif ; \"nz\" ; } ;"
                           " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; t := f(m) ; (r((m - 1)) + |t|) ; } ;"
                           " x := r(3) ; y := r(12) ;"},
                          nullptr}},
                        depth);
}

// Bodies that read the size of a text parameter, written |t|, in the operations after the first
// if, or with no if at all.
TEST(MivXmivCallShapes, ASizeOfAParameterInTheOperations) {
    // Worked values: per pass g adds 2 for "ab", nothing for "" (the branch returns n) and 5 for
    // "hello", so s = 3 × 7 = 21; in the second case each pass adds (4 − i) + 2 × 3 + (i + 1 + 2)
    // = 13, s = 52, while c("abc") = 2.5 + 3 four times gives r = 22; in the third x = c("abc" 3)
    // = 3 + 1 + 3 = 7.
    const std::vector<Case> cases = {
        {"a text's size added, the branch first taken midway and now and then",
         {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
          " s := 0 ; do i from 1 to 3 { s := g(\"ab\" s) ; s := g(\"\" s) ; s := g(\"hello\" s) ; } ; s ;"},
         nullptr},
        {"the size on either side, on both, with decimals, and without an if before it",
         {"X:a := fnt: (t n) { if (n < 0) then { 0 ; exitdo ; } endif ; (|t| - n) ; } ;"
          " b := fnt: (t u) { if (t = \"\") then { 0 ; exitdo ; } endif ; (|t| * |u|) ; } ;"
          " c := fnt: (t) { if (t = \"\") then { 0 ; exitdo ; } endif ; (2.5 + |t|) ; } ;"
          " d := fnt: (t n) { m := (n + 1) ; (m + |t|) ; } ; s := 0 ; r := 0.0 ;"
          " do i from 1 to 4 { s := (s + a(\"four\" i) + b(\"xy\" \"abc\") + d(\"qq\" i)) ;"
          " r := (r + c(\"abc\")) ; } ; s ; r ;"},
         nullptr},
        {"a parameter assigned before its size is read, a local's size, the size of the function's name",
         {"X:a := fnt: (t n) { if (n < 0) then { 0 ; exitdo ; } endif ; t := (n + 1) ; (n + |t|) ; } ;"
          " b := fnt: (t n) { if (n < 0) then { 0 ; exitdo ; } endif ; u := (n + 1) ; (n + |u|) ; } ;"
          " c := fnt: (t n) { if (n < 0) then { 0 ; exitdo ; } endif ; m := (n + 1) ; (m + |t|) ; } ;"
          " do i from 1 to 3 { x := c(\"abc\" i) ; } ; x ;",
          "X:do i from 1 to 3 { y := a(\"abc\" i) ; } ;", "X:do i from 1 to 3 { z := b(\"abc\" i) ; } ;"},
         nullptr},
        {"operands the size cannot take: a sequence, a number, surrogates, a text added",
         {"X:g := fnt: (t n) { if (n < 0) then { 0 ; exitdo ; } endif ; (n + |t|) ; } ;"
          " a := g([ 1 , 2 , 3 ] 1) ; b := g(\"a\xF0\x9F\x98\x80" "b\" 1) ; c := g(\"xyz\" 1) ; a ; b ; c ;",
          "X:d := g(\"q\" \"r\") ;", "X:e := g(5 1) ;", "X:f := g(\"q\") ;", "X:h := g(\"qq\" 2) ; h ;"},
         nullptr},
        {"the function redefined: another operation, the size of another parameter, parameters renamed",
         {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
          " do i from 1 to 3 { a := g(\"ab\" i) ; } ;",
          "X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n - |t|) ; } ;"
          " do i from 1 to 3 { b := g(\"ab\" i) ; } ;",
          "X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (|n| + 1) ; } ;"
          " do i from 1 to 3 { c := g(\"ab\" \"xyz\") ; } ;",
          "X:g := fnt: (n t) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
          " do i from 1 to 3 { d := g(i \"abcd\") ; } ; a ; b ; c ; d ;"},
         nullptr},
        {"the size routine redefined between calls, and back",
         {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
          " do i from 1 to 3 { a := g(\"ab\" i) ; } ;",
          "@:Size := { `pop , 7 } ;", "X:do i from 1 to 3 { b := g(\"ab\" i) ; } ;",
          "@:Size := { `custom 10277 } ;", "X:do i from 1 to 3 { c := g(\"ab\" i) ; } ;",
          "@:Size := { `custom 10291 } ;", "X:do i from 1 to 3 { d := g(\"abc\" i) ; } ; a ; b ; c ; d ;"},
         nullptr},
        {"the library's if and exitdo redefined between calls",
         {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
          " do i from 1 to 3 { x := g(\"ab\" i) ; } ;",
          "@:~ExitDo := { 3 } ;", "X:do i from 1 to 3 { y := g(\"\" i) ; } ;", "@:_If := { `pop , 8 } ;",
          "X:do i from 1 to 3 { z := g(\"ab\" i) ; } ; x ; y ; z ;"},
         nullptr},
        {"in a while loop with an else, an error after the call, and in a recursion",
         {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ; n := 0 ; i := 0 ;"
          " do while (i < 6) { i += 1 ; if (g(\"abc\" i) > 5) then { n += 1 ; } else { n -= 1 ; } endif ; } ;"
          " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (g(\"xy\" r((m - 1)))) ; } ;"
          " x := r(6) ; n ; x ;",
          "X:y := (g(\"ab\" 1) - \"z\") ;"},
         nullptr},
    };
    // In the fourth case the texts after the first each run one call on its own: a text as n, a
    // number as t, one argument too few, then a good call giving 2 + 2; the redefinition case
    // replaces @:Size three times, the last two by bodies of one custom command each.
    ExpectSame(cases);
    // The same list, so the list and the texts given as t are counted too.
    ExpectNoContainersLeft(cases);
    // Under main the custom step is met at i = 3, before that pass's call; each g("abc" s) gives s
    // + 3.
    ExpectSame({{"a debugger attached between calls",
                 {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
                  " main := fnt: () { s := 0 ; do i from 1 to 6 { if (i = 3) then { custom 9105 ; } endif ;"
                  " s := g(\"abc\" s) ; } ; s ; } ;"},
                 nullptr}},
               true);
    // r(m) passes r(m − 1) as n to g("ab" ...), which adds 2 at each level, so r(3) = 6 and r(12)
    // = 24.
    for (int32_t depth : {12, 13, 14, 15, 16, 17, 18, 20, 30})
        ExpectSameCases({{"in a recursion near the bound",
                          {"X:g := fnt: (t n) { if (t = \"\") then { n ; exitdo ; } endif ; (n + |t|) ; } ;"
                           " r := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (g(\"ab\" r((m - 1)))) ; } ;"
                           " x := r(3) ; y := r(12) ;"},
                          nullptr}},
                        depth);
}

namespace {

// A case's texts run, then the holders of the named globals' lists,
// functions and data values counted into the probe: a call lets go of its
// arguments, its function and its entries' objects the same way on both
// paths.
PathScenario TextsThenHolders(const std::vector<std::string>& texts, const std::vector<std::u16string>& names) {
    // Built once outside the lambda and captured by value, so the returned scenario keeps its own
    // copies of the run and of names.
    const PathScenario run = Texts(texts);
    // The case's texts run first, then the probe gains one field per name, so the holders become
    // part of what the two paths must agree on.
    return [run, names](HookedInterpreter& in, std::vector<mivResult>& codes) {
        // The captured run gets the same in and codes, and only after it has finished are the
        // names looked up.
        run(in, codes);
        // Names are looked up in the order given, so both paths write their fields in the same
        // order.
        for (const std::u16string& name : names) {
            // A name the case never defined gives nullptr and prints none.
            const mivDictEntry* entry = in.FindNameEntry(plat::String(name.c_str()));
            // Each field starts with | and the name, so fields never run together.
            in.probe += "|" + plat::String(name.c_str()).ToUtf8() + " ";
            // A missing entry still writes its field, so a name present on one path only shows as
            // a difference in the probe.
            if (entry == nullptr) {
                in.probe += "none";
                continue;
            }
            // GetSequence and GetDictionary are tested for null before their counts are read.
            const mivObject& object = entry->object;
            const uint8_t type = object.GetType();
            // A list or function reports its sequence's reference count and a data value its
            // dictionary's, so a call that kept one holder more on one path shows as a different
            // number; any other object, such as the number a case assigned over its function,
            // reports only its type.
            if ((type == mivType::SEQ || type == mivType::PROC) && object.GetSequence() != nullptr)
                in.probe += "held " + std::to_string(object.GetSequence()->GetRefCount());
            else if (type == mivType::DICT && object.GetDictionary() != nullptr)
                in.probe += "held " + std::to_string(object.GetDictionary()->GetRefCount());
            else
                in.probe += "type " + std::to_string(type);
        }
    };
}

}  // namespace

// Worked values: per pass one adds 1, guard turns v into 2v − 1, ends adds lst's first and third
// elements, 1 + 2, and ap adds 1 through inc, so n goes to 2n + 5: 5, 15, 35, 75, and x ends as
// val(lst 0) = 1; in the second case each pass adds i + 2, adds 1 and doubles: 8, 26, 64, 142.
TEST(MivXmivCallShapes, ArgumentsOfEveryKindLetGo) {
    // Calls at once (a body of one operation, of operations after a first
    // `if`, a value after it, a base case that returns) and calls through
    // the kept call dictionary, given numbers, decimals, texts, lists and
    // functions that a global still holds, and lists, texts and functions
    // that only the call holds.
    const std::vector<Case> cases = {
        {"a shared list, a function and numbers through every kind of call",
         {"X:lst := [ 1 , 5 , 2 ] ; inc := fnt: (a) { (a + 1) ; } ;"
          " one := fnt: (s v) { (v + 1) ; } ;"
          " guard := fnt: (s v) { if (v < 0) then { 0 ; exitdo ; } endif ; t := (v * 2) ; (t - 1) ; } ;"
          " val := fnt: (g v) { if (v = 0) then { 1 ; exitdo ; } endif ; \"many\" ; } ;"
          " ends := fnt: (s v) { (v + s%[1] s%[3]) ; } ; ap := fnt: (g x) { g(x) ; } ;"
          " n := 0 ; do i from 1 to 4 { n := one(lst n) ; n := guard(lst n) ; x := val(inc i) ;"
          " x := val(lst 0) ; n := ends(lst n) ; n := ap(inc n) ; } ; n ; x ;"},
         "75 1"},
        {"lists and functions only the call holds",
         {"X:ends := fnt: (s v) { (v + s%[1] s%[2]) ; } ; one := fnt: (s v) { (v + 1) ; } ;"
          " ap := fnt: (g x) { g(x) ; } ; n := 0 ;"
          " do i from 1 to 4 { n := ends([ i , 2 ] n) ; n := one([ 1 , [ 2 ] ] n) ;"
          " n := ap(fnt: (a) { (a * 2) ; } n) ; } ; n ;"},
         "142"},
        {"recursions that pass a list, a text and a function on",
         {"X:lst := [ 1 , 2 , 3 , 4 ] ; inc := fnt: (a) { (a + 1) ; } ;"
          " sum := fnt: (s i) { if (i > 4) then { 0 ; exitdo ; } endif ; (s%[i] + sum(s (i + 1))) ; } ;"
          " rt := fnt: (t g n) { if (n < 2) then { g(n) ; exitdo ; } endif ; (rt(t g (n - 1)) + rt(t g (n - 2))) ; } ;"
          " a := 0 ; do i from 1 to 3 { a := (a + sum(lst 1)) ; } ; b := rt(\"ab\" inc 6) ; a ; b ;"},
         "30 21"},
        {"one operation over two and three parameters, in either order",
         {"X:minus := fnt: (a b) { (a - b) ; } ; back := fnt: (a b) { (b - a) ; } ;"
          " part := fnt: (a b c) { (b / c) ; } ; lst := [ 1 ] ; n := 100 ; m := 0 ;"
          " do i from 1 to 5 { n := minus(n i) ; m := back(i m) ; q := part(lst n 4) ; r := part(i 2.5 n) ; } ;"
          " n ; m ; q ; r ;"},
         "85 -15 d:21.25 d:0.0294118"},
        {"decimals and texts as arguments, a base case that returns an argument",
         {"X:mid := fnt: (a b) { if (b < 0) then { a ; exitdo ; } endif ; ((a + b) / 2.0) ; } ;"
          " pick := fnt: (t n) { if (n = 0) then { t ; exitdo ; } endif ; n ; } ; s := 0.0 ;"
          " do i from 1 to 5 { s := mid(s 2) ; s := mid(s -1) ; t := pick(\"abc\" 0) ; u := pick(\"d\" i) ; } ;"
          " s ; t ; u ;"},
         "d:1.9375 \"abc\" 5"},
        {"the function redefined inside its own call, its entry the last holder",
         {"X:f := fnt: (s v) { f := 0 ; (v + 1) ; } ; lst := [ 1 ] ; a := f(lst 1) ;"
          " g := fnt: (s v) { if (v < 0) then { 0 ; exitdo ; } endif ; g := 0 ; t := (v + 1) ; t ; } ;"
          " b := g(lst 2) ; a ; b ; f ; g ;"},
         "2 3 0 0"},
        {"a data value as an argument, an error after the call",
         {"X:h := data: { red := 1 ; } ; one := fnt: (d v) { (v + 1) ; } ;"
          " gd := fnt: (d v) { if (v < 0) then { 0 ; exitdo ; } endif ; (v * 3) ; } ;"
          " n := 0 ; do i from 1 to 3 { n := one(h n) ; n := gd(h n) ; } ; n ;",
          "X:y := (one(h 1) - \"z\") ;"},
         "39 mark"},
    };
    // More values: sum(lst 1) adds 1 + 2 + 3 + 4 three times, 30, and rt's base cases give g(n) =
    // n + 1, building 1, 2, 3, 5, 8, 13, 21; n = 100 − 15 = 85, m = −15, q = 85 / 4 and r = 2.5 /
    // 85; mid(s 2) halves s + 2 while mid(s −1) returns s, so s runs 1, 1.5, 1.75, 1.875, 1.9375;
    // one then gd turn n into 3(n + 1): 3, 12, 39.
    ExpectSame(cases);
    // Given the same list, so the lists and functions only a call held are counted after it let
    // them go.
    ExpectNoContainersLeft(cases);
    // Each case runs once more with the six names probed afterwards; a name a case never made
    // prints none, so every case reports the same six fields.
    for (const Case& c : cases)
        ExpectSameScenarioOnBothPaths(std::string(c.name) + " (holders)",
                                      TextsThenHolders(c.texts, {u"lst", u"inc", u"h", u"f", u"g", u"ends"}));
    // Under main the custom step comes at i = 3, between calls that pass the same list lst to one
    // and to ends.
    ExpectSame({{"a debugger attached between calls",
                 {"X:lst := [ 1 , 5 , 2 ] ; one := fnt: (s v) { (v + 1) ; } ;"
                  " ends := fnt: (s v) { (v + s%[1] s%[3]) ; } ;"
                  " main := fnt: () { n := 0 ; do i from 1 to 6 { if (i = 3) then { custom 9105 ; } endif ;"
                  " n := one(lst n) ; n := ends(lst n) ; } ; n ; } ;"},
                 nullptr}},
               true);
}

// Calls answered with no frame leave their result where the lowest of
// their arguments lay: every kind of such call (one operation, a base case
// of a leading `if`, a value or operations after an `if` that chose
// nothing, operations over locals), with no parameter up to three, their
// results gathered in long lists so that the runs of arguments meet the
// ends of the stack's blocks and sit under and over other objects on the
// stack (in loops: the calls of a script's top level run the general way).
TEST(MivXmivCallShapes, ResultsTakeTheirArgumentsPlace) {
    // Put before every generated script: k with no parameter, one to three with a single
    // operation, base and val with a leading if, ops with operations after it and loc with a
    // local, one function for each element called below.
    const std::string functions =
        "X:k := fnt: () { (2 * 3) ; } ; one := fnt: (a) { (a + 1) ; } ;"
        " two := fnt: (a b) { (a - b) ; } ; three := fnt: (a b c) { (b * c) ; } ;"
        " base := fnt: (n m) { if (n < 2) then { (n * m) ; exitdo ; } endif ; 9 ; } ;"
        " val := fnt: (t) { if (t = 0) then { \"z\" ; exitdo ; } endif ; \"nz\" ; } ;"
        " ops := fnt: (a b c) { if (a = 0) then { 0 ; exitdo ; } endif ; (a + b - c) ; } ;"
        " loc := fnt: (a b) { t := (a * b) ; (t + a) ; } ;";
    // Builds the text of a list of count calls, each a copy of element with every # replaced by i
    // % 5; for count 3 and "one(#)" it gives [ one(1) , one(2) , one(3) ].
    const auto gathered = [](int count, const std::string& element) {
        std::string list = "[ ";
        // i runs from 1 to count, so i % 5 gives 1, 2, 3, 4, 0 in turn.
        for (int i = 1; i <= count; ++i) {
            // Separators go only between elements, so a list of one call has no comma.
            if (i > 1) list += " , ";
            // At i = 5, 10 and so on the argument is 0, so val and ops take their if's branch
            // there; base takes its branch for both 1 and 0.
            std::string call = element;
            // Searching again from the start after each replace finds the next #, and since the
            // digit put in its place holds no #, the loop ends once none is left.
            for (size_t at = call.find('#'); at != std::string::npos; at = call.find('#'))
                call.replace(at, 1, std::to_string(i % 5));
            list += call;
        }
        return list + " ]";
    };
    // Cases are built here rather than written out: eight elements, four cases each.
    std::vector<Case> cases;
    std::vector<std::string> names;
    // The loop pushes 8 elements × 4 names = 32 texts, under the 64 reserved, so no push
    // reallocates and the c_str pointers kept in cases stay valid.
    names.reserve(64);  // (the cases point at them: no reallocation)
    // Each element calls one of the functions with # in its argument places; k() has none, so its
    // copies are all alike.
    for (const char* element : {"k()", "one(#)", "two(# 3)", "three(1 # 2)", "base(# 7)", "val(#)",
                                "ops(# 2 1)", "loc(# 2)"}) {
        // Lists of 3, 70 and 300 calls; afterwards y is the list's size and z its last element,
        // x%[count].
        for (int count : {3, 70, 300}) {
            names.push_back("the calls " + std::string(element) + " gathered, " + std::to_string(count));
            // The gathering sits in a do loop of two passes, so the same calls run a second time;
            // no result text is given, hence nullptr.
            cases.push_back({names.back().c_str(),
                             {functions + " do j from 1 to 2 { x := " + gathered(count, element) +
                              " ; } ; y := |x| ; z := x%[" + std::to_string(count) + "] ; y ; z ;"},
                             nullptr});
        }
        // One more case per element puts gathered calls between other objects: a, a nested list
        // with j, a text, and a list of one call, then a second text with calls between two copies
        // of i.
        names.push_back("the call " + std::string(element) + " between objects on the stack");
        cases.push_back({names.back().c_str(),
                         {functions + " a := 5 ; do j from 1 to 2 { x := [ a , [ j , " + gathered(2, element) +
                          " ] , " + gathered(4, element) + " , \"t\" , " + gathered(1, element) + " ] ; } ; x ;",
                          "X:do i from 1 to 5 { y := [ i , " + gathered(3, element) + " , i ] ; } ; y ;"},
                         nullptr});
    }
    // 8 elements × 4 cases give 32 scenarios compared on both paths.
    ExpectSame(cases);
    // Every script here builds lists, so each of the 32 cases is checked for lists left over once
    // its interpreter is gone.
    ExpectNoContainersLeft(cases);
}

// An `if` whose condition cannot be answered at once (a call in it) begins
// its command as a control in the frame of the library's `if` straight from
// the list and the name: conditions with calls in every place of a list,
// the function, the library's `if` and a global redefined between passes
// and between runs, errors in the condition's call, in the condition after
// it and in the chosen branch, a loop left from a branch, ifs nested in
// branches and in conditions' functions, recursion through such a
// condition near the nesting bound, and a debugger attached midway, each
// compared with the general path.
TEST(MivXmivCallShapes, IfConditionsThatCallBeginTheirCommandAtOnce) {
    // Worked values: f(i) = i − 4 is positive for 5, 6, 7, adding 18, and not for 1 to 4,
    // subtracting 4: 14; f gives 0 to 5 for i 1 to 6, above 2 three times: 3; i < 3 adds 1 twice,
    // up(i) > 6 for 6 to 9 adds 40, and 3 to 5 subtract 3: 39; up(i) < 4 for 1 and 2, then i > 6
    // for 7 to 9: 2 + 30 = 32.
    const std::vector<Case> cases = {
        {"a call in the condition, with the other branch",
         {"X:f := fnt: (a) { (a - 4) ; } ; n := 0 ;"
          " do i from 1 to 7 { if (f(i) > 0) then { n += i ; } else { n -= 1 ; } endif ; } ; n ;"},
         "14"},
        {"without the other branch, nothing chosen on some passes",
         {"X:f := fnt: (a) { if (a = 1) then { 0 ; exitdo ; } endif ; (a - 1) ; } ; n := 0 ; i := 0 ;"
          " do while (i < 6) { i += 1 ; if (f(i) > 2) then { n += 1 ; } endif ; } ; n ;"},
         "3"},
        {"the first condition answered at once, the second calls",
         {"X:up := fnt: (a) { (a + 1) ; } ; s := 0 ;"
          " do i from 1 to 9 { if (i < 3) then { s += 1 ; } (up(i) > 6) then { s += 10 ; } else { s -= 1 ; } endif ; } ; s ;"},
         "39"},
        {"the first condition calls, the second answered at once",
         {"X:up := fnt: (a) { (a + 1) ; } ; s := 0 ;"
          " do i from 1 to 9 { if (up(i) < 4) then { s += 1 ; } (i > 6) then { s += 10 ; } endif ; } ; s ;"},
         "32"},
        {"calls in both conditions and the branches",
         {"X:up := fnt: (a) { (a + 1) ; } ; dn := fnt: (a) { (a - 1) ; } ; s := 0 ;"
          " do i from 1 to 8 { if (dn(i) > 5) then { s := up(s) ; } (up(i) > 4) then { s := dn(s) ; }"
          " else { s := (s + up(i)) ; } endif ; } ; s ;"},
         nullptr},
        {"the condition's only element a call",
         {"X:pos := fnt: (a) { (a > 2) ; } ; n := 0 ; do i from 1 to 5 { if pos(i) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"at the top level, outside any loop",
         {"X:f := fnt: (a) { (a * 2) ; } ; x := 4 ; if (f(x) = 8) then { y := 1 ; } else { y := 2 ; } endif ; y ;"},
         "1"},
        {"the function redefined between passes",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ;"
          " do i from 1 to 6 { if (f(i) > 4) then { n += 1 ; } endif ; f := fnt: (a) { (a * 3) ; } ; } ; n ;"},
         "5"},
        {"the function becomes a number between passes",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ;"
          " do i from 1 to 4 { if (f(i) > 1) then { n += 1 ; } endif ; if (i = 2) then { f := 5 ; } endif ; } ; n ;"},
         nullptr},
        {"a global the function reads changed in the branch",
         {"X:k := 1 ; f := fnt: (a) { (a * k) ; } ; n := 0 ;"
          " do i from 1 to 6 { if (f(i) > 3) then { k := 0 ; n += 1 ; } else { k := 2 ; } endif ; } ; n ; k ;"},
         nullptr},
        {"the library's if redefined between runs, and back",
         {"X:f := fnt: (a) { (a - 2) ; } ; n := 0 ; do i from 1 to 4 { if (f(i) > 0) then { n += 1 ; } endif ; } ;",
          "@:_If := { `if_then , 5 } ;", "X:do i from 1 to 4 { if (f(i) > 0) then { n += 1 ; } endif ; } ;",
          "@:_If := { `if_then } ;", "X:do i from 1 to 4 { if (f(i) > 0) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"the library's if's entry replaced by a text, then made again",
         {"X:f := fnt: (a) { (a - 2) ; } ; n := 0 ; do i from 1 to 3 { if (f(i) > 0) then { n += 1 ; } endif ; } ;",
          "@:_If := \"no\" ;", "X:do i from 1 to 2 { if (f(i) > 0) then { n += 1 ; } endif ; } ;",
          "@:_If := { `if_then } ;", "X:do i from 1 to 3 { if (f(i) > 0) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"an error in the condition's call",
         {"X:f := fnt: (a) { (a + zz) ; } ; n := 0 ; do i from 1 to 3 { if (f(i) > 0) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"a division by zero in the condition's call on the third pass",
         {"X:f := fnt: (a) { (6 / (a - 3)) ; } ; n := 0 ;"
          " do i from 1 to 5 { if (f(i) < 0) then { n += 1 ; } else { n -= 1 ; } endif ; } ; n ;"},
         nullptr},
        {"an error in the condition after its call",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { if ((f(i) + \"t\") > 0) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"a condition that answers no number",
         {"X:f := fnt: (a) { \"t\" ; } ; n := 0 ; do i from 1 to 3 { if f(i) then { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"an error in the chosen branch",
         {"X:f := fnt: (a) { (a - 2) ; } ; n := 0 ;"
          " do i from 1 to 4 { if (f(i) > 0) then { n := (n + qq) ; } else { n += 1 ; } endif ; } ; n ;"},
         nullptr},
        {"the loop left from a branch",
         {"X:f := fnt: (a) { (a * a) ; } ; i := 0 ;"
          " do while (1 = 1) { i += 1 ; if (f(i) > 20) then { exitdo ; } endif ; } ; i ;"},
         "5"},
        {"the next pass begun from a branch",
         {"X:f := fnt: (a) { (a - 3) ; } ; n := 0 ;"
          " do i from 1 to 6 { if (f(i) > 0) then { donext ; } endif ; n += i ; } ; n ;"},
         "6"},
        {"a function left from a branch of an if in it",
         {"X:f := fnt: (a) { (a - 3) ; } ; g := fnt: (a) { if (f(a) > 0) then { 1 ; exitdo ; } endif ; 0 ; } ;"
          " n := 0 ; do i from 1 to 6 { n := (n + g(i)) ; } ; n ;"},
         "3"},
        {"nested: such an if in the branch of another",
         {"X:f := fnt: (a) { (a - 2) ; } ; n := 0 ;"
          " do i from 1 to 6 { if (f(i) > 0) then { if (f((i - 2)) > 0) then { n += 10 ; } else { n += 1 ; } endif ; } endif ; } ; n ;"},
         "22"},
        {"nested: such an if in the condition's function",
         {"X:f := fnt: (a) { (a - 2) ; } ; g := fnt: (a) { r := 0 ; if (f(a) > 0) then { r := 1 ; } endif ; r ; } ;"
          " n := 0 ; do i from 1 to 6 { if (g(i) = 1) then { n += 1 ; } endif ; } ; n ;"},
         "4"},
        {"objects left on the stack around it",
         {"X:f := fnt: (a) { (a + 1) ; } ; 7 ; \"s\" ; do i from 1 to 3 { if (f(i) > 2) then { 9 ; } endif ; } ;"},
         nullptr},
    };
    // More values: f(4) = 8 chooses y := 1; f(1) = 2 is not above 4, then f(i) = 3i is for 2 to 6:
    // 5; 5 × 5 = 25 is the first square over 20: 5; donext from i = 4 leaves 1 + 2 + 3 = 6; g
    // gives 1 for 4 to 6: 3; i 3 to 6 enter, and f(i − 2) > 0 for 5 and 6 adds 20, for 3 and 4
    // adds 2: 22; g(i) = 1 for 3 to 6: 4.
    ExpectSame(cases);
    // The same list, so the functions redefined between passes and the text that replaced @:_If
    // are counted too.
    ExpectNoContainersLeft(cases);
    // A recursion through such a condition near the nesting bound: the
    // bound met at the `if`, in its condition's call and in its branch.
    const std::vector<Case> deep = {
        {"a recursion whose base case calls in its condition",
         {"X:z := fnt: (a) { (a * 1) ; } ; d := fnt: (n) { if (z(n) = 0) then { 0 ; exitdo ; } endif ; r := d((n - 1)) ; (r + 1) ; } ;"
          " x := d(12) ; x ;"},
         nullptr},
        {"a recursion from the branch of such an if",
         {"X:z := fnt: (a) { (a - 0) ; } ; d := fnt: (n) { r := 0 ; if (z(n) > 0) then { r := (d((n - 1)) + 2) ; } endif ; r ; } ;"
          " x := d(10) ; x ;"},
         nullptr},
    };
    // Bounds from 0 up, with every value from 60 to 65 taken one by one; d(12) recurses twelve
    // levels through a call to z in each condition, and d(10) recurses from the chosen branch.
    for (const int32_t bound : {0, 6, 9, 14, 20, 30, 45, 60, 61, 62, 63, 64, 65, 80, 120})
        ExpectSameCases(deep, bound);
    // Under main, the custom step comes inside f at a = 3, while the if's condition is being
    // worked out, or in the branch chosen the first time f(i) > 1, at i = 4.
    ExpectSame(
        {
            {"a debugger attached inside the condition's call",
             {"X:f := fnt: (a) { if (a = 3) then { custom 9105 ; } endif ; (a - 2) ; } ;"
              " main := fnt: () { n := 0 ; do i from 1 to 5 { if (f(i) > 0) then { n += 1 ; } else { n -= 1 ; } endif ; } ; n ; } ;"},
             nullptr},
            {"a debugger attached in the chosen branch",
             {"X:f := fnt: (a) { (a - 2) ; } ;"
              " main := fnt: () { n := 0 ; do i from 1 to 5 { if (f(i) > 1) then { custom 9105 ; n += 1 ; } endif ; } ; n ; } ;"},
             nullptr},
        },
        true);
}
