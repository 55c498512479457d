// XMIVCompiler BINARY on MIV text: the list that CompileToBinary makes may
// take the compact form (engine/CompactMiv.h) and is run straight into the
// binary writer. Each text of a table, and large generated ones, compiles
// to the same bytes, the same result code and the same error position as
// the node form (the way every text went before); the program itself gives
// the right code for an error at the very end of a large script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GroupedCompile.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "engine/CompactMiv.h"

namespace {

using Outcome = compilertest::GroupedOutcome;

// The steps of aCompilerApp::CompileToBinary, with the compact form allowed
// or not.
Outcome CompileToBinary(const std::u16string& text, bool compact) {
    return compilertest::CompileInGroups(text, mivTranslator::kGroupTokens,
                                         mivTranslator::kReleaseTextFrom, compact);
}

// Compiles both ways; returns whether the compact form was taken.
bool ExpectSameBothWays(const std::u16string& text) {
    const Outcome nodes = CompileToBinary(text, false);
    const Outcome compact = CompileToBinary(text, true);
    EXPECT_FALSE(nodes.compactTaken);
    EXPECT_EQ(compact.result, nodes.result);
    EXPECT_TRUE(compact.bytes == nodes.bytes) << "the module's bytes differ";
    EXPECT_EQ(compact.refused, nodes.refused);
    EXPECT_EQ(compact.refusedName, nodes.refusedName);
    EXPECT_EQ(compact.errorOffset, nodes.errorOffset);
    EXPECT_EQ(compact.errorLength, nodes.errorLength);
    EXPECT_EQ(compact.line, nodes.line);
    return compact.compactTaken;
}

std::string Shown(const std::u16string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size() && i < 200; ++i)
        shown += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return shown;
}

// A generated script of about `bytes` units: assignments of sums, strings,
// decimals, procedures and sequence literals, with names that repeat.
std::u16string Generated(size_t bytes) {
    std::u16string text = u"new_dict \"bench\" 1000 ;\na := 0 ;\n";
    for (size_t i = 0; text.size() < bytes; ++i) {
        const std::string k = std::to_string(i % 1000);
        const std::string n = std::to_string(i);
        const std::string line =
            i % 2 == 0 ? "v" + k + " := ( " + n + " + 3 ) ; s" + k + " := \"text " + n + "\" ; d" + k + " := 2.5 ;\n"
                       : "p" + k + " := { `a `:= `( `a `+ " + n + " `) , \"str " + n + "\" , 2.5 } ; q" + k + " := [ " +
                             n + " , 2 , \"x\" , 3.5 , [ 4 , 5 ] ] ;\n";
        text.append(line.begin(), line.end());
    }
    return text;
}

