/*
 * Checks the compiler's windows without showing them. The main dialog and the argument editor
 * install owner-draw handlers, whose drawing is recorded on a themed device context. The syntax
 * viewer builds RTF that marks a token range and escapes braces, backslashes and non-ASCII text.
 * The detail window saves and asks for a search through its system menu.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/ArgEdit.h"
#include "compiler/ErrorDetails.h"
#include "compiler/CompilerDlg.h"
#include "compiler/CompilerWindows.h"
#include "platform/WindowService.h"

using namespace plat;

TEST(CompilerWindows, DialogsDrawTheirButtonsThemedInTheirColours) {
    auto main = aCompilerDlg::MakeDialog(u"XMIVCompiler 2-0-6 ena", nullptr);
    for (int id : {aCompilerDlg::kStart, aCompilerDlg::kCancel, aCompilerDlg::kHelp})
        EXPECT_TRUE(main->Item(id)->onDrawItem) << id;
    RecordingDC dc;
    dc.SetThemed(true);
    DrawItem item;
    item.dc = &dc;
    item.rcItem = main->Item(aCompilerDlg::kStart)->ClientRect();
    // Calls the Start button's handler directly with its own client rectangle, so the first
    // recorded SetTextColor is that button's colour.
    main->Item(aCompilerDlg::kStart)->onDrawItem(item);
    ASSERT_FALSE(dc.CallsNamed("SetTextColor").empty());
    EXPECT_EQ(dc.CallsNamed("SetTextColor")[0].args[0], aCompilerDlg::kStartColor);

    aArgEdit editor;
    auto edit = editor.MakeDialog();
    for (int id : {aArgEdit::kIdProcess, aArgEdit::kIdOpen, aArgEdit::kIdQuit})
        EXPECT_TRUE(edit->Item(id)->onDrawItem) << id;
    EXPECT_TRUE(edit->Item(1061)->onPaint);
    EXPECT_EQ(edit->Item(aArgEdit::kIdText)->font.FaceName(), u"Courier New");
}

TEST(CompilerWindows, InformationWindowMarksTheTokenAndEscapes) {
    String rtf = aSyntaxViewerDialogs::SourceRtf(u"a {b}\\ c\n\u00E9x", 2, 5, RGB(255, 0, 0));
    std::u16string s = rtf.ToStd();
    EXPECT_NE(s.find(u"\\red255\\green0\\blue0"), std::u16string::npos);
    EXPECT_NE(s.find(u"a {\\cf1\\b \\{b\\}}\\\\ c\\par\n\\u233?x}"), std::u16string::npos) << rtf.ToUtf8();
    // A range outside the text marks nothing.
    EXPECT_EQ(aSyntaxViewerDialogs::SourceRtf(u"ab", 7, 9, 0).ToStd().find(u"\\cf1"), std::u16string::npos);
}

TEST(CompilerWindows, DetailWindowSavesThroughItsSystemMenu) {
    char templ[] = "/tmp/xmiv-detail-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::string path = std::string(templ) + "/detail.rtf";
    aErrorDetails viewer;
    viewer.detailWindow.askPath = [&] { return String::FromUtf8(path); };
    viewer.detailWindow.document = u"{\\rtf1 saved}";
    viewer.detailWindow.modified = true;
    aSyntaxViewerDialogs dialogs(viewer);
    ASSERT_EQ(dialogs.Detail().systemMenu.size(), 3u);
    EXPECT_EQ(dialogs.Detail().systemMenu[1].second, u"Save As...");
    // Entry 1, sent as a system command, writes the document to the path askPath returns and
    // clears modified. Entry 2 only counts a find request.
    dialogs.Detail().Command(dialogs.Detail().systemMenu[1].first, Dialog::kSysCommand);
    EXPECT_FALSE(viewer.detailWindow.modified);
    EXPECT_TRUE(std::filesystem::exists(path));
    dialogs.Detail().Command(dialogs.Detail().systemMenu[2].first, Dialog::kSysCommand);
    EXPECT_EQ(viewer.detailWindow.findRequests, 1);
    std::filesystem::remove_all(templ);
}
