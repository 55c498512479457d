// The control commands as resumable steps (see engine/Control.h).
#include "engine/Control.h"

#include <climits>

#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "engine/Vocabulary.h"

namespace {

using namespace mivIntrinsic;

// A loop body or condition: PROC, CMD, CMDL or CMDI.
[[nodiscard]] mivResult PopRunnable(mivObjectStack& stack, mivObject& out) {
    const mivResult result = stack.Pop(out);
    if (result != mivRC::SUCCESS) return result;
    switch (out.GetType()) {
    case mivType::PROC:
    case mivType::CMD:
    case mivType::CMDL:
    case mivType::CMDI: return mivRC::SUCCESS;
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

// The code of a loop body: BREAK ends the loop with SUCCESS.
inline bool EndsLoop(mivResult result, mivResult& out) {
    if (result == mivRC::SUCCESS) return false;
    out = result == mivRC::BREAK ? mivRC::SUCCESS : result;
    return true;
}

// Pops an INT condition answer.
[[nodiscard]] mivResult PopTruth(mivInterpreter& in, bool& truth) {
    int32_t value = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), value);
    truth = value != 0;
    return result;
}

// Phases of IF_THEN and of DO_WHILE / DO_UNTIL.
enum : uint8_t { kTest, kChosen, kBody, kCondition };

inline bool RunObject(mivControl& c, mivControlRun& run) {
    run.object = &c.body;
    run.home = nullptr;
    return true;
}
inline bool RunElement(mivControl& c, int64_t index, mivControlRun& run) {
    run.object = nullptr;
    run.home = c.other.GetSequence();
    run.index = static_cast<int32_t>(index);
    return true;
}
inline bool End(mivResult code, mivResult& result) {
    result = code;
    return false;
}

// IF_THEN from the test of the pair at the position.
bool IfThenTest(mivControl& c, mivControlRun& run, mivResult& result) {
    mivSequence& s = *c.other.GetSequence();
    const int64_t pairs = c.end & ~int64_t{1};
    if (c.counter < pairs) {
        if (c.counter >= s.GetCount()) return End(mivRC::SUCCESS, result);  // the sequence shrank
        c.phase = kTest;
        return RunElement(c, c.counter, run);
    }
    if (c.end & 1) {
        c.phase = kChosen;
        return RunElement(c, c.end - 1, run);
    }
    return End(mivRC::SUCCESS, result);
}

}  // namespace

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
        if ((result = mivPopTyped(stack, c.other, mivType::SEQ)) != mivRC::SUCCESS) return result;
        mivSequence& s = *c.other.GetSequence();  // held by c.other
        s.Compact();
        c.end = s.GetCount();
        return mivRC::SUCCESS;
    }
    case DO_FOR: {
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        int32_t step = 0;
        int32_t start = 0;
        int32_t end = 0;
        if ((result = mivPopInt(stack, step)) != mivRC::SUCCESS) return result;
        if ((result = mivPopInt(stack, start)) != mivRC::SUCCESS) return result;
        if ((result = mivPopInt(stack, end)) != mivRC::SUCCESS) return result;
        // The counter runs in 64 bits, so that a range ending at either end
        // of the 32-bit range stops instead of wrapping round for ever.
        c.step = step;
        c.counter = start;
        c.end = end;
        return mivRC::SUCCESS;
    }
    case DO_REPEAT: return PopRunnable(stack, c.body);
    case DO_LOOPS: {
        if ((result = stack.Pop(c.body)) != mivRC::SUCCESS) return result;
        int32_t n = 0;
        if ((result = mivPopCount(stack, n)) != mivRC::SUCCESS) return result;
        c.end = n;
        return mivRC::SUCCESS;
    }
    case DO_WITH: {
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        if ((result = mivPopTyped(stack, c.other, mivType::SEQ)) != mivRC::SUCCESS) return result;
        mivSequence& s = *c.other.GetSequence();
        s.Compact();
        c.end = s.GetCount();
        return mivRC::SUCCESS;
    }
    case DO_WHILE:
    case DO_UNTIL:
        if ((result = PopRunnable(stack, c.body)) != mivRC::SUCCESS) return result;
        return PopRunnable(stack, c.other);
    default: return mivRC::SUCCESS;
    }
}

