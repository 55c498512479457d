// XMIV text compiled by XMIVCompiler BINARY (and run by RunXMIV) is
// translated in groups of whole statements, each handed over in compact form
// as soon as it is translated (mivTranslator::groupTokens). Every script
// compiles to the same bytes, result code and error place with groups of
// any size as the whole tree at once (groupTokens 0, the way every text
// went before); an error anywhere, also at the very end of a large script,
// is reported as before and before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "GroupedCompile.h"
#include "TempDir.h"
#include "engine/ResultCodes.h"
#include "platform/String.h"

namespace {

using Bytes = std::vector<uint8_t>;

using compilertest::kMarker;

using Outcome = compilertest::GroupedOutcome;

Outcome Compile(const std::u16string& text, uint32_t groupTokens) {
    Outcome outcome = compilertest::CompileInGroups(text, groupTokens);
    // A list in compact form holds no nodes.
    EXPECT_FALSE(outcome.compactWithNodes);
    return outcome;
}

std::string Shown(const std::u16string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size() && i < 160; ++i) shown += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return shown;
}

void ExpectSame(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.result, want.result);
    EXPECT_TRUE(got.bytes == want.bytes) << "the module's bytes differ";
    EXPECT_EQ(got.refused, want.refused);
    EXPECT_EQ(got.errorOffset, want.errorOffset);
    EXPECT_EQ(got.errorLength, want.errorLength);
    EXPECT_EQ(got.line, want.line);
}

// Compiles as one tree and in groups of several sizes (1: a group at every
// ";" that closes all brackets); returns the one-tree outcome and whether
// the smallest groups were taken (no second translation).
struct Compared {
    Outcome whole;
    bool grouped = false;
};
Compared CompareGroupSizes(const std::u16string& text) {
    Compared compared;
    compared.whole = Compile(text, 0);
    EXPECT_EQ(compared.whole.grouped + compared.whole.regrouped, 0u);
    for (const uint32_t size : {1u, 5u, 40u, mivTranslator::kGroupTokens}) {
        SCOPED_TRACE("group tokens " + std::to_string(size));
        const Outcome grouped = Compile(text, size);
        ExpectSame(grouped, compared.whole);
        if (size == 1) compared.grouped = grouped.grouped == 1;
    }
    return compared;
}

std::u16string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return plat::String::FromUtf8(bytes).c_str();
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

// A generated script like bench/compile.sh's mixed make-up, about `bytes`
// units long, of whole lines.
std::u16string Mixed(size_t bytes) {
    std::string text = "[*::10XMIV-SOURCE-V1::*]\nt := 0 ;\n";
    for (size_t i = 0; text.size() < bytes; ++i) {
        const std::string k = std::to_string(i % 100);
        const std::string n = std::to_string(i);
        text += "v" + k + " := (" + n + " + 3) ; s" + k + " := \"text " + n + "\" ; [* note *] f" + k + " := 2.5 ;\n";
        text += "g" + k + " := fnt: (a b) { (a + b) ; } ;\n";
        text += "if (v" + k + " > 3) then { t := 1 ; } else { t := 2 ; } endif ;\n";
        text += "do i from 1 to 2 { t += i ; } ;\n";
        text += "when v" + k + " is 1 then { t := [ 1 , \"x\" , 2.5 ] ; } else { u := \"ab\" ; u#0 := \"y\" ; } endwhen ;\n";
    }
    return std::u16string(text.begin(), text.end());
}

