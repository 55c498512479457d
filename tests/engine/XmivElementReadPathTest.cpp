// `s%i` (the run-time library's "@:GetElm") done by the execution loop where
// the top is a sequence and the position an INT within it: the same codes,
// stacks, failed objects, dictionaries and debugger records on the fast path
// (empty debug slot) as on the general path (a silent debugger attached),
// where the routine and its helper "@:~Path" run element by element. Each
// program reads several times, so that the routine's threaded form is made
// and the fast work is done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// Builds the case list once, on first call, as a function-local static. Each entry holds a label,
// the texts run in order, and nullptr for the expected stack, so a case passes when both paths
// agree. Every loop reads at least twice. Some cases push the read off its usual path: positions 0
// and 3 of a two-element list, a text position, a procedure, a number, and `s` rebound to 5
// mid-loop. In the division case, j runs -1, 0, 1, so the middle pass divides 2 by 0 inside the
// position expression.
const std::vector<TextCase>& ElementReadCases() {
    static const std::vector<TextCase> cases = {
        {"numbers by position in a loop",
         {"X:s := [ 4 , 5 , 6 , 7 ] ; t := 0 ; do j from 1 to 4 { t += s%j ; } ; t ;"}, nullptr},
        {"texts, decimals, lists and functions",
         {"X:f := fnt: (a) { a ; } ; s := [ \"k\" , 2.5 , [ 1 , \"x\" ] , f ] ; r := [ ] ;"
          " do j from 1 to 4 { r +:= s%j ; } ; r ; s%3 ; s%[3 2] ;"},
         nullptr},
        {"an element shared with the list and changed after",
         {"X:s := [ [ 1 ] , [ 2 ] ] ; do j from 1 to 2 { e := s%j ; e +:= 9 ; } ; s ; e ;"}, nullptr},
        {"a list read while a name holds it alone",
         {"X:do j from 1 to 3 { x := [ j , (j * 2) ]%j ; } ; x ;"}, nullptr},
        {"positions outside the list",
         {"X:s := [ 1 , 2 ] ; do j from 0 to 3 { x := s%j ; r := x ; } ; r ; x ;"}, nullptr},
        {"a negative position and a path", {"X:s := [ 1 , [ 2 , 3 ] ] ; do j from 1 to 2 { x := s%j ; } ;"
                                             " y := s%[2 2] ; z := s%(0 - 1) ; x ; y ; z ;"},
         nullptr},
        {"a text position: the path's check fails",
         {"X:s := [ 1 , 2 ] ; do j from 1 to 2 { x := s%j ; } ; k := \"1\" ; y := s%k ;"}, nullptr},
        {"a procedure", {"X:p := { 1 ; 2 ; } ; do j from 1 to 2 { x := p%j ; } ; x ;"}, nullptr},
        {"a number read as a list", {"X:s := [ 1 ] ; do j from 1 to 2 { x := s%[1] ; } ; n := 5 ; y := n%[1] ;"},
         nullptr},
        {"the name given another kind between reads",
         {"X:s := [ 1 , 2 , 3 ] ; do j from 1 to 3 { x := s%j ; if (j = 2) then { s := 5 ; } endif ; } ;"},
         nullptr},
        {"too few objects", {"X:s := [ 1 ] ; do j from 1 to 2 { x := s%[1] ; } ;", "clear 1 s @:GetElm ;"},
         nullptr},
        {"a mark under the list",
         {"X:s := [ 1 , 2 ] ; do j from 1 to 2 { x := s%j ; } ;", "start_op s @:GetElm ;", "end_op &add ;"},
         nullptr},
        {"an error in the position's expression",
         {"X:s := [ 1 , 2 ] ; do j from -1 to 1 { x := s%((2 / j) - 1) ; } ;"}, nullptr},
        {"a break and an exit after reads",
         {"X:s := [ 1 , 2 , 3 , 4 ] ; t := 0 ; do j from 1 to 4 { t += s%j ; exitdo_if (j = 3) ; } ; t ;"
          " do j from 1 to 4 { t += s%j ; if (j = 2) then { custom 17 0x80030001 ; } endif ; } ; t ;"},
         nullptr},
        {"reads inside a function", {"X:g := fnt: (l k) { (l%k + l%[1]) ; } ; s := [ 3 , 4 ] ;"
                                     " do j from 1 to 2 { x := g(s j) ; } ; x ;"},
         nullptr},
    };
    // A reference to the static is returned, so both tests below check the very same cases.
    return cases;
}

}  // namespace

// Each case runs on the fast path and on the general path, and their codes, stacks, failed
// objects, dictionaries and debugger records must match.
TEST(MivXmivElementRead, ReadsAgainstTheGeneralRun) { ExpectSameCases(ElementReadCases()); }

