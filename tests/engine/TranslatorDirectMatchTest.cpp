// The translator's directly answered patterns agree with the patterns they
// stand for: at every node of trees of many shapes (halfway through the
// passes, and MIV text shaped as the condition lists of "if" and "when"
// are when they are generated, cut anywhere so that a match runs off the
// tree), the direct answer gives the same success and stop node as the
// pattern machine.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "engine/TranslatorPatterns.h"
#include "platform/String.h"

namespace {

// The three pattern ids that MatchConditionItems answers itself; Comparison::At tries each at
// every node, so a tree of n nodes adds 3n comparisons.
constexpr mivXT kDirect[] = {mivXT::GenCondNotPattern, mivXT::GenCondRestPattern,
                             mivXT::GenWhenKeysPattern};

// Compares the direct answers with the pattern machine's at every node of
// a tree; counts the comparisons and the successes.
struct Comparison {
    // Node-and-pattern pairs compared so far, summed over every tree given to At.
    int64_t compared = 0;
    // Pairs where the direct answer succeeded; the tests ask for enough of them that matching
    // cases are compared, not only failing ones.
    int64_t succeeded = 0;
    // For each node and pattern, the pattern machine runs on a fresh copy of the text, which has
    // its own address, and on the pointer the table gives; the direct matcher runs last. The
    // copy's answer is the reference that both others must equal in success flag and stop node.
    void At(mivTranslator& translator, qelNodeList& tree, const std::string& what) {
        for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
            for (mivXT id : kDirect) {
                // The pattern read as a copy of its text (element by
                // element) and as the table's text (worked out once).
                const std::u16string copy(mivTranslatorText(id));
                // All three flags start false, so a matcher that returns without setting its flag
                // reads as a failure and must still agree with the others.
                bool plainOk = false, tableOk = false, directOk = false;
                qelNode* plainStop = translator.MatchPattern(n, copy.c_str(), plainOk);
                qelNode* tableStop = translator.MatchPattern(n, mivTranslatorText(id), tableOk);
                qelNode* directStop = translator.MatchConditionItems(n, id, directOk);
                // The id is cast to an integer so a failing message names the pattern that
                // disagreed.
                EXPECT_EQ(directOk, plainOk) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directStop, plainStop) << what << " pattern " << static_cast<int32_t>(id);
                // These two check that reading the pattern through the table's pointer answers as
                // reading a copy of it does.
                EXPECT_EQ(tableOk, plainOk) << what;
                EXPECT_EQ(tableStop, plainStop) << what;
                ++compared;
                succeeded += directOk ? 1 : 0;
            }
        }
    }
};

// Compares at every node of the tree after pass 26.
template <class Compared>
class HalfwayProbe : public mivTranslator {
public:
    // Runs the comparison on the tree the translator hands to the hook, which it does only with
    // kCallCheckHook set in options, and returns 0, the result value these tests treat as success.
    mivResult CheckHook(qelNodeList& tree) override {
        comparison.At(*this, tree, "halfway");
        return 0;
    }
    // Any type with an At(translator, tree, what) member fits here; the tests read its counters
    // after TranslateText returns.
    Compared comparison;
};
using Probe = HalfwayProbe<Comparison>;

// The translation result is ignored: a script such as the one ending in a bare "not" need only
// reach the hook. Since each node adds three comparisons, more than 20 means the hook saw a tree
// of at least seven nodes.
TEST(TranslatorDirectMatch, ConditionItemsHalfwayThroughThePasses) {
    static const char16_t* const kScripts[] = {
        u"if (x > 3) then { y := 1 ; } not c then { y := 2 ; } else { y := 3 ; } endif ;",
        u"if not (x > 3) then { y := 1 ; } endif ; if a then { } not b then { } endif ;",
        u"when x is 1 then { y := 1 ; } 2 then { y := 2 ; } \"s\" then { } 2.5 then { } else { y := 0 ; } endwhen ;",
        u"when x < 4 then { y := 4 ; } endwhen ; z := [ 1 , { a ; } , not ] ;",
        u"if (x > 0) then { if (x > 1) then { if not x then { y := 1 ; } endif ; } endif ; } endif ;",
        u"do i from 1 to 10 step 2 { exitdo_if (i > 5) ; } ; do while not (x > 0) { x -= 1 ; } ;",
        u"s := [ not , { } , 1 , 2.5 , \"t\" ] ; t := { not ; } ; not",
    };
    for (const char16_t* script : kScripts) {
        // A new probe per script, so its counters hold only that script's comparisons.
        Probe probe;
        probe.execute = 0;
        probe.options |= mivTranslator::kCallCheckHook;
        mivParseList tree;
        // The header line makes the script XMIV text, as kSource does in the other translator
        // tests.
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + script + u"\n";
        (void)probe.TranslateText(text.c_str(), tree);
        EXPECT_GT(probe.comparison.compared, 20) << plat::String(script).ToUtf8();
    }
}

