// The preprocessor, its conditions, the definitions table and the source
// map of the compile context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/Definitions.h"
#include "engine/Preprocessor.h"
#include "engine/SourceFile.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/String.h"

namespace {

// A compile context whose inclusions come from a map of texts; a name not
// in the map answers NO_INCL_FILE.
class TestContext : public mivCompileContext {
public:
    std::map<std::u16string, std::u16string> files;
    int loads = 0;

    mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override {
        ++loads;
        auto it = files.find(std::u16string(name, static_cast<size_t>(nameLength)));
        if (it == files.end()) return mivRC::NO_INCL_FILE;
        output.SetLength(0);
        output.AppendText(it->second.c_str(), static_cast<int32_t>(it->second.size()));
        return 0;
    }
    size_t ChainDepth() const { return inclusionChain_.size(); }
};

struct PpRun {
    mivResult result;
    std::u16string output;
};

PpRun Preprocess(mivCompileContext& context, const std::u16string& text) {
    qelByteBuffer output;
    PpRun run;
    run.result =
        context.Preprocess(output, context.definitions, context.inclusions, text.c_str());
    run.output.assign(output.GetText() ? output.GetText() : u"", output.GetLength() / 2);
    // The text is followed by a zero that is not counted.
    if (output.GetText() != nullptr) {
        EXPECT_EQ(output.GetText()[output.GetLength() / 2], 0);
    }
    return run;
}

// The output with TABs removed: what the tokenizer will see as tokens.
std::u16string Visible(const std::u16string& s) {
    std::u16string r;
    for (char16_t c : s)
        if (c != u'\t') r.push_back(c);
    return r;
}

std::u16string Value(mivDefinitions& defs, std::u16string_view name) {
    const int32_t i = defs.Find(name);
    return i < 0 ? u"<undefined>" : defs.ValueText(i).ToStd();
}

// ---------------------------------------------------------------------------
// Directive recognisers

TEST(MivPreprocessorDirectives, RecognisersNeedTheExactWord) {
    struct Case {
        const char16_t* text;
        int32_t ifdef, elseLen, elsedef, endif, then;
    } cases[] = {
        {u"::ifdef A", 7, 0, 0, 0, 0},     {u"::ifdef", 7, 0, 0, 0, 0},
        {u"::ifdefA", 0, 0, 0, 0, 0},      {u"::else\n", 0, 6, 0, 0, 0},
        {u"::elsedef B", 0, 0, 9, 0, 0},   {u"::elsex", 0, 0, 0, 0, 0},
        {u"::endif\t", 0, 0, 0, 7, 0},     {u"::then\r", 0, 0, 0, 0, 6},
        {u"::Then", 0, 0, 0, 0, 0},        {u":ifdef", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(plat::String(c.text).ToUtf8()));
        EXPECT_EQ(mivCompileContext::IsIfdef(c.text), c.ifdef);
        EXPECT_EQ(mivCompileContext::IsElse(c.text), c.elseLen);
        EXPECT_EQ(mivCompileContext::IsElsedef(c.text), c.elsedef);
        EXPECT_EQ(mivCompileContext::IsEndif(c.text), c.endif);
        EXPECT_EQ(mivCompileContext::IsThen(c.text), c.then);
    }
}

// ---------------------------------------------------------------------------
// Plain text

TEST(MivPreprocessor, OutputKeepsEveryOffset) {
    TestContext context;
    const std::u16string text = u"INT:1;\n  a  b\r\nc [* note *] d 'x y' \"p\\\" q\";";
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    ASSERT_EQ(run.output.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const bool blank = text[i] == u' ' || text[i] == u'\n' || text[i] == u'\r';
        if (run.output[i] != u'\t') {
            EXPECT_EQ(run.output[i], text[i]) << i;
        }
        if (blank && (i < 31 || i > 40)) {
            EXPECT_EQ(run.output[i], u'\t') << i;
        }
    }
    // Comment blocks vanish; strings (blanks included) stay.
    EXPECT_EQ(Visible(run.output), u"INT:1;abcd'x y'\"p\\\" q\";");
}

TEST(MivPreprocessor, EmptyTextGivesEmptyOutput) {
    TestContext context;
    const PpRun run = Preprocess(context, u"");
    EXPECT_EQ(run.result, 0u);
    EXPECT_TRUE(run.output.empty());
}

TEST(MivPreprocessor, AppendsBehindWhatTheBufferHolds) {
    TestContext context;
    qelByteBuffer output;
    output.AppendText(u"xyz");
    ASSERT_EQ(context.Preprocess(output, context.definitions, context.inclusions, u"a ::foo"),
              mivRC::BAD_PP_COMMAND);
    // Offsets count from the start of the buffer's text.
    EXPECT_EQ(context.errorOffset, 5u);
    EXPECT_EQ(context.errorLength, 5u);
    EXPECT_EQ(std::u16string(output.GetText(), 5), u"xyza\t");
}

TEST(MivPreprocessor, SourceMarkerAndNestedCommentsBecomeTabs) {
    TestContext context;
    const PpRun run =
        Preprocess(context, u"[*::10XMIV-SOURCE-V1::*]\n[** a [* b *] *] c **] d [* open");
    ASSERT_EQ(run.result, 0u);
    // A block left open is no comment and stays text.
    EXPECT_EQ(Visible(run.output), u"d[*open");
}

TEST(MivPreprocessor, StringWithLineBreakPassesUnchanged) {
    TestContext context;
    const std::u16string text = u"'a\n  b' \"c\nd\"";
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(run.output, u"'a\n  b'\t\"c\nd\"");
}

TEST(MivPreprocessor, UnterminatedStringFailsEvenInInactiveBranch) {
    const struct {
        const char16_t* text;
        uint32_t offset;
    } cases[] = {
        {u"a \"open", 2},
        {u"::ifdef X ::then 'open ::endif", 17},
        {u"[* 'in comment' *] \"x", 19},
    };
    for (const auto& c : cases) {
        TestContext context;
        const PpRun run = Preprocess(context, c.text);
        EXPECT_EQ(run.result, mivRC::BAD_STRING);
        EXPECT_EQ(context.errorOffset, c.offset);
        EXPECT_EQ(context.errorLength, 1u);
        EXPECT_EQ(context.errorFlag, 1);
    }
    // Quotes inside a comment block are never examined.
    TestContext context;
    EXPECT_EQ(Preprocess(context, u"[* don't *] a").result, 0u);
}

TEST(MivPreprocessor, DirectivesInsideStringsAreText) {
    TestContext context;
    context.definitions.Define(u"A", u"", 0);
    // Active text: copied. Inactive text: passed over, so the "::endif"
    // inside the string does not close the branch.
    const PpRun run = Preprocess(context,
                               u"\"::endif\" ::ifdef B ::then '::endif ::else' ::endif x");
    ASSERT_EQ(run.result, 0u) << context.errorOffset;
    EXPECT_EQ(Visible(run.output), u"\"::endif\"x");
}

TEST(MivPreprocessor, UnknownDirectiveInActiveTextFails) {
    const struct {
        const char16_t* text;
        mivResult result;
        uint32_t offset, length;
    } cases[] = {
        {u"a ::foo b", mivRC::BAD_PP_COMMAND, 2, 5},
        {u"x ::define A 1", mivRC::BAD_PP_COMMAND, 2, 8},  // not at a line start
        {u"::define\tA 1", mivRC::BAD_PP_COMMAND, 0, 8},   // TAB instead of blank
        {u"::define   \nx", mivRC::BAD_PP_COMMAND, 0, 8},  // no name
        {u"::includex \"a\"", mivRC::BAD_PP_COMMAND, 0, 10},
        {u"::include", mivRC::BAD_PP_COMMAND, 0, 9},
        {u"::include a", mivRC::BAD_STRING, 10, 1},
        {u"::include \"a\"b", mivRC::BAD_STRING, 10, 4},
        {u"::include \"a", mivRC::BAD_STRING, 10, 1},  // pre-scan: open string
        {u"a:::b", mivRC::BAD_PP_COMMAND, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::String(c.text).ToUtf8());
        TestContext context;
        const PpRun run = Preprocess(context, c.text);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(context.errorOffset, c.offset);
        EXPECT_EQ(context.errorLength, c.length);
    }
    // Unknown words in inactive text are ignored; single colons are text.
    TestContext context;
    const PpRun run = Preprocess(context, u"::ifdef X ::then ::foo ::endif INT:5 :A:");
    EXPECT_EQ(run.result, 0u);
    EXPECT_EQ(Visible(run.output), u"INT:5:A:");
}

// ---------------------------------------------------------------------------
// Definitions

TEST(MivPreprocessorDefine, LineDefinitionsAreMadeAndBlanked) {
    TestContext context;
    const std::u16string text =
        u"::define A  1 2\n   ::define B 'x y'\n\t::define C\nuse";
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Value(context.definitions, u"A"), u"1\t2");
    EXPECT_EQ(Value(context.definitions, u"B"), u"'x y'");
    EXPECT_EQ(Value(context.definitions, u"C"), u"");
    EXPECT_EQ(Visible(run.output), u"use");
    // The value offset is where the value was written in the source.
    EXPECT_EQ(context.definitions.ValueOffset(context.definitions.Find(u"A")), 12u);
    EXPECT_EQ(context.definitions.ValueOffset(context.definitions.Find(u"B")), 30u);
}

