// SWITCH over an INT key decided by the order of the key and each INT
// value (every comparison operator, values of other types, operators that
// are no comparison), and a body run through a name or called by an
// element that ends with SUCCESS, handed back to the element below at once.
// Every case runs without a debugger and with a silent one
// (tests/engine/PathCompare.h) and must leave the same codes, stacks,
// dictionaries, failed objects and what a debugger attached midway is told;
// each caller runs four times (the threaded forms are made at the second
// run), at several nesting bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9601;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9602;  // "cmp" made another operator
constexpr uint32_t kFail = 9603;      // a hook that fails

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

mivObject Opr(const char16_t* name) { return Make(mivCreate::OPR, mivValue(name)); }
mivObject Operator(uint32_t op) { return WithAction(Opri(op), mivAction::EXINTR); }

// Values below, at and above the keys, of every kind SWITCH meets: INT at
// both ends of their range, a DEC, a text (the command's own steps decide
// from there); each chosen body leaves its own number, the last is the
// default. (Made in one go: the list lies in one block, as a list decided
// at once must.)
mivObject OrderedPairs(bool withText) {
    if (withText)
        return Seq(Int(kMin), Proc(Int(10)), Int(-1), Proc(Int(11)), Int(0), Proc(Int(12)), Dec(1.0), Proc(Int(13)),
                   Str(u"x"), Proc(Int(16)), Int(2), Proc(Int(14)), Int(kMax), Proc(Int(15)), Proc(Int(17)));
    return Seq(Int(kMin), Proc(Int(10)), Int(-1), Proc(Int(11)), Int(0), Proc(Int(12)), Dec(1.0), Proc(Int(13)),
               Int(2), Proc(Int(14)), Int(kMax), Proc(Int(15)), Proc(Int(17)));
}

// "sw": a body that is one SWITCH over the key copied from below (decided at
// the call); "inside": the same SWITCH after other elements (decided at
// the command, the list, comparison and key pushed).
mivObject SwitchBody(mivObject compare, mivObject list) {
    return Proc(std::move(list), AsData(std::move(compare)), Int(3), Cmdi(COPY_ANY), Cmdi(SWITCH));
}
mivObject SwitchInside(mivObject compare, mivObject list) {
    return Proc(Int(0), Cmdi(POP), std::move(list), AsData(std::move(compare)), Int(3), Cmdi(COPY_ANY),
                Cmdi(SWITCH));
}

void Prepare(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"cmp", Operator(mivOp::GREAT_EQ));
        return mivRC::SUCCESS;
    };
    in.hooks[kFail] = [](HookedInterpreter&) { return mivRC::BAD_OBJ_VAL; };
    Define(in, u"cmp", Operator(mivOp::LESS));
}

// Runs `caller` four times (`change` before the third run) at several
// nesting bounds on both paths.
void RunOnBoth(const std::string& label, const std::function<void(HookedInterpreter&)>& define,
               const std::function<mivObject()>& caller, const std::function<void(HookedInterpreter&)>& change) {
    for (const int32_t maxDepth : {0, 12, 14, 16, 18, 30}) {
        const std::string name = label + " (bound " + std::to_string(maxDepth) + ")";
        CompareOnBothPaths(name, [&, maxDepth](HookedInterpreter& in, Codes& codes) {
            Prepare(in);
            define(in);
            Define(in, u"caller", caller());
            const std::u16string inner = NestUnderNames(in, u"caller", 4, maxDepth);
            for (int run = 0; run < 4; ++run) {
                if (run == 2 && change) change(in);
                codes.push_back(Cmd(inner.c_str()).Execute(in));
            }
        });
    }
}

}  // namespace

