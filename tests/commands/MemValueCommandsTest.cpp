// MEM value commands (8-15, 23-26), run through the application
// interpreter's dispatcher on MEM objects built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "foundation/TextBuffer.h"
#include "foundation/Utilities.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Bytes;
using cmdtest::BytesOf;
using cmdtest::Mem;

class MemValueTest : public cmdtest::DispatcherTest {};

// ---- getters ----

struct ReadCase {
    const char* name;
    uint32_t code;
    Bytes bytes;
    int32_t index;
    mivResult rc;
    int32_t expected;  // INT getters
};

// Codes 10, 12 and 14 read 1, 2 and 4 bytes. Code 12 is unsigned, so {0xFF, 0xFF} gives 65535,
// while 14 is signed and gives -1. The whole width must lie inside the buffer: an int32 at 1 in
// four bytes would need byte 4. Index -2 with width 4 would end inside the length, so the negative
// start itself must be refused.
TEST_F(MemValueTest, IntegerGettersReadLittleEndianWithinTheLength) {
    const ReadCase cases[] = {
        {"int32 at 0", 14, {1, 2, 3, 4}, 0, mivRC::SUCCESS, 0x04030201},
        {"int32 at 1 passes the end", 14, {1, 2, 3, 4}, 1, mivRC::BAD_OBJ_VAL, 0},
        {"byte at the length", 10, {1, 2, 3, 4}, 4, mivRC::BAD_OBJ_VAL, 0},
        {"byte at -1", 10, {1, 2, 3, 4}, -1, mivRC::BAD_OBJ_VAL, 0},
        {"int16 at -1", 12, {1, 2, 3, 4}, -1, mivRC::BAD_OBJ_VAL, 0},
        {"int32 at -1", 14, {1, 2, 3, 4}, -1, mivRC::BAD_OBJ_VAL, 0},
        {"int32 at -2 would wrap", 14, {1, 2, 3, 4}, -2, mivRC::BAD_OBJ_VAL, 0},
        {"byte at 3", 10, {1, 2, 3, 0xFE}, 3, mivRC::SUCCESS, 254},
        {"int16 unsigned", 12, {0xFF, 0xFF}, 0, mivRC::SUCCESS, 65535},
        {"int16 at 1", 12, {0, 0x34, 0x12}, 1, mivRC::SUCCESS, 0x1234},
        {"int32 signed", 14, {0xFF, 0xFF, 0xFF, 0xFF}, 0, mivRC::SUCCESS, -1},
        {"empty buffer", 10, {}, 0, mivRC::BAD_OBJ_VAL, 0},
    };
    for (const ReadCase& c : cases) {
        Stack().Truncate(Depth());
        // MEM below and index on top.
        Push(Mem(c.bytes), cmdtest::Int(c.index));
        ASSERT_EQ(Run(c.code), c.rc) << c.name;
        if (c.rc == mivRC::SUCCESS) {
            EXPECT_EQ(PopInt(), c.expected) << c.name;
        }
        // The index is gone, the MEM stays with its bytes.
        ASSERT_EQ(Depth(), 1) << c.name;
        // The expected bytes match the case's own bytes because reading never alters the buffer.
        EXPECT_EQ(TopBytes(), c.bytes) << c.name;
    }
}

// Code 8 decodes one byte through code page 1252. 0x80 gives U+20AC and 0x9F gives U+0178. 0x81,
// which 1252 leaves unassigned, comes back as U+0081, and 0x00 gives an empty string.
TEST_F(MemValueTest, CharacterGetterDecodesCodePage1252) {
    const struct {
        uint8_t byte;
        std::u16string expected;
    } cases[] = {
        {0x41, u"A"}, {0x00, u""}, {0xE9, u"\u00E9"}, {0x80, u"\u20AC"}, {0x81, u"\u0081"},
        {0x9F, u"\u0178"},
    };
    for (const auto& c : cases) {
        Stack().Truncate(Depth());
        // A leading 0x20 byte makes the case read at index 1, not 0.
        Push(Mem({0x20, c.byte}), cmdtest::Int(1));
        ASSERT_EQ(Run(8), mivRC::SUCCESS) << int(c.byte);
        EXPECT_EQ(PopStr(), c.expected) << int(c.byte);
    }
}