// A tree from MIV text (TAB separated), brackets paired, no passes.
struct Tree {
    // Both compiles the text and serves as the matcher whose MatchPattern and direct answers the
    // tests compare on this list.
    mivTranslator translator;
    mivParseList list;
    explicit Tree(const std::u16string& text) {
        // The qualified name picks the base class's CompileText, whatever mivTranslator declares
        // under that name; a failure is recorded by EXPECT_EQ, but the constructor goes on with
        // whatever the list holds.
        EXPECT_EQ(translator.mivCompileContext::CompileText(&list, text.c_str(), translator.definitions), 0u);
        // Each of codes 35, 36 and 37 is paired in its own call, open value 1 with close value 2
        // of the same code, so kinds that cross one another still pair by themselves.
        for (uint16_t code : {uint16_t{35}, uint16_t{36}, uint16_t{37}}) list.PairNodes(code, 1, code, 2);
    }
};

// Each text of `texts` cut after every token (and whole), each cut's tree
// given to `comparison`.
template <class Texts, class Compare>
void CompareAtEveryCut(const Texts& texts, Compare& comparison) {
    // Each text yields one tree per token boundary. For "[ not a" joined by TABs, the cuts fall
    // after "[", after "not" and at the end of the whole text.
    for (const char16_t* text : texts) {
        const std::u16string whole(text);
        for (size_t cut = 1; cut <= whole.size(); ++cut) {
            // A cut is kept only where the next character is a TAB or the text ends, so every
            // prefix ends after a whole token.
            if (cut < whole.size() && whole[cut] != u'\t') continue;
            // A fresh Tree with its own translator per cut, so no cut sees the nodes or pairings
            // of another; the prefix text names the failing cut in messages.
            Tree tree(whole.substr(0, cut));
            comparison.At(tree.translator, tree.list, plat::String(whole.substr(0, cut)).ToUtf8());
        }
    }
}

// Counts are summed over every cut of every text; more than 300 compared and 50 successes show
// that both the prefixes and the matching cases were reached.
TEST(TranslatorDirectMatch, ConditionListsAsGeneratedAndCutAnywhere) {
    // Condition lists as pass 28 meets them: the items between "[" and "]",
    // blocks, "not", numbers, strings and names, nested lists; every prefix
    // of each, so that the steps run off the tree at every place (the
    // brackets of a cut list stay unpaired: ">" then steps over one node).
    static const char16_t* const kTexts[] = {
        u"[\tnot\ta\t{\tb\t;\t}\t{\tc\t}\t]\t;",
        u"[\t{\ta\t}\t{\tb\t}\tnot\t{\tc\t}\t]",
        u"[\t1\t{\ta\t}\t2.5\t{\tb\t}\t\"s\"\t{\t}\t]\t;",
        u"[\tx\t{\t[\tnot\t]\t}\t]",
        u"[\tnot\tnot\t]\t]\t{\t}",
        u"{\t{\t{\t}\t}\t}\t]",
        u"[\t1\t2\t3\t\"a\"\t{\t}\t(\tx\t)\t]\t;",
    };
    Comparison comparison;
    CompareAtEveryCut(kTexts, comparison);
    EXPECT_GT(comparison.compared, 300);
    EXPECT_GT(comparison.succeeded, 50);
}

// IsBlock is not one of the three condition-item ids, so MatchConditionItems must give the pattern
// machine's answer for it, checked at each of the five nodes of "a { b } ;".
TEST(TranslatorDirectMatch, OtherPatternsGoToThePatternMachine) {
    Tree tree(u"a\t{\tb\t}\t;");
    for (qelNode* n = tree.list.First(); n != nullptr; n = n->Next()) {
        bool direct = false, plain = false;
        EXPECT_EQ(tree.translator.MatchConditionItems(n, mivXT::IsBlock, direct),
                  tree.translator.MatchPattern(n, mivTranslatorText(mivXT::IsBlock), plain));
        EXPECT_EQ(direct, plain);
    }
}


