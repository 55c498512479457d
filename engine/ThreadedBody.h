// The threaded form of a procedure body and the frames of the execution loop.
//
// A sequence run as a procedure body more than once gets a threaded form:
// one decoded step per element, made once, saying what running the element
// comes to (a push in place, an intrinsic command, an operator, a call of a
// body, a name, or the general execution); what the step needs of the
// element's value (a command's or operator's code, a name) is read from the
// element when the step runs. The form is valid while the sequence keeps
// the change count it was made at (qelChunkArray::GetChangeCount), which
// moves on with every change of the sequence and of each element
// (mivSequence::EditAt): while it holds, every element is as its step was
// decoded, so the steps run without looking at the elements' types again.
// A form made at another count is made again at the body's next entry.
// The form holds no references.
//
// The frames: calls of procedure bodies re-enter the execution loop
// (engine/Execute.cpp) instead of recursing in C++; each running body is one
// frame on the interpreter's frame stack.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "engine/Vocabulary.h"
#include "engine/XmivCall.h"

class mivDictEntry;
class mivInterpreter;
class mivObject;
class mivSequence;
struct mivControl;

using mivIntrinsicHandler = mivResult (*)(mivInterpreter&);

// The handlers of the intrinsic codes, from mivIntrinsic::FIRST on
// (engine/Intrinsics.cpp).
inline constexpr uint32_t mivIntrinsicCount = mivIntrinsic::LAST - mivIntrinsic::FIRST + 1;
extern const mivIntrinsicHandler mivIntrinsicHandlers[mivIntrinsicCount];

// The handler of an intrinsic code (100..147); null for other codes.
[[nodiscard]] inline mivIntrinsicHandler mivIntrinsicHandlerOf(uint32_t code) noexcept {
    const uint32_t index = code - mivIntrinsic::FIRST;
    return index < mivIntrinsicCount ? mivIntrinsicHandlers[index] : nullptr;
}

