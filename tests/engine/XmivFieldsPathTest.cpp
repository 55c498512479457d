// The run-time library's "@:~Fields" (a data block's top-level assignments
// made definitions before the block runs) done by the execution loop at
// once: the routine is recognised by its body (XmivCallPathTest checks the
// recognition with the library's other routines), and while no debugger is
// attached its loop over the block's elements, their comparison with the
// list of the assignment command and the replacements run without the
// routine's elements. Each case runs on the fast path (empty debug slot)
// and on the general path (a silent debugger attached) and must leave the
// same codes, stacks, dictionaries, failed objects and output. Every case
// runs the routine at least three times (the first run makes no form), on
// blocks of their own where the replacements are to be seen (a block in a
// loop's body is the same block at every pass: only its first definition
// replaces anything).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// A case: its texts, and the short form of the stack it must end with
// (none: only the same on both paths).
struct Case {
    const char* name;
    std::vector<std::string> texts;
    const char* stack = nullptr;
};

void ExpectSame(const std::vector<Case>& cases, int32_t maxDepth = 0) {
    std::vector<TextCase> all;
    for (const Case& c : cases) all.push_back({c.name, c.texts, c.stack});
    ExpectSameCases(all, maxDepth);
}

// Three data values defined in a row (the routine's form made by the
// second), with fields named like globals: an assignment left as it stands
// would change the global instead of defining the field.
constexpr const char* kThreeData =
    "X:t := 5 ; n := 6 ; p1 := data: { t := \"x\" ; n := 1 ; } ; p2 := data: { t := \"y\" ; n := 2 ; } ;"
    " p3 := data: { t := \"z\" ; n := 3 ; } ; t ; n ; p1.t ; p2.n ; p3.t ;";

}  // namespace

TEST(MivXmivFields, DataBlocksOfEveryKind) {
    ExpectSame({
        {"fields named like globals", {kThreeData}, "5 6 \"x\" 2 \"z\""},
        {"values of every kind",
         {"X:v := 0 ; a := data: { v := 1 ; } ; b := data: { v := 2 ; } ;"
          " c := data: { d := 2.5 ; t := \"s\" ; l := [ 1 , [ 2 ] , \"u\" ] ; m := [ 3 ] ; k := [ [ 4 ] ] ;"
          " q := data: { v := 3 ; w := 4 ; } ; f := fnt: (x) { (x + v) ; } ; v := 9 ; } ; v ; c.v ; c.q.w ; c.f(1) ;"}},
        {"assignments inside conditionals and loops of the block stay assignments",
         {"X:g := 0 ; h := 0 ; a := data: { x := 1 ; } ; b := data: { x := 2 ; } ;"
          " c := data: { x := 3 ; if (x > 2) then { g := 7 ; } else { g := 8 ; } endif ;"
          " do i from 1 to 2 { h := (h + i) ; } ; y := (x + 1) ; } ; g ; h ; c.y ;"}},
        {"blocks without assignments, empty ones and updates",
         {"X:e := data: { } ; f := data: { } ; z := 10 ; g := data: { z += 1 ; } ; h := data: { z++ ; w := z ; } ;"
          " i := data: { } ; z ; h.w ;"}},
        {"a field assigned twice and read back",
         {"X:x := 0 ; a := data: { x := 1 ; } ; b := data: { x := 2 ; x := (x + 5) ; } ; c := data: { x := 3 ; y := x ; x := 4 ; } ;"
          " x ; b.x ; c.y ; c.x ;"}},
        {"a data value made in a loop (the same block at every pass)",
         {"X:s := 0 ; do i from 1 to 5 { d := data: { v := i ; w := (i * 2) ; } ; s := (s + d.w) ; } ; s ; v ;"},
         nullptr},
        {"definitions in a function called several times",
         {"X:mk := fnt: (a) { data: { x := a ; y := [ a , a ] ; } ; } ; s := 0 ;"
          " do i from 1 to 4 { p := mk(i) ; s := (s + p.x) ; } ; p1 := data: { x := 1 ; } ; p2 := data: { x := 2 ; } ; s ;"}},
        {"many definitions in a row",
         {"X:a0 := data: { x := 0 ; } ; a1 := data: { x := 1 ; y := 1 ; } ; a2 := data: { x := 2 ; y := 2 ; z := 2 ; } ;"
          " a3 := data: { x := 3 ; } ; a4 := data: { x := 4 ; y := [ 4 ] ; } ; a5 := data: { x := 5 ; } ;"
          " x := 100 ; a6 := data: { x := 6 ; } ; x ; a6.x ; a4.y ;"},
         nullptr},
    });
}