// The checks of an "if" (X::CheckIf) and of a function's parameters
// (X::CheckFunction) and the shape of a "do" (X::DoShape), answered
// directly, against the pattern machine: success, stop node and the count
// of matches that left the tree.
struct KeywordComparison {
    int64_t compared = 0;
    int64_t succeeded = 0;
    // Sum of what the plain matches added to translator.leftTree, the count of matches that ran
    // off the tree.
    int64_t leftTree = 0;
    // One loop covers every keyword check through member-function pointers of the form
    // qelNode*(qelNode*, bool&). The counter is read before the plain match, and the direct
    // matcher's share is what it added after that: with 10 before, 12 after the plain match and 14
    // after the direct one, plainLeft is 2 and directLeft is 14 - 10 - 2 = 2, which agree.
    void At(mivTranslator& translator, qelNodeList& tree, const std::string& what) {
        using Direct = qelNode* (mivTranslator::*)(qelNode*, bool&);
        // The table also pairs CheckDo with MatchDoArguments; every entry runs at every node.
        static const std::pair<mivXT, Direct> kDirect[] = {{mivXT::CheckIf, &mivTranslator::MatchIfArguments},
                                                           {mivXT::DoShape, &mivTranslator::MatchDoShape},
                                                           {mivXT::CheckFunction, &mivTranslator::MatchFunctionArguments},
                                                           {mivXT::CheckDo, &mivTranslator::MatchDoArguments}};
        for (const auto& [id, direct] : kDirect) {
            // Copied once per pattern and reused at every node of the tree.
            const std::u16string copy(mivTranslatorText(id));
            for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
                bool plainOk = false, directOk = false;
                const uint64_t before = translator.leftTree;
                qelNode* plainStop = translator.MatchPattern(n, copy.c_str(), plainOk);
                const uint64_t plainLeft = translator.leftTree - before;
                qelNode* directStop = (translator.*direct)(n, directOk);
                const uint64_t directLeft = translator.leftTree - before - plainLeft;
                EXPECT_EQ(directOk, plainOk) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directStop, plainStop) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directLeft, plainLeft) << what << " pattern " << static_cast<int32_t>(id);
                ++compared;
                succeeded += directOk ? 1 : 0;
                // Only the plain count accumulates, since the two were required to be equal just
                // above.
                leftTree += static_cast<int64_t>(plainLeft);
            }
        }
    }
};

using KeywordProbe = HalfwayProbe<KeywordComparison>;

