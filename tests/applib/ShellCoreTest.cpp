// The shell core: start-up checks, version level, single instance, the
// settings and inclusion-directories files, script command lines, script
// running and the texts of the error report.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "applib/AboutDlg.h"
#include "applib/DebugWindows.h"
#include "applib/ShellCore.h"
#include "commands/FileCommands.h"
#include "engine/DebugRecording.h"
#include "engine/VersionLevel.h"
#include "foundation/Utilities.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WindowService.h"

using xmivtest::TempDirTest;

namespace plat {
// Google Test finds this overload through the argument's namespace and uses it to print any
// plat::String in a failed expectation, as quoted UTF-8 instead of raw bytes.
void PrintTo(const String& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }
}  // namespace plat

// Bytes that no text reader takes: a zero 16-bit unit, no valid UTF-8, a
// 32-bit unit above U+10FFFF and bytes that code page 1252 lacks.
static const std::string kBinary("\x81\x8D\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 10);

namespace {

// A shell whose messages are kept.
class TestShell : public aShellApp {
public:
    // Takes the settings by value and moves them into the base, so a caller can pass a temporary
    // built by WithModule without a copy being kept.
    explicit TestShell(aShellSettings settings = aShellSettings::Library())
        : aShellApp(std::move(settings)) {}
    // Keeps every message in call order instead of passing it on, so tests can compare the exact
    // texts and count them.
    void LogMessage(const plat::String& text) override { logged.push_back(text); }
    std::vector<plat::String> logged;
};

// Works on its own copy of the settings and changes only the version module, so a test can point
// the version check at a registered or an unregistered record while keeping the other library
// settings.
aShellSettings WithModule(aShellSettings s, const char16_t* module) {
    s.versionModule = module;
    return s;
}

class ShellCore : public TempDirTest {
protected:
    // Declared before scoped_ because scoped_ takes its address: members are built in declaration
    // order and destroyed in reverse, so the recorder outlives the service that points to it.
    plat::RecordingMessageBox boxes_;
    // Installs the recording message box service for the fixture's whole lifetime, so each box a
    // shell shows lands in boxes_ and none waits for a person.
    plat::ScopedMessageBoxService scoped_{&boxes_};
};

}  // namespace

TEST(ShellVersionTable, FileVersionBySystemKind) {
    using S = aShellSettings;
    // One file version per case, with the system kinds its table accepts and refuses. In the
    // library table 3.0.6 refuses kinds -1 and 1 to 5, while 4.0.6 accepts every listed kind. In
    // the program table 2.0.6 refuses 2 and 5, while 3.1.6 accepts -1, 1 and 5.
    struct Case {
        S::SystemTable table;
        uint16_t major, minor, third;
        std::vector<int> accepted, refused;
    } cases[] = {
        {S::kLibraryTable, 3, 0, 6, {0, 6, 7, 8, 9}, {-1, 1, 2, 3, 4, 5}},
        {S::kLibraryTable, 1, 0, 6, {0, 6, 9}, {5}},
        {S::kLibraryTable, 4, 0, 6, {-1, 0, 1, 5, 9}, {}},
        {S::kLibraryTable, 3, 0, 3, {-1, 1, 5}, {}},
        {S::kProgramTable, 1, 0, 3, {0, 3, 4, 9}, {-1, 1, 2}},
        {S::kProgramTable, 3, 0, 6, {0, 6, 8}, {-1, 1, 3, 5}},
        {S::kProgramTable, 2, 0, 6, {0, 6}, {2, 5}},
        {S::kProgramTable, 3, 1, 6, {-1, 1, 5}, {}},
    };
    // Each check names the version and the kind, so a failure shows which pair the table answered
    // wrongly.
    for (const Case& c : cases) {
        for (int kind : c.accepted)
            EXPECT_TRUE(aShellApp::SystemAccepted(c.table, c.major, c.minor, c.third, kind))
                << c.major << "." << c.minor << "." << c.third << " kind " << kind;
        for (int kind : c.refused)
            EXPECT_FALSE(aShellApp::SystemAccepted(c.table, c.major, c.minor, c.third, kind))
                << c.major << "." << c.minor << "." << c.third << " kind " << kind;
    }
}

TEST_F(ShellCore, VersionRecordCheckAndLanguage) {
    aLoadStringTables();
    TestShell missing(WithModule(aShellSettings::Library(), u"NoRecord"));
    // The failed check shows exactly one box; the counts checked further down rely on it being the
    // only one.
    EXPECT_FALSE(missing.CheckVersionBlock());
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, aShellSettings::Library().versionMissing);
    EXPECT_EQ(boxes_.Boxes()[0].caption, u"AppXMIV");
    EXPECT_EQ(boxes_.Boxes()[0].style, 0x42010u);
    // Without a record the language is taken as "ena".
    EXPECT_TRUE(missing.CheckLanguage(u"ena"));
    EXPECT_FALSE(missing.CheckLanguage(u"enu"));

    // After a record is registered under the module name, the same check passes and shows no
    // further box: the count stays at 1.
    aRegisterVersionRecord(u"ShellTest", u"Test", u"ShellTest");
    TestShell shell(WithModule(aShellSettings::Library(), u"ShellTest"));
    EXPECT_TRUE(shell.CheckVersionBlock());  // this system's probe answers 0
    EXPECT_TRUE(shell.CheckLanguage(u"ena"));
    EXPECT_FALSE(shell.CheckLanguage(u"eng"));
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    // Passing nullptr removes the record again, so later tests that use this name see no record.
    plat::RegisterVersionRecord(u"ShellTest", nullptr);
}

