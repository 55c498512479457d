// The interpreter classes: run entry, command dispatch, command state, the
// library slots and the language marker commands.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

#include "commands/LibraryInvoker.h"
#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "commands/InlineCommands.h"
#include "engine/Interpreter.h"
#include "foundation/FatalError.h"
#include "foundation/StringList.h"
#include "tests/engine/ObjectBuilders.h"

namespace {

using namespace enginetest;

// Debugger hooks that only record: OnAction keeps the source index of each EXEC action,
// SetReturnCode keeps every reported code, NotifyAction keeps the action numbers, and silent is
// what IsRunningSilently answers.
class RunHooks : public mivDebugHooks {
public:
    void OnAction(const mivObject& object, int32_t action) override {
        if (action == mivDebugAction::EXEC) execPositions.push_back(object.GetSourceIndex());
    }
    void SetReturnCode(mivResult code) override { codes.push_back(code); }
    void NotifyAction(const mivObject&, int32_t action) override { notifies.push_back(action); }
    bool IsRunningSilently() const override { return silent; }
    std::vector<int32_t> execPositions;
    std::vector<mivResult> codes;
    std::vector<int32_t> notifies;
    bool silent = false;
};

}  // namespace

// A fresh base interpreter has no flags, the object stack selected, source indexes of -1 and no
// state behind command 63, while mivAppInterpreter does answer 63 with a date record, as
// CommandStateRecords shows.
TEST(MivInterpreter, NewInterpreterState) {
    mivInterpreter in;
    EXPECT_EQ(in.GetFlags(), 0u);
    EXPECT_EQ(in.GetCurrentStackId(), mivInterpreter::kObjectStackId);
    EXPECT_EQ(&in.GetCurrentStack(), &in.GetObjectStack());
    EXPECT_EQ(in.GetSourceIndex(), -1);
    EXPECT_EQ(in.GetDebugSourceIndex(), -1);
    EXPECT_EQ(in.GetObjectStack().GetBlockCapacity(), mivInterpreter::kObjectStackBlock);
    EXPECT_EQ(in.GetCommandState(63), nullptr);
    EXPECT_EQ(mivDebugSlot, nullptr);  // no dialog is made for the slot
}

// Run makes an object from a create code and a value, stamps it with the position given to
// SetPosition (text offset 40, token length 3, source index 2) and executes it; an INT executes by
// pushing itself, so it ends on the object stack.
TEST(MivInterpreter, RunBuildsExecutesAndDestroys) {
    mivInterpreter in;
    in.SetPosition(40, 3, 2);
    EXPECT_EQ(in.Run(mivCreate::INT, mivValue(42)), mivRC::SUCCESS);
    ASSERT_EQ(in.GetObjectStack().GetCount(), 1);
    const mivObject* top = in.GetObjectStack().Top();
    EXPECT_EQ(top->GetInt(), 42);
    EXPECT_EQ(top->GetTextOffset(), 40);
    EXPECT_EQ(top->GetTokenLength(), 3);
    EXPECT_EQ(top->GetSourceIndex(), 2);
    // An argument string is pushed by running a STR.
    EXPECT_EQ(in.Run(mivCreate::STR, mivValue(u"arg")), mivRC::SUCCESS);
    EXPECT_EQ(in.GetObjectStack().Top()->GetString().ToStd(), u"arg");
}

// The procedure is assembled one token per Run: START_PROC opens it, END_PROC closes it into a
// PROC and EXEC runs that PROC, which leaves two INT 1 entries and nothing else.
TEST(MivInterpreter, RunBuildsSequencesTokenByToken) {
    mivInterpreter in;
    ASSERT_EQ(in.Run(mivCreate::CMDI, mivValue(mivIntrinsic::START_PROC)), mivRC::SUCCESS);
    ASSERT_EQ(in.Run(mivCreate::INT, mivValue(1)), mivRC::SUCCESS);
    ASSERT_EQ(in.Run(mivCreate::CMDI_LABEL, mivValue(mivIntrinsic::DUP_TOP)), mivRC::SUCCESS);
    ASSERT_EQ(in.Run(mivCreate::CMDI, mivValue(mivIntrinsic::END_PROC)), mivRC::SUCCESS);
    ASSERT_EQ(in.Run(mivCreate::CMDI, mivValue(mivIntrinsic::EXEC)), mivRC::SUCCESS);
    ASSERT_EQ(in.GetObjectStack().GetCount(), 2);
    EXPECT_EQ(in.GetObjectStack().At(0)->GetInt(), 1);
    EXPECT_EQ(in.GetObjectStack().At(1)->GetInt(), 1);
}