TEST(CompileBinaryPath, EveryKindOfTextCompilesToTheSameBytes) {
    struct Case {
        std::u16string text;
        bool compact;  // the compact form holds it
    };
    const std::u16string longString(100000, u'x');
    const std::u16string longName(5000, u'n');
    const std::vector<Case> cases = {
        {u"", true},
        {u"\n\n", true},
        {u"x := ( 5 + 3 ) ; s := \"text\" ; d := 2.5 ;", true},
        {u"1 2 add ; 3 4 + ; -7 0x1F 0X7fffffff 99999999999 ;", true},
        {u"a := 1 ; b :- 2 ; `c `:= 3 ; `d `:- 4 ;", true},
        {u"p := { `a `:= `( `a `+ 5 `) , \"str\" , 2.5 } ; q := [ 1 , 2 , \"x\" , 3.5 , [ 4 , 5 ] ] ;", true},
        {u"[ ] ; { } ; [ [ [ ] ] ] ; { [ 1 , { 2 , 3 } ] , 4 } ;", true},
        {u"`* `/ `+ `- `^ `= `< `> `) `( `[ `] `{ `} `!= `<= `>= `++ ;", true},
        {u"`&add `&foo `true `false `name true false ;", true},
        {u"* / ^ = - + < > <= >= ++ != ! ? ;", true},
        {u"&12 &add &foo ;", true},
        {u"\"a\\tb\\\\c\" 'single' \"zero\\0in\" \"end\\0\" \"\" '' ;", true},
        {u"INT:5 DEC:1.5 STR:\"s t\" CMD:foo OPR:bar LBC:lbc LBO:lbo MRK:3 MEM:7 NUL:x EXE:2 ;", true},
        {u"1.5e3 -.5 +2. .5 0.1 1e300 -0.0 ;", true},
        {u"name with@odd#chars \u00E9t\u00E9 more_names ;", true},
        {u"new_dict \"d\" 10 ; v := 5 ; v ; w := v ;", true},
        {u"---:pause ; 1 ;", true},
        {u"::define X 5\nx := :X: ;", false},
        // Very long strings and names (a name past the table's longest
        // gets a text of its own).
        {u"s := \"" + longString + u"\" ; t := '" + longString + u"' ;", true},
        {longName + u" := 1 ; " + longName + u" ; `" + longName + u" ; &" + longName + u" ;", true},
        // Errors found while the list runs, with their token's place.
        {u"a := 1 ;\nb := add ;\n", true},
        {u"a := 1 ;\n`&new_dict ;\n", true},
        {u"CMD:add ;", true},
        {u"LBO:start_seq ;", true},
        {u"x := [ 1 , { 2 , sub } ] ;", true},
        // Errors of the tokenizer and the list: the node form reports them.
        {u"x := ( 1 ;", false},
        {u"y := [ 1 , , 2 ] ;", false},
        {u"q := \"open ;", false},
        {u"q := 1 ) ;", false},
        // The wrapping ends the last statement.
        {u"1 2 ", true},
        {u"[ 1 ", false},
        {u"{ a ; b ; } ;", false},
        {u"&0h0A1B ;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        EXPECT_EQ(ExpectSameBothWays(c.text), c.compact);
    }
}

TEST(CompileBinaryPath, LargeScriptsAcrossTokenBlocksAndSlabs) {
    // Token records come in blocks of 4,096 and, past 128 blocks, in slabs
    // of 128 blocks: this text's tokens fill well over 128 blocks, so its
    // statements straddle block boundaries and a slab's.
    const std::u16string large = Generated(5u << 19);
    {
        mivCompileContext context;
        std::u16string tokens = large;
        for (char16_t& c : tokens)
            if (c == u' ' || c == u'\n') c = u'\t';
        const auto program = mivCompactMiv::Build(context, tokens.c_str());
        ASSERT_NE(program, nullptr);
        EXPECT_GT(program->TokenCount(), (128u + 32u) * 4096u);
    }
    EXPECT_TRUE(ExpectSameBothWays(large));
    // A failure in the last statement: found once all the earlier records
    // have run and been let go.
    const std::vector<std::u16string> endings = {
        u"z := add ;\n",
        u"z := { `&new_dict } ;\n",
        u"z := [ 1 , CMD:mult ] ;",
    };
    const int32_t lines = static_cast<int32_t>(std::count(large.begin(), large.end(), u'\n'));
    for (const std::u16string& ending : endings) {
        SCOPED_TRACE(Shown(ending));
        const std::u16string text = large + ending;
        EXPECT_TRUE(ExpectSameBothWays(text));
        const Outcome outcome = CompileToBinary(text, true);
        EXPECT_NE(outcome.result, 0u);
        EXPECT_GT(outcome.errorOffset, large.size());
        EXPECT_EQ(outcome.line, lines + 1);
    }
}

TEST(CompileBinaryPath, TheProgramReportsAnErrorAtTheEndOfALargeScript) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const std::u16string text = Generated(1u << 20);
    const std::string good(text.begin(), text.end());
    dir.Put("good.miv", good);
    dir.Put("bad.miv", good + "z := 1 ;\nz := add ;\n");
    const compilertest::ProgramResult ok =
        compilertest::RunCompiler(dir.Dir(), {"BINARY", "SRC_FILES=good.miv", "NO_EXIT_MSG"});
    EXPECT_EQ(ok.status, 0) << ok.err << ok.out;
    EXPECT_TRUE(dir.Has("good.bmiv"));

    const compilertest::ProgramResult bad = compilertest::RunCompiler(
        dir.Dir(), {"BINARY", "SRC_FILES=bad.miv", "NO_EXIT_MSG", "LOG_FILE=bad.log"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(dir.Has("bad.bmiv"));
    const std::string log = dir.Get("bad.log");
    EXPECT_NE(log.find("Syntax error (MIV:61): NOT_A_CMD"), std::string::npos) << log;
}

}  // namespace
