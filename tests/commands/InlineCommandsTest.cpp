// The inline built-in commands, run through the application interpreter's
// dispatcher: host callback, do loop, deep copy, characters, elements by
// path, size and drop.
#include "commands/InlineCommands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/ObjectText.h"
#include "engine/Sequence.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

// Only these: this file builds its texts with its own Str and Cmd.
using enginetest::Int;
using enginetest::Proc;
using enginetest::Seq;

// A single character stored as two UTF-16 units (a surrogate pair); the size and character tests
// count it as one character.
const std::u16string kPair = u"\xD834\xDD1E";

// A NULL object, which Show displays as "?".
mivObject Null() {
    mivObject o;
    o.Set(mivCreate::NUL, mivValue(0));
    return o;
}
mivObject Str(std::u16string_view text) {
    mivObject o;
    o.SetString(mivCreate::STR, plat::String(text));
    return o;
}
mivObject Cmd(std::u16string_view name) {
    mivObject o;
    o.SetString(mivCreate::CMD, plat::String(name));
    return o;
}
// An EXE object that runs a command when executed.
mivObject Exe(uint32_t code) {
    mivObject o;
    o.Set(mivCreate::EXE, mivValue(code));
    o.StoreAction(mivAction::EXINTR);
    return o;
}

// Routes host callbacks to the test's hook and starts with one empty dictionary on the dictionary
// stack, so loop variables and SetVar have somewhere to live.
class InlineCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        interpreter.SetHostCallback(&Callback, this);
        mivObject dict;
        dict.Set(mivCreate::DICT, mivValue(0));
        ASSERT_EQ(interpreter.GetDictStack().Push(dict), mivRC::SUCCESS);
    }

    // The host callback runs the test's hook: a body of Proc(Hook()) thus
    // runs test code on every pass and answers its code.
    static int Callback(void* argument) {
        // `calls` is counted before the hook runs, so the hook sees its own 1-based pass number:
        // the first call sees calls == 1.
        auto* self = static_cast<InlineCommandsTest*>(argument);
        ++self->calls;
        // With no hook set the callback answers 0, which the first run in
        // HostCallbackAnswersTheCallbacksCode shows comes out as SUCCESS.
        return self->hook ? static_cast<int>(self->hook()) : 0;
    }
    static mivObject Hook() { return Exe(mivInlineCode::HOST_CALLBACK); }

    mivObjectStack& Stack() { return interpreter.GetObjectStack(); }
    mivDictionary& Dict() { return *interpreter.GetDictStack().Top()->GetDictionary(); }
    // Pushes the objects in the order given: the last one ends on top.
    template <class... Items>
    void Push(Items&&... items) {
        (PushOne(items), ...);
    }
    // Each push is checked, so a refused push fails the test where it happens.
    void PushOne(mivObject& item) { EXPECT_EQ(Stack().Push(item), mivRC::SUCCESS); }
    // Runs the command by its code directly, with the operands already on the object stack.
    mivResult Run(uint32_t code) { return interpreter.ExecuteCustom(code); }
    std::string Show(const mivObject& object) {
        // The interpreter's display counter is reset so each display starts from 0 and does not
        // carry over the count of an earlier one.
        interpreter.DisplayCounter() = 0;
        plat::String out;
        mivDisplayText(interpreter, out, object);
        return out.ToUtf8();
    }
    // The object stack from the top down, "|"-separated.
    std::string StackText() {
        std::string text;
        // At(0) is the top of the stack, so the text reads from the top down.
        for (int32_t d = 0; d < Stack().GetCount(); ++d) {
            if (d) text += "|";
            text += Show(*Stack().At(d));
        }
        return text;
    }
    // The value of a variable, or "missing".
    std::string Var(std::u16string_view name) {
        // Only the top dictionary is searched, not the whole dictionary stack.
        const mivDictEntry* entry = Dict().Find(name);
        return entry ? Show(entry->object) : "missing";
    }
    void SetVar(std::u16string_view name, const mivObject& value) {
        if (mivDictEntry* entry = Dict().Find(name))
            entry->object = value;
        else
            Dict().Add(name, value);
    }

    mivAppInterpreter interpreter;
    // When empty, the callback answers 0.
    std::function<mivResult()> hook;
    int calls = 0;
};

// ---------------------------------------------------------------------------
// 165: host callback
// ---------------------------------------------------------------------------

TEST_F(InlineCommandsTest, HostCallbackWithoutCallbackGivesNoAppFunction) {
    // Clearing the callback makes command 165 answer NO_APP_FNT.
    interpreter.SetHostCallback(nullptr, nullptr);
    EXPECT_EQ(Run(165), mivRC::NO_APP_FNT);
}

TEST_F(InlineCommandsTest, HostCallbackAnswersTheCallbacksCode) {
    EXPECT_EQ(Run(165), mivRC::SUCCESS);
    EXPECT_EQ(calls, 1);
    hook = [] { return mivRC::BAD_OBJ_VAL; };
    EXPECT_EQ(Run(165), mivRC::BAD_OBJ_VAL);
    // With no _@LIB@_ERRCMD defined, LIBERR comes back unchanged and nothing is left on the stack.
    hook = [] { return mivRC::LIBERR; };  // no error hook defined
    EXPECT_EQ(Run(165), mivRC::LIBERR);
    EXPECT_EQ(Stack().GetCount(), 0);
}

