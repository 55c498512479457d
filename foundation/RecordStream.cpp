/*
 * Implements the writer that appends little-endian fields to a byte buffer, and the stream's
 * record framing and checked readers. Every writer method gets its space from Grow, which stops
 * with a fatal error when the content would pass the buffer's largest capacity, and then writes
 * into the bytes Grow hands back. The stream writes through a writer over its own buffer and reads
 * through Take, which returns a pointer into the content and moves the read offset past it, or
 * marks the stream damaged. After damage the offset sits at the content's end, so until it is set
 * again every nonzero read fails and readers yield zeros. Fields carry no tags, so reads must
 * follow the order the writes used.
 */
#include "foundation/RecordStream.h"

#include <bit>
#include <cstring>

#include "foundation/FatalError.h"
#include "foundation/PtrList.h"
#include "platform/Chars.h"

#include <limits>

// Doubles and dates are stored as 8-byte IEEE 754 values; text as 16-bit units.
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
static_assert(sizeof(char16_t) == 2);

namespace {

// Stores the low byte first whatever the host's byte order, so 0x1234 becomes the bytes 34 12.
inline void WriteLe16(uint8_t* p, uint32_t v) noexcept {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline void WriteLe64(uint8_t* p, uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline uint16_t ReadLe16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Works from the last byte down, so after eight shifts p[0] ends in the lowest byte.
inline uint64_t ReadLe64(const uint8_t* p) noexcept {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Largest UTF-16 text whose byte count fits the 24-bit count of a string item.
constexpr uint32_t kMaxStringUnits = qelRecordStream::kStringCountMask / 2;

}  // namespace

// ------------------------------------------------------------ qelRecordWriter

uint8_t* qelRecordWriter::Grow(uint32_t count) {
    const uint32_t length = m_buffer.GetLength();
    // Written as a subtraction so that length + count is never formed and cannot wrap past 32
    // bits.
    if (count > qelByteBuffer::kMaxCapacity - length) {
        qelFatalError::Raise(1);  // the content would outgrow its 32-bit size
    }
    m_buffer.Reserve(count);
    m_buffer.SetLength(length + count);
    return m_buffer.GetBytes() + length;
}

qelRecordWriter& qelRecordWriter::PutByte(uint8_t value) {
    *Grow(1) = value;
    return *this;
}

qelRecordWriter& qelRecordWriter::PutShort(uint16_t value) {
    WriteLe16(Grow(2), value);
    return *this;
}

qelRecordWriter& qelRecordWriter::PutInt(uint32_t value) {
    WriteLe32(Grow(4), value);
    return *this;
}

qelRecordWriter& qelRecordWriter::PutDouble(double value) {
    WriteLe64(Grow(8), std::bit_cast<uint64_t>(value));
    return *this;
}

qelRecordWriter& qelRecordWriter::PutDate(double days, bool isNull) {
    return PutDouble(isNull ? 0.0 : days);
}

qelRecordWriter& qelRecordWriter::PutBlock(const qelByteBuffer& block) {
    const uint32_t count = block.GetLength();
    // Keeps 4 + count below the largest capacity, so the sum passed to Grow cannot wrap.
    if (count > qelByteBuffer::kMaxCapacity - 4) {
        qelFatalError::Raise(1);
    }
    // The block may be this very buffer: take its bytes after growing.
    uint8_t* p = Grow(4 + count);
    WriteLe32(p, count);
    if (count != 0) {
        std::memmove(p + 4, block.GetBytes(), count);
    }
    return *this;
}

qelRecordWriter& qelRecordWriter::PutIntList(qelPtrList& list) {
    // A negative count is written as an empty list.
    const int32_t count = list.GetCount() < 0 ? 0 : list.GetCount();
    // Computed in 64 bits, so a huge count cannot wrap: 2^30 items give 2^32 + 4 bytes, which is
    // rejected.
    const uint64_t size = 4 + 4 * static_cast<uint64_t>(count);
    if (size > qelByteBuffer::kMaxCapacity) {
        qelFatalError::Raise(1);
    }
    uint8_t* p = Grow(static_cast<uint32_t>(size));
    WriteLe32(p, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // An item's high bits are dropped; GetIntList sign-extends them back on reading.
        WriteLe32(p + 4 + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(list.Get(i)));
    }
    return *this;
}

qelRecordWriter& qelRecordWriter::PutString(const plat::String& text) {
    uint32_t units = static_cast<uint32_t>(text.GetLength());
    const char16_t* chars = text.c_str();
    // The cut keeps at most 0xFFFFFF / 2 = 8388607 units, that is 16777214 bytes, which fits the
    // 24-bit count.
    if (units > kMaxStringUnits) {
        units = kMaxStringUnits;
        if (plat::IsHighSurrogate(chars[units - 1])) {
            --units;  // do not split a surrogate pair
        }
    }
    const uint32_t bytes = 2 * units;
    // Room for the 4-byte word, the text and the 16-bit zero that GetString consumes with the
    // text.
    uint8_t* p = Grow(4 + bytes + 2);
    WriteLe32(p, bytes | qelRecordStream::kStringFormUtf16);
    p += 4;
    for (uint32_t i = 0; i < units; ++i, p += 2) {
        WriteLe16(p, chars[i]);
    }
    WriteLe16(p, 0);
    return *this;
}

qelRecordWriter& qelRecordWriter::PutBytes(const void* bytes, uint32_t count) {
    if (count == 0) {
        return *this;
    }
    uint8_t* p = Grow(count);
    std::memmove(p, bytes, count);
    return *this;
}

qelRecordWriter& qelRecordWriter::Pad(uint32_t unit) {
    if (unit != 2 && unit != 4) {
        return *this;
    }
    // For example, length 13 with unit 4 leaves rest 1, so 3 zero bytes bring the length to 16.
    const uint32_t rest = m_buffer.GetLength() % unit;
    if (rest != 0) {
        std::memset(Grow(unit - rest), 0, unit - rest);
    }
    return *this;
}

uint32_t qelRecordWriter::EndRecord(uint32_t payloadStart) {
    const uint32_t length = m_buffer.GetLength();
    // The size field lies in the 4 bytes before the payload, so an offset below 4 has no field to
    // write.
    if (payloadStart < 4 || payloadStart > length) {
        return 0;
    }
    const uint32_t payload = length - payloadStart;
    // For example, a header written at 0 starts the payload at 8; with 12 payload bytes the length
    // is 20, and 20 is written at offset 4.
    WriteLe32(m_buffer.GetBytes() + payloadStart - 4, payload + 8);
    return payload;
}

// ------------------------------------------------------------ qelRecordStream

qelRecordStream::~qelRecordStream() = default;

qelRecordStream& qelRecordStream::BeginRecord(uint16_t type, uint16_t id, uint32_t size) {
    // Padding first places the header on the 4-byte boundary PeekHeader expects; with the default
    // size 0 the field holds 8 until EndRecord overwrites it.
    Put().Pad(4).PutShort(type).PutShort(id).PutInt(size + 8u);
    return *this;
}

qelRecordStream& qelRecordStream::Align(uint32_t unit, bool writing) {
    if (unit != 2 && unit != 4) {
        return *this;
    }
    if (writing) {
        Put().Pad(unit);
        return *this;
    }
    // Rounded in 64 bits: offset 13 with unit 4 becomes 16, and an offset near the 32-bit limit
    // rounds past it and damages the stream.
    const uint64_t raised = (static_cast<uint64_t>(m_nReadOffset) + unit - 1) / unit * unit;
    if (raised > 0xFFFFFFFFull) {
        MarkDamaged();
    } else {
        m_nReadOffset = static_cast<uint32_t>(raised);
    }
    return *this;
}

void qelRecordStream::MarkDamaged() noexcept {
    m_nError = kDamaged;
    // Putting the offset at the end makes GetRemaining 0, so loops over records stop.
    m_nReadOffset = GetLength();
}

bool qelRecordStream::AlignReadOffset() noexcept {
    // 0xFFFFFFFC is the largest multiple of 4; above it, adding 3 would wrap to a small offset.
    if (m_nReadOffset > 0xFFFFFFFCu) {
        MarkDamaged();
        return false;
    }
    m_nReadOffset = (m_nReadOffset + 3u) & ~3u;
    return true;
}

const uint8_t* qelRecordStream::Take(uint32_t count) noexcept {
    static const uint8_t kNothing = 0;
    // A zero-length read gets a non-null pointer to a static byte without moving, so a null result
    // only ever means damage.
    if (count == 0) {
        return &kNothing;
    }
    if (count > GetRemaining() || GetBytes() == nullptr) {
        MarkDamaged();
        return nullptr;
    }
    const uint8_t* p = GetBytes() + m_nReadOffset;
    m_nReadOffset += count;
    return p;
}

bool qelRecordStream::PeekHeader(uint16_t& type, uint16_t& id, uint32_t& payloadSize) {
    type = 0;
    id = 0;
    payloadSize = 0;
    if (!AlignReadOffset()) {
        return false;
    }
    const uint32_t start = m_nReadOffset;
    const uint8_t* p = Take(kHeaderSize);
    if (p == nullptr) {
        return false;
    }
    // The header is only looked at, so the offset goes back to its start.
    m_nReadOffset = start;
    const uint32_t size = ReadLe32(p + 4);
    // start lies inside the content because the 8-byte Take succeeded, so GetLength() - start
    // cannot wrap.
    if (size < kHeaderSize || size > GetLength() - start) {
        MarkDamaged();  // a record of size 0 would never move on; a cut one runs past the data
        return false;
    }
    type = ReadLe16(p);
    id = ReadLe16(p + 2);
    payloadSize = size - kHeaderSize;
    return true;
}

uint32_t qelRecordStream::SkipHeader() {
    if (AlignReadOffset()) {
        Take(kHeaderSize);
    }
    return m_nReadOffset;
}

// Unlike PeekHeader, no alignment comes first; the header is read at the offset as it stands.
uint32_t qelRecordStream::SkipRecord() {
    const uint32_t start = m_nReadOffset;
    const uint8_t* p = Take(kHeaderSize);
    if (p == nullptr) {
        return m_nReadOffset;
    }
    const uint32_t size = ReadLe32(p + 4);
    if (size < kHeaderSize || size > GetLength() - start) {
        MarkDamaged();
    } else {
        // The size check above keeps start + size at or below the content's length.
        m_nReadOffset = start + size;
    }
    return m_nReadOffset;
}

qelRecordStream& qelRecordStream::GetByte(uint8_t& value) {
    const uint8_t* p = Take(1);
    value = p != nullptr ? *p : 0;
    return *this;
}

qelRecordStream& qelRecordStream::GetByte(int8_t& value) {
    uint8_t v;
    GetByte(v);
    value = static_cast<int8_t>(v);
    return *this;
}

qelRecordStream& qelRecordStream::GetShort(uint16_t& value) {
    const uint8_t* p = Take(2);
    value = p != nullptr ? ReadLe16(p) : 0;
    return *this;
}

qelRecordStream& qelRecordStream::GetShort(int16_t& value) {
    uint16_t v;
    GetShort(v);
    value = static_cast<int16_t>(v);
    return *this;
}

qelRecordStream& qelRecordStream::GetInt(uint32_t& value) {
    const uint8_t* p = Take(4);
    value = p != nullptr ? ReadLe32(p) : 0;
    return *this;
}

qelRecordStream& qelRecordStream::GetInt(int32_t& value) {
    uint32_t v;
    GetInt(v);
    value = static_cast<int32_t>(v);
    return *this;
}

qelRecordStream& qelRecordStream::GetDouble(double& value) {
    const uint8_t* p = Take(8);
    value = p != nullptr ? std::bit_cast<double>(ReadLe64(p)) : 0.0;
    return *this;
}

qelRecordStream& qelRecordStream::GetDate(double& days) {
    return GetDouble(days);
}

qelRecordStream& qelRecordStream::GetBlock(qelByteBuffer& target) {
    uint32_t count = 0;
    GetInt(count);
    // A failed count read leaves count 0, for which Take would still give a pointer; the damage
    // check sends that case, and any earlier damage, to the empty target.
    const uint8_t* p = IsDamaged() ? nullptr : Take(count);
    if (p == nullptr) {
        target.SetLength(0);
        return *this;
    }
    target.Assign(const_cast<uint8_t*>(p), count, true);
    return *this;
}

qelRecordStream& qelRecordStream::GetIntList(qelPtrList& target) {
    target.SetCount(0);
    uint32_t count = 0;
    GetInt(count);
    if (IsDamaged()) {
        return *this;
    }
    // The count is checked against the data before anything is appended.
    if (count > GetRemaining() / 4) {
        MarkDamaged();
        return *this;
    }
    const uint8_t* p = Take(4 * count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t item = static_cast<int32_t>(ReadLe32(p + 4 * i));
        // The value goes through a signed 32-bit and intptr_t step, so 0xFFFFFFFF is stored as the
        // item -1.
        target.AppendItem(static_cast<qelPtrList::Item>(static_cast<intptr_t>(item)));
    }
    return *this;
}

qelRecordStream& qelRecordStream::GetString(plat::String& text) {
    text.Empty();
    uint32_t word = 0;
    GetInt(word);
    if (IsDamaged()) {
        return *this;
    }
    const uint32_t count = word & kStringCountMask;
    const uint32_t form = word & kStringFormMask;
    // Form 0 and 0x01000000 are both single-byte text; only 0x02000000 is UTF-16.
    if (form != 0 && form != 0x01000000 && form != kStringFormUtf16) {
        MarkDamaged();  // no writer makes other forms
        return *this;
    }
    // count is at most 0xFFFFFF, so adding the 2 terminator bytes cannot overflow.
    const uint8_t* p = Take(count + 2);
    if (p == nullptr) {
        return *this;
    }
    // UTF-16 byte counts are halved; an odd count such as 5 gives 2 units and leaves its last byte
    // unread.
    const int units = static_cast<int>(form == kStringFormUtf16 ? count / 2 : count);
    if (units == 0) {
        return *this;
    }
    char16_t* out = text.GetBufferSetLength(units);
    if (form == kStringFormUtf16) {
        for (int i = 0; i < units; ++i) {
            out[i] = static_cast<char16_t>(ReadLe16(p + 2 * i));
        }
    } else {
        for (int i = 0; i < units; ++i) {
            out[i] = plat::Cp1252ToUnicode(p[i]);
        }
    }
    text.ReleaseBuffer(units);
    return *this;
}

qelRecordStream& qelRecordStream::GetBytes(void* bytes, uint32_t count) {
    const uint8_t* p = Take(count);
    if (p != nullptr && count != 0) {
        std::memcpy(bytes, p, count);
    } else if (p == nullptr && bytes != nullptr && count != 0) {
        std::memset(bytes, 0, count);
    }
    return *this;
}
