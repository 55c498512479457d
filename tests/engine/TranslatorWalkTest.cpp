// The translator's cheaper walks answer as before: the excluded and reserved
// words, looked up by first letter and length, are the words of their lists
// and no others; the passes' walks, made once per kind of node they take,
// give the trees and errors that a script's statements give one by one; the
// nodes that clean-up removes go while it runs, and a script whose blocks
// remove many of them translates to what its statements translate to alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "engine/TranslatorPatterns.h"
#include "platform/String.h"

namespace {

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

bool InList(const char16_t* const* list, const std::u16string& word) {
    for (const char16_t* const* w = list; *w != nullptr; ++w)
        if (word == *w) return true;
    return false;
}

TEST(TranslatorWalk, WordListsAnswerAsTheirWords) {
    // Every word of both lists, each cut short, lengthened, in capitals and
    // with a zero unit inside, and words of the same first letter and length.
    std::vector<std::u16string> words;
    for (const char16_t* const* list : {mivExcludedIdentifierWords, mivReservedWords}) {
        for (const char16_t* const* w = list; *w != nullptr; ++w) {
            const std::u16string word(*w);
            words.push_back(word);
            words.push_back(word.substr(0, word.size() - 1));
            words.push_back(word + u"x");
            words.push_back(word + u"_");
            std::u16string upper = word;
            upper[0] = static_cast<char16_t>(upper[0] - u'a' + u'A');
            words.push_back(upper);
            std::u16string zero = word;
            zero.insert(zero.begin() + 1, char16_t{0});
            words.push_back(zero);
            std::u16string other = word;
            other.back() = other.back() == u'z' ? u'y' : static_cast<char16_t>(other.back() + 1);
            words.push_back(other);
        }
    }
    for (const char16_t* w : {u"i", u"t", u"v12", u"s12", u"f12", u"dox", u"abcdefghijklmnopqrstuvwxyz0123456789",
                              u"\u00E9t\u00E9", u"{", u"z", u"`if"})
        words.push_back(w);
    for (const std::u16string& word : words) {
        const auto length = static_cast<int32_t>(word.size());
        EXPECT_EQ(mivTranslator::IsReservedWord(word.data(), length), InList(mivReservedWords, word))
            << plat::String(word).ToUtf8();
        // An excluded word is no identifier; any other word of letters is.
        if (InList(mivExcludedIdentifierWords, word)) {
            EXPECT_FALSE(mivTranslator::IsIdentifier(word.data(), length)) << plat::String(word).ToUtf8();
        } else if (word.find_first_not_of(u"abcdefghijklmnopqrstuvwxyz") == std::u16string::npos) {
            EXPECT_TRUE(mivTranslator::IsIdentifier(word.data(), length)) << plat::String(word).ToUtf8();
        }
    }
}

struct Outcome {
    mivResult result = 0;
    uint32_t offset = 0;
    std::string tree;
};

Outcome Translate(const std::u16string& text) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    mivParseList list;
    translator.execute = 0;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), list);
    out.offset = translator.errorOffset;
    if (out.result == 0) out.tree = mivTranslator::DumpTree(list, true).ToUtf8();
    return out;
}

// Statements that take each kind of walk: names split (pass 1), path
// assignments (pass 2), the words of passes 3 to 26, keyword checks and
// generation (27, 28), and reserved words left over (29).
const char16_t* const kStatements[] = {
    u"a.b.c := 1 ;", u"x := s#1 ;", u"s#2 := \"q\" ;", u"n := |s| ;", u"x++ ;", u"y-- ;",
    u"p := data: { q := 1 ; } ;", u"f := fnt: (a b) { (a + b) ; } ;", u"v := p.q ;", u"m := ~ n ;",
    u"e := @ s ;", u"s <% i := 9 ;", u"s <%% j := [ 3 ] ;", u"x += 1 ;", u"x -= 1 ;", u"s +:= 4 ;",
    u"if (x > 3) then { y := 1 ; } else { y := 2 ; } endif ;",
    u"when x is 1 then { y := 1 ; } else { y := 0 ; } endwhen ;",
    u"do i from 1 to 3 { exitdo_if (i > 2) ; t += i ; } ;", u"do repeat 2 { donext ; } ;",
    u"void f(1 2) ;", u"s%i := 0 ;", u"y := s%i ;", u"t#* := \"!\" ;",
    // Brackets of different kinds that cross (no proper nesting).
    u"x := [ ( ] ) ;",
};

