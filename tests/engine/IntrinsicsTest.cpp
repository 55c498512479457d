// The intrinsic commands 100..147, one table of cases: the objects pushed
// before, the command, its code and the object stack after.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace mivIntrinsic;
using namespace enginetest;

// Builds an EXE object with action EXINTR, so executing it passes code straight to ExecuteCustom;
// the table uses 1 and 2, which TestInterpreter handles, and the shrinking tests use 3.
mivObject Exe(uint32_t code) {
    mivObject o = Make(mivCreate::EXE, mivValue(code));
    o.StoreAction(mivAction::EXINTR);
    return o;
}

std::string Utf8(const plat::String& s) { return s.ToUtf8(); }

// Renders one object as its type and value; SEQ and PROC list their elements recursively,
// separated by commas, and a DICT shows its name, so nested cases compare as plain text.
std::string Describe(const mivObject& o) {
    switch (o.GetType()) {
    case mivType::INT: return "INT " + std::to_string(o.GetInt());
    case mivType::DEC: return "DEC " + Utf8(mivObject::DecText(o.GetDec()));
    case mivType::STR: return "STR " + Utf8(o.GetString());
    case mivType::CMD: return "CMD " + Utf8(o.GetString());
    case mivType::CMDI: return "CMDI " + std::to_string(o.GetUInt());
    case mivType::OPRI: return "OPRI " + std::to_string(o.GetUInt());
    case mivType::MARK: return "MARK " + std::to_string(o.GetUInt());
    case mivType::NUL: return "NULL";
    case mivType::DICT: return "DICT " + Utf8(o.GetDictionary()->name);
    case mivType::SEQ:
    case mivType::PROC: {
        std::string out = o.GetType() == mivType::SEQ ? "SEQ[" : "PROC[";
        const mivSequence& s = *o.GetSequence();
        for (int32_t i = 0; i < s.GetCount(); ++i) out += (i ? "," : "") + Describe(*s.At(i));
        return out + "]";
    }
    // Any other type, such as MEM, prints only its type name.
    default: return std::string(plat::String(mivTypeName(o.GetType())).ToUtf8());
    }
}

// The object stack, bottom first, joined with " | ".
std::string Describe(mivObjectStack& stack) {
    // At(0) is the top, so counting d down from GetCount()-1 walks from the bottom: pushing INT 1
    // then INT 2 gives "INT 1 | INT 2".
    std::string out;
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d)
        out += (out.empty() ? "" : " | ") + Describe(*stack.At(d));
    return out;
}

// Command codes run test code: 1 pushes the next answer of `answers`
// (a condition), 2 pushes a marker STR "ran".
class TestInterpreter : public mivAppInterpreter {
public:
    // Codes 1 and 2 are answered here; any other code falls through to mivAppInterpreter, so table
    // cases can still reach its UNDEFINED_CUST answer.
    mivResult ExecuteCustom(uint32_t code) override {
        if (code == 1) {
            mivObject answer;
            // Once answers is used up a STR is pushed instead, so a loop condition that asks too
            // often fails with BAD_OBJ_TYPE rather than running on.
            if (next < answers.size())
                answer = Int(answers[next++]);
            else
                answer = Str(u"no more");
            return GetObjectStack().Push(answer);
        }
        if (code == 2) {
            mivObject ran = Str(u"ran");
            return GetObjectStack().Push(ran);
        }
        return mivAppInterpreter::ExecuteCustom(code);
    }
    std::vector<int32_t> answers;
    size_t next = 0;
};

// ASSERT_EQ inside a void helper returns only from this helper, so a failed push is reported but
// the calling test goes on.
void Push(mivInterpreter& in, mivObject o) { ASSERT_EQ(in.GetObjectStack().Push(o), mivRC::SUCCESS); }

// Collects the makers and returns a setup that pushes one freshly made object per maker in
// argument order, so the first argument ends at the bottom of the stack.
template <class... T>
std::function<void(TestInterpreter&)> Pushing(std::function<mivObject()> first,
                                              T... rest) {
    std::vector<std::function<mivObject()>> makers{first, rest...};
    return [makers](TestInterpreter& in) {
        for (const auto& make : makers) Push(in, make());
    };
}

// Pushes a dictionary named "d" onto the dictionary stack, holding one INT entry name = value
// unless name is null.
void WithDict(TestInterpreter& in, const char16_t* name, int32_t value) {
    mivObject dict = Make(mivCreate::DICT, mivValue(0u));
    dict.GetDictionary()->name = u"d";
    if (name) {
        mivObject v = Int(value);
        dict.GetDictionary()->Add(name, v);
    }
    ASSERT_EQ(in.GetDictStack().Push(dict), mivRC::SUCCESS);
}

// One table row: setup runs first, code is executed as a CMDI, expected is the result it must
// return, stack is the object stack as Describe writes it afterwards, and check looks at whatever
// the stack text cannot show.
struct IntrinsicCase {
    const char* name;
    std::function<void(TestInterpreter&)> setup;
    uint32_t code;
    mivResult expected;
    std::string stack;
    std::function<void(TestInterpreter&)> check = nullptr;
};

// Lets gtest print a case by its name when a parameter shows up in a failure message.
std::ostream& operator<<(std::ostream& os, const IntrinsicCase& c) { return os << c.name; }

class MivIntrinsic : public ::testing::TestWithParam<IntrinsicCase> {};

// Each row gets a fresh TestInterpreter, so no state carries over between cases; the check runs
// after the stack comparison and only when given.
TEST_P(MivIntrinsic, RunsAsTheTableSays) {
    const IntrinsicCase& c = GetParam();
    TestInterpreter in;
    if (c.setup) c.setup(in);
    mivObject command = Cmdi(c.code);
    EXPECT_EQ(command.Execute(in), c.expected) << mivResultCodeName(c.expected).ToUtf8();
    EXPECT_EQ(Describe(in.GetObjectStack()), c.stack);
    if (c.check) c.check(in);
}

// Shorthands for the setup lists.
#define I(v) [] { return Int(v); }
#define S(t) [] { return Str(t); }
#define M(v) [] { return Mark(v); }
#define D(v) [] { return Dec(v); }

