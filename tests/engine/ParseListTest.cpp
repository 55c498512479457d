// Parse lists: the structure checks, the reordering of assignments and the
// order in which statements, blocks and elements are emitted. A recording
// context takes the emitted objects instead of an interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/Interpreter.h"
#include "engine/ParseList.h"
#include "foundation/ByteBuffer.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using enginetest::Narrow;

// Records every emitted object as "CODE value".
class RecordingContext : public mivCompileContext {
public:
    RecordingContext() {
        hooks = 1;
        execute = 0;
    }
    // Builds each record entry as the decimal code, a space and the value, read according to the
    // code: code 2 as a double, codes 3, 6, 9, 32 and 34 as text narrowed from UTF-16, code 31 as
    // a byte buffer, and every other code as a signed integer.
    void TokenHook(uint32_t code, mivValue value) override {
        std::string item = std::to_string(code) + " ";
        switch (code) {
            // std::to_string on a double always prints six decimals, so 1.5 is recorded as
            // "1.500000" and 0.5 as "0.500000", which is how the expected strings spell them.
            case 2: item += std::to_string(*value.As<const double>()); break;
            case 3:
            case 6:
            case 9:
            case 32:
            case 34: item += Narrow(value.As<const char16_t>()); break;
            case 31: {
                const auto* buffer = value.As<const qelByteBuffer>();
                // Each byte is written in decimal with a dot after it, so the buffer of "&0h0102"
                // is recorded as "31 1.2." and the one of "MEM:0hFF" as "31 255.".
                for (uint32_t i = 0; i < buffer->GetLength(); ++i)
                    item += std::to_string(buffer->GetBytes()[i]) + ".";
                break;
            }
            default: item += std::to_string(value.AsInt()); break;
        }
        // Entries are appended in the order the hooks arrive, so the record is the emission order
        // that the tests compare.
        emitted.push_back(item);
    }
    // Only the fixture's Compile and TranslatingDirectly clear this vector; the contexts of the
    // integer-run tests are fresh for each text, so their records start empty.
    std::vector<std::string> emitted;
};

// One context serves every case of a test, which is why Compile must clear the record before each
// text.
class ParseListTest : public ::testing::Test {
protected:
    mivResult Compile(const char16_t* text) {
        // Without this clear, each case's record would carry the objects of every earlier case in
        // the same loop.
        ctx_.emitted.clear();
        return ctx_.Compile(text);
    }
    // Joins the entries with " | ", with none before the first; an empty record gives "", matching
    // the case for empty text.
    std::string Emitted() const {
        std::string all;
        // Every entry starts with a code and a space, so it is never empty, and the separator
        // falls only between entries.
        for (const std::string& item : ctx_.emitted) all += (all.empty() ? "" : " | ") + item;
        return all;
    }
    RecordingContext ctx_;
};

// One text and the exact joined record it must emit, for instance "1; 2 3;" gives "1 1 | 1 3 | 1
// 2": statements come in order, but within the second one 3 comes before 2.
struct OrderCase {
    const char16_t* text;
    const char* emitted;
};

