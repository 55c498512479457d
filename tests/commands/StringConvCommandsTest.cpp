// String pattern, search, case and conversion commands (112, 113, 117-120,
// 128-132), run through the application interpreter's dispatcher.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Seq;
using cmdtest::Show;
using cmdtest::ShowText;
using cmdtest::Str;

// Builds a MEM object that holds a copy of the given bytes and is tagged with an encoding code, so
// each case of command 128 can choose its encoding; MemToStr later reads the tag and length back
// through an alias.
mivObject Mem(std::vector<uint8_t> bytes, int32_t code) {
    mivObject o;
    o.Set(mivCreate::MEM, mivValue(16u));
    o.GetTextBuffer()->Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    o.GetTextBuffer()->SetEncodingCode(code);
    return o;
}

// The fixture adds nothing of its own; Clear, Push, Run, StackText and Stack come from the
// dispatcher base.
class StringConvCommandsTest : public cmdtest::DispatcherTest {};

// ---------------------------------------------------------------------------
// 112, 113: patterns
// ---------------------------------------------------------------------------

TEST_F(StringConvCommandsTest, PatternFindModes) {
    // Each case pushes the subject, then the pattern, then a mode unless it is INT_MIN, so the
    // mode, when there is one, is on top. The expected result is -1 or 0; per the table, a whole
    // match such as "abc" against "abc" gives -1, and no match gives 0.
    struct Case {
        int32_t mode;  // INT_MIN: no mode given
        std::u16string_view pattern;
        std::u16string_view subject;
        int32_t found;
    } cases[] = {
        {0, u"b", u"abc", -1},         {1, u"b", u"abc", 0},        {2, u"abc", u"abc", -1},
        {INT_MIN, u"ab", u"abc", 0},   {7, u"abc", u"abc", -1},     {7, u"ab", u"abc", 0},
        {1, u"ab", u"abc", -1},        {0, u"z", u"abc", 0},        {0, u"c", u"abc", -1},
        {INT_MIN, u"a?c", u"abc", -1}, {INT_MIN, u"", u"", -1},
    };
    // Clearing before each case leaves only this case's result on the stack, so StackText is
    // exactly one number.
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.subject), Str(c.pattern));
        if (c.mode != INT_MIN) Push(Int(c.mode));
        EXPECT_EQ(Run(112), mivRC::SUCCESS) << c.mode;
        EXPECT_EQ(StackText(), std::to_string(c.found))
            << c.mode << " " << ShowText(c.pattern) << " " << ShowText(c.subject);
    }
}

TEST_F(StringConvCommandsTest, PatternFindWithSubPatterns) {
    // A SEQ between the subject and the pattern supplies the texts that <p0>, <p1> refer to. Here
    // "xy" followed by "ab" matches all of "xyab", which gives -1.
    Push(Str(u"xyab"), Seq(Str(u"xy"), Str(u"ab")), Str(u"<p0><p1>"));
    EXPECT_EQ(Run(112), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "-1");
    Clear();
    // A missing sub-pattern is no error: the command still succeeds and reports 0.
    Push(Str(u"xyab"), Seq(Str(u"xy")), Str(u"<p0><p1>"));  // sub-pattern 1 missing
    EXPECT_EQ(Run(112), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "0");
    Clear();
    // A SEQ entry that is not a STR is rejected with BAD_OBJ_TYPE rather than skipped.
    Push(Str(u"xy"), Seq(Int(1)), Str(u"<p0>"));
    EXPECT_EQ(Run(112), mivRC::BAD_OBJ_TYPE);
    Clear();
    Push(Int(3), Str(u"a"));
    EXPECT_EQ(Run(112), mivRC::BAD_OBJ_TYPE);  // subject not a STR
    Clear();
    Push(Str(u"a"), Int(1), Int(1));
    EXPECT_EQ(Run(112), mivRC::BAD_OBJ_TYPE);  // pattern not a STR
}

