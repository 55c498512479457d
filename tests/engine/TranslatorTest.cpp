// The XMIV translator: token table and word lists, the pattern and template
// languages, wrapping of source texts, line numbers, inclusions, the source
// marker, comments and directives, and the compile driver with its hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Interpreter.h"
#include "engine/Object.h"
#include "engine/ObjectStack.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "engine/TranslatorPatterns.h"
#include "foundation/FatalError.h"
#include "platform/MessageBox.h"
#include "platform/String.h"
#include "tests/TempDir.h"

namespace {

const std::u16string kMarker = u"[*::10XMIV-SOURCE-V1::*]\n";
constexpr char16_t kXmivLine[] = u"\nCMD:@@XMIV-V1@@;\n";
constexpr char16_t kMivLine[] = u"\nCMD:@@MIV-V1@@;\n";

std::u16string Wrap(mivTranslator& t, const std::u16string& text) {
    qelByteBuffer buffer;
    t.WrapSourceText(buffer, text.c_str());
    return std::u16string(buffer.GetText());
}

std::string Dump(const mivParseList& tree, bool skipMarkers = true) {
    return mivTranslator::DumpTree(tree, skipMarkers).ToUtf8();
}

// A tree from MIV text (TAB separated), brackets paired, no passes.
struct Tree {
    mivTranslator translator;
    mivParseList list;
    explicit Tree(const std::u16string& text) {
        EXPECT_EQ(translator.mivCompileContext::CompileText(&list, text.c_str(), translator.definitions), 0u);
        for (uint16_t code : {uint16_t{35}, uint16_t{36}, uint16_t{37}}) list.PairNodes(code, 1, code, 2);
    }
    qelNode* At(uint32_t n) { return list.NodeAt(n); }
};

// ------------------------------------------------------------ the tables

TEST(Translator, TokenTableHas41RowsInOrder) {
    mivTranslator t;
    EXPECT_EQ(t.tokenTable.GetCount(), 41);
    EXPECT_EQ(std::u16string_view(mivTokenTableRows[0].text), u"((");
    EXPECT_EQ(mivTokenTableRows[0].code, 100u << 16 | 1);
    EXPECT_EQ(std::u16string_view(mivTokenTableRows[14].text), u"@=\u00A4");
    EXPECT_EQ(mivTokenTableRows[14].code, 101u << 16 | 34);
    EXPECT_EQ(std::u16string_view(mivTokenTableRows[40].text), u"when\u00A4");
    EXPECT_EQ(mivTokenTableRows[40].code, 101u << 16 | 14);
    EXPECT_EQ(mivTokenTableRows[41].text, nullptr);
}

TEST(Translator, PatternTexts) {
    EXPECT_EQ(std::char_traits<char16_t>::length(mivTranslatorText(mivXT::CheckDo)), 552u);
    EXPECT_EQ(mivTranslator::ElementLength(u"[\u201C((\u201D\u201C))\u201D]"), 10);
    EXPECT_EQ(mivTranslator::ElementLength(u"(N(P)N)V"), 7);
    EXPECT_EQ(mivTranslator::ElementLength(u"{N}"), 3);
    EXPECT_EQ(mivTranslator::ElementLength(u"\u201C:=\u201DN"), 4);
    EXPECT_EQ(mivTranslator::ElementLength(u"N"), 0);
}

TEST(Translator, IdentifiersAndReservedWords) {
    struct Case {
        const char16_t* word;
        bool identifier;
        bool reserved;
    };
    static const Case kCases[] = {
        {u"abc", true, false},   {u"a_1", true, false},    {u"_x", true, false},
        {u"_", true, false},     {u"@1", true, false},     {u"@_a", true, false},
        {u"@", false, false},    {u"@:Add", false, false}, {u"9a", false, false},
        {u"a-b", false, false},  {u"then", false, true},   {u"void", false, true},
        {u"not", true, false},   {u"data:", false, true},  {u"fnt:", false, true},
        {u"Then", true, false},  {u"exitdo_if", false, true}, {u"nop", true, false},
    };
    for (const Case& c : kCases) {
        const auto len = static_cast<int32_t>(std::char_traits<char16_t>::length(c.word));
        EXPECT_EQ(mivTranslator::IsIdentifier(c.word, len), c.identifier) << plat::String(c.word).ToUtf8();
        EXPECT_EQ(mivTranslator::IsReservedWord(c.word, len), c.reserved) << plat::String(c.word).ToUtf8();
    }
}

// ------------------------------------------------------------ patterns

TEST(TranslatorPatterns, AlternativesFailAtTheirStart) {
    Tree tree(u"a\tb\t;");
    bool ok = true;
    qelNode* a = tree.At(1);
    EXPECT_EQ(tree.translator.MatchPattern(a, u"[\u201C:=\u201D\u201C:-\u201D]", ok), a);
    EXPECT_FALSE(ok);
}

TEST(TranslatorPatterns, RepetitionRunningOffTheTreeFails) {
    Tree tree(u"a\tb\t;");
    bool ok = true;
    tree.translator.MatchPattern(tree.At(1), u"(N)", ok);
    EXPECT_FALSE(ok);
    // A repetition that stops inside the tree succeeds where it stopped.
    qelNode* stop = tree.translator.MatchPattern(tree.At(1), u"(V N)", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(stop, tree.At(3));
}

TEST(TranslatorPatterns, LiteralsOfTheTokenTableMatchByCode) {
    Tree tree(u"x\t:=\t1\t;");
    mivTranslator& t = tree.translator;
    qelNode* assign = tree.At(2);
    EXPECT_TRUE(t.MatchLiteral(assign, u":=", 2));
    // A name with the text ":=" is not the assignment.
    static constexpr const char16_t* kName[] = {u":="};
    qelNode* name = t.Rewrite(tree.At(1), u"C", {}, kName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetType(), 24);
    EXPECT_FALSE(t.MatchLiteral(name, u":=", 2));
    // "then" is a plain name literal.
    Tree words(u"then\tthen2\t;");
    EXPECT_TRUE(words.translator.MatchLiteral(words.At(1), u"then", 4));
    EXPECT_FALSE(words.translator.MatchLiteral(words.At(2), u"then", 4));
}

// A node a template makes takes the position of the node it is made at:
// its offset and its length, also a length kept outside the node (255 units
// and more), whichever kind of node the template letter makes.
TEST(TranslatorTemplates, MadeNodesTakeTheLengthOfTheirPlace) {
    const uint32_t lengths[] = {0, 3, 254, 255, 256, 70000};
    const char16_t* const templates[] = {u"(", u")", u"[", u"]", u"{", u"}", u";", u",", u"?", u"A", u"C", u"R"};
    static constexpr const char16_t* kName[] = {u"made"};
    for (const uint32_t length : lengths) {
        for (const char16_t* const letters : templates) {
            SCOPED_TRACE(testing::Message() << length << " " << plat::String(letters).ToUtf8());
            Tree tree(u"x\ty\tz\t;");
            auto* at = static_cast<mivParseNode*>(tree.At(2));
            at->offset = 7;
            at->SetLength(length);
            ASSERT_NE(tree.translator.Rewrite(at, letters, {{5}}, kName), nullptr);
            int made = 0;
            for (qelNode* n = tree.list.First(); n != nullptr; n = n->Next()) {
                const auto* tok = static_cast<const mivParseNode*>(n);
                if (tok->offset != 7) continue;
                EXPECT_EQ(tok->Length(), length) << "code " << n->GetType();
                if (n != at) ++made;
            }
            // The node at the place is there or was replaced by the node made.
            EXPECT_GE(made, 1);
        }
    }
}

TEST(TranslatorPatterns, RecursionIsBoundedAndInversionWorks) {
    // "~{“[”~@}": success everywhere except at a "[" (where the pattern would
    // apply itself again without end; the bound ends it with failure).
    Tree tree(u"x\t[\t]\t;");
    const char16_t* pattern = u"~{\u201C[\u201D~@}";
    bool ok = false;
    tree.translator.MatchPattern(tree.At(1), pattern, ok);
    EXPECT_TRUE(ok);
    tree.translator.MatchPattern(tree.At(2), pattern, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(tree.translator.matchDepth, 0);
    EXPECT_EQ(tree.translator.outermostPattern, nullptr);
}

TEST(TranslatorPatterns, PlainSequenceRecursion) {
    Tree plain(u"[\t1\t[\t2\t]\t\"s\"\t]\t;");
    EXPECT_TRUE(plain.translator.MatchPattern(plain.At(1), mivXT::PrepPlainSequence));
    Tree named(u"[\t1\t[\ta\t]\t]\t;");
    EXPECT_FALSE(named.translator.MatchPattern(named.At(1), mivXT::PrepPlainSequence));
}

// ------------------------------------------------------------ templates

TEST(TranslatorTemplates, ReplacingTheOriginMakesTheNewNodeTheOrigin) {
    Tree tree(u"k\tx\t;");
    qelNode* r = tree.translator.Rewrite(tree.At(1), mivXT::GenLastChar, {}, {u"@:GetChar"});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, tree.At(1));
    EXPECT_EQ(Dump(tree.list), "@:GetChar x ? ;");
}

TEST(TranslatorTemplates, QuotingBrackets) {
    Tree tree(u"a\t(\tx\t)\t;");
    qelNode* close = tree.At(4);
    qelNode* open = tree.translator.Rewrite(tree.At(2), u"`");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetType(), 22);
    EXPECT_EQ(open->GetValue(), 51);
    // The label keeps the bracket's partners.
    EXPECT_EQ(open->GetForwardPartner(), close);
    EXPECT_EQ(close->GetBackwardPartner(), open);
    qelNode* closeLabel = tree.translator.Rewrite(close, u"`");
    EXPECT_EQ(closeLabel->GetValue(), 50);
    EXPECT_EQ(closeLabel->GetBackwardPartner(), open);
    EXPECT_EQ(Dump(tree.list), "a `( x `) ;");
    // A label gets "@:Defr" in front of it.
    EXPECT_EQ(tree.translator.Rewrite(open, u"`"), open);
    EXPECT_EQ(Dump(tree.list), "a @:Defr `( x `) ;");
}

TEST(TranslatorTemplates, InsertMoveSearchAndLink) {
    Tree tree(u"a\tb\tc\td\t;");
    mivTranslator& t = tree.translator;
    // "(" and ")" markers around b..c, linked by "L".
    qelNode* c = t.Rewrite(tree.At(2), u"(N)NL");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Dump(tree.list), "a (( b c )) d ;");
    EXPECT_EQ(c->GetType(), 100);
    EXPECT_EQ(c->GetBackwardPartner(), tree.At(2));
    // "S" searches item by item: from "((" the group is skipped.
    static constexpr const char16_t* kD[] = {u"d"};
    qelNode* found = t.Rewrite(tree.At(2), u"S", {}, {}, kD);
    EXPECT_EQ(found, tree.At(6));
    // "M" moves before the preceding item (the whole group).
    t.Rewrite(found, u"M");
    EXPECT_EQ(Dump(tree.list), "a d (( b c )) ;");
    // "D" at the last node leaves the tree: no node.
    EXPECT_EQ(t.Rewrite(tree.list.Last(), u"D"), nullptr);
    EXPECT_EQ(Dump(tree.list), "a d (( b c ))");
}