// Every Run reports an EXEC action at the source index set once by SetPosition, so three runs give
// 5, 5, 5; the failing SWAP (one object on the stack) and the BREAK still count as runs, and the
// last code reported is BREAK.
TEST(MivInterpreter, RunReportsToTheDebugger) {
    mivInterpreter in;
    RunHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    in.SetPosition(0, 1, 5);
    EXPECT_EQ(in.Run(mivCreate::INT, mivValue(1)), mivRC::SUCCESS);
    EXPECT_EQ(in.Run(mivCreate::CMDI, mivValue(mivIntrinsic::SWAP)), mivRC::FEW_STACK_ARGS);
    EXPECT_EQ(in.Run(mivCreate::CMDI, mivValue(mivIntrinsic::BREAK)), mivRC::BREAK);
    EXPECT_EQ(hooks.execPositions, (std::vector<int32_t>{5, 5, 5}));
    // At least one return code per run is expected, and more are allowed.
    ASSERT_GE(hooks.codes.size(), 3u);
    EXPECT_EQ(hooks.codes.back(), mivRC::BREAK);
    // Only the error is notified: once by the execution, once by the run.
    EXPECT_EQ(hooks.notifies, (std::vector<int32_t>{-1, -1}));
}

// With IsRunningSilently answering true, a successful Run reports no return code at all.
TEST(MivInterpreter, RunWhileSilentShowsNoReturnCode) {
    mivInterpreter in;
    RunHooks hooks;
    hooks.silent = true;
    mivScopedDebugSlot slot(&hooks);
    EXPECT_EQ(in.Run(mivCreate::INT, mivValue(1)), mivRC::SUCCESS);
    EXPECT_TRUE(hooks.codes.empty());
}

// Ids 0 and 4 are refused with false, and a refused id leaves the dictionary stack selected as it
// was.
TEST(MivInterpreter, CurrentStackSelection) {
    mivInterpreter in;
    EXPECT_TRUE(in.SetCurrentStack(mivInterpreter::kOperatorStackId));
    EXPECT_EQ(&in.GetCurrentStack(), &in.GetOperatorStack());
    EXPECT_TRUE(in.SetCurrentStack(mivInterpreter::kDictStackId));
    EXPECT_EQ(&in.GetCurrentStack(), &in.GetDictStack());
    EXPECT_FALSE(in.SetCurrentStack(0));
    EXPECT_FALSE(in.SetCurrentStack(4));
    EXPECT_EQ(in.GetCurrentStackId(), mivInterpreter::kDictStackId);
    EXPECT_TRUE(in.SetCurrentStack(mivInterpreter::kObjectStackId));
    EXPECT_EQ(&in.GetCurrentStack(), &in.GetObjectStack());
}

// SetMaxDepth raises values below 16 to 16 (3 becomes 16) and keeps larger ones such as 500 as
// given.
TEST(MivInterpreter, MaxDepthHasAFloor) {
    mivInterpreter in;
    in.SetMaxDepth(3);
    EXPECT_EQ(in.GetMaxDepth(), 16);
    in.SetMaxDepth(500);
    EXPECT_EQ(in.GetMaxDepth(), 500);
}

// NameKeyOf must hand back the same text, sum and mix as a key built fresh from the name's view,
// on the first ask and on the repeat, also for the repeated "alpha" and the accented name.
TEST(MivInterpreter, NameKeysMatchFreshHashes) {
    mivInterpreter in;
    const plat::String names[] = {u"a", u"alpha", u"", u"\u00e9t\u00e9", u"alpha"};
    for (const plat::String& name : names) {
        for (int round = 0; round < 2; ++round) {
            const mivNameKey& key = in.NameKeyOf(name);
            const mivNameKey fresh(name.View());
            EXPECT_EQ(key.text, fresh.text);
            EXPECT_EQ(key.sum, fresh.sum);
            EXPECT_EQ(key.mix, fresh.mix);
        }
    }
}

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------