// Every comparison operator (and two that are no comparison) over every
// key against INT, DEC and text values, decided at the call and at the
// command.
TEST(MivSwitchByOrder, EveryOperatorKeyAndValue) {
    const std::vector<std::pair<const char*, uint32_t>> operators = {
        {"equal", mivOp::EQUAL}, {"n_equal", mivOp::N_EQUAL}, {"less", mivOp::LESS},
        {"great", mivOp::GREAT}, {"less_eq", mivOp::LESS_EQ}, {"great_eq", mivOp::GREAT_EQ},
        {"add", mivOp::ADD},     {"sub", mivOp::SUB},
    };
    const std::vector<std::pair<const char*, std::function<mivObject()>>> keys = {
        {"INT min", [] { return Int(kMin); }}, {"-1", [] { return Int(-1); }},  {"0", [] { return Int(0); }},
        {"1", [] { return Int(1); }},          {"2", [] { return Int(2); }},    {"INT max", [] { return Int(kMax); }},
        {"DEC 1", [] { return Dec(1.0); }},    {"DEC 0.5", [] { return Dec(0.5); }},
    };
    for (const auto& [opName, op] : operators) {
        for (const auto& [keyName, key] : keys) {
            for (const bool withText : {false, true}) {
                for (const bool atCall : {true, false}) {
                    const std::string label = std::string(opName) + ", key " + keyName +
                                              (withText ? ", a text value" : "") +
                                              (atCall ? ", at the call" : ", at the command");
                    RunOnBoth(
                        label,
                        [op, withText, atCall](HookedInterpreter& in) {
                            Define(in, u"sw",
                                   atCall ? SwitchBody(Opri(op), OrderedPairs(withText))
                                          : SwitchInside(Opri(op), OrderedPairs(withText)));
                        },
                        [&key] { return Proc(key(), Cmd(u"sw")); }, nullptr);
                }
            }
        }
    }
}

// The comparison by name, redefined between calls; a chosen body that
// attaches the debugger, fails or ends early; a recursion counting down
// through LESS_EQ.
TEST(MivSwitchByOrder, NamesDebuggerAndErrors) {
    struct Case {
        const char* name;
        std::function<mivObject()> sw;
        std::function<mivObject()> caller;
        std::function<void(HookedInterpreter&)> change;
    };
    const auto byName = [] { return SwitchBody(Opr(u"cmp"), OrderedPairs(false)); };
    const auto keyed = [](mivObject key) { return Proc(std::move(key), Cmd(u"sw")); };
    const std::vector<Case> cases = {
        {"by name", byName, [&] { return keyed(Int(1)); }, nullptr},
        {"by name, redefined", byName, [&] { return keyed(Int(1)); },
         [](HookedInterpreter& in) { Define(in, u"cmp", Operator(mivOp::GREAT_EQ)); }},
        {"by name, redefined by a chosen body",
         [] { return SwitchBody(Opr(u"cmp"), Seq(Int(5), Proc(Exe(kRedefine), Int(1)), Proc(Int(2)))); },
         [&] { return keyed(Int(3)); }, nullptr},
        {"a chosen body that attaches the debugger",
         [] { return SwitchBody(Opri(mivOp::GREAT), Seq(Int(0), Proc(Exe(kAttach), Int(1)), Proc(Int(2)))); },
         [&] { return keyed(Int(3)); }, nullptr},
        {"a chosen body that fails",
         [] { return SwitchBody(Opri(mivOp::LESS_EQ), Seq(Int(9), Proc(Int(1), Exe(kFail), Int(2)), Proc(Int(3)))); },
         [&] { return keyed(Int(3)); }, nullptr},
        {"a chosen body that breaks",
         [] { return SwitchBody(Opri(mivOp::N_EQUAL), Seq(Int(9), Proc(Int(1), Cmdi(BREAK), Int(2)), Proc(Int(3)))); },
         [&] { return keyed(Int(3)); }, nullptr},
        {"no key", byName, [] { return Proc(Cmd(u"sw")); }, nullptr},
        {"a text key", byName, [&] { return keyed(Str(u"a")); }, nullptr},
        {"a recursion",
         [] {
             return SwitchBody(Opri(mivOp::LESS_EQ),
                               Seq(Int(0), Proc(),
                                   Proc(Cmdi(START_OP), Cmdi(SWAP), Int(-1),
                                        WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Cmdi(END_OP), Cmd(u"sw"))));
         },
         [&] { return keyed(Int(9)); }, nullptr},
    };
    for (const Case& c : cases) RunOnBoth(c.name, [&c](HookedInterpreter& in) { Define(in, u"sw", c.sw()); },
                                          c.caller, c.change);
}

