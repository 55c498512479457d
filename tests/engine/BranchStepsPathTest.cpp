// Chosen branches of operations and numbers or texts assigned to names
// (`{ `a `:= `( `a `+ 1 `) , `k `:= 2 }`, `{ `t `:= "on" }`), which the execution loop runs
// without the branch's frame where each step runs at once, and from the
// first step that does not in the frame, against the general run (a silent
// debugger attached; tests/engine/PathCompare.h): the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is told.
// The branches are chosen by an IF_THEN written in the body, by one whose
// list a name pushes, and by a SWITCH written in the body; the cases cover
// a step that must run in the frame after others ran (a name holding a
// text, a text operand, a name bound to nothing, a division by 0), errors
// and a break, names given other entries between the calls and inside the
// loop, a debugger attached midway, and nesting bounds met at the command
// and in the branch. Conditions that compare texts (answered at once where
// two texts are asked equal or unequal) are compared the same way.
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

constexpr uint32_t kAttach = 9932;  // the midway debugger attached from here on

struct Case {
    std::string name;
    std::u16string first;   // the branch chosen while k = 1
    std::u16string second;  // the branch chosen after
    std::u16string setup;   // MIV text compiled before p ("" for none)
    std::u16string change;  // compiled before the fourth call ("" for none)
};

// The names the branches work on.
const std::u16string kNames = u"a := 0; b := 1; c := 0; k := 1; t := \"t\"; ";

// How the branch is chosen in the loop's body.
enum class Chooser { kIfStep, kIfFromName, kSwitchStep };

// p: a do_for of 20 passes whose body chooses one of the two branches, then
// pops the counter; then a, b, c and k pushed.
std::u16string LoopOf(Chooser chooser, const Case& c) {
    const std::u16string pairs = u"{ `( `k `= 1 `) } , " + c.first + u" , " + c.second;
    std::u16string setup = kNames + c.setup;
    std::u16string choose;
    switch (chooser) {
    case Chooser::kIfStep: choose = u"`if_then [ " + pairs + u" ]"; break;
    case Chooser::kIfFromName:
        setup += u"lst := [ " + pairs + u" ]; ";
        choose = u"`lst , `if_then";
        break;
    case Chooser::kSwitchStep:
        choose = u"`switch `k defr `&equal [ 1 , " + c.first + u" , " + c.second + u" ]";
        break;
    }
    return setup + u"p := { `do_for defr { " + choose + u" , `pop } 1 1 20 , `a , `b , `c , `k };";
}

// p called six times (its threaded form is made at the second call), at
// the default bound and at bounds met near the command and the branch.
PathOutcome RunCase(Chooser chooser, const Case& c) {
    static const char* const kChooser[] = {"if step: ", "if from a name: ", "switch step: "};
    const std::string label = kChooser[static_cast<int>(chooser)] + c.name;
    const std::u16string setup = u"defr := { `set_cur_act 4 }; " + LoopOf(chooser, c);
    for (const int32_t bound : {6, 7, 8, 9, 10, 11, 12})
        CompareCompiledRuns(label, kAttach, setup, u"p", 6, 3, c.change, bound);
    return CompareCompiledRuns(label, kAttach, setup, u"p", 6, 3, c.change);
}

// The commonest branch: a name counted up, then a number assigned.
const std::u16string kCountThenSet = u"{ `a `:= `( `a `+ 1 `) , `k `:= 2 }";
const std::u16string kOther = u"{ `c `:= `( `c `+ 1 `) , `b `:= `( `b `* 2 `) , `k `:= 1 }";
// Texts assigned among them.
const std::u16string kTextThenSet = u"{ `t `:= \"on\" , `k `:= 2 }";
const std::u16string kTextOther = u"{ `t `:= \"off\" , `a `:= `( `a `+ 1 `) , `k `:= 1 }";

// A condition over texts: p is a do_for of 20 passes whose body pushes t,
// chooses by `condition` between `first` and `second` (an IF_THEN written in
// the body, or one whose list a name pushes), then pops t and the counter;
// then a and t pushed.
struct TextCondition {
    std::string name;
    std::u16string condition;
    std::u16string first;
    std::u16string second;
    std::u16string setup;   // MIV text compiled before p ("" for none)
    std::u16string change;  // compiled before the fourth call ("" for none)
};

PathOutcome RunTextCondition(bool fromName, const TextCondition& c) {
    const std::string label = (fromName ? "if from a name: " : "if step: ") + c.name;
    const std::u16string pairs = c.condition + u" , " + c.first + u" , " + c.second;
    std::u16string setup = u"defr := { `set_cur_act 4 }; a := 0; t := \"off\"; u := \"on\"; " + c.setup;
    std::u16string choose = u"`if_then [ " + pairs + u" ]";
    if (fromName) {
        setup += u"lst := [ " + pairs + u" ]; ";
        choose = u"`lst , `if_then";
    }
    setup += u"p := { `do_for defr { `t , " + choose + u" , `pop , `pop } 1 1 20 , `a , `t };";
    for (const int32_t bound : {6, 7, 8, 9, 10, 11, 12})
        CompareCompiledRuns(label, kAttach, setup, u"p", 6, 3, c.change, bound);
    return CompareCompiledRuns(label, kAttach, setup, u"p", 6, 3, c.change);
}

}  // namespace

