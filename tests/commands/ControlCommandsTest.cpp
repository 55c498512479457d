// Control and system commands: debug break, sleep, random numbers, return
// code, beep, procedures that absorb codes, shift.
#include "CommandTestSupport.h"
#include "commands/ControlCommands.h"

namespace {

using namespace cmdtest;

// Run executes an EXE command object, so a failing command is also reported as a failed command
// object. With a debugger installed, that report shows up as an extra "*** ERROR ***" break.
class ControlCommandsTest : public CommandTest {};

// The last break shown to the debugger (the failure report of the command
// object may follow it).
const RecordingDebugger::Action* LastBreak(const RecordingDebugger& debugger) {
    // Walks the recorded actions from newest to oldest and skips the failure report, so it finds
    // the command's own break.
    for (auto it = debugger.actions.rbegin(); it != debugger.actions.rend(); ++it)
        if (it->action == mivDebugAction::BREAK && it->text != u"*** ERROR ***") return &*it;
    return nullptr;
}

// --- 1: debug break ---

TEST_F(ControlCommandsTest, DebugBreakWithoutDebuggerDropsMessage) {
    // With no debugger, command 1 pops only the STR message, leaving the INT 5. A non-STR argument
    // is popped and rejected.
    Push(Int(5), Str(u"stop here"));
    EXPECT_EQ(Run(1), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(PopInt(), 5);
    Push(Int(5));
    EXPECT_EQ(Run(1), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Run(1), mivRC::EMPTY_STACK);
}

TEST_F(ControlCommandsTest, DebugBreakPausesDebuggerAndShowsMessage) {
    RecordingDebugger debugger;
    // Installs the recorder for this test only; the fixture's own slot holds no debugger.
    mivScopedDebugSlot slot(&debugger);
    Push(Str(u"stop here"));
    EXPECT_EQ(Run(1), mivRC::SUCCESS);
    EXPECT_TRUE(debugger.paused);
    ASSERT_FALSE(debugger.actions.empty());
    const auto& shown = debugger.actions.back();
    EXPECT_EQ(shown.action, mivDebugAction::BREAK);
    EXPECT_EQ(shown.type, mivType::STR);
    EXPECT_EQ(shown.text, u"stop here");
}

// A missing or wrong argument still pauses the debugger (with an empty
// text) and the command answers the failure.
TEST_F(ControlCommandsTest, DebugBreakBadArgumentStillPauses) {
    RecordingDebugger debugger;
    mivScopedDebugSlot slot(&debugger);
    // The INT is rejected, yet a STR break with empty text is still shown.
    Push(Int(3));
    EXPECT_EQ(Run(1), mivRC::BAD_OBJ_TYPE);
    EXPECT_TRUE(debugger.paused);
    const auto* shown = LastBreak(debugger);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->type, mivType::STR);
    EXPECT_EQ(shown->text, u"");

    // Clears the recorder so the empty-stack run is checked on its own.
    debugger.paused = false;
    debugger.actions.clear();
    EXPECT_EQ(Run(1), mivRC::EMPTY_STACK);
    EXPECT_TRUE(debugger.paused);
    EXPECT_NE(LastBreak(debugger), nullptr);
}

// --- 6: sleep ---

TEST_F(ControlCommandsTest, Sleep) {
    // A negative count is rejected without sleeping, and 0 adds nothing to the clock's total. 250
    // adds exactly 250, and a DEC is rejected.
    Push(Int(-1));
    EXPECT_EQ(Run(6), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(clock.TotalSlept(), 0u);
    Push(Int(0));
    EXPECT_EQ(Run(6), mivRC::SUCCESS);
    EXPECT_EQ(clock.TotalSlept(), 0u);
    Push(Int(250));
    EXPECT_EQ(Run(6), mivRC::SUCCESS);
    EXPECT_EQ(clock.TotalSlept(), 250u);
    Push(Dec(1.0));
    EXPECT_EQ(Run(6), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Run(6), mivRC::EMPTY_STACK);
    EXPECT_EQ(Depth(), 0);
}

// --- 7, 19: random numbers ---

std::vector<double> Draw(ControlCommandsTest& test, mivAppInterpreter& interpreter, int n) {
    (void)test;
    // Each draw executes command 7 as a command object and pops the DEC it leaves.
    std::vector<double> values;
    for (int i = 0; i < n; ++i) {
        mivObject command = Exe(7);
        EXPECT_EQ(command.Execute(interpreter), mivRC::SUCCESS);
        mivObject value;
        EXPECT_EQ(interpreter.GetObjectStack().Pop(value), mivRC::SUCCESS);
        EXPECT_EQ(value.GetType(), mivType::DEC);
        values.push_back(value.GetDec());
    }
    return values;
}

TEST_F(ControlCommandsTest, RandomDefaultSequenceRepeats) {
    // Reseeding with 1 restarts the generator, so both 50-draw runs match. Every value must lie in
    // [0, 1], and "varies" rules out a constant result.
    mivSeedRandom(1);
    const std::vector<double> first = Draw(*this, interpreter, 50);
    mivSeedRandom(1);
    const std::vector<double> second = Draw(*this, interpreter, 50);
    EXPECT_EQ(first, second);
    bool varies = false;
    for (double v : first) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        varies = varies || v != first[0];
    }
    EXPECT_TRUE(varies);
}

TEST_F(ControlCommandsTest, RandomizeSeedsFromClock) {
    mivSeedRandom(1);
    const std::vector<double> unseeded = Draw(*this, interpreter, 10);
    // Command 19 seeds from the clock; running it again within the same calendar second repeats
    // the sequence.
    EXPECT_EQ(Run(19), mivRC::SUCCESS);
    const std::vector<double> seeded = Draw(*this, interpreter, 10);
    EXPECT_NE(seeded, unseeded);
    for (double v : seeded) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    // The same calendar second gives the same sequence.
    EXPECT_EQ(Run(19), mivRC::SUCCESS);
    EXPECT_EQ(Draw(*this, interpreter, 10), seeded);
    // Restores seed 1 so later tests start from the default sequence.
    mivSeedRandom(1);
}

TEST(RandomGeneratorTest, CoversTheWholeRange) {
    mivSeedRandom(12345);
    // low starts at the maximum and high at 0, so the first draw moves both. After 200000 draws
    // they must reach the exact ends 0 and kMivRandomMax.
    int32_t low = kMivRandomMax;
    int32_t high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t r = mivNextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kMivRandomMax);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, kMivRandomMax);
    mivSeedRandom(1);
}

