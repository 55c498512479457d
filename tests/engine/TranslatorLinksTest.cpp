// The template letter "L" links a marker to its partner by stepping over the
// blocks in between while the tree's markers nest properly; it must link
// exactly what counting markers node by node links. Every text is
// translated both ways (option kCountedLinks counts always) and the
// results, error positions and trees compared: a table of constructs, nests
// of every construct, and many generated texts, well formed and damaged.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

struct Outcome {
    mivResult result = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    std::string tree;
    uint64_t linear = 0;
};

Outcome Translate(const std::u16string& text, bool counted, bool skipChecks = false) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    translator.execute = 0;
    if (counted) translator.options |= mivTranslator::kCountedLinks;
    if (skipChecks) translator.options |= mivTranslator::kSkipArgumentChecks;
    mivParseList tree;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), tree);
    out.start = translator.ErrorStart();
    out.end = translator.ErrorEnd();
    out.tree = mivTranslator::DumpTree(tree).ToUtf8();
    out.linear = translator.linearLinks;
    return out;
}

// Translates both ways; returns the number of links found linearly.
uint64_t ExpectSameBothWays(const std::u16string& text, bool skipChecks = false) {
    const Outcome linear = Translate(text, false, skipChecks);
    const Outcome counted = Translate(text, true, skipChecks);
    const std::string shown = plat::String(text.c_str()).ToUtf8();
    EXPECT_EQ(linear.result, counted.result) << shown;
    EXPECT_EQ(linear.start, counted.start) << shown;
    EXPECT_EQ(linear.end, counted.end) << shown;
    EXPECT_EQ(linear.tree, counted.tree) << shown;
    EXPECT_EQ(counted.linear, 0u) << shown;
    return linear.linear;
}

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

// One statement of each construct, and some that are malformed.
const char16_t* const kStatements[] = {
    u"x := 5 ;", u"x += 2 ;", u"x -= 1 ;", u"x *= 3 ;", u"x /= 2 ;", u"x and= 1 ;", u"x or= 0 ;",
    u"x @= y ;", u"x++ ;", u"x-- ;", u"s := [ 1 , 2 ] ;", u"s +:= 3 ;", u"s ++:= [ 4 ] ;",
    u"y := s%i ;", u"s%i := 0 ;", u"s <% i := 9 ;", u"s <%% j := 8 ;", u"c := t#0 ;",
    u"t#* := \"!\" ;", u"t#1 := \"a\" ;", u"d := t#* ;", u"n := |s| ;", u"m := ~ n ;",
    u"e := @ s ;",
    u"if (x > 3) then { y := 1 ; } not c then { y := 2 ; } else { y := 3 ; } endif ;",
    u"when x is 1 then { y := 1 ; } 2 then { y := 2 ; } else { y := 0 ; } endwhen ;",
    u"when x < 4 then { y := 4 ; } endwhen ;",
    u"do i from 1 to 10 step 2 { exitdo_if (i > 5) ; donext_if (i = 2) ; y += i ; } ;",
    u"do repeat 3 { exitdo ; } ;", u"do with v of s { donext ; } ;",
    u"do while (x > 0) { x -= 1 ; } ;", u"f := fnt: (a b) { (a + b) ; } ;", u"z := f(1 2) ;",
    u"void f(3 4) ;", u"p := data: { q := data: { r := 2 ; } ; } ;", u"p.q.r := 3 ;",
    u"w := p.q.r ;", u"p.q.r++ ;", u"a.b := s#1 ;", u"k := s%[ 2 , 1 ] ;",
    u"l := [ a , \"b\" , { c ; } ] ;", u"v := p.q(1 2).r ;", u"p.f(1) ;",
    // Malformed: constructs cut short or out of place.
    u"if (x > 3) then { y := 1 ; } ;", u"if then endif ;", u"endif ;", u"when x endwhen ;",
    u"do { } ;", u"do from to { } ;", u"f := fnt: ;", u"x := data: ;", u". := 1 ;",
    u"x := . ;", u"#* := 1 ;", u"x := % ;", u"| x ;", u"~ ;", u"@ ;", u"x <% := 1 ;",
    u"exitdo_if ;", u"s%[ := 1 ;", u"p.q.r. := 1 ;", u"x := if ;",
};

// A nest of one construct around a body, depth levels deep.
std::u16string Nest(int depth, const std::u16string& open, const std::u16string& body,
                    const std::u16string& close) {
    std::u16string out;
    for (int d = 0; d < depth; ++d) out += open;
    out += body;
    for (int d = 0; d < depth; ++d) out += close;
    return out;
}

}  // namespace

TEST(TranslatorLinks, EveryConstructLinksAsCounting) {
    uint64_t linear = 0;
    std::u16string all = kSource;
    for (const char16_t* statement : kStatements) {
        linear += ExpectSameBothWays(kSource + statement + u"\n");
        linear += ExpectSameBothWays(kSource + statement + u"\n", true);
        all += statement;
        all += u"\n";
    }
    // Together (the first error ends the translation) and well formed alone.
    ExpectSameBothWays(all);
    std::u16string good = kSource;
    for (size_t i = 0; i < 43; ++i) good += std::u16string(kStatements[i]) + u"\n";
    const uint64_t linearGood = ExpectSameBothWays(good);
    // The linear way is taken where it applies.
    EXPECT_GT(linear, 20u);
    EXPECT_GT(linearGood, 20u);
}

