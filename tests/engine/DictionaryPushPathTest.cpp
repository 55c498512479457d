// Dictionaries pushed and taken off the general way (a DICT run, NEW_DICT,
// and "set_stack 3 , pop , set_stack 1"), as XMIV data paths and plain MIV
// scripts do, on the fast path
// (empty debug slot) and on the general path (a silent debugger attached):
// the same codes, stacks, dictionaries, failed objects and output. The
// names bound below a pushed dictionary stay bound on the fast path, so
// the cases change what such a push could hide or replace between passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

using Case = TextCase;

// MIV texts compiled and run one after the other, without the library.
PathScenario MivTexts(std::vector<std::string> texts) {
    // The lambda keeps its own copy of the texts, so the scenario still works after the vector
    // passed in is gone. Each text gets a fresh compile context on the same interpreter, so names
    // one text defines are there for the next one. codes receives one result per text, in the
    // order the texts run.
    return [texts](HookedInterpreter& in, std::vector<mivResult>& codes) {
        for (const std::string& text : texts) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            codes.push_back(context.CompileGivenText(plat::String::FromUtf8(text)));
        }
    };
}

enum class Scenario { kLibrary, kCalledMain, kMivOnly };

// Every case in one call runs with the same scenario kind, so tests that need another kind make a
// separate call. Each case is compared between the two paths under its own name and stack text.
void ExpectSame(const std::vector<Case>& cases, Scenario kind = Scenario::kLibrary) {
    for (const Case& c : cases) {
        // Any kind other than kCalledMain and kMivOnly falls through to Texts, which is the
        // default kLibrary.
        const PathScenario scenario = kind == Scenario::kCalledMain ? DefinedThenCalled(c.texts)
                                      : kind == Scenario::kMivOnly  ? MivTexts(c.texts)
                                                                    : Texts(c.texts);
        ExpectSameScenarioOnBothPaths(c.name, scenario, c.stack);
    }
}

}  // namespace

// Worked totals: five passes each add p.q.y = 1, giving 5. In the second case z reads the global
// 100 in passes 1 and 2; after p.z := 1 at i = 2, z inside the loop reads 1, so 100 + 100 + 1 + 1
// = 202. In the third, each pass adds the global z 100 and p.z 1, so 3 × 101 = 303. In the fourth,
// g doubles after each add, so 1 + 2 + 4 + 8 = 15.
TEST(MivDictionaryPushPath, DataPaths) {
    ExpectSame({
        {"a field read and stored, one two levels down",
         {"X:p := data: { x := 0 ; q := data: { y := 1 ; } ; } ;"
          " do i from 1 to 5 { p.x := (p.x + p.q.y) ; } ; p.x ;"},
         "5"},
        {"a field added to the data inside the loop hides a global of its name",
         {"X:z := 100 ; p := data: { x := 0 ; } ;"
          " do i from 1 to 4 { p.x := (p.x + z) ; if (i = 2) then { p.z := 1 ; } endif ; } ; p.x ;"},
         "202"},
        {"a field that hides a global read before it in each pass",
         {"X:z := 100 ; p := data: { z := 1 ; } ; s := 0 ; do i from 1 to 3 { s := (s + z) ; s := (s + p.z) ; } ; s ;"},
         "303"},
        {"a global redefined between passes",
         {"X:g := 1 ; p := data: { x := 0 ; } ; do i from 1 to 4 { p.x := (p.x + g) ; g := (g * 2) ; } ; p.x ;"},
         "15"},
        {"a path through data that is not data",
         {"X:p := data: { x := 0 ; q := 5 ; } ; do i from 1 to 3 { p.x := (p.x + 1) ; } ; r := p.q.y ;"},
         nullptr},
        {"a library routine redefined between loops of data paths",
         {"X:p := data: { x := 0 ; q := data: { y := 2 ; } ; } ; do i from 1 to 3 { p.x := (p.x + p.q.y) ; } ;",
          "@:~IsData := { -1 } ;", "X:do i from 1 to 3 { p.x := (p.x + p.q.y) ; } ; p.x ;"},
         nullptr},
        {"a function that reads data, with a local",
         {"X:p := data: { x := 3 ; } ; f := fnt: (a) { t := (a + p.x) ; (t * 2) ; } ;"
          " s := 0 ; do i from 1 to 4 { s := f(s) ; } ; s ;"},
         nullptr},
    });
}