// ------------------------------------------------------------- wrapping

TEST(TranslatorWrap, MivTextIsFramedUnchanged) {
    mivTranslator t;
    const std::u16string text = u"x := f(a) ; [*::10XMIV-SOURCE-V1::*]\n";
    EXPECT_EQ(Wrap(t, text), kMivLine + text + kMivLine);
    // The marker needs a line feed right after it.
    const std::u16string noFeed = u"[*::10XMIV-SOURCE-V1::*] x ;";
    EXPECT_EQ(Wrap(t, noFeed), kMivLine + noFeed + kMivLine);
}

TEST(TranslatorWrap, XmivSpacing) {
    struct Case {
        const char16_t* source;
        const char16_t* wrapped;
    };
    static const Case kCases[] = {
        {u"f(x);", u"f$ (x);"},
        {u"a[1];", u"a [1];"},
        {u"(a)(b);", u"(a) (b);"},
        {u"x:#y;", u"x: #y;"},
        {u"s <%% i;", u"s <%% i;"},
        {u"::include \"a(b).x\"", u"::include \"a(b).x\""},
        {u"x := :NAME: ;", u"x := :NAME: ;"},
        {u"y := 'f(x)' \"a[1]\" ;", u"y := 'f(x)' \"a[1]\" ;"},
        {u"[* f(x) *] g(y)", u"[* f(x) *] g$ (y) "},
        {u"[*[* a *]*]f(x)", u"[*[* a *]*]f$ (x) "},
        {u"{a}", u"{a} "},
        {u"x := \"abc", u"x := \"abc"},
        {u"[* open", u"[* open"},
    };
    for (const Case& c : kCases) {
        mivTranslator t;
        const std::u16string src = kMarker + c.source;
        EXPECT_EQ(Wrap(t, src), kXmivLine + kMarker + c.wrapped + kMivLine)
            << plat::String(c.source).ToUtf8();
    }
}

