// The function call of the XMIV run-time library, done by the execution loop
// without running the routine's elements one by one.
//
// The library's call routine ("@:Call") checks the function, pushes a new
// dictionary, binds "@:~f" and the parameters in it, runs the body once as
// a do loop of one pass, gathers what the body left, keeps the last of it
// and takes the dictionary off again. The execution loop recognises the
// routine (and the two helpers it names) by the exact elements of its body
// when it makes the body's threaded form, and while no debugger is attached
// does the same work directly: the call routine's frame is entered as the
// name's run enters it, its elements up to the do loop are done at once,
// the function's body runs as a frame of its own reported as the do loop
// reports it, and the elements after the loop are done at once again.
// Wherever anything is not as the routine expects (another routine under
// the name, a function of another shape, too few arguments, another stack
// current, the nesting bound near), nothing has changed yet and the
// routine's elements run as they stand; so every result, error report and
// failed object is the one the elements would give, and a debugger sees
// the elements run.
#pragma once

#include <cstdint>
#include <string>

class mivSequence;

// A routine of the run-time library that the execution loop knows.
enum class mivRoutine : uint8_t {
    kNone,
    kCall,          // "@:Call"
    kNeedFunction,  // "@:~NeedFunction"
    kLeave,         // "@:~Leave"
};

// Which known routine a body is (kNone for any other body): its elements,
// their types, actions and values, compared with those of the routines.
[[nodiscard]] mivRoutine mivRecognizeRoutine(const mivSequence& body);
// The text recognition compares: each element's type, action and value
// (empty for a body nested too deeply or too long to be a routine).
[[nodiscard]] std::u16string mivRoutineShape(const mivSequence& body);

// Positions of the elements of the call routine's body that the loop works
// with (see lib/xmiv-runtime.miv).
namespace mivCallRoutine {
inline constexpr int32_t kNeedFunction = 0;  // the name "@:~NeedFunction"
inline constexpr int32_t kDictCapacity = 1;  // NEW_DICT's capacity
inline constexpr int32_t kDictName = 2;      // NEW_DICT's name
inline constexpr int32_t kFunctionName = 4;  // "@:~f"
inline constexpr int32_t kLoopCount = 19;    // the do loop's pass count (1)
inline constexpr int32_t kLoopFlags = 20;    // its flags (0)
inline constexpr int32_t kLoopCode = 21;     // its command code (10274)
inline constexpr int32_t kDoLoop = 22;       // CUSTOM: the do loop
inline constexpr int32_t kEndSeq = 23;       // END_SEQ
inline constexpr int32_t kLeave = 28;        // the name "@:~Leave"
inline constexpr int32_t kCount = 29;
}  // namespace mivCallRoutine
