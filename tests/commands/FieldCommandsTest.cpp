// Field commands (121-127), run through the application interpreter's
// dispatcher, with the delimiter set kept in the interpreter.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Show;
using cmdtest::Str;

// Makes the base Push overloads public here, so the lambdas in ArgumentErrors can call them
// through a fixture reference.
class FieldCommandsTest : public cmdtest::DispatcherTest {
public:
    using DispatcherTest::Push;
    // Command 127 stores the set in the interpreter, so every later field command in the same test
    // splits by it until it is set again.
    void SetDelimiters(std::u16string_view set) {
        Push(Str(set));
        ASSERT_EQ(Run(127), mivRC::SUCCESS);
    }
};

// By default only the blank separates fields: a tab is part of a field, a run of blanks counts
// once, and leading or trailing blanks add no field. The count goes above the text, which stays.
TEST_F(FieldCommandsTest, CountWithTheInitialBlank) {
    struct Case {
        std::u16string_view text;
        int32_t count;
    } cases[] = {{u"  a  bb c ", 3}, {u"", 0}, {u"   ", 0}, {u"word", 1}, {u"a\tb", 1}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.text));
        EXPECT_EQ(Run(121), mivRC::SUCCESS);
        EXPECT_EQ(Show(*Stack().Top()), std::to_string(c.count));
        EXPECT_EQ(Stack().GetCount(), 2);  // the text stays
    }
}

// Arguments are text, count, then the 1-based first field on top. The result spans from the first
// field's start to the last field's end, so fields 2 to 6 give 'bb c' with its inner blank; a
// first field of 0 or past the end, or a count of 0 or below, gives an empty string, and a count
// of INT_MAX does not overflow.
TEST_F(FieldCommandsTest, Get) {
    struct Case {
        int32_t first;
        int32_t count;
        std::string field;
    } cases[] = {{2, 1, "'bb'"}, {2, 5, "'bb c'"}, {4, 1, "''"}, {0, 1, "''"},
                 {1, 0, "''"},   {3, -2, "''"},   {1, INT_MAX, "'a bb c'"}, {INT_MAX, 1, "''"}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"a bb c"), Int(c.count), Int(c.first));
        EXPECT_EQ(Run(123), mivRC::SUCCESS) << c.first << "," << c.count;
        EXPECT_EQ(StackText(), "'a bb c'|" + c.field) << c.first << "," << c.count;
    }
}

TEST_F(FieldCommandsTest, ReplaceAndDeleteInPlace) {
    struct Case {
        uint32_t code;
        int32_t first;
        int32_t count;
        std::string text;
    } cases[] = {
        {122, 2, 1, "'a X c'"},  {122, 9, 1, "'a bb c'"}, {122, 1, 2, "'X c'"},
        {122, 3, 1, "'a bb X'"}, {126, 1, 2, "' c'"},     {126, 2, 1, "'a  c'"},
        {126, 9, 1, "'a bb c'"}, {126, 0, 1, "'a bb c'"}, {126, 2, 9, "'a '"},
    };
    // Both commands change the text where it lies: replacing fields 1 and 2 leaves 'X c', deleting
    // field 2 keeps the blanks on both sides, deleting fields 2 to 10 keeps the blank before field
    // 2, and a first field of 0 or past the end changes nothing.
    for (const Case& c : cases) {
        Clear();
        mivObject text = Str(u"a bb c");
        mivObject other;
        // A second holder of the same text, to show that the in-place change does not reach it.
        other = text;
        Push(text);
        if (c.code == 122) {
            Push(Str(u"X"), Int(c.count), Int(c.first));
        } else {
            Push(Int(c.first), Int(c.count));  // 126: the count on top
        }
        EXPECT_EQ(Run(c.code), mivRC::SUCCESS) << c.code << ":" << c.first << "," << c.count;
        EXPECT_EQ(StackText(), c.text) << c.code << ":" << c.first << "," << c.count;
        EXPECT_EQ(Show(other), "'a bb c'");  // other holders keep their text
    }
}