TEST(MivAppInterpreter, FreeCodesAreUndefined) {
    // Codes outside the built-in table answer UNDEFINED_CUST: 27 and 29 fall in gaps of the table,
    // 248 lies past its end, and 0x7FFFFFFF still has the top bit clear, so it is not a library
    // command.
    mivAppInterpreter in;
    for (uint32_t code : {0u, 27u, 29u, 99u, 148u, 166u, 248u, 10273u, 10275u, 10301u, 0x7FFFFFFFu})
        EXPECT_EQ(in.ExecuteCustom(code), mivRC::UNDEFINED_CUST) << code;
}

// Codes with the top bit set go to a library slot: the slot is bits 24 to 30 and the ordinal the
// low bits, so 0x81000005 is slot 1 ordinal 5 and 0xFF000000 is slot 127; with nothing loaded each
// answers NO_LOADED_LIB.
TEST(MivAppInterpreter, LibraryCommandsWithoutLibrary) {
    mivAppInterpreter in;
    EXPECT_EQ(in.ExecuteCustom(0x81000005u), mivRC::NO_LOADED_LIB);
    EXPECT_EQ(in.ExecuteCustom(0x80000001u), mivRC::NO_LOADED_LIB);  // slot 0 is never used
    EXPECT_EQ(in.ExecuteCustom(0xFFFFFFFFu), mivRC::NO_LOADED_LIB);
    EXPECT_EQ(mivLibrarySlotOf(0x81000005u), 1u);
    EXPECT_EQ(mivLibraryOrdinalOf(0x81000005u), 5u);
    EXPECT_EQ(mivLibrarySlotOf(0xFF000000u), 127u);
}

TEST(MivAppInterpreter, BuiltInCodesAnswerWithoutCrashing) {
    // Every code of the dispatch table is served (the commands that are not
    // written yet answer UNDEFINED_CUST). They run on an empty interpreter.
    const uint32_t library[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,
                                14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,
                                30,  31,  32,  33,  34,  35,  36,  40,  41,  42,  43,  44,  45,
                                46,  47,  48,  49,  50,  51,  60,  61,  62,  63,  64,  65,  66,
                                70,  71,  72,  73,  80,  81,  82,  83,  84,  85,  90,  91,  92,
                                93,  94,  95,  100, 101, 102, 103, 104, 105, 110, 111, 112, 113,
                                114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
                                127, 128, 129, 130, 131, 132, 133, 134, 140, 141, 142, 150, 151,
                                152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164,
                                170, 171, 172, 180, 181, 190, 200, 201, 202, 203, 204, 205, 206,
                                207, 208, 209, 210, 211, 220, 221, 222, 223, 230, 231, 232, 233,
                                234, 235, 236, 237, 238, 240, 241, 242, 243, 244, 245, 246, 247};
    // The count pins the table, so an entry lost or added by an edit shows up here.
    EXPECT_EQ(sizeof library / sizeof library[0], 156u);
    mivAppInterpreter in;
    for (uint32_t code : library) {
        const mivResult result = in.ExecuteCustom(code);
        // A built-in command may fail with any ordinary error, but must not hand back a control
        // code other than ABORT.
        EXPECT_FALSE(mivIsControlCode(result) && result != mivRC::ABORT) << code;
    }
}

// An EXE object with action EXINTR passes its value to ExecuteCustom, so 0x82000001 reaches slot 2
// and gets NO_LOADED_LIB; CUSTOM pops the INT 27 and dispatches it the same way, getting
// UNDEFINED_CUST.
TEST(MivAppInterpreter, ExeObjectsAndCustomReachTheDispatcher) {
    mivAppInterpreter in;
    mivObject exe = Make(mivCreate::EXE, mivValue(0x82000001u));
    exe.StoreAction(mivAction::EXINTR);
    EXPECT_EQ(exe.Execute(in), mivRC::NO_LOADED_LIB);
    mivObject code = Int(27);
    ASSERT_EQ(in.GetObjectStack().Push(code), mivRC::SUCCESS);
    mivObject custom = Cmdi(mivIntrinsic::CUSTOM);
    EXPECT_EQ(custom.Execute(in), mivRC::UNDEFINED_CUST);
}

