// MEM character and string commands (240-247), run through the application
// interpreter's dispatcher on MEM objects built in code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "foundation/TextBuffer.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Bytes;
using cmdtest::BytesOf;
using cmdtest::Mem;

// The bytes of UTF-16 LE units.
Bytes Units(std::initializer_list<uint16_t> units) {
    Bytes b;
    for (uint16_t u : units) {
        // Low byte first, then the high byte, so 0x20AC becomes 0xAC, 0x20; this is the byte order
        // the string commands read and write.
        b.push_back(static_cast<uint8_t>(u));
        b.push_back(static_cast<uint8_t>(u >> 8));
    }
    return b;
}

class MemStringTest : public cmdtest::DispatcherTest {};

// What a reader pushes: the next index and a STR, an INT or a NULL on top.
struct ReadCase {
    const char* name;
    uint32_t code;
    Bytes bytes;
    // Byte offset pushed above the MEM; a negative value, or one that leaves no whole unit or byte
    // to read, is expected to give BAD_OBJ_VAL.
    int32_t index;
    mivResult rc;
    // Index expected just below the value on success; the rows for broken surrogates expect 0 here
    // together with a NULL value.
    int32_t next;
    uint8_t type;  // STR, INT or NUL
    // Compared only when type is STR.
    std::u16string text;
    // Compared only when type is INT.
    int32_t value;
};