TEST_F(FieldCommandsTest, FindAndPosition) {
    Push(Str(u"a bb c"), Str(u"bb"));
    // Command 124 gives the number of the field equal to the string; 'b' is only part of a field,
    // so the answer is 0.
    EXPECT_EQ(Run(124), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a bb c'|2");
    Clear();
    Push(Str(u"a bb c"), Str(u"b"));
    EXPECT_EQ(Run(124), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a bb c'|0");

    struct Case {
        int32_t n;
        int32_t start;
    } cases[] = {{3, 5}, {1, 0}, {2, 2}, {0, -1}, {4, -1}, {-2, -1}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"a bb c"), Int(c.n));
        EXPECT_EQ(Run(125), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), "'a bb c'|" + std::to_string(c.start)) << c.n;
    }
}

TEST_F(FieldCommandsTest, DelimiterSetStaysWithTheInterpreter) {
    SetDelimiters(u",;");
    Push(Str(u"x,,y;z"));
    // Adjacent delimiters add no empty field, so there are three fields.
    EXPECT_EQ(Run(121), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'x,,y;z'|3");
    Clear();
    Push(Str(u"a b"));
    EXPECT_EQ(Run(121), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a b'|1");  // blanks are no longer delimiters
    Clear();
    Push(Str(u"x,,y;z"), Int(1), Int(2));
    EXPECT_EQ(Run(123), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'x,,y;z'|'y'");

    Clear();
    // An empty set leaves no delimiter at all rather than going back to the blank.
    SetDelimiters(u"");
    Push(Str(u"a b"));
    EXPECT_EQ(Run(121), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a b'|1");
}

TEST_F(FieldCommandsTest, SurrogatePairDelimiter) {
    const std::u16string pair = u"\xD834\xDD1E";
    SetDelimiters(pair);
    Push(Str(u"a" + pair + u"b" + pair));
    // The two code units act as one delimiter, and the trailing one adds no field.
    EXPECT_EQ(Run(121), mivRC::SUCCESS);
    EXPECT_EQ(Show(*Stack().Top()), "2");
}

TEST_F(FieldCommandsTest, ArgumentErrors) {
    // Valid arguments, then an INT where the text (or the set) belongs.
    struct Case {
        uint32_t code;
        // Captureless lambdas convert to this pointer; each pushes the right number of arguments
        // with one of the wrong type.
        void (*push)(FieldCommandsTest&);
    } cases[] = {
        {121, [](FieldCommandsTest& t) { t.Push(Int(5)); }},
        {122, [](FieldCommandsTest& t) { t.Push(Int(5), Str(u"s"), Int(1), Int(1)); }},
        {123, [](FieldCommandsTest& t) { t.Push(Int(5), Int(1), Int(1)); }},
        {124, [](FieldCommandsTest& t) { t.Push(Int(5), Str(u"s")); }},
        {125, [](FieldCommandsTest& t) { t.Push(Int(5), Int(1)); }},
        {126, [](FieldCommandsTest& t) { t.Push(Int(5), Int(1), Int(1)); }},
        {127, [](FieldCommandsTest& t) { t.Push(Int(5)); }},
        // A wrong argument before the text.
        {122, [](FieldCommandsTest& t) { t.Push(Str(u"t"), Int(1), Int(1), Int(1)); }},
        {123, [](FieldCommandsTest& t) { t.Push(Str(u"t"), Str(u"1"), Int(1)); }},
    };
    for (const Case& c : cases) {
        Clear();
        c.push(*this);
        EXPECT_EQ(Run(c.code), mivRC::BAD_OBJ_TYPE) << c.code;
    }
    // Every field command fails on an empty stack.
    for (uint32_t code = 121; code <= 127; ++code) {
        Clear();
        EXPECT_EQ(Run(code), mivRC::EMPTY_STACK) << code;
    }
}

}  // namespace