TEST(MivBranchSteps, BranchesOfOperationsAgree) {
    const std::vector<Case> cases = {
        {"an operation and a number", kCountThenSet, kOther, u"", u""},
        {"three operations and a number",
         u"{ `a `:= `( `a `+ 1 `) , `b `:= `( `b `+ `a `) , `c `:= `( `c `- `b `) , `k `:= 3 }", kOther, u"", u""},
        {"numbers alone", u"{ `a `:= 1 , `k `:= 2 , `c `:= 9 }", u"{ `a `:= 5 , `k `:= 1 }", u"", u""},
        {"an operation of three operands", u"{ `a `:= `( `a `+ `b `+ 1 `) , `k `:= 2 }", kOther, u"", u""},
        {"decimals", u"{ `a `:= `( `a `+ 1 `) , `c `:= `( `c `+ 0.5 `) , `k `:= 2 }", kOther, u"c := 0.25; ",
         u""},
        {"a number assigned to a name holding a text", u"{ `a `:= `( `a `+ 1 `) , `t `:= 5 }", kOther, u"", u""},
        {"a text operand after an operation", u"{ `a `:= `( `a `+ 1 `) , `t `:= `( `t `+ \"y\" `) }", kOther,
         u"", u""},
        {"a join of a number after an operation", u"{ `a `:= `( `a `+ 1 `) , `t `:= `( `t `+ `a `) }", kOther,
         u"", u""},
        {"a name bound to nothing assigned after an operation", u"{ `a `:= `( `a `+ 1 `) , `fresh `:= 3 }",
         kOther, u"", u""},
        {"an operand bound to nothing after an operation", u"{ `a `:= `( `a `+ 1 `) , `b `:= `( `zz `+ 1 `) }",
         kOther, u"", u""},
        {"a division by 0 after an operation", u"{ `a `:= `( `a `+ 1 `) , `b `:= `( `b `/ 0 `) }", kOther, u"",
         u""},
        {"an operand holding a list after an operation", u"{ `a `:= `( `a `+ 1 `) , `b `:= `( `b `+ `l `) }",
         kOther, u"l := [ 1 , 2 ]; ", u""},
        {"a break after the operations", u"{ `a `:= `( `a `+ 1 `) , `k `:= 2 , `break }", kOther, u"", u""},
        {"an error after the operations", u"{ `a `:= `( `a `+ 1 `) , `k `:= 2 , `nowhere }", kOther, u"", u""},
        {"a debugger attached in the other branch", kCountThenSet,
         u"{ `c `:= `( `c `+ 1 `) , `attach , `k `:= 1 }", u"", u""},
        {"a debugger attached between the calls", kCountThenSet, kOther, u"", u"attach;"},
        {"a given a decimal between the calls", kCountThenSet, kOther, u"", u"a := 0.5;"},
        {"k given a text between the calls", kCountThenSet, kOther, u"", u"k := \"s\";"},
        {"a given a newer entry between the calls", kCountThenSet, kOther, u"",
         u"new_dict \"other\" 4; 1; \"a\"; new_dict_item;"},
        {"k given a newer entry in the same dictionary between the calls", kCountThenSet, kOther, u"",
         u"5; \"k\"; new_dict_item;"},
        {"the branches redefined between the calls", kCountThenSet, kOther, u"",
         u"b := 3; c := \"c\";"},
        {"a newer entry of b made in the other branch", kCountThenSet,
         u"{ `c `:= `( `c `+ 1 `) , 4 , \"b\" , `new_dict_item , `k `:= 1 }", u"", u""},
        {"texts assigned", kTextThenSet, kTextOther, u"", u""},
        {"a text assigned, then joined", u"{ `t `:= \"o\" , `t `:= `( `t `+ \"n\" `) , `k `:= 2 }", kTextOther,
         u"", u""},
        {"a text assigned to a name given a list between the calls", kTextThenSet, kTextOther, u"",
         u"t := [ 1 , 2 ];"},
        {"a text assigned to a name given a body between the calls", kTextThenSet, kTextOther, u"",
         u"t := { 1 };"},
        {"a text assigned to a name given a decimal between the calls", kTextThenSet, kTextOther, u"",
         u"t := 0.5;"},
        {"a text assigned to a name bound to nothing", u"{ `a `:= `( `a `+ 1 `) , `fresh `:= \"x\" , `k `:= 2 }",
         kTextOther, u"", u""},
        {"a break after a text assigned", u"{ `t `:= \"x\" , `k `:= 2 , `break }", kTextOther, u"", u""},
        {"an error after a text assigned", u"{ `t `:= \"x\" , `k `:= 2 , `nowhere }", kTextOther, u"", u""},
        {"a text assigned to a newer entry made in the other branch", kTextThenSet,
         u"{ `c `:= `( `c `+ 1 `) , \"n\" , \"t\" , `new_dict_item , `k `:= 1 }", u"", u""},
        {"t given a newer entry between the calls", kTextThenSet, kTextOther, u"",
         u"new_dict \"other\" 4; \"q\"; \"t\"; new_dict_item;"},
        {"a debugger attached between text assignments", kTextThenSet, kTextOther, u"", u"attach;"},
        {"a debugger attached after a text assigned", u"{ `t `:= \"x\" , `attach , `k `:= 2 }", kTextOther, u"",
         u""},
    };
    for (const Chooser chooser : {Chooser::kIfStep, Chooser::kIfFromName, Chooser::kSwitchStep})
        for (const Case& c : cases) RunCase(chooser, c);
    // The values: the branches take turns through k, by the IF_THEN's
    // condition and by the SWITCH alike.
    const PathOutcome ifs = RunCase(Chooser::kIfStep, cases[0]);
    EXPECT_EQ(ifs.codes, Codes(6, mivRC::SUCCESS));
    const PathOutcome switched = RunCase(Chooser::kSwitchStep, cases[0]);
    EXPECT_EQ(switched.codes, Codes(6, mivRC::SUCCESS));
}

