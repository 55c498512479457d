// RunXMIV end to end: the built program started as a process, with its exit
// status, standard output, standard error and run log checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CompiledCode.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "runner/RunXMIVHome.h"
#include "foundation/ByteBuffer.h"
#include "foundation/PackedText.h"
#include "foundation/RecordStream.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A compiled-code file: one code module whose items push 196611 and 17 and
// run intrinsic CUSTOM, so command 17 answers FEW_STACK_ARGS (0x30003).
std::string CompiledScript() {
    qelRecordStream s;
    xmivtest::AppendCodeModule(s, {0x41, 0x03, 0x00, 0x03, 0x01, 0x11, 0xA4});
    // Compiled code is stored packed.
    qelPackedText::Pack(s);
    return std::string(static_cast<const char*>(s.GetData()), s.GetLength());
}

// Whether the process holds `target` open (one of its /proc/<pid>/fd links
// reads it).
bool HoldsOpen(pid_t pid, const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator e(fds, error), end; !error && e != end; e.increment(error)) {
        std::error_code readError;
        if (std::filesystem::read_symlink(e->path(), readError) == target) return true;
    }
    return false;
}

// Waits for the process to end (its wait status into `status`), asking
// `seen` meanwhile; where `seen` answers true, the process is killed and
// waited for, and the answer is true.
template <class Seen>
bool EndsUnlessSeen(pid_t pid, int& status, Seen seen) {
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (seen(pid)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

using xmivtest::TestLibrary;

class RunXMIV : public xmivtest::RunXMIVHomeTest {
protected:
    void SetUp() override {
        RunXMIVHomeTest::SetUp();
        Put("work/hello.miv", "custom 157 \"hello\\n\";\n");
        Put("work/after.miv", "custom 157 \"after\\n\";\n");
        Put("work/exit.miv", "custom 17 -2147287036;\n");    // EXIT_APP
        Put("work/abort.miv", "custom 17 -2147287024;\n");   // ABORT
        Put("work/runtime.miv", "custom 17 196611;\n");      // FEW_STACK_ARGS
        Put("work/hello.xmiv", "[*::10XMIV-SOURCE-V1::*]\ncustom 157 \"xmiv\\n\";\n");
        Put("work/syntax.xmiv", "[*::10XMIV-SOURCE-V1::*]\n\n\nx = (1;\n");
        Put("work/code.bmiv", CompiledScript());
    }
    std::string DefaultLog() { return Get("state/RunXMIV/RunXMIV.log"); }
    // A copy of the program in a folder of its own (its program folder holds
    // only what the test puts there).
    std::string CopyProgram(const std::string& folder) {
        std::filesystem::create_directories(Native(folder));
        const std::string copy = Native(folder + "/RunXMIV");
        std::filesystem::copy_file(program_, copy);
        return copy;
    }
    // Runs `program` on a script that loads the library at `path` with
    // command 163 and prints the slot it answers, into work/l.log, out.txt
    // and err.txt; a run that opens `pipe` is ended and fails.
    void RunLoadingLibrary(const std::string& program, const std::string& path,
                           const std::filesystem::path& pipe, int& status) {
        Put("work/lib.miv",
            "say := { `custom 157 };\n"
            "num := { `start_op , `swap , \" \" , `swap , `end_op `&add , `say };\n"
            "custom 163 \"\" \"" + path + "\";\nnum;\n");
        ::unlink(Native("work/l.log").c_str());
        const pid_t pid = xmivtest::StartProgram(
            program, {"NO_EXIT_MSG", "LOG_FILE=l.log", "SCRIPTS=lib.miv"}, Native("work"),
            xmivtest::EnvironmentWith(env_), Native("out.txt"), Native("err.txt"));
        ASSERT_NE(pid, 0);
        const bool opened = EndsUnlessSeen(pid, status, [&pipe](pid_t p) { return HoldsOpen(p, pipe); });
        ASSERT_FALSE(opened) << "the program opened the pipe and waited on it";
    }
};

}  // namespace

TEST_F(RunXMIV, ScriptsOfEveryFormRun) {
    ProcessResult r = Run({"NO_LOADER", "SCRIPTS=hello.miv,hello.xmiv,after.miv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello\nxmiv\nafter\n");
    // The end-of-run report goes to standard error and waits for nobody.
    EXPECT_TRUE(Contains(r.err, "has finished with no errors")) << r.err;
    EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));

    // A name without extension is completed (.bmiv first, then .xmiv).
    r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=hello"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "xmiv\n");
    EXPECT_EQ(r.err, "");

    // Compiled code runs too: its failure is the code the module makes.
    r = Run({"NO_LOADER", "SCRIPTS=code.bmiv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "FEW_STACK_ARGS")) << r.err;
}

TEST_F(RunXMIV, SyntaxErrorReportsFileLineAndCode) {
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=hello.miv,syntax.xmiv,after.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_TRUE(Contains(r.err, "Syntax error (MIV:102): MISMATCHED_BRAKS")) << r.err;
    EXPECT_TRUE(Contains(r.err, "File: syntax.xmiv, line 4")) << r.err;
    EXPECT_TRUE(Contains(r.err, "has encountered errors")) << r.err;
    const std::string log = DefaultLog();
    EXPECT_TRUE(Contains(log, "] Syntax error (MIV:102): MISMATCHED_BRAKS\r\nFile: syntax.xmiv, line 4\r\n\r\n")) << log;
    EXPECT_EQ(log[0], '[');
}

TEST_F(RunXMIV, MissingInclusionFileIsLogged) {
    Put("work/inc.xmiv", "[*::10XMIV-SOURCE-V1::*]\n::include \"nothere.miv\"\ncustom 157 \"x\\n\";\n");
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=inc.xmiv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string log = DefaultLog();
    // The translator's own message, then the error with its place.
    EXPECT_TRUE(Contains(log, "nothere.miv\"' not found.\r\n\r\n")) << log;
    EXPECT_TRUE(Contains(log, "NO_INCL_FILE\r\nFile: inc.xmiv, line 2\r\n")) << log;
}

TEST_F(RunXMIV, RunTimeErrorCodeAndText) {
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=runtime.miv,after.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "XMIV error (MIV:3): FEW_STACK_ARGS")) << r.err;
    EXPECT_TRUE(Contains(DefaultLog(), "XMIV error (MIV:3): FEW_STACK_ARGS"));
}