TEST(TranslatorWrap, ClosingMarkerFollowsTheIncludingLanguage) {
    mivTranslator t;
    EXPECT_EQ(t.languageFlags.GetCount(), 1);
    const std::u16string outer = kMarker + u"x ;";
    Wrap(t, outer);  // pushes 1 (XMIV)
    EXPECT_EQ(t.languageFlags.GetCount(), 2);
    // A MIV text wrapped while XMIV is being preprocessed returns to XMIV.
    EXPECT_EQ(Wrap(t, u"a ;"), kMivLine + std::u16string(u"a ;") + kXmivLine);
    EXPECT_EQ(t.languageFlags.GetCount(), 3);
}

// ------------------------------------------------------------ line numbers

TEST(TranslatorLines, MarkerLinesAreNotCounted) {
    mivTranslator t;
    const std::u16string wrapped = Wrap(t, kMarker + u"a ;\nb ;\n");
    const size_t a = wrapped.find(u"a ;");
    const size_t b = wrapped.find(u"b ;");
    EXPECT_EQ(t.LineAt(wrapped.c_str(), 0), 1);
    EXPECT_EQ(t.LineAt(wrapped.c_str(), static_cast<uint32_t>(a)), 2);
    EXPECT_EQ(t.LineAt(wrapped.c_str(), static_cast<uint32_t>(b)), 3);
    // The closing marker line adds nothing either.
    EXPECT_EQ(t.LineAt(wrapped.c_str(), static_cast<uint32_t>(wrapped.size() - 1)), 4);
}

