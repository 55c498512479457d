// Message box (180) and file dialog (181) through the recording back end:
// argument order, captions and buttons, dialog modes and defaults, flags 0
// becoming 6, filters, cancel and failure, and the actions for paths that
// are not valid UTF-16.
#include <filesystem>

#include "CommandTestSupport.h"
#include "commands/FileCommands.h"
#include "foundation/FilePathDialog.h"
#include "platform/File.h"
#include "platform/Program.h"
#include "tests/TempDir.h"

namespace {

using namespace cmdtest;
using plat::FileDialogStep;

class MessageDialogTest : public CommandTest {
protected:
    // A fixed application name makes the caption prefix predictable; the destructor restores the
    // saved name for later tests.
    MessageDialogTest() {
        savedName_ = plat::GetApplicationName();
        plat::SetApplicationName(u"RunXMIV");
    }
    ~MessageDialogTest() override { plat::SetApplicationName(savedName_); }

    // Pushes the arguments of 181 (u left out when null).
    void PushDialog(int32_t mode, const int32_t* u, std::u16string_view title,
                    std::u16string_view extension, std::u16string_view name, int32_t flags,
                    std::u16string_view filter, std::u16string_view ok = u"",
                    std::u16string_view cancel = u"") {
        Push(Str(cancel), Str(ok), Str(filter), Int(flags), Str(name), Str(extension), Str(title));
        if (u != nullptr) Push(Int(*u));
        Push(Int(mode));
    }
    xmivtest::TempDir temp;

private:
    plat::String savedName_;
};

// --- 180 ---

TEST_F(MessageDialogTest, MessageBoxCaptionsAndButtons) {
    struct Case {
        std::u16string caption;
        int32_t style;
        int answer;
        std::u16string shownCaption;
    };
    // An empty caption shows the application name alone; any other is shown as "RunXMIV -
    // caption". The style always gains MB_TOPMOST, and the pushed result is the recorded answer.
    const Case cases[] = {
        {u"", 0, plat::IDOK, u"RunXMIV"},
        {u"Note", 0, plat::IDOK, u"RunXMIV - Note"},
        {u"Ask", plat::MB_YESNO, plat::IDYES, u"RunXMIV - Ask"},
        {u"Ask", plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDNO, u"RunXMIV - Ask"},
    };
    for (const Case& c : cases) {
        // A recording box scripted with this case's answer is installed only for this loop pass.
        plat::RecordingMessageBox local({c.answer});
        plat::ScopedMessageBoxService use(&local);
        Push(Int(c.style), Str(c.caption), Str(u"The text"));
        ASSERT_EQ(Run(180), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), c.answer);
        EXPECT_EQ(Depth(), 0);
        ASSERT_EQ(local.Boxes().size(), 1u);
        EXPECT_EQ(local.Boxes()[0].text, u"The text");
        EXPECT_EQ(local.Boxes()[0].caption, c.shownCaption);
        EXPECT_EQ(local.Boxes()[0].style, static_cast<uint32_t>(c.style) | plat::MB_TOPMOST);
    }
}

TEST_F(MessageDialogTest, MessageBoxArgumentErrors) {
    // Text is on top and is an INT: it is consumed and the other two remain.
    Push(Int(0), Str(u"cap"), Int(1));
    EXPECT_EQ(Run(180), mivRC::BAD_OBJ_TYPE);  // text
    EXPECT_EQ(StackText(), "0|'cap'");
    Clear();
    // The bad caption is consumed along with the text above it, leaving the style.
    Push(Int(0), Int(1), Str(u"text"));
    EXPECT_EQ(Run(180), mivRC::BAD_OBJ_TYPE);  // caption
    EXPECT_EQ(StackText(), "0");
    Clear();
    Push(Str(u"x"), Str(u"cap"), Str(u"text"));
    EXPECT_EQ(Run(180), mivRC::BAD_OBJ_TYPE);  // style
    EXPECT_EQ(Depth(), 0);
    // Only two of the three arguments are present, and no box is shown.
    Push(Str(u"cap"), Str(u"text"));
    EXPECT_EQ(Run(180), mivRC::EMPTY_STACK);
    EXPECT_TRUE(messageBoxes.Boxes().empty());
}

// --- 181 ---