TEST_F(ShellCore, SetVersionLevel) {
    // Every case runs on this one shell and on the process-wide level settings. A refused level,
    // 4.0 or 3.1, leaves all values as the previous case set them: 3, 2, 1, 3. The case order
    // therefore matters.
    TestShell shell(WithModule(aShellSettings::Library(), u"NoRecord"));
    struct Case {
        int32_t major, minor;
        bool ok;
        int32_t storedMajor, packKind, packOption, engineLevel;
    } cases[] = {
        {1, 0, true, 1, 2, 0, 1},
        {2, 0, true, 2, 2, 0, 2},
        {3, 0, true, 3, 2, 1, 3},
        {4, 0, false, 3, 2, 1, 3},
        {3, 1, false, 3, 2, 1, 3},
        {-1, -1, true, 3, 2, 1, 3},  // no record: 3.0
    };
    for (const Case& c : cases) {
        // Each call is checked against the stored major, the pack header kind and option, and the
        // engine level; the pack option becomes 1 only at level 3.
        EXPECT_EQ(shell.SetVersionLevel(c.major, c.minor), c.ok) << c.major << "." << c.minor;
        EXPECT_EQ(shell.versionMajor, c.storedMajor);
        EXPECT_EQ(qelPackSettings::Instance().headerKind, c.packKind);
        EXPECT_EQ(qelPackSettings::Instance().option, c.packOption);
        EXPECT_EQ(mivTheVersionLevel.GetLevel(), c.engineLevel);
        EXPECT_EQ(aLevelSettings::Instance().level, c.engineLevel);
    }
    // Neither refused level showed a box: SetVersionLevel answers only through its result.
    EXPECT_TRUE(boxes_.Boxes().empty());
    // Puts the shared level settings back to 3.0, so tests that run later do not inherit an
    // earlier case's state.
    shell.SetVersionLevel(3, 0);
}

TEST_F(ShellCore, SingleInstance) {
    // Points the lock at the test's own folder, so this test neither meets nor leaves a lock that
    // another run could see.
    plat::SetInstanceLockFolder(Root());
    TestShell first;
    TestShell second;
    // Neither exclusive: both run.
    EXPECT_TRUE(first.CheckSingleInstance(false));
    EXPECT_TRUE(second.CheckSingleInstance(false));
    // An exclusive one holds the lock; every later one is refused, in this
    // process too (the lock is held until the process ends).
    EXPECT_TRUE(first.CheckSingleInstance(true));
    // Three refusals follow, and each one shows a box; this is why exactly three boxes are
    // expected below.
    EXPECT_FALSE(second.CheckSingleInstance(false));
    EXPECT_FALSE(second.CheckSingleInstance(true));
    EXPECT_FALSE(first.CheckSingleInstance(true));
    ASSERT_EQ(boxes_.Boxes().size(), 3u);
    EXPECT_EQ(boxes_.Boxes()[0].text, aShellSettings::Library().alreadyRunning);
    // The runner's lock is another one.
    TestShell runner(aShellSettings::Runner());
    // Runner settings name a lock other than the library's, so an exclusive runner succeeds while
    // first still holds its lock.
    EXPECT_TRUE(runner.CheckSingleInstance(true));
    // An empty String puts the lock folder back to its default for later tests.
    plat::SetInstanceLockFolder(plat::String());
}

