// The walk of pass 1 answers for pass 2 where it would rewrite nothing, and
// for the look for the words of passes 3 to 26 (whether pass 2 rewrites or
// not: it makes no name and no keyword node): every script gives the
// result, error place and whole tree (markers and keywords of a failed
// translation included) that the three walks give on their own. The pieces
// of a split name are what pass 2 and the words are found in as often as
// the names the walk steps over.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

const std::u16string kSource = u"[*::10XMIV-SOURCE-V1::*]\n";

struct Outcome {
    mivResult result = 0;
    uint32_t offset = 0;
    uint32_t end = 0;
    std::string tree;
    uint64_t leftTree = 0;
    uint64_t linearLinks = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome Translate(const std::u16string& text, uint32_t options) {
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    mivParseList list;
    translator.execute = 0;
    translator.options |= options;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), list);
    out.offset = translator.ErrorStart();
    out.end = translator.ErrorEnd();
    out.tree = mivTranslator::DumpTree(list).ToUtf8();
    out.leftTree = translator.leftTree;
    out.linearLinks = translator.linearLinks;
    return out;
}

// Statements for each side of the first walks: names that split, into
// pieces that are words of passes 3 to 26 or assignments of pass 2 (the
// first piece is the one the walk does not step on), path assignments of
// every target shape, names that end in "=" and are none, and statements
// without any of them.
const char16_t* const kStatements[] = {
    u"x := 1 ;", u"a.b.c := 1 ;", u"p.q += 1 ;", u"p.q +=#1 ;", u"p.q -=#1 ;", u"+=#x ;", u"c := #x ;",
    u"c := s#1 ;", u"s#2 := \"q\" ;", u"t#* := \"!\" ;", u"t#*:= 1 ;", u"f(1) := 2 ;", u"(a) += 1 ;",
    u"a.b := s#1 ;", u"p.q and= 1 ;", u"p.q or= 0 ;", u"p.q @= y ;", u"p.q *= 2 ;", u"p.q /= 2 ;",
    u"ab= := 1 ;", u"x:=1 ;", u"a.b:= 2 ;", u"a.b :=2 ;", u"x :- 1 ;", u"a.b :- 1 ;", u"x++ ;", u"x.y++ ;",
    u"y-- ;", u"n := |s| ;", u"m := ~ n ;", u"e := @ s ;", u"s <% i := 9 ;", u"s<%i := 9 ;",
    u"s <%% j := [ 3 ] ;", u"s<%%j := [ 3 ] ;", u"x := s%i ;", u"s%i := 0 ;", u"x := a.b + c.d ;",
    u"p := data: { q := 1 ; } ;", u"f := fnt: (a b) { (a + b) ; } ;", u"void f(1 2) ;",
    u"if (x > 3) then { y := 1 ; } else { y := 2 ; } endif ;",
    u"when x is 1 then { y := 1 ; } else { y := 0 ; } endwhen ;",
    u"do i from 1 to 3 { exitdo_if (i > 2) ; t += i ; } ;", u"do repeat 2 { donext ; } ;",
    u"x := a<b ;", u"x := 1.5 ;", u"x := a.1 ;", u"q := \"a.b\" ;", u"x := -- ;", u"x := a--b ;",
    // Malformed, and words used where they do not belong.
    u"x := then ;", u"if then endif ;", u"x := if ;", u". := 1 ;", u"#* := 1 ;", u"x := % ;",
    u"s%[ := 1 ;", u"x := [ ( ] ) ;", u"{ ;", u"} ;", u"x := data: ;", u"do from to { } ;",
    u"x.if := 1 ;", u"x#do ;",
};

