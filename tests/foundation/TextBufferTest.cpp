/*
 * Tests for qelTextBuffer, a byte buffer that records which code, 0 to 6, its bytes are in. Code 0
 * is unmarked, 1 is single-byte, 2 is UTF-8, 3 and 4 are UTF-16, and 5 and 6 are UTF-32, each pair
 * little- then big-endian. Each code has a derived kind and byte order. Byte samples of one text
 * in every code let the cases check ConvertToCode and ConvertTo in every direction, AppendText at
 * either end, and AppendBuffer across codes. A failed conversion must leave the bytes and the code
 * unchanged. Converting unmarked bytes only checks them, marking them when they fit. The last test
 * covers Assign and TakeOver from a plain qelByteBuffer.
 */
#include "foundation/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// With no bytes nothing is assigned and only the code is set. Assign takes a mutable pointer,
// hence the const_cast.
void Load(qelTextBuffer& buffer, const Bytes& bytes, int32_t code) {
    if (!bytes.empty()) {
        buffer.Assign(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                      true);
    }
    buffer.SetEncodingCode(code);
}

// A null GetBytes maps to an empty vector, so an empty buffer compares equal to {}.
Bytes Content(const qelByteBuffer& buffer) {
    const uint8_t* d = buffer.GetBytes();
    return d == nullptr ? Bytes() : Bytes(d, d + buffer.GetLength());
}

// The text "A\u00E9\u20AC" (A, e acute, euro sign) in each code 1-6.
Bytes Sample(int32_t code) {
    switch (code) {
        case 1: return {0x41, 0xE9, 0x80};
        case 2: return {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC};
        case 3: return {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20};
        case 4: return {0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC};
        case 5: return {0x41, 0, 0, 0, 0xE9, 0, 0, 0, 0xAC, 0x20, 0, 0};
        case 6: return {0, 0, 0, 0x41, 0, 0, 0, 0xE9, 0, 0, 0x20, 0xAC};
        default: return {};
    }
}

// "xy" in each code.
Bytes Xy(int32_t code) {
    switch (code) {
        case 1:
        case 2: return {'x', 'y'};
        case 3: return {'x', 0, 'y', 0};
        case 4: return {0, 'x', 0, 'y'};
        case 5: return {'x', 0, 0, 0, 'y', 0, 0, 0};
        case 6: return {0, 0, 0, 'x', 0, 0, 0, 'y'};
        default: return {};
    }
}

Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// The table maps each code to its kind and byte order: order 1 is little- and order 2 big-endian.
// Setting code 0 or 1 clears the BOM flag, and the other codes keep it. Below, codes 7 and -1 are
// ignored, so code 4 remains, and ConvertToCode(7) fails without change.
TEST(TextBufferCode, SetAndDeriveEveryCode) {
    struct Case {
        int32_t code;
        int32_t kind;
        int32_t order;
        bool clearsBom;
    };
    const Case cases[] = {{0, 0, 0, true}, {1, 1, 0, true}, {2, 2, 0, false}, {3, 3, 1, false},
                          {4, 3, 2, false}, {5, 4, 1, false}, {6, 4, 2, false}};
    for (const auto& c : cases) {
        qelTextBuffer buffer;
        buffer.SetBOMFlag(true);
        buffer.SetEncodingCode(c.code);
        EXPECT_EQ(buffer.GetKind(), c.kind) << c.code;
        EXPECT_EQ(buffer.GetByteOrder(), c.order) << c.code;
        EXPECT_EQ(buffer.GetCode(), c.code) << c.code;
        EXPECT_EQ(buffer.GetEncodingCode(), c.code) << c.code;
        EXPECT_EQ(buffer.GetBOMFlag(), !c.clearsBom) << c.code;
    }
    qelTextBuffer buffer;
    buffer.SetEncodingCode(4);
    buffer.SetEncodingCode(7);
    buffer.SetEncodingCode(-1);
    EXPECT_EQ(buffer.GetCode(), 4);
    EXPECT_EQ(buffer.GetKind(), qelTextKindUtf16);
    EXPECT_EQ(buffer.GetByteOrder(), qelByteOrderBig);
    EXPECT_FALSE(buffer.ConvertToCode(7));
    EXPECT_EQ(buffer.GetCode(), 4);
}

