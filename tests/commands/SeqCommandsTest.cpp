// Sequence commands, run through the application interpreter's dispatcher:
// splicing (2, 3), name linking (4, 5, 16) and the commands that run
// procedures (70-73, 80-85). Procedures are PROC objects that call the host
// callback, which runs the test's hook on the interpreter's object stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Exe;
using cmdtest::Int;
using cmdtest::Proc;
using cmdtest::Seq;
using cmdtest::Show;
using cmdtest::Str;

// Builds a name object (CMD or OPR in these tests) whose text is the name; commands 4, 5 and 16
// resolve that text in the dictionary that SetUp pushes.
mivObject Named(uint8_t code, std::u16string_view name) {
    mivObject o;
    o.SetString(code, plat::String(name));
    return o;
}
// Wraps an intrinsic code in a CMDI object. Command 71 accepts it as its procedure and command 82
// refuses it.
mivObject Cmdi(uint32_t code) {
    mivObject o;
    o.Set(mivCreate::CMDI, mivValue(code));
    return o;
}

class SeqCommandsTest : public cmdtest::DispatcherTest {
protected:
    // Registering the callback with this fixture lets a HOST_CALLBACK step inside a procedure
    // reach the test's hook. The DICT pushed next becomes the top dictionary that Dict() returns,
    // so named procedures and linked names have somewhere to be defined. ASSERT stops the test if
    // that push fails, because Dict() uses the top without checking it.
    void SetUp() override {
        interpreter.SetHostCallback(&Callback, this);
        mivObject dict;
        dict.Set(mivCreate::DICT, mivValue(0));
        ASSERT_EQ(interpreter.GetDictStack().Push(dict), mivRC::SUCCESS);
    }

    // The call is counted before the hook runs, so a test can tell how many runs happened even
    // when a run fails. The hook's result goes back to the interpreter as the run's result code,
    // and with no hook set the callback returns 0.
    static int Callback(void* argument) {
        auto* self = static_cast<SeqCommandsTest*>(argument);
        ++self->calls;
        return self->hook ? static_cast<int>(self->hook()) : 0;
    }
    // A procedure that runs the hook.
    static mivObject HookProc() { return Proc(Exe(mivInlineCode::HOST_CALLBACK)); }

    // Valid only after SetUp has pushed its DICT, because the top is dereferenced without a null
    // check.
    mivDictionary& Dict() { return *interpreter.GetDictStack().Top()->GetDictionary(); }
    // Pushes onto whatever Stack() returns, so hooks use it to leave their results; a refused push
    // fails the test instead of passing unnoticed.
    void PushInt(int32_t v) {
        mivObject o = Int(v);
        EXPECT_EQ(Stack().Push(o), mivRC::SUCCESS);
    }

    // Each test or case sets this before running a command; an empty function makes every callback
    // return 0.
    std::function<mivResult()> hook;
    // Counts callback runs over the whole test, so a test that checks it after an earlier run
    // resets it first.
    int calls = 0;
};

// ---------------------------------------------------------------------------
// 2: insert a sequence
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, InsertSequenceAtPositions) {
    // Positions are 1-based: 1 puts the source before the first element and 4 (count plus one)
    // appends to the three-element target, while 0, -1 and 5 are refused. For example, position 2
    // with {7, 8} gives {1, 7, 8, 2, 3}.
    struct Case {
        int32_t position;
        std::initializer_list<int32_t> source;
        mivResult result;
        std::string target;
    } cases[] = {
        {2, {7, 8}, mivRC::SUCCESS, "{1, 7, 8, 2, 3}"},
        {1, {7}, mivRC::SUCCESS, "{7, 1, 2, 3}"},
        {4, {7}, mivRC::SUCCESS, "{1, 2, 3, 7}"},
        {5, {7}, mivRC::BAD_OBJ_VAL, "{1, 2, 3}"},
        {0, {7}, mivRC::BAD_OBJ_VAL, "{1, 2, 3}"},
        {-1, {7}, mivRC::BAD_OBJ_VAL, "{1, 2, 3}"},
        {2, {}, mivRC::SUCCESS, "{1, 2, 3}"},
    };
    for (const Case& c : cases) {
        Clear();
        // Bottom to top the stack holds the target, then the source, then the position.
        Push(cmdtest::IntSeq({1, 2, 3}), cmdtest::IntSeq(c.source), Int(c.position));
        EXPECT_EQ(Run(2), c.result) << c.position;
        // The source is gone in every case; the target stays.
        EXPECT_EQ(StackText(), c.target) << c.position;
    }
}

