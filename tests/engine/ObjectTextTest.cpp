// Objects as text: token texts, display forms with their budget, the stack
// listing and the diagnostic dump.
#include "engine/ObjectText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/LinkTable.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/ByteBuffer.h"
#include "foundation/TextBuffer.h"
#include "foundation/Utilities.h"
#include "platform/Clock.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using enginetest::Int;

// Converts a result to UTF-8 so each expectation can be a narrow literal, with the display quotes
// written as their UTF-8 bytes.
std::string U8(const plat::String& s) { return s.ToUtf8(); }

// Builds an object of one of the text codes (STR, CMD, OPR) from a UTF-16 literal, through the
// same Set call the tests use for every other code.
mivObject Text(uint32_t code, const char16_t* text) {
    mivObject o;
    o.Set(code, mivValue(text));
    return o;
}

// Setting a sequence code with value 0 gives an empty sequence; the fold expression then moves
// each item in, in argument order, so Seq(SEQ, Int(1), Int(2)) lists 1 before 2 and takes
// temporaries as well as named objects.
template <class... Items>
mivObject Seq(uint32_t code, Items&&... items) {
    mivObject o;
    o.Set(code, mivValue(0));
    (o.GetSequence()->MoveIn(items), ...);
    return o;
}

// The buffer length is counted in bytes, so it is halved into UTF-16 units: a 14-byte buffer holds
// 7 units.
std::u16string BufferText(const qelByteBuffer& buffer) {
    return std::u16string(buffer.GetText(), buffer.GetLength() / sizeof(char16_t));
}

class ObjectTextTest : public ::testing::Test {
protected:
    // The output starts as "old", so every expectation also proves that mivTokenText replaces the
    // string rather than appending to it.
    std::string Token(uint32_t code, mivValue value) {
        plat::String out(u"old");
        mivTokenText(interpreter, out, code, value);
        return U8(out);
    }
    // The display budget is counted in the interpreter across calls, so it is reset before each
    // display; without the reset, an earlier display would use up part of the 500-element budget
    // of the next one.
    std::string Display(const mivObject& object) {
        interpreter.DisplayCounter() = 0;
        plat::String out(u"old");
        mivDisplayText(interpreter, out, object);
        return U8(out);
    }

    // A fresh interpreter for each test holds the display counter, the link table and the failed
    // objects these tests read.
    mivInterpreter interpreter;
};

// ---------------------------------------------------------------------------
// Token text
// ---------------------------------------------------------------------------

TEST_F(ObjectTextTest, TokenTextOfEveryCode) {
    // DEC values carry a pointer to a double, so the doubles are locals that outlive every Token
    // call; one third shows fifteen significant digits, 0.333333333333333.
    const double dec = 1.5;
    const double third = 1.0 / 3.0;
    struct Case {
        uint32_t code;
        mivValue value;
        const char* expected;
    } cases[] = {
        {mivCreate::NIL, mivValue(0), "NIL:"},
        {mivCreate::INT, mivValue(-5), "INT:-5"},
        {mivCreate::INT, mivValue(INT32_MIN), "INT:-2147483648"},
        {mivCreate::DEC, mivValue(&dec), "DEC:1.5"},
        {mivCreate::DEC, mivValue(&third), "DEC:0.333333333333333"},
        {mivCreate::STR, mivValue(u"plain"), "STR:\"plain\""},
        {mivCreate::STR, mivValue(u""), "STR:\"\""},
        {mivCreate::CMD, mivValue(u"foo"), "CMD:foo"},
        {mivCreate::CMDI, mivValue(110u), "CMD:pop"},
        {mivCreate::CMDI, mivValue(128u), "CMD:do_for"},
        {mivCreate::OPR, mivValue(u"+"), "OPR:+"},
        {mivCreate::OPRI, mivValue(12u), "OPR:and"},
        {mivCreate::OPRI, mivValue(7u), "OPR:n_equal"},
        {mivCreate::MARK, mivValue(0xFFFFFFFFu), "MRK:4294967295"},
        {mivCreate::MEM, mivValue(100u), "MEM:100"},
        {mivCreate::NUL, mivValue(-1), "NUL:"},
        {mivCreate::EXE, mivValue(0x81000005u), "EXE:2164260869"},
        {mivCreate::CMD_LABEL, mivValue(u"x"), "LBC:x"},
        {mivCreate::CMDI_LABEL, mivValue(110u), "LBC:pop"},
        {mivCreate::OPR_LABEL, mivValue(u"y"), "LBO:y"},
        {mivCreate::OPRI_LABEL, mivValue(1u), "LBO:add"},
        // Codes without a token form carry "???".
        {mivCreate::SEQ, mivValue(0), "SEQ:???"},
        {mivCreate::DICT, mivValue(0), "DICT:???"},
        {20, mivValue(0), "???:???"},
        {36, mivValue(0), "???:???"},
    };
    // The code is streamed with a failure so that a wrong case names itself.
    for (const Case& c : cases) EXPECT_EQ(Token(c.code, c.value), c.expected) << c.code;
}