TEST_F(MemValueTest, FloatAndDoubleGettersCheckTheirWidth) {
    // Twelve zero bytes with a float at bytes 8..11. 23 reads 4 bytes, so index 8 fits; 25 reads
    // 8, which would need bytes 8..15.
    Bytes bytes(12, 0);
    const float one = 1.5f;
    std::memcpy(bytes.data() + 8, &one, 4);
    Push(Mem(bytes), cmdtest::Int(8));
    ASSERT_EQ(Run(23), mivRC::SUCCESS);  // length - 4
    EXPECT_EQ(PopDec(), 1.5);
    Push(cmdtest::Int(8));
    // The failed read took its index and left the MEM, so only a new index is pushed next.
    EXPECT_EQ(Run(25), mivRC::BAD_OBJ_VAL);  // length - 4 is too short for 8 bytes
    Push(cmdtest::Int(-1));
    EXPECT_EQ(Run(23), mivRC::BAD_OBJ_VAL);
    Push(cmdtest::Int(4));
    ASSERT_EQ(Run(25), mivRC::SUCCESS);
    double d = 0;
    // The double at 4 covers four zero bytes followed by the float's bits.
    std::memcpy(&d, bytes.data() + 4, 8);
    EXPECT_EQ(PopDec(), d);
    EXPECT_EQ(Depth(), 1);
}

// ---- setters ----

struct WriteCase {
    const char* name;
    uint32_t code;
    Bytes before;
    int32_t index;
    // For code 9 this slot is the character text, pushed as a STR.
    int32_t value;
    mivResult rc;
    Bytes after;
};

