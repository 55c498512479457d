#include <gtest/gtest.h>

#include "compiler/ArgEdit.h"
#include "compiler/CompilerDlg.h"
#include "compiler/CompilerWindows.h"
#include "platform/WindowService.h"

using namespace plat;

TEST(CompilerWindows, MainDialogStartsAfterTheAboutBox) {
    RecordingWindows rec;
    ScopedWindowService scope(&rec);
    aCompilerWindowUi ui;
    aCompilerUi* previous = aSetCompilerUi(&ui);
    aCompilerDlg model;
    rec.AddClick(aCompilerDlg::kIdAbout);  // the main dialog: About
    rec.AddClick(1);                       // the about box: Close
    rec.AddClick(aCompilerDlg::kIdHelp);   // nothing to show: stays
    rec.AddClick(aCompilerDlg::kIdStart);
    EXPECT_EQ(model.DoModal(), 1);
    aSetCompilerUi(previous);
    EXPECT_EQ(model.aboutShown, 1);
    EXPECT_EQ(rec.Overruns(), 0);
    ASSERT_EQ(rec.Dialogs().size(), 2u);
    EXPECT_EQ(rec.Dialogs()[0].caption, u"XMIV Compiler");
    EXPECT_EQ(rec.Dialogs()[1].id, 100);  // the about box
}

TEST(CompilerWindows, MainDialogShowsItsTextsAndCloseBoxCancels) {
    RecordingWindows rec;
    ScopedWindowService scope(&rec);
    aCompilerDlg model;
    auto d = aMakeCompilerDialog(model);
    rec.AddStep([](Dialog& dlg) {
        EXPECT_EQ(dlg.Item(aCompilerDlg::kIdStart)->Tooltip(), u"Starts the XMIV Compiler program.");
        EXPECT_FALSE(dlg.ItemText(1001).IsEmpty());
        EXPECT_TRUE(dlg.Item(aCompilerDlg::kIdStart)->onDrawItem);  // themed, owner-drawn
        dlg.Close();
    });
    EXPECT_EQ(d->DoModal(), 2);
}

TEST(CompilerWindows, ArgumentEditorTypingAndButtons) {
    RecordingWindows rec;
    ScopedWindowService scope(&rec);
    aArgEdit model;
    model.SetText(u"SYNTAX SRC_FILES=a.xmiv");
    auto d = aMakeArgEditDialog(model);
    rec.AddStep([](Dialog& dlg) {
        EXPECT_EQ(dlg.ItemText(aArgEdit::kIdText), u"SYNTAX SRC_FILES=a.xmiv");
        EXPECT_EQ(dlg.Item(aArgEdit::kIdClear)->Tooltip(), u"Clears the keyword-arguments.");
        dlg.Close();  // Escape: the editor stays
        EXPECT_FALSE(dlg.Ended());
    });
    rec.AddText(aArgEdit::kIdText, u"PACK SRC_FILES=b.xmiv");
    rec.AddClick(aArgEdit::kIdClear);
    rec.AddStep([](Dialog& dlg) { EXPECT_TRUE(dlg.ItemText(aArgEdit::kIdText).IsEmpty()); });
    rec.AddText(aArgEdit::kIdText, u"PACK SRC_FILES=c.xmiv");
    rec.AddClick(aArgEdit::kIdProcess);
    EXPECT_EQ(d->DoModal(), aArgEdit::kProcess);
    EXPECT_EQ(model.GetText(), u"PACK SRC_FILES=c.xmiv");
    EXPECT_TRUE(model.modified);
    EXPECT_EQ(rec.Overruns(), 0);
}

TEST(CompilerWindows, InformationWindowMarksTheTokenAndEscapes) {
    String rtf = aSyntaxViewerDialogs::SourceRtf(u"a {b}\\ c\n\u00E9x", 2, 5, RGB(255, 0, 0));
    std::u16string s = rtf.ToStd();
    EXPECT_NE(s.find(u"\\red255\\green0\\blue0"), std::u16string::npos);
    EXPECT_NE(s.find(u"a {\\cf1\\b \\{b\\}}\\\\ c\\par\n\\u233?x}"), std::u16string::npos) << rtf.ToUtf8();
    // A range outside the text marks nothing.
    EXPECT_EQ(aSyntaxViewerDialogs::SourceRtf(u"ab", 7, 9, 0).ToStd().find(u"\\cf1"), std::u16string::npos);
}
