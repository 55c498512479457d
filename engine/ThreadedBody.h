// The threaded form of a procedure body and the frames of the execution loop.
//
// A sequence run as a procedure body more than once gets a threaded form:
// one decoded step per element, made once, saying what running the element
// comes to (a push in place, an intrinsic's handler, an operator, a call of
// a body, a name, or the general execution). Each step remembers the type
// and action the element had when it was decoded; an element whose type or
// action no longer match (it was changed through its address) runs the
// general way and marks the form stale. The form is kept valid by the
// sequence's change count (qelChunkArray::GetChangeCount): a form made at
// another count, or marked stale, is made again at the body's next entry.
// The form holds no references: what a step does with the element's
// payload is read from the element when the step runs.
//
// The frames: calls of procedure bodies re-enter the execution loop
// (engine/Execute.cpp) instead of recursing in C++; each running body is one
// frame on the interpreter's frame stack.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ResultCodes.h"

class mivInterpreter;
class mivSequence;

using mivIntrinsicHandler = mivResult (*)(mivInterpreter&);

// The handler of an intrinsic code (100..147); null for other codes.
[[nodiscard]] mivIntrinsicHandler mivIntrinsicHandlerOf(uint32_t code) noexcept;

// What a step of the threaded form does.
enum class mivStep : uint8_t {
    kGeneral,    // the execution of the element as it stands
    kNothing,    // NIL, NOMACT: nothing happens
    kPushPlain,  // INT, DEC, MARK, NUL pushed onto the object stack
    kPushObject, // another built-in type pushed onto the object stack
    kPushOperator,  // a built-in type pushed onto the operator stack
    kIntrinsic,  // an intrinsic command run through its handler
    kOperator,   // an intrinsic operator evaluated
    kCall,       // a SEQ or PROC run as a body
    kName,       // a CMD run as a name
};

struct mivThreadedStep {
    uint16_t tag = 0;  // type | action << 8 of the element when decoded
    mivStep step = mivStep::kGeneral;
    uint32_t code = 0;  // the intrinsic's or operator's code
    mivIntrinsicHandler handler = nullptr;
};

class mivThreadedBody {
public:
    uint32_t changes = 0;  // the sequence's change count when made
    int32_t count = 0;     // steps (the element count when made)
    int32_t capacity = 0;  // room for steps
    int32_t users = 0;     // frames running with it: not moved meanwhile
    bool stale = false;    // an element was found changed
    std::unique_ptr<mivThreadedStep[]> steps;
};

// The tag a step keeps of an element.
constexpr uint16_t mivStepTag(uint8_t type, uint8_t action) noexcept {
    return static_cast<uint16_t>(type | action << 8);
}

// One running procedure body of the execution loop.
struct mivBodyFrame {
    mivSequence* sequence;   // held (a reference) while the frame runs
    mivThreadedBody* form;   // its threaded form (used by the frame); null: none
    int32_t stepCount;
    int32_t index;  // the element running
    int32_t count;  // the element count when the body was entered
    // Entered through a name: the bytes of the dictionary entry's object at
    // the call (its payload is the frame's sequence), reported when the body
    // fails, as the run of the entry's copy reports itself.
    bool viaEntry;
    alignas(8) unsigned char entry[24];
};
