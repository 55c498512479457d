// The call dictionaries of XMIV calls done by the execution loop: a
// function's dictionary kept for its next calls also when its body adds
// entries (its locals, dropped as the call ends), and names bound through the
// shape of the call dictionary on top (a parameter or local found at the
// same index in every dictionary of the function, one per depth of a
// recursion). Each case runs on the fast path (empty debug slot) and on the
// general path (a silent debugger attached), where every call makes a new
// dictionary: the same codes, stacks, dictionaries, failed objects and
// output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

using Case = TextCase;

void ExpectSame(const std::vector<Case>& cases, bool calledMain = false) { ExpectSameCases(cases, 0, calledMain); }

}  // namespace

TEST(MivXmivCallDictionary, LocalsFromCallToCall) {
    ExpectSame({
        {"a local assigned before a call",
         {"X:g := fnt: (x) { (x * 3) ; } ; f := fnt: (a) { t := (a + 1) ; u := g(t) ; (u + t) ; } ;"
          " s := 0 ; do i from 1 to 6 { s := (s + f(i)) ; } ; s ;"},
         "108"},
        {"a local assigned after a call",
         {"X:g := fnt: (x) { (x * 3) ; } ; f := fnt: (a) { r := g(a) ; t := (r * 2) ; t ; } ;"
          " s := 0 ; do i from 1 to 6 { s := (s + f(i)) ; } ; s ;"},
         "126"},
        {"locals made in some calls only, read before they are made",
         {"X:f := fnt: (a) { if (a > 2) then { v := a ; } endif ; w := a ; w ; } ;"
          " do i from 1 to 5 { x := f(i) ; } ; x ;",
          "X:h := fnt: (a) { if (a > 1) then { y := (v + 1) ; } endif ; v := a ; v ; } ; do i from 1 to 3 { x := h(i) ; } ;"},
         nullptr},
        {"several locals, in another order in some calls",
         {"X:f := fnt: (a) { if (a > 2) then { p := 1 ; q := 2 ; } else { q := 3 ; p := 4 ; } endif ; ((p * 10) + q) ; } ;"
          " s := 0 ; do i from 1 to 6 { s := (s + f(i)) ; } ; s ;"},
         "134"},
        {"a local that a global of the same name replaces between calls",
         {"X:f := fnt: (a) { t := (a * 2) ; (t + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "X:t := 100 ; do i from 1 to 3 { x := f(i) ; } ; x ; t ;"},
         "7 6"},
        {"a parameter that hides a global, the global changed between calls",
         {"X:a := 5 ; f := fnt: (a) { t := a ; (t + a) ; } ; do i from 1 to 3 { x := f(i) ; a := (a + i) ; } ; x ; a ;"},
         "6 11"},
        {"a function of two shapes sharing one body",
         {"X:f := fnt: (a) { t := 1 ; (a + t) ; } ;",
          "g := @:FntDef [ \"b\" ] f 2 @:GetElm ;", "h := @:FntDef [ \"a\" \"b\" ] f 2 @:GetElm ;",
          "X:s := 0 ; do i from 1 to 4 { s := (s + f(i)) ; a := 7 ; s := (s + g(i)) ; s := (s + h(i 2)) ; } ; s ;"},
         nullptr},
        {"a global function redefined between calls",
         {"X:g := fnt: (x) { (x + 1) ; } ; f := fnt: (a) { t := g(a) ; (t * 2) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "X:g := fnt: (x) { k := (x - 1) ; k ; } ; do i from 1 to 3 { y := f(i) ; } ; x ; y ;"},
         "8 4"},
    });
}

TEST(MivXmivCallDictionary, RecursionAndReentrantCalls) {
    ExpectSame({
        {"recursion",
         {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
          " r := fib(12) ; do i from 1 to 3 { q := fib(i) ; } ; r ; q ;"},
         "144 2"},
        {"a local assigned at every depth (found in the caller's dictionary below), read after the calls below",
         {"X:p := fnt: (n) { t := (n * 10) ; if (n > 0) then { s := p((n - 1)) ; } else { s := 0 ; } endif ; (s + t) ; } ;"
          " r := p(6) ; do i from 1 to 3 { q := p(i) ; } ; r ; q ;"},
         nullptr},
        {"a local made at some depths only",
         {"X:p := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ;"
          " if ((n - ((n / 2) * 2)) = 0) then { e := n ; } endif ; (p((n - 1)) + 1) ; } ;"
          " r := p(9) ; do i from 1 to 3 { q := p(i) ; } ; r ; q ;"},
         "9 3"},
        {"mutual recursion with locals",
         {"X:ev := fnt: (n) { k := n ; if (n = 0) then { 1 ; exitdo ; } endif ; od((k - 1)) ; } ;"
          " od := fnt: (n) { j := n ; if (n = 0) then { 0 ; exitdo ; } endif ; ev((j - 1)) ; } ;"
          " do i from 1 to 7 { r := ev(i) ; } ; r ;"},
         "0"},
        {"a function called in its own argument",
         {"X:f := fnt: (a) { t := (a + 1) ; (t * 2) ; } ; do i from 1 to 3 { x := f(f(f(i))) ; } ; x ;"},
         "38"},
        {"deeper than the dictionaries a function keeps",
         {"X:d := fnt: (n) { t := n ; if (n = 0) then { 0 ; exitdo ; } endif ; (d((n - 1)) + t) ; } ;"
          " r := d(40) ; do i from 1 to 3 { q := d(20) ; } ; r ; q ;"},
         "820 210"},
    });
    // A dictionary pushed in an if at one depth and popped in a later if of
    // the same call, in a recursion that the nesting bound ends. The bound is
    // set: without it the native bound ends the recursion, which the general
    // path (every body nested in C++) meets at fewer calls than the loop.
    const std::vector<Case> pushedInAnIf = {
        {"a dictionary pushed and popped in ifs of a recursive body",
         {"pd := { `new_dict \"\" 2 , `new_dict_item \"n\" 100 } ; dd := { `set_stack 3 , `pop , `set_stack 1 } ;",
          "X:f := fnt: (n) { if (n < 1) then { 0 ; exitdo ; } endif ; if (n = 1) then { pd ; } endif ; (n + 1000) ;"
          " if (n = 1) then { dd ; } endif ; f((n - 1)) ; } ; f(1) ;"},
         nullptr},
        {"a dictionary pushed in an if of a recursive body, read by the calls below",
         {"pd := { `new_dict \"\" 2 , `new_dict_item \"n\" 100 } ;",
          "X:f := fnt: (n) { if (n < 1) then { 0 ; exitdo ; } endif ; if (n = 3) then { pd ; } endif ;"
          " (f((n - 1)) + n) ; } ; r := f(5) ; r ;"},
         nullptr},
    };
    for (int32_t depth : {20, 37, 400}) ExpectSameCases(pushedInAnIf, depth);
}

TEST(MivXmivCallDictionary, WhatTheBodySees) {
    ExpectSame({
        {"the call dictionary left as a value",
         {"X:f := fnt: (a) { t := (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "g := @:FntDef [ \"a\" ] { `new_dict_item \"t\" 5 , `set_stack 3 , `copy_top , `set_stack 1 } ;",
          "X:do i from 1 to 3 { y := g(i) ; } ; y ;", "X:z := f(9) ; z ;"},
         nullptr},
        {"a second entry of a parameter's name",
         {"g := @:FntDef [ \"a\" ] { `a , `new_dict_item \"a\" 7 , `a } ;",
          "X:do i from 1 to 3 { y := g(i) ; } ; y ;"},
         "7"},
        {"the number of entries of the call dictionary",
         {"g := @:FntDef [ \"a\" \"b\" ] { `new_dict_item \"t\" 5 , `set_stack 3 , `copy_top , `set_stack 1 ,"
          " `custom 10291 } ;",
          "X:do i from 1 to 3 { y := g(i 1) ; } ; y ;"},
         nullptr},
    });
}

TEST(MivXmivCallDictionary, ErrorsInsideTheCall) {
    ExpectSame({
        {"an error after a local",
         {"X:f := fnt: (a) { t := (a - 3) ; (10 / t) ; } ; do i from 1 to 5 { x := f(i) ; } ;"}, nullptr},
        {"an error deep in a recursion with locals",
         {"X:r := fnt: (n) { t := n ; if (n = 0) then { (1 / n) ; } endif ; (r((n - 1)) + t) ; } ;"
          " do i from 1 to 3 { x := r(i) ; } ;"},
         nullptr},
        {"a local read before any call made it",
         {"X:f := fnt: (a) { (a + v) ; } ; g := fnt: (a) { v := a ; f(a) ; } ; do i from 1 to 3 { x := g(i) ; } ;",
          "X:y := f(1) ;"},
         nullptr},
    });
}

TEST(MivXmivCallDictionary, DebuggerAttachedMidway) {
    ExpectSame(
        {
            {"inside a function with locals",
             {"X:f := fnt: (a) { t := (a * 2) ; if (a = 3) then { custom 9105 ; } endif ; u := (t + 1) ; (u - a) ; } ;"
              " main := fnt: () { s := 0 ; do i from 1 to 5 { s := (s + f(i)) ; } ; s ; } ;"},
             nullptr},
            {"inside a recursion with locals",
             {"X:p := fnt: (n) { t := n ; if (n = 3) then { custom 9105 ; } endif ; if (n = 0) then { 0 ; exitdo ; } endif ;"
              " (p((n - 1)) + t) ; } ; main := fnt: () { do i from 1 to 2 { x := p(6) ; } ; x ; } ;"},
             nullptr},
        },
        true);
}

// A parameter read in one place of a body at many depths of a recursion,
// found again in each call through the shape of the call dictionary on top
// before anything else is tried. Bodies and procedures run inside the calls
// of functions whose parameters lie in another order, entries of a
// parameter's name added inside a call, a parameter's name made a global,
// errors, a debugger attached deep down and the nesting bound: the same
// outcome on both paths.
TEST(MivXmivCallDictionary, ParametersFoundByPlaceInARecursion) {
    // b (a - 1) below a, a and b swapped on every call: at each depth the
    // body's places read the other function's dictionary, a at another
    // index.
    const std::string swapped =
        "X:f := fnt: (a b) { if (a < 1) then { b ; exitdo ; } endif ; (g((a - 1) (b + a)) + (a * 100)) ; } ;"
        " g := @:FntDef [ \"b\" \"a\" ] f 2 @:GetElm ;";
    ExpectSame({
        {"one body for two orders of the parameters, the calls alternating",
         {swapped, "X:r := f(6 1) ; do i from 1 to 3 { q := g(1 i) ; } ; r ; q ;"},
         nullptr},
        {"one body for two orders, each order recursing on its own in turn",
         {swapped, "X:p := fnt: (a b) { if (a < 1) then { b ; exitdo ; } endif ; (p((a - 1) b) + a) ; } ;"
                   " do i from 1 to 3 { r := f(5 i) ; s := p(5 i) ; t := g(5 i) ; } ; r ; s ; t ;"},
         nullptr},
        {"a procedure run inside the calls of two functions whose parameters lie in another order",
         {"p := { `( `a `- `b `) } ;",
          "X:f := fnt: (a b) { if (a < 1) then { 0 ; exitdo ; } endif ; x := p ; (k((a - 1) (b + 1)) + x) ; } ;"
          " k := fnt: (b a) { if (a < 1) then { 0 ; exitdo ; } endif ; y := p ; (f((a - 1) (b * 2)) + (y * 10)) ; } ;"
          " r := f(7 1) ; do i from 1 to 3 { q := k(i 4) ; } ; r ; q ;"},
         nullptr},
        {"a second entry of a parameter's name at some depths",
         {"h := @:FntDef [ \"n\" ] { `n , `new_dict_item \"n\" 7 , `n , `@:Add } ;",
          "X:f := fnt: (n) { if (n < 1) then { 0 ; exitdo ; } endif ;"
          " if ((n - ((n / 2) * 2)) = 0) then { x := h(n) ; } else { x := n ; } endif ; (f((n - 1)) + x) ; } ;"
          " r := f(9) ; do i from 1 to 3 { q := f(i) ; } ; r ; q ;"},
         "108 27"},
        {"a parameter's name made a global between recursions",
         {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
          " r := fib(10) ;",
          "X:n := 1000 ; s := fib(9) ; fib := fnt: (m) { if (m < 2) then { n ; exitdo ; } endif ;"
          " (fib((m - 1)) + fib((m - 2))) ; } ; t := fib(5) ; r ; s ; t ;"},
         "55 34 8000"},
        {"an error at one depth of a recursion",
         {"X:f := fnt: (n) { if (n = 4) then { (n / (n - 4)) ; } endif ; if (n < 2) then { n ; exitdo ; } endif ;"
          " (f((n - 1)) + f((n - 2))) ; } ; r := f(3) ; s := f(8) ;"},
         nullptr},
    });
    for (int32_t depth : {20, 37, 60})
        ExpectSameCases({{"fib at the bound",
                          {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
                           " do i from 1 to 4 { r := fib(i) ; } ; r := fib(12) ;"},
                          nullptr},
                         {"two orders at the bound", {swapped, "X:r := f(12 1) ;"}, nullptr}},
                        depth);
    ExpectSame(
        {
            {"a debugger attached deep in a recursion of two orders",
             {swapped + " k := fnt: (a b) { if (a = 3) then { custom 9105 ; } endif ; f(a b) ; } ;"
                        " main := fnt: () { do i from 1 to 2 { x := f(5 i) ; y := k(3 i) ; z := g(4 i) ; } ; x ; y ; z ; } ;"},
             nullptr},
        },
        true);
}
