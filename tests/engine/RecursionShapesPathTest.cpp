// Recursions through procedures called by name, as scripts write them
// (the benchmark's recursion shapes: a body that is one IF_THEN, one that
// returns early with GO_END, one that is one SWITCH, a second argument
// passed on, two bodies calling each other, the name held in a
// dictionary below the top one, two and three arguments copied at every
// call, two IF_THEN bodies with last branches calling each other,
// Ackermann's function, the towers of Hanoi with three arguments and an
// operation of three operands, a dictionary of the call's own, three
// calls a call folded by one END_OP, three bodies of three kinds calling
// each other in turn),
// compiled from MIV text and run on the
// execution loop without a debugger and with a silent one
// (tests/engine/PathCompare.h): the same codes, stacks, dictionaries,
// failed objects and what a debugger attached midway is told. Each shape
// runs with its names redefined between calls, with the debugger attached
// inside the recursion, with an argument it cannot compare and with a
// recursive branch that fails; every run is four calls (the threaded forms
// are made at the second).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/CycleCollector.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9701;  // the midway debugger attached from here on
constexpr uint32_t kFail = 9702;    // a hook that fails
// Hooks that do nothing until their third run, deep in the recursion (below
// frames entered without a debugger), and there attach the midway debugger,
// fail, or end with BREAK.
constexpr uint32_t kAttachThird = 9703;
constexpr uint32_t kFailThird = 9704;
constexpr uint32_t kBreakThird = 9705;

// The recursive branch of each shape: fib of n - 1 and n - 2 added, n
// (below a MARK) copied from below; `call` is the name called, `hook` an
// element run first ("" for none).
std::u16string Branch(const std::u16string& call, const std::u16string& hook) {
    return u"{ " + hook + u"`start_op , `swap , `( `copy_any 3 `- 1 `) , `" + call + u" , `swap , `( `copy_any 3 `- 2 `) , `" +
           call + u" , `pop `swap , `end_op `&add }";
}

// The definitions of a shape (its name called as "fib"), `hook` run at
// every recursive call.
std::u16string Definitions(const std::string& shape, const std::u16string& hook) {
    const std::u16string ifThen = u"{ `if_then [ { `( `copy_any 3 `< 2 `) } , { } , " + Branch(u"fib", hook) + u" ] }";
    if (shape == "if")
        return u"fib := " + ifThen + u";";
    if (shape == "goend")
        return u"fib := { `go_end `( `copy_any 3 `< 2 `) , " + hook + u"`start_op , `swap , `( `copy_any 3 `- 1 `) , "
               u"`fib , `swap , `( `copy_any 3 `- 2 `) , `fib , `pop `swap , `end_op `&add };";
    if (shape == "switch")
        return u"defr := { `set_cur_act 4 }; fib := { `switch `copy_any 3 defr `&equal [ 0 , { } , 1 , { } , " +
               Branch(u"fib", hook) + u" ] };";
    if (shape == "args")
        return u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { " + hook +
               u"`start_op , `swap , `copy_any 3 , `( `copy_any 4 `- 1 `) , `fib , `pop `swap , `swap , `copy_any 4 , "
               u"`( `copy_any 4 `- 2 `) , `fib , `pop `swap , `pop `swap , `end_op `&add } ] };";
    if (shape == "mutual")
        return u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , " + Branch(u"fb", hook) +
               u" ] }; fb := { `go_end `( `copy_any 3 `< 2 `) , `start_op , `swap , `( `copy_any 3 `- 1 `) , `fib , "
               u"`swap , `( `copy_any 3 `- 2 `) , `fib , `pop `swap , `end_op `&add };";
    if (shape == "binom")
        // C (n, k), k on top, through two conditions and a last branch.
        return u"fib := { `if_then [ { `( `copy_any 3 `= 0 `) } , { `pop , `pop , 1 } , "
               u"{ `( `copy_any 3 `= `copy_any 3 `) } , { `pop , `pop , 1 } , { " + hook +
               u"`start_op , `( `copy_any 5 `- 1 `) , `( `copy_any 5 `- 1 `) , `fib , `( `copy_any 6 `- 1 `) , "
               u"`copy_any 4 , `fib , `end_op `&add , `pop `swap , `pop `swap } ] };";
    if (shape == "tak")
        // tak (x, y, z), z on top: three arguments copied at every call.
        return u"fib := { `if_then [ { `( `copy_any 4 `< `copy_any 4 `) } , { " + hook +
               u"`( `copy_any 5 `- 1 `) , `copy_any 3 , `copy_any 3 , `fib , `( `copy_any 5 `- 1 `) , `copy_any 3 , "
               u"`copy_any 6 , `fib , `( `copy_any 5 `- 1 `) , `copy_any 6 , `copy_any 6 , `fib , `fib , `pop `swap , "
               u"`pop `swap , `pop `swap } , { `pop `swap , `pop `swap } ] };";
    if (shape == "ifelse")
        // Two IF_THEN bodies calling each other, one with its recursive
        // branch first; n - 1 and n - 2 made by START_OP and END_OP.
        return u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { " + hook +
               u"`start_op , `swap , `start_op , 1 , `copy_any 3 , `end_op `&sub , `fb , `swap , `start_op , 2 , "
               u"`copy_any 3 , `end_op `&sub , `fb , `pop `swap , `end_op `&add } ] }; "
               u"fb := { `if_then [ { `( `copy_any 3 `> 1 `) } , { `start_op , `swap , `( `copy_any 3 `- 1 `) , `fib , "
               u"`swap , `( `copy_any 3 `- 2 `) , `fib , `pop `swap , `end_op `&add } , { } ] };";
    if (shape == "ack")
        // ack (m, n), n on top: two conditions and a last branch whose
        // inner call's result is the outer call's argument.
        return u"fib := { `if_then [ { `( `copy_any 4 `= 0 `) } , { `( `copy_any 3 `+ 1 `) , `pop `swap , `pop `swap } , "
               u"{ `( `copy_any 3 `= 0 `) } , { `( `copy_any 4 `- 1 `) , 1 , `fib , `pop `swap , `pop `swap } , { " +
               hook +
               u"`( `copy_any 4 `- 1 `) , `copy_any 3 , `( `copy_any 5 `- 1 `) , `fib , `fib , `pop `swap , "
               u"`pop `swap } ] };";
    if (shape == "hanoi")
        // hanoi (n, from, to), to on top: three arguments, the spare peg
        // an operation of three operands, three results folded.
        return u"fib := { `if_then [ { `( `copy_any 5 `= 0 `) } , { `pop , `pop } , { " + hook +
               u"`start_op , `( `copy_any 6 `- 1 `) , `copy_any 4 , `( 6 `- `copy_any 3 `- `copy_any 5 `) , `fib , "
               u"`copy_any 3 , `( `copy_any 8 `- 1 `) , `( 6 `- `copy_any 8 `- `copy_any 6 `) , `copy_any 6 , `fib , "
               u"`end_op `&add , `pop `swap , `pop `swap , `pop `swap } ] };";
    if (shape == "local")
        // n moved into a dictionary of the call's own, read by name.
        return u"fib := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `n } , { " +
               hook +
               u"`start_op , `( `n `- 1 `) , `fib , `( `n `- 2 `) , `fib , `end_op `&add } ] , `set_stack 3 , `pop , "
               u"`set_stack 1 };";
    if (shape == "local2")
        // Two locals, n and m = n - 1, in the call's own dictionary.
        return u"fib := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `m `:- `( `n `- 1 `) , `if_then [ "
               u"{ `( `n `< 2 `) } , { `n } , { " + hook +
               u"`start_op , `m , `fib , `( `m `- 1 `) , `fib , `end_op `&add } ] , `set_stack 3 , `pop , "
               u"`set_stack 1 };";
    if (shape == "localswitch")
        // The call's own dictionary and a SWITCH over its local.
        return u"defr := { `set_cur_act 4 }; fib := { `new_dict \"\" 3 , `n `:- `copy_top , `pop , "
               u"`switch `n defr `&equal [ 0 , { 0 } , 1 , { 1 } , { " + hook +
               u"`start_op , `( `n `- 1 `) , `fib , `( `n `- 2 `) , `fib , `end_op `&add } ] , `set_stack 3 , "
               u"`pop , `set_stack 1 };";
    if (shape == "trib")
        // t (n) = t (n - 1) + t (n - 2) + t (n - 3), 1 below 3: three calls
        // a call, a base case of stack work, the three results folded by one
        // END_OP.
        return u"fib := { `if_then [ { `( `copy_any 3 `< 3 `) } , { `pop , 1 } , { " + hook +
               u"`start_op , `swap , `( `copy_any 3 `- 1 `) , `fib , `swap , `( `copy_any 3 `- 2 `) , `fib , "
               u"`swap , `( `copy_any 3 `- 3 `) , `fib , `pop `swap , `end_op `&add } ] };";
    if (shape == "exec")
        // The recursive calls through the body taken out of fib's entry by
        // its name as a text and run by EXEC.
        return u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , " +
               Branch(u"exec `custom 141 \"fib\"", hook) + u" ] };";
    if (shape == "execmix")
        // EXEC of an IF_THEN body whose branch calls a SWITCH body by name,
        // which runs the first through EXEC again.
        return u"defr := { `set_cur_act 4 }; fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , " +
               Branch(u"fb", hook) + u" ] }; fb := { `switch `copy_any 3 defr `&equal [ 0 , { } , 1 , { } , " +
               Branch(u"exec `custom 141 \"fib\"", u"") + u" ] };";
    if (shape == "mutual3")
        // Three bodies calling each other in turn: one IF_THEN, one that
        // returns early with GO_END, one SWITCH.
        return u"defr := { `set_cur_act 4 }; fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , " +
               Branch(u"fb", hook) +
               u" ] }; fb := { `go_end `( `copy_any 3 `< 2 `) , `start_op , `swap , `( `copy_any 3 `- 1 `) , `fc , "
               u"`swap , `( `copy_any 3 `- 2 `) , `fc , `pop `swap , `end_op `&add }; "
               u"fc := { `switch `copy_any 3 defr `&equal [ 0 , { } , 1 , { } , " + Branch(u"fib", u"") + u" ] };";
    // "dict": fib in "lib", run with "work" (names of its own) on top.
    return u"new_dict \"lib\" 10; fib := " + ifThen + u"; new_dict \"work\" 10; a := 1; b := 2;";
}

// What changes before the third call.
enum class Change { kNone, kRedefined, kBranchRedefined, kDictionaryPushed };

struct Case {
    std::string shape;
    std::u16string hook;  // run at every recursive call ("" for none)
    mivObject argument;   // fib's argument (under the constant 7 for "args")
    Change change;
    std::string name;
    // The arguments above fib's for binom (n pushed under k) and tak (y and
    // z pushed above x) left out: the copies reach below the stack.
    bool shallow = false;
};

void RunShape(const Case& c, int32_t maxDepth) {
    const std::string label = c.name + " (bound " + std::to_string(maxDepth) + ")";
    CompareOnBothPaths(label, [&c, maxDepth](HookedInterpreter& in, Codes& codes) {
        in.hooks[kAttach] = [](HookedInterpreter& h) {
            mivDebugSlot = h.midwayDebugger;
            return mivRC::SUCCESS;
        };
        in.hooks[kFail] = [](HookedInterpreter&) { return mivRC::BAD_OBJ_VAL; };
        Define(in, u"attach", Exe(kAttach));
        Define(in, u"fail", Exe(kFail));
        for (const auto& [code, name, what] :
             std::vector<std::tuple<uint32_t, std::u16string, int>>{
                 {kAttachThird, u"attachthird", 0}, {kFailThird, u"failthird", 1}, {kBreakThird, u"breakthird", 2}}) {
            in.hooks[code] = [runs = 0, what = what](HookedInterpreter& h) mutable {
                if (++runs != 3) return mivRC::SUCCESS;
                if (what == 0) mivDebugSlot = h.midwayDebugger;
                return what == 0 ? mivRC::SUCCESS : what == 1 ? mivRC::BAD_OBJ_VAL : mivRC::BREAK;
            };
            Define(in, name.c_str(), Exe(code));
        }
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, Definitions(c.shape, c.hook));
        if (maxDepth > 0) in.SetMaxDepth(maxDepth);
        mivObjectStack& objects = in.GetObjectStack();
        if (c.shape == "args") {
            mivObject constant = Int(7);
            static_cast<void>(objects.Push(constant));
        }
        for (int run = 0; run < 4; ++run) {
            if (run == 2) {
                switch (c.change) {
                case Change::kNone: break;
                case Change::kRedefined:
                    // fib becomes the GO_END shape (the IF_THEN shape for that one).
                    CompileText(context, Definitions(c.shape == "goend" ? "if" : "goend", u""));
                    break;
                case Change::kBranchRedefined:
                    // Another body under the same name, with a branch that
                    // leaves n + 100 at the leaves.
                    CompileText(context, u"fib := { `if_then [ { `( `copy_any 3 `< 2 `) } , "
                                         u"{ `( `copy_any 3 `+ 100 `) `swap `pop } , "
                                         u"{ `( `copy_any 3 `- 1 `) `fib `swap `pop } ] };");
                    break;
                case Change::kDictionaryPushed:
                    // A dictionary with a name of its own pushed on top.
                    CompileText(context, u"new_dict \"more\" 4; z := 3;");
                    break;
                }
            }
            // binom: n (12) under the argument k; tak: y (6) and z (3) above
            // the argument x.
            if (c.shape == "binom" && !c.shallow) {
                mivObject n = Int(12);
                if (objects.Push(n) != mivRC::SUCCESS) return;
            }
            if (c.shape == "ack" && !c.shallow) {
                mivObject m = Int(2);
                if (objects.Push(m) != mivRC::SUCCESS) return;
            }
            mivObject argument;
            argument = c.argument;
            if (objects.Push(argument) != mivRC::SUCCESS) return;
            if (c.shape == "tak" && !c.shallow) {
                mivObject y = Int(6);
                mivObject z = Int(3);
                if (objects.Push(y) != mivRC::SUCCESS || objects.Push(z) != mivRC::SUCCESS) return;
            }
            if (c.shape == "hanoi" && !c.shallow) {
                mivObject from = Int(1);
                mivObject to = Int(3);
                if (objects.Push(from) != mivRC::SUCCESS || objects.Push(to) != mivRC::SUCCESS) return;
            }
            codes.push_back(Cmd(u"fib").Execute(in));
        }
    });
}

}  // namespace

// Every shape, plain and with its names redefined between calls or a
// dictionary pushed above them: the fast run's results are fib's.
TEST(MivRecursionShapes, ResultsAndNamesRedefinedBetweenCalls) {
    for (const char* shape :
         {"if", "goend", "switch", "args", "mutual", "dict", "binom", "tak", "ifelse", "ack", "hanoi", "local",
          "local2", "localswitch", "trib", "mutual3", "exec", "execmix"}) {
        for (const Change change : {Change::kNone, Change::kRedefined, Change::kBranchRedefined,
                                    Change::kDictionaryPushed}) {
            const std::string name = std::string(shape) + (change == Change::kNone         ? ""
                                                           : change == Change::kRedefined ? ", fib redefined"
                                                           : change == Change::kBranchRedefined
                                                               ? ", another branch"
                                                               : ", a dictionary pushed");
            RunShape({shape, u"", Int(9), change, name}, 0);
        }
    }
    // The values themselves (fib 9 = 34, four calls; "args" keeps its 7).
    const PathOutcome plain = RunOnPath(
        [](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            ASSERT_EQ(context.Compile(Definitions("if", u"").c_str()), 0u);
            for (int run = 0; run < 4; ++run) {
                mivObject argument = Int(9);
                static_cast<void>(in.GetObjectStack().Push(argument));
                codes.push_back(Cmd(u"fib").Execute(in));
            }
        },
        false);
    EXPECT_EQ(plain.codes, Codes(4, mivRC::SUCCESS));
    EXPECT_EQ(plain.shortStack, "34 34 34 34");
}

