/*
 * Implements a text buffer over a byte block that records an encoding code next to the kind, byte
 * order and BOM flag it inherits. SetEncodingCode and ConvertToCode keep code_ in step with the
 * kind and order, and ConvertTo turns a kind plus option bits into a code. When the buffer's code
 * is none, conversion only validates the bytes and labels them on success; when the code is known,
 * it converts. AppendText and AppendBuffer bring foreign text to this buffer's code before
 * joining, first dropping any partial trailing unit.
 */
#include "foundation/TextBuffer.h"

#include <cstring>
#include <string>

#include "platform/String.h"

qelTextBuffer::qelTextBuffer() = default;

qelTextBuffer::qelTextBuffer(uint32_t capacity) { SetCapacity(capacity); }

qelTextBuffer::~qelTextBuffer() = default;

void qelTextBuffer::Assign(const qelTextBuffer& other) {
    qelTextFile::Assign(other);
    // code_ is copied after the base part, so it matches the source's encoding.
    code_ = other.code_;
}

void qelTextBuffer::TakeOver(qelByteBuffer* other, bool release) {
    // A null buffer or this buffer itself changes nothing, and release is not applied either.
    if (other == nullptr || other == this) return;
    const uint32_t capacity = other->GetCapacity();
    const uint32_t length = other->GetLength();
    // Capacity and length are read before TakeBlock, because the other buffer gives up the block
    // there.
    void* block = other->TakeBlock();
    if (block != nullptr) {
        // The taken block becomes this buffer's block at its old capacity, and then its old length
        // is set.
        qelByteBuffer::Assign(block, capacity, false);
        SetLength(length);
    } else {
        // When there is no block to take, this buffer ends up freed.
        Free();
    }
    // A takeover never touches the encoding fields.
    if (release) other->Release();
}

int32_t qelTextBuffer::GetEncodingCode() const noexcept {
    switch (kind_) {
        case qelTextKindSingleByte: return qelTextCodeSingleByte;
        case qelTextKindUtf8: return qelTextCodeUtf8;
        case qelTextKindUtf16:
            // The UTF-16 and UTF-32 codes depend on the byte order: anything other than little
            // counts as big.
            return order_ == qelByteOrderLittle ? qelTextCodeUtf16Le : qelTextCodeUtf16Be;
        case qelTextKindUtf32:
            return order_ == qelByteOrderLittle ? qelTextCodeUtf32Le : qelTextCodeUtf32Be;
        default: return qelTextCodeNone;
    }
}

void qelTextBuffer::SetEncodingCode(int32_t code) {
    switch (code) {
        case qelTextCodeNone:
            SetEncoding(qelTextKindUnknown, qelByteOrderNone);
            // Unmarked and single-byte text carry no BOM, so the flag is cleared; the Unicode
            // codes leave it as it was.
            bomFlag_ = false;
            break;
        case qelTextCodeSingleByte:
            SetEncoding(qelTextKindSingleByte, qelByteOrderNone);
            bomFlag_ = false;
            break;
        case qelTextCodeUtf8: SetEncoding(qelTextKindUtf8, qelByteOrderNone); break;
        case qelTextCodeUtf16Le: SetEncoding(qelTextKindUtf16, qelByteOrderLittle); break;
        case qelTextCodeUtf16Be: SetEncoding(qelTextKindUtf16, qelByteOrderBig); break;
        case qelTextCodeUtf32Le: SetEncoding(qelTextKindUtf32, qelByteOrderLittle); break;
        case qelTextCodeUtf32Be: SetEncoding(qelTextKindUtf32, qelByteOrderBig); break;
        // An unknown code changes nothing, code_ included.
        default: return;
    }
    code_ = code;
}

