// `s +:= e` (the run-time library's "@:Append") done by the execution loop
// where the top is a sequence: the same codes, stacks, failed objects,
// dictionaries and debugger records on the fast path (empty debug slot) as
// on the general path (a silent debugger attached), where the routine and
// its check run element by element. Each program appends several times, so
// that the routine's threaded form is made and the fast work is done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// Builds the cases once as a function-local static, so the two tests below share the same vector;
// the last field, null in every case, sets down no expected text, and only the two paths' results
// are compared. In "numbers in a loop", i runs 1 to 6 and s gets 2, 4, 6, 8, 10, 12: six appends.
const std::vector<TextCase>& AppendCases() {
    static const std::vector<TextCase> cases = {
        {"numbers in a loop", {"X:s := [ ] ; do i from 1 to 6 { s +:= (i * 2) ; } ; s ;"}, nullptr},
        {"texts, decimals, lists and functions",
         {"X:s := [ 1 ] ; f := fnt: (a) { a ; } ; do i from 1 to 3 { s +:= (\"k\" + i) ; s +:= 2.5 ;"
          " s +:= [ i , \"x\" ] ; s +:= f ; } ; s ; |s| ;"},
         nullptr},
        {"a sequence another name shares",
         {"X:s := [ 7 ] ; t := s ; do i from 1 to 4 { s +:= i ; } ; t ; s ;"}, nullptr},
        {"a sequence appended to itself", {"X:s := [ 1 ] ; do i from 1 to 3 { s +:= s ; } ; |s| ;"}, nullptr},
        {"a sequence made in place", {"X:do i from 1 to 3 { @:Append [ 1 ] i ; } ; 5 ;"}, nullptr},
        {"a procedure", {"X:p := { 1 ; } ; do i from 1 to 3 { p +:= i ; } ; p ;"}, nullptr},
        {"a text and a number: the check fails",
         {"X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ; t := \"ab\" ; do i from 1 to 3 { t +:= i ; } ;"}, nullptr},
        {"a number: the check fails", {"X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ; n := 4 ; n +:= 1 ;"}, nullptr},
        {"a MEM buffer", {"X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ; m := &16 ; m +:= \"ab\" ; m +:= \"c\" ; m ;"},
         nullptr},
        {"the name given another kind between appends",
         {"X:s := [ ] ; do i from 1 to 6 { s +:= i ; if (i = 3) then { s := 5 ; } endif ; } ;"}, nullptr},
        {"a mark under the sequence",
         {"X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ;", "start_op s @:Append ;", "end_op &add ;"}, nullptr},
        {"too few objects", {"X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ;", "clear s @:Append ;"}, nullptr},
        {"an error in the element's expression",
         {"X:s := [ ] ; do i from -2 to 2 { s +:= (10 / i) ; } ; s ;"}, nullptr},
        {"a break and an exit after appends",
         {"X:s := [ ] ; do i from 1 to 9 { s +:= i ; exitdo_if (i = 4) ; } ; s ;"
          " do i from 1 to 9 { s +:= i ; if (i = 2) then { custom 17 0x80030001 ; } endif ; } ; s ;"},
         nullptr},
        {"appends inside a function", {"X:f := fnt: (n) { r := [ ] ; do i from 1 to n { r +:= i ; } ; r ; } ;"
                                       " do i from 1 to 3 { x := f(i) ; } ; x ;"},
         nullptr},
    };
    // A reference to the static is returned, so it stays valid after the call and the cases are
    // not rebuilt per test.
    return cases;
}

}  // namespace

// Each case runs on the fast and the general path and the two outcomes must match.
TEST(MivXmivAppend, AppendsAgainstTheGeneralRun) { ExpectSameCases(AppendCases()); }

// The same cases are run again, checked here by ExpectNoContainersLeft rather than by comparing
// paths.
TEST(MivXmivAppend, NoContainersLeft) { ExpectNoContainersLeft(AppendCases()); }

