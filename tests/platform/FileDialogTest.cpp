// The file dialog model and its three back ends: the order of the
// notifications, what OK does with folders, patterns, default extensions and
// the flags' checks, the recording script (steps, overruns, failures), batch
// cancelling at once, and the terminal back end driven through a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "tests/PtyChild.h"
#include "tests/TempDir.h"

namespace {

using plat::FileDialog;
using plat::FileDialogStep;
using plat::RecordingMessageBox;
using plat::String;

// Handlers that write down what they see.
class Listener : public plat::FileDialogEvents {
public:
    // Records "init" and, when okText is set, renames control 1 during initialisation; this is how
    // ButtonTextsSetDuringInitialisationAreShown gets "&Pick".
    void OnInitDialog(FileDialog& d) override {
        seen.push_back("init");
        if (!okText.IsEmpty()) d.SetControlText(1, okText);
    }
    void OnFolderChange(FileDialog& d) override {
        seen.push_back("folder " + d.GetFolderPath().ToUtf8());
    }
    void OnSelectionChange(FileDialog& d) override {
        seen.push_back("selection " + d.GetFilePath().ToUtf8());
    }
    // Each OK that reaches this handler logs the full path; returning accept as false refuses the
    // name, and the dialog stays open.
    bool OnFileNameOK(FileDialog& d) override {
        seen.push_back("ok? " + d.GetPathName().ToUtf8());
        return accept;
    }
    std::vector<std::string> seen;
    bool accept = true;
    String okText;
};

// Each test starts with a.txt and the folder sub in its temp folder, the dialog set to open at
// that root, and the listener attached to it.
class FileDialogTest : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Put("a.txt", "a");
        std::filesystem::create_directory(Native("sub"));
        dialog.initialFolder = Root();
        dialog.events = &listener;
    }
    std::string P(const std::string& name) const { return Native(name); }

    // rec is declared before scope because members are built in declaration order and scope takes
    // rec's address; they are destroyed in reverse, so scope ends first.
    RecordingMessageBox rec;
    plat::ScopedMessageBoxService scope{&rec};
    FileDialog dialog;
    Listener listener;
};

