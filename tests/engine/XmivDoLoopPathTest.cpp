// The do loop of command 10274 (the XMIV `do`) run by the execution loop:
// loops of a count, of a range and over a sequence run their passes as
// frames of one execution loop, the loop variable set between passes.
// Each case runs on the fast path (empty debug slot) and on the general
// path (a silent debugger attached), where the command runs every pass
// itself: the same codes, stacks, dictionaries, failed objects and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// Runs table-driven cases of XMIV texts and direct @:Do calls through ExpectSame, which turns each
// Case into a PathScenario and hands it to ExpectSameScenarioOnBothPaths with the case's name and
// expected stack. The texts of one case run in order within one scenario, so later texts use the
// names that earlier ones set. Each TEST covers one kind of loop or effect: counts, ranges, range
// steps, sequences, walk steps, fold updates, exits, errors, debuggers attached midway, first
// assignments and deep copies. Where a case gives a stack, it is the total that the loop texts
// compute, so a changed number shows a changed result.
struct Case {
    // The label passed with the scenario to ExpectSameScenarioOnBothPaths.
    const char* name;
    // The texts of one scenario. Later texts see what earlier ones set: the sequence cases define
    // q in one text and walk it in the next.
    std::vector<std::string> texts;
    // Values appear in the order the closing text pushes them. For example "s ; i ;" after a range
    // from 1 to 10 gives "55 11".
    const char* stack = nullptr;  // the object stack's short form at the end (null: not checked)
    // Reaches the scenario only through Texts. The recursion cases set it (77 to 131) and every
    // other case keeps 0.
    int32_t maxDepth = 0;
};

// calledMain selects DefinedThenCalled, which the cases defining a function main use. Otherwise
// Texts builds the scenario with the case's depth.
void ExpectSame(const std::vector<Case>& cases, bool calledMain = false) {
    for (const Case& c : cases) {
        // DefinedThenCalled takes only the texts, so maxDepth matters only on the Texts branch.
        const PathScenario scenario = calledMain ? DefinedThenCalled(c.texts) : Texts(c.texts, c.maxDepth);
        // A null stack skips only the check of the final stack. The two paths are still compared.
        ExpectSameScenarioOnBothPaths(c.name, scenario, c.stack);
    }
}

}  // namespace

// Five passes of n + 1 give 5, and a count of 0 runs no pass. k = 4 passes of n + 2 give 8. With
// -1 only exitdo_if ends the loop, at n = 3, and exitdo ends the unlimited form at 7. The last
// case calls @:Do 0 with the count in a block, twice around an assignment of n, and checks no
// stack.
TEST(MivXmivDoLoop, Counts) {
    ExpectSame({
        {"a count", {"X:n := 0 ; do repeat 5 { n := (n + 1) ; } ; n ;"}, "5"},
        {"a count of 0", {"X:n := 0 ; do repeat 0 { n := (n + 1) ; } ; n ;"}, "0"},
        {"a count from a variable", {"X:k := 4 ; n := 0 ; do repeat k { n := (n + 2) ; } ; n ;"}, "8"},
        {"a negative count (a count past the INT range) ended by exitdo_if",
         {"X:n := 0 ; do repeat -1 { n := (n + 1) ; exitdo_if (n = 3) ; } ; n ;"}, "3"},
        {"no limit, ended by exitdo",
         {"X:n := 0 ; do repeat { n += 1 ; if (n = 7) then { exitdo ; } endif ; } ; n ;"}, "7"},
        {"a plain block", {"X:n := 0 ; do { n := 9 ; } ; n ;"}, "9"},
        {"the count from a block", {"@:Do 0 { 3 } { `n , 1 , `+ } ;", "X:n := 0 ;", "@:Do 0 { 3 } { `n , 1 , `+ } ;"},
         nullptr},
    });
}