TEST_F(MemStringTest, ReadersPushTheNextIndexAndTheValue) {
    // Short aliases keep each table row on one line.
    const uint8_t S = mivType::STR, I = mivType::INT, N = mivType::NUL;
    // A few rows traced. "240 pair" reads at 2 from six bytes, finds the pair at units 1 and 2,
    // and pushes 6 with one STR of both units. "240 zero unit" reads the zero at 2 and pushes NULL
    // but still 2. "244 ended by the data" has no zero unit, yet expects 6, as if a terminator
    // followed the four bytes. "244 odd byte ignored" reads {0x48, 0, 0x69} as 'H' plus a spare
    // byte. 246 decodes single bytes with code page 1252, so 0x80 gives U+20AC.
    const ReadCase cases[] = {
        {"240 letter", 240, Units({0x41, 0}), 0, mivRC::SUCCESS, 2, S, u"A", 0},
        {"240 zero unit", 240, Units({0x41, 0}), 2, mivRC::SUCCESS, 2, N, u"", 0},
        {"240 pair", 240, Units({0x20, 0xD83D, 0xDE00}), 2, mivRC::SUCCESS, 6, S, u"\U0001F600", 0},
        {"240 lone low", 240, Units({0xDE00, 0x41}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"240 high then letter", 240, Units({0xD83D, 0x41}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"240 high at the end", 240, Units({0xD83D}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"240 one byte left", 240, {0x41}, 0, mivRC::BAD_OBJ_VAL, 0, 0, u"", 0},
        {"240 index -1", 240, Units({0x41}), -1, mivRC::BAD_OBJ_VAL, 0, 0, u"", 0},
        {"242 zero unit", 242, Units({0}), 0, mivRC::SUCCESS, 2, I, u"", 0},
        {"242 pair", 242, Units({0xD83D, 0xDE00}), 0, mivRC::SUCCESS, 4, I, u"", 0x1F600},
        {"242 BMP", 242, Units({0x20AC}), 0, mivRC::SUCCESS, 2, I, u"", 0x20AC},
        {"242 lone high", 242, Units({0xD800, 0}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"242 past the end", 242, Units({1}), 2, mivRC::BAD_OBJ_VAL, 0, 0, u"", 0},
        {"244 string", 244, Units({0x48, 0x69, 0, 0x41}), 0, mivRC::SUCCESS, 6, S, u"Hi", 0},
        {"244 empty string", 244, Units({0, 0x41}), 0, mivRC::SUCCESS, 2, S, u"", 0},
        {"244 ended by the data", 244, Units({0x48, 0x69}), 0, mivRC::SUCCESS, 6, S, u"Hi", 0},
        {"244 odd byte ignored", 244, {0x48, 0, 0x69}, 0, mivRC::SUCCESS, 4, S, u"H", 0},
        {"244 broken pair", 244, Units({0x48, 0xD800, 0x41, 0}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"244 pair cut by the end", 244, Units({0x48, 0xD800}), 0, mivRC::SUCCESS, 0, N, u"", 0},
        {"244 at the length", 244, Units({0x48}), 2, mivRC::BAD_OBJ_VAL, 0, 0, u"", 0},
        {"246 string", 246, {0x48, 0x69, 0x00, 0x41}, 0, mivRC::SUCCESS, 3, S, u"Hi", 0},
        {"246 1252 bytes", 246, {0x80, 0xE9, 0x00}, 0, mivRC::SUCCESS, 3, S, u"\u20AC\u00E9", 0},
        {"246 ended by the data", 246, {0x41, 0x42}, 1, mivRC::SUCCESS, 3, S, u"B", 0},
        {"246 empty", 246, {0x00}, 0, mivRC::SUCCESS, 1, S, u"", 0},
        {"246 at the length", 246, {0x41}, 1, mivRC::BAD_OBJ_VAL, 0, 0, u"", 0},
    };
    for (const ReadCase& c : cases) {
        // Each case starts from an empty stack, so a failed case cannot leave objects for the next
        // one.
        Clear();
        // MEM below and index on top; the reader takes the index and leaves the MEM in place.
        Push(Mem(c.bytes), cmdtest::Int(c.index));
        ASSERT_EQ(Run(c.code), c.rc) << c.name;
        if (c.rc != mivRC::SUCCESS) {
            // A failure leaves only the MEM, so the index was taken even though nothing was
            // pushed.
            EXPECT_EQ(Depth(), 1) << c.name;
            continue;
        }
        // Success leaves the MEM, the next index and the value on top.
        ASSERT_EQ(Depth(), 3) << c.name;
        mivObject value;
        ASSERT_EQ(Stack().Pop(value), mivRC::SUCCESS);
        ASSERT_EQ(value.GetType(), c.type) << c.name;
        if (c.type == mivType::STR) {
            // The string view is copied into a u16string so it compares with the expected text.
            EXPECT_EQ(std::u16string(value.GetString().View()), c.text) << c.name;
        }
        if (c.type == mivType::INT) {
            EXPECT_EQ(value.GetInt(), c.value) << c.name;
        }
        EXPECT_EQ(PopInt(), c.next) << c.name;
        EXPECT_EQ(TopBytes(), c.bytes) << c.name;  // reading changes nothing
    }
}

// A writer: arguments below the value, then the bytes left and the index
// pushed.
struct WriteCase {
    const char* name;
    uint32_t code;
    // Bytes of the MEM before the command; a failed write must leave exactly these.
    Bytes before;
    int32_t index;
    int32_t count;  // 245, 247
    std::u16string text;
    int32_t value;  // 243
    mivResult rc;
    // Expected bytes after success. The buffer grows to cover the write and fills any gap with
    // zeros: "241 past the end" on an empty MEM at index 2 gives {0, 0, 0x42, 0}.
    Bytes after;
    // Index pushed on success: the start plus the bytes written. For example, "245 count -1"
    // writes three units and a zero unit, 8 bytes.
    int32_t next;
};

TEST_F(MemStringTest, WritersGrowTheBufferAndPushTheNextIndex) {
    // 241 writes only the first unit of its STR, and unit 0 for empty text. For 245, count -1 adds
    // a zero unit, a count past the text writes the whole text without one, and -2 also writes it
    // without one. Count 0 at index 4 only extends the buffer to 4 bytes. "245 end beyond INT"
    // fails because 0x7FFFFFFE plus 4 bytes passes the INT range. 247 counts UTF-16 units: a pair
    // takes two units but writes one '?', so count 3 over the pair and 'b' yields 2 bytes.
    const WriteCase cases[] = {
        {"241 letter", 241, {}, 0, 0, u"A", 0, mivRC::SUCCESS, Units({0x41}), 2},
        {"241 pair", 241, {}, 0, 0, u"\U0001F600", 0, mivRC::SUCCESS, Units({0xD83D, 0xDE00}), 4},
        {"241 empty text", 241, {7, 7, 7}, 0, 0, u"", 0, mivRC::SUCCESS, {0, 0, 7}, 2},
        {"241 past the end", 241, {}, 2, 0, u"B", 0, mivRC::SUCCESS, Units({0, 0x42}), 4},
        {"241 keeps later bytes", 241, {1, 2, 3}, 0, 0, u"A", 0, mivRC::SUCCESS, {0x41, 0, 3}, 2},
        {"241 only the first unit", 241, {}, 0, 0, u"AB", 0, mivRC::SUCCESS, Units({0x41}), 2},
        {"241 negative index", 241, {}, -2, 0, u"A", 0, mivRC::BAD_OBJ_VAL, {}, 0},
        {"243 pair", 243, {}, 0, 0, u"", 0x1F600, mivRC::SUCCESS, Units({0xD83D, 0xDE00}), 4},
        {"243 BMP", 243, {1, 1, 1, 1}, 2, 0, u"", 0x20AC, mivRC::SUCCESS, {1, 1, 0xAC, 0x20}, 4},
        {"243 zero", 243, {}, 0, 0, u"", 0, mivRC::SUCCESS, Units({0}), 2},
        {"243 surrogate value", 243, {}, 0, 0, u"", 0xD800, mivRC::BAD_OBJ_VAL, {}, 0},
        {"243 above 10FFFF", 243, {}, 0, 0, u"", 0x110000, mivRC::BAD_OBJ_VAL, {}, 0},
        {"243 negative value", 243, {}, 0, 0, u"", -1, mivRC::BAD_OBJ_VAL, {}, 0},
        {"245 count -1", 245, {}, 0, -1, u"abc", 0, mivRC::SUCCESS, Units({'a', 'b', 'c', 0}), 8},
        {"245 count 2", 245, {}, 0, 2, u"abc", 0, mivRC::SUCCESS, Units({'a', 'b'}), 4},
        {"245 count 10", 245, {}, 0, 10, u"abc", 0, mivRC::SUCCESS, Units({'a', 'b', 'c'}), 6},
        {"245 count -2", 245, {}, 0, -2, u"abc", 0, mivRC::SUCCESS, Units({'a', 'b', 'c'}), 6},
        {"245 count 0 past the end", 245, {}, 4, 0, u"abc", 0, mivRC::SUCCESS, {0, 0, 0, 0}, 4},
        {"245 inside", 245, Units({1, 2, 3}), 2, 1, u"x", 0, mivRC::SUCCESS, Units({1, 'x', 3}), 4},
        {"245 cut pair", 245, {}, 0, 1, u"\U0001F600", 0, mivRC::BAD_OBJ_VAL, {}, 0},
        {"245 lone surrogate", 245, {}, 0, 5, u"a\xDC00", 0, mivRC::BAD_OBJ_VAL, {}, 0},
        {"245 end beyond INT", 245, {}, 0x7FFFFFFE, -1, u"a", 0, mivRC::BAD_OBJ_VAL, {}, 0},
        {"247 count -1", 247, {}, 0, -1, u"Hi", 0, mivRC::SUCCESS, {0x48, 0x69, 0}, 3},
        {"247 count 1", 247, {}, 0, 1, u"Hi", 0, mivRC::SUCCESS, {0x48}, 1},
        {"247 1252 characters", 247, {}, 1, -1, u"\u20AC\u00E9", 0, mivRC::SUCCESS,
         {0, 0x80, 0xE9, 0}, 4},
        {"247 pair becomes one default character", 247, {}, 0, -1, u"a\U0001F600b", 0,
         mivRC::SUCCESS, {'a', '?', 'b', 0}, 4},
        {"247 pair inside keeps later bytes", 247, {9, 9, 9, 9, 9, 9}, 0, 3, u"\U0001F600b", 0,
         mivRC::SUCCESS, {'?', 'b', 9, 9, 9, 9}, 2},
        {"247 no 1252 form", 247, {}, 0, -1, u"\u4E2D", 0, mivRC::SUCCESS, {'?', 0}, 2},
        {"247 lone surrogate with -1", 247, {}, 0, -1, u"a\xD800", 0, mivRC::BAD_OBJ_VAL, {}, 0},
        {"247 cut pair", 247, {}, 0, 2, u"a\U0001F600", 0, mivRC::BAD_OBJ_VAL, {}, 0},
    };
    for (const WriteCase& c : cases) {
        Clear();
        Push(Mem(c.before), cmdtest::Int(c.index));
        // What sits above the index differs: 243 takes an INT code point, 241 takes one STR, and
        // 245 and 247 take a count with the STR on top.
        if (c.code == 243) {
            Push(cmdtest::Int(c.value));
        } else if (c.code == 241) {
            Push(cmdtest::Str(c.text));
        } else {
            Push(cmdtest::Int(c.count), cmdtest::Str(c.text));
        }
        ASSERT_EQ(Run(c.code), c.rc) << c.name;
        if (c.rc == mivRC::SUCCESS) {
            // Success pushes only the next index.
            EXPECT_EQ(PopInt(), c.next) << c.name;
        }
        // Whether the command succeeds or fails, only the MEM may remain once the index is popped,
        // so the arguments are always consumed.
        ASSERT_EQ(Depth(), 1) << c.name;
        // A failed write leaves the buffer as it was.
        EXPECT_EQ(TopBytes(), c.rc == mivRC::SUCCESS ? c.after : c.before) << c.name;
    }
}

TEST_F(MemStringTest, WideStringWrittenReadsBack) {
    // Count -1 writes 'x', the two units of the pair, 'y' and a zero unit: 5 units, 10 bytes.
    Push(Mem({}), cmdtest::Int(0), cmdtest::Int(-1), cmdtest::Str(u"x\U0001F600y"));
    ASSERT_EQ(Run(245), mivRC::SUCCESS);
    // The returned end is reused as the next start, chaining one string directly behind the other.
    const int32_t end = PopInt();
    EXPECT_EQ(end, 10);
    // A second string behind the first.
    Push(cmdtest::Int(end), cmdtest::Int(-1), cmdtest::Str(u"z"));
    ASSERT_EQ(Run(245), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 14);

    Push(cmdtest::Int(0));
    // 244 stops at the zero unit after 'y' and reports 10, where the second string begins.
    ASSERT_EQ(Run(244), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"x\U0001F600y");
    const int32_t next = PopInt();
    EXPECT_EQ(next, 10);
    Push(cmdtest::Int(next));
    ASSERT_EQ(Run(244), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"z");
    EXPECT_EQ(PopInt(), 14);
}

TEST_F(MemStringTest, AnsiStringReadAndWrittenBack) {
    // 246 stops after the zero byte, so the next index is 3. 247 with count -1 writes the two
    // bytes and a terminator, reproducing the same three bytes.
    Push(Mem({0x48, 0x69, 0x00}), cmdtest::Int(0));
    ASSERT_EQ(Run(246), mivRC::SUCCESS);
    const std::u16string text = PopStr();
    EXPECT_EQ(text, u"Hi");
    EXPECT_EQ(PopInt(), 3);
    Push(Mem({}), cmdtest::Int(0), cmdtest::Int(-1), cmdtest::Str(text));
    ASSERT_EQ(Run(247), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 3);
    EXPECT_EQ(TopBytes(), (Bytes{0x48, 0x69, 0x00}));
}

TEST_F(MemStringTest, TargetMustBeAMemAndAnIntIsNoAddress) {
    const uint32_t readers[] = {240, 242, 244, 246};
    for (uint32_t code : readers) {
        Clear();
        // An INT stands in the MEM's place, so an integer is refused as a target rather than taken
        // as an address.
        Push(cmdtest::Int(0x1000), cmdtest::Int(0));
        EXPECT_EQ(Run(code), mivRC::BAD_OBJ_TYPE) << code;
        ASSERT_EQ(Depth(), 1);
        // Only the INT target remains afterwards, so the index was taken before the type check
        // failed.
        EXPECT_EQ(Top().GetInt(), 0x1000);
    }
    Clear();
    Push(cmdtest::Int(0x1000), cmdtest::Int(0), cmdtest::Int(-1), cmdtest::Str(u"a"));
    EXPECT_EQ(Run(245), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 1);
    Clear();
    Push(cmdtest::Int(0x1000), cmdtest::Int(0), cmdtest::Int(65));
    EXPECT_EQ(Run(243), mivRC::BAD_OBJ_TYPE);
    Clear();
    // Arguments of the wrong type, and too few.
    Push(Mem({}), cmdtest::Int(0), cmdtest::Int(65));
    EXPECT_EQ(Run(241), mivRC::BAD_OBJ_TYPE);  // 241 wants a STR on top
    Clear();
    // The STR in the index slot is refused.
    Push(Mem({}), cmdtest::Str(u"a"), cmdtest::Int(-1), cmdtest::Str(u"a"));
    EXPECT_EQ(Run(247), mivRC::BAD_OBJ_TYPE);  // the index is a STR
    Clear();
    // 245 needs four objects (MEM, index, count, text), and only three are present.
    Push(cmdtest::Int(0), cmdtest::Int(-1), cmdtest::Str(u"a"));
    EXPECT_EQ(Run(245), mivRC::EMPTY_STACK);
}

}  // namespace
