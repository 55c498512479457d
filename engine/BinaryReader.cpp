/*
 * Reads compiled code modules from a record stream and traces or runs their items. ReadAndRun
 * reads one module after another. ReadModule opens a module record, then a code header (flags and
 * a second value), a name table and a code record, each through OpenRecord, which aligns to 4
 * bytes and checks type, id and bounds. DecodeItems walks the code one item at a time, building an
 * item code and a value. It hands them to the trace hooks when traceFlag is set and to the
 * attached interpreter when runFlag is set. String text is built in m_work, so a value pointing
 * into it holds only until the next string item.
 */
#include "engine/BinaryReader.h"

#include <cstring>

#include "engine/CodeItems.h"
#include "engine/Interpreter.h"
#include "engine/ObjectText.h"
#include "foundation/ByteBuffer.h"
#include "foundation/StringList.h"
#include "platform/Chars.h"

namespace {

// Every record header must carry these type and id values; OpenRecord tells a wrong type from a
// wrong id by the two error codes it is given.
constexpr uint16_t kRecordType = 1;
constexpr uint16_t kRecordId = 1;

using namespace mivCodeItems;

// The unsigned little-endian number of n (1..4) bytes.
uint32_t ReadNumber(const uint8_t* p, uint32_t n) noexcept {
    uint32_t value = 0;
    // Bytes are taken from the last down to the first, so the first byte ends up lowest. Example:
    // bytes 0x34 0x12 with n 2 give 0x1234.
    for (uint32_t i = n; i-- > 0;) value = (value << 8) | p[i];
    return value;
}

// Releases a byte buffer on every exit unless it was handed on.
class BufferHold {
public:
    BufferHold() noexcept = default;
    ~BufferHold() {
        if (buffer_ != nullptr) buffer_->Release();
    }
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;
    // Takes over the caller's reference without adding one; Forget gives it up without releasing
    // it.
    void Hold(qelByteBuffer* buffer) noexcept { buffer_ = buffer; }
    qelByteBuffer* Get() const noexcept { return buffer_; }
    void Forget() noexcept { buffer_ = nullptr; }

private:
    qelByteBuffer* buffer_ = nullptr;
};

}  // namespace

mivBinaryReader::mivBinaryReader() = default;

mivBinaryReader::~mivBinaryReader() = default;

// The trace hooks discard their arguments here; DecodeItems calls them only when traceFlag is set.
void mivBinaryReader::TraceText(const plat::String& text) { (void)text; }

void mivBinaryReader::TraceItem(uint32_t code, mivValue value) {
    (void)code;
    (void)value;
}

// Uses the attached interpreter if there is one; otherwise a private one is created on first use
// and kept.
mivInterpreter& mivBinaryReader::Formatter() {
    if (m_pInterpreter != nullptr) return *m_pInterpreter;
    if (!m_pFormatter) m_pFormatter = std::make_unique<mivInterpreter>();
    return *m_pFormatter;
}

// The returned text lives in work and holds only until work changes.
const char16_t* mivBinaryReader::WidenText(const uint8_t* text, uint32_t count,
                                           std::u16string& work) {
    work.resize(count);
    for (uint32_t i = 0; i < count; ++i) work[i] = plat::Cp1252ToUnicode(text[i]);
    return work.c_str();
}

// Each 16-bit unit is read low byte first: bytes 0x41 0x00 give 0x0041.
const char16_t* mivBinaryReader::KeepText(const uint8_t* text, uint32_t units,
                                          std::u16string& work) {
    work.resize(units);
    for (uint32_t i = 0; i < units; ++i)
        work[i] = static_cast<char16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    return work.c_str();
}

