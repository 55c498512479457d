/*
 * Checks the record stream. It is a byte buffer of little-endian fields grouped into records. Each
 * record's 8-byte header holds a 2-byte type, a 2-byte id and a 4-byte size that counts the
 * header. Writers chain Put calls: BeginRecord writes a header, and EndRecord patches its size
 * once the payload is written and padded with Align. Readers chain Get, PeekHeader and SkipRecord
 * against a read offset and a sticky error. A read that would pass the data zeroes its output,
 * sets kDamaged and moves the offset to the end, so loops over records finish.
 */
#include "foundation/RecordStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/PtrList.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A buffer that never allocated gives a null pointer and reads as empty.
Bytes Content(const qelByteBuffer& buffer) {
    const uint8_t* p = buffer.GetBytes();
    return p == nullptr ? Bytes() : Bytes(p, p + buffer.GetLength());
}

void Load(qelRecordStream& stream, const Bytes& bytes) {
    // Free then Assign makes the stream hold exactly these bytes, or nothing when they are empty;
    // the read offset and error are reset so each case starts clean.
    stream.Free();
    if (!bytes.empty()) {
        stream.Assign(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true);
    }
    stream.SetReadOffset(0);
    stream.ClearError();
}

// ------------------------------------------------------------------ writing

TEST(RecordStreamWrite, FieldsAreLittleEndian) {
    qelRecordStream s;
    s.PutByte(static_cast<uint8_t>(0xAB)).PutByte(static_cast<int8_t>(-1)).PutShort(static_cast<uint16_t>(0x1234));
    s.PutShort(static_cast<int16_t>(-2)).PutInt(static_cast<uint32_t>(0x11223344)).PutInt(-3);
    s.PutDouble(1.0);
    // The double 1.0 is its IEEE 754 pattern in little-endian order, so its top bytes F0 3F come
    // last.
    EXPECT_EQ(Content(s), (Bytes{0xAB, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0x44, 0x33, 0x22, 0x11, 0xFD, 0xFF, 0xFF,
                                 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(RecordStreamWrite, BeginRecordAligns) {
    qelRecordStream s;
    // A fresh header holds type, id and size 8, the header alone.
    s.BeginRecord(1, 2);
    EXPECT_EQ(Content(s), (Bytes{1, 0, 2, 0, 8, 0, 0, 0}));

    qelRecordStream t;
    t.PutBytes("abcdef", 6);
    // After 6 bytes, BeginRecord first pads with zeros to a multiple of 4 and then writes the
    // header; its third argument is added to 8, so the size reads 24.
    t.BeginRecord(3, 4, 16);
    EXPECT_EQ(Content(t), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 3, 0, 4, 0, 24, 0, 0, 0}));
}

TEST(RecordStreamWrite, RecordSizes) {
    struct Case {
        uint32_t payload;
        uint32_t size;
    };
    // Each pair is payload length and final record size: the payload is padded to a multiple of 4
    // and 8 is added, so 5 gives 8 + 8 = 16 and 0 gives 8.
    const Case cases[] = {{0, 8}, {5, 16}, {4, 12}, {7, 16}, {8, 16}};
    for (const Case& c : cases) {
        qelRecordStream s;
        s.BeginRecord(1, 1);
        const uint32_t start = s.GetLength();
        for (uint32_t i = 0; i < c.payload; ++i) s.PutByte(static_cast<uint8_t>(0x55));
        s.Align(4, true);
        // EndRecord takes the offset just past the header, writes the size into that header and
        // returns the size minus 8.
        EXPECT_EQ(s.EndRecord(start), c.size - 8);
        const Bytes bytes = Content(s);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[4], c.size);
        for (uint32_t i = 8 + c.payload; i < c.size; ++i) EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(RecordStreamWrite, AlignWithOtherUnitsDoesNothing) {
    qelRecordStream s;
    s.PutByte(static_cast<uint8_t>(1));
    // Only units 2 and 4 act here. With true, Align pads the written data with zeros. With false,
    // it moves the read offset forward, from 1 to 4 for unit 4.
    s.Align(3, true).Align(8, true).Align(0, true);
    EXPECT_EQ(s.GetLength(), 1u);
    s.Align(2, true);
    EXPECT_EQ(s.GetLength(), 2u);
    s.SetReadOffset(1);
    s.Align(3, false);
    EXPECT_EQ(s.GetReadOffset(), 1u);
    s.Align(4, false);
    EXPECT_EQ(s.GetReadOffset(), 4u);
}

TEST(RecordStreamWrite, EndRecordRefusesOffsetsOutsideTheContent) {
    qelRecordStream s;
    s.PutInt(0u).PutInt(0u);
    // EndRecord refuses an offset with no full header before it or one past the end, returning 0
    // and writing nothing; 8 is accepted and gives an empty record of size 8 at offset 0.
    EXPECT_EQ(s.EndRecord(2), 0u);
    EXPECT_EQ(s.EndRecord(9), 0u);
    EXPECT_EQ(Content(s), Bytes(8, 0));
    EXPECT_EQ(s.EndRecord(8), 0u);  // empty payload: size 8
    EXPECT_EQ(Content(s), (Bytes{0, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(RecordStreamWrite, WriterFillsAnyBuffer) {
    qelByteBuffer buffer;
    // qelRecordWriter writes into a buffer passed to it; PutBlock writes a 4-byte length and then
    // the bytes.
    qelRecordWriter(buffer).PutShort(static_cast<uint16_t>(7)).PutBlock(buffer);
    // The block is the buffer itself as it was (2 bytes).
    EXPECT_EQ(Content(buffer), (Bytes{7, 0, 2, 0, 0, 0, 7, 0}));
}

TEST(RecordStreamWrite, StringsAreMarkedUtf16) {
    qelRecordStream s;
    // The first word holds the text's byte count in its low three bytes (4 for two UTF-16 units)
    // and form 2 in its top byte; two zero bytes end the text.
    s.PutString(plat::String(u"A\u20AC"));
    EXPECT_EQ(Content(s), (Bytes{4, 0, 0, 2, 'A', 0, 0xAC, 0x20, 0, 0}));
}

// ------------------------------------------------------------ round trip

TEST(RecordStreamRead, RoundTripOfEveryField) {
    qelRecordStream s;
    qelByteBuffer block;
    block.AppendBytes("xyz", 3);
    qelPtrList list;
    list.AppendItem(5);
    list.AppendItem(static_cast<qelPtrList::Item>(static_cast<intptr_t>(-7)));
    s.BeginRecord(1, 1);
    const uint32_t start = s.GetLength();
    s.PutByte(static_cast<uint8_t>(200)).PutShort(static_cast<int16_t>(-300)).PutInt(-70000);
    // PutDate with true writes a value that reads back as 0.0, not 123.0.
    s.PutDouble(3.25).PutDate(45000.5).PutDate(123.0, true).PutBlock(block).PutIntList(list);
    s.PutString(plat::String(u"h\u00E9llo \U0001F600")).PutBytes("RAW", 3);
    s.Align(4, true);
    s.EndRecord(start);
    s.BeginRecord(2, 9);
    const uint32_t second = s.GetLength();
    s.EndRecord(second);

    s.SetReadOffset(0);
    uint16_t type = 0, id = 0;
    uint32_t payload = 0;
    ASSERT_TRUE(s.PeekHeader(type, id, payload));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(id, 1);
    // The first record ends where the second header begins, at second - 8, so its payload is that
    // minus its own 8-byte header.
    EXPECT_EQ(payload, second - 8 - 8);
    // SkipHeader returns the read offset just after the header.
    EXPECT_EQ(s.SkipHeader(), 8u);

    uint8_t b = 0;
    int16_t sh = 0;
    int32_t i = 0;
    double d = 0, date = 0, nullDate = 1;
    qelByteBuffer gotBlock;
    qelPtrList gotList;
    // GetIntList replaces the target's contents, so this 99 is gone afterwards.
    gotList.AppendItem(99);
    plat::String text;
    char raw[3] = {};
    s.GetByte(b).GetShort(sh).GetInt(i).GetDouble(d).GetDate(date).GetDate(nullDate);
    s.GetBlock(gotBlock).GetIntList(gotList).GetString(text).GetBytes(raw, 3);
    EXPECT_FALSE(s.IsDamaged());
    EXPECT_EQ(b, 200);
    EXPECT_EQ(sh, -300);
    EXPECT_EQ(i, -70000);
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(date, 45000.5);
    EXPECT_EQ(nullDate, 0.0);
    EXPECT_EQ(Content(gotBlock), (Bytes{'x', 'y', 'z'}));
    ASSERT_EQ(gotList.GetCount(), 2);
    EXPECT_EQ(gotList.Get(0), 5u);
    EXPECT_EQ(static_cast<intptr_t>(gotList.Get(1)), -7);
    EXPECT_EQ(text, plat::String(u"h\u00E9llo \U0001F600"));
    EXPECT_EQ(std::memcmp(raw, "RAW", 3), 0);

    // Next record: from the record's start + its size.
    s.SetReadOffset(0);
    // SkipRecord returns the new offset: the record's start plus its size.
    EXPECT_EQ(s.SkipRecord(), second - 8);
    ASSERT_TRUE(s.PeekHeader(type, id, payload));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(s.SkipRecord(), s.GetLength());
}

TEST(RecordStreamRead, PeekHeaderRoundsUpAndStays) {
    qelRecordStream s;
    s.PutInt(0u);
    s.BeginRecord(7, 8);
    s.SetReadOffset(1);
    uint16_t type = 0, id = 0;
    uint32_t payload = 99;
    // PeekHeader first rounds the read offset up to a multiple of 4, here 1 to 4. It reads the
    // header without moving past it, so a second peek sees the same header.
    ASSERT_TRUE(s.PeekHeader(type, id, payload));
    EXPECT_EQ(s.GetReadOffset(), 4u);
    ASSERT_TRUE(s.PeekHeader(type, id, payload));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(s.GetReadOffset(), 4u);
}

TEST(RecordStreamRead, EmptyBlockLeavesTargetEmpty) {
    qelRecordStream s;
    s.PutInt(0u);
    qelByteBuffer target;
    target.AppendBytes("old", 3);
    // A zero length clears the target's old contents and consumes only the 4-byte count.
    s.GetBlock(target);
    EXPECT_EQ(target.GetLength(), 0u);
    EXPECT_EQ(s.GetReadOffset(), 4u);
    EXPECT_FALSE(s.IsDamaged());
}

TEST(RecordStreamRead, StringForms) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::u16string text;
    };
    // Each case is a word holding the byte count in its low three bytes and the form in its top
    // byte, then the text, then two zero bytes. Forms 0 and 1 take one byte per character and form
    // 2 two, mapping bytes to characters as the expected texts show.
    const std::vector<Case> cases = {
        {"single-byte form 0", {3, 0, 0, 0, 0x80, 'a', 0xE9, 0, 0}, u"\u20ACa\u00E9"},
        {"single-byte form 1", {2, 0, 0, 1, 0x81, 0x9F, 0, 0}, u"\u0081\u0178"},
        {"UTF-16 form 2", {4, 0, 0, 2, 'h', 0, 0xAC, 0x20, 0, 0}, u"h\u20AC"},
        {"bit 31 is ignored", {2, 0, 0, 0x82, 'z', 0, 0, 0}, u"z"},
        {"empty", {0, 0, 0, 2, 0, 0}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelRecordStream s;
        Load(s, c.bytes);
        plat::String text(u"old");
        s.GetString(text);
        EXPECT_FALSE(s.IsDamaged());
        EXPECT_EQ(text.ToStd(), c.text);
        // The read offset must end just past the terminator, at the end of the bytes.
        EXPECT_EQ(s.GetReadOffset(), c.bytes.size());
    }
}

// ------------------------------------------------------------------ damage

// A stream whose first record's size field is `size` and which holds `total`
// bytes in all.
Bytes Record(uint32_t size, size_t total) {
    // Type and id are 1 and the size goes little-endian at offset 4; every other byte is zero.
    Bytes bytes(total, 0);
    bytes[0] = 1;
    bytes[2] = 1;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return bytes;
}

TEST(RecordStreamDamage, BadHeaders) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A size below the 8-byte header, one running past the data, or one so large that adding it to
    // the offset would wrap past 32 bits all count as damage.
    const std::vector<Case> cases = {
        {"empty stream", {}},
        {"header cut off", {1, 0, 1, 0, 8, 0}},
        {"record size 0", Record(0, 8)},
        {"record size 7", Record(7, 16)},
        {"record runs past the data", Record(20, 16)},
        {"record size near 4 GB", Record(0xFFFFFFF8u, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelRecordStream s;
        Load(s, c.bytes);
        uint16_t type = 5, id = 5;
        uint32_t payload = 5;
        // A failed peek zeroes every output, marks the stream damaged and moves the offset to the
        // end.
        EXPECT_FALSE(s.PeekHeader(type, id, payload));
        EXPECT_EQ(type, 0);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(payload, 0u);
        EXPECT_EQ(s.GetError(), qelRecordStream::kDamaged);
        EXPECT_EQ(s.GetReadOffset(), s.GetLength());

        Load(s, c.bytes);
        EXPECT_EQ(s.SkipRecord(), s.GetLength());
        EXPECT_TRUE(s.IsDamaged());
    }
}

TEST(RecordStreamDamage, LoopOverRecordsEnds) {
    // Two good records, then one of size 0: a walk over the records ends.
    qelRecordStream s;
    // The first record has size 8 + 4 with one int, and the second is empty, size 8. The shorts
    // and int then form a third header by hand: type 1, id 3, size 0. Skipping it damages the
    // stream and jumps to the end, so the loop stops after three calls; the cap of 10 bounds it
    // regardless.
    s.BeginRecord(1, 1, 4).PutInt(1u);
    s.BeginRecord(1, 2, 0);
    s.PutShort(static_cast<uint16_t>(1)).PutShort(static_cast<uint16_t>(3)).PutInt(0u);
    int records = 0;
    while (s.GetReadOffset() < s.GetLength() && records < 10) {
        s.SkipRecord();
        ++records;
    }
    EXPECT_EQ(records, 3);
    EXPECT_TRUE(s.IsDamaged());
}

TEST(RecordStreamDamage, FieldsBeyondTheData) {
    struct Case {
        const char* name;
        Bytes bytes;
        int field;  // 0 int, 1 block, 2 int list, 3 string, 4 double, 5 raw bytes
    };
    // For the int list, 0x40000001 entries of 4 bytes each wraps past 32 bits to 4, which the 4
    // remaining bytes would cover, so the case passes only if the count itself is refused.
    const std::vector<Case> cases = {
        {"int cut off", {1, 2, 3}, 0},
        {"block count beyond data", {5, 0, 0, 0, 'a', 'b'}, 1},
        {"block count near 4 GB", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 1},
        {"int list count beyond data", {2, 0, 0, 0, 1, 0, 0, 0}, 2},
        {"int list count 0x40000001", {1, 0, 0, 0x40, 1, 0, 0, 0}, 2},
        {"string text cut off", {4, 0, 0, 2, 'a', 0, 'b'}, 3},
        {"string terminator missing", {1, 0, 0, 0, 'a'}, 3},
        {"string of unknown form", {1, 0, 0, 3, 'a', 0, 0}, 3},
        {"double cut off", {0, 0, 0, 0, 0, 0, 0}, 4},
        {"raw bytes cut off", {1, 2}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelRecordStream s;
        Load(s, c.bytes);
        uint32_t i = 7;
        double d = 7;
        qelByteBuffer block;
        block.AppendBytes("old", 3);
        qelPtrList list;
        list.AppendItem(1);
        plat::String text(u"old");
        uint8_t raw[4] = {9, 9, 9, 9};
        switch (c.field) {
            // Every failing read leaves its output zero or empty rather than keeping the old
            // value.
            case 0: s.GetInt(i); EXPECT_EQ(i, 0u); break;
            case 1: s.GetBlock(block); EXPECT_EQ(block.GetLength(), 0u); break;
            case 2: s.GetIntList(list); EXPECT_EQ(list.GetCount(), 0); break;
            case 3: s.GetString(text); EXPECT_TRUE(text.IsEmpty()); break;
            case 4: s.GetDouble(d); EXPECT_EQ(d, 0.0); break;
            case 5: s.GetBytes(raw, 4); EXPECT_EQ(raw[0], 0); break;
        }
        EXPECT_EQ(s.GetError(), qelRecordStream::kDamaged);
        EXPECT_EQ(s.GetReadOffset(), s.GetLength());
        // Once damaged, further reads give zeros and stay at the end.
        uint16_t sh = 5;
        s.GetShort(sh);
        EXPECT_EQ(sh, 0);
        EXPECT_EQ(s.GetReadOffset(), s.GetLength());
    }
}

TEST(RecordStreamDamage, ReadOffsetBeyondTheContent) {
    qelRecordStream s;
    s.PutInt(1u);
    // From an offset past the content the first read gives 0 and damages the stream. SkipHeader
    // from there ends at the length. Align from 0xFFFFFFFF, where rounding up would wrap, damages
    // the stream and leaves nothing remaining.
    s.SetReadOffset(0xFFFFFFFEu);
    uint8_t b = 1;
    s.GetByte(b);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(s.IsDamaged());
    s.ClearError();
    s.SetReadOffset(0xFFFFFFFEu);
    EXPECT_EQ(s.SkipHeader(), s.GetLength());
    EXPECT_TRUE(s.IsDamaged());
    s.ClearError();
    s.SetReadOffset(0xFFFFFFFFu);
    s.Align(4, false);
    EXPECT_TRUE(s.IsDamaged());
    EXPECT_EQ(s.GetRemaining(), 0u);
    // Reading nothing is never damage.
    s.ClearError();
    s.GetBytes(nullptr, 0);
    EXPECT_FALSE(s.IsDamaged());
}

}  // namespace
