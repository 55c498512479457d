// The viewer model: resources, rows, "new only" filtering with the
// warning-filter file, navigation and enable states, the pane and detail
// documents; the filter file itself; report export; ScaleRtfSizes; the RTF
// and information window models.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "CheckerFixture.h"
#include "TempDir.h"
#include "compiler/ErrorDetails.h"
#include "compiler/RichText.h"
#include "compiler/SyntaxChecker.h"
#include "engine/ResultCodes.h"

namespace {

using checker_test::kMarker;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, the same as
// an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Binary mode keeps "\r\n" and every other byte exactly; the temporary stream is flushed and
// closed at the end of the statement, before the caller reads the file.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A presenter that keeps a copy of what the viewer showed.
struct Keep : aSyntaxViewerPresenter {
    // These copies are taken right after InitDialog and before act runs, so they show the dialog's
    // first state even when act changes the rows later.
    std::vector<aErrorDetails::Row> rows;
    bool newWarningsVisible = false;
    bool newWarningsChecked = false;
    std::function<void(aErrorDetails&)> act;
    // InitDialog must come first: it fills the rows and control states that the copies and act
    // then read.
    void Run(aErrorDetails& v) override {
        v.InitDialog();
        rows = v.rows;
        newWarningsVisible = v.Control(aErrorDetails::kNewWarnings).visible;
        newWarningsChecked = v.newWarningsChecked;
        // act is optional; without it Keep only records.
        if (act) act(v);
    }
};

// The answer of one check with its error and warning counts, which stay whole even when the viewer
// hides known warnings.
struct CheckRun {
    mivResult result;
    int32_t errors, warnings;
};
// Wires one checker to the given presenter and filter path, then checks kMarker plus body with no
// predefined names or folders. A null reports drops every report, and a missing filter is recorded
// as "missing " plus its path. A null presenter is allowed, and the filter file is still rewritten
// then (see the errors-only step below).
CheckRun RunChecker(const std::u16string& body, const plat::String& path, const plat::String& filter,
                    aSyntaxViewerPresenter* presenter, std::vector<plat::String>* reports = nullptr) {
    aSyntaxChecker checker;
    checker.sourcePath = &path;
    checker.viewer.filterPath = filter;
    checker.viewer.presenter = presenter;
    checker.viewer.reportMissingFilter = [reports](const plat::String& p) {
        if (reports) reports->push_back(u"missing " + p);
    };
    checker.viewer.reportFilterProblem = [reports](const plat::String& m) {
        if (reports) reports->push_back(m);
    };
    qelStringList folders;
    const std::u16string text = kMarker + body;
    const mivResult r = checker.Check(text.c_str(), plat::String(), folders);
    return {r, checker.errorCount, checker.warningCount};
}

const std::u16string kErrorsAndWarnings = u"x := {1, 2};\ny := ||;\nz := (+);\n";

TEST(Resources, EveryReportableCodeHasADescription) {
    aErrorDetails v;
    v.LoadResources();
    ASSERT_FALSE(v.shortForms.empty());
    // There are more names (166) than short forms (160) because a form can be found under several
    // names, as SIZE_A_NONE and MISSING_ARG share one below.
    EXPECT_EQ(v.shortForms.size(), 160u);
    EXPECT_EQ(v.descriptionNames.size(), 166u);
    // Every checker code and every named engine code must find a description, so a code added
    // without one fails here.
    for (int32_t code = 1001; code <= 1067; ++code) EXPECT_GE(v.FindDescription(aSyntaxCodeName(code)), 0) << code;
    for (int32_t code = 2001; code <= 2007; ++code) EXPECT_GE(v.FindDescription(aSyntaxCodeName(code)), 0) << code;
    // Every named engine error code.
    for (uint32_t code = 0x30001; code <= 0x30201; ++code) {
        if (mivResultCodeNameOrNull(code) == nullptr) continue;
        EXPECT_GE(v.FindDescription(mivResultCodeName(code)), 0) << mivResultCodeName(code).ToUtf8();
        EXPECT_FALSE(v.PlainDescription(static_cast<int32_t>(code)).IsEmpty());
    }
    // The short forms the checker's table quotes.
    EXPECT_EQ(v.PlainDescription(1001), u"Missing size expression \u2039|\u2026|\u203a argument.");
    EXPECT_EQ(v.PlainDescription(2006),
              u"Wrong number of operators \u2039&\u2026|*|/|+|-|^|=|!=|<|<=|>|>=|++\u203a in operator expression, "
              u"\u2039(\u2026)\u203a.");
    // Blocks without a long form.
    EXPECT_TRUE(v.longForms[static_cast<size_t>(v.FindDescription(u"EMPTY_STACK"))].IsEmpty());
    EXPECT_FALSE(v.longForms[static_cast<size_t>(v.FindDescription(u"IF_BAD"))].IsEmpty());
    EXPECT_EQ(v.FindDescription(u"SIZE_A_NONE"), v.FindDescription(u"MISSING_ARG"));
    EXPECT_TRUE(v.helpDocument.View().starts_with(u"{\\rtf1"));
    EXPECT_FALSE(v.reportErrorLine.IsEmpty());
}

TEST(Resources, DamagedDescriptionsStoreNothing) {
    aErrorDetails v;
    // Text with no comment marker, or a block whose body never ends, gives false and leaves
    // shortForms empty.
    EXPECT_FALSE(v.ParseDescriptions(u"{\\rtf1 no comment marker}"));
    EXPECT_FALSE(v.ParseDescriptions(u"{\\rtf1 [::COMMENT::] c\\par\r\n[::A::]\\par body without end"));
    EXPECT_TRUE(v.shortForms.empty());
    // Text before the comment marker becomes the header and text after the last block the tail.
    // Both names of the one block map to index 0, whose short form is the text before [::1::] and
    // whose long form is the text before [::-::].
    EXPECT_TRUE(v.ParseDescriptions(u"H[::COMMENT::] c\\par\r\n[::A::][::B::]\\par\r\nshort[::1::]\\par\r\nlong[::-::]\\par\r\nT"));
    EXPECT_EQ(v.descriptionHeader, u"H");
    EXPECT_EQ(v.descriptionTail, u"T");
    EXPECT_EQ(v.shortForms[0], u"short");
    EXPECT_EQ(v.longForms[0], u"long");
    EXPECT_EQ(v.FindDescription(u"B"), 0);
}

TEST(Viewer, RowsNavigationEnableStatesAndPane) {
    Keep keep;
    keep.act = [](aErrorDetails& v) {
        ASSERT_EQ(v.rows.size(), 4u);
        EXPECT_EQ(v.rows[0].kind, u"E");
        EXPECT_EQ(v.rows[0].code, 1001);
        EXPECT_EQ(v.rows[0].line, 3);
        EXPECT_EQ(v.rows[0].file, u"test.xmiv");
        EXPECT_EQ(v.rows[1].kind, u"W");
        // The first row is selected; First and Previous are off.
        EXPECT_EQ(v.selectedRow, 0);
        EXPECT_FALSE(v.Control(aErrorDetails::kFirst).enabled);
        EXPECT_FALSE(v.Control(aErrorDetails::kPrevious).enabled);
        EXPECT_TRUE(v.Control(aErrorDetails::kNext).enabled);
        EXPECT_TRUE(v.Control(aErrorDetails::kExport).enabled);
        EXPECT_TRUE(v.Control(aErrorDetails::kInfo).enabled);
        // Pane: the error's description on the error colour; the token is
        // marked red in the information window.
        EXPECT_EQ(v.pane.format, aRichTextCtrl::kRtf);
        EXPECT_NE(v.pane.ShownText().Find(u"Error (XMIV:1001): SIZE_A_NONE"), -1);
        EXPECT_NE(v.pane.ShownText().Find(u"Missing size expression"), -1);
        EXPECT_EQ(v.pane.background, aErrorDetails::kErrorPaneColour);
        EXPECT_TRUE(v.infoWindow.visible);
        EXPECT_EQ(v.infoWindow.highlightColour, aTraceViewer::kErrorColour);
        EXPECT_NE(v.detailDocument.Find(u"\\fs32"), -1);  // \fs24 scaled by 1.36
        // Moving to row 3, a warning, switches both the pane background and the highlight to the
        // warning colours.
        v.OnLast();
        EXPECT_EQ(v.selectedRow, 3);
        EXPECT_FALSE(v.Control(aErrorDetails::kNext).enabled);
        EXPECT_FALSE(v.Control(aErrorDetails::kLast).enabled);
        EXPECT_TRUE(v.Control(aErrorDetails::kPrevious).enabled);
        EXPECT_EQ(v.pane.background, aErrorDetails::kWarningPaneColour);
        EXPECT_EQ(v.infoWindow.highlightColour, aTraceViewer::kWarningColour);
        v.OnPrevious();
        EXPECT_EQ(v.selectedRow, 2);
        v.OnNext();
        v.OnNext();  // already last: stays
        EXPECT_EQ(v.selectedRow, 3);
        // Info opens the detail window; it then follows the selection.
        v.OnInfo();
        EXPECT_TRUE(v.detailWindow.created);
        EXPECT_EQ(v.detailWindow.caption, u"XMIV Compiler [Error/Warning Information]");
        v.OnFirst();
        EXPECT_NE(v.detailWindow.document.Find(u"SIZE_A_NONE"), -1);
        v.OnHelp();
        EXPECT_EQ(v.detailWindow.caption, u"XMIV Compiler [Syntax Errors/Warnings Help]");
        EXPECT_EQ(v.OnClose(), 2);
        // No filter file: the New warnings box never shows.
        EXPECT_FALSE(v.Control(aErrorDetails::kNewWarnings).visible);
    };
    const auto r = RunChecker(kErrorsAndWarnings, u"test.xmiv", plat::String(), &keep);
    EXPECT_EQ(r.result, aSyntaxChecker::kFound);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.warnings, 3);
}

