// The control commands as resumable steps (see engine/Control.h).
#include "engine/Control.h"
#include "engine/ControlSteps.h"

#include <climits>

#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "engine/Vocabulary.h"

using namespace mivIntrinsic;
using namespace mivControlDetail;

// Resets the counters and phase, then pops this command's arguments from the object stack, top
// first, into the state that mivControlStep reads; a failed pop or wrong type is returned at once.
mivResult mivBeginControl(uint32_t code, mivInterpreter& in, mivControl& c) {
    mivObjectStack& stack = in.GetObjectStack();
    c.code = code;
    c.started = false;
    c.phase = 0;
    c.counter = 0;
    mivResult result;
    switch (code) {
    case EXEC: return stack.Pop(c.body);
    case IF_THEN: {
        // The list holds test and body pairs, with an odd last element run as the else branch;
        // c.end is its element count after compaction.
        if ((result = mivPopTyped(stack, c.other, mivType::SEQ)) != mivRC::SUCCESS) return result;
        mivSequence& s = *c.other.GetSequence();  // held by c.other
        s.Compact();
        c.end = s.GetCount();
        return mivRC::SUCCESS;
    }
    case SWITCH: {
        // The key, the comparison (a command or an operator), the list of
        // value and body pairs (a last odd element: the default).
        if ((result = stack.Pop(c.body)) != mivRC::SUCCESS) return result;
        if ((result = stack.Pop(c.compare)) != mivRC::SUCCESS) return result;
        switch (c.compare.GetType()) {
        case mivType::CMD:
        case mivType::CMDL:
        // step is 0 for a command comparison and 1 for an operator, and SwitchTest pushes a MARK
        // before each value only when step is nonzero.
        case mivType::CMDI: c.step = 0; break;
        case mivType::OPR:
        case mivType::OPRL:
        case mivType::OPRI: c.step = 1; break;
        default: return mivRC::BAD_OBJ_TYPE;
        }
        if ((result = mivPopTyped(stack, c.other, mivType::SEQ)) != mivRC::SUCCESS) return result;
        mivSequence& s = *c.other.GetSequence();
        s.Compact();
        c.end = s.GetCount();
        return mivRC::SUCCESS;
    }
    case DO_FOR: {
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        int32_t step = 0;
        int32_t start = 0;
        int32_t end = 0;
        // Step is on top, then start, then end, so the caller pushes end, start, step.
        if ((result = mivPopInt(stack, step)) != mivRC::SUCCESS) return result;
        if ((result = mivPopInt(stack, start)) != mivRC::SUCCESS) return result;
        if ((result = mivPopInt(stack, end)) != mivRC::SUCCESS) return result;
        // The counter runs in 64 bits, so that a range ending at either end
        // of the 32-bit range stops instead of wrapping round for ever.
        c.step = step;
        // For example, start INT32_MAX - 1, step 1, end INT32_MAX runs two passes, then the
        // counter reaches 2^31 and the step ends with SUCCESS.
        c.counter = start;
        c.end = end;
        return mivRC::SUCCESS;
    }
    case DO_REPEAT: return PopRunnable(stack, c.body);
    case DO_LOOPS: {
        if ((result = stack.Pop(c.body)) != mivRC::SUCCESS) return result;
        int32_t n = 0;
        if ((result = mivPopCount(stack, n)) != mivRC::SUCCESS) return result;
        // The step runs the body while counter < end, so a count of 0 runs it never.
        c.end = n;
        return mivRC::SUCCESS;
    }
    case DO_WITH: {
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        if ((result = mivPopTyped(stack, c.other, mivType::SEQ)) != mivRC::SUCCESS) return result;
        // Each pass pushes a copy of the element at the counter before running the body.
        mivSequence& s = *c.other.GetSequence();
        s.Compact();
        c.end = s.GetCount();
        return mivRC::SUCCESS;
    }
    case DO_WHILE:
    case DO_UNTIL:
        // The body is on top and the condition below it.
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        return PopRunnable(stack, c.other);
    // Other codes pop nothing; their step decides what they run.
    default: return mivRC::SUCCESS;
    }
}

void mivBeginIfThen(const mivObject& list, mivControl& c) {
    c.code = IF_THEN;
    c.started = false;
    c.phase = 0;
    c.counter = 0;
    c.other = list;
    mivSequence& s = *c.other.GetSequence();  // held by c.other
    // Unlike mivBeginControl, this pops nothing, and compacts only a sequence spread over several
    // blocks.
    if (s.GetBlockCount() > 1) s.Compact();
    c.end = s.GetCount();
}

mivResult mivRunControl(uint32_t code, mivInterpreter& in) {
    mivControl control;
    mivResult result = mivBeginControl(code, in, control);
    if (result != mivRC::SUCCESS) return result;
    mivResult last = mivRC::SUCCESS;
    mivControlRun run;
    // Each step names what to run next: an element of a list, executed in place, or one of the
    // state's objects. Its result goes back as `last`, until the step reports the end in `result`.
    while (mivControlStep(control, in, last, run, result)) {
        last = run.home != nullptr ? mivExecuteElement(*run.home, run.index, in) : run.object->Execute(in);
    }
    return result;
}