TEST_F(ObjectTextTest, TokenTextOfAnUnknownOperatorCodeHasAnEmptyName) {
    // Code numbers without a name keep the prefix and print nothing after the colon.
    EXPECT_EQ(Token(mivCreate::CMDI, mivValue(99u)), "CMD:");
    EXPECT_EQ(Token(mivCreate::OPRI, mivValue(15u)), "OPR:");
}

TEST_F(ObjectTextTest, StringEscapes) {
    // Backslash, quote and line feed: backslash-blank, backslash-quote and
    // backslash-n.
    EXPECT_EQ(Token(mivCreate::STR, mivValue(u"a\\b\"c\nd")), "STR:\"a\\ b\\\"c\\nd\"");
    // Each of the six control characters maps to a backslash and one letter.
    EXPECT_EQ(Token(mivCreate::STR, mivValue(u"\r\a\b\t\v\f")), "STR:\"\\r\\a\\b\\t\\v\\f\"");
    // The inserted backslashes are not escaped again.
    EXPECT_EQ(Token(mivCreate::STR, mivValue(u"\\\\n")), "STR:\"\\ \\ n\"");
    // Other control characters and non-ASCII text stay as they are.
    EXPECT_EQ(Token(mivCreate::STR, mivValue(u"\x01\u00E9")), "STR:\"\x01\xC3\xA9\"");
}

TEST_F(ObjectTextTest, StringWithZeroUnitsIsWrittenWhole) {
    // The explicit length of 4 keeps both zero units, which a zero-terminated literal would cut
    // off; each one is written as backslash-0.
    const plat::String text(u"a\0b\0", 4);
    plat::String out;
    mivTokenText(interpreter, out, mivCreate::STR, text);
    EXPECT_EQ(out.ToStd(), std::u16string(u"STR:\"a\\0b\\0\""));
    // The string form of the other text codes gives the plain name.
    mivTokenText(interpreter, out, mivCreate::CMD, plat::String(u"name"));
    EXPECT_EQ(U8(out), "CMD:name");
    // A non-text code through the string form goes to the value form.
    mivTokenText(interpreter, out, mivCreate::NUL, plat::String(u"ignored"));
    EXPECT_EQ(U8(out), "NUL:");
}

TEST_F(ObjectTextTest, EscapedStringReadsBackUnchanged) {
    // What the reader's unescaping makes of the quoted text is the original
    // string, zero units included.
    static constexpr char16_t kText[] = u"x\\y\"z\r\n\a\b\t\v\f\0end \\ \"\"";
    // Dropping the last unit removes only the literal's terminating zero, so the zero inside the
    // text stays part of the original.
    const std::u16string original(kText, std::size(kText) - 1);
    const plat::String quoted = mivQuotedString(original);
    ASSERT_GE(quoted.GetLength(), 2);
    EXPECT_EQ(quoted[0], u'"');
    EXPECT_EQ(quoted[quoted.GetLength() - 1], u'"');
    // Strips the opening and closing quote, leaving the escaped body that the reader would
    // unescape.
    const plat::String inner = quoted.Mid(1, quoted.GetLength() - 2);
    // The target has one unit more than the escaped body, so the unescaped text and a terminator
    // both fit.
    std::vector<char16_t> back(static_cast<size_t>(inner.GetLength()) + 1);
    // Unescape returns how many units it wrote, and a negative result counts as a failure; the
    // final comparison uses that count, so zero units inside the text are compared as well.
    const int n = qelUtilities::Unescape(back.data(), inner.c_str(), true);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::u16string(back.data(), static_cast<size_t>(n)), original);
}

TEST_F(ObjectTextTest, TokenTextOfAHandedOverBuffer) {
    // The buffer is made on the heap with its own reference; each byte shows as two hex digits
    // after "0h", so 00 AB 1F F0 gives 0h00AB1FF0.
    auto* buffer = new qelByteBuffer();
    const uint8_t bytes[] = {0x00, 0xAB, 0x1F, 0xF0};
    buffer->AppendBytes(bytes, sizeof bytes);
    EXPECT_EQ(Token(mivCreate::MEM_TAKEOVER, mivValue(buffer)), "MEM:0h00AB1FF0");
    buffer->SetLength(0);
    EXPECT_EQ(Token(mivCreate::MEM_TAKEOVER, mivValue(buffer)), "MEM:0h");
    EXPECT_EQ(buffer->GetRefCount(), 1u);  // only read, not taken over
    buffer->Release();
    // A null buffer shows the same as an empty one.
    EXPECT_EQ(Token(mivCreate::MEM_TAKEOVER, mivValue(nullptr)), "MEM:0h");
}

