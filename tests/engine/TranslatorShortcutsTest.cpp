// The translator's shortcuts agree with what they stand for: the patterns of
// the pattern table, matched with their element lengths and literals worked
// out once, answer as the same texts read element by element; the direct
// test of statement preparation answers as the pattern X::PrepUnquoted; the
// direct identifier test answers as its wildcard definition; and the
// character classes of ASCII come from the table as they did from the
// classification functions.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "engine/TranslatorPatterns.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/String.h"
#include "tests/engine/TranslatorPatternList.h"

namespace {

// Every construct of XMIV, so that the trees met halfway through the passes
// hold keyword nodes, grouping markers and blocks of every kind.
constexpr char16_t kScript[] =
    u"[*::10XMIV-SOURCE-V1::*]\n"
    u"x := 5 ; x += 2 ; x -= 1 ; x *= 3 ; x /= 2 ; x and= 1 ; x or= 0 ; x @= y ; x++ ; x-- ;\n"
    u"s := [ 1 , 2 ] ; s +:= 3 ; s ++:= [ 4 ] ; y := s%i ; s%i := 0 ; s <% i := 9 ; s <%% j := 8 ;\n"
    u"c := t#0 ; t#* := \"!\" ; t#1 := \"a\" ; d := t#* ; n := |s| ; m := ~ n ; e := @ s ;\n"
    u"if (x > 3) then { y := 1 ; } not c then { y := 2 ; } else { y := 3 ; } endif ;\n"
    u"when x is 1 then { y := 1 ; } 2 then { y := 2 ; } else { y := 0 ; } endwhen ;\n"
    u"when x < 4 then { y := 4 ; } endwhen ;\n"
    u"do i from 1 to 10 step 2 { exitdo_if (i > 5) ; donext_if (i = 2) ; y += i ; } ;\n"
    u"do repeat 3 { exitdo ; } ; do with v of s { donext ; } ; do while (x > 0) { x -= 1 ; } ;\n"
    u"f := fnt: (a b) { (a + b) ; } ; z := f(1 2) ; void f(3 4) ;\n"
    u"p := data: { q := data: { r := 2 ; } ; } ; p.q.r := 3 ; w := p.q.r ; p.q.r++ ;\n"
    u"k := s%[ 2 , 1 ] ; l := [ a , \"b\" , { c ; } ] ;\n";

using translatortest::kPatterns;

// Compares, at every node of the tree after pass 26, each pattern matched
// as the table's own text (the worked-out form) and as a copy of it (read
// element by element).
class PatternProbe : public mivTranslator {
public:
    mivResult CheckHook(qelNodeList& tree) override {
        for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
            for (mivXT id : kPatterns) {
                const char16_t* text = mivTranslatorText(id);
                const std::u16string copy(text);
                bool compiledOk = false, plainOk = false;
                const uint64_t before = leftTree;
                qelNode* compiledStop = MatchPattern(n, text, compiledOk);
                const uint64_t compiledLeft = leftTree - before;
                qelNode* plainStop = MatchPattern(n, copy.c_str(), plainOk);
                EXPECT_EQ(compiledOk, plainOk) << "pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(compiledStop, plainStop) << "pattern " << static_cast<int32_t>(id);
                // A match that leaves the tree is counted the same way.
                EXPECT_EQ(compiledLeft, leftTree - before - compiledLeft) << "pattern " << static_cast<int32_t>(id);
                ++compared;
            }
            ++nodes;
        }
        return 0;
    }
    int64_t compared = 0;
    int64_t nodes = 0;
};

TEST(TranslatorShortcuts, WorkedOutPatternsMatchAsTheirTexts) {
    PatternProbe probe;
    probe.execute = 0;
    probe.options |= mivTranslator::kCallCheckHook;
    mivParseList tree;
    EXPECT_EQ(probe.TranslateText(kScript, tree), 0u);
    EXPECT_GT(probe.nodes, 300);
    EXPECT_EQ(probe.compared, probe.nodes * static_cast<int64_t>(std::size(kPatterns)));
}