// SEQ[INT 1,INT 2], used by the copy and size cases.
auto SeqOf12 = [] { return Seq(Int(1), Int(2)); };

// END_SEQ closes at a MARK 0 and collects any other mark above it as data. A condition is true
// when non-zero: DoWhile treats 5 like -1. NOT is a bitwise complement, so 5 gives -6 and -1 gives
// 0. SET_APROC_A keeps the low byte (300 gives 44), SET_APROC_B puts its value in the next byte (2
// gives 0x200), and SET_CUR_ACT keeps the low byte (260 acts as 4). TRUNC cuts a DEC toward zero,
// keeps values beyond INT range as DEC, and strips only trailing spaces from a STR.
const IntrinsicCase kCases[] = {
    // 100..105 brackets
    {"StartSeq", nullptr, START_SEQ, mivRC::SUCCESS, "MARK 0"},
    {"StartProc", nullptr, START_PROC, mivRC::SUCCESS, "MARK 0"},
    {"StartOp", nullptr, START_OP, mivRC::SUCCESS, "MARK 0"},
    {"EndSeqCollects", Pushing(I(9), M(0), I(1), I(2), I(3)), END_SEQ, mivRC::SUCCESS,
     "INT 9 | SEQ[INT 1,INT 2,INT 3]"},
    {"EndSeqEmpty", Pushing(M(0)), END_SEQ, mivRC::SUCCESS, "SEQ[]"},
    {"EndSeqTakesOtherMarks", Pushing(M(0), M(1), I(2)), END_SEQ, mivRC::SUCCESS,
     "SEQ[MARK 1,INT 2]"},
    {"EndSeqWithoutMark", Pushing(I(5)), END_SEQ, mivRC::BAD_END_SEQ_BRAK, "INT 5"},
    {"EndSeqEmptyStack", nullptr, END_SEQ, mivRC::EMPTY_STACK, ""},
    {"EndProcCollects", Pushing(M(0), I(1), S(u"x")), END_PROC, mivRC::SUCCESS,
     "PROC[INT 1,STR x]",
     [](TestInterpreter& in) {
         // END_PROC marks the new PROC with action EXMEBS and stores its two elements in a single
         // block.
         EXPECT_EQ(in.GetObjectStack().Top()->QueryAction(), mivAction::EXMEBS);
         EXPECT_EQ(in.GetObjectStack().Top()->GetSequence()->GetBlockCount(), 1u);
     }},
    {"EndProcWithoutMark", Pushing(I(5)), END_PROC, mivRC::BAD_END_PROC_BRAK, "INT 5"},
    {"EndOpWithoutOperator", nullptr, END_OP, mivRC::EMPTY_STACK, ""},
    // 106..108 dictionaries
    {"AsnDictItemReplaces", [](TestInterpreter& in) {
         // The dictionary already maps x to 5; the value goes below and the name on top, as
         // ASN_DICT_ITEM pops them.
         WithDict(in, u"x", 5);
         Push(in, Int(6));
         Push(in, Str(u"x"));
     },
     ASN_DICT_ITEM, mivRC::SUCCESS, "",
     [](TestInterpreter& in) {
         // Assignment replaced the entry in place, so the count stays 1.
         mivDictionary* d = in.GetDictStack().Top()->GetDictionary();
         ASSERT_EQ(d->GetCount(), 1);
         EXPECT_EQ(d->EntryAt(0)->object.GetInt(), 6);
     }},
    {"AsnDictItemAddsNew", [](TestInterpreter& in) {
         // An empty dictionary, so ASN_DICT_ITEM has to add y rather than replace anything.
         WithDict(in, nullptr, 0);
         Push(in, Int(6));
         Push(in, Str(u"y"));
     },
     ASN_DICT_ITEM, mivRC::SUCCESS, "",
     [](TestInterpreter& in) {
         EXPECT_EQ(in.GetDictStack().Top()->GetDictionary()->Find(u"y")->object.GetInt(), 6);
     }},
    {"AsnDictItemNoDictionary", Pushing(I(6), S(u"x")), ASN_DICT_ITEM, mivRC::EMPTY_STACK, ""},
    {"AsnDictItemNameNotStr", Pushing(I(6), I(7)), ASN_DICT_ITEM, mivRC::BAD_OBJ_TYPE, "INT 6"},
    {"NewDictItemAddsAgain", [](TestInterpreter& in) {
         // Same setup as AsnDictItemReplaces, but NEW_DICT_ITEM adds a second x beside the old
         // one.
         WithDict(in, u"x", 5);
         Push(in, Int(6));
         Push(in, Str(u"x"));
     },
     NEW_DICT_ITEM, mivRC::SUCCESS, "",
     [](TestInterpreter& in) {
         // Find answers the entry holding 6, so the newer of the two x entries is the one found.
         mivDictionary* d = in.GetDictStack().Top()->GetDictionary();
         ASSERT_EQ(d->GetCount(), 2);
         EXPECT_EQ(d->Find(u"x")->object.GetInt(), 6);
     }},
    {"NewDictItemNoDictionary", Pushing(I(6), S(u"x")), NEW_DICT_ITEM, mivRC::EMPTY_STACK, ""},
    {"NewDict", Pushing(I(0), S(u"d")), NEW_DICT, mivRC::SUCCESS, "",
     [](TestInterpreter& in) {
         // NEW_DICT pops the name on top and the capacity below it, then pushes the new dictionary
         // onto the dictionary stack with action PDKSTK, leaving the object stack empty.
         ASSERT_EQ(in.GetDictStack().GetCount(), 1);
         EXPECT_EQ(in.GetDictStack().Top()->GetDictionary()->name.ToUtf8(), "d");
         EXPECT_EQ(in.GetDictStack().Top()->QueryAction(), mivAction::PDKSTK);
     }},
    {"NewDictNegativeCapacity", Pushing(I(-1), S(u"d")), NEW_DICT, mivRC::BAD_OBJ_VAL, ""},
    {"NewDictNameNotStr", Pushing(S(u"x"), I(0)), NEW_DICT, mivRC::BAD_OBJ_TYPE, "STR x"},
    // 109 NEG
    {"NegInt", Pushing(I(5)), NEG, mivRC::SUCCESS, "INT -5"},
    {"NegIntMin", Pushing(I(INT_MIN)), NEG, mivRC::SUCCESS, "INT -2147483648"},
    {"NegDec", Pushing(D(2.5)), NEG, mivRC::SUCCESS, "DEC -2.5"},
    {"NegStr", Pushing(S(u"a")), NEG, mivRC::BAD_OBJ_TYPE, "STR a"},
    {"NegEmpty", nullptr, NEG, mivRC::EMPTY_STACK, ""},
    // 110..113 simple stack commands
    {"Pop", Pushing(I(1), I(2)), POP, mivRC::SUCCESS, "INT 1"},
    {"PopEmpty", nullptr, POP, mivRC::EMPTY_STACK, ""},
    {"Swap", Pushing(I(1), I(2)), SWAP, mivRC::SUCCESS, "INT 2 | INT 1"},
    {"SwapOne", Pushing(I(1)), SWAP, mivRC::FEW_STACK_ARGS, "INT 1"},
    {"DupTopIsDeep", Pushing(SeqOf12), DUP_TOP, mivRC::SUCCESS,
     "SEQ[INT 1,INT 2] | SEQ[INT 1,INT 2]",
     [](TestInterpreter& in) {
         // DUP_TOP copies deeply, so the two entries hold different sequences with equal contents.
         EXPECT_NE(in.GetObjectStack().At(0)->GetSequence(),
                   in.GetObjectStack().At(1)->GetSequence());
     }},
    {"DupTopEmpty", nullptr, DUP_TOP, mivRC::EMPTY_STACK, ""},
    {"CopyTopShares", Pushing(SeqOf12), COPY_TOP, mivRC::SUCCESS,
     "SEQ[INT 1,INT 2] | SEQ[INT 1,INT 2]",
     [](TestInterpreter& in) {
         // COPY_TOP copies only the object, so both entries hold one shared sequence.
         EXPECT_EQ(in.GetObjectStack().At(0)->GetSequence(),
                   in.GetObjectStack().At(1)->GetSequence());
     }},
    {"CopyTopEmpty", nullptr, COPY_TOP, mivRC::EMPTY_STACK, ""},
    // 114..117 counted copies and roll
    {"CopyTwo", Pushing(S(u"a"), S(u"b"), I(2)), COPY, mivRC::SUCCESS,
     "STR a | STR b | STR a | STR b"},
    {"CopyZero", Pushing(S(u"a"), I(0)), COPY, mivRC::SUCCESS, "STR a"},
    {"CopyNegative", Pushing(S(u"a"), I(-1)), COPY, mivRC::BAD_OBJ_VAL, "STR a"},
    {"CopyTooMany", Pushing(S(u"a"), I(2)), COPY, mivRC::FEW_STACK_ARGS, "STR a"},
    {"CopyNotInt", Pushing(S(u"a")), COPY, mivRC::BAD_OBJ_TYPE, ""},
    {"CopyAnyThird", Pushing(S(u"a"), S(u"b"), S(u"c"), I(3)), COPY_ANY, mivRC::SUCCESS,
     "STR a | STR b | STR c | STR a"},
    {"CopyAnyZero", Pushing(S(u"a"), I(0)), COPY_ANY, mivRC::SUCCESS, "STR a"},
    {"CopyAnyNegative", Pushing(S(u"a"), I(-1)), COPY_ANY, mivRC::BAD_OBJ_VAL, "STR a"},
    {"CopyAnyTooDeep", Pushing(S(u"a"), I(2)), COPY_ANY, mivRC::FEW_STACK_ARGS, "STR a"},
    {"CopyRelAboveMark", Pushing(I(7), M(0), I(8), I(9), I(-1), I(0)), COPY_REL, mivRC::SUCCESS,
     "INT 7 | MARK 0 | INT 8 | INT 9 | INT 8"},
    {"CopyRelTheMark", Pushing(I(7), M(0), I(8), I(0), I(0)), COPY_REL, mivRC::SUCCESS,
     "INT 7 | MARK 0 | INT 8 | MARK 0"},
    {"CopyRelBelowMark", Pushing(I(7), M(0), I(8), I(1), I(0)), COPY_REL, mivRC::SUCCESS,
     "INT 7 | MARK 0 | INT 8 | INT 7"},
    {"CopyRelFromBottom", Pushing(I(7), I(8), I(-1), I(-1)), COPY_REL, mivRC::SUCCESS,
     "INT 7 | INT 8 | INT 7"},
    {"CopyRelFromBottomSecond", Pushing(I(7), I(8), I(-2), I(-1)), COPY_REL, mivRC::SUCCESS,
     "INT 7 | INT 8 | INT 8"},
    {"CopyRelBottomNonNegative", Pushing(I(7), I(0), I(-1)), COPY_REL, mivRC::BAD_OBJ_VAL, "INT 7"},
    {"CopyRelBadMarkValue", Pushing(I(7), I(0), I(-2)), COPY_REL, mivRC::BAD_OBJ_VAL, "INT 7"},
    {"CopyRelAboveBase", Pushing(M(0), I(8), I(-2), I(0)), COPY_REL, mivRC::BAD_OBJ_VAL,
     "MARK 0 | INT 8"},
    {"CopyRelBelowBottom", Pushing(M(0), I(8), I(5), I(0)), COPY_REL, mivRC::FEW_STACK_ARGS,
     "MARK 0 | INT 8"},
    {"CopyRelHugeOffset", Pushing(M(0), I(INT_MAX), I(0)), COPY_REL, mivRC::FEW_STACK_ARGS,
     "MARK 0"},
    {"RollOne", Pushing(S(u"a"), S(u"b"), S(u"c"), I(3), I(1)), ROLL, mivRC::SUCCESS,
     "STR c | STR a | STR b"},
    {"RollBack", Pushing(S(u"a"), S(u"b"), S(u"c"), I(3), I(-1)), ROLL, mivRC::SUCCESS,
     "STR b | STR c | STR a"},
    {"RollModulo", Pushing(S(u"a"), S(u"b"), S(u"c"), I(3), I(4)), ROLL, mivRC::SUCCESS,
     "STR c | STR a | STR b"},
    {"RollSingle", Pushing(S(u"a"), I(1), I(5)), ROLL, mivRC::SUCCESS, "STR a"},
    {"RollNegativeCount", Pushing(S(u"a"), I(-1), I(1)), ROLL, mivRC::BAD_OBJ_VAL, "STR a"},
    {"RollTooMany", Pushing(S(u"a"), I(2), I(1)), ROLL, mivRC::FEW_STACK_ARGS, "STR a"},
    // 118..121
    {"Count", Pushing(I(1), I(2)), COUNT, mivRC::SUCCESS, "INT 1 | INT 2 | INT 2"},
    {"ClearTwo", Pushing(I(1), I(2), I(3), I(2)), CLEAR, mivRC::SUCCESS, "INT 1"},
    {"ClearMore", Pushing(I(1), I(5)), CLEAR, mivRC::SUCCESS, ""},
    {"ClearNegative", Pushing(I(1), I(-1)), CLEAR, mivRC::BAD_OBJ_VAL, "INT 1"},
    {"CountToMark", Pushing(M(3), I(1), I(2), I(3)), CNT_TO_MARK, mivRC::SUCCESS,
     "MARK 3 | INT 1 | INT 2 | INT 2"},
    {"CountToMissingMark", Pushing(I(1), I(3)), CNT_TO_MARK, mivRC::SUCCESS, "INT 1 | INT 0"},
    {"CountToMarkEight", Pushing(I(8)), CNT_TO_MARK, mivRC::BAD_OBJ_VAL, ""},
    {"CountToMarkNegative", Pushing(I(-1)), CNT_TO_MARK, mivRC::BAD_OBJ_VAL, ""},
    {"GetType", Pushing(S(u"a")), GET_TYPE, mivRC::SUCCESS, "STR a | INT 3"},
    {"GetTypeEmpty", nullptr, GET_TYPE, mivRC::EMPTY_STACK, ""},
    // 122..125
    {"CustomUnknownCode", Pushing(I(27)), CUSTOM, mivRC::UNDEFINED_CUST, ""},
    {"CustomRuns", Pushing(I(2)), CUSTOM, mivRC::SUCCESS, "STR ran"},
    {"CustomNotInt", Pushing(S(u"x")), CUSTOM, mivRC::BAD_OBJ_TYPE, ""},
    {"AskStack", nullptr, ASK_STACK, mivRC::SUCCESS, "INT 1"},
    {"SetStackOperator", Pushing(I(2)), SET_STACK, mivRC::SUCCESS, "",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetCurrentStackId(), mivInterpreter::kOperatorStackId); }},
    {"SetStackFour", Pushing(I(4)), SET_STACK, mivRC::BAD_OBJ_VAL, ""},
    {"SetStackZero", Pushing(I(0)), SET_STACK, mivRC::BAD_OBJ_VAL, ""},
    {"ExecProc", [](TestInterpreter& in) { Push(in, Proc(Int(1), Int(2))); }, EXEC, mivRC::SUCCESS,
     "INT 1 | INT 2"},
    {"ExecData", Pushing(I(5)), EXEC, mivRC::SUCCESS, "INT 5"},
    {"ExecEmpty", nullptr, EXEC, mivRC::EMPTY_STACK, ""},
    // 126 IF_THEN
    {"IfThenSecondHolds",
     [](TestInterpreter& in) {
         // The list alternates condition PROC and branch, with an odd last element as else; the
         // first condition pushes 0 (false), the second 1 (true), so only b2 is pushed.
         Push(in, Seq(Proc(Int(0)), Str(u"b1"), Proc(Int(1)), Str(u"b2"), Str(u"e")));
     },
     IF_THEN, mivRC::SUCCESS, "STR b2"},
    {"IfThenElse",
     [](TestInterpreter& in) {
         // Both conditions push 0, so the trailing else pushes e.
         Push(in, Seq(Proc(Int(0)), Str(u"b1"), Proc(Int(0)), Str(u"b2"), Str(u"e")));
     },
     IF_THEN, mivRC::SUCCESS, "STR e"},
    {"IfThenNoElse",
     [](TestInterpreter& in) { Push(in, Seq(Proc(Int(0)), Str(u"b1"))); }, IF_THEN,
     mivRC::SUCCESS, ""},
    {"IfThenBodyCode",
     [](TestInterpreter& in) { Push(in, Seq(Proc(Int(1)), Cmdi(BREAK))); }, IF_THEN,
     mivRC::BREAK, ""},
    {"IfThenConditionNotInt",
     [](TestInterpreter& in) { Push(in, Seq(Str(u"c"), Str(u"b1"))); }, IF_THEN,
     mivRC::BAD_OBJ_TYPE, ""},
    {"IfThenNotSeq", [](TestInterpreter& in) { Push(in, Proc(Int(1), Int(2))); }, IF_THEN,
     mivRC::BAD_OBJ_TYPE, ""},
    // 127 SWITCH
    {"SwitchMatches",
     [](TestInterpreter& in) {
         // From the bottom: the case list of value, branch pairs with a trailing default, the
         // comparison operator, then the key on top. Key 2 equals case 2, whose PROC pushes b2 and
         // ends with BREAK, which SWITCH turns into SUCCESS.
         Push(in, Seq(Int(1), Str(u"b1"), Int(2), Proc(Str(u"b2"), Cmdi(BREAK)), Str(u"d")));
         Push(in, Opri(mivOp::EQUAL));
         Push(in, Int(2));
     },
     SWITCH, mivRC::SUCCESS, "STR b2"},
    {"SwitchDefault",
     [](TestInterpreter& in) {
         // Key 5 matches neither case, so the trailing default runs.
         Push(in, Seq(Int(1), Str(u"b1"), Int(2), Str(u"b2"), Str(u"d")));
         Push(in, Opri(mivOp::EQUAL));
         Push(in, Int(5));
     },
     SWITCH, mivRC::SUCCESS, "STR d"},
    {"SwitchKeyIsLeftOperand",
     [](TestInterpreter& in) {
         // key 5 LESS case 9 holds (5 < 9); key 5 LESS case 1 does not.
         Push(in, Seq(Int(1), Str(u"b1"), Int(9), Str(u"b9")));
         Push(in, Opri(mivOp::LESS));
         Push(in, Int(5));
     },
     SWITCH, mivRC::SUCCESS, "STR b9"},
    {"SwitchBadComparison",
     [](TestInterpreter& in) {
         // An INT in the comparison place is refused with BAD_OBJ_TYPE; the key and the INT are
         // gone and only the list remains.
         Push(in, Seq(Int(1), Str(u"b1")));
         Push(in, Int(0));
         Push(in, Int(1));
     },
     SWITCH, mivRC::BAD_OBJ_TYPE, "SEQ[INT 1,STR b1]"},
    {"SwitchCommandComparison",
     [](TestInterpreter& in) {
         // A CMDI comparison: EXEC runs the case value (a PROC pushing -1).
         Push(in, Seq(Int(0), Str(u"b0"), Proc(Int(-1)), Str(u"b1")));
         // The INT case 0 is no match, so the second pair is taken and the final stack holds only
         // b1.
         Push(in, Cmdi(EXEC));
         Push(in, Proc());
     },
     SWITCH, mivRC::SUCCESS, "STR b1"},
    // 128..133 loops
    {"DoForUp", [](TestInterpreter& in) {
         // From the bottom: limit, start, step, body. Each round pushes the counter before running
         // the body, and the empty body leaves it there, giving 1, 2, 3.
         Push(in, Int(3)); Push(in, Int(1)); Push(in, Int(1)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, "INT 1 | INT 2 | INT 3"},
    {"DoForDown", [](TestInterpreter& in) {
         // Start 3, limit 1 and step -1 count down: 3, 2, 1.
         Push(in, Int(1)); Push(in, Int(3)); Push(in, Int(-1)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, "INT 3 | INT 2 | INT 1"},
    {"DoForNone", [](TestInterpreter& in) {
         // Start 4 is already past limit 3, so the body never runs.
         Push(in, Int(3)); Push(in, Int(4)); Push(in, Int(1)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, ""},
    {"DoForStopsAtIntMax", [](TestInterpreter& in) {
         // Start INT_MAX-1 with step 1 gives two rounds and stops at the limit instead of wrapping
         // around past INT_MAX.
         Push(in, Int(INT_MAX)); Push(in, Int(INT_MAX - 1)); Push(in, Int(1)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, "INT 2147483646 | INT 2147483647"},
    {"DoForStopsAtIntMin", [](TestInterpreter& in) {
         // The same at the low end: INT_MIN+1 down to INT_MIN, with no wrap.
         Push(in, Int(INT_MIN)); Push(in, Int(INT_MIN + 1)); Push(in, Int(-1)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, "INT -2147483647 | INT -2147483648"},
    {"DoForHugeStep", [](TestInterpreter& in) {
         // From 0 the step INT_MAX reaches the limit in one jump; the next step would overflow,
         // and the loop ends instead.
         Push(in, Int(INT_MAX)); Push(in, Int(0)); Push(in, Int(INT_MAX)); Push(in, Proc());
     },
     DO_FOR, mivRC::SUCCESS, "INT 0 | INT 2147483647"},
    {"DoForBreak", [](TestInterpreter& in) {
         // The body is a bare CMDI BREAK: the first counter is already pushed when it runs, and
         // BREAK ends the loop with SUCCESS.
         Push(in, Int(3)); Push(in, Int(1)); Push(in, Int(1)); Push(in, Cmdi(BREAK));
     },
     DO_FOR, mivRC::SUCCESS, "INT 1"},
    {"DoForBodyError", [](TestInterpreter& in) {
         // SWAP finds only the counter on the stack, and its FEW_STACK_ARGS stops the loop and
         // becomes DO_FOR's result.
         Push(in, Int(3)); Push(in, Int(1)); Push(in, Int(1)); Push(in, Proc(Cmdi(SWAP)));
     },
     DO_FOR, mivRC::FEW_STACK_ARGS, "INT 1"},
    {"DoForBadBody", [](TestInterpreter& in) {
         // An INT body is refused; the body is gone but limit, start and step stay on the stack.
         Push(in, Int(3)); Push(in, Int(1)); Push(in, Int(1)); Push(in, Int(0));
     },
     DO_FOR, mivRC::BAD_OBJ_TYPE, "INT 3 | INT 1 | INT 1"},
    {"DoRepeatUntilBreak", [](TestInterpreter& in) {
         // GO_END with -1 ends one round; with 0 the round goes on to BREAK.
         in.answers = {-1, -1, 0};
         // Each round pushes 7 and asks for an answer; GO_END pops the answer in both cases, since
         // only the 7s remain, so the third round reaches BREAK, which ends DO_REPEAT with
         // SUCCESS.
         Push(in, Proc(Int(7), Exe(1), Cmdi(GO_END), Cmdi(BREAK)));
     },
     DO_REPEAT, mivRC::SUCCESS, "INT 7 | INT 7 | INT 7"},
    {"DoRepeatOtherCode", [](TestInterpreter& in) { Push(in, Proc(Int(7), Cmdi(END))); },
     DO_REPEAT, mivRC::END, "INT 7"},
    {"DoLoops", Pushing(I(3), I(7)), DO_LOOPS, mivRC::SUCCESS, "INT 7 | INT 7 | INT 7"},
    {"DoLoopsZero", Pushing(I(0), I(7)), DO_LOOPS, mivRC::SUCCESS, ""},
    {"DoLoopsNegative", Pushing(I(-1), I(7)), DO_LOOPS, mivRC::BAD_OBJ_VAL, ""},
    {"DoWith", [](TestInterpreter& in) {
         // DO_WITH pushes each element in turn and then runs the body, which here pushes "ran"
         // after it.
         Push(in, Seq(Str(u"a"), Str(u"b")));
         Push(in, Proc(Exe(2)));
     },
     DO_WITH, mivRC::SUCCESS, "STR a | STR ran | STR b | STR ran"},
    {"DoWithProcRefused", [](TestInterpreter& in) {
         // A PROC given as the element list is refused with BAD_OBJ_TYPE and both objects are
         // taken off.
         Push(in, Proc(Str(u"a")));
         Push(in, Proc());
     },
     DO_WITH, mivRC::BAD_OBJ_TYPE, ""},
    {"DoWhile", [](TestInterpreter& in) {
         // Condition below, body on top; the condition runs first each round, and both -1 and 5
         // count as true, so the body runs twice before 0 stops it.
         in.answers = {-1, 5, 0};
         Push(in, Proc(Exe(1)));
         Push(in, Proc(Int(7)));
     },
     DO_WHILE, mivRC::SUCCESS, "INT 7 | INT 7"},
    {"DoWhileFalseAtOnce", [](TestInterpreter& in) {
         // The first answer is false, so the body never runs.
         in.answers = {0};
         Push(in, Proc(Exe(1)));
         Push(in, Proc(Int(7)));
     },
     DO_WHILE, mivRC::SUCCESS, ""},
    {"DoWhileConditionNotInt", [](TestInterpreter& in) {
         Push(in, Proc(Exe(1)));  // no answers: pushes a STR
         Push(in, Proc(Int(7)));
     },
     DO_WHILE, mivRC::BAD_OBJ_TYPE, ""},
    {"DoUntil", [](TestInterpreter& in) {
         // DO_UNTIL runs the body before each test and stops on true, so answers 0, 0, -1 give
         // three rounds.
         in.answers = {0, 0, -1};
         Push(in, Proc(Exe(1)));
         Push(in, Proc(Int(7)));
     },
     DO_UNTIL, mivRC::SUCCESS, "INT 7 | INT 7 | INT 7"},
    {"DoUntilBreak", [](TestInterpreter& in) {
         // BREAK ends the first round before the condition runs, which would otherwise meet the
         // STR from an empty answers list.
         Push(in, Proc(Exe(1)));
         Push(in, Proc(Int(7), Cmdi(BREAK)));
     },
     DO_UNTIL, mivRC::SUCCESS, "INT 7"},
    // 134..137
    {"Break", nullptr, BREAK, mivRC::BREAK, ""},
    {"GoEnd", nullptr, GO_END, mivRC::GO_END, ""},
    {"End", nullptr, END, mivRC::END, ""},
    {"NotTrue", Pushing(I(-1)), NOT, mivRC::SUCCESS, "INT 0"},
    {"NotFalse", Pushing(I(0)), NOT, mivRC::SUCCESS, "INT -1"},
    {"NotFive", Pushing(I(5)), NOT, mivRC::SUCCESS, "INT -6"},
    {"NotStr", Pushing(S(u"a")), NOT, mivRC::BAD_OBJ_TYPE, "STR a"},
    // 138..141 attached procedures
    {"NewAprocA", Pushing(S(u"p")), NEW_APROC_A, mivRC::SUCCESS, "INT 1",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetAttachedProcsA().GetCount(), 1); }},
    {"NewAprocB", Pushing(S(u"p")), NEW_APROC_B, mivRC::SUCCESS, "INT 1",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetAttachedProcsB().GetCount(), 1); }},
    {"SetAprocA", Pushing(I(9), I(300)), SET_APROC_A, mivRC::SUCCESS, "INT 9",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetObjectStack().Top()->GetAttachedProcs(), 44); }},
    {"SetAprocB", Pushing(I(9), I(2)), SET_APROC_B, mivRC::SUCCESS, "INT 9",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetObjectStack().Top()->GetAttachedProcs(), 0x200); }},
    {"SetAprocEmpty", Pushing(I(2)), SET_APROC_A, mivRC::EMPTY_STACK, ""},
    // 142..145
    {"GetSecond", [](TestInterpreter& in) { Push(in, Seq(Int(10), Int(20))); Push(in, Int(2)); }, GET,
     mivRC::SUCCESS, "SEQ[INT 10,INT 20] | INT 20"},
    {"GetZero", [](TestInterpreter& in) { Push(in, Seq(Int(10))); Push(in, Int(0)); }, GET,
     mivRC::SUCCESS, "SEQ[INT 10] | NULL"},
    {"GetBeyond", [](TestInterpreter& in) { Push(in, Seq(Int(10))); Push(in, Int(2)); }, GET,
     mivRC::SUCCESS, "SEQ[INT 10] | NULL"},
    {"GetNotSeq", Pushing(I(1), I(1)), GET, mivRC::BAD_OBJ_TYPE, "INT 1"},
    {"PutFirst", [](TestInterpreter& in) {
         // PUT takes the sequence, the value and a 1-based index on top; 1 replaces the first
         // element and the sequence stays on the stack. GET likewise keeps the sequence and pushes
         // NULL for index 0 or past the end.
         Push(in, Seq(Int(10), Int(20))); Push(in, Int(99)); Push(in, Int(1));
     },
     PUT, mivRC::SUCCESS, "SEQ[INT 99,INT 20]"},
    {"PutZero", [](TestInterpreter& in) {
         // Index 0 changes nothing and still answers SUCCESS.
         Push(in, Seq(Int(10))); Push(in, Int(99)); Push(in, Int(0));
     },
     PUT, mivRC::SUCCESS, "SEQ[INT 10]"},
    {"PutIntoProc", [](TestInterpreter& in) {
         // PUT writes into a PROC the same way as into a SEQ.
         Push(in, Proc(Int(10))); Push(in, Int(99)); Push(in, Int(1));
     },
     PUT, mivRC::SUCCESS, "PROC[INT 99]"},
    {"SizeStr", Pushing(S(u"abc")), SIZE, mivRC::SUCCESS, "STR abc | INT 6"},
    {"SizeSeq", Pushing(SeqOf12), SIZE, mivRC::SUCCESS, "SEQ[INT 1,INT 2] | INT 2"},
    {"SizeDict", [](TestInterpreter& in) {
         // SIZE of a dictionary is its entry count; nearby rows give a STR twice its character
         // count (abc gives 6) and a MEM 0.
         mivObject d = Make(mivCreate::DICT, mivValue(0u));
         d.GetDictionary()->Add(u"a", Int(1));
         d.StoreAction(mivAction::POBSTK);
         Push(in, std::move(d));
     },
     SIZE, mivRC::SUCCESS, "DICT  | INT 1"},
    {"SizeMem", [](TestInterpreter& in) { Push(in, Make(mivCreate::MEM, mivValue(16u))); }, SIZE,
     mivRC::SUCCESS, "MEM | INT 0"},
    {"SizeInt", Pushing(I(1)), SIZE, mivRC::BAD_OBJ_TYPE, "INT 1"},
    {"TruncDec", Pushing(D(-2.7)), TRUNC, mivRC::SUCCESS, "INT -2"},
    {"TruncBigDec", Pushing(D(3e10)), TRUNC, mivRC::SUCCESS, "DEC " + mivObject::DecText(3e10).ToUtf8()},
    {"TruncBigFraction", Pushing(D(-3e10 - 0.5)), TRUNC, mivRC::SUCCESS, "DEC " + mivObject::DecText(-3e10).ToUtf8()},
    {"TruncInt", Pushing(I(5)), TRUNC, mivRC::SUCCESS, "INT 5"},
    {"TruncStr", Pushing(S(u"a  ")), TRUNC, mivRC::SUCCESS, "STR a"},
    {"TruncStrKeepsOtherBlanks", Pushing(S(u" a\t")), TRUNC, mivRC::SUCCESS, "STR  a\t"},
    {"TruncCmd", Pushing([] { return Cmd(u"x"); }), TRUNC, mivRC::BAD_OBJ_TYPE, "CMD x"},
    // 146, 147 actions
    {"SetCurActProcToData", [](TestInterpreter& in) { Push(in, Proc()); Push(in, Int(4)); },
     SET_CUR_ACT, mivRC::SUCCESS, "PROC[]",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetObjectStack().Top()->QueryAction(), 4); }},
    {"SetCurActLowByte", [](TestInterpreter& in) { Push(in, Proc()); Push(in, Int(260)); },
     SET_CUR_ACT, mivRC::SUCCESS, "PROC[]",
     [](TestInterpreter& in) { EXPECT_EQ(in.GetObjectStack().Top()->QueryAction(), 4); }},
    {"SetCurActRefused", Pushing(I(1), I(2)), SET_CUR_ACT, mivRC::BAD_OBJ_VAL, "INT 1"},
    {"SetCurActNotIntOnEmpty", Pushing(S(u"a")), SET_CUR_ACT, mivRC::BAD_OBJ_TYPE, ""},
    {"SetCurActEmpty", Pushing(I(4)), SET_CUR_ACT, mivRC::EMPTY_STACK, ""},
    {"GetCurAct", Pushing(I(1)), GET_CUR_ACT, mivRC::SUCCESS, "INT 1 | INT 4"},
    {"GetCurActEmpty", nullptr, GET_CUR_ACT, mivRC::EMPTY_STACK, ""},
};