// The debugger attached inside the recursion (at its first recursive
// call), a recursive branch that fails, an argument the condition cannot
// compare, and nesting bounds met inside the recursion.
TEST(MivRecursionShapes, DebuggerErrorsAndBounds) {
    for (const char* shape :
         {"if", "goend", "switch", "args", "mutual", "dict", "binom", "tak", "ifelse", "ack", "hanoi", "local",
          "local2", "localswitch", "trib", "mutual3", "exec", "execmix"}) {
        const std::string s = shape;
        RunShape({s, u"`attach , ", Int(9), Change::kNone, s + ", the debugger attached inside"}, 0);
        RunShape({s, u"`fail , ", Int(9), Change::kNone, s + ", a failing branch"}, 0);
        RunShape({s, u"", Str(u"x"), Change::kNone, s + ", a text argument"}, 0);
        RunShape({s, u"", Dec(6.0), Change::kNone, s + ", a DEC argument"}, 0);
        for (const int32_t bound : {6, 9, 12, 17})
            RunShape({s, u"", Int(9), Change::kNone, s + ", bounded"}, bound);
    }
    // The copies of binom's and tak's arguments reaching below the stack's
    // bottom (an error in the condition or the branch, or a recursion
    // without end, which the nesting bound ends: the bound is set, as the
    // general path nests in C++ and may meet the native bound first).
    for (const char* shape : {"binom", "tak", "ack", "hanoi"}) {
        const std::string s = shape;
        for (const int32_t bound : {6, 12, 40})
            RunShape({s, u"", Int(9), Change::kNone, s + ", too few arguments", true}, bound);
    }
    // The values themselves: C (12, 9) = 220, tak (9, 6, 3) = 6, fib 9 = 34
    // through fa and fb and through a dictionary of each call's own,
    // ack (2, 9) = 21 and the target pegs of Hanoi's moves for 9 discs
    // (1031), t (9) = 105 of three calls a call and fib 9 through three
    // bodies in turn, four calls each.
    for (const auto& [shape, expected] : std::vector<std::pair<std::string, std::string>>{
             {"binom", "220 220 220 220"}, {"tak", "6 6 6 6"}, {"ifelse", "34 34 34 34"},
             {"ack", "21 21 21 21"}, {"hanoi", "1031 1031 1031 1031"}, {"local", "34 34 34 34"},
             {"local2", "34 34 34 34"}, {"localswitch", "34 34 34 34"}, {"trib", "105 105 105 105"},
             {"mutual3", "34 34 34 34"}, {"exec", "34 34 34 34"}, {"execmix", "34 34 34 34"}}) {
        const PathOutcome plain = RunOnPath(
            [shape = shape](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                ASSERT_EQ(context.Compile(Definitions(shape, u"").c_str()), 0u);
                for (int run = 0; run < 4; ++run) {
                    if (shape == "binom") {
                        mivObject n = Int(12);
                        static_cast<void>(in.GetObjectStack().Push(n));
                    }
                    if (shape == "ack") {
                        mivObject m = Int(2);
                        static_cast<void>(in.GetObjectStack().Push(m));
                    }
                    mivObject argument = Int(9);
                    static_cast<void>(in.GetObjectStack().Push(argument));
                    if (shape == "tak") {
                        mivObject y = Int(6);
                        mivObject z = Int(3);
                        static_cast<void>(in.GetObjectStack().Push(y));
                        static_cast<void>(in.GetObjectStack().Push(z));
                    }
                    if (shape == "hanoi") {
                        mivObject from = Int(1);
                        mivObject to = Int(3);
                        static_cast<void>(in.GetObjectStack().Push(from));
                        static_cast<void>(in.GetObjectStack().Push(to));
                    }
                    codes.push_back(Cmd(u"fib").Execute(in));
                }
            },
            false);
        EXPECT_EQ(plain.codes, Codes(4, mivRC::SUCCESS)) << shape;
        EXPECT_EQ(plain.shortStack, expected) << shape;
    }
}

// The debugger attached, a failure and a BREAK deep in the recursion, below
// frames entered while no debugger was attached (the calls through names
// or EXEC that ran their branches without frames of their own): what those
// frames turn back into on the way out is what the run with frames has.
// (One test per hook: each runs every shape, at 7 for a shorter trace.)
static void RunDeepInside(const std::u16string& hook, const std::string& what) {
    for (const char* shape :
         {"if", "goend", "switch", "args", "mutual", "dict", "binom", "tak", "ifelse", "ack", "hanoi", "local",
          "local2", "localswitch", "trib", "mutual3", "exec", "execmix"}) {
        const std::string s = shape;
        RunShape({s, hook, Int(7), Change::kNone, s + ", " + what}, 0);
    }
}

TEST(MivRecursionShapes, DebuggerAttachedDeepInside) {
    RunDeepInside(u"`attachthird , ", "the debugger attached deep inside");
}

TEST(MivRecursionShapes, FailureDeepInside) {
    RunDeepInside(u"`failthird , ", "a branch failing deep inside");
}

TEST(MivRecursionShapes, BreakDeepInside) {
    RunDeepInside(u"`breakthird , ", "a BREAK deep inside");
}

// A SEQ or PROC object's body; null for any other object.
static mivSequence* SequenceIn(const mivObject& object) {
    return object.GetType() == mivType::SEQ || object.GetType() == mivType::PROC ? object.GetSequence() : nullptr;
}

// The references the frames of a recursion hold (the called body, its
// list of conditions and branches, the branch run) are all let go when
// the calls end, on both paths and for every shape: the counts after four
// calls are those before them.
TEST(MivRecursionShapes, FramesLetGoOfWhatTheyHold) {
    for (const char* shape :
         {"if", "goend", "switch", "args", "mutual", "binom", "tak", "ifelse", "ack", "hanoi", "local",
          "local2", "localswitch", "exec", "execmix"}) {
        for (const bool debugger : {false, true}) {
            const std::string name = std::string(shape) + (debugger ? ", with a debugger" : "");
            std::vector<uint32_t> before;
            std::vector<uint32_t> after;
            std::vector<mivSequence*> held;
            static_cast<void>(RunOnPath(
                [&](HookedInterpreter& in, Codes& codes) {
                    mivCompileContext context;
                    context.SetInterpreter(&in);
                    ASSERT_EQ(context.Compile(Definitions(shape, u"").c_str()), 0u);
                    // The body called and every sequence inside it, to
                    // two levels down (the IF_THEN list and its branches).
                    for (const char16_t* called : {u"fib", u"fb"}) {
                        mivDictEntry* entry = in.GetDictStack().FindDictEntry(std::u16string_view(called));
                        if (entry == nullptr || entry->object.GetSequence() == nullptr) continue;
                        mivSequence* body = entry->object.GetSequence();
                        held.push_back(body);
                        for (int32_t i = 0; i < body->GetCount(); ++i) {
                            mivSequence* list = SequenceIn(*body->At(i));
                            if (list == nullptr) continue;
                            held.push_back(list);
                            for (int32_t j = 0; j < list->GetCount(); ++j)
                                if (mivSequence* branch = SequenceIn(*list->At(j))) held.push_back(branch);
                        }
                    }
                    for (mivSequence* s : held) before.push_back(s->GetRefCount());
                    for (int run = 0; run < 4; ++run) {
                        if (std::string(shape) == "binom") {
                            mivObject n = Int(12);
                            static_cast<void>(in.GetObjectStack().Push(n));
                        }
                        if (std::string(shape) == "ack") {
                            mivObject m = Int(2);
                            static_cast<void>(in.GetObjectStack().Push(m));
                        }
                        mivObject argument = Int(9);
                        static_cast<void>(in.GetObjectStack().Push(argument));
                        if (std::string(shape) == "tak") {
                            mivObject y = Int(6);
                            mivObject z = Int(3);
                            static_cast<void>(in.GetObjectStack().Push(y));
                            static_cast<void>(in.GetObjectStack().Push(z));
                        }
                        if (std::string(shape) == "hanoi") {
                            mivObject from = Int(1);
                            mivObject to = Int(3);
                            static_cast<void>(in.GetObjectStack().Push(from));
                            static_cast<void>(in.GetObjectStack().Push(to));
                        }
                        codes.push_back(Cmd(u"fib").Execute(in));
                    }
                    for (mivSequence* s : held) after.push_back(s->GetRefCount());
                },
                debugger));
            EXPECT_FALSE(held.empty()) << name;
            EXPECT_EQ(before, after) << name;
        }
    }
}

// A called IF_THEN whose conditions copy objects from the bottom of the
// stack and from below it (none, one, two and three objects on the
// stack): those below it are answered the general way (a failing copy), on
// both paths alike. (Under the address sanitizer the decided answer must
// not read outside the stack's storage either.)
TEST(MivRecursionShapes, ConditionsAtTheStacksBottom) {
    for (const char* condition : {"`( `copy_any 4 `= 7 `)", "`( 7 `= `copy_any 3 `)",
                                  "`( `copy_any 4 `< `copy_any 4 `)", "`( `copy_any 5 `= 7 `)"}) {
        for (int32_t objects = 0; objects <= 3; ++objects) {
            const std::string name = std::string(condition) + ", " + std::to_string(objects) + " objects";
            CompareOnBothPaths(name, [condition, objects](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                const std::string text = condition;
                CompileText(context, u"f := { `if_then [ { " + std::u16string(text.begin(), text.end()) +
                                         u" } , { 1 } , { 0 } ] };");
                mivObjectStack& stack = in.GetObjectStack();
                for (int call = 0; call < 4; ++call) {
                    while (stack.GetCount() > 0) {
                        mivObject dropped;
                        static_cast<void>(stack.Pop(dropped));
                    }
                    for (int32_t i = 0; i < objects; ++i) {
                        mivObject seven = Int(7 - i);
                        if (stack.Push(seven) != mivRC::SUCCESS) return;
                    }
                    codes.push_back(Cmd(u"f").Execute(in));
                    in.probe += std::to_string(stack.GetCount()) + " ";
                }
            });
        }
    }
}

// A script case of the dictionary tables: setup compiled, then f run four
// times with `change` compiled before the third ("" for none).
struct ScriptCase {
    const char* name;
    std::u16string setup;
    std::u16string change;
};

// A case whose fast path's object stack after its four runs is known too.
struct ExpectedRun {
    ScriptCase c;
    const char* stack;  // the fast path's object stack after the four runs ("": not checked)
};

// Each case on both paths (the debugger attached midway, its change before
// the third run), then on the fast path alone: four successes and the
// stack it names.
void CompareAndCheckStacks(const std::vector<ExpectedRun>& cases) {
    for (const ExpectedRun& e : cases) {
        CompareCompiledRuns(e.c.name, kAttach, e.c.setup, u"f", 4, 2, e.c.change);
        if (std::string(e.stack).empty()) continue;
        const PathOutcome plain = RunOnPath(
            [&](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, e.c.setup);
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && !e.c.change.empty()) CompileText(context, e.c.change);
                    codes.push_back(Cmd(u"f").Execute(in));
                }
            },
            false);
        EXPECT_EQ(plain.codes, Codes(4, mivRC::SUCCESS)) << e.c.name;
        EXPECT_EQ(plain.shortStack, e.stack) << e.c.name;
    }
}

// Each case on both paths (the midway debugger's `attach` defined), then
// the first case's four runs of f on the fast path alone (no debugger):
// each succeeds, leaving `stack` (the short form of the object stack).
void CheckScriptCases(const std::vector<ScriptCase>& cases, const std::string& stack) {
    for (const ScriptCase& c : cases)
        CompareCompiledRuns(c.name, kAttach, c.setup, u"f", 4, 2, c.change);
    const PathOutcome plain = RunOnPath(
        [&](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, cases[0].setup);
            for (int run = 0; run < 4; ++run) codes.push_back(Cmd(u"f").Execute(in));
        },
        false);
    EXPECT_EQ(plain.codes, Codes(4, mivRC::SUCCESS));
    EXPECT_EQ(plain.shortStack, stack);
}

// Dictionaries made and taken off again at every call (the storage of one
// that nothing else holds serves the next NEW_DICT; INT 3, SET_STACK, POP,
// INT 1, SET_STACK done at once): each new one is empty and named as made,
// one still held elsewhere keeps its entries, the names below are found
// again, on both paths, with the names redefined between runs and the
// debugger attached midway. Each case runs `f` four times.
TEST(MivRecursionShapes, DictionariesMadePerCall) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::vector<ScriptCase> cases = {
        // x of the new dictionary gone with it: the x below is found.
        {"a name of the dictionary before", u"x := 1; f := { `new_dict \"\" 2 , `x `:- 5 , `x , " + drop +
                                                u" , `new_dict \"\" 2 , `x , " + drop + u" };",
         u""},
        // The dictionary left on the stack: its name and entries as made.
        {"the last dictionary kept", u"f := { `new_dict \"a\" 2 , `y `:- 5 , " + drop +
                                         u" , `new_dict \"b\" 2 , `z `:- 6 , `z };",
         u""},
        // Another capacity, and a dictionary copied to the object stack
        // before its pop (held there: kept whole).
        {"held elsewhere", u"f := { `new_dict \"c\" 2 , `y `:- 7 , `set_stack 3 , `copy_top , `pop , `set_stack 1 , "
                            u"`new_dict \"d\" 5 , `y `:- 8 , `y , " + drop + u" };",
         u""},
        // f redefined to read a name its dictionary no longer has.
        {"redefined between runs", u"x := 1; f := { `new_dict \"\" 2 , `x `:- 5 , `x , " + drop + u" };",
         u"f := { `new_dict \"\" 2 , `y `:- 5 , `x , " + drop + u" , `x };"},
        // The debugger attached between a dictionary's push and its pop.
        {"debugger attached midway", u"x := 1; f := { `new_dict \"\" 2 , `x `:- 5 , `attach , `x , " + drop +
                                         u" , `x };",
         u""},
        // A pop with nothing but the base left, then one with none at all
        // (the stack empty: POP fails on the dictionary stack).
        {"down to the bottom", u"f := { " + drop + u" , " + drop + u" };", u""},
        // A new entry with no object to take (it fails), and with no
        // dictionary left to add to (so does this).
        {"an entry without an object", u"f := { 1 , `new_dict \"\" 2 , `n `:- `pop };", u""},
        {"an entry without a dictionary", u"f := { " + drop + u" , " + drop + u" , `y `:- 5 };", u""},
        // Capacity 0 (the default block), then another name and capacity
        // for the dictionary made in the storage of the one before.
        {"capacities", u"f := { `new_dict \"p\" 0 , `y `:- 1 , " + drop + u" , `new_dict \"q\" 0 , `z `:- 2 , " +
                           drop + u" , `new_dict \"r\" 3 , `y `:- 3 , `y , `z };",
         u""},
        // Each new dictionary starts with the same shape: names added in
        // another order, or one name twice, are found at their own places.
        {"names in another order", u"f := { `new_dict \"\" 2 , `a `:- 1 , `b `:- 2 , `a , `b , " + drop +
                                       u" , `new_dict \"\" 2 , `b `:- 3 , `a `:- 4 , `a , `b , " + drop + u" };",
         u""},
        // One look-up (g's a) in dictionaries of other layouts.
        {"one look-up, other places", u"g := { `a }; f := { `new_dict \"\" 2 , `a `:- 1 , `b `:- 2 , `g , " + drop +
                                          u" , `new_dict \"\" 2 , `b `:- 3 , `a `:- 4 , `g , " + drop +
                                          u" , `new_dict \"\" 2 , `a `:- 5 , `a `:- 6 , `g , " + drop + u" };",
         u""},
        {"a name added twice", u"f := { `new_dict \"\" 2 , `a `:- 1 , `a `:- 2 , `a , " + drop +
                                   u" , `new_dict \"\" 2 , `a `:- 3 , `a , " + drop + u" };",
         u""},
        // f redefined so that its name lies at another place.
        {"a place moved between runs", u"f := { `new_dict \"\" 2 , `x `:- 5 , `x , " + drop + u" };",
         u"f := { `new_dict \"\" 2 , `y `:- 6 , `x `:- 7 , `x , `y , " + drop + u" };"},
        // The drop with the operator stack current (run as it stands).
        {"another stack current", u"f := { `new_dict \"\" 2 , `set_stack 2 , 3 , `set_stack , `pop , 1 , "
                                      u"`set_stack };",
         u""},
    };
    // The values themselves on the fast path: x of the dictionary below
    // after each call's own is gone.
    CheckScriptCases(cases, "5 1 5 1 5 1 5 1");
}