TEST_F(RunXMIV, ExitAppAndAbortEndTheList) {
    ProcessResult r = Run({"NO_LOADER", "SCRIPTS=hello.miv,exit.miv,after.miv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_TRUE(Contains(r.err, "has finished with no errors")) << r.err;
    EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));

    // With an error in the log before it: the log is written, status 1.
    Put("work/dirs.txt", Native("work/hello.miv") + "\n");
    r = Run({"NO_LOADER", "INC_DIRS=dirs.txt", "SCRIPTS=exit.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(DefaultLog(), "is not a directory path specification"));

    r = Run({"NO_LOADER", "SCRIPTS=hello.miv,abort.miv,after.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "hello\n");
    // A failed run never claims to have finished without errors.
    EXPECT_FALSE(Contains(r.err, "finished with no errors")) << r.err;
}

TEST_F(RunXMIV, StandardErrorHasPlainLineEnds) {
    // The texts are built with CR LF (the run log keeps them); on standard
    // error every line ends with LF alone.
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=syntax.xmiv,missing.xmiv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "encountered errors.\n\nDo you want")) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_TRUE(Contains(DefaultLog(), "MISMATCHED_BRAKS\r\nFile: syntax.xmiv, line 4\r\n"));
}

TEST_F(RunXMIV, MissingScript) {
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=hello.miv,missing.xmiv,after.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_TRUE(Contains(r.err, "missing.xmiv")) << r.err;
    EXPECT_TRUE(Contains(DefaultLog(), "missing.xmiv"));
}

TEST_F(RunXMIV, BadCommandLine) {
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS="});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "Application Error (APP:10): The specified keyword-arguments "
                                "(NO_LOADER SCRIPTS=) on the command line are invalid"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "Insufficient arguments for keyword: SCRIPTS=")) << r.err;
    // Nothing ran and no log was written.
    EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));
    EXPECT_FALSE(Contains(r.err, "encountered errors"));
}