// The line index that stands in for the wrapped main text once it is
// preprocessed gives the translator's LineAt at every offset: marker lines
// (also one written in the text itself, or cut at the end) do not count.
TEST(TranslatorLines, LineIndexAnswersAsLineAt) {
    struct Indexing : mivTranslator {
        using mivCompileContext::IndexedLineAt;
        using mivCompileContext::IndexLines;
    };
    Indexing t;
    const std::u16string texts[] = {
        Wrap(t, kMarker + u"a ;\nb ;\n"),
        Wrap(t, u"x ;\n\ny ;"),
        Wrap(t, kMarker + u"a ;" + kXmivLine + u"b ;" + kMivLine + kMivLine + u"\nc ;"),
        std::u16string(u"a\n") + std::u16string(kXmivLine).substr(0, 6),
        u"",
        u"\n\n",
    };
    for (const std::u16string& text : texts) {
        t.IndexLines(text.c_str(), true);
        for (uint32_t offset = 0; offset < text.size() + 3; ++offset)
            EXPECT_EQ(t.IndexedLineAt(offset), t.LineAt(text.c_str(), offset))
                << "offset " << offset << " of a text of " << text.size();
    }
}

// ------------------------------------------------------------- inclusions

class TranslatorInclusion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Made());
        dir_ = temp_.Dir();
    }
    void Write(const std::string& name, const std::string& utf8) { temp_.Put(name, utf8); }
    xmivtest::TempDir temp_;
    std::string dir_;
};

