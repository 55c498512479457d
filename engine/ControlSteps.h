// The steps of the control commands (see engine/Control.h), inline: the
// execution loop (engine/Execute.cpp) runs one for every pass of a loop.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/Control.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "engine/XmivDo.h"

namespace mivControlDetail {

using namespace mivIntrinsic;

// A loop body or condition: PROC, CMD, CMDL or CMDI.
[[nodiscard]] inline mivResult PopRunnable(mivObjectStack& stack, mivObject& out) {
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
[[gnu::always_inline]] inline bool EndsLoop(mivResult result, mivResult& out) {
    if (result == mivRC::SUCCESS) return false;
    out = result == mivRC::BREAK ? mivRC::SUCCESS : result;
    return true;
}

// Pops an INT condition answer.
[[nodiscard]] [[gnu::always_inline]] inline mivResult PopTruth(mivInterpreter& in, bool& truth) {
    int32_t value = 0;
    const mivResult result = mivPopInt(in.GetObjectStack(), value);
    truth = value != 0;
    return result;
}

// Phases of IF_THEN, SWITCH and DO_WHILE / DO_UNTIL.
enum : uint8_t { kTest, kChosen, kBody, kCondition, kKey, kCompare };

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
inline bool IfThenTest(mivControl& c, mivControlRun& run, mivResult& result) {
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

// Whether an object is INT or DEC data pushed onto the object stack.
[[gnu::always_inline]] inline bool IsNumberPushed(const mivObject& o) noexcept {
    return (o.GetType() == mivType::INT || o.GetType() == mivType::DEC) && o.QueryAction() == mivAction::POBSTK;
}

// The intrinsic operator a SWITCH comparison run with its default action
// comes to without a debugger: an OPRI run as one (one nesting level), or
// an operator name (OPR, OPRL) whose entry holds an OPRI run as one (the
// name's level and the operator's); 0 for anything else. `levels`: the
// nesting levels the run enters.
[[gnu::always_inline]] inline uint32_t mivSwitchOperator(const mivObject& compare, mivInterpreter& in,
                                                         int32_t& levels) {
    const uint8_t type = compare.GetType();
    if (type == mivType::OPRI) {
        levels = 1;
        return mivObject::DefaultAction(type) == mivAction::EXINTR ? compare.GetUInt() : 0;
    }
    if ((type != mivType::OPR && type != mivType::OPRL) || mivObject::DefaultAction(type) != mivAction::EXDICT)
        return 0;
    const mivDictEntry* entry = type == mivType::OPR ? in.FindNameEntry(compare.GetString())
                                                     : in.GetLinkTable().Resolve(compare.GetUInt());
    if (entry == nullptr || entry->object.GetType() != mivType::OPRI ||
        entry->object.QueryAction() != mivAction::EXINTR)
        return 0;
    levels = 2;
    return entry->object.GetUInt();
}

// SWITCH from the pair at the position: its value runs (above a MARK
// when the comparison is an operator), or the default, or the end. In
// the execution loop (inLoop) with no debugger attached and the comparison's
// nesting levels free, a pair whose value and key are numbers pushed and
// whose comparison comes to an intrinsic operator (SwitchOperator) is
// decided at once: the MARK, the value and the key would be pushed and
// folded into an INT that is popped again, so only the fold's truth is
// taken (nothing else is seen).
template <bool inLoop>
inline bool SwitchTest(mivControl& c, mivInterpreter& in, mivControlRun& run, mivResult& result) {
    mivSequence& s = *c.other.GetSequence();
    const int64_t pairs = c.end & ~int64_t{1};
    if constexpr (inLoop) {
        int32_t levels = 0;
        uint32_t op;
        if (c.step != 0 && mivDebugSlot == nullptr && IsNumberPushed(c.body) &&
            in.GetObjectStack().InPlaceReady<true>() && (op = mivSwitchOperator(c.compare, in, levels)) != 0 &&
            in.DepthRoom() >= levels) {
            for (; c.counter < pairs && c.counter < s.GetCount(); c.counter += 2) {
                const mivObject& value = *s.At(static_cast<int32_t>(c.counter));
                bool truth;
                if (!IsNumberPushed(value) || !mivFoldTruth(op, c.body, value, truth)) break;
                if (truth) {
                    c.phase = kChosen;
                    return RunElement(c, c.counter + 1, run);
                }
            }
        }
    }
    if (c.counter < pairs) {
        if (c.counter >= s.GetCount()) return End(mivRC::SUCCESS, result);  // the sequence shrank
        if (c.step != 0) {
            const mivResult out = mivPushMark(in.GetObjectStack(), 0);
            if (out != mivRC::SUCCESS) return End(out, result);
        }
        c.phase = kTest;
        return RunElement(c, c.counter, run);
    }
    if (c.end & 1) {
        c.phase = kChosen;
        return RunElement(c, c.end - 1, run);
    }
    return End(mivRC::SUCCESS, result);
}

}  // namespace mivControlDetail


// The next step of a begun command. `last` is the result of the run the
// previous step asked for (unused at the first step). True: `run` is to be
// run next; false: the command has ended with `result`. `inLoop`: the
// caller is the execution loop, whose native bounds have been checked.
template <bool inLoop = false>
[[nodiscard]] [[gnu::always_inline]] inline bool mivControlStep(mivControl& c, mivInterpreter& in, mivResult last, mivControlRun& run, mivResult& result) {
    using namespace mivControlDetail;
    using namespace mivIntrinsic;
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
    case SWITCH: {
        if (first) return SwitchTest<inLoop>(c, in, run, result);
        // A chosen body's BREAK ends the command with SUCCESS.
        if (c.phase == kChosen) return End(last == mivRC::BREAK ? mivRC::SUCCESS : last, result);
        if (last != mivRC::SUCCESS) return End(last, result);
        switch (c.phase) {
        case kTest:
            // The key next.
            c.phase = kKey;
            return RunObject(c, run);
        case kKey:
            // Then the comparison, run as its action 0 says.
            c.phase = kCompare;
            c.compare.StoreAction(0);
            run.object = &c.compare;
            run.home = nullptr;
            return true;
        default: {
            bool truth = false;
            if ((out = PopTruth(in, truth)) != mivRC::SUCCESS) return End(out, result);
            if (truth) {
                c.phase = kChosen;
                return RunElement(c, c.counter + 1, run);
            }
            c.counter += 2;
            return SwitchTest<inLoop>(c, in, run, result);
        }
        }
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
        // The copy of an element that owns nothing is its bytes.
        if (element->HasPayload() || in.GetObjectStack().TryPushPlainCopy(*element) == nullptr) {
            mivObject copy;
            copy = *element;
            if ((out = in.GetObjectStack().Push(copy)) != mivRC::SUCCESS) return End(out, result);
        }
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
    default:
        // (Out of the case table: the do loop's code lies far from the others.)
        if (c.code == mivDoLoop::kControlCode) [[unlikely]]
            return mivDoLoopStep(c, in, first, last, run, result);
        return End(mivRC::SUCCESS, result);
    }
}

// The step of DO_WHILE or DO_UNTIL whose condition has just run and whose
// answer, an INT of the truth `truth`, would be on top: the step without
// the answer's push and pop (the caller had the truth at once).
[[nodiscard]] [[gnu::always_inline]] inline bool mivControlAnswered(mivControl& c, bool truth, mivControlRun& run,
                                                                  mivResult& result) {
    using namespace mivControlDetail;
    if (truth == (c.code == mivIntrinsic::DO_UNTIL)) return End(mivRC::SUCCESS, result);
    c.phase = kBody;
    return RunObject(c, run);
}

// The remaining passes of a DO_FOR or DO_LOOPS whose body has just run
// (or is about to run) and runs nothing, successfully, every time (an
// empty body within the nesting bound): the command goes on as its steps
// would and ends with `result`. False, with nothing done, for the other
// commands.
[[nodiscard]] inline bool mivControlEmptyPasses(mivControl& c, mivInterpreter& in, mivResult& result) {
    using namespace mivControlDetail;
    switch (c.code) {
    case mivIntrinsic::DO_FOR: {
        mivObjectStack& stack = in.GetObjectStack();
        for (;;) {
            c.counter += c.step;
            if (c.counter > INT32_MAX || c.counter < INT32_MIN) return !End(mivRC::SUCCESS, result);
            if (!((c.step >= 0 && c.counter <= c.end) || (c.step < 0 && c.counter >= c.end)))
                return !End(mivRC::SUCCESS, result);
            if (c.step != 0) {
                // The values up to the end (or the edge of the range) pushed
                // as many at a time as the storage takes.
                const int64_t last = c.step > 0 ? std::min<int64_t>(c.end, INT32_MAX)
                                                : std::max<int64_t>(c.end, INT32_MIN);
                const int64_t n = (last - c.counter) / c.step + 1;
                uint32_t k = 0;
                if (mivObject* run = stack.TryPushRun(static_cast<uint32_t>(std::min<int64_t>(n, UINT32_MAX)), k)) {
                    int64_t value = c.counter;
#pragma GCC unroll 4
                    for (mivObject* const end = run + k; run != end; ++run, value += c.step)
                        mivObject::MakePlainAt(run, mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(value)));
                    c.counter = value - c.step;  // the last value pushed
                    continue;
                }
            }
            const mivResult out = mivPushInt(stack, static_cast<int32_t>(c.counter));
            if (out != mivRC::SUCCESS) return !End(out, result);
        }
    }
    case mivIntrinsic::DO_LOOPS:
        if (c.counter < c.end) c.counter = c.end;
        return !End(mivRC::SUCCESS, result);
    default: return false;
    }
}