// What a step of the threaded form does.
enum class mivStep : uint8_t {
    kGeneral,    // the execution of the element as it stands
    kNothing,    // NIL, NOMACT: nothing happens
    kPushPlain,  // INT, DEC, MARK, NUL pushed onto the object stack
    kPushObject, // another built-in type pushed onto the object stack
    kPushOperator,  // a built-in type pushed onto the operator stack
    kCommand,    // an intrinsic command: a control command (engine/Control.h)
                 // runs as a frame, the others through their handlers
    kOperator,   // an intrinsic operator evaluated
    kCall,       // a SEQ or PROC run as a body
    kName,       // a CMD run as a name (CMDL: linked)
    kAssign,     // a STR label followed by ASN_DICT_ITEM: the value on top
                 // moves into the name's entry at once (else a push)
    kStartOp,    // START_OP: a MARK pushed
    kEndOp,      // END_OP: the operator on top folded where the objects lie
    kSwap,       // SWAP: the two top objects of the current stack swapped
    kPop,        // POP: a top object that owns nothing dropped
    kIfThen,     // a SEQ followed by IF_THEN: the command takes the list from
                 // the element (else the SEQ is pushed)
    // Steps of an element and the next one, done together where they can
    // be (else the element's own step runs):
    kMarkUnder,  // START_OP then SWAP: a MARK pushed under the top object
    kSwapPop,    // SWAP then POP: the object under the top dropped
    kFold,       // an intrinsic operator pushed, then END_OP: the objects
                 // above the MARK folded with it, the operator not pushed
    // A step over several elements, each of which also keeps its own step
    // (`own`), run instead wherever the whole cannot be done at once:
    kOperation,  // START_OP, operand, operator pushed, operand, END_OP (or
                 // the operator pushed after both operands): the
                 // result computed and pushed, or stored when a kAssign
                 // pair follows; or START_OP, SWAP, operand, operator
                 // pushed, END_OP: the top object folded with the operand
                 // where it lies (see mivOperationShape)
    // Stack commands done where the objects lie (else through their
    // handlers):
    kCopyTop,    // COPY_TOP of an object that owns nothing
    kCopyAny,    // COPY_ANY on the object stack
    kRoll,       // ROLL by one place (either way) or none
    kGoEnd,      // GO_END over an INT flag
    // Stack commands and the numbers pushed for them, done together:
    kCopyFrom,   // an INT n, COPY_ANY: a copy of the n-th object pushed
    kRollBy,     // INT n, INT k, ROLL: the n top objects rolled by k
    // A kOperation that only computes followed by GO_END: the answer
    // decides without being pushed and popped.
    kOperationGoEnd,
    // START_OP followed by a kRollBy that moves the top object (the MARK)
    // one place down a group of n: the MARK pushed under the n - 1 top
    // objects at once (how a script folds objects already on the stack).
    kMarkUnderRun,
    // A kMarkUnderRun that puts the MARK under the two top objects, then a
    // kFold (START_OP, INT 3, INT 1, ROLL, an intrinsic operator pushed,
    // END_OP): the two top objects folded with the operator where they
    // lie, the MARK and the operator never pushed (how a script folds the
    // two objects on top).
    kFoldPair,
    // A SEQ followed by a name (CMD): where the name's entry is a body of
    // one IF_THEN over the list on top (the run-time library's `if`), the
    // command decided from the element, the list never pushed (else the
    // SEQ is pushed).
    kIfName,
    // An INT pushed, then CUSTOM: the dispatcher run with the number as
    // the command's code, the number never pushed and popped.
    kCustomBy,
    // INT 3, SET_STACK, POP, INT 1, SET_STACK with the object stack
    // current: the dictionary on top of the dictionary stack taken off at
    // once, the numbers never pushed and the stacks never switched.
    kDropDict,
    // INT (not below 0), STR, NEW_DICT: the dictionary made and pushed at
    // once, the number and the name never pushed.
    kNewDict,
    // STR, NEW_DICT_ITEM with an object on top and a dictionary on top of
    // the dictionary stack: the object moved into a new entry of the name
    // at once, the name never pushed.
    kAddEntry,
    // STR, INT 141, CUSTOM (`custom 141 "c"`): where the dispatcher runs
    // its own command 141, a copy of the entry the text names pushed at
    // once, found as a name's entry is and kept under the name stamp, the
    // text and the number never pushed.
    kEntryByText,
    // A SEQ, a comparison pushed, a key (a number pushed, or a name) and
    // SWITCH: where the key comes to a number and the comparison to an
    // intrinsic operator, the pair chosen from the elements where they lie,
    // the list, the comparison and the key never pushed and popped.
    kSwitchAt,
    // The first step of a body whose steps a loop's pass runs at once
    // (mivThreadedBody::passes): in a loop's body, the passes run from
    // here without the step dispatch (engine/Execute.cpp
    // RunPassesAtOnce); else, and where they stop at once, the step it
    // stands for (mivThreadedBody::passesFirst).
    kPasses,
};

// The shape of a kOperation: which operands are copies of a stack object
// (an INT n followed by COPY_ANY; the others are INT or DEC data, or names
// whose entries hold such data) and whether the result is assigned.
namespace mivOperationShape {
inline constexpr uint8_t kFirstCopied = 1;   // the operand pushed first
inline constexpr uint8_t kSecondCopied = 2;  // the operand pushed second
inline constexpr uint8_t kAssigned = 4;
// START_OP, SWAP, operand, operator, END_OP: the first operand is the
// object that was on top (alone: no other bit goes with it, but in the
// two joins with a text below).
inline constexpr uint8_t kTopFolded = 8;
// START_OP, SWAP, a text pushed, SWAP, ADD pushed, END_OP: the object that
// was on top joined with the text (the top the first operand).
inline constexpr uint8_t kTopThenText = kTopFolded | 2;
// START_OP, SWAP, a text pushed, ADD pushed, END_OP: the text joined with
// the object that was on top (the text the first operand).
inline constexpr uint8_t kTextThenTop = kTopFolded | 4;
// START_OP, operand, operand, operator, END_OP: the operator pushed after
// both operands (goes with the bits above but kTopFolded). The operator
// goes onto the operator stack, the operands onto the object stack, so the
// fold is the same as with the operator between them.
inline constexpr uint8_t kOperatorLast = 16;
inline constexpr uint8_t kShapes = kOperatorLast + 8;
// Not a step's shape: the answer of a body that is COPY_TOP followed by a
// kTopFolded operation (mivThreadedBody::answer).
inline constexpr uint8_t kCopiedTop = 9;
// The elements of an operation of the shape.
constexpr int32_t Span(uint8_t shape) noexcept {
    if (shape == kTextThenTop) return 5;
    return 5 + (shape & kFirstCopied) + (shape & kSecondCopied) / 2 + (shape & kAssigned) / 2;
}
}  // namespace mivOperationShape

