// The inline built-in commands of the application interpreter's dispatcher
// (see InlineCommands.h).
//
// Frame shared by all of them: operands come from the object stack (not the
// current stack), top first. A pop takes the object and then checks its
// type (a wrong type is BAD_OBJ_TYPE and the object is gone); a peek only
// looks at the top (EMPTY_STACK when there is none, BAD_OBJ_TYPE leaves it
// there). The first non-zero code ends the command; nothing popped is put
// back.
#include "commands/InlineCommands.h"

#include <new>
#include <vector>

#include "commands/Chars.h"
#include "commands/CommandFrame.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/XmivDo.h"

namespace {

// The name the host callback's error hook is looked up by.
constexpr std::u16string_view kLibErrorCommand = u"_@LIB@_ERRCMD";
// The repeat limit that means "no limit".
constexpr uint32_t kNoLimit = 0x7FFFFFFFu;

// Peeks: the top must be a SEQ or PROC; then pops it.
[[nodiscard]] mivResult PopContainer(mivObjectStack& stack, mivObject& out) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
    return stack.Pop(out);
}

// Peeks: an INT is popped as a character position, a NULL is popped and
// means -1; anything else is BAD_OBJ_TYPE.
[[nodiscard]] mivResult PopCharPosition(mivObjectStack& stack, int32_t& position) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    const uint8_t type = top->GetType();
    if (type != mivType::INT && type != mivType::NUL) return mivRC::BAD_OBJ_TYPE;
    mivObject object;
    const mivResult rc = stack.Pop(object);
    if (rc != mivRC::SUCCESS) return rc;
    position = type == mivType::INT ? object.GetInt() : -1;
    return mivRC::SUCCESS;
}

// The operands of the character commands: an object of the given type,
// then a character position (as PopCharPosition takes it).
[[nodiscard]] mivResult PopTypedAndPosition(mivObjectStack& stack, mivObject& out, uint8_t type,
                              int32_t& position) {
    const mivResult rc = mivPopTyped(stack, out, type);
    if (rc != mivRC::SUCCESS) return rc;
    return PopCharPosition(stack, position);
}

[[nodiscard]] mivResult PushNull(mivObjectStack& stack) {
    mivObject object;
    object.Set(mivCreate::NUL, mivValue(0));
    return stack.Push(object);
}

// ---------------------------------------------------------------------------
// Position paths
// ---------------------------------------------------------------------------

// Where a path leads in a container.
struct PathSlot {
    // The sequence holding the slot; null when the walk stopped at a missing
    // or non-sequence element before the last position.
    mivSequence* sequence = nullptr;
    // 0-based index of the last position (may lie outside the elements).
    int64_t index = 0;
    // The path was empty: the slot is the container's last element.
    bool emptyPath = false;
};

// Walks a path of 1-based INT positions over a container. Only the types of
// the entries walked are checked (BAD_OBJ_TYPE for one that is no INT).
[[nodiscard]] mivResult WalkPath(mivSequence& container, const mivSequence& path, PathSlot& slot) {
    const int32_t count = path.GetCount();
    slot = PathSlot{};
    if (count == 0) {
        slot.sequence = &container;
        slot.emptyPath = true;
        return mivRC::SUCCESS;
    }
    mivSequence* current = &container;
    for (int32_t k = 0; k < count; ++k) {
        const mivObject* entry = path.At(k);
        if (entry == nullptr) return mivRC::FEW_SEQ_ELMS;
        if (entry->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
        const int64_t index = static_cast<int64_t>(entry->GetInt()) - 1;
        if (k == count - 1) {
            slot.sequence = current;
            slot.index = index;
            return mivRC::SUCCESS;
        }
        const mivObject* element =
            (index >= 0 && index < current->GetCount()) ? current->At(static_cast<int32_t>(index))
                                                        : nullptr;
        if (element == nullptr || !element->IsSequence() || element->GetSequence() == nullptr)
            return mivRC::SUCCESS;  // the walk stops: no slot
        current = element->GetSequence();
    }
    return mivRC::SUCCESS;
}

// Pops the container (peeked SEQ or PROC) and the path (a SEQ) and walks it.
// The two objects keep the container and the path alive for the caller.
[[nodiscard]] mivResult PopAndWalk(mivObjectStack& stack, mivObject& container, mivObject& path,
                     PathSlot& slot) {
    mivResult rc = PopContainer(stack, container);
    if (rc != mivRC::SUCCESS) return rc;
    if ((rc = mivPopTyped(stack, path, mivType::SEQ)) != mivRC::SUCCESS) return rc;
    if (container.GetSequence() == nullptr || path.GetSequence() == nullptr)
        return mivRC::BAD_OBJ_TYPE;
    return WalkPath(*container.GetSequence(), *path.GetSequence(), slot);
}

// The operands of the element insert and put: as PopAndWalk, then the
// value (any object).
[[nodiscard]] mivResult PopAndWalkThenValue(mivObjectStack& stack, mivObject& container, mivObject& path,
                              PathSlot& slot, mivObject& value) {
    const mivResult rc = PopAndWalk(stack, container, path, slot);
    if (rc != mivRC::SUCCESS) return rc;
    return stack.Pop(value);
}

// The position at which a value goes in: the element it is inserted before
// (count for an append), or -1 for no place.
int64_t InsertionIndex(const PathSlot& slot) {
    if (slot.sequence == nullptr) return -1;
    const int64_t count = slot.sequence->GetCount();
    if (slot.emptyPath) return count == 0 ? 0 : count - 1;
    return (slot.index >= 0 && slot.index <= count) ? slot.index : -1;
}

// Moves the objects into new elements that begin at index (0..count),
// keeping the sequence's cursor where it was.
void InsertObjects(mivSequence& sequence, int32_t index, mivObject* objects, int32_t n) {
    if (n <= 0) return;
    const int32_t saved = sequence.GetCursor();
    // InsertAtCursor opens the slots after the cursor element, or at the
    // front when there is no cursor.
    sequence.SetCursor(index == 0 ? -1 : index - 1);
    sequence.InsertAtCursor(n);
    for (int32_t j = 0; j < n; ++j)
        new (sequence.EditAt(index + j)) mivObject(std::move(objects[j]));
    sequence.SetCursor(saved);
}

}  // namespace