// UnknownCommand accepts only a CMD named exactly one of the two markers; lower case, a trailing
// blank, another version, or a STR or OPR object is refused. On refusal result keeps its preset
// NO_DICT_ITEM, on acceptance it becomes SUCCESS.
TEST(MivAppInterpreter, MarkerCommandsOnly) {
    mivAppInterpreter in;
    struct Case {
        uint8_t create;
        const char16_t* name;
        bool accepted;
    };
    const Case cases[] = {
        {mivCreate::CMD, u"@@MIV-V1@@", true},   {mivCreate::CMD, u"@@XMIV-V1@@", true},
        {mivCreate::CMD, u"@@miv-v1@@", false},  {mivCreate::CMD, u"@@MIV-V1@@ ", false},
        {mivCreate::CMD, u"@@MIV-V2@@", false},  {mivCreate::STR, u"@@MIV-V1@@", false},
        {mivCreate::OPR, u"@@MIV-V1@@", false},
    };
    for (const Case& c : cases) {
        mivObject o;
        o.Set(c.create, mivValue(c.name));
        mivResult result = mivRC::NO_DICT_ITEM;
        EXPECT_EQ(in.UnknownCommand(o, result), c.accepted);
        EXPECT_EQ(result, c.accepted ? mivRC::SUCCESS : mivRC::NO_DICT_ITEM);
    }
}

// With the dictionary stack empty, an OPR executed through EXDICT finds no entry for its name and
// answers NO_DICT_ITEM.
TEST(MivAppInterpreter, UnknownOperatorNameIsNoDictItem) {
    mivAppInterpreter in;
    mivObject op = Make(mivCreate::OPR, mivValue(u"nothing"));
    op.StoreAction(mivAction::EXDICT);
    EXPECT_EQ(op.Execute(in), mivRC::NO_DICT_ITEM);
}

// ---------------------------------------------------------------------------
// Command state
// ---------------------------------------------------------------------------

TEST(MivAppInterpreter, CommandStateRecords) {
    // Command 63 holds a date record that starts zeroed; SetCommandState copies date and status
    // from given, while reserved keeps its 0 although given holds 77.
    mivAppInterpreter in;
    auto* date = static_cast<mivDateRecord*>(in.GetCommandState(63));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date, 0.0);
    EXPECT_EQ(date->status, 0);
    mivDateRecord given{1234.5, 1, 77};
    in.SetCommandState(63, &given);
    EXPECT_EQ(date->date, 1234.5);
    EXPECT_EQ(date->status, 1);
    EXPECT_EQ(date->reserved, 0);  // only 12 bytes are copied

    // Command 64 holds a 16-byte record; after bytes 1 to 16 are written in, the first and the
    // last byte both arrive.
    auto* time = static_cast<uint8_t*>(in.GetCommandState(64));
    ASSERT_NE(time, nullptr);
    uint8_t record[16];
    for (int i = 0; i < 16; ++i) record[i] = static_cast<uint8_t>(i + 1);
    in.SetCommandState(64, record);
    EXPECT_EQ(time[0], 1);
    EXPECT_EQ(time[15], 16);

    // Commands 121 to 126 each answer a delimiter string holding one blank. Command 127 answers
    // null when read, yet setting it replaces the field delimiters, and a null value given to 121
    // is ignored.
    for (uint32_t code = 121; code <= 126; ++code) {
        auto* delimiters = static_cast<plat::String*>(in.GetCommandState(code));
        ASSERT_NE(delimiters, nullptr);
        EXPECT_EQ(delimiters->ToStd(), u" ");
    }
    EXPECT_EQ(in.GetCommandState(127), nullptr);
    plat::String set(u",;");
    in.SetCommandState(127, &set);
    EXPECT_EQ(in.GetFieldDelimiters().ToStd(), u",;");
    in.SetCommandState(121, nullptr);  // does nothing
    EXPECT_EQ(in.GetFieldDelimiters().ToStd(), u",;");

    // Command 162 answers null until SetCompiler stores a context, then answers that same pointer.
    EXPECT_EQ(in.GetCommandState(162), nullptr);
    auto* fake = reinterpret_cast<mivCompileContext*>(&record);
    in.SetCompiler(fake);
    EXPECT_EQ(in.GetCommandState(162), static_cast<void*>(fake));

    // Commands 163 and 164 both answer the interpreter's own library slot table.
    EXPECT_EQ(in.GetCommandState(163), static_cast<void*>(&in.GetLibrarySlots()));
    EXPECT_EQ(in.GetCommandState(164), static_cast<void*>(&in.GetLibrarySlots()));

    // Command 170 takes a string list, and reading it back gives a list with both entries; an
    // unknown code such as 999 answers null.
    qelStringList list;
    list.Append(u"one");
    list.Append(u"two");
    in.SetCommandState(170, &list);
    auto* kept = static_cast<qelStringList*>(in.GetCommandState(170));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetCount(), 2);
    EXPECT_EQ(in.GetCommandState(999), nullptr);
}

