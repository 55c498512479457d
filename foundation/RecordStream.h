// Binary record stream: the container of compiled code.
//
// The stream is a buffer's content: a sequence of records, each starting at
// an offset that is a multiple of 4, little-endian throughout:
//   0  2  type
//   2  2  id
//   4  4  size: 8 + the payload length (the whole record)
//   8  .. payload: fields, padded with zero bytes to a multiple of 4
//
// Fields inside a payload (no alignment between fields unless Align is
// called): byte 1, short 2, integer 4, double 8 (IEEE 754), date 8 (days
// since 30 December 1899 as a double), block (32-bit count n, n bytes),
// integer list (32-bit count n, n 32-bit items), string (32-bit word w:
// byte count n = w & 0xFFFFFF, form f = w & 0x7F000000 -- 0 or 0x01000000
// single-byte code page 1252 text, 0x02000000 UTF-16 text; then the text and
// a 16-bit zero, so the item ends n + 2 bytes after the word), raw bytes.
//
// The writer marks its strings as UTF-16 (form 0x02000000), so that the
// strings it writes read back as they were.
//
// A stream comes from a file, so every read is checked against the content:
// a field, header or count that reaches beyond it, or a record size below 8,
// marks the stream damaged (GetError() gives kDamaged), leaves the read
// offset at the end of the content so that loops over records end, and the
// reader yields zero values. Nothing is read outside the content.
#pragma once

#include <cstdint>

#include "foundation/BufferedFile.h"
#include "foundation/ByteBuffer.h"
#include "platform/String.h"

class qelPtrList;

// Appends record-stream fields to any byte buffer. Each call grows the
// buffer with Reserve by the field's size and writes behind the content;
// the bytes behind the new length are left as they are.
class qelRecordWriter {
public:
    explicit qelRecordWriter(qelByteBuffer& buffer) noexcept : m_buffer(buffer) {}

    qelRecordWriter& PutByte(uint8_t value);
    qelRecordWriter& PutByte(int8_t value) { return PutByte(static_cast<uint8_t>(value)); }
    qelRecordWriter& PutShort(uint16_t value);
    qelRecordWriter& PutShort(int16_t value) { return PutShort(static_cast<uint16_t>(value)); }
    qelRecordWriter& PutInt(uint32_t value);
    qelRecordWriter& PutInt(int32_t value) { return PutInt(static_cast<uint32_t>(value)); }
    qelRecordWriter& PutDouble(double value);
    // A date as days since 30 December 1899; a null date is written as 0.0.
    qelRecordWriter& PutDate(double days, bool isNull = false);
    // The other buffer's length and bytes.
    qelRecordWriter& PutBlock(const qelByteBuffer& block);
    // The list's count and its items (their low 32 bits) in order.
    qelRecordWriter& PutIntList(qelPtrList& list);
    // 32-bit word (byte count | 0x02000000), the UTF-16 text, a 16-bit zero.
    // A text beyond the 24-bit byte count is cut to the characters that fit.
    qelRecordWriter& PutString(const plat::String& text);
    qelRecordWriter& PutBytes(const void* bytes, uint32_t count);
    // Zero bytes up to the next multiple of unit (2 or 4; others do nothing).
    qelRecordWriter& Pad(uint32_t unit);
    // With the offset at which a record's payload began: writes
    // length - offset + 8 into the record's size field (the 4 bytes before
    // the offset) and returns length - offset. An offset below 4 or beyond
    // the length writes nothing and returns 0.
    uint32_t EndRecord(uint32_t payloadStart);

    qelByteBuffer& GetBuffer() const noexcept { return m_buffer; }

private:
    uint8_t* Grow(uint32_t count);

    qelByteBuffer& m_buffer;
};

class qelRecordStream : public qelBufferedFile {
public:
    // The stream is damaged: a read reached beyond the content, a record
    // header is cut off, or a record size is below 8 or beyond the content.
    static constexpr int32_t kDamaged = 0x00030088;
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kStringCountMask = 0x00FFFFFF;
    static constexpr uint32_t kStringFormMask = 0x7F000000;
    static constexpr uint32_t kStringFormUtf16 = 0x02000000;

    qelRecordStream() = default;
    ~qelRecordStream() override;

