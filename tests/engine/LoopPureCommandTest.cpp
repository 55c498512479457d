// Names kept over the dispatcher's commands that change no name (texts and
// numbers only, commands/AppInterpreter.cpp): a CUSTOM that runs one of
// them inside a loop pass leaves the name stamp where it is, anything else
// moves it. Against the general run (tests/engine/PathCompare.h), at
// several nesting bounds: such commands between uses of names that other
// commands of the same pass redefine, hide, remove, or make the
// dictionary stack current; an override of the dispatcher that changes
// names itself (through entries, the dictionary stack, the current stack
// or a debugger) and then runs one of those commands; a hook at the code
// of such a command that changes names instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/LoopBuilders.h"
#include "tests/engine/LoopNameHooks.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

// The hooks of AddNameHooks, codes in a row from kRedefine.
constexpr uint32_t kRedefine = 9741;  // a newer entry of x (its number plus 10)
constexpr uint32_t kToggle = 9742;    // a dictionary with its own x pushed, or taken off again
constexpr uint32_t kAttach = 9743;    // the midway debugger attached at the third call
constexpr uint32_t kRemove = 9744;    // the newest entry of "a" taken away at the third call
// The same, each followed by the dispatcher's own text length (116) of the
// text on top, as an override of the dispatcher might do.
constexpr uint32_t kThenLength = 100;
// The dictionary stack made the current stack, or the object stack again.
constexpr uint32_t kSwapStacks = 9751;
// The text length (116) and the absolute value (30) of the dispatcher.
constexpr uint32_t kLength = 116;
constexpr uint32_t kAbs = 30;

// The command with this code run through CUSTOM (the command handler).
mivObject Custom(uint32_t code) { return Proc(Int(static_cast<int32_t>(code)), Cmdi(CUSTOM)); }
// A text's length pushed and dropped with the text (the text stays).
mivObject Length() { return Join({Proc(Str(u"abcd")), Custom(kLength), Proc(Cmdi(POP), Cmdi(POP))}); }
// The absolute value of a number pushed and dropped.
mivObject Absolute() { return Join({Proc(Int(-4)), Custom(kAbs), Proc(Cmdi(POP))}); }
// A hook that runs the dispatcher's text length after its own change (the
// text pushed first, both dropped after).
mivObject ThenLength(uint32_t hook) {
    return Join({Proc(Str(u"ab")), Custom(hook + kThenLength), Proc(Cmdi(POP), Cmdi(POP))});
}
// x and a folded into y.
mivObject UseNames() { return Assigned(Cmd(u"x"), mivOp::ADD, Cmd(u"a"), u"y"); }

void AddHooks(HookedInterpreter& in) {
    AddNameHooks(in, kRedefine);
    for (uint32_t code = kRedefine; code <= kRemove; ++code) {
        HookedInterpreter::Hook first = in.hooks[code];
        in.hooks[code + kThenLength] = [first](HookedInterpreter& h) {
            const mivResult result = first(h);
            if (result != mivRC::SUCCESS) return result;
            return h.mivAppInterpreter::ExecuteCustom(kLength);
        };
    }
    // The dictionary stack current (its top dictionary taken off by the
    // POP that follows in the body), or the object stack again.
    in.hooks[kSwapStacks] = [](HookedInterpreter& h) {
        const bool objects = &h.GetCurrentStack() == &h.GetObjectStack();
        static_cast<void>(h.SetCurrentStack(objects ? 1 : 0));
        return h.mivAppInterpreter::ExecuteCustom(kAbs);
    };
}

void DefineNames(HookedInterpreter& in) {
    Define(in, u"x", Int(1));
    Define(in, u"y", Int(0));
    Define(in, u"a", Int(3));
}

struct PureCase {
    std::string name;
    std::function<mivObject()> body;  // run three times
};