// The name stamp a NEW_DICT dictionary's push gives and its drop gives
// back: names kept before the push (or over it, as a global read in and
// out of the dictionary's life) stay kept after the drop only while
// nothing but such pushes, drops and the entries added to the dictionary
// on top has changed a name. Each case runs four times (a local's third
// append and on leaves the stamp where the entry's own stamp is given),
// on both paths, with a change between runs where given and the debugger
// attached midway where `attach` runs.
TEST(MivRecursionShapes, NewDictStampsGivenBack) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::vector<ScriptCase> cases = {
        // One element (g's x) reads the global, then the local that hides
        // it, then the global again.
        {"one look-up in and out", u"x := 1; g := { `x }; f := { `g , `new_dict \"\" 2 , `x `:- 5 , `g , " + drop +
                                       u" , `g };",
         u""},
        {"read before and after", u"x := 1; f := { `x , `new_dict \"\" 2 , `x `:- 5 , `x , " + drop + u" , `x };",
         u""},
        // Several pushes and drops in one run, and one inside another.
        {"pushes in a row", u"x := 1; g := { `new_dict \"\" 2 , `x `:- 5 , `x , " + drop +
                                u" }; f := { `x , `g , `x , `g , `x , `g , `x };",
         u""},
        {"one inside another", u"x := 1; y := 0; g := { `new_dict \"\" 2 , `y `:- 2 , `y , `x , " + drop +
                                   u" }; f := { `new_dict \"\" 2 , `x `:- 5 , `g , `x , `y , " + drop +
                                   u" , `x , `y };",
         u""},
        // The top two dictionaries swapped while the new one is on top:
        // the drop takes the other.
        {"dictionaries swapped", u"x := 1; f := { `new_dict \"\" 2 , `x `:- 5 , `set_stack 3 , `swap , `set_stack 1 , "
                                     u"`x , " + drop + u" , `x };",
         u""},
        // x (one more each run) added to the dictionary below while the
        // new one is on top (the two swapped and back): g's x, kept before
        // the push, is the newest entry after the drop.
        {"a name added below", u"x := 1; g := { `x }; f := { `g , `new_dict \"\" 2 , `y `:- 5 , `set_stack 3 , `swap , "
                                   u"`set_stack 1 , `x `:- `( `x `+ 1 `) , `set_stack 3 , `swap , `set_stack 1 , " + drop +
                                   u" , `g };",
         u""},
        // Another reference to the dictionary on the stack: the first
        // drop leaves it on top.
        {"kept by another reference", u"x := 1; f := { `new_dict \"\" 2 , `x `:- 5 , `set_stack 3 , `copy_top , "
                                          u"`set_stack 1 , `x , " + drop + u" , `x , " + drop + u" , `x };",
         u""},
        // A name assigned (not added) while the dictionary is on top, and
        // one defined in it by assignment.
        {"assigned inside", u"x := 1; f := { `new_dict \"\" 2 , `y `:- 5 , `x := `( `x `+ 1 `) , `z := 3 , `z , " +
                                drop + u" , `x };",
         u""},
        // A dictionary made by NEW_DICT through a name (its own command),
        // dropped by the step.
        {"made the general way", u"x := 1; c := 2; f := { `x , `new_dict \"\" `c , `x `:- 5 , `x , " + drop +
                                     u" , `x };",
         u""},
        // Failures while the dictionary is on top: it stays on the stack.
        {"a failure inside", u"x := 1; f := { `x , `new_dict \"\" 2 , `x `:- 5 , `( `x `/ 0 `) , " + drop + u" };",
         u""},
        {"a text inside", u"x := 1; f := { `new_dict \"\" 2 , `x `:- \"a\" , `( `x `- 1 `) , " + drop + u" , `x };",
         u""},
        {"debugger attached inside", u"x := 1; f := { `x , `new_dict \"\" 2 , `x `:- 5 , `x , `attach , `x , " +
                                         drop + u" , `x };",
         u""},
        // Redefined between runs: the local gone, or the global it hid.
        {"the local gone", u"x := 1; f := { `x , `new_dict \"\" 2 , `x `:- 5 , `x , " + drop + u" , `x };",
         u"f := { `x , `new_dict \"\" 2 , `y `:- 5 , `x , " + drop + u" , `x };"},
        {"the global redefined", u"x := 1; g := { `x }; f := { `g , `new_dict \"\" 2 , `x `:- 5 , `g , " + drop +
                                     u" , `g };",
         u"x := 2; g := { `x , `x };"},
        // Deeper than the dictionaries kept for reuse: a local per level,
        // the global read at the bottom and on the way back.
        {"deep", u"x := 1; r := { `new_dict \"\" 2 , `k `:- `copy_top , `pop , `if_then [ { `( `k `> 0 `) } , "
                     u"{ `( `k `- 1 `) , `r , `pop , `( `x `+ `k `) } , { `x } ] , " + drop +
                     u" }; f := { 40 , `r , `x };",
         u""},
    };
    // The values on the fast path: the global, the local, the global.
    CheckScriptCases(cases, "1 5 1 1 5 1 1 5 1 1 5 1");
}

// The stamps a NEW_DICT dictionary's storage remembers over its reuse: its
// push from a state gives the stamp its last push from that very state
// gave, and a local added in a state gives the stamp the same local added
// at the same place in that state gave. A name kept under one of those
// stamps (h's a, found in one dictionary's life) is found again where the
// same storage is pushed from another state or takes another name at the
// place. Each case on both paths with the debugger attached midway where
// `attach` runs and a change between runs where given; f runs four times
// (a local's third append and on takes the remembered stamps).
TEST(MivRecursionShapes, NewDictStampsRemembered) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::u16string make = u"`new_dict \"\" 2";
    const std::vector<ScriptCase> cases = {
        // The storage of a's dictionary takes b at the same place, pushed
        // from the same state: h's a is the global again.
        {"another name at the place", u"a := 1; h := { `a }; f := { " + make + u" , `a `:- 5 , `h , " + drop + u" , " +
                                          make + u" , `b `:- 7 , `h , " + drop + u" };",
         u""},
        // g's dictionary pushed once from the state without a local a and
        // once (in the same storage) over a dictionary of another capacity
        // that has one: h's a is the global, then the local.
        {"another state below", u"a := 1; h := { `a }; g := { " + make + u" , `h , " + drop + u" }; f := { `g , "
                                    u"`new_dict \"\" 3 , `a `:- 9 , `g , " + drop + u" , `g };",
         u""},
        // The same in a recursion: each level's g over the level's own a.
        {"states of a recursion", u"a := 0; h := { `a }; g := { " + make + u" , `h , " + drop + u" }; r := { " + make +
                                      u" , `k `:- `copy_top , `pop , `g , `pop , `new_dict \"\" 3 , `a `:- `k , `g , `pop , " +
                                      drop + u" , `if_then [ { `( `k `> 0 `) } , { `( `k `- 1 `) , `r } , { } ] , " +
                                      drop + u" }; f := { 3 , `r , `h };",
         u""},
        // Two locals, the second added after a read of the first.
        {"two locals", u"a := 1; h := { `a }; f := { " + make + u" , `n `:- 5 , `a `:- `( `n `+ 1 `) , `h , " + drop +
                           u" , " + make + u" , `n `:- 5 , `b `:- 7 , `h , " + drop + u" };",
         u""},
        // The global redefined between runs, and h redefined.
        {"the global redefined", u"a := 1; h := { `a }; f := { " + make + u" , `a `:- 5 , `h , " + drop + u" , " +
                                     make + u" , `b `:- 7 , `h , " + drop + u" };",
         u"a := 3;"},
        {"h redefined", u"a := 1; b := 2; h := { `a }; f := { " + make + u" , `a `:- 5 , `h , " + drop + u" , " + make +
                            u" , `b `:- 7 , `h , " + drop + u" };",
         u"h := { `b };"},
        // The debugger attached inside the second dictionary's life.
        {"debugger attached inside", u"a := 1; h := { `a }; f := { " + make + u" , `a `:- 5 , `h , " + drop + u" , " +
                                         make + u" , `b `:- 7 , `attach , `h , " + drop + u" };",
         u""},
        // A failure inside, and a break out of the calls.
        {"a failure inside", u"a := 1; h := { `a }; f := { " + make + u" , `a `:- 5 , `h , " + drop + u" , " + make +
                                 u" , `b `:- 7 , `h , `( `b `/ 0 `) , " + drop + u" };",
         u""},
        // Deeper than the dictionaries kept for reuse (each level's local
        // read after the levels below have gone).
        {"deep", u"a := 1; h := { `a }; r := { " + make + u" , `a `:- `copy_top , `pop , `if_then [ { `( `a `> 0 `) } , "
                     u"{ `( `a `- 1 `) , `r , `pop , `h } , { `h } ] , " + drop + u" }; f := { 40 , `r , `h };",
         u""},
    };
    // The values on the fast path: the local, then the global.
    CheckScriptCases(cases, "5 1 5 1 5 1 5 1");
}

// Locals of a recursion found at their places in each call's own
// dictionary (the place noted for their names through the shape of a
// dictionary they were found in, checked against the shape of the
// dictionary on top): on both paths with the
// debugger attached midway, a change between runs where given, and the
// values on the fast path. Each case runs f four times.
TEST(MivRecursionShapes, LocalsFoundAtTheirPlaces) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    // fib over a local n, `make` making the dictionary, `before` run
    // between the push and n's entry, `read` run before the branches.
    const auto fib = [&drop](const std::u16string& make, const std::u16string& before, const std::u16string& read) {
        return u"r := { " + make + u" , " + before + u"`n `:- `copy_top , `pop , " + read +
               u"`if_then [ { `( `n `< 2 `) } , { `n } , { `start_op , `( `n `- 1 `) , `r , `( `n `- 2 `) , `r , "
               u"`end_op `&add } ] , " + drop + u" }; f := { 10 , `r };";
    };
    const std::u16string plain = u"`new_dict \"\" 2";
    const std::vector<ExpectedRun> cases = {
        {{"one local", fib(plain, u"", u""), u""}, "55 55 55 55"},
        // Two and three locals, the recursive calls reading the second.
        {{"two locals",
          u"r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `m `:- `( `n `- 1 `) , `k `:- `( `m `- 1 `) , "
          u"`if_then [ { `( `n `< 2 `) } , { `n } , { `start_op , `m , `r , `k , `r , `end_op `&add } ] , " +
              drop + u" }; f := { 10 , `r };",
          u""},
         "55 55 55 55"},
        // Other capacities, the default one among them.
        {{"capacity 0", fib(u"`new_dict \"\" 0", u"", u""), u""}, "55 55 55 55"},
        {{"capacity 20", fib(u"`new_dict \"loc\" 20", u"", u""), u""}, "55 55 55 55"},
        // A text local beside n, read and compared on the way.
        {{"a text local", fib(plain, u"`t `:- \"ab\" , ", u"`if_then [ { `( `t `= \"ab\" `) } , { } , { `( 1 `/ 0 `) } ] , "),
          u""},
         "55 55 55 55"},
        // A global read inside, and one redefined between runs.
        {{"a global inside", u"one := 1; two := 2; " + fib(plain, u"", u"`( `n `+ `one `) , `pop , "),
          u"one := 5;"},
         ""},
        // A global compared with the local in the condition, redefined
        // between runs (kept over the calls while the local is found at
        // its place).
        {{"a global in the condition",
          u"two := 2; r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< `two `) } , { `n } , "
          u"{ `start_op , `( `n `- 1 `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , " + drop +
              u" }; f := { 10 , `r };",
          u"two := 3;"},
         ""},
        // n at another place in the calls below 6 (x added first there):
        // each call's dictionary has one of two layouts.
        {{"another place by depth",
          fib(plain, u"`if_then [ { `( `copy_top `< 6 `) } , { `x `:- 0 } ] , ", u""), u""},
         "55 55 55 55"},
        // Two layouts of two entries: x first below 6, after n from 6 on
        // (n's place in one layout is x's in the other).
        {{"two layouts of one size",
          fib(plain, u"`if_then [ { `( `copy_top `< 6 `) } , { `x `:- 0 } ] , ",
              u"`if_then [ { `( `n `> 5 `) } , { `x `:- 0 } ] , "),
          u""},
         "55 55 55 55"},
        // Calls of two layouts in turn, each call only reading its local.
        {{"two layouts in turn, one read",
          u"r := { `new_dict \"\" 2 , `if_then [ { `( `copy_top `> 2 `) } , { `m `:- 100 } ] , `n `:- `copy_top , "
          u"`pop , `( `n `+ 0 `) , " + drop + u" }; f := { 2 , `r , 3 , `r , 2 , `r , 3 , `r , 2 , `r , 3 , `r };",
          u""},
         "2 3 2 3 2 3 2 3 2 3 2 3 2 3 2 3 2 3 2 3 2 3 2 3"},
        // Calls of two layouts in turn (an entry m before n in every other
        // call): the elements reading n were last kept in a call of the
        // other layout, where n's place holds m.
        {{"layouts in turn",
          u"r := { `new_dict \"\" 2 , `if_then [ { `( `copy_top `> 2 `) } , { `m `:- 1 } ] , `n `:- `copy_top , `pop , "
          u"`( `n `+ 0 `) , `if_then [ { `( `n `< 3 `) } , { `( `n `* 10 `) } ] , " + drop +
              u" }; f := { 2 , `r , 3 , `r , 2 , `r , 3 , `r };",
          u""},
         ""},
        // The body redefined between runs so that n lies elsewhere.
        {{"a place moved between runs", fib(plain, u"", u""), fib(plain, u"`x `:- 0 , `y `:- 1 , ", u"")},
         "55 55 55 55"},
        // Two functions calling each other, each with its own local, both
        // dictionaries of the same first shape.
        {{"mutual recursion",
          u"a := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `n } , "
          u"{ `start_op , `( `n `- 1 `) , `b , `( `n `- 2 `) , `b , `end_op `&add } ] , " + drop +
              u" }; b := { `new_dict \"\" 2 , `k `:- `copy_top , `pop , `n `:- `k , `if_then [ { `( `n `< 2 `) } , "
              u"{ `k } , { `start_op , `( `k `- 1 `) , `a , `( `n `- 2 `) , `a , `end_op `&add } ] , " + drop +
              u" }; f := { 10 , `a };",
          u""},
         "55 55 55 55"},
        // The debugger attached at one depth of the recursion.
        {{"debugger attached midway", fib(plain, u"", u"`if_then [ { `( `n `= 3 `) } , { `attach } ] , "), u""}, ""},
        // A failure at one depth: the dictionaries above stay.
        {{"a failure inside", fib(plain, u"", u"`m `:- `( `n `- 2 `) , `( 10 `/ `m `) , `pop , "), u""}, ""},
        // Each call's dictionary copied on the dictionary stack before its
        // drop, n read again after the drop (the run fails there, on both
        // paths alike).
        {{"a dictionary kept past its drop",
          u"r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `n } , "
          u"{ `start_op , `( `n `- 1 `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , `set_stack 3 , `copy_top , "
          u"`set_stack 1 , " + drop + u" , `( `n `+ 0 `) , `pop , " + drop + u" }; f := { 10 , `r };",
          u""},
         ""},
        // A dictionary of n's layout that is not the call's on top (its n
        // is what the name stands for), and one without n.
        {{"another dictionary on top",
          fib(plain, u"", u"`new_dict \"\" 2 , `n `:- 100 , `( `n `+ 0 `) , `pop , " + drop +
                              u" , `new_dict \"\" 2 , `z `:- 1 , `( `n `+ `z `) , `pop , " + drop + u" , "),
          u""},
         "55 55 55 55"},
    };
    CompareAndCheckStacks(cases);
}

