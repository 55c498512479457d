// The stack-argument helpers of every intrinsic and built-in command: typed
// pops from an object stack and pushes of new values. Each answers a result
// code; the first non-zero code ends the command that calls it.
//
//   pop  : takes the top object, then checks its type (a wrong type is
//          BAD_OBJ_TYPE and the object is gone);
//   peek : looks at the top object only (EMPTY_STACK when there is none).
//
// The INT pop and push take the stack's in-place fast paths when no
// debugger is attached; otherwise they go through the general Pop and Push,
// which the debugger sees.
#pragma once

#include <cstdint>

#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/ResultCodes.h"
#include "engine/Sequence.h"
#include "platform/String.h"

// Pops the top object and checks that it has the type.
[[nodiscard]] inline mivResult mivPopTyped(mivObjectStack& stack, mivObject& out, uint8_t type) {
    const mivResult rc = stack.Pop(out);
    if (rc != mivRC::SUCCESS) return rc;
    return out.GetType() == type ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
}

// Pops an INT.
[[nodiscard]] [[gnu::always_inline]] inline mivResult mivPopInt(mivObjectStack& stack, int32_t& value) {
    if (stack.TryPopInt(value)) return mivRC::SUCCESS;
    mivObject object;
    const mivResult rc = mivPopTyped(stack, object, mivType::INT);
    if (rc == mivRC::SUCCESS) value = object.GetInt();
    return rc;
}

// Pops an INT that counts something: a negative one is BAD_OBJ_VAL (popped
// all the same).
[[nodiscard]] inline mivResult mivPopCount(mivObjectStack& stack, int32_t& value) {
    const mivResult rc = mivPopInt(stack, value);
    if (rc != mivRC::SUCCESS) return rc;
    return value < 0 ? mivRC::BAD_OBJ_VAL : mivRC::SUCCESS;
}

// The type of the top object (EMPTY_STACK when there is none).
[[nodiscard]] inline mivResult mivPeekType(const mivObjectStack& stack, uint8_t& type) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    type = top->GetType();
    return mivRC::SUCCESS;
}

// The SEQ or PROC on top, which stays on the stack.
[[nodiscard]] inline mivResult mivPeekSequence(const mivObjectStack& stack, mivSequence*& out) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!top->IsSequence()) return mivRC::BAD_OBJ_TYPE;
    out = top->GetSequence();
    return mivRC::SUCCESS;
}

// Pops an optional INT argument: an INT on top is taken into value; any
// other object stays and value keeps what it had (EMPTY_STACK when the
// stack is empty).
[[nodiscard]] inline mivResult mivPopOptionalInt(mivObjectStack& stack, int32_t& value) {
    uint8_t type = 0;
    const mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS || type != mivType::INT) return rc;
    return mivPopInt(stack, value);
}

// The general push of a new INT or MARK (code mivCreate::INT or MARK):
// made with Set (the debugger hears of its creation), then Push. Kept out
// of line, so that the in-place pushes below need no stack frame.
[[nodiscard]] [[gnu::noinline]] inline mivResult mivPushPlainGeneral(mivObjectStack& stack, uint8_t code,
                                                                     uint32_t value) {
    mivObject object;
    object.Set(code, mivValue(value));
    return stack.Push(object);
}

[[nodiscard]] [[gnu::always_inline]] inline mivResult mivPushInt(mivObjectStack& stack, int32_t value) {
    if (stack.TryPushPlain(mivType::INT, static_cast<uint32_t>(value))) return mivRC::SUCCESS;
    return mivPushPlainGeneral(stack, mivCreate::INT, static_cast<uint32_t>(value));
}

// Pushes a MARK with the value.
[[nodiscard]] [[gnu::always_inline]] inline mivResult mivPushMark(mivObjectStack& stack, uint32_t value) {
    if (stack.TryPushPlain(mivType::MARK, value)) return mivRC::SUCCESS;
    return mivPushPlainGeneral(stack, mivCreate::MARK, value);
}

[[nodiscard]] inline mivResult mivPushDec(mivObjectStack& stack, double value) {
    mivObject object;
    object.Set(mivCreate::DEC, mivValue(&value));
    return stack.Push(object);
}

[[nodiscard]] inline mivResult mivPushString(mivObjectStack& stack, const plat::String& text) {
    mivObject object;
    object.SetString(mivCreate::STR, text);
    return stack.Push(object);
}
