// MEM text encoding commands: a MEM buffer seen as encoded text.
//
//   230-234  a new MEM holding a text (from a STR, or from a copy of a MEM)
//            converted to encoding kind 0 (unmarked), 1 (code page 1252),
//            2 (UTF-8), 3 (UTF-16), 4 (UTF-32); 232-234 take optional INT
//            options on top (bits 0-1 byte order, bits 2-3 BOM flag)
//   235      detect, check or change the encoding of a MEM in place
//   236      read and set the encoding code and the BOM flag (bytes untouched)
//   237/238  read and set the input / output path kept with a MEM
//
// Encoding codes: 0 none, 1 code page 1252, 2 UTF-8, 3 UTF-16 LE,
// 4 UTF-16 BE, 5 UTF-32 LE, 6 UTF-32 BE. A MEM made from a STR holds its
// UTF-16 LE units without a terminating zero.
#include <cstdint>
#include <cstring>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "foundation/TextBuffer.h"

namespace {


// Pops a MEM whose buffer exists.
[[nodiscard]] mivResult PopMem(mivObjectStack& stack, mivObject& mem) {
    const mivResult rc = mivPopTyped(stack, mem, mivType::MEM);
    if (rc != mivRC::SUCCESS) return rc;
    return mem.GetTextBuffer() != nullptr ? mivRC::SUCCESS : mivRC::BAD_OBJ_VAL;
}

// A new MEM holding the units of a text, marked UTF-16 LE.
void MakeMemFromText(mivObject& mem, const plat::String& text) {
    const std::u16string_view view = text.View();
    const uint32_t bytes = static_cast<uint32_t>(view.size()) * 2u;
    mem.Set(mivCreate::MEM, mivValue(bytes != 0 ? bytes : 2u));
    qelTextBuffer& buffer = *mem.GetTextBuffer();
    if (bytes != 0) std::memcpy(buffer.GetBytes(), view.data(), bytes);
    buffer.SetLength(bytes);
    buffer.SetEncodingCode(qelTextCodeUtf16Le);
}

// Commands 230 to 234: the text on top converted to `kind`.
[[nodiscard]] mivResult EncodeAs(mivAppInterpreter& interpreter, int32_t kind) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    uint32_t options = 0;
    if (kind >= qelTextKindUtf8 && type == mivType::INT) {
        int32_t value = 0;
        if ((rc = mivPopInt(stack, value)) != mivRC::SUCCESS) return rc;
        options = static_cast<uint32_t>(value);
        if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    }

    mivObject working;
    if (type == mivType::STR) {
        mivObject text;
        if ((rc = stack.Pop(text)) != mivRC::SUCCESS) return rc;
        MakeMemFromText(working, text.GetString());
    } else if (type == mivType::MEM) {
        // A copy of bytes, marks and paths; the buffer the MEM shares with
        // other holders stays as it is.
        mivObject source;
        if ((rc = PopMem(stack, source)) != mivRC::SUCCESS) return rc;
        if ((rc = working.DeepCopy(source)) != mivRC::SUCCESS) return rc;
    } else {
        return mivRC::BAD_OBJ_TYPE;
    }
    if (!working.GetTextBuffer()->ConvertTo(kind, options)) return mivRC::BAD_OBJ_VAL;
    return stack.Push(working);
}

// Commands 237 and 238: the path before the change; an optional STR on top
// is the new path.
[[nodiscard]] mivResult PathText(mivAppInterpreter& interpreter, bool output) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject newPath;
    if (type == mivType::STR && (rc = stack.Pop(newPath)) != mivRC::SUCCESS) return rc;
    mivObject mem;
    if ((rc = PopMem(stack, mem)) != mivRC::SUCCESS) return rc;
    qelTextBuffer& buffer = *mem.GetTextBuffer();
    qelFilePath& path = output ? buffer.outputPath : buffer.inputPath;
    const plat::String old = path.Text();
    if (newPath.GetType() == mivType::STR) path = qelFilePath(newPath.GetString());
    return mivPushString(stack, old);
}

}  // namespace

[[nodiscard]] mivResult mivCmdMemEncodeKind0(mivAppInterpreter& interpreter) {  // 230
    return EncodeAs(interpreter, qelTextKindUnknown);
}

[[nodiscard]] mivResult mivCmdMemEncodeKind1(mivAppInterpreter& interpreter) {  // 231
    return EncodeAs(interpreter, qelTextKindSingleByte);
}

