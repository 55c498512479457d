// SWITCH run by the execution loop without a frame of its own (a number
// key, a comparison that comes to an intrinsic operator, number values and
// a chosen body), against the general run: every case runs without a
// debugger and with a silent one (tests/engine/PathCompare.h) and must
// leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told. The comparisons here are operator
// names (OPR) whose entries hold an intrinsic operator, as a script's
// `&equal` kept as data is; each body runs three times (its threaded form
// is made at the second run), at several nesting bounds, with the
// comparison's name given another meaning before the third run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

constexpr uint32_t kAttach = 9401;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9402;  // "eq" made the operator N_EQUAL

mivObject Opr(const char16_t* name) { return Make(mivCreate::OPR, mivValue(name)); }

// SWITCH: the list, the comparison kept as data, the key, the command.
mivObject SwitchOn(mivObject key, mivObject compare, mivObject list) {
    return Proc(std::move(list), AsData(std::move(compare)), std::move(key), Cmdi(SWITCH));
}
mivObject Pairs() {
    return Seq(Int(0), Proc(Int(10)), Int(1), Proc(Int(11)), Int(2), Proc(Int(12), Cmdi(BREAK), Int(99)),
               Proc(Int(13)));
}

void Prepare(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"eq", WithAction(Opri(mivOp::N_EQUAL), mivAction::EXINTR));
        return mivRC::SUCCESS;
    };
    // The operators as a dictionary holds them: run as operators.
    Define(in, u"eq", WithAction(Opri(mivOp::EQUAL), mivAction::EXINTR));
    Define(in, u"lt", WithAction(Opri(mivOp::LESS), mivAction::EXINTR));
    Define(in, u"pushed", Opri(mivOp::EQUAL));
    Define(in, u"ten", Int(10));
    Define(in, u"cmp", Proc(Cmdi(POP), Cmdi(POP), Int(0)));
    // n on top counted down to 0 through SWITCH on "eq".
    Define(in, u"down",
           Proc(Seq(Int(0), Proc(), Proc(Cmdi(START_OP), Cmdi(SWAP), Int(-1),
                                         WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Cmdi(END_OP),
                                         Cmd(u"down"))),
                AsData(Opr(u"eq")), Int(3), Cmdi(COPY_ANY), Cmdi(SWITCH)));
}

struct Case {
    const char* name;
    std::function<mivObject()> body;
    // Run before the third run (null: nothing).
    std::function<void(HookedInterpreter&)> change;
    const char* stack;  // after the runs at no bound
};

void Redefine(HookedInterpreter& in) { Define(in, u"eq", WithAction(Opri(mivOp::N_EQUAL), mivAction::EXINTR)); }

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (const int32_t maxDepth : {0, 14, 15, 16, 17, 18, 30}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                Prepare(in);
                Define(in, u"body", c.body());
                const std::u16string inner = NestUnderNames(in, u"body", 4, maxDepth);
                for (int run = 0; run < 3; ++run) {
                    if (run == 2 && c.change) c.change(in);
                    codes.push_back(Cmd(inner.c_str()).Execute(in));
                }
            });
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

}  // namespace

TEST(MivSwitchAtOnce, ComparisonsByOperatorNames) {
    RunCases({
        {"the first value", [] { return SwitchOn(Int(0), Opr(u"eq"), Pairs()); }, nullptr, "10 10 10"},
        {"the second value", [] { return SwitchOn(Int(1), Opr(u"eq"), Pairs()); }, nullptr, "11 11 11"},
        {"a break in the chosen body", [] { return SwitchOn(Int(2), Opr(u"eq"), Pairs()); }, nullptr, "12 12 12"},
        {"the default", [] { return SwitchOn(Int(7), Opr(u"eq"), Pairs()); }, nullptr, "13 13 13"},
        {"a decimal key", [] { return SwitchOn(Dec(1.0), Opr(u"eq"), Pairs()); }, nullptr, "11 11 11"},
        {"another operator", [] { return SwitchOn(Int(1), Opr(u"lt"), Pairs()); }, nullptr, "12 12 12"},
        {"no default, nothing chosen", [] { return SwitchOn(Int(5), Opr(u"eq"), Seq(Int(0), Proc(Int(1)))); },
         nullptr, ""},
        {"an empty chosen body", [] { return SwitchOn(Int(0), Opr(u"eq"), Seq(Int(0), Proc(), Proc(Int(3)))); },
         nullptr, ""},
        {"an empty list", [] { return SwitchOn(Int(5), Opr(u"eq"), Seq()); }, nullptr, ""},
        {"a text value", [] { return SwitchOn(Int(1), Opr(u"eq"), Seq(Str(u"a"), Proc(Int(1)), Proc(Int(2)))); },
         nullptr, nullptr},
        {"a body that fails", [] { return SwitchOn(Int(0), Opr(u"eq"), Seq(Int(0), Proc(Cmd(u"none")))); }, nullptr,
         nullptr},
        {"a chosen element that is no body", [] { return SwitchOn(Int(0), Opr(u"eq"), Seq(Int(0), Int(5))); },
         nullptr, nullptr},
        {"bodies given as names", [] { return SwitchOn(Int(0), Opr(u"eq"), Seq(Int(0), Cmd(u"ten"))); }, nullptr,
         "10 10 10"},
        {"an unknown operator name", [] { return SwitchOn(Int(0), Opr(u"nowhere"), Pairs()); }, nullptr, nullptr},
        {"a name that holds no operator", [] { return SwitchOn(Int(0), Opr(u"ten"), Pairs()); }, nullptr, nullptr},
        {"a name that holds a body", [] { return SwitchOn(Int(0), Opr(u"cmp"), Pairs()); }, nullptr, nullptr},
        {"a name whose operator is pushed", [] { return SwitchOn(Int(0), Opr(u"pushed"), Pairs()); }, nullptr,
         nullptr},
        {"the operator's name redefined", [] { return SwitchOn(Int(0), Opr(u"eq"), Pairs()); }, Redefine,
         "10 10 11"},
        {"the name redefined inside a value", [] {
             return SwitchOn(Int(1), Opr(u"eq"), Seq(Int(0), Proc(Int(1)), Proc(Exe(kRedefine), Int(1)),
                                                     Proc(Int(2)), Proc(Int(3))));
         },
         nullptr, nullptr},
        {"a body that attaches the debugger",
         [] { return SwitchOn(Int(1), Opr(u"eq"), Seq(Int(1), Proc(Exe(kAttach), Int(2)), Proc(Int(3)))); },
         nullptr, "2 2 2"},
        {"a recursion through SWITCH", [] { return Proc(Int(6), Cmd(u"down")); }, nullptr, "0 0 0"},
        {"a recursion that meets the bound", [] { return Proc(Int(40), Cmd(u"down")); }, nullptr, "0 0 0"},
    });
}

// The bound met at every depth of a recursion through SWITCH.
TEST(MivSwitchAtOnce, TheNestingBoundAtEveryDepth) {
    for (int32_t depth = 16; depth <= 90; ++depth) {
        const std::string name = "bound " + std::to_string(depth);
        CompareOnBothPaths(name, [depth](HookedInterpreter& in, Codes& codes) {
            Prepare(in);
            in.SetMaxDepth(in.GetDepth() + depth);
            codes.push_back(Proc(Int(30), Cmd(u"down")).Execute(in));
            in.SetMaxDepth(mivInterpreter::kDefaultMaxDepth);
        });
    }
}