// Bodies that end with SUCCESS and hand their result back at once: run
// through a name (as the entry's copy), called as an element of a body,
// at the bottom of a run, from a loop's body, in a recursion, with the
// debugger attached inside them, and next to bodies that end otherwise.
TEST(MivBodyReturn, EndsWithSuccessAndOtherwise) {
    struct Case {
        const char* name;
        std::function<void(HookedInterpreter&)> define;
        std::function<mivObject()> caller;
        std::function<void(HookedInterpreter&)> change;
    };
    const auto define = [](std::vector<std::pair<const char16_t*, std::function<mivObject()>>> names) {
        return [names](HookedInterpreter& in) {
            for (const auto& [name, value] : names) Define(in, name, value());
        };
    };
    const auto count = [] {  // n on top counted down to 0 by a body that calls itself last
        return Proc(Cmdi(COPY_TOP), Cmdi(START_OP), Cmdi(SWAP), Int(0), Operator(mivOp::GREAT), Cmdi(END_OP),
                    Seq(Proc(Cmdi(START_OP), Cmdi(SWAP), Int(-1), WithAction(Opri(mivOp::ADD), mivAction::POPSTK),
                             Cmdi(END_OP), Cmd(u"count"))),
                    Cmdi(SWAP), Cmdi(IF_THEN));
    };
    const std::vector<Case> cases = {
        {"a name's body", define({{u"f", [] { return Proc(Int(1), Int(2)); }}}),
         [] { return Proc(Cmd(u"f"), Cmd(u"f")); }, nullptr},
        {"a body called as an element", define({}), [] { return Proc(Proc(Int(1), Proc(Int(2))), Int(3)); }, nullptr},
        {"nested names", define({{u"f", [] { return Proc(Int(1), Cmd(u"g"), Int(3)); }},
                                 {u"g", [] { return Proc(Cmd(u"h"), Int(2)); }},
                                 {u"h", [] { return Proc(Int(0)); }}}),
         [] { return Proc(Cmd(u"f")); }, nullptr},
        {"a name in a loop's body", define({{u"f", [] { return Proc(Int(1)); }}}),
         [] { return Proc(Seq(Cmd(u"f"), Cmd(u"f")), Cmdi(POP), Proc(Cmd(u"f")), Int(3), Cmdi(DO_LOOPS)); }, nullptr},
        {"a name run by a loop", define({{u"f", [] { return Proc(Int(1)); }}}),
         [] { return Proc(Cmd(u"f"), Int(3), Cmdi(DO_LOOPS)); }, nullptr},
        {"the debugger attached inside", define({{u"f", [] { return Proc(Int(1), Exe(kAttach), Int(2)); }},
                                                 {u"g", [] { return Proc(Cmd(u"f"), Int(3)); }}}),
         [] { return Proc(Cmd(u"g"), Cmd(u"g")); }, nullptr},
        {"the debugger attached at the end", define({{u"f", [] { return Proc(Int(1), Exe(kAttach)); }}}),
         [] { return Proc(Cmd(u"f"), Int(2)); }, nullptr},
        {"a body that fails", define({{u"f", [] { return Proc(Int(1), Exe(kFail), Int(2)); }}}),
         [] { return Proc(Cmd(u"f"), Int(3)); }, nullptr},
        {"a body that ends early", define({{u"f", [] { return Proc(Int(1), Int(1), Cmdi(GO_END), Int(2)); }}}),
         [] { return Proc(Cmd(u"f"), Int(3)); }, nullptr},
        {"a body that ends with break", define({{u"f", [] { return Proc(Int(1), Cmdi(BREAK), Int(2)); }}}),
         [] { return Proc(Cmd(u"f"), Int(3)); }, nullptr},
        {"a recursion", define({{u"count", count}}), [] { return Proc(Int(8), Cmd(u"count")); }, nullptr},
        {"a name redefined between calls", define({{u"f", [] { return Proc(Int(1)); }}}),
         [] { return Proc(Cmd(u"f")); },
         [](HookedInterpreter& in) { Define(in, u"f", Proc(Int(2), Exe(kAttach), Int(3))); }},
    };
    for (const Case& c : cases) RunOnBoth(c.name, c.define, c.caller, c.change);
}
