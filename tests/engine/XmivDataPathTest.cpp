// XMIV data paths (a.b, a.b.c, assignments and calls through them) done by
// the execution loop: the run-time library's "@:~Enter" (a data value's
// dictionary pushed after its check "@:~IsData") and "@:~Leave" (the top
// dictionary taken off) are recognised, and while no debugger is attached
// their work is done without running their elements (their recognition is
// checked with the library's other routines, XmivCallPathTest). Each case runs on
// the fast path (empty debug slot) and on the general path (a silent
// debugger attached) and must leave the same codes, stacks, dictionaries,
// failed objects and output. The paths run several times in a loop, so that
// the routines' threaded forms are made and the work is done at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/CycleCollector.h"
#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

using Case = TextCase;

void ExpectSame(const std::vector<Case>& cases, int32_t maxDepth = 0) { ExpectSameCases(cases, maxDepth); }

// ExpectSame, and each case's run on either path lets go of every container
// it made.
void ExpectSameLeavingNoContainers(const std::vector<Case>& cases) {
    ExpectSame(cases);
    ExpectNoContainersLeft(cases);
}

constexpr const char* kData =
    "X:p := data: { x := 0 ; t := \"a\" ; q := data: { y := 1 ; r := data: { z := 2 ; } ; } ; } ; y := 100 ;";

}  // namespace

TEST(MivXmivData, PathsOfEveryKind) {
    ExpectSame({
        {"a field read and stored",
         {kData, "X:do i from 1 to 5 { p.x := (p.x + p.q.y) ; } ; p.x ;"},
         "5"},
        {"three levels down",
         {kData, "X:s := 0 ; do i from 1 to 4 { s := (s + p.q.r.z) ; p.q.r.z := (p.q.r.z + 1) ; } ; s ; p.q.r.z ;"},
         "14 6"},
        {"a text field",
         {kData, "X:do i from 1 to 4 { p.t := (p.t + \"b\") ; } ; p.t ;"},
         "\"abbbb\""},
        {"increments and additions of fields",
         {kData, "X:do i from 1 to 3 { p.x++ ; p.x += 2 ; p.q.y += i ; } ; p.x ; p.q.y ;"},
         "9 7"},
        {"a function of a data value",
         {"X:p := data: { k := 3 ; f := fnt: (a) { (a * k) ; } ; } ; r := 0 ;"
          " do i from 1 to 4 { r := (r + p.f(i)) ; } ; r ;"},
         "30"},
        {"a data value in a function's parameter",
         {kData, "X:g := fnt: (d) { (d.x + d.q.y) ; } ; do i from 1 to 3 { p.x := g(p) ; } ; p.x ;"},
         "3"},
        {"a data value made in the loop",
         {"X:s := 0 ; do i from 1 to 4 { d := data: { v := i ; } ; s := (s + d.v) ; } ; s ;"},
         "10"},
        {"a path inside an if",
         {kData, "X:do i from 1 to 6 { if (p.q.y > p.x) then { p.x += 1 ; } else { p.q.y += 2 ; } endif ; } ; p.x ; p.q.y ;"},
         nullptr},
    });
}

TEST(MivXmivData, ValuesAndNamesChangedMidway) {
    ExpectSame({
        {"the data value replaced by another",
         {kData, "X:s := 0 ; do i from 1 to 6 { s := (s + p.q.y) ; if (i = 3) then { p := data: { q := data: { y := 10 ; } ; } ; } endif ; } ; s ;"},
         "33"},
        {"a field gone: the name found below",
         {kData, "X:s := 0 ; do i from 1 to 6 { s := (s + p.q.y) ; if (i = 3) then { p.q := data: { w := 0 ; } ; } endif ; } ; s ;"},
         "303"},
        {"the data value replaced by a number",
         {kData, "X:s := 0 ; do i from 1 to 6 { s := (s + p.x) ; if (i = 3) then { p := 5 ; } endif ; } ; s ;"},
         nullptr},
        {"a nested value replaced by a sequence of one dictionary element's look-alike",
         {kData, "X:s := 0 ; do i from 1 to 6 { s := (s + p.q.y) ; if (i = 2) then { p.q := [ 1 ] ; } endif ; } ; s ;"},
         nullptr},
        {"the check redefined between passes",
         {kData, "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ;", "@:~IsData := { -1 } ;",
          "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ; w := 7 ; do i from 1 to 2 { v := w.x ; } ; p.x ;"},
         nullptr},
        {"the check redefined to fail",
         {kData, "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ;", "@:~IsData := { 0 } ;",
          "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ; p.x ;"},
         nullptr},
        {"the helper that pushes redefined",
         {kData, "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ;", "@:~Enter := { `pop } ;",
          "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ; p.x ; x ;"},
         nullptr},
        {"the helper that takes the dictionary off redefined",
         {kData, "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ;", "@:~Leave := { 7 } ;",
          "X:do i from 1 to 2 { z := p.x ; } ; z ;"},
         nullptr},
        {"a field named like the helpers' check",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { p.x := (p.x + 1) ; } ;",
          "p get 1 swap pop \"@:~IsData\" { -1 } new_dict_item pop ;",
          "X:do i from 1 to 3 { p.x := (p.x + 1) ; } ; p.x ;"},
         nullptr},
    });
}