// alias and self share the target's elements, so the insertion can be seen through alias, and the
// source is the target itself.
TEST_F(SeqCommandsTest, InsertSequenceChangesSharedTargetAndCopiesFromItself) {
    mivObject target = cmdtest::IntSeq({1, 2});
    mivObject alias;
    alias = target;
    mivObject self;
    self = target;
    Push(target, self, Int(2));
    // Inserting {1, 2} into itself at 2 gives {1, 1, 2, 2}, so the source's two elements are read
    // as they were before the insert, not from the growing target.
    EXPECT_EQ(Run(2), mivRC::SUCCESS);
    EXPECT_EQ(Show(alias), "{1, 1, 2, 2}");
    // A PROC source into a SEQ target; nested sequences are shared.
    Clear();
    mivObject inner = cmdtest::IntSeq({9});
    mivObject innerAlias;
    innerAlias = inner;
    // The PROC's one element is the sequence {9}; inserted at position 1 of the SEQ {1}, the
    // result is still a SEQ.
    Push(cmdtest::IntSeq({1}), Proc(inner), Int(1));
    EXPECT_EQ(Run(2), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{9}, 1}");
    // The inserted element is the same sequence as inner, not a copy.
    EXPECT_EQ(Stack().Top()->GetSequence()->At(0)->GetSequence(), innerAlias.GetSequence());
}

TEST_F(SeqCommandsTest, InsertSequenceTypeErrors) {
    // With a source that is not a sequence, the position is used up but the source stays above the
    // target.
    Push(cmdtest::IntSeq({1}), Int(5), Int(1));
    EXPECT_EQ(Run(2), mivRC::BAD_OBJ_TYPE);  // source not a sequence: stays
    EXPECT_EQ(StackText(), "{1}|5");
    Clear();
    // With a target that is not a sequence, the source and the position are both removed and only
    // the target is left.
    Push(Int(5), cmdtest::IntSeq({1}), Int(1));
    EXPECT_EQ(Run(2), mivRC::BAD_OBJ_TYPE);  // target not a sequence
    EXPECT_EQ(StackText(), "5");
    Clear();
    Push(cmdtest::IntSeq({1}), Str(u"x"));
    EXPECT_EQ(Run(2), mivRC::BAD_OBJ_TYPE);  // position not an INT
    Clear();
    // With no arguments at all the result is EMPTY_STACK rather than a type error.
    EXPECT_EQ(Run(2), mivRC::EMPTY_STACK);
}

// ---------------------------------------------------------------------------
// 3: cut a run of elements
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, ExtractRuns) {
    // Positions here are 1-based too: 2 with count 2 cuts {2, 3} out of {1, 2, 3, 4} and leaves
    // {1, 4} below the cut. A count past the end or below 0 takes the rest. Position 5, count 0
    // and a negative position each cut nothing, while position 0 is refused and leaves the
    // sequence alone.
    struct Case {
        int32_t position;
        int32_t count;
        mivResult result;
        std::string stack;
    } cases[] = {
        {2, 2, mivRC::SUCCESS, "{1, 4}|{2, 3}"},
        {2, 10, mivRC::SUCCESS, "{1}|{2, 3, 4}"},
        {2, -1, mivRC::SUCCESS, "{1}|{2, 3, 4}"},
        {5, 1, mivRC::SUCCESS, "{1, 2, 3, 4}|{}"},
        {1, 0, mivRC::SUCCESS, "{1, 2, 3, 4}|{}"},
        {-2, 1, mivRC::SUCCESS, "{1, 2, 3, 4}|{}"},
        {0, 1, mivRC::BAD_OBJ_VAL, "{1, 2, 3, 4}"},
    };
    for (const Case& c : cases) {
        Clear();
        // Bottom to top the stack holds the sequence, then the count, then the position.
        Push(cmdtest::IntSeq({1, 2, 3, 4}), Int(c.count), Int(c.position));
        EXPECT_EQ(Run(3), c.result) << c.position << "," << c.count;
        EXPECT_EQ(StackText(), c.stack) << c.position << "," << c.count;
    }
}

