// The top object folded with a name's data at once (`start_op , swap , s ,
// end_op &add`: a step over the five elements whose operand is a name),
// with its way for a name that holds a sequence (the top appended to the
// sequence, which takes its place: how a script appends to a sequence in a
// variable), against the general run: every case runs without a debugger
// and with a silent one (tests/engine/PathCompare.h) and must leave the
// same codes, stacks, dictionaries (the sequences' elements included),
// failed objects and what a debugger attached midway is told. The names
// hold sequences, numbers, decimals, texts, bodies or nothing; the
// sequence is shared by another name; the top is a
// MARK; the operator is no addition; the name is defined again inside the
// loop and between runs; a debugger is attached inside the loop.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr uint32_t kAttach = 9941;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9942;  // "s" given a number (a newer entry)
constexpr uint32_t kRenew = 9943;     // "s" given a new sequence (a newer entry)

struct NamedCase {
    const char* name;
    std::u16string names;  // definitions before the loop
    std::u16string body;   // the loop's body (the counter on top)
    std::u16string again;  // defined before the fourth run (none when empty)
};

// `redefine` gives "s" a number, `renew` a new sequence (newer entries).
void DefineRedefinitions(HookedInterpreter& in) {
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"s", Int(h.GetObjectStack().GetCount() + 2));
        return mivRC::SUCCESS;
    };
    in.hooks[kRenew] = [](HookedInterpreter& h) {
        Define(h, u"s", Make(mivCreate::SEQ, mivValue(0u)));
        return mivRC::SUCCESS;
    };
    Define(in, u"redefine", Exe(kRedefine));
    Define(in, u"renew", Exe(kRenew));
}

PathOutcome RunNamed(const NamedCase& c) {
    return CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
        DefineMidwayAttach(in, kAttach);
        DefineRedefinitions(in);
        Define(in, u"q", AsData(Proc(Int(1), Int(2))));
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, u"defr := { `set_cur_act 4 };" + c.names + u"run := { `do_for defr { " + c.body +
                                 u" } 1 1 6 };");
        for (int run = 0; run < 6; ++run) {
            if (run == 3 && !c.again.empty()) CompileText(context, c.again);
            codes.push_back(Cmd(u"run").Execute(in));
        }
    });
}

TEST(MivNamedTopFold, FoldsWithANamesDataAgree) {
    const std::u16string kAppend = u"`start_op , `swap , `s , `end_op `&add , `pop";
    const NamedCase cases[] = {
        {"appends to a sequence", u"s := [ ];", kAppend, u""},
        {"appends to a sequence with elements", u"s := [ 1 , \"x\" , [ 2 ] ];", kAppend, u""},
        {"appends through a second name", u"s := [ 1 ]; t := s;", u"`start_op , `swap , `t , `end_op `&add , `pop",
         u""},
        {"a number", u"s := 5;", u"`start_op , `swap , `s , `end_op `&add", u"s := 7;"},
        {"a number subtracted", u"s := 5;", u"`start_op , `swap , `s , `end_op `&sub", u"s := 2;"},
        {"a number given inside the loop", u"s := 5;", u"`start_op , `swap , `s , `end_op `&sub , `redefine", u""},
        {"a decimal", u"s := 2.5;", u"`start_op , `swap , `s , `end_op `&mult", u""},
        {"a text", u"s := \"x\";", u"`start_op , `swap , `s , `end_op `&add", u""},
        {"a body", u"s := { 3 };", u"`start_op , `swap , `s , `end_op `&add", u""},
        {"no such name", u"", kAppend, u"s := [ ];"},
        {"a subtraction from a sequence", u"s := [ 1 ];", u"`start_op , `swap , `s , `end_op `&sub , `pop", u""},
        {"a MARK on top", u"s := [ ];", u"`start_op , `start_op , `swap , `s , `end_op `&add , `pop , `pop", u""},
        {"the sequence left on the stack", u"s := [ ];", u"`start_op , `swap , `s , `end_op `&add", u""},
        {"a number, then a sequence", u"s := 4;", u"`start_op , `swap , `s , `end_op `&add , `pop", u"s := [ 9 ];"},
        {"a sequence, then a number", u"s := [ ];", kAppend, u"s := 3;"},
        {"the name given a number inside the loop", u"s := [ ];", kAppend + u" , `redefine", u""},
        {"the name given a new sequence inside the loop", u"s := [ ];", kAppend + u" , `renew", u""},
        {"a debugger attached inside the loop", u"s := [ ];", kAppend, u"run := { `do_for defr { " + kAppend +
                                                                          u" , `attach } 1 1 6 };"},
    };
    for (const NamedCase& c : cases) RunNamed(c);
}

