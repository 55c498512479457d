// Brackets of different kinds may cross ("[ { ] }"): each kind pairs by
// itself. Statement preparation follows the pairs, so a crossing makes it
// come back to items it has prepared already, and every further crossing
// doubles that: the steps it takes are bounded by a multiple of the tree's
// size. A text within the bound translates exactly as before; one beyond
// it fails with a syntax error at a node of the text, instead of making
// millions of nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

struct Outcome {
    mivResult result = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    std::string tree;
};

Outcome Translate(const std::u16string& body) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    translator.execute = 0;
    mivParseList tree;
    const std::u16string text = kSource + body;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), tree);
    out.start = translator.ErrorStart();
    out.end = translator.ErrorEnd();
    if (out.result == 0) out.tree = mivTranslator::DumpTree(tree).ToUtf8();
    return out;
}

std::u16string Repeat(const std::u16string& part, int32_t times) {
    std::u16string text;
    for (int32_t i = 0; i < times; ++i) text += part;
    return text;
}

// "{" then k crossings "[{]}" in one statement.
std::u16string Crossings(int32_t k) { return u"{" + Repeat(u"[{]}", k) + u";}"; }

// k sequences nested, the innermost crossing a block, each outer one closed
// inside a block of its own.
std::u16string NestedCrossings(int32_t k) {
    return u"{" + Repeat(u"[", k) + u"{]}" + Repeat(u"{]}", k - 1) + u";}";
}

TEST(TranslatorCrossedBrackets, TextsWithinTheBoundTranslateAsBefore) {
    struct Case {
        std::u16string text;
        const char* tree;
    };
    const Case cases[] = {
        {u"x := [{]} ;", "CMD:@@XMIV-V1@@ ; x := [ { ] } ; CMD:@@MIV-V1@@ ;"},
        {Crossings(1),
         "CMD:@@XMIV-V1@@ ; { { [ , @:Defr { , `] } `} , @:Defr `} @:Defr LBC:@@MIV-V1@@ ,"},
        {Crossings(2),
         "CMD:@@XMIV-V1@@ ; { { [ , @:Defr { , `] } `} @:Defr { { [ , , `@:Defr @:Defr { , , @:Defr "
         "`] } `} `@:Defr @:Defr `} , @:Defr `@:Defr `@:Defr @:Defr `} @:Defr `@:Defr `@:Defr @:Defr "
         "LBC:@@MIV-V1@@ ,"},
        {NestedCrossings(3),
         "CMD:@@XMIV-V1@@ ; { { [ , { [ , { [ , @:Defr { , `] } `} `@:Defr @:Defr { , `] } `} @:Defr "
         "`@:Defr `@:Defr @:Defr { , `] } `} , @:Defr `@:Defr `@:Defr @:Defr `} @:Defr `@:Defr `@:Defr "
         "@:Defr LBC:@@MIV-V1@@ ,"},
        {u"f := { a [ b { c ] d } e ; } ;",
         "CMD:@@XMIV-V1@@ ; f := { `a { [ , `b @:Defr { `c , `] } `d `} @:Defr `e , @:Defr `} , @:Defr "
         "LBC:@@MIV-V1@@ ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::String(c.text.c_str()).ToUtf8());
        const Outcome out = Translate(c.text);
        ASSERT_EQ(out.result, 0u);
        EXPECT_EQ(out.tree, c.tree);
    }
    // Many crossings that do not sit in a block cost nothing more.
    const Outcome many = Translate(u"x := " + Repeat(u"[{]}", 300) + u" ;");
    EXPECT_EQ(many.result, 0u);
}

TEST(TranslatorCrossedBrackets, TextsBeyondTheBoundFailWithASyntaxError) {
    const std::u16string cases[] = {
        Crossings(4),  // made 38 thousand bytes of MIV text (five: 80 million)
        NestedCrossings(14),
        u"{[]{}[[{]}[[]{]}{]}[{]}[[{]}{]};}",  // made 25 million bytes
    };
    // (Many more crossings: tests/compiler/CrossedBracketsProcessTest.cpp,
    // under a memory limit.)
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(plat::String(text.c_str()).ToUtf8());
        const Outcome out = Translate(text);
        EXPECT_EQ(out.result, mivRC::BAD_SYNTAX);
        // The error names a node of the text.
        EXPECT_LT(out.start, out.end);
        EXPECT_LE(out.end, kSource.size() + text.size() + 64);
    }
}

}  // namespace