std::vector<std::u16string> Scripts() {
    std::vector<std::u16string> scripts;
    for (const char16_t* s : kStatements) {
        scripts.push_back(kSource + s + u"\n");
        scripts.push_back(kSource + u"x := 0 ;\n" + s + u"\ny := 1 ;\n");
        // MIV text (no source marker): the passes leave it as it is.
        scripts.push_back(std::u16string(s) + u"\n");
    }
    std::mt19937 random(43);
    std::uniform_int_distribution<size_t> pick(0, std::size(kStatements) - 1);
    std::uniform_int_distribution<int32_t> shape(0, 5);
    for (int32_t i = 0; i < 300; ++i) {
        std::u16string script = kSource;
        const int32_t count = 1 + static_cast<int32_t>(pick(random) % 12);
        for (int32_t k = 0; k < count; ++k) {
            std::u16string s = kStatements[pick(random)];
            switch (shape(random)) {
            case 0: s = u"if (x > 0) then { " + s + u" } endif ;"; break;
            case 1: s = u"do i from 1 to 2 { " + s + u" } ;"; break;
            case 2: s = u"f := fnt: (a) { " + s + u" } ;"; break;
            default: break;
            }
            script += s + u"\n";
        }
        scripts.push_back(script);
    }
    return scripts;
}

// Each script translated with every option set both ways (the joined first
// walk with its word index, and the separate walks): the same outcome.
// Gives how many of the translations succeeded.
size_t CompareWithSeparateWalks(const std::vector<std::u16string>& scripts) {
    size_t succeeded = 0;
    for (const std::u16string& script : scripts) {
        for (uint32_t more : {0u, mivTranslator::kSkipArgumentChecks, mivTranslator::kCountedLinks}) {
            const Outcome joined = Translate(script, more);
            const Outcome separate = Translate(script, more | mivTranslator::kSeparateFirstWalks);
            EXPECT_EQ(joined, separate) << plat::String(script.c_str()).ToUtf8() << "\n"
                                        << joined.tree << "\n"
                                        << separate.tree;
            if (joined.result == 0) ++succeeded;
        }
    }
    return succeeded;
}

TEST(TranslatorFirstWalk, AnswersAsTheSeparateWalks) {
    // Most scripts translate: the trees compared are whole ones.
    EXPECT_GT(CompareWithSeparateWalks(Scripts()), 300u);
}

// Statements for the word passes that go from word to word: a word right
// after another of its pass that the step goes past (data:, fnt:, ~, #*
// assigned), words an earlier step removes (a conditional without its
// end takes the next node, a path takes the "$" before it), typed commands
// right after a word whose step goes past them (the walk then reads the
// MIV stretch as XMIV), words of MIV stretches, words at the tree's end,
// and steps that fail or leave the tree midway.
const char16_t* const kWordStatements[] = {
    u"p := data: data: { q := 1 ; } ;", u"f := fnt: fnt: (a) { a ; } ;", u"m := ~ ~ n ;", u"m := ~~n ;",
    u"t#* := #* ;", u"t#* := s#* ;", u"x := ~ data: { } ;", u"x := data: ~ y ;", u"if if ;", u"if if endif ;",
    u"when when endwhen ;", u"if x then { if y then { z := 1 ; } endif ; } endif ;", u"do do { } ;",
    u"do i from 1 to 2 { do j from 1 to 2 { } ; } ;", u"x := $f(1).a ;", u"x := f(1).a.b ;",
    u"x++ ; y++ ; z-- ;", u"++ ;", u"x ++ ++ ;", u"a.b++ ;", u"x += y += 1 ;", u"x @= y @= z ;",
    u"void void ;", u"void f ; void := 1 ;", u"x := @ @ s ;", u"x := data:", u"x := fnt:", u"x := ~",
    u"x := data: @@MIV-V1@@ ~ y ; @@XMIV-V1@@ ;", u"x := ~ @@MIV-V1@@ data: y ; @@XMIV-V1@@ ;",
    u"t#* := @@MIV-V1@@ ~ y ; @@XMIV-V1@@ ;", u"f := fnt: @@MIV-V1@@ ( a ) ~ ; @@XMIV-V1@@ ;",
    u"x := data: @@XMIV-V1@@ ~ y ;", u"if @@MIV-V1@@ if ; @@XMIV-V1@@ endif ;", u"x := s%i ; s%i := ~ 1 ;",
    u"s#2 := ~ s#1 ;", u"exitdo_if ~ x ; donext_if ~ y ;", u"if do ;", u"if when ;", u"if @= x ;",
    u"when += ;", u"when #* := 1 ;", u"if do { } ;",
    u"x := data:\nCMD:@@MIV-V1@@;\n~ y ; data: ;\nCMD:@@XMIV-V1@@;",
    u"f := fnt:\nCMD:@@MIV-V1@@;\n( a ) ~ ; fnt: ;\nCMD:@@XMIV-V1@@; z := ~ 1 ;",
    u"t#* := ~\nCMD:@@MIV-V1@@;\ndata: ~ y ;\nCMD:@@XMIV-V1@@;",
};