TEST_F(InlineCommandsTest, HostCallbackLibErrRunsTheErrorHook) {
    // The error hook is a procedure that calls the host again; the second
    // call sees the INT 0 the command pushed and answers another code.
    Dict().Add(u"_@LIB@_ERRCMD", Proc(Hook()));
    std::string seen;
    hook = [&] {
        if (calls == 1) return mivRC::LIBERR;
        seen = StackText();
        return mivRC::GENERAL_ERR;
    };
    // First call: LIBERR. The command then pushes INT 0 and runs the error hook, whose host call
    // answers GENERAL_ERR, and that becomes the command's result.
    EXPECT_EQ(Run(165), mivRC::GENERAL_ERR);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "0");
}

// ---------------------------------------------------------------------------
// 10274: do loop
// ---------------------------------------------------------------------------

TEST_F(InlineCommandsTest, RepeatLoopRunsTheCount) {
    struct Case {
        int32_t count;
        int breakAt;  // pass whose body answers BREAK (0: never)
        int expected;
    } cases[] = {{3, 0, 3}, {0, 0, 0}, {1, 0, 1}, {5, 2, 2}, {-1, 4, 4}};
    for (const Case& c : cases) {
        calls = 0;
        // breakAt 0 never matches, because calls starts at 1 inside the hook.
        hook = [&] { return calls == c.breakAt ? mivRC::BREAK : mivRC::SUCCESS; };
        Push(Proc(Hook()), Int(c.count), Int(0));
        EXPECT_EQ(Run(10274), mivRC::SUCCESS) << c.count;
        EXPECT_EQ(calls, c.expected) << c.count;
        EXPECT_EQ(Stack().GetCount(), 0);
    }
}

TEST_F(InlineCommandsTest, RepeatLoopWithNullRunsUntilBreakOrExitDo) {
    // A NULL count runs without end; both BREAK and EXITDO stop it with SUCCESS.
    for (mivResult end : {mivRC::BREAK, mivRC::EXITDO}) {
        calls = 0;
        hook = [&] { return calls == 7 ? end : mivRC::SUCCESS; };
        Push(Proc(Hook()), Null(), Int(0));
        EXPECT_EQ(Run(10274), mivRC::SUCCESS);
        EXPECT_EQ(calls, 7);
    }
}

TEST_F(InlineCommandsTest, RepeatCountComesFromExecutingTheOperand) {
    // The count operand is executed: a procedure that pushes 2.
    Push(Proc(Hook()), Proc(Int(2)), Int(0));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 2);
}

TEST_F(InlineCommandsTest, LoopBodyCodes) {
    struct Case {
        mivResult body;
        mivResult result;
        int calls;
    } cases[] = {
        {mivRC::DONEXT, mivRC::SUCCESS, 3},       // goes on
        {mivRC::BREAK, mivRC::SUCCESS, 1},
        {mivRC::EXITDO, mivRC::SUCCESS, 1},
        {mivRC::BAD_OBJ_VAL, mivRC::BAD_OBJ_VAL, 1},  // an error ends the loop
        {mivRC::END, mivRC::END, 1},              // other control codes pass
        {mivRC::EXIT_APP, mivRC::EXIT_APP, 1},
    };
    for (const Case& c : cases) {
        calls = 0;
        hook = [&] { return c.body; };
        Push(Proc(Hook()), Int(3), Int(0));
        EXPECT_EQ(Run(10274), c.result) << std::hex << c.body;
        EXPECT_EQ(calls, c.calls) << std::hex << c.body;
        // Truncate removes that many objects from the top, here all of them.
        Stack().Truncate(Stack().GetCount());
    }
}