TEST_F(MessageDialogTest, OpenDialogReturnsTheChosenFile) {
    temp.Put("data.txt", "x");
    // The script moves to the temp folder, selects "data" and confirms; the result is data.txt,
    // matching the default extension "txt".
    messageBoxes.AddSteps({FileDialogStep::GoTo(temp.Root()), FileDialogStep::Select(u"data"),
                           FileDialogStep::Ok()});
    // Mode 2 opens a file; flags 0x1000 pass through as given, as do the filter and both labels.
    PushDialog(2, nullptr, u"Pick data", u"txt", u"", 0x1000, u"Text|*.txt|All|*.*|",
               u"&Load", u"&Skip");
    ASSERT_EQ(Run(181), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), temp.Path("data.txt").View());
    EXPECT_EQ(Depth(), 0);
    ASSERT_EQ(messageBoxes.Dialogs().size(), 1u);
    const auto& shown = messageBoxes.Dialogs()[0];
    EXPECT_TRUE(shown.open);
    EXPECT_FALSE(shown.pickFolder);
    EXPECT_EQ(shown.title, u"Pick data");
    EXPECT_EQ(shown.defaultExtension, u"txt");
    EXPECT_EQ(shown.flags, 0x1000u);
    EXPECT_EQ(shown.filter, u"Text|*.txt|All|*.*|");
    EXPECT_EQ(shown.okText, u"&Load");
    EXPECT_EQ(shown.cancelText, u"&Skip");
    // A successful dialog leaves no file error text.
    EXPECT_TRUE(mivLastFileErrorText.IsEmpty());
}

TEST_F(MessageDialogTest, ModesFlagsAndDefaults) {
    struct Case {
        int32_t mode;
        bool open;
        bool folder;
        std::u16string title;
        std::u16string okText;
    };
    // Mode 1 picks a folder, 2 opens, and every other value tried, 3 and -1 included, saves. An
    // empty title and an empty OK label take each mode's defaults.
    const Case cases[] = {
        {0, false, false, u"Save As", u"&Save"},
        {1, true, true, u"Select Folder", u"&Expand"},
        {2, true, false, u"Open", u"&Open"},
        {3, false, false, u"Save As", u"&Save"},
        {-1, false, false, u"Save As", u"&Save"},
    };
    for (const Case& c : cases) {
        plat::RecordingMessageBox local({plat::IDCANCEL});
        plat::ScopedMessageBoxService use(&local);
        // Cancel makes 181 succeed and push NULL.
        local.AddSteps({FileDialogStep::Cancel()});
        PushDialog(c.mode, nullptr, u"", u"", u"", 0, u"");
        ASSERT_EQ(Run(181), mivRC::SUCCESS) << c.mode;
        EXPECT_EQ(PopTyped(mivType::NUL).GetType(), mivType::NUL) << c.mode;
        EXPECT_EQ(Depth(), 0);
        ASSERT_EQ(local.Dialogs().size(), 1u);
        const auto& shown = local.Dialogs()[0];
        EXPECT_EQ(shown.open, c.open) << c.mode;
        EXPECT_EQ(shown.pickFolder, c.folder) << c.mode;
        EXPECT_EQ(shown.title, c.title) << c.mode;
        EXPECT_EQ(shown.okText, c.okText) << c.mode;
        // Flags 0 become OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT.
        EXPECT_EQ(shown.flags & 0xFFu, 6u) << c.mode;
        // No bit is set beyond folder mode's flags and the 6.
        EXPECT_EQ(shown.flags & ~(qelFilePathDialog::kFolderModeFlags | 6u), 0u) << c.mode;
    }
}

TEST_F(MessageDialogTest, FolderModeReturnsTheConfirmedFolder) {
    std::filesystem::create_directory(temp.Native("pick"));
    // In folder mode the script moves to "pick" and presses the button labelled &Done. A following
    // Yes answer to a confirmation box captioned with the title makes that folder the result.
    messageBoxes.AddSteps({FileDialogStep::GoTo(temp.Path("pick")), FileDialogStep::Cancel()});
    messageBoxes.AddAnswer(plat::IDYES);
    PushDialog(1, nullptr, u"Choose", u"", u"", 0, u"", u"", u"&Done");
    ASSERT_EQ(Run(181), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), temp.Path("pick").View());
    const auto& shown = messageBoxes.Dialogs()[0];
    EXPECT_EQ(shown.title, u"Choose");
    // Folder mode forces the OK label to &Expand but keeps the given cancel label.
    EXPECT_EQ(shown.okText, u"&Expand");
    EXPECT_EQ(shown.cancelText, u"&Done");
    EXPECT_EQ(messageBoxes.Boxes()[0].caption, u"Choose");
}

TEST_F(MessageDialogTest, ADialogThatCannotBeShownPushesNull) {
    // A dialog that fails to show still gives SUCCESS and NULL, and the 42 below is left
    // untouched.
    messageBoxes.AddSteps({FileDialogStep::Fail()});
    Push(Int(42));
    PushDialog(2, nullptr, u"", u"", u"", 0, u"");
    ASSERT_EQ(Run(181), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "42|NULL");

    // The batch back end also yields NULL for folder mode.
    plat::BatchMessageBox batch;
    plat::ScopedMessageBoxService use(&batch);
    PushDialog(1, nullptr, u"", u"", u"", 0, u"");
    ASSERT_EQ(Run(181), mivRC::SUCCESS);
    EXPECT_EQ(StackText(), "42|NULL|NULL");
}

