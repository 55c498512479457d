// MEM text encoding commands (230-238), run through the application
// interpreter's dispatcher on objects built in code.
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

// This local Mem shadows cmdtest::Mem. It builds the MEM from the given bytes, then sets the
// buffer's encoding code and BOM flag, so a test can start from a marked buffer.
mivObject Mem(const Bytes& bytes, int32_t code, bool bom = false) {
    mivObject o = cmdtest::Mem(bytes);
    qelTextBuffer& b = *o.GetTextBuffer();
    b.SetEncodingCode(code);
    b.SetBOMFlag(bom);
    return o;
}

// A second holder of the same payload (pushing moves an object).
mivObject Share(const mivObject& o) {
    mivObject copy;
    copy = o;
    return copy;
}

class MemEncodingTest : public cmdtest::DispatcherTest {
protected:
    // The reference is valid only while the current top object stays on the stack.
    const qelTextBuffer& TopBuffer() { return *Top().GetTextBuffer(); }
};

struct EncodeCase {
    // The label used in failure messages.
    const char* name;
    uint32_t code;
    std::u16string text;
    int32_t options;  // -1: none given
    mivResult rc;
    // The expected bytes of the new MEM.
    Bytes bytes;
    // The code the new buffer must report. The cases below pair the commands and options with
    // codes 0 to 6.
    int32_t encoding;
    bool bom;
};

TEST_F(MemEncodingTest, EncodersMakeANewMemFromAText) {
    // Code 230 gives code 0 and 231 gives code 1. A character missing from code 1's table becomes
    // '?', and a lone surrogate fails. Code 232 gives 2. Code 233 gives 3, or 4 with option 2.
    // Code 234 gives 5, or 6 with option 2. Option 8 sets the BOM flag without adding any bytes.
    const EncodeCase cases[] = {
        {"230 unmarked UTF-16 units", 230, u"ab", -1, mivRC::SUCCESS, {'a', 0, 'b', 0}, 0, false},
        {"231 code page 1252", 231, u"a\u00E9\u20AC", -1, mivRC::SUCCESS, {'a', 0xE9, 0x80}, 1, false},
        {"231 default character", 231, u"a\u4E2D", -1, mivRC::SUCCESS, {'a', '?'}, 1, false},
        {"231 lone surrogate", 231, u"a\xD800", -1, mivRC::BAD_OBJ_VAL, {}, 0, false},
        {"232 UTF-8", 232, u"abc", -1, mivRC::SUCCESS, {'a', 'b', 'c'}, 2, false},
        {"232 UTF-8 multibyte", 232, u"\u00E9", -1, mivRC::SUCCESS, {0xC3, 0xA9}, 2, false},
        {"232 with BOM flag", 232, u"a", 8, mivRC::SUCCESS, {'a'}, 2, true},
        {"233 keeps little-endian", 233, u"abc", -1, mivRC::SUCCESS,
         {'a', 0, 'b', 0, 'c', 0}, 3, false},
        {"233 big-endian", 233, u"abc", 2, mivRC::SUCCESS, {0, 'a', 0, 'b', 0, 'c'}, 4, false},
        {"233 BOM flag", 233, u"abc", 8, mivRC::SUCCESS, {'a', 0, 'b', 0, 'c', 0}, 3, true},
        {"234 UTF-32", 234, u"abc", -1, mivRC::SUCCESS,
         {'a', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0}, 5, false},
        {"234 big-endian", 234, u"a", 2, mivRC::SUCCESS, {0, 0, 0, 'a'}, 6, false},
        {"232 empty text", 232, u"", -1, mivRC::SUCCESS, {}, 2, false},
    };
    for (const EncodeCase& c : cases) {
        // Each case starts from an empty stack.
        Clear();
        Push(cmdtest::Str(c.text));
        if (c.options >= 0) Push(cmdtest::Int(c.options));
        ASSERT_EQ(Run(c.code), c.rc) << c.name;
        if (c.rc != mivRC::SUCCESS) {
            // On failure the STR is consumed as well.
            EXPECT_EQ(Depth(), 0) << c.name;  // nothing pushed
            continue;
        }
        ASSERT_EQ(Depth(), 1) << c.name;
        ASSERT_EQ(Top().GetType(), mivType::MEM) << c.name;
        EXPECT_EQ(BytesOf(Top()), c.bytes) << c.name;
        EXPECT_EQ(TopBuffer().GetCode(), c.encoding) << c.name;
        EXPECT_EQ(TopBuffer().GetBOMFlag(), c.bom) << c.name;
        // A MEM made from a STR has no input path.
        EXPECT_TRUE(TopBuffer().inputPath.Text().IsEmpty()) << c.name;
    }
}

