// The path picker: file mode as the plain dialog, and folder mode's walks
// (close at once, NO then YES, a wildcard path, a file name confirmed with
// OK), its texts byte for byte, its defaults, and the terminal walk through
// a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/FilePathDialog.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "tests/PtyChild.h"
#include "tests/TempDir.h"

namespace {

using plat::FileDialogStep;
using plat::RecordingMessageBox;
using plat::String;

// Resolving an empty path gives the folder the picker starts in and offers when it is closed at
// once, so the folder-mode tests compare against this value.
String CurrentFolder() { return plat::FullFilePath(String()); }

// Each test gets a temporary folder holding the file a.txt and the folder sub, with message boxes
// and file dialogs routed to rec: queued steps drive each dialog showing and queued answers reply
// to each box, in order.
class FilePathDialogTest : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Put("a.txt", "a");
        std::filesystem::create_directory(Native("sub"));
    }
    RecordingMessageBox rec;
    // Members are destroyed in reverse order, so this scope removes the recording service before
    // rec itself is destroyed.
    plat::ScopedMessageBoxService scope{&rec};
};

// The accept question must offer YES, NO and CANCEL; the tests compare the whole style, so any
// extra bit fails.
constexpr uint32_t kQuestionStyle =
    plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_TASKMODAL | plat::MB_TOPMOST;
// The not-a-folder box has a single OK button, so it only reports and the walk goes on.
constexpr uint32_t kNotFolderStyle =
    plat::MB_OK | plat::MB_ICONERROR | plat::MB_TASKMODAL | plat::MB_TOPMOST;

// Comparing the UTF-8 bytes checks every character of both texts, the separators in the question
// included, and shows that the path is inserted between the quotes unchanged.
TEST(FilePathDialogTexts, AreTheSystemsOwnByteForByte) {
    EXPECT_EQ(qelFilePathDialog::NotAFolderText(u"C:\\a\\*.txt").ToUtf8(),
              "The path 'C:\\a\\*.txt' is not a folder path.  You must enter a folder "
              "(directory) path.");
    EXPECT_EQ(qelFilePathDialog::AcceptFolderText(u"/x").ToUtf8(),
              "Do you want to accept '/x' as the selected folder path?\n\n"
              "YES \xE2\x80\x94\xE2\x80\x94\xE2\x80\x94  Accept selection.\n"
              "NO \xE2\x80\x94\xE2\x80\x94\xE2\x80\x94  Try again.\n"
              "CANCEL \xE2\x80\x94  Cancel selection.");
}

// An empty path, the root and an existing folder count as folders. A file, a missing name and
// wildcard patterns do not, even "su?", which would match sub.
TEST_F(FilePathDialogTest, FolderPathsAreEmptyExistingFoldersOrTheRoot) {
    struct Case {
        String path;
        bool folder;
    };
    const Case cases[] = {
        {u"", true},          {Root(), true},           {Path("sub"), true},
        {u"/", true},         {Path("a.txt"), false},   {Path("none"), false},
        {Path("*"), false},   {Path("su?"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qelFilePathDialog::IsFolderPath(c.path), c.folder) << c.path.ToUtf8();
}

// Closing the folder dialog at once still asks whether to accept the folder it was showing. The
// single YES turns that into IDOK, and the path is the current folder.
TEST_F(FilePathDialogTest, ClosingAtOnceOffersTheCurrentFolder) {
    rec.AddAnswer(plat::IDYES);
    rec.AddSteps({FileDialogStep::Cancel()});
    qelFilePathDialog picker(true, nullptr, nullptr, 0, u"Text|*.txt");
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    EXPECT_EQ(picker.GetSelectedPath().Text(), CurrentFolder());

    ASSERT_EQ(rec.Dialogs().size(), 1u);
    const auto& shown = rec.Dialogs()[0];
    EXPECT_EQ(shown.title, u"Select Folder");
    EXPECT_EQ(shown.okText, u"&Expand");
    EXPECT_EQ(shown.cancelText, u"&Close");
    // In folder mode the caller's filter gets a "Folders only" pair in front and a closing "|";
    // file mode passes the filter unchanged.
    EXPECT_EQ(shown.filter, u"Folders only|\u00FF|Text|*.txt|");
    // Only these bits are required; the caller's flags of 0 do not clear them.
    EXPECT_EQ(shown.flags & 0x280804u, 0x280804u);
    EXPECT_EQ(shown.startFolder, CurrentFolder());
    EXPECT_TRUE(shown.pickFolder);
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].text, qelFilePathDialog::AcceptFolderText(CurrentFolder()));
    EXPECT_EQ(rec.Boxes()[0].caption, u"Select Folder");
    EXPECT_EQ(rec.Boxes()[0].style, kQuestionStyle);
    EXPECT_EQ(rec.Overruns(), 0);
}