TEST_F(ParseListTest, EmissionOrder) {
    const OrderCase cases[] = {
        // Statements right to left, statements in order.
        {u"a b c;", "6 c | 6 b | 6 a"},
        {u"1; 2 3;", "1 1 | 1 3 | 1 2"},
        // Elements left to right, each element right to left.
        {u"[ 1 , 2 3 ] ;", "8 100 | 1 1 | 1 3 | 1 2 | 8 101"},
        {u"{ 1 , 2 };", "8 102 | 1 1 | 1 2 | 8 103"},
        {u"[ ];", "8 100 | 8 101"},
        {u"[ 1 ];", "8 100 | 1 1 | 8 101"},
        {u"[ [ 1 , 2 ] , 3 ];", "8 100 | 8 100 | 1 1 | 1 2 | 8 101 | 1 3 | 8 101"},
        {u"{ [ 1 ] x , y };", "8 102 | 6 x | 8 100 | 1 1 | 8 101 | 6 y | 8 103"},
        // Read right to left, ")" opens the group and "(" closes it.
        {u"f ( g h ) k ;", "6 k | 8 104 | 6 h | 6 g | 8 105 | 6 f"},
        // A comma inside parentheses inside a sequence separates elements.
        {u"[ ( 1 , 2 ) ];", "8 100 | 1 1 | 8 105 | 8 104 | 1 2 | 8 101"},
        // Assignments: the value, the name as a string, then the command.
        {u"x := 5;", "1 5 | 3 x | 8 106"},
        {u"x :- 5;", "1 5 | 3 x | 8 107"},
        {u"`x := 5;", "1 5 | 3 x | 8 106"},
        {u"x `:= 5;", "1 5 | 3 x | 33 106"},
        {u"a := b := 1;", "1 1 | 3 b | 8 106 | 3 a | 8 106"},
        // Operators and symbols.
        {u"+ 1 2;", "1 2 | 1 1 | 11 1"},
        {u"<= > * / ^ = != < >= ++ - ;", "11 2 | 11 14 | 11 11 | 11 8 | 11 7 | 11 6 | 11 5 | 11 3 | 11 4 | 11 9 | 11 10"},
        {u"OPR:add;", "11 1"},
        {u"&add &foo;", "9 foo | 11 1"},
        {u"start_seq pop foo;", "6 foo | 8 110 | 8 100"},
        {u"CMD:pop CMD:bar;", "6 bar | 8 110"},
        {u"`pop `foo `&add `&foo;", "34 foo | 35 1 | 32 foo | 33 110"},
        {u"LBC:pop LBO:add LBC:x LBO:y;", "34 y | 32 x | 35 1 | 33 110"},
        {u"`* `<= `!= `++;", "35 14 | 35 7 | 35 10 | 35 4"},
        {u"`( `) `[ `] `{ `} ;", "33 103 | 33 102 | 33 101 | 33 100 | 33 104 | 33 105"},
        // Plain values.
        {u"1.5 \"s\" 'q' true false 0x10;", "1 16 | 1 0 | 1 -1 | 3 q | 3 s | 2 1.500000"},
        {u"! !3 ? &16;", "14 16 | 15 0 | 13 3 | 13 0"},
        {u"MRK:2 MEM:8 NUL: EXE:7 INT:3 DEC:0.5 STR:\"t\";",
         "3 t | 2 0.500000 | 1 3 | 16 7 | 15 0 | 14 8 | 13 2"},
        {u"&0h0102 MEM:0hFF;", "31 255. | 31 1.2."},
        // A debug pause text emits nothing.
        {u"1 ---:here 2;", "1 2 | 1 1"},
        // Empty text: nothing at all.
        {u"", ""},
    };
    // Each case must succeed with result 0 and emit its record exactly; a failure message shows
    // the narrowed text of the case.
    for (const OrderCase& c : cases) {
        const mivResult result = Compile(c.text);
        EXPECT_EQ(result, 0u) << Narrow(c.text);
        EXPECT_EQ(Emitted(), c.emitted) << Narrow(c.text);
    }
}

// The expected result, plus the error's offset and length in UTF-16 units from the start of the
// text.
struct StructureCase {
    const char16_t* text;
    mivResult code;
    uint32_t offset;
    uint32_t length;
};