TEST_F(SeqCommandsTest, ExtractFromProcGivesProcAndKeepsCursor) {
    // The cursor is moved before the cut, but the check below only covers the two parts, which
    // both come out as PROCs when the source is a PROC.
    mivObject proc = Proc(Int(1), Int(2), Int(3));
    proc.GetSequence()->SetCursor(2);
    Push(proc, Int(1), Int(1));
    EXPECT_EQ(Run(3), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "P{2, 3}|P{1}");
    Clear();
    // Of the three INTs, the first stands where the sequence belongs, so it has the wrong type.
    Push(Int(1), Int(1), Int(1));
    EXPECT_EQ(Run(3), mivRC::BAD_OBJ_TYPE);
}

// ---------------------------------------------------------------------------
// 4, 5, 16: names
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, LinkAndUnlinkNamesAtAnyDepth) {
    // Both names are defined in the top dictionary, so command 4 can link each of them.
    Dict().Add(u"known", Int(1));
    Dict().Add(u"+", Int(2));
    // The OPR sits inside a nested SEQ, so linking must reach below the first level; the count 1
    // covers just the PROC.
    Push(Proc(Named(mivCreate::CMD, u"known"), Seq(Named(mivCreate::OPR, u"+")),
              Named(mivCreate::CMD, u"known")),
         Int(1));
    // Linked names print as CMDL and OPRL, and command 5 with the same count turns them back into
    // the original names.
    EXPECT_EQ(Run(4), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "P{CMDL, {OPRL}, CMDL}");
    PushInt(1);
    EXPECT_EQ(Run(5), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "P{CMD:known, {OPR:+}, CMD:known}");
}