// --- 17: return code ---

struct ReturnCase {
    int32_t code;
    mivResult expected;
};

TEST_F(ControlCommandsTest, ReturnCode) {
    // Command 17 pops the INT and answers it as the result, read as unsigned; for example -1 gives
    // 0xFFFFFFFF.
    const ReturnCase cases[] = {
        {0, mivRC::SUCCESS},
        {static_cast<int32_t>(0x80030002u), mivRC::GO_END},
        {static_cast<int32_t>(0x80030001u), mivRC::BREAK},
        {0x30005, mivRC::BAD_OBJ_VAL},
        {-1, 0xFFFFFFFFu},
    };
    for (const ReturnCase& c : cases) {
        Push(Int(c.code));
        EXPECT_EQ(Run(17), c.expected) << c.code;
        EXPECT_EQ(Depth(), 0);
    }
    Push(Str(u"x"));
    EXPECT_EQ(Run(17), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Run(17), mivRC::EMPTY_STACK);
}

// --- 18: beep ---

TEST_F(ControlCommandsTest, Beep) {
    // A beep is recorded with 0xFFFFFFFF, and no message box is shown.
    EXPECT_EQ(Run(18), mivRC::SUCCESS);
    ASSERT_EQ(messageBoxes.Beeps().size(), 1u);
    EXPECT_EQ(messageBoxes.Beeps()[0], 0xFFFFFFFFu);
    EXPECT_TRUE(messageBoxes.Boxes().empty());
}

// --- 20: breakable procedure ---

TEST_F(ControlCommandsTest, RunProcBreakable) {
    struct Case {
        uint32_t code;
        mivResult expected;
    };
    // Each PROC pushes its code and runs 17 to return it. Command 20 turns 0x30008 into
    // GENERAL_ERR and passes the other nonzero codes through.
    const Case cases[] = {
        {0x80030005u, mivRC::SUCCESS},  // ERR_BREAK absorbed
        {0x80030001u, mivRC::BREAK},
        {0x80030006u, 0x80030006u},
        {0x30008u, mivRC::GENERAL_ERR},
        {0u, mivRC::SUCCESS},
    };
    for (const Case& c : cases) {
        Push(Proc(Int(static_cast<int32_t>(c.code)), Exe(17)));
        EXPECT_EQ(Run(20), c.expected) << std::hex << c.code;
        EXPECT_EQ(Depth(), 0);
    }
}

