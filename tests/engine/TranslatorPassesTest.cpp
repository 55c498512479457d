// The translation passes, as golden MIV text: every XMIV statement form and
// what it becomes, the statement preparation of block contents, and the
// errors with the token they point at.
#include <gtest/gtest.h>

#include <string>

#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

const std::u16string kMarker = u"[*::10XMIV-SOURCE-V1::*]\n";

struct Outcome {
    mivResult result = 0;
    std::string dump;       // the tree, language marker statements left out
    std::string errorText;  // the text at the error position
};

// Translates XMIV source (the marker is put in front) without running it.
Outcome TranslateXmiv(const std::u16string& source, uint32_t options = 0) {
    const std::u16string text = kMarker + source;
    mivTranslator translator;
    translator.options = options;
    mivParseList tree;
    Outcome out;
    out.result = translator.TranslateText(text.c_str(), tree);
    out.dump = mivTranslator::DumpTree(tree, true).ToUtf8();
    if (out.result != 0) {
        // Error positions are offsets of the wrapped text.
        mivTranslator wrapper;
        qelByteBuffer wrapped;
        wrapper.WrapSourceText(wrapped, text.c_str());
        const std::u16string w(wrapped.GetText());
        if (translator.errorOffset <= w.size())
            out.errorText = plat::String(std::u16string_view(w).substr(translator.errorOffset,
                                                                          translator.errorLength))
                                .ToUtf8();
    }
    return out;
}

struct Golden {
    const char16_t* source;
    const char* expected;
};

void ExpectGolden(const Golden* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Outcome out = TranslateXmiv(cases[i].source);
        EXPECT_EQ(out.result, 0u) << plat::String(cases[i].source).ToUtf8() << " at " << out.errorText;
        EXPECT_EQ(out.dump, cases[i].expected) << plat::String(cases[i].source).ToUtf8();
    }
}

// ---------------------------------------------------------------- statements