// Several scripts are not well formed ("if then", "do 1", a trailing "do"); their results are
// ignored, since only the trees the hook sees matter.
TEST(TranslatorDirectMatch, KeywordChecksHalfwayThroughThePasses) {
    static const char16_t* const kScripts[] = {
        u"if (x > 3) then { y := 1 ; } endif ;",
        u"if not (x > 3) then { y := 1 ; } not c then { y := 2 ; } else { y := 3 ; } endif ;",
        u"if a then { } b then { } c then { } endif ; if not not a then { } endif ;",
        u"if f(x) then { y := 1 ; } g(a b) then { } else { } endif ;",
        u"if p.q then { } s$1 then { } s%2 then { } p.q.r then { } endif ;",
        u"if 1 then { } 2.5 then { } \"s\" then { } endif ;",
        u"if [ 1 , 2 ] then { } { a ; } then { } endif ;",
        u"if (x > 0) then { if (x > 1) then { if not x then { y := 1 ; } endif ; } endif ; } endif ;",
        u"if x then y endif ; if x { } endif ; if then { } endif ; if x then { } else endif ;",
        u"if x then { } else { } else { } endif ; if x then { } endif endif ;",
        u"if x then { } ; if endif ; if ; endif ;",
        u"if f(x).a then { } f(x)$2 then { } endif ; do while (x > 0) { if x then { } endif ; } ;",
        u"t := fnt: (a) { if a then { } endif ; } ; when x is 1 then { } endwhen ;",
        u"f := fnt: (a b c) { (a + b) ; } ; g := fnt: () { } ; h := fnt: (a 1) { } ; k := fnt: a { } ;",
        u"do i from 1 to 10 step 2 { t += i ; } ; do { x -= 1 ; } ; do repeat 5 { } ; do repeat { } ;",
        u"do with e of s { } ; do i with e of [ 1 , 2 ] { } ; do while not (x > 0) { } ; do while x { } ;",
        u"do i from f(x) to s$1 step p.q { } ; do i to 3 from 1 { } ; do from 1 { } ; do with e { } ;",
        u"do i { } ; do 1 { } ; do repeat do { } ; do i from 1 to { } ; do while { } ; do with e of { } ;",
        u"do i from 1 to 2 with e of s while not x { exitdo_if (e > 1) ; donext ; } ; do",
    };
    // Each probe has its own comparison, so the totals are summed here across scripts.
    int64_t succeeded = 0, compared = 0;
    for (const char16_t* script : kScripts) {
        KeywordProbe probe;
        probe.execute = 0;
        probe.options |= mivTranslator::kCallCheckHook;
        mivParseList tree;
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + script + u"\n";
        (void)probe.TranslateText(text.c_str(), tree);
        succeeded += probe.comparison.succeeded;
        compared += probe.comparison.compared;
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(succeeded, 15);
}

// Trees of the nodes the checks look at (keyword nodes, grouping markers,
// brackets, names, numbers), in random order and in every prefix of the
// shapes an "if", a "do" and a "fnt:" take: moves run off the tree at every
// place.
struct NodeTree {
    mivParseList list;
    // Builds the nodes itself instead of compiling text, so a tree can hold any sequence of these
    // tokens.
    explicit NodeTree(const std::vector<std::u16string>& tokens) {
        for (const std::u16string& t : tokens) {
            auto* node = new mivParseNode(mivParseNode::kToken);
            bool row = false;
            // A token is looked up in mivTokenTableRows; rows with null text are skipped and the
            // first row with equal text wins. A row's code packs the type in its upper 16 bits and
            // the value in its lower 16: code 0x00050002 gives type 5 and value 2.
            for (int32_t i = 0; i < mivTokenTableRowCount; ++i) {
                if (mivTokenTableRows[i].text != nullptr && t == mivTokenTableRows[i].text) {
                    node->SetType(static_cast<uint16_t>(mivTokenTableRows[i].code >> 16));
                    node->SetValue(static_cast<intptr_t>(mivTokenTableRows[i].code & 0xFFFF));
                    row = true;
                    break;
                }
            }
            // For a token found in no row, "#" becomes type 29 with value 7, and any other token
            // becomes a type-24 node carrying the token as its text.
            if (!row && t == u"#") {
                node->SetType(29);
                node->SetValue(7);
            } else if (!row) {
                node->SetType(24);
                node->SetText(plat::String(t));
            }
            list.Append(node);
        }
        // Code 100 is paired as well as the three codes Tree pairs, each code in its own call.
        for (uint16_t code : {uint16_t{35}, uint16_t{36}, uint16_t{37}, uint16_t{100}}) list.PairNodes(code, 1, code, 2);
    }
};

// Splits on single spaces and skips empty pieces: for "a  b" with two spaces, i=0 gives "a", i=2
// finds the second space at 2 and adds nothing, and i=3 gives "b".
std::vector<std::u16string> Split(std::u16string_view text) {
    std::vector<std::u16string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(u' ', i);
        if (j == std::u16string_view::npos) j = text.size();
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// One translator and one comparison serve every tree; leftTree is read as a difference around each
// call, so its running total across trees does not matter.
TEST(TranslatorDirectMatch, KeywordChecksOnEveryPrefixAndRandomTrees) {
    mivTranslator translator;
    KeywordComparison comparison;
    static const char16_t* const kShapes[] = {
        u"(( if¤ x then { y } endif¤ )) ;",
        u"(( if¤ not x then { y } not ( a ) then { } else { z } endif¤ )) ;",
        u"(( if¤ (( f (( $¤ ( a ) )) )) then { } (( p (( %¤ ( 2 ) )) )) then { } endif¤ ))",
        u"(( if¤ (( a .¤ b )) then { } (( ( c ) .¤ d )) then { } # then { } endif¤ ))",
        u"(( if¤ { a } then { } ( b ) then { } else endif¤ )) (( if¤ endif¤ then { } endif¤ ))",
        u"if¤ x then { } then { } endif¤ if¤ not not x then { } else { } else { } endif¤",
        u"(( if¤ x .¤ then { } endif¤ )) (( if¤ (( x y )) then { } endif¤ ))",
        u"do i from 1 to ( n ) step 2 with e of [ 1 ] while not ( x ) { a } ;",
        u"do repeat ( n ) { } do repeat { } do with e of s { } do while x { } do { }",
        u"do i from 1 to 2 do with e x { } do while not not { } do i to from 1 { }",
        u"(( fnt:¤ ( a b c ) { x } )) (( fnt:¤ ( ) { } )) (( fnt:¤ ( a # ) { } )) (( fnt:¤ ( a ) ( b ) ))",
        u"(( do i from 1 to ( n ) step 2 { a } )) (( do repeat # { } )) (( do while not x { } )) (( do { } ))",
        u"(( do repeat (( f (( |¤ ( a ) )) )) { } )) (( do repeat (( x (( ~¤ ( 2 ) )) )) { } x ))",
        u"(( do repeat (( if¤ x )) { } )) (( do repeat (( a .¤ b )) { } )) (( do repeat ( n ) { } ))",
        u"(( do i from (( a .¤ b )) to (( ( c ) .¤ d )) step (( when¤ x )) { } ))",
        u"(( do i from { a } to ( b ) step [ c ] { } )) (( do i from (( s (( |¤ ( 1 ) )) )) { } ))",
        u"(( do with e of (( s (( $¤ ( 1 ) )) )) { } )) (( do with e of [ 1 ] { } )) (( do with e of { a } { } ))",
        u"(( do with e of (( if¤ x )) { } )) (( do with e of (( s (( |¤ ( 1 ) )) )) { } ))",
        u"(( do while (( p (( %¤ ( 2 ) )) )) { } )) (( do while not # { } )) (( do while (( when¤ x )) { } ))",
        u"(( do while { a } { } )) (( do while (( a .¤ b )) { } )) (( do i with e of s while x { } ))",
        u"(( do repeat (( |¤ f ( a ) )) { } )) (( do repeat (( ~¤ x 2 )) { } )) (( do repeat (( $¤ s 1 )) { } ))",
        u"(( do i from (( ~¤ x 2 )) to (( %¤ p 2 )) step (( |¤ f ( a ) )) { } )) (( do while (( ~¤ x 2 )) { } ))",
        u"(( do with e of (( $¤ s 1 )) { } )) (( do with e of (( ~¤ x 2 )) { } )) (( do while (( $¤ s 1 )) { } ))",
        u"(( do while not not ( x ) { } )) (( do while not ; { } )) (( do i from ; to 2 { } ))",
    };
    for (const char16_t* shape : kShapes) {
        const std::vector<std::u16string> tokens = Split(shape);
        // cut counts tokens, so every prefix from the first token to the whole shape is tried,
        // ending at each place where a check could step past the tree.
        for (size_t cut = 1; cut <= tokens.size(); ++cut) {
            NodeTree tree(std::vector<std::u16string>(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(cut)));
            comparison.At(translator, tree.list, plat::String(shape).ToUtf8());
        }
    }
    // Several words appear twice (then, the braces, the double parentheses, "("), which makes them
    // likelier in the random draws.
    static const char16_t* const kWords[] = {
        u"if¤", u"endif¤", u"not", u"then", u"else", u"x", u"((", u"))", u"(", u")", u"{", u"}",
        u"[", u"]", u"$¤", u"%¤", u".¤", u"#", u";", u"then", u"{", u"}", u"((", u"))",
        u"do", u"repeat", u"with", u"while", u"from", u"to", u"step", u"of", u"i", u"{", u"}",
        u"fnt:¤", u"(", u"a", u"b", u")", u"(", u"|¤", u"~¤", u"when¤", u"((", u"))",
    };
    // A fixed seed makes the 4000 random trees the same on every run, so a failure repeats.
    std::mt19937 random(42);
    for (int32_t round = 0; round < 4000; ++round) {
        std::vector<std::u16string> tokens;
        // Lengths run from 1 to 24 tokens.
        const size_t length = 1 + random() % 24;
        for (size_t i = 0; i < length; ++i) tokens.emplace_back(kWords[random() % std::size(kWords)]);
        NodeTree tree(tokens);
        comparison.At(translator, tree.list, "random " + std::to_string(round));
    }
    // The random trees alone average 12.5 tokens, about 4000 × 12.5 × 4 = 200000 comparisons, well
    // past 40000.
    EXPECT_GT(comparison.compared, 40000);
    EXPECT_GT(comparison.succeeded, 20);
    EXPECT_GT(comparison.leftTree, 1000);
}

// A tree as text (code, value or text, position, partners by index) and
// the index of a node returned by an edit.
std::string Describe(const mivParseList& list, const qelNode* returned) {
    // Nodes in list order; indexOf searches them linearly and gives -1 for nullptr or for a node
    // outside the list.
    std::vector<const qelNode*> nodes;
    for (qelNode* n = list.First(); n != nullptr; n = n->Next()) nodes.push_back(n);
    auto indexOf = [&](const qelNode* n) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == n) return static_cast<int>(i);
        return -1;
    };
    std::string out = "returned " + std::to_string(indexOf(returned)) + ": ";
    // Each node reads as type:text-or-value@offset+length>forward<backward, and a node that is its
    // own partner shows its own index. Every node is taken as a mivParseNode.
    for (const qelNode* n : nodes) {
        const auto* tok = static_cast<const mivParseNode*>(n);
        out += std::to_string(n->GetType()) + ":" +
               (mivParseNode::OwnsString(n->GetType()) ? plat::String(tok->TextView()).ToUtf8()
                                                       : std::to_string(n->GetValue())) +
               "@" + std::to_string(tok->offset) + "+" + std::to_string(tok->Length()) + ">" +
               std::to_string(indexOf(n->GetForwardPartner())) + "<" + std::to_string(indexOf(n->GetBackwardPartner())) +
               " ";
    }
    return out;
}