// Indentation of every length around the eight-unit steps, of blanks,
// TABs and other white space, before text, a string, a directive, a
// definition, a line break and the end: every unit of white space becomes a
// TAB and nothing after the indentation changes (the unit-by-unit rule),
// and a definition after any indentation is made.
TEST(MivPreprocessor, IndentationOfEveryLengthAsUnitByUnit) {
    const std::u16string kinds[] = {u" ", u"\t", u" \t", u"\t \t ", u"  \v", u" \f ", u" \x3000 "};
    const std::u16string afters[] = {u"ab c",     u"x\v y",  u"\"s  t\" u", u"'q  r'",  u"[* c  d *] e",
                                     u"::ifdef Z ::then k ::endif", u"\n  z", u"\r\n w", u"",  u"\x3000v"};
    for (const std::u16string& kind : kinds) {
        for (size_t length = 0; length <= 26; ++length) {
            std::u16string indent;
            while (indent.size() < length) indent += kind;
            indent.resize(length);
            for (const std::u16string& after : afters) {
                // On the first line, after a line break, and after a line of text.
                for (const std::u16string& before : {std::u16string(), std::u16string(u"p\n"),
                                                     std::u16string(u"q r;\r\n")}) {
                    const std::u16string text = before + indent + after;
                    TestContext context;
                    const PpRun run = Preprocess(context, text);
                    SCOPED_TRACE(std::string(length, '.') + " kind " + std::to_string(kind.size()) +
                                 " after " + std::to_string(&after - afters));
                    ASSERT_EQ(run.result, 0u);
                    ASSERT_EQ(run.output.size(), text.size());
                    for (size_t i = 0; i < before.size() + indent.size(); ++i)
                        EXPECT_EQ(run.output[i], plat::IsSpace(text[i]) ? u'\t' : text[i]) << i;
                    // What follows the indentation is preprocessed as on its own.
                    TestContext alone;
                    const PpRun rest = Preprocess(alone, after);
                    if (after.empty() || plat::IsSpace(after[0])) continue;
                    EXPECT_EQ(run.output.substr(before.size() + indent.size()), rest.output);
                }
            }
            TestContext context;
            const std::u16string text = u"a\n" + indent + u"::define D 1 2\nb";
            const PpRun run = Preprocess(context, text);
            ASSERT_EQ(run.result, 0u);
            EXPECT_EQ(Value(context.definitions, u"D"), u"1\t2") << length;
            EXPECT_EQ(Visible(run.output), u"ab") << length;
            EXPECT_EQ(context.definitions.ValueOffset(context.definitions.Find(u"D")), 2 + length + 11) << length;
        }
    }
}

