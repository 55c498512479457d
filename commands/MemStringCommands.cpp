// MEM character and string commands: walk through the bytes of a MEM
// buffer as text. Each reads or writes at a byte index and pushes the index
// just past what it read or wrote, so that a script can step on.
//
//   240 / 241  one UTF-16 character (one unit or a surrogate pair)
//   242 / 243  one code point
//   244 / 245  a zero-terminated UTF-16 string
//   246 / 247  a zero-terminated code page 1252 string
//
// Arguments, top first: readers take the INT index; writers take the value
// above the index (245 and 247 a STR and an INT count above it). The target
// below them must be a MEM, which stays on the stack; an INT is never taken
// as a memory address (BAD_OBJ_TYPE, the object stays).
//
// Readers push the next index, then the value on top; bytes that are not
// valid text give the index unchanged and a NULL. They never look beyond the
// buffer's length: a string without its terminator ends at the end of the
// data. Writers grow the buffer as needed (new bytes zero) and never shrink
// it; an end beyond the largest INT is refused (BAD_OBJ_VAL). A writer that
// fails changes nothing: the value is checked and converted before the
// buffer is touched.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "foundation/TextBuffer.h"
#include "foundation/TextCodec.h"
#include "platform/Chars.h"

namespace {


char16_t ReadUnit(const uint8_t* p) {
    return static_cast<char16_t>(p[0] | (p[1] << 8));
}

void WriteUnit(uint8_t* p, char16_t unit) {
    p[0] = static_cast<uint8_t>(unit);
    p[1] = static_cast<uint8_t>(unit >> 8);
}

// Pushes the next index and then the value (or a NULL when `value` is NIL).
[[nodiscard]] mivResult PushReadResult(mivObjectStack& stack, uint64_t next, mivObject& value) {
    mivResult rc = mivPushInt(stack, static_cast<int32_t>(static_cast<uint32_t>(next)));
    if (rc != mivRC::SUCCESS) return rc;
    if (value.IsNil()) value.Set(mivCreate::NUL, mivValue(0));
    return stack.Push(value);
}

// The units of one character at the index (at most two, within the
// length): 1 or 2 for a valid character, 0 for a lone surrogate. A zero
// unit counts as a character of one unit here.
int CharUnits(const qelTextBuffer& buffer, uint32_t index, char16_t units[2]) {
    const uint8_t* p = buffer.GetBytes() + index;
    units[0] = ReadUnit(p);
    if (plat::IsLowSurrogate(units[0])) return 0;
    if (!plat::IsHighSurrogate(units[0])) return 1;
    if (uint64_t{index} + 4 > buffer.GetLength()) return 0;
    units[1] = ReadUnit(p + 2);
    return plat::IsLowSurrogate(units[1]) ? 2 : 0;
}

// The arguments of 245 and 247: STR text, INT count, INT index, then the
// target. `units` gets the text's units to write (count -1: the whole text
// and a zero unit; otherwise at most count units, compared as unsigned,
// which must be valid text).
[[nodiscard]] mivResult StringWriterFrame(mivObjectStack& stack, std::u16string& units, uint32_t& index,
                            qelTextBuffer*& buffer) {
    mivObject text;
    mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    int32_t count = 0;
    if ((rc = mivPopInt(stack, count)) != mivRC::SUCCESS) return rc;
    if ((rc = mivPopBufferIndex(stack, index, buffer)) != mivRC::SUCCESS) return rc;

    const std::u16string_view view = text.GetString().View();
    if (count == -1) {
        units.assign(view);
        units.push_back(u'\0');
        return mivRC::SUCCESS;
    }
    const size_t take = static_cast<uint32_t>(count) < view.size()
                            ? static_cast<size_t>(static_cast<uint32_t>(count))
                            : view.size();
    units.assign(view.substr(0, take));
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(units.data());
    if (!qelTextCodec::CheckUtf16(&cursor, static_cast<uint32_t>(units.size()), true, false))
        return mivRC::BAD_OBJ_VAL;
    return mivRC::SUCCESS;
}

// The end of 241, 243 and 245: writes the units at the index (growing the
// buffer) and pushes the index just past them.
[[nodiscard]] mivResult WriteUnitsAndPush(mivObjectStack& stack, qelTextBuffer& buffer, uint32_t index,
                            const char16_t* units, size_t n) {
    const uint64_t next = uint64_t{index} + 2 * uint64_t{n};
    const mivResult rc = mivGrowBuffer(buffer, next);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t* p = buffer.GetBytes() + index;
    for (size_t i = 0; i < n; ++i) WriteUnit(p + 2 * i, units[i]);
    return mivPushInt(stack, static_cast<int32_t>(next));
}

// The frame of 240 and 242: reads the character at the index; `make` turns
// its units into the value and answers whether it was taken (the next index
// then moves past it; otherwise a NULL is pushed at the same index).
template <class Make>
[[nodiscard]] mivResult ReadCharacter(mivAppInterpreter& interpreter, Make&& make) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    const mivResult rc = mivPopBufferRange(stack, 2, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;
    char16_t units[2] = {0, 0};
    const int n = CharUnits(*buffer, index, units);
    mivObject value;
    uint64_t next = index;
    if (n > 0 && make(units, n, value)) next += 2u * static_cast<uint32_t>(n);
    return PushReadResult(stack, next, value);
}

}  // namespace

[[nodiscard]] mivResult mivCmdMemReadChar(mivAppInterpreter& interpreter) {  // 240
    return ReadCharacter(interpreter, [](const char16_t* units, int n, mivObject& value) {
        if (units[0] == 0) return false;
        value.SetString(mivCreate::STR, plat::String(units, n));
        return true;
    });
}