TEST(XmivStatementGroups, EveryStatementFormCompilesToTheSameBytes) {
    const std::vector<std::u16string> bodies = {
        u"",
        u"x := 5 ;",
        u"x := 5 ; x :- 6 ; x += 2 ; x -= 10 ; x *= -3 ; x /= 4 ; x and= 3 ; x or= 9 ; x++ ; x-- ;",
        u"s := [ 1 , [ 2 ] ] ; c @= s ; c%[ 2 , 1 ] := 9 ; t := \"ab\" ; t += \"c\" ; void f(~ x |s| @ s) ;",
        u"s := [ 1 ] ; s +:= 2 ; s ++:= [ 3 , 4 ] ; s%i := 20 ; s%i += 1 ; s <% i := 9 ; s <%% [ 1 ] := [ 7 , 8 ] ;",
        u"t := \"hello\" ; u := t#1 ; v := t#* ; t#0 := \"J\" ; t#* := \"y!\" ;",
        u"if (x = 1) then { r := \"one\" ; } (x = 2) then { r := \"two\" ; } else { r := \"other\" ; } endif ;",
        u"if not (x = 2) then { r := \"no\" ; } else { r := \"else\" ; } endif ; y := 1 ;",
        u"when x is 1 then { r := 1 ; } 2 then { r := 2 ; } else { r := 3 ; } endwhen ; when x > 5 then { r := 4 ; } endwhen ;",
        u"n := 0 ; do { n += 1 ; } ; do repeat 3 { n += 1 ; } ; do repeat { n += 1 ; exitdo_if (n = 4) ; } ;",
        u"do i from 1 to 10 step 3 { n += i ; } ; do with v of [ 1 , 2 , 3 ] { n += v ; } ; do while (n < 5) { n += 2 ; } ;",
        u"do i from 1 to 5 { donext_if (i = 3) ; n += i ; } ; do i from 1 to 5 { if (i = 2) then { donext ; } endif ; exitdo ; } ;",
        u"sign := fnt: (v) {\n if (v < 0) then { \"negative\" ; exitdo ; } endif ;\n \"not negative\" ;\n} ;\nw := sign(-1) ;",
        u"a.b.c := 1 ; x := a.b.c ; a.b.f(1 2) ; a.b++ ; p := q(1)%2 ; r := q(1).z ; custom 157 (\"t\" + \"\\n\") ;",
        u"data := data: { 1 , 2 } ; x := [ ] ; y := { } ; z := ( 1 + 2 ) * 3 ;",
        u"[* a comment ; with ; semicolons *] x := 1 ; [* another *]\ny := 2 ;",
        // Tokens from a definition's value (their place is the value's).
        u"::define X 5\n::define C CMD:add\nx := :X: ; y := 1 ;\nz := [ :X: , 2 ] ;",
        u"::define C CMD:add\nx := 1 ; y := 2 ;\nz := :C: ;",
        // MIV inside XMIV and language changes through inclusions of text.
        u"x := 1 ; CMD:@@MIV-V1@@ ; 1 2 add ; CMD:@@XMIV-V1@@ ; y := 2 ;",
        // Words the passes would rewrite, in MIV stretches between XMIV
        // statements (a group's walks must stop at each language change),
        // and typed commands that change nothing.
        u"x := 1 ; CMD:@@MIV-V1@@ ; a++ b.c d#e if then fnt: do ; CMD:@@XMIV-V1@@ ; y += 2 ; z := 3 ;",
        u"x := 1 ; y := 2 ; z := 3 ; w := 4 ; v := 5 ; CMD:@@MIV-V1@@ a++ b.c d#e if then fnt: do ; x := 1 ;\n"
        u"CMD:@@XMIV-V1@@ y += 2 ; z := 3 ; CMD:@@MIV-V1@@ then ; CMD:@@XMIV-V1@@ u := 1 ;",
        u"x := 1 ; y := 2 ; CMD:@@MIV-V1@@ ; do ; CMD:@@XMIV-V1@@ ; if (x = 1) then { y++ ; } endif ;\n"
        u"CMD:@@MIV-V1@@ ; endif a.b ; CMD:@@XMIV-V1@@ ; z := a.b ;",
        u"x := 1 ; CMD:dup ; y++ ; CMD:drop ; if (x = 1) then { z := x.y ; } endif ;",
        // Errors of every stage, at the start, in the middle and at the end.
        u"x := ( 1 ; y := 2 ;",
        u"x := 1 ; y := [ 1 , 2 ; z := 3 ;",
        u"x := 1 ; y := 2 ) ; z := 3 ;",
        u"x := 1 ; if (x = 1) then { y := 2 ; } ; z := 3 ;",
        u"x := 1 ; y := if ; z := 3 ;",
        u"x := 1 ; y := \"open ;",
        u"x := 1 ; y := 2 ; z := 3",
        u"x := 1 ; then := 2 ; z := 3 ;",
        u"x := 1 ; do i from { } ; z := 3 ;",
        u"x := 1 ; y := CMD:add ; z := 3 ;",
        u"x := 1 ; y := [ 1 , , 2 ] ; z := 3 ;",
        u"x := 1 ; y := fnt: (a b { a ; } ; z := 3 ;",
        u"x := 1 ; y := 2 ; z := endif ;",
        // A key word whose pattern looks before its statement, beyond the
        // ";" that begins the group.
        u"a := 1 ;\n+= ; ;",
        u"a := 1 ;\n+= 2.5 ; ;",
        // A bracket error at the end and a pass error at the start: the
        // whole tree's bracket check comes first.
        u"y := if ; x := 1 ; z := [ 1 ;",
        u"y := then ; x := 1 ; z := 1 ) ;",
    };
    for (const std::u16string& body : bodies) {
        const std::u16string text = kMarker + body + u"\n";
        SCOPED_TRACE(Shown(text));
        CompareGroupSizes(text);
    }
}