// Offsets are counted in units of the text: in "[ 1 , , 2 ];" the second comma is at index 6 with
// length 1, and in "1; abc" the unterminated "abc" starts at 3 with length 3; ":= 3;" reports
// offset 0 with length 0.
TEST_F(ParseListTest, StructureErrors) {
    const StructureCase cases[] = {
        {u"[ 1 , , 2 ];", mivRC::DUPL_COMMA, 6, 1},
        {u"[ , 1 ];", mivRC::BAD_COMMA_POS, 2, 1},
        {u"[ 1 , ];", mivRC::BAD_COMMA_POS, 4, 1},
        {u"{ , };", mivRC::BAD_COMMA_POS, 2, 1},
        {u"1 , 2;", mivRC::BAD_COMMA_SCOPE, 2, 1},
        {u"( 1 , 2 );", mivRC::BAD_COMMA_SCOPE, 4, 1},
        {u"[ 1 ] , [ 2 ];", mivRC::BAD_COMMA_SCOPE, 6, 1},
        {u"[ 1 ; ];", mivRC::BAD_SEMICOLON_SCOPE, 4, 1},
        {u"( 1 ; );", mivRC::BAD_SEMICOLON_SCOPE, 4, 1},
        {u"{ [ ; ] };", mivRC::BAD_SEMICOLON_SCOPE, 4, 1},
        {u"1 2", mivRC::BAD_TERM_TOK, 2, 1},
        {u"1; abc", mivRC::BAD_TERM_TOK, 3, 3},
        {u"5 := 3;", mivRC::INVALID_LABEL, 0, 1},
        {u"\"x\" := 3;", mivRC::INVALID_LABEL, 0, 3},
        {u":= 3;", mivRC::INVALID_LABEL, 0, 0},
        {u"( 1;", mivRC::MISMATCHED_BRAKS, 0, 1},
        {u"1 );", mivRC::MISMATCHED_BRAKS, 2, 1},
        {u"[ [ ];", mivRC::MISMATCHED_BRAKS, 0, 1},
        {u"{ } };", mivRC::MISMATCHED_BRAKS, 4, 1},
        // Blocks of different kinds cross each other.
        {u"[ ( ] );", mivRC::MISMATCHED_BRAKS, 4, 1},
        {u"[ { ] };", mivRC::MISMATCHED_BRAKS, 4, 1},
    };
    for (const StructureCase& c : cases) {
        const mivResult result = Compile(c.text);
        EXPECT_EQ(result, c.code) << Narrow(c.text);
        EXPECT_EQ(ctx_.errorOffset, c.offset) << Narrow(c.text);
        EXPECT_EQ(ctx_.errorLength, c.length) << Narrow(c.text);
        // Nothing is emitted when the structure is wrong.
        EXPECT_TRUE(ctx_.emitted.empty()) << Narrow(c.text);
    }
}

// The error spans the whole token, prefix included: "CMD:add" has length 7 and "`&pop" length 5;
// unlike StructureErrors, these cases do not check what was emitted.
TEST_F(ParseListTest, WrongKindOfName) {
    const StructureCase cases[] = {
        {u"1 add;", mivRC::NOT_A_CMD, 2, 3},
        {u"CMD:add;", mivRC::NOT_A_CMD, 0, 7},
        {u"`sub;", mivRC::NOT_A_CMD_LBL, 0, 4},
        {u"LBC:or;", mivRC::NOT_A_CMD_LBL, 0, 6},
        {u"&start_seq;", mivRC::NOT_AN_OPR, 0, 10},
        {u"OPR:pop;", mivRC::NOT_AN_OPR, 0, 7},
        {u"`&pop;", mivRC::NOT_AN_OPR_LBL, 0, 5},
        {u"LBO:get;", mivRC::NOT_AN_OPR_LBL, 0, 7},
    };
    for (const StructureCase& c : cases) {
        const mivResult result = Compile(c.text);
        EXPECT_EQ(result, c.code) << Narrow(c.text);
        EXPECT_EQ(ctx_.errorOffset, c.offset) << Narrow(c.text);
        EXPECT_EQ(ctx_.errorLength, c.length) << Narrow(c.text);
    }
}

TEST_F(ParseListTest, FailureInsideASequenceKeepsWhatWasEmitted) {
    // This failure is found during emission, not while the structure is checked, so the "[" and
    // the 1 before "add" stay in the record.
    EXPECT_EQ(Compile(u"[ 1 , add ];"), mivRC::NOT_A_CMD);
    EXPECT_EQ(Emitted(), "8 100 | 1 1");
    // The failing token, not the brackets around it.
    EXPECT_EQ(ctx_.errorOffset, 6u);
    EXPECT_EQ(ctx_.errorLength, 3u);
    // Later statements do not run.
    EXPECT_EQ(Compile(u"1; add; 2;"), mivRC::NOT_A_CMD);
    EXPECT_EQ(Emitted(), "1 1");
}