// ---------------------------------------------------------------------------
// Display form
// ---------------------------------------------------------------------------

TEST_F(ObjectTextTest, DisplayTextOfEveryType) {
    mivObject nil;
    EXPECT_EQ(Display(nil), "<NIL>");
    EXPECT_EQ(Display(Int(-42)), "-42");
    mivObject dec;
    const double tenth = 0.1;
    dec.Set(mivCreate::DEC, mivValue(&tenth));
    EXPECT_EQ(Display(dec), "0.1");
    // The literal is split after \xAB because otherwise the following "a" would be read as one
    // more hex digit of the same escape.
    EXPECT_EQ(Display(Text(mivCreate::STR, u"a")), "\xC2\xAB" "a\xC2\xBB");
    EXPECT_EQ(Display(Seq(mivCreate::SEQ, Int(1), Text(mivCreate::STR, u"a"),
                          Seq(mivCreate::SEQ))),
              "[1, \xC2\xAB" "a\xC2\xBB, []]");
    // PROC shows its elements in braces, while SEQ uses brackets.
    EXPECT_EQ(Display(Seq(mivCreate::PROC, Int(1), Text(mivCreate::CMD, u"go"))), "{1, go}");
    EXPECT_EQ(Display(Text(mivCreate::CMD, u"foo")), "foo");
    EXPECT_EQ(Display(Text(mivCreate::OPR, u"+")), "&+");
    mivObject code;
    code.Set(mivCreate::CMDI, mivValue(110u));
    // A numbered command shows its name in upper case; a numbered operator adds a leading "&".
    EXPECT_EQ(Display(code), "POP");
    code.Set(mivCreate::OPRI, mivValue(1u));
    EXPECT_EQ(Display(code), "&ADD");
    mivObject dict;
    dict.Set(mivCreate::DICT, mivValue(0));
    EXPECT_EQ(Display(dict), "DICT:\"\"");
    dict.GetDictionary()->name = u"globals";
    EXPECT_EQ(Display(dict), "DICT:\"globals\"");
    mivObject mark;
    mark.Set(mivCreate::MARK, mivValue(7u));
    EXPECT_EQ(Display(mark), "!7");
    mivObject null;
    null.Set(mivCreate::NUL, mivValue(-1));
    EXPECT_EQ(Display(null), "?");
    mivObject exe;
    exe.Set(mivCreate::EXE, mivValue(0x80000001u));
    EXPECT_EQ(Display(exe), "EXE:2147483649");
    mivObject mem;
    mem.Set(mivCreate::MEM, mivValue(16u));
    // A MEM object shows the address of its text buffer as "&0x" and at least eight hex digits, so
    // the expectation can only be built at run time.
    char expected[64];
    std::snprintf(expected, sizeof expected, "&0x%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mem.GetTextBuffer())));
    EXPECT_EQ(Display(mem), expected);
    mivObject custom;
    // The custom type is set back to NIL before the object goes out of scope.
    custom.SetType(20);  // a custom type shows as nothing
    EXPECT_EQ(Display(custom), "");
    custom.SetType(mivType::NIL);
}

TEST_F(ObjectTextTest, DisplayTextOfLinkedNames) {
    mivObject dict;
    dict.Set(mivCreate::DICT, mivValue(0));
    dict.GetDictionary()->Add(u"first", Int(1));
    dict.GetDictionary()->Add(u"second", Int(2));
    // The link leads to entry 1 of the dictionary, counted from 0, which is "second"; a link of 0
    // means none was made.
    const uint32_t link = interpreter.GetLinkTable().MakeLink(dict.GetDictionary(), 1);
    ASSERT_NE(link, 0u);
    mivObject linked;
    linked.Set(mivCreate::CMDL, mivValue(link));
    EXPECT_EQ(Display(linked), "second");
    linked.Set(mivCreate::OPRL, mivValue(link));
    EXPECT_EQ(Display(linked), "&second");
    // A link that leads nowhere shows an empty name.
    linked.Set(mivCreate::CMDL, mivValue(0x7F000001u));
    EXPECT_EQ(Display(linked), "");
    linked.Set(mivCreate::OPRL, mivValue(0u));
    EXPECT_EQ(Display(linked), "&");
}

TEST_F(ObjectTextTest, DisplayTextFromTypeAndValueWord) {
    plat::String out;
    // This overload takes a bare type and value word instead of a whole object.
    mivDisplayText(interpreter, out, mivType::INT, mivValue(42));
    EXPECT_EQ(U8(out), "42");
    // The word of a STR object is its shared string; showing it takes and
    // releases nothing.
    mivObject text = Text(mivCreate::STR, u"shared");
    const uint32_t refs = text.GetString().RefCount();
    mivDisplayText(interpreter, out, mivType::STR, text.GetValue());
    EXPECT_EQ(U8(out), "\xC2\xABshared\xC2\xBB");
    EXPECT_EQ(text.GetString().RefCount(), refs);
    mivObject seq = Seq(mivCreate::SEQ, Int(3));
    mivDisplayText(interpreter, out, mivType::SEQ, seq.GetValue());
    EXPECT_EQ(U8(out), "[3]");
    // Showing the sequence from its value word leaves its reference count at the one held by seq.
    EXPECT_EQ(seq.GetSequence()->GetRefCount(), 1u);
    // A top-level text does not count itself; its one element does.
    EXPECT_EQ(interpreter.DisplayCounter(), 1);
}

// Of 600 elements, the first 500 are shown; each of the remaining 100 is written as "...", yet
// every one still counts, so the counter ends at 600.
TEST_F(ObjectTextTest, BudgetCutsLongSequencesAfter500Elements) {
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0));
    for (int32_t i = 1; i <= 600; ++i) {
        mivObject n = Int(i);
        seq.GetSequence()->MoveIn(n);
    }
    const std::string text = Display(seq);
    std::string expected = "[";
    for (int32_t i = 1; i <= 500; ++i) expected += std::to_string(i) + ", ";
    for (int32_t i = 0; i < 100; ++i) expected += i == 99 ? "..." : "..., ";
    expected += "]";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(interpreter.DisplayCounter(), 600);
}