// The appends leave every element in the sequence, in order, and the
// name's sequence is the one the stack shows.
TEST(MivNamedTopFold, AppendsLeaveTheElements) {
    const PathOutcome out = CompareOnBothPaths("appends in order", [](HookedInterpreter& in, Codes& codes) {
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, u"defr := { `set_cur_act 4 }; s := [ 0 ];"
                             u"run := { `do_for defr { `start_op , `swap , `s , `end_op `&add , `pop } 1 1 4 };");
        for (int run = 0; run < 3; ++run) codes.push_back(Cmd(u"run").Execute(in));
        CompileText(context, u"s;");
    });
    EXPECT_EQ(out.shortStack, "[0 1 2 3 4 1 2 3 4 1 2 3 4]");
}

// Appends of many elements (the sequence grows over many blocks) of every
// kind (numbers, texts made from the counter, lists), run at once by the
// loop's passes (the append worked out for the run) and element by
// element, with the sequence also held by another name, and the name
// defined again inside the loop and between runs: the same results and
// elements.
TEST(MivNamedTopFold, LongAppendsOfEveryKindAgree) {
    struct LongCase {
        const char* name;
        std::u16string names;
        std::u16string body;
        std::u16string again;
        const char* probe;  // what `probe` leaves, compiled after the runs
    };
    const std::u16string kAppend = u"`start_op , `swap , `s , `end_op `&add , `pop";
    const std::u16string kText = u"`start_op , `swap , \"k\" , `swap , `end_op `&add , " + kAppend;
    const LongCase cases[] = {
        {"numbers", u"s := [ ];", kAppend, u"", "s;"},
        {"texts made from the counter", u"s := [ ];", kText, u"", "s;"},
        {"lists", u"s := [ ];", u"`start_op , `swap , `[ `] , `swap , `end_op `&add , " + kAppend, u"", "s;"},
        {"shared with another name", u"s := [ 1 ]; t := s;", kAppend, u"", "t;"},
        {"given a new sequence between runs", u"s := [ ];", kAppend, u"s := [ 7 ];", "s;"},
        {"given a number inside the loop", u"s := [ ];", kAppend + u" , `redefine", u"", "s;"},
        {"given a new sequence inside the loop", u"s := [ ];", kAppend + u" , `renew", u"", "s;"},
    };
    for (const LongCase& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
            DefineRedefinitions(in);
            mivCompileContext context;
            context.SetInterpreter(&in);
            CompileText(context, u"defr := { `set_cur_act 4 };" + c.names + u"run := { `do_for defr { " + c.body +
                                     u" } 1 1 200 };");
            for (int run = 0; run < 3; ++run) {
                if (run == 2 && !c.again.empty()) CompileText(context, c.again);
                codes.push_back(Cmd(u"run").Execute(in));
            }
            std::u16string probe;
            for (const char* p = c.probe; *p != 0; ++p) probe += static_cast<char16_t>(*p);
            CompileText(context, probe);
        });
        EXPECT_FALSE(out.shortStack.empty()) << c.name;
    }
}

// The top joined with a text at once (`start_op , swap , "k" , swap ,
// end_op &add`: the top the first operand; `start_op , swap , "k" ,
// end_op &add`: the text first) against the general run: numbers (negative
// ones, the ends of the range), decimals (whose text the join writes),
// texts (one the stack alone holds, which grows in place, and one a name
// shares), an empty text, lists and a MARK on top (the elements one by
// one), another operator, the top given by a name defined again inside the
// loop and between runs, and a debugger attached inside the loop.
TEST(MivTextJoin, JoinsWithTheTopAgree) {
    const std::u16string kAfter = u"`start_op , `swap , \"k\" , `swap , `end_op `&add";
    const std::u16string kBefore = u"`start_op , `swap , \"k\" , `end_op `&add";
    struct JoinCase {
        const char* name;
        std::u16string names;
        std::u16string top;  // what puts the top (after the counter is popped)
        std::u16string again;
    };
    const JoinCase tops[] = {
        {"the counter", u"", u"", u""},
        {"negative numbers", u"", u"`start_op , `swap , -7 , `end_op `&mult", u""},
        {"the ends of the range", u"", u"`pop , 2147483647 , `start_op , `swap , `s , `end_op `&add", u"s := 0;"},
        {"decimals", u"", u"`start_op , `swap , 0.1 , `end_op `&mult", u""},
        {"large decimals", u"", u"`start_op , `swap , 1.5e300 , `end_op `&mult", u""},
        {"a text the stack alone holds", u"", u"`pop , `start_op , `swap , \"a\" , `swap , `end_op `&add", u""},
        {"a text a name shares", u"t := \"xy\";", u"`pop , `t", u"t := \"zw\";"},
        {"an empty text", u"t := \"\";", u"`pop , `t", u""},
        {"a list", u"", u"`pop , `[ 1 , 2 `]", u""},
        {"a MARK", u"", u"`pop , `start_op", u""},
        {"a name given a number inside the loop", u"s := 5;", u"`pop , `s , `redefine", u""},
        {"a name given a list between runs", u"t := 3;", u"`pop , `t", u"t := [ 4 ];"},
    };
    for (const JoinCase& t : tops) {
        for (const std::u16string& join : {kAfter, kBefore}) {
            const std::u16string top = t.top.empty() ? u"" : t.top + u" , ";
            RunNamed({t.name, t.names, top + join + u" , `pop", t.again});
            // A debugger attached midway.
            RunNamed({t.name, t.names, top + join + u" , `pop",
                      u"run := { `do_for defr { " + top + join + u" , `attach , `pop } 1 1 6 };"});
        }
    }
    // Another operator: the elements one by one.
    RunNamed({"a subtraction", u"", u"`start_op , `swap , \"k\" , `swap , `end_op `&sub , `pop", u""});
    RunNamed({"a comparison", u"", u"`start_op , `swap , \"k\" , `end_op `&less , `pop", u""});
}

