// IF_THEN over lists of several condition and branch pairs, with and
// without a last element run when no condition holds, decided at once by
// the execution loop (a body that is one IF_THEN called by name, and an
// IF_THEN element after another element) and run on the general paths (a
// silent debugger attached): the same codes, stacks, dictionaries, failed
// objects and what a debugger attached in a branch is told, for every pair
// chosen, none chosen, an empty branch, a branch that is no body, a branch
// that fails, and the body redefined between calls (tests/engine/PathCompare.h).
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

constexpr uint32_t kAttach = 9711;  // the midway debugger attached from here on
constexpr uint32_t kFail = 9712;    // a hook that fails

// Three pairs: n < 0 gives 10, n < 5 gives `second`, n < 9 gives 30.
std::u16string Pairs(const std::u16string& second) {
    return u"{ `( `copy_any 3 `< 0 `) } , { 10 } , { `( `copy_any 3 `< 5 `) } , " + second +
           u" , { `( `copy_any 3 `< 9 `) } , { 30 }";
}

struct ListCase {
    const char* name;
    std::u16string list;  // the elements of IF_THEN's list
};

// `pick` defined over `list` (alone in its body, or after COPY_TOP and
// POP), called four times with each argument; before the third call of
// each argument it is defined again with its first and third pairs
// swapped where `redefine` says so.
PathOutcome RunPick(const std::string& label, const std::u16string& list, bool alone, bool redefine,
                    int32_t argument) {
    const std::u16string before = alone ? u"" : u"`pop `copy_top , ";
    const auto definition = [&before](const std::u16string& l) {
        return u"pick := { " + before + u"`if_then [ " + l + u" ] };";
    };
    return CompareOnBothPaths(label, [&](HookedInterpreter& in, Codes& codes) {
        in.hooks[kAttach] = [](HookedInterpreter& h) {
            mivDebugSlot = h.midwayDebugger;
            return mivRC::SUCCESS;
        };
        in.hooks[kFail] = [](HookedInterpreter&) { return mivRC::BAD_OBJ_VAL; };
        Define(in, u"attach", Exe(kAttach));
        Define(in, u"fail", Exe(kFail));
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, definition(list));
        for (int run = 0; run < 4; ++run) {
            if (run == 2 && redefine)
                CompileText(context, definition(u"{ `( `copy_any 3 `< 9 `) } , { 31 } , "
                                                u"{ `( `copy_any 3 `< 5 `) } , { 21 } , "
                                                u"{ `( `copy_any 3 `< 0 `) } , { 11 }"));
            mivObject value = Int(argument);
            if (in.GetObjectStack().Push(value) != mivRC::SUCCESS) return;
            codes.push_back(Cmd(u"pick").Execute(in));
        }
    });
}

}  // namespace

// Every pair chosen in turn, none chosen, with and without a last element,
// on both kinds of body: the fast run's values are those of the pairs.
TEST(MivIfThenPairs, EachPairNoneAndTheLastElement) {
    const ListCase lists[] = {
        {"three pairs", Pairs(u"{ 20 }")},
        {"three pairs and a last element", Pairs(u"{ 20 }") + u" , { 40 }"},
        {"an empty branch", Pairs(u"{ }") + u" , { 40 }"},
        {"a branch that is no body", Pairs(u"7")},
        {"a condition that is no operation", u"{ 0 } , { 10 } , " + Pairs(u"{ 20 }")},
    };
    for (const ListCase& list : lists) {
        for (const bool alone : {true, false}) {
            for (const bool redefine : {false, true}) {
                for (const int32_t argument : {-1, 3, 7, 12}) {
                    const std::string label = std::string(list.name) + (alone ? ", alone" : ", after a step") +
                                              (redefine ? ", redefined" : "") + ", n " +
                                              std::to_string(argument);
                    RunPick(label, list.list, alone, redefine, argument);
                }
            }
        }
    }
    // The values themselves (n 3: the second pair; then, redefined, the
    // first pair of the new list, n < 9).
    const PathOutcome chosen = RunPick("values", Pairs(u"{ 20 }"), true, true, 3);
    EXPECT_EQ(chosen.codes, Codes(4, mivRC::SUCCESS));
    EXPECT_EQ(chosen.shortStack, "3 20 3 20 3 31 3 31");
    const PathOutcome none = RunPick("no pair", Pairs(u"{ 20 }") + u" , { 40 }", false, false, 12);
    EXPECT_EQ(none.shortStack, "12 40 12 40 12 40 12 40");
}

// A debugger attached in the chosen branch, and a chosen branch that
// fails, at each pair.
TEST(MivIfThenPairs, DebuggerAttachedAndFailingBranches) {
    for (const char* branch : {"{ `attach , 20 }", "{ `fail , 20 }"}) {
        for (const bool alone : {true, false}) {
            for (const int32_t argument : {-1, 3, 7, 12}) {
                const std::string label = std::string(branch) + (alone ? ", alone" : ", after a step") +
                                          ", n " + std::to_string(argument);
                const std::u16string b(branch, branch + std::char_traits<char>::length(branch));
                RunPick(label, Pairs(b) + u" , " + b, alone, false, argument);
            }
        }
    }
}