// SetHostCallback stores the function and its argument together; passing null clears the function
// again.
TEST(MivAppInterpreter, HostCallbackFields) {
    mivAppInterpreter in;
    EXPECT_EQ(in.GetHostCallback(), nullptr);
    int arg = 0;
    in.SetHostCallback([](void* p) { return *static_cast<int*>(p); }, &arg);
    EXPECT_NE(in.GetHostCallback(), nullptr);
    EXPECT_EQ(in.GetHostArgument(), &arg);
    in.SetHostCallback(nullptr, nullptr);
    EXPECT_EQ(in.GetHostCallback(), nullptr);
}

// mivFreeLibrarySlots closes each handle it finds and resets both the handle and its version to
// zero; dlopen with a null name opens the running program itself.
TEST(MivAppInterpreter, FreeingTheSlotsUnloadsAndEmptiesThem) {
    mivLibrarySlotTable slots;
    slots.handles[3] = dlopen(nullptr, RTLD_NOW);  // the program itself: safe to close
    slots.versions[3] = 2;
    ASSERT_NE(slots.handles[3], nullptr);
    mivFreeLibrarySlots(slots);
    EXPECT_EQ(slots.handles[3], nullptr);
    EXPECT_EQ(slots.versions[3], 0u);
}

// Slot 2 holds the running program, which has no command for ordinal 7, so the call answers
// NO_LIB_ACCESS rather than NO_LOADED_LIB; the library API keeps a pointer back to this
// interpreter.
TEST(MivAppInterpreter, LoadedSlotWithoutTheCommand) {
    mivAppInterpreter in;
    in.GetLibrarySlots().handles[2] = dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(in.ExecuteCustom(0x82000007u), mivRC::NO_LIB_ACCESS);
    EXPECT_EQ(in.GetLibraryApi().interpreter, &in);
    // The destructor closes the handle.
}

// ---------------------------------------------------------------------------
// Helpers of the inline commands
// ---------------------------------------------------------------------------

TEST(MivAppInterpreter, VariablesOnTheDictionaryStack) {
    // SetVariable writes into the top dictionary of the dictionary stack and answers EMPTY_STACK
    // when there is none; setting the same name again replaces the entry, keeping the count at 1.
    // GetIntVariable answers false both for a STR value and for a missing name.
    mivAppInterpreter in;
    mivObject value = Int(3);
    EXPECT_EQ(in.SetVariable(u"v", value), mivRC::EMPTY_STACK);  // no dictionary
    mivObject dict = Dict();
    ASSERT_EQ(in.GetDictStack().Push(dict), mivRC::SUCCESS);
    EXPECT_EQ(in.SetVariable(u"v", value), mivRC::SUCCESS);
    mivObject out;
    ASSERT_TRUE(in.GetIntVariable(u"v", out));
    EXPECT_EQ(out.GetInt(), 3);
    value.Set(mivCreate::INT, mivValue(4));
    EXPECT_EQ(in.SetVariable(u"v", value), mivRC::SUCCESS);
    EXPECT_EQ(in.GetDictStack().Top()->GetDictionary()->GetCount(), 1);  // replaced
    ASSERT_TRUE(in.GetIntVariable(u"v", out));
    EXPECT_EQ(out.GetInt(), 4);
    mivObject text = Str(u"t");
    EXPECT_EQ(in.SetVariable(u"s", text), mivRC::SUCCESS);
    EXPECT_FALSE(in.GetIntVariable(u"s", out));
    EXPECT_FALSE(in.GetIntVariable(u"missing", out));
}