// NEW_DICT's dictionaries made in a spare's storage at once (no debugger,
// the spare's block capacity the one asked for), their entries appended by
// a step from the shape already known (only the shape follows where the
// masks already note the name), and the spare emptied at its drop: each
// new dictionary empty and named as made, entries that own texts and lists
// let go, names new to the masks noted, a table past the shaped entries,
// on both paths with the debugger attached midway and a change between
// runs where given. Each case runs f four times.
TEST(MivRecursionShapes, SparesTakenAtOnce) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::vector<ExpectedRun> cases = {
        // Capacities in turn (the spare of another capacity not taken),
        // the last dictionary left on the stack with its name and entries.
        {{"capacities and names in turn",
          u"f := { `new_dict \"a\" 2 , `x `:- 1 , " + drop + u" , `new_dict \"b\" 5 , `x `:- 2 , " + drop +
              u" , `new_dict \"c\" 2 , `x `:- 3 , " + drop + u" , `new_dict \"d\" 5 , `y `:- 4 , `y , " + drop +
              u" , `new_dict \"e\" 5 , `z `:- 5 , `z };",
          u""},
         "4 5 4 5 4 5 4 5"},
        // Four locals, two owning a text and a list, read in every call of
        // a recursion; the spares emptied of them.
        {{"four locals owning texts and lists",
          u"r := { `new_dict \"\" 4 , `n `:- `copy_top , `pop , `t `:- \"ab\" , `l `:- [ 1 , 2 ] , "
          u"`m `:- `( `n `- 1 `) , `if_then [ { `( `n `< 2 `) } , { `n } , { `start_op , `m , `r , "
          u"`( `n `- 2 `) , `r , `end_op `&add } ] , " + drop + u" }; f := { 10 , `r , `t };",
          u""},
         ""},
        // Names appended the first times (the masks not yet noting them)
        // from a shape whose step is known, a global of the same name read
        // below, before and after.
        {{"names new to the masks",
          u"p := 1; q := 2; g := { `p , `q }; f := { `g , `new_dict \"\" 2 , `p `:- 5 , `g , " + drop +
              u" , `g , `new_dict \"\" 2 , `p `:- 6 , `q `:- 7 , `g , " + drop + u" , `g };",
          u"q := 3;"},
         ""},
        // A table of twenty entries in one NEW_DICT dictionary (the shape
        // given up past sixteen), the steps known from the run before,
        // read by name.
        {{"a table past the shaped entries",
          u"f := { `new_dict \"t\" 4 , `a `:- 1 , `b `:- 2 , `c `:- 3 , `d `:- 4 , `e `:- 5 , `f1 `:- 6 , "
          u"`g `:- 7 , `h `:- 8 , `i `:- 9 , `j `:- 10 , `k `:- 11 , `l `:- 12 , `m `:- 13 , `n `:- 14 , "
          u"`o `:- 15 , `p `:- 16 , `q `:- 17 , `s `:- 18 , `a `:- 19 , `u `:- 20 , `start_op , `( `a `+ `u `) , "
          u"`( `q `+ `p `) , `end_op `&add , " + drop + u" };",
          u""},
         "72 72 72 72"},
        // The debugger attached while a spare's dictionary is on top.
        {{"debugger attached inside",
          u"f := { `new_dict \"\" 2 , `x `:- 1 , `attach , `x , " + drop + u" , `new_dict \"\" 2 , `x `:- 2 , "
          u"`x , " + drop + u" };",
          u""},
         ""},
        // f redefined between runs: other names and capacities.
        {{"redefined between runs",
          u"f := { `new_dict \"\" 2 , `x `:- 1 , `y `:- 2 , `( `x `+ `y `) , " + drop + u" };",
          u"f := { `new_dict \"z\" 3 , `y `:- 5 , `x `:- 6 , `( `x `- `y `) , " + drop + u" };"},
         "3 3 1 1"},
    };
    CompareAndCheckStacks(cases);
}

// Base cases a called IF_THEN runs where it chooses them, without a frame:
// stack work that leaves one object (`{ `pop , `pop , 1 }`), and an
// operation whose result takes the place of the objects under it
// (`{ `( ... `) , `pop `swap , `pop `swap }`); each through a name and
// through EXEC. Where an object they reach owns something, the operation
// fails, gives a decimal or cannot run at once, or the names or branches
// change between runs, or a debugger is attached midway, the run is the
// general one's (fast against general; f runs four times).
TEST(MivRecursionShapes, BaseCasesRunWhereChosen) {
    // g (a, n), n on top: n < 2 leaves 1 (stack work) or a + n (an
    // operation), n = 5 leaves a * 10; else g (a, n - 1) + g (a, n - 2).
    const auto g = [](const std::u16string& low) {
        return u"g := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + low +
               u" , { `( `copy_any 3 `= 5 `) } , { `( `copy_any 4 `* 10 `) , `pop `swap , `pop `swap } , "
               u"{ `start_op , `copy_any 3 , `( `copy_any 5 `- 1 `) , `g , `copy_any 4 , `( `copy_any 6 `- 2 `) , `g , "
               u"`end_op `&add , `pop `swap , `pop `swap } ] }; ";
    };
    const std::u16string one = u"{ `pop , `pop , 1 }";
    const std::u16string sum = u"{ `( `copy_any 4 `+ `copy_any 2 `) , `pop `swap , `pop `swap }";
    const std::u16string calls = u"f := { 7 , 6 , `g , 3 , 1 , `g , 4 , 5 , `g , 2 , 0 , `g };";
    const std::u16string execs =
        u"f := { 7 , 6 , `exec `custom 141 \"g\" , 3 , 1 , `exec `custom 141 \"g\" , 4 , 5 , "
        u"`exec `custom 141 \"g\" };";
    const std::vector<ScriptCase> cases = {
        {"one object left", g(one) + calls, u""},
        {"an operation's result left", g(sum) + calls, u""},
        {"one object left, through exec", g(one) + execs, u""},
        {"an operation's result left, through exec", g(sum) + execs, u""},
        // A text among the objects reached (not read by the conditions).
        {"a text reached by stack work", g(one) + u"f := { \"t\" , 1 , `g , \"u\" , 6 , `g };", u""},
        {"a text dropped under the result", g(u"{ `( `copy_any 3 `+ 1 `) , `pop `swap , `pop `swap }") +
                                                u"f := { \"t\" , 1 , `g , \"u\" , 6 , `g };",
         u""},
        // The operation fails (a division by 0), or gives a decimal.
        {"an operation that fails", g(u"{ `( 10 `/ `copy_any 2 `) , `pop `swap , `pop `swap }") + calls, u""},
        {"a decimal result", u"d := 0.5; " + g(u"{ `( `copy_any 3 `+ d `) , `pop `swap , `pop `swap }") + calls,
         u""},
        {"a text operand", g(sum) + u"f := { \"t\" , 1 , `g , 2 , 5 , `g };", u""},
        // Names and branches redefined between runs.
        {"the base case redefined", g(one) + calls, g(sum)},
        {"the operation's branch redefined", g(sum) + calls, g(u"{ `pop , 9 }")},
        {"a name in the operation redefined", u"d := 1; " + g(u"{ `( `copy_any 3 `+ d `) , `pop `swap , `pop `swap }") +
                                                  calls,
         u"d := 40;"},
        {"the name made a text", u"d := 1; " + g(u"{ `( `copy_any 3 `+ d `) , `pop `swap , `pop `swap }") + calls,
         u"d := \"x\";"},
        // The debugger attached midway, and at a call inside.
        {"the debugger attached midway", g(one) + calls, u"attach;"},
        {"the debugger attached inside", g(sum) + u"f := { 7 , 6 , `g , `attach , 4 , 5 , `g , 3 , 1 , `g };", u""},
    };
    for (const ScriptCase& c : cases)
        for (const int32_t bound : {0, 5, 9})
            CompareCompiledRuns(c.name, kAttach, c.setup, u"f", 4, 2, c.change, bound);
    // The values (no debugger): g (7, 6) = 70 + g (7, 4) = 108, g (3, 1) = 4,
    // g (4, 5) = 40, g (2, 0) = 2.
    const PathOutcome plain = RunOnPath(
        [&](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, g(sum) + u"f := { 7 , 6 , `g , 3 , 1 , `g , 4 , 5 , `g , 2 , 0 , `g };");
            codes.push_back(Cmd(u"f").Execute(in));
        },
        false);
    EXPECT_EQ(plain.codes, Codes(1, mivRC::SUCCESS));
    EXPECT_EQ(plain.shortStack, "108 4 40 2");
}

// `name` (k, n): fib (n) with the body k below n run by EXEC at every call
// (k never read otherwise).
static std::u16string ExecFib(const char16_t* name) {
    return std::u16string(name) +
           u" := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { `start_op , `swap , `copy_any 3 , "
           u"`( `copy_any 4 `- 1 `) , `copy_any 2 , `exec , `pop `swap , `swap , `copy_any 4 , `( `copy_any 4 `- 2 `) , "
           u"`copy_any 2 , `exec , `pop `swap , `pop `swap , `end_op `&add } ] }; ";
}

// Lists, bodies and texts passed along under a procedure's argument: copied
// (`copy_any k` of an object that owns something: a new reference) and
// dropped from under a result (runs of `pop swap` over objects that own a
// text or a list other references keep, or one whose last references are
// among those dropped), on both paths, with the names redefined between
// runs, the debugger attached midway and at a call inside, a failure
// inside, and nesting bounds. Each case runs `f` four times.
TEST(MivRecursionShapes, ListsAndTextsPassedAlong) {
    // fa (k, n), n on top: fib (n) with k copied to every call and left in
    // place (k never read).
    const std::u16string fa =
        u"fa := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { `start_op , `swap , `copy_any 3 , "
        u"`( `copy_any 4 `- 1 `) , `fa , `pop `swap , `swap , `copy_any 4 , `( `copy_any 4 `- 2 `) , `fa , "
        u"`pop `swap , `pop `swap , `end_op `&add } ] }; ";
    // fe (k, n): the same with the body below n run by EXEC at every call.
    const std::u16string fe = ExecFib(u"fe");
    // dr (a, b): copies of both, then a number over runs of one, two and
    // three pairs dropping copies and the originals.
    const std::u16string dr =
        u"dr := { `copy_any 2 , `copy_any 2 , `copy_any 4 , 5 , `pop `swap , `pop `swap , `pop `swap , "
        u"`copy_any 3 , `pop `swap , `pop `swap , `pop `swap }; ";
    const std::u16string p = u"p := [ 1 , 2 ]; t := \"tx\"; ";
    const std::vector<ScriptCase> cases = {
        {"a list passed", p + fa + u"f := { [ 3 , 4 ] , 9 , `fa , `pop `swap };", u""},
        {"a name's list passed", p + fa + u"f := { `p , 8 , `fa , `pop `swap , `p , 2 , `fa };", u""},
        {"a text passed", p + fa + u"f := { \"k\" , 9 , `fa , `pop `swap , `t , 7 , `fa };", u""},
        {"a body passed", p + fa + u"f := { `custom 141 \"fa\" , 9 , `fa , `pop `swap };", u""},
        {"a list of its own passed (its last references dropped)",
         p + fa + u"f := { `p , `copy_top , 8 , `fa , `pop `swap , `pop `swap };", u""},
        {"the body run by exec", p + fe + u"f := { `custom 141 \"fe\" , 10 , `copy_any 2 , `exec , `pop `swap };",
         u""},
        {"lists and texts dropped in runs", p + dr + u"f := { `p , `t , `dr , [ 5 ] , \"u\" , `dr };", u""},
        {"a list of its own dropped with its copies",
         p + dr + u"f := { `p , `copy_top , `copy_any 1 , 7 , `pop `swap , `pop `swap , `p , `copy_top , 4 , `dr , "
                  u"`t , `copy_top , `dr };",
         u""},
        // Names redefined between runs, the debugger attached, a failure.
        {"the procedure redefined", p + fa + u"f := { `p , 9 , `fa , `pop `swap };",
         u"fa := { `if_then [ { `( `copy_any 3 `< 5 `) } , { } , { `( `copy_any 3 `- 1 `) , `fa } ] };"},
        {"the list's name redefined", p + fa + u"f := { `p , 9 , `fa , `pop `swap , `p , 4 , `fa };",
         u"p := \"now a text\";"},
        {"the debugger attached midway", p + fe + u"f := { `custom 141 \"fe\" , 9 , `copy_any 2 , `exec , `pop `swap };",
         u"attach;"},
        {"the debugger attached inside", p + fa + u"f := { `p , 7 , `fa , `attach , `pop `swap , `t , 7 , `fa };", u""},
        {"a failure inside", p + fa + u"f := { `p , 9 , `fa , `pop `swap };",
         u"fa := { `if_then [ { `( `copy_any 3 `< 2 `) } , { `( 1 `/ 0 `) } , { `start_op , `swap , `copy_any 3 , "
         u"`( `copy_any 4 `- 1 `) , `fa , `pop `swap , `pop `swap , `end_op `&add } ] };"},
    };
    for (const ScriptCase& c : cases)
        for (const int32_t bound : {0, 6, 12})
            CompareCompiledRuns(c.name, kAttach, c.setup, u"f", 4, 2, c.change, bound);
    // The values and the list's references (no debugger): fib (9) = 34 and
    // fib (8) = 21 with p under them; p's list as held before the runs.
    uint32_t before = 0;
    uint32_t after = 0;
    const PathOutcome plain = RunOnPath(
        [&](HookedInterpreter& in, Codes& codes) {
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, p + fa + fe + dr +
                                     u"f := { `p , 9 , `fa , `pop `swap , `p , `t , `dr , `pop , "
                                     u"`custom 141 \"fe\" , 8 , `copy_any 2 , `exec , `pop `swap };");
            mivSequence* const list = TopBody(in, u"p");
            before = list->GetRefCount();
            codes.push_back(Cmd(u"f").Execute(in));
            after = list->GetRefCount();
        },
        false);
    EXPECT_EQ(plain.codes, Codes(1, mivRC::SUCCESS));
    EXPECT_EQ(plain.shortStack, "34 21");
    EXPECT_EQ(before, after);
}