TEST(MivXmivData, ErrorsInsidePaths) {
    ExpectSame({
        {"an unknown field", {kData, "X:s := 0 ; do i from 1 to 4 { s := (s + p.nothere) ; } ; s ;"}, nullptr},
        {"an unknown field two levels down",
         {kData, "X:s := 0 ; do i from 1 to 4 { if (i = 3) then { s := p.q.nothere ; } endif ; s := (s + p.q.y) ; } ;"},
         nullptr},
        {"an operation that fails on a field",
         {kData, "X:do i from 1 to 4 { p.x := (p.x + p.t) ; p.x := (p.x - p.t) ; } ;"},
         nullptr},
        {"a path on a value that is no data",
         {kData, "X:n := 3 ; do i from 1 to 3 { s := n.x ; } ;"},
         nullptr},
        {"a failure in a function of a data value",
         {"X:p := data: { f := fnt: (a) { (a + \"t\") ; } ; } ; do i from 1 to 3 { r := p.f(i) ; } ;"},
         nullptr},
    });
}

// The nesting bound met at every depth with data paths in a recursion.
TEST(MivXmivData, TheNestingBoundAtEveryDepth) {
    for (int32_t depth = 12; depth <= 60; depth += 2)
        ExpectSame({{"recursion through paths",
                     {kData, "X:f := fnt: (n) { if (n = 0) then { p.q.y ; exitdo ; } endif ; (f((n - 1)) + p.x) ; } ;"
                             " do i from 1 to 2 { r := f(2) ; } ; r := f(8) ;"},
                     nullptr}},
                   depth);
}

// The helper that takes the dictionary off, run from MIV at every depth
// near the bound (its name's, its body's and its command's levels), also
// deeper than where its form was made.
TEST(MivXmivData, TheHelperThatTakesADictionaryOffAtTheBound) {
    for (int32_t depth = 1; depth <= 40; ++depth)
        ExpectSame({{"pushed and taken off",
                     {"new_dict \"G\" 4 ; a := 0 ;",
                      "do_loops { `new_dict \"\" 2 , `a `:= `( `a `+ 1 `) , `@:~Leave } 4 ; a ;"},
                     nullptr},
                    {"taken off here, then deeper",
                     {"new_dict \"G\" 4 ; off := { `@:~Leave } ; in := { `new_dict \"\" 2 , `off } ;",
                      "do_loops { `new_dict \"\" 2 , `@:~Leave , `in } 3 ;"},
                     nullptr}},
                   depth);
}

// A debugger attached midway, between the passes of a loop over paths and
// while a data value's dictionary is on the stack.
TEST(MivXmivData, DebuggerAttachedMidway) {
    const char* const kMain =
        "X:p := data: { x := 0 ; q := data: { y := 1 ; } ; } ;"
        " main := fnt: () { do i from 1 to 6 { p.x := (p.x + p.q.y) ; if (i = 3) then { custom 9105 ; } endif ; } ; p.x ; } ;";
    const char* const kInside =
        "X:p := data: { x := 0 ; f := fnt: (a) { if (a = 3) then { custom 9105 ; } endif ; (a + x) ; } ; } ;"
        " main := fnt: () { do i from 1 to 5 { p.x := p.f(i) ; } ; p.x ; } ;";
    for (const char* text : {kMain, kInside}) ExpectSameScenarioOnBothPaths(text, DefinedThenCalled({text}));
}