TEST_F(ShellCore, SettingsAndInclusionDirectories) {
    TestShell shell;
    shell.settingsPath = Path("RunXMIV.ini");
    // A missing settings file: empty values, the list stays as it was.
    EXPECT_EQ(shell.GetSetting(u"Settings", u"IncDirs"), u"");
    EXPECT_TRUE(shell.ReadInclusionDirectories());
    EXPECT_EQ(shell.incDirs.GetCount(), 0);

    // UTF-16 with a byte-order mark and CR LF: one entry per non-empty
    // line; comments and blank lines go; missing folders stay.
    std::string utf16 = "\xFF\xFE";
    // Builds UTF-16LE by pairing each ASCII byte with a zero byte after the FF FE mark. Of the
    // five lines, "  inc/one" loses its leading blanks, the comment line and the blank lines are
    // dropped, and "/no/such/folder " keeps its trailing blank. Two entries remain.
    for (char ch : std::string("  inc/one\r\n\r\n   * a comment\r\n    \r\n/no/such/folder \r\n"))
        utf16 += std::string{ch, '\0'};
    Put("dirs.txt", utf16);
    Put("RunXMIV.ini", "[Settings]\nIncDirs=" + Native("dirs.txt") + "\n");
    EXPECT_TRUE(shell.ReadInclusionDirectories());
    ASSERT_EQ(shell.incDirs.GetCount(), 2);
    EXPECT_EQ(shell.incDirs.GetString(0), u"inc/one");
    EXPECT_EQ(shell.incDirs.GetString(1), u"/no/such/folder ");
    EXPECT_TRUE(shell.logged.empty());

    // A line naming an existing file stops the reading there.
    Put("afile", "x");
    // A plain 8-bit file without a mark is read too. Its second line names an existing file, so
    // the read fails and logs one message naming both paths.
    Put("dirs2.txt", "first\n" + Native("afile") + "\nlast\n");
    shell.incDirsPath = Path("dirs2.txt");
    EXPECT_FALSE(shell.ReadInclusionDirectories());
    ASSERT_EQ(shell.logged.size(), 1u);
    EXPECT_EQ(shell.logged[0], plat::String::Format(
                                   u"The file path (%s) specified inside the inclusion directories "
                                   u"file (%s) is not a directory path specification.",
                                   Path("afile"), Path("dirs2.txt")));

    // A missing file and a binary file.
    shell.incDirsPath = Path("missing.txt");
    // A missing file and an unreadable kBinary each make the read fail with a logged message only;
    // the check on boxes below shows that none of the three failures showed a box.
    EXPECT_FALSE(shell.ReadInclusionDirectories());
    EXPECT_EQ(shell.logged.back(),
              u"Cannot open the specified inclusion directories file (" + Path("missing.txt") + u").");
    Put("binary.txt", kBinary);
    shell.incDirsPath = Path("binary.txt");
    EXPECT_FALSE(shell.ReadInclusionDirectories());
    EXPECT_NE(shell.logged.back().Find(u"appears to be a binary file"), -1);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(ShellCore, LoaderSearchInLoadDir) {
    TestShell shell;
    shell.settingsPath = Path("RunXMIV.ini");
    Put("RunXMIV.ini", "[Settings]\nLoadDir=" + Native("loaders") + "\n");
    ASSERT_EQ(mkdir(Native("loaders").c_str(), 0700), 0);
    plat::String path;
    // Nothing in the program folder of the test, the current folder or the
    // load folder.
    if (!shell.FindLoaderScript(path)) {
        // This body runs only when no loader script was found in the earlier folders; a failed
        // search leaves the path empty.
        EXPECT_EQ(path, u"");
        Put("loaders/RunXMIV.bmiv", "x");
        ASSERT_TRUE(shell.FindLoaderScript(path));
        EXPECT_EQ(path, Path("loaders/RunXMIV.bmiv"));
        // The source is taken before the compiled form in one folder.
        Put("loaders/runxmiv.XMIV", "x");
        // When both forms lie in one folder, the source form is returned, under the file's own
        // spelling of the name, "runxmiv.XMIV".
        ASSERT_TRUE(shell.FindLoaderScript(path));
        EXPECT_EQ(path, Path("loaders/runxmiv.XMIV"));
    }
}

TEST(ShellScriptList, NamesAndArguments) {
    TestShell library;
    TestShell runner(aShellSettings::Runner());
    struct Case {
        // Each line is parsed by both shells, which differ only in how a closing quote after a
        // backslash is handled. For 'ends\', the library drops the backslash and gives "ends",
        // while the runner keeps it and gives "ends\". An unknown escape, as in "bad\q", leaves
        // the whole argument undecoded, quotes included.
        const char16_t* line;
        const char16_t* name;
        const char16_t* libraryArgument;
        const char16_t* runnerArgument;
    } cases[] = {
        {u"a.xmiv", u"a.xmiv", u"", u""},
        {u"a.xmiv one two", u"a.xmiv", u"one two", u"one two"},
        {u"'my dir/a b.xmiv'  'it\\'s'", u"my dir/a b.xmiv", u"it's", u"it's"},
        {u"\"q.xmiv\"\t\"tab\\there\"", u"q.xmiv", u"tab\there", u"tab\there"},
        {u"x.xmiv \"bad\\q\"", u"x.xmiv", u"\"bad\\q\"", u"\"bad\\q\""},
        // A final backslash: the library drops it, the runner keeps it.
        {u"x.xmiv 'ends\\'", u"x.xmiv", u"ends", u"ends\\"},
        {u"x.xmiv 'ends\\ '", u"x.xmiv", u"ends\\", u"ends\\"},
        {u"x.xmiv 'it\\'s\\'", u"x.xmiv", u"it's", u"it's\\"},
    };
    for (const Case& c : cases) {
        // AddScriptLine appends to the lists, so they are cleared before each case to keep index 0
        // pointing at this case's entry.
        library.scriptNames.clear();
        library.scriptArguments.clear();
        runner.scriptNames.clear();
        runner.scriptArguments.clear();
        library.AddScriptLine(c.line);
        runner.AddScriptLine(c.line);
        const std::string what = plat::String(c.line).ToUtf8();
        ASSERT_EQ(library.scriptNames.size(), 1u);
        EXPECT_EQ(library.scriptNames[0], c.name) << what;
        EXPECT_EQ(library.scriptArguments[0], c.libraryArgument) << what;
        EXPECT_EQ(runner.scriptArguments[0], c.runnerArgument) << what;
    }
    // Decoding on its own: a single-quoted text ending in a bare backslash.
    EXPECT_EQ(library.DecodeArgument(u"'abc\\ '"), u"abc\\");
    EXPECT_EQ(runner.DecodeArgument(u"'abc\\ '"), u"abc\\");
    EXPECT_EQ(library.DecodeArgument(u"'abc\\x'"), u"abc\\x");
    EXPECT_EQ(library.DecodeArgument(u"'abc\\'"), u"abc");
    EXPECT_EQ(runner.DecodeArgument(u"'abc\\'"), u"abc\\");
    EXPECT_EQ(library.DecodeArgument(u"'abc \\'"), u"abc ");
    // The lists of several lines keep their order.
    const char16_t* lines[] = {u"one.xmiv 1", u"two.xmiv 2", nullptr};
    library.scriptNames.clear();
    library.scriptArguments.clear();
    // The array ends at its nullptr element. Each line is split as AddScriptLine splits it, and
    // the results are kept in array order.
    library.SetScriptList(lines);
    EXPECT_EQ(library.scriptNames, (std::vector<plat::String>{u"one.xmiv", u"two.xmiv"}));
    EXPECT_EQ(library.scriptArguments, (std::vector<plat::String>{u"1", u"2"}));
}

TEST_F(ShellCore, CompleteScriptNameByDebugging) {
    TestShell shell;
    Put("s.xmiv", "x");
    Put("s.bmiv", "x");
    Put("only.xmiv", "x");
    // Without debugging, the compiled .bmiv form is taken before the .xmiv source; with kDebug
    // set, the source wins. A name with only one form, such as "only", gets that form either way.
    EXPECT_EQ(shell.CompleteScriptName(Path("s")), Path("s.bmiv"));
    shell.flags |= aShellApp::kDebug;
    EXPECT_EQ(shell.CompleteScriptName(Path("s")), Path("s.xmiv"));
    shell.flags = 0;
    EXPECT_EQ(shell.CompleteScriptName(Path("only")), Path("only.xmiv"));
    // A name with an extension stays as it is, existing or not.
    EXPECT_EQ(shell.CompleteScriptName(Path("s.txt")), Path("s.txt"));
    EXPECT_EQ(shell.CompleteScriptName(Path("none")), Path("none"));
}

TEST_F(ShellCore, RunScriptsAndStopAtTheFirstFailure) {
    TestShell shell;
    // The engine must be connected before any script can run.
    shell.ConnectEngine();
    Put("one.miv", "custom 17 0;\n");
    Put("fail.miv", "custom 17 196611;\n");
    Put("never.miv", "xyz;\n");
    Put("binary.bin", kBinary);
    shell.AddScriptLine(Path("one.miv") + u" arg");
    shell.AddScriptLine(Path("fail.miv"));
    shell.AddScriptLine(Path("never.miv"));
    // The run stops at fail.miv, so never.miv, which is not valid code, is never reached. The
    // value that fail.miv passes to custom 17 is 0x30003 in hex, and the run returns that same
    // value as its result.
    EXPECT_EQ(shell.RunListedScripts(), 0x30003u);
    // The argument of each script was pushed.
    auto& stack = shell.Interpreter().GetObjectStack();
    // The "arg" given after one.miv was left on the object stack, so the stack holds at least one
    // item.
    ASSERT_GE(stack.GetCount(), 1);
    EXPECT_EQ(shell.FailurePlace(), u"File: " + Path("fail.miv") + u", line 1");

    // A file that is no script: application error 20 naming it, once.
    EXPECT_EQ(shell.RunScriptFile(Path("binary.bin"), nullptr), aShellApp::kNoScriptFile);
    // ErrorText takes the file name for code 20 from filesWithoutCode. Once that list is cleared,
    // the same code gives empty parentheses.
    bool exitMark = false, quiet = false;
    EXPECT_EQ(shell.ErrorText(aShellApp::kNoScriptFile, exitMark, quiet),
              u"Application Error (APPXMIV:20): The file (" + Path("binary.bin") +
                  u") does not contain valid XMIV code.");
    shell.filesWithoutCode.clear();
    EXPECT_EQ(shell.ErrorText(aShellApp::kNoScriptFile, exitMark, quiet),
              u"Application Error (APPXMIV:20): The file () does not contain valid XMIV code.");
}

TEST(ShellErrorText, ByKindOfCode) {
    TestShell shell;
    bool exitMark = false, quiet = false;
    // exitMark and quiet are never reset between calls. Each expectation therefore reads what the
    // latest call left, and the false exitMark after 0x80030001 shows that ErrorText clears a mark
    // the earlier calls had set.
    EXPECT_EQ(shell.ErrorText(0, exitMark, quiet), u"");
    EXPECT_FALSE(exitMark);
    EXPECT_EQ(shell.ErrorText(0x8000FFFF, exitMark, quiet), u"");
    EXPECT_TRUE(quiet);
    EXPECT_EQ(shell.ErrorText(0x80030004, exitMark, quiet), u"");
    EXPECT_TRUE(exitMark);
    EXPECT_EQ(shell.ErrorText(0x80030010, exitMark, quiet), u"");
    EXPECT_TRUE(exitMark);
    EXPECT_EQ(shell.ErrorText(0x0000FFEB, exitMark, quiet),
              u"Application Error (APPXMIV:21): Inclusion file error - see error log for details.");
    EXPECT_EQ(shell.ErrorText(0x00030004, exitMark, quiet), u"Syntax error (MIV:4): BAD_OBJ_TYPE");
    // For code 13, the text comes straight from the engine's last file error text.
    mivLastFileErrorText = u"The file x cannot be read.";
    EXPECT_EQ(shell.ErrorText(13, exitMark, quiet), u"The file x cannot be read.");
    // The general rule: the family text of the message library, or the
    // number alone when there is none.
    EXPECT_NE(shell.ErrorText(0x80030001, exitMark, quiet), u"");
    EXPECT_FALSE(exitMark);
    EXPECT_NE(shell.ErrorText(0x00050007, exitMark, quiet), u"");
    TestShell runner(aShellSettings::Runner());
    runner.filesWithoutCode.push_back(u"f.bin");
    // Runner settings give the same message under the "APP" prefix instead of "APPXMIV".
    EXPECT_EQ(runner.ErrorText(0x0000FFEC, exitMark, quiet),
              u"Application Error (APP:20): The file (f.bin) does not contain valid XMIV code.");
}

TEST(ShellDebugging, DebugSymbolOnceWhileOn) {
    TestShell shell;
    // Each predefined name is added with a leading blank, which is why the text starts with "
    // ONE".
    shell.extraDefinitions = u"ONE TWO";
    shell.ConnectEngine();
    auto names = [&] { return shell.Translator().predefinedNames.Text(); };
    EXPECT_EQ(names(), u" ONE TWO");
    // A second SetDebug(true) does not add _DEBUG twice, and a second SetDebug(false) changes
    // nothing; toggling on, off and on again leaves exactly one _DEBUG.
    shell.SetDebug(true);
    shell.SetDebug(true);
    EXPECT_EQ(names(), u" ONE TWO _DEBUG");
    EXPECT_TRUE(shell.IsDebugOn());
    shell.SetDebug(false);
    EXPECT_EQ(names(), u" ONE TWO");
    shell.SetDebug(false);
    EXPECT_FALSE(shell.IsDebugOn());
    shell.SetDebug(true);
    shell.SetDebug(false);
    shell.SetDebug(true);
    EXPECT_EQ(names(), u" ONE TWO _DEBUG");
}

namespace {

// A shell whose debugger is driven by a recording presenter; `during` runs
// at the first pause (before the queue is consulted).
class DebugShell : public TestShell {
public:
    class Presenter : public aDebugPresenter {
    public:
        explicit Presenter(DebugShell& shell) : shell_(shell) {}
        // Hands every pump and pause change on to recorder, whose queued keys decide the
        // debugger's next action. Before that, `during` runs once, at the first pump that finds
        // the dialog paused.
        void Pump(mivDebugDialog& dialog, int milliseconds) override {
            if (shell_.during && dialog.IsPaused()) {
                // The callback is moved out and the member set to null before the call, so a pump
                // started from inside the callback cannot run it a second time.
                auto once = std::move(shell_.during);
                shell_.during = nullptr;
                once();
            }
            shell_.recorder.Pump(dialog, milliseconds);
        }
        void PausedChanged(mivDebugDialog& dialog, bool shown) override {
            shell_.recorder.PausedChanged(dialog, shown);
        }

    private:
        DebugShell& shell_;
    };
    // The shell calls this when debugging is switched on, so each DebugShell's debugger is driven
    // by its own recorder.
    std::unique_ptr<aDebugPresenter> CreateDebugPresenter() override {
        return std::make_unique<Presenter>(*this);
    }
    mivRecordingDebugView recorder;
    // Empty unless a test sets it; Pump empties it the first time it runs.
    std::function<void()> during;
};

}  // namespace

TEST_F(ShellCore, DebuggingOnFillsTheSlotAndAnAbortEndsWithTheScript) {
    DebugShell shell;
    shell.ConnectEngine();
    Put("a.miv", "1; 2; 3;\n");
    shell.SetDebug(true);
    ASSERT_NE(shell.GetDebugDialog(), nullptr);
    // While debugging is on, the engine's global debug slot holds the same dialog the shell
    // reports.
    EXPECT_EQ(mivDebugSlot, shell.GetDebugDialog());
    shell.recorder.Push(mivRecordingDebugView::Key::Step);
    shell.recorder.Push(mivRecordingDebugView::Key::Abort);
    // Step and then Abort are played at the pauses, so this script ends with ABORT.
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), mivRC::ABORT);
    // The next script is not aborted too.
    EXPECT_FALSE(shell.GetDebugDialog()->IsAborting());
    shell.recorder.Push(mivRecordingDebugView::Key::SilentContinue);
    // SilentContinue lets the whole script run, so it returns 0.
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
    // The trace viewer followed the script's tokens.
    EXPECT_GE(shell.GetTraceViewer().CountTexts(), 2);
    shell.SetDebug(false);
    // Switching debugging off clears both the shell's dialog and the global slot.
    EXPECT_EQ(shell.GetDebugDialog(), nullptr);
    EXPECT_EQ(mivDebugSlot, nullptr);
}