TEST_F(InlineCommandsTest, LoopOperandErrors) {
    // Flags that are no INT.
    Push(Proc(Hook()), Int(3), Str(u"0"));
    // Each of these errors answers BAD_OBJ_TYPE. Every failing case leaves a different set of
    // operands behind, so the stack is cleared after each one.
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    // A body that is no PROC.
    Push(Seq(), Int(3), Int(0));
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    // A count that is neither INT nor NULL.
    Push(Proc(Hook()), Str(u"3"), Int(0));
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    // Missing operands.
    EXPECT_EQ(Run(10274), mivRC::EMPTY_STACK);
    Push(Int(0));
    EXPECT_EQ(Run(10274), mivRC::EMPTY_STACK);
    Push(Int(3), Int(0));
    EXPECT_EQ(Run(10274), mivRC::EMPTY_STACK);  // no body
    // A for clause whose name is no CMD.
    Push(Proc(Hook()), Int(1), Int(3), Int(1), Str(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    // A with clause over something that is no sequence stays on the stack.
    Push(Proc(Hook()), Int(5), Cmd(u"x"), Int(2));
    // Flags 2 expect, top first: name, sequence. INT 5 in place of the sequence fails; the flags
    // and name are popped, but the 5 and the body (shown as {EXE:165}) remain.
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "5|{EXE:165}");
    Stack().Truncate(Stack().GetCount());
    EXPECT_EQ(calls, 0);
}

struct RangeCase {
    int32_t from, to, step;
    int calls;
    // Joined with commas, for example "1,2,3".
    std::string values;  // the variable seen by the body, pass by pass
    std::string after;   // the variable after the loop
};

class ForLoopTest : public InlineCommandsTest,
                    public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ForLoopTest, RunsOverTheRange) {
    const RangeCase& c = GetParam();
    std::string values;
    hook = [&] {
        // Records the variable's value as the body sees it on each pass.
        values += (values.empty() ? "" : ",") + Var(u"i");
        return calls > 10 ? mivRC::BREAK : mivRC::SUCCESS;  // a guard, never reached
    };
    // Top first: flags, name, from, to, step, body.
    Push(Proc(Hook()), Int(c.step), Int(c.to), Int(c.from), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(Var(u"i"), c.after);
    EXPECT_EQ(Stack().GetCount(), 0);
}

// After each pass the step is added, and the loop ends once the variable is past `to`. For
// example, 0..7 step 3 runs 0, 3, 6, and 9 > 7 ends it. When from > to with a positive step, no
// pass runs, but the variable is still set to `from`.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ForLoopTest,
    ::testing::Values(RangeCase{1, 3, 1, 3, "1,2,3", "4"}, RangeCase{3, 1, -1, 3, "3,2,1", "0"},
                      RangeCase{1, 0, 1, 0, "", "1"}, RangeCase{5, 1, 1, 0, "", "5"},
                      RangeCase{0, 6, 3, 3, "0,3,6", "9"}, RangeCase{0, 7, 3, 3, "0,3,6", "9"},
                      // The ends of the 32-bit range: no wrap-around into an
                      // endless loop; the variable holds the wrapped value.
                      RangeCase{INT_MAX - 1, INT_MAX, 1, 2, "2147483646,2147483647",
                                "-2147483648"},
                      RangeCase{INT_MIN + 1, INT_MIN, -1, 2, "-2147483647,-2147483648",
                                "2147483647"},
                      RangeCase{0, INT_MAX, INT_MAX, 2, "0,2147483647", "-2"},
                      RangeCase{INT_MAX, INT_MIN, INT_MIN, 2, "2147483647,-1", "2147483647"}));

TEST_F(InlineCommandsTest, ForLoopWithStepZeroRunsUntilBreak) {
    hook = [&] { return calls == 5 ? mivRC::BREAK : mivRC::SUCCESS; };
    // A step of 0 never moves the variable past `to`, so only BREAK ends the loop.
    Push(Proc(Hook()), Int(0), Int(2), Int(2), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 5);
}

TEST_F(InlineCommandsTest, ForLoopFollowsChangesOfTheVariable) {
    std::string values;
    // The loop adds the step to the variable's current value, so setting it to 10 on pass 1 gives
    // 15, then 20, then 25, which is past 20 and ends the loop.
    hook = [&] {
        values += (values.empty() ? "" : ",") + Var(u"i");
        if (calls == 1) SetVar(u"i", Int(10));
        return mivRC::SUCCESS;
    };
    Push(Proc(Hook()), Int(5), Int(20), Int(1), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(values, "1,15,20");
    EXPECT_EQ(Var(u"i"), "25");
}

TEST_F(InlineCommandsTest, ForLoopEndsWhenTheVariableIsNoLongerAnInt) {
    hook = [&] {
        SetVar(u"i", Str(u"text"));
        return mivRC::SUCCESS;
    };
    // A variable that is no longer an INT ends the loop after that pass with SUCCESS, and the STR
    // stays in the variable. Show puts a STR between the quote marks L and R defined below.
    Push(Proc(Hook()), Int(1), Int(10), Int(1), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Var(u"i"), "\xC2\xABtext\xC2\xBB");
}

TEST_F(InlineCommandsTest, ForLoopSetsTheTopmostVariable) {
    // The variable lives in a lower dictionary: that entry is the one set.
    SetVar(u"i", Int(-7));
    mivObject upper;
    upper.Set(mivCreate::DICT, mivValue(0));
    EXPECT_EQ(interpreter.GetDictStack().Push(upper), mivRC::SUCCESS);
    Push(Proc(Hook()), Int(1), Int(2), Int(1), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(Dict().Find(u"i"), nullptr);  // not added to the top one
    mivObject lower;
    static_cast<void>(interpreter.GetDictStack().Pop(lower));
    EXPECT_EQ(Var(u"i"), "3");
}

TEST_F(InlineCommandsTest, ForLoopWithoutAnyDictionaryFails) {
    mivObject dict;
    static_cast<void>(interpreter.GetDictStack().Pop(dict));
    Push(Proc(Hook()), Int(1), Int(2), Int(1), Cmd(u"i"), Int(1));
    // With no dictionary the loop variable cannot be set, so the command answers EMPTY_STACK
    // before any pass runs.
    EXPECT_EQ(Run(10274), mivRC::EMPTY_STACK);
    EXPECT_EQ(calls, 0);
}

TEST_F(InlineCommandsTest, ForOperandsAreExecuted) {
    // from, to and step come from executing their operands.
    Push(Proc(Hook()), Proc(Int(2)), Proc(Int(4)), Proc(Int(2)), Cmd(u"i"), Int(1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 2);  // 2 and 4
    // From 2 to 4 step 2 runs passes 2 and 4, and then the variable holds 6.
    EXPECT_EQ(Var(u"i"), "6");
}

TEST_F(InlineCommandsTest, WithLoopWalksTheElements) {
    std::string values;
    hook = [&] {
        values += (values.empty() ? "" : ",") + Var(u"x");
        return mivRC::SUCCESS;
    };
    // Flags 2: x takes each element in turn and keeps the last one afterwards. Show gives [3] for
    // the inner SEQ.
    Push(Proc(Hook()), Seq(Int(10), Str(u"b"), Seq(Int(3))), Cmd(u"x"), Int(2));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(values, "10,\xC2\xAB" "b\xC2\xBB,[3]");
    EXPECT_EQ(Var(u"x"), "[3]");

    calls = 0;
    // An empty sequence runs no pass and never defines y.
    Push(Proc(Hook()), Seq(), Cmd(u"y"), Int(2));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Var(u"y"), "missing");
}

TEST_F(InlineCommandsTest, WithLoopOverAProcedureWalksWhatItLeaves) {
    // The PROC operand is executed; the SEQ it leaves is walked.
    Push(Proc(Hook()), Proc(Seq(Int(7), Int(8))), Cmd(u"x"), Int(2));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Var(u"x"), "8");
    EXPECT_EQ(Stack().GetCount(), 0);
    // A PROC that leaves something else.
    Push(Proc(Hook()), Proc(Int(1)), Cmd(u"x"), Int(2));
    // A PROC that leaves an INT instead of a SEQ is refused.
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
}

TEST_F(InlineCommandsTest, WithLoopSeesTheSequenceShrink) {
    // The walked sequence is shared with the variable "s"; the body removes
    // its elements, and the loop stops at the new end.
    mivObject seq = Seq(Int(1), Int(2), Int(3), Int(4));
    SetVar(u"s", seq);
    hook = [&] {
        mivSequence* s = seq.GetSequence();
        s->SetCount(0);  // drops the bytes; the elements are plain INTs
        return mivRC::SUCCESS;
    };
    mivObject walked;
    walked = seq;
    Push(Proc(Hook()), walked, Cmd(u"x"), Int(2));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 1);
}

