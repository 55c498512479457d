// Name bindings across XMIV calls done by the execution loop: the pop of a
// call dictionary gives the dictionary stack back the state stamp it had
// before the push (so names bound before a call stay bound after it), a
// push from the same state that puts its dictionary at the same place gets
// the same stamp again, and a name of the call dictionary on top is bound
// there without a search of the stack. Each case runs on the fast path
// (empty debug slot) and on the general path (a silent debugger attached),
// and must leave the same codes, stacks, dictionaries, failed objects and
// output. The programs call each function several times, so that the call
// routine's threaded form is made and the bindings are made and used again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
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

}  // namespace

// Names bound before a call, used after it, while the call changes what
// they stand for or the dictionary stack under them in every way a body
// can.
TEST(MivCallBindings, NamesUsedBeforeAndAfterCalls) {
    ExpectSameCases({
        {"a global assigned in the body",
         {"X:k := 1 ; f := fnt: (a) { k := (k + a) ; a ; } ; n := 0 ; do i from 1 to 5 { n := (f(i) + k) ; } ; n ; k ;"},
         nullptr},
        {"a global defined again in the body",
         {"X:k := 1 ; f := fnt: (a) { if (a = 3) then { k :- 7 ; } endif ; a ; } ;"
          " n := 0 ; do i from 1 to 5 { n := (f(i) + k + n) ; } ; n ; k ;"},
         nullptr},
        {"a global defined in the loop between calls",
         {"X:f := fnt: (a) { a ; } ; n := 0 ; do i from 1 to 5 { if (i = 3) then { g :- 10 ; } endif ;"
          " n := (f(i) + n) ; } ; n ;"},
         "15"},
        {"a body that pushes a dictionary and takes it off again",
         {"X:f := fnt: (a) { a ; } ; n := 0 ; do i from 1 to 3 { n := (f(i) + n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `new_dict \"x\" 2 , `set_stack 3 , `pop , `set_stack 1 } ;",
          "X:do i from 1 to 4 { x := g(i) ; n := (f(i) + n) ; } ; n ; x ;"},
         nullptr},
        {"a body that swaps the dictionaries under it",
         {"X:f := fnt: (a) { a ; } ; n := 0 ; do i from 1 to 3 { n := (f(i) + n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `set_stack 3 , `swap , `swap , `set_stack 1 , 5 } ;",
          "X:do i from 1 to 4 { x := g(i) ; n := (f(i) + n + x) ; } ; n ;"},
         nullptr},
        {"a body that leaves the dictionaries swapped",
         {"X:f := fnt: (a) { a ; } ; n := 0 ; do i from 1 to 3 { n := (f(i) + n) ; } ;",
          "g := @:FntDef [ \"a\" ] { `set_stack 3 , `swap , `set_stack 1 , 5 } ;",
          "X:x := g(1) ; n ;"},
         nullptr},
        {"calls from a loop at two depths",
         {"X:f := fnt: (a) { (a * 2) ; } ; h := fnt: (b) { f(b) ; } ; n := 0 ;"
          " do i from 1 to 6 { n := (n + f(i) + h(i)) ; } ; n ;"},
         "84"},
        {"the function redefined with other parameters between calls",
         {"X:f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 4 { n := (n + f(i)) ; } ;"
          " f := fnt: (p q) { (p * q) ; } ; do i from 1 to 4 { n := (n + f(i 2)) ; } ; n ;"},
         "34"},
        // (The dictionary the calls with "a" left must not serve the calls
        // with "b": "a" is the global there.)
        {"the parameter list put in place of the function's between calls (the same body, as many names)",
         {"X:a := 100 ; f := fnt: (a) { a ; } ; n := 0 ; do i from 1 to 3 { n := (f(i) + n) ; } ;",
          "pop put 1 [ \"b\" ] custom 141 \"f\" ;",
          "X:do i from 1 to 3 { n := (f(i) + n) ; } ; n ;"},
         "306"},
    });
}

