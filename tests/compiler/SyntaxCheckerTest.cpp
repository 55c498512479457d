// The syntax checker: one or more snippets per checker code with the
// expected entries, block pairing, several bad statements, warnings only,
// MIV text, tokenizer errors and inclusions.
#include <fstream>
#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "TempDir.h"

using checker_test::Check;
using checker_test::Found;

namespace {

// One snippet, checked alone after the marker that Check puts in front of it; the codes must match
// the entry list exactly, so an extra or missing entry fails the row as surely as a wrong code.
struct Case {
    const char16_t* text;
    std::vector<int32_t> codes;  // in order; all on line 2 (the line after the marker)
};

// Rows are not one per code: 1007, 1016, 1038 and 1044 each come from more than one snippet, and
// snippets such as "x := 1%2;" give two codes, listed in the order the checker reports them. Codes
// 1045, 1048 and 1063 have no row here; the hand-built list test at the end covers them.
const Case kCases[] = {
    {u"x := ||;", {1001}},
    {u"x := |;|;", {1002}},
    {u"a := data: 5;", {1003}},
    {u"f := fnt: a { };", {1004}},
    {u"f := fnt:(1){ };", {1005}},
    {u"f := fnt:(a) 5;", {1006}},
    {u"x := 1(2);", {1007}},
    {u"x := a.b$ 1;", {1007}},
    {u"x := f $ 1;", {1008}},
    {u"x := 1%2;", {1009, 1010}},
    {u"x := a%;", {1010}},
    {u"x := 1#2;", {1011}},
    {u"x := a#[1];", {1012}},
    {u"x := 1#*;", {1013}},
    {u"x := ~~a;", {1014}},
    {u"if then { } endif;", {1015}},
    {u"if a { } endif;", {1016}},
    {u"if a b then { } endif;", {1016}},
    {u"endif;", {1018}},
    {u"if a then { };", {1019}},
    {u"when a is then { } endwhen;", {1020}},
    {u"endwhen;", {1021}},
    {u"when a is 1 then { };", {1022}},
    {u"do repeat ; { };", {1023}},
    {u"do 1 { };", {1024}},
    {u"do i from ; to 2 { };", {1025}},
    {u"do i from 1 to ; { };", {1026}},
    {u"do i from 1 to 2 step ; { };", {1027}},
    {u"do with 1 of a { };", {1028}},
    {u"do with x a { };", {1029}},
    {u"do with x of ; { };", {1030}},
    {u"do while ; { };", {1031}},
    {u"do x ;", {1032}},
    {u"exitdo", {1033}},
    {u"donext", {1034}},
    {u"exitdo_if ;", {1035}},
    {u"donext_if ;", {1036}},
    {u"1 <% 2 := 3;", {1037, 1038}},
    {u"a <% ; := 3;", {1038}},
    {u"a <% 2 3;", {1038, 1039}},
    {u"a <%% 2 3;", {1041, 1042}},
    {u"1 % 2 := 3;", {1043, 1044}},
    {u"a[1] % 2 := 3;", {1044}},
    {u"1 % 2 += 3;", {1046, 1047}},
    {u"1 @= 2;", {1049}},
    {u"1++;", {1050}},
    {u"2--;", {1051}},
    {u"1 += 2;", {1052}},
    {u"1 -= 2;", {1053}},
    {u"1 *= 2;", {1054}},
    {u"1 /= 2;", {1055}},
    {u"1 and= 2;", {1056}},
    {u"1 or= 2;", {1057}},
    {u"1 +:= 2;", {1058}},
    {u"1 ++:= 2;", {1059}},
    {u"1 # 2 := 3;", {1060}},
    {u"a # ; := 3;", {1061}},
    {u"1 #* := 3;", {1062}},
    {u"1 .b;", {1064}},
    {u"a.b.1 := 2;", {1065}},
    {u"void := 1;", {1066}},
    {u"x := (1, 2);", {1067, 2006}},
    {u"if a then { } endif", {2001}},
    {u"y :- [];", {2002}},
    {u"a[1] +:= 2;", {2003}},
    {u"x := {1, 2};", {2004, 2005}},
    {u"x := { a := 1 };", {2005}},
    {u"x := (a b);", {2006}},
    {u"x := (+);", {2007}},
};

TEST(SyntaxChecker, EachCodeFromItsSnippet) {
    for (const Case& c : kCases) {
        const auto run = Check(c.text);
        std::vector<Found> expected;
        for (int32_t code : c.codes) expected.push_back({code, 2, "test.xmiv"});
        // The snippet is narrowed to UTF-8 only so that a failing row names its own text.
        EXPECT_EQ(run.result, aSyntaxChecker::kFound) << checker_test::Narrow(plat::String(c.text));
        EXPECT_EQ(run.found, expected) << checker_test::Narrow(plat::String(c.text)) << " gave " << run.Describe();
        int32_t errors = 0;
        for (int32_t code : c.codes) errors += aIsSyntaxError(code) ? 1 : 0;
        EXPECT_EQ(run.errors, errors);
        EXPECT_EQ(run.warnings, static_cast<int32_t>(c.codes.size()) - errors);
    }
}

// The answer is 0, not kFound, when nothing is reported; the source has an if/else/endif and a do
// loop, so the block-pairing pass has matched pairs to walk through.
TEST(SyntaxChecker, CleanSourcePassesWithoutEntries) {
    const auto run = Check(u"x := 1;\nif (x = 1) then { y := 2; } else { y := 3; } endif;\ndo i from 1 to 3 { z := i; };\n");
    EXPECT_EQ(run.result, 0u) << run.Describe();
    EXPECT_TRUE(run.found.empty());
    EXPECT_EQ(run.errors + run.warnings, 0);
}

TEST(SyntaxChecker, UnpairedBlocks) {
    // An "if" left open inside braces is reported at that "if"; both pair
    // kinds are reported, if/endif first, and nothing else is checked.
    auto run = Check(u"x := 1;\nf := { if a then { } };\nendwhen;\nx := ||;\n");
    EXPECT_EQ(run.found, (std::vector<Found>{{1019, 2 + 1, "test.xmiv"}, {1021, 4, "test.xmiv"}})) << run.Describe();
    run = Check(u"when a is 1 then { } endwhen;\nendif;\n");
    EXPECT_EQ(run.found, (std::vector<Found>{{1018, 3, "test.xmiv"}})) << run.Describe();
}

TEST(SyntaxChecker, SeveralBadStatementsErrorsBeforeWarnings) {
    const auto run = Check(u"x := {1, 2};\ny := ||;\nz := (+);\nw := 1#2;\n");
    EXPECT_EQ(run.found, (std::vector<Found>{{1001, 3, "test.xmiv"},
                                             {1011, 5, "test.xmiv"},
                                             {2004, 2, "test.xmiv"},
                                             {2005, 2, "test.xmiv"},
                                             {2007, 4, "test.xmiv"}}))
        << run.Describe();
    EXPECT_EQ(run.errors, 2);
    EXPECT_EQ(run.warnings, 3);
}

// kFound depends on there being any entry at all, not on an error: two warnings alone still give
// it.
TEST(SyntaxChecker, WarningsOnlyStillAnswerFound) {
    const auto run = Check(u"x := { a := 1 };\ny := (a b);\n");
    EXPECT_EQ(run.result, aSyntaxChecker::kFound);
    EXPECT_EQ(run.errors, 0);
    EXPECT_EQ(run.warnings, 2);
}

TEST(SyntaxChecker, MivTextIsNeverExamined) {
    // Without the source marker the text is MIV: no checker code can occur.
    auto run = Check(u"x := ||; y := (1, 2);", true);
    // 1000 to 2999 covers every checker code in the table above; other entries, from the MIV path,
    // may still appear and are not counted against the text.
    for (const Found& f : run.found) {
        EXPECT_FALSE(f.code >= 1000 && f.code < 3000) << run.Describe();
    }
    // Plain MIV tokens with nothing wrong give result 0.
    run = Check(u"INT:1; INT:2; OPR:add;", true);
    EXPECT_EQ(run.result, 0u) << run.Describe();
}

TEST(SyntaxChecker, TokenizerErrorGivesOneEntry) {
    const auto run = Check(u"x := \"abc;\nif a then { endif;\n");
    // An unterminated string ends with a single entry whose code is at or above 0x30000, outside
    // the checker's own range.
    ASSERT_EQ(run.found.size(), 1u) << run.Describe();
    EXPECT_GE(run.found[0].code, 0x30000);
}

TEST(SyntaxChecker, BadDoAfterTranslatorRejectsItIsDiagnosedOnce) {
    // Both lack "of"; the translator stops at the first, and only it is
    // reported.
    const auto run = Check(u"do with x a { };\ndo with y b { };\n");
    EXPECT_EQ(run.found, (std::vector<Found>{{1029, 2, "test.xmiv"}})) << run.Describe();
}

TEST(SyntaxChecker, EngineCodeNamesAndMessages) {
    EXPECT_EQ(aSyntaxCodeName(1005), u"FNT_AP_BAD");
    EXPECT_EQ(aSyntaxCodeName(2007), u"W_OPEXP_WNA");
    EXPECT_EQ(aSyntaxCodeName(static_cast<int32_t>(mivRC::MISMATCHED_BRAKS)), u"MISMATCHED_BRAKS");
    plat::String m;
    ASSERT_TRUE(aFormatSyntaxMessage(m, 1017));
    // Formatting puts the kind and source in front of the code's name, as "Error (XMIV:n)" or
    // "Warning (XMIV:n)"; the engine code is printed as MIV:102, its low bits, which matches what
    // the viewer row shows.
    EXPECT_EQ(m, u"Error (XMIV:1017): IF_AC_BAD");
    ASSERT_TRUE(aFormatSyntaxMessage(m, 2001));
    EXPECT_EQ(m, u"Warning (XMIV:2001): W_STMT_NESC");
    ASSERT_TRUE(aFormatSyntaxMessage(m, static_cast<int32_t>(mivRC::MISMATCHED_BRAKS)));
    EXPECT_EQ(m, u"Syntax error (MIV:102): MISMATCHED_BRAKS");
    // A code beyond 16 bits whose low word lies in the checker's range keeps
    // its own (absent) message.
    plat::String unchanged(u"unchanged");
    EXPECT_FALSE(aFormatSyntaxMessage(unchanged, 0x000503E9));
    EXPECT_EQ(unchanged, u"unchanged");
}

TEST(SyntaxChecker, EntryInInclusionShowsThatFileAndItsLine) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    {
        // The stream lives in its own block, so the file is flushed and closed before Check reads
        // the inclusion; binary mode keeps the newlines exactly as written.
        std::ofstream inc(dir.Native("lib.xmiv"), std::ios::binary);
        inc << "[*::10XMIV-SOURCE-V1::*]\nx := 1;\ny := 2;\nz := ||;\n";
    }
    const auto run = Check(u"a := 1;\n::include \"lib.xmiv\"\nb := (+);\n", false, dir.Root());
    ASSERT_EQ(run.found.size(), 2u) << run.Describe();
    EXPECT_EQ(run.found[0].code, 1001);
    EXPECT_EQ(run.found[0].line, 4);
    EXPECT_NE(run.found[0].file.find("lib.xmiv"), std::string::npos);
    EXPECT_EQ(run.found[1], (Found{2007, 4, "test.xmiv"}));
}

}  // namespace

