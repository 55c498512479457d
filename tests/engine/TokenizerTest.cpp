// The MIV text tokenizer: one parse node per token, with its code, value,
// offset and length; errors with their positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/Tokenizer.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"
#include "platform/String.h"

namespace {

// Everything one tokenizing run yields: the return code, and the nodes in list order. The pointers
// belong to the fixture's list_, so they are valid only until the next Tokenize call empties that
// list.
struct Tokenized {
    mivResult result = 0;
    std::vector<mivParseNode*> nodes;
};

// The fixture keeps one compile context and one parse list for the whole test. ctx_ keeps its
// definitions and flags across Tokenize calls, which the definition and folding tests rely on, and
// its error fields are read after a call.
class TokenizerTest : public ::testing::Test {
protected:
    // Tokenizes text into list_ against ctx_'s own definitions, then walks the qelNode chain and
    // casts each node to mivParseNode. Nodes made before a failure are collected as well, so a
    // caller can check what remains after an error.
    Tokenized Tokenize(const char16_t* text) {
        // Without this, nodes from the previous case would stay ahead of the new ones, and
        // nodes[0] would not be this text's first token.
        list_.DeleteAll();
        Tokenized t;
        t.result = ctx_.CompileText(&list_, text, ctx_.definitions);
        for (qelNode* n = list_.First(); n != nullptr; n = n->Next())
            t.nodes.push_back(static_cast<mivParseNode*>(n));
        return t;
    }
    mivCompileContext ctx_;
    mivParseList list_;
};

// Texts whose first token is one node of this code and integer value.
struct IntCase {
    const char16_t* text;
    uint16_t code;
    int64_t value;
    // The number of source units the token covers, without the delimiter after it. For example,
    // "!=;" covers 2 and "`!=x;" covers 4.
    uint32_t length;
};

// Each text starts at offset 0 and is checked only by its first node. The integer cases are
// compared after a cast to int32_t. Decimal text wraps modulo 2^32: 4294967297 is 2^32 + 1 and
// reads as 1. Hex text past 32 bits, as in "0x123456789", is expected to read as all ones, which
// is -1 after the cast.
TEST_F(TokenizerTest, TokensWithIntegerValues) {
    const IntCase cases[] = {
        {u"*;", 21, 1, 1},         {u"/;", 21, 2, 1},          {u"+;", 21, 3, 1},
        {u"-;", 21, 4, 1},         {u"^;", 21, 5, 1},          {u"=;", 21, 6, 1},
        {u"!=;", 21, 7, 2},        {u"<;", 21, 8, 1},          {u"<=;", 21, 9, 2},
        {u">;", 21, 10, 1},        {u">=;", 21, 11, 2},        {u"++;", 21, 12, 2},
        {u"+\t", 21, 3, 1},        {u"-", 21, 4, 1},           {u"!;", 31, 0, 1},
        {u"!3;", 31, 3, 2},        {u"!0)", 31, 0, 2},         {u"?;", 34, 1, 1},
        {u":=;", 20, 1, 2},        {u":-;", 20, 2, 2},         {u"&16;", 32, 16, 3},
        {u"&0;", 32, 0, 2},        {u"`);", 22, 50, 2},        {u"`(;", 22, 51, 2},
        {u"`[;", 22, 52, 2},       {u"`];", 22, 53, 2},        {u"`{;", 22, 54, 2},
        {u"`};", 22, 55, 2},       {u"`:=;", 22, 1, 3},        {u"`:-;", 22, 2, 3},
        {u"`*;", 23, 1, 2},        {u"`/;", 23, 2, 2},         {u"`+;", 23, 3, 2},
        {u"`-;", 23, 4, 2},        {u"`^;", 23, 5, 2},         {u"`=;", 23, 6, 2},
        {u"`<;", 23, 8, 2},        {u"`>;", 23, 10, 2},        {u"`!=;", 23, 7, 3},
        {u"`!=x;", 23, 7, 4},      {u"`<=a;", 23, 9, 4},       {u"`>=;", 23, 11, 3},
        {u"`++x;", 23, 12, 4},     {u"`true;", 29, -1, 5},     {u"`false;", 29, 0, 6},
        {u"(", 37, 1, 1},          {u")", 37, 2, 1},           {u"[", 35, 1, 1},
        {u"]", 35, 2, 1},          {u"{", 36, 1, 1},           {u"}", 36, 2, 1},
        {u";", 38, 0, 1},          {u",", 39, 0, 1},           {u"12;", 29, 12, 2},
        {u"+1;", 29, 1, 2},        {u"-5;", 29, -5, 2},        {u"007;", 29, 7, 3},
        {u"0x1F;", 29, 31, 4},     {u"0XfF;", 29, 255, 4},     {u"0xFFFFFFFF;", 29, -1, 10},
        {u"0x123456789;", 29, -1, 11}, {u"4294967297;", 29, 1, 10}, {u"true;", 29, -1, 4},
        {u"false;", 29, 0, 5},     {u"INT:5;", 1, 5, 5},       {u"Int:5;", 1, 5, 5},
        {u"INT:-7;", 1, -7, 6},    {u"INT:0x10;", 1, 16, 8},   {u"MRK:7;", 8, 7, 5},
        {u"MEM:16;", 9, 16, 6},    {u"NUL:;", 11, 0, 4},       {u"NUL:junk;", 11, 0, 8},
        {u"EXE:42;", 12, 42, 6},   {u"mrk:3;", 24, 0, 5},
    };
    for (const IntCase& c : cases) {
        // The trace shows only the text's length. The message on the next check prints the text
        // itself, each unit narrowed to char, which is readable for ASCII texts only.
        SCOPED_TRACE(std::u16string(c.text).size());
        Tokenized t = Tokenize(c.text);
        ASSERT_EQ(t.result, 0u) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        ASSERT_FALSE(t.nodes.empty());
        EXPECT_EQ(t.nodes[0]->GetType(), c.code);
        // For code 24 the value is not an integer: the text cases show that such a node's value is
        // the address of its text, as with "mrk:3;", where the lower-case prefix makes a name.
        if (c.code != 24) {
            EXPECT_EQ(static_cast<int32_t>(t.nodes[0]->GetValue()), c.value);
        }
        EXPECT_EQ(t.nodes[0]->Length(), c.length);
        // No case begins with a TAB, so every first token sits at offset 0.
        EXPECT_EQ(t.nodes[0]->offset, 0u);
    }
}

// Texts whose first token is one node of this code and string value.
struct TextCase {
    const char16_t* text;
    uint16_t code;
    std::u16string value;
    uint32_t length;
};

// Quoted and escaped text is checked against the decoded value, while the length counts source
// units. For example, "\"a\\nb\";" decodes to three units but covers six. In single quotes, one
// line break is dropped and a doubled one becomes CR LF, as the 'a\n\nb' case expects.
TEST_F(TokenizerTest, TokensWithTextValues) {
    const TextCase cases[] = {
        {u"abc;", 24, u"abc", 3},
        {u"5abc;", 24, u"5abc", 4},
        {u"!8;", 24, u"!8", 2},
        {u"!12;", 24, u"!12", 3},
        {u"!a;", 24, u"!a", 2},
        {u"?x;", 24, u"?x", 2},
        {u"+x;", 24, u"+x", 2},
        {u"5.;", 24, u"5.", 2},
        {u"TRUE;", 24, u"TRUE", 4},
        {u"int:5;", 24, u"int:5", 5},
        {u"caf\u00E9;", 24, u"caf\u00E9", 4},
        {u"&add;", 25, u"add", 4},
        {u"`foo;", 26, u"foo", 4},
        {u"`&bar;", 27, u"bar", 5},
        {u"\"a\\nb\";", 28, u"a\nb", 6},
        {u"\"q\\\"x\";", 28, u"q\"x", 6},
        {u"\"t\\t\\\\\\x41\\#263A#\";", 28, u"t\t\\A\u263A", 18},
        {u"\"\\#1F600#\";", 28, u"\U0001F600", 10},
        {u"\"a;b\";", 28, u"a;b", 5},
        {u"'it'\u00AFs';", 28, u"it's", 7},
        {u"'a\nb';", 28, u"ab", 5},
        {u"'a\n\nb';", 28, u"a\r\nb", 6},
        {u"'\\n';", 28, u"\\n", 4},
        {u"\"\";", 28, u"", 2},
        {u"STR:\"a;b\";", 3, u"a;b", 9},
        {u"Str:'x';", 3, u"x", 7},
        {u"CMD:pop;", 4, u"pop", 7},
        {u"CMD:@@MIV-V1@@;", 4, u"@@MIV-V1@@", 14},
        {u"OPR:add;", 5, u"add", 7},
        {u"LBC:foo;", 6, u"foo", 7},
        {u"LBO:bar;", 7, u"bar", 7},
        {u"---:stop here;", 13, u"stop here", 13},
    };
    for (const TextCase& c : cases) {
        Tokenized t = Tokenize(c.text);
        // On failure this prints the expected value, not the source text.
        ASSERT_EQ(t.result, 0u) << std::string(c.value.begin(), c.value.end());
        ASSERT_FALSE(t.nodes.empty());
        EXPECT_EQ(t.nodes[0]->GetType(), c.code);
        EXPECT_EQ(t.nodes[0]->TextView(), c.value);
        // For each of these codes, the node's integer value holds the address of the same
        // characters that TextChars returns.
        EXPECT_EQ(reinterpret_cast<const char16_t*>(t.nodes[0]->GetValue()), t.nodes[0]->TextChars());
        EXPECT_EQ(t.nodes[0]->Length(), c.length);
    }
}

// Each text gives two nodes: the number and the ";" after it. All the expected values are exact in
// binary, so comparing with == is sound.
TEST_F(TokenizerTest, Numbers) {
    struct Case {
        const char16_t* text;
        uint16_t code;
        double value;
    } cases[] = {
        {u"1.5;", 30, 1.5},    {u".5;", 30, 0.5},       {u"-.25;", 30, -0.25},
        {u"1e3;", 30, 1000.0}, {u"-2.5E-1;", 30, -0.25}, {u"+4.0;", 30, 4.0},
        {u"DEC:2.5;", 2, 2.5}, {u"DEC:7;", 2, 7.0},      {u"Dec:1e2;", 2, 100.0},
    };
    for (const Case& c : cases) {
        Tokenized t = Tokenize(c.text);
        ASSERT_EQ(t.result, 0u);
        ASSERT_EQ(t.nodes.size(), 2u);
        EXPECT_EQ(t.nodes[0]->GetType(), c.code);
        EXPECT_EQ(t.nodes[0]->Number(), c.value);
        // The value is also reachable as a pointer to a double held in the node's integer value,
        // and it must agree with Number().
        EXPECT_EQ(*reinterpret_cast<const double*>(t.nodes[0]->GetValue()), c.value);
    }
    // An exponent beyond the range of double is not an error: the value becomes infinity.
    Tokenized huge = Tokenize(u"1e999;");
    ASSERT_EQ(huge.result, 0u);
    EXPECT_TRUE(std::isinf(huge.nodes[0]->Number()));
}

// Both spellings read hex digits in pairs, in either case. "0A1B" gives the two bytes 0x0A and
// 0x1B. The one reference counted belongs to the node, since nothing else has taken the buffer.
TEST_F(TokenizerTest, MemBytes) {
    for (const char16_t* text : {u"&0h0A1B;", u"MEM:0h0a1b;"}) {
        Tokenized t = Tokenize(text);
        ASSERT_EQ(t.result, 0u);
        ASSERT_EQ(t.nodes.size(), 2u);
        auto* buffer = reinterpret_cast<qelByteBuffer*>(t.nodes[0]->GetValue());
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->GetLength(), 2u);
        EXPECT_EQ(buffer->GetBytes()[0], 0x0A);
        EXPECT_EQ(buffer->GetBytes()[1], 0x1B);
        EXPECT_EQ(buffer->GetRefCount(), 1u);
    }
    // The node releases the buffer it still owns (checked under the address
    // sanitizer's leak check).
}