// The routine run from MIV on blocks of every shape: the assignment
// command as the translator keeps it, kept as data, a sequence of it (all
// three replaced, as the comparison finds them equal), a sequence of a
// sequence of it (the comparison's walk), other commands and values, SEQ
// and PROC blocks, empty ones, blocks holding themselves, the routine's
// own pass, the running body, and tops that are no block (the routine's
// errors). The routine runs through the name of a procedure that has run
// before (a statement's elements run once, the general way).
TEST(MivXmivFields, BlocksOfEveryShapeFromMiv) {
    const std::string prelude =
        "fields := { `@:~Fields } ; fields [ `asn_dict_item ] ; fields [ 1 ] ; fields [ 2 ] ; clear count ;";
    // Fresh copies of a SEQ literal (a literal in a loop's body is the same
    // sequence at every pass).
    const auto thrice = [](const std::string& literal) {
        return "do_loops { `fields `@:Dupl " + literal + " } 3 ;";
    };
    ExpectSame({
        {"the command, kept as data, in a sequence",
         {prelude, thrice("[ `x , `asn_dict_item , 1 , [ `asn_dict_item ] , `y , `asn_dict_item , 2 ]"),
          "fields { x `:= 1 , @:Defr `:= , [ `asn_dict_item ] } ;", "fields { y `:= 2 , [ `asn_dict_item ] } ;"}},
        {"a sequence of a sequence of the command, and deeper",
         {prelude, thrice("[ `x , `asn_dict_item , 1 , [ [ `asn_dict_item ] ] ]"),
          thrice("[ [ [ [ `asn_dict_item ] ] ] , `asn_dict_item ]"), "fields { x `:= 1 , [ [ `asn_dict_item ] ] } ;"}},
        {"other commands, names and values",
         {prelude, thrice("[ `new_dict_item , `swap , \":=\" , \"asn_dict_item\" , 2.5 , [ `asn_dict_item , `asn_dict_item ] ,"
                          " [ 106 ] , 106 , [ ] , `x , `@:Add ]")}},
        {"SEQ and PROC blocks, empty ones",
         {prelude, thrice("[ ]"), "fields { } ;", "fields { a `:= 1 , b `:= 2 } ;", "fields { c `:= 3 } ;"}},
        {"blocks holding themselves",
         {prelude, "b := [ 0 ] ; pop put 1 b b ; fields b ;", "c := [ 0 , `asn_dict_item ] ; pop put 1 c c ; fields c ;",
          "d := [ `asn_dict_item , 0 ] ; pop put 2 d d ; fields d ;"}},
        {"a number on top", {prelude, "fields 5 ;", "fields 6 ;"}},
        {"a text on top", {prelude, "fields \"ab\" ;", "fields \"\" ;"}},
        {"an empty stack", {prelude, "fields ;", "fields ;"}},
        // The routine's own pass as the block (its run changes the pass
        // while the pass runs), and the running body as the block (a name
        // that stands for the routine's body, run from the block itself).
        {"the routine's pass as the block",
         {prelude, "fields get 4 custom 141 \"@:~Fields\" ;", thrice("[ `x , `asn_dict_item , 1 ]")}},
        {"the running body as the block",
         {prelude, "y := 0 ; op := { } ; b := { `op `custom 141 \"b\" , `pop , y `:= 2 , z `:= 3 } ;",
          "b ; b ; b ;", "op := custom 141 \"@:~Fields\" ; b ; b ; y ; z ;"}},
        {"another stack current",
         {prelude, "set_stack 1 fields [ `asn_dict_item , 1 ] set_stack 3 ;",
          "set_stack 1 fields [ `asn_dict_item , 1 ] set_stack 2 ;"}},
    });
}