// Command 113 reports captures as {start, length} pairs. Per the table, when only group 0 is used
// the result is a flat list: <0a>b<0c> on "abc" gives {0, 1} and {2, 1}. When numbered groups
// appear, each number up to the highest gets its own list, and an unused number (2 in <1a>b<3c>)
// gets an empty one. A failed match, or a pattern with no groups, gives {}.
TEST_F(StringConvCommandsTest, PatternCaptures) {
    struct Case {
        std::u16string_view pattern;
        std::u16string_view subject;
        std::string result;
    } cases[] = {
        {u"abc", u"abc", "{}"},
        {u"<0a>b", u"abc", "{}"},  // no match
        {u"<0a>b<0c>", u"abc", "{{0, 1}, {2, 1}}"},
        {u"<1a>b<3c>", u"abc", "{{{0, 1}}, {{}}, {{2, 1}}}"},
        {u"<0a><1b>c", u"abc", "{{{1, 1}}}"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.subject), Str(c.pattern));
        EXPECT_EQ(Run(113), mivRC::SUCCESS) << ShowText(c.pattern);
        EXPECT_EQ(StackText(), c.result) << ShowText(c.pattern);
    }
    Clear();
    // The sub-pattern inside group 1 adds its text to the capture: <1a<p0>> on "ab" captures from
    // 0 with length 2.
    Push(Str(u"ab"), Seq(Str(u"b")), Str(u"<1a<p0>>"));
    EXPECT_EQ(Run(113), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "{{{0, 2}}}");
}

// ---------------------------------------------------------------------------
// 117-120: trim, case, find
// ---------------------------------------------------------------------------

TEST_F(StringConvCommandsTest, Trim) {
    // Per the checked results, R trims the right end, L the left, B both ends, and A removes every
    // occurrence. Lowercase r, the empty mode and Q leave the text as it was, so the letters are
    // case-sensitive.
    struct Case {
        std::u16string_view mode;
        std::string text;
    } cases[] = {{u"R", "'xxabcxx'"}, {u"L", "'abcxx'"}, {u"B", "'abc'"}, {u"A", "'abc'"},
                 {u"r", "'xxaxbcxx'"}, {u"", "'xxaxbcxx'"}, {u"Q", "'xxaxbcxx'"}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"xxaxbcxx"), Str(c.mode), Str(u"x"));
        EXPECT_EQ(Run(117), mivRC::SUCCESS) << ShowText(c.mode);
        // For R, L and B the table's text is replaced just below. Only for A, r, the empty mode
        // and Q is the table value the one checked.
        std::string expected = c.text;
        if (c.mode == u"R") expected = "'xxaxbc'";
        if (c.mode == u"L") expected = "'axbcxx'";
        if (c.mode == u"B") expected = "'axbc'";
        EXPECT_EQ(StackText(), expected) << ShowText(c.mode);
    }
    // A surrogate pair in the set is one character.
    const std::u16string pair = u"\xD834\xDD1E";
    Clear();
    // Trimming the pair from both ends leaves 'a'. The set and the text are compared by whole
    // characters, so half of a pair is never stripped.
    Push(Str(pair + u"a" + pair), Str(u"B"), Str(pair));
    EXPECT_EQ(Run(117), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'a'");
    Clear();
    Push(Str(u"a"), Int(1), Str(u"x"));
    EXPECT_EQ(Run(117), mivRC::BAD_OBJ_TYPE);
}