TEST(Viewer, OneRowDisablesAllNavigation) {
    Keep keep;
    keep.act = [](aErrorDetails& v) {
        // A single row is both first and last, so all four navigation buttons are off.
        ASSERT_EQ(v.rows.size(), 1u);
        for (int32_t id : {aErrorDetails::kFirst, aErrorDetails::kPrevious, aErrorDetails::kNext, aErrorDetails::kLast})
            EXPECT_FALSE(v.Control(id).enabled) << id;
    };
    RunChecker(u"x := (+);\n", u"test.xmiv", plat::String(), &keep);
}

TEST(Viewer, EngineCodeShowsLowBitsAndFullMessage) {
    aSyntaxEntryArray entries;
    // The entry is built by hand with an engine code; the row shows its low bits (102), and the
    // pane keeps the full MIV message.
    entries.Add(aSyntaxEntry{static_cast<int32_t>(mivRC::MISMATCHED_BRAKS), 30, 31, 0, {}});
    aErrorDetails v;
    const plat::String path(u"a.xmiv");
    v.sourcePath = &path;
    v.sourceText = plat::String(kMarker) + u"x := 1;\n";
    v.entries = &entries;
    // As in each standalone setup here, LoadResources runs before InitDialog, which builds the
    // rows and the pane from the loaded descriptions.
    v.LoadResources();
    v.InitDialog();
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].code, 102);
    EXPECT_NE(v.pane.ShownText().Find(u"Syntax error (MIV:102): MISMATCHED_BRAKS"), -1);
}