// A bracket item quoted by statement preparation (QuoteItem, which does
// what the template "`" does without reading it) ends as the template
// leaves it: the node in its place, its code and value, the partner links
// of every node, and the node returned.
TEST(TranslatorDirectMatch, BracketsQuotedAsTheTemplateQuotesThem) {
    // Texts with crossed and unpaired brackets, so quoting is tried on items with partners and on
    // items without.
    static const char16_t* const kTexts[] = {
        u"[\t1\t{\ta\t}\t(\tb\t)\t]\t;",
        u"{\t[\t]\t(\t)\t}\t]\t)\t{",
        u"(\t(\t[\tx\t}\t)\t]",
    };
    int quoted = 0;
    for (const char16_t* text : kTexts) {
        // at walks the node positions; two fresh trees per position keep each quote on an
        // untouched list, and because both trees come from the same text, their at-th nodes
        // correspond. The loop ends once at passes the last node.
        for (size_t at = 0;; ++at) {
            Tree direct(text), templated(text);
            qelNode* a = direct.list.First();
            qelNode* b = templated.list.First();
            for (size_t i = 0; i < at && a != nullptr; ++i) a = a->Next(), b = b->Next();
            if (a == nullptr) break;
            const uint16_t t = a->GetType();
            // Only types 35 to 37, the codes Tree pairs, are quoted; at still advances past other
            // nodes.
            if (t < 35 || t > 37) continue;
            qelNode* ra = direct.translator.QuoteItem(a);
            qelNode* rb = templated.translator.Rewrite(b, mivXT::GenQuote);
            // Describe turns each list and returned node into text, so the two trees are compared
            // by positions and values rather than by pointers, which differ between them.
            EXPECT_EQ(Describe(direct.list, ra), Describe(templated.list, rb))
                << plat::String(text).ToUtf8() << " at " << at;
            ++quoted;
        }
    }
    EXPECT_GT(quoted, 20);
}

}  // namespace