TEST(MivBranchSteps, ConditionsOverTextsAgree) {
    const std::u16string on = u"{ `t `:= \"off\" }";
    const std::u16string off = u"{ `t `:= \"on\" , `a `:= `( `a `+ 1 `) }";
    const std::vector<TextCondition> cases = {
        {"a name equal to a text", u"{ `( `t `= \"on\" `) }", on, off, u"", u""},
        {"a name unequal to a text", u"{ `( `t `!= \"on\" `) }", off, on, u"", u""},
        {"a text equal to a name", u"{ `( \"on\" `= `t `) }", on, off, u"", u""},
        {"two names", u"{ `( `t `= `u `) }", on, off, u"", u""},
        {"a name and itself", u"{ `( `t `= `t `) }", on, off, u"", u""},
        {"the texts ordered", u"{ `( `t `< \"on\" `) }", on, off, u"", u""},
        {"a text and a number", u"{ `( `t `= 1 `) }", on, off, u"", u""},
        {"a copy of the top", u"{ `( `copy_any 3 `= \"on\" `) }", on, off, u"", u""},
        {"a text unequal to a copy of the top", u"{ `( \"on\" `!= `copy_any 4 `) }", off, on, u"", u""},
        {"long texts", u"{ `( `t `= \"a longer text than four\" `) }", u"{ `t `:= \"a longer text than fouR\" }",
         u"{ `t `:= \"a longer text than four\" , `a `:= `( `a `+ 1 `) }", u"", u""},
        {"texts of the same length", u"{ `( `t `= \"on\" `) }", u"{ `t `:= \"no\" }", off, u"", u""},
        {"the empty text", u"{ `( `t `= \"\" `) }", u"{ `t `:= \"x\" }", u"{ `t `:= \"\" , `a `:= `( `a `+ 1 `) }",
         u"", u""},
        {"t given a number between the calls", u"{ `( `t `= \"on\" `) }", on, off, u"", u"t := 5;"},
        {"t given a decimal between the calls", u"{ `( `t `!= \"on\" `) }", off, on, u"", u"t := 0.5;"},
        {"t given a list between the calls", u"{ `( `t `= \"on\" `) }", on, off, u"", u"t := [ 1 ];"},
        {"u given a newer entry between the calls", u"{ `( `t `= `u `) }", on, off, u"",
         u"new_dict \"other\" 4; \"off\"; \"u\"; new_dict_item;"},
        {"u given a newer entry in a branch", u"{ `( `t `= `u `) }", u"{ \"off\" , \"u\" , `new_dict_item }", off,
         u"", u""},
        {"a debugger attached in a branch", u"{ `( `t `= \"on\" `) }", u"{ `t `:= \"off\" , `attach }", off, u"",
         u""},
        {"a debugger attached between the calls", u"{ `( `t `= \"on\" `) }", on, off, u"", u"attach;"},
        {"an error in a branch", u"{ `( `t `= \"on\" `) }", on, u"{ `t `:= \"on\" , `nowhere }", u"", u""},
        {"a break in a branch", u"{ `( `t `= \"on\" `) }", u"{ `t `:= \"off\" , `break }", off, u"", u""},
    };
    for (const bool fromName : {false, true})
        for (const TextCondition& c : cases) RunTextCondition(fromName, c);
    // The values: t flips in every pass, a counts every other one.
    const PathOutcome flips = RunTextCondition(false, cases[0]);
    EXPECT_EQ(flips.codes, Codes(6, mivRC::SUCCESS));
    EXPECT_EQ(flips.shortStack, "10 \"off\" 20 \"off\" 30 \"off\" 40 \"off\" 50 \"off\" 60 \"off\"");
}
