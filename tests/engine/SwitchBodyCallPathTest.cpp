// A body that is one SWITCH (the list pushed, the comparison pushed, the
// key pushed or copied with COPY_ANY, the command) run through a name
// without frames of its own: the pair decided at the call and the chosen
// body run as the one frame. Every case runs without a debugger and with a
// silent one (tests/engine/PathCompare.h) and must leave the same codes,
// stacks, dictionaries, failed objects and what a debugger attached midway
// is told; each caller runs four times (the body's threaded form is made at
// its second run), at several nesting bounds.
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

constexpr uint32_t kAttach = 9501;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9502;  // "eq" made the operator N_EQUAL
constexpr uint32_t kReplace = 9503;   // "sw" given another body

mivObject Opr(const char16_t* name) { return Make(mivCreate::OPR, mivValue(name)); }

// The body "sw": SWITCH over `list` on the comparison kept as data, the key
// pushed by `key` (one element) or copied (INT n, COPY_ANY: `copy` n).
mivObject SwitchKey(mivObject key, mivObject compare, mivObject list) {
    // The key is a literal element of the body, so the caller needs nothing on the stack: with
    // Int(1) each run leaves only 11, giving "11 11 11 11" after four runs.
    return Proc(std::move(list), AsData(std::move(compare)), std::move(key), Cmdi(SWITCH));
}
mivObject SwitchCopy(int32_t n, mivObject compare, mivObject list) {
    // COPY_ANY counts from the top with 1 as the top, and the list and comparison lie above the
    // caller's key. So n = 3 copies the key and leaves it below the result (Calls(1) leaves "1
    // 11"), n = 4 reaches one deeper, n = 1 and 2 copy the comparison or the list, and 40 goes
    // past the stack.
    return Proc(std::move(list), AsData(std::move(compare)), Int(n), Cmdi(COPY_ANY), Cmdi(SWITCH));
}
// 0 -> 10, 1 -> 11, 2 -> 12 (ended by BREAK), 3 -> a failure, 4 -> GO_END
// with a true flag, 5 -> attaches the debugger, else 13.
mivObject Pairs() {
    // Value and body alternate, and the last unpaired body is the default. Key 2 leaves only 12,
    // so BREAK ends that body before 99. Key 9 matches no value, so the default pushes 13.
    return Seq(Int(0), Proc(Int(10)), Int(1), Proc(Int(11)), Int(2), Proc(Int(12), Cmdi(BREAK), Int(99)),
               Int(3), Proc(Int(1), Cmd(u"none"), Int(98)), Int(4), Proc(Int(14), Int(1), Cmdi(GO_END), Int(97)),
               Int(5), Proc(Exe(kAttach), Int(15)), Proc(Int(13)));
}

mivObject Sub1() {
    // Leaves n-1 in place of the n on top, as "down", "even" and "odd" need for their non-zero
    // steps: 6 becomes 5.
    return Proc(Cmdi(START_OP), Cmdi(SWAP), Int(-1), WithAction(Opri(mivOp::ADD), mivAction::POPSTK), Cmdi(END_OP));
}