// Worked totals: four passes each make a dictionary holding b = 1 and add it, giving 4. D's b = 1
// is read while D is pushed and b = 10 after the pop, so 3 × (1 + 10) = 33. getz reads z = 100
// below D and 1 with D pushed, so 3 × 101 = 303. D starts empty, so pass 1 reads b = 10 and then
// adds b = 2, which passes 2 and 3 read: 10 + 2 + 2 = 14.
TEST(MivDictionaryPushPath, DictionariesPushedAndTakenOff) {
    ExpectSame({
        {"a dictionary made and taken off in a loop, names below it found again",
         {"new_dict \"G\" 4 ; a := 0 ;",
          "do_loops { `new_dict \"\" 2 , `new_dict_item \"b\" 1 , `a `:= `( `a `+ `b `) , `set_stack 3 , `pop , `set_stack 1 }"
          " 4 ; a ;"},
         "4"},
        {"a dictionary run from the object stack, a name in it hiding one below",
         {"new_dict \"G\" 4 ; b := 10 ; a := 0 ; new_dict \"D\" 2 ; new_dict_item \"b\" 1 ;"
          " set_stack 3 ; copy_top ; pop ; set_stack 1 ;",
          "do_loops { `copy_top , `exec , `a `:= `( `a `+ `b `) , `set_stack 3 , `pop , `set_stack 1 , `a `:= `( `a `+ `b `) }"
          " 3 ; pop ; a ;"},
         "33"},
        {"one name run below and above a pushed dictionary that has it",
         {"new_dict \"G\" 4 ; z := 100 ; s := 0 ; getz := { `z } ; new_dict \"D\" 2 ; new_dict_item \"z\" 1 ;"
          " set_stack 3 ; copy_top ; pop ; set_stack 1 ;",
          "do_loops { `s `:= `( `s `+ `getz `) , `copy_top , `exec , `s `:= `( `s `+ `getz `) ,"
          " `set_stack 3 , `pop , `set_stack 1 } 3 ; pop ; s ;"},
         "303"},
        {"an entry added to the pushed dictionary between passes",
         {"new_dict \"G\" 4 ; b := 10 ; a := 0 ; new_dict \"D\" 4 ;"
          " set_stack 3 ; copy_top ; pop ; set_stack 1 ;",
          "do_loops { `copy_top , `exec , `a `:= `( `a `+ `b `) , `set_stack 3 , `pop , `set_stack 1 ,"
          " `copy_top , `exec , `new_dict_item \"b\" 2 , `set_stack 3 , `pop , `set_stack 1 }"
          " 3 ; pop ; a ;"},
         "14"},
        {"the dictionary stack emptied: the last pop fails",
         {"do_loops { `set_stack 3 , `pop , `set_stack 1 } 9 ;"}, nullptr},
        {"another object than a dictionary on top of the dictionary stack",
         {"new_dict \"G\" 4 ; a := 1 ; set_stack 3 ; 5 ; set_stack 1 ;",
          "do_loops { `set_stack 3 , `pop , `set_stack 1 , `a } 1 ;"},
         nullptr},
    });
}

TEST(MivDictionaryPushPath, DebuggerAttachedMidway) {
    // The custom command runs in pass 3 inside main, so on each path passes 1 and 2 run before it
    // and passes 3 to 5 after it.
    ExpectSame(
        {
            {"inside a loop of data paths",
             {"X:p := data: { x := 0 ; q := data: { y := 1 ; } ; } ;"
              " main := fnt: () { do i from 1 to 5 { if (i = 3) then { custom 9105 ; } endif ;"
              " p.x := (p.x + p.q.y) ; } ; p.x ; } ;"},
             nullptr},
        },
        Scenario::kCalledMain);
}