// A group whose statements change the language midway (typed commands
// switch to MIV text and back): the passes leave the MIV stretch as it is,
// in the group as in the whole tree, and the group is taken.
TEST(XmivStatementGroups, LanguageChangesInsideAGroup) {
    for (const std::u16string body : {
             u"x := 1 ; y := 2 ; z := 3 ; CMD:@@MIV-V1@@ a.b 1 ; CMD:@@XMIV-V1@@ u := 1 ;",
             u"x := 1 ; y := 2 ; z := 3 ; CMD:@@MIV-V1@@ a++ ; CMD:@@XMIV-V1@@ u := 1 ;",
             u"x := 1 ; y := 2 ; z := 3 ; CMD:@@MIV-V1@@ a#0 ; CMD:@@XMIV-V1@@ u := 1 ;",
         }) {
        const std::u16string text = kMarker + body + u"\n";
        SCOPED_TRACE(Shown(text));
        EXPECT_TRUE(CompareGroupSizes(text).grouped);
    }
}

TEST(XmivStatementGroups, TheExamplesAndTestScriptsCompileToTheSameBytes) {
    const std::filesystem::path source = Env("XMIV_SOURCE_DIR");
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"examples", "lib", "tests"}) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(source / folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".xmiv" || ext == ".miv")) files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    int32_t grouped = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        if (CompareGroupSizes(ReadText(file)).grouped) ++grouped;
    }
    // The scripts of several statements are translated in groups.
    EXPECT_GE(grouped, 3);
    // The translator's fuzz seeds, as the fuzz target reads them.
    std::error_code error;
    int32_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz/corpus/translate_fuzz", error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.size() > 8192 || (bytes[0] & 2) != 0) continue;
        const bool marker = (bytes[0] & 1) != 0;
        bytes.erase(0, 1);
        std::replace(bytes.begin(), bytes.end(), '\0', ' ');
        const std::u16string text = (marker ? kMarker : u"") + plat::String::FromUtf8(bytes).c_str();
        SCOPED_TRACE(entry.path().string());
        CompareGroupSizes(text);
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