// Installs the hooks and the shared names in each interpreter CompareOnBothPaths hands over.
// RunCases calls it before defining "sw" and "caller", so those may use "eq", "ten", "down",
// "even" and "odd".
void Prepare(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        // Storing the midway debugger in the global slot makes a debugger appear partway through a
        // run; returning SUCCESS lets the body carry on.
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        // The same change Redefine makes between runs, but made from inside a running body.
        Define(h, u"eq", WithAction(Opri(mivOp::N_EQUAL), mivAction::EXINTR));
        return mivRC::SUCCESS;
    };
    in.hooks[kReplace] = [](HookedInterpreter& h) {
        // The case using this hook expects "1 5 1 77 1 77 1 77": the running chosen body still
        // finishes with 5, and only later calls see the new body.
        Define(h, u"sw", Proc(Int(77)));
        return mivRC::SUCCESS;
    };
    // With "eq" bound to EQUAL, a comparison looked up by name must behave like Opri(EQUAL):
    // Calls(1) leaves "1 11".
    Define(in, u"eq", WithAction(Opri(mivOp::EQUAL), mivAction::EXINTR));
    // A plain INT serves both as a comparison name that holds no operator and as a chosen body
    // given by name, where it leaves 10.
    Define(in, u"ten", Int(10));
    // n on top counted down to 0 through a body that is one SWITCH.
    Define(in, u"down", SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(0), Proc(), Proc(Sub1(), Cmd(u"down")))));
    // Mutual recursion: "odd" and "even" leave 1 or 0 for n >= 0.
    Define(in, u"even", SwitchCopy(3, Opr(u"eq"), Seq(Int(0), Proc(Cmdi(POP), Int(1)), Proc(Sub1(), Cmd(u"odd")))));
    // With 7 the calls alternate even 7, odd 6, and so on down to odd 0. The zero branch pops the
    // 0 and pushes 0, so each run leaves 0.
    Define(in, u"odd", SwitchCopy(3, Opr(u"eq"), Seq(Int(0), Proc(Cmdi(POP), Int(0)), Proc(Sub1(), Cmd(u"even")))));
}

struct Case {
    const char* name;
    std::function<mivObject()> sw;      // the body "sw"
    std::function<mivObject()> caller;  // what calls it (run four times)
    // Run before the third run (null: nothing).
    std::function<void(HookedInterpreter&)> change;
    // Runs share one stack, so the expected text holds all four runs' leftovers in order, e.g. "0
    // 10" repeated four times.
    const char* stack;  // after the runs at no bound (null: not checked)
};

// The key is pushed before "sw" runs, so it sits under the list and comparison the body pushes,
// where COPY_ANY 3 reaches it.
mivObject Calls(int32_t n) { return Proc(Int(n), Cmd(u"sw")); }

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Bound 0 is the run with no bound. Each bound gets its own label, so a mismatch reported
        // by CompareOnBothPaths names both the case and the bound.
        for (const int32_t maxDepth : {0, 14, 15, 16, 17, 18, 19, 30}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            // The lambda is given one interpreter per path and appends one result code per run, so
            // a failing run does not stop the next one and all four codes are compared.
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                Prepare(in);
                Define(in, u"sw", c.sw());
                Define(in, u"caller", c.caller());
                // Each run executes the name returned by NestUnderNames, not "caller" itself.
                const std::u16string inner = NestUnderNames(in, u"caller", 4, maxDepth);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && c.change) c.change(in);
                    codes.push_back(Cmd(inner.c_str()).Execute(in));
                }
            });
            // Only the unbounded runs have a stack fixed here; at the other bounds the two paths
            // must still agree with each other.
            if (maxDepth == 0 && c.stack != nullptr) {
                EXPECT_EQ(out.shortStack, c.stack) << name;
            }
        }
    }
}

// Applied between the second and third runs, so "eq" changes after the body's first two calls.
void Redefine(HookedInterpreter& in) { Define(in, u"eq", WithAction(Opri(mivOp::N_EQUAL), mivAction::EXINTR)); }

}  // namespace