TEST_F(TranslatorInclusion, MissingFileIsReportedOnce) {
    plat::RecordingMessageBox boxes({plat::IDOK});
    plat::ScopedMessageBoxService scoped(&boxes);
    mivTranslator t;
    mivParseList tree;
    const std::u16string text = kMarker + u"x := 1 ;\n::include \"nowhere.xmiv\"\n";
    EXPECT_EQ(t.TranslateText(text.c_str(), tree), mivRC::NO_INCL_FILE);
    EXPECT_EQ(t.inclusionMessage.ToUtf8(),
              "XMIV inclusion file specified at '::include \"nowhere.xmiv\"' not found.");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Overruns(), 0);
    EXPECT_EQ(t.languageFlags.GetCount(), 1);
}

TEST_F(TranslatorInclusion, XmivIncludesMivThroughTheDirectoryList) {
    Write("lib.miv", "a.b 5 ;\n");
    Write("more.xmiv", "[*::10XMIV-SOURCE-V1::*]\nz += 2 ;\n");
    mivTranslator t;
    t.inclusionDirectories.Append(plat::String::FromUtf8(dir_).c_str());
    mivParseList tree;
    const std::u16string text =
        kMarker + u"x += 1 ;\n::include \"lib.miv\"\ny := |s| ;\n::include \"more.xmiv\"\n";
    ASSERT_EQ(t.TranslateText(text.c_str(), tree), 0u);
    // Translation stops inside the MIV file and resumes after it.
    EXPECT_EQ(Dump(tree, false),
              "CMD:@@XMIV-V1@@ ; x := @:Add x @:Dupl 1 ; CMD:@@MIV-V1@@ ; a.b 5 ; CMD:@@XMIV-V1@@ ; "
              "y := @:Size s ; CMD:@@XMIV-V1@@ ; z := @:Add z @:Dupl 2 ; CMD:@@XMIV-V1@@ ; "
              "CMD:@@MIV-V1@@ ;");
    EXPECT_EQ(t.inclusions.GetCount(), 2);
    EXPECT_EQ(t.languageFlags.GetCount(), 1);
}

// ------------------------------------------- marker, comments, directives

TEST(TranslatorSource, MivTextPassesUntouched) {
    mivTranslator t;
    mivParseList tree;
    ASSERT_EQ(t.TranslateText(u"x := a.b ; y := { 1 , f } ;", tree), 0u);
    EXPECT_EQ(Dump(tree, false), "CMD:@@MIV-V1@@ ; x := a.b ; y := { 1 , f } ; CMD:@@MIV-V1@@ ;");
}

TEST(TranslatorSource, CommentsAndDirectives) {
    mivTranslator t;
    mivParseList tree;
    const std::u16string text = kMarker +
                                u"[* a comment f(x) *]\n"
                                u"::define N 5\n"
                                u"[** nested [** x += 1 ; **] still **]\n"
                                u"x := :N: ;\n"
                                u"::ifdef N ::then\n"
                                u"y += 1 ;\n"
                                u"::else\n"
                                u"y -= 1 ;\n"
                                u"::endif\n";
    ASSERT_EQ(t.TranslateText(text.c_str(), tree), 0u);
    EXPECT_EQ(Dump(tree), "x := 5 ; y := @:Add y @:Dupl 1 ;");
}

TEST(TranslatorSource, PreprocessorErrorsKeepTheFlagStackBalanced) {
    mivTranslator t;
    mivParseList tree;
    const std::u16string text = kMarker + u"::ifdef A ::then x ;\n";
    EXPECT_EQ(t.TranslateText(text.c_str(), tree), mivRC::MISSING_ENDIF);
    EXPECT_EQ(t.languageFlags.GetCount(), 1);
}

// ----------------------------------------------------------- compile driver

