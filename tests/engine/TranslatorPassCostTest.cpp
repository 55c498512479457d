// The translator's cheaper ways through its passes answer as the general
// ones: patterns of the table matched with their simple elements read in
// the loop (moves, type tests, literals) answer as the same texts read
// element by element, on trees of well-formed and damaged scripts; the
// direct test of a block's last statement answers as its pattern; quoting
// an item directly leaves the tree the template would; the names that the
// templates put in are one shared string per name, and a script translates
// to what its statements translate to one by one, past the number of names
// the translator keeps; the words of passes 3 to 26, looked up by their
// first character, give the passes they gave when each was tested in turn.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "engine/TranslatorPatterns.h"
#include "platform/String.h"
#include "tests/engine/TranslatorPatternList.h"

namespace {

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

// Statements of every construct, and some malformed ones.
const char16_t* const kStatements[] = {
    u"x := 5 ;", u"x += 2 ;", u"x -= 1 ;", u"x *= 3 ;", u"x /= 2 ;", u"x and= 1 ;", u"x or= 0 ;",
    u"x @= y ;", u"x++ ;", u"x-- ;", u"s := [ 1 , 2 ] ;", u"s +:= 3 ;", u"s ++:= [ 4 ] ;",
    u"y := s%i ;", u"s%i := 0 ;", u"s <% i := 9 ;", u"s <%% j := 8 ;", u"c := t#0 ;",
    u"t#* := \"!\" ;", u"t#1 := \"a\" ;", u"d := t#* ;", u"n := |s| ;", u"m := ~ n ;",
    u"e := @ s ;",
    u"if (x > 3) then { y := 1 ; } not c then { y := 2 ; } else { y := 3 ; } endif ;",
    u"when x is 1 then { y := 1 ; } 2 then { y := 2 ; } else { y := 0 ; } endwhen ;",
    u"do i from 1 to 10 step 2 { exitdo_if (i > 5) ; donext_if (i = 2) ; y += i ; } ;",
    u"do repeat 3 { exitdo ; } ;", u"do with v of s { donext ; } ;",
    u"do while (x > 0) { x -= 1 ; } ;", u"f := fnt: (a b) { (a + b) ; } ;", u"z := f(1 2) ;",
    u"void f(3 4) ;", u"p := data: { q := data: { r := 2 ; } ; } ;", u"p.q.r := 3 ;",
    u"w := p.q.r ;", u"p.q.r++ ;", u"a.b := s#1 ;", u"k := s%[ 2 , 1 ] ;",
    u"l := [ a , \"b\" , { c ; } ] ;", u"v := p.q(1 2).r ;", u"p.f(1) ;", u"{ a ; b } ;",
    u"[ { x ; } { y } ] ;",
    // Malformed.
    u"if (x > 3) then { y := 1 ; } ;", u"if then endif ;", u"endif ;", u"when x endwhen ;",
    u"do { } ;", u"do from to { } ;", u"f := fnt: ;", u"x := data: ;", u". := 1 ;", u"x := . ;",
    u"#* := 1 ;", u"x := % ;", u"| x ;", u"~ ;", u"@ ;", u"x <% := 1 ;", u"exitdo_if ;",
    u"s%[ := 1 ;", u"p.q.r. := 1 ;", u"x := if ;", u"{ ;", u"} ;", u"x := [ 1 ;", u"then ;",
};

// Scripts: all statements in a row, then random mixtures and nests of them.
std::vector<std::u16string> Scripts() {
    std::vector<std::u16string> scripts;
    std::u16string all = kSource;
    for (const char16_t* s : kStatements) all += std::u16string(s) + u"\n";
    scripts.push_back(all);
    std::mt19937 random(32);
    std::uniform_int_distribution<size_t> pick(0, std::size(kStatements) - 1);
    for (int32_t i = 0; i < 40; ++i) {
        std::u16string text = kSource;
        const int32_t count = 1 + static_cast<int32_t>(random() % 6);
        for (int32_t k = 0; k < count; ++k) {
            std::u16string s = kStatements[pick(random)];
            if (random() % 3 == 0) s = u"if (x > 0) then { " + s + u" } else { " + kStatements[pick(random)] + u" } endif ;";
            if (random() % 4 == 0) s = u"do i from 1 to 2 { " + s + u" } ;";
            text += s + u"\n";
        }
        scripts.push_back(text);
    }
    return scripts;
}

using translatortest::kPatterns;

// The direct answer of X::PrepPlainSequence against the pattern at a node:
// the same success, the same "]" where it succeeds.
void ExpectPlainSequenceAsPattern(mivTranslator& translator, qelNode* n) {
    bool patternOk = false, directOk = false;
    qelNode* patternStop = translator.MatchPattern(n, mivTranslatorText(mivXT::PrepPlainSequence), patternOk);
    qelNode* directStop = translator.MatchPlainSequence(n, directOk);
    EXPECT_EQ(directOk, patternOk) << mivTranslator::TokenText(n).ToUtf8();
    if (patternOk) {
        EXPECT_EQ(directStop, patternStop);
    }
}

// At every node of the tree after pass 26: each pattern matched as the
// table's text and as a copy of it (read element by element, every element
// through the general way), and the direct test of a block's end against
// its pattern.
class Probe : public mivTranslator {
public:
    mivResult CheckHook(qelNodeList& tree) override {
        Compare(tree);
        return 0;
    }
    void Compare(qelNodeList& tree) {
        for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
            for (mivXT id : kPatterns) {
                const char16_t* text = mivTranslatorText(id);
                const std::u16string copy(text);
                bool tableOk = false, copyOk = false;
                qelNode* tableStop = MatchPattern(n, text, tableOk);
                qelNode* copyStop = MatchPattern(n, copy.c_str(), copyOk);
                EXPECT_EQ(tableOk, copyOk) << "pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(tableStop, copyStop) << "pattern " << static_cast<int32_t>(id);
                ++compared;
            }
            EXPECT_EQ(EndsBlock(n), MatchPattern(n, mivXT::PrepEndsBlock));
            ends += EndsBlock(n) ? 1 : 0;
            ExpectPlainSequenceAsPattern(*this, n);
            sequences += MatchPattern(n, mivXT::PrepPlainSequence) ? 1 : 0;
        }
    }
    int64_t compared = 0;
    int64_t ends = 0;
    int64_t sequences = 0;
};