// The counter runs over all levels: 499 zeros, then the inner sequence as the 500th element, and
// its two elements become the 501st and 502nd, both cut to "...".
TEST_F(ObjectTextTest, BudgetCountsElementsOverAllLevels) {
    // 499 elements before the nested sequence: it is the 500th element and
    // is shown, but its own elements are 501st and 502nd.
    mivObject seq;
    seq.Set(mivCreate::SEQ, mivValue(0));
    for (int32_t i = 0; i < 499; ++i) {
        mivObject n = Int(0);
        seq.GetSequence()->MoveIn(n);
    }
    mivObject inner = Seq(mivCreate::SEQ, Int(1), Int(2));
    seq.GetSequence()->MoveIn(inner);
    const std::string text = Display(seq);
    EXPECT_NE(text.find(", [..., ...]]"), std::string::npos) << text.substr(text.size() - 30);
}

TEST_F(ObjectTextTest, SequenceThatContainsItselfDisplaysInBoundedText) {
    mivObject seq = Seq(mivCreate::SEQ, Int(1));
    mivSequence* sequence = seq.GetSequence();
    // The sequence becomes one of its own elements, so only the element budget keeps the text
    // finite.
    sequence->AppendShared(seq);  // the sequence now holds itself
    const std::string text = Display(seq);
    EXPECT_LT(text.size(), 10000u);
    EXPECT_EQ(text.rfind("[1, [1, [1, ", 0), 0u);
    EXPECT_NE(text.find("..."), std::string::npos);
    sequence->EditAt(1)->Clear();  // break the cycle
}

// An empty sequence yields empty text, which replaces the "old" contents.
TEST_F(ObjectTextTest, SequenceDisplayTextOfEmptySequenceIsEmpty) {
    mivSequence sequence;
    plat::String out(u"old");
    mivSequenceDisplayText(interpreter, out, sequence);
    EXPECT_TRUE(out.IsEmpty());
}

// ---------------------------------------------------------------------------
// Stack listing and dump
// ---------------------------------------------------------------------------