// The variable ends one step past the last pass. From 1 to 10 the sum is 55 and i ends at 11. Step
// 3 visits 1, 4, 7, 10 (22) and leaves 13. Step -4 visits 10, 6, 2 (18) and leaves -2. Step 0
// keeps i at 2 until s reaches 8 and exitdo_if fires. With the end below the start no pass runs
// and i keeps 5. At either INT limit three passes run and the final step wraps i to the other end.
TEST(MivXmivDoLoop, Ranges) {
    // When the body adds 2 to i, the passes see 3, 6, 9, 12 (sum 30) and the step after 12 gives
    // 13. Nested ranges add i * j for j from i to 4: 10 + 18 + 21 + 16 = 65, with both variables
    // ending at 5.
    ExpectSame({
        {"a range", {"X:s := 0 ; do i from 1 to 10 { s := (s + i) ; } ; s ; i ;"}, "55 11"},
        {"a step", {"X:s := 0 ; do i from 1 to 10 step 3 { s := (s + i) ; } ; s ; i ;"}, "22 13"},
        {"a negative step", {"X:s := 0 ; do i from 10 to 1 step -4 { s := (s + i) ; } ; s ; i ;"}, "18 -2"},
        {"a step of 0 ended by exitdo_if",
         {"X:s := 0 ; do i from 2 to 5 step 0 { s := (s + i) ; exitdo_if (s > 7) ; } ; s ; i ;"}, "8 2"},
        {"an end below the start", {"X:s := 0 ; do i from 5 to 1 { s := (s + i) ; } ; s ; i ;"}, "0 5"},
        {"up to the top of the INT range",
         {"X:s := 0 ; do i from 2147483645 to 2147483647 { s := (s + 1) ; } ; s ; i ;"}, "3 -2147483648"},
        {"down to the bottom of the INT range",
         {"X:s := 0 ; do i from -2147483646 to -2147483648 step -1 { s := (s + 1) ; } ; s ; i ;"},
         "3 2147483647"},
        {"bounds from variables and blocks",
         {"X:a := 3 ; b := 6 ; s := 0 ; do i from a to b { s := (s + i) ; } ; s ;",
          "@:Do 1 `j { 2 } { 4 } { 1 } { `s , `j , `+ , `s , `:= } ;"},
         nullptr},
        {"the body moves the variable on",
         {"X:s := 0 ; do i from 1 to 10 { i := (i + 2) ; s := (s + i) ; } ; s ; i ;"}, "30 13"},
        {"the body makes the variable a text (the loop ends)",
         {"X:s := 0 ; do i from 1 to 10 { s := (s + i) ; if (i = 3) then { i := \"x\" ; } endif ; } ; s ; i ;"},
         nullptr},
        {"a variable made by the loop",
         {"X:s := 0 ; do fresh from 1 to 4 { s := (s + fresh) ; } ; s ; fresh ;"}, "10 5"},
        {"the body pushes a dictionary with the variable's name",
         {"X:s := 0 ;",
          "@:Do 1 `i 1 5 1 { `s , `i , `+ , `s , `:= , `i , 3 , `= , { `new_dict \"\" 4 , `new_dict_item \"i\" 100 } ,"
          " `if_then } ;",
          "X:s ; i ;"},
         nullptr},
        {"nested ranges",
         {"X:s := 0 ; do i from 1 to 4 { do j from i to 4 { s := (s + (i * j)) ; } ; } ; s ; i ; j ;"}, "65 5 5"},
        {"the same variable in nested ranges",
         {"X:s := 0 ; do i from 1 to 3 { do i from 1 to 2 { s := (s + 1) ; } ; } ; s ; i ;"}, nullptr},
    });
}