TEST(MivXmivAppend, RoutinesRedefinedBetweenAppends) {
    // Three appends run before any redefinition, so the fast form of the routine already exists
    // when the routine or its check is replaced.
    const std::string warm = "X:s := [ ] ; do i from 1 to 3 { s +:= i ; } ;";
    // Each case redefines @:~NeedContainer or @:Append after the warm-up and appends again, so
    // both paths must see the new definition. In "the check taken back", the check is defined in a
    // dictionary pushed on top, and `set_stack 3 ; pop ; set_stack 1` pops that dictionary so the
    // earlier definition is found again.
    ExpectSameCases({
        {"the check", {warm, "@:~NeedContainer := { 5 , `pop } ;", "X:n := 3 ; do i from 1 to 3 { s +:= i ; } ; s ;"},
         nullptr},
        {"the check made to fail", {warm, "@:~NeedContainer := { `custom 17 0x30005 } ;",
                                    "X:do i from 1 to 3 { s +:= i ; } ; s ;"},
         nullptr},
        {"the check hidden by a dictionary on top",
         {warm, "new_dict \"d\" 4 ;", "@:~NeedContainer := { 9 , `pop } ;",
          "X:do i from 1 to 3 { s +:= i ; } ; s ;"},
         nullptr},
        {"the check taken back",
         {warm, "new_dict \"d\" 4 ;", "@:~NeedContainer := { 9 , `pop } ;", "X:do i from 1 to 3 { s +:= i ; } ;",
          "set_stack 3 ; pop ; set_stack 1 ;", "X:do i from 1 to 3 { s +:= i ; } ; s ;"},
         nullptr},
        {"the append itself",
         {warm, "@:Append := { `pop , `pop , 11 } ;", "X:do i from 1 to 3 { s +:= i ; } ; s ;"}, nullptr},
        {"a drop that is no longer the dispatcher's",
         {warm, "@:Append := { `@:~NeedContainer , `start_op , `roll 1 3 , `end_op `&add , `custom 10299 } ;",
          "X:do i from 1 to 3 { s +:= i ; } ; s ;"},
         nullptr},
    });
}

TEST(MivXmivAppend, DebuggerAttachedMidway) {
    // A local struct is enough here because these cases need only a name and texts, with no
    // expected output.
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"between appends",
         {"X:main := fnt: () { s := [ ] ; do i from 1 to 6 { s +:= i ; if (i = 3) then { custom 9105 ; } endif ; } ;"
          " s ; } ;"}},
        {"in the element's expression",
         {"X:g := fnt: (a) { if (a = 2) then { custom 9105 ; } endif ; (a * 3) ; } ;"
          " main := fnt: () { s := [ ] ; do i from 1 to 5 { s +:= g(i) ; } ; s ; } ;"}},
        {"then an error",
         {"X:main := fnt: () { s := [ ] ; do i from 1 to 5 { s +:= i ; if (i = 2) then { custom 9105 ; } endif ; } ;"
          " s := 4 ; s +:= 1 ; } ;"}},
    };
    // Each program defines main and reaches `custom 9105` at the place its name gives: between
    // appends, inside the element's expression, or just before an error. DefinedThenCalled builds
    // the scenario from the texts.
    for (const auto& c : cases) ExpectSameScenarioOnBothPaths(c.name, DefinedThenCalled(c.texts));
}

TEST(MivXmivAppend, TheNestingBoundAtEveryDepth) {
    // f(3) makes three appends per call and is called three times, so each bound falls at a
    // different point inside a call or an append.
    const std::vector<std::string> texts = {
        "X:f := fnt: (n) { r := [ ] ; do i from 1 to n { r +:= i ; } ; r ; } ; do i from 1 to 3 { x := f(3) ; } ;"};
    // Every bound from 8 to 40 inclusive is tried (33 runs), and both paths must agree at each.
    for (int32_t depth = 8; depth <= 40; ++depth)
        ExpectSameScenarioOnBothPaths("bound " + std::to_string(depth), Texts(texts, depth));
}