bool mivControlStep(mivControl& c, mivInterpreter& in, mivResult last, mivControlRun& run, mivResult& result) {
    const bool first = !c.started;
    c.started = true;
    mivResult out;
    switch (c.code) {
    case EXEC:
        if (first) return RunObject(c, run);
        return End(last, result);
    case IF_THEN: {
        if (first) return IfThenTest(c, run, result);
        if (c.phase == kChosen) return End(last, result);
        if (last != mivRC::SUCCESS) return End(last, result);
        bool truth = false;
        if ((out = PopTruth(in, truth)) != mivRC::SUCCESS) return End(out, result);
        if (truth) {
            c.phase = kChosen;
            return RunElement(c, c.counter + 1, run);
        }
        c.counter += 2;
        return IfThenTest(c, run, result);
    }
    case DO_FOR: {
        if (!first) {
            if (EndsLoop(last, out)) return End(out, result);
            c.counter += c.step;
            if (c.counter > INT32_MAX || c.counter < INT32_MIN) return End(mivRC::SUCCESS, result);
        }
        if (!((c.step >= 0 && c.counter <= c.end) || (c.step < 0 && c.counter >= c.end)))
            return End(mivRC::SUCCESS, result);
        if ((out = mivPushInt(in.GetObjectStack(), static_cast<int32_t>(c.counter))) != mivRC::SUCCESS)
            return End(out, result);
        return RunObject(c, run);
    }
    case DO_REPEAT:
        if (!first && EndsLoop(last, out)) return End(out, result);
        return RunObject(c, run);
    case DO_LOOPS:
        if (!first) {
            if (EndsLoop(last, out)) return End(out, result);
            ++c.counter;
        }
        if (c.counter >= c.end) return End(mivRC::SUCCESS, result);
        return RunObject(c, run);
    case DO_WITH: {
        if (!first) {
            if (EndsLoop(last, out)) return End(out, result);
            ++c.counter;
        }
        if (c.counter >= c.end) return End(mivRC::SUCCESS, result);
        const mivObject* element = c.other.GetSequence()->At(static_cast<int32_t>(c.counter));
        if (element == nullptr) return End(mivRC::SUCCESS, result);  // the body shortened the sequence
        mivObject copy;
        copy = *element;
        if ((out = in.GetObjectStack().Push(copy)) != mivRC::SUCCESS) return End(out, result);
        return RunObject(c, run);
    }
    case DO_WHILE:
    case DO_UNTIL: {
        const bool until = c.code == DO_UNTIL;
        if (first) {
            if (until) {
                c.phase = kBody;
                return RunObject(c, run);
            }
        } else if (c.phase == kBody) {
            if (EndsLoop(last, out)) return End(out, result);
        } else {
            if (last != mivRC::SUCCESS) return End(last, result);
            bool truth = false;
            if ((out = PopTruth(in, truth)) != mivRC::SUCCESS) return End(out, result);
            if (truth == until) return End(mivRC::SUCCESS, result);
            c.phase = kBody;
            return RunObject(c, run);
        }
        c.phase = kCondition;
        run.object = &c.other;
        run.home = nullptr;
        return true;
    }
    default: return End(mivRC::SUCCESS, result);
    }
}

mivResult mivRunControl(uint32_t code, mivInterpreter& in) {
    mivControl control;
    mivResult result = mivBeginControl(code, in, control);
    if (result != mivRC::SUCCESS) return result;
    mivResult last = mivRC::SUCCESS;
    mivControlRun run;
    while (mivControlStep(control, in, last, run, result)) {
        last = run.home != nullptr ? mivExecuteElement(*run.home, run.index, in) : run.object->Execute(in);
    }
    return result;
}