void RunCases(const std::vector<PureCase>& cases, const std::function<void(HookedInterpreter&)>& more = {}) {
    for (const PureCase& c : cases) {
        for (const int32_t maxDepth : {0, 10, 12, 14, 24}) {
            const std::string name = c.name + " (bound " + std::to_string(maxDepth) + ")";
            CompareOnBothPaths(name, [&c, &more, maxDepth](HookedInterpreter& in, Codes& codes) {
                AddHooks(in);
                if (more) more(in);
                DefineNames(in);
                Define(in, u"body", c.body());
                const std::u16string inner = NestUnderNames(in, u"body", 3, maxDepth);
                for (int run = 0; run < 3; ++run) codes.push_back(Cmd(inner.c_str()).Execute(in));
                in.probe += "|";
                for (const char16_t* n : {u"x", u"y", u"a"})
                    if (const mivDictEntry* e = in.FindNameEntry(plat::String(n))) in.probe += Short(e->object) + " ";
            });
        }
    }
}

TEST(MivLoopPureCommand, NamesChangedBetweenSuchCommandsAgree) {
    std::vector<PureCase> cases;
    for (const uint32_t hook : {kRedefine, kToggle, kAttach, kRemove}) {
        const std::string of = " (hook " + std::to_string(hook) + ")";
        cases.push_back({"a length, the names changed, a length" + of, [hook] {
                             return Loops(4, Join({Length(), UseNames(), Custom(hook), Length(), UseNames(),
                                                   Absolute(), UseNames()}));
                         }});
        cases.push_back({"the names changed by a hook that then runs a length" + of, [hook] {
                             return Loops(4, Join({UseNames(), Length(), ThenLength(hook), UseNames(), Length(),
                                                   UseNames()}));
                         }});
        cases.push_back({"a walk with a length in each pass" + of, [hook] {
                             return With(IntSeq({1, 2, 3, 4}),
                                         Join({Proc(Cmdi(POP)), Length(), UseNames(), ThenLength(hook), UseNames()}));
                         }});
        cases.push_back({"a counted loop over a length and a fold" + of, [hook] {
                             return For(1, 1, 4, Join({Proc(Cmdi(POP)), Custom(hook), Absolute(), UseNames()}));
                         }});
    }
    RunCases(cases);
}

TEST(MivLoopPureCommand, CommandsThatRunProceduresAgree) {
    // Command 20 runs a procedure (here one that changes the names): it is
    // not among the commands that change no name.
    std::vector<PureCase> cases;
    for (const uint32_t hook : {kRedefine, kToggle, kRemove}) {
        const std::string of = " (hook " + std::to_string(hook) + ")";
        cases.push_back({"a procedure run by command 20 between lengths" + of, [hook] {
                             return Loops(4, Join({Length(), UseNames(), Proc(AsData(Proc(Exe(hook)))), Custom(20),
                                                   UseNames(), Length(), UseNames()}));
                         }});
    }
    RunCases(cases);
}

TEST(MivLoopPureCommand, DictionaryStackMadeCurrentAgrees) {
    // The hook makes the dictionary stack current and runs the absolute
    // value: the POP that follows takes the dictionary with x's newer entry
    // off, and x is used again from the object stack's side afterwards.
    RunCases({
        {"the dictionary stack current between uses", [] {
             return Loops(3, Join({UseNames(), Custom(kToggle), UseNames(), Proc(Int(-2)), Custom(kSwapStacks),
                                   Proc(Cmdi(POP)), Custom(kSwapStacks), Proc(Cmdi(POP)), UseNames()}));
         }},
    });
}

TEST(MivLoopPureCommand, HookAtSuchACodeAgrees) {
    // The override serves 116 itself and redefines x: the code alone says
    // nothing about what ran.
    RunCases(
        {
            {"a redefining hook at the length's code", [] {
                 return Loops(4, Join({UseNames(), Proc(Str(u"t")), Custom(kLength), UseNames()}));
             }},
            {"a redefining hook at the length's code in a walk", [] {
                 return With(IntSeq({5, 6, 7}), Join({Proc(Cmdi(POP), Str(u"t")), Custom(kLength), UseNames()}));
             }},
        },
        [](HookedInterpreter& in) {
            in.hooks[kLength] = [](HookedInterpreter& h) {
                mivObject dropped;
                const mivResult result = h.GetObjectStack().Pop(dropped);
                if (result != mivRC::SUCCESS) return result;
                return h.hooks.at(kRedefine)(h);
            };
        });
}

}  // namespace