TEST_F(RunXMIV, LoaderScriptInTheProgramFolder) {
    const std::string copy = CopyProgram("bin");
    // The loader prints its argument (on top of the stack when it begins).
    Put("bin/RunXMIV.xmiv", "custom 157;\ncustom 157 \"|loader\\n\";\n");
    ProcessResult r = xmivtest::RunProgram(copy, {"FIRST", "NO_EXIT_MSG", "SCRIPTS=hello.miv"},
                                           Native("work"), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FIRST|loader\nhello\n");
    // An argument with a blank is quoted by the joining rule.
    r = xmivtest::RunProgram(copy, {"two words", "NO_EXIT_MSG"}, Native("work"), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two words|loader\n");
    // NO_LOADER: the loader does not run.
    r = xmivtest::RunProgram(copy, {"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=hello.miv"},
                             Native("work"), env_);
    EXPECT_EQ(r.out, "hello\n");
    // A failing loader stops the listed scripts.
    Put("bin/RunXMIV.xmiv", "custom 17 196611;\n");
    r = xmivtest::RunProgram(copy, {"SCRIPTS=hello.miv"}, Native("work"), env_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(RunXMIV, LoaderSearchOrder) {
    const std::string copy = CopyProgram("bin");
    // The compiled loader in the program folder comes before a source loader
    // in the current folder (it fails with its own code here).
    Put("bin/RunXMIV.bmiv", CompiledScript());
    Put("work/RunXMIV.xmiv", "pop;\ncustom 157 \"current folder\\n\";\n");
    ProcessResult r = xmivtest::RunProgram(copy, {"NO_EXIT_MSG"}, Native("work"), env_);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "FEW_STACK_ARGS")) << r.err;
    // Source and compiled form side by side: the source.
    Put("bin/RunXMIV.xmiv", "pop;\ncustom 157 \"program folder\\n\";\n");
    r = xmivtest::RunProgram(copy, {"NO_EXIT_MSG"}, Native("work"), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "program folder\n");
}

TEST_F(RunXMIV, SettingsFileNamesTheLoadFolder) {
    // The settings file is the program's name with ".INI" beside it, found
    // whatever the case of its name.
    const std::string copy = CopyProgram("bin");
    std::filesystem::create_directories(Native("loaders"));
    Put("loaders/RunXMIV.xmiv", "pop;\ncustom 157 \"from LoadDir\\n\";\n");
    Put("bin/RunXMIV.ini", "[Settings]\nLoadDir=" + Native("loaders") + "\n");
    const ProcessResult r = xmivtest::RunProgram(copy, {"NO_EXIT_MSG"}, Native("work"), env_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "from LoadDir\n");
}

TEST_F(RunXMIV, StartCancelledEndsQuietly) {
    const ProcessResult r = Run({"NO_LOADER", "START", "SCRIPTS=hello.miv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "[Run XMIV Scripts]")) << r.err;
    EXPECT_FALSE(Contains(r.err, "finished")) << r.err;
}

TEST_F(RunXMIV, MissingLoaderScript) {
    const std::string copy = CopyProgram("empty");
    const ProcessResult r = xmivtest::RunProgram(copy, {"NO_EXIT_MSG", "SCRIPTS=hello.miv"},
                                                 Native("work"), env_);
    // The main dialog is shown and cancelled (nobody is there); the listed
    // scripts still run.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "[Run XMIV Scripts]")) << r.err;
    EXPECT_EQ(r.out, "hello\n");
}

TEST_F(RunXMIV, SoloTwiceAtOnce) {
    Put("work/wait.miv", "custom 6 3000;\n");
    const std::string log = Native("first.log");
    const pid_t first =
        xmivtest::StartProgram(program_, {"NO_LOADER", "NO_EXIT_MSG", "SOLO", "SCRIPTS=wait.miv"},
                               Native("work"), xmivtest::EnvironmentWith(env_), "", log);
    ASSERT_NE(first, 0);
    // Wait until the first one holds its lock.
    for (int i = 0; i < 200 && !Has("run/RUNXMIV.lock"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    ProcessResult second = Run({"NO_LOADER", "SOLO", "SCRIPTS=hello.miv"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(Contains(second.err, "has already been started.")) << second.err;
    // Without SOLO another one runs beside it.
    ProcessResult third = Run({"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=hello.miv"});
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out, "hello\n");

    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Once the first one has ended, SOLO runs again.
    second = Run({"NO_LOADER", "NO_EXIT_MSG", "SOLO", "SCRIPTS=hello.miv"});
    EXPECT_EQ(second.status, 0) << second.err;
}

TEST_F(RunXMIV, LogEncodings) {
    // UTF-8 stays UTF-8; nothing of the file is rewritten.
    const std::string utf8 = "caf\xC3\xA9 earlier\r\n";
    Put("work/u.log", utf8);
    ProcessResult r = Run({"NO_LOADER", "LOG_FILE=u.log", "SCRIPTS=runtime.miv"});
    EXPECT_EQ(r.status, 1);
    std::string log = Get("work/u.log");
    EXPECT_EQ(log.substr(0, utf8.size()), utf8);
    EXPECT_TRUE(Contains(log, "FEW_STACK_ARGS"));
    EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));

    // Code page 1252 stays code page 1252 while the entries fit it.
    const std::string ansi = "caf\xE9 earlier\r\n";
    Put("work/a.log", ansi);
    Put("work/\xCE\xB1.miv", "custom 17 196611;\n");  // a Greek name: not in 1252
    r = Run({"NO_LOADER", "LOG_FILE=a.log", "SCRIPTS=runtime.miv"});
    log = Get("work/a.log");
    EXPECT_EQ(log.substr(0, ansi.size()), ansi);
    EXPECT_FALSE(Contains(log.substr(ansi.size()), "\xC3"));
    // An entry that does not fit makes the whole file UTF-8 (with its mark),
    // the earlier content converted: never two encodings in one file.
    r = Run({"NO_LOADER", "LOG_FILE=a.log", "SCRIPTS=\xCE\xB1.miv"});
    log = Get("work/a.log");
    const std::string converted = "\xEF\xBB\xBF" "caf\xC3\xA9 earlier\r\n";
    EXPECT_EQ(log.substr(0, converted.size()), converted);
    EXPECT_TRUE(Contains(log, "File: \xCE\xB1.miv")) << log;

    // A file that is not text is refused and left as it was: error 11,
    // the entries go to the default place.
    const std::string binary("\x81\x8D\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 10);
    Put("work/b.log", binary);
    r = Run({"NO_LOADER", "LOG_FILE=b.log", "SCRIPTS=runtime.miv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Get("work/b.log"), binary);
    EXPECT_TRUE(Contains(r.err, "Application Error (APP:11): The log file path (" +
                                    Native("work/b.log") + ")"))
        << r.err;
    log = DefaultLog();
    EXPECT_TRUE(Contains(log, "FEW_STACK_ARGS"));
    EXPECT_TRUE(Contains(log, "APP:11"));
}

TEST_F(RunXMIV, LogInAFolderThatDoesNotExist) {
    const ProcessResult r = Run({"NO_LOADER", "LOG_FILE=no/such/dir/x.log", "SCRIPTS=runtime.miv"});
    EXPECT_EQ(r.status, 1);
    // The folders are made (the log path can be created).
    EXPECT_TRUE(Contains(Get("work/no/such/dir/x.log"), "FEW_STACK_ARGS"));
}

TEST_F(RunXMIV, AboutEndsQuietly) {
    const ProcessResult r = Run({"ABOUT", "START"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Contains(r.err, "About: RunXMIV")) << r.err;
    EXPECT_TRUE(Contains(r.err, "3.0.6.3081")) << r.err;
    EXPECT_FALSE(Contains(r.err, "[Run XMIV Scripts]"));
    EXPECT_FALSE(Contains(r.err, "finished"));
}

TEST_F(RunXMIV, LibraryThatCannotBeLoadedLeavesItsReasonInTheLog) {
    // Command 163 answers -1 and the script goes on; the loader's reason
    // reaches the run log.
    Put("work/lib.miv", "custom 163 \"\" \"no/such/libmissing.so\";\n");
    const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=l.log", "SCRIPTS=lib.miv"});
    const std::string log = Get("work/l.log");
    EXPECT_TRUE(Contains(log, "Library not loaded: ")) << log;
    EXPECT_TRUE(Contains(log, "libmissing.so")) << log;
    EXPECT_EQ(r.status, 1);
}

TEST_F(RunXMIV, LibraryNamedByAPipeOrDeviceIsRefusedWithoutOpeningIt) {
    // A named pipe or a device holds no library; opening and reading it
    // waits for a writer or for data (a pipe nobody writes, a terminal), so
    // the run never ended. It is refused at once: command 163 answers -1
    // and the reason reaches the run log. The test holds the pipe's other
    // end, and a run that opens the pipe (and then waits on it for ever) is
    // seen among the program's open files and ended.
    ASSERT_EQ(::mkfifo(Native("work/lib.pipe").c_str(), 0600), 0);
    const int pipe = ::open(Native("work/lib.pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const std::filesystem::path pipePath = std::filesystem::canonical(Native("work/lib.pipe"));
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"./lib.pipe", "lib.pipe: not an ordinary file"},
        {"/dev/null", "/dev/null: not an ordinary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(RunLoadingLibrary(program_, c.path, pipePath, status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(Get("out.txt"), "-1 ") << Get("err.txt");
        const std::string log = Get("work/l.log");
        EXPECT_TRUE(Contains(log, "Library not loaded: ")) << log;
        EXPECT_TRUE(Contains(log, c.reason)) << log;
    }
    ::close(pipe);
}

TEST_F(RunXMIV, ALibraryPathNamesTheFoldersItSays) {
    // The system's loader reads "$ORIGIN", "$LIB" and "$PLATFORM" (also in
    // braces) in a path as folders of its own choosing: "$ORIGIN" is the
    // program's folder. A script's library path names the folders written
    // in it, as the path of every file command does: a library in a folder
    // named "$ORIGIN" was not found, and "$ORIGIN/lib.pipe" reached a named
    // pipe beside the program past the refusal of pipes and waited on it for
    // ever. The test holds the pipe's other end, and a run that opens it is
    // ended and fails.
    const std::string library = TestLibrary();
    if (library.empty()) GTEST_SKIP() << "the test library is not built";
    const std::string copy = CopyProgram("bin");
    for (const char* file : {"RunXMIV.xmiv", "xmiv-runtime.bmiv", "xmiv-runtime.miv"}) {
        std::filesystem::copy_file(xmivtest::BinDir() + "/" + file, Native(std::string("bin/") + file));
    }
    ASSERT_EQ(::mkfifo(Native("bin/lib.pipe").c_str(), 0600), 0);
    const int pipe = ::open(Native("bin/lib.pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const std::filesystem::path pipePath = std::filesystem::canonical(Native("bin/lib.pipe"));
    for (const char* folder : {"work/d/$ORIGIN", "work/d/${LIB}", "work/d/$PLATFORM", "work/$ORIGINAL"}) {
        std::filesystem::create_directories(Native(folder));
        std::filesystem::copy_file(library, Native(std::string(folder) + "/t.so"));
    }
    const struct {
        const char* path;
        const char* out;     // the slot result 163 leaves on top
        const char* reason;  // in the run log, or nothing when it loads
    } cases[] = {
        {"d/$ORIGIN/t.so", "1 ", nullptr},
        {"d\\\\$ORIGIN\\\\t.so", "1 ", nullptr},  // "\\" separates folders too
        {"d/${LIB}/t.so", "1 ", nullptr},
        {"d/$PLATFORM/t.so", "1 ", nullptr},
        {"$ORIGINAL/t.so", "1 ", nullptr},  // not one of the loader's words: as before
        {"$ORIGIN/lib.pipe", "-1 ", "$ORIGIN/lib.pipe: cannot open shared object file"},
        {"${ORIGIN}/lib.pipe", "-1 ", "${ORIGIN}/lib.pipe: cannot open shared object file"},
        {"d/$ORIGIN", "-1 ", "d/$ORIGIN: cannot read file data: Is a directory"},
        {"d/$ORIGIN/../$ORIGIN/t.so", "1 ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(RunLoadingLibrary(copy, c.path, pipePath, status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(Get("out.txt"), c.out) << Get("err.txt");
        const std::string log = Has("work/l.log") ? Get("work/l.log") : std::string();
        if (c.reason == nullptr) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << Get("err.txt");
            EXPECT_FALSE(Contains(log, "Library not loaded")) << log;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_TRUE(Contains(log, std::string("Library not loaded: ") + c.reason)) << log;
        }
    }
    ::close(pipe);
}

TEST_F(RunXMIV, ATextsOrFoldersFileThatIsAPipeOrDeviceIsNeverOpened) {
    // The message texts beside the program (../System/MsgTexts.txt) and the
    // user's folder names ($XDG_CONFIG_HOME/user-dirs.dirs, read by command
    // 154) are read only when they are ordinary files. A named pipe under
    // the name held the open until someone wrote it, and a link to the zero
    // device fed the folder names' reader for ever: the run never ended.
    // The test sees a run that opens the pipe (its open for writing without
    // waiting succeeds only while a reader has it open or waits in its
    // open) or holds the device open, and ends it.
    const std::string copy = CopyProgram("bin");
    std::filesystem::create_directories(Native("System"));
    Put("work/folder.miv", "custom 154 0;\npop;\ncustom 157;\ncustom 157 \"|done\\n\";\n");
    const std::string desktop = Native("home") + "/Desktop|done\n";
    const std::string missing = "Application Error (10): The file \"missing.miv\" cannot be opened.";
    const struct {
        const char* file;     // under the test's folder
        bool pipe;            // a named pipe, else a link to /dev/zero
        const char* script;
        int status;
        std::string out;      // standard output
        std::string err;      // a part of standard error
    } cases[] = {
        {"config/user-dirs.dirs", true, "folder.miv", 0, desktop, ""},
        {"config/user-dirs.dirs", false, "folder.miv", 0, desktop, ""},
        {"System/MsgTexts.txt", true, "missing.miv", 1, "", missing},
        {"System/MsgTexts.txt", false, "missing.miv", 1, "", missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.pipe ? " (pipe)" : " (device)"));
        const std::string file = Native(c.file);
        ::unlink(file.c_str());
        if (c.pipe)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
        const auto opened = [&](pid_t pid) {
            if (c.pipe) {
                const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer < 0) return false;
                ::close(writer);  // lets an open that waits for a writer return
                return true;
            }
            return HoldsOpen(pid, "/dev/zero");
        };
        const pid_t pid = xmivtest::StartProgram(
            copy, {"NO_LOADER", "NO_EXIT_MSG", std::string("SCRIPTS=") + c.script}, Native("work"),
            xmivtest::EnvironmentWith(env_), Native("out.txt"), Native("err.txt"));
        ASSERT_NE(pid, 0);
        int status = 0;
        const bool seen = EndsUnlessSeen(pid, status, opened);
        ::unlink(file.c_str());
        EXPECT_FALSE(seen) << "the program opened " << c.file;
        if (seen) continue;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << Get("err.txt");
        EXPECT_EQ(Get("out.txt"), c.out) << Get("err.txt");
        EXPECT_TRUE(Contains(Get("err.txt"), c.err)) << Get("err.txt");
    }
}
