// The control commands that run further objects (EXEC, IF_THEN, SWITCH,
// DO_FOR, DO_REPEAT, DO_LOOPS, DO_WITH, DO_WHILE, DO_UNTIL), written once as
// resumable steps: mivBeginControl pops the arguments, then each
// mivControlStep (engine/ControlSteps.h) says what to run next (or that the command has ended),
// given the result of what it said to run before. The execution loop
// (engine/Execute.cpp) drives them without recursing in C++: a procedure
// body to run becomes a frame of the loop. mivRunControl drives them in
// C++, for the general paths.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "engine/Vocabulary.h"

class mivDictEntry;
class mivInterpreter;
class mivSequence;

struct mivControl {
    uint32_t code = 0;
    bool started = false;
    uint8_t phase = 0;
    int32_t step = 0;      // DO_FOR's step; SWITCH: 1 when it compares with an operator
    int64_t counter = 0;   // DO_FOR's counter, the position of the others
    int64_t end = 0;       // DO_FOR's end, the count of the others
    mivObject body;        // the object run each pass (EXEC: the object; SWITCH: the key)
    mivObject other;       // DO_WHILE/DO_UNTIL's condition, IF_THEN's, SWITCH's and DO_WITH's list
    mivObject compare;     // SWITCH's comparison
    // The XMIV range loop's variable (engine/XmivDo.cpp): its entry as found
    // at a step between passes, kept while the interpreter's name stamp is
    // `keptStamp` (0: none; see mivNameStampSource).
    mivDictEntry* keptEntry = nullptr;
    uint64_t keptStamp = 0;
};

// The states of the control commands running in the execution loop: a
// stack whose states stay where they are while others come and go above
// them (blocks that never move), kept for reuse when popped.
class mivControlStack {
public:
    mivControlStack() = default;
    mivControlStack(const mivControlStack&) = delete;
    mivControlStack& operator=(const mivControlStack&) = delete;

    // A state on top, its objects NIL (throws std::bad_alloc, with nothing
    // changed, when a new block cannot be made).
    mivControl& Push() {
        if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<mivControl[]>(kBlock));
        mivControl& control = blocks_[size_ / kBlock][size_ % kBlock];
        ++size_;
        return control;
    }
    // Pops the top state, releasing what its objects hold.
    void Pop() noexcept {
        mivControl& control = Back();
        --size_;
        control.body.Clear();
        control.other.Clear();
        control.compare.Clear();
    }
    mivControl& Back() noexcept { return blocks_[(size_ - 1) / kBlock][(size_ - 1) % kBlock]; }

private:
    static constexpr size_t kBlock = 32;
    std::vector<std::unique_ptr<mivControl[]>> blocks_;
    size_t size_ = 0;
};

// What a control command runs next: an object of its own (home null), or
// element `index` of `home` executed in place.
struct mivControlRun {
    mivObject* object = nullptr;
    mivSequence* home = nullptr;
    int32_t index = 0;
};

// Whether the intrinsic code is one of the control commands above.
constexpr bool mivIsControlCommand(uint32_t code) noexcept {
    static_assert(mivIntrinsic::SWITCH == mivIntrinsic::IF_THEN + 1 && mivIntrinsic::DO_FOR == mivIntrinsic::SWITCH + 1);
    return code == mivIntrinsic::EXEC || (code >= mivIntrinsic::IF_THEN && code <= mivIntrinsic::DO_UNTIL);
}

// The next step of a begun command: mivControlStep (engine/ControlSteps.h).

// Pops the command's arguments into the state; SUCCESS, or the code the
// command ends with.
[[nodiscard]] mivResult mivBeginControl(uint32_t code, mivInterpreter& interpreter, mivControl& control);

// IF_THEN begun over a list as if it had been pushed and popped again (its
// copy, sharing the sequence, is the command's list).
void mivBeginIfThen(const mivObject& list, mivControl& control);


// Runs a control command to its end in C++ (the general paths).
[[nodiscard]] mivResult mivRunControl(uint32_t code, mivInterpreter& interpreter);

// Runs a control command: in the execution loop while no debugger is
// attached, else as mivRunControl (engine/Execute.cpp).
[[nodiscard]] mivResult mivRunControlCommand(uint32_t code, mivInterpreter& interpreter);