TEST(TranslatorLinks, NestsLinkAsCounting) {
    struct Shape {
        const char16_t* open;
        const char16_t* close;
    };
    const Shape kShapes[] = {
        {u"if (x > 0) then { ", u"} endif ; "},
        {u"if (x > 0) then { ", u"} else { y := 2 ; } endif ; "},
        {u"when x is 1 then { ", u"} endwhen ; "},
        {u"do i from 1 to 2 { ", u"} ; "},
        {u"do while (x > 0) { ", u"} ; "},
        {u"f := fnt: (a b) { ", u"} ; "},
        {u"p := data: { ", u"} ; "},
        {u"s := [ 1 , { ", u"} ] ; "},
        // Unbalanced and crossed nests.
        {u"if (x > 0) then { ", u"} ; "},
        {u"if (x > 0) then { ", u"endif ; } "},
        {u"do i from 1 to 2 { if (x) then { ", u"} ; } endif ; "},
    };
    for (const Shape& shape : kShapes) {
        for (int depth : {1, 2, 5, 30}) {
            const std::u16string text =
                kSource + Nest(depth, shape.open, u"y := p.q.r ; s%i := t#1 ; x++ ; ", shape.close) + u"\n";
            ExpectSameBothWays(text);
        }
    }
    // A nest of ifs links every level's group linearly.
    const uint64_t linear =
        ExpectSameBothWays(kSource + Nest(50, u"if (x > 0) then { ", u"y := 1 ; ", u"} endif ; ") + u"\n");
    EXPECT_GE(linear, 50u);
}

TEST(TranslatorLinks, GeneratedTextsLinkAsCounting) {
    std::mt19937 random(20261215);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const size_t statementCount = std::size(kStatements);
    // Statements, some of them inside blocks of the nesting constructs.
    std::function<std::u16string(int)> body = [&](int depth) {
        std::u16string out;
        const size_t count = 1 + pick(4);
        for (size_t i = 0; i < count; ++i) {
            if (depth < 4 && pick(3) == 0) {
                static const char16_t* const kOpen[] = {u"if (x > 1) then { ", u"do repeat 2 { ",
                                                        u"f := fnt: (a) { ", u"p := data: { ",
                                                        u"when x is 1 then { "};
                static const char16_t* const kClose[] = {u"} endif ; ", u"} ; ", u"} ; ", u"} ; ",
                                                         u"} endwhen ; "};
                const size_t k = pick(std::size(kOpen));
                out += kOpen[k] + body(depth + 1) + kClose[k];
            } else {
                out += std::u16string(kStatements[pick(statementCount)]) + u" ";
            }
        }
        return out;
    };
    uint64_t linear = 0;
    for (int round = 0; round < 300; ++round) {
        std::u16string text = body(0);
        // Damage every other text: drop, double or add a word.
        if (round % 2 == 1) {
            std::vector<std::u16string> words;
            size_t start = 0;
            for (size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == u' ') {
                    if (i > start) words.push_back(text.substr(start, i - start));
                    start = i + 1;
                }
            }
            static const char16_t* const kAdded[] = {u"{", u"}", u"(", u")", u"[", u"]", u"endif",
                                                     u"then", u";", u".", u"#", u"%"};
            for (int edit = 0; edit < 1 + round % 3 && !words.empty(); ++edit) {
                const size_t at = pick(words.size());
                switch (pick(3)) {
                case 0: words.erase(words.begin() + static_cast<std::ptrdiff_t>(at)); break;
                case 1: words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), words[at]); break;
                default:
                    words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), kAdded[pick(std::size(kAdded))]);
                    break;
                }
            }
            text.clear();
            for (const auto& w : words) text += w + u" ";
        }
        linear += ExpectSameBothWays(kSource + text + u"\n", round % 5 == 0);
    }
    EXPECT_GT(linear, 300u);
}

TEST(TranslatorLinks, NestingCheckOfMarkers) {
    // Trees of MIV text (TAB separated) with brackets paired as the
    // translator pairs them, then links taken away or crossed.
    struct Case {
        const char16_t* text;
        int edit;  // 0 none, 1 unlink the first opener, 2 cross the first two pairs' closers
        bool nests;
    };
    const Case kCases[] = {
        {u"a\t;", 0, true},
        {u"[\t1\t,\t{\ta\t;\t}\t]\t;", 0, true},
        {u"(\t(\ta\t)\t[\tb\t]\t)\t;", 0, true},
        {u"[\t1\t]\t[\t2\t]\t;", 1, false},
        {u"[\t(\t1\t)\t]\t;", 2, false},
        {u"[\t1\t;", 0, false},
        {u"1\t]\t;", 0, false},
    };
    for (const Case& c : kCases) {
        mivTranslator translator;
        mivParseList list;
        ASSERT_EQ(translator.mivCompileContext::CompileText(&list, c.text, translator.definitions), 0u);
        for (uint16_t code : {uint16_t{35}, uint16_t{36}, uint16_t{37}}) list.PairNodes(code, 1, code, 2);
        std::vector<qelNode*> openers, closers;
        for (qelNode* n = list.First(); n != nullptr; n = n->Next()) {
            if (n->GetType() >= 35 && n->GetType() <= 37) (n->GetValue() == 1 ? openers : closers).push_back(n);
        }
        if (c.edit == 1) {
            openers[0]->GetForwardPartner()->SetBackwardPartner(nullptr);
            openers[0]->SetForwardPartner(nullptr);
        } else if (c.edit == 2) {
            // "[ ( 1 ) ]" with "[" linked to ")" and "(" to "]".
            openers[0]->ResetPartners();
            openers[1]->ResetPartners();
            closers[0]->ResetPartners();
            closers[1]->ResetPartners();
            openers[0]->SetForwardPartner(closers[0]);
            closers[0]->SetBackwardPartner(openers[0]);
            openers[1]->SetForwardPartner(closers[1]);
            closers[1]->SetBackwardPartner(openers[1]);
        }
        EXPECT_EQ(mivTranslator::MarkersNestProperly(list), c.nests) << plat::String(c.text).ToUtf8();
    }
}