TEST_F(ParseListTest, NestingIsBounded) {
    std::u16string deep;
    // Exactly kMaxNesting square blocks, one inside the next, are accepted; each block emits one
    // object for its opener and one for its closer, hence twice kMaxNesting entries.
    for (int i = 0; i < mivParseList::kMaxNesting; ++i) deep += u"[";
    for (int i = 0; i < mivParseList::kMaxNesting; ++i) deep += u"]\t";
    deep += u";";
    EXPECT_EQ(Compile(deep.c_str()), 0u);
    EXPECT_EQ(ctx_.emitted.size(), 2u * mivParseList::kMaxNesting);

    // Wraps the same nesting, without its ";", in one more pair, giving kMaxNesting + 1 levels,
    // which fails with GENERAL_ERR before anything is emitted.
    std::u16string deeper = u"[" + deep.substr(0, deep.size() - 1) + u"];";
    EXPECT_EQ(Compile(deeper.c_str()), mivRC::GENERAL_ERR);
    EXPECT_TRUE(ctx_.emitted.empty());

    // Parentheses do not nest the translation: any depth is fine.
    std::u16string parens;
    for (int i = 0; i < 5000; ++i) parens += u"(";
    parens += u"1";
    for (int i = 0; i < 5000; ++i) parens += u"\t)";
    parens += u";";
    EXPECT_EQ(Compile(parens.c_str()), 0u);
    // 5000 openers, 5000 closers and the integer each emit one object: 10001 in all.
    EXPECT_EQ(ctx_.emitted.size(), 10001u);
}

// CompileText only fills the list, and RunParseList then emits from it, so the two steps can be
// checked apart.
TEST_F(ParseListTest, TranslatingDirectly) {
    // A list filled by the tokenizer and translated with RunParseList.
    mivParseList list;
    ASSERT_EQ(ctx_.CompileText(&list, u"x\t:=\t[\t1\t];", ctx_.definitions), 0u);
    // Six nodes are counted after tokenizing and before translation.
    EXPECT_EQ(list.CountNodes(), 6u);
    // Translation reorders the assignment: the whole sequence value first, then the name as a
    // string, then the assignment command, and it records the context on the list.
    EXPECT_EQ(ctx_.RunParseList(&list, nullptr), 0u);
    EXPECT_EQ(Emitted(), "8 100 | 1 1 | 8 101 | 3 x | 8 106");
    EXPECT_EQ(list.context, &ctx_);
    // Other modes do nothing.
    ctx_.emitted.clear();
    EXPECT_EQ(list.Translate(2, 0), 0);
    EXPECT_TRUE(ctx_.emitted.empty());
}

TEST_F(ParseListTest, MakeNode) {
    mivParseList list;
    const double d = 2.25;
    // The arguments run kind, value, type, length, offset, list, as the checks show: length 4 and
    // offset 7.
    mivParseNode* n = ctx_.MakeNode(mivParseNode::kToken, reinterpret_cast<intptr_t>(&d),
                                    mivTok::NUMBER, 4, 7, &list);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Number(), 2.25);
    EXPECT_EQ(*reinterpret_cast<const double*>(n->GetValue()), 2.25);
    // The number node's value pointer and its text pointer are the same address, so the double is
    // read through either.
    EXPECT_EQ(reinterpret_cast<const void*>(n->GetValue()), static_cast<const void*>(n->TextChars()));
    EXPECT_EQ(n->offset, 7u);
    EXPECT_EQ(n->Length(), 4u);
    // Each node made is appended to the given list and becomes its search position.
    EXPECT_EQ(list.GetSearchPosition(), n);
    EXPECT_EQ(n->kind, mivParseNode::kToken);
    const plat::String name(u"abc");
    mivParseNode* s = ctx_.MakeTextNode(mivParseNode::kTyped, name, mivTok::T_CMD, 7, 0, &list);
    EXPECT_EQ(s->TextView(), u"abc");
    EXPECT_EQ(s->kind, mivParseNode::kTyped);
    EXPECT_EQ(ctx_.MakeNode(mivParseNode::kCloseBracket, 2, mivTok::SQUARE, 1, 0, &list)->kind,
              mivParseNode::kCloseBracket);
    // An unknown kind makes a plain node.
    EXPECT_EQ(ctx_.MakeNode(99, 0, 100, 1, 0, &list)->kind, mivParseNode::kPlain);
    EXPECT_EQ(ctx_.MakeNode(-3, 0, 100, 1, 0, &list)->kind, mivParseNode::kPlain);
    EXPECT_EQ(list.CountNodes(), 5u);
}