    // --- writing (forwarders to qelRecordWriter on this buffer) ---
    // Align(4, writing), then type, id and size + 8.
    qelRecordStream& BeginRecord(uint16_t type, uint16_t id, uint32_t size = 0);
    qelRecordStream& PutByte(uint8_t value) {
        Put().PutByte(value);
        return *this;
    }
    qelRecordStream& PutByte(int8_t value) {
        Put().PutByte(value);
        return *this;
    }
    qelRecordStream& PutShort(uint16_t value) {
        Put().PutShort(value);
        return *this;
    }
    qelRecordStream& PutShort(int16_t value) {
        Put().PutShort(value);
        return *this;
    }
    qelRecordStream& PutInt(uint32_t value) {
        Put().PutInt(value);
        return *this;
    }
    qelRecordStream& PutInt(int32_t value) {
        Put().PutInt(value);
        return *this;
    }
    qelRecordStream& PutDouble(double value) {
        Put().PutDouble(value);
        return *this;
    }
    qelRecordStream& PutDate(double days, bool isNull = false) {
        Put().PutDate(days, isNull);
        return *this;
    }
    qelRecordStream& PutBlock(const qelByteBuffer& block) {
        Put().PutBlock(block);
        return *this;
    }
    qelRecordStream& PutIntList(qelPtrList& list) {
        Put().PutIntList(list);
        return *this;
    }
    qelRecordStream& PutString(const plat::String& text) {
        Put().PutString(text);
        return *this;
    }
    qelRecordStream& PutBytes(const void* bytes, uint32_t count) {
        Put().PutBytes(bytes, count);
        return *this;
    }
    uint32_t EndRecord(uint32_t payloadStart) { return Put().EndRecord(payloadStart); }

    // Writing: pads the content with zero bytes to the next multiple of
    // unit. Reading: raises the read offset to it. Units other than 2 and 4
    // do nothing.
    qelRecordStream& Align(uint32_t unit, bool writing);

    // --- framing (reading) ---
    // Raises the read offset to a multiple of 4 and reads the header there
    // without moving past it. False (zeros given back, stream damaged) when
    // the header is cut off, its size is below 8 or the record runs past
    // the content.
    bool PeekHeader(uint16_t& type, uint16_t& id, uint32_t& payloadSize);
    // Raises the read offset to a multiple of 4 and adds 8; returns the
    // payload's start.
    uint32_t SkipHeader();
    // Adds the size field of the header at the read offset to the offset;
    // returns the new offset.
    uint32_t SkipRecord();

    uint32_t GetReadOffset() const noexcept { return m_nReadOffset; }
    void SetReadOffset(uint32_t offset) noexcept { m_nReadOffset = offset; }
    // Bytes between the read offset and the end of the content.
    uint32_t GetRemaining() const noexcept {
        return m_nReadOffset < GetLength() ? GetLength() - m_nReadOffset : 0;
    }

    // --- readers: each reads at the read offset and moves past the field ---
    qelRecordStream& GetByte(uint8_t& value);
    qelRecordStream& GetByte(int8_t& value);
    qelRecordStream& GetShort(uint16_t& value);
    qelRecordStream& GetShort(int16_t& value);
    qelRecordStream& GetInt(uint32_t& value);
    qelRecordStream& GetInt(int32_t& value);
    qelRecordStream& GetDouble(double& value);
    // Days since 30 December 1899; always a valid date.
    qelRecordStream& GetDate(double& days);
    // Replaces the target's content with a copy of the block's bytes.
    qelRecordStream& GetBlock(qelByteBuffer& target);
    // Empties the target, then appends each item (sign-extended).
    qelRecordStream& GetIntList(qelPtrList& target);
    // A string item in either form; single-byte text is code page 1252.
    qelRecordStream& GetString(plat::String& text);
    qelRecordStream& GetBytes(void* bytes, uint32_t count);
    // The buffer's own accessor stays visible beside the reader.
    using qelByteBuffer::GetBytes;

    // --- damage ---
    int32_t GetError() const noexcept { return m_nError; }
    bool IsDamaged() const noexcept { return m_nError != 0; }
    void ClearError() noexcept { m_nError = 0; }

private:
    qelRecordWriter Put() noexcept { return qelRecordWriter(*this); }
    // The next count bytes at the read offset, moving past them; null (and
    // the stream damaged) when they are not all inside the content.
    const uint8_t* Take(uint32_t count) noexcept;
    void MarkDamaged() noexcept;
    // The read offset raised to a multiple of 4; false when that overflows.
    bool AlignReadOffset() noexcept;

    uint32_t m_nReadOffset = 0;
    int32_t m_nError = 0;
};
