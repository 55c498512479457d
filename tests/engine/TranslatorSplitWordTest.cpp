// Pass 1 splits a word at its path and access characters ("a.b", "s%1",
// "t#*", "z.w++", strings after "."): the pieces, their order and texts
// (a group's text shared from the translator's names), for words of a few
// pieces and of more than a word keeps at hand, as the passes after it
// make them into trees and errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

struct Case {
    const char16_t* script;
    mivResult result;
    uint32_t errorStart;
    const char* tree;
};

const Case kCases[] = {
    {u"x := a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w ;", 0, 0,
     "CMD:@@XMIV-V1@@ ; x := @:DoDataN a [ `b , `c , `d , `e , `f , `g , `h , `i , `j , `k , `l , `m , `n , `o , "
     "`p , `q , `r , `s , `t , `u , `v ] `w ; CMD:@@MIV-V1@@ ;"},
    {u"y := s%1 ; c := t#* ; c := t#1 ; n := |s| ; m := ~n ; z.w++ ; z.w-- ; d := 2.5 ; e := p.q.r$1 ; "
     u"f := s%\"k\" ;",
     0x00030121, 48,
     "CMD:@@XMIV-V1@@ ; y := (( \u00A47 s 1 )) ; c := (( \u00A410 t )) ; c := (( \u00A49 t 1 )) ; n := (( \u00A41 s | "
     ")) ; m := (( \u00A411 n )) ; (( z \u00A44 w \u00A447 )) ; (( z \u00A44 w \u00A448 )) ; d := 2.5 ; e := (( \u00A45 "
     "(( p \u00A44 q . r )) 1 )) ; f := (( \u00A47 s \"k\" )) ; CMD:@@MIV-V1@@ ;"},
    {u"s <%% j := 8 ; s <% i := 9 ; y := s%1.t ;", 0x00030121, 77,
     "CMD:@@XMIV-V1@@ ; (( s \u00A433 j := )) 8 ; (( s \u00A432 i := )) 9 ; y := (( (( \u00A47 s 1 )) \u00A44 t )) ; "
     "CMD:@@MIV-V1@@ ;"},
    {u"v := a.b.\"k\" ; v := s%\"x\".y ;", 0x0003010C, 48,
     "CMD:@@XMIV-V1@@ ; v := (( a \u00A44 b . \"k\" )) ; v := (( (( \u00A47 s \"x\" )) \u00A44 y )) ; CMD:@@MIV-V1@@ ;"},
};

TEST(TranslatorSplitWord, PiecesOfPathAndAccessWords) {
    mivScopedDebugSlot noDebugger(nullptr);
    for (const Case& c : kCases) {
        mivTranslator translator;
        mivParseList tree;
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + c.script + u"\n";
        const mivResult result = translator.TranslateText(text.c_str(), tree);
        const std::string shown = plat::String(c.script).ToUtf8();
        EXPECT_EQ(result, c.result) << shown;
        EXPECT_EQ(translator.ErrorStart(), c.errorStart) << shown;
        EXPECT_EQ(mivTranslator::DumpTree(tree).ToUtf8(), c.tree) << shown;
    }
}

// The strings of a word's name pieces are kept by the translator and shared
// from one word to the next: a text of many words, whose pieces repeat,
// collide in the kept slots and are longer than kept ones, makes the same
// tree in one translator as its statements each in a translator of its own
// (where nothing was kept before).
TEST(TranslatorSplitWord, KeptPiecesAsFreshOnes) {
    mivScopedDebugSlot noDebugger(nullptr);
    const std::u16string longName(40, u'g');
    std::vector<std::u16string> statements;
    for (int i = 0; i < 300; ++i) {
        const auto n = [](int v) { return std::u16string(plat::String::Format(u"%d", v).View()); };
        statements.push_back(u"x" + n(i % 7) + u" := p" + n(i % 150) + u".f" + n(i % 37) + u" ;");
        statements.push_back(u"q" + n(i % 90) + u".n" + n(i % 53) + u"++ ;");
        statements.push_back(u"w := v" + n(i % 40) + u"." + longName + n(i % 3) + u".k" + n(i) + u" ;");
        statements.push_back(u"u := a.b" + n(i % 5) + u".c" + n(i % 13) + u".d" + n(i % 64) + u" ;");
    }
    const auto translate = [](const std::u16string& script) {
        mivTranslator translator;
        mivParseList tree;
        const std::u16string text = std::u16string(u"[*::10XMIV-SOURCE-V1::*]\n") + script + u"\n";
        EXPECT_EQ(translator.TranslateText(text.c_str(), tree), 0) << plat::String(script.c_str()).ToUtf8();
        std::string dump = mivTranslator::DumpTree(tree).ToUtf8();
        // Without the language markers: statements' trees are put together.
        const std::string head = "CMD:@@XMIV-V1@@ ; ", tail = " CMD:@@MIV-V1@@ ;";
        EXPECT_EQ(dump.substr(0, head.size()), head);
        EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
        return dump.substr(head.size(), dump.size() - head.size() - tail.size());
    };
    std::u16string whole;
    std::string separate;
    for (const std::u16string& statement : statements) {
        whole += statement + u"\n";
        separate += (separate.empty() ? "" : " ") + translate(statement);
    }
    EXPECT_EQ(translate(whole), separate);
}

}  // namespace