TEST(MivSwitchBodyCall, KeysComparisonsAndBranches) {
    // Shared by every case that varies only the caller's key.
    const auto copy3 = [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Pairs()); };
    RunCases({
        {"the first value", copy3, [] { return Calls(0); }, nullptr, "0 10 0 10 0 10 0 10"},
        {"the second value", copy3, [] { return Calls(1); }, nullptr, "1 11 1 11 1 11 1 11"},
        {"a break in the chosen body", copy3, [] { return Calls(2); }, nullptr, "2 12 2 12 2 12 2 12"},
        {"a chosen body that fails", copy3, [] { return Calls(3); }, nullptr, nullptr},
        {"a chosen body that ends with go_end", copy3, [] { return Calls(4); }, nullptr, nullptr},
        {"a chosen body that attaches the debugger", copy3, [] { return Calls(5); }, nullptr, nullptr},
        {"the default", copy3, [] { return Calls(9); }, nullptr, "9 13 9 13 9 13 9 13"},
        {"a decimal key", copy3, [] { return Proc(Dec(1.0), Cmd(u"sw")); }, nullptr, nullptr},
        {"a text key", copy3, [] { return Proc(Str(u"a"), Cmd(u"sw")); }, nullptr, nullptr},
        {"no key on the stack", copy3, [] { return Proc(Cmd(u"sw")); }, nullptr, nullptr},
        {"a key deeper down", [] { return SwitchCopy(4, Opri(mivOp::EQUAL), Pairs()); },
         [] { return Proc(Int(1), Int(7), Cmd(u"sw")); }, nullptr, "1 7 11 1 7 11 1 7 11 1 7 11"},
        {"the key copied from the comparison", [] { return SwitchCopy(1, Opri(mivOp::EQUAL), Pairs()); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"the key copied from the list", [] { return SwitchCopy(2, Opri(mivOp::EQUAL), Pairs()); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"a copy beyond the stack", [] { return SwitchCopy(40, Opri(mivOp::EQUAL), Pairs()); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"a key pushed", [] { return SwitchKey(Int(1), Opri(mivOp::EQUAL), Pairs()); },
         [] { return Proc(Cmd(u"sw")); }, nullptr, "11 11 11 11"},
        {"a decimal key pushed", [] { return SwitchKey(Dec(0.0), Opri(mivOp::EQUAL), Pairs()); },
         [] { return Proc(Cmd(u"sw")); }, nullptr, "10 10 10 10"},
        {"a text key pushed", [] { return SwitchKey(Str(u"x"), Opri(mivOp::EQUAL), Pairs()); },
         [] { return Proc(Cmd(u"sw")); }, nullptr, nullptr},
        {"another operator", [] { return SwitchCopy(3, Opri(mivOp::LESS), Pairs()); }, [] { return Calls(1); },
         nullptr, nullptr},
        {"the comparison by name", [] { return SwitchCopy(3, Opr(u"eq"), Pairs()); }, [] { return Calls(1); },
         nullptr, "1 11 1 11 1 11 1 11"},
        {"the comparison's name redefined", [] { return SwitchCopy(3, Opr(u"eq"), Pairs()); },
         [] { return Calls(1); }, Redefine, nullptr},
        {"a comparison name that holds no operator", [] { return SwitchCopy(3, Opr(u"ten"), Pairs()); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"an unknown comparison name", [] { return SwitchCopy(3, Opr(u"nowhere"), Pairs()); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"the body replaced while it runs",
         [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(1), Proc(Exe(kReplace), Int(5)), Proc(Int(6)))); },
         [] { return Calls(1); }, nullptr, "1 5 1 77 1 77 1 77"},
        {"a value that is no number",
         [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Str(u"a"), Proc(Int(1)), Proc(Int(2)))); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"a chosen element that is no body", [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(1), Int(5))); },
         [] { return Calls(1); }, nullptr, nullptr},
        {"a chosen body given by name", [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(1), Cmd(u"ten"))); },
         [] { return Calls(1); }, nullptr, "1 10 1 10 1 10 1 10"},
        {"an empty chosen body", [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(1), Proc())); },
         [] { return Calls(1); }, nullptr, "1 1 1 1"},
        {"nothing chosen", [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq(Int(1), Proc(Int(3)))); },
         [] { return Calls(2); }, nullptr, "2 2 2 2"},
        {"an empty list", [] { return SwitchCopy(3, Opri(mivOp::EQUAL), Seq()); }, [] { return Calls(2); },
         nullptr, "2 2 2 2"},
        {"a recursion", [] { return Proc(Cmd(u"down")); }, [] { return Calls(6); }, nullptr, "0 0 0 0"},
        {"a recursion that meets the bound", [] { return Proc(Cmd(u"down")); }, [] { return Calls(40); }, nullptr,
         "0 0 0 0"},
        {"a mutual recursion", [] { return Proc(Cmd(u"even")); }, [] { return Calls(7); }, nullptr, "0 0 0 0"},
    });
}

