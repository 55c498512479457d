// Appends to sequences through ADD, text joins and dictionary entries
// named and found by their text, against the general run and against
// stated results.
//
// - Appends and folds of two operands: bodies that add objects to
//   sequences held by names (one sequence under two names, the sequence on
//   either side, several operands, marks as operands, a sequence added to
//   itself, inside loops, a debugger attached midway, names redefined),
//   join texts and numbers or fail in their operator run on the fast and
//   the general path (tests/engine/PathCompare.h) and must leave the same.
// - Joins: ADD of texts and numbers gives the stated text and type, and
//   leaves every other holder of an operand's text unchanged.
// - Joins assigned: `t := ( a + b )` with a text operand in loops, with
//   the name's own text, copied operands, entries that hold other objects,
//   unbound names, failures, names redefined and a debugger attached
//   midway, on the fast and the general path; joins written into the
//   name's own text while nothing else holds it.
// - Joins pushed: `( a + b )` with a text operand left on the stack, made
//   and pushed at once, on the fast and the general path.
// - Entries by text: NEW_DICT_ITEM with names from text objects, then
//   command 141 for the first, the n-th, the oldest and all entries of a
//   name over several dictionaries, with the stated results and codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using Codes = std::vector<mivResult>;

constexpr uint32_t kAttach = 9401;    // the midway debugger attached from here on
constexpr uint32_t kRedefine = 9402;  // s given another sequence

mivObject Add() { return WithAction(Opri(mivOp::ADD), mivAction::POPSTK); }
mivObject OpPushed(uint32_t op) { return WithAction(Opri(op), mivAction::POPSTK); }

void AddHooks(HookedInterpreter& in) {
    in.hooks[kAttach] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    in.hooks[kRedefine] = [](HookedInterpreter& h) {
        Define(h, u"s", IntSeq({70}));
        return mivRC::SUCCESS;
    };
}

// s and t hold one sequence; e an empty one; q a procedure as data; n a number.
void DefineNames(HookedInterpreter& in) {
    mivObject s = IntSeq({1, 2});
    mivObject t;
    t = s;
    Define(in, u"s", std::move(s));
    Define(in, u"t", std::move(t));
    Define(in, u"e", IntSeq({}));
    Define(in, u"q", AsData(Proc(Int(5))));
    Define(in, u"n", Int(3));
}

struct AppendCase {
    const char* name;
    std::function<mivObject()> body;
    const char* stack;  // the object stack after the runs (null: not stated)
};

// Each body runs three times (its threaded form is made at the second run
// and used at the third); then the names s, t and e are pushed, so that
// what the sequences hold is compared too.
void RunAppendCases(const std::vector<AppendCase>& cases) {
    for (const AppendCase& c : cases) {
        const PathOutcome out = CompareOnBothPaths(c.name, [&c](HookedInterpreter& in, Codes& codes) {
            AddHooks(in);
            DefineNames(in);
            Define(in, u"body", c.body());
            for (int run = 0; run < 3; ++run) codes.push_back(Cmd(u"body").Execute(in));
            for (const char16_t* name : {u"s", u"t", u"e"}) codes.push_back(Cmd(name).Execute(in));
        });
        if (c.stack != nullptr) {
            EXPECT_EQ(out.shortStack, c.stack) << c.name;
        }
    }
}