TEST(Viewer, InfoIsDisabledWithoutLongForm) {
    aSyntaxEntryArray entries;
    entries.Add(aSyntaxEntry{static_cast<int32_t>(mivRC::BS_IF), 0, 1, 0, {}});
    aErrorDetails v;
    v.entries = &entries;
    v.LoadResources();
    v.InitDialog();
    // BS_IF's description has no long form, so Info stays off.
    EXPECT_FALSE(v.Control(aErrorDetails::kInfo).enabled);
}

TEST(FilterFile, NewOnlyHidesKnownWarningsAndFileIsRewritten) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const plat::String source = dir.Path("s.xmiv");
    const plat::String filter = dir.Path("filter.txt");
    std::vector<plat::String> reports;
    // First run: no file yet (reported), every entry shown, file written.
    Keep first;
    // On the first run the missing file is reported once, all four rows show, and the box is
    // hidden because nothing is known yet.
    auto r = RunChecker(kErrorsAndWarnings, source, filter, &first, &reports);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], u"missing " + filter);
    EXPECT_EQ(first.rows.size(), 4u);
    EXPECT_FALSE(first.newWarningsVisible);
    const std::string written = ReadAll(dir.Native("filter.txt"));
    // The block is "Source File: " with the full path, then one tab-separated line per warning
    // (code, line, file), then a blank line, all ending in "\r\n"; the error 1001 is not written.
    EXPECT_EQ(written, "Source File: " + dir.Native("s.xmiv") + "\r\n2004\t2\t" + dir.Native("s.xmiv") +
                           "\r\n2005\t2\t" + dir.Native("s.xmiv") + "\r\n2007\t4\t" + dir.Native("s.xmiv") +
                           "\r\n\r\n");
    // Second run: the known warnings are hidden, counts stay whole.
    Keep second;
    // With the file present the box shows and starts checked, so the three known warnings are
    // hidden; unchecking brings back all four rows, and checking hides them again.
    second.act = [](aErrorDetails& v) {
        EXPECT_EQ(v.rows.size(), 1u);
        v.OnNewWarnings(false);
        EXPECT_EQ(v.rows.size(), 4u);
        v.OnNewWarnings(true);
        EXPECT_EQ(v.rows.size(), 1u);
    };
    r = RunChecker(kErrorsAndWarnings, source, filter, &second, &reports);
    EXPECT_EQ(second.rows.size(), 1u);
    EXPECT_TRUE(second.newWarningsVisible);
    EXPECT_TRUE(second.newWarningsChecked);
    // Hiding changes only the rows; the counts still include the hidden warnings.
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.warnings, 3);
    // The same warnings rewrite the same block, byte for byte.
    EXPECT_EQ(ReadAll(dir.Native("filter.txt")), written);
    // Errors only: the block goes; the file becomes empty.
    RunChecker(u"y := ||;\n", source, filter, nullptr);
    EXPECT_EQ(ReadAll(dir.Native("filter.txt")), "");
}

