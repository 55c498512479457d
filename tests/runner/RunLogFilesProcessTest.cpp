// RunXMIV's files as users hand them over, started as a process: run logs
// that are no ordinary files, logs in one encoding that receive an entry of
// another, logs cut in the middle of a character, an empty folder-list
// file, a log with two names written anew, and standard output closed
// while a script writes to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RunProcess.h"
#include "TempDir.h"

using xmivtest::ProcessResult;
using xmivtest::TempDirTest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Waits for the child at most the given time; kills it when it is still
// there (a hang), answering -1 then; else its exit status or 128 + signal.
int WaitAtMost(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class RunLogFiles : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"home", "state", "run", "work"})
            ASSERT_EQ(mkdir(Native(d).c_str(), 0700), 0);
        program_ = xmivtest::BinDir() + "/RunXMIV";
        env_ = {{"HOME", Native("home")},           {"XDG_STATE_HOME", Native("state")},
                {"XDG_RUNTIME_DIR", Native("run")}, {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},            {"XMIV_UI", "batch"}};
        Put("work/runtime.miv", "custom 17 196611;\n");  // FEW_STACK_ARGS
        Put("work/hello.miv", "custom 157 \"hello\\n\";\n");
        Put("work/\xCE\xB1.miv", "custom 17 196611;\n");  // a Greek name: not in 1252
    }
    // Runs RunXMIV in work/ with stdout and stderr captured; a run that
    // does not end within the limit is killed (status -1).
    ProcessResult Run(const std::vector<std::string>& args) {
        const std::string out = Native("out.txt");
        const std::string err = Native("err.txt");
        ProcessResult r;
        const pid_t pid = xmivtest::StartProgram(program_, args, Native("work"),
                                                 xmivtest::EnvironmentWith(env_), out, err);
        if (pid == 0) return r;
        r.status = WaitAtMost(pid, std::chrono::seconds(60));
        r.out = Get("out.txt");
        r.err = Get("err.txt");
        return r;
    }
    std::string DefaultLog() { return Get("state/RunXMIV/RunXMIV.log"); }

    std::string program_;
    std::map<std::string, std::string> env_;
};

}  // namespace

TEST_F(RunLogFiles, ALogThatIsNoOrdinaryFileIsRefusedAtOnce) {
    // A pipe (which nobody writes: reading it would wait for ever), a
    // socket and a device: error 11 names the path at once and the entries
    // go to the default place.
    ASSERT_EQ(mkfifo(Native("work/f.log").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Native("work/s.log");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {Native("work/f.log"), socketPath, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        unlink(Native("state/RunXMIV/RunXMIV.log").c_str());
        const ProcessResult r = Run({"NO_LOADER", "LOG_FILE=" + path, "SCRIPTS=runtime.miv"});
        ASSERT_NE(r.status, -1) << "the run hung";
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "Application Error (APP:11): The log file path (" + path + ")"))
            << r.err;
        const std::string log = DefaultLog();
        EXPECT_TRUE(Contains(log, "FEW_STACK_ARGS")) << log;
        EXPECT_TRUE(Contains(log, "APP:11")) << log;
    }
    close(sock);
    struct stat info {};
    ASSERT_EQ(lstat(Native("work/f.log").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(RunLogFiles, ALogThatIsAFileTheRunReadsIsRefused) {
    // A LOG_FILE= naming a script of the run (listed, the loader's
    // argument, a file a script includes, a script that command 162 ran)
    // or its folder-list file would get the entries appended to it: error
    // 11 names it, the entries go to the default place, and the file stays
    // as it was.
    Put("work/dirs.txt", "* folders\n");
    Put("work/including.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n::include \"part.xmiv\"\ncustom 17 196611 ;\n");
    Put("work/part.xmiv", "custom 157 \"part\\n\" ;\n");
    ASSERT_EQ(mkdir(Native("work/lib").c_str(), 0700), 0);
    Put("work/lib/found.xmiv", "custom 157 \"found\\n\" ;\n");
    Put("work/libdirs.txt", "lib\n");
    Put("work/including-found.xmiv",
        "[*::10XMIV-SOURCE-V1::*]\n::include \"found.xmiv\"\ncustom 17 196611 ;\n");
    Put("work/runs.miv", "custom 162 \"hello.miv\" ;\ncustom 17 196611 ;\n");
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"NO_LOADER", "LOG_FILE=runtime.miv", "SCRIPTS=runtime.miv"}, "runtime.miv"},
        {{"NO_LOADER", "LOG_FILE=./runtime.miv", "SCRIPTS=hello.miv,runtime.miv"}, "runtime.miv"},
        {{"NO_LOADER", "LOG_FILE=dirs.txt", "INC_DIRS=dirs.txt", "SCRIPTS=runtime.miv"},
         "dirs.txt"},
        {{"runtime.miv", "LOG_FILE=runtime.miv"}, "runtime.miv"},
        {{"NO_LOADER", "LOG_FILE=part.xmiv", "SCRIPTS=including.xmiv"}, "part.xmiv"},
        {{"NO_LOADER", "LOG_FILE=lib/found.xmiv", "INC_DIRS=libdirs.txt",
          "SCRIPTS=including-found.xmiv"},
         "lib/found.xmiv"},
        {{"NO_LOADER", "LOG_FILE=hello.miv", "SCRIPTS=runs.miv"}, "hello.miv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        unlink(Native("state/RunXMIV/RunXMIV.log").c_str());
        const std::string before = Get(std::string("work/") + c.file);
        const ProcessResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Get(std::string("work/") + c.file), before);
        EXPECT_TRUE(Contains(r.err, "Application Error (APP:11)")) << r.err;
        const std::string log = DefaultLog();
        EXPECT_TRUE(Contains(log, "FEW_STACK_ARGS")) << log;
        EXPECT_TRUE(Contains(log, "APP:11")) << log;
    }
}

