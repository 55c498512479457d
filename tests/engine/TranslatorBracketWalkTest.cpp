// The translator's bracket check pairs the brackets of a whole tree in one
// walk and links the pairs only once all of them matched; a mismatch must
// leave exactly the links the list's own pairing leaves. Statement
// preparation leaves out its walk where the tree held no "{" and nothing
// edited it since; the tree must come out as the full walk makes it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

// Each node's partner links, as indexes of the nodes (-1: none).
std::vector<std::pair<int, int>> LinksOf(const mivParseList& tree) {
    std::unordered_map<const qelNode*, int> index;
    int k = 0;
    for (const qelNode* n = tree.First(); n != nullptr; n = n->Next()) index[n] = k++;
    std::vector<std::pair<int, int>> links;
    for (const qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const qelNode* forward = n->GetForwardPartner();
        const qelNode* backward = n->GetBackwardPartner();
        links.emplace_back(forward == n ? -1 : index.at(forward), backward == n ? -1 : index.at(backward));
    }
    return links;
}

struct Outcome {
    mivResult result = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    std::string tree;
    std::vector<std::pair<int, int>> links;
};

Outcome Translate(const std::u16string& text, uint32_t options, mivParseList& tree) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    translator.execute = 0;
    translator.options |= options;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), tree);
    out.start = translator.ErrorStart();
    out.end = translator.ErrorEnd();
    out.tree = mivTranslator::DumpTree(tree).ToUtf8();
    out.links = LinksOf(tree);
    return out;
}

// Brackets that do not pair, after and around pairs of every kind, in MIV
// text and in XMIV text.
const char16_t* const kMismatched[] = {
    u"a := ( 1 + 2 ) ) ;",
    u"a := ( ( 1 + 2 ) ;",
    u"s := [ 1 , [ 2 ] ] ] ; t := ( 3 ) ;",
    u"s := [ 1 , [ 2 ] ; t := ( 3 ) ;",
    u"p := { a ; } } ; q := [ ( 1 ) ] ;",
    u"p := { { a ; } ; q := [ ( 1 ) ] ;",
    u"r := ( 1 ) ; s := [ 2 ] ; } t := { c ; } ;",
    u"r := ( 1 ) ; ] s := [ 2 ] ; t := { c ; } ;",
    u") r := ( 1 ) ; s := [ 2 ] ; t := { c ; } ;",
    u"r := ( 1 ) ; s := [ 2 ] ; t := { c ; } ; (",
    u"r := { ( 1 ) [ 2 ] } ; s := ( [ { } ] ) ) ;",
    u"x := ] ( [ { 1 } ] ) ;",
    u"x := [ { ( 1 ] } ) ) ;",
};

// Every bracket kind, blocks or none, nested or crossed (each kind pairs on
// its own), in both languages.
const char16_t* const kWellFormed[] = {
    u"q := [ ( 1 ] ) ; r := { b ; } ;",
    u"x := [ { ( 1 ] } ) ;",
    u"a := ( 1 + 2 ) ;",
    u"a := 1 ; b := \"{ not a block }\" ; c := 2.5 ;",
    u"s := [ 1 , [ 2 , 3 ] , ( 4 + 5 ) ] ;",
    u"p := { a := 1 ; b := 2 ; } ;",
    u"p := { a ; { b ; c ; } ; } ; q := [ { d ; } , 2 ] ;",
    u"r := [ 1 , ( 2 + 3 ) ] ; s := ( ( 1 ) ) ;",
    u"if (x > 3) then { y := 1 ; } else { y := 2 ; } endif ;",
    u"x := 5 ; y := [ 1 , 2 ] ; z := x + 1 ;",
    u"do i from 1 to 3 { y += i ; } ;",
    u"f := fnt: (a b) { (a + b) ; } ; z := f(1 2) ;",
};

}  // namespace

TEST(TranslatorBracketWalk, MismatchesLeaveTheListsOwnPairing) {
    static constexpr uint16_t kCodes[3] = {mivTok::SQUARE, mivTok::BRACE, mivTok::PAREN};
    int mismatches = 0;
    for (const char16_t* statement : kMismatched) {
        for (const bool xmiv : {false, true}) {
            const std::u16string text = (xmiv ? kSource : std::u16string()) + statement;
            const std::string shown = plat::String(text.c_str()).ToUtf8();
            mivParseList tree;
            const Outcome out = Translate(text, 0, tree);
            EXPECT_NE(out.result, 0) << shown;
            if (out.result != mivRC::MISMATCHED_BRAKS) continue;
            ++mismatches;
            // The tokenizer's nodes have no links: the list's own pairing of
            // them is what the check must leave.
            for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) n->ResetPartners();
            EXPECT_NE(tree.PairNodesOfTypes(kCodes, mivTok::OPEN, mivTok::CLOSE), nullptr) << shown;
            EXPECT_EQ(out.links, LinksOf(tree)) << shown;
            // The same text fails the same way again.
            mivParseList again;
            const Outcome second = Translate(text, 0, again);
            EXPECT_EQ(second.result, out.result) << shown;
            EXPECT_EQ(second.start, out.start) << shown;
            EXPECT_EQ(second.end, out.end) << shown;
        }
    }
    // Most of the table reaches the bracket check.
    EXPECT_GE(mismatches, 12);
}

TEST(TranslatorBracketWalk, TreesWithoutBlocksPrepareAsTheFullWalk) {
    // With the check hook called, every tree takes statement preparation's
    // full walk (the hook may edit it): the result must be the same.
    int blocks = 0;
    std::vector<const char16_t*> statements(std::begin(kWellFormed), std::end(kWellFormed));
    statements.insert(statements.end(), std::begin(kMismatched), std::end(kMismatched));
    {
        for (const char16_t* statement : statements) {
            for (const bool xmiv : {false, true}) {
                const std::u16string text = (xmiv ? kSource : std::u16string()) + statement;
                const std::string shown = plat::String(text.c_str()).ToUtf8();
                mivParseList quick, full;
                const Outcome a = Translate(text, 0, quick);
                const Outcome b = Translate(text, mivTranslator::kCallCheckHook, full);
                EXPECT_EQ(a.result, b.result) << shown;
                EXPECT_EQ(a.start, b.start) << shown;
                EXPECT_EQ(a.end, b.end) << shown;
                EXPECT_EQ(a.tree, b.tree) << shown;
                EXPECT_EQ(a.links, b.links) << shown;
                if (a.result == 0 && text.find(u'{') != std::u16string::npos) ++blocks;
            }
        }
    }
    EXPECT_GE(blocks, 10);
}
