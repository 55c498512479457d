// String positions, substrings and editing commands (110, 111, 114, 115,
// 116, 133, 134), run through the application interpreter's dispatcher.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Seq;
using cmdtest::Show;
using cmdtest::ShowText;
using cmdtest::Str;

// A character outside the basic plane: one surrogate pair.
const std::u16string kPair = u"\xD834\xDD1E";

// A span {position, count} for the list forms of commands 110 and 111.
mivObject Pair(int32_t a, int32_t b) { return Seq(Int(a), Int(b)); }

class StringCommandsTest : public cmdtest::DispatcherTest {};

// ---------------------------------------------------------------------------
// 110: substring
// ---------------------------------------------------------------------------

TEST_F(StringCommandsTest, SubstringSimpleForm) {
    // Positions count UTF-16 units from 0, so 1 with count 3 gives 'ell', and without a count the
    // rest is taken. A start at or past the end or below 0, or a count of 0 or below, gives ''. A
    // large count is clamped, and INT_MAX for both values does not overflow.
    struct Case {
        int32_t position;
        int32_t count;  // INT_MIN: no count given
        std::string stack;
    } cases[] = {
        {1, 3, "'hello'|'ell'"},   {4, INT_MIN, "'hello'|'o'"}, {7, INT_MIN, "'hello'|''"},
        {-1, INT_MIN, "'hello'|''"}, {5, 1, "'hello'|''"},      {3, 100, "'hello'|'lo'"},
        {0, 0, "'hello'|''"},      {0, -4, "'hello'|''"},       {0, INT_MAX, "'hello'|'hello'"},
        {INT_MAX, INT_MAX, "'hello'|''"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"hello"));
        // The count is optional and lies between the text and the position.
        if (c.count != INT_MIN) Push(Int(c.count));
        Push(Int(c.position));
        EXPECT_EQ(Run(110), mivRC::SUCCESS) << c.position << "," << c.count;
        EXPECT_EQ(StackText(), c.stack) << c.position << "," << c.count;
    }
}

TEST_F(StringCommandsTest, SubstringThatSplitsAPairIsRefused) {
    // 'a' is unit 0, the pair fills units 1 and 2, and 'b' is unit 3.
    const std::u16string text = u"a" + kPair + u"b";
    struct Case {
        int32_t position;
        int32_t count;
        mivResult result;
    } cases[] = {{1, 1, mivRC::BAD_OBJ_VAL}, {2, 1, mivRC::BAD_OBJ_VAL},
                 {1, 2, mivRC::SUCCESS},     {0, 2, mivRC::BAD_OBJ_VAL}};
    // A span that starts or ends between the two halves of the pair is refused: 1 with 1 and 2
    // with 1 each take one half, and 0 with 2 ends inside the pair, while 1 with 2 takes the whole
    // pair.
    for (const Case& c : cases) {
        Clear();
        Push(Str(text), Int(c.count), Int(c.position));
        EXPECT_EQ(Run(110), c.result) << c.position << "," << c.count;
        // On refusal only the text remains; on success the substring is pushed above it.
        EXPECT_EQ(Stack().GetCount(), c.result == mivRC::SUCCESS ? 2 : 1);
    }
}