// Integers that follow one another share one run node in the lists of the
// compile driver. The objects emitted, the positions they are emitted at
// and the errors found are those that one node per integer gives.
class RunRecordingContext : public RecordingContext {
public:
    // True leaves integer runs on; false makes CompileText turn them off before tokenizing, giving
    // one node per integer.
    bool runs = true;
    mivResult CompileText(mivParseList* list, const char16_t* text, mivDefinitions& defs) override {
        // The flag is only ever cleared here, so once a context compiles without runs it stays
        // without them.
        if (!runs) integerRuns_ = false;
        return mivCompileContext::CompileText(list, text, defs);
    }
    // Adds "@offset+length" of the current token, as the interpreter reports it, so positions are
    // compared as well as values; an interpreter must be set with SetInterpreter before Compile.
    void TokenHook(uint32_t code, mivValue value) override {
        RecordingContext::TokenHook(code, value);
        emitted.back() += "@" + std::to_string(interpreter->GetTextOffset()) + "+" +
                          std::to_string(interpreter->GetTokenLength());
    }
};

// A node keeps its token's length in a byte, and lengths of 255 units or
// more aside; a linked node keeps its value beside its partner's address:
// every length survives every change of the links, of the partner links and
// of the value, and the links stay whole.
TEST(ParseNodeLengths, KeptThroughEveryLinkChange) {
    // The lengths straddle the byte bound (254, 255, 256) and the 16-bit bound (65535, 65536), up
    // to UINT32_MAX.
    const uint32_t lengths[] = {0, 1, 254, 255, 256, 65535, 65536, 70000, uint32_t{1} << 20, UINT32_MAX};
    constexpr size_t n = std::size(lengths);
    mivParseList list;
    std::vector<mivParseNode*> nodes;
    for (size_t i = 0; i < n; ++i) {
        auto* node = new mivParseNode(mivParseNode::kToken);
        node->SetType(mivTok::NAME);
        // The offset is the node's index into lengths, so the checks can look up each node's
        // expected length wherever it has moved.
        node->offset = static_cast<uint32_t>(i);
        node->SetLength(lengths[i]);
        ASSERT_EQ(list.Append(node), node);
        nodes.push_back(node);
    }
    // The order both ways and every length, by the node's offset.
    const auto check = [&](const mivParseList& l, const std::vector<size_t>& order) {
        std::vector<size_t> forward, backward;
        for (mivParseNode* node = l.FirstNode(); node != nullptr; node = node->NextNode()) {
            forward.push_back(node->offset);
            EXPECT_EQ(node->Length(), lengths[node->offset]) << "node " << node->offset;
        }
        for (mivParseNode* node = l.LastNode(); node != nullptr; node = node->PrevNode())
            backward.insert(backward.begin(), node->offset);
        EXPECT_EQ(forward, order);
        EXPECT_EQ(backward, order);
    };
    check(list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});

    // Moved one by one: unlinked, then linked before and after others.
    nodes[9]->Unlink();
    EXPECT_EQ(nodes[9]->Length(), lengths[9]);
    // Places node 9 before node 0; InsertAfter below places node 5 after node 6, giving the order
    // checked next.
    nodes[0]->InsertBefore(nodes[9]);
    nodes[5]->Unlink();
    nodes[6]->InsertAfter(nodes[5]);
    check(list, {9, 0, 1, 2, 3, 4, 6, 5, 7, 8});

    // Brackets linked to each other: values beyond the linked form's small
    // field, partners and lengths are independent of one another.
    const intptr_t values[] = {1, 2, INT16_MAX, INT16_MIN, intptr_t{INT16_MAX} + 1, -70000, INTPTR_MAX};
    for (const intptr_t value : values) {
        SCOPED_TRACE(value);
        nodes[2]->SetValue(value);
        nodes[7]->SetValue(-value);
        // Nodes 2 and 7 become partners; with the order 1, 2, 3, 4, 6, 5, 7, 8, skipping over the
        // partner from 2 lands on 8, and back from 7 lands on 1.
        nodes[2]->SetForwardPartner(nodes[7]);
        nodes[7]->SetBackwardPartner(nodes[2]);
        EXPECT_EQ(nodes[2]->GetValue(), value);
        EXPECT_EQ(nodes[7]->GetValue(), -value);
        EXPECT_EQ(nodes[2]->GetForwardPartner(), nodes[7]);
        EXPECT_EQ(nodes[7]->GetBackwardPartner(), nodes[2]);
        EXPECT_EQ(nodes[2]->NextAfterPartner(), nodes[8]);
        EXPECT_EQ(nodes[7]->PrevBeforePartner(), nodes[1]);
        // Clearing the partners must leave both values and the list links untouched.
        nodes[2]->ResetPartners();
        nodes[7]->ResetPartners();
        EXPECT_EQ(nodes[2]->GetValue(), value);
        EXPECT_EQ(nodes[7]->GetValue(), -value);
        check(list, {9, 0, 1, 2, 3, 4, 6, 5, 7, 8});
    }
    // Values go back to 0 before the splice, so the later steps start from plain nodes.
    nodes[2]->SetValue(0);
    nodes[7]->SetValue(0);

    // Into another list and back, whole.
    mivParseList other;
    auto* anchor = new mivParseNode(mivParseNode::kToken);
    // The anchor is given offset 3 so check can find its length in lengths[3]; that is why 3
    // appears twice in the order below.
    anchor->offset = 3;
    anchor->SetLength(lengths[3]);
    other.Append(anchor);
    // All nodes of list move after the anchor, leaving list empty; TakeNodes then moves all of
    // other back into list.
    anchor->SpliceAfter(list);
    EXPECT_EQ(list.FirstNode(), nullptr);
    check(other, {3, 9, 0, 1, 2, 3, 4, 6, 5, 7, 8});
    list.TakeNodes(other);
    check(list, {3, 9, 0, 1, 2, 3, 4, 6, 5, 7, 8});

    // A length changed across the bound, both ways, while linked.
    const uint32_t changes[] = {255, 3, UINT32_MAX, 254, 256, 0};
    for (const uint32_t length : changes) {
        nodes[4]->SetLength(length);
        EXPECT_EQ(nodes[4]->Length(), length);
        EXPECT_EQ(nodes[4]->PrevNode(), nodes[3]);
        EXPECT_EQ(nodes[3]->NextNode(), nodes[4]);
        EXPECT_EQ(nodes[6]->PrevNode(), nodes[4]);
    }
    // The anchor is now in list too, so deleting the nodes of list frees every node this test
    // allocated.
    list.DeleteNodes();
    EXPECT_EQ(list.FirstNode(), nullptr);
}