// Kept names: what a name element of a threaded form stood for
// (mivHeldName) is given again while the interpreter's name stamp
// (mivInterpreter::NameStamp) is the one it was found under. The execution
// loop (engine/Execute.cpp) moves the stamp on as it starts and after
// everything it does that may run other objects, change a dictionary or the
// dictionary stack, or attach a debugger (general executions, command
// handlers, general operator folds, control commands' runs, XMIV calls'
// dictionaries, failure reports); its steps done in place (pushes, stack
// commands, folds of numbers, values stored into entries) change none of
// that, so between two moves the names stand for what they stood for. The
// steps keep entries only while the debug slot is empty and the dictionary
// stack is not the current stack (whose in-place steps could change it).
// The source of the stamps' ranges: the n-th interpreter made takes the
// stamps from n << kNameStampBits on (the engine runs on one thread).
inline uint64_t mivNameStampSource = 0;
inline constexpr int kNameStampBits = 40;

// The entry a name element of a threaded form stood for (null: none) and
// the name stamp it was found under (0: none, never the stamp).
struct mivHeldName {
    mivDictEntry* entry = nullptr;
    uint64_t stamp = 0;
};

// What the list of an IF_THEN element of a body (kIfThen) comes to when it
// is one pair, or one pair and the other branch, whose condition compares
// two INT operands (`( i >= 10 )`,
// `( copy_any 3 > 0 )`, `copy_top , start_op , swap , 10 , end_op
// &less_eq`): worked out from the condition's form at the step's first run
// and used while the list and the condition keep the change counts they had
// then (the elements, the operator and the numbers are as they were; the
// names' entries are still checked under the name stamp). Holds no
// references: the list is an element of the body, which holds it while its
// form holds; the condition and the branch are elements of the list.
struct mivDecidedIf {
    // Where an operand's INT comes from (operands[0]: the one pushed first,
    // operands[1]: the other, on top): kNumber, an element's own number
    // (value); kName, the INT a name's entry kept in the condition's form
    // holds (value: the element's place); kStack, the object `value` places
    // down the object stack (1: the top) as the condition starts.
    enum Operand : uint8_t { kNumber, kName, kStack };
    const mivSequence* list = nullptr;  // the list worked out for (null: none yet)
    uint64_t listChanges = 0;
    const mivSequence* condition = nullptr;  // its first element's body
    uint64_t conditionChanges = 0;
    mivHeldName* held = nullptr;  // the condition's form's kept names
    const mivObject* names = nullptr;  // the condition's form's elements (held's names)
    // The bodies of the list's elements 1 and 2 (null: none, or not a body).
    mivSequence* branches[3] = {};
    int32_t values[2] = {};
    Operand kinds[2] = {};
    // The element chosen by the operands' order, two bits each (bits 0-1:
    // the top one less, 2-3: equal, 4-5: greater): 1 the pair's branch, 2
    // the other one, 0 none; 0 for all: the list is answered the general
    // way.
    uint8_t choices = 0;
    // The comparison's operator (where choices are not 0).
    uint32_t op = 0;
    // What the answer needs besides the object stack's in-place work: the
    // current stack the object stack (a kStack operand), the operator
    // stack's in-place work.
    static constexpr uint8_t kCurrentStack = 1;
    static constexpr uint8_t kOperatorStack = 2;
    uint8_t needs = 0;
};