// Each test is named after its case, so names must be unique and valid test-name characters.
INSTANTIATE_TEST_SUITE_P(Table, MivIntrinsic, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

#undef I
#undef S
#undef M
#undef D

}  // namespace

// ---------------------------------------------------------------------------
// Beyond the table
// ---------------------------------------------------------------------------

TEST(MivIntrinsics, BuildSequenceFromObjects) {
    // Executing INT objects directly pushes them, so START_SEQ, three INTs and END_SEQ build a
    // sequence without Run.
    mivInterpreter in;
    mivObject start = Cmdi(START_SEQ);
    mivObject end = Cmdi(END_SEQ);
    ASSERT_EQ(start.Execute(in), mivRC::SUCCESS);
    for (int v = 1; v <= 3; ++v) {
        mivObject i = Int(v);
        ASSERT_EQ(i.Execute(in), mivRC::SUCCESS);
    }
    ASSERT_EQ(end.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Describe(in.GetObjectStack()), "SEQ[INT 1,INT 2,INT 3]");
}

// With the dictionary stack selected, ASK_STACK pushes its id 3 and COUNT its count 1 onto the
// object stack, COPY_TOP copies the dictionary stack's top there sharing the dictionary, and POP
// removes from the dictionary stack. In each case results land on the object stack.
TEST(MivIntrinsics, StackCommandsWorkOnTheCurrentStack) {
    mivInterpreter in;
    mivObject dict = Make(mivCreate::DICT, mivValue(0u));
    dict.GetDictionary()->name = u"top";
    ASSERT_EQ(in.GetDictStack().Push(dict), mivRC::SUCCESS);
    ASSERT_TRUE(in.SetCurrentStack(mivInterpreter::kDictStackId));
    mivObject ask = Cmdi(ASK_STACK);
    ASSERT_EQ(ask.Execute(in), mivRC::SUCCESS);
    mivObject copyTop = Cmdi(COPY_TOP);
    ASSERT_EQ(copyTop.Execute(in), mivRC::SUCCESS);  // to the object stack
    EXPECT_EQ(Describe(in.GetObjectStack()), "INT 3 | DICT top");
    EXPECT_EQ(in.GetObjectStack().Top()->GetDictionary(), in.GetDictStack().Top()->GetDictionary());
    mivObject count = Cmdi(COUNT);
    ASSERT_EQ(count.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().Top()->GetInt(), 1);  // the dictionary stack's count
    mivObject pop = Cmdi(POP);
    ASSERT_EQ(pop.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetDictStack().GetCount(), 0);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 3);
}