TEST_F(InlineCommandsTest, WhileLoopExecutesTheCondition) {
    // The condition is a name whose value the body changes.
    SetVar(u"go", Int(1));
    hook = [&] {
        if (calls == 3) SetVar(u"go", Int(0));
        return mivRC::SUCCESS;
    };
    Push(Proc(Hook()), Cmd(u"go"), Int(4));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 3);

    calls = 0;
    Push(Proc(Hook()), Int(0), Int(4));  // false at once
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 0);

    // A condition that leaves a STR gives BAD_OBJ_TYPE, and an undefined name gives NO_DICT_ITEM,
    // both before any pass.
    Push(Proc(Hook()), Str(u"yes"), Int(4));  // leaves no INT
    EXPECT_EQ(Run(10274), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(calls, 0);
    Push(Proc(Hook()), Cmd(u"undefined-name"), Int(4));
    EXPECT_EQ(Run(10274), mivRC::NO_DICT_ITEM);
}

TEST_F(InlineCommandsTest, CombinedClausesEndAtTheFirstThatFails) {
    // for i 1..10, with x over 3 elements, while go.
    SetVar(u"go", Int(-1));
    std::string seen;
    hook = [&] {
        seen += Var(u"i") + ":" + Var(u"x") + " ";
        return mivRC::SUCCESS;
    };
    // Flags 7 combine all three clauses. Top first: flags, then the for clause (i, 1, 10, 1), the
    // with clause (x and the sequence), the while condition and the body.
    Push(Proc(Hook()), Cmd(u"go"), Seq(Int(7), Int(8), Int(9)), Cmd(u"x"), Int(1), Int(10),
         Int(1), Cmd(u"i"), Int(7));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(seen, "1:7 2:8 3:9 ");
    // The for clause had already raised i to 4 when the with clause found no fourth element.
    EXPECT_EQ(Var(u"i"), "4");  // set before the with clause ended the loop

    // The while clause ends it first.
    calls = 0;
    hook = [&] {
        if (calls == 2) SetVar(u"go", Int(0));
        return mivRC::SUCCESS;
    };
    // Flags 5 are for plus while. The body clears `go` on pass 2, so the while check before pass 3
    // stops the loop.
    Push(Proc(Hook()), Cmd(u"go"), Int(1), Int(10), Int(1), Cmd(u"i"), Int(5));
    SetVar(u"go", Int(-1));
    EXPECT_EQ(Run(10274), mivRC::SUCCESS);
    EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// 10277: deep copy
// ---------------------------------------------------------------------------

TEST_F(InlineCommandsTest, DeepCopyDuplicatesSequencesButSharesProcedures) {
    mivObject dict;
    dict.Set(mivCreate::DICT, mivValue(0));
    dict.GetDictionary()->name = u"d";
    dict.GetDictionary()->Add(u"k", Seq(Int(5)));
    mivObject source = Seq(Int(1), Seq(Int(2)), Proc(Int(3)), Str(u"s"), dict);
    mivObject original;
    original = source;
    Push(source);
    ASSERT_EQ(Run(10277), mivRC::SUCCESS);
    ASSERT_EQ(Stack().GetCount(), 1);
    const mivObject& copy = *Stack().Top();
    EXPECT_EQ(Show(copy), Show(original));
    const mivSequence& a = *original.GetSequence();
    const mivSequence& b = *copy.GetSequence();
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.At(1)->GetSequence(), b.At(1)->GetSequence());
    EXPECT_EQ(a.At(2)->GetSequence(), b.At(2)->GetSequence());  // PROC shared
    EXPECT_NE(a.At(4)->GetDictionary(), b.At(4)->GetDictionary());
    EXPECT_EQ(b.At(4)->GetDictionary()->name, u"d");
    EXPECT_NE(a.At(4)->GetDictionary()->EntryAt(0)->object.GetSequence(),
              b.At(4)->GetDictionary()->EntryAt(0)->object.GetSequence());
    // The popped source was released: only `original` holds it now.
    EXPECT_EQ(a.GetRefCount(), 1u);
}