// The offsets count UTF-16 units from the text's start, and TABs get no node. In "+\t1\t2;" the
// '+' sits at 0, '1' at 2, '2' at 4 and ';' at 5.
TEST_F(TokenizerTest, StatementOfSeveralTokens) {
    Tokenized t = Tokenize(u"+\t1\t2;");
    ASSERT_EQ(t.result, 0u);
    ASSERT_EQ(t.nodes.size(), 4u);
    EXPECT_EQ(t.nodes[0]->GetType(), 21);
    EXPECT_EQ(t.nodes[0]->GetValue(), 3);
    EXPECT_EQ(t.nodes[1]->GetType(), 29);
    EXPECT_EQ(t.nodes[1]->offset, 2u);
    EXPECT_EQ(t.nodes[2]->GetValue(), 2);
    EXPECT_EQ(t.nodes[2]->offset, 4u);
    EXPECT_EQ(t.nodes[3]->GetType(), 38);
    EXPECT_EQ(t.nodes[3]->offset, 5u);
    // Node kinds follow the token kinds.
    Tokenized k = Tokenize(u"INT:1\t1\t(\t)\t[\t]\t;\t,");
    ASSERT_EQ(k.result, 0u);
    const uint8_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(k.nodes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(k.nodes[i]->kind, kinds[i]);
    // "(" needs no delimiter after it; an integer followed by ";" is two
    // tokens.
    Tokenized p = Tokenize(u"(1);");
    ASSERT_EQ(p.result, 0u);
    ASSERT_EQ(p.nodes.size(), 4u);
    EXPECT_EQ(p.nodes[1]->GetType(), 29);
}

// A text with no tokens, empty or only TABs, succeeds and adds no nodes.
TEST_F(TokenizerTest, EmptyText) {
    Tokenized t = Tokenize(u"");
    EXPECT_EQ(t.result, 0u);
    EXPECT_TRUE(t.nodes.empty());
    Tokenized tabs = Tokenize(u"\t\t\t");
    EXPECT_EQ(tabs.result, 0u);
    EXPECT_TRUE(tabs.nodes.empty());
}

struct ErrorCase {
    const char16_t* text;
    mivResult code;
    uint32_t offset;
    uint32_t length;
};

// errorOffset is where the offending token starts and errorLength is its extent in units. In
// "1\t0bad;" the token "0bad" starts at 2 and covers 4. A space does not end a token, so "a b" is
// read as one bad token of length 3. ErrorStart and ErrorEnd must equal the offset and the offset
// plus the length.
TEST_F(TokenizerTest, ErrorsAndTheirPositions) {
    const ErrorCase cases[] = {
        {u"1\t0bad;", mivRC::BAD_CMD, 2, 4},
        {u"a b;", mivRC::BAD_CMD, 0, 3},
        {u"a\nb;", mivRC::BAD_CMD, 0, 3},
        {u"\u0080x;", mivRC::BAD_CMD, 0, 2},
        {u"\u0100x;", mivRC::BAD_CMD, 0, 2},
        {u"f(;", mivRC::BAD_CMD, 0, 2},
        {u":x;", mivRC::BAD_PPNAME, 0, 2},
        {u"\t:=x;", mivRC::BAD_PPNAME, 1, 3},
        {u":nope:;", mivRC::UNDEF_PPNAME, 0, 6},
        {u"::;", mivRC::UNDEF_PPNAME, 0, 2},
        {u"\"bad\\q\";", mivRC::BAD_STRING, 0, 7},
        {u"\"open;", mivRC::BAD_STRING, 0, 5},
        {u"\"a\"x;", mivRC::BAD_STRING, 0, 4},
        {u"'a'b;", mivRC::BAD_STRING, 0, 4},
        {u"&-1;", mivRC::BAD_MEM_VAL, 0, 3},
        {u"&0h0A1;", mivRC::BAD_MEM_VAL, 0, 6},
        {u"&0h;", mivRC::BAD_MEM_VAL, 0, 3},
        {u"&0hZZ;", mivRC::BAD_MEM_VAL, 0, 5},
        {u"&3000000000;", mivRC::BAD_MEM_VAL, 0, 11},
        {u"&;", mivRC::BAD_OPR, 0, 1},
        {u"&0abc;", mivRC::BAD_OPR, 0, 5},
        {u"&:x;", mivRC::BAD_OPR, 0, 3},
        {u"`;", mivRC::BAD_LABEL, 0, 1},
        {u"`0x;", mivRC::BAD_LABEL, 0, 3},
        {u"`)x;", mivRC::BAD_LABEL, 0, 1},
        {u"1\t]x;", mivRC::BAD_END_SEQ_BRAK, 2, 1},
        {u"}x;", mivRC::BAD_END_PROC_BRAK, 0, 1},
        {u")x;", mivRC::BAD_END_OPR_BRAK, 0, 1},
        {u"MRK:9;", mivRC::BAD_INSTR, 0, 5},
        {u"MRK:12;", mivRC::BAD_INSTR, 0, 6},
        {u"INT:x;", mivRC::BAD_INSTR, 0, 5},
        {u"INT:;", mivRC::BAD_INSTR, 0, 4},
        {u"DEC:1.;", mivRC::BAD_INSTR, 0, 6},
        {u"XYZ:1;", mivRC::BAD_INSTR, 0, 5},
        {u"MEM:0hF;", mivRC::BAD_INSTR, 0, 7},
        {u"MEM:-1;", mivRC::BAD_INSTR, 0, 6},
        {u"CMD:0x;", mivRC::BAD_INSTR, 0, 6},
        {u"CMD::x;", mivRC::BAD_INSTR, 0, 6},
        {u"STR:\"\\q\";", mivRC::BAD_INSTR, 0, 8},
        {u"STR:abc;", mivRC::BAD_INSTR, 0, 7},
        {u"EXE:1.5;", mivRC::BAD_INSTR, 0, 7},
    };
    for (const ErrorCase& c : cases) {
        const std::u16string text(c.text);
        Tokenized t = Tokenize(c.text);
        EXPECT_EQ(t.result, c.code) << std::string(text.begin(), text.end());
        EXPECT_EQ(ctx_.errorOffset, c.offset) << std::string(text.begin(), text.end());
        EXPECT_EQ(ctx_.errorLength, c.length) << std::string(text.begin(), text.end());
        EXPECT_EQ(ctx_.ErrorStart(), c.offset);
        EXPECT_EQ(ctx_.ErrorEnd(), c.offset + c.length);
    }
}

// A failure does not roll back the list: the two integers read before "0x" stay in it.
TEST_F(TokenizerTest, NodesBeforeAnErrorStayInTheList) {
    Tokenized t = Tokenize(u"1\t2\t0x;");
    EXPECT_EQ(t.result, mivRC::BAD_CMD);
    EXPECT_EQ(t.nodes.size(), 2u);
}

// The flag stays set for the rest of this test. With it, "TRUE" and "False" read as the true and
// false literals, -1 and 0, though without the flag "TRUE" is a name. The six tokens and the ";"
// give seven nodes.
TEST_F(TokenizerTest, LowerCaseFolding) {
    ctx_.flags = mivCompileContext::kLowerCaseNames;
    Tokenized t = Tokenize(u"FOO\tTRUE\tFalse\t&ADD\t`BAR\tCMD:POP;");
    ASSERT_EQ(t.result, 0u);
    ASSERT_EQ(t.nodes.size(), 7u);
    EXPECT_EQ(t.nodes[0]->TextView(), u"foo");
    EXPECT_EQ(t.nodes[1]->GetType(), 29);
    EXPECT_EQ(t.nodes[1]->GetValue(), -1);
    EXPECT_EQ(t.nodes[2]->GetType(), 29);
    EXPECT_EQ(t.nodes[2]->GetValue(), 0);
    EXPECT_EQ(t.nodes[3]->TextView(), u"add");
    EXPECT_EQ(t.nodes[4]->TextView(), u"bar");
    // Typed names are taken as written.
    EXPECT_EQ(t.nodes[5]->TextView(), u"POP");
}

// The lookup is case-sensitive, and 0 answers any name not in the table, including "ADD" and the
// empty name.
TEST_F(TokenizerTest, OperatorNameTable) {
    EXPECT_EQ(mivCompileContext::OperatorCode(u"add"), 1);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"combine"), 14);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"start_seq"), 100);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"asn_dict_item"), 106);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"break"), 134);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"get_cur_act"), 147);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"ADD"), 0);
    EXPECT_EQ(mivCompileContext::OperatorCode(u"foo"), 0);
    EXPECT_EQ(mivCompileContext::OperatorCode(u""), 0);
    // Every code from 100 to 147 has its name, in order.
    const char16_t* names[] = {u"sub", u"div", u"mult", u"power", u"equal", u"n_equal", u"less",
                               u"great", u"less_eq", u"great_eq", u"and", u"or"};
    // "sub" through "or" must give the consecutive codes 2 to 13, between "add" at 1 and "combine"
    // at 14.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mivCompileContext::OperatorCode(names[i]), i + 2);
}