TEST(FilterFile, OtherBlocksSurviveAndPathsCompareExactly) {
    std::vector<plat::String> lines = {u"Source File:   /d/Other.xmiv", u"2001\t1\tOther.xmiv", u"",
                                       u"Source File: /d/a.xmiv", u"2002\t9\ta.xmiv", u"free text"};
    aSyntaxEntryArray known;
    // Paths are compared with case, so "/d/other.xmiv" finds nothing; the extra spaces after
    // "Source File:" in the first block do not stop "/d/Other.xmiv" from matching.
    aErrorDetails::ReadFilterBlock(known, lines, u"/d/other.xmiv");
    EXPECT_TRUE(known.IsEmpty());  // case matters
    aErrorDetails::ReadFilterBlock(known, lines, u"/d/Other.xmiv");
    ASSERT_EQ(known.GetCount(), 1);
    EXPECT_EQ(known[0].code, 2001);
    EXPECT_EQ(known[0].line, 1);
    EXPECT_EQ(known[0].file, u"Other.xmiv");
    // The last block, without separator, is replaced in place to the end.
    aSyntaxEntryArray now;
    now.Add(aSyntaxEntry{2005, 0, 1, 7, u"a.xmiv"});
    now.Add(aSyntaxEntry{1001, 0, 1, 8, u"a.xmiv"});
    // The a.xmiv block has no blank line after it, so its lines are replaced through the end of
    // the list, which drops "free text"; only the warning 2005 is written, not the error 1001.
    aErrorDetails::UpdateFilterLines(lines, now, u"/d/a.xmiv");
    EXPECT_EQ(lines, (std::vector<plat::String>{u"Source File:   /d/Other.xmiv", u"2001\t1\tOther.xmiv", u"",
                                                u"Source File: /d/a.xmiv", u"2005\t7\ta.xmiv"}));
    // A block emptied goes with its separator.
    aErrorDetails::UpdateFilterLines(lines, aSyntaxEntryArray(), u"/d/Other.xmiv");
    EXPECT_EQ(lines, (std::vector<plat::String>{u"Source File: /d/a.xmiv", u"2005\t7\ta.xmiv"}));
}