bool qelTextBuffer::ConvertTo(int32_t kind, uint32_t options) {
    bool little;
    // Bits 0 and 1 choose the byte order. Any other value keeps the current order, which counts as
    // big only when it is explicitly big; for example, order none gives little.
    switch (options & 3) {
        case kOrderLittle: little = true; break;
        case kOrderBig: little = false; break;
        default: little = order_ != qelByteOrderBig; break;
    }
    // Bits 2 and 3 set or clear the BOM flag before converting, so the flag changes even when the
    // conversion then fails.
    switch (options & 12) {
        case kClearBOMFlag: bomFlag_ = false; break;
        case kSetBOMFlag: bomFlag_ = true; break;
        default: break;
    }
    int32_t code;
    switch (kind) {
        case qelTextKindUnknown: code = qelTextCodeNone; break;
        case qelTextKindSingleByte: code = qelTextCodeSingleByte; break;
        case qelTextKindUtf8: code = qelTextCodeUtf8; break;
        case qelTextKindUtf16: code = little ? qelTextCodeUtf16Le : qelTextCodeUtf16Be; break;
        case qelTextKindUtf32: code = little ? qelTextCodeUtf32Le : qelTextCodeUtf32Be; break;
        // An unknown kind keeps the current code, so ConvertToCode only validates or relabels the
        // buffer as that code.
        default: code = code_; break;
    }
    return ConvertToCode(code);
}

bool qelTextBuffer::ConvertToCode(int32_t code) {
    bool ok = false;
    switch (code) {
        case qelTextCodeNone:
            SetEncoding(qelTextKindUnknown, qelByteOrderNone);
            bomFlag_ = false;
            ok = true;
            break;
        case qelTextCodeSingleByte:
            if (code_ == qelTextCodeSingleByte) {
                // With the same code, the bytes are only checked, and the result is whether they
                // pass.
                ok = IsSingleByteText(false);
            } else if (code_ == qelTextCodeNone) {
                // Unmarked bytes are only examined.
                if (IsSingleByteText(true)) SetEncoding(qelTextKindSingleByte, qelByteOrderNone);
                // Bytes that fail the check stay unmarked, but the call still succeeds.
                ok = true;
            } else {
                // Any other code converts, and success means a non-null result.
                ok = ConvertToAnsi() != nullptr;
            }
            // Single-byte text never keeps the BOM flag, whatever the outcome.
            bomFlag_ = false;
            break;
        case qelTextCodeUtf8:
            if (code_ == qelTextCodeUtf8) {
                ok = IsValidUtf8();
            } else if (code_ == qelTextCodeNone) {
                if (IsValidUtf8()) {
                    SetEncoding(qelTextKindUtf8, qelByteOrderNone);
                } else {
                    // Bytes that are not valid UTF-8 stay unmarked and lose the BOM flag.
                    bomFlag_ = false;
                }
                ok = true;
            } else {
                ok = ConvertToUtf8() != nullptr;
            }
            break;
        case qelTextCodeUtf16Le:
        case qelTextCodeUtf16Be: {
            const bool little = code == qelTextCodeUtf16Le;
            if (code_ == code) {
                ok = IsValidUtf16(little, false);
            } else if (code_ == qelTextCodeNone) {
                if (IsValidUtf16(little, true)) {
                    SetEncoding(qelTextKindUtf16, little ? qelByteOrderLittle : qelByteOrderBig);
                } else {
                    bomFlag_ = false;
                }
                ok = true;
            } else {
                ok = ConvertToUtf16(little) != nullptr;
            }
            break;
        }
        case qelTextCodeUtf32Le:
        case qelTextCodeUtf32Be: {
            const bool little = code == qelTextCodeUtf32Le;
            if (code_ == code) {
                ok = IsValidUtf32(little);
            } else if (code_ == qelTextCodeNone) {
                if (IsValidUtf32(little)) {
                    SetEncoding(qelTextKindUtf32, little ? qelByteOrderLittle : qelByteOrderBig);
                } else {
                    bomFlag_ = false;
                }
                ok = true;
            } else {
                ok = ConvertToUtf32(little) != nullptr;
            }
            break;
        }
        default:
            return false;
    }
    // code_ is rebuilt from the kind and order just set; for example, an unmarked buffer whose
    // bytes fail validation keeps code none.
    if (ok) code_ = GetEncodingCode();
    return ok;
}

void qelTextBuffer::DropPartialUnitOfCode() {
    if (code_ == qelTextCodeUtf16Le || code_ == qelTextCodeUtf16Be) {
        // For example, a length of 7 becomes 6 in UTF-16 and 4 in UTF-32; other codes keep their
        // length.
        SetLength(GetLength() & ~1u);
    } else if (code_ == qelTextCodeUtf32Le || code_ == qelTextCodeUtf32Be) {
        SetLength(GetLength() & ~3u);
    }
}