TEST(TranslatorWalk, ScriptsTranslateAsTheirStatementsAlone) {
    // Each statement many times over, nested in ifs and loops: the script's
    // tree is its statements' trees one after the other.
    for (const char16_t* statement : kStatements) {
        std::u16string script = kSource;
        std::string expected;
        for (int32_t i = 0; i < 60; ++i) {
            std::u16string s = statement;
            if (i % 3 == 1) s = u"if (x > 0) then { " + s + u" } endif ;";
            if (i % 3 == 2) s = u"do i from 1 to 2 { " + s + u" } ;";
            script += s + u"\n";
            const Outcome alone = Translate(kSource + s + u"\n");
            ASSERT_EQ(alone.result, 0u) << plat::String(s.c_str()).ToUtf8();
            if (!expected.empty() && !alone.tree.empty()) expected += " ";
            expected += alone.tree;
        }
        const Outcome all = Translate(script);
        ASSERT_EQ(all.result, 0u) << plat::String(statement).ToUtf8();
        EXPECT_EQ(all.tree, expected) << plat::String(statement).ToUtf8();
    }
}

// The walks of passes 1 and 2 take only the names that may change (a name
// with a character that splits it; a name that ends in "="): the trees of
// the names they take and of those they step over.
TEST(TranslatorWalk, NamesTheFirstWalksTakeAndStepOver) {
    static const struct {
        const char16_t* statement;
        const char* tree;
    } kCases[] = {
        {u"p.q and= 1 ;", "@:DoData p { q `:= `@:And `q } 1 ;"},
        {u"p.q or= 0 ;", "@:DoData p { q `:= `@:Or `q } 0 ;"},
        {u"p.q @= y ;", "@:DoData p { q `:= `@:Dupl } y ;"},
        {u"p.q *= 2 ;", "@:DoData p { q `:= `@:Mult `q } 2 ;"},
        {u"a.b.c := 1 ;", "@:DoDataN a [ `b ] { c `:= } 1 ;"},
        {u"s#* := \"x\" ;", "@:PutChar `s ? \"x\" ;"},
        {u"x := a.b + c.d ;", "x := @:DoData a `b + @:DoData c `d ;"},
        {u"x := s%i ;", "x := @:GetElm s i ;"},
        {u"x := a#1 ;", "x := @:GetChar a 1 ;"},
        {u"n := |s| ;", "n := @:Size s ;"},
        {u"x := ~ n ;", "x := @:Neg n ;"},
        {u"ab= := 1 ;", "ab= := 1 ;"},
        {u"x := a<b ;", "x := a<b ;"},
    };
    for (const auto& c : kCases) {
        const Outcome out = Translate(kSource + c.statement + u"\n");
        EXPECT_EQ(out.result, 0u) << plat::String(c.statement).ToUtf8();
        EXPECT_EQ(out.tree, c.tree) << plat::String(c.statement).ToUtf8();
    }
}