TEST(FilterFile, UnreadableOrUnrecognisedFileIsLeftAlone) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    const plat::String source = dir.Path("s.xmiv");
    // Binary content: not a text file.
    const std::string binary("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x3e\x00\x01\x00\x00\x00", 24);
    WriteAll(dir.Native("bin.txt"), binary);
    std::vector<plat::String> reports;
    // Bytes that are not text give one report containing "left unchanged", and the file keeps
    // every byte.
    RunChecker(kErrorsAndWarnings, source, dir.Path("bin.txt"), nullptr, &reports);
    EXPECT_EQ(ReadAll(dir.Native("bin.txt")), binary);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].Find(u"left unchanged"), -1);
    // A folder in the file's place.
    reports.clear();
    // A folder given as the filter path also gives exactly one report.
    RunChecker(kErrorsAndWarnings, source, dir.Root(), nullptr, &reports);
    EXPECT_EQ(reports.size(), 1u);
}

TEST(Export, GoldenRtfTextFormAndEscaping) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    aSyntaxEntryArray entries;
    entries.Add(aSyntaxEntry{1001, 0, 1, 3, u"C:\\dir\\{a}.xmiv"});
    entries.Add(aSyntaxEntry{2007, 0, 1, 4, u"\u65e5\u672c.xmiv"});
    entries.prepared = 1;
    aErrorDetails v;
    const plat::String path(u"/src/{b}.xmiv");
    v.sourcePath = &path;
    v.entries = &entries;
    v.LoadResources();
    v.InitDialog();
    // A checked row is marked with "*" in the first column of both export forms; the unchecked
    // warning row has none.
    v.rows[0].checked = true;
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so tm_mon 11 prints as month 12 in the
    // report's header line.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    const plat::String rtf = v.BuildRtfReport(when);
    const std::string golden =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New "
        "Roman;}{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f2\\fswiss\\fprq2\\fcharset0 "
        "Arial;}{\\f3\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\nowidctlpar\\sa60\\qc\\lang1033\\ul\\b\\f0\\fs24 "
        "XMIV Compiler Syntax Check\\par\r\n"
        "\\pard\\nowidctlpar\\sa120\\qc\\ulnone\\b0 2026/12/14 09:05:07\\b\\par\r\n"
        "\\pard\\nowidctlpar Source File\\b0 : /src/\\{b\\}.xmiv\\par\r\n"
        "\\par\r\n"
        "\\pard\\nowidctlpar\\ri-1281\\sa60\\tx426\\tx993\\tx1701\\tx2268\\tx5387\\tab\\ul\\b EW\\ulnone\\b0\\tab\\ul\\b "
        "Code\\ulnone\\b0\\tab\\ul\\b Line\\ulnone\\b0\\tab\\ul\\b File\\ulnone\\b0\\tab\\ul\\b Error/Warning "
        "Message\\ulnone\\b0\\par\r\n"
        "\\pard\\nowidctlpar\\ri-7\\sa60\\tx426\\tx993\\tx1701\\tx2268\\tx5387 "
        "\\pard\\nowidctlpar\\fi-5387\\li5387\\ri-7\\tx510\\tx993\\tx1701\\tx2268\\tx5387\\cf1\\b\\f1 "
        "*\\cf0\\b0\\f0\\tab\\cf1\\b\\f2 E\\cf0\\b0\\f0\\tab\\cf1 1001\\cf0\\tab 3\\tab\\b "
        "C:\\\\dir\\\\\\{a\\}.xmiv\\b0\\tab \\cf1\\b\\f2\\fs22 Error (XMIV:1001): SIZE_A_NONE\\b0\\f0\\cf0\\par\r\n"
        "Missing size expression \xe2\x80\xb9|\xe2\x80\xa6|\xe2\x80\xba argument.\\par\r\n\\cf1\\par\r\n"
        "\\cf2\\b\\f1 \\cf0\\b0\\f0\\tab\\cf2\\b\\f2 W\\cf0\\b0\\f0\\tab\\cf2 2007\\cf0\\tab 4\\tab\\b "
        "\\u26085?\\u26412?.xmiv\\b0\\tab \\cf2\\b\\f2\\fs22 Warning (XMIV:2007): W_OPEXP_WNA\\b0\\f0\\cf0\\par\r\n"
        "Wrong number of arguments in operator expression, \xe2\x80\xb9(\xe2\x80\xa6)\xe2\x80\xba.\\par\r\n\\cf2\\par\r\n"
        "\\pard\\cf0\\lang3081\\f3\\fs20\\par\r\n"
        "}\r\n";
    EXPECT_EQ(rtf.ToUtf8(), golden);
    // The file form: code page 1252, every character kept through escapes.
    v.Export(dir.Path("r.rtf"), true);
    const std::string file = ReadAll(dir.Native("r.rtf"));
    EXPECT_NE(file.find("\\u26085?\\u26412?.xmiv"), std::string::npos);
    EXPECT_NE(file.find("\x8b|\x85|\x9b"), std::string::npos);
    // Text form: UTF-8 with a mark, because a name needs it; no character lost.
    v.Export(dir.Path("r.txt"), false);
    const std::string text = ReadAll(dir.Native("r.txt"));
    EXPECT_EQ(text, "\xef\xbb\xbfSource File: /src/{b}.xmiv\r\n\tEW\tCode\tLine\tFile\tError/Warning Message\r\n"
                    "*\tE\t1001\t3\tC:\\dir\\{a}.xmiv\tError (XMIV:1001): SIZE_A_NONE\r\n"
                    "\tW\t2007\t4\t\xe6\x97\xa5\xe6\x9c\xac.xmiv\tWarning (XMIV:2007): W_OPEXP_WNA\r\n");
    // Only "rtf" exactly selects RTF.
    v.askExportPath = [&] { return dir.Path("r2.RTF"); };
    // askExportPath supplies the path in place of the save dialog; the upper-case ".RTF" name
    // still gets the UTF-8 text form.
    v.OnExport();
    EXPECT_EQ(ReadAll(dir.Native("r2.RTF")).rfind("\xef\xbb\xbfSource File:", 0), 0u);
}