TEST(MivPreprocessorDefine, BackslashContinuesTheValue) {
    TestContext context;
    const PpRun run = Preprocess(context, u"::define L a \\\n b \\\r\n c\nrest");
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Value(context.definitions, u"L"), u"a\t\t\t\tb\t\t\t\t\tc");
    EXPECT_EQ(Visible(run.output), u"rest");
    EXPECT_EQ(run.output.size(), 28u);
}

TEST(MivPreprocessorDefine, SecondDefinitionReplacesTheValue) {
    TestContext context;
    ASSERT_EQ(Preprocess(context, u"::define A 1\n::define A 22\n").result, 0u);
    EXPECT_EQ(context.definitions.GetCount(), 1);
    EXPECT_EQ(Value(context.definitions, u"A"), u"22");
    EXPECT_EQ(context.definitions.ValueOffset(0), 24u);
}

TEST(MivPreprocessorDefine, DefinitionInInactiveBranchIsNotMade) {
    TestContext context;
    context.files[u"inc"] = u"::define FROM_INC 1";
    const PpRun run = Preprocess(context,
                               u"::ifdef NOPE ::then\n::define X 1\n::include \"inc\"\n::endif\n");
    ASSERT_EQ(run.result, 0u);
    EXPECT_LT(context.definitions.Find(u"X"), 0);
    EXPECT_LT(context.definitions.Find(u"FROM_INC"), 0);
    EXPECT_EQ(context.loads, 0);
    EXPECT_EQ(context.inclusions.GetCount(), 0);
}

TEST(MivDefinitions, NormalisedValues) {
    const struct {
        const char16_t* value;
        const char16_t* normalised;
    } cases[] = {
        {u"a b\tc", u"a\tb\tc"},
        {u"\"a b\\\nc\"", u"\"a b\\\nc\""},  // double-quoted: unchanged
        {u"'a \\\nb' c", u"'a \r\nb'\tc"},   // backslash before LF -> CR inside ''
        {u"x[* y *]z", u"x\t\t\t\t\t\t\tz"},
        {u"a\\\nb", u"a\t\tb"},
        {u"a \"open b", u"a\t\"open b"},      // the rest stays after an open quote
        {u"[* open", u"[*\topen"},
    };
    for (const auto& c : cases) {
        mivDefinitions defs;
        defs.Define(u"N", c.value, 0);
        EXPECT_EQ(Value(defs, u"N"), std::u16string(c.normalised));
    }
}

TEST(MivDefinitions, FindIsExactAndCaseSensitive) {
    mivDefinitions defs;
    defs.Define(u"ab", u"1", 3);
    defs.Define(u"ba", u"2", 4);  // same character sum
    defs.Define(u"AB", u"3", 5);
    EXPECT_EQ(defs.Find(u"ab"), 0);
    EXPECT_EQ(defs.Find(u"ba"), 1);
    EXPECT_EQ(defs.Find(u"AB"), 2);
    EXPECT_EQ(defs.Find(u"Ab"), -1);
    EXPECT_EQ(defs.Find(u"abc", 2), 0);  // the first name-length characters
    EXPECT_EQ(defs.EntryAt(1)->hash, qelUtilities::HashName(u"ba"));
    EXPECT_EQ(defs.ValueOffset(2), 5u);
    EXPECT_EQ(defs.ValueText(7).GetLength(), 0);
    defs.Clear();
    EXPECT_EQ(defs.GetCount(), 0);
    EXPECT_EQ(defs.Find(u"ab"), -1);
    defs.Define(u"ab", u"x", 0);
    EXPECT_EQ(defs.Find(u"ab"), 0);
}

TEST(MivDefinitions, ManyDefinitionsStayFindable) {
    mivDefinitions defs;
    for (int i = 0; i < 5000; ++i) {
        const std::u16string name = u"N" + plat::String::Format(u"%ld", i).ToStd();
        defs.Define(name, name, static_cast<uint32_t>(i));
    }
    for (int i = 0; i < 5000; i += 97) {
        const std::u16string name = u"N" + plat::String::Format(u"%ld", i).ToStd();
        const int32_t index = defs.Find(name);
        ASSERT_EQ(index, i);
        EXPECT_EQ(defs.ValueText(index).ToStd(), name);
    }
}

