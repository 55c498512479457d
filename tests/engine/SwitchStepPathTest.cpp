// SWITCH written inside a body with its list, comparison and key before it
// (`switch `k defr `&equal [ ... ]`), whose pair the execution loop chooses
// from the elements where they lie, against the general run (a silent
// debugger attached; tests/engine/PathCompare.h): the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is
// told. The key is a name or a number; the cases cover keys the choice
// cannot read (a text, a body, a name bound to nothing), comparisons that
// are no operator, lists it cannot decide, a break, an error and the
// debugger's attach in the chosen body, the key's and the operator's names
// given other entries between the calls and inside the loop, and nesting
// bounds met at the command and at the branch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9931;  // the midway debugger attached from here on

struct Case {
    std::string name;
    std::u16string setup;   // MIV text compiled first (defines p and its names)
    std::u16string change;  // compiled before the fourth call ("" for none)
};

// p called six times (its threaded form is made at the second call), at
// the default bound and at bounds met near the command and the branch.
PathOutcome RunCase(const Case& c) {
    const std::u16string setup = u"defr := { `set_cur_act 4 }; " + c.setup;
    for (const int32_t bound : {6, 7, 8, 9, 10, 11})
        CompareCompiledRuns(c.name, kAttach, setup, u"p", 6, 3, c.change, bound);
    return CompareCompiledRuns(c.name, kAttach, setup, u"p", 6, 3, c.change);
}

// The names the cases count into, and k (the key) at 1.
const std::u16string kNames = u"a := 0; b := 0; c := 0; k := 1; ";

// A do_for of `passes` passes whose body is the SWITCH on `key` with
// `compare` over `list`, then the counter popped.
std::u16string LoopOver(const std::u16string& key, const std::u16string& list, int passes = 7,
                        const std::u16string& compare = u"`&equal") {
    const std::string count = std::to_string(passes);
    return u"p := { `do_for defr { `switch " + key + u" defr " + compare + u" " + list + u" , `pop } 1 1 " +
           std::u16string(count.begin(), count.end()) + u" };";
}

// Three bodies chosen in turn through k, as a state machine.
const std::u16string kCycle = u"[ 1 , { `a `:= `( `a `+ 1 `) , `k `:= 2 } , "
                              u"2 , { `b `:= `( `b `+ 1 `) , `k `:= 3 } , "
                              u"{ `c `:= `( `c `+ 1 `) , `k `:= 1 } ]";

// Bodies that count and leave k as it is.
const std::u16string kCount = u"[ 1 , { `a `:= `( `a `+ 1 `) } , 2 , { `b `:= `( `b `+ 1 `) } , "
                              u"{ `c `:= `( `c `+ 1 `) } ]";

}  // namespace

TEST(MivSwitchStep, KeysListsAndBranchesAgree) {
    const std::vector<Case> cases = {
        {"a name cycling through the three bodies", kNames + LoopOver(u"`k", kCycle), u""},
        {"a number key", kNames + LoopOver(u"2", kCount), u""},
        {"a decimal key", kNames + u"k := 2.0; " + LoopOver(u"`k", kCount), u""},
        {"the default", kNames + u"k := 9; " + LoopOver(u"`k", kCount), u""},
        {"no default, nothing chosen", kNames + u"k := 9; " + LoopOver(u"`k", u"[ 1 , { `a `:= 1 } ]"), u""},
        {"an empty chosen body", kNames + LoopOver(u"`k", u"[ 1 , { } , { `c `:= 5 } ]"), u""},
        {"an empty list", kNames + LoopOver(u"`k", u"[ ]"), u""},
        {"another operator", kNames + LoopOver(u"`k", kCount, 7, u"`&less"), u""},
        {"a key holding a text", kNames + u"k := \"x\"; " + LoopOver(u"`k", kCount), u""},
        {"a key holding a body", kNames + u"k := { 2 }; " + LoopOver(u"`k", kCount), u""},
        {"a key bound to nothing", u"a := 0; b := 0; c := 0; " + LoopOver(u"`k", kCount), u""},
        {"a text value in the list", kNames + LoopOver(u"`k", u"[ \"a\" , { `a `:= 1 } , { `b `:= 2 } ]"), u""},
        {"a chosen element that is no body", kNames + LoopOver(u"`k", u"[ 1 , 5 , { `b `:= 2 } ]"), u""},
        {"a comparison that is no operator", kNames + LoopOver(u"`k", kCount, 7, u"`k"), u""},
        {"a break in the chosen body",
         kNames + LoopOver(u"`k", u"[ 1 , { `a `:= `( `a `+ 1 `) , `break , `b `:= 7 } , { } ]"), u""},
        {"an error in the chosen body",
         kNames + LoopOver(u"`k", u"[ 1 , { `a `:= `( `a `+ 1 `) , `k `:= 2 } , { `nowhere } ]"), u""},
        {"a debugger attached in the chosen body",
         kNames + LoopOver(u"`k", u"[ 1 , { `a `:= `( `a `+ 1 `) , `k `:= 2 } , { `attach , `b `:= 3 } ]"), u""},
        {"the switch with objects around it",
         kNames + u"p := { 4 , `switch `k defr `&equal " + kCycle + u" , 5 , `switch `k defr `&equal " + kCycle +
             u" };",
         u""},
        {"k given a value between the calls", kNames + LoopOver(u"`k", kCount), u"k := 2;"},
        {"k given a newer entry between the calls", kNames + LoopOver(u"`k", kCount),
         u"new_dict \"other\" 4; 2; \"k\"; new_dict_item;"},
        {"k given a newer entry in the same dictionary between the calls", kNames + LoopOver(u"`k", kCount),
         u"2; \"k\"; new_dict_item;"},
        {"k given a decimal between the calls", kNames + LoopOver(u"`k", kCount), u"k := 1.0;"},
        {"the operator's name given a number between the calls", kNames + LoopOver(u"`k", kCycle),
         u"equal := 3;"},
        {"k given a newer entry inside the loop",
         kNames + LoopOver(u"`k", u"[ 1 , { `a `:= `( `a `+ 1 `) , 2 , \"k\" , `new_dict_item } , "
                                  u"2 , { `b `:= `( `b `+ 1 `) , 1 , \"k\" , `new_dict_item } , { `c `:= 1 } ]"),
         u""},
        {"many passes", kNames + LoopOver(u"`k", kCycle, 90), u""},
    };
    for (const Case& c : cases) RunCase(c);
    // The values themselves: each call's seven passes go on through the
    // three bodies from where the last call left k, and push a, b and c.
    const std::u16string counted = kNames + u"p := { `do_for defr { `switch `k defr `&equal " + kCycle +
                                   u" , `pop } 1 1 7 , `a , `b , `c };";
    const PathOutcome cycle = RunCase({"values", counted, u""});
    EXPECT_EQ(cycle.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(cycle.shortStack, "3 2 2 5 5 4 7 7 7 10 9 9 12 12 11 14 14 14");
}