TEST_F(ShellCore, DebuggingOffDuringAPauseAbortsInstead) {
    DebugShell shell;
    shell.ConnectEngine();
    Put("a.miv", "1; 2; 3;\n");
    shell.SetDebug(true);
    // The switch-off happens inside the first pause, while the script is still running. The script
    // is aborted, and debugging stays on until a later SetDebug(false) made after the run.
    shell.during = [&] { shell.SetDebug(false); };
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), mivRC::ABORT);
    EXPECT_TRUE(shell.IsDebugOn());
    shell.SetDebug(false);
    EXPECT_FALSE(shell.IsDebugOn());
    EXPECT_EQ(mivDebugSlot, nullptr);
    // Without debugging the script runs through.
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
}

namespace {

// Modeless windows whose pump plays clicks and looks into the "MIV Debug"
// window as a person would; a pause with nothing left to play presses
// Continue, so the test never hangs.
class PumpingWindows : public plat::RecordingWindows {
public:
    bool ShowModeless(plat::Dialog& dialog) override {
        RecordingWindows::ShowModeless(dialog);
        // The two dialogs are told apart by their ids; the test reads 101 as the "MIV Debug"
        // window and 102 as the source viewer.
        if (dialog.Id() == 101) debug = &dialog;
        if (dialog.Id() == 102) viewer = &dialog;
        return true;
    }
    void Pump() override {
        ++pumps;
        // Nothing is played until the debug window is open and its paused label is visible, that
        // is, until the script has stopped at a pause.
        if (debug == nullptr || debug->Ended()) return;
        const plat::Window* label = debug->Item(aWindowDebugPresenter::kPausedLabel);
        if (label == nullptr || !label->IsVisible()) return;
        // With no clicks left, Continue is pressed, so the run always ends even when a test queued
        // too few steps.
        if (clicks.empty()) {
            debug->Command(aWindowDebugPresenter::kContinue);
            return;
        }
        // The click is moved out and popped from the queue before it runs, so the queue is already
        // in its next state during the call.
        const std::function<void(plat::Dialog&)> step = std::move(clicks.front());
        clicks.pop_front();
        step(*debug);
    }
    std::deque<std::function<void(plat::Dialog&)>> clicks;
    plat::Dialog* debug = nullptr;
    plat::Dialog* viewer = nullptr;
    int pumps = 0;
};

class WindowDebugShell : public TestShell {
public:
    std::unique_ptr<aDebugPresenter> CreateDebugPresenter() override {
        // Uses the real window presenter, so the debugger is driven only through PumpingWindows
        // clicks.
        return std::make_unique<aWindowDebugPresenter>();
    }
};

}  // namespace