// Operations whose result is pushed, over locals of a recursion read in
// each call's own dictionary (the operation's names last kept in a call at
// another depth: their places found through the dictionary's shape, and a
// global read inside the calls kept over them): other numbers of locals,
// the names defined in other orders, a global in the operation, two
// functions calling each other, operands the quick case leaves alone.
// On both paths with the debugger attached midway and a change between
// runs where given; the values on the fast path where given. Each case
// runs f four times.
TEST(MivRecursionShapes, OperationsOverLocalsAtTheirPlaces) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    // fib over a local n: `defs` run after n's entry is made, `one` the
    // right operand of the first subtraction, `two` that of the condition
    // and of the second, `extra` run before the branches.
    const auto fib = [&drop](const std::u16string& defs, const std::u16string& one, const std::u16string& two,
                             const std::u16string& extra) {
        return u"r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , " + defs + extra +
               u"`if_then [ { `( `n `< " + two + u" `) } , { `n } , { `start_op , `( `n `- " + one +
               u" `) , `r , `( `n `- " + two + u" `) , `r , `end_op `&add } ] , " + drop + u" }; f := { 10 , `r };";
    };
    const std::vector<ExpectedRun> cases = {
        {{"numbers", fib(u"", u"1", u"2", u""), u""}, "55 55 55 55"},
        // Locals for the subtrahends, defined after n and before it.
        {{"three locals", fib(u"`b `:- 2 , `a `:- 1 , ", u"`a", u"`b", u""), u""}, "55 55 55 55"},
        {{"locals defined before n",
          u"r := { `new_dict \"\" 2 , `b `:- 2 , `a `:- 1 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< `b `) } , "
          u"{ `n } , { `start_op , `( `n `- `a `) , `r , `( `n `- `b `) , `r , `end_op `&add } ] , " +
              drop + u" }; f := { 10 , `r };",
          u""},
         "55 55 55 55"},
        // The local on the right, the number on the left.
        {{"the local second", fib(u"`m `:- `( 0 `- 1 `) , ", u"1", u"2", u"`( 1 `- `m `) , `pop , "), u""},
         "55 55 55 55"},
        // Globals in the operations, one redefined between runs.
        {{"globals inside", u"one := 1; two := 2; " + fib(u"", u"`one", u"`two", u""), u"one := 2;"}, ""},
        // A name that is a local in some calls only (the others find the
        // caller's, or the global).
        {{"a local in some calls",
          u"x := 7; " + fib(u"`if_then [ { `( `n `> 5 `) } , { `x `:- `n } ] , ", u"1", u"2",
                            u"`( `n `+ `x `) , `pop , "),
          u"x := 9;"},
         ""},
        // Another dictionary on top with another name at n's place.
        {{"another name at the place",
          fib(u"", u"1", u"2", u"`new_dict \"\" 2 , `z `:- 5 , `( `n `+ `z `) , `pop , " + drop + u" , "), u""},
         "55 55 55 55"},
        // Two functions calling each other, their locals in other orders.
        {{"mutual recursion",
          u"a := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `d `:- 2 , `if_then [ { `( `n `< `d `) } , { `n } , "
          u"{ `start_op , `( `n `- 1 `) , `b , `( `n `- `d `) , `b , `end_op `&add } ] , " + drop +
              u" }; b := { `new_dict \"\" 2 , `d `:- 2 , `k `:- `copy_top , `pop , `n `:- `k , `if_then [ { `( `n `< 2 `) } , "
              u"{ `k } , { `start_op , `( `k `- 1 `) , `a , `( `n `- `d `) , `a , `end_op `&add } ] , " + drop +
              u" }; f := { 10 , `a };",
          u""},
         "55 55 55 55"},
        // Operands the quick case leaves to the general run: a decimal,
        // a text, a division (by zero at the bottom), a copy beside n.
        {{"a decimal local", fib(u"`h `:- 0.5 , ", u"1", u"2", u"`( `n `+ `h `) , `pop , "), u""}, "55 55 55 55"},
        {{"a text local", fib(u"`t `:- \"ab\" , ", u"1", u"2", u"`( `t `+ `n `) , `pop , "), u""}, ""},
        {{"a division", fib(u"", u"1", u"2", u"`( 100 `/ `n `) , `pop , "), u""}, ""},
        {{"a copy beside", fib(u"", u"1", u"2", u"`( `copy_any 3 `+ `n `) , `pop , "), u""}, ""},
        // Sums that wrap.
        {{"a wrapping sum", fib(u"`big `:- 2147483647 , ", u"1", u"2", u"`( `big `+ `n `) , `pop , "), u""},
         "55 55 55 55"},
        // The debugger attached at one depth.
        {{"debugger attached midway", fib(u"", u"1", u"2", u"`if_then [ { `( `n `= 3 `) } , { `attach } ] , "), u""},
         ""},
        // The body redefined between runs: n's place held by another name.
        {{"a place moved between runs", fib(u"`a `:- 1 , ", u"`a", u"2", u""),
          u"r := { `new_dict \"\" 2 , `a `:- 1 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `n } , "
          u"{ `start_op , `( `n `- `a `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , " + drop + u" };"},
         "55 55 55 55"},
    };
    CompareAndCheckStacks(cases);
}

// `owncopy`: the object on top replaced by a deep copy of its own (a body
// with new sequences, which nothing else holds).
constexpr uint32_t kOwnCopy = 9706;
static void DefineOwnCopy(HookedInterpreter& in) {
    in.hooks[kOwnCopy] = [](HookedInterpreter& h) {
        mivObject top;
        mivResult result = h.GetObjectStack().Pop(top);
        if (result != mivRC::SUCCESS) return result;
        mivObject copy;
        result = copy.DeepCopy(top);
        if (result != mivRC::SUCCESS) return result;
        return h.GetObjectStack().Push(copy);
    };
    Define(in, u"owncopy", Exe(kOwnCopy));
}

// Bodies run by EXEC as calls (popped off the stack with their reference,
// which the branch's frame takes over or which is let go at once where a
// base case or nothing is chosen; a body fetched by its name's text pushed
// with one count up): fetched by text, passed as an argument, a copy of
// its own whose last reference is the stack's (let go with the base case
// or held by the branch's frame alone), with base cases of stack work,
// names redefined between runs, the debugger attached midway and inside,
// a failure and a BREAK inside, under nesting bounds. Both paths, four
// runs of f a case; after each run the probe notes g's references and the
// live containers, which the paths must leave alike.
// Each setup compiled (the owning copy defined) and f run once on the plain
// path, without a debugger: f succeeds and leaves `expected` on the stack.
void ExpectValuesWithoutDebugger(const std::vector<std::pair<std::u16string, std::string>>& cases) {
    for (const auto& [setup, expected] : cases) {
        const PathOutcome plain = RunOnPath(
            [&setup = setup](HookedInterpreter& in, Codes& codes) {
                DefineOwnCopy(in);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, setup);
                codes.push_back(Cmd(u"f").Execute(in));
            },
            false);
        EXPECT_EQ(plain.codes, Codes(1, mivRC::SUCCESS)) << expected;
        EXPECT_EQ(plain.shortStack, expected);
    }
}

// A probe for CompareCopiedBodyCases: the references of the body held by
// the first of `names` that has one and the containers live since the
// first run, with the object stack's size where `withStack`.
std::function<void(HookedInterpreter&, size_t)> BodyProbe(std::vector<const char16_t*> names, bool withStack) {
    return [names, withStack](HookedInterpreter& in, size_t live) {
        mivSequence* body = nullptr;
        for (const char16_t* name : names) {
            const mivDictEntry* entry = in.GetDictStack().FindDictEntry(std::u16string_view(name));
            if (body == nullptr && entry != nullptr) body = SequenceIn(entry->object);
        }
        in.probe += (body != nullptr ? std::to_string(body->GetRefCount()) : "-") + "/" +
                    std::to_string(static_cast<int64_t>(mivLiveContainers()) - static_cast<int64_t>(live)) + " ";
        if (withStack) in.probe += std::to_string(in.GetObjectStack().GetCount()) + " ";
    };
}

// Runs each case on both paths without a bound and at two nesting bounds,
// four runs each (the change compiled before the third), with the midway
// attach and the owning copy defined; `probe` notes what it sees after each
// run, given the live containers counted before the first.
template <typename Probe>
void CompareCopiedBodyCases(const std::vector<ScriptCase>& cases, std::array<int32_t, 2> bounds, Probe probe) {
    for (const ScriptCase& c : cases) {
        for (const int32_t bound : {0, bounds[0], bounds[1]}) {
            const std::string label = std::string(c.name) + (bound > 0 ? " (bound " + std::to_string(bound) + ")" : "");
            CompareOnBothPaths(label, [&c, bound, &probe](HookedInterpreter& in, Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                DefineOwnCopy(in);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, c.setup);
                if (bound > 0) in.SetMaxDepth(bound);
                const size_t live = mivLiveContainers();
                for (int run = 0; run < 4; ++run) {
                    if (run == 2 && !c.change.empty()) CompileText(context, c.change);
                    codes.push_back(Cmd(u"f").Execute(in));
                    probe(in, live);
                }
            });
        }
    }
}