// ---------------------------------------------------------------------------
// 165: host callback
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivInlineHostCallback(mivAppInterpreter& interpreter) {
    const mivHostCallback callback = interpreter.GetHostCallback();
    if (callback == nullptr) return mivRC::NO_APP_FNT;
    const mivResult rc = static_cast<mivResult>(callback(interpreter.GetHostArgument()));
    if (rc != mivRC::LIBERR) return rc;
    if (interpreter.GetDictStack().FindDictEntry(kLibErrorCommand) == nullptr) return rc;
    // The script's error hook decides: it finds 0 (no ordinal) on the stack.
    const mivResult pushed = mivPushInt(interpreter.GetObjectStack(), 0);
    if (pushed != mivRC::SUCCESS) return pushed;
    mivObject hook;
    hook.SetString(mivCreate::CMD, plat::String(kLibErrorCommand));
    return hook.Execute(interpreter);
}

// ---------------------------------------------------------------------------
// 10274: do loop
// ---------------------------------------------------------------------------

namespace {

// The entry of a loop variable, as a search of the dictionary stack finds
// it: the name's bound entry while no debugger is attached (the loop asks
// for it at every pass), else the search itself.
mivDictEntry* LoopVariable(mivAppInterpreter& interpreter, const plat::String& name) {
    if (mivDebugSlot == nullptr) return interpreter.FindNameEntry(name);
    return interpreter.GetDictStack().FindDictEntry(mivNameKey(name.View()));
}

// mivAppInterpreter::SetVariable for a loop variable.
[[nodiscard]] mivResult SetLoopVariable(mivAppInterpreter& interpreter, const plat::String& name,
                                        const mivObject& value) {
    if (mivDictEntry* entry = LoopVariable(interpreter, name)) {
        entry->object = value;
        return mivRC::SUCCESS;
    }
    return interpreter.GetDictStack().AddToTopDict(name.View(), value);
}

}  // namespace