// A field read or stored through "@:DoData" with no dictionary pushed (the
// data value's own entry of the name): fields of every kind of value,
// stores of every kind of value (the data value itself included), names
// the data value lacks (found below, or added), fields named like the
// routine's helpers, the routine and its helpers redefined between passes,
// the nesting bound and a debugger attached inside a function that stores
// a field.
TEST(MivXmivData, FieldsReadAndStoredAtOnce) {
    const std::vector<Case> cases = {
        {"fields of two data values",
         {"X:a := data: { x := 1 ; } ; b := data: { y := 0 ; } ; do i from 1 to 6 { b.y := (b.y + a.x) ; } ; b.y ;"},
         "6"},
        {"fields of every kind read",
         {"X:p := data: { d := 1.5 ; t := \"s\" ; l := [ 1 2 ] ; q := data: { y := 1 ; } ; f := fnt: () { 4 ; } ; } ;"
          " do i from 1 to 3 { a := p.d ; b := p.t ; c := p.l ; e := p.q ; g := p.f ; } ; a ; b ; c ;"},
         nullptr},
        {"values of every kind stored",
         {"X:p := data: { x := 0 ; } ; l := [ 1 ] ;"
          " do i from 1 to 3 { p.x := 2.5 ; p.x := \"t\" ; p.x := l ; p.x := fnt: (a) { a ; } ; p.x := i ; } ; p.x ;",
          "X:do i from 1 to 2 { p.x := p ; } ; p.x := 0 ; p.x ;"},
         nullptr},
        {"names the data value lacks: a global read and stored, a new field",
         {"X:p := data: { x := 0 ; } ; y := 100 ; do i from 1 to 3 { v := p.y ; p.y := (v + 1) ; p.w := i ; } ; y ; v ;"
          " p.w ;"},
         nullptr},
        {"a field named like the helper that takes the dictionary off",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { z := p.x ; p.x := (z + 1) ; } ;",
          "p get 1 swap pop \"@:~Leave\" { 7 } new_dict_item pop ;",
          "X:do i from 1 to 2 { z := p.x ; } ; z ;"},
         nullptr},
        {"a field named like the helper that pushes",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { z := p.x ; } ;",
          "p get 1 swap pop \"@:~Enter\" { `pop } new_dict_item pop ;", "X:do i from 1 to 2 { z := p.x ; } ; z ;"},
         nullptr},
        {"the routine redefined between passes",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { z := p.x ; p.x := (z + 1) ; } ;",
          "@:DoData := { `pop , `pop , 9 } ;", "X:do i from 1 to 2 { z := p.x ; } ; z ;"},
         "9"},
        {"the helper that takes the dictionary off redefined",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { z := p.x ; p.x := (z + 1) ; } ;",
          "@:~Leave := { 7 } ;", "X:do i from 1 to 2 { z := p.x ; } ; z ;"},
         nullptr},
        {"the check redefined to fail, and to pass anything",
         {"X:p := data: { x := 1 ; } ; do i from 1 to 3 { p.x := (p.x + 1) ; } ;", "@:~IsData := { 0 } ;",
          "X:do i from 1 to 2 { z := p.x ; } ;", "@:~IsData := { -1 } ;",
          "X:n := [ 5 ] ; do i from 1 to 2 { z := n.x ; p.x := 3 ; } ; p.x ;"},
         nullptr},
        {"a data value let go by its own path",
         {"X:s := 0 ; do i from 1 to 4 { d := data: { v := i ; } ; s := (s + d.v) ; d.v := 0 ; d := 0 ; } ; s ;"},
         "10"},
        {"paths two and three levels down read and stored",
         {"X:p := data: { q := data: { y := 1 ; r := data: { z := 2 ; } ; } ; } ; s := 0 ;"
          " do i from 1 to 5 { s := (s + p.q.r.z + p.q.y) ; p.q.r.z := (p.q.r.z + 1) ; p.q.y := i ; } ; s ; p.q.r.z ;"
          " p.q.y ;"},
         "31 7 5"},
        {"the same field name at every level of a path",
         {"X:p := data: { y := 7 ; q := data: { y := 1 ; q := data: { y := 2 ; } ; } ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + p.q.y + p.q.q.y + p.y) ; p.q.q.y := i ; } ; s ; p.y ; p.q.y ; p.q.q.y ;"},
         "40 7 1 4"},
        {"paths whose steps are no data values, or lack the field",
         {"X:p := data: { q := data: { y := 1 ; } ; n := 3 ; l := [ 1 ] ; } ; y := 50 ; w := 9 ;"
          " do i from 1 to 3 { a := p.q.y ; b := p.q.w ; p.q.w := i ; } ; a ; b ; w ;",
          "X:do i from 1 to 2 { c := p.n.y ; } ;", "X:do i from 1 to 2 { d := p.l.y ; } ;",
          "X:do i from 1 to 2 { e := p.nothere.y ; } ;"},
         nullptr},
        {"fields of every kind at the end of a path",
         {"X:p := data: { q := data: { d := 1.5 ; t := \"s\" ; r := data: { z := 2 ; } ; f := fnt: () { 4 ; } ; } ; } ;"
          " do i from 1 to 3 { a := p.q.d ; b := p.q.t ; c := p.q.r ; e := p.q.f ; p.q.t := i ; p.q.r.z := p ; } ; a ; b ;"
          " p.q.t ;"},
         nullptr},
        {"a step of the path replaced midway, a data value let go by its own path",
         {"X:p := data: { q := data: { y := 1 ; } ; } ; s := 0 ;"
          " do i from 1 to 6 { s := (s + p.q.y) ; if (i = 3) then { p.q := data: { y := 10 ; } ; } endif ; } ; s ;",
          "X:s := 0 ; do i from 1 to 4 { d := data: { e := data: { v := i ; } ; } ; s := (s + d.e.v) ; d.e.v := 0 ;"
          " d := 0 ; } ; s ;"},
         "33 10"},
        {"a path through a parameter, inside a function",
         {"X:p := data: { q := data: { n := 0 ; } ; } ; g := fnt: (d k) { d.q.n := (d.q.n + k) ; d.q.n ; } ;"
          " do i from 1 to 5 { r := g(p i) ; } ; r ; p.q.n ;"},
         "15 15"},
        {"a path stored inside a function",
         {"X:p := data: { n := 0 ; } ; bump := fnt: (k) { p.n := (p.n + k) ; p.n ; } ;"
          " do i from 1 to 5 { r := bump(i) ; } ; r ; p.n ;"},
         "15 15"},
    };
    ExpectSameLeavingNoContainers(cases);
    for (int32_t depth = 8; depth <= 40; ++depth)
        ExpectSame({{"fields read and stored in a recursion",
                     {"X:p := data: { x := 0 ; } ;"
                      " f := fnt: (n) { if (n = 0) then { p.x ; exitdo ; } endif ; p.x := (p.x + n) ; f((n - 1)) ; } ;"
                      " do i from 1 to 2 { r := f(2) ; } ; r := f(9) ;"},
                     nullptr},
                    {"paths read and stored in a recursion",
                     {"X:p := data: { q := data: { x := 0 ; } ; } ;"
                      " f := fnt: (n) { if (n = 0) then { p.q.x ; exitdo ; } endif ; p.q.x := (p.q.x + n) ; f((n - 1)) ;"
                      " } ; do i from 1 to 2 { r := f(2) ; } ; r := f(9) ;"},
                     nullptr}},
                   depth);
    const char* const kStored =
        "X:p := data: { n := 0 ; } ; bump := fnt: (k) { p.n := (p.n + k) ; if (k = 3) then { custom 9105 ; } endif ;"
        " p.n ; } ; main := fnt: () { do i from 1 to 5 { r := bump(i) ; } ; r ; } ;";
    ExpectSameScenarioOnBothPaths(kStored, DefinedThenCalled({kStored}));
}