TEST(TranslatorPassCost, PatternsAndBlockEndsAnswerAsTheGeneralWay) {
    mivScopedDebugSlot noDebugger(nullptr);
    int64_t compared = 0, ends = 0, sequences = 0;
    for (const std::u16string& script : Scripts()) {
        Probe probe;
        probe.execute = 0;
        probe.options |= mivTranslator::kCallCheckHook;
        mivParseList tree;
        (void)probe.TranslateText(script.c_str(), tree);
        // The tree as the passes left it (translated or stopped by an
        // error), and, for the scripts that translated, after statement
        // preparation.
        probe.Compare(tree);
        compared += probe.compared;
        ends += probe.ends;
        sequences += probe.sequences;
    }
    EXPECT_GT(compared, 100000);
    EXPECT_GT(ends, 20);
    EXPECT_GT(sequences, 20);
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

TEST(TranslatorPassCost, PlainSequencesAsThePatternOnRawTrees) {
    // Sequences of every kind of item, nested, cut short, and nested deeper
    // than the matcher's recursion may go (its bound ends the match).
    std::vector<std::u16string> texts = {
        u"[\t1\t,\t2\t]\t;",           u"[\t]\t;",                  u"[\ta\t]\t;",
        u"[\t\"s\"\t,\t2.5\t]\t;",   u"[\t(\t1\t)\t]\t;",      u"[\t(\ta\t)\t]\t;",
        u"[\t[\t1\t]\t,\t[\t]\t]\t;", u"[\t[\ta\t]\t]\t;",   u"[\t{\ta\t;\t}\t]\t;",
        u"[\t1\t,\t[\t2\t,\t[\t3\t]\t]\t]", u"[\t1",           u"[\t(",
        u"[\t[",                       u"[\t`a\t]\t;",             u"[\t&b\t,\t+\t]\t;",
        u"[\t:=\t]\t;",              u"(\t[\t1\t]\t)\t;",      u"[\t1\t}\t;",
    };
    for (int32_t depth : {50, 415, 416, 417, 500}) {
        std::u16string deep;
        for (int32_t i = 0; i < depth; ++i) deep += u"[\t";
        deep += u"1\t";
        for (int32_t i = 0; i < depth; ++i) deep += u"]\t";
        texts.push_back(deep + u";");
    }
    int32_t nodes = 0;
    for (const std::u16string& text : texts) {
        Tree tree(text);
        for (qelNode* n = tree.list.First(); n != nullptr; n = n->Next()) {
            ExpectPlainSequenceAsPattern(tree.translator, n);
            ++nodes;
        }
    }
    EXPECT_GT(nodes, 2000);
}

std::string Written(const mivParseList& list) {
    std::string out;
    for (qelNode* n = list.First(); n != nullptr; n = n->Next()) {
        const auto* tok = static_cast<const mivParseNode*>(n);
        out += mivTranslator::TokenText(n).ToUtf8() + "/" + std::to_string(tok->kind) + "/" +
               std::to_string(tok->offset) + "/" + std::to_string(tok->Length()) + " ";
    }
    return out;
}

TEST(TranslatorPassCost, QuotingDirectlyLeavesWhatTheTemplateLeaves) {
    // Every kind of item: names, commands and operators, labels of every
    // kind, assignment and symbol tokens, strings, numbers, brackets.
    static const char16_t* const kTexts[] = {
        u"a\t:=\t1\t;",      u"a\t:-\tb\t;",     u"a\tb\t;",        u"a",
        u"@:_ExitDo\t;",     u"@:Other\t;",      u"b\t`a\t;",       u"&op\t;",
        u"`&op\t;",          u"`:=\t;",          u":=\t;",          u"+\t;",
        u"`+\t;",            u"\"s\"\t;",        u"2.5\t;",         u"7\t;",
        u"[\t1\t]\t;",       u"{\ta\t}\t;",      u"(\ta\t)\t;",     u"`)\t;",
        u"?\t;",             u"CMD:x\t;",        u"OPR:y\t;",       u"LBC:z\t;",
        u"LBO:w\t;",         u"STR:\"t\"\t;",    u"MRK:1\t;",       u",\t;",
    };
    int32_t items = 0;
    for (const char16_t* text : kTexts) {
        const int32_t count = static_cast<int32_t>(Tree(text).list.CountNodes());
        for (int32_t k = 1; k <= count; ++k) {
            Tree direct(text);
            Tree general(text);
            qelNode* a = direct.list.NodeAt(static_cast<uint32_t>(k));
            qelNode* b = general.list.NodeAt(static_cast<uint32_t>(k));
            ASSERT_NE(a, nullptr);
            const bool unquoted = general.translator.MatchPattern(b, mivXT::PrepUnquoted);
            qelNode* ra = direct.translator.QuoteItem(a);
            qelNode* rb = b;
            if (!unquoted) {
                rb = general.translator.Rewrite(b, mivXT::GenQuote);
                if (rb == nullptr) rb = b;
            }
            EXPECT_EQ(Written(direct.list), Written(general.list)) << plat::String(text).ToUtf8() << " node " << k;
            EXPECT_EQ(mivTranslator::TokenText(ra).ToUtf8(), mivTranslator::TokenText(rb).ToUtf8());
            ++items;
        }
    }
    EXPECT_GT(items, 60);
}

std::string Translated(const std::u16string& text, mivTranslator* keep = nullptr, mivParseList* tree = nullptr) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator own;
    mivParseList ownTree;
    mivTranslator& translator = keep != nullptr ? *keep : own;
    mivParseList& list = tree != nullptr ? *tree : ownTree;
    translator.execute = 0;
    const mivResult result = translator.TranslateText(text.c_str(), list);
    EXPECT_EQ(result, 0u) << plat::String(text.c_str()).ToUtf8();
    return mivTranslator::DumpTree(list, true).ToUtf8();
}