// The members run even when the procedure object carries another action,
// and what the procedure pushes stays.
TEST_F(ControlCommandsTest, RunProcBreakableRunsMembersWhateverTheAction) {
    // Even with the POBSTK action stored, command 20 runs the members: 7 then 8 are pushed, so 8
    // pops first. A SEQ is popped and rejected.
    mivObject proc = Proc(Int(7), Int(8));
    proc.StoreAction(mivAction::POBSTK);
    Push(proc);
    EXPECT_EQ(Run(20), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(PopInt(), 8);
    EXPECT_EQ(PopInt(), 7);

    Push(IntSeq({1}));
    EXPECT_EQ(Run(20), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Run(20), mivRC::EMPTY_STACK);
}

// --- 21: catching procedure ---

TEST_F(ControlCommandsTest, RunProcCatchWithMask) {
    struct Case {
        uint32_t code;
        mivResult expected;
        bool pushed;
    };
    const Case cases[] = {
        {0x30005u, mivRC::SUCCESS, true},
        {0x30150u, mivRC::SUCCESS, true},
        {0x80030001u, mivRC::BREAK, false},
        {0u, mivRC::SUCCESS, true},
    };
    for (const Case& c : cases) {
        // The stack holds the PROC, the value 0x30000 and the mask 0xFFFF0000. Here 0x30005 and
        // 0x30150 match and are caught, as is the success 0; each answers SUCCESS with its code
        // pushed. 0x80030001 masks to 0x80030000, so BREAK passes through with nothing pushed.
        Push(Proc(Int(static_cast<int32_t>(c.code)), Exe(17)), Int(0x00030000),
             Int(static_cast<int32_t>(0xFFFF0000u)));
        EXPECT_EQ(Run(21), c.expected) << std::hex << c.code;
        if (c.pushed) {
            ASSERT_EQ(Depth(), 1);
            EXPECT_EQ(static_cast<uint32_t>(PopInt()), c.code);
        }
        EXPECT_EQ(Depth(), 0);
    }
}

// Without a mask, 0x80030006 is caught but EXITDO passes through. No code is pushed, so only the
// PROC's own 5 remains.
TEST_F(ControlCommandsTest, RunProcCatchPlain) {
    Push(Proc(Int(static_cast<int32_t>(0x80030006u)), Exe(17)));
    EXPECT_EQ(Run(21), mivRC::SUCCESS);
    Push(Proc(Int(static_cast<int32_t>(mivRC::EXITDO)), Exe(17)));
    EXPECT_EQ(Run(21), mivRC::EXITDO);
    Push(Proc(Int(5)));
    EXPECT_EQ(Run(21), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(PopInt(), 5);
}

TEST_F(ControlCommandsTest, RunProcCatchArgumentErrors) {
    EXPECT_EQ(Run(21), mivRC::EMPTY_STACK);
    Push(Str(u"x"));
    EXPECT_EQ(Run(21), mivRC::BAD_OBJ_TYPE);
    // With no mask, the non-PROC top is only inspected, not popped.
    ASSERT_EQ(Depth(), 1);  // looked at, not popped
    EXPECT_EQ(PopStr(), u"x");
    // Mask given but the value is no INT.
    Push(Proc(), Str(u"v"), Int(1));
    EXPECT_EQ(Run(21), mivRC::BAD_OBJ_TYPE);
    ASSERT_EQ(Depth(), 1);
    PopTyped(mivType::PROC);
    // Mask and value given but no PROC below.
    Push(Int(9), Int(0), Int(0));
    EXPECT_EQ(Run(21), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);
}

// --- 22: shift ---

TEST_F(ControlCommandsTest, Shift) {
    struct Case {
        int32_t value;
        int32_t shift;
        int32_t expected;
    };
    // A positive count shifts left, and a negative one shifts right logically: -8 by -1 gives
    // 0x7FFFFFFC, which is 2147483644. Counts act modulo 32, so 32 and INT32_MIN leave the value
    // unchanged and 33 acts like 1.
    const Case cases[] = {
        {1, 4, 16},
        {-8, -1, 2147483644},
        {1, 32, 1},
        {1, 33, 2},
        {1, 31, INT32_MIN},
        {INT32_MIN, -31, 1},
        {-1, -32, -1},
        {5, INT32_MIN, 5},
        {0x40000000, 1, INT32_MIN},
        {3, 0, 3},
    };
    for (const Case& c : cases) {
        Push(Int(c.value), Int(c.shift));
        ASSERT_EQ(Run(22), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.expected) << c.value << " shift " << c.shift;
    }
    // The DEC count is popped and rejected, leaving the INT 1 below. Pushing 2 then shifts that 1
    // to 4. A lone INT is popped as the count, after which the value is missing.
    Push(Int(1), Dec(2.0));
    EXPECT_EQ(Run(22), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 1);
    Push(Int(2));
    EXPECT_EQ(Run(22), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 4);
    Push(Int(2));
    EXPECT_EQ(Run(22), mivRC::EMPTY_STACK);
}

}  // namespace