TEST(MivSequenceTextPaths, AppendsAndFoldsAgainstTheGeneralRun) {
    using namespace mivIntrinsic;
    RunAppendCases({
        {"a number appended, the sequence popped",
         [] { return Proc(Int(9), Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP)); }, nullptr},
        {"the sequence on top, the number below",
         [] { return Proc(Cmdi(START_OP), Int(7), Cmd(u"s"), Add(), Cmdi(END_OP)); }, nullptr},
        {"the number on top: it goes in front",
         [] { return Proc(Cmdi(START_OP), Cmd(u"s"), Int(7), Add(), Cmdi(END_OP)); }, nullptr},
        {"a text appended to the empty sequence",
         [] { return Proc(Cmdi(START_OP), Str(u"x"), Cmd(u"e"), Add(), Cmdi(END_OP), Cmdi(POP)); }, nullptr},
        {"a sequence appended to another",
         [] { return Proc(Cmdi(START_OP), Cmd(u"e"), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP)); }, nullptr},
        {"a sequence appended to itself",
         [] { return Proc(Cmdi(START_OP), Cmd(u"e"), Cmd(u"e"), Add(), Cmdi(END_OP), Cmdi(POP)); }, nullptr},
        {"two operands under the sequence",
         [] { return Proc(Cmdi(START_OP), Int(1), Int(2), Cmd(u"s"), Add(), Cmdi(END_OP)); }, nullptr},
        {"a mark as the operand", [] { return Proc(Cmdi(START_OP), Mark(), Cmd(u"s"), Add(), Cmdi(END_OP)); },
         nullptr},
        {"a mark of another value as the operand",
         [] { return Proc(Cmdi(START_OP), Mark(1), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP)); }, nullptr},
        {"no operand", [] { return Proc(Cmdi(START_OP), Cmd(u"s"), Add(), Cmdi(END_OP)); }, nullptr},
        {"no mark", [] { return Proc(Int(4), Cmd(u"s"), Add(), Cmdi(END_OP)); }, nullptr},
        {"a procedure as data takes the number",
         [] { return Proc(Cmdi(START_OP), Int(6), Cmd(u"q"), Add(), Cmdi(END_OP)); }, nullptr},
        {"a name's number appended", [] { return Proc(Cmdi(START_OP), Cmd(u"n"), Cmd(u"s"), Add(), Cmdi(END_OP)); },
         nullptr},
        {"another operator over a sequence",
         [] { return Proc(Cmdi(START_OP), Int(1), Cmd(u"s"), OpPushed(mivOp::SUB), Cmdi(END_OP)); }, nullptr},
        {"sequences combined",
         [] { return Proc(Cmdi(START_OP), Cmd(u"e"), Cmd(u"s"), OpPushed(mivOp::COMBINE), Cmdi(END_OP)); }, nullptr},
        {"a text joined to a number", [] { return Proc(Cmdi(START_OP), Int(4), Str(u"k"), Add(), Cmdi(END_OP)); },
         "\"k4\" \"k4\" \"k4\" [1 2] [1 2] []"},
        {"a number joined to a name's text",
         [] { return Proc(Cmdi(START_OP), Str(u"k"), Cmd(u"n"), Add(), Cmdi(END_OP)); }, nullptr},
        {"texts joined in a counted loop",
         [] {
             return Proc(Str(u""), Int(3), Int(1), Int(1),
                         AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Str(u"k"), Cmdi(SWAP), Add(), Cmdi(END_OP))),
                         Cmdi(DO_FOR));
         },
         nullptr},
        {"a subtraction from a text fails",
         [] { return Proc(Cmdi(START_OP), Int(1), Str(u"x"), OpPushed(mivOp::SUB), Cmdi(END_OP)); }, nullptr},
        {"a conjunction of texts fails",
         [] { return Proc(Cmdi(START_OP), Str(u"y"), Str(u"x"), OpPushed(mivOp::AND), Cmdi(END_OP)); }, nullptr},
        {"a division by zero",
         [] { return Proc(Cmdi(START_OP), Int(0), Int(1), OpPushed(mivOp::DIV), Cmdi(END_OP)); }, nullptr},
        {"a power of two numbers",
         [] { return Proc(Cmdi(START_OP), Int(3), Int(2), OpPushed(mivOp::POWER), Cmdi(END_OP)); }, nullptr},
        {"a comparison of texts",
         [] { return Proc(Cmdi(START_OP), Str(u"a"), Str(u"a"), OpPushed(mivOp::EQUAL), Cmdi(END_OP)); }, nullptr},
        {"a mark under the left operand",
         [] { return Proc(Cmdi(START_OP), Str(u"a"), Mark(), Add(), Cmdi(END_OP)); }, nullptr},
        {"appends in a counted loop",
         [] {
             return Proc(Int(4), Int(1), Int(1),
                         AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP))),
                         Cmdi(DO_FOR));
         },
         "[1 2 1 2 3 4 1 2 3 4 1 2 3 4] [1 2 1 2 3 4 1 2 3 4 1 2 3 4] []"},
        {"appends in a walk over the same sequence",
         [] {
             return Proc(Cmd(u"t"),
                         AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP))),
                         Cmdi(DO_WITH));
         },
         nullptr},
        {"a debugger attached between appends",
         [] {
             return Proc(Int(3), Int(1), Int(1),
                         AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP),
                                     Exe(kAttach))),
                         Cmdi(DO_FOR));
         },
         nullptr},
        {"the name given another sequence between appends",
         [] {
             return Proc(Int(3), Int(1), Int(1),
                         AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP),
                                     Exe(kRedefine))),
                         Cmdi(DO_FOR));
         },
         nullptr},
    });
}