// NO shows the dialog again rather than ending, and the second question offers the folder the
// second showing closed on. The caller's title reaches both the dialog and the box caption.
TEST_F(FilePathDialogTest, NoShowsTheDialogAgainThenYesTakesTheNewFolder) {
    rec.AddAnswer(plat::IDNO);
    rec.AddAnswer(plat::IDYES);
    rec.AddSteps({FileDialogStep::Cancel(), FileDialogStep::GoTo(Root()),
                  FileDialogStep::Cancel()});
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    picker.SetTitle(u"Where?");
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    EXPECT_EQ(picker.GetSelectedPath().Text(), Root());
    ASSERT_EQ(rec.Dialogs().size(), 2u);
    EXPECT_EQ(rec.Dialogs()[1].title, u"Where?");
    ASSERT_EQ(rec.Boxes().size(), 2u);
    EXPECT_EQ(rec.Boxes()[0].text, qelFilePathDialog::AcceptFolderText(CurrentFolder()));
    EXPECT_EQ(rec.Boxes()[1].text, qelFilePathDialog::AcceptFolderText(Root()));
    EXPECT_EQ(rec.Boxes()[1].caption, u"Where?");
}

// CANCEL at the question ends the walk with IDCANCEL.
TEST_F(FilePathDialogTest, CancelAtTheQuestionCancels) {
    rec.AddAnswer(plat::IDCANCEL);
    rec.AddSteps({FileDialogStep::Cancel()});
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), plat::IDCANCEL);
}

// Selecting a pattern raises the not-a-folder box once for the selection and again when the dialog
// closes on it. Each box takes one queued OK. The name box then keeps only the pattern's folder
// part, Root(), and the next showing's close offers the current folder.
TEST_F(FilePathDialogTest, AWildcardPathIsRefusedUntilAFolderIsChosen) {
    const String pattern = Path("*.txt");
    rec.AddSteps({FileDialogStep::Select(pattern), FileDialogStep::Cancel(),
                  FileDialogStep::Cancel()});
    rec.AddAnswer(plat::IDOK);   // not a folder (the selection)
    rec.AddAnswer(plat::IDOK);   // not a folder (the confirmation loop)
    rec.AddAnswer(plat::IDYES);  // accept
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    ASSERT_EQ(rec.Boxes().size(), 3u);
    EXPECT_EQ(rec.Boxes()[0].text, qelFilePathDialog::NotAFolderText(pattern));
    EXPECT_EQ(rec.Boxes()[0].style, kNotFolderStyle);
    EXPECT_EQ(rec.Boxes()[1].text, qelFilePathDialog::NotAFolderText(pattern));
    // The file-name box got the folder part; the shown dialog reported the
    // current folder again, which is then offered.
    ASSERT_EQ(rec.Dialogs().size(), 2u);
    EXPECT_EQ(rec.Dialogs()[0].nameText, Root());
    EXPECT_EQ(rec.Boxes()[2].text, qelFilePathDialog::AcceptFolderText(CurrentFolder()));
    EXPECT_EQ(picker.GetSelectedPath().Text(), CurrentFolder());
}