// Codes 11, 13 and 15 write 1, 2 and 4 bytes little-endian, keep only that many low bits of the
// value, and grow the buffer with zeros. A negative index or an end past the INT range is refused,
// and the buffer stays unchanged.
TEST_F(MemValueTest, IntegerSettersWriteAndGrow) {
    const WriteCase cases[] = {
        {"byte past the end of an empty MEM", 11, {}, 10, 7, mivRC::SUCCESS,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {"byte keeps the low 8 bits", 11, {9, 9}, 1, 0x1FF, mivRC::SUCCESS, {9, 0xFF}},
        {"int16 keeps the low 16 bits", 13, {}, 0, 0x12345, mivRC::SUCCESS, {0x45, 0x23}},
        {"int16 overlapping the end grows by one", 13, {1, 2}, 1, 0x0A0B, mivRC::SUCCESS,
         {1, 0x0B, 0x0A}},
        {"int32 negative", 15, {}, 0, -2, mivRC::SUCCESS, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int32 inside", 15, {1, 2, 3, 4, 5, 6}, 1, 0x0D0C0B0A, mivRC::SUCCESS,
         {1, 0x0A, 0x0B, 0x0C, 0x0D, 6}},
        {"negative index", 11, {1}, -1, 5, mivRC::BAD_OBJ_VAL, {1}},
        {"end beyond the INT range", 15, {1}, 0x7FFFFFFE, 5, mivRC::BAD_OBJ_VAL, {1}},
    };
    for (const WriteCase& c : cases) {
        Stack().Truncate(Depth());
        // Setters take the value below the index, the reverse of the string writers, where the
        // index lies below the text.
        Push(Mem(c.before), cmdtest::Int(c.value), cmdtest::Int(c.index));
        ASSERT_EQ(Run(c.code), c.rc) << c.name;
        // Setters push nothing, so only the MEM is left.
        ASSERT_EQ(Depth(), 1) << c.name;
        EXPECT_EQ(TopBytes(), c.after) << c.name;
    }
}

TEST_F(MemValueTest, Int16WrittenReadsBackMasked) {
    // 0x12345 is stored as its low 16 bits, and 12 reads back 0x2345.
    Push(Mem({}), cmdtest::Int(0x12345), cmdtest::Int(0));
    ASSERT_EQ(Run(13), mivRC::SUCCESS);
    Push(cmdtest::Int(0));
    ASSERT_EQ(Run(12), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0x2345);
}

TEST_F(MemValueTest, CharacterSetterEncodesCodePage1252) {
    const struct {
        std::u16string text;
        uint8_t byte;
    } cases[] = {
        {u"\u00E9", 0xE9}, {u"A", 0x41}, {u"\u20ACx", 0x80}, {u"", 0x00},
        {u"\u4E2D", '?'},  // no 1252 form: the default character
        {u"\U0001F600", '?'},
    };
    for (const auto& c : cases) {
        Stack().Truncate(Depth());
        Push(Mem({0x55, 0x55}), cmdtest::Str(c.text), cmdtest::Int(1));
        ASSERT_EQ(Run(9), mivRC::SUCCESS);
        EXPECT_EQ(TopBytes(), (Bytes{0x55, c.byte}));
    }
}

TEST_F(MemValueTest, FloatRoundTripsThroughTheShortDecimal) {
    // 24 stores 0.1 as a 4-byte float. The float nearest 0.1, widened to double, is not 0.1, so
    // reading back exactly 0.1 shows that getter 23 rounds to the short decimal.
    Push(Mem({}), cmdtest::Dec(0.1), cmdtest::Int(0));
    ASSERT_EQ(Run(24), mivRC::SUCCESS);
    EXPECT_EQ(TopBytes().size(), 4u);
    Push(cmdtest::Int(0));
    ASSERT_EQ(Run(23), mivRC::SUCCESS);
    EXPECT_EQ(PopDec(), 0.1);

    // 26 writes 8 bytes at 4, which grows the 4-byte buffer to 12.
    Push(cmdtest::Dec(0.1), cmdtest::Int(4));
    ASSERT_EQ(Run(26), mivRC::SUCCESS);
    EXPECT_EQ(TopBytes().size(), 12u);
    Push(cmdtest::Int(4));
    ASSERT_EQ(Run(25), mivRC::SUCCESS);
    EXPECT_EQ(PopDec(), 0.1);

    // The first four bytes of the double read as a single.
    Push(cmdtest::Int(4));
    ASSERT_EQ(Run(23), mivRC::SUCCESS);
    const double d = 0.1;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    const uint32_t low = static_cast<uint32_t>(bits);
    float single;
    std::memcpy(&single, &low, 4);
    EXPECT_EQ(PopDec(), qelUtilities::RoundMantissa(single));
}

// A value beyond float range becomes an infinity of the same sign, while float max itself stays
// finite.
TEST_F(MemValueTest, FloatSetterOverflowGivesInfinity) {
    const struct {
        double value;
        float expected;
    } cases[] = {
        {1e300, std::numeric_limits<float>::infinity()},
        {-1e300, -std::numeric_limits<float>::infinity()},
        {static_cast<double>(std::numeric_limits<float>::max()), std::numeric_limits<float>::max()},
        {-2.5, -2.5f},
    };
    for (const auto& c : cases) {
        Stack().Truncate(Depth());
        Push(Mem({}), cmdtest::Dec(c.value), cmdtest::Int(0));
        ASSERT_EQ(Run(24), mivRC::SUCCESS);
        const Bytes b = TopBytes();
        ASSERT_EQ(b.size(), 4u);
        float got;
        std::memcpy(&got, b.data(), 4);
        EXPECT_EQ(got, c.expected) << c.value;
    }
}

// 24 and 26 accept neither an INT nor a STR where a DEC is wanted, so an INT is not widened; 11
// refuses a STR, and 9 refuses an INT.
TEST_F(MemValueTest, SettersRefuseAValueOfTheWrongType) {
    const struct {
        uint32_t code;
        bool strValue;  // otherwise an INT value
    } cases[] = {{24, true}, {24, false}, {26, false}, {11, true}, {9, false}};
    for (const auto& c : cases) {
        Stack().Truncate(Depth());
        mivObject value = c.strValue ? cmdtest::Str(u"1") : cmdtest::Int(1);
        Push(Mem({}), value, cmdtest::Int(0));
        ASSERT_EQ(Run(c.code), mivRC::BAD_OBJ_TYPE) << c.code;
        ASSERT_EQ(Depth(), 1);
        EXPECT_TRUE(TopBytes().empty()) << c.code;  // nothing written
    }
}

// ---- the target ----

TEST_F(MemValueTest, TargetMustBeAMemAndAnIntIsNoAddress) {
    // Getters with an INT target leave just that INT, showing that the index was taken and the
    // target was checked after it.
    const uint32_t getters[] = {8, 10, 12, 14, 23, 25};
    for (uint32_t code : getters) {
        Stack().Truncate(Depth());
        Push(cmdtest::Int(0x1000), cmdtest::Int(0));
        EXPECT_EQ(Run(code), mivRC::BAD_OBJ_TYPE) << code;
        // The INT that would have been an address stays where it was.
        ASSERT_EQ(Depth(), 1);
        EXPECT_EQ(Top().GetInt(), 0x1000);
    }
    Stack().Truncate(Depth());
    // The setter 11 also refuses an INT target.
    Push(cmdtest::Int(0x1000), cmdtest::Int(5), cmdtest::Int(0));
    EXPECT_EQ(Run(11), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Depth());
    // A STR target is refused as well.
    Push(cmdtest::Str(u"abcd"), cmdtest::Int(0));
    EXPECT_EQ(Run(10), mivRC::BAD_OBJ_TYPE);
    Stack().Truncate(Depth());
    Push(cmdtest::Int(0));
    // Code 10 needs an index and a MEM, and each run here finds too few objects.
    EXPECT_EQ(Run(10), mivRC::EMPTY_STACK);
    EXPECT_EQ(Run(10), mivRC::EMPTY_STACK);
    // With no target below, a STR index still gives BAD_OBJ_TYPE, and the final depth 0 shows
    // nothing from these runs stays on the stack.
    Push(cmdtest::Str(u"x"));
    EXPECT_EQ(Run(10), mivRC::BAD_OBJ_TYPE);  // the index is not an INT
    EXPECT_EQ(Depth(), 0);
}

TEST_F(MemValueTest, WritesAreSeenByEveryHolderOfTheBuffer) {
    mivObject mem = Mem({});
    mivObject alias;
    // alias shares mem's buffer; the write made through the pushed copy must show through alias.
    alias = mem;
    Push(mem, cmdtest::Int(0x01020304), cmdtest::Int(0));
    ASSERT_EQ(Run(15), mivRC::SUCCESS);
    EXPECT_EQ(BytesOf(alias), (Bytes{4, 3, 2, 1}));
}

TEST_F(MemValueTest, ManyWritesAtTheEndGrowTheBuffer) {
    Push(Mem({}));
    // Each int32 lands at the current end, i*4, so the buffer grows by 4 bytes per write, 20000
    // bytes after 5000 writes.
    for (int32_t i = 0; i < 5000; ++i) {
        Push(cmdtest::Int(i), cmdtest::Int(i * 4));
        ASSERT_EQ(Run(15), mivRC::SUCCESS);
    }
    ASSERT_EQ(Top().GetTextBuffer()->GetLength(), 20000u);
    Push(cmdtest::Int(4999 * 4));
    ASSERT_EQ(Run(14), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 4999);
}

}  // namespace