TEST(MivDefinitions, ReferencesThatReferToThemselvesAreRefused) {
    mivDefinitions defs;
    defs.Define(u"A", u":B:", 0);
    defs.Define(u"B", u":A:", 0);
    {
        mivDefinitionReference a(defs, 0);
        ASSERT_TRUE(a.Entered());
        mivDefinitionReference b(defs, 1);
        ASSERT_TRUE(b.Entered());
        mivDefinitionReference again(defs, 0);  // A -> B -> A
        EXPECT_FALSE(again.Entered());
        EXPECT_EQ(defs.GetReferenceDepth(), 2);
    }
    EXPECT_EQ(defs.GetReferenceDepth(), 0);
    // The chain is bounded even through distinct definitions.
    for (int32_t i = 0; i < mivDefinitions::kMaxReferenceDepth; ++i)
        ASSERT_TRUE(defs.EnterReference(i + 100));
    EXPECT_FALSE(defs.EnterReference(999));
    for (int32_t i = 0; i < mivDefinitions::kMaxReferenceDepth; ++i) defs.LeaveReference();
    EXPECT_EQ(defs.GetReferenceDepth(), 0);
    EXPECT_EQ(mivDefinitions::kRecursiveReference, mivRC::BAD_PPNAME);
    // An exception leaving the scope ends the reference too.
    try {
        mivDefinitionReference a(defs, 0);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(defs.GetReferenceDepth(), 0);
}

// ---------------------------------------------------------------------------
// Conditionals

struct ChainCase {
    const char16_t* defined;  // blank-separated
    const char16_t* visible;
};

void DefineAll(mivCompileContext& context, const char16_t* names) {
    qelFieldString list(names);
    for (int n = 1; n <= list.CountFields(); ++n)
        context.definitions.Define(list.GetFields(n, 1).View(), u"", 0);
}

TEST(MivPreprocessorConditions, IfdefElsedefElseChain) {
    const std::u16string text =
        u"::ifdef A ::then X ::elsedef B ::then Y ::else Z ::endif end";
    const ChainCase cases[] = {
        {u"A", u"Xend"}, {u"A B", u"Xend"}, {u"B", u"Yend"}, {u"", u"Zend"}, {u"C", u"Zend"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(plat::String(c.defined).ToUtf8());
        TestContext context;
        DefineAll(context, c.defined);
        const PpRun run = Preprocess(context, text);
        ASSERT_EQ(run.result, 0u);
        EXPECT_EQ(Visible(run.output), c.visible);
        EXPECT_EQ(run.output.size(), text.size());
    }
}

TEST(MivPreprocessorConditions, NestedConditionalsFollowTheEnclosingBranch) {
    const std::u16string text =
        u"::ifdef A ::then a ::ifdef B ::then b ::else nb ::endif ::else "
        u"na ::ifdef B ::then x ::else y ::endif ::endif .";
    const ChainCase cases[] = {
        {u"A B", u"ab."}, {u"A", u"anb."}, {u"B", u"nax."}, {u"", u"nay."},
    };
    for (const ChainCase& c : cases) {
        TestContext context;
        DefineAll(context, c.defined);
        const PpRun run = Preprocess(context, text);
        ASSERT_EQ(run.result, 0u);
        EXPECT_EQ(Visible(run.output), c.visible) << plat::String(c.defined).ToUtf8();
    }
    // Deep nesting has no fixed limit.
    std::u16string deep;
    for (int i = 0; i < 5000; ++i) deep += u"::ifdef A ::then ";
    deep += u"core ";
    for (int i = 0; i < 5000; ++i) deep += u"::endif ";
    TestContext context;
    DefineAll(context, u"A");
    const PpRun run = Preprocess(context, deep);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Visible(run.output), u"core");
}

TEST(MivPreprocessorConditions, ConditionExpressions) {
    const struct {
        const char16_t* condition;
        bool value;
    } cases[] = {
        {u"A", true},
        {u"Z", false},
        {u"&not Z", true},
        {u"&not A", false},
        {u"&and ( A B )", true},
        {u"&and ( A Z )", false},
        {u"&or ( Z Y )", false},
        {u"&or ( Z A )", true},
        {u"&not &and ( A B )", false},
        {u"&and ( A &or ( Z B ) &not Z )", true},
        {u"&or ( A B C )", true},
        {u"&or ( A B,x ] )", true},       // short circuit: the rest is not examined
        {u"&and ( Z &bad ( ) )", false},  // likewise after a false operand
        {u"&and\n(\nA\r\nB\n)", true},    // fields split at line breaks too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::String(c.condition).ToUtf8());
        TestContext context;
        DefineAll(context, u"A B C");
        const std::u16string text = u"::ifdef " + std::u16string(c.condition) + u" ::then T ::else F ::endif";
        const PpRun run = Preprocess(context, text);
        ASSERT_EQ(run.result, 0u) << std::hex << run.result;
        EXPECT_EQ(Visible(run.output), c.value ? u"T" : u"F");
        EXPECT_EQ(run.output.size(), text.size());
    }
}

// A text that fails with this result at this error position, with "A"
// defined.
struct ErrorCase {
    const char16_t* text;
    mivResult result;
    uint32_t offset, length;
};

template <size_t N>
void ExpectErrors(const ErrorCase (&cases)[N]) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(plat::String(c.text).ToUtf8());
        TestContext context;
        DefineAll(context, u"A");
        const PpRun run = Preprocess(context, c.text);
        EXPECT_EQ(run.result, c.result) << std::hex << run.result;
        EXPECT_EQ(context.errorOffset, c.offset);
        EXPECT_EQ(context.errorLength, c.length);
        EXPECT_EQ(context.errorFlag, 1);
    }
}