// Each text is compiled once with integer runs and once without, and everything observable must
// match: the result, each emitted value with its position, and every field of the last error.
TEST(ParseListIntegerRuns, EmitAsOneNodePerInteger) {
    const char16_t* texts[] = {
        u"1 2 3;",
        u"[ 1 2 3 , 4 5 ] 6 7;",
        u"x := 1 2 3;",
        u"1 2 true 3 0x10 -5 +7 4.5 8 9 false 10;",
        u"1 2 3 4 5 6 7 8 9 10 ; 11 12 ;\n13;",
        u"::define N 1 2\n:N: 3 :N: 4;",
        u"::define A 1 2\n::define B :A: 3 :A:\n0 :B: 5 :A:;",
        u"( 1 2 ) 3 { 4 [ 5 6 ] 7 } 8;",
        // Structure errors name the integer that fails.
        u"1 2 3",
        u"1 2 := 5;",
        u"::define N 4 5\n:N: := 1;",
        u"7 :N: 8;",
        u"1 2 0bad 3;",
        u"1 2 ] 3;",
    };
    for (const char16_t* text : texts) {
        // A fresh interpreter and two fresh contexts per text; both contexts share the one
        // interpreter, and they compile one after the other.
        mivInterpreter interpreter;
        RunRecordingContext withRuns;
        RunRecordingContext nodes;
        nodes.runs = false;
        withRuns.SetInterpreter(&interpreter);
        nodes.SetInterpreter(&interpreter);
        const mivResult a = withRuns.Compile(text);
        const mivResult b = nodes.Compile(text);
        EXPECT_EQ(a, b) << Narrow(text);
        EXPECT_EQ(withRuns.emitted, nodes.emitted) << Narrow(text);
        EXPECT_EQ(withRuns.lastError.code, nodes.lastError.code) << Narrow(text);
        EXPECT_EQ(withRuns.lastError.offset, nodes.lastError.offset) << Narrow(text);
        EXPECT_EQ(withRuns.lastError.length, nodes.lastError.length) << Narrow(text);
        EXPECT_EQ(withRuns.lastError.line, nodes.lastError.line) << Narrow(text);
        EXPECT_EQ(withRuns.lastError.fileOffset, nodes.lastError.fileOffset) << Narrow(text);
    }
}