TEST_F(SeqCommandsTest, LinkNamesCounts) {
    // A count of 0 touches nothing, and only the count itself is taken.
    Push(Int(7));
    PushInt(0);
    EXPECT_EQ(Run(4), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "7");
    // Asking for two objects when only one lies below the count gives FEW_STACK_ARGS and leaves 7
    // in place.
    PushInt(2);  // only one object besides the count
    EXPECT_EQ(Run(4), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(StackText(), "7");
    // Command 5 refuses a negative count with BAD_OBJ_VAL, and command 16 refuses a STR count with
    // BAD_OBJ_TYPE.
    PushInt(-1);
    EXPECT_EQ(Run(5), mivRC::BAD_OBJ_VAL);
    Push(Str(u"n"));
    EXPECT_EQ(Run(16), mivRC::BAD_OBJ_TYPE);
}

// Objects are worked from the top down, and the command stops at the first one it cannot link
// while still reporting SUCCESS. Objects already linked keep their links, and every object keeps
// its place.
TEST_F(SeqCommandsTest, LinkNamesStopsAtAFailureAndKeepsTheOrder) {
    Dict().Add(u"known", Int(1));
    // Bottom to top: an INT (cannot be linked), then a CMD that can.
    Push(Int(5), Named(mivCreate::CMD, u"known"), Int(2));
    EXPECT_EQ(Run(4), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "5|CMDL");
    // The failing object on top: nothing changes.
    Clear();
    // Here the INT is on top, so the command stops before it reaches the CMD below.
    Push(Named(mivCreate::CMD, u"known"), Int(5), Int(2));
    EXPECT_EQ(Run(4), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "CMD:known|5");
}

TEST_F(SeqCommandsTest, ListUndefinedNames) {
    Dict().Add(u"known", Int(1));
    // The count 2 covers the PROC and the CMD named top; 'known' is defined and the other three
    // names are not.
    Push(Proc(Named(mivCreate::CMD, u"missing"), Named(mivCreate::CMD, u"known"),
              Seq(Named(mivCreate::OPR, u"missing"), Named(mivCreate::OPR, u"other"))),
         Named(mivCreate::CMD, u"top"), Int(2));
    // The objects stay, and a new SEQ of the undefined names is pushed above them; 'missing'
    // occurs twice but is listed once.
    EXPECT_EQ(Run(16), mivRC::SUCCESS);
    // The top object first, then the one below; each name once.
    EXPECT_EQ(StackText(),
              "P{CMD:missing, CMD:known, {OPR:missing, OPR:other}}|CMD:top|"
              "{'top', 'missing', 'other'}");
    Clear();
    // When every name is defined, an empty list is still pushed.
    Push(Proc(Named(mivCreate::CMD, u"known")), Int(1));
    EXPECT_EQ(Run(16), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "P{CMD:known}|{}");
    Clear();
    // A count of 0 examines nothing and pushes an empty list.
    Push(Int(0));
    EXPECT_EQ(Run(16), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{}");
}

TEST_F(SeqCommandsTest, ListUndefinedNamesOnTheDictionaryStack) {
    // The stored PROC uses its own key 'body', which is defined, and 'nowhere', which is not.
    Dict().Add(u"body", Proc(Named(mivCreate::CMD, u"body"), Named(mivCreate::CMD, u"nowhere")));
    // With the dictionary stack current, the count 1 covers its top dictionary, so the names
    // inside its entries are scanned.
    ASSERT_TRUE(interpreter.SetCurrentStack(mivInterpreter::kDictStackId));
    PushInt(1);
    EXPECT_EQ(Run(16), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{'nowhere'}");
}

TEST_F(SeqCommandsTest, ListUndefinedNamesInSelfContainingData) {
    mivObject seq = Seq(Named(mivCreate::CMD, u"loop"));
    // The sequence becomes its own second element, so a scan that followed every nested sequence
    // without remembering what it had already seen would never end.
    seq.GetSequence()->AppendShared(seq);  // the sequence holds itself
    mivObject holder;
    holder = seq;
    Push(seq, Int(1));
    EXPECT_EQ(Run(16), mivRC::SUCCESS);
    // The scan finishes and lists 'loop' once.
    EXPECT_EQ(Show(*Stack().Top()), "{'loop'}");
    Clear();
    // holder still shares the sequence after Clear, so clearing its second element removes the
    // self-reference before the test ends.
    holder.GetSequence()->EditAt(1)->Clear();  // break the cycle
}

// ---------------------------------------------------------------------------
// 70: push a run of elements
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, PushRange) {
    // The sequence stays, a mark (M1) is pushed above it, and then come count elements from the
    // 1-based position: position 2 with count 2 gives 'b' and 'c'. A count past the end or below 0
    // runs to the end. Positions 0, -3 and 4, and a count of 0, push only the mark, and every case
    // reports SUCCESS.
    struct Case {
        int32_t position;
        int32_t count;
        std::string stack;
    } cases[] = {
        {2, 2, "{'a', 'b', 'c'}|M1|'b'|'c'"}, {2, 5, "{'a', 'b', 'c'}|M1|'b'|'c'"},
        {2, -1, "{'a', 'b', 'c'}|M1|'b'|'c'"}, {0, 2, "{'a', 'b', 'c'}|M1"},
        {-3, 2, "{'a', 'b', 'c'}|M1"},          {4, 1, "{'a', 'b', 'c'}|M1"},
        {1, 0, "{'a', 'b', 'c'}|M1"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Seq(Str(u"a"), Str(u"b"), Str(u"c")), Int(c.count), Int(c.position));
        EXPECT_EQ(Run(70), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), c.stack) << c.position << "," << c.count;
    }
    Clear();
    // A STR where the sequence belongs is refused.
    Push(Str(u"x"), Int(1), Int(1));
    EXPECT_EQ(Run(70), mivRC::BAD_OBJ_TYPE);
}

// ---------------------------------------------------------------------------
// 71, 72: map
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, MapCollectsWhatTheRunsLeave) {
    // Each element is pushed and the procedure run on it, and everything the runs leave on the
    // stack is gathered into one new sequence. A run may therefore leave nothing (drop) or more
    // than one object (duplicate).
    struct Case {
        const char* name;
        std::function<mivResult()> body;
        std::string result;
    } cases[] = {
        {"add 10", [&] { PushInt(PopInt() + 10); return mivRC::SUCCESS; }, "{11, 12, 13}"},
        {"drop", [&] { PopInt(); return mivRC::SUCCESS; }, "{}"},
        {"duplicate",
         [&] {
             const int32_t v = PopInt();
             PushInt(v);
             PushInt(v);
             return mivRC::SUCCESS;
         },
         "{1, 1, 2, 2, 3, 3}"},
    };
    for (const Case& c : cases) {
        Clear();
        hook = c.body;
        // Bottom to top the stack holds the sequence, then the procedure, and the result replaces
        // both.
        Push(cmdtest::IntSeq({1, 2, 3}), HookProc());
        EXPECT_EQ(Run(71), mivRC::SUCCESS) << c.name;
        EXPECT_EQ(StackText(), c.result) << c.name;
    }
    // Over a PROC the result is a PROC.
    Clear();
    hook = cases[0].body;
    // Mapping over a PROC yields a PROC: 1 plus 10 gives P{11}.
    Push(Proc(Int(1)), HookProc());
    EXPECT_EQ(Run(71), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "P{11}");
}