// The joins put their operands in the fold's order: the top first in the
// first, the text first in the second.
TEST(MivTextJoin, JoinsLeaveTheTexts) {
    const PathOutcome out = CompareOnBothPaths("joins in order", [](HookedInterpreter& in, Codes& codes) {
        mivCompileContext context;
        context.SetInterpreter(&in);
        CompileText(context, u"defr := { `set_cur_act 4 };"
                             u"run := { `do_for defr { `start_op , `swap , \"k\" , `swap , `end_op `&add , "
                             u"`start_op , `swap , \"j\" , `end_op `&add } -1 1 1 };");
        codes.push_back(Cmd(u"run").Execute(in));
    });
    EXPECT_EQ(out.shortStack, "\"j1k\"");
}

// POP of a sequence or body that another reference keeps (released where
// it lies) and of one that is the last reference (the general way).
TEST(MivNamedTopFold, PopsOfKeptSequencesAgree) {
    const NamedCase cases[] = {
        {"a list pushed from a name", u"s := [ 1 , \"x\" ];", u"`s , `pop", u""},
        {"a body pushed from a name", u"", u"`q , `pop", u""},
        {"a list of its own", u"", u"`[ 1 `] , `pop", u""},
        {"the last reference", u"s := [ 1 ];", u"`s , `renew , `pop", u""},
        {"a debugger attached inside the loop", u"s := [ 1 ];", u"`s , `pop",
         u"run := { `do_for defr { `s , `attach , `pop } 1 1 6 };"},
    };
    for (const NamedCase& c : cases) {
        const PathOutcome out = RunNamed(c);
        if (c.again.find(u"attach") != std::u16string::npos) {
            // The debugger is told of each pop once it is there.
            EXPECT_EQ(std::count(out.trace.begin(), out.trace.end(), "pull [1]"), 18) << c.name;
        }
    }
}

// A condition over a copy of the top and a name (`copy_top , start_op ,
// swap , s , end_op &less`), now one step over a name too: the name holds
// numbers, decimals, texts, lists, a body or nothing, and is defined again
// inside the loop and between runs.
TEST(MivNamedTopFold, ConditionsOnANameAgree) {
    const std::u16string kCount =
        u"`if_then [ { `copy_top , `start_op , `swap , `s , `end_op `&less } , { `n `:= `( `n `+ 1 `) } ] , `pop";
    const std::u16string kElse = u"`if_then [ { `copy_top , `start_op , `swap , `s , `end_op `&great_eq } , "
                                 u"{ `n `:= `( `n `+ 1 `) } , { `n `:= `( `n `+ 10 `) } ] , `pop";
    const NamedCase cases[] = {
        {"a number", u"n := 0; s := 3;", kCount, u"s := 5;"},
        {"a number, the other branch", u"n := 0; s := 3;", kElse, u"s := -1;"},
        {"a decimal", u"n := 0; s := 2.5;", kCount, u""},
        {"a text", u"n := 0; s := \"x\";", kCount, u"s := 4;"},
        {"a list", u"n := 0; s := [ 1 ];", kCount, u""},
        {"a body", u"n := 0; s := { 4 };", kCount, u""},
        {"no such name", u"n := 0;", kCount, u"s := 2;"},
        {"the name given a number inside the loop", u"n := 0; s := 3;", kCount + u" , `redefine", u""},
        {"a debugger attached inside the loop", u"n := 0; s := 3;", kCount,
         u"run := { `do_for defr { " + kCount + u" , `attach } 1 1 6 };"},
    };
    for (const NamedCase& c : cases) RunNamed(c);
}

}  // namespace