// A range's variable found at a step between passes is kept for the next
// steps while the names stand for what they stood for. Each change of what
// the name stands for comes early in a pass whose last step is done at
// once, so that the step after it is the one that keeps the entry: a newer
// entry of the variable (a global and a function's local), a dictionary
// with it pushed and later dropped, the top dictionary grown by first
// assignments; loops of other variables in turn, calls whose parameter has
// the variable's name, ranges in every call of a recursion.
TEST(MivXmivDoLoop, RangeStepsKeepTheVariable) {
    // Builds forty first assignments, a1 := 1 up to a40 := 40. Spliced into one pass, they give
    // the top dictionary or a function's locals many new entries at once.
    std::string many;
    for (int k = 1; k <= 40; ++k) many += "a" + std::to_string(k) + " := " + std::to_string(k) + " ; ";
    // A newer entry of i holding 5 is added at i = 3. That pass adds 5 and the steps go on from
    // it: 1 + 2 + 5 + 6 + 7 + 8 = 29, ending at 9. The function form gives 1 + 7 + 8 + 9 = 25. The
    // forty assignments leave the sums at 36 and 28, with a40 at 40. Three loops in turn give 10 +
    // 60 + 11 = 81. A parameter named i leaves the caller's i alone: each pass adds 100 * i + i,
    // so 101 * 21 = 2121.
    ExpectSame({
        {"a newer entry of the variable added early in a pass",
         {"X:s := 0 ; nd := { `new_dict_item \"i\" 5 } ;"
          " do i from 1 to 8 { if (i = 3) then { nd ; } endif ; s := (s + i) ; } ; s ; i ;"},
         "29 9"},
        {"a dictionary with the variable pushed, dropped passes later",
         {"X:s := 0 ; pd := { `new_dict \"\" 4 , `new_dict_item \"i\" 5 } ; dd := { `set_stack 3 , `pop , `set_stack 1 } ;"
          " do i from 1 to 9 { if (i = 2) then { pd ; } endif ; if (i = 7) then { dd ; } endif ; s := (s + i) ; } ; s ; i ;"},
         nullptr},
        {"a newer entry of a function's variable added early in a pass",
         {"X:f := fnt: (n) { t := 0 ; nd := { `new_dict_item \"k\" 7 } ;"
          " do k from 1 to n { if (k = 2) then { nd ; } endif ; t := (t + k) ; } ; t ; } ; r := f(9) ; r ;"},
         "25"},
        {"the top dictionary grown by first assignments in a pass",
         {"X:s := 0 ; do i from 1 to 8 { if (i = 3) then { " + many + "} endif ; s := (s + i) ; } ; s ; i ; a40 ;"},
         "36 9 40"},
        {"a function's locals grown by first assignments in a pass",
         {"X:f := fnt: (n) { t := 0 ; do i from 1 to n { if (i = 2) then { " + many +
          "} endif ; t := (t + i) ; } ; t ; } ; r := f(7) ; r ;"},
         "28"},
        {"loops of other variables in turn",
         {"X:i := 0 ; j := 0 ; s := 0 ; do i from 1 to 4 { s := (s + i) ; } ; do j from 1 to 3 { s := (s + (j * 10)) ; } ;"
          " do i from 5 to 6 { s := (s + i) ; } ; s ; i ; j ;"},
         "81 7 4"},
        {"a call whose parameter has the variable's name",
         {"X:g := fnt: (i) { (i * 100) ; } ; s := 0 ; do i from 1 to 6 { s := (s + g(i)) ; s := (s + i) ; } ;"
          " s ; i ;"},
         "2121 7"},
        {"a range in every call of a recursion",
         {"X:f := fnt: (n) { t := 0 ; do k from 1 to 3 { if ((k = 2) &and (n > 0)) then"
          " { t := (t + f((n - 1))) ; } endif ; t := (t + k) ; } ; t ; } ; r := f(3) ; r ;"},
         nullptr},
        {"the variable assigned a text by a called function",
         {"X:g := fnt: () { i := \"x\" ; } ; s := 0 ; do i from 1 to 5 { if (i = 3) then { x := g() ; } endif ;"
          " s := (s + i) ; } ; s ; i ;"},
         nullptr},
    });
}

// Summing [ 1 , 2 , 3 ] gives 6, with v left at the last element, 3. An empty sequence runs no
// pass. Adding 10 when v = 1 gives 1 + 2 + 3 + 10 = 16, so the walk reaches the added element. The
// block case calls @:Do 2 with the sequence produced by a block. Walking [ [ 1 ] , [ 2 , 3 ] ]
// adds the lengths: 1 + 2 = 3.
TEST(MivXmivDoLoop, Sequences) {
    ExpectSame({
        {"a sequence", {"q := [ 1 , 2 , 3 ] ;", "X:s := 0 ; do with v of q { s := (s + v) ; } ; s ; v ;"}, "6 3"},
        {"an empty sequence", {"q := [ ] ;", "X:s := 0 ; do with v of q { s := (s + 1) ; } ; s ;"}, "0"},
        {"texts", {"q := [ \"a\" , \"bc\" , \"d\" ] ;", "X:s := \"\" ; do with v of q { s := (s + v) ; } ; s ; v ;"},
         nullptr},
        {"the body appends to the sequence",
         {"q := [ 1 , 2 , 3 ] ;",
          "X:s := 0 ; do with v of q { if (v = 1) then { q := (q + 10) ; } endif ; s := (s + v) ; } ; s ;"},
         "16"},
        {"the sequence from a block",
         {"@:Do 2 `v { [ 4 , 5 ] } { `s , `v , `+ , `s , `:= } ;", "X:s := 0 ;",
          "@:Do 2 `v { [ 4 , 5 ] } { `s , `v , `+ , `s , `:= } ;", "X:s ;"},
         nullptr},
        {"a sequence of sequences", {"q := [ [ 1 ] , [ 2 , 3 ] ] ;", "X:s := 0 ; do with v of q { s := (s + |v|) ; } ; s ;"},
         "3"},
    });
}