TEST_F(SeqCommandsTest, MapStopsAtTheFirstNonZeroCode) {
    // Returns BREAK on the second element without pushing anything.
    hook = [&] {
        const int32_t v = PopInt();
        if (v == 2) return mivRC::BREAK;
        PushInt(v + 10);
        return mivRC::SUCCESS;
    };
    // The 99 below the arguments shows what is left untouched.
    Push(Int(99), cmdtest::IntSeq({1, 2, 3}), HookProc());
    EXPECT_EQ(Run(71), mivRC::BREAK);
    // On a non-zero code the gathering stops: the mark and the 11 from the first run stay on the
    // stack, and the code is returned.
    EXPECT_EQ(StackText(), "99|M1|11");
    // The third element is never run.
    EXPECT_EQ(calls, 2);
}

TEST_F(SeqCommandsTest, NestedMapsGatherTheirOwnResults) {
    // The outer procedure maps its element (a sequence) with an inner map
    // that adds 1; the inner call removes its own mark before returning.
    hook = [&] {
        PushInt(PopInt() + 1);
        return mivRC::SUCCESS;
    };
    // The inner procedure adds 1 through the hook.
    mivObject inner = HookProc();
    // POBSTK makes the outer procedure push the inner one as an object instead of running it, so
    // Exe(71) then finds the element and the inner procedure as its two arguments.
    inner.StoreAction(mivAction::POBSTK);  // pushed by the outer body
    // For each outer element, which is a sequence, the outer body runs an inner map, and its
    // result becomes that element's result: {1, 2} gives {2, 3} and {3} gives {4}.
    mivObject outer = Proc(inner, Exe(71));
    Push(Seq(cmdtest::IntSeq({1, 2}), cmdtest::IntSeq({3})), outer);
    EXPECT_EQ(Run(71), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{2, 3}, {4}}");
}

TEST_F(SeqCommandsTest, MapArgumentErrors) {
    Push(cmdtest::IntSeq({1}), Int(3));
    EXPECT_EQ(Run(71), mivRC::BAD_OBJ_TYPE);  // INT is no procedure
    Clear();
    // A STR in the sequence's place is also refused.
    Push(Str(u"x"), HookProc());
    EXPECT_EQ(Run(71), mivRC::BAD_OBJ_TYPE);
    Clear();
    // With only the procedure present, the missing sequence gives EMPTY_STACK.
    Push(HookProc());
    EXPECT_EQ(Run(71), mivRC::EMPTY_STACK);
}

