// The helpers of the built-in command frame beyond the shared stack-argument
// helpers (engine/StackArgs.h): the top object of a given type, which stays
// on the stack, MEM buffer targets, and new sequences. Every helper that can
// fail answers a result code; the first non-zero code ends the command.
#pragma once

#include <cstdint>
#include <cstring>

#include "commands/AppInterpreter.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/ResultCodes.h"
#include "engine/Sequence.h"
#include "engine/StackArgs.h"
#include "foundation/TextBuffer.h"
#include "platform/String.h"

// The STR on top, which stays on the stack.
[[nodiscard]] inline mivResult mivTopText(mivObjectStack& stack, mivObject*& top) {
    top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    return top->GetType() == mivType::STR ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
}

// The MEM buffer on top of the stack (it stays there).
[[nodiscard]] inline mivResult mivTopBuffer(mivObjectStack& stack, qelTextBuffer*& buffer) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (top->GetType() != mivType::MEM) return mivRC::BAD_OBJ_TYPE;
    buffer = top->GetTextBuffer();
    return buffer != nullptr ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}

// Pops the INT index of a MEM command and resolves its target: the MEM
// buffer below it, which stays on the stack.
[[nodiscard]] inline mivResult mivPopBufferIndex(mivObjectStack& stack, uint32_t& index,
                                   qelTextBuffer*& buffer) {
    int32_t value = 0;
    mivResult rc = mivPopInt(stack, value);
    if (rc != mivRC::SUCCESS) return rc;
    if ((rc = mivTopBuffer(stack, buffer)) != mivRC::SUCCESS) return rc;
    index = static_cast<uint32_t>(value);
    return mivRC::SUCCESS;
}

// The same for a read: the bytes [index, index + need) must lie inside the
// buffer's length (BAD_OBJ_VAL if not; computed in 64 bits, so a negative
// index always fails).
[[nodiscard]] inline mivResult mivPopBufferRange(mivObjectStack& stack, uint32_t need, uint32_t& index,
                                   qelTextBuffer*& buffer) {
    const mivResult rc = mivPopBufferIndex(stack, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;
    if (uint64_t{index} + need > buffer->GetLength()) return mivRC::BAD_OBJ_VAL;
    return mivRC::SUCCESS;
}

// Largest end (exclusive) of what a command writes into a MEM buffer:
// indices pushed back to scripts are INT, so a buffer is never grown beyond
// the positive INT range.
constexpr uint64_t kMivMaxBufferEnd = 0x7FFFFFFFu;

// Makes the buffer at least `end` bytes long; new bytes are zero. An end
// beyond kMivMaxBufferEnd is BAD_OBJ_VAL.
[[nodiscard]] inline mivResult mivGrowBuffer(qelTextBuffer& buffer, uint64_t end) {
    if (end > kMivMaxBufferEnd) return mivRC::BAD_OBJ_VAL;
    const uint32_t old = buffer.GetLength();
    if (end <= old) return mivRC::SUCCESS;
    if (end >= buffer.GetCapacity()) {
        // Geometric growth, so that a script writing value after value at
        // the end does not reallocate on every write.
        const uint64_t capacity = buffer.GetCapacity();
        uint64_t grown = capacity + capacity / 2;
        if (grown < end + 16) grown = end + 16;
        if (grown > qelByteBuffer::kMaxCapacity) grown = qelByteBuffer::kMaxCapacity;
        buffer.SetCapacity(static_cast<uint32_t>(grown));
    }
    buffer.SetLength(static_cast<uint32_t>(end));
    std::memset(buffer.GetBytes() + old, 0, static_cast<size_t>(end - old));
    return mivRC::SUCCESS;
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