TEST_F(StringConvCommandsTest, CaseChangesInPlace) {
    // other is assigned from text before the push. After both commands it still shows the original
    // mixed case, so the changes made on the stack do not reach it.
    mivObject text = Str(u"MiXeD \u00C4\u00E4");
    mivObject other;
    other = text;
    Push(text);
    EXPECT_EQ(Run(118), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'mixed \\u00E4\\u00E4'");
    EXPECT_EQ(Run(119), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'MIXED \\u00C4\\u00C4'");
    EXPECT_EQ(Show(other), "'MiXeD \\u00C4\\u00E4'");
    // Surrogates, paired or lone, stay whole.
    Clear();
    Push(Str(u"a\xD834\xDD1E\xDC00"));
    EXPECT_EQ(Run(119), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'A\\uD834\\uDD1E\\uDC00'");
    Clear();
    Push(Int(1));
    EXPECT_EQ(Run(118), mivRC::BAD_OBJ_TYPE);
}

// The optional start is pushed between the text and the wanted string. Per the table, "na" from
// start 3 in "banana" is found at 4. The empty string is found at the start itself up to 6, the
// text's length, and 7 gives -1. A negative start acts as 0 ("b" at -5 gives 0), and a start past
// the end gives -1.
TEST_F(StringConvCommandsTest, Find) {
    struct Case {
        std::u16string_view wanted;
        int32_t start;  // INT_MIN: no start given
        int32_t found;
    } cases[] = {{u"na", INT_MIN, 2}, {u"na", 3, 4}, {u"x", INT_MIN, -1}, {u"", INT_MIN, 0},
                 {u"", 4, 4},         {u"", 6, 6},   {u"b", -5, 0},       {u"a", 99, -1},
                 {u"", 7, -1}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(u"banana"));
        if (c.start != INT_MIN) Push(Int(c.start));
        Push(Str(c.wanted));
        EXPECT_EQ(Run(120), mivRC::SUCCESS) << ShowText(c.wanted) << c.start;
        // The searched text stays below the result, so both appear in StackText.
        EXPECT_EQ(StackText(), "'banana'|" + std::to_string(c.found))
            << ShowText(c.wanted) << c.start;
    }
}

// ---------------------------------------------------------------------------
// 128-132: conversions
// ---------------------------------------------------------------------------

TEST_F(StringConvCommandsTest, MemToStr) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code;
        mivResult result;
        std::string text;
    } cases[] = {
        {"UTF-8", {0xC3, 0xA9}, qelTextCodeUtf8, mivRC::SUCCESS, "'\\u00E9'"},
        {"UTF-16 LE", {'h', 0, 'i', 0}, qelTextCodeUtf16Le, mivRC::SUCCESS, "'hi'"},
        {"UTF-16 BE", {0, 'h', 0, 'i'}, qelTextCodeUtf16Be, mivRC::SUCCESS, "'hi'"},
        {"1252", {0x80, 'x'}, qelTextCodeSingleByte, mivRC::SUCCESS, "'\\u20ACx'"},
        {"lone trail", {0x00, 0xDC}, qelTextCodeUtf16Le, mivRC::BAD_OBJ_VAL, ""},
        {"NUL unit", {'a', 0, 0, 0}, qelTextCodeUtf16Le, mivRC::BAD_OBJ_VAL, ""},
        {"bad UTF-8", {0xC3}, qelTextCodeUtf8, mivRC::BAD_OBJ_VAL, ""},
        {"unmarked UTF-16", {'o', 0, 'k', 0}, qelTextCodeNone, mivRC::SUCCESS, "'ok'"},
        {"empty", {}, qelTextCodeUtf16Le, mivRC::SUCCESS, "''"},
        {"UTF-8 up to NUL", {'a', 0, 'b'}, qelTextCodeUtf8, mivRC::SUCCESS, "'a'"},
    };
    for (const Case& c : cases) {
        Clear();
        mivObject mem = Mem(c.bytes, c.code);
        // alias is a second handle kept off the stack. It lets the checks below confirm that the
        // conversion left the MEM's code and length untouched.
        mivObject alias;
        alias = mem;
        Push(mem);
        EXPECT_EQ(Run(128), c.result) << c.name;
        EXPECT_EQ(StackText(), c.text) << c.name;
        // The MEM itself is not changed.
        EXPECT_EQ(alias.GetTextBuffer()->GetCode(), c.code) << c.name;
        EXPECT_EQ(alias.GetTextBuffer()->GetLength(), c.bytes.size()) << c.name;
    }
    Clear();
    // A STR is not accepted where a MEM is expected.
    Push(Str(u"x"));
    EXPECT_EQ(Run(128), mivRC::BAD_OBJ_TYPE);
}

// Per the table, command 129 skips leading whitespace, takes an optional sign and reads digits up
// to the first non-digit. No digits gives 0. The value wraps to 32 bits: 4294967297 gives 1 and
// 2147483648 gives INT_MIN. A full-width digit does not count as a digit.
TEST_F(StringConvCommandsTest, StrToInt) {
    struct Case {
        std::u16string_view text;
        int32_t value;
    } cases[] = {{u"  -42abc", -42}, {u"abc", 0},           {u"+7", 7},
                 {u"\t12 3", 12},    {u"4294967297", 1},     {u"-2147483648", INT_MIN},
                 {u"2147483648", INT_MIN}, {u"-", 0},        {u"", 0},
                 {u"\uFF11", 0}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.text));
        EXPECT_EQ(Run(129), mivRC::SUCCESS);
        EXPECT_EQ(StackText(), std::to_string(c.value)) << ShowText(c.text);
    }
}