// Names kept by the execution loop's steps from call to call: the stamp they
// are kept under comes back after a call that changed nothing they stand
// for, and a function's body finds its names kept from its last call made
// from the same place. A call that changes the dictionary stack under its
// own dictionary, or a function called from places where its free names
// stand for other entries, must not give the kept names again.
TEST(MivCallBindings, NamesKeptFromCallToCall) {
    ExpectSameCases({
        {"a body that leaves a dictionary under its own",
         {"hide := { `new_dict \"h\" 4 , `new_dict_item \"k\" 50 , `set_stack 3 , `swap , `set_stack 1 } ;",
          "X:k := 1 ; f := fnt: (a) { if (a = 3) then { hide ; } endif ; (a + 1) ; } ;"
          " s := 0 ; do i from 1 to 5 { x := f(i) ; s := (s + k) ; } ; s ;"},
         "152"},
        {"a body that leaves a dictionary under its own, then makes a local",
         {"hide := { `new_dict \"h\" 4 , `new_dict_item \"k\" 50 , `set_stack 3 , `swap , `set_stack 1 } ;",
          "X:k := 1 ; f := fnt: (a) { if (a = 3) then { hide ; } endif ; t := (a + k) ; t ; } ;"
          " s := 0 ; do i from 1 to 5 { x := f(i) ; s := (s + x + k) ; } ; s ;"},
         "319"},
        {"a body that adds a global's newest entry, then makes a local",
         {"defk := { `set_stack 3 , `swap , `set_stack 1 , `new_dict_item \"k\" , `set_stack 3 , `swap ,"
          " `set_stack 1 } ;",
          "X:k := 0 ; f := fnt: (a) { a ; defk ; t := (a * 2) ; t ; } ;"
          " s := 0 ; do i from 1 to 4 { x := f(i) ; s := (s + x + k) ; } ; s ;"},
         "30"},
        {"a local of another name made where the same local was made before",
         {"X:f := fnt: (a) { if (a > 2) then { p := a ; } else { q := a ; } endif ; q ; } ;"
          " s := 0 ; do i from 1 to 3 { s := (s + f(i)) ; } ; s ;"},
         nullptr},
        {"a free name of the body that stands for other entries at the places of the calls",
         {"X:k := 100 ; f := fnt: (a) { (a + k) ; } ; g := fnt: (k) { f(1) ; } ;"
          " s := 0 ; do i from 1 to 4 { s := (s + f(1) + g(i)) ; } ; s ;"},
         "418"},
        {"a global's name that a parameter of an enclosing call hides",
         {"X:a := 100 ; f := fnt: (x) { (x + a) ; } ; g := fnt: (a) { f(1) ; } ;"
          " s := 0 ; do i from 1 to 4 { s := (s + g(i) + f(1)) ; } ; s ;"},
         "418"},
        {"a global's name that a local of an enclosing call hides",
         {"X:b := 100 ; f := fnt: (x) { (x + b) ; } ; g := fnt: (y) { b :- y ; f(1) ; } ;"
          " s := 0 ; do i from 1 to 4 { s := (s + g(i) + f(1)) ; } ; s ;"},
         "418"},
        {"a global defined in a call between two calls from the same place",
         {"X:f := fnt: (a) { if (a = 2) then { m :- 5 ; } endif ; (a + 1) ; } ; g := fnt: (a) { a ; } ;",
          "m := 1 ;",
          "X:s := 0 ; do i from 1 to 4 { x := f(i) ; s := (s + m + g(i)) ; } ; s ;"},
         nullptr},
        {"exitdo and donext of the library, and either defined again",
         {"X:f := fnt: (a) { if (a > 2) then { a ; exitdo ; } endif ; (a * 10) ; } ;"
          " h := fnt: (a) { do j from 1 to 3 { if (j = a) then { donext ; } endif ; t := j ; } ; t ; } ;"
          " s := 0 ; do i from 1 to 5 { s := (s + f(i) + h(i)) ; } ; s ;",
          "@:~ExitDo := { `custom 17 0x8003000A } ;",
          "X:do i from 1 to 5 { s := (s + f(i) + h(i)) ; } ; s ;",
          "@:~DoNext := { 7 } ;",
          "X:do i from 1 to 5 { s := (s + f(i) + h(i)) ; } ; s ;"},
         nullptr},
    });
}