TEST_F(ObjectTextTest, DumpStackOfEmptyStackAppendsNothing) {
    mivObjectStack stack;
    qelByteBuffer buffer;
    mivDumpStack(interpreter, buffer, stack);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

// The stack is listed from the top down: the PROC line is prefixed EXMEBS, NUL 0 shows as
// "POBSTK:NULL:?", NUL -1 becomes a line of equals signs, and each line ends in CR LF after the
// text already in the buffer.
TEST_F(ObjectTextTest, DumpStackListsTopFirstWithSeparators) {
    mivObjectStack stack;
    mivObject a = Int(5);
    EXPECT_EQ(stack.Push(a), mivRC::SUCCESS);
    mivObject separator;
    separator.Set(mivCreate::NUL, mivValue(-1));
    EXPECT_EQ(stack.Push(separator), mivRC::SUCCESS);
    mivObject other;
    other.Set(mivCreate::NUL, mivValue(0));
    EXPECT_EQ(stack.Push(other), mivRC::SUCCESS);
    mivObject proc = Seq(mivCreate::PROC, Text(mivCreate::STR, u"x"));
    EXPECT_EQ(stack.Push(proc), mivRC::SUCCESS);
    qelByteBuffer buffer;
    buffer.AppendText(u"before|");
    mivDumpStack(interpreter, buffer, stack);
    EXPECT_EQ(BufferText(buffer),
              u"before|EXMEBS:PROC:{\u00ABx\u00BB}\r\n"
              u"POBSTK:NULL:?\r\n"
              u"===========\r\n"
              u"POBSTK:INT:5\r\n");
    EXPECT_EQ(stack.GetCount(), 4);  // listing changes nothing
}

// Two stacked sequences of 501 sevens: if the budget carried over from one line to the next, the
// second line would differ from the first.
TEST_F(ObjectTextTest, DumpStackGivesEachLineAFreshBudget) {
    mivObjectStack stack;
    for (int k = 0; k < 2; ++k) {
        mivObject seq;
        seq.Set(mivCreate::SEQ, mivValue(0));
        for (int32_t i = 0; i < 501; ++i) {
            mivObject n = Int(7);
            seq.GetSequence()->MoveIn(n);
        }
        EXPECT_EQ(stack.Push(seq), mivRC::SUCCESS);
    }
    qelByteBuffer buffer;
    mivDumpStack(interpreter, buffer, stack);
    const std::u16string text = BufferText(buffer);
    const size_t lineEnd = text.find(u"\r\n");
    ASSERT_NE(lineEnd, std::u16string::npos);
    // The second line is taken at the same length as the first and starts right after the first CR
    // LF.
    EXPECT_EQ(text.substr(0, lineEnd), text.substr(lineEnd + 2, lineEnd));
    // Only the 501st element is cut, so each line ends in "7, ...]".
    EXPECT_NE(text.find(u"7, ...]"), std::u16string::npos);
}

TEST_F(ObjectTextTest, DiagnosticDumpListsTheFailedObjects) {
    // The manual clock fixes the current time at 1700000000 seconds, and the scoped clock installs
    // it until the test ends, so the header can be predicted.
    plat::ManualClock clock(1000, 1700000000);
    plat::ScopedClock useClock(&clock);
    interpreter.KeepFailedObject(Int(1));
    interpreter.KeepFailedObject(Text(mivCreate::CMD, u"broken"));
    qelByteBuffer buffer;
    // The code is printed as eight hex digits, and the objects are listed newest first; passing
    // false keeps the failed objects, so the count is still 2 afterwards.
    mivDiagnosticDump(interpreter, buffer, 0x00030005, false);

    const std::tm t = plat::LocalTime(1700000000);
    char when[64];
    // The expected header uses the same local time and layout as ctime, ending in a line feed
    // before the dump's own CR LF.
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", &t);
    const std::u16string expected =
        u"MIV DIAGNOSTIC DUMP AT " + plat::String::FromUtf8(when).ToStd() +
        u"\r\n-------------------------------------------------\r\n"
        u"EXDICT:CMD:broken\r\n"
        u"POBSTK:INT:1\r\n"
        u"MIV ERROR CODE: 00030005\r\n=================\r\n"
        u"=================\r\nOBJECT STACK BASE";
    EXPECT_EQ(BufferText(buffer), expected);
    EXPECT_EQ(std::strlen(when), 25u);  // ctime's 24 characters and a line feed
    EXPECT_EQ(interpreter.GetFailedObjects().GetCount(), 2);

    buffer.SetLength(0);
    // Passing true clears the failed objects once they are listed.
    mivDiagnosticDump(interpreter, buffer, 0x80030004, true);
    EXPECT_NE(BufferText(buffer).find(u"MIV ERROR CODE: 80030004\r\n"), std::u16string::npos);
    EXPECT_EQ(interpreter.GetFailedObjects().GetCount(), 0);

    // With nothing failed the dump has its frame only.
    buffer.SetLength(0);
    // With a code of 0 and nothing kept, the dash line is followed at once by the error code.
    mivDiagnosticDump(interpreter, buffer, 0, true);
    EXPECT_NE(BufferText(buffer).find(u"-\r\nMIV ERROR CODE: 00000000"), std::u16string::npos);
}

}  // namespace