TEST(MivPreprocessorConditions, ConditionErrorsWithPositions) {
    // Positions are offsets in the text; "::ifdef " puts the condition at 8.
    const ErrorCase cases[] = {
        {u"::ifdef &and (A B) ::then", mivRC::EXPECTED_OPEN_BRAK, 13, 2},
        {u"::ifdef &and", mivRC::NO_PP_THEN, 0, 7},
        {u"::ifdef &and ::then", mivRC::EXPECTED_OPEN_BRAK, 8, 4},
        {u"::ifdef &not ( B ) ::then", mivRC::UNEXPECTED_TOK, 13, 1},
        {u"::ifdef &not ::then", mivRC::BAD_PP_OPERAND_NUM, 8, 4},
        {u"::ifdef &and ( A ) ::then", mivRC::BAD_PP_OPERAND_NUM, 8, 4},
        {u"::ifdef &or ( ) ::then", mivRC::BAD_PP_OPERAND_NUM, 8, 3},
        {u"::ifdef &and ( A B ::then", mivRC::EXPECTED_CLOSE_BRAK, 17, 1},
        {u"::ifdef &xor ( A B ) ::then", mivRC::BAD_PP_OPR, 8, 4},
        {u"::ifdef &AND ( A B ) ::then", mivRC::BAD_PP_OPR, 8, 4},
        {u"::ifdef A(B) ::then", mivRC::UNEXPECTED_TOK, 8, 4},
        {u"::ifdef A;B ::then", mivRC::UNEXPECTED_TOK, 8, 3},
        {u"::ifdef A B ::then", mivRC::EXPECTED_THEN, 10, 1},
        {u"::ifdef ::then x ::endif", mivRC::BAD_PP_OPERAND_NUM, 8, 0},
        {u"::ifdef A", mivRC::NO_PP_THEN, 0, 7},
        {u"::ifdef A ::else ::then", mivRC::NO_PP_THEN, 0, 7},
        {u"::ifdef A ::thenX", mivRC::BAD_PP_THEN, 10, 7},
        {u"::ifdef Z ::then x ::elsedef B ::thenY", mivRC::BAD_PP_THEN, 31, 7},
        {u"::ifdef Z ::then x ::elsedef ::endif", mivRC::NO_PP_THEN, 19, 9},
        // After a taken branch the "::elsedef" condition is not examined.
        {u"::ifdef A ::then x ::elsedef &bad ::then y", mivRC::MISSING_ENDIF, 19, 9},
    };
    ExpectErrors(cases);
}

TEST(MivPreprocessorConditions, DeeplyNestedConditionIsRefused) {
    std::u16string condition;
    for (int i = 0; i < 100000; ++i) condition += u"&not ";
    condition += u"A";
    TestContext context;
    const PpRun run = Preprocess(context, u"::ifdef " + condition + u" ::then x ::endif");
    EXPECT_EQ(run.result, mivRC::BAD_PP_OPR);
    EXPECT_EQ(context.errorOffset,
              8u + 5u * static_cast<uint32_t>(mivCompileContext::kMaxConditionDepth));
    // Within the bound it evaluates.
    condition.clear();
    for (int i = 0; i < 100; ++i) condition += u"&not ";
    TestContext ok;
    DefineAll(ok, u"A");
    const PpRun run2 = Preprocess(ok, u"::ifdef " + condition + u"A ::then x ::else y ::endif");
    ASSERT_EQ(run2.result, 0u);
    EXPECT_EQ(Visible(run2.output), u"x");
}

TEST(MivPreprocessorConditions, LongOperandListsAreLinear) {
    std::u16string condition = u"&and ( ";
    for (int i = 0; i < 20000; ++i) condition += u"&or ( Z A ) ";
    condition += u")";
    TestContext context;
    DefineAll(context, u"A");
    const PpRun run = Preprocess(context, u"::ifdef " + condition + u" ::then x ::endif");
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Visible(run.output), u"x");
}

TEST(MivPreprocessorConditions, MisplacedDirectives) {
    const ErrorCase cases[] = {
        {u"x ::then", mivRC::UNEXPECTED_THEN, 2, 6},
        {u"::ifdef A ::then ::then", mivRC::UNEXPECTED_THEN, 17, 6},
        {u"::else", mivRC::UNEXPECTED_ELSE, 0, 6},
        {u"::ifdef A ::then ::else ::else", mivRC::UNEXPECTED_ELSE, 24, 6},
        {u"::elsedef A ::then", mivRC::UNEXPECTED_ELSEDEF, 0, 9},
        {u"::ifdef A ::then ::else ::elsedef A ::then", mivRC::UNEXPECTED_ELSEDEF, 24, 9},
        {u"::endif", mivRC::TOO_MANY_ENDIF, 0, 7},
        {u"::ifdef A ::then ::endif ::endif", mivRC::TOO_MANY_ENDIF, 25, 7},
        // In an inactive branch the inner "::ifdef" never reaches "::then".
        {u"::ifdef Z ::then ::ifdef A ::endif ::endif", mivRC::TOO_MANY_ENDIF, 27, 7},
        // Text ends inside a conditional: the open directive is shown.
        {u"::ifdef A ::then x", mivRC::MISSING_ENDIF, 0, 7},
        {u"::ifdef A ::then x ::elsedef B ::then", mivRC::MISSING_ENDIF, 19, 9},
        {u"::ifdef A ::then ::ifdef Z ::then ::endif", mivRC::MISSING_ENDIF, 0, 7},
    };
    ExpectErrors(cases);
}

TEST(MivPreprocessorConditions, DefinitionsAfterElseLineStart) {
    for (bool defined : {true, false}) {
        TestContext context;
        if (defined) DefineAll(context, u"A");
        const PpRun run = Preprocess(context,
                                   u"::ifdef A ::then\n::define X 1\n::else\n::define X 2\n"
                                   u"::endif\n:X:");
        ASSERT_EQ(run.result, 0u);
        EXPECT_EQ(Value(context.definitions, u"X"), defined ? u"1" : u"2");
        EXPECT_EQ(Visible(run.output), u":X:");
    }
}