// What the list of a body that is a list and IF_THEN (mivThreadedBody::
// ifThen) comes to when the body is called by name and every condition is
// a comparison with decoded operands (mivThreadedBody::decidedTruths): per
// pair the condition's operands as decoded and per element its body, worked
// out at a call and used while the list and each condition asked keep the
// change counts they had then. Holds no references: the list is an element
// of the body, whose valid form holds it; the conditions and the branches
// are elements of the list.
struct mivCalledIf {
    static constexpr int32_t kPairs = 4;
    // A condition's operands as DecidedAnswer reads them (a copy of the
    // other operand read as that operand), and the body of its pair's
    // branch (null: not a body).
    struct Condition {
        mivSequence* sequence;
        uint64_t changes;
        mivSequence* branch;
        uint32_t placeA;
        uint32_t placeB;
        int32_t valueA;
        int32_t valueB;
        uint32_t truths;
    };
    // The list's change count when worked out (the list is the body's
    // first element: the same while the body's form holds); kNone: not
    // worked out.
    static constexpr uint64_t kNone = ~uint64_t{0};
    uint64_t listChanges = kNone;
    int32_t pairs = 0;   // the first pairs decoded (0: the list is answered the general way)
    bool whole = false;  // every pair decoded (else the general way answers past them)
    bool unasked = false;  // the pairs end at a condition with no valid form yet
    bool last = false;   // an element after the pairs
    Condition conditions[kPairs] = {};
    mivSequence* lastBranch = nullptr;  // the last element's body (null: not a body)
};

// A data path (a.b...f) as a data path routine (engine/Execute.cpp
// DoDataAtOnce, DoDataNAtOnce) last found it: per dictionary along it (the
// data value's, then each step's) its version then, and the entries found
// in them (each step's, the field's last). While every dictionary reached
// has the version noted, the same names lead to the same entries, and the
// checks the routine made of the dictionaries' entries (no field named
// like a helper or a routine the step runs) hold; the versions are unique
// over every dictionary and change of the process, so a dictionary made
// later never matches. The names are held (their texts stay as they are
// while shared), so a name of the same storage is the same text. What the
// entries hold is checked at every use.
struct mivDataPathMemo {
    static constexpr int32_t kMostSteps = 6;  // the path's names after the data value's
    static constexpr int32_t kSlots = 16;     // memos per routine
    // The path the slot is for (its field name's text and its SEQ of
    // names, as the routine is given them): only which slot a path takes
    // hangs on them, what the slot holds is checked as noted below.
    const char16_t* label = nullptr;
    const void* path = nullptr;
    uint32_t turn = 0;                        // (the first slot's) the next slot given to a new path
    int32_t steps = -1;                       // the path's names (-1: none noted)
    uint64_t versions[kMostSteps + 1] = {};
    mivDictEntry* entries[kMostSteps + 1] = {};
    plat::String names[kMostSteps + 1];       // the steps' names, then the field's
    // The names of the routines an update's block runs (null: none), held
    // in `routineNames`.
    const char16_t* routines[2] = {};
    plat::String routineNames[2];
};

struct mivThreadedStep {
    mivStep step = mivStep::kGeneral;
    mivStep own = mivStep::kGeneral;  // the element's own step
    uint8_t shape = 0;                // kOperation: its mivOperationShape; kIfThen:
                                      // its mivThreadedBody::decided (1: the first; 0: none);
                                      // kSwapPop: the pairs of its run from it (1: itself)
};