TEST_F(StringCommandsTest, SubstringListForm) {
    // The text is replaced by a sequence with one substring per span: {4, 9} is clamped to 'ef',
    // an empty span gives '', a negative start with count 1 gives 'a', and a negative count gives
    // ''.
    Push(Str(u"abcdef"), Seq(Pair(0, 2), Pair(4, 9), Seq(), Pair(-3, 1), Pair(2, -1)));
    EXPECT_EQ(Run(110), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{'ab', 'ef', '', 'a', ''}");

    Clear();
    // Nested groups of spans give nested groups of substrings.
    Push(Str(u"abcdef"), Seq(Seq(Pair(0, 1)), Seq(Pair(1, 1), Pair(2, 1))));
    EXPECT_EQ(Run(110), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{'a'}, {'b', 'c'}}");

    Clear();
    // An empty span list keeps the text and pushes an empty list above it.
    Push(Str(u"abcdef"), Seq());
    EXPECT_EQ(Run(110), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'abcdef'|{}");
}

TEST_F(StringCommandsTest, SubstringListFormErrors) {
    struct Case {
        const char* name;
        mivObject (*spans)();
        mivResult result;
    } cases[] = {
        {"missing element", [] { return Seq(Seq(Int(1))); }, mivRC::FEW_SEQ_ELMS},
        {"element not INT", [] { return Seq(Seq(Int(1), Str(u"x"))); }, mivRC::BAD_OBJ_TYPE},
        {"entry not SEQ", [] { return Seq(Pair(0, 1), Int(3)); }, mivRC::BAD_OBJ_TYPE},
        {"first entry not SEQ", [] { return Seq(Int(3)); }, mivRC::BAD_OBJ_TYPE},
        {"first element of first entry", [] { return Seq(Seq(Str(u"x"))); },
         mivRC::BAD_OBJ_TYPE},
        {"group not SEQ", [] { return Seq(Seq(Pair(0, 1)), Int(1)); }, mivRC::BAD_OBJ_TYPE},
        {"split pair", [] { return Seq(Pair(0, 1), Pair(1, 1)); }, mivRC::BAD_OBJ_VAL},
    };
    for (const Case& c : cases) {
        Clear();
        // The text holds a pair, so the span {1, 1} splits it.
        Push(Str(u"a" + kPair), c.spans());
        EXPECT_EQ(Run(110), c.result) << c.name;
        EXPECT_EQ(Stack().GetCount(), 0) << c.name;  // nothing pushed
    }
}

// ---------------------------------------------------------------------------
// 111: overwrite
// ---------------------------------------------------------------------------

TEST_F(StringCommandsTest, OverwriteSimpleForm) {
    // Without a count, as many units are replaced as the replacement has, so position 2 turns 'cd'
    // into 'XY'. With a count, that many units are removed and the replacement put in, so count 1
    // replaces only 'c'. A position at or past the end, or below 0, leaves the text as it is, and
    // a count past the end is clamped.
    struct Case {
        int32_t position;
        int32_t count;  // INT_MIN: no count given (the replacement's length)
        std::string text;
    } cases[] = {
        {2, INT_MIN, "'abXYef'"}, {2, 1, "'abXYdef'"}, {6, INT_MIN, "'abcdef'"},
        {-1, INT_MIN, "'abcdef'"}, {4, 10, "'abcdXY'"}, {0, 0, "'XYabcdef'"},
        // A count below 0 removes nothing: the replacement goes in.
        {1, -5, "'aXYbcdef'"},
    };
    for (const Case& c : cases) {
        Clear();
        // Bottom to top: text, replacement, optional count, then the position; only the edited
        // text is left.
        Push(Str(u"abcdef"), Str(u"XY"));
        if (c.count != INT_MIN) Push(Int(c.count));
        Push(Int(c.position));
        EXPECT_EQ(Run(111), mivRC::SUCCESS) << c.position << "," << c.count;
        EXPECT_EQ(StackText(), c.text) << c.position << "," << c.count;
    }
}

TEST_F(StringCommandsTest, OverwriteChangesOnlyTheTextOnTheStack) {
    // text and other share the characters, but the edit changes only the copy on the stack.
    mivObject text = Str(u"abc");
    mivObject other;
    other = text;  // shares the characters
    Push(text, Str(u"Z"), Int(0));
    EXPECT_EQ(Run(111), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'Zbc'");
    EXPECT_EQ(Show(other), "'abc'");
}

TEST_F(StringCommandsTest, OverwriteThatLeavesHalfAPairDropsTheText) {
    // Replacing unit 1, the high half of the pair, would leave the low half alone, so the command
    // fails and drops the text too.
    Push(Str(u"a" + kPair), Str(u"X"), Int(1), Int(1));
    EXPECT_EQ(Run(111), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(StackText(), "");
}

TEST_F(StringCommandsTest, OverwriteListForm) {
    // A single STR replacement is used for every span, so 'a' and 'de' each become '-'.
    Push(Str(u"abcdef"), Str(u"-"), Seq(Pair(0, 1), Pair(3, 2)));
    EXPECT_EQ(Run(111), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'-bc-f'");

    Clear();
    // A SEQ of replacements is matched with the spans in order.
    Push(Str(u"abcdef"), Seq(Str(u"1"), Str(u"22")), Seq(Pair(0, 1), Pair(3, 2)));
    EXPECT_EQ(Run(111), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'1bc22f'");

    // An empty span list drops the replacement and leaves the text.
    Clear();
    Push(Str(u"abc"), Str(u"x"), Seq());
    EXPECT_EQ(Run(111), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'abc'");
}

TEST_F(StringCommandsTest, OverwriteListFormRefusesBadSpans) {
    struct Case {
        const char* name;
        mivObject (*replacement)();
        mivObject (*spans)();
        mivResult result;
        std::string stack;
    } cases[] = {
        {"out of order", [] { return Str(u"-"); }, [] { return Seq(Pair(3, 1), Pair(0, 1)); },
         mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"overlapping", [] { return Str(u"-"); }, [] { return Seq(Pair(0, 3), Pair(2, 1)); },
         mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"past the end", [] { return Str(u"-"); }, [] { return Seq(Pair(5, 2)); },
         mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"negative", [] { return Str(u"-"); }, [] { return Seq(Pair(-1, 2)); },
         mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"negative length", [] { return Str(u"-"); }, [] { return Seq(Pair(1, -1)); },
         mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"too few replacements", [] { return Seq(Str(u"1")); },
         [] { return Seq(Pair(0, 1), Pair(2, 1)); }, mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"too many replacements", [] { return Seq(Str(u"1"), Str(u"2")); },
         [] { return Seq(Pair(0, 1)); }, mivRC::BAD_OBJ_VAL, "'abcdef'"},
        {"replacement not STR", [] { return Seq(Int(1)); }, [] { return Seq(Pair(0, 1)); },
         mivRC::BAD_OBJ_TYPE, "'abcdef'"},
        {"replacement INT", [] { return Int(1); }, [] { return Seq(Pair(0, 1)); },
         mivRC::BAD_OBJ_TYPE, "'abcdef'|1"},
        {"missing span element", [] { return Str(u"-"); }, [] { return Seq(Seq(Int(1))); },
         mivRC::FEW_SEQ_ELMS, "'abcdef'"},
        {"span not SEQ", [] { return Str(u"-"); }, [] { return Seq(Int(1)); },
         mivRC::BAD_OBJ_TYPE, "'abcdef'"},
    };
    // Spans must come in order, must not overlap, must lie within the text and must have no
    // negative parts, and a replacement list must match the number of spans. On each refusal the
    // text stays and the other two arguments go, except that an INT replacement is left on the
    // stack as well.
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"abcdef"), c.replacement(), c.spans());
        EXPECT_EQ(Run(111), c.result) << c.name;
        EXPECT_EQ(StackText(), c.stack) << c.name;
    }
}

// ---------------------------------------------------------------------------
// 114: insert
// ---------------------------------------------------------------------------

TEST_F(StringCommandsTest, Insert) {
    // Without an index, w is the unit position to insert at: a position past the end pads with
    // blanks, and a negative one changes nothing. With an index, the text is padded up to the
    // index, and the insert text is cut or padded to width w. For example, index 5, width 3 and
    // pad '*' give 'abc' + '**' + 'X**'.
    struct Case {
        const char* name;
        bool withIndex;  // INT index and width, else the insert text alone
        int32_t index;
        int32_t w;
        const char16_t* pad;  // null: no pad argument
        std::string text;
    } cases[] = {
        {"index 1", false, 0, 1, nullptr, "'aXbc'"},
        {"at the end", false, 0, 3, nullptr, "'abcX'"},
        {"past the end, blank pad", false, 0, 5, nullptr, "'abc  X'"},
        {"width and pad", true, 5, 3, u"*", "'abc**X**'"},
        {"width 0", true, 0, 0, nullptr, "'abc'"},
        {"width cuts", true, 1, 1, nullptr, "'aXbc'"},
        {"negative index", false, 0, -1, nullptr, "'abc'"},
        {"pad text longer than one unit", true, 0, 3, u"-+", "'X--abc'"},
        {"empty pad text pads with blanks", true, 0, 2, u"", "'X abc'"},
    };
    for (const Case& c : cases) {
        Clear();
        // The width-cut case inserts 'XYZ', so that width 1 visibly cuts it to 'X'.
        Push(Str(u"abc"), Str(c.withIndex && std::string(c.name) == "width cuts" ? u"XYZ" : u"X"));
        if (c.withIndex) Push(Int(c.index));
        Push(Int(c.w));
        // Only the first unit of a longer pad text is used, and an empty pad text falls back to
        // blanks.
        if (c.pad != nullptr) Push(Str(c.pad));
        EXPECT_EQ(Run(114), mivRC::SUCCESS) << c.name;
        EXPECT_EQ(StackText(), c.text) << c.name;
    }
}

TEST_F(StringCommandsTest, InsertErrors) {
    Push(Str(u"abc"), Str(u"X"), Int(1), Int(1), Int(2));
    // Top INT 2 is w; under it INT 1 the index; then INT 1 is no STR.
    EXPECT_EQ(Run(114), mivRC::BAD_OBJ_TYPE);
    Clear();
    // Position 2 lies between the two halves of the pair, so the text is dropped as well.
    Push(Str(u"a" + kPair), Str(u"X"), Int(2));
    EXPECT_EQ(Run(114), mivRC::BAD_OBJ_VAL);  // lands inside the pair
    EXPECT_EQ(StackText(), "");
    Clear();
    // A padding of the whole integer range is refused instead of built.
    Push(Str(u"abc"), Str(u"X"), Int(INT_MAX));
    EXPECT_EQ(Run(114), mivRC::BAD_OBJ_VAL);
    // The text stays after this refusal.
    EXPECT_EQ(StackText(), "'abc'");
    Clear();
    // A width of INT_MAX is refused in the same way.
    Push(Str(u"abc"), Str(u"X"), Int(0), Int(INT_MAX));
    EXPECT_EQ(Run(114), mivRC::BAD_OBJ_VAL);
}

// ---------------------------------------------------------------------------
// 115: cut; 116: length
// ---------------------------------------------------------------------------

TEST_F(StringCommandsTest, Cut) {
    // Positions are 0-based units, so 1 with count 2 cuts 'bc' and leaves 'adef' below it. A count
    // of 0 or below, a negative position, or a position at the end cuts nothing. A count past the
    // end is clamped, and 0 with INT_MAX takes the whole text.
    struct Case {
        int32_t position;
        int32_t count;
        mivResult result;
        std::string stack;
    } cases[] = {
        {1, 2, mivRC::SUCCESS, "'adef'|'bc'"},   {1, 0, mivRC::SUCCESS, "'abcdef'|''"},
        {1, -1, mivRC::SUCCESS, "'abcdef'|''"},  {-1, 2, mivRC::SUCCESS, "'abcdef'|''"},
        {4, 9, mivRC::SUCCESS, "'abcd'|'ef'"},   {6, 1, mivRC::SUCCESS, "'abcdef'|''"},
        {0, INT_MAX, mivRC::SUCCESS, "''|'abcdef'"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"abcdef"), Int(c.count), Int(c.position));
        EXPECT_EQ(Run(115), c.result) << c.position << "," << c.count;
        EXPECT_EQ(StackText(), c.stack) << c.position << "," << c.count;
    }
    Clear();
    // Cutting unit 1 would take half of the pair, so the cut is refused and the text stays
    // unchanged.
    Push(Str(u"a" + kPair), Int(1), Int(1));
    EXPECT_EQ(Run(115), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(StackText(), "'a\\uD834\\uDD1E'");
}

TEST_F(StringCommandsTest, LengthCountsUnitsAndCharCountCharacters) {
    Push(Str(kPair + u"ab"));
    // Command 116 counts UTF-16 units, so the pair counts twice and the length is 4.
    EXPECT_EQ(Run(116), mivRC::SUCCESS);
    EXPECT_EQ(Show(*Stack().Top()), "4");
    Clear();
    Push(Str(kPair + u"ab"));
    // Command 134 counts characters, giving 3, and leaves the text below the count.
    EXPECT_EQ(Run(134), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'\\uD834\\uDD1Eab'|3");
    Clear();
    Push(Int(1));
    // Command 116 refuses the INT but leaves it, so 134 then sees it, refuses it and takes it off;
    // the last call finds the stack empty.
    EXPECT_EQ(Run(116), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Run(134), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Run(134), mivRC::EMPTY_STACK);
}

// ---------------------------------------------------------------------------
// 133: character span
// ---------------------------------------------------------------------------

TEST_F(StringCommandsTest, CharSpan) {
    // The pair fills units 0 and 1, 'a' is unit 2 and 'b' is unit 3.
    const std::u16string text = kPair + u"ab";
    const std::string shown = "'\\uD834\\uDD1Eab'";
    // With x alone, x 2 gives 3, the unit where 'b' (the character at index 2) starts; x -1 gives
    // the length 4, and x -2 is refused. The forms with a second INT below x push one or two INTs,
    // as listed in pushed.
    struct Case {
        bool withStart;
        int32_t x;
        int32_t n;
        mivResult result;
        std::string pushed;  // after the text
    } cases[] = {
        {false, 2, 0, mivRC::SUCCESS, "3"},    {false, -1, 0, mivRC::SUCCESS, "4"},
        {true, -1, 1, mivRC::SUCCESS, "1|2"},  {true, 1, 1, mivRC::BAD_OBJ_VAL, ""},
        {true, 2, -1, mivRC::SUCCESS, "2"},    {true, 0, -2, mivRC::BAD_OBJ_VAL, ""},
        {false, -2, 0, mivRC::BAD_OBJ_VAL, ""}, {true, INT_MIN, -1, mivRC::SUCCESS, "0|4"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Str(text));
        if (c.withStart) Push(Int(c.n));
        Push(Int(c.x));
        EXPECT_EQ(Run(133), c.result) << c.x << "," << c.n;
        // Only successful cases check the stack, where the text stays below the pushed values.
        if (c.result == mivRC::SUCCESS) {
            EXPECT_EQ(StackText(), shown + "|" + c.pushed) << c.x << "," << c.n;
        }
    }
}

}  // namespace