// ---------------------------------------------------------------------------
// Inclusions

TEST(MivPreprocessorInclude, BaseContextIncludesNothing) {
    mivCompileContext context;
    const std::u16string text = u"a ::include \"x.inc\" b";
    qelByteBuffer output;
    ASSERT_EQ(context.Preprocess(output, context.definitions, context.inclusions, text.c_str()),
              0u);
    EXPECT_EQ(output.GetLength() / 2, text.size());
    ASSERT_EQ(context.inclusions.GetCount(), 1);
    const mivInclusionEntry* entry = context.inclusions.EntryAt(0);
    EXPECT_EQ(entry->fileName, u"x.inc");
    EXPECT_EQ(entry->startOffset, 19u);
    EXPECT_EQ(entry->endOffset, 19u);
    EXPECT_STREQ(reinterpret_cast<const char*>(entry->GetText()), "");
}

TEST(MivPreprocessorInclude, IncludedTextIsSplicedAndRecorded) {
    TestContext context;
    context.files[u"one"] = u"::define D 7\nin1 ::include \"two\" end1";
    context.files[u"two"] = u"in2";
    const std::u16string text = u"a ::include \"one\"  :D: ::include \"two\" z";
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Visible(run.output), u"ain1in2end1:D:in2z");
    // Output: main text, plus every included text.
    EXPECT_EQ(run.output.size(), text.size() + 37u + 3u + 3u);
    // The definition made in the included file stays visible; its value
    // offset lies in the expanded text.
    EXPECT_EQ(Value(context.definitions, u"D"), u"7");
    EXPECT_EQ(context.definitions.ValueOffset(context.definitions.Find(u"D")), 17u + 11u);

    ASSERT_EQ(context.inclusions.GetCount(), 3);
    const mivInclusionEntry* one = context.inclusions.EntryAt(0);
    const mivInclusionEntry* inner = context.inclusions.EntryAt(1);
    const mivInclusionEntry* two = context.inclusions.EntryAt(2);
    EXPECT_EQ(one->fileName, u"one");
    EXPECT_EQ(one->startOffset, 17u);
    EXPECT_EQ(one->endOffset, 17u + 37u + 3u);
    EXPECT_EQ(inner->startOffset, 17u + 32u);
    EXPECT_EQ(inner->endOffset, 17u + 35u);
    EXPECT_EQ(two->startOffset, 38u + 40u);
    EXPECT_EQ(std::u16string(one->GetText()), context.files[u"one"]);
    EXPECT_EQ(context.ChainDepth(), 0u);

    // The source map: an offset inside the inner inclusion maps to "two".
    auto at = mivCompileContext::LocateInInclusions(inner->startOffset + 1, context.inclusions);
    EXPECT_EQ(at.fileName, u"two");
    EXPECT_EQ(at.offset, 1u);
    // After the inner inclusion, inside "one": its length is subtracted.
    at = mivCompileContext::LocateInInclusions(inner->endOffset + 1, context.inclusions);
    EXPECT_EQ(at.fileName, u"one");
    EXPECT_EQ(at.offset, 32u + 1u);
    // In the main text after both: both top-level inclusions subtracted.
    at = mivCompileContext::LocateInInclusions(two->endOffset, context.inclusions);
    EXPECT_EQ(at.fileName, u"");
    EXPECT_EQ(at.offset, text.size() - 2);
    EXPECT_EQ(run.output[two->endOffset + 1], u'z');
}

TEST(MivPreprocessorInclude, IncludeInCommentOrStringIsNotExpanded) {
    TestContext context;
    context.files[u"x"] = u"X";
    const PpRun run =
        Preprocess(context, u"[* ::include \"x\" *] '::include \"x\"' \"::include \\\"x\\\"\"");
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(context.loads, 0);
}

TEST(MivPreprocessorInclude, LoadFailurePassesThroughWithTheDirective) {
    TestContext context;
    const PpRun run = Preprocess(context, u"ab ::include \"nowhere\" cd");
    EXPECT_EQ(run.result, mivRC::NO_INCL_FILE);
    EXPECT_EQ(context.errorOffset, 3u);
    EXPECT_EQ(context.errorLength, 19u);
    ASSERT_EQ(context.inclusions.GetCount(), 1);
    EXPECT_EQ(context.inclusions.EntryAt(0)->startOffset, 22u);
    EXPECT_EQ(context.inclusions.EntryAt(0)->endOffset, 22u);
}

TEST(MivPreprocessorInclude, ErrorsInsideAnInclusionKeepTheirPosition) {
    TestContext context;
    context.files[u"bad"] = u"12 ::bogus";
    context.files[u"open"] = u"::ifdef A ::then";
    PpRun run = Preprocess(context, u"x ::include \"bad\"");
    EXPECT_EQ(run.result, mivRC::BAD_PP_COMMAND);
    EXPECT_EQ(context.errorOffset, 17u + 3u);
    EXPECT_EQ(context.ChainDepth(), 0u);
    // An included file must close its own conditionals.
    TestContext second;
    second.files = context.files;
    run = Preprocess(second, u"::ifdef B ::then ::include \"open\" ::endif");
    EXPECT_EQ(run.result, 0u);  // B undefined: nothing included
    run = Preprocess(second, u"::ifdef &not B ::then ::include \"open\" ::endif");
    EXPECT_EQ(run.result, mivRC::MISSING_ENDIF);
    EXPECT_EQ(second.errorOffset, 38u);
}