TEST_F(MessageDialogTest, IllegalCodePointActions) {
    // A name that is not valid UTF-8 on disk: its byte 0xFF arrives as the
    // lone surrogate U+DCFF.
    const std::u16string folder(temp.Root().View());
    const std::u16string bad = folder + u"/a\xDCFF.txt";
    const std::u16string pair = folder + u"/b\xD83D\xDE00.txt";
    struct Case {
        const char* what;
        std::u16string chosen;
        bool withU;
        int32_t u;
        mivResult rc;
        std::u16string pushed;  // empty: nothing pushed
    };
    // For the lone surrogate, action 0 (also the default) writes '?', 1 writes U+FFFD, 2 drops it,
    // and 3 pushes an error message in place of the path. With the high bit set and action 2 the
    // result is the same as plain 2. Action 4 returns 33, pushes nothing and sets the error text.
    // An unknown action is refused, but only when the path has a lone surrogate; a valid pair
    // passes with action 9.
    const Case cases[] = {
        {"default action 0", bad, false, 0, mivRC::SUCCESS, folder + u"/a?.txt"},
        {"action 0", bad, true, 0, mivRC::SUCCESS, folder + u"/a?.txt"},
        {"action 1", bad, true, 1, mivRC::SUCCESS, folder + u"/a\xFFFD.txt"},
        {"action 2", bad, true, 2, mivRC::SUCCESS, folder + u"/a.txt"},
        {"action 3", bad, true, 3, mivRC::SUCCESS,
         u"Error: File path '" + folder + u"/a?.txt' contains illegal Unicode code points at '?'."},
        {"short form first, then action 2", bad, true, static_cast<int32_t>(0x80000002u),
         mivRC::SUCCESS, folder + u"/a.txt"},
        {"action 4", bad, true, 4, 33u, u""},
        {"unknown action", bad, true, 9, mivRC::BAD_OBJ_VAL, u""},
        {"valid pair, unknown action", pair, true, 9, mivRC::SUCCESS, pair},
    };
    for (const Case& c : cases) {
        plat::RecordingMessageBox local;
        plat::ScopedMessageBoxService use(&local);
        local.AddSteps({FileDialogStep::Select(plat::String(c.chosen)), FileDialogStep::Ok()});
        // Stale text checks that each case either clears the error text or rewrites it.
        mivLastFileErrorText = u"stale";
        // OFN_NOVALIDATE is passed in the flags, and the chosen path is scripted as the selection.
        PushDialog(0, c.withU ? &c.u : nullptr, u"", u"", u"", plat::OFN_NOVALIDATE, u"");
        ASSERT_EQ(Run(181), c.rc) << c.what;
        if (c.pushed.empty()) {
            EXPECT_EQ(Depth(), 0) << c.what;
        } else {
            EXPECT_EQ(PopStr(), c.pushed) << c.what;
        }
        if (c.rc == 33u) {
            // The error text names the path in its '?' form and carries the code 33.
            EXPECT_NE(mivLastFileErrorText.Find(folder + u"/a?.txt"), -1)
                << mivLastFileErrorText.ToUtf8();
            EXPECT_NE(mivLastFileErrorText.Find(u"(33)"), -1) << mivLastFileErrorText.ToUtf8();
        } else {
            EXPECT_TRUE(mivLastFileErrorText.IsEmpty()) << c.what;
        }
        EXPECT_EQ(local.Overruns(), 0) << c.what;
        Clear();
    }
}

TEST_F(MessageDialogTest, FileDialogArgumentErrors) {
    // The arguments bottom first: cancel, ok, filter, flags, name, ext,
    // title, [u], mode; "s" a STR, "i" an INT; one of them of the wrong
    // type (an INT in the title's place is taken as u).
    struct Case {
        const char* what;
        const char* args;
        size_t left;
    };
    // Objects are taken from the top down, and the bad one is consumed with those above it. "mode"
    // fails at the top and leaves 7. In "title (after u)" mode and u are INTs and the INT title is
    // third, leaving 6.
    const Case cases[] = {
        {"mode", "sssissss", 7},        {"title (after u)", "sssissiii", 6},
        {"extension", "sssisisi", 5},   {"file name", "sssiissi", 4},
        {"flags", "sssssssi", 3},       {"filter", "ssiisssi", 2},
        {"ok label", "sisisssi", 1},    {"cancel label", "ississsi", 0},
    };
    for (const Case& c : cases) {
        for (const char* a = c.args; *a; ++a) {
            if (*a == 's') {
                Push(Str(u""));
            } else {
                Push(Int(2));
            }
        }
        EXPECT_EQ(Run(181), mivRC::BAD_OBJ_TYPE) << c.what;
        EXPECT_EQ(static_cast<size_t>(Depth()), c.left) << c.what;
        Clear();
    }
    // A mode alone lacks the other arguments, and no dialog is shown.
    Push(Int(2));
    EXPECT_EQ(Run(181), mivRC::EMPTY_STACK);
    EXPECT_TRUE(messageBoxes.Dialogs().empty());
}

}  // namespace
