// The built-in command dispatcher: the code table, codes without a command,
// library codes, the CUSTOM intrinsic, the host call and the abort flag.
#include <algorithm>
#include <set>

#include "CommandTestSupport.h"
#include "commands/Commands.h"
#include "commands/LibraryInvoker.h"
#include "engine/Vocabulary.h"

namespace {

using namespace cmdtest;

struct TableEntry {
    uint32_t code;
    mivCommandFunction function;
};

constexpr TableEntry kTable[] = {
#define MIV_TABLE_ENTRY(code, function) {code, &function},
    MIV_BUILTIN_COMMANDS(MIV_TABLE_ENTRY)
#undef MIV_TABLE_ENTRY
};

class DispatchTest : public CommandTest {};

TEST(DispatchTableTest, CodesAreAscendingUniqueAndInTheirRanges) {
    ASSERT_EQ(std::size(kTable), 167u);
    int inLow = 0;
    int inPaths = 0;
    int inSupport = 0;
    for (size_t i = 0; i < std::size(kTable); ++i) {
        if (i > 0) {
            EXPECT_LT(kTable[i - 1].code, kTable[i].code) << "entry " << i;
        }
        const uint32_t code = kTable[i].code;
        EXPECT_NE(kTable[i].function, nullptr);
        if (code >= 1 && code <= 181) {
            ++inLow;
        } else if (code >= 200 && code <= 247) {
            ++inPaths;
        } else if (code == 10274 || (code >= 10277 && code <= 10300)) {
            ++inSupport;
        } else {
            EXPECT_EQ(code, 190u);
        }
    }
    EXPECT_EQ(inLow, 123);
    EXPECT_EQ(inPaths, 33);
    EXPECT_EQ(inSupport, 10);
}

TEST(DispatchTableTest, EveryCommandHasItsOwnFunction) {
    std::set<mivCommandFunction> functions;
    for (const TableEntry& entry : kTable) functions.insert(entry.function);
    EXPECT_EQ(functions.size(), std::size(kTable));
}

// Every code outside the table answers UNDEFINED_CUST and touches nothing.
TEST_F(DispatchTest, CodesWithoutCommandAreUndefined) {
    std::set<uint32_t> table;
    for (const TableEntry& entry : kTable) table.insert(entry.code);
    Push(Int(42));
    for (uint32_t code = 0; code <= 10400; ++code) {
        if (table.count(code) != 0) continue;
        ASSERT_EQ(interpreter.ExecuteCustom(code), mivRC::UNDEFINED_CUST) << code;
    }
    for (uint32_t code : {0x7FFFFFFFu, 0x00010000u, 0x40000000u})
        EXPECT_EQ(interpreter.ExecuteCustom(code), mivRC::UNDEFINED_CUST) << code;
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(PopInt(), 42);
}

TEST_F(DispatchTest, EdgeCodes) {
    for (uint32_t code : {0u, 239u, 10278u, 10301u}) EXPECT_EQ(Run(code), mivRC::UNDEFINED_CUST);
}

// A code with bit 31 set goes to the library invoker, though it is far
// above every range; no library is loaded in slot 5.
TEST_F(DispatchTest, LibraryCodeGoesToInvoker) {
    EXPECT_EQ(Run(0x80000000u | (5u << 24) | 3u), mivRC::NO_LOADED_LIB);
}

// Table codes reach their command: the dispatcher answers what the command
// function answers on the same stack.
TEST_F(DispatchTest, TableCodesReachTheirFunctions) {
    // Shift: 1 << 4.
    Push(Int(1), Int(4));
    ASSERT_EQ(Run(22), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 16);
    // Subtraction by code and by function give the same.
    Push(Int(10), Int(3));
    ASSERT_EQ(Run(101), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -7);
    Push(Int(10), Int(3));
    ASSERT_EQ(static_cast<mivResult>(mivCmdSub(interpreter)), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -7);
    // The support command 10291 (size) through its forwarding function.
    Push(IntSeq({1, 2, 3}));
    ASSERT_EQ(Run(10291), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 3);
}

TEST_F(DispatchTest, CustomIntrinsicPopsTheCode) {
    mivObject custom;
    custom.Set(mivCreate::CMDI, mivValue(mivIntrinsic::CUSTOM));
    custom.StoreAction(mivAction::EXINTR);

    Push(Str(u"18"));
    EXPECT_EQ(custom.Execute(interpreter), mivRC::BAD_OBJ_TYPE);
    EXPECT_TRUE(messageBoxes.Beeps().empty());

    Push(Int(18));
    EXPECT_EQ(custom.Execute(interpreter), mivRC::SUCCESS);
    ASSERT_EQ(messageBoxes.Beeps().size(), 1u);
    EXPECT_EQ(Depth(), 0);
}

// --- command 165 ---

struct HostState {
    int calls = 0;
    int result = 0;
    mivDebugHooks* abortOn = nullptr;
};

int HostCallback(void* argument) {
    auto* state = static_cast<HostState*>(argument);
    ++state->calls;
    if (state->abortOn != nullptr) state->abortOn->SetAbort(true);
    return state->result;
}

TEST_F(DispatchTest, CallHostWithoutCallback) { EXPECT_EQ(Run(165), mivRC::NO_APP_FNT); }

TEST_F(DispatchTest, CallHostLibErrorWithoutHook) {
    HostState host{0, static_cast<int>(mivRC::LIBERR)};
    interpreter.SetHostCallback(&HostCallback, &host);
    PushDict(u"");
    EXPECT_EQ(Run(165), mivRC::LIBERR);
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(Depth(), 0);
}

// With "_@LIB@_ERRCMD" defined, the hook runs with INT 0 on top and its
// result replaces LIBERR.
TEST_F(DispatchTest, CallHostLibErrorRunsHook) {
    HostState host{0, static_cast<int>(mivRC::LIBERR)};
    interpreter.SetHostCallback(&HostCallback, &host);
    mivDictionary& dict = PushDict(u"");
    // The hook returns the INT it finds on top plus 0x30008 as its code.
    mivObject hook = Proc(Int(0x30008), Exe(100), Exe(17));
    dict.Add(u"_@LIB@_ERRCMD", hook);
    EXPECT_EQ(Run(165), mivRC::GENERAL_ERR);
    EXPECT_EQ(Depth(), 0);
}

// --- abort flag ---

TEST_F(DispatchTest, AbortFlagStopsCommandBeforeItRuns) {
    RecordingDebugger debugger;
    mivScopedDebugSlot slot(&debugger);
    Push(Int(1), Int(4));
    debugger.SetAbort(true);
    EXPECT_EQ(Run(22), mivRC::ABORT);
    debugger.SetAbort(false);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(PopInt(), 4);
}

// The abort flag set while a command runs: its later push answers ABORT,
// moves nothing, and that is the command's result.
TEST_F(DispatchTest, AbortDuringCommandFailsItsPush) {
    RecordingDebugger debugger;
    mivScopedDebugSlot slot(&debugger);
    HostState host{0, 0, &debugger};
    interpreter.SetHostCallback(&HostCallback, &host);
    // Command 21 with mask 0, value 0: a procedure that succeeds has its
    // result pushed; the procedure sets the abort flag through the host.
    Push(Proc(Exe(165)), Int(0), Int(0));
    EXPECT_EQ(Run(21), mivRC::ABORT);
    EXPECT_EQ(host.calls, 1);
    debugger.SetAbort(false);
    EXPECT_EQ(Depth(), 0);
}

}  // namespace
