// MEM value commands: single values read from and written into the bytes
// of a MEM buffer at a byte index.
//
//   8 / 9    character (one code page 1252 byte)
//   10 / 11  unsigned byte
//   12 / 13  unsigned 16-bit value
//   14 / 15  32-bit value
//   23 / 24  IEEE single (read back as a DEC rounded to 7 mantissa digits)
//   25 / 26  IEEE double
//
// Arguments, top first: the INT index, then (setters) the value. The target
// is the object below them: a MEM, which stays on the stack. An INT is never
// taken as a memory address: it is refused like any other type
// (BAD_OBJ_TYPE, the object stays). Values are stored little-endian.
//
// Bounds: a read needs index + size <= length (computed in 64 bits, so a
// negative index always fails). A write past the end grows the buffer to
// index + size, zeroing the new bytes; an end beyond the largest INT is
// refused (BAD_OBJ_VAL), so every byte touched lies inside the buffer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "foundation/TextBuffer.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {


uint64_t ReadLE(const uint8_t* p, uint32_t size) {
    uint64_t value = 0;
    for (uint32_t i = size; i > 0; --i) value = (value << 8) | p[i - 1];
    return value;
}

void WriteLE(uint8_t* p, uint64_t value, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        p[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// Getter frame: pops the index, resolves the target, reads `size` bytes and
// hands them (as a little-endian number) to `push`.
template <class PushFn>
[[nodiscard]] mivResult GetValue(mivAppInterpreter& interpreter, uint32_t size, PushFn push) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint32_t at = 0;
    qelTextBuffer* buffer = nullptr;
    const mivResult rc = mivPopBufferRange(stack, size, at, buffer);
    if (rc != mivRC::SUCCESS) return rc;
    const uint64_t bits = ReadLE(buffer->GetBytes() + at, size);
    return push(stack, bits);
}

// Setter frame: pops the index, then the value of the given type (handed to
// `encode`, which gives the bits to store or a result code), resolves the
// target, grows it and writes `size` bytes.
template <class EncodeFn>
[[nodiscard]] mivResult SetValue(mivAppInterpreter& interpreter, uint32_t size, uint8_t valueType,
                 EncodeFn encode) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t index = 0;
    mivResult rc = mivPopInt(stack, index);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject value;
    if ((rc = mivPopTyped(stack, value, valueType)) != mivRC::SUCCESS) return rc;
    qelTextBuffer* buffer = nullptr;
    if ((rc = mivTopBuffer(stack, buffer)) != mivRC::SUCCESS) return rc;
    uint64_t bits = 0;
    if ((rc = encode(value, bits)) != mivRC::SUCCESS) return rc;
    const uint32_t at = static_cast<uint32_t>(index);
    if ((rc = mivGrowBuffer(*buffer, uint64_t{at} + size)) != mivRC::SUCCESS) return rc;
    WriteLE(buffer->GetBytes() + at, bits, size);
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult EncodeInt(const mivObject& value, uint64_t& bits) {
    bits = value.GetUInt();
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult PushUnsigned(mivObjectStack& stack, uint64_t bits) {
    return mivPushInt(stack, static_cast<int32_t>(static_cast<uint32_t>(bits)));
}

// A double narrowed to the nearest IEEE single; magnitudes beyond the float
// range round to infinity (done explicitly: the plain conversion of an
// out-of-range value is not defined by the language).
float NarrowToFloat(double value) {
    // Halfway between FLT_MAX and 2^128: from here on the nearest is infinity.
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        return value < 0 ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

[[nodiscard]] mivResult mivCmdMemGetChar(mivAppInterpreter& interpreter) {  // 8
    return GetValue(interpreter, 1, [](mivObjectStack& stack, uint64_t bits) {
        const uint8_t byte = static_cast<uint8_t>(bits);
        if (byte == 0) return mivPushString(stack, plat::String());
        return mivPushString(stack, plat::String(plat::Cp1252ToUnicode(byte), 1));
    });
}

[[nodiscard]] mivResult mivCmdMemSetChar(mivAppInterpreter& interpreter) {  // 9
    return SetValue(interpreter, 1, mivType::STR, [](const mivObject& value, uint64_t& bits) {
        const std::u16string_view text = value.GetString().View();
        // A character without a 1252 form becomes the code page's default "?".
        bits = text.empty() ? 0u : plat::UnicodeToCp1252OrQuestion(text[0]);
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult mivCmdMemGetByte(mivAppInterpreter& interpreter) {  // 10
    return GetValue(interpreter, 1, PushUnsigned);
}

[[nodiscard]] mivResult mivCmdMemSetByte(mivAppInterpreter& interpreter) {  // 11
    return SetValue(interpreter, 1, mivType::INT, EncodeInt);
}

[[nodiscard]] mivResult mivCmdMemGetInt16(mivAppInterpreter& interpreter) {  // 12
    return GetValue(interpreter, 2, PushUnsigned);
}

[[nodiscard]] mivResult mivCmdMemSetInt16(mivAppInterpreter& interpreter) {  // 13
    return SetValue(interpreter, 2, mivType::INT, EncodeInt);
}

[[nodiscard]] mivResult mivCmdMemGetInt32(mivAppInterpreter& interpreter) {  // 14
    return GetValue(interpreter, 4, PushUnsigned);
}

[[nodiscard]] mivResult mivCmdMemSetInt32(mivAppInterpreter& interpreter) {  // 15
    return SetValue(interpreter, 4, mivType::INT, EncodeInt);
}

[[nodiscard]] mivResult mivCmdMemGetFloat(mivAppInterpreter& interpreter) {  // 23
    return GetValue(interpreter, 4, [](mivObjectStack& stack, uint64_t bits) {
        const uint32_t word = static_cast<uint32_t>(bits);
        float single;
        std::memcpy(&single, &word, sizeof single);
        return mivPushDec(stack, qelUtilities::RoundMantissa(static_cast<double>(single)));
    });
}

[[nodiscard]] mivResult mivCmdMemSetFloat(mivAppInterpreter& interpreter) {  // 24
    return SetValue(interpreter, 4, mivType::DEC, [](const mivObject& value, uint64_t& bits) {
        const float single = NarrowToFloat(value.GetDec());
        uint32_t word;
        std::memcpy(&word, &single, sizeof word);
        bits = word;
        return mivRC::SUCCESS;
    });
}

[[nodiscard]] mivResult mivCmdMemGetDouble(mivAppInterpreter& interpreter) {  // 25
    return GetValue(interpreter, 8, [](mivObjectStack& stack, uint64_t bits) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return mivPushDec(stack, value);
    });
}

[[nodiscard]] mivResult mivCmdMemSetDouble(mivAppInterpreter& interpreter) {  // 26
    return SetValue(interpreter, 8, mivType::DEC, [](const mivObject& value, uint64_t& bits) {
        const double d = value.GetDec();
        std::memcpy(&bits, &d, sizeof bits);
        return mivRC::SUCCESS;
    });
}