namespace {

TEST(SyntaxChecker, PredefinedNamesChooseTheBranchChecked) {
    const std::u16string text =
        checker_test::kMarker + u"::ifdef A ::then\nx := ||;\n::else\ny := 1;\n::endif\n";
    // Check's second argument is the predefined names. "A B" defines A, so the ::ifdef branch with
    // "x := ||;" is checked and gives one error; with no names the ::else branch "y := 1;" is
    // checked and the result is 0.
    for (const bool defined : {true, false}) {
        aSyntaxChecker checker;
        const plat::String path(u"d.xmiv");
        // sourcePath holds a pointer, so path must stay alive for as long as the checker uses it;
        // here it lives through the whole loop body.
        checker.sourcePath = &path;
        qelStringList folders;
        const mivResult r = checker.Check(text.c_str(), defined ? plat::String(u"A B") : plat::String(), folders);
        EXPECT_EQ(r, defined ? aSyntaxChecker::kFound : 0u);
        EXPECT_EQ(checker.errorCount, defined ? 1 : 0);
    }
}

}  // namespace

#include "engine/ParseList.h"

namespace {

// The checks whose statements the rewrite passes only form when the
// assignment token is there (1045, 1048, 1063), run on a token list built
// by hand: a statement marker put after the first word of "x y 5 ;".
TEST(SyntaxChecker, AssignmentTokenChecksOnAHandBuiltList) {
    // Each row puts one marker value after "x" and lists the exact entries that CheckStatements
    // must give; the values go to InsertToken as they stand.
    struct Row {
        intptr_t marker;
        std::vector<int32_t> codes;
    };
    const Row rows[] = {{43, {1045}}, {46, {1048}}, {45, {1063}}, {33, {1042}}, {32, {1039}}};
    for (const Row& row : rows) {
        aSyntaxChecker checker;
        mivParseList list;
        const std::u16string text = u"CMD:@@XMIV-V1@@;\tx\ty\t5\t;";
        // The qualified call runs the base context's CompileText, so the list holds only plain
        // tokens without the checker's rewrite passes, and statements can form only from the token
        // added by hand.
        ASSERT_EQ(checker.mivCompileContext::CompileText(&list, text.c_str(), checker.definitions), 0u);
        qelNode* x = nullptr;
        for (qelNode* n = list.First(); n != nullptr; n = n->Next())
            if (n->GetType() == 24 && static_cast<mivParseNode*>(n)->TextView() == u"x") x = n;
        ASSERT_NE(x, nullptr) << mivTranslator::DumpTree(list).ToUtf8();
        // A null return means no token was inserted, and the row would then test nothing.
        ASSERT_NE(checker.InsertToken(mivTranslator::kPlainKind, row.marker, 101, 0, 1, x), nullptr);
        // Entries are compared in the order that CheckStatements added them.
        checker.CheckStatements(list);
        std::vector<int32_t> codes;
        for (const aSyntaxEntry& e : checker.entries) codes.push_back(e.code);
        EXPECT_EQ(codes, row.codes) << row.marker << ": " << mivTranslator::DumpTree(list).ToUtf8();
    }
}

}  // namespace