TEST_F(FileDialogTest, OpeningSendsInitThenFolderThenSelection) {
    dialog.fileName = u"a.txt";
    rec.AddSteps({FileDialogStep::Cancel()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDCANCEL);
    // The notifications come before the Cancel step is used: init, then the starting folder, then
    // the selection of the given fileName as a full path.
    const std::vector<std::string> expected = {"init", "folder " + Dir(),
                                               "selection " + P("a.txt")};
    EXPECT_EQ(listener.seen, expected);
    ASSERT_EQ(rec.Dialogs().size(), 1u);
    const auto& shown = rec.Dialogs()[0];
    EXPECT_EQ(shown.startFolder, Root());
    EXPECT_EQ(shown.title, u"Open");
    EXPECT_EQ(shown.okText, u"&Open");
    EXPECT_EQ(shown.cancelText, u"Cancel");
    EXPECT_EQ(shown.answer, plat::IDCANCEL);
    EXPECT_EQ(rec.Overruns(), 0);
}

TEST_F(FileDialogTest, StartsInTheCurrentFolderWhenTheStartingOneIsNoFolder) {
    // The start folder names a file, so the dialog starts in FullFilePath of an empty string, the
    // current folder.
    dialog.initialFolder = Path("a.txt");
    rec.AddSteps({FileDialogStep::Cancel()});
    plat::RunFileDialog(dialog);
    EXPECT_EQ(rec.Dialogs()[0].startFolder, plat::FullFilePath(String()));
}

TEST_F(FileDialogTest, ButtonTextsSetDuringInitialisationAreShown) {
    listener.okText = u"&Pick";
    dialog.open = false;
    dialog.cancelLabel = u"&Stop";
    rec.AddSteps({FileDialogStep::Cancel()});
    plat::RunFileDialog(dialog);
    EXPECT_EQ(rec.Dialogs()[0].title, u"Save As");
    EXPECT_EQ(rec.Dialogs()[0].okText, u"&Pick");
    EXPECT_EQ(rec.Dialogs()[0].cancelText, u"&Stop");
    // PlainLabel drops single ampersands and turns "&&" into one "&": "&Pick && &Mix" becomes
    // "Pick & Mix".
    EXPECT_EQ(FileDialog::PlainLabel(u"&Pick && &Mix"), u"Pick & Mix");
}

TEST_F(FileDialogTest, OkOnAFileEndsWithItsFullPath) {
    // "sub/../a.txt" is folded to the plain path of a.txt, both in GetPathName and in the recorded
    // pathName.
    rec.AddSteps({FileDialogStep::Select(u"sub/../a.txt"), FileDialogStep::Ok()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDOK);
    EXPECT_EQ(dialog.GetPathName(), Path("a.txt"));
    EXPECT_EQ(rec.Dialogs()[0].pathName, Path("a.txt"));
    EXPECT_EQ(listener.seen.back(), "ok? " + P("a.txt"));
}

TEST_F(FileDialogTest, OkOnAFolderGoesIntoIt) {
    // OK on the folder sub enters it instead of ending the dialog; the second Select and OK then
    // choose new.txt inside it.
    rec.AddSteps({FileDialogStep::Select(u"sub"), FileDialogStep::Ok(),
                  FileDialogStep::Select(u"new.txt"), FileDialogStep::Ok()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDOK);
    EXPECT_EQ(dialog.GetPathName(), Path("sub/new.txt"));
    // The first three entries are the opening notifications. After them come the selection of sub,
    // the move into it, sub selected again, then the new name and its OK check.
    const std::vector<std::string> walk(listener.seen.begin() + 3, listener.seen.end());
    const std::vector<std::string> expected = {
        "selection " + P("sub"), "folder " + P("sub"), "selection " + P("sub"),
        "selection " + P("sub/new.txt"), "ok? " + P("sub/new.txt")};
    EXPECT_EQ(walk, expected);
}

TEST_F(FileDialogTest, PatternsAndEmptyNamesKeepTheDialogOpen) {
    // A pattern and a blank name each keep the dialog open, so the Cancel step is reached and no
    // steps are left.
    rec.AddSteps({FileDialogStep::Select(u"*.txt"), FileDialogStep::Ok(),
                  FileDialogStep::Select(u"  "), FileDialogStep::Ok(),
                  FileDialogStep::Cancel()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDCANCEL);
    EXPECT_EQ(rec.PendingSteps(), 0u);
}

TEST_F(FileDialogTest, GoingToAMissingFolderChangesNothing) {
    rec.AddSteps({FileDialogStep::GoTo(u"nowhere"), FileDialogStep::GoTo(u"sub"),
                  FileDialogStep::Cancel()});
    plat::RunFileDialog(dialog);
    // Entry 3 is the move into sub, straight after the three opening entries, so going to the
    // missing folder logged nothing.
    EXPECT_EQ(listener.seen.size(), 5u);
    EXPECT_EQ(listener.seen[3], "folder " + P("sub"));
}

TEST_F(FileDialogTest, DefaultExtensionIsAddedToANameWithoutOne) {
    // "a" has no extension, so ".txt" is added. For other, the default is "txt" without a dot, and
    // "b.dat" already has an extension, so it is kept as it is.
    dialog.defaultExtension = u".txt";
    rec.AddSteps({FileDialogStep::Select(u"a"), FileDialogStep::Ok()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDOK);
    EXPECT_EQ(dialog.GetPathName(), Path("a.txt"));

    FileDialog other;
    other.initialFolder = Root();
    other.defaultExtension = u"txt";
    rec.AddSteps({FileDialogStep::Select(u"b.dat"), FileDialogStep::Ok()});
    EXPECT_EQ(plat::RunFileDialog(other), plat::IDOK);
    EXPECT_EQ(other.GetPathName(), Path("b.dat"));
}

TEST_F(FileDialogTest, FlagsMakeTheirChecksWithAMessage) {
    struct Case {
        const char* what;
        bool open;
        uint32_t flags;
        const char16_t* name;
        std::vector<int> answers;  // to the messages shown
        int result;
        size_t messages;
    };
    // Each case gives the answers queued for the message boxes, the expected result and how many
    // boxes are shown. A failed check keeps the dialog open, so the trailing Cancel step gives
    // IDCANCEL. The save cases use the flags value 6 as written.
    const Case cases[] = {
        {"missing file must exist", true, plat::OFN_FILEMUSTEXIST, u"none.txt", {plat::IDOK}, plat::IDCANCEL, 1},
        {"existing file must exist", true, plat::OFN_FILEMUSTEXIST, u"a.txt", {}, plat::IDOK, 0},
        {"missing path", true, plat::OFN_PATHMUSTEXIST, u"no/x.txt", {plat::IDOK}, plat::IDCANCEL, 1},
        {"missing path, no checks", true, plat::OFN_PATHMUSTEXIST | plat::OFN_NOVALIDATE,
         u"no/x.txt", {}, plat::IDOK, 0},
        {"overwrite refused", false, 6, u"a.txt", {plat::IDNO}, plat::IDCANCEL, 1},
        {"overwrite accepted", false, 6, u"a.txt", {plat::IDYES}, plat::IDOK, 1},
        {"new file, no question", false, 6, u"b.txt", {}, plat::IDOK, 0},
        {"create refused", true, plat::OFN_CREATEPROMPT, u"b.txt", {plat::IDNO}, plat::IDCANCEL, 1},
        {"create accepted", true, plat::OFN_CREATEPROMPT, u"b.txt", {plat::IDYES}, plat::IDOK, 1},
    };
    for (const Case& c : cases) {
        // A recorder holding this case's answers replaces the fixture's one for a single pass;
        // inner puts the old one back when the pass ends.
        RecordingMessageBox local(c.answers);
        plat::ScopedMessageBoxService inner(&local);
        FileDialog d;
        d.open = c.open;
        d.flags = c.flags;
        d.title = u"Pick";
        d.initialFolder = Root();
        local.AddSteps({FileDialogStep::Select(c.name), FileDialogStep::Ok(),
                        FileDialogStep::Cancel()});
        EXPECT_EQ(plat::RunFileDialog(d), c.result) << c.what;
        ASSERT_EQ(local.Boxes().size(), c.messages) << c.what;
        if (c.messages) {
            // The message's caption is the dialog's title.
            EXPECT_EQ(local.Boxes()[0].caption, u"Pick") << c.what;
        }
        EXPECT_EQ(local.Overruns(), 0) << c.what;
    }
}

TEST_F(FileDialogTest, RefusedNameKeepsTheDialogOpen) {
    listener.accept = false;
    rec.AddSteps({FileDialogStep::Select(u"a.txt"), FileDialogStep::Ok(),
                  FileDialogStep::Cancel()});
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDCANCEL);
    // The trail's last entry records the refusal with the full path.
    EXPECT_EQ(dialog.Trail().back(), u"refused " + Path("a.txt"));
}

TEST_F(FileDialogTest, RecordingWithoutStepsCancelsAndCountsAnOverrun) {
    // With no steps queued, the recorder cancels and counts one overrun.
    EXPECT_EQ(plat::RunFileDialog(dialog), plat::IDCANCEL);
    EXPECT_EQ(rec.Overruns(), 1);
}

TEST_F(FileDialogTest, AFailingDialogAnswersZeroWithoutOpening) {
    // On a Fail step, RunFileDialog answers 0, no handler is called, and the recorded start folder
    // stays empty.
    rec.AddSteps({FileDialogStep::Fail()});
    EXPECT_EQ(plat::RunFileDialog(dialog), 0);
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_TRUE(rec.Dialogs()[0].startFolder.IsEmpty());
}

TEST_F(FileDialogTest, BatchCancelsAtOnceWithoutNotifications) {
    plat::BatchMessageBox batch;
    // BatchMessageBox answers IDCANCEL without calling any handler.
    EXPECT_EQ(batch.RunFileDialog(dialog), plat::IDCANCEL);
    EXPECT_TRUE(listener.seen.empty());
}

TEST_F(FileDialogTest, AServiceWithoutDialogsShowsNone) {
    // This service overrides only Show, so the inherited RunFileDialog answers 0.
    struct BoxesOnly : plat::MessageBoxService {
        int Show(const String&, const String&, uint32_t) override { return plat::IDOK; }
    } boxes;
    EXPECT_EQ(boxes.RunFileDialog(dialog), 0);
}

TEST(FileDialogModel, FilterPairsInOrder) {
    FileDialog d;
    // Names and patterns alternate, split on '|', and the empty ends after "||" add no pair;
    // "odd", which has no separator, gives no pairs.
    d.filter = u"Text (*.txt)|*.txt|All|*.*||";
    const auto pairs = d.FilterPairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, u"Text (*.txt)");
    EXPECT_EQ(pairs[0].second, u"*.txt");
    EXPECT_EQ(pairs[1].second, u"*.*");
    d.filter = u"odd";
    EXPECT_TRUE(d.FilterPairs().empty());
}

TEST(FileDialogModel, ResolveFoldsAndKeepsRootedNames) {
    // Resolve joins a relative name to the folder and folds "..". A name that starts with a
    // backslash is rooted, with its backslashes turned to slashes, and an empty name gives the
    // folder without its trailing slash.
    EXPECT_EQ(FileDialog::Resolve(u"/a/b", u"c"), u"/a/b/c");
    EXPECT_EQ(FileDialog::Resolve(u"/a/b", u"../c"), u"/a/c");
    EXPECT_EQ(FileDialog::Resolve(u"/a/b", u"\\x\\y"), u"/x/y");
    EXPECT_EQ(FileDialog::Resolve(u"/a/b/", u""), u"/a/b");
}

// --- the terminal back end, as a person meets it ---

class TerminalFileDialogTest : public xmivtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Put("a.txt", "a");
    }
};

// A child that runs the dialog at its terminal, then prints the answer and
// the path name.
std::function<int()> DialogChild(const std::string& folder, const std::function<void(FileDialog&)>& setup) {
    // folder and setup are captured by value because the returned function outlives the arguments,
    // which are often temporaries. The dialog's answer is the function's result.
    return [folder, setup]() {
        plat::TerminalMessageBox terminal;
        FileDialog d;
        d.initialFolder = String::FromUtf8(folder);
        setup(d);
        const int answer = terminal.RunFileDialog(d);
        const std::string path = d.GetPathName().ToUtf8();
        // The leading newline keeps the result line apart from any prompt text still on the line.
        std::printf("\nANSWER %d PATH <%s>\n", answer, path.c_str());
        return answer;
    };
}

TEST_F(TerminalFileDialogTest, TypingANameAndEnterChoosesIt) {
    xmivtest::PtyChild child(DialogChild(Dir(), [](FileDialog& d) {
        d.title = u"Load Data";
        d.filter = u"Text files|*.txt|All files (*.*)|*.*|";
    }));
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("[Load Data]"));
    ASSERT_TRUE(child.WaitFor("Folder: " + Dir()));
    // A filter name gets its pattern in parentheses unless it already shows one: "Text files"
    // becomes "Text files (*.txt)", while "All files (*.*)" stays as it is.
    ASSERT_TRUE(child.WaitFor("Types: Text files (*.txt); All files (*.*)\r\n"));
    ASSERT_TRUE(child.WaitFor("File name (end of input: Cancel): "));
    child.Type("a.txt\n");
    EXPECT_EQ(child.Wait(), plat::IDOK);
    EXPECT_NE(child.Output().find("ANSWER 1 PATH <" + Native("a.txt") + ">"), std::string::npos)
        << child.Output();
}