TEST(MivXmivFields, RoutineAndNamesChangedBetweenDefinitions) {
    ExpectSame({
        {"the routine redefined",
         {kThreeData, "@:~Fields := { `size , `pop } ;", kThreeData}},
        {"the routine redefined to fail",
         {kThreeData, "@:~Fields := { `custom 17 0x30004 } ;", kThreeData}},
        {"the routine given its own text again",
         {kThreeData,
          "@:~Fields := { `size , `do_for @:Defr { `copy 2 , `get , `swap , `pop ,"
          " `start_op , `swap , [ `asn_dict_item ] , `end_op `&equal ,"
          " `if_then [ { } , { @:Defr `new_dict_item , `swap , `put } , { `pop } ] } 1 1 } ;",
          kThreeData}},
        // The routine's nested blocks changed in place (its own body not):
        // the pass (its IF_THEN made a number), the list compared with
        // (its command made the number 7), the IF_THEN's list (the branch
        // of a match made empty), the branch's kept command (made another).
        {"the pass changed in place",
         {kThreeData, "pop pop put 12 0 get 4 custom 141 \"@:~Fields\" ;", kThreeData}},
        {"the list compared with changed in place",
         {kThreeData, "pop pop pop put 1 7 get 8 get 4 custom 141 \"@:~Fields\" ;",
          "X:a := data: { x := 7 ; y := 1 ; } ; b := data: { x := 7 ; } ; c := data: { z := 7 ; } ; x ; c.z ;"}},
        {"the IF_THEN's list changed in place",
         {kThreeData, "pop pop pop put 2 { } get 11 get 4 custom 141 \"@:~Fields\" ;", kThreeData}},
        {"the kept command changed in place",
         {kThreeData,
          "pop pop pop pop put 1 [ 1 ] get 2 get 11 get 4 custom 141 \"@:~Fields\" ;", kThreeData}},
        {"a data value's field named like the routine",
         {"X:p := data: { x := 1 ; f := fnt: () { data: { t := 2 ; } ; } ; } ; t := 0 ;",
          "@:~Leave new_dict_item \"@:~Fields\" { `pop , [ 9 ] } @:~Enter p ;",
          "X:do i from 1 to 3 { q := p.f() ; } ; r := data: { t := 3 ; } ; s := data: { t := 4 ; } ; t ; q ; r.t ;"}},
    });
}

// The nesting bound met at every depth: a procedure that defines fields
// of a fresh block in a loop, and data values defined in a recursion.
TEST(MivXmivFields, TheNestingBoundAtEveryDepth) {
    // (The bound is at least 16 levels.)
    for (int32_t depth = 16; depth <= 48; ++depth)
        ExpectSame({{"fields defined in a loop",
                     {"f := { `@:~Fields `@:Dupl [ `x , `asn_dict_item , 1 , `y , `asn_dict_item , 2 ] , `pop } ;", "do_loops { `f } 4 ;"},
                     nullptr},
                    {"data values in a recursion",
                     {kThreeData,
                      "X:g := fnt: (n) { if (n = 0) then { d := data: { t := n ; } ; exitdo ; } endif ; g((n - 1)) ; } ;"
                      " a := data: { t := 1 ; } ; g(3) ;"},
                     nullptr}},
                   depth);
}

// A debugger attached midway, between data definitions of a function and
// inside the block of one.
TEST(MivXmivFields, DebuggerAttachedMidway) {
    const char* const kBetween =
        "X:a := data: { x := 1 ; } ; b := data: { x := 2 ; } ; x := 0 ;"
        " main := fnt: () { c := data: { x := 3 ; } ; custom 9105 ; d := data: { x := 4 ; } ;"
        " e := data: { x := 5 ; } ; [ c.x , d.x , e.x , x ] ; } ;";
    const char* const kInside =
        "X:a := data: { x := 1 ; } ; b := data: { x := 2 ; } ; x := 0 ;"
        " main := fnt: () { c := data: { x := 3 ; custom 9105 ; y := 4 ; } ; d := data: { x := 5 ; } ;"
        " [ c.x , c.y , d.x , x ] ; } ;";
    for (const char* text : {kBetween, kInside}) ExpectSameScenarioOnBothPaths(text, DefinedThenCalled({text}));
}