TEST_F(InlineCommandsTest, DeepCopyOfASequenceThatContainsItselfIsRefused) {
    mivObject seq = Seq(Int(1));
    seq.GetSequence()->AppendShared(seq);
    mivObject pushed;
    pushed = seq;
    Push(pushed);
    // A sequence that contains itself is refused with BAD_OBJ_VAL, and it is popped.
    EXPECT_EQ(Run(10277), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Stack().GetCount(), 0);
    seq.GetSequence()->EditAt(1)->Clear();  // break the cycle
}

TEST_F(InlineCommandsTest, DeepCopyOfEmptyStack) { EXPECT_EQ(Run(10277), mivRC::EMPTY_STACK); }

// ---------------------------------------------------------------------------
// 10279: character get
// ---------------------------------------------------------------------------

struct CharGetCase {
    const char* name;
    std::u16string text;
    // Two values no test uses as a position stand for the non-INT position operands.
    int position;        // INT_MIN + 1: a NULL; INT_MIN + 2: a STR
    mivResult rc;
    std::string stack;   // the stack afterwards, top first
};

class CharGetTest : public InlineCommandsTest,
                    public ::testing::WithParamInterface<CharGetCase> {};

// The position is pushed first and the text on top.
TEST_P(CharGetTest, PushesTheCharacterOrNull) {
    const CharGetCase& c = GetParam();
    if (c.position == INT_MIN + 1)
        Push(Null());
    else if (c.position == INT_MIN + 2)
        Push(Str(u"1"));
    else
        Push(Int(c.position));
    Push(Str(c.text));
    EXPECT_EQ(Run(10279), c.rc) << c.name;
    EXPECT_EQ(StackText(), c.stack) << c.name;
}

// The quote marks Show puts around a STR value.
const std::string L = "\xC2\xAB";
const std::string R = "\xC2\xBB";

// Negative positions count from the end (-1 is the last). Any position outside the text pushes
// NULL, shown as "?", with SUCCESS, and a NULL position means the last character. A lone surrogate
// before the position gives BAD_OBJ_VAL with both operands gone, and a STR position gives
// BAD_OBJ_TYPE with the position left.
INSTANTIATE_TEST_SUITE_P(
    Positions, CharGetTest,
    ::testing::Values(
        CharGetCase{"null is the last", u"abc", INT_MIN + 1, mivRC::SUCCESS, L + "c" + R},
        CharGetCase{"first", u"abc", 0, mivRC::SUCCESS, L + "a" + R},
        CharGetCase{"second last", u"abc", -2, mivRC::SUCCESS, L + "b" + R},
        CharGetCase{"last", u"abc", -1, mivRC::SUCCESS, L + "c" + R},
        CharGetCase{"at the end", u"abc", 3, mivRC::SUCCESS, "?"},
        CharGetCase{"before the start", u"abc", -4, mivRC::SUCCESS, "?"},
        CharGetCase{"far past the end", u"abc", INT_MAX, mivRC::SUCCESS, "?"},
        CharGetCase{"empty text", u"", INT_MIN + 1, mivRC::SUCCESS, "?"},
        CharGetCase{"empty text at 0", u"", 0, mivRC::SUCCESS, "?"},
        CharGetCase{"pair at 0", kPair, 0, mivRC::SUCCESS, L + "\xF0\x9D\x84\x9E" + R},
        CharGetCase{"pair last", kPair, -1, mivRC::SUCCESS, L + "\xF0\x9D\x84\x9E" + R},
        CharGetCase{"after a pair", kPair + u"z", 1, mivRC::SUCCESS, L + "z" + R},
        CharGetCase{"lone surrogate before", u"\xD800" u"ab", 2, mivRC::BAD_OBJ_VAL, ""},
        CharGetCase{"position is a STR", u"abc", INT_MIN + 2, mivRC::BAD_OBJ_TYPE,
                    L + "1" + R}),
    [](const ::testing::TestParamInfo<CharGetCase>& info) {
        // Turns each case name into a valid test name by replacing every character that is not
        // alphanumeric with '_'.
        std::string n;
        for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
        return n;
    });

TEST_F(InlineCommandsTest, CharGetNeedsAText) {
    Push(Int(0), Int(5));
    // INT 5 popped as the text fails and is consumed, leaving only the position 0.
    EXPECT_EQ(Run(10279), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "0");  // the INT 5 popped as the text is gone
    Stack().Truncate(1);
    EXPECT_EQ(Run(10279), mivRC::EMPTY_STACK);
    Push(Str(u"abc"));
    EXPECT_EQ(Run(10279), mivRC::EMPTY_STACK);  // no position
}

// ---------------------------------------------------------------------------
// 10289: character put
// ---------------------------------------------------------------------------