class mivThreadedBody {
public:
    uint64_t changes = 0;  // the sequence's change count when made
    int32_t count = 0;     // steps (the element count when made)
    int32_t capacity = 0;  // room for steps
    int32_t users = 0;     // frames running with it: not moved meanwhile
    bool operation = false;  // one kOperation over all the elements
    int8_t answer = -1;      // its shape when it only computes (no assignment); a body of
                             // COPY_TOP and a kTopFolded operation: kCopiedTop; else -1
    bool ifThen = false;     // two elements, a list and IF_THEN (kIfThen)
    // A kOperation that pushes its result (neither assigned nor folding the
    // top) followed by a run of SWAP POP pairs, over all the elements (a
    // base case that leaves a result in place of its arguments): the
    // pairs; else 0.
    uint8_t operationDrops = 0;
    // A branch a called body's IF_THEN runs at once where it chooses it
    // (engine/Execute.cpp RunKnownCalledIfThen): stack work that leaves one
    // object (shuffleLeft 1, shuffleReach from 1 on), or operationDrops.
    enum Leaf : uint8_t { kNoLeaf, kLeafOne, kLeafOperation };
    Leaf leaf = kNoLeaf;
    // The operands of the first step's operation when it is a comparison
    // that only computes over INT numbers of the body and copies of objects
    // below (`( copy_any 3 < 2 )`), decoded when the form is made: the
    // comparison's truths by the order of its operands (as IntOrderTruths
    // in engine/Execute.cpp gives them; 0: not decoded), and per operand
    // (B pushed first, A the top) its place among the objects below the
    // operation (1: the top; 0: the number `decidedValue` of the body),
    // with decidedSame: A is a copy of B.
    uint8_t decidedTruths = 0;
    // The same truths where the first step is a kOperationGoEnd (a body
    // that returns early: guard), answered at its call (decidedTruths 0).
    uint8_t guardTruths = 0;
    bool decidedSame = false;
    uint32_t decidedPlaceA = 0;
    uint32_t decidedPlaceB = 0;
    int32_t decidedValueA = 0;
    int32_t decidedValueB = 0;
    // A body that is a count (INT), a loop body (PROC) and DO_LOOPS: a loop
    // written in a procedure, run at once through its name where it can
    // (engine/Execute.cpp RunCalledLoop).
    bool calledLoop = false;
    // A body that is one SWITCH: a list and a comparison pushed, the key,
    // the command (-1: another body). kSwitchCopied: the key is a copy
    // (INT n, COPY_ANY), else a number pushed (three elements before the
    // command); kSwitchByOpri: the comparison is an OPRI that runs as an
    // intrinsic operator.
    static constexpr int8_t kSwitchCopied = 1;
    static constexpr int8_t kSwitchByOpri = 2;
    int8_t switchKey = -1;
    // The first step is a kOperationGoEnd: the body's first elements are a
    // condition that only computes and GO_END (a body that returns early).
    bool guard = false;
    // The first step is a kIfName: a body that may return at once where it
    // is called (see ReturnAtOnce in engine/Execute.cpp).
    bool leadingIf = false;
    // Every step is one a loop's pass can run at once where it runs (an
    // operation, IF_THEN over a list of one pair, POP, nothing), the form
    // covering every element: the passes of a loop over the body run
    // without the execution loop's dispatch (engine/Execute.cpp
    // RunPassesAtOnce).
    bool passes = false;
    // A chosen branch of an IF_THEN or SWITCH may run its steps without its
    // frame (engine/Execute.cpp RunBranchSteps): `passes`, or every step an
    // operation, a number or a text pushed and assigned to a name, the form
    // covering every element.
    bool branchSteps = false;
    // Among those steps, a loop written in the body (its operands, its body
    // and the command: see InnerLoopSpan in engine/Execute.cpp), which a
    // pass runs as one step where it can.
    bool innerLoops = false;
    mivStep passesFirst = mivStep::kGeneral;  // the first step kPasses stands for
    // Runs of passes in a row that stopped at the first step of their first
    // pass (a step that cannot run at once in this loop: a text where a
    // number is looked for); at kPassesStopLimit `passes` goes off for the form, whose
    // passes then run through the steps (no run worked out in vain per
    // pass). Made again with the form.
    static constexpr uint8_t kPassesStopLimit = 4;
    uint8_t passesStopped = 0;
    // A body of stack work alone (pushes of numbers, POP, SWAP, copies of
    // objects below), which a chosen branch runs as at once without a frame
    // where the objects it reaches own nothing: how many of the top objects
    // it reaches (-1: another body), how many objects it leaves in their
    // place, and where each of those comes from (bottom first: n >= 0, the
    // n-th of the objects reached, bottom first; n < 0, a copy of element
    // -1 - n), the first `shuffleMoved` of them being the objects found
    // there.
    static constexpr int32_t kShuffleHeight = 32;
    int8_t shuffleReach = -1;
    int8_t shuffleLeft = 0;
    int8_t shuffleMoved = 0;
    int8_t shuffleFrom[kShuffleHeight] = {};
    mivRoutine routine = mivRoutine::kNone;  // a run-time library routine the loop knows
    // The run-time library's data path routines ("@:DoData", "@:DoDataN"):
    // the paths last found through them (see mivDataPathMemo), made at the
    // first path that looks; emptied whenever the form is made again.
    std::unique_ptr<mivDataPathMemo[]> dataPaths;
    // A block whose elements have the shape of a data field's update
    // (engine/Execute.cpp DecodeFieldUpdate): 1, else 0; -1: not looked at
    // since the form was made.
    int8_t fieldUpdate = -1;
    // The run-time library's "@:~Fields" (routine kFields): the change
    // counts, when the form was made, of the blocks nested in its body (the
    // loop's pass and the IF_THEN's list, then the sum of those of the list
    // compared with and of the IF_THEN's three blocks). The body runs at
    // once only while they hold: then every nested block is as recognised.
    uint64_t fieldsChanges[3] = {};
    // A leadingIf body whose elements after the `if` begin with an
    // operation or a name pushed: a call whose `if` chose nothing may run
    // them at once (see CallOperationsOfArguments in engine/Execute.cpp).
    bool operationsAfterIf = false;
    // A leadingIf body whose one element after the `if` is a text or a
    // number pushed: a call whose `if` chose nothing returns a copy of it
    // at once (see ReturnValueAfterIf in engine/Execute.cpp).
    bool valueAfterIf = false;
    std::unique_ptr<mivThreadedStep[]> steps;
    // Per element (as many as the steps' room): the entry the element's
    // name stood for, kept by the steps that look names up. Emptied
    // whenever the form is made again.
    std::unique_ptr<mivHeldName[]> held;
    // The lists of the kIfThen steps as worked out (a step's shape n > 0:
    // the n-th); emptied whenever the form is made again.
    std::unique_ptr<mivDecidedIf[]> decided;
    // ifThen: its list as worked out for calls by name (made with the
    // form, not worked out yet; null for other bodies).
    std::unique_ptr<mivCalledIf> calledIf;
    const mivObject* first = nullptr;  // the first element when made (side by side)
    // The dictionaries of ended calls of the function whose body this is,
    // kept for its next calls (engine/XmivCall.h): DICT objects, each the
    // only holder of its dictionary, whose entries hold NIL objects. They
    // stay with the form when it is made again.
    std::vector<mivObject> idleCallDictionaries;
    // The shape (mivNewDictShape) of the call dictionaries made for the
    // function, with the entry names it stands for ("@:~f", then the
    // parameters).
    uint64_t callShape = 0;
    std::vector<plat::String> callShapeNames;
    // A body that begins with an `if` whose branch returns at once (see
    // ReturnAtOnce in engine/Execute.cpp), as worked out for the call's
    // entries' names `names` ("@:~f", then the parameters) while the list,
    // its condition and its branch keep their change counts: the
    // comparison's truths (0: no such body), per operand the parameter
    // whose argument it is (-1: the number in `operandValues`), and the
    // value returned (a parameter's argument, or the branch's first
    // element: -1). Made at the first call that looks; emptied whenever
    // the form is made again.
    struct ReturnAtOnce {
        const mivSequence* list = nullptr;
        uint64_t listChanges = 0;
        const mivSequence* condition = nullptr;
        uint64_t conditionChanges = 0;
        mivSequence* branch = nullptr;
        uint64_t branchChanges = 0;
        uint8_t truths = 0;
        uint32_t op = 0;  // the comparison's operator
        int32_t operandParameters[2] = {};
        int32_t operandValues[2] = {};
        // An operand that is a number of another kind or a text of the
        // condition (its element; null: an INT number or a parameter).
        const mivObject* operandObjects[2] = {};
        int32_t returnedParameter = -1;
        // The branch's value is an operation over numbers and parameters
        // (its first five elements), exitdo after it; per operand (the one
        // pushed first, then the other) the parameter whose argument it is
        // (-1: the element as it stands).
        bool branchOperation = false;
        int32_t branchParameters[2] = {-1, -1};
        std::vector<plat::String> names;
    };
    std::unique_ptr<ReturnAtOnce> returnAtOnce;
    // A body of a few operations over numbers, its parameters and its
    // locals (see CallOperationsOfArguments in engine/Execute.cpp), as
    // worked out for the call's entries' names `names` ("@:~f", then the
    // parameters) while the form holds: per operation its operands (a slot,
    // parameters first and then locals, or a number of the body) and where
    // its value goes (a slot, or the result), and the name stamp under which
    // its locals were last found nowhere on the dictionary stack (0: none).
    // Made at the first call that looks; emptied whenever the form is made
    // again.
    struct CalledOperations {
        static constexpr int32_t kMostSteps = 8;
        static constexpr int32_t kMostLocals = 8;
        static constexpr int32_t kMostParameters = 8;
        struct Step {
            const mivObject* numbers[2];  // per operand (B pushed first, then A): its number, else null
            int8_t places[2];             // per operand: its slot where no number
            int8_t target;                // the slot assigned, -1: the result
            uint32_t op;                  // the operator (an operation), 0: a name pushed (places[0])
        };
        uint64_t changes = ~uint64_t{0};  // the form's change count when worked out
        std::vector<plat::String> names;
        bool usable = false;
        int32_t operations = 0;
        int32_t locals = 0;
        Step operation[kMostSteps] = {};
        const plat::String* localNames[kMostLocals] = {};
        uint64_t nowhereStamp = 0;
        // The name of the library's size routine the sized operands run
        // (null: none), the entry it stood for and the name stamp under
        // which the dispatcher was found to serve its command.
        // The operands that are a parameter's size (at most two): per
        // one, the parameter and the slot (after the locals') its size is
        // made in at each call.
        int32_t sizes = 0;
        int8_t sizeParameters[2] = {};
        int8_t sizeSlots[2] = {};
        const plat::String* sizeName = nullptr;
        mivHeldName sizeHeld;
        uint64_t sizeServedStamp = 0;
    };
    std::unique_ptr<CalledOperations> calledOperations;
    // The steps of a loop's pass over this body as worked out at its last
    // entry (engine/Execute.cpp RunPassesAtOnce), with what they were
    // worked out for: used again at the next entry under the same name
    // stamp (a loop entered in every pass of another). Null: none.
    std::shared_ptr<void> passProgram;
    // The operations of three or more operands whose result is pushed and
    // whose operands are INT numbers and copies (INT n, COPY_ANY) of
    // objects below the operation or of operands before it, each worked out
    // with the form (engine/Execute.cpp WorkOutManyCopies): where each
    // operand is read, the operators pushed, the fold's operator. Made
    // again with the form.
    struct ManyCopies {
        static constexpr int32_t kMost = 8;  // operands
        enum Kind : uint8_t { kNumber, kBelow, kBefore };
        int32_t at = 0;          // the START_OP's element
        int32_t n = 0;           // operands (the one pushed first at [0])
        uint32_t op = 0;         // the fold's operator (ADD, SUB or MULT)
        uint32_t deepest = 0;    // the most objects under the top block's end a kBelow reads
        // kNumber: the number; kBelow: how far under the top block's end
        // the object lies (1: the top); kBefore: how many operands back.
        int32_t value[kMost] = {};
        Kind kind[kMost] = {};
        uint8_t operatorAt[kMost] = {};  // the operators but the last, from the START_OP
    };
    std::vector<ManyCopies> manyCopies;
};