TEST(TranslatorPassCost, TemplateNamesAreSharedAndRightPastTheKeptOnes) {
    // Compound assignments put their target's name in (a name of the
    // script's own): more distinct ones than the translator keeps, between
    // constructs whose routine names it keeps.
    std::u16string script = kSource;
    std::string expected;
    for (int32_t i = 0; i < 700; ++i) {
        const std::u16string n = plat::String::Format(u"%ld", i).ToStd();
        std::u16string statement = i % 3 == 0   ? u"t" + n + u" += " + n + u" ;"
                                   : i % 3 == 1 ? u"u" + n + u" -= 1 ; if (t > " + n + u") then { t := 1 ; } endif ;"
                                                : u"do i from 1 to " + n + u" { w" + n + u" *= i ; } ;";
        script += statement + u"\n";
        const std::string alone = Translated(kSource + statement + u"\n");
        if (!expected.empty() && !alone.empty()) expected += " ";
        expected += alone;
    }
    mivTranslator translator;
    mivParseList tree;
    EXPECT_EQ(Translated(script, &translator, &tree), expected);
    // Every node of one routine name holds the same string.
    const char16_t* ifText = nullptr;
    int32_t ifs = 0;
    for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const auto* tok = static_cast<const mivParseNode*>(n);
        if (tok->TextView() != u"@:_If") continue;
        if (ifText == nullptr) ifText = tok->TextChars();
        EXPECT_EQ(tok->TextChars(), ifText);
        ++ifs;
    }
    EXPECT_EQ(ifs, 233);
}