TEST_F(MemEncodingTest, EncodersWorkOnACopyOfAMem) {
    mivObject mem = Mem({'h', 0, 'i', 0}, 3);
    mem.GetTextBuffer()->inputPath = qelFilePath(u"/tmp/in.txt");
    mivObject alias;
    alias = mem;
    Push(mem);
    ASSERT_EQ(Run(230), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    // The encoder builds a new buffer rather than remarking the pushed one.
    EXPECT_NE(Top().GetTextBuffer(), alias.GetTextBuffer());
    EXPECT_EQ(BytesOf(Top()), (Bytes{'h', 0, 'i', 0}));
    EXPECT_EQ(TopBuffer().GetCode(), 0);
    // The input path is carried over from the source MEM.
    EXPECT_EQ(std::u16string(TopBuffer().inputPath.Text().View()), u"/tmp/in.txt");
    EXPECT_EQ(alias.GetTextBuffer()->GetCode(), 3);  // the first MEM keeps its mark

    Clear();
    // Pushing moves its argument, so Share hands over a second holder and alias stays usable.
    Push(Share(alias));
    ASSERT_EQ(Run(232), mivRC::SUCCESS);
    // The source is read by its own code 3, so 232 turns the UTF-16 units into the two bytes of
    // "hi".
    EXPECT_EQ(BytesOf(Top()), (Bytes{'h', 'i'}));
    EXPECT_EQ(TopBuffer().GetCode(), 2);
    EXPECT_EQ(BytesOf(alias), (Bytes{'h', 0, 'i', 0}));
    EXPECT_EQ(alias.GetTextBuffer()->GetCode(), 3);
}

TEST_F(MemEncodingTest, EncodersRefuseOtherTypes) {
    const struct {
        uint32_t code;
        // An INT on top counts as options for 232 to 234, so a second INT below is what reaches
        // the type check.
        bool intBelow;  // an INT under an INT on top
    } cases[] = {{230, false}, {231, false}, {232, true}, {233, true}, {234, true}};
    for (const auto& c : cases) {
        Clear();
        if (c.intBelow) Push(cmdtest::Int(1));
        Push(cmdtest::Int(1));
        EXPECT_EQ(Run(c.code), mivRC::BAD_OBJ_TYPE) << c.code;
    }
    Clear();
    Push(cmdtest::IntSeq({1}));
    // A sequence is refused as the text.
    EXPECT_EQ(Run(232), mivRC::BAD_OBJ_TYPE);
    Clear();
    EXPECT_EQ(Run(233), mivRC::EMPTY_STACK);
    Push(cmdtest::Int(2));
    EXPECT_EQ(Run(233), mivRC::EMPTY_STACK);  // options, then nothing
}

TEST_F(MemEncodingTest, ConvertWithACodeConvertsInPlace) {
    // With INT 2, code 235 rewrites the code-3 bytes as code 2 and leaves one MEM.
    Push(Mem({'h', 0, 'i', 0}, 3), cmdtest::Int(2));
    ASSERT_EQ(Run(235), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(BytesOf(Top()), (Bytes{'h', 'i'}));
    EXPECT_EQ(TopBuffer().GetCode(), 2);

    // An unmarked buffer is checked and marked.
    Clear();
    // An unmarked buffer whose bytes fit code 1 is marked 1.
    Push(Mem({'h', 'i'}, 0), cmdtest::Int(1));
    ASSERT_EQ(Run(235), mivRC::SUCCESS);
    EXPECT_EQ(TopBuffer().GetCode(), 1);

    // A code outside 0..6: the MEM is consumed, its buffer unchanged.
    Clear();
    mivObject mem = Mem({'h', 'i'}, 2);
    mivObject alias;
    alias = mem;
    Push(mem, cmdtest::Int(9));
    EXPECT_EQ(Run(235), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(BytesOf(alias), (Bytes{'h', 'i'}));
    EXPECT_EQ(alias.GetTextBuffer()->GetCode(), 2);

    Clear();
    Push(cmdtest::Str(u"x"), cmdtest::Int(2));
    // A STR under the code is refused, as is a STR given alone.
    EXPECT_EQ(Run(235), mivRC::BAD_OBJ_TYPE);
    Clear();
    Push(cmdtest::Str(u"x"));
    EXPECT_EQ(Run(235), mivRC::BAD_OBJ_TYPE);
    Clear();
    EXPECT_EQ(Run(235), mivRC::EMPTY_STACK);
}

TEST_F(MemEncodingTest, ConvertWithNullDetectsAndStripsTheMark) {
    const struct {
        const char* name;
        Bytes before;
        Bytes after;
        int32_t code;
        bool bom;
    } cases[] = {
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'a', 'b'}, {'a', 'b'}, 2, true},
        {"UTF-16 LE mark", {0xFF, 0xFE, 'a', 0}, {'a', 0}, 3, true},
        {"ASCII", {'a', 'b'}, {'a', 'b'}, 1, false},
        {"UTF-8 without a mark", {0xC3, 0xA9}, {0xC3, 0xA9}, 2, false},
    };
    for (const auto& c : cases) {
        Clear();
        // Every case starts as code 4 with the flag set. Null asks 235 to detect the code from the
        // bytes, remove any mark and set the flag only when a mark was found.
        Push(Mem(c.before, 4, true), cmdtest::Null());
        ASSERT_EQ(Run(235), mivRC::SUCCESS) << c.name;
        ASSERT_EQ(Depth(), 1) << c.name;
        EXPECT_EQ(BytesOf(Top()), c.after) << c.name;
        EXPECT_EQ(TopBuffer().GetCode(), c.code) << c.name;
        // After detection, GetCode and GetEncodingCode agree.
        EXPECT_EQ(TopBuffer().GetEncodingCode(), c.code) << c.name;
        EXPECT_EQ(TopBuffer().GetBOMFlag(), c.bom) << c.name;
    }
}

TEST_F(MemEncodingTest, ConvertWithNothingChecksTheOwnCode) {
    // These bytes are not valid UTF-8, so 235 succeeds but leaves NUL instead of the MEM. Valid
    // bytes return the MEM unchanged.
    Push(Mem({0xC3, 0x28}, 2));
    ASSERT_EQ(Run(235), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(Top().GetType(), mivType::NUL);
    Clear();
    Push(Mem({0xC3, 0xA9}, 2));
    ASSERT_EQ(Run(235), mivRC::SUCCESS);
    ASSERT_EQ(Top().GetType(), mivType::MEM);
    EXPECT_EQ(BytesOf(Top()), (Bytes{0xC3, 0xA9}));
}

TEST_F(MemEncodingTest, QueryAnswersAndSetsMarks) {
    // Code 4 on a UTF-16 LE buffer: answers 3, the bytes now read as BE.
    mivObject mem = Mem({'a', 0}, 3);
    mivObject alias;
    alias = mem;
    Push(mem, cmdtest::Int(4));
    // Code 236 answers the old code 3, then remarks the buffer as 4 without touching its bytes.
    ASSERT_EQ(Run(236), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);  // the MEM is consumed
    EXPECT_EQ(PopInt(), 3);
    EXPECT_EQ(alias.GetTextBuffer()->GetCode(), 4);
    EXPECT_EQ(BytesOf(alias), (Bytes{'a', 0}));

    const struct {
        const char* name;
        // A value of -1 here means no code INT is pushed.
        int32_t code;  // -1: none
        bool null;
        int32_t options;  // -1: none
        int32_t startCode;
        bool startBom;
        int32_t answer;
        int32_t endCode;
        bool endBom;
    } cases[] = {
        {"plain query", -1, false, -1, 2, true, 2, 2, true},
        {"BOM question, set", -1, true, -1, 3, true, -1, 3, true},
        {"BOM question, clear", -1, true, -1, 3, false, 0, 3, false},
        {"options set the flag", -1, true, 8, 2, false, 0, 2, true},
        {"options clear the flag", -1, true, 4, 5, true, -1, 5, false},
        {"options ignored for 1252", -1, true, 8, 1, false, 0, 1, false},
        {"options ignored unmarked", -1, true, 8, 0, false, 0, 0, false},
        {"an INT alone on the MEM is the code", 8, false, -1, 2, false, 2, 2, false},
        {"code 0 clears the flag", 0, false, -1, 2, true, 2, 0, false},
        {"code and options", 2, false, 8, 1, false, 1, 2, true},
        {"code outside 0..6", 7, false, -1, 3, true, 3, 3, true},
    };
    // With Null, the answer is -1 if the flag was set and 0 otherwise, and it reflects the state
    // before options 8 or 4 set or clear the flag. Options are ignored for codes 0 and 1. A code
    // outside 0..6 leaves the buffer as it was, while code 0 also clears the flag.
    for (const auto& c : cases) {
        Clear();
        // The stack order is MEM, then options, then code, then Null. held observes the buffer
        // after the MEM is consumed.
        mivObject target = Mem({'a'}, c.startCode, c.startBom);
        mivObject held;
        held = target;
        Push(target);
        if (c.options >= 0) Push(cmdtest::Int(c.options));
        if (c.code >= 0) Push(cmdtest::Int(c.code));
        if (c.null) Push(cmdtest::Null());
        ASSERT_EQ(Run(236), mivRC::SUCCESS) << c.name;
        ASSERT_EQ(Depth(), 1) << c.name;
        EXPECT_EQ(PopInt(), c.answer) << c.name;
        EXPECT_EQ(held.GetTextBuffer()->GetCode(), c.endCode) << c.name;
        EXPECT_EQ(held.GetTextBuffer()->GetBOMFlag(), c.endBom) << c.name;
    }
}

TEST_F(MemEncodingTest, BomFlagSetByTheEncoderIsSeenByTheQuery) {
    Push(cmdtest::Str(u"abc"), cmdtest::Int(8));
    // Option 8 on the encoder sets the flag that the Null query then reports as -1.
    ASSERT_EQ(Run(233), mivRC::SUCCESS);
    Push(cmdtest::Null());
    ASSERT_EQ(Run(236), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
}

TEST_F(MemEncodingTest, QueryRefusesOtherTypes) {
    Push(cmdtest::Str(u"x"));
    EXPECT_EQ(Run(236), mivRC::BAD_OBJ_TYPE);
    Clear();
    Push(cmdtest::Str(u"x"), cmdtest::Int(1));
    // The INT under the STR is read as a code, and the STR below it is refused as the MEM.
    EXPECT_EQ(Run(236), mivRC::BAD_OBJ_TYPE);  // options must be an INT
    Clear();
    Push(cmdtest::Str(u"x"), cmdtest::Int(8), cmdtest::Int(1));
    EXPECT_EQ(Run(236), mivRC::BAD_OBJ_TYPE);  // then a MEM
    Clear();
    EXPECT_EQ(Run(236), mivRC::EMPTY_STACK);
    Push(cmdtest::Null());
    // A Null with no MEM under it reports EMPTY_STACK.
    EXPECT_EQ(Run(236), mivRC::EMPTY_STACK);
}

TEST_F(MemEncodingTest, PathsAreReadAndReplaced) {
    mivObject mem = Mem({}, 0);
    mivObject held;
    held = mem;
    mem.GetTextBuffer()->inputPath = qelFilePath(u"/tmp/old.txt");
    Push(mem, cmdtest::Str(u"/tmp/new.txt"));
    // Code 237 pushes the old input path as a STR, replaces it with the given STR and consumes the
    // MEM, leaving the output path alone.
    ASSERT_EQ(Run(237), mivRC::SUCCESS);
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(PopStr(), u"/tmp/old.txt");
    EXPECT_EQ(std::u16string(held.GetTextBuffer()->inputPath.Text().View()), u"/tmp/new.txt");
    EXPECT_TRUE(held.GetTextBuffer()->outputPath.Text().IsEmpty());

    // Without a STR the path is only read.
    Push(Share(held));
    ASSERT_EQ(Run(237), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"/tmp/new.txt");
    Push(Share(held), cmdtest::Str(u"/tmp/out.txt"));
    // Code 238 does the same for the output path, which starts empty here.
    ASSERT_EQ(Run(238), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_EQ(std::u16string(held.GetTextBuffer()->outputPath.Text().View()), u"/tmp/out.txt");
    EXPECT_EQ(Depth(), 0);

    // A MEM made from a STR has empty paths.
    Push(cmdtest::Str(u"abc"));
    ASSERT_EQ(Run(233), mivRC::SUCCESS);
    // The MEM made by 233 is consumed by 238, which reports its empty output path.
    ASSERT_EQ(Run(238), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");

    Push(cmdtest::Int(1), cmdtest::Str(u"/x"));
    // An INT in place of the MEM is refused.
    EXPECT_EQ(Run(237), mivRC::BAD_OBJ_TYPE);
    Clear();
    EXPECT_EQ(Run(238), mivRC::EMPTY_STACK);
}

}  // namespace