TEST_F(InlineCommandsTest, CharPutReplacesACharacterOfAVariable) {
    struct Case {
        std::u16string text;
        int position;  // INT_MIN: a NULL
        std::u16string replacement;
        std::string after;
    } cases[] = {
        {u"abc", 1, u"XY", "aXYc"},
        {u"abc", INT_MIN, u"!", "ab!"},
        {u"abc", -3, u"", "bc"},
        {u"abc", 3, u"z", "abc"},
        {u"abc", -4, u"z", "abc"},
        {u"", 0, u"z", ""},
        {u"a" + kPair + u"b", 1, u"-", "a-b"},
        {u"a" + kPair + u"b", -2, u"-", "a-b"},
    };
    for (const Case& c : cases) {
        SetVar(u"s", Str(c.text));
        mivObject other;
        // `other` holds the old text as well; after the put it still reads c.text, so the command
        // gives the variable a new string instead of editing the shared one.
        other = Dict().Find(u"s")->object;  // another holder of the old text
        Push(Str(c.replacement));
        if (c.position == INT_MIN)
            Push(Null());
        else
            Push(Int(c.position));
        Push(Cmd(u"s"));
        EXPECT_EQ(Run(10289), mivRC::SUCCESS);
        EXPECT_EQ(Var(u"s"), L + c.after + R);
        EXPECT_EQ(other.GetString().ToStd(), c.text);
        EXPECT_EQ(Stack().GetCount(), 0);
    }
}

TEST_F(InlineCommandsTest, CharPutErrors) {
    // No variable of that name.
    Push(Str(u"x"), Int(0), Cmd(u"nothing"));
    EXPECT_EQ(Run(10289), mivRC::NO_DICT_ITEM);
    // A variable that holds no STR: its value is popped and lost.
    SetVar(u"n", Int(12));
    Push(Str(u"x"), Int(0), Cmd(u"n"));
    EXPECT_EQ(Run(10289), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Var(u"n"), "12");
    EXPECT_EQ(Stack().GetCount(), 0);
    // Operands of the wrong type.
    Push(Str(u"x"), Int(0), Str(u"s"));
    EXPECT_EQ(Run(10289), mivRC::BAD_OBJ_TYPE);
    // A STR in place of the CMD name fails with only the name popped, leaving the other two
    // operands.
    EXPECT_EQ(Stack().GetCount(), 2);
    Stack().Truncate(2);
    Push(Str(u"x"), Str(u"0"), Cmd(u"s"));
    EXPECT_EQ(Run(10289), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    Push(Int(9), Int(0), Cmd(u"s"));
    EXPECT_EQ(Run(10289), mivRC::BAD_OBJ_TYPE);
    // A lone surrogate before the position.
    SetVar(u"s", Str(u"\xDC00" u"ab"));
    Push(Str(u"x"), Int(2), Cmd(u"s"));
    EXPECT_EQ(Run(10289), mivRC::BAD_OBJ_VAL);
    // The failure leaves the variable exactly as it was.
    EXPECT_EQ(Dict().Find(u"s")->object.GetString().ToStd(), u"\xDC00" u"ab");
}

// ---------------------------------------------------------------------------
// 10280, 10286, 10287, 10290: elements by path
// ---------------------------------------------------------------------------

// A path from a list of INT positions.
mivObject Path(const std::vector<int32_t>& positions) {
    // The path is a SEQ of INTs, filled one element at a time.
    mivObject path = Seq();
    for (int32_t p : positions) {
        mivObject n = Int(p);
        path.GetSequence()->MoveIn(n);
    }
    return path;
}

TEST_F(InlineCommandsTest, ElementGetWalksThePath) {
    struct Case {
        std::vector<int32_t> path;
        std::string result;
    } cases[] = {
        {{2, 1}, "20"}, {{2, 2}, "30"}, {{3}, "?"},  {{1, 1}, "?"}, {{}, "[20, 30]"},
        {{0}, "?"},     {{-1}, "?"},    {{2}, "[20, 30]"}, {{2, 3}, "?"}, {{1}, "10"},
        {{INT_MIN}, "?"}, {{3, 1}, "?"},
    };
    for (const Case& c : cases) {
        Push(Path(c.path), Seq(Int(10), Seq(Int(20), Int(30))));
        EXPECT_EQ(Run(10280), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), c.result);
        Stack().Truncate(Stack().GetCount());
    }
    // Over [[1], [5, 6]]: [2, 1] gives 5, [3, 1] gives NULL.
    Push(Path({2, 1}), Seq(Seq(Int(1)), Seq(Int(5), Int(6))));
    EXPECT_EQ(Run(10280), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "5");
    Stack().Truncate(1);
    // Empty path over an empty SEQ; a PROC container.
    Push(Path({}), Seq());
    EXPECT_EQ(Run(10280), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "?");
    Stack().Truncate(1);
    // A PROC can be walked like a SEQ.
    Push(Path({1}), Proc(Int(4)));
    EXPECT_EQ(Run(10280), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "4");
    Stack().Truncate(1);
}

TEST_F(InlineCommandsTest, ElementGetSharesTheElement) {
    mivObject container = Seq(Seq(Int(1)));
    mivObject pushed;
    pushed = container;
    Push(Path({1}), pushed);
    ASSERT_EQ(Run(10280), mivRC::SUCCESS);
    // The pushed result has the same payload as the element, not a copy of it.
    EXPECT_EQ(Stack().Top()->GetSequence(), container.GetSequence()->At(0)->GetSequence());
}