// ValidNameLength returns how many units make up a name, or 0 when the text is not a valid name in
// that mode. For example, ":=" counts in mode 2 but not in mode 1. "+++" is a name while "++" is
// not. A lower-case prefix such as "abc:d" stays part of the name, but "ABC:d" is refused.
TEST_F(TokenizerTest, ValidNames) {
    struct Case {
        const char16_t* text;
        int32_t mode;
        int32_t length;
    } cases[] = {
        {u"abc;", 2, 3},   {u"abc", 1, 3},    {u"0abc", 2, 0},  {u"12", 2, 0},
        {u"1.5", 2, 0},    {u"0x1", 2, 0},    {u"\"a\"", 2, 0}, {u"++", 2, 0},
        {u"+++", 2, 3},    {u"<", 2, 0},      {u":=", 2, 2},    {u":=", 1, 0},
        {u":x", 2, 0},     {u"a(b", 2, 0},    {u"ABC:d", 2, 0}, {u"abc:d", 2, 5},
        {u"a\u0085", 2, 0}, {u"a\u00FF", 2, 2}, {u"", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctx_.ValidNameLength(c.text, c.mode, nullptr), c.length)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // The third argument adds delimiters: with a space among them, "ab cd" yields the name "ab" of
    // length 2.
    EXPECT_EQ(ctx_.ValidNameLength(u"ab cd", 2, u" "), 2);
}

// The third argument to Define is where the value was written. The expansion's nodes take offsets
// inside that value: '1' at 10 and '2' at 10 + 2 = 12, with positionFlag 1. The '3' after ":X:\t"
// keeps its place in the main text, 4, with flag 0.
TEST_F(TokenizerTest, DefinitionReferences) {
    ctx_.definitions.Define(u"X", u"1\t2", 10);
    Tokenized t = Tokenize(u":X:\t3;");
    ASSERT_EQ(t.result, 0u);
    ASSERT_EQ(t.nodes.size(), 4u);
    EXPECT_EQ(t.nodes[0]->GetValue(), 1);
    EXPECT_EQ(t.nodes[0]->offset, 10u);
    EXPECT_EQ(t.nodes[0]->positionFlag, 1);
    EXPECT_EQ(t.nodes[1]->offset, 12u);
    EXPECT_EQ(t.nodes[2]->GetValue(), 3);
    EXPECT_EQ(t.nodes[2]->offset, 4u);
    EXPECT_EQ(t.nodes[2]->positionFlag, 0);
    // The expansion's nodes are in the list itself.
    {
        size_t found = 0;
        for (qelNode* node = list_.First(); node != nullptr; node = node->Next())
            for (mivParseNode* made : t.nodes) found += node == made ? 1 : 0;
        EXPECT_EQ(found, t.nodes.size());
    }

    // Nested: the inner value's nodes point where the inner value was
    // written, not where the outer reference stands.
    ctx_.definitions.Define(u"OUTER", u"a\t:X:", 30);
    Tokenized n = Tokenize(u":OUTER:;");
    ASSERT_EQ(n.result, 0u);
    ASSERT_EQ(n.nodes.size(), 4u);
    EXPECT_EQ(n.nodes[0]->offset, 30u);
    EXPECT_EQ(n.nodes[1]->offset, 10u);
    EXPECT_EQ(n.nodes[2]->offset, 12u);

    // An error inside a value is reported where the value was written.
    ctx_.definitions.Define(u"BAD", u"\t0bad", 20);
    Tokenized b = Tokenize(u"1\t:BAD:;");
    EXPECT_EQ(b.result, mivRC::BAD_CMD);
    EXPECT_EQ(ctx_.errorOffset, 21u);
    EXPECT_EQ(ctx_.errorLength, 4u);
    EXPECT_EQ(ctx_.errorFlag, 1);
    // Through WRAP the error is still placed at 21, the innermost place it was written.
    ctx_.definitions.Define(u"WRAP", u":BAD:", 40);
    Tokenized w = Tokenize(u":WRAP:;");
    EXPECT_EQ(w.result, mivRC::BAD_CMD);
    EXPECT_EQ(ctx_.errorOffset, 21u);

    // An empty value adds nothing.
    ctx_.definitions.Define(u"EMPTY", u"", 0);
    Tokenized e = Tokenize(u":EMPTY:;");
    ASSERT_EQ(e.result, 0u);
    EXPECT_EQ(e.nodes.size(), 1u);
}

// A direct loop and a loop through two names both fail with kRecursiveReference. The reference
// depth must be back at 0 afterwards, so a failed expansion does not leave the definitions' depth
// raised for later calls.
TEST_F(TokenizerTest, SelfReferenceIsRefused) {
    ctx_.definitions.Define(u"LOOP", u":LOOP:", 5);
    Tokenized t = Tokenize(u":LOOP:;");
    EXPECT_EQ(t.result, mivDefinitions::kRecursiveReference);
    ctx_.definitions.Define(u"A", u":B:", 5);
    ctx_.definitions.Define(u"B", u":A:", 9);
    EXPECT_EQ(Tokenize(u":A:;").result, mivDefinitions::kRecursiveReference);
    EXPECT_EQ(ctx_.definitions.GetReferenceDepth(), 0);
}

// The expected result is kRecursiveReference, the same code a loop gives, so an oversized
// expansion is refused as a loop is.
TEST_F(TokenizerTest, ExponentialExpansionIsBounded) {
    // Each level refers to the one below ten times: 10^20 tokens if
    // expanded in full.
    std::u16string previous = u"1";
    for (int level = 0; level < 20; ++level) {
        // The twenty levels are named "La" through "Lt"; each refers to the one named before it.
        std::u16string name = u"L" + std::u16string(1, static_cast<char16_t>(u'a' + level));
        std::u16string value;
        for (int k = 0; k < 10; ++k) value += (k ? u"\t:" : u":") + previous + u":";
        // At level 0, previous is "1", so the references just built would name "1". They are
        // replaced by ten literal integers.
        if (level == 0) value = u"1\t1\t1\t1\t1\t1\t1\t1\t1\t1";
        // Padding that costs nothing to skip but counts in the budget.
        value += std::u16string(100000, u'\t');
        ctx_.definitions.Define(name, value, 0);
        previous = name;
    }
    const std::u16string text = u":" + previous + u":;";
    Tokenized t = Tokenize(text.c_str());
    EXPECT_EQ(t.result, mivDefinitions::kRecursiveReference);
}

// Compare the name tests, where "<" alone is not a name: with no delimiter after it, "<>" becomes
// one name node.
TEST_F(TokenizerTest, SymbolsNeedADelimiter) {
    // A symbol directly followed by another character starts a generic
    // token.
    Tokenized t = Tokenize(u"<>;");
    ASSERT_EQ(t.result, 0u);
    EXPECT_EQ(t.nodes[0]->GetType(), 24);
    EXPECT_EQ(t.nodes[0]->TextView(), u"<>");
    Tokenized m = Tokenize(u"!=x;");
    ASSERT_EQ(m.result, 0u);
    EXPECT_EQ(m.nodes[0]->GetType(), 24);
}

// "-0" reads as 0. A bare "0x" or "-" is refused even with the second argument true. A decimal
// literal needs a digit, and its exponent needs digits of its own. The prefix lookup answers
// "lbo:" with a nonzero code and "ab" with 0.
TEST_F(TokenizerTest, LiteralHelpers) {
    uint32_t v = 0;
    EXPECT_TRUE(mivParseIntegerLiteral(u"-0", false, v));
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(mivParseIntegerLiteral(u"0x10", false, v));
    EXPECT_FALSE(mivParseIntegerLiteral(u"0x", true, v));
    EXPECT_FALSE(mivParseIntegerLiteral(u"-", true, v));
    EXPECT_TRUE(mivIsDecimalLiteral(u"1"));
    EXPECT_FALSE(mivIsDecimalLiteral(u"."));
    EXPECT_FALSE(mivIsDecimalLiteral(u"1e"));
    EXPECT_FALSE(mivIsDecimalLiteral(u"e5"));
    EXPECT_EQ(mivTypedTokenPrefix(u"lbo:"), 34u);
    EXPECT_EQ(mivTypedTokenPrefix(u"ab"), 0u);
}

// The tokenizers read a run of digits and a name's length and hash in one
// pass; both answer as the general reading (mivTokenLength, then
// mivParseIntegerLiteral or mivNameHash) for every token, before every kind
// of delimiter.
TEST_F(TokenizerTest, OnePassReadingsAnswerAsTheGeneralOnes) {
    // The tokens include digit runs at and past the 32-bit limit, digits followed by other units,
    // signs, decimals, hex, non-ASCII letters and digits, and tokens ending in ':' or '`'.
    const std::u16string tokens[] = {u"0", u"7", u"007", u"42", u"4294967295", u"4294967296", u"99999999999999",
                                     u"12a", u"1.5", u"1e3", u"0x1F", u"0X", u"-3", u"+7", u"-", u".5", u"5.",
                                     u"v12", u"counter_value_7", u"a", u"\u00e9t\u00e9", u"x1y2", u"&add",
                                     u"1\u0661", u"\u0661", u"9:", u"3`", u"name:="};
    // The 0 makes the token end the string. For every other delimiter, "99" follows it, to prove
    // that reading stops at the delimiter.
    const char16_t delimiters[] = {0, u'\t', u')', u']', u'}', u',', u';'};
    for (const std::u16string& token : tokens) {
        for (char16_t delimiter : delimiters) {
            std::u16string text = token;
            text.push_back(delimiter);
            text += u"99";
            SCOPED_TRACE(testing::Message() << "token " << std::string(token.begin(), token.end())
                                            << " delimiter " << static_cast<int>(delimiter));
            // mivTokenLength is the reference. The one-pass reading must give the same length and
            // the same hash that mivNameHash computes over that span.
            const uint32_t length = mivTokenLength(text.c_str());
            const std::u16string_view whole(text.c_str(), length);
            uint32_t hash = 0;
            EXPECT_EQ(mivTokenLengthAndHash(text.c_str(), hash), length);
            EXPECT_EQ(hash, mivNameHash(whole));
            uint32_t general = 0;
            const bool digitsOnly = length != 0 && whole.find_first_not_of(u"0123456789") == std::u16string_view::npos;
            const bool integer = mivParseIntegerLiteral(whole, true, general);
            // The sentinel shows whether mivDigitToken wrote the value: for a token that is not a
            // digit run, it must return 0 and leave this untouched.
            uint32_t value = 0xDEADBEEF;
            const uint32_t digits = mivDigitToken(text.c_str(), value);
            if (digitsOnly) {
                ASSERT_TRUE(integer);
                EXPECT_EQ(digits, length);
                EXPECT_EQ(value, general);
            } else {
                EXPECT_EQ(digits, 0u);
                EXPECT_EQ(value, 0xDEADBEEFu);
            }
        }
    }
    // Through both tokenizers: the digit runs are the integers the general
    // reading gives, the other tokens what they were.
    Tokenized t = Tokenize(u"007\t4294967296\t99999999999999\t12;\tx\t:=\t4294967295;");
    ASSERT_EQ(t.result, 0u);
    ASSERT_GE(t.nodes.size(), 4u);
    uint32_t expected = 0;
    ASSERT_TRUE(mivParseIntegerLiteral(u"99999999999999", true, expected));
    EXPECT_EQ(t.nodes[0]->GetType(), mivTok::INTEGER);
    EXPECT_EQ(t.nodes[0]->GetValue(), 7);
    EXPECT_EQ(t.nodes[1]->GetValue(), 0);
    EXPECT_EQ(static_cast<uint32_t>(t.nodes[2]->GetValue()), expected);
    EXPECT_EQ(t.nodes[2]->Length(), 14u);
}

// A double-quoted string without a backslash is read in one pass; every
// string answers as the general scan and conversion say (the string's
// text and extent, or BAD_STRING), before every delimiter and after it.
TEST_F(TokenizerTest, StringsAnswerAsTheGeneralScan) {
    // The strings include empty, escaped, unterminated and single-quoted ones, text after the
    // closing quote, non-ASCII text, a bad escape and a string of more than sixteen units.
    const std::u16string strings[] = {u"\"\"", u"\"a\"", u"\"text 12\"", u"\"a b;c)d\"", u"\"it's\"",
                                      u"\"a\\\"b\"", u"\"tab\\t\"", u"\"end\\\\\"", u"\"open",
                                      u"\"a\"x", u"\"a\"\"b\"", u"'single'", u"'a\u00AF'", u"\"\u00E9t\u00E9\"",
                                      u"\"bad\\q\"", u"\"long string of more than sixteen units\""};
    // The text that follows each string. The empty entry makes the string end the text.
    const std::u16string afters[] = {u";", u"\t;", u")", u",x;", u"]", u"}", u""};
    for (const std::u16string& string : strings) {
        for (const std::u16string& after : afters) {
            const std::u16string text = string + after;
            SCOPED_TRACE(testing::Message() << "text " << std::string(text.begin(), text.end()));
            const int quoted = qelUtilities::ScanQuoted(text.c_str(), kMivTokenDelimiters);
            plat::String value;
            // The scan's extent must take in at least both quotes before the conversion runs. A
            // shorter or failed scan means the tokenizer must answer BAD_STRING.
            const bool good = quoted >= 2 && mivConvertQuotedToken(text.c_str(), static_cast<uint32_t>(quoted), value);
            Tokenized t = Tokenize(text.c_str());
            if (!good) {
                EXPECT_EQ(t.result, mivRC::BAD_STRING);
                continue;
            }
            ASSERT_FALSE(t.nodes.empty());
            EXPECT_EQ(t.nodes[0]->GetType(), mivTok::STRING);
            EXPECT_EQ(t.nodes[0]->TextView(), value.View());
            // The node covers exactly the units the scan took, quotes included.
            EXPECT_EQ(t.nodes[0]->Length(), static_cast<uint32_t>(quoted));
        }
    }
}

// The escapes converted in one pass (mivSimpleEscape) are those that the
// general conversion turns into one unit from two: every unit after a
// backslash, and strings converted through mivConvertQuotedToken against
// qelUtilities::Unescape of their inside.
TEST_F(TokenizerTest, OnePassEscapesAnswerAsUnescape) {
    // Tries every unit after a backslash. With a null output, Unescape returns how many units it
    // would write, or a negative number on error. A negative mivSimpleEscape leaves the pair to
    // the general conversion.
    for (uint32_t e = 1; e <= 0xFFFF; ++e) {
        const char16_t pair[3] = {u'\\', static_cast<char16_t>(e), 0};
        char16_t out[4] = {};
        const int count = qelUtilities::Unescape(nullptr, pair, false);
        const int32_t simple = mivSimpleEscape(static_cast<char16_t>(e));
        if (simple < 0) {
            // Left to the general conversion: anything but one unit from the
            // two (an error, a line break dropped, a hex or code-point escape
            // that needs more units).
            const bool oneUnit = count == 1 && e != u'x' && e != u'#';
            EXPECT_FALSE(oneUnit) << "unit " << e;
            continue;
        }
        // Any unit taken in one pass must come from exactly one unit of Unescape output, and the
        // two must match.
        ASSERT_EQ(count, 1) << "unit " << e;
        qelUtilities::Unescape(out, pair, false);
        EXPECT_EQ(static_cast<int32_t>(out[0]), simple) << "unit " << e;
    }
    // The insides mix one-pass and general escapes with bad escapes and with line continuations
    // ending in LF or CR LF.
    const std::u16string insides[] = {u"\\t", u"a\\tb", u"\\\"q\\\"", u"\\\\", u"\\\\\\\\", u"\\ x",
                                      u"\\0\\0", u"x\\n\\r\\a\\b\\f\\v\\'", u"\\x41\\t", u"\\t\\x4g",
                                      u"\\#65#\\t", u"\\q", u"\\t\\q", u"\\t\\\n", u"\\t\\\r\n",
                                      u"\u00E9\\t\u00E9"};
    for (const std::u16string& inside : insides) {
        const std::u16string text = u"\"" + inside + u"\"";
        SCOPED_TRACE(testing::Message() << "text " << std::string(text.begin(), text.end()));
        plat::String value;
        const bool good = mivConvertQuotedToken(text.c_str(), static_cast<uint32_t>(text.size()), value);
        const int count = qelUtilities::Unescape(nullptr, inside.c_str(), false);
        // The conversion of the quoted whole must succeed exactly when Unescape of the inside
        // does, and give the same text.
        ASSERT_EQ(good, count >= 0);
        if (!good) continue;
        // Sized by the count Unescape returned, then overwritten by the second call, so no '?'
        // remains when the two agree.
        std::u16string expected(static_cast<size_t>(count), u'?');
        qelUtilities::Unescape(expected.data(), inside.c_str(), false);
        EXPECT_EQ(value.View(), std::u16string_view(expected));
    }
}

}  // namespace