// The walk's next element copied into the variable's entry between passes
// (the step at once): elements and variables of every kind, a sequence
// changed in place by the body, the variable's name found elsewhere or
// nowhere, exits, errors, recursion and the nesting bound.
TEST(MivXmivDoLoop, WalkStepsAtOnce) {
    // Three walks through a v that held a list, a function and a text each add 6, giving 18 with v
    // at 3. Setting v to v * 10 in the body gives 10 + 20 + 30 + 40 = 100, since the next element
    // replaces the changed value. Adding v + 10 in place for v = 1 and v = 2 gives 1 + 2 + 3 + 11
    // + 12 = 29 over 5 elements. donext_if skips 2 and exitdo_if leaves at 5: 1 + 3 + 4 = 8.
    // Nested walks give 6 * 6 = 36.
    ExpectSame({
        {"elements of every kind",
         {"X:f := fnt: (a) { (a + 1) ; } ; p := data: { y := 2 ; } ;"
          " q := [ 1 , \"ab\" , 2.5 , [ 3 , 4 ] , f , p , { 5 } , -7 ] ; n := 0 ;"
          " do with v of q { n := (n + 1) ; } ; n ; v ;"},
         nullptr},
        {"each element kept by the body", {"q := [ \"a\" , [ 1 ] , 2.5 , 4 ] ;",
                                           "X:r := [ ] ; do with v of q { r +:= v ; } ; r ; v ;"},
         nullptr},
        {"a variable that held a list, a function and a text before",
         {"q := [ 1 , 2 , 3 ] ;", "X:v := [ 9 ] ; s := 0 ; do with v of q { s := (s + v) ; } ;",
          "X:v := fnt: (a) { a ; } ; do with v of q { s := (s + v) ; } ;",
          "X:v := \"t\" ; do with v of q { s := (s + v) ; } ; s ; v ;"},
         "18 3"},
        {"a variable found nowhere before the walk",
         {"q := [ 4 , 5 , 6 ] ;", "X:s := 0 ; do with fresh of q { s := (s + fresh) ; } ; s ; fresh ;"}, "15 6"},
        {"the body changes the variable", {"q := [ 1 , 2 , 3 , 4 ] ;",
                                           "X:s := 0 ; do with v of q { v := (v * 10) ; s := (s + v) ; } ; s ; v ;"},
         "100 40"},
        {"the body makes the variable a list and a function",
         {"q := [ 1 , 2 , 3 , 4 ] ;",
          "X:s := 0 ; do with v of q { s := (s + v) ; if (v = 2) then { v := [ 8 ] ; } endif ;"
          " if (v = 3) then { v := fnt: (a) { a ; } ; } endif ; } ; s ; v ;"},
         nullptr},
        {"the body appends to the sequence in place",
         {"q := [ 1 , 2 , 3 ] ;",
          "X:s := 0 ; do with v of q { if (v < 3) then { q +:= (v + 10) ; } endif ; s := (s + v) ; } ; s ; |q| ;"},
         "29 5"},
        {"the body empties the sequence's name (the walk keeps it)",
         {"q := [ 1 , 2 , 3 ] ;", "X:s := 0 ; do with v of q { q := [ ] ; s := (s + v) ; } ; s ; q ;"}, nullptr},
        {"a dictionary with the variable's name pushed by the body",
         {"q := [ 1 , 2 , 3 , 4 ] ;", "X:s := 0 ;",
          "@:Do 2 `v q { `s , `v , `+ , `s , `:= , `v , 2 , `= , { `new_dict \"\" 4 , `new_dict_item \"v\" 100 } ,"
          " `if_then } ;",
          "X:s ; v ;"},
         nullptr},
        {"the variable's entry taken away by the body",
         {"q := [ 1 , 2 , 3 ] ;", "new_dict \"w\" 4 ;", "X:v := 0 ; s := 0 ;",
          "@:Do 2 `v q { `s , `v , `+ , `s , `:= , `v , 2 , `= , { `set_stack 3 , `pop , `set_stack 1 } , `if_then } ;",
          "X:s ; v ;"},
         nullptr},
        {"exits", {"q := [ 1 , 2 , 3 , 4 , 5 , 6 ] ;",
                   "X:s := 0 ; do with v of q { donext_if (v = 2) ; exitdo_if (v = 5) ; s := (s + v) ; } ; s ; v ;"},
         "8 5"},
        {"an error in a later pass", {"q := [ 1 , 2 , 0 , 4 ] ;", "X:s := 0 ; do with v of q { s := (s + (8 / v)) ; } ;"},
         nullptr},
        {"a walk in every call of a recursion",
         {"q := [ 1 , 2 , 3 ] ;",
          "X:f := fnt: (n) { t := 0 ; do with v of q { t := (t + v) ; } ; if (n > 0) then { t := (t + f((n - 1))) ; } endif ;"
          " t ; } ; r := f(4) ; r ;"},
         nullptr},
        {"nested walks of one sequence", {"q := [ 1 , 2 , 3 ] ;",
                                          "X:s := 0 ; do with v of q { do with w of q { s := (s + (v * w)) ; } ; } ; s ;"},
         "36"},
        {"the sequence and the variable redefined between walks",
         {"q := [ 1 , 2 , 3 ] ;", "X:s := 0 ; do with v of q { s := (s + v) ; } ;",
          "X:q := [ \"a\" , \"b\" ] ; v := [ 1 ] ; t := \"\" ; do with v of q { t := (t + v) ; } ;",
          "X:q := [ 5 , 6 ] ; v := fnt: (a) { a ; } ; do with v of q { s := (s + v) ; } ; s ; t ; v ;"},
         nullptr},
        {"recursion through a walk up to the nesting bound",
         {"q := [ 1 , 2 ] ;", "X:p := fnt: (n) { do with v of q { x := p((n + 1)) ; } ; } ; r := p(0) ;"}, nullptr, 131},
    });
    // A separate call with calledMain set, since this text defines main. custom 9105 runs in the
    // third pass of a walk over mixed elements, and no stack is checked.
    ExpectSame(
        {
            {"a debugger attached in a walk's later pass",
             {"q := [ \"a\" , 2 , [ 3 ] , 4 , 5 ] ;",
              "X:main := fnt: () { n := 0 ; do with v of q { n := (n + 1) ; if (n = 3) then { custom 9105 ; } endif ; } ;"
              " n ; v ; } ;"}},
        },
        true);
}