TEST_F(ShellCore, DebugWindowsStepLookAtTheStackAndContinue) {
    PumpingWindows windows;
    plat::ScopedWindowService scopedWindows(&windows);
    WindowDebugShell shell;
    shell.ConnectEngine();
    Put("a.miv", "1; 2;\n[* note *] 3; 4;\n");
    shell.SetDebug(true);
    ASSERT_NE(windows.debug, nullptr);
    ASSERT_NE(windows.viewer, nullptr);
    EXPECT_EQ(windows.debug->GetText(), u"MIV Debug");
    std::vector<plat::String> stacks;
    std::vector<plat::String> rtf;
    // Each step presses Step, then records the stack text and the viewer's rich text at that
    // pause, for the checks below.
    auto step = [&](plat::Dialog& d) {
        d.Command(aWindowDebugPresenter::kStep);
        stacks.push_back(d.ItemText(aWindowDebugPresenter::kStack));
        rtf.push_back(windows.viewer->ItemText(aWindowDebugPresenter::kSourceText));
    };
    // Four Step clicks are queued; the pause after them finds none left, so the pump presses
    // Continue and the script runs to the end.
    for (int n = 0; n < 4; ++n) windows.clicks.push_back(step);
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
    // Three steps reach the script's 1 (the viewer marks it in bold on
    // grey); at the next pause it lies on the script's argument.
    ASSERT_EQ(stacks.size(), 4u);
    EXPECT_EQ(stacks[3].View(), u"1\r\n\u00AB\u00BB\r\n");
    EXPECT_NE(rtf[2].View().find(u"{\\b\\cf3\\highlight4 1}"), std::u16string_view::npos)
        << rtf[2].ToUtf8();
    EXPECT_NE(rtf[2].View().find(u"{\\cf1\\highlight2 [* note *]}"), std::u16string_view::npos)
        << rtf[2].ToUtf8();
    EXPECT_EQ(windows.viewer->GetText(), u"SOURCE");
    const plat::String actions = windows.debug->ItemText(aWindowDebugPresenter::kActions);
    // Once the run ends, the actions list holds the executed integer and the FINISH line, and the
    // return code field reads SUCCESS.
    EXPECT_NE(actions.View().find(u"  0  EXEC: INT:4\r\n"), std::u16string_view::npos);
    EXPECT_NE(actions.View().find(u"*** FINISH ***"), std::u16string_view::npos);
    EXPECT_EQ(windows.debug->ItemText(aWindowDebugPresenter::kReturnCode), u"SUCCESS");
    // Closing the viewer beeps and leaves it open.
    windows.viewer->Command(2);
    // The viewer stays open after command 2, so it is still there when SetDebug(false) closes the
    // debugger.
    EXPECT_FALSE(windows.viewer->Ended());
    shell.SetDebug(false);
    EXPECT_EQ(mivDebugSlot, nullptr);
}