TEST(MivRecursionShapes, ExecOfBodiesHandedOn) {
    // g (n): fib through `exec custom 141 "g"`, `low` its base case, `hook`
    // run first in the recursive branch.
    const auto g = [](const std::u16string& low, const std::u16string& hook) {
        return u"g := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + low + u" , { " + hook +
               u"`start_op , `swap , `( `copy_any 3 `- 1 `) , `exec `custom 141 \"g\" , `swap , "
               u"`( `copy_any 3 `- 2 `) , `exec `custom 141 \"g\" , `pop `swap , `end_op `&add } ] }; ";
    };
    // p (a, b): lattice paths through exec, base cases `{ pop , pop , 1 }`.
    const std::u16string p =
        u"p := { `if_then [ { `( `copy_any 3 `= 0 `) } , { `pop , `pop , 1 } , { `( `copy_any 4 `= 0 `) } , "
        u"{ `pop , `pop , 1 } , { `start_op , `( `copy_any 5 `- 1 `) , `copy_any 3 , `exec `custom 141 \"p\" , "
        u"`copy_any 4 , `( `copy_any 6 `- 1 `) , `exec `custom 141 \"p\" , `end_op `&add , `pop `swap , "
        u"`pop `swap } ] }; ";
    // e (k, n): fib with the body k below n run by exec at every call.
    const std::u16string e = ExecFib(u"e");
    // s (n): stack work that leaves two objects below 2, else n - 1 by exec.
    const std::u16string s =
        u"s := { `if_then [ { `( `copy_any 3 `< 2 `) } , { `copy_top } , { `( `copy_any 3 `- 1 `) , `pop `swap , "
        u"`exec `custom 141 \"s\" } ] }; ";
    const std::u16string fib = g(u"{ }", u"");
    // A deep copy of g (`owncopy`) run by exec through copies of it (at 2
    // and 6, its form made), then with its only reference on the stack at
    // 1 (a base case); another copy run at 2 and 1, then alone at 7 (its
    // branch's frame the copy's only holder).
    const std::u16string own =
        u"f := { `custom 141 \"g\" , `owncopy , 2 , `copy_any 2 , `exec , `pop , 6 , `copy_any 2 , "
        u"`exec , `swap , 1 , `swap , `exec , `custom 141 \"g\" , `owncopy , 2 , `copy_any 2 , `exec , "
        u"`pop , 1 , `copy_any 2 , `exec , `pop , 7 , `swap , `exec };";
    const std::vector<ScriptCase> cases = {
        {"fetched by its name's text", fib + u"f := { 9 , `exec `custom 141 \"g\" , 1 , `exec `custom 141 \"g\" };",
         u""},
        {"base cases of stack work", p + u"f := { 5 , 3 , `exec `custom 141 \"p\" , 0 , 2 , `exec `custom 141 \"p\" };",
         u""},
        {"stack work leaving two", s + u"f := { 4 , `exec `custom 141 \"s\" , 1 , `exec `custom 141 \"s\" };", u""},
        {"passed as an argument", e + u"f := { `custom 141 \"e\" , 10 , `copy_any 2 , `exec , `pop `swap };", u""},
        {"a copy of its own, its last reference on the stack", fib + own, u""},
        {"a base case of one object", g(u"{ `pop , 1 }", u"") + own, u""},
        // Names redefined between runs.
        {"the body redefined", fib + u"f := { 9 , `exec `custom 141 \"g\" };", g(u"{ `pop , 5 }", u"")},
        {"the body made a number", fib + u"f := { 9 , `exec `custom 141 \"g\" };", u"g := 3;"},
        {"the copy's body redefined", fib + own, g(u"{ `( `copy_any 3 `+ 1 `) , `pop `swap }", u"")},
        // The debugger attached midway and inside.
        {"the debugger attached midway", fib + own, u"attach;"},
        {"the debugger attached inside",
         u"h := { `if_then [ { `( `copy_any 3 `= 5 `) } , { `attach } ] }; " + g(u"{ }", u"`h , ") +
             u"f := { 8 , `exec `custom 141 \"g\" };",
         u""},
        // A failure and a BREAK inside.
        {"a failure inside", g(u"{ `( 1 `/ `copy_any 2 `) , `pop `swap }", u"") + own, u""},
        {"a BREAK inside", g(u"{ `break }", u"") + u"f := { 9 , `exec `custom 141 \"g\" };", u""},
    };
    CompareCopiedBodyCases(cases, {6, 12}, BodyProbe({u"g", u"p", u"e", u"s"}, false));
    // The values (no debugger): fib (9) = 34 and 1; p (5, 3) = 56 and
    // p (0, 2) = 1; fib (6) = 8, 1 and fib (7) = 13 from the copies.
    ExpectValuesWithoutDebugger({
        {fib + u"f := { 9 , `exec `custom 141 \"g\" , 1 , `exec `custom 141 \"g\" };", "34 1"},
        {p + u"f := { 5 , 3 , `exec `custom 141 \"p\" , 0 , 2 , `exec `custom 141 \"p\" };", "56 1"},
        {fib + own, "8 1 13"}});
}

// EXEC right after the entry fetched by its text (`exec custom 141 "g"`):
// where the entry is a body of one IF_THEN, run without the copy pushed and
// popped; any other entry pushed and run as EXEC runs it. Beside them, EXEC
// after a copy of a body (`exec copy_any 2`), whose copy is pushed, with
// the same changes. Fast against general at three nesting bounds, with the
// entries changed between runs (another body, a number, a text, a newer
// entry of the name in a dictionary pushed over it), inside the run (the
// body replaced or its copied object dropped while its branch runs, so
// that the frame's reference is its last), the debugger attached midway
// and inside, a failure and a BREAK inside; the probe notes the body's
// references, the live containers and the stack's size after each run.
TEST(MivRecursionShapes, ExecOfEntriesFetchedByTextAgree) {
    // g (n): fib through `exec custom 141 "g"`, `low` its base case, `hook`
    // run first in the recursive branch.
    const auto g = [](const std::u16string& low, const std::u16string& hook) {
        return u"g := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + low + u" , { " + hook +
               u"`start_op , `swap , `( `copy_any 3 `- 1 `) , `exec `custom 141 \"g\" , `swap , "
               u"`( `copy_any 3 `- 2 `) , `exec `custom 141 \"g\" , `pop `swap , `end_op `&add } ] }; ";
    };
    const std::u16string fib = g(u"{ }", u"");
    const std::u16string twice = u"f := { 9 , `exec `custom 141 \"g\" , 1 , `exec `custom 141 \"g\" };";
    // h: a body of no IF_THEN, and one whose IF_THEN is not all of it.
    const std::u16string plain = u"h := { `( `copy_any 2 `+ 1 `) , `pop `swap }; ";
    const std::u16string more = u"h := { 2 , `pop , `if_then [ { `( `copy_any 3 `< 2 `) } , { `pop , 7 } ] }; ";
    const std::u16string callH = u"f := { 4 , `exec `custom 141 \"h\" , 1 , `exec `custom 141 \"h\" };";
    // e (k, n): fib with the body k below n run by `exec copy_any 2`.
    const auto e = [](const std::u16string& low, const std::u16string& hook) {
        return u"e := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + low + u" , { " + hook +
               u"`start_op , `swap , `copy_any 3 , `( `copy_any 4 `- 1 `) , `copy_any 2 , `exec , `pop `swap , "
               u"`swap , `copy_any 4 , `( `copy_any 4 `- 2 `) , `copy_any 2 , `exec , `pop `swap , `pop `swap , "
               u"`end_op `&add } ] }; ";
    };
    const std::u16string efib = e(u"{ }", u"");
    const std::u16string callE = u"f := { `custom 141 \"e\" , 9 , `copy_any 2 , `exec , `pop `swap };";
    // b drops its own copied object (below n) in its branch.
    const std::u16string b = u"b := { `if_then [ { `( `copy_any 3 `< 5 `) } , { `pop `swap , `( `copy_any 3 `+ 1 `) } ] }; ";
    const std::vector<ScriptCase> cases = {
        {"a body of one IF_THEN", fib + twice, u""},
        {"a copy of a body of one IF_THEN", efib + callE, u""},
        {"a copy whose only other reference is the stack's",
         efib + u"f := { `custom 141 \"e\" , `owncopy , 9 , `copy_any 2 , `exec , `pop `swap };", u""},
        {"a copy dropped while it runs, its frame's the last reference",
         b + u"f := { `custom 141 \"b\" , `owncopy , 3 , `copy_any 2 , `exec , 4 , `copy_any 3 , `exec };", u""},
        {"a copy of a body of no IF_THEN", plain + u"f := { `custom 141 \"h\" , 3 , `copy_any 2 , `exec };", u""},
        {"a copy of a list", u"f := { [ 1 , 2 ] , `copy_any 1 , `exec };", u""},
        {"a copy of a text", u"h := { 5 }; f := { \"h\" , `copy_any 1 , `exec };", u""},
        {"a body of no IF_THEN", plain + callH, u""},
        {"an IF_THEN after other elements", more + callH, u""},
        {"a list", u"h := [ 1 , 2 ]; " + callH, u""},
        {"a number", u"h := 5; " + callH, u""},
        {"a text", u"h := \"g\"; " + callH, u""},
        {"bound to nothing", u"f := { 4 , `exec `custom 141 \"nothing\" };", u""},
        // Changed between runs.
        {"the body redefined", fib + twice, g(u"{ `pop , 5 }", u"")},
        {"the body made a number", fib + twice, u"g := 3;"},
        {"the body made a text", fib + twice, u"g := \"x\";"},
        {"a plain body made one IF_THEN", plain + callH, u"h := { `if_then [ { `( `copy_any 3 `< 2 `) } , { 8 } ] };"},
        {"a newer entry of the name above", fib + twice,
         u"new_dict \"d\" 4; " + g(u"{ `( `copy_any 3 `+ 10 `) , `pop `swap }", u"")},
        {"the copied body redefined", efib + callE, e(u"{ `pop , 5 }", u"")},
        {"the copied body made a list", efib + callE, u"e := [ 1 ];"},
        // Changed inside.
        {"the body replaced while it runs", g(u"{ }", u"`g := 4 , ") + twice, u""},
        // The debugger, a failure, a BREAK.
        {"the debugger attached midway", fib + twice, u"attach;"},
        {"the debugger attached inside",
         u"k := { `if_then [ { `( `copy_any 3 `= 5 `) } , { `attach } ] }; " + g(u"{ }", u"`k , ") +
             u"f := { 8 , `exec `custom 141 \"g\" };",
         u""},
        {"a failure inside", g(u"{ `( 1 `/ `copy_any 2 `) , `pop `swap }", u"") + twice, u""},
        {"a BREAK inside", g(u"{ `break }", u"") + twice, u""},
        {"the debugger attached inside a copy's run",
         u"k := { `if_then [ { `( `copy_any 3 `= 5 `) } , { `attach } ] }; " + e(u"{ }", u"`k , ") + callE, u""},
        {"a failure inside a copy's run", e(u"{ `( 1 `/ `copy_any 2 `) , `pop `swap }", u"") + callE, u""},
        {"a BREAK inside a copy's run", e(u"{ `break }", u"") + callE, u""},
    };
    CompareCopiedBodyCases(cases, {6, 12}, BodyProbe({u"g", u"h", u"e", u"b"}, true));
    // The values (no debugger): fib (9) = 34 and fib (1) = 1 by the text,
    // fib (9) = 34 by a copy.
    ExpectValuesWithoutDebugger({{fib + twice, "34 1"}, {efib + callE, "34"}});
}

// Arguments that own something (texts, lists, bodies) passed down a
// recursion and dropped from under the result by SWAP POP pairs one at a
// time: a base case of one pair, and the last pair of a run whose other
// pairs drop numbers. Texts (literal, a name's, empty), lists and bodies
// shared with the body's elements or a name's entry, a list whose last
// reference is the stack's (a copy of its own), a decimal beside them;
// names redefined between runs, the debugger attached midway, a failure
// and a BREAK inside, under nesting bounds. Both paths, four runs of f a
// case; after each run the probe notes the references of p's list and the
// live containers.
TEST(MivRecursionShapes, OwningArgumentsDroppedPairByPair) {
    // q (w, x, y, n): fib (n), w, x and y passed on in turn (q (x, y, w,
    // n - 1) + q (y, w, x, n - 2)), the result left in place of all four
    // (`base` the case below 2, `hook` run first in the recursive branch).
    const auto r = [](const std::u16string& base, const std::u16string& hook) {
        return u"q := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + base + u" , { " + hook +
               u"`start_op , `copy_any 4 , `copy_any 4 , `copy_any 7 , `( `copy_any 7 `- 1 `) , `q , "
               u"`copy_any 4 , `copy_any 7 , `copy_any 7 , `( `copy_any 8 `- 2 `) , `q , `end_op `&add , "
               u"`pop `swap , `pop `swap , `pop `swap , `pop `swap } ] }; ";
    };
    const std::u16string fib = r(u"{ `pop `swap , `pop `swap , `pop `swap }", u"") +
                               u"p := [ 1 , 2 ]; t := \"name's\"; ";
    const auto f = [](const std::u16string& v) {
        return u"f := { " + v + u" , 2 , 3 , 9 , `q , " + v + u" , 2 , 3 , 1 , `q , " + v +
               u" , 2 , 3 , 4 , `q };";
    };
    const std::vector<ScriptCase> cases = {
        {"a text", fib + f(u"\"abc\""), u""},
        {"a name's text", fib + f(u"`t"), u""},
        {"an empty text", fib + f(u"\"\""), u""},
        {"a list of the body", fib + f(u"[ 1 , 2 , 3 ]"), u""},
        {"a name's list", fib + f(u"`p"), u""},
        {"a body", fib + f(u"{ 1 }"), u""},
        {"a list of its own", fib + f(u"`p , `owncopy"), u""},
        {"a decimal", fib + f(u"2.5"), u""},
        // Names redefined between runs.
        {"the text made a list", fib + f(u"`t"), u"t := [ 4 ];"},
        {"the list made a number", fib + f(u"`p"), u"p := 7;"},
        {"the base case redefined", fib + f(u"`p"), r(u"{ `pop `swap , `swap , `pop , `pop `swap }", u"")},
        {"the base case dropping one by one", fib + f(u"`t"),
         r(u"{ `pop `swap , 0 , `pop , `pop `swap , 0 , `pop , `pop `swap }", u"")},
        // The debugger attached midway and inside.
        {"the debugger attached midway", fib + f(u"`p"), u"attach;"},
        {"the debugger attached inside",
         u"h := { `if_then [ { `( `copy_any 3 `= 5 `) } , { `attach } ] }; " +
             r(u"{ `pop `swap , `pop `swap , `pop `swap }", u"`h , ") +
             u"p := [ 1 , 2 ]; " + f(u"`p"),
         u""},
        // A failure and a BREAK inside.
        {"a failure inside",
         r(u"{ `( 1 `/ `copy_any 2 `) , `pop `swap , `pop `swap , `pop `swap , `pop `swap }", u"") +
             u"p := [ 1 , 2 ]; " + f(u"`p"),
         u""},
        {"a BREAK inside", r(u"{ `break }", u"") + u"p := [ 1 , 2 ]; " + f(u"`p"), u""},
    };
    CompareCopiedBodyCases(cases, {7, 14}, [](HookedInterpreter& in, size_t live) {
        const mivDictEntry* entry = in.GetDictStack().FindDictEntry(std::u16string_view(u"p"));
        const mivSequence* list = entry != nullptr ? SequenceIn(entry->object) : nullptr;
        in.probe += (list != nullptr ? std::to_string(list->GetRefCount()) : "-") + "/" +
                    std::to_string(static_cast<int64_t>(mivLiveContainers()) - static_cast<int64_t>(live)) +
                    "/" + std::to_string(in.GetObjectStack().GetCount()) + " ";
    });
    // The values (no debugger): fib (9) = 34, fib (1) = 1, fib (4) = 3, the
    // argument gone.
    for (const std::u16string v : {u"\"abc\"", u"`p", u"{ 1 }", u"`p , `owncopy"}) {
        const PathOutcome plain = RunOnPath(
            [&fib, &f, &v](HookedInterpreter& in, Codes& codes) {
                DefineOwnCopy(in);
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, fib + f(v));
                codes.push_back(Cmd(u"f").Execute(in));
            },
            false);
        EXPECT_EQ(plain.codes, Codes(1, mivRC::SUCCESS));
        EXPECT_EQ(plain.shortStack, "34 1 3");
    }
}

// Texts held by a name passed down a recursion and dropped from under the
// results by runs of SWAP POP pairs and by base cases of stack work (the
// runs over objects that own nothing are taken at once, those over a text
// go the general way): fast against general, the probe notes the name's
// text's references after each run, so that a text dropped without its
// release shows.
TEST(MivRecursionShapes, TextsDroppedUnderResultsLetGo) {
    const auto r = [](const std::u16string& base) {
        return u"q := { `if_then [ { `( `copy_any 3 `< 2 `) } , " + base +
               u" , { `start_op , `copy_any 4 , `copy_any 4 , `copy_any 7 , `( `copy_any 7 `- 1 `) , `q , "
               u"`copy_any 4 , `copy_any 7 , `copy_any 7 , `( `copy_any 8 `- 2 `) , `q , `end_op `&add , "
               u"`pop `swap , `pop `swap , `pop `swap , `pop `swap } ] }; t := \"name's\"; ";
    };
    const std::u16string runs = u"{ `pop `swap , `pop `swap , `pop `swap }";
    // p (a, b): two arguments, base cases `{ pop , pop , 1 }`, a text under both.
    const std::u16string p =
        u"p := { `if_then [ { `( `copy_any 3 `= 0 `) } , { `pop , `pop , 1 } , { `( `copy_any 4 `= 0 `) } , "
        u"{ `pop , `pop , 1 } , { `start_op , `( `copy_any 5 `- 1 `) , `copy_any 3 , `p , `copy_any 4 , "
        u"`( `copy_any 6 `- 1 `) , `p , `end_op `&add , `pop `swap , `pop `swap } ] }; t := \"name's\"; ";
    const std::vector<ScriptCase> cases = {
        {"first of four", r(runs) + u"f := { `t , 2 , 3 , 9 , `q , `t , 2 , 3 , 1 , `q };", u""},
        {"second of four", r(runs) + u"f := { 2 , `t , 3 , 9 , `q , 2 , `t , 3 , 1 , `q };", u""},
        {"all but the count", r(runs) + u"f := { `t , `t , `t , 8 , `q };", u""},
        {"one by one in the base case", r(u"{ `pop `swap , 0 , `pop , `pop `swap , 0 , `pop , `pop `swap }") +
             u"f := { `t , 2 , `t , 8 , `q };", u""},
        {"numbers only, the text below", r(runs) + u"f := { `t , 1 , 2 , 3 , 9 , `q , `pop `swap };", u""},
        {"under two arguments", p + u"f := { `t , 4 , 3 , `p , `pop `swap , 0 , `t , `p };", u""},
        {"the text made a number between runs", r(runs) + u"f := { `t , 2 , 3 , 9 , `q };", u"t := 5;"},
        {"the debugger attached midway", r(runs) + u"f := { `t , 2 , `t , 9 , `q };", u"attach;"},
    };
    CompareCopiedBodyCases(cases, {7, 14}, [](HookedInterpreter& in, size_t) {
        const mivDictEntry* entry = in.GetDictStack().FindDictEntry(std::u16string_view(u"t"));
        in.probe += (entry != nullptr && entry->object.GetType() == mivType::STR
                         ? std::to_string(entry->object.GetString().RefCount())
                         : "-") +
                    "/" + std::to_string(in.GetObjectStack().GetCount()) + " ";
    });
}

// Names read after commands that work on the object stack's objects alone
// (a list made, an element read, a copy of the top, a size, a type): the
// names kept before them stay kept. A recursion's local list, a list
// argument in a loop, names redefined between runs, names defined between
// such commands, a failing element read, the dictionary stack made current
// around a copy of its top (the names found again in the copy and below
// it), the debugger attached midway and inside. Both paths, four runs of
// f a case, under nesting bounds.
TEST(MivRecursionShapes, NamesKeptOverListCommands) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    // r (n): fib with a local list [ n - 1 , n - 2 ] read by get.
    const auto r = [&drop](const std::u16string& hook) {
        return u"r := { `if_then [ { `( `copy_any 3 `< 2 `) } , { } , { " + hook +
               u"`new_dict \"\" 2 , `start_seq , `( `copy_any 4 `- 1 `) , `( `copy_any 5 `- 2 `) , `end_seq , "
               u"`l `:- `copy_top , `pop , `start_op , `l , `get 1 , `pop `swap , `r , `l , `get 2 , `pop `swap , "
               u"`r , `end_op `&add , " + drop + u" , `pop `swap } ] }; ";
    };
    // g (s): the first and last of three elements added, s dropped.
    const std::u16string g = u"defr := { `set_cur_act 4 }; lst := [ 1 , 5 , 2 ]; n := 0; g := { 1 , `get , `swap , 3 , `get , `swap , `pop , "
                             u"`( `copy_any 4 `+ `copy_any 2 `) , `pop `swap , `pop `swap }; ";
    const std::u16string loop = u"f := { `do_for defr { `pop , `lst , `g , `n `:= `( `n `+ `copy_any 2 `) , `pop } 1 1 5 , `n };";
    const std::vector<ScriptCase> cases = {
        {"a local list", r(u"") + u"f := { 9 , `r };", u""},
        {"a list argument in a loop", g + loop, u""},
        {"the list's name redefined", g + loop, u"lst := [ 4 , 5 , 6 ];"},
        {"the called body redefined", r(u"") + u"f := { 9 , `r };", u"r := { `( `copy_any 3 `* 2 `) , `pop `swap };"},
        {"names defined between them",
         u"x := 1; f := { `new_dict \"\" 2 , [ 1 , 2 ] , `y `:- `copy_top , `pop , `y , `get 1 , `pop `swap , `x , "
         u"`z `:- 5 , `start_seq , `z , `x , `end_seq , `size , `y , `size , `x `:- 7 , `x , `get_type , `pop , `x , " +
             drop + u" , `x };",
         u""},
        {"an element read that fails", g + u"f := { `n , `lst , 7 , `get , `n };", u""},
        {"the dictionary stack current around a copy of its top",
         u"x := 1; f := { `x , `set_stack 3 , `copy_top , `count , `pop , `set_stack 1 , `x `:= 5 , `x , [ `x ] , "
         u"`set_stack 3 , `pop , `set_stack 1 , `x , [ `x ] , `copy_top , `size };",
         u""},
        // At every call of a recursion, x counted up and a new entry x
        // added by the command itself (the next call's x is the new one).
        {"an entry added at every call",
         u"x := 1; q := { `if_then [ { `( `copy_any 3 `< 1 `) } , { } , { `x `:= `( `x `+ 1 `) , `copy_top , "
         u"`start_seq , `end_seq , `pop , 5 , \"x\" , `swap , `swap , `new_dict_item , `( `copy_any 3 `- 1 `) , `q , "
         u"`pop } ] }; f := { 3 , `q , `x , `count };",
         u""},
        // Copies of the top that own something: a text made shorter (the
        // copy's own text), a body run, a list shared with its entry changed
        // through the copy; s made a list between runs (TRUNC fails).
        {"copies of a text, a body and a list",
         u"s := \"ab \"; b := { 5 }; lst := [ 1 , 2 ]; f := { `s , `copy_top , `trunc , `size , `swap , `size , "
         u"`b , `copy_top , `exec , `lst , `copy_top , 7 , 1 , `put , `get 1 , `lst , `get 1 , `s };",
         u"s := [ 3 ];"},
        {"the debugger attached midway", r(u"") + u"f := { 9 , `r };", u"attach;"},
        {"the debugger attached inside",
         u"h := { `if_then [ { `( `copy_any 3 `= 4 `) } , { `attach } ] }; " + r(u"`h , ") + u"f := { 8 , `r };", u""},
    };
    for (const ScriptCase& c : cases)
        for (const int32_t bound : {0, 6, 12})
            CompareCompiledRuns(c.name, kAttach, c.setup, u"f", 4, 2, c.change, bound);
    // The values (no debugger): fib (9) = 34 at every run; 5 passes of 3
    // added to n, 15 more at every run.
    for (const auto& [setup, expected] : std::vector<std::pair<std::u16string, std::string>>{
             {r(u"") + u"f := { 9 , `r };", "34 34 34 34"}, {g + loop, "15 30 45 60"}}) {
        const PathOutcome plain = RunOnPath(
            [&setup = setup](HookedInterpreter& in, Codes& codes) {
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, setup);
                for (int run = 0; run < 4; ++run) codes.push_back(Cmd(u"f").Execute(in));
            },
            false);
        EXPECT_EQ(plain.codes, Codes(4, mivRC::SUCCESS));
        EXPECT_EQ(plain.shortStack, expected);
    }
}

namespace {

// A custom type's handler whose copies and action checks change what names
// stand for, as an application's handler may: the type says how. 17: an
// entry x added to the top dictionary (101, 102, ...); 18: the dictionary
// `held` (x 50) pushed onto the dictionary stack, or taken off where it is
// on top; 19: the dictionary stack made the current stack; 20: the midway
// debugger attached. An action's check always does it; a copy does it where
// the copied object's value is 1 (the copy's value 0), and the copy of an
// object of value 2 has value 1 (an element read gives an object whose
// copy does it).
class NameChangingTypes : public mivCustomTypeHandler {
public:
    mivResult CheckAction(uint8_t, uint8_t type) override {
        Change(type);
        return mivRC::SUCCESS;
    }
    void Copy(mivObject& target, const mivObject& source) override {
        const int32_t value = source.GetInt();
        target.SetValue(mivValue(value == 2 ? 1 : 0));
        if (value == 1) Change(source.GetType());
    }
    void Change(uint8_t type) {
        if (in == nullptr) return;
        mivDictStack& dictionaries = in->GetDictStack();
        switch (type) {
        case 17: dictionaries.Top()->GetDictionary()->Add(u"x", Int(100 + ++added)); break;
        case 18:
            if (dictionaries.Top()->GetDictionary() == held.GetDictionary()) {
                mivObject dropped;
                EXPECT_EQ(dictionaries.Pop(dropped), mivRC::SUCCESS);
            } else {
                mivObject pushed;
                pushed = held;
                EXPECT_EQ(dictionaries.Push(pushed), mivRC::SUCCESS);
            }
            break;
        case 19: in->SetCurrentStack(mivInterpreter::kDictStackId); break;
        case 20: mivDebugSlot = in->midwayDebugger; break;
        default: break;
        }
    }
    HookedInterpreter* in = nullptr;
    mivObject held;
    int32_t added = 0;
};

// A number as MIV text.
std::u16string Number(int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// An object of a custom type with a value.
mivObject Custom(uint8_t type, int32_t value) {
    mivObject custom;
    custom.SetValue(mivValue(value));
    custom.SetType(type);
    return custom;
}

}  // namespace

// Names read again after a command of the object stack's (an element read,
// a copy of the top, an action set) whose run changes what they stand for
// through a custom type's handler: an entry added, a dictionary pushed or
// taken off, the dictionary stack made current (and its two top
// dictionaries swapped where they lie before the read), the debugger
// attached. g reads x before the command and after it, under the same
// stamp unless the command moved it. Both paths, four runs of f a case.
TEST(MivRecursionShapes, NamesChangedByAStackCommand) {
    NameChangingTypes handler;
    mivCustomTypeHandler* previous = mivSetCustomTypeHandler(&handler);
    const struct {
        const char* name;
        const char16_t* command;  // after `objs , K`, K the object's place in objs
        int32_t first;            // K of type 17
    } commands[] = {
        {"an element read", u"`get", 5},
        {"a copy of the top", u"`get , `copy_top", 9},
        {"an action set", u"`get , 4 , `set_cur_act", 1},
    };
    const struct {
        const char* name;
        const char16_t* before;  // after the command, before g's second read
        const char16_t* after;
    } changes[] = {
        {"an entry added", u"", u""},
        {"a dictionary pushed or taken off", u"", u""},
        {"the dictionary stack made current", u"`swap , ", u" , `swap , 1 , `set_stack"},
        {"the debugger attached", u"", u""},
    };
    for (const auto& command : commands) {
        for (int k = 0; k < 4; ++k) {
            // (GET's copy where the objects lie tells no debugger of a push;
            // one attached by the copy itself hears of the general path's.)
            if (command.first == 5 && k == 3) continue;
            const std::u16string f = u"f := { `g , `objs , " + Number(command.first + k) + u" , " + command.command +
                                     u" , " + changes[k].before + u"`g" + changes[k].after + u" };";
            CompareOnBothPaths(std::string(command.name) + ", " + changes[k].name, [&](HookedInterpreter& in,
                                                                                       Codes& codes) {
                DefineMidwayAttach(in, kAttach);
                mivObject objects = Seq(Custom(17, 0), Custom(18, 0), Custom(19, 0), Custom(20, 0), Custom(17, 1),
                                        Custom(18, 1), Custom(19, 1), Custom(20, 1), Custom(17, 2), Custom(18, 2),
                                        Custom(19, 2), Custom(20, 2));
                Define(in, u"objs", std::move(objects));
                mivCompileContext context;
                context.SetInterpreter(&in);
                CompileText(context, u"x := 1; g := { `x }; " + f);
                mivObject more = Dict();
                more.GetDictionary()->name = u"more";
                more.GetDictionary()->Add(u"x", Int(7));
                ASSERT_EQ(in.GetDictStack().Push(more), mivRC::SUCCESS);
                handler.held = Dict();
                handler.held.GetDictionary()->Add(u"x", Int(50));
                handler.added = 0;
                handler.in = &in;
                for (int run = 0; run < 4; ++run) codes.push_back(Cmd(u"f").Execute(in));
                handler.in = nullptr;
            });
        }
    }
    handler.held = mivObject();
    mivSetCustomTypeHandler(previous);
}

// NEW_DICT's dictionaries taken off straight into the spares' next place
// and emptied there (no debugger): one held by a second reference let go
// whole, one of more entries than are emptied in place, more nested than
// the spares keep, three dropped by CLEAR, dictionaries left on the stack
// by failures (one call's, a recursion's) dropped by later runs, the
// debugger attached between a push and its drop, names redefined between
// runs; on both paths, the debugger attached midway where `attach` runs.
// Each case runs f four times.
TEST(MivRecursionShapes, DropsIntoTheSpares) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::u16string sum = u"`new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , ";
    const std::vector<ExpectedRun> cases = {
        // A copy on the object stack: the drop lets the dictionary go
        // whole (its entry still there), the next NEW_DICT makes another.
        {{"a second reference",
          u"x := 1; f := { `new_dict \"h\" 2 , `x `:- 5 , `set_stack 3 , `copy_top , `set_stack 1 , " + drop +
              u" , `x , `new_dict \"\" 2 , `y `:- 3 , `y , " + drop + u" };",
          u""},
         "dict 1 3 dict 1 3 dict 1 3 dict 1 3"},
        // Nine entries: let go whole, the next NEW_DICT made anew (its j
        // the global).
        {{"more entries than emptied in place",
          u"j := 100; f := { `new_dict \"\" 2 , `a `:- 1 , `b `:- 2 , `c `:- 3 , `d `:- 4 , `e `:- 5 , `g `:- 6 , "
          u"`h `:- 7 , `i `:- 8 , `j `:- 9 , `( `a `+ `j `) , " + drop +
              u" , `new_dict \"\" 2 , `a `:- 20 , `( `a `+ `j `) , " + drop + u" };",
          u""},
         "10 120 10 120 10 120 10 120"},
        // A recursion twenty deep, a dictionary a call: more than the
        // spares keep.
        {{"deeper than the spares",
          u"r := { " + sum + u"{ `n } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " + drop +
              u" }; f := { 20 , `r };",
          u""},
         "210 210 210 210"},
        // CLEAR on the dictionary stack: the three on top at once.
        {{"three dropped by clear",
          u"x := 1; f := { `new_dict \"\" 2 , `x `:- 2 , `new_dict \"\" 2 , `x `:- 3 , `new_dict \"\" 2 , `x `:- 4 , "
          u"`x , `set_stack 3 , `clear 3 , `set_stack 1 , `x , `new_dict \"\" 2 , `x `:- 5 , `x , " + drop + u" };",
          u""},
         "4 1 5 4 1 5 4 1 5 4 1 5"},
        // A division by zero leaves the call's dictionary on the stack;
        // after the change, each run drops one of those left.
        {{"dictionaries left by a failure",
          u"x := 1; f := { `new_dict \"\" 2 , `x `:- 2 , `x , " + drop +
              u" , `new_dict \"\" 2 , `y `:- 0 , `( `x `/ `y `) , " + drop + u" };",
          u"f := { `x , " + drop + u" , `x , `new_dict \"\" 2 , `x `:- 3 , `x , " + drop + u" , `x };"},
         ""},
        // A recursion failing at its deepest call leaves five dictionaries;
        // after the change, CLEAR drops them and the recursion succeeds.
        {{"a recursion's dictionaries left by a failure",
          u"r := { " + sum + u"{ `( 1 `/ `n `) } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " +
              drop + u" }; f := { 4 , `r };",
          u"r := { " + sum + u"{ `n } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " + drop +
              u" }; f := { `set_stack 3 , `clear 5 , `set_stack 1 , 4 , `r };"},
         ""},
        // The debugger attached while a dictionary is on top (its drop and
        // the next go the general way).
        {{"debugger attached before a drop",
          u"x := 1; f := { `new_dict \"\" 2 , `x `:- 2 , `x , " + drop + u" , `new_dict \"\" 2 , `x `:- 3 , `attach , "
          u"`x , " + drop + u" , `new_dict \"\" 2 , `x `:- 4 , `x , " + drop + u" , `x };",
          u""},
         ""},
        // The global and f redefined between runs: other names and
        // capacities.
        {{"redefined between runs",
          u"x := 1; f := { `new_dict \"\" 2 , `x `:- 2 , `y `:- 3 , `( `x `+ `y `) , " + drop + u" , `x };",
          u"x := 7; f := { `new_dict \"\" 3 , `y `:- 4 , `( `x `+ `y `) , " + drop + u" , `new_dict \"\" 2 , "
          u"`x `:- 5 , `x , " + drop + u" };"},
         "5 1 5 1 11 5 11 5"},
    };
    CompareAndCheckStacks(cases);
}

// The names a spare keeps for the next dictionary made in its storage (and
// the pushes of call dictionaries kept in an array of their own, grown in
// a deep recursion): locals added in another order or at other places than
// before, more locals than are kept, branches adding other names, names
// whose text a redefinition left to the spare alone, a dictionary kept
// elsewhere with its names, on both paths (the debugger attached midway;
// f runs four times).
TEST(MivRecursionShapes, NamesKeptForTheNextDictionary) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::u16string sum = u"`new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , ";
    const std::vector<ExpectedRun> cases = {
        // The same two names, the second time in the other order.
        {{"locals in another order",
          u"f := { `new_dict \"\" 2 , `x `:- 5 , `y `:- 2 , `( `x `- `y `) , " + drop +
              u" , `new_dict \"\" 2 , `y `:- 1 , `x `:- 7 , `( `x `- `y `) , " + drop + u" };",
          u""},
         "3 6 3 6 3 6 3 6"},
        // A name at another place: first, then after another.
        {{"a local at another place",
          u"x := 100; f := { `new_dict \"\" 2 , `x `:- 1 , `( `x `+ 1 `) , " + drop +
              u" , `new_dict \"\" 2 , `z `:- 2 , `x `:- 3 , `( `x `+ `z `) , " + drop + u" , `x };",
          u""},
         "2 5 100 2 5 100 2 5 100 2 5 100"},
        // Six locals (more than are kept), then the same in reverse.
        {{"more locals than are kept",
          u"f := { `new_dict \"\" 4 , `a `:- 1 , `b `:- 2 , `c `:- 3 , `d `:- 4 , `e `:- 5 , `g `:- 6 , "
          u"`( `a `+ `g `) , " + drop + u" , `new_dict \"\" 4 , `g `:- 10 , `e `:- 20 , `d `:- 30 , "
          u"`c `:- 40 , `b `:- 50 , `a `:- 60 , `( `a `+ `g `) , " + drop + u" };",
          u""},
         "7 70 7 70 7 70 7 70"},
        // A recursion whose base case adds another local than its
        // recursive branch.
        {{"locals by branch",
          u"r := { `new_dict \"\" 4 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `q `:- `n , `q } , "
          u"{ `a `:- `( `n `- 1 `) , `b `:- `( `n `- 2 `) , `start_op , `a , `r , `b , `r , `end_op `&add } ] , " +
              drop + u" }; f := { 10 , `r };",
          u""},
         "55 55 55 55"},
        // f redefined: the names its first body added are held by the
        // spare alone; the new body adds other names at their places.
        {{"names left to the spare by a redefinition",
          u"f := { `new_dict \"\" 2 , `old1 `:- 1 , `old2 `:- 2 , `( `old1 `+ `old2 `) , " + drop + u" };",
          u"f := { `new_dict \"\" 2 , `new2 `:- 4 , `new1 `:- 5 , `( `new1 `- `new2 `) , " + drop + u" };"},
         "3 3 1 1"},
        // The dictionary copied to the object stack before its drop: let
        // go whole with its entries' names, then made anew.
        {{"a dictionary kept with its names",
          u"f := { `new_dict \"\" 2 , `x `:- 1 , " + drop + u" , `new_dict \"\" 2 , `x `:- 2 , `set_stack 3 , "
          u"`copy_top , `set_stack 1 , " + drop + u" , `new_dict \"\" 2 , `x `:- 3 , `x , " + drop + u" };",
          u""},
         "dict 3 dict 3 dict 3 dict 3"},
        // A recursion forty deep, a dictionary a call: the pushes' array
        // grown twice.
        {{"forty deep",
          u"r := { " + sum + u"{ `n } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " + drop +
              u" }; f := { 40 , `r };",
          u""},
         "820 820 820 820"},
    };
    CompareAndCheckStacks(cases);
}