// The bound met at every depth of a recursion and a mutual recursion
// through bodies that are one SWITCH.
TEST(MivSwitchBodyCall, TheNestingBoundAtEveryDepth) {
    for (int32_t depth = 16; depth <= 90; ++depth) {
        for (const char16_t* name : {u"down", u"even"}) {
            const std::string label = "bound " + std::to_string(depth) + " " + Narrow(name);
            CompareOnBothPaths(label, [depth, name](HookedInterpreter& in, Codes& codes) {
                Prepare(in);
                // The bound is set relative to the current depth, so `depth` counts only levels
                // reached below this call.
                in.SetMaxDepth(in.GetDepth() + depth);
                // Starting at 30, "down" calls itself 30 times before reaching 0, and "even"
                // alternates with "odd" as often, so the bound is met at each depth of the
                // descent.
                codes.push_back(Proc(Int(30), Cmd(name)).Execute(in));
                // Puts the default bound back so the limit set for this depth does not outlast the
                // case.
                in.SetMaxDepth(mivInterpreter::kDefaultMaxDepth);
            });
        }
    }
}

// A body that begins with a condition that only computes and GO_END, run
// through a name: the condition answered at the call, the body entered
// after its GO_END only when the answer is false.
namespace {

// These continue the hook numbers after 9503, so PrepareGuarded can add them next to the ones
// Prepare installs.
constexpr uint32_t kReplaceGuarded = 9504;  // "g" given another body
constexpr uint32_t kRelimit = 9505;         // "lim" made 5

// START_OP, `operand`, the operator pushed, INT 3, COPY_ANY, END_OP,
// GO_END: the operator over `operand` and the object on top.
std::vector<mivObject> Guard(mivObject operand, uint32_t op = mivOp::LESS) {
    // The cases fix the sense: with operand 2, a 1 on top makes the guard true and ends the body,
    // while a 3 makes it false and the rest runs. A lone guard leaves only the key, so GO_END
    // takes the flag.
    std::vector<mivObject> out;
    out.push_back(Cmdi(START_OP));
    out.push_back(std::move(operand));
    out.push_back(WithAction(Opri(op), mivAction::POPSTK));
    out.push_back(Int(3));
    // INT 3 and COPY_ANY copy the third object from the top, which lies below the operand and the
    // operator: the object that was on top when the guard began.
    out.push_back(Cmdi(COPY_ANY));
    out.push_back(Cmdi(END_OP));
    out.push_back(Cmdi(GO_END));
    return out;
}
// A body of the guard's elements followed by `rest`.
mivObject Guarded(std::vector<mivObject> guard, std::vector<mivObject> rest) {
    // An empty PROC that the guard and then the rest are moved into, so the guard always comes
    // first.
    mivObject o = Make(mivCreate::PROC, mivValue(0u));
    for (mivObject& e : guard) o.GetSequence()->MoveIn(e);
    for (mivObject& e : rest) o.GetSequence()->MoveIn(e);
    // Runs once, after both loops have moved their elements in.
    o.GetSequence()->Compact();
    return o;
}
// Lets an empty braced list be passed where a body has no rest.
std::vector<mivObject> Items(std::vector<mivObject> items) { return items; }

void PrepareGuarded(HookedInterpreter& in) {
    // Prepare runs first, so the SWITCH names and the hooks 9501–9503 stay available beside the
    // guarded ones.
    Prepare(in);
    in.hooks[kReplaceGuarded] = [](HookedInterpreter& h) {
        Define(h, u"g", Proc(Int(66)));
        return mivRC::SUCCESS;
    };
    in.hooks[kRelimit] = [](HookedInterpreter& h) {
        Define(h, u"lim", Int(5));
        return mivRC::SUCCESS;
    };
    // An operand by name: a 3 on top against 2 makes the guard false, so a guard with no rest
    // leaves "3 3 3 3".
    Define(in, u"lim", Int(2));
    // The count down and a mutual recursion through guarded bodies.
    std::vector<mivObject> down;
    down.push_back(Sub1());
    down.push_back(Cmd(u"gdown"));
    // With 6 the guard is false down to 2; at 1 it is true and the body ends, so each run leaves
    // 1.
    Define(in, u"gdown", Guarded(Guard(Int(2)), std::move(down)));
    std::vector<mivObject> ping;
    ping.push_back(Sub1());
    ping.push_back(Cmd(u"gpong"));
    Define(in, u"gping", Guarded(Guard(Int(2)), std::move(ping)));
    std::vector<mivObject> pong;
    pong.push_back(Int(-2));
    // Steps down by pushing -2 and then 1, each followed by ADD as an EXINTR operator, in place of
    // the Sub1 that "gping" uses.
    pong.push_back(WithAction(Opri(mivOp::ADD), mivAction::EXINTR));
    pong.push_back(Int(1));
    pong.push_back(WithAction(Opri(mivOp::ADD), mivAction::EXINTR));
    pong.push_back(Cmd(u"gping"));
    Define(in, u"gpong", Guarded(Guard(Int(2)), std::move(pong)));
}

struct GuardCase {
    const char* name;
    std::function<mivObject()> g;       // the body "g"
    std::function<mivObject()> caller;  // what calls it (run four times)
    std::function<void(HookedInterpreter&)> change;  // before the third run
    // Checked only at bound 0, as in RunCases.
    const char* stack;
};

// Same scheme as RunCases, but with PrepareGuarded and bounds shifted one lower.
void RunGuardCases(const std::vector<GuardCase>& cases) {
    for (const GuardCase& c : cases) {
        for (const int32_t maxDepth : {0, 13, 14, 15, 16, 17, 18, 30}) {
            const std::string name = std::string(c.name) + " (bound " + std::to_string(maxDepth) + ")";
            const PathOutcome out = CompareOnBothPaths(name, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
                PrepareGuarded(in);
                Define(in, u"g", c.g());
                Define(in, u"caller", c.caller());
                const std::u16string inner = NestUnderNames(in, u"caller", 4, maxDepth);
                for (int run = 0; run < 4; ++run) {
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

// The key is any object, so cases can put a decimal or a text on top.
mivObject CallsG(mivObject n) { return Proc(std::move(n), Cmd(u"g")); }

}  // namespace

TEST(MivGuardedBodyCall, ConditionsAtTheCall) {
    // A guard with nothing after it: the stack shows only whether the key stayed.
    const auto plain = [] { return Guarded(Guard(Int(2)), Items({})); };
    const auto more = [] {
        std::vector<mivObject> rest;
        // The extra 5 marks the runs in which the guard was false and the rest ran.
        rest.push_back(Int(5));
        return Guarded(Guard(Int(2)), std::move(rest));
    };
    RunGuardCases({
        {"the guard alone, true", plain, [] { return CallsG(Int(1)); }, nullptr, "1 1 1 1"},
        {"the guard alone, false", plain, [] { return CallsG(Int(3)); }, nullptr, "3 3 3 3"},
        {"true: the body ends", more, [] { return CallsG(Int(1)); }, nullptr, "1 1 1 1"},
        {"false: the rest runs", more, [] { return CallsG(Int(3)); }, nullptr, "3 5 3 5 3 5 3 5"},
        {"a decimal on top", more, [] { return CallsG(Dec(0.5)); }, nullptr, nullptr},
        {"a text on top", more, [] { return CallsG(Str(u"t")); }, nullptr, nullptr},
        {"nothing on top", more, [] { return Proc(Cmd(u"g")); }, nullptr, nullptr},
        {"an operand by name", [] { return Guarded(Guard(Cmd(u"lim")), Items({})); },
         [] { return CallsG(Int(3)); }, nullptr, "3 3 3 3"},
        {"the operand's name redefined", [] {
             std::vector<mivObject> rest;
             // With "lim" at 2, a 3 on top makes the guard false and 7 is pushed. The change
             // before the third run gives the guard a new operand value.
             rest.push_back(Int(7));
             return Guarded(Guard(Cmd(u"lim")), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, [](HookedInterpreter& in) { Define(in, u"lim", Int(5)); }, nullptr},
        {"the operand's name redefined by the body", [] {
             std::vector<mivObject> rest;
             // The first run's rest changes "lim" to 5, so every later call's guard reads the new
             // value.
             rest.push_back(Exe(kRelimit));
             return Guarded(Guard(Cmd(u"lim")), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, nullptr},
        {"an unknown operand name", [] { return Guarded(Guard(Cmd(u"nowhere")), Items({})); },
         [] { return CallsG(Int(3)); }, nullptr, nullptr},
        {"the rest fails", [] {
             std::vector<mivObject> rest;
             rest.push_back(Int(4));
             // 4 is pushed before the call to "none", a name no Prepare step defines, and 6 comes
             // after it.
             rest.push_back(Cmd(u"none"));
             rest.push_back(Int(6));
             return Guarded(Guard(Int(2)), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, nullptr},
        {"the rest attaches the debugger", [] {
             std::vector<mivObject> rest;
             // The debugger is attached after the guard has been answered, partway through the
             // rest.
             rest.push_back(Exe(kAttach));
             rest.push_back(Int(8));
             return Guarded(Guard(Int(2)), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, nullptr},
        {"the body replaced while it runs", [] {
             std::vector<mivObject> rest;
             rest.push_back(Exe(kReplaceGuarded));
             // Expected "3 9 3 66 3 66 3 66": the running body finishes with 9, and later calls
             // run the replacement.
             rest.push_back(Int(9));
             return Guarded(Guard(Int(2)), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, "3 9 3 66 3 66 3 66"},
        {"a second guard", [] {
             // A second guard inside the rest, with operand 5, answered against the same key after
             // the first guard was false.
             std::vector<mivObject> rest = Guard(Int(5));
             rest.push_back(Int(4));
             return Guarded(Guard(Int(2)), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, nullptr},
        {"the rest ends with go_end", [] {
             std::vector<mivObject> rest;
             rest.push_back(Int(1));
             // "3 3 3 3" shows the 1 taken by GO_END and the 4 never pushed.
             rest.push_back(Cmdi(GO_END));
             rest.push_back(Int(4));
             return Guarded(Guard(Int(2)), std::move(rest));
         },
         [] { return CallsG(Int(3)); }, nullptr, "3 3 3 3"},
        {"a recursion", [] { return Proc(Cmd(u"gdown")); }, [] { return CallsG(Int(6)); }, nullptr, "1 1 1 1"},
        {"a recursion that meets the bound", [] { return Proc(Cmd(u"gdown")); }, [] { return CallsG(Int(40)); },
         nullptr, "1 1 1 1"},
        {"a mutual recursion", [] { return Proc(Cmd(u"gping")); }, [] { return CallsG(Int(9)); }, nullptr,
         nullptr},
    });
}

// The bound met at every depth of recursions through guarded bodies.
TEST(MivGuardedBodyCall, TheNestingBoundAtEveryDepth) {
    // Starting at 25, "gdown" recurses until the guard stops it at 1, and "gping" and "gpong" call
    // each other. Each depth from 12 to 70 gets its own run on both paths.
    for (int32_t depth = 12; depth <= 70; ++depth) {
        for (const char16_t* name : {u"gdown", u"gping"}) {
            const std::string label = "bound " + std::to_string(depth) + " " + Narrow(name);
            CompareOnBothPaths(label, [depth, name](HookedInterpreter& in, Codes& codes) {
                PrepareGuarded(in);
                in.SetMaxDepth(in.GetDepth() + depth);
                codes.push_back(Proc(Int(25), Cmd(name)).Execute(in));
                // Restores the default bound so this depth's limit does not outlast the case.
                in.SetMaxDepth(mivInterpreter::kDefaultMaxDepth);
            });
        }
    }
}