TEST_F(InlineCommandsTest, PathErrors) {
    // A path entry that is no INT, where the walk reaches it.
    mivObject path = Path({2});
    mivObject name = Str(u"x");
    path.GetSequence()->MoveIn(name);
    Push(path, Seq(Int(10), Seq(Int(20))));
    EXPECT_EQ(Run(10280), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Stack().GetCount(), 0);
    // Past a stop the rest of the path is not looked at.
    path = Path({1});
    name = Str(u"x");
    path.GetSequence()->MoveIn(name);
    Push(path, Seq(Int(10)));
    EXPECT_EQ(Run(10280), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "?");
    Stack().Truncate(1);
    // A container that is no sequence stays on the stack.
    Push(Path({1}), Int(3));
    // A non-sequence container is refused by all four commands, and both operands stay each time.
    for (uint32_t code : {10280u, 10286u, 10287u, 10290u}) {
        EXPECT_EQ(Run(code), mivRC::BAD_OBJ_TYPE) << code;
        EXPECT_EQ(Stack().GetCount(), 2) << code;
    }
    Stack().Truncate(2);
    // A PROC path.
    Push(Proc(Int(1)), Seq(Int(1)));
    EXPECT_EQ(Run(10280), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Stack().GetCount());
    // Missing operands.
    EXPECT_EQ(Run(10280), mivRC::EMPTY_STACK);
    Push(Seq());
    EXPECT_EQ(Run(10280), mivRC::EMPTY_STACK);
    Push(Path({}), Seq(Int(1)));
    // Command 10286 also needs a value below the path, which is missing here.
    EXPECT_EQ(Run(10286), mivRC::EMPTY_STACK);  // no value
}

struct EditCase {
    uint32_t code;
    std::vector<int32_t> path;
    std::string before;  // one of the containers made below
    std::string after;
};

class PathEditTest : public InlineCommandsTest, public ::testing::WithParamInterface<EditCase> {
protected:
    mivObject Make(const std::string& which) {
        if (which == "[]") return Seq();
        if (which == "[1, 2]") return Seq(Int(1), Int(2));
        if (which == "[1, 2, 3]") return Seq(Int(1), Int(2), Int(3));
        return Seq(Int(1), Seq(Int(5), Int(6)));  // "[1, [5, 6]]"
    }
};

TEST_P(PathEditTest, ChangesTheContainerInPlace) {
    const EditCase& c = GetParam();
    mivObject container = Make(c.before);
    mivObject pushed;
    // A second holder of the container's payload, so the change shows through `container`, which
    // proves the edit happens in place.
    pushed = container;
    if (c.code == 10287)
        Push(Seq(Int(7), Int(8)));
    else
        Push(Int(9));
    Push(Path(c.path), pushed);
    EXPECT_EQ(Run(c.code), mivRC::SUCCESS);
    EXPECT_EQ(Show(container), c.after);
    EXPECT_EQ(Stack().GetCount(), 0);  // nothing pushed
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PathEditTest,
    ::testing::Values(
        // element insert
        EditCase{10286, {4}, "[1, 2, 3]", "[1, 2, 3, 9]"},
        EditCase{10286, {5}, "[1, 2, 3]", "[1, 2, 3]"},
        EditCase{10286, {1}, "[1, 2, 3]", "[9, 1, 2, 3]"},
        EditCase{10286, {2}, "[1, 2, 3]", "[1, 9, 2, 3]"},
        EditCase{10286, {0}, "[1, 2, 3]", "[1, 2, 3]"},
        EditCase{10286, {-1}, "[1, 2, 3]", "[1, 2, 3]"},
        EditCase{10286, {}, "[1, 2]", "[1, 9, 2]"},
        EditCase{10286, {}, "[]", "[9]"},
        EditCase{10286, {1}, "[]", "[9]"},
        EditCase{10286, {2, 1}, "[1, [5, 6]]", "[1, [9, 5, 6]]"},
        EditCase{10286, {2, 3}, "[1, [5, 6]]", "[1, [5, 6, 9]]"},
        EditCase{10286, {1, 1}, "[1, [5, 6]]", "[1, [5, 6]]"},
        EditCase{10286, {3, 1}, "[1, [5, 6]]", "[1, [5, 6]]"},
        // sequence insert
        EditCase{10287, {}, "[1, 2]", "[1, 7, 8, 2]"},
        EditCase{10287, {}, "[]", "[7, 8]"},
        EditCase{10287, {3}, "[1, 2]", "[1, 2, 7, 8]"},
        EditCase{10287, {1}, "[1, 2]", "[7, 8, 1, 2]"},
        EditCase{10287, {4}, "[1, 2]", "[1, 2]"},
        EditCase{10287, {2, 2}, "[1, [5, 6]]", "[1, [5, 7, 8, 6]]"},
        // element put
        EditCase{10290, {}, "[]", "[]"},
        EditCase{10290, {}, "[1, 2]", "[1, 9]"},
        EditCase{10290, {1}, "[1, 2]", "[9, 2]"},
        EditCase{10290, {3}, "[1, 2]", "[1, 2, 9]"},
        EditCase{10290, {4}, "[1, 2]", "[1, 2]"},
        EditCase{10290, {0}, "[1, 2]", "[1, 2]"},
        EditCase{10290, {2, 2}, "[1, [5, 6]]", "[1, [5, 9]]"},
        EditCase{10290, {1, 2}, "[1, [5, 6]]", "[1, [5, 6]]"}));