TEST(ParseListIntegerRuns, OneNodeHoldsTheIntegersOfAText) {
    struct Counting : RecordingContext {
        uint32_t nodes = 0;
        mivResult CompileText(mivParseList* list, const char16_t* text, mivDefinitions& defs) override {
            const mivResult result = mivCompileContext::CompileText(list, text, defs);
            // Counts the nodes right after tokenizing, before translation can change the list.
            nodes = list->CountNodes();
            return result;
        }
    };
    Counting context;
    EXPECT_EQ(context.Compile(u"[ 1 2 3 4 5 6 7 8 ] ;"), 0u);
    // Eight integers and two brackets emit 10 objects, while the list holds only 4 nodes.
    EXPECT_EQ(context.nodes, 4u);
    EXPECT_EQ(context.emitted.size(), 10u);
    // Not in lists that are translated further (the tokenizer alone).
    mivParseList list;
    mivCompileContext plain;
    // A plain context with runs on still gives 4 nodes for "1\t2\t3;", so the runs seen above only
    // come with the compile driver.
    EXPECT_EQ(plain.CompileText(&list, u"1\t2\t3;", plain.definitions), 0u);
    EXPECT_EQ(list.CountNodes(), 4u);
}

TEST(SymbolOperator, Table) {
    const uint32_t expected[] = {0, 4, 3, 1, 2, 5, 6, 7, 8, 10, 9, 11, 14, 0};
    // Checks the fixed mapping for indices 0 to 13; indices 0 and 13 both give 0.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(mivSymbolOperator(i), expected[i]) << i;
}