[[nodiscard]] mivResult mivCmdMemEncodeKind2(mivAppInterpreter& interpreter) {  // 232
    return EncodeAs(interpreter, qelTextKindUtf8);
}

[[nodiscard]] mivResult mivCmdMemEncodeKind3(mivAppInterpreter& interpreter) {  // 233
    return EncodeAs(interpreter, qelTextKindUtf16);
}

[[nodiscard]] mivResult mivCmdMemEncodeKind4(mivAppInterpreter& interpreter) {  // 234
    return EncodeAs(interpreter, qelTextKindUtf32);
}

[[nodiscard]] mivResult mivCmdMemConvertText(mivAppInterpreter& interpreter) {  // 235
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject mem;

    if (type == mivType::INT) {
        // Make the bytes carry code n (convert, or check and mark).
        int32_t code = 0;
        if ((rc = mivPopInt(stack, code)) != mivRC::SUCCESS) return rc;
        if ((rc = PopMem(stack, mem)) != mivRC::SUCCESS) return rc;
        if (!mem.GetTextBuffer()->ConvertToCode(code)) return mivRC::BAD_OBJ_VAL;
        return stack.Push(mem);
    }
    if (type == mivType::NUL) {
        // Detect the encoding afresh; a byte-order mark found is removed from
        // the bytes and sets the BOM flag.
        if ((rc = stack.Drop()) != mivRC::SUCCESS) return rc;
        if ((rc = PopMem(stack, mem)) != mivRC::SUCCESS) return rc;
        qelTextBuffer& buffer = *mem.GetTextBuffer();
        buffer.ConvertToCode(qelTextCodeNone);
        buffer.DetectEncoding(true, true);
        const bool bom = buffer.GetBOMFlag();
        buffer.SetEncodingCode(buffer.GetEncodingCode());
        buffer.SetBOMFlag(bom);
        return stack.Push(mem);
    }
    if (type == mivType::MEM) {
        // Check the bytes against the MEM's own code.
        if ((rc = PopMem(stack, mem)) != mivRC::SUCCESS) return rc;
        qelTextBuffer& buffer = *mem.GetTextBuffer();
        if (buffer.ConvertToCode(buffer.GetCode())) return stack.Push(mem);
        mivObject null;
        null.Set(mivCreate::NUL, mivValue(0));
        return stack.Push(null);
    }
    return mivRC::BAD_OBJ_TYPE;
}

[[nodiscard]] mivResult mivCmdMemTextQuery(mivAppInterpreter& interpreter) {  // 236
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;

    bool hasCode = false;
    bool askBOM = false;
    int32_t code = 0;
    if (type == mivType::INT) {
        if ((rc = mivPopInt(stack, code)) != mivRC::SUCCESS) return rc;
        hasCode = true;
    } else if (type == mivType::NUL) {
        if ((rc = stack.Drop()) != mivRC::SUCCESS) return rc;
        askBOM = true;
    } else if (type != mivType::MEM) {
        return mivRC::BAD_OBJ_TYPE;
    }

    bool hasOptions = false;
    int32_t options = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    if (type != mivType::MEM) {
        if ((rc = mivPopInt(stack, options)) != mivRC::SUCCESS) return rc;
        hasOptions = true;
    }

    mivObject mem;
    if ((rc = PopMem(stack, mem)) != mivRC::SUCCESS) return rc;
    qelTextBuffer& buffer = *mem.GetTextBuffer();

    // The answer is read before anything changes.
    const int32_t answer = askBOM ? (buffer.GetBOMFlag() ? -1 : 0) : buffer.GetCode();
    if (hasCode) buffer.SetEncodingCode(code);
    if (hasOptions) {
        const int32_t kind = buffer.GetKind();
        if (kind == qelTextKindUtf8 || kind == qelTextKindUtf16 || kind == qelTextKindUtf32) {
            switch (static_cast<uint32_t>(options) & 12u) {
                case qelTextBuffer::kClearBOMFlag: buffer.SetBOMFlag(false); break;
                case qelTextBuffer::kSetBOMFlag: buffer.SetBOMFlag(true); break;
                default: break;
            }
        }
    }
    return mivPushInt(stack, answer);
}

[[nodiscard]] mivResult mivCmdMemPathText1(mivAppInterpreter& interpreter) {  // 237
    return PathText(interpreter, false);
}

[[nodiscard]] mivResult mivCmdMemPathText2(mivAppInterpreter& interpreter) {  // 238
    return PathText(interpreter, true);
}