// A spare dictionary pushed and taken off again where it lies (its bytes
// moved between the spares and the dictionary stack's top slot), beside
// the general pushes and pops: a recursion deeper than a block of the
// dictionary stack, whose pushes onto a full block and pops from a block's
// first slot go the general way, reading a global below after every call;
// the two dictionaries on top swapped before their drops (no stamp given
// back); a copy held on the object stack at the drop; spares of another
// capacity; a failure deep inside, named dictionaries left on the stack by
// a failure; the debugger attached at the deepest
// call; the global and the recursion redefined between runs. Both paths,
// the debugger attached midway; f runs four times.
TEST(MivRecursionShapes, SparesMovedWhereTheyLie) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::u16string head = u"`new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , ";
    const std::u16string deep =
        u"r := { " + head + u"{ `g } , { `start_op , `( `n `- 1 `) , `r , `g , `n , `end_op `&add } ] , " + drop +
        u" };";
    const std::vector<ExpectedRun> cases = {
        {{"across the stack's blocks, a global read below", u"g := 3; " + deep + u" f := { 25 , `r };",
          u"g := 5; r := { `new_dict \"\" 2 , `m `:- 0 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , "
          u"{ `g } , { `start_op , `( `n `- 1 `) , `r , `g , `n , `end_op `&add } ] , " + drop + u" };"},
         "403 403 455 455"},
        {{"the two on top swapped before their drops",
          u"x := 9; f := { `new_dict \"\" 2 , `x `:- 1 , `new_dict \"\" 2 , `y `:- 2 , `set_stack 3 , `swap , "
          u"`set_stack 1 , " + drop + u" , `x , `y , " + drop + u" , `x , `new_dict \"\" 2 , `x `:- 4 , `x , " + drop +
              u" };",
          u""},
         "9 2 9 4 9 2 9 4 9 2 9 4 9 2 9 4"},
        {{"a copy held at every drop",
          u"g := 1; r := { " + head + u"{ `g } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , "
          u"`set_stack 3 , `copy_top , `set_stack 1 , " + drop + u" , `pop }; f := { 6 , `r };",
          u""},
         "22 22 22 22"},
        {{"spares of another capacity",
          u"r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `n , " + drop +
              u" , `new_dict \"\" 4 , `k `:- `copy_top , `pop , `if_then [ { `( `k `< 1 `) } , { 0 } , "
              u"{ `start_op , `( `k `- 1 `) , `r , `k , `end_op `&add } ] , " + drop + u" }; f := { 12 , `r };",
          u""},
         "78 78 78 78"},
        {{"a failure deep inside, then cleared",
          u"g := 2; r := { " + head + u"{ `( `g `/ `n `) } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " +
              drop + u" }; f := { 14 , `r };",
          u"r := { " + head + u"{ `g } , { `start_op , `( `n `- 1 `) , `r , `n , `end_op `&add } ] , " + drop +
              u" }; f := { `set_stack 3 , `clear 15 , `set_stack 1 , 14 , `r };"},
         ""},
        {{"named dictionaries left by a failure",
          u"x := 7; f := { `new_dict \"p\" 2 , `x `:- 1 , `x , " + drop + u" , `new_dict \"q\" 2 , `y `:- 0 , `( `x `/ `y `) };",
          u"f := { `new_dict \"s\" 2 , `x `:- 2 , `x , " + drop + u" , `new_dict \"t\" 2 , `x , " + drop + u" };"},
         ""},
        {{"the debugger attached at the deepest call",
          u"g := 1; r := { " + head + u"{ `attach , `g } , { `start_op , `( `n `- 1 `) , `r , `g , `n , `end_op `&add } ] , " +
              drop + u" }; f := { 12 , `r };",
          u""},
         ""},
    };
    CompareAndCheckStacks(cases);
}