TEST(MivSequenceTextPaths, LargeSequenceBuiltByAppends) {
    // 20,000 appends (the block chain grows many times), then the
    // sequence's elements in order.
    HookedInterpreter in;
    mivObject dictionary = Dict();
    ASSERT_EQ(in.GetDictStack().Push(dictionary), mivRC::SUCCESS);
    Define(in, u"s", IntSeq({}));
    using namespace mivIntrinsic;
    mivObject program = Proc(Int(20000), Int(1), Int(1),
                             AsData(Proc(Cmdi(START_OP), Cmdi(SWAP), Cmd(u"s"), Add(), Cmdi(END_OP), Cmdi(POP))),
                             Cmdi(DO_FOR));
    ASSERT_EQ(program.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
    ASSERT_EQ(Cmd(u"s").Execute(in), mivRC::SUCCESS);
    const mivSequence& s = *in.GetObjectStack().Top()->GetSequence();
    ASSERT_EQ(s.GetCount(), 20000);
    for (int32_t i = 0; i < s.GetCount(); ++i) ASSERT_EQ(s.At(i)->GetInt(), i + 1) << i;
}

// ---------------------------------------------------------------------------
// Text joins
// ---------------------------------------------------------------------------

struct JoinCase {
    const char* name;
    std::function<mivObject()> left;
    std::function<mivObject()> right;
    uint8_t type;          // of the result
    std::u16string text;   // of the result
};

TEST(MivSequenceTextPaths, TextJoins) {
    const std::u16string dec(mivObject::DecText(1.5).View());
    const std::vector<JoinCase> cases = {
        {"text and number", [] { return Str(u"k"); }, [] { return Int(17); }, mivType::STR, u"k17"},
        {"number and text", [] { return Int(17); }, [] { return Str(u"k"); }, mivType::STR, u"17k"},
        {"the least number", [] { return Str(u"k"); }, [] { return Int(INT32_MIN); }, mivType::STR, u"k-2147483648"},
        {"the greatest number", [] { return Int(INT32_MAX); }, [] { return Str(u""); }, mivType::STR, u"2147483647"},
        {"zero", [] { return Str(u"k"); }, [] { return Int(0); }, mivType::STR, u"k0"},
        {"empty text and number", [] { return Str(u""); }, [] { return Int(-5); }, mivType::STR, u"-5"},
        {"text and empty text", [] { return Str(u"a"); }, [] { return Str(u""); }, mivType::STR, u"a"},
        {"two empty texts", [] { return Str(u""); }, [] { return Str(u""); }, mivType::STR, u""},
        {"decimal and text", [] { return Dec(1.5); }, [] { return Str(u"x"); }, mivType::STR, dec + u"x"},
        {"text and decimal", [] { return Str(u"x"); }, [] { return Dec(1.5); }, mivType::STR, u"x" + dec},
        {"name and number", [] { return Cmd(u"c"); }, [] { return Int(2); }, mivType::CMD, u"c2"},
        {"number and operator text", [] { return Int(2); }, [] { return Make(mivCreate::OPR, mivValue(u"o")); },
         mivType::OPR, u"2o"},
        {"text and name", [] { return Str(u"s"); }, [] { return Cmd(u"c"); }, mivType::CMD, u"sc"},
    };
    for (const JoinCase& c : cases) {
        // Every operand's text is held elsewhere too, and must stay.
        mivObject a = c.left(), b = c.right();
        mivObject heldA, heldB;
        heldA = a;
        heldB = b;
        const std::string before = Describe(heldA) + Describe(heldB);
        mivObject result;
        ASSERT_EQ(result.Add(a, b), mivRC::SUCCESS) << c.name;
        EXPECT_EQ(result.GetType(), c.type) << c.name;
        EXPECT_EQ(std::u16string(result.GetString().View()), c.text) << c.name;
        EXPECT_EQ(Describe(heldA) + Describe(heldB), before) << c.name;
        // Into the left operand, as the fold does it.
        mivObject left = c.left(), right = c.right();
        ASSERT_EQ(mivApplyOperator(mivOp::ADD, left, right), mivRC::SUCCESS) << c.name;
        EXPECT_EQ(std::u16string(left.GetString().View()), c.text) << c.name;
    }
}

TEST(MivSequenceTextPaths, TextJoinedWithItselfAndGrownInPlace) {
    mivObject x = Str(u"ab");
    ASSERT_EQ(x.Add(x, x), mivRC::SUCCESS);
    EXPECT_EQ(std::u16string(x.GetString().View()), u"abab");
    // A text held by nothing else grows where it lies; one shared stays.
    mivObject grown = Str(u"k");
    for (int i = 0; i < 50; ++i) {
        mivObject n = Int(i % 10);
        ASSERT_EQ(mivApplyOperator(mivOp::ADD, grown, n), mivRC::SUCCESS);
    }
    EXPECT_EQ(grown.GetString().GetLength(), 51);
    mivObject shared;
    shared = grown;
    mivObject tail = Int(7);
    ASSERT_EQ(mivApplyOperator(mivOp::ADD, grown, tail), mivRC::SUCCESS);
    EXPECT_EQ(grown.GetString().GetLength(), 52);
    EXPECT_EQ(shared.GetString().GetLength(), 51);
    // Types a join does not take.
    mivObject seq = IntSeq({1}), dict = Dict(), text = Str(u"t"), mark = Mark();
    mivObject r;
    EXPECT_EQ(r.Add(dict, text), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(r.Add(mark, text), mivRC::BAD_OBJ_TYPE);
}

// ---------------------------------------------------------------------------
// Joins assigned to a name: `t := ( a + b )` with a text operand, made and
// stored at once, against the general run
// ---------------------------------------------------------------------------

// Compiled before each case's setup: loops written inside a procedure take
// their bodies as data (`do_loops defr { ... } n`; a body written there
// alone would run at once, once, and the loop then fail).
const std::u16string kDefr = u"defr := { `set_cur_act 4 }; ";

struct JoinAssignCase {
    std::string name;
    std::u16string setup;   // MIV text compiled first (defines run and its names)
    std::u16string change;  // compiled before the fourth run ("" for none)
};

TEST(MivSequenceTextPaths, JoinsAssignedAgainstTheGeneralRun) {
    constexpr uint32_t kJoinAttach = 9403;
    const std::vector<JoinAssignCase> cases = {
        {"a text and a counter joined in a loop",
         u"i := 0; t := \"\"; run := { `do_loops defr { `i `:= `( `i `+ 1 `) , `t `:= `( \"k\" `+ `i `) } 5 , `t };", u""},
        {"the number on the left",
         u"i := 0; t := \"\"; run := { `do_loops defr { `i `:= `( `i `+ 1 `) , `t `:= `( `i `+ \"k\" `) } 5 , `t };", u""},
        {"a shared text of another name joined",
         u"s := \"ab\"; u := s; t := 0; run := { `do_loops defr { `t `:= `( `s `+ \"x\" `) } 3 , `t , `u , `s };", u""},
        {"the name's own text on the right",
         u"t := \"z\"; run := { `do_loops defr { `t `:= `( \"k\" `+ `t `) } 3 , `t };", u""},
        {"the name's own text, shared, on the left",
         u"t := \"z\"; u := t; run := { `do_loops defr { `t `:= `( `t `+ 1 `) } 3 , `t , `u };", u""},
        {"a decimal joined", u"t := 0; run := { `t `:= `( \"k\" `+ 1.5 `) , `t };", u""},
        {"a counter copied from the stack",
         u"t := \"\"; run := { `do_for defr { `t `:= `( \"k\" `+ `copy_any 2 `) , `pop } 1 1 3 , `t };", u""},
        {"the name held a sequence", u"t := [ 1 ]; run := { `t `:= `( \"k\" `+ 2 `) , `t };", u""},
        {"the name held a procedure", u"t := { 1 }; run := { `t `:= `( \"k\" `+ 2 `) };", u""},
        {"the name not defined", u"run := { `w `:= `( \"k\" `+ 2 `) , `w };", u""},
        {"a subtraction from a text fails", u"t := 0; run := { `t `:= `( \"k\" `- 1 `) , `t };", u""},
        {"an operand bound to nothing", u"t := 0; run := { `t `:= `( \"k\" `+ `nothere `) , `t };", u""},
        {"an operand that is a sequence", u"q := [ 3 ]; t := 0; run := { `t `:= `( \"k\" `+ `q `) , `t , `q };",
         u""},
        {"the names redefined between runs",
         u"i := 0; t := \"\"; run := { `do_loops defr { `i `:= `( `i `+ 1 `) , `t `:= `( \"k\" `+ `i `) } 3 , `t };",
         u"i := \"q\"; t := [ 2 ];"},
        {"the operand redefined as a procedure",
         u"i := 0; t := \"\"; run := { `do_loops defr { `t `:= `( \"k\" `+ `i `) } 2 , `t };", u"i := { 7 };"},
        {"a debugger attached midway",
         u"i := 0; t := \"\"; run := { `do_loops defr { `t `:= `( \"k\" `+ `i `) , `i `:= `( `i `+ 1 `) , "
         u"`if_then [ { `( `i `= 7 `) } , { `attach } ] } 3 , `t };",
         u""},
        {"an error after the join in a pass",
         u"i := 0; t := \"\"; run := { `do_loops defr { `t `:= `( \"k\" `+ `i `) , `i `:= `( `i `+ 1 `) , "
         u"`( `i `/ 0 `) } 3 , `t };",
         u""},
    };
    for (const JoinAssignCase& c : cases)
        CompareCompiledRuns(c.name, kJoinAttach, kDefr + c.setup, u"run", 5, 3, c.change);
}

// `t := ( a + b )` where t's own text is held by nothing else: the join is
// written into that text. Each case keeps t's text unshared for some
// passes and shares it (another name, the stack, a sequence) at others, or
// joins texts of other lengths and kinds, against the general run.
TEST(MivSequenceTextPaths, JoinsWrittenIntoTheNamesOwnText) {
    constexpr uint32_t kJoinAttach = 9404;
    const std::u16string loop = u"i := 0; t := \"start\"; run := { `do_loops defr { `i `:= `( `i `+ 1 `) , ";
    const std::vector<JoinAssignCase> cases = {
        {"joins into the name's own text", loop + u"`t `:= `( \"k\" `+ `i `) } 6 , `t };", u""},
        {"the number on the left, texts of other lengths",
         loop + u"`t `:= `( `i `+ \"-abcdefghijklmnopqrstuvwxyz\" `) , `t `:= `( \"k\" `+ `i `) } 6 , `t };", u""},
        {"the text taken by another name at one pass",
         loop + u"`t `:= `( \"k\" `+ `i `) , `if_then [ { `( `i `= 3 `) } , { `u `:= `t } ] } 6 , `t , `u };", u""},
        {"the text taken by another name at every pass",
         loop + u"`t `:= `( \"k\" `+ `i `) , `u `:= `t } 4 , `t , `u };", u""},
        {"the text left on the stack at each pass", loop + u"`t `:= `( \"k\" `+ `i `) , `t } 4 };", u""},
        {"the text appended to a sequence midway, the sequence copied",
         u"s := [ ]; " + loop +
             u"`t `:= `( \"k\" `+ `i `) , `if_then [ { `( `i `> 2 `) } , { `s `:= `( `s `+ `t `) , "
             u"`w `:= `s } ] } 6 , `t , `s , `w };",
         u""},
        {"the name's text on the right", loop + u"`t `:= `( `i `+ `t `) } 4 , `t };", u""},
        {"a text of another name joined, that name's text then changed",
         u"v := \"ab\"; " + loop + u"`t `:= `( `v `+ `i `) , `v `:= `( `v `+ \"c\" `) } 5 , `t , `v };", u""},
        {"decimals, the smallest number and wrap-around",
         u"i := 0; t := \"x\"; run := { `do_loops defr { `t `:= `( `i `+ \".\" `) , `i `:= `( `i `- 1000000000 `) } 4 , "
         u"`t `:= `( 0.25 `+ `t `) , `t `:= `( \"m\" `+ -2147483648 `) , `t };",
         u""},
        {"empty texts joined", u"t := \"q\"; run := { `t `:= `( \"\" `+ 5 `) , `t `:= `( \"\" `+ \"\" `) , `t };", u""},
        {"a long text before a short join",
         u"t := \"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstu"
         u"vwxyzabcdefghijklmnop\"; run := { `t `:= `( `t `+ 1 `) , `t `:= `( \"k\" `+ 2 `) , `t };",
         u""},
        {"the name given a sequence and then a number between runs",
         loop + u"`t `:= `( \"k\" `+ `i `) } 3 , `t };", u"t := [ 2 ]; i := 7;"},
        {"the name given a procedure between runs", loop + u"`t `:= `( \"k\" `+ `i `) } 3 };", u"t := { 4 };"},
        {"a debugger attached midway",
         loop + u"`t `:= `( \"k\" `+ `i `) , `if_then [ { `( `i `= 8 `) } , { `attach } ] } 3 , `t };", u""},
        {"an error after the join in a pass",
         loop + u"`t `:= `( \"k\" `+ `i `) , `( `i `/ 0 `) } 3 , `t };", u""},
        {"a break after the join",
         loop + u"`t `:= `( \"k\" `+ `i `) , `if_then [ { `( `i `>= 4 `) } , { `break } ] } 9 , `t };", u""},
        {"a join that fails between joins",
         loop + u"`t `:= `( \"k\" `+ `i `) , `if_then [ { `( `i `= 2 `) } , { `t `:= `( `t `- 1 `) } ] } 4 , `t };",
         u""},
    };
    for (const JoinAssignCase& c : cases)
        CompareCompiledRuns(c.name, kJoinAttach, kDefr + c.setup, u"run", 5, 3, c.change);
}

// `( a + b )` with a text operand whose join is left on the stack (pushed,
// appended to a sequence, taken by the next step): made and pushed at once,
// against the general run.
TEST(MivSequenceTextPaths, JoinsPushedAgainstTheGeneralRun) {
    constexpr uint32_t kJoinAttach = 9405;
    const std::u16string loop = u"i := 0; s := [ ]; run := { `do_loops defr { `i `:= `( `i `+ 1 `) , ";
    const std::vector<JoinAssignCase> cases = {
        {"joins left on the stack", loop + u"`( \"k\" `+ `i `) } 4 };", u""},
        {"the number first", loop + u"`( `i `+ \"k\" `) } 4 };", u""},
        {"joins appended to a sequence",
         loop + u"`( \"k\" `+ `i `) , `start_op , `swap , `s , `end_op `&add , `pop } 5 , `s };", u""},
        {"joins appended by the fold step", loop + u"`start_op , `( `i `+ \"k\" `) , `s , `end_op `&add , `pop } 5 , `s };",
         u""},
        {"joins pushed under a name's text", u"v := \"ab\"; " + loop + u"`( `v `+ `i `) , `v `:= `( `v `+ \"c\" `) } 4 , `v };",
         u""},
        {"two texts joined", u"v := \"ab\"; w := \"\"; " + loop + u"`( `v `+ `w `) , `( `w `+ \"\" `) } 3 };", u""},
        {"decimals, the smallest number and wrap-around",
         loop + u"`( `i `+ \".\" `) , `i `:= `( `i `- 1000000000 `) } 4 , `( 0.25 `+ \"t\" `) , "
                u"`( \"m\" `+ -2147483648 `) };",
         u""},
        {"a counter copied from the stack",
         u"run := { `do_for defr { `( \"k\" `+ `copy_any 2 `) , `swap , `pop } 1 1 4 };", u""},
        {"an operand that is a sequence", u"q := [ 3 ]; run := { `( \"k\" `+ `q `) , `q };", u""},
        {"an operand that is a procedure", u"q := { 3 }; run := { `( \"k\" `+ `q `) };", u""},
        {"an operand bound to nothing", u"run := { `( \"k\" `+ `nothere `) };", u""},
        {"a subtraction from a text fails", loop + u"`( \"k\" `- `i `) } 2 };", u""},
        {"a comparison of a text and a number", loop + u"`( \"k\" `< `i `) } 2 };", u""},
        {"the operand redefined between runs", loop + u"`( \"k\" `+ `i `) } 3 };", u"i := \"q\";"},
        {"the operand made a sequence between runs", loop + u"`( `i `+ \"k\" `) } 3 };", u"i := [ 1 ];"},
        {"a debugger attached midway",
         loop + u"`( \"k\" `+ `i `) , `if_then [ { `( `i `= 7 `) } , { `attach } ] } 3 };", u""},
        {"an error after the join in a pass", loop + u"`( \"k\" `+ `i `) , `( `i `/ 0 `) } 3 };", u""},
        {"a break after the join",
         loop + u"`( \"k\" `+ `i `) , `if_then [ { `( `i `>= 4 `) } , { `break } ] } 9 };", u""},
    };
    for (const JoinAssignCase& c : cases)
        CompareCompiledRuns(c.name, kJoinAttach, kDefr + c.setup, u"run", 5, 3, c.change);
}

// ---------------------------------------------------------------------------
// Entries named and found by their text
// ---------------------------------------------------------------------------

struct LookupCase {
    const char* name;
    std::function<mivObject()> program;  // run after the entries are made
    mivResult code;
    const char* stack;
};

TEST(MivSequenceTextPaths, EntriesByText) {
    using namespace mivIntrinsic;
    // Two dictionaries: "low" below with k1 = 1, k2 = 2, k1 = 3; "high" on
    // top with k2 = 20, k3 = 30, k2 = 40 and fifty more entries (so that
    // look-ups go through its name index); the names built by joins.
    const auto entries = [](HookedInterpreter& in) {
        const auto add = [&in](const char16_t* prefix, int32_t number, int32_t value) {
            // The operand pushed last is the left one of the join.
            mivObject program = Proc(Int(value), Cmdi(START_OP), Int(number), Str(prefix), Add(), Cmdi(END_OP),
                                     Cmdi(NEW_DICT_ITEM));
            EXPECT_EQ(program.Execute(in), mivRC::SUCCESS);
        };
        mivObject low = Dict();
        low.GetDictionary()->name = u"low";
        EXPECT_EQ(in.GetDictStack().Push(low), mivRC::SUCCESS);
        add(u"k", 1, 1);
        add(u"k", 2, 2);
        add(u"k", 1, 3);
        mivObject high = Dict();
        high.GetDictionary()->name = u"high";
        EXPECT_EQ(in.GetDictStack().Push(high), mivRC::SUCCESS);
        add(u"k", 2, 20);
        add(u"k", 3, 30);
        add(u"k", 2, 40);
        for (int32_t i = 0; i < 50; ++i) add(u"m", i, i);
    };
    const auto get = [](const char16_t* name, int32_t n) {
        return [name, n] { return Proc(Str(name), Int(n), Int(141), Cmdi(CUSTOM)); };
    };
    const std::vector<LookupCase> cases = {
        {"the newest of a name on top", get(u"k2", 1), mivRC::SUCCESS, "40"},
        {"the newest of a name below", get(u"k1", 1), mivRC::SUCCESS, "3"},
        {"without a count", [] { return Proc(Str(u"k3"), Int(141), Cmdi(CUSTOM)); }, mivRC::SUCCESS, "30"},
        {"the second newest", get(u"k2", 2), mivRC::SUCCESS, "20"},
        {"the third newest, in the dictionary below", get(u"k2", 3), mivRC::SUCCESS, "2"},
        {"one too many", get(u"k2", 4), 0x80030007u, ""},
        {"the oldest", get(u"k2", -1), mivRC::SUCCESS, "2"},
        {"the oldest of a name below", get(u"k1", -1), mivRC::SUCCESS, "1"},
        {"the second oldest", get(u"k2", -2), mivRC::SUCCESS, "20"},
        {"the oldest of a name on top only", get(u"k3", -1), mivRC::SUCCESS, "30"},
        {"all of a name", get(u"k2", 0), mivRC::SUCCESS, "[40 20 2]"},
        {"a name of the index", get(u"m37", 1), mivRC::SUCCESS, "37"},
        {"a missing name", get(u"k9", 1), 0x80030007u, ""},
        {"a missing name from the bottom", get(u"k9", -1), 0x80030007u, ""},
        {"a name that differs in its last unit", get(u"m3", 1), mivRC::SUCCESS, "3"},
    };
    for (const LookupCase& c : cases) {
        const PathOutcome out = CompareOnBothPaths(
            c.name,
            [&](HookedInterpreter& in, Codes& codes) {
                entries(in);
                codes.push_back(c.program().Execute(in));
            },
            StartDictionary::kNone);
        ASSERT_EQ(out.codes.size(), 1u) << c.name;
        EXPECT_EQ(out.codes[0], c.code) << c.name;
        EXPECT_EQ(out.shortStack, c.stack) << c.name;
    }
}

TEST(MivSequenceTextPaths, EntryNamesStayWhenTheirTextChangesElsewhere) {
    // An entry named by a text object keeps its name when that text is
    // later grown in place by its other holder.
    using namespace mivIntrinsic;
    HookedInterpreter in;
    mivObject dictionary = Dict();
    ASSERT_EQ(in.GetDictStack().Push(dictionary), mivRC::SUCCESS);
    Define(in, u"name", Str(u"k"));
    mivObject program =
        Proc(Int(5), Cmd(u"name"), Cmdi(NEW_DICT_ITEM), Cmdi(START_OP), Int(1), Cmd(u"name"), Add(), Cmdi(END_OP));
    ASSERT_EQ(program.Execute(in), mivRC::SUCCESS);
    const mivDictionary& d = *in.GetDictStack().Top()->GetDictionary();
    ASSERT_EQ(d.GetCount(), 2);
    EXPECT_EQ(std::u16string(d.EntryAt(1)->name.View()), u"k");
    ASSERT_EQ(in.GetObjectStack().GetCount(), 1);
    EXPECT_EQ(std::u16string(in.GetObjectStack().Top()->GetString().View()), u"k1");
    mivDictionary& writable = *in.GetDictStack().Top()->GetDictionary();
    ASSERT_TRUE(writable.RenameEntry(1, u"z"));
    EXPECT_EQ(std::u16string(writable.Find(u"name")->object.GetString().View()), u"k");
}

}  // namespace