bool qelTextBuffer::AppendText(const char16_t* text, bool atEnd) {
    if (text == nullptr) text = u"";
    // A text that lies in this buffer's own block is copied first, since
    // growing the block may move it.
    plat::String own;
    const uint8_t* block = GetBytes();
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    if (block != nullptr && at >= block && at < block + uint64_t{GetCapacity()} + 2) {
        // The copy makes the text independent of the block before the block can grow.
        own = plat::String(text);
        text = own.c_str();
    }

    // An empty unmarked buffer takes the UTF-16 units as they are and becomes UTF-16
    // little-endian.
    if (code_ == qelTextCodeNone && GetLength() == 0) {
        qelByteBuffer::AppendText(text, -1);
        SetEncodingCode(qelTextCodeUtf16Le);
        return true;
    }
    // Unmarked content, and content already in UTF-16 little-endian, takes the units directly,
    // without conversion or relabeling.
    if (code_ == qelTextCodeNone || code_ == qelTextCodeUtf16Le) {
        if (atEnd) {
            DropPartialUnitOfCode();
            qelByteBuffer::AppendText(text, -1);
            return true;
        }
        // For prepending, the units are counted in bytes (two each) and the total is checked in 64
        // bits against the maximum capacity before allocating. For example, 10 units before 100
        // bytes need 120.
        const uint64_t textBytes = uint64_t{std::char_traits<char16_t>::length(text)} * 2;
        const uint64_t room = textBytes + GetLength();
        if (room > qelByteBuffer::kMaxCapacity) return false;
        qelByteBuffer scratch(static_cast<uint32_t>(room));
        scratch.AppendText(text, -1);
        // The new text comes first and the old bytes follow it; the scratch block then becomes
        // this buffer's block.
        scratch.AppendBuffer(*this);
        const uint32_t capacity = scratch.GetCapacity();
        const uint32_t length = scratch.GetLength();
        qelByteBuffer::Assign(scratch.TakeBlock(), capacity, false);
        SetLength(length);
        return true;
    }
    qelTextBuffer converted;
    // For any other code, the text first becomes a UTF-16 buffer of its own and is converted to
    // this code; a failed conversion leaves this buffer unchanged.
    converted.AppendText(text, true);
    if (!converted.ConvertToCode(code_)) return false;
    if (atEnd) {
        DropPartialUnitOfCode();
        qelByteBuffer::AppendBuffer(converted);
    } else {
        // When not appending at the end, the converted bytes are inserted at the start.
        InsertFrom(converted, 0, 0, -1);
    }
    return true;
}

bool qelTextBuffer::AppendBuffer(const qelTextBuffer& other) {
    // Having nothing to add counts as success.
    if (other.GetLength() == 0) return true;
    if (GetLength() == 0 && code_ == qelTextCodeNone) {
        // An empty unmarked buffer becomes a copy of the other buffer, encoding and code included.
        qelByteBuffer::Assign(other.GetData(), other.GetLength(), true);
        SetEncoding(other.kind_, other.order_);
        bomFlag_ = other.bomFlag_;
        code_ = other.code_;
        return true;
    }
    // When both codes are known and differ, a copy of the other's bytes is converted to this code,
    // so the other stays unchanged; on failure nothing is appended.
    if (code_ != qelTextCodeNone && other.code_ != qelTextCodeNone && code_ != other.code_) {
        qelTextBuffer copy;
        copy.qelByteBuffer::Assign(other.GetData(), other.GetLength(), true);
        copy.SetEncoding(other.kind_, other.order_);
        copy.code_ = other.code_;
        if (!copy.ConvertToCode(code_)) return false;
        DropPartialUnitOfCode();
        qelByteBuffer::AppendBuffer(copy);
        return true;
    }
    // With the same known code, any partial trailing unit is dropped first so the joined units
    // line up.
    if (code_ != qelTextCodeNone && code_ == other.code_) DropPartialUnitOfCode();
    qelByteBuffer::AppendBuffer(other);
    // If either side is unmarked, the joined bytes have no single known encoding, so the result
    // becomes unmarked.
    if (code_ == qelTextCodeNone || other.code_ == qelTextCodeNone) {
        SetEncoding(qelTextKindUnknown, qelByteOrderNone);
        bomFlag_ = false;
        code_ = qelTextCodeNone;
    }
    return true;
}