TEST_F(SeqCommandsTest, MapRunsNamedAndIntrinsicProcedures) {
    hook = [&] {
        PushInt(PopInt() * 2);
        return mivRC::SUCCESS;
    };
    // The name double is looked up in the top dictionary and resolves to the hook procedure, which
    // doubles each element.
    Dict().Add(u"double", HookProc());
    Push(cmdtest::IntSeq({1, 2}), Named(mivCreate::CMD, u"double"));
    EXPECT_EQ(Run(71), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{2, 4}");
    // The intrinsic DUP_TOP as the procedure.
    Clear();
    // DUP_TOP leaves two copies of each element, and both are gathered.
    Push(cmdtest::IntSeq({5}), Cmdi(mivIntrinsic::DUP_TOP));
    EXPECT_EQ(Run(71), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{5, 5}");
}

TEST_F(SeqCommandsTest, MapSurvivesAProcedureThatEmptiesTheSequence) {
    // alias shares the elements of walked, so the hook can change the sequence the map is walking.
    mivObject walked = cmdtest::IntSeq({1, 2, 3, 4});
    mivObject alias;
    alias = walked;
    hook = [&] {
        // Leaves its argument and removes every element of the walked
        // sequence after the first run.
        alias.GetSequence()->SetCursor(-1);
        alias.GetSequence()->RemoveAtCursor(alias.GetSequence()->GetCount());
        return mivRC::SUCCESS;
    };
    Push(walked, HookProc());
    // The first run leaves its argument 1, and that is gathered. The walk does not go on to the
    // removed elements, so only one run happens.
    EXPECT_EQ(Run(71), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{1}");
    EXPECT_EQ(calls, 1);
}

TEST_F(SeqCommandsTest, MapPairsPutsTheFirstOfEachPairOnTop) {
    std::vector<std::string> seen;
    hook = [&] {
        // Pops the first of the pair from the top and its partner from below it.
        const int32_t top = PopInt();
        const int32_t below = PopInt();
        seen.push_back(std::to_string(top) + "/" + std::to_string(below));
        PushInt(top + below);
        return mivRC::SUCCESS;
    };
    Push(cmdtest::IntSeq({1, 2, 3, 4}), HookProc());
    // Elements are taken two at a time, with the first of each pair on top: {1, 2, 3, 4} gives
    // runs 1/2 and 3/4 and the sums 3 and 7.
    EXPECT_EQ(Run(72), mivRC::SUCCESS);
    EXPECT_EQ(seen, (std::vector<std::string>{"1/2", "3/4"}));
    EXPECT_EQ(StackText(), "{3, 7}");
    // An element without a partner is refused before anything runs.
    Clear();
    // Reset here so that the check below counts only this run.
    calls = 0;
    Push(cmdtest::IntSeq({1, 2, 3}), HookProc());
    // A three-element sequence has an unpaired element, which is refused with FEW_SEQ_ELMS before
    // any run, and both arguments are gone.
    EXPECT_EQ(Run(72), mivRC::FEW_SEQ_ELMS);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(StackText(), "");
}

// ---------------------------------------------------------------------------
// 73: filter; 80: reduce; 81: fold with COMBINE
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, FilterKeepsElementsWithANonZeroVerdict) {
    // Pushes -1 as the verdict for even numbers and 0 for odd ones.
    hook = [&] {
        PushInt(PopInt() % 2 == 0 ? -1 : 0);
        return mivRC::SUCCESS;
    };
    Push(cmdtest::IntSeq({1, 2, 3, 4}), HookProc());
    // Elements with a non-zero verdict are kept in their order, which leaves 2 and 4.
    EXPECT_EQ(Run(73), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{2, 4}");

    Clear();
    // Leaves a STR as the verdict instead of an INT.
    hook = [&] {
        PopInt();
        mivObject text = Str(u"yes");
        return Stack().Push(text);
    };
    Push(cmdtest::IntSeq({1}), HookProc());
    // A verdict that is not an INT is refused with BAD_OBJ_TYPE.
    EXPECT_EQ(Run(73), mivRC::BAD_OBJ_TYPE);

    Clear();
    // Unlike map, filter does not accept a PROC as the sequence.
    Push(Proc(Int(1)), HookProc());
    EXPECT_EQ(Run(73), mivRC::BAD_OBJ_TYPE);  // a PROC is refused
}

TEST_F(SeqCommandsTest, ReduceKeepsTheAccumulatorOnTop) {
    // top minus second, as command 101 would compute it.
    hook = [&] {
        const int32_t top = PopInt();
        const int32_t second = PopInt();
        PushInt(top - second);
        return mivRC::SUCCESS;
    };
    struct Case {
        std::initializer_list<int32_t> items;
        std::string stack;
    } cases[] = {{{}, ""}, {{5}, "5"}, {{1, 2, 3}, "-4"}};
    // For {1, 2, 3} the first element starts the accumulator, and each later element goes below
    // it: 1 - 2 = -1, then -1 - 3 = -4. An empty sequence pushes nothing, and a single element is
    // pushed as it is.
    for (const Case& c : cases) {
        Clear();
        Push(cmdtest::IntSeq(c.items), HookProc());
        EXPECT_EQ(Run(80), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), c.stack);
    }
    Clear();
    // A failing run that pops nothing.
    hook = [] { return mivRC::GENERAL_ERR; };
    Push(cmdtest::IntSeq({1, 2}), HookProc());
    // The code comes back as the command's result, with the next element 2 lying below the
    // accumulator 1.
    EXPECT_EQ(Run(80), mivRC::GENERAL_ERR);
    EXPECT_EQ(StackText(), "2|1");  // the run's arguments stay
}

TEST_F(SeqCommandsTest, CombineAllFoldsWithoutChangingTheInput) {
    mivObject first = cmdtest::IntSeq({1});
    mivObject firstAlias;
    firstAlias = first;
    // The three sequences are joined by COMBINE into one.
    Push(Seq(first, cmdtest::IntSeq({2}), cmdtest::IntSeq({3, 4})));
    EXPECT_EQ(Run(81), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{1, 2, 3, 4}");
    // The first element's own sequence still reads {1}, so the fold does not build its result
    // inside its first input.
    EXPECT_EQ(Show(firstAlias), "{1}");

    Clear();
    // An empty sequence pushes nothing.
    Push(Seq());
    EXPECT_EQ(Run(81), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "");
    // A single element is pushed as it is, with no COMBINE, so even a STR passes.
    Push(Seq(Str(u"a")));
    EXPECT_EQ(Run(81), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a'");
    Clear();
    // Two texts would need COMBINE, which refuses them, and the stack ends empty.
    Push(Seq(Str(u"a"), Str(u"b")));
    EXPECT_EQ(Run(81), mivRC::BAD_OBJ_TYPE);  // COMBINE takes no texts
    EXPECT_EQ(StackText(), "");
}

// ---------------------------------------------------------------------------
// 82: tree expansion
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, ExpandTreeDepthFirst) {
    // Children of each node; a node without an entry gets an empty list, because operator[]
    // inserts one.
    std::map<int32_t, std::vector<int32_t>> children = {{1, {2, 5}}, {2, {3, 4}}, {5, {6}}};
    // The hook pops a node and pushes a SEQ of its children.
    hook = [&] {
        mivObject list = Seq();
        for (int32_t child : children[PopInt()]) {
            mivObject item = Int(child);
            list.GetSequence()->MoveIn(item);
        }
        return Stack().Push(list);
    };
    Push(Int(1), HookProc());
    // The result lists the nodes depth first, each before its children: 1, then its first child 2
    // with 2's children 3 and 4, then 5 and 6.
    EXPECT_EQ(Run(82), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{1, 2, 3, 4, 5, 6}");

    Clear();
    // A node with no children gives a list holding just itself.
    Push(Int(9), HookProc());  // a leaf
    EXPECT_EQ(Run(82), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{9}");
}

TEST_F(SeqCommandsTest, ExpandTreeErrors) {
    // A CMDI intrinsic is refused as the procedure here, though command 71 accepts one.
    Push(Int(1), Cmdi(mivIntrinsic::DUP_TOP));
    EXPECT_EQ(Run(82), mivRC::BAD_OBJ_TYPE);
    Clear();
    hook = [&] { return mivRC::SUCCESS; };  // leaves the node, not a SEQ
    // The procedure must leave a SEQ of children, so leaving the INT node gives BAD_OBJ_TYPE.
    Push(Int(1), HookProc());
    EXPECT_EQ(Run(82), mivRC::BAD_OBJ_TYPE);
}

TEST_F(SeqCommandsTest, ExpandTreeOfANodeThatIsItsOwnChildIsBounded) {
    // The depth limit is what ends the expansion here.
    interpreter.SetMaxDepth(50);
    hook = [&] {
        PopInt();
        // Node 1 always reports 1 as its only child, so the tree never ends.
        mivObject list = cmdtest::IntSeq({1});
        return Stack().Push(list);
    };
    Push(Int(1), HookProc());
    // With a limit of 50, the hook runs 51 times before kTooDeep comes back.
    EXPECT_EQ(Run(82), mivInterpreter::kTooDeep);
    EXPECT_EQ(calls, 51);
}

// ---------------------------------------------------------------------------
// 83, 85: rows of a table
// ---------------------------------------------------------------------------

mivObject Table() {
    // Three rows of {INT, STR}; the key 1 appears in the first and third rows.
    return Seq(Seq(Int(1), Str(u"a")), Seq(Int(2), Str(u"b")), Seq(Int(1), Str(u"c")));
}

TEST_F(SeqCommandsTest, FindRow) {
    // Columns are 1-based, and the first matching row is pushed above the table. A missing key, or
    // a column outside 1 and 2, pushes NULL. For example, key 1 in column 1 finds {1, 'a'} and not
    // {1, 'c'}.
    struct Case {
        int32_t column;
        mivObject (*key)();
        std::string found;
    } cases[] = {
        {2, [] { return Str(u"b"); }, "{2, 'b'}"}, {1, [] { return Int(1); }, "{1, 'a'}"},
        {2, [] { return Str(u"z"); }, "NULL"},     {3, [] { return Str(u"b"); }, "NULL"},
        {0, [] { return Int(1); }, "NULL"},        {-1, [] { return Str(u"c"); }, "NULL"},
    };
    for (const Case& c : cases) {
        Clear();
        // Bottom to top the stack holds the table, then the key, then the column.
        Push(Table(), c.key(), Int(c.column));
        EXPECT_EQ(Run(83), mivRC::SUCCESS) << c.column;
        EXPECT_EQ(Show(*Stack().Top()), c.found) << c.column;
        EXPECT_EQ(Stack().GetCount(), 2);  // the table stays
    }
    Clear();
    // The table's only row is an INT, not a SEQ.
    Push(Seq(Int(1)), Int(1), Int(1));
    EXPECT_EQ(Run(83), mivRC::BAD_OBJ_TYPE);  // a row that is no SEQ
    Clear();
    Push(Table(), Int(1), Str(u"1"));
    EXPECT_EQ(Run(83), mivRC::BAD_OBJ_TYPE);  // column not an INT
}

TEST_F(SeqCommandsTest, SelectRows) {
    // Every row with 1 in column 1 is kept, in table order, and the result replaces the table and
    // both arguments.
    Push(Table(), Int(1), Int(1));
    EXPECT_EQ(Run(85), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{1, 'a'}, {1, 'c'}}");
    Clear();
    // No row matches, so the result is empty.
    Push(Table(), Str(u"none"), Int(2));
    EXPECT_EQ(Run(85), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{}");
    Clear();
    // The second row is an INT, so the command fails and leaves nothing on the stack.
    Push(Seq(Seq(Int(1)), Int(2)), Int(1), Int(1));
    EXPECT_EQ(Run(85), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "");
}

// ---------------------------------------------------------------------------
// 84: zip and apply
// ---------------------------------------------------------------------------

TEST_F(SeqCommandsTest, ZipApplyPushesOneElementOfEachSequence) {
    std::vector<std::string> seen;
    // Records each run's two elements, with the one from the lower sequence first.
    hook = [&] {
        const int32_t top = PopInt();
        const int32_t below = PopInt();
        seen.push_back(std::to_string(below) + "," + std::to_string(top));
        return mivRC::SUCCESS;
    };
    // The count 2 says how many sequences lie below it. Each run gets one element of each, in
    // stack order, and the runs stop with the shorter sequence, so {1, 2, 3} and {10, 20} give two
    // runs.
    Push(cmdtest::IntSeq({1, 2, 3}), cmdtest::IntSeq({10, 20}), Int(2), HookProc());
    EXPECT_EQ(Run(84), mivRC::SUCCESS);
    EXPECT_EQ(seen, (std::vector<std::string>{"1,10", "2,20"}));
    // The hook takes both elements, and the sequences, count and procedure are used up, so the
    // stack is empty.
    EXPECT_EQ(StackText(), "");

    // A count of 0 is refused.
    Push(cmdtest::IntSeq({1}), Int(0), HookProc());
    EXPECT_EQ(Run(84), mivRC::BAD_OBJ_VAL);
    Clear();
    // A count of 3 with only one sequence runs out of stack.
    Push(cmdtest::IntSeq({1}), Int(3), HookProc());
    EXPECT_EQ(Run(84), mivRC::EMPTY_STACK);
    Clear();
    // An INT stands where a sequence should be.
    Push(Int(5), Int(1), HookProc());
    EXPECT_EQ(Run(84), mivRC::BAD_OBJ_TYPE);
}

}  // namespace