// All 36 pairs of codes 1-6 must turn one sample exactly into the other. Converting to 0 keeps the
// UTF-8 bytes and only drops the marking.
TEST(TextBufferConvert, BetweenEveryPairOfCodes) {
    for (int32_t from = 1; from <= 6; ++from) {
        for (int32_t to = 1; to <= 6; ++to) {
            qelTextBuffer buffer;
            Load(buffer, Sample(from), from);
            EXPECT_TRUE(buffer.ConvertToCode(to)) << from << " -> " << to;
            EXPECT_EQ(Content(buffer), Sample(to)) << from << " -> " << to;
            EXPECT_EQ(buffer.GetCode(), to) << from << " -> " << to;
        }
    }
    qelTextBuffer buffer;
    Load(buffer, Sample(2), 2);
    EXPECT_TRUE(buffer.ConvertToCode(0));
    EXPECT_EQ(buffer.GetCode(), 0);
    EXPECT_EQ(buffer.GetKind(), qelTextKindUnknown);
    EXPECT_EQ(Content(buffer), Sample(2));
}

// The bytes start unmarked and never change. The code becomes the target only when the bytes fit
// it, otherwise it stays 0 with the BOM flag cleared. For example, 00 41 read as little-endian
// UTF-16 is the unit 0x4100 with no zero high byte, so it is refused.
TEST(TextBufferConvert, UnmarkedBytesAreOnlyExamined) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t target;
        int32_t code;  // the code afterwards
    };
    const Case cases[] = {
        {"single-byte", Sample(1), 1, 1},
        {"not single-byte", {0xE9, '\r', 'a', '\n'}, 1, 0},
        {"forbidden byte", {0xE9, 0x81}, 1, 0},
        {"utf-8", Sample(2), 2, 2},
        {"not utf-8", Sample(1), 2, 0},
        {"utf-16 LE", Sample(3), 3, 3},
        {"utf-16 BE", Sample(4), 4, 4},
        {"utf-16 LE needs a zero high byte", {0x00, 0x41}, 3, 0},
        {"utf-32 LE", Sample(5), 5, 5},
        {"utf-32 BE", Sample(6), 6, 6},
        {"not utf-32", Sample(5), 6, 0},
    };
    for (const auto& c : cases) {
        qelTextBuffer buffer;
        Load(buffer, c.bytes, 0);
        buffer.SetBOMFlag(true);
        EXPECT_TRUE(buffer.ConvertToCode(c.target)) << c.name;
        EXPECT_EQ(buffer.GetCode(), c.code) << c.name;
        EXPECT_EQ(Content(buffer), c.bytes) << c.name;
        if (c.code == 0) {
            EXPECT_FALSE(buffer.GetBOMFlag()) << c.name;
        }
    }
}

// Converting to the present code still checks the bytes. A lone 0xC3 is incomplete UTF-8, so
// conversion to 2 and to 3 both fail, and the code and bytes stay. For code 3, 41 4E is accepted,
// while 00 DC, the lone low surrogate 0xDC00, is refused.
TEST(TextBufferConvert, SameCodeChecksTheBytes) {
    qelTextBuffer ansi;
    Load(ansi, {0xE9, '\r', 'a', '\n'}, 1);
    EXPECT_FALSE(ansi.ConvertToCode(1));
    EXPECT_EQ(ansi.GetCode(), 1);

    qelTextBuffer utf8;
    Load(utf8, {0xC3}, 2);
    EXPECT_FALSE(utf8.ConvertToCode(2));
    EXPECT_FALSE(utf8.ConvertToCode(3));  // the conversion fails too
    EXPECT_EQ(utf8.GetCode(), 2);
    EXPECT_EQ(Content(utf8), Bytes{0xC3});

    qelTextBuffer wide;
    Load(wide, {0x41, 0x00, 0x42, 0x00}, 3);
    EXPECT_TRUE(wide.ConvertToCode(3));
    Load(wide, {0x41, 0x4E}, 3);  // a marked text needs no zero byte
    EXPECT_TRUE(wide.ConvertToCode(3));
    Load(wide, {0x00, 0xDC}, 3);
    EXPECT_FALSE(wide.ConvertToCode(3));
}