TEST_F(RunLogFiles, ALogInCodePage1252BecomesUtf8WholeWhenAnEntryDoesNotFit) {
    const std::string ansi = "caf\xE9 earlier \x80\r\n";
    Put("work/a.log", ansi);
    ProcessResult r = Run({"NO_LOADER", "LOG_FILE=a.log", "SCRIPTS=\xCE\xB1.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The earlier content converted without loss, behind a UTF-8 mark; the
    // entry in UTF-8 behind it.
    const std::string converted = "\xEF\xBB\xBF" "caf\xC3\xA9 earlier \xE2\x82\xAC\r\n";
    std::string log = Get("work/a.log");
    EXPECT_EQ(log.substr(0, converted.size()), converted) << log;
    EXPECT_TRUE(Contains(log, "File: \xCE\xB1.miv")) << log;
    EXPECT_FALSE(Has("work/a~backup.log"));
    // From then on the entries are UTF-8, also those that 1252 could hold.
    Put("work/\xC3\xA9.miv", "custom 17 196611;\n");
    r = Run({"NO_LOADER", "LOG_FILE=a.log", "SCRIPTS=\xC3\xA9.miv"});
    log = Get("work/a.log");
    EXPECT_EQ(log.substr(0, converted.size()), converted) << log;
    EXPECT_TRUE(Contains(log, "File: \xC3\xA9.miv")) << log;
    EXPECT_FALSE(Contains(log, "File: \xE9.miv")) << log;
}

TEST_F(RunLogFiles, ALogCutInTheMiddleOfACharacterGetsEntriesOnAWholeOne) {
    struct Case {
        const char* name;
        std::string before;  // the file as the interrupted write left it
        std::string kept;    // what stays of it
        int unit;            // 1: UTF-8
        bool big;
    };
    const Case cases[] = {
        {"UTF-16 BE", std::string("\xFE\xFF\x00" "a\x00", 5), std::string("\xFE\xFF\x00" "a", 4),
         2, true},
        {"UTF-16 LE", std::string("\xFF\xFE" "a\x00" "b", 5), std::string("\xFF\xFE" "a\x00", 4),
         2, false},
        {"UTF-32 LE", std::string("\xFF\xFE\x00\x00" "a\x00\x00\x00" "b\x00", 10),
         std::string("\xFF\xFE\x00\x00" "a\x00\x00\x00", 8), 4, false},
        {"UTF-32 BE", std::string("\x00\x00\xFE\xFF\x00\x00\x00" "a\x00\x00\x00", 11),
         std::string("\x00\x00\xFE\xFF\x00\x00\x00" "a", 8), 4, true},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "caf\xC3", "\xEF\xBB\xBF" "caf", 1, false},
        {"UTF-8", "\xC3\xA9t\xC3\xA9\r\n\xE2\x82", "\xC3\xA9t\xC3\xA9\r\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("work/l1.log", c.before);
        const ProcessResult r =
            Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=l1.log", "SCRIPTS=runtime.miv"});
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = Get("work/l1.log");
        ASSERT_GE(log.size(), c.kept.size());
        EXPECT_EQ(log.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(log.size() % c.unit, 0u);
        // The entries read in the file's own encoding, from the first unit
        // behind what was kept.
        std::string narrow;
        for (size_t i = c.kept.size(); i + c.unit <= log.size(); i += c.unit) {
            const size_t low = c.big ? i + c.unit - 1 : i;
            bool zeroRest = true;
            for (int k = 0; k < c.unit; ++k)
                if (i + k != low && log[i + k] != 0) zeroRest = false;
            narrow += zeroRest ? log[low] : '?';
        }
        EXPECT_EQ(narrow.substr(0, 1), "[") << narrow;
        EXPECT_TRUE(Contains(narrow, "FEW_STACK_ARGS")) << narrow;
        EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));
    }
}

TEST_F(RunLogFiles, ALogWithTwoNamesIsWrittenAnewUnderBoth) {
    // A log with a second (hard) link is written where it is when the
    // entries need the whole file written anew, so both names see them.
    // The run holds the log against other runs while it does that, which
    // must not keep its own rewrite out.
    struct Case {
        const char* name;
        std::string before;
        std::string kept;  // how the written file begins
        const char* script;
    };
    const Case cases[] = {
        {"code page 1252 taking an entry it cannot hold", "caf\xE9 earlier\r\n",
         "\xEF\xBB\xBF" "caf\xC3\xA9 earlier\r\n", "SCRIPTS=\xCE\xB1.miv"},
        {"UTF-8 cut in the middle of a character", "\xC3\xA9t\xC3\xA9\r\n\xE2\x82",
         "\xC3\xA9t\xC3\xA9\r\n[", "SCRIPTS=runtime.miv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(Native("work/other.log").c_str());
        Put("work/two.log", c.before);
        ASSERT_EQ(::link(Native("work/two.log").c_str(), Native("work/other.log").c_str()), 0);
        const ProcessResult r = Run({"NO_LOADER", "NO_EXIT_MSG", "LOG_FILE=two.log", c.script});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_FALSE(Contains(r.err, "cannot be opened")) << r.err;
        const std::string log = Get("work/two.log");
        EXPECT_EQ(log.rfind(c.kept, 0), 0u) << log;
        EXPECT_TRUE(Contains(log, "FEW_STACK_ARGS")) << log;
        EXPECT_EQ(Get("work/other.log"), log);
        struct stat st {};
        ASSERT_EQ(::stat(Native("work/two.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));
    }
}

TEST_F(RunLogFiles, AnEmptyFolderListFileIsAnEmptyList) {
    Put("work/inc.txt", "");
    const ProcessResult r =
        Run({"NO_LOADER", "NO_EXIT_MSG", "INC_DIRS=inc.txt", "SCRIPTS=hello.miv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_FALSE(Contains(r.err, "binary")) << r.err;
    EXPECT_FALSE(Has("state/RunXMIV/RunXMIV.log"));
}

TEST_F(RunLogFiles, StandardOutputClosedEarlyIsAConsoleWriteError) {
    // A script that writes far more than a pipe holds; the reader takes
    // the first 1000 bytes and goes, as "| head -c 1000" does.
    std::string script = "[*::10XMIV-SOURCE-V1::*]\n"
                         "do i from 1 to 200000 { custom 157 \"0123456789abcdef\\n\" ; } ;\n";
    Put("work/many.xmiv", script);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string errPath = Native("err.txt");
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, Native("work").c_str());
    std::vector<std::string> argText{program_, "NO_EXIT_MSG", "LOG_FILE=run.log",
                                     "SCRIPTS=many.xmiv"};
    std::vector<char*> argv = xmivtest::PointerList(argText);
    std::vector<std::string> envText = xmivtest::EnvironmentWith(env_);
    std::vector<char*> envp = xmivtest::PointerList(envText);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string got;
    char buffer[256];
    while (got.size() < 1000) {
        const ssize_t n = read(fds[0], buffer, std::min<size_t>(sizeof buffer, 1000 - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    const int status = WaitAtMost(pid, std::chrono::seconds(120));
    EXPECT_EQ(got.size(), 1000u);
    // Not a death by SIGPIPE (128 + 13): the write failure is reported and
    // logged as any other, and the run ends with status 1.
    EXPECT_EQ(status, 1);
    const std::string err = Get("err.txt");
    const std::string log = Get("work/run.log");
    EXPECT_TRUE(Contains(err, "Application Error (51)")) << err;
    EXPECT_TRUE(Contains(log, "Application Error (51)")) << log;
}

TEST_F(RunLogFiles, RunsEndingTogetherKeepEveryEntryOfTheSharedLog) {
    // Many runs fail at once with the same log. The first ones find it in
    // code page 1252 and write it anew in UTF-8 (a new file in its place);
    // the later ones append. No run's entry may be lost or overwritten by
    // another's, in either round.
    Put("work/shared.log", "caf\xE9 earlier\r\n");
    constexpr int kRuns = 16;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<pid_t> runs;
        for (int i = 0; i < kRuns; ++i) {
            const std::string out = Native("out" + std::to_string(i) + ".txt");
            const pid_t pid = xmivtest::StartProgram(
                program_, {"NO_LOADER", "LOG_FILE=shared.log", "SCRIPTS=\xCE\xB1.miv"},
                Native("work"), xmivtest::EnvironmentWith(env_), out, out);
            ASSERT_NE(pid, 0);
            runs.push_back(pid);
        }
        for (const pid_t pid : runs) EXPECT_EQ(WaitAtMost(pid, std::chrono::seconds(120)), 1);
        const std::string log = Get("work/shared.log");
        size_t entries = 0;
        for (size_t at = log.find("File: \xCE\xB1.miv"); at != std::string::npos;
             at = log.find("File: \xCE\xB1.miv", at + 1))
            ++entries;
        EXPECT_EQ(entries, static_cast<size_t>(kRuns * round)) << log;
        EXPECT_EQ(log.rfind("\xEF\xBB\xBF" "caf\xC3\xA9 earlier\r\n", 0), 0u) << log;
    }
}

TEST_F(RunLogFiles, AHomeThatDoesNotExistIsNeverMade) {
    // A service account's home (/nonexistent by custom) without a state
    // folder of its own: no log folder is made, so neither is the home;
    // the run says that no log place could be had.
    env_["HOME"] = Native("gone/home");
    env_["XDG_STATE_HOME"] = "";
    const ProcessResult r = Run({"NO_LOADER", "SCRIPTS=runtime.miv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "APP:12")) << r.err;
    EXPECT_FALSE(Has("gone"));
}

TEST_F(RunLogFiles, ScriptsAppendingToOneFileAtOnceKeepEveryLine) {
    // Command 151 with flag 16 appends; several runs that append to one
    // file at the same time must not write over each other's lines.
    Put("work/shared.txt", "");
    Put("work/append.miv",
        "new_dict \"T\" 4;\n"
        "do_for { `pop , `custom 151 16 \"shared.txt\" custom 232 \"a line of one run\\n\" } "
        "1 1 100;\n");
    constexpr int kRuns = 8;
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
        const std::string out = Native("out" + std::to_string(i) + ".txt");
        const pid_t pid =
            xmivtest::StartProgram(program_, {"NO_LOADER", "NO_EXIT_MSG", "SCRIPTS=append.miv"},
                                   Native("work"), xmivtest::EnvironmentWith(env_), out, out);
        ASSERT_NE(pid, 0);
        runs.push_back(pid);
    }
    for (const pid_t pid : runs) EXPECT_EQ(WaitAtMost(pid, std::chrono::seconds(120)), 0);
    const std::string text = Get("work/shared.txt");
    std::string expected;
    for (int i = 0; i < kRuns * 100; ++i) expected += "a line of one run\n";
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text, expected);
}

// True when the process waits to write to a full pipe.
bool WaitsOnAPipe(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(in, where);
    return where.find("pipe_write") != std::string::npos;
}

TEST_F(RunLogFiles, RunsMakingANewLogTogetherKeepEveryEntry) {
    // Many runs fail at once and find no log yet, one of their naming or
    // the one in the default place: the run that makes the file never
    // empties it under an entry that another run has written since. The
    // runs meet there: each one's first line of output waits on a full
    // pipe until all of them wait, and they go on together to fail and to
    // their log; and the log
    // lies deep down in folders, so that a run takes a while from finding
    // no file to making it (it checks the folders on the way), long enough
    // for another run to make the file and write its entry.
    constexpr int kRuns = 16;
    std::string deep;
    for (int depth = 0; depth < 300; ++depth) deep += "d/";
    struct Place {
        const char* name;
        std::string logFile;  // the option's value; empty: the default place
        std::string stateHome;
        std::string log;  // in the temporary folder
    };
    const Place places[] = {
        {"named", deep + "new.log", Native("state"), "work/" + deep + "new.log"},
        {"default", "", Native("state/" + deep), "state/" + deep + "RunXMIV/RunXMIV.log"},
    };
    std::filesystem::create_directories(Native("work/" + deep));
    std::filesystem::create_directories(Native("state/" + deep));
    Put("work/meet.miv", "custom 157 \"meet\\n\";\ncustom 17 196611;\n");
    const std::string pipe = Native("out.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int held = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    char buffer[1 << 16];
    std::memset(buffer, 'x', sizeof buffer);
    for (const Place& place : places) {
        env_["XDG_STATE_HOME"] = place.stateHome;
        std::vector<std::string> args = {"NO_LOADER", "SCRIPTS=meet.miv"};
        if (!place.logFile.empty()) args.push_back("LOG_FILE=" + place.logFile);
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(place.name) + " round " + std::to_string(round));
            std::filesystem::remove(Native(place.log));
            while (write(held, buffer, sizeof buffer) > 0) {
            }
            std::vector<pid_t> runs;
            for (int i = 0; i < kRuns; ++i) {
                const pid_t pid = xmivtest::StartProgram(program_, args, Native("work"),
                                                         xmivtest::EnvironmentWith(env_), pipe, pipe);
                ASSERT_NE(pid, 0);
                runs.push_back(pid);
            }
            // At most a few seconds for all of them to wait; they go on
            // regardless.
            for (int wait = 0; wait < 150; ++wait) {
                size_t waiting = 0;
                for (const pid_t pid : runs) waiting += WaitsOnAPipe(pid) ? 1 : 0;
                if (waiting == runs.size()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Drained as long as any run writes; one still there after two
            // minutes hangs and is ended.
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            size_t ended = 0;
            while (ended < runs.size()) {
                if (std::chrono::steady_clock::now() > end) {
                    for (const pid_t pid : runs)
                        if (pid != 0) kill(pid, SIGKILL);
                    while (read(held, buffer, sizeof buffer) > 0) {
                    }
                    for (const pid_t pid : runs)
                        if (pid != 0) waitpid(pid, nullptr, 0);
                    close(held);
                    FAIL() << "a run hangs";
                }
                while (read(held, buffer, sizeof buffer) > 0) {
                }
                for (pid_t& pid : runs) {
                    int status = 0;
                    if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
                        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
                        pid = 0;
                        ++ended;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::string log = Get(place.log);
            size_t entries = 0;
            for (size_t at = log.find("File: meet.miv"); at != std::string::npos;
                 at = log.find("File: meet.miv", at + 1))
                ++entries;
            EXPECT_EQ(entries, static_cast<size_t>(kRuns)) << log;
        }
    }
    close(held);
}