// A function's parameters and locals found in the call dictionary on top,
// in recursions (each depth its own dictionary) and in calls of functions
// whose dictionaries have the same or other names.
TEST(MivCallBindings, NamesOfTheCallDictionaryOnTop) {
    ExpectSameCases({
        {"a parameter read at every depth",
         {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
          " r := fib(11) ; r ;"},
         "89"},
        {"two parameters of the same name",
         {"X:f := fnt: (a a) { a ; } ; do i from 1 to 3 { x := f(i 7) ; } ; x ;"}, nullptr},
        {"a parameter defined again in the body",
         {"X:f := fnt: (a) { a :- (a * 10) ; a ; } ; do i from 1 to 3 { x := f(i) ; } ; x ;"}, nullptr},
        {"a local made in the body",
         {"X:f := fnt: (a) { b := (a * 3) ; c := (b + a) ; c ; } ; do i from 1 to 4 { x := f(i) ; } ; x ;"},
         "16"},
        {"a parameter that hides a global, then the global",
         {"X:a := 100 ; f := fnt: (a) { a ; } ; g := fnt: (b) { a ; } ;"
          " n := 0 ; do i from 1 to 4 { n := (n + f(i) + g(i)) ; } ; n ;"},
         "410"},
        {"two names for one function",
         {"X:f := fnt: (a) { (a + 1) ; } ;", "X:g := f ; do i from 1 to 3 { x := f(i) ; y := g(i) ; } ; x ; y ;"},
         nullptr},
        {"mutual recursion with a shared parameter name",
         {"X:a := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (b((n - 1)) + n) ; } ;"
          " b := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (a((n - 1)) + (n * 2)) ; } ; r := a(12) ; r ;"},
         nullptr},
        {"a parameter read after a nested call returned",
         {"X:f := fnt: (a) { g := fnt: (b) { (b + 1) ; } ; x := g(a) ; (x + a) ; } ;"
          " do i from 1 to 4 { y := f(i) ; } ; y ;"},
         "9"},
        {"an unknown name in a deep call",
         {"X:f := fnt: (n) { if (n = 0) then { nowhere ; exitdo ; } endif ; f((n - 1)) ; } ; r := f(6) ;"},
         nullptr},
    });
}

// The nesting bound met at every depth of recursions whose bodies look up
// their parameters and globals.
TEST(MivCallBindings, TheNestingBoundAtEveryDepth) {
    for (int32_t depth = 16; depth <= 80; depth += 3)
        ExpectSameCases({{"recursion", {"X:g := 2 ; f := fnt: (n) { if (n = 0) then { g ; exitdo ; } endif ;"
                                   " (f((n - 1)) + n) ; } ; do i from 1 to 2 { r := f(3) ; } ; r := f(9) ;"},
                     nullptr}},
                   depth);
}

// A debugger attached midway: between calls of a loop, inside a call whose
// dictionary is on top, and deep in a recursion; the rest runs the
// general way and must see what it would have seen from the start.
TEST(MivCallBindings, DebuggerAttachedMidway) {
    ExpectSameCases({
        {"between calls",
         {"X:f := fnt: (a) { (a + 1) ; } ; main := fnt: () { n := 0 ;"
          " do i from 1 to 6 { n := (n + f(i)) ; if (i = 3) then { custom 9105 ; } endif ; } ; n ; } ;"},
         nullptr},
        {"inside a call",
         {"X:f := fnt: (a) { if (a = 4) then { custom 9105 ; } endif ; (a + 1) ; } ;"
          " main := fnt: () { n := 0 ; do i from 1 to 6 { n := (n + f(i)) ; } ; n ; } ;"},
         nullptr},
        {"deep in a recursion",
         {"X:g := 3 ; r := fnt: (n) { if (n = 5) then { custom 9105 ; } endif ; if (n = 0) then { g ; exitdo ; } endif ;"
          " (r((n - 1)) + n) ; } ; main := fnt: () { do i from 1 to 2 { x := r(9) ; } ; x ; } ;"},
         nullptr},
    },
               0, true);
}