TEST(MivPreprocessorInclude, SelfInclusionIsRefused) {
    const struct {
        std::map<std::u16string, std::u16string> files;
        const char16_t* text;
        uint32_t offset;
    } cases[] = {
        {{{u"self", u"a ::include \"self\""}}, u"::include \"self\"", 16u + 2u},
        {{{u"a", u"::include \"b\""}, {u"b", u"x ::include \"a\""}}, u"::include \"a\"", 13u + 13u + 2u},
    };
    for (const auto& c : cases) {
        TestContext context;
        context.files = c.files;
        const PpRun run = Preprocess(context, c.text);
        EXPECT_EQ(run.result, mivRC::BAD_INCL_FILE);
        EXPECT_EQ(context.errorOffset, c.offset);
        EXPECT_EQ(context.ChainDepth(), 0u);
    }
    // The same file twice side by side is no recursion.
    TestContext context;
    context.files[u"x"] = u"X";
    const PpRun run = Preprocess(context, u"::include \"x\" ::include \"x\"");
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(Visible(run.output), u"XX");
}

TEST(MivPreprocessorInclude, InclusionDepthIsBounded) {
    TestContext context;
    const int levels = mivCompileContext::kMaxInclusionDepth + 5;
    for (int i = 0; i < levels; ++i) {
        context.files[u"f" + plat::String::Format(u"%ld", i).ToStd()] =
            u"::include \"f" + plat::String::Format(u"%ld", i + 1).ToStd() + u"\"";
    }
    const PpRun run = Preprocess(context, u"::include \"f0\"");
    EXPECT_EQ(run.result, mivRC::BAD_INCL_FILE);
    EXPECT_EQ(context.inclusions.GetCount(), mivCompileContext::kMaxInclusionDepth + 1);
    EXPECT_EQ(context.ChainDepth(), 0u);
}

// ---------------------------------------------------------------------------
// Robustness

TEST(MivPreprocessorRobustness, ManyUnclosedCommentBlocks) {
    std::u16string text;
    for (int i = 0; i < 200000; ++i) text += u"[*";
    text += u" x";
    TestContext context;
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(run.output.size(), text.size());
}

TEST(MivPreprocessorRobustness, LargeTextGrowsTheOutputOnce) {
    std::u16string text;
    for (int i = 0; i < 20000; ++i) text += u"INT:1;\n";
    TestContext context;
    qelByteBuffer output;
    ASSERT_EQ(context.Preprocess(output, context.definitions, context.inclusions, text.c_str()),
              0u);
    EXPECT_EQ(output.GetLength(), text.size() * 2);
    EXPECT_EQ(output.growStep, 100000u);
}

// ---------------------------------------------------------------------------
// The compile context's helpers

TEST(MivCompileContext, InitialState) {
    mivCompileContext context;
    EXPECT_EQ(context.flags, 0u);
    EXPECT_EQ(context.execute, 1);
    EXPECT_EQ(context.hooks, 0);
    EXPECT_EQ(context.sourceIndex, -1);
    EXPECT_EQ(context.errorOffset, 0u);
    EXPECT_EQ(context.GetInterpreter(), nullptr);
    EXPECT_EQ(context.currentParseList, nullptr);
    EXPECT_EQ(context.currentText, nullptr);
    EXPECT_TRUE(context.predefinedNames.IsEmpty());
}

TEST(MivCompileContext, AppendNormalizedText) {
    qelByteBuffer buffer;
    buffer.AppendText(u"ab");
    mivCompileContext::AppendNormalizedText(buffer, u"x\r\ny\rz\n\n");
    ASSERT_EQ(buffer.GetLength(), (2u + 8u) * 2u);
    EXPECT_EQ(std::u16string(buffer.GetText(), 10), std::u16string(u"abx\ny\nz\n\n\0", 10));
}

TEST(MivCompileContext, LineAt) {
    mivCompileContext context;
    const char16_t* text = u"a\nb\n\nc";
    EXPECT_EQ(context.LineAt(text, 0), 1);
    EXPECT_EQ(context.LineAt(text, 1), 2);  // a line feed at the offset counts
    EXPECT_EQ(context.LineAt(text, 2), 2);
    EXPECT_EQ(context.LineAt(text, 5), 4);
    EXPECT_EQ(context.LineAt(text, 500), 4);  // stops at the zero
    EXPECT_EQ(context.LineAt(nullptr, 0), 0);
}

// The line index that stands in for a main text once it is preprocessed
// gives LineAt's answer at every offset, past the end included.
TEST(MivCompileContext, LineIndexAnswersAsLineAt) {
    struct Indexing : mivCompileContext {
        using mivCompileContext::IndexedLineAt;
        using mivCompileContext::IndexLines;
    };
    const std::u16string texts[] = {u"", u"a", u"\n", u"a\nb\n\nc", u"\n\n\nx\n",
                                    u"ab\tc\n d\n\n\ne f\n"};
    for (const std::u16string& text : texts) {
        Indexing context;
        context.IndexLines(text.c_str(), false);
        for (uint32_t offset = 0; offset < text.size() + 3; ++offset)
            EXPECT_EQ(context.IndexedLineAt(offset), context.LineAt(text.c_str(), offset))
                << "offset " << offset << " of a text of " << text.size();
    }
}