TEST(TranslatorPasses, AssignmentsAndUpdates) {
    static const Golden kCases[] = {
        {u"x := 5 ;", "x := 5 ;"},
        {u"x :- e ;", "x :- e ;"},
        {u"x @= e ;", "x := @:Dupl e ;"},
        {u"x += 1 ;", "x := @:Add x @:Dupl 1 ;"},
        {u"x -= e ;", "x := @:Sub x e ;"},
        {u"x *= e ;", "x := @:Mult x e ;"},
        {u"x /= e ;", "x := @:Div x e ;"},
        {u"x and= e ;", "x := @:And x e ;"},
        {u"x or= e ;", "x := @:Or x e ;"},
        {u"s +:= e ;", "@:Append s e ;"},
        {u"s ++:= t ;", "@:Comb s t ;"},
        {u"x++ ;", "@:Inc `x ;"},
        {u"x-- ;", "@:Dec `x ;"},
        {u"s <% i := e ;", "@:InsElm s i e ;"},
        {u"s <%% i := t ;", "@:InsSeq s i t ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, CallsAndOperators) {
    static const Golden kCases[] = {
        {u"f(a b) ;", "@:Call f a b ;"},
        {u"f() ;", "@:Call f ;"},
        {u"f(g(x)) ;", "@:Call f @:Call g x ;"},
        {u"void f(a) ;", "@:Void @:Call f a ;"},
        {u"y := |s| ;", "y := @:Size s ;"},
        {u"y := |\"abc\"| ;", "y := @:Size \"abc\" ;"},
        {u"y := ~ x ;", "y := @:Neg x ;"},
        {u"y := @ x ;", "y := @:Dupl x ;"},
        {u"y := (a + b) ;", "y := ( a + b ) ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, ElementAndCharacterAccess) {
    static const Golden kCases[] = {
        {u"y := s%i ;", "y := @:GetElm s i ;"},
        {u"s%i := e ;", "@:PutElm s i e ;"},
        {u"s%i += e ;", "@:ElmAppend s i @:Dupl e ;"},
        {u"y := s#i ;", "y := @:GetChar s i ;"},
        {u"y := s#1 ;", "y := @:GetChar s 1 ;"},
        {u"y := s#* ;", "y := @:GetChar s ? ;"},
        {u"s#i := c ;", "@:PutChar `s i c ;"},
        {u"s#* := c ;", "@:PutChar `s ? c ;"},
        {u"y := f(x)#2 ;", "y := @:GetChar @:Call f x 2 ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, DotPaths) {
    static const Golden kCases[] = {
        {u"y := a.b ;", "y := @:DoData a `b ;"},
        {u"y := a.b.c ;", "y := @:DoDataN a [ `b ] `c ;"},
        {u"a.b := v ;", "@:DoData a { b `:= } v ;"},
        {u"a.b.c := v ;", "@:DoDataN a [ `b ] { c `:= } v ;"},
        {u"y := f(x).b ;", "y := @:DoData @:Call f x `b ;"},
        {u"y := (a).b ;", "y := @:DoData ( a ) `b ;"},
        {u"y := a.f(x) ;", "y := @:DoData a { `@:Call `f } x ;"},
        {u"y := a.b.f(x) ;", "y := @:DoDataN a [ `b ] { `@:Call `f } x ;"},
        {u"a.b++ ;", "@:DoData a { `@:Inc @:Defr `b } ;"},
        {u"a.b-- ;", "@:DoData a { `@:Dec @:Defr `b } ;"},
        {u"a.b += 1 ;", "@:DoData a { b `:= `@:Add `b `@:Dupl } 1 ;"},
        // A "." before a digit belongs to a number.
        {u"y := a.5 ;", "y := a.5 ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

// The path assignment whose value begins with a character access. Written
// literally, the rewrite for this case moves ":=" in front of the target and
// assigns to a name "nop": the target b becomes the value and the character
// access an extra operand. The translator closes the target's block as for
// any other value, so the value is the character.
TEST(TranslatorPasses, PathAssignmentOfCharacterKeepsValue) {
    const Outcome out = TranslateXmiv(u"a.b := s#1 ;");
    EXPECT_EQ(out.result, 0u);
    EXPECT_EQ(out.dump, "@:DoData a { b `:= } @:GetChar s 1 ;");

    // The literal template on the same tree: the wrong assignment it makes.
    mivTranslator translator;
    mivParseList tree;
    const std::u16string text = u"\ta\t.\tb\t:=\ts\t#\t1\t;";
    ASSERT_EQ(translator.mivCompileContext::CompileText(&tree, text.c_str(), translator.definitions), 0u);
    qelNode* assign = tree.NodeAt(4);
    ASSERT_EQ(assign->GetType(), 20);
    translator.Rewrite(assign->Prev(), mivXT::OpenBlock);
    translator.Rewrite(assign, mivXT::PathAssignNop, {}, {u"nop"});
    EXPECT_EQ(mivTranslator::DumpTree(tree).ToUtf8(), "a . { nop := ; } b s # 1 ;");
}

TEST(TranslatorPasses, DataAndFunctionDefinitions) {
    static const Golden kCases[] = {
        {u"x := data: { a := 1 ; b := 2 ; } ;", "x := @:DataDef { a `:= 1 , b `:= 2 } ;"},
        {u"f := fnt: (p q) { r := p ; } ;", "f := @:FntDef [ \"p\" , \"q\" ] { r `:= `p } ;"},
        {u"f := fnt: () { exitdo ; } ;", "f := @:FntDef [ ] { @:_ExitDo } ;"},
        {u"f := fnt: (p) { g := fnt: (q) { } ; } ;",
         "f := @:FntDef [ \"p\" ] { g `:= @:FntDef [ \"q\" ] @:Defr { } } ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, IfWithAllClauses) {
    static const Golden kCases[] = {
        {u"if c then { a ; } endif ;", "@:_If [ { `c } , { `a } ] ;"},
        {u"if c1 then { x := 1 ; } c2 then { x := 2 ; } else { x := 3 ; } endif ;",
         "@:_If [ { `c1 } , { x `:= 1 } , { `c2 } , { x `:= 2 } , { x `:= 3 } ] ;"},
        // Three clauses and an else: seven blocks.
        {u"if a then { 1 ; } b then { 2 ; } c then { 3 ; } else { 4 ; } endif ;",
         "@:_If [ { `a } , { 1 } , { `b } , { 2 } , { `c } , { 3 } , { 4 } ] ;"},
        {u"if not c then { a ; } endif ;", "@:_If [ { `not `c } , { `a } ] ;"},
        {u"if (x < 3) then { a ; } endif ;", "@:_If [ { `( `x `< 3 `) } , { `a } ] ;"},
        {u"if { f(x) ; } then { a ; } endif ;", "@:_If [ { `@:Call `f `x } , { `a } ] ;"},
        {u"if f(x) then { a ; } endif ;", "@:_If [ { `@:Call `f `x } , { `a } ] ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, WhenWithAllClauses) {
    static const Golden kCases[] = {
        {u"when x is 1 then { a ; } \"s\" then { b ; } k then { c ; } else { d ; } endwhen ;",
         "@:_When x @:_E [ 1 , { `a } , \"s\" , { `b } , { `k } , { `c } , { `d } ] ;"},
        {u"when x = 1 then { a ; } endwhen ;", "@:_When x @:_E [ 1 , { `a } ] ;"},
        {u"when x != 1 then { a ; } endwhen ;", "@:_When x @:_NE [ 1 , { `a } ] ;"},
        {u"when x < 1 then { a ; } endwhen ;", "@:_When x @:_L [ 1 , { `a } ] ;"},
        {u"when x <= 1 then { a ; } endwhen ;", "@:_When x @:_LE [ 1 , { `a } ] ;"},
        {u"when x > 1 then { a ; } endwhen ;", "@:_When x @:_G [ 1 , { `a } ] ;"},
        {u"when x >= 2.5 then { a ; } endwhen ;", "@:_When x @:_GE [ 2.5 , { `a } ] ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, DoWithAllClauses) {
    static const Golden kCases[] = {
        {u"do { a ; } ;", "@:Do 0 1 { `a } ;"},
        {u"do repeat 5 { a ; } ;", "@:Do 0 5 { `a } ;"},
        {u"do repeat n { a ; } ;", "@:Do 0 n { `a } ;"},
        {u"do repeat { a ; } ;", "@:Do 0 ? { `a } ;"},
        {u"do i from 1 to 10 step 2 { a ; } ;", "@:Do 1 `i 1 10 2 { `a } ;"},
        // Without "to" the upper bound is 2147483646.
        {u"do i { a ; } ;", "@:Do 1 `i 1 2147483646 1 { `a } ;"},
        {u"do i from n { a ; } ;", "@:Do 1 `i n 2147483646 1 { `a } ;"},
        {u"do with v of s { a ; } ;", "@:Do 2 `v s { `a } ;"},
        {u"do while c { a ; } ;", "@:Do 4 { `c } { `a } ;"},
        {u"do while not c { a ; } ;", "@:Do 4 { `not `c } { `a } ;"},
        {u"do while { c ; } { a ; } ;", "@:Do 4 { `c } { `a } ;"},
        {u"do i to n with v of s while (c) { a ; } ;", "@:Do 7 `i 1 n 1 `v s { `( `c `) } { `a } ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

TEST(TranslatorPasses, Exits) {
    static const Golden kCases[] = {
        // Outside any loop it is translated all the same.
        {u"exitdo ;", "@:_ExitDo ;"},
        {u"donext ;", "@:_DoNext ;"},
        {u"exitdo_if c ;", "@:_ExitDoIf c ;"},
        {u"donext_if not c ;", "@:_DoNextIf not c ;"},
        {u"do { donext_if x ; exitdo_if not y ; donext ; exitdo ; } ;",
         "@:Do 0 1 { @:_DoNextIf `x , @:_ExitDoIf `not `y , @:_DoNext , @:_ExitDo } ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

// ------------------------------------------------------- word splitting

TEST(TranslatorPasses, SplitWordEdgeCases) {
    static const Golden kCases[] = {
        {u"y := a.b.c ;", "y := @:DoDataN a [ `b ] `c ;"},
        {u"y := x.5 ;", "y := x.5 ;"},
        // A sign at the start never splits.
        {u"y := ++a ;", "y := ++a ;"},
        {u"y := s%i#2 ;", "y := @:GetChar @:GetElm s i 2 ;"},
        // The bars split off a string literal: the size of the string.
        {u"y := |\"abc\"| ;", "y := @:Size \"abc\" ;"},
        // A sign at the end splits off: a and ++, an increment.
        {u"a++ ;", "@:Inc `a ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

// ------------------------------------------------- statement preparation

TEST(TranslatorPasses, StatementPreparation) {
    static const Golden kCases[] = {
        {u"y := { x := 1 ; y := 2 ; } ;", "y := { x `:= 1 , y `:= 2 } ;"},
        // The item before a "," is not prepared.
        {u"y := { a , b ; c ; } ;", "y := { a , `b , `c } ;"},
        // A block that begins with a separator is left as it is.
        {u"y := { , a ; } ;", "y := { , a ; } ;"},
        // Plain sequence literals stay; one with a name is built when run.
        {u"y := { z := [ 1 2 [ 3 ] ] ; w := [ 1 a ] ; } ;",
         "y := { z `:= [ 1 2 [ 3 ] ] , w `:= { `[ , 1 `a , `] } } ;"},
        {u"y := { z := [ 1 [ a ] ] ; } ;", "y := { z `:= { `[ , 1 { `[ , `a , `] } , `] } } ;"},
        // A nested block is deferred and prepared in turn.
        {u"y := { f := { a ; b ; } ; } ;", "y := { f `:= @:Defr { `a , `b } } ;"},
        // Top-level sequences and MIV-style blocks are not touched.
        {u"y := [ a b ] ;", "y := [ a b ] ;"},
        {u"y := { a b } ;", "y := { a b } ;"},
    };
    ExpectGolden(kCases, std::size(kCases));
}

// ------------------------------------------------------------------ errors

struct ErrorCase {
    const char16_t* source;
    mivResult code;
    const char* token;  // the text at the error position
};

TEST(TranslatorPasses, ErrorsPointAtTheFailingToken) {
    using namespace mivRC;
    static const ErrorCase kCases[] = {
        {u"x := { 1 ;", MISMATCHED_BRAKS, "{"},
        {u"x := then ;", BS_RES_WRD, "then"},
        {u"then ;", BS_RES_WRD, "then"},
        {u"do 5 { a ; } ;", BS_DO, "5"},
        {u"if c { a ; } endif ;", BS_IF, "{"},
        {u"when x then { a ; } endwhen ;", BS_WHEN, "then"},
        {u"x := data: 5 ;", BS_DATA, "5"},
        {u"x := fnt: p { } ;", BS_FNT, "p"},
        {u"1(x) ;", BS_FNTCALL, "1$"},
        {u"y := || ;", MISSING_ARG, "||"},
        {u"y := | 1 | ;", BA_SIZE, "1"},
        {u"y := ~ \"s\" ;", BA_NEG, "\"s\""},
        {u"y := 5#1 ;", BA_SCACCESS, "5#1"},
        {u"y := 5#* ;", BA_SCLACCESS, "5#*"},
        {u"y := 5%1 ;", BA_SEACCESS, "5%1"},
        {u"exitdo_if \"s\" ;", BA_EXITDOIF_DONEXTIF, "\"s\""},
        {u"exitdo x ;", BS_EXITDO_DONEXT, "x"},
        {u"5 @= x ;", BAD_ARG, "5"},
        {u"5 += 1 ;", BAD_ARG, "5"},
        {u"s <% 1 := 2 ;", BAD_ARG, "1"},
        {u"s <% i 2 ;", BAD_SYNTAX, "2"},
        {u"s%i 2 += 1 ;", BAD_ARG, "2"},
        {u"5 +:= x ;", BA_SEQAP, "5"},
        {u"5 ++:= x ;", BA_COCOMB, "5"},
        {u"s#\"a\" := c ;", BA_SCASN, "s#\"a\""},
        {u"5#* := c ;", BA_SCLASN, "5#*"},
        {u"x := a . ~ b ;", BS_SELN, "~"},
        {u"do i from \"s\" { } ;", BA_DO, "from"},
        // Errors of the tokenizer and the preprocessor pass through.
        {u"x := 0abc ;", BAD_CMD, "0abc"},
        {u"x := 1 ; ::bad", BAD_PP_COMMAND, "::bad"},
    };
    for (const ErrorCase& c : kCases) {
        const Outcome out = TranslateXmiv(c.source);
        EXPECT_EQ(out.result, c.code) << plat::String(c.source).ToUtf8();
        EXPECT_EQ(out.errorText, c.token) << plat::String(c.source).ToUtf8();
    }
}

// An unmatched bracket is found before any pass runs: nothing is split.
TEST(TranslatorPasses, MismatchedBracketStopsBeforeThePasses) {
    const Outcome out = TranslateXmiv(u"y := a.b ; z := ( 1 ;");
    EXPECT_EQ(out.result, mivRC::MISMATCHED_BRAKS);
    EXPECT_EQ(out.dump, "y := a.b ; z := ( 1 ;");
}

TEST(TranslatorPasses, SkippedChecksStillTranslateWellFormedText) {
    const Outcome out = TranslateXmiv(u"x += 1 ; y := a.b.c ;", mivTranslator::kSkipArgumentChecks);
    EXPECT_EQ(out.result, 0u);
    EXPECT_EQ(out.dump, "x := @:Add x @:Dupl 1 ; y := @:DoDataN a [ `b ] `c ;");
}

// Nesting is bounded: deep brackets give a syntax error, never a stack
// overflow; nesting within the bound translates.
TEST(TranslatorPasses, NestingIsBounded) {
    std::u16string deep = u"y := ";
    for (int i = 0; i < 5000; ++i) deep += u"( ";
    deep += u"1 ";
    for (int i = 0; i < 5000; ++i) deep += u") ";
    deep += u";";
    const Outcome tooDeep = TranslateXmiv(deep);
    EXPECT_EQ(tooDeep.result, mivRC::BAD_SYNTAX);
    EXPECT_EQ(tooDeep.errorText, "(");

    std::u16string fine = u"y := { z := ";
    const int depth = mivTranslator::kMaxNesting - 2;
    for (int i = 0; i < depth; ++i) fine += u"[ ";
    fine += u"a ";
    for (int i = 0; i < depth; ++i) fine += u"] ";
    fine += u"; } ;";
    const Outcome ok = TranslateXmiv(fine);
    EXPECT_EQ(ok.result, 0u);
}

// Malformed constructs rewritten without the argument checks: the
// templates stop where the shape ends, without touching removed nodes.
TEST(TranslatorPasses, MalformedShapesWithoutChecksEndSafely) {
    static const char16_t* const kSources[] = {
        u"!%%", u"q.b.\v(x) ;", u"= .s.s/bs#1", u"if if then endif ;",
        u"when is then ;", u"do with of while not ;", u"fnt: ( ) ;", u"x := ~ ~ ~ ;", u"| | | ;",
    };
    for (const char16_t* source : kSources) {
        const Outcome out = TranslateXmiv(source, mivTranslator::kSkipArgumentChecks);
        (void)out;
        const Outcome checked = TranslateXmiv(source);
        EXPECT_NE(checked.result, 0u) << plat::String(source).ToUtf8();
    }
}

TEST(TranslatorPasses, CheckHookRunsAfterPass26WhenAsked) {
    struct Hooked : mivTranslator {
        int calls = 0;
        std::string seen;
        mivResult CheckHook(qelNodeList& tree) override {
            ++calls;
            seen = DumpTree(tree, true).ToUtf8();
            return mivRC::BAD_ARG;
        }
    };
    const std::u16string text = kMarker + u"x += 1 ;";
    {
        Hooked t;
        mivParseList tree;
        EXPECT_EQ(t.TranslateText(text.c_str(), tree), 0u);
        EXPECT_EQ(t.calls, 0);
    }
    Hooked t;
    t.options = mivTranslator::kCallCheckHook;
    mivParseList tree;
    EXPECT_EQ(t.TranslateText(text.c_str(), tree), mivRC::BAD_ARG);
    EXPECT_EQ(t.calls, 1);
    // Keyword 35 is grouped and not yet generated.
    EXPECT_EQ(t.seen, "(( x \u00A435 )) 1 ;");
}

}  // namespace
