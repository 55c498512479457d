// The function call of the XMIV run-time library, done by the execution loop
// without running the routine's elements one by one.
//
// The library's call routine ("@:Call") checks the function (the checks
// of "@:~NeedFunction", written out in the routine), pushes a new
// dictionary, binds "@:~f" and the parameters in it, runs the body once as
// a do loop of one pass, gathers what the body left, keeps the last of it
// and takes the dictionary off again (as "@:~Leave" does, written out too,
// so that a call looks up no helper by name). The execution loop
// recognises the routine (and the two helpers) by the exact elements of its body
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
// the elements run. The helpers of the data paths ("@:~Enter" with its
// check "@:~IsData", and "@:~Leave") are known the same way and done at
// once where they are run through their names (engine/Execute.cpp).
#pragma once

#include <cstdint>
#include <string>

class mivSequence;

// A routine of the run-time library that the execution loop knows.
enum class mivRoutine : uint8_t {
    kNone,
    // (Checked by the operations of a call that read a text's size, never
    // run by the execution loop's chain of routines: it comes first, so
    // that one comparison leaves it out with kNone.)
    kSize,          // "@:Size" (command 10291: a text's characters, a sequence's elements)
    kCall,          // "@:Call"
    kNeedFunction,  // "@:~NeedFunction"
    kLeave,         // "@:~Leave"
    kDeepCopy,      // "@:Dupl" (command 10277)
    kExitDo,        // "@:~ExitDo" (command 17 with EXITDO)
    kDoNext,        // "@:~DoNext" (command 17 with DONEXT)
    kEnterData,     // "@:~Enter" (a data value's dictionary pushed)
    kIsData,        // "@:~IsData" (the check that "@:~Enter" runs by name)
    kDoData,        // "@:DoData" (a step run with a data value's fields on top)
    kDoDataN,       // "@:DoDataN" (a step run at the end of a path of data values)
    kIncrement,     // "@:Inc" (the variable a name on top names takes its value plus 1)
    kDecrement,     // "@:Dec" (its value minus 1)
    kNeedContainer, // "@:~NeedContainer" (BAD_OBJ_TYPE unless the top is a container)
    kAppend,        // "@:Append" (the object under the top appended to the top's sequence)
    kPath,          // "@:~Path" (an INT position made a path; see mivIsPathHelper)
    kGetElement,    // "@:GetElm" (the element at a position or path of the top's sequence)
    kFields,        // "@:~Fields" (a data block's top-level assignments made definitions)
    // Shapes of any body, set by the execution loop when it makes a form
    // (never by mivRecognizeRoutine):
    kLoneIfThen,    // one IF_THEN command ("@:_If"), its list from the stack
    kFoldPair,      // one fold of the two top objects ("@:Add" and its kin)
};

// Which known routine a body is (kNone for any other body): its elements,
// their types, actions and values, compared with those of the routines.
[[nodiscard]] mivRoutine mivRecognizeRoutine(const mivSequence& body);
// Whether a body is the helper "@:~Path" of the element read, which the
// execution loop knows only as that routine's part (its form's routine is
// mivRoutine::kPath; mivRecognizeRoutine does not name it).
[[nodiscard]] bool mivIsPathHelper(const mivSequence& body);
// The text recognition compares: each element's type, action and value
// (empty for a body nested too deeply or too long to be a routine).
[[nodiscard]] std::u16string mivRoutineShape(const mivSequence& body);

// Positions of the elements of the call routine's body that the loop works
// with (see lib/xmiv-runtime.miv).
namespace mivCallRoutine {
inline constexpr int32_t kDictCapacity = 2;  // NEW_DICT's capacity
inline constexpr int32_t kDictName = 3;      // NEW_DICT's name
inline constexpr int32_t kFunctionName = 5;  // "@:~f"
inline constexpr int32_t kLoopCount = 20;    // the do loop's pass count (1)
inline constexpr int32_t kLoopFlags = 21;    // its flags (0)
inline constexpr int32_t kLoopCode = 22;     // its command code (10274)
inline constexpr int32_t kDoLoop = 23;       // CUSTOM: the do loop
inline constexpr int32_t kEndSeq = 24;       // END_SEQ
inline constexpr int32_t kCount = 34;        // (the last five: the dictionary taken off)
}  // namespace mivCallRoutine

// Positions in the body of "@:~Fields" (see lib/xmiv-runtime.miv): the
// DO_FOR's body (a pass), in it the list each element is compared with and
// the IF_THEN's list, in that the branch that puts the kept command in
// place (its first element).
namespace mivFieldsRoutine {
inline constexpr int32_t kPass = 3;      // the loop's body in the routine's body
inline constexpr int32_t kCompared = 7;  // [ `asn_dict_item ] in the pass
inline constexpr int32_t kBranches = 10; // the IF_THEN's list in the pass
inline constexpr int32_t kPut = 1;       // the branch of a match in that list
}  // namespace mivFieldsRoutine