// The patterns of data paths (pass 9 at every ".", the generation of a
// path), answered directly, against the pattern machine: success, stop node
// and the count of matches that left the tree; halfway through the passes
// and on MIV text of path pieces cut anywhere.
struct PathComparison {
    int64_t compared = 0;
    int64_t succeeded = 0;
    int64_t leftTree = 0;
    // Same scheme as KeywordComparison::At, but every id goes through MatchPathPattern, including
    // IsName, CheckPath and IsBlock, which it must answer as the machine does.
    void At(mivTranslator& translator, qelNodeList& tree, const std::string& what) {
        static constexpr mivXT kPath[] = {mivXT::Dot1Pattern,  mivXT::Dot2Pattern,      mivXT::Dot3Pattern,
                                          mivXT::Dot4Pattern,  mivXT::Dot5Pattern,      mivXT::Dot6Pattern,
                                          mivXT::GenPathSteps, mivXT::GenPathAfterStep, mivXT::IsName,
                                          mivXT::CheckPath,    mivXT::IsBlock};
        for (mivXT id : kPath) {
            const std::u16string copy(mivTranslatorText(id));
            for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
                bool plainOk = false, directOk = false;
                const uint64_t before = translator.leftTree;
                qelNode* plainStop = translator.MatchPattern(n, copy.c_str(), plainOk);
                const uint64_t plainLeft = translator.leftTree - before;
                qelNode* directStop = translator.MatchPathPattern(n, id, directOk);
                const uint64_t directLeft = translator.leftTree - before - plainLeft;
                EXPECT_EQ(directOk, plainOk) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directStop, plainStop) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directLeft, plainLeft) << what << " pattern " << static_cast<int32_t>(id);
                ++compared;
                succeeded += directOk ? 1 : 0;
                leftTree += static_cast<int64_t>(plainLeft);
            }
        }
    }
};