// Literals folded into runs as the tokenizer folds them, then turned back
// into nodes: every literal and "," comes back with its code, value, offset
// and length. An element whose length or distance from its "," an entry
// cannot hold (32,768 units or more, or a "," after it) stays a node.
TEST(MivParseList, LiteralRunsGiveBackTheirNodes) {
    struct Element {
        uint16_t code;
        uint32_t length;    // a STRING's text is that many units less two
        uint32_t gap;       // units from the "," (or the "[") to the literal
        bool commaAfter;    // the "," stands after the literal's offset
    };
    struct Case {
        const char* name;
        std::vector<Element> elements;
        uint32_t nodesFolded;  // the list's nodes before the runs are expanded
    };
    using mivTok::INTEGER, mivTok::NUMBER, mivTok::STRING;
    // nodesFolded counts the nodes after every FoldLiteralRun call; for instance the 32768-unit
    // string cannot join an entry, so that case keeps 6 nodes where the 32767-unit one keeps 2.
    const std::vector<Case> cases = {
        {"short literals of every kind", {{INTEGER, 1, 2, false}, {STRING, 4, 2, false}, {NUMBER, 3, 2, false}, {INTEGER, 2, 5, false}}, 2},
        {"the longest string an entry holds", {{INTEGER, 1, 2, false}, {STRING, 32767, 2, false}, {INTEGER, 1, 2, false}}, 2},
        {"a string one unit longer", {{INTEGER, 1, 2, false}, {STRING, 32768, 2, false}, {INTEGER, 1, 2, false}, {INTEGER, 1, 2, false}}, 6},
        {"a long string first", {{STRING, 40000, 2, false}, {INTEGER, 1, 2, false}, {INTEGER, 1, 2, false}}, 4},
        {"a long string first, then a run", {{STRING, 40000, 2, false}, {INTEGER, 1, 2, false}, {STRING, 300, 2, false}, {INTEGER, 1, 2, false}},
         4},
        {"the farthest comma an entry holds", {{INTEGER, 1, 2, false}, {INTEGER, 1, 32767, false}, {NUMBER, 3, 2, false}}, 2},
        {"a comma one unit farther", {{INTEGER, 1, 2, false}, {INTEGER, 1, 32768, false}, {NUMBER, 3, 2, false}, {INTEGER, 1, 2, false}}, 4},
        {"a comma after its literal", {{INTEGER, 1, 2, false}, {INTEGER, 1, 2, true}, {INTEGER, 1, 2, false}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Expected {
            int kind;
            uint16_t code;
            uint32_t offset;
            uint32_t length;
            intptr_t value;
            std::u16string text;
        };
        std::vector<Expected> expected;
        mivParseList list;
        // The end of what has been laid out so far; each element's "," goes one unit after it and
        // the literal gap units after the ",". Example: the first INTEGER (length 1, gap 2) sits
        // at 3 and ends at 4, so the next "," is at 5.
        uint32_t at = 0;
        auto* opener = new mivParseNode(mivParseNode::kOpenBracket);
        opener->SetType(mivTok::SQUARE);
        opener->SetValue(mivTok::OPEN);
        opener->SetLength(1);
        list.Append(opener);
        expected.push_back({mivParseNode::kOpenBracket, mivTok::SQUARE, 0, 1, mivTok::OPEN, {}});
        for (size_t i = 0; i < c.elements.size(); ++i) {
            const Element& e = c.elements[i];
            const uint32_t commaAt = at + 1;
            if (i > 0) {
                auto* comma = new mivParseNode(mivParseNode::kComma);
                comma->SetType(mivTok::COMMA);
                comma->SetValue(0);
                comma->SetLength(1);
                // A "," after its literal is placed 5 units past the literal's end: in "a comma
                // after its literal" the second literal is at 7 and ends at 8, so its "," lands at
                // 5 + 2 + 1 + 5 = 13.
                comma->offset = e.commaAfter ? commaAt + e.gap + e.length + 5 : commaAt;
                list.Append(comma);
                list.SetSearchPosition(comma);
                expected.push_back({mivParseNode::kComma, mivTok::COMMA, comma->offset, 1, 0, {}});
            }
            auto* literal = new mivParseNode(mivParseNode::kToken);
            literal->SetType(e.code);
            literal->offset = commaAt + e.gap;
            literal->SetLength(e.length);
            Expected want{mivParseNode::kToken, e.code, literal->offset, e.length, 0, {}};
            if (e.code == STRING) {
                // The text is a letter repeated, chosen by the element's index, so each string
                // differs from its neighbours.
                want.text = std::u16string(e.length - 2, static_cast<char16_t>(u'a' + i % 26));
                literal->SetText(plat::String(want.text));
            } else if (e.code == NUMBER) {
                literal->SetNumber(0.5 + static_cast<double>(i));
                // The value is read back through a truncating cast, so 0.5 + i is expected as i:
                // for i = 2, 2.5 gives 2.
                want.value = static_cast<intptr_t>(i);
            } else {
                literal->SetValue(static_cast<intptr_t>(1000 + i));
                want.value = static_cast<intptr_t>(1000 + i);
            }
            expected.push_back(want);
            const uint32_t literalEnd = literal->offset + e.length;  // the fold may free the node
            list.Append(literal);
            list.SetSearchPosition(literal);
            list.FoldLiteralRun();
            // Moves past the literal, or past a "," standing after it: 8 against 13 + 1 = 14 gives
            // 14 in the example above.
            at = std::max(literalEnd, e.commaAfter ? commaAt + e.gap + e.length + 6 : 0u);
        }
        EXPECT_EQ(list.CountNodes(), c.nodesFolded);
        for (qelNode* n = list.First(); n != nullptr;) {
            auto* node = static_cast<mivParseNode*>(n);
            // Expanding a run swaps its nodes into the list and returns where to go on, so the
            // loop never steps from a node that was freed.
            n = node->kind == mivParseNode::kLiteralRun ? list.ExpandLiteralRun(node) : n->Next();
        }
        std::vector<Expected> got;
        for (const qelNode* n = list.First(); n != nullptr; n = n->Next()) {
            const auto* node = static_cast<const mivParseNode*>(n);
            Expected e{node->kind, node->GetType(), node->offset, node->Length(), 0, {}};
            // Each kind of value is compared in the form it was stored in: text for STRING, the
            // truncated double for NUMBER, and the raw value for all others.
            if (node->GetType() == STRING) e.text = std::u16string(node->TextView());
            else if (node->GetType() == NUMBER) e.value = static_cast<intptr_t>(node->Number());
            else e.value = node->GetValue();
            got.push_back(e);
        }
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            EXPECT_EQ(got[i].kind, expected[i].kind);
            EXPECT_EQ(got[i].code, expected[i].code);
            EXPECT_EQ(got[i].offset, expected[i].offset);
            EXPECT_EQ(got[i].length, expected[i].length);
            EXPECT_EQ(got[i].value, expected[i].value);
            EXPECT_TRUE(got[i].text == expected[i].text);
        }
    }
}

}  // namespace