// Do runs the line of the command field that holds the caret (blank lines
// counted), as the window reports it.
TEST_F(ShellCore, DebugWindowsDoRunsTheCaretsLine) {
    PumpingWindows windows;
    plat::ScopedWindowService scopedWindows(&windows);
    WindowDebugShell shell;
    shell.ConnectEngine();
    Put("a.miv", "1;\n");
    shell.SetDebug(true);
    ASSERT_NE(windows.debug, nullptr);
    plat::String stack;
    windows.clicks.push_back([&](plat::Dialog& d) {
        d.SetItemText(aWindowDebugPresenter::kCommand, u"1111;\n\n2222;\n3333;");
        d.Item(aWindowDebugPresenter::kCommand)->SetCaretLine(2);
        d.Command(aWindowDebugPresenter::kDo);
        stack = d.ItemText(aWindowDebugPresenter::kStack);
    });
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
    EXPECT_NE(stack.View().find(u"2222"), std::u16string_view::npos) << stack.ToUtf8();
    EXPECT_EQ(stack.View().find(u"1111"), std::u16string_view::npos) << stack.ToUtf8();
    EXPECT_EQ(stack.View().find(u"3333"), std::u16string_view::npos) << stack.ToUtf8();
    shell.SetDebug(false);
}

TEST(ShellAbout, IdentificationFromTheRecord) {
    aLoadStringTables();
    aRegisterVersionRecord(u"AboutTest", u"About test program", u"AboutTest");
    plat::RecordingWindows windows;
    plat::ScopedWindowService scoped(&windows);
    aAboutDlg about(u"AboutTest", u"AboutTest", false);
    auto dialog = about.MakeDialog();
    // The step runs inside DoModal, while the dialog is shown. It checks the texts filled from the
    // registered record, then presses Close, which makes DoModal return IDOK.
    windows.AddStep([](plat::Dialog& d) {
        EXPECT_EQ(d.GetText(), u"About: AboutTest");
        EXPECT_EQ(d.ItemText(aAboutDlg::kDescription), u"About test program");
        EXPECT_EQ(d.ItemText(aAboutDlg::kVersionLine), u"Version 3-0");
        EXPECT_EQ(d.ItemText(aAboutDlg::kFileIdentification), u"3.0.6.3081");
        EXPECT_EQ(d.ItemText(aAboutDlg::kProgramIdentification), u"3-0-6-ena");
        EXPECT_EQ(d.ItemText(aAboutDlg::kProgramVersion), u"3-0");
        EXPECT_EQ(d.ItemText(aAboutDlg::kLanguage), u"English (Australian)");
        EXPECT_EQ(d.ItemText(aAboutDlg::kTrademarks), aAboutDlg::kTrademarkNotice);
        EXPECT_FALSE(d.Item(aAboutDlg::kCancel)->IsVisible());
        EXPECT_FALSE(d.Item(aAboutDlg::kLicence)->IsVisible());
        d.Command(aAboutDlg::kClose);
    });
    EXPECT_EQ(dialog->DoModal(), plat::IDOK);
    EXPECT_EQ(windows.Overruns(), 0);

    // Without a record the values stay unavailable.
    aAboutDlg missing(u"Nothing", u"NoRecord", false);
    // With no record, ShowIdentification fails and the fields keep "[Unavailable]", while the
    // title is still built from the first constructor argument.
    EXPECT_FALSE(missing.ShowIdentification());
    EXPECT_EQ(missing.fileIdentification, u"[Unavailable]");
    EXPECT_EQ(missing.title, u"About: Nothing");
    // Removes the test record, so later tests see no record under this name.
    plat::RegisterVersionRecord(u"AboutTest", nullptr);
}