// One frame of the execution loop: a running procedure body, or a running
// control command (engine/Control.h) whose state is the interpreter's
// control at `control`.
struct mivBodyFrame {
    // kHeldHome: a body frame that holds a reference to `home` (the list
    // of an IF_THEN run without a frame of its own). kCalledBranch: a
    // kHeldHome frame that also stands for the called body `outer` (held
    // too) whose only elements are that list and the IF_THEN, run through
    // a name without frames of their own: it stands for the name's, the
    // body's, the command's and its own levels and reports as kEntry; a
    // failure or any other end than SUCCESS first turns it back into the
    // called body's frame at its IF_THEN (see the execution loop).
    // kSwitchBranch: a kHeldHome frame of the body a SWITCH chose, run
    // without a frame of the command's own: a BREAK ends it with SUCCESS.
    // kCalledSwitchBranch: a kCalledBranch frame of the body a SWITCH chose
    // (the called body is a list, a comparison, a key and the SWITCH): a
    // BREAK ends it with SUCCESS, any other end than SUCCESS turns it back
    // into the called body's frame at its SWITCH.
    // kExecBranch: a kCalledBranch frame of a body run by EXEC (`outer`,
    // its object's bytes in `object`), reported as kCaller: it stands for
    // the command's, the body's, the IF_THEN's and its own levels; any
    // other end than SUCCESS first turns it back into the command's frame
    // and the body's at its IF_THEN.
    // (From kHeldHome on the frame holds `home`, from kCalledBranch on
    // `outer` too.)
    enum Kind : uint8_t { kBody, kControl, kHeldHome, kSwitchBranch, kCalledBranch, kCalledSwitchBranch, kExecBranch };
    // How the end of a failed body is reported besides the report of the
    // element that failed inside it (as the recursive run reports each
    // level): kCaller, by the element of the body below that called it;
    // kEntry, as the copy of a dictionary entry (`object`) that ran, and
    // then by the calling element; kObject, as the object of a control
    // command (`object`); kHome, as element `homeIndex` of `home`.
    // kEntryObject: as kEntry, then as the object of a control command
    // that named the entry (`named`).
    // kCallBody: the body of a function run by the XMIV call routine's do
    // loop (engine/XmivCall.h): as the loop's body object (`object`), then
    // by the routine's loop element; an early end of the pass (EXITDO,
    // DONEXT, BREAK) ends the loop with SUCCESS. The frame also stands for
    // the routine's frame (its levels and its reference to the routine):
    // that frame is entered, at its loop element, only where the routine's
    // elements after the loop must run one by one.
    enum Report : uint8_t { kCaller, kEntry, kObject, kHome, kEntryObject, kCallBody };
    Kind kind;
    Report report;
    uint8_t levels;  // the nesting levels the frame stands for
    int32_t stepCount;
    mivSequence* sequence;   // held (a reference) while the frame runs
    mivThreadedBody* form;   // its threaded form (used by the frame); null: none
    const mivThreadedStep* steps;  // the form's steps
    mivHeldName* held;             // the form's kept names (with steps)
    int32_t index;  // the element running
    int32_t count;  // the element count when the body was entered
    int32_t homeIndex;
    mivSequence* home;
    mivSequence* outer;   // kCalledBranch, kCalledSwitchBranch: the called body
    // kCalledBranch, kCalledSwitchBranch: the called body's element that
    // chose the branch, and the body's count when it was called.
    int32_t outerIndex;
    int32_t outerCount;
    mivControl* control;  // a control frame's state
    const mivObject* named;  // kEntryObject (set only there): the control's object that named the entry
    // What the loop found of the elements when the frame last ran: the
    // first of them side by side (null: to be found again), how many, and
    // how many of those have steps, while the sequence's change count is
    // `together`.
    const mivObject* first;
    int32_t sideBySide;
    int32_t fast;
    uint64_t together;
    // The bytes of the object reported (its payload is held elsewhere: by
    // the frame for an entry, by the control's state for a control object).
    alignas(8) unsigned char object[24];
    // kCallBody: the frame stands for the call routine's frame below it too
    // (`outer`, the routine, held; `outerCount`, its element count when
    // entered): the bytes of the entry object it ran as (as a kEntry
    // frame's `object`).
    alignas(8) unsigned char routineObject[24];
};