TEST(MivDictionaryPushPath, WithoutTheLibrary) {
    // These cases compile through MivTexts, so only what the texts themselves define exists.
    // Between reads of z, several cases take the dictionary stack to empty or past it, or reorder
    // it with swap, clear and copy_top.
    ExpectSame(
        {
            {"one name run below and above a pushed dictionary that has it",
             {"new_dict \"G\" 4 ; z := 100 ; s := 0 ; getz := { `z } ; new_dict \"D\" 2 ; new_dict_item \"z\" 1 ;"
              " set_stack 3 ; copy_top ; pop ; set_stack 1 ;",
              "do_loops { `s `:= `( `s `+ `getz `) , `copy_top , `exec , `s `:= `( `s `+ `getz `) ,"
              " `set_stack 3 , `pop , `set_stack 1 } 3 ; pop ; s ;"},
             "303"},
            {"a name added to a dictionary while it is off the stack",
             {"new_dict \"G\" 4 ; z := 100 ; s := 0 ; getz := { `z } ; new_dict \"D\" 2 ;"
              " set_stack 3 ; copy_top ; pop ; set_stack 1 ;",
              "do_loops { `s `:= `( `s `+ `getz `) , `copy_top , `exec , `s `:= `( `s `+ `getz `) ,"
              " `set_stack 3 , `pop , `set_stack 1 , `copy_top , `exec , `new_dict_item \"z\" 1 ,"
              " `set_stack 3 , `pop , `set_stack 1 } 2 ; pop ; s ;"},
             nullptr},
            {"dictionaries cleared from the dictionary stack, names below them run",
             {"new_dict \"G\" 4 ; z := 5 ; s := 0 ;",
              "do_loops { `s `:= `( `s `+ `z `) , `new_dict \"\" 2 , `new_dict \"\" 2 , `new_dict_item \"z\" 1 ,"
              " `s `:= `( `s `+ `z `) , `set_stack 3 , `clear 2 , `set_stack 1 } 3 ; s ; set_stack 3 ; count ;"
              " set_stack 1 ;"},
             nullptr},
            {"dictionaries swapped in place while the dictionary stack is current",
             {"new_dict \"A\" 4 ; z := 1 ; s := 0 ; getz := { `z } ; new_dict \"B\" 2 ; new_dict_item \"z\" 2 ;",
              "do_loops { `s `:= `( `s `+ `getz `) , `set_stack 3 , `swap , `set_stack 1 ,"
              " `s `:= `( `s `+ `getz `) } 3 ; s ;"},
             nullptr},
            {"a dictionary replaced in place by a copy of one below it",
             {"new_dict \"A\" 4 ; z := 1 ; s := 0 ; getz := { `z } ; new_dict \"B\" 2 ; new_dict_item \"z\" 2 ;",
              "do_loops { `s `:= `( `s `+ `getz `) , `set_stack 3 , `pop , `copy_top , `exec , `set_stack 1 ,"
              " `s `:= `( `s `+ `getz `) } 2 ; s ;"},
             nullptr},
            {"more cleared than the dictionary stack holds",
             {"new_dict \"G\" 4 ; z := 5 ;", "set_stack 3 ; clear 9 ; set_stack 1 ; z ;"}, nullptr},
            {"the last dictionary taken off, then a name run",
             {"new_dict \"G\" 4 ; z := 1 ;", "do_loops { `set_stack 3 , `pop , `set_stack 1 , `z } 2 ;"}, nullptr},
        },
        Scenario::kMivOnly);
}

// The deep copy of the library's "@:Dupl" (command 10277), which XMIV's
// "x += 1" runs on its 1: an object that owns nothing stays where it lies.
TEST(MivDictionaryPushPath, DeepCopiesOfPlainAndOwningObjects) {
    // First case: a += 1 runs for i = 3 and 4, giving 2, and b -= 2 runs for i = 1 and 2, giving
    // -4, so the stack reads "2 -4".
    ExpectSame({
        {"counters stepped in a loop with an if",
         {"X:a := 0 ; b := 0 ; do i from 1 to 4 { if (i > 2) then { a += 1 ; } else { b -= 2 ; } endif ; } ; a ; b ;"},
         "2 -4"},
        {"plain objects copied", {"custom 10277 5 ; custom 10277 2.5 ; start_op ; custom 10277 ; end_op &add ;"},
         nullptr},
        {"owning objects copied and changed after",
         {"new_dict \"G\" 4 ; s := [ 1 , [ 2 ] ] ; t := @:Dupl s ; put t 1 7 ; s ; t ; @:Dupl \"ab\" ;"}, nullptr},
        {"nothing to copy", {"custom 10277 ;"}, nullptr},
    });
}