// For every type from INT to EXE, no action, EXCUST and the out-of-range 9 are refused while
// DESTRY and POBSTK are allowed; NIL and the unknown type 17 refuse even POBSTK.
TEST(MivIntrinsics, SetCurActRefusesNoActionAndCustomForEveryType) {
    for (uint8_t type = mivType::INT; type <= mivType::EXE; ++type) {
        EXPECT_EQ(mivCheckAction(mivAction::NOMACT, type), mivRC::BAD_OBJ_VAL) << int(type);
        EXPECT_EQ(mivCheckAction(mivAction::EXCUST, type), mivRC::BAD_OBJ_VAL) << int(type);
        EXPECT_EQ(mivCheckAction(9, type), mivRC::BAD_OBJ_VAL) << int(type);
        EXPECT_EQ(mivCheckAction(mivAction::DESTRY, type), mivRC::SUCCESS) << int(type);
        EXPECT_EQ(mivCheckAction(mivAction::POBSTK, type), mivRC::SUCCESS) << int(type);
    }
    EXPECT_EQ(mivCheckAction(mivAction::POBSTK, mivType::NIL), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(mivCheckAction(mivAction::POBSTK, 17), mivRC::BAD_OBJ_VAL);
}

// For each type, all actions 0 to 8 are tried, and exactly the listed ones must answer SUCCESS.
TEST(MivIntrinsics, CheckActionTable) {
    using namespace mivAction;
    struct Row {
        uint8_t type;
        std::vector<uint8_t> allowed;
    };
    const Row rows[] = {
        {mivType::STR, {EXDICT, POBSTK, DESTRY}},
        {mivType::SEQ, {EXMEBS, POBSTK, DESTRY}},
        {mivType::PROC, {EXMEBS, POBSTK, DESTRY}},
        {mivType::CMD, {EXINTR, EXDICT, POBSTK, DESTRY}},
        {mivType::CMDL, {EXINTR, EXDICT, POBSTK, DESTRY}},
        {mivType::CMDI, {EXINTR, POBSTK, DESTRY}},
        {mivType::EXE, {EXINTR, POBSTK, DESTRY}},
        {mivType::OPR, {EXINTR, EXDICT, POBSTK, POPSTK, DESTRY}},
        {mivType::OPRL, {EXINTR, EXDICT, POBSTK, POPSTK, DESTRY}},
        {mivType::OPRI, {EXINTR, POBSTK, POPSTK, DESTRY}},
        {mivType::DICT, {POBSTK, PDKSTK, DESTRY}},
        {mivType::INT, {POBSTK, DESTRY}},
        {mivType::DEC, {POBSTK, DESTRY}},
        {mivType::MARK, {POBSTK, DESTRY}},
        {mivType::MEM, {POBSTK, DESTRY}},
        {mivType::NUL, {POBSTK, DESTRY}},
    };
    for (const Row& row : rows) {
        for (uint8_t a = 0; a <= 8; ++a) {
            bool allowed = false;
            for (uint8_t x : row.allowed) allowed |= x == a;
            EXPECT_EQ(mivCheckAction(a, row.type), allowed ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL)
                << "type " << int(row.type) << " action " << int(a);
        }
    }
}

// TRUNC gives the stack entry its own trimmed text, so keep, assigned from the same object, still
// ends in two blanks.
TEST(MivIntrinsics, TruncOfSharedTextLeavesTheOtherHolder) {
    mivInterpreter in;
    mivObject s = Str(u"ab  ");
    mivObject keep;
    keep = s;
    ASSERT_EQ(in.GetObjectStack().Push(s), mivRC::SUCCESS);
    mivObject trunc = Cmdi(TRUNC);
    ASSERT_EQ(trunc.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().Top()->GetString().ToUtf8(), "ab");
    EXPECT_EQ(keep.GetString().ToUtf8(), "ab  ");
}

// A NaN cannot be turned into an INT, so TRUNC leaves it a DEC that is still NaN.
TEST(MivIntrinsics, TruncOfNanGivesADec) {
    mivInterpreter in;
    ASSERT_EQ(in.GetObjectStack().Push(*std::make_unique<mivObject>(Dec(std::nan("")))),
              mivRC::SUCCESS);
    mivObject trunc = Cmdi(TRUNC);
    ASSERT_EQ(trunc.Execute(in), mivRC::SUCCESS);
    ASSERT_EQ(in.GetObjectStack().Top()->GetType(), mivType::DEC);
    EXPECT_TRUE(std::isnan(in.GetObjectStack().Top()->GetDec()));
}

namespace {
// Command 3 empties the sequence it was given.
class ShrinkingInterpreter : public mivInterpreter {
public:
    // Code 3 empties target by moving the cursor to 0 and removing every element from there; other
    // codes go to the base interpreter.
    mivResult ExecuteCustom(uint32_t code) override {
        if (code == 3 && target != nullptr) {
            target->SetCursor(0);
            target->RemoveAtCursor(target->GetCount());
            return mivRC::SUCCESS;
        }
        return mivInterpreter::ExecuteCustom(code);
    }
    mivSequence* target = nullptr;
};
}  // namespace

// The body empties the list during the first round, after INT 1 was pushed, and DO_WITH stops
// there instead of reading elements that are gone.
TEST(MivIntrinsics, DoWithBodyThatEmptiesTheSequenceStops) {
    ShrinkingInterpreter in;
    mivObject list = Seq(Int(1), Int(2), Int(3));
    in.target = list.GetSequence();
    ASSERT_EQ(in.GetObjectStack().Push(list), mivRC::SUCCESS);
    mivObject body = Proc(Exe(3));
    ASSERT_EQ(in.GetObjectStack().Push(body), mivRC::SUCCESS);
    mivObject with = Cmdi(DO_WITH);
    ASSERT_EQ(with.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(Describe(in.GetObjectStack()), "INT 1");  // one round, then the end
}

// The first condition empties the list and then pushes 0; with the remaining pairs gone, no branch
// and no else runs and the stack ends empty.
TEST(MivIntrinsics, IfThenWhoseConditionEmptiesTheListStops) {
    ShrinkingInterpreter in;
    mivObject list = Seq(Proc(Exe(3), Int(0)), Str(u"b"), Str(u"c"), Str(u"d"), Str(u"e"));
    in.target = list.GetSequence();
    ASSERT_EQ(in.GetObjectStack().Push(list), mivRC::SUCCESS);
    mivObject ifThen = Cmdi(IF_THEN);
    EXPECT_EQ(ifThen.Execute(in), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().GetCount(), 0);
}