// A tree from MIV text (TAB separated), brackets paired, no passes.
struct Tree {
    mivTranslator translator;
    mivParseList list;
    explicit Tree(const std::u16string& text) {
        EXPECT_EQ(translator.mivCompileContext::CompileText(&list, text.c_str(), translator.definitions), 0u);
        for (uint16_t code : {uint16_t{35}, uint16_t{36}, uint16_t{37}}) list.PairNodes(code, 1, code, 2);
    }
};

// Every pattern of the table, worked out and read element by element, at
// every node of every prefix of MIV texts of the words the patterns look
// for: a step off the tree ends both the same way (stop, success and the
// count of matches that left the tree).
TEST(TranslatorShortcuts, WorkedOutPatternsAtTheEndOfTheTree) {
    static const char16_t* const kTexts[] = {
        u"repeat\tfrom\tto\tstep\twith\twhile\tnot\tthen\telse\tis\tof",
        u"x\t:=\t{\ta\t}\t[\t1\t]\t(\tb\t)\t;\tv\t,",
    };
    int64_t compared = 0;
    for (const char16_t* text : kTexts) {
        const std::u16string whole(text);
        for (size_t cut = 1; cut <= whole.size(); ++cut) {
            if (cut < whole.size() && whole[cut] != u'\t') continue;
            Tree tree(whole.substr(0, cut));
            mivTranslator& t = tree.translator;
            for (qelNode* n = tree.list.First(); n != nullptr; n = n->Next()) {
                for (mivXT id : kPatterns) {
                    const std::u16string copy(mivTranslatorText(id));
                    bool compiledOk = false, plainOk = false;
                    const uint64_t before = t.leftTree;
                    qelNode* compiledStop = t.MatchPattern(n, mivTranslatorText(id), compiledOk);
                    const uint64_t compiledLeft = t.leftTree - before;
                    qelNode* plainStop = t.MatchPattern(n, copy.c_str(), plainOk);
                    EXPECT_EQ(compiledOk, plainOk) << "pattern " << static_cast<int32_t>(id);
                    EXPECT_EQ(compiledStop, plainStop) << "pattern " << static_cast<int32_t>(id);
                    EXPECT_EQ(compiledLeft, t.leftTree - before - compiledLeft) << "pattern " << static_cast<int32_t>(id);
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(TranslatorShortcuts, QuotingAnItemFollowsThePattern) {
    // Names, assignment targets, routine names that stay as they are, an
    // identifier that ends the tree, excluded words, labels and brackets.
    static const char16_t* const kTexts[] = {
        u"a\t:=\t1\t;",         u"a\t:-\tb\t;",          u"a\tb\t;",
        u"a",                   u"then\t:=\t1\t;",      u"@:_ExitDoIf\t;",
        u"@:_DoNextIf\t;",      u"@:_ExitDo\t;",        u"@:_DoNext\t;",
        u"@:FntDef\t;",         u"@:Other\t;",          u"_x\t:=\t2\t;",
        u"@1\t:=\t3\t;",        u"9a\t;",               u"b\t`a\t;",
        u"[\t1\t]\t:=\t2\t;",   u"(\ta\t)\t;",          u"\u00C4b\t:=\t1\t;",
        u"a\t`:=\t;",           u":=\t;",
        // Longer names before and not before an assignment; the routine
        // names before one.
        u"value_12\t:=\t1\t;",  u"value_12\t:-\t1\t;",  u"value_12\t1\t;",
        u"endwhen\t:=\t1\t;",   u"@:FntDef\t:=\t1\t;",  u"@:_ExitDoIf\t:-\t1\t;",
        u"a.b\t:=\t1\t;",       u"x\u00E9t\u00E9\t:=\t1\t;",
    };
    int32_t quoted = 0, kept = 0;
    for (const char16_t* text : kTexts) {
        // Each node of a fresh tree, so that quoting one cannot change the
        // next one's case.
        const int32_t count = static_cast<int32_t>(Tree(text).list.CountNodes());
        for (int32_t k = 1; k <= count; ++k) {
            Tree tree(text);
            qelNode* node = tree.list.NodeAt(static_cast<uint32_t>(k));
            ASSERT_NE(node, nullptr);
            const bool unquoted = tree.translator.MatchPattern(node, mivXT::PrepUnquoted);
            const uint16_t type = node->GetType();
            const std::string before = mivTranslator::DumpTree(tree.list).ToUtf8();
            tree.translator.QuoteItem(node);
            const std::string after = mivTranslator::DumpTree(tree.list).ToUtf8();
            const bool changed = before != after || node->GetType() != type;
            // Strings, numbers and separators are left alone either way.
            const bool quotable = (type >= 4 && type <= 7) || (type >= 20 && type <= 27) ||
                                  (type >= 35 && type <= 37);
            if (!quotable) continue;
            EXPECT_EQ(changed, !unquoted) << plat::String(text).ToUtf8() << " node " << k;
            (unquoted ? kept : quoted) += 1;
        }
    }
    EXPECT_GT(kept, 6);
    EXPECT_GT(quoted, 6);
}

// The identifier rules: no excluded word (the whole word compared), and
// the wildcard patterns on a terminated copy (which ends at a zero unit).
bool IdentifierByWildcards(const std::u16string& word) {
    for (const char16_t* const* w = mivExcludedIdentifierWords; *w != nullptr; ++w)
        if (word == *w) return false;
    const char16_t* t = word.c_str();
    return qelUtilities::WildcardMatch(t, u"\\a\\N") != nullptr ||
           qelUtilities::WildcardMatch(t, u"_\\N") != nullptr ||
           qelUtilities::WildcardMatch(t, u"@\\n\\N") != nullptr;
}

TEST(TranslatorShortcuts, IdentifiersAsTheirWildcardRules) {
    static const std::u16string kWords[] = {
        u"abc", u"a_1", u"_", u"_9", u"@", u"@a", u"@_", u"@@", u"@:x", u"9a", u"a-b", u"a.b",
        u"then", u"Then", u"thenx", u"do", u"do_", u"void", u"of", u"\u00C4rger", u"\u00E91",
        u"a\u00B7b", u"\u00AA", u"\u00D7", u"a\u00F7", u"\u03B1\u03B2", u"\u0660", u"a\u0660",
        u"\U0001D400x", u"a\U0001D400", u"@\U0001D400", std::u16string(1, char16_t{0xD835}),
        u"a" + std::u16string(1, char16_t{0xD835}), std::u16string(u"ab\0cd", 5),
        std::u16string(u"\0a", 2), std::u16string(u"@\0", 2), std::u16string(u"do\0x", 4),
        u"exitdo_if", u"while1",
    };
    for (const std::u16string& word : kWords) {
        EXPECT_EQ(mivTranslator::IsIdentifier(word.data(), static_cast<int32_t>(word.size())),
                  IdentifierByWildcards(word))
            << plat::String(word).ToUtf8();
    }
}

TEST(TranslatorShortcuts, AsciiCharacterClassesFromTheTable) {
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool space = c == U' ' || (c >= 0x09 && c <= 0x0D);
        const bool digit = c >= U'0' && c <= U'9';
        const bool upper = c >= U'A' && c <= U'Z';
        const bool lower = c >= U'a' && c <= U'z';
        EXPECT_EQ(plat::IsSpace(c), space) << static_cast<int>(c);
        EXPECT_EQ(plat::IsDigit(c), digit) << static_cast<int>(c);
        EXPECT_EQ(plat::IsUpper(c), upper) << static_cast<int>(c);
        EXPECT_EQ(plat::IsLower(c), lower) << static_cast<int>(c);
        EXPECT_EQ(plat::IsAlpha(c), upper || lower) << static_cast<int>(c);
        EXPECT_EQ(plat::IsAlnum(c), upper || lower || digit) << static_cast<int>(c);
    }
    // Beyond ASCII the classes are still asked of the locale.
    EXPECT_TRUE(plat::IsSpace(0xA0));
    EXPECT_TRUE(plat::IsSpace(0x2003));
    EXPECT_FALSE(plat::IsSpace(0xE9));
    EXPECT_TRUE(plat::IsAlpha(0xE9));
    EXPECT_TRUE(plat::IsAlnum(0x3B1));
    EXPECT_TRUE(plat::IsUpper(0xC4));
    EXPECT_TRUE(plat::IsLower(0xE4));
    EXPECT_FALSE(plat::IsAlpha(0xD7));
}

}  // namespace