TEST_F(TerminalFileDialogTest, EnterAloneTakesTheNameShown) {
    xmivtest::PtyChild child(DialogChild(Dir(), [](FileDialog& d) {
        d.open = false;
        d.fileName = u"new.txt";
    }));
    // A save dialog shows fileName in brackets as the default, and Enter alone takes it.
    ASSERT_TRUE(child.WaitFor("File name [new.txt]"));
    child.Type("\n");
    EXPECT_EQ(child.Wait(), plat::IDOK);
    EXPECT_NE(child.Output().find("PATH <" + Native("new.txt") + ">"), std::string::npos);
}

TEST_F(TerminalFileDialogTest, ACheckFailureAsksAgainAndEndOfInputCancels) {
    xmivtest::PtyChild child(DialogChild(Dir(), [](FileDialog& d) {
        d.flags = plat::OFN_FILEMUSTEXIST;
    }));
    ASSERT_TRUE(child.WaitFor("File name"));
    child.Type("missing.txt\n");
    // With OFN_FILEMUSTEXIST, a missing name brings a message and a pause, then the prompt again;
    // ending input there cancels.
    ASSERT_TRUE(child.WaitFor("File not found."));
    ASSERT_TRUE(child.WaitFor("Press Enter to continue: "));
    child.Type("\n");
    ASSERT_TRUE(child.WaitFor("File name"));
    child.EndInput();
    EXPECT_EQ(child.Wait(), plat::IDCANCEL);
}