// A field given the result of an operator over its value through a data
// path (`p.n++`, `p.n--`, `p.n += e` and its kin, `p.t += "x"`) with no
// dictionary pushed: numbers, texts (appended where nothing else holds
// them), values of other kinds and fields the data value lacks (the
// general way), fields named like the routines the step runs, the routines
// redefined between passes, failures, paths of every depth, two data
// values, a field of a data value passed to a function, the nesting bound
// and a debugger attached midway.
TEST(MivXmivData, FieldsUpdatedAtOnce) {
    const std::vector<Case> cases = {
        {"counted up and down",
         {"X:p := data: { n := 0 ; m := 10 ; d := 0.5 ; } ; do i from 1 to 6 { p.n++ ; p.m-- ; p.d++ ; p.d-- ; p.d++ ; } ;"
          " p.n ; p.m ; p.d ;"},
         "6 4 d:6.5"},
        {"every operator of a compound assignment",
         {"X:p := data: { n := 1 ; d := 64.0 ; k := 0 ; } ;"
          " do i from 1 to 5 { p.n += i ; p.n -= 1 ; p.n *= 2 ; p.d /= 2 ; p.k -= i ; } ; p.n ; p.d ; p.k ;"},
         nullptr},
        {"numbers at the ends of their range",
         {"X:p := data: { n := 2147483646 ; m := -2147483647 ; } ; do i from 1 to 3 { p.n++ ; p.m-- ; p.n += 2147483647 ; } ;"
          " p.n ; p.m ;"},
         nullptr},
        {"texts appended",
         {"X:p := data: { t := \"\" ; u := \"a\" ; } ;"
          " do i from 1 to 5 { p.t += \"x\" ; p.u += i ; p.u += 0.5 ; } ; p.t ; p.u ; |p.t| ;"},
         nullptr},
        {"a text shared with another holder",
         {"X:p := data: { t := \"a\" ; } ; l := [ ] ;"
          " do i from 1 to 5 { s := p.t ; p.t += \"b\" ; l += s ; } ; s ; p.t ; l ;"},
         nullptr},
        {"a text appended to itself",
         {"X:p := data: { t := \"ab\" ; } ; do i from 1 to 4 { p.t += p.t ; } ; p.t ;"},
         "\"abababababababababababababababab\""},
        {"two data values",
         {"X:a := data: { x := 1 ; t := \"\" ; } ; b := data: { y := 0 ; } ;"
          " do i from 1 to 6 { b.y += a.x ; a.x++ ; a.t += b.y ; } ; a.x ; b.y ; a.t ;"},
         nullptr},
        {"paths two and three levels down",
         {"X:p := data: { q := data: { n := 0 ; t := \"\" ; r := data: { z := 5 ; } ; } ; } ;"
          " do i from 1 to 5 { p.q.n++ ; p.q.r.z -= 1 ; p.q.t += \"z\" ; p.q.r.z *= 2 ; p.q.n += i ; } ;"
          " p.q.n ; p.q.r.z ; p.q.t ;"},
         nullptr},
        {"a field passed to a function and updated through a parameter",
         {"X:p := data: { n := 0 ; q := data: { m := 1 ; } ; } ; sq := fnt: (k) { (k * k) ; } ;"
          " up := fnt: (d k) { d.n += k ; d.q.m++ ; d.n ; } ; r := 0 ;"
          " do i from 1 to 5 { r := (r + sq(p.n)) ; r := (r + up(p i)) ; } ; r ; p.n ; p.q.m ;"},
         nullptr},
        {"updates inside a function",
         {"X:p := data: { n := 0 ; t := \"\" ; } ; bump := fnt: (k) { p.n += k ; p.n++ ; p.t += \"+\" ; p.n ; } ;"
          " do i from 1 to 5 { r := bump(i) ; } ; r ; p.n ; p.t ;"},
         "20 20 \"+++++\""},
        {"values of other kinds: the general way",
         {"X:p := data: { l := [ 1 ] ; n := 1 ; t := \"a\" ; f := 2 ; } ;"
          " do i from 1 to 4 { p.l += i ; p.n += \"s\" ; p.t++ ; p.f += [ 1 ] ; } ; p.l ; p.n ; p.t ; p.f ;"},
         nullptr},
        {"a field changed to a text and back midway",
         {"X:p := data: { n := 0 ; } ; do i from 1 to 8 { p.n += 1 ; if (i = 3) then { p.n := \"t\" ; } endif ;"
          " if (i = 5) then { p.n := 2 ; } endif ; } ; p.n ;"},
         nullptr},
        {"names the data value lacks: a global updated, the data value replaced",
         {"X:p := data: { n := 0 ; } ; w := 100 ; t := \"g\" ;"
          " do i from 1 to 6 { p.w++ ; p.t += \"h\" ; p.n += 2 ; if (i = 3) then { p := data: { w := 7 ; n := 1 ; } ; }"
          " endif ; } ; w ; t ; p.w ; p.n ;"},
         nullptr},
        {"fields named like the routines the step runs",
         {"X:p := data: { n := 1 ; t := \"\" ; } ; do i from 1 to 3 { p.n++ ; p.n += 2 ; p.t += \"a\" ; } ;",
          "p get 1 swap pop \"@:Inc\" { `pop } new_dict_item pop ;",
          "p get 1 swap pop \"@:Add\" { `pop , `pop , 40 } new_dict_item pop ;",
          "X:do i from 1 to 3 { p.n++ ; p.n += 2 ; p.t -= 1 ; } ; p.n ;",
          "p get 1 swap pop \"@:Dupl\" { `pop , \"d\" } new_dict_item pop ;",
          "X:do i from 1 to 3 { p.t += \"a\" ; } ; p.t ;"},
         nullptr},
        {"fields named like the routines down a path",
         {"X:p := data: { q := data: { n := 1 ; } ; } ; do i from 1 to 3 { p.q.n++ ; p.q.n += 2 ; } ;",
          "p get 1 swap pop \"@:Dec\" { `pop } new_dict_item pop ;",
          "p get 1 swap pop \"@:Sub\" { `pop , `pop , 40 } new_dict_item pop ;",
          "X:do i from 1 to 3 { p.q.n-- ; p.q.n -= 2 ; } ; p.q.n ;"},
         nullptr},
        {"the routines redefined between passes",
         {"X:p := data: { n := 1 ; t := \"\" ; q := data: { m := 0 ; } ; } ;"
          " do i from 1 to 3 { p.n++ ; p.n *= 2 ; p.t += \"a\" ; p.q.m-- ; } ;",
          "@:Inc := { `pop , 5 } ; @:Mult := { `pop } ; @:Dupl := { `pop , \"d\" } ; @:Dec := { `custom 130 , `pop } ;",
          "X:do i from 1 to 3 { p.n++ ; p.n *= 2 ; p.t += \"a\" ; p.q.m-- ; } ; p.n ; p.t ; p.q.m ;"},
         nullptr},
        {"the fold routine's operator changed",
         {"X:p := data: { n := 1 ; } ; do i from 1 to 3 { p.n += 2 ; } ;",
          "@:Add := { `start_op , `roll 1 3 , `end_op `&mult } ;", "X:do i from 1 to 3 { p.n += 2 ; } ; p.n ;"},
         "56"},
        {"failures: a division by 0, a text made smaller, a field the data value lacks",
         {"X:p := data: { n := 1 ; t := \"a\" ; } ; do i from 1 to 4 { p.n /= (i - 3) ; } ;",
          "X:do i from 1 to 3 { p.t -= 1 ; } ;", "X:do i from 1 to 3 { p.nothere++ ; } ;",
          "X:do i from 1 to 3 { p.nothere += 1 ; } ; p.n ;"},
         nullptr},
    };
    ExpectSameLeavingNoContainers(cases);
    for (int32_t depth = 8; depth <= 44; ++depth)
        ExpectSame({{"fields updated in a recursion",
                     {"X:p := data: { x := 0 ; t := \"\" ; } ;"
                      " f := fnt: (n) { if (n = 0) then { p.x ; exitdo ; } endif ; p.x += n ; p.x++ ; p.t += \"a\" ;"
                      " f((n - 1)) ; } ; do i from 1 to 2 { r := f(2) ; } ; r := f(9) ;"},
                     nullptr},
                    {"paths updated in a recursion",
                     {"X:p := data: { q := data: { x := 0 ; } ; } ;"
                      " f := fnt: (n) { if (n = 0) then { p.q.x ; exitdo ; } endif ; p.q.x -= n ; p.q.x-- ; f((n - 1)) ;"
                      " } ; do i from 1 to 2 { r := f(2) ; } ; r := f(9) ;"},
                     nullptr}},
                   depth);
    const char* const kUpdated =
        "X:p := data: { n := 0 ; t := \"\" ; q := data: { m := 0 ; } ; } ;"
        " bump := fnt: (k) { p.n += k ; p.t += \"x\" ; if (k = 3) then { custom 9105 ; } endif ; p.q.m++ ; p.n++ ;"
        " p.n ; } ; main := fnt: () { do i from 1 to 6 { r := bump(i) ; } ; r ; } ;";
    ExpectSameScenarioOnBothPaths(kUpdated, DefinedThenCalled({kUpdated}));
}