// Flag 0 keeps the order and 8 sets the BOM flag. The combination 1 | 4 gives little-endian with
// the flag off, and 2 gives big-endian. An unknown kind such as 9 keeps code 6. From UTF-8, which
// has no order, flag 0 picks code 5, and converting to single-byte clears the flag.
TEST(TextBufferConvert, ConvertToChoosesOrderAndBomFlag) {
    qelTextBuffer buffer;
    Load(buffer, Sample(4), 4);
    EXPECT_TRUE(buffer.ConvertTo(qelTextKindUtf16, 0));
    EXPECT_EQ(buffer.GetCode(), 4);
    EXPECT_EQ(Content(buffer), Sample(4));

    EXPECT_TRUE(buffer.ConvertTo(qelTextKindUtf16, 8));
    EXPECT_EQ(buffer.GetCode(), 4);
    EXPECT_TRUE(buffer.GetBOMFlag());

    EXPECT_TRUE(buffer.ConvertTo(qelTextKindUtf16, 1 | 4));
    EXPECT_EQ(buffer.GetCode(), 3);
    EXPECT_EQ(Content(buffer), Sample(3));
    EXPECT_FALSE(buffer.GetBOMFlag());

    EXPECT_TRUE(buffer.ConvertTo(qelTextKindUtf32, 2));
    EXPECT_EQ(buffer.GetCode(), 6);
    EXPECT_EQ(Content(buffer), Sample(6));

    // Another kind keeps the present code.
    EXPECT_TRUE(buffer.ConvertTo(9, 0));
    EXPECT_EQ(buffer.GetCode(), 6);

    // From a form without byte order, "keep" means little-endian.
    qelTextBuffer utf8;
    Load(utf8, Sample(2), 2);
    EXPECT_TRUE(utf8.ConvertTo(qelTextKindUtf32, 0));
    EXPECT_EQ(utf8.GetCode(), 5);

    EXPECT_TRUE(utf8.ConvertTo(qelTextKindSingleByte, 8));
    EXPECT_EQ(utf8.GetCode(), 1);
    EXPECT_FALSE(utf8.GetBOMFlag());  // single-byte text has no mark
}

// The units are stored as little-endian bytes unchecked: 0x4E00 becomes 00 4E and the lone 0xD800
// becomes 00 D8.
TEST(TextBufferAppendText, IntoEmptyUnmarkedBufferMakesUtf16Le) {
    qelTextBuffer buffer;
    EXPECT_TRUE(buffer.AppendText(u"\u4E00\xD800", true));  // whatever the text holds
    EXPECT_EQ(buffer.GetCode(), 3);
    EXPECT_EQ(buffer.GetKind(), qelTextKindUtf16);
    EXPECT_EQ(Content(buffer), (Bytes{0x00, 0x4E, 0x00, 0xD8}));
}

TEST(TextBufferAppendText, AtEitherEndInEveryCode) {
    for (int32_t code = 1; code <= 6; ++code) {
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            qelTextBuffer buffer;
            Load(buffer, Xy(code), code);
            EXPECT_TRUE(buffer.AppendText(u"A\u00E9\u20AC", atEnd != 0)) << code;
            const Bytes expect = atEnd ? Join(Xy(code), Sample(code)) : Join(Sample(code), Xy(code));
            EXPECT_EQ(Content(buffer), expect) << code << " at end " << atEnd;
            EXPECT_EQ(buffer.GetCode(), code);
        }
    }
}