TEST_F(TerminalFileDialogTest, NamesThatAreNotUtf8ComeBackByteForByte) {
    xmivtest::PtyChild child(DialogChild(Dir(), [](FileDialog& d) { d.open = false; }));
    ASSERT_TRUE(child.WaitFor("File name"));
    // A 0xFF byte is not valid UTF-8; the printed path must hold it unchanged.
    child.Type("bad\xff.txt\n");
    EXPECT_EQ(child.Wait(), plat::IDOK);
    EXPECT_NE(child.Output().find("PATH <" + Native("bad\xff.txt") + ">"), std::string::npos);
}

TEST_F(TerminalFileDialogTest, AFolderPickerEndsEachAnswerWithItsCancelButton) {
    xmivtest::PtyChild child([this]() {
        plat::TerminalMessageBox terminal;
        Listener listener;
        FileDialog d;
        d.initialFolder = Root();
        // In a folder picker, the typed "/tmp" reaches the listener as a selection, but the answer
        // is IDCANCEL.
        d.pickFolder = true;
        d.events = &listener;
        const int answer = terminal.RunFileDialog(d);
        std::printf("\nANSWER %d LAST <%s>\n", answer, listener.seen.back().c_str());
        return answer;
    });
    ASSERT_TRUE(child.WaitFor("Folder path [" + Dir() + "]"));
    child.Type("/tmp\n");
    EXPECT_EQ(child.Wait(), plat::IDCANCEL);
    EXPECT_NE(child.Output().find("LAST <selection /tmp>"), std::string::npos) << child.Output();
}

TEST(TerminalMessageBoxPty, ChoosesAButtonByNumberOrName) {
    struct Case {
        uint32_t style;
        const char* typed;
        int answer;
    };
    // "2" picks the second of Yes, No and Cancel, and "c" picks Cancel by name. Enter alone takes
    // the default button: the second one with MB_DEFBUTTON2, and the only one with MB_OK.
    const Case cases[] = {
        {plat::MB_YESNOCANCEL, "2\n", plat::IDNO},
        {plat::MB_YESNOCANCEL, "c\n", plat::IDCANCEL},
        {plat::MB_YESNO | plat::MB_DEFBUTTON2, "\n", plat::IDNO},
        {plat::MB_OK, "\n", plat::IDOK},
    };
    for (const Case& c : cases) {
        xmivtest::PtyChild child([&c]() {
            plat::TerminalMessageBox terminal;
            return terminal.Show(u"Text here", u"Caption", c.style);
        });
        ASSERT_TRUE(child.WaitFor("[Caption]")) << c.typed;
        ASSERT_TRUE(child.WaitFor(": ")) << c.typed;
        child.Type(c.typed);
        EXPECT_EQ(child.Wait(), c.answer) << c.typed;
    }
}

}  // namespace