static_assert(std::is_trivially_copyable_v<mivBodyFrame>);

// The frame stack: a growable array of plain frames (no construction or
// destruction per push and pop).
class mivFrameStack {
public:
    mivFrameStack() = default;
    ~mivFrameStack() { std::free(data_); }
    mivFrameStack(const mivFrameStack&) = delete;
    mivFrameStack& operator=(const mivFrameStack&) = delete;

    size_t size() const noexcept { return size_; }
    size_t capacity() const noexcept { return capacity_; }
    // Room for at least n frames (throws std::bad_alloc without changing
    // anything when there is no memory for it).
    void reserve(size_t n) {
        if (n <= capacity_) return;
        void* grown = std::realloc(data_, n * sizeof(mivBodyFrame));
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<mivBodyFrame*>(grown);
        end_ = data_ + size_;
        capacity_ = n;
    }
    // A new frame on top, not initialized; there must be room (reserve).
    [[gnu::always_inline]] mivBodyFrame& emplace_back() noexcept {
        ++size_;
        return *end_++;
    }
    void pop_back() noexcept {
        --size_;
        --end_;
    }
    mivBodyFrame& back() noexcept { return end_[-1]; }
    mivBodyFrame* end() noexcept { return end_; }

private:
    mivBodyFrame* data_ = nullptr;
    mivBodyFrame* end_ = nullptr;  // past the top frame
    size_t size_ = 0;
    size_t capacity_ = 0;
};
