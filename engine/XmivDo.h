// The do loop of command 10274 (the XMIV `do`) run by the execution loop.
//
// The command (commands/InlineCommands.cpp) pops its operands as it always
// has. A loop of a count (flags 0), of a range (flags 1), over a sequence
// (flags 2) or of a condition block alone (flags 4) then runs its passes, while no debugger is attached, as a
// control command of the execution loop (engine/Control.h): its body is a
// frame of that loop, which runs again from its start for the next pass
// instead of a new execution loop being made for every pass. The command's
// state lies in a mivControl (see mivDoLoopStep); its step between passes
// does what the command's own loop does there: the count, the loop
// variable set by name (the variable's current INT plus the step, as the
// command reads it back), the next element of the sequence; a condition
// block runs as a frame before each pass, and its INT is popped and tested
// as the command pops and tests it. Every result,
// error and object left is the command's own: a debugger attached midway
// sees the remaining passes run the general way (each body through
// mivObject::Execute, the variable found by a search).
#pragma once

#include <cstdint>

#include "engine/Control.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "engine/Sequence.h"

namespace mivDoLoop {
// The code of the loop's state in the control stack: no intrinsic's.
inline constexpr uint32_t kControlCode = 0x40000000u | 10274u;
// The loop's kinds (its flags), in mivControl::phase.
inline constexpr uint8_t kCount = 0;     // a repeat count: end = the limit, counter = the pass
inline constexpr uint8_t kRange = 1;     // compare = the variable's name, counter = from, end = to, step
inline constexpr uint8_t kSequence = 2;  // compare = the variable's name, other = the sequence, counter = the pass
// A condition block alone (flags 4): other = the condition; counter = 1 while the condition runs, 0 while the body
// runs.
inline constexpr uint8_t kCondition = 4;
// A limit that means "no limit".
inline constexpr int64_t kNoLimit = 0x7FFFFFFF;
}  // namespace mivDoLoop

// The step of the loop's state `c` (code mivDoLoop::kControlCode): `first`
// at the first step, else `last` is the result of the pass that ran. True:
// `run` (the body) runs next; false: the loop has ended with `result`.
[[nodiscard]] bool mivDoLoopStep(mivControl& c, mivInterpreter& in, bool first, mivResult last, mivControlRun& run,
                                 mivResult& result);

// The step after a pass that ended with SUCCESS, done at once where it
// runs the body again and changes nothing but the count, the variable's
// INT or, in a walk, the variable's copy of the next element (the
// execution loop has seen no debugger attached). False, with
// nothing changed, where mivDoLoopStep must run (the loop's end among
// them).
[[nodiscard]] bool mivDoLoopNextAtOnce(mivControl& c, mivInterpreter& in);

// Runs the loop `loop` (its operands popped, mivDoLoopStep's state not yet
// begun, no debugger attached) in the execution loop: true, with the
// loop's result in `result`. False, with nothing done, where the loop
// cannot run there (the native bounds): the command runs its passes
// itself. (engine/Execute.cpp)
[[nodiscard]] bool mivRunDoLoop(mivInterpreter& interpreter, mivControl& loop, mivResult& result);