// DeepCopy makes new sequences for the outer SEQ and the nested SEQ, but a PROC element is shared,
// so element 0 still points at proc's sequence. Copying an object onto itself succeeds.
TEST(MivAppInterpreter, DeepCopySharesProceduresOnly) {
    mivAppInterpreter in;
    mivObject proc = Proc();
    mivObject inner = Seq();
    mivObject seq = Seq();
    seq.GetSequence()->AppendShared(proc);
    seq.GetSequence()->AppendShared(inner);
    mivObject copy;
    ASSERT_EQ(in.DeepCopy(copy, seq), mivRC::SUCCESS);
    ASSERT_EQ(copy.GetType(), mivType::SEQ);
    EXPECT_NE(copy.GetSequence(), seq.GetSequence());
    EXPECT_EQ(copy.GetSequence()->At(0)->GetSequence(), proc.GetSequence());
    EXPECT_NE(copy.GetSequence()->At(1)->GetSequence(), inner.GetSequence());
    EXPECT_EQ(in.DeepCopy(seq, seq), mivRC::SUCCESS);
}

// A sequence that contains itself would recurse without end, so DeepCopy stops with kCopyTooDeep
// and leaves the target nil.
TEST(MivAppInterpreter, DeepCopyOfASelfContainingSequenceIsRefused) {
    mivAppInterpreter in;
    mivObject seq = Seq();
    seq.GetSequence()->AppendShared(seq);  // contains itself
    mivObject copy;
    EXPECT_EQ(in.DeepCopy(copy, seq), mivObject::kCopyTooDeep);
    EXPECT_TRUE(copy.IsNil());
    // Break the cycle so the sequence can go.
    seq.GetSequence()->EditAt(0)->Clear();
}

TEST(MivAppInterpreter, PopHelpers) {
    mivAppInterpreter in;
    mivObjectStack& stack = in.GetObjectStack();
    // Repeat count: an object that leaves the count, then the count.
    mivObject null = Make(mivCreate::NUL, mivValue(0u));
    ASSERT_EQ(stack.Push(null), mivRC::SUCCESS);
    mivObject noop = Proc();
    ASSERT_EQ(stack.Push(noop), mivRC::SUCCESS);
    uint32_t limit = 0;
    // With a NUL below an empty PROC on the stack, the limit comes out as 0x7FFFFFFF, the largest
    // int32.
    EXPECT_EQ(in.PopRepeatCount(limit), mivRC::SUCCESS);
    EXPECT_EQ(limit, 0x7FFFFFFFu);
    // For range: the name, then three objects each leaving an INT.
    for (int32_t v : {-1, 9, 1}) {  // step, to, from (from on top)
        mivObject i = Int(v);
        ASSERT_EQ(stack.Push(i), mivRC::SUCCESS);
    }
    mivObject name = Cmd(u"i");
    ASSERT_EQ(stack.Push(name), mivRC::SUCCESS);
    plat::String var;
    int32_t from = 0, to = 0, step = 0;
    // PopForRange takes the name first, so var is "i"; with nothing left, a second call answers
    // EMPTY_STACK.
    EXPECT_EQ(in.PopForRange(var, from, to, step), mivRC::SUCCESS);
    EXPECT_EQ(var.ToStd(), u"i");
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 9);
    EXPECT_EQ(step, -1);
    EXPECT_EQ(in.PopForRange(var, from, to, step), mivRC::EMPTY_STACK);
}
