// Execution of MIV objects: the debug hooks and abort check around an
// execution, the nine actions, procedure bodies, the operator evaluation and
// the failure report that travels upward once per level.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/Control.h"
#include "engine/ControlSteps.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Operators.h"
#include "engine/PassCounts.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "engine/ThreadedBody.h"
#include "engine/XmivCall.h"
#include "engine/XmivDo.h"

namespace {

// One nesting level entered (mivInterpreter::EnterLevel succeeded): left
// again however the execution ends, so that a fatal error thrown through
// it does not leave the interpreter's depth raised.
struct LevelHold {
    mivInterpreter& interpreter;
    ~LevelHold() { interpreter.LeaveLevel(); }
};

inline bool PushEntryInPlace(const mivObject& source, mivInterpreter& interpreter);

// Executes a copy (sharing its payload) of a dictionary entry's object with
// the debugger's call depth raised meanwhile. A copy runs, so that the run
// may change the dictionary without pulling the object from under itself.
[[nodiscard]] mivResult ExecuteEntry(const mivDictEntry& entry, mivInterpreter& interpreter) {
    if (mivDebugSlot == nullptr && PushEntryInPlace(entry.object, interpreter)) return mivRC::SUCCESS;
    mivObject copy;
    copy = entry.object;
    if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(1);
    // The depth goes back down however the run ends (a fatal error too).
    struct DepthHold {
        ~DepthHold() {
            if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
        }
    } hold;
    return copy.Execute(interpreter);
}

// A copy of the object, with the action step of the push applied, pushed
// onto a stack.
[[nodiscard]] mivResult PushCopy(const mivObject& object, uint8_t action, mivObjectStack& stack) {
    mivObject copy;
    copy = object;
    // The plain data types keep their action; skip the call for them.
    switch (copy.GetType()) {
    case mivType::INT:
    case mivType::DEC:
    case mivType::STR:
    case mivType::SEQ:
    case mivType::MARK:
    case mivType::MEM:
    case mivType::NUL: break;
    default: copy.AdvanceAction(action); break;
    }
    return stack.Push(copy);
}

// PushCopy of a DICT onto the dictionary stack, with the names bound below
// it kept (mivInterpreter::PushNotedDictionary).
[[nodiscard]] [[gnu::noinline]] mivResult PushDictionaryCopy(const mivObject& object, mivInterpreter& interpreter) {
    mivObject copy;
    copy = object;
    copy.AdvanceAction(mivAction::PDKSTK);
    return interpreter.PushNotedDictionary(copy);
}

// The debug part of the failure report (only with a debugger present).
void ReportToDebugger(mivDebugHooks& debug, const mivObject& object, mivResult result,
                      mivInterpreter& interpreter) {
    debug.NotifyAction(object, mivDebugAction::ERROR_REPORT);
    const int32_t savedSource = interpreter.GetSourceIndex();
    interpreter.SetSourceIndex(-1);
    debug.SetReturnCode(result);
    // Silent and not paused while the message object is made (so its
    // creation is not traced), then paused at the message.
    debug.SetPaused(false);
    debug.SetSilent(true);
    mivObject message;
    message.SetPosition(interpreter.GetTextOffset(), interpreter.GetTokenLength(), -1);
    message.Set(mivCreate::STR, mivValue(u"*** ERROR ***"));
    debug.SetPaused(true);
    debug.SetSkipDepth(-1);
    debug.OnAction(message, mivDebugAction::BREAK);
    interpreter.SetSourceIndex(savedSource);
}

// Failure report of one level: debug report (once per level that has a
// source position), the error-reported flag, and a deep copy of the object
// on the failed-objects stack.
void ReportFailure(const mivObject& object, mivResult result, mivInterpreter& interpreter) {
    if (mivDebugHooks* debug = mivDebugSlot) {
        if ((!interpreter.IsErrorReported() && interpreter.GetSourceIndex() == -1) ||
            object.GetSourceIndex() != -1)
            ReportToDebugger(*debug, object, result, interpreter);
    }
    interpreter.SetFlags(interpreter.GetFlags() | mivInterpreter::kErrorReportedFlag);
    interpreter.KeepFailedObject(object);
}

// The action EXDICT of a text object: the newest dictionary entry of its
// name runs (a copy of it), or the interpreter hears of an unknown name.
[[nodiscard]] mivResult RunName(const mivObject& object, mivInterpreter& interpreter) {
    // Without a debugger the name's bound entry serves; the debugger's runs
    // search the dictionary stack every time.
    const mivDictEntry* entry =
        mivDebugSlot == nullptr
            ? interpreter.FindNameEntry(object.GetString())
            : interpreter.GetDictStack().FindDictEntry(interpreter.NameKeyOf(object.GetString()));
    if (entry != nullptr) return ExecuteEntry(*entry, interpreter);
    mivResult result = mivRC::NO_DICT_ITEM;
    interpreter.UnknownCommand(object, result);
    return result;
}

// The object an execution changes: element `index` of `home` (through
// EditAt, which moves the sequence's change count on), or the executed
// object itself when it is no element (mivObject::Execute's own object,
// which the caller may change).
mivObject* Changed(const mivObject* object, mivSequence* home, int32_t index) noexcept {
    return home != nullptr ? home->EditAt(index) : const_cast<mivObject*>(object);
}

// The action of an object (step 4 of the execution). `object` stays valid
// for reading only until an action runs other objects; every branch reads
// what it needs first. With `home`, the object is element `index` of it.
[[nodiscard]] mivResult RunAction(const mivObject& object, uint8_t type, uint8_t action, mivInterpreter& interpreter,
                                  mivSequence* home, int32_t index) {
    switch (action) {
    case mivAction::EXINTR:
        switch (type) {
        case mivType::CMDI: return mivExecuteIntrinsic(object.GetUInt(), interpreter);
        case mivType::OPRI: return object.EvaluateOperator(interpreter);
        case mivType::EXE: return interpreter.ExecuteCustom(object.GetUInt());
        default: return mivRC::SUCCESS;
        }
    case mivAction::EXDICT:
        switch (type) {
        case mivType::CMDL:
        case mivType::OPRL:
            return interpreter.GetLinkTable().Execute(object.GetUInt(), interpreter);
        case mivType::STR:
        case mivType::CMD:
        case mivType::OPR: return RunName(object, interpreter);
        default:
            // No other type is given EXDICT by the system.
            return mivRC::SUCCESS;
        }
    case mivAction::EXMEBS:
        if (type != mivType::SEQ && type != mivType::PROC) return mivRC::SUCCESS;
        return mivRunSequence(*object.GetSequence(), interpreter);
    case mivAction::DESTRY:
        Changed(&object, home, index)->Clear();
        return mivRC::SUCCESS;
    case mivAction::EXCUST:
        return mivGetCustomTypeHandler().Execute(*Changed(&object, home, index), interpreter);
    default:
        return mivRC::SUCCESS;
    }
}

// The execution of an object. With `home`, the object is element `index`
// of that sequence (executed in place): after the action it is looked up
// again, since the action may have moved or removed it.
[[nodiscard]] mivResult ExecuteGeneral(const mivObject* object, mivInterpreter& interpreter, mivSequence* home,
                         int32_t index) {
    if (mivDebugHooks* debug = mivDebugSlot) {
        debug->OnAction(*object, mivDebugAction::EXEC);
        // The report may pause and set the abort flag meanwhile.
        if (mivDebugAbortRequested()) return mivRC::ABORT;
        if (home != nullptr) {
            object = home->At(index);
            if (object == nullptr) return mivRC::SUCCESS;
        }
    }
    const uint8_t type = object->GetType();
    if (type == mivType::NIL) return mivRC::SUCCESS;
    const uint8_t action = object->QueryAction();

    // The push actions run nothing else: no nesting, no action step.
    switch (action) {
    case mivAction::POBSTK: {
        const mivResult result =
            PushCopy(*object, mivAction::POBSTK, interpreter.GetObjectStack());
        if (mivIsReported(result)) ReportFailure(*object, result, interpreter);
        return result;
    }
    case mivAction::POPSTK: {
        const mivResult result =
            PushCopy(*object, mivAction::POPSTK, interpreter.GetOperatorStack());
        if (mivIsReported(result)) ReportFailure(*object, result, interpreter);
        return result;
    }
    case mivAction::PDKSTK: {
        const mivResult result = type == mivType::DICT
                                     ? PushDictionaryCopy(*object, interpreter)
                                     : PushCopy(*object, mivAction::PDKSTK, interpreter.GetDictStack());
        if (mivIsReported(result)) ReportFailure(*object, result, interpreter);
        return result;
    }
    case mivAction::NOMACT:
        return mivRC::SUCCESS;
    default:
        break;
    }

    mivResult result;
    if (interpreter.EnterLevel()) {
        LevelHold hold{interpreter};
        result = RunAction(*object, type, action, interpreter, home, index);
    } else {
        result = mivInterpreter::kTooDeep;
    }

    if (home != nullptr) {
        // The element may have moved (the body changed its own sequence) or
        // gone (then the steps that need it are skipped).
        object = home->At(index);
        if (object == nullptr) {
            if (mivIsReported(result))
                interpreter.SetFlags(interpreter.GetFlags() | mivInterpreter::kErrorReportedFlag);
            return result;
        }
    }
    if (mivIsReported(result)) ReportFailure(*object, result, interpreter);
    // The action step: of the non-push actions, only a STR run as a name
    // (EXDICT) changes (back to data), and custom types ask their handler.
    if (object->GetType() == type &&
        ((type == mivType::STR && action == mivAction::EXDICT) || type > mivType::LAST_BUILTIN))
        Changed(object, home, index)->AdvanceAction(action);
    return result;
}

// The end of a fast-path execution whose action answered a reported code:
// the failure report of ExecuteGeneral (the fast paths serve only types
// whose action step is empty).
[[gnu::noinline]] mivResult FinishReported(const mivObject* object, mivInterpreter& interpreter,
                                           mivSequence* home, int32_t index, mivResult result) {
    if (home != nullptr) {
        object = home->At(index);
        if (object == nullptr) {
            interpreter.SetFlags(interpreter.GetFlags() | mivInterpreter::kErrorReportedFlag);
            return result;
        }
    }
    ReportFailure(*object, result, interpreter);
    return result;
}

// The plain types: no payload, and the push actions leave their action as
// it is (the other types without payload, CMDI, EXE, OPRI, CMDL and OPRL,
// take the action step).
[[gnu::always_inline]] inline bool IsPlainData(uint8_t type) noexcept {
    return type == mivType::INT || type == mivType::DEC || type == mivType::MARK ||
           type == mivType::NUL;
}

// The data types whose push actions leave their action as it is (the
// types PushCopy passes over).
[[gnu::always_inline]] inline bool KeepsActionOnPush(uint8_t type) noexcept {
    return IsPlainData(type) || type == mivType::STR || type == mivType::SEQ ||
           type == mivType::MEM;
}

// A push action of an object of a built-in type, done in place on the
// stack (a copy, then the action step, as PushCopy does): false where the
// general path must run.
[[gnu::always_inline]] inline bool PushInPlace(const mivObject& object, uint8_t type, uint8_t action, mivObjectStack& stack) {
    if (type == mivType::NIL || type > mivType::LAST_BUILTIN) return false;
    mivObject* pushed;
    if (!mivObject::HasPayload(type)) {
        pushed = stack.TryPushPlainCopy(object);
        if (pushed == nullptr) return false;
    } else if (type == mivType::SEQ || type == mivType::PROC) {
        // A body or a list: its bytes and one count up, as the copy makes
        // it over a new object.
        pushed = stack.TryPushPlainCopy(object);
        if (pushed == nullptr) return false;
        if (mivSequence* sequence = pushed->GetSequence()) sequence->AddRef();
    } else {
        pushed = stack.TryPushNew();
        if (pushed == nullptr) return false;
        *pushed = object;  // shares the payload
    }
    if (!KeepsActionOnPush(type)) pushed->AdvanceAction(action);
    return true;
}

// The push of an entry that holds data, done straight from the entry: the
// push of its copy would push a copy of the same bytes and payload, and a
// push runs nothing else, so nothing can change the entry. False where the
// entry's object is not pushed or the general way must run.
[[gnu::always_inline]] inline bool PushEntryInPlace(const mivObject& source, mivInterpreter& interpreter) {
    const uint8_t action = source.QueryAction();
    if (action == mivAction::POBSTK)
        return PushInPlace(source, source.GetType(), action, interpreter.GetObjectStack());
    if (action == mivAction::POPSTK)
        return PushInPlace(source, source.GetType(), action, interpreter.GetOperatorStack());
    return false;
}

// The execution of an object, as ExecuteGeneral does it, with the
// commonest cases done directly while the debug slot is empty: pushes of
// the built-in types, intrinsic commands, operators, procedure bodies and
// command names. Every case here has an empty action step, so after
// the action only a reported code needs the general steps. Anything else
// (including an execution past the nesting bound) takes the general path.
[[nodiscard]] [[gnu::always_inline]] inline mivResult ExecuteObject(const mivObject* object, mivInterpreter& interpreter, mivSequence* home,
                               int32_t index) {
    if (mivDebugSlot == nullptr) {
        const uint8_t type = object->GetType();
        mivResult result;
        switch (object->QueryAction()) {
        case mivAction::POBSTK:
            if (PushInPlace(*object, type, mivAction::POBSTK, interpreter.GetObjectStack()))
                return mivRC::SUCCESS;
            break;
        case mivAction::POPSTK:
            if (PushInPlace(*object, type, mivAction::POPSTK, interpreter.GetOperatorStack()))
                return mivRC::SUCCESS;
            break;
        case mivAction::EXINTR:
            if (type == mivType::CMDI) {
                if (!interpreter.EnterLevel()) break;
                LevelHold hold{interpreter};
                result = mivExecuteIntrinsic(object->GetUInt(), interpreter);
            } else if (type == mivType::OPRI) {
                if (!interpreter.EnterLevel()) break;
                LevelHold hold{interpreter};
                result = object->EvaluateOperator(interpreter);
            } else {
                break;
            }
            if (mivIsReported(result)) return FinishReported(object, interpreter, home, index, result);
            return result;
        case mivAction::EXMEBS:
            if (type != mivType::PROC && type != mivType::SEQ) break;
            if (!interpreter.EnterLevel()) break;
            {
                LevelHold hold{interpreter};
                result = mivRunSequence(*object->GetSequence(), interpreter);
            }
            if (mivIsReported(result)) return FinishReported(object, interpreter, home, index, result);
            return result;
        case mivAction::EXDICT:
            if (type != mivType::CMD) break;
            if (!interpreter.EnterLevel()) break;
            {
                LevelHold hold{interpreter};
                result = RunName(*object, interpreter);
            }
            if (mivIsReported(result)) return FinishReported(object, interpreter, home, index, result);
            return result;
        default:
            break;
        }
    }
    return ExecuteGeneral(object, interpreter, home, index);
}

}  // namespace

mivResult mivObject::Execute(mivInterpreter& interpreter) {
    return ExecuteObject(this, interpreter, nullptr, 0);
}

[[nodiscard]] mivResult mivExecuteElement(mivSequence& sequence, int32_t index, mivInterpreter& interpreter) {
    const mivObject* element = sequence.At(index);
    if (element == nullptr) return mivRC::SUCCESS;
    return ExecuteObject(element, interpreter, &sequence, index);
}

namespace {

// The body run of the general paths (a debugger is attached): each element
// executed in turn through ExecuteObject.
[[nodiscard]] mivResult RunSequenceGeneral(mivSequence& sequence, mivInterpreter& interpreter) {
    // Held for the whole run: the body may drop the last other reference.
    // Released however the run ends (a fatal error thrown by the body too).
    struct SequenceHold {
        mivSequence& sequence;
        explicit SequenceHold(mivSequence& held) noexcept : sequence(held) { sequence.AddRef(); }
        ~SequenceHold() { sequence.Release(); }
        SequenceHold(const SequenceHold&) = delete;
        SequenceHold& operator=(const SequenceHold&) = delete;
    } hold(sequence);
    const int32_t count = sequence.GetCount();
    mivResult result = mivRC::SUCCESS;
    for (int32_t i = 0; i < count; ++i) {
        const mivObject* element = sequence.At(i);
        if (element == nullptr) break;  // the body shortened its sequence
        result = ExecuteObject(element, interpreter, &sequence, i);
        if (result == mivRC::SUCCESS) continue;
        if (result != mivRC::GO_END) break;
        // GO_END: a conditional return; the flag decides.
        mivObject flag;
        result = interpreter.GetObjectStack().Pop(flag);
        if (result != mivRC::SUCCESS) break;
        if (flag.GetType() != mivType::INT) {
            result = mivRC::BAD_OBJ_TYPE;
            break;
        }
        if (flag.GetInt() != 0) break;  // result is SUCCESS
    }
    return result;
}

// The step that running an element of this type and action comes to.
mivThreadedStep DecodeStep(const mivObject& element) {
    mivThreadedStep step;
    const uint8_t type = element.GetType();
    const uint8_t action = element.QueryAction();
    if (type == mivType::NIL) {
        step.step = mivStep::kNothing;
        return step;
    }
    if (type > mivType::LAST_BUILTIN) return step;  // the handler decides
    switch (action) {
    case mivAction::NOMACT: step.step = mivStep::kNothing; break;
    case mivAction::POBSTK:
        step.step = IsPlainData(type) ? mivStep::kPushPlain : mivStep::kPushObject;
        break;
    case mivAction::POPSTK: step.step = mivStep::kPushOperator; break;
    case mivAction::EXINTR:
        if (type == mivType::CMDI) {
            // The commands the loop does itself have their own steps; any
            // other runs through its handler, found by its code.
            const uint32_t code = element.GetUInt();
            switch (code) {
            case mivIntrinsic::START_OP: step.step = mivStep::kStartOp; break;
            case mivIntrinsic::END_OP: step.step = mivStep::kEndOp; break;
            case mivIntrinsic::SWAP: step.step = mivStep::kSwap; break;
            case mivIntrinsic::POP: step.step = mivStep::kPop; break;
            case mivIntrinsic::COPY_TOP: step.step = mivStep::kCopyTop; break;
            case mivIntrinsic::COPY_ANY: step.step = mivStep::kCopyAny; break;
            case mivIntrinsic::ROLL: step.step = mivStep::kRoll; break;
            case mivIntrinsic::GO_END: step.step = mivStep::kGoEnd; break;
            default: step.step = mivStep::kCommand; break;
            }
        } else if (type == mivType::OPRI) {
            step.step = mivStep::kOperator;
        }
        break;
    case mivAction::EXMEBS:
        if (type == mivType::PROC || type == mivType::SEQ) step.step = mivStep::kCall;
        break;
    case mivAction::EXDICT:
        if (type == mivType::CMD || type == mivType::CMDL) step.step = mivStep::kName;
        break;
    default: break;
    }
    step.own = step.step;
    return step;
}

// The elements an operand of a fused operation takes at position i: one
// for INT, DEC or STR data pushed or a name, two for an INT followed by
// COPY_ANY; 0 for none.
int32_t OperandLength(mivSequence& sequence, const mivThreadedStep* steps, int32_t i, int32_t count) {
    if (i >= count) return 0;
    const uint8_t type = sequence.At(i)->GetType();
    if (steps[i].own == mivStep::kName) return 1;
    if (steps[i].own == mivStep::kPushObject && type == mivType::STR) return 1;
    if (steps[i].own != mivStep::kPushPlain || (type != mivType::INT && type != mivType::DEC)) return 0;
    if (type == mivType::INT && i + 1 < count && steps[i + 1].own == mivStep::kCopyAny) return 2;
    return 1;
}

// For an operation assigned to a name (`x := ( x op y )`): a label whose
// text is that of a CMD operand (at `operand`, of `length` elements) is
// made to share that operand's text (the same characters: nothing a script
// or the debugger sees changes), so that the run finds the name's entry
// from the operand's look-up by comparing the texts' addresses.
void ShareAssignedName(mivSequence& sequence, int32_t label, int32_t operand, int32_t length) {
    if (length != 1) return;
    const mivObject& from = *sequence.At(operand);
    const mivObject& to = *sequence.At(label);
    if (from.GetType() != mivType::CMD || to.GetType() != mivType::STR) return;
    const plat::String& text = from.GetString();
    if (text.c_str() == to.GetString().c_str() || text.View() != to.GetString().View()) return;
    // (EditAt moves the change count on; the form takes the count after.)
    sequence.EditAt(label)->GetString() = plat::String(text);
}

// The elements of an operation at `at` whose result is pushed and one of
// whose operands (or both) is a name's size (`t @:Size`: a name pushed,
// then the name of the library's size routine), the other a number or a
// name pushed, the operator between them (START_OP, operand, operator,
// operand, END_OP); 0 for anything else. (No fused shape has such an
// operand: see CallOperationsOfArguments.)
template <typename Elements>
int32_t SizeOperationSpan(const Elements& e, const mivThreadedStep* steps, int32_t at, int32_t count) {
    if (at + 6 > count || steps[at].own != mivStep::kStartOp) return 0;
    const auto operand = [&](int32_t i) -> int32_t {
        if (i + 1 >= count) return 0;
        const mivObject& x = e(i);
        if (steps[i].own == mivStep::kName && x.GetType() == mivType::CMD) {
            if (steps[i + 1].own == mivStep::kName && e(i + 1).GetType() == mivType::CMD) return 2;
            return 1;
        }
        return steps[i].own == mivStep::kPushPlain && (x.GetType() == mivType::INT || x.GetType() == mivType::DEC)
                   ? 1
                   : 0;
    };
    const int32_t first = operand(at + 1);
    if (first == 0) return 0;
    const int32_t op = at + 1 + first;
    if (op + 1 >= count || e(op).GetType() != mivType::OPRI || e(op).QueryAction() != mivAction::POPSTK)
        return 0;
    const int32_t second = operand(op + 1);
    const int32_t end = op + 1 + second;
    if (second == 0 || first + second < 3 || end >= count || steps[end].own != mivStep::kEndOp) return 0;
    // (The result pushed: no assignment after it.)
    if (end + 1 < count && steps[end + 1].step == mivStep::kAssign) return 0;
    return end + 1 - at;
}

// The steps over several elements (see mivStep::kOperation).
void FuseSteps(mivSequence& sequence, mivThreadedStep* steps, int32_t count) {
    using namespace mivOperationShape;
    for (int32_t i = 0; i + 5 <= count; ++i) {
        if (steps[i].own != mivStep::kStartOp) continue;
        // START_OP, SWAP, a text, (SWAP,) ADD pushed, END_OP: the top
        // joined with the text.
        if (steps[i + 1].own == mivStep::kSwap && steps[i + 2].own == mivStep::kPushObject &&
            sequence.At(i + 2)->GetType() == mivType::STR) {
            const bool swapped = steps[i + 3].own == mivStep::kSwap;
            const int32_t op = i + 3 + (swapped ? 1 : 0);
            if (op + 1 < count && sequence.At(op)->GetType() == mivType::OPRI &&
                sequence.At(op)->QueryAction() == mivAction::POPSTK && sequence.At(op)->GetUInt() == mivOp::ADD &&
                steps[op + 1].own == mivStep::kEndOp) {
                steps[i].step = mivStep::kOperation;
                steps[i].shape = swapped ? kTopThenText : kTextThenTop;
            }
            continue;
        }
        // START_OP, SWAP, number or name, operator, END_OP: the top object
        // folded (a name's entry that holds no number goes the general
        // way, which also appends to a sequence: AppendTopToNamed).
        if (steps[i + 1].own == mivStep::kSwap &&
            ((steps[i + 2].own == mivStep::kPushPlain &&
              (sequence.At(i + 2)->GetType() == mivType::INT || sequence.At(i + 2)->GetType() == mivType::DEC)) ||
             (steps[i + 2].own == mivStep::kName && sequence.At(i + 2)->GetType() == mivType::CMD)) &&
            sequence.At(i + 3)->GetType() == mivType::OPRI &&
            sequence.At(i + 3)->QueryAction() == mivAction::POPSTK && steps[i + 4].own == mivStep::kEndOp) {
            steps[i].step = mivStep::kOperation;
            steps[i].shape = kTopFolded;
            continue;
        }
        const int32_t first = OperandLength(sequence, steps, i + 1, count);
        if (first == 0) continue;
        const auto isOperator = [&sequence, count](int32_t at) {
            return at < count && sequence.At(at)->GetType() == mivType::OPRI &&
                   sequence.At(at)->QueryAction() == mivAction::POPSTK;
        };
        // The operator between the operands, or after both.
        int32_t op = i + 1 + first;
        int32_t secondAt = op + 1;
        uint8_t layout = 0;
        if (!isOperator(op)) {
            secondAt = op;
            op = secondAt + OperandLength(sequence, steps, secondAt, count);
            if (op == secondAt || !isOperator(op)) continue;
            layout = kOperatorLast;
        }
        const int32_t second = OperandLength(sequence, steps, secondAt, count);
        const int32_t end = layout != 0 ? op + 1 : secondAt + second;
        if (second == 0 || end >= count || steps[end].own != mivStep::kEndOp) continue;
        uint8_t shape = (first == 2 ? kFirstCopied : 0) | (second == 2 ? kSecondCopied : 0) | layout;
        if (end + 1 < count && steps[end + 1].step == mivStep::kAssign) {  // its command follows it
            shape |= kAssigned;
            ShareAssignedName(sequence, end + 1, i + 1, first);
            ShareAssignedName(sequence, end + 1, secondAt, second);
        }
        steps[i].step = mivStep::kOperation;
        steps[i].shape = shape;
        // (A condition is answered at once with the operator between the
        // operands only: AnswerOperationOf.)
        if ((shape & (kAssigned | kOperatorLast)) == 0 && end + 1 < count && steps[end + 1].own == mivStep::kGoEnd)
            steps[i].step = mivStep::kOperationGoEnd;
    }
}

// What a ROLL whose count and places are numbers of the body comes to,
// found when the threaded form is made (kRollBy's shape): the objects
// stay, or move by one place either way (as RollRun moves them), or the
// run works it out (any other count or rotation).
namespace mivRollShape {
inline constexpr uint8_t kWorkedOut = 0;
inline constexpr uint8_t kStill = 1;
inline constexpr uint8_t kBottomUp = 2;
inline constexpr uint8_t kTopDown = 3;
constexpr uint8_t Of(int32_t n, int32_t k) noexcept {
    if (n < 1 || n > 64) return kWorkedOut;
    const uint32_t size = static_cast<uint32_t>(n);
    const uint32_t steps = (k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k)) % size;
    if (steps == 0) return kStill;
    if (steps != 1 && steps != size - 1) return kWorkedOut;
    return (k > 0 ? size - steps : steps) == 1 ? kBottomUp : kTopDown;
}
}  // namespace mivRollShape

int8_t SwitchKeyShapeOf(mivSequence& sequence, const mivThreadedStep* steps, int32_t count);

// What the key of a body that is one SWITCH is (mivThreadedBody::switchKey):
// the list pushed, the comparison pushed (an object that is no plain
// data), the key (a number pushed, or INT n and COPY_ANY), the command;
// with kSwitchByOpri when the comparison is an OPRI that runs as an
// intrinsic operator.
int8_t SwitchKeyOf(mivSequence& sequence, const mivThreadedStep* steps, int32_t count) {
    const int8_t key = SwitchKeyShapeOf(sequence, steps, count);
    if (key < 0) return key;
    const mivObject& compare = *sequence.At(1);
    if (compare.GetType() == mivType::OPRI && mivObject::DefaultAction(mivType::OPRI) == mivAction::EXINTR)
        return static_cast<int8_t>(key | mivThreadedBody::kSwitchByOpri);
    return key;
}
int8_t SwitchKeyShapeOf(mivSequence& sequence, const mivThreadedStep* steps, int32_t count) {
    if ((count != 4 && count != 5) || count != sequence.GetCount()) return -1;
    const mivObject* last = sequence.At(count - 1);
    if (steps[0].own != mivStep::kPushObject || sequence.At(0)->GetType() != mivType::SEQ ||
        steps[1].own != mivStep::kPushObject || steps[count - 1].own != mivStep::kCommand ||
        last->GetUInt() != mivIntrinsic::SWITCH)
        return -1;
    if (count == 5) return steps[2].step == mivStep::kCopyFrom ? 1 : -1;
    const uint8_t type = sequence.At(2)->GetType();
    return steps[2].own == mivStep::kPushPlain && (type == mivType::INT || type == mivType::DEC) ? 0 : -1;
}

// The elements of a kFoldPair step: START_OP, the ROLL's count, places and
// command, the operator pushed, END_OP.
constexpr int32_t kFoldPairElements = 6;

// The known routine or shape of a body whose new form `form` has a step
// for each of its elements (see mivRoutine): a body that is one IF_THEN
// command, or one kFoldPair step, runs through a name without a frame of
// its own where it can.
mivRoutine BodyRoutineOf(const mivSequence& sequence, const mivThreadedBody& form) {
    const int32_t count = sequence.GetCount();
    if (count == 1 && form.steps[0].step == mivStep::kCommand && sequence.At(0)->GetType() == mivType::CMDI &&
        sequence.At(0)->GetUInt() == mivIntrinsic::IF_THEN)
        return mivRoutine::kLoneIfThen;
    if (count == kFoldPairElements && form.steps[0].step == mivStep::kFoldPair) return mivRoutine::kFoldPair;
    if (mivIsPathHelper(sequence)) return mivRoutine::kPath;
    return mivRecognizeRoutine(sequence);
}

// The change counts of the blocks nested in the body of "@:~Fields" (see
// mivThreadedBody::fieldsChanges), each read once the block that holds it
// is known to be as recognised: false where one differs from `kept` (at
// the form's making, `kept` is filled instead).
bool FieldsBlocksHold(const mivSequence& body, uint64_t (&kept)[3], bool fill) {
    using namespace mivFieldsRoutine;
    const mivSequence& pass = *body.At(kPass)->GetSequence();
    if (fill) kept[0] = pass.GetChangeCount();
    else if (pass.GetChangeCount() != kept[0]) return false;
    const mivSequence& branches = *pass.At(kBranches)->GetSequence();
    if (fill) kept[1] = branches.GetChangeCount();
    else if (branches.GetChangeCount() != kept[1]) return false;
    // (Counts only move on: their sum holds only while each does.)
    const uint64_t leaves = pass.At(kCompared)->GetSequence()->GetChangeCount() +
                            branches.At(0)->GetSequence()->GetChangeCount() +
                            branches.At(1)->GetSequence()->GetChangeCount() +
                            branches.At(2)->GetSequence()->GetChangeCount();
    if (fill) kept[2] = leaves;
    return leaves == kept[2];
}

// The most elements a body of stack work alone may have
// (mivThreadedBody::shuffleReach).
constexpr int32_t kShuffleElements = 16;

// The shuffle fields of `form` for a body of stack work alone, as its steps
// (one for each of its `count` elements) decode it: pushes of plain
// numbers, POP, SWAP, SWAP then POP, COPY_TOP, and an INT n then COPY_ANY
// (n from 1 on); the objects the body leaves in place of those it reaches
// worked out from where each comes. shuffleReach -1 for any other body.
void FindShuffle(const mivSequence& sequence, mivThreadedBody& form, int32_t count) {
    constexpr int32_t kHeight = mivThreadedBody::kShuffleHeight;
    form.shuffleReach = -1;
    if (count < 1 || count > kShuffleElements || count != sequence.GetCount()) return;
    const mivThreadedStep* steps = form.steps.get();
    // The objects above the ones found, by where they come from (as in
    // shuffleFrom, counted from the objects found so far: the deepest
    // reached is worked out at the end); `reach` the objects found.
    int32_t from[kHeight * 2];
    int32_t height = 0;
    int32_t reach = 0;
    // A step that needs n objects: those found below the ones made go under.
    const auto needs = [&](int32_t n) {
        if (n <= height) return true;
        const int32_t more = n - height;
        if (reach + more > kHeight) return false;
        std::memmove(from + more, from, sizeof(int32_t) * static_cast<size_t>(height));
        // (The objects found are numbered from the top down while looking.)
        for (int32_t k = 0; k < more; ++k) from[k] = reach + more - 1 - k;
        reach += more;
        height += more;
        return true;
    };
    for (int32_t i = 0; i < count;) {
        if (height >= kHeight) return;
        switch (steps[i].step) {
        case mivStep::kNothing: i += 1; break;
        case mivStep::kPushPlain: from[height++] = -1 - i; i += 1; break;
        case mivStep::kPop:
            if (!needs(1)) return;
            --height;
            i += 1;
            break;
        case mivStep::kSwap:
            if (!needs(2)) return;
            std::swap(from[height - 1], from[height - 2]);
            i += 1;
            break;
        case mivStep::kCopyTop:
            if (!needs(1)) return;
            from[height] = from[height - 1];
            ++height;
            i += 1;
            break;
        case mivStep::kSwapPop:
            if (!needs(2)) return;
            from[height - 2] = from[height - 1];
            --height;
            i += 2;
            break;
        case mivStep::kCopyFrom: {
            const int32_t n = sequence.At(i)->GetInt();
            if (n < 1 || n > kHeight || !needs(n)) return;
            from[height] = from[height - n];
            ++height;
            i += 2;
            break;
        }
        default: return;
        }
    }
    if (height > kHeight) return;
    // The objects found, numbered from the top down, bottom first now.
    int32_t moved = 0;
    for (int32_t k = 0; k < height; ++k) {
        const int32_t source = from[k] >= 0 ? reach - 1 - from[k] : from[k];
        form.shuffleFrom[k] = static_cast<int8_t>(source);
        if (moved == k && source == k) ++moved;
    }
    form.shuffleReach = static_cast<int8_t>(reach);
    form.shuffleLeft = static_cast<int8_t>(height);
    form.shuffleMoved = static_cast<int8_t>(moved);
}

constexpr uint8_t IntOrderTruths(uint32_t op) noexcept;

// mivThreadedBody::answer of a body that is two comparisons joined by an
// operator (`( ( i < n ) &and ( j = 0 ) )`: START_OP, a comparison, the
// operator pushed, a comparison, END_OP), each comparison one operation
// with the operator between its operands, both numbers or names (shape 0:
// no copies, whose places would lie under the objects the join pushes).
// Not a step's shape (those stay below kShapes), and with kTopFolded's bit
// set: nothing that reads an answer's shape as an operation's takes it.
inline constexpr int8_t kJoinedAnswer = 40;
static_assert(kJoinedAnswer >= mivOperationShape::kShapes && (kJoinedAnswer & mivOperationShape::kTopFolded) != 0);

// Whether the elements (steps `steps`, `count` in all) are two comparisons
// joined as kJoinedAnswer says, by an operator whose fold of two INT gives
// an INT (AND, OR, a comparison, ADD, SUB, MULT).
bool JoinedComparisons(const mivSequence& sequence, const mivThreadedStep* steps, int32_t count) {
    if (count != 13 || steps[0].own != mivStep::kStartOp || steps[12].own != mivStep::kEndOp ||
        steps[6].own != mivStep::kPushOperator)
        return false;
    for (const int32_t at : {1, 7})
        if (steps[at].step != mivStep::kOperation || steps[at].shape != 0 ||
            IntOrderTruths(sequence.At(at + 2)->GetUInt()) == 0)
            return false;
    const mivObject& op = *sequence.At(6);
    if (op.GetType() != mivType::OPRI || op.QueryAction() != mivAction::POPSTK) return false;
    switch (op.GetUInt()) {
    case mivOp::AND:
    case mivOp::OR:
    case mivOp::ADD:
    case mivOp::SUB:
    case mivOp::MULT: return true;
    default: return IntOrderTruths(op.GetUInt()) != 0;
    }
}

// The decided* fields of `form` (see mivThreadedBody::decidedTruths) for its
// first step: an operation that only computes, whose operator is a
// comparison, and whose operands are INT numbers or copies (INT n, COPY_ANY)
// of objects below the operation or of its first operand; decidedTruths 0
// for anything else.
void DecideOperands(const mivSequence& sequence, mivThreadedBody& form, int32_t count) {
    using namespace mivOperationShape;
    form.decidedTruths = 0;
    form.guardTruths = 0;
    if (count < 1) return;
    const mivThreadedStep& first = form.steps[0];
    if (first.step != mivStep::kOperation && first.step != mivStep::kOperationGoEnd) return;
    const uint8_t shape = first.shape;
    if ((shape & (kAssigned | kOperatorLast | kTopFolded)) != 0 || Span(shape) > count) return;
    // START_OP, B (a number, or INT n and COPY_ANY), the operator, A, END_OP.
    const int32_t op = 2 + (shape & kFirstCopied);
    const mivObject* e = sequence.At(0);
    const uint8_t truths = IntOrderTruths(e[op].GetUInt());
    if (truths == 0) return;
    uint32_t placeB = 0;
    int32_t valueB = 0;
    if ((shape & kFirstCopied) != 0) {
        // The count and the MARK lie above the objects below: n from 2 on.
        const int32_t n = e[1].GetInt();
        if (n < 2) return;
        placeB = static_cast<uint32_t>(n - 1);
    } else {
        if (e[1].GetType() != mivType::INT) return;
        valueB = e[1].GetInt();
    }
    uint32_t placeA = 0;
    int32_t valueA = 0;
    bool same = false;
    if ((shape & kSecondCopied) != 0) {
        // B, the MARK and the count above: 1 is B, 2 the MARK, from 3 on below.
        const int32_t n = e[op + 1].GetInt();
        if (n == 1)
            same = true;
        else if (n >= 3)
            placeA = static_cast<uint32_t>(n - 2);
        else
            return;
    } else {
        if (e[op + 1].GetType() != mivType::INT) return;
        valueA = e[op + 1].GetInt();
    }
    form.decidedSame = same;
    form.decidedPlaceA = placeA;
    form.decidedPlaceB = placeB;
    form.decidedValueA = valueA;
    form.decidedValueB = valueB;
    // (The truths of an operation followed by other elements answer only
    // as the GO_END after it: the body's answer is what its last element
    // leaves.)
    if (first.step == mivStep::kOperationGoEnd)
        form.guardTruths = truths;
    else if (form.answer >= 0)
        form.decidedTruths = truths;
}

// The elements from `i` of `e` (steps `steps`, `count` in all) that are a
// loop written in a body: DO_LOOPS's count or DO_FOR's end, start and step
// (each an INT or a name), DO_WHILE's or DO_UNTIL's condition (a PROC
// pushed as data), DO_WITH's walked list (a name), or nothing (DO_REPEAT),
// then the loop's body (a PROC pushed as data) and the command: how many
// (0: no such loop). (The elements' own steps: a body's
// first step may stand for its passes.)
int32_t InnerLoopSpan(const mivObject* e, const mivThreadedStep* steps, int32_t i, int32_t count) {
    using namespace mivIntrinsic;
    const auto proc = [&](int32_t at) {
        return steps[at].own == mivStep::kPushObject && e[at].GetType() == mivType::PROC &&
               e[at].QueryAction() == mivAction::POBSTK;
    };
    const auto number = [&](int32_t at) {
        return (steps[at].own == mivStep::kPushPlain && e[at].GetType() == mivType::INT) ||
               (steps[at].own == mivStep::kName && e[at].GetType() == mivType::CMD);
    };
    const auto command = [&](int32_t at, uint32_t code) {
        return steps[at].own == mivStep::kCommand && e[at].GetType() == mivType::CMDI && e[at].GetUInt() == code;
    };
    if (i + 2 < count && proc(i + 1)) {
        if (number(i) && command(i + 2, DO_LOOPS)) return 3;
        if (steps[i].own == mivStep::kName && e[i].GetType() == mivType::CMD && command(i + 2, DO_WITH)) return 3;
        if (proc(i) && (command(i + 2, DO_WHILE) || command(i + 2, DO_UNTIL))) return 3;
    }
    if (i + 4 < count && number(i) && number(i + 1) && number(i + 2) && proc(i + 3) && command(i + 4, DO_FOR))
        return 5;
    if (i + 1 < count && proc(i) && command(i + 1, DO_REPEAT)) return 2;
    return 0;
}

// Whether the elements from `i` are an INT pushed and assigned to a name
// (`j := 0`: the INT, the name's label and ASN_DICT_ITEM).
bool IsNumberAssigned(const mivObject* e, const mivThreadedStep* steps, int32_t i, int32_t count) {
    return i + 2 < count && steps[i].own == mivStep::kPushPlain && e[i].GetType() == mivType::INT &&
           steps[i + 1].step == mivStep::kAssign;
}

// Whether the elements from `i` are a text pushed and assigned to a name
// (`w := "on"`: the STR, the name's label and ASN_DICT_ITEM).
bool IsTextAssigned(const mivObject* e, const mivThreadedStep* steps, int32_t i, int32_t count) {
    return i + 2 < count && steps[i].step == mivStep::kPushObject && e[i].GetType() == mivType::STR &&
           steps[i + 1].step == mivStep::kAssign;
}

// Whether every one of the `count` steps from `e` is an operation, or a
// number or a text assigned to a name (what RunBranchSteps runs).
bool BranchStepsOnly(const mivObject* e, const mivThreadedStep* steps, int32_t count) {
    for (int32_t i = 0; i < count;) {
        if (steps[i].step == mivStep::kOperation)
            i += mivOperationShape::Span(steps[i].shape);
        else if (IsNumberAssigned(e, steps, i, count) || IsTextAssigned(e, steps, i, count))
            i += 3;
        else
            return false;
    }
    return count > 0;
}

// The dispatcher's command that pushes a copy of an entry's object found
// by its text (`custom 141 "c"`: the text, the code, then CUSTOM).
inline constexpr uint32_t kEntryByTextCode = 141;

// Whether the elements from `at` are an element of step `own` and type
// `type`, the number kEntryByTextCode and CUSTOM, as their own steps decode
// them.
bool IsEntryByTextOf(const mivSequence& sequence, const mivThreadedStep* steps, int32_t at, int32_t count,
                     mivStep own, uint8_t type) {
    if (at + 2 >= count || steps[at].own != own || steps[at + 1].own != mivStep::kPushPlain ||
        steps[at + 2].own != mivStep::kCommand)
        return false;
    const mivObject& code = *sequence.At(at + 1);
    return sequence.At(at)->GetType() == type && code.GetType() == mivType::INT &&
           code.GetUInt() == kEntryByTextCode && sequence.At(at + 2)->GetUInt() == mivIntrinsic::CUSTOM;
}

// Whether the elements from `at` are a text pushed, kEntryByTextCode and
// CUSTOM (`custom 141 "c"`).
bool IsEntryByText(const mivSequence& sequence, const mivThreadedStep* steps, int32_t at, int32_t count) {
    return IsEntryByTextOf(sequence, steps, at, count, mivStep::kPushObject, mivType::STR);
}

// Whether the elements from `at` are a name, kEntryByTextCode and CUSTOM
// (`custom 141 k`: the entry whose text k's entry holds).
bool IsEntryByName(const mivSequence& sequence, const mivThreadedStep* steps, int32_t at, int32_t count) {
    return IsEntryByTextOf(sequence, steps, at, count, mivStep::kName, mivType::CMD);
}

// An operation of many operands (`( n + c + d )`, `( n + custom 141 k )`:
// START_OP, an operand, then an operator pushed and an operand, again and
// again, END_OP, and maybe the assignment of its result), noted in the
// START_OP step's shape: kManyOperands, the place of END_OP from START_OP, and
// kManyAssigned (a START_OP whose step is a kOperation's, or that stands
// for one, has that operation's shape, which never has kManyOperands).
// Each operand a number (INT or DEC pushed), a name (CMD), a copy (INT n,
// COPY_ANY) or an entry's copy by its text, written (IsEntryByText) or held
// by a name (IsEntryByName), 3 to kMostOperands of them (2 where one is an
// entry by its text, which the two-operand form does not take: FuseSteps,
// run first, has taken the others of two), END_OP at most kManyEnd elements
// on; each operator an operator pushed.
// END_OP folds them all with the operator pushed last (the one nearest
// END_OP), and the others stay on the operator stack (see RunManyOperands).
inline constexpr int32_t kMostOperands = 8;
inline constexpr uint8_t kManyOperands = 0x40;
inline constexpr uint8_t kManyAssigned = 0x80;
inline constexpr uint8_t kManyEnd = 0x1F;
inline constexpr uint8_t kManyCopies = 0x20;  // a copy or an entry by its text among the operands
static_assert(mivOperationShape::kShapes <= kManyOperands && 3 * kMostOperands <= kManyEnd);
// Its elements.
constexpr int32_t ManySpan(uint8_t shape) noexcept {
    return (shape & kManyEnd) + 1 + ((shape & kManyAssigned) != 0 ? 2 : 0);
}

void MarkManyOperands(mivSequence& sequence, mivThreadedStep* steps, int32_t count) {
    const auto operand = [&sequence, steps, count](int32_t at) -> int32_t {
        const mivObject& element = *sequence.At(at);
        const uint8_t type = element.GetType();
        if (steps[at].own == mivStep::kName)
            return type != mivType::CMD ? 0 : IsEntryByName(sequence, steps, at, count) ? 3 : 1;
        if (IsEntryByText(sequence, steps, at, count)) return 3;
        if (steps[at].own != mivStep::kPushPlain || (type != mivType::INT && type != mivType::DEC)) return 0;
        if (type == mivType::INT && at + 1 < count && steps[at + 1].own == mivStep::kCopyAny) {
            const mivObject& copy = *sequence.At(at + 1);
            return copy.GetType() == mivType::CMDI && copy.GetUInt() == mivIntrinsic::COPY_ANY ? 2 : 0;
        }
        return 1;
    };
    const auto isOperator = [&sequence, steps](int32_t at) {
        const mivObject& element = *sequence.At(at);
        return steps[at].own == mivStep::kPushOperator && element.GetType() == mivType::OPRI &&
               element.QueryAction() == mivAction::POPSTK;
    };
    for (int32_t i = 0; i + 7 <= count; ++i) {
        if (steps[i].step != mivStep::kStartOp || steps[i].own != mivStep::kStartOp) continue;
        int32_t n = 0;
        int32_t at = i + 1;
        int32_t op = -1;  // the operator pushed last
        bool copies = false;
        for (;;) {
            const int32_t span = at < count && n < kMostOperands ? operand(at) : 0;
            if (span == 0) {
                n = 0;
                break;
            }
            ++n;
            copies = copies || span > 1;
            at += span;
            if (at >= count || !isOperator(at)) break;
            op = at++;
        }
        // (`at`: END_OP's place where it follows.)
        if (n < (copies ? 2 : 3) || at >= count || at - i > kManyEnd || steps[at].own != mivStep::kEndOp) continue;
        switch (sequence.At(op)->GetUInt()) {
        case mivOp::ADD:
        case mivOp::SUB:
        case mivOp::MULT:
        case mivOp::DIV: break;
        default: continue;
        }
        const bool assigned = at + 2 < count && steps[at + 1].step == mivStep::kAssign;
        steps[i].shape = static_cast<uint8_t>(kManyOperands | (at - i) | (copies ? kManyCopies : 0) |
                                              (assigned ? kManyAssigned : 0));
    }
}

// mivThreadedBody::manyCopies for the operations MarkManyOperands noted in
// `form`'s steps: each one with copies among its operands, not assigned,
// every operand an INT number or a copy of an operand before it or of an
// object below the MARK (as RunManyCopiedInts counts the places), the
// fold's operator ADD, SUB or MULT. Any other is left to RunManyCopiedInts
// and the general run.
void WorkOutManyCopies(const mivSequence& sequence, mivThreadedBody& form, int32_t count) {
    using Many = mivThreadedBody::ManyCopies;
    static_assert(Many::kMost == kMostOperands);
    form.manyCopies.clear();
    for (int32_t i = 0; i < count; ++i) {
        const mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        if (step.step != mivStep::kStartOp || step.own != mivStep::kStartOp || (step.shape & kManyOperands) == 0 ||
            (step.shape & (kManyCopies | kManyAssigned)) != kManyCopies)
            continue;
        const int32_t end = step.shape & kManyEnd;
        const mivObject* const e = sequence.At(i);  // (side by side: the form's sequence is compacted)
        Many many;
        many.at = i;
        bool worked = true;
        for (int32_t at = 1; worked;) {
            const int32_t k = many.n;
            if (at + 1 < end && e[at + 1].GetType() == mivType::CMDI && e[at + 1].GetUInt() == mivIntrinsic::COPY_ANY) {
                const int32_t place = e[at].GetInt();
                at += 2;
                if (place >= 1 && place <= k) {
                    many.kind[k] = Many::kBefore;
                    many.value[k] = place;
                } else if (place >= k + 2) {
                    many.kind[k] = Many::kBelow;
                    many.value[k] = place - k - 1;
                    many.deepest = std::max(many.deepest, static_cast<uint32_t>(place - k - 1));
                } else {
                    worked = false;  // the MARK
                }
            } else {
                worked = e[at].GetType() == mivType::INT;
                many.kind[k] = Many::kNumber;
                many.value[k] = e[at].GetInt();
                at += 1;
            }
            ++many.n;
            if (at >= end) break;
            many.operatorAt[k] = static_cast<uint8_t>(at++);
        }
        if (!worked || many.n < 2) continue;
        many.op = e[many.operatorAt[many.n - 2]].GetUInt();
        if (many.op != mivOp::ADD && many.op != mivOp::SUB && many.op != mivOp::MULT) continue;
        form.manyCopies.push_back(many);
    }
}

// Whether each of the `count` steps of `form` is one that RunPassesAtOnce
// runs (an operation, IF_THEN over a list of one pair, POP, nothing, a
// number assigned to a name, a loop written in the body (`innerLoops` set
// where there is one), and in a body without IF_THEN or such a loop a
// CUSTOM by a number of one of the dispatcher's commands that change no
// name).
bool PassStepsOnly(const mivSequence& sequence, const mivThreadedBody& form, int32_t count, bool& innerLoops) {
    bool custom = false;
    innerLoops = false;
    const mivObject* const e = sequence.At(0);
    for (int32_t i = 0; i < count;) {
        const mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        if (const int32_t span = InnerLoopSpan(e, form.steps.get(), i, count); span > 0) {
            if (custom) return false;
            innerLoops = true;
            i += span;
            continue;
        }
        if (IsNumberAssigned(e, form.steps.get(), i, count)) {
            i += 3;
            continue;
        }
        switch (step.step) {
        case mivStep::kOperation: i += mivOperationShape::Span(step.shape); break;
        case mivStep::kStartOp:
            // (An operation of three or more operands: RunPassMany.)
            if ((step.shape & kManyOperands) == 0) return false;
            i += ManySpan(step.shape);
            break;
        case mivStep::kIfThen:
            // (Beside a CUSTOM only where the command runs without the
            // dispatcher: see WorkOutPasses.)
            if (step.shape == 0) return false;
            i += 2;
            break;
        case mivStep::kCustomBy:
            if (innerLoops || !mivInterpreter::CustomLeavesNamesAlone(sequence.At(i)->GetUInt())) return false;
            custom = true;
            i += 2;
            break;
        case mivStep::kPop:
        case mivStep::kNothing: ++i; break;
        default: return false;
        }
        if (i > count) return false;
    }
    return true;
}

// Whether the elements from `i` are a SEQ pushed, a comparison pushed (an
// operator, or a name of one), a key (a number pushed, or a name) and
// SWITCH, none of them taken by another step (kSwitchAt).
bool IsSwitchAt(const mivSequence& sequence, const mivThreadedStep* steps, int32_t i) {
    const mivThreadedStep* const s = steps + i;
    const mivObject* const e = sequence.At(i);
    if (s[0].step != mivStep::kPushObject || e[0].GetType() != mivType::SEQ || s[1].step != mivStep::kPushObject ||
        s[1].own != mivStep::kPushObject || s[3].own != mivStep::kCommand || s[2].step != s[2].own)
        return false;
    const uint8_t compare = sequence.At(i + 1)->GetType();
    const uint8_t key = sequence.At(i + 2)->GetType();
    if (compare != mivType::OPRI && compare != mivType::OPR && compare != mivType::OPRL) return false;
    if (!(s[2].own == mivStep::kName && key == mivType::CMD) &&
        !(s[2].own == mivStep::kPushPlain && (key == mivType::INT || key == mivType::DEC)))
        return false;
    const mivObject& command = *sequence.At(i + 3);
    return command.GetType() == mivType::CMDI && command.GetUInt() == mivIntrinsic::SWITCH;
}

// Whether the elements from `i` are INT 3, SET_STACK, POP, INT 1,
// SET_STACK: the dictionary on top taken off, the object stack current
// again (kDropDict).
bool IsDropOfTopDictionary(const mivSequence& sequence, const mivThreadedStep* steps, int32_t i) {
    const auto command = [&sequence, steps](int32_t at, uint32_t code) {
        const mivObject& element = *sequence.At(at);
        return steps[at].own == (code == mivIntrinsic::POP ? mivStep::kPop : mivStep::kCommand) &&
               element.GetType() == mivType::CMDI && element.GetUInt() == code;
    };
    const auto number = [&sequence, steps](int32_t at, int32_t value) {
        const mivObject& element = *sequence.At(at);
        return steps[at].own == mivStep::kPushPlain && element.GetType() == mivType::INT && element.GetInt() == value;
    };
    return number(i, mivInterpreter::kDictStackId) && command(i + 1, mivIntrinsic::SET_STACK) &&
           command(i + 2, mivIntrinsic::POP) && number(i + 3, mivInterpreter::kObjectStackId) &&
           command(i + 4, mivIntrinsic::SET_STACK);
}

// ThreadedFormOf for a sequence without a valid form.
[[gnu::noinline]] mivThreadedBody* MakeThreadedForm(mivSequence& sequence) {
    std::unique_ptr<mivThreadedBody>& slot = sequence.ThreadedForm();
    if (slot == nullptr && !sequence.HasRun()) {
        sequence.MarkRun();
        return nullptr;
    }
    // The elements are gathered into one block: while the change count
    // stays the form's, the loop finds them side by side.
    sequence.Compact();
    int32_t count = sequence.GetCount();
    if (slot == nullptr) slot = std::make_unique<mivThreadedBody>();
    mivThreadedBody& form = *slot;
    if (form.capacity < count) {
        if (form.users == 0) {
            form.steps = std::make_unique<mivThreadedStep[]>(static_cast<size_t>(count));
            form.held = std::make_unique<mivHeldName[]>(static_cast<size_t>(count));
            form.capacity = count;
        } else {
            // Frames still run with the steps: they stay where they are, and
            // the elements beyond them run the general way.
            count = form.capacity;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        form.steps[static_cast<size_t>(i)] = DecodeStep(*sequence.At(i));
        form.held[static_cast<size_t>(i)] = mivHeldName{};  // the elements may be other names now
    }
    // A name label followed by the assignment command.
    for (int32_t i = 0; i + 1 < count; ++i) {
        mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        const mivObject& next = *sequence.At(i + 1);
        if (step.step == mivStep::kPushObject && sequence.At(i)->GetType() == mivType::STR &&
            form.steps[static_cast<size_t>(i) + 1].step == mivStep::kCommand &&
            next.GetUInt() == mivIntrinsic::ASN_DICT_ITEM)
            step.step = mivStep::kAssign;
    }
    // A list followed by IF_THEN.
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (form.steps[static_cast<size_t>(i)].own == mivStep::kPushObject &&
            sequence.At(i)->GetType() == mivType::SEQ &&
            form.steps[static_cast<size_t>(i) + 1].own == mivStep::kCommand &&
            sequence.At(i + 1)->GetUInt() == mivIntrinsic::IF_THEN)
            form.steps[static_cast<size_t>(i)].step = mivStep::kIfThen;
    }
    // A list of conditions and branches followed by a name (the run-time
    // library's `if` is run so): at least a pair, the first a body. (Any
    // other list before a name is pushed as it stands; the step checks the
    // list again when it runs.)
    for (int32_t i = 0; i + 1 < count; ++i) {
        const mivObject& list = *sequence.At(i);
        if (form.steps[static_cast<size_t>(i)].step != mivStep::kPushObject || list.GetType() != mivType::SEQ ||
            form.steps[static_cast<size_t>(i) + 1].own != mivStep::kName ||
            sequence.At(i + 1)->GetType() != mivType::CMD)
            continue;
        const mivSequence* elements = list.GetSequence();
        const mivObject* head = elements != nullptr && elements->GetCount() >= 2 ? elements->At(0) : nullptr;
        if (head != nullptr && (head->GetType() == mivType::SEQ || head->GetType() == mivType::PROC) &&
            head->QueryAction() == mivAction::EXMEBS)
            form.steps[static_cast<size_t>(i)].step = mivStep::kIfName;
    }
    // Pairs done together (an element not taken by the steps above).
    for (int32_t i = 0; i + 1 < count; ++i) {
        mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        const mivStep next = form.steps[static_cast<size_t>(i) + 1].own;
        if (step.step != step.own) continue;
        const bool number = step.own == mivStep::kPushPlain && sequence.At(i)->GetType() == mivType::INT;
        if (number && next == mivStep::kPushPlain && i + 2 < count && sequence.At(i + 1)->GetType() == mivType::INT &&
            form.steps[static_cast<size_t>(i) + 2].own == mivStep::kRoll) {
            step.step = mivStep::kRollBy;
            step.shape = mivRollShape::Of(sequence.At(i)->GetInt(), sequence.At(i + 1)->GetInt());
        }
        else if (number && next == mivStep::kCopyAny)
            step.step = mivStep::kCopyFrom;
        else if (number && next == mivStep::kCommand && sequence.At(i + 1)->GetUInt() == mivIntrinsic::CUSTOM)
            step.step = mivStep::kCustomBy;
        else if (number && i + 4 < count && IsDropOfTopDictionary(sequence, form.steps.get(), i))
            step.step = mivStep::kDropDict;
        else if (number && sequence.At(i)->GetInt() >= 0 && next == mivStep::kPushObject && i + 2 < count &&
                 sequence.At(i + 1)->GetType() == mivType::STR &&
                 form.steps[static_cast<size_t>(i) + 2].own == mivStep::kCommand &&
                 sequence.At(i + 2)->GetUInt() == mivIntrinsic::NEW_DICT)
            step.step = mivStep::kNewDict;
        else if (step.own == mivStep::kPushObject && sequence.At(i)->GetType() == mivType::STR &&
                 next == mivStep::kCommand && sequence.At(i + 1)->GetUInt() == mivIntrinsic::NEW_DICT_ITEM)
            step.step = mivStep::kAddEntry;
        else if (IsEntryByText(sequence, form.steps.get(), i, count)) {
            step.step = mivStep::kEntryByText;
            // (Shape 1: EXEC follows, see RunExecByText.)
            step.shape = i + 3 < count && form.steps[static_cast<size_t>(i) + 3].own == mivStep::kCommand &&
                                 form.steps[static_cast<size_t>(i) + 3].step == mivStep::kCommand &&
                                 sequence.At(i + 3)->GetUInt() == mivIntrinsic::EXEC
                             ? 1
                             : 0;
        }
        else if (step.own == mivStep::kStartOp && next == mivStep::kSwap)
            step.step = mivStep::kMarkUnder;
        else if (step.own == mivStep::kSwap && next == mivStep::kPop)
            step.step = mivStep::kSwapPop;
        else if (step.own == mivStep::kPushOperator && sequence.At(i)->GetType() == mivType::OPRI &&
                 next == mivStep::kEndOp)
            step.step = mivStep::kFold;
    }
    // Runs of SWAP POP pairs: each pair's step knows how many pairs follow
    // from it (its shape; at most 63).
    for (int32_t i = count - 2; i >= 0; --i) {
        mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        if (step.step != mivStep::kSwapPop) continue;
        const int32_t after = i + 3 < count && form.steps[static_cast<size_t>(i) + 2].step == mivStep::kSwapPop
                                  ? form.steps[static_cast<size_t>(i) + 2].shape
                                  : 0;
        step.shape = static_cast<uint8_t>(std::min(after + 1, 63));
    }
    FuseSteps(sequence, form.steps.get(), count);
    // START_OP, then a ROLL over numbers that moves the MARK under the
    // objects below it.
    for (int32_t i = 0; i + 1 < count; ++i) {
        mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        const mivThreadedStep& next = form.steps[static_cast<size_t>(i) + 1];
        if (step.step != mivStep::kStartOp || next.step != mivStep::kRollBy) continue;
        const int32_t n = sequence.At(i + 1)->GetInt();
        if (n >= 2 && n <= 64 &&
            (next.shape == mivRollShape::kTopDown || (n == 2 && next.shape == mivRollShape::kBottomUp)))
            step.step = mivStep::kMarkUnderRun;
    }
    // That MARK put under the two top objects and folded with them at once.
    for (int32_t i = 0; i + 5 < count; ++i) {
        mivThreadedStep& step = form.steps[static_cast<size_t>(i)];
        if (step.step == mivStep::kMarkUnderRun && sequence.At(i + 1)->GetInt() == 3 &&
            form.steps[static_cast<size_t>(i) + 4].step == mivStep::kFold)
            step.step = mivStep::kFoldPair;
    }
    // A SWITCH whose list, comparison and key are written before it.
    for (int32_t i = 0; i + 3 < count; ++i)
        if (IsSwitchAt(sequence, form.steps.get(), i)) form.steps[static_cast<size_t>(i)].step = mivStep::kSwitchAt;
    // COPY_TOP, a kAddEntry and POP (a call's argument taken into a local:
    // `n :- copy_top , pop`): the COPY_TOP's step is kAddEntry too, which
    // moves the object on top into the new entry at once where it owns
    // nothing (see the step), else runs COPY_TOP's own step.
    for (int32_t i = 0; i + 3 < count; ++i) {
        mivThreadedStep* const s = form.steps.get() + i;
        if (s[0].step == mivStep::kCopyTop && s[0].own == mivStep::kCopyTop && s[1].step == mivStep::kAddEntry &&
            s[3].step == mivStep::kPop && s[3].own == mivStep::kPop)
            s[0].step = mivStep::kAddEntry;
    }
    MarkManyOperands(sequence, form.steps.get(), count);
    WorkOutManyCopies(sequence, form, count);
    // The kIfThen steps' lists, to be worked out at their first runs.
    int32_t lists = 0;
    for (int32_t i = 0; i < count; ++i)
        if (form.steps[static_cast<size_t>(i)].step == mivStep::kIfThen && lists < 255)
            form.steps[static_cast<size_t>(i)].shape = static_cast<uint8_t>(++lists);
    form.decided = lists > 0 ? std::make_unique<mivDecidedIf[]>(static_cast<size_t>(lists)) : nullptr;
    form.returnAtOnce.reset();  // (worked out again for these elements)
    form.calledOperations.reset();
    form.dataPaths.reset();
    form.fieldUpdate = -1;
    form.count = count;
    form.operation = count > 0 && form.steps[0].step == mivStep::kOperation &&
                     count == mivOperationShape::Span(form.steps[0].shape) && count == sequence.GetCount();
    form.operationDrops = 0;
    if (count > 0 && count == sequence.GetCount() && form.steps[0].step == mivStep::kOperation &&
        (form.steps[0].shape & (mivOperationShape::kAssigned | mivOperationShape::kTopFolded)) == 0) {
        const int32_t span = mivOperationShape::Span(form.steps[0].shape);
        if (span + 1 < count && form.steps[static_cast<size_t>(span)].step == mivStep::kSwapPop &&
            span + 2 * form.steps[static_cast<size_t>(span)].shape == count)
            form.operationDrops = form.steps[static_cast<size_t>(span)].shape;
    }
    form.answer = form.operation &&
                          (form.steps[0].shape & (mivOperationShape::kAssigned | mivOperationShape::kOperatorLast)) ==
                              0 &&
                          (form.steps[0].shape & mivOperationShape::kTopFolded) == 0
                      ? static_cast<int8_t>(form.steps[0].shape)
                      : int8_t{-1};
    if (count == 6 && count == sequence.GetCount() && form.steps[0].own == mivStep::kCopyTop &&
        form.steps[1].step == mivStep::kOperation && form.steps[1].shape == mivOperationShape::kTopFolded)
        form.answer = mivOperationShape::kCopiedTop;
    if (count == sequence.GetCount() && JoinedComparisons(sequence, form.steps.get(), count))
        form.answer = kJoinedAnswer;
    form.ifThen = count == 2 && form.steps[0].step == mivStep::kIfThen && count == sequence.GetCount();
    if (!form.ifThen)
        form.calledIf.reset();
    else if (form.calledIf == nullptr)
        form.calledIf = std::make_unique<mivCalledIf>();
    else
        *form.calledIf = mivCalledIf{};
    form.calledLoop = count == 3 && count == sequence.GetCount() && form.steps[0].step == mivStep::kPushPlain &&
                      sequence.At(0)->GetType() == mivType::INT && form.steps[1].step == mivStep::kPushObject &&
                      sequence.At(1)->GetType() == mivType::PROC && form.steps[2].step == mivStep::kCommand &&
                      sequence.At(2)->GetType() == mivType::CMDI &&
                      sequence.At(2)->GetUInt() == mivIntrinsic::DO_LOOPS;
    form.switchKey = SwitchKeyOf(sequence, form.steps.get(), count);
    form.guard = count > 0 && form.steps[0].step == mivStep::kOperationGoEnd;
    form.leadingIf = count >= 2 && form.steps[0].step == mivStep::kIfName;
    form.operationsAfterIf = form.leadingIf && count > 2 && count <= 2 + 8 * 7 &&
                             (form.steps[2].step == mivStep::kOperation || form.steps[2].step == mivStep::kName ||
                              SizeOperationSpan([&sequence](int32_t i) -> const mivObject& { return *sequence.At(i); },
                                                form.steps.get(), 2, count) != 0);
    form.valueAfterIf = form.leadingIf && count == 3 && count == sequence.GetCount() &&
                        ((form.steps[2].step == mivStep::kPushObject && sequence.At(2)->GetType() == mivType::STR) ||
                         (form.steps[2].step == mivStep::kPushPlain && (sequence.At(2)->GetType() == mivType::INT ||
                                                                        sequence.At(2)->GetType() == mivType::DEC)));
    form.passes = count > 0 && count == sequence.GetCount() && !form.operation &&
                  PassStepsOnly(sequence, form, count, form.innerLoops);
    form.innerLoops = form.innerLoops && form.passes;
    form.branchSteps = form.passes || (count > 0 && count == sequence.GetCount() && !form.operation &&
                                       BranchStepsOnly(sequence.At(0), form.steps.get(), count));
    form.passesStopped = 0;
    FindShuffle(sequence, form, count);
    form.leaf = form.shuffleLeft == 1 && form.shuffleReach >= 1 ? mivThreadedBody::kLeafOne
                : form.operationDrops != 0                      ? mivThreadedBody::kLeafOperation
                                                                : mivThreadedBody::kNoLeaf;
    DecideOperands(sequence, form, count);
    form.first = count > 0 ? sequence.At(0) : nullptr;
    form.routine = count == sequence.GetCount() ? BodyRoutineOf(sequence, form) : mivRoutine::kNone;
    if (form.routine == mivRoutine::kFields) static_cast<void>(FieldsBlocksHold(sequence, form.fieldsChanges, true));
    // (The first step becomes kPasses when the body is first entered as a
    // loop's: see EnterBody.)
    form.passesFirst = count > 0 ? form.steps[0].step : mivStep::kGeneral;
    form.changes = sequence.GetChangeCount();
    return &form;
}

// The threaded form of a sequence entered as a body: the valid one, a new
// one, or null at the first run of a sequence that never had one.
[[gnu::always_inline]] inline mivThreadedBody* ThreadedFormOf(mivSequence& sequence) {
    if (mivThreadedBody* form = sequence.ValidThreadedForm()) return form;
    return MakeThreadedForm(sequence);
}

// Room for one more frame, made before anything changes (the one step of
// a frame push that may fail for want of memory).
[[gnu::always_inline]] inline void ReserveFrame(mivFrameStack& frames) {
    if (frames.size() == frames.capacity()) [[unlikely]]
        frames.reserve(frames.capacity() * 2 + 16);
}

// Whether a control command's code is one of the MIV loops (not IF_THEN,
// SWITCH or an XMIV do loop, which also run bodies as their objects).
[[gnu::always_inline]] inline bool IsMivLoop(uint32_t code) noexcept {
    using namespace mivIntrinsic;
    return code == DO_FOR || code == DO_LOOPS || code == DO_REPEAT || code == DO_WHILE || code == DO_UNTIL ||
           code == DO_WITH;
}

// Pushes the frame of a body; false (nothing pushed) past the nesting
// bound. `object`: the object reported for kEntry and kObject. With
// `levelsChecked`, the caller has seen room for the levels, and nothing
// since could have taken it.
template <bool levelsChecked = false>
[[gnu::always_inline]] inline bool EnterBody(mivInterpreter& interpreter, mivFrameStack& frames, mivSequence& sequence,
               mivBodyFrame::Report report, const mivObject* object = nullptr, mivSequence* home = nullptr,
               int32_t homeIndex = 0, int32_t levels = -1) {
    // The levels the recursive run enters: a body run through a name two
    // (the name's and the body's), others one.
    if (levels < 0) levels = report == mivBodyFrame::kEntry || report == mivBodyFrame::kEntryObject ? 2 : 1;
    ReserveFrame(frames);
    // The levels first: a refused entry changes nothing (making the form
    // may gather the body's blocks, which moves its elements).
    if constexpr (levelsChecked) {
        interpreter.EnterCheckedFrameLevels(levels);
    } else if (!interpreter.EnterFrameLevels(levels)) {
        return false;
    }
    mivThreadedBody* form;
    try {
        form = ThreadedFormOf(sequence);
    } catch (...) {
        interpreter.LeaveFrameLevels(levels);
        throw;
    }
    mivBodyFrame& frame = frames.emplace_back();
    frame.levels = static_cast<uint8_t>(levels);
    sequence.AddRef();
    frame.kind = mivBodyFrame::kBody;
    frame.report = report;
    frame.sequence = &sequence;
    frame.form = form;
    frame.steps = nullptr;
    frame.held = nullptr;
    frame.stepCount = 0;
    if (form != nullptr) {
        // A loop's body whose steps a pass runs at once: its passes from
        // its first step on (see mivStep::kPasses); other bodies, and this
        // one until then, do not go through that step. (The control
        // command's frame is the one below.)
        if (report == mivBodyFrame::kObject && form->passes && IsMivLoop((&frame)[-1].control->code))
            form->steps[0].step = mivStep::kPasses;
        ++form->users;
        frame.steps = form->steps.get();
        frame.held = form->held.get();
        frame.stepCount = form->count;
    }
    frame.index = 0;
    frame.count = sequence.GetCount();
    // A valid form says where the elements lie side by side: what
    // FindElements would find, known here without looking (the count is the
    // sequence's; the form may have fewer steps than the body has elements:
    // one made again while frames ran with its steps).
    frame.first = nullptr;
    if (form != nullptr && form->first != nullptr) {
        frame.first = form->first;
        frame.together = form->changes;
        frame.sideBySide = frame.count;
        frame.fast = std::min(frame.count, form->count);
    }
    frame.home = home;
    frame.homeIndex = homeIndex;
    if (object != nullptr) std::memcpy(frame.object, static_cast<const void*>(object), sizeof frame.object);
    return true;
}

// Pushes the frame of a control command with a new state (the last
// control); false (nothing pushed) past the nesting bound.
bool EnterControl(mivInterpreter& interpreter, mivFrameStack& frames, int32_t levels = 1) {
    ReserveFrame(frames);
    interpreter.Controls().Push();
    if (!interpreter.EnterFrameLevels(levels)) {
        interpreter.Controls().Pop();
        return false;
    }
    mivBodyFrame& frame = frames.emplace_back();
    frame.levels = static_cast<uint8_t>(levels);
    frame.kind = mivBodyFrame::kControl;
    frame.control = &interpreter.Controls().Back();
    frame.sequence = nullptr;
    frame.form = nullptr;
    return true;
}

// Pops the top frame (a control frame with its state).
[[gnu::always_inline]] inline void LeaveFrame(mivInterpreter& interpreter, mivFrameStack& frames) noexcept {
    mivBodyFrame& frame = frames.back();
    mivSequence* sequence = frame.sequence;
    mivSequence* held = frame.kind >= mivBodyFrame::kHeldHome ? frame.home : nullptr;
    mivSequence* outer = frame.kind >= mivBodyFrame::kCalledBranch ? frame.outer : nullptr;
    if (frame.kind == mivBodyFrame::kControl) interpreter.Controls().Pop();
    if (mivThreadedBody* form = frame.form) --form->users;
    interpreter.LeaveFrameLevels(frame.levels);
    frames.pop_back();
    if (sequence != nullptr) sequence->Release();
    if (held != nullptr) held->Release();
    if (outer != nullptr) outer->Release();
}

bool RunShuffle(const mivThreadedBody* form, mivInterpreter& interpreter, mivObjectStack& objects);

// Pushes the frame of the branch an IF_THEN over `list` runs without a
// frame of its own (RunIfThenAtOnce): reported as element `chosen` of the
// list, which it holds, standing for the command's level and its own. With
// `called` (the body, entry `source`'s, that is the list and the IF_THEN,
// run through a name without frames), it stands for the name's and the
// called body's levels too, holds the body and reports as the entry
// (kCalledBranch; a body that is one SWITCH: kCalledSwitchBranch, its
// SWITCH the last of its `count` elements; else its IF_THEN is element 1
// of 2). False (nothing pushed) past the nesting bound. With `shuffled`
// (and `called`), a branch of stack work alone runs at once where it can
// (RunShuffle): no frame is pushed, and *shuffled is set. With
// `calledHeld`, the caller's own reference to the called body is handed to
// the frame (none is added) where the frame is pushed.
[[gnu::always_inline]] inline bool EnterBranch(mivInterpreter& interpreter, mivFrameStack& frames,
                                               mivSequence& branch, mivSequence& list, int32_t chosen,
                                               mivSequence* called = nullptr, const void* source = nullptr,
                                               int32_t count = 2,
                                               mivBodyFrame::Kind kind = mivBodyFrame::kCalledBranch,
                                               bool* shuffled = nullptr, bool calledHeld = false) {
    if (called == nullptr) {
        if (!EnterBody(interpreter, frames, branch, mivBodyFrame::kHome, nullptr, &list, chosen, 2)) return false;
        frames.back().kind = mivBodyFrame::kHeldHome;
        list.AddRef();
        return true;
    }
    // The frame EnterBody<true> makes for kEntry at four levels, with the
    // called body's fields, each written once. (The call's levels were
    // checked before its conditions ran, which enter none.)
    // (The form is made, and a branch of stack work alone runs, before the
    // levels are entered: neither looks at them.)
    ReserveFrame(frames);
    mivThreadedBody* form = ThreadedFormOf(branch);
    if (shuffled != nullptr && form != nullptr && form->shuffleReach >= 0 &&
        RunShuffle(form, interpreter, interpreter.GetObjectStack())) [[unlikely]] {
        *shuffled = true;
        return true;
    }
    interpreter.EnterCheckedFrameLevels(4);
    mivBodyFrame& frame = frames.emplace_back();
    frame.kind = kind;
    frame.report = mivBodyFrame::kEntry;
    frame.levels = 4;
    frame.sequence = &branch;
    frame.form = form;
    frame.index = 0;
    const int32_t elements = branch.GetCount();
    frame.count = elements;
    if (form != nullptr) {
        ++form->users;
        frame.steps = form->steps.get();
        frame.held = form->held.get();
        frame.stepCount = form->count;
        frame.first = form->first;
        if (form->first != nullptr) {
            frame.together = form->changes;
            frame.sideBySide = elements;
            frame.fast = std::min(elements, form->count);
        }
    } else {
        frame.steps = nullptr;
        frame.held = nullptr;
        frame.stepCount = 0;
        frame.first = nullptr;
    }
    frame.home = &list;
    frame.homeIndex = chosen;
    std::memcpy(frame.object, source, sizeof frame.object);
    frame.outer = called;
    frame.outerIndex = count - 1;
    frame.outerCount = count;
    branch.AddRef();
    if (!calledHeld) called->AddRef();
    list.AddRef();
    return true;
}

// A kCalledBranch or kCalledSwitchBranch frame that ended with anything
// but SUCCESS (or BREAK, for the latter) turned back into the frame of the
// body it was called through, at that body's IF_THEN or SWITCH (its last
// element), as the run with frames would have it
// there: the branch's failure reported as the list's element first, the
// branch and the list let go, the levels of the command and the branch
// left. The caller then hands the result to that element.
[[gnu::noinline]] void UnfoldCalledBranch(mivBodyFrame& frame, mivResult result, mivInterpreter& interpreter) {
    if (mivIsReported(result))
        static_cast<void>(FinishReported(nullptr, interpreter, frame.home, frame.homeIndex, result));
    mivSequence* branch = frame.sequence;
    mivSequence* list = frame.home;
    if (mivThreadedBody* form = frame.form) --form->users;
    interpreter.LeaveFrameLevels(2);
    frame.levels = 2;
    frame.kind = mivBodyFrame::kBody;
    frame.report = mivBodyFrame::kEntry;
    frame.sequence = frame.outer;  // its hold moves with it
    frame.form = nullptr;  // the rest runs the general way
    frame.steps = nullptr;
    frame.held = nullptr;
    frame.stepCount = 0;
    frame.index = frame.outerIndex;
    frame.count = frame.outerCount;  // its count when it was called
    frame.first = nullptr;
    frame.home = nullptr;
    frame.homeIndex = 0;
    branch->Release();
    list->Release();
}

// A kExecBranch frame (the top one) that ended with anything but SUCCESS
// turned back into the frames the run with frames would have there: the
// EXEC command's (its object run, its state begun) and, above it, the
// body's at its IF_THEN, reported as the command's object; the branch's
// failure reported as the list's element first. Room for the second frame
// was made when the branch was entered. The caller then hands the result
// to the body's IF_THEN.
[[gnu::noinline]] void UnfoldExecBranch(mivFrameStack& frames, mivResult result, mivInterpreter& interpreter) {
    mivBodyFrame& frame = frames.back();
    if (mivIsReported(result))
        static_cast<void>(FinishReported(nullptr, interpreter, frame.home, frame.homeIndex, result));
    // (Its objects NIL; a throw here leaves the branch's frame as it was.)
    mivControl& command = interpreter.Controls().Push();
    command.code = mivIntrinsic::EXEC;
    command.started = true;
    command.phase = 0;
    command.counter = 0;
    // The command's object: the body's bytes with a reference of its own.
    frame.outer->AddRef();
    std::memcpy(static_cast<void*>(&command.body), frame.object, sizeof(mivObject));
    UnfoldCalledBranch(frame, mivRC::SUCCESS, interpreter);  // (reported above)
    mivBodyFrame& body = frames.emplace_back();
    body = frame;
    body.levels = 1;
    body.report = mivBodyFrame::kObject;
    frame.kind = mivBodyFrame::kControl;
    frame.levels = 1;
    frame.control = &command;
    frame.sequence = nullptr;
    frame.form = nullptr;
}

// The report of a failed body as the object it ran as (see
// mivBodyFrame::Report).
[[gnu::noinline]] void ReportFrameObject(const mivBodyFrame& frame, mivResult result,
                                         mivInterpreter& interpreter) {
    // The bytes are borrowed (their payload is held elsewhere): the object
    // is made NIL again before it is destroyed, so it releases nothing.
    struct Borrowed {
        mivObject object;
        ~Borrowed() { object.SetType(mivType::NIL); }
    } borrowed;
    std::memcpy(static_cast<void*>(&borrowed.object), frame.object, sizeof(mivObject));
    ReportFailure(borrowed.object, result, interpreter);
}

// Moves the name stamp on (see mivNameStampSource): the execution loop
// calls it as it starts and after each of its runs that may have run other
// objects, changed a dictionary or the dictionary stack, or attached a
// debugger.
[[gnu::always_inline]] inline void NamesMayHaveChanged(mivInterpreter& interpreter) noexcept {
    interpreter.MoveNameStamp();
}

// Commands that work on the current stack's objects and push onto the
// object stack only, and run no object themselves: the making of a list, a
// copy of the top, an element read, a size, a type, a count, the top
// object's action set or read. They change no name of their own; what they
// reach outside does: a custom type's handler (an object's copy, an
// action's check) or a debugger told of a push may add or drop entries,
// push or pop dictionaries, make another stack current or attach itself.
// So the name stamp stays where, after the run, no dictionary's entries and
// no dictionary stack changed and the object stack is the current stack
// (StackCommandWatch): the names a recursion's body reads after making or
// reading a list stay kept. (No debugger is attached either, as for CUSTOM,
// though the elements after an attach run the general way, which moves the
// stamp after each.)
[[gnu::always_inline]] inline bool LeavesNamesAsTheyWere(uint32_t code) noexcept {
    constexpr auto bit = [](uint32_t c) { return uint64_t{1} << (c - mivIntrinsic::FIRST); };
    constexpr uint64_t kCommands = bit(mivIntrinsic::START_SEQ) | bit(mivIntrinsic::END_SEQ) |
                                   bit(mivIntrinsic::COPY_TOP) | bit(mivIntrinsic::COUNT) |
                                   bit(mivIntrinsic::CNT_TO_MARK) | bit(mivIntrinsic::GET_TYPE) |
                                   bit(mivIntrinsic::GET) | bit(mivIntrinsic::SIZE) |
                                   bit(mivIntrinsic::SET_CUR_ACT) | bit(mivIntrinsic::GET_CUR_ACT);
    static_assert(mivIntrinsic::LAST - mivIntrinsic::FIRST < 64);
    const uint32_t at = code - mivIntrinsic::FIRST;
    return at < 64 && ((kCommands >> at) & 1) != 0;
}

// What a run of one of those commands may have changed names through (see
// LeavesNamesAsTheyWere).
struct StackCommandWatch {
    explicit StackCommandWatch(mivInterpreter& interpreter) noexcept
        : versions(mivDictionaryVersionSource), stackChanges(interpreter.GetDictStack().GetChangeCount()) {}
    [[nodiscard]] bool LeavesNames(mivInterpreter& interpreter) const noexcept {
        return versions == mivDictionaryVersionSource && stackChanges == interpreter.GetDictStack().GetChangeCount() &&
               mivDebugSlot == nullptr && &interpreter.GetCurrentStack() == &interpreter.GetObjectStack();
    }
    uint64_t versions;
    uint64_t stackChanges;
};

// What a command handler's run may have changed names through: a CUSTOM
// that ran one of the dispatcher's commands that change no name
// (mivInterpreter::LeftNamesAlone) with no dictionary's entries and no
// dictionary stack changed meanwhile leaves the stamp where it is (the
// counts also catch an override of the dispatcher that changes
// dictionaries itself before it runs such a command).
struct NamesWatch : StackCommandWatch {
    explicit NamesWatch(mivInterpreter& interpreter) noexcept
        : StackCommandWatch(interpreter), runs(interpreter.CustomRuns()) {}
    [[nodiscard]] bool LeftAlone(mivInterpreter& interpreter) const noexcept {
        return interpreter.LeftNamesAlone(runs) && LeavesNames(interpreter);
    }
    uint64_t runs;
};

// The entry a name stands for (FindNameEntry), found and kept in its
// element's place of a threaded form (`held`) under the name stamp (see
// mivNameStampSource). While the dictionary stack is the current stack, the
// stack steps done in place could change it: nothing is kept then.
[[gnu::always_inline]] inline mivDictEntry* HoldName(const plat::String& name, mivInterpreter& interpreter,
                                         mivHeldName& held) {
    mivDictEntry* entry = interpreter.FindNameEntry(name);
    held.entry = entry;
    held.stamp = &interpreter.GetCurrentStack() != &interpreter.GetDictStack() ? interpreter.NameStamp() : 0;
    return entry;
}
// HoldName for a name kept under another stamp: a global's entry (or a
// run-time library routine's) kept under a stamp that only calls' pushes
// and pops have moved since is kept under the current one (see
// mivInterpreter::KeptOverCalls); anything else is found again.
[[gnu::noinline]] mivDictEntry* HoldNameAgainSlow(const plat::String& name, mivInterpreter& interpreter,
                                                  mivHeldName& held) {
    if (held.entry != nullptr && interpreter.KeptOverCalls(held.stamp, name)) {
        // (Kept so for the calls to come, at whatever depth.)
        held.stamp = interpreter.OverCallsStamp();
        return held.entry;
    }
    return HoldName(name, interpreter, held);
}
// HoldNameAgainSlow, with the commonest case of a recursion first, in a
// function that keeps few of its caller's registers: a parameter or local
// of the function whose call dictionary is on top (found in another call
// of a recursion) is the entry of its place in this call's dictionary.
// (A name kept over calls is never one of a call dictionary's, so the
// order of the checks does not matter.)
[[gnu::noinline]] mivDictEntry* HoldNameAgain(const plat::String& name, mivInterpreter& interpreter,
                                              mivHeldName& held) {
    if (mivDictEntry* entry = interpreter.TopShapeEntry(name)) {
        held.entry = entry;
        held.stamp = interpreter.NameStamp();
        return entry;
    }
    return HoldNameAgainSlow(name, interpreter, held);
}
// The entry kept in `held` while the stamp is the one it was found under,
// else HoldName. Only for the execution loop's steps while the debug slot
// is empty (the general paths search every time).
[[gnu::always_inline]] inline mivDictEntry* HeldEntry(const plat::String& name, mivInterpreter& interpreter,
                                                      mivHeldName* held) {
    if (held->stamp == interpreter.NameStamp()) [[likely]] return held->entry;
    if (held->stamp == interpreter.OverCallsStamp()) return held->entry;
    if (interpreter.MayBeKeptOverCalls(held->stamp)) return HoldNameAgain(name, interpreter, *held);
    return HoldName(name, interpreter, *held);
}

// The entry a CMD names (the bound entry of its name, kept in `held` when
// given: see HeldEntry) or a CMDL links to; null for none.
[[gnu::always_inline]] inline mivDictEntry* NamedEntry(const mivObject& name, mivInterpreter& interpreter,
                                                       mivHeldName* held = nullptr) {
    if (name.GetType() == mivType::CMD)
        return held != nullptr ? HeldEntry(name.GetString(), interpreter, held)
                               : interpreter.FindNameEntry(name.GetString());
    return interpreter.GetLinkTable().Resolve(name.GetUInt());
}

// Whether an object runs as a body in place (EXMEBS of a SEQ or PROC), with
// its sequence.
[[gnu::always_inline]] inline mivSequence* BodyOf(const mivObject& object) noexcept {
    // SEQ and PROC differ in their lowest bit only: one compare of the tag.
    static_assert((mivType::SEQ ^ mivType::PROC) == 1);
    constexpr uint16_t kBodyTag = (mivType::SEQ & mivType::PROC) | mivAction::EXMEBS << 8;  // as GetTypeAction
    return (object.GetTypeAction() & ~uint16_t{1}) == kBodyTag ? object.GetSequence() : nullptr;
}

// Whether an object is INT, DEC or STR data.
[[gnu::always_inline]] inline bool IsOperandData(uint8_t type) noexcept {
    return type == mivType::INT || type == mivType::DEC || type == mivType::STR;
}

// What an operand element of a fused operation pushes: its own INT, DEC or
// STR (the form decoded it as pushed as data), or the INT, DEC or
// STR data a name's entry pushes; null where the element must run as it
// stands. `held`: the element's place in its form (see HeldEntry).
[[gnu::always_inline]] inline const mivObject* OperandValue(const mivObject& element, mivInterpreter& interpreter,
                                                            mivHeldName* held) {
    const uint8_t type = element.GetType();
    if (IsOperandData(type)) return &element;
    const mivDictEntry* entry = NamedEntry(element, interpreter, held);
    if (entry == nullptr) return nullptr;
    const mivObject& data = entry->object;
    return IsOperandData(data.GetType()) && data.QueryAction() == mivAction::POBSTK ? &data : nullptr;
}

// OperandValue that also gives the entry a CMD element's name stands for
// (`named`, left as it is for any other element).
[[gnu::always_inline]] inline const mivObject* OperandValue(const mivObject& element, mivInterpreter& interpreter,
                                                            mivDictEntry*& named, mivHeldName* held) {
    const uint8_t type = element.GetType();
    if (IsOperandData(type)) return &element;
    mivDictEntry* entry = NamedEntry(element, interpreter, held);
    if (entry == nullptr) return nullptr;
    if (type == mivType::CMD) named = entry;
    const mivObject& data = entry->object;
    return IsOperandData(data.GetType()) && data.QueryAction() == mivAction::POBSTK ? &data : nullptr;
}

// The entry the command finds for a text with n = 1 (the newest entry of
// the text in the topmost dictionary that has one: the entry a name of the
// same text stands for), kept in `held` as HeldEntry keeps a name's. Null
// where the command must run as it stands: no such entry, an empty text
// (the top dictionary's newest entry), or a dispatcher that does not run
// the built-in command for the code (DirectCustom gives none), which is
// asked again at every look-up so found (the stamp kept is 0).
[[gnu::noinline]] mivDictEntry* HoldEntryByText(const plat::String& text, mivInterpreter& interpreter,
                                                mivHeldName& held) {
    if (text.IsEmpty() || interpreter.DirectCustom(kEntryByTextCode) == nullptr) {
        held.entry = nullptr;
        held.stamp = 0;
        return nullptr;
    }
    if (held.stamp == interpreter.OverCallsStamp()) return held.entry;
    if (interpreter.MayBeKeptOverCalls(held.stamp)) return HoldNameAgain(text, interpreter, held);
    return HoldName(text, interpreter, held);
}
// HoldEntryByText for the text element `text` (see IsEntryByText), the
// entry kept while the name stamp is the one it was found under. Only for
// the execution loop's steps while the debug slot is empty.
[[gnu::always_inline]] inline mivDictEntry* EntryByText(const mivObject& text, mivInterpreter& interpreter,
                                                        mivHeldName* held) {
    if (held->stamp == interpreter.NameStamp()) [[likely]] return held->entry;
    return HoldEntryByText(text.GetString(), interpreter, *held);
}

// The object of the entry that command 141 finds (with no count) for the
// text the entry of the name `name` holds (`custom 141 k`): that entry as a
// name of the text finds it (FindNameEntry), as HoldEntryByText answers
// for a written text. Null where the elements must run as they stand: the
// name bound to nothing or to anything but a text pushed as it is, the
// empty text, a text bound to nothing or to an object not pushed as it is,
// a dispatcher that does not run the built-in command. Only for the
// execution loop's steps while the debug slot is empty.
[[gnu::noinline]] const mivObject* EntryByName(const mivObject& name, mivInterpreter& interpreter,
                                               mivHeldName* held) {
    const mivDictEntry* const named = NamedEntry(name, interpreter, held);
    if (named == nullptr || named->object.GetType() != mivType::STR ||
        named->object.QueryAction() != mivAction::POBSTK)
        return nullptr;
    const plat::String& text = named->object.GetString();
    if (text.IsEmpty() || interpreter.DirectCustom(kEntryByTextCode) == nullptr) return nullptr;
    const mivDictEntry* const entry = interpreter.FindNameEntry(text);
    if (entry == nullptr || entry->object.QueryAction() != mivAction::POBSTK) return nullptr;
    return &entry->object;
}

// The elements of a kEntryByText step from the text `text` at once: a copy
// of the entry the text names pushed as the command pushes it (a new
// object assigned the entry's, then pushed); false, with nothing changed,
// where they must run as they stand (see HoldEntryByText; no room in the
// stack's top block). Only for the execution loop with the debug slot
// empty and the command's level free.
[[gnu::noinline]] bool PushEntryByText(const mivObject& text, mivInterpreter& interpreter, mivObjectStack& objects,
                                       mivHeldName* held) {
    const mivDictEntry* entry = EntryByText(text, interpreter, held);
    if (entry == nullptr) return false;
    const mivObject& source = entry->object;
    const uint8_t type = source.GetType();
    if ((type == mivType::SEQ || type == mivType::PROC) && source.GetSequence() != nullptr) {
        // A body or list (a procedure fetched to be run): the bytes and one
        // count up, as the assignment into a new object makes the copy.
        void* const slot = objects.TryPushStorage();
        if (slot == nullptr) return false;
        std::memcpy(slot, static_cast<const void*>(&source), sizeof(mivObject));
        source.GetSequence()->AddRef();
        return true;
    }
    mivObject* pushed = objects.TryPushNew();
    if (pushed == nullptr) return false;
    *pushed = source;
    return true;
}

// What the operand of a fused operation that copies a stack object (an INT
// n, then COPY_ANY) pushes: the object n places down when COPY_ANY runs,
// with `above` objects (the MARK, the count, and the first operand when
// this is the second) above the stack as it was before the operation;
// `first` is the first operand's value (null while the first operand is
// looked at). Only INT, DEC and STR data; null where the elements must
// run as they stand (COPY_ANY working on another stack, other data there,
// or the object outside the storage block of the top object).
[[gnu::always_inline]] inline const mivObject* CopiedOperand(const mivObject* e, int32_t above,
                                                         const mivObject* first, mivInterpreter& interpreter,
                                                         mivObjectStack& objects) {
    if (&interpreter.GetCurrentStack() != &objects) return nullptr;
    const int32_t n = e[0].GetInt();
    const mivObject* copied;
    if (n >= above)
        copied = objects.TopRun(static_cast<uint32_t>(n - above) + 1);
    else if (n == 1 && first != nullptr)
        copied = first;  // the first operand lies just below the count
    else
        return nullptr;  // the count itself or the MARK
    if (copied == nullptr) return nullptr;
    return IsOperandData(copied->GetType()) ? copied : nullptr;
}

// Two texts (STR) equal unit for unit, as the fold's equality finds them.
[[gnu::always_inline]] inline bool SameText(const mivObject& a, const mivObject& b) noexcept {
    const plat::String& x = a.GetString();
    const plat::String& y = b.GetString();
    if (x.c_str() == y.c_str()) return true;
    const int length = x.GetLength();
    return length == y.GetLength() &&
           std::memcmp(x.c_str(), y.c_str(), static_cast<size_t>(length) * sizeof(char16_t)) == 0;
}

// The truth of two texts (STR, a on top) asked equal or unequal, as the
// general fold answers it (mivCompareObjects), without its call; false
// for any other operator or operands.
[[gnu::always_inline]] inline bool TextsEqualTruth(uint32_t op, const mivObject& a, const mivObject& b,
                                                   bool& truth) noexcept {
    if (a.GetType() != mivType::STR || b.GetType() != mivType::STR || (op != mivOp::EQUAL && op != mivOp::N_EQUAL))
        return false;
    truth = SameText(a, b) == (op == mivOp::EQUAL);
    return true;
}

// The truth of a comparison of two operands (a on top) of which at least
// one is a text (STR, the other INT, DEC or STR data), as the general fold
// answers it (mivCompareObjects); false for any other operator or
// operands (numbers go through mivFoldValues).
[[gnu::always_inline]] inline bool CompareWithText(uint32_t op, const mivObject& a, const mivObject& b,
                                                   bool& truth) {
    return mivIsComparison(op) && (a.GetType() == mivType::STR || b.GetType() == mivType::STR) &&
           IsOperandData(a.GetType()) && IsOperandData(b.GetType()) &&
           mivCompareObjects(op, a, b, truth) == mivRC::SUCCESS;
}

// `s := ( s + t )` where nothing but the entry of s holds its text: t's
// text (a text or a number) is appended to it where it lies, and the entry
// ends as the assignment of the sum leaves it (a fresh text: no attached
// procedures, position 0, 0, -1), instead of the sum being made as a copy
// (the push of s shares the text) and moved into the entry. `sum` is the
// operand pushed second (the left one), `added` the other. False, with
// nothing changed, for anything else.
// `entry`: the entry of the label's name when the caller knows it, else null.
[[gnu::noinline]] bool AppendInPlace(const mivObject* sum, const mivObject* added, uint32_t op,
                                     const mivObject& label, mivDictEntry* entry, mivInterpreter& interpreter) {
    if (op != mivOp::ADD || sum->GetType() != mivType::STR || sum == added) return false;
    if (entry == nullptr) entry = interpreter.FindNameEntry(label.GetString());
    if (entry == nullptr || &entry->object != sum) return false;
    mivObject& target = entry->object;
    if (target.GetString().RefCount() != 1) return false;
    if (added->GetType() == mivType::STR) {
        // Its characters as they stand (what mivObjectText gives for a
        // text), appended from where they lie: no other text shares the
        // target's characters, so they lie elsewhere.
        target.GetString() += added->GetString().View();
    } else {
        plat::String tail;
        if (!mivObjectText(*added, tail)) return false;
        target.GetString() += tail;
    }
    target.SetAttachedProcs(0);
    target.ResetPosition();
    return true;
}

// `x := ( a + b )` where one operand is a text and the other a text or a
// number: the join made as the general fold makes it (mivObject::Add over
// copies of the two operands as their pushes leave them, so that no
// operand's text is taken over) and moved into the entry, as the
// assignment moves it. False, with nothing changed, for any other operator
// or operands, for a text so long that the join might fail (the general
// fold then runs and fails as it does), and where the entry holds anything
// but a number or a text (what else it holds may stand for a body whose
// forms are kept: the general assignment takes it over).
// `entry`: the entry of the label's name when the caller knows it, else
// null (found here, as the assignment finds it: `held` is the label's place
// in its form).
[[gnu::noinline]] bool JoinIntoEntry(uint32_t op, const mivObject& a, const mivObject& b, mivDictEntry* entry,
                                     const plat::String& label, mivInterpreter& interpreter, mivHeldName* held) {
    constexpr int kLongest = 1 << 20;  // units of a text joined here
    if (op != mivOp::ADD) return false;
    if (entry == nullptr) entry = HeldEntry(label, interpreter, held);
    if (entry == nullptr || !IsOperandData(entry->object.GetType())) return false;
    const uint8_t ta = a.GetType(), tb = b.GetType();
    if ((ta != mivType::STR && tb != mivType::STR) || !IsOperandData(ta) || !IsOperandData(tb)) return false;
    if ((ta == mivType::STR && a.GetString().GetLength() > kLongest) ||
        (tb == mivType::STR && b.GetString().GetLength() > kLongest))
        return false;
    // The entry's own text, held nowhere else and not much longer than the
    // join: the join is written into its characters, with no new text made
    // and none released; the entry then stands as the general run leaves it
    // (a fresh text pushed as data: no attached procedures, position 0, 0,
    // -1).
    constexpr uint16_t kTextPushed = mivType::STR | mivAction::POBSTK << 8;  // as GetTypeAction
    mivObject& target = entry->object;
    if (target.GetTypeAction() == kTextPushed && &target != &a && &target != &b &&
        target.GetString().RefCount() == 1 &&
        static_cast<uint32_t>(target.GetString().GetLength()) <=
            2 * (static_cast<uint32_t>(ta == mivType::STR ? a.GetString().GetLength() : 0) +
                 static_cast<uint32_t>(tb == mivType::STR ? b.GetString().GetLength() : 0)) + 32 &&
        mivJoinInto(target.GetString(), a, b, 2 * kLongest)) {
        target.SetAttachedProcs(0);
        target.ResetPosition();
        return true;
    }
    mivObject joined, right;
    joined = a;
    right = b;
    if (joined.Add(joined, right) != mivRC::SUCCESS) return false;
    entry->object.TakeFrom(joined);
    return true;
}

// Stores a fresh plain object into an entry's object, as moving it there
// from the stack does.
[[gnu::always_inline]] inline void StorePlain(mivObject& target, uint8_t type, uint64_t raw) {
    if (target.HasPayload()) {
        mivObject value;
        mivObject::MakePlainAt(&value, type, raw);  // over a NIL object: it owns nothing
        target.TakeFrom(value);
    } else {
        mivObject::MakePlainAt(&target, type, raw);
    }
}

// What ComputeOperation came to.
enum class Computed : uint8_t {
    kNo,     // nothing changed: the elements run one by one
    kValue,  // the result, to be pushed or stored
    kDone,   // done (a text appended in place)
};

// The position of the operator in an operation of the shape.
template <uint8_t shape>
inline constexpr int32_t kOperatorAt =
    (shape & mivOperationShape::kOperatorLast) != 0
        ? 3 + (shape & mivOperationShape::kFirstCopied) + (shape & mivOperationShape::kSecondCopied) / 2
        : 2 + (shape & mivOperationShape::kFirstCopied);
// The position of the operand pushed second.
template <uint8_t shape>
inline constexpr int32_t kSecondAt = (shape & mivOperationShape::kOperatorLast) != 0
                                         ? 2 + (shape & mivOperationShape::kFirstCopied)
                                         : kOperatorAt<shape> + 1;

// The operands of `( x op y )` as the valid form decoded its elements: `a`
// (pushed second, the top) and `b`; false, with nothing changed, where
// the elements must run one by one. The caller has checked that the
// elements lie side by side, that two more nesting levels can be entered
// and that the object stack allows in-place work. `held`: the places of
// the elements from e in their form (see HeldEntry).
template <uint8_t shape>
[[gnu::always_inline]] inline bool OperationOperands(const mivObject* e, mivInterpreter& interpreter,
                                                     mivObjectStack& objects, const mivObject*& a,
                                                     const mivObject*& b, mivHeldName* held) {
    using namespace mivOperationShape;
    constexpr int32_t second = kSecondAt<shape>;
    // The first operand is pushed above the MARK, the second above both.
    b = (shape & kFirstCopied) != 0 ? CopiedOperand(e + 1, 2, nullptr, interpreter, objects)
                                    : OperandValue(e[1], interpreter, held + 1);
    if (b == nullptr) return false;
    a = (shape & kSecondCopied) != 0 ? CopiedOperand(e + second, 3, b, interpreter, objects)
                                     : OperandValue(e[second], interpreter, held + second);
    return a != nullptr;
}

// OperationOperands for an operation whose result is assigned to a name:
// also `target`, the entry of that name when an operand is a CMD of the
// same text (`x := ( x op y )`; the threaded form makes such a label share
// the operand's text, see ShareAssignedName): its look-up has just found
// it, and nothing has run since that could change the answer. Null
// otherwise (the caller looks the name up).
template <uint8_t shape>
[[gnu::always_inline]] inline bool AssignedOperands(const mivObject* e, mivInterpreter& interpreter,
                                                    mivObjectStack& objects, const mivObject*& a,
                                                    const mivObject*& b, mivDictEntry*& target, mivHeldName* held) {
    using namespace mivOperationShape;
    static_assert((shape & kAssigned) != 0);
    constexpr int32_t second = kSecondAt<shape>;
    constexpr int32_t name = Span(shape) - 2;
    mivDictEntry* namedB = nullptr;
    mivDictEntry* namedA = nullptr;
    b = (shape & kFirstCopied) != 0 ? CopiedOperand(e + 1, 2, nullptr, interpreter, objects)
                                    : OperandValue(e[1], interpreter, namedB, held + 1);
    if (b == nullptr) return false;
    a = (shape & kSecondCopied) != 0 ? CopiedOperand(e + second, 3, b, interpreter, objects)
                                     : OperandValue(e[second], interpreter, namedA, held + second);
    if (a == nullptr) return false;
    const plat::String& label = e[name].GetString();
    if (namedB != nullptr && e[1].GetString().c_str() == label.c_str())
        target = namedB;
    else if (namedA != nullptr && e[second].GetString().c_str() == label.c_str())
        target = namedA;
    return true;
}

// The elements of `( x op y )` (and the assignment after them) at once,
// as the valid form decoded them: the operands' values found and the
// result computed, before anything changes (see OperationOperands).
template <uint8_t shape>
[[gnu::always_inline]] inline Computed ComputeOperation(const mivObject* e, mivInterpreter& interpreter,
                                                        mivObjectStack& objects, uint8_t& type, uint64_t& raw,
                                                        mivDictEntry*& target, mivHeldName* held) {
    using namespace mivOperationShape;
    constexpr int32_t op = kOperatorAt<shape>;
    constexpr bool assigned = (shape & kAssigned) != 0;
    constexpr int32_t end = Span(shape) - 1 - (assigned ? 2 : 0);  // END_OP
    static_assert(end == kSecondAt<shape> + 1 + (shape & kSecondCopied) / 2 ||
                  end == op + 1);
    static_assert(end + 1 + (assigned ? 2 : 0) == Span(shape));
    const mivObject* a;
    const mivObject* b;
    if constexpr (assigned) {
        if (!AssignedOperands<shape>(e, interpreter, objects, a, b, target, held)) return Computed::kNo;
    } else {
        if (!OperationOperands<shape>(e, interpreter, objects, a, b, held)) return Computed::kNo;
    }
    if (mivFoldValues(e[op].GetUInt(), *a, *b, type, raw)) return Computed::kValue;
    // A copied operand is a number or a text; a name's text may grow in
    // place.
    if constexpr (assigned && (shape & kSecondCopied) == 0)
        if (AppendInPlace(a, b, e[op].GetUInt(), e[end + 1], target, interpreter)) return Computed::kDone;
    // A comparison with a text: its INT truth, as the fold leaves it.
    if (bool truth; CompareWithText(e[op].GetUInt(), *a, *b, truth)) {
        type = mivType::INT;
        raw = truth ? 0xFFFFFFFFu : 0u;
        return Computed::kValue;
    }
    return Computed::kNo;
}

// An assigned operation that ComputeOperation left to the elements: a join
// made and stored at once where it is one (JoinIntoEntry), so that the
// assignment needs no general run (which counts as a change of names and
// drops what loops keep); the operation's span, else 0 with nothing
// changed. (Apart from RunOperationGeneral, whose commoner cases need
// none of its registers.)
template <uint8_t shape>
[[gnu::noinline]] int32_t RunJoinAssigned(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    using namespace mivOperationShape;
    constexpr int32_t name = Span(shape) - 2;
    const mivObject* a;
    const mivObject* b;
    mivDictEntry* target = nullptr;
    if (!AssignedOperands<shape>(e, interpreter, interpreter.GetObjectStack(), a, b, target, held)) return 0;
    return JoinIntoEntry(e[kOperatorAt<shape>].GetUInt(), *a, *b, target, e[name].GetString(), interpreter,
                         held + name)
               ? Span(shape)
               : 0;
}

// An operation whose result is pushed that ComputeOperation left to the
// elements: a join of a text with a text or a number (`( "k" + i )`) made
// as the general fold makes it (mivObject::Add over copies of the two
// operands as their pushes leave them) and pushed, as the fold leaves it in
// the MARK's place. The operation's span; 0, with nothing changed, for any
// other operator or operands and for texts so long that the join might fail
// (the general fold then runs and fails as it does).
template <uint8_t shape>
[[gnu::noinline]] int32_t RunJoinPushed(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    constexpr int32_t kLongest = 1 << 20;  // units of a text joined here
    if (e[kOperatorAt<shape>].GetUInt() != mivOp::ADD) return 0;
    mivObjectStack& objects = interpreter.GetObjectStack();
    const mivObject* a;
    const mivObject* b;
    if (!OperationOperands<shape>(e, interpreter, objects, a, b, held)) return 0;
    const uint8_t ta = a->GetType(), tb = b->GetType();
    if ((ta != mivType::STR && tb != mivType::STR) || !IsOperandData(ta) || !IsOperandData(tb)) return 0;
    if ((ta == mivType::STR && a->GetString().GetLength() > kLongest) ||
        (tb == mivType::STR && b->GetString().GetLength() > kLongest))
        return 0;
    mivObject joined, right;
    joined = *a;
    right = *b;
    if (joined.Add(joined, right) != mivRC::SUCCESS) return 0;
    void* const slot = objects.TryPushStorage<true>();
    if (slot == nullptr) return 0;
    new (slot) mivObject(std::move(joined));
    return mivOperationShape::Span(shape);
}

// The kept names of an operation's named operands (not copied) brought to
// the current stamp where each is a local found at its place in the
// dictionary on top (through the dictionary's shape, see
// mivInterpreter::TopShapeEntry): true where one was and every named
// operand is now kept under the current stamp, so that the quick case may
// be tried again. Out of the execution loop: only the general runners
// reach it.
[[gnu::always_inline]] inline void OperandAtPlace(const mivObject& element, mivHeldName& held, uint64_t stamp,
                                                  const mivInterpreter& interpreter, bool& found, bool& all) noexcept {
    if (element.GetType() != mivType::CMD || held.stamp == stamp) return;
    // (A name kept over calls is no call dictionary's: no place to look at.)
    if (held.stamp == interpreter.OverCallsStamp()) {
        all = false;
        return;
    }
    if (mivDictEntry* local = interpreter.TopShapeEntry(element.GetString())) {
        held.entry = local;
        held.stamp = stamp;
        found = true;
    } else {
        all = false;
    }
}
template <uint8_t shape>
[[gnu::always_inline]] inline bool OperandsAtPlaces(const mivObject* e, const mivInterpreter& interpreter,
                                                    mivHeldName* held) noexcept {
    using namespace mivOperationShape;
    const uint64_t stamp = interpreter.NameStamp();
    bool found = false;
    bool all = true;
    if constexpr ((shape & kFirstCopied) == 0) OperandAtPlace(e[1], held[1], stamp, interpreter, found, all);
    if constexpr ((shape & kSecondCopied) == 0)
        OperandAtPlace(e[kSecondAt<shape>], held[kSecondAt<shape>], stamp, interpreter, found, all);
    return found && all;
}

// ComputeOperation with the result pushed, or stored into the bound entry
// of the name when assigned, over the elements from e (a valid form's
// operation: its elements lie side by side). The elements done (the
// operation's span); 0, with nothing changed, where the elements must run
// one by one. Only for a caller that has seen the debug slot empty (the
// execution loop). `held`: the places of the elements from e in their form
// (see HeldEntry).
template <uint8_t shape>
[[gnu::noinline]] int32_t RunOperationGeneral(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    constexpr int32_t span = mivOperationShape::Span(shape);
    uint8_t type;
    uint64_t raw;
    mivDictEntry* target = nullptr;
    const Computed computed = ComputeOperation<shape>(e, interpreter, objects, type, raw, target, held);
    if (computed == Computed::kNo) {
        if constexpr ((shape & mivOperationShape::kAssigned) != 0)
            return RunJoinAssigned<shape>(e, interpreter, held);
        else
            return RunJoinPushed<shape>(e, interpreter, held);
    }
    if (computed != Computed::kValue) return computed == Computed::kDone ? span : 0;
    if constexpr ((shape & mivOperationShape::kAssigned) != 0) {
        constexpr int32_t name = span - 2;
        if (target == nullptr) target = HeldEntry(e[name].GetString(), interpreter, held + name);
        if (mivDictEntry* entry = target) {
            StorePlain(entry->object, type, raw);
            return span;
        }
        // Not bound: the elements run one by one (the assignment takes its
        // general path).
        return 0;
    }
    return objects.TryPushPlain<true>(type, raw) ? span : 0;
}

// An INT operand of a fused operation had at once: the element's own INT,
// or the INT data the entry kept for a CMD element's name (`held`) under
// the current name stamp gives; null otherwise (RunOperationGeneral then
// looks at it the long way).
[[gnu::always_inline]] inline const mivObject* KeptIntOperand(const mivObject& element, uint64_t stamp,
                                                              const mivHeldName* held) noexcept {
    constexpr uint16_t kIntPushed = mivType::INT | mivAction::POBSTK << 8;  // as GetTypeAction
    const uint8_t type = element.GetType();
    if (type == mivType::INT) return &element;
    if (type != mivType::CMD || held->stamp != stamp || held->entry == nullptr) return nullptr;
    const mivObject& data = held->entry->object;
    return data.GetTypeAction() == kIntPushed ? &data : nullptr;
}

// The operands of an operation of the shape as INT objects had at once:
// `b` (pushed first) and `a` (the top), each a number, a copy of a stack
// object (CopiedOperand) or the data of a name kept under `stamp`
// (KeptIntOperand). False, with nothing changed, where either is anything
// else (the general runner then looks at them the long way). Shared by
// RunOperation and AnswerOperation.
template <uint8_t shape>
[[gnu::always_inline]] inline bool IntOperands(const mivObject* e, mivInterpreter& interpreter,
                                               mivObjectStack& objects, uint64_t stamp, const mivHeldName* held,
                                               const mivObject*& a, const mivObject*& b) {
    using namespace mivOperationShape;
    constexpr int32_t second = kSecondAt<shape>;
    if constexpr ((shape & kFirstCopied) != 0) {
        b = CopiedOperand(e + 1, 2, nullptr, interpreter, objects);
        if (b == nullptr || b->GetType() != mivType::INT) return false;
    } else {
        b = KeptIntOperand(e[1], stamp, held + 1);
        if (b == nullptr) return false;
    }
    if constexpr ((shape & kSecondCopied) != 0) {
        a = CopiedOperand(e + second, 3, b, interpreter, objects);
        return a != nullptr && a->GetType() == mivType::INT;
    } else {
        a = KeptIntOperand(e[second], stamp, held + second);
        return a != nullptr;
    }
}

// The fold of two INT (x on top) by an operator that adds, subtracts,
// multiplies or compares, as mivFoldValues gives it; false for the others.
// `additionFirst`: addition, the commonest operator of an assignment
// (counters, sums), tested ahead of the switch's own tests (which put
// subtraction first, the commonest in a pushed result: arguments).
template <bool additionFirst = false>
[[gnu::always_inline]] inline bool FoldInts(uint32_t op, int32_t x, int32_t y, uint32_t& raw) noexcept {
    if (additionFirst && op == mivOp::ADD) [[likely]] {
        raw = static_cast<uint32_t>(mivWrapAdd(x, y));
        return true;
    }
    switch (op) {
    case mivOp::ADD: raw = static_cast<uint32_t>(mivWrapAdd(x, y)); return true;
    case mivOp::SUB: raw = static_cast<uint32_t>(mivWrapSub(x, y)); return true;
    case mivOp::MULT: raw = static_cast<uint32_t>(mivWrapMul(x, y)); return true;
    default: {
        bool truth;
        if (!mivCompareInts(op, x, y, truth)) return false;
        raw = truth ? 0xFFFFFFFFu : 0u;
        return true;
    }
    }
}

// An INT operand of a fused operation whose name is not kept under the
// current stamp, had at once where it is a local of the call dictionary on
// top found at its place (mivInterpreter::TopShapeEntry; the kept name
// brought to the stamp, as OperandAtPlace does) or a name kept over calls
// (a global read inside the calls, as HeldEntry answers it); null
// otherwise, with a kept name brought to the stamp at most.
[[gnu::always_inline]] inline const mivObject* PlacedIntOperand(const mivObject& element, mivHeldName& held,
                                                                uint64_t stamp,
                                                                const mivInterpreter& interpreter) noexcept {
    constexpr uint16_t kIntPushed = mivType::INT | mivAction::POBSTK << 8;  // as GetTypeAction
    const uint8_t type = element.GetType();
    if (type == mivType::INT) return &element;
    if (type != mivType::CMD) return nullptr;
    if (held.stamp != stamp && held.stamp != interpreter.OverCallsStamp()) {
        mivDictEntry* local = interpreter.TopShapeEntry(element.GetString());
        if (local == nullptr) return nullptr;
        held.entry = local;
        held.stamp = stamp;
    }
    if (held.entry == nullptr) return nullptr;
    const mivObject& data = held.entry->object;
    return data.GetTypeAction() == kIntPushed ? &data : nullptr;
}

// RunOperation's quick case for an operation whose result is pushed, its
// named operands had by PlacedIntOperand: the operands of a recursion's
// call read in its own dictionary (the names were last kept in a call at
// another depth); else RunOperationGeneral (kept names brought to the
// current stamp at most). Small, so that its look at the places costs few
// saved registers.
template <uint8_t shape>
[[gnu::noinline]] int32_t RunOperationAtPlaces(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    using namespace mivOperationShape;
    static_assert((shape & kAssigned) == 0);
    constexpr int32_t second = kSecondAt<shape>;
    mivObjectStack& objects = interpreter.GetObjectStack();
    const uint64_t stamp = interpreter.NameStamp();
    const mivObject* b;
    if constexpr ((shape & kFirstCopied) != 0)
        b = CopiedOperand(e + 1, 2, nullptr, interpreter, objects);
    else
        b = PlacedIntOperand(e[1], held[1], stamp, interpreter);
    if (b == nullptr || b->GetType() != mivType::INT) return RunOperationGeneral<shape>(e, interpreter, held);
    const mivObject* a;
    if constexpr ((shape & kSecondCopied) != 0)
        a = CopiedOperand(e + second, 3, b, interpreter, objects);
    else
        a = PlacedIntOperand(e[second], held[second], stamp, interpreter);
    uint32_t raw;
    if (a == nullptr || a->GetType() != mivType::INT ||
        !FoldInts(e[kOperatorAt<shape>].GetUInt(), a->GetInt(), b->GetInt(), raw))
        return RunOperationGeneral<shape>(e, interpreter, held);
    return objects.TryPushPlain<true>(mivType::INT, raw) ? Span(shape) : 0;
}
// Where RunOperation goes when its quick case does not hold: for a pushed
// result with a named operand, the places first.
template <uint8_t shape>
[[gnu::always_inline]] inline int32_t RunOperationElse(const mivObject* e, mivInterpreter& interpreter,
                                                       mivHeldName* held) {
    using namespace mivOperationShape;
    if constexpr ((shape & kAssigned) == 0 && (shape & (kFirstCopied | kSecondCopied)) != (kFirstCopied | kSecondCopied))
        return RunOperationAtPlaces<shape>(e, interpreter, held);
    else
        return RunOperationGeneral<shape>(e, interpreter, held);
}

// RunOperationGeneral, with its commonest case done first: INT operands
// (numbers, copies, or names kept under the current stamp), an operator
// FoldInts folds, and a result pushed or stored into a kept entry that owns
// nothing. This case calls nothing, so it needs no registers saved; all
// else goes the general way, which starts again from the beginning (nothing
// has changed here).
template <uint8_t shape>
int32_t RunOperation(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    using namespace mivOperationShape;
    constexpr int32_t op = kOperatorAt<shape>;
    constexpr int32_t span = Span(shape);
    mivObjectStack& objects = interpreter.GetObjectStack();
    const uint64_t stamp = interpreter.NameStamp();
    const mivObject* a;
    const mivObject* b;
    if (!IntOperands<shape>(e, interpreter, objects, stamp, held, a, b))
        return RunOperationElse<shape>(e, interpreter, held);
    uint32_t raw;
    if (!FoldInts<(shape & kAssigned) != 0>(e[op].GetUInt(), a->GetInt(), b->GetInt(), raw))
        return RunOperationGeneral<shape>(e, interpreter, held);
    if constexpr ((shape & kAssigned) != 0) {
        // The name's entry: that of an operand of the same text (see
        // AssignedOperands; its INT owns nothing), else the one kept for
        // the label.
        constexpr int32_t name = span - 2;
        const plat::String& label = e[name].GetString();
        mivDictEntry* target;
        if ((shape & kFirstCopied) == 0 && e[1].GetType() == mivType::CMD &&
            e[1].GetString().c_str() == label.c_str()) {
            target = held[1].entry;
        } else if ((shape & kSecondCopied) == 0 && e[kSecondAt<shape>].GetType() == mivType::CMD &&
                   e[kSecondAt<shape>].GetString().c_str() == label.c_str()) {
            target = held[kSecondAt<shape>].entry;
        } else {
            target = held[name].entry;
            if (held[name].stamp != stamp || target == nullptr || target->object.HasPayload())
                return RunOperationGeneral<shape>(e, interpreter, held);
        }
        mivObject::MakePlainAt(&target->object, mivType::INT, raw);
        return span;
    } else {
        return objects.TryPushPlain<true>(mivType::INT, raw) ? span : 0;
    }
}

// START_OP, SWAP, a name whose entry pushes a sequence, ADD pushed, END_OP
// (kTopFolded, `start_op , swap , s , end_op &add`: an append to a
// sequence in a variable) at once: the top object (`top`, on the object
// stack, the current one) moves into the sequence as its last element and
// its slot takes the sequence object the name pushes, as the elements
// leave them (the name's push, then END_OP's append where the objects lie).
// The five elements done; 0, with nothing changed, for any other operator,
// name or data, and for a top that is a MARK 0 (END_OP folds that another
// way).
// `entry`: the entry the name stands for (null for none).
// The append of AppendTopToNamed once its operator and name are known:
// `data` (a name's entry's object) a sequence pushed as data, and `top`
// no MARK 0. False, with nothing changed, otherwise.
[[gnu::always_inline]] inline bool AppendTopToData(const mivObject& data, mivObjectStack& objects, mivObject& top) {
    constexpr uint16_t kSeqPushed = mivType::SEQ | mivAction::POBSTK << 8;  // as GetTypeAction
    mivSequence* const sequence = data.GetSequence();
    if (data.GetTypeAction() != kSeqPushed || sequence == nullptr ||
        (top.GetType() == mivType::MARK && top.GetUInt() == 0))
        return false;
    sequence->AddRef();     // the reference the name's push makes
    sequence->MoveIn(top);  // (top left NIL, owning nothing)
    // The top's slot takes the pushed copy: the entry's bytes, the
    // sequence shared (as the copy of the push makes it).
    std::memcpy(static_cast<void*>(&top), static_cast<const void*>(&data), sizeof(mivObject));
    objects.NoteTopReplaced();
    return true;
}

[[gnu::noinline]] int32_t AppendTopToNamed(const mivObject* e, const mivDictEntry* entry, mivObjectStack& objects,
                                           mivObject& top) {
    if (entry == nullptr || e[3].GetUInt() != mivOp::ADD || e[2].GetType() != mivType::CMD ||
        !AppendTopToData(entry->object, objects, top))
        return 0;
    return mivOperationShape::Span(mivOperationShape::kTopFolded);
}

// START_OP, SWAP, operand, operator pushed, END_OP (kTopFolded) at once:
// the object on top (INT or DEC) becomes the fold of the operand with it,
// where it lies, as the elements leave it (the MARK under it, the operand
// and the operator pushed, folded into one fresh result in the MARK's
// place). The five elements done; 0, with nothing changed, where they must
// run one by one (the same callers and checks as RunOperation; SWAP works
// on the current stack, so that must be the object stack).
[[gnu::noinline]] int32_t RunTopFoldedGeneral(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (&interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
        return 0;
    mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr) return 0;
    mivDictEntry* named = nullptr;
    const mivObject* operand = OperandValue(e[2], interpreter, named, held + 2);
    if (operand == nullptr) return AppendTopToNamed(e, named, objects, *top);
    uint8_t type;
    uint64_t raw;
    // The operand is pushed above the old top: it is the fold's top.
    if (!mivFoldValues(e[3].GetUInt(), *operand, *top, type, raw)) return 0;
    mivObject::MakePlainAt(top, type, raw);  // an INT or DEC: it owns nothing
    return mivOperationShape::Span(mivOperationShape::kTopFolded);
}

// RunTopFoldedGeneral, with its commonest case done first (as in
// RunOperation): an INT on top folded with an INT operand (a number or a
// name kept under the current stamp) by an operator FoldInts folds.
int32_t RunTopFolded(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (&interpreter.GetCurrentStack() == &objects && interpreter.GetOperatorStack().InPlaceReady<true>()) {
        mivObject* top = objects.InPlaceRun<true>(1);
        const mivObject* operand = KeptIntOperand(e[2], interpreter.NameStamp(), held + 2);
        uint32_t raw;
        // The operand is pushed above the old top: it is the fold's top.
        if (top != nullptr && operand != nullptr && top->GetType() == mivType::INT &&
            FoldInts(e[3].GetUInt(), operand->GetInt(), top->GetInt(), raw)) {
            mivObject::MakePlainAt(top, mivType::INT, raw);  // over an INT: it owned nothing
            return mivOperationShape::Span(mivOperationShape::kTopFolded);
        }
    }
    return RunTopFoldedGeneral(e, interpreter, held);
}

// START_OP, SWAP, a text pushed, SWAP, ADD pushed, END_OP (kTopThenText,
// `start_op , swap , "k" , swap , end_op &add`) or START_OP, SWAP, a text
// pushed, ADD pushed, END_OP (kTextThenTop) at once: the object on top (INT,
// DEC or STR) becomes the join where it lies, made by the addition the
// fold runs (mivObject::Add: the same text and a fresh STR object), as the
// elements leave it. The elements done; 0, with nothing changed, for any
// other top and where they must run one by one (the same checks as
// RunTopFoldedGeneral).
template <uint8_t shape>
[[gnu::noinline]] int32_t RunTextJoin(const mivObject* e, mivInterpreter& interpreter, mivHeldName*) {
    constexpr int32_t span = mivOperationShape::Span(shape);
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (e[span - 2].GetUInt() != mivOp::ADD || e[2].GetType() != mivType::STR ||
        &interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
        return 0;
    mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr) return 0;
    const uint8_t type = top->GetType();
    if (type != mivType::INT && type != mivType::DEC && type != mivType::STR) return 0;
    // (Add joins these with a text and answers SUCCESS.)
    if constexpr (shape == mivOperationShape::kTopThenText) {
        // The text is only read (the top's own text may grow in place, as
        // in the fold).
        static_cast<void>(top->Add(*top, const_cast<mivObject&>(e[2])));
    } else {
        // The pushed copy (it shares the element's text, so the join never
        // takes that text over).
        mivObject joined;
        joined = e[2];
        static_cast<void>(joined.Add(joined, *top));
        *top = std::move(joined);
    }
    objects.NoteTopReplaced();
    return span;
}

// RunOperation for each shape.
using OperationRunner = int32_t (*)(const mivObject*, mivInterpreter&, mivHeldName*);
// (No step has the other shapes between kTopFolded and kOperatorLast.)

// n INT operands folded from the last to the first by ADD, SUB or (any other
// operator) MULT, wrapping as the operators do.
inline int32_t FoldIntsFromLast(uint32_t op, const int32_t* values, int32_t n) noexcept {
    int32_t x = values[n - 1];
    switch (op) {
    case mivOp::ADD:
        for (int32_t k = n - 2; k >= 0; --k) x = mivWrapAdd(x, values[k]);
        break;
    case mivOp::SUB:
        for (int32_t k = n - 2; k >= 0; --k) x = mivWrapSub(x, values[k]);
        break;
    default:
        for (int32_t k = n - 2; k >= 0; --k) x = mivWrapMul(x, values[k]);
        break;
    }
    return x;
}

// RunManyOperands' commonest case in a called body: every operand an INT,
// a number or a copy (INT n, COPY_ANY) of an operand before it or of an
// object in the top block below the operation, the fold by ADD, SUB or
// MULT, the result pushed. The objects are read straight from the top
// block (their places found once from its end), the operators but the
// last pushed as byte copies with the action their push gives them
// (PushInPlace: an OPRI pushed by POPSTK is left at EXINTR), one push
// each. The elements done (`span`); 0, with nothing changed, for anything
// else (RunManyOperands then goes the general way). For the object stack
// as the current stack, both stacks ready for in-place work.
constexpr uint16_t kOperatorPushedTag = mivType::OPRI | mivAction::EXINTR << 8;
[[gnu::always_inline]] inline int32_t RunManyCopiedInts(const mivObject* e, int32_t end, int32_t span,
                                                        mivObjectStack& objects, mivObjectStack& operatorStack) {
    const mivObject* const topEnd = objects.TopEnd();
    const uint32_t reach = objects.TopReach();
    int32_t values[kMostOperands];
    int32_t operators[kMostOperands];
    int32_t n = 0;
    for (int32_t at = 1;;) {
        const mivObject* value;
        if (at + 1 < end && e[at + 1].GetType() == mivType::CMDI && e[at + 1].GetUInt() == mivIntrinsic::COPY_ANY) {
            // (Places as RunManyOperands counts them: over the operands
            // before it and the MARK.)
            const int32_t place = e[at].GetInt();
            at += 2;
            if (place >= 1 && place <= n) {
                values[n] = values[n - place];
                goto counted;
            }
            if (place < n + 2 || static_cast<uint32_t>(place - n - 1) > reach) return 0;
            value = topEnd - (place - n - 1);
        } else {
            value = e + at;
            at += 1;
        }
        if (value->GetType() != mivType::INT) return 0;
        values[n] = value->GetInt();
    counted:
        ++n;
        if (at >= end) break;
        operators[n - 1] = at++;
    }
    const uint32_t op = e[operators[n - 2]].GetUInt();
    if (op != mivOp::ADD && op != mivOp::SUB && op != mivOp::MULT) return 0;
    const int32_t x = FoldIntsFromLast(op, values, n);
    if (objects.RoomOnTop() < 1 || operatorStack.RoomOnTop() < static_cast<uint32_t>(n - 2)) return 0;
    for (int32_t k = 0; k + 2 < n; ++k) {
        void* const slot = operatorStack.TryPushStorage<true>();  // (room checked)
        std::memcpy(slot, static_cast<const void*>(e + operators[k]), sizeof(mivObject));
        // (The type and action bytes where GetTypeAction reads them.)
        std::memcpy(static_cast<unsigned char*>(slot) + 8, &kOperatorPushedTag, sizeof kOperatorPushedTag);
    }
    static_cast<void>(objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(x)));
    return span;
}

// The elements of an operation of three or more operands (MarkManyOperands:
// `shape`) from e at once, as their steps would leave it: the operands'
// values found (numbers, the INT or DEC data of names' entries and of
// entries found by their texts, copies of objects below the operation or
// of operands before), the
// fold done as the general one does it in place (from the top operand
// down, A = A op B: ADD, SUB, MULT, DIV by no 0), the operators but the
// last pushed onto the operator stack as their steps push them, then the
// result pushed, or stored into the entry of the assigned name. The
// elements done; 0, with nothing changed, where they must run one by one
// (an operand of another kind, a name bound to nothing, a fold that the
// in-place one refuses, no room in the stacks' top blocks). Only for the
// execution loop with the debug slot empty, two levels free and both
// stacks ready for in-place work; `held`: the places of the elements from
// e in their form (see HeldEntry).
[[gnu::noinline]] int32_t RunManyOperandsGeneral(const mivObject* e, uint8_t shape, mivInterpreter& interpreter,
                                                 mivHeldName* held) {
    const int32_t end = shape & kManyEnd;  // END_OP
    const int32_t span = ManySpan(shape);
    mivObjectStack& objects = interpreter.GetObjectStack();
    // The operands, the one pushed first at [0], and the operators' places.
    const mivObject* values[kMostOperands];
    int32_t operators[kMostOperands];
    int32_t n = 0;
    if ((shape & kManyCopies) == 0) {
        // (Numbers and names, one element each.)
        n = end / 2;
        for (int32_t k = 0; k < n; ++k) {
            const mivObject* value = OperandValue(e[2 * k + 1], interpreter, held + 2 * k + 1);
            if (value == nullptr || (value->GetType() != mivType::INT && value->GetType() != mivType::DEC))
                return 0;
            values[k] = value;
            operators[k] = 2 * k + 2;
        }
    } else for (int32_t at = 1;;) {
        const mivObject* value;
        if (at + 1 < end && e[at + 1].GetType() == mivType::CMDI && e[at + 1].GetUInt() == mivIntrinsic::COPY_ANY) {
            // A copy (INT n, COPY_ANY) of the n-th object below the count:
            // an operand pushed before it, the MARK, or an object below.
            if (&interpreter.GetCurrentStack() != &objects) return 0;
            const int32_t place = e[at].GetInt();
            if (place >= 1 && place <= n)
                value = values[n - place];
            else if (place >= n + 2)
                value = objects.TopRun(static_cast<uint32_t>(place - n - 1));
            else
                return 0;  // the MARK, or no object
            at += 2;
        } else if (e[at].GetType() == mivType::STR) {
            // (An entry's copy by its text: the text, 141 and CUSTOM.)
            const mivDictEntry* entry = EntryByText(e[at], interpreter, held + at);
            if (entry == nullptr || entry->object.QueryAction() != mivAction::POBSTK) return 0;
            value = &entry->object;
            at += 3;
        } else if (at + 2 < end && e[at + 1].GetType() == mivType::INT && e[at + 1].GetUInt() == kEntryByTextCode &&
                   e[at + 2].GetType() == mivType::CMDI && e[at + 2].GetUInt() == mivIntrinsic::CUSTOM) {
            // (An entry's copy by the text a name's entry holds: the name,
            // 141 and CUSTOM. The text is looked up as the command looks it
            // up with no count, through the name cache.)
            value = EntryByName(e[at], interpreter, held + at);
            if (value == nullptr) return 0;
            at += 3;
        } else {
            value = OperandValue(e[at], interpreter, held + at);
            at += 1;
        }
        if (value == nullptr || (value->GetType() != mivType::INT && value->GetType() != mivType::DEC)) return 0;
        values[n++] = value;
        if (at >= end) break;
        operators[n - 1] = at++;
    }
    const uint32_t op = e[operators[n - 2]].GetUInt();
    bool ints = op != mivOp::DIV;
    for (int32_t k = 0; k < n; ++k) ints = ints && values[k]->GetType() == mivType::INT;
    uint8_t type = mivType::INT;
    uint64_t raw;
    if (ints) {
        // (INT by ADD, SUB or MULT, as mivFoldValues folds them.)
        int32_t x = values[n - 1]->GetInt();
        for (int32_t k = n - 2; k >= 0; --k) {
            const int32_t y = values[k]->GetInt();
            x = op == mivOp::ADD ? mivWrapAdd(x, y) : op == mivOp::SUB ? mivWrapSub(x, y) : mivWrapMul(x, y);
        }
        raw = static_cast<uint32_t>(x);
    } else {
        type = values[n - 1]->GetType();
        raw = values[n - 1]->GetValue().raw;
        for (int32_t k = n - 2; k >= 0; --k) {
            // (The partial result made in raw storage: it owns nothing.)
            alignas(mivObject) unsigned char storage[sizeof(mivObject)];
            const mivObject& a = *mivObject::MakePlainAt(storage, type, raw);
            if (!mivFoldValues(op, a, *values[k], type, raw)) return 0;
        }
    }
    mivObjectStack& operatorStack = interpreter.GetOperatorStack();
    mivDictEntry* target = nullptr;
    if ((shape & kManyAssigned) != 0) {
        target = HeldEntry(e[span - 2].GetString(), interpreter, held + span - 2);
        if (target == nullptr) return 0;
    } else if (objects.RoomOnTop() < 1) {
        return 0;
    }
    if (operatorStack.RoomOnTop() < static_cast<uint32_t>(n - 2)) return 0;
    for (int32_t k = 0; k + 2 < n; ++k)
        static_cast<void>(PushInPlace(e[operators[k]], mivType::OPRI, mivAction::POPSTK, operatorStack));
    if (target != nullptr) {
        StorePlain(target->object, type, raw);
        return span;
    }
    static_cast<void>(objects.TryPushPlain<true>(type, raw));
    return span;
}

// RunManyCopiedInts from the operation as worked out with the form
// (mivThreadedBody::manyCopies): each operand read where the record says,
// with the same checks (an object below in the top block, an INT) and the
// same fold and pushes. 0, with nothing changed, where RunManyCopiedInts
// would give 0.
[[gnu::always_inline]] inline int32_t RunManyWorked(const mivThreadedBody::ManyCopies& many, const mivObject* e,
                                                    int32_t span, mivObjectStack& objects,
                                                    mivObjectStack& operatorStack) {
    using Many = mivThreadedBody::ManyCopies;
    if (many.deepest > objects.TopReach()) return 0;
    const mivObject* const topEnd = objects.TopEnd();
    const int32_t n = many.n;
    int32_t values[kMostOperands] = {};  // (a kBefore reads one before it)
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = many.value[k];
        if (many.kind[k] == Many::kBelow) {
            const mivObject* value = topEnd - v;
            if (value->GetType() != mivType::INT) return 0;
            values[k] = value->GetInt();
        } else {
            values[k] = many.kind[k] == Many::kNumber ? v : values[k - v];
        }
    }
    const int32_t x = FoldIntsFromLast(many.op, values, n);
    if (objects.RoomOnTop() < 1 || operatorStack.RoomOnTop() < static_cast<uint32_t>(n - 2)) return 0;
    for (int32_t k = 0; k + 2 < n; ++k) {
        void* const slot = operatorStack.TryPushStorage<true>();  // (room checked)
        std::memcpy(slot, static_cast<const void*>(e + many.operatorAt[k]), sizeof(mivObject));
        std::memcpy(static_cast<unsigned char*>(slot) + 8, &kOperatorPushedTag, sizeof kOperatorPushedTag);
    }
    static_cast<void>(objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(x)));
    return span;
}

// RunManyOperands' whole run: the operation as worked out with `form` (the
// form whose steps run it; null: not looked for), else RunManyCopiedInts
// where it answers (kept apart from the general run, whose room on the
// machine stack it does not need), else the general run.
[[gnu::noinline]] int32_t RunManyOperands(const mivObject* e, uint8_t shape, mivInterpreter& interpreter,
                                          mivHeldName* held, const mivThreadedBody* form = nullptr) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    if ((shape & (kManyCopies | kManyAssigned)) == kManyCopies && &interpreter.GetCurrentStack() == &objects) {
        if (form != nullptr) {
            const int32_t at = static_cast<int32_t>(held - form->held.get());
            for (const mivThreadedBody::ManyCopies& many : form->manyCopies) {
                if (many.at != at) continue;
                if (const int32_t done =
                        RunManyWorked(many, e, ManySpan(shape), objects, interpreter.GetOperatorStack()))
                    return done;
                return RunManyOperandsGeneral(e, shape, interpreter, held);
            }
        }
        if (const int32_t done =
                RunManyCopiedInts(e, shape & kManyEnd, ManySpan(shape), objects, interpreter.GetOperatorStack()))
            return done;
    }
    return RunManyOperandsGeneral(e, shape, interpreter, held);
}

constexpr OperationRunner kOperationRunners[mivOperationShape::kShapes] = {
    RunOperation<0>,  RunOperation<1>,  RunOperation<2>,  RunOperation<3>,
    RunOperation<4>,  RunOperation<5>,  RunOperation<6>,  RunOperation<7>,
    RunTopFolded,     nullptr,          RunTextJoin<mivOperationShape::kTopThenText>,          nullptr,
    RunTextJoin<mivOperationShape::kTextThenTop>,          nullptr,          nullptr,          nullptr,
    RunOperation<16>, RunOperation<17>, RunOperation<18>, RunOperation<19>,
    RunOperation<20>, RunOperation<21>, RunOperation<22>, RunOperation<23>,
};

// ROLL where the objects lie: the count and the places (two INT on top)
// popped and the objects under them rotated by one place either way, or
// not at all, as the command leaves them, when they all follow each other
// in storage on the object stack and it is the current stack; false, with
// nothing changed, where the command must run (fewer objects, a larger
// rotation, a long group, a negative count).
// The rotation itself: the n objects of the run (`above` more objects lie
// over them) rotated by k as mivObjectStack::Roll does it; false, with
// nothing changed, where the command must run.
[[gnu::always_inline]] inline bool RollRun(mivObjectStack& objects, int32_t n, int32_t k, uint32_t above) {
    if (n < 0 || n > 64) return false;
    mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(n) + above);
    if (run == nullptr) return false;
    if (n >= 2) {
        const uint32_t size = static_cast<uint32_t>(n);
        uint32_t steps = mivMagnitude(k);
        if (steps >= size) steps %= size;
        if (steps != 0) {
            if (steps != 1 && steps != size - 1) return false;
            // As mivObjectStack::Roll: the group rotated left by `first`.
            const uint32_t first = k > 0 ? size - steps : steps;
            mivRotateRunByOne(run, size, first == 1);
        }
    }
    return true;
}

// The n objects of a kRollBy (its elements from e: the count, the places)
// rotated as the form found (`shape`); false, with nothing changed, where
// the command must run (as RollRun).
[[gnu::always_inline]] inline bool RollByShape(mivObjectStack& objects, const mivObject* e, uint8_t shape) {
    if (shape == mivRollShape::kWorkedOut) return RollRun(objects, e[0].GetInt(), e[1].GetInt(), 0);
    const int32_t n = e[0].GetInt();  // 1..64 (the form holds)
    mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(n));
    if (run == nullptr) return false;
    if (shape == mivRollShape::kBottomUp)
        mivRotateRunByOne(run, static_cast<uint32_t>(n), true);
    else if (shape == mivRollShape::kTopDown)
        mivRotateRunByOne(run, static_cast<uint32_t>(n), false);
    return true;
}

[[gnu::always_inline]] inline bool RollInPlace(mivInterpreter& interpreter, mivObjectStack& objects) {
    if (&interpreter.GetCurrentStack() != &objects) return false;
    mivObject* args = objects.InPlaceRun<true>(2);
    if (args == nullptr || args[0].GetType() != mivType::INT || args[1].GetType() != mivType::INT) return false;
    // The count lies under the places.
    if (!RollRun(objects, args[0].GetInt(), args[1].GetInt(), 2)) return false;
    objects.PopInPlace(2);  // two INT: nothing to release
    return true;
}

// An operation that only computes, run as a condition whose answer is at
// once popped again: its INT answer's truth, without the push and the pop
// (nothing but the answer would have been there). False, with nothing
// changed, where it must run as it stands or its answer is not an INT.
template <uint8_t shape>
[[gnu::noinline]] bool AnswerOperationGeneral(const mivObject* e, mivInterpreter& interpreter,
                                              mivObjectStack& objects, bool& truth, mivHeldName* held) {
    static_assert((shape & mivOperationShape::kAssigned) == 0);
    const mivObject* a;
    const mivObject* b;
    // Locals at their places: the quick case once more.
    if (OperandsAtPlaces<shape>(e, interpreter, held) &&
        IntOperands<shape>(e, interpreter, objects, interpreter.NameStamp(), held, a, b) &&
        mivCompareInts(e[kOperatorAt<shape>].GetUInt(), a->GetInt(), b->GetInt(), truth))
        return true;
    // (A condition over texts asks equality mostly: answered first.)
    return OperationOperands<shape>(e, interpreter, objects, a, b, held) &&
           (TextsEqualTruth(e[kOperatorAt<shape>].GetUInt(), *a, *b, truth) ||
            mivFoldTruth(e[kOperatorAt<shape>].GetUInt(), *a, *b, truth) ||
            CompareWithText(e[kOperatorAt<shape>].GetUInt(), *a, *b, truth));
}
// AnswerOperationGeneral, with its commonest case done first: a comparison
// of INT operands (numbers, copies, or names kept under the current stamp).
template <uint8_t shape>
[[gnu::always_inline]] inline bool AnswerOperation(const mivObject* e, mivInterpreter& interpreter,
                                                   mivObjectStack& objects, bool& truth, mivHeldName* held) {
    const mivObject* a;
    const mivObject* b;
    if (IntOperands<shape>(e, interpreter, objects, interpreter.NameStamp(), held, a, b) &&
        mivCompareInts(e[kOperatorAt<shape>].GetUInt(), a->GetInt(), b->GetInt(), truth))
        return true;
    return AnswerOperationGeneral<shape>(e, interpreter, objects, truth, held);
}

// The truth of two comparisons joined by an operator (kJoinedAnswer), as
// their run would leave it: each comparison's INT (-1 or 0) as
// AnswerOperation answers it, the first pushed the joining fold's second
// operand, then the fold's truth. Nothing is pushed: the comparisons read
// numbers and names only, which the pushes under them do not move. False,
// with nothing changed, where it must run as it stands.
[[gnu::noinline]] bool AnswerJoined(const mivObject* e, mivInterpreter& interpreter, mivObjectStack& objects,
                                    bool& truth, mivHeldName* held) {
    bool first;
    bool second;
    if (!interpreter.GetOperatorStack().InPlaceReady<true>() ||
        !AnswerOperation<0>(e + 1, interpreter, objects, first, held + 1) ||
        !AnswerOperation<0>(e + 7, interpreter, objects, second, held + 7))
        return false;
    mivObject a;
    mivObject b;
    mivObject::MakePlainAt(&b, mivType::INT, first ? 0xFFFFFFFFu : 0u);
    mivObject::MakePlainAt(&a, mivType::INT, second ? 0xFFFFFFFFu : 0u);
    return mivFoldTruth(e[6].GetUInt(), a, b, truth);
}

// AnswerOperation for a shape that only computes; false for any other
// (mivThreadedBody::answer). `held`: the places of the elements from e in
// their form (see HeldEntry).
[[gnu::always_inline]] inline bool AnswerOperationOf(int8_t shape, const mivObject* e, mivInterpreter& interpreter,
                              mivObjectStack& objects, bool& truth, mivHeldName* held) {
    switch (shape) {
    case 0: return AnswerOperation<0>(e, interpreter, objects, truth, held);
    case 1: return AnswerOperation<1>(e, interpreter, objects, truth, held);
    case 2: return AnswerOperation<2>(e, interpreter, objects, truth, held);
    case 3: return AnswerOperation<3>(e, interpreter, objects, truth, held);
    case mivOperationShape::kCopiedTop: {
        // COPY_TOP, START_OP, SWAP, operand, operator, END_OP: the copy of
        // the top folded with the operand, then popped: only the truth of
        // the fold (the top stays as it is). COPY_TOP's level is one of
        // those the caller checked for the operation.
        if (&interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
            return false;
        const mivObject* top = objects.InPlaceRun<true>(1);
        if (top == nullptr) return false;
        const mivObject* operand = OperandValue(e[3], interpreter, held + 3);
        return operand != nullptr && (mivFoldTruth(e[4].GetUInt(), *operand, *top, truth) ||
                                      CompareWithText(e[4].GetUInt(), *operand, *top, truth));
    }
    case kJoinedAnswer: return AnswerJoined(e, interpreter, objects, truth, held);
    default: return false;
    }
}

// The truth of a valid form's first operation from its decoded operands
// (mivThreadedBody::decidedTruths), as AnswerOperation answers it for INT
// operands: false, with nothing changed, where they were not decoded or a
// copied operand is no INT in the block of the top object (the caller then
// asks AnswerOperationOf). The caller has seen the object stack allow
// in-place work.
[[gnu::always_inline]] inline bool DecidedAnswer(const mivThreadedBody& form, uint32_t truths,
                                                 mivInterpreter& interpreter, mivObjectStack& objects, bool& truth) {
    if (truths == 0 || &interpreter.GetCurrentStack() != &objects) return false;
    int32_t y = form.decidedValueB;
    if (const uint32_t place = form.decidedPlaceB; place != 0) {
        const mivObject* b = objects.TopRun(place);
        if (b == nullptr || b->GetType() != mivType::INT) return false;
        y = b->GetInt();
    }
    int32_t x = form.decidedSame ? y : form.decidedValueA;
    if (const uint32_t place = form.decidedPlaceA; place != 0) {
        const mivObject* a = objects.TopRun(place);
        if (a == nullptr || a->GetType() != mivType::INT) return false;
        x = a->GetInt();
    }
    truth = ((truths >> ((x > y) - (x < y) + 1)) & 1) != 0;
    return true;
}

// The truth of a condition's valid form that only computes
// (mivThreadedBody::answer): from its decoded operands where it can, else
// as AnswerOperationOf answers it.
[[gnu::always_inline]] inline bool FormAnswer(const mivThreadedBody& form, mivInterpreter& interpreter,
                                              mivObjectStack& objects, bool& truth) {
    return DecidedAnswer(form, form.decidedTruths, interpreter, objects, truth) ||
           AnswerOperationOf(form.answer, form.first, interpreter, objects, truth, form.held.get());
}

// What IF_THEN over a list comes to when it can run without a frame of its
// own (see RunIfThenAtOnce).
enum class IfThenAtOnce : uint8_t {
    kNo,      // nothing changed: the command runs as a frame
    kDone,    // it has run (no pair held and no last element, or an empty branch)
    kBranch,  // a body is to run as element `chosen` of the list
};
// With the branch (kBranch), returned in two registers.
struct IfThenOutcome {
    mivSequence* branch;
    int32_t chosen;
    IfThenAtOnce kind;
};

// IF_THEN over a list of one pair, or one pair and the other branch
// (`count` 2 or 3, elements from `first`), whose condition is an empty
// block: the truth is the INT that the pushes before the command left on
// the object stack (`exitdo_if c`'s run-time part, `{ } , { ... }`). An
// empty block never runs as a frame, so it never gets a form to answer
// from; here the INT is popped as the command's step pops it after running
// the condition (nothing), and the chosen element given as the command
// would run it. Where a branch is no body or the top is no INT (the
// general step's error), nothing has changed (kNo). The caller has checked
// the levels of the command and a condition, and has seen the debug slot
// empty.
[[gnu::noinline]] IfThenOutcome EmptyConditionChoice(const mivObject* first, int32_t count, mivObjectStack& objects) {
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    mivSequence* const branch = BodyOf(first[1]);
    mivSequence* const other = count == 3 ? BodyOf(first[2]) : nullptr;
    if (branch == nullptr || (count == 3 && other == nullptr)) return kNo;
    int32_t value;
    if (!objects.TryPopInt(value)) return kNo;
    mivSequence* const chosen = value != 0 ? branch : other;
    if (chosen == nullptr || chosen->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
    return {chosen, value != 0 ? 1 : 2, IfThenAtOnce::kBranch};
}
// Whether an IF_THEN's condition is an empty block (see EmptyConditionChoice).
[[gnu::always_inline]] inline bool IsEmptyCondition(const mivSequence* condition) noexcept {
    return condition != nullptr && condition->GetCount() == 0;
}

// IF_THEN over a list whose conditions are operations that only compute
// (no assignment), run at once and answer an INT, and whose chosen branch
// is a body: the conditions are run as the command's steps would run them
// and pop their answers (AnswerOperation); the branch is left to the caller
// (`branch`, element `chosen`). Where anything else is met, nothing has changed,
// so the command can still run from its start as a frame (kNo). The
// caller has checked the nesting levels of the command, a condition and its
// operation, and has seen the debug slot empty.
[[gnu::always_inline]] inline IfThenOutcome RunIfThenAtOnce(mivSequence& list, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    constexpr IfThenOutcome kDone{nullptr, 0, IfThenAtOnce::kDone};
    if (!objects.InPlaceReady<true>()) return kNo;
    const int32_t count = list.GetCount();
    // Nothing here changes the list: its elements are read where they lie,
    // in one block (the command's own run gathers a list of several).
    if (list.GetBlockCount() != 1) return kNo;
    const mivObject* const first = list.At(0);
    // (The chosen element's place in the list is the index the branch is
    // reported at.)
    const mivObject* const pairsEnd = first + (count & ~int32_t{1});
    const mivObject* chosen = pairsEnd;  // (the last element, if any, where no condition holds)
    for (const mivObject* pair = first; pair != pairsEnd; pair += 2) {
        mivSequence* condition = BodyOf(*pair);
        if (condition == nullptr) return kNo;
        // A body whose valid form is one operation over all its elements
        // (see RunHeldPasses) that only computes.
        const mivThreadedBody* form = condition->ValidThreadedForm();
        bool truth;
        if (form == nullptr || !FormAnswer(*form, interpreter, objects, truth)) return kNo;
        if (truth) {
            chosen = pair + 1;
            break;
        }
    }
    if (chosen == pairsEnd && (count & 1) == 0) return kDone;
    mivSequence* branch = BodyOf(*chosen);
    if (branch == nullptr) return kNo;
    if (branch->GetCount() == 0) return kDone;  // runs nothing
    return {branch, static_cast<int32_t>(chosen - first), IfThenAtOnce::kBranch};
}

// RunIfThenAtOnce for a list of one pair, and the other branch or none
// (`count` 2 or 3, elements from `first`, in one block; the object stack
// ready for in-place work), with no walk over pairs; an empty condition as
// EmptyConditionChoice answers it.
[[gnu::always_inline]] inline IfThenOutcome OnePairAtOnce(const mivObject* first, int32_t count,
                                                          mivInterpreter& interpreter, mivObjectStack& objects) {
    mivSequence* condition = BodyOf(first[0]);
    const mivThreadedBody* form = condition != nullptr ? condition->ValidThreadedForm() : nullptr;
    if (form == nullptr && IsEmptyCondition(condition)) return EmptyConditionChoice(first, count, objects);
    bool truth;
    if (form == nullptr || !FormAnswer(*form, interpreter, objects, truth)) return {nullptr, 0, IfThenAtOnce::kNo};
    if (!truth && count == 2) return {nullptr, 0, IfThenAtOnce::kDone};
    const int32_t at = truth ? 1 : 2;
    mivSequence* branch = BodyOf(first[at]);
    if (branch == nullptr) return {nullptr, 0, IfThenAtOnce::kNo};
    if (branch->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
    return {branch, at, IfThenAtOnce::kBranch};
}

// RunIfThenAtOnce for an IF_THEN element of a body (kIfThen): a list of one
// pair (`if_then [ { cond } , { body } ]`, the commonest), with or without
// the other branch, is answered first, with no walk over pairs (whose
// counters the execution loop kept in memory across the step); any other
// list as RunIfThenAtOnce decides it.
[[gnu::always_inline]] inline IfThenOutcome RunIfThenStep(mivSequence& list, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const int32_t count = list.GetCount();
    if ((count == 2 || count == 3) && list.GetBlockCount() == 1 && objects.InPlaceReady<true>())
        return OnePairAtOnce(list.At(0), count, interpreter, objects);
    return RunIfThenAtOnce(list, interpreter);
}

// RunIfThenAtOnce for the IF_THEN of a body that is a list and IF_THEN,
// run through a name (the recursions' shape): a list with a pair decided
// with a walk that needs no count of the pairs done; an empty list or one
// of a single element as RunIfThenAtOnce decides it.
[[gnu::always_inline]] inline IfThenOutcome RunCalledIfThen(mivSequence& list, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const int32_t count = list.GetCount();
    if (count >= 2 && list.GetBlockCount() == 1 && objects.InPlaceReady<true>()) {
        // (As RunIfThenAtOnce decides such a list.)
        const mivObject* const first = list.At(0);
        if (count <= 3) return OnePairAtOnce(first, count, interpreter, objects);  // (no walk)
        const mivObject* const pairsEnd = first + (count & ~int32_t{1});
        const mivObject* pair = first;
        const mivObject* chosen;
        for (;;) {
            mivSequence* condition = BodyOf(*pair);
            const mivThreadedBody* form = condition != nullptr ? condition->ValidThreadedForm() : nullptr;
            bool truth;
            if (form == nullptr || !FormAnswer(*form, interpreter, objects, truth))
                return {nullptr, 0, IfThenAtOnce::kNo};
            if (truth) {
                chosen = pair + 1;
                break;
            }
            pair += 2;
            if (pair == pairsEnd) {
                if ((count & 1) == 0) return {nullptr, 0, IfThenAtOnce::kDone};
                chosen = pair;
                break;
            }
        }
        mivSequence* branch = BodyOf(*chosen);
        if (branch == nullptr) return {nullptr, 0, IfThenAtOnce::kNo};
        if (branch->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
        return {branch, static_cast<int32_t>(chosen - first), IfThenAtOnce::kBranch};
    }
    return RunIfThenAtOnce(list, interpreter);
}

// The list of a called body's IF_THEN worked out into the body's form
// (mivThreadedBody::calledIf): at most mivCalledIf::kPairs pairs, in one
// block, each condition's valid form one comparison that only computes with
// decoded operands (as FormAnswer answers it from them). Any other list is
// noted as one the general way answers (pairs 0); nothing is noted while
// the first condition has no valid form (its runs make one).
[[gnu::noinline]] void WorkOutCalledIf(mivCalledIf& known, mivSequence& list) noexcept {
    known = mivCalledIf{};
    const int32_t count = list.GetCount();
    const int32_t pairs = count / 2;
    if (pairs >= 1 && pairs <= mivCalledIf::kPairs && list.GetBlockCount() == 1) {
        const mivObject* const first = list.At(0);
        for (int32_t k = 0; k < pairs; ++k) {
            mivSequence* condition = BodyOf(first[2 * k]);
            const mivThreadedBody* form = condition != nullptr ? condition->ValidThreadedForm() : nullptr;
            // (A condition with no valid form, one not asked twice yet,
            // ends the pairs decoded; the list is worked out again once a
            // call has asked it.)
            if (form == nullptr) {
                // (An empty condition never gets a form: the general way
                // answers it, see EmptyConditionChoice.)
                if (IsEmptyCondition(condition)) break;
                if (k == 0) return;  // (not noted: worked out again at the next call)
                known.unasked = true;
                break;
            }
            if (form->answer < 0 || form->decidedTruths == 0) break;
            // (A copy of the other operand reads what that operand reads.)
            const bool same = form->decidedSame;
            known.conditions[k] = {condition,
                                   condition->GetChangeCount(),
                                   BodyOf(first[2 * k + 1]),
                                   same ? form->decidedPlaceB : form->decidedPlaceA,
                                   form->decidedPlaceB,
                                   same ? form->decidedValueB : form->decidedValueA,
                                   form->decidedValueB,
                                   form->decidedTruths};
            ++known.pairs;
        }
        known.whole = known.pairs == pairs;
        if (known.whole && (count & 1) != 0) {
            known.last = true;
            known.lastBranch = BodyOf(first[count - 1]);
        }
    }
    known.listChanges = list.GetChangeCount();
}

bool RunOperationDrops(const mivThreadedBody& form, mivInterpreter& interpreter);

// Whether an object of each type owns something (mivObject::HasPayload),
// looked up: one load and one test a type where a run of objects is asked.
constexpr std::array<uint8_t, 256> kOwnsPayload = [] {
    std::array<uint8_t, 256> table{};
    for (size_t type = 0; type < table.size(); ++type)
        table[type] = mivObject::HasPayload(static_cast<uint8_t>(type)) ? 1 : 0;
    return table;
}();
// Whether any of the n objects from `run` owns something.
[[gnu::always_inline]] inline bool AnyOwns(const mivObject* run, int32_t n) noexcept {
    for (int32_t i = 0; i < n; ++i)
        if (kOwnsPayload[run[i].GetType()] != 0) return true;
    return false;
}
// mivObjectStack::TryDropUnderTopPlain<true> (n SWAP POP pairs where the
// objects lie), its objects asked by AnyOwns.
[[gnu::always_inline]] inline bool DropUnderTopPlain(mivObjectStack& stack, uint32_t n) noexcept {
    mivObject* run = stack.InPlaceRun<true>(n + 1);
    if (run == nullptr || AnyOwns(run, static_cast<int32_t>(n))) return false;
    std::memcpy(static_cast<void*>(&run[0]), static_cast<void*>(&run[n]), sizeof(mivObject));
    stack.PopInPlace(n);
    return true;
}

// A chosen branch of a called body's IF_THEN (RunKnownCalledIfThen) whose
// valid form `form` is stack work that leaves one object in place of those
// it reaches (kLeafOne, a base case: `{ `pop , 1 }`, `{ `pop `swap , `pop
// `swap }`), run as RunShuffle runs it, there and then: no frame is made,
// and the top block (`end`, `reach` objects) is the one the conditions were
// read from. The caller has seen in-place work allowed on the object
// stack, which is the current one, and has checked the levels of the name,
// the body and a step in the branch. False, with nothing changed, where an
// object reached owns something or lies in another block.
[[gnu::always_inline]] inline bool LeaveOneAtOnce(const mivThreadedBody& form, mivObjectStack& objects,
                                                  const mivObject* end, uint32_t reach) {
    const int32_t n = form.shuffleReach;
    if (static_cast<uint32_t>(n) > reach) return false;
    mivObject* const run = const_cast<mivObject*>(end) - n;
    if (AnyOwns(run, n)) return false;
    if (const int32_t from = form.shuffleFrom[0]; from != 0) {
        const mivObject* source = from > 0 ? &run[from] : &form.first[-1 - from];
        std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(source), sizeof(mivObject));
    }
    if (n > 1) objects.PopInPlace(static_cast<uint32_t>(n - 1));
    return true;
}

// RunCalledIfThen from the list as worked out in the called body's form
// `body` (see mivCalledIf), while the list and the conditions asked are as
// they were then: each condition answered from its decoded operands as
// DecidedAnswer answers it, the chosen element's body known. Anything else
// (a list or condition changed since, an operand that is no INT in the
// block of the top object, the current stack not the object stack) as
// RunCalledIfThen decides it: asking conditions changes nothing, so it
// starts over.
[[gnu::always_inline]] inline IfThenOutcome RunKnownCalledIfThen(mivThreadedBody& body, mivSequence& list,
                                                                 mivInterpreter& interpreter) {
    mivCalledIf* const known = body.calledIf.get();  // (made with the form)
    if (known->listChanges != list.GetChangeCount()) [[unlikely]]
        WorkOutCalledIf(*known, list);
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (known->pairs > 0 && objects.InPlaceReady<true>() &&
        &interpreter.GetCurrentStack() == &objects) {
        mivSequence* branch;
        int32_t chosen = 1;  // the pair's branch, else the last element
        const uint32_t reach = objects.TopReach();
        const mivObject* const end = objects.TopEnd();
        for (const mivCalledIf::Condition* condition = known->conditions;; ++condition, chosen += 2) {
            if (chosen > 2 * known->pairs) {
                if (!known->last) {
                    if (!known->whole) {
                        // (The condition after them is asked now.)
                        if (known->unasked) known->listChanges = mivCalledIf::kNone;
                        goto general;
                    }
                    return {nullptr, 0, IfThenAtOnce::kDone};
                }
                branch = known->lastBranch;
                --chosen;
                break;
            }
            if (condition->changes != condition->sequence->GetChangeCount()) goto general;
            // (The operands as TopRun finds them, from the top block found
            // once for every condition.)
            int32_t y = condition->valueB;
            if (const uint32_t place = condition->placeB; place != 0) {
                if (place > reach) goto general;
                const mivObject* b = end - place;
                if (b->GetType() != mivType::INT) goto general;
                y = b->GetInt();
            }
            int32_t x = condition->valueA;
            if (const uint32_t place = condition->placeA; place != 0) {
                if (place > reach) goto general;
                const mivObject* a = end - place;
                if (a->GetType() != mivType::INT) goto general;
                x = a->GetInt();
            }
            if (((condition->truths >> ((x > y) - (x < y) + 1)) & 1) != 0) {
                branch = condition->branch;
                break;
            }
        }
        if (branch != nullptr) {
            if (branch->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
            // A base case at once (the levels of a step in it were
            // checked with the call's): one object left by stack work, or
            // an operation's result left in place of the objects under it.
            if (const mivThreadedBody* leaf = branch->ValidThreadedForm();
                leaf != nullptr && leaf->leaf != mivThreadedBody::kNoLeaf) {
                if (leaf->leaf == mivThreadedBody::kLeafOne ? LeaveOneAtOnce(*leaf, objects, end, reach)
                                                            : RunOperationDrops(*leaf, interpreter))
                    return {nullptr, 0, IfThenAtOnce::kDone};
            }
            return {branch, chosen, IfThenAtOnce::kBranch};
        }
    }
general:
    return RunCalledIfThen(list, interpreter);
}

// The chosen branch of an IF_THEN decided at once (RunIfThenStep) whose
// valid form is one operation (`{ n := ( n + 1 ) }`), run as its frame
// would run it (RunOperation), with no frame: true when it has run (its
// result is SUCCESS, the command's too). False, with nothing changed, where
// the branch must run as a frame. The caller has checked the levels of the
// command, the branch and the operation, and that the object stack allows
// in-place work; the branch's form holds while the operation runs (it runs
// nothing else), and its names are kept as the frame's steps keep them.
[[gnu::always_inline]] inline bool RunBranchAtOnce(mivSequence& branch, mivInterpreter& interpreter) {
    const mivThreadedBody* form = branch.ValidThreadedForm();
    return form != nullptr && form->operation &&
           kOperationRunners[form->steps[0].shape](form->first, interpreter, form->held.get()) != 0;
}

// A text pushed and assigned to a name (`w := "on"`: elements from `e`,
// `held` the label's place in its form) as its steps would run them: the
// push shares the text, the assignment moves that copy into the entry.
// False, with nothing changed, where the name is bound to nothing or its
// entry holds anything but a number or a text (which may stand for a body
// whose forms are kept: the assignment's step lets it go). (Out of the
// branch's loop, whose other steps need its registers.)
[[gnu::noinline]] bool AssignTextAtOnce(const mivObject* e, mivInterpreter& interpreter, mivHeldName* held) {
    mivDictEntry* const entry = HeldEntry(e[1].GetString(), interpreter, held);
    if (entry == nullptr || !IsOperandData(entry->object.GetType())) return false;
    mivObject pushed;
    pushed = e[0];
    entry->object.TakeFrom(pushed);
    return true;
}

// The chosen branch of an IF_THEN or SWITCH decided at once whose valid
// form begins with kOperation steps and numbers or texts assigned to
// names (`{ n := ( n + 1 ) , k := 2 }`, `{ w := "on" }`), those run as its
// frame's steps would run them, without the frame: each operation by its
// runner (RunOperation), each number's bytes into the entry of its name
// where that entry owns nothing, each text's copy into the entry of its
// name where that entry holds a number or a text (as the push and the
// assignment's step leave them). The elements done: the branch's count
// when it has run whole (its result is SUCCESS, the command's too); else
// the element whose step must run in the branch's frame (0: none has run),
// everything before it done as the frame would have done it. The caller
// has checked the levels of the command, the branch and an operation in it
// (0 where the debug slot is not empty or the object stack does not allow
// in-place work). The form holds while the steps run (they run nothing
// else), and the names are kept as the frame's steps keep them.
[[gnu::noinline]] int32_t RunBranchSteps(const mivThreadedBody& form, mivInterpreter& interpreter) {
    if (mivDebugSlot != nullptr || !interpreter.GetObjectStack().InPlaceReady<true>()) return 0;
    const mivObject* const e = form.first;
    const mivThreadedStep* const steps = form.steps.get();
    mivHeldName* const held = form.held.get();
    const int32_t count = form.count;
    int32_t i = 0;
    while (i < count) {
        if (steps[i].step == mivStep::kOperation) {
            const int32_t done = kOperationRunners[steps[i].shape](e + i, interpreter, held + i);
            if (done == 0) break;
            i += done;
        } else if (IsNumberAssigned(e, steps, i, count)) {
            mivDictEntry* const entry = HeldEntry(e[i + 1].GetString(), interpreter, held + i + 1);
            if (entry == nullptr || entry->object.HasPayload()) break;
            std::memcpy(static_cast<void*>(&entry->object), static_cast<const void*>(e + i), sizeof(mivObject));
            i += 3;
        } else if (IsTextAssigned(e, steps, i, count)) {
            if (!AssignTextAtOnce(e + i, interpreter, held + i + 1)) break;
            i += 3;
        } else {
            break;
        }
    }
    return i;
}

// RunBranchSteps for a branch whose valid form is one operation, one whose
// passes could run at once (mivThreadedBody::passes: operations, numbers
// assigned and such steps over all its elements) or one of operations and
// numbers and texts assigned (mivThreadedBody::branchSteps); 0 for any
// other branch, and with `several` for a branch of one operation
// (RunBranchAtOnce's, which has refused it).
[[gnu::always_inline]] inline int32_t RunBranchStepsAtOnce(mivSequence& branch, mivInterpreter& interpreter,
                                                           bool several = false) {
    const mivThreadedBody* form = branch.ValidThreadedForm();
    if (form == nullptr || !(form->branchSteps || (!several && form->operation))) return 0;
    return RunBranchSteps(*form, interpreter);
}

// A chosen branch of stack work alone (mivThreadedBody::shuffleReach)
// run as its frame's steps would run it, without the frame: where every
// object it reaches lies in the block of the top one and owns nothing, the
// objects it leaves (each a byte copy of an object found or of an element
// pushed, as its steps copy them) are written over those it reached. True
// when it has run (its result is SUCCESS, the command's too); false, with
// nothing changed, where the branch must run as a frame. The caller has
// checked the levels of the command, the branch and a step in it, and has
// seen the debug slot empty.
[[gnu::noinline]] bool RunShuffleMoves(const mivThreadedBody* form, mivObjectStack& objects);
[[gnu::noinline]] bool RunShuffle(const mivThreadedBody* form, mivInterpreter& interpreter, mivObjectStack& objects) {
    if (&interpreter.GetCurrentStack() != &objects || !objects.InPlaceReady<true>()) return false;
    const uint32_t reach = static_cast<uint32_t>(form->shuffleReach);
    const uint32_t left = static_cast<uint32_t>(form->shuffleLeft);
    if (left == 1 && reach >= 1) {
        // One object left in place of those reached (a recursion's base
        // case: `{ `pop , `pop , 1 }`, `{ `pop `swap , `pop `swap }`): it is
        // written over the bottom one, the others go.
        mivObject* const run = objects.InPlaceRun<true>(reach);
        if (run == nullptr) return false;
        for (uint32_t i = 0; i < reach; ++i)
            if (run[i].HasPayload()) return false;
        if (const int32_t from = form->shuffleFrom[0]; from != 0) {
            const mivObject* source = from > 0 ? &run[from] : &form->first[-1 - from];
            std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(source), sizeof(mivObject));
        }
        if (reach > 1) objects.PopInPlace(reach - 1);
        return true;
    }
    // (Apart: its copy buffer and registers cost the case above nothing.)
    return RunShuffleMoves(form, objects);
}
// A chosen branch whose valid form is an operation that pushes its result
// and a run of SWAP POP pairs (mivThreadedBody::operationDrops: a base case
// that leaves a result in place of its arguments) run as its frame's steps
// would run it, without the frame: where the objects to be dropped lie in
// the block of the top one with room for the result above them and own
// nothing, the operation runs as its step runs it and they go from under
// its result. True when it has run (its result is SUCCESS, the command's
// too); false, with nothing changed, where the branch must run as a frame
// (the operation among them). The caller has checked the levels of the
// command, the branch and the operation, and has seen the debug slot empty.
[[gnu::noinline]] bool RunOperationDrops(const mivThreadedBody& form, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const uint32_t pairs = form.operationDrops;
    const mivObject* run = objects.InPlaceRun<true>(pairs);
    if (run == nullptr || objects.RoomOnTop() < 1) return false;
    for (uint32_t i = 0; i < pairs; ++i)
        if (run[i].HasPayload()) return false;
    if (kOperationRunners[form.steps[0].shape](form.first, interpreter, form.held.get()) == 0) return false;
    // (Its result is plain and lies just above them: the drops cannot be
    // refused.)
    const bool dropped = objects.TryDropUnderTopPlain<true>(pairs);
    assert(dropped);
    static_cast<void>(dropped);
    return true;
}

// RunShuffle's other shapes (the caller has seen in-place work allowed).
[[gnu::noinline]] bool RunShuffleMoves(const mivThreadedBody* form, mivObjectStack& objects) {
    const uint32_t reach = static_cast<uint32_t>(form->shuffleReach);
    const uint32_t left = static_cast<uint32_t>(form->shuffleLeft);
    mivObject* base = nullptr;
    if (reach > 0) {
        base = objects.InPlaceRun<true>(reach);
        if (base == nullptr) return false;
        for (uint32_t i = 0; i < reach; ++i)
            if (base[i].HasPayload()) return false;
    }
    if (left > reach && objects.RoomOnTop() < left - reach) return false;
    // The objects that are not those found in their places, read before any
    // is written.
    const uint32_t moved = static_cast<uint32_t>(form->shuffleMoved);
    alignas(mivObject) unsigned char made[mivThreadedBody::kShuffleHeight][sizeof(mivObject)];
    for (uint32_t k = moved; k < left; ++k) {
        const int32_t from = form->shuffleFrom[k];
        const mivObject* source = from >= 0 ? &base[from] : &form->first[-1 - from];
        std::memcpy(made[k], static_cast<const void*>(source), sizeof(mivObject));
    }
    // The objects reached own nothing: they go without a release.
    if (left > reach) {
        void* first = objects.TryPushStorage<true>();  // (the block has room)
        if (base == nullptr) base = static_cast<mivObject*>(first);
        for (uint32_t k = reach + 1; k < left; ++k) static_cast<void>(objects.TryPushStorage<true>());
    } else if (left < reach) {
        objects.PopInPlace(reach - left);
    }
    for (uint32_t k = moved; k < left; ++k) std::memcpy(static_cast<void*>(&base[k]), made[k], sizeof(mivObject));
    return true;
}
// RunShuffle for a branch whose valid form is one of stack work alone; any
// other branch is passed over at once.
[[gnu::always_inline]] inline bool ShuffleAtOnce(mivSequence& branch, mivInterpreter& interpreter,
                                                 mivObjectStack& objects) {
    const mivThreadedBody* form = branch.ValidThreadedForm();
    return form != nullptr && form->shuffleReach >= 0 && RunShuffle(form, interpreter, objects);
}

// IF_THEN over a list on top of the object stack, decided at once
// (RunIfThenAtOnce): the list is popped first, as the command pops it, and
// held by `list` (the caller holds it while a branch of it runs); where the
// conditions cannot run at once (kNo) it goes back, and the command runs as
// it stands.
IfThenOutcome RunIfThenFromStack(mivInterpreter& interpreter, mivObjectStack& objects, mivObject& list) {
    mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr || top->GetType() != mivType::SEQ) return {nullptr, 0, IfThenAtOnce::kNo};
    objects.PopInPlace(1);
    list.TakeDroppedBytes(*top);
    const IfThenOutcome at = RunIfThenAtOnce(*list.GetSequence(), interpreter);
    if (at.kind == IfThenAtOnce::kNo && objects.Push(list) != mivRC::SUCCESS) throw std::bad_alloc();
    return at;
}

// The list an IF_THEN or SWITCH decided at once took off the stack (a SEQ,
// held by `list`), let go once the command is done with it: where another
// holder keeps its sequence (the body that pushed it, or the frame of the
// chosen branch), its count goes down with nothing detached (it stays
// above zero), and `list` is left NIL with position 0, 0, -1, as Clear
// leaves it; any other list is let go by Clear. (Out of line: inline at its four places
// it changed the execution loop's own code, and every loop pass paid.)
[[gnu::noinline]] void LetGoDecidedList(mivObject& list) noexcept {
    mivSequence* sequence = list.GetSequence();
    if (sequence == nullptr || sequence->GetRefCount() <= 1) {
        list.Clear();
        return;
    }
    sequence->Release();
    list.SetType(mivType::NIL);  // disowned: its count went down above
    list.ResetPosition();
}

// SWITCH over a number key with a comparison that comes to an intrinsic
// operator (mivControlDetail::mivSwitchOperator), a list of number values
// and a chosen element that is a body, without a frame of its own: the
// pairs are decided as the command's steps decide them at once (SwitchTest)
// and its three operands popped; the branch is left to the caller (kBranch,
// element `chosen` of `list`, which the caller must hold before the
// operands go). Where anything else is met, nothing has changed, so the
// command can still run from its start as a frame (kNo). The caller has
// checked the nesting levels of the command, a comparison and the branch,
// and has seen the debug slot empty.
// The pair of `pairs` that SWITCH over a number key (pushed) with the
// intrinsic operator `op` as its comparison chooses at once: kBranch (the
// chosen element a body with elements), kDone (nothing chosen, or an empty
// body), or kNo where the command's own steps must decide (a value that is
// no number pushed, a chosen element that is no body, a list in several
// blocks). Reads only.
// The truths of comparison op over two INT x (the key) and y by their
// order, as mivCompareInts gives them: bit 0 for x < y, bit 1 for x == y,
// bit 2 for x > y; 0 for an operator that is no comparison.
constexpr uint8_t IntOrderTruths(uint32_t op) noexcept {
    switch (op) {
    case mivOp::EQUAL: return 0b010;
    case mivOp::N_EQUAL: return 0b101;
    case mivOp::LESS: return 0b001;
    case mivOp::GREAT: return 0b100;
    case mivOp::LESS_EQ: return 0b011;
    case mivOp::GREAT_EQ: return 0b110;
    default: return 0;
    }
}
// An INT pushed as data, as GetTypeAction gives it.
constexpr uint16_t kIntPushedTag = mivType::INT | mivAction::POBSTK << 8;

[[gnu::always_inline]] inline IfThenOutcome DecideSwitch(uint32_t op, const mivObject& key, mivSequence& pairs) {
    using mivControlDetail::IsNumberPushed;
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    // The elements are read where they lie, in one block (the command's own
    // run gathers a list of several).
    if (pairs.GetBlockCount() > 1) return kNo;
    const int32_t count = pairs.GetCount();
    const mivObject* const first = count > 0 ? pairs.At(0) : nullptr;
    // An INT key and a comparison: each INT value answered by the order of
    // the two (no look at the operator per value); any other value as the
    // fold of the two answers it.
    const uint8_t truths = key.GetType() == mivType::INT ? IntOrderTruths(op) : 0;
    const int32_t k = key.GetInt();
    int32_t chosen = -1;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        bool truth;
        if (truths != 0 && first[i].GetTypeAction() == kIntPushedTag) {
            const int32_t v = first[i].GetInt();
            truth = ((truths >> ((k > v) - (k < v) + 1)) & 1) != 0;
        } else if (!IsNumberPushed(first[i]) || !mivFoldTruth(op, key, first[i], truth)) {
            return kNo;
        }
        if (truth) {
            chosen = i + 1;
            break;
        }
    }
    if (chosen < 0 && (count & 1) != 0) chosen = count - 1;
    mivSequence* branch = chosen >= 0 ? BodyOf(first[chosen]) : nullptr;
    if (chosen >= 0 && branch == nullptr) return kNo;
    if (branch == nullptr || branch->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
    return {branch, chosen, IfThenAtOnce::kBranch};
}

IfThenOutcome RunSwitchAtOnce(mivInterpreter& interpreter, mivObject& list) {
    using mivControlDetail::IsNumberPushed;
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (!objects.InPlaceReady<true>()) return kNo;
    const mivObject* run = objects.InPlaceRun<true>(3);
    // (The key, a number, owns nothing.)
    if (run == nullptr || run[0].GetType() != mivType::SEQ || !IsNumberPushed(run[2])) return kNo;
    int32_t levels = 0;
    const uint32_t op = mivControlDetail::mivSwitchOperator(run[1], interpreter, levels);
    if (op == 0) return kNo;
    const IfThenOutcome at = DecideSwitch(op, run[2], *run[0].GetSequence());
    if (at.kind == IfThenAtOnce::kNo) return kNo;
    // The operands go as the command pops them (their bytes taken from
    // where they lie): the list's hold moves to `list`, the comparison's
    // goes with `gone`.
    mivObject* operands = objects.InPlaceRun<true>(3);
    objects.PopInPlace(3);
    mivObject gone;
    gone.TakeDroppedBytes(operands[1]);
    list.TakeDroppedBytes(operands[0]);
    return at;
}

// The list of a kIfThen step worked out into `decided` (see mivDecidedIf)
// from its condition's valid form: one pair, with or without the other
// branch after it, in one block, whose condition
// only computes and compares operands that are numbers, names or objects
// of the stack as RunIfThenStep answers them at once. Any other list is
// noted as one the general way answers (choices 0); nothing is noted while
// the condition has no valid form (its runs make one).
[[gnu::noinline]] void WorkOutIf(mivDecidedIf& decided, mivSequence& list) {
    decided = mivDecidedIf{};
    mivSequence* condition = nullptr;
    const int32_t count = list.GetCount();
    if ((count == 2 || count == 3) && list.GetBlockCount() == 1) condition = BodyOf(*list.At(0));
    if (condition == nullptr) {
        // (Checked as the list's: the list holds.)
        decided.list = &list;
        decided.listChanges = list.GetChangeCount();
        decided.condition = &list;
        decided.conditionChanges = decided.listChanges;
        return;
    }
    const mivThreadedBody* form = condition->ValidThreadedForm();
    // (An empty condition never gets a form: noted as answered the general
    // way, see EmptyConditionChoice, while it stays empty.)
    if (form == nullptr && !IsEmptyCondition(condition)) return;
    decided.list = &list;
    decided.listChanges = list.GetChangeCount();
    decided.condition = condition;
    decided.conditionChanges = condition->GetChangeCount();
    if (form == nullptr) return;
    decided.held = form->held.get();
    decided.names = form->first;
    decided.branches[1] = BodyOf(*list.At(1));
    if (count == 3) decided.branches[2] = BodyOf(*list.At(2));
    const mivObject* e = form->first;
    // An operand at e[place] (a copy: the count, then COPY_ANY, with
    // `above` objects pushed above the stack before it, as CopiedOperand
    // finds it).
    const auto operand = [&decided, e](int k, int32_t place, bool copied, int32_t above) {
        const mivObject& element = e[place];
        if (copied) {
            const int32_t n = element.GetInt();
            if (n < above) return false;
            decided.kinds[k] = mivDecidedIf::kStack;
            decided.values[k] = n - above + 1;
            decided.needs |= mivDecidedIf::kCurrentStack;
            return true;
        }
        if (element.GetType() == mivType::INT) {
            decided.kinds[k] = mivDecidedIf::kNumber;
            decided.values[k] = element.GetInt();
            return true;
        }
        if (element.GetType() != mivType::CMD) return false;
        decided.kinds[k] = mivDecidedIf::kName;
        decided.values[k] = place;
        return true;
    };
    using namespace mivOperationShape;
    const int8_t shape = form->answer;
    bool known;
    uint32_t op;
    if (shape >= 0 && shape <= (kFirstCopied | kSecondCopied)) {
        const int32_t opAt = 2 + (shape & kFirstCopied);
        known = operand(0, 1, (shape & kFirstCopied) != 0, 2) &&
                operand(1, opAt + 1, (shape & kSecondCopied) != 0, 3);
        op = e[opAt].GetUInt();
    } else if (shape == kCopiedTop) {
        decided.kinds[0] = mivDecidedIf::kStack;
        decided.values[0] = 1;
        decided.needs |= mivDecidedIf::kCurrentStack | mivDecidedIf::kOperatorStack;
        known = operand(1, 3, false, 0);
        op = e[4].GetUInt();
    } else {
        known = false;
        op = 0;
    }
    // Each order's choice: the branch where the comparison holds, else the
    // other branch if any.
    const uint8_t truths = known ? IntOrderTruths(op) : 0;
    decided.op = op;
    if (truths != 0)
        for (int order = 0; order < 3; ++order)
            decided.choices |= static_cast<uint8_t>((((truths >> order) & 1) != 0 ? 1 : count == 3 ? 2 : 0)
                                                    << (2 * order));
}

// A kept name of a condition (`name`) not kept under `stamp` that is a
// local at its place in the dictionary on top (through the dictionary's
// shape, see mivInterpreter::TopShapeEntry): its entry, kept under the
// stamp from here on, as the condition's own run would keep it (a loop's
// passes run at once only with their conditions' names kept under the
// current stamp); null otherwise. Out of line, on the answer's cold path.
[[gnu::noinline, gnu::cold]] const mivDictEntry* HeldAtPlace(mivHeldName& held, const mivObject& name, uint64_t stamp,
                                                              const mivInterpreter& interpreter) noexcept {
    // A name kept over calls (a global read inside the calls) is its kept
    // entry, as HeldEntry gives it.
    if (held.stamp == interpreter.OverCallsStamp()) return held.entry;
    mivDictEntry* local = interpreter.TopShapeEntry(name.GetString());
    if (local != nullptr) {
        held.entry = local;
        held.stamp = stamp;
    }
    return local;
}

// An operand's INT as a kIfThen's worked-out list gives it (see
// mivDecidedIf); false where it is no INT had at once.
[[gnu::always_inline]] inline bool DecidedInt(const mivDecidedIf& decided, int k, const mivObjectStack& objects,
                                              uint64_t stamp, const mivInterpreter& interpreter, int32_t& value) {
    const int32_t v = decided.values[k];
    if (decided.kinds[k] == mivDecidedIf::kNumber) {
        value = v;
        return true;
    }
    const mivObject* data;
    if (decided.kinds[k] == mivDecidedIf::kName) {
        mivHeldName& held = decided.held[v];
        const mivDictEntry* entry =
            held.stamp == stamp ? held.entry : HeldAtPlace(held, decided.names[v], stamp, interpreter);
        if (entry == nullptr) return false;
        data = &entry->object;
        if (data->GetTypeAction() != kIntPushedTag) return false;
    } else {
        data = objects.TopRun(static_cast<uint32_t>(v));
        if (data == nullptr || data->GetType() != mivType::INT) return false;
    }
    value = data->GetInt();
    return true;
}

// RunIfThenStep for a kIfThen step (`decided`: its worked-out list, null
// for none): a list as worked out, with the list and its condition as they
// were then, is answered from that at once; the branch as RunIfThenStep
// gives it. Anything else (a name not kept under the current stamp, an
// operand that is no INT) as RunIfThenStep decides it.
[[gnu::always_inline]] inline IfThenOutcome RunDecidedIfThen(uint8_t which, mivDecidedIf* records, mivSequence& list,
                                                             mivInterpreter& interpreter) {
    if (which != 0) {
        mivDecidedIf* const decided = records + (which - 1);
        if (decided->list != &list || decided->listChanges != list.GetChangeCount() ||
            decided->conditionChanges != decided->condition->GetChangeCount()) [[unlikely]]
            WorkOutIf(*decided, list);
        mivObjectStack& objects = interpreter.GetObjectStack();
        if (decided->choices != 0 && objects.InPlaceReady<true>() &&
            (decided->needs == 0 ||
             (((decided->needs & mivDecidedIf::kCurrentStack) == 0 || &interpreter.GetCurrentStack() == &objects) &&
              ((decided->needs & mivDecidedIf::kOperatorStack) == 0 ||
               interpreter.GetOperatorStack().InPlaceReady<true>())))) {
            const uint64_t stamp = interpreter.NameStamp();
            int32_t x;
            int32_t y;
            if (DecidedInt(*decided, 1, objects, stamp, interpreter, x) &&
                DecidedInt(*decided, 0, objects, stamp, interpreter, y)) {
                // The pair's branch, else the other one (none: done).
                const uint32_t chosen = (decided->choices >> (2 * ((x > y) - (x < y) + 1))) & 3;
                if (chosen == 0) return {nullptr, 0, IfThenAtOnce::kDone};
                if (mivSequence* branch = decided->branches[chosen]) {
                    if (branch->GetCount() == 0) return {nullptr, 0, IfThenAtOnce::kDone};
                    return {branch, static_cast<int32_t>(chosen), IfThenAtOnce::kBranch};
                }
            }
        }
    }
    return RunIfThenStep(list, interpreter);
}

// A body that is one SWITCH (mivThreadedBody::switchKey, `form` its valid
// form) run through a name without frames: the pair decided as
// RunSwitchAtOnce decides it once the body has pushed the list, the
// comparison and the key, without those pushes and their pops (the
// comparison and the list are read from the body's elements, the key from
// the element or, for INT n and COPY_ANY, from where the copy would come:
// n - 2 places down the object stack as it is, the list and the comparison
// being the two above it). Where anything else is met nothing has
// changed, and the body runs as a frame (kNo). The caller has checked the
// levels of the name, the body, the command, the comparison and the
// branch, and has seen the debug slot empty.
[[gnu::always_inline]] inline IfThenOutcome RunSwitchBodyAtOnce(const mivThreadedBody& form, mivInterpreter& interpreter) {
    using mivControlDetail::IsNumberPushed;
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (!objects.InPlaceReady<true>()) return kNo;
    const mivObject* e = form.first;
    const mivObject* key = &e[2];
    if ((form.switchKey & mivThreadedBody::kSwitchCopied) != 0) {
        // COPY_ANY works on the current stack.
        if (&interpreter.GetCurrentStack() != &objects) return kNo;
        const int32_t n = e[2].GetInt();
        if (n < 3 || n - 2 > objects.GetCount()) return kNo;
        key = objects.InPlaceRun<true>(static_cast<uint32_t>(n - 2));
        if (key == nullptr) return kNo;
    }
    if (!IsNumberPushed(*key)) return kNo;
    int32_t levels = 0;
    // (An OPRI's type runs it as an operator, whatever its action.)
    const uint32_t op = (form.switchKey & mivThreadedBody::kSwitchByOpri) != 0
                            ? e[1].GetUInt()
                            : mivControlDetail::mivSwitchOperator(e[1], interpreter, levels);
    if (op == 0) return kNo;
    return DecideSwitch(op, *key, *e[0].GetSequence());
}

// A kSwitchAt step (`e` its elements, `held` their kept names): the pair
// decided as RunSwitchAtOnce decides it once the list, the comparison and
// the key are pushed, without those pushes and their pops (the key read
// from the element or from the entry its name stands for, which pushes it
// as it is). Where anything else is met nothing has changed, and the
// elements run as their own steps (kNo). The caller has checked the levels
// of the command, the comparison and the branch; the debug slot is empty
// (the steps run only then).
[[gnu::always_inline]] inline IfThenOutcome RunSwitchStepAtOnce(const mivObject* e, mivHeldName* held,
                                                                mivInterpreter& interpreter) {
    using mivControlDetail::IsNumberPushed;
    constexpr IfThenOutcome kNo{nullptr, 0, IfThenAtOnce::kNo};
    if (!interpreter.GetObjectStack().InPlaceReady<true>()) return kNo;
    const mivObject* key = &e[2];
    if (key->GetType() == mivType::CMD) {
        const mivDictEntry* entry = HeldEntry(key->GetString(), interpreter, held + 2);
        if (entry == nullptr) return kNo;
        key = &entry->object;
    }
    if (!IsNumberPushed(*key)) return kNo;
    int32_t levels = 0;
    const uint32_t op = mivControlDetail::mivSwitchOperator(e[1], interpreter, levels);
    if (op == 0) return kNo;
    return DecideSwitch(op, *key, *e[0].GetSequence());
}

// --- The XMIV call routine done by the loop (engine/XmivCall.h) ---

// The levels the call routine's run may enter at once before its function's
// body runs (its frame, the IF_THEN of the function's checks, a condition,
// an operation in it) and after it (an element, a command), with room to
// spare.
constexpr int32_t kCallRoutineRoom = 12;
// The levels that nest in C++ in the general run of a call (the do loop
// command and the run of its body).
constexpr int32_t kCallNativeLevels = 2;
constexpr int32_t kCallEndRoom = 4;

// Whether two texts are the same (the same characters, or at once the
// same storage: an entry's name and the text it was made from).
inline bool SameText(const plat::String& a, const plat::String& b) noexcept {
    return a.c_str() == b.c_str() || a.View() == b.View();
}

// The shape of the call dictionaries of the function whose body's form is
// `owner` (0 for none), whose entries are "@:~f" (`function`) and the
// parameters `names`: the one given before for these names, else a new one.
uint64_t CallShapeOf(mivThreadedBody* owner, const plat::String& function, mivSequence& names) {
    if (owner == nullptr) return 0;
    const size_t n = static_cast<size_t>(names.GetCount());
    std::vector<plat::String>& kept = owner->callShapeNames;
    bool same = owner->callShape != 0 && kept.size() == n + 1 && SameText(kept[0], function);
    for (size_t i = 0; same && i < n; ++i) same = SameText(kept[i + 1], names.At(static_cast<int32_t>(i))->GetString());
    if (!same) {
        kept.clear();
        kept.push_back(function);
        for (size_t i = 0; i < n; ++i) kept.push_back(names.At(static_cast<int32_t>(i))->GetString());
        owner->callShape = mivNewDictShape();
    }
    return owner->callShape;
}

// The header (action, attached procedures, position) of a DICT object as
// NEW_DICT makes it.
bool HasNewDictHeader(const mivObject& object) {
    static const uint8_t action = [] {
        mivObject made;
        made.Set(mivCreate::DICT, mivValue(0u));
        return made.QueryAction();
    }();
    return object.QueryAction() == action && object.GetAttachedProcs() == 0 && object.GetTextOffset() == 0 &&
           object.GetTokenLength() == 0 && object.GetSourceIndex() == -1;
}

// The name stamp for the state a push of the call dictionary `pushed` left
// (see mivInterpreter::SetNameStamp), the stamp before it `before`: the one
// its last push gave where that push was from the same stamp and the
// dictionary has not changed since (the same entries, so every name stands
// for what it stood for after that push), else a new one, noted for the
// next push and for the pop (TakeCallNameStamp).
uint64_t PushedCallNameStamp(mivInterpreter& interpreter, mivDictionary& pushed, uint64_t before) {
    const uint64_t version = pushed.GetVersion();
    pushed.liveVersion = version;
    if (pushed.pushStampBefore == before && pushed.pushStampVersion == version && pushed.pushStampAfter != 0)
        return pushed.liveStamp = pushed.pushStampAfter;
    pushed.pushStampBefore = before;
    pushed.pushStampAfter = interpreter.NewNameStamp();
    pushed.pushStampVersion = version;
    return pushed.liveStamp = pushed.pushStampAfter;
}

// The name stamp once the call dictionary `taken` has been taken off the
// top of the stack: the stamp from before its push where the stamp is
// still the one its push gave or the one for the locals its call added
// since (nothing else has changed what a name stands for since, other than
// pushes and pops that were undone again) and it is unchanged, else moved
// on.
void TakeCallNameStamp(mivInterpreter& interpreter, const mivObject& taken) {
    if (taken.GetType() == mivType::DICT) {
        const mivDictionary& dictionary = *taken.GetDictionary();
        if (dictionary.liveStamp == interpreter.NameStamp() && dictionary.liveVersion == dictionary.GetVersion() &&
            dictionary.liveStamp != 0) {
            interpreter.SetNameStamp(dictionary.pushStampBefore);
            return;
        }
    }
    // (Whatever dictionary it was, no name kept before stays kept.)
    interpreter.MoveNameStamp();
}

// How many ended calls' dictionaries a function keeps (enough for the
// calls of a recursion a few levels deep).
constexpr size_t kKeptCallDictionaries = 16;

// The run of the call routine `routine` (the body of `source`, an entry's
// object, whose valid form is `form`) through a name: its frame entered as
// kEntry, the elements before its do loop done at once, and the function's
// body entered as a kCallBody frame above it (or, for a body that is not a
// procedure run in place, the routine's frame left at its do loop with
// the loop's operands pushed, so that the loop element runs as it stands).
// kRefused, with nothing changed, where the routine's elements must run one
// by one (see engine/XmivCall.h). A function whose body is one operation
// (`fnt: (a) { (a + 1) ; }`) is called with no frame at all where it can
// be (kDone): the body's operation done at once as its frame's step would
// do it (RunOperation), then the routine's elements after its do loop
// (FinishXmivCall); where the operation cannot be done so, the frames are
// entered as for any body.
enum class CallEntry : uint8_t { kRefused, kEntered, kDone };
// What RunCallBodyAtOnce did: nothing, the body's operation only (the
// routine's elements after its do loop must run one by one), or the whole
// call.
enum class CallAtOnce : uint8_t { kNo, kRan, kFinished };
CallAtOnce RunCallBodyAtOnce(mivInterpreter& interpreter, mivObjectStack& objects, const mivThreadedBody& bodyForm,
                             mivSequence& called);

// Lets go of a call's argument, function or entry as Clear does, the
// commonest kinds at once: a value that owns nothing, and a function or
// list that something else still holds (the name it came from: one count
// down, nothing detached). Anything else goes through Clear.
[[gnu::always_inline]] inline void LetGoCallObject(mivObject& object) noexcept {
    const uint8_t type = object.GetType();
    if (!mivObject::HasPayload(type)) {
        if (type == mivType::NIL) return;
        object.SetType(mivType::NIL);
        object.ResetPosition();
        return;
    }
    if (type == mivType::SEQ || type == mivType::PROC) {
        mivSequence* sequence = object.GetSequence();
        if (sequence != nullptr && sequence->GetRefCount() > 1) {
            object.SetType(mivType::NIL);  // disowned: its count goes down here
            object.ResetPosition();
            sequence->Release();
            return;
        }
    }
    object.Clear();
}

// The end of a call answered with no dictionary and no frame, over the
// run InPlaceRun gave (the n arguments, the function on top): each let go
// as the call's entries are, the last parameter's argument (the lowest)
// first and the function last, then the result (`value`, the bytes of an
// object that the caller gives up) made where the lowest lay and the
// others dropped: the stack as their pops and the result's push leave it,
// with no room looked for.
[[gnu::always_inline]] inline void ReplaceCallRun(mivObjectStack& objects, mivObject* run, uint32_t n,
                                                  const void* value) noexcept {
    for (uint32_t i = 0; i <= n; ++i) LetGoCallObject(run[i]);
    std::memcpy(static_cast<void*>(&run[0]), value, sizeof(mivObject));
    objects.PopInPlace(n);
}

// Works out mivThreadedBody::calledOperations for the body whose form is
// `owner`, called with the entries "@:~f" (`function`) and `names`.
void WorkOutCalledOperations(mivThreadedBody& owner, const plat::String& function, mivSequence& names);

// A call of a function whose body is one operation over numbers and its
// parameters (`fnt: (a) { (a + 1) ; }`, bodyForm its valid form, the
// routine's "@:~f" entry named `function`) done with no dictionary and no
// frame: the operation's operands are the arguments themselves, so the
// call's dictionary, pushed and taken off again around a fold that can see
// nothing but its operands, is never made. Where each operand is read (a
// number of the body, or the newest parameter of its name, as the
// dictionary's look-up finds it) is worked out once per form and parameter
// names (WorkOutCalledOperations), and the call compares only the names'
// characters' identity with those it was worked out for. The function and
// its arguments are let go (as the call's end lets its entries go) and the
// result takes their place, as the call leaves it. False, with nothing
// changed, where the call must take its usual way (an operand of any other
// kind, an argument that is no number pushed as data, a fold that the
// general operator must do, the nesting bounds of the general run near).
// The caller has checked the function, their arguments' count, the levels
// of the routine, the empty debug slot and the current stack.
[[gnu::noinline]] bool CallOperationOfArguments(mivInterpreter& interpreter, mivObjectStack& objects,
                                                mivThreadedBody& bodyForm, mivSequence& names,
                                                const plat::String& function) {
    using Worked = mivThreadedBody::CalledOperations;
    // (START_OP, operand, operator, operand, END_OP; no other shape.)
    if (bodyForm.steps[0].shape != 0) return false;
    const uint32_t n = static_cast<uint32_t>(names.GetCount());
    Worked* worked = bodyForm.calledOperations.get();
    // (The parameters are texts, as the routine's binding of each needs:
    // the names worked out for are.)
    bool same = worked != nullptr && worked->changes == bodyForm.changes && worked->names.size() == n + 1 &&
                worked->names[0].c_str() == function.c_str();
    for (uint32_t i = 0; same && i < n; ++i) {
        const mivObject& name = *names.At(static_cast<int32_t>(i));
        same = name.GetType() == mivType::STR && name.GetString().c_str() == worked->names[i + 1].c_str();
    }
    if (!same) {
        WorkOutCalledOperations(bodyForm, function, names);
        worked = bodyForm.calledOperations.get();
    }
    if (!worked->usable || worked->operations != 1) return false;
    const Worked::Step& step = worked->operation[0];
    // The function on top, the first parameter's argument next to it.
    mivObject* run = objects.InPlaceRun<true>(n + 1);
    if (run == nullptr) return false;
    // An operand: its number, or its parameter's argument where that is a
    // number pushed as data.
    const auto operand = [&](int k) -> const mivObject* {
        if (step.numbers[k] != nullptr) return step.numbers[k];
        const mivObject* argument = &run[n - 1 - static_cast<uint32_t>(step.places[k])];
        const uint8_t type = argument->GetType();
        return (type == mivType::INT || type == mivType::DEC) && argument->QueryAction() == mivAction::POBSTK
                   ? argument
                   : nullptr;
    };
    const mivObject* b = operand(0);
    if (b == nullptr) return false;
    const mivObject* a = operand(1);
    if (a == nullptr) return false;
    uint8_t type;
    uint64_t raw;
    if (!mivFoldValues(step.op, *a, *b, type, raw)) return false;
    // (The general run's do loop nests two levels in C++ around the body.)
    if (!interpreter.ChargeNativeLevels(kCallNativeLevels)) return false;
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    alignas(mivObject) unsigned char result[sizeof(mivObject)];
    mivObject::MakePlainAt(result, type, raw);
    ReplaceCallRun(objects, run, n, result);
    return true;
}

// A call of a function whose body is a few operations over numbers, its
// parameters and its locals, each but the last assigned to a local or a
// parameter, the last giving the result (or a name of one of them pushed)
// (`fnt: (a b c) { t := (a + b) ; (t - c) ; }`), done with no dictionary
// and no frame: the operands are the arguments where they lie and the
// values assigned before, kept aside, so the call's dictionary, which
// nothing but these operations would see, is never made. A local's first
// assignment adds an entry to the call's dictionary only where the
// dictionary stack has the name nowhere (else the assignment stores into
// the entry found): each local is looked up once under a name stamp and
// the answer kept with the body's form (the stamp holds while every name
// stands for what it stood for). The whole body is worked out before
// anything is changed: any operand of another kind (a global, "@:~f", an
// argument that is no number pushed as data), a fold that the general
// operator must do, a step of another kind, a local found somewhere or the
// nesting bounds near take the call's usual way with nothing changed. The
// function and its arguments are let go as the call's entries would be,
// and the result takes their place. The caller has checked the function,
// the arguments' count, the levels of the routine, the empty debug slot
// and the current stack.
// Works out mivThreadedBody::calledOperations for the body whose form is
// `owner`, called with the entries "@:~f" (`function`) and `names`.
[[gnu::noinline]] void WorkOutCalledOperations(mivThreadedBody& owner, const plat::String& function,
                                               mivSequence& names) {
    using namespace mivOperationShape;
    using Worked = mivThreadedBody::CalledOperations;
    if (owner.calledOperations == nullptr) owner.calledOperations = std::make_unique<Worked>();
    Worked& worked = *owner.calledOperations;
    worked.changes = owner.changes;
    worked.usable = false;
    worked.operations = 0;
    worked.locals = 0;
    worked.nowhereStamp = 0;
    worked.sizes = 0;
    worked.sizeName = nullptr;
    worked.sizeHeld = mivHeldName{};
    worked.sizeServedStamp = 0;
    worked.names.clear();
    const int32_t n = names.GetCount();
    if (n > Worked::kMostParameters) return;
    for (int32_t i = 0; i < n; ++i)
        if (names.At(i)->GetType() != mivType::STR) return;
    worked.names.push_back(function);
    for (int32_t i = 0; i < n; ++i) worked.names.push_back(names.At(i)->GetString());
    // The slot of the entry a name stands for in the call's dictionary (the
    // newest parameter of the name, as the dictionary's look-up finds it,
    // or a local assigned before), -1 for none.
    const auto slotOf = [&](const plat::String& name) -> int32_t {
        for (int32_t i = n - 1; i >= 0; --i)
            if (SameText(names.At(i)->GetString(), name)) return i;
        for (int32_t i = 0; i < worked.locals; ++i)
            if (SameText(*worked.localNames[i], name)) return n + i;
        return -1;
    };
    // An operand: a number of the body, or a parameter or a local assigned
    // before (never "@:~f", a global or the routine's names).
    const auto operandOf = [&](const mivObject& element, Worked::Step& step, int k) {
        const uint8_t type = element.GetType();
        step.numbers[k] = type == mivType::INT || type == mivType::DEC ? &element : nullptr;
        step.places[k] = -1;
        if (step.numbers[k] != nullptr) return true;
        if (type != mivType::CMD) return false;
        step.places[k] = static_cast<int8_t>(slotOf(element.GetString()));
        return step.places[k] >= 0;
    };
    const mivObject* const e = owner.first;
    const int32_t count = owner.count;
    bool ended = false;  // (the result given: no step may follow)
    // (A body that begins with an `if` that returns at once is worked out
    // from the element after it: its call comes here only where the `if`'s
    // condition did not hold, see ReturnAtOnce.)
    for (int32_t at = owner.leadingIf ? 2 : 0; at < count;) {
        if (ended || worked.operations == Worked::kMostSteps) return;
        mivStep kind = owner.steps[at].step;
        if (kind == mivStep::kPasses) kind = owner.passesFirst;
        const mivObject* x = e + at;
        Worked::Step& step = worked.operation[worked.operations++];
        if (kind == mivStep::kName) {
            // A name pushed: the result, where it is a parameter or a local.
            if (!operandOf(x[0], step, 0) || step.places[0] < 0) return;
            step.op = 0;
            step.target = -1;
            ended = true;
            ++at;
            continue;
        }
        if (kind == mivStep::kStartOp) {
            // An operation with a parameter's size as an operand (`(n +
            // |t|)`), the result: each size read from the argument, the
            // name of the size routine checked at the call.
            const int32_t span =
                SizeOperationSpan([e](int32_t i) -> const mivObject& { return e[i]; }, owner.steps.get(), at, count);
            if (span == 0) return;
            const int32_t first = x[2].GetType() == mivType::CMD ? 2 : 1;
            const int32_t second = span - 3 - first;
            const int32_t places[2] = {1, 2 + first};
            const int32_t lengths[2] = {first, second};
            for (int k = 0; k < 2; ++k) {
                const mivObject& element = x[places[k]];
                if (!operandOf(element, step, k)) return;
                if (lengths[k] == 1) continue;
                const plat::String& sizeName = x[places[k] + 1].GetString();
                if (step.places[k] < 0 || step.places[k] >= n || slotOf(sizeName) >= 0 ||
                    SameText(sizeName, function) ||
                    (worked.sizeName != nullptr && !SameText(*worked.sizeName, sizeName)))
                    return;
                // (The argument itself: no operation before assigns the
                // parameter.)
                for (int32_t j = 0; j + 1 < worked.operations; ++j)
                    if (worked.operation[j].target == step.places[k]) return;
                worked.sizeName = &sizeName;
                // (A slot of its own from the last down, clear of the
                // locals' from n up.)
                const int32_t slot = Worked::kMostParameters + Worked::kMostLocals - 1 - worked.sizes;
                if (slot < n + worked.locals) return;
                worked.sizeParameters[worked.sizes] = step.places[k];
                worked.sizeSlots[worked.sizes++] = static_cast<int8_t>(slot);
                step.places[k] = static_cast<int8_t>(slot);
            }
            step.op = x[1 + first].GetUInt();
            if (step.op == 0) return;
            step.target = -1;
            ended = true;
            at += span;
            continue;
        }
        if (kind != mivStep::kOperation) return;
        const uint8_t shape = owner.steps[at].shape;
        if ((shape & ~(kAssigned | kOperatorLast)) != 0) return;
        const bool operatorLast = (shape & kOperatorLast) != 0;
        if (!operandOf(x[1], step, 0) || !operandOf(operatorLast ? x[2] : x[3], step, 1)) return;
        step.op = (operatorLast ? x[3] : x[2]).GetUInt();
        if (step.op == 0) return;
        step.target = -1;
        if ((shape & kAssigned) != 0) {
            const plat::String& target = x[5].GetString();
            int32_t slot = slotOf(target);
            if (slot < 0) {
                // A local's first assignment.
                if (worked.locals == Worked::kMostLocals || SameText(target, function)) return;
                slot = n + worked.locals;
                worked.localNames[worked.locals++] = &target;
            }
            step.target = static_cast<int8_t>(slot);
        } else {
            ended = true;
        }
        at += Span(shape);
    }
    worked.usable = ended;
}

// The code of the dispatcher's command the library's size routine runs.
constexpr uint32_t kSizeCode = 10291;

// Whether the sized operands' routine name (worked.sizeName) stands for
// the library's size routine with the stack as it is (the name is none of
// the call's own entries: WorkOutCalledOperations) and the dispatcher runs
// its own command for it.
[[gnu::always_inline]] inline bool SizeRoutineServed(mivInterpreter& interpreter,
                                                     mivThreadedBody::CalledOperations& worked) {
    const mivDictEntry* entry = HeldEntry(*worked.sizeName, interpreter, &worked.sizeHeld);
    mivSequence* body = entry != nullptr ? BodyOf(entry->object) : nullptr;
    const mivThreadedBody* form = body != nullptr ? body->ValidThreadedForm() : nullptr;
    if (form == nullptr || form->routine != mivRoutine::kSize || body->GetCount() != 2) return false;
    // (Whether the dispatcher serves it holds for the interpreter; the
    // stamp is one of its own.)
    const uint64_t stamp = interpreter.NameStamp();
    if (worked.sizeServedStamp == stamp) return true;
    if (!interpreter.ServesLibraryCommands() || interpreter.DirectCustom(kSizeCode) == nullptr) return false;
    worked.sizeServedStamp = stamp;
    return true;
}

// The sizes the library's routine gives for the arguments of the
// parameters whose sizes the called operations read (`run`, the n
// arguments under the function on top), each an INT made in its slot of
// `kept` and set in `values`: the characters of a text pushed as data with
// no surrogate unit (each unit a character). False where the routine's
// name stands for anything else or an argument is anything else (the call
// takes its usual way; nothing is changed).
[[gnu::noinline]] bool SizesOfArguments(mivInterpreter& interpreter, mivThreadedBody::CalledOperations& worked,
                                        const mivObject* run, int32_t n, const mivObject** values, mivObject* kept) {
    if (!SizeRoutineServed(interpreter, worked)) return false;
    for (int32_t k = 0; k < worked.sizes; ++k) {
        const mivObject& argument = run[n - 1 - worked.sizeParameters[k]];
        if (argument.GetType() != mivType::STR || argument.QueryAction() != mivAction::POBSTK) return false;
        const std::u16string_view text = argument.GetString().View();
        for (const char16_t unit : text)
            if (unit >= 0xD800 && unit <= 0xDFFF) return false;
        const int32_t slot = worked.sizeSlots[k];
        values[slot] = mivObject::MakePlainAt(kept + slot, mivType::INT,
                                              static_cast<uint32_t>(static_cast<int32_t>(text.size())));
    }
    return true;
}

// A call of a function whose body is a few operations over numbers, its
// parameters and its locals, each but the last assigned to a local or a
// parameter, the last giving the result (or a name of one of them pushed)
// (`fnt: (a b c) { t := (a + b) ; (t - c) ; }`), done with no dictionary
// and no frame: the operands are the arguments where they lie and the
// values assigned before, kept aside, so the call's dictionary, which
// nothing but these operations would see, is never made. A local's first
// assignment adds an entry to the call's dictionary only where the
// dictionary stack has the name nowhere (else the assignment stores into
// the entry found): the locals are looked up under a name stamp and the
// answer kept with the body's shape (the stamp holds while every name
// stands for what it stood for). The whole body is worked out before
// anything is changed: any operand of another kind (a global, "@:~f", an
// argument that is no number pushed as data), a fold that the general
// operator must do, a step of another kind, a local found somewhere or the
// nesting bounds near take the call's usual way with nothing changed. The
// function and its arguments are let go as the call's entries would be,
// and the result takes their place. The body's shape is worked out once
// per form and parameter names (WorkOutCalledOperations). The caller has
// checked the function, the arguments' count, the levels of the routine,
// the empty debug slot and the current stack.
[[gnu::noinline]] bool CallOperationsOfArguments(mivInterpreter& interpreter, mivObjectStack& objects,
                                                 mivThreadedBody& bodyForm, mivSequence& names,
                                                 const plat::String& function) {
    using Worked = mivThreadedBody::CalledOperations;
    const int32_t n = names.GetCount();
    if (n > Worked::kMostParameters || !objects.InPlaceReady<true>()) return false;
    Worked* worked = bodyForm.calledOperations.get();
    bool same = worked != nullptr && worked->changes == bodyForm.changes &&
                worked->names.size() == static_cast<size_t>(n) + 1 && worked->names[0].c_str() == function.c_str();
    for (int32_t i = 0; same && i < n; ++i) {
        const mivObject& name = *names.At(i);
        same = name.GetType() == mivType::STR &&
               name.GetString().c_str() == worked->names[static_cast<size_t>(i) + 1].c_str();
    }
    if (!same) {
        WorkOutCalledOperations(bodyForm, function, names);
        worked = bodyForm.calledOperations.get();
    }
    if (!worked->usable) return false;
    // The function on top, the first parameter's argument next to it.
    mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(n) + 1);
    if (run == nullptr) return false;
    constexpr int32_t kSlots = Worked::kMostParameters + Worked::kMostLocals;
    // Per parameter, then per local: the value it holds (null: an argument
    // that is no number pushed as data, which no operand may read).
    const mivObject* values[kSlots];
    alignas(mivObject) unsigned char storage[(kSlots + 1) * sizeof(mivObject)];
    mivObject* const kept = reinterpret_cast<mivObject*>(storage);
    for (int32_t i = 0; i < n; ++i) {
        const mivObject& argument = run[n - 1 - i];
        const uint8_t type = argument.GetType();
        values[i] = (type == mivType::INT || type == mivType::DEC) && argument.QueryAction() == mivAction::POBSTK
                        ? &argument
                        : nullptr;
    }
    // The parameters' sizes an operation reads, in their slots.
    if (worked->sizes != 0 && !SizesOfArguments(interpreter, *worked, run, n, values, kept)) return false;
    const mivObject* result = nullptr;
    for (int32_t k = 0; k < worked->operations; ++k) {
        const Worked::Step& step = worked->operation[k];
        const mivObject* b = step.numbers[0] != nullptr ? step.numbers[0] : values[step.places[0]];
        if (b == nullptr) return false;
        if (step.op == 0) {
            result = b;
            break;
        }
        const mivObject* a = step.numbers[1] != nullptr ? step.numbers[1] : values[step.places[1]];
        if (a == nullptr) return false;
        uint8_t type;
        uint64_t raw;
        if (!mivFoldValues(step.op, *a, *b, type, raw)) return false;
        if (step.target < 0) {
            result = mivObject::MakePlainAt(kept + kSlots, type, raw);
            break;
        }
        values[step.target] = mivObject::MakePlainAt(kept + step.target, type, raw);
    }
    // The locals' first assignments add entries to the call's dictionary
    // only where the names are found nowhere.
    const uint64_t stamp = interpreter.NameStamp();
    if (worked->locals > 0 && worked->nowhereStamp != stamp) {
        for (int32_t i = 0; i < worked->locals; ++i)
            if (interpreter.FindNameEntry(*worked->localNames[i]) != nullptr) return false;
        worked->nowhereStamp = stamp;
    }
    // (The general run's do loop nests two levels in C++ around the body.)
    if (!interpreter.ChargeNativeLevels(kCallNativeLevels)) return false;
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    // The size routine's runs noted as the dispatcher notes its command's.
    for (int32_t k = 0; k < worked->sizes; ++k) interpreter.NoteNamesLeftAlone(interpreter.NoteCustomRun());
    // (A number or a decimal: its bytes are its copy.)
    alignas(mivObject) unsigned char value[sizeof(mivObject)];
    std::memcpy(value, static_cast<const void*>(result), sizeof(mivObject));
    ReplaceCallRun(objects, run, static_cast<uint32_t>(n), value);
    return true;
}

// The levels a call answered by its body's first `if` (ReturnAtOnce) may
// stand for beyond the call routine's own: the do loop and the body, the
// name of `if`, its body and command, the condition and its operation, the
// branch, the push in it and the name of exitdo with its body and command,
// with room to spare.
constexpr int32_t kReturnAtOnceRoom = 16;

// mivThreadedBody::ReturnAtOnce::op of a body whose condition or branch
// had no form yet when it was worked out (no operator has that code).
constexpr uint32_t kReturnFormsPending = 0xFFFFFFFFu;
// mivThreadedBody::ReturnAtOnce::returnedParameter of a body whose branch
// had no form yet when it was worked out (its condition worked out).
constexpr int32_t kReturnBranchPending = -2;

// Whether a name of a called body is one its call's dictionary would hold
// ("@:~f", `function`, or a parameter): such a name is not looked up
// before the dictionary is there.
bool IsCallEntryName(const plat::String& name, const plat::String& function, mivSequence& names) {
    if (SameText(name, function)) return true;
    for (int32_t i = names.GetCount() - 1; i >= 0; --i)
        if (SameText(names.At(i)->GetString(), name)) return true;
    return false;
}

// The place of the newest parameter of the name an element is among
// `names` (as the dictionary's look-up finds it), -1 for none.
int32_t ParameterOf(const mivObject& element, mivSequence& names) {
    if (element.GetType() != mivType::CMD) return -1;
    for (int32_t i = names.GetCount() - 1; i >= 0; --i)
        if (SameText(names.At(i)->GetString(), element.GetString())) return i;
    return -1;
}

// Works out mivThreadedBody::returnAtOnce for the body `body` (whose form
// is `owner`) called with the entries "@:~f" (`function`) and `names`,
// where its list and the forms it reads are there (else nothing is noted,
// and the next call tries again).
[[gnu::noinline]] void WorkOutReturn(mivThreadedBody& owner, mivSequence& body, const plat::String& function,
                                     mivSequence& names) {
    if (owner.returnAtOnce == nullptr) owner.returnAtOnce = std::make_unique<mivThreadedBody::ReturnAtOnce>();
    mivThreadedBody::ReturnAtOnce& at = *owner.returnAtOnce;
    at.names.clear();
    at.list = nullptr;
    at.truths = 0;
    at.op = 0;
    const mivObject& listObject = *body.At(0);
    const mivObject& ifName = *body.At(1);
    if (listObject.GetType() != mivType::SEQ || ifName.GetType() != mivType::CMD) return;
    const int32_t n = names.GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (names.At(i)->GetType() != mivType::STR) return;
    mivSequence& list = *listObject.GetSequence();
    mivSequence* condition = list.GetCount() == 2 && list.GetBlockCount() == 1 ? BodyOf(*list.At(0)) : nullptr;
    mivSequence* branch = condition != nullptr ? BodyOf(*list.At(1)) : nullptr;
    const mivThreadedBody* conditionForm = condition != nullptr ? condition->ValidThreadedForm() : nullptr;
    const mivThreadedBody* branchForm = branch != nullptr ? branch->ValidThreadedForm() : nullptr;
    at.names.push_back(function);
    for (int32_t i = 0; i < n; ++i) at.names.push_back(names.At(i)->GetString());
    at.list = &list;
    at.listChanges = list.GetChangeCount();
    if (branch == nullptr) return;
    at.condition = condition;
    at.conditionChanges = condition->GetChangeCount();
    at.branch = branch;
    at.branchChanges = branch->GetChangeCount();
    // A condition without its form yet: noted, so that the calls until it
    // is made look no further than that (see ReturnAtOnce); worked out
    // again then. A branch without its form (one never taken has none):
    // the condition is worked out, and the branch at the first call whose
    // condition holds once its form is made (kReturnBranchPending).
    if (conditionForm == nullptr) {
        at.op = kReturnFormsPending;
        return;
    }
    const bool branchPending = branchForm == nullptr;
    // The condition: one comparison of two operands that only computes;
    // the branch: a push of a number or a parameter's value, then a name
    // (exitdo where it runs); the names of `if` and exitdo none of the
    // call's own.
    // (Or the branch: an operation of two operands, then the name.)
    at.branchOperation = !branchPending && branch->GetCount() == 6 && branchForm->count == 6 &&
                         mivOperationShape::Span(branchForm->steps[0].shape) == 5 &&
                         branchForm->steps[0].step == mivStep::kOperation && branchForm->steps[0].shape == 0;
    if (conditionForm->answer != 0 ||
        (!branchPending && !at.branchOperation && (branch->GetCount() != 2 || branchForm->count != 2)))
        return;
    const mivObject* c = conditionForm->first;
    const uint8_t truths = IntOrderTruths(c[2].GetUInt());
    if (truths == 0) return;
    at.op = c[2].GetUInt();
    for (int k = 0; k < 2; ++k) {
        const mivObject& element = c[1 + 2 * k];
        at.operandParameters[k] = ParameterOf(element, names);
        at.operandObjects[k] = nullptr;
        if (at.operandParameters[k] < 0) {
            if (element.GetType() == mivType::INT)
                at.operandValues[k] = element.GetInt();
            else if (element.GetType() == mivType::DEC || element.GetType() == mivType::STR)
                at.operandObjects[k] = &element;
            else
                return;
        }
    }
    if (branchPending) {
        if (IsCallEntryName(ifName.GetString(), function, names)) return;
        at.returnedParameter = kReturnBranchPending;
        at.truths = truths;
        return;
    }
    const mivObject& pushed = *branch->At(0);
    const mivObject& exitName = *branch->At(at.branchOperation ? 5 : 1);
    if (exitName.GetType() != mivType::CMD || IsCallEntryName(exitName.GetString(), function, names) ||
        IsCallEntryName(ifName.GetString(), function, names))
        return;
    at.returnedParameter = at.branchOperation ? -1 : ParameterOf(pushed, names);
    if (at.branchOperation) {
        at.branchParameters[0] = ParameterOf(*branch->At(1), names);
        at.branchParameters[1] = ParameterOf(*branch->At(3), names);
    }
    if (!at.branchOperation && at.returnedParameter < 0 && pushed.GetTypeAction() != kIntPushedTag) return;
    at.truths = truths;
}

// The routine a name element of a form (its kept name `held`) stands for
// with the stack as it is: its body's form where it is the known routine
// `which` (with `count` elements, 0: any), else null.
[[gnu::always_inline]] inline const mivThreadedBody* HeldRoutine(const mivObject& name, mivInterpreter& interpreter,
                                                                 mivHeldName* held, mivRoutine which,
                                                                 int32_t count) {
    const mivDictEntry* entry = HeldEntry(name.GetString(), interpreter, held);
    mivSequence* body = entry != nullptr ? BodyOf(entry->object) : nullptr;
    const mivThreadedBody* form = body != nullptr ? body->ValidThreadedForm() : nullptr;
    return form != nullptr && form->routine == which && (count == 0 || body->GetCount() == count) ? form : nullptr;
}

// The truth of the condition of a body's first `if` (ReturnAtOnce) whose
// operands are not both INT numbers: texts and decimals of the condition
// or arguments pushed as data (`run`, the n arguments under the function
// on top), compared as the general fold compares them: 1 or 0; -1 where an
// operand is anything else or the comparison would fail.
[[gnu::noinline]] int CompareOperandsOfCall(const mivThreadedBody::ReturnAtOnce& at, const mivObject* run,
                                            uint32_t n) {
    const mivObject* operand[2];
    for (int k = 0; k < 2; ++k) {
        const int32_t parameter = at.operandParameters[k];
        if (parameter < 0) {
            operand[k] = at.operandObjects[k];
            continue;
        }
        const mivObject& argument = run[n - 1 - static_cast<uint32_t>(parameter)];
        if (!IsOperandData(argument.GetType()) || argument.QueryAction() != mivAction::POBSTK) return -1;
        operand[k] = &argument;
    }
    // (An INT number of the condition is compared as the element it is.)
    mivObject number;
    for (int k = 0; k < 2; ++k) {
        if (operand[k] != nullptr) continue;
        number.Set(mivCreate::INT, mivValue(at.operandValues[k]));
        operand[k] = &number;
    }
    // (The operand pushed last, the condition's second, is the fold's A.)
    bool holds;
    if (mivCompareObjects(at.op, *operand[1], *operand[0], holds) != mivRC::SUCCESS) return -1;
    return holds ? 1 : 0;
}

// An operand of a returning branch's operation (see FoldBranchOperation):
// the argument of the parameter it names (`parameter`, its place as
// WorkOutReturn found it; `run`, the n arguments under the function on
// top) where that is an INT or DEC pushed as data, else the element itself
// where it is an INT or DEC number; null for anything else.
[[gnu::always_inline]] inline const mivObject* BranchOperand(const mivObject& element, int32_t parameter,
                                                             const mivObject* run, uint32_t n) {
    const mivObject* operand = parameter < 0 ? &element : &run[n - 1 - static_cast<uint32_t>(parameter)];
    const uint8_t type = operand->GetType();
    if (type != mivType::INT && type != mivType::DEC) return nullptr;
    return parameter < 0 || operand->QueryAction() == mivAction::POBSTK ? operand : nullptr;
}

// The value of a returning branch that is one operation of two operands
// over the call's arguments or numbers, exitdo after it, folded where they
// lie into `room`; null where the branch's exitdo is not the routine's,
// an operand is missing or the fold does not take them. The operands'
// parameters are those WorkOutReturn found (`at`): the parameters' names
// and the branch are the ones it saw.
[[gnu::noinline]] const mivObject* FoldBranchOperation(mivThreadedBody& branchForm, mivInterpreter& interpreter,
                                                       const mivThreadedBody::ReturnAtOnce& at, const mivObject* run,
                                                       uint32_t n, void* room) {
    if (branchForm.count <= 5 ||
        HeldRoutine(branchForm.first[5], interpreter, branchForm.held.get() + 5, mivRoutine::kExitDo, 0) == nullptr)
        return nullptr;
    const mivObject* b = BranchOperand(branchForm.first[1], at.branchParameters[0], run, n);
    const mivObject* a = b != nullptr ? BranchOperand(branchForm.first[3], at.branchParameters[1], run, n) : nullptr;
    uint8_t type;
    uint64_t raw;
    if (a == nullptr || !mivFoldValues(branchForm.first[2].GetUInt(), *a, *b, type, raw)) return nullptr;
    return mivObject::MakePlainAt(room, type, raw);
}

// A call of a function whose body begins with an `if` over its parameters
// and numbers whose branch returns at once (`if (n < 2) then { n ; exitdo ;
// } endif ; ...`, the base case of a recursion) done with no dictionary
// and no frame where the condition holds: the condition compared as the
// `if`'s step would compare it (the operands numbers, decimals or texts of
// the condition or arguments of the parameters named, read where they
// lie, the newest parameter of each name), the branch's one value (a number of
// the branch, an argument, or one operation over them) is what its push
// and exitdo leave as the call's result. The function and its arguments
// are let go as the call's entries would be, and the value takes their
// place. The body's shape is worked out once (WorkOutReturn) and checked
// at each call. False, with nothing
// changed, where anything else is met (another shape, the condition
// false, names of `if` and exitdo that stand for other routines or are
// the call's own entries' names, the nesting bounds near): the call then
// takes its usual way. The caller has checked the function, the
// arguments' count, the routine's levels, the empty debug slot and the
// current stack.
enum class ReturnAtOnceOutcome : uint8_t { kNo, kReturned, kIfPassed };
[[gnu::noinline]] ReturnAtOnceOutcome ReturnAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                                   mivSequence& body, mivThreadedBody& owner,
                                                   const plat::String& function, mivSequence& names) {
    constexpr ReturnAtOnceOutcome kNo = ReturnAtOnceOutcome::kNo;
    if (interpreter.DepthRoom() < kCallRoutineRoom + kReturnAtOnceRoom || !objects.InPlaceReady<true>()) return kNo;
    // (The body's form is valid: its elements lie side by side.)
    const mivObject* const e = owner.first;
    if (e[0].GetType() != mivType::SEQ || e[0].GetSequence() == nullptr) return kNo;
    const uint32_t n = static_cast<uint32_t>(names.GetCount());
    // The function on top, the first parameter's argument next to it.
    mivObject* run = objects.InPlaceRun<true>(n + 1);
    if (run == nullptr) return kNo;
    mivThreadedBody::ReturnAtOnce* at = owner.returnAtOnce.get();
    bool same = at != nullptr && at->list == e[0].GetSequence() && at->listChanges == at->list->GetChangeCount() &&
                at->names.size() == n + 1 && at->names[0].c_str() == function.c_str() &&
                (at->truths == 0 || (at->conditionChanges == at->condition->GetChangeCount() &&
                                     at->branchChanges == at->branch->GetChangeCount()));
    for (uint32_t i = 0; same && i < n; ++i) {
        const mivObject& name = *names.At(static_cast<int32_t>(i));
        same = name.GetType() == mivType::STR && name.GetString().c_str() == at->names[i + 1].c_str();
    }
    if (!same) {
        WorkOutReturn(owner, body, function, names);
        at = owner.returnAtOnce.get();
    }
    if (at->truths == 0) {
        // (Worked out again at the next call once the condition's form is
        // made; the list, unchanged, still holds it.)
        if (at->op == kReturnFormsPending && const_cast<mivSequence*>(at->condition)->ValidThreadedForm() != nullptr)
            at->list = nullptr;
        return kNo;
    }
    // The condition first (nothing is changed where it does not hold).
    int32_t operand[2];
    bool numbers = true;
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        const int32_t parameter = at->operandParameters[k];
        if (parameter < 0) {
            operand[k] = at->operandValues[k];
            numbers = numbers && at->operandObjects[k] == nullptr;
            continue;
        }
        const mivObject& argument = run[n - 1 - static_cast<uint32_t>(parameter)];
        if (argument.GetTypeAction() != kIntPushedTag) {
            numbers = false;
            continue;
        }
        operand[k] = argument.GetInt();
    }
    bool holds;
    if (numbers) [[likely]] {
        const int32_t x = operand[1];
        const int32_t y = operand[0];
        holds = ((at->truths >> ((x > y) - (x < y) + 1)) & 1) != 0;
    } else {
        const int compared = CompareOperandsOfCall(*at, run, n);
        if (compared < 0) return kNo;
        holds = compared != 0;
    }
    // The names of `if` and exitdo, as the body and the branch find them.
    if (HeldRoutine(e[1], interpreter, owner.held.get() + 1, mivRoutine::kLoneIfThen, 1) == nullptr) return kNo;
    // (The `if` chooses nothing: the call runs its body from the element
    // after it.)
    if (!holds) return ReturnAtOnceOutcome::kIfPassed;
    mivThreadedBody* branchForm = at->branch->ValidThreadedForm();
    if (branchForm == nullptr) return kNo;
    // A value worked out by the branch's operation over the arguments
    // where they lie, as the operation's step would fold them (a plain
    // number or decimal: its room needs no letting go), exitdo after it.
    alignas(mivObject) unsigned char computed[sizeof(mivObject)];
    const mivObject* result;
    if (at->branchOperation) [[unlikely]] {
        result = FoldBranchOperation(*branchForm, interpreter, *at, run, n, computed);
        if (result == nullptr) return kNo;
    } else {
        if (at->returnedParameter == kReturnBranchPending) [[unlikely]] {
            // (The branch's form is made now: worked out at the next call.)
            at->list = nullptr;
            return kNo;
        }
        if (HeldRoutine(branchForm->first[1], interpreter, branchForm->held.get() + 1, mivRoutine::kExitDo, 0) ==
            nullptr)
            return kNo;
        result = at->returnedParameter < 0 ? &branchForm->first[0]
                                           : &run[n - 1 - static_cast<uint32_t>(at->returnedParameter)];
    }
    if (at->returnedParameter >= 0) {
        // (A number or a decimal pushed as data: the push's copy is its bytes.)
        const uint8_t type = result->GetType();
        if ((type != mivType::INT && type != mivType::DEC) || result->QueryAction() != mivAction::POBSTK) return kNo;
    }
    // (The general run's do loop nests two levels in C++ around the body.)
    if (!interpreter.ChargeNativeLevels(kCallNativeLevels)) return kNo;
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    // (Copied before the arguments are let go: it may be one of them.)
    alignas(mivObject) unsigned char value[sizeof(mivObject)];
    std::memcpy(value, static_cast<const void*>(result), sizeof(mivObject));
    ReplaceCallRun(objects, run, n, value);
    return ReturnAtOnceOutcome::kReturned;
}

// A call of a function whose body is an `if` that returns at once and one
// text or number pushed after it (`fnt: (k) { if (k = 0) then { "zero" ;
// exitdo ; } endif ; "many" ; }`), whose `if` chose nothing (ReturnAtOnce):
// the element's copy is the call's result, as its push and the call's end
// would leave it (a text's push keeps its action and shares its
// characters), with no dictionary and no frame; nothing the call's
// dictionary holds could change it. The function and its arguments are
// let go as the call's entries would be, and the value takes their place.
// False, with nothing changed, where the nesting bounds are near. The
// caller has checked the function (its body's valid form `form`), the
// arguments' count, the routine's levels, the empty debug slot and the
// current stack.
[[gnu::noinline]] bool ReturnValueAfterIf(mivInterpreter& interpreter, mivObjectStack& objects,
                                          const mivThreadedBody& form, uint32_t n) {
    // (The general run's do loop nests two levels in C++ around the body.)
    if (!interpreter.ChargeNativeLevels(kCallNativeLevels)) return false;
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    mivObject* run = objects.InPlaceRun<true>(n + 1);
    if (run == nullptr) return false;
    // Copied before the function is let go: it may be the last holder of
    // its body, whose element the value is.
    mivObject value;
    value = form.first[2];
    ReplaceCallRun(objects, run, n, &value);
    new (&value) mivObject();  // (its bytes are the result's now)
    return true;
}

[[gnu::noinline]] CallEntry EnterXmivCall(mivInterpreter& interpreter, mivFrameStack& frames, mivSequence& routine,
                                          const mivThreadedBody& form, const mivObject& source) {
    using namespace mivCallRoutine;
    constexpr CallEntry kRefused = CallEntry::kRefused;
    if (!interpreter.ServesLibraryCommands() || interpreter.DepthRoom() < kCallRoutineRoom) return kRefused;
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (&interpreter.GetCurrentStack() != &objects) return kRefused;
    // The function on top: a SEQ of two elements, data that a name pushes.
    const mivObject* function = objects.Top();
    if (function == nullptr || function->GetType() != mivType::SEQ ||
        function->QueryAction() != mivAction::POBSTK || function->GetSequence()->GetCount() != 2)
        return kRefused;
    mivSequence& pair = *function->GetSequence();
    const mivObject& parameters = *pair.At(0);
    if (parameters.GetType() != mivType::SEQ) return kRefused;
    mivSequence& names = *parameters.GetSequence();
    const int32_t n = names.GetCount();
    if (objects.GetCount() - 1 < n) return kRefused;  // an argument per parameter
    const mivObject* e = form.first;
    const mivObject& body = *pair.At(1);
    mivSequence* bodySequence = BodyOf(body);
    // A body that is one operation, with its valid form: the call at once
    // (its levels, the routine's, the loop's and the body's, and the
    // operation's, are within kCallRoutineRoom), over the arguments
    // themselves where it can be (before anything else is looked at), else
    // with the call's dictionary. Its frames are entered only where the
    // operation cannot be done at once.
    const mivThreadedBody* const bodyForm =
        body.GetType() == mivType::PROC && bodySequence != nullptr && mivDebugSlot == nullptr
            ? bodySequence->ValidThreadedForm()
            : nullptr;
    const bool atOnce = bodyForm != nullptr && bodyForm->operation;
    if (atOnce && CallOperationOfArguments(interpreter, objects, *bodySequence->ThreadedForm(), names,
                                           e[kFunctionName].GetString()))
        return CallEntry::kDone;
    // A body that begins with an `if` that returns at once: where its
    // condition holds, the call is answered with no dictionary either;
    // where it does not, the body's frame starts after the `if` (the
    // condition reads arguments and numbers alone, so the call's
    // dictionary changes nothing it compares).
    int32_t bodyStart = 0;
    if (bodyForm != nullptr && bodyForm->leadingIf) {
        const ReturnAtOnceOutcome returned = ReturnAtOnce(interpreter, objects, *bodySequence,
                                                          *bodySequence->ThreadedForm(), e[kFunctionName].GetString(),
                                                          names);
        if (returned == ReturnAtOnceOutcome::kReturned) return CallEntry::kDone;
        if (returned == ReturnAtOnceOutcome::kIfPassed) {
            bodyStart = 2;
            // The rest of the body a text or a number pushed: its copy is
            // the result.
            if (bodyForm->valueAfterIf &&
                ReturnValueAfterIf(interpreter, objects, *bodyForm, static_cast<uint32_t>(n)))
                return CallEntry::kDone;
            // The rest of the body a few operations over its parameters and
            // locals: the call at once, as for a body of those alone (the
            // `if` read the arguments alone and chose nothing).
            if (bodyForm->operationsAfterIf &&
                CallOperationsOfArguments(interpreter, objects, *bodySequence->ThreadedForm(), names,
                                          e[kFunctionName].GetString()))
                return CallEntry::kDone;
        }
    } else if (bodyForm != nullptr && !atOnce && bodyForm->count <= 8 * 7 &&
        (bodyForm->steps[0].step == mivStep::kOperation ||
         (bodyForm->steps[0].step == mivStep::kPasses && bodyForm->passesFirst == mivStep::kOperation)) &&
        CallOperationsOfArguments(interpreter, objects, *bodySequence->ThreadedForm(), names,
                                  e[kFunctionName].GetString())) {
        // A body of a few operations over its parameters and locals: the
        // call at once as well, with no dictionary, where it can be.
        return CallEntry::kDone;
    }
    // A dictionary an earlier call of the same function left (see
    // FinishXmivCall) serves as the new one where nothing else holds it and
    // it has the entries that are made here, with these names: its entries'
    // names are compared with the parameters in the walk that checks them.
    mivThreadedBody* owner = bodySequence != nullptr ? bodySequence->ThreadedForm().get() : nullptr;
    const mivDictionary* kept = owner != nullptr && !owner->idleCallDictionaries.empty()
                                    ? owner->idleCallDictionaries.back().GetDictionary()
                                    : nullptr;
    bool keptFits = kept != nullptr && kept->GetRefCount() == 1 && kept->GetCount() == n + 1 &&
                    SameText(kept->EntryAtInline(0)->name, e[kFunctionName].GetString());
    for (int32_t i = 0; i < n; ++i) {
        const mivObject& name = *names.At(i);
        if (name.GetType() != mivType::STR) return kRefused;
        keptFits = keptFits && SameText(kept->EntryAtInline(i + 1)->name, name.GetString());
    }
    // (The routine's checks of the function pass: a SEQ of two.)

    // Its elements up to the do loop: a new dictionary (its capacity and
    // name from the elements), the function bound to "@:~f" and each
    // parameter to its argument, the first argument the top object; the
    // parameter list gathered as DO_WITH gathers it; START_SEQ's mark.
    // A kept dictionary that fits serves as the new one (its version
    // stays, so names bound to its entries stay bound).
    if (names.GetBlockCount() > 1) names.Compact();  // (one block or none: nothing moves)
    mivObject made;
    mivObject value;
    if (kept != nullptr && !keptFits)
        owner->idleCallDictionaries.clear();  // (the function's parameters or the body's entries differ)
    mivDictionary* pushed;
    if (keptFits) {
        made.TakeFrom(owner->idleCallDictionaries.back());
        owner->idleCallDictionaries.pop_back();
        pushed = made.GetDictionary();
        // (Its names are those its shape was given for.)
        pushed->SetShape(pushed->callShape);
    } else {
        made.Set(mivCreate::DICT, mivValue(e[kDictCapacity].GetUInt()));
        mivDictionary& dictionary = *made.GetDictionary();
        pushed = &dictionary;
        dictionary.name = e[kDictName].GetString();
        static_cast<void>(objects.Pop(value));
        dictionary.AddMovedShared(e[kFunctionName].GetString(), value);
        // (The function is held by its entry from here on.)
        for (int32_t i = 0; i < n; ++i) {
            static_cast<void>(objects.Pop(value));
            dictionary.AddMovedShared(names.At(i)->GetString(), value);
        }
        // A call dictionary from here on: changes of its entries are noticed.
        dictionary.callOwner = owner != nullptr ? static_cast<const void*>(owner) : &dictionary;
        dictionary.callShape = CallShapeOf(owner, e[kFunctionName].GetString(), names);
        dictionary.callEntries = n + 1;
        dictionary.SetShape(dictionary.callShape);
    }
    // The push (one place for both, so that it is made inline once).
    mivDictionary& dictionary = *pushed;
    interpreter.BeginCallDictChange();
    // (A kept dictionary's names, the same as at its first push, were
    // noted then.)
    if (!keptFits) interpreter.NoteCallDictNames(dictionary);
    if (interpreter.PushCallDictionary(made) != mivRC::SUCCESS) throw std::bad_alloc();
    interpreter.EndCallDictChange();
    // (A new dictionary's names may be new among the call dictionaries': no
    // name is kept over it.)
    if (!keptFits) interpreter.MoveNameStamp();
    interpreter.SetNameStamp(PushedCallNameStamp(interpreter, dictionary, interpreter.NameStamp()));
    if (keptFits) {
        if (mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(n) + 1)) {
            // The objects' bytes move into the entries (NIL) from where they lie.
            objects.PopInPlace(static_cast<uint32_t>(n) + 1);
            for (int32_t i = 0; i <= n; ++i) dictionary.EntryAtInline(i)->object.TakeDroppedBytes(run[n - i]);
        } else {
            for (int32_t i = 0; i <= n; ++i) {
                static_cast<void>(objects.Pop(value));
                dictionary.EntryAtInline(i)->object.TakeFrom(value);
            }
        }
    }
    if (mivPushMark(objects, 0) != mivRC::SUCCESS) throw std::bad_alloc();
    CallAtOnce at = CallAtOnce::kNo;
    if (atOnce) {
        at = RunCallBodyAtOnce(interpreter, objects, *bodyForm, *bodySequence);
        if (at == CallAtOnce::kFinished) return CallEntry::kDone;
    }
    // The loop's one pass: the body element of the function, popped as a
    // PROC and run in place by the loop (two levels: the loop element's
    // and the body's), in the one frame of the call, which stands for the
    // routine's frame below it too (its two levels, its reference to the
    // routine, the entry object it runs as; see call_body_end in RunLoop):
    // nothing that runs in the body sees that frame, which is entered at
    // the loop element only where the routine's elements after the loop
    // must run one by one.
    // The levels that the general run's do loop nests in C++ are counted
    // (kCallNativeLevels), so the recursion meets that bound where the
    // general run does. (The levels were seen first, and nothing since has
    // entered any.)
    if (at == CallAtOnce::kNo && body.GetType() == mivType::PROC && BodyOf(body) != nullptr &&
        interpreter.ChargeNativeLevels(kCallNativeLevels)) {
        EnterBody<true>(interpreter, frames, *body.GetSequence(), mivBodyFrame::kCallBody, &body, nullptr, 0, 4);
        mivBodyFrame& frame = frames.back();
        if (bodyStart != 0) frame.index = bodyStart;
        routine.AddRef();
        frame.outer = &routine;
        frame.outerCount = routine.GetCount();
        std::memcpy(frame.routineObject, static_cast<const void*>(&source), sizeof frame.routineObject);
        return CallEntry::kEntered;
    }
    // The routine's frame, as the name's run enters it (the levels were
    // seen first, and nothing since has entered any: it is entered here
    // after the work of its first elements, which touches no frame).
    EnterBody<true>(interpreter, frames, routine, mivBodyFrame::kEntry, &source);
    if (at == CallAtOnce::kRan) {
        // The routine's elements after the loop, one by one, as after a
        // loop whose end they could not be done at once.
        frames.back().index = kEndSeq;
        NamesMayHaveChanged(interpreter);
        return CallEntry::kEntered;
    }
    // Anything else: the loop element runs as it stands, with its operands.
    mivObject copy;
    copy = body;
    if (objects.Push(copy) != mivRC::SUCCESS || mivPushInt(objects, e[kLoopCount].GetInt()) != mivRC::SUCCESS ||
        mivPushInt(objects, e[kLoopFlags].GetInt()) != mivRC::SUCCESS)
        throw std::bad_alloc();
    frames.back().index = kLoopCode;
    return CallEntry::kEntered;
}

// The elements of the call routine after its do loop, done at once once
// the loop has ended with SUCCESS (`frame`, the routine's frame, at the
// loop element): END_SEQ, the last object it gathered (NULL for none) as
// 10280 with an empty path gives it, and the removal of the top
// dictionary (SET_STACK 3, POP, SET_STACK 1) with the object stack current
// again. The frame is then at its
// end. False, with nothing changed, where they must run one by one.
// (`frame` null: a call done with no frames, see RunCallBodyAtOnce.)
[[gnu::noinline]] bool FinishXmivCall(mivInterpreter& interpreter, mivBodyFrame* frame, mivSequence& called) {
    using namespace mivCallRoutine;
    if (mivDebugSlot != nullptr || interpreter.DepthRoom() < kCallEndRoom) return false;
    mivObjectStack& objects = interpreter.GetObjectStack();
    if (&interpreter.GetCurrentStack() != &objects) return false;
    // The routine as it was recognised (the function's body may have
    // changed it).
    if (frame != nullptr) {
        const mivThreadedBody* form = frame->sequence->ValidThreadedForm();
        if (form == nullptr || form != frame->form || form->routine != mivRoutine::kCall) return false;
    }
    mivDictStack& dictionaries = interpreter.GetDictStack();
    if (dictionaries.Top() == nullptr) return false;
    const auto isMark = [](const mivObject& object) {
        return object.GetType() == mivType::MARK && object.GetUInt() == 0;
    };
    mivObject* run = objects.InPlaceRun<true>(2);
    if (run != nullptr && isMark(run[0]) && !isMark(run[1])) {
        // One object above the mark (the commonest end): it takes the
        // mark's place, as its copy would after the two were dropped.
        std::memcpy(static_cast<void*>(&run[0]), static_cast<const void*>(&run[1]), sizeof(mivObject));
        objects.PopInPlace(1);
    } else {
        const int32_t depth = objects.FindMark(0);
        const mivObject* top = objects.Top();
        if (top == nullptr || (depth == 0 && !isMark(*top))) return false;
        mivObject result;
        if (depth > 0)
            result = *top;
        else
            result.Set(mivCreate::NUL, mivValue(0));
        objects.Truncate(depth + 1);
        if (objects.Push(result) != mivRC::SUCCESS) throw std::bad_alloc();
    }
    mivObject taken;
    interpreter.BeginCallDictChange();
    interpreter.PopCallDictionary(taken);
    interpreter.EndCallDictChange();
    TakeCallNameStamp(interpreter, taken);
    // The call's own dictionary, as it was made, that nothing else holds
    // (the body added no entry, kept no reference, linked nothing):
    // kept for the function's next call, its entries' objects let go now,
    // when the dictionary's end would let them go.
    mivThreadedBody* owner = called.ThreadedForm().get();
    if (owner != nullptr && taken.GetType() == mivType::DICT && HasNewDictHeader(taken) &&
        owner->idleCallDictionaries.size() < kKeptCallDictionaries) {
        mivDictionary& dictionary = *taken.GetDictionary();
        if (dictionary.callOwner == owner && dictionary.GetRefCount() == 1 && dictionary.flags == 0 &&
            dictionary.name.IsEmpty() && dictionary.callEntries > 0) {
            // The entries the body added (its locals) go, the others are
            // emptied: as the dictionary's end would have released them.
            if (dictionary.GetCount() > dictionary.callEntries) {
                // Entries only appended since its push (its shape holds):
                // once they are gone, it is the dictionary its push's stamp
                // was given for again.
                const bool appended = dictionary.GetShape() != 0 && dictionary.liveVersion == dictionary.GetVersion();
                dictionary.DropCallEntries(dictionary.callEntries);
                if (appended) dictionary.pushStampVersion = dictionary.GetVersion();
            }
            for (int32_t i = dictionary.GetCount() - 1; i >= 0; --i)
                LetGoCallObject(dictionary.EntryAtInline(i)->object);
            owner->idleCallDictionaries.push_back(std::move(taken));
        }
    }
    // (SET_STACK 1 leaves the object stack current, as it was found.)
    if (frame != nullptr) frame->index = frame->count;
    return true;
}

// The end of a kCallBody frame (the top frame) with `result`: the one pass
// of the call routine's do loop has ended; the loop's end (an early end of
// the pass is SUCCESS), then the routine's elements after it at once where
// they can run so (FinishXmivCall). True: the call is done, and the
// routine's frame the body's stood for has ended with SUCCESS (its levels
// left, the routine let go). False: that frame is entered at its loop
// element, as the name's run entered it, for `result` to be handed to the
// element (a report, a debugger attached meanwhile, the routine changed).
[[gnu::noinline]] bool EndCallBody(mivInterpreter& interpreter, mivFrameStack& frames, mivResult& result) {
    mivBodyFrame& ended = frames.back();
    if (mivIsReported(result))
        ReportFrameObject(ended, result, interpreter);
    else if (result == mivRC::EXITDO || result == mivRC::DONEXT || result == mivRC::BREAK)
        result = mivRC::SUCCESS;
    mivSequence& called = *ended.sequence;
    called.AddRef();  // (beyond the frame's end)
    // The routine's frame this one stood for: its reference taken over,
    // its levels left taken until its own end.
    mivSequence& routine = *ended.outer;
    const int32_t routineCount = ended.outerCount;
    alignas(8) unsigned char routineObject[sizeof ended.routineObject];
    std::memcpy(routineObject, ended.routineObject, sizeof routineObject);
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    ended.levels = 2;
    LeaveFrame(interpreter, frames);
    // The routine as it is now must be the call routine (the function's
    // body may have changed it): its elements after the loop are then the
    // ones its frame would run (the frame reads them as they are now, and
    // the routine's count is the one it had when its form was recognised).
    const mivThreadedBody* routineForm = routine.ValidThreadedForm();
    const bool finished = result == mivRC::SUCCESS && routineForm != nullptr &&
                          routineForm->routine == mivRoutine::kCall && FinishXmivCall(interpreter, nullptr, called);
    // (FinishXmivCall's pop gives the name stamp.)
    called.Release();
    interpreter.LeaveFrameLevels(2);
    if (finished) {
        routine.Release();
        return true;
    }
    // The routine's elements run one by one from its loop element on, in
    // its frame as the name's run entered it.
    EnterBody<true>(interpreter, frames, routine, mivBodyFrame::kEntry,
                    reinterpret_cast<const mivObject*>(routineObject));
    routine.Release();  // (held by its frame)
    mivBodyFrame& routineFrame = frames.back();
    if (routineFrame.count != routineCount) {
        routineFrame.count = routineCount;
        routineFrame.first = nullptr;  // (found again)
    }
    routineFrame.index = mivCallRoutine::kDoLoop;
    NamesMayHaveChanged(interpreter);  // (a report, or the routine's elements run)
    return false;
}

// The one pass of the call routine's do loop for a function whose body is
// one operation (`bodyForm`, the valid form of the body `called`): the
// operation done as the body's frame would do it (RunOperation; the levels
// the general run nests in C++ counted while it runs; the caller has seen
// the levels of the routine, the loop, the body and the operation), then
// the routine's elements after the loop (FinishXmivCall). kNo with nothing
// changed where the operation must run in its frame.
[[gnu::noinline]] CallAtOnce RunCallBodyAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                               const mivThreadedBody& bodyForm, mivSequence& called) {
    if (!objects.InPlaceReady<true>() || !interpreter.ChargeNativeLevels(kCallNativeLevels)) return CallAtOnce::kNo;
    const bool ran =
        kOperationRunners[bodyForm.steps[0].shape](bodyForm.first, interpreter, bodyForm.held.get()) != 0;
    interpreter.ReleaseNativeLevels(kCallNativeLevels);
    if (!ran) return CallAtOnce::kNo;
    return FinishXmivCall(interpreter, nullptr, called) ? CallAtOnce::kFinished : CallAtOnce::kRan;
}

// Finds where a body frame's elements lie, for a run without a debugger:
// side by side while the sequence keeps the form's change count (while the
// change count holds, so does the sequence's count: the elements side by
// side end there; the frame's count may be larger when the body was cut and
// its form made again since). The loop checks the count again after every
// element that may have run other objects (the pushes cannot change the
// body); below `fast` the elements are as the form decoded them.
void FindElements(mivBodyFrame& frame) {
    mivSequence& sequence = *frame.sequence;
    const uint64_t changes = sequence.GetChangeCount();
    frame.together = frame.steps != nullptr ? frame.form->changes : changes - 1;
    frame.first = frame.together == changes ? sequence.At(0) : nullptr;
    frame.sideBySide = frame.first != nullptr ? std::min(frame.count, sequence.GetCount()) : 0;
    frame.fast = std::min(frame.sideBySide, frame.stepCount);
}

// The valid form of a condition whose answer can be had at once (see
// mivThreadedBody::answer); null for any other.
[[gnu::always_inline]] inline const mivThreadedBody* AnswerFormOf(const mivObject& condition) {
    mivSequence* body = BodyOf(condition);
    if (body == nullptr) return nullptr;
    const mivThreadedBody* form = body->ValidThreadedForm();
    return form != nullptr && form->answer >= 0 ? form : nullptr;
}

// The truth of the answer of DO_WHILE's or DO_UNTIL's condition, had at
// once where the condition only computes (see mivThreadedBody::answer): the
// INT the condition would push and the command's next step pop. The caller
// is the execution loop and has seen room for the condition's level and its
// operation's two. False, with nothing changed, where the condition must
// run as it stands.
[[gnu::always_inline]] inline bool AnswerTruth(const mivObject& condition, mivInterpreter& interpreter,
                                               mivObjectStack& objects, bool& truth) {
    mivSequence* body = BodyOf(condition);
    if (body == nullptr) return false;
    const mivThreadedBody* form = body->ValidThreadedForm();
    return form != nullptr && form->answer >= 0 && objects.InPlaceReady<true>() &&
           FormAnswer(*form, interpreter, objects, truth);
}

// mivObject::IsTextType, inlined into the execution loop (whose own
// optimization settings keep plain inline functions out of it).
[[gnu::always_inline]] inline bool IsText(uint8_t type) noexcept {
    return type == mivType::STR || type == mivType::CMD || type == mivType::OPR;
}

// DO_WITH's next element that owns something (a text, a list), pushed as
// the command's step pushes it: a copy (operator=). False, with nothing
// pushed, where the push is refused (the general step then meets the same).
[[gnu::noinline]] bool PushElementCopy(const mivObject& element, mivObjectStack& objects) {
    // A text (the commonest): its copy made in the new top slot, a new
    // reference to the shared text and nothing else (no copy moved in).
    if (mivObject::IsTextType(element.GetType())) {
        if (void* slot = objects.TryPushStorage<true>()) {
            // (As operator= copies a text into an object that owns nothing.)
            std::memcpy(slot, static_cast<const void*>(&element), sizeof(mivObject));
            new (&static_cast<mivObject*>(slot)->GetString()) plat::String(element.GetString());
            return true;
        }
    }
    mivObject copy;
    copy = element;
    return objects.Push(copy) == mivRC::SUCCESS;
}

// POP of the text (STR, CMD, OPR) on top of the object stack, where it
// lies (the caller has seen it there, the object stack current and in-place
// work allowed): the text released as the command releases it. Releasing a
// text runs nothing and changes no dictionary, so the names kept under the
// current stamp stay valid.
[[gnu::noinline]] void DropText(mivObjectStack& objects) {
    mivObject* top = objects.InPlaceRun<true>(1);
    assert(top != nullptr && mivObject::IsTextType(top->GetType()));
    objects.PopInPlace(1);
    top->ClearText();  // (the bytes are still in the slot)
}

// DO_WITH's next element (`element`, owning nothing) folded into the top
// object at once where the body (`frame`, its form holding) begins with a
// fold of the two top objects (kFoldPair: START_OP, ROLL 1 3, the
// operator, END_OP): what pushing the element and running that step leave
// (a running value on the stack), with the element never pushed and
// popped. False, with nothing changed, wherever the push or the step would
// not be done at once: the step's levels, the current stack, the operator
// stack, the room for the push in the top's block, the top's place, and
// operands that are not INT or DEC (then the element is pushed and the
// step runs as it stands).
[[gnu::always_inline]] inline bool FoldNextElement(const mivBodyFrame& frame, const mivObject& element,
                                                   mivInterpreter& interpreter, mivObjectStack& objects,
                                                   int32_t room) {
    if (frame.steps[0].step != mivStep::kFoldPair || room < 2 || &interpreter.GetCurrentStack() != &objects ||
        !interpreter.GetOperatorStack().InPlaceReady<true>() || objects.RoomOnTop() == 0)
        return false;
    assert(frame.fast >= kFoldPairElements && frame.first != nullptr);
    mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr) return false;
    uint8_t type;
    uint64_t raw;
    // (The element is the pushed top the step would fold.)
    if (!mivFoldValues(frame.first[4].GetUInt(), element, *top, type, raw)) return false;
    mivObject::MakePlainAt(top, type, raw);  // over an INT or DEC: nothing owned
    objects.NoteTopReplaced();               // the element's push and the fold's pop
    return true;
}

// After FoldNextElement, for a body that is that fold alone (its pass ends
// there): the passes over the elements after it folded here one after the
// other, as long as each element folds with the top at once (the loop's
// end, any other element or fold goes back to the caller with the passes
// done so far). Nothing runs between these passes, so what
// FoldNextElement saw (the levels, the stacks, the top's place and room,
// the body's form, the debug slot) holds for each of them.
[[gnu::noinline]] void FoldNextElements(mivControl& c, const mivBodyFrame& frame, mivObjectStack& objects) {
    assert(frame.count == kFoldPairElements);
    const mivSequence& list = *c.other.GetSequence();
    const uint32_t op = frame.first[4].GetUInt();
    mivObject* const top = objects.InPlaceRun<true>(1);
    assert(top != nullptr && objects.RoomOnTop() != 0);
    while (c.counter + 1 < c.end) {
        const mivObject* element = list.At(static_cast<int32_t>(c.counter + 1));
        if (element == nullptr) return;
        uint8_t type;
        uint64_t raw;
        // (Only INT and DEC fold here: an element that owns something goes
        // back as well.)
        if (!mivFoldValues(op, *element, *top, type, raw)) return;
        mivObject::MakePlainAt(top, type, raw);
        objects.NoteTopReplaced();
        ++c.counter;
    }
}

// Whether COPY_TOP, a new entry of the copy (NEW_DICT_ITEM) and POP over
// `object` on top of the object stack come to the object's move into the
// entry: one that owns nothing (the copy is its bytes), a list or body (its
// bytes and a count up, which the POP takes down again) or a text (shared,
// then let go). For anything else the steps run one by one.
[[gnu::always_inline]] inline bool MovesAsItsCopy(const mivObject& object) noexcept {
    const uint8_t type = object.GetType();
    if (!object.HasPayload()) return true;
    if (type == mivType::SEQ || type == mivType::PROC) return object.GetSequence() != nullptr;
    return mivObject::IsTextType(type);
}

// POP of a sequence or body on top of the object stack (`top`, where the
// caller has seen it, in-place work allowed) that another reference keeps
// (a list pushed from a name, an append's result): its count taken down
// where it lies, as the command releases it (nothing is destroyed, so
// nothing runs and the names kept stay valid). False, with nothing
// changed, for anything else.
[[gnu::noinline]] bool DropKeptSequence(mivObjectStack& objects, mivObject* top) {
    const uint8_t type = top->GetType();
    if ((type != mivType::SEQ && type != mivType::PROC) || top->GetSequence() == nullptr ||
        top->GetSequence()->GetRefCount() < 2)
        return false;
    objects.PopInPlace(1);
    // As Clear releases a sequence others keep (the bytes are still in the
    // slot): one count down, which destroys nothing.
    mivSequence* const sequence = top->GetSequence();
    top->SetType(mivType::NIL);
    top->ResetPosition();
    sequence->Release();
    return true;
}

// INT n and COPY_ANY (kCopyFrom) of a list, a body or a text on the object
// stack (`source`, in the top block, the caller in-place ready): its copy
// pushed as the command makes it (operator=: the bytes and a new reference
// to the same sequence or text; nothing runs), where the top block has
// room. False, with nothing pushed, for any other object or without room.
[[gnu::noinline]] bool PushSharedCopy(mivObjectStack& objects, const mivObject& source) {
    const uint8_t type = source.GetType();
    if (type == mivType::SEQ || type == mivType::PROC) {
        mivSequence* const sequence = source.GetSequence();
        if (sequence == nullptr) return false;
        void* const slot = objects.TryPushStorage<true>();
        if (slot == nullptr) return false;
        std::memcpy(slot, static_cast<const void*>(&source), sizeof(mivObject));
        sequence->AddRef();
        return true;
    }
    if (!mivObject::IsTextType(type)) return false;
    void* const slot = objects.TryPushStorage<true>();
    if (slot == nullptr) return false;
    std::memcpy(slot, static_cast<const void*>(&source), sizeof(mivObject));
    new (&static_cast<mivObject*>(slot)->GetString()) plat::String(source.GetString());
    return true;
}

// A run of n SWAP POP pairs (1 <= n <= 63) on the object stack (the caller
// in-place ready, the object stack current) where the objects dropped from
// under the top own nothing, a text, or a list or body with more than n
// references (so that those dropped never take the last): the top takes
// their place as the pairs leave it, each payload released as POP releases
// it (a text freed, a sequence's count taken down: nothing is destroyed,
// nothing runs and the names kept stay valid). False, with nothing
// changed, for any other object among them, fewer objects, or a run split
// between blocks.
[[gnu::noinline]] bool DropKeptUnderTop(mivObjectStack& objects, uint32_t n) {
    mivObject* const run = objects.InPlaceRun<true>(n + 1);
    if (run == nullptr) return false;
    if (n == 1) {
        // (One pair, the commonest: the object's kind read once, no loops.)
        const uint8_t type = run[0].GetType();
        if (type == mivType::SEQ || type == mivType::PROC) {
            mivSequence* const sequence = run[0].GetSequence();
            if (sequence == nullptr || sequence->GetRefCount() <= 1) return false;
            run[0].SetType(mivType::NIL);
            sequence->Release();
        } else if (mivObject::IsTextType(type)) {
            run[0].ClearText();
        } else if (run[0].HasPayload()) {
            return false;
        }
        std::memcpy(static_cast<void*>(&run[0]), static_cast<void*>(&run[1]), sizeof(mivObject));
        objects.PopInPlace(1);
        return true;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t type = run[i].GetType();
        if (type == mivType::SEQ || type == mivType::PROC) {
            const mivSequence* const sequence = run[i].GetSequence();
            if (sequence == nullptr || sequence->GetRefCount() <= n) return false;
        } else if (run[i].HasPayload() && !mivObject::IsTextType(type)) {
            return false;
        }
    }
    // (Released from the one under the top down, as the pairs run.)
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t type = run[i].GetType();
        if (type == mivType::SEQ || type == mivType::PROC) {
            mivSequence* const sequence = run[i].GetSequence();
            run[i].SetType(mivType::NIL);
            sequence->Release();
        } else if (mivObject::IsTextType(type)) {
            run[i].ClearText();
        }
    }
    std::memcpy(static_cast<void*>(&run[0]), static_cast<void*>(&run[n]), sizeof(mivObject));
    objects.PopInPlace(n);
    return true;
}

// The step of DO_FOR, DO_LOOPS, DO_WITH or DO_REPEAT whose body has just
// ended with SUCCESS, when it runs the same body again: the step's own work
// done at once (DO_FOR's counter moved on and pushed, DO_LOOPS's count,
// DO_WITH's next element pushed when it owns nothing, or folded at once
// into the top where `formHolds` and FoldNextElement can); the body is then
// to run again as the step's run says, from the element answered (0, or
// the one after the fold). -1, with nothing changed, where the step must
// run (the loop's end among them, and any other command). Only for the
// execution loop, which has seen the debug slot empty. (`frame`: the body's
// frame where `formHolds`, else unused.)
template <bool formHolds>
[[gnu::always_inline]] inline int32_t NextCountedPass(mivControl& c, const mivBodyFrame* frame,
                                                      mivInterpreter& interpreter, mivObjectStack& objects,
                                                      int32_t room) {
    using namespace mivIntrinsic;
    // (One test after the other: no table jump for four cases.)
    if (c.code == DO_FOR) {
        // As the step: the counter in 64 bits, the end of the range or the
        // edge of the 32-bit range ends the loop (the general step does; the
        // end is a 32-bit number, so a counter within the range is one too).
        const int64_t next = c.counter + c.step;
        assert(c.end >= INT32_MIN && c.end <= INT32_MAX);
        if (c.step >= 0 ? next > c.end : next < c.end) return -1;
        assert(next >= INT32_MIN && next <= INT32_MAX);
        if (!objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(next))))
            return -1;
        c.counter = next;
        return 0;
    }
    if (c.code == DO_LOOPS) {
        if (c.counter + 1 >= c.end) return -1;
        ++c.counter;
        return 0;
    }
    if (c.code == DO_REPEAT) return 0;
    if (c.code == DO_WITH) {
        if (c.counter + 1 >= c.end) return -1;
        const mivObject* element = c.other.GetSequence()->At(static_cast<int32_t>(c.counter + 1));
        if (element == nullptr) return -1;
        if (element->HasPayload()) {
            if (!PushElementCopy(*element, objects)) return -1;
        } else if (formHolds && FoldNextElement(*frame, *element, interpreter, objects, room)) {
            ++c.counter;
            if (frame->count == kFoldPairElements) FoldNextElements(c, *frame, objects);
            return kFoldPairElements;
        } else if (objects.TryPushPlainCopy<true>(*element) == nullptr) {
            return -1;
        }
        ++c.counter;
        return 0;
    }
    return -1;
}

// Whether an object is an INT or DEC that a push puts on the object stack.
[[gnu::always_inline]] inline bool IsPushedNumber(const mivObject& object) noexcept {
    const uint8_t type = object.GetType();
    return (type == mivType::INT || type == mivType::DEC) && object.QueryAction() == mivAction::POBSTK;
}

// The elements of a walk's body that is one update by a fold routine
// (`t += v`): a name pushed (its value the right operand), the run-time
// library's "@:Dupl", a name pushed (the left operand), the fold routine
// ("@:Add" and its kin) and the result assigned to a name.
constexpr int32_t kWalkFoldElements = 6;

// The passes of an XMIV walk (`c`, over a sequence) whose body (`frame`,
// the top frame, every element of which has just run through its step) is
// such an update, run at once while every element and both operands are
// numbers: for each next element, the variable takes it, the routine's
// fold of the two names' values (as FoldPairBodyAtOnce folds them) is
// stored into the target's entry (as kAssign stores it), nothing pushed.
// The names, the routines and the target are found once (by the steps'
// kept names): nothing that runs in these passes can change a dictionary,
// the dictionary stack or the name stamp. Stops, with that pass not run,
// at the walk's end, at an element or operand that is no number and where
// the fold must go the general way; the walk's step goes on from there.
// Nothing is done where a step of the body would not run at once (another
// current stack, the levels, a routine that is not the library's, a target
// found nowhere).
[[gnu::noinline]] void FoldWalkPassesAtOnce(mivControl& c, mivBodyFrame& frame, mivInterpreter& interpreter,
                                            int32_t room) {
    const mivSequence* sequence = c.other.GetSequence();
    if (sequence == nullptr || c.counter + 1 >= sequence->GetCount() || frame.fast != kWalkFoldElements ||
        frame.sideBySide < kWalkFoldElements || room < 4)
        return;
    const mivThreadedStep* steps = frame.steps;
    if (steps[0].step != mivStep::kName || steps[1].step != mivStep::kName || steps[2].step != mivStep::kName ||
        steps[3].step != mivStep::kName || steps[4].step != mivStep::kAssign)
        return;
    mivObjectStack& objects = interpreter.GetObjectStack();
    const mivObject* e = frame.first;
    if (e[1].GetType() != mivType::CMD || e[3].GetType() != mivType::CMD || !interpreter.ServesLibraryCommands() ||
        &interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
        return;
    mivHeldName* const held = frame.held;
    mivDictEntry* const right = NamedEntry(e[0], interpreter, held);
    mivDictEntry* const left = NamedEntry(e[2], interpreter, held + 2);
    if (right == nullptr || left == nullptr ||
        HeldRoutine(e[1], interpreter, held + 1, mivRoutine::kDeepCopy, 0) == nullptr)
        return;
    const mivThreadedBody* fold = HeldRoutine(e[3], interpreter, held + 3, mivRoutine::kFoldPair, kFoldPairElements);
    if (fold == nullptr) return;
    mivDictEntry* const target = HeldEntry(e[4].GetString(), interpreter, held + 4);
    mivDictEntry* const variable = interpreter.FindNameEntry(c.compare.GetString());
    if (target == nullptr || variable == nullptr) return;
    const uint32_t op = fold->first[4].GetUInt();
    const int32_t count = sequence->GetCount();
    for (int32_t at = static_cast<int32_t>(c.counter) + 1; at < count; ++at) {
        const mivObject& element = *sequence->At(at);
        if (!IsPushedNumber(element)) return;
        // The operands as the pass reads them: the variable holds the
        // element by then.
        const mivObject& x = left == variable ? element : left->object;
        const mivObject& y = right == variable ? element : right->object;
        uint8_t type;
        uint64_t raw;
        if (!IsPushedNumber(x) || !IsPushedNumber(y) || !mivFoldValues(op, x, y, type, raw)) return;
        variable->object = element;
        mivObject result;
        mivObject::MakePlainAt(&result, type, raw);
        target->object.TakeDroppedBytes(result);
        c.counter = at;
    }
}

// The next pass of a loop whose body (`frame`, the top frame, run as the
// object of the control command in the frame under it) has just ended with
// SUCCESS, done at once where the command's step would run the same body
// again and nothing can see the difference: the step's own work (DO_FOR's
// counter moved on and pushed, DO_LOOPS's count, DO_WITH's next element
// pushed when it owns nothing or folded at once (FoldNextElement),
// DO_WHILE's or DO_UNTIL's condition answered at once as
// mivThreadedBody::answer allows) without the result handed down to the
// command's frame and the frame made ready again. 0 or more: the frame
// runs again from that element (0, or the one after a fold done here), as
// it stands (its form still valid and the elements found). -1, with
// nothing changed, where the general step must run (the loop's end among
// them). `room`: the nesting
// levels that can be entered here. `formHolds`: every element of the body
// has run through its step at once (the frame's elements found side by
// side, as many as its steps and its count, and nothing since has moved
// the sequence's change count or attached a debugger: each step that runs
// other objects takes the frame off its steps when either happens), so the
// form and the places of the elements are known to hold without a look.
template <bool formHolds>
[[gnu::always_inline]] inline int32_t NextPassAtOnce(mivBodyFrame& frame, mivSequence& sequence,
                                                  mivInterpreter& interpreter, mivObjectStack& objects,
                                                  int32_t room) {
    using namespace mivIntrinsic;
    // (The bodies of IF_THEN and SWITCH end here too: the command decides.)
    mivControl& c = *(&frame)[-1].control;
    const mivThreadedBody* form = frame.form;
    if constexpr (formHolds) {
        assert(form != nullptr && frame.first != nullptr && frame.together == sequence.GetChangeCount() &&
               form->changes == frame.together && sequence.ThreadedForm().get() == form);
        if (mivDebugSlot != nullptr || form->operation) return -1;
    } else {
        if (mivDebugSlot != nullptr || form == nullptr || frame.first == nullptr ||
            frame.together != sequence.GetChangeCount() || form->changes != frame.together ||
            sequence.ThreadedForm().get() != form || form->operation)
            return -1;
    }
    if (const int32_t start = NextCountedPass<formHolds>(c, &frame, interpreter, objects, room); start >= 0)
        return start;
    // DO_WHILE, DO_UNTIL: the body has run (not the condition): the
    // condition next, whose INT answer the step would pop at once. Its
    // level and its operation's two, counted from here (above the body's
    // frame).
    if ((c.code != DO_WHILE && c.code != DO_UNTIL) || c.phase != mivControlDetail::kBody || room < 3) {
        if (c.code != mivDoLoop::kControlCode) return -1;
        // An XMIV walk whose body is one update: its passes over numbers
        // at once first.
        if (c.phase == mivDoLoop::kSequence && frame.count == kWalkFoldElements)
            FoldWalkPassesAtOnce(c, frame, interpreter, room);
        return mivDoLoopNextAtOnce(c, interpreter) ? 0 : -1;
    }
    bool truth;
    if (!AnswerTruth(c.other, interpreter, objects, truth)) return -1;
    // The loop's end goes the general way (the condition runs again
    // there: it only computes).
    return truth != (c.code == DO_UNTIL) ? 0 : -1;
}

// NextPassOverTop for DO_WITH (`c`): its next element, owning nothing or
// a text, written where the popped top (`top`: owning nothing where
// `plain`, else a text) lies. False, with nothing changed, at the walk's
// end and for an element that owns anything else.
[[gnu::always_inline]] inline bool WithNextOverTop(mivControl& c, mivObject* top, bool plain,
                                                   mivObjectStack& objects) {
    if (c.counter + 1 >= c.end) return false;
    const mivObject* element = c.other.GetSequence()->At(static_cast<int32_t>(c.counter + 1));
    if (element == nullptr) return false;
    // (Each object's payload looked at once.)
    const bool text = element->HasPayload();
    if (text && !IsText(element->GetType())) return false;
    // The text dropped first, as the POP drops it (nothing runs).
    if (!plain) top->ClearText();
    // The bytes, and for a text a new reference to it (as operator=
    // copies into an object that owns nothing).
    std::memcpy(static_cast<void*>(top), static_cast<const void*>(element), sizeof(mivObject));
    if (text) new (&top->GetString()) plat::String(element->GetString());
    objects.NoteTopReplaced();
    ++c.counter;
    return true;
}

// WithNextOverTop out of its caller's code (which then saves no registers
// for a text's new reference).
[[gnu::noinline]] bool WithNextOverTopOutOfLine(mivControl& c, mivObject* top, bool plain, mivObjectStack& objects) {
    return WithNextOverTop(c, top, plain, objects);
}

// The elements a DO_WITH walks, as a run of passes over its body finds
// them once (the sequence in one block: its elements lie side by side),
// valid while the sequence keeps its change count (`elements` null: not
// found so).
struct WithWalk {
    const mivSequence* sequence = nullptr;
    uint64_t changes = 0;
    const mivObject* elements = nullptr;
};
inline WithWalk FindWithWalk(const mivControl& c) {
    WithWalk walk;
    const mivSequence* sequence = c.code == mivIntrinsic::DO_WITH ? c.other.GetSequence() : nullptr;
    if (sequence != nullptr && sequence->GetBlockCount() == 1 && c.end <= sequence->GetCount()) {
        walk.sequence = sequence;
        walk.changes = sequence->GetChangeCount();
        walk.elements = sequence->At(0);
    }
    return walk;
}

// WithNextOverTop over a top that is a text, the next element read from
// the walk as found (`walk`) while the sequence holds: a text takes the
// top's place with one assignment of the string (the new reference taken,
// the old one released) and the other bytes copied.
[[gnu::noinline]] bool WithNextOverText(mivControl& c, const WithWalk& walk, mivObject* top,
                                        mivObjectStack& objects) {
    const int64_t next = c.counter + 1;
    if (walk.elements == nullptr || next >= c.end || walk.sequence->GetChangeCount() != walk.changes)
        return WithNextOverTop(c, top, false, objects);
    const mivObject* element = walk.elements + next;
    if (element->GetType() != mivType::STR) return WithNextOverTop(c, top, false, objects);
    top->GetString() = element->GetString();
    // (The value word is the string; the type, action, attached procedures
    // and position follow it.)
    std::memcpy(reinterpret_cast<unsigned char*>(top) + sizeof(uint64_t),
                reinterpret_cast<const unsigned char*>(element) + sizeof(uint64_t), sizeof(mivObject) - sizeof(uint64_t));
    objects.NoteTopReplaced();
    c.counter = next;
    return true;
}

// WithNextOverTop over a top that owns nothing, the next element read from
// the walk as found (`walk`, its elements found) while the sequence holds.
[[gnu::always_inline]] inline bool WithNextFromWalk(mivControl& c, const WithWalk& walk, mivObject* top,
                                                    mivObjectStack& objects) {
    const int64_t next = c.counter + 1;
    if (next >= c.end || walk.sequence->GetChangeCount() != walk.changes) return false;
    const mivObject* element = walk.elements + next;
    if (element->HasPayload()) [[unlikely]] return WithNextOverTopOutOfLine(c, top, true, objects);
    std::memcpy(static_cast<void*>(top), static_cast<const void*>(element), sizeof(mivObject));
    objects.NoteTopReplaced();
    c.counter = next;
    return true;
}

// The POP that ends the body of DO_FOR or DO_WITH and the command's next
// step, at once: `top`, the object the POP drops (the top of the object
// stack, owning nothing or a text), becomes what the step pushes where it
// lies (DO_FOR's next counter, DO_WITH's next element when it owns nothing
// or is a text), as the pop and the push leave the stack. The frame is the
// top frame, a loop's body every element of which has run through its step
// (as for NextPassAtOnce<true>), and the POP is its last element. False,
// with nothing changed, where the POP and the step run one after the other
// (the loop's end among them, and any other command).
// `plain`: the top owns nothing (as the POP found it).
[[gnu::always_inline]] inline bool NextPassOverTop(mivBodyFrame& frame, mivObject* top, bool plain,
                                                   mivObjectStack& objects) {
    using namespace mivIntrinsic;
    mivControl& c = *(&frame)[-1].control;
    assert(!frame.form->operation && mivDebugSlot == nullptr && plain == !top->HasPayload());
    if (c.code == DO_FOR) {
        // (As NextCountedPass.)
        const int64_t next = c.counter + c.step;
        if ((c.step >= 0 ? next > c.end : next < c.end) || !plain) return false;
        mivObject::MakePlainAt(top, mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(next)));
        objects.NoteTopReplaced();
        c.counter = next;
        return true;
    }
    if (c.code == DO_WITH) return WithNextOverTop(c, top, plain, objects);
    return false;
}

// Whether the worked-out list of a kIfThen step (`decided`) answers the
// step's list (`list`) as it stands, the object stack and the current stack
// allowing in-place work as its answer needs (see RunDecidedIfThen).
[[gnu::always_inline]] inline bool DecidedHolds(const mivDecidedIf& decided, const mivSequence& list,
                                                mivInterpreter& interpreter) {
    return decided.list == &list && decided.listChanges == list.GetChangeCount() &&
           decided.conditionChanges == decided.condition->GetChangeCount() && decided.choices != 0 &&
           ((decided.needs & mivDecidedIf::kCurrentStack) == 0 ||
            &interpreter.GetCurrentStack() == &interpreter.GetObjectStack()) &&
           ((decided.needs & mivDecidedIf::kOperatorStack) == 0 ||
            interpreter.GetOperatorStack().InPlaceReady<true>());
}

// An operation of INT operands as RunPassesAtOnce runs it (RunOperation's
// commonest case), with the entries of its names found once for the run
// of passes (nothing run there changes a dictionary or the name stamp):
// each operand a number element, the INT data of an entry, or a copy of a
// stack object; the result pushed, or stored into the entry of the
// assigned name.
struct PassOperation {
    // [0]: the operand pushed first (b), [1]: the other (a, the top): the
    // object `source` (a number element, or a name's entry's object), or
    // where `source` is null the object `depth` places down the object
    // stack as the operation starts (1: the top: a copy of it). Its INT is
    // taken while its type and action, masked by `mask`, are `tag` (an
    // entry's INT data pushed; a copy's or an element's INT of any action).
    const mivObject* source[2];
    uint32_t depth[2];
    uint16_t mask[2];
    uint16_t tag[2];
    bool same;          // the second is the first (a copy of it)
    bool targetPlain;   // the target is an operand's entry (its INT owns nothing)
    uint32_t op;
    mivObject* target;  // the assigned name's entry's object (null: pushed)
    // A number operand's INT (the element cannot change during the run).
    int32_t value[2];
    // The operation as it runs for these operand kinds, target and
    // operator (RunPassOperationAs), chosen once it is worked out; false,
    // with nothing changed, where its runner must run it (NoPassOperation
    // where it is not worked out).
    bool (*run)(const PassOperation&, mivObjectStack&);
};

// Works out `out` for an operation of the shape over the elements from e
// (`held`: their kept names) for a run of passes under the current name
// stamp, finding the names as the operation's runner finds them (the same
// entries: nothing changes a dictionary between). False where the runner
// must run it (another shape, an operand that is no number, copy or name
// of an entry, a name not bound, a copy of the MARK or the count).
bool WorkOutPassOperationAs(uint8_t shape, const mivObject* e, mivHeldName* held, mivInterpreter& interpreter,
                            PassOperation& out) {
    using namespace mivOperationShape;
    if ((shape & kTopFolded) != 0) return false;
    const int32_t copied[2] = {shape & kFirstCopied, (shape & kSecondCopied) / 2};
    const int32_t op = (shape & kOperatorLast) != 0 ? 3 + copied[0] + copied[1] : 2 + copied[0];
    const int32_t at[2] = {1, (shape & kOperatorLast) != 0 ? 2 + copied[0] : op + 1};
    mivDictEntry* named[2] = {};
    out.same = false;
    for (int k = 0; k < 2; ++k) {
        const mivObject& element = e[at[k]];
        out.source[k] = nullptr;
        out.depth[k] = 0;
        out.mask[k] = 0x00FF;
        out.tag[k] = mivType::INT;
        if (copied[k] != 0) {
            // (As CopiedOperand: the MARK, the count, and for the second the
            // first operand, lie above the stack as it was.)
            const int32_t n = element.GetInt();
            if (n >= 2 + k)
                out.depth[k] = static_cast<uint32_t>(n - (2 + k)) + 1;
            else if (n == 1 && k == 1)
                out.same = true;
            else
                return false;
        } else if (element.GetType() == mivType::INT) {
            out.source[k] = &element;
        } else if (element.GetType() == mivType::CMD) {
            named[k] = HeldEntry(element.GetString(), interpreter, held + at[k]);
            if (named[k] == nullptr) return false;
            out.source[k] = &named[k]->object;
            out.mask[k] = 0xFFFF;
            out.tag[k] = kIntPushedTag;
        } else {
            return false;
        }
    }
    out.op = e[op].GetUInt();
    out.target = nullptr;
    if ((shape & kAssigned) != 0) {
        // (As RunOperation: an operand of the label's text stands for its
        // entry.)
        const int32_t name = Span(shape) - 2;
        const plat::String& label = e[name].GetString();
        mivDictEntry* target = nullptr;
        for (int k = 0; k < 2 && target == nullptr; ++k)
            if (named[k] != nullptr && e[at[k]].GetString().c_str() == label.c_str()) target = named[k];
        if (target == nullptr) target = HeldEntry(label, interpreter, held + name);
        if (target == nullptr) return false;
        out.target = &target->object;
        out.targetPlain = target == named[0] || target == named[1];
    }
    return true;
}

// How a worked-out operation reads an operand: a number element's INT
// (`value`), an entry's INT data (`source`), the INT of a stack object
// (`depth`), or the first operand again (`same`, the second only); and
// where its result goes: pushed, or into an entry that is an operand's
// (owning nothing once its INT is read) or another's.
enum PassOperandKind : uint8_t { kPassNumber, kPassEntry, kPassStack, kPassSame };
enum PassTargetKind : uint8_t { kPassPushed, kPassOperandEntry, kPassOtherEntry };

template <uint8_t kind>
[[gnu::always_inline]] inline bool PassOperandInt(const PassOperation& o, int k, const mivObjectStack& objects,
                                                  int32_t& value) {
    if constexpr (kind == kPassNumber) {
        value = o.value[k];
        return true;
    } else if constexpr (kind == kPassEntry) {
        const mivObject* data = o.source[k];
        if (data->GetTypeAction() != kIntPushedTag) return false;
        value = data->GetInt();
        return true;
    } else {
        static_assert(kind == kPassStack);
        const mivObject* data = objects.TopRun(o.depth[k]);
        if (data == nullptr || data->GetType() != mivType::INT) return false;
        value = data->GetInt();
        return true;
    }
}

// The operation worked out in `o` for a pass, as RunOperation's commonest
// case does it, for operands of the kinds `first` and `second`, a result
// going to `target` and (`add`) an addition or any operator; false, with
// nothing changed, where its runner must run it (an operand no INT, an
// operator FoldInts does not fold, a target that owns a payload, the
// stack's storage block filled).
template <uint8_t first, uint8_t second, uint8_t target, bool add>
bool RunPassOperationAs(const PassOperation& o, mivObjectStack& objects) {
    int32_t y;  // b's (pushed first)
    if (!PassOperandInt<first>(o, 0, objects, y)) return false;
    int32_t x = y;  // a's (the top)
    if constexpr (second != kPassSame)
        if (!PassOperandInt<second>(o, 1, objects, x)) return false;
    uint32_t raw;
    if constexpr (target == kPassPushed) {
        if constexpr (add)
            raw = static_cast<uint32_t>(mivWrapAdd(x, y));
        else if (!FoldInts(o.op, x, y, raw))
            return false;
        return objects.TryPushPlain<true>(mivType::INT, raw);
    } else {
        if constexpr (target == kPassOtherEntry)
            if (o.target->HasPayload()) return false;
        if constexpr (add)
            raw = static_cast<uint32_t>(mivWrapAdd(x, y));
        else if (!FoldInts<true>(o.op, x, y, raw))
            return false;
        mivObject::MakePlainAt(o.target, mivType::INT, raw);
        return true;
    }
}

bool NoPassOperation(const PassOperation&, mivObjectStack&) { return false; }

// An operation worked out for a run of passes (`o`, its run not
// NoPassOperation) whose own run has failed, over INT or DEC operands (decimals, a
// division), as the operation's runner does it where it finds such
// operands (mivFoldValues); false, with nothing changed, where the runner
// must run it (other operands, an operator mivFoldValues does not fold, a
// target that owns a payload, the stack's storage block filled).
bool RunPassNumbers(const PassOperation& o, mivObjectStack& objects) {
    // An operand's type INT or DEC, and an entry's action (tag's high byte)
    // that of data pushed.
    const auto number = [&o](const mivObject* x, int k) {
        if (x == nullptr) return false;
        const uint16_t typeAction = x->GetTypeAction() & o.mask[k];
        const uint8_t type = static_cast<uint8_t>(typeAction);
        return (type == mivType::INT || type == mivType::DEC) && (typeAction >> 8) == (o.tag[k] >> 8);
    };
    const mivObject* b = o.source[0] != nullptr ? o.source[0] : objects.TopRun(o.depth[0]);
    if (!number(b, 0)) return false;
    const mivObject* a = b;
    if (!o.same) {
        a = o.source[1] != nullptr ? o.source[1] : objects.TopRun(o.depth[1]);
        if (!number(a, 1)) return false;
    }
    uint8_t type;
    uint64_t raw;
    if (!mivFoldValues(o.op, *a, *b, type, raw)) return false;
    if (o.target != nullptr) {
        if (!o.targetPlain && o.target->HasPayload()) return false;
        mivObject::MakePlainAt(o.target, type, raw);
        return true;
    }
    return objects.TryPushPlain<true>(type, raw);
}

// RunPassNumbers for the operator `op` (ADD, SUB or MULT) where both
// operands are DEC, as mivFoldValues folds them; anything else as
// RunPassNumbers. (RunPassProgram runs it once RunPassNumbers has run the
// operation.)
// (`stacked`: bit k set where operand k is read from the object stack,
// else from its source; not for an operation whose operands are the same.)
// RunPassDecimals where an operand is no DEC: an INT beside a DEC folded
// as mivFoldValues folds them (the INT taken as its double), anything
// else as RunPassNumbers.
template <uint32_t op, uint32_t stacked>
[[gnu::noinline]] bool RunPassMixedDecimals(const PassOperation& o, mivObjectStack& objects) {
    // An operand's type INT or DEC, and an entry's action that of data
    // pushed (as RunPassNumbers reads it).
    const auto number = [&o](const mivObject* x, int k, double& value, bool& integer) {
        if (x == nullptr) return false;
        const uint16_t typeAction = x->GetTypeAction() & o.mask[k];
        const uint8_t type = static_cast<uint8_t>(typeAction);
        if ((typeAction >> 8) != (o.tag[k] >> 8)) return false;
        integer = type == mivType::INT;
        if (integer) value = static_cast<double>(x->GetInt());
        else if (type == mivType::DEC) value = x->GetDec();
        else return false;
        return true;
    };
    const mivObject* b = (stacked & 1) != 0 ? objects.TopRun(o.depth[0]) : o.source[0];
    const mivObject* a = (stacked & 2) != 0 ? objects.TopRun(o.depth[1]) : o.source[1];
    double x;
    double y;
    bool xInt;
    bool yInt;
    if (!number(b, 0, y, yInt) || !number(a, 1, x, xInt) || (xInt && yInt) ||
        (o.target != nullptr && !o.targetPlain && o.target->HasPayload()))
        return RunPassNumbers(o, objects);
    const double d = op == mivOp::ADD ? x + y : op == mivOp::SUB ? x - y : x * y;
    const uint64_t raw = mivValue::FromDouble(d).raw;
    if (o.target != nullptr) {
        mivObject::MakePlainAt(o.target, mivType::DEC, raw);
        return true;
    }
    return objects.TryPushPlain<true>(mivType::DEC, raw);
}

template <uint32_t op, uint32_t stacked>
bool RunPassDecimals(const PassOperation& o, mivObjectStack& objects) {
    // An operand's type DEC, and an entry's action that of data pushed.
    const auto decimal = [&o](const mivObject* x, int k) {
        return x != nullptr && (x->GetTypeAction() & o.mask[k]) == ((o.tag[k] & 0xFF00) | mivType::DEC);
    };
    const mivObject* b = (stacked & 1) != 0 ? objects.TopRun(o.depth[0]) : o.source[0];
    const mivObject* a = (stacked & 2) != 0 ? objects.TopRun(o.depth[1]) : o.source[1];
    if (!decimal(b, 0) || !decimal(a, 1) || (o.target != nullptr && !o.targetPlain && o.target->HasPayload()))
        [[unlikely]]
        return RunPassMixedDecimals<op, stacked>(o, objects);
    const double x = a->GetDec();
    const double y = b->GetDec();
    const double d = op == mivOp::ADD ? x + y : op == mivOp::SUB ? x - y : x * y;
    const uint64_t raw = mivValue::FromDouble(d).raw;
    if (o.target != nullptr) {
        mivObject::MakePlainAt(o.target, mivType::DEC, raw);
        return true;
    }
    return objects.TryPushPlain<true>(mivType::DEC, raw);
}

// RunPassDecimals where each operand that is not on the stack (`stacked`)
// is a name's entry, its result going to `target` (a PassTargetKind): each
// operand read as its kind reads it (an entry's decimal pushed as data:
// one 16-bit compare of type and action; the stack's: its type), an INT
// beside a DEC taken as its double as RunPassMixedDecimals takes it, and
// the target's payload looked at only where it is no operand's entry;
// anything else as RunPassMixedDecimals (two INT, other types: on to
// RunPassNumbers).
template <uint32_t op, uint32_t stacked, uint8_t target>
[[gnu::always_inline]] inline bool PassDecimalsOf(const PassOperation& o, mivObjectStack& objects,
                                                  const mivObject* top = nullptr) {
    constexpr uint16_t kDecPushed = (kIntPushedTag & 0xFF00) | mivType::DEC;
    // The operand's value and whether it is an INT; false where it is no
    // INT or DEC pushed as data.
    const auto number = [&objects, &o, top](int k, bool stack, double& value, bool& integer) {
        const mivObject* x;
        if (stack) {
            x = top != nullptr && o.depth[k] == 1 ? top : objects.TopRun(o.depth[k]);
            if (x == nullptr) return false;
            if (x->GetType() == mivType::DEC) [[likely]] {
                value = x->GetDec();
                integer = false;
                return true;
            }
            if (x->GetType() != mivType::INT) return false;
        } else {
            x = o.source[k];
            if (x->GetTypeAction() == kDecPushed) [[likely]] {
                value = x->GetDec();
                integer = false;
                return true;
            }
            if (x->GetTypeAction() != kIntPushedTag) return false;
        }
        value = static_cast<double>(x->GetInt());
        integer = true;
        return true;
    };
    double x;
    double y;
    bool xInt;
    bool yInt;
    if (!number(0, (stacked & 1) != 0, y, yInt) || !number(1, (stacked & 2) != 0, x, xInt) || (xInt && yInt))
        [[unlikely]]
        return RunPassMixedDecimals<op, stacked>(o, objects);
    if constexpr (target == kPassOtherEntry)
        if (o.target->HasPayload()) return RunPassMixedDecimals<op, stacked>(o, objects);
    const double d = op == mivOp::ADD ? x + y : op == mivOp::SUB ? x - y : x * y;
    const uint64_t raw = mivValue::FromDouble(d).raw;
    if constexpr (target == kPassPushed) {
        return objects.TryPushPlain<true>(mivType::DEC, raw);
    } else {
        mivObject::MakePlainAt(o.target, mivType::DEC, raw);
        return true;
    }
}
// (PassDecimalsOf with `top` null: `top`, where not null, is the stack's
// top, taken for an operand read from depth 1.)
template <uint32_t op, uint32_t stacked, uint8_t target>
bool RunPassDecimalsOf(const PassOperation& o, mivObjectStack& objects) {
    return PassDecimalsOf<op, stacked, target>(o, objects);
}

// What an operation runs as in a run of passes once RunPassNumbers has run
// it (RunPassDecimalsOf, or RunPassDecimals where an operand is a number
// element, for its operator where there is one).
template <uint32_t op>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), 4> kPassDecimals = {
    &RunPassDecimals<op, 0>, &RunPassDecimals<op, 1>, &RunPassDecimals<op, 2>, &RunPassDecimals<op, 3>};
// RunPassDecimalsOf by stacked * 3 + target.
template <uint32_t op, size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassDecimalsOf(
    std::index_sequence<i...>) {
    return {&RunPassDecimalsOf<op, static_cast<uint32_t>(i / 3), static_cast<uint8_t>(i % 3)>...};
}
template <uint32_t op>
constexpr auto kPassDecimalsOf = MakePassDecimalsOf<op>(std::make_index_sequence<12>{});
[[gnu::noinline]] bool (*PassNumbersRun(const PassOperation& o))(const PassOperation&, mivObjectStack&) {
    if (o.same) return &RunPassNumbers;
    const uint32_t stacked = (o.source[0] == nullptr ? 1u : 0u) | (o.source[1] == nullptr ? 2u : 0u);
    // (Operands off the stack all names' entries.)
    const bool entries = (o.source[0] == nullptr || o.mask[0] == 0xFFFF) && (o.source[1] == nullptr || o.mask[1] == 0xFFFF);
    const uint32_t target = o.target == nullptr ? kPassPushed : o.targetPlain ? kPassOperandEntry : kPassOtherEntry;
    switch (o.op) {
    case mivOp::ADD: return entries ? kPassDecimalsOf<mivOp::ADD>[stacked * 3 + target] : kPassDecimals<mivOp::ADD>[stacked];
    case mivOp::SUB: return entries ? kPassDecimalsOf<mivOp::SUB>[stacked * 3 + target] : kPassDecimals<mivOp::SUB>[stacked];
    case mivOp::MULT: return entries ? kPassDecimalsOf<mivOp::MULT>[stacked * 3 + target] : kPassDecimals<mivOp::MULT>[stacked];
    default: return &RunPassNumbers;
    }
}

// `start_op , swap , NAME , end_op &add` (kTopFolded) in a pass, as
// AppendTopToNamed does it, the name's entry found once for the run of
// passes (`target`; whether it holds a sequence is seen at each run: a
// step of the pass may assign it). False, with nothing changed, where the
// runner must run it.
bool RunPassAppend(const PassOperation& o, mivObjectStack& objects) {
    mivObject* const top = objects.TopRun(1);
    return top != nullptr && AppendTopToData(*o.target, objects, *top);
}

// WorkOutPassOperation for a kTopFolded operation over a name (a CMD):
// RunPassAppend where it is an append to a name bound to an entry holding
// a sequence (else NoPassOperation: the runner runs it, numbers among
// them).
bool WorkOutPassAppend(const mivObject* e, mivHeldName* held, mivInterpreter& interpreter, PassOperation& out) {
    if (e[3].GetUInt() != mivOp::ADD) return false;
    mivDictEntry* const named = HeldEntry(e[2].GetString(), interpreter, held + 2);
    // (A name holding anything but a sequence as the run starts is left to
    // the runner: numbers fold there.)
    if (named == nullptr || named->object.GetType() != mivType::SEQ) return false;
    out.target = &named->object;
    out.run = &RunPassAppend;
    // Where the append does not run, RunPassNumbers finds no number (its
    // first operand a NIL) and the runner runs it.
    static const mivObject kNoNumber;
    out.source[0] = &kNoNumber;
    out.mask[0] = 0x00FF;
    out.tag[0] = mivType::INT;
    return true;
}

// RunPassOperationAs for each first operand kind (but kPassSame), second
// operand kind, target kind and addition or not, by
// ((first * 4 + second) * 3 + target) * 2 + add.
template <size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassOperationRunners(
    std::index_sequence<i...>) {
    return {&RunPassOperationAs<i / 24, i / 6 % 4, i / 2 % 3, i % 2 != 0>...};
}
constexpr auto kPassOperationRunners = MakePassOperationRunners(std::make_index_sequence<72>{});

// WorkOutPassOperationAs with the runner for what it came to (`out.run`:
// NoPassOperation where it is false).
bool WorkOutPassOperation(uint8_t shape, const mivObject* e, mivHeldName* held, mivInterpreter& interpreter,
                          PassOperation& out) {
    out.run = &NoPassOperation;
    if (shape == mivOperationShape::kTopFolded)
        return e[2].GetType() == mivType::CMD && WorkOutPassAppend(e, held, interpreter, out);
    if (!WorkOutPassOperationAs(shape, e, held, interpreter, out)) return false;
    uint8_t kinds[2];
    for (int k = 0; k < 2; ++k) {
        kinds[k] = out.source[k] == nullptr ? kPassStack : out.mask[k] == 0xFFFF ? kPassEntry : kPassNumber;
        if (kinds[k] == kPassNumber) out.value[k] = out.source[k]->GetInt();
    }
    if (out.same) kinds[1] = kPassSame;
    const uint8_t target = out.target == nullptr ? kPassPushed : out.targetPlain ? kPassOperandEntry : kPassOtherEntry;
    out.run = kPassOperationRunners[((kinds[0] * 4u + kinds[1]) * 3u + target) * 2u + (out.op == mivOp::ADD)];
    return true;
}

// A loop written in a body whose passes run at once (InnerLoopSpan), as a
// step of those passes runs it (RunPassInnerLoop): the command's state and
// its body's frame made here, not on the frame stack, for the inner body's
// passes to run at once over them (RunPassesAtOnce); they go onto the
// frame stack only where those passes stop before the loop's end
// (EnterInnerLoopFrames). The state's objects are the body and the
// condition as their pushes would leave them, without their holds (the
// elements of the outer body hold them): NIL again before it goes.
struct PassProgram;
struct InnerLoop {
    mivBodyFrame frames[2];  // the command's frame, the body's
    mivControl control;
    uint32_t code = 0;
    int32_t command = 0;  // the command's element in the outer body
    // The operands (DO_LOOPS's count; DO_FOR's end, start and step): a
    // number element, or the object of a name's entry (`named`).
    const mivObject* operands[3] = {};
    bool named[3] = {};
    mivSequence* body = nullptr;
    // The body's form as last seen fit (its change count then).
    const mivThreadedBody* form = nullptr;
    uint64_t formChanges = 0;
    // The body's kept program as found to hold for the body's frame here
    // in the run of passes `run` (passRuns then), and the levels that
    // could be entered: in the same run the body's form and its program
    // hold at each entry, while the program is still the one for this
    // frame (another loop over the same body may have worked it out for
    // its own since) and DO_FOR's step has the sign it was worked out for
    // (see RunPassInnerLoop).
    static constexpr uint64_t kNoRun = ~uint64_t{0};
    PassProgram* program = nullptr;
    uint64_t run = kNoRun;
    int32_t room = 0;
    InnerLoop() = default;
    InnerLoop(const InnerLoop&) = delete;
    InnerLoop& operator=(const InnerLoop&) = delete;
    ~InnerLoop() {
        const mivObject nil;
        std::memcpy(static_cast<void*>(&control.body), static_cast<const void*>(&nil), sizeof nil);
        std::memcpy(static_cast<void*>(&control.other), static_cast<const void*>(&nil), sizeof nil);
    }
};

// An operation of three or more operands (MarkManyOperands) as a pass
// runs it (RunPassManyWorked), its operands found once for the run of
// passes as PassOperation finds two: each a number element's INT
// (kManyNumber, `value`), the INT data of an entry's object (kManyEntry,
// `source`), the INT of a stack object `value` places down as the
// operation starts (kManyStack), or the operand `value` before it
// (kManyBefore, a copy of it), or the INT data of the entry found at each
// pass by the text a name's entry holds (kManyByName: `custom 141 k`, the
// name's element `value` places from the operation's first, found as the
// step finds it, since the name's text may change in the passes); the
// operators but the last (their elements
// from the operation's first: `operatorAt`), the fold's operator `op`
// (ADD, SUB or MULT), and the assigned name's entry's object (`target`;
// null: pushed), which is an operand's (`targetPlain`) or not.
enum PassManyKind : uint8_t { kManyNumber, kManyEntry, kManyStack, kManyBefore, kManyByName };
struct PassMany {
    const mivObject* source[kMostOperands];
    int32_t value[kMostOperands];
    uint8_t kind[kMostOperands];
    uint8_t operatorAt[kMostOperands];
    // A number's or an entry's INT is read while its type and action,
    // masked by `mask`, are `tag` (as PassOperation reads them).
    uint16_t mask[kMostOperands];
    uint16_t tag[kMostOperands];
    // The type and action (as GetTypeAction) each operator but the last
    // has once pushed (PushInPlace).
    uint16_t pushedTag[kMostOperands];
    int32_t n;
    uint32_t op;
    mivObject* target;
    bool targetPlain;
};

// One step of a pass as RunPassesAtOnce runs it, with what it reads worked
// out for the run of passes. The base's `run` runs the step as a whole
// (for a kOperation, the operation as worked out: RunPassOperationAs);
// false, with nothing changed, where the step must go the general way (a
// kOperation: its runner; any other: the frame, from the step's element).
struct PassStep : PassOperation {
    mivStep step;
    int32_t index;  // its element (the body's count: the pass's end)
    // kOperation: the runner, its first element and kept names; kIfThen:
    // for each branch (1, 2) that is one operation with a valid form, the
    // same (else runner null).
    OperationRunner runner[3];
    const mivObject* first[3];
    mivHeldName* held[3];
    // For each branch's runner, the operation as worked out (in `worked`;
    // where it is not, its `run` fails and the runner runs it).
    const PassOperation* direct[3];
    union {
        PassOperation worked[3];
        PassMany many;  // kStartOp worked out (RunPassManyWorked)
    };
    static_assert(sizeof(PassMany) <= sizeof(PassOperation[3]));
    // kIfThen: each such branch's form's change count when worked out.
    uint64_t branchChanges[3];
    // kIfThen: the worked-out list, and for each operand that is a name
    // the object of its entry (kept under the stamp of the run).
    const mivDecidedIf* decided;
    const mivObject* names[2];
    mivInterpreter* interpreter;
    mivBodyFrame* frame;
    mivControl* control;  // the loop command's (the frame under the body's)
    uint32_t code;        // kCustomBy: the command's code; kIfThen over texts: see RunPassIfOverValues;
                          // kStartOp: its operation's shape (RunPassMany)
    // kIfThen: the type (STR or DEC) whose two operands its run compares at
    // once (RunPassIfOverPairAs, set with it by RunPassIfOverValues), else 0.
    // (In the room after `code`.)
    uint8_t pair;
    mivResult* ran;       // kCustomBy: where its result goes when the passes stop after it
    mivInterpreter::CustomCommand command;  // kCustomBy: the command run without the dispatcher (or null)
    WithWalk walk;        // DO_WITH's last POP: the walked elements
    InnerLoop* inner;     // a loop written in the body: its state and frames
};
constexpr int32_t kPassSteps = 16;

// What RunPassesAtOnce came to where a CUSTOM of the passes has run and
// the passes stop after it (`at` kCustomRan; else `at` as RunPassesAtOnce
// answers and `result` SUCCESS): the dispatcher's `result`, the frame's
// index at the CUSTOM, the name stamp moved on where the run may have
// changed names.
struct PassesEnd {
    int32_t at;
    mivResult result;
};
constexpr int32_t kCustomRan = -1;
// `at` where a loop written in the body has stopped before its end: its
// frames are on the frame stack (the body's frame at its command), the top
// frame runs next.
constexpr int32_t kFramesEntered = -2;

// An operand of a worked-out list (as DecidedInt reads it) of the kind
// `kind`, its name's entry found for the run of passes (`name`).
template <uint8_t kind>
[[gnu::always_inline]] inline bool PassOperand(const mivDecidedIf& decided, int k, const mivObject* name,
                                               const mivObjectStack& objects, int32_t& value) {
    if constexpr (kind == mivDecidedIf::kNumber) {
        value = decided.values[k];
        return true;
    }
    const mivObject* data = name;
    if constexpr (kind == mivDecidedIf::kName) {
        if (data->GetTypeAction() != kIntPushedTag) return false;
    } else {
        data = objects.TopRun(static_cast<uint32_t>(decided.values[k]));
        if (data == nullptr || data->GetType() != mivType::INT) return false;
    }
    value = data->GetInt();
    return true;
}

// `at` where a BREAK chosen in a pass of the body of a loop written in a
// body (RunPassInnerLoop) has ended that loop with SUCCESS.
constexpr int32_t kBreakChosen = -3;
// `at` where the answer of the condition of such a loop (DO_WHILE,
// DO_UNTIL) has ended it with SUCCESS: after a pass (RunPassConditionAs),
// or before the first (RunPassesAtOnce<true>).
constexpr int32_t kConditionEnded = -4;
// `at` where RunPassesAtOnce<true> has not had the first answer of the
// condition at once: nothing has run.
constexpr int32_t kNotAnswered = -5;

// A branch of a kIfThen step that is a lone BREAK chosen in a pass of the
// body of a loop written in a body (its frame is not on the frame stack):
// the step's index set to kBreakChosen (nothing else changes: the truth
// is had without a push, and BREAK ends the loop with SUCCESS as its
// result goes up through the IF_THEN and the body). False for any other
// branch.
[[gnu::noinline]] bool BreakChosen(const PassStep& p, mivSequence& branch) {
    if (branch.GetCount() != 1 || p.frame == &p.interpreter->BodyFrames().back()) return false;
    const mivThreadedBody* const form = branch.ValidThreadedForm();
    const mivObject& e = *branch.At(0);
    if (form == nullptr || form->count != 1 || form->steps[0].own != mivStep::kCommand ||
        e.GetType() != mivType::CMDI || e.GetUInt() != mivIntrinsic::BREAK)
        return false;
    const_cast<PassStep&>(p).index = kBreakChosen;
    return true;
}

// The operation a branch of one operation runs commonest: a name counted
// up by a number (`n := ( n + 1 )`).
constexpr auto kPassCountedUp = &RunPassOperationAs<kPassNumber, kPassEntry, kPassOperandEntry, true>;

// The branch `chosen` of a kIfThen step (see mivDecidedIf::choices) run as
// the step runs it; false, with nothing changed, where the frame must (or
// where a BREAK chosen has ended the loop: BreakChosen).
[[gnu::always_inline]] inline bool RunPassBranch(const PassStep& p, uint32_t chosen, mivObjectStack& objects) {
    if (chosen == 0) return true;
    if (p.runner[chosen] != nullptr) {
        // (A branch of one operation has elements.)
        const PassOperation& operation = *p.direct[chosen];
        // (That commonest one called directly, where it can be inlined.)
        if (operation.run == kPassCountedUp)
            return RunPassOperationAs<kPassNumber, kPassEntry, kPassOperandEntry, true>(operation, objects) ||
                   p.runner[chosen](p.first[chosen], *p.interpreter, p.held[chosen]) != 0;
        return operation.run(operation, objects) ||
               p.runner[chosen](p.first[chosen], *p.interpreter, p.held[chosen]) != 0;
    }
    mivSequence* const branch = p.decided->branches[chosen];
    if (branch == nullptr) return false;
    if (branch->GetCount() == 0 || ShuffleAtOnce(*branch, *p.interpreter, objects)) return true;
    BreakChosen(p, *branch);
    return false;
}

// The branch `chosen` (not 0) of a kIfThen step run where it is a name
// counted up by a number (kPassCountedUp) that runs at once: the stack
// is left as it was. False, with nothing changed, for anything else.
[[gnu::always_inline]] inline bool BranchCountedUp(const PassStep& p, uint32_t chosen, mivObjectStack& objects) {
    return p.runner[chosen] != nullptr && p.direct[chosen]->run == kPassCountedUp &&
           RunPassOperationAs<kPassNumber, kPassEntry, kPassOperandEntry, true>(*p.direct[chosen], objects);
}

// The truth of a comparison (`op`, a on top) as the condition answers it
// (AnswerOperation: the fold's truth, or a comparison with a text); false
// where it does not answer so.
[[gnu::always_inline]] inline bool PassTruth(uint32_t op, const mivObject& a, const mivObject& b, bool& truth) {
    return TextsEqualTruth(op, a, b, truth) || mivFoldTruth(op, a, b, truth) || CompareWithText(op, a, b, truth);
}

// The branch a kIfThen step's worked-out list chooses for the truth of its
// comparison: that of an order where the comparison holds, or of one where
// it does not (each comparison has both).
[[gnu::always_inline]] inline uint32_t ChoiceOfTruth(const mivDecidedIf& decided, bool truth) {
    const uint8_t truths = IntOrderTruths(decided.op);
    int order = 0;
    while (((truths >> order) & 1) != (truth ? 1 : 0)) ++order;
    return (decided.choices >> (2 * order)) & 3;
}

// The object an operand of a worked-out list stands for, where it is no
// number element (a name's object that pushes data, data on the stack);
// null where the condition must run as it stands.
[[gnu::always_inline]] inline const mivObject* PassOperandObject(const PassStep& p, int k,
                                                                 const mivObjectStack& objects) {
    const mivDecidedIf& decided = *p.decided;
    const mivObject* data;
    if (decided.kinds[k] == mivDecidedIf::kName) {
        data = p.names[k];
        if (data->QueryAction() != mivAction::POBSTK) return nullptr;
    } else {
        data = objects.TopRun(static_cast<uint32_t>(decided.values[k]));
        if (data == nullptr) return nullptr;
    }
    return IsOperandData(data->GetType()) ? data : nullptr;
}

// RunPassIfOverValues where an operand is a number element.
[[gnu::noinline]] bool RunPassIfOverNumber(const PassStep& p, mivObjectStack& objects) {
    const mivDecidedIf& decided = *p.decided;
    mivObject numbers[2];  // (INT numbers own nothing)
    const mivObject* operands[2];
    for (int k = 0; k < 2; ++k) {
        if (decided.kinds[k] == mivDecidedIf::kNumber) {
            mivObject::MakePlainAt(&numbers[k], mivType::INT, static_cast<uint32_t>(decided.values[k]));
            operands[k] = &numbers[k];
        } else if ((operands[k] = PassOperandObject(p, k, objects)) == nullptr) {
            return false;
        }
    }
    bool truth;
    if (!PassTruth(decided.op, *operands[1], *operands[0], truth)) return false;
    return RunPassBranch(p, ChoiceOfTruth(decided, truth), objects);
}

bool RunPassIfOverObjects(const PassOperation& o, mivObjectStack& objects);
bool (*PassIfOverPairRun(uint8_t type, const mivDecidedIf& decided))(const PassOperation&, mivObjectStack&);

// A kIfThen step whose operands are not both INT (texts, decimals) as the
// condition answers it (PassTruth), its branch then run as RunPassIfAs
// runs it; false, with nothing changed, where the condition must run as it
// stands (an operand that is no number or text, a name's object that
// pushes no data). Where it has answered so, the step's next runs in this
// run of passes answer so first (RunPassIfOverPairAs where it has compared
// two texts or two decimals, else RunPassIfOverObjects; the branches of
// both truths in p.code).
[[gnu::noinline]] bool RunPassIfOverValues(const PassStep& p, mivObjectStack& objects) {
    const mivDecidedIf& decided = *p.decided;
    if (decided.kinds[0] == mivDecidedIf::kNumber || decided.kinds[1] == mivDecidedIf::kNumber)
        return RunPassIfOverNumber(p, objects);
    const mivObject* b = PassOperandObject(p, 0, objects);
    const mivObject* a = PassOperandObject(p, 1, objects);
    bool truth;
    if (a == nullptr || b == nullptr || !PassTruth(decided.op, *a, *b, truth)) return false;
    PassStep& step = const_cast<PassStep&>(p);
    step.code = ChoiceOfTruth(decided, true) | ChoiceOfTruth(decided, false) << 2;
    // (A number beside a decimal: compared as decimals.)
    const auto numeric = [](uint8_t t) { return t == mivType::INT || t == mivType::DEC; };
    step.run = a->GetType() == b->GetType()                      ? PassIfOverPairRun(a->GetType(), decided)
               : numeric(a->GetType()) && numeric(b->GetType()) ? PassIfOverPairRun(mivType::DEC, decided)
                                                                 : &RunPassIfOverObjects;
    step.pair = 0;
    if (step.run != &RunPassIfOverObjects)
        step.pair = static_cast<uint8_t>(a->GetType() == mivType::STR ? mivType::STR : mivType::DEC);
    return RunPassBranch(p, ChoiceOfTruth(decided, truth), objects);
}

// A kIfThen step once RunPassIfOverValues has answered it (its list's
// operands no number elements): answered as it answers it (PassTruth),
// the branch of the truth taken from p.code.
bool RunPassIfOverObjects(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const mivObject* b = PassOperandObject(p, 0, objects);
    const mivObject* a = PassOperandObject(p, 1, objects);
    bool truth;
    if (a == nullptr || b == nullptr || !PassTruth(p.decided->op, *a, *b, truth)) [[unlikely]]
        return false;
    return RunPassBranch(p, (p.code >> (truth ? 0 : 2)) & 3, objects);
}

// The truth of the comparison `op` of two texts (STR, a on top) as the
// general comparison answers it: equality unit for unit, an order by the
// first unit that differs (a text before the longer ones it begins).
template <uint32_t op>
[[gnu::always_inline]] inline bool TextTruth(const mivObject& a, const mivObject& b) noexcept {
    if constexpr (op == mivOp::EQUAL) return SameText(a, b);
    if constexpr (op == mivOp::N_EQUAL) return !SameText(a, b);
    const int order = a.GetString().View().compare(b.GetString().View());
    if constexpr (op == mivOp::LESS) return order < 0;
    if constexpr (op == mivOp::GREAT) return order > 0;
    if constexpr (op == mivOp::LESS_EQ) return order <= 0;
    return order >= 0;
}

// The truth of the comparison `op` of two decimals (a on top) as the fold
// answers it (mivFoldValues: "less or equal" is "less" or "equal").
template <uint32_t op>
[[gnu::always_inline]] inline bool DecimalTruth(double x, double y) noexcept {
    if constexpr (op == mivOp::EQUAL) return x == y;
    if constexpr (op == mivOp::N_EQUAL) return !(x == y);
    if constexpr (op == mivOp::LESS) return x < y;
    if constexpr (op == mivOp::GREAT) return y < x;
    if constexpr (op == mivOp::LESS_EQ) return x < y || x == y;
    return y < x || x == y;
}

// An operand of RunPassIfOverPairAs of the type `type` (STR or DEC, both
// data), as PassOperandObject gives it where it is of that type: the
// object of a name's entry (`named`) that pushes data, or data on the
// stack; null for anything else.
// (`carried`: the top where it is known, else null.)
template <uint8_t type, bool named>
[[gnu::always_inline]] inline const mivObject* PairOperand(const PassStep& p, int k, const mivObjectStack& objects,
                                                           const mivObject* carried = nullptr) {
    if constexpr (named) {
        const mivObject* const data = p.names[k];
        return data->GetTypeAction() == (type | mivAction::POBSTK << 8) ? data : nullptr;
    } else {
        const uint32_t depth = static_cast<uint32_t>(p.decided->values[k]);
        const mivObject* const data = depth == 1 && carried != nullptr ? carried : objects.TopRun(depth);
        return data != nullptr && data->GetType() == type ? data : nullptr;
    }
}

// RunPassIfOverObjects where RunPassIfOverPairAs for decimals has met an
// operand that is no DEC: two numbers (INT or DEC, one an INT) compared
// as mivFoldValues compares them, as doubles (`op` a comparison); the
// others as RunPassIfOverObjects answers them.
[[gnu::noinline]] bool RunPassIfOverMixedNumbers(const PassStep& p, mivObjectStack& objects) {
    const mivObject* const b = PassOperandObject(p, 0, objects);
    const mivObject* const a = PassOperandObject(p, 1, objects);
    const auto number = [](const mivObject* x, double& value) {
        if (x == nullptr) return false;
        if (x->GetType() == mivType::DEC) value = x->GetDec();
        else if (x->GetType() == mivType::INT) value = static_cast<double>(x->GetInt());
        else return false;
        return true;
    };
    double x;
    double y;
    if (!number(a, x) || !number(b, y)) return RunPassIfOverObjects(p, objects);
    bool truth = false;
    switch (p.decided->op) {
    case mivOp::EQUAL: truth = DecimalTruth<mivOp::EQUAL>(x, y); break;
    case mivOp::N_EQUAL: truth = DecimalTruth<mivOp::N_EQUAL>(x, y); break;
    case mivOp::LESS: truth = DecimalTruth<mivOp::LESS>(x, y); break;
    case mivOp::GREAT: truth = DecimalTruth<mivOp::GREAT>(x, y); break;
    case mivOp::LESS_EQ: truth = DecimalTruth<mivOp::LESS_EQ>(x, y); break;
    default: truth = DecimalTruth<mivOp::GREAT_EQ>(x, y); break;
    }
    return RunPassBranch(p, (p.code >> (truth ? 0 : 2)) & 3, objects);
}

// RunPassIfOverObjects for the comparison `op` of two operands of the type
// `type` (STR or DEC) compared at once (TextTruth, DecimalTruth); numbers
// of which one is an INT as RunPassIfOverMixedNumbers compares them (for
// DEC), operands of any other types as RunPassIfOverObjects answers them.
// (`named`: bit k
// set where operand k is a name, else it lies on the stack: each read as
// its kind reads it, without looking at its kind.)
// RunPassIfOverPairAs for decimals where an operand is no DEC: an INT
// beside a DEC compared as RunPassIfOverMixedNumbers compares them, each
// operand read as its kind reads it; anything else as it answers it.
template <uint32_t op, uint8_t named>
[[gnu::noinline]] bool RunPassIfOverMixedPair(const PassStep& p, mivObjectStack& objects) {
    const auto number = [&p, &objects](int k, bool name, double& value) {
        const mivObject* data;
        if (name) {
            data = p.names[k];
            if (data->QueryAction() != mivAction::POBSTK) return false;
        } else {
            data = objects.TopRun(static_cast<uint32_t>(p.decided->values[k]));
            if (data == nullptr) return false;
        }
        if (data->GetType() == mivType::DEC) value = data->GetDec();
        else if (data->GetType() == mivType::INT) value = static_cast<double>(data->GetInt());
        else return false;
        return true;
    };
    double x;
    double y;
    if (!number(1, (named & 2) != 0, x) || !number(0, (named & 1) != 0, y)) return RunPassIfOverMixedNumbers(p, objects);
    return RunPassBranch(p, (p.code >> (DecimalTruth<op>(x, y) ? 0 : 2)) & 3, objects);
}

// An operand of RunPassIfOverPairAs for decimals as RunPassIfOverMixedPair
// reads it, by its kind (`named`): a DEC or (as its double) an INT, of a
// name's entry that pushes data or on the stack; false for anything else.
template <bool named>
[[gnu::always_inline]] inline bool PairNumber(const PassStep& p, int k, const mivObjectStack& objects,
                                              double& value) {
    const mivObject* data;
    if constexpr (named) {
        data = p.names[k];
        if (data->GetTypeAction() == (mivType::DEC | mivAction::POBSTK << 8)) [[likely]] {
            value = data->GetDec();
            return true;
        }
        if (data->GetTypeAction() != (mivType::INT | mivAction::POBSTK << 8)) return false;
    } else {
        data = objects.TopRun(static_cast<uint32_t>(p.decided->values[k]));
        if (data == nullptr) return false;
        if (data->GetType() == mivType::DEC) [[likely]] {
            value = data->GetDec();
            return true;
        }
        if (data->GetType() != mivType::INT) return false;
    }
    value = static_cast<double>(data->GetInt());
    return true;
}

template <uint8_t type, uint32_t op, uint8_t named>
bool RunPassIfOverPairAs(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    if constexpr (type == mivType::DEC) {
        // (Numbers of which one or both are INT compared at once too, as
        // RunPassIfOverMixedPair compares them.)
        double x;
        double y;
        if (!PairNumber<(named & 1) != 0>(p, 0, objects, y) || !PairNumber<(named & 2) != 0>(p, 1, objects, x))
            [[unlikely]]
            return RunPassIfOverMixedPair<op, named>(p, objects);
        return RunPassBranch(p, (p.code >> (DecimalTruth<op>(x, y) ? 0 : 2)) & 3, objects);
    }
    const mivObject* const b = PairOperand<type, (named & 1) != 0>(p, 0, objects);
    const mivObject* const a = PairOperand<type, (named & 2) != 0>(p, 1, objects);
    if (a == nullptr || b == nullptr) [[unlikely]] {
        if constexpr (type == mivType::DEC) return RunPassIfOverMixedPair<op, named>(p, objects);
        return RunPassIfOverObjects(o, objects);
    }
    bool truth;
    if constexpr (type == mivType::STR)
        truth = TextTruth<op>(*a, *b);
    else
        truth = DecimalTruth<op>(a->GetDec(), b->GetDec());
    return RunPassBranch(p, (p.code >> (truth ? 0 : 2)) & 3, objects);
}

// RunPassIfOverPairAs for each comparison and the kinds of its operands,
// by (its operator less EQUAL) * 4 + named.
template <uint8_t type, size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassIfOverPairs(
    std::index_sequence<i...>) {
    return {&RunPassIfOverPairAs<type, mivOp::EQUAL + static_cast<uint32_t>(i / 4), static_cast<uint8_t>(i % 4)>...};
}
template <uint8_t type>
constexpr auto kPassIfOverPair = MakePassIfOverPairs<type>(std::make_index_sequence<24>{});

// What a kIfThen step answered over two operands of the type `type` runs
// as in its later passes: RunPassIfOverPairAs for texts and decimals
// compared (its operands names or on the stack: `decided`), else
// RunPassIfOverObjects.
bool (*PassIfOverPairRun(uint8_t type, const mivDecidedIf& decided))(const PassOperation&, mivObjectStack&) {
    const uint32_t op = decided.op;
    if (!mivIsComparison(op)) return &RunPassIfOverObjects;
    const uint32_t named = (decided.kinds[0] == mivDecidedIf::kName ? 1u : 0u) |
                           (decided.kinds[1] == mivDecidedIf::kName ? 2u : 0u);
    const uint32_t at = (op - mivOp::EQUAL) * 4 + named;
    if (type == mivType::STR) return kPassIfOverPair<mivType::STR>[at];
    if (type == mivType::DEC) return kPassIfOverPair<mivType::DEC>[at];
    return &RunPassIfOverObjects;
}

// A kIfThen step (`o`, a PassStep) as RunDecidedIfThen answers it, for
// operands of the kinds `second` (the top one) and `first`, and the branch
// chosen as the step runs it.
template <uint8_t second, uint8_t first>
bool RunPassIfAs(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const mivDecidedIf& decided = *p.decided;
    int32_t x;
    int32_t y;
    if (!PassOperand<second>(decided, 1, p.names[1], objects, x) ||
        !PassOperand<first>(decided, 0, p.names[0], objects, y)) [[unlikely]]
        return RunPassIfOverValues(p, objects);
    const uint32_t chosen = (decided.choices >> (2 * ((x > y) - (x < y) + 1))) & 3;
    return RunPassBranch(p, chosen, objects);
}

// RunPassIfAs for each kind of the top operand and of the other, by
// second * 3 + first.
template <size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassIfRunners(
    std::index_sequence<i...>) {
    return {&RunPassIfAs<i / 3, i % 3>...};
}
constexpr auto kPassIfRunners = MakePassIfRunners(std::make_index_sequence<9>{});

// A POP that is not the last step of a DO_FOR's or DO_WITH's pass. (The
// stack has no cursor: TopRun gives what InPlaceRun gives.)
bool RunPassPop(const PassOperation&, mivObjectStack& objects) {
    mivObject* const top = objects.TopRun(1);
    if (top == nullptr) return false;
    if (top->HasPayload()) [[unlikely]] {
        // A text released where it lies (as the step drops it), or a
        // sequence another reference keeps (see DropKeptSequence: nothing
        // runs).
        if (IsText(top->GetType())) {
            DropText(objects);
            return true;
        }
        return DropKeptSequence(objects, top);
    }
    objects.PopInPlace(1);
    return true;
}

// The pass's end once a last POP has dropped a sequence another reference
// keeps (DropKeptSequence): as the frame takes it (NextPassAtOnce). True:
// the next pass from its first step; false, with the step's index made the
// element at which the frame goes on (the POP has run).
[[gnu::noinline]] bool PassEndAfterDrop(const PassStep& p, mivObjectStack& objects) {
    mivBodyFrame& frame = *p.frame;
    mivInterpreter& interpreter = *p.interpreter;
    const int32_t start = NextPassAtOnce<true>(frame, *frame.sequence, interpreter, objects, interpreter.DepthRoom());
    if (start == 0) return true;
    const_cast<PassStep&>(p).index = start < 0 ? frame.count : start;
    return false;
}

// A last POP of an object that owns a payload (`top`): a text replaced by
// the next element (WithNextOverText), or a sequence another reference
// keeps dropped, then the pass's end (PassEndAfterDrop); false, with
// nothing changed, for anything else (the frame pops). (Out of the step's
// function, which then saves no registers.)
bool RunPassPopLastText(const PassOperation& o, mivObjectStack& objects);
[[gnu::noinline]] bool PassLastPopOfPayload(const PassStep& p, mivObjectStack& objects, mivObject* top) {
    if (IsText(top->GetType())) {
        if (!WithNextOverText(*p.control, p.walk, top, objects)) return false;
        // A walk of texts: the next passes' POP takes the next text first.
        if (p.walk.elements != nullptr) const_cast<PassStep&>(p).run = &RunPassPopLastText;
        return true;
    }
    return DropKeptSequence(objects, top) && PassEndAfterDrop(p, objects);
}

// The last POP of a DO_WITH's pass with the pass's end (WithNextOverTop,
// the next element read from the walk as found where it can be: p.walk).
// (RunPassPopLast's body, which a walk's pass loop runs in place:
// RunWalkPassProgram.)
// (`top`: the stack's top as TopRun(1) gives it.)
[[gnu::always_inline]] inline bool PopLastWithNextOver(const PassStep& p, mivObjectStack& objects, mivObject* top) {
    if (top == nullptr) return false;
    if (top->HasPayload()) [[unlikely]]
        return PassLastPopOfPayload(p, objects, top);
    if (p.walk.elements != nullptr) [[likely]]
        return WithNextFromWalk(*p.control, p.walk, top, objects);
    return WithNextOverTopOutOfLine(*p.control, top, true, objects);
}
[[gnu::always_inline]] inline bool PopLastWithNext(const PassStep& p, mivObjectStack& objects) {
    return PopLastWithNextOver(p, objects, objects.TopRun(1));
}
bool RunPassPopLast(const PassOperation& o, mivObjectStack& objects) {
    return PopLastWithNext(static_cast<const PassStep&>(o), objects);
}

// The last reference to a text's characters that a pass's step has
// replaced, released (out of the step, which then saves no registers).
[[gnu::noinline]] bool DropReplacedText(char16_t* chars) {
    plat::String::Drop(chars);
    return true;
}

// A text (STR) on top made the walk's next element, also a text, and the
// walk's counter moved on to it: the top shares the element's characters
// and takes the bytes after the string as they stand (as WithNextOverText
// does), and the characters it held are released where it held the last
// reference. True.
[[gnu::always_inline]] inline bool TopTextTakesNext(mivControl& c, int64_t next, mivObject* top,
                                                    const mivObject* element, mivObjectStack& objects) {
    char16_t* const last = top->GetString().ShareOfLeavingLast(element->GetString());
    std::memcpy(reinterpret_cast<unsigned char*>(top) + sizeof(uint64_t),
                reinterpret_cast<const unsigned char*>(element) + sizeof(uint64_t),
                sizeof(mivObject) - sizeof(uint64_t));
    objects.NoteTopReplaced();
    c.counter = next;
    if (last != nullptr) [[unlikely]]
        return DropReplacedText(last);
    return true;
}

// RunPassPopLast where the last POP has met a text (its walk found): a
// text (STR) on top replaced by the next element where that is a text too,
// as WithNextOverText replaces it, ahead of the other checks; anything
// else as RunPassPopLast. (Its body, which a walk's pass loop runs in
// place: RunWalkPassProgram.)
// (`top`: the stack's top as TopRun(1) gives it.)
// (`text`: `top` is known to be a STR.)
template <bool text = false>
[[gnu::always_inline]] inline bool PopLastTextWithNextOver(const PassStep& p, mivObjectStack& objects,
                                                           mivObject* top) {
    mivControl& c = *p.control;
    const int64_t next = c.counter + 1;
    if ((text || (top != nullptr && top->GetType() == mivType::STR)) && next < c.end &&
        p.walk.sequence->GetChangeCount() == p.walk.changes) [[likely]] {
        const mivObject* element = p.walk.elements + next;
        if (element->GetType() == mivType::STR) [[likely]] {
            return TopTextTakesNext(c, next, top, element, objects);
        }
    }
    return RunPassPopLast(p, objects);
}
[[gnu::always_inline]] inline bool PopLastTextWithNext(const PassStep& p, mivObjectStack& objects) {
    return PopLastTextWithNextOver(p, objects, objects.TopRun(1));
}
bool RunPassPopLastText(const PassOperation& o, mivObjectStack& objects) {
    return PopLastTextWithNext(static_cast<const PassStep&>(o), objects);
}

// A CUSTOM by a number (kCustomBy) as the execution loop's step runs it:
// the dispatcher run with the number as the code in the command's level.
// Where it fails, or anything it did may have changed what the passes
// keep (names, the body, the frames, the stack's cursor, a debugger), the
// passes stop after it: its result in p.ran, the step's index kCustomRan.
bool RunPassCustom(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    mivInterpreter& interpreter = *p.interpreter;
    mivBodyFrame& frame = *p.frame;
    frame.index = p.index + 1;  // at CUSTOM (a failure is its own)
    interpreter.EnterCheckedLevel();
    const NamesWatch watch{interpreter};
    mivResult ran;
    {
        LevelHold hold{interpreter};
        ran = interpreter.ExecuteCustom(p.code);
    }
    const bool kept = ran == mivRC::SUCCESS && watch.LeftAlone(interpreter);
    if (kept && &interpreter.BodyFrames().back() == &frame && frame.sequence->GetChangeCount() == frame.together &&
        objects.InPlaceReady<true>()) [[likely]]
        return true;
    if (!kept) NamesMayHaveChanged(interpreter);
    *p.ran = ran;
    const_cast<PassStep&>(p).index = kCustomRan;
    return false;
}

// The passes stopped after a kCustomBy step's command (RunPassCommand) has
// failed (`ran`) or left the stack not ready for in-place work: as after
// RunPassCustom.
[[gnu::noinline]] bool PassCommandStopped(const PassStep& p, mivResult ran) {
    p.frame->index = p.index + 1;  // at CUSTOM (a failure is its own)
    if (ran != mivRC::SUCCESS) NamesMayHaveChanged(*p.interpreter);
    *p.ran = ran;
    const_cast<PassStep&>(p).index = kCustomRan;
    return false;
}

// A kCustomBy step whose command the interpreter gives as a function
// (mivInterpreter::DirectCustom: one of the dispatcher's commands that
// change no name, the dispatcher not overridden): run as RunPassCustom runs
// it, without the dispatcher or RunPassCustom's checks (such a command pops
// and pushes numbers and texts only, or pushes a copy of an entry's object:
// it runs no object and changes no name, body, frame, current stack or
// debugger).
bool RunPassCommand(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const mivResult ran = p.command(*p.interpreter);
    if (ran == mivRC::SUCCESS && objects.InPlaceReady<true>()) [[likely]]
        return true;
    return PassCommandStopped(p, ran);
}

// The code of the dispatcher's command that pushes the length of the text
// on top (the text stays; mivInterpreter::CustomLeavesNamesAlone).
constexpr uint32_t kTextLengthCode = 116;

// A kCustomBy step of kTextLengthCode whose command runs without the
// dispatcher (RunPassCommand): a text (STR) on top answered here as that
// command answers it, its length pushed as an INT and the run noted as
// the command notes it (NoteCustomRun, NoteNamesLeftAlone); anything else
// through the command.
bool RunPassTextLength(const PassOperation& o, mivObjectStack& objects) {
    const mivObject* const top = objects.TopRun(1);
    if (top != nullptr && top->GetType() == mivType::STR) [[likely]] {
        const int32_t length = top->GetString().GetLength();
        if (objects.TryPushPlain(mivType::INT, static_cast<uint32_t>(length))) [[likely]] {
            mivInterpreter& interpreter = *static_cast<const PassStep&>(o).interpreter;
            interpreter.NoteNamesLeftAlone(interpreter.NoteCustomRun());
            return true;
        }
    }
    return RunPassCommand(o, objects);
}

// RunPassForNext where the top owns a payload: a sequence another
// reference keeps dropped (DropKeptSequence), then the next counter
// pushed, as NextCountedPass pushes it; false, with nothing changed, for
// anything else (the frame pops), or with the step's index made the body's
// end where the push must go the general way (the POP has run).
[[gnu::noinline]] bool PassForNextOverPayload(const PassStep& p, mivObjectStack& objects, mivObject* top,
                                              int64_t next) {
    if (!DropKeptSequence(objects, top)) return false;
    if (!objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(next)))) {
        const_cast<PassStep&>(p).index = p.frame->count;
        return false;
    }
    p.control->counter = next;
    return true;
}

// RunPassForNext at the loop's end: the POP done (a top that owns nothing
// dropped where it lies) and the step's index made the body's end, where
// the command's step ends the loop; false all the same.
[[gnu::noinline]] bool PassForEnd(const PassStep& p, mivObjectStack& objects, const mivObject* top) {
    if (!top->HasPayload()) {
        objects.PopInPlace(1);
        const_cast<PassStep&>(p).index = p.frame->count;
    }
    return false;
}

// The last POP of a DO_FOR's pass whose step is at least 0 (`up`) or below
// with the pass's end: NextPassOverTop's DO_FOR case, the command and the
// step's sign known. False at the loop's end (PassForEnd).
template <bool up>
bool RunPassForNext(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    mivObject* const top = objects.TopRun(1);
    if (top == nullptr) return false;
    mivControl& c = *p.control;
    assert((c.step >= 0) == up);
    const int64_t next = c.counter + c.step;
    if (up ? next > c.end : next < c.end) return PassForEnd(p, objects, top);
    if (top->HasPayload()) [[unlikely]]
        return PassForNextOverPayload(p, objects, top, next);
    mivObject::MakePlainAt(top, mivType::INT, static_cast<uint32_t>(static_cast<int32_t>(next)));
    objects.NoteTopReplaced();
    c.counter = next;
    return true;
}

// DO_LOOPS's pass end (NextPassAtOnce's case), as a step after the last.
bool RunPassLoopsNext(const PassOperation& o, mivObjectStack&) {
    mivControl& c = *static_cast<const PassStep&>(o).control;
    if (c.counter + 1 >= c.end || mivDebugSlot != nullptr) return false;
    ++c.counter;
    return true;
}

bool RunPassNothing(const PassOperation&, mivObjectStack&) { return true; }

// The pass's end of a DO_WHILE or DO_UNTIL whose condition has answered
// that the loop ends (`p`, its step): for a loop written in a body
// (RunPassInnerLoop: its body's frame is not on the frame stack) the
// step's index made kConditionEnded, the loop's end with SUCCESS (the
// command's step would pop the answer and end it); else the frame goes on
// at the body's end, where the command's step ends the loop. False all
// the same.
[[gnu::noinline]] bool PassConditionEnded(const PassStep& p) {
    if (p.frame != &p.interpreter->BodyFrames().back()) const_cast<PassStep&>(p).index = kConditionEnded;
    return false;
}

// RunPassConditionAs where an operand is no INT: the condition answered
// as NextPassAtOnce answers it (AnswerTruth: decimals, texts).
[[gnu::noinline]] bool PassConditionAnswered(const PassStep& p, mivObjectStack& objects) {
    const mivControl& c = *p.control;
    bool truth;
    if (mivDebugSlot != nullptr || c.phase != mivControlDetail::kBody ||
        !AnswerTruth(c.other, *p.interpreter, objects, truth))
        return false;
    if (truth != (c.code == mivIntrinsic::DO_UNTIL)) return true;
    return PassConditionEnded(p);
}

// The pass's end of a DO_WHILE or DO_UNTIL (`o`, a PassStep after the
// last) whose condition only computes a comparison, as NextPassAtOnce
// answers it: the condition's operation worked out as a pass's operation
// is (WorkOutPassCondition: operands of the kinds `first` and `second`),
// the truth of INT operands by their order (p.code: bit n set where the
// loop goes on for the order n, as IntOrderTruths numbers them), other
// operands as PassConditionAnswered answers them. True: the next pass;
// false, with nothing changed, where the condition must run as it stands
// (a debugger, the command not at its body), or at the loop's end
// (PassConditionEnded).
template <uint8_t first, uint8_t second>
bool RunPassConditionAs(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    int32_t y;  // b's (pushed first)
    int32_t x;  // a's (the top)
    if (!PassOperandInt<first>(o, 0, objects, y)) [[unlikely]]
        return PassConditionAnswered(p, objects);
    if constexpr (second != kPassSame) {
        if (!PassOperandInt<second>(o, 1, objects, x)) [[unlikely]]
            return PassConditionAnswered(p, objects);
    } else {
        x = y;
    }
    if (mivDebugSlot != nullptr || p.control->phase != mivControlDetail::kBody) [[unlikely]]
        return false;
    if (((p.code >> ((x > y) - (x < y) + 1)) & 1) != 0) return true;
    return PassConditionEnded(p);
}

// RunPassConditionAs for each first operand kind (but kPassSame) and
// second operand kind, by first * 4 + second.
template <size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassConditionRunners(
    std::index_sequence<i...>) {
    return {&RunPassConditionAs<i / 4, i % 4>...};
}
constexpr auto kPassConditionRunners = MakePassConditionRunners(std::make_index_sequence<12>{});

// The code by which a loop's condition of two comparisons joined by `join`
// (kJoinedAnswer), worked out in `first` and `second`
// (WorkOutPassOperationAs), is answered at once (RunPassJoinedAs,
// HeldJoinedGoesOn): bits 0-2 and 3-5 the truths of each comparison by the
// order of its INT operands (as IntOrderTruths numbers them), bit 8 + 2 *
// first + second set where the loop goes on (`until`: DO_UNTIL's) for
// those truths, the join folded as AnswerJoined folds it. False where
// either is no comparison or the join does not fold two INT to an INT.
bool JoinedCode(uint32_t join, const PassOperation& first, const PassOperation& second, bool until, uint32_t& code) {
    const uint8_t truths[2] = {IntOrderTruths(first.op), IntOrderTruths(second.op)};
    if (truths[0] == 0 || truths[1] == 0) return false;
    uint32_t goesOn = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        // (As AnswerJoined: the first comparison's INT is the fold's
        // second operand.)
        mivObject a;
        mivObject b;
        mivObject::MakePlainAt(&b, mivType::INT, (k & 2) != 0 ? 0xFFFFFFFFu : 0u);
        mivObject::MakePlainAt(&a, mivType::INT, (k & 1) != 0 ? 0xFFFFFFFFu : 0u);
        bool truth;
        if (!mivFoldTruth(join, a, b, truth)) return false;
        if (truth != until) goesOn |= 1u << k;
    }
    code = truths[0] | truths[1] << 3 | goesOn << 8;
    return true;
}

// The pass's end of a DO_WHILE or DO_UNTIL (`o`, a PassStep after the
// last) whose condition is two comparisons joined by an operator
// (kJoinedAnswer), as NextPassAtOnce answers it (AnswerJoined): each
// comparison worked out as a pass's operation is (the first in `o`, the
// second in p.worked[0]; operands of the kinds `b0`, `a0` and `b1`, `a1`,
// numbers or entries), the truth of each by the order of its INT
// operands (p.code's bits 0-2 and 3-5, as IntOrderTruths numbers them),
// then whether the loop goes on for the two truths (bit 8 + 2 * first +
// second: the join's fold as AnswerJoined folds it). Other operands as
// PassConditionAnswered answers them. True: the next pass; false, with
// nothing changed, where the condition must run as it stands (a debugger,
// the command not at its body, the operator stack not ready for in-place
// work), or at the loop's end (PassConditionEnded).
template <uint8_t b0, uint8_t a0, uint8_t b1, uint8_t a1>
bool RunPassJoinedAs(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const PassOperation& second = p.worked[0];
    int32_t y0, x0, y1, x1;  // each comparison's b (pushed first) and a
    if (!PassOperandInt<b0>(o, 0, objects, y0) || !PassOperandInt<a0>(o, 1, objects, x0) ||
        !PassOperandInt<b1>(second, 0, objects, y1) || !PassOperandInt<a1>(second, 1, objects, x1)) [[unlikely]]
        return PassConditionAnswered(p, objects);
    if (mivDebugSlot != nullptr || p.control->phase != mivControlDetail::kBody ||
        !p.interpreter->GetOperatorStack().InPlaceReady<true>()) [[unlikely]]
        return false;
    const uint32_t first = (p.code >> ((x0 > y0) - (x0 < y0) + 1)) & 1;
    const uint32_t other = (p.code >> ((x1 > y1) - (x1 < y1) + 4)) & 1;
    if (((p.code >> (8 + 2 * first + other)) & 1) != 0) return true;
    return PassConditionEnded(p);
}
// RunPassJoinedAs for each kind (kPassNumber or kPassEntry) of the four
// operands, by b0 * 8 + a0 * 4 + b1 * 2 + a1.
template <size_t... i>
constexpr std::array<bool (*)(const PassOperation&, mivObjectStack&), sizeof...(i)> MakePassJoinedRunners(
    std::index_sequence<i...>) {
    return {&RunPassJoinedAs<i / 8, i / 4 % 2, i / 2 % 2, i % 2>...};
}
constexpr auto kPassJoinedRunners = MakePassJoinedRunners(std::make_index_sequence<16>{});
static_assert(kPassNumber == 0 && kPassEntry == 1);

// `p` worked out as the pass's end of the DO_WHILE or DO_UNTIL `c` whose
// condition's valid form (`form`, of the body `body`) is two comparisons
// joined (kJoinedAnswer), for RunPassJoinedAs under the current name
// stamp: each comparison's operands numbers or names of entries
// (WorkOutPassOperationAs), the join's fold of the two truths known for
// each pair. False where the pass's end must answer it as it stands.
bool WorkOutPassJoined(const mivControl& c, mivInterpreter& interpreter, PassStep& p, const mivThreadedBody& form,
                       const mivSequence* body, const mivSequence*& condition) {
    const mivObject* const e = form.first;
    mivHeldName* const held = form.held.get();
    PassOperation& second = p.worked[0];
    if (!WorkOutPassOperationAs(0, e + 1, held + 1, interpreter, p) ||
        !WorkOutPassOperationAs(0, e + 7, held + 7, interpreter, second))
        return false;
    if (!JoinedCode(e[6].GetUInt(), p, second, c.code == mivIntrinsic::DO_UNTIL, p.code)) return false;
    uint32_t index = 0;
    PassOperation* const operations[2] = {&p, &second};
    for (PassOperation* const o : operations) {
        for (int k = 0; k < 2; ++k) {
            const bool entry = o->mask[k] == 0xFFFF;
            if (o->source[k] == nullptr) return false;  // (shape 0 copies nothing)
            index = index * 2 + (entry ? 1 : 0);
            if (!entry) o->value[k] = o->source[k]->GetInt();
        }
    }
    p.run = kPassJoinedRunners[index];
    condition = body;
    return true;
}

// `p` worked out as the pass's end of the DO_WHILE or DO_UNTIL `c`
// (RunPassConditionAs) for a run of passes under the current name stamp:
// where its condition has a valid form that only computes one comparison
// whose operands a pass's operation reads at once (WorkOutPassOperationAs:
// numbers, names, copies of stack objects). False where the pass's end
// must answer it as it stands (NextPassAtOnce). The condition: `condition`.
bool WorkOutPassCondition(const mivControl& c, mivInterpreter& interpreter, PassStep& p,
                          const mivSequence*& condition) {
    using namespace mivOperationShape;
    mivSequence* const body = BodyOf(c.other);
    mivThreadedBody* const form = body != nullptr ? body->ValidThreadedForm() : nullptr;
    if (form != nullptr && form->answer == kJoinedAnswer)
        return WorkOutPassJoined(c, interpreter, p, *form, body, condition);
    if (form == nullptr || form->answer < 0 || form->answer == kCopiedTop || (form->answer & kTopFolded) != 0 ||
        !WorkOutPassOperationAs(static_cast<uint8_t>(form->answer), form->first, form->held.get(), interpreter, p))
        return false;
    const uint8_t truths = IntOrderTruths(p.op);
    if (truths == 0) return false;
    uint8_t kinds[2];
    for (int k = 0; k < 2; ++k) {
        kinds[k] = p.source[k] == nullptr ? kPassStack : p.mask[k] == 0xFFFF ? kPassEntry : kPassNumber;
        if (kinds[k] == kPassNumber) p.value[k] = p.source[k]->GetInt();
    }
    if (p.same) kinds[1] = kPassSame;
    p.code = c.code == mivIntrinsic::DO_UNTIL ? ~truths & 7u : truths;
    p.run = kPassConditionRunners[kinds[0] * 4u + kinds[1]];
    condition = body;
    return true;
}

int32_t RunPassProgram(const PassStep* program, int32_t n, bool generalEnd, mivBodyFrame& frame,
                       mivInterpreter& interpreter, int32_t room);
int32_t RunWalkPassProgram(const PassStep* program, int32_t n, mivInterpreter& interpreter);
int32_t RunWalkIfPassProgram(const PassStep* program, int32_t n, mivInterpreter& interpreter);
using WalkProgramRun = int32_t (*)(const PassStep*, int32_t, mivInterpreter&);
WalkProgramRun WalkPairProgram(const PassStep& cond, bool lead, bool alone);
// Whether a walk's program (`n` steps) ends with DO_WITH's last POP with
// the pass's end, after at least one other step (see RunWalkPassProgram).
[[gnu::always_inline]] inline bool WalkEndsWithLastPop(const PassStep* program, int32_t n) {
    return n >= 2 && (program[n - 1].run == &RunPassPopLast || program[n - 1].run == &RunPassPopLastText);
}
template <bool walk>
bool RunPassInnerLoop(const PassOperation& o, mivObjectStack& objects);

// An operation of three or more operands in a pass (`p.code`: its shape,
// see MarkManyOperands), as its step runs it (RunManyOperands); false,
// with nothing changed, where its elements must run one by one.
bool RunPassMany(const PassOperation& o, mivObjectStack&) {
    const PassStep& p = static_cast<const PassStep&>(o);
    return p.interpreter->GetOperatorStack().InPlaceReady<true>() &&
           RunManyOperands(p.first[0], static_cast<uint8_t>(p.code), *p.interpreter, p.held[0]) != 0;
}

// `m` worked out for the operation of three or more operands from e (its
// `shape`, see MarkManyOperands; `held`: the elements' kept names) for a
// run of passes under the current name stamp, the names found as
// RunManyOperands finds them (the same entries: nothing run in the passes
// changes a dictionary). False where each pass must run it as its step
// does (RunPassMany: a DEC number, a name bound to nothing, a copy of the
// MARK or the count, a division).
bool WorkOutPassMany(const mivObject* e, uint8_t shape, mivHeldName* held, mivInterpreter& interpreter,
                     PassMany& m) {
    const int32_t end = shape & kManyEnd;  // END_OP
    const int32_t span = ManySpan(shape);
    int32_t n = 0;
    const mivObject* entries[kMostOperands];
    for (int32_t at = 1;;) {
        m.source[n] = nullptr;
        entries[n] = nullptr;
        if (at + 1 < end && e[at + 1].GetType() == mivType::CMDI && e[at + 1].GetUInt() == mivIntrinsic::COPY_ANY) {
            // (As RunManyOperands: the place counted from the operands
            // before it, over the MARK.)
            const int32_t place = e[at].GetInt();
            if (place >= 1 && place <= n) {
                m.kind[n] = kManyBefore;
                m.value[n] = n - place;
            } else if (place >= n + 2) {
                m.kind[n] = kManyStack;
                m.value[n] = place - n - 1;
            } else {
                return false;
            }
            at += 2;
        } else if (e[at].GetType() == mivType::STR) {
            // (An entry's copy by its text, found as RunManyOperands finds it.)
            mivDictEntry* const entry = EntryByText(e[at], interpreter, held + at);
            if (entry == nullptr) return false;
            m.kind[n] = kManyEntry;
            m.source[n] = entries[n] = &entry->object;
            m.mask[n] = 0xFFFF;
            m.tag[n] = kIntPushedTag;
            at += 3;
        } else if (e[at].GetType() == mivType::INT) {
            m.kind[n] = kManyNumber;
            m.value[n] = e[at].GetInt();
            m.source[n] = e + at;
            m.mask[n] = 0x00FF;
            m.tag[n] = mivType::INT;
            at += 1;
        } else if (e[at].GetType() == mivType::CMD && at + 1 < end && e[at + 1].GetType() == mivType::INT) {
            // (An entry by the text a name holds, as RunManyOperands tells
            // it: the name, 141 and CUSTOM. Found at each pass: the name's
            // text may change in the passes.)
            if (at + 2 >= end || e[at + 1].GetUInt() != kEntryByTextCode ||
                e[at + 2].GetType() != mivType::CMDI || e[at + 2].GetUInt() != mivIntrinsic::CUSTOM)
                return false;
            m.kind[n] = kManyByName;
            m.value[n] = at;
            m.mask[n] = 0xFFFF;  // (its entry's INT read as kManyEntry's)
            m.tag[n] = kIntPushedTag;
            at += 3;
        } else if (e[at].GetType() == mivType::CMD) {
            mivDictEntry* const entry = HeldEntry(e[at].GetString(), interpreter, held + at);
            if (entry == nullptr) return false;
            m.kind[n] = kManyEntry;
            m.source[n] = entries[n] = &entry->object;
            m.mask[n] = 0xFFFF;
            m.tag[n] = kIntPushedTag;
            at += 1;
        } else {
            return false;
        }
        ++n;
        if (at >= end) break;
        m.operatorAt[n - 1] = static_cast<uint8_t>(at++);
    }
    m.n = n;
    m.op = e[m.operatorAt[n - 2]].GetUInt();
    if (m.op != mivOp::ADD && m.op != mivOp::SUB && m.op != mivOp::MULT) return false;
    for (int32_t k = 0; k + 2 < n; ++k) {
        // (An operator owns nothing: its push is a byte copy, then the
        // action step.)
        alignas(mivObject) unsigned char image[sizeof(mivObject)];
        std::memcpy(image, static_cast<const void*>(e + m.operatorAt[k]), sizeof(mivObject));
        mivObject& pushed = *reinterpret_cast<mivObject*>(image);
        pushed.AdvanceAction(mivAction::POPSTK);
        m.pushedTag[k] = pushed.GetTypeAction();
    }
    m.target = nullptr;
    m.targetPlain = false;
    if ((shape & kManyAssigned) != 0) {
        mivDictEntry* const target = HeldEntry(e[span - 2].GetString(), interpreter, held + span - 2);
        if (target == nullptr) return false;
        m.target = &target->object;
        for (int32_t k = 0; k < n; ++k) m.targetPlain = m.targetPlain || entries[k] == m.target;
    }
    return true;
}

// An operation of three or more operands in a pass as worked out in
// `p.many` (WorkOutPassMany), as RunManyOperands runs it for INT operands:
// the fold from the top operand down, the operators but the last pushed
// onto the operator stack, the result pushed or stored. Where an operand
// is no INT, the target owns a payload, or a stack has no room in its top
// block, as RunPassMany runs it.
bool RunPassManyWorked(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const PassMany& m = p.many;
    const int32_t n = m.n;
    int32_t values[kMostOperands];
    for (int32_t k = 0; k < n; ++k) {
        switch (m.kind[k]) {
        case kManyNumber: values[k] = m.value[k]; break;
        case kManyEntry:
            if (m.source[k]->GetTypeAction() != kIntPushedTag) [[unlikely]]
                return RunPassMany(o, objects);
            values[k] = m.source[k]->GetInt();
            break;
        case kManyStack: {
            const mivObject* const data = objects.TopRun(static_cast<uint32_t>(m.value[k]));
            if (data == nullptr || data->GetType() != mivType::INT) [[unlikely]]
                return RunPassMany(o, objects);
            values[k] = data->GetInt();
            break;
        }
        case kManyByName: {
            const int32_t at = m.value[k];
            const mivObject* const data = EntryByName(p.first[0][at], *p.interpreter, p.held[0] + at);
            if (data == nullptr || data->GetType() != mivType::INT) [[unlikely]]
                return RunPassMany(o, objects);
            values[k] = data->GetInt();
            break;
        }
        default: values[k] = values[m.value[k]]; break;
        }
    }
    mivObjectStack& operators = p.interpreter->GetOperatorStack();
    if (!operators.InPlaceReady<true>() || operators.RoomOnTop() < static_cast<uint32_t>(n - 2) ||
        (m.target == nullptr ? objects.RoomOnTop() < 1 : !m.targetPlain && m.target->HasPayload())) [[unlikely]]
        return RunPassMany(o, objects);
    const int32_t x = FoldIntsFromLast(m.op, values, n);
    for (int32_t k = 0; k + 2 < n; ++k)
        static_cast<void>(PushInPlace(p.first[0][m.operatorAt[k]], mivType::OPRI, mivAction::POPSTK, operators));
    if (m.target != nullptr) {
        mivObject::MakePlainAt(m.target, mivType::INT, static_cast<uint32_t>(x));
        return true;
    }
    static_cast<void>(objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(x)));
    return true;
}

// RunPassManyWorked for `n` operands each a number or an entry (kManyNumber,
// kManyEntry): their INT read by their tags, the operators but the last
// pushed as byte copies with their pushed action. `op`: the fold's
// operator (m.op) as FoldIntsFromLast tells them apart (ADD, SUB, any other
// as MULT), so that the fold has no test of it.
// `byName`: some operands are entries found at each pass by the text a
// name holds (kManyByName: no `source`), found as RunPassManyWorked finds
// them.
template <int32_t n, uint32_t op, bool byName = false>
bool RunPassManyInts(const PassOperation& o, mivObjectStack& objects) {
    const PassStep& p = static_cast<const PassStep&>(o);
    const PassMany& m = p.many;
    int32_t values[n];
#pragma GCC unroll 8
    for (int32_t k = 0; k < n; ++k) {
        const mivObject* data = m.source[k];
        if constexpr (byName) {
            if (data == nullptr) {
                const int32_t at = m.value[k];
                data = EntryByName(p.first[0][at], *p.interpreter, p.held[0] + at);
                if (data == nullptr) [[unlikely]]
                    return RunPassMany(o, objects);
            }
        }
        if ((data->GetTypeAction() & m.mask[k]) != m.tag[k]) [[unlikely]]
            return RunPassMany(o, objects);
        values[k] = data->GetInt();
    }
    mivObjectStack& operators = p.interpreter->GetOperatorStack();
    if (!operators.InPlaceReady<true>() || (n > 3 && operators.RoomOnTop() < static_cast<uint32_t>(n - 2)) ||
        (m.target == nullptr ? objects.RoomOnTop() < 1 : !m.targetPlain && m.target->HasPayload())) [[unlikely]]
        return RunPassMany(o, objects);
    const int32_t x = FoldIntsFromLast(op, values, n);
#pragma GCC unroll 8
    for (int32_t k = 0; k + 2 < n; ++k) {
        // (With three operands the one push is its own room check: nothing
        // has changed yet where it fails.)
        void* const slot = operators.TryPushStorage<true>();
        if (slot == nullptr) [[unlikely]]
            return RunPassMany(o, objects);
        std::memcpy(slot, static_cast<const void*>(p.first[0] + m.operatorAt[k]), sizeof(mivObject));
        // (The type and action bytes where GetTypeAction reads them.)
        std::memcpy(static_cast<unsigned char*>(slot) + 8, &m.pushedTag[k], sizeof m.pushedTag[k]);
    }
    if (m.target != nullptr) {
        mivObject::MakePlainAt(m.target, mivType::INT, static_cast<uint32_t>(x));
        return true;
    }
    static_cast<void>(objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(x)));
    return true;
}
// RunPassManyInts by operator (ADD, SUB, MULT) and count of operands.
template <uint32_t op>
constexpr bool (*kPassManyInts[kMostOperands + 1])(const PassOperation&, mivObjectStack&) = {
    nullptr,
    nullptr,
    &RunPassManyInts<2, op>,
    &RunPassManyInts<3, op>,
    &RunPassManyInts<4, op>,
    &RunPassManyInts<5, op>,
    &RunPassManyInts<6, op>,
    &RunPassManyInts<7, op>,
    &RunPassManyInts<8, op>};
// The same where some operands are kManyByName.
template <uint32_t op>
constexpr bool (*kPassManyIntsByName[kMostOperands + 1])(const PassOperation&, mivObjectStack&) = {
    nullptr,
    nullptr,
    &RunPassManyInts<2, op, true>,
    &RunPassManyInts<3, op, true>,
    &RunPassManyInts<4, op, true>,
    &RunPassManyInts<5, op, true>,
    &RunPassManyInts<6, op, true>,
    &RunPassManyInts<7, op, true>,
    &RunPassManyInts<8, op, true>};

// WorkOutPassMany with the runner for what it came to: RunPassManyInts
// where every operand is a number or an entry (found by a name's text or
// not), RunPassManyWorked where a copy is among them, RunPassMany where it
// is false.
bool (*WorkOutPassManyRun(const mivObject* e, uint8_t shape, mivHeldName* held, mivInterpreter& interpreter,
                          PassMany& m))(const PassOperation&, mivObjectStack&) {
    if (!WorkOutPassMany(e, shape, held, interpreter, m)) return &RunPassMany;
    bool byName = false;
    for (int32_t k = 0; k < m.n; ++k) {
        if (m.kind[k] == kManyByName) byName = true;
        else if (m.kind[k] != kManyNumber && m.kind[k] != kManyEntry) return &RunPassManyWorked;
    }
    if (byName)
        return m.op == mivOp::ADD   ? kPassManyIntsByName<mivOp::ADD>[m.n]
               : m.op == mivOp::SUB ? kPassManyIntsByName<mivOp::SUB>[m.n]
                                    : kPassManyIntsByName<mivOp::MULT>[m.n];
    return m.op == mivOp::ADD   ? kPassManyInts<mivOp::ADD>[m.n]
           : m.op == mivOp::SUB ? kPassManyInts<mivOp::SUB>[m.n]
                                : kPassManyInts<mivOp::MULT>[m.n];
}

// A number assigned to a name in a pass (`j := 0`: `source[0]` the INT
// element, `target` the name's entry's object) as the push and the
// assignment's step leave it: the element's bytes in the entry. False, with
// nothing changed, where the entry owns a payload (the step runs).
bool RunPassNumberAssigned(const PassOperation& o, mivObjectStack&) {
    if (o.target->HasPayload()) return false;
    std::memcpy(static_cast<void*>(o.target), static_cast<const void*>(o.source[0]), sizeof(mivObject));
    return true;
}

// The steps of a pass as RunPassesAtOnce worked them out (kept in the
// body's form: mivThreadedBody::passProgram), and what they were worked out
// for: the form (its change count, elements and kept names), the name
// stamp, the frame, the loop command and its code and step's sign; a
// kIfThen step's list and branches have change counts of their own, looked
// at again at each entry (StepsHold). A program with a kCustomBy step
// whose command runs through the dispatcher is not kept; one whose
// commands run without it (RunPassCommand) is, their results' place set at
// each entry (`commands`).
struct PassProgram {
    uint64_t stamp = 0;
    uint64_t changes = 0;
    const mivObject* first = nullptr;
    const mivHeldName* held = nullptr;
    const mivBodyFrame* frame = nullptr;
    const mivControl* control = nullptr;
    uint32_t code = 0;
    bool up = false;
    bool generalEnd = false;
    bool looked = false;  // a kIfThen step or DO_WITH's last POP (see StepsHold)
    bool commands = false;  // kCustomBy steps (RunPassCommand)
    int32_t n = 0;
    // DO_WHILE's or DO_UNTIL's condition where the last step is its answer
    // (RunPassConditionAs), and its change count then (else null).
    const mivSequence* condition = nullptr;
    uint64_t conditionChanges = 0;
    // The steps (room for `room`), and each step's element and run as
    // worked out (the steps that end the pass may change their own index
    // as they run, and an operation its run for decimals: both are set
    // back after each run).
    int32_t room = 0;
    std::unique_ptr<PassStep[]> steps;
    struct Start {
        int32_t index;
        bool (*run)(const PassOperation&, mivObjectStack&);
    };
    std::unique_ptr<Start[]> starts;
    // The state and frames of each loop written in the body, k-th by its
    // place (kept with the program: the inner body's own kept program
    // names its frames).
    std::vector<std::unique_ptr<InnerLoop>> inners;

    [[nodiscard]] bool Holds(const mivBodyFrame& f, const mivControl& c, uint64_t now) const noexcept {
        return stamp == now && changes == f.form->changes && first == f.first && held == f.held && frame == &f &&
               control == &c && code == c.code && up == (c.step >= 0) &&
               (condition == nullptr ||
                (BodyOf(c.other) == condition && condition->GetChangeCount() == conditionChanges));
    }
    // Whether each kIfThen step's list is as worked out (DecidedHolds: the
    // list and its condition unchanged) and each branch run as one
    // operation has the form it was worked out from, unchanged (its
    // operation's numbers are taken from it); DO_WITH's walk found again
    // (the walked sequence may be another, or changed, since).
    [[nodiscard]] bool StepsHold(const mivControl& c, mivInterpreter& interpreter) {
        if (!looked) return true;
        for (int32_t k = 0; k < n; ++k) {
            PassStep& s = steps[k];
            if (s.run == &RunPassPopLast) s.walk = FindWithWalk(c);
            if (s.step != mivStep::kIfThen) continue;
            if (!DecidedHolds(*s.decided, *first[s.index].GetSequence(), interpreter)) return false;
            for (int b = 1; b < 3; ++b) {
                if (s.runner[b] == nullptr) {
                    // A branch that had no form of one operation when the
                    // program was worked out (one first taken after the
                    // passes began) and has one now: worked out again, to
                    // run it at once too.
                    mivSequence* const other = s.decided->branches[b];
                    const mivThreadedBody* const now = other != nullptr ? other->ValidThreadedForm() : nullptr;
                    if (now != nullptr && now->operation) return false;
                    continue;
                }
                const mivThreadedBody* branch = s.decided->branches[b]->ValidThreadedForm();
                if (branch == nullptr || branch->changes != s.branchChanges[b] || branch->first != s.first[b] ||
                    branch->held.get() != s.held[b])
                    return false;
            }
        }
        return true;
    }
};

// The k-th loop written in the body of `form` as its kept program holds it
// (made where there is none yet).
InnerLoop& KeptInnerLoop(mivThreadedBody& form, size_t k) {
    std::shared_ptr<void>& slot = form.passProgram;
    if (slot == nullptr) slot = std::make_shared<PassProgram>();
    std::vector<std::unique_ptr<InnerLoop>>& inners = static_cast<PassProgram*>(slot.get())->inners;
    if (inners.size() <= k) inners.push_back(std::make_unique<InnerLoop>());
    return *inners[k];
}

// An object as its push leaves it on the stack (an element of a body that
// pushes itself as data), without the hold the push takes.
void PlaceUnheld(mivObject& to, const mivObject& element) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&element), sizeof(mivObject));
    if (!KeepsActionOnPush(element.GetType())) to.AdvanceAction(mivAction::POBSTK);
}

// `v` worked out for the loop written in the body of `frame` at its
// elements from `i` (`span` of them: InnerLoopSpan) for a run of passes
// under the current name stamp: the command, its operands (a name's entry
// found as the name's step finds it), the body and the condition as their
// pushes leave them. False where the loop must run as its elements stand
// (a name bound to nothing, no body).
bool WorkOutInnerLoop(const mivBodyFrame& frame, int32_t i, int32_t span, mivInterpreter& interpreter,
                      InnerLoop& v) {
    using namespace mivIntrinsic;
    const mivObject* const e = frame.first + i;
    mivControl& c = v.control;
    const mivObject nil;
    std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&nil), sizeof nil);
    v.code = e[span - 1].GetUInt();
    v.command = i + span - 1;
    v.form = nullptr;  // (the body's form looked at again)
    v.body = e[span - 2].GetSequence();
    if (v.body == nullptr) return false;
    PlaceUnheld(c.body, e[span - 2]);
    if (v.code == DO_WHILE || v.code == DO_UNTIL) {
        PlaceUnheld(c.other, e[0]);
    } else {
        for (int32_t k = 0; k < span - 2; ++k) {
            v.named[k] = e[k].GetType() == mivType::CMD;
            v.operands[k] = e + k;
            if (!v.named[k]) continue;
            mivDictEntry* const entry = HeldEntry(e[k].GetString(), interpreter, frame.held + i + k);
            if (entry == nullptr) return false;
            v.operands[k] = &entry->object;
        }
    }
    c.code = v.code;
    c.started = true;
    mivBodyFrame& command = v.frames[0];
    command.kind = mivBodyFrame::kControl;
    command.levels = 1;
    command.control = &c;
    command.sequence = nullptr;
    command.form = nullptr;
    return true;
}

int32_t WorkOutPasses(mivBodyFrame& frame, mivInterpreter& interpreter, mivResult& ran, int32_t room,
                      mivControl& control, uint64_t stamp);

// Runs of passes begun from the execution loop so far (PassesAtFirstStep):
// while it stays the same, the passes of that run go on (with the loops
// written in their bodies), which change no sequence, name, frame or
// stack's cursor, attach no debugger and move no nesting bound, so that
// what held as a body's passes began in the run still holds.
uint64_t passRuns = 0;
// The passes' steps worked out so far (WorkOutPasses; see mivPassCountsSoFar).
uint64_t passWorkOuts = 0;

// RunPassesAtOnce with the program `kept`, which holds (`room`: the levels
// that can be entered).
template <bool answerFirst>
[[gnu::always_inline]] inline int32_t RunKeptPasses(PassProgram& kept, mivBodyFrame& frame,
                                                    mivInterpreter& interpreter, mivObjectStack& objects,
                                                    const mivControl& control, int32_t room);

// DO_WHILE's first answer, had at once where its condition only computes
// (AnswerTruth): 0 where the loop goes on, kConditionEnded where it ends,
// kNotAnswered where the condition must run as it stands.
[[gnu::noinline]] int32_t AnswerFirst(const mivControl& c, mivInterpreter& interpreter, mivObjectStack& objects) {
    bool truth;
    if (!AnswerTruth(c.other, interpreter, objects, truth)) return kNotAnswered;
    return truth ? 0 : kConditionEnded;
}

template <bool answerFirst>
[[gnu::always_inline]] inline int32_t RunKeptPasses(PassProgram& kept, mivBodyFrame& frame,
                                                    mivInterpreter& interpreter, mivObjectStack& objects,
                                                    const mivControl& control, int32_t room) {
    if constexpr (answerFirst) {
        if (kept.condition != nullptr) {
            PassStep& answer = kept.steps[kept.n - 1];
            if (!answer.run(answer, objects)) {
                const int32_t at = answer.index;
                answer.index = frame.count;
                return at == kConditionEnded ? kConditionEnded : kNotAnswered;
            }
        } else if (const int32_t at = AnswerFirst(control, interpreter, objects); at != 0) {
            return at;
        }
    }
    const int32_t at = kept.code == mivIntrinsic::DO_WITH && WalkEndsWithLastPop(kept.steps.get(), kept.n)
                           ? RunWalkPassProgram(kept.steps.get(), kept.n, interpreter)
                           : RunPassProgram(kept.steps.get(), kept.n, kept.generalEnd, frame, interpreter, room);
    const int32_t n = kept.n;  // (read once: the stores below cannot change it)
    for (int32_t k = 0; k < n; ++k) kept.steps[k].index = kept.starts[k].index;
    // (DO_WITH's last POP is the one step whose run depends on what it met
    // in this entry: the walk found. A condition's and an operation's runs
    // as answered stay for the next entries: each answers any operands as
    // the run it replaced, and StepsHold has looked at the list it answers.)
    if (n > 0 && kept.starts[n - 1].run == &RunPassPopLast) kept.steps[n - 1].run = &RunPassPopLast;
    return at;
}

// The passes of a loop's body (`frame`, the top frame, run as the object
// of the control command in the frame under it) whose form has only steps
// a pass can run at once (mivThreadedBody::passes), from its first element
// on: each step as its case in the execution loop runs it where it runs at
// once (an operation as worked out for the run, WorkOutPassOperation, or
// through its runner, IF_THEN over its worked-out list
// with an empty branch or one run at once, POP of an object that owns
// nothing), each pass's end as the frame takes it (NextPassAtOnce,
// NextPassOverTop, or as worked out for DO_FOR's last POP and DO_LOOPS),
// with no dispatch between the steps but each step's `run`. Returns the
// index of the element at which the frame goes on (the body's count: its
// end): the first whose step does not run so, nothing of which has run;
// what ran before it is what the frame's steps would have done. Every
// element of the body runs through its step, as for NextPassAtOnce<true>.
// What is worked out once here holds throughout: nothing run here runs
// other objects, changes a sequence (the worked-out lists and the branches'
// forms stay valid), a dictionary (the entries stay where they are), a
// stack's cursor (in-place work stays allowed), the current stack, the
// name stamp, the nesting bounds or the loop command's step and end, or
// attaches a debugger. A CUSTOM (in a body with an IF_THEN only where its
// command runs without the dispatcher: WorkOutPasses) runs the dispatcher
// as the step does; where it fails, or
// anything of that may have changed (names, the body, the frames, the
// stack's cursor, a debugger), the passes stop after it: `ran` then holds
// its result and kCustomRan is returned.
// `answerFirst` (a DO_WHILE written in a body, RunPassInnerLoop): the
// condition answered before the first pass, as the command's first steps
// answer it (by the kept program's last step where it answers it, else as
// AnswerTruth answers it): kConditionEnded where it ends the loop,
// kNotAnswered, with nothing run, where it must run as it stands.
template <bool answerFirst>
[[gnu::noinline]] int32_t RunPassesAtOnce(mivBodyFrame& frame, mivInterpreter& interpreter, mivResult& ran) {
    using namespace mivIntrinsic;
    mivObjectStack& objects = interpreter.GetObjectStack();
    const int32_t room = interpreter.DepthRoom();
    // The levels of the steps (IF_THEN's four: the command, a condition or
    // a branch and its operation's two; an operation's two; a POP's one).
    if (room < 4 || !objects.InPlaceReady<true>() || &interpreter.GetCurrentStack() != &objects)
        return answerFirst ? kNotAnswered : 0;
    assert(frame.form->passes && frame.count == frame.fast && frame.count <= frame.sideBySide);
    const uint64_t stamp = interpreter.NameStamp();
    mivControl& control = *(&frame)[-1].control;
    // The program kept from the body's last entry, where it still holds.
    if (PassProgram* kept = static_cast<PassProgram*>(frame.form->passProgram.get());
        kept != nullptr && kept->Holds(frame, control, stamp) && kept->StepsHold(control, interpreter)) {
        // (A command's result goes to this entry's `ran` where the passes
        // stop after it.)
        if (kept->commands) [[unlikely]]
            for (int32_t k = 0; k < kept->n; ++k)
                if (kept->steps[k].step == mivStep::kCustomBy) kept->steps[k].ran = &ran;
        return RunKeptPasses<answerFirst>(*kept, frame, interpreter, objects, control, room);
    }
    if constexpr (answerFirst)
        if (const int32_t at = AnswerFirst(control, interpreter, objects); at != 0) return at;
    return WorkOutPasses(frame, interpreter, ran, room, control, stamp);
}

// RunPassesAtOnce where no kept program holds (`room`, `control` and
// `stamp` as it found them): the steps worked out, kept where they can be,
// and run. (Apart from it, whose registers and room on the native stack
// the kept program's runs do not need.)
[[gnu::noinline]] int32_t WorkOutPasses(mivBodyFrame& frame, mivInterpreter& interpreter, mivResult& ran,
                                        const int32_t room, mivControl& control, const uint64_t stamp) {
    using namespace mivIntrinsic;
    ++passWorkOuts;
    const mivThreadedStep* const steps = frame.steps;
    const int32_t count = frame.count;
    const mivThreadedBody& form = *frame.form;
    // The steps of a pass (the first as it stands for itself: see
    // mivStep::kPasses), each list as worked out for the list as it stands
    // and its names' entries as kept under the stamp; then DO_LOOPS's pass
    // end.
    PassStep program[kPassSteps + 1];
    int32_t n = 0;
    // Whether the pass's end goes through NextPassAtOnce (else a step has
    // taken it, or it is DO_REPEAT's, which runs the same body again).
    bool generalEnd = control.code != DO_REPEAT;
    bool keep = true;  // no kCustomBy step that runs the dispatcher
    bool commands = false;  // a kCustomBy step
    bool ifThen = false;      // a kIfThen step
    size_t inners = 0;  // the loops written in the body so far
    for (int32_t i = 0; i < count; ++n) {
        if (n == kPassSteps) return 0;
        PassStep& p = program[n];
        p.step = i == 0 ? form.passesFirst : steps[i].step;
        p.index = i;
        p.interpreter = &interpreter;
        p.frame = &frame;
        p.control = &control;
        if (IsNumberAssigned(frame.first, steps, i, count)) {
            p.step = mivStep::kAssign;
            p.source[0] = frame.first + i;
            mivDictEntry* const entry = HeldEntry(frame.first[i + 1].GetString(), interpreter, frame.held + i + 1);
            p.target = entry != nullptr ? &entry->object : nullptr;
            p.run = entry != nullptr ? &RunPassNumberAssigned : &NoPassOperation;
            i += 3;
        } else if (const int32_t span = form.innerLoops ? InnerLoopSpan(frame.first, steps, i, count) : 0; span > 0) {
            // (A body with such a loop has no kCustomBy step: its program
            // is kept, and the loop's state with it.)
            p.step = mivStep::kCommand;
            p.inner = &KeptInnerLoop(*frame.form, inners++);
            p.run = !WorkOutInnerLoop(frame, i, span, interpreter, *p.inner) ? &NoPassOperation
                    : p.inner->code == DO_WITH                                 ? &RunPassInnerLoop<true>
                                                                               : &RunPassInnerLoop<false>;
            i += span;
        } else if (p.step == mivStep::kOperation) {
            p.runner[0] = kOperationRunners[steps[i].shape];
            p.first[0] = frame.first + i;
            p.held[0] = frame.held + i;
            WorkOutPassOperation(steps[i].shape, p.first[0], p.held[0], interpreter, p);
            i += mivOperationShape::Span(steps[i].shape);
        } else if (p.step == mivStep::kStartOp) {
            p.first[0] = frame.first + i;
            p.held[0] = frame.held + i;
            p.code = steps[i].shape;
            p.run = WorkOutPassManyRun(p.first[0], steps[i].shape, p.held[0], interpreter, p.many);
            i += ManySpan(steps[i].shape);
        } else if (p.step == mivStep::kIfThen) {
            const mivDecidedIf& decided = form.decided[steps[i].shape - 1];
            if (!DecidedHolds(decided, *frame.first[i].GetSequence(), interpreter)) return 0;
            p.decided = &decided;
            ifThen = true;
            p.run = kPassIfRunners[decided.kinds[1] * 3u + decided.kinds[0]];
            p.pair = 0;
            for (int k = 0; k < 2; ++k) {
                p.names[k] = nullptr;
                if (decided.kinds[k] != mivDecidedIf::kName) continue;
                mivHeldName& name = decided.held[decided.values[k]];
                // (A name kept under an earlier stamp found again, as the
                // condition's own run would find it: nothing in the passes
                // changes a name.)
                if (name.stamp != stamp) HeldEntry(decided.names[decided.values[k]].GetString(), interpreter, &name);
                if (name.stamp != stamp || name.entry == nullptr) return 0;
                p.names[k] = &name.entry->object;
            }
            for (int b = 1; b < 3; ++b) {
                p.runner[b] = nullptr;
                const mivThreadedBody* branch =
                    decided.branches[b] != nullptr ? decided.branches[b]->ValidThreadedForm() : nullptr;
                if (branch != nullptr && branch->operation) {
                    p.runner[b] = kOperationRunners[branch->steps[0].shape];
                    p.branchChanges[b] = branch->changes;
                    p.first[b] = branch->first;
                    p.held[b] = branch->held.get();
                    WorkOutPassOperation(branch->steps[0].shape, p.first[b], p.held[b], interpreter, p.worked[b]);
                    p.direct[b] = &p.worked[b];
                }
            }
            i += 2;
        } else if (p.step == mivStep::kCustomBy) {
            // (Not kept where the dispatcher runs: it may run anything.
            // `ran` is this call's: set again at each entry.)
            p.code = frame.first[i].GetUInt();
            p.ran = &ran;
            p.command = interpreter.DirectCustom(p.code);
            keep = keep && p.command != nullptr;
            commands = true;
            p.run = p.command == nullptr            ? &RunPassCustom
                    : p.code == kTextLengthCode ? &RunPassTextLength
                                                : &RunPassCommand;
            i += 2;
        } else if (p.step == mivStep::kPop) {
            p.run = &RunPassPop;
            if (++i == count && (control.code == DO_FOR || control.code == DO_WITH)) {
                // The pass's end with the POP (else the frame pops).
                p.run = control.code == DO_WITH ? &RunPassPopLast
                        : control.step >= 0     ? &RunPassForNext<true>
                                                : &RunPassForNext<false>;
                if (control.code == DO_WITH) p.walk = FindWithWalk(control);
                generalEnd = false;
            }
        } else {
            assert(p.step == mivStep::kNothing);
            p.run = &RunPassNothing;
            ++i;
        }
    }
    // The dispatcher may change sequences (a kIfThen step's worked-out
    // list, its branches' forms): such passes go the general way.
    if (ifThen && !keep) return 0;
    if (generalEnd && control.code == DO_LOOPS && !form.operation) {
        // (As NextPassAtOnce takes it: its other checks hold throughout.)
        PassStep& p = program[n++];
        p.step = mivStep::kNothing;
        p.index = count;
        p.control = &control;
        p.run = &RunPassLoopsNext;
        generalEnd = false;
    }
    const mivSequence* condition = nullptr;
    if (generalEnd && (control.code == DO_WHILE || control.code == DO_UNTIL) && !form.operation &&
        WorkOutPassCondition(control, interpreter, program[n], condition)) {
        // (Nothing run in the passes changes a sequence: the condition's
        // form holds throughout, and its names with the stamp.)
        PassStep& p = program[n++];
        p.step = mivStep::kNothing;
        p.index = count;
        p.interpreter = &interpreter;
        p.frame = &frame;
        p.control = &control;
        generalEnd = false;
    }
    if (keep) {
        // Kept for the body's next entry (a loop in a loop's pass).
        std::shared_ptr<void>& slot = frame.form->passProgram;
        if (slot == nullptr) slot = std::make_shared<PassProgram>();
        PassProgram& kept = *static_cast<PassProgram*>(slot.get());
        kept.stamp = stamp;
        kept.changes = form.changes;
        kept.first = frame.first;
        kept.held = frame.held;
        kept.frame = &frame;
        kept.control = &control;
        kept.code = control.code;
        kept.up = control.step >= 0;
        kept.generalEnd = generalEnd;
        kept.looked = false;
        kept.commands = commands;
        kept.n = n;
        kept.condition = condition;
        kept.conditionChanges = condition != nullptr ? condition->GetChangeCount() : 0;
        if (kept.room < n) {
            // (Room for what this body needs, not for the most steps.)
            kept.steps = std::make_unique<PassStep[]>(static_cast<size_t>(n));
            kept.starts = std::make_unique<PassProgram::Start[]>(static_cast<size_t>(n));
            kept.room = n;
        }
        for (int32_t k = 0; k < n; ++k) {
            kept.steps[k] = program[k];
            kept.starts[k] = {program[k].index, program[k].run};
            kept.looked |= program[k].step == mivStep::kIfThen || program[k].run == &RunPassPopLast;
            // (A branch's worked-out operation lies in its own step.)
            for (int b = 1; b < 3; ++b)
                if (program[k].step == mivStep::kIfThen && program[k].runner[b] != nullptr)
                    kept.steps[k].direct[b] = &kept.steps[k].worked[b];
        }
    }
    if (control.code == DO_WITH && WalkEndsWithLastPop(program, n)) return RunWalkPassProgram(program, n, interpreter);
    return RunPassProgram(program, n, generalEnd, frame, interpreter, room);
}

// A step of a pass whose run has failed, where it is an operation: run as
// its operator's fold over numbers (RunPassNumbers, and so from here on in
// this run of passes: PassNumbersRun) or by its runner. False where the
// frame must go on at the step's element (nothing of the step has run).
[[gnu::noinline]] bool PassOperationRunOtherwise(const PassStep& p, mivObjectStack& objects,
                                                 mivInterpreter& interpreter) {
    if (p.step != mivStep::kOperation) return false;
    if (p.run != &NoPassOperation && RunPassNumbers(p, objects)) {
        const_cast<PassStep&>(p).run = PassNumbersRun(p);
        return true;
    }
    return p.runner[0](p.first[0], interpreter, p.held[0]) != 0;
}

// The last POP of a walk's pass with the next element put at `top` where
// it lies, as the POP's run puts it there (WithNextFromWalk: `top` and
// the element owning nothing; PopLastTextWithNextOver: both texts); false,
// with nothing changed, for anything else (the POP's run then runs as it
// stands). The walk read from the step at every pass, as the pass loops
// over texts read it (see WalkCursor); the POP's run is RunPassPopLast or
// RunPassPopLastText. (`top`: the stack's top, not null;
// `known`: its type where that is known, a DEC or a STR, else 0.)
template <uint8_t known = 0>
[[gnu::always_inline]] inline bool WalkNextInPlace(const PassStep& p, mivObject* top, mivObjectStack& objects) {
    mivControl& c = *p.control;
    const int64_t next = c.counter + 1;
    if (p.walk.elements == nullptr || next >= c.end || p.walk.sequence->GetChangeCount() != p.walk.changes)
        [[unlikely]]
        return false;
    const mivObject* const element = p.walk.elements + next;
    static_assert(known == 0 || known == mivType::DEC || known == mivType::STR);
    if (known == mivType::DEC || (known == 0 && !top->HasPayload())) {
        if (element->HasPayload()) [[unlikely]]
            return false;
        std::memcpy(static_cast<void*>(top), static_cast<const void*>(element), sizeof(mivObject));
        objects.NoteTopReplaced();
        c.counter = next;
        return true;
    }
    if ((known == 0 && top->GetType() != mivType::STR) || element->GetType() != mivType::STR) [[unlikely]]
        return false;
    return TopTextTakesNext(c, next, top, element, objects);
}

// Where a pass loop's last POP takes the walk's elements from, for one
// run of that loop: the element the next pass takes (the one after the
// control's counter) and the end of the walk, both null where the POP
// does not put elements in place (no walk found, or a POP of another
// run). Two pointers, kept in registers across the pass (the walk's
// other fields are read from the step), made again wherever the POP has
// run otherwise (WalkCursorAgain). (Not in the pair loops over texts:
// there the texts' reference counts take the registers, the cursor's
// pointers would be kept on the stack, and reading the walk from the step
// at every pass, WalkNextInPlace, costs less.)
struct WalkCursor {
    const mivObject* next;
    const mivObject* end;
};
[[gnu::always_inline]] inline WalkCursor WalkCursorOf(const PassStep& last) {
    WalkCursor w{nullptr, nullptr};
    if (last.walk.elements == nullptr || (last.run != &RunPassPopLast && last.run != &RunPassPopLastText)) return w;
    const mivControl& c = *last.control;
    const int64_t next = c.counter + 1;
    if (next >= 0 && next < c.end) {
        w.next = last.walk.elements + next;
        w.end = last.walk.elements + c.end;
    }
    return w;
}
[[gnu::noinline]] WalkCursor WalkCursorAgain(const PassStep& last) { return WalkCursorOf(last); }

// The last POP `last` of a walk's pass with the next element put at `top`
// where it lies, as the POP's run puts it there (WithNextFromWalk: `top`
// and the element owning nothing; PopLastTextWithNextOver: both texts),
// read from the cursor `w`, which moves on; false, with nothing changed,
// for anything else (the POP's run then runs as it stands, and the cursor
// is made again). (`top`: the stack's top, not null; `known`: its type
// where that is known, a DEC or a STR, else 0.)
template <uint8_t known = 0>
[[gnu::always_inline]] inline bool WalkCursorNext(WalkCursor& w, const PassStep& last, mivObject* top,
                                                  mivObjectStack& objects) {
    const mivObject* const element = w.next;
    if (element == w.end || last.walk.sequence->GetChangeCount() != last.walk.changes) [[unlikely]]
        return false;
    static_assert(known == 0 || known == mivType::DEC || known == mivType::STR);
    mivControl& c = *last.control;
    if (known == mivType::DEC || (known == 0 && !top->HasPayload())) {
        // (A walk over decimals meets decimals commonest: a DEC owns nothing.)
        if (known == mivType::DEC ? element->GetType() != mivType::DEC && element->HasPayload()
                                  : element->HasPayload()) [[unlikely]]
            return false;
        std::memcpy(static_cast<void*>(top), static_cast<const void*>(element), sizeof(mivObject));
        objects.NoteTopReplaced();
        ++c.counter;
        w.next = element + 1;
        return true;
    }
    if ((known == 0 && top->GetType() != mivType::STR) || element->GetType() != mivType::STR) [[unlikely]]
        return false;
    w.next = element + 1;
    return TopTextTakesNext(c, c.counter + 1, top, element, objects);
}

// RunPassProgram for the passes of a walk (`n` steps, at least two) whose
// last step is DO_WITH's last POP with the pass's end (RunPassPopLast or
// RunPassPopLastText): that step run in the pass loop, as its run runs it,
// without the call through its `run`; the other steps as RunPassProgram
// runs them; a kIfThen first or before the POP as RunWalkIfPassProgram
// runs it. (RunPassesAtOnce and WorkOutPasses hand such programs here.)
[[gnu::noinline]] int32_t RunWalkPassProgram(const PassStep* program, int32_t n, mivInterpreter& interpreter) {
    if (n > 2 && program[0].step == mivStep::kIfThen) {
        if (const WalkProgramRun run = WalkPairProgram(program[0], true, false)) return run(program, n, interpreter);
        return RunWalkIfPassProgram(program, n, interpreter);
    }
    if (program[n - 2].step == mivStep::kIfThen) {
        if (const WalkProgramRun run = WalkPairProgram(program[n - 2], false, n == 2))
            return run(program, n, interpreter);
        return RunWalkIfPassProgram(program, n, interpreter);
    }
    mivObjectStack& objects = interpreter.GetObjectStack();
    const PassStep* const last = program + n - 1;
    WalkCursor walk = WalkCursorOf(*last);
    for (;;) {
        const PassStep* p = program;
        do {
            if (!p->run(*p, objects) && !PassOperationRunOtherwise(*p, objects, interpreter)) [[unlikely]]
                return p->index;
        } while (++p != last);
        if (mivObject* const top = objects.TopRun(1); top != nullptr && WalkCursorNext(walk, *last, top, objects))
            [[likely]]
            continue;
        const auto run = last->run;
        if (!(run == &RunPassPopLast       ? PopLastWithNext(*last, objects)
              : run == &RunPassPopLastText ? PopLastTextWithNext(*last, objects)
                                           : run(*last, objects))) [[unlikely]]
            return last->index;
        // (A walk not found at the start is not found later in the run.)
        if (walk.end != nullptr) walk = WalkCursorAgain(*last);
    }
}

// A step of a walk's pass other than its condition and its last POP, as
// its run runs it: a sum of the stack's element and a name's decimal into
// that name (`sum := ( copy_any 3 + sum )`, the element an INT or a DEC)
// and a name counted up by a number (`c := ( c + 1 )`) run here in the
// pass loop, sparing the call; the sum's element taken as `read` (the top
// the loop's comparison read, or null) while the stack's change count is
// still `seen` (the stack as it was then).
[[gnu::always_inline]] inline bool RunWalkStep(const PassStep& p, mivObjectStack& objects,
                                               const mivObject* read = nullptr, uint64_t seen = 0) {
    if (p.run == &RunPassDecimalsOf<mivOp::ADD, 2, kPassOperandEntry>)
        return PassDecimalsOf<mivOp::ADD, 2, kPassOperandEntry>(
            p, objects, read != nullptr && objects.GetChangeCount() == seen ? read : nullptr);
    if (p.run == kPassCountedUp)
        return RunPassOperationAs<kPassNumber, kPassEntry, kPassOperandEntry, true>(p, objects);
    return p.run(p, objects);
}

// An operand of the comparison of RunWalkLeadPairPassProgram and
// RunWalkPairPassProgram as
// RunPassIfOverPairAs<type, op, named> reads it (PairOperand; for DEC,
// PairNumber: an INT too, as its double in `value`), the top taken as
// `carried` where that is not null; null where the step's run must
// answer.
template <uint8_t type, bool named>
[[gnu::always_inline]] inline const mivObject* LeadPairOperand(const PassStep& p, int k, const mivObjectStack& objects,
                                                                const mivObject* carried, double& value) {
    const mivObject* data;
    if constexpr (named) {
        data = p.names[k];
        if constexpr (type == mivType::DEC) {
            if (data->GetTypeAction() == (mivType::DEC | mivAction::POBSTK << 8)) [[likely]] {
                value = data->GetDec();
                return data;
            }
            if (data->GetTypeAction() != (mivType::INT | mivAction::POBSTK << 8)) return nullptr;
            value = static_cast<double>(data->GetInt());
            return data;
        }
        return data->GetTypeAction() == (type | mivAction::POBSTK << 8) ? data : nullptr;
    } else {
        const uint32_t depth = static_cast<uint32_t>(p.decided->values[k]);
        data = depth == 1 && carried != nullptr ? carried : objects.TopRun(depth);
        if (data == nullptr) return nullptr;
        if constexpr (type == mivType::DEC) {
            if (data->GetType() == mivType::DEC) [[likely]] {
                value = data->GetDec();
                return data;
            }
            if (data->GetType() != mivType::INT) return nullptr;
            value = static_cast<double>(data->GetInt());
            return data;
        }
        return data->GetType() == type ? data : nullptr;
    }
}

// The comparison of RunWalkPairPassProgram over decimals where an operand
// is no DEC: two numbers of which one or both are INT compared as their
// doubles, as RunPassIfOverPairAs compares them (LeadPairOperand): 1 true,
// 0 false, the operands in `b` and `a`; -1 for anything else (the step's
// run answers). (Out of the pass loop, which then keeps its registers.)
template <uint32_t op, uint8_t named>
[[gnu::noinline]] int MixedNumbersTruth(const PassStep& cond, const mivObjectStack& objects,
                                        const mivObject* carried, const mivObject*& b, const mivObject*& a) {
    double y = 0;
    double x = 0;
    b = LeadPairOperand<mivType::DEC, (named & 1) != 0>(cond, 0, objects, carried, y);
    a = LeadPairOperand<mivType::DEC, (named & 2) != 0>(cond, 1, objects, carried, x);
    if (a == nullptr || b == nullptr) return -1;
    return DecimalTruth<op>(x, y) ? 1 : 0;
}

// The passes of a walk as RunWalkPassProgram runs them where the step
// before the last POP (`cond`) is a kIfThen whose run compares two
// operands of the type `type` at once by the comparison `op` (p.pair:
// RunPassIfOverPairAs<type, op, named>): that comparison run in the pass
// loop as that run runs it, and the POP given the top where the
// comparison has read it and no branch has run since (the element read
// once); for DEC, numbers beside decimals compared as their doubles
// (MixedNumbersTruth, where not `carry`); operands of other types answered
// by the step's run. The top the POP fills in place is the next pass's
// comparison's: with `carry` (the condition is the first of the two steps)
// at once, else for the steps before it and the comparison while the
// stack's change count is the one seen after the POP.
template <uint8_t type, uint32_t op, uint8_t named, bool carry>
[[gnu::noinline]] int32_t RunWalkPairPassProgram(const PassStep* program, int32_t n, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const PassStep* const last = program + n - 1;
    const PassStep& cond = last[-1];
    // The top where the last POP has put the next element in place (null:
    // found again).
    mivObject* carried = nullptr;
    // (Not `carry`: the stack's change count just after that POP; the steps
    // before the condition and the condition take `carried` as the top
    // while the count has not moved since.)
    uint64_t carriedAt = 0;
    WalkCursor walk = type == mivType::STR ? WalkCursor{nullptr, nullptr} : WalkCursorOf(*last);
    for (;;) {
        for (const PassStep* p = program; p != &cond; ++p)
            if (!(type == mivType::DEC ? RunWalkStep(*p, objects, carried, carriedAt) : p->run(*p, objects)) &&
                !PassOperationRunOtherwise(*p, objects, interpreter)) [[unlikely]]
                return p->index;
        if constexpr (!carry)
            if (carried != nullptr && objects.GetChangeCount() != carriedAt) carried = nullptr;
        const mivObject* b = PairOperand<type, (named & 1) != 0>(cond, 0, objects, carried);
        const mivObject* a = PairOperand<type, (named & 2) != 0>(cond, 1, objects, carried);
        // The comparison's answer (1 true, 0 false), -1 where the step's run
        // must answer.
        int truth = -1;
        if (a != nullptr && b != nullptr) [[likely]] {
            if constexpr (type == mivType::STR)
                truth = TextTruth<op>(*a, *b) ? 1 : 0;
            else
                truth = DecimalTruth<op>(a->GetDec(), b->GetDec()) ? 1 : 0;
        } else if constexpr (type == mivType::DEC && !carry) {
            // (Copies, so that `a` and `b` stay in registers.)
            const mivObject* mixedB;
            const mivObject* mixedA;
            truth = MixedNumbersTruth<op, named>(cond, objects, carried, mixedB, mixedA);
            b = mixedB;
            a = mixedA;
        }
        carried = nullptr;
        // The top where an operand is it and the stack is as the operands
        // were read (a DEC or an INT, or a STR, as `type`), else null.
        mivObject* read = nullptr;
        if (truth >= 0) [[likely]] {
            const uint32_t chosen = (cond.code >> (truth != 0 ? 0 : 2)) & 3;
            if constexpr ((named & 1) == 0)
                if (cond.decided->values[0] == 1) read = const_cast<mivObject*>(b);
            if constexpr ((named & 2) == 0)
                if (cond.decided->values[1] == 1) read = const_cast<mivObject*>(a);
            // (A name counted up leaves the stack as it was.)
            if (chosen != 0 && !BranchCountedUp(cond, chosen, objects)) {
                read = nullptr;
                if (!RunPassBranch(cond, chosen, objects)) [[unlikely]]
                    return cond.index;
            }
        } else if (!cond.run(cond, objects)) [[unlikely]] {
            return cond.index;
        }
        // (With `carry`, the next comparison reads the top where the POP
        // has put the next element: nothing runs between; else while the
        // change count holds.)
        if constexpr (type != mivType::STR) {
            if (read != nullptr && WalkCursorNext<type>(walk, *last, read, objects)) [[likely]] {
                carried = read;
                if constexpr (!carry) carriedAt = objects.GetChangeCount();
                continue;
            }
        }
        const auto run = last->run;
        bool popped;
        if constexpr (type == mivType::STR) {
            if (read != nullptr && (run == &RunPassPopLast || run == &RunPassPopLastText) &&
                WalkNextInPlace<type>(*last, read, objects)) [[likely]] {
                carried = read;
                if constexpr (!carry) carriedAt = objects.GetChangeCount();
                continue;
            }
        }
        if (read != nullptr) {
            // (The top is a DEC, an INT or a STR: owning nothing, or a text.)
            if constexpr (type == mivType::DEC) {
                if (run == &RunPassPopLast) [[likely]]
                    popped = last->walk.elements != nullptr
                                 ? WithNextFromWalk(*last->control, last->walk, read, objects)
                                 : WithNextOverTopOutOfLine(*last->control, read, true, objects);
                else
                    popped = run == &RunPassPopLastText ? PopLastTextWithNextOver(*last, objects, read)
                                                        : run(*last, objects);
            } else {
                popped = run == &RunPassPopLastText ? PopLastTextWithNextOver<true>(*last, objects, read)
                         : run == &RunPassPopLast   ? PassLastPopOfPayload(*last, objects, read)
                                                    : run(*last, objects);
            }
        } else {
            mivObject* const top = objects.TopRun(1);
            popped = run == &RunPassPopLastText ? PopLastTextWithNextOver(*last, objects, top)
                     : run == &RunPassPopLast   ? PopLastWithNextOver(*last, objects, top)
                                                : run(*last, objects);
        }
        if (!popped) [[unlikely]]
            return last->index;
        // (A walk not found at the start is not found later in the run.)
        if (walk.end != nullptr) walk = WalkCursorAgain(*last);
    }
}

// The passes of a walk of three or more steps as RunWalkPassProgram runs
// them where its first step (`cond`) is a kIfThen whose run compares two operands of the type
// `type` at once by `op` (p.pair: RunPassIfOverPairAs<type, op, named>),
// any steps after it, then the last POP: the comparison run in the pass
// loop as that run runs it; the element it read from the top kept for the
// POP while the stack has not changed since (its change count), and the
// top the POP has put the next element in kept for the next pass's
// comparison (the element read once a pass). Operands of other types
// answered by the step's run.
template <uint8_t type, uint32_t op, uint8_t named>
[[gnu::noinline]] int32_t RunWalkLeadPairPassProgram(const PassStep* program, int32_t n,
                                                     mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const PassStep& cond = program[0];
    const PassStep* const last = program + n - 1;
    // The top where the last POP has put the next element in place (null:
    // found again).
    mivObject* carried = nullptr;
    WalkCursor walk = type == mivType::STR ? WalkCursor{nullptr, nullptr} : WalkCursorOf(*last);
    for (;;) {
        double y = 0;
        double x = 0;
        const mivObject* const b = LeadPairOperand<type, (named & 1) != 0>(cond, 0, objects, carried, y);
        const mivObject* const a = LeadPairOperand<type, (named & 2) != 0>(cond, 1, objects, carried, x);
        // The top where an operand is it, and the stack's change count then.
        mivObject* read = nullptr;
        uint64_t seen = 0;
        if (a != nullptr && b != nullptr) [[likely]] {
            bool truth;
            if constexpr (type == mivType::STR)
                truth = TextTruth<op>(*a, *b);
            else
                truth = DecimalTruth<op>(x, y);
            const uint32_t chosen = (cond.code >> (truth ? 0 : 2)) & 3;
            if constexpr ((named & 1) == 0)
                if (cond.decided->values[0] == 1) read = const_cast<mivObject*>(b);
            if constexpr ((named & 2) == 0)
                if (cond.decided->values[1] == 1) read = const_cast<mivObject*>(a);
            seen = objects.GetChangeCount();
            if (chosen != 0 && !BranchCountedUp(cond, chosen, objects) && !RunPassBranch(cond, chosen, objects))
                [[unlikely]]
                return cond.index;
        } else if (!cond.run(cond, objects)) [[unlikely]] {
            return cond.index;
        }
        for (const PassStep* p = program + 1; p != last; ++p) {
            bool ran;
            if constexpr (type == mivType::DEC)
                // (The top the comparison read while the stack is as it was.)
                ran = RunWalkStep(*p, objects, read, seen);
            else
                ran = p->run(*p, objects);
            if (!ran && !PassOperationRunOtherwise(*p, objects, interpreter)) [[unlikely]]
                return p->index;
        }
        // (The stack as the comparison read it: the same top, whose type is
        // then known: a DEC or an INT, owning nothing, or a STR.)
        const bool same = read != nullptr && objects.GetChangeCount() == seen;
        mivObject* const top = same ? read : objects.TopRun(1);
        if constexpr (type != mivType::STR) {
            if (top != nullptr && (same ? WalkCursorNext<type>(walk, *last, top, objects)
                                        : WalkCursorNext(walk, *last, top, objects))) [[likely]] {
                carried = top;
                continue;
            }
        }
        const auto run = last->run;
        if constexpr (type == mivType::STR) {
            if ((run == &RunPassPopLast || run == &RunPassPopLastText) && top != nullptr) [[likely]] {
                if (same ? WalkNextInPlace<type>(*last, top, objects) : WalkNextInPlace(*last, top, objects))
                    [[likely]] {
                    carried = top;
                    continue;
                }
            }
        }
        carried = nullptr;
        const bool popped = run == &RunPassPopLastText ? PopLastTextWithNextOver(*last, objects, top)
                            : run == &RunPassPopLast   ? PopLastWithNextOver(*last, objects, top)
                                                       : run(*last, objects);
        if (!popped) [[unlikely]]
            return last->index;
        // (A walk not found at the start is not found later in the run.)
        if (walk.end != nullptr) walk = WalkCursorAgain(*last);
    }
}

// RunWalkPairPassProgram (lead 1: RunWalkLeadPairPassProgram; 2: with
// `carry`) for each comparison and the kinds of its operands, by (its
// operator less EQUAL) * 4 + named, as kPassIfOverPair.
template <uint8_t type, int lead, size_t... i>
constexpr std::array<WalkProgramRun, sizeof...(i)> MakeWalkPairPrograms(std::index_sequence<i...>) {
    if constexpr (lead == 1)
        return {&RunWalkLeadPairPassProgram<type, mivOp::EQUAL + static_cast<uint32_t>(i / 4),
                                            static_cast<uint8_t>(i % 4)>...};
    else
        return {&RunWalkPairPassProgram<type, mivOp::EQUAL + static_cast<uint32_t>(i / 4),
                                        static_cast<uint8_t>(i % 4), lead == 2>...};
}
template <uint8_t type, int lead>
constexpr auto kWalkPairPrograms = MakeWalkPairPrograms<type, lead>(std::make_index_sequence<24>{});

// The pass loop for a walk whose kIfThen step `cond` compares texts or
// decimals at once (cond.pair), else null: RunWalkLeadPairPassProgram
// where `cond` is the first step (lead), else RunWalkPairPassProgram (the
// step before the last POP; with `carry` where it is the first of two:
// `alone`).
[[gnu::noinline]] WalkProgramRun WalkPairProgram(const PassStep& cond, bool lead, bool alone) {
    if (cond.pair == 0) return nullptr;
    const mivDecidedIf& decided = *cond.decided;
    const uint32_t named = (decided.kinds[0] == mivDecidedIf::kName ? 1u : 0u) |
                           (decided.kinds[1] == mivDecidedIf::kName ? 2u : 0u);
    const uint32_t at = (decided.op - mivOp::EQUAL) * 4 + named;
    if (lead)
        return cond.pair == mivType::STR ? kWalkPairPrograms<mivType::STR, 1>[at]
                                         : kWalkPairPrograms<mivType::DEC, 1>[at];
    if (alone)
        return cond.pair == mivType::STR ? kWalkPairPrograms<mivType::STR, 2>[at]
                                         : kWalkPairPrograms<mivType::DEC, 2>[at];
    return cond.pair == mivType::STR ? kWalkPairPrograms<mivType::STR, 0>[at]
                                     : kWalkPairPrograms<mivType::DEC, 0>[at];
}

// RunWalkPassProgram where the first step (of three or more) or the step
// before the last POP is a kIfThen (`cond`, the first) that does not yet
// compare texts or decimals at once: as RunWalkPassProgram runs it, and
// from the pass after the one in which it has come to compare them so, by
// RunWalkLeadPairPassProgram (the first step) or RunWalkPairPassProgram.
[[gnu::noinline]] int32_t RunWalkIfPassProgram(const PassStep* program, int32_t n, mivInterpreter& interpreter) {
    mivObjectStack& objects = interpreter.GetObjectStack();
    const PassStep* const last = program + n - 1;
    const PassStep* const cond = n > 2 && program[0].step == mivStep::kIfThen ? program : last - 1;
    for (;;) {
        const PassStep* p = program;
        do {
            if (!p->run(*p, objects) && !PassOperationRunOtherwise(*p, objects, interpreter)) [[unlikely]]
                return p->index;
        } while (++p != last);
        const auto run = last->run;
        if (!(run == &RunPassPopLast       ? PopLastWithNext(*last, objects)
              : run == &RunPassPopLastText ? PopLastTextWithNext(*last, objects)
                                           : run(*last, objects))) [[unlikely]]
            return last->index;
        if (cond->pair != 0) [[unlikely]]
            return WalkPairProgram(*cond, n > 2 && cond == program, n == 2)(program, n, interpreter);
    }
}

// The passes of RunPassesAtOnce as its `n` steps in `program` run them
// (`generalEnd`: the pass's end goes through NextPassAtOnce).
int32_t RunPassProgram(const PassStep* program, int32_t n, bool generalEnd, mivBodyFrame& frame,
                       mivInterpreter& interpreter, int32_t room) {
    mivSequence& sequence = *frame.sequence;
    mivObjectStack& objects = interpreter.GetObjectStack();
    const int32_t count = frame.count;
    const PassStep* const end = program + n;
    for (;;) {
        const PassStep* p = program;
        do {
            if (!p->run(*p, objects)) [[unlikely]] {
                if (p->step != mivStep::kOperation) return p->index;
                if (p->run != &NoPassOperation && RunPassNumbers(*p, objects)) {
                    // Decimals (or a division): the operation runs so from
                    // here on in this run of passes (INT too).
                    const_cast<PassStep*>(p)->run = PassNumbersRun(*p);
                } else if (p->runner[0](p->first[0], interpreter, p->held[0]) == 0) {
                    return p->index;
                }
            }
        } while (++p != end);
        if (generalEnd) {
            // The next pass from its first element, or the frame going on
            // past a step the pass's end has done (or at the body's end,
            // where the general step must run).
            if (const int32_t start = NextPassAtOnce<true>(frame, sequence, interpreter, objects, room); start != 0)
                return start < 0 ? count : start;
        }
    }
}

// RunPassesAtOnce for the top frame at its first element (a kPasses
// step): 0, with nothing run, unless it is a loop's body every element of
// which runs through its step. (Out of the execution loop, so that its
// registers serve the other steps.)
[[gnu::noinline]] PassesEnd PassesAtFirstStep(mivBodyFrame& frame, mivInterpreter& interpreter) {
    PassesEnd end{0, mivRC::SUCCESS};
    if (frame.report != mivBodyFrame::kObject || frame.fast != frame.count) return end;
    // A counted loop's count tells whether a pass was done.
    const mivControl& command = *(&frame)[-1].control;
    const int64_t counter = command.counter;
    ++passRuns;
    end.at = RunPassesAtOnce<false>(frame, interpreter, end.result);
    // (Only a stop at the first step is looked at: nothing of that pass ran
    // at once.)
    if (end.at != 0) return end;
    mivThreadedBody& form = *frame.form;
    using namespace mivIntrinsic;
    if (command.counter != counter || (command.code != DO_WITH && command.code != DO_FOR && command.code != DO_LOOPS)) {
        form.passesStopped = 0;
    } else if (++form.passesStopped == mivThreadedBody::kPassesStopLimit) {
        form.passes = false;
        form.steps[0].step = form.passesFirst;
    }
    return end;
}

// Whether the loop command `c` ends, with SUCCESS, at the step after its
// body's pass has ended with SUCCESS (as mivControlStep decides it: DO_FOR's
// counter past its end, DO_LOOPS's and DO_WITH's count reached, the answer
// of DO_WHILE's or DO_UNTIL's condition had at once where it only computes,
// with room for its levels); false where the step may go on, or must be
// run to tell.
[[gnu::always_inline]] inline bool LoopEndsAfterPass(const mivControl& c, mivInterpreter& interpreter) {
    using namespace mivIntrinsic;
    switch (c.code) {
    case DO_FOR: {
        const int64_t next = c.counter + c.step;
        return c.step >= 0 ? next > c.end : next < c.end;
    }
    case DO_LOOPS:
    case DO_WITH: return c.counter + 1 >= c.end;
    case DO_WHILE:
    case DO_UNTIL: {
        bool truth;
        return c.phase == mivControlDetail::kBody && interpreter.DepthRoom() >= 3 &&
               AnswerTruth(c.other, interpreter, interpreter.GetObjectStack(), truth) &&
               truth == (c.code == DO_UNTIL);
    }
    default: return false;
    }
}

// A DO_WHILE's or DO_UNTIL's condition of two comparisons joined
// (kJoinedAnswer) worked out for RunHeldPasses' passes under the name
// stamp `stamp`: each comparison's operands numbers or entries
// (WorkOutPassOperationAs), `code` as JoinedCode makes it.
struct HeldJoined {
    PassOperation comparisons[2];
    uint32_t code;
    uint64_t stamp;
};

// `j` worked out for the condition's valid form `answer` (kJoinedAnswer)
// under the current name stamp; false where it is answered as it stands.
[[gnu::noinline]] bool WorkOutHeldJoined(const mivThreadedBody& answer, bool until, mivInterpreter& interpreter,
                                         HeldJoined& j) {
    const mivObject* const e = answer.first;
    mivHeldName* const held = answer.held.get();
    if (!WorkOutPassOperationAs(0, e + 1, held + 1, interpreter, j.comparisons[0]) ||
        !WorkOutPassOperationAs(0, e + 7, held + 7, interpreter, j.comparisons[1]) ||
        !JoinedCode(e[6].GetUInt(), j.comparisons[0], j.comparisons[1], until, j.code))
        return false;
    for (const PassOperation& o : j.comparisons)
        for (int k = 0; k < 2; ++k)
            if (o.source[k] == nullptr) return false;  // (shape 0 copies nothing)
    j.stamp = interpreter.NameStamp();
    return true;
}

// Whether the loop goes on by the condition worked out in `j`, as
// AnswerJoined answers it where every operand is an INT (a number's, or an
// entry's pushed data): false where it ends, or where it must be answered
// as it stands (the name stamp moved, an operand of another kind, the
// operator stack not ready for in-place work).
// (An operand `k` of a comparison worked out in `o`: a number element's
// or an entry's object, its INT read while its type and action, masked,
// are its tag.)
[[gnu::always_inline]] inline bool HeldOperandInt(const PassOperation& o, int k, int32_t& value) {
    const mivObject* const data = o.source[k];
    if ((data->GetTypeAction() & o.mask[k]) != o.tag[k]) return false;
    value = data->GetInt();
    return true;
}
[[gnu::always_inline]] inline bool HeldJoinedGoesOn(const HeldJoined& j, mivInterpreter& interpreter) {
    if (interpreter.NameStamp() != j.stamp || !interpreter.GetOperatorStack().InPlaceReady<true>()) return false;
    int32_t v[4];
    if (!HeldOperandInt(j.comparisons[0], 0, v[0]) || !HeldOperandInt(j.comparisons[0], 1, v[1]) ||
        !HeldOperandInt(j.comparisons[1], 0, v[2]) || !HeldOperandInt(j.comparisons[1], 1, v[3]))
        return false;
    // (v[0], v[2]: each comparison's b, pushed first; v[1], v[3]: its a.)
    const uint32_t first = (j.code >> ((v[1] > v[0]) - (v[1] < v[0]) + 1)) & 1;
    const uint32_t other = (j.code >> ((v[3] > v[2]) - (v[3] < v[2]) + 4)) & 1;
    return ((j.code >> (8 + 2 * first + other)) & 1) != 0;
}

// The passes of a body of one operation (`form`, run by `runner`) while
// the joined condition worked out in `joined` answers at once that the
// loop goes on (HeldJoinedGoesOn), as RunHeldPasses runs them: the
// operation as worked out for these passes in `operation` (its entries
// found under the stamp `joined` is checked by at every pass; where its
// run fails, with nothing changed, the runner runs it). True where the
// condition has ended the loop or must be answered as it stands (the
// command's step answers it); false where the body must run the general
// way.
[[gnu::noinline]] bool RunHeldJoinedPasses(const mivThreadedBody& form, OperationRunner runner,
                                           const PassOperation& operation, const HeldJoined& joined,
                                           mivInterpreter& interpreter, mivObjectStack& objects) {
    mivHeldName* const held = form.held.get();
    if (operation.run == kPassCountedUp) {
        // (The commonest, `n := ( n + 1 )`, called directly, where it can
        // be inlined.)
        do {
            if (!RunPassOperationAs<kPassNumber, kPassEntry, kPassOperandEntry, true>(operation, objects) &&
                runner(form.first, interpreter, held) == 0)
                return false;
        } while (objects.InPlaceReady<true>() && HeldJoinedGoesOn(joined, interpreter));
    } else {
        do {
            if (!operation.run(operation, objects) && runner(form.first, interpreter, held) == 0) return false;
        } while (objects.InPlaceReady<true>() && HeldJoinedGoesOn(joined, interpreter));
    }
    return true;
}

// What RunHeldPasses came to.
enum class HeldPasses : uint8_t {
    kNone,     // nothing has run: the body runs as a frame
    kEnded,    // the command has ended (with `result`)
    kGeneral,  // `run` is to run the general way
};

// A body that is one operation (a condition, a loop's assignment: `object`,
// holding `body`), run by a control command without a frame when it can
// run at once (`form`, its valid form, is one kOperation over all its
// elements, run as RunOperation runs it); then, where it ran, the command's
// next passes over
// it, as long as its form holds and they run at once (a pass runs nothing
// that could move the nesting bounds or attach a debugger). The caller has
// checked the nesting levels (the body's and its operation's two) and seen
// the debug slot empty. Out of the execution loop, so that its registers
// serve the steps of body frames.
[[gnu::noinline]] HeldPasses RunHeldPasses(mivControl& command, [[maybe_unused]] mivSequence& body,
                                           const mivThreadedBody& form, const mivObject* object,
                                           mivInterpreter& interpreter, mivObjectStack& objects, mivControlRun& run,
                                           mivResult& result) {
    if (!objects.InPlaceReady<true>()) return HeldPasses::kNone;
    const OperationRunner runner = kOperationRunners[form.steps[0].shape];
    // The names of the body and the condition are kept in their forms
    // (see HeldEntry): these passes and answers run nothing else.
    mivHeldName* const held = form.held.get();
    // DO_WHILE's or DO_UNTIL's condition between the
    // passes, answered at once as above while it can be.
    mivObject* const condition =
        command.code == mivIntrinsic::DO_WHILE || command.code == mivIntrinsic::DO_UNTIL
            ? &command.other
            : nullptr;
    // While the form is valid (its change count holds), the elements lie
    // side by side where they were, as many and as they were when it was
    // made.
    if (runner(form.first, interpreter, held) == 0) return HeldPasses::kNone;
    bool more = mivControlStep<true>(command, interpreter, mivRC::SUCCESS, run, result);
    while (more) {
        if (run.home != nullptr) return HeldPasses::kGeneral;
        if (run.object == object) {
            // The passes, while the next one is taken at once (the run
            // stays): a counted loop's next pass (NextCountedPass), or
            // DO_WHILE's or DO_UNTIL's condition answered at once when it
            // goes on (the body again, as the two steps would leave the
            // command; its end goes the general way: the condition only
            // computes).
            // (Two loops: a counted loop's passes never look at the
            // condition, a DO_WHILE's or DO_UNTIL's never at the count.)
            // (The passes, the command's steps and the answers change no
            // sequence: the body's form holds throughout.)
            assert(form.changes == body.GetChangeCount());
            if (condition == nullptr) {
                do {
                    if (runner(form.first, interpreter, held) == 0) return HeldPasses::kGeneral;
                } while (NextCountedPass<false>(command, nullptr, interpreter, objects, 0) >= 0);
            } else if (const mivThreadedBody* answer = AnswerFormOf(*condition);
                       answer != nullptr && command.phase == mivControlDetail::kBody) {
                // The condition's valid form, found once: neither the
                // passes nor the answers change a sequence, so it holds
                // throughout (and the phase stays that of the body).
                const bool until = command.code == mivIntrinsic::DO_UNTIL;
                bool truth;
                HeldJoined joined;
                if (answer->answer == kJoinedAnswer && WorkOutHeldJoined(*answer, until, interpreter, joined)) {
                    // (Where it does not answer, the command's step answers
                    // the condition as it stands. The operation's entries
                    // found under the same stamp: where it is not worked
                    // out, its run fails and the runner runs it.)
                    PassOperation operation;
                    WorkOutPassOperation(form.steps[0].shape, form.first, held, interpreter, operation);
                    if (!RunHeldJoinedPasses(form, runner, operation, joined, interpreter, objects))
                        return HeldPasses::kGeneral;
                } else if (answer->decidedTruths != 0) {
                    // (Its operands decoded: see DecidedAnswer.)
                    do {
                        if (runner(form.first, interpreter, held) == 0) return HeldPasses::kGeneral;
                    } while (objects.InPlaceReady<true>() && FormAnswer(*answer, interpreter, objects, truth) &&
                             truth != until);
                } else {
                    do {
                        if (runner(form.first, interpreter, held) == 0) return HeldPasses::kGeneral;
                    } while (objects.InPlaceReady<true>() &&
                             AnswerOperationOf(answer->answer, answer->first, interpreter, objects, truth,
                                               answer->held.get()) &&
                             truth != until);
                }
            } else {
                bool truth;
                do {
                    if (runner(form.first, interpreter, held) == 0) return HeldPasses::kGeneral;
                } while (command.phase == mivControlDetail::kBody &&
                         AnswerTruth(*condition, interpreter, objects, truth) &&
                         truth != (command.code == mivIntrinsic::DO_UNTIL));
            }
            more = mivControlStep<true>(command, interpreter, mivRC::SUCCESS, run, result);
        } else {
            bool truth;
            if (run.object != condition ||
                !AnswerTruth(*condition, interpreter, objects, truth))
                return HeldPasses::kGeneral;
            more = mivControlAnswered(command, truth, run, result);
        }
    }
    return HeldPasses::kEnded;
}

// What RunLoopsAtOnce came to.
enum class LoopsAtOnce : uint8_t {
    kNo,       // nothing changed: the command runs as it stands
    kEnded,    // the loop has ended (with `result`), without a frame
    kRun,      // the command's frame has been entered: `run` runs next
    kEntered,  // the command's frame and its body's have been entered: the body runs
};

// The frame of a loop command (`code`) entered for a state made here, as
// the command's first step leaves it (begun, at its first phase), whose
// body takes the bytes at `body` (with their hold). The caller has
// checked the levels and made room for the frame.
mivControl& EnterBegunLoop(mivInterpreter& interpreter, mivFrameStack& frames, uint32_t code, const void* body) {
    const bool entered = EnterControl(interpreter, frames);
    assert(entered);
    static_cast<void>(entered);
    mivControl& c = interpreter.Controls().Back();
    c.code = code;
    c.started = true;
    c.phase = 0;
    // (The state's body is NIL: it owned nothing.)
    std::memcpy(static_cast<void*>(&c.body), body, sizeof(mivObject));
    return c;
}

// The passes of the body whose form is `outer` no longer run at once (a
// loop written in it runs as its elements stand at every pass).
[[gnu::noinline]] void StopOuterPasses(mivThreadedBody& outer) {
    outer.passes = false;
    outer.steps[0].step = outer.passesFirst;
}

// Whether the body of the loop `v` (a step of the passes of the body of
// `outer`) has a valid form whose passes run at once with no CUSTOM (loops
// written in it run as their steps), or is one operation run by DO_LOOPS (as
// RunLoopsAtOnce runs it): its frame in `v` made for it as EnterBody makes
// it.
// Where the form is valid and does not, the outer body's passes no longer
// run at once (the loop runs as its elements stand at every pass).
[[gnu::noinline]] bool InnerBodyFits(InnerLoop& v, mivThreadedBody& outer) {
    v.form = nullptr;
    mivThreadedBody* const form = v.body->ValidThreadedForm();
    if (form == nullptr) return false;
    bool fits = (form->passes && !form->operation && form->passesFirst != mivStep::kCustomBy &&
                 form->count == v.body->GetCount()) ||
                (form->operation && v.code == mivIntrinsic::DO_LOOPS);
    for (int32_t k = 1; fits && k < form->count; ++k) fits = form->steps[k].step != mivStep::kCustomBy;
    if (!fits) {
        StopOuterPasses(outer);
        return false;
    }
    mivBodyFrame& f = v.frames[1];
    f.kind = mivBodyFrame::kBody;
    f.report = mivBodyFrame::kObject;
    f.levels = 1;
    f.sequence = v.body;
    f.form = form;
    f.steps = form->steps.get();
    f.held = form->held.get();
    f.stepCount = form->count;
    f.count = form->count;
    f.first = form->first;
    f.together = form->changes;
    f.sideBySide = form->count;
    f.fast = form->count;
    f.home = nullptr;
    f.homeIndex = 0;
    std::memcpy(f.object, static_cast<const void*>(&v.control.body), sizeof f.object);
    v.form = form;
    v.formChanges = form->changes;
    return true;
}

// Operand k of the loop `v` as an INT (a number element, or a name's entry
// that pushes INT data); false for anything else.
[[gnu::always_inline]] inline bool InnerOperand(const InnerLoop& v, int k, int32_t& value) {
    const mivObject& o = *v.operands[k];
    if (v.named[k] ? o.GetTypeAction() != kIntPushedTag : o.GetType() != mivType::INT) return false;
    value = o.GetInt();
    return true;
}

// The loops written in a body that is itself the body of a loop written in
// a body (its frame not on the frame stack), whose passes have stopped
// before their end: each with the element at which its body's frame goes
// on, the innermost first (see EnterInnerLoopFrames).
struct StoppedInnerLoop {
    InnerLoop* loop;
    int32_t at;
};
std::vector<StoppedInnerLoop> stoppedInnerLoops;

void PushInnerLoopFrames(mivInterpreter& interpreter, InnerLoop& v, int32_t at);

// The loop `v` left to the frames where its passes have stopped before its
// end at the body's element `at` (the state in `v` as the command's steps
// would have it): the outer body's frame (the top frame) at the command,
// the command's frame with the state (the body and the condition held as
// their pushes hold them) and the body's frame at `at`, as EnterPassesLoop
// and EnterWhileLoop enter them. Where the outer body is itself the body of
// a loop written in a body (`p.frame` not on the frame stack), the loop is
// noted as stopped, and its frames follow that loop's once it leaves them
// to the frames (at this loop's command).
[[gnu::noinline]] void EnterInnerLoopFrames(const PassStep& p, InnerLoop& v, int32_t at) {
    mivInterpreter& interpreter = *p.interpreter;
    if (p.frame != &interpreter.BodyFrames().back()) {
        stoppedInnerLoops.push_back({&v, at});
        return;
    }
    PushInnerLoopFrames(interpreter, v, at);
    // The loops stopped inside this one, each in the body of the one before.
    while (!stoppedInnerLoops.empty()) {
        const StoppedInnerLoop inside = stoppedInnerLoops.back();
        stoppedInnerLoops.pop_back();
        PushInnerLoopFrames(interpreter, *inside.loop, inside.at);
    }
}

// EnterInnerLoopFrames where the outer body's frame is the top frame.
void PushInnerLoopFrames(mivInterpreter& interpreter, InnerLoop& v, int32_t at) {
    mivFrameStack& frames = interpreter.BodyFrames();
    interpreter.LeaveFrameLevels(2);
    frames.back().index = v.command;
    if (frames.capacity() - frames.size() < 2) frames.reserve(frames.capacity() * 2 + 16);
    mivControl& c = EnterBegunLoop(interpreter, frames, v.code, &v.control.body);
    v.body->AddRef();
    c.phase = v.control.phase;
    c.step = v.control.step;
    c.counter = v.control.counter;
    c.end = v.control.end;
    if (v.code == mivIntrinsic::DO_WHILE || v.code == mivIntrinsic::DO_UNTIL) {
        v.control.other.GetSequence()->AddRef();
        std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&v.control.other), sizeof(mivObject));
    } else if (v.code == mivIntrinsic::DO_WITH) {
        // (The walked list's hold goes to the state.)
        const mivObject nil;
        std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&v.control.other), sizeof(mivObject));
        std::memcpy(static_cast<void*>(&v.control.other), static_cast<const void*>(&nil), sizeof nil);
    }
    EnterBody<true>(interpreter, frames, *v.body, mivBodyFrame::kObject, &c.body);
    frames.back().index = at;
}

// The passes of the DO_LOOPS `v` over a body of one operation, its state
// begun (the levels of its frames entered), as RunLoopsAtOnce runs them; a
// pass that cannot run so runs in the frames (EnterInnerLoopFrames: the
// body's frame at its first element, as the command's run of the body
// enters it), the step's index then kFramesEntered.
[[gnu::noinline]] bool RunInnerOperationPasses(const PassStep& p, InnerLoop& v) {
    const mivThreadedBody& form = *v.form;
    const OperationRunner runner = kOperationRunners[form.steps[0].shape];
    mivHeldName* const held = form.held.get();
    mivInterpreter& interpreter = *p.interpreter;
    mivControl& c = v.control;
    for (; c.counter < c.end; ++c.counter) {
        if (runner(form.first, interpreter, held) == 0) {
            EnterInnerLoopFrames(p, v, 0);
            const_cast<PassStep&>(p).index = kFramesEntered;
            return false;
        }
    }
    interpreter.LeaveFrameLevels(2);
    return true;
}

// The levels of loops written in bodies that run as steps of their outer
// bodies' passes, one inside the other (RunPassInnerLoop), so far and at
// most.
int32_t innerLevels = 0;
constexpr int32_t kInnerLevels = 4;

// After RunPassesAtOnce over the body's frame of the loop `v`: the body's
// kept program noted in `v` where it holds for that frame (InnerLoop::
// program; else none).
[[gnu::noinline]] void NoteInnerProgram(InnerLoop& v, mivInterpreter& interpreter) {
    mivBodyFrame& frame = v.frames[1];
    PassProgram* const kept = static_cast<PassProgram*>(v.form->passProgram.get());
    mivObjectStack& objects = interpreter.GetObjectStack();
    v.run = InnerLoop::kNoRun;
    // (As RunPassesAtOnce runs a kept program.)
    if (kept == nullptr || interpreter.DepthRoom() < 4 || !objects.InPlaceReady<true>() ||
        &interpreter.GetCurrentStack() != &objects || !kept->Holds(frame, v.control, interpreter.NameStamp()) ||
        !kept->StepsHold(v.control, interpreter))
        return;
    v.program = kept;
    v.run = passRuns;
    v.room = interpreter.DepthRoom();
}

// An object that pushes itself as a list (a SEQ pushed as data), as
// GetTypeAction gives it.
constexpr uint16_t kSeqPushedTag = mivType::SEQ | mivAction::POBSTK << 8;

// The start of the walk `v` (DO_WITH written in a body whose passes run at
// once) as the name's push, the body's and the command's start and first
// step leave it: the walked list (the object of the name's entry, a SEQ
// pushed as data, not empty, in one block, not the body) held in the
// state with a hold of its own (as the push and the command's pop hold
// it: the body's passes may drop the entry's), its count the walk's end,
// its first element pushed as the first step pushes it. False, with
// nothing changed, for anything else (the elements run as they stand).
[[gnu::noinline]] bool InnerWalkStarts(InnerLoop& v, mivObjectStack& objects) {
    const mivObject& o = *v.operands[0];
    if (!v.named[0] || o.GetTypeAction() != kSeqPushedTag) return false;
    mivSequence* const list = o.GetSequence();
    if (list == nullptr || list == v.body || list->GetCount() == 0 || list->GetBlockCount() != 1) return false;
    const mivObject* const element = list->At(0);
    if (element->HasPayload() ? !PushElementCopy(*element, objects)
                              : objects.TryPushPlainCopy<true>(*element) == nullptr)
        return false;
    mivControl& c = v.control;
    list->AddRef();
    std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&o), sizeof(mivObject));
    c.counter = 0;
    c.end = list->GetCount();
    return true;
}

// The walk of a kept program (`kept`, the body's of the walk `c`) found
// again for this entry's list (its last POP reads the elements through it).
[[gnu::always_inline]] inline void FindInnerWalk(PassProgram& kept, const mivControl& c) {
    const int32_t n = kept.n;
    if (n > 0 && kept.steps[n - 1].run == &RunPassPopLast) kept.steps[n - 1].walk = FindWithWalk(c);
}

// The last element of a walk's body (`frame`, written in a body whose
// passes run at once) at the walk's end, where it is a POP of an object
// that owns nothing or of a text: run as its step runs it (true); false,
// with nothing changed, for anything else.
[[gnu::noinline]] bool InnerWalkLastPop(const mivBodyFrame& frame, mivObjectStack& objects) {
    if (frame.steps[frame.count - 1].step != mivStep::kPop) return false;
    mivObject* const top = objects.InPlaceRun<true>(1);
    if (top == nullptr) return false;
    if (!top->HasPayload()) {
        objects.PopInPlace(1);
        return true;
    }
    if (!IsText(top->GetType())) return false;
    DropText(objects);
    return true;
}

// The walk's hold on its list let go at its end (as the command's end lets
// the state's list go).
[[gnu::noinline]] void LetGoInnerWalk(mivControl& c) {
    mivSequence* const list = c.other.GetSequence();
    const mivObject nil;
    std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&nil), sizeof nil);
    list->Release();
}

// A loop written in a body whose passes run at once (`o`, a PassStep of
// those passes, InnerLoopSpan), run as the elements' steps and the
// command's would run it, without the pushes of its operands and its body
// and without frames on the frame stack: the command's state as its first
// steps leave it (EnterPassesLoop, EnterWhileLoop) and its body's passes
// run at once over the frames of the step (RunPassesAtOnce), the loop left
// at once at its end (LoopEndsAfterPass). False, with nothing changed,
// where the elements must run as they stand (no first pass, operands of
// other kinds, a body whose passes do not run at once, a condition that
// does not only compute, the levels); false with the step's index
// kFramesEntered where the body's passes have stopped before the loop's
// end (EnterInnerLoopFrames). `walk`: the loop is a DO_WITH (the other
// loops' runs without its steps).
template <bool walk>
bool RunPassInnerLoop(const PassOperation& o, mivObjectStack& objects) {
    using namespace mivIntrinsic;
    const PassStep& p = static_cast<const PassStep&>(o);
    InnerLoop& v = *p.inner;
    mivInterpreter& interpreter = *p.interpreter;
    // (Each level of loops written in bodies runs its body's passes on the
    // native stack: a few levels at most, the loops deeper run in frames.)
    if (innerLevels == kInnerLevels) [[unlikely]] {
        StopOuterPasses(*p.frame->form);
        return false;
    }
    // Entered again in the run of passes in which its program was found to
    // hold (see InnerLoop::program): the body's form, the levels and the
    // condition's form as they were then.
    const bool again = v.run == passRuns && v.program->frame == &v.frames[1];
    if (!again) {
        const mivThreadedBody* const form = v.body->ValidThreadedForm();
        if ((form == nullptr || form != v.form || form->changes != v.formChanges ||
             !(form->passes || form->operation)) &&
            !InnerBodyFits(v, *p.frame->form))
            return false;
        // The levels of the command, the body, and the body's steps.
        if (interpreter.DepthRoom() < 6) return false;
    }
    mivControl& c = v.control;
    c.phase = 0;
    c.step = 0;
    if constexpr (walk) {
        if (!InnerWalkStarts(v, objects)) return false;
    } else if (v.code == DO_LOOPS) {
        int32_t count;
        if (!InnerOperand(v, 0, count) || count < 1) return false;
        c.counter = 0;
        c.end = count;
    } else if (v.code == DO_REPEAT) {
        // (No state but the body: its passes run until they stop, at a
        // BREAK's branch among them.)
        c.counter = 0;
        c.end = 0;
    } else if (v.code == DO_FOR) {
        int32_t end;
        int32_t start;
        int32_t step;
        if (!InnerOperand(v, 0, end) || !InnerOperand(v, 1, start) || !InnerOperand(v, 2, step) ||
            (step >= 0 ? start > end : start < end))
            return false;
        if (!objects.TryPushPlain<true>(mivType::INT, static_cast<uint32_t>(start))) return false;
        c.step = step;
        c.counter = start;
        c.end = end;
    } else {
        if (!again && AnswerFormOf(c.other) == nullptr) {
            // A condition that does more than compute: the loop runs as its
            // elements stand at every pass (see InnerBodyFits).
            if (mivSequence* condition = c.other.GetSequence();
                condition != nullptr && condition->ValidThreadedForm() != nullptr)
                StopOuterPasses(*p.frame->form);
            return false;
        }
        // (DO_WHILE's first answer: RunPassesAtOnce<true>.)
        c.phase = mivControlDetail::kBody;
    }
    interpreter.EnterCheckedFrameLevels(2);
    // (A walk's body is never one operation: InnerBodyFits.)
    if (!walk && v.form->operation) return RunInnerOperationPasses(p, v);
    mivBodyFrame& frame = v.frames[1];
    frame.index = 0;
    int32_t at;
    ++innerLevels;
    if (again && v.program->up == (c.step >= 0)) {
        // (A walk's last POP reads the list found at this entry.)
        if constexpr (walk) FindInnerWalk(*v.program, c);
        at = !walk && v.code == DO_WHILE ? RunKeptPasses<true>(*v.program, frame, interpreter, objects, c, v.room)
                                : RunKeptPasses<false>(*v.program, frame, interpreter, objects, c, v.room);
    } else {
        mivResult ran = mivRC::SUCCESS;
        at = !walk && v.code == DO_WHILE ? RunPassesAtOnce<true>(frame, interpreter, ran)
                                : RunPassesAtOnce<false>(frame, interpreter, ran);
        NoteInnerProgram(v, interpreter);
    }
    --innerLevels;
    // A loop written in this body has stopped before its end (its frames
    // noted): the body's frame goes on at that loop's command.
    if (at == kFramesEntered) at = stoppedInnerLoops.back().loop->command;
    assert(at >= 0 || at == kBreakChosen || at == kConditionEnded || at == kNotAnswered);
    // A walk's passes stop at its last POP at the walk's end: the POP as
    // its step runs it, and the walk ends.
    if constexpr (walk)
        if (at == frame.count - 1 && c.counter + 1 >= c.end && InnerWalkLastPop(frame, objects)) at = frame.count;
    if ((at == frame.count && (walk ? c.counter + 1 >= c.end : LoopEndsAfterPass(c, interpreter))) ||
        at == kBreakChosen || at == kConditionEnded) {
        interpreter.LeaveFrameLevels(2);
        if constexpr (walk) LetGoInnerWalk(c);
        return true;
    }
    if (at == kNotAnswered) {
        // (Nothing has run: the loop runs as its elements stand.)
        interpreter.LeaveFrameLevels(2);
        return false;
    }
    EnterInnerLoopFrames(p, v, at);
    const_cast<PassStep&>(p).index = kFramesEntered;
    return false;
}

// RunLoopsAtOnce's DO_LOOPS or DO_FOR (`code`) over a body whose passes
// run at once, its operands checked (`operands` of them in place, the body
// on top): the command's frame with its state as its first step leaves it
// (`step`, `counter`, `end`; DO_FOR's counter pushed), the body's object
// and its hold moved from the stack into the state, then the body's frame
// as the command's run of it enters it. The caller has checked the levels
// of the command, the body and its operation, and has seen the debug slot
// empty. kEntered; kEnded where DO_FOR's counter cannot be pushed (as the
// first step ends the command).
LoopsAtOnce EnterPassesLoop(uint32_t code, mivInterpreter& interpreter, mivFrameStack& frames,
                            mivObjectStack& objects, mivSequence& body, uint32_t operands, int32_t step,
                            int64_t counter, int64_t end, mivResult& result) {
    // (Room for both frames, made before anything changes.)
    if (frames.capacity() - frames.size() < 2) frames.reserve(frames.capacity() * 2 + 16);
    mivControl& c = EnterBegunLoop(interpreter, frames, code, objects.InPlaceRun<true>(1));
    c.step = step;
    c.counter = counter;
    c.end = end;
    objects.PopInPlace(operands);
    if (code == mivIntrinsic::DO_FOR) {
        if (const mivResult pushed = mivPushInt(objects, static_cast<int32_t>(counter)); pushed != mivRC::SUCCESS) {
            result = pushed;
            LeaveFrame(interpreter, frames);
            return LoopsAtOnce::kEnded;
        }
    }
    EnterBody<true>(interpreter, frames, body, mivBodyFrame::kObject, &c.body);
    return LoopsAtOnce::kEntered;
}

// DO_WHILE or DO_UNTIL (`code`) over a body whose passes run at once, its
// body on top of the object stack and its condition under it, where the
// condition only computes (mivThreadedBody::answer): the command's frame
// with its state as its steps leave it before the body's first pass (the
// operands moved from the stack into the state with their holds; DO_WHILE's
// condition answered at once, as the execution loop answers it), then the
// body's frame (kEntered); kEnded (SUCCESS) where the first answer ends the
// loop; kRun (`run`, the condition, next) where it cannot be had at once.
// kNo, with nothing changed, for anything else. The caller has checked the
// levels of the command, the body and its operation (the condition's and
// its operation's), and has seen the debug slot empty.
LoopsAtOnce EnterWhileLoop(uint32_t code, mivInterpreter& interpreter, mivFrameStack& frames,
                           mivObjectStack& objects, mivControlRun& run, mivResult& result) {
    mivObject* pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr) return LoopsAtOnce::kNo;
    mivSequence* const body = BodyOf(pair[1]);
    if (body == nullptr || body->GetCount() == 0 || pair[1].GetType() != mivType::PROC ||
        pair[0].GetType() != mivType::PROC || AnswerFormOf(pair[0]) == nullptr)
        return LoopsAtOnce::kNo;
    const mivThreadedBody* form = body->ValidThreadedForm();
    if (form == nullptr || form->operation || !form->passes) return LoopsAtOnce::kNo;
    if (frames.capacity() - frames.size() < 2) frames.reserve(frames.capacity() * 2 + 16);
    mivControl& c = EnterBegunLoop(interpreter, frames, code, &pair[1]);
    c.phase = mivControlDetail::kBody;
    // (The state's other object is NIL too: it takes the bytes and the hold.)
    std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&pair[0]), sizeof(mivObject));
    objects.PopInPlace(2);
    if (code == mivIntrinsic::DO_WHILE) {
        bool truth;
        if (!AnswerTruth(c.other, interpreter, objects, truth)) {
            c.phase = mivControlDetail::kCondition;
            run.object = &c.other;
            run.home = nullptr;
            return LoopsAtOnce::kRun;
        }
        if (!truth) {
            LeaveFrame(interpreter, frames);
            result = mivRC::SUCCESS;
            return LoopsAtOnce::kEnded;
        }
    }
    EnterBody<true>(interpreter, frames, *body, mivBodyFrame::kObject, &c.body);
    return LoopsAtOnce::kEntered;
}

// DO_WITH over a body (a PROC, not empty) on top of the object stack and
// the walked list (a SEQ, not empty, not the body) under it: the
// command's frame with its state as its start and first step leave it
// (the operands moved from the stack into the state with their holds, the
// list compacted, its first element pushed as the step pushes it), then,
// where the body's passes run at once, the body's frame (kEntered), else
// kRun (`run`: the body, as the first step runs it next). A walk entered
// in every pass of another loop starts without the command's general
// start and first step. kEnded (the push's code) where the element cannot
// be pushed, as the first step ends the command; kNo, with nothing
// changed, for anything else. The caller has checked the levels of the
// command and the body, and has seen the debug slot empty.
[[gnu::noinline]] LoopsAtOnce EnterWithLoop(mivInterpreter& interpreter, mivFrameStack& frames,
                                            mivObjectStack& objects, mivControlRun& run, mivResult& result) {
    mivObject* const pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr || pair[1].GetType() != mivType::PROC || pair[0].GetType() != mivType::SEQ)
        return LoopsAtOnce::kNo;
    mivSequence* const body = BodyOf(pair[1]);
    mivSequence* const list = pair[0].GetSequence();
    if (body == nullptr || body->GetCount() == 0 || list == nullptr || list == body || list->GetCount() == 0)
        return LoopsAtOnce::kNo;
    list->Compact();
    const mivObject* const element = list->At(0);
    if (element == nullptr) return LoopsAtOnce::kNo;
    if (frames.capacity() - frames.size() < 2) frames.reserve(frames.capacity() * 2 + 16);
    mivControl& c = EnterBegunLoop(interpreter, frames, mivIntrinsic::DO_WITH, &pair[1]);
    c.counter = 0;
    c.end = list->GetCount();
    // (The state's other object is NIL too: it takes the bytes and the hold.)
    std::memcpy(static_cast<void*>(&c.other), static_cast<const void*>(&pair[0]), sizeof(mivObject));
    objects.PopInPlace(2);
    // The first element, as the first step pushes it: the bytes of one that
    // owns nothing, else a copy.
    if (element->HasPayload() ? !PushElementCopy(*element, objects)
                              : objects.TryPushPlainCopy<true>(*element) == nullptr) {
        mivObject copy;
        copy = *element;
        if (const mivResult pushed = objects.Push(copy); pushed != mivRC::SUCCESS) {
            result = pushed;
            LeaveFrame(interpreter, frames);
            return LoopsAtOnce::kEnded;
        }
    }
    if (const mivThreadedBody* const form = body->ValidThreadedForm();
        form != nullptr && !form->operation && form->passes) {
        EnterBody<true>(interpreter, frames, *body, mivBodyFrame::kObject, &c.body);
        return LoopsAtOnce::kEntered;
    }
    run.object = &c.body;
    run.home = nullptr;
    return LoopsAtOnce::kRun;
}

// DO_LOOPS or DO_FOR (`code`) over a body that is one operation, with the
// body on top of the object stack and the command's INT operands under it
// (a loop written in a procedure: `do_loops { `x `:= `( `x `+ 1 `) } 3`):
// the operands popped as the command pops them, and the passes run at once
// (as RunHeldPasses runs them), the command's state kept here instead of
// in a frame of its own and a state of the control stack. Where a pass
// cannot run so, the state goes into the command's frame as the command
// would have it there (kRun: `run`, its body, is what it runs next). The
// caller has checked the levels of the command, the body and its
// operation, and has seen the debug slot empty. kNo, with nothing changed,
// where anything else is met (no first pass: a count of 0, an empty range;
// operands of other types; a body without a valid form or of more than one
// operation). A body whose passes run at once (mivThreadedBody::passes)
// gets the command's frame and its own at once, the command's state as its
// first step leaves it (kEntered; a loop entered in every pass of another
// starts without the command's general start and first step).
[[gnu::noinline]] LoopsAtOnce RunLoopsAtOnce(uint32_t code, mivInterpreter& interpreter, mivFrameStack& frames,
                                             mivObjectStack& objects, mivControlRun& run, mivResult& result) {
    // DO_LOOPS: the count, the body; DO_FOR: the end, the start, the step,
    // the body (a PROC).
    const bool counted = code == mivIntrinsic::DO_LOOPS;
    const uint32_t operands = counted ? 2 : 4;
    mivObject* pair = objects.InPlaceRun<true>(operands);
    if (pair == nullptr) return LoopsAtOnce::kNo;
    mivObject& top = pair[operands - 1];
    mivSequence* const body = BodyOf(top);
    if (body == nullptr || body->GetCount() == 0) return LoopsAtOnce::kNo;
    const mivThreadedBody* form = body->ValidThreadedForm();
    if (form == nullptr || !(form->operation || form->passes)) return LoopsAtOnce::kNo;
    // The command's state after its first step: the pass counter (DO_LOOPS:
    // the passes done; DO_FOR: the counter pushed for the pass), the step
    // and the end.
    int64_t counter;
    int32_t step = 0;
    int64_t end;
    // Whether the loop has come to its end (DO_LOOPS: the passes done;
    // DO_FOR: the counter past the end in the step's direction).
    const auto ended = [&] { return counted ? counter >= end : (step >= 0 ? counter > end : counter < end); };
    if (counted) {
        if (pair[0].GetType() != mivType::INT || pair[0].GetInt() < 1) return LoopsAtOnce::kNo;
        counter = 0;
        end = pair[0].GetInt();
    } else {
        if (top.GetType() != mivType::PROC || pair[0].GetType() != mivType::INT ||
            pair[1].GetType() != mivType::INT || pair[2].GetType() != mivType::INT)
            return LoopsAtOnce::kNo;
        step = pair[2].GetInt();
        counter = pair[1].GetInt();
        end = pair[0].GetInt();
        if (ended()) return LoopsAtOnce::kNo;
    }
    if (!form->operation) return EnterPassesLoop(code, interpreter, frames, objects, *body, operands, step, counter, end, result);
    // (The frame that a fall back to the command's frame needs, made before
    // anything changes, as the command's own start makes it first.)
    ReserveFrame(frames);
    // The body's object, popped: its bytes kept here with its hold, which
    // goes with the loop's end (or a throw) unless the command's frame
    // takes it.
    struct HeldBody {
        alignas(mivObject) unsigned char bytes[sizeof(mivObject)];
        mivSequence* sequence;
        ~HeldBody() {
            if (sequence != nullptr) sequence->Release();
        }
    } held;
    std::memcpy(held.bytes, static_cast<const void*>(&top), sizeof held.bytes);
    held.sequence = body;
    objects.PopInPlace(operands);
    // The passes (NextCountedPass's steps between them).
    const OperationRunner runner = kOperationRunners[form->steps[0].shape];
    mivHeldName* const names = form->held.get();
    for (;;) {
        if (!counted) {
            if (const mivResult pushed = mivPushInt(objects, static_cast<int32_t>(counter));
                pushed != mivRC::SUCCESS) {
                result = pushed;
                return LoopsAtOnce::kEnded;
            }
        }
        if (runner(form->first, interpreter, names) == 0) break;
        // (The passes change no sequence: the body's form holds.)
        assert(form->changes == body->GetChangeCount());
        counter += counted ? 1 : step;
        assert(counted || (end >= INT32_MIN && end <= INT32_MAX));
        if (ended()) break;
    }
    if (ended()) {
        result = mivRC::SUCCESS;
        return LoopsAtOnce::kEnded;
    }
    // A pass that cannot run at once (nothing of it has run; DO_FOR's
    // counter is pushed): the rest as the command's frame runs it.
    mivControl& c = EnterBegunLoop(interpreter, frames, code, held.bytes);
    c.step = step;
    c.counter = counter;
    c.end = end;
    held.sequence = nullptr;
    run.object = &c.body;
    run.home = nullptr;
    return LoopsAtOnce::kRun;
}

// A body that is a loop written in a procedure, its count and its loop's
// body (a PROC) its own elements (mivThreadedBody::calledLoop: `p := {
// `do_loops defr { `x `:= `( `x `+ 1 `) } 3 }`), run through its name: the passes
// run at once as RunLoopsAtOnce runs them after the two pushes of the
// elements (which the command pops again: they are never made), the loop's
// body held as its push holds it. kEnded: every pass has run (SUCCESS).
// kNo, with nothing changed, where the body must run as a frame (a count
// below 1, a loop's body without a valid form of one operation, a first
// pass that cannot run at once). kRun: the passes that could run have run
// and the next cannot: the called body's frame (at its DO_LOOPS, reported
// as `source`) and the command's frame are entered, the command's state
// as the command would have it there; `run`, its body, runs next. The
// caller has checked the levels of the name, the body, the command, the
// loop's body and its operation, and has seen the debug slot empty.
[[gnu::noinline]] LoopsAtOnce RunCalledLoop(mivInterpreter& interpreter, mivFrameStack& frames, mivSequence& called,
                                            const mivThreadedBody& calledForm, const mivObject& source,
                                            mivControlRun& run) {
    const mivObject* const e = calledForm.first;  // the count, the loop's body, DO_LOOPS
    const int32_t end = e[0].GetInt();
    if (end < 1) return LoopsAtOnce::kNo;
    // (Pushed, the PROC runs as a body: its push steps its action.)
    mivSequence* const body = e[1].GetSequence();
    if (body == nullptr || body->GetCount() == 0) return LoopsAtOnce::kNo;
    const mivThreadedBody* form = body->ValidThreadedForm();
    if (form == nullptr || !form->operation) return LoopsAtOnce::kNo;
    // (Room for the two frames a fall back needs, made before anything
    // changes.)
    if (frames.capacity() - frames.size() < 2) frames.reserve(frames.capacity() * 2 + 16);
    const OperationRunner runner = kOperationRunners[form->steps[0].shape];
    mivHeldName* const names = form->held.get();
    // The loop's body held as its push would hold it (an operation may let
    // go of the procedure that holds it), until the loop's end (or a throw)
    // unless the command's frame takes the hold; the procedure held as its
    // frame would hold it, and the entry's object as the frame would have
    // taken it (an operation may store into that entry).
    struct Hold {
        mivSequence* sequence;
        mivSequence* procedure;
        ~Hold() {
            if (sequence != nullptr) sequence->Release();
            procedure->Release();
        }
    } hold{body, &called};
    body->AddRef();
    called.AddRef();
    alignas(mivObject) unsigned char entered[sizeof(mivObject)];
    std::memcpy(entered, static_cast<const void*>(&source), sizeof entered);
    int32_t counter = 0;
    while (runner(form->first, interpreter, names) != 0) {
        // (The passes change no sequence: the body's form holds.)
        assert(form->changes == body->GetChangeCount());
        if (++counter == end) return LoopsAtOnce::kEnded;
    }
    if (counter == 0) return LoopsAtOnce::kNo;
    // A pass that cannot run at once (nothing of it has run): the rest as
    // the frames run it, the called body's at its DO_LOOPS, under the
    // command's.
    const bool framed =
        EnterBody<true>(interpreter, frames, called, mivBodyFrame::kEntry, reinterpret_cast<const mivObject*>(entered)) &&
        EnterControl(interpreter, frames);
    assert(framed);  // (the levels were checked, the room made)
    static_cast<void>(framed);
    frames.end()[-2].index = 2;
    mivControl& c = interpreter.Controls().Back();
    c.code = mivIntrinsic::DO_LOOPS;
    c.started = true;
    c.phase = 0;
    c.step = 0;
    c.counter = counter;
    c.end = end;
    // The loop's body object as its push makes it (as PushInPlace: its
    // bytes, the hold taken above, its action stepped).
    std::memcpy(static_cast<void*>(&c.body), static_cast<const void*>(&e[1]), sizeof(mivObject));
    c.body.AdvanceAction(mivAction::POBSTK);
    hold.sequence = nullptr;
    run.object = &c.body;
    run.home = nullptr;
    return LoopsAtOnce::kRun;
}

// The run-time library's "@:Dupl" run through its name (the levels of the
// name, its body and CUSTOM seen free): its code pushed and CUSTOM's run of
// command 10277, whose deep copy of an object that owns nothing is that
// object where it lies. The code's push is made and taken back where it
// lies, so that a stack that could not take it sends the run the general
// way. False, with nothing changed, where the body must run.
[[gnu::always_inline]] inline bool DeepCopyAtOnce(mivInterpreter& interpreter, mivObjectStack& objects) {
    if (!interpreter.ServesLibraryCommands()) return false;
    const mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr || top->HasPayload()) return false;
    void* code = objects.TryPushStorage<true>();
    if (code == nullptr) return false;
    mivObject::MakePlainAt(code, mivType::INT, 10277u);
    objects.PopInPlace(1);
    return true;
}

// The run of "@:~ExitDo" or "@:~DoNext" (command 17 with the code) through
// a name, as its body's elements would do it: the code and the command's
// number pushed and popped again (they are not kept), and the code the
// command answers given as the name's result. The caller is the execution
// loop and has seen room for the levels of the name, the body and the
// command. False, with nothing changed, where the elements must run.
[[gnu::always_inline]] inline bool ReturnCodeAtOnce(mivInterpreter& interpreter, mivObjectStack& objects) {
    if (!interpreter.ServesLibraryCommands() || &interpreter.GetCurrentStack() != &objects) return false;
    void* code = objects.TryPushStorage<true>();
    if (code == nullptr) return false;
    mivObject::MakePlainAt(code, mivType::INT, 0u);
    void* number = objects.TryPushStorage<true>();
    if (number == nullptr) {
        objects.PopInPlace(1);
        return false;
    }
    mivObject::MakePlainAt(number, mivType::INT, 17u);
    objects.PopInPlace(2);
    return true;
}

// The levels the run of "@:~Enter" through its name may enter (the name,
// its body, the check's IF_THEN, its condition, "@:~IsData" and what runs
// in it), with room to spare.
constexpr int32_t kEnterDataRoom = 16;

// The run-time library's "@:~Enter" run through its name (its levels seen
// free): where the object on top is a data value (a SEQ of one element, a
// DICT pushed onto the dictionary stack when it runs) and the check's name
// still stands for the library's "@:~IsData", the check passes without a
// run, and the dictionary goes onto the dictionary stack as GET, SWAP, POP
// and EXEC put it there: a copy pushed as the run of the DICT pushes it.
// `form`: the body's valid form. False, with nothing changed, where the
// body must run (anything else on top fails the check, as its run reports).
[[gnu::noinline]] bool EnterDataAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                       const mivThreadedBody& form) {
    if (&interpreter.GetCurrentStack() != &objects) return false;
    const mivObject* top = objects.Top();
    if (top == nullptr || top->GetType() != mivType::SEQ) return false;
    mivSequence& data = *top->GetSequence();
    if (data.GetCount() != 1) return false;
    const mivObject& dictionary = *data.At(0);
    if (dictionary.GetType() != mivType::DICT || dictionary.QueryAction() != mivAction::PDKSTK) return false;
    // The check's name, the first element of the condition of the list.
    const mivObject& check = *form.first[0].GetSequence()->At(0)->GetSequence()->At(0);
    const mivDictEntry* entry = NamedEntry(check, interpreter);
    if (entry == nullptr) return false;
    mivSequence* checkBody = BodyOf(entry->object);
    const mivThreadedBody* checkForm = checkBody != nullptr ? checkBody->ValidThreadedForm() : nullptr;
    if (checkForm == nullptr || checkForm->routine != mivRoutine::kIsData) return false;
    // The data value is held while its dictionary is pushed.
    mivObject value;
    if (objects.Pop(value) != mivRC::SUCCESS) return false;
    if (PushDictionaryCopy(*value.GetSequence()->At(0), interpreter) != mivRC::SUCCESS) throw std::bad_alloc();
    return true;
}

// The levels the run of "@:~Fields" through its name enters at most (the
// name, its body, DO_FOR, the pass, IF_THEN, the branch and PUT: seven), and
// one to spare.
constexpr int32_t kFieldsRoom = 8;

// What the comparison of "@:~Fields" answers for an element of the block
// against the list of its one kept command (ASN_DICT_ITEM), as Equal
// answers it: a command of that code (whatever its action), or a sequence
// of one such element. -1 where the answer needs Equal's walk (a sequence
// of one sequence).
[[gnu::always_inline]] inline int CompareWithKeptCommand(const mivObject& element, uint32_t code) {
    const auto isCommand = [code](const mivObject& o) {
        return o.GetType() == mivType::CMDI && o.GetUInt() == code;
    };
    if (!element.IsSequence()) return isCommand(element) ? 1 : 0;
    const mivSequence* inner = element.GetSequence();
    if (inner == nullptr || inner->GetCount() != 1) return 0;
    const mivObject& only = *inner->At(0);
    if (only.IsSequence()) return -1;
    return isCommand(only) ? 1 : 0;
}

// The run-time library's "@:~Fields" run through its name (its levels seen
// free), with a SEQ or PROC on top and the object stack current: the body's
// DO_FOR over the block's elements, each compared with the pass's list of
// one ASN_DICT_ITEM (as END_OP's EQUAL compares: see
// CompareWithKeptCommand) and replaced where it matches by the push of the
// branch's kept NEW_DICT_ITEM, as PUT replaces it (in place, the block's
// change count moved on); every pass leaves the stack as it found it, so
// the block is left on top. `form`: the body's valid form. False, with
// nothing changed, where the body must run: a debugger, another stack
// current, anything else on top, a nested block changed since the form was
// made, the block being the pass itself (which its run changes while it
// runs), or an element whose comparison walks deeper.
[[gnu::noinline]] bool FieldsAtOnce(mivInterpreter& interpreter, mivObjectStack& objects, mivSequence& body,
                                    mivThreadedBody& form, mivBodyFrame& running) {
    using namespace mivFieldsRoutine;
    if (mivDebugSlot != nullptr || &interpreter.GetCurrentStack() != &objects) return false;
    const mivObject* top = objects.Top();
    if (top == nullptr || !top->IsSequence() || top->GetSequence() == nullptr) return false;
    if (!FieldsBlocksHold(body, form.fieldsChanges, false)) return false;
    mivSequence& block = *top->GetSequence();
    const mivSequence& pass = *body.At(kPass)->GetSequence();
    if (&block == &pass) return false;
    const uint32_t code = pass.At(kCompared)->GetSequence()->At(0)->GetUInt();
    const int32_t count = block.GetCount();
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        const int answer = CompareWithKeptCommand(*block.At(i), code);
        if (answer < 0) return false;
        any = any || answer != 0;
    }
    if (!any) return true;
    // The kept command as its push leaves it (a CMDI owns nothing).
    const mivObject& kept = *pass.At(kBranches)->GetSequence()->At(kPut)->GetSequence()->At(0);
    for (int32_t i = 0; i < count; ++i) {
        if (CompareWithKeptCommand(*block.At(i), code) == 0) continue;
        mivObject value;
        std::memcpy(static_cast<void*>(&value), static_cast<const void*>(&kept), sizeof(mivObject));
        value.AdvanceAction(mivAction::POBSTK);
        block.EditAt(i)->TakeFrom(value);
    }
    // (The block may be the running body's: its frame finds its elements again.)
    if (running.sequence->GetChangeCount() != running.together) running.sideBySide = running.fast = 0;
    return true;
}

// "@:~Enter" (EnterDataAtOnce) or "@:~Fields" (FieldsAtOnce), whichever
// routine the form is, run through its name at once (its levels seen free:
// kEnterDataRoom covers both). One call for both keeps the execution loop's
// own code as it was.
[[gnu::noinline]] bool DataHelperAtOnce(mivInterpreter& interpreter, mivObjectStack& objects, mivSequence& body,
                                        mivThreadedBody& form, mivBodyFrame& running) {
    static_assert(kEnterDataRoom >= kFieldsRoom);
    if (form.routine == mivRoutine::kEnterData) return EnterDataAtOnce(interpreter, objects, form);
    return FieldsAtOnce(interpreter, objects, body, form, running);
}

// The run-time library's "@:~Leave" run through its name (the levels of the
// name, its body and a command seen free) with the object stack current:
// the dictionary on top of the dictionary stack taken off as SET_STACK 3
// and POP take it off (SET_STACK 1 leaves the object stack current again).
// False, with nothing changed, where the body must run.
[[gnu::always_inline]] inline bool LeaveAtOnce(mivInterpreter& interpreter, mivObjectStack& objects) {
    if (&interpreter.GetCurrentStack() != &objects) return false;
    mivObjectStack& dictionaries = interpreter.GetDictStack();
    const mivObject* top = dictionaries.Top();
    if (top == nullptr || top->GetType() != mivType::DICT || !dictionaries.InPlaceReady()) return false;
    interpreter.DropTopDictionary();
    return true;
}

// The field's name of a data path's step that reads or stores: a name
// that EXEC runs (a read) or a block of the name pushed and ASN_DICT_ITEM
// (a store: `stores` set), as a body's steps decode them. Null for any
// other step.
[[gnu::always_inline]] inline const plat::String* DataStepLabel(const mivObject& step, bool& stores) {
    if (step.GetType() == mivType::CMD && step.QueryAction() == mivAction::EXDICT) {
        stores = false;
        return &step.GetString();
    }
    if (step.GetType() != mivType::PROC || step.GetSequence() == nullptr) return nullptr;
    const mivSequence& block = *step.GetSequence();
    if (block.GetCount() != 2) return nullptr;
    const mivObject& label = *block.At(0);
    const mivObject& command = *block.At(1);
    if (label.GetType() != mivType::STR || label.QueryAction() != mivAction::POBSTK ||
        command.GetType() != mivType::CMDI || command.QueryAction() != mivAction::EXINTR ||
        command.GetUInt() != mivIntrinsic::ASN_DICT_ITEM)
        return nullptr;
    stores = true;
    return &label.GetString();
}

// A data path's last step that gives a field the result of an operator
// over its value (`a.x += e` and its kin, `a.x++`, `a.x--`): a block of
// the run-time library's "@:Dupl" (where the translator copies the value
// first), the field's name, a fold routine ("@:Add" and its kin) and the
// field's name assigned, with the value e below the block; or a block of
// the field's name kept as data and "@:Inc" or "@:Dec". The routines are
// found through the block's form (its kept names) with the dictionary
// stack as it is: the caller checks that no data value's dictionary on the
// path holds a field of their names (`names`). False where the block is
// anything else, its form is not made yet or a routine is not the
// library's.
struct FieldUpdate {
    mivThreadedBody* form = nullptr;      // the block's form
    const mivObject* label = nullptr;     // the field's name
    uint32_t op = 0;                      // the operator, the field's value its left operand
    bool byOne = false;                   // "@:Inc" or "@:Dec": the right operand 1, no value below
    const plat::String* names[2] = {};    // the routines' names (null: none)
};

// Whether a block's elements `e` (`count` of them) have the shape of an
// update's block (see FieldUpdate), its routines aside.
bool IsFieldUpdateShape(const mivObject* e, int32_t count) {
    const auto isName = [](const mivObject& o) {
        return o.GetType() == mivType::CMD && o.QueryAction() == mivAction::EXDICT;
    };
    // The field's name kept as data (pushed), then the routine.
    if (count == 2) return e[0].GetType() == mivType::CMD && e[0].QueryAction() == mivAction::POBSTK && isName(e[1]);
    // ["@:Dupl"] name fold "name" ASN_DICT_ITEM
    const int32_t first = count - 4;
    if (first == 1 && !isName(e[0])) return false;
    const mivObject& name = e[first];
    const mivObject& label = e[first + 2];
    const mivObject& command = e[first + 3];
    return isName(name) && isName(e[first + 1]) && label.GetType() == mivType::STR &&
           label.QueryAction() == mivAction::POBSTK && command.GetType() == mivType::CMDI &&
           command.QueryAction() == mivAction::EXINTR && command.GetUInt() == mivIntrinsic::ASN_DICT_ITEM &&
           name.GetString().View() == label.GetString().View();
}

[[gnu::noinline]] bool DecodeFieldUpdate(const mivObject& step, mivInterpreter& interpreter, FieldUpdate& out) {
    mivSequence* block = step.GetSequence();
    if (block == nullptr) return false;
    const int32_t count = block->GetCount();
    if (count != 2 && count != 4 && count != 5) return false;
    mivThreadedBody* form = ThreadedFormOf(*block);
    if (form == nullptr || form->count != count) return false;
    out.form = form;
    const mivObject* const e = block->At(0);
    // (The shape is the elements': the same while the form holds.)
    if (form->fieldUpdate < 0) form->fieldUpdate = IsFieldUpdateShape(e, count) ? 1 : 0;
    if (form->fieldUpdate == 0) return false;
    mivHeldName* const held = form->held.get();
    if (count == 2) {
        const mivThreadedBody* routine = HeldRoutine(e[1], interpreter, held + 1, mivRoutine::kIncrement, 0);
        if (routine == nullptr) {
            routine = HeldRoutine(e[1], interpreter, held + 1, mivRoutine::kDecrement, 0);
            if (routine == nullptr) return false;
            out.op = mivOp::SUB;
        } else {
            out.op = mivOp::ADD;
        }
        out.byOne = true;
        out.label = &e[0];
        out.names[0] = &e[1].GetString();
        out.names[1] = nullptr;
        return true;
    }
    const int32_t first = count - 4;
    // (The deep copy runs a command of the dispatcher's.)
    if (first == 1 && (!interpreter.ServesLibraryCommands() ||
                       HeldRoutine(e[0], interpreter, held, mivRoutine::kDeepCopy, 0) == nullptr))
        return false;
    const mivObject& fold = e[first + 1];
    const mivThreadedBody* routine =
        HeldRoutine(fold, interpreter, held + first + 1, mivRoutine::kFoldPair, kFoldPairElements);
    if (routine == nullptr) return false;
    out.op = routine->first[4].GetUInt();
    out.byOne = false;
    out.label = &e[first + 2];
    out.names[0] = &fold.GetString();
    out.names[1] = first == 1 ? &e[0].GetString() : nullptr;
    return true;
}

// Whether a data value's dictionary holds a field named like one of an
// update's routines (which the step's run would find there first).
[[gnu::always_inline]] inline bool HoldsRoutineName(mivDictionary& dictionary, const FieldUpdate& update) {
    for (const plat::String* name : update.names)
        if (name != nullptr && dictionary.Find(mivNameKey(name->View())) != nullptr) return true;
    return false;
}

// The dictionary of a data value (a SEQ of one DICT that EXEC pushes);
// null for any other object.
[[gnu::always_inline]] inline mivDictionary* DataDictionary(const mivObject& data) {
    if (data.GetType() != mivType::SEQ || data.GetSequence() == nullptr) return nullptr;
    mivSequence& holder = *data.GetSequence();
    if (holder.GetCount() != 1) return nullptr;
    const mivObject& dictObject = *holder.At(0);
    if (dictObject.GetType() != mivType::DICT || dictObject.QueryAction() != mivAction::PDKSTK) return nullptr;
    return dictObject.GetDictionary();
}

// A data path as a data path routine looks for its field: the data value's
// dictionary, the path's names after it (a SEQ of names; null: none), the
// field's name, and the texts of the routines an update's block runs (null:
// none), which the dictionaries must not hold as fields.
struct DataPathKey {
    mivDictionary* root;
    const mivSequence* path;
    const plat::String* label;
    const plat::String* routines[2];
};

// The slot of `memos` for a path that its first choice `home` is not for:
// the path's own slot elsewhere, else a free one, else the slots in turn.
// Paths whose first choices meet (which hangs on where their texts lie in
// memory) thus keep a slot each instead of taking the one slot in turn.
[[gnu::noinline]] mivDataPathMemo& OtherDataPathMemo(mivDataPathMemo* memos, const DataPathKey& key, int32_t home) {
    const char16_t* const label = key.label->c_str();
    mivDataPathMemo* free = nullptr;
    for (int32_t i = 0; i < mivDataPathMemo::kSlots; ++i) {
        mivDataPathMemo& memo = memos[(home + i) & (mivDataPathMemo::kSlots - 1)];
        if (memo.label == label && memo.path == key.path) return memo;
        if (free == nullptr && memo.label == nullptr) free = &memo;
    }
    if (free == nullptr) free = &memos[memos[0].turn++ & (mivDataPathMemo::kSlots - 1)];
    free->label = label;
    free->path = key.path;
    free->steps = -1;
    return *free;
}

// The memo of `form` (a data path routine's) that a path of this field's
// name and path sequence is noted in.
[[gnu::always_inline]] inline mivDataPathMemo& DataPathMemoOf(mivThreadedBody& form, const DataPathKey& key) {
    if (form.dataPaths == nullptr) [[unlikely]]
        form.dataPaths = std::make_unique<mivDataPathMemo[]>(static_cast<size_t>(mivDataPathMemo::kSlots));
    const uintptr_t mix = reinterpret_cast<uintptr_t>(key.label->c_str()) ^ reinterpret_cast<uintptr_t>(key.path);
    const int32_t home = static_cast<int32_t>(((mix >> 4) ^ (mix >> 10)) & (mivDataPathMemo::kSlots - 1));
    mivDataPathMemo& memo = form.dataPaths[home];
    if (memo.label == key.label->c_str() && memo.path == key.path) [[likely]]
        return memo;
    return OtherDataPathMemo(form.dataPaths.get(), key, home);
}

// The field the memo noted for the path, where every dictionary along it
// keeps the version noted (and, with kUnnamed, an empty name) and every
// step still holds a data value that pushes itself; else null.
template <bool kUnnamed>
[[gnu::always_inline]] inline mivDictEntry* RecalledField(const mivDataPathMemo& memo, const DataPathKey& key) {
    const int32_t steps = key.path != nullptr ? key.path->GetCount() : 0;
    const auto text = [](const plat::String* s) { return s != nullptr ? s->c_str() : nullptr; };
    if (memo.steps != steps || memo.versions[0] != key.root->GetVersion() ||
        memo.names[steps].c_str() != key.label->c_str() || memo.routines[0] != text(key.routines[0]) ||
        memo.routines[1] != text(key.routines[1]) || (kUnnamed && !key.root->name.IsEmpty()))
        return nullptr;
    for (int32_t i = 0; i < steps; ++i) {
        const mivObject& name = *key.path->At(i);
        if (name.GetType() != mivType::CMD || name.QueryAction() != mivAction::EXDICT ||
            name.GetString().c_str() != memo.names[i].c_str())
            return nullptr;
        // (The entry is the one found in a dictionary of the version seen.)
        const mivObject& value = memo.entries[i]->object;
        if (value.QueryAction() != mivAction::POBSTK) return nullptr;
        const mivDictionary* next = DataDictionary(value);
        if (next == nullptr || next->GetVersion() != memo.versions[i + 1] || (kUnnamed && !next->name.IsEmpty()))
            return nullptr;
    }
    return memo.entries[steps];
}

// The field the path leads to, found name by name where the memo does not
// hold it (and noted there when found): each step a field of the data
// value before it holding a data value that pushes itself, the field an
// entry of the last data value's dictionary; every dictionary along it
// `plain` (the routine's checks of their entries and names). Null where
// the path is no such path.
template <typename Plain>
[[gnu::noinline]] mivDictEntry* FindDataPath(mivDataPathMemo& memo, const DataPathKey& key, Plain plain) {
    memo.steps = -1;
    const int32_t steps = key.path != nullptr ? key.path->GetCount() : 0;
    const bool noted = steps <= mivDataPathMemo::kMostSteps;
    mivDictionary* dictionary = key.root;
    if (!plain(*dictionary)) return nullptr;
    for (int32_t i = 0; i < steps; ++i) {
        const mivObject& name = *key.path->At(i);
        if (name.GetType() != mivType::CMD || name.QueryAction() != mivAction::EXDICT) return nullptr;
        mivDictEntry* entry = dictionary->Find(mivNameKey(name.GetString().View()));
        if (entry == nullptr || entry->object.QueryAction() != mivAction::POBSTK) return nullptr;
        if (noted) {
            // (The version after the look-up, which may have made the index.)
            memo.versions[i] = dictionary->GetVersion();
            memo.entries[i] = entry;
            memo.names[i].ShareOf(name.GetString());
        }
        dictionary = DataDictionary(entry->object);
        if (dictionary == nullptr || !plain(*dictionary)) return nullptr;
    }
    mivDictEntry* field = dictionary->Find(mivNameKey(key.label->View()));
    if (field == nullptr || !noted) return field;
    memo.versions[steps] = dictionary->GetVersion();
    memo.entries[steps] = field;
    memo.names[steps].ShareOf(*key.label);
    for (int32_t i = 0; i < 2; ++i) {
        memo.routineNames[i] = key.routines[i] != nullptr ? *key.routines[i] : plat::String();
        memo.routines[i] = key.routines[i] != nullptr ? memo.routineNames[i].c_str() : nullptr;
    }
    memo.steps = steps;
    return field;
}

// The field (an entry of the data value's dictionary that the update
// names) where its value is a number or (for an addition of a value) a
// text that pushes itself; else null.
[[gnu::always_inline]] inline mivDictEntry* UpdatedValue(const FieldUpdate& update, mivDictEntry* field) {
    if (field == nullptr) return nullptr;
    const mivObject& value = field->object;
    const uint8_t type = value.GetType();
    const bool number = type == mivType::INT || type == mivType::DEC;
    if ((!number && (type != mivType::STR || update.byOne || update.op != mivOp::ADD)) ||
        value.QueryAction() != mivAction::POBSTK)
        return nullptr;
    return field;
}

// The update done on the field (its entry in a data value's dictionary
// that the caller checked): `run` holds the value (unless the update is by
// one) and the `above` objects of the path over it, which are let go as the
// step's run lets them go, the field's value replaced by the result as the
// assignment leaves it. False, with nothing changed, where the operator is
// not done in place (a value of another kind, a division by 0, a text
// shared with another holder).
[[gnu::noinline]] bool UpdateFieldAtOnce(mivObjectStack& objects, mivDictEntry& field, const FieldUpdate& update,
                                         int32_t above, mivInterpreter& interpreter) {
    const int32_t count = above + (update.byOne ? 0 : 1);
    mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(count));
    if (run == nullptr) return false;
    uint8_t type = mivType::INT;
    uint64_t raw = 0;
    bool folded;
    if (update.byOne) {
        mivObject one;
        mivObject::MakePlainAt(&one, mivType::INT, 1u);
        folded = mivFoldValues(update.op, field.object, one, type, raw);
        if (!folded) return false;
    } else {
        folded = mivFoldValues(update.op, field.object, run[0], type, raw);
        if (!folded && (!IsOperandData(run[0].GetType()) ||
                        !AppendInPlace(&field.object, &run[0], update.op, *update.label, &field, interpreter)))
            return false;
    }
    // The objects are let go after the field is written (the data value may
    // hold the dictionary last).
    mivObject gone[4];
    assert(count <= 4);
    for (int32_t i = 0; i < count; ++i) gone[i].TakeDroppedBytes(run[i]);
    objects.PopInPlace(static_cast<uint32_t>(count));
    if (folded) StorePlain(field.object, type, raw);
    return true;
}

// The levels "@:DoData" run through its name may stand for: its name and
// body, "@:~Enter" with its check, EXEC and the step it runs (a name and
// its body, or a block that pushes a name and assigns), with room to spare.
constexpr int32_t kDoDataRoom = 2 + kEnterDataRoom + 6;

// The C++ levels an update of a field nests in as EXEC runs its block (the
// block, the routine and the name it runs, with room to spare).
constexpr int32_t kUpdateNativeLevels = 8;

// "@:~Enter" and its check, and "@:~Leave", the library's: the helpers
// "@:DoData" (its valid form `form`) runs.
[[gnu::always_inline]] inline bool DataHelpersAreTheLibrarys(const mivThreadedBody& form, mivInterpreter& interpreter) {
    const mivObject* const e = form.first;
    const mivThreadedBody* enter = HeldRoutine(e[0], interpreter, form.held.get(), mivRoutine::kEnterData, 0);
    if (enter == nullptr) return false;
    // (The check's name is kept in the place of EXEC, which no name uses.)
    const mivObject& check = *enter->first[0].GetSequence()->At(0)->GetSequence()->At(0);
    return check.GetType() == mivType::CMD &&
           HeldRoutine(check, interpreter, form.held.get() + 1, mivRoutine::kIsData, 0) != nullptr &&
           HeldRoutine(e[2], interpreter, form.held.get() + 2, mivRoutine::kLeave, 0) != nullptr;
}

// The field of a's dictionary that "@:DoData" (its form `form`) reads,
// stores or updates (`update`: null, or the update's routines), through
// the form's memo: a's own entry of the name, where a's dictionary holds
// no field named "@:~Leave" (looked up with it on top) or like the
// update's routines. Null for none.
[[gnu::always_inline]] inline mivDictEntry* DataValueField(mivThreadedBody& form, mivDictionary& dictionary,
                                                           const plat::String& label, const FieldUpdate* update) {
    const DataPathKey key{&dictionary, nullptr, &label,
                          {update != nullptr ? update->names[0] : nullptr, update != nullptr ? update->names[1] : nullptr}};
    mivDataPathMemo& memo = DataPathMemoOf(form, key);
    if (mivDictEntry* field = RecalledField<false>(memo, key)) return field;
    return FindDataPath(memo, key, [update](mivDictionary& d) {
        static const mivNameKey leaveKey(u"@:~Leave");  // (as the routine spells it)
        return d.Find(leaveKey) == nullptr && (update == nullptr || !HoldsRoutineName(d, *update));
    });
}

// The run-time library's "@:DoData" run through its name (its levels seen
// free) where it reads or stores a field of a data value: [.. `x a] leaves
// the INT or DEC data of a's field x, [.. value { "x" := } a] stores the
// value into a's field x, as "@:~Enter", EXEC and "@:~Leave" would with a's
// dictionary on top of the dictionary stack, with no dictionary pushed:
// the field is a's own entry of the name (found first on top). `form`: the
// routine's valid form. False, with nothing changed, where the body must
// run: no data value, another step, a field a's dictionary does not hold or
// whose value is no number, "@:~Enter", its check or "@:~Leave" no longer
// the library's routines (or the last a field of a), the nesting bounds
// near.
[[gnu::noinline]] bool UpdateDataFieldAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                             mivThreadedBody& form, mivDictionary& dictionary,
                                             const mivObject& step);

[[gnu::noinline]] bool DoDataAtOnce(mivInterpreter& interpreter, mivObjectStack& objects, mivThreadedBody& form) {
    if (mivDebugSlot != nullptr || &interpreter.GetCurrentStack() != &objects || !objects.InPlaceReady<true>())
        return false;
    mivObject* pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr) return false;
    // The data value on top.
    mivDictionary* dictionary = DataDictionary(pair[1]);
    if (dictionary == nullptr) return false;
    const mivObject& step = pair[0];
    bool stores = false;
    const plat::String* label = DataStepLabel(step, stores);
    if (label == nullptr)
        return step.GetType() == mivType::PROC && UpdateDataFieldAtOnce(interpreter, objects, form, *dictionary, step);
    mivDictEntry* field = DataValueField(form, *dictionary, *label, nullptr);
    if (field == nullptr) return false;
    const mivObject& fieldValue = field->object;
    if (!stores && ((fieldValue.GetType() != mivType::INT && fieldValue.GetType() != mivType::DEC) ||
                    fieldValue.QueryAction() != mivAction::POBSTK))
        return false;
    if (!DataHelpersAreTheLibrarys(form, interpreter)) return false;
    // (The body's steps nest in C++ as EXEC runs them.)
    if (!interpreter.ChargeNativeLevels(4)) return false;
    interpreter.ReleaseNativeLevels(4);
    if (stores) {
        mivObject* run = objects.InPlaceRun<true>(3);
        if (run == nullptr) return false;
        // The value's bytes move into the field; the block and the data
        // value are let go (the dictionary, where a held it last, with them).
        mivObject block;
        mivObject value;
        block.TakeDroppedBytes(run[1]);
        value.TakeDroppedBytes(run[2]);
        objects.PopInPlace(3);
        field->object.TakeDroppedBytes(run[0]);
        return true;
    }
    mivObject result;
    std::memcpy(static_cast<void*>(&result), static_cast<const void*>(&fieldValue), sizeof(mivObject));
    pair[1].Clear();
    pair[0].Clear();
    objects.PopInPlace(2);
    if (objects.TryPushPlainCopy<true>(result) == nullptr && objects.Push(result) != mivRC::SUCCESS)
        throw std::bad_alloc();
    return true;
}

// DoDataAtOnce for a step that updates a field of a's dictionary
// (DecodeFieldUpdate): the field given the result as the block's run
// gives it, the value (where there is one), the block and a let go.
// False, with nothing changed, as DoDataAtOnce refuses, and where a's
// dictionary holds a field named like a routine of the block.
[[gnu::noinline]] bool UpdateDataFieldAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                             mivThreadedBody& form, mivDictionary& dictionary,
                                             const mivObject& step) {
    FieldUpdate update;
    if (!DecodeFieldUpdate(step, interpreter, update)) return false;
    mivDictEntry* field = UpdatedValue(update, DataValueField(form, dictionary, update.label->GetString(), &update));
    if (field == nullptr || !DataHelpersAreTheLibrarys(form, interpreter)) return false;
    // (The block's routine and the name it runs nest in C++ as EXEC runs them.)
    if (!interpreter.ChargeNativeLevels(kUpdateNativeLevels)) return false;
    interpreter.ReleaseNativeLevels(kUpdateNativeLevels);
    return UpdateFieldAtOnce(objects, *field, update, 2, interpreter);
}

// The levels "@:DoDataN" run through its name may stand for: its name and
// body, NEW_DICT, "@:~Enter" with its check, DO_WITH with its body, EXEC and
// the names and bodies it runs, the removal of the dictionaries, with room
// to spare.
constexpr int32_t kDoDataNRoom = 2 + 4 + kEnterDataRoom + 10;

// The run-time library's "@:DoDataN" run through its name (its levels seen
// free) over a path of names (a.b.c...) whose every step is a field of the
// data value before it that holds a data value, ending in a read of a field
// that holds a number or a store into a field the last data value holds:
// [.. step [ `b ... ] a] as DoDataAtOnce does it for the last data value,
// with no dictionary pushed (the path's mark dictionary, each data value's
// dictionary, their removal). `form`: the routine's valid form. False,
// with nothing changed, where the body must run: a step of the path that
// is no such field, a data value's dictionary named as the path's mark or
// holding a field named like "@:~Enter" or its check (looked up with it on
// top), "@:~Enter" or its check no longer the library's, the nesting bounds
// near, a dispatcher that does not serve the library's commands, and
// anything DoDataAtOnce refuses. The path is found through the form's
// memo (see mivDataPathMemo).
// (Made for a step that reads or stores, and for one that updates: kUpdate.)
template <bool kUpdate>
[[gnu::noinline]] bool DoDataNAtOnceAs(mivInterpreter& interpreter, mivObjectStack& objects, mivThreadedBody& form);
[[gnu::always_inline]] inline bool DoDataNAtOnce(mivInterpreter& interpreter, mivObjectStack& objects,
                                                 mivThreadedBody& form) {
    return DoDataNAtOnceAs<false>(interpreter, objects, form);
}
template <bool kUpdate>
[[gnu::noinline]] bool DoDataNAtOnceAs(mivInterpreter& interpreter, mivObjectStack& objects, mivThreadedBody& form) {
    // (The removal of the path's dictionaries runs a command of the
    // dispatcher's: CUSTOM 140.)
    if (mivDebugSlot != nullptr || !interpreter.ServesLibraryCommands() || &interpreter.GetCurrentStack() != &objects ||
        !objects.InPlaceReady<true>())
        return false;
    mivObject* run = objects.InPlaceRun<true>(3);
    if (run == nullptr) return false;
    mivDictionary* dictionary = DataDictionary(run[2]);
    if (dictionary == nullptr || run[1].GetType() != mivType::SEQ || run[1].GetSequence() == nullptr) return false;
    const mivObject* const e = form.first;
    const mivObject& step = run[0];
    bool stores = false;
    FieldUpdate update;
    const plat::String* label;
    if constexpr (kUpdate) {
        if (!DecodeFieldUpdate(step, interpreter, update)) return false;
        label = &update.label->GetString();
    } else {
        label = DataStepLabel(step, stores);
        // A block that is no plain store of a name may update the field.
        if (label == nullptr)
            return step.GetType() == mivType::PROC && step.GetSequence() != nullptr &&
                   DoDataNAtOnceAs<true>(interpreter, objects, form);
    }
    const DataPathKey key{dictionary, run[1].GetSequence(), label,
                          {kUpdate ? update.names[0] : nullptr, kUpdate ? update.names[1] : nullptr}};
    mivDataPathMemo& memo = DataPathMemoOf(form, key);
    mivDictEntry* field = RecalledField<true>(memo, key);
    if (field == nullptr) {
        field = FindDataPath(memo, key, [&update](mivDictionary& d) {
            // (The names "@:~Enter" and its check as the routine spells them.)
            static const mivNameKey enterKey(u"@:~Enter");
            static const mivNameKey checkKey(u"@:~IsData");
            return d.name.IsEmpty() && d.Find(enterKey) == nullptr && d.Find(checkKey) == nullptr &&
                   (!kUpdate || !HoldsRoutineName(d, update));
        });
        if (field == nullptr) return false;
    }
    if constexpr (kUpdate) {
        if (UpdatedValue(update, field) == nullptr) return false;
    } else if (!stores && ((field->object.GetType() != mivType::INT && field->object.GetType() != mivType::DEC) ||
                           field->object.QueryAction() != mivAction::POBSTK)) {
        return false;
    }
    const mivObject& fieldValue = field->object;
    // "@:~Enter" (also in the body of the path's steps) and its check, the
    // library's.
    const mivThreadedBody* enter = HeldRoutine(e[3], interpreter, form.held.get() + 3, mivRoutine::kEnterData, 0);
    if (enter == nullptr) return false;
    // (The check's name is kept in the place of the first element, a
    // number, which no name uses.)
    const mivObject& check = *enter->first[0].GetSequence()->At(0)->GetSequence()->At(0);
    if (check.GetType() != mivType::CMD ||
        HeldRoutine(check, interpreter, form.held.get(), mivRoutine::kIsData, 0) == nullptr)
        return false;
    // (DO_WITH, its body and the steps nest in C++.)
    constexpr int32_t nested = kUpdate ? 4 + kUpdateNativeLevels : 8;
    if (!interpreter.ChargeNativeLevels(nested)) return false;
    interpreter.ReleaseNativeLevels(nested);
    if (kUpdate) return UpdateFieldAtOnce(objects, *field, update, 3, interpreter);
    if (stores) {
        mivObject* all = objects.InPlaceRun<true>(4);
        if (all == nullptr) return false;
        // The value's bytes move into the field; the block, the path and the
        // data value are let go (the dictionaries, where they held them
        // last, with them).
        mivObject block;
        mivObject names;
        mivObject value;
        block.TakeDroppedBytes(all[1]);
        names.TakeDroppedBytes(all[2]);
        value.TakeDroppedBytes(all[3]);
        objects.PopInPlace(4);
        field->object.TakeDroppedBytes(all[0]);
        return true;
    }
    mivObject result;
    std::memcpy(static_cast<void*>(&result), static_cast<const void*>(&fieldValue), sizeof(mivObject));
    run[2].Clear();
    run[1].Clear();
    run[0].Clear();
    objects.PopInPlace(3);
    if (objects.TryPushPlainCopy<true>(result) == nullptr && objects.Push(result) != mivRC::SUCCESS)
        throw std::bad_alloc();
    return true;
}

// A body that is one kFoldPair step over all its elements (mivRoutine::
// kFoldPair: the run-time library's "@:Add" and its kin) run through its
// name, its levels (the
// name's, the body's and the step's two) seen free: the two top objects
// folded where they lie, as the step folds them in the body's frame. False,
// with nothing changed, where the body must run as a frame.
[[gnu::always_inline]] inline bool FoldPairBodyAtOnce(const mivSequence& body, const mivThreadedBody& form,
                                                      mivInterpreter& interpreter, mivObjectStack& objects) {
    if (body.GetCount() != kFoldPairElements || &interpreter.GetCurrentStack() != &objects ||
        !interpreter.GetOperatorStack().InPlaceReady<true>())
        return false;
    mivObject* pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr) return false;
    uint8_t type;
    uint64_t raw;
    if (!mivFoldValues(form.first[4].GetUInt(), pair[1], pair[0], type, raw)) return false;
    objects.PopInPlace(1);
    mivObject::MakePlainAt(pair, type, raw);  // over an INT or DEC: nothing owned
    return true;
}

// The run-time library's append ("@:Append", mivRoutine::kAppend: its
// check "@:~NeedContainer" run through its name, then the fold of the two
// top objects by ADD and the drop of the result) run through its name,
// where the top is a sequence: the object under it moves into the sequence
// as its last element and both leave the stack, as the check (which finds
// a container and fails nothing), the fold (the sequence takes the object
// in, the sequence object is its result) and the drop leave them. The
// check must still be the library's under its name. False, with nothing
// changed, for any other top (the check or the fold may fail or do
// something else), a MARK under it, another stack current, or the
// dispatcher not serving the drop.
[[gnu::noinline]] bool AppendBodyAtOnce(const mivSequence& body, const mivThreadedBody& form,
                                        mivInterpreter& interpreter, mivObjectStack& objects) {
    if (mivDebugSlot != nullptr || !interpreter.ServesLibraryCommands() ||
        &interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
        return false;
    mivObject* pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr || pair[1].GetType() != mivType::SEQ ||
        (pair[0].GetType() == mivType::MARK && pair[0].GetUInt() == 0))
        return false;
    mivSequence* const sequence = pair[1].GetSequence();
    if (sequence == nullptr ||
        HeldRoutine(*body.At(0), interpreter, form.held.get(), mivRoutine::kNeedContainer, 2) == nullptr)
        return false;
    sequence->MoveIn(pair[0]);  // (the object's slot left owning nothing)
    // The drop of the fold's result: where another reference keeps the
    // sequence (the name it was pushed from), one count down where it lies,
    // as Clear takes it (nothing is destroyed).
    if (sequence->GetRefCount() > 1) {
        pair[1].SetType(mivType::NIL);
        pair[1].ResetPosition();
        sequence->Release();
    } else {
        pair[1].Clear();
    }
    objects.PopInPlace(2);
    return true;
}

// The run-time library's element read ("@:GetElm", mivRoutine::kGetElement:
// a swap, its helper "@:~Path" run through its name, a swap and command
// 10280) run through its name, where the top is a sequence and the object
// under it an INT position within it (or a path of that one position): a
// copy of that element takes the position's place and the sequence leaves
// the stack, as the helper (which makes the position a path of one) and the
// command (which walks that path and pushes a copy of the element) leave
// them. The helper must still be the
// library's under its name. False, with nothing changed, for any other
// operands (a longer path, a position outside the sequence, another type:
// the command answers NULL or fails), another stack current, a debugger
// attached, or the dispatcher not serving the command.
[[gnu::noinline]] bool GetElementBodyAtOnce(const mivSequence& body, const mivThreadedBody& form,
                                            mivInterpreter& interpreter, mivObjectStack& objects) {
    if (mivDebugSlot != nullptr || !interpreter.ServesLibraryCommands() ||
        &interpreter.GetCurrentStack() != &objects || !interpreter.GetOperatorStack().InPlaceReady<true>())
        return false;
    mivObject* pair = objects.InPlaceRun<true>(2);
    if (pair == nullptr || pair[1].GetType() != mivType::SEQ) return false;
    // The position: an INT, or a path of one INT (which the helper leaves
    // as it is and the command walks the same way).
    const mivObject* position = &pair[0];
    if (position->GetType() == mivType::SEQ) {
        const mivSequence* path = position->GetSequence();
        if (path == nullptr || path->GetCount() != 1) return false;
        position = path->At(0);
    }
    if (position->GetType() != mivType::INT) return false;
    const mivSequence* const sequence = pair[1].GetSequence();
    const int64_t index = static_cast<int64_t>(position->GetInt()) - 1;
    if (sequence == nullptr || index < 0 || index >= sequence->GetCount() ||
        HeldRoutine(*body.At(1), interpreter, form.held.get() + 1, mivRoutine::kPath, 2) == nullptr)
        return false;
    pair[0] = *sequence->At(static_cast<int32_t>(index));  // (the path, if any, let go)
    pair[1].Clear();                                       // the sequence let go, as the command's pop
    objects.PopInPlace(1);
    return true;
}

// Command 130: a name (CMD) on top made a text (STR) of its characters
// (mivInterpreter::CustomLeavesNamesAlone).
constexpr uint32_t kNameTextCode = 130;

// The run-time library's "@:Inc" and "@:Dec" (mivRoutine::kIncrement,
// kDecrement: the name on top run, 1 added or taken away, the name made a
// text by command 130 and the result assigned to it) run through their
// names, where the top is a name (CMD) whose entry holds an INT or DEC that
// its run pushes as it is: the entry takes the result where it lies and the
// name leaves the stack, as the body's steps leave them. The entry the run
// reads is the one the assignment writes (nothing else runs between), and
// only its value changes: no name's binding does, so the name stamp stays.
// False, with nothing changed, for any other top (a linked name, a text, a
// name bound to nothing, to a body or to a value of another type), another
// stack current, a debugger attached or command 130 not the dispatcher's
// own (DirectCustom gives none).
[[gnu::noinline]] bool StepByOneAtOnce(mivRoutine routine, mivInterpreter& interpreter, mivObjectStack& objects) {
    if (mivDebugSlot != nullptr || &interpreter.GetCurrentStack() != &objects ||
        !interpreter.GetOperatorStack().InPlaceReady<true>() || interpreter.DirectCustom(kNameTextCode) == nullptr)
        return false;
    mivObject* top = objects.InPlaceRun<true>(1);
    if (top == nullptr || top->GetType() != mivType::CMD) return false;
    mivDictEntry* entry = interpreter.FindNameEntry(top->GetString());
    if (entry == nullptr || entry->object.QueryAction() != mivAction::POBSTK) return false;
    const uint8_t held = entry->object.GetType();
    if (held != mivType::INT && held != mivType::DEC) return false;
    mivObject one;
    mivObject::MakePlainAt(&one, mivType::INT, 1u);
    uint8_t type = mivType::INT;
    uint64_t raw = 0;
    if (!mivFoldValues(routine == mivRoutine::kIncrement ? mivOp::ADD : mivOp::SUB, entry->object, one, type, raw))
        return false;
    mivObject name;
    name.TakeDroppedBytes(*top);  // (released once the entry is written, as the assignment releases it)
    objects.PopInPlace(1);
    StorePlain(entry->object, type, raw);
    return true;
}

// The name stamp once kNewDict has pushed NEW_DICT's dictionary from the
// stamp `before`: an empty dictionary on top hides no name, so the state
// gets a stamp of its own (the names kept over calls stay kept, see
// mivInterpreter::KeptOverCalls), which the dictionary's drop gives back
// (kDropDict, StampBeforeTopPush) while nothing else has moved it.
[[gnu::noinline]] void NewDictPushed(mivInterpreter& interpreter, uint64_t before) {
    const mivObject* top = interpreter.GetDictStack().At(0);  // (the top, read inline)
    mivDictionary* pushed = top != nullptr && top->GetType() == mivType::DICT ? top->GetDictionary() : nullptr;
    if (pushed == nullptr || pushed->GetCount() != 0 || pushed->callOwner == nullptr ||
        &interpreter.GetCurrentStack() != &interpreter.GetObjectStack()) {
        NamesMayHaveChanged(interpreter);
        return;
    }
    pushed->pushStampBefore = before;
    // A push of this dictionary's storage from the same state as before:
    // the stamp that push gave (the state then and now has the same names;
    // the stamp `before` is one given since the stamp last moved, so the
    // stamp remembered with it was too).
    if (pushed->newDictBefore != before) {
        pushed->newDictBefore = before;
        pushed->newDictAfter = interpreter.NewNameStamp();
    }
    pushed->liveStamp = pushed->newDictAfter;
    pushed->liveVersion = pushed->GetVersion();
    interpreter.SetNameStamp(pushed->liveStamp);
}

// The name stamp once kAddEntry has appended an entry to the dictionary on
// top, `live` whether the stamp before was the one the dictionary's push
// and the entries added since left, `edits` mivCallDictionaryEdits before:
// where the name was already among those added to call dictionaries (the
// edits stay) and among the locals noted so (no name kept over calls is one
// of those: mivInterpreter::NoteStampedLocal), the state with the entry
// gets a stamp of its own, which the dictionary's drop may give back.
[[gnu::noinline]] void EntryAddedOnTop(mivInterpreter& interpreter, mivDictionary& dictionary, bool live,
                                       uint64_t edits, const mivDictEntry& added) {
    if (live && edits == mivCallDictionaryEdits && dictionary.callOwner != nullptr) {
        // The same local added in the same state as the last time, into
        // the same place (the shape, the entry): the stamp given then.
        // (Such a memo is made only once the name is among the locals
        // noted, which stay noted, and the same shape has the same name at
        // that place: no need to note it again.)
        const int32_t slot = dictionary.GetCount() - 1;
        const uint64_t shape = dictionary.GetShape();
        const bool remembered = slot < mivDictionary::kAddedLocals && shape != 0;
        if (remembered) {
            const mivDictionary::AddedLocal& memo = dictionary.addedLocals[slot];
            if (memo.before == interpreter.NameStamp() && memo.shape == shape && memo.entry == &added) {
                dictionary.liveStamp = memo.after;
                dictionary.liveVersion = dictionary.GetVersion();
                interpreter.SetNameStamp(memo.after);
                return;
            }
        }
        if (interpreter.NoteStampedLocal(added.mixHash)) {
            if (remembered) {
                mivDictionary::AddedLocal& memo = dictionary.addedLocals[slot];
                memo = {interpreter.NameStamp(), shape, &added, interpreter.NewNameStamp()};
                dictionary.liveStamp = memo.after;
            } else {
                dictionary.liveStamp = interpreter.NewNameStamp();
            }
            dictionary.liveVersion = dictionary.GetVersion();
            interpreter.SetNameStamp(dictionary.liveStamp);
            return;
        }
    }
    // A name kept as found elsewhere (or nowhere) may now have this entry.
    NamesMayHaveChanged(interpreter);
}

// Whether the dictionary on top (`top`) is as its push by the execution
// loop left it, with the entries added since, under the current stamp.
[[gnu::always_inline]] inline bool LiveOnTop(const mivInterpreter& interpreter, const mivDictionary& top) noexcept {
    return top.liveStamp == interpreter.NameStamp() && top.liveStamp != 0 && top.liveVersion == top.GetVersion();
}

// The stamp to give back once the dictionary on top is dropped: the one
// from before its push where it is live (LiveOnTop), else 0 (the stamp
// moves on).
[[gnu::always_inline]] inline uint64_t StampBeforeTopPush(const mivInterpreter& interpreter,
                                                          const mivObject& top) noexcept {
    if (top.GetType() != mivType::DICT) return 0;
    const mivDictionary& dictionary = *top.GetDictionary();
    return LiveOnTop(interpreter, dictionary) ? dictionary.pushStampBefore : 0;
}

// ASN_DICT_ITEM over a name that the dictionary stack has nowhere (the
// first assignment of a function's local), with the value (`value`, the top
// of `objects`) and the name as its push would give them: the top
// dictionary takes the entry, as the command adds it. False, with nothing
// changed, where the command must run (no dictionary on top).
[[gnu::noinline]] bool AddAssignedName(mivInterpreter& interpreter, const plat::String& name,
                                       mivObjectStack& objects, mivObject* value, int32_t room) {
    // (The command's level: `room`, the levels that can be entered.)
    const mivObject* top = interpreter.GetDictStack().Top();
    if (room < 1 || top == nullptr || top->GetType() != mivType::DICT) return false;
    mivObject moved;
    objects.PopInPlace(1);
    moved.TakeDroppedBytes(*value);  // (the bytes are still in the slot)
    mivDictionary& dictionary = *top->GetDictionary();
    // A local of the call whose dictionary is on top as its push left it
    // (with the locals added since), under a name already among those
    // added to call dictionaries: the state with the entry gets a stamp of
    // its own, which the dictionary's pop may take back (no name kept over
    // calls is one of those names).
    const bool local = dictionary.liveStamp == interpreter.NameStamp() && dictionary.liveStamp != 0 &&
                       dictionary.liveVersion == dictionary.GetVersion();
    const uint64_t edits = mivCallDictionaryEdits;
    dictionary.AddMovedShared(name, moved);
    if (local && edits == mivCallDictionaryEdits && dictionary.callEntries > 0) {
        // The same local added in the same state as the last time, into the
        // same place (the same entries: the shape, the entry): the stamp
        // given then.
        const uint64_t before = dictionary.liveStamp;
        const uint64_t shape = dictionary.GetShape();
        const void* entry = dictionary.EntryAt(dictionary.GetCount() - 1);
        if (dictionary.localBefore != before || dictionary.localShape != shape || dictionary.localEntry != entry ||
            shape == 0) {
            dictionary.localBefore = before;
            dictionary.localShape = shape;
            dictionary.localEntry = entry;
            dictionary.localAfter = interpreter.NewNameStamp();
        }
        dictionary.liveStamp = dictionary.localAfter;
        dictionary.liveVersion = dictionary.GetVersion();
        interpreter.SetNameStamp(dictionary.liveStamp);
        return true;
    }
    // A name kept as found nowhere now has an entry.
    NamesMayHaveChanged(interpreter);
    return true;
}

// Where the execution loop goes on after LeaveSucceededFrame.
enum class FrameLeft : uint8_t {
    kRunEnded,     // the loop's bottom frame has gone: the run ends with SUCCESS
    kControlStep,  // the control command below takes SUCCESS for its step
    kNextElement,  // the body below goes on after the element that called
};

// What follows a frame's leave that ended with SUCCESS: the run's end
// where the frames are back at `base`, else the control command below's
// step or the element below moved on.
[[gnu::always_inline]] inline FrameLeft StepBelowLeftFrame(mivFrameStack& frames, size_t base) {
    if (frames.size() == base) return FrameLeft::kRunEnded;
    mivBodyFrame& below = frames.back();
    if (below.kind == mivBodyFrame::kControl) return FrameLeft::kControlStep;
    ++below.index;
    return FrameLeft::kNextElement;
}

// The top frame, a body called by an element or run through a name that
// has ended with SUCCESS (the depth its end lowers for a debugger seen
// to), left: the element below it has ended with SUCCESS (its index moved
// on), or the control command below takes the SUCCESS, or the run of the
// loop (whose bottom frame was at `base`) has ended. What body_done and
// element_done come to for such a frame, shared by the end of a body and
// the end of the call routine's frame.
[[gnu::always_inline]] inline FrameLeft LeaveSucceededFrame(mivInterpreter& interpreter, mivFrameStack& frames,
                                                            size_t base) {
    LeaveFrame(interpreter, frames);
    return StepBelowLeftFrame(frames, base);
}

// LeaveSucceededFrame for a kCalledBranch or kCalledSwitchBranch frame
// (`frame`, the top one), which holds its branch, the list and the called
// body, and has the branch's form or none: what LeaveFrame does for it,
// without its tests of the frame's kind.
[[gnu::always_inline]] inline FrameLeft LeaveSucceededBranch(mivInterpreter& interpreter, mivFrameStack& frames,
                                                             size_t base, mivBodyFrame& frame) {
    mivSequence* const branch = frame.sequence;
    mivSequence* const list = frame.home;
    mivSequence* const called = frame.outer;
    if (mivThreadedBody* form = frame.form) --form->users;
    interpreter.LeaveFrameLevels(frame.levels);
    frames.pop_back();
    branch->Release();
    list->Release();
    called->Release();
    return StepBelowLeftFrame(frames, base);
}

// LeaveSucceededFrame for a kBody frame (`frame`, the top one), which holds
// its body and has its form or none (no list, no called body, no control
// state): what LeaveFrame does for it, without its tests of the frame's kind.
[[gnu::always_inline]] inline FrameLeft LeaveSucceededBody(mivInterpreter& interpreter, mivFrameStack& frames,
                                                           size_t base, mivBodyFrame& frame) {
    mivSequence* const body = frame.sequence;
    if (mivThreadedBody* form = frame.form) --form->users;
    interpreter.LeaveFrameLevels(frame.levels);
    frames.pop_back();
    body->Release();
    return StepBelowLeftFrame(frames, base);
}

// The state of a do loop of command 10274 begun by the command (see
// mivRunDoLoop), handed to the execution loop that runs it.
thread_local mivControl* tBegunDoLoop = nullptr;

// mivBeginControl for the bottom frame of an execution loop; the do loop's
// state is moved in from where the command left it (`c` a new state of the
// control stack; the command's is left with NIL objects).
[[gnu::noinline]] mivResult BeginLoopControl(uint32_t code, mivInterpreter& interpreter, mivControl& c) {
    if (code != mivDoLoop::kControlCode) return mivBeginControl(code, interpreter, c);
    mivControl& from = *tBegunDoLoop;
    tBegunDoLoop = nullptr;
    c.code = from.code;
    c.started = false;
    c.phase = from.phase;
    c.step = from.step;
    c.counter = from.counter;
    c.end = from.end;
    c.body.TakeFrom(from.body);
    c.other.TakeFrom(from.other);
    c.compare.TakeFrom(from.compare);
    return mivRC::SUCCESS;
}

// What RunIfNameAtOnce did: nothing (the elements run one by one), the
// whole command (the elements are done), the chosen branch's frame
// entered, or the command begun as a control in the name's body frame.
enum class IfNameAtOnce : uint8_t { kNo, kDone, kEntered, kControl };
// A list element (`list`) and the name after it (at `nameIndex` of the top
// frame's body, kept in `held`) where the name's entry is the run-time
// library's `if` (a body of one IF_THEN over the list on top, kLoneIfThen):
// the command decided at once from the element as the name's run decides
// it once the list is pushed (the execution loop's step kName), the list
// never pushed: kDone where nothing is chosen or the branch ran at once,
// kEntered with the branch's frame entered as that step enters it (the
// name the element the branch ends). Where a condition cannot be answered
// at once (a call in it), kControl: the name's body frame entered and its
// IF_THEN begun as a control over the list, as the list's push, the name's
// step and the command's step would leave them; each of those would try
// the decision again and fail as this one did (nothing changed, the list
// popped again first), so they are passed over. kNo, with nothing changed,
// where anything else is met. Out of the execution loop, whose own code
// stays as it was for every other step.
[[gnu::noinline]] IfNameAtOnce RunIfNameAtOnce(mivInterpreter& interpreter, mivFrameStack& frames,
                                               const mivObject* list, mivHeldName* held, int32_t nameIndex) {
    // (The levels of the name, the body, the command, a condition, its
    // operation, or the branch, as step kName checks them.)
    if (interpreter.DepthRoom() < 6 || !interpreter.GetObjectStack().InPlaceReady<true>()) return IfNameAtOnce::kNo;
    mivDictEntry* entry = NamedEntry(list[1], interpreter, held);
    mivSequence* body = entry != nullptr ? BodyOf(entry->object) : nullptr;
    const mivThreadedBody* form = body != nullptr ? body->ValidThreadedForm() : nullptr;
    if (form == nullptr || form->routine != mivRoutine::kLoneIfThen || body->GetCount() != 1)
        return IfNameAtOnce::kNo;
    mivSequence& sequence = *list->GetSequence();
    const IfThenOutcome at = RunIfThenAtOnce(sequence, interpreter);
    if (at.kind == IfThenAtOnce::kDone) return IfNameAtOnce::kDone;
    if (at.kind == IfThenAtOnce::kNo) {
        // (The list's push would land beside the top, so that its pop
        // leaves the stack as it is now for the tries that are passed over.)
        if (interpreter.GetObjectStack().RoomOnTop() < 1) return IfNameAtOnce::kNo;
        frames.back().index = nameIndex;
        // The name's two levels and the command's (they fit: checked above).
        EnterBody<true>(interpreter, frames, *body, mivBodyFrame::kEntry, &entry->object);
        if (!EnterControl(interpreter, frames)) {
            LeaveFrame(interpreter, frames);
            return IfNameAtOnce::kNo;
        }
        mivBeginIfThen(*list, interpreter.Controls().Back());
        return IfNameAtOnce::kControl;
    }
    frames.back().index = nameIndex;
    bool shuffled = false;
    // (It fits: the levels were checked.)
    if (!EnterBranch(interpreter, frames, *at.branch, sequence, at.chosen, body, &entry->object, 1,
                     mivBodyFrame::kCalledBranch, &shuffled))
        return IfNameAtOnce::kNo;
    return shuffled ? IfNameAtOnce::kDone : IfNameAtOnce::kEntered;
}

// The bytes of a body object (SEQ or PROC) taken off a stack with its
// reference, not made an object of its own: let go at the end of the
// scope as Clear lets go of it (one count down where others hold the body,
// else the object's own release), unless handed on before (`body` null).
struct HeldBody {
    HeldBody(mivSequence& held, const mivObject& object) noexcept : body(&held) {
        std::memcpy(bytes, static_cast<const void*>(&object), sizeof bytes);
    }
    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;
    ~HeldBody() {
        if (body == nullptr) return;
        if (body->GetRefCount() > 1) [[likely]] {
            body->Release();
            return;
        }
        LetGoLast(bytes);
    }
    // The object made again and moved into `to`, the reference with it.
    void MoveInto(mivObject& to) noexcept {
        mivObject object;
        std::memcpy(static_cast<void*>(&object), bytes, sizeof bytes);
        body = nullptr;
        to.TakeFrom(object);
    }
    // The body's last reference: the object's own release.
    [[gnu::noinline]] static void LetGoLast(const unsigned char* bytes) noexcept {
        mivObject object;
        std::memcpy(static_cast<void*>(&object), bytes, sizeof(mivObject));
    }
    mivSequence* body;
    alignas(mivObject) unsigned char bytes[sizeof(mivObject)];
};

// What RunExecAtOnce did: the whole command (nothing chosen, or the branch
// ran at once), the chosen branch's frame entered, or the command's frame
// entered and begun as the run with frames begins it.
enum class ExecAtOnce : uint8_t { kDone, kEntered, kBegun };
// What RunExecOfCopy did: as ExecAtOnce, or nothing (kNo).
enum class ExecOfCopy : uint8_t { kDone, kEntered, kBegun, kNo };
// EXEC of the object on top (`top`), a body that is one IF_THEN over a list
// (`form`, its valid form; a procedure taken out of an entry), run as a
// call of the body through a name is run (step kName): the object popped
// as the command pops it, the IF_THEN decided at once, the chosen branch,
// if any, the one frame (kExecBranch, standing for the command's, the
// body's, the IF_THEN's and its own levels). Where the IF_THEN cannot be
// decided at once, the command's frame is entered and its state begun with
// the popped object, as mivBeginControl begins it (kBegun: its first step
// next). Six levels must be free (the command, the body, the IF_THEN, a
// condition and its operation).
// The part of RunExecAtOnce after the pop: `popped` holds the object's
// bytes and its reference to the body.
[[gnu::always_inline]] inline ExecAtOnce RunExecOfHeld(mivInterpreter& interpreter, mivFrameStack& frames,
                                                       HeldBody& popped, mivSequence& body,
                                                       mivThreadedBody& form) {
    mivSequence& list = *form.first->GetSequence();
    const IfThenOutcome at = RunKnownCalledIfThen(form, list, interpreter);
    if (at.kind == IfThenAtOnce::kDone) return ExecAtOnce::kDone;
    if (at.kind == IfThenAtOnce::kBranch) {
        bool shuffled = false;
        // (It fits: the levels were checked.)
        if (EnterBranch(interpreter, frames, *at.branch, list, at.chosen, &body, popped.bytes, 2,
                        mivBodyFrame::kExecBranch, &shuffled, true)) {
            if (shuffled) return ExecAtOnce::kDone;
            popped.body = nullptr;  // (the frame holds it)
            frames.back().report = mivBodyFrame::kCaller;
            return ExecAtOnce::kEntered;
        }
    }
    // (It fits: the levels were checked.)
    static_cast<void>(EnterControl(interpreter, frames));
    mivControl& command = interpreter.Controls().Back();
    command.code = mivIntrinsic::EXEC;
    command.started = false;
    command.phase = 0;
    command.counter = 0;
    popped.MoveInto(command.body);
    return ExecAtOnce::kBegun;
}

[[gnu::noinline]] ExecAtOnce RunExecAtOnce(mivInterpreter& interpreter, mivFrameStack& frames,
                                           mivObjectStack& objects, mivObject* top, mivSequence& body,
                                           mivThreadedBody& form) {
    // Room for the branch's frame and for the one its failure unfolds into
    // (see UnfoldExecBranch), made before anything changes.
    if (frames.size() + 2 > frames.capacity()) frames.reserve(frames.capacity() * 2 + 16);
    // The popped object's bytes, whose reference to the body goes to the
    // branch's frame or to the command's state, or is let go as the
    // object's Clear lets it go (HeldBody, however this ends).
    HeldBody popped(body, *top);
    objects.PopInPlace(1);
    return RunExecOfHeld(interpreter, frames, popped, body, form);
}

// EXEC of a copy of `source` that a step would push, where `source` is a
// body that is one IF_THEN over a list: run as RunExecAtOnce runs it,
// without the copy's push and pop (the reference the push would add is the
// one the command takes). kNo, with nothing changed, for any other object
// (the step pushes its copy; EXEC then runs as it stands). The caller has
// checked the levels of EXEC (six free) and the debug slot, and has set
// the frame at the EXEC element.
[[gnu::always_inline]] inline ExecOfCopy RunExecOfCopy(const mivObject& source, mivInterpreter& interpreter,
                                                       mivFrameStack& frames) {
    mivSequence* body = BodyOf(source);
    mivThreadedBody* form = body != nullptr ? body->ValidThreadedForm() : nullptr;
    if (form == nullptr || !form->ifThen) return ExecOfCopy::kNo;
    if (frames.size() + 2 > frames.capacity()) frames.reserve(frames.capacity() * 2 + 16);
    body->AddRef();  // the copy's reference
    HeldBody popped(*body, source);
    return static_cast<ExecOfCopy>(RunExecOfHeld(interpreter, frames, popped, *body, *form));
}

// A kEntryByText step followed by EXEC (`exec custom 141 "f"`, the step's
// shape 1): RunExecOfCopy of the entry the text names (kNo where none).
[[gnu::noinline]] ExecOfCopy RunExecByText(const mivObject& text, mivInterpreter& interpreter,
                                           mivFrameStack& frames, mivHeldName* held) {
    const mivDictEntry* entry = EntryByText(text, interpreter, held);
    return entry != nullptr ? RunExecOfCopy(entry->object, interpreter, frames) : ExecOfCopy::kNo;
}

// The execution loop while no debugger is attached. It starts with a body
// (`root`) or a control command (`control`, the command's code) as the
// bottom frame. A body called from a running body (an element run as a
// body, or a name whose entry holds a body) is pushed as a new frame and
// runs in this same loop, and its end hands its result to the element that
// called it. The control commands (engine/Control.h) run as frames too:
// each body they run is a frame above theirs, and its end hands the result
// to their next step. Everything else executes as ExecuteObject does it. A
// debugger attached meanwhile is seen at the next element: from there on
// every element and every run of a control command goes through
// ExecuteObject, which takes the general paths.
// GCC's global common-subexpression pass works against a dispatch through
// computed gotos (its manual says so): without it this loop keeps more in
// registers and runs fewer instructions on every shape measured. It is
// switched off for this one function only. For the same function, the
// register allocator treats it as one region (its default splits it by
// loops, and the steps' cases, all reached from one dispatch, then keep the
// running frame and the steps' locals in stack slots), and blocks with the
// same tails are not merged (merging adds jumps between the steps' cases),
// and loads are not hoisted out of its loops into registers (every step's
// case is in the loop of the dispatch, so hoisting spills what the steps
// need): each gives fewer instructions on every shape measured.
#if defined(__GNUC__) && !defined(__clang__)
#define XMIV_DISPATCH_LOOP \
    __attribute__((optimize("no-gcse,ira-region=one,no-tree-tail-merge,no-move-loop-invariants,no-crossjumping")))
#else
#define XMIV_DISPATCH_LOOP
#endif
[[nodiscard]] XMIV_DISPATCH_LOOP mivResult RunLoop(mivInterpreter& interpreter, mivSequence* root,
                                                   uint32_t control) {
    mivFrameStack& frames = interpreter.BodyFrames();
    const size_t base = frames.size();
    // The frames this run pushed go however it ends (a fatal error thrown
    // through it too).
    struct Unwind {
        mivInterpreter& interpreter;
        mivFrameStack& frames;
        size_t base;
        ~Unwind() {
            while (frames.size() > base) {
                mivSequence* routine = nullptr;
                if (frames.back().report == mivBodyFrame::kCallBody) {
                    interpreter.ReleaseNativeLevels(kCallNativeLevels);
                    routine = frames.back().outer;
                }
                LeaveFrame(interpreter, frames);
                if (routine != nullptr) routine->Release();
            }
        }
    } unwind{interpreter, frames, base};
    // Names kept before this run (by a run that has since ended) are not
    // given again: anything may have run meanwhile.
    NamesMayHaveChanged(interpreter);
    mivObjectStack& objects = interpreter.GetObjectStack();
    mivResult result;
    mivResult last = mivRC::SUCCESS;
    mivControlRun run;
    // Whether n more levels can be entered here. The native bounds of a
    // nesting level are those of this loop's place on the native stack, the
    // same for every step that runs here (what runs nested has come back
    // when the next step runs): the caller has checked them once.
    const int32_t& room = interpreter.DepthRoom();
    const auto levelRoom = [&room](int32_t n) { return room >= n; };
    // The bottom frame takes no level: the execution that started the
    // loop has entered it.
    if (root != nullptr) {
        if (!EnterBody(interpreter, frames, *root, mivBodyFrame::kCaller, nullptr, nullptr, 0, 0))
            return mivInterpreter::kTooDeep;
    } else {
        if (!EnterControl(interpreter, frames, 0)) return mivInterpreter::kTooDeep;
        result = BeginLoopControl(control, interpreter, interpreter.Controls().Back());
        if (result != mivRC::SUCCESS) return result;  // the frame goes with unwind
        goto control_step;
    }
    // The case of each step, in the order of mivStep.
    static const void* const kStepCases[] = {
        &&step_kGeneral,
        &&step_kNothing,
        &&step_kPushPlain,
        &&step_kPushObject,
        &&step_kPushOperator,
        &&command,
        &&step_kOperator,
        &&step_kCall,
        &&step_kName,
        &&step_kAssign,
        &&step_kStartOp,
        &&step_kEndOp,
        &&step_kSwap,
        &&step_kPop,
        &&step_kIfThen,
        &&step_kMarkUnder,
        &&step_kSwapPop,
        &&step_kFold,
        &&step_kOperation,
        &&step_kCopyTop,
        &&step_kCopyAny,
        &&step_kRoll,
        &&step_kGoEnd,
        &&step_kCopyFrom,
        &&step_kRollBy,
        &&step_kOperationGoEnd,
        &&step_kMarkUnderRun,
        &&step_kFoldPair,
        &&step_kIfName,
        &&step_kCustomBy,
        &&step_kDropDict,
        &&step_kNewDict,
        &&step_kAddEntry,
        &&step_kEntryByText,
        &&step_kSwitchAt,
        &&step_kPasses,
    };
    static_assert(std::size(kStepCases) == static_cast<size_t>(mivStep::kPasses) + 1);
    // The step of the top frame's element at `index`, jumped to at once.
#define XMIV_STEP_AT_INDEX                                                          \
    {                                                                               \
        element = frame->first + index;                                             \
        goto *kStepCases[static_cast<uint8_t>(frame->steps[index].step)];           \
    }
    // The end of a step that ran at once: the next element's step straight
    // from the step's own case where the form holds (each case its own
    // indirect jump, which the branch predictor learns for that step: the
    // step after a given one is mostly the same), else the loop's own look
    // at the frame, as `continue` gets there.
#define XMIV_NEXT_STEP                                                              \
    {                                                                               \
        if (++index < frame->fast) [[likely]] XMIV_STEP_AT_INDEX;                   \
        --index;                                                                    \
        continue;                                                                   \
    }
    // A body frame just entered (a body or branch called) or gone back to
    // (the body below a called one that left): its element's step straight
    // from here where no debugger is attached and its form holds, as the
    // loop's look at the top frame below would find them; else that look.
    // (Not for a loop's body, whose end reads the body the look binds.)
#define XMIV_RUN_TOP_FRAME                                                          \
    {                                                                               \
        frame = &frames.back();                                                     \
        if (mivDebugSlot == nullptr && frame->first != nullptr &&                   \
            frame->report < mivBodyFrame::kObject &&                                \
            frame->together == frame->sequence->GetChangeCount()) {                 \
            index = frame->index;                                                   \
            if (index < frame->fast) [[likely]] XMIV_STEP_AT_INDEX;                 \
        }                                                                           \
        goto next_frame;                                                            \
    }
    // A body or branch frame just entered by this loop (EnterBody,
    // EnterBranch) at element `at`: what XMIV_RUN_TOP_FRAME finds there
    // without its look at the report and the change count, which the entry
    // has just set (a called body or branch reports kEntry or kCaller, and a
    // frame with steps was entered with the count its valid form was made
    // at). Else that look, through the loop's.
#define XMIV_RUN_ENTERED_FRAME(at)                                                  \
    {                                                                               \
        frame = &frames.back();                                                     \
        if (mivDebugSlot == nullptr && frame->first != nullptr) [[likely]] {        \
            index = (at);                                                           \
            if (index < frame->fast) [[likely]] XMIV_STEP_AT_INDEX;                 \
        }                                                                           \
        goto next_frame;                                                            \
    }
    for (;;) {
        {
            // The top frame is a body. Its state is read from the frame
            // while its elements run (the index is kept here and written
            // back before anything that may push or pop frames). The frame
            // itself may move when other runs push frames (the stack grows),
            // so it is found again after an element that ran other objects.
            // (After such an element its body is read through the frame as
            // well: kept over those runs, `sequence` takes a register that
            // the steps' hot paths need.)
            mivBodyFrame* frame = &frames.back();
            mivSequence& sequence = *frame->sequence;
            if (mivDebugSlot != nullptr) [[unlikely]] {
                // Every element the general way; found again once the
                // debugger has gone.
                frame->first = nullptr;
                frame->sideBySide = frame->fast = 0;
            } else if (frame->first == nullptr || frame->together != sequence.GetChangeCount()) {
                FindElements(*frame);
            }
            int32_t index = frame->index;
            for (;; ++index) {
                const mivObject* element;
                mivStep step = mivStep::kGeneral;
                if (index < frame->fast) [[likely]] {
                    // The form holds: the element is as its step was
                    // decoded. Straight to the step's case (one indirect
                    // jump, no range check or offset table).
                    element = frame->first + index;
                    goto *kStepCases[static_cast<uint8_t>(frame->steps[index].step)];
                }
                if (index == frame->fast && index == frame->count && frame->report < mivBodyFrame::kObject) {
                    // The end of a body every element of which ran through
                    // its step (no element is left): a called body's (or a
                    // branch's run as one) goes straight to its leaving.
                    goto called_body_end;
                }
                if (index == frame->fast && index == frame->count && frame->report == mivBodyFrame::kObject && index > 0) {
                    // The end of a loop's body every element of which ran
                    // through its step: its next pass at once where it can
                    // (see NextPassAtOnce), with no look at the form.
                    if (const int32_t start = NextPassAtOnce<true>(*frame, sequence, interpreter, objects, room);
                        start >= 0) {
                        if (start != 0) {
                            // Past a step the pass's end has done.
                            index = start - 1;
                            continue;
                        }
                        // Straight to the first element's step (the body has
                        // elements, all with steps).
                        index = 0;
                        element = frame->first;
                        goto *kStepCases[static_cast<uint8_t>(frame->steps[0].step)];
                    }
                    frame->index = index;
                    result = mivRC::SUCCESS;
                    goto body_done;
                }
                // No valid form, the elements not side by side, or beyond
                // the steps: the general way.
                element = index < frame->sideBySide ? frame->first + index
                          : index < frame->count    ? frame->sequence->At(index)
                                                    : nullptr;
                if (element == nullptr) {
                    // The body's end. A loop's body runs its next pass at
                    // once where it can (see NextPassAtOnce).
                    if (frame->report == mivBodyFrame::kObject) {
                        if (NextPassAtOnce<false>(*frame, sequence, interpreter, objects, room) >= 0) {
                            index = -1;
                            continue;
                        }
                    } else if (frame->report <= mivBodyFrame::kEntry) {
                        // A body called by an element or run through a name
                        // (the most common end): what body_done comes to for
                        // its SUCCESS, without the other cases there.
                        static_assert(mivBodyFrame::kCaller == 0 && mivBodyFrame::kEntry == 1 &&
                                      !mivIsReported(mivRC::SUCCESS));
                    called_body_end:
                        if (frame->report == mivBodyFrame::kEntry)
                            if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
                        switch (frame->kind >= mivBodyFrame::kCalledBranch ? LeaveSucceededBranch(interpreter, frames, base, *frame)
                                : frame->kind == mivBodyFrame::kBody       ? LeaveSucceededBody(interpreter, frames, base, *frame)
                                                                           : LeaveSucceededFrame(interpreter, frames, base)) {
                        case FrameLeft::kRunEnded: return mivRC::SUCCESS;
                        case FrameLeft::kControlStep: last = mivRC::SUCCESS; goto control_step;
                        case FrameLeft::kNextElement: XMIV_RUN_TOP_FRAME;
                        }
                    }
                    frame->index = index;
                    result = mivRC::SUCCESS;
                    goto body_done;
                }
            dispatch:
                switch (step) {
                case mivStep::kNothing:
                step_kNothing: XMIV_NEXT_STEP;
                case mivStep::kPushPlain:
                step_kPushPlain:
                    if (objects.TryPushPlainCopy<true>(*element) != nullptr) XMIV_NEXT_STEP;
                    break;
                case mivStep::kPushObject:
                step_kPushObject:
                    if (PushInPlace(*element, element->GetType(), mivAction::POBSTK, objects)) XMIV_NEXT_STEP;
                    break;
                case mivStep::kPushOperator:
                step_kPushOperator:
                    if (PushInPlace(*element, element->GetType(), mivAction::POPSTK,
                                    interpreter.GetOperatorStack()))
                        XMIV_NEXT_STEP;
                    break;
                case mivStep::kAssign: {
                step_kAssign:
                    // What pushing the name and running ASN_DICT_ITEM come to
                    // for a bound name with a value on top: the value moves
                    // into the entry (the command's nesting level checked as
                    // its run would). Anything else runs both as they stand.
                    if (mivObject* value = objects.InPlaceRun<true>(1)) {
                        mivDictEntry* entry = HeldEntry(element->GetString(), interpreter, frame->held + index);
                        if (entry != nullptr && levelRoom(1)) {
                            objects.PopInPlace(1);
                            // The value's bytes are still in its slot.
                            entry->object.TakeDroppedBytes(*value);
                            ++index;  // the command has run
                            XMIV_NEXT_STEP;
                        }
                        // A name found nowhere (a local's first assignment).
                        if (entry == nullptr &&
                            AddAssignedName(interpreter, element->GetString(), objects, value, room)) {
                            ++index;
                            XMIV_NEXT_STEP;
                        }
                    }
                    if (PushInPlace(*element, element->GetType(), mivAction::POBSTK, objects)) XMIV_NEXT_STEP;
                    break;
                }
                case mivStep::kName: {
                step_kName:
                    mivDictEntry* entry = NamedEntry(*element, interpreter, frame->held + index);
                    if (entry == nullptr) break;
                    const mivObject& source = entry->object;
                    if (mivSequence* body = BodyOf(source)) {
                        frame->index = index;
                        // A body that is one IF_THEN over a list runs without
                        // frames of its own where the command can (see
                        // RunIfThenAtOnce), its levels and the name's checked
                        // first: its branch, if any, is the one frame.
                        mivThreadedBody* form = body->ValidThreadedForm();
                        if (form != nullptr && form->ifThen && levelRoom(6)) {
                            mivSequence& list = *form->first->GetSequence();
                            const IfThenOutcome at = RunKnownCalledIfThen(*form, list, interpreter);
                            switch (at.kind) {
                            case IfThenAtOnce::kDone: XMIV_NEXT_STEP;
                            case IfThenAtOnce::kBranch: {
                                // (It fits: the levels were checked.)
                                bool shuffled = false;
                                if (EnterBranch(interpreter, frames, *at.branch, list, at.chosen, body, &source, 2,
                                                mivBodyFrame::kCalledBranch, &shuffled)) {
                                    if (shuffled) {
                                        frame = &frames.back();  // (room for a frame was made)
                                        XMIV_NEXT_STEP;
                                    }
                                    XMIV_RUN_ENTERED_FRAME(0);
                                }
                            }
                                frame = &frames.back();
                                break;
                            case IfThenAtOnce::kNo: break;
                            }
                        } else if (form != nullptr && form->guard && levelRoom(4) && objects.InPlaceReady<true>()) {
                            // A body that begins with a condition that only
                            // computes and GO_END: the condition answered at
                            // the call, in the levels of the name, the body,
                            // the operation and GO_END. True: the body ends
                            // there, and the call with it; else the body runs
                            // from the element after GO_END. (Nothing has
                            // changed where the answer cannot be had.)
                            const mivThreadedStep& first = form->steps[0];
                            bool truth;
                            if (DecidedAnswer(*form, form->guardTruths, interpreter, objects, truth) ||
                                AnswerOperationOf(static_cast<int8_t>(first.shape), form->first, interpreter, objects,
                                                  truth, form->held.get())) {
                                if (truth) XMIV_NEXT_STEP;
                                // (It fits: the levels were checked.)
                                EnterBody<true>(interpreter, frames, *body, mivBodyFrame::kEntry, &source);
                                frames.back().index = mivOperationShape::Span(first.shape) + 1;
                                XMIV_RUN_ENTERED_FRAME(frame->index);
                            }
                        } else if (form != nullptr && form->switchKey >= 0 && levelRoom(6)) {
                            // A body that is one SWITCH, likewise (see
                            // RunSwitchBodyAtOnce).
                            const IfThenOutcome at = RunSwitchBodyAtOnce(*form, interpreter);
                            switch (at.kind) {
                            case IfThenAtOnce::kDone: XMIV_NEXT_STEP;
                            case IfThenAtOnce::kBranch: {
                                bool shuffled = false;
                                if (EnterBranch(interpreter, frames, *at.branch, *form->first->GetSequence(),
                                                at.chosen, body, &source, form->count,
                                                mivBodyFrame::kCalledSwitchBranch, &shuffled)) {
                                    if (shuffled) {
                                        frame = &frames.back();  // (room for a frame was made)
                                        XMIV_NEXT_STEP;
                                    }
                                    XMIV_RUN_ENTERED_FRAME(0);
                                }
                            }
                                frame = &frames.back();
                                break;
                            case IfThenAtOnce::kNo: break;
                            }
                        } else if (form != nullptr && form->routine > mivRoutine::kSize) {
                            if (form->routine == mivRoutine::kCall) {
                                // The run-time library's call routine: its work
                                // done here where it can be (engine/XmivCall.h).
                                // (Its push gives the name stamp; refused, it
                                // has changed nothing.)
                                switch (EnterXmivCall(interpreter, frames, *body, *form, source)) {
                                case CallEntry::kDone: XMIV_NEXT_STEP;  // (the whole call done, no frame)
                                case CallEntry::kEntered: goto next_frame;
                                case CallEntry::kRefused: break;
                                }
                                frame = &frames.back();  // (the frames may have moved)
                            } else if (form->routine == mivRoutine::kDeepCopy && levelRoom(3) &&
                                       DeepCopyAtOnce(interpreter, objects)) {
                                continue;
                            } else if ((form->routine == mivRoutine::kExitDo ||
                                        form->routine == mivRoutine::kDoNext) &&
                                       levelRoom(4) && ReturnCodeAtOnce(interpreter, objects)) {
                                // (Ends the body that runs the name, as the
                                // name's result.)
                                result = form->routine == mivRoutine::kExitDo ? mivRC::EXITDO : mivRC::DONEXT;
                                goto element_result;
                            } else if ((form->routine == mivRoutine::kEnterData || form->routine == mivRoutine::kFields) &&
                                       levelRoom(kEnterDataRoom) &&
                                       DataHelperAtOnce(interpreter, objects, *body, *form, *frame)) {
                                NamesMayHaveChanged(interpreter);  // (a dictionary pushed)
                                continue;
                            } else if (form->routine == mivRoutine::kDoData && levelRoom(kDoDataRoom) &&
                                       DoDataAtOnce(interpreter, objects, *form)) {
                                continue;
                            } else if (form->routine == mivRoutine::kDoDataN && levelRoom(kDoDataNRoom) &&
                                       DoDataNAtOnce(interpreter, objects, *form)) {
                                continue;
                            } else if (form->routine == mivRoutine::kLeave && levelRoom(3) &&
                                       LeaveAtOnce(interpreter, objects)) {
                                NamesMayHaveChanged(interpreter);  // (the top dictionary taken off)
                                continue;
                            } else if (form->routine == mivRoutine::kLoneIfThen && levelRoom(6) &&
                                       body->GetCount() == 1) {
                                // A body that is one IF_THEN (the run-time
                                // library's "if", the list on the stack): the
                                // command decided at once as RunIfThenFromStack
                                // decides it, its branch, if any, the one frame
                                // (reported as the body's IF_THEN, its only
                                // element, where it fails).
                                mivObject list;
                                const IfThenOutcome at = RunIfThenFromStack(interpreter, objects, list);
                                if (at.kind == IfThenAtOnce::kDone) {
                                    LetGoDecidedList(list);
                                    continue;
                                }
                                // (It fits: the levels were checked.)
                                bool shuffled = false;
                                if (at.kind == IfThenAtOnce::kBranch &&
                                    EnterBranch(interpreter, frames, *at.branch, *list.GetSequence(), at.chosen,
                                                body, &source, 1, mivBodyFrame::kCalledBranch, &shuffled)) {
                                    LetGoDecidedList(list);
                                    if (shuffled) {
                                        frame = &frames.back();  // (room for a frame was made)
                                        continue;
                                    }
                                    goto next_frame;
                                }
                                frame = &frames.back();
                            } else if (form->routine == mivRoutine::kFoldPair && levelRoom(4) &&
                                       FoldPairBodyAtOnce(*body, *form, interpreter, objects)) {
                                continue;
                            } else if (form->routine == mivRoutine::kAppend && levelRoom(8) &&
                                       AppendBodyAtOnce(*body, *form, interpreter, objects)) {
                                continue;
                            } else if (form->routine == mivRoutine::kGetElement && levelRoom(8) &&
                                       GetElementBodyAtOnce(*body, *form, interpreter, objects)) {
                                continue;
                            } else if ((form->routine == mivRoutine::kIncrement ||
                                        form->routine == mivRoutine::kDecrement) &&
                                       levelRoom(8) && StepByOneAtOnce(form->routine, interpreter, objects)) {
                                continue;
                            }
                        } else if (form != nullptr && form->shuffleReach >= 0 && levelRoom(3) &&
                                   RunShuffle(form, interpreter, objects)) {
                            // A body of stack work alone, at once (the levels
                            // of the name, the body and a step in it).
                            continue;
                        } else if (form != nullptr && form->calledLoop && levelRoom(6)) {
                            // A loop written in a procedure, at once (the
                            // levels of the name, the body, the command, the
                            // loop's body and its operation).
                            const LoopsAtOnce loop = RunCalledLoop(interpreter, frames, *body, *form, source, run);
                            if (loop == LoopsAtOnce::kRun) goto control_run;
                            frame = &frames.back();  // (room for frames was made)
                            if (loop == LoopsAtOnce::kEnded) continue;
                        }
                        if (EnterBody(interpreter, frames, *body, mivBodyFrame::kEntry, &source))
                            XMIV_RUN_ENTERED_FRAME(0);
                        break;
                    }
                    // The name's run enters a level (refused at the bound).
                    if (levelRoom(1) && PushEntryInPlace(source, interpreter)) XMIV_NEXT_STEP;
                    break;
                }
                case mivStep::kCall:
                step_kCall:
                    frame->index = index;
                    if (EnterBody(interpreter, frames, *element->GetSequence(), mivBodyFrame::kCaller))
                        XMIV_RUN_ENTERED_FRAME(0);
                    break;
                case mivStep::kStartOp:
                step_kStartOp:
                    // An operation of three or more operands at once where
                    // it can be (its level and the operator's).
                    if (const uint8_t many = frame->steps[index].shape;
                        (many & kManyOperands) != 0 && frame->steps[index].own == mivStep::kStartOp &&
                        index + ManySpan(many) <= frame->sideBySide && levelRoom(2) &&
                        objects.InPlaceReady<true>() && interpreter.GetOperatorStack().InPlaceReady<true>()) {
                        if (const int32_t done = RunManyOperands(element, many, interpreter, frame->held + index, frame->form)) {
                            index += done - 1;
                            XMIV_NEXT_STEP;
                        }
                    }
                    // START_OP: a MARK pushed in its level.
                    if (levelRoom(1) && objects.TryPushPlain<true>(mivType::MARK, 0))
                        XMIV_NEXT_STEP;
                    goto command;
                case mivStep::kEndOp:
                step_kEndOp:
                    // END_OP over an intrinsic operator folded where the
                    // objects lie, as the command does it in its level (the
                    // operator's own level checked too).
                    if (levelRoom(2) && mivEndOperationInPlace<true>(interpreter.GetOperatorStack(), objects))
                        XMIV_NEXT_STEP;
                    goto command;
                case mivStep::kSwap:
                step_kSwap:
                    // SWAP in its level, where the objects lie.
                    if (levelRoom(1) && interpreter.GetCurrentStack().TrySwapInPlace<true>())
                        XMIV_NEXT_STEP;
                    goto command;
                case mivStep::kPop:
                step_kPop:
                    // POP of an object that owns nothing (nothing released),
                    // or of a text on the object stack (see DropText).
                    if (levelRoom(1)) {
                        mivObjectStack& current = interpreter.GetCurrentStack();
                        if (mivObject* top = current.InPlaceRun<true>(1)) {
                            const bool plain = !top->HasPayload();
                            if (plain || (&current == &objects && IsText(top->GetType()))) {
                                // The last element of a loop's body every
                                // element of which ran through its step: the
                                // pop and the next pass's push at once where
                                // they can be (see NextPassOverTop).
                                if (frame->report == mivBodyFrame::kObject && index + 1 == frame->count &&
                                    index + 1 == frame->fast && &current == &objects &&
                                    NextPassOverTop(*frame, top, plain, objects)) {
                                    index = 0;
                                    element = frame->first;
                                    goto *kStepCases[static_cast<uint8_t>(frame->steps[0].step)];
                                }
                                if (plain) {
                                    current.PopInPlace(1);
                                    XMIV_NEXT_STEP;
                                }
                                DropText(objects);
                                XMIV_NEXT_STEP;
                            }
                            if (&current == &objects && DropKeptSequence(objects, top)) XMIV_NEXT_STEP;
                        }
                    }
                    goto command;
                case mivStep::kMarkUnder:
                step_kMarkUnder:
                    // START_OP and SWAP in their levels: the MARK goes under
                    // the top object where they lie (else each runs its own
                    // step).
                    assert(index + 1 < frame->fast);
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects &&
                        objects.TryPushPlainUnderTop<true>(mivType::MARK, 0)) {
                        ++index;
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kMarkUnderRun:
                step_kMarkUnderRun:
                    // START_OP and the ROLL (count, places, command) in
                    // their levels, one after the other: the MARK goes under
                    // the objects the ROLL would move it under, where they
                    // lie (else each runs its own step).
                    assert(index + 3 < frame->fast);
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects &&
                        objects.TryPushPlainUnder<true>(static_cast<uint32_t>(element[1].GetInt()) - 1, mivType::MARK,
                                                         0)) {
                        index += 3;
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kFoldPair:
                step_kFoldPair:
                    // START_OP, the ROLL and the operator's push and END_OP,
                    // one after the other in their levels (two at most at
                    // once): the two top objects folded where they lie when
                    // the fold is done in place (INT or DEC operands), as the
                    // MARK put under them and END_OP would fold them (else
                    // each runs its own step).
                    assert(index + 5 < frame->fast);
                    if (levelRoom(2) && &interpreter.GetCurrentStack() == &objects &&
                        interpreter.GetOperatorStack().InPlaceReady<true>()) {
                        if (mivObject* pair = objects.InPlaceRun<true>(2)) {
                            uint8_t type;
                            uint64_t raw;
                            if (mivFoldValues(element[4].GetUInt(), pair[1], pair[0], type, raw)) {
                                objects.PopInPlace(1);
                                mivObject::MakePlainAt(pair, type, raw);  // over an INT or DEC: nothing owned
                                index += 5;
                                XMIV_NEXT_STEP;
                            }
                        }
                    }
                    goto step_kMarkUnderRun;
                case mivStep::kCustomBy:
                step_kCustomBy:
                    // The number and CUSTOM, the command in its level: the
                    // dispatcher run at once with the number as its code,
                    // as the command runs it once it has popped its code
                    // (see the command's case), the number never pushed.
                    assert(index + 1 < frame->fast);
                    if (levelRoom(1) && objects.InPlaceReady<true>()) {
                        frame->index = ++index;  // at CUSTOM (a failure is its own)
                        interpreter.EnterCheckedLevel();
                        const NamesWatch watch{interpreter};
                        {
                            LevelHold hold{interpreter};
                            result = interpreter.ExecuteCustom(element->GetUInt());
                        }
                        if (result != mivRC::SUCCESS || !watch.LeftAlone(interpreter)) NamesMayHaveChanged(interpreter);
                        if (result != mivRC::SUCCESS) goto element_result;
                        frame = &frames.back();
                        if (mivDebugSlot != nullptr) frame->fast = 0;
                        if (frame->sequence->GetChangeCount() != frame->together) frame->sideBySide = frame->fast = 0;
                        continue;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kDropDict:
                step_kDropDict:
                    // The five elements in their levels (one at a time):
                    // what POP on the dictionary stack does there (see
                    // Intrinsic_POP), without the stacks switched, which
                    // nothing between the switches sees.
                    assert(index + 4 < frame->fast);
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects && objects.InPlaceReady<true>()) {
                        mivDictStack& dictionaries = interpreter.GetDictStack();
                        if (dictionaries.GetCount() > 0 && dictionaries.InPlaceReady()) {
                            const uint64_t back = StampBeforeTopPush(interpreter, *dictionaries.At(0));
                            interpreter.DropTopDictionary();
                            if (back != 0)
                                interpreter.SetNameStamp(back);
                            else
                                NamesMayHaveChanged(interpreter);
                            index += 4;
                            XMIV_NEXT_STEP;
                        }
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kNewDict:
                step_kNewDict:
                    // The number, the name and NEW_DICT in the command's
                    // level: the dictionary made as the command makes it
                    // once it has popped them (a failure is the command's).
                    assert(index + 2 < frame->fast);
                    if (levelRoom(1) && objects.InPlaceReady<true>()) {
                        index += 2;
                        const uint64_t before = interpreter.NameStamp();
                        result = interpreter.PushNewDictionary(element[0].GetInt(), element[1].GetString());
                        if (result != mivRC::SUCCESS) {
                            NamesMayHaveChanged(interpreter);
                            frame->index = index;
                            goto element_result;
                        }
                        NewDictPushed(interpreter, before);
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kAddEntry: {
                step_kAddEntry:
                    // The name and NEW_DICT_ITEM in its level with an
                    // object on top: the object moved into a new entry of
                    // the top dictionary from where it lies, as the command
                    // adds it once it has popped the name and the object.
                    // At a COPY_TOP before them with POP after them (the
                    // element no name): the object on top of the object
                    // stack, the current one, moved into the entry where
                    // its copy would be added and the object popped with
                    // nothing else done (see MovesAsItsCopy), in their
                    // levels one after another; else COPY_TOP's own step.
                    const bool movedTop = element->GetType() != mivType::STR;
                    assert(index + (movedTop ? 3 : 1) < frame->fast);
                    mivObject* value = objects.InPlaceRun<true>(1);
                    // (The top read where it lies, inline.)
                    const mivObject* top = interpreter.GetDictStack().TopRun(1);
                    if (value != nullptr && top != nullptr && top->GetType() == mivType::DICT && levelRoom(1) &&
                        (!movedTop || (&interpreter.GetCurrentStack() == &objects && MovesAsItsCopy(*value)))) {
                        element += movedTop ? 1 : 0;  // (the name)
                        index += movedTop ? 2 : 0;
                        objects.PopInPlace(1);
                        {
                            // Its own block: the indirect jump of the next
                            // step must not leave the scope of an object
                            // with a destructor (clang refuses it, and the
                            // destructor would not run).
                            mivObject moved;
                            moved.TakeDroppedBytes(*value);
                            mivDictionary& dictionary = *top->GetDictionary();
                            const bool live = LiveOnTop(interpreter, dictionary);
                            const uint64_t edits = mivCallDictionaryEdits;
                            const mivDictEntry* added = dictionary.AddMovedShared(element->GetString(), moved);
                            EntryAddedOnTop(interpreter, dictionary, live, edits, *added);
                        }
                        ++index;
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                }
                case mivStep::kEntryByText:
                step_kEntryByText:
                    // The text, the number and CUSTOM, the command in its
                    // level: the copy of the entry pushed as the command
                    // pushes it (see PushEntryByText).
                    assert(index + 2 < frame->fast);
                    if (levelRoom(1) && objects.InPlaceReady<true>()) {
                        // Followed by EXEC: the entry's body run by it, the
                        // copy never pushed (see RunExecByText).
                        if (frame->steps[index].shape != 0 && index + 3 < frame->fast && levelRoom(6)) {
                            frame->index = index + 3;
                            switch (RunExecByText(*element, interpreter, frames, frame->held + index)) {
                            case ExecOfCopy::kDone:
                                index += 3;
                                frame = &frames.back();
                                XMIV_NEXT_STEP;
                            case ExecOfCopy::kEntered: XMIV_RUN_ENTERED_FRAME(0);
                            case ExecOfCopy::kBegun: last = mivRC::SUCCESS; goto control_step;
                            case ExecOfCopy::kNo: break;
                            }
                        }
                        if (PushEntryByText(*element, interpreter, objects, frame->held + index)) {
                            index += 2;
                            XMIV_NEXT_STEP;
                        }
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kSwitchAt:
                step_kSwitchAt: {
                    // The list, the comparison, the key and SWITCH: the pair
                    // chosen without the pushes, the command's level, a
                    // comparison's and the branch's (as at the command).
                    assert(index + 3 < frame->fast);
                    if (levelRoom(4)) {
                        const IfThenOutcome at = RunSwitchStepAtOnce(element, frame->held + index, interpreter);
                        if (at.kind == IfThenAtOnce::kDone) {
                            index += 3;  // at the command
                            XMIV_NEXT_STEP;
                        }
                        if (at.kind == IfThenAtOnce::kBranch) {
                            // A branch of operations and numbers assigned
                            // without its frame where they run at once (the
                            // levels of the command, the branch and an
                            // operation checked); the frame from the first
                            // step that does not.
                            const int32_t done = RunBranchStepsAtOnce(*at.branch, interpreter);
                            if (done != 0 ? done == at.branch->GetCount() : ShuffleAtOnce(*at.branch, interpreter, objects)) {
                                index += 3;
                                XMIV_NEXT_STEP;
                            }
                            frame->index = index + 3;
                            // (It fits: the levels were checked.) Reported as
                            // element `chosen` of the list, which the frame
                            // holds.
                            if (!EnterBranch(interpreter, frames, *at.branch, *element->GetSequence(), at.chosen)) {
                                result = mivInterpreter::kTooDeep;
                                goto element_result;
                            }
                            frames.back().kind = mivBodyFrame::kSwitchBranch;
                            frames.back().index = done;
                            goto next_frame;
                        }
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                }
                case mivStep::kPasses:
                step_kPasses:
                    // The first step of a body whose steps a pass runs at
                    // once: as a loop's body every element of which runs
                    // through its step, the passes from here (see
                    // PassesAtFirstStep, which looks at the frame), the
                    // frame going on where a step does not run so; else the
                    // step it stands for.
                    assert(index == 0);
                    if (const PassesEnd end = PassesAtFirstStep(*frame, interpreter); end.at != 0) {
                        // (A loop written in the body has its frames now.)
                        if (end.at == kFramesEntered) goto next_frame;
                        if (end.at > 0) {
                            if (end.at == frame->count && LoopEndsAfterPass(*frames.end()[-2].control, interpreter)) {
                                // The last pass: the body's frame and the
                                // command's left as its end and the
                                // command's step leave them.
                                LeaveFrame(interpreter, frames);
                                LeaveFrame(interpreter, frames);
                                result = mivRC::SUCCESS;
                                if (frames.size() == base) return result;
                                goto element_result;
                            }
                            index = end.at - 1;
                            continue;
                        }
                        // A CUSTOM of the passes has run and they stop: on
                        // as after the CUSTOM's step (the frame at it).
                        result = end.result;
                        if (result != mivRC::SUCCESS) goto element_result;
                        frame = &frames.back();
                        index = frame->index;
                        if (mivDebugSlot != nullptr) frame->fast = 0;
                        if (frame->sequence->GetChangeCount() != frame->together) frame->sideBySide = frame->fast = 0;
                        continue;
                    }
                    goto *kStepCases[static_cast<uint8_t>(frame->form->passesFirst)];
                case mivStep::kSwapPop:
                step_kSwapPop:
                    // SWAP and POP in their levels: the object under the top
                    // dropped where it lies when it owns nothing; a run of
                    // such pairs (a result left in place of the arguments
                    // under it) at once.
                    assert(index + 1 < frame->fast);
                    if (levelRoom(1)) {
                        mivObjectStack& current = interpreter.GetCurrentStack();
                        if (const int32_t pairs = frame->steps[index].shape;
                            pairs > 1 && index + 2 * pairs <= frame->fast &&
                            DropUnderTopPlain(current, static_cast<uint32_t>(pairs))) {
                            index += 2 * pairs - 1;
                            XMIV_NEXT_STEP;
                        }
                        if (current.TryDropSecondPlain<true>()) {
                            ++index;
                            XMIV_NEXT_STEP;
                        }
                        // (Texts, or lists and bodies kept elsewhere, among
                        // those dropped.)
                        if (&current == &objects) {
                            const int32_t pairs = frame->steps[index].shape;
                            const uint32_t run = pairs > 1 && index + 2 * pairs <= frame->fast ? pairs : 1;
                            if (DropKeptUnderTop(objects, run)) {
                                index += 2 * static_cast<int32_t>(run) - 1;
                                XMIV_NEXT_STEP;
                            }
                        }
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kFold:
                step_kFold:
                    // The operator's push and END_OP (in its level and the
                    // operator's): folded where the objects lie, the operator
                    // not pushed and popped again.
                    assert(index + 1 < frame->fast);
                    if (levelRoom(2) && interpreter.GetOperatorStack().InPlaceReady<true>() &&
                        mivFoldInPlace<true>(objects, element->GetUInt())) {
                        ++index;
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kIfThen:
                step_kIfThen:
                    // The list goes to the command without a push and a pop;
                    // the command's result is that of the IF_THEN element.
                    assert(index + 1 < frame->fast);
                    // Without a frame for the command where it can: its
                    // level, a condition's and its operation's.
                    if (levelRoom(4)) {
                        mivSequence& list = *element->GetSequence();
                        const uint8_t decided = frame->steps[index].shape;
                        const IfThenOutcome at =
                            RunDecidedIfThen(decided, frame->form->decided.get(), list, interpreter);
                        switch (at.kind) {
                        case IfThenAtOnce::kDone:
                            ++index;  // past the command
                            XMIV_NEXT_STEP;
                        case IfThenAtOnce::kBranch:
                            // A branch that is one operation, at once where it
                            // can be (see RunBranchAtOnce; the levels of the
                            // command, the branch and the operation checked).
                            if (RunBranchAtOnce(*at.branch, interpreter) ||
                                ShuffleAtOnce(*at.branch, interpreter, objects)) {
                                ++index;  // past the command
                                XMIV_NEXT_STEP;
                            }
                            // Several operations and numbers assigned (see
                            // RunBranchStepsAtOnce), the frame from the first
                            // step that does not run so.
                            if (const int32_t done = RunBranchStepsAtOnce(*at.branch, interpreter, true); done != 0) {
                                if (done == at.branch->GetCount()) {
                                    ++index;
                                    XMIV_NEXT_STEP;
                                }
                                frame->index = index + 1;
                                // (It fits: the levels were checked.)
                                if (!EnterBranch(interpreter, frames, *at.branch, list, at.chosen)) {
                                    result = mivInterpreter::kTooDeep;
                                    goto element_result;
                                }
                                frames.back().index = done;
                                goto next_frame;
                            }
                            frame->index = index + 1;
                            // The branch as the command would run it: its
                            // level and the command's, reported as element
                            // `chosen` of the list, which the frame holds.
                            if (EnterBranch(interpreter, frames, *at.branch, list, at.chosen)) goto next_frame;
                            frame = &frames.back();  // (the frames may have moved)
                            break;
                        case IfThenAtOnce::kNo: break;
                        }
                    }
                    frame->index = index + 1;
                    if (EnterControl(interpreter, frames)) {
                        mivBeginIfThen(*element, interpreter.Controls().Back());
                        last = mivRC::SUCCESS;
                        goto control_step;
                    }
                    frame = &frames.back();  // (the frames may have moved)
                    frame->index = index;
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kIfName:
                step_kIfName:
                    // The list and the name after it, where the name is the
                    // run-time library's `if`: decided from the element, which
                    // is never pushed (see RunIfNameAtOnce; else the list's
                    // own step, then the name's).
                    if (index + 1 < frame->fast) {
                        const IfNameAtOnce at = RunIfNameAtOnce(interpreter, frames, element, frame->held + index + 1,
                                                                index + 1);
                        if (at == IfNameAtOnce::kDone) {
                            ++index;  // past the name
                            continue;
                        }
                        if (at == IfNameAtOnce::kEntered) goto next_frame;
                        if (at == IfNameAtOnce::kControl) {
                            last = mivRC::SUCCESS;
                            goto control_step;
                        }
                        frame = &frames.back();  // (the frames may have moved)
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kOperation: {
                step_kOperation:
                    if (levelRoom(2) && objects.InPlaceReady<true>()) {
                        const mivThreadedStep* steps = frame->steps;
                        assert(index + mivOperationShape::Span(steps[index].shape) <= frame->sideBySide);
                        if (const int32_t done =
                                kOperationRunners[steps[index].shape](element, interpreter, frame->held + index)) {
                            index += done - 1;
                            XMIV_NEXT_STEP;
                        }
                    }
                    // (START_OP then SWAP still go together.)
                    if ((frame->steps[index].shape & mivOperationShape::kTopFolded) != 0) goto step_kMarkUnder;
                    step = frame->steps[index].own;
                    goto dispatch;
                }
                case mivStep::kCopyTop:
                step_kCopyTop:
                    // COPY_TOP in its level of an object that owns nothing:
                    // its bytes pushed onto the object stack; of a list, a
                    // body or a text: its bytes and one count up, or the
                    // text shared, as the copy the command makes (nothing
                    // else runs, so the names stay as they were).
                    if (levelRoom(1)) {
                        const mivObject* top = interpreter.GetCurrentStack().InPlaceRun<true>(1);
                        if (top != nullptr && (top->HasPayload() ? PushSharedCopy(objects, *top)
                                                                 : objects.TryPushPlainCopy<true>(*top) != nullptr))
                            XMIV_NEXT_STEP;
                    }
                    goto command;
                case mivStep::kCopyAny:
                step_kCopyAny:
                    // COPY_ANY in its level on the object stack: the count on
                    // top replaced by the copy where it lies.
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects) {
                        if (mivObject* top = objects.InPlaceRun<true>(1); top != nullptr && top->GetType() == mivType::INT) {
                            const int32_t n = top->GetInt();
                            if (n > 0 && n < objects.GetCount()) {
                                const mivObject* run = objects.TopRun(static_cast<uint32_t>(n) + 1);
                                *top = run != nullptr ? run[0] : *objects.At(n);  // the INT owns nothing
                                XMIV_NEXT_STEP;
                            }
                        }
                    }
                    goto command;
                case mivStep::kRoll:
                step_kRoll:
                    if (levelRoom(1) && RollInPlace(interpreter, objects)) XMIV_NEXT_STEP;
                    goto command;
                case mivStep::kGoEnd:
                step_kGoEnd:
                    // GO_END in its level with an INT flag on top: the flag
                    // popped where it lies; 0 goes on, anything else ends
                    // the body with SUCCESS (as the command's code does).
                    if (levelRoom(1)) {
                        if (const mivObject* flag = objects.InPlaceRun<true>(1);
                            flag != nullptr && flag->GetType() == mivType::INT) {
                            const int32_t value = flag->GetInt();
                            objects.PopInPlace(1);
                            if (value == 0) XMIV_NEXT_STEP;
                            frame->index = index;
                            result = mivRC::SUCCESS;
                            goto body_done;
                        }
                    }
                    goto command;
                case mivStep::kCopyFrom:
                step_kCopyFrom:
                    // The count and COPY_ANY on the object stack in the
                    // command's level: the copy of an object that owns
                    // nothing pushed (its bytes), the count never.
                    assert(index + 1 < frame->fast);
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects) {
                        // (No run for a count outside 1 .. the objects.)
                        const int32_t n = element->GetInt();
                        {
                            const mivObject* run = objects.InPlaceRun<true>(static_cast<uint32_t>(n));
                            if (run != nullptr && !run[0].HasPayload() && objects.TryPushPlainCopy<true>(run[0]) != nullptr) {
                                ++index;
                                XMIV_NEXT_STEP;
                            }
                            // (A list, a body or a text: a new reference.)
                            if (run != nullptr && run[0].HasPayload() && PushSharedCopy(objects, run[0])) {
                                ++index;
                                XMIV_NEXT_STEP;
                            }
                        }
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kRollBy:
                step_kRollBy:
                    // The count, the places and ROLL on the object stack in
                    // the command's level: the objects rolled, the numbers
                    // never pushed.
                    assert(index + 2 < frame->fast);
                    if (levelRoom(1) && &interpreter.GetCurrentStack() == &objects &&
                        RollByShape(objects, element, frame->steps[index].shape)) {
                        index += 2;
                        XMIV_NEXT_STEP;
                    }
                    step = frame->steps[index].own;
                    goto dispatch;
                case mivStep::kOperationGoEnd: {
                step_kOperationGoEnd:
                    // The operation's answer taken by GO_END at once (its
                    // levels and the command's): true ends the body.
                    const int32_t span = mivOperationShape::Span(frame->steps[index].shape);
                    assert(index + span < frame->sideBySide);
                    bool truth;
                    if (levelRoom(2) && objects.InPlaceReady<true>() &&
                        AnswerOperationOf(static_cast<int8_t>(frame->steps[index].shape), element, interpreter,
                                          objects, truth, frame->held + index)) {
                        index += span;  // at GO_END
                        if (!truth) continue;
                        frame->index = index;
                        result = mivRC::SUCCESS;
                        goto body_done;
                    }
                    goto step_kOperation;
                }
                case mivStep::kCommand:
                command: {
                    const uint32_t code = element->GetUInt();
                    frame->index = index;
                    if (code == mivIntrinsic::EXEC && levelRoom(6)) {
                        // EXEC of a body that is one IF_THEN over a list, as
                        // a call of it through a name (see RunExecAtOnce).
                        if (mivObject* top = objects.InPlaceRun<true>(1)) {
                            mivSequence* body = BodyOf(*top);
                            mivThreadedBody* form = body != nullptr ? body->ValidThreadedForm() : nullptr;
                            if (form != nullptr && form->ifThen) {
                                switch (RunExecAtOnce(interpreter, frames, objects, top, *body, *form)) {
                                case ExecAtOnce::kDone: frame = &frames.back(); XMIV_NEXT_STEP;
                                case ExecAtOnce::kEntered: XMIV_RUN_ENTERED_FRAME(0);
                                case ExecAtOnce::kBegun: last = mivRC::SUCCESS; goto control_step;
                                }
                            }
                        }
                    }
                    if ((code == mivIntrinsic::IF_THEN || code == mivIntrinsic::SWITCH) && levelRoom(4)) {
                        // IF_THEN over a list on the stack (as the run-time
                        // library's "if" runs it), or SWITCH, without a frame
                        // for the command where it can: its level, a
                        // condition's or comparison's, and its operation's or
                        // the branch's.
                        mivObject list;
                        const IfThenOutcome at = code == mivIntrinsic::IF_THEN
                                                     ? RunIfThenFromStack(interpreter, objects, list)
                                                     : RunSwitchAtOnce(interpreter, list);
                        if (at.kind == IfThenAtOnce::kDone) {
                            LetGoDecidedList(list);
                            continue;
                        }
                        if (at.kind == IfThenAtOnce::kBranch) {
                            // (Operations and numbers assigned without the
                            // frame where they run at once: see the kSwitchAt
                            // step.)
                            const int32_t done = RunBranchStepsAtOnce(*at.branch, interpreter);
                            if (done != 0 ? done == at.branch->GetCount() : ShuffleAtOnce(*at.branch, interpreter, objects)) {
                                LetGoDecidedList(list);
                                continue;
                            }
                            // (It fits: the levels were checked.)
                            if (!EnterBranch(interpreter, frames, *at.branch, *list.GetSequence(), at.chosen)) {
                                result = mivInterpreter::kTooDeep;
                                goto element_result;
                            }
                            if (code == mivIntrinsic::SWITCH) frames.back().kind = mivBodyFrame::kSwitchBranch;
                            frames.back().index = done;
                            LetGoDecidedList(list);
                            goto next_frame;
                        }
                    }
                    if (mivIsControlCommand(code)) {
                        if ((code == mivIntrinsic::DO_LOOPS || code == mivIntrinsic::DO_FOR ||
                             code == mivIntrinsic::DO_WHILE || code == mivIntrinsic::DO_UNTIL ||
                             code == mivIntrinsic::DO_WITH) &&
                            levelRoom(4)) {
                            // A loop of one operation without a frame where
                            // it can (see RunLoopsAtOnce), a body whose passes
                            // run at once entered at once (EnterPassesLoop,
                            // EnterWhileLoop, EnterWithLoop): the levels of the
                            // command, the body and the operation.
                            switch (code == mivIntrinsic::DO_LOOPS || code == mivIntrinsic::DO_FOR
                                        ? RunLoopsAtOnce(code, interpreter, frames, objects, run, result)
                                    : code == mivIntrinsic::DO_WITH
                                        ? EnterWithLoop(interpreter, frames, objects, run, result)
                                        : EnterWhileLoop(code, interpreter, frames, objects, run, result)) {
                            case LoopsAtOnce::kNo: break;
                            case LoopsAtOnce::kEnded:
                                if (result == mivRC::SUCCESS) continue;
                                goto element_result;
                            case LoopsAtOnce::kRun: goto control_run;
                            case LoopsAtOnce::kEntered: goto next_frame;
                            }
                        }
                        if (!EnterControl(interpreter, frames)) break;
                        result = mivBeginControl(code, interpreter, interpreter.Controls().Back());
                        if (result != mivRC::SUCCESS) {
                            LeaveFrame(interpreter, frames);
                            goto element_result;
                        }
                        last = mivRC::SUCCESS;
                        goto control_step;
                    }
                    const mivIntrinsicHandler handler = mivIntrinsicHandlerOf(code);
                    if (handler == nullptr || !levelRoom(1)) break;
                    interpreter.EnterCheckedLevel();
                    if (code == mivIntrinsic::CUSTOM) {
                        const NamesWatch watch{interpreter};
                        {
                            LevelHold hold{interpreter};
                            // The command's code, an INT on top, popped
                            // where it lies as the handler pops it, and the
                            // dispatcher run at once.
                            if (mivObject* top = objects.InPlaceRun<true>(1);
                                top != nullptr && top->GetType() == mivType::INT) {
                                const uint32_t custom = top->GetUInt();
                                objects.PopInPlace(1);
                                result = interpreter.ExecuteCustom(custom);
                            } else {
                                result = handler(interpreter);
                            }
                        }
                        if (result != mivRC::SUCCESS || !watch.LeftAlone(interpreter)) NamesMayHaveChanged(interpreter);
                    } else if (LeavesNamesAsTheyWere(code)) {
                        // (It works on the stacks' objects and runs nothing
                        // itself; see StackCommandWatch.)
                        const StackCommandWatch watch{interpreter};
                        {
                            LevelHold hold{interpreter};
                            result = handler(interpreter);
                        }
                        if (result != mivRC::SUCCESS || !watch.LeavesNames(interpreter)) NamesMayHaveChanged(interpreter);
                    } else {
                        {
                            LevelHold hold{interpreter};
                            result = handler(interpreter);
                        }
                        // (BREAK's handler only answers BREAK: no name changes.)
                        if (code != mivIntrinsic::BREAK) NamesMayHaveChanged(interpreter);
                    }
                    if (result != mivRC::SUCCESS) goto element_result;
                    frame = &frames.back();
                    if (mivDebugSlot != nullptr) frame->fast = 0;
                    if (frame->sequence->GetChangeCount() != frame->together) frame->sideBySide = frame->fast = 0;
                    continue;
                }
                case mivStep::kOperator:
                step_kOperator:
                    frame->index = index;
                    if (!levelRoom(1)) break;
                    interpreter.EnterCheckedLevel();
                    {
                        LevelHold hold{interpreter};
                        result = mivFoldOperator(objects, element->GetUInt());
                    }
                    NamesMayHaveChanged(interpreter);  // (a fold of dictionaries adds entries)
                    if (result != mivRC::SUCCESS) goto element_result;
                    if (frame->sequence->GetChangeCount() != frame->together) frame->sideBySide = frame->fast = 0;
                    continue;
                case mivStep::kGeneral:
                step_kGeneral: break;
                default:
                    // Every step has its case above (a new step needs one:
                    // the assertion below counts them).
                    static_assert(static_cast<int>(mivStep::kCustomBy) == 29);
                    __builtin_unreachable();
                }
                // (A refused frame push may have moved the frames.)
                frame = &frames.back();
                frame->index = index;
                result = ExecuteObject(element, interpreter, frame->sequence, index);
                NamesMayHaveChanged(interpreter);
                if (result != mivRC::SUCCESS) goto element_done;
                frame = &frames.back();
                if (mivDebugSlot != nullptr) frame->fast = 0;
                if (frame->sequence->GetChangeCount() != frame->together) frame->sideBySide = frame->fast = 0;
            }
        }
    element_result:
        // An intrinsic's, operator's, control command's or called body's
        // result for the element at the top frame's index: the element's
        // failure report.
        if (mivIsReported(result)) {
            mivBodyFrame& caller = frames.back();
            result = FinishReported(nullptr, interpreter, caller.sequence, caller.index, result);
            NamesMayHaveChanged(interpreter);  // (a debugger heard of it)
        }
    element_done:
        // The result of the element at the top frame's index.
        if (result == mivRC::SUCCESS) {
            ++frames.back().index;
            continue;
        }
        if (result == mivRC::GO_END) {
            // A conditional return; the flag decides.
            mivObject flag;
            result = objects.Pop(flag);
            if (result == mivRC::SUCCESS) {
                if (flag.GetType() != mivType::INT) {
                    result = mivRC::BAD_OBJ_TYPE;
                } else if (flag.GetInt() == 0) {
                    ++frames.back().index;
                    continue;
                }
            }
        }
    body_done: {
        // The top frame's body has ended with result.
        if (mivIsReported(result)) NamesMayHaveChanged(interpreter);  // (reported below: a debugger hears of it)
        mivBodyFrame& ended = frames.back();
        if (ended.kind >= mivBodyFrame::kSwitchBranch && result != mivRC::SUCCESS) [[unlikely]] {
            if (ended.kind == mivBodyFrame::kCalledBranch ||
                (ended.kind == mivBodyFrame::kCalledSwitchBranch && result != mivRC::BREAK)) {
                UnfoldCalledBranch(ended, result, interpreter);
                goto element_result;
            }
            if (ended.kind == mivBodyFrame::kExecBranch) {
                UnfoldExecBranch(frames, result, interpreter);
                goto element_result;
            }
            // A SWITCH's chosen body: BREAK ends the command with SUCCESS.
            if (result == mivRC::BREAK) result = mivRC::SUCCESS;
        }
        const mivBodyFrame::Report report = ended.report;
        if (mivIsReported(result)) {
            if (report == mivBodyFrame::kEntry || report == mivBodyFrame::kObject) {
                ReportFrameObject(ended, result, interpreter);
            } else if (report == mivBodyFrame::kEntryObject) {
                // The entry's copy, the end of its run, then the name.
                ReportFrameObject(ended, result, interpreter);
                if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
                ReportFailure(*ended.named, result, interpreter);
            } else if (report == mivBodyFrame::kHome) {
                static_cast<void>(FinishReported(nullptr, interpreter, ended.home, ended.homeIndex, result));
            }
        } else if (report == mivBodyFrame::kObject) {
            // The body of a control command: its next step comes now, and
            // when that is the same body again (a loop's next pass), the
            // frame runs again from its start instead of being left and
            // entered again.
            mivControl& command = *frames.end()[-2].control;
            if (!mivControlStep<true>(command, interpreter, result, run, result)) {
                LeaveFrame(interpreter, frames);
                goto control_end;
            }
            mivSequence& sequence = *ended.sequence;
            // (A body that is one operation runs without a frame from now on.)
            if (run.object == &command.body && mivDebugSlot == nullptr && BodyOf(command.body) == &sequence &&
                ended.form == sequence.ValidThreadedForm() && ended.form != nullptr && !ended.form->operation) {
                ended.index = 0;
                ended.count = sequence.GetCount();
                // The form may have been made again since (the body changed and
                // ran meanwhile): then the elements are found again.
                if (ended.stepCount != ended.form->count) ended.first = nullptr;
                ended.stepCount = ended.form->count;
                std::memcpy(ended.object, static_cast<const void*>(&command.body), sizeof ended.object);
                continue;
            }
            LeaveFrame(interpreter, frames);
            goto control_run;
        }
        if (report == mivBodyFrame::kEntry) {
            // The depth the general run of an entry lowers at its end.
            if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
        } else if (report >= mivBodyFrame::kEntryObject) [[unlikely]] {
            if (report == mivBodyFrame::kCallBody) goto call_body_end;
            if (!mivIsReported(result))
                if (mivDebugHooks* debug = mivDebugSlot) debug->AddDepth(-1);
        }
        LeaveFrame(interpreter, frames);
        if (frames.size() == base) return result;
        if (frames.back().kind == mivBodyFrame::kControl) {
            last = result;
            goto control_step;
        }
        // The element that called the body ends with the body's result.
        goto element_result;
    }
    call_body_end:
        // The body of a function the call routine's do loop ran (kCallBody;
        // reported results left as they came), and with it the routine's
        // frame it stood for (see EndCallBody).
        if (EndCallBody(interpreter, frames, result)) {
            // The routine's frame, at its end, run through a name (no
            // debugger: FinishXmivCall saw none): gone at once, as the end
            // of its elements leaves it.
            if (frames.size() == base) return mivRC::SUCCESS;
            if (frames.back().kind == mivBodyFrame::kControl) {
                last = mivRC::SUCCESS;
                goto control_step;
            }
            ++frames.back().index;
            goto next_frame;
        }
        goto element_result;
    control_step:
        // The top frame is a control command: its next step, given `last`.
        if (!mivControlStep<true>(*frames.back().control, interpreter, last, run, result)) goto control_end;
    control_run:
        // The top frame is a control command that runs `run` next.
        if (mivDebugSlot == nullptr) {
            const mivObject* object = run.home == nullptr ? run.object : run.home->At(run.index);
            if (object != nullptr) {
                if (run.home == nullptr && object->QueryAction() == mivAction::EXDICT &&
                    (object->GetType() == mivType::CMD || object->GetType() == mivType::CMDL)) {
                    // A name whose entry holds a body: the body runs as a
                    // frame, reported as the entry and then as the name.
                    if (mivDictEntry* entry = NamedEntry(*object, interpreter)) {
                        if (mivSequence* body = BodyOf(entry->object)) {
                            if (EnterBody(interpreter, frames, *body, mivBodyFrame::kEntryObject, &entry->object)) {
                                frames.back().named = object;  // the control's own object: it does not move
                                continue;
                            }
                        }
                    }
                } else if (mivSequence* body = BodyOf(*object)) {
                    // An empty body runs nothing (its run's level checked).
                    if (body->GetCount() == 0 && levelRoom(1)) {
                        // A loop over it: every pass at once.
                        mivControl& command = *frames.back().control;
                        if (run.object == &command.body && mivControlEmptyPasses(command, interpreter, result))
                            goto control_end;
                        last = mivRC::SUCCESS;
                        goto control_step;
                    }
                    // The condition of DO_WHILE or DO_UNTIL whose answer can be
                    // had at once (see mivThreadedBody::answer): only an INT of
                    // the same truth is pushed, which the command's next step
                    // pops (its level and the operation's two).
                    if (levelRoom(3) && run.object == &frames.back().control->other &&
                        (frames.back().control->code == mivIntrinsic::DO_WHILE ||
                         frames.back().control->code == mivIntrinsic::DO_UNTIL)) {
                        const mivThreadedBody* form = body->ValidThreadedForm();
                        bool truth;
                        if (form != nullptr && form->answer >= 0 && objects.InPlaceReady<true>() &&
                            FormAnswer(*form, interpreter, objects, truth) &&
                            objects.TryPushPlain<true>(mivType::INT, truth ? uint32_t{0xFFFFFFFF} : 0)) {
                            last = mivRC::SUCCESS;
                            goto control_step;
                        }
                    }
                    // A body that is one operation (a condition, a loop's
                    // assignment) runs without a frame when it can run at once:
                    // its level and the operation's two.
                    if (const mivThreadedBody* form = body->ValidThreadedForm();
                        form != nullptr && form->operation && levelRoom(3)) {
                        switch (RunHeldPasses(*frames.back().control, *body, *form, object, interpreter, objects,
                                              run, result)) {
                        case HeldPasses::kNone: break;
                        case HeldPasses::kEnded: goto control_end;
                        case HeldPasses::kGeneral: goto control_run;
                        }
                    }
                    if (run.home == nullptr
                            ? EnterBody(interpreter, frames, *body, mivBodyFrame::kObject, object)
                            : EnterBody(interpreter, frames, *body, mivBodyFrame::kHome, nullptr, run.home,
                                        run.index))
                        continue;
                }
            }
        }
        last = run.home != nullptr ? mivExecuteElement(*run.home, run.index, interpreter)
                                   : run.object->Execute(interpreter);
        NamesMayHaveChanged(interpreter);
        goto control_step;
    control_end:
        // The command at the top frame has ended with result: the element
        // that ran it ends with it.
        LeaveFrame(interpreter, frames);
        if (frames.size() == base) return result;
        goto element_result;
    next_frame:;
    }
#undef XMIV_RUN_TOP_FRAME
#undef XMIV_RUN_ENTERED_FRAME
#undef XMIV_STEP_AT_INDEX
#undef XMIV_NEXT_STEP
}

}  // namespace

// Where the native bounds leave no room for a nesting level here, nothing
// that enters one can run: the general run takes it (every level it would
// enter is refused as the loop would refuse it).
[[nodiscard]] mivResult mivRunSequence(mivSequence& sequence, mivInterpreter& interpreter) {
    if (mivDebugSlot != nullptr || !interpreter.NativeRoom()) return RunSequenceGeneral(sequence, interpreter);
    return RunLoop(interpreter, &sequence, 0);
}

[[nodiscard]] mivResult mivRunControlCommand(uint32_t code, mivInterpreter& interpreter) {
    if (mivDebugSlot != nullptr || !interpreter.NativeRoom()) return mivRunControl(code, interpreter);
    return RunLoop(interpreter, nullptr, code);
}

// The general run of the loop's passes nests the run of each body in C++
// (the body's level, whose native part is counted here) and runs it in an
// execution loop of its own where the native bounds leave room for one
// (else element by element); here the passes run in one execution loop,
// the bodies as frames above the loop's state, within the same bounds.
bool mivRunDoLoop(mivInterpreter& interpreter, mivControl& loop, mivResult& result) {
    if (mivDebugSlot != nullptr || interpreter.DepthRoom() < 0 || !interpreter.ChargeNativeLevels(1)) return false;
    struct NativeHold {
        mivInterpreter& interpreter;
        ~NativeHold() {
            interpreter.ReleaseNativeLevels(1);
            tBegunDoLoop = nullptr;  // (taken at once, unless the loop could not begin)
        }
    } hold{interpreter};
    if (!interpreter.NativeRoom()) return false;
    tBegunDoLoop = &loop;
    result = RunLoop(interpreter, nullptr, mivDoLoop::kControlCode);
    return true;
}

mivResult mivObject::EvaluateOperator(mivInterpreter& interpreter) const {
    return mivFoldOperator(interpreter.GetObjectStack(), GetUInt());
}

mivPassCounts mivPassCountsSoFar() noexcept { return {passRuns, passWorkOuts}; }