TEST_F(InlineCommandsTest, SequenceInsertOfAContainerIntoItself) {
    mivObject container = Seq(Int(1), Int(2));
    mivObject source, pushed;
    source = container;
    pushed = container;
    // Source and container share one payload. Inserting before position 2 gives [1, 1, 2, 2], so
    // the elements inserted are the ones present before the insert.
    Push(source, Path({2}), pushed);
    ASSERT_EQ(Run(10287), mivRC::SUCCESS);
    EXPECT_EQ(Show(container), "[1, 1, 2, 2]");
}

TEST_F(InlineCommandsTest, SequenceInsertCopiesAndTakesProcedures) {
    mivObject inner = Seq(Int(3));
    mivObject source = Proc(Int(1));
    // A PROC source is accepted as well.
    source.GetSequence()->AppendShared(inner);
    mivObject container = Seq();
    mivObject pushed;
    pushed = container;
    Push(source, Path({}), pushed);
    ASSERT_EQ(Run(10287), mivRC::SUCCESS);
    EXPECT_EQ(Show(container), "[1, [3]]");
    // The copies share their payloads with the source's elements.
    EXPECT_EQ(container.GetSequence()->At(1)->GetSequence(), inner.GetSequence());
    // A source that is no sequence stays on the stack.
    pushed = container;
    Push(Int(5), Path({}), pushed);
    EXPECT_EQ(Run(10287), mivRC::BAD_OBJ_TYPE);
    // A source that is not a sequence is refused and stays on the stack.
    EXPECT_EQ(StackText(), "5");
}

TEST_F(InlineCommandsTest, InsertionsKeepTheCursor) {
    mivObject container = Seq(Int(1), Int(2), Int(3));
    // Insertions before the cursor position leave the cursor as it was, and so does a cursor of
    // -1.
    container.GetSequence()->SetCursor(2);
    mivObject pushed;
    pushed = container;
    Push(Int(9), Path({1}), pushed);
    ASSERT_EQ(Run(10286), mivRC::SUCCESS);
    EXPECT_EQ(container.GetSequence()->GetCursor(), 2);
    pushed = container;
    container.GetSequence()->SetCursor(-1);
    Push(Seq(Int(7)), Path({2}), pushed);
    ASSERT_EQ(Run(10287), mivRC::SUCCESS);
    EXPECT_EQ(container.GetSequence()->GetCursor(), -1);
    EXPECT_EQ(Show(container), "[9, 7, 1, 2, 3]");
}

TEST_F(InlineCommandsTest, PutMovesTheValueIn) {
    mivObject container = Seq(Int(1));
    mivObject pushed;
    pushed = container;
    mivObject value = Seq(Int(4));
    mivSequence* inner = value.GetSequence();
    Push(value, Path({1}), pushed);
    ASSERT_EQ(Run(10290), mivRC::SUCCESS);
    EXPECT_EQ(container.GetSequence()->At(0)->GetSequence(), inner);
    // After the put, the container's element is the only holder left of the pushed SEQ's payload.
    EXPECT_EQ(inner->GetRefCount(), 1u);  // moved, not copied
}

// ---------------------------------------------------------------------------
// 10291: size; 10300: drop
// ---------------------------------------------------------------------------

TEST_F(InlineCommandsTest, SizeOfTextsAndSequences) {
    struct Case {
        std::u16string text;
        int32_t size;
    } cases[] = {{u"", 0}, {u"abc", 3}, {kPair, 1}, {u"a" + kPair + kPair, 3}};
    for (const Case& c : cases) {
        Push(Str(c.text));
        EXPECT_EQ(Run(10291), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), std::to_string(c.size));
        Stack().Truncate(1);
    }
    Push(Seq(Int(1), Seq(), Str(u"x")));
    EXPECT_EQ(Run(10291), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "3");
    Stack().Truncate(1);
    Push(Seq());
    EXPECT_EQ(Run(10291), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "0");
    Stack().Truncate(1);
}

TEST_F(InlineCommandsTest, SizeOfOtherTypesIsRefusedAndLeavesThem) {
    Push(Proc(Int(1)));
    // Other types, PROC and INT here, are refused and left on the stack.
    EXPECT_EQ(Run(10291), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "{1}");
    Push(Int(4));
    EXPECT_EQ(Run(10291), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Stack().GetCount(), 2);
    Stack().Truncate(2);
    EXPECT_EQ(Run(10291), mivRC::EMPTY_STACK);
}

TEST_F(InlineCommandsTest, DropRemovesTheTop) {
    Push(Int(1), Str(u"x"));
    EXPECT_EQ(Run(10300), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "1");
    EXPECT_EQ(Run(10300), mivRC::SUCCESS);
    // With nothing left on the stack, drop answers EMPTY_STACK.
    EXPECT_EQ(Run(10300), mivRC::EMPTY_STACK);
}

TEST_F(InlineCommandsTest, InlineCommandsUseTheObjectStackWhateverTheCurrentStack) {
    // Even with the operator stack made current, the command takes its operand from the object
    // stack and pushes its result there.
    ASSERT_TRUE(interpreter.SetCurrentStack(mivInterpreter::kOperatorStackId));
    Push(Str(u"ab"));
    EXPECT_EQ(Run(10291), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "2");
    EXPECT_EQ(interpreter.GetOperatorStack().GetCount(), 0);
}

}  // namespace