std::vector<std::u16string> WordScripts() {
    std::vector<std::u16string> scripts;
    for (const char16_t* s : kWordStatements) {
        scripts.push_back(kSource + s + u"\n");
        scripts.push_back(kSource + u"x := 0 ;\n" + s + u"\ny := ~ 1 ;\n");
    }
    std::mt19937 random(52);
    std::uniform_int_distribution<size_t> pickWord(0, std::size(kWordStatements) - 1);
    std::uniform_int_distribution<size_t> pick(0, std::size(kStatements) - 1);
    std::uniform_int_distribution<int32_t> shape(0, 6);
    for (int32_t i = 0; i < 200; ++i) {
        std::u16string script = kSource;
        const int32_t count = 1 + static_cast<int32_t>(pick(random) % 10);
        for (int32_t k = 0; k < count; ++k) {
            std::u16string s = shape(random) < 4 ? kWordStatements[pickWord(random)] : kStatements[pick(random)];
            switch (shape(random)) {
            case 0: s = u"if (x > 0) then { " + s + u" } endif ;"; break;
            case 1: s = u"do i from 1 to 2 { " + s + u" } ;"; break;
            case 2: s = u"f := fnt: (a) { " + s + u" } ;"; break;
            default: break;
            }
            script += s + u"\n";
        }
        scripts.push_back(script);
    }
    // Long texts: the nodes steps remove are destroyed every few steps and
    // their room made into new nodes while later passes' words wait.
    std::u16string script = kSource;
    for (int32_t k = 0; k < 100; ++k) script += std::u16string(kWordStatements[pickWord(random)]) + u"\n";
    scripts.push_back(script);
    script = kSource;
    for (int32_t k = 0; k < 100; ++k) script += std::u16string(k % 2 == 0 ? u"if do ;" : u"when @= x ; y++ ;") + u"\n";
    scripts.push_back(script);
    return scripts;
}

TEST(TranslatorFirstWalk, IndexedWordsAnswerAsTheWalks) {
    EXPECT_GT(CompareWithSeparateWalks(WordScripts()), 100u);
}

TEST(TranslatorFirstWalk, PiecesOfASplitNameCount) {
    // A path assignment and a word that only a split name's first piece
    // makes ("+=" of "+=#1", "#" of "#x"): what the separate walks make of
    // them.
    static const struct {
        const char16_t* statement;
        mivResult result;
        const char* tree;
    } kCases[] = {
        {u"p.q +=#1 ;", 0, "CMD:@@XMIV-V1@@ ; @:GetChar @:DoData p { q `:= `@:Add `q `@:Dupl } 1 ; CMD:@@MIV-V1@@ ;"},
        {u"c := #x ;", 0x00030122, "CMD:@@XMIV-V1@@ ; c (( \u00A49 := x )) ; CMD:@@MIV-V1@@ ;"},
    };
    for (const auto& c : kCases) {
        for (uint32_t options : {0u, mivTranslator::kSeparateFirstWalks}) {
            const Outcome out = Translate(kSource + c.statement + u"\n", options);
            EXPECT_EQ(out.result, c.result) << plat::String(c.statement).ToUtf8() << " " << options;
            EXPECT_EQ(out.tree, c.tree) << plat::String(c.statement).ToUtf8() << " " << options;
        }
    }
}

}  // namespace
