// Control and system commands: the debug break (1), sleeping (6), random
// numbers (7, 19), a script-chosen result code (17), the beep (18), running a
// procedure while absorbing control codes (20, 21) and the bit shift (22).
#include "commands/ControlCommands.h"

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "engine/DebugSlot.h"
#include "engine/Operators.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace {

// The code command 21 absorbs when no mask is given.
constexpr mivResult kCatchableCode = 0x80030006u;
// The type of the simple beep.
constexpr uint32_t kSimpleBeep = 0xFFFFFFFFu;

thread_local uint32_t t_randomState = 1;

// Pops the PROC argument; its members run in order whatever action the
// object carried.
[[nodiscard]] mivResult PopProcedure(mivAppInterpreter& interpreter, mivObject& procedure) {
    const mivResult rc = mivPopTyped(interpreter.GetObjectStack(), procedure, mivType::PROC);
    if (rc == mivRC::SUCCESS) procedure.SetAction(mivAction::EXMEBS);
    return rc;
}

}  // namespace

void mivSeedRandom(uint32_t seed) noexcept { t_randomState = seed; }

int32_t mivNextRandom() noexcept {
    t_randomState = t_randomState * 214013u + 2531011u;
    return static_cast<int32_t>((t_randomState >> 16) & 0x7FFFu);
}

// 1: pops a STR message and, when a debugger is present, pauses it and shows
// the message as a break. The debugger is paused even when the argument is
// missing or no STR; it then shows an empty text.
[[nodiscard]] mivResult mivCmdDebugBreak(mivAppInterpreter& interpreter) {
    mivObject message;
    const mivResult rc = mivPopTyped(interpreter.GetObjectStack(), message, mivType::STR);
    if (mivDebugHooks* debug = mivDebugSlot) {
        if (rc != mivRC::SUCCESS) message.SetString(mivCreate::STR, plat::String());
        debug->SetPaused(true);
        debug->OnAction(message, mivDebugAction::BREAK);
    }
    return rc;
}

// 6: pops INT milliseconds and sleeps that long (no messages pumped).
[[nodiscard]] mivResult mivCmdSleep(mivAppInterpreter& interpreter) {
    int32_t milliseconds = 0;
    const mivResult rc = mivPopInt(interpreter.GetObjectStack(), milliseconds);
    if (rc != mivRC::SUCCESS) return rc;
    if (milliseconds < 0) return mivRC::BAD_OBJ_VAL;
    plat::Sleep(static_cast<uint32_t>(milliseconds));
    return mivRC::SUCCESS;
}

// 7: pushes DEC r / 32767 for the next random value r (0.0 to 1.0).
[[nodiscard]] mivResult mivCmdRandom(mivAppInterpreter& interpreter) {
    const double value = static_cast<double>(mivNextRandom()) / static_cast<double>(kMivRandomMax);
    return mivPushDec(interpreter.GetObjectStack(), value);
}

// 17: pops an INT and answers its value as the result code.
[[nodiscard]] mivResult mivCmdReturnCode(mivAppInterpreter& interpreter) {
    int32_t code = 0;
    const mivResult rc = mivPopInt(interpreter.GetObjectStack(), code);
    return rc != mivRC::SUCCESS ? rc : static_cast<mivResult>(code);
}

// 18: the simple beep.
[[nodiscard]] mivResult mivCmdBeep(mivAppInterpreter&) {
    plat::MessageBoxes().Beep(kSimpleBeep);
    return mivRC::SUCCESS;
}

// 19: seeds the random generator with the calendar time in seconds.
[[nodiscard]] mivResult mivCmdRandomize(mivAppInterpreter&) {
    mivSeedRandom(static_cast<uint32_t>(plat::Clock().Now()));
    return mivRC::SUCCESS;
}

// 20: runs a PROC; ERR_BREAK becomes SUCCESS.
[[nodiscard]] mivResult mivCmdRunProcBreakable(mivAppInterpreter& interpreter) {
    mivObject procedure;
    mivResult rc = PopProcedure(interpreter, procedure);
    if (rc == mivRC::SUCCESS) rc = procedure.Execute(interpreter);
    return rc == mivRC::ERR_BREAK ? mivRC::SUCCESS : rc;
}

// 21: runs a PROC and catches its result. With INT mask and INT value above
// the PROC, a result r with (r & mask) == value, or 0, is pushed as INT and
// the command succeeds; other results pass on. Without them only 0x80030006
// is absorbed.
[[nodiscard]] mivResult mivCmdRunProcCatch(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    const bool masked = type == mivType::INT;
    int32_t mask = 0;
    int32_t value = 0;
    if (masked) {
        if ((rc = mivPopInt(stack, mask)) != mivRC::SUCCESS) return rc;
        if ((rc = mivPopInt(stack, value)) != mivRC::SUCCESS) return rc;
    } else if (type != mivType::PROC) {
        return mivRC::BAD_OBJ_TYPE;
    }
    // A failure to take the PROC is the command's own, never caught.
    mivObject procedure;
    if ((rc = PopProcedure(interpreter, procedure)) != mivRC::SUCCESS)
        return rc;
    const mivResult result = procedure.Execute(interpreter);
    if (!masked) return result == kCatchableCode ? mivRC::SUCCESS : result;
    if (result != mivRC::SUCCESS &&
        (result & static_cast<uint32_t>(mask)) != static_cast<uint32_t>(value))
        return result;
    return mivPushInt(stack, static_cast<int32_t>(result));
}

// 22: pops the shift s and the value v; pushes v << s for s >= 0, else v
// shifted right by -s as an unsigned number. The count is taken modulo 32.
[[nodiscard]] mivResult mivCmdShift(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t shift = 0;
    int32_t value = 0;
    mivResult rc = mivPopInt(stack, shift);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, value);
    if (rc != mivRC::SUCCESS) return rc;
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint32_t count = (shift >= 0 ? static_cast<uint32_t>(shift) : mivMagnitude(shift)) & 31u;
    const uint32_t shifted = shift >= 0 ? bits << count : bits >> count;
    return mivPushInt(stack, static_cast<int32_t>(shifted));
}