// A recursion whose calls each push a fresh dictionary and add their
// argument to it (rec_local's shape), reading a name defined below the
// call dictionaries: bound below them on the fast path across the calls,
// so the cases shadow it in the local dictionaries of some calls, redefine
// it between and inside calls and attach a debugger inside the recursion.
TEST(MivDictionaryPushPath, RecursionWithDictionariesOfItsCalls) {
    constexpr uint32_t kAttachCode = 9731;
    // One call of r pushes an unnamed dictionary and binds its argument to n there. It then adds g
    // to s three times, with the hook text placed after the first add, and recurses on n - 1 while
    // n > 0. Finally set_stack 3, pop, set_stack 1 takes its dictionary off again, so each call
    // leaves the dictionary stack as it found it.
    const std::string body =
        "r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `s `:= `( `s `+ `g `) , HOOK"
        " `s `:= `( `s `+ `g `) , `if_then [ { `( `n `> 0 `) } , { `( `n `- 1 `) , `r } ] ,"
        " `s `:= `( `s `+ `g `) , `set_stack 3 , `pop , `set_stack 1 } ;";
    // Example: with("") gives the plain recursion, and "r 6 ; s ;" runs calls for n = 6 down to 0.
    // That is 7 calls × 3 adds of g = 1, giving 21.
    auto with = [&body](const std::string& hook) {
        std::string text = body;
        // Only the first "HOOK" is replaced and all 4 of its characters go, so an empty hook just
        // removes the marker.
        text.replace(text.find("HOOK"), 4, hook);
        return "new_dict \"G\" 8 ; g := 1 ; s := 0 ; " + text;
    };
    const std::vector<Case> cases = {
        {"the name read below every call's dictionary", {with(""), "r 6 ; s ;"}, "21"},
        {"the name shadowed in the dictionaries of some calls",
         {with("`if_then [ { `( `n `= 3 `) } , { `g `:- 100 } ] ,"), "r 6 ; r 5 ; s ;"}, nullptr},
        {"the name shadowed in every other call",
         {with("`if_then [ { `( `n `% 2 `= 1 `) } , { `g `:- `n } ] ,"), "r 7 ; s ; r 7 ; s ;"}, nullptr},
        {"a local of another name added in some calls",
         {with("`if_then [ { `( `n `= 2 `) } , { `h `:- 5 } ] ,"), "r 6 ; r 6 ; s ;"}, nullptr},
        {"the name redefined below inside the recursion and between calls",
         {with("`if_then [ { `( `n `= 2 `) } , { `set_stack 3 , `swap_n 1 , `set_stack 1 } ] ,"), "r 3 ; s ;"},
         nullptr},
        {"the global redefined between calls",
         {with(""), "r 4 ; g := 7 ; r 4 ; s ; new_dict_item \"g\" 3 ; r 2 ; s ;"}, nullptr},
        {"a debugger attached inside the recursion",
         {with("`if_then [ { `( `n `= 2 `) } , { `attach } ] ,"), "r 5 ; s ; r 5 ; s ;"}, nullptr},
        {"a debugger attached inside the recursion, the name shadowed after",
         {with("`if_then [ { `( `n `= 4 `) } , { `attach } ] , `if_then [ { `( `n `= 2 `) } , { `g `:- 9 } ] ,"),
          "r 6 ; s ;"},
         nullptr},
    };
    for (const Case& c : cases) {
        // Copied here so the lambda owns its texts apart from the cases vector.
        const std::vector<std::string> texts = c.texts;
        ExpectSameScenarioOnBothPaths(
            c.name,
            [texts](HookedInterpreter& in, std::vector<mivResult>& codes) {
                // Runs at the start of every scenario, on both paths alike, before any text is
                // compiled.
                DefineMidwayAttach(in, kAttachCode);
                for (const std::string& text : texts) {
                    mivCompileContext context;
                    context.SetInterpreter(&in);
                    codes.push_back(context.CompileGivenText(plat::String::FromUtf8(text)));
                }
            },
            c.stack);
    }
}