// The scripts mix well-formed paths with ones such as "p.", ".p" and "p.."; results are ignored
// and only the trees at the hook are compared.
TEST(TranslatorDirectMatch, PathPatternsHalfwayThroughThePasses) {
    static const char16_t* const kScripts[] = {
        u"p := data: { q := data: { r := 2 ; } ; } ; p.q.r := 3 ; w := p.q.r ; p.q.r++ ; p.q--;",
        u"p.n++ ; p.t += \"y\" ; w := [ p.n , \"s\" , 2.5 , p.t ] ; x := p.f(1 2) ; p.q.f() ;",
        u"y := f(x).a ; z := s%1.b ; v := f(x)$2.c ; p.a.b.c.d := p.e ; p. ; .p ; p.. ; p.1 ;",
        u"if p.q then { } endif ; do i from p.a to p.b { p.c += i ; } ; p.q := { a ; } ; p.q{ } ;",
        u"p.f$(1) ; p.q.r$( ) ; p$q ; p.q$ ; x.y.z++ ; x.y.z-- ; x.y.z ++ ; (p.q) ; [ p.q ] ; p.q",
        u"a := p.~ b ; a := p.|s| ; a := p.s%1 ; a := p.q.~b ; a := p.(~ b) ; a := ~p.q ; a := |p.q| ;",
        u"a := p.@s ; a := p.q$1 ; a := f(x).~b ; p.q++.r ; p.(q)++ ; a := (p).q ; a := s%1.~b ;",
    };
    int64_t succeeded = 0, compared = 0;
    for (const char16_t* script : kScripts) {
        HalfwayProbe<PathComparison> probe;
        probe.execute = 0;
        probe.options |= mivTranslator::kCallCheckHook;
        mivParseList tree;
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + script + u"\n";
        (void)probe.TranslateText(text.c_str(), tree);
        succeeded += probe.comparison.succeeded;
        compared += probe.comparison.compared;
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(succeeded, 40);
}

// Compiled token strings cut after every token; a leftTree total above 10 shows that cuts where
// the steps ran off the tree were reached.
TEST(TranslatorDirectMatch, PathPatternsCutAnywhere) {
    static const char16_t* const kTexts[] = {
        u"p\t.\tq\t.\tr\t$\t(\t1\t)\t;",
        u".\tp\t.\tq\t.\t++\u00A4\t;\t--\u00A4",
        u"a\t.\tb\t.\t{\tc\t}\t.\t1\t.\t(\t)\t$",
        u"x\t.\t.\ty\t$\tz\t(\t[\t]\t)",
        u"f\t$\t(\t1\t)\t.\ta\t;\ts\t%\t[\t1\t]\t.\tb",
        u"g\t$\t(\t)\t%\t2\t.\tc\t;\tp\t.\tq\t%\t(\tx\t)\t.\tr",
        u")\t.\t%\t.\t$\t)\t.\t[\t$\t]\t)\t.",
        u"a\t(\tb\t.\tc\t.\t{\t}\t)\tx\t(\td\te\t++\u00A4\t))\t.\u00A4\tf",
        u"))\t(\tp\t((\t|\u00A4\t((\t~\u00A4\t((\tq\t)\t)\tr\t--\u00A4\t))\tz",
        u"x\t(\t((\t~\u00A4\t)\tx\t(\t((\t|\u00A4\t)\tx\t(\t((\ty\t)\t)\t(\t{",
    };
    PathComparison comparison;
    CompareAtEveryCut(kTexts, comparison);
    EXPECT_GT(comparison.compared, 300);
    EXPECT_GT(comparison.succeeded, 50);
    EXPECT_GT(comparison.leftTree, 10);
}

// Pass 9's six patterns tried at once (MatchDotPatterns) against the
// pattern machine trying X::Dot1Pattern to X::Dot6Pattern one by one: the
// first that matches, its stop node and the count of tries that left the
// tree; and the one-literal patterns a path's generation asks, answered
// directly, against the machine.
struct DotComparison {
    int64_t compared = 0;
    // Count of nodes at which each of the six patterns, by zero-based index, was the first to
    // match.
    int64_t matched[6] = {};
    int64_t leftTree = 0;
    // Successes of the direct answers to the four one-literal patterns, over all nodes.
    int64_t literals = 0;
    // At each node the machine tries the six patterns in order and stops at the first match, which
    // MatchDotPatterns must report; -1 means none matched. The leftTree difference covers every
    // try up to that match, so the direct call must run off the tree as often as those tries did
    // together.
    void At(mivTranslator& translator, qelNodeList& tree, const std::string& what) {
        static constexpr mivXT kDots[] = {mivXT::Dot1Pattern, mivXT::Dot2Pattern, mivXT::Dot3Pattern,
                                          mivXT::Dot4Pattern, mivXT::Dot5Pattern, mivXT::Dot6Pattern};
        static constexpr mivXT kLiterals[] = {mivXT::IsBlock, mivXT::GenPathIsCall, mivXT::GenPathIsInc,
                                              mivXT::GenPathIsDec};
        for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
            const uint64_t before = translator.leftTree;
            int32_t plainIndex = -1;
            qelNode* plainEnd = nullptr;
            for (int32_t i = 0; i < 6 && plainIndex < 0; ++i) {
                const std::u16string copy(mivTranslatorText(kDots[i]));
                bool ok = false;
                qelNode* stop = translator.MatchPattern(n, copy.c_str(), ok);
                if (ok) {
                    plainIndex = i;
                    plainEnd = stop;
                }
            }
            const uint64_t plainLeft = translator.leftTree - before;
            qelNode* directEnd = nullptr;
            const int32_t directIndex = translator.MatchDotPatterns(n, directEnd);
            const uint64_t directLeft = translator.leftTree - before - plainLeft;
            EXPECT_EQ(directIndex, plainIndex) << what;
            // The stop node is compared only on a match; directEnd is not checked otherwise.
            if (plainIndex >= 0) {
                EXPECT_EQ(directEnd, plainEnd) << what << " pattern " << plainIndex;
            }
            EXPECT_EQ(directLeft, plainLeft) << what;
            ++compared;
            if (plainIndex >= 0) ++matched[plainIndex];
            leftTree += static_cast<int64_t>(plainLeft);
            // The one-literal checks are compared at the same node but kept out of the leftTree
            // totals.
            for (mivXT id : kLiterals) {
                const std::u16string copy(mivTranslatorText(id));
                bool plainOk = false, directOk = false;
                qelNode* plainStop = translator.MatchPattern(n, copy.c_str(), plainOk);
                qelNode* directStop = translator.MatchPathPattern(n, id, directOk);
                EXPECT_EQ(directOk, plainOk) << what << " pattern " << static_cast<int32_t>(id);
                EXPECT_EQ(directStop, plainStop) << what << " pattern " << static_cast<int32_t>(id);
                literals += directOk ? 1 : 0;
            }
        }
    }
};

