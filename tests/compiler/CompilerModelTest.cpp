// The compiler's models in process: argument files and the editor, the main
// dialog, start modes, the application-error report, the log's encoding,
// the values of keyword-arguments and the compiler's command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "commands/AppInterpreter.h"
#include "compiler/ArgEdit.h"
#include "compiler/CompilerApp.h"
#include "compiler/CompilerCommands.h"
#include "compiler/CompilerDlg.h"
#include "engine/ObjectStack.h"
#include "platform/MessageBox.h"
#include "platform/WindowService.h"

namespace {

// Each case is written with EncodeText and read back with DecodeText, so both directions must
// agree. Text that fits code page 1252 is written one byte per character with no mark; text
// outside it is written as UTF-8 behind the UTF-8 mark. An empty text gives no bytes at all, not
// even a mark.
TEST(ArgFileTest, EncodingOfWrittenFiles) {
    struct Case {
        const char* what;
        std::u16string text;
        std::string bytes;
    };
    // The euro sign going to 0x80 shows that the full code page 1252 is used and not just the
    // first 256 code points. The é case then shows that DecodeText reads unmarked bytes as 1252
    // here, while the α case of the next test reads them as UTF-8.
    const std::vector<Case> cases = {
        {"ASCII", u"SRC_FILES=a.miv\r\nPACK", "SRC_FILES=a.miv\r\nPACK"},
        {"code page 1252", u"SRC_FILES=caf\u00E9.miv \u20AC", "SRC_FILES=caf\xE9.miv \x80"},
        {"outside 1252", u"SRC_FILES=\u03B1.miv", "\xEF\xBB\xBFSRC_FILES=\xCE\xB1.miv"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aArgEdit::EncodeText(plat::String(c.text)), c.bytes) << c.what;
        const plat::String back = aArgEdit::DecodeText(
            reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(back, plat::String(c.text)) << c.what;
    }
}

TEST(ArgFileTest, DecodingOfReadFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    // The UTF-16 byte strings carry an explicit length of 8 because they hold zero bytes, where a
    // plain literal would stop. That is 2 mark bytes plus 3 characters of 2 bytes each.
    const std::vector<Case> cases = {
        {"UTF-16 LE with mark", std::string("\xFF\xFE" "A\0=\0" "1\0", 8), u"A=1"},
        {"UTF-16 BE with mark", std::string("\xFE\xFF\0A\0=\0" "1", 8), u"A=1"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "A=\xC3\xA9", u"A=\u00E9"},
        {"UTF-8 without mark", "A=\xCE\xB1", u"A=\u03B1"},
    };
    for (const auto& c : cases) {
        const plat::String text = aArgEdit::DecodeText(
            reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(text, plat::String(c.text)) << c.what;
    }
}

// A compiler application whose log goes to a file of the test's folder and
// whose messages are recorded.
class CompilerModelTest : public ::testing::Test {
protected:
    // The log goes to the test's folder so that tests can read it back, and a failed folder stops
    // the test before anything runs. Turning off the automatic log and setting a quiet run keep
    // the application from acting on its own.
    void SetUp() override {
        ASSERT_TRUE(dir_.Made());
        app_.options.autoLog = false;
        app_.options.logFilePath = dir_.Path("test.log");
        app_.options.quietRun = true;
    }
    // The declaration order matters: each recorder comes before the scoped service that takes its
    // address. The application is declared last, so it is destroyed first, while the services
    // still point at live recorders.
    xmivtest::TempDir dir_;
    plat::RecordingMessageBox boxes_;
    plat::ScopedMessageBoxService boxService_{&boxes_};
    plat::RecordingWindows windows_;
    plat::ScopedWindowService windowService_{&windows_};
    aCompilerApp app_;
};

TEST_F(CompilerModelTest, EditorWritesAndReadsArgumentFiles) {
    aArgEdit& editor = app_.options.editor;
    const plat::String path = dir_.Path("set.xcarg");
    // A 1252-only text is saved without a mark, and a successful read also sets the shown file
    // name and the tooltip.
    ASSERT_TRUE(editor.WriteFile(path, u"PACK SRC_FILES=caf\u00E9.miv"));
    EXPECT_EQ(dir_.Get("set.xcarg"), "PACK SRC_FILES=caf\xE9.miv");
    plat::String text;
    ASSERT_TRUE(editor.ReadFile(text, path));
    EXPECT_EQ(text, plat::String(u"PACK SRC_FILES=caf\u00E9.miv"));
    EXPECT_EQ(editor.fileDisplay, path);
    EXPECT_EQ(editor.TooltipOf(aArgEdit::kIdFile), path);
    // The save is logged.
    EXPECT_NE(dir_.Get("test.log").find("ARG FILE SAVE: ARGS_PATH=" + dir_.Native("set.xcarg")),
              std::string::npos);
    // A missing file: reported once, text unchanged.
    boxes_.AddAnswer(plat::IDOK);
    // One OK answer is queued for the single box that a missing file raises, and the caller's text
    // is left as it was.
    plat::String kept = u"kept";
    EXPECT_FALSE(editor.ReadFile(kept, dir_.Path("none.xcarg")));
    EXPECT_EQ(kept, plat::String(u"kept"));
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

// Scripted window steps run in order: a close attempt, then the typed text, then the Process
// click, which ends the dialog with kProcess.
TEST_F(CompilerModelTest, EditorDialogProcessesTypedText) {
    aArgEdit& editor = app_.options.editor;
    editor.SetText(u"old");
    windows_.AddStep([](plat::Dialog& d) { d.Close(); });  // Esc does nothing
    windows_.AddText(aArgEdit::kIdText, u"SRC_FILES=x.miv");
    windows_.AddClick(aArgEdit::kIdProcess);
    EXPECT_EQ(editor.DoModal(), aArgEdit::kProcess);
    EXPECT_EQ(editor.GetText(), plat::String(u"SRC_FILES=x.miv"));
    ASSERT_EQ(windows_.Dialogs().size(), 1u);
    EXPECT_EQ(windows_.Dialogs()[0].caption, plat::String(aArgEdit::kCaption));
    EXPECT_EQ(windows_.Overruns(), 0);
}

TEST_F(CompilerModelTest, EditorPromptsForUnsavedChanges) {
    aArgEdit& editor = app_.options.editor;
    // Quit with changes, CANCEL: the editor stays; Close, NO: it ends with 8.
    windows_.AddText(aArgEdit::kIdText, u"changed");
    windows_.AddClick(aArgEdit::kIdQuit);
    windows_.AddClick(aArgEdit::kIdClose);
    boxes_.AddAnswer(plat::IDCANCEL);
    boxes_.AddAnswer(plat::IDNO);
    EXPECT_EQ(editor.DoModal(), aArgEdit::kClose);
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_NE(boxes_.Boxes()[0].text.ToUtf8().find("You have requested to exit XMIV Compiler"),
              std::string::npos);
    // Masking with 0xF keeps only the button bits of the style, here the Yes/No/Cancel set.
    EXPECT_EQ(boxes_.Boxes()[0].style & 0xF, plat::MB_YESNOCANCEL);
    EXPECT_NE(boxes_.Boxes()[1].text.ToUtf8().find("You have requested to close the dialog box"),
              std::string::npos);

    // Open with changes, YES: Save As first; its dialog cancelled cancels
    // the Open.
    windows_.AddText(aArgEdit::kIdText, u"more");
    // On Open the prompt is answered YES, which leads to Save As; that dialog is cancelled, so the
    // Open is cancelled too. Quit's prompt then gets NO, and the dialog ends with kQuit.
    windows_.AddClick(aArgEdit::kIdOpen);
    windows_.AddClick(aArgEdit::kIdQuit);
    boxes_.AddAnswer(plat::IDYES);
    boxes_.AddSteps({plat::FileDialogStep::Cancel()});
    boxes_.AddAnswer(plat::IDNO);
    EXPECT_EQ(editor.DoModal(), aArgEdit::kQuit);
    ASSERT_EQ(boxes_.Dialogs().size(), 1u);
    EXPECT_FALSE(boxes_.Dialogs()[0].open);  // the Save As dialog
    EXPECT_EQ(boxes_.Dialogs()[0].defaultExtension, plat::String(u"xcarg"));
    EXPECT_EQ(editor.GetText(), plat::String(u"more"));
}

TEST_F(CompilerModelTest, EditorSaveWithoutFileIsSaveAsAndClearEmpties) {
    aArgEdit& editor = app_.options.editor;
    // An empty current file turns Save into Save As, whose file dialog selects new.xcarg.
    editor.currentFile = qelFilePath();
    windows_.AddText(aArgEdit::kIdText, u"SRC_FILES=\u03B1.miv");
    windows_.AddClick(aArgEdit::kIdSave);
    windows_.AddClick(aArgEdit::kIdClear);
    // Clear is no typing: the modification flag stays clear after the save.
    windows_.AddClick(aArgEdit::kIdClose);
    boxes_.AddSteps({plat::FileDialogStep::Select(dir_.Path("new.xcarg")), plat::FileDialogStep::Ok()});
    EXPECT_EQ(editor.DoModal(), aArgEdit::kClose);
    // The α text lies outside 1252, so the saved file starts with the UTF-8 mark.
    EXPECT_EQ(dir_.Get("new.xcarg"), "\xEF\xBB\xBFSRC_FILES=\xCE\xB1.miv");
    EXPECT_EQ(editor.currentFile.Text(), dir_.Path("new.xcarg"));
    EXPECT_TRUE(editor.GetText().IsEmpty());
    // The save clears the modification flag and Clear does not set it, so Close asks nothing.
    EXPECT_TRUE(boxes_.Boxes().empty()) << "no prompt after the save";
}

TEST_F(CompilerModelTest, MainDialogAndStartModes) {
    // START: the main dialog; About opens the about box without Cancel and
    // the dialog stays; Start goes on.
    windows_.AddClick(aCompilerDlg::kAbout);
    windows_.AddClick(1);  // the about box's Close
    windows_.AddClick(aCompilerDlg::kHelp);
    windows_.AddClick(aCompilerDlg::kStart);
    // RunStartMode returns 1 to go on and 2 when the user cancels. The two dialogs recorded are
    // the main dialog and its about box.
    EXPECT_EQ(app_.RunStartMode(aCompilerOptions::kStart), 1);
    ASSERT_EQ(windows_.Dialogs().size(), 2u);
    EXPECT_EQ(windows_.Dialogs()[0].caption, plat::String(u"XMIV Compiler"));
    // The close box is Cancel.
    windows_.AddStep([](plat::Dialog& d) { d.Close(); });
    EXPECT_EQ(app_.RunStartMode(aCompilerOptions::kStart), 2);
    // ABOUT: the about box with Cancel; Cancel ends the program.
    windows_.AddClick(2);
    EXPECT_EQ(app_.RunStartMode(aCompilerOptions::kAbout), 2);
    // No start mode: nothing shown.
    const size_t shown = windows_.Dialogs().size();
    EXPECT_EQ(app_.RunStartMode(aCompilerOptions::kStartNone), 1);
    EXPECT_EQ(windows_.Dialogs().size(), shown);
    EXPECT_EQ(windows_.Overruns(), 0);
}

TEST_F(CompilerModelTest, OnlyVersionLevelTwoStarts) {
    // The version record is registered before the level is set. Passing -1 for both values is
    // accepted and gives level 2. Level 3 is refused without a message and leaves the level at
    // 2.0.
    aCompilerApp::RegisterVersionRecord();
    EXPECT_TRUE(app_.SetVersionLevel(-1, -1));
    EXPECT_EQ(app_.Identification(), plat::String(u"XMIVCompiler 2-0-6 ena"));
    EXPECT_FALSE(app_.SetVersionLevel(3, 0));
    EXPECT_EQ(app_.versionLevel, 2);
    EXPECT_EQ(app_.versionSubLevel, 0);
    EXPECT_TRUE(boxes_.Boxes().empty()) << "no message";
}

TEST_F(CompilerModelTest, MainDialogTexts) {
    // The dialog is built with no parent, and Init must run before its item texts are read.
    auto d = aCompilerDlg::MakeDialog(u"XMIVCompiler 2-0-6 ena", nullptr);
    d->Init();
    EXPECT_EQ(d->ItemText(aCompilerDlg::kDescription),
              plat::String(u"Checks and converts XMIV code files."));
    EXPECT_EQ(d->Item(aCompilerDlg::kStart)->GetText(), plat::String(u"Start"));
    EXPECT_EQ(d->DefaultId(), aCompilerDlg::kStart);
    EXPECT_EQ(d->Template().id, 102);
}

TEST_F(CompilerModelTest, ErrorReportByKindOfCode) {
    // The quiet stop and the "already logged" code say nothing.
    EXPECT_EQ(app_.ReportAppError(aCompilerApp::kQuietStop), 5);
    EXPECT_EQ(app_.ReportAppError(aCompilerApp::kLogged), 0);
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_FALSE(app_.errorsSeen);
    // Error 14: shown once, not logged.
    boxes_.AddAnswer(plat::IDOK);
    app_.ReportAppError(aShellApp::AppErrorCode(14));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].style, 0x42010u);
    EXPECT_NE(boxes_.Boxes()[0].text.ToUtf8().find("Application Error (APP:14): Unable to access"),
              std::string::npos);
    // The log file is never created, which proves error 14 was not logged.
    EXPECT_FALSE(dir_.Has("test.log"));
    // An argument-file error: logged as an error entry and shown.
    app_.appErrorList = {u"x.xcarg"};
    boxes_.AddAnswer(plat::IDOK);
    app_.ReportAppError(aShellApp::AppErrorCode(10));
    EXPECT_NE(dir_.Get("test.log").find("The argument file path (x.xcarg) specified in the command "
                                        "line or in an argument file (ARGS_PATH=x.xcarg) does not exist."),
              std::string::npos);
    EXPECT_EQ(app_.log.errorLogs.size(), 1u);
    EXPECT_TRUE(app_.appErrorList.empty());
    // An engine code: the engine's text.
    boxes_.AddAnswer(plat::IDOK);
    // Only this engine code sets errorsSeen in this test; the application codes before it did not.
    app_.ReportAppError(mivRC::UNDEFINED_CUST);
    EXPECT_EQ(boxes_.Boxes().size(), 3u);
    EXPECT_FALSE(boxes_.Boxes()[2].text.IsEmpty());
    EXPECT_TRUE(app_.errorsSeen);
    // Error 20 ends the program (through the end-of-run report).
    app_.appErrorList = {u"a\"b"};
    // OK answers the error box and NO answers the end-of-run report that follows it, after which
    // aProcessExit is thrown.
    boxes_.AddAnswer(plat::IDOK);
    boxes_.AddAnswer(plat::IDNO);
    EXPECT_THROW(app_.ReportAppError(aShellApp::AppErrorCode(20)), aProcessExit);
    EXPECT_EQ(boxes_.Overruns(), 0);
}

TEST_F(CompilerModelTest, ValuesAreUnquotedAndStrayQuotesRefused) {
    struct Case {
        std::u16string value;
        bool trim;
        std::u16string result;
    };
    const std::vector<Case> cases = {
        {u"plain", true, u"plain"},
        {u"\"quoted value\"", true, u"quoted value"},
        {u"'single'", true, u"single"},
        {u"\"trailing  \"", true, u"trailing"},
        {u"\"trailing  \"", false, u"trailing  "},
        {u"", true, u""},
    };
    // One pair of matching outer quotes is removed, and trim drops the trailing spaces inside
    // them. An empty value stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(app_.options.UnquoteValue(plat::String(c.value), c.trim), plat::String(c.result));
    // Each stray or unmatched quote leads to an error box and then the end-of-run prompt, so two
    // answers are queued on each pass.
    for (const char16_t* bad : {u"it's", u"\"a\"b\"", u"\"open", u"x\""}) {
        boxes_.AddAnswer(plat::IDOK);
        boxes_.AddAnswer(plat::IDNO);
        EXPECT_THROW(app_.options.UnquoteValue(bad, true), aProcessExit) << plat::String(bad).ToUtf8();
    }
}

TEST(CompilerLogTest, FlushEncodingAndTimeStamp) {
    // The whole flush is written in 1252 when every character fits it. A single character outside
    // 1252, such as Ω, turns the whole text into UTF-8, é included, and no mark is written.
    EXPECT_EQ(aCompilerLog::EncodeFlush(u"caf\u00E9 \u20AC\r\n"), "caf\xE9 \x80\r\n");
    EXPECT_EQ(aCompilerLog::EncodeFlush(u"caf\u00E9 \u03A9"), "caf\xC3\xA9 \xCE\xA9");
    // Only the stamp's shape is checked: 22 characters, an opening bracket, slashes at positions 3
    // and 6, and a closing "] ".
    const std::string stamp = aCompilerLog::TimeStamp(0).ToUtf8();
    ASSERT_EQ(stamp.size(), 22u) << stamp;
    EXPECT_EQ(stamp[0], '[');
    EXPECT_EQ(stamp.substr(20), "] ");
    EXPECT_EQ(stamp[3], '/');
    EXPECT_EQ(stamp[6], '/');
}

TEST(CompilerCommandsTest, BuiltInCommandsAnswerUndefinedAndTouchNothing) {
    // Two integers are pushed so that any command that pops or pushes would change the count of 2.
    mivAppInterpreter interpreter;
    mivObject one;
    one.Set(mivCreate::INT, mivValue(1));
    ASSERT_EQ(interpreter.GetObjectStack().Push(one), mivRC::SUCCESS);
    ASSERT_EQ(interpreter.GetObjectStack().Push(one), mivRC::SUCCESS);
    std::vector<uint32_t> codes;
    // Code 165 is left out because it belongs to the dispatcher and is not undefined.
    for (uint32_t c = 1; c <= 247; ++c)
        if (c != 165) codes.push_back(c);
    codes.push_back(0x80000000u | (1u << 24) | 3u);  // a library command
    codes.push_back(9999u);                          // no command at all
    for (uint32_t code : codes) {
        EXPECT_EQ(aCompilerExecuteCommand(interpreter, code), mivRC::UNDEFINED_CUST) << code;
        EXPECT_EQ(interpreter.GetObjectStack().GetCount(), 2) << code;
    }
    // The three character helpers answer success and change nothing.
    for (uint32_t code : {10279u, 10289u, 10291u}) {
        // The three character helpers are mapped to aCmdCharStub and return success without
        // touching the stack.
        EXPECT_EQ(aCompilerCommand(code), &aCmdCharStub) << code;
        EXPECT_EQ(aCompilerExecuteCommand(interpreter, code), mivRC::SUCCESS) << code;
        EXPECT_EQ(interpreter.GetObjectStack().GetCount(), 2);
    }
    // The dispatcher's own commands stay.
    EXPECT_NE(aCompilerCommand(165u), &aCmdStub);
    EXPECT_NE(aCompilerCommand(10277u), &aCmdStub);
    EXPECT_EQ(aCompilerCommand(163u), &aCmdStub);
    EXPECT_EQ(aCompilerCommand(164u), &aCmdStub);
}

}  // namespace