// Command 131 reads the longest number at the start of the text. "1e" stops before the bare
// exponent, giving 1, and "3,5" stops at the comma, giving 3. Infinity words and hex prefixes are
// not read. Every case leaves a DEC, 0.0 when nothing parses.
TEST_F(StringConvCommandsTest, StrToDec) {
    struct Case {
        std::u16string_view text;
        double value;
    } cases[] = {{u" 2.5e2x", 250.0}, {u"abc", 0.0},  {u"-.5", -0.5},   {u"1e", 1.0},
                 {u"3,5", 3.0},       {u"+1.25E-1", 0.125}, {u".", 0.0}, {u"7.", 7.0},
                 {u"inf", 0.0},       {u"0x10", 0.0}};
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.text));
        EXPECT_EQ(Run(131), mivRC::SUCCESS);
        // This is ASSERT, so GetDec is read only once the top has been confirmed to be a DEC.
        ASSERT_EQ(Stack().Top()->GetType(), mivType::DEC);
        EXPECT_DOUBLE_EQ(Stack().Top()->GetDec(), c.value) << ShowText(c.text);
    }
}

TEST_F(StringConvCommandsTest, ObjectName) {
    // The dictionary holding "foo" goes on the dictionary stack so that the CMD and linked CMDL
    // cases below have a name to resolve.
    mivObject dict;
    dict.Set(mivCreate::DICT, mivValue(0));
    dict.GetDictionary()->Add(u"foo", Int(1));
    ASSERT_EQ(interpreter.GetDictStack().Push(dict), mivRC::SUCCESS);

    // Per the table, CMDI and OPRI indices give built-in names, and an unknown index gives empty
    // text rather than an error.
    struct Case {
        uint8_t code;
        uint32_t value;
        std::string text;
    } cases[] = {
        {mivCreate::CMDI, 100, "'start_seq'"}, {mivCreate::OPRI, 1, "'add'"},
        {mivCreate::OPRI, 14, "'combine'"},    {mivCreate::CMDI, 999, "''"},
    };
    for (const Case& c : cases) {
        Clear();
        mivObject o;
        o.Set(c.code, mivValue(c.value));
        Push(o);
        EXPECT_EQ(Run(130), mivRC::SUCCESS) << c.value;
        EXPECT_EQ(StackText(), c.text) << c.value;
    }

    Clear();
    mivObject cmd;
    cmd.SetString(mivCreate::CMD, plat::String(u"foo"));
    Push(cmd);
    EXPECT_EQ(Run(130), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'foo'");
    // The name comes back as a plain STR with the STR default action, not the CMD's action.
    EXPECT_EQ(Stack().Top()->GetAction(), mivObject::DefaultAction(mivType::STR));

    Clear();
    mivObject linked;
    linked.SetString(mivCreate::CMD, plat::String(u"foo"));
    // Link turns the CMD into a CMDL, and command 130 still recovers the name "foo".
    ASSERT_EQ(linked.Link(interpreter), mivRC::SUCCESS);
    ASSERT_EQ(linked.GetType(), mivType::CMDL);
    Push(linked);
    EXPECT_EQ(Run(130), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "'foo'");

    Clear();
    mivObject dangling;
    // A CMDL that resolves to no entry fails with NO_DICT_ITEM and stays on the stack.
    dangling.Set(mivCreate::CMDL, mivValue(0x7F000001u));
    Push(dangling);
    EXPECT_EQ(Run(130), mivRC::NO_DICT_ITEM);
    EXPECT_EQ(StackText(), "CMDL");

    Clear();
    // A wrong type is refused and its operand is left in place.
    Push(Int(1));
    EXPECT_EQ(Run(130), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(StackText(), "1");
}

TEST_F(StringConvCommandsTest, Unescape) {
    struct Case {
        std::u16string_view text;
        std::string result;
    } cases[] = {
        {u"a\\nb", "'a\\u000Ab'"}, {u"a\\qb", "'a\\qb'"},  {u"\\x41\\t", "'A\\u0009'"},
        {u"a\\0b", "'a'"},         {u"\\#1D11E#", "'\\uD834\\uDD1E'"},
        {u"plain", "'plain'"},     {u"end\\", "'end\\'"},
    };
    for (const Case& c : cases) {
        Clear();
        Push(Str(c.text));
        EXPECT_EQ(Run(132), mivRC::SUCCESS) << ShowText(c.text);
        EXPECT_EQ(StackText(), c.result) << ShowText(c.text);
    }
}

}  // namespace