TEST(RichText, ScaleRtfSizesTable) {
    struct Row {
        const char16_t* in;
        const char16_t* out;
    };
    // Numbers are multiplied by 1.36 and cut toward zero: 24 gives 32 (32.64), 20 gives 27 (27.2),
    // -720 gives -979 (-979.2) and 426 gives 579. \ri, \sa and the font number keep their values,
    // \li0 stays 0, a control word without a number is untouched, and a lone trailing backslash is
    // kept.
    const Row rows[] = {
        {u"\\fs24", u"\\fs32"},          {u"\\fi-720", u"\\fi-979"},     {u"\\fs20", u"\\fs27"},
        {u"\\fs25", u"\\fs34"},          {u"\\li0", u"\\li0"},           {u"\\picscalex100", u"\\picscalex136"},
        {u"\\f1\\ri-7\\sa60", u"\\f1\\ri-7\\sa60"}, {u"\\fswiss", u"\\fswiss"}, {u"a\\", u"a\\"},
        {u"\\tx426 x", u"\\tx579 x"},    {u"\\\\fs24", u"\\\\fs32"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(aRichTextCtrl::ScaleRtfSizes(r.in, 1.36f), plat::String(r.out)) << plat::String(r.in).ToUtf8();
}

TEST(RichText, FormatDecisionEscapingAndPlainText) {
    aRichTextCtrl pane;
    // RTF is chosen only when the text starts exactly with "{\rtf1"; one leading space makes it
    // plain text, shown as given.
    pane.SetText(u"{\\rtf1 \\b bold\\b0}");
    EXPECT_EQ(pane.format, aRichTextCtrl::kRtf);
    EXPECT_EQ(pane.ShownText(), u"bold");
    pane.SetText(u" {\\rtf1 \\b bold\\b0}");
    EXPECT_EQ(pane.format, aRichTextCtrl::kPlain);
    EXPECT_EQ(pane.ShownText(), u" {\\rtf1 \\b bold\\b0}");
    EXPECT_EQ(aRtfEscape(u"a\\b{c}\u00e9\u2039\u65e5"), u"a\\\\b\\{c\\}\\'e9\\'8b\\u26085?");
    EXPECT_EQ(aRtfToPlainText(aRtfEscape(u"a\\b{c}\u00e9\u2039\u65e5").View()), u"a\\b{c}\u00e9\u2039\u65e5");
}

TEST(RtfWindow, ModifiedFlagSaveAsAndSystemCommands) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    aRTFWindow w;
    int asked = 0;
    w.askPath = [&] {
        ++asked;
        return dir.Path("saved.txt");
    };
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.caption, u"XMIV Compiler");
    const plat::String doc(u"{\\rtf1 one}");
    w.SetDocument(&doc);
    EXPECT_FALSE(w.modified);
    w.EditDocument(u"{\\rtf1 two}");
    // Save As writes the edited RTF to the chosen path whatever its extension, asks once, and
    // clears the modified flag.
    EXPECT_EQ(w.OnSysCommand(33), aRTFWindow::SysAction::kSaveAs);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.modified);
    EXPECT_EQ(ReadAll(dir.Native("saved.txt")), "{\\rtf1 two}");  // RTF, whatever the extension
    EXPECT_EQ(w.OnSysCommand(70), aRTFWindow::SysAction::kFind);
    // Any other command value gives kDefault.
    EXPECT_EQ(w.OnSysCommand(1), aRTFWindow::SysAction::kDefault);
    // Closing after an edit offers Save As once; cancelling still closes.
    w.askPath = [&] {
        ++asked;
        return plat::String();
    };
    w.EditDocument(u"three");
    // Closing after an edit asks for a path once; the empty answer skips saving, but the window
    // still closes.
    w.OnClose();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(w.created);
    // There are three extra menu entries, and the first is an empty string.
    EXPECT_EQ(aRTFWindow::ExtraSystemMenu(),
              (std::vector<plat::String>{plat::String(), u"Save As...", u"Find..."}));
}