// Each probe's counts are merged into total; only compared and matched are summed.
TEST(TranslatorDirectMatch, DotPatternsAtOnceHalfwayThroughThePasses) {
    static const char16_t* const kScripts[] = {
        u"p := data: { q := data: { r := 2 ; } ; } ; p.q.r := 3 ; w := p.q.r ; p.q.r++ ; p.q--;",
        u"p.n++ ; p.t += \"y\" ; w := [ p.n , \"s\" , 2.5 , p.t ] ; x := p.f(1 2) ; p.q.f() ;",
        u"y := f(x).a ; z := s%1.b ; v := f(x)$2.c ; p.a.b.c.d := p.e ; p. ; .p ; p.. ; p.1 ;",
        u"if p.q then { } endif ; do i from p.a to p.b { p.c += i ; } ; p.q := { a ; } ; p.q{ } ;",
        u"p.f$(1) ; p.q.r$( ) ; p$q ; p.q$ ; x.y.z++ ; x.y.z-- ; x.y.z ++ ; (p.q) ; [ p.q ] ; p.q",
        u"a := f(x)%2.b ; a := s%(i).c.d ; a := g(1)$3.e++ ; a := p.q.r$(x) ; a := f(p.q).r ;",
    };
    DotComparison total;
    for (const char16_t* script : kScripts) {
        HalfwayProbe<DotComparison> probe;
        probe.execute = 0;
        probe.options |= mivTranslator::kCallCheckHook;
        mivParseList tree;
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + script + u"\n";
        (void)probe.TranslateText(text.c_str(), tree);
        total.compared += probe.comparison.compared;
        for (int i = 0; i < 6; ++i) total.matched[i] += probe.comparison.matched[i];
    }
    EXPECT_GT(total.compared, 200);
    // (After pass 26 the paths are made: what is left matches 5 and 6.)
    EXPECT_GT(total.matched[4], 0);
    EXPECT_GT(total.matched[5], 0);
}

// Indexes 0 to 3 and 5 must each match at least once over all the cuts; index 4 is left out of the
// check.
TEST(TranslatorDirectMatch, DotPatternsAtOnceCutAnywhere) {
    // Every pattern's shape, each cut after every token so that the steps
    // run off the tree at every place, backward and forward.
    static const char16_t* const kTexts[] = {
        u"f\t$\t(\t1\t)\t.\ta\t;\tg\t$\t(\t)\t.\t.\tb",                  // 1, and 1 after a "."
        u"s\t%\t[\t1\t]\t.\tb\t;\tg\t$\t(\t)\t%\t2\t.\tc",               // 3, 2
        u"g\t$\t(\t)\t%\t(\tx\t)\t.\tr\t;\tp\t.\tq\t%\t(\tx\t)\t.\tr",   // 2, 3 after a path
        u"p\t.\tq\t.\tr\t$\t(\t1\t)\t;\tp\t.\tq\t$\tz\t(",               // 4, 4 failing at "("
        u"x\t.\ty\t.\tz\t++\u00A4\t;\tx\t.\tz\t--\u00A4\t;\tx\t.\t1\t.\ty",  // 5, and names that are not
        u"a\t.\tb\t.\t{\tc\t}\t.\t(\t)\t;\t.\t.\ty\t$\t[\t]",            // 6 and its partners
        u")\t.\t%\t.\t$\t)\t.\t[\t$\t]\t)\t.\tp\t.",                     // brackets without partners
        u"a\t.\t$$\u00A4\t{\t++\u00A4\t--\u00A4\t$$\u00A4\t.\tb\t{\t}",  // the one-literal patterns
    };
    DotComparison comparison;
    CompareAtEveryCut(kTexts, comparison);
    EXPECT_GT(comparison.compared, 300);
    // (Pattern 5 needs the keyword "++" or "--", which the pass-26 trees
    // above hold.)
    for (int i : {0, 1, 2, 3, 5}) EXPECT_GT(comparison.matched[i], 0) << "pattern " << i + 1;
    // Above 100 shows many tries stepping off the cut trees, backward or forward.
    EXPECT_GT(comparison.leftTree, 100);
    EXPECT_GT(comparison.literals, 10);
}