// A walk whose body is one update by a fold routine (`t += v` and the
// forms written out, `t := @:Sub t @:Dupl v`) runs its passes over numbers
// at once: sums, differences (the order of the operands), products,
// decimals, wrap-around, a division by 0, texts, lists and functions met
// midway, operands and targets of other names, the variable as operand and
// target, a target found nowhere before, names redefined and the routines
// redefined between walks, a dictionary pushed between walks, walks in
// calls and nested walks, the nesting bound, a debugger attached between
// walks.
TEST(MivXmivDoLoop, WalkUpdatesAtOnce) {
    // Eight elements summing to 36, shared by most cases below.
    const std::string q = "q := [ 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 ] ;";
    // A plain sum gives 36 with v at 8. The empty, one- and two-element walks run in one text: 0 +
    // 4 + 5 + 6 = 15 with v at 6. Nested walks add the inner sum of 36 for each of the eight outer
    // elements, then w itself: 8 * 36 + 36 = 324. The difference case runs t := t - v and u := v -
    // u, whose results differ, so swapped operands would show. Cases with a null stack are only
    // compared between the paths.
    ExpectSame({
        {"a sum", {q, "X:t := 0 ; do with v of q { t += v ; } ; t ; v ;"}, "36 8"},
        {"a sum from a decimal", {q, "X:t := 0.5 ; do with v of q { t += v ; } ; t ; v ;"}, nullptr},
        {"decimals among the elements",
         {"q := [ 1 , 2.5 , 3 , 4.25 , 5 , 6 , -7.5 ] ;", "X:t := 0 ; do with v of q { t += v ; } ; t ; v ;"}, nullptr},
        {"wrap-around", {"q := [ 1 , 2147483647 , 5 , 2147483647 , 2147483647 , 3 ] ;",
                         "X:t := 0 ; do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"differences, the variable the left operand and the right",
         {q, "X:t := 100 ; do with v of q { t := @:Sub t @:Dupl v ; } ; t ;",
          "X:u := 100 ; do with v of q { u := @:Sub v @:Dupl u ; } ; u ;"},
         nullptr},
        {"products and quotients", {q, "X:t := 1 ; do with v of q { t := @:Mult t @:Dupl v ; } ; t ;",
                                    "X:d := 1000000.0 ; do with v of q { d := @:Div d @:Dupl v ; } ; d ;"},
         nullptr},
        {"a division by 0 midway", {"q := [ 5 , 4 , 3 , 2 , 0 , 1 ] ;",
                                    "X:t := 1000 ; do with v of q { t := @:Div t @:Dupl v ; } ; t ;"},
         nullptr},
        {"a text midway", {"q := [ 1 , 2 , 3 , 4 , \"a\" , 6 , 7 ] ;", "X:t := 0 ; do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"a list and a function midway",
         {"X:f := fnt: (a) { a ; } ; q := [ 1 , 2 , 3 , 4 , [ 5 ] , 6 , f , 8 ] ; t := 0 ;"
          " do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"a text, a list and a function as the target's value",
         {q, "X:t := \"s\" ; do with v of q { t += v ; } ; t ;", "X:t := [ 0 ] ; do with v of q { t += v ; } ; t ;",
          "X:t := fnt: (a) { a ; } ; do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"texts walked", {"q := [ \"a\" , \"b\" , \"c\" , \"d\" , \"e\" ] ;",
                          "X:t := \"\" ; do with v of q { t += v ; } ; t ; v ;"},
         nullptr},
        {"operands and target of other names",
         {q, "X:a := 7 ; u := 0 ; do with v of q { u := @:Add a @:Dupl v ; } ; u ;",
          "X:b := 3 ; do with v of q { u := @:Add u @:Dupl b ; } ; u ; v ;"},
         nullptr},
        {"the variable the target", {q, "X:do with v of q { v := @:Add v @:Dupl v ; } ; v ;"}, nullptr},
        {"a target found nowhere before", {q, "X:do with v of q { fresh := @:Add v @:Dupl v ; } ; fresh ;"},
         nullptr},
        {"a variable found nowhere before", {q, "X:t := 0 ; do with nv of q { t += nv ; } ; t ; nv ;"}, "36 8"},
        {"an empty sequence, one element and two",
         {"X:t := 0 ; do with v of [ ] { t += v ; } ; do with v of [ 4 ] { t += v ; } ;"
          " do with v of [ 5 , 6 ] { t += v ; } ; t ; v ;"},
         "15 6"},
        {"names redefined between walks",
         {q, "X:t := 0 ; do with v of q { t += v ; } ;", "X:q := [ 10 , 20 , 30 , 40 , 50 ] ; t := 2.5 ;",
          "X:do with v of q { t += v ; } ; t ; v ;"},
         nullptr},
        {"the routines redefined between walks",
         {q, "X:t := 0 ; do with v of q { t += v ; } ;",
          "X:@:Add := { `start_op , `roll 1 3 , `end_op `&sub } ; do with v of q { t += v ; } ; t ;",
          "X:@:Dupl := { `pop , 2 } ; do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"a dictionary with the names pushed between walks",
         {q, "X:t := 0 ; do with v of q { t += v ; } ;", "new_dict \"w\" 4 ;", "new_dict_item \"t\" 100 ;",
          "X:do with v of q { t += v ; } ; t ;", "set_stack 3 ;", "pop ;", "set_stack 1 ;",
          "X:do with v of q { t += v ; } ; t ;"},
         nullptr},
        {"walks in every call of a recursion (locals)",
         {q, "X:f := fnt: (n) { t := 0 ; do with v of q { t += v ; } ; if (n > 0) then { t += f((n - 1)) ; } endif ;"
             " t ; } ; r := f(5) ; r ;"},
         nullptr},
        {"nested walks", {q, "X:t := 0 ; do with w of q { do with v of q { t += v ; } ; t += w ; } ; t ;"}, "324"},
        {"recursion through walks up to the nesting bound",
         {q, "X:p := fnt: (n) { t := 0 ; do with v of q { t += v ; } ; x := p((n + 1)) ; } ; r := p(0) ;"}, nullptr,
         131},
    });
    // Also goes through DefinedThenCalled. main runs one walk, then custom 9105, then a second
    // walk over the same q, and no stack is checked.
    ExpectSame(
        {
            {"a debugger attached between walks",
             {q, "X:main := fnt: () { t := 0 ; do with v of q { t += v ; } ; custom 9105 ;"
                 " do with v of q { t += v ; } ; t ; v ; } ;"}},
        },
        true);
}

// Passes 1, 2 and 5 are skipped and i = 9 leaves, so s = 3 + 4 + 6 + 7 + 8 = 28 with i at 9. An
// inner exitdo leaves only the inner loop, so each outer pass adds i once, giving 6. The first
// pass calls the first f (1 + 1 = 2) and later passes the redefined one (20 + 30 + 40), giving 92.
// g doubles a twice, so the last case sums 4 * 15 = 60.
TEST(MivXmivDoLoop, ExitsAndNames) {
    ExpectSame({
        {"exitdo, donext and their conditional forms",
         {"X:s := 0 ; do i from 1 to 20 { donext_if (i < 3) ; exitdo_if (i > 8) ; if (i = 5) then { donext ; } endif ;"
          " s := (s + i) ; } ; s ; i ;"},
         "28 9"},
        {"exitdo of an inner loop",
         {"X:s := 0 ; do i from 1 to 3 { do repeat { s := (s + i) ; exitdo ; } ; } ; s ;"}, "6"},
        {"a function redefined by the body",
         {"X:f := fnt: (a) { (a + 1) ; } ; s := 0 ; do i from 1 to 4 { s := (s + f(i)) ; f := fnt: (a) { (a * 10) ; } ; } ;"
          " s ;"},
         "92"},
        {"a name of the run-time library redefined by the body",
         {"X:s := 0 ; do i from 1 to 3 { s := (s + i) ; } ;",
          "X:do i from 1 to 3 { s := (s + 1) ; if (i = 2) then { @:Add := { `start_op , `roll 1 3 , `end_op `&mult } ; } endif ; } ;"
          " s ;"},
         nullptr},
        {"loops in a function (the variable a local), recursive",
         {"X:f := fnt: (n) { t := 0 ; do i from 1 to n { t := (t + i) ; if (i = 2) then { t := (t + f((n - 1))) ; } endif ; } ;"
          " t ; } ; r := f(4) ; r ;"},
         nullptr},
        {"a loop in every call", {"X:g := fnt: (a) { do repeat 2 { a := (a * 2) ; } ; a ; } ; s := 0 ;"
                                  " do i from 1 to 5 { s := (s + g(i)) ; } ; s ;"},
         "60"},
    });
}

// Most cases check no stack and rest on the comparison of the paths alone. They cover a failing
// pass, operands of the wrong kind given to @:Do directly, missing operands, and flags the loop
// does not take. Only the recursion cases set maxDepth: 90 for the count loop and 131 for the
// range.
TEST(MivXmivDoLoop, Errors) {
    ExpectSame({
        {"an error in a pass", {"X:s := 0 ; do i from 1 to 5 { s := (s + (10 / (i - 3))) ; } ; s ;"}, nullptr},
        {"an error in a pass of a function's loop",
         {"X:f := fnt: (a) { do repeat 4 { a := (a - 1) ; b := (1 / a) ; } ; a ; } ; x := f(2) ;"}, nullptr},
        {"an error in a sequence's pass", {"q := [ 1 , \"b\" , 3 ] ;", "X:s := 0 ; do with v of q { s := (s + v) ; } ;"},
         nullptr},
        {"a name that is no variable name", {"@:Do 1 \"i\" 1 5 1 { 1 } ;"}, nullptr},
        {"a bound that is no number", {"@:Do 1 `i \"a\" 5 1 { 1 } ;", "@:Do 1 `i 1 5 [ ] { 1 } ;"}, nullptr},
        {"a body that is no block", {"@:Do 0 3 5 ;", "@:Do 1 `i 1 5 1 `s ;"}, nullptr},
        {"a sequence that is none", {"@:Do 2 `v 5 { 1 } ;"}, nullptr},
        {"a count that is no number", {"@:Do 0 \"3\" { 1 } ;"}, nullptr},
        {"missing operands", {"@:Do 1 `i 1 ;"}, nullptr},
        {"flags the loop does not take here (range and sequence, condition)",
         {"q := [ 7 , 8 ] ;", "X:s := 0 ; do i to 5 with v of q { s := (s + (i * v)) ; } ; s ;",
          "X:n := 0 ; do while (n < 4) { n := (n + 1) ; } ; n ;"},
         nullptr},
        {"recursion through a loop up to the nesting bound",
         {"X:p := fnt: (n) { do repeat 2 { x := p((n + 1)) ; } ; } ; r := p(0) ;"}, nullptr, 90},
        {"recursion through a range up to the nesting bound",
         {"X:p := fnt: (n) { do i from 1 to 3 { x := p((n + 1)) ; } ; } ; r := p(0) ;"}, nullptr, 131},
    });
}

// All four cases go through DefinedThenCalled and check no stack. custom 9105 runs inside a
// range's, a count's and a sequence's pass. In the last case it runs inside f whenever a = 4,
// which the nested loops reach three times: (1, 3), (2, 2) and (3, 1).
TEST(MivXmivDoLoop, DebuggerAttachedMidway) {
    ExpectSame(
        {
            {"in a range's pass",
             {"X:main := fnt: () { s := 0 ; do i from 1 to 6 { if (i = 3) then { custom 9105 ; } endif ; s := (s + i) ; } ;"
              " s ; } ;"}},
            {"in a count's pass",
             {"X:main := fnt: () { s := 0 ; do repeat 5 { s := (s + 1) ; if (s = 2) then { custom 9105 ; } endif ; } ; s ; } ;"}},
            {"in a sequence's pass",
             {"q := [ 1 , 2 , 3 , 4 ] ;",
              "X:main := fnt: () { s := 0 ; do with v of q { if (v = 2) then { custom 9105 ; } endif ; s := (s + v) ; } ;"
              " s ; } ;"}},
            {"in a function called by an inner loop",
             {"X:f := fnt: (a) { if (a = 4) then { custom 9105 ; } endif ; (a * 2) ; } ;"
              " main := fnt: () { s := 0 ; do i from 1 to 3 { do j from 1 to 3 { s := (s + f((i + j))) ; } ; } ; s ; } ;"}},
        },
        true);
}

// The first assignment of a name that the dictionary stack has nowhere (a
// function's local, in every call; a field a data path adds): the top
// dictionary takes the entry, as ASN_DICT_ITEM adds it.
TEST(MivXmivFirstAssignment, NamesFoundNowhere) {
    // f(s 2 1) returns s + 2 - 1, so six passes give 6. f(i) = 2 * i + 1 summed over 1 to 5 gives
    // 35. Once the global t := 50 exists, f's t := (a + 1) reaches it, so x, y and t all end at
    // f(3) = 4. The field case adds p.z = a to p.y = 1: 2 + 3 + 4 + 5 = 14, with p.z left at 4.
    // The function with an inner loop returns n, so 1 to 4 sums to 10.
    ExpectSame({
        {"a local of a function of three parameters",
         {"X:f := fnt: (a b c) { t := (a + b) ; (t - c) ; } ; s := 0 ; do i from 1 to 6 { s := f(s 2 1) ; } ; s ;"}, "6"},
        {"two locals, one of them a text",
         {"X:f := fnt: (a) { t := (a * 2) ; u := \"x\" ; (t + |u|) ; } ; s := 0 ; do i from 1 to 5 { s := (s + f(i)) ; } ; s ;"},
         "35"},
        {"a local that a caller's local of the same name takes",
         {"X:g := fnt: (a) { t := a ; t ; } ; f := fnt: (a) { t := 1 ; x := g((a * 5)) ; t ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + f(i)) ; } ; s ;"},
         nullptr},
        {"a global of the local's name made between calls",
         {"X:f := fnt: (a) { t := (a + 1) ; t ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "X:t := 50 ; do i from 1 to 3 { y := f(i) ; } ; x ; y ; t ;"},
         "4 4 4"},
        {"a field that a data path adds",
         {"X:p := data: { y := 1 ; } ; f := fnt: (a) { p.z := a ; (p.z + p.y) ; } ; s := 0 ;"
          " do i from 1 to 4 { s := (s + f(i)) ; } ; s ; p.z ;"},
         "14 4"},
        {"a local made in every pass of a loop inside the function",
         {"X:f := fnt: (n) { s := 0 ; do repeat n { w := s ; s := (w + 1) ; } ; s ; } ; r := 0 ;"
          " do i from 1 to 4 { r := (r + f(i)) ; } ; r ;"},
         "10"},
        {"an error after the first assignment",
         {"X:f := fnt: (a) { t := (a - 2) ; (6 / t) ; } ; do i from 1 to 3 { x := f(i) ; } ;"}, nullptr},
    });
}

// The run-time library's "@:Dupl" (the copy that `x += e` makes of e) run
// through its name: the deep copy of an object that owns nothing is that
// object, where it lies.
TEST(MivXmivDeepCopy, CopiesThroughTheRoutine) {
    // f adds 2 to its parameter with +=, so the four calls give 3 + 4 + 5 + 6 = 18. The
    // redefined-routine case replaces @:Dupl between two loops and checks no stack. One recursive
    // text runs three times with the neighbouring depths 77, 78 and 79.
    ExpectSame({
        {"numbers", {"X:a := 0 ; d := 0.5 ; do i from 1 to 5 { a += 1 ; d += 0.25 ; } ; a ; d ;"}, nullptr},
        {"a text (owns its characters)", {"X:s := \"a\" ; do i from 1 to 3 { s += \"b\" ; } ; s ;"}, nullptr},
        {"in every call of a function",
         {"X:f := fnt: (a) { a += 2 ; a ; } ; s := 0 ; do i from 1 to 4 { s := (s + f(i)) ; } ; s ;"}, "18"},
        {"the routine redefined between loops",
         {"X:a := 0 ; do i from 1 to 3 { a += 1 ; } ;", "@:Dupl := { `custom 10277 , 2 , `* } ;",
          "X:do i from 1 to 3 { a += 1 ; } ; a ;"},
         nullptr},
        {"up to the nesting bound (a)", {"X:p := fnt: (n) { k := 0 ; k += 1 ; x := p((n + 1)) ; } ; r := p(0) ;"}, nullptr, 77},
        {"up to the nesting bound (b)", {"X:p := fnt: (n) { k := 0 ; k += 1 ; x := p((n + 1)) ; } ; r := p(0) ;"}, nullptr, 78},
        {"up to the nesting bound (c)", {"X:p := fnt: (n) { k := 0 ; k += 1 ; x := p((n + 1)) ; } ; r := p(0) ;"}, nullptr, 79},
    });
    // Goes through DefinedThenCalled: custom 9105 runs in the third pass of a loop of a += 1, and
    // no stack is checked.
    ExpectSame(
        {
            {"a debugger attached midway",
             {"X:main := fnt: () { a := 0 ; do i from 1 to 5 { a += 1 ; if (i = 3) then { custom 9105 ; } endif ; } ; a ; } ;"}},
        },
        true);
}