// Reruns the same cases to check that no container the scripts made is still held once the
// interpreter is gone.
TEST(MivXmivElementRead, NoContainersLeft) { ExpectNoContainersLeft(ElementReadCases()); }

TEST(MivXmivElementRead, RoutinesRedefinedBetweenReads) {
    // Three reads of `s` run before any redefinition, so the reads afterwards meet routines whose
    // threaded form was already made.
    const std::string warm = "X:s := [ 1 , 2 , 3 ] ; do j from 1 to 3 { x := s%j ; } ;";
    // In "hidden" and "taken back", `new_dict` puts a dictionary on top, so `@:~Path` is redefined
    // in that dictionary only. The `set_stack 3 ; pop ; set_stack 1` step then removes it, so the
    // last reads see the earlier helper again. The last case makes `@:GetElm` a body that calls
    // `@:~Path` between swaps and ends in `custom 10281`.
    ExpectSameCases({
        {"the helper", {warm, "@:~Path := { `pop , [ 2 ] } ;", "X:do j from 1 to 3 { x := s%j ; } ; x ;"}, nullptr},
        {"the helper made to fail", {warm, "@:~Path := { `custom 17 0x30005 } ;",
                                     "X:do j from 1 to 3 { x := s%j ; } ; x ;"},
         nullptr},
        {"the helper hidden by a dictionary on top",
         {warm, "new_dict \"d\" 4 ;", "@:~Path := { `pop , [ 3 ] } ;", "X:do j from 1 to 3 { x := s%j ; } ; x ;"},
         nullptr},
        {"the helper taken back",
         {warm, "new_dict \"d\" 4 ;", "@:~Path := { `pop , [ 3 ] } ;", "X:do j from 1 to 3 { x := s%j ; } ;",
          "set_stack 3 ; pop ; set_stack 1 ;", "X:do j from 1 to 3 { x := s%j ; } ; x ;"},
         nullptr},
        {"the read itself", {warm, "@:GetElm := { `pop , `pop , 11 } ;", "X:do j from 1 to 3 { x := s%j ; } ; x ;"},
         nullptr},
        {"a command that is no longer the dispatcher's",
         {warm, "@:GetElm := { `swap , `@:~Path , `swap , `custom 10281 } ;",
          "X:do j from 1 to 3 { x := s%j ; } ; x ;"},
         nullptr},
    });
}

TEST(MivXmivElementRead, DebuggerAttachedMidway) {
    // A local case type with no expected stack. These texts define `main` and go through
    // DefinedThenCalled rather than the plain case list.
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"between reads",
         {"X:main := fnt: () { s := [ 5 , 6 , 7 ] ; t := 0 ; do j from 1 to 3 { t += s%j ;"
          " if (j = 2) then { custom 9105 ; } endif ; } ; t ; } ;"}},
        {"in the position's expression",
         {"X:g := fnt: (a) { if (a = 2) then { custom 9105 ; } endif ; a ; } ;"
          " main := fnt: () { s := [ 5 , 6 , 7 ] ; t := 0 ; do j from 1 to 3 { t += s%g(j) ; } ; t ; } ;"}},
        {"then an error",
         {"X:main := fnt: () { s := [ 5 , 6 ] ; do j from 1 to 2 { x := s%j ; if (j = 1) then { custom 9105 ; }"
          " endif ; } ; k := \"a\" ; x := s%k ; } ;"}},
    };
    // The case name labels each comparison. `custom 9105` inside `main` is where the reads stop
    // running with an empty debug slot: between passes, in the middle of the position's function
    // call, or before a failing text position.
    for (const auto& c : cases) ExpectSameScenarioOnBothPaths(c.name, DefinedThenCalled(c.texts));
}

TEST(MivXmivElementRead, TheNestingBoundAtEveryDepth) {
    // `f` sums its list's three elements (1 + 2 + 3 = 6), and it is called three times, so each
    // read sits one call and one loop deep.
    const std::vector<std::string> texts = {
        "X:f := fnt: (l) { t := 0 ; do j from 1 to 3 { t += l%j ; } ; t ; } ; s := [ 1 , 2 , 3 ] ;"
        " do i from 1 to 3 { x := f(s) ; } ;"};
    // Runs the same text under each bound from 8 to 40 inclusive, 33 runs in all. The bound is
    // thereby met at each point of the nested calls and reads, and both paths must stop or finish
    // the same way.
    for (int32_t depth = 8; depth <= 40; ++depth)
        ExpectSameScenarioOnBothPaths("bound " + std::to_string(depth), Texts(texts, depth));
}