// A call's argument taken into a local (`n :- copy_top , pop`), which runs
// as one step where the object on top owns nothing or is a list, a body or
// a text (moved into the entry, never copied and popped) and as its three
// elements otherwise: numbers, a decimal, a text, a list made in the call,
// a list and a body held by a global, a dictionary (its own steps), a
// recursion passing a list on, a recursion 30 deep past
// the spares, a local shadowing a global and then taken off, a name of
// the dictionary below given the entry, a copy of the dictionary held past
// the drop and read, the dictionary or operator stack current, an empty
// object stack, the step as a loop body's last elements, a failure and a
// BREAK deep inside, the debugger attached at the deepest call, the
// recursion and the global redefined between runs. Both paths, the
// debugger attached midway; f runs four times.
TEST(MivRecursionShapes, ArgumentsMovedIntoLocals) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    const std::u16string head = u"`new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , ";
    const auto fib = [&](const std::u16string& base) {
        return u"r := { " + head + base + u" , { `start_op , `( `n `- 1 `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , " +
               drop + u" };";
    };
    const std::vector<ExpectedRun> cases = {
        {{"a number, fib", fib(u"{ `n }") + u" f := { 10 , `r };",
          u"r := { `new_dict \"\" 2 , `k `:- `copy_top , `pop , `n `:- `k , `if_then [ { `( `n `< 2 `) } , { `k } , "
          u"{ `start_op , `( `k `- 1 `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , " + drop + u" };"},
         "55 55 55 55"},
        {{"a decimal", u"f := { 2.5 , `new_dict \"\" 2 , `d `:- `copy_top , `pop , `( `d `* 2 `) , " + drop + u" };", u""},
         "d:5 d:5 d:5 d:5"},
        {{"a text, then a list made in the call",
          u"f := { \"ab\" , `new_dict \"\" 2 , `t `:- `copy_top , `pop , `t , " + drop +
              u" , `start_seq , 1 , 2 , `end_seq , `new_dict \"\" 2 , `l `:- `copy_top , `pop , `l , `get 2 , `pop `swap , " +
              drop + u" };",
          u""},
         ""},
        {{"a list and a body held by globals, a dictionary",
          u"p := [ 4 , 5 ]; b := { 6 }; f := { `p , `new_dict \"\" 2 , `l `:- `copy_top , `pop , `l , `get 1 , `pop `swap , " +
              drop + u" , `b , `new_dict \"\" 2 , `c `:- `copy_top , `pop , `c , `exec , " + drop +
              u" , `new_dict \"d\" 2 , `set_stack 3 , `copy_top , `set_stack 1 , `new_dict \"\" 2 , `e `:- `copy_top , "
              u"`pop , " + drop + u" , " + drop + u" };",
          u"p := [ 7 ];"},
         ""},
        {{"a recursion passing a list on",
          u"r := { `new_dict \"\" 2 , `l `:- `copy_top , `pop , `if_then [ { `( `l `get 1 `< 1 `) } , { 0 } , "
          u"{ `start_op , `l , `get 1 , `start_seq , `( `copy_any 3 `- 1 `) , `end_seq , `r , `swap , `pop , "
          u"`end_op `&add } ] , " + drop + u" }; f := { `start_seq , 9 , `end_seq , `r };",
          u""},
         ""},
        {{"thirty deep, a global read below",
          u"g := 1; r := { " + head + u"{ `g } , { `start_op , `( `n `- 1 `) , `r , `g , `end_op `&add } ] , " + drop +
              u" }; f := { 30 , `r };",
          u"g := 2;"},
         "30 30 60 60"},
        {{"a local shadowing a global, then taken off",
          u"x := 9; f := { 4 , `new_dict \"\" 2 , `x `:- `copy_top , `pop , `x , " + drop + u" , `x };",
          u"x := 8;"},
         "4 9 4 9 4 8 4 8"},
        {{"no dictionary pushed: the one below gets the entry",
          u"f := { 6 , `y `:- `copy_top , `pop , `y };", u"y := 1;"},
         "6 6 6 6"},
        {{"a copy of the dictionary held past the drop",
          u"f := { 3 , `new_dict \"\" 2 , `n `:- `copy_top , `pop , `n , `set_stack 3 , `copy_top , `set_stack 1 , " +
              drop + u" , `pop , 7 , `new_dict \"\" 2 , `n `:- `copy_top , `pop , `n , " + drop + u" };",
          u""},
         "3 7 3 7 3 7 3 7"},
        {{"the dictionary stack current",
          u"f := { 5 , `new_dict \"\" 2 , `set_stack 3 , `z `:- `copy_top , `pop , `set_stack 1 , " + drop + u" };", u""},
         ""},
        {{"the operator stack current",
          u"f := { 5 , `new_dict \"\" 2 , `start_op , `set_stack 2 , `z `:- `copy_top , `pop , `set_stack 1 , " + drop +
              u" };",
          u""},
         ""},
        {{"an empty object stack",
          u"f := { `set_stack 1 , `clear 0 , `new_dict \"\" 2 , `n `:- `copy_top , `pop , `n , " + drop + u" };", u""},
         ""},
        {{"a loop body's last elements",
          u"defr := { `set_cur_act 4 }; f := { `new_dict \"\" 8 , `do_for defr { `x `:- `copy_top , `pop } 1 1 5 , `x , " +
              drop + u" };",
          u""},
         "5 5 5 5"},
        {{"a failure deep inside", fib(u"{ `( 2 `/ `n `) }") + u" f := { 8 , `r };", fib(u"{ `n }")}, ""},
        {{"a BREAK deep inside", fib(u"{ `break }") + u" f := { 8 , `r };", fib(u"{ `n }")}, ""},
        {{"the debugger attached at the deepest call",
          u"g := 1; r := { " + head + u"{ `attach , `n } , { `start_op , `( `n `- 1 `) , `r , `g , `end_op `&add } ] , " +
              drop + u" }; f := { 12 , `r };",
          u""},
         ""},
    };
    CompareAndCheckStacks(cases);
}

// Locals read in their call's own dictionary through the dictionary noted
// on top for the name stamp (kept names last kept in a call at another
// depth found at their places at once): sums and fib read after their
// calls return, deeper than the notes kept, with another dictionary of the
// same layout pushed and dropped between, locals added between the reads,
// a copy of the dictionary or the dictionary stack current between, a name
// that is a global in some calls, the top folded with a local, two
// functions with other layouts, names redefined between runs, a failure,
// a BREAK and the debugger inside; both paths, the debugger attached
// midway, four runs, then at three nesting bounds.
TEST(MivRecursionShapes, LocalsFoundThroughTheStampsTop) {
    const std::u16string drop = u"`set_stack 3 , `pop , `set_stack 1";
    // The sum 0 + 1 + .. + n over a local n: `defs` run after n's entry,
    // `between` after the recursive call and before n is read again.
    const auto sum = [&drop](const std::u16string& defs, const std::u16string& between) {
        return u"s := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , " + defs +
               u"`if_then [ { `( `n `< 1 `) } , { 0 } , { `start_op , `( `n `- 1 `) , `s , " + between +
               u"`( `n `+ 0 `) , `end_op `&add } ] , " + drop + u" };";
    };
    const std::u16string fib =
        u"r := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 2 `) } , { `n } , "
        u"{ `start_op , `( `n `- 1 `) , `r , `( `n `- 2 `) , `r , `end_op `&add } ] , " + drop + u" };";
    const std::vector<ExpectedRun> cases = {
        {{"fib", fib + u" f := { 10 , `r };", u""}, "55 55 55 55"},
        {{"a sum ten deep", sum(u"", u"") + u" f := { 10 , `s };", u""}, "55 55 55 55"},
        // Deeper than the stamps noted (the notes of the depths meet).
        {{"a sum 150 deep", sum(u"", u"") + u" f := { 150 , `s };", u""}, "11325 11325 11325 11325"},
        // A dictionary of the call's layout (its own n) pushed and dropped
        // after the call returns, and one with another name at n's place.
        {{"another dictionary of the layout between",
          sum(u"", u"`new_dict \"\" 2 , `n `:- 1000 , `( `n `+ 0 `) , `pop , " + drop +
                       u" , `new_dict \"\" 2 , `z `:- 2000 , `( `z `+ 0 `) , `pop , " + drop + u" , ") +
              u" f := { 12 , `s };",
          u""},
         "78 78 78 78"},
        // Locals added after n was read, before and after the call.
        {{"locals added between the reads",
          sum(u"`( `n `+ 0 `) , `pop , `m `:- 0 , ", u"`k `:- `( `n `- `m `) , `( `k `+ 0 `) , `pop , ") +
              u" f := { 12 , `s };",
          u""},
         "78 78 78 78"},
        // A copy of the call's dictionary made between the reads (the run
        // fails there, on both paths alike); the dictionary stack made
        // current and left.
        {{"a copy of the dictionary made between the reads",
          sum(u"`( `n `+ 0 `) , `pop , `set_stack 3 , `copy_top , `set_stack 1 , `( `n `+ 0 `) , `pop , " + drop + u" , ",
              u"") +
              u" f := { 9 , `s };",
          u""},
         ""},
        {{"the dictionary stack current between",
          sum(u"`set_stack 3 , `set_stack 1 , ", u"`set_stack 3 , `set_stack 1 , ") + u" f := { 9 , `s };", u""},
         "45 45 45 45"},
        // x a local in the calls above 5 only (the global below).
        {{"a global in some calls",
          u"x := 100; " +
              sum(u"`if_then [ { `( `n `> 5 `) } , { `x `:- `n } ] , ", u"`( `x `+ 0 `) , `pop , `( `n `+ `x `) , `pop , ") +
              u" f := { 10 , `s };",
          u"x := 7;"},
         "55 55 55 55"},
        // The object on top folded with the local (START_OP, SWAP, n).
        {{"the top folded with the local",
          sum(u"", u"1000 , `start_op , `swap , `n , `end_op `&sub , `pop , ") + u" f := { 10 , `s };", u""},
         "55 55 55 55"},
        // Two functions calling each other, n at other places.
        {{"two layouts calling each other",
          u"a := { `new_dict \"\" 2 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , { 0 } , "
          u"{ `start_op , `( `n `- 1 `) , `b , `( `n `+ 0 `) , `end_op `&add } ] , " + drop +
              u" }; b := { `new_dict \"\" 2 , `q `:- 0 , `n `:- `copy_top , `pop , `if_then [ { `( `n `< 1 `) } , { 0 } , "
              u"{ `start_op , `( `n `- 1 `) , `a , `( `n `+ `q `) , `end_op `&add } ] , " + drop + u" }; f := { 20 , `a };",
          u""},
         "210 210 210 210"},
        // Redefined between runs: n at another place, then n a global
        // read where the call has no local of that name.
        {{"the layout changed between runs", sum(u"", u"") + u" f := { 10 , `s };", sum(u"`y `:- 0 , `z `:- 1 , ", u"")},
         "55 55 55 55"},
        {{"the local renamed between runs", sum(u"", u"") + u" f := { 10 , `s };",
          u"n := 0; s := { `new_dict \"\" 2 , `k `:- `copy_top , `pop , `if_then [ { `( `k `< 1 `) } , { `n } , "
          u"{ `start_op , `( `k `- 1 `) , `s , `( `n `+ `k `) , `end_op `&add } ] , " + drop + u" };"},
         "55 55 55 55"},
        {{"a failure inside", sum(u"", u"`( 10 `/ `( `n `- 3 `) `) , `pop , ") + u" f := { 8 , `s };", u""}, ""},
        {{"a BREAK inside", sum(u"", u"`if_then [ { `( `n `= 4 `) } , { `break } ] , ") + u" f := { 8 , `s };", u""},
         ""},
        {{"the debugger attached inside",
          sum(u"", u"`if_then [ { `( `n `= 3 `) } , { `attach } ] , ") + u" f := { 8 , `s };", u""},
         ""},
    };
    CompareAndCheckStacks(cases);
    // Deep enough to meet the bound at the smaller ones.
    for (const int32_t bound : {40, 200, 2000})
        CompareCompiledRuns("a sum at a bound", kAttach, sum(u"", u"") + u" f := { 150 , `s };", u"f", 4, 2,
                            sum(u"`m `:- 1 , ", u""), bound);
}