mivResult mivBinaryReader::OpenRecord(qelRecordStream& stream, uint32_t end, mivResult typeCode,
                                      mivResult idCode, uint32_t& payloadStart,
                                      uint32_t& payloadSize) {
    // Records start on 4-byte boundaries, so offset 13 rounds to 16 and 16 stays 16. The 64-bit
    // sum keeps the rounding from wrapping.
    const uint64_t at = (static_cast<uint64_t>(stream.GetReadOffset()) + 3) & ~uint64_t{3};
    // Nothing left where the record should be: it is missing.
    if (at >= end) return typeCode;
    uint16_t type = 0;
    uint16_t id = 0;
    uint32_t size = 0;
    // A header that cannot be read counts as damage, not as a missing record.
    if (!stream.PeekHeader(type, id, size)) return kDamaged;
    if (type != kRecordType) return typeCode;
    if (id != kRecordId) return idCode;
    // The record must lie inside the one that holds it.
    if (at + qelRecordStream::kHeaderSize + size > end) return kDamaged;
    payloadStart = stream.SkipHeader();
    payloadSize = size;
    return stream.IsDamaged() ? kDamaged : mivRC::SUCCESS;
}

mivResult mivBinaryReader::ReadBlock(qelRecordStream& stream, uint32_t payloadStart,
                                     uint32_t payloadSize, qelByteBuffer& target) {
    // The payload begins with a 4-byte count that must fit in the rest: a 10-byte payload allows
    // up to 6. The offset then goes back to the payload start, so GetBlock begins at that count.
    if (payloadSize < 4) return kDamaged;
    uint32_t count = 0;
    stream.GetInt(count);
    if (stream.IsDamaged() || count > payloadSize - 4) return kDamaged;
    stream.SetReadOffset(payloadStart);
    stream.GetBlock(target);
    return stream.IsDamaged() ? kDamaged : mivRC::SUCCESS;
}

mivResult mivBinaryReader::ReadModule(qelRecordStream& stream, bool& more) {
    // Cleared first, so every early failure reports that no further module follows.
    more = false;
    const uint32_t length = stream.GetLength();
    uint32_t moduleStart = 0;
    uint32_t moduleSize = 0;
    mivResult r = OpenRecord(stream, length, kNoModuleRecord, kBadModuleId, moduleStart,
                             moduleSize);
    if (r != mivRC::SUCCESS) return r;
    const uint32_t moduleEnd = moduleStart + moduleSize;

    // Each inner record is left at its end, so that fields a writer adds
    // behind the ones read here are passed over.
    uint32_t start = 0;
    uint32_t size = 0;
    r = OpenRecord(stream, moduleEnd, kNoCodeHeader, kBadCodeHeaderId, start, size);
    if (r != mivRC::SUCCESS) return r;
    // The header needs at least the two 16-bit values read next.
    if (size < 4) return kDamaged;
    uint16_t flags = 0;
    uint16_t secondValue = 0;
    stream.GetShort(flags).GetShort(secondValue);
    stream.SetReadOffset(start + size);

    qelByteBuffer nameBytes;
    r = OpenRecord(stream, moduleEnd, kNoNameTable, kBadNameTableId, start, size);
    if (r == mivRC::SUCCESS) r = ReadBlock(stream, start, size, nameBytes);
    if (r != mivRC::SUCCESS) return r;
    stream.SetReadOffset(start + size);

    qelByteBuffer codeBytes;
    r = OpenRecord(stream, moduleEnd, kNoCodeRecord, kBadCodeRecordId, start, size);
    if (r == mivRC::SUCCESS) r = ReadBlock(stream, start, size, codeBytes);
    if (r != mivRC::SUCCESS) return r;
    // Jumping to moduleEnd passes over anything after the code record inside the module.
    stream.SetReadOffset(moduleEnd);

    // Names are widened byte by byte (no code page), up to the first zero.
    const uint8_t* nameData = nameBytes.GetBytes();
    uint32_t nameLength = 0;
    while (nameLength < nameBytes.GetLength() && nameData[nameLength] != 0) ++nameLength;
    std::u16string nameText(nameLength, u'\0');
    for (uint32_t i = 0; i < nameLength; ++i) nameText[i] = nameData[i];
    qelStringList names;
    names.SetDelimiters(u"\n");
    names.SetText(nameText.c_str());

    // Another module follows only if the aligned end is short of the length. With length 100, a
    // module ending at 97 rounds to 100 and stops the loop; one ending at 92 does not.
    more = ((static_cast<uint64_t>(moduleEnd) + 3) & ~uint64_t{3}) < length;
    return DecodeItems(codeBytes, names, flags, secondValue);
}