[[nodiscard]] mivResult mivInlineDoLoop(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject flagsObject;
    mivResult rc = mivPopTyped(stack, flagsObject, mivType::INT);
    if (rc != mivRC::SUCCESS) return rc;
    const uint32_t flags = flagsObject.GetUInt();
    const bool repeat = flags == 0;
    const bool ranged = (flags & 1u) != 0;
    const bool walking = (flags & 2u) != 0;
    const bool conditional = (flags & 4u) != 0;

    uint32_t limit = kNoLimit;
    plat::String rangeName;
    int32_t from = 0, to = 0, step = 0;
    plat::String elementName;
    mivObject walked;  // holds the walked sequence for the whole loop
    mivObject condition;
    if (repeat) {
        if ((rc = interpreter.PopRepeatCount(limit)) != mivRC::SUCCESS) return rc;
    } else {
        if (ranged && (rc = interpreter.PopForRange(rangeName, from, to, step)) != mivRC::SUCCESS)
            return rc;
        if (walking && (rc = interpreter.PopWithSequence(elementName, walked)) != mivRC::SUCCESS)
            return rc;
        if (conditional && (rc = interpreter.PopWhileCondition(condition)) != mivRC::SUCCESS)
            return rc;
    }
    mivObject body;
    if ((rc = mivPopTyped(stack, body, mivType::PROC)) != mivRC::SUCCESS) return rc;

    // Without a debugger, a loop of a count, a range, a sequence or a
    // condition block alone runs its passes in the execution loop
    // (engine/XmivDo.h).
    if (mivDebugSlot == nullptr && (flags <= 2 || flags == 4)) {
        mivControl loop;
        loop.code = mivDoLoop::kControlCode;
        loop.counter = 0;
        if (repeat) {
            loop.phase = mivDoLoop::kCount;
            loop.end = limit;
        } else if (ranged) {
            loop.phase = mivDoLoop::kRange;
            loop.compare.SetString(mivCreate::CMD, rangeName);
            loop.counter = from;
            loop.end = to;
            loop.step = step;
        } else if (walking) {
            loop.phase = mivDoLoop::kSequence;
            loop.compare.SetString(mivCreate::CMD, elementName);
            loop.other.TakeFrom(walked);
        } else {
            loop.phase = mivDoLoop::kCondition;
            loop.other.TakeFrom(condition);
        }
        loop.body.TakeFrom(body);
        mivResult result = mivRC::SUCCESS;
        if (mivRunDoLoop(interpreter, loop, result)) return result;
        // (Not run there: the passes run here.)
        body.TakeFrom(loop.body);
        (walking ? walked : condition).TakeFrom(loop.other);
    }

    // The pass counter is 64-bit, so a loop without a limit never wraps it
    // back to its first pass.
    for (uint64_t pass = 0;; ++pass) {
        if (repeat && limit != kNoLimit && pass >= limit) break;
        if (ranged) {
            int32_t value = from;
            bool inRange = true;
            if (pass > 0) {
                const mivDictEntry* variable = LoopVariable(interpreter, rangeName);
                if (variable == nullptr || variable->object.GetType() != mivType::INT) break;
                mivObject current;
                current = variable->object;
                // The next value in 64 bits: a step past either end of the
                // 32-bit range ends the loop instead of wrapping round to
                // the other end and going on for ever. The variable still
                // receives the wrapped 32-bit value.
                const int64_t next = static_cast<int64_t>(current.GetInt()) + step;
                value = static_cast<int32_t>(static_cast<uint32_t>(next));
                inRange = next == value;
            }
            const bool go = inRange && (step < 0 ? value >= to : value <= to);
            mivObject number;
            number.Set(mivCreate::INT, mivValue(value));
            if ((rc = SetLoopVariable(interpreter, rangeName, number)) != mivRC::SUCCESS) return rc;
            if (!go) break;
        }
        if (walking) {
            const mivSequence* sequence = walked.GetSequence();
            if (sequence == nullptr || pass >= static_cast<uint64_t>(sequence->GetCount())) break;
            if ((rc = SetLoopVariable(interpreter, elementName, *sequence->At(static_cast<int32_t>(pass)))) !=
                mivRC::SUCCESS)
                return rc;
        }
        if (conditional) {
            if ((rc = condition.Execute(interpreter)) != mivRC::SUCCESS) return rc;
            mivObject truth;
            if ((rc = mivPopTyped(stack, truth, mivType::INT)) != mivRC::SUCCESS) return rc;
            if (truth.GetInt() == 0) break;
        }
        rc = body.Execute(interpreter);
        if (rc == mivRC::BREAK || rc == mivRC::EXITDO) break;
        if (rc != mivRC::SUCCESS && rc != mivRC::DONEXT) return rc;
    }
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// 10277: deep copy
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivInlineDeepCopy(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    // The deep copy of an object that owns nothing (an INT, as XMIV's
    // "x += 1" copies its 1) is its bytes: popped and pushed, it would lie
    // where it lies now. (With a debugger the pop and push are shown.)
    if (stack.InPlaceReady()) {
        const mivObject* top = stack.Top();
        if (top != nullptr && !top->HasPayload()) return mivRC::SUCCESS;
    }
    mivObject source;
    mivResult rc = stack.Pop(source);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject copy;
    if ((rc = interpreter.DeepCopy(copy, source)) != mivRC::SUCCESS) return rc;
    return stack.Push(copy);
}

// ---------------------------------------------------------------------------
// 10279 and 10289: character get and put
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivInlineCharGet(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject text;
    int32_t position = -1;
    mivResult rc = PopTypedAndPosition(stack, text, mivType::STR, position);
    if (rc != mivRC::SUCCESS) return rc;
    plat::String character;
    if ((rc = mivCharAt(character, text.GetString(), position)) != mivRC::SUCCESS) return rc;
    if (character.IsEmpty()) return PushNull(stack);
    return mivPushString(stack, character);
}

[[nodiscard]] mivResult mivInlineCharPut(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject name;
    int32_t position = -1;
    mivResult rc = PopTypedAndPosition(stack, name, mivType::CMD, position);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject replacement;
    if ((rc = mivPopTyped(stack, replacement, mivType::STR)) != mivRC::SUCCESS) return rc;
    // The variable's value, as running its name gives it.
    const plat::String variable = name.GetString();
    mivDictStack& dictionaries = interpreter.GetDictStack();
    if ((rc = dictionaries.ExecuteDictEntry(variable.View(), interpreter)) != mivRC::SUCCESS)
        return rc;
    mivObject current;
    if ((rc = mivPopTyped(stack, current, mivType::STR)) != mivRC::SUCCESS) return rc;
    plat::String text = current.GetString();
    if ((rc = mivSetCharAt(text, position, replacement.GetString())) != mivRC::SUCCESS) return rc;
    // Running the entry may have removed it; then there is nothing to set.
    mivDictEntry* entry = dictionaries.FindDictEntry(variable.View());
    if (entry == nullptr) return mivRC::NO_DICT_ITEM;
    mivObject result;
    result.SetString(mivCreate::STR, text);
    entry->object.TakeFrom(result);
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// 10280, 10286, 10287, 10290: elements by path
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivInlineElementGet(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject container, path;
    PathSlot slot;
    const mivResult rc = PopAndWalk(stack, container, path, slot);
    if (rc != mivRC::SUCCESS) return rc;
    const mivObject* element = nullptr;
    if (slot.sequence != nullptr) {
        if (slot.emptyPath)
            element = slot.sequence->Last();
        else if (slot.index >= 0 && slot.index < slot.sequence->GetCount())
            element = slot.sequence->At(static_cast<int32_t>(slot.index));
    }
    if (element == nullptr) return PushNull(stack);
    mivObject result;
    result = *element;
    return stack.Push(result);
}

[[nodiscard]] mivResult mivInlineElementInsert(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject container, path, value;
    PathSlot slot;
    const mivResult rc = PopAndWalkThenValue(stack, container, path, slot, value);
    if (rc != mivRC::SUCCESS) return rc;
    const int64_t index = InsertionIndex(slot);
    if (index >= 0) InsertObjects(*slot.sequence, static_cast<int32_t>(index), &value, 1);
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivInlineSequenceInsert(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject container, path;
    PathSlot slot;
    mivResult rc = PopAndWalk(stack, container, path, slot);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject source;
    if ((rc = PopContainer(stack, source)) != mivRC::SUCCESS) return rc;
    const int64_t index = InsertionIndex(slot);
    const mivSequence* from = source.GetSequence();
    if (index < 0 || from == nullptr || from->GetCount() == 0) return mivRC::SUCCESS;
    // Copies first, then the insertion: the source may be the very
    // sequence that receives them.
    const int32_t count = from->GetCount();
    std::vector<mivObject> copies(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) copies[static_cast<size_t>(j)] = *from->At(j);
    InsertObjects(*slot.sequence, static_cast<int32_t>(index), copies.data(), count);
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivInlineElementPut(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject container, path, value;
    PathSlot slot;
    const mivResult rc = PopAndWalkThenValue(stack, container, path, slot, value);
    if (rc != mivRC::SUCCESS) return rc;
    mivSequence* sequence = slot.sequence;
    if (sequence == nullptr) return mivRC::SUCCESS;
    const int64_t count = sequence->GetCount();
    if (slot.emptyPath) {
        if (count > 0) sequence->EditLast()->TakeFrom(value);
    } else if (slot.index >= 0 && slot.index < count) {
        sequence->EditAt(static_cast<int32_t>(slot.index))->TakeFrom(value);
    } else if (slot.index == count) {
        sequence->MoveIn(value);
    }
    return mivRC::SUCCESS;
}

// ---------------------------------------------------------------------------
// 10291: size; 10300: drop
// ---------------------------------------------------------------------------

[[nodiscard]] mivResult mivInlineSize(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    const uint8_t type = top->GetType();
    if (type != mivType::STR && type != mivType::SEQ) return mivRC::BAD_OBJ_TYPE;
    mivObject object;
    const mivResult rc = stack.Pop(object);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t size = 0;
    if (type == mivType::STR)
        size = mivCountChars(object.GetString());
    else if (const mivSequence* sequence = object.GetSequence())
        size = sequence->GetCount();
    return mivPushInt(stack, size);
}

[[nodiscard]] mivResult mivInlineDrop(mivAppInterpreter& interpreter) {
    return interpreter.GetObjectStack().Drop();
}
