/*
 * Checks qelArgParser, which matches an argument text against a syntax string of brace groups and
 * hands back a block of null-terminated entries, each a null-terminated array of char16_t strings
 * whose first item is the chosen keyword, or an empty string when none is chosen. ParseWith sets
 * syntax and argumentText, calls Parse, copies the block out through ToEntries and frees it.
 * ParseOk and ParseErrors wrap it for parses that must succeed or must fail, and read failures
 * from errorList. Later tests cover the usage text built from the same syntax, the block's layout,
 * and qelNamedArgParser, whose registered sub-syntaxes turn a value into a nested block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/ArgParser.h"
#include "foundation/ByteBuffer.h"

namespace {

using Text = std::u16string;
using Entries = std::vector<std::vector<Text>>;

// Eleven groups, so every parse against it gives eleven entries. As the tests bear out, a group
// lists alternatives after slashes; an empty first alternative makes the group optional and yields
// an empty keyword when absent, a named first one (AUTO_LOG, EXIT_MSG) is taken when none is
// given, and the parentheses name values: # for one that must be given, $ for a default, ,? for
// any further items.
const char16_t kRunnerSyntax[] =
    u"{/(#arg)}{AUTO_LOG/LOG_FILE=(#fpath)}{/NO_LOADER}{/DEBUG}{/SOLO}{/ABOUT}{/START}"
    u"{EXIT_MSG/NO_EXIT_MSG}{/INC_DIRS=(#incl-dir-file)}{/PPDEFS=(#pp_defs)}"
    u"{/SCRIPTS=(#script-path args,?)}";
// Three groups: a list of paths, a defaulted pair and an optional choice.
const char16_t kCompilerSyntax[] = u"{/ARGS_PATH=(#fpth,?)}{ED_ARGS/NO_ED_ARGS}{/START/ABOUT}";
// Ten groups; SYNTAX's group has BINARY as its default, and SRC_FILES, written with a double
// slash, must be entered, so any text without it fails.
const char16_t kArgSetSyntax[] =
    u"{BINARY/PACK/EXPACK/INSTR/PPROC/SYNTAX($``F: warn-filt-path)}{/CDIR=(#dir-path)}"
    u"{/INC_DIRS=(#incl-dir-file)}{/PPDEFS=(#pp-defs)}{//SRC_FILES=(#src-file-path,?)}"
    u"{/OUT_FILE=(#out-file-path)}{/LIST_INCFILES}{/QUIET_RUN}{EXIT_MSG/NO_EXIT_MSG}"
    u"{AUTO_LOG/LOG_FILE=(#fpath)}";

// The outer array ends at a null entry and each entry's array of strings ends at a null pointer; a
// null block, as from a failed parse, gives no entries.
Entries ToEntries(qelArgEntry* block) {
    Entries entries;
    if (!block) return entries;
    for (qelArgEntry* entry = block; *entry; ++entry) {
        std::vector<Text> items;
        for (char16_t** item = *entry; *item; ++item) items.emplace_back(*item);
        entries.push_back(items);
    }
    return entries;
}

// Copies the parser's error lines in order, the header line first.
std::vector<Text> Lines(qelStringList& list) {
    std::vector<Text> lines;
    for (int32_t i = 0; i < list.GetCount(); ++i) lines.emplace_back(list.GetText(i));
    return lines;
}

// Parses and returns the entries; `ok` tells whether a block came back.
Entries ParseWith(qelArgParser& parser, const Text& syntax, const Text& text, bool& ok) {
    // The parser keeps only these raw pointers, so the syntax and text strings must live until
    // Parse returns.
    parser.syntax = syntax.c_str();
    parser.argumentText = text.c_str();
    qelArgEntry* block = parser.Parse();
    ok = block != nullptr;
    Entries entries = ToEntries(block);
    // The whole result is released by this one std::free call, so its strings are copied out first
    // and nothing points into it afterwards.
    std::free(block);
    return entries;
}

Entries ParseOk(const Text& syntax, const Text& text, uint32_t flags = 0) {
    qelArgParser parser;
    parser.flags = flags;
    bool ok = false;
    Entries entries = ParseWith(parser, syntax, text, ok);
    EXPECT_TRUE(ok) << "text: " << plat::String(text).ToUtf8();
    // Each error line becomes its own test failure, so the parser's own messages show in the
    // output.
    if (!ok) {
        for (const Text& line : Lines(parser.errorList)) ADD_FAILURE() << plat::String(line).ToUtf8();
    }
    return entries;
}

// The error lines of a parse that must fail.
std::vector<Text> ParseErrors(const Text& syntax, const Text& text, uint32_t flags = 0) {
    qelArgParser parser;
    parser.flags = flags;
    bool ok = true;
    ParseWith(parser, syntax, text, ok);
    EXPECT_FALSE(ok) << "text: " << plat::String(text).ToUtf8();
    // The lines are returned even when the parse unexpectedly succeeded, after the check above has
    // already failed.
    return Lines(parser.errorList);
}

// With no text, optional groups give an empty keyword and the two defaulted groups give AUTO_LOG
// and EXIT_MSG; blanks alone count as no text.
TEST(ArgParserResult, EmptyTextAgainstRunnerSyntax) {
    const Entries expected = {{u""}, {u"AUTO_LOG"}, {u""}, {u""}, {u""}, {u""},
                              {u""}, {u"EXIT_MSG"}, {u""}, {u""}, {u""}};
    EXPECT_EQ(ParseOk(kRunnerSyntax, u""), expected);
    EXPECT_EQ(ParseOk(kRunnerSyntax, u"   "), expected);
}

TEST(ArgParserResult, RunnerCommandLine) {
    // The positional value sits after an empty keyword, LOG_FILE= replaces the AUTO_LOG default,
    // and SCRIPTS= given twice gathers both values into one entry, with "a.xmiv x" kept whole up
    // to the next keyword.
    const Entries entries = ParseOk(
        kRunnerSyntax,
        u"loader.xmiv LOG_FILE=run.log DEBUG NO_EXIT_MSG SCRIPTS=a.xmiv x SCRIPTS=b.xmiv",
        qelArgParser::kRemoveComments | qelArgParser::kLiterals);
    const Entries expected = {{u"", u"loader.xmiv"},
                              {u"LOG_FILE=", u"run.log"},
                              {u""},
                              {u"DEBUG"},
                              {u""},
                              {u""},
                              {u""},
                              {u"NO_EXIT_MSG"},
                              {u""},
                              {u""},
                              {u"SCRIPTS=", u"a.xmiv x", u"b.xmiv"}};
    EXPECT_EQ(entries, expected);
}

TEST(ArgParserResult, CompilerCommandLineAndArgumentSet) {
    // The values after ARGS_PATH= split at the comma with the blank dropped; empty text gives the
    // ED_ARGS default between two empty keywords.
    EXPECT_EQ(ParseOk(kCompilerSyntax, u"ARGS_PATH=a.xcarg, b.xcarg NO_ED_ARGS START"),
              (Entries{{u"ARGS_PATH=", u"a.xcarg", u"b.xcarg"}, {u"NO_ED_ARGS"}, {u"START"}}));
    EXPECT_EQ(ParseOk(kCompilerSyntax, u""), (Entries{{u""}, {u"ED_ARGS"}, {u""}}));

    // SYNTAX takes F:filter.txt as its value, the bracketed comment is removed under
    // kRemoveComments, and groups not named give empty keywords or their defaults.
    const Entries set = ParseOk(kArgSetSyntax,
                                u"SYNTAX F:filter.txt SRC_FILES=a.xmiv,b.xmiv [* comment *] "
                                u"OUT_FILE=out.miv QUIET_RUN",
                                qelArgParser::kRemoveComments);
    const Entries expected = {{u"SYNTAX", u"F:filter.txt"},
                              {u""},
                              {u""},
                              {u""},
                              {u"SRC_FILES=", u"a.xmiv", u"b.xmiv"},
                              {u"OUT_FILE=", u"out.miv"},
                              {u""},
                              {u"QUIET_RUN"},
                              {u"EXIT_MSG"},
                              {u"AUTO_LOG"}};
    EXPECT_EQ(set, expected);
    // SYNTAX without a value takes its empty default; a value may follow
    // the keyword directly.
    EXPECT_EQ(ParseOk(kArgSetSyntax, u"SYNTAX SRC_FILES=a")[0], (std::vector<Text>{u"SYNTAX", u""}));
    EXPECT_EQ(ParseOk(kArgSetSyntax, u"SYNTAXabc SRC_FILES=a")[0],
              (std::vector<Text>{u"SYNTAX", u"abc"}));
    EXPECT_EQ(ParseOk(kArgSetSyntax, u"SRC_FILES=a")[0], (std::vector<Text>{u"BINARY"}));
    // A keyword inside another word is not a keyword.
    EXPECT_EQ(ParseOk(kArgSetSyntax, u"EXPACK SRC_FILES=a")[0], (std::vector<Text>{u"EXPACK"}));
}

TEST(ArgParserResult, ChoiceAmongAlternatives) {
    struct Case {
        const char16_t* syntax;
        const char16_t* text;
        const char16_t* keyword;
    };
    // Each syntax has one group, hence one entry. For START/ABOUT the keyword later in the text
    // wins, while for EXIT_MSG/NO_EXIT_MSG both orders of the pair give EXIT_MSG; empty text gives
    // the default, or an empty keyword for an optional group.
    const Case cases[] = {
        {u"{/START/ABOUT}", u"START ABOUT", u"ABOUT"},
        {u"{/START/ABOUT}", u"ABOUT START", u"START"},
        {u"{EXIT_MSG/NO_EXIT_MSG}", u"NO_EXIT_MSG", u"NO_EXIT_MSG"},
        {u"{EXIT_MSG/NO_EXIT_MSG}", u"NO_EXIT_MSG EXIT_MSG", u"EXIT_MSG"},
        {u"{EXIT_MSG/NO_EXIT_MSG}", u"EXIT_MSG NO_EXIT_MSG", u"EXIT_MSG"},
        {u"{EXIT_MSG/NO_EXIT_MSG}", u"", u"EXIT_MSG"},
        {u"{/START/ABOUT}", u"", u""},
    };
    for (const Case& c : cases) {
        const Entries entries = ParseOk(c.syntax, c.text);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0][0], c.keyword) << plat::String(c.text).ToUtf8();
    }
}

TEST(ArgParserResult, Values) {
    struct Case {
        const char16_t* syntax;
        const char16_t* text;
        std::vector<Text> entry;
    };
    // Each case has one group. Among them, a backslash is dropped even in a path (c:\x.log gives
    // c:x.log) but stays inside double quotes; A= against ($d1,$d2) fills both defaults;
    // (#x,fixed,$d) on A=1 adds the plain item fixed and then the default d.
    const Case cases[] = {
        // Quoted strings and bracketed runs are taken whole.
        {u"{/PPDEFS=(#pp_defs)}", u"PPDEFS=\"A, B\"", {u"PPDEFS=", u"\"A, B\""}},
        {u"{/PPDEFS=(#pp_defs)}", u"PPDEFS=(A, B)", {u"PPDEFS=", u"(A, B)"}},
        {u"{/PPDEFS=(#pp_defs)}", u"PPDEFS='it''s'", {u"PPDEFS=", u"'it''s'"}},
        // A backslash makes the next character literal and is dropped.
        {u"{/PPDEFS=(#pp_defs)}", u"PPDEFS=A\\, B", {u"PPDEFS=", u"A, B"}},
        {u"{/LOG_FILE=(#f)}", u"LOG_FILE=c:\\x.log", {u"LOG_FILE=", u"c:x.log"}},
        {u"{/LOG_FILE=(#f)}", u"LOG_FILE=c:\\\\x.log", {u"LOG_FILE=", u"c:\\x.log"}},
        {u"{/LOG_FILE=(#f)}", u"LOG_FILE=\"c:\\x.log\"", {u"LOG_FILE=", u"\"c:\\x.log\""}},
        {u"{/LOG_FILE=(#f)}", u"LOG_FILE=\\\"x", {u"LOG_FILE=", u"\"x"}},
        {u"{/LOG_FILE=(#f)}", u"LOG_FILE=x\\", {u"LOG_FILE=", u"x"}},
        // Blanks inside a value stay; around it they go.
        {u"{/A=(#x,#y)}", u"A=  one two ,  three  ", {u"A=", u"one two", u"three"}},
        // Defaults, empty values and the rest item.
        {u"{/A=($d1,$d2)}", u"A=", {u"A=", u"d1", u"d2"}},
        {u"{/A=($d1,$d2)}", u"A=,x", {u"A=", u"d1", u"x"}},
        {u"{/A=(#x,?)}", u"A=1,2,3", {u"A=", u"1", u"2", u"3"}},
        {u"{/A=(#x,?)}", u"A=1", {u"A=", u"1"}},
        {u"{/A=(#x,fixed,$d)}", u"A=1", {u"A=", u"1", u"fixed", u"d"}},
        {u"{/A=(#x,$y)}", u"A=1,", {u"A=", u"1", u"y"}},
        // An unterminated quote or bracket is an ordinary character.
        {u"{/A=(#x,#y)}", u"A=(a,b", {u"A=", u"(a", u"b"}},
        // A group with a default alternative that carries values.
        {u"{M($m)/N}", u"", {u"M", u"m"}},
        {u"{M($m)/N}", u"Mx", {u"M", u"x"}},
        {u"{M($m)/N}", u"N", {u"N"}},
        // Another value separator set by the caller is tested separately.
    };
    for (const Case& c : cases) {
        const Entries entries = ParseOk(c.syntax, c.text);
        ASSERT_EQ(entries.size(), 1u) << plat::String(c.text).ToUtf8();
        EXPECT_EQ(entries[0], c.entry) << plat::String(c.text).ToUtf8();
    }
}

TEST(ArgParserResult, SeparatorsSetByTheCaller) {
    qelArgParser parser;
    // Items split at the semicolon rather than at a comma, so 1,5 stays one value and the blank
    // before 2 is dropped; the syntax separates its value names with the same semicolon.
    parser.itemSeparators = u";";
    parser.valueSeparator = u';';
    bool ok = false;
    const Entries entries = ParseWith(parser, u"{/A=(#x;#y)}", u"A=1,5; 2", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(entries, (Entries{{u"A=", u"1,5", u"2"}}));
    // usageSeparator replaces the backslash that otherwise joins alternatives in usage, as the
    // Golden cases show.
    parser.usageSeparator = u"|";
    parser.syntax = u"{/P/Q}";
    EXPECT_EQ(parser.GetUsage(), u"[P|Q] ");
}

TEST(ArgParserResult, PositionalArgument) {
    EXPECT_EQ(ParseOk(u"{/(#arg)}{/DEBUG}", u"script.xmiv DEBUG"),
              (Entries{{u"", u"script.xmiv"}, {u"DEBUG"}}));
    // The positional piece ends at the first keyword.
    EXPECT_EQ(ParseOk(u"{/(#arg)}{/DEBUG}", u"a b DEBUG"), (Entries{{u"", u"a b"}, {u"DEBUG"}}));
    // Without a positional group, the text before the first keyword is a syntax error, reported as
    // written, comma included.
    const std::vector<Text> errors = ParseErrors(u"{/DEBUG}", u"stray, word DEBUG");
    EXPECT_EQ(errors, (std::vector<Text>{u"Errors:", u"*** Syntax error at: stray, word"}));
}

TEST(ArgParserResult, KeywordsInsideQuotes) {
    // Without flag bit 0 a keyword inside a quoted value cuts the value.
    const Text syntax = u"{/A=(#x)}{/DEBUG}";
    // Here the DEBUG inside the quotes counts as the keyword, and the error names DEBUG as having
    // too many arguments.
    EXPECT_EQ(ParseErrors(syntax, u"A=\"x DEBUG y\""),
              (std::vector<Text>{u"Errors:", u"*** Too many arguments for keyword: DEBUG"}));
    // With kKeywordsOutsideQuotes the quoted value stays whole, quotes included, and DEBUG is left
    // unchosen.
    EXPECT_EQ(ParseOk(syntax, u"A=\"x DEBUG y\"", qelArgParser::kKeywordsOutsideQuotes),
              (Entries{{u"A=", u"\"x DEBUG y\""}, {u""}}));
}

TEST(ArgParserResult, Comments) {
    const Text syntax = u"{/A=(#x)}{/B}";
    // Both flag sets give the same results for these texts: a comment between keywords is dropped,
    // and brackets with doubled stars may nest.
    for (const uint32_t flags : {qelArgParser::kRemoveComments,
                                 qelArgParser::kRemoveComments | qelArgParser::kLiterals}) {
        EXPECT_EQ(ParseOk(syntax, u"A=1 [* note *] B", flags), (Entries{{u"A=", u"1"}, {u"B"}}));
        EXPECT_EQ(ParseOk(syntax, u"A=1 [** a [** b **] **]B", flags),
                  (Entries{{u"A=", u"1"}, {u"B"}}));
        // Comments inside double quotes stay.
        EXPECT_EQ(ParseOk(syntax, u"A=\"[* x *]\"", flags), (Entries{{u"A=", u"\"[* x *]\""}, {u""}}));
        // An unterminated comment stays in the text unchanged.
        EXPECT_EQ(ParseOk(syntax, u"A=[*x", flags), (Entries{{u"A=", u"[*x"}, {u""}}));
    }
    // Without flag bit 1 the comment is text.
    EXPECT_EQ(ParseOk(syntax, u"A=[*x*]"), (Entries{{u"A=", u"[*x*]"}, {u""}}));
    // Only with flag bit 2 does a literal protect its content.
    EXPECT_EQ(ParseOk(syntax, u"A=\u00ab[* x *]\u00bb",
                      qelArgParser::kRemoveComments | qelArgParser::kLiterals),
              (Entries{{u"A=", u"[* x *]"}, {u""}}));
}

TEST(ArgParserResult, Literals) {
    const uint32_t flags = qelArgParser::kLiterals;
    struct Case {
        const char16_t* text;
        std::vector<Text> values;
    };
    // The guillemets are U+00AB and U+00BB; inside them commas, quotes and backslashes stay as
    // written, an inner guillemet pair stays as text, and a macron after a guillemet makes it
    // plain.
    const Case cases[] = {
        // Separators, quotes and backslashes inside are ordinary.
        {u"A=\u00aba, \"b\\\u00bb", {u"a, \"b\\"}},
        // Nesting, and guillemets made ordinary by a following macron.
        {u"A=\u00abx\u00aby\u00bbz\u00bb", {u"x\u00aby\u00bbz"}},
        {u"A=\u00abx\u00bb\u00afy\u00bb", {u"x\u00bby"}},
        // A first or last bracket keeps its meaning (and stays).
        {u"A=\u00ab(a,b)\u00bb", {u"(a,b)"}},
        // Unterminated: the guillemet is an ordinary character.
        {u"A=\u00aba,b", {u"\u00aba", u"b"}},
    };
    for (const Case& c : cases) {
        // The expected entry is the A= keyword followed by the case's values.
        std::vector<Text> expected = {u"A="};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        const Entries entries = ParseOk(u"{/A=(#x,?)}", c.text, flags);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], expected) << plat::String(c.text).ToUtf8();
    }
    // Without flag bit 2 the guillemets are ordinary characters.
    EXPECT_EQ(ParseOk(u"{/A=(#x,?)}", u"A=\u00aba,b\u00bb")[0],
              (std::vector<Text>{u"A=", u"\u00aba", u"b\u00bb"}));
}

TEST(ArgParserResult, MarkerCharactersInTheText) {
    // U+0012 is the value separator of the normalised text, U+007F cuts.
    EXPECT_EQ(ParseOk(u"{/A=(#x,?)}", u"A=1\u00122")[0], (std::vector<Text>{u"A=", u"1", u"2"}));
    EXPECT_EQ(ParseOk(u"{/A=(#x,?)}", u"A=1\u0011\u00152")[0], (std::vector<Text>{u"A=", u"1\"2"}));
    // The 2 after U+007F is lost; the value ends at that character.
    EXPECT_EQ(ParseOk(u"{/A=(#x,?)}", u"A=1\u007f2")[0], (std::vector<Text>{u"A=", u"1"}));
}

TEST(ArgParserErrors, Messages) {
    struct Case {
        const char16_t* syntax;
        const char16_t* text;
        const char16_t* error;
    };
    // Each message echoes the keyword with its value names: a required group in angle brackets, a
    // default as {d}, an unnamed # as arg. An empty first value after LOG_FILE= is reported as a
    // required argument, while no value at all is reported as too few arguments.
    const Case cases[] = {
        {u"{/DEBUG}", u"DEBUG x", u"*** Too many arguments for keyword: DEBUG"},
        {kRunnerSyntax, u"LOG_FILE=", u"*** Insufficient arguments for keyword: LOG_FILE= fpath"},
        {kRunnerSyntax, u"LOG_FILE=,", u"*** Required argument: fpath in option LOG_FILE= fpath"},
        {kArgSetSyntax, u"", u"*** Keyword must be entered: <SRC_FILES= src-file-path, ...>"},
        {u"{//TRACER:(#[TRACER-syntax])}", u"", u"*** Keyword must be entered: <TRACER: [TRACER-syntax]>"},
        {u"{/A=(#x,#y)}", u"A=1", u"*** Insufficient arguments for keyword: A= x, y"},
        {u"{/A=(#,$d)}", u"A=1,2,3", u"*** Too many arguments for keyword: A= arg, {d}"},
        {u"{/DEBUG}", u"word", u"*** Syntax error at: word"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseErrors(c.syntax, c.text), (std::vector<Text>{u"Errors:", c.error}))
            << plat::String(c.text).ToUtf8();
    }
}

TEST(ArgParserErrors, HeaderWithLineAndSeveralErrors) {
    qelArgParser parser;
    // Setting line makes the header name that line in place of Errors:.
    parser.line = 12;
    bool ok = true;
    // A=, leaves x empty and y missing, giving two errors for A, and then the required B is
    // reported missing; the errors keep that order.
    ParseWith(parser, u"{/A=(#x,#y)}{//B}", u"A=,", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Lines(parser.errorList),
              (std::vector<Text>{u"Error at line: 12", u"*** Required argument: x in option A= x, y",
                                 u"*** Insufficient arguments for keyword: A= x, y",
                                 u"*** Keyword must be entered: <B>"}));
    // A later successful parse clears the list.
    ParseWith(parser, u"{/A=(#x)}", u"A=1", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(parser.errorList.GetCount(), 0);
}

TEST(ArgParserErrors, MalformedSyntaxStrings) {
    struct Case {
        const char16_t* syntax;
        const char16_t* detail;
    };
    // Each detail is the syntax from where the fault is found to its end; for an unclosed group
    // and for text before the first brace that is the whole string.
    const Case cases[] = {
        {u"{/A", u"{/A"},
        {u"{/A(#x", u"(#x"},
        {u"{/A(#x)", u"{/A(#x)"},
        {u"{/A(#x)B}", u"B}"},
        {u"x{/A}", u"x{/A}"},
        {u"{/A}  junk", u"junk"},
        {u"{/A(#x(y)}", u"(#x(y)}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseErrors(c.syntax, u"A"),
                  (std::vector<Text>{u"Errors:", Text(u"*** Invalid syntax string at: ") + c.detail}))
            << plat::String(c.syntax).ToUtf8();
    }
    // A 300-unit keyword is rejected while the 254-unit one below is accepted; for the long one
    // only the start of the message is checked.
    const Text longKeyword(300, u'K');
    const std::vector<Text> errors = ParseErrors(u"{/" + longKeyword + u"}", u"");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].rfind(u"*** Invalid syntax string at: ", 0), 0u);
    // 254 units are allowed.
    const Text keyword(254, u'K');
    EXPECT_EQ(ParseOk(u"{/" + keyword + u"}", keyword), (Entries{{keyword}}));
    // Usage describes the groups before the fault.
    qelArgParser parser;
    parser.syntax = u"{/A}{/B(#x";
    EXPECT_EQ(parser.GetUsage(), u"[A] ");
}

TEST(ArgParserErrors, EmptyAndOddSyntaxes) {
    // An empty syntax accepts only empty text and gives no entries; {} and {/} each give one entry
    // with an empty keyword, and {//(#a)} demands its positional value, naming it in the message.
    EXPECT_EQ(ParseOk(u"", u""), Entries{});
    EXPECT_EQ(ParseErrors(u"", u"x"), (std::vector<Text>{u"Errors:", u"*** Syntax error at: x"}));
    EXPECT_EQ(ParseOk(u"{}", u""), (Entries{{u""}}));
    EXPECT_EQ(ParseOk(u"{//(#a)}", u"pos"), (Entries{{u"", u"pos"}}));
    EXPECT_EQ(ParseErrors(u"{//(#a)}", u""),
              (std::vector<Text>{u"Errors:", u"*** Keyword must be entered: <a>"}));
    // A positional text where the alternative takes no values.
    EXPECT_EQ(ParseErrors(u"{//}", u"pos"),
              (std::vector<Text>{u"Errors:", u"*** Too many arguments for keyword: "}));
    EXPECT_EQ(ParseOk(u"{/}", u""), (Entries{{u""}}));
}

TEST(ArgParserUsage, Golden) {
    struct Case {
        const char16_t* syntax;
        const char16_t* usage;
    };
    // Optional groups show in square brackets and required ones in angle brackets, a default
    // alternative in braces, alternatives joined by a backslash, ,? as ", ...", and each group
    // ends with a space. After $, text past two backquotes is a description shown in brackets,
    // preceded by the default in braces and a backslash when the default is not empty; a default
    // with empty description shows as {dflt``}.
    const Case cases[] = {
        {u"{/(#arg)}", u"[arg] "},
        {u"{AUTO_LOG/LOG_FILE=(#fpath)}", u"[{AUTO_LOG}\\LOG_FILE= fpath] "},
        {u"{/NO_LOADER}", u"[NO_LOADER] "},
        {u"{/START/ABOUT}", u"[START\\ABOUT] "},
        {u"{/SCRIPTS=(#script-path args,?)}", u"[SCRIPTS= script-path args, ...] "},
        {u"{//SRC_FILES=(#src-file-path,?)}", u"<SRC_FILES= src-file-path, ...> "},
        {u"{/SYNTAX($``F: warn-filt-path)}", u"[SYNTAX [F: warn-filt-path]] "},
        {u"{/S($dflt``desc)}", u"[S [{dflt}\\desc]] "},
        {u"{/S($dflt``)}", u"[S {dflt``}] "},
        {u"{//TRACER:(#[TRACER-syntax])}", u"<TRACER: [TRACER-syntax]> "},
        {u"{}", u" "},
        {kRunnerSyntax,
         u"[arg] [{AUTO_LOG}\\LOG_FILE= fpath] [NO_LOADER] [DEBUG] [SOLO] [ABOUT] [START] "
         u"[{EXIT_MSG}\\NO_EXIT_MSG] [INC_DIRS= incl-dir-file] [PPDEFS= pp_defs] "
         u"[SCRIPTS= script-path args, ...] "},
        {kCompilerSyntax, u"[ARGS_PATH= fpth, ...] [{ED_ARGS}\\NO_ED_ARGS] [START\\ABOUT] "},
    };
    for (const Case& c : cases) {
        qelArgParser parser;
        parser.syntax = c.syntax;
        EXPECT_EQ(parser.GetUsage(), c.usage) << plat::String(c.syntax).ToUtf8();
    }
}

TEST(ArgParserUsage, HelpKeyword) {
    qelArgParser parser;
    parser.helpKeyword = u"?";
    parser.syntax = u"{/START/ABOUT}";
    // A text equal to helpKeyword makes Parse answer null with usageText filled in and no error
    // lines.
    parser.argumentText = u"?";
    EXPECT_EQ(parser.Parse(), nullptr);
    EXPECT_EQ(parser.usageText, u"[START\\ABOUT] ");
    EXPECT_EQ(parser.errorList.GetCount(), 0);
    // Only the whole text asks for help.
    parser.argumentText = u"? START";
    EXPECT_EQ(parser.Parse(), nullptr);
    // More than one error line, so at least one message follows the header.
    EXPECT_GT(parser.errorList.GetCount(), 1);
}

TEST(ArgParserBlock, LayoutAndAdoption) {
    qelArgParser parser;
    parser.syntax = u"{/A=(#x,?)}{/B}";
    parser.argumentText = u"A=one,two";
    qelByteBuffer buffer;
    // Given a buffer, Parse builds the block inside it, so the buffer's data is the block and its
    // length is GetResultSize.
    qelArgEntry* block = parser.Parse(&buffer);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(buffer.GetData(), static_cast<void*>(block));
    EXPECT_EQ(buffer.GetLength(), parser.GetResultSize());
    // (2 groups + 1) + (3 + 1) + (1 + 1) pointer slots, then the strings
    // "A=", "one", "two", "" with their terminators.
    const uint32_t expected = 9 * sizeof(void*) + (3 + 4 + 4 + 1) * sizeof(char16_t);
    EXPECT_EQ(parser.GetResultSize(), expected);
    // Every pointer lies inside the block.
    const auto* begin = reinterpret_cast<const char*>(block);
    const auto* end = begin + parser.GetResultSize();
    // No entry pointer or item pointer may lie outside the block's own bytes.
    for (qelArgEntry* entry = block; *entry; ++entry) {
        EXPECT_GE(reinterpret_cast<const char*>(*entry), begin);
        EXPECT_LT(reinterpret_cast<const char*>(*entry), end);
        for (char16_t** item = *entry; *item; ++item) {
            EXPECT_GE(reinterpret_cast<const char*>(*item), begin);
            EXPECT_LT(reinterpret_cast<const char*>(*item), end);
        }
    }
    EXPECT_EQ(ToEntries(block), (Entries{{u"A=", u"one", u"two"}, {u""}}));
}

// ---------------------------------------------------------------------------
// Named sub-syntaxes

TEST(NamedArgParser, SplitSyntaxRef) {
    struct Case {
        const char16_t* text;
        bool result;
        const char16_t* name;
        const char16_t* part;
    };
    // A name ends at its colon and the part is the text inside the outermost brackets, inner
    // brackets kept. A name without brackets after it, or text with neither, fails and leaves both
    // outputs as they were, while a bare unbalanced bracket fails after emptying them; a name
    // followed by nothing or by an unbalanced bracket succeeds with an empty part, and [] gives a
    // single blank.
    const Case cases[] = {
        {u"TRACER:[{/TYPE_FACE=(#face-name)}]", true, u"TRACER", u"{/TYPE_FACE=(#face-name)}"},
        {u"[x y]", true, u"", u"x y"},
        {u"[]", true, u"", u" "},
        {u"NAME:", true, u"NAME", u""},
        {u"NAME:  ", true, u"NAME", u""},
        {u"NAME: [a[b]c]", true, u"NAME", u"a[b]c"},
        {u"NAME:x", false, u"unchanged", u"unchanged"},
        {u"plain", false, u"unchanged", u"unchanged"},
        {u"[unbalanced", false, u"", u""},
        {u"NAME:[unbalanced", true, u"NAME", u""},
    };
    for (const Case& c : cases) {
        qelNamedArgParser parser;
        plat::String name = u"unchanged";
        plat::String part = u"unchanged";
        EXPECT_EQ(parser.SplitSyntaxRef(name, part, c.text), c.result) << plat::String(c.text).ToUtf8();
        EXPECT_EQ(name, c.name) << plat::String(c.text).ToUtf8();
        EXPECT_EQ(part, c.part) << plat::String(c.text).ToUtf8();
    }
}

// Converts a named result into nested text, each nested block in braces.
Text Describe(qelNamedArgParser& parser, qelArgEntry* block, qelOwnerPtrList* list = nullptr) {
    Text out;
    // Entries go in parentheses with items joined by a bar; an item the parser recognises as one
    // of its own blocks, or one held in list, is a nested result and is described inside braces by
    // recursion.
    for (qelArgEntry* entry = block; *entry; ++entry) {
        out += u"(";
        for (char16_t** item = *entry; *item; ++item) {
            if (item != *entry) out += u"|";
            if (parser.IsOwnText(*item, list)) {
                out += u"{" + Describe(parser, reinterpret_cast<qelArgEntry*>(*item), list) + u"}";
            } else {
                out += *item;
            }
        }
        out += u")";
    }
    return out;
}

TEST(NamedArgParser, TraceViewerOptions) {
    qelNamedArgParser parser;
    parser.syntax = u"{//TRACER:(#[TRACER-syntax])}";
    // Registers the bracketed part under TRACER; LookupSyntax is case-sensitive and answers an
    // empty string for an unknown or empty name.
    ASSERT_TRUE(parser.AddSyntaxRef(u"TRACER:[{/TYPE_FACE=(#face-name)}]"));
    EXPECT_EQ(parser.LookupSyntax(u"TRACER"), u"{/TYPE_FACE=(#face-name)}");
    EXPECT_EQ(parser.LookupSyntax(u"tracer"), u"");
    EXPECT_EQ(parser.LookupSyntax(u""), u"");

    parser.argumentText = u"TRACER: [TYPE_FACE=Courier New]";
    // The TRACER: value names a registered syntax, so its item becomes a nested block parsed with
    // that syntax.
    qelArgEntry* block = parser.Parse();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Describe(parser, block), u"(TRACER:|{(TYPE_FACE=|Courier New)})");
    EXPECT_FALSE(parser.IsOwnText(block[0][0]));
    EXPECT_TRUE(parser.IsOwnText(block));
    // The fields are as they were before the parse.
    EXPECT_EQ(parser.argumentText, u"TRACER: [TYPE_FACE=Courier New]");
    EXPECT_EQ(parser.flags, 0u);

    // The main usage comes first, then each named syntax's usage after its name, every line ended
    // by CRLF.
    EXPECT_EQ(parser.GetAllUsage(),
              u"<TRACER: [TRACER-syntax]> \r\nTRACER: [TYPE_FACE= face-name] \r\n");
}

TEST(NamedArgParser, ReferenceByNameInAnyValue) {
    qelNamedArgParser parser;
    parser.syntax = u"{/OPT=(#x,?)}";
    parser.AddSyntax(u"SUB", u"{/K=(#v)}{/F}");
    // Only the first value names SUB; plain has no name, and [K=2] has none before its brackets,
    // so both stay text.
    parser.argumentText = u"OPT=SUB:[K=1 F], plain, [K=2]";
    qelArgEntry* block = parser.Parse();
    ASSERT_NE(block, nullptr);
    // Only a value naming a registered syntax is parsed again.
    EXPECT_EQ(Describe(parser, block), u"(OPT=|{(K=|1)(F)}|plain|[K=2])");
}

TEST(NamedArgParser, NestedFailureFailsTheWhole) {
    qelNamedArgParser parser;
    parser.syntax = u"{//T:(#[T-syntax])}";
    parser.AddSyntax(u"T", u"{//X=(#v)}");
    parser.argumentText = u"T:[Y]";
    // Y fails inside T's syntax, so the outer parse fails too, with failed set and the nested
    // errors gathered in allErrors under one header.
    EXPECT_EQ(parser.Parse(), nullptr);
    EXPECT_TRUE(parser.failed);
    EXPECT_EQ(Lines(parser.allErrors),
              (std::vector<Text>{u"Errors:", u"*** Syntax error at: Y",
                                 u"*** Keyword must be entered: <X= v>"}));
    // Once failed, every parse answers null until Reset.
    parser.argumentText = u"T:[X=1]";
    EXPECT_EQ(parser.Parse(), nullptr);
    // Reset clears failed and allErrors and also the registered syntaxes, so T must be added again
    // before the next parse.
    parser.Reset();
    EXPECT_FALSE(parser.failed);
    EXPECT_EQ(parser.allErrors.GetCount(), 0);
    EXPECT_EQ(parser.LookupSyntax(u"T"), u"");
    parser.AddSyntax(u"T", u"{//X=(#v)}");
    qelArgEntry* block = parser.Parse();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Describe(parser, block), u"(T:|{(X=|1)})");
}

TEST(NamedArgParser, TopLevelFailure) {
    qelNamedArgParser parser;
    parser.syntax = u"{/DEBUG}";
    parser.argumentText = u"DEBUG 1";
    // allErrors also receives errors from the top-level syntax.
    EXPECT_EQ(parser.Parse(), nullptr);
    EXPECT_EQ(Lines(parser.allErrors),
              (std::vector<Text>{u"Errors:", u"*** Too many arguments for keyword: DEBUG"}));
}

TEST(NamedArgParser, ResultsInTheCallersList) {
    qelOwnerPtrList list;
    {
        qelNamedArgParser parser;
        parser.syntax = u"{/T:(#x)}";
        parser.AddSyntax(u"T", u"{/K=(#v)}");
        parser.argumentText = u"T:[K=5]";
        // Given a list, Parse puts both blocks there and none in results, so IsOwnText recognises
        // them only when handed that list.
        qelArgEntry* block = parser.Parse(&list);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(parser.results.GetCount(), 0);
        EXPECT_TRUE(parser.IsOwnText(block, &list));
        EXPECT_FALSE(parser.IsOwnText(block));
        EXPECT_EQ(Describe(parser, block, &list), u"(T:|{(K=|5)})");
    }
    // The blocks outlive the parser.
    qelNamedArgParser::ReleaseResults(list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(NamedArgParser, DeepNestingIsBounded) {
    qelNamedArgParser parser;
    parser.syntax = u"{/N:(#x)}";
    parser.AddSyntax(u"N", u"{/N:(#x)}");
    Text text = u"N:x";
    // Wraps N:x in 200 further N:[...] levels; each N: value is parsed again with the N syntax
    // until the nesting bound stops it.
    for (int i = 0; i < 200; ++i) text = u"N:[" + text + u"]";
    parser.argumentText = text.c_str();
    EXPECT_EQ(parser.Parse(), nullptr);
    // At least the header and the depth message, which must come last.
    ASSERT_GE(parser.allErrors.GetCount(), 2);
    const Text last = parser.allErrors.GetText(parser.allErrors.GetCount() - 1);
    EXPECT_EQ(last.rfind(u"*** Sub-syntaxes nested too deeply at: ", 0), 0u);
}

}  // namespace