TEST(TranslatorWalk, ErrorsOfEachWalkAtTheirPlace) {
    // A bad statement after many good ones: the error and its position are
    // those of the bad statement, shifted by the text before it.
    static const char16_t* const kBad[] = {
        u"x := then ;", u"do from to { } ;", u"if then endif ;", u"f := fnt: ;", u"x := data: ;",
        u"| x ;", u"exitdo_if ;", u"x := % ;", u"s%[ := 1 ;",
        // The bracket check's walks.
        u"x := ( 1 ;", u"x := 1 ) ;", u"{ x := { 1 ; } ;", u"x := [ 1 } ;",
    };
    std::u16string before;
    for (int32_t i = 0; i < 100; ++i) before += std::u16string(kStatements[i % std::size(kStatements)]) + u"\n";
    // Spacing the source moves positions by what it adds to the text before:
    // measured on a reserved word left over, found by the last walk.
    const uint32_t shift = Translate(kSource + before + u"then ;\n").offset - Translate(kSource + u"then ;\n").offset;
    EXPECT_GE(shift, before.size());
    for (const char16_t* bad : kBad) {
        const Outcome alone = Translate(kSource + bad + u"\n");
        ASSERT_NE(alone.result, 0u) << plat::String(bad).ToUtf8();
        const Outcome after = Translate(kSource + before + bad + u"\n");
        EXPECT_EQ(after.result, alone.result) << plat::String(bad).ToUtf8();
        EXPECT_EQ(after.offset, alone.offset + shift) << plat::String(bad).ToUtf8();
    }
}

TEST(TranslatorWalk, NestingDepthBoundAtTheFirstOpenerPastIt) {
    // As deep as the bound allows, and one deeper: the error is at the
    // opener past the bound, whichever kind of bracket it is.
    for (const char16_t* open : {u"( ", u"[ ", u"{ "}) {
        const std::u16string close = open[0] == u'(' ? u") " : open[0] == u'[' ? u"] " : u"} ";
        for (int32_t depth : {mivTranslator::kMaxNesting, mivTranslator::kMaxNesting + 1}) {
            std::u16string text = kSource + u"x := 1 ;\ny := ";
            size_t last = 0;
            for (int32_t d = 0; d < depth; ++d) {
                last = text.size();
                text += open;
            }
            text += u"1 ";
            for (int32_t d = 0; d < depth; ++d) text += close;
            text += u";\n";
            const Outcome out = Translate(text);
            if (depth <= mivTranslator::kMaxNesting) {
                EXPECT_NE(out.result, mivRC::BAD_SYNTAX) << depth;
            } else {
                EXPECT_EQ(out.result, mivRC::BAD_SYNTAX) << depth;
                // Positions count the marker line that wrapping puts in
                // place of the source marker: where a word at the source's
                // start is found.
                const uint32_t start = Translate(kSource + u"then ;\n").offset;
                EXPECT_EQ(out.offset, start + (last - kSource.size()));
            }
        }
    }
}

TEST(TranslatorWalk, CleanUpRemovingManyNodesTranslatesAsStatementsAlone) {
    // Blocks whose preparation removes hundreds of nodes at once (deep
    // nesting, long blocks) and scripts of many such blocks, with many
    // grouping markers for clean-up to remove.
    std::vector<std::u16string> statements;
    std::u16string deep;
    for (int32_t d = 0; d < 60; ++d) deep += u"if (x > 0) then { ";
    deep += u"y := 1 ;";
    for (int32_t d = 0; d < 60; ++d) deep += u" } endif ;";
    statements.push_back(deep);
    std::u16string longBlock = u"do i from 1 to 2 {";
    for (int32_t k = 0; k < 200; ++k) longBlock += u" t += i ; s#1 := \"a\" ;";
    longBlock += u" } ;";
    statements.push_back(longBlock);
    statements.push_back(u"f := fnt: (a) { if (a > 1) then { a -= 1 ; } endif ; [ a , { a ; } ] ; } ;");
    std::u16string script = kSource;
    std::string expected;
    for (int32_t i = 0; i < 30; ++i) {
        const std::u16string& s = statements[static_cast<size_t>(i) % statements.size()];
        script += s + u"\n";
        const Outcome alone = Translate(kSource + s + u"\n");
        ASSERT_EQ(alone.result, 0u);
        if (!expected.empty() && !alone.tree.empty()) expected += " ";
        expected += alone.tree;
    }
    const Outcome all = Translate(script);
    ASSERT_EQ(all.result, 0u);
    EXPECT_EQ(all.tree, expected);
}

}  // namespace
