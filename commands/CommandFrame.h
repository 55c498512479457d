// Small helpers of the built-in command frame: typed pops from the object
// stack and pushes of new values. Every helper answers a result code; the
// first non-zero code ends the command that calls it.
//
//   pop  : takes the top object, then checks its type (a wrong type is
//          BAD_OBJ_TYPE and the object is gone);
//   peek : looks at the top object only (EMPTY_STACK when there is none).
#pragma once

#include <cstdint>

#include "engine/AppInterpreter.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/ResultCodes.h"
#include "engine/Sequence.h"
#include "platform/String.h"

// Pops the top object and checks that it has the type.
inline mivResult mivPopTyped(mivObjectStack& stack, mivObject& out, uint8_t type) {
    const mivResult rc = stack.Pop(out);
    if (rc != mivRC::SUCCESS) return rc;
    return out.GetType() == type ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
}

// Pops an INT.
inline mivResult mivPopInt(mivObjectStack& stack, int32_t& value) {
    mivObject object;
    const mivResult rc = mivPopTyped(stack, object, mivType::INT);
    if (rc == mivRC::SUCCESS) value = object.GetInt();
    return rc;
}

// The type of the top object (EMPTY_STACK when there is none).
inline mivResult mivPeekType(const mivObjectStack& stack, uint8_t& type) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    type = top->GetType();
    return mivRC::SUCCESS;
}

inline mivResult mivPushInt(mivObjectStack& stack, int32_t value) {
    mivObject object;
    object.Set(mivCreate::INT, mivValue(value));
    return stack.Push(object);
}

inline mivResult mivPushDec(mivObjectStack& stack, double value) {
    mivObject object;
    object.Set(mivCreate::DEC, mivValue(&value));
    return stack.Push(object);
}

inline mivResult mivPushString(mivObjectStack& stack, const plat::String& text) {
    mivObject object;
    object.SetString(mivCreate::STR, text);
    return stack.Push(object);
}

// A new empty SEQ object (block capacity as mivObject::Set takes it).
inline void mivMakeSequence(mivObject& object, uint32_t capacity = 0) {
    object.Set(mivCreate::SEQ, mivValue(capacity));
}

// Appends an INT to a sequence.
inline void mivAppendInt(mivSequence& sequence, int32_t value) {
    mivObject element;
    element.Set(mivCreate::INT, mivValue(value));
    sequence.MoveIn(element);
}
