// The step of the do loop of command 10274 run by the execution loop (see
// engine/XmivDo.h): the work the command's own loop does between passes.
#include "engine/XmivDo.h"

#include <cstdint>

#include "engine/ObjectStack.h"
#include "engine/StackArgs.h"

namespace {

// The entry of the loop variable, as a search of the dictionary stack finds
// it: the name's bound entry while no debugger is attached, else the
// search itself.
mivDictEntry* LoopVariable(mivInterpreter& in, const plat::String& name) {
    if (mivDebugSlot == nullptr) return in.FindNameEntry(name);
    return in.GetDictStack().FindDictEntry(mivNameKey(name.View()));
}

// The variable takes a copy of `value`; a variable not found yet is added
// to the top dictionary.
[[nodiscard]] mivResult SetLoopVariable(mivInterpreter& in, const plat::String& name, const mivObject& value) {
    if (mivDictEntry* entry = LoopVariable(in, name)) {
        entry->object = value;
        return mivRC::SUCCESS;
    }
    // (A name the execution loop kept as found nowhere now has an entry.)
    in.MoveNameStamp();
    return in.GetDictStack().AddToTopDict(name.View(), value);
}

bool End(mivResult code, mivResult& result) {
    result = code;
    return false;
}

// A pass's end with `last`: BREAK and EXITDO end the loop with success,
// success and DONEXT go on (true), anything else ends it with its code.
bool PassGoesOn(mivResult last, mivResult& result) {
    if (last == mivRC::SUCCESS || last == mivRC::DONEXT) return true;
    End(last == mivRC::BREAK || last == mivRC::EXITDO ? mivRC::SUCCESS : last, result);
    return false;
}

// mivDoLoopNextAtOnce for a walk (out of line: the counted loops' steps
// keep their few registers): the next element copied into the variable's
// entry, as the step copies it there; the walk's end, or a variable not
// found (the step adds it), goes the general way.
[[gnu::noinline]] bool WalkNextAtOnce(mivControl& c, mivInterpreter& in) {
    const mivSequence* sequence = c.other.GetSequence();
    if (sequence == nullptr || c.counter + 1 >= sequence->GetCount()) return false;
    mivDictEntry* variable = in.FindNameEntry(c.compare.GetString());
    if (variable == nullptr) return false;
    ++c.counter;
    variable->object = *sequence->At(static_cast<int32_t>(c.counter));
    return true;
}

}  // namespace

bool mivDoLoopStep(mivControl& c, mivInterpreter& in, bool first, mivResult last, mivControlRun& run,
                   mivResult& result) {
    using namespace mivDoLoop;
    if (c.phase == kCondition) {
        if (!first && c.counter == 1) {
            // The condition's end: its failure ends the loop with it; then
            // its INT, popped: 0 ends the loop, anything else runs the body.
            c.counter = 0;
            if (last != mivRC::SUCCESS) return End(last, result);
            mivObject truth;
            const mivResult popped = mivPopTyped(in.GetObjectStack(), truth, mivType::INT);
            if (popped != mivRC::SUCCESS) return End(popped, result);
            if (truth.GetInt() == 0) return End(mivRC::SUCCESS, result);
            run.object = &c.body;
            run.home = nullptr;
            return true;
        }
        // The first step, or a pass's end: BREAK and EXITDO end the loop,
        // DONEXT goes on; the condition runs next.
        if (!first && !PassGoesOn(last, result)) return false;
        c.counter = 1;
        run.object = &c.other;
        run.home = nullptr;
        return true;
    }
    // The pass's end: BREAK and EXITDO end the loop, DONEXT goes on.
    if (!first && !PassGoesOn(last, result)) return false;
    mivResult out;
    switch (c.phase) {
    case kCount:
        if (!first) ++c.counter;
        if (c.end != kNoLimit && c.counter >= c.end) return End(mivRC::SUCCESS, result);
        break;
    case kRange: {
        c.keptStamp = 0;  // (the variable may be added, or found anew, here)
        int32_t value = static_cast<int32_t>(c.counter);  // from, at the first pass
        bool inRange = true;
        if (!first) {
            const mivDictEntry* variable = LoopVariable(in, c.compare.GetString());
            if (variable == nullptr || variable->object.GetType() != mivType::INT) return End(mivRC::SUCCESS, result);
            // The next value in 64 bits: a step past either end of the
            // 32-bit range ends the loop; the variable still receives the
            // wrapped 32-bit value.
            const int64_t next = static_cast<int64_t>(variable->object.GetInt()) + c.step;
            value = static_cast<int32_t>(static_cast<uint32_t>(next));
            inRange = next == value;
        }
        const bool go = inRange && (c.step < 0 ? value >= c.end : value <= c.end);
        mivObject number;
        number.Set(mivCreate::INT, mivValue(value));
        if ((out = SetLoopVariable(in, c.compare.GetString(), number)) != mivRC::SUCCESS) return End(out, result);
        if (!go) return End(mivRC::SUCCESS, result);
        break;
    }
    case kSequence: {
        if (!first) ++c.counter;
        const mivSequence* sequence = c.other.GetSequence();
        if (sequence == nullptr || c.counter >= sequence->GetCount()) return End(mivRC::SUCCESS, result);
        if ((out = SetLoopVariable(in, c.compare.GetString(), *sequence->At(static_cast<int32_t>(c.counter)))) !=
            mivRC::SUCCESS)
            return End(out, result);
        break;
    }
    default: return End(mivRC::SUCCESS, result);
    }
    run.object = &c.body;
    run.home = nullptr;
    return true;
}

bool mivDoLoopNextAtOnce(mivControl& c, mivInterpreter& in) {
    using namespace mivDoLoop;
    if (c.phase == kRange) {
        // The variable's entry found at an earlier step is kept while the
        // name stamp stays (nothing the passes ran since could change what
        // a name stands for); while the dictionary stack is the current
        // stack, whose steps in place could change it, nothing is kept.
        mivDictEntry* variable;
        if (c.keptStamp == in.NameStamp()) [[likely]] {
            variable = c.keptEntry;
        } else {
            variable = in.FindNameEntry(c.compare.GetString());
            c.keptEntry = variable;
            c.keptStamp = &in.GetCurrentStack() != &in.GetDictStack() ? in.NameStamp() : 0;
        }
        if (variable == nullptr || variable->object.GetType() != mivType::INT) return false;
        const int64_t next = static_cast<int64_t>(variable->object.GetInt()) + c.step;
        // The loop's end (or a step out of the 32-bit range) goes the
        // general way.
        if (c.step < 0 ? next < c.end : next > c.end) return false;
        // The variable takes a fresh INT, as Set makes it with no debugger
        // listening (the old INT owns nothing).
        mivObject::MakePlainAt(&variable->object, mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(next)));
        return true;
    }
    if (c.phase == kCount) {
        if (c.end != kNoLimit && c.counter + 1 >= c.end) return false;
        ++c.counter;
        return true;
    }
    return c.phase == kSequence && WalkNextAtOnce(c, in);
}