// With hooks on and execution off, every object reaches the token hook
// and nothing is executed.
TEST(TranslatorCompile, HooksSeeTheTranslatedObjects) {
    struct Recorder : mivTranslator {
        std::vector<std::string> seen;
        void TokenHook(uint32_t code, mivValue value) override {
            std::string item = std::to_string(code);
            if (code == mivCreate::CMD || code == mivCreate::STR || code == mivCreate::CMD_LABEL) {
                const auto* text = value.As<const char16_t>();
                item += ":" + plat::String(text != nullptr ? text : u"").ToUtf8();
            } else if (code == mivCreate::INT || code == mivCreate::CMDI) {
                item += ":" + std::to_string(value.AsInt());
            }
            seen.push_back(item);
        }
    };
    Recorder r;
    r.execute = 0;
    r.hooks = 1;
    const std::u16string text = kMarker + u"y := a.b ;";
    EXPECT_EQ(r.Compile(text.c_str()), 0u);
    const std::vector<std::string> expected = {
        "6:@@XMIV-V1@@", "32:b", "6:a", "6:@:DoData", "3:y", "8:106", "6:@@MIV-V1@@",
    };
    EXPECT_EQ(r.seen, expected);
    EXPECT_EQ(r.languageFlags.GetCount(), 1);
    EXPECT_EQ(r.currentParseList, nullptr);
}

// A fatal error thrown by a command while the tree runs unwinds through
// the driver: its parse list is freed (the sanitizer build finds a leak)
// and the state of an enclosing compilation is put back, so the translator
// compiles again afterwards.
TEST(TranslatorCompile, FatalErrorWhileRunningLeavesTheTranslatorAsBefore) {
    // The language markers run as nothing; any other unknown name is a
    // fatal error, as in the base interpreter.
    struct MarkerInterpreter : mivInterpreter {
        bool UnknownCommand(const mivObject& object, mivResult& result) override {
            const std::u16string_view name = object.GetString().View();
            if (name == u"@@XMIV-V1@@" || name == u"@@MIV-V1@@") {
                result = mivRC::SUCCESS;
                return true;
            }
            return mivInterpreter::UnknownCommand(object, result);
        }
    } interpreter;
    mivTranslator t;
    t.SetInterpreter(&interpreter);
    const std::u16string text = kMarker + u"5 ; nowhere ;";
    bool thrown = false;
    try {
        static_cast<void>(t.Compile(text.c_str()));
    } catch (qelFatalError* error) {
        thrown = true;
        EXPECT_EQ(error->code, 18);
        error->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(t.currentParseList, nullptr);
    EXPECT_EQ(t.currentText, nullptr);
    EXPECT_EQ(t.languageFlags.GetCount(), 1);
    EXPECT_EQ(t.inclusions.GetCount(), 0);
    interpreter.GetObjectStack().Truncate(100);
    EXPECT_EQ(t.Compile(u"5 ;"), 0u);
    EXPECT_EQ(interpreter.GetObjectStack().GetCount(), 1);
}

TEST(TranslatorCompile, GivenTextCompilesAsTheTextItself) {
    mivTranslator t;
    t.execute = 0;
    EXPECT_EQ(t.CompileGivenText(plat::String(kMarker + u"x := 1 ;\ny := then ;")), mivRC::BS_RES_WRD);
    EXPECT_EQ(t.errorLength, 4u);
    EXPECT_EQ(t.lastError.line, 3);
}

TEST(TranslatorCompile, ErrorsKeepTheirPosition) {
    mivTranslator t;
    t.execute = 0;
    const std::u16string text = kMarker + u"x := 1 ;\ny := then ;";
    EXPECT_EQ(t.Compile(text.c_str()), mivRC::BS_RES_WRD);
    EXPECT_EQ(t.errorLength, 4u);
    qelByteBuffer normalized;
    mivCompileContext::AppendNormalizedText(normalized, text.c_str());
    mivTranslator w;
    const std::u16string wrapped = Wrap(w, normalized.GetText());
    EXPECT_EQ(wrapped.substr(t.errorOffset, 4), u"then");
    EXPECT_EQ(t.LineAt(wrapped.c_str(), t.errorOffset), 3);
}

}  // namespace