// In an unmarked buffer each appended character goes in as two little-endian bytes, "c" at the end
// and "d" at the front, and the code stays 0.
TEST(TextBufferAppendText, UnmarkedBytesTakeTheTextAsItStands) {
    qelTextBuffer buffer;
    Load(buffer, {'a', 'b'}, 0);
    EXPECT_TRUE(buffer.AppendText(u"c", true));
    EXPECT_TRUE(buffer.AppendText(u"d", false));
    EXPECT_EQ(Content(buffer), (Bytes{'d', 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(buffer.GetCode(), 0);
}

// The lone low surrogate makes UTF-8 conversion fail at either end. Code 1 instead writes '?' for
// a character it lacks.
TEST(TextBufferAppendText, FailedConversionChangesNothing) {
    qelTextBuffer buffer;
    Load(buffer, Xy(2), 2);
    EXPECT_FALSE(buffer.AppendText(u"a\xDC00", true));
    EXPECT_FALSE(buffer.AppendText(u"a\xDC00", false));
    EXPECT_EQ(Content(buffer), Xy(2));
    EXPECT_EQ(buffer.GetCode(), 2);

    // Code page 1252 takes "?" for what it lacks instead of failing.
    qelTextBuffer ansi;
    Load(ansi, Xy(1), 1);
    EXPECT_TRUE(ansi.AppendText(u"\u4E00", true));
    EXPECT_EQ(Content(ansi), (Bytes{'x', 'y', '?'}));
}

// A trailing partial unit is cut before appending: one byte of 'y' in code 3 and one of a
// four-byte unit in code 5.
TEST(TextBufferAppendText, IncompleteTrailingUnitIsDroppedBeforeAppending) {
    qelTextBuffer buffer;
    Load(buffer, {'x', 0, 'y'}, 3);
    EXPECT_TRUE(buffer.AppendText(u"z", true));
    EXPECT_EQ(Content(buffer), (Bytes{'x', 0, 'z', 0}));

    qelTextBuffer wide;
    Load(wide, {'x', 0, 0, 0, 'y'}, 5);
    EXPECT_TRUE(wide.AppendText(u"z", true));
    EXPECT_EQ(Content(wide), (Bytes{'x', 0, 0, 0, 'z', 0, 0, 0}));
}

// Each call appends the buffer's own bytes as text, doubling it. 8 characters of 2 bytes each is
// 16 bytes, and four doublings give 256, which is 8 * 2 * 16.
TEST(TextBufferAppendText, TextFromTheBufferItself) {
    qelTextBuffer buffer;
    EXPECT_TRUE(buffer.AppendText(u"abcdefgh", true));
    for (int i = 0; i < 4; ++i) {
        const auto* own = reinterpret_cast<const char16_t*>(buffer.GetBytes());
        EXPECT_TRUE(buffer.AppendText(own, i % 2 == 0));
    }
    EXPECT_EQ(buffer.GetLength(), 8u * 2 * 16);
}

// The UTF-8 sample is converted to the target's code 3 before joining, and the other buffer keeps
// its bytes. The loop repeats this for every pair of codes.
TEST(TextBufferAppendBuffer, ConvertsBetweenMarkedCodes) {
    qelTextBuffer target;
    Load(target, Xy(3), 3);
    qelTextBuffer utf8;
    Load(utf8, Sample(2), 2);
    EXPECT_TRUE(target.AppendBuffer(utf8));
    EXPECT_EQ(Content(target), Join(Xy(3), Sample(3)));
    EXPECT_EQ(target.GetCode(), 3);
    EXPECT_EQ(Content(utf8), Sample(2));  // the other is left alone

    for (int32_t to = 1; to <= 6; ++to) {
        for (int32_t from = 1; from <= 6; ++from) {
            qelTextBuffer a;
            Load(a, Xy(to), to);
            qelTextBuffer b;
            Load(b, Sample(from), from);
            EXPECT_TRUE(a.AppendBuffer(b)) << from << " -> " << to;
            EXPECT_EQ(Content(a), Join(Xy(to), Sample(to))) << from << " -> " << to;
            EXPECT_EQ(a.GetCode(), to);
        }
    }
}

// Unmarked bytes join raw and make the target unmarked, code 0 with unknown kind. An empty other
// changes nothing. An empty receiver takes the code, byte order, BOM flag and its own copy of the
// bytes. A buffer appended to itself doubles.
TEST(TextBufferAppendBuffer, UnmarkedAndEmptyBuffers) {
    qelTextBuffer marked;
    Load(marked, Xy(2), 2);
    qelTextBuffer unmarked;
    Load(unmarked, {'z'}, 0);
    EXPECT_TRUE(marked.AppendBuffer(unmarked));
    EXPECT_EQ(Content(marked), (Bytes{'x', 'y', 'z'}));
    EXPECT_EQ(marked.GetCode(), 0);
    EXPECT_EQ(marked.GetKind(), qelTextKindUnknown);

    // An empty other changes nothing.
    qelTextBuffer empty;
    qelTextBuffer keep;
    Load(keep, Xy(4), 4);
    EXPECT_TRUE(keep.AppendBuffer(empty));
    EXPECT_EQ(keep.GetCode(), 4);
    EXPECT_EQ(Content(keep), Xy(4));

    // An empty unmarked buffer receives everything of the other.
    qelTextBuffer receiver;
    keep.SetBOMFlag(true);
    EXPECT_TRUE(receiver.AppendBuffer(keep));
    EXPECT_EQ(Content(receiver), Xy(4));
    EXPECT_EQ(receiver.GetCode(), 4);
    EXPECT_EQ(receiver.GetByteOrder(), qelByteOrderBig);
    EXPECT_TRUE(receiver.GetBOMFlag());
    EXPECT_NE(receiver.GetData(), keep.GetData());

    // A buffer appended to itself.
    EXPECT_TRUE(receiver.AppendBuffer(receiver));
    EXPECT_EQ(Content(receiver), Join(Xy(4), Xy(4)));
}

// 00 DC is a lone low surrogate, so conversion fails and target keeps its bytes and code.
TEST(TextBufferAppendBuffer, FailedConversionChangesNothing) {
    qelTextBuffer target;
    Load(target, Xy(2), 2);
    qelTextBuffer bad;
    Load(bad, {'a', 0, 0x00, 0xDC}, 3);
    EXPECT_FALSE(target.AppendBuffer(bad));
    EXPECT_EQ(Content(target), Xy(2));
    EXPECT_EQ(target.GetCode(), 2);
}

// Assign copies the bytes, code and BOM flag. TakeOver(other, false) moves the block itself: same
// address, capacity 100, length 4 for two 2-byte characters, and other is left null and empty.
// After AddRef raises the count to 2, TakeOver with true drops one count, and the final Release
// balances the other.
TEST(TextBufferOwnership, AssignAndTakeOver) {
    qelTextBuffer source(64);
    EXPECT_EQ(source.GetCapacity(), 64u);
    Load(source, Sample(5), 5);
    source.SetBOMFlag(true);
    qelTextBuffer copy;
    copy.Assign(source);
    EXPECT_EQ(Content(copy), Sample(5));
    EXPECT_EQ(copy.GetCode(), 5);
    EXPECT_TRUE(copy.GetBOMFlag());

    auto* other = new qelByteBuffer(100);
    other->AppendText(u"hi", -1);
    void* block = other->GetData();
    qelTextBuffer taker;
    taker.TakeOver(other, false);
    EXPECT_EQ(taker.GetData(), block);
    EXPECT_EQ(taker.GetCapacity(), 100u);
    EXPECT_EQ(taker.GetLength(), 4u);
    EXPECT_EQ(other->GetData(), nullptr);
    EXPECT_EQ(other->GetLength(), 0u);
    other->AddRef();
    taker.TakeOver(other, true);  // releases one of the two counts
    EXPECT_EQ(other->GetRefCount(), 1u);
    EXPECT_EQ(taker.GetData(), nullptr);
    other->Release();
}

}  // namespace
