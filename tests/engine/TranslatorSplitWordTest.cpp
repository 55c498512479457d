// Pass 1 splits a word at its path and access characters ("a.b", "s%1",
// "t#*", "z.w++", strings after "."): the pieces, their order and texts
// (a group's text shared from the translator's names), for words of a few
// pieces and of more than a word keeps at hand, as the passes after it
// make them into trees and errors.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