TEST_F(FilePathDialogTest, OkOnAFileIsRefusedAndTheFileIsNeverReturned) {
    // OK leaves the update mark set, so the next showing's folder change
    // does not replace the selection: the file is offered again until the
    // user moves to a folder.
    rec.AddSteps({FileDialogStep::GoTo(Root()), FileDialogStep::Type(u"a.txt"),
                  FileDialogStep::Ok(), FileDialogStep::Cancel(), FileDialogStep::GoTo(Path("sub")),
                  FileDialogStep::Cancel()});
    rec.AddAnswer(plat::IDOK);   // OK on a.txt: not a folder
    rec.AddAnswer(plat::IDOK);   // closed on it: not a folder
    rec.AddAnswer(plat::IDYES);  // sub accepted
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    EXPECT_EQ(picker.GetSelectedPath().Text(), Path("sub"));
    // The trail's last entry shows that OK on the file was refused rather than returned.
    EXPECT_EQ(rec.Dialogs()[0].trail.back(), u"refused " + Path("a.txt"));
    EXPECT_EQ(rec.Dialogs()[0].nameText, Root());
    EXPECT_EQ(rec.Overruns(), 0);
}

// OK on a folder moves the dialog into that folder instead of ending the walk. Closing there
// offers sub, so only one box appears.
TEST_F(FilePathDialogTest, OkOnAFolderGoesIntoItAndFollowsIt) {
    rec.AddSteps({FileDialogStep::GoTo(Root()), FileDialogStep::Select(u"sub"),
                  FileDialogStep::Ok(), FileDialogStep::Cancel()});
    rec.AddAnswer(plat::IDYES);
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    EXPECT_EQ(picker.GetSelectedPath().Text(), Path("sub"));
    EXPECT_EQ(rec.Boxes().size(), 1u);
}

// File mode asks no questions. Selecting "a" with the default extension "txt" returns a.txt, and
// the caller's flags and filter reach the dialog as given.
TEST_F(FilePathDialogTest, FileModeIsThePlainDialog) {
    rec.AddSteps({FileDialogStep::GoTo(Root()), FileDialogStep::Select(u"a"),
                  FileDialogStep::Ok()});
    qelFilePathDialog picker(true, u"txt", nullptr, plat::OFN_FILEMUSTEXIST, u"Text|*.txt|");
    picker.SetTitle(u"Select Loader Script File");
    EXPECT_EQ(picker.RunModal(), plat::IDOK);
    EXPECT_EQ(picker.GetSelectedPath().Text(), Path("a.txt"));
    const auto& shown = rec.Dialogs()[0];
    EXPECT_EQ(shown.title, u"Select Loader Script File");
    EXPECT_EQ(shown.okText, u"&Open");
    EXPECT_EQ(shown.filter, u"Text|*.txt|");
    EXPECT_EQ(shown.flags, plat::OFN_FILEMUSTEXIST);
    EXPECT_FALSE(shown.pickFolder);
    EXPECT_TRUE(rec.Boxes().empty());

    // A cancelled second run returns IDCANCEL and clears the earlier selection.
    rec.AddSteps({FileDialogStep::Cancel()});
    EXPECT_EQ(picker.RunModal(), plat::IDCANCEL);
    EXPECT_TRUE(picker.GetSelectedPath().IsEmpty());
}