// A path's dictionaries and entries found once and kept by the routine
// (checked by the dictionaries' versions at every pass): paths of one to
// five names read, stored and updated; one place in the script reaching
// two data values in turn (a function's parameter); fields added with the
// name of a step, of the field or of a helper between passes; a step or a
// field given a value of another kind; the same names at every level;
// failures where a field is gone; a path longer than the routine keeps;
// more paths in one pass than the routine keeps.
TEST(MivXmivData, PathsFoundOnceAndCheckedAtEveryPass) {
    // `count` fields of p and of p.q, each read and updated at every pass.
    const auto ManyPaths = [](int count) {
        std::string fields, body;
        for (int i = 0; i < count; ++i) {
            const std::string f = "f" + std::to_string(i);
            fields += f + " := " + std::to_string(i) + " ; ";
            body += "p." + f + "++ ; s := (s + p." + f + " + p.q." + f + ") ; ";
        }
        return std::vector<std::string>{"X:p := data: { " + fields + "q := data: { " + fields + "} ; } ; s := 0 ;"
                                        " do i from 1 to 5 { " + body + "} ; s ; p.f0 ; p.q.f1 ;"};
    };
    constexpr const char* kDeep =
        "X:p := data: { a := data: { b := data: { c := data: { d := data: { n := 1 ; t := \"\" ; } ; } ; } ; } ; } ;";
    const std::vector<Case> cases = {
        {"one to five names read, stored and updated",
         {kDeep, "X:s := 0 ; do i from 1 to 6 { s := (s + p.a.b.c.d.n) ; p.a.b.c.d.n := (p.a.b.c.d.n + i) ;"
                 " p.a.b.c.d.n++ ; p.a.b.c.d.t += \"x\" ; p.a.b.c.d.n -= 1 ; } ; s ; p.a.b.c.d.n ; p.a.b.c.d.t ;",
          "X:q := p.a.b ; r := 0 ; do i from 1 to 4 { r := (r + q.c.d.n + p.a.b.c.d.n) ; q.c.d.n += i ; } ; r ;"},
         nullptr},
        {"more paths in one pass than the routine keeps", ManyPaths(20), nullptr},
        {"one place reaching two data values in turn",
         {"X:u := data: { q := data: { n := 1 ; } ; } ; v := data: { q := data: { n := 100 ; } ; } ;"
          " g := fnt: (d k) { d.q.n += k ; d.q.n := (d.q.n * 2) ; d.q.n ; } ; s := 0 ;"
          " do i from 1 to 6 { s := (s + g(u i) + g(v i)) ; } ; s ; u.q.n ; v.q.n ;",
          "X:w := data: { n := 0 ; } ; x := data: { n := 5 ; } ; do i from 1 to 6 { z := w ; if (i > 3) then { z := x ; }"
          " endif ; z.n++ ; z.n := (z.n + z.n) ; } ; w.n ; x.n ;"},
         nullptr},
        {"a field of a step's name added between passes",
         {"X:p := data: { q := data: { n := 1 ; } ; } ; r := data: { n := 50 ; } ; s := 0 ;"
          " do i from 1 to 3 { s := (s + p.q.n) ; p.q.n++ ; } ;",
          "p get 1 swap pop \"q\" r new_dict_item pop ;",
          "X:do i from 1 to 3 { s := (s + p.q.n) ; p.q.n++ ; p.q.n := (p.q.n + 1) ; } ; s ; r.n ;"},
         nullptr},
        {"a field of the field's name added between passes, at every level",
         {"X:p := data: { n := 1 ; q := data: { n := 2 ; } ; } ; s := 0 ;"
          " do i from 1 to 3 { s := (s + p.n + p.q.n) ; p.n++ ; p.q.n++ ; } ;",
          "p get 1 swap pop \"n\" 40 new_dict_item pop ;",
          "X:do i from 1 to 3 { s := (s + p.n + p.q.n) ; p.n++ ; p.q.n += 1 ; } ;",
          "p.q get 1 swap pop \"n\" 70 new_dict_item pop ;",
          "X:do i from 1 to 3 { s := (s + p.n + p.q.n) ; p.n := (p.n + 1) ; p.q.n := (p.q.n + 2) ; } ; s ; p.n ; p.q.n ;"},
         nullptr},
        {"fields named like the helpers and routines added down a path between passes",
         {"X:p := data: { q := data: { n := 1 ; } ; } ; do i from 1 to 3 { p.q.n++ ; p.q.n += 2 ; x := p.q.n ; } ;",
          "p.q get 1 swap pop \"@:~Enter\" { `pop } new_dict_item pop ;",
          "X:do i from 1 to 2 { p.q.n++ ; x := p.q.n ; } ; x ;",
          "X:p := data: { q := data: { n := 1 ; } ; } ; do i from 1 to 3 { p.q.n++ ; x := p.q.n ; } ;",
          "p.q get 1 swap pop \"@:Inc\" { `pop } new_dict_item pop ;",
          "X:do i from 1 to 2 { p.q.n++ ; p.q.n += 1 ; } ; p.q.n ;",
          "p get 1 swap pop \"@:~IsData\" { 0 } new_dict_item pop ;", "X:do i from 1 to 2 { p.q.n += 1 ; } ;",
          "X:r := data: { n := 1 ; } ; do i from 1 to 3 { r.n++ ; x := r.n ; } ;",
          "r get 1 swap pop \"@:~Leave\" { 7 } new_dict_item pop ;", "X:do i from 1 to 2 { r.n++ ; x := r.n ; } ; x ;"},
         nullptr},
        {"a step and a field given values of other kinds midway",
         {"X:p := data: { q := data: { n := 1 ; t := 2 ; } ; } ; s := 0 ;"
          " do i from 1 to 6 { s := (s + p.q.t) ; p.q.n++ ; if (i = 2) then { p.q.t := 2.5 ; } endif ;"
          " if (i = 4) then { p.q.n := \"k\" ; } endif ; } ; s ; p.q.n ;",
          "X:do i from 1 to 4 { s := p.q.t ; if (i = 2) then { p.q := [ data: { t := 1 ; } ] ; } endif ; } ; s ;"},
         nullptr},
        {"the same names at every level, a data value holding itself",
         {"X:p := data: { p := data: { p := data: { p := 3 ; } ; } ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + p.p.p.p) ; p.p.p.p++ ; } ; s ;",
          "X:c := data: { n := 1 ; } ; c.me := c ; do i from 1 to 4 { c.me.me.n++ ; c.me.n += c.n ; } ; c.n ;"
          " c.me := 0 ;"},
         nullptr},
        {"a field gone from a path midway: the failure",
         {"X:p := data: { q := data: { n := 1 ; } ; } ; s := 0 ;"
          " do i from 1 to 5 { s := (s + p.q.n) ; if (i = 3) then { p.q := data: { m := 0 ; } ; } endif ; } ;"},
         nullptr},
        {"a field gone from a path midway: an update's failure",
         {"X:p := data: { q := data: { n := 1 ; } ; } ;"
          " do i from 1 to 5 { p.q.n++ ; if (i = 3) then { p.q := data: { m := 0 ; } ; } endif ; } ;"},
         nullptr},
        {"a path longer than the routine keeps",
         {"X:p := data: { a := data: { b := data: { c := data: { d := data: { e := data: { f := data: { g := data: {"
          " n := 1 ; } ; } ; } ; } ; } ; } ; } ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + p.a.b.c.d.e.f.g.n) ; p.a.b.c.d.e.f.g.n++ ; } ; s ;"},
         "10"},
    };
    ExpectSameLeavingNoContainers(cases);
    // A debugger attached midway between passes of a deep path, and the
    // paths found again once it has gone.
    const char* const kAttached =
        "X:p := data: { a := data: { b := data: { n := 0 ; t := \"\" ; } ; } ; } ;"
        " main := fnt: () { do i from 1 to 6 { p.a.b.n += i ; p.a.b.t += \"y\" ; x := p.a.b.n ;"
        " if (i = 3) then { custom 9105 ; } endif ; p.a.b.n := (x + 1) ; } ; p.a.b.n ; } ;";
    ExpectSameScenarioOnBothPaths(kAttached, DefinedThenCalled({kAttached}));
}