TEST(Viewer, EditedDetailDocumentIsOfferedBeforeReplacement) {
    int asked = 0;
    Keep keep;
    keep.act = [&](aErrorDetails& v) {
        v.detailWindow.askPath = [&] {
            ++asked;
            return plat::String();
        };
        v.OnInfo();
        v.detailWindow.EditDocument(u"my notes");
        // Moving on replaces the edited detail document, which first offers Save As once; after
        // the cancel, modified is still false.
        v.OnNext();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(v.detailWindow.modified == false);
    };
    RunChecker(kErrorsAndWarnings, u"test.xmiv", plat::String(), &keep);
}

TEST(InfoWindow, OffsetsMapToInclusionAndPlacement) {
    aTraceViewer t;
    const char16_t text[] = u"main text";
    t.sourceText = text;
    int32_t local = -1;
    // An offset in the main text gives an empty file name and the same local offset.
    EXPECT_TRUE(t.LocateOffset(3, local).IsEmpty());
    EXPECT_EQ(local, 3);
    // An unknown inclusion name falls back to the main text.
    EXPECT_EQ(t.TextOf(u"unknown.xmiv"), text);
    t.OnClose();
    // Closing this viewer only counts a beep.
    EXPECT_EQ(t.beeps, 1);
    int32_t left = 0, top = 0;
    // The window is placed in from the right and bottom edges: 1920 - 600 - 20 = 1300 and 1080 -
    // 400 - 50 = 630.
    aErrorDetails::PlaceBottomRight(1920, 1080, 600, 400, left, top);
    EXPECT_EQ(left, 1300);
    EXPECT_EQ(top, 630);
}

}  // namespace

#include "compiler/SyntaxListing.h"

namespace {

TEST(Listing, EntriesInEditorFormThenCounts) {
    std::vector<plat::String> lines;
    // Each listed line goes to this lambda, so the test can compare them.
    aSyntaxListingPresenter batch(false, [&](const plat::String& l) { lines.push_back(l); });
    const auto r = RunChecker(u"x := {1, 2};\ny := ||;\n", u"test.xmiv", plat::String(), &batch);
    EXPECT_EQ(r.result, aSyntaxChecker::kFound);
    EXPECT_EQ(lines, (std::vector<plat::String>{
                         u"test.xmiv:3: error XMIV:1001: Missing size expression \u2039|\u2026|\u203a argument.",
                         u"test.xmiv:2: warning XMIV:2004: Procedure with commas \u2039,\u203a.",
                         u"test.xmiv:2: warning XMIV:2005: No last semicolon \u2039;\u203a in procedure.",
                         u"Errors: 1   Warnings: 2",
                     }));
}

}  // namespace