TEST(MivCompileContext, LineAtOffsetUsesTheFileOfTheOffset) {
    TestContext context;
    context.files[u"inc"] = u"i1\ni2\ni3";
    const std::u16string main = u"m1\n::include \"inc\"\nm3";
    qelByteBuffer normalized;
    mivCompileContext::AppendNormalizedText(normalized, main.c_str());
    context.currentText = normalized.GetText();
    const PpRun run = Preprocess(context, main);
    ASSERT_EQ(run.result, 0u);
    const uint32_t start = context.inclusions.EntryAt(0)->startOffset;
    EXPECT_EQ(context.LineAtOffset(0), 1);
    EXPECT_EQ(context.LineAtOffset(start + 4), 2);       // "i2" in the included file
    EXPECT_EQ(context.LineAtOffset(start + 7), 3);
    EXPECT_EQ(context.LineAtOffset(start + 8 + 2), 3);   // "m3" in the main text
    EXPECT_NE(context.FindInclusionText(u"inc"), nullptr);
    EXPECT_EQ(context.FindInclusionText(u"INC"), nullptr);
}

TEST(MivCompileContext, DefaultLoadInclusionGivesAnEmptyText) {
    mivCompileContext context;
    qelByteBuffer output;
    output.AppendText(u"old");
    EXPECT_EQ(context.LoadInclusion(output, u"x", 1), 0u);
    EXPECT_EQ(output.GetLength(), 2u);
    EXPECT_EQ(output.GetText()[0], 0);
}

// The quote check before the main pass pairs quotes over the whole text;
// the main pass meets strings where a definition line took a quote the
// check paired, in inactive text, beside comment blocks: each is as long
// as its own quotes make it.
TEST(MivCompileContext, StringsKeepTheirLengthsWhereverTheyStart) {
    struct Case {
        std::u16string text;
        mivResult result;
        std::u16string visible;
    };
    const Case cases[] = {
        // The quotes of the definitions pair with those of the line between
        // them in the check; the main pass reads "c" as the string.
        {u"::define Q 5\"\nx := \"c\" ;\n::define R 6\"\n", 0, u"x:=\"c\";"},
        {u"::define Q 5\"\nx := \"c\" ; y := 'd e' ;\n::define R 6\"\nz := \"f g\" ;\n", 0,
         u"x:=\"c\";y:='d e';z:=\"f g\";"},
        {u"::define S \"v w\"\nw := S ; u := \"S\" ;\n", 0, u"w:=S;u:=\"S\";"},
        // Strings in inactive text hold what would be directives.
        {u"::ifdef NOPE ::then\ns := \"::endif\" ;\n::endif\nt := 'a' ;\n", 0, u"t:='a';"},
        {u"::ifdef NOPE ::then\ns := '::else' ;\n::else\nt := \"::endif\" ;\n::endif\n", 0,
         u"t:=\"::endif\";"},
        // Comment blocks beside strings, and inside them.
        {u"a := \"x\"[* \" *]b := '[* y *]' ;\n", 0, u"a:=\"x\"b:='[* y *]';"},
        {u"a := 'p'[* c *] ; b := \"q\"[** ' **] ;\n", 0, u"a:='p';b:=\"q\";"},
        // A quote followed by U+00AF stays inside the string.
        {u"b := 'it'\u00AFs' ; c := 'd' ;\n", 0, u"b:='it'\u00AFs';c:='d';"},
        // Escapes, and strings over line ends.
        {u"e := \"a\\\"b\" ; f := \"x\ny\" ;\n", 0, u"e:=\"a\\\"b\";f:=\"x\ny\";"},
        // A string left open.
        {u"g := \"h\" ; i := \"j ;\n", mivRC::BAD_STRING, u""},
    };
    for (const Case& c : cases) {
        TestContext context;
        const PpRun run = Preprocess(context, c.text);
        const std::string shown = plat::String(c.text.c_str()).ToUtf8();
        EXPECT_EQ(run.result, c.result) << shown;
        if (c.result != 0) continue;
        EXPECT_EQ(run.output.size(), c.text.size()) << shown;
        EXPECT_EQ(Visible(run.output), c.visible) << shown;
    }
}

// Active text is copied eight units a step where all eight are plain: every
// ASCII unit that is no quote, line break or "::" at every place of a step
// (and of the units after it, which the unit loop copies) must come out as
// copying unit by unit makes it: blanks, TABs, VT and FF as TABs, a lone ":"
// and every other unit as itself.
TEST(MivCompileContext, ActiveTextCopiesEveryAsciiUnitAsItself) {
    auto expected = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' ? u'\t' : c;
    };
    for (char16_t c = 1; c < 0x80; ++c) {
        if (c == u'"' || c == u'\'' || c == u'\n' || c == u'\r') continue;
        for (size_t at = 1; at < 26; ++at) {
            // A run long enough for several steps, the unit at every place
            // of the first ones, a second one further on.
            std::u16string text(40, u'a');
            text[at] = c;
            text[at + 11] = c;
            if (c == u':') text[at + 12] = u'b';
            TestContext context;
            const PpRun run = Preprocess(context, text);
            ASSERT_EQ(run.result, 0u) << static_cast<int>(c) << " at " << at;
            std::u16string want;
            for (char16_t u : text) want.push_back(expected(u));
            EXPECT_EQ(run.output, want) << static_cast<int>(c) << " at " << at;
        }
    }
    // Strings and line breaks among plain units stop a step where they lie.
    TestContext context;
    const std::u16string text = u"abcdefgh ijk\vlm\fn:o 'p q' rs\ttu \"v\tw\" xyz\nabcdefghijkl";
    const PpRun run = Preprocess(context, text);
    ASSERT_EQ(run.result, 0u);
    EXPECT_EQ(run.output, u"abcdefgh\tijk\tlm\tn:o\t'p q'\trs\ttu\t\"v\tw\"\txyz\tabcdefghijkl");
}

}  // namespace