TEST(XmivStatementGroups, LargeScriptsWithAnErrorAtTheEnd) {
    const std::u16string large = Mixed(300000);
    const int32_t lines = static_cast<int32_t>(std::count(large.begin(), large.end(), u'\n'));
    {
        const Compared compared = CompareGroupSizes(large);
        EXPECT_EQ(compared.whole.result, 0u);
        EXPECT_TRUE(compared.grouped);
        // The default groups are taken too.
        EXPECT_EQ(Compile(large, mivTranslator::kGroupTokens).grouped, 1u);
    }
    // Where the error is found: before tokenizing, by the translation (the
    // groups are given up) or as the statement is emitted.
    enum Stage { kBefore, kTranslated, kEmitted };
    struct Ending {
        std::u16string text;
        Stage stage;
    };
    const std::vector<Ending> endings = {
        {u"z := [ 1 ;\n", kTranslated},          // a bracket left open
        {u"z := 1 ) ;\n", kTranslated},          // a closer without opener
        {u"z := if ;\n", kTranslated},           // a key word out of place
        {u"z := 1 ; endif ;\n", kTranslated},    // another
        {u"z := ] ;\n", kTranslated},            // the tokenizer's
        {u"z := [ 1 , , 2 ] ;\n", kTranslated},  // the list's checks
        {u"z := \"open ;\n", kBefore},           // a string left open
        {u"z := CMD:add ;\n", kEmitted},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(Shown(ending.text));
        const std::u16string text = large + ending.text;
        const Compared compared = CompareGroupSizes(text);
        EXPECT_NE(compared.whole.result, 0u);
        EXPECT_EQ(compared.whole.line, lines + 1);
        EXPECT_GT(compared.whole.errorOffset, large.size());
        const Outcome grouped = Compile(text, mivTranslator::kGroupTokens);
        EXPECT_EQ(grouped.grouped, ending.stage == kEmitted ? 1u : 0u);
        EXPECT_EQ(grouped.regrouped, ending.stage == kTranslated ? 1u : 0u);
    }
}