#include "platform/MessageBox.h"

namespace {

TEST(Export, SaveDialogThroughTheUserInterfaceService) {
    xmivtest::TempDir dir;
    ASSERT_TRUE(dir.Made());
    plat::RecordingMessageBox boxes;
    // The recording service answers dialogs from queued steps: first a typed path and OK, later a
    // cancel.
    plat::MessageBoxService* previous = plat::SetMessageBoxService(&boxes);
    boxes.AddSteps({plat::FileDialogStep::Type(dir.Path("out.rtf")), plat::FileDialogStep::Ok()});
    aSyntaxEntryArray entries;
    entries.Add(aSyntaxEntry{2007, 0, 1, 4, u"a.xmiv"});
    aErrorDetails v;
    v.entries = &entries;
    v.LoadResources();
    v.InitDialog();
    v.OnExport();
    // Cancelling exports nothing.
    boxes.AddSteps({plat::FileDialogStep::Cancel()});
    v.OnExport();
    // The earlier service is restored before the assertions, so a failing ASSERT cannot leave the
    // recording one installed for later tests.
    plat::SetMessageBoxService(previous);
    // Two dialogs were shown; the first is a save dialog that suggests XMIVSyntaxEW.rtf with the
    // RTF, text and all-files filters.
    ASSERT_EQ(boxes.Dialogs().size(), 2u);
    const auto& shown = boxes.Dialogs()[0];
    EXPECT_FALSE(shown.open);
    EXPECT_EQ(shown.defaultExtension, u"rtf");
    EXPECT_EQ(shown.fileName, u"XMIVSyntaxEW.rtf");
    EXPECT_EQ(shown.filter, u"RTF Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(ReadAll(dir.Native("out.rtf")).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(boxes.Overruns(), 0);
}

}  // namespace

namespace {

TEST(Viewer, DialogTemplateAndToolTips) {
    const plat::DialogTemplate t = aErrorDetails::Template();
    EXPECT_EQ(t.id, 104);
    EXPECT_EQ(t.caption, u"XMIV Compiler [Syntax Errors/Warnings]");
    EXPECT_EQ(t.cx, 284);
    EXPECT_EQ(t.cy, 202);
    int buttons = 0;
    for (const plat::ControlTemplate& c : t.controls) {
        if (c.kind == plat::ControlKind::Button) ++buttons;
        // Controls 1070 and 1 start hidden and disabled, and the New warnings box starts hidden;
        // the viewer shows that box only when a filter file exists.
        if (c.id == 1070 || c.id == 1) {
            EXPECT_FALSE(c.style & plat::WS_VISIBLE);
            EXPECT_TRUE(c.style & plat::WS_DISABLED);
        }
        if (c.id == aErrorDetails::kNewWarnings) {
            EXPECT_FALSE(c.style & plat::WS_VISIBLE);
        }
    }
    EXPECT_EQ(buttons, 10);
    EXPECT_EQ(plat::String(aErrorDetails::ToolTip(aErrorDetails::kClose)), u"Closes this dialog box.");
    // A control with no tool tip gives nullptr.
    EXPECT_EQ(aErrorDetails::ToolTip(1072), nullptr);
    EXPECT_EQ(plat::String(aErrorDetails::kColumns[2].title), u"Code");
}

}  // namespace

namespace {

TEST(Export, PlaceholderInAFileNameStaysText) {
    // A placeholder %n% takes the nth value, counting from 1, and inserted text is not scanned
    // again: "x%6%" from %5% stays as text, while %6% becomes "DESC".
    EXPECT_EQ(aFillPlaceholders(u"%5%|%6%", {u"a", u"b", u"c", u"d", u"x%6%", u"DESC"}), u"x%6%|DESC");
    // A placeholder with no value (%2% and %9% here) is kept as written.
    EXPECT_EQ(aFillPlaceholders(u"%1%%2%%9%", {u"%2%"}), u"%2%%2%%9%");
}

}  // namespace