// The words of passes 3 to 26 as they were written before the table: by
// length and first character.
uint32_t PassesOfWordByCases(std::u16string_view w) {
    constexpr auto bit = [](int32_t pass) { return uint32_t{1} << pass; };
    if (w.empty() || w.size() > 9) return 0;
    const char16_t first = w[0];
    switch (w.size()) {
    case 1:
        switch (first) {
        case u'|': return bit(4);
        case u'.': return bit(9);
        case u'$': return bit(10);
        case u'%': return bit(11) | bit(24);
        case u'#': return bit(12) | bit(25);
        case u'~': return bit(14);
        case u'@': return bit(15);
        default: return 0;
        }
    case 2:
        switch (first) {
        case u'+': return w == u"++" ? bit(5) : w == u"+=" ? bit(23) : 0;
        case u'-': return w == u"--" ? bit(6) : w == u"-=" ? bit(23) : 0;
        case u'#': return w == u"#*" ? bit(13) | bit(26) : 0;
        case u'i': return w == u"if" ? bit(17) : 0;
        case u'd': return w == u"do" ? bit(19) : 0;
        case u'<': return w == u"<%" ? bit(20) : 0;
        case u'@': return w == u"@=" ? bit(22) : 0;
        case u'*': return w == u"*=" ? bit(23) : 0;
        case u'/': return w == u"/=" ? bit(23) : 0;
        default: return 0;
        }
    case 3:
        switch (first) {
        case u'<': return w == u"<%%" ? bit(21) : 0;
        case u'o': return w == u"or=" ? bit(23) : 0;
        case u'+': return w == u"+:=" ? bit(23) : 0;
        default: return 0;
        }
    case 4:
        switch (first) {
        case u'v': return w == u"void" ? bit(3) : 0;
        case u'f': return w == u"fnt:" ? bit(8) : 0;
        case u'w': return w == u"when" ? bit(18) : 0;
        case u'a': return w == u"and=" ? bit(23) : 0;
        case u'+': return w == u"++:=" ? bit(23) : 0;
        default: return 0;
        }
    case 5:
        return first == u'd' && w == u"data:" ? bit(7) : 0;
    case 6:
        return (first == u'e' && w == u"exitdo") || (first == u'd' && w == u"donext") ? bit(16) : 0;
    case 9:
        return (first == u'e' && w == u"exitdo_if") || (first == u'd' && w == u"donext_if") ? bit(16) : 0;
    default:
        return 0;
    }
}

TEST(TranslatorPassCost, WordsOfThePassesAsTestedInTurn) {
    static const char16_t* const kWords[] = {
        u"|", u".", u"$", u"%", u"#", u"~", u"@", u"++", u"+=", u"--", u"-=", u"#*", u"if", u"do",
        u"<%", u"@=", u"*=", u"/=", u"<%%", u"or=", u"+:=", u"void", u"fnt:", u"when", u"and=",
        u"++:=", u"data:", u"exitdo", u"donext", u"exitdo_if", u"donext_if",
    };
    std::vector<std::u16string> probes = {u"", u"x", u"endif", u"then", u"exitdo_iff", u"\u00E9", u"\U0001F600"};
    const std::u16string alphabet = u"|.$%#~@+-*/<=:oradfnvwhexitsu_ \u00E9";
    for (const char16_t* word : kWords) {
        const std::u16string w(word);
        probes.push_back(w);
        for (size_t i = 0; i <= w.size(); ++i) {
            if (i < w.size()) probes.push_back(w.substr(0, i) + w.substr(i + 1));  // one left out
            for (char16_t c : alphabet) {
                probes.push_back(w.substr(0, i) + c + w.substr(i));  // one put in
                if (i < w.size()) probes.push_back(w.substr(0, i) + c + w.substr(i + 1));  // one changed
            }
        }
    }
    std::mt19937 random(26);
    for (int32_t i = 0; i < 20000; ++i) {
        std::u16string w;
        const size_t length = random() % 11;
        for (size_t k = 0; k < length; ++k) w += alphabet[random() % alphabet.size()];
        probes.push_back(w);
    }
    int32_t words = 0;
    for (const std::u16string& w : probes) {
        EXPECT_EQ(mivTranslator::PassesOfWord(w), PassesOfWordByCases(w)) << plat::String(w.c_str()).ToUtf8();
        words += PassesOfWordByCases(w) != 0 ? 1 : 0;
    }
    EXPECT_GE(words, 31);
}

}  // namespace