// Reads modules until one fails or none follows, and returns the last module's result.
mivResult mivBinaryReader::ReadAndRun(qelRecordStream& stream) {
    stream.ClearError();
    for (;;) {
        bool more = false;
        const mivResult r = ReadModule(stream, more);
        if (r != mivRC::SUCCESS || !more) return r;
    }
}

mivResult mivBinaryReader::DecodeItems(const qelByteBuffer& code, qelStringList& names,
                                       uint16_t flags, uint16_t secondValue) {
    return DecodeItems(code.GetBytes(), code.GetLength(), names, flags, secondValue);
}

mivResult mivBinaryReader::DecodeItems(const uint8_t* code, uint32_t length,
                                       qelStringList& names, uint16_t flags,
                                       uint16_t secondValue) {
    (void)secondValue;
    if (code == nullptr) return mivRC::SUCCESS;
    const uint8_t* p = code;
    const uint8_t* const end = code + length;
    // Every name index is checked against this count, so a name item can never reach past the
    // table.
    const uint32_t nameCount = static_cast<uint32_t>(names.GetCount());

    while (p < end) {
        const uint8_t c = *p++;
        const auto remaining = static_cast<uint32_t>(end - p);
        uint32_t itemCode = 0;
        mivValue value;
        double dec = 0.0;
        // A string item that holds a zero runs with its length.
        bool zeroInText = false;
        // Owns the buffer of a memory-bytes item until it is handed to the interpreter; on any
        // other path it is released when the loop turns.
        BufferHold memBytes;

        // Bit 7 set marks a table item: bits 0 to 5 are the index, and bit 6 marks a label.
        // Operators are numbered index plus 1, and commands index plus 86.
        if (c & 0x80) {
            const uint32_t i = c & 0x3Fu;
            if (i >= kTableCount) return kDamaged;
            const bool label = (c & 0x40) != 0;
            if (i < kOperatorCount) {
                itemCode = label ? mivCreate::OPRI_LABEL : mivCreate::OPRI;
                value = mivValue(i + 1);
            } else {
                itemCode = label ? mivCreate::CMDI_LABEL : mivCreate::CMDI;
                value = mivValue(i + 86);
            }
        } else {
            // Bits 0 to 3 are the type, and bits 5 and 6 give the width n of the number that
            // follows, 1 to 4 bytes; with both bits set, n is 4.
            const uint8_t type = c & 0x0F;
            const uint32_t n = ((c >> 5) & 3u) + 1;
            // Types with a number: it must be there whole.
            switch (type) {
                case kItemInt:
                case kItemStr:
                case kItemCmdLabel:
                case kItemOprLabel:
                case kItemCmd:
                case kItemOpr:
                case kItemMem:
                case kItemMemBytes:
                case kItemExe:
                    if (remaining < n) return kDamaged;
                    break;
                case kItemDec:
                    if (remaining < 2 * n) return kDamaged;
                    break;
                default: break;
            }
            switch (type) {
                case kItemInt:
                case kItemExe:
                    itemCode = type == kItemInt ? mivCreate::INT : mivCreate::EXE;
                    value = mivValue(ReadNumber(p, n));
                    p += n;
                    break;
                case kItemDec: {
                    uint8_t bytes[8] = {};
                    // The bytes fill the double from its first byte; a width below 8 leaves its
                    // remaining bytes zero.
                    for (uint32_t k = 0; k < 2 * n; ++k) bytes[k] = p[k];
                    std::memcpy(&dec, bytes, sizeof dec);
                    p += 2 * n;
                    itemCode = mivCreate::DEC;
                    // value points at the local dec, which lives only for this item.
                    value = mivValue(static_cast<const void*>(&dec));
                    break;
                }
                case kItemStr: {
                    const uint32_t count = ReadNumber(p, n);
                    p += n;
                    const bool wide = (flags & kUtf16Strings) != 0;
                    // In UTF-16 modules the count is in 16-bit units, so the byte length doubles;
                    // it is checked in 64 bits against what is left.
                    const uint64_t bytes = wide ? 2ull * count : count;
                    if (bytes > static_cast<uint64_t>(end - p)) return kDamaged;
                    const char16_t* text =
                        wide ? KeepText(p, count, m_work) : WidenText(p, count, m_work);
                    p += bytes;
                    // length stops at the first zero, so a shorter result means the text holds a
                    // zero and must be run from m_work as a whole string.
                    zeroInText = std::char_traits<char16_t>::length(text) != count;
                    itemCode = mivCreate::STR;
                    value = mivValue(static_cast<const void*>(text));
                    break;
                }
                case kItemCmdLabel:
                case kItemOprLabel:
                case kItemCmd:
                case kItemOpr: {
                    const uint32_t index = ReadNumber(p, n);
                    p += n;
                    if (index >= nameCount) return kDamaged;
                    static constexpr uint8_t kCodes[] = {mivCreate::CMD_LABEL, mivCreate::OPR_LABEL,
                                                         mivCreate::CMD, mivCreate::OPR};
                    // The four types index kCodes in order, so their values must be consecutive,
                    // starting at kItemCmdLabel.
                    itemCode = kCodes[type - kItemCmdLabel];
                    value = mivValue(static_cast<const void*>(
                        names.GetText(static_cast<int32_t>(index))));
                    break;
                }
                case kItemMark:
                    itemCode = mivCreate::MARK;
                    // A mark reads no number; its value is bits 4 to 6 of the item byte.
                    value = mivValue((c >> 4) & 7u);
                    break;
                case kItemMem: {
                    const uint32_t capacity = ReadNumber(p, n);
                    p += n;
                    // As in MIV text, a capacity must be a non-negative INT.
                    if (capacity > 0x7FFFFFFFu) return mivRC::BAD_MEM_VAL;
                    itemCode = mivCreate::MEM;
                    value = mivValue(capacity);
                    break;
                }
                case kItemMemBytes: {
                    const uint32_t count = ReadNumber(p, n);
                    p += n;
                    if (count > static_cast<uint64_t>(end - p)) return kDamaged;
                    auto* buffer = new qelByteBuffer();
                    memBytes.Hold(buffer);
                    buffer->Assign(p, count, true);
                    p += count;
                    itemCode = mivCreate::MEM_TAKEOVER;
                    value = mivValue(static_cast<const void*>(buffer));
                    break;
                }
                case kItemNull:
                    itemCode = mivCreate::NUL;
                    value = mivValue(0);
                    break;
                default:  // 0, 13, 14, 15
                    itemCode = mivCreate::NIL;
                    value = mivValue(0);
                    break;
            }
        }

        // Tracing formats through Formatter, so it works even with no interpreter attached.
        if (traceFlag) {
            plat::String text;
            mivTokenText(Formatter(), text, itemCode, value);
            TraceText(text);
            TraceItem(itemCode, value);
        }
        if (runFlag && m_pInterpreter != nullptr) {
            // The object takes the handed-over buffer with its reference.
            memBytes.Forget();
            const mivResult r =
                zeroInText ? m_pInterpreter->RunText(static_cast<uint8_t>(itemCode),
                                                     plat::String(std::u16string_view(m_work)))
                           : m_pInterpreter->Run(static_cast<uint8_t>(itemCode), value);
            // END ends the module early as a success, EXIT_APP and errors end decoding with that
            // result, and any other result goes on to the next item.
            if (r == mivRC::END) return mivRC::SUCCESS;
            if (r == mivRC::EXIT_APP || mivIsError(r)) return r;
        }
    }
    return mivRC::SUCCESS;
}