// In both modes the caller's button texts replace the defaults ("&Expand"/"&Close" in folder mode,
// "&Open" in file mode). Each pass installs its own recorder over rec, with a CANCEL answer queued
// in case a question is asked.
TEST_F(FilePathDialogTest, CallerButtonTextsShowInBothModes) {
    for (bool folder : {false, true}) {
        RecordingMessageBox local({plat::IDCANCEL});
        plat::ScopedMessageBoxService inner(&local);
        local.AddSteps({FileDialogStep::Cancel()});
        qelFilePathDialog picker(false);
        picker.SetFolderMode(folder);
        picker.SetOkText(u"&Take");
        picker.SetCancelText(u"&Leave");
        picker.RunModal();
        ASSERT_EQ(local.Dialogs().size(), 1u);
        EXPECT_EQ(local.Dialogs()[0].okText, u"&Take") << folder;
        EXPECT_EQ(local.Dialogs()[0].cancelText, u"&Leave") << folder;
    }
}

// DoModal returns 0 without showing a dialog or a box; the walk runs only through RunModal.
TEST_F(FilePathDialogTest, DoModalShowsNothing) {
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    qelFilePathDialog* any = &picker;
    EXPECT_EQ(any->DoModal(), 0);
    EXPECT_TRUE(rec.Dialogs().empty());
    EXPECT_TRUE(rec.Boxes().empty());
}

// If the dialog cannot be shown at all, RunModal returns 0 and no question is asked.
TEST_F(FilePathDialogTest, NoDialogMeansZeroAndNoQuestion) {
    rec.AddSteps({FileDialogStep::Fail()});
    qelFilePathDialog picker(true);
    picker.SetFolderMode(true);
    EXPECT_EQ(picker.RunModal(), 0);
    EXPECT_TRUE(rec.Boxes().empty());

    // The batch service shows nothing; the picker reports IDCANCEL with an empty path.
    plat::BatchMessageBox batch;
    plat::ScopedMessageBoxService inner(&batch);
    qelFilePathDialog again(true);
    again.SetFolderMode(true);
    EXPECT_EQ(again.RunModal(), plat::IDCANCEL);
    EXPECT_TRUE(again.GetSelectedPath().IsEmpty());
}

// The child process runs the walk on a pseudo-terminal. Each WaitFor waits for a prompt, each
// typed line answers one, and an empty line acknowledges the not-a-folder text, which appears
// twice as in the recorded walk. The child's exit code is RunModal's result, so "ANSWER 1"
// together with IDOK ties the printed number to that value.
TEST_F(FilePathDialogTest, TerminalWalkNoThenYes) {
    const std::string dir = Dir();
    xmivtest::PtyChild child([]() {
        plat::TerminalMessageBox terminal;
        plat::ScopedMessageBoxService use(&terminal);
        qelFilePathDialog picker(true);
        picker.SetFolderMode(true);
        const int answer = picker.RunModal();
        std::printf("\nANSWER %d PATH <%s>\n", answer, picker.GetSelectedPath().ToUtf8().c_str());
        return answer;
    });
    ASSERT_TRUE(child.WaitFor("[Select Folder]"));
    ASSERT_TRUE(child.WaitFor("Folder path [" + CurrentFolder().ToUtf8() + "]"));
    child.Type(dir + "/a.txt\n");
    ASSERT_TRUE(child.WaitFor("is not a folder path."));
    child.Type("\n");
    ASSERT_TRUE(child.WaitFor("is not a folder path."));  // the confirmation loop
    child.Type("\n");
    ASSERT_TRUE(child.WaitFor("Folder path ["));
    child.Type(dir + "\n");
    ASSERT_TRUE(child.WaitFor("Do you want to accept '" + dir + "' as the selected folder path?"));
    child.Type("no\n");
    ASSERT_TRUE(child.WaitFor("Folder path ["));
    child.Type(dir + "/sub\n");
    ASSERT_TRUE(child.WaitFor("Do you want to accept '" + dir + "/sub'"));
    child.Type("y\n");
    EXPECT_EQ(child.Wait(), plat::IDOK);
    EXPECT_NE(child.Output().find("ANSWER 1 PATH <" + dir + "/sub>"), std::string::npos)
        << child.Output();
}

}  // namespace