[[nodiscard]] mivResult mivCmdMemWriteChar(mivAppInterpreter& interpreter) {  // 241
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject text;
    mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    if ((rc = mivPopBufferIndex(stack, index, buffer)) != mivRC::SUCCESS) return rc;

    // The first unit; a high surrogate takes the unit after it along (zero
    // when the text has none). An empty text writes a zero unit.
    const std::u16string_view view = text.GetString().View();
    const char16_t first = view.empty() ? u'\0' : view[0];
    const bool pair = plat::IsHighSurrogate(first);
    const char16_t second = view.size() > 1 ? view[1] : u'\0';
    const char16_t units[2] = {first, second};
    return WriteUnitsAndPush(stack, *buffer, index, units, pair ? 2 : 1);
}

[[nodiscard]] mivResult mivCmdMemReadCodePoint(mivAppInterpreter& interpreter) {  // 242
    return ReadCharacter(interpreter, [](const char16_t* units, int n, mivObject& value) {
        const char32_t cp = n == 2 ? plat::CombineSurrogates(units[0], units[1]) : units[0];
        value.Set(mivCreate::INT, mivValue(static_cast<uint32_t>(cp)));
        return true;
    });
}

[[nodiscard]] mivResult mivCmdMemWriteCodePoint(mivAppInterpreter& interpreter) {  // 243
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t value = 0;
    mivResult rc = mivPopInt(stack, value);
    if (rc != mivRC::SUCCESS) return rc;
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    if ((rc = mivPopBufferIndex(stack, index, buffer)) != mivRC::SUCCESS) return rc;

    const uint32_t cp = static_cast<uint32_t>(value);
    if (cp > 0x10FFFF || plat::IsSurrogate(cp)) return mivRC::BAD_OBJ_VAL;
    char16_t units[2];
    int n = 1;
    if (cp >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<char16_t>(cp);
    }
    return WriteUnitsAndPush(stack, *buffer, index, units, static_cast<size_t>(n));
}

[[nodiscard]] mivResult mivCmdMemReadWideString(mivAppInterpreter& interpreter) {  // 244
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    mivResult rc = mivPopBufferRange(stack, 2, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;

    // Units up to the first zero unit or the end of the data.
    const uint8_t* p = buffer->GetBytes() + index;
    const uint64_t available = (uint64_t{buffer->GetLength()} - index) / 2;
    uint64_t count = 0;
    while (count < available && ReadUnit(p + 2 * count) != 0) ++count;
    std::u16string units(static_cast<size_t>(count), u'\0');
    for (uint64_t i = 0; i < count; ++i) units[static_cast<size_t>(i)] = ReadUnit(p + 2 * i);

    mivObject value;
    uint64_t next = index;
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(units.data());
    if (qelTextCodec::CheckUtf16(&cursor, static_cast<uint32_t>(count), true, false)) {
        value.SetString(mivCreate::STR, plat::String(std::u16string_view(units)));
        next += 2 * (count + 1);
    }
    return PushReadResult(stack, next, value);
}

[[nodiscard]] mivResult mivCmdMemWriteWideString(mivAppInterpreter& interpreter) {  // 245
    mivObjectStack& stack = interpreter.GetObjectStack();
    std::u16string units;
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    mivResult rc = StringWriterFrame(stack, units, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;
    return WriteUnitsAndPush(stack, *buffer, index, units.data(), units.size());
}

[[nodiscard]] mivResult mivCmdMemReadAnsiString(mivAppInterpreter& interpreter) {  // 246
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    mivResult rc = mivPopBufferRange(stack, 1, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;

    // Bytes up to the first zero byte or the end of the data; every byte
    // has a character in code page 1252.
    const uint8_t* p = buffer->GetBytes() + index;
    const uint32_t available = buffer->GetLength() - index;
    const void* zero = std::memchr(p, 0, available);
    const uint32_t count =
        zero != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - p) : available;
    std::u16string text(count, u'\0');
    for (uint32_t i = 0; i < count; ++i) text[i] = plat::Cp1252ToUnicode(p[i]);
    mivObject value;
    value.SetString(mivCreate::STR, plat::String(std::u16string_view(text)));
    return PushReadResult(stack, uint64_t{index} + count + 1, value);
}

[[nodiscard]] mivResult mivCmdMemWriteAnsiString(mivAppInterpreter& interpreter) {  // 247
    mivObjectStack& stack = interpreter.GetObjectStack();
    std::u16string units;
    uint32_t index = 0;
    qelTextBuffer* buffer = nullptr;
    mivResult rc = StringWriterFrame(stack, units, index, buffer);
    if (rc != mivRC::SUCCESS) return rc;

    // Surrogate pairs and characters without a 1252 form become "?"; a lone
    // surrogate is refused.
    std::vector<uint8_t> bytes(units.size() + 1);
    uint8_t* out = bytes.data();
    const char16_t* in = units.data();
    const int64_t written = qelTextCodec::Utf16ToAnsi(
        &out, static_cast<uint32_t>(units.size()), &in, static_cast<uint32_t>(units.size()));
    if (written < 0) return mivRC::BAD_OBJ_VAL;
    const uint64_t next = uint64_t{index} + static_cast<uint64_t>(written);
    if ((rc = mivGrowBuffer(*buffer, next)) != mivRC::SUCCESS) return rc;
    if (written > 0) std::memcpy(buffer->GetBytes() + index, bytes.data(), static_cast<size_t>(written));
    return mivPushInt(stack, static_cast<int32_t>(next));
}