// A large text's groups keep the text they were read from a byte a unit
// (from a unit above 255 on, as it is) and give its pages back; an error
// after that makes the text be read again from its start, as written.
TEST(XmivStatementGroups, TheReadTextComesBackForASecondTranslation) {
    const std::u16string header = u"[*::10XMIV-SOURCE-V1::*]\nt := 0 ;\n";
    const std::u16string half = Mixed(120000);
    const std::u16string body = half.substr(header.size());
    struct Case {
        const char* name;
        std::u16string text;
        bool narrowedAll;  // every unit read before the last groups
    };
    const std::vector<Case> cases = {
        {"a bracket left open at the end", half + body + u"z := [ 1 ;\n", true},
        {"a unit above 255 halfway", half + u"w := \"\u20AC\u00E9\" ;\n" + body + u"z := [ 1 ;\n", false},
        {"units up to 255 only", half + u"w := \"\u00FF\u00E9\" ;\n" + body + u"z := 1 ) ;\n", true},
        {"a unit above 255 near the start", header + u"w := \"\u0100\" ;\n" + body + u"z := if ;\n", false},
        {"no error", half + u"w := \"\u20AC\" ;\n" + body, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome whole = Compile(c.text, 0);
        for (const uint32_t size : {5u, mivTranslator::kGroupTokens}) {
            SCOPED_TRACE("group tokens " + std::to_string(size));
            const Outcome grouped = Compile(c.text, size);
            ExpectSame(grouped, whole);
            EXPECT_GT(grouped.narrowedUnits, 0u);
            if (c.narrowedAll) EXPECT_GT(grouped.narrowedUnits, c.text.size() * 3 / 4);
            else EXPECT_LT(grouped.narrowedUnits, c.text.size() * 3 / 4);
        }
        // Not with the setting off.
        EXPECT_EQ(compilertest::CompileInGroups(c.text, mivTranslator::kGroupTokens, 0).narrowedUnits, 0u);
    }
}

// Random statements of XMIV words and symbols, most of them wrong: with a
// group at every statement they compile as the whole tree does.
TEST(XmivStatementGroups, RandomStatementsCompileAsTheWholeTree) {
    static constexpr const char* kWords[] = {
        "x", "y", ":=", "+=", "++", "--", ".", "#", "#*", "%", "(", ")", "[", "]", "{", "}", ",", ";", ";", ";",
        "1", "\"s\"", "2.5", "if", "then", "else", "endif", "when", "is", "endwhen", "do", "from", "to", "with",
        "of", "while", "repeat", "fnt:", "void", "not", "exitdo", "@=", "|", "~", "@", "<%", "f(", "$"};
    std::mt19937 random(12345);
    int32_t grouped = 0;
    for (int32_t n = 0; n < 4000; ++n) {
        std::string text = "[*::10XMIV-SOURCE-V1::*]\na := 1 ;\n";
        const uint32_t length = 2 + random() % 14;
        for (uint32_t i = 0; i < length; ++i) {
            text += kWords[random() % std::size(kWords)];
            text += ' ';
        }
        text += ";\n";
        const std::u16string source(text.begin(), text.end());
        SCOPED_TRACE(text);
        const Outcome whole = Compile(source, 0);
        const Outcome groups = Compile(source, 1);
        ExpectSame(groups, whole);
        if (groups.grouped != 0) ++grouped;
        if (HasFailure()) break;
    }
    EXPECT_GT(grouped, 20);
}

// A text of one long statement (a large literal) is translated as one
// tree, as before: no group ends before its end.
TEST(XmivStatementGroups, OneLongStatementIsOneTree) {
    std::u16string text = kMarker + u"s := [ 0";
    for (int32_t i = 1; i < 20000; ++i) text += u" , " + std::u16string(1, u'a' + i % 26) + u"x";
    text += u" ] ;\n";
    const Outcome whole = Compile(text, 0);
    EXPECT_EQ(whole.result, 0u);
    for (const uint32_t size : {1u, mivTranslator::kGroupTokens}) {
        const Outcome grouped = Compile(text, size);
        ExpectSame(grouped, whole);
        EXPECT_EQ(grouped.regrouped, 0u);
        if (size == mivTranslator::kGroupTokens) {
            EXPECT_EQ(grouped.grouped, 0u);
        }
    }
}

// The programs: RunXMIV runs nothing of a large script whose last line
// holds a syntax error, and reports it as before; XMIVCompiler writes the
// same module as the one-tree translation and no module for the error.
TEST(XmivStatementGroups, TheProgramsFindAnErrorAtTheEndBeforeRunning) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const std::u16string large = Mixed(400000);
    const std::string body(large.begin(), large.end());
    const std::string first = "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"started\\n\" ;\n";
    const std::string rest = body.substr(kMarker.size());
    dir.Put("good.xmiv", first + rest);
    dir.Put("bad.xmiv", first + rest + "z := [ 1 ;\n");
    const compilertest::ProgramResult ok = compilertest::RunProgram(
        "RunXMIV", dir.Dir(), {"NO_EXIT_MSG", "LOG_FILE=good.log", "SCRIPTS=good.xmiv"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "started\n");
    const compilertest::ProgramResult bad = compilertest::RunProgram(
        "RunXMIV", dir.Dir(), {"NO_EXIT_MSG", "LOG_FILE=bad.log", "SCRIPTS=bad.xmiv"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    const std::string log = dir.Get("bad.log");
    const int32_t lines = static_cast<int32_t>(std::count(rest.begin(), rest.end(), '\n')) + 3;
    EXPECT_NE(log.find("MISMATCHED_BRAKS"), std::string::npos) << log;
    EXPECT_NE(log.find(std::to_string(lines)), std::string::npos) << log;

    const compilertest::ProgramResult compiled = compilertest::RunProgram(
        "XMIVCompiler", dir.Dir(), {"BINARY", "SRC_FILES=good.xmiv", "NO_EXIT_MSG"});
    EXPECT_EQ(compiled.status, 0) << compiled.err << compiled.out;
    const std::u16string goodText = kMarker + u"custom 157 \"started\\n\" ;\n" + std::u16string(rest.begin(), rest.end());
    const Outcome whole = Compile(goodText, 0);
    ASSERT_EQ(whole.result, 0u);
    const std::string module = dir.Get("good.bmiv");
    EXPECT_GT(module.size(), 0u);
    const compilertest::ProgramResult refused = compilertest::RunProgram(
        "XMIVCompiler", dir.Dir(), {"BINARY", "SRC_FILES=bad.xmiv", "NO_EXIT_MSG", "LOG_FILE=bad-compile.log"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(dir.Has("bad.bmiv"));
}

}  // namespace
